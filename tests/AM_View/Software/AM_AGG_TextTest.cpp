/*
 * Checks how AM_AGG_Context picks a font, measures text and draws it. The font folder and the
 * system font finder are static state shared between contexts, so the fixture sets both before its
 * tests and removes the finder afterwards. The fake finders return a path kept in a function-local
 * static, which a test fills before it draws. Results are judged by measured widths, load and
 * lookup counts, captured log lines and the number of pixels with any alpha, and for the sheet of
 * sizes by a golden image.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "AM_View/graphics/AM_Font.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace
{
const char* const kVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

// An empty path means that nothing was found, which leaves the choice to the font folder.
std::string noSystemFont(const char*)
{
    return {};
}

// The finders get only a const char*, which they ignore, so the path they return has to live
// outside them. It outlasts a test, but matters only to tests that install fakeSystemFont or
// countedSystemFont.
std::string& systemFontPath()
{
    static std::string p;
    return p;
}

std::string fakeSystemFont(const char*)
{
    return systemFontPath();
}

// Counts calls of countedSystemFont over the whole run, so a test has to set it to 0 before
// relying on it.
std::int32_t& systemFontLookups()
{
    static std::int32_t n = 0;
    return n;
}

std::string countedSystemFont(const char*)
{
    ++systemFontLookups();
    return systemFontPath();
}

// Every test starts from the shared text state of a fresh editor: Vera in the font
// folder, no system font, size 12.
class AGGText : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from SetUp at once: the setters below it do not run and the test body is
    // skipped, while TearDown still runs.
    void SetUp() override
    {
        if (!std::filesystem::exists(std::string(kVeraFolder) + "/Vera.ttf"))
            GTEST_SKIP() << "ttf-bitstream-vera is not installed";
        AM_AGG_Context::setSharedFontFolder(kVeraFolder);
        AM_AGG_Context::setSystemFontFinder(&noSystemFont);
    }
    void TearDown() override { AM_AGG_Context::setSystemFontFinder(nullptr); }

    std::int32_t inkedPixels(AM_AGG_Context& c)
    {
        std::int32_t n = 0;
        // The top byte of a pixel is its alpha, so a faintly covered edge pixel counts as much as
        // a full one.
        for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
            for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
                if (c.getPixel(x, y) >> 24) ++n;
        return n;
    }
};
} // namespace

TEST_F(AGGText, VeraFromTheFontFolderWhenTheSystemFontIsMissing)
{
    // The capture exists before the context, so it sees the message whether the font is looked up
    // on construction or at the first measuring.
    TestLogCapture log;
    AM_AGG_Context c(100, 20);
    c.setFontSize(12.0f);
    EXPECT_GT(c.measureText("Hello").width, 10.0f);
    EXPECT_TRUE(c.isFontLoaded());
    EXPECT_EQ(TestLogCapture::countEqual("using VERA!"), 1);
}

TEST_F(AGGText, PreferredSystemFontIsUsedWhenPresent)
{
    TempFolder folder;
    const std::string copy = folder.file("l_10646.ttf");
    // A monospaced face under the preferred name makes the choice visible in the widths: Vera
    // would give "iiii" and "MMMM" different ones.
    std::filesystem::copy_file(std::string(kVeraFolder) + "/VeraMono.ttf", copy);
    systemFontPath() = copy;
    AM_AGG_Context::setSystemFontFinder(&fakeSystemFont);
    // The folder passed in also holds Vera.ttf, so getting the copy back proves that the system
    // font is asked for first.
    EXPECT_EQ(AM_AGG_Context::findTextFontFile(kVeraFolder), copy);
    TestLogCapture log;
    AM_AGG_Context c(100, 20);
    c.setFontSize(12.0f);
    // The monospaced stand-in gives every character the same advance.
    EXPECT_FLOAT_EQ(c.measureText("iiii").width, c.measureText("MMMM").width);
    EXPECT_EQ(TestLogCapture::countEqual("using VERA!"), 0);
    systemFontPath().clear();
}

TEST_F(AGGText, NoFontAnywhereMeasuresZeroAndDrawsNothing)
{
    TempFolder empty;
    // Replaces the folder set in SetUp. With noSystemFont still installed, neither source has a
    // font left to offer.
    AM_AGG_Context::setSharedFontFolder(empty.path.string());
    AM_AGG_Context c(50, 20);
    EXPECT_EQ(c.measureText("text").width, 0.0f);
    c.drawText("text", {0.0f, 0.0f, 50.0f, 20.0f}, 0, 0);
    EXPECT_EQ(inkedPixels(c), 0);
    EXPECT_FALSE(c.isFontLoaded());
}

TEST_F(AGGText, CurrentFontRecordWinsOverTheFallback)
{
    AM_Font mono(nullptr, std::string(kVeraFolder) + "/VeraMono.ttf");
    EXPECT_STREQ(mono.getName(), "VeraMono");
    AM_AGG_Context c(100, 20);
    c.setFontSize(12.0f);
    // Measured before setFont, hence with the fallback Vera, whose "i" is narrower than the fixed
    // advance of VeraMono.
    const float proportional = c.measureText("iiii").width;
    c.setFont(&mono);
    // ASSERT rather than EXPECT, because the next line builds a std::string from this pointer and
    // must not do so from null.
    ASSERT_NE(mono.getRendererPath(), nullptr);
    EXPECT_EQ(std::string(mono.getRendererPath()), mono.getPath());
    EXPECT_GT(c.measureText("iiii").width, proportional);
    c.setFont(nullptr);
}

struct PenCase
{
    std::int32_t alignment;
    float expected;
};

class AGGTextPen : public ::testing::TestWithParam<PenCase>
{
};

TEST_P(AGGTextPen, StartsFromTheWholeTextWidth)
{
    // 40.6 wide in 100 at x = 10: the width counts as 40.
    EXPECT_FLOAT_EQ(AM_AGG_Context::textPenX(10.0f, 100.0f, 40.6f, GetParam().alignment), GetParam().expected);
}

// The free space is 100 - 40 = 60. Left starts at 10, centre at 10 + 30 = 40 and right at 10 + 60
// = 70. With the untruncated 40.6, centre and right would give 39.7 and 69.4.
INSTANTIATE_TEST_SUITE_P(Alignments, AGGTextPen,
                         ::testing::Values(PenCase{0, 10.0f}, PenCase{1, 40.0f}, PenCase{2, 70.0f}));

TEST_F(AGGText, AlignmentPlacesTheInk)
{
    AM_AGG_Context c(200, 20);
    c.setFontSize(12.0f);
    c.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    c.drawText("Right", {0.0f, 0.0f, 200.0f, 20.0f}, 2, 1);
    std::int32_t leftmost = 200;
    std::int32_t rightmost = 0;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            if (c.getPixel(x, y) >> 24)
            {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    const auto width = static_cast<std::int32_t>(c.measureText("Right").width);
    // One pixel of slack for rounding and side bearing: a measured width of 28 lets the ink begin
    // at x 171 or later.
    EXPECT_GE(leftmost, 200 - width - 1);
    EXPECT_LE(rightmost, 199);
}

// A named pipe where the system font should be and no Vera in the font folder: the refusal
// is logged once and remembered, so later draws neither look the font up again nor check
// the file; another font folder is looked at anew.
TEST_F(AGGText, ARefusedFontIsNotLookedUpAgainAtEveryDraw)
{
    TempFolder folder;
    const std::string pipe = (folder.path / "l_10646.ttf").string();
    // Opening a pipe for reading normally blocks until a writer comes, so a loader that simply
    // opened the path would hang here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    systemFontPath() = pipe;
    systemFontLookups() = 0;
    AM_AGG_Context::setSystemFontFinder(&countedSystemFont);
    AM_AGG_Context::setSharedFontFolder(folder.path.string());
    TestLogCapture log;
    AM_AGG_Context c(100, 20);
    c.setFontSize(12.0f);
    c.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        c.drawText("Label", {0.0f, 0.0f, 100.0f, 20.0f}, 0, 1);
    EXPECT_FALSE(c.isFontLoaded());
    EXPECT_EQ(inkedPixels(c), 0);
    EXPECT_EQ(systemFontLookups(), 1);
    // The refused attempt counts as one load; the second and third draw add none.
    EXPECT_EQ(c.getFontLoadCount(), 1);
    EXPECT_EQ(log.countContaining("a named pipe"), 1);
    // The finder still returns the pipe, so the font that loads next can only come from this
    // folder.
    AM_AGG_Context::setSharedFontFolder(kVeraFolder);
    c.drawText("Label", {0.0f, 0.0f, 100.0f, 20.0f}, 0, 1);
    EXPECT_TRUE(c.isFontLoaded());
    EXPECT_GT(inkedPixels(c), 0);
}

TEST_F(AGGText, AntialiasingSwitchReloadsTheFontOnlyOnChange)
{
    AM_AGG_Context c(100, 20);
    c.setFontSize(12.0f);
    c.measureText("x");
    // Taken after the first measuring, so the initial load is not mistaken for one caused by the
    // switch. Smoothing is on at the start, which is why the first call with false already
    // reloads.
    const std::int32_t loads = c.getFontLoadCount();
    c.setTextAntialiasing(false);
    EXPECT_EQ(c.getFontLoadCount(), loads + 1);
    c.setTextAntialiasing(false);
    EXPECT_EQ(c.getFontLoadCount(), loads + 1);
    c.setTextAntialiasing(true);
    EXPECT_EQ(c.getFontLoadCount(), loads + 2);
    // Both modes advance alike: the outlines are made at four times the size and scaled back.
    const float smooth = c.measureText("Advance").width;
    c.setTextAntialiasing(false);
    EXPECT_NEAR(c.measureText("Advance").width, smooth, 3.0f);
}

TEST_F(AGGText, TextWiderThanItsRectangleLosesItsMiddle)
{
    AM_AGG_Context c(60, 20);
    c.setFontSize(12.0f);
    const std::string shown = c.fitTextMiddle("A rather long label for a narrow box", 60.0f);
    EXPECT_NE(shown.find("..."), std::string::npos);
    c.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    c.drawText("A rather long label for a narrow box", {0.0f, 0.0f, 60.0f, 20.0f}, 0, 1);
    EXPECT_GT(inkedPixels(c), 20);
}

TEST_F(AGGText, TextOutsideTheClipDrawsNothing)
{
    AM_AGG_Context c(100, 40);
    c.setFontSize(12.0f);
    c.setClipRect({0.0f, 0.0f, 100.0f, 10.0f});
    // The text rectangle starts at y 20 and the clip ends at y 10, so they share no row.
    c.drawText("Hidden", {0.0f, 20.0f, 100.0f, 20.0f}, 0, 0);
    EXPECT_EQ(inkedPixels(c), 0);
}

TEST_F(AGGText, SheetOfSizesMatchesItsGolden)
{
    // Sizes 8 to 20 in both modes, white on a transparent sheet (premultiplied bytes).
    AM_AGG_Context c(220, 180);
    c.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float y = 0.0f;
    for (const bool smooth : {true, false})
    {
        c.setTextAntialiasing(smooth);
        for (float size : {8.0f, 10.0f, 12.0f, 16.0f, 20.0f})
        {
            c.setFontSize(size);
            c.drawText(smooth ? "Vera smooth AaQg" : "Vera mono AaQg", {2.0f, y, 216.0f, size + 4.0f}, 0, 1);
            // Rows advance by size + 2 while their rectangles are size + 4 high, so neighbours
            // overlap by 2. One mode takes 66 + 10 = 76 pixels; the last rectangle starts at 130
            // and ends at 154, inside the 180 of the sheet.
            y += size + 2.0f;
        }
    }
    EXPECT_TRUE(GoldenPng::matches("agg_text_sheet", GoldenPng::fromBuffer(c.getPixels(), 220, 180, 220), 8));
}
