/*
 * Runs short wave scripts through AM_WavLoader::runScript and checks the return code, infoText and
 * the sample buffers they leave behind. A table of scripts with expected results comes first, then
 * single tests for seeding, progress, messages, moves, interpolation and normalizing. The
 * WaveScriptFormulas tests recompute the expected numbers in plain C++ and compare them with the
 * loader's output. Results are read straight from the loader's buffers, or through AM_FFT and
 * magnitudePhaseSpectrum1024 where bins matter. Several tests run one script after another on the
 * same loader, so their checks must follow the run they belong to.
 */
#include "DovuvUzuzuzuFrame/AM_SpectrumHelpers.h"
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"

#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The tests rely on this being 2048: the transforms are called with order 11 (2^11 = 2048),
// spectra have 1024 bins, and checks use 2047 as the last sample.
constexpr int N = AM_WavLoader::kFrameSize;
const double kTwoPi = 2.0 * std::acos(-1.0);

// Frames lie back to back in the buffer, so frame 3, sample 2047 is element 3 * 2048 + 2047 =
// 8191. There is no range check, so callers pass only frames that the buffer holds.
float at(const AM_WavLoader& l, int frame, int i)
{
    return l.mainBuffer[frame * N + i];
}

// Largest difference of a frame from a function of the sample number.
double deviation(const float* frame, const std::function<double(int)>& expected)
{
    double worst = 0.0;
    for (int i = 0; i < N; ++i)
        worst = std::max(worst, std::fabs(frame[i] - expected(i)));
    return worst;
}

// One row of the script table: the script, the frame limit of the run, the return code it must
// give and an optional look at the loader afterwards.
struct ScriptCase
{
    const char* script;
    int maxFrames;
    std::int32_t code;
    // May be null, for rows where the return code is the whole expectation. It gets the loader
    // after the run, also when the run failed, so it can check the message and what was already
    // written.
    std::function<void(const AM_WavLoader&)> check;
};

// The fixture is empty on purpose of isolation: each row builds its own loader in the test body,
// so no row sees buffers or messages of another.
class WaveScriptRun : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(WaveScriptRun, GivesItsResult)
{
    const ScriptCase& c = GetParam();
    auto loader = std::make_unique<AM_WavLoader>();
    AM_FrameLogCapture log;
    // EXPECT rather than ASSERT, so the row's check still runs after a wrong code and reports more
    // about what happened.
    EXPECT_EQ(loader->runScript(c.maxFrames, N, c.script, 0), c.code) << c.script << "\n" << loader->infoText;
    if (c.check) c.check(*loader);
}

// One full period per frame: i / N runs from 0 to 2047/2048, so the next frame would continue
// without a repeated sample.
const auto sine = [](int i) { return std::sin(kTwoPi * i / N); };

// Return codes pinned by the rows: 0 for a completed run, 8 for a command that is not known, 9 for
// a parse error or Lowest above Highest, 10 for the value 0/0 and 11 for 2*y+1. Out-of-range frame
// numbers are no error; they are limited.
INSTANTIATE_TEST_SUITE_P(
    Scripts, WaveScriptRun,
    ::testing::Values(
        ScriptCase{"// only a comment\n\n   /* and\nanother */\n", 256, 0,
                   [](const AM_WavLoader& l) {
                       // Spot check instead of every sample: the step of 997 shares no factor with
                       // 2048, so the 526 probes per buffer fall on different positions within the
                       // frames. ASSERT leaves the lambda at the first mismatch.
                       for (const float* b : {l.mainBuffer, l.aux1Buffer, l.aux2Buffer})
                           for (int i = 0; i < 256 * N; i += 997)
                               ASSERT_EQ(b[i], 0.0f);
                   }},
        ScriptCase{"Wave Value=sin(2*pi*phase)", 256, 0,
                   [](const AM_WavLoader& l) {
                       // First, inner and last frame: without Start and End the command has to
                       // fill the whole range of 256 frames.
                       for (int f : {0, 100, 255})
                           EXPECT_LT(deviation(l.mainBuffer + f * N, sine), 1e-6) << f;
                   }},
        ScriptCase{"Wave Value=100\nWave Target=Aux1 Value=-100", 4, 0,
                   [](const AM_WavLoader& l) {
                       // Stored samples are limited to -16 .. 16, so 100 becomes 16 and -100
                       // becomes -16. Frame 3, sample 2047 is the very last one of this run.
                       EXPECT_EQ(at(l, 3, 2047), 16.0f);
                       EXPECT_EQ(l.aux1Buffer[5], -16.0f);
                   }},
        ScriptCase{"Wave Value=0/0", 4, 10, nullptr},
        ScriptCase{"Wave Value=2*y+1", 4, 11,
                   [](const AM_WavLoader& l) { EXPECT_EQ(at(l, 0, 0), 0.0f); }}, // fails in the first pass
        ScriptCase{"Wave Value=sin(", 4, 9,
                   [](const AM_WavLoader& l) {
                       // The parentheses at the end hold the loader's scriptName, which no row of
                       // this table sets.
                       EXPECT_STREQ(l.infoText, "Error in Line 1: Parse error ()");
                   }},
        ScriptCase{"Info value=x\nSwap value=1", 4, 8,
                   [](const AM_WavLoader& l) {
                       EXPECT_STREQ(l.infoText, "Error in Line 2: ERROR: Unknown command: Swap ()");
                   }},
        // The reader counts a carriage return and a line feed as two lines.
        ScriptCase{"Info value=x\r\nSet value=1", 4, 8,
                   [](const AM_WavLoader& l) { EXPECT_EQ(std::strncmp(l.infoText, "Error in Line 3:", 16), 0); }},
        ScriptCase{"NumFrames value=0", 256, 0, [](const AM_WavLoader& l) { EXPECT_EQ(l.frameCount, 1); }},
        ScriptCase{"NumFrames value=1000", 256, 0, [](const AM_WavLoader& l) { EXPECT_EQ(l.frameCount, 256); }},
        ScriptCase{"NumFrames value=3\nWave Start=-5 End=300 Value=1", 8, 0,
                   [](const AM_WavLoader& l) {
                       // NumFrames=3 sets the upper limit here, not the 8 frames of the run: -5 ..
                       // 300 becomes 0 .. 2 and frame 3 keeps its zeros.
                       EXPECT_EQ(at(l, 0, 0), 1.0f);
                       EXPECT_EQ(at(l, 2, 2047), 1.0f);
                       EXPECT_EQ(at(l, 3, 0), 0.0f);
                   }},
        ScriptCase{"Wave Direction=bw Value=phase", 1, 0,
                   [](const AM_WavLoader& l) {
                       // Backwards, sample 0 gets the last phase, 2047/2048, and sample 2047 gets
                       // 0. The phase is mirrored as N - 1 - i, not N - i, which would reach 1.
                       EXPECT_LT(deviation(l.mainBuffer, [](int i) { return (N - 1 - i) / double(N); }), 1e-7);
                   }},
        ScriptCase{"Wave Value=1 // comment\nInfo value=Hello", 1, 0,
                   [](const AM_WavLoader& l) {
                       // The comment ends with its line: the expression before it is still
                       // evaluated and the Info command on the next line still runs.
                       EXPECT_EQ(at(l, 0, 7), 1.0f);
                       EXPECT_STREQ(l.infoText, "Hello");
                   }},
        ScriptCase{"Wave Value=0.3\nWave Blend=Divide Value=0.5\nWave Target=Aux2 Value=-0.5\n"
                   "Wave Target=Aux2 Blend=DivideAbs Value=0.5",
                   1, 0,
                   [](const AM_WavLoader& l) {
                       // Divide ignores the old 0.3: 1 - (1 - 0.5)^2 = 0.75. DivideAbs uses both
                       // magnitudes and keeps the old sign: old -0.5 and new 0.5 give -(1 - 0.5 *
                       // 0.5) = -0.75.
                       EXPECT_FLOAT_EQ(at(l, 0, 9), 0.75f);
                       EXPECT_FLOAT_EQ(l.aux2Buffer[9], -0.75f);
                   }},
        // Frames beyond the run's buffers read 0 (the editor runs with one frame).
        ScriptCase{"Wave Value=main_fi(200,5)+main_fp(255,0.5)+aux2_fi(0,4096)+0.5", 1, 0,
                   [](const AM_WavLoader& l) { EXPECT_EQ(at(l, 0, 0), 0.5f); }},
        ScriptCase{"Wave Value=phase\nWave Target=Aux1 Value=main_fp(0,0.25)+main_fi(0,3)", 1, 0,
                   [](const AM_WavLoader& l) { EXPECT_FLOAT_EQ(l.aux1Buffer[0], 0.25f + 3.0f / N); }},
        ScriptCase{"Spectrum Lowest=1 Highest=1 Value=1", 1, 0,
                   [](const AM_WavLoader& l) { EXPECT_LT(deviation(l.mainBuffer, sine), 1e-5); }},
        ScriptCase{"Spectrum Lowest=5 Highest=2 Value=1", 1, 9, nullptr},
        ScriptCase{"Envelope Curve=linear L0=0 L1=1 T1=0.5 L2=0 T2=0.5\nWave Value=env(phase)", 1, 0,
                   [](const AM_WavLoader& l) {
                       // Sample 512 is phase 0.25, halfway up the first segment, and sample 1536
                       // is phase 0.75, halfway down the second, so both read 0.5.
                       EXPECT_FLOAT_EQ(at(l, 0, 512), 0.5f);
                       EXPECT_FLOAT_EQ(at(l, 0, 1536), 0.5f);
                   }},
        ScriptCase{"Wave Value=lowpass(1,0.5,0)+lowpass(1,0.5,0)+lowpass(1,0.5,0)+lowpass(1,0.5,0)+"
                   "lowpass(1,0.5,0)+lowpass(1,0.5,0)+lowpass(1,0.5,0)+lowpass(1,0.5,0)+lowpass(1,0.5,0)+"
                   "lowpass(1,0.5,0)+lowpass(1,0.5,0)+lowpass(1,0.5,0)+lowpass(1,0.5,0)+lowpass(1,0.5,0)+"
                   "lowpass(1,0.5,0)+lowpass(1,0.5,0)-16*lowpass(1,0.5,0)\n"
                   "Wave Target=Aux1 Value=lowpass(1,0.5,0)",
                   1, 0,
                   [](const AM_WavLoader& l) {
                       // The 17th call has no filter and gives 0; a settled low-pass passes 1.
                       EXPECT_NEAR(l.aux1Buffer[0], 1.0f, 1e-3);
                       // Sixteen calls give about 1 each and the 17th gives 0, so 16 - 16 * 0 =
                       // 16; a working 17th filter would bring the sum down to 0. The tolerance is
                       // wider because sixteen small errors add up. The Aux1 check shows that the
                       // next Wave line has filters available again.
                       EXPECT_NEAR(at(l, 0, 0), 16.0f, 0.02);
                   }},
        // Settled on a constant, the high-pass and the band-pass pass nothing of it, the
        // low-pass all of it: each name runs its own response.
        ScriptCase{"Wave Value=highpass(1,0.5,0)\nWave Target=Aux1 Value=bandpass(1,0.5,0)\n"
                   "Wave Target=Aux2 Value=lowpass(1,0.5,0)",
                   1, 0,
                   [](const AM_WavLoader& l) {
                       // Even sample 0 is settled, because the frame is run through the filter
                       // once without storing before the stored pass starts.
                       EXPECT_NEAR(at(l, 0, 0), 0.0f, 1e-3);
                       EXPECT_NEAR(l.aux1Buffer[0], 0.0f, 1e-3);
                       EXPECT_NEAR(l.aux2Buffer[0], 1.0f, 1e-3);
                   }}));

TEST(WaveScript, SameSeedSameFrames)
{
    const char* script = "Seed value=7\nWave Value=rand*randf+rands";
    auto a = std::make_unique<AM_WavLoader>();
    auto b = std::make_unique<AM_WavLoader>();
    ASSERT_EQ(a->runScript(2, N, script, 0), 0);
    ASSERT_EQ(b->runScript(2, N, script, 0), 0);
    // A byte comparison over both frames: equal seeds have to repeat the values exactly, not just
    // closely.
    EXPECT_EQ(std::memcmp(a->mainBuffer, b->mainBuffer, 2 * N * sizeof(float)), 0);
    // The same loader gets a new seed, so the difference below comes from the seed alone and not
    // from the expression.
    ASSERT_EQ(b->runScript(2, N, "Seed value=8\nWave Value=rand*randf+rands", 0), 0);
    EXPECT_NE(std::memcmp(a->mainBuffer, b->mainBuffer, 2 * N * sizeof(float)), 0);
}

TEST(WaveScript, ProgressStaysInItsRange)
{
    auto loader = std::make_unique<AM_WavLoader>();
    // Starts outside the range of a progress value, so a run that never wrote it could not pass
    // the check.
    float progress = -1.0f;
    // Lone carriage returns are lines to the reader but not to the line count.
    ASSERT_EQ(loader->runScript(1, N, "Info value=a\rInfo value=b\rInfo value=c", 0, &progress), 0);
    EXPECT_FLOAT_EQ(progress, 0.8f);
    // The blank line between the commands must not push the final value past 0.8 or leave it
    // short.
    ASSERT_EQ(loader->runScript(1, N, "Info value=a\nInfo value=b\n\nInfo value=c", 0, &progress), 0);
    EXPECT_FLOAT_EQ(progress, 0.8f);
}

TEST(WaveScript, InfoTextsAreCutAtWholeCharacters)
{
    auto loader = std::make_unique<AM_WavLoader>();
    std::string name;
    // Each pass adds one character of two bytes, so the name ends at exactly 250 bytes, or 125
    // characters.
    while (name.size() < 250)
        name += "\xC3\xA9"; // é
    // The extra byte copies the terminating zero. The name is set before the run because the
    // message is built during it.
    std::memcpy(loader->scriptName, name.c_str(), name.size() + 1);
    ASSERT_EQ(loader->runScript(1, N, "Swap value=1", 0), 8);
    const std::string info = loader->infoText;
    EXPECT_LE(info.size(), 255u);
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(info.rfind("Error in Line 1: ERROR: Unknown command: Swap (\xC3\xA9", 0), 0u);
    // The text before the name is 47 bytes long, an odd number, and each whole character adds 2,
    // so a clean cut leaves an odd size, at most 47 + 104 * 2 = 255. An even size would mean half
    // a character.
    EXPECT_EQ(info.size() % 2, 1u) << "a cut character left half of its bytes";

    // Info texts of 255 characters and more are refused, and the run goes on.
    const std::string longText = "Info value=" + std::string(255, 'a') + "\nWave Value=1";
    ASSERT_EQ(loader->runScript(1, N, longText.c_str(), 0), 0);
    // The return code is 0 although infoText holds an error, so the code alone does not tell that
    // a line was refused.
    EXPECT_EQ(std::string(loader->infoText).rfind("Error in Line 1: Text too long for info field", 0), 0u);
    EXPECT_EQ(at(*loader, 0, 0), 1.0f);
}

// Frames hold their own number, so a move shows which frame went where.
struct MoveCase
{
    const char* line;
    // Given as whole frame numbers; the buffers hold them divided by 100.
    std::vector<std::pair<int, float>> frames; // frame, the number it holds afterwards
};

TEST(WaveScript, MovesRunInTheirOrderAndStayInsideTheFrames)
{
    // Frames are copied one at a time in place, so later copies can read frames already
    // overwritten. Start=0 End=3 To=2 goes upwards: 2 gets 0, 3 gets 1, then 4 reads the new frame
    // 2 and gets 0. With End below Start the span is Start .. Start + (Start - End), copied from
    // its last frame down: Start=3 End=0 To=1 takes 3 .. 6, so 4 gets 6, 3 gets 5, then 2 reads
    // the new 4 and gets 6.
    const MoveCase cases[] = {
        {"Move Start=0 End=0 To=5", {{5, 0}, {4, 4}}},
        {"Move Start=0 End=3 To=2", {{2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 6}}},
        {"Move Start=3 End=0 To=1", {{0, 0}, {1, 5}, {2, 6}, {3, 5}, {4, 6}, {5, 5}}},
        {"Move Start=0 End=10 To=250", {{249, 249}, {250, 0}, {255, 5}}},
        // End below Start: the span from Start would run past the last frame.
        {"Move Start=254 End=0 To=100", {{100, 254}, {101, 255}, {102, 102}}},
        {"Move Start=1 End=1 To=2 Blend=Add Target=Aux1", {{2, 3}}},
    };
    for (const MoveCase& c : cases)
    {
        auto loader = std::make_unique<AM_WavLoader>();
        // The division by 100 keeps the largest frame number, 255, at 2.55; undivided, frames
        // above 16 would all be limited to 16 and look alike. Both buffers are filled so that the
        // Aux1 case has frames to move.
        const std::string script =
            std::string("Wave Value=frame/100\nWave Target=Aux1 Value=frame/100\n") + c.line;
        ASSERT_EQ(loader->runScript(256, N, script.c_str(), 0), 0) << c.line;
        const bool aux = std::strstr(c.line, "Aux1") != nullptr;
        for (const auto& [frame, value] : c.frames)
            EXPECT_FLOAT_EQ((aux ? loader->aux1Buffer : loader->mainBuffer)[frame * N + 17], value / 100) << c.line << " " << frame;
    }
}

TEST(WaveScript, InterpolationWeightsAndShortRanges)
{
    auto loader = std::make_unique<AM_WavLoader>();
    ASSERT_EQ(loader->runScript(8, N, "Wave Start=4 End=4 Value=1\nInterpolate Start=0 End=4 Type=Crossfade", 0), 0);
    EXPECT_STREQ(loader->infoText, "");
    // The weight of frame k is k / 5, the divisor being the number of frames from 0 to 4 with both
    // ends counted. So frame 3 has 0.6 rather than 0.75, and the end frame keeps its own 1.
    EXPECT_FLOAT_EQ(at(*loader, 1, 100), 0.2f);
    EXPECT_FLOAT_EQ(at(*loader, 2, 100), 0.4f);
    EXPECT_FLOAT_EQ(at(*loader, 3, 100), 0.6f);
    EXPECT_EQ(at(*loader, 4, 100), 1.0f);

    // With no frame between Start and End there is nothing to interpolate: the run completes with
    // 0, infoText names the line and the end frame stays as it was.
    ASSERT_EQ(loader->runScript(8, N, "Wave Start=1 End=1 Value=1\nInterpolate Start=0 End=1", 0), 0);
    EXPECT_STREQ(loader->infoText, "Error in Line 2: Export error ()");
    EXPECT_EQ(at(*loader, 1, 0), 1.0f);

    // Spectral interpolation of a sine into its negative goes the shorter way round:
    // the phase turns by pi/2 at the middle instead of passing through silence.
    ASSERT_EQ(loader->runScript(8, N,
                                "Wave Start=0 End=0 Value=sin(2*pi*phase)\n"
                                "Wave Start=2 End=2 Value='sin(2*pi*phase + 0.9*pi)'\n"
                                "Interpolate Start=0 End=2 Type=Spectrum",
                                0),
              0);
    // Frame 1 is a third of the way. Mixing the two sines sample by sample at that weight would
    // leave a peak of only about 0.36; a peak of 1 shows that the magnitude is kept and just the
    // phase turns.
    double peak = 0.0;
    for (int i = 0; i < N; ++i)
        peak = std::max(peak, std::fabs(double(at(*loader, 1, i))));
    EXPECT_NEAR(peak, 1.0, 1e-3);
}

// The peak morph moves a partial along the log-frequency axis instead of fading one out
// and the other in: a third of the way from bin 10 to bin 20 it sits at 10 * 2^(1/3).
TEST(WaveScript, PeakMorphMovesPartials)
{
    for (const char* type : {"Morph1", "Morph2"})
    {
        auto loader = std::make_unique<AM_WavLoader>();
        const std::string script = std::string("Wave Start=0 End=0 Value=sin(2*pi*10*phase)\n"
                                               "Wave Start=2 End=2 Value=sin(2*pi*20*phase)\n"
                                               "Interpolate Start=0 End=2 Type=") + type;
        ASSERT_EQ(loader->runScript(3, N, script.c_str(), 0), 0) << loader->infoText;
        AM_FFT fft;
        fft.reserveScratch(1);
        std::vector<float> packed(N), m(1024), p(1024);
        // Adding N selects frame 1, the only one between the two given sines.
        fft.forward(11, loader->mainBuffer + N, packed.data());
        magnitudePhaseSpectrum1024(m.data(), p.data(), packed.data());
        // 10 * 2^(1/3) is about 12.6, between two bins, so the partial is split over 12 and 13
        // with the larger share in 13. A plain fade would instead leave about 2/3 in bin 10 and
        // 1/3 in bin 20.
        EXPECT_NEAR(m[12] + m[13], 1.0f, 0.02f) << type;
        EXPECT_GT(m[13], m[12]) << type;
        EXPECT_LT(m[10], 0.02f) << type;
        EXPECT_LT(m[20], 0.02f) << type;
    }
}

TEST(WaveScript, NormalizeScalesToTheLevel)
{
    auto loader = std::make_unique<AM_WavLoader>();
    ASSERT_EQ(loader->runScript(3, N,
                                "Wave Value=(frame+1)*0.1*sin(2*pi*phase)\nWave Start=2 End=2 Value=0\n"
                                "Normalize Metric=peak dB=0",
                                0),
              0);
    // The frames start with peaks 0.1 and 0.2 and both reach 1, so without Base every frame is
    // scaled by its own measure.
    for (int f : {0, 1})
    {
        double peak = 0.0;
        for (int i = 0; i < N; ++i)
            peak = std::max(peak, std::fabs(double(at(*loader, f, i))));
        EXPECT_NEAR(peak, 1.0, 1e-5) << f;
    }
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(at(*loader, 2, i), 0.0f); // silent stays silent, no NaN

    ASSERT_EQ(loader->runScript(2, N, "Wave Value=(frame+1)*sin(2*pi*phase)\nNormalize Base=All Metric=ptp dB=-6", 0),
              0);
    // Base=All uses one factor for both frames. Their amplitudes are 1 and 2, the common measure
    // is 2 - 0 = 2, and -6 dB is about 0.501, so the peaks at sample 512 become 0.501 and 0.251,
    // still one to two.
    EXPECT_NEAR(at(*loader, 1, 512), std::pow(10.0, -6.0 / 20.0), 1e-3);
    EXPECT_NEAR(at(*loader, 0, 512), std::pow(10.0, -6.0 / 20.0) / 2, 1e-3);
}

TEST(WaveScript, ScriptifyLogsTheStrongBins)
{
    auto loader = std::make_unique<AM_WavLoader>();
    // Has to exist before the run, since it is the run that writes the lines counted below.
    AM_FrameLogCapture log;
    ASSERT_EQ(loader->runScript(1, N, "Wave Value=0.5*sin(2*pi*3*phase)\nScriptify Frame=0", 0), 0);
    // The frame is a single sine in bin 3, so exactly one term is written and the near-zero bins
    // produce none.
    EXPECT_EQ(log.count("\"db_lin("), 1);
    EXPECT_EQ(log.count("// Bin 3"), 1);
}

TEST(SpectrumHelpers, SinCosUndoesMagnitudesAndPhases)
{
    std::vector<float> m(1024), p(1024), frame(N), m2(1024), p2(1024);
    for (int k = 0; k < 1024; ++k)
    {
        m[k] = 0.001f * static_cast<float>(k % 17);
        // Runs from -3.1 to 3.1, inside -pi .. pi, so the recovered angles can be compared without
        // unwrapping.
        p[k] = -3.1f + 6.2f * static_cast<float>(k) / 1023.0f;
    }
    vectorSinCos(frame.data(), m.data(), p.data());
    EXPECT_EQ(frame[1024], 0.0f);
    magnitudePhaseSpectrum1024(m2.data(), p2.data(), frame.data());
    // Starts at bin 1; bin 0 is not part of the round trip.
    for (int k = 1; k < 1024; ++k)
    {
        ASSERT_NEAR(m2[k], m[k], 1e-6) << k;
        // Every 17th magnitude is 0, and a bin without magnitude has no phase to recover.
        if (m[k] > 0)
        {
            ASSERT_NEAR(p2[k], p[k], 1e-5) << k;
        }
    }
}
} // namespace

// --- The generators' formulas, each held against a transcription of its definition.

// Every blend mode over pairs that reach its cases: signs, equal magnitudes (Min and Max
// then take the new value), zeros and values past 1.
TEST(WaveScriptFormulas, BlendModesCombineAsDefined)
{
    struct Mode
    {
        std::int32_t code;
        std::function<double(double, double)> expected; // (old, new)
    };
    // Zero counts as positive, so DivideAbs with old 0 and new -0.7 gives +0.7.
    const auto sign = [](double d) { return d < 0.0 ? -1.0 : 1.0; };
    const Mode modes[] = {
        {WaveBlend::kReplace, [](double, double s) { return s; }},
        {WaveBlend::kAdd, [](double d, double s) { return d + s; }},
        {WaveBlend::kSub, [](double d, double s) { return d - s; }},
        {WaveBlend::kMultiply, [](double d, double s) { return d * s; }},
        {WaveBlend::kMultiplyAbs, [](double d, double s) { return d * std::fabs(s); }},
        {WaveBlend::kDivide, [](double, double s) { return 1.0 - (1.0 - std::fabs(s)) * (1.0 - std::fabs(s)); }},
        {WaveBlend::kDivideAbs,
         [&](double d, double s) { return (1.0 - (1.0 - std::fabs(s)) * (1.0 - std::fabs(d))) * sign(d); }},
        {WaveBlend::kMin, [](double d, double s) { return std::fabs(d) < std::fabs(s) ? d : s; }},
        {WaveBlend::kMax, [](double d, double s) { return std::fabs(d) > std::fabs(s) ? d : s; }},
        {waveScriptCode("what"), [](double, double s) { return s; }}, // unknown modes replace
    };
    // Values past 1 are not limited by the blend itself: DivideAbs with old 1.5 and new 0.25 gives
    // 1 - 0.75 * (-0.5) = 1.375.
    const std::vector<std::pair<float, float>> pairs = {
        {0.3f, 0.5f}, {-0.3f, 0.5f}, {0.3f, -0.5f}, {-0.75f, -0.25f}, {0.5f, -0.5f}, {-0.5f, 0.5f},
        {0.0f, 0.0f}, {0.0f, -0.7f}, {1.5f, 0.25f}, {-2.0f, 3.0f},    {0.9f, 0.0f},  {-0.1f, 1.0f},
    };
    for (const Mode& m : modes)
    {
        std::vector<float> d, s;
        for (const auto& [old, fresh] : pairs)
        {
            d.push_back(old);
            s.push_back(fresh);
        }
        // The result overwrites the old values in d, so the expectations below are computed from
        // pairs and not from d.
        blendSamples(d.data(), s.data(), static_cast<std::int32_t>(d.size()), m.code);
        for (std::size_t i = 0; i < pairs.size(); ++i)
        {
            const double want = m.expected(pairs[i].first, pairs[i].second);
            EXPECT_NEAR(d[i], want, 1e-6) << "mode " << std::hex << m.code << std::dec << " old " << pairs[i].first
                                          << " new " << pairs[i].second;
            // For old 0.5 and new -0.5 both modes must return -0.5: neither strict comparison
            // holds, so the new value wins.
            if (m.code == WaveBlend::kMin || m.code == WaveBlend::kMax)
            {
                EXPECT_EQ(std::signbit(d[i]), std::signbit(want)) << "ties take the new value";
            }
        }
    }
}

// env(): eight segments of the Envelope command, zero-length ones skipped, for each curve.
TEST(WaveScriptFormulas, EnvelopeFollowsItsSegments)
{
    // Times of zero or less skip their segment, which leaves five segments of 1.5 in total. A
    // skipped segment also skips its change of level: at 0.25 the envelope jumps from 0.9 to 0.1,
    // the start level of the third segment.
    const float times[8] = {0.25f, 0.0f, 0.5f, -1.0f, 0.125f, 0.25f, 0.0f, 0.375f};
    const float levels[9] = {0.2f, 0.9f, 0.1f, -0.6f, 0.7f, 0.7f, -0.3f, 1.0f, 0.4f};
    struct Curve
    {
        std::int32_t code;
        const char* name;
    };
    // Linear is code 0; the other curves are coded by the first four letters of their names.
    for (const Curve& curve : {Curve{0, "linear"}, Curve{waveScriptCode("quad"), "quadric"},
                               Curve{waveScriptCode("loga"), "logarithmic"},
                               Curve{waveScriptCode("expo"), "exponential"}})
    {
        const auto expected = [&](double x) {
            if (x < 0.0) return double(levels[0]);
            for (int i = 1; i <= 8; ++i)
            {
                const double t = times[i - 1];
                if (t <= 0.0) continue;
                // Time left over is carried into the next segment. A position exactly on a
                // boundary already belongs to the next one.
                if (x >= t)
                {
                    x -= t;
                    continue;
                }
                const double b = levels[i - 1], c = levels[i] - b, u = x / t;
                // The logarithmic and exponential formulas work on the size of the step, and pm
                // puts its direction back.
                const double pm = c < 0.0 ? -1.0 : 1.0;
                if (c == 0.0) return b;
                // All curves start at b for u = 0 and end at b + c for u = 1; they differ in
                // between. For a step of 1 at u = 0.5 the quadric gives 0.75, the logarithmic
                // 0.414, the exponential 0.620 and the linear 0.5.
                if (curve.code == waveScriptCode("quad")) return b + c * (1.0 - (1.0 - u) * (1.0 - u));
                if (curve.code == waveScriptCode("loga")) return b + pm * (std::pow(std::fabs(c) + 1.0, u) - 1.0);
                if (curve.code == waveScriptCode("expo"))
                    return b + pm * (std::log((std::exp(std::fabs(c) + 1.0) - std::exp(1.0)) * u + std::exp(1.0)) - 1.0);
                return b + c * u;
            }
            return double(levels[8]);
        };
        auto loader = std::make_unique<AM_WavLoader>();
        // The fields are set directly and envelopeAt is called without running a script, so this
        // tests the formula apart from the parsing.
        std::copy(std::begin(times), std::end(times), loader->envelopeTimes);
        std::copy(std::begin(levels), std::end(levels), loader->envelopeLevels);
        loader->envelopeCurve = curve.code;
        // Goes from before the start to beyond the total length of 1.5, so the held first and last
        // levels are covered too.
        for (double x = -0.5; x < 2.0; x += 0.03125 / 3)
            ASSERT_NEAR(loader->envelopeAt(x), expected(x), 1e-6) << curve.name << " at " << x;
    }
}

// lowpass, bandpass and highpass map their cutoff and resonance onto the filter's note
// number and quality, keep one filter per call from sample to sample, and run once over
// the frame unstored so the stored pass begins in the state the frame itself leaves.
TEST(WaveScriptFormulas, FilterFunctionsRunTheirFilterOverAnUnstoredPassFirst)
{
    struct Case
    {
        const char* name;
        int response;
        double cutoff, resonance;
    };
    const Case cases[] = {
        {"lowpass", WaveScriptFilter::kLowpass, 0.3, 0.5},
        {"bandpass", WaveScriptFilter::kBandpass, 0.55, -0.8},
        {"highpass", WaveScriptFilter::kHighpass, 0.1, 0.0},
        {"lowpass", WaveScriptFilter::kLowpass, 1.7, 0.2},   // note number limited to 120
        {"highpass", WaveScriptFilter::kHighpass, -0.4, 0.9}, // and to 20
    };
    for (const Case& c : cases)
    {
        // The first line fills the frame and the second reads it back as x. The second expression
        // is quoted because it contains spaces, which otherwise separate parameters.
        const std::string script = std::string("Wave Value=sin(2*pi*3*phase)+0.25*sin(2*pi*40*phase)\n"
                                                "Wave Value='") + c.name + "(x, " + std::to_string(c.cutoff) +
                                   ", " + std::to_string(c.resonance) + ")'";
        auto loader = std::make_unique<AM_WavLoader>();
        ASSERT_EQ(loader->runScript(1, N, script.c_str(), 0), 0) << loader->infoText;

        WaveScriptFilter filter;
        // Cutoff 0.3 gives 50, while 1.7 would give 190 and is held at 120, and -0.4 would give
        // -20 and is held at 20.
        float pitch = static_cast<float>(std::clamp(c.cutoff * 100.0 + 20.0, 20.0, 120.0));
        // The resonance is squared, so its sign does not matter: -0.8 gives 7.107, the same as
        // 0.8, and 0 gives 0.707.
        float q = static_cast<float>(std::max(c.resonance * c.resonance * 10.0 + 0.707, 0.707));
        float gain = 0.0f;
        WaveScriptFilter::process(filter, c.response, pitch, q, gain);
        std::vector<double> input(N);
        // Rounded to float because the script's second line reads samples that were stored as
        // floats.
        for (int i = 0; i < N; ++i)
            input[i] = static_cast<float>(std::sin(kTwoPi * 3 * i / N) + 0.25 * std::sin(kTwoPi * 40 * i / N));
        // The outputs of this pass are dropped; it only brings the filter into the state the
        // stored pass starts from. Without it the first samples would differ by the filter's
        // settling.
        for (int i = 0; i < N; ++i)
            filter.step(static_cast<float>(input[i]));
        double worst = 0.0;
        // step changes the filter's state, so it must be called exactly once per sample and in
        // order.
        for (int i = 0; i < N; ++i)
            worst = std::max(worst, std::fabs(at(*loader, 0, i) -
                                              std::clamp(double(filter.step(static_cast<float>(input[i]))), -16.0, 16.0)));
        EXPECT_LT(worst, 1e-4) << c.name << " " << c.cutoff << " " << c.resonance;
    }
}

// Spectrum addresses position p as bin p, Phase as the phase of bin p + 1; index counts
// from Lowest in both, and Phase's bins end at 1023 with Highest stored back as 1022.
TEST(WaveScriptFormulas, SpectrumAndPhaseAddressTheirBins)
{
    AM_FFT fft;
    fft.reserveScratch(1);
    const auto spectrum = [&](const AM_WavLoader& l, std::vector<float>& m, std::vector<float>& p) {
        std::vector<float> frame(l.mainBuffer, l.mainBuffer + N), packed(N);
        // assign also clears what an earlier call left, so m and p can be reused from one run to
        // the next.
        m.assign(1024, 0.0f);
        p.assign(1024, 0.0f);
        fft.forward(11, frame.data(), packed.data());
        magnitudePhaseSpectrum1024(m.data(), p.data(), packed.data());
    };
    std::vector<float> m, p;

    auto loader = std::make_unique<AM_WavLoader>();
    ASSERT_EQ(loader->runScript(1, N, "Spectrum Lowest=10 Highest=12 Value=index/100", 0), 0);
    spectrum(*loader, m, p);
    EXPECT_NEAR(m[9], 0.0, 1e-5);
    // The bin at Lowest=10 gets 0.10, so index there is 10 and not 0. The zeros in bins 9 and 13
    // show that both ends of the range are included and nothing beyond is touched.
    EXPECT_NEAR(m[10], 0.10, 1e-5);
    EXPECT_NEAR(m[11], 0.11, 1e-5);
    EXPECT_NEAR(m[12], 0.12, 1e-5);
    EXPECT_NEAR(m[13], 0.0, 1e-5);

    // Bins 10 .. 14 at 0.1; Phase of 10 .. 14 sets bins 11 .. 15 to 0.5 (bin 10 keeps the
    // phase 0 of the silent frame, bin 15 has no magnitude), then Phase of 10 .. 12 turns
    // bins 11 .. 13 by index/100.
    ASSERT_EQ(loader->runScript(1, N,
                                "Spectrum Lowest=10 Highest=14 Value=0.1\n"
                                "Phase Lowest=10 Highest=14 Value=0.5\n"
                                "Phase Lowest=10 Highest=12 Value=x+index/100",
                                0),
              0);
    spectrum(*loader, m, p);
    EXPECT_NEAR(p[10], 0.0, 1e-4) << "Phase never writes bin Lowest itself";
    // x is the phase already in the bin: 0.5 from the earlier Phase line plus index/100, where
    // index is 10 at bin 11, gives 0.60. Bin 14 lies beyond the second Phase range and keeps 0.5.
    EXPECT_NEAR(p[11], 0.60, 1e-4);
    EXPECT_NEAR(p[12], 0.61, 1e-4);
    EXPECT_NEAR(p[13], 0.62, 1e-4);
    EXPECT_NEAR(p[14], 0.5, 1e-4);
    for (int b = 10; b <= 14; ++b)
        EXPECT_NEAR(m[b], 0.1, 1e-5) << b;

    // The Spectrum line gives these bins a magnitude first; without one their phases could not be
    // measured.
    ASSERT_EQ(loader->runScript(1, N,
                                "Spectrum Lowest=995 Highest=1023 Value=0.01\n"
                                "Phase Lowest=1000 Highest=1023 Value=1",
                                0),
              0);
    // Position 1023 would mean bin 1024, which the 1024 bins do not include, so the last usable
    // position is 1022 for bin 1023.
    EXPECT_EQ(loader->highest, 1022);
    spectrum(*loader, m, p);
    EXPECT_NEAR(p[1000], 0.0, 1e-3);
    for (int b = 1001; b <= 1023; ++b)
        EXPECT_NEAR(p[b], 1.0, 1e-3) << b;
}

// curve() reads the loader's curve only when it holds exactly one.
TEST(WaveScriptFormulas, CurveReadsTheOnlyCurve)
{
    auto loader = std::make_unique<AM_WavLoader>();
    ASSERT_EQ(loader->runScript(1, N,
                                "Curve ID=1\nPX XY='0/3F000000'\nPX XY='3F800000/3F000000'\n"
                                "Wave Value='curve(0, phase)'",
                                0),
              0);
    // Both points have the same second coordinate, so the curve is flat and the value does not
    // depend on the sample chosen.
    EXPECT_NEAR(at(*loader, 0, 100), 0.5f, 1e-4);
    ASSERT_EQ(loader->runScript(1, N,
                                "Curve ID=1\nPX XY='0/3F000000'\nPX XY='3F800000/3F000000'\n"
                                "Curve ID=2\nPX XY='0/3F000000'\nPX XY='3F800000/3F000000'\n"
                                "Wave Value='curve(0, phase)+0.25'",
                                0),
              0);
    // With two curves loaded curve() gives 0 and only the added 0.25 remains; reading either one
    // would give 0.75.
    EXPECT_EQ(at(*loader, 0, 100), 0.25f);
}

// Normalize measures by each metric, per frame or over the range, and scales to the level
// of the fast power of two; the measures are computed here as their definitions say.
TEST(WaveScriptFormulas, NormalizeMeasuresByItsMetric)
{
    struct Case
    {
        const char* metric;
        std::function<double(const std::vector<double>&)> measure;
    };
    const Case cases[] = {
        {"rms",
         [](const std::vector<double>& x) {
             double s = 0;
             for (double v : x)
                 s += v * v;
             return std::sqrt(s / x.size());
         }},
        {"peak",
         [](const std::vector<double>& x) {
             double p = 0;
             for (double v : x)
                 p = std::max(p, std::fabs(v));
             return p;
         }},
        {"average",
         [](const std::vector<double>& x) {
             double s = 0;
             for (double v : x)
                 s += std::fabs(v);
             return s / x.size();
         }},
        {"ptp",
         [](const std::vector<double>& x) {
             // The measure uses absolute values: a sine of amplitude 2 gives 2 - 0 = 2, not 4. The
             // start value 10 for least lies above every sample here, none of which exceeds 0.7 in
             // size.
             double p = 0, least = 10;
             for (double v : x)
             {
                 p = std::max(p, std::fabs(v));
                 least = std::min(least, std::fabs(v));
             }
             return p - least;
         }},
    };
    // Frames of different levels, one with an offset so that no metric is another's multiple.
    const auto source = [](int frame, int i) {
        return (frame + 1) * 0.2 * std::sin(kTwoPi * i / N) + (frame == 1 ? 0.3 : 0.0);
    };
    const float dB = -4.5f;
    // Turns decibels into a power of two: -4.5 dB gives y of about -0.747, split into n = -1 and
    // the rest f of about 0.253. Rounding to the nearest whole number keeps f within -0.5 .. 0.5,
    // where the polynomial in f is used.
    const double y = dB * 0.115129255 / std::log(2.0);
    const double n = std::nearbyint(y), f = y - n;
    // The polynomial approximates 2^f, about 1.191 here, and ldexp multiplies by 2^n: 1.191 / 2 is
    // about 0.596. The tests compare with this value because the polynomial is not exact.
    const double level = std::ldexp(1 + f * (0.6930043 + f * (0.2415455 + f * (0.05175391 + f * 0.01369628))), int(n));
    EXPECT_NEAR(level, std::pow(10.0, dB / 20.0), 1e-4) << "the fast power is close to the true one";
    for (const Case& c : cases)
        for (const char* base : {"Each", "All"})
        {
            auto loader = std::make_unique<AM_WavLoader>();
            // Start=2 End=0 is given in reverse and has to cover frames 0 .. 2 all the same.
            const std::string script = std::string("Wave Value='(frame+1)*0.2*sin(2*pi*phase) + (frame==1)*0.3'\n"
                                                   "Normalize Start=2 End=0 dB=-4.5 Metric=") +
                                       c.metric + " Base=" + base;
            ASSERT_EQ(loader->runScript(3, N, script.c_str(), 0), 0) << loader->infoText;
            std::vector<double> all;
            std::vector<double> factor(3);
            for (int fr = 0; fr < 3; ++fr)
            {
                std::vector<double> x(N);
                for (int i = 0; i < N; ++i)
                    x[i] = static_cast<float>(source(fr, i));
                all.insert(all.end(), x.begin(), x.end());
                factor[fr] = level / c.measure(x);
            }
            // One measure over the samples of all three frames replaces the three separate
            // factors, so the frames keep their relative levels.
            if (std::string(base) == "All") factor.assign(3, level / c.measure(all));
            for (int fr = 0; fr < 3; ++fr)
                for (int i : {0, 300, 512, 1536, 2047})
                    EXPECT_NEAR(at(*loader, fr, i), static_cast<float>(source(fr, i)) * factor[fr], 2e-5)
                        << c.metric << " " << base << " frame " << fr << " sample " << i;
        }
}

// ZeroPhase interpolates the magnitudes of bins 1 and up, clears bin 0 and every phase.
TEST(WaveScriptFormulas, ZeroPhaseInterpolationDropsPhasesAndOffset)
{
    auto loader = std::make_unique<AM_WavLoader>();
    ASSERT_EQ(loader->runScript(5, N,
                                "Wave Start=0 End=0 Value='0.2 + 0.8*sin(2*pi*3*phase + 1)'\n"
                                "Wave Start=4 End=4 Value='0.4*sin(2*pi*5*phase + 2)'\n"
                                "Interpolate Start=0 End=4 Type=ZeroPhase",
                                0),
              0)
        << loader->infoText;
    AM_FFT fft;
    fft.reserveScratch(1);
    for (int k = 1; k <= 3; ++k)
    {
        std::vector<float> frame(loader->mainBuffer + k * N, loader->mainBuffer + (k + 1) * N), packed(N), m(1024),
            p(1024);
        fft.forward(11, frame.data(), packed.data());
        magnitudePhaseSpectrum1024(m.data(), p.data(), packed.data());
        // Five frames from 0 to 4 make the divisor 5. Frame 1 thus has 0.8 * 0.8 = 0.64 in bin 3
        // and 0.4 * 0.2 = 0.08 in bin 5, and nothing of the first frame's offset of 0.2 in bin 0.
        const double w = k / 5.0;
        EXPECT_NEAR(m[0], 0.0, 1e-5) << k;
        EXPECT_NEAR(m[3], 0.8 * (1 - w), 1e-4) << k;
        EXPECT_NEAR(m[5], 0.4 * w, 1e-4) << k;
        EXPECT_NEAR(p[3], 0.0, 1e-3) << k;
        EXPECT_NEAR(p[5], 0.0, 1e-3) << k;
    }
}

// rand draws the generator at every evaluation, the unstored first pass included; randf is
// the frame's seeded value and rands the sample's.
TEST(WaveScriptFormulas, RandomVariablesDrawInEvaluationOrder)
{
    // x starts with the seed given in the script; c is a second state that moves on by a constant
    // with each draw.
    std::uint32_t x = 7, c = 0x7A530221u;
    const auto step = [&]() {
        c += 0x3336A4C3u;
        x = (x ^ 0x0008C52Fu) + c;
        // The low 23 bits become the fraction of a float whose exponent is that of 1, giving a
        // value from 1 up to but not including 2. Subtracting 1 brings it to 0 .. 1.
        const std::uint32_t bits = 0x3F800000u | (x & 0x007FFFFFu);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f - 1.0f;
    };
    // The order of the draws matters: 256 frame values come first, although the run has only 2
    // frames, then one value per sample. Drawing fewer here would shift every rand value that
    // follows.
    std::vector<float> perFrame(256), perSample(N);
    for (float& v : perFrame)
        v = step();
    for (float& v : perSample)
        v = step();
    auto loader = std::make_unique<AM_WavLoader>();
    ASSERT_EQ(loader->runScript(2, N,
                                "Seed value=7\nWave Value=rand\nWave Target=Aux1 Value=randf\n"
                                "Wave Target=Aux2 Direction=bw Value=rands",
                                0),
              0);
    // Seeding uses 256 + 2048 = 2304 draws, and each frame then uses 2 * 2048. Both passes must be
    // drawn here for each frame, or frame 1 would be compared with the wrong part of the sequence.
    for (int f = 0; f < 2; ++f)
    {
        for (int i = 0; i < N; ++i)
            step(); // the first pass
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(at(*loader, f, i), step()) << "frame " << f << " sample " << i;
        EXPECT_EQ(loader->aux1Buffer[f * N + 99], perFrame[f]);
        EXPECT_EQ(loader->aux2Buffer[f * N + 99], perSample[99]) << "by the sample's position, whatever the direction";
    }
}
