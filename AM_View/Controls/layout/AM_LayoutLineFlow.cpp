/*
 * Flows child controls into lines of equal height and stacks the lines downwards from the top of
 * the bounds. doLayout hands a child pointer from line to line: each line function measures how
 * many children fit, places them, and returns the child the next line starts with. Null ends the
 * pass, and the flow's height is then set from the distance covered. Moving the flow later goes
 * through reposition, which shifts the finished arrangement without breaking lines again.
 */
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"

#include <cmath>

#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// The order follows the Mode enum, since the property stores the index: 0 is "none", 1 is "pairs".
const AM_Name32 kModeNames[] = {AM_Name32("none"), AM_Name32("pairs"), AM_Name32()};

bool shows(const AM_ViewControl* c)
{
    return c->isVisible(true);
}
float widthOf(const AM_ViewControl* c)
{
    return c->getBounds().width;
}
} // namespace

namespace AM_Layout
{

LineFlow::LineFlow(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    declareSkinLayout();
    setDefaultName(getObjectId());
}

void LineFlow::doLayout(AM_Context&, const AM_Rect&)
{
    // With nothing to show, or less than one unit of width, the flow collapses to height 0 and
    // keeps its width.
    if (countVisibleControls() == 0 || bounds.width < 1.0f)
    {
        setLayoutSize(bounds.width, 0.0f);
        return;
    }
    float y = bounds.y;
    AM_ViewControl* next = firstChildControl();
    while (next)
    {
        next = lineFlowMode == kModePairs ? layoutPairLine(next, y) : layoutSingleLine(next, y);
        y += lineHeight;
    }
    setLayoutSize(bounds.width, y - bounds.y);
}

float LineFlow::lineStart(float width) const
{
    if (alignLine == kAlignMin) return bounds.x;
    if (alignLine == kAlignMax) return bounds.x + bounds.width - width;
    return bounds.x + std::round((bounds.width - width) * 0.5f);
}

void LineFlow::placeItem(AM_ViewControl& child, float x, float y)
{
    const AM_Rect& b = child.getBounds();
    float top = y;
    if (alignItemV == kAlignCenter)
        top += std::round((lineHeight - b.height) * 0.5f);
    else if (alignItemV == kAlignMax)
        top += lineHeight - b.height;
    placeChild(child, x, top, b.width, b.height);
}

AM_ViewControl* LineFlow::layoutSingleLine(AM_ViewControl* first, float y)
{
    // Measuring comes before placing because the alignment needs the line's full width. With width
    // 100, spacing 5 and children of 40, 40 and 20, w goes 40, 85, and 110 is too much, so the
    // third child opens the next line.
    float w = 0.0f;
    bool any = false;
    AM_ViewControl* end = first;
    for (; end; end = end->nextControl())
    {
        if (!shows(end)) continue;
        const float candidate = any ? w + itemSpacing + widthOf(end) : widthOf(end);
        // The line's first item stays on it however wide it is: a line that took nothing
        // would be laid out again and again.
        if (candidate > bounds.width && any) break;
        w = candidate;
        any = true;
        // Only a first item can be too wide at this point; the line closes with it alone, and end
        // moves past it.
        if (candidate > bounds.width)
        {
            end = end->nextControl();
            break;
        }
    }
    float x = lineStart(w);
    for (AM_ViewControl* c = first; c != end; c = c->nextControl())
    {
        if (!shows(c)) continue;
        placeItem(*c, x, y);
        x += widthOf(c) + itemSpacing;
    }
    return end;
}

AM_ViewControl* LineFlow::layoutPairLine(AM_ViewControl* first, float y)
{
    float w = 0.0f;
    bool any = false;
    AM_ViewControl* end = first;
    while (end)
    {
        AM_ViewControl* partner = end->nextControl();
        if (!shows(end))
        {
            // A hidden first child hides its whole pair. Stepping over both keeps the later
            // children paired as before.
            end = partner ? partner->nextControl() : nullptr;
            continue;
        }
        if (!partner)
        {
            end = nullptr;
            break;
        }
        // The two halves touch; spacing goes only between pairs. With spacing 10, pairs of 50 and
        // 40 need exactly 100 and still fit a width of 100.
        const float pair = widthOf(end) + widthOf(partner);
        const float candidate = any ? w + itemSpacing + pair : pair;
        if (candidate > bounds.width && any) break;
        w = candidate;
        any = true;
        end = partner->nextControl();
        if (candidate > bounds.width) break;
    }
    float x = lineStart(w);
    // Steps by two from the same start as the measuring loop, so it meets end exactly. A null
    // partner means the odd last child, which is not placed.
    for (AM_ViewControl* c = first; c && c != end;)
    {
        AM_ViewControl* partner = c->nextControl();
        if (!partner) break;
        if (shows(c))
        {
            placeItem(*c, x, y);
            x += widthOf(c);
            placeItem(*partner, x, y);
            x += widthOf(partner) + itemSpacing;
        }
        c = partner->nextControl();
    }
    return end;
}

void LineFlow::reposition()
{
    AM_ViewControl* first = firstChildControl();
    if (!first) return;
    // One offset, taken from the first child, serves all children, so their relative positions
    // survive. If the first is at x 10, the flow at 50 and marginH is 4, everything moves by 44.
    const float dx = bounds.x + marginH - first->getBounds().x;
    const float dy = bounds.y + marginV - first->getBounds().y;
    for (AM_ViewControl* c = first; c; c = c->nextControl())
    {
        c->moveBy(dx, dy, false, false);
        // Runs after the move, because a nested layout works out its children's positions from its
        // own new bounds.
        if (auto* nested = dynamic_cast<ILayouter*>(c)) nested->reposition();
    }
}

void LineFlow::draw(AM_Context& context)
{
    drawLayoutBackground(context, bounds, getGraphic(0), getColour(0), getColour(1));
}

std::int32_t LineFlow::describeProperties(AM_View_Property* records)
{
    records[0] = floatProperty("line height", &lineHeight, 0, 999, 16, 1.0f);
    records[1] = integerProperty("align line", &alignLine, kAlignNames, 0, 2, 1);
    records[2] = integerProperty("align item (V)", &alignItemV, kAlignNames, 0, 2, 1);
    records[3] = floatProperty("item spacing", &itemSpacing, 0, 99, 0, 1.0f);
    records[4] = floatProperty("margin H", &marginH, 0, 99, 0, 1.0f);
    records[5] = floatProperty("margin V", &marginV, 0, 99, 0, 1.0f);
    records[6] = integerProperty("line flow mode", &lineFlowMode, kModeNames, 0, 1, 0);
    // Both sevens equal the number of records filled above, so they must change together when a
    // property is added.
    return 7 + addResizeProperties(records + 7);
}

} // namespace AM_Layout
