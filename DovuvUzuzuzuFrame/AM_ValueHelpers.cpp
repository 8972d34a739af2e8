/*
 * Converts and checks parameter values, names and levels without keeping any state between calls.
 * The quantiser limits a value, rounds it and then asks the step search for an allowed step, while
 * the text value is only limited. Gain and decibels are converted by working on the bits of the
 * float.
 */
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <variant>

AM_Version makeVersion(std::uint32_t packed)
{
    // Bits above 23 are ignored; 0x010203 gives 1.2.3.
    AM_Version v;
    v.major = static_cast<std::int32_t>((packed >> 16) & 0xFF);
    v.minor = static_cast<std::int32_t>((packed >> 8) & 0xFF);
    v.patch = static_cast<std::int32_t>(packed & 0xFF);
    v.text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    return v;
}

namespace
{
bool stepAllowed(const AM_ParamInfo& p, std::int32_t n)
{
    // The mask holds 128 steps in 32-bit words: step 37 is bit 5 of word 1.
    if (n < 0 || n > 127) return false;
    return (p.stepMask[n >> 5] >> (n & 31)) & 1u;
}
} // namespace

std::int32_t nearestAllowedStep(const AM_ParamInfo& p, std::int32_t n)
{
    // Upward wins whatever the distance: with only 3 and 9 allowed, 4 moves to 9.
    if (!p.stepMaskActive || stepAllowed(p, n)) return n;
    const std::int32_t top = std::min(static_cast<std::int32_t>(p.maxValue), 127);
    for (std::int32_t k = std::max(n + 1, 0); k <= top; ++k)
        if (stepAllowed(p, k)) return k;
    const std::int32_t bottom = std::max(static_cast<std::int32_t>(p.minValue), 0);
    for (std::int32_t k = std::min(n - 1, 127); k >= bottom; --k)
        if (stepAllowed(p, k)) return k;
    return n;
}

float quantizeParameterValue(const AM_ParamInfo& p, float x)
{
    const std::uint32_t kind = p.kindLow();
    if (kind == kParamKind_Int || kind == kParamKind_Float || kind == kParamKind_XYAxis)
    {
        // NaN is caught first, because fmax would drop it and return the minimum instead.
        if (std::isnan(x))
            x = 0.0f;
        else
            x = std::fmin(std::fmax(x, p.minValue), p.maxValue);
    }
    if (kind != kParamKind_Int && kind != kParamKind_ParamRef) return x;
    float r = std::floor(x + 0.5f);
    // Reference kinds are not limited above, so this check keeps the cast to an integer within its
    // range.
    if ((p.flags & kParam_ModSourceSelector) != 0 && p.stepMaskActive && std::isfinite(r) &&
        std::fabs(r) < 2.0e9f)
        r = static_cast<float>(nearestAllowedStep(p, static_cast<std::int32_t>(r)));
    return r;
}

std::optional<float> textValueOf(const AM_ParamInfo& p, float x)
{
    if (std::isnan(x)) return std::nullopt;
    const std::uint32_t kind = p.kindLow();
    if (kind != kParamKind_Int && kind != kParamKind_Float && kind != kParamKind_XYAxis &&
        kind != kParamKind_Meter && kind != kParamKind_ParamRef)
        return x;
    // Sorting the ends keeps the limits valid for a parameter whose minimum exceeds its maximum.
    const float low = std::fmin(p.minValue, p.maxValue), high = std::fmax(p.minValue, p.maxValue);
    return std::fmin(std::fmax(x, low), high);
}

std::set<std::int32_t> getAlternativeDisplayKinds(const AM_ParamInfo& p)
{
    std::set<std::int32_t> kinds;
    const std::int32_t n = std::min(p.numDisplayVariants, 8);
    for (std::int32_t i = 0; i < n; ++i)
        kinds.insert(p.displayVariants[i]);
    return kinds;
}

bool nameMatches(const char* field, std::size_t fieldSize, bool hasAlias, std::string_view text)
{
    std::size_t pos = 0;
    auto nameAt = [&](std::size_t at)
    { return std::string_view(field + at, strnlen(field + at, fieldSize - at)); };
    std::string_view name = nameAt(0);
    if (name == text) return true;
    if (!hasAlias) return false;
    // Steps over the name and its NUL: after "Saw" the first alias starts at 4.
    pos = name.size() + 1;
    while (pos < fieldSize)
    {
        name = nameAt(pos);
        if (name.empty()) return false;
        if (name == text) return true;
        pos += name.size() + 1;
    }
    return false;
}

bool matchesNameList(const AM_ParamInfo& p, const char* text)
{
    return nameMatches(p.shortName, sizeof p.shortName, p.hasAlias != 0, text ? text : "");
}

float gainToDb(float x)
{
    // Written as a negated test so that NaN also gives -160.
    if (!(x >= 0.00000001f)) return -160.0f;
    // The exponent gives whole doublings and the mantissa, forced into [1, 2), the rest: 1.0 has e
    // = 127 and m = 1, so l = 0 and the result is 0 dB.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const std::int32_t e = static_cast<std::int32_t>((bits >> 23) & 0xFF);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    const float l = (2.0f - m * 0.33333334f) * m - 0.6666667f + static_cast<float>(e - 128);
    return l * 6.0377364f;
}

float dbToGain(float db)
{
    if (!(db >= -120.0f)) return 0.0f;
    const float y = db * 0.16562499f;
    // At 1.5 * 2^23 neighbouring floats are 1 apart, so the addition rounds to a whole number and
    // the bit difference is that number. For -9 dB, y is -1.49, n is -2, f is 0.51 and the gain
    // about 0.356.
    const float shifted = (y - 0.5f) + 12582912.0f;
    const std::int32_t n = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(shifted) -
                                                     std::bit_cast<std::uint32_t>(12582912.0f));
    const float f = y - static_cast<float>(n);
    const float p = ((f * 0.079440236f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
    return std::ldexp(p, n);
}

AM_Float4 paramValueToFloat4(const AM_ValueToString::ParamValue& value)
{
    float f = 0.0f;
    if (value.index() == 0)
        f = static_cast<float>(std::get<0>(value));
    else
        f = std::get<1>(value); // throws std::bad_variant_access for a valueless variant
    return _mm_set1_ps(f);
}
