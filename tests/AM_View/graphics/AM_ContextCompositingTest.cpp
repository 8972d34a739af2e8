/*
 * Checks how one AM_Context is drawn into another, comparing the target's pixels with the blend
 * formulas, with a slow pixel-by-pixel resampler written here, or with a stored picture. Draws of
 * equal size take a one-to-one path, other sizes go through a cubic resampler, and
 * drawOffscreenScaled() has a bilinear path of its own. Source and target are filled from fixed
 * seeds, and whatever the target held must be captured before the draw, since blending overwrites
 * it. Draws that cannot reach a pixel must also leave the target's version number as it was.
 */
#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
// A source and a target of given sizes. Several tests rely on resize() leaving all pixels 0: they
// expect 0 outside the drawn rectangle or use an unset pixel as a transparent one.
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
    // The standard fixes the output of mt19937 for a given seed, so the same pixels appear on
    // every platform. Plain remainders are used because the library's distributions may differ
    // between implementations.
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
        for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
        {
            const std::uint32_t a = opaque ? 255u : random() % 256u;
            std::uint32_t w = a << 24;
            // Each colour byte is drawn from 0 to a, which keeps the pixel premultiplied. With
            // alpha 0 the whole word is 0.
            for (int k = 0; k < 3; ++k)
                w |= (a ? random() % (a + 1) : 0u) << (8 * k);
            c.setPixel(x, y, w);
        }
}

// Pixels come row by row, so (x, y) is at index y * width + x; the resampler below writes into
// such a list by that rule.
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
    fillRandom(p.target, 2, false);
    p.source.drawOffscreen(p.target, {0, 0, 100, 100}, kBlend_Normal);
    EXPECT_EQ(pixelsOf(p.target), pixelsOf(p.source));
}

TEST(ContextCompositing, OneToOneIsSourceOverAndTransparentPixelsLeaveTheTarget)
{
    Pair p(2, 1, 2, 1);
    p.source.setPixel(0, 0, 0x80404040u);
    p.target.setPixel(0, 0, 0xFFFFFFFFu);
    p.target.setPixel(1, 0, 0xFF336699u);
    p.source.drawOffscreen(p.target, {0, 0, 2, 1}, kBlend_Normal);
    // n(127 * 255) is (32385 + 127) >> 8 = 127, so each colour byte is 64 + 127 = 191 = BF and the
    // alpha is 128 + 127 = 255.
    EXPECT_EQ(p.target.getPixel(0, 0), 0xFFBFBFBFu); // 64 + n(127 * 255)
    EXPECT_EQ(p.target.getPixel(1, 0), 0xFF336699u);
}

// Rows long enough for the blocks the one-to-one blend works in: wholly transparent and
// wholly opaque stretches, a transparent pixel inside an opaque stretch, mixed alpha, and
// words whose colour bytes exceed their alpha (their sums wrap within the byte): every pixel
// is the source-over of its own two words.
TEST(ContextCompositing, OneToOneRowsAreSourceOverPixelByPixel)
{
    constexpr std::int32_t w = 300, h = 3;
    Pair p(w, h, w, h);
    fillRandom(p.target, 11, false);
    std::mt19937 random(12);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            // From column 140 on the raw random word is kept, so its colour bytes may exceed its
            // alpha.
            std::uint32_t word = random();
            if (x < 70)
                word = 0;
            else if (x < 140)
                word |= 0xFF000000u;
            if (x == 100 || x == 101) word = 0;
            // Alpha 16 with colour 255 forces the wrap: over a target byte of 100 the sum is 255 +
            // n(239 * 100) = 255 + 93 = 348, which leaves 92 in the byte and must not carry into
            // the next one.
            if (x >= 200 && x < 230) word = 0x10FFFFFFu;
            p.source.setPixel(x, y, word);
        }
    // Copied before the draw, because the expected value of each pixel depends on what the target
    // held.
    const std::vector<std::uint32_t> before = pixelsOf(p.target);
    const std::vector<std::uint32_t> source = pixelsOf(p.source);
    p.source.drawOffscreen(p.target, {0, 0, w, h}, kBlend_Normal);
    const std::vector<std::uint32_t> after = pixelsOf(p.target);
    // A source word of 0 is expected to leave the target untouched instead of going through the
    // formula, whose rounding would darken it: n(255 * 255) = 254.
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], source[i] == 0 ? before[i] : sourceOver(before[i], source[i])) << "pixel " << i;
}

namespace
{
// The resampled drawing of a whole source into (0, 0, w, h) of a target at scale 1, pixel by
// pixel as the cubic path defines it: each source row resampled across with the column
// weights (source columns limited to the edges), four such rows summed with the row weights,
// alpha limited to 0..255 and colour to 0..alpha, truncated, and blended by the mode.
std::vector<std::uint32_t> resampledByDefinition(AM_Context& source, AM_Context& target, std::int32_t w,
                                                 std::int32_t h, std::int32_t mode)
{
    const std::int32_t sw = source.getPixelWidth(), sh = source.getPixelHeight();
    // A shrink factor within 0.01 of a whole number is taken as that number, so 399 columns into
    // 200, a factor of 1.995, counts as 2. Factors that round to 0 are left alone.
    const auto snap = [](float f)
    {
        const float whole = std::round(f);
        return whole >= 1.0f && std::fabs(f - whole) < 0.01f ? whole : f;
    };
    const float fx = snap(static_cast<float>(sw) / w), fy = snap(static_cast<float>(sh) / h);
    // After snapping, the source may end before the rectangle does: 399 / 2 = 199.5 columns. The
    // area is rounded up to 200 whole columns and the step becomes 199.5 * 2 / 200 = 1.995, so the
    // columns still span the source.
    const double right = std::min<double>(w, sw / fx), bottom = std::min<double>(h, sh / fy);
    const auto areaW = static_cast<std::int32_t>(std::ceil(right));
    const auto areaH = static_cast<std::int32_t>(std::ceil(bottom));
    const float stepX = static_cast<float>(right * fx / areaW),
                stepY = static_cast<float>(bottom * fy / areaH);
    const AM_CubicKernel kernel = chooseResampleKernel(target.getResampleFilter(), fx, fy);
    struct Taps
    {
        std::int32_t first;
        float w[4];
    };
    // Gives the four source positions around u and their weights by distance. For u = 2.25 the
    // first is 1, and positions 1 to 4 lie 1.25, 0.25, 0.75 and 1.75 away. Near the start the
    // first position is -1, which the reader of the pixels has to limit.
    const auto taps = [&](float u)
    {
        const float f = u - std::floor(u);
        Taps t{static_cast<std::int32_t>(std::trunc(u)) - 1,
               {resampleWeight(kernel, f + 1.0f), resampleWeight(kernel, f), resampleWeight(kernel, 1.0f - f),
                resampleWeight(kernel, 2.0f - f)}};
        const float sum = t.w[0] + t.w[1] + t.w[2] + t.w[3];
        // Weights are scaled to a sum of 1 only when they miss it by more than 0.001. Dividing in
        // the other cases would change their last bits, and the results are compared exactly.
        if (sum > 0.0f && std::fabs(sum - 1.0f) > 0.001f)
            for (float& x : t.w)
                x /= sum;
        return t;
    };
    // Starts from the target's present pixels, both as the destination of the blend and as the
    // expected value outside the drawn area.
    std::vector<std::uint32_t> out = pixelsOf(target);
    for (std::int32_t j = 0; j < areaH; ++j)
    {
        // Target pixel j samples the source at j * stepY with no half-pixel shift, so the first
        // row and column fall exactly on the source's first ones.
        const Taps row = taps(j * stepY);
        for (std::int32_t i = 0; i < areaW; ++i)
        {
            const Taps col = taps(i * stepX);
            float across[4][4];
            for (int m = 0; m < 4; ++m)
                for (int k = 0; k < 4; ++k)
                {
                    float sum = 0.0f;
                    // Float addition depends on its order, and the later truncation can turn a
                    // last-bit difference into another byte, so the taps are added from first to
                    // last.
                    for (int n = 0; n < 4; ++n)
                    {
                        // Taps beyond an edge repeat the edge pixel; in a source one pixel wide
                        // all four read column 0.
                        const std::uint32_t p = source.getPixel(std::clamp(col.first + n, 0, sw - 1),
                                                                std::clamp(row.first + m, 0, sh - 1));
                        sum += static_cast<float>((p >> (8 * k)) & 0xFFu) * col.w[n];
                    }
                    across[m][k] = sum;
                }
            float sum[4];
            for (int k = 0; k < 4; ++k)
                sum[k] = across[0][k] * row.w[0] + across[1][k] * row.w[1] + across[2][k] * row.w[2] +
                         across[3][k] * row.w[3];
            // Kernels with negative weights can overshoot, so alpha is limited first and the
            // colours then to that alpha. The limit is the untruncated float: with a = 100.7 both
            // alpha and a full colour byte become 100, so the word stays premultiplied.
            const float a = std::clamp(sum[3], 0.0f, 255.0f);
            std::uint32_t word = static_cast<std::uint32_t>(a) << 24;
            for (int k = 0; k < 3; ++k)
                word |= static_cast<std::uint32_t>(std::clamp(sum[k], 0.0f, a)) << (8 * k);
            // The index uses the target's width and not w, as the drawn area may be narrower than
            // the target.
            blendPixel(out[static_cast<std::size_t>(j * target.getPixelWidth() + i)], word, mode);
        }
    }
    return out;
}
} // namespace

// The scaled path sums rows and blends whole rows at once; it gives the pixels of the
// definition exactly, for sources narrower than the four taps (every column reaches over an
// edge), odd enlargements and shrinks, each kernel, and other modes than source-over.
TEST(ContextCompositing, ScaledDrawingGivesThePixelsOfTheDefinition)
{
    struct Case
    {
        std::int32_t sw, sh, w, h, filter, mode;
    };
    // The filter column mixes the choice by direction (0) with fixed kernels (2, 3 and 4). The 5
    // by 9 source grows across and shrinks down in one draw, and the last case is an exact
    // doubling, where every other sample falls on a source pixel.
    const Case cases[] = {
        {1, 1, 4, 3, 0, kBlend_Normal},     {3, 2, 11, 5, 0, kBlend_Normal},
        {37, 23, 83, 51, 3, kBlend_Normal}, {64, 40, 29, 17, 0, kBlend_Normal},
        {24, 24, 37, 37, 2, kBlend_Screen}, {5, 9, 12, 4, 4, kBlend_Multiply},
        {40, 30, 80, 60, 0, kBlend_Normal},
    };
    for (const Case& c : cases)
    {
        // The target is 3 columns and 2 rows larger than the drawn rectangle, so a write past its
        // right or bottom edge shows up as a difference.
        Pair p(c.sw, c.sh, c.w + 3, c.h + 2);
        fillRandom(p.source, static_cast<std::uint32_t>(c.sw * 7 + c.w), false);
        fillRandom(p.target, static_cast<std::uint32_t>(c.h), false);
        // Set before the expected pixels are computed, because the definition reads the filter
        // from the target just as the draw does.
        p.target.setResampleFilter(c.filter);
        const std::vector<std::uint32_t> expected =
            resampledByDefinition(p.source, p.target, c.w, c.h, c.mode);
        p.source.drawOffscreen(p.target, {0, 0, static_cast<float>(c.w), static_cast<float>(c.h)}, c.mode);
        const std::vector<std::uint32_t> drawn = pixelsOf(p.target);
        for (std::size_t i = 0; i < drawn.size(); ++i)
            ASSERT_EQ(drawn[i], expected[i])
                << c.sw << "x" << c.sh << " into " << c.w << "x" << c.h << ", pixel " << i;
    }
}

// An offset of 10.5 is taken as 10: the 100 pixels cover 10 to 109 unresampled, and the pixels
// checked on either side stay 0.
TEST(ContextCompositing, HalfPixelPositionLandsOnTheWholePixel)
{
    Pair p(100, 100, 200, 200);
    fillRandom(p.source, 3, true);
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
    p.source.drawOffscreen(p.target, {0, 0, 1, 1}, 0);
    std::uint32_t expected = 0xFFFFFFFFu;
    blendPixel(expected, 0xFF808080u, kBlend_Multiply);
    EXPECT_EQ(p.target.getPixel(0, 0), expected);
    // Over white, multiply turns the colour 128 into n(128 * 255) = 127 and the alpha into n(255 *
    // 255) = 254. That is only one step from the source in each byte, so this line makes sure the
    // test can tell the two modes apart.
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
        // The clip starts at 150 while the drawn rectangle ends at 100 both ways, so they share no
        // pixel.
        p.target.setClipRect({150, 150, 20, 20});
        // The mark is cleared before the version is read, so nothing this call does can be
        // mistaken for an effect of the draw.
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
    // The factors are source size over target size, so above 1 means shrinking. Filters 2, 3 and 4
    // name a kernel whatever the direction, while 0, 1 and 7 let the direction decide.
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
    // With b = c = 1/3 the centre weight is (6 - 2b) / 6 = 8/9 and the weight at distance 1 is b /
    // 6 = 1/18. A sample on a source pixel thus sums to 8/9 + 2/18 = 1, and at distance 2 the
    // kernel has reached 0.
    const AM_CubicKernel mitchell{1.0f / 3.0f, 1.0f / 3.0f};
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
    // Target columns 10 and 11 sample source columns 20 and 22, each at distance 1 from the white
    // column 21: 255 / 18 = 14.2 is truncated to 14. All four rows are white, so the vertical
    // weights do not alter the result.
    for (const Case c : {Case{0, 14}, Case{4, 14}, Case{3, 0}})
    {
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
    // The greys reach at most 7 * 30 + 9 = 219, so multiplying by 0x010101 repeats the value in
    // three bytes without a carry.
    for (std::int32_t x = 0; x < 8; ++x)
        for (std::int32_t y = 0; y < 2; ++y)
            p.source.setPixel(x, y, 0xFF000000u | (static_cast<std::uint32_t>(x * 30 + y * 9) * 0x010101u));
    p.source.drawOffscreen(p.target, {0, 0, 16, 4}, kBlend_Normal);
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(p.target.getPixel(2 * x, 2), p.source.getPixel(x, 1)) << x;
}

// A size difference of 0.1 counts as the same size and the pixels are copied one to one, leaving
// column 20 empty. Translucent pixels can be compared directly because the target is 0, where
// source-over adds n(0) = 0.
TEST(ContextCompositing, ScaledSameSizeWithinAFifthOfAPixel)
{
    Pair p(20, 20, 40, 40);
    fillRandom(p.source, 6, false);
    p.source.drawOffscreenScaled(p.target, {0, 0, 20.1f, 20.1f}, kBlend_Normal);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(p.target.getPixel(x, y), p.source.getPixel(x, y)) << x << "," << y;
    EXPECT_EQ(p.target.getPixel(20, 5), 0u);

    // One pixel larger is another size: the bilinear path moves pixels.
    Pair q(20, 20, 40, 40);
    // The same seed as above gives the same source, so only the size of the rectangle differs
    // between the two draws.
    fillRandom(q.source, 6, false);
    q.source.drawOffscreenScaled(q.target, {0, 0, 21, 21}, kBlend_Normal);
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
            differing += q.target.getPixel(x, y) != q.source.getPixel(x, y);
    // Asks for more than a quarter of the 400 compared pixels to differ, not all of them, since
    // single pixels may come out equal.
    EXPECT_GT(differing, 100);
}

// A context that was never resized has no pixels, and it is tried both as source and as target.
TEST(ContextCompositing, MissingBuffersDrawNothing)
{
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
    // Converting a float such as 1e30 to a 32-bit integer is undefined behaviour, so the rectangle
    // has to be rejected or limited while still in floats.
    source.drawOffscreen(target, {1e30f, -1e30f, 1e30f, 4}, kBlend_Normal);
    EXPECT_EQ(target.getVersion(), version);
}

TEST(ContextCompositing, VeryWideSourcesLogTheirTiming)
{
    // Has to exist before the first draw to receive its message.
    TestLogCapture log;
    Pair p(20001, 1, 20001, 1);
    fillRandom(p.source, 8, true);
    p.source.drawOffscreen(p.target, {0, 0, 20001, 1}, kBlend_Normal);
    EXPECT_EQ(log.countContaining("is1to1 && isIntegerAligned: 20001 vs 20001 (1 vs 1)"), 1);
    Pair q(200, 1, 200, 1);
    q.source.drawOffscreen(q.target, {0, 0, 200, 1}, kBlend_Normal);
    // The capture still holds the first draw's message, so a total of 1 shows that the 200-pixel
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
    // The copies are 37 pixels wide in cells of 40, so neighbours never overlap and a difference
    // in the picture can be traced to one call.
    for (int i = 0; i < 4; ++i)
    {
        target.setResampleFilter(filters[i]);
        source.drawOffscreen(target, {static_cast<float>(i * 40), 0, 37, 37}, kBlend_Normal);
    }
    // The loop leaves filter 4 set; going back to 0 lets the direction of scaling choose the
    // kernel for the draws that follow.
    target.setResampleFilter(0);
    source.drawOffscreen(target, {0, 40, 13, 13}, kBlend_Normal);
    // Fractional sizes make the two axes shrink by different, uneven factors, and the mode is one
    // other than source-over.
    source.drawOffscreen(target, {20, 40, 17.5f, 9.25f}, kBlend_Screen);
    source.drawOffscreenScaled(target, {40, 40, 50, 50}, kBlend_Normal);
    // 24 to 30 across and 24 to 17 down, so the bilinear path enlarges and shrinks in the same
    // draw.
    source.drawOffscreenScaled(target, {100, 40, 30, 17}, kBlend_Multiply);
    EXPECT_TRUE(GoldenPng::matches(
        "offscreen_scaled", GoldenPng::fromBuffer(target.getPixels(), 160, 96, target.getStride()), 2));
}
