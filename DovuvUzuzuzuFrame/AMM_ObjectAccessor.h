#pragma once

#include <cstdint>

// A compiled object path of a script: the machine sets the index values from the path's
// bracket registers before each use and then reads or writes through the virtual operations.
// Accessors form a list owned by the keyword manager; deleting one deletes the rest of the
// list (iteratively, so a long list cannot exhaust the stack).
class AMM_ObjectAccessor
{
public:
    AMM_ObjectAccessor()
    {
        for (int k = 0; k < 8; ++k)
        {
            indexValues[k] = 0;
            indexRegisters[k] = -1;
        }
    }
    virtual ~AMM_ObjectAccessor()
    {
        AMM_ObjectAccessor* n = next;
        next = nullptr;
        while (n)
        {
            AMM_ObjectAccessor* after = n->next;
            n->next = nullptr;
            delete n;
            n = after;
        }
    }
    AMM_ObjectAccessor(const AMM_ObjectAccessor&) = delete;
    AMM_ObjectAccessor& operator=(const AMM_ObjectAccessor&) = delete;

    virtual int32_t getInt() { return 0; }
    virtual float getFloat() { return 0.0f; }
    virtual void setInt(int32_t) {}
    virtual void setFloat(float) {}

    AMM_ObjectAccessor* next = nullptr;
    int16_t indexValues[8];
    int8_t indexRegisters[8];
    int32_t isInt = 0;
    uint8_t valid = 1;
};

// A module method reached from a script ("Osc.reset(1, 2.5)"). The module framework derives
// the concrete call from this; getInt / getFloat perform the call with the argument slots.
class AM_ScriptMethod : public AMM_ObjectAccessor
{
public:
    union Argument
    {
        float f;
        int32_t i;
    };

    // Result character, then one character per argument: 'F' float, 'I' int, 'f' float array
    // and 'i' int array (both passed by storage number in the int slot).
    char signature[16] = {};
    int32_t count = 0;
    Argument arguments[16] = {};
    int32_t modules[8] = {};
    int32_t moduleCount = 0;

    void addModule(int32_t module)
    {
        if (moduleCount < 8) modules[moduleCount++] = module;
    }
};
