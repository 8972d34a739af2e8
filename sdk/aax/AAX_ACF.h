#pragma once

#include <cstdint>

// The seven entry points an AAX host looks up by name in a plug-in library, with the
// parameter lists hosts call them with. The engine library exports them (x86-64 only),
// and so does the bridge, which forwards each one to the engine's entry of the same name.
//
// Every entry answers a 32-bit ACF result: 0 success, a positive value a success with a
// remark, a negative value a failure.

struct IACFUnknown; // the host's object; passed through, never looked into by the bridge

using ACFRESULT = std::int32_t;

inline constexpr ACFRESULT ACF_OK = 0;
inline constexpr ACFRESULT ACF_FALSE = 1;
inline constexpr ACFRESULT ACF_E_UNEXPECTED = static_cast<ACFRESULT>(0x8000FFFFu);
inline constexpr ACFRESULT ACF_E_INVALIDARG = static_cast<ACFRESULT>(0x80070057u);
inline constexpr ACFRESULT ACF_E_NOINTERFACE = static_cast<ACFRESULT>(0x80004002u);

inline bool ACF_FAILED(ACFRESULT r)
{
    return r < 0;
}

using ACFRegisterPluginProc = ACFRESULT (*)(IACFUnknown* host, void** outPluginDefinition);
using ACFRegisterComponentProc = ACFRESULT (*)(IACFUnknown* host, std::uint32_t index,
                                               void** outComponentDefinition);
using ACFGetClassFactoryProc = ACFRESULT (*)(IACFUnknown* host, const void* classId, const void* interfaceId,
                                             void** outObject);
using ACFCanUnloadNowProc = ACFRESULT (*)(IACFUnknown* host);
using ACFStartupProc = ACFRESULT (*)(IACFUnknown* host);
using ACFShutdownProc = ACFRESULT (*)(IACFUnknown* host);
using ACFGetSDKVersionProc = ACFRESULT (*)(std::uint64_t* outVersion);

#define AAX_ACF_EXPORT extern "C" __attribute__((visibility("default")))
