#include "wavetable/WavePeriods.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace WaveAnalysis;

namespace
{
Segmentation cut(const std::vector<double>& x, double tolerance = 0.04)
{
    WaveFFT fft;
    testing::internal::CaptureStdout(); // the zero-window lines of silent stretches
    Segmentation s = segmentPeriods(fft, TestSignals::toVector(x), 44100, tolerance);
    testing::internal::GetCapturedStdout();
    return s;
}

void expectContiguousInside(const Segmentation& s, std::size_t n)
{
    ASSERT_EQ(s.periods.size(), s.voiced.size());
    for (std::size_t k = 0; k < s.periods.size(); ++k)
    {
        EXPECT_LT(s.periods[k].first, s.periods[k].second) << k;
        EXPECT_LE(s.periods[k].second, n) << k;
        if (k > 0)
        {
            EXPECT_LT(s.periods[k - 1].first, s.periods[k].first) << k;
        }
    }
}

struct SteadyCase
{
    const char* kind;
    double hz;
};

class SteadyTone : public testing::TestWithParam<SteadyCase>
{
};

// Most periods are the cycle's length rounded; boundary matching walks some ends a few
// samples on towards the sample nearest the period's first one, and stores them two further.
TEST_P(SteadyTone, SegmentsIntoVoicedPeriodsOfItsLength)
{
    const auto [kind, hz] = GetParam();
    const std::size_t n = 44100;
    const auto x = std::string(kind) == "saw" ? TestSignals::saw(hz, n) : TestSignals::sine(hz, n);
    const Segmentation s = cut(x);
    expectContiguousInside(s, n);
    const double period = 44100.0 / hz;
    ASSERT_GT(s.periods.size(), static_cast<std::size_t>(0.9 * n / period));
    std::vector<double> lengths;
    for (std::size_t k = 0; k < s.periods.size(); ++k)
    {
        const double length = static_cast<double>(s.periods[k].second - s.periods[k].first);
        EXPECT_GE(length, std::floor(period) - 1.0) << k;
        EXPECT_LE(length, std::ceil(period) + 6.0) << k;
        EXPECT_TRUE(s.voiced[k]) << k;
        lengths.push_back(length);
    }
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    EXPECT_NEAR(lengths[lengths.size() / 2], period, 1.0);
}

INSTANTIATE_TEST_SUITE_P(SawsAndSines, SteadyTone,
                         testing::Values(SteadyCase{"saw", 110.0}, SteadyCase{"saw", 233.0},
                                         SteadyCase{"saw", 1000.0}, SteadyCase{"sine", 440.0}));

TEST(PeriodSegmentation, ChirpPeriodsFollowTheGlide)
{
    const std::size_t n = 88200;
    const auto x = TestSignals::chirp(110.0, 440.0, n);
    const Segmentation s = cut(x);
    expectContiguousInside(s, n);
    for (std::size_t k = 0; k < s.periods.size(); ++k)
    {
        const auto [start, end] = s.periods[k];
        const double expected =
            44100.0 / TestSignals::chirpHz(110.0, 440.0, n, 0.5 * static_cast<double>(start + end));
        EXPECT_NEAR(static_cast<double>(end - start), expected, 0.05 * expected + 2.0) << k;
    }
}

TEST(PeriodSegmentation, UnpitchedSignalStartsWithUnvoicedPeriodsOf2048)
{
    const Segmentation s = cut(TestSignals::clickedSilence(30000));
    ASSERT_GE(s.periods.size(), 4u);
    EXPECT_EQ(s.periods[0], Period(0, 2048));
    EXPECT_EQ(s.periods[1], Period(2048, 4096));
    EXPECT_TRUE(std::none_of(s.voiced.begin(), s.voiced.end(), [](bool v) { return v; }));
    for (const Period& p : s.periods)
        EXPECT_EQ(p.second - p.first, 2048u);

    const Segmentation noisy = cut(TestSignals::noise(30000));
    ASSERT_GE(noisy.periods.size(), 2u);
    EXPECT_FALSE(noisy.voiced[0]);
    EXPECT_NEAR(static_cast<double>(noisy.periods[0].second - noisy.periods[0].first), 2048.0, 8.0);
}

struct ShortCase
{
    std::size_t n;
    std::vector<Period> periods;
};

class ShortSignal : public testing::TestWithParam<ShortCase>
{
};

// Up to seven samples the main loop never runs: the tail alone cuts rnd(N/4)-sample periods,
// unvoiced. A constant signal keeps boundary matching out of the way.
TEST_P(ShortSignal, IsCutByTheTailAlone)
{
    const ShortCase c = GetParam();
    const Segmentation s = cut(std::vector<double>(c.n, 1.0));
    EXPECT_EQ(s.periods, c.periods);
    EXPECT_TRUE(std::none_of(s.voiced.begin(), s.voiced.end(), [](bool v) { return v; }));
}

INSTANTIATE_TEST_SUITE_P(UpToSevenSamples, ShortSignal,
                         testing::Values(ShortCase{2, {{0, 1}}}, ShortCase{4, {{0, 1}, {1, 2}, {2, 3}}},
                                         ShortCase{5, {{0, 1}, {1, 2}, {2, 3}}},
                                         ShortCase{7, {{0, 2}, {2, 4}, {4, 6}}}));

TEST(PeriodSegmentation, MatchingMovesEndsForwardAndStartsBack)
{
    // Seven samples: tail periods (0,2), (2,4), (4,6). The second one's end walks to the last
    // sample, where it is stored past the signal; the third one's start walks back one.
    const std::vector<double> x{1.0, 1.0, 1.0, 0.95, 0.0, 0.5, 0.9};
    const Segmentation s = cut(x);
    EXPECT_EQ(s.periods, (std::vector<Period>{{0, 2}, {2, 8}, {3, 6}}));
}

TEST(PeriodSegmentation, AlignmentNeedsATolerance)
{
    // A cycle of 189.27 samples: the rounded estimates drift against it until a pass shifts.
    const auto x = TestSignals::saw(233.0, 20000);
    const Segmentation aligned = cut(x, 0.04);
    const Segmentation plain = cut(x, 0.0);
    expectContiguousInside(aligned, x.size());
    expectContiguousInside(plain, x.size());
    EXPECT_NE(aligned.periods, plain.periods);
}
} // namespace
