#include "AM_View/graphics/AM_PathStroker.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
std::vector<vec2> outline(std::vector<vec2> pts, float width, bool closed,
                          std::int32_t cap = AM_PathStroker::kCapButt)
{
    AM_PathStroker s;
    s.capStyle = cap;
    std::vector<vec2> out;
    s.outlinePolyline(pts.data(), static_cast<std::int32_t>(pts.size()), out, width, closed);
    return out;
}
bool contains(const std::vector<vec2>& pts, vec2 p, float tol = 1e-3f)
{
    for (const vec2& q : pts)
        if (std::fabs(q.x - p.x) < tol && std::fabs(q.y - p.y) < tol) return true;
    return false;
}
std::size_t breaks(const std::vector<vec2>& pts)
{
    std::size_t n = 0;
    for (const vec2& p : pts)
        n += isBreakMarker(p);
    return n;
}
} // namespace

TEST(PathStroker, ButtLineIsItsRectangle)
{
    const std::vector<vec2> out = outline({{0, 0}, {10, 0}}, 4.0f, false);
    const vec2 expected[] = {{0, -2}, {0, 2}, {10, 2}, {10, -2}};
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-5f);
    }
}

TEST(PathStroker, RoundCapsTakeTheirSteps)
{
    // Half width 5: nine steps, eight points inside each half circle, all on its radius.
    const std::vector<vec2> out = outline({{0, 0}, {20, 0}}, 10.0f, false, AM_PathStroker::kCapRound);
    ASSERT_EQ(out.size(), 2u * (2 + 8));
    for (std::size_t i = 1; i < 9; ++i)
    {
        EXPECT_NEAR(std::hypot(out[i].x, out[i].y), 5.0f, 1e-4f);
        EXPECT_LT(out[i].x, 0.0f); // behind the start
    }
    for (std::size_t i = 11; i < 19; ++i)
        EXPECT_GT(out[i].x, 20.0f);
}

TEST(PathStroker, JoinsMitreOrCut)
{
    struct Case
    {
        const char* what;
        std::vector<vec2> pts;
        std::size_t points;
        vec2 mustHave;
    } cases[] = {
        // right angle, half width 2: the miter point lies 2 * 2.83 = 5.66 across, under 6
        {"right angle", {{0, 0}, {10, 0}, {10, 10}}, 6, {8, 2}},
        // 30 degrees: the point would lie far out; the cut replaces it by two
        {"sharp turn", {{0, 0}, {10, 0}, {10 - 10 * std::cos(0.5236f), 10 * std::sin(0.5236f)}}, 8, {0, 2}},
        // a straight run adds nothing at the middle vertex
        {"straight on", {{0, 0}, {5, 0}, {10, 0}}, 4, {10, -2}},
        // turning back: extended caps of 1.5 half widths at the turn
        {"turning back", {{0, 0}, {10, 0}, {0, 0}}, 8, {13, 2}},
        // a point closer than 0.001 to the vertex is passed over
        {"near duplicate", {{0, 0}, {10, 0}, {10.0005f, 0}, {10, 10}}, 6, {8, 2}},
    };
    for (const Case& c : cases)
    {
        const std::vector<vec2> out = outline(c.pts, 4.0f, false);
        EXPECT_EQ(out.size(), c.points) << c.what;
        EXPECT_TRUE(contains(out, c.mustHave)) << c.what;
        EXPECT_EQ(breaks(out), 0u) << c.what;
    }
    // The cut miter stays within the limit: no point farther than 3 half widths from
    // the corner.
    const std::vector<vec2> sharp = outline(cases[1].pts, 4.0f, false);
    for (const vec2& p : sharp)
        if (p.x > 5)
        {
            EXPECT_LE(std::hypot(p.x - 10, p.y), 6.01f);
        }
}

TEST(PathStroker, ClosedAndBrokenPolylines)
{
    // A closed square: an outer and an inner contour of four mitred corners each.
    const std::vector<vec2> ring = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2.0f, true);
    ASSERT_EQ(breaks(ring), 1u);
    EXPECT_EQ(ring.size(), 9u);
    for (vec2 corner : {vec2{-1, -1}, vec2{11, -1}, vec2{11, 11}, vec2{-1, 11}, vec2{1, 1}, vec2{9, 9}})
        EXPECT_TRUE(contains(ring, corner)) << corner.x << " " << corner.y;

    // Two subpaths, one break between their outlines, none at the end.
    const std::vector<vec2> two =
        outline({{0, 0}, {10, 0}, kBreakMarker, {0, 5}, {10, 5}, kBreakMarker}, 2.0f, false);
    EXPECT_EQ(two.size(), 9u);
    EXPECT_EQ(breaks(two), 1u);
    EXPECT_FALSE(isBreakMarker(two.back()));
}

TEST(PathStroker, DegenerateInputLogs)
{
    TestLogCapture log;
    EXPECT_TRUE(outline({{3, 3}, {3, 3}, {3, 3}}, 2.0f, false).empty());
    EXPECT_EQ(log.countContaining("empty line not being outlined"), 1);
    EXPECT_TRUE(outline({{3, 3}}, 2.0f, false).empty());
    EXPECT_EQ(log.countContaining("inNumPoints < 2"), 1);
}

// A cut miter against its construction written out in double precision: the miter point X
// of the two offset lines, u the unit vector from its mirror through V to X, the cut line
// through V + u * limit / 2 along q1 - q2, crossed first with the incoming offset line,
// then with the outgoing one; the second side holds the mirrors through V.
TEST(PathStroker, CutMiterPointsFollowTheirConstruction)
{
    struct P
    {
        double x, y;
    };
    const auto crossing = [](P a, P b, P c, P d)
    {
        const double den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
        const double ua = ((d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x)) / den;
        return P{a.x + ua * (b.x - a.x), a.y + ua * (b.y - a.y)};
    };
    const auto normal = [](P a, P b)
    {
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return P{-(b.y - a.y) / l, (b.x - a.x) / l};
    };
    for (const double turn : {150.0, 135.0, 160.0})
    {
        const double r = turn * std::numbers::pi / 180.0;
        const P p{0, 0}, v{10, 0}, n{10 + 8 * std::cos(r), 8 * std::sin(r)};
        const double hw = 2.0, limit = hw * 3.0;
        const P q1 = normal(p, v), q2 = normal(v, n);
        const auto off = [hw](P a, P q) { return P{a.x + hw * q.x, a.y + hw * q.y}; };
        const P x = crossing(off(p, q1), off(v, q1), off(v, q2), off(n, q2));
        ASSERT_GE(2 * std::hypot(x.x - v.x, x.y - v.y), limit) << turn; // a cut case
        const P mirror{2 * v.x - x.x, 2 * v.y - x.y};
        const double ul = std::hypot(x.x - mirror.x, x.y - mirror.y);
        const P u{(x.x - mirror.x) / ul, (x.y - mirror.y) / ul};
        const P c{v.x + u.x * limit / 2, v.y + u.y * limit / 2};
        const P cEnd{c.x + q1.x - q2.x, c.y + q1.y - q2.y};
        const P a = crossing(c, cEnd, off(p, q1), off(v, q1));
        const P b = crossing(c, cEnd, off(v, q2), off(n, q2));

        const std::vector<vec2> out =
            outline({{0, 0}, {10, 0}, {static_cast<float>(n.x), static_cast<float>(n.y)}},
                    static_cast<float>(2 * hw), false);
        // start cap (2), the cut (2), end cap (2), the mirrored cut (2, reversed)
        ASSERT_EQ(out.size(), 8u) << turn;
        const P want[] = {a, b, {2 * v.x - b.x, 2 * v.y - b.y}, {2 * v.x - a.x, 2 * v.y - a.y}};
        const std::size_t at[] = {2, 3, 6, 7};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(out[at[k]].x, want[k].x, 1e-3) << turn << " point " << at[k];
            EXPECT_NEAR(out[at[k]].y, want[k].y, 1e-3) << turn << " point " << at[k];
        }
    }
}
