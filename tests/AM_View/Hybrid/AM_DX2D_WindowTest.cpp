#include "AM_View/Cairo/AM_DX2D_Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "AM_View/Hybrid/AM_DXHybrid_Context.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/LogCapture.h"

namespace
{

// One X server for the whole binary, and one connection to it.
class DXWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new XvfbServer();
        if (server->running())
            connection = xcb_connect(server->displayName().c_str(), nullptr);
    }
    static void TearDownTestSuite()
    {
        if (connection)
        {
            d2d::ForgetConnection(connection);
            xcb_disconnect(connection);
        }
        connection = nullptr;
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(*server);
        ASSERT_TRUE(connection && !xcb_connection_has_error(connection));
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }

    std::uint32_t makeWindow(std::uint16_t w, std::uint16_t h)
    {
        const std::uint32_t id = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, w, h, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(connection, id);
        std::free(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
        return id;
    }

    // The window's pixels as 0x00RRGGBB words.
    std::vector<std::uint32_t> screenshot(std::uint32_t window, int w, int h)
    {
        std::vector<std::uint32_t> out;
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u), nullptr);
        if (!r)
            return out;
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
        out.assign(data, data + std::size_t(w) * std::size_t(h));
        for (auto& p : out)
            p &= 0x00FFFFFFu;
        std::free(r);
        return out;
    }

    static XvfbServer* server;
    static xcb_connection_t* connection;
    xcb_screen_t* screen = nullptr;
};

XvfbServer* DXWindow::server = nullptr;
xcb_connection_t* DXWindow::connection = nullptr;

// A small scene of what the editor draws: a gradient panel, a rounded frame, a path,
// an arc, a line and text.
void drawScene(AM_Context& c, AM_Colour& gradient)
{
    c.setColour(&gradient);
    c.fillRect({0, 0, 120, 80});
    c.setColourRGBA32(0x3060C0FFu);
    std::vector<vec2> frame = {{10, 10}, {110, 10}, {110, 70}, {10, 70}, {10, 10}};
    c.strokePath(frame, 2.0f, true);
    c.setColourRGBA32(0xF0A020FFu);
    std::vector<vec2> star = {{60, 15}, {70, 45}, {40, 27}, {80, 27}, {50, 45}};
    c.fillPath(star);
    c.setColourRGBA32(0x20C060FFu);
    c.drawArc({95, 55}, 6.0f, 12.0f, 30.0f, 300.0f, true);
    c.setColourRGBA32(0xFFFFFFFFu);
    c.drawLine({15, 75}, {105, 60}, 1.5f);
    c.setFontSize(12.0f);
    c.drawText("Cutoff", {12, 48, 60, 20}, 0, 1);
}

// The screenshot against the offscreen frame: at most 1 % of the pixels more than 8 apart
// in a channel (Cairo's anti-aliasing differs a little between the server and memory).
void expectWithinCairoTolerance(const AM_BitmapAccess& expected, const std::vector<std::uint32_t>& shot, int w, int h)
{
    ASSERT_EQ(shot.size(), std::size_t(w * h));
    int off = 0, worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const std::uint32_t a = expected.pixels[std::size_t(y) * std::size_t(expected.stride) + std::size_t(x)];
            const std::uint32_t b = shot[std::size_t(y * w + x)];
            int d = 0;
            for (int k = 0; k < 24; k += 8)
                d = std::max(d, std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)));
            worst = std::max(worst, d);
            off += d > 8;
        }
    EXPECT_LE(off, w * h / 100) << "worst channel difference " << worst;
}

struct Gradient
{
    Gradient()
    {
        colour.setRGBA32(0x202020FFu);
        auto* end = new AM_Colour();
        end->setRGBA32(0x606080FFu);
        end->setLocation(1.0f);
        colour.add(end);
    }
    AM_Colour colour;
};

} // namespace

// The window shows what the offscreen context drew, within Cairo's anti-aliasing; a
// presentRect inside the frame shows nothing until the paint that follows.
TEST_F(DXWindow, WindowContextShowsItsFrame)
{
    const int w = 120, h = 80;
    const std::uint32_t win = makeWindow(w, h);
    Gradient g;
    AM_DX2D_Context reference(w, h, true);
    reference.beginFrame();
    drawScene(reference, g.colour);
    reference.endFrame();
    AM_BitmapAccess expected;
    reference.bitmapAccess(expected, 0, "reference");
    ASSERT_NE(expected.pixels, nullptr);

    AM_DX2D_Context context(connection, screen->root);
    context.setOwnWindow(win);
    context.resize(w, h);
    context.beginFrame();
    drawScene(context, g.colour);
    const AM_Rect all{0, 0, float(w), float(h)};
    context.presentRect(&all, false);
    EXPECT_TRUE(context.drawingIntoRootCache());
    const auto before = screenshot(win, w, h);
    ASSERT_EQ(before.size(), std::size_t(w * h));
    EXPECT_EQ(before[std::size_t(40 * w + 60)], 0u) << "presented inside the frame";
    context.endFrame();
    EXPECT_TRUE(context.hasRootCacheBitmap());
    EXPECT_EQ(context.totals().aggFallbacks, 0u);

    int calls = 0;
    context.paint(nullptr, [](void* n) { ++*static_cast<int*>(n); }, &calls);
    EXPECT_EQ(calls, 0) << "the root cache held the frame";
    const auto shot = screenshot(win, w, h);
    ASSERT_EQ(shot.size(), std::size_t(w * h));
    expectWithinCairoTolerance(expected, shot, w, h);
    EXPECT_NE(shot[std::size_t(5 * w + 5)], 0u);
    xcb_destroy_window(connection, win);
}

TEST_F(DXWindow, PaintWithoutARootCacheRedrawsEverything)
{
    const std::uint32_t win = makeWindow(40, 30);
    AM_DX2D_Context context(connection, screen->root);
    context.setOwnWindow(win);
    context.resize(40, 30);
    struct Redraw
    {
        AM_DX2D_Context* c;
        int calls = 0;
    } redraw{&context};
    auto all = [](void* p)
    {
        auto* r = static_cast<Redraw*>(p);
        ++r->calls;
        r->c->beginFrame();
        r->c->setColourRGBA32(0xFF0000FFu);
        r->c->fillRect({0, 0, 40, 30});
        r->c->endFrame();
    };
    context.paint(nullptr, all, &redraw);
    EXPECT_EQ(redraw.calls, 1);
    EXPECT_EQ(screenshot(win, 40, 30)[10 * 40 + 10], 0xFF0000u);
    context.paint(nullptr, all, &redraw);
    EXPECT_EQ(redraw.calls, 1);
    // A new frame drops the bitmap until its pass ends: a paint in between redraws.
    context.beginFrame();
    EXPECT_FALSE(context.hasRootCacheBitmap());
    context.endFrame();
    xcb_destroy_window(connection, win);
}

TEST_F(DXWindow, TinyWindowGetsOnePixelTargets)
{
    const std::uint32_t win = makeWindow(1, 1);
    AM_DX2D_Context context(connection, screen->root);
    context.setOwnWindow(win);
    context.resize(1, 1);
    context.beginFrame();
    context.setColourRGBA32(0x00FF00FFu);
    context.fillRect({0, 0, 1, 1});
    ASSERT_NE(context.windowTarget(), nullptr);
    ASSERT_NE(context.rootCacheTarget(), nullptr);
    EXPECT_EQ(context.windowTarget()->GetPixelSize().width, 1u);
    EXPECT_EQ(context.rootCacheTarget()->GetPixelSize().height, 1u);
    context.endFrame();
    xcb_destroy_window(connection, win);
}

// Without a root cache the pass draws straight into the window: software code asking
// for the pixels then gets none, and the request is counted.
TEST_F(DXWindow, WithoutARootCacheDrawingGoesStraightToTheWindow)
{
    TestLogCapture log;
    const std::uint32_t win = makeWindow(20, 20);
    AM_DX2D_Context::refuseRootCacheForTesting(true);
    {
        AM_DX2D_Context context(connection, screen->root);
        context.setOwnWindow(win);
        context.resize(20, 20);
        context.beginFrame();
        context.setColourRGBA32(0x0000FFFFu);
        context.fillRect({0, 0, 20, 20});
        EXPECT_TRUE(context.drawingStraightToWindow());
        EXPECT_EQ(context.getPixels(), nullptr);
        context.endFrame();
        EXPECT_EQ(context.totals().bitmapReadbacks, 1u);
        EXPECT_EQ(context.totals().aggFallbacks, 1u);
        EXPECT_EQ(screenshot(win, 20, 20)[5 * 20 + 5], 0x0000FFu);
    }
    AM_DX2D_Context::refuseRootCacheForTesting(false);
    EXPECT_EQ(TestLogCapture::countEqual("DX2D CreateCompatibleRenderTarget(root) failed hr=0x80004005"), 1);
    EXPECT_EQ(TestLogCapture::countContaining("DX2D context summary framesWithFallbacks=1 aggFallbacks=1"), 1);
    xcb_destroy_window(connection, win);
}

// A window that goes under the context is a lost device: the present fails with the
// recreate-target result, the targets are dropped, and a new window draws again.
TEST_F(DXWindow, LostWindowIsRecovered)
{
    TestLogCapture log;
    const std::uint32_t first = makeWindow(30, 30);
    AM_DX2D_Context context(connection, screen->root);
    context.setOwnWindow(first);
    context.resize(30, 30);
    context.beginFrame();
    context.setColourRGBA32(0xFFFFFFFFu);
    context.fillRect({0, 0, 30, 30});
    context.endFrame();
    const std::uint32_t generation = context.targetGeneration();
    xcb_destroy_window(connection, first);
    xcb_flush(connection);
    context.paint(nullptr, nullptr, nullptr);
    EXPECT_EQ(TestLogCapture::countEqual("DX2D root cache present failed hr=0x8899000c"), 1);
    EXPECT_EQ(context.windowTarget(), nullptr);
    EXPECT_NE(context.targetGeneration(), generation);

    const std::uint32_t second = makeWindow(30, 30);
    context.setOwnWindow(second);
    context.beginFrame();
    context.setColourRGBA32(0x00FF00FFu);
    context.fillRect({0, 0, 30, 30});
    context.endFrame();
    context.paint(nullptr, nullptr, nullptr);
    EXPECT_EQ(screenshot(second, 30, 30)[15 * 30 + 15], 0x00FF00u);
    xcb_destroy_window(connection, second);
}

// The hybrid context on a window draws straight into it: the screenshot is the scene the
// offscreen hybrid drew, and a frame drawn on the window presents none of its queued
// rectangles through the software path. A frame without device drawing presents them all.
TEST_F(DXWindow, HybridWindowContextDrawsIntoTheWindow)
{
    const int w = 120, h = 80;
    std::string error;
    auto display = AM_XcbConnection::open(server->displayName().c_str(), error);
    ASSERT_TRUE(display) << error;
    const std::uint32_t win = display->createWindow(0, w, h);
    ASSERT_NE(win, 0u);
    Gradient g;
    AM_DXHybrid_Context reference(w, h);
    reference.beginFrame();
    drawScene(reference, g.colour);
    reference.endFrame();
    AM_BitmapAccess expected;
    reference.bitmapAccess(expected, 0, "reference");
    ASSERT_NE(expected.pixels, nullptr);

    AM_DXHybrid_Context context(display.get(), screen->root);
    context.setOwnXWindow(win);
    context.setBounds({0, 0, float(w), float(h)});
    context.beginFrame();
    drawScene(context, g.colour);
    EXPECT_TRUE(context.drawingToWindow());
    context.presentRect({0, 0, float(w), float(h)}, false);
    context.endFrame();
    EXPECT_EQ(context.counters().softwarePresents, 0u);
    display->sync();
    std::vector<std::uint32_t> shot;
    ASSERT_TRUE(display->getPixels(win, 0, 0, w, h, shot));
    expectWithinCairoTolerance(expected, shot, w, h);

    context.beginFrame();
    context.presentRect({0, 0, 10, 10}, false);
    context.presentRect({10, 10, 10, 10}, false);
    context.endFrame();
    EXPECT_EQ(context.counters().softwarePresents, 2u) << "no device drawing in this frame";
    display->destroyWindow(win);
}

// A reparent the server refuses is logged and the context keeps drawing.
TEST_F(DXWindow, HybridReparentFailureKeepsTheContextWorking)
{
    std::string error;
    auto display = AM_XcbConnection::open(server->displayName().c_str(), error);
    ASSERT_TRUE(display) << error;
    const std::uint32_t win = display->createWindow(0, 20, 20);
    AM_DXHybrid_Context context(display.get(), screen->root);
    context.setOwnXWindow(win);
    context.setBounds({0, 0, 20, 20});
    TestLogCapture log;
    context.setParentWindow(0x7FFFFFF0u); // no such window
    EXPECT_EQ(TestLogCapture::countEqual("Reparenting failed"), 1);
    context.beginFrame();
    context.setColourRGBA32(0x00FF00FFu);
    context.fillRect({0, 0, 20, 20});
    context.endFrame();
    display->sync();
    std::vector<std::uint32_t> shot;
    ASSERT_TRUE(display->getPixels(win, 0, 0, 20, 20, shot));
    EXPECT_EQ(shot[std::size_t(10 * 20 + 10)], 0x0000FF00u);
    display->destroyWindow(win);
}

// Editors open and close their own connections; a new connection often gets the address
// of a closed one, and the device layer must not meet the closed one's screens there.
TEST_F(DXWindow, EditorConnectionsCanCloseAndReopen)
{
    for (int round = 0; round < 6; ++round)
    {
        std::string error;
        auto display = AM_XcbConnection::open(server->displayName().c_str(), error);
        ASSERT_TRUE(display) << error;
        const std::uint32_t win = display->createWindow(0, 16, 16);
        {
            AM_DXHybrid_Context hybrid(display.get(), screen->root);
            hybrid.setOwnXWindow(win);
            hybrid.setBounds({0, 0, 16, 16});
            hybrid.beginFrame();
            hybrid.setColourRGBA32(0xFF0000FFu);
            hybrid.fillRect({0, 0, 16, 16});
            hybrid.endFrame();
            EXPECT_EQ(hybrid.counters().softwareFallbacks, 0u) << round;
        }
        display->sync();
        std::vector<std::uint32_t> shot;
        ASSERT_TRUE(display->getPixels(win, 0, 0, 16, 16, shot));
        EXPECT_EQ(shot[8 * 16 + 8], 0x00FF0000u) << round;
        display->destroyWindow(win);
    }
}
