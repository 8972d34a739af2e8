/*
 * Compiles one statement or sub-expression by allocating registers and merging PreCode entries by
 * precedence. Apart from prefixes, an entry pairs an operand with the operator that follows it, so
 * writeLine can load operands from left to right, handle their prefixes and then merge neighbours
 * level by level. The opcode table of AM_ScriptMachine supplies the class and level that steer
 * this, and the operand kind is added to an operator's base number to pick the float, int or mixed
 * form. Registers come from the machine's f_ix and i_ix counters, and all ByteCodes pass through
 * emitPtr, which checks for a full code array.
 */
#include "DovuvUzuzuzuFrame/AM_ScriptCodeGen.h"

#include "DovuvUzuzuzuFrame/AM_PScriptLog.h"
#include "DovuvUzuzuzuFrame/AM_ScriptMachine.h"

using namespace AM_Script;

namespace
{
// A number outside the table yields row 173, whose class and level are 0, so writeLine passes over
// such an entry.
const AM_OpcodeRow& row(int op)
{
    return AM_ScriptMachine::opcode(op);
}
int levelOf(int op)
{
    return row(op).level;
}
int classOf(int op)
{
    return row(op).cls;
}

// Whole arrays (4 and 5) are left out: no operator is emitted on them, and a prefix on one is only
// logged.
bool isValue(int t)
{
    return (t >= 0 && t <= 3) || (t >= 6 && t <= 9) || (t >= 12 && t <= 15);
}
bool isStorable(int t)
{
    return (t >= 0 && t <= 3) || t == 8 || t == 9;
}
// The register file an operand lives in: a whole array is passed by its number, in an int register.
int kindOf(int t)
{
    // Elsewhere even types are float and odd ones int, so bit 0 is the kind: type 8 gives 0, type
    // 9 gives 1.
    return (t == 4 || t == 5) ? 1 : (t & 1);
}

const char* varName(const AM_PreCode& e)
{
    auto* v = static_cast<const AM_Variable*>(e.ptrOperand());
    return v ? v->name : "";
}
int32_t varIndex(const AM_PreCode& e)
{
    auto* v = static_cast<const AM_Variable*>(e.ptrOperand());
    return v ? v->index : 0;
}

int nextRegister(AM_PScript& m, int kind)
{
    return kind == 1 ? m.i_ix++ : m.f_ix++;
}

// The store opcode is derived from the type: an int variable gives 17 + 1 = 18, an int array
// element 19 + (3 - 2) = 20. Constants and whole arrays have no place to write to and emit
// nothing.
void storeBack(AM_PScript& m, AM_PreCode& e)
{
    using namespace AM_ScriptCodeGen;
    switch (e.type)
    {
    case 0:
    case 1:
        emitInt(m, e.type, e.Register, 0, 17 + e.type, varIndex(e));
        break;
    case 2:
    case 3:
        emitInt(m, e.type, e.Register, e.indexRegister, 19 + (e.type - 2), varIndex(e));
        break;
    case 8:
    case 9:
        emitPtr(m, e.type, e.Register, e.indexRegister, 21 + (e.type - 8), e.ptrOperand(), nullptr);
        break;
    case 14:
    case 15:
        AM_PScriptLog::log("WARNING: Can't store a Result Code\n");
        break;
    default:
        break;
    }
}

// Puts the operand into a fresh register and records its number in the entry, where the later
// emits look for it. For array elements the index register must already be filled by earlier
// ByteCodes.
void load(AM_PScript& m, AM_PreCode& e)
{
    using namespace AM_ScriptCodeGen;
    int reg;
    switch (e.type)
    {
    case 0:
        reg = nextRegister(m, 0);
        AM_PScriptLog::log("> %d: Loading float %s -> %d\n", m.InstructionPointer, varName(e), reg);
        emitInt(m, 0, reg, 0, 9, varIndex(e));
        break;
    case 1:
        reg = nextRegister(m, 1);
        AM_PScriptLog::log("Must be hier?");
        AM_PScriptLog::log("i = %d InstructionPointer = %d", reg, m.InstructionPointer);
        emitInt(m, 1, reg, 0, 10, varIndex(e));
        break;
    case 2:
        reg = nextRegister(m, 0);
        AM_PScriptLog::log("Was it hier?");
        AM_PScriptLog::log("> %d: Loading float %s[] %d -> %d\n", m.InstructionPointer, varName(e),
                           e.indexRegister, reg);
        emitInt(m, 2, reg, e.indexRegister, 11, varIndex(e));
        break;
    case 3:
        reg = nextRegister(m, 1);
        AM_PScriptLog::log("> %d: Loading int %s[] %d -> %d\n", m.InstructionPointer, varName(e),
                           e.indexRegister, reg);
        emitInt(m, 3, reg, e.indexRegister, 12, varIndex(e));
        break;
    case 4:
    case 5:
        reg = nextRegister(m, 1);
        // The operand is the array's number, loaded like an int constant; no element is read.
        emitInt(m, e.type, reg, 0, 14, varIndex(e));
        break;
    case 6:
        reg = nextRegister(m, 0);
        AM_PScriptLog::log("> %d: Loading %.2f -> %d\n", m.InstructionPointer,
                           static_cast<double>(e.floatOperand()), reg);
        emitFloat(m, 6, reg, 0, 13, e.floatOperand());
        break;
    case 7:
        reg = nextRegister(m, 1);
        AM_PScriptLog::log("> %d: Loading %d -> %d\n", m.InstructionPointer, e.intOperand(), reg);
        emitInt(m, 7, reg, 0, 14, e.intOperand());
        break;
    case 8:
        reg = nextRegister(m, 0);
        AM_PScriptLog::log("> %d: Loading Object -> f %d\n", m.InstructionPointer, reg);
        emitPtr(m, 8, reg, e.indexRegister, 15, e.ptrOperand(), nullptr);
        break;
    case 9:
        reg = nextRegister(m, 1);
        AM_PScriptLog::log("> %d: Loading Object -> i %d\n", m.InstructionPointer, reg);
        emitPtr(m, 9, reg, e.indexRegister, 16, e.ptrOperand(), nullptr);
        break;
    default:
        AM_PScriptLog::log("BUG: Can't load specified type %d\n", e.type);
        return;
    }
    e.Register = static_cast<uint8_t>(reg);
}

// A prefix on a constant changes the constant itself.
void foldPrefix(AM_PreCode& e, int op)
{
    if (e.type == 6)
    {
        float v = e.floatOperand();
        switch (op)
        {
        case 25:
            v += 1.0f;
            break;
        case 27:
            v -= 1.0f;
            break;
        case 29:
            v = -v;
            break;
        case 31:
            v = (v != 0.0f) ? 1.0f : 0.0f;
            break;
        default:
            break;
        }
        e.setFloat(v);
    }
    else
    {
        // Unsigned arithmetic makes 2147483647 + 1 wrap to -2147483648, as hIncI does at run time,
        // without signed overflow.
        uint32_t v = static_cast<uint32_t>(e.intOperand());
        switch (op)
        {
        case 25:
            v += 1u;
            break;
        case 27:
            v -= 1u;
            break;
        case 29:
            v = 0u - v;
            break;
        case 31:
            v = v == 0 ? 1u : 0u;
            break;
        default:
            break;
        }
        e.setInt(static_cast<int32_t>(v));
    }
}

// Applies the prefixes directly before operand k, nearest first, so "- ++x" steps x and then
// negates. It is called on both sides of load: before it, a constant is folded so that the load
// carries the final value; after it, other operands get ByteCodes on their register.
void applyPrefixes(AM_PScript& m, int start, int k, bool constantsOnly)
{
    AM_PreCode& e = m.preCode[k];
    for (int j = k - 1; j >= start && levelOf(m.preCode[j].opcode) == 4; --j)
    {
        int op = m.preCode[j].opcode;
        bool constant = e.type == 6 || e.type == 7;
        if (constantsOnly != constant) continue;
        AM_PScriptLog::log("found Prefix\n");
        AM_PScriptLog::log("Prefixing!\n");
        if (constant)
            foldPrefix(e, op);
        else if (isValue(e.type))
        {
            AM_ScriptCodeGen::emit(m, e.type, e.Register, e.Register, op + kindOf(e.type));
            // The stepped value is stored before operands further right are loaded, so in "++x +
            // x" the second x reads the new value.
            if (classOf(op) == 4) storeBack(m, e);
        }
        else
            AM_PScriptLog::log("WARNING: Prefixing non-Value Type in Line %d\n", m.line);
    }
}
} // namespace

namespace AM_ScriptCodeGen
{
int emitPtr(AM_PScript& m, int kind, int destination, int source, int opcode, const void* operand,
            AM_ScriptHandler handler)
{
    // Nothing is written and the pointer stays put, so callers may go on emitting and check
    // codeFull at the end.
    if (m.InstructionPointer < 0 || m.InstructionPointer >= kCodeSize - kCodeReserve)
    {
        m.codeFull = true;
        return -1;
    }
    int pos = m.InstructionPointer++;
    AM_ByteCode& b = m.code[pos];
    b = AM_ByteCode{};
    b.kind = static_cast<uint8_t>(kind);
    b.destination = static_cast<uint8_t>(destination);
    b.source = static_cast<uint8_t>(source);
    b.opcode = static_cast<uint8_t>(opcode);
    b.setPtr(operand);
    // Branches are patched once their target is known; until then (and for good if the
    // section fails to compile) they lead to the next ByteCode rather than to themselves.
    if (opcode >= 3 && opcode <= 6) b.setInt(1);
    // A handler passed in replaces the table's, so one opcode number can run different routines.
    b.handler = handler ? handler : row(opcode).handler;
    return pos;
}

int emit(AM_PScript& m, int kind, int destination, int source, int opcode)
{
    return emitPtr(m, kind, destination, source, opcode, nullptr, nullptr);
}

int emitInt(AM_PScript& m, int kind, int destination, int source, int opcode, int32_t operand)
{
    int pos = emit(m, kind, destination, source, opcode);
    // Written after emit, so it replaces both the null pointer and the default branch distance of
    // 1.
    if (pos >= 0) m.code[pos].setInt(operand);
    return pos;
}

int emitFloat(AM_PScript& m, int kind, int destination, int source, int opcode, float operand)
{
    int pos = emit(m, kind, destination, source, opcode);
    if (pos >= 0) m.code[pos].setFloat(operand);
    return pos;
}

// Works in fixed phases: reserve result places, load, merge operators, apply postfix steps, move
// results, clear the entries. The range includes PrePointer itself.
void writeLine(AM_PScript& m, int s, AM_ResultRecord* result)
{
    AM_PreCode* e = m.preCode;
    int p = m.PrePointer;
    if (p > kPreCodeSize + 7) p = kPreCodeSize + 7;
    if (s < 0 || s > p)
    {
        m.PrePointer = s < 0 ? 0 : s;
        return;
    }
    AM_PScriptLog::log("Writing Line %d from %d to %d \t\t f_ix=%d, i_ix=%d\n", m.line, s, p, m.f_ix, m.i_ix);
    const int f0 = m.f_ix, i0 = m.i_ix;

    // Result places lie below everything loaded here.
    for (int k = p - 1; k >= s; --k)
    {
        // A nop before p means that no operator follows. As 23 it has level 13, above every
        // operator level, so the search for a right operand stops there.
        if (e[k].opcode == 2) e[k].opcode = 23;
        if (levelOf(e[k].opcode) == 13)
        {
            // One place is reserved in both files because the result's kind is settled later. With
            // f_ix at 4 and two results, operands load from 6 up and the results go to 4 and 5.
            ++m.f_ix;
            ++m.i_ix;
        }
    }

    for (int k = s; k <= p; ++k)
    {
        AM_PreCode& x = e[k];
        if (levelOf(x.opcode) == 4) continue;
        int cls = classOf(x.opcode);
        if (cls == 2)
        {
            // The left side of a plain assignment needs a register but no load, since its old
            // value is not read.
            x.Register = static_cast<uint8_t>(nextRegister(m, kindOf(x.type)));
            continue;
        }
        if (cls != 1 && cls != 3 && cls != 4) continue;
        applyPrefixes(m, s, k, true);
        load(m, x);
        applyPrefixes(m, s, k, false);
    }

    // Lower levels bind tighter: in "2 + 3 * 4", level 5 leaves 12 in the register of the 3, and
    // level 6 then adds it to the 2.
    for (int w = 5; w <= 12; ++w)
    {
        for (int k = s; k < p; ++k)
        {
            // Guards against an entry that hands the same level back forever; each pass
            // consumes one right operand, so p passes are always enough.
            for (int guard = 0; guard <= p && levelOf(e[k].opcode) == w; ++guard)
            {
                AM_PreCode& L = e[k];
                int j = k + 1;
                // Merged entries have opcode 173 with level 0 and are skipped here.
                while (j <= p && levelOf(e[j].opcode) < w)
                    ++j;
                if (j > p) break;
                AM_PreCode& R = e[j];
                int op = L.opcode;
                if (isValue(L.type))
                {
                    int kk = kindOf(L.type);
                    // The forms follow the base as ff, ii, fi, if. For "+" at 53, float plus int
                    // gives 53 + 0 + 2 = 55 and int plus float 53 + 1 + 2 = 56.
                    if (row(op).twoOperand && kindOf(R.type) != kindOf(L.type))
                    {
                        AM_PScriptLog::log("type cast!\n");
                        kk += 2;
                    }
                    AM_PScriptLog::log("%d performing %d: %d -> %s -> %d: %d\n", m.InstructionPointer, k,
                                       R.Register, row(op + kk).name, j, L.Register);
                    emit(m, L.type, L.Register, R.Register, op + kk);
                }
                // This must come before L takes over R's index register, or an array element would
                // be stored under the wrong index.
                if (classOf(op) == 2 || classOf(op) == 3) storeBack(m, L);
                // L now stands for the merged value and inherits the operator after R, so "8 - 3 -
                // 2" becomes "5 - 2" and the loop goes on with the same k.
                L.opcode = R.opcode;
                L.indexRegister = R.indexRegister;
                R.opcode = 173;
            }
        }
    }

    for (int k = s; k <= p; ++k)
    {
        AM_PreCode& x = e[k];
        // Postfix steps come after all operators, which have therefore read the value from before
        // the step.
        if (levelOf(x.opcode) == 1 && isStorable(x.type))
        {
            emit(m, x.type, x.Register, x.Register, x.opcode + kindOf(x.type));
            storeBack(m, x);
            x.opcode = 173;
        }
    }

    // Back to the reserved places. Without a result the statement's registers are thereby all free
    // again.
    m.f_ix = f0;
    m.i_ix = i0;

    if (result)
    {
        AM_ResultRecord* pair = result;
        // -1 lets the first entry decide the kind.
        if (pair->RegisterType == -1)
        {
            pair->RegisterType = kindOf(e[s].type);
            AM_PScriptLog::log("switched result->RegisterType to %d\n", pair->RegisterType);
        }
        const int firstType = result->RegisterType;
        pair->Register = pair->RegisterType == 0 ? m.f_ix : m.i_ix;
        for (int k = s; k <= p; ++k)
        {
            AM_PreCode& x = e[k];
            if (x.opcode != 23 && x.opcode != 24) continue;
            int want = pair->RegisterType;
            int wantKind = want == 0 ? 0 : 1;
            int reg = nextRegister(m, wantKind);
            if (want == 2 && x.type != 4) AM_PScriptLog::log("WARNING: expected float[]\n");
            if (want == 3 && x.type != 5) AM_PScriptLog::log("WARNING: expected int[]\n");
            if (kindOf(x.type) == wantKind)
            {
                // Moves go to places below the loaded operands, so none overwrites a value still
                // waiting. The mask matches the 8-bit Register field.
                if (x.Register != (reg & 255)) emit(m, firstType, reg, x.Register, wantKind == 0 ? 37 : 38);
            }
            else
                emit(m, firstType, reg, x.Register, wantKind == 0 ? 39 : 40);
            if (x.opcode == 24)
            {
                AM_PScriptLog::log("result[ %d ].Register = %d\n", static_cast<int>(pair - result), reg);
                pair->Register = reg;
                // -2 ends the caller's list; further results then reuse the last record.
                if (pair[1].RegisterType != -2) ++pair;
            }
        }
    }

    for (int k = s; k <= p; ++k)
    {
        if (classOf(e[k].opcode) == 2 || classOf(e[k].opcode) == 3) storeBack(m, e[k]);
        e[k].opcode = 173;
    }
    // Handled entries are free again; the caller puts a result into the first if it has one.
    for (int k = s; k <= p; ++k)
        e[k].clear();
    m.PrePointer = s;
}
} // namespace AM_ScriptCodeGen
