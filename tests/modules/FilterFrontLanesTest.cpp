// The grouped filter voices' per-sample front on its two register paths: eight lanes in
// one AVX register must give the bits of two SSE2 registers, NaN lanes included, or a
// voice would sound different depending on the processor and the size of its group.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "modules/FilterFrontLanes.h"
#include "modules/SarvoPro_MixerFilterRingmodVoice.h"
#include "modules/SvfCore.h"
#include "simd/SimdPath.h"

namespace
{
constexpr int kLanes = FilterFrontLanes::kLanes;
constexpr int kFrames = 400;

struct FrontCase
{
    const char* name;
    int fmSource;
};

void PrintTo(const FrontCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilterFrontPaths : public ::testing::TestWithParam<FrontCase>
{
};

// Lanes that differ in every input: ramps that move and ramps at rest, stabilised lanes
// above and below the bend threshold, a lane whose resonance turns NaN for a while.
void fill(FilterFrontLanes& a, std::vector<float> (&upA)[kLanes], std::vector<float> (&upB)[kLanes], int fmSource)
{
    using F = FilterFrontLanes;
    for (int l = 0; l < kLanes; ++l)
    {
        upA[l].resize(2 * kFrames);
        upB[l].resize(2 * kFrames);
        for (int i = 0; i < 2 * kFrames; ++i)
        {
            upA[l][i] = std::sin(0.011f * static_cast<float>(i * (l + 1)));
            upB[l][i] = std::cos(0.007f * static_cast<float>(i + 31 * l)) * 0.5f;
        }
        a.upA[l] = upA[l].data();
        a.upB[l] = upB[l].data();
        for (int k = 0; k < F::kNumRows; ++k)
        {
            a.cur[k][l] = 0.1f * static_cast<float>(k + 1) + 0.03f * static_cast<float>(l);
            a.inc[k][l] = (k + l) % 3 == 0 ? 0.0f : 1e-4f * static_cast<float>(l + 1);
        }
        a.cur[F::kCutoff][l] = 40.0f + 9.0f * static_cast<float>(l);
        a.cur[F::kResonance][l] = 0.55f + 0.06f * static_cast<float>(l); // some lanes above the threshold
        for (int st = 0; st < 3; ++st)
        {
            const float values[F::kLowpassValues] = {0.01f * static_cast<float>(l), -0.02f, 0.9f, 0.05f, 0.01f,
                                                     0.2f, 0.3f, 0.4f};
            for (int k = 0; k < F::kLowpassValues; ++k)
                a.low[st][k][l] = values[k] * (1.0f + 0.1f * static_cast<float>(st));
        }
        a.prevOut[l] = 0.2f * static_cast<float>(l) - 0.5f;
        a.fm1Depth[l] = 3.0f;
        a.fm2Depth[l] = -2.0f + static_cast<float>(l);
        a.envDepth[l] = 12.0f;
        a.fmDepth[l] = 0.07f * static_cast<float>(l);
        a.stabilized[l] = l % 2 ? 1.0f : 0.0f;
        a.m1[l] = 0.3f;
        a.m2[l] = -0.2f * static_cast<float>(l);
        a.key[l] = 0.4f;
        a.env[l] = 0.8f;
        a.tapMix[l] = 0.25f * static_cast<float>(l);
        a.tapMixFeedback[l] = -0.1f * static_cast<float>(l);
        a.lastN[l] = l == 3 ? NAN : 60.0f;
    }
    for (int k = 0; k < F::kNumRows; ++k)
        a.moving[a.numMoving++] = k;
    a.fmSource = fmSource;
    a.cutoffOffset = 2.0f;
    a.bendThreshold = 0.75f;
    a.bendSpan = 0.25f;
    a.bendAmount = 8.2f;
}

bool sameBits(const FilterFrontLanes& a, const FilterFrontLanes& b)
{
    // The pointers are the same buffers; everything else is lane data.
    return std::memcmp(&a, &b, offsetof(FilterFrontLanes, upA)) == 0;
}

TEST_P(FilterFrontPaths, EightLanesInOneRegisterGiveTheBitsOfTwo)
{
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    if (!Simd::chooseWide(true)) GTEST_SKIP() << "no AVX2 on this processor";
    std::vector<float> upA[kLanes], upB[kLanes];
    FilterFrontLanes narrow;
    fill(narrow, upA, upB, GetParam().fmSource);
    FilterFrontLanes wide = narrow;
    ASSERT_TRUE(sameBits(narrow, wide));
    int nanSamples = 0, movedSamples = 0;
    for (int i = 0; i < kFrames; ++i)
    {
        if (i == 100) narrow.cur[FilterFrontLanes::kResonance][5] = wide.cur[FilterFrontLanes::kResonance][5] = NAN;
        if (i == 140) narrow.cur[FilterFrontLanes::kResonance][5] = wide.cur[FilterFrontLanes::kResonance][5] = 0.9f;
        const std::uint32_t movedNarrow = stepFilterFrontSse2(narrow, 2, 2 * i);
        const std::uint32_t movedWide = stepFilterFrontAvx2(wide, 2 * i);
        ASSERT_EQ(movedWide, movedNarrow) << i;
        for (int l = 0; l < kLanes; ++l)
        {
            // Each lane's sources are its own buffers' values of this frame.
            const float sources[4] = {upA[l][2 * i], upA[l][2 * i + 1], upB[l][2 * i], upB[l][2 * i + 1]};
            const float read[4] = {narrow.osc1[l], narrow.osc2[l], narrow.sub[l], narrow.noise[l]};
            ASSERT_EQ(std::memcmp(read, sources, sizeof sources), 0) << "sample " << i << " lane " << l;
            narrow.ringOut[l] = wide.ringOut[l] = 0.1f * narrow.osc1[l] * narrow.sub[l];
            // Lanes whose inputs were seen stay unmoved until they change again; NaN always moves.
            if (i % 2 == 0)
            {
                narrow.lastN[l] = wide.lastN[l] = narrow.nOut[l];
                narrow.lastRr[l] = wide.lastRr[l] = narrow.rrOut[l];
                narrow.lastSpread[l] = wide.lastSpread[l] = narrow.cur[FilterFrontLanes::kSpread][l];
            }
        }
        mixFilterFrontSse2(narrow, 2);
        mixFilterFrontAvx2(wide);
        ASSERT_TRUE(sameBits(narrow, wide)) << "sample " << i;
        nanSamples += std::isnan(narrow.rrOut[5]) ? 1 : 0;
        movedSamples += movedNarrow != 0 ? 1 : 0;
        // The ramps feed the next sample through the filter's output.
        for (int l = 0; l < kLanes; ++l)
            narrow.prevOut[l] = wide.prevOut[l] = 0.5f * narrow.mixOut[l];
    }
    EXPECT_EQ(nanSamples, 40); // the NaN lane was exercised, and recovered
    EXPECT_GT(movedSamples, 0);
}

INSTANTIATE_TEST_SUITE_P(FilterFrontLanes, FilterFrontPaths,
                         ::testing::Values(FrontCase{"oscillator_1", 0}, FrontCase{"feedback", 1},
                                           FrontCase{"osc1_osc2_sub", 8}, FrontCase{"mixer_tap", 9},
                                           FrontCase{"mixer_feedback_tap", 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which lanes count as moved: equal inputs do not, any change does, and NaN always does (as
// the voice's bank compares), on both register paths.
TEST(FilterFrontLanes, LanesMoveWhenAnInputChangesOrIsNaN)
{
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    const bool haveAvx2 = Simd::chooseWide(true);
    std::vector<float> upA[kLanes], upB[kLanes];
    FilterFrontLanes a;
    fill(a, upA, upB, 0);
    a.numMoving = 0; // nothing ramps: a second step sees the first one's inputs again
    stepFilterFrontSse2(a, 2, 0);
    for (int l = 0; l < kLanes; ++l)
    {
        a.lastN[l] = a.nOut[l];
        a.lastRr[l] = a.rrOut[l];
        a.lastSpread[l] = a.cur[FilterFrontLanes::kSpread][l];
    }
    a.lastN[1] += 1.0f;
    a.lastRr[2] = NAN;
    a.lastSpread[6] -= 0.5f;
    a.cur[FilterFrontLanes::kSpread][7] = a.lastSpread[7] = NAN;
    const std::uint32_t expected = (1u << 1) | (1u << 2) | (1u << 6) | (1u << 7);
    // The same frame: the feedback low-pass moved on, but feeds the note only under FM 1.
    const FilterFrontLanes before = a;
    EXPECT_EQ(stepFilterFrontSse2(a, 2, 0), expected);
    if (haveAvx2)
    {
        a = before;
        EXPECT_EQ(stepFilterFrontAvx2(a, 0), expected);
    }
    if (!haveAvx2) GTEST_SKIP() << "no AVX2 on this processor: only the SSE2 form was checked";
}
// The ring modulator on registers against the voice's own: every input choice, digital and
// analog, lanes that do not hear it (+0), inputs far into the diodes' bend and a NaN lane.
TEST(FilterFrontLanes, RingModulatorLanesGiveTheVoicesBits)
{
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    const bool haveAvx2 = Simd::chooseWide(true);
    using Voice = SarvoPro_MixerFilterRingmodVoice;
    FilterFrontLanes a;
    a.ringThreshold = Voice::kRingThreshold;
    a.ringCurvature = Voice::kRingCurvature;
    for (int in1 = 0; in1 <= 5; ++in1)
        for (int in2 = 0; in2 <= 2; ++in2)
            for (const bool analog : {false, true})
                for (int trial = 0; trial < 20; ++trial)
                {
                    a.ringIn1 = in1;
                    a.ringIn2 = in2;
                    a.analogRing = analog;
                    for (int l = 0; l < kLanes; ++l)
                    {
                        const float t = static_cast<float>(trial * kLanes + l);
                        a.osc1[l] = 1.7f * std::sin(0.37f * t);
                        a.osc2[l] = 1.3f * std::cos(0.91f * t);
                        a.sub[l] = std::sin(1.3f * t + 0.5f);
                        a.feedbackOut[l] = 0.8f * std::cos(0.23f * t);
                        a.drive[l] = 0.01f * static_cast<float>((trial * 13 + l * 7) % 101);
                        a.ringHeard[l] = l == 6 ? 0.0f : 1.0f;
                    }
                    a.osc2[3] = trial == 7 ? NAN : a.osc2[3];
                    FilterFrontLanes wide = a;
                    ringFilterFrontSse2(a, 2);
                    if (haveAvx2) ringFilterFrontAvx2(wide);
                    for (int l = 0; l < kLanes; ++l)
                    {
                        const float o1 = a.osc1[l], o2 = a.osc2[l], sub = a.sub[l];
                        const float inputs1[6] = {o1, o2, sub, o1 + o2, o1 + sub, a.feedbackOut[l] + 1.0f};
                        const float inputs2[3] = {o1, o2, sub};
                        const float b = inputs1[in1], x = inputs2[in2];
                        const float expected = a.ringHeard[l] == 0.0f
                                                   ? 0.0f
                                                   : (analog ? Voice::ringAnalog(x, b, a.drive[l]) : b * x);
                        std::uint32_t want, got, gotWide;
                        std::memcpy(&want, &expected, 4);
                        std::memcpy(&got, &a.ringOut[l], 4);
                        ASSERT_EQ(got, want) << in1 << " " << in2 << " " << analog << " " << trial << " lane " << l;
                        if (!haveAvx2) continue;
                        std::memcpy(&gotWide, &wide.ringOut[l], 4);
                        ASSERT_EQ(gotWide, want) << in1 << " " << in2 << " " << analog << " " << trial << " lane " << l;
                    }
                }
    if (!haveAvx2) GTEST_SKIP() << "no AVX2 on this processor: only the SSE2 form was checked";
}
// The mix half's sources, turned from each lane's buffers into rows of lanes for a whole
// modulation step, are the values a gather of each frame reads, on both register paths, for
// one and two registers of lanes and the step lengths of every oversampling factor.
TEST(FilterFrontLanes, TurnedSourcesAreTheFramesOfEachLane)
{
    using F = FilterFrontLanes;
    std::vector<float> upA[kLanes], upB[kLanes];
    FilterFrontLanes a;
    fill(a, upA, upB, 0);
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    const bool haveAvx2 = Simd::chooseWide(true);
    for (int frames : {4, 8, 16})
        for (int at : {0, 32, 2 * kFrames - 2 * frames})
            for (int path = 0; path < 3; ++path)
            {
                if (path == 2 && !haveAvx2) continue;
                const int registers = path == 0 ? 1 : 2;
                std::vector<float> turned(4 * frames * kLanes + 8, -1.0f);
                // 32-byte rows, as the group's buffer holds them
                float* rows = turned.data() + (8 - reinterpret_cast<std::uintptr_t>(turned.data()) / 4 % 8) % 8;
                if (path == 2)
                    turnFrontSourcesAvx2(a, at, frames, rows);
                else
                    turnFrontSources(a, registers, at, frames, rows);
                for (int j = 0; j < frames; ++j)
                    for (int l = 0; l < 4 * registers; ++l)
                    {
                        const float want[4] = {upA[l][at + 2 * j], upA[l][at + 2 * j + 1], upB[l][at + 2 * j],
                                               upB[l][at + 2 * j + 1]};
                        const int row[4] = {F::kOsc1, F::kOsc2, F::kSub, F::kNoise};
                        for (int k = 0; k < 4; ++k)
                            ASSERT_EQ(rows[(4 * j + row[k]) * kLanes + l], want[k])
                                << "path " << path << " frames " << frames << " at " << at << " frame " << j
                                << " lane " << l << " source " << k;
                    }
            }
    if (!haveAvx2) GTEST_SKIP() << "no AVX2 on this processor: only the SSE2 forms were checked";
}

// A note held for the modulation step (cutoff, key follow and resonance standing still) gives
// the bits of the full sum worked out at every sample, a NaN resonance lane and bending lanes
// included, for every kind of FM source.
TEST(FilterFrontLanes, AHeldNoteGivesTheBitsOfTheFullSum)
{
    using F = FilterFrontLanes;
    for (int source : {0, 1, 5, 9, 10, 12})
    {
        std::vector<float> upA[kLanes], upB[kLanes];
        FilterFrontLanes full;
        fill(full, upA, upB, source);
        full.numMoving = 0;
        for (int k : {F::kOsc1, F::kFeedback, F::kSpread})
            full.moving[full.numMoving++] = k;
        full.cur[F::kResonance][5] = NAN;
        FilterFrontLanes held = full;
        held.noteHeld = true;
        for (int i = 0; i < 64; ++i)
        {
            if (i % 16 == 0)
                for (int l = 0; l < kLanes; ++l)
                {
                    // a new modulation step: new modulation values, held again
                    full.env[l] = held.env[l] = 0.8f - 0.05f * static_cast<float>(i / 16 + l);
                    full.m1[l] = held.m1[l] = 0.3f + 0.01f * static_cast<float>(i);
                    holdFrontNoteSse2(held, 2);
                }
            const float fm[kLanes] alignas(32) = {0.1f, -0.2f, 0.3f, 0.0f, -0.0f, 0.5f, 1.5f, -2.5f};
            const std::uint32_t movedFull = stepFilterFeedbackSse2(full, 2, fm);
            const std::uint32_t movedHeld = stepFilterFeedbackSse2(held, 2, fm);
            ASSERT_EQ(movedHeld, movedFull) << source << " " << i;
            ASSERT_EQ(std::memcmp(held.nOut, full.nOut, sizeof full.nOut), 0) << source << " " << i;
            ASSERT_EQ(std::memcmp(held.feedbackIn, full.feedbackIn, sizeof full.feedbackIn), 0) << source << " " << i;
            for (int l = 0; l < kLanes; ++l)
                full.prevOut[l] = held.prevOut[l] = 0.3f * full.feedbackOut[l] + 0.01f * static_cast<float>(i);
        }
    }
}
} // namespace
