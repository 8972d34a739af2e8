/*
 * Builds the polygon around a polyline by walking it once and collecting two lists of points, one
 * for each side of the line. outlinePolyline splits the input at break markers and hands each run
 * of two or more points to outlineSubpath, which sets the half width and miter limit and then adds
 * caps and joins. addCap reads that half width, so it has to be set before a cap is added. The
 * sides are then put together, the second one backwards, as one loop for an open line or two
 * opposite contours for a closed one.
 */
#include "AM_View/graphics/AM_PathStroker.h"

#include "AM_View/graphics/AM_PathGeometry.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cmath>
#include <numbers>

namespace
{
vec2 sub(const vec2& a, const vec2& b)
{
    return {a.x - b.x, a.y - b.y};
}
vec2 add(const vec2& a, const vec2& b)
{
    return {a.x + b.x, a.y + b.y};
}
vec2 mul(const vec2& a, float s)
{
    return {a.x * s, a.y * s};
}
float len(const vec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}
// The left normal of the unit direction from a to b.
vec2 unitNormal(const vec2& a, const vec2& b)
{
    const vec2 d = sub(b, a);
    const float l = len(d);
    // Two equal points have no direction; they give a zero normal instead of a division by zero.
    return l > 0.0f ? vec2{-d.y / l, d.x / l} : vec2{0.0f, 0.0f};
}
bool same(const vec2& a, const vec2& b)
{
    return a.x == b.x && a.y == b.y;
}
} // namespace

void AM_PathStroker::outlinePolyline(const vec2* points, std::int32_t count, std::vector<vec2>& out,
                                     float width, bool closed)
{
    out.clear();
    if (!points || count < 2)
    {
        AM_STD::logPrintf("inNumPoints < 2");
        return;
    }
    std::int32_t start = 0;
    // Runs one step past the last point, so the final subpath is handled although no marker
    // follows it.
    for (std::int32_t i = 0; i <= count; ++i)
    {
        if (i < count && !isBreakMarker(points[i])) continue;
        if (i - start >= 2)
        {
            if (!out.empty()) out.push_back(kBreakMarker);
            outlineSubpath(points + start, i - start, out, width, closed);
        }
        start = i + 1;
    }
    // A last subpath whose points coincide adds nothing after its marker, which would otherwise
    // stay at the end.
    while (!out.empty() && isBreakMarker(out.back()))
        out.pop_back();
}

// The cap runs from the side against the normal to the side along it. The vector t points against
// the line's direction, so a positive e moves a start cap back and the negated one moves an end
// cap forward.
void AM_PathStroker::addCap(std::vector<vec2>& list, const vec2& p, const vec2& n, bool extend,
                            bool atEnd) const
{
    const float hw = halfWidthX;
    vec2 a = sub(p, mul(n, hw));
    vec2 b = add(p, mul(n, hw));
    float e = extend ? hw * miterFactor / 2.0f : 0.0f;
    if (atEnd) e = -e;
    const vec2 t{-n.y, n.x};
    a = add(a, mul(t, e));
    b = add(b, mul(t, e));
    list.push_back(a);
    if (capStyle == kCapRound && !extend)
    {
        // Wider lines get more corners: a half width of 5 gives 9 steps of 20 degrees, so 8 points
        // between a and b.
        const std::int32_t steps = std::max(2, static_cast<std::int32_t>(2.0f * hw) - 1);
        const double th = (atEnd ? 1.0 : -1.0) * std::numbers::pi / steps;
        const float c = static_cast<float>(std::cos(th)), s = static_cast<float>(std::sin(th));
        vec2 off = sub(a, p);
        for (std::int32_t k = 1; k < steps; ++k)
        {
            off = {off.x * c - off.y * s, off.x * s + off.y * c};
            list.push_back(add(p, off));
        }
    }
    list.push_back(b);
}

void AM_PathStroker::outlineSubpath(const vec2* pts, std::int32_t count, std::vector<vec2>& out, float width,
                                    bool closed)
{
    const float hw = width / 2.0f;
    halfWidthX = halfWidthY = hw;
    miterLimit = hw * miterFactor;

    std::int32_t second = 1;
    while (second < count && same(pts[second], pts[second - 1]))
        ++second;
    if (second >= count)
    {
        AM_STD::logPrintf("empty line not being outlined");
        return;
    }
    const vec2 p0 = pts[second - 1];
    const vec2 n = unitNormal(p0, pts[second]);
    if (count == 2)
    {
        // The end cap's normal is turned around here instead of its list being
        // reversed, so its half circle must turn as a start cap's does to bulge past
        // the end rather than back over the line.
        addCap(out, p0, n, false, false);
        addCap(out, pts[second], mul(n, -1.0f), false, false);
        return;
    }
    firstSide.clear();
    secondSide.clear();
    if (!closed) addCap(firstSide, p0, n, false, false);

    // Walk the joins: open polylines join every inner vertex; closed ones go round until
    // the first vertex is joined too.
    vec2 previous = p0;
    vec2 vertex = pts[second];
    vec2 q1 = n;
    const std::int32_t steps = closed ? count : count - second - 1;
    for (std::int32_t k = 1; k <= steps; ++k)
    {
        const std::int32_t index = closed ? (second + k) % count : second + k;
        const vec2 next = pts[index];
        // Vertex and q1 stay as they are when a near-duplicate is passed over, so the next join
        // still starts from the last real segment.
        if (same(next, vertex) ||
            (std::fabs(next.x - vertex.x) < 0.001f && std::fabs(next.y - vertex.y) < 0.001f))
            continue;
        const vec2 q2 = unitNormal(vertex, next);
        const vec2 s = add(q1, q2);
        if (s.x * s.x + s.y * s.y > 3.9999f)
        {
            // almost straight on: the offset lines meet where they already are
        }
        else if (std::fabs(s.x) < 0.001f && std::fabs(s.y) < 0.001f)
        {
            // The line turns back on itself, so its offset lines are parallel and have no meeting
            // point; an extended cap on each side replaces the join.
            addCap(firstSide, vertex, q2, true, false);
            addCap(secondSide, vertex, q1, true, true);
        }
        else
        {
            vec2 x;
            vec2RayIntersect(add(previous, mul(q1, hw)), add(vertex, mul(q1, hw)), add(vertex, mul(q2, hw)),
                             add(next, mul(q2, hw)), x);
            const vec2 mirror = sub(mul(vertex, 2.0f), x);
            // With a half width of 5 and a factor of 3 the limit is 15. A right angle puts x 7.07
            // from the vertex, and 14.14 passes; a turn of 120 degrees puts it at 10, and 20 is
            // cut.
            if (2.0f * len(sub(x, vertex)) < miterLimit)
            {
                firstSide.push_back(x);
                secondSide.push_back(mirror);
            }
            else
            {
                const vec2 toX = sub(x, mirror);
                const float l = len(toX);
                const vec2 u = l > 0.0f ? mul(toX, 1.0f / l) : q1;
                const vec2 c = add(vertex, mul(u, miterLimit / 2.0f));
                // The cut runs along q1 - q2, which is at right angles to the miter's direction
                // because both normals have the same length.
                const vec2 cutEnd = add(c, sub(q1, q2));
                vec2 a, b;
                vec2RayIntersect(c, cutEnd, add(previous, mul(q1, hw)), add(vertex, mul(q1, hw)), a);
                vec2RayIntersect(c, cutEnd, add(vertex, mul(q2, hw)), add(next, mul(q2, hw)), b);
                firstSide.push_back(a);
                firstSide.push_back(b);
                secondSide.push_back(sub(mul(vertex, 2.0f), a));
                secondSide.push_back(sub(mul(vertex, 2.0f), b));
            }
        }
        previous = vertex;
        vertex = next;
        q1 = q2;
    }
    if (!closed) addCap(secondSide, pts[count - 1], q1, false, true);

    out.insert(out.end(), firstSide.begin(), firstSide.end());
    if (closed) out.push_back(kBreakMarker);
    // Reversed, the second side leads from the end back to the start and closes an open outline;
    // for a closed line it gives the inner contour the opposite winding.
    out.insert(out.end(), secondSide.rbegin(), secondSide.rend());
}
