/*
 * Checks the nearest-point search of a cubic segment against points taken from the curve itself,
 * against a brute-force scan, and beyond the search range. Distances are recomputed from pointAt,
 * so parameter and reported distance must agree.
 */
#include "DovuvUzuzuzuFrame/BezierSegment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const BezierSegment kArch{{0.0f, 0.0f}, {1.0f, 2.0f}, {3.0f, 2.0f}, {4.0f, 0.0f}};

float distanceBetween(BezierSegment::Point a, float x, float y)
{
    return std::hypot(a.x - x, a.y - y);
}

TEST(BezierSegment, EndPointsAndCurvePointsFindTheirParameter)
{
    const struct
    {
        double t;
    } cases[] = {{0.0}, {1.0}, {0.013}, {0.1}, {0.37}, {0.5}, {0.82}, {0.995}};
    for (const auto& c : cases)
    {
        const BezierSegment::Point p = kArch.pointAt(c.t);
        float d = -1.0f;
        const float t = kArch.nearestParameter(p.x, p.y, &d);
        EXPECT_NEAR(t, c.t, 1e-5) << c.t;
        EXPECT_LT(d, 1e-5f) << c.t;
        EXPECT_LT(distanceBetween(kArch.pointAt(t), p.x, p.y), 1e-5f) << c.t;
        // The ends must come back exactly, without the tolerance allowed for inner points.
        if (c.t == 0.0 || c.t == 1.0)
        {
            EXPECT_EQ(t, static_cast<float>(c.t));
            EXPECT_EQ(d, 0.0f);
        }
    }
}

TEST(BezierSegment, PointsOffTheCurveFindTheNearestCurvePoint)
{
    const struct
    {
        float x, y;
    } cases[] = {{2.0f, 3.0f}, {-1.0f, -1.0f}, {5.0f, 0.5f}, {1.0f, 0.2f}, {2.5f, -4.0f}, {600.0f, 600.0f}};
    for (const auto& c : cases)
    {
        float best = 1e30f;
        // 200001 evenly spaced curve points give a reference distance that does not depend on the
        // search under test.
        for (int i = 0; i <= 200000; ++i)
            best = std::min(best, distanceBetween(kArch.pointAt(i / 200000.0), c.x, c.y));
        float d = 0.0f;
        const float t = kArch.nearestParameter(c.x, c.y, &d);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
        EXPECT_NEAR(d, best, 1e-4f + best * 1e-6f) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(d, distanceBetween(kArch.pointAt(t), c.x, c.y));
    }
}

// From 1000 units on, the search reports parameter 0 and distance 1000, even though (5000, 5000)
// lies nearer to the segment's other end.
TEST(BezierSegment, APointFartherThanTheSearchRangeGivesTheStart)
{
    float d = 0.0f;
    EXPECT_EQ(kArch.nearestParameter(5000.0f, 5000.0f, &d), 0.0f);
    EXPECT_EQ(d, 1000.0f);
    EXPECT_EQ(kArch.nearestParameter(-2000.0f, 0.0f), 0.0f);
}

} // namespace
