/*
 * Checks how the parameter manager takes in, smooths and describes parameter values. A set is
 * clamped or refused first, then written straight to the module's cell or, for a smoothed
 * parameter set without the immediate flag, reached over 50 calls of rampStep. Ids come from
 * setup, which puts the manager's own core parameters ahead of the module parameters; XY pads add
 * theirs in front and so shift the core ids. Further tests cover the hooks into the engine, name
 * lookup, modulation source usage, locking and distinct value names.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AM_FrameLogCapture.h"
#include "AM_ParaManTestEngine.h"

namespace
{
// A module with one parameter of each kind the manager treats differently.
struct Rig
{
    ParaManTestEngine engine;
    ParaManTestModule* osc = nullptr;
    std::int32_t vol = 0, phase = 0, mode = 0, level = 0, data = 0, text = 0, tune = 0;

    // The order of the addParam calls fixes the indexes passed to cellFloat, cellInt and params:
    // Vol 0, Phase 1, Mode 2, Lvl 3, Data 4, Name 5, Tune 6. The ids differ from these and exist
    // once setup has run.
    Rig()
    {
        osc = engine.addModule("Osc: Oscillator");
        osc->addParam("Vol", kParamKind_Float, 0, 1, 0, kParam_Smoothed | kParam_Automatable);
        osc->addParam("Phase", kParamKind_Float, 0, 360, 350, kParam_Smoothed | kParam_WrapAround);
        osc->addParam("Mode", kParamKind_Int, -5, 5, 0, kParam_Automatable);
        osc->addParam("Lvl", kParamKind_Meter, 0, 1, 0, 0);
        osc->addParam("Data", kParamKind_Complex, 0, 6, 0, 0);
        osc->addParam("Name", kParamKind_Text, 0, 64, 0, kParam_ByteBlock);
        osc->addParam("Tune", kParamKind_Float, -12, 12, 0, kParam_Automatable);
        engine.setup();
        vol = engine.id("Osc", "Vol");
        phase = engine.id("Osc", "Phase");
        mode = engine.id("Osc", "Mode");
        level = engine.id("Osc", "Lvl");
        data = engine.id("Osc", "Data");
        text = engine.id("Osc", "Name");
        tune = engine.id("Osc", "Tune");
    }
    AM_ParaMan& pm() { return *engine.paraMan; }
    void steps(int n)
    {
        for (int k = 0; k < n; ++k)
            pm().rampStep();
    }
};
} // namespace

TEST(ParaManSmoothing, RampLandsOnTargetAtTheFiftiethStep)
{
    Rig rig;
    rig.pm().setParam(rig.vol, 1.0f, 0.0f, false);
    EXPECT_EQ(rig.osc->cellFloat(0), 0.0f) << "a non-immediate set leaves the cell until the ramp moves";
    EXPECT_EQ(rig.pm().getParamValue(rig.vol), 1.0f) << "a smoothed parameter reads as its target";
    // One step is 1 / 50 = 0.02, so 49 steps give 0.98. The fiftieth must land on exactly 1.0,
    // without the rounding error that repeated adding can leave.
    rig.steps(49);
    EXPECT_NEAR(rig.osc->cellFloat(0), 0.98f, 1e-5f);
    EXPECT_TRUE(rig.pm().isSmoothingActive(rig.vol));
    rig.steps(1);
    EXPECT_EQ(rig.osc->cellFloat(0), 1.0f);
    EXPECT_FALSE(rig.pm().isSmoothingActive(rig.vol));
}

TEST(ParaManSmoothing, ImmediateAndUnchangedSetsStartNoRamp)
{
    Rig rig;
    rig.pm().setParam(rig.vol, 0.25f, 0.0f, true);
    EXPECT_EQ(rig.osc->cellFloat(0), 0.25f);
    EXPECT_FALSE(rig.pm().isSmoothingActive(rig.vol));
    rig.pm().setParam(rig.vol, 0.25f, 0.0f, false);
    EXPECT_FALSE(rig.pm().isSmoothingActive(rig.vol));
}

TEST(ParaManSmoothing, WrapAroundTakesTheShortWayRound)
{
    Rig rig;
    ASSERT_EQ(rig.osc->cellFloat(1), 350.0f);
    rig.pm().setParam(rig.phase, 10.0f, 0.0f, false);
    // Going up through 360 the distance is 20, or 0.4 a step. After 26 steps the sum of 360.4 has
    // become 0.4.
    rig.steps(1);
    EXPECT_NEAR(rig.osc->cellFloat(1), 350.4f, 1e-3f) << "difference +20, not -340";
    rig.steps(25);
    EXPECT_NEAR(rig.osc->cellFloat(1), 0.4f, 1e-2f) << "passed 360 and wrapped to the bottom";
    rig.steps(24);
    EXPECT_EQ(rig.osc->cellFloat(1), 10.0f);
}

TEST(ParaManSet, ClampsRoundsAndRefuses)
{
    Rig rig;
    struct Case
    {
        float value;
        std::int32_t stored;
    } cases[] = {{2.5f, 3}, {-0.5f, 0}, {2.49f, 2}, {9.0f, 5}, {-7.0f, -5}};
    // Halves round upward: 2.5 becomes 3 and -0.5 becomes 0, not -1. 9 and -7 stop at the range of
    // -5 to 5. Mode is not smoothed, so the cell changes at once even without the immediate flag.
    for (const Case& c : cases)
    {
        rig.pm().setParam(rig.mode, c.value, 0.0f, false);
        EXPECT_EQ(rig.osc->cellInt(2), c.stored) << c.value;
        EXPECT_EQ(rig.pm().getParamValue(rig.mode), static_cast<float>(c.stored));
    }
    EXPECT_EQ(rig.osc->hooks.size(), 0u) << "a parameter with a cell and no 0x80 flag has no hook call";

    AM_FrameLogCapture log;
    rig.pm().setParam(rig.level, 0.5f, 0.0f, true);
    EXPECT_EQ(log.count("AM_ParaMan::setParam k_meter"), 1);
    EXPECT_EQ(rig.osc->cellFloat(3), 0.0f);
    rig.pm().setParam(rig.data, 1.0f, 0.0f, true);
    EXPECT_EQ(rig.osc->cellFloat(4), 0.0f);
    // The number of parameters is one past the last valid id, so this set is refused and logged.
    rig.pm().setParam(rig.pm().getNumParams(), 1.0f, 0.0f, true);
    EXPECT_EQ(log.count("Can't set Parmeter with ID"), 1);
}

TEST(ParaManSet, NotANumberIsNeitherStoredNorRampedTowards)
{
    Rig rig;
    rig.pm().setParam(rig.tune, 3.0f, 0.0f, true);
    rig.pm().setParam(rig.tune, std::numeric_limits<float>::quiet_NaN(), 0.0f, true);
    EXPECT_EQ(rig.osc->cellFloat(6), 3.0f);
    // The value has to be refused before a ramp starts, since adding a NaN step would turn the
    // cell and the sums after it into NaN.
    rig.pm().setParam(rig.vol, std::numeric_limits<float>::quiet_NaN(), 0.0f, false);
    rig.steps(50);
    EXPECT_FALSE(std::isnan(rig.osc->cellFloat(0)));
    EXPECT_FALSE(std::isnan(rig.pm().getParamValue(rig.vol)));
}

TEST(ParaManSet, ComplexValuesAreBoundedByTheirData)
{
    Rig rig;
    AM_FrameLogCapture log;
    const char tooBig[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The length is checked against the parameter's 6 bytes before anything is copied, so the cell
    // is still 0 after this call and after the one with length 0.
    rig.pm().setParameterValueComplex(rig.data, tooBig, 8);
    EXPECT_EQ(log.count("ALERT! PARAMAN COMPLEX PARAM TOO BIG (8 - 6)"), 1);
    rig.pm().setParameterValueComplex(rig.data, tooBig, 0);
    EXPECT_EQ(rig.osc->cellFloat(4), 0.0f) << "no length, nothing copied";
    rig.pm().setParameterValueComplex(rig.data, tooBig, 6);
    EXPECT_EQ(std::memcmp(rig.osc->params[4]->cell, tooBig, 6), 0);

    // A short text without a length takes exactly its own bytes.
    const char name[] = "Lead";
    rig.pm().setParameterValueComplex(rig.text, name, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.osc->params[5]->cell), "Lead");
    char full[64];
    std::memset(full, 'x', sizeof full);
    // The 64 characters fill the whole size and leave no room for a terminating zero, so the text
    // is refused and the old one stays.
    rig.pm().setParameterValueComplex(rig.text, full, 64);
    EXPECT_EQ(log.count("text too long for Name (64)"), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.osc->params[5]->cell), "Lead");
}

TEST(ParaManCore, SeventyNineParametersWithTheirRecords)
{
    Rig rig;
    AM_ParaMan& pm = rig.pm();
    EXPECT_EQ(pm.getNumParameters(false), 79);
    // A sample of the 79 entries. Where an entry has value names, their number is max - min + 1:
    // CtrlA runs from 0 to 119 and has 120.
    struct Row
    {
        std::int32_t index;
        const char* shortName;
        const char* longName;
        std::uint32_t kind;
        float min, max, def;
        std::uint32_t flags;
        std::int32_t names;
        const char* firstName;
    } rows[] = {
        {0, "ModU1", "Mod usage1", kParamKind_Meter, 1, 2, 1, 0x0, 0, nullptr},
        {2, "SBase", "SwingBase", kParamKind_Int, 0, 23, 4, 0x0, 24, "1/64"},
        {7, "PForm", "PatchFormat", kParamKind_Int, 0, 2, 1, 0x21000100, 3, "native"},
        {11, "PFile", "PatchFileName", kParamKind_Text, 0, 64, 0, 0x8000080, 0, nullptr},
        {17, "ChLay", "Channel Layout", kParamKind_Int, 0, 8, 0, 0x1008000, 9, "Auto/Surround"},
        {19, "Levels", "Levels", kParamKind_DataBlock, 0, 16, 1, 0x400, 0, nullptr},
        {22, "Rev", "Revision", kParamKind_Int, 23941, 23941, 23941, 0x0, 0, nullptr},
        {25, "MidiL", "MIDI Learn", kParamKind_Int, 0, 7, 1, 0x1000100, 8, "none"},
        {46, "API", "Plugin API", kParamKind_Int, 0, 0, 0, 0x100, 1, "CLAP"},
        {48, "CtrlA", "Control A", kParamKind_Int, 0, 119, 2, 0x1008080, 120, "None"},
        {74, "MPE_Tgt", "MPE Timbre Target", kParamKind_Int, 0, 4, 1, 0x1000080, 5, "None"},
        {78, "bCD", "Control D Bipolar", kParamKind_Int, 0, 1, 0, 0x1000080, 2, "Positive"},
    };
    for (const Row& r : rows)
    {
        const AM_ParamInfo* info = pm.getParamInfo(r.index);
        ASSERT_NE(info, nullptr) << r.shortName;
        EXPECT_STREQ(info->shortName, r.shortName);
        EXPECT_STREQ(info->longName, r.longName);
        EXPECT_EQ(info->kind, r.kind) << r.shortName;
        EXPECT_EQ(info->minValue, r.min) << r.shortName;
        EXPECT_EQ(info->maxValue, r.max) << r.shortName;
        EXPECT_EQ(info->defaultValue, r.def) << r.shortName;
        EXPECT_EQ(info->flags, r.flags) << r.shortName;
        const AM_Name32* names = nullptr;
        EXPECT_EQ(pm.getValueNamesById(r.index, &names), r.names) << r.shortName;
        if (r.firstName)
        {
            EXPECT_STREQ(names[0].c_str(), r.firstName) << r.shortName;
        }
    }
    const AM_Name32* names = nullptr;
    ASSERT_EQ(pm.getValueNamesById(2, &names), 24);
    EXPECT_STREQ(names[23].c_str(), "8/1");
    EXPECT_EQ(pm.getValueNamesById(rig.tune, &names), 0) << "real parameters have no value names";
}

TEST(ParaManCore, ChannelLayoutFollowsOutputsAndHost)
{
    ParaManTestEngine few;
    // Set before setup, because setup builds the layout's range from it. Two outputs leave a
    // single choice, so the highest index is 0. The host name below likewise has to be there first
    // to change the default.
    few.info.numOutputChannels = 2;
    few.setup();
    const AM_Name32* names = nullptr;
    EXPECT_EQ(few.paraMan->getParamInfo(AM_ParaMan::kChLay)->maxValue, 0.0f);
    EXPECT_EQ(few.paraMan->getValueNamesById(AM_ParaMan::kSurrO, &names), 1);
    ParaManTestEngine live;
    live.hostName = "Live";
    live.setup();
    EXPECT_EQ(live.paraMan->getParamInfo(AM_ParaMan::kChLay)->defaultValue, 2.0f);
    EXPECT_EQ(live.processCells.channelLayout, 2);
}

TEST(ParaManCore, ChangeHooksReachTheEngine)
{
    Rig rig;
    AM_ParaMan& pm = rig.pm();
    ParaManTestEngine& e = rig.engine;
    e.posts.clear();
    pm.setParam(AM_ParaMan::kBCB, 0.7f, 0.0f, true);
    pm.setParam(AM_ParaMan::kBCB, 0.6f, 0.0f, true);
    pm.setParam(AM_ParaMan::kBCA, 1.0f, 0.0f, true);
    pm.setParam(AM_ParaMan::kBCA, 0.0f, 0.0f, true);
    // Four sets make three posts: 0.7 and 0.6 both round to 1, so the second one changes nothing.
    // The arguments fit twice the control's place plus its value: B on is 2 + 1 = 3, A on is 1 and
    // A off is 0.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> posts = {{206, 3}, {206, 1}, {206, 0}};
    EXPECT_EQ(e.posts, posts);

    e.hostCalls.clear();
    pm.setParam(AM_ParaMan::kCtrlC, 20.0f, 0.0f, true);
    EXPECT_EQ(pm.controlCC[2], 20);
    pm.setParameterValueComplex(AM_ParaMan::kPFile, "lead.kpz", 0);
    const std::vector<std::pair<std::int32_t, std::int32_t>> hostCalls = {{8, 0}, {2, 0}};
    EXPECT_EQ(e.hostCalls, hostCalls);
    EXPECT_STREQ(pm.presetFileName, "lead.kpz");

    const std::int32_t command[2] = {42, 1};
    pm.setParameterValueComplex(AM_ParaMan::kMidiC, command, 8);
    // The block holds two integers, the value and then the command, and the engine gets them the
    // other way round: {42, 1} arrives as (1, 42) and {0, 4} as (4, 0).
    const std::int32_t clear[2] = {0, 4};
    pm.setParameterValueComplex(AM_ParaMan::kMidiC, clear, 8);
    const std::vector<std::pair<std::int32_t, std::int32_t>> learn = {{1, 42}, {4, 0}};
    EXPECT_EQ(e.learnCalls, learn);
}

TEST(ParaManCore, OldRevisionIsLoggedAndClamped)
{
    Rig rig;
    AM_FrameLogCapture log;
    // Rev has 23941 as both minimum and maximum, so the clamp turns any number into that. The log
    // line must therefore use the incoming 16000 from before the clamp.
    rig.pm().setParam(AM_ParaMan::kRev, 16000.0f, 0.0f, true);
    EXPECT_EQ(log.count("Preset for rev 16000 loaded into rev 23941, Revision"), 1);
    EXPECT_EQ(rig.pm().getParamValue(AM_ParaMan::kRev), 23941.0f);
}

TEST(ParaManCore, XYPadLayoutNamesItsTargets)
{
    ParaManTestEngine engine(1, 2, 0);
    engine.setup();
    AM_ParaMan& pm = *engine.paraMan;
    // One axis and two slots of three parameters add 7 to the 79 core ones. ModU1 moves from index
    // 0 to 7 and bCD from 78 to 85.
    EXPECT_EQ(pm.getNumParameters(false), 86);
    const AM_ParamInfo* axis = pm.getParamInfo(0);
    EXPECT_STREQ(axis->shortName, "X_1");
    // Axis, then (target, right, left) for slot 1 and slot 2: the second slot's right amount is 5.
    const AM_ParamInfo* right = pm.getParamInfo(5);
    EXPECT_STREQ(right->shortName, "ML12");
    EXPECT_STREQ(right->longName, "XY1 Right2");
    EXPECT_STREQ(pm.getParamInfo(7)->shortName, "ModU1");
    EXPECT_STREQ(pm.getParamInfo(85)->shortName, "bCD");
}

TEST(ParaManXY, OffsetsOfOneTargetAddUpBeforeTheClamp)
{
    ParaManTestEngine engine(1, 2, 0);
    ParaManTestModule* m = engine.addModule("Flt: Filter");
    m->addParam("Cut", kParamKind_Float, 0, 100, 50, kParam_ModTarget);
    engine.setup();
    AM_ParaMan& pm = *engine.paraMan;
    const std::int32_t cut = engine.id("Flt", "Cut");
    pm.setParam(1, static_cast<float>(cut), 0.0f, true); // slot 1 target
    pm.setParam(4, static_cast<float>(cut), 0.0f, true); // slot 2 target
    pm.setParam(2, 30.0f, 0.0f, true);                   // slot 1 right amount
    pm.setParam(5, 40.0f, 0.0f, true);                   // slot 2 right amount
    pm.setParam(0, 100.0f, 0.0f, true);                  // axis fully right
    pm.rampStep();
    EXPECT_FLOAT_EQ(m->cellFloat(0), 100.0f) << "50 + 30 + 40, clamped once to the maximum";
    // Half of each amount counts half way along: 50 + 15 + 20 = 85. The sum starts again from the
    // parameter's own value of 50, not from the 100 reached before, and it is rampStep that
    // applies it.
    pm.setParam(0, 50.0f, 0.0f, true);
    pm.rampStep();
    EXPECT_FLOAT_EQ(m->cellFloat(0), 85.0f);

    // A target that is not a real parameter is refused.
    pm.setParam(1, static_cast<float>(AM_ParaMan::kSBase + 7), 0.0f, true);
    EXPECT_EQ(pm.getXYCell(0, 0)->target, -1);
}

TEST(ParaManLookup, ModulesByExactAndLooseName)
{
    Rig rig;
    rig.engine.addModule("ENV1: Envelope 1");
    rig.engine.setup();
    AM_ParaMan& pm = rig.pm();
    // "Selected" stands for currentModule until moduleFilter is set, and then the filter wins.
    pm.currentModule = 3;
    EXPECT_EQ(pm.findModule("Selected"), 3);
    pm.moduleFilter = 2;
    EXPECT_EQ(pm.findModule("Selected"), 2);
    EXPECT_EQ(pm.findModule("Osc"), 3);
    // The loose match skips underscores and ignores what follows the name after a space, but a
    // mere beginning such as "EN" finds nothing and gives -1.
    EXPECT_EQ(pm.findModule("EN_V1"), 4);
    EXPECT_EQ(pm.findModule("ENV1 extra"), 4);
    EXPECT_EQ(pm.findModule("EN"), -1);
    EXPECT_EQ(pm.findParameterByLongName(3, "Tu_ne"), rig.tune);
    EXPECT_EQ(pm.findParameter(3, "Mode"), rig.mode);
}

TEST(ParaManSources, UsageCountersAndWords)
{
    Rig rig;
    AM_ParaMan& pm = rig.pm();
    pm.markSourceUsed(24);
    // Sources count from 1 and a word holds 23 of them, as many as a float has mantissa bits.
    // Source 24 is therefore the lowest bit of the second word, and 1.0 with that bit set is 1 +
    // 2^-23. A word built this way stays between 1 and 2, the range of ModU1.
    EXPECT_EQ(rig.engine.processCells.modUsage[1], 1.0f + std::ldexp(1.0f, -23));
    pm.countSourceUse(3, true);
    pm.countSourceUse(3, true);
    pm.countSourceUse(3, false);
    EXPECT_EQ(pm.getUsageCounter(3), 1);
    // Source 3 is bit 2, or 0x4, of the first word. Two uses less one leave a count of 1, so the
    // bit stays until the last use is gone.
    EXPECT_NE(std::bit_cast<std::uint32_t>(rig.engine.processCells.modUsage[0]) & 0x4u, 0u);
    pm.countSourceUse(3, false);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rig.engine.processCells.modUsage[0]) & 0x4u, 0u);

    // "Envelope" and "ADSR" count as the same source, and spaces and capitals do not matter, but
    // the number must agree.
    EXPECT_TRUE(AM_ParaMan::sourceNamesMatch("Envelope 2", "ADSR2"));
    EXPECT_TRUE(AM_ParaMan::sourceNamesMatch("Mod Wheel", "modwheel"));
    EXPECT_FALSE(AM_ParaMan::sourceNamesMatch("LFO1", "LFO2"));
}

TEST(ParaManSources, UnfilledSourcesAreReported)
{
    ParaManTestEngine engine;
    engine.numModSources = 3;
    AM_FrameLogCapture log;
    engine.setup();
    // None of the three sources was given a name. Entry 0 becomes "none", which leaves entries 1
    // and 2 to report.
    EXPECT_EQ(log.count("not initialized"), 2);
    EXPECT_EQ(log.count("ModulationSourceNames[ 1 ] undefined not initialized"), 1);
    EXPECT_STREQ(engine.paraMan->getModSourceNames()[0].c_str(), "none");
}

TEST(ParaManCommands, LockAndUnlock)
{
    Rig rig;
    AM_FrameLogCapture log;
    rig.pm().runCommand("lock Parameter", std::to_string(rig.tune).c_str());
    EXPECT_TRUE(rig.pm().getParamInfo(rig.tune)->flags & kParam_Locked);
    EXPECT_EQ(log.count("locked Tune"), 1);
    rig.pm().runCommand("unlock Parameter", std::to_string(rig.tune).c_str());
    EXPECT_FALSE(rig.pm().getParamInfo(rig.tune)->flags & kParam_Locked);
    rig.pm().runCommand("lock Parameter", "x");
    rig.pm().runCommand("lock Parameter", "-1");
    // The two lines come from the valid lock and unlock. Neither "x" nor "-1" is a usable id, so
    // those commands lock nothing and log no such line.
    EXPECT_EQ(log.count("locked"), 2);
}

// Entries of a list that repeat an earlier name carry the lowest number after it that
// no entry holds, so every entry's name names that entry alone; the first keeps its name.
TEST(AM_ParaMan, RepeatedValueNamesAreToldApartByANumber)
{
    // The second "LFO1" cannot become "LFO1 2", since a later entry holds that name, so it takes
    // 3. Empty names may repeat. A name holds at most 31 characters, so the repeated long one is
    // cut to 29 to make room for " 2".
    const struct
    {
        std::vector<std::string> names, expected;
    } cases[] = {
        {{"none", "Gate", "Pressure"}, {"none", "Gate", "Pressure"}},
        {{"Pressure", "Pressure", "Random", "Random", "Random"},
         {"Pressure", "Pressure 2", "Random", "Random 2", "Random 3"}},
        {{"LFO1", "LFO1", "LFO1 2"}, {"LFO1", "LFO1 3", "LFO1 2"}},
        {{"", "", "x"}, {"", "", "x"}},
        {{std::string(31, 'a'), std::string(31, 'a')}, {std::string(31, 'a'), std::string(29, 'a') + " 2"}},
    };
    for (const auto& c : cases)
    {
        std::vector<AM_Name32> names(c.names.begin(), c.names.end());
        const AM_Name32* out = AM_ParaMan::distinctNames(names.data(), static_cast<std::int32_t>(names.size()));
        std::vector<std::string> got;
        for (std::size_t k = 0; k < names.size(); ++k)
            got.emplace_back(out[k].view());
        EXPECT_EQ(got, c.expected);
        if (c.names == c.expected)
        {
            EXPECT_EQ(out, names.data()); // a list without repeats as it is
        }
    }
}
