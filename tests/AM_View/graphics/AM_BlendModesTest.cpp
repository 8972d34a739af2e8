#include "AM_View/graphics/AM_BlendModes.h"

#include <gtest/gtest.h>

#include "AM_View/PixelDefinitions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
std::uint32_t blended(std::uint32_t d, std::uint32_t s, std::int32_t mode)
{
    blendPixel(d, s, mode);
    return d;
}
} // namespace

TEST(BlendModes, NamesInIndexOrder)
{
    EXPECT_STREQ(blendModeNames[0].c_str(), "Selected");
    EXPECT_STREQ(blendModeNames[7].c_str(), "Colour Dodge");
    EXPECT_STREQ(blendModeNames[14].c_str(), "Erase");
    EXPECT_STREQ(blendModeNames[15].c_str(), "");
}

// A fully transparent source: the products of modes 0 to 3 and 14 still round a byte of
// 255 down to 254, Alpha clears, and the modes that test the source alpha first (4 to
// 11), Behind and unknown modes leave the destination alone.
TEST(BlendModes, TransparentSourcePerMode)
{
    struct Case
    {
        std::int32_t mode;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0, 0xFEFEFEFEu},  {1, 0xFEFEFEFEu},  {2, 0xFEFEFEFEu},    {3, 0xFEFEFEFEu},  {4, 0xFFFFFFFFu},
        {5, 0xFFFFFFFFu},  {6, 0xFFFFFFFFu},  {7, 0xFFFFFFFFu},    {8, 0xFFFFFFFFu},  {9, 0xFFFFFFFFu},
        {10, 0xFFFFFFFFu}, {11, 0xFFFFFFFFu}, {12, 0xFFFFFFFFu},   {13, 0x00000000u}, {14, 0xFEFEFEFEu},
        {15, 0xFFFFFFFFu}, {-1, 0xFFFFFFFFu}, {1000, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blended(0xFFFFFFFFu, 0u, c.mode), c.expected) << "mode " << c.mode;
}

// Source 0x80644020 (alpha 128) over destination 0xC0960A60 (alpha 192), worked out by
// hand from each mode's formula; modes 4 to 9 all give alpha 128 + 192 - 96 = 224.
TEST(BlendModes, TranslucentPairPerMode)
{
    struct Case
    {
        std::int32_t mode;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0, 0xDFAE4550u},  {1, 0xDFAE4550u},  {2, 0xBF85073Cu},  {3, 0xBFA6376Cu},  {4, 0xE0BA194Fu},
        {5, 0xE0AE1A4Fu},  {6, 0xE0AE4567u},  {7, 0xE0C31F77u},  {8, 0xE0A81437u},  {9, 0xE0644050u},
        {12, 0xC0960A60u}, {13, 0x604B0530u}, {14, 0x5F4A0530u}, {15, 0xC0960A60u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blended(0xC0960A60u, 0x80644020u, c.mode), c.expected) << "mode " << c.mode;
}

// Pixels at the edges of the formulas' cases.
TEST(BlendModes, EdgePixels)
{
    struct Case
    {
        const char* what;
        std::uint32_t destination;
        std::uint32_t source;
        std::int32_t mode;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"opaque source replaces the colour, alpha stays opaque", 0xFF102030u, 0xFF405060u, 1, 0xFF405060u},
        {"multiply adds nothing to a transparent destination", 0u, 0xFFFF0000u, 2, 0u},
        {"screen adds nothing to a transparent destination", 0u, 0xFFFF0000u, 3, 0u},
        // Sc == Sa is no dodge: n(Sa Da + Dc (255 - Sa) + Sc (255 - Da)).
        {"dodge with a source byte equal to its alpha", 0xC0604020u, 0x80808080u, 7, 0xE0AF9F8Fu},
        // Sc Da + Dc Sa == Sa Da (80 * 80 + 40 * 160 == 160 * 80) takes the unrounded
        // second case: (40 * 95 + 80 * 175) >> 8 = 69, where rounding would give 70.
        {"burn exactly at its threshold", 0x50282828u, 0xA0505050u, 8, 0xBE454545u},
        {"colour takes the source's hue", 0xFFFF0000u, 0xFF0000FFu, 10, 0xFF0000FFu},
        {"luminance takes the source's value", 0xFFFF0000u, 0xFF808080u, 11, 0xFF800000u},
        {"alpha scales by the source alpha", 0xFFFFFFFFu, 0xC0000000u, 13, 0xBFBFBFBFu},
        {"erase scales by the rest", 0xFFFFFFFFu, 0xC0000000u, 14, 0x3F3F3F3Fu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blended(c.destination, c.source, c.mode), c.expected) << c.what;
}

// Bytes above their alpha are no premultiplied pixels; burn limits them to the alpha
// first, so a zero source byte never becomes a divisor.
TEST(BlendModes, BurnLimitsMalformedBytes)
{
    const std::uint32_t malformedDest = 0x20808080u;   // colour 128 over alpha 32
    const std::uint32_t malformedSource = 0x4000FF00u; // green 255 over alpha 64, blue 0
    const std::uint32_t limitedDest = 0x20202020u;
    const std::uint32_t limitedSource = 0x40004000u;
    EXPECT_EQ(blended(malformedDest, malformedSource, 8), blended(limitedDest, limitedSource, 8));
    for (std::uint32_t c = 0; c < 256; c += 5)
        blended(0x10000000u | (c * 0x010101u), 0x80000000u | c, 8); // no division by zero
}

// The test files of a folder build as one unit: the definitions keep a namespace of their own.
namespace blend_definition
{
// The modes' formulas as written, one colour byte or alpha at a time, on premultiplied
// pixels (colour bytes at most their alpha). n() divides by 256 with rounding.
std::int32_t n(std::int32_t v)
{
    return (v + 127) >> 8;
}

using PixelDefinitions::byteOf;

std::uint32_t definedBlend(std::uint32_t D, std::uint32_t S, std::int32_t mode)
{
    if (mode < 0 || mode > 14 || mode == 12) return D;
    const std::int32_t Sa = byteOf(S, 3), Da = byteOf(D, 3);
    if (mode >= 4 && mode <= 11 && Sa == 0) return D;
    std::int32_t out[4];
    const std::int32_t separableAlpha = Sa + Da - n(Sa * Da);
    std::array<std::int32_t, 3> hueOrValue{};
    if (mode == 10 || mode == 11)
    {
        float dh, ds, dv, sh, ss, sv;
        PixelDefinitions::hsvOf(byteOf(D, 0), byteOf(D, 1), byteOf(D, 2), dh, ds, dv);
        PixelDefinitions::hsvOf(byteOf(S, 0), byteOf(S, 1), byteOf(S, 2), sh, ss, sv);
        if (mode == 10)
            dh = sh;
        else
            dv = sv;
        hueOrValue = PixelDefinitions::bytesOfHsv(dh, ds, dv);
    }
    for (int i = 0; i < 3; ++i)
    {
        const std::int32_t Sc = byteOf(S, i), Dc = byteOf(D, i);
        std::int32_t& o = out[i];
        switch (mode)
        {
        case 0:
        case 1:
            o = Sc + n((255 - Sa) * Dc);
            break;
        case 2:
            o = n((Sc + 255 - Sa) * Dc);
            break;
        case 3:
            o = n((255 - Sa) * Dc + Sa * Da - (Sa - Sc) * (Da - Dc));
            break;
        case 4:
            o = 2 * Dc < Da ? (Sc * (255 - Da) + 2 * Sc * Dc + Dc * (255 - Sa)) >> 8
                            : n(Sc * (255 - Da) + Dc * (255 - Sa) + Sa * Da - 2 * (Sa - Sc) * (Da - Dc));
            break;
        case 5:
            o = n(Sc * (255 - Da) + std::min(Sc * Da, Sa * Dc) + Dc * (255 - Sa));
            break;
        case 6:
            o = n(Sc * (255 - Da) + std::max(Sc * Da, Sa * Dc) + Dc * (255 - Sa));
            break;
        case 7:
            if (Sc * Da + Dc * Sa < Sa * Da)
                o = static_cast<std::int32_t>(static_cast<std::uint32_t>(Dc * Sa) /
                                              static_cast<std::uint32_t>(255 - Sc * 256 / Sa)) +
                    n(Dc * (255 - Sa) + Sc * (255 - Da));
            else
                o = n(Sa * Da + Dc * (255 - Sa) + Sc * (255 - Da));
            break;
        case 8:
            if (Sa * Da < Sc * Da + Dc * Sa)
                o = n((Sc * Da + Dc * Sa - Sa * Da) * Sa / Sc + Sc * (255 - Da) + Dc * (255 - Sa));
            else
                o = (Dc * (255 - Sa) + Sc * (255 - Da)) >> 8;
            break;
        case 9:
            o = Dc + Sc - n(2 * std::min(Sc * Da, Sa * Dc));
            break;
        case 10:
        case 11:
            o = hueOrValue[i] + n((255 - Sa) * Dc);
            break;
        case 13:
            o = n(Dc * Sa);
            break;
        case 14:
            o = n(Dc * (255 - Sa));
            break;
        }
    }
    switch (mode)
    {
    case 0:
    case 1:
    case 10:
    case 11:
        out[3] = Sa + n((255 - Sa) * Da);
        break;
    case 2:
        out[3] = n(255 * Da);
        break;
    case 3:
        out[3] = n(Sa * Da + (255 - Sa) * Da);
        break;
    case 13:
        out[3] = n(Da * Sa);
        break;
    case 14:
        out[3] = n(Da * (255 - Sa));
        break;
    default:
        out[3] = separableAlpha;
        break;
    }
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= (static_cast<std::uint32_t>(out[i]) & 0xFFu) << (8 * i);
    return w;
}

// Premultiplied pixels over the alphas and colour bytes where the formulas change case:
// transparent, barely visible, half, nearly and fully opaque; colour bytes at 0, at their
// alpha and between.
std::vector<std::uint32_t> premultipliedPixels()
{
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t a : {0u, 1u, 2u, 37u, 128u, 200u, 254u, 255u})
    {
        const std::uint32_t levels[] = {0u, a / 4, a / 2, (3 * a) / 4, a > 0 ? a - 1 : 0u, a};
        for (std::uint32_t k = 0; k < 6; ++k)
        {
            const std::uint32_t b = levels[k], g = levels[(k + 2) % 6], r = levels[(k + 4) % 6];
            pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return pixels;
}
} // namespace blend_definition

// Every mode on every pair of a set of premultiplied pixels gives the bytes of its formula.
TEST(BlendModes, EveryModeComputesItsFormula)
{
    const std::vector<std::uint32_t> pixels = blend_definition::premultipliedPixels();
    for (std::int32_t mode = -1; mode <= 15; ++mode)
    {
        std::int32_t misses = 0;
        for (const std::uint32_t d : pixels)
            for (const std::uint32_t s : pixels)
            {
                const std::uint32_t got = blended(d, s, mode);
                const std::uint32_t want = blend_definition::definedBlend(d, s, mode);
                // The hue and value modes work in floats; a byte may round the other way.
                const bool close = mode == 10 || mode == 11
                                       ? std::abs(PixelDefinitions::byteOf(got, 0) - PixelDefinitions::byteOf(want, 0)) <= 1 &&
                                             std::abs(PixelDefinitions::byteOf(got, 1) - PixelDefinitions::byteOf(want, 1)) <= 1 &&
                                             std::abs(PixelDefinitions::byteOf(got, 2) - PixelDefinitions::byteOf(want, 2)) <= 1 &&
                                             PixelDefinitions::byteOf(got, 3) == PixelDefinitions::byteOf(want, 3)
                                       : got == want;
                if (!close && ++misses <= 3)
                    ADD_FAILURE() << "mode " << mode << std::hex << " d " << d << " s " << s << " gives " << got
                                  << ", the formula " << want;
            }
        EXPECT_EQ(misses, 0) << "mode " << mode;
    }
}
