/*
 * Maps curve coordinates to screen pixels and finds what lies under a pointer position. In x, a
 * value is divided by the curve width and placed within the visible fraction of the curve; in y, 1
 * is the top of the area. The searches measure distance in pixels after this mapping, so their
 * reach does not change with zoom. hitTest runs them one after another and gathers the results in
 * one UNO_HitInfo, where later finds replace the hit position of earlier ones.
 */
#include "UNO_CurveView.h"

#include "AM_View/graphics/AM_Rect.h"

#include <cmath>

namespace
{
using P = BezierSegment::Point;

float distance(P a, P b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The edges count as inside, so a rectangle without width or height still contains the points on
// it.
bool inside(const AM_Rect& r, P p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}
} // namespace

float UNO_CurveView::curveWidthOr(float w) const
{
    // 0 stands for the curve's own width. Without a curve the result stays 0.
    if (w != 0.0f || !curve) return w;
    return curve->maxX();
}

float UNO_CurveView::screenX(float x, float curveWidth) const
{
    const float w = curveWidthOr(curveWidth);
    // With left 100, width 400, a visible range from 0.25 to 0.75 and a curve width of 8, x 4
    // gives 0.5, then 800 * 0.25 = 200, and so lands at 300, the middle of the area. The curve
    // width must not be 0, and viewStart and viewEnd must differ.
    return left + width / (viewEnd - viewStart) * (x / w - viewStart);
}

BezierSegment UNO_CurveView::mapSegment(BezierSegment s, float curveWidth) const
{
    // The mapping only scales and shifts each axis, so mapping the four control points gives
    // exactly the mapped curve.
    return {toScreen(s.p0, curveWidth), toScreen(s.p1, curveWidth), toScreen(s.p2, curveWidth),
            toScreen(s.p3, curveWidth)};
}

BezierSegment UNO_CurveView::screenSegment(std::int32_t i, std::int32_t j, float curveWidth) const
{
    // Without a curve, or with an index out of range, the result is a default segment and no point
    // is read.
    if (!curve || i < 0 || j < 0 || i >= curve->size() || j >= curve->size()) return {};
    return mapSegment(BezierSegment(curve->points[i], curve->points[j]), curveWidthOr(curveWidth));
}

std::int32_t UNO_CurveView::nearestPoint(P p, P* screenPos) const
{
    if (!curve) return -1;
    const float w = curveWidthOr(0.0f);
    // Starting at the limit makes one comparison serve for both range and nearest. A point exactly
    // 10 pixels away misses, and of two equally near the earlier one stays. screenPos is written
    // only on a hit.
    float best = 10.0f;
    std::int32_t result = -1;
    for (std::int32_t i = 0; i < curve->size(); ++i)
    {
        const P s = toScreen({curve->points[i].x, curve->points[i].y}, w);
        const float d = distance(p, s);
        if (d < best)
        {
            best = d;
            result = i;
            if (screenPos) *screenPos = s;
        }
    }
    return result;
}

std::int32_t UNO_CurveView::nearestHandle(P p, std::int32_t* kind, P* screenPos) const
{
    if (kind) *kind = 0;
    if (!curve) return -1;
    const std::int32_t n = curve->size();
    const float w = curveWidthOr(0.0f);
    float best = 10.0f;
    std::int32_t result = -1;
    auto consider = [&](std::int32_t index, P c, std::int32_t k)
    {
        const float d = distance(p, c);
        if (d >= best) return;
        best = d;
        result = index;
        if (kind) *kind = k;
        if (screenPos) *screenPos = c;
    };
    // Only selected points offer handles, as in the drawing. In-handles are tried first, so at
    // equal distance they win over out-handles. The first stored point has no in-handle and the
    // last no out-handle.
    for (std::int32_t i = 1; i < n; ++i)
        if (curve->points[i].flags & UnoSpline::Flag::Selected)
            consider(i, screenSegment(curve->leftNeighbourByX(i), i, w).p2, kInHandle);
    for (std::int32_t j = 0; j + 1 < n; ++j)
        if (curve->points[j].flags & UnoSpline::Flag::Selected)
            consider(j, screenSegment(j, curve->rightNeighbourByX(j), w).p1, kOutHandle);
    return result;
}

bool UNO_CurveView::nearestSegment(P p, std::int32_t* firstId, std::int32_t* secondId, float* t) const
{
    if (!curve || !inArea(p)) return false;
    // A sorted copy on the stack, so that neighbours in x make the segments.
    UnoSpline::Array sortedCopy = *curve;
    UnoSpline::Array* copy = &sortedCopy;
    const float w = copy->maxX();
    const std::int32_t n = copy->size();
    UnoSpline::sortPointsByX(copy->points, copy->points + n);
    float best = 6.0f;
    // Points are reported by id, since the positions here belong to the sorted copy and mean
    // nothing to the caller. The outputs stay untouched when no segment is near enough.
    auto take = [&](const UnoSpline::Point& a, const UnoSpline::Point& b, float tt, P q)
    {
        const float d = distance(q, p);
        if (d >= best) return;
        best = d;
        if (firstId) *firstId = a.id;
        if (secondId) *secondId = b.id;
        if (t) *t = tt;
    };
    for (std::int32_t i = 0; i + 1 < n; ++i)
    {
        const UnoSpline::Point& a = copy->points[i];
        const UnoSpline::Point& b = copy->points[i + 1];
        const BezierSegment s = mapSegment(BezierSegment(a, b), w);
        const AM_Rect box = makeRectFromPoints({s.p0.x, s.p0.y}, {s.p3.x, s.p3.y});
        // The box spans only the end points of the segment, with 5 pixels added above and below so
        // that a flat segment can still be hit. The curve is solved at the pointer's x, which
        // makes the distance a vertical one.
        const AM_Rect tall{box.x, box.y - 5.0f, box.width, box.height + 10.0f};
        if (inside(tall, p))
        {
            const float tt = s.solveTFloat(p.x, -1.0f, 0.001f);
            take(a, b, tt, s.pointAtFloat(tt));
        }
        // On a steep segment the vertical distance is large even right beside the curve, so it is
        // also solved at the pointer's y and measured sideways. A segment with both ends at one
        // height is left to the first test.
        if (s.p0.y != s.p3.y)
        {
            const AM_Rect wide{box.x - 3.0f, box.y, box.width + 6.0f, box.height};
            if (inside(wide, p))
            {
                P q;
                const float tt = s.solveForY(p.y, q);
                take(a, b, tt, q);
            }
        }
    }
    // best drops below its starting value only when take accepts a segment.
    return best < 6.0f;
}

std::int32_t UNO_CurveView::hitRegion(P p) const
{
    if (!curve || !(curve->curveFlags & UnoSpline::CurveFlag::Envelope)) return 0;
    const float spread = regionHandleSpread;
    // The bar reaches past the area by half a handle plus the spread, so handles at the very ends
    // can be grabbed. With left 100, width 400, handle width 10 and spread 4 it runs from 91 to
    // 509.
    const float x0 = left - (regionHandleWidth / 2.0f + spread);
    const float x1 = x0 + 2.0f * spread + regionHandleWidth + width;
    const float y0 = top - (regionSize + regionOffset);
    const float y1 = top - regionOffset;
    if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) return 0;
    const float s = screenX(curve->loopStartX) - spread;
    const float e = screenX(curve->loopEndX) + spread;
    // The reach of a handle is the diagonal of its half width and its height plus 0.5: size 12 and
    // width 10 give about 13.5 pixels. It is compared with the horizontal distance alone, the
    // height being checked above.
    const double r = std::sqrt(std::pow(static_cast<double>(regionSize) + 0.5, 2.0) +
                               std::pow(static_cast<double>(regionHandleWidth) / 2.0, 2.0));
    const double ds = std::fabs(static_cast<double>(p.x - s));
    const double de = std::fabs(static_cast<double>(p.x - e));
    // The nearer handle wins, and at equal distance the end handle does. The body is what remains
    // between the handles once both are out of reach.
    if (de > ds && ds < r) return kRegionStart;
    if (de < r) return kRegionEnd;
    if (s < p.x && p.x < e) return kRegionBody;
    return 0;
}

UNO_HitInfo UNO_CurveView::hitTest(P p) const
{
    UNO_HitInfo hit;
    P at;
    // The order decides hitX and hitY: a handle replaces a point, and a morph target replaces
    // both. The variable at is shared, but read only after a search that has just filled it.
    hit.pointIndex = nearestPoint(p, &at);
    hit.pointHit = hit.pointIndex >= 0;
    if (hit.pointHit) hit.hitX = at.x, hit.hitY = at.y;
    hit.handlePointIndex = nearestHandle(p, &hit.handleKind, &at);
    hit.handleHit = hit.handlePointIndex >= 0;
    if (hit.handleHit) hit.hitX = at.x, hit.hitY = at.y;
    hit.segmentHit = nearestSegment(p, &hit.segmentFirstId, &hit.segmentSecondId, &hit.segmentT);
    if (curve)
    {
        const float w = curveWidthOr(0.0f);
        float best = 10.0f;
        for (std::int32_t i = 0; i < curve->size(); ++i)
        {
            const UnoSpline::Point& q = curve->points[i];
            if (!(q.flags & UnoSpline::Flag::HasMorphVector)) continue;
            const P target = toScreen({q.morphX, q.morphY}, w);
            const float d = distance(p, target);
            if (d >= best) continue;
            best = d;
            hit.morphVectorPointIndex = i;
            hit.hitX = target.x;
            hit.hitY = target.y;
        }
    }
    hit.morphVectorHit = hit.morphVectorPointIndex >= 0;
    hit.regionPart = hitRegion(p);
    hit.regionHit = hit.regionPart != 0;
    // Set whatever else was hit, so it does not tell that the other tests failed.
    hit.backgroundHit = true;
    return hit;
}
