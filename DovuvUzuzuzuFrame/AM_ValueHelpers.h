#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_ValueToString.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

// Small, stateless helpers shared by the engine and the modules: the version record,
// parameter-value sanitising, name matching with aliases and the fast gain/decibel pair.
// Everything here is real-time safe except makeVersion and getAlternativeDisplayKinds,
// which build strings and sets.

struct AM_Version
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::string text = "0.0.0";
};

// Packed number (major << 16 | minor << 8 | patch) to its record; 2304 is 0.9.0.
AM_Version makeVersion(std::uint32_t packed);

// NaN becomes 0 and the value is limited to the range for int, float and XY kinds; int and
// reference kinds are then rounded and, when stepped, moved to an allowed step.
float quantizeParameterValue(const AM_ParamInfo& param, float x);
// The allowed step nearest to n: upward first, then downward, n itself when none is set.
std::int32_t nearestAllowedStep(const AM_ParamInfo& param, std::int32_t n);
std::set<std::int32_t> getAlternativeDisplayKinds(const AM_ParamInfo& param);
// The value a value text is made for: x limited to the parameter's range (an infinity
// gives its end) for int, float, XY, meter and reference kinds, x itself for the others; none
// for NaN, which no text stands for.
std::optional<float> textValueOf(const AM_ParamInfo& param, float x);

// A name field (main name, NUL, aliases each ended by NUL, then an empty name) against a
// text; the aliases count only when `hasAlias` is set. `fieldSize` bounds the walk.
bool nameMatches(const char* nameField, std::size_t fieldSize, bool hasAlias, std::string_view text);
bool matchesNameList(const AM_ParamInfo& param, const char* text);

// log2 by a second-order fit on the mantissa: a doubling is exactly 6.0377364 dB, and
// levels below 1e-8 give -160.
float gainToDb(float x);
// Inverse fit; below -120 dB the gain is 0.
float dbToGain(float db);

#if defined(__SSE__) || defined(__x86_64__)
using AM_Float4 = __m128;
#endif
// A parameter value as a float in all four lanes. A value in neither alternative throws
// std::bad_variant_access.
AM_Float4 paramValueToFloat4(const AM_ValueToString::ParamValue& value);
