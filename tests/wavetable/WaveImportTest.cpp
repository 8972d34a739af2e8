#include "wavetable/WaveImport.h"

#include "DovuvUzuzuzuFrame/AM_AudioBuffer.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "wavetable/WaveAnalyzer.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
void quiet(const char*) {}

class WaveImportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        previous_ = AM_STD::LogTesting::setDebuggerSink(&quiet);
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStdout();
        AM_STD::LogTesting::setDebuggerSink(previous_);
    }

    static std::vector<float> floats(const std::vector<double>& x)
    {
        return std::vector<float>(x.begin(), x.end());
    }

    AM_STD::LogTesting::DebuggerSink previous_ = nullptr;
};

TEST_F(WaveImportTest, UpToTenThousandSamplesAreOneCurveWithoutAnalysis)
{
    struct Case
    {
        std::size_t samples;
        bool analysed;
    };
    for (const Case c : {Case{10000, false}, Case{10001, true}})
    {
        const std::vector<float> wave = floats(TestSignals::saw(220.0, c.samples, 0.25));
        const WaveImportResult r = WaveImport::run(wave, 44100, WaveImportSettings());
        ASSERT_TRUE(r.ok) << c.samples << ": " << r.error;
        EXPECT_EQ(r.analysed, c.analysed) << c.samples;
        if (!c.analysed)
        {
            ASSERT_EQ(r.frames.size(), 1u);
            ASSERT_EQ(r.frames[0].samples.size(), c.samples);
            float inputPeak = 0.0f;
            for (const float v : wave)
                inputPeak = std::max(inputPeak, std::abs(v));
            double peak = 0.0;
            for (std::size_t i = 0; i < c.samples; ++i)
            {
                peak = std::max(peak, std::abs(r.frames[0].samples[i]));
                EXPECT_NEAR(r.frames[0].samples[i], static_cast<double>(wave[i]) / inputPeak, 1e-12) << i;
            }
            EXPECT_DOUBLE_EQ(peak, 1.0);
        }
        else
        {
            EXPECT_EQ(r.frames.size(), 10u);
        }
    }
}

// One case a dissimilarity mode: each analyses seconds of a recording, so the shards of the
// binary share them out.
class WaveImportModeTest : public WaveImportTest, public testing::WithParamInterface<int>
{
};

TEST_P(WaveImportModeTest, AnalysedFramesComeInOrderOfTheirPlaceInTheRecording)
{
    AM_AudioBuffer buffer(3 * 44100, 2, 0); // no rate: analysed as 44.1 kHz
    const auto chirp = TestSignals::chirp(110.0, 660.0, 3 * 44100);
    std::copy(chirp.begin(), chirp.end(), buffer.channel(0));
    std::fill_n(buffer.channel(1), 3 * 44100, 0.0f); // only the first channel counts
    const int mode = GetParam();
    WaveImportSettings settings;
    settings.dissimilarity = mode;
    settings.maxFrames = 16;
    const WaveImportResult r = WaveImport::run(buffer, settings);
    ASSERT_TRUE(r.ok) << mode << ": " << r.error;
    ASSERT_FALSE(r.frames.empty());
    EXPECT_LE(r.frames.size(), 16u);
    EXPECT_TRUE(std::is_sorted(r.frames.begin(), r.frames.end(),
                               [](const auto& a, const auto& b) { return a.position < b.position; }))
        << mode;
    for (const WaveImportFrame& f : r.frames)
    {
        EXPECT_GE(f.position, 0);
        EXPECT_LE(f.position, 100);
    }
    // A glide up: the later a frame, the shorter its cycle.
    EXPECT_GT(r.frames.front().samples.size(), r.frames.back().samples.size()) << mode;
}

INSTANTIATE_TEST_SUITE_P(EveryDissimilarity, WaveImportModeTest, testing::Range(0, 5));

TEST_F(WaveImportTest, FailuresAreReportedWithTheirReasonAndNoFrames)
{
    struct Case
    {
        std::vector<float> samples;
        const char* reason;
    };
    std::vector<float> infinite(20000, 0.0f);
    infinite[700] = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        // Silence is not scaled into NaNs on the way: the analysis names it as silence.
        {std::vector<float>(20000, 0.0f), WaveAnalyzer::kSilence},
        {infinite, WaveAnalyzer::kNotFinite},
    };
    for (const Case& c : cases)
    {
        const WaveImportResult r = WaveImport::run(c.samples, 44100, WaveImportSettings());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.frames.empty());
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

std::vector<float> noisySaw(double hz, double noise, std::uint32_t seed = 7)
{
    const std::size_t n = 44100;
    std::vector<double> x = TestSignals::saw(hz, n, 0.5);
    const std::vector<double> w = TestSignals::noise(n, seed);
    for (std::size_t i = 0; i < n; ++i)
        x[i] += noise * w[i];
    return std::vector<float>(x.begin(), x.end());
}

// With enough noise the analysis still finds "periods", thousands of samples long and of no
// use as a cycle; those fail, while a tone the noise leaves recognisable passes.
struct NoisyTone
{
    double hz;
    double noise;
    bool ok;
};

class WaveImportNoiseTest : public WaveImportTest, public testing::WithParamInterface<NoisyTone>
{
};

TEST_P(WaveImportNoiseTest, PeriodsThatDoNotRepeatFailTheImport)
{
    const NoisyTone c = GetParam();
    const WaveImportResult r = WaveImport::run(noisySaw(c.hz, c.noise), 44100, WaveImportSettings());
    EXPECT_EQ(r.ok, c.ok) << c.hz << " Hz, noise " << c.noise << ": " << r.error;
    if (c.ok)
    {
        EXPECT_GE(r.periodStrength, WaveImport::kMinPeriodStrength) << c.hz;
        return;
    }
    EXPECT_TRUE(r.frames.empty());
    EXPECT_LT(r.periodStrength, WaveImport::kMinPeriodStrength) << c.hz;
    EXPECT_NE(r.error.find("the periods found do not repeat"), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(SawsInNoise, WaveImportNoiseTest,
                         testing::Values(NoisyTone{110.0, 0.2, true}, NoisyTone{440.0, 0.05, true},
                                         NoisyTone{110.0, 0.5, false}, NoisyTone{440.0, 0.5, false}));

// Under noise about as loud as the saw itself the analysis finds voiced "periods" of 4 to
// 30 Hz, which repeat well enough (a long stretch of the tone correlates with the next) but
// are no cycle of it: longer than any the pitch search looks for, they fail with their length.
// Clean tones down to the lowest searched pitches, and lightly noisy ones, are cycles.
struct PeriodLengthCase
{
    double hz;
    double noise;
    std::uint32_t seed;
    bool ok;
};

void PrintTo(const PeriodLengthCase& c, std::ostream* os)
{
    *os << c.hz << " Hz, noise " << c.noise << ", seed " << c.seed;
}

class WaveImportPeriodLengthTest : public WaveImportTest, public testing::WithParamInterface<PeriodLengthCase>
{
};

TEST_P(WaveImportPeriodLengthTest, PeriodsLongerThanTheLowestSearchedPitchFailTheImport)
{
    const PeriodLengthCase c = GetParam();
    const WaveImportResult r = WaveImport::run(noisySaw(c.hz, c.noise, c.seed), 44100, WaveImportSettings());
    EXPECT_EQ(r.ok, c.ok) << c.hz << " Hz, noise " << c.noise << ", seed " << c.seed << ": " << r.error;
    if (c.ok)
    {
        // Within a few percent of the tone (the noise shifts the periods' edges).
        EXPECT_NEAR(r.longestPeriodHz, c.hz, 0.1 * c.hz);
        return;
    }
    EXPECT_TRUE(r.frames.empty());
    EXPECT_GT(r.longestPeriodHz, 0.0);
    EXPECT_LT(r.longestPeriodHz, WaveImport::kLowestPitchHz);
    EXPECT_NE(r.error.find("longer than a cycle of the lowest pitch the analysis looks for (25 Hz)"),
              std::string::npos)
        << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    SawsInNoise, WaveImportPeriodLengthTest,
    testing::Values(PeriodLengthCase{55.0, 0.35, 7, false}, PeriodLengthCase{110.0, 0.35, 11, false},
                    PeriodLengthCase{220.0, 0.35, 42, false}, PeriodLengthCase{440.0, 0.35, 7, false},
                    PeriodLengthCase{30.0, 0.0, 1, true}, PeriodLengthCase{55.0, 0.0, 1, true},
                    PeriodLengthCase{110.0, 0.0, 1, true}, PeriodLengthCase{880.0, 0.0, 1, true},
                    PeriodLengthCase{110.0, 0.2, 23, true}));

TEST_F(WaveImportTest, TaskRunsTheImportOnItsOwnThreadAndCanBeCancelled)
{
    const std::vector<float> chirp = floats(TestSignals::chirp(110.0, 660.0, 44100));
    {
        WaveImportTask task(chirp, 44100, WaveImportSettings());
        const WaveImportResult& r = task.wait();
        const WaveImportResult direct = WaveImport::run(chirp, 44100, WaveImportSettings());
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.frames.size(), direct.frames.size());
        for (std::size_t k = 0; k < r.frames.size(); ++k)
            EXPECT_EQ(r.frames[k].samples, direct.frames[k].samples) << k;
        EXPECT_TRUE(task.finished());
        EXPECT_EQ(task.progress(), 1.0f);
    }
    // Half a minute of a dense tone: seconds of analysis, stopped as soon as it has begun.
    const std::vector<float> dense = floats(TestSignals::sine(440.0, 30 * 44100));
    WaveImportTask task(dense, 44100, WaveImportSettings());
    while (task.progress() == 0.0f && !task.finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    task.cancel();
    const WaveImportResult& r = task.wait();
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.frames.empty());
    EXPECT_EQ(r.error, WaveAnalysis::Cancelled::kText);
}

TEST(WaveImportSettingsMapping, ClampsTheEditorsSettings)
{
    struct Length
    {
        int precision;
        std::uint32_t length;
    };
    for (const Length c : {Length{-1, 256}, Length{0, 256}, Length{1, 512}, Length{2, 1024}, Length{3, 2048},
                           Length{4, 2048}, Length{40, 2048}})
        EXPECT_EQ(WaveImport::fftLength(c.precision), c.length) << c.precision;
    EXPECT_EQ(WaveImport::frameCount(1), 2u);
    EXPECT_EQ(WaveImport::frameCount(10), 10u);
    EXPECT_EQ(WaveImport::frameCount(17), 16u);
    EXPECT_EQ(WaveImport::mode(4), 4);
    EXPECT_EQ(WaveImport::mode(5), 0);
    EXPECT_EQ(WaveImport::mode(-1), 0);
}
} // namespace
