/*
 * Compiles formula text into a tree of nodes and evaluates that tree to a double. The parser keeps
 * one token of lookahead and has one method per precedence level; operators and calls go through
 * call(), which builds the node and enforces the depth limit. A null tree means failure and passes
 * up until compileExpression turns it into a position in the text. Functions and operators alike
 * are stored under one erased pointer type, so a node's kind and arity must match the real
 * signature that evaluateExpression casts back to. Folding runs the same evaluator over pure nodes
 * with constant arguments.
 */
#include "DovuvUzuzuzuFrame/WaveScriptExpression.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kU32Max = 4294967295.0;

using Fn0 = double (*)();
using Fn1 = double (*)(double);
using Fn2 = double (*)(double, double);
using Fn3 = double (*)(double, double, double);
using Fn4 = double (*)(double, double, double, double);
using Fn5 = double (*)(double, double, double, double, double);
using Fn6 = double (*)(double, double, double, double, double, double);
using Fn7 = double (*)(double, double, double, double, double, double, double);
using Cx0 = double (*)(void*);
using Cx1 = double (*)(void*, double);
using Cx2 = double (*)(void*, double, double);
using Cx3 = double (*)(void*, double, double, double);
using Cx4 = double (*)(void*, double, double, double, double);
using Cx5 = double (*)(void*, double, double, double, double, double);
using Cx6 = double (*)(void*, double, double, double, double, double, double);
using Cx7 = double (*)(void*, double, double, double, double, double, double, double);

// Operators are pure functions of the tree like any other, so folding treats them alike.
// clang-format off
double opAdd(double a, double b) { return a + b; }
double opSub(double a, double b) { return a - b; }
double opMul(double a, double b) { return a * b; }
double opDiv(double a, double b) { return a / b; }
// The result takes the sign of a: -7 % 3 is -1.
double opRem(double a, double b) { return std::fmod(a, b); }
double opPow(double a, double b) { return std::pow(a, b); }
double opLess(double a, double b) { return a < b ? 1.0 : 0.0; }
double opLessEqual(double a, double b) { return a <= b ? 1.0 : 0.0; }
double opGreater(double a, double b) { return a > b ? 1.0 : 0.0; }
double opGreaterEqual(double a, double b) { return a >= b ? 1.0 : 0.0; }
double opEqual(double a, double b) { return a == b ? 1.0 : 0.0; }
// With a NaN operand this is 1, while the other comparisons give 0.
double opNotEqual(double a, double b) { return a != b ? 1.0 : 0.0; }
// Both sides have been evaluated by now; the left value is dropped.
double opComma(double, double b) { return b; }
double opNegate(double a) { return -a; }

double fnAbs(double x) { return std::fabs(x); }
double fnAcos(double x) { return std::acos(x); }
double fnAsin(double x) { return std::asin(x); }
double fnAtan(double x) { return std::atan(x); }
double fnAtan2(double y, double x) { return std::atan2(y, x); }
double fnCeil(double x) { return std::ceil(x); }
double fnCos(double x) { return std::cos(x); }
double fnCosh(double x) { return std::cosh(x); }
double fnDbLin(double x) { return std::exp(x * 0.11512925464970228); }
double fnE() { return 2.718281828459045; }
double fnExp(double x) { return std::exp(x); }
double fnFloor(double x) { return std::floor(x); }
double fnFrac(double x) { return x - std::floor(x); }
double fnLinDb(double x)
{
    // Catches zero and negative input too, which log would turn into -infinity or NaN; the limit
    // is where the formula itself reaches about -150. An x of 10 gives about 20.
    return x <= std::exp(-17.269388197455342) ? -150.0 : std::log(x) * 8.685889638065037;
}
double fnLn(double x) { return std::log(x); }
double fnLog10(double x) { return std::log10(x); }
double fnPi() { return 3.141592653589793; }
// Halves go up, also below zero: -2.5 gives -2, where std::round gives -3.
double fnRound(double x) { return std::floor(x + 0.5); }
// The arguments arrive evaluated, so neither branch is skipped; a NaN condition counts as true.
double fnSelect(double c, double a, double b) { return c != 0.0 ? a : b; }
double fnSign(double x) { return x < 0.0 ? -1.0 : 1.0; }
double fnSin(double x) { return std::sin(x); }
double fnSinh(double x) { return std::sinh(x); }
double fnSqrt(double x) { return std::sqrt(x); }
double fnTan(double x) { return std::tan(x); }
double fnTanh(double x) { return std::tanh(x); }
// clang-format on

// Factorial and binomials count in unsigned 32 bits; passing that range is infinity.
double fnFac(double x)
{
    // NaN and out-of-range values must be gone before the cast below, which is undefined for them.
    // The cast drops a fraction: 4.7 counts as 4 and gives 24.
    if (std::isnan(x) || x < 0.0) return kNaN;
    if (x > kU32Max) return kInf;
    const auto n = static_cast<std::uint32_t>(x);
    std::uint64_t c = 1;
    for (std::uint64_t i = 2; i <= n; ++i)
    {
        c *= i;
        // 12! is 479001600 and fits; 13! does not, so the loop ends by then even for a huge n.
        if (c > 0xFFFFFFFFu) return kInf;
    }
    return static_cast<double>(c);
}
double fnNcr(double n, double r)
{
    if (std::isnan(n) || std::isnan(r) || n < 0.0 || r < 0.0 || n < r) return kNaN;
    if (n > kU32Max || r > kU32Max) return kInf;
    const auto N = static_cast<std::uint32_t>(n);
    auto R = static_cast<std::uint32_t>(r);
    // C(n, r) equals C(n, n - r), so the shorter product is taken: 10 over 8 runs as 10 over 2.
    if (R > N / 2) R = N - R;
    // c grows at least twofold a step until it overflows, so this ends within 33 steps.
    std::uint64_t c = 1;
    for (std::uint64_t i = 1; i <= R; ++i)
    {
        // Multiplying first keeps each division exact: 5 over 2 goes 4 / 1 = 4, then 4 * 5 / 2 =
        // 10. Both factors are below 2^32, so the product fits in 64 bits.
        c *= N - R + i;
        if (c > 0xFFFFFFFFu) return kInf;
        c /= i;
    }
    return static_cast<double>(c);
}
double fnNpr(double n, double r)
{
    // n is left to fnNcr, which checks it. The result is r! times n over r: 5 and 2 give 2 * 10 =
    // 20.
    if (std::isnan(r) || r < 0.0) return kNaN;
    const double f = fnFac(r);
    if (std::isinf(f)) return kInf;
    return fnNcr(n, r) * f;
}

// clang-format off
ExprSymbol builtin(const char* name, Fn0 f) { return ExprSymbol::makeFunction(name, f, true); }
ExprSymbol builtin(const char* name, Fn1 f) { return ExprSymbol::makeFunction(name, f, true); }
ExprSymbol builtin(const char* name, Fn2 f) { return ExprSymbol::makeFunction(name, f, true); }
ExprSymbol builtin(const char* name, Fn3 f) { return ExprSymbol::makeFunction(name, f, true); }

// Sorted by name for the bisection in findBuiltin.
const ExprSymbol kBuiltins[] = {
    builtin("abs", fnAbs),       builtin("acos", fnAcos),     builtin("asin", fnAsin),   builtin("atan", fnAtan),
    builtin("atan2", fnAtan2),   builtin("ceil", fnCeil),     builtin("cos", fnCos),     builtin("cosh", fnCosh),
    builtin("db_lin", fnDbLin),  builtin("e", fnE),           builtin("exp", fnExp),     builtin("fac", fnFac),
    builtin("floor", fnFloor),   builtin("frac", fnFrac),     builtin("lin_db", fnLinDb), builtin("ln", fnLn),
    builtin("log", fnLn),        builtin("log10", fnLog10),   builtin("ncr", fnNcr),     builtin("npr", fnNpr),
    builtin("pi", fnPi),         builtin("pow", opPow),       builtin("round", fnRound), builtin("select", fnSelect),
    builtin("sign", fnSign),     builtin("sin", fnSin),       builtin("sinh", fnSinh),   builtin("sqrt", fnSqrt),
    builtin("tan", fnTan),       builtin("tanh", fnTanh),
};
// clang-format on
static_assert(std::size(kBuiltins) == 30);

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool isNameStart(char c)
{
    // Names are lower case only, so "Sin" gives an error token.
    return c >= 'a' && c <= 'z';
}
constexpr bool isNameChar(char c)
{
    return isNameStart(c) || isDigit(c) || c == '_';
}

// Rounds like a float store would, without the undefined conversion of out-of-range values.
double toSingle(double v)
{
    // Halfway between FLT_MAX and 2^128: from here on a float would round to infinity, while a
    // value just above FLT_MAX rounds back to it.
    constexpr double kHalfwayToOverflow = 0x1.ffffffp127;
    if (std::isnan(v)) return v;
    if (std::fabs(v) >= kHalfwayToOverflow) return std::copysign(kInf, v);
    if (std::fabs(v) > FLT_MAX) return std::copysign(static_cast<double>(FLT_MAX), v);
    return static_cast<double>(static_cast<float>(v));
}

template <class F, class... A>
double invoke(ExprFunction f, A... a)
{
    // F must be the exact type the function had before it was erased; calling through another type
    // is undefined.
    return reinterpret_cast<F>(f)(a...);
}
} // namespace

// Reads no token yet: nextToken must run once before the first parse method. The text and the
// table are kept as pointers and must outlive the parser; a null table counts as empty.
ExprParser::ExprParser(const char* t, const ExprSymbol* table, std::int32_t count)
    : text(t), pos(t), symbols(table), symbolCount(table ? count : 0)
{
}

const ExprSymbol* ExprParser::findBuiltin(const char* name, std::int32_t length)
{
    // The name lies inside the formula text and has no terminator of its own, so the length goes
    // along.
    const std::string_view key(name, static_cast<std::size_t>(length));
    const auto* end = std::end(kBuiltins);
    const auto* it = std::lower_bound(std::begin(kBuiltins), end, key,
                                      [](const ExprSymbol& s, std::string_view k) { return s.name < k; });
    // lower_bound gives the first name not below the key, so "ab" lands on "abs" and needs this
    // test.
    return it != end && it->name == key ? it : nullptr;
}

// Moves p past an unsigned number; the parser handles a sign as an operator. 1.25 is 1 plus 25
// times kTenths[2].
double ExprParser::parseNumber(const char*& p)
{
    static constexpr double kTenths[24] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                           1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                           1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23};
    double value = 0.0;
    while (isDigit(*p))
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        // Digits past the 30th cannot change a single-precision result; dropping them keeps
        // a long run from growing the fraction to infinity before it is scaled down.
        double fraction = 0.0;
        std::int32_t n = 0;
        for (; isDigit(*p); ++p)
            if (n < 30)
            {
                fraction = fraction * 10.0 + (*p - '0');
                ++n;
            }
        value += fraction * (n < 24 ? kTenths[n] : std::pow(10.0, -n));
    }
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        const bool negative = *p == '-';
        if (negative) ++p;
        std::int32_t exponent = 0;
        // The cap keeps the exponent from overflowing its 32 bits; 10 to that power is already
        // beyond a double's range.
        for (; isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 100000);
        // Zero is left out because 0 times infinity is NaN: 0e999 stays 0.
        if (exponent != 0 && value != 0.0) value *= std::pow(10.0, negative ? -exponent : exponent);
    }
    return toSingle(value);
}

void ExprParser::nextToken()
{
    while (*pos == ' ' || *pos == '\t' || *pos == '\r' || *pos == '\n')
        ++pos;
    const char c = *pos;
    // pos does not move past the end, so further calls give End again.
    if (c == '\0')
    {
        token = Token::End;
        return;
    }
    if (isDigit(c) || c == '.')
    {
        number = parseNumber(pos);
        token = Token::Number;
        return;
    }
    if (isNameStart(c))
    {
        const char* start = pos;
        while (isNameChar(*pos))
            ++pos;
        const auto length = static_cast<std::int32_t>(pos - start);
        // The caller's symbols are searched first, so one may replace a builtin of the same name;
        // among equals the first wins.
        symbol = nullptr;
        for (std::int32_t i = 0; i < symbolCount && !symbol; ++i)
        {
            const char* name = symbols[i].name;
            if (name && std::strlen(name) == static_cast<std::size_t>(length) &&
                std::memcmp(name, start, length) == 0)
                symbol = &symbols[i];
        }
        if (!symbol) symbol = findBuiltin(start, length);
        if (!symbol)
            token = Token::Error;
        else
            token = symbol->kind == ExprKind::Variable ? Token::Variable : Token::Function;
        return;
    }
    ++pos;
    // Looks one character ahead for the two-character operators. Cases that return leave a
    // following = unread; those that break consume it below.
    const bool equalsFollows = *pos == '=';
    switch (c)
    {
    case '+':
        token = Token::Plus;
        return;
    case '-':
        token = Token::Minus;
        return;
    case '*':
        token = Token::Times;
        return;
    case '/':
        token = Token::Divide;
        return;
    case '%':
        token = Token::Remainder;
        return;
    case '^':
        token = Token::Power;
        return;
    case '(':
        token = Token::Open;
        return;
    case ')':
        token = Token::Close;
        return;
    case ',':
        token = Token::Comma;
        return;
    case '<':
        token = equalsFollows ? Token::LessEqual : Token::Less;
        break;
    case '>':
        token = equalsFollows ? Token::GreaterEqual : Token::Greater;
        break;
    case '=':
        token = equalsFollows ? Token::Equal : Token::Error;
        break;
    case '!':
        token = equalsFollows ? Token::NotEqual : Token::Error;
        break;
    default:
        token = Token::Error;
        return;
    }
    if (equalsFollows) ++pos;
}

// pos already stands behind the last token read, so for "2 $" this is 3. An empty text would give
// 0, which compileExpression uses for success, hence the 1.
std::int32_t ExprParser::errorPosition() const
{
    const auto at = static_cast<std::int32_t>(pos - text);
    return at == 0 ? 1 : at;
}

bool ExprParser::expect(Token t)
{
    if (token != t) return false;
    nextToken();
    return true;
}

// Takes the arguments over and returns null if one is missing, so the binary operators may pass
// their right side unchecked.
ExprTree ExprParser::call(ExprFunction f, std::int32_t arity, ExprTree* args)
{
    auto node = std::make_unique<ExprNode>();
    node->kind = ExprKind::Function;
    node->pure = true;
    node->function = f;
    node->arity = arity;
    for (std::int32_t i = 0; i < arity; ++i)
    {
        if (!args[i]) return nullptr;
        node->depth = std::max(node->depth, args[i]->depth + 1);
        node->children[i] = std::move(args[i]);
    }
    // A long chain such as 1 + 1 + 1 grows deep on the left without any brackets, so the nesting
    // limit does not catch it. This limit bounds the recursion of folding, evaluating and freeing
    // the tree.
    if (node->depth > kMaxDepth) return nullptr;
    return node;
}

namespace
{
template <class F>
ExprFunction erase(F f)
{
    return reinterpret_cast<ExprFunction>(f);
}
} // namespace

// The weakest level: 1, 2, 3 gives 3. Arguments of multi-argument calls are parsed below it, so
// their commas separate.
ExprTree ExprParser::parseList()
{
    ExprTree left = parseComparison();
    while (left && token == Token::Comma)
    {
        nextToken();
        ExprTree args[2] = {std::move(left), parseComparison()};
        left = call(erase(&opComma), 2, args);
    }
    return left;
}

// All six operators share one level and group from the left: 3 > 2 > 1 compares 1 with 1 and gives
// 0.
ExprTree ExprParser::parseComparison()
{
    ExprTree left = parseSum();
    while (left)
    {
        Fn2 op;
        switch (token)
        {
        case Token::Less:
            op = opLess;
            break;
        case Token::LessEqual:
            op = opLessEqual;
            break;
        case Token::Greater:
            op = opGreater;
            break;
        case Token::GreaterEqual:
            op = opGreaterEqual;
            break;
        case Token::Equal:
            op = opEqual;
            break;
        case Token::NotEqual:
            op = opNotEqual;
            break;
        default:
            return left;
        }
        nextToken();
        ExprTree args[2] = {std::move(left), parseSum()};
        left = call(erase(op), 2, args);
    }
    return left;
}

ExprTree ExprParser::parseSum()
{
    ExprTree left = parseTerm();
    while (left && (token == Token::Plus || token == Token::Minus))
    {
        const Fn2 op = token == Token::Plus ? opAdd : opSub;
        nextToken();
        ExprTree args[2] = {std::move(left), parseTerm()};
        left = call(erase(op), 2, args);
    }
    return left;
}

ExprTree ExprParser::parseTerm()
{
    ExprTree left = parseFactor();
    while (left && (token == Token::Times || token == Token::Divide || token == Token::Remainder))
    {
        const Fn2 op = token == Token::Times ? opMul : token == Token::Divide ? opDiv : opRem;
        nextToken();
        ExprTree args[2] = {std::move(left), parseFactor()};
        left = call(erase(op), 2, args);
    }
    return left;
}

ExprTree ExprParser::parseFactor()
{
    // The chain a ^ b ^ c binds from the right; a minus in front of a moves outside it.
    constexpr std::int32_t kMaxChain = 32;
    bool negated = false;
    ExprTree operands[kMaxChain];
    std::int32_t count = 0;
    operands[count++] = parsePower(negated);
    if (!operands[0]) return nullptr;
    while (token == Token::Power)
    {
        if (count == kMaxChain) return nullptr;
        nextToken();
        bool minus = false;
        ExprTree operand = parsePower(minus);
        if (!operand) return nullptr;
        // A sign in an exponent belongs to that operand: 2 ^ -1 is 0.5.
        if (minus)
        {
            ExprTree arg[1] = {std::move(operand)};
            operand = call(erase(&opNegate), 1, arg);
            if (!operand) return nullptr;
        }
        operands[count++] = std::move(operand);
    }
    // Joins the collected operands from the back: 2 ^ 3 ^ 2 first makes 3 ^ 2, then 2 ^ 9 = 512.
    ExprTree result = std::move(operands[--count]);
    while (result && count > 0)
    {
        ExprTree args[2] = {std::move(operands[--count]), std::move(result)};
        result = call(erase(&opPow), 2, args);
    }
    // Applied last, so -2 ^ 2 is -4.
    if (result && negated)
    {
        ExprTree arg[1] = {std::move(result)};
        result = call(erase(&opNegate), 1, arg);
    }
    return result;
}

ExprTree ExprParser::parsePower(bool& negated)
{
    negated = false;
    // A loop, so a long run of signs uses no stack; an even number of minuses cancels out.
    while (token == Token::Plus || token == Token::Minus)
    {
        if (token == Token::Minus) negated = !negated;
        nextToken();
    }
    return parseBase();
}

ExprTree ExprParser::parseBase()
{
    // Brackets and calls recurse; the bound keeps the recursion off the end of the stack.
    if (nesting >= kMaxNesting) return nullptr;
    // Counts the level down again on every return path.
    struct Level
    {
        std::int32_t& n;
        explicit Level(std::int32_t& count) : n(count) { ++n; }
        ~Level() { --n; }
    } level(nesting);

    switch (token)
    {
    case Token::Number:
    {
        auto node = std::make_unique<ExprNode>();
        node->value = number;
        nextToken();
        return node;
    }
    case Token::Variable:
    {
        auto node = std::make_unique<ExprNode>();
        node->kind = ExprKind::Variable;
        // The node keeps the address, not the value: evaluation reads the current value, and the
        // variable must outlive the tree.
        node->variable = symbol->variable;
        nextToken();
        return node;
    }
    case Token::Function:
        // Passes the table entry itself, since nextToken in parseCall changes the symbol member.
        return parseCall(*symbol);
    case Token::Open:
    {
        nextToken();
        ExprTree inner = parseList();
        if (!inner || !expect(Token::Close)) return nullptr;
        return inner;
    }
    default:
        return nullptr;
    }
}

ExprTree ExprParser::parseCall(const ExprSymbol& s)
{
    nextToken();
    ExprTree args[ExprSymbol::kMaxArity];
    if (s.arity == 0)
    {
        // Brackets are optional here: pi and pi() are the same.
        if (token == Token::Open)
        {
            nextToken();
            if (!expect(Token::Close)) return nullptr;
        }
    }
    else if (s.arity == 1)
    {
        // One argument needs no brackets and ends before the next operator: sqrt 4 + 5 is 7. A
        // sign in front goes with the argument.
        bool negated = false;
        args[0] = parsePower(negated);
        if (args[0] && negated)
        {
            ExprTree arg[1] = {std::move(args[0])};
            args[0] = call(erase(&opNegate), 1, arg);
        }
        if (!args[0]) return nullptr;
    }
    else
    {
        if (!expect(Token::Open)) return nullptr;
        for (std::int32_t i = 0; i < s.arity; ++i)
        {
            if (i > 0 && !expect(Token::Comma)) return nullptr;
            // Arguments stop below the comparison level, so a condition needs its own brackets:
            // select((a < b), 1, 2).
            args[i] = parseSum();
            if (!args[i]) return nullptr;
        }
        if (!expect(Token::Close)) return nullptr;
    }
    ExprTree node = call(s.function, s.arity, args);
    if (node)
    {
        // call() marks its node as a pure function, which suits operators; a named call takes its
        // real kind here. A context function is never pure, so folding leaves it for evaluation
        // time.
        node->kind = s.kind == ExprKind::ContextFunction ? ExprKind::ContextFunction : ExprKind::Function;
        node->pure = s.pure && s.kind == ExprKind::Function;
        node->context = s.context;
    }
    return node;
}

ExprTree compileExpression(const char* text, const ExprSymbol* symbols, std::int32_t symbolCount,
                           std::int32_t& errorPosition, bool fold)
{
    errorPosition = 0;
    // A null text counts as empty, which fails to parse at position 1.
    if (!text) text = "";
    ExprParser parser(text, symbols, symbolCount);
    parser.nextToken();
    ExprTree root = parser.parseList();
    // Text left over is an error too: "1 2" parses the 1 and stops at the 2.
    if (!root || parser.token != ExprParser::Token::End)
    {
        errorPosition = parser.errorPosition();
        return nullptr;
    }
    if (fold) foldConstants(root.get());
    return root;
}

// Needs a node, not null. The recursion is bounded by the depth limit set when the tree was built;
// arguments are evaluated from left to right.
double evaluateExpression(const ExprNode* n)
{
    switch (n->kind)
    {
    case ExprKind::Constant:
        return n->value;
    case ExprKind::Variable:
        return *n->variable;
    case ExprKind::Function:
    case ExprKind::ContextFunction:
        break;
    }
    double a[ExprSymbol::kMaxArity];
    for (std::int32_t i = 0; i < n->arity; ++i)
        a[i] = evaluateExpression(n->children[i].get());
    const ExprFunction f = n->function;
    if (n->kind == ExprKind::Function)
    {
        switch (n->arity)
        {
        case 0:
            return invoke<Fn0>(f);
        case 1:
            return invoke<Fn1>(f, a[0]);
        case 2:
            return invoke<Fn2>(f, a[0], a[1]);
        case 3:
            return invoke<Fn3>(f, a[0], a[1], a[2]);
        case 4:
            return invoke<Fn4>(f, a[0], a[1], a[2], a[3]);
        case 5:
            return invoke<Fn5>(f, a[0], a[1], a[2], a[3], a[4]);
        case 6:
            return invoke<Fn6>(f, a[0], a[1], a[2], a[3], a[4], a[5]);
        default:
            return invoke<Fn7>(f, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        }
    }
    void* c = n->context;
    switch (n->arity)
    {
    case 0:
        return invoke<Cx0>(f, c);
    case 1:
        return invoke<Cx1>(f, c, a[0]);
    case 2:
        return invoke<Cx2>(f, c, a[0], a[1]);
    case 3:
        return invoke<Cx3>(f, c, a[0], a[1], a[2]);
    case 4:
        return invoke<Cx4>(f, c, a[0], a[1], a[2], a[3]);
    case 5:
        return invoke<Cx5>(f, c, a[0], a[1], a[2], a[3], a[4]);
    case 6:
        return invoke<Cx6>(f, c, a[0], a[1], a[2], a[3], a[4], a[5]);
    default:
        return invoke<Cx7>(f, c, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    }
}

// Works from the leaves up, so 2 * 3 + 1 becomes 6 + 1 and then 7. A node that must stay still
// gets its arguments folded.
void foldConstants(ExprNode* node)
{
    if (!node || node->kind == ExprKind::Constant || node->kind == ExprKind::Variable) return;
    // Stays true for a function without arguments, so pi folds as well.
    bool allConstant = true;
    for (std::int32_t i = 0; i < node->arity; ++i)
    {
        foldConstants(node->children[i].get());
        allConstant = allConstant && node->children[i]->kind == ExprKind::Constant;
    }
    if (node->kind != ExprKind::Function || !node->pure || !allConstant) return;
    // The value is taken before the children go, because the evaluation reads them.
    node->value = evaluateExpression(node);
    freeExpressionChildren(node);
    node->kind = ExprKind::Constant;
    node->arity = 0;
    // Ancestors that stay keep their old depth, which is then an upper bound.
    node->depth = 1;
    node->function = nullptr;
}

void freeExpression(ExprTree& node)
{
    node.reset();
}

// Empties the child slots but leaves the node itself, which foldConstants goes on to reuse.
void freeExpressionChildren(ExprNode* node)
{
    if (!node) return;
    for (auto& child : node->children)
        child.reset();
}
