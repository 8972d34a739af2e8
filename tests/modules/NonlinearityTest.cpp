#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/VariClip.h"

namespace
{

TEST(VariClip, PiecesAreContinuousAtTheThresholdAndHaveTheirSymmetry)
{
    for (float c : {0.25f, 0.5f, 0.75f, 1.0f, 1.5f})
    {
        VariClip<ADAA2> clip;
        clip.threshold = c;
        const double e = 1e-9;
        for (double side : {-1.0, 1.0})
        {
            const double x = side * c;
            EXPECT_NEAR(clip.f(x - e), clip.f(x + e), 1e-8) << c;
            EXPECT_NEAR(clip.F1(x - e), clip.F1(x + e), 1e-8) << c;
            EXPECT_NEAR(clip.F2(x - e), clip.F2(x + e), 1e-8) << c;
        }
        for (double x : {0.1, 0.9, 1.7, 3.0, 12.0})
        {
            EXPECT_DOUBLE_EQ(clip.f(-x), -clip.f(x));
            EXPECT_DOUBLE_EQ(clip.F1(-x), clip.F1(x));
            EXPECT_DOUBLE_EQ(clip.F2(-x), -clip.F2(x));
            // Each piece is the derivative of the next one up.
            const double h = 1e-5;
            EXPECT_NEAR((clip.F1(x + h) - clip.F1(x - h)) / (2 * h), clip.f(x), 1e-6) << c << " " << x;
            EXPECT_NEAR((clip.F2(x + h) - clip.F2(x - h)) / (2 * h), clip.F1(x), 1e-6) << c << " " << x;
        }
        // Slope 1 at the threshold, tending to 1/9 far beyond.
        EXPECT_NEAR((clip.f(c + 1e-6) - clip.f(c)) / 1e-6, 1.0, 1e-4);
        EXPECT_NEAR((clip.f(c + 1001.0) - clip.f(c + 1000.0)), 1.0 / 9.0, 1e-3);
    }
}

struct PassCase
{
    float level;
    float threshold;
    float passLimit; // a c / (1 + c)
};

TEST(VariClip, ScaledClipPassesSmallSignalsUpToItsLimit)
{
    const PassCase cases[] = {{2.0f, 0.75f, 2.0f * 0.75f / 1.75f}, {1.0f, 0.5f, 1.0f * 0.5f / 1.5f}};
    EXPECT_NEAR(cases[0].passLimit, 0.857f, 1e-3f);
    EXPECT_NEAR(cases[1].passLimit, 0.333f, 1e-3f);
    for (const auto& k : cases)
    {
        for (float sign : {-1.0f, 1.0f})
        {
            VariClip<ADAA2> clip;
            float y = 0.0f;
            const float inside = sign * 0.999f * k.passLimit;
            for (int n = 0; n < 4; ++n)
                y = clip.scaledClip(inside, k.level, k.threshold);
            EXPECT_NEAR(y, inside, 1e-6f);

            clip.reset();
            const float outside = sign * 1.2f * k.passLimit;
            for (int n = 0; n < 4; ++n)
                y = clip.scaledClip(outside, k.level, k.threshold);
            EXPECT_LT(std::fabs(y), std::fabs(outside) - 1e-4f);
            EXPECT_GT(std::fabs(y), k.passLimit);

            // Far beyond, the output approaches the level without passing it quickly.
            clip.reset();
            for (int n = 0; n < 4; ++n)
                y = clip.scaledClip(sign * 2.0f * k.level, k.level, k.threshold);
            EXPECT_LT(std::fabs(y), 1.3f * k.level);
            EXPECT_GT(std::fabs(y), k.level * 0.6f);
        }
        // A changing signal inside the limit comes out as the three-sample average of
        // the input (the anti-aliasing delay of one sample).
        VariClip<ADAA2> clip;
        std::vector<float> x(64), y(64);
        for (int n = 0; n < 64; ++n)
        {
            x[n] = 0.95f * k.passLimit * std::sin(0.3f * n);
            y[n] = clip.scaledClip(x[n], k.level, k.threshold);
        }
        for (int n = 2; n < 64; ++n)
            EXPECT_NEAR(y[n], (x[n] + x[n - 1] + x[n - 2]) / 3.0f, 2e-5f) << n;
    }
}

TEST(VariClip, NearlyEqualInputsUseTheMidpointFormulas)
{
    VariClip<ADAA2> clip;
    clip.threshold = 0.5f;
    // Steps below 1e-5 far into the bend: no division by the tiny step.
    double x = 2.0;
    double y = 0.0;
    for (int n = 0; n < 20; ++n)
    {
        x += (n % 2 ? 4e-6 : -4e-6);
        y = clip.process(static_cast<float>(x));
        ASSERT_TRUE(std::isfinite(y));
    }
    EXPECT_NEAR(y, clip.f(2.0), 1e-4);
    // Two values 1e-3 apart alternate through the divided differences and stay between
    // the function values.
    clip.reset();
    for (int n = 0; n < 20; ++n)
        y = clip.process(n % 2 ? 2.0f : 2.001f);
    EXPECT_GT(y, clip.f(1.999));
    EXPECT_LT(y, clip.f(2.002));
}

// Energy outside the harmonics of a hard-driven sine, with and without anti-aliasing.
double inharmonicEnergy(const std::vector<double>& y, int bin)
{
    const int n = static_cast<int>(y.size());
    double total = 0.0;
    for (int k = 1; k < n / 2; ++k)
    {
        if (k % bin == 0) continue;
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            re += y[i] * std::cos(2.0 * M_PI * k * i / n);
            im += y[i] * std::sin(2.0 * M_PI * k * i / n);
        }
        total += re * re + im * im;
    }
    return total;
}

TEST(VariClip, AntialiasingLowersTheFoldedEnergy)
{
    const int n = 2048;
    const int bin = 93; // ~2.2 kHz at 48 kHz; high harmonics fold between the bins
    VariClip<ADAA2> clip;
    clip.threshold = 0.3f;
    std::vector<double> plain(n), smooth(n);
    for (int warm = 0; warm < 2; ++warm)
        for (int i = 0; i < n; ++i)
        {
            const double x = 4.0 * std::sin(2.0 * M_PI * bin * i / n);
            plain[i] = clip.f(x);
            smooth[i] = clip.process(static_cast<float>(x));
        }
    const double ePlain = inharmonicEnergy(plain, bin);
    const double eSmooth = inharmonicEnergy(smooth, bin);
    EXPECT_LT(eSmooth, ePlain * 0.1) << ePlain << " " << eSmooth;
}

// The clipper's own arc tangent against the library's, across each of its three reduction
// ranges and their joins, and at the ends of the range.
TEST(VariClip, ArcTangentIsWithinTwoUnitsInTheLastPlace)
{
    const double eps = 2.220446049250313e-16;
    struct Range
    {
        double from, to;
    };
    const Range ranges[] = {{1e-300, 1e-6}, {1e-6, 0.66}, {0.65, 0.67},  {0.66, 2.414},
                            {2.41, 2.42},   {2.4, 1e8},   {1e8, 1e300}};
    for (const auto& r : ranges)
    {
        const int steps = 20000;
        const double ratio = std::pow(r.to / r.from, 1.0 / steps);
        double x = r.from;
        for (int i = 0; i <= steps; ++i, x *= ratio)
        {
            const double want = std::atan(x);
            ASSERT_LE(std::fabs(clipAtan(x) - want), 2.0 * eps * want) << x;
        }
    }
    EXPECT_EQ(clipAtan(0.0), 0.0);
    EXPECT_DOUBLE_EQ(clipAtan(INFINITY), M_PI / 2);
    EXPECT_TRUE(std::isnan(clipAtan(NAN)));
}

// The anti-aliasing divides differences of F2 by steps down to 1e-5, so F2 must be smooth to
// about 1e-12 of its value: its second divided difference at that step is f of the middle
// point, all through the bend.
TEST(VariClip, SecondAntiderivativeIsSmoothEnoughForItsDividedDifferences)
{
    for (float c : {0.5f, 0.75f})
    {
        VariClip<ADAA2> clip;
        clip.threshold = c;
        const double h = 1e-5;
        for (double x = -12.0; x <= 12.0; x += 0.0137)
        {
            const double second = (clip.F2(x + h) - 2.0 * clip.F2(x) + clip.F2(x - h)) / (h * h);
            ASSERT_NEAR(second, clip.f(x), 2e-3) << c << " " << x;
        }
    }
}
} // namespace
