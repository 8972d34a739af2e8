#pragma once

#include <cstdint>

#include "sdk/aax/AAX.h"

class AAX_IAutomationDelegate;

// What the host offers an effect instance: its sample rate, latency reporting, the
// packets that reach the real-time algorithm's data ports, and automation.
class AAX_IController
{
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(AAX_CSampleRate* sampleRate) const = 0;
    virtual AAX_Result SetSignalLatency(std::int32_t samples) = 0;
    virtual AAX_Result GetSignalLatency(std::int32_t* samples) const = 0;
    // Copies the payload; the algorithm sees it in the field at its next call.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* payload, std::uint32_t size) = 0;
    virtual AAX_IAutomationDelegate* GetAutomationDelegate() = 0;
};
