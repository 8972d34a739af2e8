#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The preset script machine.
//
// One AM_PScript serves every script section of one preset load: the preset reader creates
// it at the first "<?" section and deletes it when the text has been read, so variables and
// script functions of one section are visible to the later sections of the same preset.
//
// Data flow: AM_MachineCompiler reads a section character by character and collects the
// operands and operators of each statement as PreCode entries; writeLine turns them into
// ByteCodes appended to `code`; the run loop then executes the section's ByteCodes at once.
// Each ByteCode carries the routine that executes it. A run of ByteCodes up to the next
// chain end (a statement end, a return, a function end) is one "instruction chain"; the run
// loop counts chains and gives up after 100000, so no script can hang a preset load.
// Script-function calls keep their frames on the machine's own stack rather than on the
// native one, so deep recursion in a script cannot overflow the process stack.
//
// Threads: a machine is used only by the thread that loads the preset.

class KeyWordMan;
struct AM_PScript;
struct AM_Symbol;

namespace AM_Script
{
// What a ByteCode routine tells the run loop.
enum HandlerResult : int
{
    kChainEnd = 0, // the chain ends on this ByteCode; InstructionPointer stays on it
    kContinue = 1, // InstructionPointer names the next ByteCode of the chain
    kEnterCall = 2 // a script function was entered; its body starts at InstructionPointer
};

constexpr int kCodeSize = 32768;
constexpr int kPreCodeSize = 128;
constexpr int kRegisterCount = 256;
constexpr int kScalarSlots = 256;
constexpr int kArraySlots = 16;
constexpr int kNameLists = 31;
constexpr int kChainLimit = 100000;

// An array may hold at most this many elements, and all arrays of one machine together at
// most kMaxArrayElementsTotal: a preset cannot make the process allocate more than 1 MB.
constexpr int kMaxArrayElements = 65536;
constexpr int kMaxArrayElementsTotal = 262144;

// Script functions may nest this deep (recursion included) before the run is stopped.
constexpr int kMaxCallDepth = 256;

// Variable type codes; an array type is its element type plus 2.
enum VarType : int32_t
{
    kFloat = 0,
    kInt = 1,
    kFloatArray = 2,
    kIntArray = 3
};
} // namespace AM_Script

using AM_ScriptHandler = int (*)(AM_PScript&);

// One entry of the machine's code array.
struct AM_ByteCode
{
    uint8_t kind = 0;
    uint8_t source = 0;
    uint8_t destination = 0;
    uint8_t opcode = 0;
    uint64_t operand = 0; // an int, the bits of a float, or a pointer
    AM_ScriptHandler handler = nullptr;

    int32_t intOperand() const { return static_cast<int32_t>(static_cast<uint32_t>(operand)); }
    float floatOperand() const
    {
        uint32_t bits = static_cast<uint32_t>(operand);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    void* ptrOperand() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(operand)); }
    void setInt(int32_t v) { operand = static_cast<uint32_t>(v); }
    void setFloat(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        operand = bits;
    }
    void setPtr(const void* p) { operand = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
};

// One operand of the statement being compiled (see writeLine).
struct AM_PreCode
{
    uint8_t type = 25;
    uint8_t indexRegister = 0;
    uint8_t Register = 0;
    uint8_t opcode = 0;
    uint64_t operand = 0;

    int32_t intOperand() const { return static_cast<int32_t>(static_cast<uint32_t>(operand)); }
    float floatOperand() const
    {
        uint32_t bits = static_cast<uint32_t>(operand);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    void* ptrOperand() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(operand)); }
    void setInt(int32_t v) { operand = static_cast<uint32_t>(v); }
    void setFloat(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        operand = bits;
    }
    void setPtr(const void* p) { operand = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
    void clear() { *this = AM_PreCode{}; }
};

// Where a sub-expression leaves its value. An argument list is a run of these ended by a
// record whose RegisterType is -2.
struct AM_ResultRecord
{
    int32_t RegisterType = -1; // 0 float, 1 int, 2 float array, 3 int array, -1 not yet known
    int32_t Register = 0;
};

struct AM_Variable
{
    char name[32] = {};
    int32_t index = 0;
    int32_t type = 0;
    int32_t count = 0;
    int32_t reserved = 0;
    int32_t depth = 0;
    AM_Variable* next = nullptr;
};

class ExpScope
{
public:
    explicit ExpScope(AM_PScript* owner) : machine(owner) {}
    virtual ~ExpScope() = default;
    virtual bool isActive() { return active != 0; }
    virtual bool enter()
    {
        ++counter;
        return true;
    }
    virtual bool leave()
    {
        --counter;
        return counter > 0;
    }
    virtual bool isMarked() { return mark != 0; }

    ExpScope* next = nullptr;
    int32_t counter = 0;
    AM_PScript* machine = nullptr;
    int32_t mark = 0;
    uint8_t active = 1;
};

// A script function's saved caller state while its body runs.
struct AM_ScriptFrame
{
    AM_Symbol* symbol = nullptr;
    int32_t callPosition = 0;
    uint8_t floatBase = 0;
    uint8_t intBase = 0;
    uint32_t savedStart = 0; // first word of this frame in AM_PScript::savedWords
};

struct AM_PScript
{
    AM_PScript();
    ~AM_PScript();
    AM_PScript(const AM_PScript&) = delete;
    AM_PScript& operator=(const AM_PScript&) = delete;

    KeyWordMan* keyWords = nullptr;
    ExpScope* scope = nullptr;
    int32_t scopeDepth = 0;
    AM_Variable* variables[AM_Script::kNameLists] = {};
    AM_Variable* retired = nullptr;
    float floatVars[AM_Script::kScalarSlots] = {};
    int32_t intVars[AM_Script::kScalarSlots] = {};
    float* floatArrays[AM_Script::kArraySlots] = {};
    int32_t* intArrays[AM_Script::kArraySlots] = {};
    int32_t floatArraySizes[AM_Script::kArraySlots] = {};
    int32_t intArraySizes[AM_Script::kArraySlots] = {};
    int32_t counts[4] = {};
    int32_t InstructionPointer = 0;
    int32_t chainCount = 0;
    AM_ByteCode code[AM_Script::kCodeSize];
    float floatRegs[AM_Script::kRegisterCount] = {};
    int32_t intRegs[AM_Script::kRegisterCount] = {};
    float* floatRegBase = floatRegs;
    int32_t* intRegBase = intRegs;
    int32_t f_ix = 0;
    int32_t i_ix = 0;
    // A few spare entries past the 128 a statement may use, so that the one or two entries
    // an operator opens before the limit check runs stay inside the array.
    AM_PreCode preCode[AM_Script::kPreCodeSize + 8];
    int32_t PrePointer = 0;
    int32_t readPos = 0;
    int32_t line = 0;
    uint8_t inFunctionDefinition = 0;
    uint8_t breakAllowed = 0;
    int32_t itemCount = 0;

    // Compiler state beyond the record above.
    AM_Symbol* definingFunction = nullptr;
    int32_t compileDepth = 0;
    bool codeFull = false;
    int32_t arrayElementsTotal = 0;

    // Run state: script-function frames and the caller registers and parameter values they saved.
    std::vector<AM_ScriptFrame> frames;
    std::vector<uint32_t> savedWords;
    bool stopRun = false;
};

namespace AM_Script
{
// Register access wraps at the file size: a call's argument registers F+1, F+2 near the top of
// a file must not reach past it.
inline float& freg(AM_PScript& m, int r)
{
    return m.floatRegBase[r & (kRegisterCount - 1)];
}
inline int32_t& ireg(AM_PScript& m, int r)
{
    return m.intRegBase[r & (kRegisterCount - 1)];
}
inline int scopeCounter(const AM_PScript& m)
{
    return m.scope ? m.scope->counter : 0;
}
// Copies at most cap - 1 characters and always terminates.
inline void copyText(char* target, size_t cap, const char* source)
{
    size_t n = 0;
    while (n + 1 < cap && source[n])
        ++n;
    std::memcpy(target, source, n);
    target[n] = '\0';
}
} // namespace AM_Script

void initMachine(AM_PScript* machine, KeyWordMan* keyWords);
AM_Variable* createVariable(AM_PScript* machine, const char* name, int32_t scalarType, int32_t count);
AM_Variable* findVariable(AM_Variable* list, const char* name);
// The visible variable of that name, or null.
AM_Variable* findVisibleVariable(AM_PScript* machine, const char* name);
void openScope(AM_PScript* machine);
void closeScope(AM_PScript* machine);
void releaseVariables(AM_PScript* machine);
bool parseTypeWord(const char* word, int32_t* code);
