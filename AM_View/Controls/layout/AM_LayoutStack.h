#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_LayoutBase.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

namespace AM_Layout
{

// Alignment on a layout's cross axis (and of a line flow's lines and items).
enum Align : std::int32_t
{
    kAlignMin = 0,
    kAlignCenter = 1,
    kAlignMax = 2,
};

// The skin's one-dimensional layout ("Layout-Stack"): the visible children one after the
// other, top to bottom or left to right, within margins and spacing. Children whose
// resize type along the stack is Flexible share the free length by weight (the greatest
// weight, the later on a tie, takes the rounding remainder); across the stack a Flexible
// child fills the inner width, a Fixed one is aligned. With fitToContent the stack takes
// the length of what it holds.
class Stack : public AM_ControlClass<Stack, Base>, public ResizeSetable
{
public:
    enum Orientation : std::int32_t
    {
        kVertical = 0,
        kHorizontal = 1,
    };

    Stack(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Layout-Stack", .width = 100.0f, .height = 100.0f};

    // Sizes the flexible children, then places them all.
    void arrange();
    void doLayout(AM_Context& context, const AM_Rect& area) override;
    void reposition() override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    std::int32_t orientation = kVertical;
    float marginH = 0.0f;
    float marginV = 0.0f;
    float spacing = 0.0f;
    std::int32_t align = kAlignCenter;

private:
    // Places the visible children from the leading margin on; answers where the last one
    // ends plus the trailing margin.
    float place();
};

// The empty cell between stacked controls ("Layout-Spacer"): an optional fill and a
// separator line along its longer side (a square one draws it vertically).
class Spacer : public AM_ControlClass<Spacer, AM_ViewControl>, public ResizeSetable
{
public:
    Spacer(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Layout-Spacer", .width = 10.0f, .height = 10.0f};

    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;

    float lineSize = 1.0f;
    std::int32_t lineAlign = kAlignCenter;
};

} // namespace AM_Layout
