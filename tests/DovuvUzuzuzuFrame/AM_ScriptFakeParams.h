/*
 * Replaces the parameter side of the program with an in-memory model that scripts can read, write
 * and call methods on. Parameters sit in one flat vector and a parameter's id is its position
 * there; a module holds just the start and length of its run in that vector. Tests build the
 * layout with addModule and addParam, run scripts, then inspect writes, methodCalls and the stored
 * values. Script writes pass through setParamFromScript, while addParam sets the starting value
 * directly.
 */
#pragma once

#include "DovuvUzuzuzuFrame/AMM_ObjectAccessor.h"
#include "DovuvUzuzuzuFrame/AM_ScriptParamAccess.h"

#include <string>
#include <vector>

// A parameter manager in miniature for script tests: modules with contiguous parameters,
// writes clamped to the range and recorded.
class FakeParamManager : public AM_ScriptParamAccess
{
public:
    struct Param
    {
        std::string name;
        // Module name, a space and the parameter name, as in "Osc1 Volume"; paramFacts hands out a
        // pointer to this text.
        std::string longName;
        AM_ScriptParamFacts facts;
        float value = 0.0f;
    };
    struct Module
    {
        std::string name;
        // The module covers the ids from first to first + count - 1; count 0 means it has no
        // parameters.
        int32_t first = 0;
        int32_t count = 0;
        int32_t active = 1;
        int32_t id = 0;
    };
    struct Write
    {
        int32_t id;
        // The value before clamping, which tells what the script asked for apart from what was
        // kept.
        float requested;
        float stored;
    };

    // Calls of the method "mix" record their arguments; it answers x * n + the array number.
    class MixMethod : public AM_ScriptMethod
    {
    public:
        explicit MixMethod(std::vector<std::string>* calls) : log(calls)
        {
            // Slot 0 is the result type and the others are argument types, so three arguments give
            // a count of 4. The lower-case f stands for a float array, which arrives as a storage
            // number in arguments[2].i.
            signature[0] = 'F';
            signature[1] = 'F';
            signature[2] = 'I';
            signature[3] = 'f';
            count = 4;
        }
        float getFloat() override
        {
            // std::to_string prints floats with six decimals, so mix(1.5, 3, t) on Osc[2] logs
            // "1.500000,3,0@2:2".
            log->push_back(std::to_string(arguments[0].f) + "," + std::to_string(arguments[1].i) + "," +
                           std::to_string(arguments[2].i) + "@" + std::to_string(moduleCount) + ":" +
                           std::to_string(indexValues[0]));
            return arguments[0].f * static_cast<float>(arguments[1].i) + static_cast<float>(arguments[2].i);
        }
        // Points into the manager's methodCalls, so the manager must outlive the method.
        std::vector<std::string>* log;
    };
    // "count" takes no arguments and answers an int.
    class CountMethod : public AM_ScriptMethod
    {
    public:
        CountMethod()
        {
            signature[0] = 'I';
            count = 1;
        }
        int32_t getInt() override { return 42; }
    };

    int32_t addModule(const std::string& name)
    {
        Module m;
        m.name = name;
        // The run starts where the vector ends now, so a module's parameters must be added before
        // the next module is. Ids start at 100 to differ from indexes: the fourth module has index
        // 3 and id 103.
        m.first = static_cast<int32_t>(params.size());
        m.id = 100 + static_cast<int32_t>(modules.size());
        modules.push_back(m);
        return static_cast<int32_t>(modules.size()) - 1;
    }
    // Adds to the last module.
    int32_t addParam(const std::string& name, uint8_t kind = 1, float min = 0.0f, float max = 1.0f,
                     uint32_t flags = 0, float value = 0.0f)
    {
        // A module must exist first, since modules.back() is undefined on an empty vector. The
        // starting value is neither clamped nor recorded in writes.
        Param p;
        p.name = name;
        p.longName = modules.back().name + " " + name;
        p.facts.kind = kind;
        p.facts.min = min;
        p.facts.max = max;
        p.facts.flags = flags;
        p.facts.paramID = static_cast<int32_t>(params.size());
        p.facts.moduleIndex = static_cast<int32_t>(modules.size()) - 1;
        p.value = value;
        params.push_back(p);
        ++modules.back().count;
        return static_cast<int32_t>(params.size()) - 1;
    }

    int32_t numModules() override { return static_cast<int32_t>(modules.size()); }
    int32_t numParameters() override { return static_cast<int32_t>(params.size()); }
    int32_t findModule(const char* name) override
    {
        for (size_t k = 0; k < modules.size(); ++k)
            if (modules[k].name == name) return static_cast<int32_t>(k);
        return -1;
    }
    int32_t findParameter(int32_t module, const char* name) override
    {
        if (module < 0 || module >= numModules()) return -1;
        const Module& m = modules[module];
        // Searches this module's run alone, so "Volume" gives different ids in Osc1 and Osc2. The
        // result is the global id, not an offset within the module.
        for (int32_t k = m.first; k < m.first + m.count; ++k)
            if (params[k].name == name) return k;
        return -1;
    }
    // The getters from here to moduleId index without a check, so the caller must pass a valid
    // module index.
    const char* moduleName(int32_t module) override { return modules[module].name.c_str(); }
    int32_t moduleFirstParameter(int32_t module) override { return modules[module].first; }
    int32_t moduleParameterCount(int32_t module) override { return modules[module].count; }
    int32_t moduleActive(int32_t module) override { return modules[module].active; }
    int32_t moduleId(int32_t module) override { return modules[module].id; }
    bool paramFacts(int32_t id, AM_ScriptParamFacts* facts) override
    {
        if (id < 0 || id >= numParameters()) return false;
        *facts = params[id].facts;
        // Set on the copy, because addParam leaves the stored facts without a name. The pointer
        // can go stale when addParam makes the vector grow.
        facts->name = params[id].longName.c_str();
        return true;
    }
    float readParamValue(int32_t id) override { return params[id].value; }
    void setParamFromScript(int32_t id, float value) override
    {
        const AM_ScriptParamFacts& f = params[id].facts;
        // With a range of 0 to 1, a request for 3 is stored as 1 and recorded with both numbers.
        float stored = value < f.min ? f.min : (value > f.max ? f.max : value);
        params[id].value = stored;
        writes.push_back({id, value, stored});
    }
    AM_ScriptMethod* createMethod(int32_t, const char* name) override
    {
        std::string n = name;
        // The manager keeps no pointer to the new object. Names other than these two give null,
        // which the tests use with "reset" and "none".
        if (n == "mix") return new MixMethod(&methodCalls);
        if (n == "count") return new CountMethod;
        return nullptr;
    }
    int32_t getSelection() override { return selection; }
    void setSelection(int32_t value) override { selection = value; }

    std::vector<Module> modules;
    std::vector<Param> params;
    std::vector<Write> writes;
    std::vector<std::string> methodCalls;
    int32_t selection = 0;
};
