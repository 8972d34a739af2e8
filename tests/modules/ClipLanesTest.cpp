#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "modules/ClipLanes.h"
#include "modules/SvfCore.h"
#include "simd/SimdPath.h"

namespace
{
// Distance in units of the last place of `want`.
double ulpsBetween(double got, double want)
{
    if (got == want) return 0.0;
    const double a = std::fabs(want);
    return std::fabs(got - want) / (std::nextafter(a, INFINITY) - a);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Restores the register path in use before when a test leaves.
class RegisterPaths : public ::testing::Test
{
protected:
    void TearDown() override { Simd::choose(was); }
    Simd::Path was = Simd::path();
};

// The plain double's logarithm against the library's, over ranges that cross the reduction's
// edges (near sqrt(2) and 1/sqrt(2), around 1, across powers of two) and the whole exponent
// range, and what it gives at the values outside the positive normals.
TEST(ClipMath, LogarithmIsWithinOneUnitInTheLastPlace)
{
    struct Range
    {
        double from, to;
    };
    const Range ranges[] = {{1e-300, 1e300}, {0.5, 2.0},  {0.9999, 1.0001}, {1.38, 1.45},      {0.69, 0.72},
                            {3.0, 20.0},     {3.0, 3.01}, {1e6, 1e9},       {1e-320, 2.3e-308}};
    std::mt19937_64 random(7);
    for (const auto& r : ranges)
    {
        std::uniform_real_distribution<double> at(std::log(r.from), std::log(r.to));
        for (int i = 0; i < 40000; ++i)
        {
            const double x = i % 2 ? std::exp(at(random)) : r.from + (r.to - r.from) * (i / 40000.0);
            ASSERT_LE(ulpsBetween(clipLog(x), std::log(x)), 1.0) << x;
        }
    }
    struct Edge
    {
        double x, want;
    };
    const Edge edges[] = {{1.0, 0.0},
                          {2.0, M_LN2},
                          {0.5, -M_LN2},
                          {M_E, 1.0},
                          {DBL_MIN, std::log(DBL_MIN)},
                          {DBL_MAX, std::log(DBL_MAX)},
                          {DBL_TRUE_MIN, std::log(DBL_TRUE_MIN)},
                          {std::nextafter(1.0, 2.0), std::log(std::nextafter(1.0, 2.0))},
                          {std::nextafter(1.0, 0.0), std::log(std::nextafter(1.0, 0.0))},
                          {0.0, -INFINITY},
                          {-0.0, -INFINITY},
                          {INFINITY, INFINITY}};
    for (const auto& e : edges)
        EXPECT_LE(ulpsBetween(clipLog(e.x), e.want), 1.0) << e.x;
    EXPECT_TRUE(std::signbit(clipLog(1.0)) == false);
    for (double x : {-1.0, -DBL_MIN, -static_cast<double>(INFINITY), static_cast<double>(NAN)})
        EXPECT_TRUE(std::isnan(clipLog(x))) << x;
}

// The clipper's logarithm of d^2 + 3 skips logOf's tests for zero, negative and subnormal
// inputs: from 3 up (across the reduction's edges and powers of two), at +inf and at NaN it
// gives logOf's bits.
TEST(ClipMath, LogarithmFromThreeUpEqualsTheFullOne)
{
    std::vector<double> values = {3.0, std::nextafter(3.0, 4.0), 4.0, std::nextafter(4.0, 3.0), 5.656854249492381,
                                  5.7, 8.0, 1e300, DBL_MAX, INFINITY, NAN};
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> d(0.0, 40.0);
    while (values.size() < 20000)
    {
        const double v = d(random);
        values.push_back(v * v + 3.0);
    }
    for (double x : values)
        ASSERT_TRUE(sameBits(ClipMath::logOfAtLeastThree(x), clipLog(x))) << x;
}

// The register forms of the logarithm and the arc tangent give the plain double's bits in
// every lane on both paths, edge values included.
TEST_F(RegisterPaths, LogarithmAndArcTangentLanesEqualThePlainDouble)
{
    std::vector<double> values = {0.0,     -0.0,   1.0,     -1.0,    DBL_MIN, DBL_TRUE_MIN, 1e-310,
                                  DBL_MAX, 3.0,    M_SQRT2, 0.66,    0.6600000000000001,    2.41421356237309504880,
                                  2.4142135623730954, INFINITY, -INFINITY, NAN, 1e-300, 1e300, 0.70461055454929589};
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    while (values.size() < 4096)
        values.push_back(std::exp(exponent(random)));
    const int n = static_cast<int>(values.size());
    alignas(32) static double in[4096], narrow[4096], wide[4096];
    std::copy(values.begin(), values.end(), in);
    const bool haveAvx2 = Simd::chooseWide(true); // without it the wide form is not called
    for (int which : {0, 1})
    {
        clipMapSse2(which, in, narrow, n);
        if (haveAvx2)
            clipMapAvx2(which, in, wide, n);
        else
            std::copy(narrow, narrow + n, wide);
        for (int i = 0; i < n; ++i)
        {
            // The arc tangent's domain is x >= 0 and NaN.
            if (which == 1 && (in[i] < 0.0 || std::signbit(in[i]))) continue;
            const double plain = which == 0 ? clipLog(in[i]) : clipAtan(in[i]);
            ASSERT_TRUE(sameBits(narrow[i], plain)) << which << " " << in[i] << " " << narrow[i] << " " << plain;
            ASSERT_TRUE(sameBits(wide[i], plain)) << which << " " << in[i] << " " << wide[i] << " " << plain;
        }
    }
    if (!haveAvx2) GTEST_SKIP() << "no AVX2 on this processor: only the SSE2 form was checked";
}

// Clippers stepped in lanes give each clipper's own scaledClip bit for bit, on both register
// paths, for every count of lanes and with a register started part way (the lanes between
// and after rest at zero), through signals that stay linear, bend, hold still (the midpoint
// formulas), jump, and sit at zero beside bending lanes; their histories come back as the
// clippers' own.
TEST_F(RegisterPaths, LanesClipAsEachClipperAlone)
{
    struct Setting
    {
        float level, threshold;
    };
    const Setting settings[] = {{1.0f, 0.5f}, {2.0f, 0.75f}};
    const auto signal = [](int lane, int i)
    {
        const float t = static_cast<float>(i);
        const float amplitude = 0.3f + 0.7f * static_cast<float>(lane % 5);
        if (lane == 2 && i > 1500) return 0.0f;                   // silent beside the others
        // held: the midpoint formulas; lane 0 holds zeros of either sign (the silent shortcut)
        if (i % 97 < 9) return lane == 0 && i % 2 ? -0.0f : 0.25f * static_cast<float>(lane);
        if (i % 211 == 0) return lane % 2 ? 40.0f : -40.0f;     // a jump far into the bend
        return amplitude * std::sin(0.031f * t * static_cast<float>(1 + lane % 3)) + 0.01f * std::sin(1.7f * t);
    };
    for (bool avx2 : {false, true})
    {
        Simd::chooseWide(avx2);
        for (int count : {1, 2, 3, 5, 8, 13, 16})
        {
            std::vector<VariClip<ADAA2>> alone(count), joined(count);
            std::vector<int> at(count);
            ClipLanes lanes;
            for (int l = 0; l < count; ++l)
            {
                if (count <= 8 && l == (count + 1) / 2) lanes.startRegister();
                at[l] = lanes.add(joined[l], settings[l % 2].level, settings[l % 2].threshold);
            }
            for (int i = 0; i < 3000; ++i)
            {
                for (int l = 0; l < count; ++l)
                    lanes.setInput(at[l], signal(l, i));
                lanes.step();
                for (int l = 0; l < count; ++l)
                {
                    const float want = alone[l].scaledClip(signal(l, i), settings[l % 2].level, settings[l % 2].threshold);
                    const float got = lanes.output(at[l]);
                    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                        << "avx2 " << avx2 << " count " << count << " lane " << l << " sample " << i << " " << got
                        << " " << want;
                }
            }
            for (int l = 0; l < count; ++l)
            {
                lanes.setHistoryTo(at[l], joined[l]);
                const ClipMath::History<double> a = alone[l].history(), b = joined[l].history();
                EXPECT_TRUE(sameBits(a.x1, b.x1) && sameBits(a.x2, b.x2) && sameBits(a.P, b.P) && sameBits(a.D, b.D))
                    << count << " " << l;
            }
        }
    }
}
// Clippers stepped many samples at a time (stepAhead, the bending lanes of all the samples
// packed together) give the bits of the same clippers stepped one sample at a time, on both
// register paths, for every count of lanes, a register started part way or one threshold for
// every lane, runs of any length, and inputs that bend in one lane at a time or in all, hold
// still, jump, sit at zero, and turn infinite or NaN.
TEST_F(RegisterPaths, LanesSteppedAheadClipAsSampleBySample)
{
    const auto signal = [](int lane, int i)
    {
        const float t = static_cast<float>(i);
        if (lane == 2 && i > 1500) return 0.0f;
        if (i % 97 < 9) return lane == 0 && i % 2 ? -0.0f : 0.25f * static_cast<float>(lane);
        if (i % 211 == 0) return lane % 2 ? 40.0f : -40.0f;
        if (lane == 1 && i == 2500) return INFINITY;
        if (lane == 4 && i == 2600) return NAN;
        // Each lane crosses its threshold at its own times, now and then all together.
        const float amplitude = i % 800 < 400 ? 0.3f + 0.2f * static_cast<float>(lane % 5) : 1.6f;
        return amplitude * std::sin(0.031f * t * static_cast<float>(1 + lane % 3) + static_cast<float>(lane)) +
               0.01f * std::sin(1.7f * t);
    };
    constexpr int kStride = ClipLanes::kMaxLanes;
    for (bool avx2 : {false, true})
    {
        Simd::chooseWide(avx2);
        for (int count : {1, 2, 3, 5, 8, 13, 16})
            for (int run : {1, 3, 4, 16})
                // Alternating thresholds with a register started part way, or one threshold for
                // every lane (a group's clippers, whose bending lanes share their terms).
                for (bool oneThreshold : {false, true})
                {
                    std::vector<VariClip<ADAA2>> clips(count);
                    ClipLanes plain, ahead;
                    for (int l = 0; l < count; ++l)
                    {
                        if (!oneThreshold && count <= 8 && l == (count + 1) / 2)
                        {
                            plain.startRegister();
                            ahead.startRegister();
                        }
                        const bool second = !oneThreshold && l % 2;
                        const float level = second ? 2.0f : 1.0f, threshold = second ? 0.75f : 0.5f;
                        plain.add(clips[l], level, threshold);
                        ahead.add(clips[l], level, threshold);
                    }
                    const int size = plain.size();
                    float in[ClipLanes::kMaxAhead][kStride] = {}, want[ClipLanes::kMaxAhead][kStride] = {},
                          got[ClipLanes::kMaxAhead][kStride] = {};
                    for (int i = 0; i + run <= 3000; i += run)
                    {
                        for (int j = 0; j < run; ++j)
                        {
                            for (int l = 0; l < size; ++l)
                                in[j][l] = signal(l, i + j);
                            plain.setInputs(0, in[j], size);
                            plain.step();
                            plain.outputs(0, want[j], size);
                        }
                        ahead.stepAhead(in[0], got[0], kStride, run);
                        for (int j = 0; j < run; ++j)
                            for (int l = 0; l < size; ++l)
                                ASSERT_TRUE(sameBits(got[j][l], want[j][l]))
                                    << "avx2 " << avx2 << " count " << count << " run " << run << " one threshold "
                                    << oneThreshold << " lane " << l << " sample " << i + j << " " << got[j][l]
                                    << " " << want[j][l];
                    }
                    for (int l = 0; l < size; ++l)
                    {
                        VariClip<ADAA2> a, b;
                        plain.setHistoryTo(l, a);
                        ahead.setHistoryTo(l, b);
                        const ClipMath::History<double> ha = a.history(), hb = b.history();
                        EXPECT_TRUE(sameBits(ha.x1, hb.x1) && sameBits(ha.x2, hb.x2) && sameBits(ha.P, hb.P) &&
                                    sameBits(ha.D, hb.D))
                            << avx2 << " " << count << " " << run << " " << oneThreshold << " " << l;
                    }
                }
    }
}
// Lanes at rest fed zeros of either sign (a feedback held at zero) step to the bits step gives
// them, histories included; any lane fed something else (a NaN included), or not at rest
// for the two samples after, sends the step back to step. Both register paths, every count
// of lanes, and a lane whose negative level turns its zeros' signs over on the way out.
TEST_F(RegisterPaths, LanesAtRestStepAsStepDoes)
{
    for (int run = 0; run < 4; ++run)
    {
        const bool avx2 = run % 2 != 0, negativeLevel = run >= 2;
        Simd::chooseWide(avx2);
        for (int count : {1, 2, 3, 4, 5, 8, 11, 16})
        {
            std::vector<VariClip<ADAA2>> clips(count);
            ClipLanes plain, rest;
            for (int l = 0; l < count; ++l)
            {
                const float level = (l % 2 ? 2.0f : 1.0f) * (negativeLevel && l == count / 2 ? -1.0f : 1.0f);
                plain.add(clips[l], level, l % 2 ? 0.75f : 0.5f);
                rest.add(clips[l], level, l % 2 ? 0.75f : 0.5f);
            }
            std::mt19937 random(static_cast<unsigned>(count));
            int atRest = 0, refused = 0;
            for (int i = 0; i < 4000; ++i)
            {
                float in[ClipLanes::kMaxLanes], want[ClipLanes::kMaxLanes], got[ClipLanes::kMaxLanes];
                for (int l = 0; l < count; ++l)
                {
                    in[l] = random() % 2 ? -0.0f : 0.0f;
                    if (i % 300 == 7 && l == i % count) in[l] = 0.4f;   // a lane wakes up
                    if (i % 700 == 9 && l == count - 1) in[l] = 1e-30f; // tiny, still not zero
                    if (i == 2222 && l == 0) in[l] = NAN;
                }
                plain.setInputs(0, in, count);
                plain.step();
                plain.outputs(0, want, count);
                const bool fast = rest.stepAtRest(in, got);
                ++(fast ? atRest : refused);
                if (!fast)
                {
                    rest.setInputs(0, in, count);
                    rest.step();
                    rest.outputs(0, got, count);
                }
                for (int l = 0; l < count; ++l)
                    ASSERT_TRUE(std::memcmp(&got[l], &want[l], sizeof got[l]) == 0 ||
                                (std::isnan(got[l]) && std::isnan(want[l])))
                        << "avx2 " << avx2 << " count " << count << " lane " << l << " sample " << i << " " << got[l]
                        << " " << want[l];
                for (int l = 0; l < count; ++l)
                {
                    VariClip<ADAA2> a, b;
                    plain.setHistoryTo(l, a);
                    rest.setHistoryTo(l, b);
                    const ClipMath::History<double> ha = a.history(), hb = b.history();
                    ASSERT_TRUE(std::memcmp(&ha.x1, &hb.x1, sizeof ha.x1) == 0 &&
                                std::memcmp(&ha.x2, &hb.x2, sizeof ha.x2) == 0 &&
                                std::memcmp(&ha.P, &hb.P, sizeof ha.P) == 0 && sameBits(ha.D, hb.D))
                        << "avx2 " << avx2 << " count " << count << " lane " << l << " sample " << i;
                }
            }
            EXPECT_GT(atRest, 3000) << count;
            EXPECT_GT(refused, 10) << count;
        }
    }
}
} // namespace
