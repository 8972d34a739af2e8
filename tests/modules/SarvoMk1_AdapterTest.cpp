/*
 * Checks how SarvoMk1_Adapter turns a predecessor's preset into current engine parameters, both by
 * calling the adapter directly and by sending preset text through the reader. In the direct tests
 * values and old lines go in first, then applyRules() converts them together, and the results are
 * read back from the engine. The reader tests call only readSetting(), so renaming, noting and the
 * rules must all run inside it. Rules, revision fixes, modulation moves and minimum attack can
 * touch the same parameter, so many expected values depend on their order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "modules/SarvoMk1_Adapter.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{
// Holds one engine and its SarvoMk1 adapter, already started with begin(), so a test can set
// values or note lines at once. The adapter pointer comes from the engine's own lookup and the rig
// never deletes it.
struct AdapterRig
{
    AdapterRig()
    {
        engine.engage();
        adapter = dynamic_cast<SarvoMk1_Adapter*>(engine.findPresetAdapter("SarvoMk1"));
        adapter->begin();
    }
    std::int32_t id(const char* module, const char* parameter)
    {
        return engine.getParameterId(module, parameter);
    }
    float get(const char* module, const char* parameter)
    {
        return engine.getParameterValue(id(module, parameter), false);
    }
    void set(const char* module, const char* parameter, float v)
    {
        engine.setParameterValue(id(module, parameter), v, false);
    }
    // Hands the adapter one old line as text, as a preset would give it. Unlike set(), which
    // writes a current engine parameter, the line takes effect only when applyRules() runs.
    void line(const char* module, const char* parameter, const char* value)
    {
        adapter->noteParameter(module, parameter, value);
    }

    // Declared before the engine so that it is constructed first and destroyed last, covering the
    // engine's whole lifetime.
    ProcessRecordsGuard guard;
    ProductTestEngine engine;
    SarvoMk1_Adapter* adapter = nullptr;
};
} // namespace

TEST(SarvoMk1_Adapter, NamesOfThePredecessor)
{
    AdapterRig rig;
    ASSERT_NE(rig.adapter, nullptr);
    EXPECT_EQ(rig.adapter->sourceId, 0x764B6D31u);
    // renameModule() rewrites the name in place, so it needs a writable array, not a literal.
    char module[8] = "PCore";
    EXPECT_TRUE(rig.adapter->renameModule(module));
    EXPECT_STREQ(module, "main");
    EXPECT_STREQ(rig.adapter->renameParameter("#Chrs1"), "#Chrs");
    EXPECT_STREQ(rig.adapter->renameParameter("Vol"), "Vol");
    // The result does not say whether the name changed: "Sarvo" becomes "VCO" although the call
    // returns false, while "PCore" became "main" with true.
    char oscillator[8] = "Sarvo";
    EXPECT_FALSE(rig.adapter->renameModule(oscillator));
    EXPECT_STREQ(oscillator, "VCO");

    // A null outModule marks a name that must not translate. "LFO1:Rate" belongs here too,
    // although the matrix test below accepts it as a slot target.
    struct Case
    {
        const char* module;
        const char* parameter;
        const char* outModule;
        const char* outParameter;
    } const cases[] = {{"Sarvo", "OscVol2", "Mix", "osc2"}, {"VCO", "Noise", "NSE", "Mix"},
                       {"Sarvo", "RMi2", "Ring", "RMi2"},   {"ADSR2", "Atk", "ENV2", "Atk"},
                       {"Chrs1", "Wet", "Chrs", "Wet"},     {"Sarvo", "Bogus", nullptr, nullptr},
                       {"LFO1", "Rate", nullptr, nullptr}};
    for (const Case& c : cases)
    {
        char m[8] = {}, p[8] = {};
        const bool translated = rig.adapter->translateParameter(c.module, c.parameter, m, p);
        EXPECT_EQ(translated, c.outModule != nullptr) << c.parameter;
        if (!translated) continue;
        EXPECT_STREQ(m, c.outModule);
        EXPECT_STREQ(p, c.outParameter);
    }
}

// Runs the rules twice on one rig: first with no revision noted and one locked parameter, then
// with a recent revision.
TEST(SarvoMk1_Adapter, RulesRevisionFixesAndMinimumAttack)
{
    AdapterRig rig;
    rig.set("VCO", "fine2", 10.0f);
    rig.set("VCO", "detune", 7.0f);
    rig.set("VCO", "fmMode", 2.0f);
    rig.set("VCO", "fmDpt", 30.0f);
    rig.set("VCF", "FFMdpt", 40.0f);
    rig.set("VCF", "Res", 50.0f);
    rig.set("ENV1", "Atk", 2.0f);
    rig.set("ENV2", "Atk", 2.0f);
    // The engine hands out its parameter info as const; the cast lets the test set the lock flag
    // directly. The flag stays set only while applyRules() runs.
    auto* locked = const_cast<AM_ParamInfo*>(rig.engine.getParamInfo(rig.id("ENV2", "Atk"), false));
    locked->flags |= kParam_Locked;
    rig.line("Sarvo", "Shp1", "2.5");
    rig.adapter->applyRules();
    locked->flags &= ~kParam_Locked;

    EXPECT_FLOAT_EQ(rig.get("VCO", "fine2"), 20.0f); // no revision: doubled
    EXPECT_FLOAT_EQ(rig.get("VCO", "detune"), 14.0f);
    EXPECT_FLOAT_EQ(rig.get("VCF", "Res"), 50.0f * 0.65f);
    EXPECT_FLOAT_EQ(rig.get("VCO", "wave1"), 2.5f);
    EXPECT_EQ(rig.get("VCO", "wave2"), 4.0f); // rule: + 2 from the default 3, limited to the range
    EXPECT_EQ(rig.get("VCO", "syncMd"), 4.0f);
    // Both attacks start at 2. The unlocked one is raised to the minimum of 4, the locked one must
    // keep its 2.
    EXPECT_EQ(rig.get("ENV1", "Atk"), 4.0f);
    EXPECT_EQ(rig.get("ENV2", "Atk"), 2.0f);
    // No "ARDest": no FM mode and both depths off.
    EXPECT_EQ(rig.get("VCO", "fmMode"), 0.0f);
    EXPECT_EQ(rig.get("VCO", "fmDpt"), 0.0f);
    EXPECT_EQ(rig.get("VCF", "FFMdpt"), 0.0f);

    // A recent revision keeps fine tuning and detune.
    rig.adapter->begin();
    rig.set("VCO", "fine2", 10.0f);
    // The noted revision decides: 10 stays 10 here, while the pass above, with no revision noted,
    // turned 10 into 20.
    rig.line("main", "Rev", "23000");
    rig.adapter->applyRules();
    EXPECT_FLOAT_EQ(rig.get("VCO", "fine2"), 10.0f);
}

TEST(SarvoMk1_Adapter, PulseWidthAndArModulation)
{
    // The cases fit 2 x depth - 100 with an upper limit of 0: 20 gives -60, 0 gives -100, and 80
    // would give 60 but ends at 0.
    struct Case
    {
        const char* depth;
        float pwpt1;
    } const cases[] = {{"80", 0.0f}, {"20", -60.0f}, {"0", -100.0f}};
    for (const Case& c : cases)
    {
        AdapterRig rig;
        // With no pulse-width source the old depth becomes a fixed width. With a source it moves
        // into a matrix slot instead, as the last test shows.
        rig.set("VCO", "PWSrc1", 0.0f);
        rig.line("Sarvo", "PWDpt", c.depth);
        rig.adapter->applyRules();
        EXPECT_FLOAT_EQ(rig.get("VCO", "PWpt1"), c.pwpt1) << c.depth;
    }

    AdapterRig rig;
    // Destination 0 selects FM mode 1 and scales the depth, 50 becoming 47. Destination 2 below
    // leaves the FM mode off and passes 50 unchanged to the filter's FM depth.
    rig.line("Sarvo", "ARDest", "0");
    rig.line("Sarvo", "ARDpt", "50");
    rig.adapter->applyRules();
    EXPECT_EQ(rig.get("VCO", "fmMode"), 1.0f);
    EXPECT_FLOAT_EQ(rig.get("VCO", "fmDpt"), 47.0f);
    AdapterRig filter;
    // The same old lines are accepted under the current module name "VCO" as well as under
    // "Sarvo".
    filter.line("VCO", "ARDest", "2");
    filter.line("VCO", "ARDpt", "50");
    filter.adapter->applyRules();
    EXPECT_EQ(filter.get("VCO", "fmMode"), 0.0f);
    EXPECT_FLOAT_EQ(filter.get("VCF", "FFMdpt"), 50.0f);
}

// The depth is rescaled so that the modulation covers the same distance on the target's new range:
// depth x old span / new span, with the new span halved where the range is symmetric about 0. For
// LFO1 Rate that is 10 x 10 / 5 = 20.
TEST(SarvoMk1_Adapter, OldMatrixSlotsMoveIntoTheMatrixWithRescaledDepth)
{
    struct Case
    {
        const char* target;
        const char* module;
        const char* parameter;
        float depth;
    } const cases[] = {
        {"Sarvo:TMDpt1", "VCO", "TMDpt1", 10.0f}, // 48 old span over half of -48..48
        {"Sarvo:Tune2", "VCO", "tune2", 5.0f},    // 24 over 48
        {"Sarvo:Noise", "NSE", "Mix", 20.0f},     // 2 over the given 1
        {"LFO1:Rate", "LFO1", "Rate", 20.0f},     // -5..5: only the new span is halved
    };
    for (const Case& c : cases)
    {
        AdapterRig rig;
        // Enters "Env 1" as number 2 in the preset's own source list, which MMS1=2 then refers to.
        // The adapter has to resolve the name to the engine's index for ENV1, as the two
        // numberings differ.
        rig.adapter->noteModSource(2, "Env 1");
        rig.line("main", "MMS1", "2");
        rig.line("main", "MMD1", "10");
        // No source was noted under 70, so Via must fall back to 0, while the via depth of 25 is
        // still taken over.
        rig.line("main", "MMVS1", "70");
        rig.line("main", "MMVD1", "25");
        rig.line("main", "MMT1", c.target);
        rig.adapter->applyRules();
        AM_AudioObject* env = rig.engine.findModuleByName("ENV1");
        EXPECT_EQ(rig.get("MM1", "Source"), static_cast<float>(env->firstModSource)) << c.target;
        EXPECT_EQ(rig.get("MM1", "Via"), 0.0f);
        EXPECT_EQ(rig.get("MM1", "ViaDpt"), 25.0f);
        EXPECT_EQ(rig.get("MM1", "Dest1"), static_cast<float>(rig.id(c.module, c.parameter))) << c.target;
        EXPECT_FLOAT_EQ(rig.get("MM1", "Depth1"), c.depth) << c.target;
    }
    // A target without a colon leaves the slot without one.
    AdapterRig rig;
    rig.line("main", "MMT2", "nothing");
    rig.adapter->applyRules();
    // -1 is the value of a slot without a destination; 0 would be a valid parameter id.
    EXPECT_EQ(rig.get("MM2", "Dest1"), -1.0f);
}

TEST(SarvoMk1_Adapter, PredecessorPresetThroughTheReader)
{
    AdapterRig rig;
    // The "#ms" lines number the sources from 0 in their order, so MMS1=1 means "Env 1" here. The
    // sections use old module names, which the reader must have renamed before the values can
    // land.
    const std::string text = "#AM=SarvoMk1\n#Vers=1\n#nm=3\n#ms=none\n#ms=Env 1\n#ms=LFO1\n"
                             "#cm=PCore\nRev=22000\nMMS1=1\nMMD1=10\nMMT1=Sarvo:Tune2\n"
                             "#cm=ADSR1\nAtk=1\n"
                             "#cm=Sarvo\nShp1=2.5\nPWDpt=20\nDetune=5\nFine2=3\nOscVol2=-20\n";
    rig.engine.paraMan->readSetting(text.data(), static_cast<std::int32_t>(text.size()), 0);
    EXPECT_FLOAT_EQ(rig.get("VCO", "wave1"), 2.5f);
    EXPECT_FLOAT_EQ(rig.get("VCO", "PWpt1"), -60.0f);
    EXPECT_FLOAT_EQ(rig.get("VCO", "detune"), 10.0f); // revision 22000: doubled
    EXPECT_FLOAT_EQ(rig.get("VCO", "fine2"), 6.0f);
    EXPECT_FLOAT_EQ(rig.get("Mix", "osc2"), -20.0f);
    // The stored attack of 1 is raised to the minimum of 4 on this path too.
    EXPECT_FLOAT_EQ(rig.get("ENV1", "Atk"), 4.0f);
    EXPECT_EQ(rig.get("MM1", "Source"),
              static_cast<float>(rig.engine.findModuleByName("ENV1")->firstModSource));
    EXPECT_EQ(rig.get("MM1", "Dest1"), static_cast<float>(rig.id("VCO", "tune2")));
    EXPECT_FLOAT_EQ(rig.get("MM1", "Depth1"), 5.0f);
}

TEST(SarvoMk1_Adapter, LinesAfterAMovedLineStayInTheirSection)
{
    // Guards the reader's current section: translating one line to another module must apply to
    // that line alone. If the section moved along with OscVol2, Detune and Fine2 would be looked
    // up in the mixer and lost.
    AdapterRig rig;
    // OscVol2 moves to the mixer; the oscillator lines after it must still reach the VCO.
    const std::string text = "#AM=SarvoMk1\n#Vers=1\n#cm=PCore\nRev=23000\n"
                             "#cm=Sarvo\nOscVol2=-20\nDetune=5\nFine2=3\n";
    rig.engine.paraMan->readSetting(text.data(), static_cast<std::int32_t>(text.size()), 0);
    EXPECT_FLOAT_EQ(rig.get("Mix", "osc2"), -20.0f);
    EXPECT_FLOAT_EQ(rig.get("VCO", "detune"), 5.0f); // revision 23000: as stored
    EXPECT_FLOAT_EQ(rig.get("VCO", "fine2"), 3.0f);
}

// Feeds random mixtures of known and unknown names and values to the reader. The seed is fixed, so
// a failure repeats, and the NaN check prints the text that caused it.
TEST(SarvoMk1_Adapter, ScrambledPredecessorTextsReadWithoutHarm)
{
    AdapterRig rig;
    const char* const modules[] = {"PCore", "Sarvo", "VCO", "ADSR1", "Envelope2",
                                   "Chrs1", "main",  "MM1", "Bogus"};
    const char* const keys[] = {"Rev",     "MMS1",  "MMD2",  "MMVS1",  "MMVD2",  "MMT1",   "MMT2",
                                "Shp1",    "Shp2",  "PWSrc", "PWDpt",  "ARDest", "ARDpt",  "ARMod",
                                "OscVol1", "Noise", "Atk",   "#Chrs1", "TMSrc1", "Cutoff", "xyz"};
    // Mixes ordinary numbers with huge, non-numeric and NaN texts, targets with an empty side, and
    // one whose names are far longer than the 8-character arrays used for names above.
    const char* const values[] = {
        "0",
        "-1",
        "63",
        "64",
        "1e30",
        "nan",
        "abc",
        "3.5",
        "-200",
        "999",
        "Sarvo:Tune2",
        ":",
        "none:x",
        "Sarvo:PWDpt",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"};
    std::uint32_t state = 12345;
    auto pick = [&state](std::size_t n)
    {
        // The unsigned product wraps by design. The shift drops the lowest bits, which repeat
        // after very few steps; the lowest one merely alternates, which would make pick(2)
        // predictable.
        state = state * 1664525u + 1013904223u;
        return static_cast<std::size_t>(state >> 8) % n;
    };
    // The rig is shared by the rounds, so each text also meets whatever values the previous ones
    // left behind.
    for (int round = 0; round < 60; ++round)
    {
        std::string text = "#AM=SarvoMk1\n#Vers=" + std::to_string(pick(30000)) + "\n#nm=4\n";
        for (int s = 0; s < 4; ++s)
            text += std::string("#ms=") + (pick(2) ? "Env 2" : values[pick(std::size(values))]) + "\n";
        for (int line = 0; line < 25; ++line)
        {
            // A section line comes before about one line in five, so some texts begin with
            // settings that belong to no section.
            if (pick(5) == 0) text += std::string("#cm=") + modules[pick(std::size(modules))] + "\n";
            text += std::string(keys[pick(std::size(keys))]) + "=" + values[pick(std::size(values))] + "\n";
        }
        rig.engine.paraMan->readSetting(text.data(), static_cast<std::int32_t>(text.size()), 0);
        for (const char* p : {"Depth1", "Dest1", "Source"})
            EXPECT_FALSE(std::isnan(rig.get("MM1", p))) << text;
        const AM_ParamInfo* pw = rig.engine.findParameter("VCO", "PWpt1");
        // These bounds also catch NaN, since a comparison with NaN is false.
        EXPECT_GE(rig.get("VCO", "PWpt1"), pw->minValue);
        EXPECT_LE(rig.get("VCO", "PWpt1"), pw->maxValue);
    }
}


// Each rule of the table against its operation written out: 0 v a, 1 v a + b, 2 (v - b) a + b,
// 3 v + a, 4 a; the fixed attack and the revision fixes of a preset without "Rev" follow.
TEST(SarvoMk1_Adapter, RuleTableOperations)
{
    struct Case
    {
        const char* module;
        const char* parameter;
        double before;
        double expected; // before the parameter's range limits it
    } const cases[] = {
        {"VCO", "syncMd", 1.0, 4.0},
        {"Ring", "RMmode", 1.0, 0.0},
        {"VCF", "FFMsrc", 3.0, 0.0},
        {"NSE", "Mix", 2.0, 2.0 * -1.0 + 5.0},
        {"Dly", "Mix", 40.0, 0.0},
        {"Rev", "Mix", 40.0, 0.0},
        {"VCO", "wave2", 1.5, 1.5 + 2.0},
        {"VCO", "tune1", 7.0, 0.0},
        {"Mix", "OscSub", -30.0, (-30.0 + 100.0) * 0.9 - 100.0},
        {"VCF", "Res", 40.0, 40.0 * 0.65},
        // The rule, then the revision fix of a preset older than 23155.
        {"VCA", "Vol", 30.0, 30.0 * 1.6666666 * 0.6},
        {"main", "CcOp", 60.0, 60.0 * 0.5},
        {"VCO", "fine2", 10.0, 10.0 * 2.0},
        {"VCO", "detune", -7.0, -7.0 * 2.0},
    };
    // One rig serves the whole table because each case uses a different parameter. All start
    // values are set before the single applyRules() call; a second call would apply the rules to
    // values already converted.
    AdapterRig rig;
    for (const Case& c : cases)
    {
        ASSERT_NE(rig.engine.findParameter(c.module, c.parameter), nullptr) << c.module << ":" << c.parameter;
        rig.set(c.module, c.parameter, static_cast<float>(c.before));
    }
    rig.adapter->applyRules();
    for (const Case& c : cases)
    {
        const AM_ParamInfo* info = rig.engine.findParameter(c.module, c.parameter);
        // The table holds the bare arithmetic, so the parameter's own range is applied here before
        // comparing.
        const double want = std::clamp(c.expected, static_cast<double>(info->minValue),
                                       static_cast<double>(info->maxValue));
        // The tolerance grows with the expected value but never falls below 1e-4, so an expected 0
        // can still be compared.
        EXPECT_NEAR(rig.get(c.module, c.parameter), want, 1e-4 * std::max(1.0, std::fabs(want)))
            << c.module << ":" << c.parameter;
    }
}

// The old key follow of the tune and cutoff modulations becomes a fixed offset of depth x 0.1875;
// an old matrix slot from key follow adds depth x 1% x old span x 0.1875 to its target.
TEST(SarvoMk1_Adapter, KeyFollowBecomesAFixedOffset)
{
    AdapterRig rig;
    // Revision 23200 is recent enough to escape the revision fixes, so the changes checked below
    // come from the rules and the key-follow offsets alone.
    const std::string text = "#AM=SarvoMk1\n#Vers=1\n#nm=3\n#ms=none\n#ms=KeyFollow\n#ms=LFO1\n"
                             "#cm=PCore\nRev=23200\nMMS1=1\nMMD1=10\nMMT1=Sarvo:TMDpt1\n"
                             "#cm=Sarvo\nTMSrc1=1\nTMDpt1=12\nTMSrc2=2\nTMDpt2=12\nTune2=5\n"
                             "FMSrc1=1\nFMDpt1=40\nCutoff=100\n";
    rig.engine.paraMan->readSetting(text.data(), static_cast<std::int32_t>(text.size()), 0);
    const std::int32_t keyFollow = rig.engine.findModSourceIndex("KeyFollow");
    // Index 0 means no source, so the lookup must give a larger one for the comparisons below to
    // mean anything.
    ASSERT_GT(keyFollow, 0);
    ASSERT_EQ(rig.get("VCO", "TMSrc1"), static_cast<float>(keyFollow)); // the reader's mapping
    // The order matters: the offset of 12 x 0.1875 = 2.25 has to be added after the rule has
    // zeroed tune1, or it would be wiped out.
    EXPECT_FLOAT_EQ(rig.get("VCO", "tune1"), 0.0f + 12.0f * 0.1875f);   // the rule zeroes it first
    EXPECT_FLOAT_EQ(rig.get("VCO", "tune2"), 5.0f);                     // LFO1 is no key follow
    EXPECT_FLOAT_EQ(rig.get("VCF", "Cutoff"), 100.0f + 40.0f * 0.1875f);
    // Old span 48 (-24..24) over the new half span 48: the depth stays.
    EXPECT_FLOAT_EQ(rig.get("VCO", "TMDpt1"), 12.0f + 10.0f * 0.01f * 48.0f * 0.1875f);
    // The slot stays in place and keeps modulating; the 0.9 added to TMDpt1 above comes on top of
    // it and does not replace it.
    EXPECT_EQ(rig.get("MM1", "Source"), static_cast<float>(keyFollow));
    EXPECT_EQ(rig.get("MM1", "Dest1"), static_cast<float>(rig.id("VCO", "TMDpt1")));
    EXPECT_FLOAT_EQ(rig.get("MM1", "Depth1"), 10.0f);
}

// Pulse-width and "AR" modulation from a source move into matrix slots 4 and 3; an old matrix
// slot aimed at the old pulse-width depth then drives slot 4's depth.
TEST(SarvoMk1_Adapter, ModulatedPulseWidthAndArIntoMatrixSlots)
{
    AdapterRig rig;
    const std::string text = "#AM=SarvoMk1\n#Vers=1\n#nm=3\n#ms=none\n#ms=Env 1\n#ms=LFO1\n"
                             "#cm=PCore\nRev=23200\nMMS1=1\nMMD1=20\nMMT1=Sarvo:PWDpt\n"
                             "#cm=Sarvo\nPWSrc=2\nPWDpt=30\nARDest=1\nARDpt=40\nARMod=2\n";
    rig.engine.paraMan->readSetting(text.data(), static_cast<std::int32_t>(text.size()), 0);
    const float lfo = static_cast<float>(rig.engine.findModSourceIndex("LFO1"));
    ASSERT_GT(lfo, 0.0f);

    // The oscillator's own source and width are cleared, because slot 4 now supplies the whole
    // movement.
    EXPECT_EQ(rig.get("VCO", "PWSrc1"), 0.0f);
    EXPECT_EQ(rig.get("VCO", "PWpt1"), 0.0f);
    // Lists the values expected in the slots. Slot 4 takes the old pulse-width depth times -2, so
    // 30 becomes -60. Slot 3 drives fmDpt with the full 40, which is why fmDpt itself must be 0:
    // otherwise the modulation would start from an offset.
    struct Cell
    {
        const char* module;
        const char* parameter;
        float value;
    } const cells[] = {
        {"MM4", "Source", lfo},
        {"MM4", "Via", 0.0f},
        {"MM4", "ViaDpt", 100.0f},
        {"MM4", "Dest1", static_cast<float>(rig.id("VCO", "PWpt1"))},
        {"MM4", "Depth1", 30.0f * -2.0f},
        {"MM4", "Curve1", 2.0f},
        {"MM4", "Rect1", 3.0f},
        {"VCO", "fmMode", 2.0f},
        {"VCO", "fmDpt", 0.0f},
        {"VCF", "FFMdpt", 0.0f},
        {"MM3", "Source", lfo},
        {"MM3", "Via", 0.0f},
        {"MM3", "ViaDpt", 100.0f},
        {"MM3", "Dest1", static_cast<float>(rig.id("VCO", "fmDpt"))},
        {"MM3", "Depth1", 40.0f},
        {"MM3", "Rect1", 3.0f},
        {"MM1", "Dest1", static_cast<float>(rig.id("MM4", "Depth1"))},
    };
    for (const Cell& c : cells)
        EXPECT_FLOAT_EQ(rig.get(c.module, c.parameter), c.value) << c.module << ":" << c.parameter;
    // The slot's depth scaled by the target's span over its half span (a range symmetric
    // about 0).
    const AM_ParamInfo* depth = rig.engine.findParameter("MM4", "Depth1");
    const double span = depth->maxValue - depth->minValue;
    // For a symmetric range the half span doubles the depth, so the old 20 becomes 40; otherwise
    // span and half are equal and it stays 20.
    const double half = depth->minValue == -depth->maxValue ? span * 0.5 : span;
    EXPECT_NEAR(rig.get("MM1", "Depth1"), 20.0 * span / half, 1e-4);
}
