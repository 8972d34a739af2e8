/*
 * Finds the nearest focusable control to the left, right, above and below a focused one. The
 * constructor builds two reference rectangles, searchTree feeds controls to consider, and consider
 * keeps the closest candidate per direction for best and distance to report. Results accumulate
 * over calls, so each move needs a new object.
 */
#include "AM_View/control/AM_KeyFocusSearch.h"

#include <algorithm>
#include <cmath>

#include "AM_View/control/AM_ViewControl.h"

namespace
{
// Half the distance from the midpoint of edge a0-a1 to the nearest point of segment b0-b1.
float edgeDistance(vec2 a0, vec2 a1, vec2 b0, vec2 b1)
{
    const vec2 m{(a0.x + a1.x) * 0.5f, (a0.y + a1.y) * 0.5f};
    const float dx = b1.x - b0.x;
    const float dy = b1.y - b0.y;
    const float length2 = dx * dx + dy * dy;
    float t = 0.0f;
    // A segment of zero length keeps t at 0 and is measured as a point, which avoids dividing by
    // zero.
    if (length2 > 0.0f) t = std::clamp(((m.x - b0.x) * dx + (m.y - b0.y) * dy) / length2, 0.0f, 1.0f);
    const float px = b0.x + t * dx - m.x;
    const float py = b0.y + t * dy - m.y;
    // For edges at x 100 and x 80, both from y 0 to 20, the midpoint is (100, 10), the nearest
    // point (80, 10) and the result 10.
    return std::sqrt(px * px + py * py) * 0.5f;
}
} // namespace

AM_KeyFocusSearch::AM_KeyFocusSearch(AM_ViewControl* originControl, AM_ViewControl* anchor) : origin(originControl)
{
    const AM_Rect o = origin ? origin->getBounds() : AM_Rect{};
    const AM_Rect a = anchor ? anchor->getBounds() : o;
    vertical = AM_Rect{o.x, a.y, o.width, a.height};
    horizontal = AM_Rect{a.x, o.y, a.width, o.height};
}

void AM_KeyFocusSearch::searchTree(AM_ViewControl* first)
{
    for (AM_ViewControl* c = first; c; c = c->nextControl())
    {
        consider(c);
        // Descends even when consider rejected the control, so focusable children of an
        // unfocusable container are found.
        searchTree(c->firstChildControl());
    }
}

void AM_KeyFocusSearch::consider(AM_ViewControl* c)
{
    if (!c || c == origin || !c->isVisible(false) || !c->checkKeyFocus()) return;
    const AM_Rect& r = c->getBounds();
    const AM_Rect& s = vertical;
    const AM_Rect& t = horizontal;
    auto offer = [&](Direction d, float distance)
    {
        const auto i = static_cast<std::size_t>(d);
        // Strictly nearer: the first control met in tree order keeps a tie.
        if (distance < distances[i])
        {
            distances[i] = distance;
            candidates[i] = c;
        }
    };
    // Rows that merely touch count as overlapping.
    if (r.y <= s.y + s.height && s.y <= r.y + r.height)
    {
        // The candidate may reach into the reference rectangle up to its middle. With x 100 and
        // width 40 the middle is 120: a right edge at 115 still counts as left, while a control
        // spanning 110 to 125 is neither left nor right.
        if (r.x + r.width <= s.x + s.width * 0.5f)
            offer(kLeft, edgeDistance({s.x, s.y}, {s.x, s.y + s.height}, {r.x + r.width, r.y},
                                      {r.x + r.width, r.y + r.height}));
        if (r.x >= s.x + s.width * 0.5f)
            offer(kRight, edgeDistance({s.x + s.width, s.y}, {s.x + s.width, s.y + s.height}, {r.x, r.y},
                                       {r.x, r.y + r.height}));
    }
    if (r.x <= t.x + t.width && t.x <= r.x + r.width)
    {
        if (r.y + r.height <= t.y + t.height * 0.5f)
            offer(kAbove, edgeDistance({t.x, t.y}, {t.x + t.width, t.y}, {r.x, r.y + r.height},
                                       {r.x + r.width, r.y + r.height}));
        if (r.y >= t.y + t.height * 0.5f)
            offer(kBelow, edgeDistance({t.x, t.y + t.height}, {t.x + t.width, t.y + t.height}, {r.x, r.y},
                                       {r.x + r.width, r.y}));
    }
}
