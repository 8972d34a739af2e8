#pragma once

#include <cstdint>

class AM_ScriptMethod;

// What a script may learn about one parameter record.
struct AM_ScriptParamFacts
{
    uint8_t kind = 1;        // 0 integer, 1 real, 3 meter, 4 complex, 5 parameter reference
    uint8_t complexKind = 0; // sub-kind of a real or complex parameter
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    float min = 0.0f;
    float max = 1.0f;
    int32_t paramID = 0;
    int32_t moduleIndex = 0;
    const char* name = ""; // long name, for the log
};

// The parameter manager as the script machine sees it. Module numbers are the manager's
// module indices; parameter ids are global ids. Every write of a script goes through
// setParamFromScript, the same path as a parameter change from the engine (clamping and
// smoothing included), marked as a script change.
class AM_ScriptParamAccess
{
public:
    virtual ~AM_ScriptParamAccess() = default;

    virtual int32_t numModules() = 0;
    virtual int32_t numParameters() = 0;
    // By short name, "Current" and "Selected" included; -1 when there is none.
    virtual int32_t findModule(const char* name) = 0;
    // The global id of the module's parameter of that short name, or -1.
    virtual int32_t findParameter(int32_t module, const char* name) = 0;
    virtual const char* moduleName(int32_t module) = 0;
    virtual int32_t moduleFirstParameter(int32_t module) = 0;
    virtual int32_t moduleParameterCount(int32_t module) = 0;
    virtual int32_t moduleActive(int32_t module) = 0;
    virtual int32_t moduleId(int32_t module) = 0;
    // False when the id names no parameter.
    virtual bool paramFacts(int32_t id, AM_ScriptParamFacts* facts) = 0;
    // The current value (kept apart from the manager's own getParamValue and its host-index form).
    virtual float readParamValue(int32_t id) = 0;
    virtual void setParamFromScript(int32_t id, float value) = 0;
    // A new method object of the module for that name (owned by the caller), or null.
    virtual AM_ScriptMethod* createMethod(int32_t module, const char* name) = 0;
    virtual int32_t getSelection() = 0;
    virtual void setSelection(int32_t value) = 0;
};
