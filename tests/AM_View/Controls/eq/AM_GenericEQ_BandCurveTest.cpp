// The generic EQ view's band curves from small hand-made frames: which frames a Q
// morphs, how the frames are prepared, and where a band's curve lands for its frequency
// and gain.

#include "AM_View/Controls/eq/AM_GenericEQ_BandCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"
#include "support/LogCapture.h"

using GenericEQBandCurve::buildBandCurve;
using GenericEQBandCurve::Family;
using GenericEQBandCurve::FrameBlend;
using GenericEQBandCurve::frameBlend;
using GenericEQBandCurve::FrameList;
using GenericEQBandCurve::Geometry;
using GenericEQBandCurve::KindRow;
using GenericEQBandCurve::kindRow;
using GenericEQBandCurve::prepareFrames;

namespace
{
// The points go in as listed, so callers write them in rising x. Members of Point other than x and
// y keep their defaults.
UnoSpline::Array curveOf(const std::vector<std::pair<float, float>>& xy)
{
    UnoSpline::Array a;
    for (const auto& [x, y] : xy)
    {
        UnoSpline::Point p;
        p.x = x;
        p.y = y;
        a.insertPoint(p, -1);
    }
    return a;
}

// A bell from 0 to 1 with its top at x 0.5; the shoulders rise with the frame's Q.
UnoSpline::Array bell(float shoulder)
{
    // Frames differ only in the y of the two shoulders. The point count and x positions stay the
    // same, so a difference between two prepared bells comes from the shoulder value alone.
    return curveOf({{0, 0}, {0.25f, shoulder}, {0.5f, 1}, {0.75f, shoulder}, {1, 0}});
}

// Drawing area of 221 x 117 at scale 1. In it a band's x is 10 + 2 * frequency, and y grows
// downwards, so a boost has a smaller y than the zero line yc.
const Geometry kDesign = Geometry::fromBounds(0, 0, 221, 117, 1, 1);
} // namespace

// Q 0 .. 100 is spread over the gaps between frames: 11 frames have 10 gaps, so Q 55 gives
// position 5.5, hence lo 5, hi 6 and f 0.5. With 3 frames Q 75 gives 1.5. At the last frame hi
// equals lo, so no frame past the end is addressed; a single frame gives 0, 0, 0 for the same
// reason.
TEST(GenericEQBandCurve, QChoosesTheFramesAndThePositionBetweenThem)
{
    const struct
    {
        std::int32_t frames;
        float q;
        std::int32_t lo, hi;
        float f;
    } cases[] = {
        {11, 55, 5, 6, 0.5f}, {11, 0, 0, 1, 0},     {11, 100, 10, 10, 0},
        {1, 70, 0, 0, 0},     {11, 130, 10, 10, 0}, // Q is limited to 0 .. 100
        {11, -5, 0, 1, 0},    {3, 75, 1, 2, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames, Q " << c.q);
        const FrameBlend b = frameBlend(c.frames, c.q);
        EXPECT_EQ(b.lo, c.lo);
        EXPECT_EQ(b.hi, c.hi);
        EXPECT_NEAR(b.f, c.f, 1e-5f);
    }
}

TEST(GenericEQBandCurve, PreparedFramesAreExtendedFlatAndCarryTheirReferences)
{
    // The five points of a bell become seven: one is added at each side, half a width outside 0 ..
    // 1, at the level of the bell's end. Each frame also gets one entry in both reference lists,
    // here 0 and 1, which match the bell's foot and its top.
    const FrameList peaking = prepareFrames(Family::Peaking, {bell(0.2f), bell(0.5f)});
    ASSERT_EQ(peaking.frames.size(), 2u);
    const UnoSpline::Array& f = peaking.frames[0];
    // Must stop the test on failure, because the next checks index up to point 6.
    ASSERT_EQ(f.size(), 7);
    EXPECT_FLOAT_EQ(f.points[0].x, -0.5f);
    EXPECT_FLOAT_EQ(f.points[6].x, 1.5f);
    EXPECT_FLOAT_EQ(f.points[6].y, 0.0f);
    EXPECT_EQ(peaking.firstReference, (std::vector<float>{0, 0}));
    EXPECT_EQ(peaking.secondReference, (std::vector<float>{1, 1}));

    // A highpass frame shorter than frame 0 is left out, so the rewrite stays inside it.
    TestLogCapture log;
    const FrameList highpass = prepareFrames(
        Family::Highpass, {curveOf({{0, 0}, {0.3f, 0.4f}, {0.6f, 1}, {1, 1}}), curveOf({{0, 0}, {1, 1}}),
                           curveOf({{0, 0}, {0.2f, 0.5f}, {0.5f, 1}, {1, 1}})});
    // Of the three frames given, the second has two points against the four of frame 0 and drops
    // out. The references have to shrink with the frames, or entry i would no longer belong to
    // frame i.
    ASSERT_EQ(highpass.frames.size(), 2u);
    EXPECT_EQ(log.countContaining("fewer points than frame 0, left out"), 1);
    EXPECT_EQ(highpass.firstReference.size(), 2u);
    // The kept frames have to start at the same x as frame 0.
    for (const auto& a : highpass.frames)
        EXPECT_FLOAT_EQ(a.points[0].x, highpass.frames[0].points[0].x);
}

TEST(GenericEQBandCurve, APeakLiesOnItsFrequencyAndGainAndFlatAtZeroDecibels)
{
    // With three frames Q 50 gives position 1 exactly, so the cases below draw the middle bell
    // with nothing blended in.
    const FrameList peaking = prepareFrames(Family::Peaking, {bell(0.2f), bell(0.3f), bell(0.5f)});
    KindRow row{};
    ASSERT_TRUE(kindRow(Peak, row));
    const struct
    {
        float frequency, gain;
        // topX is left + 2 * frequency, so frequency 30 gives 10 + 60 = 70. extremeY is yc - 2 *
        // gain, so 10 dB lies 20 units above the zero line.
        float topX, extremeY;
    } cases[] = {
        {50, 6, 10 + 100, kDesign.yc - 12},  // the top 2 units a dB above the zero line
        {50, -6, 10 + 100, kDesign.yc + 12}, // a dip below it
        {30, 10, 10 + 60, kDesign.yc - 20},
        {50, 0, 10 + 100, kDesign.yc}, // flat
    };
    // One scratch object serves the whole table, so data left behind by an earlier case would show
    // up as a difference from the curve built without it.
    auto scratch = std::make_unique<UnoSpline::UNO_MorphLogic::morphData>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.frequency << " / " << c.gain << " dB");
        UnoSpline::Array out;
        ASSERT_TRUE(buildBandCurve(peaking, row, {c.frequency, c.gain, 50}, kDesign, out));
        ASSERT_GT(out.size(), 2);
        // Morph data shared across bands gives the same curve.
        UnoSpline::Array again;
        ASSERT_TRUE(buildBandCurve(peaking, row, {c.frequency, c.gain, 50}, kDesign, again, scratch.get()));
        ASSERT_EQ(again.size(), out.size());
        // Compared exactly, without a tolerance: passing the scratch data must not alter the
        // arithmetic.
        for (std::int32_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(again.points[i].y, out.points[i].y) << i;
        // The prepared frames reach beyond 0 .. 1, yet the finished curve has to begin and end on
        // the borders of the drawing area, also when frequency 30 shifts the bell to the left.
        EXPECT_NEAR(out.points[0].x, kDesign.left, 1e-3f);
        EXPECT_NEAR(out.points[out.size() - 1].x, kDesign.right, 1e-3f);
        // Picks the point farthest from the zero line in either direction, so the same search
        // finds the top of a boost and the bottom of a cut.
        const auto extreme =
            std::max_element(out.points, out.points + out.size(),
                             [](const auto& a, const auto& b)
                             { return std::abs(a.y - kDesign.yc) < std::abs(b.y - kDesign.yc); });
        // At 0 dB the points are equally close to the zero line, so the position of the extreme
        // would mean nothing.
        if (c.gain != 0)
        {
            EXPECT_NEAR(extreme->x, c.topX, 1e-3f);
            EXPECT_NEAR(extreme->y, c.extremeY, 1e-3f);
        }
        // A lower frequency moves the bell towards the left border, where its flank may still be
        // off the zero line, so this is checked for the centred bell alone.
        if (c.frequency == 50)
        {
            EXPECT_NEAR(out.points[0].y, kDesign.yc, 0.05f);
        } // the bell has ended there
        if (c.gain == 0)
        {
            for (std::int32_t i = 0; i < out.size(); ++i)
                EXPECT_NEAR(out.points[i].y, kDesign.yc, 1e-4f) << i;
        }
    }
}

TEST(GenericEQBandCurve, KindsWithoutFramesBuildNothing)
{
    // Off and the unknown kind 9 have no row. LowPass has one, but borrows the Highpass frames and
    // mirrors them. The row it fills is then used with an empty frame list, so the final false
    // comes from the missing frames and not from a missing row.
    KindRow row{};
    EXPECT_FALSE(kindRow(Off, row));
    EXPECT_FALSE(kindRow(9, row));
    ASSERT_TRUE(kindRow(LowPass, row));
    EXPECT_EQ(row.family, Family::Highpass);
    EXPECT_TRUE(row.mirrored);
    EXPECT_EQ(row.depth, 120.0f);
    UnoSpline::Array out;
    EXPECT_FALSE(buildBandCurve(FrameList{}, row, {50, 0, 50}, kDesign, out));
}

TEST(GenericEQBandCurve, TheSumSpansTheDrawingAreaAtEveryScale)
{
    // Count and left offset grow with the scale, and the step is 201 * xs / (count + 1). In the
    // rows of modes 0 and 1 the baseline fits y + (h - 1) / 2, so 7 + 58 = 65; in mode 2 it is 10
    // above the bottom edge: 7 + 117 - 10 = 114.
    const struct
    {
        float x, y, w, h, xs;
        std::int32_t mode;
        std::int32_t count;
        float left, step, baseline;
    } cases[] = {
        {0, 0, 221, 117, 1, 0, 301, 10, 201.0f / 302, 58},
        {5, 7, 221, 117, 1, 1, 301, 15, 201.0f / 302, 65},
        {5, 7, 221, 117, 1, 2, 301, 15, 201.0f / 302, 114}, // higher modes sit at the bottom
        {0, 0, 442, 234, 2, 0, 602, 20, 402.0f / 603, 116.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " mode " << c.mode);
        const GenericEQBandCurve::SumLayout l =
            GenericEQBandCurve::SumLayout::of(c.x, c.y, c.w, c.h, c.xs, c.mode);
        EXPECT_EQ(l.count, c.count);
        EXPECT_FLOAT_EQ(l.left, c.left);
        EXPECT_FLOAT_EQ(l.step, c.step);
        EXPECT_FLOAT_EQ(l.baseline, c.baseline);
    }

    // Two peaks add up; point 0 follows point 1.
    const FrameList peaking = prepareFrames(Family::Peaking, {bell(0.2f), bell(0.5f)});
    KindRow row{};
    ASSERT_TRUE(kindRow(Peak, row));
    const auto l = GenericEQBandCurve::SumLayout::of(0, 0, 221, 117, 1, 0);
    std::vector<GenericEQBandCurve::SumPoint> sum(static_cast<std::size_t>(l.count));
    // Puts the points on the baseline first, because addToSum adds to what the buffer already
    // holds.
    GenericEQBandCurve::resetSum(sum.data(), l);
    UnoSpline::Array band;
    for (float gain : {6.0f, 3.0f})
    {
        ASSERT_TRUE(buildBandCurve(peaking, row, {50, gain, 0}, kDesign, band));
        GenericEQBandCurve::addToSum(band, sum.data(), l.count, kDesign);
    }
    // 6 dB and 3 dB at 2 units a dB make 18. Index 151 holds sample 150 because point 0 is an
    // extra copy of the first sample's height, which shifts the samples by one.
    EXPECT_NEAR(sum[151].y, 58 - 18, 0.05f); // sample 150 lies at the peaks' top
    EXPECT_NEAR(sum[1].y, 58, 0.05f);
    EXPECT_EQ(sum[0].y, sum[1].y);
    EXPECT_FLOAT_EQ(sum[300].x, 10 + 300 * 201.0f / 302);
}
