/*
 * Runs small scripts through the compiler and machine and checks the values, log messages and
 * machine state they leave behind. Two tables drive the value checks: one holds whole scripts with
 * a variable to read back, the other holds expressions that are assigned to a float. The separate
 * tests cover what a table row can't express: random state, the limits that stop runaway scripts,
 * number conversion, the opcode table and code without a handler. Value cases check for a compile
 * error before reading variables, because a failed section runs nothing.
 */
#include "AM_ScriptTestRig.h"

#include "DovuvUzuzuzuFrame/AM_ScriptMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// A script, then the variable to check and its expected value.
struct ValueCase
{
    const char* script;
    const char* name;
    // A double holds every int32_t exactly, so one column serves both kinds, down to -2147483648.
    double expected;
    // Selects the int or the float storage to read; it must match the type the script declares for
    // the variable.
    bool isInt;
};

// In 3*0.5 the left operand is an int, so 0.5 becomes 0 and the product is 0, while 0.5 * 3 stays
// a float and gives 1.5. The target's type doesn't matter: float y = 7 / 2 divides as ints and
// stores 3. Shift counts wrap at 32, so 1 << 33 equals 1 << 1, which is 2. In the last array row
// a[3] is 9 and a[a[1] + 1] is a[2], or 4, which makes 13.
const ValueCase kSemantics[] = {
    // Int and float rules: the left operand decides the operation's kind.
    {"int x = 3*0.5;", "x", 0, true},
    {"float y = 0.5 * 3;", "y", 1.5, false},
    {"int x = 7 / 2;", "x", 3, true},
    {"int x = -7 / 2;", "x", -3, true},
    {"float y = 7 / 2;", "y", 3, false},
    {"float y = 7.0 / 2;", "y", 3.5, false},
    {"int c = 2.5 > 2;", "c", 1, true},
    {"int c = 1 == 1.5;", "c", 1, true},        // the float is truncated for the int form
    {"int x = 16777217;", "x", 16777216, true}, // int moves pass through float
    // Precedence and order.
    {"int r = 10 - 3 - 2;", "r", 5, true},
    {"int r = 2 + 3 * 4;", "r", 14, true},
    {"int r = (2 + 3) * 4;", "r", 20, true},
    {"int r = 3 < 2 == 0;", "r", 1, true},
    {"int r = 1 << 4 + 1;", "r", 32, true},
    {"int r = -16 >> 2;", "r", -4, true},
    {"int r = 1 << 33;", "r", 2, true},
    {"int r = -3 * -2;", "r", 6, true},
    {"float v = 2; float r = -v;", "r", -2, false},
    {"float v = 3; float r = !v;", "r", 1, false}, // float "!" answers whether the value is set
    {"int v = 0; int r = !v;", "r", 1, true},
    // Quirks kept for old presets.
    {"int a; int b; a = b = 5;", "a", 5, true},
    {"int a; int b; a = b = 5;", "b", 0, true},
    {"float p = 1; float q = p++ * 10;", "q", 10, false},
    {"float p = 1; float q = p++ * 10;", "p", 2, false},
    {"int c = 5; c += 2; c -= 1; c *= 3; c /= 2;", "c", 9, true},
    {"int i = 1; ++i; --i; --i;", "i", 0, true},
    // Defined results where the processor would trap.
    {"int m = 7 / 0;", "m", 0, true},
    {"int d = 0; int m = 7 / d;", "m", 0, true},
    {"int m = -2147483648 / -1;", "m", -2147483648.0, true},
    {"int m = 7 / 0.5;", "m", 0, true},
    {"int n = 0.0 / 0;", "n", -2147483648.0, true},
    // Loops and branches.
    {"float s = 0; int i; for (i = 0; i < 10; i++) { s += i; }", "s", 45, false},
    {"int w; for (w = 0; w < 100; w++) { if (w == 7) break; }", "w", 7, true},
    {"int n = 0; int i; int j; for (i = 0; i < 3; i++) { for (j = 0; j < 10; j++) { if (j == 2) break; n++; "
     "} }",
     "n", 6, true},
    {"int k = 0; if (k) { k = 10; } else { k = 20; }", "k", 20, true},
    {"int k = 1; if (k) { k = 10; } else { k = 20; }", "k", 10, true},
    {"int k = 1; if (k) k = 10; else k = 20;", "k", 10, true},
    {"int k = 0; int j = 0; if (k) if (j) k = 1; else k = 2;", "k", 0, true},
    // Arrays: out of range reads 0 and writes nothing.
    {"float t[3] = {0.5, 1, 2}; float u = t[2] + t[0];", "u", 2.5, false},
    {"int a[4]; a[5] = 3; a[-1] = 4; int r = a[5] + a[-1];", "r", 0, true},
    {"int a[4]; int i; for (i = 0; i < 4; i++) { a[i] = i * i; } int r = a[3] + a[a[1] + 1];", "r", 13, true},
    // Scopes: a closed block's variables are gone, and the name can be declared again.
    {"{ float t = 1; } float t = 2;", "t", 2, false},
    // Script functions.
    {"float sq(float v) { return v * v; } float r = sq(3);", "r", 9, false},
    {"int fact(int n) { int res; res = 1; if (n > 1) { res = n * fact(n - 1); } return res; } int f = "
     "fact(5);",
     "f", 120, true},
    {"float sum(float n) { float s; s = 0; if (n > 0) { s = sum(n - 1); } return s + n; } float r = sum(10);",
     "r", 55, false},
    {"float g(float z) { if (z > 0) { return 1; } } float r = g(1);", "r", 1, false},
    {"float sq(float v) { return v * v; } float keep = 2.5; float r = keep + sq(2) + keep;", "r", 9, false},
    {"float mix(float a, int b, float c) { return a * b + c; } float r = mix(1.5, 2, 0.25);", "r", 3.25,
     false},
    // Comments.
    {"int r = 1; // r = 2;\n/* r = 3;\n r = 4; */", "r", 1, true},
};

class AM_ScriptSemantics : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(AM_ScriptSemantics, ComputesTheValue)
{
    const ValueCase& c = GetParam();
    // A new rig for each row keeps variables and functions of one script from being visible to the
    // next.
    ScriptRig rig;
    rig.section(std::string(c.script) + " ?>");
    ASSERT_EQ(rig.lastError(), 0) << c.script;
    // Stops here if the name isn't visible after the section, for example because it was declared
    // inside a closed block.
    ASSERT_NE(rig.var(c.name), nullptr) << c.script;
    if (c.isInt)
        EXPECT_EQ(rig.i(c.name), static_cast<int32_t>(c.expected)) << c.script;
    else
        EXPECT_FLOAT_EQ(rig.f(c.name), static_cast<float>(c.expected)) << c.script;
}

INSTANTIATE_TEST_SUITE_P(Table, AM_ScriptSemantics, ::testing::ValuesIn(kSemantics));

struct BuiltinCase
{
    const char* expression;
    float expected;
};

// The second argument of clamp is a symmetric limit: clamp(-5, 2) gives -2 and clamp(5, 2) gives
// 2. A negative argument to sqrt gives 0, not NaN. The nested rows check that inner results
// survive while the outer arguments are collected: max(min(5, 2), min(1, 3)) is max(2, 1), or 2.
const BuiltinCase kBuiltins[] = {
    {"abs(-2.5)", 2.5f},
    {"atan(1)", 0.78539816f},
    {"cos(0)", 1.0f},
    {"clamp(5, 2)", 2.0f},
    {"clamp(-5, 2)", -2.0f},
    {"clamp(1, 2)", 1.0f},
    {"ln(1)", 0.0f},
    {"log2(8)", 3.0f},
    {"log10(1000)", 3.0f},
    {"max(1, 2)", 2.0f},
    {"min(1, 2)", 1.0f},
    {"pow(2, 10)", 1024.0f},
    {"pow2(3)", 8.0f},
    {"sin(0)", 0.0f},
    {"sqrt(-1)", 0.0f},
    {"sqrt(9)", 3.0f},
    {"tan(0)", 0.0f},
    {"tanh(0)", 0.0f},
    {"1 + sqrt(4) * 2", 5.0f},
    {"max(min(5, 2), min(1, 3))", 2.0f},
    {"pow(min(2, 3), max(1, 3))", 8.0f},
};

class AM_ScriptBuiltins : public ::testing::TestWithParam<BuiltinCase>
{
};

TEST_P(AM_ScriptBuiltins, Answers)
{
    const BuiltinCase& c = GetParam();
    ScriptRig rig;
    rig.section(std::string("float r = ") + c.expression + "; ?>");
    ASSERT_EQ(rig.lastError(), 0) << c.expression;
    // The tolerance is absolute. Near 1024 neighbouring floats lie further apart than 1e-5, so the
    // pow(2, 10) row has to be exact.
    EXPECT_NEAR(rig.f("r"), c.expected, 1e-5f) << c.expression;
}

INSTANTIATE_TEST_SUITE_P(Table, AM_ScriptBuiltins, ::testing::ValuesIn(kBuiltins));

// Starting from a zero state, one step leaves just the generator's additive constants, so the
// expected state can be written down directly. The generator state is shared outside the rig,
// hence the save and restore around the test.
TEST(AM_ScriptMachine, RandomStepsFromZero)
{
    uint32_t savedA, savedB;
    getQuickRandomState(&savedA, &savedB);
    setQuickRandomState(0, 0);
    ScriptRig rig;
    rig.section("float r = rand(2, 4); ?>");
    uint32_t a, b;
    getQuickRandomState(&a, &b);
    EXPECT_EQ(b, 859219139u);
    EXPECT_EQ(a, 574767u + 859219139u);
    // The low 23 bits of a become the mantissa of a float from 1 up to but not including 2. Here a
    // is 859793906, whose low bits are 4155890, so f is about 1.4954.
    uint32_t bits = 1065353216u | (a & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, 4);
    // Subtracting 1 gives a fraction, which is scaled by the width 4 - 2 and moved up to 2: about
    // 2.9908.
    EXPECT_FLOAT_EQ(rig.f("r"), (f - 1.0f) * 2.0f + 2.0f);
    // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restore.
    setQuickRandomState(savedA, savedB);
}

// The log text shows how arguments are converted: the first, third and sixth print as floats with
// two decimals, the others as ints.
TEST(AM_ScriptMachine, ParamTestLogsItsArguments)
{
    ScriptRig rig;
    rig.section("float r = paramTest(1, 2, 3, 4, 5, 6); ?>");
    EXPECT_TRUE(rig.logged("paramTest( 1.00, 2, 3.00, 4, 5, 6.00 )\n"));
    EXPECT_FLOAT_EQ(rig.f("r"), 1.0f);
}

TEST(AM_ScriptMachine, EndlessLoopStopsAfterTheChainLimit)
{
    ScriptRig rig;
    rig.section("int n = 0; for (;1;) { n++; } ?>");
    EXPECT_TRUE(rig.logged("stopped machine after 100000 instruction chains\n"));
    // The counter shows that the loop really ran, yet fewer times than the limit, as one pass
    // takes more than one chain. The bounds are loose, so they don't fix the number of chains per
    // pass.
    EXPECT_GT(rig.i("n"), 1000);
    EXPECT_LT(rig.i("n"), 100000);
    // Hitting the limit ends that run alone; the next section must start with a fresh allowance.
    rig.section("int after = 1; ?>");
    EXPECT_EQ(rig.i("after"), 1);
}

TEST(AM_ScriptMachine, RecursionIsBounded)
{
    ScriptRig rig;
    // Endless recursion without a chain end, and one that ends each level with a statement.
    rig.section("float r(float x) { return r(x); } float y = r(1); ?>");
    EXPECT_TRUE(rig.logged("stopped machine after 256 nested function calls\n"));
    rig.section("float d(float x) { float t; t = x; t = d(x + 1); return t; } float z = d(1); ?>");
    // Messages aren't cleared between the two sections, so 2 means one stop for each.
    EXPECT_EQ(rig.count("stopped machine after 256 nested function calls\n"), 2);
    // Parameter variables are restored on the way out.
    AM_Variable* x = nullptr;
    // There is no break, so the last match in the list is checked; both functions declare a
    // parameter named x. Its value must be back at the initial 0, not at an argument of some
    // abandoned call.
    for (AM_Variable* v = rig.machine->retired; v; v = v->next)
        if (std::strcmp(v->name, "x") == 0) x = v;
    ASSERT_NE(x, nullptr);
    EXPECT_FLOAT_EQ(rig.machine->floatVars[x->index], 0.0f);
    rig.section("int after = 1; ?>");
    EXPECT_EQ(rig.i("after"), 1);
}

// The loop uses up the limit inside spin, which logs the return from the function; the caller's
// run then stops with its own message. Both messages are required.
TEST(AM_ScriptMachine, ChainLimitInsideAFunctionReturnsToTheCaller)
{
    ScriptRig rig;
    rig.section(
        "int n = 0; float spin(float x) { for (;1;) { n++; } return x; } float y = spin(3); n = n + 0; ?>");
    EXPECT_TRUE(rig.logged("returning from function after 100000 instruction chains\n"));
    EXPECT_TRUE(rig.logged("stopped machine after 100000 instruction chains\n"));
}

// toInt cuts towards zero, and NaN or a value outside the int32_t range gives the minimum.
// -2147483648.0f is in range and converts to the same number, so that result alone doesn't reveal
// a failed conversion.
TEST(AM_ScriptMachine, ConversionsAndIntArithmeticAreDefined)
{
    EXPECT_EQ(AM_ScriptMachine::toInt(2.9f), 2);
    EXPECT_EQ(AM_ScriptMachine::toInt(-2.9f), -2);
    EXPECT_EQ(AM_ScriptMachine::toInt(std::numeric_limits<float>::quiet_NaN()),
              std::numeric_limits<int32_t>::min());
    EXPECT_EQ(AM_ScriptMachine::toInt(3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(AM_ScriptMachine::toInt(-2147483648.0f), std::numeric_limits<int32_t>::min());
    ScriptRig rig;
    // The true quotient of m / -1 is 2147483648, one more than int32_t can hold, so the defined
    // answer is the minimum again. The other statements just have to execute; their results aren't
    // compared.
    rig.section("int big = 2147483647; big += 1; int m = -2147483648; int q = m / -1; m = m - 1; ?>");
    EXPECT_EQ(rig.i("q"), std::numeric_limits<int32_t>::min());
}

// Row n must carry opcode n, so the opcode can serve as an index into the table. The fixed names,
// classes and levels below catch rows whose contents moved while the numbering stayed right.
TEST(AM_ScriptMachine, OpcodeTableIsComplete)
{
    for (int n = 0; n < AM_ScriptMachine::kOpcodeCount; ++n)
    {
        const AM_OpcodeRow& row = AM_ScriptMachine::opcode(n);
        EXPECT_EQ(row.opcode, n);
        EXPECT_NE(row.handler, nullptr) << n;
        EXPECT_STRNE(row.name, "?") << n;
    }
    EXPECT_STREQ(AM_ScriptMachine::opcode(44).name, "i*f");
    EXPECT_STREQ(AM_ScriptMachine::opcode(89).name, "f != f");
    EXPECT_STREQ(AM_ScriptMachine::opcode(141).name, "f /= f");
    EXPECT_STREQ(AM_ScriptMachine::opcode(168).name, "i >>= f");
    EXPECT_EQ(AM_ScriptMachine::opcode(125).cls, 2);
    EXPECT_EQ(AM_ScriptMachine::opcode(137).level, 12);
    EXPECT_EQ(AM_ScriptMachine::opcode(121).level, 1);
}

TEST(AM_ScriptMachine, MissingRoutineStopsTheRun)
{
    ScriptRig rig;
    AM_PScript& m = *rig.machine;
    // Value-initialised entries have no handler, which the run has to notice before calling it.
    m.code[0] = AM_ByteCode{};
    m.code[1] = AM_ByteCode{};
    AM_ScriptMachine::run(m, 0, 2);
    EXPECT_TRUE(rig.logged("stopped machine after missing callback in 0\n"));
    // The pointer ends at 2, the end passed to run, although execution stopped earlier.
    EXPECT_EQ(m.InstructionPointer, 2);
}
} // namespace
