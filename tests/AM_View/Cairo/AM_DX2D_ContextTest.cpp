#include "AM_View/Cairo/AM_DX2D_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_SVG.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/LogCapture.h"

namespace
{

std::unique_ptr<AM_DX2D_Context> offscreen(int w = 32, int h = 32)
{
    return std::make_unique<AM_DX2D_Context>(w, h, true);
}

// The context's pixels as software code sees them (copied out of the backbuffer).
std::uint32_t pixelOf(AM_DX2D_Context& c, int x, int y)
{
    AM_BitmapAccess a;
    c.bitmapAccess(a, 0, "test");
    return a.pixels ? a.pixels[std::size_t(y) * std::size_t(a.stride) + std::size_t(x)] : 0xDEADBEEFu;
}

} // namespace

// Each overridden operation without a colour draws nothing and counts one fallback;
// text without a colour is black.
TEST(DXNativeContext, OperationsWithoutColourCountAFallbackEach)
{
    auto c = offscreen();
    c->beginFrame();
    std::vector<vec2> square = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    const struct
    {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"fillRect",
         [&] {
             c->fillRect({0, 0, 8, 8});
         }},
        {"drawLine",
         [&] {
             c->drawLine({0, 0}, {8, 8}, 1.0f);
         }},
        {"fillPath", [&] { c->fillPath(square); }},
        {"strokePath", [&] { c->strokePath(square, 1.0f, true); }},
        {"drawArc",
         [&] {
             c->drawArc({16, 16}, 4, 8, 0, 90, true);
         }},
    };
    std::uint64_t expected = 0;
    for (const auto& k : cases)
    {
        k.draw();
        EXPECT_EQ(c->frameCounters().softwareFallbacks, ++expected) << k.name;
    }
    c->setFontSize(16.0f);
    c->drawText("Mix", {0, 0, 32, 32}, 0, 1);
    EXPECT_EQ(c->frameCounters().softwareFallbacks, expected);
    c->endFrame();
    bool black = false, other = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const std::uint32_t p = pixelOf(*c, x, y);
            black |= p == 0xFF000000u;
            other |= p != 0 && (p & 0x00FFFFFFu) != 0;
        }
    EXPECT_TRUE(black);
    EXPECT_FALSE(other);
    EXPECT_EQ(c->totals().aggFallbacks, expected);
    EXPECT_EQ(c->totals().framesWithFallbacks, 1u);
}

TEST(DXNativeContext, SmallAndDegenerateInput)
{
    auto c = offscreen();
    c->beginFrame();
    c->setColourRGBA32(0xFF0000FFu);
    std::vector<vec2> one = {{3, 3}};
    c->strokePath(one, 1.0f, false); // one point: nothing, not counted
    const vec2 two[] = {{1, 1}, {5, 5}};
    c->fillPoints(two, 2, nullptr); // too few: nothing at all
    EXPECT_EQ(c->frameCounters().softwareFallbacks, 0u);
    const vec2 tri[] = {{1, 1}, {9, 1}, {5, 9}};
    PathShader* shader = reinterpret_cast<PathShader*>(&c); // any shader is beyond the native fill
    c->fillPoints(tri, 3, shader);
    EXPECT_EQ(c->frameCounters().softwareFallbacks, 1u);
    c->fillRect({4.0f, 4.0f, 0.05f, 8.0f}); // no minimum size natively
    EXPECT_EQ(c->frameCounters().softwareFallbacks, 1u);
    c->endFrame();
    EXPECT_NE(pixelOf(*c, 4, 6), 0u);
}

// An arc to 359.6 degrees with no inner radius is the base disc (a circle polygon); to
// 359.5 degrees it is the pie polygon.
TEST(DXNativeContext, NearlyFullArcsAreDiscsOrPies)
{
    const struct
    {
        float end;
        bool disc;
    } cases[] = {{359.6f, true}, {359.5f, false}};
    for (const auto& k : cases)
    {
        auto c = offscreen(64, 64);
        c->beginFrame();
        c->setColourRGBA32(0xFFFFFFFFu);
        c->drawArc({32, 32}, 0.005f, 20.0f, 0.0f, k.end, true);
        c->endFrame();
        EXPECT_EQ(c->totals().aggFallbacks, 0u);
        const auto& g = c->dxStateRecord()->geometries;
        ASSERT_EQ(g.size(), 1u) << k.end;
        const std::size_t points = g.begin()->second.geometry->figures()[0].points.size();
        if (k.disc)
            EXPECT_EQ(points, 80u) << "the base disc: 4 x 20 points";
        else
            EXPECT_GT(points, 300u) << "the pie: its arc segments and the centre";
        EXPECT_EQ(pixelOf(*c, 32, 32), 0xFFFFFFFFu);
        EXPECT_EQ(pixelOf(*c, 32, 20), 0xFFFFFFFFu);
    }
}

TEST(DXNativeContext, TwoEndDrawFailuresInAFrameLogOnceAndCountTwice)
{
    TestLogCapture log;
    {
        auto c = offscreen();
        c->beginFrame();
        c->setColourRGBA32(0x00FF00FFu);
        c->fillRect({0, 0, 8, 8});
        ASSERT_TRUE(c->dxStateRecord()->currentTarget);
        const std::uint32_t generation = c->targetGeneration();
        c->dxStateRecord()->currentTarget->injectEndDrawFailure(d2d::D2DERR_RECREATE_TARGET);
        c->getPixels(); // ends the pass: the first failure
        EXPECT_NE(c->targetGeneration(), generation);
        c->fillRect({8, 8, 8, 8}); // a new pass
        ASSERT_TRUE(c->dxStateRecord()->currentTarget);
        c->dxStateRecord()->currentTarget->injectEndDrawFailure(d2d::E_FAIL);
        c->endFrame();
        EXPECT_EQ(c->totals().backbufferFailures, 2u);
        EXPECT_EQ(c->totals().lastHr, 0x80004005u);
        // The next frame draws again.
        c->beginFrame();
        c->fillRect({0, 0, 4, 4});
        c->endFrame();
        EXPECT_EQ(pixelOf(*c, 1, 1), 0xFF00FF00u);
    }
    EXPECT_EQ(TestLogCapture::countEqual("DX2D backbuffer EndDraw failed hr=0x8899000c"), 1);
    EXPECT_EQ(TestLogCapture::countContaining("DX2D backbuffer EndDraw failed"), 1);
    EXPECT_EQ(TestLogCapture::countEqual(
                  "DX2D context summary framesWithFallbacks=1 aggFallbacks=1 pixmapFallbacks=0 "
                  "ctxBitmapFallbacks=0 offscreenBlendFallbacks=0 nativeOffscreenFallbacks=0 "
                  "bitmapReadbacks=1 paintOffscreenSyncs=0 backbufferFailures=2 "
                  "lastHr=0x80004005"),
              1);
}

TEST(DXNativeContext, TheLastNativeContextReleasesTheFactory)
{
    ASSERT_EQ(AM_DX2D_Context::liveContexts(), 0u);
    {
        auto a = offscreen(8, 8);
        auto b = offscreen(8, 8);
        a->beginFrame();
        a->setColourRGBA32(0xFFFFFFFFu);
        a->fillRect({0, 0, 8, 8});
        a->endFrame();
        EXPECT_TRUE(AM_DX2D_Context::nativeFactoryExists());
        a.reset();
        EXPECT_TRUE(AM_DX2D_Context::nativeFactoryExists());
    }
    EXPECT_FALSE(AM_DX2D_Context::nativeFactoryExists());
    auto again = offscreen(8, 8);
    again->beginFrame();
    again->setColourRGBA32(0xFFFFFFFFu);
    again->fillRect({0, 0, 8, 8});
    again->endFrame();
    EXPECT_TRUE(AM_DX2D_Context::nativeFactoryExists());
    EXPECT_EQ(pixelOf(*again, 7, 7), 0xFFFFFFFFu);
}

// Compositing a native context into another uploads its pixels once per change of the
// source; a translucent source arrives with its premultiplied pixels unchanged on every
// path.
TEST(DXNativeContext, CompositingReusesTheBitmapAndKeepsPremultipliedPixels)
{
    auto source = std::make_unique<AM_DX2D_Context>(8, 8, false);
    auto dest = offscreen(16, 16);
    source->beginFrame();
    source->setColourRGBAf(1.0f, 0.0f, 0.0f, 0.5f);
    source->fillRect({0, 0, 8, 8});
    source->endFrame();

    dest->beginFrame();
    source->drawOffscreen(*dest, {0, 0, 8, 8}, 1);
    const d2d::ID2D1Bitmap* first = dest->cachedBitmapOf(source.get());
    ASSERT_NE(first, nullptr);
    source->drawOffscreen(*dest, {8, 0, 8, 8}, 1);
    EXPECT_EQ(dest->cachedBitmapOf(source.get()), first);
    dest->endFrame();
    EXPECT_EQ(dest->totals().nativeOffscreenFallbacks, 0u);
    EXPECT_EQ(pixelOf(*dest, 2, 2), 0x80800000u) << "premultiplied once, not twice";
    EXPECT_EQ(pixelOf(*dest, 12, 2), 0x80800000u);

    source->beginFrame();
    source->setColourRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    source->fillRect({0, 0, 2, 2});
    source->endFrame();
    dest->beginFrame();
    source->drawOffscreen(*dest, {0, 8, 8, 8}, 1);
    dest->endFrame();
    EXPECT_NE(dest->cachedBitmapOf(source.get()), nullptr);
    EXPECT_EQ(pixelOf(*dest, 0, 8), 0xFF0000FFu) << "the source's new content";
    EXPECT_EQ(pixelOf(*dest, 5, 12), 0x80800000u);

    // The hybrid's path (the source's CPU pixels) and raw pixels give the same bytes.
    auto viaPixels = offscreen(8, 8);
    viaPixels->beginFrame();
    const AM_Rect device{0, 0, 8, 8};
    EXPECT_TRUE(viaPixels->drawContextNative(source.get(), &device, 1));
    const std::uint32_t block[4] = {0x80800000u, 0x80800000u, 0x80800000u, 0x80800000u};
    const AM_Rect logical{4, 4, 2, 2};
    EXPECT_TRUE(viaPixels->drawPixelsNative(block, 2, 2, 8, &logical));
    viaPixels->endFrame();
    EXPECT_EQ(pixelOf(*viaPixels, 6, 6), 0x80800000u);
    EXPECT_EQ(pixelOf(*viaPixels, 4, 4), 0xC0C00000u) << "0x80 red over 0x80 red";
    // The destination forgets a source that goes.
    source.reset();
    EXPECT_EQ(dest->cachedBitmapOf(nullptr), nullptr);
}

TEST(DXNativeContext, CompositingThatCannotBeDoneNativelyIsCounted)
{
    auto source = offscreen(8, 8);
    auto dest = offscreen(8, 8);
    dest->beginFrame();
    const AM_Rect r{0, 0, 8, 8};
    EXPECT_FALSE(dest->drawNativeContext(dest.get(), &r, 1));   // itself
    EXPECT_FALSE(dest->drawNativeContext(source.get(), &r, 2)); // another mode
    EXPECT_FALSE(dest->drawContextNative(source.get(), &r, 2));
    EXPECT_FALSE(dest->drawContextNative(nullptr, &r, 1));
    dest->noteSoftwareComposite(3);
    dest->endFrame();
    EXPECT_EQ(dest->totals().nativeOffscreenFallbacks, 2u);
    EXPECT_EQ(dest->totals().ctxBitmapFallbacks, 2u);
    EXPECT_EQ(dest->totals().offscreenBlendFallbacks, 3u);
    EXPECT_EQ(dest->totals().pixmapFallbacks, 0u);

    // Into a context that is not device-drawn nothing is drawn, and the source counts it.
    AM_Context software;
    software.resize(8, 8);
    source->beginFrame();
    source->drawOffscreen(software, {0, 0, 8, 8}, 1);
    source->endFrame();
    EXPECT_EQ(source->totals().paintOffscreenSyncs, 1u);
    EXPECT_EQ(source->totals().aggFallbacks, 1u);
}

// A failed native composite followed by one through the CPU pixels is not a frame with
// fallbacks: the drawing was done.
TEST(DXNativeContext, NativeOffscreenMissAloneAddsNothing)
{
    auto dest = offscreen(8, 8);
    AM_Context plain;
    plain.resize(4, 4);
    dest->beginFrame();
    const AM_Rect r{0, 0, 4, 4};
    EXPECT_FALSE(dest->drawNativeContext(nullptr, &r, 1));
    EXPECT_TRUE(dest->drawContextNative(&plain, &r, 1));
    dest->endFrame();
    EXPECT_EQ(dest->totals().framesWithFallbacks, 0u);
    EXPECT_EQ(dest->totals().nativeOffscreenFallbacks, 0u);
}

// Software writes through bitmapAccess reach the device surface by the next pass's
// copy-in, and native drawing reaches the CPU pixels by the copy-out.
TEST(DXNativeContext, SoftwareAndNativePixelsStayInStep)
{
    auto c = offscreen(16, 16);
    c->beginFrame();
    c->setColourRGBA32(0x00FF00FFu);
    c->fillRect({0, 0, 4, 4});
    c->endFrame();
    EXPECT_EQ(pixelOf(*c, 1, 1), 0xFF00FF00u);

    AM_BitmapAccess a;
    c->bitmapAccess(a, 2, "softwareWrite");
    ASSERT_NE(a.pixels, nullptr);
    EXPECT_TRUE(c->pixelsNewer());
    a.pixels[10 * a.stride + 10] = 0xFF123456u;
    const std::uint64_t version = c->surfaceVersion();

    c->beginFrame();
    c->setColourRGBA32(0xFF0000FFu);
    c->fillRect({12, 0, 4, 4});
    c->endFrame();
    EXPECT_GT(c->surfaceVersion(), version);
    auto dest = offscreen(16, 16);
    dest->beginFrame();
    c->drawOffscreen(*dest, {0, 0, 16, 16}, 1);
    dest->endFrame();
    EXPECT_EQ(pixelOf(*dest, 10, 10), 0xFF123456u);
    EXPECT_EQ(pixelOf(*dest, 13, 1), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(*dest, 1, 1), 0xFF00FF00u);
}

// A pixel request while a pass is open is a readback and a fallback.
TEST(DXNativeContext, PixelRequestsDuringAPassAreCounted)
{
    auto c = offscreen(8, 8);
    c->beginFrame();
    c->setColourRGBA32(0xFFFFFFFFu);
    c->fillRect({0, 0, 8, 8});
    EXPECT_NE(c->getPixels(), nullptr);
    EXPECT_NE(c->getPixels(), nullptr); // no pass open any more: not counted again
    c->endFrame();
    EXPECT_EQ(c->totals().bitmapReadbacks, 1u);
    EXPECT_EQ(c->totals().aggFallbacks, 1u);
}

TEST(DXNativeContext, BoundsAndScaleChangesKeepOrDropTheTargets)
{
    auto c = offscreen(16, 16);
    c->beginFrame();
    c->setColourRGBA32(0xFFFFFFFFu);
    c->fillRect({0, 0, 4, 4});
    c->endFrame();
    ASSERT_NE(c->backbufferPixels(), nullptr);
    c->setBounds({0.00005f, 0, 0, 0}); // within 0.0001 of the bounds
    EXPECT_NE(c->backbufferPixels(), nullptr);
    c->setScale(2.0f, 32, 32);
    EXPECT_EQ(c->backbufferPixels(), nullptr);
    EXPECT_EQ(c->getPixelWidth(), 32);
    EXPECT_FLOAT_EQ(c->getClipRect().width, 16.0f);
    c->beginFrame();
    c->fillRect({0, 0, 2, 2});
    c->endFrame();
    EXPECT_EQ(pixelOf(*c, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(pixelOf(*c, 4, 4), 0u);
}

TEST(DXNativeContext, MeasuresTextInDevicePixels)
{
    auto c = offscreen(8, 8);
    c->setFontSize(12.0f);
    const float w1 = c->measureText("Resonance").width;
    EXPECT_GT(w1, 30.0f);
    c->setScale(2.0f, 16, 16);
    EXPECT_NEAR(c->measureText("Resonance").width, 2 * w1, 3.0f);
    EXPECT_EQ(c->measureText("").width, 0.0f);
}

namespace
{
// Counts the fills that reach the device.
class FillCountingContext : public AM_DX2D_Context
{
public:
    FillCountingContext(int w, int h) : AM_DX2D_Context(w, h, true) {}
    void fillPath(std::vector<vec2>& points) override
    {
        ++fills;
        AM_DX2D_Context::fillPath(points);
    }
    int fills = 0;
};

std::string rectangles(bool named)
{
    std::string body;
    for (int i = 0; i < 3; ++i)
        body += "<rect " + (named ? "id=\"r" + std::to_string(i) + "\" " : std::string()) + "x=\"" +
                std::to_string(2 + 8 * i) + "\" y=\"2\" width=\"5\" height=\"6\" fill=\"#336699\"/>";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">" + body + "</svg>";
}
} // namespace

// A skin graphic of pixel-aligned rectangles of one colour is filled with one fill on the
// device-drawn context, colouring exactly the pixels that one fill per rectangle gives;
// where the rectangles would not land on whole pixels each is filled on its own.
TEST(DXNativeContext, SvgRectangleRunsAreFilledInOnePiece)
{
    AM_View_SVG runs(rectangles(false)), single(rectangles(true));
    ASSERT_EQ(runs.getRectRuns().at(0).count, 3u);
    const struct
    {
        const char* name;
        float size; // the rectangle painted into
        float alpha;
        int fills;
    } cases[] = {
        {"whole pixels", 32.0f, 1.0f, 1},
        {"twice the size", 64.0f, 1.0f, 1},
        {"a scale off the pixel grid", 48.0f, 1.0f, 3},
        {"translucent paint", 32.0f, 0.5f, 3},
    };
    for (const auto& c : cases)
    {
        FillCountingContext together(64, 64), apart(64, 64);
        for (auto [context, graphic] : {std::pair{&together, &runs}, std::pair{&apart, &single}})
        {
            context->beginFrame();
            graphic->paint(*context, {0, 0, c.size, c.size}, 0, 0, c.alpha, nullptr, nullptr);
            context->endFrame();
        }
        EXPECT_EQ(together.fills, c.fills) << c.name;
        EXPECT_EQ(apart.fills, 3) << c.name;
        int painted = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const std::uint32_t p = pixelOf(together, x, y);
                painted += p != 0;
                ASSERT_EQ(p, pixelOf(apart, x, y)) << c.name << " at " << x << "," << y;
            }
        EXPECT_GT(painted, 0) << c.name;
    }

    // A skin colour in one of the run's colour slots recolours that layer, so the run is
    // drawn layer by layer.
    AM_ViewMan vm;
    auto* red = new AM_Colour(&vm, "Red", 0xff0000ffu);
    vm.addColour(red);
    runs.setColour(3, red); // the second layer's fill
    FillCountingContext recoloured(64, 64);
    recoloured.beginFrame();
    runs.paint(recoloured, {0, 0, 32, 32}, 0, 0, 1, nullptr, nullptr);
    recoloured.endFrame();
    EXPECT_EQ(recoloured.fills, 3);
    EXPECT_EQ(pixelOf(recoloured, 12, 4), 0xFFFF0000u);
    runs.setColour(3, nullptr); // the colour goes with its view manager
}
