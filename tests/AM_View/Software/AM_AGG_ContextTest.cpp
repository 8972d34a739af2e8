/*
 * Checks a software drawing context by drawing small images, frames and fills into its pixel map
 * and reading the pixels back. Source pixels come from an in-memory pattern whose colours encode
 * position, or from PNG files written to a temporary folder and loaded as graphics, so a shifted,
 * flipped or resampled result shows as a wrong value. Sources hold straight alpha while the map is
 * premultiplied, so the two compare exactly where pixels are opaque and are scaled by alpha where
 * they are not. The last test also sends the map to an X window and compares a screenshot with it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/Software/AM_AGG_Graphic.h"
#include "AM_View/Software/PngFixtures.h"
#include "platform/x11/AM_XcbConnection.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

namespace
{
// Straight BGRA pixels with a different colour in every column and row, opaque or not.
struct Image
{
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint32_t> pixels;
    // Each channel has one byte, so x must stay below 128 and y below 52: x = 128 would give 256
    // in red and spill into alpha. The largest image here, 100 x 40, peaks at 198 in red and 195
    // in green.
    Image(std::int32_t w, std::int32_t h, std::uint32_t alpha) : width(w), height(h), pixels(w * h)
    {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                pixels[y * w + x] = alpha << 24 | static_cast<std::uint32_t>(x * 2) << 16 |
                                    static_cast<std::uint32_t>(y * 5) << 8 | static_cast<std::uint32_t>((x + y) & 0xFF);
    }
    // Borrows the vector's memory, so the image must outlive the view. Rows are packed, hence the
    // last value, the stride in pixels, equals the width.
    AM_PixelView view() const { return {pixels.data(), width, height, width}; }
};

// Counts mismatches over the image's own area and assumes it was drawn at (0, 0); pixels to the
// right or below need their own check. The comparison is exact, alpha included, so it suits opaque
// images: translucent ones are stored premultiplied.
std::int32_t differingPixels(AM_AGG_Context& c, const Image& image)
{
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x)
            if (c.getPixel(x, y) != image.pixels[y * image.width + x]) ++n;
    return n;
}
} // namespace

// Within a pixel of its own size an image is copied; from two pixels on it is filtered.
struct ImageSizeCase
{
    float width;
    bool copied;
};

class AGGContextImageSize : public ::testing::TestWithParam<ImageSizeCase>
{
};

TEST_P(AGGContextImageSize, CopiesWithinOnePixelAndFiltersBeyond)
{
    const Image image(100, 40, 255);
    // Larger than the widest rectangle, so that columns 100 and 101 can be read: they tell a copy,
    // which ends at column 99, from a stretch.
    AM_AGG_Context c(120, 50);
    c.drawImagePixels(image.view(), false, {0.0f, 0.0f, GetParam().width, 40.0f});
    if (GetParam().copied)
    {
        EXPECT_EQ(differingPixels(c, image), 0);
        EXPECT_EQ(c.getPixel(100, 5), 0u) << "a copy covers the image's own width only";
    }
    else
    {
        // Spreading 100 columns over 102 moves the samples off the source grid, so many of the
        // 4000 pixels change. Asking for just over 100 differences avoids tying the test to one
        // filter.
        EXPECT_GT(differingPixels(c, image), 100);
        EXPECT_NE(c.getPixel(101, 5) >> 24, 0u) << "the filtered image fills the wider rectangle";
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, AGGContextImageSize,
                         ::testing::Values(ImageSizeCase{100.0f, true}, ImageSizeCase{101.0f, true},
                                           ImageSizeCase{102.0f, false}));

TEST(AGGContext, TranslucentImagesBlendIntoPremultipliedPixels)
{
    // A straight half-transparent image over transparent black: colour bytes come out
    // scaled by alpha (premultiplied) and never above it.
    const Image image(8, 8, 128);
    AM_AGG_Context c(8, 8);
    c.drawImagePixels(image.view(), true, {0.0f, 0.0f, 8.0f, 8.0f});
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
        {
            const std::uint32_t p = c.getPixel(x, y);
            const std::uint32_t s = image.pixels[y * 8 + x];
            const std::uint32_t a = p >> 24;
            EXPECT_EQ(a, 128u);
            for (int shift : {0, 8, 16})
            {
                const std::uint32_t channel = (p >> shift) & 0xFF;
                EXPECT_LE(channel, a);
                // In column 7 the source red is 14, which becomes 14 * 128 / 255 = 7.03; the
                // tolerance of 1 allows for rounding either way.
                EXPECT_NEAR(static_cast<double>(channel), ((s >> shift) & 0xFF) * 128.0 / 255.0, 1.0);
            }
        }
    // A filtered image keeps the rule too.
    AM_AGG_Context scaled(16, 16);
    scaled.drawImagePixels(image.view(), true, {0.0f, 0.0f, 16.0f, 16.0f});
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
        {
            const std::uint32_t p = scaled.getPixel(x, y);
            // Filtering may change alpha, for instance at the edges, so each colour byte is held
            // against its own pixel's alpha and not against 128.
            for (int shift : {0, 8, 16})
                EXPECT_LE((p >> shift) & 0xFF, p >> 24) << x << "," << y;
        }
}

TEST(AGGContext, StraightOverPremultipliedKeepsOpaqueAndInvisiblePixelsExact)
{
    // The first argument is the pixel already there, the second the straight pixel laid over it.
    // Alpha 255 must replace the old pixel exactly, and alpha 0 must leave it alone even though
    // the invisible pixel carries white in its colour bytes.
    EXPECT_EQ(AM_AGG_Context::blendStraightOver(0xFF102030u, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(AM_AGG_Context::blendStraightOver(0xFF102030u, 0x00FFFFFFu), 0xFF102030u);
    // Half white over opaque black: about half grey, opaque.
    const std::uint32_t half = AM_AGG_Context::blendStraightOver(0xFF000000u, 0x80FFFFFFu);
    EXPECT_EQ(half >> 24, 255u);
    // White at alpha 0x80 adds 255 * 128 / 255 = 128 and the black below adds nothing.
    EXPECT_NEAR(static_cast<double>(half & 0xFF), 128.0, 1.0);
}

TEST(AGGContext, CopyIsCutByTheClipWithOneMoreColumnAndRowWhenCutRightAndBottom)
{
    const Image image(20, 20, 255);
    AM_AGG_Context c(40, 40);
    // The clip ends inside the 20 x 20 image on both far sides. Columns 0 to 15 and rows 0 to 12
    // are expected, which is one more of each than the clip's 15 and 12.
    c.setClipRect({0.0f, 0.0f, 15.0f, 12.0f});
    c.drawImagePixels(image.view(), false, {0.0f, 0.0f, 20.0f, 20.0f});
    EXPECT_EQ(c.getPixel(15, 12), image.pixels[12 * 20 + 15]) << "the extra column and row";
    EXPECT_EQ(c.getPixel(16, 5), 0u);
    EXPECT_EQ(c.getPixel(5, 13), 0u);
    EXPECT_EQ(c.getPixel(14, 11), image.pixels[11 * 20 + 14]);
}

TEST(AGGContext, FrameRectTouchesOnlyItsOutline)
{
    AM_AGG_Context c(40, 30);
    c.setColourRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    // A width of 20 from x = 10 puts the right line on column 30, not 29, and a height of 10 puts
    // the bottom line on row 20. The outline therefore spans 21 x 11 pixels, one more each way
    // than a fill of that size would suggest.
    c.frameRect({10.0f, 10.0f, 20.0f, 10.0f});
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
        {
            const bool onOutline = ((y == 10 || y == 20) && x >= 10 && x <= 30) ||
                                   ((x == 10 || x == 30) && y >= 10 && y <= 20);
            const std::uint32_t expected = onOutline ? 0xFFFF0000u : 0u;
            EXPECT_EQ(c.getPixel(x, y), expected) << x << "," << y;
        }
}

TEST(AGGContext, SetBoundsKeepsPixelsForTheSameSizeAndClearsANewMap)
{
    AM_AGG_Context c;
    c.setBounds(0.0f, 0.0f, 30.0f, 20.0f);
    // A marker pixel: whether it survives tells a kept map from a new one.
    c.setPixel(3, 4, 0xFF123456u);
    c.setBounds(0.0f, 0.0f, 30.0f, 20.0f);
    EXPECT_EQ(c.getPixel(3, 4), 0xFF123456u);
    c.setBounds(0.0f, 0.0f, 20.0f, 10.0f);
    EXPECT_EQ(c.getPixelWidth(), 20);
    // The stride is counted in pixels, not in bytes.
    EXPECT_EQ(c.getStride(), 20);
    EXPECT_EQ(c.getPixel(3, 4), 0u) << "a smaller map is a new one, cleared";
    // The map's size is given in pixels while the clip is in unscaled units: 60 pixels at scale 2
    // make a clip 30 wide.
    c.setScale(2.0f, 60, 40);
    EXPECT_EQ(c.getPixelWidth(), 60);
    EXPECT_EQ(c.getPixelHeight(), 40);
    EXPECT_FLOAT_EQ(c.getClipRect().width, 30.0f);
}

class AGGContextGraphics : public ::testing::Test
{
protected:
    TempFolder folder;
    // Writes a ramp PNG and returns it already loaded. Failures are reported with EXPECT because
    // gtest's ASSERT macros return without a value and so cannot be used in a function that
    // returns one.
    std::unique_ptr<AM_AGG_Graphic> graphic(std::int32_t w, std::int32_t h, std::uint8_t alpha, const char* name)
    {
        const std::string path = folder.file(name);
        EXPECT_TRUE(PngFixtures::writeRamp(path, w, h, alpha));
        auto g = std::make_unique<AM_AGG_Graphic>(nullptr, path, name, 0);
        EXPECT_TRUE(g->ensureLoaded());
        return g;
    }
};

TEST_F(AGGContextGraphics, ReplicatedEnlargementsStayUpright)
{
    auto g = graphic(4, 4, 255, "small.png");
    const AM_PixelView v = g->pixelView();
    AM_AGG_Context twice(20, 20);
    twice.drawImageOpaque200(g.get(), {0.0f, 0.0f, 8.0f, 8.0f});
    // Each source pixel becomes a 2 x 2 block, so (5, 3) shows column 2 of source row 1.
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(twice.getPixel(x, y), v.pixels[(y / 2) * 4 + x / 2]) << x << "," << y;
    AM_AGG_Context twoAndAHalf(20, 20);
    twoAndAHalf.drawImageOpaque250(g.get(), {0.0f, 0.0f, 10.0f, 10.0f});
    // In integers x * 2 / 5 gives 0, 0, 0, 1, 1, 2, 2, 2, 3, 3 for columns 0 to 9: blocks
    // alternate between three and two pixels, and 4 source pixels fill exactly 10.
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(twoAndAHalf.getPixel(x, y), v.pixels[(y * 2 / 5) * 4 + x * 2 / 5]) << x << "," << y;
    EXPECT_EQ(twoAndAHalf.getPixel(10, 0), 0u);
}

TEST_F(AGGContextGraphics, GraphicWithoutPixelsLogsAndDrawsNothing)
{
    TestLogCapture log;
    AM_AGG_Graphic missing(nullptr, folder.file("absent.png"), "absent.png", 0);
    AM_AGG_Context c(10, 10);
    // Each of the three drawing calls has to notice the absent pixels and log once, hence the
    // count of 3.
    c.drawImage(&missing, {0.0f, 0.0f, 10.0f, 10.0f});
    c.drawImageTransform(&missing, {0.0f, 0.0f, 10.0f, 10.0f}, 30.0f, 1.0f);
    c.drawImageOpaque200(&missing, {0.0f, 0.0f, 10.0f, 10.0f});
    EXPECT_EQ(TestLogCapture::countEqual("Graphic is NULL"), 3);
    EXPECT_EQ(c.getPixel(5, 5), 0u);
}

TEST_F(AGGContextGraphics, RotatedImageStaysInsideItsRectangle)
{
    auto g = graphic(20, 20, 255, "turn.png");
    AM_AGG_Context c(60, 60);
    // Turned by 45 degrees about its centre (30, 30), the square's corners could reach about 14.1
    // pixels out, from 15.9 to 44.1. Rows 10 and 50 and column 10 lie beyond that even without a
    // cut.
    c.drawImageTransform(g.get(), {20.0f, 20.0f, 20.0f, 20.0f}, 45.0f, 1.0f);
    EXPECT_NE(c.getPixel(30, 30) >> 24, 0u);
    for (std::int32_t i = 0; i < 60; ++i)
    {
        EXPECT_EQ(c.getPixel(i, 10), 0u);
        EXPECT_EQ(c.getPixel(10, i), 0u);
        EXPECT_EQ(c.getPixel(i, 50), 0u);
    }
    // A quarter turn: the top right of the rectangle shows the image's bottom right
    // (red grows with the image's column, green with its row).
    AM_AGG_Context quarter(20, 20);
    quarter.drawImageTransform(g.get(), {0.0f, 0.0f, 20.0f, 20.0f}, 90.0f, 1.0f);
    const AM_PixelView v = g->pixelView();
    // Blue is left out, as red and green already identify column and row. The tolerance of 16
    // covers the filter and the pixel's small distance from the corner.
    for (int shift : {8, 16})
        EXPECT_NEAR(static_cast<double>((quarter.getPixel(18, 1) >> shift) & 0xFF),
                    static_cast<double>((v.pixels[18 * 20 + 19] >> shift) & 0xFF), 16.0);
}

// An X screenshot of a presented frame equals the pixel map, by shared memory and by
// put-image bands alike.
class AGGContextPresent : public ::testing::TestWithParam<bool>
{
};

TEST_P(AGGContextPresent, ScreenshotEqualsThePixelMap)
{
    // Static, so the runs for both parameters share one server.
    static XvfbServer server;
    SARVO_REQUIRE_XVFB(server);
    std::string error;
    auto x = AM_XcbConnection::open(server.displayName().c_str(), error);
    ASSERT_TRUE(x) << error;
    x->setSharedMemoryAllowed(GetParam());
    const std::uint32_t window = x->createWindow(0, 64, 48);
    ASSERT_NE(window, 0u);
    // It is handed a raw pointer to the connection; being declared after it, the context is
    // destroyed first.
    AM_AGG_Context c;
    c.setBounds(0.0f, 0.0f, 64.0f, 48.0f);
    c.setOwnWindow(x.get(), window);
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t xx = 0; xx < 64; ++xx)
            c.setPixel(xx, y, 0xFF000000u | static_cast<std::uint32_t>(xx * 4) << 16 |
                                  static_cast<std::uint32_t>(y * 5) << 8 | static_cast<std::uint32_t>(xx ^ y));
    c.beginDraw();
    c.presentRect({0.0f, 0.0f, 64.0f, 48.0f}, false);
    // A second, partial present past the right edge shows up to the edge only.
    c.setColourRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    c.fillRect({50.0f, 10.0f, 14.0f, 5.0f});
    c.presentRect({50.0f, 10.0f, 40.0f, 5.0f}, false);
    // X requests are buffered and handled by the server later, so the presents are synchronised
    // before the window is read back.
    x->sync();
    std::vector<std::uint32_t> shot;
    ASSERT_TRUE(x->getPixels(window, 0, 0, 64, 48, shot));
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t xx = 0; xx < 64; ++xx)
            if (shot[y * 64 + xx] != (c.getPixel(xx, y) & 0x00FFFFFFu)) ++differing;
    EXPECT_EQ(differing, 0);
    x->destroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryOrBands, AGGContextPresent, ::testing::Values(true, false));
