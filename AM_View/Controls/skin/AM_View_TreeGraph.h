#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_View_ContainerListing.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/skin/AM_View_RowList.h"

// The skin editor's tree graph (skin type "TreeGraph"): the controls of one container of
// the edited skin, one row each, with an eye that hides or shows the control, an icon of
// its type, a small picture of where it sits in its container, its label or parameter
// text and its name, and for a container the number of its children.
//
// A click on the eye hides or shows the row's control and a drag on from there does the
// same to every row passed; a click on the row selects (Shift adds or removes, and a drag
// on selects or deselects the rows passed); a plain click and drag moves the control
// before or after another one in the container's child order. The header goes one level
// up, a container's child-count square one level down. Dragging above or below the rows
// scrolls them. The view manager points the graph named "*i*TreeView" at the parent of
// each control clicked in edit mode.
//
// The graph never owns the controls it lists: a listed or moved control that is deleted
// is forgotten. GUI thread only.
class AM_View_TreeGraph : public AM_ControlClass<AM_View_TreeGraph, AM_View_RowList>,
                          public AM_View_ContainerListing
{
public:
    // Controls of these declared class flags are written in dark green.
    static constexpr std::uint32_t kHighlightedClassFlags = 0x4000 | 0x8000 | 0x10000;
    static constexpr std::uint32_t kHighlightedText = 0x004000FFu;

    AM_View_TreeGraph(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_TreeGraph() override;

    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "TreeGraph", .width = 24.0f, .height = 24.0f, .labelPlacement = kLabel_BelowCentred, .category = 7};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    // One notch scrolls one row (the other way with natural scrolling).
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool passesWheel(const vec2&) override { return false; }
    void draw(AM_Context& context) override;

    // The control listed `y` pixels below the top of the rows, or null; indent is always 0.
    // The first call without a container takes the selected control's parent (else the
    // edit root), and every call pulls the scroll back so the last control stays in the
    // last row.
    virtual AM_ViewControl* rowControlAt(float y, std::int32_t* indent);

    // The view manager's change of the listed container keeps the scroll.
    void setContainer(AM_ViewControl* control) override;
    AM_ViewControl* getContainer() const { return container; }
    AM_ViewControl* getMovedControl() const { return movedControl; }
    std::int32_t getScrollRow() const { return scrollRow; }
    std::int32_t getPaintMode() const { return paintMode; }
    float getInsertY() const { return insertY; }
    float getRowHeight() const { return rowHeight; }
    float getHeaderHeight() const { return headerHeight; }
    // Whole rows between the header and the bottom edge.
    std::int32_t visibleRows() const;

private:
    // Scrolls `amount` rows back (the wheel's direction), clamped to the content.
    void scroll(std::int32_t amount);
    void drawRow(AM_Context& context, AM_ViewControl& control, const AM_Rect& row,
                 const AM_Colour* textColour);
    void drawPositionPicture(AM_Context& context, AM_ViewControl& control, float& left, float top, float h);
    void selectWithColours(AM_ViewControl* control);
    void moveNextTo(AM_ViewControl* target, bool after);

    std::int32_t scrollRow = 0;
    float rowHeight = 40.0f;
    float headerHeight = 24.0f;
    AM_ViewControl* container = nullptr;
    AM_ViewControl* movedControl = nullptr;
    float insertY = 0.0f;
    std::int32_t paintMode = k_TreeViewPaintMode_Hide;
};
