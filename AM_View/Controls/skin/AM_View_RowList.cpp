/*
 * Sets up the colour slots, name and wheel handling of a row list and supplies stateless helpers
 * for scroll arithmetic and row decoration, which take their positions as arguments.
 */
#include "AM_View/Controls/skin/AM_View_RowList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace
{
// The order must follow ColourSlot, since the lists ask getColour for a slot by that number.
const AM_Name32 kColourSlots[] = {AM_Name32("BackGround"), AM_Name32("Border"), AM_Name32("Text"),
                                  AM_Name32("Cell back"), AM_Name32("Cell selected")};
} // namespace

AM_View_RowList::AM_View_RowList(AM_ViewMan* vm, const AM_Rect& rect, const char* typeName)
    : AM_ViewControl(vm, rect)
{
    declareResources(0, 0, nullptr, 0, nullptr, 5, kColourSlots, 0, nullptr, false);
    setNumberedName(typeName, getObjectId());
    setTakesMouseWheel(true);
}

std::int32_t AM_View_RowList::scrolledRow(AM_ViewMan* viewMan, std::int32_t scrollRow, std::int32_t delta)
{
    const bool natural = viewMan && viewMan->isNaturalScrolling();
    // Stops only at the first row; the length of the list is not known here, so callers clamp the
    // other end.
    return std::max(0, natural ? scrollRow + delta : scrollRow - delta);
}

float AM_View_RowList::paintIcon(AM_Context& context, AM_Graphic& graphic, const void* user, float x, float y,
                                 float h)
{
    graphic.addUser(reinterpret_cast<std::intptr_t>(user));
    const float w = graphic.getWidth();
    const float gh = graphic.getHeight();
    const float offset = (h - gh) / 2.0f;
    graphic.paint(context, {x + offset, y + offset, w, gh}, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    return w;
}

void AM_View_RowList::drawChildCount(AM_Context& context, std::uint32_t children, const AM_Rect& box)
{
    if (!children) return;
    // The longest text, "> 4294967295", takes 12 characters and the terminator, so 16 are enough.
    char count[16];
    std::snprintf(count, sizeof count, "> %u", static_cast<unsigned>(children));
    context.drawText(count, box, 0, 1);
}

void AM_View_RowList::drawDropMark(AM_Context& context, const AM_Rect& bounds, float header, float rowHeight,
                                   float dropY)
{
    context.setColourRGBA32(kDropBand);
    context.fillRect({bounds.x + 1.0f, dropY - rowHeight / 2.0f, bounds.width - 2.0f, rowHeight});
    // Rounds to the nearest row edge: with bounds.y 0, header 24, rows of 40 and dropY 134, 110 /
    // 40 + 0.5 = 3.25 floors to 3, and the line lies at 24 + 120 = 144.
    const float line =
        bounds.y + header + std::floor((dropY - bounds.y - header) / rowHeight + 0.5f) * rowHeight;
    context.setColourRGBA32(0x000000FFu);
    context.drawLine({bounds.x + 1.0f, line}, {bounds.x + bounds.width - 1.0f, line}, 2.0f);
}
