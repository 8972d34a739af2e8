#pragma once
// Scalar types of the VST3 binary interface as a Linux host compiles them.
//
// Every typedef here must name exactly the builtin type the host uses: the widths decide
// struct layouts and the way arguments travel in registers, so int64 is `long` (not
// `long long`) on 64-bit Linux and `long long` on 32-bit x86, where `long` has 32 bits,
// int8 is plain `char`, and all strings the host hands over are UTF-16 (`char16_t`),
// whatever the platform's wchar_t is.

#include <cstdint>

namespace Steinberg
{

using int8 = char;
using uint8 = unsigned char;
using int16 = short;
using uint16 = unsigned short;
using int32 = int;
using uint32 = unsigned int;
#if defined(__LP64__)
using int64 = long;
using uint64 = unsigned long;
#else
using int64 = long long;
using uint64 = unsigned long long;
#endif
static_assert(sizeof(int64) == 8 && sizeof(uint64) == 8);

using TSize = int64;
using tresult = int32;

// Booleans cross the interface as one byte (0 = false), never as C++ bool, except where a
// method is declared with bool outright (the Linux module entry points).
using TBool = uint8;

using char8 = char;
using char16 = char16_t;
using tchar = char16;

// Identifier strings: plain 8-bit text, compared by content (platform types, message ids).
using FIDString = const char8*;

// Screen coordinates of views and their rectangles.
using UCoord = int32;

inline constexpr int32 kMaxInt32 = 2147483647;
inline constexpr int32 kMinInt32 = -kMaxInt32 - 1;
inline constexpr int32 kMaxLong = kMaxInt32;
inline constexpr int32 kMinLong = kMinInt32;
inline constexpr uint32 kMaxInt32u = 0xFFFFFFFFu;
inline constexpr int64 kMaxInt64 = 0x7FFFFFFFFFFFFFFF;
inline constexpr int64 kMinInt64 = -kMaxInt64 - 1;
inline constexpr uint64 kMaxInt64u = 0xFFFFFFFFFFFFFFFFu;
inline constexpr float kMaxFloat = 3.40282346638528860e+38f;
inline constexpr double kMaxDouble = 1.7976931348623158e+308;
inline constexpr UCoord kMaxCoord = 0x7FFFFFFF;
inline constexpr UCoord kMinCoord = -0x7FFFFFFF;

namespace Vst
{

// Text types of the Vst layer: names and values shown to the user are fixed arrays of 128
// UTF-16 units (zero-terminated inside the array); attribute and category keys are 8-bit.
using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;
using KnobMode = int32;

// Parameters: the host identifies them by a 32-bit id and always speaks normalised values
// in [0, 1] as double.
using ParamID = uint32;
using ParamValue = double;

using TSamples = int64;
using TQuarterNotes = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;

// One bit per speaker (see speaker.h); an arrangement is the set of its speakers' bits.
using Speaker = uint64;
using SpeakerArrangement = uint64;

using NoteExpressionTypeID = uint32;
using NoteExpressionValue = double;
using KeyswitchTypeID = uint32;

inline constexpr ParamID kNoParamId = 0xFFFFFFFFu;
inline constexpr ParamID kMinParamId = 0;
inline constexpr ParamID kMaxParamId = 0x7FFFFFFFu;

// The interface revision these declarations follow (3.7.14). The text a plug-in reports as
// its SDK version in the class information is its own choice.
inline constexpr uint32 SDKVersionMajor = 3;
inline constexpr uint32 SDKVersionMinor = 7;
inline constexpr uint32 SDKVersionSub = 14;
inline constexpr uint32 SDKVersion = (SDKVersionMajor << 16) | (SDKVersionMinor << 8) | SDKVersionSub;
inline constexpr FIDString SDKVersionString = "VST 3.7.14";

} // namespace Vst
} // namespace Steinberg
