/*
 * Checks the path geometry functions one by one on small inputs with known answers: flattening,
 * arcs, closing, outlines, intersections, clipping, simplification and root finding. Most tests
 * walk a local table of cases, and a count is asserted before it is used as an index. Several
 * functions rewrite their input in place, so the tests pass copies or writable case data. Where
 * bad input has to be refused, a TestLogCapture created before the call counts the expected log
 * lines. The iterative polyline simplification is compared with a recursive version kept here.
 */
#include "AM_View/graphics/AM_PathGeometry.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
BezierSegment seg(vec2 a, vec2 b, vec2 c, vec2 d)
{
    return {toPoint(a), toPoint(b), toPoint(c), toPoint(d)};
}
void expectNear(const vec2& p, vec2 e, float tol = 1e-4f)
{
    EXPECT_NEAR(p.x, e.x, tol);
    EXPECT_NEAR(p.y, e.y, tol);
}

// The recursive form the iterative simplification has to match point for point.
void simplifyRecursive(std::vector<vec2>& p, float eps, int first, int last, int& w)
{
    // Starting below zero lets a point lying exactly on the chord be chosen too, so at stays -1
    // only when there is no point between first and last.
    float best = -1.0f;
    int at = -1;
    for (int i = first + 1; i < last; ++i)
    {
        const float dx = p[last].x - p[first].x, dy = p[last].y - p[first].y;
        const float chord = std::sqrt(dx * dx + dy * dy);
        const float d = std::fabs((p[i].x - p[first].x) * dy - (p[i].y - p[first].y) * dx) / chord;
        if (d > best)
        {
            best = d;
            at = i;
        }
    }
    // The comparison is strict: a point exactly eps away is kept, and with eps 0 even points on
    // the chord stay.
    if (at < 0 || eps > best)
    {
        // w moves on by one only, so the last point is written but not passed; the next range
        // starts with that same point and writes it again in the same slot. At the end w is the
        // index of the last kept point, not the count.
        p[w++] = p[first];
        p[w] = p[last];
        return;
    }
    // The left part has to go first. Each leaf range covers at least one index step and advances w
    // by one, so w never overtakes first, and writing in place cannot destroy points of the right
    // part before they are read.
    simplifyRecursive(p, eps, first, at, w);
    simplifyRecursive(p, eps, at, last, w);
}
} // namespace

TEST(PathGeometry, FlattenCubicPieces)
{
    // The largest distance from the chord that still gives one piece: the piece count is
    // ceil(sqrt(3 * dist / 0.08)), which is 1 here. At 1.1 times this distance the root is about
    // 1.05, so there are two pieces and three points. The very curved case hits the cap of 256
    // pieces, hence 257 points.
    const float off = 0.08f / 3.0f;
    struct Case
    {
        const char* what;
        BezierSegment s;
        std::size_t minPoints, maxPoints;
    } cases[] = {
        {"straight", seg({0, 0}, {3, 1.5f}, {7, 3.5f}, {10, 5}), 2, 2},
        {"vertical straight", seg({0, 0}, {0, 3}, {0, 7}, {0, 10}), 2, 2},
        {"one piece at the bound", seg({0, 0}, {3, off}, {7, off}, {10, 0}), 2, 2},
        {"just above the bound", seg({0, 0}, {3, off * 1.1f}, {7, off}, {10, 0}), 3, 3},
        {"very curved", seg({0, 0}, {0, 1e6f}, {1e6f, -1e6f}, {10, 0}), 257, 257},
        {"a loop back to its start", seg({0, 0}, {5, 5}, {-5, 5}, {0, 0}), 0, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<vec2> pts;
        flattenCubic(pts, c.s);
        EXPECT_GE(pts.size(), c.minPoints) << c.what;
        EXPECT_LE(pts.size(), c.maxPoints) << c.what;
        // The loop case has a chord of no length and is expected to add nothing, and front() and
        // back() must not be called on an empty vector.
        if (!pts.empty())
        {
            expectNear(pts.front(), toVec2(c.s.p0));
            expectNear(pts.back(), toVec2(c.s.p3));
        }
    }
    // A segment continuing the list does not repeat its start; one starting apart does.
    std::vector<vec2> pts{{0, 0}};
    // The start is 0.05 from the last point in the list, near enough to count as continuing, so
    // only the end is added. The next segment starts 10 away from the last point and adds both its
    // ends.
    flattenCubic(pts, seg({0.05f, 0}, {3, 0}, {6, 0}, {10, 0}));
    EXPECT_EQ(pts.size(), 2u);
    flattenCubic(pts, seg({20, 0}, {23, 0}, {26, 0}, {30, 0}));
    EXPECT_EQ(pts.size(), 4u);
}

TEST(PathGeometry, AppendArcSplitsIntoQuarters)
{
    TestLogCapture log;
    SplineArray arc;
    const vec2 centre{5, 5}, start{15, 5};
    // The sweep of 270 splits into three quarters of 90, with radius 10 around (5, 5): the ends
    // run from (15, 5) through (5, 15) and (-5, 5) to (5, -5).
    appendArc(arc, centre, start, 270.0f);
    ASSERT_EQ(arc.size(), 3u);
    EXPECT_EQ(arc[0].p0.x, 15.0f);
    EXPECT_EQ(arc[0].p0.y, 5.0f);
    expectNear(toVec2(arc[0].p3), {5, 15});
    expectNear(toVec2(arc[1].p3), {-5, 5});
    expectNear(toVec2(arc[2].p3), {5, -5});
    for (std::size_t i = 1; i < arc.size(); ++i)
        EXPECT_TRUE(arc[i].p0.x == arc[i - 1].p3.x && arc[i].p0.y == arc[i - 1].p3.y);
    // The middle of a quarter lies on the circle within the cubic's known error.
    const BezierSegment::Point mid = arc[1].pointAt(0.5);
    EXPECT_NEAR(std::hypot(mid.x - 5.0f, mid.y - 5.0f), 10.0f, 0.01f);

    SplineArray back;
    appendArc(back, centre, start, -45.0f);
    ASSERT_EQ(back.size(), 1u);
    expectNear(toVec2(back[0].p3), {5 + 10 * std::cos(0.785398f), 5 - 10 * std::sin(0.785398f)});
    SplineArray none;
    appendArc(none, centre, start, 0.0f);
    EXPECT_TRUE(none.empty());
    // A sweep floats cannot step through in quarters is refused, not looped over.
    appendArc(none, centre, start, 1e30f);
    // Taking 90 from a float of 1e30 leaves it unchanged, so counting down would not end, and a
    // NaN fails every ordered comparison. Each of the two calls has to add one log line and no
    // segment.
    appendArc(none, centre, start, std::nanf(""));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(log.countContaining("appendArc: sweep of"), 2);
}

TEST(PathGeometry, CloseSplineArrayFillsGapsAndClosesSubpaths)
{
    SplineArray s{seg({0, 0}, {1, 0}, {2, 0}, {3, 0}), seg({6, 0}, {6, 1}, {6, 2}, {6, 3}),
                  seg(kBreakMarker, kBreakMarker, kBreakMarker, kBreakMarker),
                  seg({10, 10}, {11, 11}, {12, 12}, {10, 10})};
    // Four input segments become six. The gap from (3, 0) to (6, 0) is filled at index 1, which
    // moves the second segment to index 2; the closing segment goes to index 3, before the break,
    // now at index 4.
    closeSplineArray(s, true);
    // gap, then the closing segment of the first subpath; the second already ends at its start
    ASSERT_EQ(s.size(), 6u);
    expectNear(toVec2(s[1].p0), {3, 0});
    expectNear(toVec2(s[1].p1), {4, 0});
    expectNear(toVec2(s[1].p2), {5, 0});
    // The closing segment is a straight line written as a cubic, with its control points at the
    // thirds: from (6, 3) to (0, 0) they are (4, 2) and (2, 1).
    expectNear(toVec2(s[3].p0), {6, 3});
    expectNear(toVec2(s[3].p1), {4, 2});
    expectNear(toVec2(s[3].p2), {2, 1});
    expectNear(toVec2(s[3].p3), {0, 0});
    EXPECT_TRUE(isBreakMarker(toVec2(s[4].p0)));
}

TEST(PathGeometry, OptimizePathDropsExcursionsAndRepeats)
{
    struct Case
    {
        std::vector<vec2> in;
        std::vector<vec2> out;
    } cases[] = {
        {{{0, 0}, {5, 5}, {0, 0}, {10, 0}}, {{0, 0}, {10, 0}}}, // A, B, A, C
        {{{0, 0}, {5, 5}, {9, 1}, {2, 2}}, {{0, 0}, {5, 5}, {9, 1}, {2, 2}}},
        {{{0, 0}, {5, 5}, {9, 1}, {0, 0}}, {{0, 0}}},        // a loop back to the start is an excursion too
        {{{0, 0}, {5, 0.001f}, {10, 0}}, {{0, 0}, {10, 0}}}, // too little off the way
        {{{0, 0}, {0.1f, 0.1f}, {0.2f, 3}, {10, 0}}, {{0, 0}, {0.2f, 3}, {10, 0}}}, // too close
        {{{1, 1}, {1, 1}}, {{1, 1}}},
        {{{0, 0}, {4, 4}, {4, 4}}, {{0, 0}, {4, 4}}},
    };
    for (Case& c : cases)
    {
        // The kept points are moved to the front of c.in and n is their count, which is why the
        // cases are not const. In the too-close case (0.1, 0.1) is about 0.14 from the start,
        // under the 0.5 passed in.
        const std::int32_t n = optimizePath(c.in.data(), static_cast<std::int32_t>(c.in.size()), 0.5f, 0.01f);
        ASSERT_EQ(n, static_cast<std::int32_t>(c.out.size()));
        for (std::int32_t i = 0; i < n; ++i)
            expectNear(c.in[static_cast<std::size_t>(i)], c.out[static_cast<std::size_t>(i)]);
    }
}

TEST(PathGeometry, OutlinePathOfALine)
{
    const vec2 line[2] = {{0, 0}, {10, 0}};
    vec2 out[10];
    std::int32_t n = -1;
    // Each line point gives one point on either side, and each end adds a tip and two diagonal
    // corners: 2 * 2 + 6 = 10. The order is start tip, corner, one side forwards, corner, end tip,
    // corner, the other side backwards, corner.
    makeOutlinePath(line, 2, 1.0f, out, 10, n);
    ASSERT_EQ(n, 10);
    expectNear(out[0], {-1, 0});
    expectNear(out[2], {0, 1});
    expectNear(out[3], {10, 1});
    expectNear(out[5], {11, 0});
    // The corners sit at the same distance 1 from the line's end as the tip, so on the diagonal
    // each coordinate is off by 1 / sqrt(2), about 0.7071.
    expectNear(out[6], {10 + 0.7071f, -0.7071f});
    expectNear(out[7], {10, -1});
    expectNear(out[8], {0, -1});
    TestLogCapture log;
    // With room for 9 of the 10 points the count has to drop to 0, so a caller gets no partial
    // outline.
    makeOutlinePath(line, 2, 1.0f, out, 9, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(log.countContaining("too many points in outline path!"), 1);
}

TEST(PathGeometry, LineAndSegmentIntersections)
{
    struct Case
    {
        vec2 a, b, c, d;
        // ray is 1 when the crossing lies within both segments, 2 when the lines meet beyond an
        // end, and 0 for parallel or coinciding lines. segments is 1 for a crossing, 2 for
        // overlapping segments on one line, and 0 otherwise.
        std::int32_t ray, segments;
        vec2 out;
    } cases[] = {
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, 0, 0, {0, 0}},   // parallel
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, 1, {5, 5}}, // crossing segments
        {{0, 0}, {2, 2}, {0, 10}, {10, 0}, 2, 0, {5, 5}},   // crossing beyond an end
        {{0, 0}, {4, 0}, {1, 0}, {9, 0}, 0, 2, {2, 0}},     // one line
    };
    for (const Case& c : cases)
    {
        // Starting at (-1, -1) shows that the functions write the output even when they return 0,
        // as no case expects that point.
        vec2 out{-1, -1};
        EXPECT_EQ(vec2RayIntersect(c.a, c.b, c.c, c.d, out), c.ray);
        expectNear(out, c.out);
        vec2 seg{-1, -1};
        EXPECT_EQ(intersectSegments(c.a, c.b, c.c, c.d, seg), c.segments);
        // When the segments do not meet, the point is reset to (0, 0), even where the lines
        // through them would cross at (5, 5).
        expectNear(seg, c.segments == 0 ? vec2{0, 0} : c.out);
    }
}

TEST(PathGeometry, PointToSegmentAndNearestPathPoints)
{
    // The vector runs from the nearest point of the segment to p: for (15, 3) that point is the
    // end (10, 0), which gives (5, 3). In the last call the segment has no length, and its single
    // point is used instead of dividing by zero.
    expectNear(pointToSegmentVector({15, 3}, {0, 0}, {10, 0}), {5, 3});
    expectNear(pointToSegmentVector({-2, -1}, {0, 0}, {10, 0}), {-2, -1});
    expectNear(pointToSegmentVector({4, 3}, {0, 0}, {10, 0}), {0, 3});
    expectNear(pointToSegmentVector({4, 3}, {1, 1}, {1, 1}), {3, 2});

    const vec2 path[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    vec2 s[2][2];
    // The path point nearest to (11, 1) is (10, 0), and the result is the two segments that meet
    // there, each with (10, 0) as its second point.
    ASSERT_EQ(findPathPoints({11, 1}, path, 4, s), 2);
    expectNear(s[0][0], {0, 0});
    expectNear(s[0][1], {10, 0});
    expectNear(s[1][0], {10, 10});
    expectNear(s[1][1], {10, 0});
    // The nearest point is now the first of the path, which has one segment only: the path is
    // taken as open, so nothing leads back to (0, 10).
    ASSERT_EQ(findPathPoints({-1, -1}, path, 4, s), 1);
    expectNear(s[0][1], {10, 0});
    TestLogCapture log;
    EXPECT_EQ(findPathPoints({0, 0}, nullptr, 3, s), 0);
    EXPECT_EQ(log.countContaining("no points in path found!"), 1);
}

TEST(PathGeometry, ClipPathAgainstASquare)
{
    const std::vector<vec2> square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const std::vector<vec2> inside{{2, 2}, {2, 8}, {8, 8}, {8, 2}};
    std::vector<vec2> out;
    ASSERT_TRUE(clipPath(inside, square, out));
    ASSERT_EQ(out.size(), inside.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        expectNear(out[i], inside[i]);

    // Leaves through the top edge and comes back through the right: the corner between
    // the two edges joins the output.
    const std::vector<vec2> excursion{{5, 5}, {5, 15}, {15, 5}};
    // The checks below have to see this call's points only. The path leaves the square at (5, 10),
    // and its closing segment from (15, 5) to (5, 5) comes back in at (10, 5), so the corner
    // expected between them is (10, 10).
    out.clear();
    ASSERT_TRUE(clipPath(excursion, square, out));
    bool corner = false;
    for (const vec2& p : out)
    {
        EXPECT_TRUE(p.x >= -1e-4f && p.x <= 10.0001f && p.y >= -1e-4f && p.y <= 10.0001f)
            << p.x << " " << p.y;
        corner = corner || (std::fabs(p.x - 10) < 1e-4f && std::fabs(p.y - 10) < 1e-4f);
    }
    EXPECT_TRUE(corner);

    TestLogCapture log;
    // A single point is refused on either side, first as the path and then as the clipping
    // polygon, and each has its own log line.
    EXPECT_FALSE(clipPath({{1, 1}}, square, out));
    EXPECT_FALSE(clipPath(inside, {{1, 1}}, out));
    EXPECT_EQ(log.countContaining("Path to small to clip"), 1);
    EXPECT_EQ(log.countContaining("Path to small to be clipping path"), 1);
}

TEST(PathGeometry, SimplifyPolylineMatchesTheRecursiveForm)
{
    // The fixed seed repeats the same jitter on every run, so a mismatch can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    for (float eps : {0.0f, 0.3f, 2.0f, 1000.0f})
    {
        std::vector<vec2> p(300);
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = {static_cast<float>(i), 5.0f * std::sin(i * 0.05f) + jitter(rng)};
        std::vector<vec2> q = p;
        int wr = 0;
        simplifyRecursive(q, eps, 0, 299, wr);
        std::int32_t w = 0;
        simplifyPolyline(p, eps, 0, 299, w);
        ASSERT_EQ(w, wr);
        // w is the index of the last kept point, hence the <=. Kept points are copied and not
        // computed, so they have to match exactly.
        for (int i = 0; i <= w; ++i)
        {
            EXPECT_EQ(p[static_cast<std::size_t>(i)].x, q[static_cast<std::size_t>(i)].x);
            EXPECT_EQ(p[static_cast<std::size_t>(i)].y, q[static_cast<std::size_t>(i)].y);
        }
        // No point strays from the chord by anything near 1000, so only the two ends remain, at
        // indices 0 and 1.
        if (eps == 1000.0f)
        {
            EXPECT_EQ(w, 1);
        }
    }
    // A long curve whose farthest point is always its second: the recursion would be as
    // deep as the curve is long.
    std::vector<vec2> deep(200000);
    for (std::size_t i = 0; i < deep.size(); ++i)
        deep[i] = {static_cast<float>(i), static_cast<float>(i * i) * 1e-6f};
    std::int32_t w = 0;
    simplifyPolyline(deep, 0.0f, 0, static_cast<std::int32_t>(deep.size()) - 1, w);
    // simplifyRecursive is not run on this curve, so there is no exact count to compare with; a
    // loose lower bound has to do.
    EXPECT_GT(w, 1000);
}

TEST(PathGeometry, SimplifyPolygonsDropsMalformedSubpaths)
{
    // The closed square and the triangle are the two subpaths that should stay. The leading break,
    // the doubled break and the pair of points 0.01 apart have to go, which leaves one break
    // between the two.
    std::vector<vec2> p{kBreakMarker, {0, 0},       {10, 0},  {10, 10},     {0, 10},
                        {0, 0},       kBreakMarker, {20, 20}, {20.01f, 20}, kBreakMarker,
                        kBreakMarker, {30, 30},     {40, 30}, {35, 40}};
    simplifyPolygons(p, 0.5f);
    // Has to stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(p.empty());
    EXPECT_FALSE(isBreakMarker(p.front()));
    std::size_t breaks = 0;
    for (const vec2& q : p)
        breaks += isBreakMarker(q);
    EXPECT_EQ(breaks, 1u);
    std::vector<vec2> tiny{{0, 0}, {0.1f, 0}};
    simplifyPolygons(tiny, 0.5f);
    EXPECT_TRUE(tiny.empty());
}

TEST(PathGeometry, SolveCubicRoots)
{
    struct Case
    {
        double a, b, c, d;
        std::vector<double> roots;
    } cases[] = {
        {1, -6, 11, -6, {1, 2, 3}}, {0, 1, -3, 2, {1, 2}}, {0, 0, 2, -4, {2}},
        {0, 0, 0, 1, {}},           {1, 0, 0, -8, {2}},
    };
    for (const Case& c : cases)
    {
        double r[3];
        const std::int32_t n = solveCubic(c.a, c.b, c.c, c.d, r);
        ASSERT_EQ(n, static_cast<std::int32_t>(c.roots.size()));
        std::vector<double> got(r, r + n);
        // The order in which the roots are returned is not part of this check, so they are sorted
        // to line up with the ascending expected ones.
        std::sort(got.begin(), got.end());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.roots[i], 1e-6);
    }
}
