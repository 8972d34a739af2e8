#pragma once
// Parameter automation inside a process call.
//
// The host's IParameterChanges holds one queue per parameter that changed in the block; each
// queue holds points (sample offset, normalised value) in offset order. For the output
// changes the plug-in adds queues and points to the host's object.

#include "sdk/vst3/funknown.h"

namespace Steinberg
{
namespace Vst
{

class IParamValueQueue : public FUnknown
{
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

    SARVO_VST3_INTERFACE_ID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown
{
public:
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // Appends a queue for id to the host's list and returns it with its index there; the host
    // may answer null when it has no room left.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;

    SARVO_VST3_INTERFACE_ID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

} // namespace Vst
} // namespace Steinberg
