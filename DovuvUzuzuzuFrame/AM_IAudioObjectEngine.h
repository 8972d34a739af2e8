#pragma once

#include <cstdint>

struct AM_ParamInfo;
struct AM_ProcessRecord;

// What the module base needs of its engine. The engine (AM_AudioMan) implements it
// beside its parameter-provider face; getParamInfo, getParameterValue and
// setParameterValue deliberately share the provider's names and signatures so one
// override serves both. Modules built without an engine (tests, stand-alone tools) pass
// null and these services answer "nothing".
class AM_IAudioObjectEngine
{
public:
    virtual ~AM_IAudioObjectEngine() = default;

    // The engine's per-instance process record (null before engage).
    virtual AM_ProcessRecord* getProcessRecord() = 0;
    // The record's sample rate (its first field).
    virtual float getSampleRate() = 0;
    // The record's two words of modulation sources in use (sources 1..23 in word 0,
    // 24..46 in word 1).
    virtual void getModSourcesInUse(const AM_ProcessRecord* record, std::uint32_t words[2]) = 0;

    // Engine-wide parameter number of (module index, index in module), or -1.
    virtual std::int32_t findParameterIndex(std::int32_t moduleIndex, std::int32_t localIndex) = 0;
    virtual const AM_ParamInfo* getParamInfo(std::int32_t index, bool published) = 0;
    virtual float getParameterValue(std::int32_t index, bool published) = 0;
    virtual void setParameterValue(std::int32_t index, float value, bool published) = 0;
    // Tells the wrapper that the engine itself changed a parameter (host callback
    // opcode 1 with the parameter's number).
    virtual void reportParameterChange(std::int32_t index) = 0;

    // The two multiply-with-carry words shared by the modules' random draws.
    virtual std::int32_t* getRandomState() = 0;

    // A state or preset is being read into the engine (its output muted meanwhile): a module
    // switch the load makes settles at once instead of crossfading.
    virtual bool isLoadingState() { return false; }
};
