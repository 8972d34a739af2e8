#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_Lfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_Name32.h"
#include "modules/Brindle_ADSR.h"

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
