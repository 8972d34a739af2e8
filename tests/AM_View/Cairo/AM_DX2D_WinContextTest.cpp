// The native context as a window context: driven through the shared window-context
// type, given real font records, and composited into by the software renderer.
#include "AM_View/Cairo/AM_DX2D_Context.h"

#include <gtest/gtest.h>

#include <memory>

#include "AM_View/graphics/AM_Font.h"
#include "AM_View/Software/AM_AGG_Context.h"

namespace
{
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

std::uint32_t winPixelOf(AM_Context& c, int x, int y)
{
    AM_BitmapAccess a;
    c.bitmapAccess(a, 0, "test");
    return a.pixels ? a.pixels[std::size_t(y) * std::size_t(a.stride) + std::size_t(x)] : 0xDEADBEEFu;
}

// A software offscreen context filled with one premultiplied colour.
std::unique_ptr<AM_AGG_Context> softwareSource(float r, float g, float b, float a)
{
    auto source = std::make_unique<AM_AGG_Context>(8, 8);
    source->setColourRGBAf(r, g, b, a);
    source->fillRect({0, 0, 8, 8});
    return source;
}
} // namespace

// The view manager drives every renderer through the window-context type: a frame
// through it reaches the native context's own cycle.
TEST(DXNativeWinContext, FrameCycleThroughTheWindowContextType)
{
    AM_DX2D_Context native(16, 16, true);
    AM_Win_Context& c = native;
    c.setBounds({0, 0, 16, 16});
    c.beginFrame();
    c.setColourRGBA32(0xFF0000FFu);
    c.fillRect({0, 0, 16, 16});
    c.presentRect(AM_Rect{0, 0, 16, 16}, false);
    c.endFrame();
    EXPECT_EQ(winPixelOf(native, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(native.totals().aggFallbacks, 0u);

    c.setParentWindow(42); // no own window: nothing to reparent, nothing logged
    EXPECT_EQ(c.getParentWindow(), 42u);
    c.releaseResources();
    EXPECT_EQ(winPixelOf(native, 3, 3), 0xFFFF0000u) << "CPU pixels survive a release";
}

// A font record selects its own file; another record with the same file keeps the text
// caches, and no record falls back to the folder's file.
TEST(DXNativeWinContext, FontRecordsSelectTheirFiles)
{
    AM_DX2D_Context c(64, 16, true);
    c.setFontFolder(kVeraFolder);
    AM_Font mono(nullptr, kMono);
    AM_Font sameFile(nullptr, kMono);

    c.setFont(&mono);
    EXPECT_EQ(c.getFont(), &mono);
    const AM_DXState& st = *c.dxStateRecord();
    EXPECT_EQ(st.font.family, "DejaVu Sans Mono");
    c.setFontSize(12.0f);
    const float monoWidth = c.measureText("Resonance").width;
    EXPECT_GT(monoWidth, 0.0f);
    const std::size_t layouts = st.textLayouts.size();
    const std::uint32_t generation = st.fontGeneration;

    c.setFont(&sameFile);
    EXPECT_EQ(st.fontGeneration, generation);
    EXPECT_EQ(st.textLayouts.size(), layouts);

    c.setFont(nullptr);
    EXPECT_EQ(c.getFont(), nullptr);
    EXPECT_EQ(st.font.family, "Bitstream Vera Sans");
    EXPECT_EQ(st.fontGeneration, generation + 1);
    EXPECT_TRUE(st.textLayouts.empty());
    EXPECT_NE(c.measureText("Resonance").width, monoWidth);
}

// The software context hands its pixels to a native target, which draws them without
// premultiplying them again; a mode the target cannot composite is counted there and
// drawn by the base copy.
TEST(DXNativeWinContext, SoftwareContextCompositesIntoANativeOne)
{
    auto translucent = softwareSource(1.0f, 0.0f, 0.0f, 0.5f);
    const std::uint32_t red = winPixelOf(*translucent, 1, 1);
    ASSERT_LT(red >> 24, 255u);
    ASSERT_EQ((red >> 16) & 0xFFu, red >> 24) << "premultiplied full red";
    AM_DX2D_Context dest(16, 16, true);

    dest.beginFrame();
    translucent->drawOffscreen(dest, {4, 4, 8, 8}, 1);
    dest.endFrame();
    EXPECT_EQ(winPixelOf(dest, 6, 6), red) << "premultiplied once";
    EXPECT_EQ(winPixelOf(dest, 2, 2), 0u);
    EXPECT_EQ(dest.totals().offscreenBlendFallbacks, 0u);
    EXPECT_EQ(dest.totals().framesWithFallbacks, 0u);

    auto opaque = softwareSource(0.0f, 0.0f, 1.0f, 1.0f);
    dest.beginFrame();
    opaque->drawOffscreen(dest, {0, 0, 8, 8}, 2);
    dest.endFrame();
    EXPECT_EQ(dest.totals().offscreenBlendFallbacks, 1u);
    EXPECT_EQ(dest.totals().framesWithFallbacks, 1u);

    // A source without pixels draws nothing and counts nothing.
    AM_AGG_Context empty;
    dest.beginFrame();
    empty.drawOffscreen(dest, {0, 0, 8, 8}, 1);
    dest.endFrame();
    EXPECT_EQ(dest.totals().offscreenBlendFallbacks, 1u);
}
