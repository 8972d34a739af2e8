/*
 * Executes ByteCodes on the float and int registers, variables and arrays of an AM_PScript. run
 * covers the range from start up to end: execChain calls the routine of each ByteCode, which moves
 * InstructionPointer itself and reports whether to go on, stop at a statement end or enter a
 * called function. hCall saves the caller's registers and parameter variables in savedWords and
 * pushes a frame; returnFromCall undoes both. The opcode table also gives the compiler its classes
 * and levels, so numbers, levels and routines have to change together. The random generator's two
 * state words are global and shared by all machines.
 */
#include "DovuvUzuzuzuFrame/AM_ScriptMachine.h"

#include "DovuvUzuzuzuFrame/AMM_ObjectAccessor.h"
#include "DovuvUzuzuzuFrame/AM_KeyWordMan.h"
#include "DovuvUzuzuzuFrame/AM_PScriptLog.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace AM_Script;
using AM_ScriptMachine::toInt;

namespace
{
std::atomic<uint32_t> randA{0};
std::atomic<uint32_t> randB{0};

// Int arithmetic wraps like the processor's; the conversions keep it free of undefined
// behaviour.
inline int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// The most negative int has no positive counterpart and comes back unchanged.
inline int32_t wrapNeg(int32_t a)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// Division and remainder never trap: by zero they give 0, and the most negative int divided
// by -1 gives itself (remainder 0), which is what the wrapping product of the quotient implies.
inline int32_t safeDiv(int32_t a, int32_t b)
{
    if (b == 0) return 0;
    if (b == -1) return wrapNeg(a);
    return a / b;
}
inline int32_t safeMod(int32_t a, int32_t b)
{
    if (b == 0 || b == -1) return 0;
    return a % b;
}
// The mask keeps the count in 0..31, since a larger or negative count is undefined in C++: 33
// shifts by 1 and -1 shifts by 31.
inline int32_t shl(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
}
// Shifts in copies of the sign bit, so -8 by 1 gives -4.
inline int32_t shr(int32_t a, int32_t b)
{
    return a >> (b & 31);
}

// The reference follows InstructionPointer at the time of the call, so routines read their
// operands before next moves the pointer.
inline AM_ByteCode& bc(AM_PScript& m)
{
    return m.code[m.InstructionPointer];
}
inline int next(AM_PScript& m)
{
    ++m.InstructionPointer;
    return kContinue;
}

// Leaves InstructionPointer on the ending ByteCode. run depends on that to tell a function's
// return (opcode 8) from an ordinary end of line.
int hChainEnd(AM_PScript&)
{
    return kChainEnd;
}
int hNop(AM_PScript& m)
{
    return next(m);
}
// The distance counts from the branch itself: at position 40 an operand of 5 leads to 45, and 1
// leads to the next ByteCode.
int hBranch(AM_PScript& m)
{
    m.InstructionPointer += bc(m).intOperand();
    return kContinue;
}
// Conditions are read from the int registers, so a float comparison has to be moved into one
// before it can steer a branch.
int hBranchTrue(AM_PScript& m)
{
    if (ireg(m, bc(m).destination) != 0)
        m.InstructionPointer += bc(m).intOperand();
    else
        ++m.InstructionPointer;
    return kContinue;
}
int hBranchFalse(AM_PScript& m)
{
    if (ireg(m, bc(m).destination) == 0)
        m.InstructionPointer += bc(m).intOperand();
    else
        ++m.InstructionPointer;
    return kContinue;
}

int hLoadF(AM_PScript& m)
{
    // The mask confines the variable number to 0..255.
    freg(m, bc(m).destination) = m.floatVars[bc(m).intOperand() & 255];
    return next(m);
}
int hLoadI(AM_PScript& m)
{
    ireg(m, bc(m).destination) = m.intVars[bc(m).intOperand() & 255];
    return next(m);
}
// Reads an element through the index in the source register. A missing array, a negative index or
// one past the end gives 0 and the script carries on; the matching stores drop the value in those
// cases.
int hLoadFA(AM_PScript& m)
{
    AM_ByteCode& b = bc(m);
    int slot = b.intOperand() & 15;
    int32_t i = ireg(m, b.source);
    const float* a = m.floatArrays[slot];
    freg(m, b.destination) = (a && i >= 0 && i < m.floatArraySizes[slot]) ? a[i] : 0.0f;
    return next(m);
}
int hLoadIA(AM_PScript& m)
{
    AM_ByteCode& b = bc(m);
    int slot = b.intOperand() & 15;
    int32_t i = ireg(m, b.source);
    const int32_t* a = m.intArrays[slot];
    ireg(m, b.destination) = (a && i >= 0 && i < m.intArraySizes[slot]) ? a[i] : 0;
    return next(m);
}
int hLoadConstF(AM_PScript& m)
{
    freg(m, bc(m).destination) = bc(m).floatOperand();
    return next(m);
}
int hLoadConstI(AM_PScript& m)
{
    ireg(m, bc(m).destination) = bc(m).intOperand();
    return next(m);
}

// Refreshes the accessor's indices from the int registers before each access. A register entry of
// -1 leaves that index as it stands. The values are written into the accessor itself, so they must
// be set again for every read and write, as the registers may have changed in between.
AMM_ObjectAccessor* accessorWithIndices(AM_PScript& m)
{
    auto* a = static_cast<AMM_ObjectAccessor*>(bc(m).ptrOperand());
    if (!a) return nullptr;
    for (int k = 0; k < 8; ++k)
        if (a->indexRegisters[k] != -1)
            a->indexValues[k] = static_cast<int16_t>(
                static_cast<uint16_t>(ireg(m, static_cast<uint8_t>(a->indexRegisters[k])) & 0xFFFF));
    return a;
}
int hLoadObjF(AM_PScript& m)
{
    AMM_ObjectAccessor* a = accessorWithIndices(m);
    freg(m, bc(m).destination) = a ? a->getFloat() : 0.0f;
    return next(m);
}
int hLoadObjI(AM_PScript& m)
{
    AMM_ObjectAccessor* a = accessorWithIndices(m);
    ireg(m, bc(m).destination) = a ? a->getInt() : 0;
    return next(m);
}
int hStoreF(AM_PScript& m)
{
    m.floatVars[bc(m).intOperand() & 255] = freg(m, bc(m).destination);
    return next(m);
}
int hStoreI(AM_PScript& m)
{
    m.intVars[bc(m).intOperand() & 255] = ireg(m, bc(m).destination);
    return next(m);
}
// The value comes from the destination register and the index from the source register, the same
// layout as in the load, which lets storeBack reuse the entry's registers.
int hStoreFA(AM_PScript& m)
{
    AM_ByteCode& b = bc(m);
    int slot = b.intOperand() & 15;
    int32_t i = ireg(m, b.source);
    if (float* a = m.floatArrays[slot]; a && i >= 0 && i < m.floatArraySizes[slot])
        a[i] = freg(m, b.destination);
    return next(m);
}
int hStoreIA(AM_PScript& m)
{
    AM_ByteCode& b = bc(m);
    int slot = b.intOperand() & 15;
    int32_t i = ireg(m, b.source);
    if (int32_t* a = m.intArrays[slot]; a && i >= 0 && i < m.intArraySizes[slot])
        a[i] = ireg(m, b.destination);
    return next(m);
}
int hStoreObjF(AM_PScript& m)
{
    if (AMM_ObjectAccessor* a = accessorWithIndices(m)) a->setFloat(freg(m, bc(m).destination));
    return next(m);
}
int hStoreObjI(AM_PScript& m)
{
    if (AMM_ObjectAccessor* a = accessorWithIndices(m)) a->setInt(ireg(m, bc(m).destination));
    return next(m);
}

int hIncF(AM_PScript& m)
{
    freg(m, bc(m).destination) += 1.0f;
    return next(m);
}
int hIncI(AM_PScript& m)
{
    int32_t& r = ireg(m, bc(m).destination);
    r = wrapAdd(r, 1);
    return next(m);
}
int hDecF(AM_PScript& m)
{
    freg(m, bc(m).destination) -= 1.0f;
    return next(m);
}
int hDecI(AM_PScript& m)
{
    int32_t& r = ireg(m, bc(m).destination);
    r = wrapSub(r, 1);
    return next(m);
}
// Flips the sign bit through memcpy, which avoids illegal aliasing. Zero becomes negative zero,
// and a NaN stays a NaN.
int hNegF(AM_PScript& m)
{
    float& r = freg(m, bc(m).destination);
    uint32_t bits;
    std::memcpy(&bits, &r, 4);
    bits ^= 0x80000000u;
    std::memcpy(&r, &bits, 4);
    return next(m);
}
int hNegI(AM_PScript& m)
{
    int32_t& r = ireg(m, bc(m).destination);
    r = wrapNeg(r);
    return next(m);
}
int hNotF(AM_PScript& m)
{
    float& r = freg(m, bc(m).destination);
    r = (r != 0.0f) ? 1.0f : 0.0f; // a NaN compares unequal, so it gives 1.0 as well
    return next(m);
}
int hNotI(AM_PScript& m)
{
    int32_t& r = ireg(m, bc(m).destination);
    r = r == 0 ? 1 : 0;
    return next(m);
}
// Complements the truncated value: 2.7 becomes 2, and ~2 gives -3.0.
int hComplF(AM_PScript& m)
{
    float& r = freg(m, bc(m).destination);
    r = static_cast<float>(~toInt(r));
    return next(m);
}
int hComplI(AM_PScript& m)
{
    int32_t& r = ireg(m, bc(m).destination);
    r = ~r;
    return next(m);
}

int hMoveFF(AM_PScript& m)
{
    freg(m, bc(m).destination) = freg(m, bc(m).source);
    return next(m);
}
// Int moves go through float, as they always have: exact up to 2^24.
int hMoveII(AM_PScript& m)
{
    // 16777217 arrives as 16777216. Values that round up to 2^31, such as 2147483647, are out of
    // range for toInt and arrive as the most negative int.
    ireg(m, bc(m).destination) = toInt(static_cast<float>(ireg(m, bc(m).source)));
    return next(m);
}
int hMoveFI(AM_PScript& m)
{
    freg(m, bc(m).destination) = static_cast<float>(ireg(m, bc(m).source));
    return next(m);
}
// Truncates toward zero, so -2.7 becomes -2.
int hMoveIF(AM_PScript& m)
{
    ireg(m, bc(m).destination) = toInt(freg(m, bc(m).source));
    return next(m);
}

// The four forms of a binary family. Float forms work in float (or on truncated ints where
// the operation is an integer one), int forms in int; the result has the left operand's kind.
template <class Op>
struct Family
{
    // The destination register is both left operand and result, which is why writeLine can go on
    // using the left entry's register after a merge.
    static int ff(AM_PScript& m)
    {
        float& d = freg(m, bc(m).destination);
        d = Op::f(d, freg(m, bc(m).source));
        return next(m);
    }
    static int ii(AM_PScript& m)
    {
        int32_t& d = ireg(m, bc(m).destination);
        d = Op::i(d, ireg(m, bc(m).source));
        return next(m);
    }
    // The int operand is passed on unconverted, so each operation decides whether to work in float
    // or in int.
    static int fi(AM_PScript& m)
    {
        float& d = freg(m, bc(m).destination);
        d = Op::fi(d, ireg(m, bc(m).source));
        return next(m);
    }
    // The right side is truncated before the operation: 5 * 2.9 gives 10, and 2 < 2.9 compares 2
    // with 2 and gives 0.
    static int iff(AM_PScript& m)
    {
        int32_t& d = ireg(m, bc(m).destination);
        d = Op::i(d, toInt(freg(m, bc(m).source)));
        return next(m);
    }
};

struct OpMul
{
    static float f(float a, float b) { return a * b; }
    static float fi(float a, int32_t b) { return a * static_cast<float>(b); }
    static int32_t i(int32_t a, int32_t b) { return wrapMul(a, b); }
};
// Float division by zero follows IEEE rules and gives an infinity or NaN, while the int form gives
// 0.
struct OpDiv
{
    static float f(float a, float b) { return a / b; }
    static float fi(float a, int32_t b) { return a / static_cast<float>(b); }
    static int32_t i(int32_t a, int32_t b) { return safeDiv(a, b); }
};
// The integer-only operations work on truncated operands in every form.
template <int32_t (*F)(int32_t, int32_t)>
struct IntOp
{
    // Both sides are truncated first, so 7.9 mod 3.5 is 7 mod 3 and gives 1.0.
    static float f(float a, float b) { return static_cast<float>(F(toInt(a), toInt(b))); }
    static float fi(float a, int32_t b) { return static_cast<float>(F(toInt(a), b)); }
    static int32_t i(int32_t a, int32_t b) { return F(a, b); }
};
struct OpAdd
{
    static float f(float a, float b) { return a + b; }
    static float fi(float a, int32_t b) { return a + static_cast<float>(b); }
    static int32_t i(int32_t a, int32_t b) { return wrapAdd(a, b); }
};
struct OpSub
{
    static float f(float a, float b) { return a - b; }
    static float fi(float a, int32_t b) { return a - static_cast<float>(b); }
    static int32_t i(int32_t a, int32_t b) { return wrapSub(a, b); }
};
// The truth value is returned in the left operand's kind, 1.0 or 1, because it goes back to the
// left register. With a NaN operand all float comparisons give 0 except "!=".
template <class Cmp>
struct CmpOp
{
    static float f(float a, float b) { return Cmp{}(a, b) ? 1.0f : 0.0f; }
    static float fi(float a, int32_t b) { return Cmp{}(a, static_cast<float>(b)) ? 1.0f : 0.0f; }
    static int32_t i(int32_t a, int32_t b) { return Cmp{}(a, b) ? 1 : 0; }
};
struct Lt
{
    template <class T>
    bool operator()(T a, T b) const
    {
        return a < b;
    }
};
struct Le
{
    template <class T>
    bool operator()(T a, T b) const
    {
        return a <= b;
    }
};
struct Gt
{
    template <class T>
    bool operator()(T a, T b) const
    {
        return a > b;
    }
};
struct Ge
{
    template <class T>
    bool operator()(T a, T b) const
    {
        return a >= b;
    }
};
struct Eq
{
    template <class T>
    bool operator()(T a, T b) const
    {
        return a == b;
    }
};
struct Ne
{
    template <class T>
    bool operator()(T a, T b) const
    {
        return a != b;
    }
};
// Both operands are already in registers when this runs, so the right side is evaluated even where
// the left one decides the outcome.
template <bool IsAnd>
struct LogicOp
{
    static bool op(bool a, bool b) { return IsAnd ? (a && b) : (a || b); }
    static float f(float a, float b) { return op(a != 0.0f, b != 0.0f) ? 1.0f : 0.0f; }
    static float fi(float a, int32_t b) { return op(a != 0.0f, b != 0) ? 1.0f : 0.0f; }
    static int32_t i(int32_t a, int32_t b) { return op(a != 0, b != 0) ? 1 : 0; }
};

int32_t fMod(int32_t a, int32_t b)
{
    return safeMod(a, b);
}
int32_t fShl(int32_t a, int32_t b)
{
    return shl(a, b);
}
int32_t fShr(int32_t a, int32_t b)
{
    return shr(a, b);
}
int32_t fAnd(int32_t a, int32_t b)
{
    return a & b;
}
int32_t fXor(int32_t a, int32_t b)
{
    return a ^ b;
}
int32_t fOr(int32_t a, int32_t b)
{
    return a | b;
}

// ---- built-in functions: float arguments in F, F+1, ...; the result goes to F.
template <float (*Fn)(float, float)>
int builtin(AM_PScript& m)
{
    // Register F + 1 is read for one-argument functions too; they ignore it. Fn has both values
    // before F is overwritten, so the result may take the place of the first argument.
    AM_ByteCode& b = bc(m);
    float r = Fn(freg(m, b.destination), freg(m, b.destination + 1));
    freg(m, b.destination) = r;
    return next(m);
}
// Factors that turn a natural logarithm into base 2 or 10: ln 8 is about 2.079, times 1.4427 gives
// 3.
const float kInvLn2 = 1.0f / std::log(2.0f);
const float kInvLn10 = 1.0f / std::log(10.0f);
float bAbs(float x, float)
{
    return std::fabs(x);
}
float bAtan(float x, float)
{
    return std::atan(x);
}
float bCos(float x, float)
{
    return std::cos(x);
}
// A NaN in x fails the comparison and yields y; bMax behaves the same way.
float bMin(float x, float y)
{
    return x < y ? x : y;
}
float bMax(float x, float y)
{
    return x > y ? x : y;
}
// Limits x to the range -y..y: with y = 3, 5 gives 3 and -5 gives -3. A negative y makes the lower
// bound the larger one, and the result is then -y for any x.
float bClamp(float x, float y)
{
    return bMax(bMin(x, y), -y);
}
// Zero gives minus infinity and a negative x gives NaN; bLog2 and bLog10 share this.
float bLn(float x, float)
{
    return std::log(x);
}
float bLog2(float x, float)
{
    return std::log(x) * kInvLn2;
}
float bLog10(float x, float)
{
    return std::log(x) * kInvLn10;
}
float bPow(float x, float y)
{
    return std::pow(x, y);
}
float bPow2(float x, float)
{
    return std::exp2(x);
}
float bRand(float x, float y)
{
    uint32_t a = quickRandom();
    // Random bits fill the mantissa of a float whose exponent is that of 1.0, so f lies from 1.0
    // up to just below 2.0. For rand(2, 6), f = 1.5 gives 0.5 * 4 + 2 = 4.
    uint32_t bits = 1065353216u | (a & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, 4);
    return (f - 1.0f) * (y - x) + x;
}
float bSin(float x, float)
{
    return std::sin(x);
}
float bSqrt(float x, float)
{
    // Negative input and NaN both fail the comparison and give 0 instead of a NaN.
    return std::sqrt(x > 0.0f ? x : 0.0f);
}
float bTan(float x, float)
{
    return std::tan(x);
}
float bTanh(float x, float)
{
    return std::tanh(x);
}
int hParamTest(AM_PScript& m)
{
    AM_ByteCode& b = bc(m);
    int F = b.destination, I = b.source;
    AM_PScriptLog::log("paramTest( %.2f, %d, %.2f, %d, %d, %.2f )\n", static_cast<double>(freg(m, F)),
                       ireg(m, I), static_cast<double>(freg(m, F + 1)), ireg(m, I + 1), ireg(m, I + 2),
                       static_cast<double>(freg(m, F + 2)));
    return next(m);
}

// ---- script-function calls. The caller's registers below the call's bases and the values
// of the parameter variables are kept on the machine's own stack until the body returns.
void pushWord(AM_PScript& m, uint32_t w)
{
    m.savedWords.push_back(w);
}
uint32_t fbits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
float bitsf(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Starts a script function by saving what the body may overwrite, copying the arguments into the
// parameter variables and jumping to the body. Parameters are ordinary variables, so saving their
// old values is what makes recursion work; other variables changed by the body stay changed.
int hCall(AM_PScript& m)
{
    AM_ByteCode& b = bc(m);
    auto* sym = static_cast<AM_Symbol*>(b.ptrOperand());
    if (!sym) return next(m);
    // Chain end is returned here as at a normal statement end, so stopRun is what tells run to
    // unwind and quit.
    if (static_cast<int>(m.frames.size()) >= kMaxCallDepth)
    {
        AM_PScriptLog::log("stopped machine after %d nested function calls\n", kMaxCallDepth);
        m.stopRun = true;
        return kChainEnd;
    }
    AM_ScriptFrame frame;
    frame.symbol = sym;
    frame.callPosition = m.InstructionPointer;
    frame.floatBase = b.destination;
    frame.intBase = b.source;
    // Words from here up belong to this frame. With float base 2, int base 1 and one float
    // parameter, 2 + 1 + 1 = 4 words are pushed.
    frame.savedStart = static_cast<uint32_t>(m.savedWords.size());
    for (int r = 0; r < frame.floatBase; ++r)
        pushWord(m, fbits(m.floatRegBase[r]));
    for (int r = 0; r < frame.intBase; ++r)
        pushWord(m, static_cast<uint32_t>(m.intRegBase[r]));
    int nf = 0, ni = 0;
    int count = sym->count < 16 ? sym->count : 16;
    // Place 0 of the signature is the result, so parameters start at 1.
    for (int k = 1; k < count; ++k)
    {
        AM_Variable* v = sym->parameters[k];
        char c = sym->signature[k];
        if (c == 'F' && v)
        {
            // The old value is saved before the argument replaces it. returnFromCall pops under
            // the same conditions and in the same order, so any change to the pushing has to be
            // made there as well.
            pushWord(m, fbits(m.floatVars[v->index & 255]));
            m.floatVars[v->index & 255] = freg(m, frame.floatBase + nf++);
        }
        else if (c == 'I' && v)
        {
            pushWord(m, static_cast<uint32_t>(m.intVars[v->index & 255]));
            m.intVars[v->index & 255] = ireg(m, frame.intBase + ni++);
        }
        else
            AM_PScriptLog::log("ERROR: unknown ObjFunc Attribute '%c' on execution\n", c ? c : '?');
    }
    // The frame is pushed with callPosition already taken, since the next statement overwrites
    // InstructionPointer.
    m.frames.push_back(frame);
    m.InstructionPointer = sym->value;
    return kEnterCall;
}

// Ends the innermost call, both at its return ByteCode and when run cuts the body short; in the
// latter case the result is whatever register 0 holds at that moment. It needs at least one frame.
void returnFromCall(AM_PScript& m)
{
    AM_ScriptFrame frame = m.frames.back();
    m.frames.pop_back();
    AM_Symbol* sym = frame.symbol;
    // The result is moved from register 0 to the call's base before the registers are restored.
    // The base lies just above the restored range, so the result survives; in the other order
    // register 0 would already hold the caller's value.
    char result = sym->signature[0];
    if (result == 'F')
        freg(m, frame.floatBase) = m.floatRegBase[0];
    else if (result == 'I')
        ireg(m, frame.intBase) = m.intRegBase[0];
    else
        AM_PScriptLog::log("ERROR: unknown ObjFunc Attribute '%c' on execution\n", result ? result : '?');
    size_t w = frame.savedStart;
    for (int r = 0; r < frame.floatBase; ++r)
        m.floatRegBase[r] = bitsf(m.savedWords[w++]);
    for (int r = 0; r < frame.intBase; ++r)
        m.intRegBase[r] = static_cast<int32_t>(m.savedWords[w++]);
    int count = sym->count < 16 ? sym->count : 16;
    for (int k = 1; k < count; ++k)
    {
        AM_Variable* v = sym->parameters[k];
        char c = sym->signature[k];
        if (c == 'F' && v)
            m.floatVars[v->index & 255] = bitsf(m.savedWords[w++]);
        else if (c == 'I' && v)
            m.intVars[v->index & 255] = static_cast<int32_t>(m.savedWords[w++]);
    }
    // Drops this frame's words, so an outer frame finds its own on top again.
    m.savedWords.resize(frame.savedStart);
    m.InstructionPointer = frame.callPosition + 1;
}

// Calls a method of an object: fills the arguments from the registers, then fetches the result.
// The cast is unchecked, so the operand must point to an AM_ScriptMethod. With a null operand the
// registers stay as they are.
int hObjectFunc(AM_PScript& m)
{
    AM_ByteCode& b = bc(m);
    auto* method = static_cast<AM_ScriptMethod*>(accessorWithIndices(m));
    int F = b.destination, I = b.source;
    char result = 0;
    if (method)
    {
        int nf = 0, ni = 0;
        // Limits the arguments to places 0..15, as signature place 0 holds the result.
        int count = method->count < 17 ? method->count : 17;
        for (int k = 1; k < count; ++k)
        {
            char c = method->signature[k];
            if (c == 'F')
                method->arguments[k - 1].f = freg(m, F + nf++);
            else if (c == 'I' || c == 'f' || c == 'i')
                method->arguments[k - 1].i = ireg(m, I + ni++);
            else
                AM_PScriptLog::log("ERROR: unknown ObjFunc Attribute '%c' on execution\n", c ? c : '?');
        }
        result = method->signature[0];
    }
    AM_PScriptLog::log("exectuting inst_objectFunc f: %d, i: %d, mode = '%c'\n", F, I, result ? result : '?');
    if (method && result == 'F')
        freg(m, F) = method->getFloat();
    else if (method && result == 'I')
        ireg(m, I) = method->getInt();
    return next(m);
}

// ---- tables
AM_OpcodeRow makeRow(int n, int cls, int two, int level, AM_ScriptHandler h, const char* name)
{
    AM_OpcodeRow r{};
    r.opcode = n;
    r.cls = cls;
    r.twoOperand = two;
    r.level = level;
    r.handler = h;
    AM_Script::copyText(r.name, sizeof r.name, name);
    return r;
}

// Holds one row per opcode, read by the interpreter for the routine and by the compiler for class
// and level.
struct OpcodeTable
{
    AM_OpcodeRow rows[AM_ScriptMachine::kOpcodeCount];

    void set(int n, int cls, int two, int level, AM_ScriptHandler h, const char* name)
    {
        rows[n] = makeRow(n, cls, two, level, h, name);
    }
    // Fills four neighbouring rows in the order ff, ii, fi, if. writeLine adds 0 to 3 to the base
    // to choose one, so kinds and hs must keep this order.
    template <class Op>
    void family(int base, int cls, int level, const char* op, bool spaced)
    {
        static const char kinds[4][2] = {{'f', 'f'}, {'i', 'i'}, {'f', 'i'}, {'i', 'f'}};
        AM_ScriptHandler hs[4] = {&Family<Op>::ff, &Family<Op>::ii, &Family<Op>::fi, &Family<Op>::iff};
        for (int k = 0; k < 4; ++k)
        {
            char name[32];
            std::snprintf(name, sizeof name, spaced ? "%c %s %c" : "%c%s%c", kinds[k][0], op, kinds[k][1]);
            set(base + k, cls, 1, level, hs[k], name);
        }
    }
    template <class Op>
    void both(int plain, int compound, int level, const char* op, bool spaced)
    {
        family<Op>(plain, 1, level, op, spaced);
        char cop[16];
        std::snprintf(cop, sizeof cop, "%s=", op);
        family<Op>(compound, 3, 12, cop, true);
    }

    // The numbers after the opcode are class, two-operand flag and level. For writeLine, class 1
    // means load the operand, 2 reserve a register and store, 3 load and store, 4 step by one and
    // store. Level 4 marks prefixes, 5 to 12 binary operators from tightest to loosest, 1 postfix
    // steps and 13 result places.
    OpcodeTable()
    {
        // Each row starts with a routine that ends the chain, so a number left unset has a valid
        // handler.
        for (int n = 0; n < AM_ScriptMachine::kOpcodeCount; ++n)
            set(n, 0, 0, 2, hChainEnd, "?");
        set(0, 1, 0, 2, hChainEnd, "end of line");
        set(1, 0, 0, 2, hChainEnd, "stop");
        set(2, 0, 0, 2, hNop, "nop");
        set(3, 0, 0, 2, hBranch, "Jump");
        set(4, 0, 0, 2, hBranch, "branch");
        set(5, 0, 0, 2, hBranchTrue, "branch equal/true");
        set(6, 0, 0, 2, hBranchFalse, "branch not equal/false");
        set(7, 0, 0, 2, hCall, "JSR");
        set(8, 0, 0, 2, hChainEnd, "RTS");
        set(9, 1, 0, 3, hLoadF, "Load f");
        set(10, 1, 0, 3, hLoadI, "Load I");
        set(11, 1, 0, 3, hLoadFA, "Load f[i]");
        set(12, 1, 0, 3, hLoadIA, "Load i[i]");
        set(13, 1, 0, 3, hLoadConstF, "Load #f");
        set(14, 1, 0, 3, hLoadConstI, "Load #i");
        set(15, 1, 0, 3, hLoadObjF, "Load Obj f");
        set(16, 1, 0, 3, hLoadObjI, "Load Obj I");
        set(17, 2, 0, 3, hStoreF, "Store f");
        set(18, 2, 0, 3, hStoreI, "Store i");
        set(19, 2, 0, 3, hStoreFA, "Store f[i]");
        set(20, 2, 0, 3, hStoreIA, "Store i[i]");
        set(21, 2, 0, 3, hStoreObjF, "Store Obj f");
        set(22, 2, 0, 3, hStoreObjI, "Store Obj i");
        set(23, 1, 0, 13, hChainEnd, "ix->ix(result)");
        set(24, 1, 0, 13, hChainEnd, "ix->ix(result(ix))");
        set(25, 4, 0, 4, hIncF, "++f");
        set(26, 4, 0, 4, hIncI, "++i");
        set(27, 4, 0, 4, hDecF, "--f");
        set(28, 4, 0, 4, hDecI, "--i");
        set(29, 1, 0, 4, hNegF, "-f");
        set(30, 1, 0, 4, hNegI, "-i");
        set(31, 1, 0, 4, hNotF, "!f");
        set(32, 1, 0, 4, hNotI, "!i");
        set(33, 1, 0, 4, hComplF, "~f");
        set(34, 1, 0, 4, hComplI, "~i");
        set(35, 0, 0, 2, hChainEnd, "&f[0]->ix");
        set(36, 0, 0, 2, hChainEnd, "&i[0]->ix");
        set(37, 0, 0, 2, hMoveFF, "f<-f");
        set(38, 0, 0, 2, hMoveII, "i<-i");
        set(39, 0, 0, 2, hMoveFI, "f<-i");
        set(40, 0, 0, 2, hMoveIF, "i<-f");
        // Bases are four apart to leave room for the four forms.
        family<OpMul>(41, 1, 5, "*", false);
        family<OpDiv>(45, 1, 5, "/", false);
        family<IntOp<fMod>>(49, 1, 5, "mod", true);
        family<OpAdd>(53, 1, 6, "+", false);
        family<OpSub>(57, 1, 6, "-", false);
        family<IntOp<fShl>>(61, 1, 7, "<<", true);
        family<IntOp<fShr>>(65, 1, 7, ">>", true);
        family<CmpOp<Lt>>(69, 1, 8, "<", true);
        family<CmpOp<Le>>(73, 1, 8, "<=", true);
        family<CmpOp<Gt>>(77, 1, 8, ">", true);
        family<CmpOp<Ge>>(81, 1, 8, ">=", true);
        // Equality shares level 8 with the ordering comparisons, so they run left to right: "3 > 2
        // == 1" is (3 > 2) == 1 and gives 1.
        family<CmpOp<Eq>>(85, 1, 8, "==", true);
        family<CmpOp<Ne>>(89, 1, 8, "!=", true);
        family<IntOp<fAnd>>(93, 1, 9, "&", true);
        family<IntOp<fXor>>(97, 1, 9, "^", true);
        family<IntOp<fOr>>(101, 1, 9, "|", true);
        // "&&" and "||" have the same level, unlike in C: "1 || 0 && 0" is taken as (1 || 0) && 0
        // and gives 0. The bitwise operators share level 9 in the same way.
        family<LogicOp<true>>(105, 1, 10, "&&", true);
        family<LogicOp<false>>(109, 1, 10, "||", true);
        for (int k = 0; k < 8; ++k)
        {
            static const char* const names[8] = {"f ? f", "i ? i", "f ? i", "i ? f",
                                                 "f : f", "i : i", "f : i", "i : f"};
            set(113 + k, 1, 1, 11, hChainEnd, names[k]);
        }
        set(121, 4, 0, 1, hIncF, "f ++");
        set(122, 4, 0, 1, hIncI, "i ++");
        set(123, 4, 0, 1, hDecF, "f --");
        set(124, 4, 0, 1, hDecI, "i --");
        set(125, 2, 1, 12, hMoveFF, "f = f");
        set(126, 2, 1, 12, hMoveII, "i = i");
        set(127, 2, 1, 12, hMoveFI, "f = i");
        set(128, 2, 1, 12, hMoveIF, "i = f");
        // Compound assignments reuse the plain arithmetic; class 3 makes writeLine load the old
        // value first and store the result afterwards.
        family<OpAdd>(129, 3, 12, "+=", true);
        family<OpSub>(133, 3, 12, "-=", true);
        family<OpMul>(137, 3, 12, "*=", true);
        family<OpDiv>(141, 3, 12, "/=", true);
        family<IntOp<fMod>>(145, 3, 12, "mod=", true);
        family<IntOp<fAnd>>(149, 3, 12, "&=", true);
        family<IntOp<fOr>>(153, 3, 12, "|=", true);
        family<IntOp<fXor>>(157, 3, 12, "^=", true);
        family<IntOp<fShl>>(161, 3, 12, "<<=", true);
        family<IntOp<fShr>>(165, 3, 12, ">>=", true);
        set(169, 1, 0, 3, hChainEnd, "f()");
        set(170, 1, 0, 3, hChainEnd, "i()");
        set(171, 1, 0, 3, hObjectFunc, "f callObj()");
        set(172, 1, 0, 3, hObjectFunc, "i callObj()");
        set(173, 0, 0, 0, hChainEnd, "done");
    }
};

// Built on first use, which also makes it available to code that runs during static
// initialisation.
const OpcodeTable& opcodeTable()
{
    static const OpcodeTable table;
    return table;
}

AM_FunctionRecord row(const char* name, const char* sig, AM_ScriptHandler h)
{
    AM_FunctionRecord r{};
    AM_Script::copyText(r.name, sizeof r.name, name);
    AM_Script::copyText(r.signature, sizeof r.signature, sig);
    // The count includes the result letter, so "FFF" gives 3 for two arguments.
    r.count = static_cast<int32_t>(std::strlen(sig));
    r.handler = h;
    r.symbol = nullptr;
    return r;
}

// The last row, with a null handler, closes the list, because builtinFunctions hands out a bare
// pointer without a length.
const AM_FunctionRecord kBuiltins[] = {
    row("abs", "FF", builtin<bAbs>),         row("atan", "FF", builtin<bAtan>),
    row("cos", "FF", builtin<bCos>),         row("clamp", "FFF", builtin<bClamp>),
    row("ln", "FF", builtin<bLn>),           row("log2", "FF", builtin<bLog2>),
    row("log10", "FF", builtin<bLog10>),     row("max", "FFF", builtin<bMax>),
    row("min", "FFF", builtin<bMin>),        row("pow", "FFF", builtin<bPow>),
    row("pow2", "FF", builtin<bPow2>),       row("rand", "FFF", builtin<bRand>),
    row("sin", "FF", builtin<bSin>),         row("sqrt", "FF", builtin<bSqrt>),
    row("tan", "FF", builtin<bTan>),         row("tanh", "FF", builtin<bTanh>),
    row("paramTest", "FFIFIIF", hParamTest), row("!", "", nullptr),
};

// Tells run why a chain stopped: at a chain end, on entering a function, at a position without a
// routine, or with its step budget used up.
enum ChainOutcome
{
    kEnded,
    kEntered,
    kMissing,
    kInterrupted
};

// A chain normally ends at the next statement end. One that runs longer than the budget
// (a circle of jumps that reaches none) is charged as ten chains per budget, so the chain
// limit bounds every run to about ten million steps.
constexpr int kChainStepBudget = 1024;
constexpr int kInterruptCharge = 10;

ChainOutcome execChain(AM_PScript& m)
{
    for (int steps = 0; steps < kChainStepBudget; ++steps)
    {
        int pos = m.InstructionPointer;
        // Checked before each step, since a branch can lead outside the code array.
        if (pos < 0 || pos >= kCodeSize || !m.code[pos].handler) return kMissing;
        int r = m.code[pos].handler(m);
        if (r == kChainEnd) return kEnded;
        if (r == kEnterCall) return kEntered;
    }
    return kInterrupted;
}

// Goes from the innermost frame outwards, so nested calls to the same function end with the
// parameter values from before the first call.
void unwindCalls(AM_PScript& m)
{
    while (!m.frames.empty())
        returnFromCall(m);
}
} // namespace

namespace AM_ScriptMachine
{
const AM_OpcodeRow& opcode(int number)
{
    // Callers may pass any number; outside the table they get the "done" row.
    return opcodeTable().rows[(number >= 0 && number < kOpcodeCount) ? number : 173];
}

const AM_FunctionRecord* builtinFunctions()
{
    return kBuiltins;
}
AM_ScriptHandler callHandler()
{
    return hCall;
}
AM_ScriptHandler chainEndHandler()
{
    return hChainEnd;
}

// Converts by truncation. NaN and values outside the int range give the most negative int, since
// casting them is undefined in C++. The negated condition is what catches NaN, which fails both
// comparisons.
int32_t toInt(float value)
{
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Runs the statements from start up to, but not including, end. State left by an earlier run is
// dropped first, while variables keep their values.
void run(AM_PScript& m, int32_t start, int32_t end)
{
    (void)opcodeTable();
    m.chainCount = 0;
    m.floatRegBase = m.floatRegs;
    m.intRegBase = m.intRegs;
    m.InstructionPointer = start;
    m.frames.clear();
    m.savedWords.clear();
    m.stopRun = false;
    for (;;)
    {
        bool inCall = !m.frames.empty();
        // The end is tested outside calls only, because a function body may lie beyond it in the
        // code array.
        if (!inCall && m.InstructionPointer >= end) break;
        // A return ByteCode is handled here, before execChain, which would see it as a mere chain
        // end.
        if (inCall && m.InstructionPointer >= 0 && m.InstructionPointer < kCodeSize &&
            m.code[m.InstructionPointer].opcode == 8)
        {
            returnFromCall(m);
            continue;
        }
        ChainOutcome outcome = execChain(m);
        // Comes before the outcome tests because a call refused for depth reports an ordinary
        // chain end. Unwinding restores the parameter variables of all open calls.
        if (m.stopRun)
        {
            unwindCalls(m);
            break;
        }
        // The calling statement is still unfinished, so entering a body is not charged as a chain.
        if (outcome == kEntered) continue;
        if (outcome == kMissing)
        {
            // At the top level there is no caller to go back to, so the run ends; inside a
            // function just that call is abandoned.
            if (!inCall)
            {
                AM_PScriptLog::log("stopped machine after missing callback in %d\n", m.InstructionPointer);
                break;
            }
            AM_PScriptLog::log("returning from function after missing callback in %d\n",
                               m.InstructionPointer);
            returnFromCall(m);
            continue;
        }
        m.chainCount += outcome == kInterrupted ? kInterruptCharge : 1;
        // The count is not reset, so after one forced return the next chain to end in the caller
        // is over the limit too. Open calls are closed one by one this way until the top level
        // stops.
        if (m.chainCount > kChainLimit)
        {
            if (!inCall)
            {
                AM_PScriptLog::log("stopped machine after 100000 instruction chains\n");
                break;
            }
            AM_PScriptLog::log("returning from function after 100000 instruction chains\n");
            returnFromCall(m);
            continue;
        }
        // The pointer already stands on the next ByteCode to execute, so advancing it would skip
        // one.
        if (outcome == kInterrupted) continue;
        // Steps over the end of line. Inside a call a return ByteCode is left in place for the
        // test at the top of the loop.
        if (!inCall || m.code[m.InstructionPointer].opcode != 8) ++m.InstructionPointer;
    }
    // However the run ended, the pointer is left at end.
    m.InstructionPointer = end;
}
} // namespace AM_ScriptMachine

// Advances b by a constant and mixes it into a, with both wrapping at 32 bits. From the state 0, 0
// the first result is 574767 + 859219139 = 859793906. Loading and storing are separate steps, so
// threads calling at the same moment may draw the same number.
uint32_t quickRandom()
{
    uint32_t b = randB.load(std::memory_order_relaxed) + 859219139u;
    uint32_t a = (randA.load(std::memory_order_relaxed) ^ 574767u) + b;
    randB.store(b, std::memory_order_relaxed);
    randA.store(a, std::memory_order_relaxed);
    return a;
}

// The sequence depends on both words, so they have to be saved and restored as a pair to replay
// it.
void getQuickRandomState(uint32_t* a, uint32_t* b)
{
    *a = randA.load(std::memory_order_relaxed);
    *b = randB.load(std::memory_order_relaxed);
}

// Affects every user of quickRandom, including the script function rand.
void setQuickRandomState(uint32_t a, uint32_t b)
{
    randA.store(a, std::memory_order_relaxed);
    randB.store(b, std::memory_order_relaxed);
}
