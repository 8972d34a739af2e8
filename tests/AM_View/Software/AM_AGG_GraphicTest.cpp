/*
 * Checks how bitmap graphics get their pixels from PNG files and draw them: decoding to straight
 * BGRA, shared decodes, gamma reloads, refused files, the handover from a loader thread, and
 * scaled, tiled or turned output. A graphic loads on demand through ensureLoaded and shares its
 * decode with graphics of the same path and name. The decoder's running count, read before and
 * after a step, tells a fresh decode from a reused one. Files are made in a temporary folder, by a
 * fixture writer or byte by byte where they must be malformed. A log capture has to exist before
 * the call whose message it checks.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include <png.h>
#include <zlib.h>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/Software/AM_AGG_Graphic.h"
#include "AM_View/Software/AM_PngDecoder.h"
#include "AM_View/Software/PngFixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace
{
class AGGGraphic : public ::testing::Test
{
protected:
    TempFolder folder;

    // The default alpha of 200 makes the file translucent; tests that need opaque pixels pass 255.
    std::string ramp(const char* name, std::int32_t w, std::int32_t h, std::uint8_t alpha = 200)
    {
        const std::string path = folder.file(name);
        EXPECT_TRUE(PngFixtures::writeRamp(path, w, h, alpha));
        return path;
    }
};

// Takes the channels in PNG order and packs them as the pixel vector holds them: bgra(10, 20, 30,
// 255) is 0xFF0A141E. Widening comes before the shift, because a byte promoted to signed int could
// overflow when moved into the top bits.
std::uint32_t bgra(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | b;
}
} // namespace

TEST_F(AGGGraphic, EditorsShowingOneFileShareOneDecode)
{
    const std::string path = ramp("shared.png", 6, 4);
    // The count keeps running from test to test, so only the difference means anything.
    const std::int64_t before = AM_PngDecoder::decodeCount();
    auto first = std::make_unique<AM_AGG_Graphic>(nullptr, path, "shared.png", 0);
    auto second = std::make_unique<AM_AGG_Graphic>(nullptr, path, "shared.png", 0);
    ASSERT_TRUE(first->ensureLoaded());
    ASSERT_TRUE(second->ensureLoaded());
    EXPECT_EQ(AM_PngDecoder::decodeCount() - before, 1);
    // The cache is asked with the graphic's name without its extension.
    EXPECT_EQ(AM_AGG_Graphic::cachedUseCount(path, "shared"), 2);
    // Equal pointers prove that both read one buffer rather than two buffers with the same
    // content.
    EXPECT_EQ(first->pixelView().pixels, second->pixelView().pixels);
    first.reset();
    EXPECT_EQ(AM_AGG_Graphic::cachedUseCount(path, "shared"), 1);
    EXPECT_NE(second->pixelView().pixels, nullptr);
    second.reset();
    EXPECT_EQ(AM_AGG_Graphic::cachedUseCount(path, "shared"), 0) << "the last user frees the entry";
}

TEST_F(AGGGraphic, SizeAndNameComeFromTheFile)
{
    const std::string path = ramp("a_graphic_with_a_long_file_name_of_forty.png", 7, 3);
    AM_AGG_Graphic g(nullptr, path, "a_graphic_with_a_long_file_name_of_forty.png", 0);
    // The name is cut to 30 characters.
    EXPECT_STREQ(g.getName(), "a_graphic_with_a_long_file_nam");
    // Nothing has called ensureLoaded here; asking for the size is enough to get the file's 7 x 3.
    EXPECT_FLOAT_EQ(g.getWidth(), 7.0f);
    EXPECT_FLOAT_EQ(g.getHeight(), 3.0f);
    EXPECT_TRUE(g.hasTransparentPixels());
}

TEST_F(AGGGraphic, BrokenAndMissingFilesLeaveNoPixelsAndRetry)
{
    TestLogCapture log;
    const std::string broken = folder.file("broken.png");
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_TRUE(f);
        // A valid signature followed by text. The four bytes " not" stand where a chunk's length
        // belongs and " rea" where its type belongs; a type may hold only letters, so the leading
        // space is what libpng objects to.
        std::fputs("\x89PNG\r\n\x1a\n not really", f);
        std::fclose(f);
    }
    AM_AGG_Graphic bad(nullptr, broken, "broken.png", 0);
    EXPECT_FALSE(bad.ensureLoaded());
    EXPECT_TRUE(bad.lastLoadFailed());
    // With libpng's word for what it met where a chunk should start.
    EXPECT_EQ(TestLogCapture::countContaining("problem reading '" + broken + "': "), 1);
    EXPECT_EQ(TestLogCapture::countContaining("invalid chunk type"), 1);
    AM_AGG_Graphic missing(nullptr, folder.file("none.png"), "none.png", 0);
    // A failure is not final: the second call opens the file again, so one that appears in the
    // meantime can still be loaded.
    EXPECT_FALSE(missing.ensureLoaded());
    EXPECT_FALSE(missing.ensureLoaded());
    EXPECT_EQ(TestLogCapture::countContaining("Can't open '" + folder.file("none.png") + "': No such file"), 2)
        << "each use retries";
    // A folder where the file should be is refused the same way.
    AM_AGG_Graphic folderGraphic(nullptr, folder.path.string(), "x.png", 0);
    EXPECT_FALSE(folderGraphic.ensureLoaded());
}

// Every kind of PNG ends as straight BGRA in the pixel vector.
struct DecodeCase
{
    const char* name;
    std::int32_t colourType;
    std::int32_t bitDepth;
    // Raw bytes in file order, without a filter byte; a 16-bit sample takes two of them, high byte
    // first.
    std::vector<std::uint8_t> samples; // one pixel, 2 x 1 image: two pixels
    std::uint32_t first;
    std::uint32_t second;
    bool hasAlpha;
};

// The base fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AGGGraphicDecode : public AGGGraphic, public ::testing::WithParamInterface<DecodeCase>
{
};

TEST_P(AGGGraphicDecode, ExpandsToStraightBgra)
{
    const DecodeCase& c = GetParam();
    PngFixtures::File fixture;
    fixture.width = 2;
    fixture.height = 1;
    fixture.colourType = c.colourType;
    fixture.bitDepth = c.bitDepth;
    fixture.samples = c.samples;
    const std::string path = folder.file(std::string(c.name) + ".png");
    ASSERT_TRUE(PngFixtures::write(path, fixture));
    AM_AGG_Graphic g(nullptr, path, "x.png", 0);
    ASSERT_TRUE(g.ensureLoaded());
    const AM_PixelView v = g.pixelView();
    ASSERT_EQ(v.width, 2);
    // Compared exactly: a graphic whose gamma was never set has to pass the samples through
    // unchanged.
    EXPECT_EQ(v.pixels[0], c.first);
    EXPECT_EQ(v.pixels[1], c.second);
    EXPECT_EQ(g.hasTransparentPixels(), c.hasAlpha);
}

// Sixteen-bit samples keep their high byte: 0x34FF ends as 0x34, cut off and not rounded up. Grey
// is spread over three channels, so 77 becomes 77, 77, 77, and kinds without alpha get 255. The
// lambda makes each case's name part of the test's name, so gtest needs the names to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AGGGraphicDecode,
    ::testing::Values(
        DecodeCase{"rgb", PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 200, 100, 0}, bgra(10, 20, 30, 255),
                   bgra(200, 100, 0, 255), false},
        DecodeCase{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 40, 1, 2, 3, 255}, bgra(10, 20, 30, 40),
                   bgra(1, 2, 3, 255), true},
        DecodeCase{"grey", PNG_COLOR_TYPE_GRAY, 8, {0, 77}, bgra(0, 0, 0, 255), bgra(77, 77, 77, 255), false},
        DecodeCase{"greyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 10, 255, 255}, bgra(90, 90, 90, 10),
                   bgra(255, 255, 255, 255), true},
        DecodeCase{"rgb16", PNG_COLOR_TYPE_RGB, 16, {0x12, 0x00, 0x34, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x00, 1, 0},
                   bgra(0x12, 0x34, 0xFF, 255), bgra(0, 0x80, 1, 255), false},
        DecodeCase{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16,
                   {0x40, 0, 0x50, 0, 0x60, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, bgra(0x40, 0x50, 0x60, 0x80),
                   bgra(0, 0, 0, 255), true},
        DecodeCase{"grey16", PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD, 0x01, 0x00}, bgra(0xAB, 0xAB, 0xAB, 255),
                   bgra(1, 1, 1, 255), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AGGGraphic, GammaIndexesBrightenAndDarkenAndSrgbAtNeutralIsUnchanged)
{
    PngFixtures::File fixture;
    fixture.width = 1;
    fixture.height = 1;
    fixture.colourType = PNG_COLOR_TYPE_RGB;
    fixture.srgb = true;
    fixture.samples = {64, 128, 200};
    const std::string path = folder.file("srgb.png");
    ASSERT_TRUE(PngFixtures::write(path, fixture));
    std::uint32_t byIndex[5] = {};
    for (std::int32_t i = 0; i < 5; ++i)
    {
        // A name of its own for each index keeps the five decodes from sharing a cache entry.
        AM_AGG_Graphic g(nullptr, path, (std::to_string(i) + "srgb.png").c_str(), 0);
        // Has to come before the load, since the gamma is applied while decoding.
        g.setGammaIndex(i);
        ASSERT_TRUE(g.ensureLoaded());
        byIndex[i] = g.pixelView().pixels[0];
    }
    EXPECT_EQ(byIndex[2], bgra(64, 128, 200, 255));
    // Red sits in bits 16 to 23. Its source value 64 lies inside the range, where a gamma curve
    // moves it; 0 and 255 would stay where they are at any gamma.
    EXPECT_GT((byIndex[0] >> 16) & 0xFF, (byIndex[2] >> 16) & 0xFF) << "brighter";
    EXPECT_LT((byIndex[4] >> 16) & 0xFF, (byIndex[2] >> 16) & 0xFF) << "darker";
    // An index that is too high or negative falls back to 2.2.
    EXPECT_DOUBLE_EQ(AM_AGG_Graphic::gammaForIndex(7), 2.2);
    EXPECT_DOUBLE_EQ(AM_AGG_Graphic::gammaForIndex(-1), 2.2);
}

TEST_F(AGGGraphic, GammaRefreshReloadsLoadedGraphicsOnly)
{
    PngFixtures::File fixture;
    fixture.colourType = PNG_COLOR_TYPE_RGB;
    // One mid-grey RGB pixel; size and bit depth stay at the fixture's defaults.
    fixture.samples = {100, 100, 100};
    const std::string path = folder.file("refresh.png");
    ASSERT_TRUE(PngFixtures::write(path, fixture));
    AM_AGG_Graphic loaded(nullptr, path, "refresh.png", 0);
    ASSERT_TRUE(loaded.ensureLoaded());
    const std::uint32_t neutral = loaded.pixelView().pixels[0];
    const std::int64_t before = AM_PngDecoder::decodeCount();
    // The result is false here, where a reload took place, and also for the idle graphic below. It
    // does not tell the two apart, so the decode count and the pixel have to.
    EXPECT_FALSE(loaded.refreshForGamma(0));
    EXPECT_EQ(AM_PngDecoder::decodeCount() - before, 1);
    EXPECT_NE(loaded.pixelView().pixels[0], neutral);
    AM_AGG_Graphic idle(nullptr, path, "idle.png", 0);
    EXPECT_FALSE(idle.refreshForGamma(0));
    EXPECT_FALSE(idle.isLoaded());
}

TEST_F(AGGGraphic, SixteenRenditionsAreKeptAndFurtherWidthsAreScaledEachTime)
{
    AM_AGG_Graphic g(nullptr, ramp("widths.png", 32, 16, 255), "widths.png", 0);
    AM_AGG_Context c(200, 100);
    g.draw(c, {0.0f, 0.0f, 32.0f, 16.0f});
    EXPECT_EQ(g.renditionCount(), 0) << "the graphic's own width needs no rendition";
    // Widths 40 to 56 are 17 different ones, one more than are kept: 56 finds the store full and
    // is scaled for that draw alone. The 45 drawn later is among the first sixteen.
    for (std::int32_t w = 40; w < 40 + 17; ++w)
        g.draw(c, {0.0f, 0.0f, static_cast<float>(w), 20.0f});
    EXPECT_EQ(g.renditionCount(), AM_AGG_Graphic::kRenditions);
    // A width seen before reuses its rendition and gives the same pixels.
    g.draw(c, {0.0f, 0.0f, 45.0f, 20.0f});
    EXPECT_EQ(g.renditionCount(), AM_AGG_Graphic::kRenditions);
    EXPECT_NE(c.getPixel(20, 10), 0u);
    // A skin or scale change drops them all.
    g.receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_EQ(g.renditionCount(), 0);
}

TEST_F(AGGGraphic, PaintTurnsOrFadesThroughTheTransform)
{
    AM_AGG_Graphic g(nullptr, ramp("paint.png", 10, 10, 255), "paint.png", 0);
    AM_AGG_Context plain(10, 10);
    // The operation label names the drawing route taken. Without a turn and at full strength the
    // plain image draw is enough and copies exactly; the 90 degrees further down need the
    // transform.
    g.paint(plain, {0.0f, 0.0f, 10.0f, 10.0f}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(plain.getPixel(3, 4), g.pixelView().pixels[4 * 10 + 3]);
    EXPECT_STREQ(plain.getOperationLabel(), "aggDrawImage");
    AM_AGG_Context turned(10, 10);
    g.paint(turned, {0.0f, 0.0f, 10.0f, 10.0f}, 0.0f, 90.0f, 1.0f, nullptr, nullptr);
    EXPECT_STREQ(turned.getOperationLabel(), "aggDrawImageTransform");
    // A plain AM_Context is not the software kind the graphic draws into; that has to be
    // recognised and logged.
    AM_Context base;
    base.resize(4, 4);
    TestLogCapture log;
    g.paint(base, {0.0f, 0.0f, 4.0f, 4.0f}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(TestLogCapture::countContaining("needs a software context"), 1);
}

// A fill that is not scalable repeats the bitmap at its own size from the rectangle's
// corner, cut at the far edges; a scalable one stretches, and its edge pixels end where
// the image ends instead of fading towards another colour. At scale 1 and 2 alike.
TEST_F(AGGGraphic, FillsTileOrStretchAsTheSkinSaysAtEveryScale)
{
    AM_AGG_Graphic g(nullptr, ramp("tile.png", 8, 4, 255), "tile.png", 0);
    ASSERT_TRUE(g.ensureLoaded());
    // Points into the graphic's decode. It stays valid through the loop because nothing there
    // reloads or unloads the graphic.
    const std::uint32_t* image = g.pixelView().pixels;
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto s = static_cast<std::int32_t>(scale);
        g.setScalable(false);
        AM_AGG_Context tiled(20 * s, 10 * s);
        tiled.setScale(scale, 20 * s, 10 * s);
        g.paintFill(tiled, {0.0f, 0.0f, 20.0f, 10.0f}, 0.0f, nullptr, nullptr);
        // Each skin unit shows its tile's pixel there: exactly at scale 1, within the
        // quarter step of the ramp that doubling it with a filter blends in at scale 2.
        const int tolerance = s == 1 ? 0 : 6;
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 20; ++x)
            {
                // Samples the unit's block at offset s / 2: pixel (x, y) itself at scale 1, and
                // (2x + 1, 2y + 1) at scale 2.
                const std::uint32_t got = tiled.getPixel(x * s + s / 2, y * s + s / 2);
                // The 8 x 4 image repeats by remainder: unit (19, 9) shows column 3 of row 1,
                // which is index 11.
                const std::uint32_t want = image[(y % 4) * 8 + x % 8];
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFFu), static_cast<int>((want >> shift) & 0xFFu),
                                tolerance)
                        << x << "," << y << std::hex << ": " << got << " against " << want;
            }

        g.setScalable(true);
        AM_AGG_Context stretched(40 * s, 8 * s);
        stretched.setScale(scale, 40 * s, 8 * s);
        g.paintFill(stretched, {0.0f, 0.0f, 40.0f, 8.0f}, 0.0f, nullptr, nullptr);
        // The corners show the image's corner pixels, not a blend with what lies beyond.
        const std::uint32_t corners[][2] = {{0, 0}, {7, 0}, {0, 24}, {7, 24}};
        const std::int32_t at[][2] = {{0, 0}, {40 * s - 1, 0}, {0, 8 * s - 1}, {40 * s - 1, 8 * s - 1}};
        for (int k = 0; k < 4; ++k)
        {
            const std::uint32_t want = image[corners[k][1] + corners[k][0]];
            const std::uint32_t got = stretched.getPixel(at[k][0], at[k][1]);
            for (int shift : {0, 8, 16, 24})
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFFu), static_cast<int>((want >> shift) & 0xFFu), 2)
                    << "corner " << k << std::hex << ": " << got << " against " << want;
        }
    }
}

TEST_F(AGGGraphic, LoaderThreadDecodesAndTheGuiThreadTakesThePixels)
{
    const std::string path = ramp("loader.png", 8, 8);
    AM_AGG_Graphic g(nullptr, path, "loader.png", 0);
    // Having a user is what makes a graphic count as in use. The next one gets none, so the loader
    // has to pass it by.
    g.addUser(0);
    AM_AGG_Graphic unused(nullptr, path, "unused.png", 0);
    const std::int64_t before = AM_PngDecoder::decodeCount();
    std::int32_t passCounter = 0;
    std::thread loader(
        [&]
        {
            g.receiveMessage(nullptr, kMsg_LoadPending, 0, &passCounter);
            unused.receiveMessage(nullptr, kMsg_LoadPending, 0, &passCounter);
        });
    // Joining before the checks makes the thread's writes visible here, so the plain counter needs
    // no lock.
    loader.join();
    EXPECT_EQ(passCounter, 1) << "only graphics in use load";
    // The loader leaves its pixels waiting inside the graphic. ensureLoaded, called on the GUI
    // thread, then takes them over and makes the cache entry, which is why the decode count below
    // stays at 1.
    EXPECT_TRUE(g.hasDecodedForLoader());
    EXPECT_FALSE(g.isLoaded());
    EXPECT_EQ(AM_AGG_Graphic::cachedUseCount(path, "loader"), 0) << "the loader thread leaves the cache alone";
    ASSERT_TRUE(g.ensureLoaded());
    EXPECT_EQ(AM_PngDecoder::decodeCount() - before, 1);
    EXPECT_EQ(AM_AGG_Graphic::cachedUseCount(path, "loader"), 1);
    EXPECT_FALSE(g.hasDecodedForLoader());
    // A full pass counter loads nothing more.
    AM_AGG_Graphic later(nullptr, path, "later.png", 0);
    later.addUser(0);
    // One counter is passed to the graphics visited in a pass and rises with a decode. At 10 this
    // graphic declines, although it has a user.
    std::int32_t full = 10;
    later.receiveMessage(nullptr, kMsg_LoadPending, 0, &full);
    EXPECT_FALSE(later.hasDecodedForLoader());
}

TEST_F(AGGGraphic, NewGammaReloadsEveryLoadedGraphicOfTheTree)
{
    const std::string path = ramp("tree.png", 4, 4, 255);
    // A parent with a child, and a sibling that never loaded: both loaded ones reload.
    auto* parent = new AM_AGG_Graphic(nullptr, path, "parent.png", 0);
    auto* child = new AM_AGG_Graphic(nullptr, path, "child.png", 0);
    auto* idle = new AM_AGG_Graphic(nullptr, path, "idle.png", 0);
    parent->add(child);
    parent->appendSibling(idle);
    ASSERT_TRUE(parent->ensureLoaded());
    ASSERT_TRUE(child->ensureLoaded());
    // Column 1 of row 1 in the 4-pixel-wide image. The value compared must lie between black and
    // full, as gamma leaves those two ends unchanged.
    const std::uint32_t neutral = child->pixelView().pixels[5];
    const std::int64_t before = AM_PngDecoder::decodeCount();
    EXPECT_FALSE(AM_AGG_Graphic::refreshTree(parent, 4));
    // Two decodes although both graphics read one path: their names differ, and the name is part
    // of what a cache entry is found by.
    EXPECT_EQ(AM_PngDecoder::decodeCount() - before, 2);
    EXPECT_NE(child->pixelView().pixels[5], neutral) << "darker";
    EXPECT_FALSE(idle->isLoaded());
    delete parent; // with its child and sibling
}

TEST_F(AGGGraphic, HeaderClaimingAHugeImageIsRefusedBeforeAnyPixelsAreMade)
{
    // Signature and an IHDR of 9000 x 9000 RGBA, nothing else: a few bytes that would
    // otherwise ask for 324 MB.
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0, 0x23, 0x28, 0, 0, 0x23, 0x28, 8, 6, 0, 0, 0};
    // A PNG chunk's CRC covers its type and data, 4 + 13 = 17 bytes from offset 12, but not its
    // length. It has to be right, or the file could be refused for its checksum instead of its
    // size.
    const uLong crc = crc32(0L, file.data() + 12, 17);
    for (int shift : {24, 16, 8, 0})
        file.push_back(static_cast<std::uint8_t>(crc >> shift));
    const std::string path = folder.file("huge.png");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    TestLogCapture log;
    std::vector<std::uint8_t> out;
    std::int32_t w = 0, h = 0, stride = 0;
    EXPECT_FALSE(AM_PngDecoder::decodePngFile(path, 2.2, out, w, h, stride, false));
    // 9000 * 9000 is 81,000,000 pixels, above the limit of 67,108,864 (8192 * 8192). On refusal
    // the caller's buffer stays empty and the width stays 0, so no size is reported without
    // pixels.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(TestLogCapture::countEqual("problem reading '" + path +
                                         "': 9000 x 9000 pixels, more than the 67108864 an image may have"),
              1);
}

namespace
{
// A PNG signature with one IHDR chunk (its CRC computed) and nothing after it.
std::vector<std::uint8_t> headerOnly(std::uint32_t w, std::uint32_t h, std::uint8_t depth,
                                     std::uint8_t colourType)
{
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                      0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // Shifting from 24 down to 0 writes the high byte first, as PNG wants, whatever the machine's
    // own byte order.
    for (std::uint32_t v : {w, h})
        for (int shift : {24, 16, 8, 0})
            file.push_back(static_cast<std::uint8_t>(v >> shift));
    // The three zeros are the compression, filter and interlace methods. They are written as
    // std::uint8_t because a braced list in a range-for must have elements of one type.
    for (std::uint8_t b : {depth, colourType, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}})
        file.push_back(b);
    const uLong crc = crc32(0L, file.data() + 12, 17);
    for (int shift : {24, 16, 8, 0})
        file.push_back(static_cast<std::uint8_t>(crc >> shift));
    return file;
}
} // namespace

// A file the decoder refuses is logged with what is wrong with it: its size, its bit depth,
// where it ends, or the first error libpng met.
TEST_F(AGGGraphic, ARefusedFileIsLoggedWithWhatIsWrongWithIt)
{
    std::string whole;
    {
        const std::string ramped = ramp("whole.png", 16, 16);
        std::ifstream in(ramped, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Guards the cut.png case: half of more than 60 bytes is at least 30, enough for the signature
    // and the image size, so the file is seen as a PNG that ends early.
    ASSERT_GT(whole.size(), 60u);
    const auto bytes = [](const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); };
    struct Case
    {
        const char* name;
        std::string file;
        std::string reason;
    };
    // PNG allows depths 8 and 16 for colour type 6, at most 8 for the palette type 3, and defines
    // no type 5. The made-up headers carry correct CRCs, so the reason logged has to be the field
    // itself.
    const Case cases[] = {
        {"huge.png", bytes(headerOnly(9000, 9000, 8, 6)),
         "9000 x 9000 pixels, more than the 67108864 an image may have"},
        {"empty.png", bytes(headerOnly(0, 5, 8, 6)), "0 x 5 pixels, none to show"},
        {"depth.png", bytes(headerOnly(4, 4, 3, 6)), "bit depth 3, which colour type 6 does not allow"},
        {"palette16.png", bytes(headerOnly(4, 4, 16, 3)), "bit depth 16, which colour type 3 does not allow"},
        {"type5.png", bytes(headerOnly(4, 4, 8, 5)), "colour type 5, which PNG does not have"},
        {"cut.png", whole.substr(0, whole.size() / 2),
         "truncated: the file ends after " + std::to_string(whole.size() / 2) + " bytes"},
    };
    for (const Case& c : cases)
    {
        const std::string path = folder.file(c.name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the decoder opens it.
        std::ofstream(path, std::ios::binary) << c.file;
        TestLogCapture log;
        std::vector<std::uint8_t> out;
        std::int32_t w = 0, h = 0, stride = 0;
        EXPECT_FALSE(AM_PngDecoder::decodePngFile(path, 2.2, out, w, h, stride, false)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        EXPECT_EQ(TestLogCapture::countEqual("problem reading '" + path + "': " + c.reason), 1) << c.name;
    }
}

TEST_F(AGGGraphic, NewGammaIsAppliedWhileAnotherEditorStillHoldsTheOldPixels)
{
    const std::string path = ramp("two_editors.png", 4, 4, 255);
    AM_AGG_Graphic first(nullptr, path, "two_editors.png", 0);
    AM_AGG_Graphic second(nullptr, path, "two_editors.png", 0);
    ASSERT_TRUE(first.ensureLoaded());
    ASSERT_TRUE(second.ensureLoaded());
    const std::uint32_t neutral = first.pixelView().pixels[5];
    // The second graphic still holds the old decode under the same path and name. The refresh must
    // not pick that one up again, so a lookup has to tell decodes of different gamma apart.
    EXPECT_FALSE(first.refreshForGamma(0));
    EXPECT_NE(first.pixelView().pixels[5], neutral) << "the first editor's refresh decodes at the new gamma";
    EXPECT_EQ(second.pixelView().pixels[5], neutral);
    EXPECT_FALSE(second.refreshForGamma(0));
    EXPECT_EQ(second.pixelView().pixels, first.pixelView().pixels) << "the second shares the new decode";
    // Both users are now counted on the new decode.
    EXPECT_EQ(AM_AGG_Graphic::cachedUseCount(path, "two_editors"), 2);
}

namespace
{
// A control that counts the reload notices of the graphics.
class ReloadWatcher : public AM_ViewControl
{
public:
    explicit ReloadWatcher(AM_ViewMan* vm) : AM_ViewControl(vm, {0.0f, 0.0f, 10.0f, 10.0f}) {}
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* out) override
    {
        // For this message the out pointer is the graphic that changed. It is recorded without
        // being owned, and the message still goes on to the base class so that the control behaves
        // as usual.
        if (message == kMsg_GraphicChanged) reloaded.push_back(static_cast<AM_Graphic*>(out));
        return AM_ViewControl::receiveMessage(sender, message, argument, out);
    }
    std::vector<AM_Graphic*> reloaded;
};
} // namespace

TEST_F(AGGGraphic, EditorGammaChangeReloadsLoadedGraphicsAndTellsTheControls)
{
    AM_ViewMan vm;
    auto* watcher = new ReloadWatcher(&vm);
    vm.addControl(watcher, 0);
    const std::string path = ramp("editor_gamma.png", 4, 4, 255);
    auto* loaded = new AM_AGG_Graphic(&vm, path, "loaded.png", 0);
    auto* idle = new AM_AGG_Graphic(&vm, path, "idle.png", 0);
    vm.addGraphic(loaded);
    vm.addGraphic(idle);
    ASSERT_TRUE(loaded->ensureLoaded());
    const std::uint32_t neutral = loaded->pixelView().pixels[5];

    vm.setGraphicsGamma(4);
    EXPECT_NE(loaded->pixelView().pixels[5], neutral) << "darker";
    // Comparing the whole list also rules out a second notice for the same graphic.
    EXPECT_EQ(watcher->reloaded, std::vector<AM_Graphic*>{loaded}) << "only graphics with pixels reload";
    EXPECT_FALSE(idle->isLoaded());
    ASSERT_TRUE(idle->ensureLoaded());
    EXPECT_EQ(idle->pixelView().pixels[5], loaded->pixelView().pixels[5]) << "a later load takes the new gamma";

    // Created after the gamma was set, so it saw no change message and has to get the value from
    // the view manager.
    auto* late = new AM_AGG_Graphic(&vm, path, "late.png", 0);
    vm.addGraphic(late);
    ASSERT_TRUE(late->ensureLoaded());
    EXPECT_EQ(late->pixelView().pixels[5], loaded->pixelView().pixels[5]) << "a new graphic starts at it";
}

TEST_F(AGGGraphic, OpaqueBitmapsKeepAlphaInEditMode)
{
    PngFixtures::File fixture;
    fixture.colourType = PNG_COLOR_TYPE_RGB;
    fixture.samples = {10, 20, 30};
    const std::string path = folder.file("opaque.png");
    ASSERT_TRUE(PngFixtures::write(path, fixture));
    // Declared before the graphics that point to it, so it outlives them.
    AM_ViewMan vm;
    TestLogCapture log;
    AM_AGG_Graphic playing(&vm, path, "playing.png", 0);
    ASSERT_TRUE(playing.ensureLoaded());
    EXPECT_FALSE(playing.hasTransparentPixels());
    vm.setEditModeOn(true);
    // Made after edit mode was switched on and under another name, so it does not share the first
    // graphic's decode, which has no alpha.
    AM_AGG_Graphic editing(&vm, path, "editing.png", 0);
    ASSERT_TRUE(editing.ensureLoaded());
    // True here means that the bitmap is treated as having alpha, not that some pixel can be seen
    // through.
    EXPECT_TRUE(editing.hasTransparentPixels());
    EXPECT_EQ(editing.pixelView().pixels[0] >> 24, 255u) << "the pixels stay opaque";
    // The capture was already running during the first load, so a count of 1 also shows that
    // nothing was logged outside edit mode.
    EXPECT_EQ(TestLogCapture::countContaining("overriding Alpha - editing"), 1);
}

// After the display's colour profile changed every graphic read from a file decodes
// again: its pixels, renditions, a pass the loader decoded and a failed load all go.
TEST_F(AGGGraphic, UnloadingTheTreeMakesEveryFileGraphicDecodeAgain)
{
    const std::string path = ramp("profile.png", 4, 4, 255);
    // The tree covers the states that have to be reset: a loaded parent and child, a sibling
    // holding a decode made for the loader, and a sibling whose load failed.
    auto* parent = new AM_AGG_Graphic(nullptr, path, "parent.png", 0);
    auto* child = new AM_AGG_Graphic(nullptr, path, "child.png", 0);
    auto* handedOver = new AM_AGG_Graphic(nullptr, path, "handed.png", 0);
    auto* missing = new AM_AGG_Graphic(nullptr, folder.file("gone.png"), "gone.png", 0);
    parent->add(child);
    parent->appendSibling(handedOver);
    parent->appendSibling(missing);
    ASSERT_TRUE(parent->ensureLoaded());
    ASSERT_TRUE(child->ensureLoaded());
    // Called directly, without a thread, to leave a decode waiting to be taken.
    handedOver->decodeForLoader();
    ASSERT_TRUE(handedOver->hasDecodedForLoader());
    {
        TestLogCapture log;
        EXPECT_FALSE(missing->ensureLoaded());
    }
    ASSERT_TRUE(missing->lastLoadFailed());
    EXPECT_EQ(AM_AGG_Graphic::cachedUseCount(path, "parent"), 1);

    // One call on the parent has to reach its child and its siblings, whatever state each is in.
    parent->unloadGraphics(true);
    EXPECT_FALSE(parent->isLoaded());
    EXPECT_FALSE(child->isLoaded());
    EXPECT_FALSE(handedOver->hasDecodedForLoader());
    EXPECT_FALSE(missing->lastLoadFailed()) << "tried again";
    EXPECT_EQ(AM_AGG_Graphic::cachedUseCount(path, "parent"), 0) << "the shared decode is let go";

    // Read after the unload, so the one decode counted below can only come from the child's new
    // load.
    const std::int64_t before = AM_PngDecoder::decodeCount();
    ASSERT_TRUE(child->ensureLoaded());
    EXPECT_EQ(AM_PngDecoder::decodeCount() - before, 1) << "decoded again, not taken from a cache";
    delete parent; // with its child and siblings
}
