// The spectral acceptance of chaotic renders (SpectralAcceptance.h) on a note built here: it
// accepts a render that stays inside every limit and names the measure a render leaves just
// past its limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/modules/SpectralAcceptance.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr double kSpectralPi = 3.14159265358979323846;
constexpr std::size_t kRelease = 48000; // 1 s held
constexpr std::size_t kLength = 60000;  // and a quarter second of release

struct Note
{
    double gainDb = 0.0;
    double cents = 0.0;
    double attackShiftMs = 0.0;
    double releaseShiftMs = 0.0;
    double tone = 0.0; // amplitude of a tone added at 3050 Hz, between two harmonics
};

// The harmonics of 100 Hz up to 20 kHz falling by 1/k, a 10 ms linear attack, a 50 ms
// exponential release.
std::vector<float> render(const Note& n)
{
    std::vector<float> x(kLength);
    const double f = 100.0 * std::exp2(n.cents / 1200.0);
    const double gain = std::pow(10.0, n.gainDb / 20.0);
    const double attackStart = n.attackShiftMs * 0.001 * kRate;
    const double releaseStart = static_cast<double>(kRelease) + n.releaseShiftMs * 0.001 * kRate;
    for (std::size_t i = 0; i < kLength; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        double s = 0.0;
        for (int k = 1; k <= 200; ++k)
            s += std::sin(2.0 * kSpectralPi * f * k * t) / k;
        s += n.tone * std::sin(2.0 * kSpectralPi * 3050.0 * t);
        const double di = static_cast<double>(i);
        double env = std::clamp((di - attackStart) / (0.01 * kRate), 0.0, 1.0);
        if (di > releaseStart) env *= std::exp(-(di - releaseStart) / (0.05 * kRate));
        x[i] = static_cast<float>(0.2 * gain * env * s);
    }
    return x;
}

struct ComparisonCase
{
    const char* name;
    Note note;
    const char* fails; // the measure named in the failure; null: accepted
};

void PrintTo(const ComparisonCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpectralComparison : public ::testing::TestWithParam<ComparisonCase>
{
};
} // namespace

TEST_P(SpectralComparison, AcceptsInsideTheLimitsAndNamesWhatLeavesThem)
{
    const ComparisonCase& c = GetParam();
    static const std::vector<float> kept = render({});
    const std::vector<float> now = render(c.note);
    const std::string failures =
        SpectralAcceptance::compare({kept, kRate, kRelease}, {now, kRate, kRelease}, 100.0);
    if (!c.fails)
        EXPECT_EQ(failures, "") << c.name;
    else
        EXPECT_NE(failures.find(c.fails), std::string::npos) << c.name << ": " << failures;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SpectralComparison,
    ::testing::Values(ComparisonCase{"same", {}, nullptr},
                      ComparisonCase{"inside_every_limit", {0.3, 0.5, 0.5, 0.5, 0.0}, nullptr},
                      ComparisonCase{"louder", {0.7, 0.0, 0.0, 0.0, 0.0}, "level"},
                      ComparisonCase{"sharper", {0.0, 2.0, 0.0, 0.0, 0.0}, "pitch"},
                      ComparisonCase{"late_attack", {0.0, 0.0, 2.0, 0.0, 0.0}, "attack"},
                      ComparisonCase{"late_release", {0.0, 0.0, 0.0, 2.0, 0.0}, "release"},
                      ComparisonCase{"tone_in_one_band", {0.0, 0.0, 0.0, 0.0, 0.1}, "band 3175 Hz"}),
    [](const ::testing::TestParamInfo<ComparisonCase>& info) { return info.param.name; });
