/*
 * Tests the formula compiler and its evaluator. Every test compiles a text against a small symbol
 * table, gets back a tree or an error position, and evaluates the tree. The table points at
 * variables and a call counter held by the fixture, so a test can change x or phase between two
 * evaluations of one tree and can see how often a function ran. Besides results, the tests look at
 * the shape of folded trees, at the limit on nesting, and at memory use during evaluation.
 */
#include "DovuvUzuzuzuFrame/WaveScriptExpression.h"

#include "DovuvUzuzuzuFrame/AM_AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Reached through the context pointer of the two context functions, it shows from outside how
// often they ran and with which arguments.
struct Counter
{
    int calls = 0;
    double last[7] = {};
};

double countCall(void* context, double a)
{
    auto* c = static_cast<Counter*>(context);
    ++c->calls;
    return a + 100.0;
}

// Returning a - b makes the order of the first two arguments visible in the result as well: 1 and
// 2 must give -1.
double sevenArguments(void* context, double a, double b, double c, double d, double e, double f, double g)
{
    auto* counter = static_cast<Counter*>(context);
    const double args[7] = {a, b, c, d, e, f, g};
    for (int i = 0; i < 7; ++i)
        counter->last[i] = args[i];
    ++counter->calls;
    return a - b;
}

// Takes no context and is registered as pure, so calls with constant arguments can be worked out
// at compile time.
double triple(double a)
{
    return 3.0 * a;
}

class Formula : public ::testing::Test
{
protected:
    // The table stores the addresses of x, phase and counter, not their values. Trees compiled
    // from it therefore see later changes to these members.
    Formula()
        : symbols{ExprSymbol::makeVariable("x", &x), ExprSymbol::makeVariable("phase", &phase),
                  ExprSymbol::makeContextFunction("count", &countCall, &counter),
                  ExprSymbol::makeContextFunction("seven", &sevenArguments, &counter),
                  ExprSymbol::makeFunction("triple", &triple, true)}
    {
    }

    ExprTree compile(const char* text, bool fold = true)
    {
        // Presetting -1 keeps a position left by an earlier compile from passing as the new one.
        error = -1;
        // The 5 is the length of the symbols array and has to grow with it.
        return compileExpression(text, symbols, 5, error, fold);
    }

    double x = 0.5;
    double phase = 0.25;
    Counter counter;
    ExprSymbol symbols[5];
    std::int32_t error = -1;
};

struct FormulaCase
{
    const char* text;
    double expected;      // ignored when errorAt is set
    // Positions count from 1. In select(x > 0, 1, 2) the tenth character is the > sign, which an
    // argument accepts only inside its own parentheses. Even the empty text reports 1.
    std::int32_t errorAt; // 0: compiles
};

// The power operator binds tighter than a leading minus and groups from the right: -2^2 is -(2^2)
// = -4, and 2^3^2 is 2^9 = 512. A function name without parentheses takes just the next operand,
// so sin 2*x is sin(2) * x. A comma yields its last value, and names are case-sensitive.
TEST_F(Formula, EvaluatesAsTheLanguageDefines)
{
    // Expected values pass through float where the literal is not exact, since the language rounds
    // numbers to single precision. The counting functions return infinity once a result no longer
    // fits 32 bits: 12! = 479001600 fits, 13! = 6227020800 does not. Arguments outside their
    // domain, such as fac(-1) or ncr(2, 5), give NaN.
    const FormulaCase cases[] = {
        // precedence and associativity
        {"-2^2", -4.0, 0},
        {"2^3^2", 512.0, 0},
        {"(-2)^2", 4.0, 0},
        {"2^-1", 0.5, 0},
        {"3 < 4 == 1", 1.0, 0},
        {"1 + 2 * 3 - 4 / 2", 5.0, 0},
        {"7 % 3", 1.0, 0},
        {"-7 % 3", -1.0, 0},
        {"1, 2", 2.0, 0},
        {"--3", 3.0, 0},
        {"2 != 2", 0.0, 0},
        {"0/0 != 0/0", 1.0, 0},
        {"0/0 == 0/0", 0.0, 0},
        // numbers are rounded to single precision
        {"1e-3", static_cast<double>(0.001f), 0},
        {"1e+3", 4.0, 0},
        {"2.5E2", 250.0, 0},
        {"0.1", static_cast<double>(0.1f), 0},
        {".5", 0.5, 0},
        {"1e99", kInf, 0},
        {"0.000000000000000000000000000001", static_cast<double>(1e-30f), 0},
        // names
        {"pi", 3.141592653589793, 0},
        {"pi()", 3.141592653589793, 0},
        {"e", 2.718281828459045, 0},
        {"x + phase", 0.75, 0},
        {"sin x*2", std::sin(0.5) * 2.0, 0},
        {"sin 2*x", std::sin(2.0) * 0.5, 0},
        {"sin(x)^2", std::pow(std::sin(0.5), 2.0), 0},
        {"abs -3", 3.0, 0},
        {"triple 2", 6.0, 0},
        {"select((x > 0), 1, 2)", 1.0, 0},
        {"select(0/0, 1, 2)", 1.0, 0},
        {"atan2(1, 0)", std::atan2(1.0, 0.0), 0},
        {"pow(2, 10)", 1024.0, 0},
        {"log(e) + ln(e)", 2.0 * std::log(2.718281828459045), 0},
        {"log10(100)", 2.0, 0},
        // the counting functions
        {"fac(0)", 1.0, 0},
        {"fac(12)", 479001600.0, 0},
        {"fac(13)", kInf, 0},
        {"fac(-1)", kNaN, 0},
        {"fac(5000000000)", kInf, 0},
        {"ncr(5, 2)", 10.0, 0},
        {"ncr(5, 4)", 5.0, 0},
        {"ncr(40, 20)", kInf, 0},
        {"npr(5, 2)", 20.0, 0},
        {"ncr(2, 5)", kNaN, 0},
        {"npr(5, -1)", kNaN, 0},
        {"npr(20, 13)", kInf, 0},
        // levels and rounding
        {"lin_db(0)", -150.0, 0},
        {"lin_db(1)", 0.0, 0},
        {"db_lin(-6)", std::exp(-6.0 * 0.11512925464970228), 0},
        {"round(-0.5)", 0.0, 0},
        {"round(2.5)", 3.0, 0},
        {"frac(-0.25)", 0.75, 0},
        {"sign(0)", 1.0, 0},
        {"sign(-2)", -1.0, 0},
        // errors and where they are reported
        {"select(x > 0, 1, 2)", 0, 10},
        {"Sin(x)", 0, 1},
        {"PI", 0, 1},
        {"1 +", 0, 3},
        {"", 0, 1},
        {"   ", 0, 3},
        {"3 = 4", 0, 3},
        {"3 ! 4", 0, 3},
        {"foo(1)", 0, 3},
        {"sin", 0, 3},
        {"ncr(5)", 0, 6},
        {"(1", 0, 2},
        {"1)", 0, 2},
        {"pi(1)", 0, 4},
        {"2 $ 3", 0, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const ExprTree tree = compile(c.text);
        if (c.errorAt != 0)
        {
            // A failed compile returns no tree, so the loop goes on before anything could be
            // evaluated.
            EXPECT_EQ(tree, nullptr);
            EXPECT_EQ(error, c.errorAt);
            continue;
        }
        ASSERT_NE(tree, nullptr) << "error at " << error;
        const double v = evaluateExpression(tree.get());
        // NaN differs even from itself, so these cases need a test of their own. All others are
        // compared exactly.
        if (std::isnan(c.expected))
        {
            EXPECT_TRUE(std::isnan(v)) << v;
        }
        else
        {
            EXPECT_EQ(v, c.expected);
        }
    }
}

TEST_F(Formula, EveryBuiltinIsFoundByName)
{
    const char* names[] = {"abs",    "acos",  "asin", "atan", "atan2", "ceil", "cos",    "cosh",
                           "db_lin", "e",     "exp",  "fac",  "floor", "frac", "lin_db", "ln",
                           "log",    "log10", "ncr",  "npr",  "pi",    "pow",  "round",  "select",
                           "sign",   "sin",   "sinh", "sqrt", "tan",   "tanh"};
    for (const char* name : names)
    {
        const ExprSymbol* s =
            ExprParser::findBuiltin(name, static_cast<std::int32_t>(std::string(name).size()));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_STREQ(s->name, name);
        EXPECT_TRUE(s->pure) << name;
    }
    // Neither a prefix of a built-in nor a built-in with an extra letter may match.
    EXPECT_EQ(ExprParser::findBuiltin("si", 2), nullptr);
    EXPECT_EQ(ExprParser::findBuiltin("sinhh", 5), nullptr);
}

TEST_F(Formula, FoldingLeavesOnlyWhatDependsOnVariablesAndContext)
{
    const ExprTree constant = compile("2 * pi * db_lin(0) + triple 1");
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->kind, ExprKind::Constant);
    // db_lin(0) is 1 and triple 1 is 3, so the whole formula shrinks to 2 * pi + 3 in a single
    // node.
    EXPECT_EQ(constant->value, 2.0 * 3.141592653589793 + 3.0);

    // sin(2*pi*phase)*0.5: the product 2*pi folds, the variable keeps the rest live.
    const ExprTree wave = compile("sin(2*pi*phase)*0.5");
    ASSERT_NE(wave, nullptr);
    // Operators are Function nodes too. The root here is the final multiplication, with the sine
    // as its left child and 0.5 as its right.
    ASSERT_EQ(wave->kind, ExprKind::Function);
    const ExprNode* sine = wave->children[0].get();
    EXPECT_EQ(wave->children[1]->kind, ExprKind::Constant);
    ASSERT_EQ(sine->kind, ExprKind::Function);
    const ExprNode* product = sine->children[0].get();
    // Multiplication groups from the left, so 2*pi forms a node of its own and can fold before
    // phase joins in.
    EXPECT_EQ(product->children[0]->kind, ExprKind::Constant);
    EXPECT_EQ(product->children[0]->value, 2.0 * 3.141592653589793);
    EXPECT_EQ(product->children[1]->kind, ExprKind::Variable);

    // A context function is called at every evaluation, even with constant arguments,
    // and variables are read when evaluated, not when compiled.
    const ExprTree live = compile("count(1 + 1) + x");
    ASSERT_NE(live, nullptr);
    // Compiling must not run the context function, even though its argument 1 + 1 is constant.
    EXPECT_EQ(counter.calls, 0);
    // The argument is 2, the function adds 100 and x adds 0.5. With x at 10 the same tree gives
    // 112.
    EXPECT_EQ(evaluateExpression(live.get()), 102.5);
    x = 10.0;
    EXPECT_EQ(evaluateExpression(live.get()), 112.0);
    EXPECT_EQ(counter.calls, 2);

    // Unfolded and folded trees agree.
    const ExprTree unfolded = compile("sin(2*pi*phase)*0.5", false);
    EXPECT_EQ(evaluateExpression(unfolded.get()), evaluateExpression(wave.get()));
}

TEST_F(Formula, ContextFunctionsGetTheirContextAndArgumentsInOrder)
{
    const ExprTree tree = compile("seven(1, 2, 3, 4, 5, 6, x)");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(evaluateExpression(tree.get()), -1.0);
    // The last entry is the value of x at evaluation time, placed seventh to prove that a full
    // argument list arrives in order.
    const double expected[7] = {1, 2, 3, 4, 5, 6, 0.5};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(counter.last[i], expected[i]) << i;

    // The caller's table is searched before the built-ins.
    ExprSymbol shadow[] = {ExprSymbol::makeFunction("sin", &triple, true)};
    std::int32_t at = 0;
    const ExprTree shadowed = compileExpression("sin 2", shadow, 1, at);
    ASSERT_NE(shadowed, nullptr);
    EXPECT_EQ(evaluateExpression(shadowed.get()), 6.0);
}

// Deep input has to end in a compile error and not in an exhausted call stack. Three shapes are
// tried: nested parentheses, a long sum that grows the tree to the left, and a chain of powers
// that grows it to the right.
TEST_F(Formula, NestingBeyondTheEvaluatorsReachIsACompileError)
{
    const auto nested = [](int levels) { return std::string(levels, '(') + "x" + std::string(levels, ')'); };
    const auto chain = [](int terms)
    {
        std::string s = "x";
        for (int i = 1; i < terms; ++i)
            s += "+x";
        return s;
    };
    EXPECT_NE(compile(nested(40).c_str()), nullptr);
    EXPECT_EQ(compile(nested(100000).c_str()), nullptr);
    // The failure is reported from inside the text, at the point where the nesting became too
    // deep, not at its first character.
    EXPECT_GT(error, 1);
    // Two hundred terms are still accepted, so a lower limit would turn away sums that compile
    // now.
    EXPECT_NE(compile(chain(200).c_str()), nullptr);
    EXPECT_EQ(compile(chain(100000).c_str()), nullptr);
    std::string powers = "x";
    for (int i = 0; i < 1000; ++i)
        powers += "^x";
    EXPECT_EQ(compile(powers.c_str()), nullptr);
}

TEST_F(Formula, EvaluationAllocatesNothing)
{
    const ExprTree tree = compile("sin(2*pi*phase)*0.5 + select((x > 0), fac(x), count(x))");
    ASSERT_NE(tree, nullptr);
    double sum = 0.0;
    // Counting starts after the compile, which builds the tree on the heap. No assertion stands
    // inside the loop, because one could allocate and spoil the count.
    AM_AllocationCounter::begin();
    for (int i = 0; i < 2048; ++i)
    {
        phase = i / 2048.0;
        sum += evaluateExpression(tree.get());
    }
    EXPECT_EQ(AM_AllocationCounter::end(), 0);
    EXPECT_TRUE(std::isfinite(sum));
}
} // namespace
