/*
 * Works out rectangles from other rectangles or points: overlap, span, alignment, resize handles
 * and corner paths. The functions keep no state and treat each axis by itself, with y growing
 * downwards.
 */
#include "AM_View/graphics/AM_Rect.h"

#include <algorithm>
#include <cmath>

void intersectRects(AM_Rect& rect, const AM_Rect& other)
{
    const float left = std::max(rect.x, other.x);
    const float top = std::max(rect.y, other.y);
    const float right = std::min(rect.x + rect.width, other.x + other.width);
    const float bottom = std::min(rect.y + rect.height, other.y + other.height);
    // Rectangles that merely touch count as not overlapping: 0..10 and 10..20 give right = left =
    // 10.
    if (right <= left || bottom <= top)
    {
        rect.width = 0.0f;
        rect.height = 0.0f;
        return;
    }
    rect = {left, top, right - left, bottom - top};
}

AM_Rect makeRectFromPoints(const vec2& a, const vec2& b)
{
    return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

namespace
{
// New start of a rectangle of `size` on one axis under rule 0..5; other rules keep it.
float alignedStart(float start, float size, float refStart, float refSize, std::int32_t rule)
{
    switch (rule)
    {
    case kAlign_Before:
        return refStart - size;
    case kAlign_Start:
        return refStart;
    case kAlign_Centre:
        return refStart + (refSize - size) * 0.5f;
    case kAlign_End:
        return refStart + refSize - size;
    case kAlign_After:
        return refStart + refSize;
    default:
        return start;
    }
}

bool within(float v, float low, float high)
{
    return v >= low && v <= high;
}
} // namespace

// Mode 15 splits into 2 and 3: x takes the reference's left edge, and a height of 20 in a
// reference of 100 at 0 gets y = (100 - 20) * 0.5 = 40.
void alignRect(AM_Rect& rect, const AM_Rect& reference, std::int32_t mode)
{
    rect.x = alignedStart(rect.x, rect.width, reference.x, reference.width, mode / 6);
    rect.y = alignedStart(rect.y, rect.height, reference.y, reference.height, mode % 6);
}

std::int32_t hitTestResizeHandle(const AM_Rect& r, const vec2& p)
{
    const bool large = r.width > 14.0f && r.height > 14.0f;
    const float s = large ? 7.0f : 5.0f;
    const float t = large ? 3.0f : 2.0f;
    // The inner area is ruled out first. On a side shorter than two handles its range is empty, so
    // such rectangles go straight on to the handle tests.
    if (within(p.x, r.x + s, r.x + r.width - s) && within(p.y, r.y + s, r.y + r.height - s)) return -1;

    // Subtracting t roughly centres the handle: a width of 100 at x 0 gives 47..54. At a width of
    // 10 it is 3..8, which overlaps the left corner's 0..5, so the order of the tests below
    // decides.
    const float midX = r.x + r.width * 0.5f - t;
    const float midY = r.y + r.height * 0.5f - t;
    const bool left = within(p.x, r.x, r.x + s);
    const bool centre = within(p.x, midX, midX + s);
    const bool right = within(p.x, r.x + r.width - s, r.x + r.width);
    const bool top = within(p.y, r.y, r.y + s);
    const bool middle = within(p.y, midY, midY + s);
    const bool bottom = within(p.y, r.y + r.height - s, r.y + r.height);

    // The middle handles win over the corners where small rectangles let them overlap.
    if (bottom && centre) return 5;
    if (middle && right) return 3;
    if (middle && left) return 7;
    if (top && centre) return 1;
    if (top && left) return 0;
    if (top && right) return 2;
    if (bottom && left) return 6;
    if (bottom && right) return 4;
    return -1;
}

// Adds neither a break marker nor a repeated first corner; a caller joining several subpaths has
// to push the marker itself.
void appendRectToPath(std::vector<vec2>& points, const AM_Rect& r)
{
    points.push_back({r.x, r.y + r.height});
    points.push_back({r.x + r.width, r.y + r.height});
    points.push_back({r.x + r.width, r.y});
    points.push_back({r.x, r.y});
}
