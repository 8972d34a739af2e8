/*
 * Checks the product engine's parameter records, the order of its host list and its per-note
 * modulation. All tests but the pitch bend list one work on an engaged engine, look parameters up
 * by module and short name, and compare defaults, flags and IDs. The modulation tests take IDs
 * from receiverParameterIds, call modulateParameterPerNote or applyParaMod, and then read the
 * events that the test engine keeps in delivered and scheduled instead of passing them on. Those
 * two lists grow until a test clears them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_ParaMod.h"
#include "modules/AM_VintageMod.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{
// Members are built in declaration order and destroyed in reverse, so guard resets the
// process-wide records before engine is constructed and cleans up after engine is gone. With the
// two swapped, the records would be reset after the engine had already counted itself.
struct EngagedProduct
{
    EngagedProduct() { engine.engage(); }
    const AM_ParamInfo* info(const char* module, const char* parameter)
    {
        return engine.findParameter(module, parameter);
    }
    ProcessRecordsGuard guard;
    ProductTestEngine engine;
};
} // namespace

TEST(SarvoPro_ParameterSetup, DriftTargetsRangesDefaultsAndNames)
{
    EngagedProduct p;
    const AM_ParamInfo* cutoff = p.info("VCF", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    // A Dest parameter holds the ParamID of its target as a float, so the expected default is read
    // from Cutoff's record and not written as a number.
    EXPECT_EQ(p.info("ViMod16", "Dest")->defaultValue, static_cast<float>(cutoff->ParamID));
    EXPECT_EQ(p.engine.getParameterValue(p.info("ViMod16", "Dest")->ParamID, false),
              static_cast<float>(cutoff->ParamID));
    EXPECT_EQ(p.info("ViMod16", "Range")->defaultValue, 10.0f);
    EXPECT_EQ(p.info("ViMod38", "Dest")->defaultValue, -1.0f);
    auto* drift = dynamic_cast<AM_VintageMod*>(p.engine.findModuleByName("ViMod16"));
    // dynamic_cast gives null for a null pointer as well as for a module of another type, so one
    // check covers both before the fields are read.
    ASSERT_NE(drift, nullptr);
    EXPECT_EQ(drift->knobGroup, 2);
    EXPECT_TRUE(drift->retrigger);
    EXPECT_FALSE(drift->skipAtMinimum);
    EXPECT_EQ(drift->voiceOffsetIndex, 16);
    EXPECT_NE(drift->vintageKnob, nullptr);
    auto* mixer = dynamic_cast<AM_VintageMod*>(p.engine.findModuleByName("ViMod20"));
    EXPECT_TRUE(mixer->skipAtMinimum);
    EXPECT_EQ(mixer->knobGroup, 3);

    // Primary short name and the old one as alias reach one record.
    const AM_ParamInfo* wet = p.info("Chrs", "Wet");
    ASSERT_NE(wet, nullptr);
    EXPECT_EQ(p.info("Chrs", "Mix"), wet);
    EXPECT_STREQ(wet->shortName, "Mix");
    EXPECT_STREQ(wet->longName, "Mix");
    EXPECT_EQ(wet->defaultValue, 30.0f);
    // Comparing pointers proves that both names lead to one record; two records with equal
    // contents would fail.
    EXPECT_EQ(p.info("LFO1", "DMD1"), p.info("LFO1", "DMDpt"));

    struct Range
    {
        const char* module;
        const char* parameter;
        float minimum, maximum, defaultValue;
    } const ranges[] = {{"VCO", "syncMd", 0, 6, 0},
                        {"VCF", "VCFMode", 0, 2, 0},
                        {"ENV2", "Sus", 0, 100, 50},
                        {"ENV1", "Atk", 0, 100, 5},
                        {"ENV1", "Rel", 0, 100, 10}};
    for (const Range& r : ranges)
    {
        const AM_ParamInfo* i = p.info(r.module, r.parameter);
        ASSERT_NE(i, nullptr) << r.parameter;
        EXPECT_EQ(i->minValue, r.minimum) << r.parameter;
        EXPECT_EQ(i->maxValue, r.maximum) << r.parameter;
        EXPECT_EQ(i->defaultValue, r.defaultValue) << r.parameter;
    }

    // Only the first row spells out std::tuple; the rows after it are plain braces converted to
    // that same type.
    for (const auto& [module, parameter, value] : {std::tuple{"Dly", "Mix", 30.0f},
                                                   {"Rev", "Mix", 30.0f},
                                                   {"Dly", "LDelay", 7.0f},
                                                   {"Dly", "Wow", 10.0f}})
        EXPECT_EQ(p.engine.getParameterValue(p.info(module, parameter)->ParamID, false), value) << parameter;

    // Hidden from host and editor lists; the receivers published for the host only.
    const AM_ParamInfo* toggle = p.info("VKnob", "viTog");
    // Masking with both flags and comparing with one checks two things at once: kParam_Hidden is
    // set and kParam_Automatable is clear.
    EXPECT_EQ(toggle->flags & (kParam_Automatable | kParam_Hidden), kParam_Hidden);
    for (const char* receiver : {"rMW", "rPW"})
    {
        const AM_ParamInfo* r = p.info("MIDI", receiver);
        // Of the four masked flags, kParam_ModTarget has to be clear and the other three set.
        // Flags outside the mask are not judged.
        EXPECT_EQ(r->flags & (kParam_Automatable | kParam_Hidden | kParam_ModTarget | kParam_NoMidiLearn),
                  kParam_Automatable | kParam_Hidden | kParam_NoMidiLearn)
            << receiver;
        EXPECT_TRUE(r->flags2 & kParam2_HostModulatable);
    }
    EXPECT_EQ(p.engine.receiverParameterIds[SarvoPro_AudioMan::kReceiverModWheel],
              p.info("MIDI", "rMW")->ParamID);
    EXPECT_EQ(p.engine.receiverParameterIds[SarvoPro_AudioMan::kReceiverPitchWheel],
              p.info("MIDI", "rPW")->ParamID);
    // These two table entries stay at -1, which is not a ParamID, while the wheel entries above
    // hold real ones.
    EXPECT_EQ(p.engine.receiverParameterIds[SarvoPro_AudioMan::kReceiverCtrlA], -1);
    EXPECT_EQ(p.engine.receiverParameterIds[SarvoPro_AudioMan::kReceiverCtrlB], -1);

    // The effects start switched off.
    for (const auto& [sw, longName] :
         {std::pair{"#Chrs", "Chorus Active"}, {"#Dly", "Delay Active"}, {"#Rev", "Reverb Active"}})
    {
        const AM_ParamInfo* i = p.info("main", sw);
        ASSERT_NE(i, nullptr) << sw;
        EXPECT_EQ(p.engine.getParameterValue(i->ParamID, false), 0.0f) << sw;
        EXPECT_STREQ(i->longName, longName);
    }
    // Eight voices; the voice circuit's drift is off for good; the amplifier drifts in pan.
    EXPECT_EQ(p.engine.getParameterValue(p.info("VCC", "Voices")->ParamID, false), 5.0f);
    const AM_ParamInfo* voiceDrift = p.info("VCC", "Drft");
    EXPECT_EQ(voiceDrift->maxValue, 0.0f);
    EXPECT_TRUE(voiceDrift->flags & kParam_Hidden);
    EXPECT_EQ(p.info("ViMod37", "Dest")->defaultValue, static_cast<float>(p.info("VCA", "Pan")->ParamID));
    EXPECT_EQ(p.info("ViMod1", "Dest")->defaultValue, static_cast<float>(p.info("VCC", "Glide")->ParamID));
    EXPECT_EQ(p.info("VCC", "Porta"), p.info("VCC", "Glide"));
    EXPECT_FALSE(p.info("VCC", "Glide")->flags2 & kParam2_HostModulatable);
}

// Walks the host list once and notes where each group starts or ends. Parameters outside the LFO
// and MM modules count only from automationSlot 1000 up; those with lower slots may stand anywhere
// in the list.
TEST(SarvoPro_ParameterSetup, HostListPlacesLfosBeforeTheMatrices)
{
    EngagedProduct p;
    const std::int32_t n = p.engine.getNumParams(true);
    // The starting values mark groups that were not met. A missing LFO or matrix group leaves -1
    // and fails the assertions after the loop, while firstOther may stay at n, which is still
    // above any matrix position.
    std::int32_t lastLfo = -1, firstMatrix = n, lastMatrix = -1, firstOther = n;
    for (std::int32_t h = 0; h < n; ++h)
    {
        const AM_ParamInfo* i = p.engine.getHostParamInfo(h);
        ASSERT_NE(i, nullptr);
        const std::string module = p.engine.getModuleTypeName(i->ownerIndex);
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        if (module.rfind("LFO", 0) == 0)
            lastLfo = std::max(lastLfo, h);
        else if (module.rfind("MM", 0) == 0)
        {
            firstMatrix = std::min(firstMatrix, h);
            lastMatrix = std::max(lastMatrix, h);
        }
        else if (i->automationSlot >= 1000)
            firstOther = std::min(firstOther, h);
    }
    ASSERT_GE(lastLfo, 0);
    ASSERT_GE(lastMatrix, 0);
    EXPECT_LT(lastLfo, firstMatrix);
    EXPECT_LT(lastMatrix, firstOther);
}

TEST(SarvoPro_PerNoteModulation, PitchWheelReceiverBecomesPerNoteEvents)
{
    EngagedProduct p;
    ProductTestEngine& e = p.engine;
    const std::int32_t pitchWheel = e.receiverParameterIds[SarvoPro_AudioMan::kReceiverPitchWheel];
    ASSERT_GE(pitchWheel, 0);
    const std::int32_t up = e.getParameterId("VCC", "PB");
    const std::int32_t down = e.getParameterId("VCC", "PBD");
    ASSERT_GE(up, 0);
    EXPECT_EQ(e.receiverParameterIds[SarvoPro_AudioMan::kPitchBendUp], up);
    EXPECT_EQ(e.receiverParameterIds[SarvoPro_AudioMan::kPitchBendDown], down);
    // The downward range differs from every upward range in the table, so a negative amount that
    // used the wrong side would be noticed.
    e.setParameterValue(down, 7.0f, false);
    // The sign of amount picks the range: 50 uses the upward parameter and -50 the downward one.
    // Index 12 gives 12 semitones, 25 gives 36 and 27 gives 48; with no upward parameter (-1) the
    // range is 2. For the first row the scheduled value is 12 * 50 * 0.01 * 0.015625 = 0.09375.
    struct Case
    {
        float amount;
        std::int32_t upId;
        float upIndex;
        float range;
    } const cases[] = {{50.0f, up, 12.0f, 12.0f},
                       {-50.0f, up, 12.0f, 7.0f},
                       {50.0f, up, 25.0f, 36.0f},
                       {50.0f, up, 27.0f, 48.0f},
                       {50.0f, -1, 0.0f, 2.0f}};
    for (const Case& c : cases)
    {
        // Swaps the table entry for this call only. The engine's own ID is put back straight after
        // it, so the mod wheel check below runs with the normal table.
        e.receiverParameterIds[SarvoPro_AudioMan::kPitchBendUp] = c.upId;
        if (c.upId >= 0) e.setParameterValue(c.upId, c.upIndex, false);
        e.delivered.clear();
        e.scheduled.clear();
        EXPECT_TRUE(e.modulateParameterPerNote(pitchWheel, c.amount, 0, 3, 64, 48, 9));
        e.receiverParameterIds[SarvoPro_AudioMan::kPitchBendUp] = up;
        ASSERT_EQ(e.delivered.size(), 1u);
        EXPECT_EQ(e.delivered[0].type, AMET_HostNoteModulation2);
        EXPECT_FLOAT_EQ(e.delivered[0].field2, c.amount * 0.01f);
        EXPECT_EQ(e.delivered[0].channel, 3);
        EXPECT_EQ(e.delivered[0].key, 64);
        EXPECT_EQ(e.delivered[0].timestamp, 48u);
        ASSERT_EQ(e.scheduled.size(), 1u);
        EXPECT_EQ(e.scheduled[0].type, AMET_MPE_PitchBend);
        // The product is computed in float and widened afterwards. Computing it in double would
        // round 0.01 differently and miss the tight tolerance.
        EXPECT_DOUBLE_EQ(e.scheduled[0].value, static_cast<double>(c.range * c.amount * 0.01f * 0.015625f));
        EXPECT_EQ(e.scheduled[0].timestamp, 48u);
    }

    // The mod wheel receiver sends one event and no ParaMod is taken.
    e.delivered.clear();
    e.scheduled.clear();
    EXPECT_TRUE(e.modulateParameterPerNote(e.receiverParameterIds[SarvoPro_AudioMan::kReceiverModWheel],
                                           20.0f, 0, 0, 60, 0, -1));
    EXPECT_EQ(e.delivered.size(), 1u);
    EXPECT_EQ(e.delivered[0].type, AMET_HostNoteModulation1);
    EXPECT_TRUE(e.scheduled.empty());
    // Slot 0 at -1 means that the ParaMod has no target, so the receivers did not use up any of
    // the pool.
    for (AM_AudioObject* m : e.mainCircuit->getParaModRegistry().modulators)
        EXPECT_EQ(static_cast<AM_ParaMod*>(m)->getSlotTarget(0), -1);
}

TEST(SarvoPro_PerNoteModulation, PitchBendRangeList)
{
    ProcessRecordsGuard guard;
    // The range lookup works on an engine that was never engaged.
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    // Indices 0, 12 and 24 stand for that many semitones, 25 and 26 for the wider ranges, and
    // values off either end of the list give 0. Index 27 depends on engine state and is checked
    // separately.
    const std::pair<std::int32_t, float> cases[] = {{0, 0.0f},   {12, 12.0f}, {24, 24.0f}, {25, 36.0f},
                                                    {26, 48.0f}, {28, 0.0f},  {40, 0.0f},  {-3, 0.0f}};
    for (const auto& [index, semitones] : cases)
        EXPECT_EQ(engine.pitchBendRangeForIndex(index), semitones) << index;
    EXPECT_EQ(engine.pitchBendRangeForIndex(27), 48.0f); // no override, no preferences
    engine.mpePitchBendRange = 24.0f;
    engine.mpeRangeFromMidi = 1;
    EXPECT_EQ(engine.pitchBendRangeForIndex(27), 24.0f);
}

TEST(SarvoPro_PerNoteModulation, ParaModsAreSharedLeastRecentlyUsedFirst)
{
    EngagedProduct p;
    ProductTestEngine& e = p.engine;
    auto& pool = e.mainCircuit->getParaModRegistry().modulators;
    auto target = [&](std::size_t i) { return static_cast<AM_ParaMod*>(pool[i])->getSlotTarget(0); };
    const std::int32_t cutoff = e.getParameterId("VCF", "Cutoff");
    // The loop below counts down to cutoff - 15, so this keeps those IDs above zero.
    ASSERT_GE(cutoff, 16);

    // An ordinary parameter returns false here, unlike the receivers, yet it still takes a ParaMod
    // and sets modulationChanged.
    EXPECT_FALSE(e.modulateParameterPerNote(cutoff, 0.3f, 0, 0, 60, 0, -1));
    EXPECT_TRUE(e.modulationChanged.load());
    EXPECT_EQ(target(0), cutoff);

    // Fills the other 15 ParaMods with uses numbered 11 to 25, in pool order.
    for (std::int32_t i = 1; i < 16; ++i)
        EXPECT_TRUE(e.applyParaMod(cutoff - i, 0, 60, 0.5f, 10 + static_cast<std::uint64_t>(i)));
    // The parameter that has a ParaMod keeps it and refreshes its use.
    e.applyParaMod(cutoff, 0, 61, 0.2f, 40);
    EXPECT_EQ(target(0), cutoff);
    // A 17th parameter takes the least recently used one: the second.
    EXPECT_TRUE(e.applyParaMod(cutoff - 100, 0, 60, 0.5f, 41));
    // After the refresh at 40, the oldest use is 11, held by pool entry 1. Entry 0 would be the
    // candidate had its use not been renewed.
    EXPECT_EQ(target(1), cutoff - 100);
    EXPECT_EQ(target(0), cutoff);
    EXPECT_EQ(target(2), cutoff - 2);
}
