/*
 * Checks how dotted script paths such as Osc[2].Volume reach parameters, modules and methods,
 * using the fake manager in place of a real one. Engine builds a fixed layout, and the tables rely
 * on the ids and module indexes that its order of calls produces. Writes are judged by what the
 * manager recorded, reads by the variable the script assigned. The remaining tests cover paths
 * that fail to compile, indexes known just at run time, method calls, accessor lifetime and calls
 * to the keyword object without a script.
 */
#include "AM_ScriptFakeParams.h"
#include "AM_ScriptTestRig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A parameter with this flag ignores writes by name but accepts them through
// Module[..].Parameter[..].
constexpr uint32_t kInternal = 0x10000000;
// Blocks both ways of writing; the script still compiles without an error, and nothing reaches the
// manager.
constexpr uint32_t kHidden = 0x100;

struct Engine
{
    // The order fixes the numbers used in the tables: Global is module 0 without parameters, Osc1
    // is module 1, Osc2 is 2 and Env is 3. Inserting a parameter shifts the ids after it, so
    // append new ones at the end or update the tables.
    Engine()
    {
        pm.addModule("Global");
        osc1 = pm.addModule("Osc1");
        volume1 = pm.addParam("Volume", 1, 0.0f, 1.0f, 0, 0.3f);
        wave1 = pm.addParam("Wave", 0, 0.0f, 4.0f, 0, 2.0f);
        // The four Level/Amt parameters form a grid of two by two from id 2. Level[2].Amt[1] is
        // found at 2 + (2 - 1) * 2 + (1 - 1) = 4, so they must stay adjacent and in this order.
        grid = pm.addParam("Level1 Amt1");
        pm.addParam("Level1 Amt2");
        pm.addParam("Level2 Amt1");
        pm.addParam("Level2 Amt2");
        // Flag 0x10 is what makes Osc1.Source.modSource read 1, where Wave, without it, reads 0.
        source = pm.addParam("Source", 0, 0.0f, 9.0f, 0x10);
        pm.addModule("Osc2");
        volume2 = pm.addParam("Volume", 1, 0.0f, 1.0f);
        pm.addModule("Env");
        stage1 = pm.addParam("Stage1", 1, -1.0f, 1.0f);
        pm.addParam("Stage2", 1, -1.0f, 1.0f);
        pm.addParam("Stage3", 1, -1.0f, 1.0f);
        internal = pm.addParam("Internal", 1, 0.0f, 1.0f, kInternal);
        hidden = pm.addParam("Hidden", 1, 0.0f, 1.0f, kHidden);
        // Kind 5 holds the id of another parameter. The maximum of 20 lies above the last id, 14,
        // so a value in range can still name nothing.
        reference = pm.addParam("Ref", 5, 0.0f, 20.0f);
        // Flag 0x8 marks a modulation target, so Env.Ref accepts id 14 but not id 0.
        target = pm.addParam("Target", 1, 0.0f, 1.0f, 0x8);
    }
    FakeParamManager pm;
    int32_t osc1, volume1, wave1, grid, source, volume2, stage1, internal, hidden, reference, target;
};

struct Written
{
    const char* script;
    int32_t id; // -1: nothing may be written
    // What reaches the manager before its clamping. Osc1.Volume += 0.25 requests 0.55 because the
    // start value is 0.3, and Osc1.Wave = 2.7 requests 2 because the operand becomes an int first.
    float requested;
    float stored;
};

class AM_ScriptParamWrites : public ::testing::TestWithParam<Written>
{
};

TEST_P(AM_ScriptParamWrites, GoThroughTheManager)
{
    // Declared before the rig and so destroyed after it, since the rig is given a pointer to the
    // manager.
    Engine e;
    const Written& c = GetParam();
    ScriptRig rig(&e.pm);
    rig.section(std::string(c.script) + " ?>");
    // Checked for rows with id -1 too: a dropped write is not a compile error.
    ASSERT_EQ(rig.lastError(), 0) << c.script;
    if (c.id < 0)
    {
        EXPECT_TRUE(e.pm.writes.empty()) << c.script;
        return;
    }
    // Exactly one write, so a compound assignment may not store twice. ASSERT also protects the
    // index 0 used below.
    ASSERT_EQ(e.pm.writes.size(), 1u) << c.script;
    EXPECT_EQ(e.pm.writes[0].id, c.id) << c.script;
    EXPECT_FLOAT_EQ(e.pm.writes[0].requested, c.requested) << c.script;
    EXPECT_FLOAT_EQ(e.pm.params[c.id].value, c.stored) << c.script;
}

// Ids follow the Engine's order: Osc1 0..6, Osc2 7, Env 8..14.
const Written kWrites[] = {
    {"Osc1.Volume = 0.5;", 0, 0.5f, 0.5f},
    {"Osc1.Volume = 3;", 0, 3.0f, 1.0f}, // clamped by the manager
    {"Osc1.Volume += 0.25;", 0, 0.55f, 0.55f},
    {"Osc[1].Volume = 0.25;", 0, 0.25f, 0.25f}, // named arrays count from 1 ...
    {"Osc[0].Volume = 0.25;", 0, 0.25f, 0.25f}, // ... and 0 means the first
    {"Osc[2].Volume = 0.75;", 7, 0.75f, 0.75f},
    {"Osc[3].Volume = 1;", -1, 0, 0},
    {"Env.Stage[2] = -0.5;", 9, -0.5f, -0.5f},
    {"Env.Stage[4] = -0.5;", -1, 0, 0},
    {"int i = 3; Env.Stage[i] = 0.5;", 10, 0.5f, 0.5f},
    {"Osc1.Level[2].Amt[1] = 0.25;", 4, 0.25f, 0.25f},
    {"Osc1.Level1.Amt[2] = 0.125;", 3, 0.125f, 0.125f},
    {"Module[1].Parameter[0] = 0.5;", 0, 0.5f, 0.5f}, // both 0-based
    {"Osc1.Parameter[1] = 3;", 1, 3.0f, 3.0f},
    {"Global.Parameter[8] = 0.5;", 8, 0.5f, 0.5f},
    {"Env.Internal = 1;", -1, 0, 0},
    {"Module[3].Parameter[3] = 1;", 11, 1.0f, 1.0f}, // the same internal parameter
    {"Env.Hidden = 1;", -1, 0, 0},
    {"Module[3].Parameter[4] = 1;", -1, 0, 0},
    {"Osc1.Volume.min = 0.5;", -1, 0, 0},
    {"Global.numModules = 3;", -1, 0, 0},
    {"Osc1.Wave = 2.7;", 1, 2.0f, 2.0f}, // an int parameter is an int operand
    // A reference names a modulation target by id.
    {"Env.Ref = 14;", 13, 14.0f, 14.0f},
    {"Env.Ref = 0;", -1, 0, 0},  // the volume is no modulation target
    {"Env.Ref = 99;", -1, 0, 0}, // limited to 20, which names nothing
};

INSTANTIATE_TEST_SUITE_P(Table, AM_ScriptParamWrites, ::testing::ValuesIn(kWrites));

struct Read
{
    const char* expression;
    // An index out of range contributes 0, so Osc[1].Volume + Osc[5].Volume is 0.3 + 0.
    // Global.Parameter counts through the whole manager, while Module[1].Parameter[1] counts
    // within Osc1; both reach Wave with index 1, because Osc1 starts at id 0.
    double expected;
    bool isInt;
};

class AM_ScriptParamReads : public ::testing::TestWithParam<Read>
{
};

TEST_P(AM_ScriptParamReads, Answer)
{
    Engine e;
    const Read& c = GetParam();
    ScriptRig rig(&e.pm);
    // Declaring r with the expected kind avoids a conversion that could hide a wrong result. Note
    // that moduleID gives the module's index, 2 for Osc2, while Module[3].id gives the manager's
    // own number, 103.
    rig.section(std::string(c.isInt ? "int r = " : "float r = ") + c.expression + "; ?>");
    ASSERT_EQ(rig.lastError(), 0) << c.expression;
    if (c.isInt)
        EXPECT_EQ(rig.i("r"), static_cast<int32_t>(c.expected)) << c.expression;
    else
        EXPECT_FLOAT_EQ(rig.f("r"), static_cast<float>(c.expected)) << c.expression;
}

const Read kReads[] = {
    {"Osc1.Volume", 0.3, false},
    {"Osc1.Volume * 2", 0.6, false},
    {"Osc1.Volume.max", 1, false},
    {"Env.Stage1.min", -1, false},
    {"Osc1.Wave", 2, true},
    {"Osc1.Wave.id", 1, true},
    {"Osc1.Wave.type", 0, true},
    {"Osc2.Volume.moduleID", 2, true},
    {"Osc1.Source.modSource", 1, true},
    {"Osc1.Wave.modSource", 0, true},
    {"Global.numModules", 4, true},
    {"Global.numParameters", 15, true},
    {"Osc1.numParameters", 7, true},
    {"Osc[2].numParameters", 1, true},
    {"Module[3].id", 103, true},
    {"Module[9].active", 0, true},
    {"Osc[1].Volume + Osc[5].Volume", 0.3, false},
    {"Module[1].Parameter[1]", 2, false},
    {"Global.Parameter[0]", 0.3, false},
    {"Global.Parameter[1]", 2, false},
};

INSTANTIATE_TEST_SUITE_P(Table, AM_ScriptParamReads, ::testing::ValuesIn(kReads));

TEST(AM_ScriptParamAccess, PathsThatNameNothingFailTheSection)
{
    Engine e;
    ScriptRig rig(&e.pm);
    const char* bad[] = {"Foo.Volume = 1;",         "Osc1.Nothing = 1;",       "Module[1].Volume = 1;",
                         "Osc[1].Level1.Amt1 = 1;", "Osc1.Volume.colour = 1;", "Osc1.reset(1);"};
    for (const char* s : bad)
    {
        // Cleared on every pass so that an error left by the previous path can't satisfy the
        // check.
        rig.messages.clear();
        rig.section(std::string(s) + " ?>");
        EXPECT_EQ(rig.lastError(), -68) << s;
    }
    rig.messages.clear();
    // A dotted path can't be declared as a variable, and a component can't start with a digit;
    // these have their own codes, not -68.
    rig.section("float Osc1.Volume; ?>");
    EXPECT_EQ(rig.lastError(), -1);
    rig.messages.clear();
    rig.section("Osc1.1 = 2; ?>");
    EXPECT_EQ(rig.lastError(), -9);
    // Covers all the sections above: none of the failed assignments may have reached the manager.
    EXPECT_TRUE(e.pm.writes.empty());
}

TEST(AM_ScriptParamAccess, NoModuleAtRunTime)
{
    Engine e;
    ScriptRig rig(&e.pm);
    // The index comes from a variable, so the section compiles and the lookup fails while running.
    // With four modules, index 7 logs the message and reads 0.
    rig.section("int k = 7; int r = Module[k].id; ?>");
    EXPECT_EQ(rig.i("r"), 0);
    EXPECT_TRUE(rig.logged("NO MODULE FOUND! 7\n"));
}

TEST(AM_ScriptParamAccess, LongPathsKeepTheirEighthComponent)
{
    Engine e;
    ScriptRig rig(&e.pm);
    rig.section("Osc1.a.b.c.d.e.f.g.h = 1; ?>");
    EXPECT_TRUE(rig.logged("Eeeek, more than 7 dots in an Object. That doesn't work here/n"));
    // The path has nine components but split reports 8, and the final "h" ends up in the last
    // slot, where "g" would have been.
    EXPECT_EQ(rig.keyWords.split("Osc1.a.b.c.d.e.f.g.h"), 8);
    EXPECT_STREQ(rig.keyWords.components[7], "h");
}

TEST(AM_ScriptParamAccess, MethodsGetTheirArguments)
{
    Engine e;
    ScriptRig rig(&e.pm);
    // t is passed as storage number 0, so mix gives 1.5 * 3 + 0 = 4.5, and adding 1 makes 5.5.
    rig.section("float t[4]; int k = 2; float m = Osc[k].mix(1.5, 3, t) + 1; int c = Osc1.count(); ?>");
    ASSERT_EQ(rig.lastError(), 0);
    // Calls to count aren't recorded, so the single entry belongs to mix.
    ASSERT_EQ(e.pm.methodCalls.size(), 1u);
    // Float, int, the float array's storage number; two modules in the array, index 2.
    EXPECT_EQ(e.pm.methodCalls[0], "1.500000,3,0@2:2");
    EXPECT_FLOAT_EQ(rig.f("m"), 5.5f);
    EXPECT_EQ(rig.i("c"), 42);
    rig.messages.clear();
    rig.section("float x = Osc1.mix(1); ?>");
    EXPECT_EQ(rig.lastError(), -67);
}

TEST(AM_ScriptParamAccess, AccessorsLiveUntilTheTeardown)
{
    Engine e;
    ScriptRig rig(&e.pm);
    rig.section("Osc1.Volume = 0.5; float v = Osc1.Volume; ?>");
    EXPECT_NE(rig.keyWords.accessors, nullptr);
    // The same path used twice makes two accessors; they aren't shared.
    EXPECT_EQ(rig.keyWords.accessorCount, 2);
    // Paths that never reach the code still count against the preset's ceiling.
    std::string many;
    // Two accessors already exist, so this many more must run into the ceiling. The count then
    // stays at the maximum and the section fails with -68.
    for (int k = 0; k < KeyWordMan::kMaxAccessors; ++k)
        many += "Osc1.Volume ";
    rig.section(many + "; ?>");
    EXPECT_EQ(rig.lastError(), -68);
    EXPECT_EQ(rig.keyWords.accessorCount, KeyWordMan::kMaxAccessors);
    // Releasing the variables also drops the accessors, while the keyword object itself lives on.
    releaseVariables(rig.machine.get());
    EXPECT_EQ(rig.keyWords.accessors, nullptr);
}

TEST(AM_ScriptParamAccess, KeywordOperationsOutsideTheMachine)
{
    Engine e;
    ScriptRig rig(&e.pm);
    ParamKeyWords& kw = rig.keyWords;
    float v = 0;
    EXPECT_TRUE(kw.getValue("Osc1.Volume", &v));
    EXPECT_FLOAT_EQ(v, 0.3f);
    // An index works without brackets too: Parameter1 is the second parameter of Osc1, Wave, whose
    // maximum is 4.
    EXPECT_TRUE(kw.getValue("Osc1.Parameter1.max", &v));
    EXPECT_FLOAT_EQ(v, 4.0f);
    EXPECT_TRUE(kw.getValue("Osc1.NumParameters", &v));
    EXPECT_FLOAT_EQ(v, 7.0f);
    EXPECT_FALSE(kw.getValue("Osc1.Nothing", &v));
    // Returns true although 3 exceeds the range; the manager keeps 1. False is for paths that
    // can't be written or found.
    EXPECT_TRUE(kw.setValue("Env.Stage2", 3.0f));
    EXPECT_FLOAT_EQ(e.pm.params[9].value, 1.0f);
    EXPECT_FALSE(kw.setValue("Env.Stage2.min", 3.0f));
    EXPECT_TRUE(rig.logged("ERROR: Can't write to Env.Stage2.min\n"));
    EXPECT_FALSE(kw.setValue("Env.Nothing", 3.0f));
    kw.setSelection(5);
    EXPECT_EQ(kw.getSelection(), 5);
    float args[3] = {2.0f, 4.0f, 1.0f};
    // The float array supplies the arguments in order, so the answer is 2 * 4 + 1 = 9. An unknown
    // method answers 0.
    EXPECT_EQ(kw.callMethod("Osc1.mix", args), 9);
    EXPECT_EQ(kw.callMethod("Osc1.none", args), 0);
}
} // namespace
