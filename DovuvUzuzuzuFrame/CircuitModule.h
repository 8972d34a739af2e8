#pragma once

#include <cstdint>

class AM_AudioObject;
struct AM_ProcessRecord;
struct CircuitModule;

// A module's per-slice process function. Start and length are in 16-sample sub-blocks;
// the kernel renders in place in the process record's channel buffers.
using AM_ProcessKernel = void (*)(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                  AM_ProcessRecord* record);

// One module entry of a circuit and the render context every kernel receives.
struct CircuitModule
{
    void* state;             // state memory of this module instance (or voice copy)
    void* parameters;        // parameter block, or a snapshot while parameters smooth
    AM_AudioObject* module;  // the module
    AM_ProcessKernel kernel; // getProcessFunction of the module
    std::uint8_t inputOffset;
    std::uint8_t outputOffset;
    std::uint8_t auxOffset;
    std::uint8_t runChannels;
    const std::uint8_t* outputMap;
    std::uint8_t enabled;
    std::uint8_t voice;  // voice index handed to the modulation list (0 outside the voice circuit)
    std::uint32_t flags; // bit 0: switched on
    std::uint64_t reserved;
    std::uint8_t fading;
    float fadeTime;
    float fadePosition;
    std::uint8_t fadeDirection;
    std::uint64_t switchTime;
};
