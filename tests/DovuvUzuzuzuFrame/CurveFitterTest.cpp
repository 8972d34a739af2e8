#include "DovuvUzuzuzuFrame/CurveFitter.h"

#include "tests/DovuvUzuzuzuFrame/AM_FrameLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using Sample = CurveFitter::Sample;

std::vector<Sample> sampled(std::int32_t n, const std::function<float(float)>& f)
{
    std::vector<Sample> s;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(n - 1);
        s.push_back({x, f(x)});
    }
    return s;
}

// Deterministic noise in [-1, 1].
float noise(float x)
{
    auto h = static_cast<std::uint32_t>(x * 1e6f) * 2654435761u;
    h ^= h >> 15;
    return static_cast<float>(h % 20001u) / 10000.0f - 1.0f;
}

float sine(float x)
{
    return std::sin(2.0f * static_cast<float>(M_PI) * x);
}

// The sample's vertical distance from the curve, and its distance from the nearest
// segment's curve: measured from the curve record alone, not through the fitter.
float verticalMiss(const UnoSpline::Array& c, const Sample& s)
{
    return std::fabs(c.valueAt(s.x, s.y > c.valueAt(s.x, false)) - s.y);
}
float curveMiss(const UnoSpline::Array& c, const Sample& s)
{
    float best = 1000.0f;
    for (std::int32_t i = 0; i + 1 < c.pointCount; ++i)
    {
        float d = 0.0f;
        c.segment(i).distanceToPoint(s, d);
        best = std::min(best, d);
    }
    return best;
}

struct FitCase
{
    const char* name;
    std::function<float(float)> signal;
    std::int32_t sampleCount;
    float maxError;
    std::int32_t maxPoints;
    std::int32_t maxRounds;
    std::int32_t simplifyTo;
    // Whether the fit should stop on its error before spending its point budget.
    bool stopsEarly;
    // The miss allowed once the budget is spent: the largest vertical one, the largest
    // to the curve (where the signal jumps, a vertical miss says nothing), or for noise,
    // which no curve follows, the root mean square of the vertical ones.
    float budgetBound;
    enum Measure
    {
        kVertical,
        kToCurve,
        kRms
    } measure;
};

class FitSignals : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitSignals, CurveStaysWithinTheErrorItClaims)
{
    const FitCase& c = GetParam();
    AM_FrameLogCapture log;
    auto f = std::make_unique<CurveFitter>();
    f->samples = sampled(c.sampleCount, c.signal);
    f->iterationLimit = c.maxRounds;
    f->subsampleLimit = c.simplifyTo;
    fitCurveToSamples(*f, c.maxPoints, c.maxError);
    const UnoSpline::Array& curve = f->curve;

    const std::int32_t budget = c.maxPoints ? c.maxPoints : std::max(2, c.sampleCount / 3);
    ASSERT_GE(curve.pointCount, 2);
    ASSERT_LE(curve.pointCount, budget);
    EXPECT_EQ(curve.points[0].x, f->samples.front().x);
    EXPECT_EQ(curve.points[0].y, f->samples.front().y);
    EXPECT_EQ(curve.points[curve.pointCount - 1].y, f->samples.back().y);
    for (std::int32_t i = 0; i + 1 < curve.pointCount; ++i)
        ASSERT_LE(curve.points[i].x, curve.points[i + 1].x) << i;

    if (c.stopsEarly)
    {
        // Stopped on its own: it claims no sample misses by more than the threshold in the
        // measure it ended with.
        EXPECT_LT(curve.pointCount, budget);
        for (const Sample& s : f->samples)
        {
            const float miss = f->curveDistanceInUse ? curveMiss(curve, s) : verticalMiss(curve, s);
            ASSERT_LE(miss, c.maxError * 1.001f + 1e-6f) << s.x;
        }
    }
    else
    {
        EXPECT_EQ(curve.pointCount, budget);
        double squares = 0.0;
        for (const Sample& s : f->samples)
        {
            const float miss = c.measure == FitCase::kToCurve ? curveMiss(curve, s) : verticalMiss(curve, s);
            squares += static_cast<double>(miss) * miss;
            if (c.measure != FitCase::kRms)
            {
                ASSERT_LE(miss, c.budgetBound) << s.x;
            }
        }
        if (c.measure == FitCase::kRms)
        {
            EXPECT_LE(std::sqrt(squares / static_cast<double>(f->samples.size())), c.budgetBound);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    CurveFitter, FitSignals,
    ::testing::Values(
        FitCase{"SineBudget", sine, 2040, 1e-5f, 15, 100, 2048, false, 0.02f, FitCase::kVertical},
        FitCase{"SineToError", sine, 2040, 0.002f, 60, 100, 2048, true, 0, FitCase::kVertical},
        FitCase{"SineFewSubsamples", sine, 2040, 1e-5f, 12, 30, 24, false, 0.05f, FitCase::kVertical},
        FitCase{"Saw", [](float x) { return 2.0f * (2.0f * x - std::floor(2.0f * x)) - 1.0f; }, 1000, 0.003f,
                30, 100, 2048, true, 0, FitCase::kToCurve},
        FitCase{"Step", [](float x) { return x < 0.5f ? -0.5f : 0.5f; }, 500, 0.001f, 20, 100, 2048, true, 0,
                FitCase::kToCurve},
        FitCase{"NoiseBudget", noise, 300, 1e-4f, 40, 50, 2048, false, 0.5f, FitCase::kRms},
        FitCase{"NoiseAutomaticBudget", noise, 30, 0.0f, 0, 100, 2048, false, 0.5f, FitCase::kRms},
        FitCase{"Constant", [](float) { return 0.25f; }, 400, 1e-6f, 15, 100, 2048, true, 0,
                FitCase::kVertical}),
    [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

TEST(CurveFitter, AutomaticBudgetIsAThirdOfTheSamples)
{
    struct Case
    {
        std::int32_t samples;
        std::int32_t most;
    };
    for (const Case c : {Case{5, 2}, Case{30, 10}})
    {
        auto f = std::make_unique<CurveFitter>();
        f->samples = sampled(c.samples, noise);
        fitCurveToSamples(*f, 0, 0.0f);
        EXPECT_EQ(f->curve.pointCount, c.most) << c.samples;
    }
}

TEST(CurveFitter, StraightSamplesKeepTheTwoEnds)
{
    auto f = std::make_unique<CurveFitter>();
    f->samples = sampled(100, [](float x) { return 0.2f + 0.5f * x; });
    fitCurveToSamples(*f, 15, 1e-6f);
    ASSERT_EQ(f->curve.pointCount, 2);
    for (const Sample& s : f->samples)
        EXPECT_NEAR(f->curve.valueAt(s.x, false), s.y, 1e-5) << s.x;
}

TEST(CurveFitter, PresetTwoPointCurveIsTheStart)
{
    // A caller's preset line is kept (its ends need not be the samples' ends).
    auto f = std::make_unique<CurveFitter>();
    f->samples = sampled(50, [](float x) { return x; });
    UnoSpline::Point a, b;
    a.x = 0.0f;
    a.y = 0.5f;
    b.x = 1.0f;
    b.y = 0.5f;
    f->curve.insertPoint(a, -1);
    f->curve.insertPoint(b, -1);
    fitCurveToSamples(*f, 2, 0.0f);
    ASSERT_EQ(f->curve.pointCount, 2);
    EXPECT_EQ(f->curve.points[0].y, 0.5f);
    EXPECT_EQ(f->curve.points[1].y, 0.5f);
}

TEST(CurveFitter, SparseSegmentTakesItsHandlesFromTheNeighbours)
{
    AM_FrameLogCapture log;
    auto f = std::make_unique<CurveFitter>();
    // Samples only at the knots: segment 1 has just its two ends to go by.
    const float xs[] = {0.0f, 0.3f, 0.4f, 1.0f};
    const float ys[] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        f->samples.push_back({xs[i], ys[i]});
        UnoSpline::Point p;
        p.x = xs[i];
        p.y = ys[i];
        f->curve.insertPoint(p, -1);
    }
    EXPECT_EQ(runApproximate(*f, 1, 1e-6f), 0.0f);
    EXPECT_EQ(log.count("runApproximate 1 has only 2 subsamples"), 1);
    const UnoSpline::Point& l = f->curve.points[1];
    const UnoSpline::Point& r = f->curve.points[2];
    EXPECT_LE(std::hypot(l.outX, l.outY), 0.5f + 1e-6f);
    EXPECT_LE(std::hypot(1.0f - r.inX, 1.0f - r.inY), 0.5f + 1e-6f);
    // The reflected neighbours lie beyond the segment's box: the handles end on its
    // edges, level with their own points, and shortened to half.
    EXPECT_EQ(l.outY, 0.0f);
    EXPECT_EQ(r.inY, 1.0f);
}

TEST(CurveFitter, HandleModeZeroSearchesOnlyTheOtherEnd)
{
    AM_FrameLogCapture log;
    auto f = std::make_unique<CurveFitter>();
    f->samples = sampled(200, [](float x) { return x * x * x; });
    UnoSpline::Point a, b;
    b.x = b.y = 1.0f;
    a.inX = a.inY = a.outX = a.outY = b.inX = b.inY = b.outX = b.outY = 0.5f;
    f->curve.insertPoint(a, -1);
    f->curve.insertPoint(b, -1);
    f->startHandleMode = 0;
    f->iterationLimit = 5;
    const float before = runApproximate(*f, 0, 0.0f);
    EXPECT_GE(log.count(" TestSetA.size() < 2"), 1);
    EXPECT_EQ(log.count(" TestSetB.size() < 2"), 0);
    EXPECT_EQ(f->curve.points[0].outX, 0.5f);
    EXPECT_EQ(f->curve.points[0].outY, 0.5f);
    EXPECT_NE(f->curve.points[1].inX, 0.5f);
    EXPECT_EQ(f->startHandleMode, 2);
    EXPECT_EQ(f->endHandleMode, 2);
    EXPECT_GT(before, 0.0f);
}

TEST(CurveFitter, HandleCandidates)
{
    AM_FrameLogCapture log;
    std::vector<Sample> out;
    makeHandleCandidates(0, {0.3f, 0.4f}, {0.6f, 0.8f}, 0.1f, out);
    ASSERT_EQ(out.size(), 1u);

    makeHandleCandidates(2, {0.95f, 0.5f}, {0.0f, 0.0f}, 0.1f, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2].x, 1.0f); // clamped
    EXPECT_FLOAT_EQ(out[0].x, 0.85f);
    EXPECT_EQ(out[4].x, 0.95f);

    // Along the tangent: shorter and longer by the step, the longer one scaled into 1.
    makeHandleCandidates(1, {0.3f, 0.4f}, {0.6f, 0.8f}, 0.1f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].x, 0.24f, 1e-6);
    EXPECT_NEAR(out[1].y, 0.48f, 1e-6);
    makeHandleCandidates(1, {0.6f, 0.8f}, {0.6f, 0.8f}, 0.5f, out);
    EXPECT_NEAR(out[1].y, 1.0f, 1e-6);
    EXPECT_EQ(log.count("biggestExtent 1.20000 y resolution 0.50000"), 1);
    makeHandleCandidates(1, {0.03f, 0.04f}, {0.6f, 0.8f}, 0.1f, out);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(log.count("Tangent length 0.05000 y resolution 0.10000"), 1);
    // No direction: the corners instead; an unknown mode makes none.
    makeHandleCandidates(1, {0.3f, 0.4f}, {0.0f, 0.0f}, 0.1f, out);
    EXPECT_EQ(out.size(), 5u);
    makeHandleCandidates(7, {0.3f, 0.4f}, {0.6f, 0.8f}, 0.1f, out);
    EXPECT_TRUE(out.empty());
}

TEST(CurveFitter, SampleErrorMeasures)
{
    AM_FrameLogCapture log;
    auto f = std::make_unique<CurveFitter>();
    UnoSpline::Point a, b;
    b.x = 1.0f;
    f->curve.insertPoint(a, -1);
    f->curve.insertPoint(b, -1);
    f->curve.points[0].outY = 0.0f; // a flat segment; the y fractions say nothing
    EXPECT_NEAR(f->sampleError({0.5f, 0.3f}), 0.3f, 1e-6);
    f->chordDistance = true;
    EXPECT_NEAR(f->sampleError({1.4f, 0.3f}), 0.0f, 1e-6);
    EXPECT_EQ(log.count("Oi, no spline for this!"), 1);
    EXPECT_NEAR(f->sampleError({0.5f, -0.25f}), 0.25f, 1e-6);
    f->curveDistanceInUse = true;
    EXPECT_NEAR(f->sampleError({0.25f, 0.1f}), 0.1f, 1e-4);

    // A vertical step measures from the range between its ends.
    auto v = std::make_unique<CurveFitter>();
    a.y = 0.0f;
    b.x = 0.0f;
    b.y = 1.0f;
    v->curve.insertPoint(a, -1);
    v->curve.insertPoint(b, -1);
    EXPECT_EQ(v->sampleError({0.0f, 0.5f}), 0.0f);
    EXPECT_NEAR(v->sampleError({0.0f, 1.5f}), 0.5f, 1e-6);
}

TEST(CurveFitter, CollectSubsamples)
{
    const std::vector<Sample> v = {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.5f, 0.0f}, {0.75f, 0.5f}, {1.0f, 1.0f}};
    // Enough room: the samples of the range, from the last at or before its start.
    std::vector<Sample> all = collectSubsamples(v, 0.3f, 0.8f, 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].x, 0.25f);
    EXPECT_EQ(all[2].x, 0.75f);
    EXPECT_EQ(collectSubsamples(v, 0.0f, 1.0f, 100).size(), 5u);
    // Three of a V: its ends and its corner.
    const std::vector<Sample> three = collectSubsamples(v, 0.0f, 1.0f, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1].x, 0.5f);
    // A straight run has nothing to add beyond its ends.
    const std::vector<Sample> line = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {1.5f, 1.5f}};
    EXPECT_EQ(collectSubsamples(line, 0.0f, 1.5f, 3).size(), 2u);
}

TEST(CurveFitter, SamplesToPoints)
{
    AM_FrameLogCapture log;
    auto f = std::make_unique<CurveFitter>();
    f->samples = {{0.0f, 0.0f}, {0.7f, 0.0f}, {2.0f, 0.0f}};
    f->equalSpacing = true;
    f->samplesToPoints(3, 1e-6f);
    ASSERT_EQ(f->curve.pointCount, 3);
    EXPECT_FLOAT_EQ(f->curve.points[1].x, 1.0f);
    EXPECT_EQ(f->curve.points[2].x, 2.0f);
    EXPECT_EQ(log.count("Length = 2.00000"), 1);
    EXPECT_EQ(log.count("singleDist = 1.00000"), 1);

    // Simplification: the tolerance grows until the corners of a zigzag are all that stay.
    f->equalSpacing = false;
    f->samples = sampled(101, [](float x) { return x < 0.5f ? x : 1.0f - x; });
    f->samples[25].y += 0.01f;
    f->samplesToPoints(3, 1e-4f);
    ASSERT_EQ(f->curve.pointCount, 3);
    EXPECT_EQ(f->curve.points[1].x, f->samples[50].x);
    // Room for all of the first pass: the bump and its two neighbours stay as well.
    f->samplesToPoints(10, 1e-4f);
    ASSERT_EQ(f->curve.pointCount, 6);
    EXPECT_EQ(f->curve.points[2].x, f->samples[25].x);

    f->skipSimplification = true;
    f->samplesToPoints(3, 1e-4f);
    EXPECT_EQ(f->curve.pointCount, 0);

    // A zero tolerance still thins down to the budget.
    f->skipSimplification = false;
    f->samples = sampled(200, sine);
    f->samplesToPoints(8, 0.0f);
    EXPECT_LE(f->curve.pointCount, 8);
    EXPECT_GE(f->curve.pointCount, 2);
}

TEST(CurveFitter, SmoothPointsAreLevelAtPeaksAndFollowTheSlopeElsewhere)
{
    auto f = std::make_unique<CurveFitter>();
    f->samples = {{0.0f, 0.0f}, {0.25f, 0.4f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    f->samplesToSmoothPoints(4, 1e-6f);
    ASSERT_EQ(f->curve.pointCount, 4);
    const UnoSpline::Array& c = f->curve;
    // The peak: level handles.
    EXPECT_EQ(c.points[2].outY, 0.0f);
    EXPECT_EQ(c.points[2].inY, 1.0f);
    EXPECT_EQ(c.points[2].outX, 0.5f);
    // Point 1: both handles on the line through it with the slope from point 0 to 2.
    const BezierSegment in = c.segment(0), out = c.segment(1);
    EXPECT_NEAR((out.p1.y - c.points[1].y) / (out.p1.x - c.points[1].x), 2.0f, 1e-5);
    EXPECT_NEAR((c.points[1].y - in.p2.y) / (c.points[1].x - in.p2.x), 2.0f, 1e-5);
}

TEST(CurveFitter, SparseSegmentsAreSmoothedOnceTheBudgetIsSpent)
{
    // Few samples: every segment is decided by fewer than four, so all handles end smooth.
    auto f = std::make_unique<CurveFitter>();
    f->samples = {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.5f, 0.2f}, {0.75f, 0.9f}, {1.0f, 0.1f}};
    fitCurveToSamples(*f, 4, 0.0f);
    ASSERT_EQ(f->curve.pointCount, 4);
    for (std::int32_t i = 0; i < f->curve.pointCount; ++i)
        EXPECT_EQ(f->curve.points[i].flags & (UnoSpline::Flag::Selected | UnoSpline::Flag::SegmentSelected),
                  0);
    auto expected = std::make_unique<UnoSpline::Array>(f->curve);
    for (std::int32_t i = 0; i < expected->pointCount; ++i)
        expected->smoothHandles(i, 0.5f);
    for (std::int32_t i = 0; i < f->curve.pointCount; ++i)
    {
        EXPECT_FLOAT_EQ(f->curve.points[i].outY, expected->points[i].outY) << i;
        EXPECT_FLOAT_EQ(f->curve.points[i].inY, expected->points[i].inY) << i;
    }
}

TEST(CurveFitter, TooFewSamplesLeaveTheCurveEmpty)
{
    AM_FrameLogCapture log;
    auto f = std::make_unique<CurveFitter>();
    f->samples = {{0.5f, 0.5f}};
    fitCurveToSamples(*f, 10, 0.0f);
    EXPECT_EQ(f->curve.pointCount, 0);
    EXPECT_EQ(log.count("fitCurveToSamples: 1 samples, nothing to fit"), 1);
}
} // namespace
