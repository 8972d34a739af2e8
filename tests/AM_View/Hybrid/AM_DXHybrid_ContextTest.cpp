#include "AM_View/Hybrid/AM_DXHybrid_Context.h"

#include <gtest/gtest.h>

#include <memory>

#include "AM_View/Software/AM_AGG_Graphic.h"
#include "tests/AM_View/Software/PngFixtures.h"
#include "tests/support/TempFolder.h"

namespace
{
std::uint32_t hybridPixelOf(AM_Context& c, int x, int y)
{
    AM_BitmapAccess a;
    c.bitmapAccess(a, 0, "test");
    return a.pixels ? a.pixels[std::size_t(y) * std::size_t(a.stride) + std::size_t(x)] : 0xDEADBEEFu;
}
} // namespace

// Without a window every operation goes through the memory target bound over the
// software pixels, and the result is there as soon as the device pass ends.
TEST(DXHybridContext, OffscreenDrawsThroughTheMemoryTarget)
{
    AM_DXHybrid_Context c(32, 32);
    c.beginFrame();
    c.setColourRGBA32(0xFF0000FFu);
    c.fillRect({0, 0, 8, 8});
    EXPECT_TRUE(c.nativeDrawingOpen());
    EXPECT_FALSE(c.drawingToWindow());
    EXPECT_EQ(hybridPixelOf(c, 2, 2), 0xFFFF0000u) << "visible after the pass ended";
    EXPECT_FALSE(c.nativeDrawingOpen());
    c.setColourRGBA32(0x00FF00FFu);
    c.drawLine({16, 4}, {30, 4}, 3.0f);
    const vec2 tri[] = {{16, 16}, {30, 16}, {23, 30}};
    c.fillPoints(tri, 3, nullptr);
    c.endFrame();
    EXPECT_EQ(hybridPixelOf(c, 23, 4), 0xFF00FF00u);
    EXPECT_EQ(hybridPixelOf(c, 23, 20), 0xFF00FF00u);
    EXPECT_EQ(c.counters().softwareFallbacks, 0u);
}

// A clip outside the bound part ends the pass and binds again to both parts together.
TEST(DXHybridContext, AClipOutsideTheBoundPartRebindsToTheUnion)
{
    AM_DXHybrid_Context c(64, 64);
    c.beginFrame();
    c.setColourRGBA32(0xFFFFFFFFu);
    c.setClipRect({0, 0, 10, 10});
    c.fillRect({0, 0, 10, 10});
    const d2d::D2D1_RECT_U first = c.boundRectangle();
    EXPECT_EQ(first.left, 0u);
    EXPECT_LE(first.right, 12u);
    c.setClipRect({40, 40, 10, 10});
    c.fillRect({40, 40, 10, 10});
    const d2d::D2D1_RECT_U both = c.boundRectangle();
    EXPECT_EQ(both.left, 0u);
    EXPECT_EQ(both.top, 0u);
    EXPECT_GE(both.right, 50u);
    EXPECT_GE(both.bottom, 50u);
    EXPECT_EQ(c.counters().bindings, 2u);
    // Inside the union no new binding is needed.
    c.setClipRect({20, 20, 5, 5});
    c.fillRect({20, 20, 5, 5});
    EXPECT_EQ(c.counters().bindings, 2u);
    c.endFrame();
    EXPECT_EQ(hybridPixelOf(c, 45, 45), 0xFFFFFFFFu);
    EXPECT_EQ(hybridPixelOf(c, 5, 5), 0xFFFFFFFFu) << "the first part survived the rebinding";
}

// Inside a frame presents wait for its end, in order; outside one they happen at once.
TEST(DXHybridContext, PresentsInsideAFrameAreQueued)
{
    AM_DXHybrid_Context c(16, 16);
    c.beginFrame();
    c.presentRect({0, 0, 4, 4}, false);
    c.presentRect({4, 4, 4, 4}, false);
    ASSERT_EQ(c.queuedPresents().size(), 2u);
    EXPECT_EQ(c.queuedPresents()[1].x, 4.0f);
    EXPECT_EQ(c.counters().softwarePresents, 0u);
    c.endFrame();
    EXPECT_EQ(c.counters().softwarePresents, 2u);
    c.presentRect({0, 0, 4, 4}, false);
    EXPECT_EQ(c.counters().softwarePresents, 3u);
}

// Input too short to draw draws nothing and is no fallback.
TEST(DXHybridContext, TooFewPointsDrawNothingWithoutFallingBack)
{
    AM_DXHybrid_Context c(16, 16);
    c.beginFrame();
    c.setColourRGBA32(0xFF0000FFu);
    const vec2 one[] = {{3, 3}};
    c.strokePoints(one, 1, 2.0f, false);
    const vec2 two[] = {{1, 1}, {9, 9}};
    c.fillPoints(two, 2, nullptr);
    c.endFrame();
    EXPECT_EQ(c.counters().softwareFallbacks, 0u);
    EXPECT_EQ(hybridPixelOf(c, 3, 3), 0u);
    EXPECT_EQ(hybridPixelOf(c, 5, 5), 0u);
}

// A pixel map with a content version uploads once while the version stays; version 0
// uploads every time. A context's (premultiplied) pixels arrive unchanged.
TEST(DXHybridContext, PixelMapsUploadByContentVersion)
{
    AM_AGG_Context source(8, 8);
    source.setColourRGBAf(1.0f, 0.0f, 0.0f, 0.5f);
    source.fillRect({0, 0, 8, 8});
    const std::uint32_t red = hybridPixelOf(source, 1, 1);
    ASSERT_LT(red >> 24, 255u);

    AM_DXHybrid_Context c(32, 32);
    c.beginFrame();
    const struct
    {
        std::uint32_t version;
        std::uint64_t uploadsAfter;
    } steps[] = {{5, 1}, {5, 1}, {6, 2}, {0, 3}, {0, 4}};
    for (const auto& s : steps)
    {
        c.setPixmapDrawInfo(&source, "source", 8, 8, s.version, "fill");
        c.drawPixmap(source.pixelView(), {0, 0, 8, 8});
        EXPECT_EQ(c.counters().pixmapUploads, s.uploadsAfter) << "version " << s.version;
    }
    c.endFrame();
    EXPECT_EQ(c.counters().softwareFallbacks, 0u);

    // The software composite reaches the same path and keeps the pixels as they are.
    c.beginFrame();
    source.drawOffscreen(c, {16, 16, 8, 8}, 1);
    c.endFrame();
    EXPECT_EQ(hybridPixelOf(c, 18, 18), red) << "premultiplied once";
}

// A decoded graphic is straight colour: the upload premultiplies it once.
TEST(DXHybridContext, GraphicsArePremultipliedOnceOnUpload)
{
    TempFolder folder;
    PngFixtures::File file;
    file.width = 2;
    file.height = 2;
    file.samples = {255, 0, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128};
    ASSERT_TRUE(PngFixtures::write(folder.file("red.png"), file));
    AM_AGG_Graphic graphic(nullptr, folder.file("red.png"), "red", 1);
    ASSERT_TRUE(graphic.ensureLoaded());

    AM_DXHybrid_Context c(8, 8);
    AM_AGG_Context software(8, 8);
    for (AM_AGG_Context* target : {static_cast<AM_AGG_Context*>(&c), &software})
    {
        target->beginFrame();
        target->drawImage(&graphic, {0, 0, 8, 8});
        target->endFrame();
    }
    EXPECT_EQ(c.counters().softwareFallbacks, 0u);
    const std::uint32_t hybrid = hybridPixelOf(c, 4, 4), reference = hybridPixelOf(software, 4, 4);
    EXPECT_EQ(hybrid >> 24, 128u);
    EXPECT_NEAR(double((hybrid >> 16) & 0xFFu), double((reference >> 16) & 0xFFu), 2.0);
    EXPECT_NEAR(double((hybrid >> 16) & 0xFFu), 128.0, 2.0) << "not premultiplied twice";
}
