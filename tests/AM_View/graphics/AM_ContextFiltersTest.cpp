/*
 * Checks the pixel filters of AM_Context by running them on small pictures and comparing the
 * resulting 32-bit words, mostly with values worked out by hand. Filled builds a uniform picture,
 * a test may change single pixels, then one or more filters run in place and at() or all() reads
 * the result back. Words hold alpha in the top byte and colours premultiplied by it. Neutral
 * settings, out-of-range arguments, transparent pixels and contexts without a buffer are covered
 * as well. A last test draws ten filtered copies of paintScene into one panel and compares that
 * with a stored picture.
 */
#include "AM_View/graphics/AM_Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/GoldenPng.h"

namespace
{
// A context of w x h pixels, every pixel the same word.
struct Filled
{
    AM_Context c;
    Filled(std::int32_t w, std::int32_t h, std::uint32_t word)
    {
        c.resize(w, h);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                c.setPixel(x, y, word);
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) { return c.getPixel(x, y); }
    std::vector<std::uint32_t> all()
    {
        // Row by row, so pixel (x, y) lands at index y * width + x and two pictures of one size
        // can be compared as vectors.
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
            for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
                out.push_back(c.getPixel(x, y));
        return out;
    }
};

// Byte 0 is the lowest and byte 3 is alpha: byteOf(0x80402010, 3) is 0x80. An i outside 0 to 3
// would shift by a negative count or by 32 and more, which is undefined.
std::uint32_t byteOf(std::uint32_t word, int i)
{
    return (word >> (8 * i)) & 0xFFu;
}

// A picture with shapes, a gradient and translucent parts, for the goldens.
void paintScene(AM_Context& c)
{
    // The size is tied to the golden panel, whose tiles are 48 x 32. A change here needs the same
    // change there.
    c.resize(48, 32);
    // These colours carry alpha in the lowest byte, unlike the words of setPixel: 0x40e06090
    // further down is a green with alpha 0x90, 144 of 255, so what lies beneath it shows through.
    c.setColourRGBA32(0x2050c0ffu);
    c.fillRect({0, 0, 48, 12});
    c.setColourRGBA32(0xf0a030ffu);
    c.fillCircle({16, 18}, 10);
    c.setColourRGBA32(0x40e06090u);
    c.fillRect({24, 8, 20, 20});
    c.setColourRGBA32(0xffffffffu);
    c.drawLine({2, 30}, {46, 2}, 1.5f);
}
} // namespace

TEST(ContextFilters, AlphaScalesEveryByte)
{
    struct Case
    {
        float opacity;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0.0f, 0x00000000u},  {1.0f, 0xFFFFFFFFu},   {0.5f, 0x7E7E7E7Eu}, // a = 127: 255 * 127 >> 8 = 126
        {-3.0f, 0x00000000u}, {257.0f, 0xFFFFFFFFu}, // above 1 changes nothing, never wraps
    };
    for (const Case& c : cases)
    {
        // Three by two with the last pixel read back, so a loop that stops a column or a row early
        // shows up.
        Filled f(3, 2, 0xFFFFFFFFu);
        f.c.alpha(c.opacity);
        EXPECT_EQ(f.at(2, 1), c.expected) << c.opacity;
    }
}

TEST(ContextFilters, MaskAndCopyMask)
{
    struct Case
    {
        const char* what;
        std::uint32_t maskWord;
        float factor;
        bool invert;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"opaque mask, factor 1", 0xFF000000u, 1.0f, false, 0xC0804020u},
        {"transparent mask", 0x00000000u, 1.0f, false, 0u},
        {"inverted opaque mask", 0xFF000000u, 1.0f, true, 0u},
        {"inverted transparent mask", 0x00000000u, 1.0f, true, 0xBF7F3F1Fu}, // w = 65280
        // w = 128 * 127 + 255; (b * w + 255) >> 16: 192 -> 48, 128 -> 32, 64 -> 16, 32 -> 8
        {"half mask, half factor", 0x80000000u, 0.5f, false, 0x30201008u},
    };
    for (const Case& c : cases)
    {
        Filled target(4, 4, 0xC0804020u);
        // The mask is smaller than the target in both directions. Pixel (1, 2) is the last one it
        // covers, (2, 2) lies just right of it and (1, 3) just below, and those two must keep
        // their word.
        Filled m(2, 3, c.maskWord);
        target.c.mask(&m.c, c.factor, c.invert);
        EXPECT_EQ(target.at(1, 2), c.expected) << c.what;
        EXPECT_EQ(target.at(2, 2), 0xC0804020u) << c.what << ": beyond the mask's width";
        EXPECT_EQ(target.at(1, 3), 0xC0804020u) << c.what << ": beyond the mask's height";
    }
    Filled target(4, 4, 0xC0804020u);
    Filled m(4, 4, 0x9A123456u);
    // Only the mask's alpha counts: 0x9A goes into all four bytes of the target, and the colour
    // bytes 0x12, 0x34 and 0x56 play no part.
    target.c.copyMask(&m.c);
    EXPECT_EQ(target.at(3, 3), 0x9A9A9A9Au);
    // A null mask and a mask context without a buffer both leave the target as copyMask left it.
    target.c.mask(nullptr, 1.0f, false);
    AM_Context noBuffer;
    target.c.copyMask(&noBuffer);
    EXPECT_EQ(target.at(3, 3), 0x9A9A9A9Au);
}

TEST(ContextFilters, GreyscaleAndRedToAlpha)
{
    struct Case
    {
        std::uint32_t in;
        std::uint32_t grey;
    };
    const Case cases[] = {
        {0xFF00281Eu, 0xFF323232u}, // sqrt(30^2 + 40^2) = 50
        {0xFFC8C8C8u, 0xFFFFFFFFu}, // sqrt(3) * 200 = 346, kept at 255 instead of wrapping to 90
        {0x00102030u, 0x00102030u}, // transparent pixels stay as they are
    };
    for (const Case& c : cases)
    {
        Filled f(1, 1, c.in);
        f.c.greyscale();
        EXPECT_EQ(f.at(0, 0), c.grey) << std::hex << c.in;
    }
    Filled f(2, 1, 0x80102030u);
    // Alpha 0 here although byte 0 is 0x30: the pixel must stay transparent instead of gaining
    // that byte as its alpha.
    f.c.setPixel(1, 0, 0x00102030u);
    f.c.copyRedValueToAlpha();
    EXPECT_EQ(f.at(0, 0), 0x30102030u); // takes byte 0
    EXPECT_EQ(f.at(1, 0), 0x00102030u);
}

TEST(ContextFilters, OnePoleBlurs)
{
    {
        Filled f(6, 3, 0xC8C8C8C8u);
        const auto before = f.all();
        // Coefficients of zero carry nothing over from pixel to pixel, so the picture must come
        // back bit for bit.
        f.c.blur4(0, 0, 0, 0);
        EXPECT_EQ(f.all(), before);
        // The first coefficient runs left to right, starting from 0, and each result is half the
        // pixel and half the result before it: 200 gives 100, then (100 + 200) / 2 = 150, then
        // 175, then 187 with the fraction cut off.
        f.c.blur4(0.5f, 0, 0, 0);
        const std::uint32_t expected[] = {100, 150, 175, 187, 193, 196};
        for (std::int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(byteOf(f.at(x, 2), 3), expected[x]) << x;
    }
    {
        // A coefficient that does not change along the line is blur4.
        Filled a(9, 7, 0u), b(9, 7, 0u);
        for (Filled* f : {&a, &b})
        {
            f->c.setPixel(4, 3, 0xFFFFFFFFu);
            // Four different byte values away from the centre, so the comparison also covers bytes
            // that are not all alike.
            f->c.setPixel(1, 1, 0x80408000u);
        }
        a.c.blur4(0.3f, 0.4f, 0.5f, 0.6f);
        b.c.blur8(0.3f, 0.4f, 0.5f, 0.6f, 0.3f, 0.4f, 0.5f, 0.6f);
        EXPECT_EQ(a.all(), b.all());
    }
    {
        // Direction 0.5 blurs columns only; below a third both ways.
        Filled f(9, 9, 0u);
        f.c.setPixel(4, 4, 0xFFFFFFFFu);
        f.c.blurDirectional(0.5f, 0.5f);
        EXPECT_EQ(f.at(5, 4), 0u);
        EXPECT_NE(f.at(4, 5), 0u);
        Filled g(9, 9, 0u);
        g.c.setPixel(4, 4, 0xFFFFFFFFu);
        g.c.blurDirectional(0.5f, 0.0f);
        EXPECT_NE(g.at(5, 4), 0u);
        EXPECT_NE(g.at(4, 5), 0u);
    }
}

TEST(ContextFilters, GaussRadiusAndReach)
{
    // Radius 0.2 counts as 1: three entries with sigma 1/3, about 0.978 and 0.0109.
    Filled small(7, 7, 0u), one(7, 7, 0u);
    for (Filled* f : {&small, &one})
        f->c.setPixel(3, 3, 0xFFFFFFFFu);
    small.c.gauss(0.2f);
    one.c.gauss(1.0f);
    EXPECT_EQ(small.all(), one.all());
    // Both passes cut off the fraction: 255 * 0.978 gives 249, and 249 * 0.978 is about 243.6 and
    // gives 243. Rounding to nearest would end at 244.
    EXPECT_EQ(small.at(3, 3), 0xF3F3F3F3u); // 255 -> 249 -> 243
    EXPECT_EQ(small.at(4, 3), 0x01010101u); // 255 -> 2 -> 1
    EXPECT_EQ(small.at(5, 3), 0u);          // beyond the three entries

    // Wider than any fixed row buffer: the blur reaches the far right of the row.
    Filled wide(5000, 3, 0u);
    wide.c.setPixel(4990, 1, 0xFFFFFFFFu);
    wide.c.gauss(3.0f);
    EXPECT_NE(wide.at(4992, 1), 0u);
    EXPECT_NE(wide.at(4990, 2), 0u);
    EXPECT_EQ(wide.at(4999, 1), 0u);

    Filled huge(4, 4, 0xFFFFFFFFu);
    // Nothing is compared after these two calls. They are there to show that such radii come back
    // at all.
    huge.c.gauss(1e30f); // limited to the context; no huge kernel
    huge.c.gauss(std::numeric_limits<float>::quiet_NaN());
}

TEST(ContextFilters, GammaUnpremultipliesAndPremultipliesAgain)
{
    Filled f(3, 1, 0xFFFF80FFu);
    f.c.setPixel(2, 0, 0u);
    f.c.gamma(1.0f);
    // A gamma of 1 is therefore not an exact identity: 255 becomes 65152 >> 8 = 254 and 128
    // becomes 32767 >> 8 = 127, while alpha keeps its 255.
    EXPECT_EQ(f.at(0, 0), 0xFFFE7FFEu); // premultiplied by (c * 255 + 127) >> 8
    EXPECT_EQ(f.at(2, 0), 0u);
    f.c.gamma(0.0f); // an exponent of infinity maps everything but 255 to 0
    f.c.gamma(-1.0f);
}

TEST(ContextFilters, SharpenKeepsBytesInRange)
{
    struct Case
    {
        float amount;
        std::uint32_t colourByte;
    };
    // One pixel through the four passes: amount -1 runs v = 2x + v up to 400 and beyond
    // (wrapping bytes would end elsewhere), amount 2 runs v = -x - 2v to -200 first
    // (wrapping would give 56, then 200 after the last pass).
    for (const Case c : {Case{-1.0f, 255u}, Case{2.0f, 0u}})
    {
        Filled f(1, 1, 0xFFC8C8C8u);
        f.c.sharpen(c.amount);
        // The factor 0x010101 copies the byte into the three colour bytes. Alpha must stay 255 for
        // both amounts, so it takes no part in the sums. Wrapping with amount -1 would run 200 to
        // 144, 32, 64 and 128 instead of staying at 255.
        EXPECT_EQ(f.at(0, 0), 0xFF000000u | (c.colourByte * 0x010101u)) << c.amount;
    }
    Filled row(5, 2, 0xFFC8C8C8u);
    row.c.sharpen(-1.0f);
    EXPECT_EQ(row.all(), std::vector<std::uint32_t>(10, 0xFFFFFFFFu));
}

TEST(ContextFilters, NoiseRepeatsItsSeedAndDitherDoesNot)
{
    // Runs the filter on a fresh grey picture with one transparent pixel, checks that this pixel
    // and the alpha of another are untouched, and returns the pixels. Since the start is the same
    // for each call, differences between results come from the filter alone.
    auto noisy = [](std::function<void(AM_Context&)> filter)
    {
        Filled f(16, 16, 0xFF808080u);
        f.c.setPixel(3, 3, 0u);
        filter(f.c);
        EXPECT_EQ(f.at(3, 3), 0u) << "no noise where alpha is 0";
        EXPECT_EQ(byteOf(f.at(5, 5), 3), 255u);
        return f.all();
    };
    const auto a = noisy([](AM_Context& c) { c.noise(1.0f, 7.0f); });
    const auto b = noisy([](AM_Context& c) { c.noise(1.0f, 7.0f); });
    const auto other = noisy([](AM_Context& c) { c.noise(1.0f, 8.0f); });
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    // Of 256 pixels, one is transparent and is not counted. More than 200 of the remaining 255
    // must have moved off the starting grey.
    EXPECT_GT(std::count_if(a.begin(), a.end(), [](std::uint32_t w) { return w != 0xFF808080u && w != 0u; }),
              200);
    const auto d1 = noisy([](AM_Context& c) { c.dither(0.2f); });
    const auto d2 = noisy([](AM_Context& c) { c.dither(0.2f); });
    EXPECT_NE(d1, d2);
}

TEST(ContextFilters, ColourFilters)
{
    // A fixed seed gives the same pixels in each run, so a failure can be repeated.
    std::mt19937 random(5);
    Filled f(16, 16, 0u);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
        {
            const std::uint32_t a = random() % 256u;
            std::uint32_t w = a << 24;
            // No colour byte may exceed alpha, or the word would not be a premultiplied colour and
            // could not survive the way there and back. With a = 0 the remainder by 1 leaves the
            // whole word 0.
            for (int k = 0; k < 3; ++k)
                w |= (random() % (a + 1)) << (8 * k);
            f.c.setPixel(x, y, w);
        }
    const auto before = f.all();
    // Neutral settings, yet both filters may lose a little in converting, and the losses add up
    // over the two calls. Hence the tolerance of 2 per byte.
    f.c.hsv(0, 0, 0, false);
    f.c.brightnessContrast(0, 0);
    const auto after = f.all();
    for (std::size_t i = 0; i < before.size(); ++i)
        for (int k = 0; k < 4; ++k)
            ASSERT_NEAR(static_cast<int>(byteOf(after[i], k)), static_cast<int>(byteOf(before[i], k)), 2)
                << i;

    Filled grey(1, 1, 0x80404040u);
    grey.c.tint(0.0f, 1.0f, 0.0f); // red at the grey's value, half alpha
    EXPECT_NEAR(static_cast<int>(byteOf(grey.at(0, 0), 2)), 64, 1);
    // The mask leaves out the red byte, which was just checked with a tolerance. Alpha stays 128,
    // green and blue must be exactly 0.
    EXPECT_EQ(grey.at(0, 0) & 0xFF00FFFFu, 0x80000000u);
    Filled white(1, 1, 0x80404040u);
    white.c.brightnessContrast(1.0f, 0.0f);
    // White at alpha 128 is 128 in each colour byte once premultiplied, not 255.
    EXPECT_EQ(white.at(0, 0), 0x80808080u);
    Filled blue(1, 1, 0xFF0000FFu);
    blue.c.hsv(-240.0f, 0, 0, false); // 240 - 240: red
    EXPECT_EQ(blue.at(0, 0), 0xFFFF0000u);
    blue.c.hsv(120.0f, 0, 0, true); // colourized: green
    EXPECT_EQ(blue.at(0, 0), 0xFF00FF00u);
    // 960 is two turns and 240, blue. This call also tells setting a hue from adding one: added to
    // the green before it, 240 would give 360, which is red.
    blue.c.hsv(720.0f + 240.0f, 0, 0, true); // whole turns are no change of hue
    EXPECT_EQ(blue.at(0, 0), 0xFF0000FFu);
    blue.c.tint(-7e32f, 1.0f, 0.0f); // many turns away: still a hue, never an int overflow
    blue.c.hsv(std::numeric_limits<float>::infinity(), 0, 0, false);
    EXPECT_EQ(blue.at(0, 0) >> 24, 0xFFu);
}

// Every filter names its operation, and none touches a context without a buffer.
TEST(ContextFilters, LabelsAndMissingBuffers)
{
    // The two mask cases hold this context by reference, so it has to be declared before them and
    // live as long as they do.
    AM_Context maskSource;
    maskSource.resize(2, 2);
    struct Case
    {
        const char* label;
        std::function<void(AM_Context&)> run;
    };
    const Case cases[] = {
        {"alpha", [](AM_Context& c) { c.alpha(0.5f); }},
        {"mask", [&](AM_Context& c) { c.mask(&maskSource, 1.0f, false); }},
        {"copyMask", [&](AM_Context& c) { c.copyMask(&maskSource); }},
        {"bump", [](AM_Context& c) { c.bump(); }},
        {"greyscale", [](AM_Context& c) { c.greyscale(); }},
        {"copyRedValueToAlpha", [](AM_Context& c) { c.copyRedValueToAlpha(); }},
        {"blur4", [](AM_Context& c) { c.blur4(0.5f, 0.5f, 0.5f, 0.5f); }},
        {"blur8", [](AM_Context& c) { c.blur8(0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0); }},
        {"blurDirectional", [](AM_Context& c) { c.blurDirectional(0.5f, 0.1f); }},
        {"brightnessContrast", [](AM_Context& c) { c.brightnessContrast(0.1f, 0.1f); }},
        {"gamma", [](AM_Context& c) { c.gamma(2.2f); }},
        {"gauss", [](AM_Context& c) { c.gauss(3.0f); }},
        {"sharpen", [](AM_Context& c) { c.sharpen(0.3f); }},
        {"noise", [](AM_Context& c) { c.noise(0.5f, 1.0f); }},
        {"dither", [](AM_Context& c) { c.dither(0.5f); }},
        {"tint", [](AM_Context& c) { c.tint(30.0f, 0.5f, 0.0f); }},
        {"hsv", [](AM_Context& c) { c.hsv(30.0f, 0.1f, 0.1f, false); }},
    };
    for (const Case& c : cases)
    {
        Filled f(8, 8, 0xFF336699u);
        // Clearing the mark and reading the version come after the picture is filled, so the label
        // and the new version seen below stem from the filter.
        f.c.clearOperationMark();
        const std::int32_t version = f.c.getVersion();
        c.run(f.c);
        EXPECT_STREQ(f.c.getOperationLabel(), c.label);
        EXPECT_NE(f.c.getVersion(), version) << c.label;

        // Never resized, so it has no pixels. The filter must neither write nor create a buffer on
        // its own.
        AM_Context none;
        c.run(none);
        EXPECT_EQ(none.getPixels(), nullptr) << c.label;
    }
}

TEST(ContextFiltersGolden, FilterPanel)
{
    struct Case
    {
        const char* name;
        std::function<void(AM_Context&)> run;
    };
    const Case cases[] = {
        {"blur4", [](AM_Context& c) { c.blur4(0.6f, 0.6f, 0.3f, 0.3f); }},
        {"blur8", [](AM_Context& c) { c.blur8(0.9f, 0.0f, 0.0f, 0.7f, 0.0f, 0.8f, 0.6f, 0.0f); }},
        {"gauss", [](AM_Context& c) { c.gauss(3.5f); }},
        {"sharpen", [](AM_Context& c) { c.sharpen(0.25f); }},
        {"gamma", [](AM_Context& c) { c.gamma(2.2f); }},
        {"brightnessContrast", [](AM_Context& c) { c.brightnessContrast(0.1f, 0.6f); }},
        {"greyscale", [](AM_Context& c) { c.greyscale(); }},
        {"hsv", [](AM_Context& c) { c.hsv(90.0f, -0.2f, 0.1f, false); }},
        {"tint", [](AM_Context& c) { c.tint(200.0f, 0.7f, -0.1f); }},
        {"noise", [](AM_Context& c) { c.noise(0.6f, 3.0f); }},
    };
    // Ten filtered copies side by side, five to a row.
    AM_Context panel;
    panel.resize(5 * 48, 2 * 32);
    // The count has to match the number of cases, and five to a row in two rows has to match the
    // panel's size and the 240 x 64 passed to the comparison.
    for (int i = 0; i < 10; ++i)
    {
        // A new scene for each case, so that filters do not pile up on one another.
        AM_Context scene;
        paintScene(scene);
        cases[i].run(scene);
        // Column i % 5 and row i / 5: case 7, hsv, lands in column 2 of row 1, at (96, 32).
        scene.drawOffscreen(panel,
                            {static_cast<float>((i % 5) * 48), static_cast<float>((i / 5) * 32), 48, 32}, 1);
    }
    EXPECT_TRUE(GoldenPng::matches("context_filters",
                                   GoldenPng::fromBuffer(panel.getPixels(), 240, 64, panel.getStride()), 2));
}
