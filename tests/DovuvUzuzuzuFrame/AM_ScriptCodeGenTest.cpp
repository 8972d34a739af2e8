/*
 * Checks which ByteCodes the script compiler writes for small statements and what values these
 * leave in the script's variables. Each test compiles sections on a ScriptRig, and emitted() picks
 * out the codes that one section added to the machine, so tests can count them or compare their
 * order. The last test leaves the codes aside and compares the results of random expressions with
 * a small evaluator written here.
 */
#include "AM_ScriptTestRig.h"

#include "DovuvUzuzuzuFrame/AM_ScriptMachine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Emitted
{
    int opcode;
    int32_t operand;
};

// Compiles and runs one section; answers the ByteCodes it wrote.
std::vector<Emitted> emitted(ScriptRig& rig, const std::string& text)
{
    // New codes are appended at the InstructionPointer, so the range from its old to its new value
    // belongs to this section alone.
    int start = rig.machine->InstructionPointer;
    rig.section(text + " ?>");
    std::vector<Emitted> out;
    for (int k = start; k < rig.machine->InstructionPointer; ++k)
        out.push_back({rig.machine->code[k].opcode, rig.machine->code[k].intOperand()});
    return out;
}

int countOf(const std::vector<Emitted>& code, int opcode)
{
    int n = 0;
    for (auto& e : code)
        n += e.opcode == opcode;
    return n;
}

// Answers the position within the section, or -1 if the opcode doesn't occur.
int firstOf(const std::vector<Emitted>& code, int opcode)
{
    for (size_t k = 0; k < code.size(); ++k)
        if (code[k].opcode == opcode) return static_cast<int>(k);
    return -1;
}

TEST(AM_ScriptCodeGen, OperationKindFollowsTheLeftOperand)
{
    ScriptRig rig;
    // Variables stay known to later sections of the same rig. Declaring them up front keeps their
    // codes out of the counts below.
    rig.section("int x; float y; float v; int a; int b; float p; float q; ?>");
    EXPECT_EQ(countOf(emitted(rig, "x = 3 * 0.5;"), 44), 1); // "i*f"
    EXPECT_EQ(countOf(emitted(rig, "y = 0.5 * 3;"), 43), 1); // "f*i"
    EXPECT_EQ(countOf(emitted(rig, "y = 2 + y;"), 56), 1);   // "i+f"
    EXPECT_EQ(countOf(emitted(rig, "x = 2 + 3;"), 54), 1);   // "i+i"
}

TEST(AM_ScriptCodeGen, PrefixesFoldIntoConstants)
{
    ScriptRig rig;
    rig.section("float y; float v = 2; ?>");
    // A minus before a constant becomes part of the constant, so code 29 is missing here; before a
    // variable it has to be carried out at run time.
    auto folded = emitted(rig, "y = -2.5;");
    EXPECT_EQ(countOf(folded, 29), 0);
    EXPECT_FLOAT_EQ(rig.f("y"), -2.5f);
    auto onVariable = emitted(rig, "y = -v;");
    EXPECT_EQ(countOf(onVariable, 29), 1);
    // A prefix ++ on a variable changes and stores it before the rest of the statement.
    auto inc = emitted(rig, "y = ++v * 10;");
    // v goes from 2 to 3 first, so the product is 3 * 10 = 30.
    EXPECT_EQ(countOf(inc, 25), 1);
    EXPECT_FLOAT_EQ(rig.f("v"), 3.0f);
    EXPECT_FLOAT_EQ(rig.f("y"), 30.0f);
}

TEST(AM_ScriptCodeGen, ChainedAssignmentStoresOnlyTheFirst)
{
    ScriptRig rig;
    rig.section("int a; int b = 9; ?>");
    const int32_t indexA = rig.var("a")->index;
    auto code = emitted(rig, "a = b = 5;");
    for (auto& e : code)
    {
        // Each code 18 must carry a's index. None may refer to b, which keeps its 9.
        if (e.opcode == 18)
        {
            EXPECT_EQ(e.operand, indexA);
        }
    }
    EXPECT_EQ(countOf(code, 18), 2);
    EXPECT_EQ(rig.i("a"), 5);
    EXPECT_EQ(rig.i("b"), 9);
}

TEST(AM_ScriptCodeGen, PostfixStoresAfterEverythingElse)
{
    ScriptRig rig;
    rig.section("float p = 1; float q; ?>");
    auto code = emitted(rig, "q = p++ * 10;");
    int assign = firstOf(code, 125);
    int post = firstOf(code, 121);
    // firstOf() gives -1 for a missing code, which would pass the order check below, so both must
    // be found first.
    ASSERT_GE(assign, 0);
    ASSERT_GE(post, 0);
    EXPECT_LT(assign, post);
    EXPECT_FLOAT_EQ(rig.f("q"), 10.0f);
    EXPECT_FLOAT_EQ(rig.f("p"), 2.0f);
}

TEST(AM_ScriptCodeGen, LevelsReduceTightestFirst)
{
    ScriptRig rig;
    rig.section("int a = 1; int b = 2; int c = 3; int r; ?>");
    auto code = emitted(rig, "r = a + b * c;");
    EXPECT_LT(firstOf(code, 42), firstOf(code, 54));
    // 1 + 2 * 3 is 7; adding first would give 9.
    EXPECT_EQ(rig.i("r"), 7);
}

TEST(AM_ScriptCodeGen, CallsKeepTheCallersRegisters)
{
    ScriptRig rig;
    rig.section("float id(float v) { return v; } float r = 1.5 + id(2) * id(3); ?>");
    // 1.5 has to survive both calls, and the result of id(2) the call of id(3): 1.5 + 2 * 3 = 7.5.
    EXPECT_FLOAT_EQ(rig.f("r"), 7.5f);
    rig.section("int k = 2; float s = sin(0) + k * (1 + id(4)); ?>");
    EXPECT_FLOAT_EQ(rig.f("s"), 10.0f);
}

// Random int expressions against an evaluator of the language's rules: levels from tightest
// (multiplicative) to loosest (comparisons), left to right within a level, prefix minus on
// constants and parentheses, division that never traps, and the store passing through float.
class Reference
{
public:
    explicit Reference(const std::string& text) : s(text) {}
    int32_t parse() { return compare(); }

private:
    const std::string& s;
    size_t p = 0;

    void blanks()
    {
        while (p < s.size() && s[p] == ' ')
            ++p;
    }
    // Sums and products are formed in 64 bits and cut to the low 32, so 2147483647 + 1 becomes
    // -2147483648 without signed overflow.
    static int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
    int32_t primary()
    {
        blanks();
        // Parentheses start again at the loosest level. The closing one is skipped unchecked, as
        // randomExpression() writes them in pairs.
        if (s[p] == '(')
        {
            ++p;
            int32_t v = compare();
            blanks();
            ++p; // ')'
            return v;
        }
        if (s[p] == '-')
        {
            ++p;
            return wrap(-static_cast<int64_t>(primary()));
        }
        int32_t v = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9')
            v = v * 10 + (s[p++] - '0');
        return v;
    }
    int32_t mul()
    {
        int32_t v = primary();
        for (;;)
        {
            blanks();
            if (p < s.size() && (s[p] == '*' || s[p] == '/'))
            {
                char op = s[p++];
                int32_t r = primary();
                if (op == '*')
                    v = wrap(static_cast<int64_t>(v) * r);
                else
                    v = r == 0 ? 0 : (r == -1 ? wrap(-static_cast<int64_t>(v)) : v / r);
            }
            else
                return v;
        }
    }
    int32_t add()
    {
        int32_t v = mul();
        for (;;)
        {
            blanks();
            if (p < s.size() && (s[p] == '+' || (s[p] == '-')))
            {
                // Only the minus between operands gets here; a prefix one is taken by primary().
                // "3 - -6" thus gives 9.
                char op = s[p++];
                int32_t r = mul();
                v = op == '+' ? wrap(static_cast<int64_t>(v) + r) : wrap(static_cast<int64_t>(v) - r);
            }
            else
                return v;
        }
    }
    // All comparisons share one level, so "2 == 2 > 0" is (2 == 2) > 0 and gives 1, whereas C++
    // would compare 2 with 2 > 0 and give 0.
    int32_t compare()
    {
        int32_t v = add();
        for (;;)
        {
            blanks();
            if (p + 1 < s.size() && s[p] == '=' && s[p + 1] == '=')
            {
                p += 2;
                v = v == add() ? 1 : 0;
            }
            else if (p < s.size() && s[p] == '<')
            {
                ++p;
                v = v < add() ? 1 : 0;
            }
            else if (p < s.size() && s[p] == '>')
            {
                ++p;
                v = v > add() ? 1 : 0;
            }
            else
                return v;
        }
    }
};

std::string randomExpression(std::mt19937& rng, int depth)
{
    std::uniform_int_distribution<int> pick(0, 9);
    std::string s;
    int terms = 1 + pick(rng) % 4;
    static const char* const ops[] = {" + ", " - ", " * ", " / ", " < ", " > ", " == "};
    for (int t = 0; t < terms; ++t)
    {
        // The blanks around the operators keep a minus and a negative constant apart, so "--"
        // never appears.
        if (t > 0) s += ops[pick(rng) % 7];
        int kind = pick(rng);
        // The depth limit ends the recursion; from depth 3 on only constants are added.
        if (kind < 2 && depth < 3)
            s += "(" + randomExpression(rng, depth + 1) + ")";
        else if (kind == 2)
            s += "-" + std::to_string(pick(rng) * 3);
        else
            s += std::to_string(pick(rng) * 7 % 23);
    }
    return s;
}

TEST(AM_ScriptCodeGen, RandomExpressionsMatchTheLanguageRules)
{
    // The fixed seed repeats the same expressions on every run with the same standard library.
    std::mt19937 rng(20261221);
    for (int n = 0; n < 400; ++n)
    {
        std::string expr = randomExpression(rng, 0);
        ScriptRig rig;
        rig.section("int r = " + expr + "; ?>");
        ASSERT_EQ(rig.lastError(), 0) << expr;
        int32_t v = Reference(expr).parse();
        // The expected value takes the same way through float. Beyond 2^24 this can round:
        // 16777217 is stored as 16777216.
        int32_t stored = AM_ScriptMachine::toInt(static_cast<float>(v));
        EXPECT_EQ(rig.i("r"), stored) << expr;
    }
}
} // namespace
