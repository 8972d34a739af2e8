#include "wavetable/WavePitch.h"

#include "Signals.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace WaveAnalysis;

namespace
{
struct PitchCase
{
    const char* kind;
    double hz;
};

class PitchOfTone : public testing::TestWithParam<PitchCase>
{
};

// The window the segmentation would give: three and a half periods of the lowest frequency.
TEST_P(PitchOfTone, FindsTheFractionalPeriodWithTheLowestFrequencyBelowTheTone)
{
    const PitchCase c = GetParam();
    const double fmin = 0.55 * c.hz;
    const auto n = static_cast<std::size_t>(std::ceil(3.5 * TestSignals::kRate / fmin));
    const auto x = std::string(c.kind) == "sine" ? TestSignals::sine(c.hz, n) : TestSignals::saw(c.hz, n);
    WaveFFT fft;
    const auto [hz, period] = detectPitchYin(fft, TestSignals::toVector(x), fmin, 44100);
    const double expected = TestSignals::kRate / c.hz;
    // The parabola fits a sine's dip closely; a saw's harmonics bend it a little more.
    const double tolerance = std::string(c.kind) == "sine" ? 0.02 : 0.1;
    EXPECT_NEAR(period, expected, tolerance) << c.kind << " " << c.hz;
    EXPECT_GT(std::abs(period - std::round(period)), 1e-6) << "an integer lag, not the vertex";
    EXPECT_NEAR(hz, TestSignals::kRate / period, 1e-9);
}

// Most periods lie 0.2 samples or more off the integer grid, where an integer lag fails.
INSTANTIATE_TEST_SUITE_P(SinesAndSaws, PitchOfTone,
                         testing::Values(PitchCase{"sine", 40.0}, PitchCase{"sine", 55.0},
                                         PitchCase{"sine", 110.0}, PitchCase{"sine", 440.0},
                                         PitchCase{"sine", 1000.0}, PitchCase{"sine", 1950.0},
                                         PitchCase{"sine", 2000.0}, PitchCase{"saw", 40.0},
                                         PitchCase{"saw", 55.0}, PitchCase{"saw", 110.0},
                                         PitchCase{"saw", 440.0}, PitchCase{"saw", 1000.0},
                                         PitchCase{"saw", 1950.0}, PitchCase{"saw", 2000.0}));

TEST(PitchDetection, ZeroWindowAnswersNoPitchAndSaysSoOnce)
{
    WaveFFT fft;
    TestLogCapture log;
    testing::internal::CaptureStdout();
    const auto result = detectPitchYin(fft, Vector::Zero(3000), 30.0, 44100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the host's console stays quiet";
    EXPECT_EQ(result, std::make_pair(0.0, 0.0));
    EXPECT_EQ(TestLogCapture::snapshot(), std::vector<std::string>{"No Pitch detected ( zero-array )"});
}

TEST(PitchDetection, WindowWithANonZeroEndIsNoZeroWindow)
{
    for (const bool atStart : {true, false})
    {
        Vector x = Vector::Zero(3000);
        (atStart ? x(0) : x(2999)) = 1e-300;
        WaveFFT fft;
        TestLogCapture log;
        testing::internal::CaptureStdout();
        detectPitchYin(fft, x, 30.0, 44100);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << atStart;
        EXPECT_EQ(TestLogCapture::countContaining("No Pitch detected"), 0) << atStart;
    }
}

TEST(PitchDetection, NoiseHasNoDipBelowTheLastThreshold)
{
    WaveFFT fft;
    const auto result = detectPitchYin(fft, TestSignals::toVector(TestSignals::noise(4000)), 30.0, 44100);
    EXPECT_EQ(result, std::make_pair(0.0, 0.0));
}

// A sine whose window holds less than two periods below the lowest frequency: L is capped by
// the window, and the result is still a pitch or none, never a read beyond the window.
TEST(PitchDetection, LagsStopAtTheWindowWhenTheLowestFrequencyIsBelowIt)
{
    WaveFFT fft;
    const auto x = TestSignals::sine(440.0, 300);
    const auto [hz, period] = detectPitchYin(fft, TestSignals::toVector(x), 1.0, 44100);
    EXPECT_NEAR(period, 44100.0 / 440.0, 0.05);
    EXPECT_GT(hz, 0.0);
}

TEST(PitchDetection, EmptyWindowFailsWithTheIndexAssertion)
{
    WaveFFT fft;
    try
    {
        detectPitchYin(fft, Vector(), 30.0, 44100);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Eigen assertion failed: index >= 0 && index < size()");
    }
}
} // namespace
