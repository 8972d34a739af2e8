#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_LayoutBase.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"

namespace AM_Layout
{

// Children flowed into lines of one height, as words on a page ("Layout-LineFlow"): a
// line takes the children that fit the flow's width with the item spacing between them,
// is aligned inside the width, and its items are aligned inside the line height. The
// flow's height becomes the lines' height together; children keep their sizes. In mode
// "pairs" a child and its next sibling form one item (an odd last child is left out).
// An item wider than the flow gets a line of its own, so the pass always ends. The
// margins apply when the flow is moved (reposition), not in the pass.
class LineFlow : public AM_ControlClass<LineFlow, Base>, public ResizeSetable
{
public:
    enum Mode : std::int32_t
    {
        kModeNone = 0,
        kModePairs = 1,
    };

    LineFlow(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Layout-LineFlow", .width = 100.0f, .height = 100.0f};

    void doLayout(AM_Context& context, const AM_Rect& area) override;
    // One line at y; answers the first child of the next line, null after the last.
    AM_ViewControl* layoutSingleLine(AM_ViewControl* first, float y);
    AM_ViewControl* layoutPairLine(AM_ViewControl* first, float y);
    // Moves every child so that the first sits at the margin corner.
    void reposition() override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    float lineHeight = 16.0f;
    float marginH = 0.0f;
    float marginV = 0.0f;
    float itemSpacing = 0.0f;
    std::int32_t lineFlowMode = kModeNone;
    std::int32_t alignLine = kAlignCenter;
    std::int32_t alignItemV = kAlignCenter;

private:
    float lineStart(float width) const;
    void placeItem(AM_ViewControl& child, float x, float y);
};

} // namespace AM_Layout
