#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_Lfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_Name32.h"
#include "modules/Brindle_ADSR.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{

constexpr float kRate = 48000.0f;
constexpr std::int32_t kVoices = 4;
constexpr std::int32_t kRows = 4;

// Lays out what engage gives a voice-circuit module: one parameter block, one state copy
// per voice and the process record's source rows.
struct Rig
{
    SarvoPro_Brindle_ADSR env;
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(256, 0);
    std::vector<std::uint8_t> states = std::vector<std::uint8_t>(kVoices * 64, 0);
    std::unique_ptr<AM_ProcessRecord> record = std::make_unique<AM_ProcessRecord>();
    float rows[kRows * 16] = {};

    explicit Rig(bool amp, const char* name = "ENV2: Envelope 2") : env(nullptr, name, amp)
    {
        std::memset(record.get(), 0, sizeof(AM_ProcessRecord));
        record->sampleRate = kRate;
        record->modSourceBuffer = rows;
        record->modSourceValueCount = kRows;
        env.parameterBlock = block.data();
        env.stateMemory = states.data();
        env.copyCount = kVoices;
        env.copyStride = 64;
        env.firstModSource = 1;
        env.memoryAssigned(record.get());
        for (std::int32_t i = 0; i < Brindle_ADSR::kNumParameters; ++i)
            if (const AM_ParamInfo* info = env.getLocalParameterInfo(i);
                info && info->kindLow() != kParamKind_Meter && info->kindLow() != kParamKind_Complex)
                set(i, info->defaultValue);
        for (std::int32_t k = 0; k < kVoices; ++k)
            env.voiceState(k)->stage = Brindle_ADSR::kIdle;
    }

    void set(std::int32_t index, float value)
    {
        void* cell = env.getParameterPointer(index);
        const AM_ParamInfo* info = env.getLocalParameterInfo(index);
        if (info->kindLow() == kParamKind_Int)
            *static_cast<std::int32_t*>(cell) = static_cast<std::int32_t>(value);
        else
            *static_cast<float*>(cell) = value;
        AM_ParameterUpdate change{index, value, 0.0f};
        env.parameterChanged(change);
    }

    void gate(std::int32_t voice, std::int32_t action, float velocity = 1.0f)
    {
        env.handleGateEvent(voice, action, &velocity);
    }

    // One 16-sample sub-block of one voice; answers its four values.
    std::vector<float> run(std::int32_t voice, std::int32_t subBlock = 0)
    {
        CircuitModule entry{};
        entry.state = env.voiceState(voice);
        entry.parameters = block.data();
        entry.module = &env;
        entry.voice = static_cast<std::uint8_t>(voice);
        std::int32_t start = subBlock, length = 1;
        env.getProcessFunction(record.get())(&start, &length, &entry, record.get());
        const float* row = rows + 16 * env.params()->ownRow + subBlock * 4;
        return {row, row + 4};
    }

    void advance() { ++record->subBlockCount; }

    // Samples until voice 0 leaves `stage`, one sub-block at a time.
    std::int64_t samplesInStage(std::int32_t stage, std::int64_t limit = 48000 * 30)
    {
        std::int64_t samples = 0;
        while (env.voiceState(0)->stage == stage && samples < limit)
        {
            run(0);
            advance();
            samples += 16;
        }
        return samples;
    }
};

double expectedSeconds(float timeParameter, double fraction)
{
    const double t = timeParameter * 0.01;
    const double w = 2000.0 * t * t * t;
    return std::log(fraction) / std::log(0.01) * w / 100.0;
}

} // namespace

struct StageTimeCase
{
    float attack, decay, sustain, release;
};

TEST(Brindle_ADSR, StageTimesFollowTheCubicLawAt48k)
{
    const StageTimeCase cases[] = {{50, 40, 50, 60}, {30, 70, 20, 25}, {80, 20, 75, 90}};
    for (const auto& c : cases)
    {
        Rig rig(false);
        rig.set(Brindle_ADSR::kAtk, c.attack);
        rig.set(Brindle_ADSR::kDec, c.decay);
        rig.set(Brindle_ADSR::kSus, c.sustain);
        rig.set(Brindle_ADSR::kRel, c.release);
        rig.gate(0, 1);
        // Each stage ends in the sub-block where its threshold is crossed.
        const double attack = expectedSeconds(c.attack, 15.0 / 115.0) * kRate;
        EXPECT_NEAR(static_cast<double>(rig.samplesInStage(Brindle_ADSR::kAttack)), attack,
                    16.0 + 1e-3 * attack);
        EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kDecay);
        const double decay = expectedSeconds(c.decay, 1.0 / (100.0 - c.sustain + 1.0)) * kRate;
        EXPECT_NEAR(static_cast<double>(rig.samplesInStage(Brindle_ADSR::kDecay)), decay,
                    16.0 + 1e-3 * decay);
        EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kSustain);
        for (int i = 0; i < 50; ++i)
            rig.run(0);
        EXPECT_NEAR(rig.env.voiceState(0)->level, c.sustain, 0.01);
        rig.gate(0, 0);
        const double release = expectedSeconds(c.release, 1.0 / (c.sustain + 1.0)) * kRate;
        EXPECT_NEAR(static_cast<double>(rig.samplesInStage(Brindle_ADSR::kRelease)), release,
                    16.0 + 1e-3 * release);
        EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kIdle);
        for (float x : rig.run(0))
            EXPECT_EQ(x, 0.0f);
    }
}

TEST(Brindle_ADSR, ZeroTimes)
{
    Rig silent(false);
    silent.set(Brindle_ADSR::kAtk, 0);
    silent.set(Brindle_ADSR::kDec, 0);
    silent.set(Brindle_ADSR::kSus, 0);
    silent.gate(0, 1);
    EXPECT_EQ(silent.env.voiceState(0)->stage, Brindle_ADSR::kIdle);
    for (float x : silent.run(0))
        EXPECT_EQ(x, 0.0f);

    Rig full(false);
    full.set(Brindle_ADSR::kAtk, 0);
    full.set(Brindle_ADSR::kDec, 40);
    full.set(Brindle_ADSR::kSus, 100);
    full.gate(0, 1);
    EXPECT_EQ(full.env.voiceState(0)->stage, Brindle_ADSR::kDecay);
    EXPECT_FLOAT_EQ(full.env.voiceState(0)->level, 100.0f);
    full.run(0);
    EXPECT_EQ(full.env.voiceState(0)->stage, Brindle_ADSR::kSustain);

    // A zero attack jumps to the top within the first value.
    Rig instant(false);
    instant.set(Brindle_ADSR::kAtk, 0.0001f);
    instant.gate(0, 1);
    const auto v = instant.run(0);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
}

TEST(Brindle_ADSR, VelocityAndLevel)
{
    Rig rig(false);
    rig.set(Brindle_ADSR::kAtk, 0.0001f);
    rig.set(Brindle_ADSR::kVel, 100);
    rig.gate(0, 1, 0.0f);
    for (float x : rig.run(0))
        EXPECT_EQ(x, 0.0f);
    rig.gate(1, 1, 0.5f);
    EXPECT_NEAR(rig.run(1)[3], 0.5f, 1e-5);
    Rig insensitive(false);
    insensitive.set(Brindle_ADSR::kAtk, 0.0001f);
    insensitive.gate(0, 1, 0.1f);
    EXPECT_NEAR(insensitive.run(0)[3], 1.0f, 1e-5);
}

TEST(Brindle_ADSR, RetriggerContinuesAndKeepsTheOutputUnderANewVelocity)
{
    Rig rig(false);
    rig.set(Brindle_ADSR::kAtk, 40);
    rig.set(Brindle_ADSR::kVel, 50);
    rig.gate(0, 1, 1.0f);
    for (int i = 0; i < 100; ++i)
        rig.run(0);
    const float before = rig.run(0)[3];
    rig.gate(0, 3, 0.2f);
    EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kAttack);
    const float after = rig.run(0)[0];
    EXPECT_GT(after, 0.5f * before); // continues from the current level, not from zero
    EXPECT_NEAR(rig.env.voiceState(0)->level * (1.0f - 0.5f + 0.5f * 0.2f) * 0.01f, after, 0.05f);
}

TEST(Brindle_ADSR, SoftStartSlowsOnlyShortAttacksOfTheAmplifierEnvelope)
{
    auto attackSamples = [](bool amp, float attack)
    {
        Rig rig(amp, amp ? "ENV1: Envelope 1" : "ENV2: Envelope 2");
        rig.set(Brindle_ADSR::kAtk, attack);
        rig.gate(0, 1);
        return rig.samplesInStage(Brindle_ADSR::kAttack);
    };
    // The slow-down is 1 / floor while the level is near 0 and fades as it nears 15, so
    // the whole attack takes somewhat longer, never 20 times as long.
    const auto soft = attackSamples(true, 12), plain = attackSamples(false, 12);
    EXPECT_GT(soft, plain + plain / 10);
    EXPECT_LT(soft, 20 * plain);
    // w = 2000 (0.5)^3 = 250 lies beyond the slow limit of 12: no change.
    EXPECT_EQ(attackSamples(true, 50), attackSamples(false, 50));
}

TEST(Brindle_ADSR, SingleModeSharesOneContour)
{
    Rig rig(false);
    static const AM_Name32 list[] = {AM_Name32("Gate"), AM_Name32("Single"), AM_Name32("Loop")};
    rig.env.setTriggerModeList(list, 3);
    rig.set(Brindle_ADSR::kTrig, 1);
    ASSERT_EQ(rig.env.params()->triggerMode, Brindle_ADSR::kModeSingle);
    rig.set(Brindle_ADSR::kAtk, 30);
    rig.env.receiveMessage(nullptr, kMsg_VoicesActive, 0, nullptr);
    rig.gate(0, 1);
    rig.gate(1, 1); // a second key does not retrigger
    for (int i = 0; i < 20; ++i)
    {
        const auto a = rig.run(0, i % 4);
        const auto b = rig.run(1, i % 4);
        EXPECT_EQ(a, b);
        if (i % 4 == 3) rig.advance(), rig.record->subBlockCount += 3;
    }
    rig.gate(1, 0); // one of two keys released: the arm is not set, nothing happens
    EXPECT_NE(rig.env.voiceState(0)->stage, Brindle_ADSR::kRelease);
    rig.env.receiveMessage(nullptr, kMsg_VoicesIdle, 0, nullptr);
    rig.gate(0, 0);
    EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kRelease);
}

TEST(Brindle_ADSR, LoopModeLoopsAndTheAmplifierEnvelopeStopsAfterTheKey)
{
    static const AM_Name32 list[] = {AM_Name32("Gate"), AM_Name32("Loop")};
    for (bool amp : {false, true})
    {
        Rig rig(amp);
        rig.env.setTriggerModeList(list, 2);
        rig.set(Brindle_ADSR::kTrig, 1);
        rig.set(Brindle_ADSR::kAtk, 10);
        rig.set(Brindle_ADSR::kDec, 10);
        rig.set(Brindle_ADSR::kSus, 50);
        rig.set(Brindle_ADSR::kRel, 10);
        rig.gate(0, 1);
        rig.samplesInStage(Brindle_ADSR::kAttack);
        rig.samplesInStage(Brindle_ADSR::kDecay);
        EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kRelease); // no sustain with Fall-Rise 0
        rig.gate(0, 0);
        rig.samplesInStage(Brindle_ADSR::kRelease);
        EXPECT_EQ(rig.env.voiceState(0)->stage, amp ? Brindle_ADSR::kIdle : Brindle_ADSR::kAttack);
    }
}

TEST(Brindle_ADSR, SnappyScalesTimeByTheOutput)
{
    Rig plain(false), snappy(false);
    for (Rig* r : {&plain, &snappy})
    {
        r->set(Brindle_ADSR::kAtk, 20);
        r->gate(0, 1);
    }
    snappy.set(Brindle_ADSR::kSnappy, 1);
    // At output 0 the first sub-block moves three times slower: 1 - G^4 scales as 1/3.
    const float a = plain.run(0)[0];
    const float b = snappy.run(0)[0];
    EXPECT_NEAR(b / a, 1.0f / 3.0f, 0.01f);
}

TEST(Brindle_ADSR, ProductTriggerListsAndTimescaleSource)
{
    Rig rig(true, "ENV1: Envelope 1");
    EXPECT_STREQ(rig.env.getLabel(), "ADSR 1");
    EXPECT_EQ(rig.env.getLocalParameterInfo(Brindle_ADSR::kTrig)->maxValue, 1.0f);
    static const AM_Name32 list[] = {AM_Name32("Gate"), AM_Name32("Loop"), AM_Name32("LFO1"),
                                     AM_Name32("LFO2")};
    rig.env.setTriggerModeList(list, 4);
    EXPECT_EQ(rig.env.getLocalParameterInfo(Brindle_ADSR::kTrig)->maxValue, 3.0f);
    const AM_Name32* names = nullptr;
    EXPECT_EQ(rig.env.getValueNames(Brindle_ADSR::kTrig, &names), 4);
    // No module "LFO1" in this tree: the mode stays.
    rig.set(Brindle_ADSR::kTrig, 1);
    rig.set(Brindle_ADSR::kTrig, 2);
    EXPECT_EQ(rig.env.params()->triggerMode, Brindle_ADSR::kModeLoop);
    EXPECT_EQ(rig.env.getGateSource(), nullptr);

    rig.env.velocitySourceIndex = 6;
    rig.env.keyFollowSourceIndex = 8;
    rig.set(SarvoPro_Brindle_ADSR::kTimescale, 40);
    EXPECT_FLOAT_EQ(rig.env.params()->rateMod2, -40.0f);
    struct
    {
        float value;
        std::int32_t source, rate1, rate2;
    } cases[] = {{-3, 0, 6, 0}, {1, 1, 8, 0}, {2, 2, 6, 8}, {7, 2, 6, 8}};
    for (const auto& c : cases)
    {
        AM_ParameterUpdate change{SarvoPro_Brindle_ADSR::kTsSrc, c.value, 0};
        rig.env.parameterChanged(change);
        EXPECT_EQ(*static_cast<std::int32_t*>(rig.env.getParameterPointer(SarvoPro_Brindle_ADSR::kTsSrc)),
                  c.source);
        EXPECT_EQ(rig.env.params()->rateModSource, c.rate1);
        EXPECT_EQ(rig.env.params()->rateMod2Source, c.rate2);
    }
    EXPECT_EQ(rig.env.getValueNames(SarvoPro_Brindle_ADSR::kTsSrc, &names), 3);

    // The first hook-up starts from Velocity; a later one keeps the chosen source.
    rig.env.connectModulationSources();
    EXPECT_EQ(rig.env.params()->rateMod2Source, 0);
    AM_ParameterUpdate keyFollow{SarvoPro_Brindle_ADSR::kTsSrc, 1, 0};
    rig.env.parameterChanged(keyFollow);
    rig.env.connectModulationSources();
    EXPECT_EQ(*static_cast<std::int32_t*>(rig.env.getParameterPointer(SarvoPro_Brindle_ADSR::kTsSrc)), 1);
    EXPECT_EQ(rig.env.getParameterPointer(26), nullptr);
}

TEST(Brindle_ADSR, ExternalGateFollowsItsSourceModuleOnly)
{
    Rig rig(false);
    auto* lfo = new AM_Lfo(nullptr, "LFO1: LFO1");
    auto* stranger = new AM_Lfo(nullptr, "LFO2: LFO2");
    rig.env.add(lfo); // the envelope's tree owns them
    rig.env.add(stranger);
    static const AM_Name32 list[] = {AM_Name32("Gate"), AM_Name32("LFO1"), AM_Name32("Nowhere")};
    rig.env.setTriggerModeList(list, 3);
    rig.set(Brindle_ADSR::kTrig, 1);
    ASSERT_EQ(rig.env.params()->triggerMode, Brindle_ADSR::kModeExternal);
    EXPECT_EQ(rig.env.getGateSource(), lfo);
    rig.set(Brindle_ADSR::kTrig, 2); // no such module: mode stays, the source is gone
    EXPECT_EQ(rig.env.params()->triggerMode, Brindle_ADSR::kModeExternal);
    EXPECT_EQ(rig.env.getGateSource(), nullptr);
    rig.set(Brindle_ADSR::kTrig, 1);

    rig.set(Brindle_ADSR::kAtk, 20);
    rig.gate(0, 1);
    rig.run(0);
    EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kIdle); // waits for the source
    rig.env.receiveMessage(stranger, kMsg_GateOn, 0, nullptr);
    rig.run(0);
    EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kIdle);
    rig.env.receiveMessage(lfo, kMsg_GateOn, -1, nullptr);
    EXPECT_GT(rig.run(0)[3], 0.0f);
    EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kAttack);
    rig.env.receiveMessage(lfo, kMsg_GateOff, 0, nullptr);
    rig.run(0);
    EXPECT_EQ(rig.env.voiceState(0)->stage, Brindle_ADSR::kRelease);
}

// A voice keeps its stage coefficient from one render to the next and takes it again while the
// duration behind it holds. Against renders that always work it out afresh, the output must
// keep every bit: for two voices of one module with different rates, a rate modulation that
// holds for a while and then moves, the soft attack (a new duration every group), stage and
// parameter changes, a new sample rate, and calls of one sub-block and of four.
TEST(Brindle_ADSR, AKeptCoefficientGivesTheBitsOfAFreshOne)
{
    Rig kept(true, "ENV1: Envelope 1"), fresh(true, "ENV1: Envelope 1");
    for (Rig* rig : {&kept, &fresh})
    {
        rig->set(Brindle_ADSR::kAtk, 12.0f);
        rig->set(Brindle_ADSR::kDec, 40.0f);
        rig->set(Brindle_ADSR::kSus, 50.0f);
        rig->set(Brindle_ADSR::kRel, 30.0f);
        rig->set(Brindle_ADSR::kRMod, 30.0f);
        rig->set(Brindle_ADSR::kRMSrc, 2.0f);
        rig->gate(0, 1, 1.0f);
        rig->gate(1, 1, 0.5f);
    }
    auto render = [](Rig& rig, std::int32_t voice, bool slice, bool forget)
    {
        if (forget) rig.env.voiceState(voice)->coefficientKept = false;
        if (!slice) return rig.run(voice);
        CircuitModule entry{};
        entry.state = rig.env.voiceState(voice);
        entry.parameters = rig.block.data();
        entry.module = &rig.env;
        entry.voice = static_cast<std::uint8_t>(voice);
        std::int32_t start = 0, length = 4;
        rig.env.getProcessFunction(rig.record.get())(&start, &length, &entry, rig.record.get());
        const float* row = rig.rows + 16 * rig.env.params()->ownRow;
        return std::vector<float>(row, row + 16);
    };
    for (std::int32_t step = 0; step < 400; ++step)
    {
        for (Rig* rig : {&kept, &fresh})
        {
            if (step == 150) rig->set(Brindle_ADSR::kSus, 70.0f);
            if (step == 200) rig->record->sampleRate = 44100.0f;
            if (step == 300)
            {
                rig->gate(0, 0);
                rig->gate(1, 0);
            }
        }
        for (std::int32_t voice = 0; voice < 2; ++voice)
        {
            SCOPED_TRACE(testing::Message() << "step " << step << " voice " << voice);
            const float modulation = 0.25f * static_cast<float>((step / 9 + voice) % 4) - 0.3f;
            for (Rig* rig : {&kept, &fresh})
                for (std::int32_t i = 0; i < 16; ++i)
                    rig->rows[16 * 2 + i] = modulation;
            const bool slice = step % 3 == 1;
            const std::vector<float> a = render(kept, voice, slice, false);
            const std::vector<float> b = render(fresh, voice, slice, true);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(a[i]), std::bit_cast<std::uint32_t>(b[i])) << i;
            EXPECT_EQ(kept.env.voiceState(voice)->stage, fresh.env.voiceState(voice)->stage);
        }
        kept.advance();
        fresh.advance();
    }
    EXPECT_NE(kept.env.voiceState(0)->stage, Brindle_ADSR::kAttack); // the contour went on
}

namespace
{
// The contour as the envelope's stages, thresholds and recursion describe it, written out in
// double precision for one voice in gate or loop mode. Source rows are read at each group's
// first position; a source naming the envelope's own row reads its last output X.
struct ContourModel
{
    struct Settings
    {
        double attack, decay, sustain, fallRise, release;
        double velocitySense = 0, rateMod = 0, rateMod2 = 0, levelMod = 0;
        int rateSource = 0, rate2Source = 0, levelSource = 0;
        bool constantRate = false, snappy = false;
        double fallRiseRange = 100, attract = 0;
        bool loop = false, amp = false;
    };
    Settings p;
    int ownRow = 1;
    double y = 0, X = 0, Z = 0, velocity = 0;
    int stage = Brindle_ADSR::kIdle;
    bool gate = false, resetScale = false;

    // The fast power of two: n the nearest integer to x - 0.5, the cubic of the rest.
    static double pow2(double x)
    {
        const double n = std::nearbyint(x - 0.5);
        const double f = x - n;
        return (((0.07944023609 * f + 0.2244943380) * f + 0.6960656643) * f + 1.0) * std::ldexp(1.0, int(n));
    }
    void restart()
    {
        if (p.attack > 0)
            stage = Brindle_ADSR::kAttack, y = 0;
        else if (p.decay > 0)
            stage = Brindle_ADSR::kDecay, y = 100;
        else if (p.sustain > 0 || p.fallRise > 0)
            stage = Brindle_ADSR::kSustain, y = p.sustain;
        else
            stage = Brindle_ADSR::kIdle, y = 0;
        X = y * 0.01;
    }
    void noteOn(double v)
    {
        velocity = v;
        resetScale = true;
        stage = Brindle_ADSR::kIdle;
        y = X = 0;
        gate = true;
        restart();
    }
    void noteOff()
    {
        gate = false;
        if (stage != Brindle_ADSR::kIdle) stage = Brindle_ADSR::kRelease;
    }
    // A sounding voice takes a new note: the level rescaled so the output keeps under the new
    // velocity, then the retrigger rule.
    void retake(double v)
    {
        gate = true;
        const double sense = p.velocitySense * 0.01;
        if (p.velocitySense > 0 && v != velocity) y = X * 100 / std::max(0.001, 1 - sense + sense * v);
        if (p.attack <= 0 && !(p.amp && stage != Brindle_ADSR::kIdle && y > 1.0))
            restart();
        else
            stage = y > 100 ? Brindle_ADSR::kDecay : Brindle_ADSR::kAttack;
        resetScale = true;
        velocity = v;
    }
    // groups values of 4; rows are the modulation rows (16 a row), first the first group.
    std::vector<double> render(int first, int groups, const float* rows, double fs)
    {
        std::vector<double> out;
        if (stage == Brindle_ADSR::kIdle) return std::vector<double>(4 * groups, 0.0);
        auto source = [&](int row, int g) { return row == ownRow ? X : double(rows[16 * row + 4 * (first + g)]); };
        const double a1 = p.rateSource ? p.rateMod * 0.05 : 0, a2 = p.rate2Source ? p.rateMod2 * 0.05 : 0;
        const double L = p.levelSource ? p.levelMod * 0.01 : 0;
        const double v = p.velocitySense * 0.01, F = (1 - v) + v * velocity;
        const double q0 = p.amp ? 15.0 : 0.0, floor = 0.05, fast = 10.0 / 2.5, slow = 30.0 / 2.5;
        double upper = 100, lower = 0, T = 0, Tg = 0;
        if (resetScale) Z = (L * source(p.levelSource, 0) + (F - L)) * 0.01;
        int previous = -1;
        for (int g = 0; g < groups; ++g)
        {
            if (stage != previous)
            {
                previous = stage;
                const double S = p.sustain, FR = p.fallRise;
                switch (stage)
                {
                case Brindle_ADSR::kAttack:
                    T = p.attack, Tg = 115;
                    break;
                case Brindle_ADSR::kDecay:
                    T = p.decay, lower = S, Tg = p.constantRate ? -1 - p.attract : S - 1 - p.attract;
                    break;
                case Brindle_ADSR::kSustain:
                    if (FR == 0)
                        T = p.decay, Tg = S;
                    else if (FR > 0)
                    {
                        T = FR < 10 ? 300 - 2.1 * FR * FR : 100 - FR;
                        Tg = p.fallRiseRange < 100 ? p.fallRiseRange * 0.01 * (100 - S) + S : 100;
                        upper = Tg - 1;
                    }
                    else
                    {
                        T = FR > -10 ? 300 - 2.1 * FR * FR : FR + 100;
                        Tg = p.fallRiseRange < 100 ? p.fallRiseRange * 0.01 * (-1 - S) + S : -1;
                        lower = Tg + 1;
                    }
                    break;
                case Brindle_ADSR::kRelease:
                    T = p.release, Tg = -1 - p.attract;
                    break;
                default:
                    break;
                }
                if (stage == Brindle_ADSR::kIdle)
                {
                    out.resize(4 * groups, 0.0);
                    break;
                }
            }
            const double t = T * 0.01;
            double w = pow2(a2 * source(p.rate2Source, g)) * pow2(a1 * source(p.rateSource, g)) * 2000 * t * t * t;
            if (p.snappy) w *= 3.0 * pow2(-4 * X);
            if (q0 > 0 && stage == Brindle_ADSR::kAttack)
            {
                const double c = std::clamp(y / q0, floor, 1.0), h = std::clamp((slow - w) / (slow - fast), 0.0, 1.0);
                w = w / ((c - 1) * h + 1);
            }
            // d is formed in single precision and G rounded to single: near 1 its rounding is
            // what sets the slowest stages' pace.
            const float d = float(w) * 0.01f * float(fs);
            const double G = w == 0 ? 0 : double(float(std::exp(4 * std::log(0.01) / double(d))));
            const double u = ((L * source(p.levelSource, g) + (F - L)) * 0.01 - Z) * 0.25;
            const bool clips = stage != Brindle_ADSR::kDecay && stage != Brindle_ADSR::kRelease;
            // The level and the scale are single-precision state: a slow stage moves the level
            // by a few of its units in the last place a value, so it steps in floats here too.
            float yf = float(y), Zf = float(Z);
            const float Gf = float(G), Tgf = float(Tg), uf = float(u);
            for (int k = 0; k < 4; ++k)
            {
                yf = (yf - Tgf) * Gf + Tgf;
                if (yf > 100.0f && clips) yf = 100.0f;
                yf = std::max(0.0f, yf);
                Zf += uf;
                out.push_back(double(Zf) * double(yf));
            }
            y = yf;
            Z = Zf;
            X = out.back();
            if (lower >= y || (y >= upper && clips))
            {
                upper = 100, lower = 0;
                if (p.loop && stage == Brindle_ADSR::kRelease)
                    stage = p.amp && !gate ? Brindle_ADSR::kIdle : Brindle_ADSR::kAttack;
                else if (p.loop)
                {
                    ++stage;
                    if (stage == Brindle_ADSR::kSustain && p.fallRise == 0) stage = Brindle_ADSR::kRelease;
                }
                else if (stage != Brindle_ADSR::kSustain)
                    ++stage;
            }
        }
        resetScale = false;
        return out;
    }
};
} // namespace

// The rendered contour against the model above, value by value: every stage's time and target
// (fall and rise of both signs and speeds, limited ranges, constant rate, attract), velocity,
// level and rate modulation (one source the envelope's own output), snappy stage times, the
// amplifier envelope's soft attack, the loop and a new note on the sounding voice, over calls
// of one to four sub-blocks.
TEST(Brindle_ADSR, ContourFollowsTheStageFormulas)
{
    using S = ContourModel::Settings;
    struct Case
    {
        const char* name;
        S s;
        double velocity;
        int retakeAt = 0; // the slice of a new note on the sounding voice (0: none)
        double retakeVelocity = 0;
    };
    auto make = [](double a, double d, double su, double fr, double r)
    {
        S s{};
        s.attack = a, s.decay = d, s.sustain = su, s.fallRise = fr, s.release = r;
        return s;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", make(30, 45, 40, 0, 35), 1.0});
    {
        S s = make(20, 30, 50, 25, 30);
        s.fallRiseRange = 60;
        cases.push_back({"rise to 60% of the way", s, 1.0});
    }
    cases.push_back({"slow rise", make(20, 30, 50, 4, 30), 1.0});
    cases.push_back({"slow fall", make(20, 30, 60, -5, 30), 1.0});
    {
        S s = make(20, 30, 70, -50, 30);
        s.fallRiseRange = 30;
        cases.push_back({"fast fall, limited", s, 1.0});
    }
    {
        S s = make(25, 40, 50, 0, 40);
        s.constantRate = true;
        s.attract = 20;
        cases.push_back({"constant rate and attract", s, 1.0});
    }
    {
        S s = make(35, 50, 45, 0, 30);
        s.velocitySense = 60;
        s.levelMod = 50, s.levelSource = 2;
        s.rateMod = 40, s.rateSource = 3;
        s.rateMod2 = -30, s.rate2Source = 1; // the envelope's own output
        cases.push_back({"velocity, level and rate modulation", s, 0.3});
        cases.push_back({"a new note with a new velocity", s, 0.3, 700, 0.9});
    }
    {
        S s = make(0, 40, 50, 0, 30);
        s.velocitySense = 50;
        cases.push_back({"a new note without attack starts again", s, 1.0, 900, 0.5});
        s.amp = true;
        cases.push_back({"a new note on the amplifier envelope keeps sounding", s, 1.0, 900, 0.5});
    }
    {
        S s = make(30, 40, 30, 0, 40);
        s.snappy = true;
        cases.push_back({"snappy", s, 1.0});
    }
    {
        S s = make(12, 30, 50, 0, 20);
        s.amp = true;
        cases.push_back({"soft attack of the amplifier envelope", s, 1.0});
    }
    for (double fr : {0.0, 20.0})
    {
        S s = make(15, 20, 50, fr, 20);
        s.loop = true;
        cases.push_back({fr == 0 ? "loop" : "loop with a rise", s, 1.0});
    }
    static const AM_Name32 loopList[] = {AM_Name32("Gate"), AM_Name32("Loop")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.s.amp, c.s.amp ? "ENV1: Envelope 1" : "ENV2: Envelope 2");
        ContourModel model;
        model.p = c.s;
        ASSERT_EQ(rig.env.params()->ownRow, model.ownRow);
        if (c.s.loop)
        {
            rig.env.setTriggerModeList(loopList, 2);
            rig.set(Brindle_ADSR::kTrig, 1);
        }
        rig.set(Brindle_ADSR::kAtk, float(c.s.attack));
        rig.set(Brindle_ADSR::kDec, float(c.s.decay));
        rig.set(Brindle_ADSR::kSus, float(c.s.sustain));
        rig.set(Brindle_ADSR::kFR, float(c.s.fallRise));
        rig.set(Brindle_ADSR::kRel, float(c.s.release));
        rig.set(Brindle_ADSR::kVel, float(c.s.velocitySense));
        rig.set(Brindle_ADSR::kRMod, float(c.s.rateMod)); // the product's Timescale also sets RMod2
        rig.set(Brindle_ADSR::kRMod2, float(c.s.rateMod2));
        rig.set(Brindle_ADSR::kRMSrc, float(c.s.rateSource));
        rig.set(Brindle_ADSR::kRM2Src, float(c.s.rate2Source));
        rig.set(Brindle_ADSR::kLMod, float(c.s.levelMod));
        rig.set(Brindle_ADSR::kLMSrc, float(c.s.levelSource));
        rig.set(Brindle_ADSR::kCRate, c.s.constantRate ? 1.0f : 0.0f);
        rig.set(Brindle_ADSR::kSnappy, c.s.snappy ? 1.0f : 0.0f);
        rig.set(Brindle_ADSR::kFRRng, float(c.s.fallRiseRange));
        rig.set(Brindle_ADSR::kAttr, float(c.s.attract));
        rig.gate(0, 1, float(c.velocity));
        model.noteOn(float(c.velocity));

        int call = 0;
        for (int slice = 0; slice < 6000; ++slice)
        {
            if (c.retakeAt != 0 && slice == c.retakeAt)
            {
                rig.gate(0, 3, float(c.retakeVelocity));
                model.retake(float(c.retakeVelocity));
            }
            if (slice == 3500)
            {
                rig.gate(0, 0);
                model.noteOff();
            }
            // Modulation rows 2 and 3 move from slice to slice (row 1 is the envelope's own).
            for (int i = 0; i < 16; ++i)
            {
                rig.rows[32 + i] = 0.5f + 0.5f * float(std::sin(0.01 * (16 * slice + i)));
                rig.rows[48 + i] = float(std::sin(0.003 * (16 * slice + i)));
            }
            for (int first = 0; first < 4;)
            {
                const int length = std::min(4 - first, 1 + (call++ % 4));
                CircuitModule entry{};
                entry.state = rig.env.voiceState(0);
                entry.parameters = rig.block.data();
                entry.module = &rig.env;
                std::int32_t start = first, count = length;
                rig.env.getProcessFunction(rig.record.get())(&start, &count, &entry, rig.record.get());
                const std::vector<double> want = model.render(first, length, rig.rows, kRate);
                const float* got = rig.rows + 16 * model.ownRow + 4 * first;
                for (int k = 0; k < 4 * length; ++k)
                {
                    ASSERT_NEAR(got[k], want[static_cast<std::size_t>(k)], 1e-5)
                        << "slice " << slice << " value " << 4 * first + k;
                }
                ASSERT_EQ(rig.env.voiceState(0)->stage, model.stage) << "slice " << slice;
                first += length;
            }
            rig.advance();
        }
        EXPECT_EQ(model.stage, c.s.loop && !c.s.amp ? model.stage : int(Brindle_ADSR::kIdle));
    }
}

// The stage meters show the most recently triggered voice that sounds; when it falls idle the
// next render of another sounding voice takes them over. A fall or rise lights its meter once
// the level is within 1 of its target.
TEST(Brindle_ADSR, StageMetersFollowTheLatestSoundingVoice)
{
    Rig rig(false);
    rig.set(Brindle_ADSR::kAtk, 30);
    rig.set(Brindle_ADSR::kDec, 10);
    rig.set(Brindle_ADSR::kSus, 50);
    rig.set(Brindle_ADSR::kFR, 60);
    rig.set(Brindle_ADSR::kFRRng, 40); // rises to 0.4 x 50 + 50 = 70
    rig.set(Brindle_ADSR::kRel, 5);
    const float* meters = rig.env.getStageMeters();
    auto lit = [meters]
    {
        std::vector<int> on;
        for (int k = 0; k < 5; ++k)
            if (meters[k] == 1.0f) on.push_back(k);
        return on;
    };
    rig.gate(0, 1);
    rig.run(0);
    EXPECT_EQ(lit(), std::vector<int>({0}));
    rig.samplesInStage(Brindle_ADSR::kAttack);
    rig.samplesInStage(Brindle_ADSR::kDecay);
    rig.run(0);
    EXPECT_EQ(lit(), std::vector<int>({2})); // rising, still far from 70
    while (rig.env.voiceState(0)->level < 69.0f)
        rig.run(0);
    rig.run(0);
    EXPECT_EQ(lit(), std::vector<int>({2, 3}));

    // A later note on voice 1 takes the meters; voice 0's renders leave them.
    rig.set(Brindle_ADSR::kAtk, 0);
    rig.gate(1, 1);
    rig.run(1);
    EXPECT_EQ(lit(), std::vector<int>({1}));
    rig.run(0);
    EXPECT_EQ(lit(), std::vector<int>({1}));
    rig.gate(1, 0);
    for (int i = 0; i < 400 && rig.env.voiceState(1)->stage != Brindle_ADSR::kIdle; ++i)
        rig.run(1);
    ASSERT_EQ(rig.env.voiceState(1)->stage, Brindle_ADSR::kIdle);
    rig.run(1);
    EXPECT_TRUE(lit().empty());
    rig.run(0); // voice 0 sounds on and shows its sustain again
    EXPECT_EQ(lit(), std::vector<int>({2, 3}));
}

namespace
{
// A modulation-sequencer gate source that answers the envelope's velocity queries.
struct VelocityGateSource : AM_AudioObject
{
    VelocityGateSource(bool percent, float value)
        : AM_AudioObject(nullptr, "Brindle: Mod Sequencer"), percent(percent), value(value)
    {
    }
    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }
    bool getNamedValue(const char* name, float& out, std::int32_t voice) override
    {
        if (percent && std::strcmp(name, "Velocity") == 0) return out = value, true;
        char query[48];
        std::snprintf(query, sizeof query, "GateOn V:%d|M:%d", voice, 1);
        if (!percent && std::strcmp(name, query) == 0) return out = value, true;
        return false;
    }
    bool percent;
    float value;
};
} // namespace

// A sequencer's gate-on carries its velocity ("Velocity" in percent, else the value of
// "GateOn V:%d|M:%d" with the voice and side mask); one below 1/127 is ignored, 0 keeps the
// note's own; a data record whose side bits miss the envelope's side is not the envelope's.
TEST(Brindle_ADSR, SequencerGateVelocityFromItsSource)
{
    struct Case
    {
        bool percent;
        float answer;
        std::int32_t side;
        bool taken;
        float velocity;
    } const cases[] = {{true, 50.0f, 1, true, 0.5f},
                       {false, 0.25f, 3, true, 0.25f},
                       {true, 0.5f, 1, false, 0.0f}, // 0.005 < 1/127
                       {false, 0.0f, 1, true, 0.8f},
                       {true, 50.0f, 2, false, 0.0f}}; // the right side's gate
    static const AM_Name32 list[] = {AM_Name32("Gate"), AM_Name32("ModSeq1")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.percent << " " << c.answer << " side " << c.side);
        Rig rig(false);
        auto* source = new VelocityGateSource(c.percent, c.answer);
        rig.env.add(source); // the envelope's tree owns it
        rig.env.setTriggerModeList(list, 2);
        rig.set(Brindle_ADSR::kTrig, 1);
        ASSERT_EQ(rig.env.params()->triggerMode, Brindle_ADSR::kModePattern);
        ASSERT_EQ(rig.env.getGateSource(), source);
        rig.set(Brindle_ADSR::kVel, 100);
        rig.set(Brindle_ADSR::kAtk, 0.0001f);
        rig.gate(0, 1, 0.8f);
        std::int32_t side = c.side;
        rig.env.receiveMessage(source, kMsg_GateOn, 0, &side);
        EXPECT_EQ(rig.env.voiceState(0)->sourceGate, c.taken ? 1 : 0);
        if (!c.taken) continue;
        EXPECT_FLOAT_EQ(rig.env.voiceState(0)->noteVelocity, c.velocity);
        rig.run(0);
        EXPECT_NEAR(rig.run(0)[3], c.velocity, 1e-5f); // full level times the velocity
    }
}

// In the product engine: ENV1 offers "Gate", "Loop", "LFO1", "LFO2" and ENV2 "Gate", "Single",
// "Loop", "LFO1", "LFO2", each Trigger's maximum follows its list, and an LFO name makes that
// LFO the gate source.
TEST(Brindle_ADSR, ProductEnvelopesTriggerLists)
{
    ProcessRecordsGuard guard;
    ProductTestEngine engine;
    engine.engage();
    struct Case
    {
        const char* module;
        std::vector<std::string> names;
    } const cases[] = {{"ENV1", {"Gate", "Loop", "LFO1", "LFO2"}},
                       {"ENV2", {"Gate", "Single", "Loop", "LFO1", "LFO2"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.module);
        auto* env = dynamic_cast<Brindle_ADSR*>(engine.findModuleByName(c.module));
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->isAmpEnvelope(), std::string(c.module) == "ENV1");
        const AM_ParamInfo* trig = engine.findParameter(c.module, "Trig");
        ASSERT_NE(trig, nullptr);
        EXPECT_EQ(trig->maxValue, static_cast<float>(c.names.size() - 1));
        const AM_Name32* names = nullptr;
        ASSERT_EQ(env->getValueNames(Brindle_ADSR::kTrig, &names), static_cast<std::int32_t>(c.names.size()));
        for (std::size_t k = 0; k < c.names.size(); ++k)
            EXPECT_EQ(std::string(names[k].text.data()), c.names[k]);
        const std::int32_t lfo2 = static_cast<std::int32_t>(c.names.size()) - 1;
        engine.setParameterValue(trig->ParamID, static_cast<float>(lfo2), false);
        EXPECT_EQ(env->params()->triggerMode, Brindle_ADSR::kModeExternal);
        EXPECT_EQ(env->getGateSource(), engine.findModuleByName("LFO2"));
        engine.setParameterValue(trig->ParamID, 0.0f, false);
        EXPECT_EQ(env->params()->triggerMode, Brindle_ADSR::kModeGate);
        EXPECT_EQ(env->getGateSource(), nullptr);
    }
}
