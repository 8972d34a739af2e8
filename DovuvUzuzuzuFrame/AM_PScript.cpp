/*
 * Manages the storage behind a script machine: variables, array blocks and scopes, from set-up to
 * release. A variable is a record in a list chosen by the length of its name, and its type and
 * index lead to the value slot in the machine. initMachine comes first and opens the outermost
 * scope; releaseVariables logs the final values and then frees records, blocks and scopes. The
 * destructor frees what is still held, without logging.
 */
#include "DovuvUzuzuzuFrame/AM_PScript.h"

#include "DovuvUzuzuzuFrame/AM_KeyWordMan.h"
#include "DovuvUzuzuzuFrame/AM_PScriptLog.h"
#include "ObjectLibrary/AM_Alloc.h"

#include <cstring>
#include <string>

using namespace AM_Script;

namespace
{
// Variable names are kept to the 31 characters their record holds; longer names are
// shortened the same way when declared and when looked up.
void shortName(const char* name, char (&out)[32])
{
    // All 32 bytes are zeroed, since createVariable copies the whole buffer into the record.
    std::memset(out, 0, sizeof out);
    AM_Script::copyText(out, sizeof out, name);
}

void releaseBlock(void* block)
{
    if (block) AM_MemoryRecord::free(block, "AM_PScript", __LINE__);
}

// Deletes the records only; array blocks belong to the machine's slots and are released
// separately.
void freeList(AM_Variable* v)
{
    while (v)
    {
        AM_Variable* n = v->next;
        delete v;
        v = n;
    }
}

// The index as printf's space flag writes it; the framework formatter has no flags.
std::string spaceSigned(int i)
{
    return (i >= 0 ? " " : "") + std::to_string(i);
}

// Reads values through each record's index, so it has to run before the array blocks are freed.
// The masks keep the index within the 256 scalar or 16 array slots.
void logList(AM_PScript* m, AM_Variable* v)
{
    for (; v; v = v->next)
    {
        switch (v->type)
        {
        case kFloat:
            AM_PScriptLog::log("%s = %.2f\n", v->name, static_cast<double>(m->floatVars[v->index & 255]));
            break;
        case kInt:
            AM_PScriptLog::log("%s = %d\n", v->name, m->intVars[v->index & 255]);
            break;
        case kFloatArray:
        {
            const float* block = m->floatArrays[v->index & 15];
            if (!block)
            {
                AM_PScriptLog::log("Aaargh! %s is NULL\n", v->name);
                break;
            }
            for (int i = 0; i < m->floatArraySizes[v->index & 15]; ++i)
                AM_PScriptLog::log("%s[ %s ] = %f\n", v->name, spaceSigned(i).c_str(),
                                   static_cast<double>(block[i]));
            break;
        }
        case kIntArray:
        {
            const int32_t* block = m->intArrays[v->index & 15];
            if (!block)
            {
                AM_PScriptLog::log("Aaargh! %s is NULL\n", v->name);
                break;
            }
            for (int i = 0; i < m->intArraySizes[v->index & 15]; ++i)
                AM_PScriptLog::log("%s[ %s ] = %d\n", v->name, spaceSigned(i).c_str(), block[i]);
            break;
        }
        default:
            break;
        }
    }
}
} // namespace

AM_PScript::AM_PScript() = default;

AM_PScript::~AM_PScript()
{
    for (int i = 0; i < kArraySlots; ++i)
    {
        releaseBlock(floatArrays[i]);
        releaseBlock(intArrays[i]);
    }
    for (auto& list : variables)
        freeList(list);
    freeList(retired);
    while (scope)
    {
        ExpScope* n = scope->next;
        delete scope;
        scope = n;
    }
}

// Overwrites the pointers without freeing anything. A machine that still holds variables, blocks
// or a scope would leak them, so pass a new one or one that went through releaseVariables.
void initMachine(AM_PScript* m, KeyWordMan* keyWords)
{
    for (auto& list : m->variables)
        list = nullptr;
    m->retired = nullptr;
    m->PrePointer = 0;
    m->InstructionPointer = 0;
    m->chainCount = 0;
    std::memset(m->counts, 0, sizeof m->counts);
    std::memset(m->floatVars, 0, sizeof m->floatVars);
    std::memset(m->intVars, 0, sizeof m->intVars);
    for (int i = 0; i < kArraySlots; ++i)
    {
        m->floatArrays[i] = nullptr;
        m->intArrays[i] = nullptr;
        m->floatArraySizes[i] = 0;
        m->intArraySizes[i] = 0;
    }
    for (auto& bc : m->code)
        bc = AM_ByteCode{};
    for (auto& e : m->preCode)
        e.clear();
    m->keyWords = keyWords;
    m->scope = new ExpScope(m);
    // Brings the counter to 1, which balanced openScope and closeScope calls do not take down to
    // 0, so this scope object lasts until the release.
    m->scope->enter();
    m->scopeDepth = 0;
    m->arrayElementsTotal = 0;
}

AM_Variable* findVariable(AM_Variable* list, const char* name)
{
    for (; list; list = list->next)
        if (std::strcmp(list->name, name) == 0) return list;
    return nullptr;
}

AM_Variable* findVisibleVariable(AM_PScript* m, const char* name)
{
    char key[32];
    shortName(name, key);
    size_t len = std::strlen(key);
    if (len == 0) return nullptr;
    // Names of equal length share a list: "gain" has 4 characters and is looked up in
    // variables[3]. The 31-character limit keeps the index at 30 or below.
    return findVariable(m->variables[len - 1], key);
}

// Returns null on failure, with a log line except for an empty name. The record is created only
// after its slot and block are secured, so a refused declaration cannot be found later.
AM_Variable* createVariable(AM_PScript* m, const char* name, int32_t scalarType, int32_t count)
{
    char key[32];
    shortName(name, key);
    size_t len = std::strlen(key);
    if (len == 0) return nullptr;
    // Scalar type 0 (float) with a count of 8 becomes type 2, a float array; with a count of 0 it
    // stays 0.
    int32_t type = count > 0 ? scalarType + 2 : scalarType;
    if (AM_Variable* v = findVariable(m->variables[len - 1], key))
    {
        // An identical declaration returns the existing record, and its value is not zeroed again.
        if (v->type == type && v->count == count && v->reserved == 0) return v;
        AM_PScriptLog::log("ERROR can't redeclare variable %s\n", key);
        return nullptr;
    }
    if (type < 0 || type > 3)
    {
        AM_PScriptLog::log("ERROR can't create variable %s of type %d\n", key, type);
        return nullptr;
    }
    int32_t index = m->counts[type];
    switch (type)
    {
    case kFloat:
    case kInt:
        if (index >= kScalarSlots)
        {
            AM_PScriptLog::log(type == kFloat ? "OUT OF MEMORY ERROR: can't create float %s\n"
                                              : "OUT OF MEMORY ERROR: can't create int %s\n",
                               key);
            return nullptr;
        }
        if (type == kFloat)
            m->floatVars[index] = 0.0f;
        else
            m->intVars[index] = 0;
        break;
    default:
    {
        if (index >= kArraySlots)
        {
            AM_PScriptLog::log(type == kFloatArray ? "OUT OF MEMORY ERROR: can't create float array %s\n"
                                                   : "OUT OF MEMORY ERROR: can't create int array %s\n",
                               key);
            return nullptr;
        }
        // The slot is used up even when the block cannot be had.
        m->counts[type] = index + 1;
        // Testing count alone first keeps the sum from overflowing. Four arrays of 65536 elements
        // use up the total of 262144, so a fifth array is refused although slots are left.
        bool fits = count <= kMaxArrayElements && m->arrayElementsTotal + count <= kMaxArrayElementsTotal;
        void* block = nullptr;
        if (fits) block = AM_MemoryRecord::alloc(static_cast<uint64_t>(count) * 4u, "AM_PScript", __LINE__);
        if (block) std::memset(block, 0, static_cast<size_t>(count) * 4u);
        if (!block)
        {
            AM_PScriptLog::log(type == kFloatArray
                                   ? "OUT OF MEMORY ERROR: can't create float array %s[ %d ]\n"
                                   : "OUT OF MEMORY ERROR: can't create int array %s[ %d ]\n",
                               key, count);
            return nullptr;
        }
        m->arrayElementsTotal += count;
        if (type == kFloatArray)
        {
            m->floatArrays[index] = static_cast<float*>(block);
            m->floatArraySizes[index] = count;
        }
        else
        {
            m->intArrays[index] = static_cast<int32_t*>(block);
            m->intArraySizes[index] = count;
        }
        break;
    }
    }
    auto* v = new AM_Variable;
    std::memcpy(v->name, key, sizeof key);
    v->index = index;
    v->type = type;
    v->count = count > 0 ? count : 0;
    v->next = m->variables[len - 1];
    m->variables[len - 1] = v;
    // Array types advanced their count before the allocation; counting them here again would skip
    // a slot.
    if (type == kFloat || type == kInt) m->counts[type] = index + 1;
    return v;
}

void openScope(AM_PScript* m)
{
    ++m->scopeDepth;
    if (!m->scope) m->scope = new ExpScope(m);
    m->scope->enter();
}

void closeScope(AM_PScript* m)
{
    // leave answers false once the counter is down to 0; only then is the scope object unlinked
    // and deleted.
    if (m->scope && !m->scope->leave())
    {
        ExpScope* n = m->scope->next;
        delete m->scope;
        m->scope = n;
    }
    for (auto& list : m->variables)
    {
        while (list && list->depth == m->scopeDepth)
        {
            AM_Variable* v = list;
            list = v->next;
            // Moved to the retired list instead of deleted, so that releaseVariables can still log
            // it.
            v->next = m->retired;
            m->retired = v;
        }
    }
    --m->scopeDepth;
}

// The slot counts and arrayElementsTotal keep their values here; initMachine is what sets them
// back to 0.
void releaseVariables(AM_PScript* m)
{
    for (auto& list : m->variables)
    {
        logList(m, list);
        freeList(list);
        list = nullptr;
    }
    logList(m, m->retired);
    freeList(m->retired);
    m->retired = nullptr;
    for (int i = 0; i < kArraySlots; ++i)
    {
        releaseBlock(m->floatArrays[i]);
        releaseBlock(m->intArrays[i]);
        m->floatArrays[i] = nullptr;
        m->intArrays[i] = nullptr;
    }
    while (m->scope)
    {
        ExpScope* n = m->scope->next;
        delete m->scope;
        m->scope = n;
    }
    if (m->keyWords) m->keyWords->clear();
}

// The position of the word is its code: 0 and 1 equal kFloat and kInt, while 2 and 3 stand for
// const and string, not for the array types of VarType. An unknown word leaves code untouched.
bool parseTypeWord(const char* word, int32_t* code)
{
    static const char* const words[] = {"float", "int", "const", "string"};
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(word, words[i]) == 0)
        {
            *code = i;
            return true;
        }
    return false;
}
