// The curvature tools, the segment cut and the sine shaping of selected runs.
#include "UNO_ToolClasses.h"
#include "UNO_ToolSupport.h"

#include "AM_View/graphics/AM_PathGeometry.h"

#include <algorithm>
#include <cmath>

using namespace uno_tools;

namespace
{
UNO_ToolPoint outOf(const UnoSpline::Point& p)
{
    return {p.outX, p.outY};
}
UNO_ToolPoint inOf(const UnoSpline::Point& p)
{
    return {p.inX, p.inY};
}
float clamp1(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}
float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

bool UNO_Segment_Standard_Tool::validSegment() const
{
    // The handlers test this before they index the points. Two equal indices don't form a segment.
    return curve && first >= 0 && second >= 0 && first < curve->size() && second < curve->size() &&
           first != second;
}

bool UNO_Segment_Standard_Tool::rising() const
{
    // Needs a valid segment. Equal heights count as not rising.
    return curve->points[second].y > curve->points[first].y;
}

void UNO_Segment_Standard_Tool::setSegmentHandles(UNO_ToolPoint out, UNO_ToolPoint in)
{
    if (!validSegment()) return;
    UnoSpline::Array& c = *curve;
    // With both ends selected, the same handles go to all selected pairs of neighbours. The values
    // are fractions of each segment's own box, so wide and flat segments get the same shape,
    // scaled.
    if (isSelected(c, first) && isSelected(c, second))
    {
        for (std::int32_t i = 0; i + 1 < c.size(); ++i)
        {
            if (!isSelected(c, i)) continue;
            const std::int32_t j = c.rightNeighbourByX(i);
            // A point that is its own right neighbour has nothing to its right, so it starts no
            // segment.
            if (j == i || !isSelected(c, j)) continue;
            c.points[i].outX = out.x;
            c.points[i].outY = out.y;
            c.points[j].inX = in.x;
            c.points[j].inY = in.y;
        }
        return;
    }
    c.points[first].outX = out.x;
    c.points[first].outY = out.y;
    c.points[second].inX = in.x;
    c.points[second].inY = in.y;
}

bool UNO_Segment_Standard_Tool::click()
{
    if (!validSegment()) return false;
    UnoSpline::Array& c = *curve;
    auto straighten = [&c](std::int32_t a, std::int32_t b)
    {
        // Handles at one third and two thirds of the diagonal make the cubic an exact straight
        // line with evenly spaced control points.
        c.points[a].outX = c.points[a].outY = 1.0f / 3.0f;
        c.points[b].inX = c.points[b].inY = 2.0f / 3.0f;
    };
    if (isSelected(c, first) && isSelected(c, second))
    {
        // Pairs are taken by array position here, so the points have to be in x order for them to
        // be real segments.
        for (std::int32_t i = 0; i + 1 < c.size(); ++i)
            if (isSelected(c, i) && isSelected(c, i + 1)) straighten(i, i + 1);
    }
    else
        straighten(first, second);
    return true;
}

// --- the curvature families ---------------------------------------------------------------

namespace
{
// Expects c from 0 to 1. At 0.5 both handles lie on the diagonal, about (0.29, 0.29) and (0.71,
// 0.71), and the segment is straight; at 1 both sit in the corner (1, 0), at 0 in (0, 1). Each
// handle is one unit from the opposite end point. r can't reach zero because a and b add up to 1.
void lHandles(float c, UNO_ToolPoint& out, UNO_ToolPoint& in)
{
    const float a = c, b = 1.0f - c, r = std::sqrt(a * a + b * b);
    out = {1.0f - b / r, 1.0f - a / r};
    in = {a / r, b / r};
}
// Expects c from -1 to 1. Near 0 each handle reaches the opposite end point, which still gives a
// straight line; at 1 both meet in the corner (1, 0), at -1 in (0, 1). Both branches give the same
// handles at 0, so a drag through it doesn't jump.
void lPointyHandles(float c, UNO_ToolPoint& out, UNO_ToolPoint& in)
{
    if (c > 0.0f)
    {
        out = {1.0f, 1.0f - c};
        in = {c, 0.0f};
    }
    else
    {
        out = {1.0f + c, 1.0f};
        in = {0.0f, -c};
    }
}
// Reaches the same corners as lPointyHandles at 1 and -1, but starts with each handle on its own
// end point at 0, so the handles grow along the edges of the box as c moves away from 0.
void lSharpHandles(float c, UNO_ToolPoint& out, UNO_ToolPoint& in)
{
    if (c > 0.0f)
    {
        out = {c, 0.0f};
        in = {1.0f, 1.0f - c};
    }
    else
    {
        out = {0.0f, -c};
        in = {1.0f + c, 1.0f};
    }
}
// The handles are mirror images through the centre of the box. At 0.5 both are at (0.5, 0.5) and
// the segment is straight; 1 gives (1, 0) and (0, 1), and 0 swaps them.
void sHandles(float c, UNO_ToolPoint& out, UNO_ToolPoint& in)
{
    out = {c, 1.0f - c};
    in = {1.0f - c, c};
}
// Like sHandles at the extremes 1 and -1, but at 0 the handles rest on their own end points, and
// they move out along the horizontal edges for positive c and the vertical ones for negative c.
void sSharpHandles(float c, UNO_ToolPoint& out, UNO_ToolPoint& in)
{
    if (c > 0.0f)
    {
        out = {c, 0.0f};
        in = {1.0f - c, 1.0f};
    }
    else
    {
        out = {0.0f, -c};
        in = {1.0f, 1.0f + c};
    }
}
float pointyShape(UNO_ToolPoint out, UNO_ToolPoint in)
{
    // Averages how far each handle lies below the diagonal. This recovers c for both families:
    // with c = 0.4 lPointyHandles gives out (1, 0.6) and in (0.4, 0), lSharpHandles gives out
    // (0.4, 0) and in (1, 0.6), and each of the four differences is 0.4.
    return clamp1(((1.0f - in.y) - (1.0f - in.x) + (out.x - out.y)) * 0.5f);
}
} // namespace

// Each curvature tool: the press value from the present handles, applied at once; each drag
// step the value moved by the upward drag (against it on a rising segment).
#define UNO_CURVATURE_TOOL(Class, pressShape, limit, handles)                                                \
    bool Class::mouseDown(UNO_ToolPoint)                                                                     \
    {                                                                                                        \
        if (!validSegment()) return false;                                                                   \
        const UNO_ToolPoint out = outOf(curve->points[first]), in = inOf(curve->points[second]);             \
        shape = (pressShape);                                                                                \
        UNO_ToolPoint o, i;                                                                                  \
        handles(shape, o, i);                                                                                \
        setSegmentHandles(o, i);                                                                             \
        return true;                                                                                         \
    }                                                                                                        \
    bool Class::dragDelta(float, float dy)                                                                   \
    {                                                                                                        \
        if (!validSegment()) return false;                                                                   \
        const float c = limit(rising() ? shape - dy : shape + dy);                                           \
        UNO_ToolPoint o, i;                                                                                  \
        handles(c, o, i);                                                                                    \
        setSegmentHandles(o, i);                                                                             \
        return true;                                                                                         \
    }

namespace
{
float lShape(UNO_ToolPoint out, UNO_ToolPoint in)
{
    // Where the line from the start through the in-handle meets the line from the end
    // through the out-handle, wherever it lies; 0.5 for parallel lines.
    vec2 crossing;
    const std::int32_t kind =
        vec2RayIntersect({0.0f, 0.0f}, {in.x, in.y}, {1.0f, 1.0f}, {out.x, out.y}, crossing);
    if (kind == 0) return 0.5f;
    // Inverse of lHandles, whose two lines cross at (c, 1 - c): a crossing at (0.8, 0.2) gives
    // 0.8.
    return (crossing.x + 1.0f - crossing.y) * 0.5f;
}
} // namespace

// In each line the second argument must undo the last one, so that pressing a segment which
// already has the tool's shape leaves it unchanged. A drag doesn't write shape, so each step
// starts from the press value and dy counts from the press.
UNO_CURVATURE_TOOL(UNO_Segment_L_Tool, clamp01(lShape(out, in)), clamp01, lHandles)
UNO_CURVATURE_TOOL(UNO_Segment_Lpointy_Tool, pointyShape(out, in), clamp1, lPointyHandles)
UNO_CURVATURE_TOOL(UNO_Segment_Lsharp_Tool, pointyShape(out, in), clamp1, lSharpHandles)
UNO_CURVATURE_TOOL(UNO_Segment_S_Tool, clamp01((in.y + out.x) * 0.5f), clamp01, sHandles)
UNO_CURVATURE_TOOL(UNO_Segment_Ssharp_Tool, clamp1(((1.0f - in.x) - (1.0f - in.y) + (out.x - out.y)) * 0.5f),
                   clamp1, sSharpHandles)
#undef UNO_CURVATURE_TOOL

bool UNO_Segment_Q_Tool::mouseDown(UNO_ToolPoint)
{
    if (!validSegment()) return false;
    const UNO_ToolPoint out = outOf(curve->points[first]), in = inOf(curve->points[second]);
    // Both handles are joined at their midpoint, so a press can already change the segment.
    shape = (out.x + in.x) * 0.5f;
    shapeY = (out.y + in.y) * 0.5f;
    setSegmentHandles({shape, shapeY}, {shape, shapeY});
    return true;
}

bool UNO_Segment_Q_Tool::dragDelta(float dx, float dy)
{
    if (!validSegment()) return false;
    // Relative heights run from the first point to the second, so on a falling segment the sign of
    // dy is turned round: from 0.5, a dy of 0.2 gives 0.7 when rising and 0.3 when falling, and
    // both move the handle up on screen.
    const UNO_ToolPoint h{clamp01(shape + dx), clamp01(rising() ? shapeY + dy : shapeY - dy)};
    setSegmentHandles(h, h);
    return true;
}

// --- cut ----------------------------------------------------------------------------------

bool UNO_Segment_Cut_Tool::mouseDown(UNO_ToolPoint)
{
    if (!curve || first < 0 || second < 0 || first >= curve->size() || second >= curve->size()) return false;
    UnoSpline::Point& a = curve->points[first];
    UnoSpline::Point& b = curve->points[second];
    BezierSegment left, right;
    // The two halves together trace the old segment, so the cut adds a point without changing the
    // curve. On a straight segment cut at 0.5, the handles of both halves come out at one third
    // and two thirds again.
    splitSegment(BezierSegment(a, b), cutT, left, right);
    UnoSpline::Point mid;
    // The position is read before normalizeSegment, which rewrites the segment as fractions of its
    // own box.
    mid.x = left.p3.x;
    mid.y = left.p3.y;
    normalizeSegment(left, true);
    normalizeSegment(right, true);
    // a and b refer to slots in the array, so they must be written before insertPoint shifts the
    // points behind first.
    a.outX = left.p1.x;
    a.outY = left.p1.y;
    b.inX = right.p2.x;
    b.inY = right.p2.y;
    mid.inX = left.p2.x;
    mid.inY = left.p2.y;
    mid.outX = right.p1.x;
    mid.outY = right.p1.y;
    // The new point starts with no flags, so it is neither selected nor a loop mark.
    mid.flags = 0;
    curve->insertPoint(mid, first);
    curve->sortAndRenumber();
    return true;
}

// --- sine shaping -------------------------------------------------------------------------

namespace
{
int direction(float from, float to)
{
    return to > from ? 1 : to < from ? -1 : 0;
}

// (x, y) as fractions of the box from a to b, clamped.
UNO_ToolPoint fractionOf(float x, float y, const UnoSpline::Point& a, const UnoSpline::Point& b)
{
    // A box without width or height would divide by zero, so that coordinate falls back to the
    // middle, 0.5.
    const float w = b.x - a.x, h = b.y - a.y;
    return {clamp01(w != 0.0f ? (x - a.x) / w : 0.5f), clamp01(h != 0.0f ? (y - a.y) / h : 0.5f)};
}
} // namespace

void sinOMatic(UnoSpline::Array& curve)
{
    // Horizontal handles of length 1 - 2/pi, about 0.363 of the width, make one cubic follow half
    // a sine wave closely. ke is the same distance measured from the other end.
    const float ks = 1.0f - 2.0f / 3.14159265358979f, ke = 2.0f / 3.14159265358979f;
    const std::int32_t n = curve.size();
    if (n < 2) return;
    const float w = curve.maxX();
    // The loop below relies on the SegmentSelected marks this call sets; the count tells whether
    // the whole curve is selected.
    const std::int32_t marked = curve.markSelectedSegments();
    bool doubled = false;
    // The limit on n holds the doubled curve to 2n - 1 points, 253 at most.
    if (n < 128 && marked == n - 1 && curve.points[0].y == curve.points[n - 1].y && curve.points[0].y != 0.0f)
    {
        // A whole waveform whose ends meet: shaped over two periods so the seam is shaped too.
        for (std::int32_t i = 1; i < n; ++i)
        {
            UnoSpline::Point q = curve.points[i];
            clearFlags(q, Flag::NoInHandle | Flag::NoOutHandle | Flag::LoopStart | Flag::LoopEnd);
            q.x += w;
            curve.insertPoint(q, -1);
        }
        // The marks were made for the first period alone and have to be renewed for the copied
        // points.
        curve.markSelectedSegments();
        doubled = true;
    }
    std::int32_t firstEnd = -1;
    std::int32_t i = 0;
    while (i < curve.size() - 1)
    {
        const std::int32_t count = curve.size();
        UnoSpline::Point* p = curve.points;
        // Level segments and those outside the selection have nothing to shape and are passed
        // over.
        if (!(p[i].flags & Flag::SegmentSelected) || p[i].y == p[i + 1].y)
        {
            ++i;
            continue;
        }
        const int dir = direction(p[i].y, p[i + 1].y);
        std::int32_t j = i + 1;
        // Extends the run while the height keeps moving the same way over selected points. Heights
        // 0, 0.3, 0.7, 0.4 give a run from 0 to 2, which is then shaped as one half wave.
        while (j + 1 < count && direction(p[j].y, p[j + 1].y) == dir && isSelected(curve, j + 1))
            ++j;
        // Neighbours past the ends wrap round, unwrapped by the width.
        UnoSpline::Point after = p[(j + 1) % count], before = p[(i - 1 + count) % count];
        // A neighbour taken from the other end of the array has an x on the wrong side, so whole
        // widths are added or removed until it is in place. Without the test on w, a curve of zero
        // width would loop for ever.
        while (after.x < p[j].x && w > 0.0f)
            after.x += w;
        while (before.x > p[i].x && w > 0.0f)
            before.x -= w;
        // Where the curve turns or goes level, the run ends in a horizontal tangent. Where it goes
        // on in the same direction, the handle has to match the segment beyond.
        const bool endTurns = direction(p[j].y, after.y) != dir;
        const bool startTurns = direction(before.y, p[i].y) != dir || before.y == p[i].y;

        UNO_ToolPoint start{ks, 0.0f}, end{ke, 1.0f};
        if (!startTurns)
        {
            // Rebuilds the absolute in-handle of the start point, which is stored as a fraction of
            // the box from before to p[i].
            const float ix = before.x + (p[i].x - before.x) * p[i].inX,
                        iy = before.y + (p[i].y - before.y) * p[i].inY;
            // Reflecting that handle through the point continues its tangent: a point at (1, 1)
            // with its in-handle at (0.8, 0.9) gets (1.2, 1.1). The result is then clamped to the
            // run's box.
            start = fractionOf(2.0f * p[i].x - ix, 2.0f * p[i].y - iy, p[i], p[j]);
            const float len = std::sqrt(start.x * start.x + start.y * start.y);
            // Caps the length at one unit of the box while keeping the direction of the clamped
            // handle: (1, 1) becomes about (0.71, 0.71).
            if (len > 1.0f) start = {start.x / len, start.y / len};
        }
        if (!endTurns)
        {
            // The same reflection at the other end, using the out-handle of p[j]; here the length
            // is measured from the corner (1, 1).
            const float ox = p[j].x + (after.x - p[j].x) * p[j].outX,
                        oy = p[j].y + (after.y - p[j].y) * p[j].outY;
            end = fractionOf(2.0f * p[j].x - ox, 2.0f * p[j].y - oy, p[i], p[j]);
            const float dx = end.x - 1.0f, dy = end.y - 1.0f, d = std::sqrt(dx * dx + dy * dy);
            if (d > 1.0f) end = {1.0f + dx / d, 1.0f + dy / d};
        }
        const std::int32_t m = j - i;
        if (m == 1)
        {
            p[i].outX = start.x;
            p[i].outY = start.y;
            p[j].inX = end.x;
            p[j].inY = end.y;
        }
        else
        {
            const float x0 = p[i].x, y0 = p[i].y, bw = p[j].x - x0, bh = p[j].y - y0;
            // A run of several segments is shaped as one cubic over its whole box and then cut up,
            // so its inner points join without kinks.
            BezierSegment rest({x0, y0}, {x0 + bw * start.x, y0 + bh * start.y},
                               {x0 + bw * end.x, y0 + bh * end.y}, {p[j].x, p[j].y});
            for (std::int32_t q = 1; q < m; ++q)
            {
                // Inner points are spread evenly in x and take the height of the cubic there, so
                // their old positions are lost. A run of four segments from 0 to 1 puts them at
                // 0.25, 0.5 and 0.75.
                const float x = x0 + static_cast<float>(q) * bw / static_cast<float>(m);
                BezierSegment left, right;
                splitSegment(rest, rest.solveTFloat(x, -1.0f, 0.001f), left, right);
                // Kept before normalizeSegment turns the half into fractions.
                const BezierSegment::Point at = left.p3;
                normalizeSegment(left, true);
                p[i + q - 1].outX = left.p1.x;
                p[i + q - 1].outY = left.p1.y;
                p[i + q].inX = left.p2.x;
                p[i + q].inY = left.p2.y;
                p[i + q].x = at.x;
                p[i + q].y = at.y;
                // The next cut works on what remains to the right, so the points must be handled
                // from left to right.
                rest = right;
            }
            const BezierSegment::Point endAt = rest.p3;
            normalizeSegment(rest, true);
            // What is left after the last cut is the final segment of the run.
            p[j - 1].outX = rest.p1.x;
            p[j - 1].outY = rest.p1.y;
            p[j].inX = rest.p2.x;
            p[j].inY = rest.p2.y;
            p[j].x = endAt.x;
            p[j].y = endAt.y;
        }
        // Remembers where the first shaped run ends; the folding below changes from the second
        // period to the first at this point.
        if (firstEnd < 0) firstEnd = j;
        // The next run starts at the point where this one ended, since they share it.
        i = j;
    }
    if (!doubled || firstEnd < 0) return;
    // Back to one period: the shaped stretch from the first run's end on, over one width.
    const std::int32_t before = curve.size();
    // Makes sure there is a point at the seam. Whether the count grew tells if the later indices
    // moved up by one.
    curve.splitAtX(w);
    // Point k of the first period has its copy at k + n - 1, so this is one past the copy of
    // firstEnd. With n = 5 and firstEnd = 2 the copy is at 6 and e is 7, plus one if the split
    // added a point.
    const std::int32_t e = firstEnd + n + (curve.size() > before ? 1 : 0);
    std::int32_t s = 0;
    while (s < curve.size() && curve.points[s].x < w)
        ++s;
    // Copies the whole array so that its other fields carry over, then empties the point list.
    UnoSpline::Array folded = curve;
    folded.pointCount = 0;
    // The opening up to firstEnd is taken from the second period, where the run across the seam
    // was shaped in one piece, and is moved back by one width.
    for (std::int32_t k = s; k < e && k < curve.size(); ++k)
    {
        UnoSpline::Point q = curve.points[k];
        clearFlags(q, Flag::NoInHandle | Flag::NoOutHandle);
        q.x -= w;
        folded.insertPoint(q, -1);
    }
    // The rest comes from the first period and includes the point at the seam, so that the folded
    // curve still ends at w.
    for (std::int32_t k = firstEnd; k <= s && k < curve.size(); ++k)
    {
        UnoSpline::Point q = curve.points[k];
        clearFlags(q, Flag::NoInHandle | Flag::NoOutHandle);
        folded.insertPoint(q, -1);
    }
    curve = folded;
}
