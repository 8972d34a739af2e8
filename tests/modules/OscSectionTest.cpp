#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "OscTestSignals.h"
#include "modules/SarvoPro_OscSectionImpl.h"
#include "modules/SvfCore.h"
#include "simd/SimdPath.h"

using namespace SarvoPro_OscSection;
using Voice = SarvoPro_OscSection_Voice;

namespace
{

// An engine that keeps the module's parameter values in the module's own value block and,
// like the parameter manager, calls the module's change hook after every set (re-entrantly).
class SectionEngine : public AM_IAudioObjectEngine
{
public:
    AM_ProcessRecord* getProcessRecord() override { return nullptr; }
    float getSampleRate() override { return sampleRate; }
    void getModSourcesInUse(const AM_ProcessRecord*, std::uint32_t words[2]) override
    {
        words[0] = words[1] = 0;
    }
    std::int32_t findParameterIndex(std::int32_t, std::int32_t localIndex) override { return localIndex; }
    const AM_ParamInfo* getParamInfo(std::int32_t index, bool) override
    {
        return module ? module->getLocalParameterInfo(index) : nullptr;
    }
    float getParameterValue(std::int32_t index, bool) override
    {
        return module ? module->getParameterFloat(index) : 0.0f;
    }
    void setParameterValue(std::int32_t index, float value, bool) override
    {
        sets.emplace_back(index, value);
        if (!module || ++depth > 8) return;
        write(index, value);
        AM_ParameterUpdate u{index, value, 0.0f};
        module->parameterChanged(u);
        --depth;
    }
    void reportParameterChange(std::int32_t index) override { reported.push_back(index); }
    std::int32_t* getRandomState() override { return randomState; }

    void write(std::int32_t index, float value)
    {
        void* cell = module->getParameterPointer(index);
        if (module->getLocalParameterInfo(index)->kind == kParamKind_Int)
            *static_cast<std::int32_t*>(cell) = static_cast<std::int32_t>(value);
        else
            *static_cast<float*>(cell) = value;
    }

    SarvoPro_OscSectionImpl* module = nullptr;
    float sampleRate = 48000.0f;
    int depth = 0;
    std::vector<std::pair<std::int32_t, float>> sets;
    std::vector<std::int32_t> reported;
    std::int32_t randomState[2] = {1, 2};
};

// Modulation rows of the rig: row 0 stands for "no source"; the fixed sources and two
// selectable rows follow.
enum Row
{
    kRowNone,
    kRowKeyFollow,
    kRowKeyFollow2,
    kRowStackVoice,
    kRowLfo1,
    kRowHalf, // a selectable source holding 0.5
    kRowCount
};

std::int32_t findSource(void*, const char* name)
{
    const char* names[] = {"KeyFollow", "KeyFollow2", "StackVoice", "LFO1"};
    for (int k = 0; k < 4; ++k)
        if (std::strcmp(name, names[k]) == 0) return kRowKeyFollow + k;
    return 0;
}

// The module as the voice circuit drives it: one voice copy in framework memory, its
// parameter block, modulation rows and three output channels. Each slice goes through the
// base's hand-over (reset, gate, parameter changes) into the voice.
struct SectionRig
{
    explicit SectionRig(float sampleRate = 48000.0f)
    {
        engine.sampleRate = sampleRate;
        engine.module = &module;
        const std::int32_t stride = (module.getStateSize() + 15) & ~15;
        memory.reset(static_cast<std::uint8_t*>(
            ::operator new(static_cast<std::size_t>(stride), std::align_val_t(64))));
        std::memset(memory.get(), 0, static_cast<std::size_t>(stride));
        module.stateMemory = memory.get();
        module.copyStride = stride;
        module.copyCount = 1;
        module.parameterBlock = reinterpret_cast<std::uint8_t*>(&params);
        module.connectModulationSources(findSource, nullptr);
        module.reset();

        entry.state = module.mailboxAt(0);
        entry.parameters = &params;
        entry.module = &module;
        voice().binding.modulation = &rows[0][0];
        voice().binding.numModSources = kRowCount;
        for (int c = 0; c < 3; ++c)
            voice().binding.output[c] = out[c];
        for (int s = 0; s < 16; ++s)
            rows[kRowHalf][s] = 0.5f;
        setNote(69.0f);
    }

    Voice& voice() { return *static_cast<Voice*>(module.voiceAt(0)); }

    // Key follow k gives the pitch k x 64 + 64 semitones.
    void setNote(float note, bool both = true)
    {
        for (int s = 0; s < 16; ++s)
        {
            rows[kRowKeyFollow][s] = (note - 64.0f) / 64.0f;
            if (both) rows[kRowKeyFollow2][s] = (note - 64.0f) / 64.0f;
        }
    }
    void gate(std::int32_t kind)
    {
        std::int32_t v = 0, k = kind;
        float velocity = 1.0f, pitch = 60.0f;
        module.receiveGateFields(v, k, velocity, pitch, nullptr);
    }
    // One slice of `subBlocks` sub-blocks; the samples of every channel are appended.
    void slice(int subBlocks = 4)
    {
        std::int32_t start = 0, length = subBlocks;
        module.process(&start, &length, &entry, nullptr);
        for (int c = 0; c < 3; ++c)
            channel[c].insert(channel[c].end(), out[c], out[c] + 16 * subBlocks);
    }
    void slices(int n)
    {
        for (int i = 0; i < n; ++i)
            slice();
    }
    void clear()
    {
        for (auto& c : channel)
            c.clear();
    }

    struct Free
    {
        void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t(64)); }
    };
    std::unique_ptr<std::uint8_t, Free> memory; // outlives the module, which destroys its voice in place
    SectionEngine engine;
    Data params = defaultData();
    SarvoPro_OscSectionImpl module{&engine};
    CircuitModule entry{};
    float rows[kRowCount][16] = {};
    float out[3][64] = {};
    std::vector<float> channel[3];
};

// Cycles per sample of a clean sine from its samples: y[n+1] + y[n-1] = 2 cos(w) y[n].
double sineCyclesPerSample(const std::vector<float>& y, std::size_t from, std::size_t to)
{
    double num = 0.0, den = 0.0;
    for (std::size_t n = from + 1; n + 1 < to; ++n)
    {
        num += (static_cast<double>(y[n + 1]) + y[n - 1]) * y[n];
        den += 2.0 * static_cast<double>(y[n]) * y[n];
    }
    return std::acos(num / den) / (2.0 * M_PI);
}

float fracf(float x)
{
    return x - std::floor(x);
}

float circularError(float a, float b)
{
    const float d = std::fabs(a - b);
    return d < 0.5f ? d : 1.0f - d;
}

// The short-name area's names: the main name and, with the alias flag, the aliases.
std::vector<std::string> namesOf(const AM_ParamInfo& p)
{
    std::vector<std::string> names{std::string(p.shortName)};
    if (!p.hasAlias) return names;
    std::size_t at = names[0].size() + 1;
    while (at < sizeof p.shortName && p.shortName[at] != '\0')
    {
        names.emplace_back(p.shortName + at);
        at += names.back().size() + 1;
    }
    return names;
}

std::int32_t findByShortName(const char* text)
{
    const AM_ParamInfo* table = SarvoPro_OscSectionImpl::parameterTable();
    for (int i = 0; i < kNumParams; ++i)
        for (const auto& n : namesOf(table[i]))
            if (n == text) return i;
    return -1;
}

} // namespace

// --- parameters -------------------------------------------------------------------------------

TEST(OscSectionParameters, NamesAndAliasesReachTheirParameters)
{
    struct Case
    {
        const char* name;
        std::int32_t index;
    };
    const Case cases[] = {{"tune1", kTune1}, {"wave2", kWave2},   {"PWpt1", kPWDpt},   {"PWDpt1", kPWDpt},
                          {"fmDpt", kXMDpt}, {"fmMode", kXMMode}, {"PWSrc1", kPWSrc},  {"sync", kSync},
                          {"Sync", kSync},   {"syncMd", kSyncMd}, {"VibDpt", kVibDpt}, {"ph2Sqr", kPh2Sqr}};
    for (const Case& c : cases)
        EXPECT_EQ(findByShortName(c.name), c.index) << c.name;

    SarvoPro_OscSectionImpl module(nullptr);
    EXPECT_STREQ(module.getName(), "VCO: Oscillator");
    EXPECT_STREQ(module.getShortName(), "VCO");
    EXPECT_EQ(module.numParameters, 32);
    EXPECT_EQ(module.getLocalParameterInfo(32), nullptr);
}

// Sync is parameter 16 but stored after syncMd; every record points at its own cell.
TEST(OscSectionParameters, RecordsAddressTheirOwnCells)
{
    SarvoPro_OscSectionImpl module(nullptr);
    Data d = defaultData();
    module.parameterBlock = reinterpret_cast<std::uint8_t*>(&d);
    auto* base = reinterpret_cast<std::uint8_t*>(&d);
    EXPECT_EQ(module.getParameterPointer(kSync), base + offsetof(Data, Sync));
    EXPECT_EQ(module.getParameterPointer(kSyncMd), base + offsetof(Data, syncMd));
    EXPECT_EQ(module.getParameterPointer(kVibDpt), base + offsetof(Data, VibDpt));
    for (int i = 0; i < kNumParams; ++i)
    {
        const AM_ParamInfo* p = module.getLocalParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(module.getParameterFloat(i), p->defaultValue) << p->shortName;
        EXPECT_EQ(p->localIndex, i);
    }
    EXPECT_FLOAT_EQ(d.ph2Sin, 0.2f);
    EXPECT_EQ(d.subOct, -1);
    EXPECT_FLOAT_EQ(d.subWav, 4.0f);
    EXPECT_EQ(d.waveI1, 3);

    const AM_ParamInfo* wave = module.getLocalParameterInfo(kWave1);
    EXPECT_EQ(wave->numDisplayVariants, 1);
    EXPECT_EQ(wave->displayVariants[0], 12);
    EXPECT_EQ(module.getLocalParameterInfo(kWaveI1)->numDisplayVariants, 0);
    const AM_ParamInfo* src = module.getLocalParameterInfo(kTMSrc1);
    EXPECT_EQ(src->flags, 0x14u);
    EXPECT_EQ(src->maxValue, 0.0f);
}

TEST(OscSectionParameters, ValueLists)
{
    SarvoPro_OscSectionImpl module(nullptr);
    struct Case
    {
        std::int32_t index;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {kWaveI1, {"Sin", "Tri", "Saw", "Sqr", "Mix"}},
        {kWaveI2, {"Sin", "Tri", "Saw", "Sqr", "Mix"}},
        {kSyncMd, {"Nudge", "Jump", "Flip", "Detune", "Divide", "Bounce", "Polarity"}},
        {kXMMode, {"Off", "FM", "PWM"}},
        {kTune1, {}},
    };
    for (const Case& c : cases)
    {
        const AM_Name32* table = nullptr;
        const std::int32_t n = module.getValueNames(c.index, &table);
        ASSERT_EQ(n, static_cast<std::int32_t>(c.names.size())) << c.index;
        for (std::int32_t k = 0; k < n; ++k)
            EXPECT_EQ(table[k].view(), c.names[static_cast<std::size_t>(k)]);
    }
}

TEST(OscSectionParameters, WaveformTexts)
{
    SarvoPro_OscSectionImpl module(nullptr);
    struct Case
    {
        std::int32_t index;
        float value;
        std::int32_t flags;
        std::string text;
    };
    const Case cases[] = {
        {kWave1, 3.0f, 0, "Saw"},
        // Between two shapes the marker points to the nearer one, "v" half way.
        {kWave1, 3.5f, 0, "Saw v Sqr"},
        {kWave1, 2.25f, 0, "Tri < Saw"},
        {kWave2, 1.0f, 0, "Sin"},
        {kWave2, 4.0f, 0, "Sqr"},
        {kWave1, 1.9f, 0, "Sin > Tri"},
        {kWave1, 1.02f, 0, "Sin < Tri"},
        {kWave1, 3.6f, 0, "Saw > Sqr"},
        // The sub-oscillator's shape by the same names.
        {kSubWav, 4.0f, 0, "Sqr"},
        {kSubWav, 1.0f, 0, "Sin"},
        {kSubWav, 2.5f, 0, "Tri v Saw"},
        {kSubWav, 2.5f, 4, "2.50"},
        {kWave1, 3.5f, 4, "3.50"},
        {kWave1, 2.0f, 2, "2.00"},
        {kWave1, 2.0f, 12, "2.00"},
    };
    for (const Case& c : cases)
    {
        const auto vs = module.valueToString(c.index, c.value, c.flags);
        EXPECT_EQ(AM_ValueToString::formatValueString(vs), c.text) << c.value << " flags " << c.flags;
    }
    // Everything else is left to the generic converter.
    EXPECT_EQ(module.valueToString(kDetune, 3.0f, 0).text(), "");
}

// Each "Waveform" knob and its "Waveform Select" list follow each other.
TEST(OscSectionParameters, WaveformCoupling)
{
    struct Case
    {
        std::int32_t index;
        float value;
        std::int32_t listBefore;
        float knobAfter;
        std::int32_t listAfter;
        int setCount; // sets the coupling made, the chain through the partner included
    };
    const Case cases[] = {
        {kWave1, 2.0f, 3, 2.0f, 2, 2},  // knob to Tri: list follows, its echo to the knob ends there
        {kWave1, 2.5f, 3, 2.5f, 5, 1},  // between two shapes: "Mix"
        {kWaveI1, 4.0f, 3, 4.0f, 4, 1}, // list to Sqr: knob follows and finds the list already there
        {kWaveI1, 5.0f, 3, 3.0f, 5, 0}, // "Mix" leaves the knob
        {kWave1, 3.0f, 3, 3.0f, 3, 0},  // already matching
        {kWave2, 1.0f, 3, 1.0f, 1, 2},  {kTune1, 2.0f, 3, 3.0f, 3, 0},
    };
    for (const Case& c : cases)
    {
        SectionEngine engine;
        SarvoPro_OscSectionImpl module(&engine);
        engine.module = &module;
        Data d = defaultData();
        module.parameterBlock = reinterpret_cast<std::uint8_t*>(&d);
        const bool second = c.index == kWave2 || c.index == kWaveI2;
        const std::int32_t knob = second ? kWave2 : kWave1;
        const std::int32_t list = second ? kWaveI2 : kWaveI1;
        engine.write(list, static_cast<float>(c.listBefore));
        engine.write(c.index, c.value); // the manager stores the value before calling the hook
        AM_ParameterUpdate u{c.index, c.value, 0.0f};
        module.parameterChanged(u);
        SCOPED_TRACE("index " + std::to_string(c.index) + " value " + std::to_string(c.value));
        EXPECT_FLOAT_EQ(module.getParameterFloat(knob), c.knobAfter);
        EXPECT_EQ(static_cast<std::int32_t>(module.getParameterFloat(list)), c.listAfter);
        EXPECT_EQ(static_cast<int>(engine.sets.size()), c.setCount);
        EXPECT_EQ(engine.reported.size(), engine.sets.size()); // every coupled set is reported
        EXPECT_EQ(engine.depth, 0);
    }
}

TEST(OscSectionParameters, ModulationSourcesResolvedByName)
{
    SectionRig rig;
    EXPECT_EQ(rig.module.sourceIndex[kSrcKeyFollow], kRowKeyFollow);
    EXPECT_EQ(rig.module.sourceIndex[kSrcKeyFollow2], kRowKeyFollow2);
    EXPECT_EQ(rig.module.sourceIndex[kSrcStackVoice], kRowStackVoice);
    EXPECT_EQ(rig.module.sourceIndex[kSrcLfo1], kRowLfo1);
    EXPECT_EQ(rig.module.getConstructedVoices(), 1);
    // A registry without the names leaves the fixed sources silent.
    rig.module.connectModulationSources([](void*, const char*) { return 0; }, nullptr);
    EXPECT_EQ(rig.module.sourceIndex[kSrcLfo1], -1);
}

// --- voice --------------------------------------------------------------------------------------

TEST(OscSectionVoice, GainsAndExpApproximations)
{
    Voice v;
    EXPECT_NEAR(v.subGain, 1.2445191f, 2e-6f);
    EXPECT_NEAR(v.oscGain, 1.0653642f, 2e-6f);
    for (float x : {-3.7f, -1.0f, -0.25f, 0.0f, 0.4f, 1.0f, 2.5f})
    {
        EXPECT_NEAR(Voice::exp2Cubic(x) / std::exp2(x), 1.0, 1e-4) << x;
        EXPECT_NEAR(Voice::exp2Quartic(x) / std::exp2(x), 1.0, 1e-5) << x;
    }
}

// The slice's pitches go through the four-lane form; it must give the single calls' bits,
// including where the exponent is bounded, at rounding ties, for NaN and infinities, and in
// the tail of a row that is not a multiple of four.
TEST(OscSectionVoice, Exp2CubicRowMatchesTheSingleCallsBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> x = {-200.0f, -126.5f,  -125.5f,    -125.49f, -3.7f, -0.5f, -0.0f, 0.0f,  1e-40f,
                            0.5f,    1.0f,     2.0f,       3.0f,     -2.0f, -1.0f, 40.3f, 126.9f, 127.5f,
                            127.6f,  300.0f,   std::nanf(""), inf,   -inf};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> range(-12.0f, 12.0f);
    for (int k = 0; k < 62; ++k)
        x.push_back(range(rng));
    ASSERT_NE(x.size() % 4, 0u) << "the row must end in a partial group";
    std::vector<float> row(x.size());
    Voice::exp2CubicRow(x.data(), row.data(), static_cast<int>(x.size()));
    for (std::size_t k = 0; k < x.size(); ++k)
    {
        const float single = Voice::exp2Cubic(x[k]);
        std::uint32_t a, b;
        std::memcpy(&a, &row[k], 4);
        std::memcpy(&b, &single, 4);
        EXPECT_EQ(a, b) << "x = " << x[k] << " (entry " << k << ")";
    }
}

// The increments of a row of pitches equal the single conversions bit for bit, whether the
// row holds one pitch throughout (converted once) or one value anywhere in it differs (the
// registers after it hold the first pitch again, so a stale reuse shows).
TEST(OscSectionVoice, PitchRowToIncrementsMatchesTheSingleConversions)
{
    struct Case
    {
        const char* name;
        int at;      // the entry that differs, or -1
        float other; // its value
    };
    const Case cases[] = {
        {"one pitch", -1, 0.0f},        {"first entry", 0, 61.0f},      {"second entry", 1, 60.5f},
        {"inside the row", 37, 60.001f}, {"last entry", 63, 59.0f},     {"signed zero", 20, -0.0f},
        {"not a number", 50, std::nanf("")},
    };
    const float invRate = 1.0f / 48000.0f;
    for (const float pitch : {60.0f, 0.0f})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", pitch " + std::to_string(pitch));
            alignas(16) float semitones[64], row[64];
            for (float& v : semitones)
                v = pitch;
            if (c.at >= 0) semitones[c.at] = c.other;
            Voice::pitchesToIncrements(semitones, row, 64, invRate);
            for (int k = 0; k < 64; ++k)
            {
                const float single = 440.0f * Voice::exp2Cubic((semitones[k] - 69.0f) * (1.0f / 12.0f)) * invRate;
                std::uint32_t a, b;
                std::memcpy(&a, &row[k], 4);
                std::memcpy(&b, &single, 4);
                EXPECT_EQ(a, b) << "entry " << k;
            }
        }
}

// Oscillator 2's increments under FM on AVX registers equal the single conversions bit for
// bit, with the depth moving or held, where the exponent is bounded and for NaN; a row that
// is not a multiple of eight leaves its tail to the caller.
TEST(OscSectionVoice, FmIncrementsOnAvxMatchTheSingleConversions)
{
    if (!Simd::chooseWide(true)) GTEST_SKIP() << "no AVX2 here";
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> pitch = {60.0f, -2000.0f, 2000.0f, std::nanf(""), inf, -inf, 69.0f, 1e-30f, -0.0f, 57.5f};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> range(-40.0f, 160.0f), unit(-1.0f, 1.0f);
    while (pitch.size() < 37)
        pitch.push_back(range(rng));
    const int count = static_cast<int>(pitch.size());
    std::vector<float> depth(pitch.size()), source(pitch.size());
    for (std::size_t k = 0; k < pitch.size(); ++k)
    {
        depth[k] = 100.0f * unit(rng);
        source[k] = unit(rng);
    }
    const float invRate = 1.0f / 192000.0f, held = 37.5f;
    // The source's gain: an oscillator's level (its products inexact), and 1.
    for (const float gain : {Voice::exp2Quartic(0.09135f), 1.0f})
        for (const bool moving : {true, false})
        {
            SCOPED_TRACE(std::string(moving ? "depth moving" : "depth held") + ", gain " + std::to_string(gain));
            std::vector<float> out(pitch.size(), -1.0f);
            const int done = SarvoPro_OscBlep::fmIncrementsAvx2(pitch.data(), moving ? depth.data() : nullptr, held,
                                                                source.data(), gain, out.data(), count, invRate);
            ASSERT_EQ(done, count / 8 * 8);
            for (int k = 0; k < count; ++k)
            {
                if (k >= done)
                {
                    EXPECT_EQ(out[k], -1.0f) << "entry " << k << " is the caller's";
                    continue;
                }
                const float semitones = (moving ? depth[k] : held) * (source[k] * gain) * 0.36f + pitch[k];
                const float single = 440.0f * Voice::exp2Cubic((semitones - 69.0f) * (1.0f / 12.0f)) * invRate;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(out[k]), std::bit_cast<std::uint32_t>(single))
                    << "entry " << k << ", pitch " << pitch[k];
            }
        }
}

TEST(OscSectionVoice, OversamplingFactorPerSampleRate)
{
    struct Case
    {
        std::int32_t mode;
        float rate;
        int factor;
    };
    const Case cases[] = {{kXModFM, 22050, 8},  {kXModFM, 32000, 8},  {kXModFM, 44100, 4},
                          {kXModFM, 48000, 4},  {kXModFM, 88200, 2},  {kXModFM, 96000, 2},
                          {kXModFM, 176400, 1}, {kXModFM, 192000, 1}, {kXModOff, 44100, 1},
                          {kXModPWM, 22050, 1}, {kXModFM, 11025, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(Voice::oversamplingFactor(c.mode, c.rate), c.factor) << c.mode << " at " << c.rate;
}

// Rendered pitches, measured by zero crossings over a quarter of a second.
TEST(OscSectionVoice, RenderedPitches)
{
    struct Case
    {
        const char* what;
        int channel;
        float tune2;
        std::int32_t subOct;
        std::int32_t xmMode;
        float fine1;
        double hz;
    };
    // A's are exact; other pitches carry the error of the cubic 2^x (below 0.2 cent).
    const Case cases[] = {
        {"A4 on oscillator 1", 0, 0.0f, -1, kXModOff, 0.0f, 440.0},
        {"oscillator 2 a fifth up", 1, 7.0f, -1, kXModOff, 0.0f, 440.0 * std::pow(2.0, 7.0 / 12.0)},
        {"sub one octave down", 2, 0.0f, -1, kXModOff, 0.0f, 220.0},
        {"sub two octaves down", 2, 0.0f, -2, kXModOff, 0.0f, 110.0},
        {"oscillator 2 through the FM path at depth 0", 1, 0.0f, -1, kXModFM, 0.0f, 440.0},
        {"oscillator 1 through the FM path", 0, 0.0f, -1, kXModFM, 0.0f, 440.0},
        {"fine tune +50 cents", 0, 0.0f, -1, kXModOff, 50.0f, 440.0 * std::pow(2.0, 0.5 / 12.0)},
    };
    for (const Case& c : cases)
    {
        SectionRig rig(48000.0f);
        rig.params.Wave1 = rig.params.Wave2 = rig.params.subWav = 1.0f; // sines
        rig.params.Tune2 = c.tune2;
        rig.params.subOct = c.subOct;
        rig.params.XMMode = c.xmMode;
        rig.params.Fine1 = c.fine1;
        rig.slices(200);
        const double f = osc_test::zeroCrossingFrequency(rig.channel[c.channel], 48000.0, 600);
        const double octaves = std::log2(c.hz / 440.0);
        const double tolerance = octaves == std::round(octaves) ? 0.1 : 0.2;
        EXPECT_NEAR(osc_test::cents(f, c.hz), 0.0, tolerance) << c.what << ": " << f << " Hz";
    }
}

// Through the FM path at depth 0 the decimated oscillator keeps its level.
TEST(OscSectionVoice, OversampledPathKeepsUnitGain)
{
    SectionRig rig(44100.0f);
    rig.params.Wave2 = 1.0f;
    rig.params.XMMode = kXModFM;
    rig.slices(100);
    EXPECT_EQ(rig.voice().factor, 4);
    float peak = 0.0f;
    for (std::size_t n = 2000; n < rig.channel[1].size(); ++n)
        peak = std::max(peak, std::fabs(rig.channel[1][n]));
    EXPECT_NEAR(peak, rig.voice().oscGain, 0.01f);

    rig.params.XMMode = kXModOff;
    rig.slice();
    EXPECT_EQ(rig.voice().factor, 1);
}

TEST(OscSectionVoice, FmBendsOscillatorTwoAndStaysFinite)
{
    SectionRig plain(48000.0f), fm(48000.0f);
    for (SectionRig* r : {&plain, &fm})
    {
        r->params.Wave1 = 1.0f;
        r->params.XMMode = kXModFM;
    }
    fm.params.XMDpt = 60.0f;
    plain.slices(100);
    fm.slices(100);
    double difference = 0.0;
    for (std::size_t n = 0; n < fm.channel[1].size(); ++n)
    {
        ASSERT_TRUE(std::isfinite(fm.channel[1][n]));
        ASSERT_LT(std::fabs(fm.channel[1][n]), 4.0f);
        difference += std::fabs(fm.channel[1][n] - plain.channel[1][n]);
    }
    EXPECT_GT(difference / fm.channel[1].size(), 0.05);
    EXPECT_EQ(fm.channel[0], plain.channel[0]); // the modulator itself is untouched
}

// A slice's length must not change the sound: the same note rendered in slices of random
// lengths gives the same samples as in whole 64-sample slices.
TEST(OscSectionVoice, SliceLengthsDoNotChangeTheSound)
{
    for (std::int32_t mode : {kXModOff, kXModFM, kXModPWM})
    {
        SectionRig whole(48000.0f), pieces(48000.0f);
        for (SectionRig* r : {&whole, &pieces})
        {
            r->params.XMMode = mode;
            r->params.XMDpt = 40.0f;
            r->params.Sync = 50.0f;
            r->params.Wave1 = 2.5f;
            r->params.Wave2 = 3.3f;
            r->params.VibDpt = 30.0f;
            for (int s = 0; s < 16; ++s)
                r->rows[kRowLfo1][s] = 0.3f;
        }
        std::mt19937 rng(7);
        int total = 0;
        while (total < 64 * 60)
        {
            const int n = 1 + static_cast<int>(rng() % 4);
            pieces.slice(n);
            total += 16 * n;
        }
        whole.slices(total / 64 + 1);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ(pieces.channel[c][static_cast<std::size_t>(i)],
                          whole.channel[c][static_cast<std::size_t>(i)])
                    << "mode " << mode << " channel " << c << " sample " << i;
    }
}

// A sync amount moving from slice to slice reaches each of oscillator 2's sync events with its
// own sample's value: with oscillator 2's levels at rest it sounds as with its levels moving
// by a hair, where every sample takes its own step.
TEST(OscSectionVoice, MovingSyncAmountSoundsAsWithStepsPerSample)
{
    for (const std::int32_t mode :
         {std::int32_t{SarvoPro_OscBlep::kSyncJump}, std::int32_t{SarvoPro_OscBlep::kSyncNudge}})
    {
        SectionRig atRest(48000.0f), moving(48000.0f);
        for (SectionRig* r : {&atRest, &moving})
        {
            r->params.syncMd = mode;
            r->params.Sync = 20.0f;
            r->params.Wave2 = 3.0f;
            r->params.Tune2 = 7.02f;
            r->slices(2);
        }
        for (int s = 0; s < 40; ++s)
        {
            // The nudge goes in and out of reach: at 0 it takes no sync event.
            const float low = mode == SarvoPro_OscBlep::kSyncNudge ? 0.0f : 20.0f;
            atRest.params.Sync = moving.params.Sync = s % 2 == 0 ? 80.0f : low;
            moving.params.Wave2 = s % 2 == 0 ? 3.000001f : 3.0f;
            atRest.slice();
            moving.slice();
        }
        float worst = 0.0f;
        for (std::size_t i = 0; i < atRest.channel[1].size(); ++i)
            worst = std::max(worst, std::fabs(atRest.channel[1][i] - moving.channel[1][i]));
        EXPECT_LT(worst, 1e-4f) << "sync mode " << mode;
    }
}

// Oversampled for FM, a slice whose tune, fine and width ramps rest gives every step of an
// engine sample the same pitch. Detune and tune-modulation depths moving under it make each
// engine sample differ from the next: the sines (which never read the width) sound the same
// bits as in a twin whose moving width depth keeps it on the general row form.
TEST(OscSectionVoice, HeldPitchRowsSoundAsTheGeneralRowsWhenOversampled)
{
    for (const float rate : {48000.0f, 22050.0f}) // four and eight steps per sample
    {
        SCOPED_TRACE(rate);
        SectionRig held(rate), general(rate);
        for (SectionRig* r : {&held, &general})
        {
            r->params.XMMode = kXModFM;
            r->params.XMDpt = 40.0f;
            r->params.Wave1 = 1.0f;
            r->params.Wave2 = 1.0f;
            r->params.Tune2 = 7.0f;
            r->params.TMSrc1 = kRowHalf;
            r->params.TMSrc2 = kRowLfo1;
            for (int q = 0; q < 16; ++q)
            {
                r->rows[kRowStackVoice][q] = 0.7f;
                r->rows[kRowLfo1][q] = 0.1f * static_cast<float>(q % 5) - 0.2f;
            }
        }
        for (int s = 0; s < 12; ++s)
        {
            held.params.Detune = general.params.Detune = s % 2 == 0 ? 40.0f : 0.0f;
            held.params.TMDpt1 = general.params.TMDpt1 = s % 3 == 0 ? 20.0f : -10.0f;
            held.params.TMDpt2 = general.params.TMDpt2 = s % 2 == 0 ? 0.0f : 30.0f;
            general.params.PWDpt = s % 2 == 0 ? 50.0f : 0.0f;
            held.slice();
            general.slice();
        }
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < held.channel[c].size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(held.channel[c][i]),
                          std::bit_cast<std::uint32_t>(general.channel[c][i]))
                    << "channel " << c << ", sample " << i;
    }
}

TEST(OscSectionVoice, PulseWidthFromDepthAndSource)
{
    struct Case
    {
        std::int32_t source;
        float depth;
        float width;
    };
    const Case cases[] = {{0, 60.0f, 0.7994f},
                          {kRowHalf, 100.0f, (0.5f * 0.5f + 0.5f) * 0.998f + 0.001f},
                          {0, -100.0f, 0.001f},
                          {0, 100.0f, 0.999f},
                          {kRowLfo1, 100.0f, 0.5f}};
    for (const Case& c : cases)
    {
        SectionRig rig;
        rig.params.PWSrc = c.source;
        rig.params.PWDpt = c.depth;
        rig.slice();
        EXPECT_NEAR(rig.voice().osc1.pulse.width, c.width, 1e-6f) << c.source << " " << c.depth;
        EXPECT_NEAR(rig.voice().osc2.pulse.width, c.width, 1e-6f);
        EXPECT_EQ(rig.voice().sub.pulse.width, 0.5f);
    }
}

// A note start keeps the oscillators running unless a hard-sync mode would make the
// restart audible; a switch into PWM always restarts them.
TEST(OscSectionVoice, NoteStartKeepsOrRestartsPhases)
{
    struct Case
    {
        std::int32_t syncMd;
        float sync;
        bool restarts;
    };
    const Case cases[] = {
        {SarvoPro_OscBlep::kSyncNudge, 0.0f, false},  {SarvoPro_OscBlep::kSyncNudge, 50.0f, true},
        {SarvoPro_OscBlep::kSyncFlip, 10.0f, true},   {SarvoPro_OscBlep::kSyncDivide, 0.05f, false},
        {SarvoPro_OscBlep::kSyncDivide, 50.0f, true}, {SarvoPro_OscBlep::kSyncJump, 50.0f, false},
        {SarvoPro_OscBlep::kSyncBounce, 50.0f, false}};
    for (const Case& c : cases)
    {
        SectionRig rig;
        rig.params.syncMd = c.syncMd;
        rig.params.Sync = c.sync;
        rig.slices(10);
        const float inc = rig.voice().osc1.increment;
        const float before = rig.voice().osc1.phase;
        rig.gate(kGate_Started);
        rig.slice();
        // Either way the look-ahead is primed again: 128 steps, then the slice's 64.
        const float expect = c.restarts ? fracf(192.0f * inc) : fracf(before + 192.0f * inc);
        EXPECT_LT(circularError(rig.voice().osc1.phase, expect), 2e-4f) << c.syncMd << " " << c.sync;
    }

    SectionRig rig;
    rig.params.Tune2 = 3.0f;
    rig.slices(10);
    rig.params.XMMode = kXModPWM;
    rig.slice();
    for (SarvoPro_OscBlep* o : {&rig.voice().osc1, &rig.voice().osc2})
        EXPECT_LT(circularError(o->phase, fracf(192.0f * std::fabs(o->increment))), 2e-4f);
    EXPECT_LT(circularError(rig.voice().sub.phase, fracf(192.0f * rig.voice().sub.increment)), 2e-4f);
    // Staying in PWM restarts nothing.
    const float p = rig.voice().osc1.phase;
    rig.slice();
    EXPECT_LT(circularError(rig.voice().osc1.phase, fracf(p + 64.0f * rig.voice().osc1.increment)), 2e-4f);
}

TEST(OscSectionVoice, SubOscillatorFollowsOscillatorOneBelowItsLimit)
{
    struct Case
    {
        std::int32_t subOct;
        float note;
        bool limited;
    };
    const Case cases[] = {{-1, 60.0f, false}, {-2, 60.0f, false}, {-2, 140.0f, true}, {-1, 150.0f, true}};
    for (const Case& c : cases)
    {
        SectionRig rig(48000.0f);
        rig.params.subOct = c.subOct;
        rig.setNote(c.note);
        rig.slices(2);
        const float d = static_cast<float>(1 << -c.subOct);
        const float subInc = rig.voice().sub.increment;
        const float limit = 18000.0f / 48000.0f / d;
        if (c.limited)
            EXPECT_NEAR(subInc, limit, 1e-6f) << c.note;
        else
            EXPECT_NEAR(subInc, rig.voice().osc1.increment / d, 1e-7f) << c.note;
        EXPECT_LE(subInc, limit * 1.000001f);
    }
}

// A retrigger with a pitch jump reprimes the look-ahead, so the new pitch sounds from the
// slice's first sample; without it the old pitch plays on for the 128 look-ahead samples.
// The jump is measured from the pitch the last slice ended on: one that reached the new
// pitch at its last modulation step already has no jump left.
TEST(OscSectionVoice, RetriggerReprimesOnPitchJumps)
{
    struct Case
    {
        bool retrigger;
        float newNote;
        double osc1Cycles, subCycles; // expected in the first 100 samples after the change
        bool reachedBefore = false;   // the slice before ends on the new note
    };
    const Case cases[] = {{true, 81.0f, 880.0, 440.0},
                          {false, 81.0f, 440.0, 220.0},
                          {true, 69.05f, 440.0, 220.0},
                          {true, 81.0f, 440.0, 220.0, true}};
    for (const Case& c : cases)
    {
        SectionRig rig(48000.0f);
        rig.params.Wave1 = rig.params.subWav = 1.0f;
        rig.slices(19);
        if (c.reachedBefore) rig.rows[kRowKeyFollow][15] = (c.newNote - 64.0f) / 64.0f;
        rig.slice();
        rig.clear();
        rig.setNote(c.newNote, false);
        if (c.retrigger) rig.gate(kGate_StartedContinuing);
        rig.slices(2);
        EXPECT_NEAR(sineCyclesPerSample(rig.channel[0], 0, 100) * 48000.0, c.osc1Cycles, 3.0)
            << c.retrigger << " " << c.newNote << " " << c.reachedBefore;
        EXPECT_NEAR(sineCyclesPerSample(rig.channel[2], 0, 100) * 48000.0, c.subCycles, 3.0);
        EXPECT_EQ(rig.voice().retunePending, 0);
    }
}

TEST(OscSectionVoice, WaveformMorphRampsAcrossTheSlice)
{
    SectionRig rig;
    rig.params.Wave1 = 1.0f;
    rig.slice();
    const auto& w = rig.voice().weights1;
    const auto lanes = [](Simd::F4 x)
    {
        std::array<float, 4> l;
        x.storeUnaligned(l.data());
        return l;
    };
    EXPECT_EQ(lanes(w.current)[0], 1.0f); // the note start jumped to the target
    rig.params.Wave1 = 2.0f;
    rig.slice();
    EXPECT_NEAR(lanes(w.current)[0], 0.0f, 1e-5f); // a whole slice later the ramp has arrived
    EXPECT_NEAR(lanes(w.current)[1], 1.0f, 1e-5f);
    EXPECT_NEAR(lanes(w.increment)[1], 1.0f / 64.0f, 1e-7f);
    EXPECT_EQ(rig.voice().osc1.triangle.level, lanes(w.current)[1]);
}

// While the engine renders, its process record's sample rate decides the FM factor.
TEST(OscSectionVoice, ProcessRecordSampleRateDecides)
{
    SectionRig rig(48000.0f);
    rig.params.XMMode = kXModFM;
    rig.slice();
    EXPECT_EQ(rig.voice().factor, 4);
    AM_ProcessRecord record{};
    record.sampleRate = 96000.0f;
    std::int32_t start = 0, length = 4;
    rig.module.process(&start, &length, &rig.entry, &record);
    EXPECT_EQ(rig.voice().factor, 2);
}

// Oscillator 1's output into oscillator 2, against the cross-modulation formulas: FM adds
// XMDpt x out1 x 0.36 semitones to oscillator 2's pitch, PWM adds XMDpt x 0.005 x out1 to its
// pulse width before the width's scaling. At 192 kHz FM runs at the engine rate, so channel 0
// holds the out1 that oscillator 2 took at each sample.
TEST(OscSectionVoice, CrossModulationOfOscillatorTwoFollowsItsFormulas)
{
    struct Case
    {
        std::int32_t mode;
        float depth, pwDepth, tune2;
    } const cases[] = {{kXModFM, 50.0f, 0.0f, 0.0f}, {kXModFM, 100.0f, 0.0f, -7.0f},
                       {kXModPWM, 60.0f, 20.0f, 0.0f}, {kXModPWM, 100.0f, -50.0f, 3.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.depth);
        SectionRig rig(192000.0f);
        rig.params.Wave1 = 1.0f; // a sine modulates
        rig.params.XMMode = c.mode;
        rig.params.XMDpt = c.depth;
        rig.params.PWDpt = c.pwDepth;
        rig.params.Tune2 = c.tune2;
        for (int s = 0; s < 12; ++s)
        {
            rig.slice();
            ASSERT_EQ(rig.voice().factor, 1);
            const double out1 = rig.out[0][63];
            const double pitch2 = 69.0 + c.tune2;
            if (c.mode == kXModFM)
            {
                const double want = 440.0 * std::exp2((c.depth * out1 * 0.36 + pitch2 - 69.0) / 12.0) / 192000.0;
                EXPECT_NEAR(rig.voice().osc2.increment / want, 1.0, 3e-4) << "slice " << s << " out1 " << out1;
            }
            else
            {
                const double want =
                    std::clamp((c.pwDepth / 100.0 * 0.5 + 0.5 + c.depth * 0.005 * out1) * 0.998 + 0.001, 0.001, 0.999);
                EXPECT_NEAR(rig.voice().osc2.pulse.width, want, 1e-5) << "slice " << s << " out1 " << out1;
            }
        }
    }
}
