/*
 * Exercises the drawing context through its pixel buffer, change version, clip stack, scale and
 * origin, colours, text layout, registries and fills, then the byte conversions used on its
 * pixels. Fills follow a fixed order: clip and colour are set on the context, preparePaint readies
 * the rasterizer, and the points reach it already in device pixels. Text needs no font, because a
 * derived context replaces measuring and drawing with arithmetic and a record. Rectangles and
 * clips are in logical units, while buffer sizes and pixel reads are in device pixels, so at scale
 * 2 the two differ by a factor of two.
 */
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
// A context whose text is 10 pixels per byte and whose drawText calls are recorded.
struct TextContext : AM_Context
{
    std::vector<std::string> lines;
    std::vector<float> lineTops;

    AM_TextSize measureText(const char* text) override
    {
        return {10.0f * static_cast<float>(std::strlen(text)), 12.0f};
    }
    // Nothing is rasterised here; the text and its top are kept so that a test can compare how a
    // block was split into lines.
    void drawText(const char* text, const AM_Rect& r, std::int32_t, std::int32_t) override
    {
        lines.emplace_back(text);
        lineTops.push_back(r.y);
    }
};

// The expected rectangle is taken by value so that callers can write it as a brace list.
// Comparison allows the few units of float rounding that EXPECT_FLOAT_EQ accepts.
void expectRect(const AM_Rect& r, AM_Rect e)
{
    EXPECT_FLOAT_EQ(r.x, e.x);
    EXPECT_FLOAT_EQ(r.y, e.y);
    EXPECT_FLOAT_EQ(r.width, e.width);
    EXPECT_FLOAT_EQ(r.height, e.height);
}

// Fills a logical point list the way the context's own fills will: origin, then scale.
void fillLogical(AM_Context& c, std::vector<vec2> points, PathShader* shader = nullptr)
{
    // preparePaint has to succeed before getRasterizer is dereferenced below. A failed ASSERT
    // leaves only this helper, not the test that called it, so the checks after the call still
    // run.
    ASSERT_TRUE(c.preparePaint(shader));
    // Break markers pass through unchanged, since moving or scaling them would turn them into
    // ordinary points. With origin 1 and scale 2, a logical 1 becomes (1 + 1) * 2 = 4.
    for (vec2& p : points)
        if (!isBreakMarker(p)) p = {(p.x + c.getOrigin().x) * c.getScale(), (p.y + c.getOrigin().y) * c.getScale()};
    softwareFillPath(*c.getRasterizer(), points);
}

// Corners run top left, bottom left, bottom right, top right, and the last one is not joined back
// to the first in the list.
std::vector<vec2> rectPoints(float x, float y, float w, float h)
{
    return {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
}
} // namespace

TEST(Context, ShrinkingKeepsTheBufferAndGrowingZeroesIt)
{
    AM_Context c;
    EXPECT_EQ(c.getPixels(), nullptr) << "no size, no buffer";
    c.resize(8, 8);
    std::uint32_t* first = c.getPixels();
    ASSERT_NE(first, nullptr);
    // Pixel (1, 0) lies at index 1 whatever the stride is, so it can still be found after the
    // width changes from 8 to 4.
    c.setPixel(1, 0, 0x12345678u);
    // 4 x 4 needs 16 pixels and the 8 x 8 buffer has 64, so the same memory serves. Pointers from
    // getPixels survive a shrink, but rows now start 4 pixels apart and the clip follows the new
    // size.
    c.resize(4, 4);
    EXPECT_EQ(c.getPixels(), first);
    EXPECT_EQ(first[1], 0x12345678u) << "contents stay";
    EXPECT_EQ(c.getStride(), 4);
    expectRect(c.getClipRect(), {0, 0, 4, 4});
    // 16 x 8 needs 128 pixels, more than the 64 there are, so the buffer must grow. The old
    // contents are not carried over: index 1, written above, has to read 0 again.
    c.resize(16, 8);
    ASSERT_NE(c.getPixels(), nullptr);
    for (std::int32_t i = 0; i < 16 * 8; ++i)
        ASSERT_EQ(c.getPixels()[i], 0u) << i;

    TestLogCapture log;
    c.resize(-1, 5);
    // 2^15 x 2^15 is 2^30 pixels, or 2^32 bytes at four bytes each, one more than 32 bits can
    // hold. Like the negative width, it is refused with a log line and the former size of 16 stays
    // in force.
    c.resize(1 << 15, 1 << 15);
    EXPECT_EQ(log.countContaining("refused"), 2);
    EXPECT_EQ(c.getPixelWidth(), 16);
}

TEST(Context, SetPixelAdvancesTheVersionOncePerMark)
{
    AM_Context c;
    c.resize(4, 3);
    EXPECT_EQ(c.getPixel(0, 0), 0u) << "a fresh buffer is zeroed";
    // The mark left by earlier work is cleared first; otherwise the next write would count as part
    // of the same operation and leave the version where it was.
    c.clearOperationMark();
    const std::int32_t v = c.getVersion();
    // One step beyond each of the four sides of the 4 x 3 buffer. (4, 0) matters most: as a plain
    // index it would be 4, which is pixel (0, 1), so the loop over all 12 pixels below also proves
    // that no write wrapped into another row.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, 3}, std::pair{0, -1}})
    {
        c.setPixel(x, y, 0xFFFFFFFFu);
        EXPECT_EQ(c.getPixel(x, y), 0u);
    }
    EXPECT_EQ(c.getVersion(), v) << "writes outside change nothing";
    for (std::uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(c.getPixels()[i], 0u);
    c.setPixel(3, 2, 0xFF0000FFu);
    c.setPixel(0, 0, 0xFF00FF00u);
    // Two writes under one mark raise the version by one, not two. After clearOperationMark the
    // next noted operation raises it again, which gives v + 2 below, and a null label is stored as
    // "unknown".
    EXPECT_EQ(c.getVersion(), v + 1);
    EXPECT_STREQ(c.getOperationLabel(), "setPixel");
    EXPECT_EQ(c.getPixel(3, 2), 0xFF0000FFu);
    c.clearOperationMark();
    c.noteOperation(nullptr);
    EXPECT_EQ(c.getVersion(), v + 2);
    EXPECT_STREQ(c.getOperationLabel(), "unknown");

    // Two contexts must not show the same version, or code that compares versions alone could
    // mistake one context's contents for the other's.
    AM_Context other;
    EXPECT_NE(other.getVersion(), c.getVersion());
}

TEST(Context, BitmapAccessCreatesTheBufferAndNotesOnlyWriters)
{
    AM_Context c;
    c.resize(5, 2);
    c.clearOperationMark();
    const std::int32_t v = c.getVersion();
    AM_BitmapAccess a;
    // Mode 0 only reads, so the version stays although the call hands out the pixel pointer. Mode
    // 2 below announces writing, counts as a change, and falls back to the function's own name
    // when given no label.
    c.bitmapAccess(a, 0, "peek");
    EXPECT_NE(a.pixels, nullptr);
    EXPECT_EQ(a.width, 5);
    EXPECT_EQ(a.stride, 5);
    EXPECT_EQ(c.getVersion(), v) << "reading is not a change";
    c.bitmapAccess(a, 2, nullptr);
    EXPECT_EQ(c.getVersion(), v + 1);
    EXPECT_STREQ(c.getOperationLabel(), "bitmapAccess");
    c.setPixel(0, 0, 7);
    c.clear();
    EXPECT_EQ(c.getPixel(0, 0), 0u);
    // No mark is cleared between the bitmap access, the pixel write and the clear, and still the
    // label names the latest of them.
    EXPECT_STREQ(c.getOperationLabel(), "clear");
}

TEST(Context, SevenPushesAndPopsRestoreEveryClipAndMoreAreHarmless)
{
    AM_Context c;
    c.setScale(1.0f, 100, 100);
    const AM_Rect start = c.getClipRect();
    std::vector<AM_Rect> saved;
    // Nine pushes meet a stack of seven. Each round moves the clip's left edge by 1 and its top by
    // 2, so the saved rectangles differ and a pop that restored the wrong level would be noticed.
    for (int i = 0; i < 9; ++i)
    {
        saved.push_back(c.getClipRect());
        c.pushClip();
        c.intersectClip({static_cast<float>(i), static_cast<float>(2 * i), 90.0f - i, 80.0f - i});
    }
    EXPECT_EQ(c.getClipDepth(), 7);
    for (int i = 8; i >= 0; --i)
    {
        // The pops for i = 8 and 7 belong to pushes that found no room. They must not use up a
        // saved level: if they did, the pop for i = 6 would bring back saved[4] instead of
        // saved[6].
        c.popClip();
        if (i >= 7) continue; // pushes beyond the stack saved nothing
        SCOPED_TRACE(i);
        expectRect(c.getClipRect(), saved[static_cast<std::size_t>(i)]);
    }
    expectRect(c.getClipRect(), start);
    EXPECT_EQ(c.getClipDepth(), 0);
    // A pop with nothing saved leaves an empty clip, so unbalanced code draws nothing, and the
    // depth does not go below 0.
    c.popClip();
    expectRect(c.getClipRect(), {0, 0, 0, 0});
    EXPECT_EQ(c.getClipDepth(), 0);
}

TEST(Context, ScaleOriginAndPixelRectangles)
{
    AM_Context c;
    c.setBlendMode(5);
    // Mode 0 leaves the blend mode as it was.
    c.setBlendMode(0);
    EXPECT_EQ(c.getBlendMode(), 5);
    c.setOrigin(10.0f, 20.0f);
    AM_Rect out;
    const AM_Rect r{1.2f, 2.2f, 3.3f, 4.4f};
    // At scale 1 the origin is added and fractions stay: 1.2 + 10 = 11.2.
    c.toPixelRect(&r, out);
    expectRect(out, {11.2f, 22.2f, 3.3f, 4.4f});
    c.setScale(2.0f, 200, 100);
    expectRect(c.getClipRect(), {0, 0, 100, 50});
    // At scale 2 the result lands on whole pixels: x is (1.2 + 10) * 2 = 22.4, giving 22, and the
    // width 6.6 gives 7. The clip checked above is the 200 x 100 pixel size divided by 2 and does
    // not include the origin.
    c.toPixelRect(&r, out);
    expectRect(out, {22, 44, 7, 9});
    c.toPixelRect(nullptr, out);
    expectRect(out, {0, 0, 0, 0});
    c.setFontSize(9.0f);
    EXPECT_EQ(c.getFontPixelSize(), 18);
    c.setScale(0.0f, 10, 10);
    EXPECT_FLOAT_EQ(c.getScale(), 2.0f) << "a scale of 0 is refused";
}

TEST(Context, ColourState)
{
    TestLogCapture log;
    AM_ViewMan vm;
    auto* named = new AM_Colour(&vm, "named", 0x336699FF);
    vm.addColour(named);
    AM_Context c;
    c.setColour(nullptr);
    // RGBA32 keeps red in the top byte and alpha in the lowest, so this is opaque black, the
    // colour that stands in for null.
    EXPECT_EQ(c.getCurrentColour()->getRGBA32(), 0x000000FFu);
    c.setColour(named);
    EXPECT_EQ(c.getCurrentColour(), named);
    AM_Colour scratch;
    scratch.setRGBA32(0x11223344);
    // scratch was built without a view manager and lives on the stack, so a kept pointer could
    // dangle. The context takes its value into a colour of its own, whereas named, which the view
    // manager holds, is used by its address.
    c.setColour(&scratch);
    EXPECT_NE(c.getCurrentColour(), &scratch) << "a temporary colour is painted from a copy";
    EXPECT_EQ(c.getCurrentColour()->getRGBA32(), 0x11223344u);
    // A child element turns scratch into a gradient. As a temporary colour that is reported in the
    // log when it is set.
    scratch.add(new AM_Colour());
    c.setColour(&scratch);
    EXPECT_EQ(log.countContaining("temporary colour is gradient"), 1);

    c.setColourRGBA32(0xFF800040);
    EXPECT_EQ(c.getCurrentColour()->getRGBA32(), 0xFF800040u);
    c.setColourBlend(named, 0.0f, 0.5f);
    EXPECT_NEAR(c.getCurrentColour()->getAlpha(), 0.5f, 1e-6f);
    c.setColourAlpha(nullptr, 0.25f);
    EXPECT_NEAR(c.getCurrentColour()->getAlpha(), 0.25f, 1e-6f);

    AM_Colour tint;
    tint.setRGBAf(1, 1, 1, 1);
    c.setTintColour(&tint);
    // named has red 0x33 and blue 0x99, so the two can only come out equal if the tint took the
    // hue away.
    const AM_Colour* tinted = c.getTintedColour(named);
    EXPECT_NEAR(tinted->getRed(), tinted->getBlue(), 1e-6f) << "a full tint turns the colour grey";
    c.setTintColour(nullptr);
    EXPECT_EQ(c.getTintedColour(named)->getRGBA32(), named->getRGBA32());
}

TEST(Context, AGradientWithExtraAlphaKeepsItsStops)
{
    AM_ViewMan vm;
    auto* g = new AM_Colour(&vm, "g", 0xFF0000FF);
    for (auto [rgba, at] : {std::pair{0x00FF00FFu, 0.25f}, std::pair{0x0000FFFFu, 0.75f}})
    {
        auto* e = new AM_Colour(&vm, "e", rgba);
        e->setLocation(at);
        g->add(e);
    }
    vm.addColour(g);
    AM_Context c;
    // An alpha of 1 changes nothing, so the gradient itself is used. With 0.5 below, a copy with
    // its own stops is needed, because changing g would alter it for its other users.
    c.setColourAlpha(g, 1.0f);
    EXPECT_EQ(c.getCurrentColour(), g);
    c.setColourAlpha(g, 0.5f);
    const AM_Colour* copy = c.getCurrentColour();
    ASSERT_NE(copy, g);
    // Three elements: the gradient colour counts as one, and the two added stops follow.
    ASSERT_EQ(const_cast<AM_Colour*>(copy)->getNumElements(), 3);
    // The positions fall before the first added stop, on it, between the two, and past the last.
    // Sampling g with extra alpha 0.5 must equal sampling the copy with 1.0, so the alpha is
    // applied exactly once.
    for (float at : {0.1f, 0.25f, 0.5f, 0.9f})
    {
        AM_Colour a, b;
        a.blendFrom(g, at, 0.5f);
        b.blendFrom(copy, at, 1.0f);
        EXPECT_NEAR(a.getGreen(), b.getGreen(), 1e-6f) << at;
        EXPECT_NEAR(a.getAlpha(), b.getAlpha(), 1e-6f) << at;
    }
}

TEST(Context, TextHelpers)
{
    TextContext c;
    EXPECT_STREQ(c.fitTextMiddle("abcdef", 52.0f), "abcdef") << "fits with 8 to spare";
    // Twenty characters measure 200. With the same 8 pixels of slack the limit is 104, so ten
    // characters (100) fit and eleven (110) do not; more is kept from the front than from the end.
    EXPECT_STREQ(c.fitTextMiddle("abcdefghijklmnopqrst", 96.0f), "abcde...st");
    EXPECT_EQ(c.truncateTextFront("abcdef", 60.0f), "abcdef");
    // Here there is no slack: 80 exceeds 60, and the three dots plus the last three letters make
    // exactly 60.
    EXPECT_EQ(c.truncateTextFront("abcdefgh", 60.0f), "...fgh");
    EXPECT_EQ(c.truncateTextFront("abcdefgh", 5.0f), "...") << "too narrow even for the dots";
    EXPECT_FLOAT_EQ(c.measureTextWidth("abc"), 30.0f);
}

TEST(Context, TextBlockBreaksAtSpacesAndLineEnds)
{
    struct Case
    {
        const char* text;
        float height;
        std::vector<std::string> lines;
    };
    // 100 logical units: ten characters a line; lines of 10, drawn while they start above
    // the block's bottom less half a line.
    for (const Case& k : {Case{"one two three four", 100, {"one two", "three four"}},
                          Case{"a\r\nb\n\rc\nd", 100, {"a", "b", "c", "d"}},
                          Case{"abcdefghijklmno pq", 100, {"abcdefghijklmno", " pq"}},
                          Case{"l1\nl2\nl3\nl4", 25, {"l1", "l2"}}})
    {
        TextContext c;
        c.setScale(1.0f, 400, 400);
        // In the last case the tops are 0, 10 and 20 and the limit is 25 - 5 = 20, so "l3" at 20
        // is not drawn. It still counts towards the returned height, 10 * (2 + 1) = 30, and "l4"
        // does not. The third case shows that a word wider than the block is left whole and that
        // the space after it begins the next line.
        const float used = c.drawTextBlock(k.text, {0, 0, 100, k.height}, 0, 10.0f);
        EXPECT_EQ(c.lines, k.lines) << k.text;
        EXPECT_FLOAT_EQ(used, 10.0f * static_cast<float>(k.lines.size() + (k.height < 50 ? 1 : 0))) << k.text;
        // The clip used while drawing must be undone before the function returns.
        expectRect(c.getClipRect(), {0, 0, 400, 400});
    }
    TextContext c;
    c.drawTextBlock(std::string(300, 'x').c_str(), {0, 0, 10000, 10000}, 0, 10.0f);
    // The block has room for 1000 characters a line, so the width breaks nothing here. A line
    // holds at most 127 bytes, and text without spaces is cut there: 127 + 127 + 46 = 300.
    EXPECT_EQ(c.lines, (std::vector<std::string>{std::string(127, 'x'), std::string(127, 'x'), std::string(46, 'x')}));

    // A line that fills the line buffer before the block's width ends at its last space,
    // never inside a word (the word went on to be cut in the middle when drawn).
    std::string words;
    for (int k = 0; k < 30; ++k)
        words += "word" + std::to_string(k % 10) + " ";
    TextContext wide;
    wide.drawTextBlock(words.c_str(), {0, 0, 10000, 10000}, 0, 10.0f);
    ASSERT_EQ(wide.lines.size(), 2u);
    // 127 bytes hold 21 words of six bytes with their spaces, 126 in all, and the first letter of
    // the next word. Ending at the last space drops that letter and the space itself, which leaves
    // 21 * 6 - 1 = 125.
    EXPECT_EQ(wide.lines[0].size(), 125u) << wide.lines[0];
    std::string joined;
    for (const std::string& line : wide.lines)
        joined += line + " ";
    EXPECT_EQ(joined, words + " ") << "every word whole, in order";
}

TEST(Context, RegistriesIgnoreObjectsBeyondTheirRoom)
{
    struct Counter : iContextRegistrant
    {
        int first = 0, second = 0;
        void registeredFirst(AM_Context&, std::intptr_t, std::intptr_t) override { ++first; }
        void registeredSecond(AM_Context&, std::intptr_t, std::intptr_t) override { ++second; }
    } object;
    // The context is given the address of object, which is declared first and therefore destroyed
    // after it.
    AM_Context c;
    // The same object may be entered repeatedly. Its callback runs only for entries that found
    // room, so the counters stop at 32 and 256 with the registries, and reading index 32, one past
    // the end, gives null.
    for (int i = 0; i < 40; ++i)
        c.addToFirstRegistry(&object, i, 0);
    for (int i = 0; i < 300; ++i)
        c.addToSecondRegistry(&object, i, 0);
    EXPECT_EQ(c.getFirstRegistryCount(), 32);
    EXPECT_EQ(object.first, 32);
    EXPECT_EQ(c.getSecondRegistryCount(), 256);
    EXPECT_EQ(object.second, 256);
    EXPECT_EQ(c.getFirstRegistryEntry(32), nullptr);
    c.clearFirstRegistry();
    EXPECT_EQ(c.getFirstRegistryCount(), 0);
}

TEST(Context, FillsKeepTheClipSetBeforeTheBufferExists)
{
    AM_Context c;
    c.setScale(2.0f, 20, 20); // 10 x 10 logical units
    c.resize(20, 20);
    AM_Context lazy; // its buffer is created by the fill itself
    lazy.setScale(2.0f, 20, 20);
    lazy.resize(0, 0);
    lazy.resize(20, 20);
    for (AM_Context* ctx : {&c, &lazy})
    {
        ctx->intersectClip({2.5f, 2.0f, 5.0f, 4.0f}); // pixels 5..15 x 4..12
        ctx->setColourRGBA32(0xFFFFFFFF);
        fillLogical(*ctx, rectPoints(0, 0, 10, 10));
        // The rasterizer works in device pixels with an exclusive right edge: 2.5 * 2 = 5 and (2.5
        // + 5) * 2 = 15.
        EXPECT_EQ(ctx->getRasterizer()->clipLeft, 5);
        EXPECT_EQ(ctx->getRasterizer()->clipRight, 15);
        for (std::int32_t y = 0; y < 20; ++y)
            for (std::int32_t x = 0; x < 20; ++x)
                ASSERT_EQ(ctx->getPixel(x, y), x >= 5 && x < 15 && y >= 4 && y < 12 ? 0xFFFFFFFFu : 0u) << x << ',' << y;
        // The fill covers all 400 pixels, but only the 10 x 8 inside the clip are counted.
        EXPECT_EQ(ctx->getPixelsWritten(), 80u);
        ctx->resetPixelsWritten();
        EXPECT_EQ(ctx->getPixelsWritten(), 0u);
    }
}

TEST(ContextGolden, TranslucentDrawingStaysPremultiplied)
{
    AM_ViewMan vm;
    auto* g = new AM_Colour(&vm, "fade", 0xFFC04080);
    auto* end = new AM_Colour(&vm, "fade end", 0x2060FF20);
    end->setLocation(1.0f);
    g->add(end);
    g->setRotation(2);
    vm.addColour(g);

    AM_Context c;
    c.setScale(2.0f, 48, 32);
    c.resize(48, 32);
    c.setOrigin(1.0f, 1.0f);
    // This orange is half transparent, so the fills that follow have to blend with stored colours
    // already multiplied by alpha.
    c.setColourRGBAf(1.0f, 0.5f, 0.0f, 0.5f);
    fillLogical(c, rectPoints(1, 1, 12, 8));
    c.setColour(g);
    fillLogical(c, {{6, 3}, {21, 7.5f}, {8, 14}});
    c.setColourAlpha(g, 0.5f);
    // With the origin added, x starts at (0.25 + 1) * 2 = 2.5, halfway through a pixel, so partly
    // covered edge pixels are tested too.
    fillLogical(c, rectPoints(0.25f, 10.5f, 20, 3));
    for (std::int32_t i = 0; i < 48 * 32; ++i)
    {
        const std::uint32_t p = c.getPixels()[i];
        const std::uint32_t a = p >> 24;
        // In a premultiplied pixel no colour byte can exceed alpha.
        ASSERT_TRUE(((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a)
            << "pixel " << i << " 0x" << std::hex << p << " is not premultiplied";
    }
    // (4, 4) is the first pixel of the orange rectangle, as (1 + 1) * 2 = 4, and the later fills
    // do not reach it. Alpha 127.5 is cut to 0x7F, red is the same, and green 0.5 * 0.5 * 255 =
    // 63.75 is cut to 0x3F.
    EXPECT_EQ(c.getPixel(4, 4), 0x7F7F3F00u) << "half-transparent orange, premultiplied";
    EXPECT_TRUE(GoldenPng::matches("context_translucent", GoldenPng::fromBuffer(c.getPixels(), 48, 32, 48), 0));
}

TEST(ContextPixels, DivisionTableUndoesPremultiplication)
{
    // Alpha 0 must give 0 instead of a division by zero.
    EXPECT_EQ(unpremultiplyByte(0, 0), 0);
    for (std::uint32_t a = 1; a < 256; ++a)
        for (std::uint32_t c = 0; c <= a; ++c)
            ASSERT_EQ(unpremultiplyByte(a, c), (255 * c + c / 2) / a) << a << ' ' << c;
    EXPECT_EQ(unpremultiplyByte(100, 200), 255) << "a colour byte above alpha counts as alpha";
    for (std::uint32_t a = 1; a < 256; ++a)
        for (std::uint32_t straight = 0; straight < 256; ++straight)
        {
            // Much is lost at low alpha: with alpha 10, a straight 200 is stored as 7 and comes
            // back as 178. The allowance of 255 / 10 + 1 = 26.5 covers that gap of 22.
            const std::uint32_t premultiplied = straight * a / 255;
            // Within what the premultiplied byte can still tell apart.
            ASSERT_NEAR(static_cast<double>(unpremultiplyByte(a, premultiplied)), straight, 255.0 / a + 1) << a;
        }
}

TEST(ContextPixels, HsvOfPixelBytes)
{
    struct Case
    {
        std::uint8_t bgra[4];
        float hue, saturation, value;
    };
    for (const Case& k : {Case{{0, 0, 255, 255}, 0, 1, 1}, Case{{0, 255, 0, 9}, 120, 1, 1},
                          Case{{128, 128, 128, 200}, 0, 0, 128 / 255.0f}, Case{{255, 0, 128, 255}, 270, 1, 1}})
    {
        float h, s, v;
        // Bytes are in the order blue, green, red, alpha, and alpha plays no part: green with
        // alpha 9 still has value 1. In the last case the hue is 240 + 60 * 128 / 255, about
        // 270.1, hence the wider tolerance for hue.
        pixelToHsv(k.bgra, h, s, v);
        EXPECT_NEAR(h, k.hue, 0.3f);
        EXPECT_NEAR(s, k.saturation, 1e-5f);
        EXPECT_NEAR(v, k.value, 1e-5f);
        std::uint8_t back[4] = {1, 2, 3, 77};
        hsvToPixel(back, h, s, v);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(back[i], k.bgra[i]) << i;
        EXPECT_EQ(back[3], 77) << "alpha is not touched";
    }
    std::uint8_t grey[4] = {0, 0, 0, 0};
    // A saturation below 0 acts as 0, so the hue has no effect, and 0.5 * 255 = 127.5 rounds up to
    // 128.
    hsvToPixel(grey, 200, -1, 0.5f);
    EXPECT_EQ(grey[0], 128);
    EXPECT_EQ(grey[2], 128);
}
