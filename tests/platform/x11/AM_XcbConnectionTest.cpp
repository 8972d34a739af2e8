/*
 * Puts known pixels into windows of an X server and reads them back, and checks that a missing
 * display, a null buffer, window 0 and sizes that don't fit are refused. The tests that need a
 * display share one server, but each opens its own connection, so settings such as the request
 * limit end with the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/AM_XcbConnection.h"
#include "support/XvfbServer.h"

namespace
{
XvfbServer& xcbConnectionXvfb()
{
    static XvfbServer s;
    return s;
}

// Each pixel encodes its own position, so a shifted row or column shows up as a difference. Pixel
// (2, 5) is 0x8002050B: x in the third byte, y in the second, 2 * 3 + 5 = 11 in the lowest. The
// top byte is set on purpose and has to be masked off before comparing with a screenshot.
std::vector<std::uint32_t> pattern(std::int32_t w, std::int32_t h)
{
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            p[static_cast<std::size_t>(y) * w + x] =
                0x80000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 |
                static_cast<std::uint32_t>((x * 3 + y) & 0xFF);
    return p;
}
} // namespace

TEST(XcbConnection, RefusesADisplayThatIsNotThere)
{
    std::string error;
    EXPECT_EQ(AM_XcbConnection::open(":4093", error), nullptr);
    EXPECT_NE(error.find(":4093"), std::string::npos);
}

// Shared memory and put-image show the same pixels, including a part of a buffer and a
// window too large for one request (split into bands).
struct PresentCase
{
    bool sharedMemory;
    std::int32_t width;
    std::int32_t height;
    std::size_t requestLimit; // 0: the server's
};

class XcbPresent : public ::testing::TestWithParam<PresentCase>
{
};

TEST_P(XcbPresent, ScreenshotShowsThePixels)
{
    SARVO_REQUIRE_XVFB(xcbConnectionXvfb());
    std::string error;
    auto x = AM_XcbConnection::open(xcbConnectionXvfb().displayName().c_str(), error);
    ASSERT_TRUE(x) << error;
    const PresentCase& c = GetParam();
    x->setSharedMemoryAllowed(c.sharedMemory);
    // Only the forbidden case is checked, since allowing shared memory doesn't promise that it is
    // used.
    if (!c.sharedMemory)
    {
        EXPECT_FALSE(x->usesSharedMemory());
    }
    if (c.requestLimit) x->limitRequestBytes(c.requestLimit);
    const std::uint32_t window = x->createWindow(0, c.width, c.height);
    ASSERT_NE(window, 0u);
    // Rows are 128 pixels apart while 120 are shown, so mixing up stride and width fails. The
    // window's first pixel must be column 8 of the buffer: 0x00080018 after masking.
    const auto pixels = pattern(c.width + 8, c.height);
    // From column 8 of a wider buffer.
    ASSERT_TRUE(x->putPixels(window, pixels.data(), c.width + 8, 8, 0, c.width, c.height, 0, 0));
    std::vector<std::uint32_t> shot;
    ASSERT_TRUE(x->getPixels(window, 0, 0, c.width, c.height, shot));
    std::int64_t differing = 0;
    for (std::int32_t y = 0; y < c.height; ++y)
        for (std::int32_t xx = 0; xx < c.width; ++xx)
            if (shot[static_cast<std::size_t>(y) * c.width + xx] !=
                (pixels[static_cast<std::size_t>(y) * (c.width + 8) + xx + 8] & 0x00FFFFFFu))
                ++differing;
    EXPECT_EQ(differing, 0);
    x->destroyWindow(window);
}

// The last limit has room for a 24-byte request header and seven rows of 480 bytes. 80 rows then
// make eleven full bands and one of three rows, which covers the short last band.
INSTANTIATE_TEST_SUITE_P(Paths, XcbPresent,
                         ::testing::Values(PresentCase{true, 120, 80, 0}, PresentCase{false, 120, 80, 0},
                                           // seven rows a request: twelve bands
                                           PresentCase{false, 120, 80, 24 + 7 * 120 * 4}));

TEST(XcbConnection, BadRectanglesAreRefusedWithoutARequest)
{
    SARVO_REQUIRE_XVFB(xcbConnectionXvfb());
    std::string error;
    auto x = AM_XcbConnection::open(xcbConnectionXvfb().displayName().c_str(), error);
    ASSERT_TRUE(x) << error;
    const std::uint32_t window = x->createWindow(0, 10, 10);
    const auto pixels = pattern(10, 10);
    // Columns 5 to 10 are asked of a ten-pixel row: 5 + 6 = 11, one too many.
    EXPECT_FALSE(x->putPixels(window, pixels.data(), 10, 5, 0, 6, 10, 0, 0)) << "past the buffer's row";
    EXPECT_FALSE(x->putPixels(window, nullptr, 10, 0, 0, 10, 10, 0, 0));
    EXPECT_FALSE(x->putPixels(0, pixels.data(), 10, 0, 0, 10, 10, 0, 0));
    EXPECT_EQ(x->createWindow(0, 0, 10), 0u);
}
