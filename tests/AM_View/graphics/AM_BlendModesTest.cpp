#include "AM_View/graphics/AM_BlendModes.h"

#include <gtest/gtest.h>

#include <cstring>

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
