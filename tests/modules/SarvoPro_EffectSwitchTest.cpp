// The switches of the main circuit's effects (chorus, delay, reverb) through the whole
// product engine. The default patch has all three off: a fresh engine, and a load that
// turns one off, must not crossfade out of a position nobody heard (a mono voice would come
// out with left and right apart, and the effect's kernel would run for the fade's length);
// a switch while playing keeps its crossfade.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{

const char* const kEffects[3] = {"Chrs", "Dly", "Rev"};
constexpr std::size_t kBlock = 480;
constexpr int kFifthOfASecond = 20; // blocks at 48 kHz

// A fresh engine rendering 10 ms blocks at 48 kHz.
struct EffectEngine
{
    ProcessRecordsGuard guard;
    SarvoPro_AudioMan engine{AM_PluginDefinitions::kSarvoProId};
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);

    EffectEngine()
    {
        engine.engage();
        startRendering(engine, left, right);
    }
    CircuitModule& entry(const char* effect)
    {
        CircuitModule* e = engine.mainCircuit->findEntry(engine.findModuleByName(effect));
        EXPECT_NE(e, nullptr) << effect;
        static CircuitModule none{};
        return e ? *e : none;
    }
    // The effect's state memory: its kernel moves it whenever it runs.
    std::vector<std::uint8_t> state(const char* effect)
    {
        AM_AudioObject* m = engine.findModuleByName(effect);
        const auto* bytes = static_cast<const std::uint8_t*>(m->getStateMemory(0));
        return std::vector<std::uint8_t>(bytes, bytes + m->getStateSize());
    }
    void setSwitch(const char* effect, bool on)
    {
        const AM_ParamInfo* info = engine.findParameter("main", (std::string("#") + effect).c_str());
        ASSERT_NE(info, nullptr) << effect;
        engine.setParameterValue(info->ParamID, on ? 1.0f : 0.0f, false);
    }
    bool channelsEqual() const
    {
        return std::memcmp(left.data(), right.data(), sizeof(float) * kBlock) == 0;
    }
};

// Each effect off and at rest: the slice runs neither its kernel nor a crossfade.
void expectSettledOff(EffectEngine& rig, const char* when)
{
    for (const char* effect : kEffects)
    {
        const CircuitModule& e = rig.entry(effect);
        EXPECT_EQ(e.fading, 0) << effect << " fades " << when;
        EXPECT_EQ(e.flags & 1u, 0u) << effect << " is on " << when;
    }
}

} // namespace

TEST(SarvoPro_EffectSwitch, AFreshEngineStartsWithItsEffectsAtRestOff)
{
    EffectEngine rig;
    expectSettledOff(rig, "after engage");
    std::vector<std::vector<std::uint8_t>> before;
    for (const char* effect : kEffects)
        before.push_back(rig.state(effect));
    rig.engine.queueMidiEvent(AMET_Note, 0, 57.0f, 100.0f, 0);
    bool heard = false;
    for (int b = 0; b < kFifthOfASecond; ++b)
    {
        rig.engine.render();
        heard = heard || rig.left[kBlock - 1] != 0.0f;
        ASSERT_TRUE(rig.channelsEqual()) << "the mono voice comes out with left and right apart in block " << b;
    }
    EXPECT_TRUE(heard);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rig.state(kEffects[k]), before[static_cast<std::size_t>(k)]) << kEffects[k] << "'s kernel ran";
}

TEST(SarvoPro_EffectSwitch, APlayersSwitchFadesAndAResetSettlesIt)
{
    EffectEngine rig;
    rig.engine.queueMidiEvent(AMET_Note, 0, 57.0f, 100.0f, 0);
    rig.engine.render();
    rig.setSwitch("Chrs", true);
    EXPECT_EQ(rig.entry("Chrs").fading, 1) << "the chorus comes in without its crossfade";
    bool apart = false;
    for (int b = 0; b < kFifthOfASecond; ++b)
    {
        rig.engine.render();
        apart = apart || !rig.channelsEqual();
    }
    EXPECT_TRUE(apart) << "the chorus was switched on and not heard";
    EXPECT_EQ(rig.entry("Chrs").fading, 0) << "the crossfade outlasts its 0.1854 s";

    // Off while playing: the kernel keeps running under the crossfade until a reset.
    rig.setSwitch("Chrs", false);
    EXPECT_EQ(rig.entry("Chrs").fading, 1) << "the chorus stops without its crossfade";
    const std::vector<std::uint8_t> fading = rig.state("Chrs");
    rig.engine.render();
    EXPECT_NE(rig.state("Chrs"), fading) << "the fading chorus did not run";
    rig.engine.resetRenderBuffers();
    expectSettledOff(rig, "after a reset");
}

TEST(SarvoPro_EffectSwitch, ALoadThatTurnsEffectsOffLeavesThemAtRest)
{
    EffectEngine rig;
    for (const char* effect : kEffects)
        rig.setSwitch(effect, true);
    rig.engine.queueMidiEvent(AMET_Note, 0, 57.0f, 100.0f, 0);
    for (int b = 0; b < kFifthOfASecond; ++b)
        rig.engine.render();
    for (const char* effect : kEffects)
        ASSERT_EQ(rig.entry(effect).flags & 1u, 1u) << effect;

    // The default patch, all three off.
    rig.engine.setStateInfo(defaultPresetText, defaultPresetLength, 0);
    expectSettledOff(rig, "after the load");
    std::vector<std::vector<std::uint8_t>> before;
    for (const char* effect : kEffects)
        before.push_back(rig.state(effect));
    for (int b = 0; b < kFifthOfASecond; ++b)
        rig.engine.render();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rig.state(kEffects[k]), before[static_cast<std::size_t>(k)]) << kEffects[k] << "'s kernel ran";
}
