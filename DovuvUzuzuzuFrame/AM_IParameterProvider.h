#pragma once

#include <cstdint>

#include "ObjectLibrary/AM_ValueToString.h"

struct AM_ParamInfo;
struct AM_ModuleTableEntry;

// Every parameter of an engine as hosts, wrappers and the editor reach it: by a global
// index in the parameter manager's (internal) numbering or, with `published` set, in the
// host-visible numbering, which every operation converts first.
//
// getParamInfo, getParameterValue and setParameterValue share their names and signatures
// with AM_IAudioObjectEngine, so the engine's one override serves modules and hosts alike.
class AM_IParameterProvider
{
public:
    virtual ~AM_IParameterProvider() = default;

    virtual const AM_ParamInfo* getParamInfo(std::int32_t index, bool published) = 0;
    // Published count with `published`, otherwise the internal count.
    virtual std::int32_t getNumParams(bool published) = 0;
    virtual std::int32_t getNumInternalParams() = 0;
    virtual std::int32_t getNumModuleInfos() = 0;
    virtual const AM_ModuleTableEntry* findModuleInfo(const char* name) = 0;
    // Null outside 0 .. count - 1.
    virtual const AM_ModuleTableEntry* getModuleInfo(std::int32_t index) = 0;
    virtual bool hasOwnBypassParameter() = 0;
    virtual float getParameterValue(std::int32_t index, bool published) = 0;
    virtual void setParameterValue(std::int32_t index, float value, bool published) = 0;
    virtual AM_ValueToString::ValueString getValueString(std::int32_t index, float value, bool published) = 0;
    virtual AM_ValueToString::ValueString getCurrentValueString(std::int32_t index, bool published) = 0;
    virtual AM_ValueToString::ValueString getValueStringVariant(std::int32_t index, float value,
                                                                std::int32_t variant, bool published) = 0;
    virtual AM_ValueToString::ValueString
    getCurrentValueStringVariant(std::int32_t index, std::int32_t variant, bool published) = 0;
};
