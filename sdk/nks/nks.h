#pragma once
// The NKS interfaces a VST3 plug-in offers to NKS hosts, and the one such a host offers back.
//
// They travel like any VST3 interface (FUnknown first, single inheritance, found by
// queryInterface with their 16-byte identifiers). The plug-in answers INKS1Plugin's
// property requests and hands its parameter metadata to INKSMetadataPlugin's caller as a
// MessagePack document (NksMetadata.h); the host's INKSHost receives key-colour and other
// notifications from the plug-in.

#include "sdk/vst3/funknown.h"
#include "sdk/vst3/stream.h"

namespace nks
{

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;

// Selector words: the high 16 bits name the operation, the low 16 bits the property.
namespace Selector
{
inline constexpr uint32 kRead = 0x4E49;     // "NI": the plug-in writes the property's value
inline constexpr uint32 kDescribe = 0x4E69; // "Ni": the plug-in reports size and writability
inline constexpr uint32 kWrite = 0x6E69;    // "ni": the host sets the property
inline constexpr uint32 kHostKeyColour = 0x4B490014;

constexpr uint32 make(uint32 operation, uint32 property)
{
    return (operation << 16) | (property & 0xFFFF);
}
} // namespace Selector

// What a describe request writes into its data.
struct PropertyDescription
{
    int32 size;
    int32 writable; // 0 or 1
};

class INKS1Plugin : public Steinberg::FUnknown
{
public:
    // 1 when the selector and size were understood (and data, when given, was written or
    // read), 0 otherwise.
    virtual int32 nksRequest(uint32 selector, int32 size, void* data) = 0;

    SARVO_VST3_INTERFACE_ID(0x4E4B5331, 0x504C5547, 0x8A61D2F0, 0x1C3B7E05);
};

class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    // Writes the parameter metadata document to stream; kResultOk or kResultFalse.
    virtual tresult getNksMetadata(Steinberg::IBStream* stream) = 0;

    SARVO_VST3_INTERFACE_ID(0x4E4B534D, 0x45544144, 0xB94E07C2, 0x5D61A3F8);
};

// Offered by the host context of NKS hosts.
class INKSHost : public Steinberg::FUnknown
{
public:
    virtual int32 nksHostRequest(uint32 selector, int32 size, void* data, float value) = 0;

    SARVO_VST3_INTERFACE_ID(0x66CE0222, 0xEF124867, 0xA29B88E1, 0xF6565E61);
};

} // namespace nks
