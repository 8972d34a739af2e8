/*
 * Leads from a module's descriptor to a curve the editor can use. readEngineCurve takes the module
 * name from its field, builds the parameter name from the checked format, looks the parameter up
 * and copies its block only once size and tag match. Each failure returns before the output is
 * touched. Two further helpers size and order the table of curve positions.
 */
#include "AM_View/Controls/curves/spline/UNO_ModuleDescriptor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

std::string ModuleDescriptor::field(const char* text, std::size_t width)
{
    // A name that fills its field has no terminator, so the whole width is taken; an 8-byte field
    // can hold 8 characters.
    const void* end = std::memchr(text, 0, width);
    return std::string(text, end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : width);
}

bool isSafeCurveNameFormat(const char* format, std::size_t width)
{
    // This comes first because the scan below and the log calls that print the format both run up
    // to its terminator.
    if (!std::memchr(format, 0, width))
    {
        AM_STD::logPrintf("ModuleDescriptor: the curve name format has no end within its %d bytes",
                          static_cast<int>(width));
        return false;
    }
    std::int32_t conversions = 0;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        // strchr also finds the terminating zero, so without the *p test this loop would run past
        // the end of the format.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        // "%02d" passes: the flag 0 and the width 2 are skipped and d is counted. "%.2d", "%ld"
        // and a lone % at the end stop on another character, and a second %d raises the count to
        // 2.
        if ((*p != 'd' && *p != 'i') || ++conversions > 1)
        {
            AM_STD::logPrintf("ModuleDescriptor: curve name format '%s' refused", format);
            return false;
        }
    }
    if (conversions == 1) return true;
    AM_STD::logPrintf("ModuleDescriptor: curve name format '%s' has no number", format);
    return false;
}

std::string ModuleDescriptor::curveName(std::int32_t number) const
{
    if (!isSafeCurveNameFormat(curveNameFormat, kFormatField)) return {};
    // snprintf cuts longer names to 63 characters, so a large width in the format cannot overrun
    // the buffer.
    char name[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(name, sizeof name, curveNameFormat, number);
#pragma GCC diagnostic pop
    return name;
}

std::int32_t curvePositionCount(float bytes)
{
    // Each entry takes 8 bytes: 20 bytes give 2 entries, 400 bytes give 32 instead of 50. Zero,
    // negative and NaN sizes give 0.
    const auto count = bytes > 0.0f ? static_cast<std::int64_t>(bytes) / 8 : 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, kMaxCurvePositions));
}

std::vector<std::int32_t> orderCurvesByPosition(const CurvePositionEntry* entries, std::int32_t count)
{
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i < count; ++i)
        if (entries[i].flags & CurvePositionEntry::kActive) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t a, std::int32_t b)
                     { return entries[a].position < entries[b].position; });
    return order;
}

bool isComplexRecord(const AM_ParamInfo* parameter, const void* data, std::size_t size, std::uint32_t tag,
                     const char* what)
{
    // Missing data fails without a log line, unlike a wrong size or tag.
    if (!data) return false;
    if (!parameter || parameter->maxValue != static_cast<float>(size))
    {
        AM_STD::logPrintf("%s: a block of %d bytes is not one of %d", what,
                          parameter ? static_cast<int>(parameter->maxValue) : -1, static_cast<int>(size));
        return false;
    }
    // The tag is copied out rather than read through a cast pointer, so the block needs no
    // particular alignment.
    std::uint32_t first = 0;
    std::memcpy(&first, data, sizeof first);
    if (first == tag) return true;
    AM_STD::logPrintf("%s: tag %X vs %X", what, first, tag);
    return false;
}

bool readEngineCurve(AM_View_Interface* vi, const ModuleDescriptor& descriptor, std::int32_t number,
                     UnoSpline::Array& out)
{
    if (!vi) return false;
    const std::string module = ModuleDescriptor::field(descriptor.curveModule, ModuleDescriptor::kNameField);
    const std::string name = descriptor.curveName(number);
    if (name.empty()) return false;
    const AM_ParamInfo* p = vi->findParameter(module.c_str(), name.c_str());
    if (!p) return false;
    const void* data = vi->getParameterValueComplex(p->ParamID, false);
    if (!isComplexRecord(p, data, sizeof(UnoSpline::Array), UnoSpline::Array::kTag, "readEngineCurve"))
        return false;
    // Overwrites the whole record byte for byte, which is valid only because isComplexRecord has
    // matched the block's size with sizeof(UnoSpline::Array).
    std::memcpy(static_cast<void*>(&out), data, sizeof out);
    return true;
}
