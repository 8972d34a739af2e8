/*
 * Combines one premultiplied pixel into another by mode number, with no state kept between calls.
 * blendPixel turns away the modes that change nothing, then computes Normal, Multiply, Screen,
 * Alpha and Erase directly. Colour and Luminance go on to hueOrValue, which works through HSV, and
 * the remaining modes go channel by channel to separable. split and join translate between the
 * packed word and separate integers, which leave room for products and negative terms.
 */
#include "AM_View/graphics/AM_BlendModes.h"

#include <algorithm>

#include "AM_View/graphics/AM_Context.h"

const AM_Name32 blendModeNames[kBlend_Count + 1] = {
    {"Selected"},    {"Normal"},     {"Multiply"}, {"Screen"},
    {"Overlay"},     {"Darken"},     {"Lighten"},  {"Colour Dodge"},
    {"Colour Burn"}, {"Difference"}, {"Colour"},   {"Luminance"},
    {"Behind"},      {"Alpha"},      {"Erase"},    {""}};

namespace
{
// A product brought back to a byte: a division by 256 with rounding.
inline std::int32_t n8(std::int32_t v)
{
    // Full times full comes out one short: 255 * 255 gives 254.
    return (v + 127) >> 8;
}

struct Bytes
{
    std::int32_t c[3]; // blue, green, red
    std::int32_t a;
};

inline Bytes split(std::uint32_t w)
{
    return {{static_cast<std::int32_t>(w & 0xFFu), static_cast<std::int32_t>((w >> 8) & 0xFFu),
             static_cast<std::int32_t>((w >> 16) & 0xFFu)},
            static_cast<std::int32_t>(w >> 24)};
}

// Keeps the low eight bits without limiting, so 256 would become 0. Callers have to bring their
// sums into range.
inline std::uint32_t join(const std::int32_t* c, std::int32_t a)
{
    return (static_cast<std::uint32_t>(c[0]) & 0xFFu) | ((static_cast<std::uint32_t>(c[1]) & 0xFFu) << 8) |
           ((static_cast<std::uint32_t>(c[2]) & 0xFFu) << 16) |
           ((static_cast<std::uint32_t>(a) & 0xFFu) << 24);
}

// The colour byte of the separable modes 4 to 9.
inline std::int32_t separable(std::int32_t mode, std::int32_t sc, std::int32_t sa, std::int32_t dc,
                              std::int32_t da)
{
    switch (mode)
    {
    case kBlend_Overlay:
        // Dark half of the destination: sc 100 over dc 50, both opaque, gives 10000 >> 8 = 39.
        if (2 * dc < da) return (sc * (255 - da) + 2 * sc * dc + dc * (255 - sa)) >> 8;
        return n8(sc * (255 - da) + dc * (255 - sa) + sa * da - 2 * (sa - sc) * (da - dc));
    case kBlend_Darken:
        // sc * da and sa * dc are the two colours on a common scale, so they compare correctly
        // without dividing by alpha.
        return n8(sc * (255 - da) + std::min(sc * da, sa * dc) + dc * (255 - sa));
    case kBlend_Lighten:
        return n8(sc * (255 - da) + std::max(sc * da, sa * dc) + dc * (255 - sa));
    case kBlend_ColourDodge:
        if (sc * da + dc * sa < sa * da)
        {
            // The divisor wraps as an unsigned number where the source byte exceeds
            // 255/256 of its alpha, which makes the quotient 0.
            const auto divisor = static_cast<std::uint32_t>(255 - sc * 256 / sa);
            // The condition implies sc below sa, so the divisor is at least 1. Opaque sc 128 and
            // dc 64 give 16320 / 127 = 128.
            const auto q = static_cast<std::uint32_t>(dc * sa) / divisor;
            return static_cast<std::int32_t>(q) + n8(dc * (255 - sa) + sc * (255 - da));
        }
        return n8(sa * da + dc * (255 - sa) + sc * (255 - da));
    case kBlend_ColourBurn:
        // Colour bytes were limited to their alphas: sc is above 0 whenever this
        // condition holds, since da * sa < dc * sa cannot.
        if (sa * da < sc * da + dc * sa)
            return n8((sc * da + dc * sa - sa * da) * sa / sc + sc * (255 - da) + dc * (255 - sa));
        // Burnt down to black where both pixels cover; just the parts covered by one of them
        // remain.
        return (dc * (255 - sa) + sc * (255 - da)) >> 8;
    case kBlend_Difference:
        // Opaque 200 and 50 give 250 - 100 = 150.
        return dc + sc - n8(2 * std::min(sc * da, sa * dc));
    default:
        return dc;
    }
}

// Colour puts the source's hue on the destination's saturation and value; Luminance replaces the
// value alone. The alpha byte in fresh is not used, since the result's alpha is that of a normal
// source-over.
void hueOrValue(std::uint32_t& destination, std::uint32_t source, std::int32_t mode)
{
    std::uint8_t d[4], s[4];
    for (int i = 0; i < 4; ++i)
    {
        d[i] = static_cast<std::uint8_t>(destination >> (8 * i));
        s[i] = static_cast<std::uint8_t>(source >> (8 * i));
    }
    float dh, ds, dv, sh, ss, sv;
    pixelToHsv(d, dh, ds, dv);
    pixelToHsv(s, sh, ss, sv);
    if (mode == kBlend_Colour)
        dh = sh;
    else
        dv = sv;
    std::uint8_t fresh[4] = {0, 0, 0, 0};
    hsvToPixel(fresh, dh, ds, dv);
    const std::int32_t sa = s[3];
    std::int32_t c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = fresh[i] + n8((255 - sa) * d[i]);
    destination = join(c, sa + n8((255 - sa) * d[3]));
}
} // namespace

void blendPixel(std::uint32_t& destination, std::uint32_t source, std::int32_t mode)
{
    if (mode < 0 || mode >= kBlend_Count || mode == kBlend_Behind) return;
    if (mode <= kBlend_Normal)
    {
        destination = sourceOver(destination, source);
        return;
    }
    Bytes s = split(source);
    Bytes d = split(destination);
    std::int32_t c[3];
    switch (mode)
    {
    case kBlend_Multiply:
        // Adding 255 - s.a places the source on white, so a transparent source multiplies by 255
        // and changes the destination by rounding at most.
        for (int i = 0; i < 3; ++i)
            c[i] = n8((s.c[i] + 255 - s.a) * d.c[i]);
        destination = join(c, n8(255 * d.a));
        return;
    case kBlend_Screen:
        for (int i = 0; i < 3; ++i)
            c[i] = n8((255 - s.a) * d.c[i] + s.a * d.a - (s.a - s.c[i]) * (d.a - d.c[i]));
        // The two products add up to 255 * d.a, so the source's alpha has no effect on the
        // result's.
        destination = join(c, n8(s.a * d.a + (255 - s.a) * d.a));
        return;
    case kBlend_Alpha:
    case kBlend_Erase:
    {
        // The source acts as a mask here and its colour is ignored. Colour and alpha shrink by the
        // same factor, which keeps the pixel premultiplied.
        const std::int32_t k = mode == kBlend_Alpha ? s.a : 255 - s.a;
        for (int i = 0; i < 3; ++i)
            c[i] = n8(d.c[i] * k);
        destination = join(c, n8(d.a * k));
        return;
    }
    default:
        break;
    }
    // Modes 4 to 11 leave the destination alone under a transparent source.
    if (s.a == 0) return;
    if (mode == kBlend_Colour || mode == kBlend_Luminance)
    {
        hueOrValue(destination, source, mode);
        return;
    }
    // Burn divides by the source's colour byte and relies on colours not exceeding their alphas.
    if (mode == kBlend_ColourBurn)
        for (int i = 0; i < 3; ++i)
        {
            s.c[i] = std::min(s.c[i], s.a);
            d.c[i] = std::min(d.c[i], d.a);
        }
    for (int i = 0; i < 3; ++i)
        c[i] = separable(mode, s.c[i], s.a, d.c[i], d.a);
    // Coverage of both together: alphas of 128 and 128 give 256 - 64 = 192.
    destination = join(c, s.a + d.a - n8(s.a * d.a));
}
