#include "AM_ScriptTestRig.h"

#include "DovuvUzuzuzuFrame/AM_KeyWordMan.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ErrorCase
{
    const char* script;
    int code;
};

// Each script is one section; the code is the one logged for it.
const ErrorCase kErrorCases[] = {
    {"if  (1) { }", -56},
    {"if ((1)) { }", -56},
    {"int i; for  (i = 0; i < 1; i++) { }", -56},
    {"float t[2] = {1, 2, 3};", -53},
    {"int i = 1, j;", -39},
    {"float x; { float t; } x = t + 1;", -30},
    {"+ 1;", -30},
    {"* 2;", -32},
    {"/ 2;", -33},
    {"float x; float x;", -3},
    {"int x; x int y;", -2},
    {"int;", -4},
    {"float x = 1.2.3;", -7},
    {"int x = 12f;", -8},
    {"int a[0];", -13},
    {"const x;", -14},
    {"int a[b];", -15},
    {"string s;", -15},
    {"int x = 1];", -17},
    {"float y; float x = y (1);", -21},
    {"int a[2]; int x; x = a;", -23},
    {"int x = 1);", -24},
    {"int x = .;", -25},
    {"int x = (1;", -28},
    {"5++;", -29},
    {"5 += 1;", -31},
    {"5 = 1;", -31},
    {"int x = 1 { }", -37},
    {"int x = 1 }", -38},
    {"int x; x = 1, 2;", -39},
    {"float t[2] = {1, , 2};", -41},
    {"float t[2] = {t, 1};", -23},
    {"= 1;", -42},
    {"int ++x;", -44},
    {"int x; ++ if (x) x = 1;", -45},
    {"int x; x if (1) x = 1;", -46},
    {"int x = (1 ?>", -50},
    {"int a[2;", -51},
    {"int a b;", -52},
    {"else x = 1;", -58},
    {"int x; int y; x = 1 !y;", -59},
    {"int i; for (i = 0; i < 3; i = i + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 10) { }",
     -60},
    {"int i; for (i = 0; i < 3; i++) { break }", -61},
    {"break;", -62},
    {"foo(1);", -63},
    {"string s(float x) { return x; } float y = s(1);", -64},
    {"float x = sin((1));", -66},
    {"float x = sin(1, 2);", -67},
    {"Osc.Volume = 1;", -68},
    {"float f(float x) { float g(float y) { return y; } return x; }", -70},
    {"float f() { return 1; }", -71},
    {"float f(float x; ) { return 1; }", -71},
    {"float f(float t[2]) { return 1; }", -71},
    {"if (1) break;", -73},
    {"return 1;", -74},
};

class AM_ScriptCompilerErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(AM_ScriptCompilerErrors, LogsTheCodeAndRunsNothing)
{
    const ErrorCase& c = GetParam();
    ScriptRig rig;
    // A marker variable assigned before the failing statement must keep its initial value:
    // nothing of a section that fails to compile runs.
    rig.section(std::string("int ran; ran = 1; ") + c.script + " ?>", 1);
    EXPECT_EQ(rig.lastError(), c.code) << c.script;
    EXPECT_EQ(rig.i("ran"), 0) << c.script;
    // The machine stays usable for the next section.
    rig.section("int later = 7; ?>", 2);
    EXPECT_EQ(rig.i("later"), 7) << c.script;
}

INSTANTIATE_TEST_SUITE_P(Table, AM_ScriptCompilerErrors, ::testing::ValuesIn(kErrorCases));

TEST(AM_ScriptCompiler, ErrorsNameTheirLine)
{
    ScriptRig rig;
    rig.section("int x = 1;\n\n/* two\nlines */ + 1; ?>", 5);
    EXPECT_TRUE(rig.logged("Error in Line 8: Code -30\n"));
    // CR LF counts once.
    rig.section("int y;\r\n\r\n* 2; ?>", 10);
    EXPECT_TRUE(rig.logged("Error in Line 12: Code -32\n"));
}

TEST(AM_ScriptCompiler, ReportsTheCharactersConsumed)
{
    ScriptRig rig;
    EXPECT_EQ(rig.section("?>"), 2);
    EXPECT_EQ(rig.section("int x = 1; ?> not script"), 13);
    // Without "?>" the section runs to the end of the text.
    EXPECT_EQ(rig.section("int y = 2;"), 10);
    EXPECT_EQ(rig.i("y"), 2);
    // A failing section reports where compiling stopped.
    EXPECT_EQ(rig.section("int z = ]; ?>"), 9);
}

TEST(AM_ScriptCompiler, EmptySectionWritesEndOfLineAndStop)
{
    ScriptRig rig;
    int before = rig.machine->InstructionPointer;
    rig.section("?>");
    EXPECT_EQ(rig.machine->InstructionPointer, before + 1);
    EXPECT_EQ(rig.machine->code[before].opcode, 0);
    EXPECT_EQ(rig.machine->code[before + 1].opcode, 1);
    EXPECT_EQ(rig.machine->code[before + 1].handler, nullptr);
}

TEST(AM_ScriptCompiler, OutsideInputStaysWithinLimits)
{
    ScriptRig rig;
    // Nesting deeper than the compiler's bound is an error with a code, not a stack overflow.
    std::string deep = "float x = " + std::string(200, '(') + "1" + std::string(200, ')') + "; ?>";
    rig.section(deep);
    EXPECT_EQ(rig.lastError(), AM_MachineCompiler::kErrNestingTooDeep);

    // 128 operands in one statement.
    std::string wide = "int w = 1";
    for (int k = 0; k < 130; ++k)
        wide += "+1";
    rig.section(wide + "; ?>");
    EXPECT_EQ(rig.lastError(), -34);

    // Results of parentheses hold their registers to the end of the statement.
    std::string held = "float h = 0";
    for (int k = 0; k < 100; ++k)
        held += " + ((1) + (1))";
    rig.section(held + "; ?>");
    EXPECT_EQ(rig.lastError(), -35);

    // A preset whose sections need more code than the array holds.
    std::string many;
    for (int k = 0; k < 3000; ++k)
        many += "x2 = 1 + 2 * 3; ";
    rig.section("int x2; ?>");
    int failures = 0;
    for (int k = 0; k < 10; ++k)
    {
        rig.messages.clear();
        rig.section(many + "?>");
        failures += rig.lastError() == AM_MachineCompiler::kErrCodeFull;
    }
    EXPECT_GT(failures, 0);
    EXPECT_LE(rig.machine->InstructionPointer, AM_Script::kCodeSize);
}

TEST(AM_ScriptCompiler, FunctionsLiveForOnePresetLoad)
{
    {
        ParamKeyWords keyWords(nullptr);
        auto m = std::make_unique<AM_PScript>();
        initMachine(m.get(), &keyWords);
        AM_MachineCompiler::compileAndRun(m.get(), "float twice(float v) { return v * 2; } ?>", 1);
        AM_MachineCompiler::compileAndRun(m.get(), "float r = twice(4); ?>", 2);
        AM_Variable* r = findVisibleVariable(m.get(), "r");
        ASSERT_NE(r, nullptr);
        EXPECT_FLOAT_EQ(m->floatVars[r->index], 8.0f);
        releaseVariables(m.get());
        EXPECT_EQ(keyWords.functions, nullptr);

        // The next preset's machine finds nothing of the earlier one.
        auto next = std::make_unique<AM_PScript>();
        initMachine(next.get(), &keyWords);
        std::vector<std::string> messages;
        AM_PScriptLog::setObserver([&](const std::string& s) { messages.push_back(s); });
        AM_MachineCompiler::compileAndRun(next.get(), "float r = twice(4); ?>", 1);
        AM_PScriptLog::setObserver(nullptr);
        bool failed = false;
        for (auto& s : messages)
            failed = failed || s == "Error in Line 1: Code -63\n";
        EXPECT_TRUE(failed);
        releaseVariables(next.get());
    }
}

TEST(AM_ScriptCompiler, BuiltinsHideScriptFunctions)
{
    ScriptRig rig;
    // "sin" names a built-in, so this is a call, and the braces after it fail.
    rig.section("float sin(float x) { return 5; } ?>");
    EXPECT_NE(rig.lastError(), 0);
    rig.section("float r = sin(0); ?>");
    EXPECT_FLOAT_EQ(rig.f("r"), 0.0f);
}

TEST(AM_ScriptCompiler, SeveralFunctionsInOneSection)
{
    ScriptRig rig;
    rig.section(
        "float a(float x) { return x + 1; } float b(float x) { return a(x) * 2; } float r = b(1); ?>");
    EXPECT_EQ(rig.lastError(), 0);
    EXPECT_FLOAT_EQ(rig.f("r"), 4.0f);
}
} // namespace
