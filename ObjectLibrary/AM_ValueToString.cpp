/*
 * Turns parameter values into display text held in fixed-size fields. A value enters through a
 * record, whose unit type picks a converter and whose kind picks the integer or real path, or it
 * goes straight to a converter chosen by the caller. The virtual number methods choose digits,
 * scale and unit, then fill the caller's result object and return a reference to it. Joining value
 * and unit is a separate last step that renders the stored template. The number and note
 * formatting helpers at the end carry no parameter knowledge.
 */
#include "ObjectLibrary/AM_ValueToString.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>

namespace AM_ValueToString
{

namespace
{
// Cuts at 94 bytes so the terminator fits. The copy is skipped for an empty text, since an empty
// view may hold a null pointer.
void copyField(char* field, std::string_view text)
{
    const std::size_t n = std::min(text.size(), ValueString::kFieldSize - 1);
    if (n > 0) std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// Values far outside the 32-bit range (or not a number) must not reach an int cast.
std::int32_t saturate(double x)
{
    // NaN has to be tested first: it compares false with both bounds and would fall through to the
    // cast.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

// Overwrites all three fields, so nothing from an earlier conversion stays in out.
ValueString& make(ValueString& out, std::string_view value, std::string_view unit = {})
{
    out = ValueString(value, unit, kTemplate);
    return out;
}

std::string decimal(std::int64_t v)
{
    return fmt::sprintf("%d", v);
}
std::string twoDecimals(double x)
{
    return fmt::sprintf("%.2f", x);
}

using AM_STD::toStringFixed;
using AM_STD::toStringSignificant;
} // namespace

ValueString::ValueString(std::string_view valueText, std::string_view unitText, std::string_view templateText)
{
    copyField(value, valueText);
    copyField(unit, unitText);
    // Only the default template is swapped, and it is compared by content. Any other template is
    // kept even when the unit is empty.
    if (unitText.empty() && templateText == kTemplate)
        copyField(templ, "{value}{unit}");
    else
        copyField(templ, templateText);
}

std::int32_t paramValueToInt(const ParamValue& v)
{
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    // Halves go upward: 2.5 becomes floor(3.0) = 3, and -2.5 becomes floor(-2.0) = -2. The sum is
    // formed in double so that large floats do not swallow the added 0.5.
    return saturate(std::floor(static_cast<double>(std::get<float>(v)) + 0.5));
}

float paramValueToFloat(const ParamValue& v)
{
    if (const auto* f = std::get_if<float>(&v)) return *f;
    return static_cast<float>(std::get<std::int32_t>(v));
}

// ---- generic ----

ValueString& Converter::convertFloat(ValueString& out, double x, std::uint32_t) const
{
    return make(out, twoDecimals(x));
}

ValueString& Converter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, decimal(v));
}

// The record's kind decides the path, not the type the variant holds, so a float given for an
// integer parameter is rounded first. The number methods are virtual, so a derived converter
// supplies its unit here without overriding this method.
ValueString& Converter::convertParam(ValueString& out, const ParameterProvider& provider,
                                     const ParamRecord* record, const ParamValue& value,
                                     std::uint32_t flags) const
{
    if (!record) return make(out, "");
    switch (record->kind)
    {
    case kKindInteger:
        return convertInt(out, paramValueToInt(value), flags);
    case kKindReal:
    case kKindXYAxis:
    case kKindMeter:
        return convertFloat(out, paramValueToFloat(value), flags);
    case kKindParamRef:
    {
        const std::int32_t id = paramValueToInt(value);
        // The value is itself a parameter id, and -1 stands for no parameter. An id without a
        // record, or a module without a name, gives an empty text instead.
        if (id == -1) return make(out, "none");
        const auto referenced = provider.parameterRecord(id);
        if (!referenced) return make(out, "");
        const auto moduleName = provider.moduleShortName(referenced->moduleIndex);
        if (!moduleName || moduleName->empty()) return make(out, "");
        return make(out, fmt::sprintf("%s: %s", *moduleName, referenced->longName));
    }
    default:
        return make(out, "unknown value");
    }
}

// Fills out and also returns a copy of it. Complex parameters are stopped here with an empty text;
// convertParam would answer "unknown value" for them.
ValueString Converter::toText(const Converter& converter, ValueString& out, const ParameterProvider& provider,
                              const ParamRecord* record, std::uint32_t rawCell, std::uint32_t flags)
{
    if (!record || record->kind == kKindComplex) return make(out, "");
    ParamValue value = std::bit_cast<std::int32_t>(rawCell);
    // The range test relies on the real, XY and meter kinds being numbered consecutively. The bits
    // are reinterpreted, not converted: the cell 0x3F800000 is 1.0 as a real but 1065353216 as an
    // integer.
    if (record->kind >= kKindReal && record->kind <= kKindMeter) value = std::bit_cast<float>(rawCell);
    return converter.convertParam(out, provider, record, value, flags);
}

// ---- units ----

ValueString& RatioConverter::convertFloat(ValueString& out, double x, std::uint32_t) const
{
    // The unit carries the second half of the ratio, so 4.0 renders as "4.00 : 1".
    return make(out, toStringSignificant(x, 3), ": 1");
}

ValueString& RatioConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, decimal(v), ": 1");
}

ValueString& HertzConverter::convertFloat(ValueString& out, double x, std::uint32_t flags) const
{
    // The unit is chosen from the unrounded magnitude: 999.7 stays in hertz and shows as "1000
    // Hz", while 1500 shows as "1.50 kHz".
    if (std::fabs(x) < 1000.0 || (flags & kFlagBaseUnit)) return make(out, toStringSignificant(x, 3), "Hz");
    return make(out, toStringSignificant(x / 1000.0, 3), "kHz");
}

ValueString& HertzConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const
{
    // llabs works in 64 bits, so the smallest 32-bit integer also has a valid magnitude.
    if (std::llabs(v) < 1000 || (flags & kFlagBaseUnit)) return make(out, toStringFixed(v, 0), "Hz");
    return make(out, toStringSignificant(v / 1000.0, 3), "kHz");
}

ValueString& MillisecondsConverter::convertFloat(ValueString& out, double x, std::uint32_t flags) const
{
    const double m = std::fabs(x);
    const bool base = (flags & kFlagBaseUnit) != 0;
    // Fine mode asks for five digits below 1 ms because toStringSignificant spends one on the
    // leading zero: 0.5 gives "0.5000" and 12.5 gives "12.50". Without the flag, 0.5 gives "0.50".
    if (flags & kFlagFine)
    {
        if (m < 1.0) return make(out, toStringSignificant(x, 5), "ms");
        if (m < 1000.0 || base) return make(out, toStringSignificant(x, 4), "ms");
        return make(out, toStringSignificant(x / 1000.0, 4), "s");
    }
    if (m < 1000.0 || base) return make(out, toStringSignificant(x, 3), "ms");
    return make(out, toStringSignificant(x / 1000.0, 3), "s");
}

ValueString& MillisecondsConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const
{
    if (std::llabs(v) < 1000 || (flags & kFlagBaseUnit)) return make(out, toStringFixed(v, 0), "ms");
    return make(out, toStringSignificant(v / 1000.0, 3), "s");
}

ValueString& PercentConverter::convertFloat(ValueString& out, double x, std::uint32_t) const
{
    return make(out, twoDecimals(x), "%");
}

ValueString& PercentConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, decimal(v), "%");
}

ValueString& CentConverter::convertFloat(ValueString& out, double x, std::uint32_t) const
{
    return make(out, twoDecimals(x), "ct");
}

ValueString& CentConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, decimal(v), "ct");
}

ValueString& SemitoneConverter::convertFloat(ValueString& out, double x, std::uint32_t) const
{
    return make(out, twoDecimals(x), "st");
}

ValueString& SemitoneConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, decimal(v), "st");
}

// The plain flag wins over the fine flag. For 30.7 the texts are "30.70" when plain, "69.30:30.70"
// when fine and "70:30" otherwise.
ValueString& MixConverter::convertFloat(ValueString& out, double x, std::uint32_t flags) const
{
    if (flags & kFlagPlain) return Converter::convertFloat(out, x, flags);
    if (flags & kFlagFine) return make(out, fmt::sprintf("%.2f:%.2f", 100.0 - x, x));
    // Only the second share is truncated and the first is derived from it, so the two shown
    // numbers add up to 100. The 64-bit type keeps 100 - t from overflowing at the saturated
    // minimum.
    const std::int64_t t = saturate(std::trunc(x));
    return make(out, fmt::sprintf("%d:%d", 100 - t, t));
}

ValueString& MixConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const
{
    if (flags & kFlagPlain) return Converter::convertInt(out, v, flags);
    return make(out, fmt::sprintf("%d:%d", 100 - static_cast<std::int64_t>(v), v));
}

// Shows two decimals with or without the fine flag. Integers still use the inherited whole-number
// mix text.
ValueString& MixFloatConverter::convertFloat(ValueString& out, double x, std::uint32_t flags) const
{
    if (flags & kFlagPlain) return Converter::convertFloat(out, x, flags);
    return make(out, fmt::sprintf("%.2f:%.2f", 100.0 - x, x));
}

ValueString& BalanceConverter::convertFloat(ValueString& out, double x, std::uint32_t flags) const
{
    if (flags & kFlagPlain) return Converter::convertFloat(out, x, flags);
    // Each side is capped at 100, which it reaches at the centre: 50 gives "100 : 100", and 25
    // gives "100 : 50".
    const double left = std::min((100.0 - x) * 2.0, 100.0);
    const double right = std::min(2.0 * x, 100.0);
    if (flags & kFlagFine) return make(out, fmt::sprintf("%.1f : %.1f", left, right));
    return make(out,
                fmt::sprintf("%d : %d", saturate(std::floor(left + 0.5)), saturate(std::floor(right + 0.5))));
}

ValueString& BalanceConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const
{
    if (flags & kFlagPlain) return Converter::convertInt(out, v, flags);
    // Doubling in 64 bits avoids overflow for large 32-bit values.
    const std::int64_t twice = 2 * static_cast<std::int64_t>(v);
    return make(out, fmt::sprintf("%d : %d", std::min<std::int64_t>(200 - twice, 100),
                                  std::min<std::int64_t>(twice, 100)));
}

ValueString& DecibelConverter::convertFloat(ValueString& out, double x, std::uint32_t) const
{
    return make(out, toStringFixed(x, 2), "dB");
}

ValueString& DecibelConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, decimal(v), "dB");
}

ValueString& NoteConverter::convertFloat(ValueString& out, double x, std::uint32_t) const
{
    // Fractions are dropped toward zero, so 60.9 is still named C4.
    return make(out, AM_STD::noteName(saturate(std::trunc(x))));
}

ValueString& NoteConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, AM_STD::noteName(v));
}

ValueString& IpsConverter::convertFloat(ValueString& out, double x, std::uint32_t) const
{
    return make(out, toStringFixed(x, 2), "ips");
}

ValueString& IpsConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, decimal(v), "ips");
}

ValueString& BooleanConverter::convertFloat(ValueString& out, double x, std::uint32_t flags) const
{
    // Reals keep the generic two-decimal number; the two state texts appear only on the integer
    // path.
    return Converter::convertFloat(out, x, flags);
}

ValueString& BooleanConverter::convertInt(ValueString& out, std::int32_t v, std::uint32_t) const
{
    return make(out, v <= 0 ? falseText_ : trueText_);
}

ValueString& EmptyConverter::convertParam(ValueString& out, const ParameterProvider&, const ParamRecord*,
                                          const ParamValue&, std::uint32_t) const
{
    return make(out, "");
}

// ---- entry points ----

ValueString convertFloat(const Converter& converter, double x, std::uint32_t flags)
{
    ValueString out;
    converter.convertFloat(out, x, flags);
    return out;
}

ValueString convertInt(const Converter& converter, std::int32_t v, std::uint32_t flags)
{
    ValueString out;
    converter.convertInt(out, v, flags);
    return out;
}

ValueString& makeConverter(ValueString& out, const ParameterProvider& provider, const ParamRecord* record,
                           const ParamValue& value, std::uint32_t flags)
{
    // Each converter is a temporary that lives until its run() call is finished. The returned
    // reference is to the caller's out, so it stays valid afterwards.
    const auto run = [&](const Converter& c) -> ValueString&
    { return c.convertParam(out, provider, record, value, flags); };
    // A null record takes the generic converter, whose convertParam then gives an empty text. Unit
    // types without a case, such as kUnitCustom, also end at the generic converter.
    switch (record ? record->unitType : kUnitGeneric)
    {
    case kUnitRatio:
        return run(RatioConverter());
    case kUnitMix:
        return run(MixConverter());
    case kUnitMixFloat:
        return run(MixFloatConverter());
    case kUnitPercent:
        return run(PercentConverter());
    case kUnitHertz:
        return run(HertzConverter());
    case kUnitMilliseconds:
        return run(MillisecondsConverter());
    case kUnitDecibel:
        return run(DecibelConverter());
    case kUnitInchesPerSecond:
        return run(IpsConverter());
    case kUnitNote:
        return run(NoteConverter());
    case kUnitBalance:
        return run(BalanceConverter());
    case kUnitCent:
        return run(CentConverter());
    default:
        return run(Converter());
    }
}

std::string formatValueString(const ValueString& vs)
{
    try
    {
        // Fields are looked up by name, so a template may reorder them or leave one out.
        // fmt::runtime is needed because the template is known only at run time.
        return fmt::format(fmt::runtime(vs.templateText()), fmt::arg("value", vs.text()),
                           fmt::arg("unit", vs.unitText()));
    }
    catch (const fmt::format_error&)
    {
        // A template is the converters' own text; should one be broken, show the value.
        return std::string(vs.text());
    }
}

// Entry k belongs to the integer lo + k, so a list position maps back to a value by adding the
// truncated minimum. The provider is asked once per integer, so the cost grows with the range.
std::vector<AM_Name32> listValueStrings(const ParameterProvider& provider, const ParamRecord& record)
{
    std::vector<AM_Name32> names;
    // The 64-bit bounds and counter let the loop end when the maximum is 2147483647; a 32-bit
    // counter would overflow on the last step.
    const std::int64_t lo = saturate(std::trunc(static_cast<double>(record.minValue)));
    const std::int64_t hi = saturate(std::trunc(static_cast<double>(record.maxValue)));
    for (std::int64_t i = lo; i <= hi; ++i)
        names.emplace_back(provider.valueString(record.id, static_cast<std::int32_t>(i), 0).text());
    return names;
}

} // namespace AM_ValueToString

namespace AM_STD
{

// Derives the number of decimals from the decimal exponent e. With three digits, 440 has e = 2 and
// no decimals, and 1.5 has e = 0 and gives "1.50". For 0.05, n is 2 and e is -2, so three decimals
// are cut to two, giving "0.05". Digits before the point are not rounded away.
std::string toStringSignificant(double x, std::int32_t digits)
{
    // No float holds these ("inf", "nan" or the whole number).
    if (!(std::fabs(x) < 1.0e30)) return toStringFixed(x, 0);
    std::int32_t n = std::fabs(x) < 1.0 ? digits - 1 : digits;
    // The lower limit keeps log10 away from zero, where it would be minus infinity.
    const double magnitude = std::log10(std::max(std::fabs(x), 0.000001));
    const std::int32_t e = std::isfinite(magnitude) ? static_cast<std::int32_t>(std::floor(magnitude)) : 0;
    // The count comes from the value before rounding, so 9.999 keeps two decimals and shows as
    // "10.00".
    const std::int32_t d = std::max(0, std::min(n - e - 1, n));
    const float scale = std::pow(10.0f, static_cast<float>(d));
    float rounded = static_cast<float>(x);
    // Rounds halves away from zero before the stream formats the number: 0.125 at two decimals
    // goes through 12.5 and 13 to 0.13. A scale that overflowed to infinity skips this step.
    if (scale > 0.0f && std::isfinite(scale)) rounded = std::round(rounded * scale) / scale;
    std::ostringstream s;
    s << std::fixed << std::setprecision(d) << static_cast<double>(rounded);
    return s.str();
}

// Unlike toStringSignificant, leading zeros cost no digits: 0.0123 with three digits has magnitude
// -2 and gets four decimals, if maxDecimals allows. maxDecimals must not be negative, because
// std::clamp needs ordered bounds.
std::string toStringDigits(double x, std::int32_t digits, std::int32_t maxDecimals)
{
    // Zero and non-finite values leave early, since their logarithm has no usable integer
    // exponent.
    if (x == 0.0 || !std::isfinite(x)) return toStringFixed(x, 0);
    const auto magnitude = static_cast<std::int32_t>(std::floor(std::log10(std::fabs(x))));
    return toStringFixed(x, std::clamp(digits - 1 - magnitude, 0, maxDecimals));
}

std::string toStringFixed(double x, std::int32_t decimals)
{
    std::ostringstream s;
    // A negative count of decimals is treated as zero.
    s << std::fixed << std::setprecision(std::max(0, decimals)) << x;
    return s.str();
}

std::string noteName(std::int32_t note)
{
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const std::int64_t n = note;
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again. Note -1 gives index 11, B, and octave (-1 - 11) / 12 - 1 = -2.
    const std::int64_t name = ((n % 12) + 12) % 12;
    const std::int64_t octave = (n - name) / 12 - 1; // floor division
    return std::string(kNames[name]) + std::to_string(octave);
}

} // namespace AM_STD
