/*
 * Arranges visible children in a row or column, and draws the spacer that can sit between them.
 * The stack works in two steps: arrange shares the free length among the flexible children, then
 * place walks all visible children and sets their positions and cross sizes. A reposition repeats
 * only the second step, so lengths along the stack stay as they were. Both steps read rectangles
 * through a small axis helper, which lets one piece of code serve both orientations. The spacer
 * takes no part in this arithmetic beyond the resize settings it offers as a child.
 */
#include "AM_View/Controls/layout/AM_LayoutStack.h"

#include <cmath>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// The order matches the colour slots that Spacer::draw reads: 0 is the fill, 1 the line.
const AM_Name32 kSpacerColours[] = {AM_Name32("Background"), AM_Name32("Line")};
const AM_Name32 kOrientationNames[] = {AM_Name32("vertical"), AM_Name32("horizontal"), AM_Name32()};

// One axis of a rectangle: the stack's length runs along `main`, the alignment across it.
struct Axis
{
    // For a rectangle at x 10, y 20, sized 100 by 30, a horizontal axis gives pos 10, len 100,
    // crossPos 20 and crossLen 30; a vertical one swaps the pairs.
    bool horizontal;
    float pos(const AM_Rect& r) const { return horizontal ? r.x : r.y; }
    float len(const AM_Rect& r) const { return horizontal ? r.width : r.height; }
    float crossPos(const AM_Rect& r) const { return horizontal ? r.y : r.x; }
    float crossLen(const AM_Rect& r) const { return horizontal ? r.height : r.width; }
};

// Null for a child that does not implement ResizePolicy; callers then use resize type 0.
const AM_Layout::ResizePolicy* policyOf(const AM_ViewControl* c)
{
    return dynamic_cast<const AM_Layout::ResizePolicy*>(c);
}
} // namespace

namespace AM_Layout
{

Stack::Stack(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    declareSkinLayout();
    setDefaultName(getObjectId());
}

void Stack::doLayout(AM_Context&, const AM_Rect&)
{
    arrange();
}

void Stack::arrange()
{
    const std::int32_t n = countVisibleControls();
    // Returns before the fitToContent step, so a stack with nothing visible keeps its size. It
    // also guarantees that n - 1 below counts the gaps correctly.
    if (n == 0) return;
    const Axis axis{orientation == kHorizontal};
    const float margin = axis.horizontal ? marginH : marginV;
    struct Share
    {
        AM_ViewControl* child;
        float weight;
    };
    std::vector<Share> flexible;
    float weights = 0.0f;
    float fixed = 0.0f;
    float greatest = 0.0f;
    AM_ViewControl* remainderTaker = nullptr;
    for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
    {
        if (!c->isVisible(true)) continue;
        const ResizePolicy* policy = policyOf(c);
        const std::int32_t type =
            policy ? (axis.horizontal ? policy->getResizeTypeH() : policy->getResizeTypeV()) : 0;
        const bool flex = type == ResizePolicy::kFlexible;
        if (!flex)
        {
            fixed += axis.len(c->getBounds());
            continue;
        }
        // The policy is used without a null check: a child without one has type 0, so this relies
        // on kFlexible not being 0.
        const float weight = axis.horizontal ? policy->getWeightH() : policy->getWeightV();
        flexible.push_back({c, weight});
        weights += weight;
        // Since greatest starts at 0, a taker is sure to exist whenever the weights add up to more
        // than nothing, which is the condition for using it below.
        if (weight >= greatest)
        {
            greatest = weight;
            remainderTaker = c;
        }
    }
    // A vertical stack 200 high with three children, spacing 5, margin 10 and one fixed child of
    // 50 leaves 200 - (10 + 20) - 50 = 120 to share.
    float free = axis.len(bounds) - (static_cast<float>(n - 1) * spacing + 2.0f * margin) - fixed;
    // Weights come from the skin as 1 to 1000; a code-built stack whose weights sum to
    // nothing shares nothing rather than dividing by it.
    if (!flexible.empty() && weights > 0.0f)
    {
        // Length per 100 units of weight. With 120 free and weights 100 and 300, this is 30, and
        // the children get 30 and 90.
        const float perHundred = free / (weights / 100.0f);
        for (const Share& s : flexible)
        {
            // Rounding down keeps the lengths whole and leaves the rest in free. Three equal
            // weights sharing 100 get 33 each, with 1 left over.
            const float length = std::floor(s.weight / 100.0f * perHundred);
            free -= length;
            const AM_Rect& b = s.child->getBounds();
            if (axis.horizontal)
                s.child->setLayoutSize(length, b.height);
            else
                s.child->setLayoutSize(b.width, length);
        }
        // Must follow the loop, because the remainder is added to the share just set there: in the
        // case of three equal weights, the last child grows from 33 to 34.
        const AM_Rect& b = remainderTaker->getBounds();
        const float extra = std::round(free);
        if (axis.horizontal)
            remainderTaker->setLayoutSize(b.width + extra, b.height);
        else
            remainderTaker->setLayoutSize(b.width, b.height + extra);
    }
    // Placing has to wait until all lengths are final, and fitting needs the end it returns. From
    // position 0 with margin 10, spacing 5 and children of 50, 30 and 40, the end is 150, which
    // becomes the stack's length.
    const float end = place();
    if (fitToContent)
    {
        if (axis.horizontal)
            setLayoutSize(end - bounds.x, bounds.height);
        else
            setLayoutSize(bounds.width, end - bounds.y);
    }
}

void Stack::reposition()
{
    // Shares no length and does not refit the stack, but flexible children still take the current
    // inner width across it.
    if (countVisibleControls() > 0) place();
}

float Stack::place()
{
    const Axis axis{orientation == kHorizontal};
    const float margin = axis.horizontal ? marginH : marginV;
    const float crossMargin = axis.horizontal ? marginV : marginH;
    // The cross size left between both margins. In an inner size of 20, a centred child of 11 is
    // moved in by 5 (4.5 rounded).
    const float inner = axis.crossLen(bounds) - 2.0f * crossMargin;
    const float crossStart = axis.crossPos(bounds) + crossMargin;
    float cursor = axis.pos(bounds) + margin;
    float end = cursor;
    for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
    {
        if (!c->isVisible(true)) continue;
        const AM_Rect b = c->getBounds();
        const ResizePolicy* policy = policyOf(c);
        // Asks for the resize type of the other direction than arrange does, so a child can be
        // flexible along the stack and fixed across it, or the reverse.
        const std::int32_t type =
            policy ? (axis.horizontal ? policy->getResizeTypeV() : policy->getResizeTypeH()) : 0;
        const bool fill = type == ResizePolicy::kFlexible;
        float cross = crossStart;
        float crossLength = axis.crossLen(b);
        if (fill)
            crossLength = inner;
        else if (align == kAlignCenter)
            cross += std::round((inner - crossLength) * 0.5f);
        else if (align == kAlignMax)
            cross += inner - crossLength;
        const float length = axis.len(b);
        if (axis.horizontal)
            placeChild(*c, cursor, cross, length, crossLength);
        else
            placeChild(*c, cross, cursor, crossLength, length);
        // Kept apart from cursor, which already includes the spacing for a next child; the
        // returned length thus has no gap after the last one.
        end = cursor + length;
        cursor = end + spacing;
        // A nested layout lays out its own children at its new size.
        invalidateAll(c);
    }
    return end + margin;
}

void Stack::draw(AM_Context& context)
{
    drawLayoutBackground(context, bounds, getGraphic(0), getColour(0), getColour(1));
}

std::int32_t Stack::describeProperties(AM_View_Property* records)
{
    records[0] = integerProperty("orientation", &orientation, kOrientationNames, 0, 1, 0);
    records[1] = integerProperty("align (non orientation)", &align, kAlignNames, 0, 2, 1);
    records[2] = floatProperty("spacing", &spacing, 0, 99, 0, 1.0f);
    records[3] = floatProperty("margin H", &marginH, 0, 99, 0, 1.0f);
    records[4] = floatProperty("margin V", &marginV, 0, 99, 0, 1.0f);
    // The resize records continue directly after the five above, so both fives must follow any
    // change in their number.
    return 5 + addResizeProperties(records + 5);
}

Spacer::Spacer(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 0, nullptr, 0, nullptr, 2, kSpacerColours, 0, nullptr, false);
    setDefaultName(getObjectId());
    // A new spacer draws no fill until the skin gives it one.
    setColour(nullptr, 0);
}

void Spacer::draw(AM_Context& context)
{
    if (AM_Colour* fill = getColour(0))
    {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    AM_Colour* line = getColour(1);
    // Without a line colour the spacer draws at most its fill.
    if (!line) return;
    context.setColour(line);
    const AM_Rect& b = bounds;
    // Edge alignment shifts the line by half its thickness, so the stroke stays inside the bounds.
    // At y 20 with height 10 and lineSize 2, the line lies at 21, 25 or 29 for min, centre and
    // max.
    const float half = lineSize * 0.5f;
    if (b.width > b.height)
    {
        const float y = lineAlign == kAlignMin   ? b.y + half
                        : lineAlign == kAlignMax ? b.y + b.height - half
                                                 : b.y + b.height * 0.5f;
        context.drawLine({b.x, y}, {b.x + b.width, y}, lineSize);
    }
    else
    {
        const float x = lineAlign == kAlignMin   ? b.x + half
                        : lineAlign == kAlignMax ? b.x + b.width - half
                                                 : b.x + b.width * 0.5f;
        context.drawLine({x, b.y}, {x, b.y + b.height}, lineSize);
    }
}

std::int32_t Spacer::describeProperties(AM_View_Property* records)
{
    records[0] = floatProperty("Line Size", &lineSize, 0, 999, 1, 1.0f);
    // The range 0 to 2 covers the Align values; draw treats anything other than min and max as
    // centred.
    records[1] = integerProperty("Line Align", &lineAlign, kAlignNames, 0, 2, 1);
    return 2 + addResizeProperties(records + 2);
}

AM_ViewControl* Spacer::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    // The base class does the hit test first, and its result is then filtered by
    // hitInEditModeOnly.
    return hitInEditModeOnly(*this, AM_ViewControl::getControlInPoint(point, relative, best));
}

} // namespace AM_Layout
