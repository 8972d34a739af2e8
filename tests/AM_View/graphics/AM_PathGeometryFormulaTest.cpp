// The path geometry held against its formulas written out again here, in double precision,
// and against hand-worked clipping cases.
#include "AM_View/graphics/AM_PathGeometry.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
struct D2
{
    double x, y;
};

BezierSegment seg(vec2 a, vec2 b, vec2 c, vec2 d)
{
    return {toPoint(a), toPoint(b), toPoint(c), toPoint(d)};
}

void expectNear(const BezierSegment::Point& p, D2 e, double tol, const char* what)
{
    EXPECT_NEAR(p.x, e.x, tol) << what;
    EXPECT_NEAR(p.y, e.y, tol) << what;
}

void expectPoints(const std::vector<vec2>& got, const std::vector<vec2>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << what << " point " << i;
    }
}

D2 bernstein(const BezierSegment& s, double t)
{
    const double u = 1.0 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * s.p0.x + b1 * s.p1.x + b2 * s.p2.x + b3 * s.p3.x,
            b0 * s.p0.y + b1 * s.p1.y + b2 * s.p2.y + b3 * s.p3.y};
}
} // namespace

// Each piece: r = |S - C|, k = 4/3 tan(beta / 4); the unrotated segment (r, 0), (r, k r),
// (r cos b + k r sin b, r sin b - k r cos b), (r cos b, r sin b), turned by the angle of
// S around C, moved by C; pieces of at most 90 degrees, each from the last one's end.
TEST(PathGeometryFormula, AppendArcPiecesFollowTheQuarterFormula)
{
    TestLogCapture log;
    const vec2 centre{3, -2};
    for (const float sweep : {30.0f, 90.0f, -45.0f, 135.0f, -200.0f, 270.0f, 361.0f})
    {
        for (const vec2 start : {vec2{13, -2}, vec2{-1, 5}})
        {
            SplineArray got;
            appendArc(got, centre, start, sweep);
            std::vector<double> pieces;
            double rest = sweep;
            while (rest > 90.0)
            {
                pieces.push_back(90.0);
                rest -= 90.0;
            }
            while (rest < -90.0)
            {
                pieces.push_back(-90.0);
                rest += 90.0;
            }
            pieces.push_back(rest);
            ASSERT_EQ(got.size(), pieces.size()) << sweep;

            D2 from{start.x, start.y};
            for (std::size_t i = 0; i < pieces.size(); ++i)
            {
                const double b = pieces[i] * std::numbers::pi / 180.0;
                const double r = std::hypot(from.x - centre.x, from.y - centre.y);
                const double k = 4.0 / 3.0 * std::tan(b / 4.0);
                const D2 flat[4] = {
                    {r, 0},
                    {r, k * r},
                    {r * std::cos(b) + k * r * std::sin(b), r * std::sin(b) - k * r * std::cos(b)},
                    {r * std::cos(b), r * std::sin(b)}};
                const double rot = std::atan2(from.y - centre.y, from.x - centre.x);
                D2 want[4];
                for (int j = 0; j < 4; ++j)
                    want[j] = {flat[j].x * std::cos(rot) - flat[j].y * std::sin(rot) + centre.x,
                               flat[j].x * std::sin(rot) + flat[j].y * std::cos(rot) + centre.y};
                want[0] = from;
                const BezierSegment& s = got[i];
                expectNear(s.p0, want[0], 1e-5, "start");
                expectNear(s.p1, want[1], 1e-3, "first control");
                expectNear(s.p2, want[2], 1e-3, "second control");
                expectNear(s.p3, want[3], 1e-3, "end");
                from = {s.p3.x, s.p3.y};
            }
            // The first piece starts exactly at the start point.
            EXPECT_EQ(got[0].p0.x, start.x);
            EXPECT_EQ(got[0].p0.y, start.y);
        }
    }
    // Two log lines a piece.
    EXPECT_GT(log.countContaining(" rotate "), 0);
}

// n = max(1, ceil(sqrt(3 dist / 0.08))) pieces, dist the larger distance of the control
// points from the chord's line, capped at 256; inner points at i / n in Bernstein form.
TEST(PathGeometryFormula, FlattenCubicPointsFollowThePieceCount)
{
    const BezierSegment cases[] = {
        seg({0, 0}, {3, 1}, {7, -2}, {10, 0}),           seg({0, 0}, {0, 40}, {50, 40}, {50, 0}),
        seg({-5, 2}, {20, 30}, {-30, 30}, {5, 2}),       seg({1, 1}, {1.2f, 1.4f}, {1.6f, 1.1f}, {2, 1.5f}),
        seg({0, 0}, {0, 4000}, {4000, 4000}, {4000, 0}), // above 256 pieces
    };
    for (const BezierSegment& s : cases)
    {
        const double cx = s.p3.x - double(s.p0.x), cy = s.p3.y - double(s.p0.y);
        const auto off = [&](const BezierSegment::Point& p)
        { return std::fabs((p.x - double(s.p0.x)) * cy - (p.y - double(s.p0.y)) * cx) / std::hypot(cx, cy); };
        const double dist = std::max(off(s.p1), off(s.p2));
        int n = std::max(1, static_cast<int>(std::ceil(std::sqrt(3.0 * dist / 0.08))));
        n = std::min(n, 256);

        std::vector<vec2> got;
        flattenCubic(got, s);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(n + 1)) << "dist " << dist;
        for (int i = 0; i <= n; ++i)
        {
            const D2 want = bernstein(s, static_cast<double>(i) / n);
            EXPECT_NEAR(got[static_cast<std::size_t>(i)].x, want.x, 1e-3 * (1 + std::fabs(want.x))) << i;
            EXPECT_NEAR(got[static_cast<std::size_t>(i)].y, want.y, 1e-3 * (1 + std::fabs(want.y))) << i;
        }
    }
}

// The outline of a bent polyline: tips and diagonal corners from the end directions,
// the sides from each point's direction (for inner points that of P[k+1] - P[k-1]).
TEST(PathGeometryFormula, OutlinePathOfABentLine)
{
    const vec2 line[3] = {{0, 0}, {4, 3}, {4, 9}};
    const double x = 0.5;
    const auto unit = [](D2 v)
    {
        const double l = std::hypot(v.x, v.y);
        return D2{v.x / l, v.y / l};
    };
    const auto P = [&](int k) { return D2{line[k].x, line[k].y}; };
    const D2 u[3] = {unit({4, 3}), unit({4, 9}), unit({0, 6})};
    const auto N = [&](int k) { return D2{-u[k].y, u[k].x}; };
    const double s = 1.0 / std::sqrt(2.0);
    std::vector<D2> want;
    want.push_back({P(0).x - x * u[0].x, P(0).y - x * u[0].y});
    want.push_back({P(0).x + x * s * (N(0).x - u[0].x), P(0).y + x * s * (N(0).y - u[0].y)});
    for (int k = 0; k < 3; ++k)
        want.push_back({P(k).x + x * N(k).x, P(k).y + x * N(k).y});
    want.push_back({P(2).x + x * s * (N(2).x + u[2].x), P(2).y + x * s * (N(2).y + u[2].y)});
    want.push_back({P(2).x + x * u[2].x, P(2).y + x * u[2].y});
    want.push_back({P(2).x + x * s * (u[2].x - N(2).x), P(2).y + x * s * (u[2].y - N(2).y)});
    for (int k = 2; k >= 0; --k)
        want.push_back({P(k).x - x * N(k).x, P(k).y - x * N(k).y});
    want.push_back({P(0).x - x * s * (N(0).x + u[0].x), P(0).y - x * s * (N(0).y + u[0].y)});

    vec2 out[12];
    std::int32_t count = -1;
    makeOutlinePath(line, 3, static_cast<float>(x), out, 12, count);
    ASSERT_EQ(count, 12);
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_NEAR(out[i].x, want[i].x, 1e-5) << i;
        EXPECT_NEAR(out[i].y, want[i].y, 1e-5) << i;
    }
}

TEST(PathGeometryFormula, SolveCubicDoubleRootAndIrrationalRoots)
{
    // (t - 1)^2 (t + 2): D is zero, the roots 2u - b'/3 and -u - b'/3.
    double r[3];
    ASSERT_EQ(solveCubic(1, 0, -3, 2, r), 2);
    EXPECT_NEAR(r[0], -2.0, 1e-9);
    EXPECT_NEAR(r[1], 1.0, 1e-9);
    // Scaled: 2 t^3 - 2 t^2 - 8 t + 3 has three real roots; every answer solves it.
    ASSERT_EQ(solveCubic(2, -2, -8, 3, r), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(((2 * r[i] - 2) * r[i] - 8) * r[i] + 3, 0.0, 1e-9) << r[i];
    // Quadratic with a zero discriminant gives the root twice.
    ASSERT_EQ(solveCubic(0, 1, -4, 4, r), 2);
    EXPECT_NEAR(r[0], 2.0, 1e-12);
    EXPECT_NEAR(r[1], 2.0, 1e-12);
    // Negative discriminant: none.
    EXPECT_EQ(solveCubic(0, 1, 0, 1, r), 0);
}

TEST(PathGeometryFormula, CloseHolesInsertsThirdsButNotAcrossBreaks)
{
    SplineArray s{seg({0, 0}, {1, 1}, {2, 1}, {3, 0}), seg({9, 6}, {10, 6}, {11, 6}, {12, 6}),
                  seg(kBreakMarker, kBreakMarker, kBreakMarker, kBreakMarker),
                  seg({50, 50}, {51, 51}, {52, 52}, {53, 53})};
    closeHolesInSplineArray(s);
    ASSERT_EQ(s.size(), 5u);
    expectNear(s[1].p0, {3, 0}, 1e-6, "gap start");
    expectNear(s[1].p1, {5, 2}, 1e-5, "gap first third");
    expectNear(s[1].p2, {7, 4}, 1e-5, "gap second third");
    expectNear(s[1].p3, {9, 6}, 1e-6, "gap end");
    EXPECT_TRUE(isBreakMarker(toVec2(s[3].p0)));
    // Not closing the subpaths leaves open ends open.
    SplineArray open{seg({0, 0}, {1, 0}, {2, 0}, {3, 0}), seg({3, 0}, {3, 1}, {3, 2}, {3, 3})};
    closeSplineArray(open, false);
    EXPECT_EQ(open.size(), 2u);
}

// Hand-worked clips against the square whose inside lies right of each edge; the output is
// a closed polygon (its last point joins its first).
TEST(PathGeometryFormula, ClipPathCases)
{
    const std::vector<vec2> square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    struct Case
    {
        const char* what;
        std::vector<vec2> path, want;
    } cases[] = {
        {"starts outside, ends inside: the closing segment's crossing comes first",
         {{5, -5}, {5, 5}, {8, 5}},
         {{6.5f, 0}, {5, 0}, {5, 5}, {8, 5}}},
        {"starts and ends outside beyond one edge",
         {{5, -5}, {5, 5}, {8, 5}, {8, -5}},
         {{5, 0}, {5, 5}, {8, 5}, {8, 0}}},
        {"leaves through one edge and re-enters through the next: the corner between",
         {{2, 2}, {2, 15}, {15, 15}, {15, 2}, {8, 2}},
         {{2, 2}, {2, 10}, {10, 10}, {10, 2}, {8, 2}}},
        {"a segment shooting through between two outside points",
         {{5, 5}, {5, 12}, {-2, 5}, {5, -2}},
         {{5, 0}, {5, 5}, {5, 10}, {3, 10}, {0, 7}, {0, 3}, {3, 0}}},
        {"the closing segment shoots through between two outside ends",
         {{-2, 5}, {5, 5}, {5, -2}},
         {{3, 0}, {0, 3}, {0, 5}, {5, 5}, {5, 0}}},
        {"starts outside: the corner before the first entry closes the output",
         {{-5, 5}, {5, 5}, {5, 15}, {-5, 15}},
         {{0, 5}, {5, 5}, {5, 10}, {0, 10}}},
        {"starts inside and ends outside: the corner before the closing crossing",
         {{5, 5}, {15, 5}, {15, 15}, {5, 15}},
         {{5, 10}, {5, 5}, {10, 5}, {10, 10}}},
    };
    for (const Case& c : cases)
    {
        std::vector<vec2> out;
        ASSERT_TRUE(clipPath(c.path, square, out)) << c.what;
        expectPoints(out, c.want, c.what);
    }
}

// The debug log lines of unusual input; processing goes on after each.
TEST(PathGeometryFormula, UnusualInputIsLoggedAndProcessedOn)
{
    TestLogCapture log;
    const std::vector<vec2> square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    std::vector<vec2> out;
    // A point at the origin goes out with a "ZeroVector" line.
    ASSERT_TRUE(clipPath({{0, 0}, {5, 5}, {5, 0}}, square, out));
    EXPECT_EQ(out.size(), 3u);
    EXPECT_GE(log.countContaining("ZeroVector"), 1);
    // A jump of more than 1500 between output points.
    out.clear();
    ASSERT_TRUE(
        clipPath({{10, 10}, {4000, 10}, {4000, 4000}}, {{0, 0}, {0, 5000}, {5000, 5000}, {5000, 0}}, out));
    EXPECT_EQ(out.size(), 3u);
    EXPECT_GE(log.countContaining("Large Jump 4000"), 1);
    // A segment along the diagonal meets the outline four times (twice at each corner).
    out.clear();
    ASSERT_TRUE(clipPath({{-5, -5}, {15, 15}}, square, out));
    EXPECT_GE(log.countContaining("ALERT resolveShootThrough numCrossingsFound != 0"), 1);
    // A coordinate that is not a number is named by its index and passed on.
    vec2 pts[4] = {{0, 0}, {std::nanf(""), 1}, {5, 5}, {9, 9}};
    EXPECT_GT(optimizePath(pts, 4, 0.5f, 0.01f), 0);
    EXPECT_EQ(log.countContaining("optimizePath 1 is NaN"), 1);
}
