#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FilterTestSignals.h"
#include "NetworkReference.h"
#include "modules/CascadeBank.h"
#include "modules/OutputDcBlocker.h"
#include "modules/SpreadBank.h"
#include "modules/VariClip.h"
#include "modules/SarvoPro_MixerFilterRingmodVoice.h"
#include "simd/SimdPath.h"

namespace
{

using Voice = SarvoPro_MixerFilterRingmodVoice;
using Data = SarvoPro_MixerFilterRingmod::Data;

// Drives one voice the way the circuit does: parameters in, the four voice channels of a
// slice in, the output channel read back.
struct VoiceRig
{
    static constexpr int kSources = 6;
    std::unique_ptr<Voice> voice = std::make_unique<Voice>();
    Data p = SarvoPro_MixerFilterRingmod::defaultData();
    float in[4][64] = {};
    float out[64] = {};
    float mod[kSources * 16] = {};
    SarvoPro_MixerFilterRingmodSlice io;
    double phase[3] = {0.0, 0.0, 0.0};
    std::uint32_t seed = 12345;

    explicit VoiceRig(float rate = 44100.0f)
    {
        for (int c = 0; c < 4; ++c)
            io.input[c] = in[c];
        io.output = out;
        io.modulation = mod;
        io.numModSources = kSources;
        io.envelopeSource[0] = 4;
        io.envelopeSource[1] = 5;
        io.sampleRate = rate;
        voice->attach(nullptr);
        voice->firstRun();
    }
    // Saw-like oscillators and white noise at the given levels.
    void fillSources(double f1, double f2, float level = 1.0f)
    {
        const double fr[3] = {f1, f2, f1 * 0.5};
        for (int i = 0; i < 64; ++i)
        {
            for (int c = 0; c < 3; ++c)
            {
                phase[c] += fr[c] / io.sampleRate;
                phase[c] -= std::floor(phase[c]);
                in[c][i] = level * static_cast<float>(2.0 * phase[c] - 1.0);
            }
            seed = seed * 1664525u + 1013904223u;
            in[3][i] = level * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
    }
    void silence()
    {
        for (auto& c : in)
            for (float& v : c)
                v = 0.0f;
    }
    void render(int subBlocks = 4) { voice->render(p, 0, subBlocks, io); }
};

TEST(MixerFilterVoice, OversamplingFactorAndFilterRateFollowTheHostRate)
{
    struct Case
    {
        float rate;
        int factor;
    };
    for (const Case& c :
         {Case{44100, 4}, Case{48000, 4}, Case{63999, 4}, Case{64000, 2}, Case{96000, 2}, Case{192000, 2}})
    {
        EXPECT_EQ(Voice::oversamplingFactor(c.rate), c.factor) << c.rate;
        VoiceRig rig(c.rate);
        rig.render();
        EXPECT_EQ(rig.voice->filterRate, c.rate * c.factor);
        EXPECT_EQ(rig.voice->cascade.rate, c.rate * c.factor);
    }

    // A rate change between slices sets every filter up again from cleared states: the next
    // slice equals that of a voice that only ever ran at the new rate.
    VoiceRig a(44100.0f), b(96000.0f);
    a.p.res = b.p.res = 60.0f;
    a.p.cutoff = b.p.cutoff = 90.0f;
    for (int s = 0; s < 5; ++s)
    {
        a.fillSources(220.0, 330.0);
        a.render();
    }
    a.io.sampleRate = 96000.0f;
    a.voice->reset(); // the engine resets voices on a rate change
    a.silence();
    b.silence();
    a.render();
    b.render();
    EXPECT_EQ(a.voice->filterRate, 192000.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(a.out[i], b.out[i]) << i;
}

TEST(MixerFilterVoice, EveryModeStageAndRingModeRendersFiniteOutput)
{
    int combos = 0;
    for (int mode = 0; mode < 3; ++mode)
        for (int stages = 0; stages < 3; ++stages)
            for (int ringMode = 0; ringMode < 2; ++ringMode)
                for (float cutoff : {30.0f, 95.0f, 150.0f})
                    for (float res : {0.0f, 50.0f, 100.0f})
                        for (float drive : {0.0f, 100.0f})
                        {
                            VoiceRig rig;
                            rig.p.vcfMode = mode;
                            rig.p.stages = stages;
                            rig.p.ringModMode = ringMode;
                            rig.p.cutoff = cutoff;
                            rig.p.res = res;
                            rig.p.ringModDrive = drive;
                            rig.p.osc1Gain = rig.p.osc2Gain = 25.0f;
                            rig.p.ringmodGain = 25.0f;
                            rig.p.feedbackGain = 25.0f;
                            rig.p.ringModIn1 = (combos % 6);
                            rig.p.filterFmSource = combos % 11;
                            rig.p.filterFmDepth = 100.0f;
                            rig.p.fm1Depth = 120.0f;
                            rig.p.fm1Source = 1;
                            rig.p.envDepth = 100.0f;
                            rig.p.mixSpread = 70.0f;
                            rig.p.signalTilt = 12.0f;
                            rig.p.kBlend = 100.0f;
                            for (int s = 0; s < 12; ++s)
                            {
                                for (int i = 0; i < 16; ++i)
                                {
                                    rig.mod[16 + i] = std::sin(0.7f * (s * 16 + i));
                                    rig.mod[5 * 16 + i] = (s % 4) * 0.33f;
                                }
                                rig.fillSources(110.0 * (1 + s % 3), 1234.0, 1.5f);
                                rig.render(1 + s % 4);
                                for (int i = 0; i < 16 * (1 + s % 4); ++i)
                                {
                                    ASSERT_TRUE(std::isfinite(rig.out[i]))
                                        << mode << " " << stages << " " << cutoff << " " << res;
                                    ASSERT_LT(std::fabs(rig.out[i]), 100.0f)
                                        << mode << " " << stages << " " << cutoff << " " << res << " " << drive << " "
                                        << ringMode;
                                }
                            }
                            ++combos;
                        }
    EXPECT_EQ(combos, 324);
}

TEST(MixerFilterVoice, SilentMixerAndUnusedModeLeaveSilence)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        VoiceRig rig;
        rig.p.vcfMode = mode;
        rig.p.osc1Gain = rig.p.osc2Gain = rig.p.subOscGain = rig.p.noiseGain = rig.p.ringmodGain = -100.0f;
        rig.p.feedbackGain = -100.0f;
        rig.p.cutoff = 100.0f;
        for (int s = 0; s < 8; ++s)
        {
            rig.fillSources(200.0, 300.0);
            rig.render();
            for (float v : rig.out)
                ASSERT_EQ(v, 0.0f) << mode;
        }
    }
    // The two mode values without a filter write silence.
    for (int mode : {3, 4})
    {
        VoiceRig rig;
        rig.p.vcfMode = mode;
        for (float& v : rig.out)
            v = 1.0f;
        rig.fillSources(200.0, 300.0);
        rig.render();
        for (float v : rig.out)
            EXPECT_EQ(v, 0.0f);
    }
}

TEST(MixerFilterVoice, RingModulatorShapes)
{
    // The diode ring has a dead zone of 2/3 in a +- 2b and is odd.
    EXPECT_EQ(Voice::ringDiode(0.3f, 0.1f, 0.0f), 0.0f);
    EXPECT_EQ(Voice::ringDiode(-0.6f, 0.0f, 1.0f), 0.0f);
    for (float a : {-1.5f, -0.8f, 0.4f, 1.2f})
        for (float b : {-1.0f, -0.2f, 0.5f, 0.9f})
        {
            EXPECT_FLOAT_EQ(Voice::ringDiode(-a, -b, 0.3f), -Voice::ringDiode(a, b, 0.3f));
            const float expect =
                0.0432476588f *
                ((a + 2 * b > 0 ? 1.0f : -1.0f) * std::pow(2 * std::max(std::fabs(a + 2 * b) - 2.0f / 3, 0.0f), 2.0f) +
                 (a - 2 * b > 0 ? 1.0f : -1.0f) * std::pow(2 * std::max(std::fabs(a - 2 * b) - 2.0f / 3, 0.0f), 2.0f));
            EXPECT_NEAR(Voice::ringDiode(a, b, 0.0f), expect, 1e-6f);
            EXPECT_NEAR(Voice::ringDiode(a, b, 0.25f), 7.0f * expect, 1e-5f);
        }
    // The output shaper saturates at its knee, reduced by the drive.
    const float knee =
        1.2471f - 0.24f * 1.2471f * 1.2471f + 0.18f * std::pow(1.2471f, 3.0f) - 0.16f * std::pow(1.2471f, 4.0f);
    EXPECT_NEAR(Voice::ringAnalog(3.0f, 3.0f, 0.0f), knee, 1e-5f);
    EXPECT_NEAR(Voice::ringAnalog(-3.0f, -3.0f, 1.0f), -0.75f * knee, 1e-5f);

    // With the ring level at -100 the ring's mode cannot be heard.
    VoiceRig digital, analog;
    for (VoiceRig* r : {&digital, &analog})
    {
        r->p.ringmodGain = -100.0f;
        r->p.ringModDrive = 80.0f;
        r->p.cutoff = 110.0f;
    }
    digital.p.ringModMode = 0;
    for (int s = 0; s < 6; ++s)
    {
        digital.fillSources(300.0, 470.0);
        analog.fillSources(300.0, 470.0);
        digital.render();
        analog.render();
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(digital.out[i], analog.out[i]);
    }
}

TEST(MixerFilterVoice, RampsStartAfterTheFirstSlice)
{
    VoiceRig rig;
    rig.p.cutoff = 80.0f;
    rig.p.osc1Gain = -50.0f;
    rig.render();
    const auto& cutoff = rig.voice->smoothers[Voice::kCutoff];
    EXPECT_EQ(cutoff.current, 80.0f);
    EXPECT_EQ(cutoff.increment, 0.0f);
    EXPECT_EQ(rig.voice->smoothers[Voice::kOsc1].current, 0.5f);

    rig.p.cutoff = 104.0f;
    rig.render(2);
    EXPECT_FLOAT_EQ(cutoff.increment, 24.0f / (4 * 32));
    EXPECT_NEAR(cutoff.current, 104.0f, 1e-3f);
    // A note start resets and takes the values without a ramp.
    rig.p.cutoff = 60.0f;
    rig.voice->gate(kGate_Started, 1.0f, 0.0f);
    rig.render();
    EXPECT_EQ(cutoff.increment, 0.0f);
    EXPECT_EQ(cutoff.current, 60.0f);
}

TEST(MixerFilterVoice, CutoffIsClampedAndOnlyStabilizedBends)
{
    const auto run = [](float fm1Depth, float res, int behavior)
    {
        VoiceRig rig;
        rig.p.cutoff = 150.0f;
        rig.p.fm1Depth = fm1Depth;
        rig.p.fm1Source = 0;
        rig.p.res = res;
        rig.p.behavior = behavior;
        for (float& m : rig.mod)
            m = 1.0f;
        std::vector<float> all;
        for (int s = 0; s < 4; ++s)
        {
            rig.fillSources(500.0, 700.0);
            rig.render();
            all.insert(all.end(), rig.out, rig.out + 64);
        }
        return all;
    };
    // 150 - 12 + 60 and 150 - 12 + 120 are both far above 160.
    EXPECT_EQ(run(60.0f, 30.0f, 0), run(120.0f, 30.0f, 0));
    EXPECT_NE(run(0.0f, 30.0f, 0), run(-60.0f, 30.0f, 0));

    const auto low = [](float res, int behavior)
    {
        VoiceRig rig;
        rig.p.cutoff = 80.0f;
        rig.p.res = res;
        rig.p.behavior = behavior;
        std::vector<float> all;
        for (int s = 0; s < 4; ++s)
        {
            rig.fillSources(200.0, 300.0);
            rig.render();
            all.insert(all.end(), rig.out, rig.out + 64);
        }
        return all;
    };
    EXPECT_EQ(low(50.0f, 0), low(50.0f, 1)); // r' below 0.789
    EXPECT_NE(low(99.0f, 0), low(99.0f, 1));
}

// Frequency of the voice's self-oscillation at full resonance, against the cutoff note the
// filter receives (the parameter minus one octave).
double voiceOscillationCents(int mode, float cutoff, float rate)
{
    VoiceRig rig(rate);
    rig.p.vcfMode = mode;
    rig.p.cutoff = cutoff;
    rig.p.res = 100.0f;
    rig.p.osc1Gain = rig.p.osc2Gain = rig.p.subOscGain = rig.p.noiseGain = rig.p.ringmodGain = -100.0f;
    rig.p.feedbackGain = -100.0f;
    const int settle = static_cast<int>(0.4 * rate / 64), measure = static_cast<int>(0.4 * rate / 64);
    std::vector<float> y;
    for (int s = 0; s < settle + measure; ++s)
    {
        rig.render();
        if (s >= settle) y.insert(y.end(), rig.out, rig.out + 64);
    }
    const double f = measureOscillation(y.data(), static_cast<long>(y.size()), rate);
    return 1200.0 * std::log2(f / (440.0 * std::pow(2.0, (cutoff - 12.0 - 69.0) / 12.0)));
}

// The "Stabilized" bend and the mode offsets put the LP/HP and BP self-oscillation on the
// note the cutoff names, one octave down, within a few cents.
TEST(MixerFilterVoice, SelfOscillationSitsOnTheCutoff)
{
    for (int mode : {0, 1})
        for (float rate : {44100.0f, 96000.0f})
            for (float cutoff : {60.0f, 84.0f, 100.0f})
            {
                const double cents = voiceOscillationCents(mode, cutoff, rate);
                EXPECT_NEAR(cents, 0.0, 10.0) << mode << " " << rate << " " << cutoff;
            }
}

// Voices rendered as a group, some sharing one filter core lane by lane, sound as each one
// rendered alone: within the Newton solver's tolerance (the shared solve runs until its
// slowest lane converges), far below -80 dB of the signal. Each voice has its own cutoff,
// resonance, LP/HP mix, drive and envelope, so the lanes converge at different speeds.
struct GroupCase
{
    const char* name;
    int voices;
    float rate;
    int bandPassVoice;   // this voice's filter cannot share the core (-1: none)
    int aloneEvery;      // every n-th slice the group's voices render one by one (0: never)
    int stagesSwitchAt;  // from this slice all voices run switchStages (-1: never)
    bool sse2 = false;   // the cores step on SSE2 registers even where AVX2 is there
    bool newton = false; // the LP+HP mode with one stage (voices pair up) and filter FM
    int newtonStages = 1; // the Newton voices' stages setting (-1: 1 and 2 by turns)
    bool resonanceMoves = false; // each slice asks for another resonance (it ramps within the slice)
    int subBlocks = 4;           // the sub-blocks of every slice
    // The odd voices hear their feedback from slice feedbackFrom on until feedbackUntil;
    // outside, every voice's feedback is held at zero.
    int feedbackFrom = 0;
    int feedbackUntil = 1 << 30;
    // Every third slice asks for another cutoff, the one after it for another key follow
    // (each ramps within its slice); the third slice holds both.
    bool noteMoves = false;
    // Every voice's filter in this state-variable mode (LP/HP or BP) with this stages
    // setting (-1: LP/HP, one stage, save bandPassVoice).
    int filterMode = -1;
    int filterStages = 0;
    int switchStages = 1; // "Stages" from stagesSwitchAt on: 1 two stages, 2 three
    bool atTheTop = false; // the filterMode voices' cutoffs at the top of the range, much resonance
};

// Every voice in filter mode `mode` with `stages`, at 48 kHz.
GroupCase filterCase(const char* name, int voices, int mode, int stages, bool sse2 = false)
{
    GroupCase c{name, voices, 48000.0f, -1, 0, -1, sse2};
    c.filterMode = mode;
    c.filterStages = stages;
    return c;
}

// filterCase at the top of the cutoff range with much resonance.
GroupCase topCase(const char* name, int voices, int mode, int stages, bool sse2 = false)
{
    GroupCase c = filterCase(name, voices, mode, stages, sse2);
    c.atTheTop = true;
    return c;
}

// filterCase whose voices switch to `to` stages at slice `at`: the lanes or bands switched
// on start from rest, grouped as alone.
GroupCase switchCase(const char* name, int voices, int mode, int stages, int at, int to)
{
    GroupCase c = filterCase(name, voices, mode, stages);
    c.stagesSwitchAt = at;
    c.switchStages = to;
    return c;
}

// By name: a byte dump would read the padding between the fields.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.name;
}

// Puts back the register path a test chose.
struct RegisterPathGuard
{
    Simd::Path was = Simd::path();
    ~RegisterPathGuard() { Simd::choose(was); }
};

class MixerFilterVoiceGroup : public ::testing::TestWithParam<GroupCase>
{
};

TEST_P(MixerFilterVoiceGroup, SoundsAsEachVoiceRenderedAlone)
{
    const GroupCase& c = GetParam();
    const RegisterPathGuard path;
    if (c.sse2) Simd::chooseWide(false);
    constexpr int kSlices = 48;
    std::vector<std::unique_ptr<VoiceRig>> alone, grouped;
    for (int v = 0; v < c.voices; ++v)
        for (auto* rigs : {&alone, &grouped})
        {
            auto rig = std::make_unique<VoiceRig>(c.rate);
            rig->p.cutoff = 45.0f + 17.0f * static_cast<float>(v);
            rig->p.res = static_cast<float>((23 * v) % 101);
            rig->p.mixSpread = static_cast<float>((37 * v) % 101);
            rig->p.envDepth = 30.0f - 9.0f * static_cast<float>(v);
            rig->p.osc2Gain = -6.0f;
            rig->p.noiseGain = -20.0f;
            if (c.newton)
            {
                rig->p.vcfMode = SarvoPro_MixerFilterRingmod::kModeLpPlusHp;
                rig->p.stages = c.newtonStages >= 0 ? c.newtonStages : 1 + v % 2;
                rig->p.filterFmDepth = 40.0f;
            }
            if (v == c.bandPassVoice) rig->p.vcfMode = SarvoPro_MixerFilterRingmod::kModeBp;
            if (c.filterMode >= 0)
            {
                // Cutoffs in the middle of the range and half the resonances; or at the top
                // with much resonance, where BP's upper bands do not converge within the
                // solver's iterations while the others do.
                rig->p.cutoff =
                    c.atTheTop ? 150.0f - static_cast<float>(v) : 45.0f + 6.0f * static_cast<float>(v);
                rig->p.res = c.atTheTop ? 90.0f + static_cast<float>(v % 3) * 5.0f : 0.5f * rig->p.res;
                rig->p.vcfMode = c.filterMode;
                rig->p.stages = c.filterStages;
            }
            rigs->push_back(std::move(rig));
        }

    std::vector<double> signal(c.voices, 0.0), error(c.voices, 0.0);
    int capped = 0; // slices in which some solve of a voice alone took every iteration allowed
    for (int s = 0; s < kSlices; ++s)
    {
        Voice* voices[16];
        const Data* params[16];
        const SarvoPro_MixerFilterRingmodSlice* io[16];
        for (int v = 0; v < c.voices; ++v)
            for (auto* rigs : {&alone, &grouped})
            {
                VoiceRig& rig = *(*rigs)[v];
                if (s == c.stagesSwitchAt) rig.p.stages = c.switchStages;
                rig.p.feedbackGain = v % 2 && s >= c.feedbackFrom && s < c.feedbackUntil ? -10.0f : -100.0f;
                if (c.resonanceMoves)
                    rig.p.res = 50.0f + 45.0f * static_cast<float>(std::sin(0.9 * s + v));
                if (c.noteMoves && s % 3 == 0)
                    rig.p.cutoff = 60.0f + 25.0f * static_cast<float>(std::sin(0.7 * s + v));
                if (c.noteMoves && s % 3 == 1)
                    rig.p.keyFollow = 50.0f + 40.0f * static_cast<float>(std::sin(1.3 * s + v));
                for (int i = 0; i < 16; ++i)
                    rig.mod[5 * 16 + i] = std::exp(-0.02f * static_cast<float>((s % 24) * 16 + i) * (1 + v));
                rig.fillSources(110.0 * (1 + v), 171.0 * (1 + v), 0.8f);
            }
        for (int v = 0; v < c.voices; ++v)
        {
            alone[v]->render(c.subBlocks);
            voices[v] = grouped[v]->voice.get();
            params[v] = &grouped[v]->p;
            io[v] = &grouped[v]->io;
        }
        if (c.aloneEvery > 0 && s % c.aloneEvery == 0)
            for (int v = 0; v < c.voices; ++v)
                grouped[v]->render(c.subBlocks);
        else
            Voice::renderGroup(voices, params, io, c.voices, 0, c.subBlocks);
        for (int v = 0; v < c.voices; ++v)
            capped += alone[v]->voice->iterationMax == SvfCore::kMaxIterations;
        for (int v = 0; v < c.voices; ++v)
            for (int i = 0; i < 64; ++i)
            {
                ASSERT_TRUE(std::isfinite(grouped[v]->out[i])) << v << " " << s;
                const double d = grouped[v]->out[i] - alone[v]->out[i];
                if (!c.newton)
                {
                    // The state-variable modes: every bit of the voice's own render.
                    ASSERT_EQ(grouped[v]->out[i], alone[v]->out[i]) << v << " " << s << " " << i;
                }
                signal[v] += static_cast<double>(alone[v]->out[i]) * alone[v]->out[i];
                error[v] += d * d;
            }
    }
    for (int v = 0; v < c.voices; ++v)
    {
        ASSERT_GT(signal[v], 1e-6) << "voice " << v;
        EXPECT_LT(10.0 * std::log10(error[v] / signal[v] + 1e-30), -80.0) << "voice " << v;
    }
    // At the top of the range some solve of a BP voice alone took every iteration allowed.
    if (c.atTheTop && c.filterMode == SarvoPro_MixerFilterRingmod::kModeBp)
    {
        EXPECT_GT(capped, 0) << "every solve converged: the case shows nothing";
    }
    // The first two voices' filters (of one setting, at different cutoffs) solved together:
    // the shared solve's iterations are each one's.
    if (c.aloneEvery == 0 && c.bandPassVoice < 0 && c.stagesSwitchAt < 0 && c.newtonStages >= 0)
    {
        EXPECT_EQ(grouped[0]->voice->iterationSum, grouped[1]->voice->iterationSum) << "a solve of their own";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerFilterVoiceGroup,
    ::testing::Values(GroupCase{"TwoVoices", 2, 44100.0f, -1, 0, -1}, GroupCase{"FourVoices", 4, 44100.0f, -1, 0, -1},
                      GroupCase{"FiveVoicesAGroupAndARest", 5, 48000.0f, -1, 0, -1},
                      GroupCase{"SevenVoicesTwoGroups", 7, 48000.0f, -1, 0, -1},
                      GroupCase{"ElevenVoicesTwoCoresTogetherAndARest", 11, 48000.0f, -1, 0, -1},
                      GroupCase{"SixteenVoices", 16, 48000.0f, 9, 0, -1},
                      GroupCase{"SixteenVoicesOnSse2Registers", 16, 48000.0f, -1, 0, -1, true},
                      GroupCase{"FiveNewtonVoicesTwoPairsAndOneAlone", 5, 48000.0f, -1, 0, -1, false, true},
                      GroupCase{"NewtonPairsSwitchToTwoStagesMidNote", 4, 44100.0f, -1, 0, 20, false, true},
                      GroupCase{"NewtonPairsWithABandPassVoice", 4, 48000.0f, 2, 0, -1, false, true},
                      // The pairs' clippers step in register lanes and hand their
                      // histories back to the voices, which render alone between.
                      GroupCase{"NewtonPairsAndAloneSlicesAlternate", 4, 44100.0f, -1, 3, -1, false, true},
                      GroupCase{"NewtonPairsOnSse2Registers", 4, 48000.0f, -1, 0, -1, true, true},
                      // Three stages: the voices' tail sections pair up as their first four do.
                      GroupCase{"NewtonPairsOfThreeStages", 5, 48000.0f, -1, 0, -1, false, true, 2},
                      GroupCase{"NewtonPairsOfThreeStagesOnSse2", 4, 44100.0f, -1, 0, -1, true, true, 2},
                      GroupCase{"NewtonVoicesOfTwoAndThreeStagesByTurns", 6, 48000.0f, -1, 0, -1, false, true, -1},
                      // The sections' values follow the resonance's ramp sample by sample.
                      GroupCase{"NewtonPairsWhileTheResonanceMoves", 6, 48000.0f, -1, 0, -1, false, true, -1, true},
                      GroupCase{"NewtonPairsWhileTheResonanceMovesOnSse2", 4, 44100.0f, -1, 0, -1, true, true, 1, true},
                      // The pairs' output clippers step a modulation step at a time: eight
                      // oversampled samples at twice the rate, and slices shorter than four
                      // sub-blocks.
                      GroupCase{"NewtonPairsTwiceOversampledAt96k", 8, 96000.0f, -1, 0, -1, false, true},
                      GroupCase{"NewtonPairsAt96kOnSse2", 5, 96000.0f, -1, 0, -1, true, true},
                      GroupCase{"NewtonPairsInSlicesOfThreeSubBlocks", 6, 48000.0f, -1, 0, -1, false, true, 1, false, 3},
                      GroupCase{"NewtonPairsInOneSubBlockSlicesOnSse2", 4, 44100.0f, -1, 0, -1, true, true, 2, false, 1},
                      // Feedback held at zero leaves the pairs' feedback clippers at rest
                      // until it starts, and they come to rest again after it stops.
                      GroupCase{"NewtonPairsWhoseFeedbackStartsAndStops", 8, 48000.0f, -1, 0, -1, false, true, 1,
                                false, 4, 12, 30},
                      GroupCase{"NewtonPairsWhoseFeedbackStartsAndStopsOnSse2", 5, 44100.0f, -1, 0, -1, true, true, 2,
                                false, 4, 12, 30},
                      // The pairs hold the cutoff note's parts for a modulation step only
                      // while the cutoff, key follow and resonance stay put for the slice.
                      GroupCase{"NewtonPairsWhileTheCutoffOrKeyFollowMoves", 8, 48000.0f, -1, 0, -1, false, true, 1,
                                false, 4, 0, 1 << 30, true},
                      GroupCase{"NewtonPairsWhileTheCutoffOrKeyFollowMovesOnSse2", 5, 44100.0f, -1, 0, -1, true, true,
                                2, false, 4, 0, 1 << 30, true},
                      GroupCase{"ABandPassVoiceRendersAlone", 4, 44100.0f, 1, 0, -1},
                      GroupCase{"GroupedAndAloneSlicesAlternate", 4, 44100.0f, -1, 3, -1},
                      GroupCase{"TwiceOversampledAt96k", 4, 96000.0f, -1, 0, -1},
                      GroupCase{"TwoStagesSwitchedOnMidNote", 4, 44100.0f, -1, 0, 20},
                      // Every stages setting of LP/HP and BP: each stage or band of the
                      // voices in cores of its own, stepped side by side.
                      filterCase("LpHpTwoStages", 5, SarvoPro_MixerFilterRingmod::kModeLpHp, 1),
                      filterCase("LpHpThreeStagesSixteenVoices", 16, SarvoPro_MixerFilterRingmod::kModeLpHp, 2),
                      filterCase("LpHpThreeStagesOnSse2", 11, SarvoPro_MixerFilterRingmod::kModeLpHp, 2, true),
                      filterCase("BandPassOneStage", 4, SarvoPro_MixerFilterRingmod::kModeBp, 0),
                      filterCase("BandPassTwoStagesSixteenVoices", 16, SarvoPro_MixerFilterRingmod::kModeBp, 1),
                      filterCase("BandPassThreeStages", 7, SarvoPro_MixerFilterRingmod::kModeBp, 2),
                      filterCase("BandPassThreeStagesOnSse2", 9, SarvoPro_MixerFilterRingmod::kModeBp, 2, true),
                      switchCase("LpHpTwoStagesSwitchedToThreeMidNote", 5, SarvoPro_MixerFilterRingmod::kModeLpHp, 1, 20, 2),
                      switchCase("BandPassOneStageSwitchedToThreeMidNote", 6, SarvoPro_MixerFilterRingmod::kModeBp, 0, 20, 2),
                      switchCase("BandPassTwoStagesSwitchedToThreeMidNote", 4, SarvoPro_MixerFilterRingmod::kModeBp, 1, 20, 2),
                      // At the top of the range, BP's upper bands take every iteration the
                      // solver allows while the other bands and voices stop sooner.
                      topCase("BandPassOneStageAtTheTop", 6, SarvoPro_MixerFilterRingmod::kModeBp, 0),
                      topCase("BandPassTwoStagesAtTheTopSixteenVoices", 16, SarvoPro_MixerFilterRingmod::kModeBp, 1),
                      topCase("BandPassThreeStagesAtTheTopOnSse2", 9, SarvoPro_MixerFilterRingmod::kModeBp, 2, true),
                      topCase("LpHpThreeStagesAtTheTop", 12, SarvoPro_MixerFilterRingmod::kModeLpHp, 2),
                      // LP+HP with one stage: the voices' two tail sections pair up alone.
                      GroupCase{"NewtonPairsOfOneStage", 5, 48000.0f, -1, 0, -1, false, true, 0},
                      GroupCase{"NewtonPairsOfOneStageOnSse2", 8, 44100.0f, -1, 0, -1, true, true, 0}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// LP+HP voices with one stage pair up in the group, consecutive pairs of them sharing the
// front's registers and the clippers' lanes: every voice gets the bits and the Newton
// statistics of its pair rendered as a group of its own, whatever voices sit between and
// whichever source the filter FM reads.
struct PairCase
{
    const char* name;
    int voices;
    int bandPassVoice; // renders alone between the pairs (-1: none)
    int otherFmVoice;  // reads the filter FM from the feedback instead (-1: none)
    bool sse2 = false;
    int stages = 1; // the LP+HP voices' stages setting (2: three stages)
    float cutoffStep = 11.0f; // voice v's cutoff is 50 + v steps
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixerFilterVoicePairs : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(MixerFilterVoicePairs, EachPairSoundsAsItsOwnGroup)
{
    const PairCase& c = GetParam();
    const RegisterPathGuard path;
    if (c.sse2) Simd::chooseWide(false);
    std::vector<std::unique_ptr<VoiceRig>> together, apart;
    for (int v = 0; v < c.voices; ++v)
        for (auto* rigs : {&together, &apart})
        {
            auto rig = std::make_unique<VoiceRig>(48000.0f);
            rig->p.vcfMode = v == c.bandPassVoice ? SarvoPro_MixerFilterRingmod::kModeBp
                                                  : SarvoPro_MixerFilterRingmod::kModeLpPlusHp;
            rig->p.stages = c.stages;
            rig->p.cutoff = 50.0f + c.cutoffStep * static_cast<float>(v);
            rig->p.res = static_cast<float>((31 * v) % 97);
            rig->p.filterFmDepth = 30.0f + 5.0f * static_cast<float>(v);
            rig->p.osc2Gain = -6.0f;
            rig->p.ringmodGain = v % 3 ? -12.0f : -100.0f;
            rig->p.feedbackGain = v % 2 ? -8.0f : -100.0f;
            if (v == c.otherFmVoice) rig->p.filterFmSource = 1;
            rigs->push_back(std::move(rig));
        }
    // The pairs as the voices come: LP+HP voices two by two, the band-pass voice alone.
    std::vector<std::vector<int>> parts;
    std::vector<int> open;
    for (int v = 0; v < c.voices; ++v)
    {
        if (v == c.bandPassVoice)
        {
            parts.push_back({v});
            continue;
        }
        open.push_back(v);
        if (open.size() == 2)
        {
            parts.push_back(open);
            open.clear();
        }
    }
    if (!open.empty()) parts.push_back(open);

    for (int s = 0; s < 24; ++s)
    {
        Voice* voices[16];
        const Data* params[16];
        const SarvoPro_MixerFilterRingmodSlice* io[16];
        for (int v = 0; v < c.voices; ++v)
            for (auto* rigs : {&together, &apart})
            {
                VoiceRig& rig = *(*rigs)[v];
                for (int i = 0; i < 16; ++i)
                    rig.mod[5 * 16 + i] = std::exp(-0.03f * static_cast<float>((s % 12) * 16 + i) * (1 + v));
                rig.fillSources(97.0 * (1 + v), 151.0 * (1 + v), 0.9f);
            }
        for (int v = 0; v < c.voices; ++v)
        {
            voices[v] = together[v]->voice.get();
            params[v] = &together[v]->p;
            io[v] = &together[v]->io;
        }
        Voice::renderGroup(voices, params, io, c.voices, 0, 4);
        for (const std::vector<int>& part : parts)
        {
            for (std::size_t k = 0; k < part.size(); ++k)
            {
                voices[k] = apart[part[k]]->voice.get();
                params[k] = &apart[part[k]]->p;
                io[k] = &apart[part[k]]->io;
            }
            Voice::renderGroup(voices, params, io, static_cast<int>(part.size()), 0, 4);
        }
        for (int v = 0; v < c.voices; ++v)
        {
            // The Newton statistics each voice keeps of the slice's solves as well: one solve
            // per oversampled sample (64 samples four times over), three stages' two.
            const Voice& got = *together[v]->voice;
            const Voice& want = *apart[v]->voice;
            const int solvesPerSample = v != c.bandPassVoice && c.stages == 2 ? 2 : 1;
            ASSERT_EQ(want.solveCount, 64 * 4 * solvesPerSample) << "voice " << v << " slice " << s;
            ASSERT_EQ(got.iterationSum, want.iterationSum) << "voice " << v << " slice " << s;
            ASSERT_EQ(got.iterationMax, want.iterationMax) << "voice " << v << " slice " << s;
            ASSERT_EQ(got.solveCount, want.solveCount) << "voice " << v << " slice " << s;
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(together[v]->out[i]),
                          std::bit_cast<std::uint32_t>(apart[v]->out[i]))
                    << "voice " << v << " slice " << s << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerFilterVoicePairs,
    ::testing::Values(PairCase{"TwoPairs", 4, -1, -1}, PairCase{"APairAndALoneVoice", 3, -1, -1},
                      PairCase{"FourPairs", 8, -1, -1}, PairCase{"FourPairsOnSse2", 8, -1, -1, true},
                      PairCase{"SevenPairsAndALoneVoice", 15, -1, -1},
                      PairCase{"ABandPassVoiceBetween", 6, 1, -1},
                      PairCase{"ThirdVoiceReadsAnotherSource", 4, -1, 2},
                      PairCase{"SecondVoiceReadsAnotherSource", 5, -1, 1},
                      PairCase{"TwoPairsAndALoneVoiceOnSse2", 5, -1, -1, true},
                      PairCase{"FourPairsOfThreeStages", 8, -1, -1, false, 2},
                      PairCase{"PairsOfThreeStagesAndABandPassVoiceOnSse2", 5, 2, -1, true, 2},
                      // Two groups of four pairs.
                      PairCase{"EightPairs", 16, -1, -1, false, 1, 6.0f},
                      // Cutoffs up to the top of the range and past it:
                      // the tails' idle lanes stay at rest on every path.
                      PairCase{"EightPairsOfOneStage", 16, -1, -1, false, 0},
                      PairCase{"EightPairsOfThreeStages", 16, -1, -1, false, 2},
                      PairCase{"EightPairsOfThreeStagesOnSse2", 16, -1, -1, true, 2, 6.0f},
                      PairCase{"SevenPairsOfThreeStagesAndABandPassVoice", 15, 3, -1, false, 2, 6.0f}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// A shared-core group's mix and its clippers worked out a modulation step ahead of the
// feedback give every voice the bits and the Newton statistics of the mix stepped with the
// feedback, sample by sample: for one core or two, one group or two, on either register
// path, at both oversampling factors, with a loud mix that bends the clippers, ramps of the
// mix's and the feedback's levels moving mid-note, the ring modulator heard (digital and
// analog, one kind for all or not) and the filter FM reading the sources, the feedback or
// the taps. Where the ring modulator hears the feedback the mix stays in step either way.
struct MixAheadCase
{
    const char* name;
    int voices;
    float rate = 48000.0f;
    bool sse2 = false;
    int ringIn1 = -1; // the ring modulator's first input (-1: not heard)
    int ringMode = 0;
    bool ringsDiffer = false; // the fourth voice's ring takes another first input
    int fmSource = 0;
    float fmDepth = 0.0f;
    bool feedbackOff = false; // every voice's feedback held at zero until it opens mid-note
};

void PrintTo(const MixAheadCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixerFilterVoiceMixAhead : public ::testing::TestWithParam<MixAheadCase>
{
};

TEST_P(MixerFilterVoiceMixAhead, GivesTheBitsOfTheMixSteppedWithTheFeedback)
{
    const MixAheadCase& c = GetParam();
    const RegisterPathGuard path;
    if (c.sse2) Simd::chooseWide(false);
    struct Restore
    {
        ~Restore() { Voice::chooseMixAhead(true); }
    } restore;
    std::vector<std::unique_ptr<VoiceRig>> ahead, inStep;
    for (int v = 0; v < c.voices; ++v)
        for (auto* rigs : {&ahead, &inStep})
        {
            auto rig = std::make_unique<VoiceRig>(c.rate);
            rig->p.vcfMode = SarvoPro_MixerFilterRingmod::kModeLpHp;
            rig->p.cutoff = 45.0f + 7.0f * static_cast<float>(v);
            rig->p.res = static_cast<float>((31 * v) % 95);
            rig->p.mixSpread = static_cast<float>((17 * v) % 101);
            rig->p.osc1Gain = v % 3 ? 12.0f : 0.0f; // loud enough to bend the mix's clippers
            rig->p.osc2Gain = -6.0f;
            rig->p.noiseGain = -20.0f;
            rig->p.feedbackGain = v % 2 && !c.feedbackOff ? -6.0f : -100.0f;
            if (c.ringIn1 >= 0)
            {
                rig->p.ringmodGain = v % 4 == 1 ? -100.0f : -3.0f;
                rig->p.ringModMode = c.ringMode;
                rig->p.ringModIn1 = c.ringsDiffer && v == 3 ? (c.ringIn1 + 1) % 5 : c.ringIn1;
            }
            rig->p.filterFmSource = c.fmSource;
            rig->p.filterFmDepth = c.fmDepth;
            rigs->push_back(std::move(rig));
        }
    std::int64_t bends = 0;
    for (int s = 0; s < 24; ++s)
    {
        for (auto* rigs : {&ahead, &inStep})
        {
            Voice* voices[16];
            const Data* params[16];
            const SarvoPro_MixerFilterRingmodSlice* io[16];
            for (int v = 0; v < c.voices; ++v)
            {
                VoiceRig& rig = *(*rigs)[v];
                if (s == 8) rig.p.osc2Gain = 3.0f;       // the mix's ramps move
                if (s == 14) rig.p.feedbackGain = -2.0f; // and the feedback's
                if (s == 12) rig.p.cutoff += 15.0f;
                for (int i = 0; i < 16; ++i)
                    rig.mod[5 * 16 + i] = std::exp(-0.03f * static_cast<float>((s % 12) * 16 + i) * (1 + v));
                rig.fillSources(97.0 * (1 + v), 151.0 * (1 + v), 0.9f);
                rig.voice->iterationSum = 0;
                rig.voice->iterationMax = 0;
                rig.voice->solveCount = 0;
                voices[v] = rig.voice.get();
                params[v] = &rig.p;
                io[v] = &rig.io;
            }
            Voice::chooseMixAhead(rigs == &ahead);
            Voice::renderGroup(voices, params, io, c.voices, 0, 4);
        }
        for (int v = 0; v < c.voices; ++v)
        {
            const Voice& got = *ahead[v]->voice;
            const Voice& want = *inStep[v]->voice;
            ASSERT_EQ(got.iterationSum, want.iterationSum) << "voice " << v << " slice " << s;
            ASSERT_EQ(got.iterationMax, want.iterationMax) << "voice " << v << " slice " << s;
            ASSERT_EQ(got.solveCount, want.solveCount) << "voice " << v << " slice " << s;
            for (int i = 0; i < 64; ++i)
            {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(ahead[v]->out[i]), std::bit_cast<std::uint32_t>(inStep[v]->out[i]))
                    << "voice " << v << " slice " << s << " sample " << i;
                bends += std::fabs(ahead[v]->out[i]) > 0.25f;
            }
        }
    }
    EXPECT_GT(bends, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerFilterVoiceMixAhead,
    ::testing::Values(MixAheadCase{"SixteenVoices", 16}, MixAheadCase{"SixteenVoicesOnSse2", 16, 48000.0f, true},
                      MixAheadCase{"EightAndFive", 13}, MixAheadCase{"EightAndFiveOnSse2", 13, 48000.0f, true},
                      MixAheadCase{"OneCore", 4}, MixAheadCase{"ThreeVoicesOnSse2", 3, 48000.0f, true},
                      MixAheadCase{"TwiceOversampledAt96k", 16, 96000.0f},
                      MixAheadCase{"DigitalRing", 16, 44100.0f, false, 3, 0},
                      MixAheadCase{"AnalogRingOnSse2", 16, 44100.0f, true, 1, 1},
                      MixAheadCase{"RingsDiffer", 8, 48000.0f, false, 2, 0, true},
                      MixAheadCase{"RingHearsTheFeedback", 16, 48000.0f, false, 5, 1},
                      MixAheadCase{"FilterFmFromTheSources", 16, 48000.0f, false, -1, 0, false, 8, 50.0f},
                      MixAheadCase{"FilterFmFromTheFeedback", 16, 48000.0f, false, -1, 0, false, 1, 50.0f},
                      MixAheadCase{"FilterFmFromTheMixTap", 16, 48000.0f, false, -1, 0, false, 9, 50.0f},
                      MixAheadCase{"FilterFmFromTheMixAndFeedbackTapOnSse2", 16, 48000.0f, true, -1, 0, false, 10,
                                   50.0f},
                      MixAheadCase{"FeedbackHeldAtZero", 16, 48000.0f, false, -1, 0, false, 0, 0.0f, true},
                      MixAheadCase{"FeedbackHeldAtZeroOnSse2", 13, 48000.0f, true, -1, 0, false, 0, 0.0f, true},
                      MixAheadCase{"FeedbackHeldAtZeroWithTapFm", 8, 96000.0f, false, -1, 0, false, 9, 40.0f, true}),
    [](const ::testing::TestParamInfo<MixAheadCase>& info) { return std::string(info.param.name); });

// Two groups of one-stage LP/HP voices (eight voices a core pair) step their solves in one
// loop: every voice gets the bits and the Newton statistics of its group rendered on its
// own, whether the groups have one width (8 + 8, 8 + 5) or not (8 + 4, which step one after
// the other), whatever voices sit between and on either register path. The second group
// runs louder and closer to self-oscillation, so it takes more iterations than the first.
struct CoreGroupsCase
{
    const char* name;
    int voices;
    float rate;
    int bandPassVoice; // renders alone between the groups (-1: none)
    bool sse2 = false;
};

void PrintTo(const CoreGroupsCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixerFilterVoiceCoreGroups : public ::testing::TestWithParam<CoreGroupsCase>
{
};

TEST_P(MixerFilterVoiceCoreGroups, TwoGroupsSoundAsEachGroupRenderedOnItsOwn)
{
    const CoreGroupsCase& c = GetParam();
    const RegisterPathGuard path;
    if (c.sse2) Simd::chooseWide(false);
    std::vector<std::unique_ptr<VoiceRig>> together, apart;
    for (int v = 0; v < c.voices; ++v)
        for (auto* rigs : {&together, &apart})
        {
            auto rig = std::make_unique<VoiceRig>(c.rate);
            const bool late = v >= 8;
            rig->p.vcfMode = v == c.bandPassVoice ? SarvoPro_MixerFilterRingmod::kModeBp
                                                  : SarvoPro_MixerFilterRingmod::kModeLpHp;
            rig->p.cutoff = 40.0f + 9.0f * static_cast<float>(v);
            rig->p.res = late ? 90.0f + static_cast<float>(v % 3) : static_cast<float>((19 * v) % 60);
            rig->p.mixSpread = static_cast<float>((29 * v) % 101);
            rig->p.osc1Gain = late ? 12.0f : 0.0f;
            rig->p.osc2Gain = -6.0f;
            rig->p.ringmodGain = v % 3 ? -12.0f : -100.0f;
            rig->p.feedbackGain = v % 2 ? -8.0f : -100.0f;
            rigs->push_back(std::move(rig));
        }
    // The groups as the voices come: up to eight LP/HP voices, the band-pass voice alone.
    std::vector<std::vector<int>> parts;
    std::vector<int> open;
    for (int v = 0; v < c.voices; ++v)
    {
        if (v == c.bandPassVoice)
        {
            parts.push_back({v});
            continue;
        }
        open.push_back(v);
        if (open.size() == Voice::kGroupLanes)
        {
            parts.push_back(open);
            open.clear();
        }
    }
    if (!open.empty()) parts.push_back(open);

    for (int s = 0; s < 24; ++s)
    {
        Voice* voices[16];
        const Data* params[16];
        const SarvoPro_MixerFilterRingmodSlice* io[16];
        for (int v = 0; v < c.voices; ++v)
            for (auto* rigs : {&together, &apart})
            {
                VoiceRig& rig = *(*rigs)[v];
                if (s == 12) rig.p.cutoff += 15.0f;
                for (int i = 0; i < 16; ++i)
                    rig.mod[5 * 16 + i] = std::exp(-0.03f * static_cast<float>((s % 12) * 16 + i) * (1 + v));
                rig.fillSources(89.0 * (1 + v), 143.0 * (1 + v), 0.9f);
                rig.voice->iterationSum = 0;
                rig.voice->iterationMax = 0;
                rig.voice->solveCount = 0;
            }
        for (int v = 0; v < c.voices; ++v)
        {
            voices[v] = together[v]->voice.get();
            params[v] = &together[v]->p;
            io[v] = &together[v]->io;
        }
        Voice::renderGroup(voices, params, io, c.voices, 0, 4);
        for (const std::vector<int>& part : parts)
        {
            for (std::size_t k = 0; k < part.size(); ++k)
            {
                voices[k] = apart[part[k]]->voice.get();
                params[k] = &apart[part[k]]->p;
                io[k] = &apart[part[k]]->io;
            }
            Voice::renderGroup(voices, params, io, static_cast<int>(part.size()), 0, 4);
        }
        for (int v = 0; v < c.voices; ++v)
        {
            const Voice& got = *together[v]->voice;
            const Voice& want = *apart[v]->voice;
            ASSERT_EQ(got.iterationSum, want.iterationSum) << "voice " << v << " slice " << s;
            ASSERT_EQ(got.iterationMax, want.iterationMax) << "voice " << v << " slice " << s;
            ASSERT_EQ(got.solveCount, want.solveCount) << "voice " << v << " slice " << s;
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(together[v]->out[i]),
                          std::bit_cast<std::uint32_t>(apart[v]->out[i]))
                    << "voice " << v << " slice " << s << " sample " << i;
        }
        if (c.voices > 8 && c.bandPassVoice < 0)
        {
            EXPECT_NE(together[0]->voice->iterationSum, together[8]->voice->iterationSum) << "slice " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MixerFilterVoiceCoreGroups,
                         ::testing::Values(CoreGroupsCase{"SixteenVoices", 16, 48000.0f, -1},
                                           CoreGroupsCase{"SixteenVoicesOnSse2", 16, 48000.0f, -1, true},
                                           CoreGroupsCase{"EightAndFive", 13, 48000.0f, -1},
                                           CoreGroupsCase{"EightAndFour", 12, 44100.0f, -1},
                                           CoreGroupsCase{"EightAndFourOnSse2", 12, 44100.0f, -1, true},
                                           CoreGroupsCase{"EightAndTwo", 10, 48000.0f, -1},
                                           CoreGroupsCase{"EightAndALoneVoice", 9, 48000.0f, -1},
                                           CoreGroupsCase{"TwiceOversampledAt96k", 16, 96000.0f, -1},
                                           CoreGroupsCase{"ABandPassVoiceBetween", 16, 48000.0f, 8}),
                         [](const ::testing::TestParamInfo<CoreGroupsCase>& info)
                         { return std::string(info.param.name); });

// A feedback nobody hears is neither clipped nor low-passed but over each slice's last
// samples. Against the voices stepping it at every sample: the same bits for as long as no
// feedback has opened, the low-pass states after every slice within the floats' rounding of
// theirs, and, once a feedback opens (and again after it closed and opened), the sound of the
// full steps to within rounding noise: for voices rendered alone in every mode, for shared
// cores and Newton pairs side by side, for groups where only some voices' feedback is unheard,
// on either register path, at both oversampling factors and in shorter slices.
struct QuietFeedbackCase
{
    const char* name;
    int voices;
    int mode = SarvoPro_MixerFilterRingmod::kModeLpHp;
    int stages = 0;
    float rate = 48000.0f;
    bool sse2 = false;
    int subBlocks = 4;
    bool someHeard = false; // the odd voices' feedback is heard all along
    int fmSource = 0;
};

void PrintTo(const QuietFeedbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixerFilterVoiceQuietFeedback : public ::testing::TestWithParam<QuietFeedbackCase>
{
};

TEST_P(MixerFilterVoiceQuietFeedback, SoundsAsTheFeedbackSteppedAtEverySample)
{
    const QuietFeedbackCase& c = GetParam();
    const RegisterPathGuard path;
    if (c.sse2) Simd::chooseWide(false);
    struct Restore
    {
        ~Restore() { Voice::chooseQuietFeedback(true); }
    } restore;
    std::vector<std::unique_ptr<VoiceRig>> quiet, full;
    for (int v = 0; v < c.voices; ++v)
        for (auto* rigs : {&quiet, &full})
        {
            auto rig = std::make_unique<VoiceRig>(c.rate);
            rig->p.vcfMode = c.mode;
            rig->p.stages = c.stages;
            rig->p.cutoff = 50.0f + 6.0f * static_cast<float>(v);
            rig->p.res = 40.0f + static_cast<float>((23 * v) % 50);
            rig->p.osc1Gain = 0.0f;
            rig->p.osc2Gain = -8.0f;
            rig->p.filterFmSource = c.fmSource;
            rig->p.filterFmDepth = c.fmSource == 0 ? 0.0f : 30.0f;
            rigs->push_back(std::move(rig));
        }
    const auto opened = [](int s) { return (s >= 9 && s < 14) || s >= 20; };
    double signal = 0.0, error = 0.0;
    bool anyOpened = false;
    for (int s = 0; s < 28; ++s)
    {
        anyOpened = anyOpened || opened(s);
        for (auto* rigs : {&quiet, &full})
        {
            Voice* voices[16];
            const Data* params[16];
            const SarvoPro_MixerFilterRingmodSlice* io[16];
            for (int v = 0; v < c.voices; ++v)
            {
                VoiceRig& rig = *(*rigs)[v];
                rig.p.feedbackGain = opened(s) || (c.someHeard && v % 2) ? -4.0f : -100.0f;
                rig.fillSources(103.0 * (1 + v), 157.0 * (1 + v), 0.8f);
                voices[v] = rig.voice.get();
                params[v] = &rig.p;
                io[v] = &rig.io;
            }
            Voice::chooseQuietFeedback(rigs == &quiet);
            if (c.voices == 1)
                (*rigs)[0]->render(c.subBlocks);
            else
                Voice::renderGroup(voices, params, io, c.voices, 0, c.subBlocks);
        }
        for (int v = 0; v < c.voices; ++v)
        {
            const VoiceRig& q = *quiet[v];
            const VoiceRig& f = *full[v];
            // Once a feedback opened the voices go their own ways by rounding noise, as any two
            // renders that differ in the last bit do; until then the states differ by rounding.
            for (int st = 0; st < 3 && !anyOpened; ++st)
                for (const auto& [a, b] :
                     {std::pair{q.voice->feedbackLowpass[st].s1, f.voice->feedbackLowpass[st].s1},
                      std::pair{q.voice->feedbackLowpass[st].s2, f.voice->feedbackLowpass[st].s2}})
                    ASSERT_NEAR(a, b, 1e-6f * (1.0f + std::fabs(b)))
                        << "voice " << v << " slice " << s << " stage " << st;
            for (int i = 0; i < 16 * c.subBlocks; ++i)
            {
                // Where some voices hear theirs, every voice of the group steps its low-pass.
                if (!anyOpened || c.someHeard)
                {
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(q.out[i]), std::bit_cast<std::uint32_t>(f.out[i]))
                        << "voice " << v << " slice " << s << " sample " << i;
                }
                signal += static_cast<double>(f.out[i]) * f.out[i];
                error +=
                    (static_cast<double>(q.out[i]) - f.out[i]) * (static_cast<double>(q.out[i]) - f.out[i]);
            }
        }
    }
    ASSERT_GT(signal, 0.0);
    EXPECT_LT(10.0 * std::log10(error / signal + 1e-30), -90.0) << "error to signal, dB";
}

constexpr int kLpHp = SarvoPro_MixerFilterRingmod::kModeLpHp;
constexpr int kBp = SarvoPro_MixerFilterRingmod::kModeBp;
constexpr int kNewton = SarvoPro_MixerFilterRingmod::kModeLpPlusHp;

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerFilterVoiceQuietFeedback,
    ::testing::Values(
        QuietFeedbackCase{"LpHpAlone", 1}, QuietFeedbackCase{"BandPassAlone", 1, kBp},
        QuietFeedbackCase{"NewtonAlone", 1, kNewton}, QuietFeedbackCase{"SharedCores", 16},
        QuietFeedbackCase{"SharedCoresOnSse2", 13, kLpHp, 0, 48000.0f, true},
        QuietFeedbackCase{"SharedCoresSomeHeard", 16, kLpHp, 0, 48000.0f, false, 4, true},
        QuietFeedbackCase{"SharedCoresAt96k", 16, kLpHp, 0, 96000.0f},
        QuietFeedbackCase{"SharedCoresInThreeSubBlocks", 16, kLpHp, 0, 44100.0f, false, 3},
        QuietFeedbackCase{"SharedCoresFmFromTheMixTap", 8, kLpHp, 0, 48000.0f, false, 4, false, 9},
        QuietFeedbackCase{"NewtonPairs", 8, kNewton, 1},
        QuietFeedbackCase{"NewtonPairsSomeHeardOnSse2", 6, kNewton, 2, 48000.0f, true, 4, true}),
    [](const ::testing::TestParamInfo<QuietFeedbackCase>& info) { return std::string(info.param.name); });

} // namespace

namespace
{
// The voice's signal path written out from its formulas: mixer gain law, resonance curve,
// ring modulator, three-section feedback low-pass, cutoff note with its modulation, bend and
// clamp, feedback and input clippers, the mode's filter and the output stage. The LP+HP
// sections are the double-precision network of NetworkReference.h; the LP/HP and BP cores,
// the clippers, the rate converters and the output DC blocker are the voice's own parts,
// each fed as the formulas say. Parameters hold still after the first slice (no ramps).
struct FormulaVoice
{
    static double exp2Cubic(double x)
    {
        return network_reference::Section::exp2Cubic(x);
    }
    static double dbToGain(double db) { return db < -120 ? 0 : exp2Cubic(0.166796193 * db); }
    static double mixerGain(double v) { return v > 0 ? dbToGain(v / 2) : 1 + v / 100; }

    OversamplingFilter overA, overB;
    network_reference::Section sections[6];
    double previous[6] = {};
    double lowpass[3][2] = {}, a1 = 0, a2 = 0, a3 = 0;
    VariClip<ADAA2> clipMain, clipFeedback;
    OutputDcBlocker outputDc;
    CascadeBank cascade;
    SpreadBank spread;
    double prevY = 0, filtered = 0, tapMixer = 0, tapMixerFeedback = 0;
    bool ready = false;

    void setup(const Data& p, double rate)
    {
        const double fs = 4 * rate; // rates below 64 kHz run four times oversampled
        for (auto& s : sections)
            s.setup(fs);
        cascade.setup(float(fs));
        spread.setup(float(fs));
        cascade.setStages(p.stages);
        spread.setStages(p.stages);
        // The feedback low-pass: note 125, damping 1 / 0.7, through the rational tangent.
        const double y = (125 - 12 * std::log2(fs / 88200)) * 0.01;
        const double g = ((0.2226353671 * y + y * y + 0.671130368) * 0.04281190807 * (0.8280682254 * y + y * y + 0.2399075636)) /
                         ((y * y - 2.694492594 * y + 2.276450852) * (y - 6.812407585) * (y - 1.52631795));
        const double k = 1 / 0.7;
        a1 = 1 / ((g + k) * g + 1), a2 = g * a1, a3 = g * a2;
        outputDc.setRate(float(rate));
        if (p.vcfMode == 0)
            cascade.core.setShape(p.dampBias + 1.42f, float(dbToGain(p.sinhScale)), float(dbToGain(p.tanhScale + 6)));
        if (p.vcfMode == 1)
            spread.core.setShape(p.dampBias + 1.06f, float(dbToGain(p.sinhScale + 8.5)), float(dbToGain(p.tanhScale)));
        ready = true;
    }

    double feedbackLowpass(double v)
    {
        for (auto& s : lowpass)
        {
            const double v3 = v - s[1], v1 = a1 * s[0] + a2 * v3, v2 = s[1] + a2 * s[0] + a3 * v3;
            s[0] = 2 * v1 - s[0], s[1] = 2 * v2 - s[1];
            v = v2;
        }
        return v;
    }

    static double ring(const Data& p, double osc1, double osc2, double sub, double feedback)
    {
        const double in1[6] = {osc1, osc2, sub, osc1 + osc2, osc1 + sub, feedback + 1};
        const double in2[3] = {osc1, osc2, sub};
        const double b = in1[p.ringModIn1], a = in2[p.ringModIn2];
        if (p.ringModMode == 0) return b * a;
        const double d = p.ringModDrive * 0.01;
        auto branch = [](double v)
        {
            const double q = 2 * std::max(std::fabs(v) - 0.666666687, 0.0);
            return (v > 0 ? 1 : -1) * q * q;
        };
        const double x = (24 * d * d + 1) * 0.0432476588 * (branch(a + 2 * b) + branch(a - 2 * b));
        const double u = std::min(std::fabs(x), 1.2471);
        return (u - 0.24 * u * u + 0.18 * u * u * u - 0.16 * u * u * u * u) * (x < 0 ? -1 : 1) * (1 - 0.25 * d);
    }

    void render(const Data& p, const float (&in)[4][64], const float* mod, const std::int32_t* envelopeSource,
                double rate, float* out)
    {
        if (!ready) setup(p, rate);
        constexpr int F = 4, N = 64;
        const int mode = p.vcfMode;
        alignas(16) float upA[2 * F * N], upB[2 * F * N], down[2 * F * N];
        overA.upsample_Interleave(upA, in[0], in[1], N, F);
        overB.upsample_Interleave(upB, in[2], in[3], N, F);
        const double g[6] = {mixerGain(p.osc1Gain),  mixerGain(p.osc2Gain),    mixerGain(p.subOscGain),
                             mixerGain(p.noiseGain), mixerGain(p.ringmodGain), mixerGain(p.feedbackGain)};
        const double r = p.res * 0.01, curveK = mode == 0 ? 1 : 2;
        const double rr = r / ((1 - r) * exp2Cubic(-curveK * 1.44269502) + r);
        const double keyFollow = p.keyFollow * 0.64, spreadValue = p.mixSpread * 0.01;
        const double fmDepth = p.filterFmDepth * 0.36 * 0.5;
        const double G = mode == 2 ? dbToGain(-3) : dbToGain(p.signalAtt);
        const double offset[3] = {0, 0.25, -6.49}, threshold[3] = {0.789, 0.91809994, 0.8806},
                     span[3] = {0.211000025, 0.08190006, 0.119400024}, amount[3] = {1.76, 8.2, -0.5};
        const float* row[4] = {mod + 16 * p.fm1Source, mod + 16 * p.fm2Source,
                               mod + 16 * envelopeSource[p.envSource == 0 ? 0 : 1], mod + 16 * p.keySource};
        int os = 0;
        for (int group = 0; group < N / 4; ++group)
            for (int j = 0; j < 4 * F; ++j, ++os)
            {
                const double osc1 = upA[2 * os], osc2 = upA[2 * os + 1], sub = upB[2 * os], noise = upB[2 * os + 1];
                filtered = feedbackLowpass(prevY);
                const double sources[11] = {osc1,        filtered,         noise,           osc2,
                                            sub,         osc1 + osc2,      osc1 + sub,      osc2 + sub,
                                            osc1 + osc2 + sub, tapMixer, tapMixerFeedback};
                const double fm = sources[p.filterFmSource];
                const double fmScale = p.filterFmSource == 1 ? fmDepth * (2 - rr) : fmDepth;
                double n = p.fm1Depth * row[0][group] + (p.cutoff - 12) + p.fm2Depth * row[1][group] +
                           (row[3][group] + 1 - 0.9375) * keyFollow + p.envDepth * row[2][group] + fm * fmScale +
                           offset[mode];
                if (p.behavior == 0 && rr >= threshold[mode]) n += (rr - threshold[mode]) / span[mode] * amount[mode];
                n = std::clamp(n, 10.0, 160.0);
                const double mix = g[0] * osc1 + g[1] * osc2 + g[2] * sub + g[3] * noise +
                                   g[4] * ring(p, osc1, osc2, sub, filtered);
                double y, result;
                if (mode == 2)
                {
                    const double fb = clipFeedback.scaledClip(
                        float(0.707 * g[5] * network_reference::Section::tanhNet(2 * filtered)), 1.0f, 0.5f);
                    tapMixerFeedback = mix, tapMixer = mix + fb;
                    const double x = (mix + fb) * G;
                    if (p.filterFmDepth != 0 || j % 4 == 0) tune(p, n, rr);
                    y = chain(p.stages, x) / G;
                    result = 0.6 * clipMain.scaledClip(float(y), 2.0f, 0.75f);
                }
                else
                {
                    const double fb = clipFeedback.scaledClip(float(g[5] * filtered), 1.0f, 0.5f);
                    const double m = clipMain.scaledClip(float(mix), 2.0f, 0.75f);
                    tapMixerFeedback = m, tapMixer = m + fb;
                    const double x = m + fb;
                    if (mode == 0)
                    {
                        cascade.coefficients(float(n), float(rr), float(spreadValue));
                        y = cascade.step(float(x * G)) * (1 / G);
                    }
                    else
                        y = spread.process(float(n), float(rr), float(spreadValue), float(x), float(G));
                    result = 0.6 * y;
                }
                prevY = y;
                down[2 * os] = float(result), down[2 * os + 1] = 0.0f;
            }
        float spare[N];
        overA.downsample_DeInterleave(out, spare, down, N, F);
        if (mode == 2)
        {
            OutputDcBlocker* blockers[1] = {&outputDc};
            float* outs[1] = {out};
            OutputDcBlocker::process(blockers, outs, 1, N);
        }
    }

    // The sections' notes and q: high-pass note h = 18 + (n - 30) spread, the resonant q
    // 0.5 r' + 0.1875 (high-pass) and 0.75 r' (low-pass), the others fixed.
    void tune(const Data& p, double n, double rr)
    {
        const double h = 18 + (n - 30) * p.mixSpread * 0.01, qH = 0.5 * rr + 0.1875, qL = 0.75 * rr;
        struct Lane
        {
            double note, q;
        };
        Lane lanes[6];
        int count = 0;
        if (p.stages == 0)
            lanes[0] = {h, qH}, lanes[1] = {n, qL}, count = 2;
        else if (p.stages == 1)
            lanes[0] = {h, 0.1875}, lanes[1] = {h, qH}, lanes[2] = {n, 0.375}, lanes[3] = {n, qL}, count = 4;
        else
            lanes[0] = {h, 0.1875}, lanes[1] = {h, 0.1875}, lanes[2] = {h, qH}, lanes[3] = {n, 0.375},
            lanes[4] = {n, 0.375}, lanes[5] = {n, qL}, count = 6;
        for (int k = 0; k < count; ++k)
            sections[k].coefficients(lanes[k].note, lanes[k].q, p.kBlend * 0.01, -0.04, -6.0, p.signalTilt);
    }
    // Each section takes the previous sample's output of the one before (the first the
    // input); three stages' fifth section takes the fourth's output of this sample.
    double chain(int stages, double x)
    {
        const int count = stages == 0 ? 2 : (stages == 1 ? 4 : 6);
        const int highPass = stages == 0 ? 1 : (stages == 1 ? 2 : 3);
        double now[6];
        for (int k = 0; k < count; ++k)
        {
            double in = k == 0 ? x : previous[k - 1];
            if (stages == 2 && k == 4) in = now[3];
            now[k] = k < highPass ? sections[k].solve(0, in) : sections[k].solve(in, 0);
        }
        for (int k = 0; k < count; ++k)
            previous[k] = now[k];
        return now[count - 1];
    }
};
} // namespace

TEST(MixerFilterVoice, SignalPathFollowsItsFormulas)
{
    struct Case
    {
        const char* name;
        int mode, stages;
        float res, cutoff, spread, blend, tilt, feedback, fmDepth;
        int fmSource, ringIn1, ringIn2, ringMode;
        float ringGain, drive;
        int behavior;
        double tolerance; // of the output's peak
    };
    const Case cases[] = {
        {"LP+HP one stage", 2, 0, 60, 95, 40, 30, 3, -40, 0, 0, 0, 1, 1, -100, 0, 0, 2e-4},
        {"LP+HP two stages, FM from the mixer", 2, 1, 50, 100, 30, 60, -2, -30, 30, 9, 3, 2, 0, -50, 0, 1, 2e-4},
        {"LP+HP three stages, feedback FM, ring on the filter", 2, 2, 90, 90, 50, 20, 0, -20, 20, 1, 5, 1, 1, -30,
         50, 0, 5e-4},
        {"LP/HP, FM from the mix before feedback", 0, 1, 70, 100, 30, 0, 0, 10, 25, 10, 3, 2, 0, -40, 0, 0, 1e-4},
        {"BP, stabilized", 1, 2, 97, 95, 60, 0, 0, -60, 15, 5, 4, 0, 1, -20, 70, 0, 3e-4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VoiceRig rig;
        Data& p = rig.p;
        p.vcfMode = c.mode, p.stages = c.stages, p.res = c.res, p.cutoff = c.cutoff, p.mixSpread = c.spread;
        p.kBlend = c.blend, p.signalTilt = c.tilt, p.feedbackGain = c.feedback, p.filterFmDepth = c.fmDepth;
        p.filterFmSource = c.fmSource, p.ringModIn1 = c.ringIn1, p.ringModIn2 = c.ringIn2, p.ringModMode = c.ringMode;
        p.ringmodGain = c.ringGain, p.ringModDrive = c.drive, p.behavior = c.behavior;
        p.osc1Gain = -20, p.osc2Gain = 10, p.subOscGain = -60, p.noiseGain = -90;
        p.fm1Depth = 12, p.fm1Source = 2, p.fm2Depth = -5, p.fm2Source = 3;
        p.envDepth = 20, p.envSource = 0, p.keyFollow = 50, p.keySource = 1;
        FormulaVoice model;
        double worst = 0, peak = 0;
        for (int s = 0; s < 120; ++s)
        {
            for (int i = 0; i < 16; ++i)
            {
                const double t = 16 * s + i;
                rig.mod[16 * 1 + i] = float(0.2 * std::sin(0.01 * t));       // key
                rig.mod[16 * 2 + i] = float(std::sin(0.05 * t));             // mod 1
                rig.mod[16 * 3 + i] = float(0.5 + 0.5 * std::cos(0.02 * t)); // mod 2
                rig.mod[16 * 4 + i] = float(std::exp(-0.004 * t));           // envelope 1
            }
            rig.fillSources(220.0, 331.0, 0.8f);
            rig.render();
            float want[64];
            model.render(p, rig.in, rig.mod, rig.io.envelopeSource, rig.io.sampleRate, want);
            for (int i = 0; i < 64; ++i)
            {
                worst = std::max(worst, std::fabs(double(rig.out[i]) - want[i]));
                peak = std::max(peak, std::fabs(double(want[i])));
            }
        }
        EXPECT_GT(peak, 0.05);
        EXPECT_LT(worst, c.tolerance * peak);
    }
}

// "kScale" and "kDC" are stored only: in no mode do they change a sample.
TEST(MixerFilterVoice, StoredOnlyParametersChangeNothing)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        VoiceRig plain, set;
        for (VoiceRig* r : {&plain, &set})
        {
            r->p.vcfMode = mode;
            r->p.res = 70.0f;
            r->p.cutoff = 100.0f;
        }
        set.p.kScale = 12.0f;
        set.p.kDC = -50.0f;
        for (int s = 0; s < 6; ++s)
        {
            plain.fillSources(300.0, 450.0);
            set.fillSources(300.0, 450.0);
            plain.render();
            set.render();
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.out[i]), std::bit_cast<std::uint32_t>(set.out[i]))
                    << mode;
        }
    }
}
