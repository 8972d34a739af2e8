#pragma once

#include <cstdint>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"

class AM_Graphic;

// What the skin editor's row lists (the layer panel and the tree graph) share: the drag's
// paint modes, the colour slots, and the drawing of a row's icons, of a folder's child
// count and of the drop band while a row is moved.
class AM_View_RowList : public AM_ViewControl
{
public:
    enum PaintMode : std::int32_t
    {
        k_TreeViewPaintMode_Hide = 0,
        k_TreeViewPaintMode_Show = 1,
        k_TreeViewPaintMode_Select = 2,
        k_TreeViewPaintMode_Deselect = 3,
        k_TreeViewPaintMode_Move = 4,
    };
    enum ColourSlot : std::int32_t
    {
        kBackGround = 0,
        kBorder = 1,
        kText = 2,
        kCellBack = 3,
        kCellSelected = 4,
    };
    static constexpr std::uint32_t kDropBand = 0xFFFFFF40u;
    static constexpr std::uint32_t kShiftKey = AM_Modifier::Shift;
    static constexpr float kTextSize = 12.0f;

protected:
    // Declares the five colour slots, names the list "<type> <id>" and takes the wheel.
    AM_View_RowList(AM_ViewMan* viewMan, const AM_Rect& bounds, const char* typeName);

    // The scroll row after `delta` wheel rows (the other way with natural scrolling),
    // never above the first row.
    static std::int32_t scrolledRow(AM_ViewMan* viewMan, std::int32_t scrollRow, std::int32_t delta);
    // The graphic at frame position 1 in a square of side h at (x, y), centred by its
    // height on both axes; the width it takes to the right.
    static float paintIcon(AM_Context& context, AM_Graphic& graphic, const void* user, float x, float y,
                           float h);
    // "> n" for a row with children, in the given box.
    static void drawChildCount(AM_Context& context, std::uint32_t children, const AM_Rect& box);
    // The band under the pointer at dropY and the line between the rows it drops between.
    static void drawDropMark(AM_Context& context, const AM_Rect& bounds, float header, float rowHeight,
                             float dropY);
};
