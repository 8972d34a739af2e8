/*
 * Draws one AM_Context onto another and checks the resulting pixels, from one-to-one copies
 * through blending and clipping to resampling. The tests fill a source, set blend mode, clip or
 * filter on the target, since the target's state governs the draw, and then call drawOffscreen or
 * drawOffscreenScaled. Exact values are used where the arithmetic can be followed by hand, and
 * seeded noise where any moved pixel should show. Draws that must do nothing are also checked
 * through the target's version. The last test compares a whole panel with a stored picture.
 */
#include "AM_View/AM_BlendModes.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_Resample.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
// Source and target with sizes of their own; equal sizes give one-to-one draws, different ones
// leave room around the drawn area or force scaling.
struct Pair
{
    AM_Context source;
    AM_Context target;
    Pair(std::int32_t sw, std::int32_t sh, std::int32_t tw, std::int32_t th)
    {
        source.resize(sw, sh);
        target.resize(tw, th);
    }
};

// Random premultiplied pixels; opaque ones when asked.
void fillRandom(AM_Context& c, std::uint32_t seed, bool opaque)
{
    // A fixed seed gives the same picture in each run, so a failure can be repeated.
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
        for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
        {
            const std::uint32_t a = opaque ? 255u : random() % 256u;
            std::uint32_t w = a << 24;
            // Each colour byte is drawn from 0 to a, because a premultiplied channel may not
            // exceed its alpha. With a = 128 the largest value is 128; with a = 0 the whole pixel
            // is 0.
            for (int k = 0; k < 3; ++k)
                w |= (a ? random() % (a + 1) : 0u) << (8 * k);
            c.setPixel(x, y, w);
        }
}

// Copies the pixels row by row through getPixel, so comparisons don't depend on how either buffer
// is laid out in memory.
std::vector<std::uint32_t> pixelsOf(AM_Context& c)
{
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
        for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
            out.push_back(c.getPixel(x, y));
    return out;
}
} // namespace

TEST(ContextCompositing, OpaqueSourceOneToOneReplacesTheTarget)
{
    Pair p(100, 100, 100, 100);
    fillRandom(p.source, 1, true);
    // The target starts out translucent, so anything of it that survived under the opaque source
    // would break the comparison.
    fillRandom(p.target, 2, false);
    p.source.drawOffscreen(p.target, {0, 0, 100, 100}, kBlend_Normal);
    EXPECT_EQ(pixelsOf(p.target), pixelsOf(p.source));
}

TEST(ContextCompositing, OneToOneIsSourceOverAndTransparentPixelsLeaveTheTarget)
{
    Pair p(2, 1, 2, 1);
    // Alpha 128 with premultiplied grey 64. Over white, each colour becomes 64 + 127 * 255 / 255 =
    // 191 (BF) and alpha becomes 128 + 127 = 255. Source pixel 1 is never set and has to leave the
    // target's colour as it is.
    p.source.setPixel(0, 0, 0x80404040u);
    p.target.setPixel(0, 0, 0xFFFFFFFFu);
    p.target.setPixel(1, 0, 0xFF336699u);
    p.source.drawOffscreen(p.target, {0, 0, 2, 1}, kBlend_Normal);
    EXPECT_EQ(p.target.getPixel(0, 0), 0xFFBFBFBFu); // 64 + n(127 * 255)
    EXPECT_EQ(p.target.getPixel(1, 0), 0xFF336699u);
}

TEST(ContextCompositing, HalfPixelPositionLandsOnTheWholePixel)
{
    Pair p(100, 100, 200, 200);
    fillRandom(p.source, 3, true);
    // Position 10.5 goes down to 10, so the picture covers columns and rows 10 to 109. The checks
    // just outside, at 9 and 110, catch a shift as well as a smeared edge.
    p.source.drawOffscreen(p.target, {10.5f, 10.5f, 100, 100}, kBlend_Normal);
    EXPECT_EQ(p.target.getPixel(10, 10), p.source.getPixel(0, 0));
    EXPECT_EQ(p.target.getPixel(109, 109), p.source.getPixel(99, 99));
    EXPECT_EQ(p.target.getPixel(9, 10), 0u);
    EXPECT_EQ(p.target.getPixel(110, 50), 0u);
    EXPECT_EQ(p.target.getPixel(50, 110), 0u);
}

TEST(ContextCompositing, ModeZeroTakesTheTargetsMode)
{
    Pair p(1, 1, 1, 1);
    p.source.setPixel(0, 0, 0xFF808080u);
    p.target.setPixel(0, 0, 0xFFFFFFFFu);
    p.target.setBlendMode(kBlend_Multiply);
    // Mode 0 is passed, so the multiply set on the target has to decide. The expected pixel comes
    // from blendPixel, which ties the whole draw to the single-pixel function.
    p.source.drawOffscreen(p.target, {0, 0, 1, 1}, 0);
    std::uint32_t expected = 0xFFFFFFFFu;
    blendPixel(expected, 0xFF808080u, kBlend_Multiply);
    EXPECT_EQ(p.target.getPixel(0, 0), expected);
    EXPECT_NE(expected, 0xFF808080u); // multiply is not the source-over result
}

TEST(ContextCompositing, MissedClipDrawsNothing)
{
    for (const bool scaledDraw : {false, true})
    {
        Pair p(50, 50, 200, 200);
        fillRandom(p.source, 4, true);
        fillRandom(p.target, 5, false);
        const auto before = pixelsOf(p.target);
        // The clip covers 150 to 170 and the draw 0 to 100, so they have no pixel in common. Both
        // drawing functions must then leave the version unchanged too, not merely end up with
        // equal pixels.
        p.target.setClipRect({150, 150, 20, 20});
        p.target.clearOperationMark();
        const std::int32_t version = p.target.getVersion();
        if (scaledDraw)
            p.source.drawOffscreenScaled(p.target, {0, 0, 100, 100}, kBlend_Normal);
        else
            p.source.drawOffscreen(p.target, {0, 0, 100, 100}, kBlend_Normal);
        EXPECT_EQ(pixelsOf(p.target), before);
        EXPECT_EQ(p.target.getVersion(), version);
    }
}

TEST(ContextCompositing, KernelChoiceByFilterAndDirection)
{
    struct Case
    {
        std::int32_t filter;
        float fx, fy;
        float b, c;
    };
    // Factors above 1 mean shrinking. Filters 0, 1 and 7 let the direction decide, and one
    // shrinking axis is enough for Mitchell; a factor of exactly 1 does not count as shrinking.
    // Filters 2, 3 and 4 name a fixed kernel, so 4 gives Mitchell even when enlarging.
    const Case cases[] = {
        {0, 2.0f, 2.0f, 0.33333334f, 0.33333334f}, // shrinking: Mitchell
        {0, 0.5f, 0.5f, 0.0f, 0.5f},               // enlarging: Catmull-Rom
        {1, 1.0f, 2.0f, 0.33333334f, 0.33333334f}, // shrinking one way is shrinking
        {7, 0.9f, 1.0f, 0.0f, 0.5f},
        {2, 2.0f, 2.0f, 1.0f, 0.0f},
        {3, 2.0f, 2.0f, 0.0f, 0.5f},
        {4, 0.5f, 0.5f, 0.33333334f, 0.33333334f},
    };
    for (const Case& c : cases)
    {
        const AM_CubicKernel k = chooseResampleKernel(c.filter, c.fx, c.fy);
        EXPECT_EQ(k.b, c.b) << c.filter;
        EXPECT_EQ(k.c, c.c) << c.filter;
    }
    const AM_CubicKernel mitchell{1.0f / 3.0f, 1.0f / 3.0f};
    // At the centre the weight is (6 - 2b) / 6 = 8/9 and at distance 1 it is b / 6 = 1/18, so a
    // sample on a pixel and its two neighbours add up to 1. At distance 2 the kernel has ended.
    EXPECT_NEAR(resampleWeight(mitchell, 0.0f), 8.0f / 9.0f, 1e-6);
    EXPECT_NEAR(resampleWeight(mitchell, 1.0f), 1.0f / 18.0f, 1e-6);
    EXPECT_EQ(resampleWeight(mitchell, 2.0f), 0.0f);
}

// What the kernel choice does to pixels: a 2:1 shrink of one white column blends a
// Mitchell weight of 1/18 into both neighbouring target columns (Catmull-Rom would give
// nothing there); a 1:2 enlargement with Catmull-Rom keeps every source pixel exactly
// on the even target columns, where Mitchell would soften it.
TEST(ContextCompositing, ScaledDrawingResamplesWithTheChosenKernel)
{
    struct Case
    {
        std::int32_t filter;
        std::uint32_t expectedAlpha;
    };
    for (const Case c : {Case{0, 14}, Case{4, 14}, Case{3, 0}})
    {
        // Target column n samples at source column 2n, so columns 10 and 11 look at 20 and 22, and
        // the white column 21 is at distance 1 from both. Mitchell gives 255 / 18 = 14.2, stored
        // as 14. All four rows are white, so the vertical pass takes nothing away.
        Pair p(100, 4, 50, 2);
        p.source.setPixel(21, 0, 0xFFFFFFFFu);
        p.source.setPixel(21, 1, 0xFFFFFFFFu);
        p.source.setPixel(21, 2, 0xFFFFFFFFu);
        p.source.setPixel(21, 3, 0xFFFFFFFFu);
        p.target.setResampleFilter(c.filter);
        p.source.drawOffscreen(p.target, {0, 0, 50, 2}, kBlend_Normal);
        EXPECT_EQ(p.target.getPixel(10, 0) >> 24, c.expectedAlpha) << "filter " << c.filter;
        EXPECT_EQ(p.target.getPixel(11, 1) >> 24, c.expectedAlpha) << "filter " << c.filter;
        EXPECT_EQ(p.target.getPixel(20, 0), 0u);
    }

    Pair p(8, 2, 16, 4);
    // The grey value peaks at 7 * 30 + 9 = 219, which fits a byte, so the multiplication copies it
    // into all three channels without a carry. Every source pixel has a different grey, so a wrong
    // column or row shows.
    for (std::int32_t x = 0; x < 8; ++x)
        for (std::int32_t y = 0; y < 2; ++y)
            p.source.setPixel(x, y, 0xFF000000u | (static_cast<std::uint32_t>(x * 30 + y * 9) * 0x010101u));
    p.source.drawOffscreen(p.target, {0, 0, 16, 4}, kBlend_Normal);
    // Target row 2 samples exactly source row 1: pixel (6, 2), for instance, must equal source
    // pixel (3, 1).
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(p.target.getPixel(2 * x, 2), p.source.getPixel(x, 1)) << x;
}

TEST(ContextCompositing, ScaledSameSizeWithinAFifthOfAPixel)
{
    Pair p(20, 20, 40, 40);
    fillRandom(p.source, 6, false);
    // 20.1 is only 0.1 away from the source size, so the pixels are copied unscaled. The target is
    // still empty, which is why even translucent source pixels must arrive unchanged.
    p.source.drawOffscreenScaled(p.target, {0, 0, 20.1f, 20.1f}, kBlend_Normal);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(p.target.getPixel(x, y), p.source.getPixel(x, y)) << x << "," << y;
    EXPECT_EQ(p.target.getPixel(20, 5), 0u);

    // One pixel larger is another size: the bilinear path moves pixels.
    Pair q(20, 20, 40, 40);
    fillRandom(q.source, 6, false);
    q.source.drawOffscreenScaled(q.target, {0, 0, 21, 21}, kBlend_Normal);
    // Noise makes neighbouring pixels differ strongly, so real resampling alters far more than 100
    // of the 400 pixels, whereas a plain copy would alter none.
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
            differing += q.target.getPixel(x, y) != q.source.getPixel(x, y);
    EXPECT_GT(differing, 100);
}

TEST(ContextCompositing, MissingBuffersDrawNothing)
{
    // Never resized, so it has no pixels; it serves as source first and as target later.
    AM_Context empty;
    AM_Context target;
    target.resize(10, 10);
    target.clearOperationMark();
    const std::int32_t version = target.getVersion();
    empty.drawOffscreen(target, {0, 0, 10, 10}, kBlend_Normal);
    empty.drawOffscreenScaled(target, {0, 0, 10, 10}, kBlend_Normal);
    EXPECT_EQ(target.getVersion(), version);
    AM_Context source;
    source.resize(4, 4);
    fillRandom(source, 7, true);
    source.drawOffscreen(empty, {0, 0, 4, 4}, kBlend_Normal);
    source.drawOffscreenScaled(empty, {0, 0, 8, 8}, kBlend_Normal);
    // Coordinates this large don't fit a 32-bit integer; the draw has to end without touching the
    // target.
    source.drawOffscreen(target, {1e30f, -1e30f, 1e30f, 4}, kBlend_Normal);
    EXPECT_EQ(target.getVersion(), version);
}

TEST(ContextCompositing, VeryWideSourcesLogTheirTiming)
{
    TestLogCapture log;
    Pair p(20001, 1, 20001, 1);
    fillRandom(p.source, 8, true);
    p.source.drawOffscreen(p.target, {0, 0, 20001, 1}, kBlend_Normal);
    EXPECT_EQ(log.countContaining("is1to1 && isIntegerAligned: 20001 vs 20001 (1 vs 1)"), 1);
    Pair q(200, 1, 200, 1);
    q.source.drawOffscreen(q.target, {0, 0, 200, 1}, kBlend_Normal);
    // The capture still holds the line of the first draw, so a total of 1 means that the 200-pixel
    // draw logged nothing.
    EXPECT_EQ(log.countContaining("vs"), 1);
}

// A small picture resampled by every path: enlarged (Catmull-Rom by default, then the
// three named kernels), shrunk (Mitchell), and the bilinear path of drawOffscreenScaled.
TEST(ContextCompositingGolden, ScaledPanel)
{
    AM_Context source;
    source.resize(24, 24);
    source.setColourRGBA32(0x3070e0ffu);
    source.fillCircle({12, 12}, 10);
    // Alpha 0x80 makes this bar translucent where it crosses the circle and where it lies on the
    // empty ground, so the resampler meets partly covered pixels.
    source.setColourRGBA32(0xffd02080u);
    source.fillRect({2, 14, 20, 6});
    source.setColourRGBA32(0xffffffffu);
    source.drawLine({3, 3}, {21, 8}, 1.0f);

    // An opaque ground, so that screen and multiply have something to work on.
    AM_Context target;
    target.resize(160, 96);
    target.setColourRGBA32(0x9a8060ffu);
    target.fillRect({0, 0, 160, 96});
    const std::int32_t filters[] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
    {
        // Each copy enlarges 24 to 37 pixels at a spacing of 40, which leaves 3 pixels between
        // neighbours.
        target.setResampleFilter(filters[i]);
        source.drawOffscreen(target, {static_cast<float>(i * 40), 0, 37, 37}, kBlend_Normal);
    }
    // Filter 0 has to return before the next draw, or the shrink from 24 to 13 would keep using
    // kernel 4 instead of choosing by direction.
    target.setResampleFilter(0);
    source.drawOffscreen(target, {0, 40, 13, 13}, kBlend_Normal);
    source.drawOffscreen(target, {20, 40, 17.5f, 9.25f}, kBlend_Screen);
    source.drawOffscreenScaled(target, {40, 40, 50, 50}, kBlend_Normal);
    source.drawOffscreenScaled(target, {100, 40, 30, 17}, kBlend_Multiply);
    EXPECT_TRUE(GoldenPng::matches(
        "offscreen_scaled", GoldenPng::fromBuffer(target.getPixels(), 160, 96, target.getStride()), 2));
}
