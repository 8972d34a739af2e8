#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

// The formula language of the wave script's Wave, Spectrum and Phase commands.
//
// A formula is compiled once per command into a tree of ExprNodes over doubles and then
// evaluated per sample or per spectral bin, up to 2 x 2048 times a frame for 256 frames.
// So everything costly happens at compile time: names are resolved to addresses and entry
// points, pure sub-trees with constant arguments are folded into constants, and an
// evaluation is a walk over the tree that reads variables through their addresses and
// never allocates, looks anything up or fails. Domain errors come out as NaN or infinity,
// which the caller checks.
//
// The caller hands in a symbol table of its variables (doubles it updates between
// evaluations) and context functions (called with the caller's context pointer first);
// the language adds 30 built-in pure functions and constants. Names are lower case:
// a-z first, then a-z, 0-9 and "_".
//
// Compile errors are only a position in the text (1-based from the start, never 0);
// the script turns it into its own message. Formulas too deeply nested for the evaluator's
// recursion are refused the same way, so no text can exhaust the stack.

// Entry points of any arity are stored erased and called through their own type again.
using ExprFunction = void (*)();

enum class ExprKind : std::uint8_t
{
    Constant,
    Variable,
    Function,
    ContextFunction,
};

struct ExprSymbol
{
    static constexpr std::int32_t kMaxArity = 7;

    const char* name = nullptr;
    ExprKind kind = ExprKind::Variable;
    std::int32_t arity = 0;
    bool pure = false; // the result depends on the arguments only
    double* variable = nullptr;
    ExprFunction function = nullptr;
    void* context = nullptr;

    static ExprSymbol makeVariable(const char* name, double* address)
    {
        ExprSymbol s;
        s.name = name;
        s.variable = address;
        return s;
    }
    template <class... A>
    static ExprSymbol makeFunction(const char* name, double (*f)(A...), bool pure)
    {
        static_assert(sizeof...(A) <= kMaxArity && (std::is_same_v<A, double> && ...));
        ExprSymbol s;
        s.name = name;
        s.kind = ExprKind::Function;
        s.arity = sizeof...(A);
        s.pure = pure;
        s.function = reinterpret_cast<ExprFunction>(f);
        return s;
    }
    template <class... A>
    static ExprSymbol makeContextFunction(const char* name, double (*f)(void*, A...), void* context)
    {
        static_assert(sizeof...(A) <= kMaxArity && (std::is_same_v<A, double> && ...));
        ExprSymbol s;
        s.name = name;
        s.kind = ExprKind::ContextFunction;
        s.arity = sizeof...(A);
        s.function = reinterpret_cast<ExprFunction>(f);
        s.context = context;
        return s;
    }
};

struct ExprNode
{
    ExprKind kind = ExprKind::Constant;
    std::int32_t arity = 0;
    bool pure = false;
    std::int32_t depth = 1; // levels of the tree below and including this node
    double value = 0.0;
    const double* variable = nullptr;
    ExprFunction function = nullptr;
    void* context = nullptr;
    std::unique_ptr<ExprNode> children[ExprSymbol::kMaxArity];
};

using ExprTree = std::unique_ptr<ExprNode>;

class ExprParser
{
public:
    enum class Token : std::uint8_t
    {
        End,
        Number,
        Variable,
        Function,
        Plus,
        Minus,
        Times,
        Divide,
        Remainder,
        Power,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Equal,
        NotEqual,
        Open,
        Close,
        Comma,
        Error,
    };

    // Deeper trees or bracket nesting are refused as compile errors.
    static constexpr std::int32_t kMaxDepth = 256;
    static constexpr std::int32_t kMaxNesting = 64;

    ExprParser(const char* text, const ExprSymbol* symbols, std::int32_t symbolCount);

    void nextToken();
    // A whole list; null on an error, which errorPosition then locates.
    ExprTree parseList();
    std::int32_t errorPosition() const;

    Token token = Token::End;
    double number = 0.0;
    const ExprSymbol* symbol = nullptr;

    // Reads a number at p and moves p past it; the value is rounded to single precision.
    static double parseNumber(const char*& p);
    // A built-in by name, or null.
    static const ExprSymbol* findBuiltin(const char* name, std::int32_t length);

private:
    ExprTree parseComparison();
    ExprTree parseSum();
    ExprTree parseTerm();
    ExprTree parseFactor();
    ExprTree parsePower(bool& negated);
    ExprTree parseBase();
    ExprTree parseCall(const ExprSymbol& s);
    ExprTree call(ExprFunction f, std::int32_t arity, ExprTree* args);
    bool expect(Token t);

    const char* text;
    const char* pos;
    const ExprSymbol* symbols;
    std::int32_t symbolCount;
    std::int32_t nesting = 0;
};

// The tree of a formula, folded unless asked not to; null with errorPosition set when the
// text is no formula.
ExprTree compileExpression(const char* text, const ExprSymbol* symbols, std::int32_t symbolCount,
                           std::int32_t& errorPosition, bool fold = true);

double evaluateExpression(const ExprNode* node);
void foldConstants(ExprNode* node);
void freeExpression(ExprTree& node);
void freeExpressionChildren(ExprNode* node);
