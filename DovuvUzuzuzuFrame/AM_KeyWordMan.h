#pragma once

#include "DovuvUzuzuzuFrame/AMM_ObjectAccessor.h"
#include "DovuvUzuzuzuFrame/AM_PScript.h"

#include <cstdint>

// A function defined in a script. It owns its successor in the keyword manager's list.
struct AM_Symbol
{
    AM_Symbol() = default;
    AM_Symbol(const AM_Symbol&) = delete;
    AM_Symbol& operator=(const AM_Symbol&) = delete;
    virtual ~AM_Symbol()
    {
        AM_Symbol* n = next;
        next = nullptr;
        while (n)
        {
            AM_Symbol* after = n->next;
            n->next = nullptr;
            delete n;
            n = after;
        }
    }

    int32_t value = 0;
    char name[64] = {};
    int32_t count = 0;
    char signature[16] = {};
    AM_Variable* parameters[16] = {};
    AM_Symbol* next = nullptr;
};

// A row of the built-in function table, or the answer of a script-function lookup.
struct AM_FunctionRecord
{
    char name[32];
    char signature[16];
    int32_t count;
    AM_ScriptHandler handler;
    AM_Symbol* symbol;
};

// Resolves function names and object paths for the compiler. The parameter manager owns one
// (a ParamKeyWords); it outlives the machines of single preset loads and is cleared at the
// end of each.
class KeyWordMan
{
public:
    KeyWordMan() = default;
    KeyWordMan(const KeyWordMan&) = delete;
    KeyWordMan& operator=(const KeyWordMan&) = delete;
    virtual ~KeyWordMan();

    virtual const AM_FunctionRecord* findFunction(const char* name);
    virtual AMM_ObjectAccessor* findProperty(const char* path, char nextChar);
    virtual AM_ScriptMethod* findMethod(const char* path);
    virtual void addAccessor(AMM_ObjectAccessor* object);
    virtual void addFunction(AM_Symbol* symbol);
    virtual void clear();
    virtual int32_t getSelection() = 0;
    virtual void setSelection(int32_t value) = 0;
    virtual bool getValue(const char* path, float* value) = 0;
    virtual bool setValue(const char* path, float value) = 0;
    virtual int32_t callMethod(const char* path, const float* arguments);
    virtual void setContext(void* pointer) { context = pointer; }
    virtual void* getContext() { return context; }

    // Object paths resolved during one preset load; a preset cannot make more than this many.
    static constexpr int32_t kMaxAccessors = 16384;
    bool accessorRoom() const { return accessorCount < kMaxAccessors; }

    AMM_ObjectAccessor* accessors = nullptr;
    int32_t accessorCount = 0;
    void* context = nullptr;
    AM_Symbol* functions = nullptr;
    AM_FunctionRecord lookupResult = {};
};
