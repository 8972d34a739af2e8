/*
 * Turns one engine parameter record into the host's ParameterInfo and converts values between the
 * host's 0..1 scale, plain engine values and text. The constructor derives the id, step count,
 * flags and default from the record, and the later conversions work from that copy. The text
 * functions go through toPlain and toNormalized, so shown and typed values follow the same
 * mapping. An integer range of N steps is cut into N + 1 equal slices on the way to plain, while
 * the way back divides by N.
 */
#include "AM_VST3/OstraParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_VST3/AM_VST3_Text.h"
#include "ObjectLibrary/AM_STD_Log.h"

using namespace Steinberg;
using Steinberg::Vst::ParameterInfo;

namespace
{
// The engine's names are fixed arrays that need not end in a zero.
std::string_view fixedText(const char* text, std::size_t capacity)
{
    return std::string_view(text, strnlen(text, capacity));
}
} // namespace

double OstraParameter::normalize(const AM_ParamInfo& record, double plain)
{
    const double m = record.minValue, M = record.maxValue;
    // An empty range would divide by zero, and std::clamp would pass a NaN through, so both answer
    // 0.
    if (M == m || std::isnan(plain)) return 0.0;
    return std::clamp((plain - m) / (M - m), 0.0, 1.0);
}

OstraParameter::OstraParameter(const AM_ParamInfo& record) : source(record)
{
    const bool hostVisible = (record.flags & kParam_Automatable) != 0;
    // Parameters that are not automatable are numbered from 100000 up: ParamID 7 becomes 100007.
    info.id = hostVisible ? static_cast<Vst::ParamID>(record.hostIndex)
                          : static_cast<Vst::ParamID>(record.ParamID + 100000);
    switch (record.kindLow())
    {
    case kParamKind_Int:
        info.stepCount = static_cast<int32>(record.maxValue - record.minValue);
        break;
    case kParamKind_Meter:
        info.stepCount = 0;
        info.flags |= ParameterInfo::kIsReadOnly;
        break;
    default:
        info.stepCount = 0;
        break;
    }
    // Unit 0 is the root unit in VST3, so owner 0 becomes unit 1.
    info.unitId = record.ownerIndex + 1;
    if (hostVisible) info.flags |= ParameterInfo::kCanAutomate;
    AM_VST3_Text::copyTo(info.title, 128, fixedText(record.longName, 60));
    AM_VST3_Text::copyTo(info.shortTitle, 128, fixedText(record.shortName, 32));
    info.units[0] = 0;
    info.defaultNormalizedValue = normalize(record, record.defaultValue);
    normalized = info.defaultNormalizedValue;
}

Vst::ParamValue OstraParameter::toPlain(Vst::ParamValue n) const
{
    return plainOf(source, n, info.stepCount);
}

double OstraParameter::plainOf(const AM_ParamInfo& record, double n)
{
    // The step count the host view gives an integer parameter.
    return plainOf(record, n, static_cast<int32>(record.maxValue - record.minValue));
}

double OstraParameter::plainOf(const AM_ParamInfo& record, double n, std::int32_t stepCount)
{
    // Within 0..1: an infinity at its end, NaN at 0.
    n = std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
    const double m = record.minValue, M = record.maxValue;
    if (record.kindLow() != kParamKind_Int) return M == m ? m : m + (M - m) * n;
    if (stepCount == 0) return m;
    // A mismatch is only logged; the result still follows the record's range, not the step count.
    if (M - m != static_cast<double>(stepCount))
        AM_STD::logPrintf("ALERT! VST3 toPlain stepCount != (double)info.stepCount for Param %.60s",
                          record.longName);
    // For 0..4, n = 0.5 gives floor(2.5) = 2, and n = 1 gives 5, held to 4. A value from
    // toNormalized returns to its step: 1 becomes 0.25, then floor(1.25) = 1.
    return m + std::floor(std::min(M - m, (M - m + 1.0) * n));
}

Vst::ParamValue OstraParameter::toNormalized(Vst::ParamValue plain) const
{
    const float m = source.minValue, M = source.maxValue;
    if (M == m || std::isnan(plain)) return 0.0;
    // Held to the range first: a plain value far past it has no float.
    const double held =
        std::clamp(plain, static_cast<double>(std::min(m, M)), static_cast<double>(std::max(m, M)));
    // A reversed range works too: with m = 10 and M = 0, plain 4 gives -6 / -10 = 0.6.
    const float n = (static_cast<float>(held) - m) / (M - m);
    return std::clamp(n, 0.0f, 1.0f);
}

void OstraParameter::toString(Vst::ParamValue n, Vst::String128 out) const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", toPlain(n));
    AM_VST3_Text::copyTo(out, 128, text);
}

bool OstraParameter::fromString(const Vst::TChar* text, Vst::ParamValue& n) const
{
    const std::string narrow = AM_VST3_Text::toUtf8(text, 128);
    double value = 0.0;
    const int read = std::sscanf(narrow.c_str(), "%lf", &value);
    // Blank text makes sscanf answer EOF, and "%lf" also accepts "inf" and "nan", which are
    // refused here. Text that begins with no number counts as plain 0, which in a range of -10..10
    // is 0.5.
    if (read == EOF || (read == 1 && !std::isfinite(value))) return false;
    n = toNormalized(read == 1 ? value : 0.0);
    return true;
}
