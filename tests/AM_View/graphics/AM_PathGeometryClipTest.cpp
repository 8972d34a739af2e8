/*
 * Runs clipSplineArrayToPolygon on curves against a convex square and a concave L, and judges the
 * output by geometry instead of by listed coordinates. The parameterised test clips a copy of each
 * case's curve, samples the kept pieces, and checks that they lie inside the polygon and on the
 * source curve. It also checks that new ends lie on the edges and that the piece and break counts
 * match. A last plain test covers polygons that have no edge to clip against.
 */
#include "AM_View/graphics/AM_PathGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
BezierSegment seg(vec2 a, vec2 b, vec2 c, vec2 d)
{
    return {toPoint(a), toPoint(b), toPoint(c), toPoint(d)};
}

// All four points carry the marker, while isBreak looks at p0 alone, so a segment counts as a
// break as soon as its start is the marker.
BezierSegment breakSegment()
{
    return seg(kBreakMarker, kBreakMarker, kBreakMarker, kBreakMarker);
}

bool isBreak(const BezierSegment& s)
{
    return isBreakMarker(toVec2(s.p0));
}

// Distance from p to the polygon's outline.
float distanceToOutline(const vec2& p, const std::vector<vec2>& polygon)
{
    float best = 1e30f;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        // The modulo joins the last point back to the first, so a polygon is closed without
        // repeating its start.
        const vec2 v = pointToSegmentVector(p, polygon[i], polygon[(i + 1) % polygon.size()]);
        best = std::min(best, std::hypot(v.x, v.y));
    }
    return best;
}

// Even-odd test, so it holds for concave polygons too; points on the outline count as in.
bool inside(const vec2& p, const std::vector<vec2>& polygon, float tolerance)
{
    if (distanceToOutline(p, polygon) <= tolerance) return true;
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const vec2& a = polygon[i];
        const vec2& b = polygon[j];
        // The two y comparisons differ only when the edge straddles p's height, so the division
        // never meets b.y - a.y == 0. For the L and p (2, 7), only the edge at x = 5 lies to the
        // right, one toggle, so p is in; for p (7, 7) none does, so p is out.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Distance from p to the nearest line through an edge of the polygon.
float distanceToEdgeLine(const vec2& p, const std::vector<vec2>& polygon)
{
    float best = 1e30f;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const vec2& a = polygon[i];
        const vec2& b = polygon[(i + 1) % polygon.size()];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        // The cross product divided by the edge length is p's distance from the endless line, so p
        // may lie beyond a or b. An edge must have a length above zero.
        best = std::min(best, std::fabs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / len);
    }
    return best;
}

float distanceToCurve(const BezierSegment::Point& p, const SplineArray& curves)
{
    float best = 1e30f;
    for (const BezierSegment& s : curves)
    {
        // A break has no geometry; measured as a curve it would offer the marker's position as a
        // near point.
        if (isBreak(s)) continue;
        float d = 0.0f;
        s.distanceToPoint(p, d);
        best = std::min(best, d);
    }
    return best;
}

// Compares exactly, without tolerance: an end carried over from the source must keep its value,
// and any other end counts as a cut that has to pass the edge check.
bool isOriginalEnd(const BezierSegment::Point& p, const SplineArray& original)
{
    for (const BezierSegment& s : original)
        if ((s.p0.x == p.x && s.p0.y == p.y) || (s.p3.x == p.x && s.p3.y == p.y)) return true;
    return false;
}

// Inside lies to the right of each edge's direction.
const std::vector<vec2> kSquare{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
// An L: the square without its upper right quarter.
const std::vector<vec2> kEll{{0, 0}, {0, 10}, {5, 10}, {5, 5}, {10, 5}, {10, 0}};

struct ClipCase
{
    const char* name;
    std::vector<vec2> polygon;
    SplineArray curve;
    std::size_t pieces;
    // Split points on the outline itself; with a concave polygon they lie on an edge's
    // line, which may run through its inside.
    bool splitsOnOutline;
};

class ClipSplineArray : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P(ClipSplineArray, KeepsThePiecesInsideAndCutsOnTheEdges)
{
    const ClipCase& c = GetParam();
    // Clipping works in place, so the case's own curve stays untouched as the reference for the
    // checks below.
    SplineArray clipped = c.curve;
    clipSplineArrayToPolygon(clipped, c.polygon);

    std::size_t pieces = 0, splits = 0;
    for (const BezierSegment& s : clipped)
    {
        if (isBreak(s)) continue;
        ++pieces;
        // Every kept piece is a piece of the original curve, inside the polygon.
        for (int k = 0; k <= 40; ++k)
        {
            const BezierSegment::Point p = s.pointAt(k / 40.0);
            EXPECT_TRUE(inside(toVec2(p), c.polygon, 2e-3f)) << p.x << " " << p.y;
            EXPECT_LT(distanceToCurve(p, c.curve), 2e-3f) << p.x << " " << p.y;
        }
        for (const BezierSegment::Point& end : {s.p0, s.p3})
        {
            if (isOriginalEnd(end, c.curve)) continue;
            ++splits;
            const float off = c.splitsOnOutline ? distanceToOutline(toVec2(end), c.polygon)
                                                : distanceToEdgeLine(toVec2(end), c.polygon);
            EXPECT_LT(off, 2e-3f) << end.x << " " << end.y;
        }
    }
    EXPECT_EQ(pieces, c.pieces);
    // One piece from one segment with no cut means that both ends are source ends, so the control
    // points have to come through unchanged as well.
    if (c.pieces == 1 && c.curve.size() == 1 && splits == 0)
    {
        // Wholly inside: the very same segment.
        EXPECT_EQ(clipped[0].p1.x, c.curve[0].p1.x);
        EXPECT_EQ(clipped[0].p2.y, c.curve[0].p2.y);
    }
    // A break has to survive even when the subpath next to it is clipped away, as with the segment
    // from (20, 20) to (23, 23).
    EXPECT_EQ(std::count_if(clipped.begin(), clipped.end(), isBreak),
              std::count_if(c.curve.begin(), c.curve.end(), isBreak));
}

// In CrossesOutAndIn the curve's middle is at x = (5 + 3 * 15 + 3 * 15 + 5) / 8 = 12.5, beyond the
// edge at 10, so one segment yields two pieces. ConcaveNotch lies within the square but in the
// quarter the L leaves out, so clipping to the bounding box would fail it.
INSTANTIATE_TEST_SUITE_P(
    PathGeometry, ClipSplineArray,
    ::testing::Values(ClipCase{"WhollyInside", kSquare, {seg({2, 2}, {4, 9}, {6, 1}, {8, 8})}, 1, true},
                      ClipCase{"WhollyOutside", kSquare, {seg({12, 2}, {14, 9}, {16, 1}, {18, 8})}, 0, true},
                      ClipCase{"CrossesOneEdge", kSquare, {seg({5, 5}, {8, 6}, {12, 4}, {15, 5})}, 1, true},
                      ClipCase{"CrossesOutAndIn", kSquare, {seg({5, 2}, {15, 2}, {15, 8}, {5, 8})}, 2, true},
                      ClipCase{"CrossesTwoEdges", kSquare, {seg({-5, 5}, {2, 7}, {8, 3}, {15, 5})}, 1, true},
                      ClipCase{"JoinedSegmentsAndABreak",
                               kSquare,
                               {seg({2, 5}, {6, 5}, {10, 6}, {14, 6}), seg({14, 6}, {16, 6}, {16, 2}, {8, 2}),
                                breakSegment(), seg({20, 20}, {21, 21}, {22, 22}, {23, 23})},
                               2,
                               true},
                      ClipCase{"ConcavePolygon", kEll, {seg({1, 8}, {3, 7}, {6, 2}, {9, 2})}, 1, false},
                      ClipCase{"ConcaveNotch", kEll, {seg({7, 7}, {8, 8}, {8, 9}, {9, 9})}, 0, false}),
    [](const ::testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

TEST(PathGeometry, ClipSplineArrayWithoutAPolygonKeepsEverything)
{
    SplineArray curve{seg({2, 2}, {4, 9}, {6, 1}, {8, 8})};
    // An empty polygon sets no limit: the curve stays instead of being clipped to nothing.
    clipSplineArrayToPolygon(curve, {});
    ASSERT_EQ(curve.size(), 1u);
    // A polygon of one point has no edge of any length.
    clipSplineArrayToPolygon(curve, {{3, 3}});
    EXPECT_EQ(curve.size(), 1u);
}
} // namespace
