/*
 * Translates script text into the byte code of an AM_PScript in a single pass and runs it.
 * compileAndRun() takes one section; compile() sets up a Compiler for a stretch of text, which
 * calls compile() again for nested pieces such as brackets, arguments, conditions and bodies.
 * These instances share the read position, pre-code entries, register counters and code array of
 * the machine, while each has its own mode, start values and item count. Operands and operators
 * collect in the pre-code until a statement or bracket ends and writeLine() is called for them.
 */
#include "DovuvUzuzuzuFrame/AM_MachineCompiler.h"

#include "DovuvUzuzuzuFrame/AM_KeyWordMan.h"
#include "DovuvUzuzuzuFrame/AM_PScriptLog.h"
#include "DovuvUzuzuzuFrame/AM_ScriptCodeGen.h"
#include "DovuvUzuzuzuFrame/AM_ScriptMachine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace AM_Script;
using AM_ScriptCodeGen::emit;
using AM_ScriptCodeGen::emitInt;
using AM_ScriptCodeGen::emitPtr;
using AM_ScriptCodeGen::writeLine;

namespace
{
constexpr int kNameMax = 127;
constexpr int kPathMax = 255;
// Longest step text of a for loop, in characters; keywordFor() copies the step into a buffer of
// this size plus two.
constexpr int kStepMax = 64;

bool isNameStart(char c)
{
    // The cast matters: isalpha() is undefined for a negative char, which a byte above 127 can be.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}
bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isStorable(int t)
{
    // What may stand left of an assignment or take ++ and --: scalars (0, 1), array elements (2,
    // 3) and object properties (8, 9). Number constants, whole arrays and call results are
    // refused.
    return (t >= 0 && t <= 3) || t == 8 || t == 9;
}

// Counts one level of compile() for as long as it lives, so an early error return lowers the count
// as well. compile() tests the count before it builds the guard, which bounds the recursion for
// deeply nested text.
struct DepthGuard
{
    AM_PScript& m;
    explicit DepthGuard(AM_PScript& machine) : m(machine) { ++m.compileDepth; }
    ~DepthGuard() { --m.compileDepth; }
};

// With a keyword manager its answer alone decides. The built-in rows are searched just when there
// is none, up to the row whose handler is null.
const AM_FunctionRecord* lookupFunction(AM_PScript& m, const char* name)
{
    if (m.keyWords) return m.keyWords->findFunction(name);
    for (const AM_FunctionRecord* row = AM_ScriptMachine::builtinFunctions(); row->handler; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

// One instance compiles one piece and ends at the character its mode waits for. The handlers
// answer 0 to read on, 1 when the piece is complete and a negative code on an error, which the
// enclosing instances hand up unchanged.
class Compiler
{
public:
    Compiler(AM_PScript& machine, const char* source, int mode, AM_ResultRecord* record)
        : m(machine), text(source), mode(mode), result(record)
    {
    }

    int run();

private:
    AM_PScript& m;
    const char* text;
    int mode;
    // Where the value of the piece goes. RegisterType asks for a float (0) or an integer (1), -1
    // leaves the choice open, and the caller reads Register back afterwards. For an argument list
    // it points to one record per argument. Null means that no value is wanted.
    AM_ResultRecord* result;

    // Entries below startPointer belong to the enclosing expression. writeLine() gets this index
    // so that a bracket turns just its own entries into code.
    int startPointer = 0;
    int startPos = 0;
    int scopeAtEntry = 0;
    int items = 0;

    int declType = -1; // 0 float, 1 int, 2 string
    // Set by a type word and kept over commas, so that in 'int a, b;' the second name gets the
    // same type; '=' or ';' clears it.
    bool declPending = false;
    bool prefixInc = false;
    // Set by keywordIf() so that keywordElse() can refuse an else without an if before it.
    // elseRegister names the register that tells whether the if body ran.
    bool elseAllowed = false;
    int elseRegister = 0;
    bool listOpened = false;

    AM_PreCode& cur() { return m.preCode[m.PrePointer]; }
    // Type 25 marks an entry without an operand; an operator that meets it has nothing on its
    // left.
    bool curEmpty() { return cur().type == 25; }
    bool statementEmpty() { return m.PrePointer == startPointer && curEmpty(); }
    char at(int pos) const { return text[pos]; }
    char peek() const { return text[m.readPos]; }
    char peek2() const { return text[m.readPos] ? text[m.readPos + 1] : '\0'; }
    int consumed() const { return m.readPos - startPos; }

    void openNext()
    {
        ++m.PrePointer;
        cur().clear();
    }
    // Register numbering starts again at 0 after each statement, so a later statement may
    // overwrite a value that an earlier one left in a register. keywordIf() allows for this by
    // loading its register anew after the body.
    void resetStatement()
    {
        for (int k = 0; k <= m.PrePointer && k < kPreCodeSize + 8; ++k)
            m.preCode[k].clear();
        m.PrePointer = 0;
        m.f_ix = 0;
        m.i_ix = 0;
        declType = -1;
        declPending = false;
        prefixInc = false;
        elseAllowed = false;
    }
    // A scope is one statement or one block in braces. With the counter at 3 on entry, a '{'
    // raises it to 4, the ';' inside then do not end the piece, and the matching '}' brings it
    // back to 3 and does. Without a brace the first ';' already ends it.
    bool scopeComplete() const
    {
        return mode == AM_MachineCompiler::Compile_Scope && scopeCounter(m) == scopeAtEntry;
    }

    // Compiles a nested piece from the shared read position on. On success m.readPos stands behind
    // what the piece consumed, so the caller simply reads on.
    int sub(int subMode, AM_ResultRecord* record)
    {
        return AM_MachineCompiler::compile(&m, text, subMode, record);
    }
    // Accepts '(' directly or after exactly one space; with two spaces or a tab in between the
    // answer is false. With consume set, the space and the bracket are skipped too.
    bool followedByParen(bool consume)
    {
        if (peek() == '(')
        {
            if (consume) ++m.readPos;
            return true;
        }
        if (peek() == ' ' && peek2() == '(')
        {
            if (consume) m.readPos += 2;
            return true;
        }
        return false;
    }
    // Whether the next word (after blanks and line ends) is "else"; nothing is consumed.
    bool elseFollows() const
    {
        int p = m.readPos;
        while (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r')
            ++p;
        return std::strncmp(text + p, "else", 4) == 0 && !isNameChar(text[p + 4]);
    }

    int onName(char first);
    int onNumber(char first);
    int onOperator(char c);
    int objectPath(std::string path);
    int declare(const char* name);
    int call(const char* name, const AM_FunctionRecord* fn);
    int defineFunction(const char* name);
    int argumentList(const char* signature, int count, bool methodKinds, int* F, int* I);

    // The register a function's or method's result goes to, with the code that calls it.
    struct ResultRegister
    {
        int reg, kind, opcode, type;
    };
    // Takes the next float ('F') or integer ('I') register after the arguments F and I for
    // a result of that type; any other result type takes nothing and answers false.
    bool takeResultRegister(char resultType, int F, int I, bool method, ResultRegister* r)
    {
        if (resultType == 'F')
        {
            *r = {F, method ? 10 : 12, method ? 171 : 169, 14};
            // The result takes the register of the first argument of its type: with that argument
            // in register 2 the result lands in 2 and the next free register is 3.
            m.f_ix = F + 1;
        }
        else if (resultType == 'I')
        {
            *r = {I, method ? 11 : 13, method ? 172 : 170, 15};
            m.i_ix = I + 1;
        }
        else
            return false;
        return true;
    }
    // The pre-code entry now stands for the call's result in its register.
    void setResult(const ResultRegister& r)
    {
        AM_PreCode& e = cur();
        e.clear();
        e.type = static_cast<uint8_t>(r.type);
        e.Register = static_cast<uint8_t>(r.reg);
    }
    int keywordIf();
    int keywordElse();
    int keywordFor();
    int statementEnd();
    int closeParen();
};

int Compiler::run()
{
    startPointer = m.PrePointer;
    startPos = m.readPos;
    scopeAtEntry = scopeCounter(m);
    // itemCount is shared and nested pieces overwrite it, so each instance counts in items and
    // publishes the number when it ends.
    m.itemCount = 0;
    if (mode == AM_MachineCompiler::kSection)
    {
        // A section starts afresh, whatever state an earlier one stopped in; nested pieces must
        // leave these values alone, because their caller is in the middle of using them.
        m.PrePointer = 0;
        startPointer = 0;
        m.f_ix = m.i_ix = 0;
        m.definingFunction = nullptr;
        m.inFunctionDefinition = 0;
        m.breakAllowed = 0;
    }

    while (peek() != '\0')
    {
        if (m.codeFull) return AM_MachineCompiler::kErrCodeFull;
        // Tested before each character, because openNext() and takeResultRegister() do not check
        // the limits themselves.
        if (m.PrePointer >= kPreCodeSize) return -34;
        if (m.i_ix >= kRegisterCount) return -35;
        if (m.f_ix >= kRegisterCount) return -36;

        char c = text[m.readPos++];
        char nx = peek();
        unsigned char uc = static_cast<unsigned char>(c);
        // Such a character is logged but not refused here; it still goes to the handlers below.
        if ((uc < 32 && c != '\t' && c != '\n' && c != '\r') || uc >= 128)
            AM_PScriptLog::log("Ouch, read character %d on line %d\n", static_cast<int>(uc), m.line);
        // A run of blanks shrinks to its last one, and a tab then counts as a space.
        if (isBlank(c) && isBlank(nx)) continue;
        if (c == '\t') c = ' ';

        int r;
        if (isNameStart(c))
            r = onName(c);
        else if (isDigit(c) || (c == '.' && isDigit(nx)))
            r = onNumber(c);
        else
            r = onOperator(c);
        if (r < 0) return r;
        if (r == 1) return consumed();
        if (m.codeFull) return AM_MachineCompiler::kErrCodeFull;
    }
    if (mode == AM_MachineCompiler::kIndex || mode == AM_MachineCompiler::kInitialiserList)
        m.itemCount = items;
    return consumed();
}

// ---- names

int Compiler::onName(char first)
{
    char name[kNameMax + 1];
    int len = 0;
    name[len++] = first;
    while (isNameChar(peek()))
    {
        // A longer name is read to its end, but just its first 127 characters count, so two names
        // that differ after that are the same name.
        if (len < kNameMax) name[len++] = peek();
        ++m.readPos;
    }
    name[len] = '\0';

    // An object path: a '.' after the name, or after the bracket that follows it.
    bool path = peek() == '.';
    // In 'a[i].b' the scan runs from '[' to the matching ']', and the '.' behind it makes this a
    // path. In 'a[i] + c.d' a space follows the bracket, so a is looked up as a plain name.
    if (!path && peek() == '[')
    {
        int depth = 0;
        int p = m.readPos;
        // An index ends within its statement; stopping at ';' keeps a long unbalanced text
        // from being scanned again for every name in it.
        for (; text[p] && text[p] != ';'; ++p)
        {
            if (text[p] == '[')
                ++depth;
            else if (text[p] == ']' && --depth == 0)
                break;
        }
        path = text[p] == ']' && text[p + 1] == '.';
    }
    if (path) return objectPath(name);

    int32_t typeCode;
    if (parseTypeWord(name, &typeCode))
    {
        // A type word must open the statement and have a blank behind it. A type with another code
        // leaves declType unchanged; at the start of a statement that is -1, which declare()
        // refuses with -14.
        if (!statementEmpty()) return -2;
        if (!isBlank(peek())) return -4;
        if (typeCode == 0)
            declType = 0;
        else if (typeCode == 1)
            declType = 1;
        else if (typeCode == 3)
            declType = 2;
        if (mode == AM_MachineCompiler::Compile_FunctionArgs)
            AM_PScriptLog::log("found function Arg %d\n", m.definingFunction ? m.definingFunction->count : 0);
        declPending = true;
        return 0;
    }

    if (AM_Variable* v = findVisibleVariable(&m, name))
    {
        // A name that is still visible cannot be declared again.
        if (declPending) return -3;
        AM_PreCode& e = cur();
        if (v->type == kFloatArray || v->type == kIntArray)
        {
            if (peek() == '[')
            {
                ++m.readPos;
                // The index is compiled first and ends up in an integer register; the entry then
                // holds the array together with that register. cur() is fetched again afterwards,
                // because the nested piece works in the same pre-code.
                AM_ResultRecord r{1, 0};
                int rc = sub(AM_MachineCompiler::kIndex, &r);
                if (rc < 0) return rc;
                AM_PScriptLog::log("PrePointer after Arrayauswertung: %d, i_ix: %d r.Register: %d\n",
                                   m.PrePointer, m.i_ix, r.Register);
                AM_PreCode& el = cur();
                el.clear();
                el.type = static_cast<uint8_t>(v->type == kFloatArray ? 2 : 3);
                el.setPtr(v);
                el.indexRegister = static_cast<uint8_t>(r.Register);
                return 0;
            }
            // Without an index, an array is accepted just as a call argument.
            if (mode != AM_MachineCompiler::kArgumentList) return -23;
            e.clear();
            e.type = static_cast<uint8_t>(v->type == kFloatArray ? 4 : 5);
            e.setPtr(v);
            return 0;
        }
        // An opcode already in the entry is kept, except for the 2 that declare() leaves as its
        // mark. That one must go back to 0, because the end of a statement looks for 0 to find an
        // operand still without an operator.
        uint8_t keep = e.opcode;
        e.clear();
        e.opcode = keep == 2 ? 0 : keep;
        e.type = static_cast<uint8_t>(v->type);
        e.setPtr(v);
        return 0;
    }

    // The position of a word in this list is its case number below, so both must change together.
    static const char* const keywords[] = {"return", "else", "if", "for", "break"};
    for (int k = 0; k < 5; ++k)
    {
        if (std::strcmp(name, keywords[k]) != 0) continue;
        if (prefixInc) return -45;
        if (!statementEmpty()) return -46;
        switch (k)
        {
        case 0: // return
        {
            if (!m.inFunctionDefinition) return -74;
            if (!result) return -75;
            // The value is compiled as a statement of its own into the function's result record,
            // and the return follows it in the code. The nested piece has already consumed the
            // ';', so the end of the scope is tested here, for instance when the return is the
            // whole body of an if.
            int rc = sub(AM_MachineCompiler::Compile_Scope, result);
            if (rc < 0) return rc;
            emit(m, 16, 0, 0, 8);
            if (scopeComplete())
            {
                AM_PScriptLog::log("returning from Compile_Scope after RETURN(); in line %d\n", m.line);
                return 1;
            }
            return 0;
        }
        case 1:
            return keywordElse();
        case 2:
            return keywordIf();
        case 3:
            elseAllowed = false;
            return keywordFor();
        case 4:
        {
            elseAllowed = false;
            if (mode != AM_MachineCompiler::Compile_Scope) return -62;
            if (!m.breakAllowed) return -73;
            int p = m.readPos;
            if (text[p] == ' ') ++p;
            // The ';' is checked but stays unread, so that statementEnd() can end a scope made of
            // this one statement. The record gets kind 25 as a mark and no distance yet;
            // keywordFor() fills that in once the exit of the loop is known.
            if (text[p] != ';' || text[p + 1] == ';') return -61;
            emit(m, 25, 0, 0, 4);
            return 0;
        }
        }
    }
    elseAllowed = false;

    if (followedByParen(false))
    {
        // A known name is treated as a call even behind a type word, so an existing function is
        // not defined a second time. An unknown name with a type before it starts a definition.
        const AM_FunctionRecord* fn = lookupFunction(m, name);
        if (fn) return call(name, fn);
        if (declPending) return defineFunction(name);
        return -63;
    }
    if (declPending) return declare(name);
    return 0;
}

int Compiler::declare(const char* name)
{
    if (declType < 0) return -14;
    if (prefixInc) return -44;
    int32_t count = 0;
    bool array = false;
    if (peek() == '[')
    {
        if (mode == AM_MachineCompiler::Compile_FunctionArgs) return -71;
        array = true;
        ++m.readPos;
        while (isBlank(peek()))
            ++m.readPos;
        int digits = 0;
        // Eight digits keep the count below 100000000, well inside int32_t. A ninth digit then
        // stands where ']' must be and gives -51.
        while (isDigit(peek()) && digits < 8)
        {
            count = count * 10 + (peek() - '0');
            ++m.readPos;
            ++digits;
        }
        if (digits == 0) return -15;
        while (isBlank(peek()))
            ++m.readPos;
        if (peek() != ']') return -51;
        ++m.readPos;
        if (count < 1) return -13;
    }
    int32_t scalar = declType == 2 ? 18 : declType;
    AM_Variable* v = createVariable(&m, name, scalar, array ? count : 0);
    if (!v) return -15;
    v->depth = m.scopeDepth;

    if (mode == AM_MachineCompiler::Compile_FunctionArgs)
    {
        AM_Symbol* fn = m.definingFunction;
        // count starts at 1 for the result type, so the limit of 16 leaves room for 15 parameters.
        // 'float f(int a, float b)' ends with count 3 and the signature FIF.
        if (!fn || fn->count >= 16) return -71;
        fn->parameters[fn->count] = v;
        fn->signature[fn->count] = declType == 0 ? 'F' : declType == 1 ? 'I' : 'C';
        ++fn->count;
        int p = m.readPos;
        if (text[p] == ' ') ++p;
        // The next parameter may start on a new line. declPending stays set, so a name without a
        // type word of its own takes the type of the parameter before it.
        if (text[p] == ',')
        {
            m.readPos = p + 1;
            for (;;)
            {
                char c = peek();
                if (isBlank(c))
                    ++m.readPos;
                else if (c == '\n' || c == '\r')
                {
                    ++m.readPos;
                    char d = peek();
                    if ((d == '\n' || d == '\r') && d != c) ++m.readPos;
                    ++m.line;
                }
                else
                    break;
            }
            return 0;
        }
        if (text[p] == ')')
        {
            m.readPos = p + 1;
            AM_PScriptLog::log("returning from Compile_Scope in line %d\n", m.line);
            return 1;
        }
        AM_PScriptLog::log("ugh, strange end of FunctionArgs definition: '%c' '%c' in line %d\n",
                           text[p] ? text[p] : ' ', text[p] && text[p + 1] ? text[p + 1] : ' ', m.line);
        return -71;
    }

    AM_PreCode& e = cur();
    e.clear();
    if (array)
        e.type = static_cast<uint8_t>(declType == 0 ? 4 : declType == 1 ? 5 : 20);
    else
        e.type = static_cast<uint8_t>(declType == 0 ? 0 : declType == 1 ? 1 : 18);
    e.setPtr(v);
    // Marks a bare declaration, for which statementEnd() writes nothing unless a result is wanted;
    // '=' replaces the mark with its own opcode. After a comma the next name reuses this entry, so
    // 'int a, b = 3;' initialises b alone.
    e.opcode = 2;
    int p = m.readPos;
    if (text[p] == ' ') ++p;
    if (text[p] == ',')
    {
        m.readPos = p + 1;
        return 0;
    }
    // Both characters stay unread, because onOperator() has to act on them.
    if (text[p] == ';' || text[p] == '=')
    {
        declPending = false;
        m.readPos = p;
        return 0;
    }
    return -52;
}

int Compiler::argumentList(const char* signature, int count, bool methodKinds, int* F, int* I)
{
    AM_ResultRecord pairs[17];
    int n = count - 1;
    if (n < 0) n = 0;
    if (n > 16) return -64;
    for (int k = 0; k < n; ++k)
    {
        char c = signature[k + 1];
        if (c == 'F')
            pairs[k].RegisterType = 0;
        else if (c == 'I')
            pairs[k].RegisterType = 1;
        else if (methodKinds && c == 'f')
            pairs[k].RegisterType = 2;
        else if (methodKinds && c == 'i')
            pairs[k].RegisterType = 3;
        else
            return -64;
        pairs[k].Register = 0;
    }
    // The array has room for 16 arguments and this end mark.
    pairs[n].RegisterType = -2;
    pairs[n].Register = 0;
    int f0 = m.f_ix, i0 = m.i_ix;
    int rc = sub(AM_MachineCompiler::kArgumentList, pairs);
    if (rc < 0) return rc;
    AM_PScriptLog::log("NumArguments: %d - f_ix: %d, i_ix:%d\n", m.itemCount, m.f_ix, m.i_ix);
    if (m.itemCount != n) return -67;
    // Gives the argument registers back, since the result may overwrite them once the call has
    // read them; takeResultRegister() then claims the one it needs.
    m.f_ix = f0;
    m.i_ix = i0;
    *F = f0;
    *I = i0;
    bool haveF = false, haveI = false;
    for (int k = 0; k < n; ++k)
    {
        // The first argument of each sort fixes the start register. The method kinds 2 and 3 count
        // with the integers here.
        if (pairs[k].RegisterType == 0 && !haveF)
        {
            *F = pairs[k].Register;
            haveF = true;
        }
        else if (pairs[k].RegisterType != 0 && !haveI)
        {
            *I = pairs[k].Register;
            haveI = true;
        }
    }
    return 0;
}

// Compiles the arguments before it writes the call, so that their values are in registers when the
// call runs. The current entry then stands for the result, and 'f(x) + 1' goes on as with a plain
// operand.
int Compiler::call(const char* name, const AM_FunctionRecord* fn)
{
    followedByParen(true);
    if (peek() == '(') return -66;
    int F = 0, I = 0;
    int rc = argumentList(fn->signature, fn->count, false, &F, &I);
    if (rc < 0) return rc;
    ResultRegister r;
    if (!takeResultRegister(fn->signature[0], F, I, false, &r)) return -64;
    AM_PScriptLog::log("Creating %s f:%d, i:%d at code pos %d\n", name, F, I, m.InstructionPointer);
    AM_PScriptLog::log("result register: %d\n", r.reg);
    emitPtr(m, r.kind, F, I, r.opcode, fn->symbol, fn->handler);
    setResult(r);
    AM_PScriptLog::log("after function -> read: '%c' next: '%c'\n",
                       text[m.readPos - 1] ? text[m.readPos - 1] : ' ', peek() ? peek() : ' ');
    return 0;
}

// Writes the body into the section's own code, behind a jump that leads over it, so that running
// the section does not fall into the function. The jump's distance is filled in at the end, when
// the length of the body is known.
int Compiler::defineFunction(const char* name)
{
    if (m.definingFunction) return -70;
    AM_PScriptLog::log("entering Function definition for '%s'", name);
    int skip = emit(m, 16, 0, 0, 4);
    if (skip < 0) return AM_MachineCompiler::kErrCodeFull;
    auto* sym = new AM_Symbol;
    AM_Script::copyText(sym->name, sizeof sym->name, name);
    // The body starts right behind the jump just written.
    sym->value = m.InstructionPointer;
    sym->signature[0] = declType == 0 ? 'F' : declType == 1 ? 'I' : 'C';
    sym->count = 1;
    m.definingFunction = sym;
    openScope(&m);
    AM_PScriptLog::log("gonna Compile_FunctionArgs\n");
    followedByParen(true);
    while (isBlank(peek()) || peek() == '\n' || peek() == '\r')
    {
        if (peek() == '\n') ++m.line;
        ++m.readPos;
    }
    int rc = sub(AM_MachineCompiler::Compile_FunctionArgs, nullptr);
    if (rc < 0)
    {
        m.definingFunction = nullptr;
        delete sym;
        return rc;
    }
    AM_PScriptLog::log("Okay, Symbol '%s' has %d Arguments: %s\n", sym->name, sym->count, sym->signature);
    // Registration hands the symbol over before the body is compiled. An error up to this point
    // deletes it; afterwards this method no longer does, even when the body fails.
    if (m.keyWords)
        m.keyWords->addFunction(sym);
    else
    {
        m.definingFunction = nullptr;
        delete sym;
        return -63;
    }

    m.f_ix = m.i_ix = 0;
    uint8_t outerBreak = m.breakAllowed;
    m.breakAllowed = 0; // a break must not leave a function body for an enclosing loop
    m.inFunctionDefinition = 1;
    AM_ResultRecord r{declType == 0 ? 0 : 1, 0};
    rc = sub(AM_MachineCompiler::Compile_Scope, &r);
    m.inFunctionDefinition = 0;
    m.breakAllowed = outerBreak;
    closeScope(&m);
    if (rc < 0) return rc;
    // The body must not run on into the code behind it, so a return is added unless the last
    // record of the body already is one.
    if (m.InstructionPointer == 0 || m.code[m.InstructionPointer - 1].opcode != 8 ||
        m.InstructionPointer - 1 < sym->value)
        emit(m, 16, 0, 0, 8);
    if (m.codeFull) return AM_MachineCompiler::kErrCodeFull;
    // Distances count from the jump itself: a jump at 10 with the body ending just before 25 gets
    // 15.
    m.code[skip].setInt(m.InstructionPointer - skip);
    // Later definitions in the same section are allowed; nesting one inside a body is not.
    m.definingFunction = nullptr;
    resetStatement();
    return 0;
}

int Compiler::keywordIf()
{
    if (!followedByParen(true) || peek() == '(') return -56;
    AM_ResultRecord cond{1, 0};
    int rc = sub(AM_MachineCompiler::Compile_Parenthesis, &cond);
    if (rc < 0) return rc;
    // Written without a distance, as the end of the body is not known yet; the index is kept so
    // that it can be filled in below.
    int branch = emit(m, 16, cond.Register, 0, 6);
    rc = sub(AM_MachineCompiler::Compile_Scope, result);
    if (rc < 0) return rc;
    // Sets the condition register to 1 after the body, whose statements may have reused it. A
    // failed condition jumps past this record with the register still 0. An else can therefore
    // test it: 1 skips the else body, 0 runs it.
    emitInt(m, 7, cond.Register, 0, 14, 1);
    if (m.codeFull || branch < 0) return AM_MachineCompiler::kErrCodeFull;
    int offset = m.InstructionPointer - branch;
    m.code[branch].setInt(offset);
    AM_PScriptLog::log("if not taken branches %d ByteCodes to to %d\n", offset, m.InstructionPointer);
    elseAllowed = true;
    elseRegister = cond.Register;
    // An if that forms the whole scope ends it, unless an else follows, which this same instance
    // must still read because it holds elseAllowed and elseRegister.
    if (scopeComplete() && !elseFollows()) return 1;
    return 0;
}

int Compiler::keywordElse()
{
    if (!elseAllowed) return -58;
    elseAllowed = false;
    // Taken when the if body ran. It is written before the else body, as its distance is measured
    // from here to the end of that body.
    int branch = emit(m, 16, elseRegister, 0, 5);
    int rc = sub(AM_MachineCompiler::Compile_Scope, result);
    if (rc < 0) return rc;
    if (m.codeFull || branch < 0) return AM_MachineCompiler::kErrCodeFull;
    int offset = m.InstructionPointer - branch;
    m.code[branch].setInt(offset);
    AM_PScriptLog::log("if taken branches else %d ByteCodes to to %d\n", offset, m.InstructionPointer);
    return scopeComplete() ? 1 : 0;
}

// Lays the loop out as start part, condition, jump to the exit, body, step and jump back to the
// condition. The step stands before the body in the text but runs after it, which is why its text
// is set aside first.
int Compiler::keywordFor()
{
    if (!followedByParen(true) || peek() == '(') return -56;
    uint8_t outerBreak = m.breakAllowed;
    m.breakAllowed = 1;
    // A variable declared in the loop head lives in this extra scope. Restore closes the scope and
    // puts breakAllowed back on each way out, errors included, so that nested loops do not disturb
    // the outer one.
    openScope(&m);
    struct Restore
    {
        AM_PScript& m;
        uint8_t b;
        ~Restore()
        {
            m.breakAllowed = b;
            closeScope(&m);
        }
    } restore{m, outerBreak};

    int rc = sub(AM_MachineCompiler::Compile_Scope, nullptr);
    if (rc < 0) return rc;
    int condStart = m.InstructionPointer;
    AM_ResultRecord cond{1, 0};
    rc = sub(AM_MachineCompiler::Compile_Scope, &cond);
    if (rc < 0) return rc;
    // Every pass of a loop must end a chain, or the chain limit could not bound it; a
    // condition closed by '}' or by the end of the text has no end of line of its own.
    if (m.InstructionPointer == condStart || m.code[m.InstructionPointer - 1].opcode != 0)
        emitInt(m, 16, 0, 0, 0, m.line);
    int condBranch = emit(m, 16, cond.Register, 0, 6);

    // The step runs after the body; it is compiled then, from a copy ended by ';'.
    int p = m.readPos;
    // Lets the step contain calls: in 'i = f(i))' the first ')' closes the call and the second
    // ends the step. A step of 64 characters still passes; with one more the scan stops at 65 and
    // the result is -60.
    int depth = 0;
    for (; text[p] && p - m.readPos <= kStepMax; ++p)
    {
        if (text[p] == '(')
            ++depth;
        else if (text[p] == ')')
        {
            if (depth == 0) break;
            --depth;
        }
    }
    int stepLen = p - m.readPos;
    if (stepLen > kStepMax) return -60;
    char step[kStepMax + 2];
    std::memcpy(step, text + m.readPos, static_cast<size_t>(stepLen));
    // Compile_Scope needs a ';' to end the statement; with the final zero this fills the two extra
    // places of the buffer.
    step[stepLen] = ';';
    step[stepLen + 1] = '\0';
    m.readPos = text[p] ? p + 1 : p;

    AM_PScriptLog::log("Starting FOR in line %d\n", m.line);
    rc = sub(AM_MachineCompiler::Compile_Scope, result);
    if (rc < 0) return rc;
    AM_PScriptLog::log("Finished FOR in line %d\n", m.line);
    // The step is read from its own buffer, so the shared position starts at 0 there. It is put
    // back before the error check, so that after a failure it still refers to the script and not
    // to the copy.
    int saved = m.readPos;
    m.readPos = 0;
    rc = AM_MachineCompiler::compile(&m, step, AM_MachineCompiler::Compile_Scope, nullptr);
    m.readPos = saved;
    if (rc < 0) return rc;
    int back = emit(m, 16, 0, 0, 4);
    if (m.codeFull || back < 0 || condBranch < 0) return AM_MachineCompiler::kErrCodeFull;
    // The distance back is negative: a condition at 20 and this jump at 35 give -15. The exit is
    // then 36, and a condition jump at 23 gets 13.
    m.code[back].setInt(condStart - back);
    int exit = m.InstructionPointer;
    m.code[condBranch].setInt(exit - condBranch);
    // Turns the marks left by break into jumps to the exit. Inner loops are finished by now and
    // have changed theirs to kind 16, so a mark still found here belongs to this loop.
    for (int k = condBranch + 1; k < back; ++k)
        if (m.code[k].kind == 25 && m.code[k].opcode == 4)
        {
            m.code[k].kind = 16;
            m.code[k].setInt(exit - k);
        }
    return scopeComplete() ? 1 : 0;
}

// ---- object paths

int Compiler::objectPath(std::string path)
{
    if (declPending) return -1;
    // One register per component of the path, -1 where it has no index. The text used for the
    // lookup gets an '@' in place of each index, so 'a[i].b' is looked up as 'a@.b' with
    // registers[0] set and the others at -1.
    int8_t registers[8];
    for (auto& r : registers)
        r = -1;
    int component = 0;
    bool dotted = false;
    bool componentStart = false;
    for (;;)
    {
        char c = peek();
        if (c == '[')
        {
            ++m.readPos;
            AM_ResultRecord r{1, 0};
            int rc = sub(AM_MachineCompiler::kIndex, &r);
            if (rc < 0) return rc;
            registers[component < 8 ? component : 7] = static_cast<int8_t>(r.Register);
            path += '@';
            componentStart = false;
        }
        else if (c == '.')
        {
            ++m.readPos;
            path += '.';
            dotted = true;
            // There are eight slots, so components past the eighth share the last one.
            if (component < 7) ++component;
            componentStart = true;
        }
        else if (isNameChar(c))
        {
            if (componentStart && isDigit(c))
            {
                AM_PScriptLog::log("UGH! in '%s' read '%c' next '%c'\n", path.c_str(), c,
                                   peek2() ? peek2() : ' ');
                return -9;
            }
            ++m.readPos;
            path += c;
            componentStart = false;
        }
        else
            break;
        // Just the lookup text is cut; reading goes on to the end of the path.
        if (path.size() > kPathMax) path.resize(kPathMax);
    }
    if (!dotted) return -27;

    if (followedByParen(false))
    {
        followedByParen(true);
        if (peek() == '(') return -66;
        AM_PScriptLog::log("find '%s' for function\n", path.c_str());
        AM_ScriptMethod* method = m.keyWords ? m.keyWords->findMethod(path.c_str()) : nullptr;
        if (!method) return -68;
        for (int k = 0; k < 8; ++k)
            method->indexRegisters[k] = registers[k];
        int F = m.f_ix, I = m.i_ix;
        if (method->count <= 1)
        {
            while (isBlank(peek()))
                ++m.readPos;
            if (peek() != ')') return -66;
            ++m.readPos;
        }
        else
        {
            int rc = argumentList(method->signature, method->count, true, &F, &I);
            if (rc < 0) return rc;
        }
        ResultRegister r;
        if (!takeResultRegister(method->signature[0], F, I, true, &r)) return -64;
        emitPtr(m, r.kind, F, I, r.opcode, method, nullptr);
        setResult(r);
        AM_PScriptLog::log("after function -> read: '%c' next: '%c'\n",
                           text[m.readPos - 1] ? text[m.readPos - 1] : ' ', peek() ? peek() : ' ');
        return 0;
    }

    AMM_ObjectAccessor* acc = m.keyWords ? m.keyWords->findProperty(path.c_str(), peek()) : nullptr;
    if (!acc) return -68;
    for (int k = 0; k < 8; ++k)
        acc->indexRegisters[k] = registers[k];
    AM_PreCode& e = cur();
    uint8_t keep = e.opcode;
    e.clear();
    e.opcode = keep == 2 ? 0 : keep;
    // Type 8 is a float property and 9 an integer one; both are storable, so a property can stand
    // left of an assignment.
    e.type = static_cast<uint8_t>(8 + (acc->isInt ? 1 : 0));
    e.setPtr(acc);
    return 0;
}

// ---- numbers

int Compiler::onNumber(char first)
{
    char buf[64];
    int len = 0;
    bool dot = false;
    if (first == '.')
    {
        // '.5' is stored as '0.5'.
        buf[len++] = '0';
        buf[len++] = '.';
        dot = true;
    }
    else
        buf[len++] = first;
    // The integer value is gathered beside the text, in unsigned arithmetic that wraps instead of
    // overflowing: 4294967297 becomes 1. It stops growing at the decimal point, since the float
    // path uses the text.
    uint32_t intValue = first == '.' ? 0u : static_cast<uint32_t>(first - '0');
    while (isDigit(peek()) || peek() == '.')
    {
        char c = peek();
        if (c == '.')
        {
            if (dot) return -7;
            dot = true;
        }
        else if (!dot)
            intValue = intValue * 10u + static_cast<uint32_t>(c - '0');
        // Digits that no longer fit are skipped but still consumed; one place stays free for the
        // final zero.
        if (len < static_cast<int>(sizeof buf) - 1) buf[len++] = c;
        ++m.readPos;
    }
    buf[len] = '\0';
    bool isFloat = dot;
    if (peek() == 'f')
    {
        ++m.readPos;
        // The suffix needs a decimal point before it: '2.0f' and '2.f' pass, '2f' gives -8.
        if (!dot) return -8;
        isFloat = true;
    }
    AM_PreCode& e = cur();
    uint8_t keep = e.opcode;
    e.clear();
    e.opcode = keep == 2 ? 0 : keep;
    if (isFloat)
    {
        e.type = 6;
        e.setFloat(std::strtof(buf, nullptr));
    }
    else
    {
        e.type = 7;
        e.setInt(static_cast<int32_t>(intValue));
    }
    return 0;
}

// ---- operators

int Compiler::statementEnd()
{
    // Relies on the order of the mode values: a mode above Compile_Scope is a piece in which ';'
    // is an error.
    if (mode > AM_MachineCompiler::Compile_Scope) return -28;
    if (cur().opcode == 0) cur().opcode = 23;
    // A lone entry needs code just when its value is wanted, as in 'return x;'. A statement such
    // as 'f(x);' has already written its call and is left with a single entry for the unused
    // result.
    if (m.PrePointer != startPointer || result)
    {
        writeLine(m, startPointer, result);
        emitInt(m, 16, 0, 0, 0, m.line);
    }
    else
        AM_PScriptLog::log("nothing to write in Line %d\n", m.line);
    resetStatement();
    if (scopeComplete())
    {
        AM_PScriptLog::log("returning from Compile_Scope after ; in line %d\n", m.line);
        return 1;
    }
    return 0;
}

int Compiler::closeParen()
{
    if (mode != AM_MachineCompiler::Compile_Parenthesis && mode != AM_MachineCompiler::kArgumentList)
        return -24;
    if (m.PrePointer == startPointer && cur().opcode >= 17)
    {
        m.itemCount = 0;
        return 1;
    }
    bool lists = false;
    if (mode == AM_MachineCompiler::kArgumentList)
    {
        for (int k = startPointer; k <= m.PrePointer; ++k)
        {
            // Each comma has already marked and counted the argument before it, so here the last
            // one is still open. 'f(a, b)' counts 1 at the comma and 2 here, and argumentList()
            // compares that with the signature.
            if (m.preCode[k].opcode < 2)
            {
                m.preCode[k].opcode = 24;
                ++items;
            }
            lists = lists || m.preCode[k].opcode == 24;
        }
    }
    else
    {
        AM_PScriptLog::log("Compile_Parenthesis startPointer: %d PrePointer: %d IP: %d\n", startPointer,
                           m.PrePointer, m.InstructionPointer);
        for (int k = startPointer; k <= m.PrePointer; ++k)
        {
            if (m.preCode[k].opcode <= 2)
            {
                m.preCode[k].opcode = 23;
                ++items;
            }
            AM_PScriptLog::log("PreCode[ %d ].opcode = %d\n", k, m.preCode[k].opcode);
        }
    }
    if (lists) AM_PScriptLog::log("found %d x amm_AccTypeList\n", items);
    writeLine(m, startPointer, result);
    AM_PScriptLog::log("Compile_Parenthesis after Write startPointer: %d PrePointer: %d IP: %d\n",
                       startPointer, m.PrePointer, m.InstructionPointer);
    m.itemCount = items;
    return 1;
}

// Stores a binary operator with its left operand and opens a fresh entry for the right one: 'a +
// b' becomes an entry a with opcode 53 and an entry b. No precedence is applied here; the entries
// keep the order of the text.
int Compiler::onOperator(char c)
{
    char nx = peek();
    if (mode == AM_MachineCompiler::Compile_FunctionArgs && c != ' ' && c != '\n' && c != '\r')
    {
        AM_PScriptLog::log("parsing into Compile_FunctionArgs: '%c' '%c'\n", c, nx ? nx : ' ');
        return -71;
    }
    AM_PreCode& e = cur();
    bool left = !curEmpty();
    auto binary = [&](int opcode)
    {
        cur().opcode = static_cast<uint8_t>(opcode);
        openNext();
        return 0;
    };
    // For operators such as '+='. The left side must be storable, and the '=' is consumed here, or
    // it would be read as an assignment of its own.
    auto compound = [&](int opcode)
    {
        if (!isStorable(cur().type)) return -31;
        ++m.readPos;
        return binary(opcode);
    };
    // A prefix operator has no left operand, so it takes an entry of its own with type 17, ahead
    // of the operand it applies to.
    auto prefix = [&](int opcode)
    {
        AM_PreCode& x = cur();
        x.clear();
        x.type = 17;
        x.opcode = static_cast<uint8_t>(opcode);
        openNext();
        return 0;
    };

    switch (c)
    {
    case ' ':
        return 0;
    case '\t':
        AM_PScriptLog::log("Bug: A tab came through!\n");
        return 0;
    case '\n':
    case '\r':
        ++m.line;
        // Two different line-end characters in a row count as one line, two equal ones as two: CR
        // LF adds 1, LF LF adds 2.
        if ((nx == '\n' || nx == '\r') && nx != c) ++m.readPos;
        return 0;
    case '"':
        AM_PScriptLog::log("oh, a constant integer array");
        return 0;
    case '\'':
        AM_PScriptLog::log("oh, an integer constant");
        return 0;
    case '+':
        if (nx == '=') return compound(129);
        // Leaves the switch for the shared increment code at the end; the doubled minus does the
        // same.
        if (nx == '+') break;
        if (!left) return -30;
        return binary(53);
    case '-':
        if (nx == '=') return compound(133);
        if (nx == '-') break;
        // With an operand on the left this is a subtraction, otherwise a sign.
        if (left) return binary(57);
        AM_PScriptLog::log("Negative!\n");
        return prefix(29);
    case '*':
        if (nx == '=') return compound(137);
        if (!left) return -32;
        return binary(41);
    case '/':
        if (nx == '/' || nx == '*')
        {
            int from = m.readPos;
            if (nx == '/')
            {
                // Stops in front of the line end, so that the normal path counts the line.
                while (peek() && peek() != '\n' && peek() != '\r')
                    ++m.readPos;
            }
            else
            {
                // Steps over the opening star first, so that a slash right behind it does not end
                // the comment.
                ++m.readPos;
                while (peek() && !(peek() == '*' && peek2() == '/'))
                {
                    if (peek() == '\n') ++m.line;
                    ++m.readPos;
                }
                // At the end of the text there is nothing to skip, and readPos stays on the final
                // zero.
                if (peek()) m.readPos += 2;
            }
            AM_PScriptLog::log("Commented out %d chars in line %d!\n", m.readPos - from + 1, m.line);
            return 0;
        }
        if (nx == '=') return compound(141);
        if (!left) return -33;
        return binary(45);
    case '!':
        if (nx == '=')
        {
            ++m.readPos;
            return binary(89);
        }
        if (left) return -59;
        AM_PScriptLog::log("Not!\n");
        return prefix(31);
    case '=':
        if (nx == '=')
        {
            ++m.readPos;
            return binary(85);
        }
        if (!left) return -42;
        // This also ends a declaration, so that the names on the right are looked up and not
        // declared.
        if (isStorable(e.type))
        {
            declPending = false;
            return binary(125);
        }
        if (e.type == 4 || e.type == 5 || e.type == 20)
        {
            AM_PScriptLog::log("it's a constant...\n");
            declPending = false;
            auto* v = static_cast<AM_Variable*>(e.ptrOperand());
            int kind = e.type == 4 ? 0 : 1;
            int storeOp = e.type == 4 ? 19 : 20;
            int storeKind = e.type == 4 ? 2 : 3;
            e.opcode = 125;
            openNext();
            AM_ResultRecord r{kind, 0};
            int rc = sub(AM_MachineCompiler::kInitialiserList, &r);
            if (rc < 0) return rc;
            int n = m.itemCount;
            int elements = v ? v->count : 0;
            // A list may be shorter than the array but not longer.
            if (n > elements)
            {
                AM_PScriptLog::log("NumArguments %d -> %s length %d\n", n, v ? v->name : "", elements);
                return -53;
            }
            AM_PScriptLog::log("Array init with %d arguments.... '%c' '%c'\n", n, peek() ? peek() : ' ',
                               peek2() ? peek2() : ' ');
            int temp = m.i_ix;
            // The values lie in consecutive registers from r.Register on. Each pass loads the
            // index i into temp and stores the value there, so '{1, 2}' writes elements 0 and 1.
            // Elements beyond the list are not touched here.
            for (int i = 0; i < n && v; ++i)
            {
                emitInt(m, 7, temp, 0, 14, i);
                emitInt(m, storeKind, r.Register + i, temp, storeOp, v->index);
            }
            cur().clear();
            return 0;
        }
        AM_PScriptLog::log("it's a constant...\n");
        return -31;
    case '<':
        if (nx == '=')
        {
            ++m.readPos;
            return binary(73);
        }
        if (nx == '<')
        {
            ++m.readPos;
            return binary(61);
        }
        return binary(69);
    case '>':
        if (nx == '=')
        {
            ++m.readPos;
            return binary(81);
        }
        if (nx == '>')
        {
            ++m.readPos;
            return binary(65);
        }
        return binary(77);
    case ',':
        if (mode == AM_MachineCompiler::kArgumentList)
        {
            ++items;
            return binary(24);
        }
        if (mode == AM_MachineCompiler::kInitialiserList)
        {
            // Refuses whole arrays as values. An empty entry has type 25 and is refused by the
            // same test, so '{1,,2}' gives -41.
            if (e.type >= 16 || e.type == 4 || e.type == 5) return -41;
            ++items;
            return binary(23);
        }
        return -39;
    case '(':
    {
        // A call has consumed its own bracket by now, so a '(' right behind an operand is an
        // error.
        if (left)
        {
            AM_PScriptLog::log("Parenthesis on ByteCodeType %d\n", e.type);
            return -21;
        }
        if (e.opcode > 1)
        {
            AM_PScriptLog::log("Err: PreCode[ %d ].opcode = %d - %s\n", m.PrePointer, e.opcode,
                               AM_ScriptMachine::opcode(e.opcode).name);
            return -22;
        }
        AM_PScriptLog::log("okay, going into Parens\n");
        // -1 leaves the register type open. It must come back as 0 or 1, and 14 plus this value
        // gives the same entry types as a call result: 14 for a float, 15 for an integer.
        AM_ResultRecord r{-1, 0};
        int rc = sub(AM_MachineCompiler::Compile_Parenthesis, &r);
        if (rc < 0) return rc;
        if (r.RegisterType != 0 && r.RegisterType != 1) return -55;
        AM_PreCode& x = cur();
        x.clear();
        x.type = static_cast<uint8_t>(14 + r.RegisterType);
        x.Register = static_cast<uint8_t>(r.Register);
        return 0;
    }
    case ')':
        return closeParen();
    case '[':
        // onName(), declare() and objectPath() take the brackets that belong to a name, so one
        // that arrives here has no array in front of it.
        return -6;
    case ']':
        if (mode != AM_MachineCompiler::kIndex) return -17;
        if (cur().opcode == 0) cur().opcode = 23;
        writeLine(m, startPointer, result);
        return 1;
    case '.':
        // Decimal points and object paths are read elsewhere, so this '.' belongs to neither.
        return -25;
    case ';':
        return statementEnd();
    case '{':
        AM_PScriptLog::log("{ in line %d PrePointer %d\n", m.line, m.PrePointer);
        if (mode == AM_MachineCompiler::kInitialiserList)
        {
            if (listOpened) return -37;
            listOpened = true;
            return 0;
        }
        // A brace opens a scope just at the start of a statement.
        if (!statementEmpty()) return -37;
        openScope(&m);
        return 0;
    case '}':
        AM_PScriptLog::log("} in line %d PrePointer %d\n", m.line, m.PrePointer);
        if (mode == AM_MachineCompiler::kInitialiserList)
        {
            // The entry is empty for an empty list or after a trailing comma and is not counted
            // then: '{1, 2,}' has two items.
            if (!curEmpty()) ++items;
            if (cur().opcode == 0) cur().opcode = 23;
            writeLine(m, startPointer, result);
            m.itemCount = items;
            return 1;
        }
        if (!statementEmpty()) return -38;
        closeScope(&m);
        AM_PScriptLog::log("closing scope... line %d\n", m.line);
        if (scopeComplete())
        {
            AM_PScriptLog::log("returning from Compile_Scope in line %d\n", m.line);
            return 1;
        }
        return 0;
    case '?':
        if (nx == '>')
        {
            // The end mark is valid at the top level of a section alone. Inside a body or bracket
            // it is an error, as that piece is still open.
            if (mode != AM_MachineCompiler::kSection) return -50;
            ++m.readPos;
            AM_PScriptLog::log("finished compile in Line %d\n", m.line);
            return 1;
        }
        AM_PScriptLog::log("Conditional Operator not yet implemented. Line %d\n", m.line);
        return 0;
    default:
        AM_PScriptLog::log("ERROR: Unknown instruction in Line %d: '%c'\n", m.line, c);
        return 0;
    }

    // "++" and "--"
    ++m.readPos;
    // Just the doubled plus and minus get here, as the other cases return from the switch.
    bool inc = c == '+';
    if (!left)
    {
        AM_PScriptLog::log(inc ? "PreInc!\n" : "PreDec!\n");
        // Remembered until the statement ends, so that a keyword or a declaration behind the
        // operator can be refused.
        prefixInc = true;
        return prefix(inc ? 25 : 27);
    }
    if (!isStorable(e.type)) return -29;
    // For the postfix form the entry takes the operator, and a copy with opcode 0 follows it, so
    // the rest of the expression still finds the variable as its left operand.
    e.opcode = static_cast<uint8_t>(inc ? 121 : 123);
    AM_PreCode copy = e;
    copy.opcode = 0;
    openNext();
    cur() = copy;
    return 0;
}
} // namespace

// Does not reset the read position, because nested calls go on where their caller stopped. A null
// machine or text answers 0, the same as nothing consumed.
int32_t AM_MachineCompiler::compile(AM_PScript* machine, const char* text, int32_t mode,
                                    AM_ResultRecord* result)
{
    if (!machine || !text) return 0;
    if (machine->compileDepth >= kMaxNesting) return kErrNestingTooDeep;
    DepthGuard guard(*machine);
    Compiler c(*machine, text, mode, result);
    return c.run();
}

int32_t AM_MachineCompiler::compileAndRun(AM_PScript* machine, const char* text, int32_t line)
{
    AM_PScript& m = *machine;
    m.line = line;
    m.readPos = 0;
    for (int k = 0; k < kPreCodeSize; ++k)
        m.preCode[k].clear();
    m.PrePointer = 0;
    m.codeFull = false;
    m.compileDepth = 0;
    // Leaves at least kCodeReserve records free at the start, which the closing records below need
    // as well.
    if (m.InstructionPointer < 0 || m.InstructionPointer > kCodeSize - AM_ScriptCodeGen::kCodeReserve)
        m.InstructionPointer = kCodeSize - AM_ScriptCodeGen::kCodeReserve;
    // Code of earlier sections stays below this index; just the range from here on is run.
    const int start = m.InstructionPointer;

    int rc = compile(machine, text, kSection, nullptr);
    if (rc < 0)
    {
        AM_PScriptLog::log("Error in Line %d: Code %d\n", m.line, rc);
        // Close what was written with a ByteCode without routine, so that a function whose
        // body was cut short by the error returns there instead of running into the code of
        // a later section.
        if (m.InstructionPointer < kCodeSize)
        {
            AM_ByteCode& stop = m.code[m.InstructionPointer];
            stop = AM_ByteCode{};
            stop.kind = 16;
            stop.opcode = 1;
            // Moves past the stop record so that the next section does not overwrite it. The
            // failed section itself is not run.
            ++m.InstructionPointer;
        }
        m.definingFunction = nullptr;
        m.inFunctionDefinition = 0;
        m.breakAllowed = 0;
        return m.readPos;
    }

    {
        AM_ByteCode& eol = m.code[m.InstructionPointer++];
        eol = AM_ByteCode{};
        eol.kind = 16;
        eol.opcode = 0;
        eol.setInt(m.line);
        eol.handler = AM_ScriptMachine::chainEndHandler();
        // The InstructionPointer stays on this record, so the next section overwrites the stop,
        // while the end of line before it remains.
        AM_ByteCode& stop = m.code[m.InstructionPointer];
        stop = AM_ByteCode{};
        stop.kind = 16;
        stop.opcode = 1;
    }
    const int end = m.InstructionPointer;

    for (int pos = start; pos < end; ++pos)
    {
        const AM_ByteCode& b = m.code[pos];
        if (b.opcode == 0)
            AM_PScriptLog::log("%d:\t eol\n", pos);
        else if (b.opcode == 4 || b.opcode == 5 || b.opcode == 6)
            AM_PScriptLog::log("%d:\t %s %d (%d)\n", pos, AM_ScriptMachine::opcode(b.opcode).name,
                               b.intOperand(), pos + b.intOperand());
        else
            AM_PScriptLog::log("%d:\t %d %s %d\n", pos, b.destination,
                               AM_ScriptMachine::opcode(b.opcode).name, b.source);
    }

    AM_ScriptMachine::run(m, start, end);
    // The position started at 0, so this is the number of characters read, and a caller can go on
    // in the text from there. The error path returns the same measure.
    return m.readPos;
}
