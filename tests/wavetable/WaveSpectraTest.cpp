#include "wavetable/WaveSpectra.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

using namespace WaveAnalysis;

namespace
{
std::string failureOf(auto&& f)
{
    try
    {
        f();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "";
}

TEST(WaveFFT, TransformsFollowTheScalingConventions)
{
    WaveFFT fft;
    const Eigen::Index n = 12;
    Vector x(n);
    for (Eigen::Index i = 0; i < n; ++i)
        x[i] = std::cos(2.0 * std::numbers::pi * 2.0 * static_cast<double>(i) / n); // bin 2

    const ComplexVector raw = fft.rfftForward(x, WaveFFT::Scaling::None);
    ASSERT_EQ(raw.size(), n / 2 + 1);
    EXPECT_NEAR(raw[2].real(), n / 2.0, 1e-12);
    EXPECT_NEAR(std::abs(raw[1]), 0.0, 1e-12);
    const ComplexVector ortho = fft.rfftForward(x, WaveFFT::Scaling::Orthonormal);
    EXPECT_NEAR(ortho[2].real(), n / 2.0 / std::sqrt(static_cast<double>(n)), 1e-12);

    // The inverse of an unscaled forward transform is the sequence itself.
    EXPECT_LT((fft.rfftInverse(raw) - x).cwiseAbs().maxCoeff(), 1e-12);

    // The complex transform has the positive exponent and no scaling.
    ComplexVector delta = ComplexVector::Zero(8);
    delta[1] = 1.0;
    const ComplexVector y = fft.ifft(delta);
    for (Eigen::Index i = 0; i < 8; ++i)
        EXPECT_NEAR(std::abs(y[i] - std::polar(1.0, 2.0 * std::numbers::pi * static_cast<double>(i) / 8.0)),
                    0.0, 1e-12);
}

TEST(WaveFFT, KeepsOnePlanPerKindAndLength)
{
    WaveFFT fft;
    for (int k = 0; k < 5; ++k)
    {
        fft.rfftForward(Vector::Ones(100), WaveFFT::Scaling::None);
        fft.rfftForward(Vector::Ones(100), WaveFFT::Scaling::Orthonormal);
        fft.ifft(ComplexVector::Ones(100));
    }
    EXPECT_EQ(fft.planCount(), 2u);
    fft.rfftForward(Vector::Ones(101), WaveFFT::Scaling::None);
    EXPECT_EQ(fft.planCount(), 3u);
}

TEST(HannWindow, IsSymmetricWithZeroEndsAndOneForASinglePoint)
{
    const Vector w = hannWindow(9);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_NEAR(w[8], 0.0, 1e-30);
    EXPECT_NEAR(w[4], 1.0, 1e-15);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(w[i], w[8 - i], 1e-15);
    const Vector one = hannWindow(1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], 1.0);
}

struct ResampleCase
{
    Eigen::Index from;
    Eigen::Index to;
};

class ResampleFourier : public testing::TestWithParam<ResampleCase>
{
};

// Three cycles of a cosine plus a sine at twice the rate are band-limited at every length in
// the table, so resampling must land on the same curve at the new sample positions.
TEST_P(ResampleFourier, LandsOnTheSamePeriodicCurve)
{
    const auto [from, to] = GetParam();
    auto curve = [](double t)
    { return std::cos(2.0 * std::numbers::pi * 3.0 * t) + 0.5 * std::sin(2.0 * std::numbers::pi * t); };
    Vector x(from);
    for (Eigen::Index i = 0; i < from; ++i)
        x[i] = curve(static_cast<double>(i) / from);
    WaveFFT fft;
    const Vector y = resampleFourier(fft, x, to);
    ASSERT_EQ(y.size(), to);
    for (Eigen::Index i = 0; i < to; ++i)
        EXPECT_NEAR(y[i], curve(static_cast<double>(i) / to), 1e-9) << i;
}

INSTANTIATE_TEST_SUITE_P(UpAndDownEvenAndOdd, ResampleFourier,
                         testing::Values(ResampleCase{16, 40}, ResampleCase{15, 40}, ResampleCase{16, 41},
                                         ResampleCase{40, 16}, ResampleCase{41, 15}, ResampleCase{40, 17},
                                         ResampleCase{64, 64}));

TEST(ResampleFourierSameLength, ReturnsTheSequenceUnchanged)
{
    WaveFFT fft;
    const Vector x = TestSignals::toVector(TestSignals::noise(97));
    const Vector y = resampleFourier(fft, x, 97);
    EXPECT_EQ(y, x);
    EXPECT_EQ(fft.planCount(), 0u);
}

// Each row's gain spread over its bins: the bins of one row add up to the row's power gain.
TEST(LoudnessWeights, SpreadEachRowsGainOverItsBins)
{
    const Vector w = get_AWeights(1024, 44100);
    ASSERT_EQ(w.size(), 1024);
    EXPECT_DOUBLE_EQ(w[0], std::pow(10.0, -85.4 / 10.0)); // bin 0 alone in the 6.3 Hz row
    EXPECT_DOUBLE_EQ(w[1], std::pow(10.0, -50.5 / 10.0)); // 21.5 Hz: alone in the 20 Hz row
    // The 1 kHz row takes the bins above the 800 Hz row's upper edge up to its own.
    const double spacing = 44100.0 / 2048.0;
    const double edge = std::pow(10.0, 0.05);
    Eigen::Index first = 0, last = 0;
    for (Eigen::Index k = 0; k < 1024; ++k)
    {
        const double f = spacing * static_cast<double>(k);
        if (f <= 800.0 * edge) first = k + 1;
        if (f <= 1000.0 * edge) last = k;
    }
    EXPECT_NEAR(w.segment(first, last - first + 1).sum(), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(w[first], w[last]);
}

TEST(LoudnessWeights, BinsAboveTwentyKilohertzAtFortyEightGetTheLastRow)
{
    const Vector w = get_AWeights(1024, 48000);
    const double spacing = 48000.0 / 2048.0;
    Eigen::Index first = 0;
    while (spacing * static_cast<double>(first) <= 20000.0 * std::pow(10.0, 0.05))
        ++first;
    const Eigen::Index count = 1024 - first;
    EXPECT_NEAR(w.tail(count).sum(), 1e-9, 1e-21);
    EXPECT_DOUBLE_EQ(w[first], 1e-9 / static_cast<double>(count));
}

TEST(LoudnessWeights, RatesBeyondTheTableFailWithTheIndexAssertion)
{
    EXPECT_EQ(failureOf([] { get_AWeights(1024, 240000); }),
              "Eigen assertion failed: index >= 0 && index < size()");
    EXPECT_EQ(failureOf([] { get_AWeights(1024, 192000); }), "");
}

TEST(PeriodSpectra, EveryColumnPeaksAtOneAndNothingFallsBelowTheFloor)
{
    // A period each of a sine, a saw, silence, one sample, and one longer than the frame.
    const auto saw = TestSignals::saw(300.0, 3000);
    auto x = TestSignals::concat(TestSignals::sine(300.0, 147),
                                 std::vector<double>(saw.begin(), saw.begin() + 147));
    x = TestSignals::concat(x, std::vector<double>(200, 0.0));
    x = TestSignals::concat(x, {0.7});
    x = TestSignals::concat(x, saw);
    const std::vector<Period> periods{{0, 147}, {147, 294}, {294, 494}, {494, 495}, {495, 3495}};
    WaveFFT fft;
    const Matrix s = periodSpectra(fft, TestSignals::toVector(x), periods, 256);
    ASSERT_EQ(s.rows(), 256);
    ASSERT_EQ(s.cols(), 5);
    EXPECT_TRUE(s.allFinite());
    EXPECT_GE(s.minCoeff(), 1e-7);
    for (Eigen::Index c : {0, 1, 3, 4})
        EXPECT_DOUBLE_EQ(s.col(c).maxCoeff(), 1.0) << c;
    EXPECT_TRUE((s.col(2).array() == 1e-7).all()) << "a silent period stays at the floor";
    // A one-sample period keeps its sample (window weight 1): a flat spectrum.
    EXPECT_NEAR(s.col(3).minCoeff(), 1.0, 1e-12);
}

TEST(PeriodSpectra, APeriodPastTheSignalFailsWithTheBlockAssertion)
{
    WaveFFT fft;
    const Vector x = TestSignals::toVector(TestSignals::sine(300.0, 1000));
    const std::string failure = failureOf([&] { periodSpectra(fft, x, {{0, 500}, {500, 1001}}, 256); });
    EXPECT_EQ(failure.rfind("Eigen assertion failed: startRow >= 0 && blockRows >= 0", 0), 0u) << failure;
}
} // namespace
