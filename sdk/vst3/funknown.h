#pragma once
// The root of every VST3 interface: reference counting and interface discovery.
//
// A host holds plain pointers to objects whose first word points at a table of functions;
// slot 0 is queryInterface, 1 addRef, 2 release, and each derived interface appends its own
// methods in declaration order. On Linux the methods use the ordinary SysV calling
// convention with `this` as the first argument, so these interfaces are abstract C++ classes
// with single inheritance, no data members and no virtual destructor (a destructor would
// take table slots the host knows nothing about).

#include "sdk/vst3/types.h"

#include <cstring>

namespace Steinberg
{

// Result codes as the Linux and macOS hosts define them (small integers, unlike the
// COM HRESULT values of Windows builds). kResultTrue and kResultOk are the same value.
enum
{
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6
};

// Interface and class identifiers: 16 bytes compared with memcmp.
using TUID = char[16];

// Builds a TUID from the four 32-bit words in which identifiers are published. Outside
// Windows each word is stored most significant byte first, so the bytes in memory read
// exactly like the hexadecimal words.
#define SARVO_VST3_UID(l1, l2, l3, l4)                                                                       \
    {                                                                                                        \
        static_cast<char>(((l1) >> 24) & 0xFF), static_cast<char>(((l1) >> 16) & 0xFF),                      \
            static_cast<char>(((l1) >> 8) & 0xFF), static_cast<char>((l1)&0xFF),                             \
            static_cast<char>(((l2) >> 24) & 0xFF), static_cast<char>(((l2) >> 16) & 0xFF),                  \
            static_cast<char>(((l2) >> 8) & 0xFF), static_cast<char>((l2)&0xFF),                             \
            static_cast<char>(((l3) >> 24) & 0xFF), static_cast<char>(((l3) >> 16) & 0xFF),                  \
            static_cast<char>(((l3) >> 8) & 0xFF), static_cast<char>((l3)&0xFF),                             \
            static_cast<char>(((l4) >> 24) & 0xFF), static_cast<char>(((l4) >> 16) & 0xFF),                  \
            static_cast<char>(((l4) >> 8) & 0xFF), static_cast<char>((l4)&0xFF)                              \
    }

// Declares the interface's identifier as the static member `iid` (not part of the object).
#define SARVO_VST3_INTERFACE_ID(l1, l2, l3, l4)                                                              \
    static constexpr ::Steinberg::TUID iid = SARVO_VST3_UID(l1, l2, l3, l4)

inline bool iidEqual(const void* a, const void* b)
{
    return std::memcmp(a, b, sizeof(TUID)) == 0;
}

class FUnknown
{
public:
    // Fills *obj with a counted reference to the interface named by _iid and returns
    // kResultOk, or sets *obj to null and returns kNoInterface.
    virtual tresult queryInterface(const TUID _iid, void** obj) = 0;
    // Both return the new reference count; the object deletes itself when release reaches 0.
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    SARVO_VST3_INTERFACE_ID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

} // namespace Steinberg
