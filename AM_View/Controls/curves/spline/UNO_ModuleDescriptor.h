#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/UnoSpline.h"

class AM_View_Interface;
struct AM_ParamInfo;

// The block a module publishes in its complex parameter "CurveMD" to tell the spline
// editor and the curve selector which of its parameters hold its curves. Little-endian,
// 192 bytes; names are zero-terminated within their fields (a module's short name, a
// parameter's short name), the curve names come from a printf format and a number.
struct ModuleDescriptor
{
    static constexpr std::uint32_t kTag = 0x553A4D64; // "dM:U" in memory
    static constexpr std::size_t kNameField = 8;
    static constexpr std::size_t kFormatField = 32;

    std::uint32_t tag = kTag;
    std::uint32_t version = 1;
    std::int32_t curveCount = 2;
    char ownerModule[kNameField] = {};
    char listenSwitch[kNameField] = {};
    char curveModule[kNameField] = {};
    char curveNameFormat[kFormatField] = {};
    char positionsParameter[kNameField] = {};
    char listenCurve[kNameField] = {};
    std::uint8_t unread1[56] = {};
    char guideModule[kNameField] = {};
    char guide[3][kNameField] = {};
    std::int32_t gridXMinimum = 4;
    std::int32_t gridXMaximum = 32;
    std::int32_t gridX = 16;
    std::int32_t curveKind = 0; // 0 waveform cycles, 1 envelopes
    std::uint32_t unread2 = 0;

    // A name field as text, never read past its field.
    static std::string field(const char* text, std::size_t width);
    // The curve parameter's name of a number counted from 1; empty when the format is
    // refused (see isSafeCurveNameFormat).
    std::string curveName(std::int32_t number) const;
};
static_assert(sizeof(ModuleDescriptor) == 192);
static_assert(offsetof(ModuleDescriptor, curveNameFormat) == 36);
static_assert(offsetof(ModuleDescriptor, guideModule) == 140);
static_assert(offsetof(ModuleDescriptor, curveKind) == 184);

// The format comes from the engine's data: it is used only when, within its field and
// terminated there, it holds text, "%%" and exactly one integer conversion (%d or %i
// with flags and a width, no precision, length or '*'). Anything else is refused with a
// log line, so that a hostile descriptor can neither read nor write through the format.
bool isSafeCurveNameFormat(const char* format, std::size_t width);

// One curve's place on the morph line: 0 .. 100, bit 0 active, bit 1 selected.
struct CurvePositionEntry
{
    static constexpr std::uint32_t kActive = 1, kSelected = 2;
    float position = 0.0f;
    std::uint32_t flags = 0;
};
static_assert(sizeof(CurvePositionEntry) == 8);

// The table both views keep: at most 32 entries, whatever size the parameter has.
constexpr std::int32_t kMaxCurvePositions = 32;
// The entry count a positions parameter of `bytes` bytes gives, capped at the table.
std::int32_t curvePositionCount(float bytes);

// The indices of the active entries in ascending position, equal positions in index order.
std::vector<std::int32_t> orderCurvesByPosition(const CurvePositionEntry* entries, std::int32_t count);

// Whether a block delivered on a port is the record it claims to be: the parameter's
// byte size must be the record's, and its first four bytes the record's tag. Logs the
// reason otherwise.
bool isComplexRecord(const AM_ParamInfo* parameter, const void* data, std::size_t size, std::uint32_t tag,
                     const char* what);

// The engine's curve number (counted from 1) of a descriptor's curve module; false and the
// record left alone when the parameter or its data is missing or not a curve.
bool readEngineCurve(AM_View_Interface* vi, const ModuleDescriptor& descriptor, std::int32_t number,
                     UnoSpline::Array& out);
