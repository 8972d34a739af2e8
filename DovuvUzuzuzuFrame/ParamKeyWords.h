#pragma once

#include "DovuvUzuzuzuFrame/AM_KeyWordMan.h"
#include "DovuvUzuzuzuFrame/AM_ScriptParamAccess.h"

// The parameter manager's keyword manager: resolves the object paths of scripts
// ("Osc.Volume", "Env[2].Attack.max", "Module[i].Parameter[j]") against the parameter
// manager once, at compile time, into accessors that the machine calls on every use.
class ParamKeyWords : public KeyWordMan
{
public:
    // The function list starts with the symbol "main" at position 0; the first preset
    // load's teardown clears it with everything else.
    explicit ParamKeyWords(AM_ScriptParamAccess* manager);

    AMM_ObjectAccessor* findProperty(const char* path, char nextChar) override;
    AM_ScriptMethod* findMethod(const char* path) override;
    int32_t getSelection() override;
    void setSelection(int32_t value) override;
    bool getValue(const char* path, float* value) override;
    bool setValue(const char* path, float value) override;
    int32_t callMethod(const char* path, const float* arguments) override;

    // Splits a path at its dots into `components`; answers how many there are.
    int split(const char* path);

    char components[8][32] = {};
    AM_ScriptParamAccess* paraMan = nullptr;
};

// Attribute codes of parameter paths.
enum AM_ScriptAttribute : int32_t
{
    kAttrValue = 0,
    kAttrType = 1,
    kAttrId = 2,
    kAttrMin = 3,
    kAttrMax = 4,
    kAttrModuleID = 5,
    kAttrModSource = 6
};

class AM_GlobalProperty : public AMM_ObjectAccessor
{
public:
    AM_GlobalProperty(int32_t which, AM_ScriptParamAccess* manager);
    int32_t getInt() override;
    float getFloat() override;
    int32_t which;
    AM_ScriptParamAccess* paraMan;
};

class AM_AnyModuleProperty : public AMM_ObjectAccessor
{
public:
    AM_AnyModuleProperty(AM_ScriptParamAccess* manager, int32_t attribute);
    int32_t getInt() override;
    float getFloat() override;
    virtual int32_t locate();

    int32_t moduleCount = 0; // 0 for "Module@": any module by number
    int32_t attribute;       // 0 active, 1 id, 2 numParameters
    int32_t modules[8] = {};
    AM_ScriptParamAccess* paraMan;
};

// A parameter attribute read or written through a parameter the accessor locates anew before
// every use. The parameter-by-number form below shares all of it but how it locates and which
// parameters scripts may write.
class AM_ParamProperty : public AMM_ObjectAccessor
{
public:
    AM_ParamProperty(AM_ScriptParamAccess* manager, int32_t attribute);
    int32_t getInt() override;
    float getFloat() override;
    void setInt(int32_t value) override;
    void setFloat(float value) override;
    virtual int32_t locate();

    int32_t attribute;
    int32_t bases[8] = {-1, -1, -1, -1, -1, -1, -1, -1}; // base parameter of each module, -1 none
    int32_t moduleCount = 1;
    int32_t paramCount = 1;
    int32_t paramStride = 0;
    int32_t subCount = 1;
    int32_t subStride = 0;
    bool wholeManager = false;
    AM_ScriptParamAccess* paraMan;

protected:
    // Whether a script may write `value` (possibly limited in place) to parameter `id`.
    virtual bool admitsWrite(int32_t id, const AM_ScriptParamFacts& facts, float& value);
};

// "Module.Parameter@": a parameter chosen at run time by its number within the module.
class AM_AnyParamProperty : public AM_ParamProperty
{
public:
    AM_AnyParamProperty(AM_ScriptParamAccess* manager, int32_t attribute);
    int32_t locate() override;

    int32_t modules[8] = {}; // module numbers; moduleCount 0 for "Module@"

protected:
    bool admitsWrite(int32_t id, const AM_ScriptParamFacts& facts, float& value) override;
};
