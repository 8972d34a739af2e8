// The generic EQ view's fallback band shapes: points of each shape checked against
// values worked out by hand from the shape formulas.

#include "AM_View/Controls/eq/AM_GenericEQ_Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"

namespace
{
std::vector<GenericEQShapes::Point> flatPoints(std::int32_t n)
{
    std::vector<GenericEQShapes::Point> p(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        p[static_cast<std::size_t>(i)] = {static_cast<float>(i), 0.0f};
    return p;
}
} // namespace

TEST(GenericEQShapes, PointsOfEachShapeMatchTheirFormula)
{
    const struct
    {
        std::int32_t kind;
        float x, a, q, xs, ys;
        std::int32_t index;
        float expected;
    } cases[] = {
        // Peak: full depth at the centre, half the flank a quarter away on both sides.
        {Peak, 50, 6, 0, 1, 1, 50, -6.0f},
        {Peak, 50, 6, 0, 1, 1, 75, -0.8787f},
        {Peak, 50, 6, 0, 1, 1, 25, -0.8787f},
        {Peak, 50, 6, 0, 1, 1, 0, 0.0f},
        {Peak, 50, 6, 0, 1, 2, 50, -12.0f},
        {Peak, 50, 6, 0, 2, 1, 75, -3.5851f}, // a wider x scale slows the flank
        // Low shelf (start 20, width 85): flat below, a slope after.
        {LowShelf, 40, 10, 0, 1, 1, 10, -10.0f},
        {LowShelf, 40, 10, 0, 1, 1, 20, -10.0f},
        {LowShelf, 40, 10, 0, 1, 1, 62, -3.7955f},
        // High shelf, counted from the right end (start 40).
        {HighShelf, 40, 10, 0, 1, 1, 99, -10.0f},
        {HighShelf, 40, 10, 0, 1, 1, 59, -10.0f},
        {HighShelf, 40, 10, 0, 1, 1, 30, -6.3027f},
        {HighShelf, 40, 10, 0, 1, 1, 0, -1.3030f},
        // Low pass at 70, Q 50: constant below 53, Hermite parts to 70 and to 87.
        {LowPass, 70, 0, 50, 1, 1, 10, -48.0f},
        {LowPass, 70, 0, 50, 1, 1, 60, -50.3936f},
        {LowPass, 70, 0, 50, 1, 1, 70, -48.0f},
        {LowPass, 70, 0, 50, 1, 1, 80, -22.1584f},
        {LowPass, 70, 0, 50, 1, 1, 87, 0.0f},
        {LowPass, 70, 0, 50, 1, 2, 10, -96.0f},
        // High pass at 30: the low pass at 70 seen from the right end.
        {HighPass, 30, 0, 50, 1, 1, 95, -48.0f},
        {HighPass, 30, 0, 50, 1, 1, 40, -50.3936f},
        {HighPass, 30, 0, 50, 1, 1, 20, -22.1584f},
        {HighPass, 30, 0, 50, 1, 1, 10, 0.0f},
        // Band pass at 50, Q 50: top -54 at the centre, half way on both flanks.
        {BandPass, 50, 0, 50, 1, 1, 50, -54.0f},
        {BandPass, 50, 0, 50, 1, 1, 41, -27.0f},
        {BandPass, 50, 0, 50, 1, 1, 59, -27.0f},
        {BandPass, 50, 0, 50, 1, 1, 32, 0.0f},
        {BandPass, 50, 0, 50, 1, 1, 68, 0.0f},
        {Off, 50, 6, 50, 1, 1, 50, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " index " << c.index);
        auto points = flatPoints(100);
        GenericEQShapes::applyShape(points.data(), 100, c.x, c.a, c.q, c.kind, c.xs, c.ys);
        EXPECT_NEAR(points[static_cast<std::size_t>(c.index)].y, c.expected, 2e-3f);
        EXPECT_EQ(points[static_cast<std::size_t>(c.index)].x, static_cast<float>(c.index));
    }
}

TEST(GenericEQShapes, PeakFlanksRunTheirWholeWidthAndShapesStayInsideTheBuffer)
{
    // N = 100, x = 50, Q 0: t falls from 1 to 0.02 over 50..99 and rises from 0 to 0.98
    // over 0..49, so both flanks are monotonic and meet at the centre.
    auto points = flatPoints(100);
    GenericEQShapes::peakShape(points.data(), 100, 50, 1, 0, 1, 1);
    for (std::size_t i = 1; i < 50; ++i)
        EXPECT_LE(points[i].y, points[i - 1].y + 1e-6f) << i;
    for (std::size_t i = 51; i < 100; ++i)
        EXPECT_GE(points[i].y, points[i - 1].y - 1e-6f) << i;
    EXPECT_LT(points[90].y, -0.003f); // t = 0.2 there: the flank reaches that far

    // At the view's own point count (301 per design width) the flanks run t past 0 .. 1:
    // the peak stays within its amount instead of following the sine's polynomial away.
    for (float xs : {1.0f, 2.0f})
    {
        const auto n = static_cast<std::int32_t>(301 * xs);
        auto wide = flatPoints(static_cast<std::size_t>(n));
        GenericEQShapes::peakShape(wide.data(), n, 40 * xs, 6, 30, xs, 1);
        for (const auto& p : wide)
            EXPECT_TRUE(p.y <= 1e-4f && p.y >= -6.0001f) << p.y << " at scale " << xs;
        EXPECT_NEAR(wide[static_cast<std::size_t>(40 * xs)].y, -6.0f, 1e-3f);
    }

    // Centres at and beyond both ends touch only the points there are (ASan watches).
    for (std::int32_t kind = Peak; kind <= Off; ++kind)
        for (float x : {-30.0f, 0.0f, 100.0f, 180.0f})
            for (float q : {0.0f, 100.0f})
            {
                std::vector<GenericEQShapes::Point> exact(7);
                GenericEQShapes::applyShape(exact.data(), 7, x, 3, q, kind, 0.5f, 1);
            }
}

TEST(GenericEQShapes, FastSineFollowsTheSine)
{
    for (float x : {-1.5707964f, -0.5f, 0.0f, 0.3f, 1.0f, 1.5707964f})
        EXPECT_NEAR(GenericEQShapes::fastSin(x), std::sin(x), 1e-5f) << x;
}
