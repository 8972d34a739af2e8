#pragma once

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

// The audio-interface choice of the stand-alone host as two hidden parameters of the
// module "StdAlne": "IF", the interface in use, and "IFList", the host's interface names
// as one comma-separated text. The engine creates the module only for the stand-alone host.
class AM_StandAloneParams : public AM_AudioObject
{
public:
    static constexpr std::int32_t kListCapacity = 2048;

    AM_StandAloneParams(AM_IAudioObjectEngine* engine, const char* name);
    ~AM_StandAloneParams() override = default;

    std::int32_t getStateSize() override { return 4; }
    std::int32_t getParameterBlockSize() override { return 4 + kListCapacity; }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void* getParameterData(std::int32_t localIndex) override;
    void memoryAssigned(AM_ProcessRecord* record) override;

    void setHost(void* host) { standAloneHost = host; }
    void* getHost() const { return standAloneHost; }

private:
    void* standAloneHost = nullptr; // not owned
};
