/*
 * Exercises the functions and the AM_DXState record that the native and the hybrid renderer share:
 * settings log lines, dpi and platform names, font selection and its caches, premultiplied
 * bitmaps, the solid brush, string conversion and the common factory. Tests that draw or lay out
 * text go through a DXTestHost, which owns the state and the pixels; the others call the functions
 * directly. The log-once flags, the font registrations and the renderer runtime outlive a single
 * test, so the tests reset them, put them back or compare counts before and after.
 */
#include "AM_View/Cairo/AM_WindowsDXContext.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/AM_View/Cairo/DXTestHost.h"
#include "tests/support/LogCapture.h"

namespace
{
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDXVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";
} // namespace

TEST(DXSharedLayer, SettingsLinesAreWrittenOncePerRenderer)
{
    TestLogCapture log;
    // The once flags belong to the process: without the reset, a renderer logged by an earlier
    // test would stay silent here and the counts would be 0.
    resetDirect2DLogOnce();
    AM_RendererRuntime::get().setWindowDpi({120, 120, 1.25f, "per-monitor"});
    logDirect2DSettings(AM_DXRenderer::Native, 1, 1.25f);
    logDirect2DSettings(AM_DXRenderer::Native, 2, 1.0f); // a second context of the same renderer
    logDirect2DSettings(AM_DXRenderer::Hybrid, 1, 1.0f);
    // The space after the name closes the match, so a longer renderer name starting with dx2d
    // would not be counted.
    EXPECT_EQ(TestLogCapture::countContaining("DX2D settings renderer=dx2d "), 1);
    EXPECT_EQ(TestLogCapture::countContaining("DX2D settings renderer=dxhybrid "), 1);
    // The one native line carries the first call's scale: 1.25 against a context scale of 1.25
    // reads host-physical, where the second call's 1.0 would have read host-logical. Two equal dpi
    // values are written as one number.
    EXPECT_EQ(TestLogCapture::countEqual("DX2D settings renderer=dx2d platform=windows dpi=120 dpiScale=1.25 "
                                         "dpiMode=host-physical dpiAware=per-monitor rtType=default nativeWindow=1 "
                                         "nativeOffscreen=1 perf=v4"),
              1);
    // The adapter query answers nothing on an X server.
    EXPECT_EQ(TestLogCapture::countEqual("DX2D gpu monitor='-' vendor=0x0 dedicatedMB=0 adapters=0"), 2);

    // After a second reset the hybrid renderer may log again. Its two dpi values now differ, so
    // they appear as the pair 96/120.
    resetDirect2DLogOnce();
    AM_RendererRuntime::get().setWindowDpi({96, 120, 1.0f, "system"});
    // With adapters known, the line gains the part about the largest one, which the answer with no
    // adapters above leaves out.
    AM_RendererRuntime::get().setAdapters({"llvmpipe", 0x10de, 0, 2, "Big card", 0x1002, 8192});
    logDirect2DSettings(AM_DXRenderer::Hybrid, 1, 1.0f);
    EXPECT_EQ(TestLogCapture::countContaining("dpi=96/120 dpiScale=1.00 dpiMode=standard"), 1);
    EXPECT_EQ(TestLogCapture::countEqual("DX2D gpu monitor='llvmpipe' vendor=0x10de dedicatedMB=0 adapters=2 "
                                         "largest='Big card' largestVendor=0x1002 largestDedicatedMB=8192"),
              1);
    // The runtime is shared by the whole process, so default values go back in before other tests
    // read it.
    AM_RendererRuntime::get().setWindowDpi({});
    AM_RendererRuntime::get().setAdapters({});
}

TEST(DXSharedLayer, DpiModeAndPlatformNames)
{
    // Values on both sides of each limit. A dpi scale of 1.01 is standard whatever the context
    // scale; above that, 1.96 against 2.0 still counts as physical and 1.95 does not. A context
    // scale of 1.0 is logical even when it is just 0.02 away.
    const struct
    {
        float dpiScale, contextScale;
        const char* mode;
    } modes[] = {
        {1.0f, 1.0f, "standard"},      {1.01f, 2.0f, "standard"},     {1.02f, 1.0f, "host-logical"},
        {1.25f, 1.25f, "host-physical"}, {2.0f, 1.96f, "host-physical"}, {2.0f, 1.95f, "host-logical"},
    };
    for (const auto& m : modes)
        EXPECT_STREQ(AM_DXDpiMode(m.dpiScale, m.contextScale), m.mode) << m.dpiScale << " " << m.contextScale;
    // Major versions 10 and 11 share one name, 6.4 is named like 6.3, and 6.0 and an unknown 0.0
    // both end at the plain name.
    const struct
    {
        int major, minor;
        const char* name;
    } platforms[] = {{10, 0, "win10+"}, {11, 0, "win10+"}, {6, 3, "win8.1"}, {6, 4, "win8.1"},
                     {6, 2, "win8"},    {6, 1, "win7"},    {6, 0, "windows"}, {0, 0, "windows"}};
    for (const auto& p : platforms)
        EXPECT_STREQ(AM_DXPlatformName(p.major, p.minor), p.name) << p.major << "." << p.minor;
}

TEST(DXSharedLayer, WeightsAreClampedToTheFormatRange)
{
    // The range is 1 to 999 inclusive: 1000 becomes 999, while 0 and -7 become 1.
    const std::int32_t cases[][2] = {{1000, 999}, {5000, 999}, {999, 999}, {400, 400}, {1, 1}, {0, 1}, {-7, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(AM_DXClampWeight(c[0]), c[1]) << c[0];
}

TEST(DXSharedLayer, FontFileSelectedTwiceRegistersOnce)
{
    AM_DXState state;
    ASSERT_TRUE(state.ensureDWrite());
    // Other tests of the process may have selected the file already: at most one
    // registration for the first selection, none for the second.
    const std::size_t before = privateFontRegistrations();
    const AM_DXFontDescription a = selectFont(AM_DXRenderer::Native, state.dwrite.get(), kDejaVu, "");
    const std::size_t afterFirst = privateFontRegistrations();
    EXPECT_LE(afterFirst, before + 1);
    // Registering a known file again reports success without adding to the count, which the
    // comparison after the next selection also covers.
    EXPECT_TRUE(registerPrivateFont(kDejaVu));
    // Selecting through the other renderer shows that the registrations are not kept per renderer.
    const AM_DXFontDescription b = selectFont(AM_DXRenderer::Hybrid, state.dwrite.get(), kDejaVu, "");
    EXPECT_EQ(privateFontRegistrations(), afterFirst);
    // Family, weight, style and stretch are read from the font file; 400 and 5 are DirectWrite's
    // normal weight and normal stretch.
    EXPECT_EQ(a.family, "DejaVu Sans");
    EXPECT_EQ(a.weight, 400);
    EXPECT_EQ(a.style, 0);
    EXPECT_EQ(a.stretch, 5);
    EXPECT_EQ(a.path, kDejaVu);
    EXPECT_TRUE(a == b);
}

TEST(DXSharedLayer, FontSelectionFallsBack)
{
    TestLogCapture log;
    resetDirect2DLogOnce();
    AM_DXState state;
    ASSERT_TRUE(state.ensureDWrite());
    // A default-constructed description is what a selection without a usable file must equal.
    const AM_DXFontDescription standard;
    // No file and no fallback file in the folder: the default family, logged once.
    EXPECT_TRUE(selectFont(AM_DXRenderer::Native, state.dwrite.get(), "", "/nonexistent") == standard);
    EXPECT_TRUE(selectFont(AM_DXRenderer::Native, state.dwrite.get(), "", "") == standard);
    EXPECT_EQ(TestLogCapture::countEqual(
                  "DX2D font selection: no font path available, using family fallback 'Segoe UI'"),
              1);
    // A file that cannot be read as a font: the default, silently.
    EXPECT_TRUE(selectFont(AM_DXRenderer::Native, state.dwrite.get(), "/nonexistent/x.ttf", "") == standard);
    // Still the one line from the missing path, so the unreadable file added nothing to the log.
    EXPECT_EQ(TestLogCapture::lines().size(), 1u);
    // The fallback file of the font folder.
    if (std::filesystem::exists(std::string(kDXVeraFolder) + "/Vera.ttf"))
    {
        const AM_DXFontDescription vera = selectFont(AM_DXRenderer::Native, state.dwrite.get(), "", kDXVeraFolder);
        EXPECT_EQ(vera.family, "Bitstream Vera Sans");
        EXPECT_EQ(vera.path, std::string(kDXVeraFolder) + "/Vera.ttf");
    }
}

// Applying the same font twice keeps the caches; a new folder clears them, the same
// folder again does not.
TEST(DXSharedLayer, FontChangesClearTheTextCachesOnlyWhenTheyMatter)
{
    DXTestHost host;
    AM_DXState& st = host.state;
    // The address of a plain int serves as the font record, since these calls need no more than an
    // identity.
    const int record = 0;
    applyDXFont(AM_DXRenderer::Native, st, &record, kDejaVu);
    EXPECT_EQ(st.font.family, "DejaVu Sans");
    const std::uint32_t generation = st.fontGeneration;
    // Laying out a text puts one entry in the cache, so that there is something to keep or to lose
    // in the steps below.
    ASSERT_NE(layoutText(host, "Cutoff", 9.0f), nullptr);
    ASSERT_EQ(st.textLayouts.size(), 1u);
    applyDXFont(AM_DXRenderer::Native, st, &record, kDejaVu);
    EXPECT_EQ(st.textLayouts.size(), 1u);
    EXPECT_EQ(st.fontGeneration, generation);

    // A different folder drops the layouts, marks the fonts invalid and raises the generation by
    // one.
    setDXFontFolder(st, "/tmp/fonts");
    EXPECT_TRUE(st.textLayouts.empty());
    EXPECT_FALSE(st.fontsValid);
    EXPECT_EQ(st.fontGeneration, generation + 1);
    // The cache is filled again; otherwise the next two calls would have nothing to clear and
    // would prove nothing.
    ASSERT_NE(layoutText(host, "Cutoff", 9.0f), nullptr);
    // A trailing slash does not make a different folder, so neither call clears the layout or
    // raises the generation.
    setDXFontFolder(st, "/tmp/fonts/");
    setDXFontFolder(st, "/tmp/fonts");
    EXPECT_EQ(st.textLayouts.size(), 1u);
    EXPECT_EQ(st.fontGeneration, generation + 1);
    // Revalidated with the same description: no new generation.
    applyDXFont(AM_DXRenderer::Native, st, &record, kDejaVu);
    EXPECT_EQ(st.fontGeneration, generation + 1);
    EXPECT_TRUE(st.fontsValid);
}

TEST(DXSharedLayer, PremultiplyRoundsAndKeepsAlpha)
{
    // Words hold alpha in the top byte, and each colour byte becomes c * a / 255: 200 at alpha 128
    // is 100.4 and gives 100, and 255 at alpha 1 gives 1.
    const std::uint32_t cases[][2] = {
        {0x00FFFFFFu, 0x00000000u}, // alpha 0: all zero
        {0xFF204080u, 0xFF204080u}, // opaque: unchanged
        {0x80C86432u, 0x80643219u}, // (b, g, r) = (50, 100, 200) at 128 -> (25, 50, 100)
        {0x01FFFFFFu, 0x01010101u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_DXPremultiply(c[0]), c[1]) << std::hex << c[0];
}

TEST(DXSharedLayer, BitmapsFromStraightPixels)
{
    // The target is one column wider than the bitmap, so a pixel read past the end of a row would
    // show in column 3.
    DXTestHost host(4, 4);
    ASSERT_TRUE(host.beginNativeDrawing());
    auto* target = host.state.currentTarget.get();
    // Two rows of three words, rows 16 bytes apart: the fourth word of a row is not read.
    const std::uint32_t src[8] = {0x80C86432u, 0xFF000000u, 0x00FFFFFFu, 0xDEADBEEFu,
                                  0xFF00FF00u, 0x80FFFFFFu, 0xFF0000FFu, 0xDEADBEEFu};
    // Refused input gives null: no pixels, no width, a pitch of 11 where three pixels need 12
    // bytes, and no target.
    EXPECT_EQ(createBitmapFromPixels(target, nullptr, 3, 2, 16), nullptr);
    EXPECT_EQ(createBitmapFromPixels(target, src, 0, 2, 16), nullptr);
    EXPECT_EQ(createBitmapFromPixels(target, src, 3, 2, 11), nullptr);
    EXPECT_EQ(createBitmapFromPixels(nullptr, src, 3, 2, 16), nullptr);
    auto bitmap = createBitmapFromPixels(target, src, 3, 2, 16);
    ASSERT_NE(bitmap, nullptr);
    // A 3 by 2 destination with nearest-neighbour sampling maps pixels one to one, so the values
    // read back are the premultiplied source words.
    const d2d::D2D1_RECT_F dest{0, 0, 3, 2};
    target->DrawBitmap(bitmap.get(), &dest, 1.0f, d2d::D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
    // The drawing is ended before the pixels are read, because Direct2D may hold back work until
    // EndDraw.
    host.finish();
    EXPECT_EQ(host.at(0, 0), 0x80643219u);
    EXPECT_EQ(host.at(2, 0), 0u);
    EXPECT_EQ(host.at(1, 1), 0x80808080u);
    EXPECT_EQ(host.at(2, 1), 0xFF0000FFu);
    EXPECT_EQ(host.at(3, 0), 0u);
}

TEST(DXSharedLayer, OneSolidBrushIsReusedPerTarget)
{
    DXTestHost host;
    ASSERT_TRUE(host.beginNativeDrawing());
    auto* target = host.state.currentTarget.get();
    EXPECT_EQ(getSolidBrush(host.state, nullptr, {1, 0, 0, 1}), nullptr);
    d2d::ID2D1SolidColorBrush* red = getSolidBrush(host.state, target, {1, 0, 0, 1});
    d2d::ID2D1SolidColorBrush* blue = getSolidBrush(host.state, target, {0, 0, 1, 1});
    ASSERT_NE(red, nullptr);
    // Both calls return the same brush, recoloured. A caller must therefore draw with it before
    // asking for another colour: after the second call, red is blue too.
    EXPECT_EQ(red, blue);
    EXPECT_EQ(blue->GetColor().b, 1.0f);
    // A Direct2D brush belongs to the target that made it, so asking for one on another target has
    // to move the cache there.
    d2d::Ref<d2d::ID2D1DCRenderTarget> other;
    ASSERT_EQ(host.state.factory->CreateDCRenderTarget({}, &other), d2d::S_OK);
    getSolidBrush(host.state, other.get(), {0, 1, 0, 1});
    EXPECT_EQ(host.state.solidBrushTarget, other.get());
    host.finish();
}

TEST(DXSharedLayer, Utf8AndUtf16Conversions)
{
    EXPECT_EQ(AM_DXUtf8ToWide(nullptr), u"");
    EXPECT_EQ(AM_DXUtf8ToWide(""), u"");
    // The four-byte sequence becomes two UTF-16 units, 0xD83C and 0xDFB9.
    EXPECT_EQ(AM_DXUtf8ToWide("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xb9"), u"Grüß \U0001F3B9");
    // One malformed byte rejects the whole string; the readable part before it is not returned.
    EXPECT_EQ(AM_DXUtf8ToWide("bad \xff"), u"");
    EXPECT_EQ(AM_DXUtf8ToWide("\xc0\xaf"), u""); // overlong
    EXPECT_EQ(AM_DXUtf8ToWide("\xed\xa0\x80"), u""); // a surrogate
    EXPECT_EQ(AM_DXWideToUtf8(u"Grüß \U0001F3B9"), "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xb9");
    // An unpaired high surrogate followed by a valid letter: here too the result is empty rather
    // than partial.
    const char16_t lone[] = {0xD800, u'x', 0};
    EXPECT_EQ(AM_DXWideToUtf8(lone), "");
    EXPECT_EQ(AM_DXWideToUtf8(nullptr), "");
}

TEST(DXSharedLayer, HybridFactoryIsMadeOnceAndKept)
{
    d2d::ID2D1Factory* a = getDirect2DFactory();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(getDirect2DFactory(), a);
}
