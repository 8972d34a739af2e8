#include "AM_View/Cairo/AM_DX2D_Primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/AM_View/Cairo/DXTestHost.h"

namespace
{
AM_Colour solid(std::uint32_t rgba)
{
    AM_Colour c;
    c.setRGBA32(rgba);
    return c;
}

// A gradient element of the colour and location, the gradient's last.
void addElement(AM_Colour& gradient, std::uint32_t rgba, float location)
{
    auto* e = new AM_Colour();
    e->setRGBA32(rgba);
    e->setLocation(location);
    gradient.add(e);
}
} // namespace

TEST(DXPrimitives, PathOfSeparatorsDrawsNothingAndAnswersYes)
{
    DXTestHost host;
    const AM_Colour white = solid(0xFFFFFFFFu);
    const vec2 separators[] = {kBreakMarker, kBreakMarker, kBreakMarker};
    EXPECT_TRUE(drawPath(host, separators, 3, 1.0f, true, true, &white));
    EXPECT_TRUE(drawPath(host, separators, 0, 1.0f, true, true, &white));
    EXPECT_FALSE(drawPath(host, separators, 3, 1.0f, true, true, nullptr)); // no colour
    host.failBegin = true;
    const vec2 square[] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    EXPECT_FALSE(drawPath(host, square, 4, 1.0f, true, true, &white));
    host.finish();
    EXPECT_EQ(host.calls().fillGeometry + host.calls().fillRectangle + host.calls().pushClip, 0u);
    EXPECT_TRUE(host.dirty.empty());
}

// One figure that is a rectangle is one rectangle call; the same corners as two figures
// go through geometry. Duplicates are dropped before a figure is judged.
TEST(DXPrimitives, RectangleShortcutAndFigureSizes)
{
    const AM_Colour white = solid(0xFFFFFFFFu);
    const struct
    {
        const char* name;
        std::vector<vec2> points;
        bool fill;
        std::uint32_t rectangles, geometries;
    } cases[] = {
        {"closed five-point rectangle", {{2, 2}, {20, 2}, {20, 12}, {2, 12}, {2.5f, 2.5f}}, true, 1, 0},
        {"stroked rectangle", {{2, 2}, {20, 2}, {20, 12}, {2, 12}}, false, 1, 0},
        {"two figures", {{2, 2}, {20, 2}, {20, 12}, kBreakMarker, {20, 12}, {2, 12}, {2, 2}}, true, 0, 1},
        {"two figures stroked", {{2, 2}, {20, 2}, kBreakMarker, {20, 12}, {2, 12}}, false, 0, 1},
        {"triangle after a duplicate", {{2, 2}, {20, 2}, {20, 2.001f}, {2, 12}}, true, 0, 1},
        {"two points do not fill", {{2, 2}, {20, 12}}, true, 0, 0},
    };
    for (const auto& c : cases)
    {
        DXTestHost host;
        EXPECT_TRUE(drawPath(host, c.points.data(), c.points.size(), 1.0f, true, c.fill, &white)) << c.name;
        host.finish();
        const auto& k = host.calls();
        EXPECT_EQ(k.fillRectangle + k.drawRectangle, c.rectangles) << c.name;
        EXPECT_EQ(k.fillGeometry + k.drawGeometry, c.geometries) << c.name;
        EXPECT_EQ(k.pushClip, k.popClip) << c.name;
    }
}

TEST(DXPrimitives, RectangleFillCoversItsPixelsAndReportsThemDirty)
{
    DXTestHost host(32, 32);
    host.mapping.tx = 4;
    host.mapping.bx = 2;
    host.mapping.s = 2.0f;
    host.mapping.clip = {0, 0, 16, 16};
    const AM_Colour red = solid(0xFF0000FFu);
    const vec2 rect[] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    ASSERT_TRUE(drawPath(host, rect, 4, 1.0f, true, true, &red));
    host.finish();
    // Logical (0..4, 0..3) at origin 4, bounds 2, scale 2: device (4..12, 0..6).
    EXPECT_EQ(host.at(4, 0), 0xFFFF0000u);
    EXPECT_EQ(host.at(11, 5), 0xFFFF0000u);
    EXPECT_EQ(host.at(3, 0), 0u);
    EXPECT_EQ(host.at(12, 0), 0u);
    EXPECT_EQ(host.at(4, 6), 0u);
    ASSERT_EQ(host.dirty.size(), 1u);
    EXPECT_FLOAT_EQ(host.dirty[0].x, 4);
    EXPECT_FLOAT_EQ(host.dirty[0].width, 8);
    EXPECT_FLOAT_EQ(host.dirty[0].height, 6);
}

TEST(DXPrimitives, RoundedRectangleIsRecognised)
{
    // Eight points, two per corner, of a 20 x 10 box with radii 3 and 2.
    const std::vector<d2d::D2D1_POINT_2F> good = {{0, 2}, {3, 0}, {17, 0}, {20, 2}, {20, 8}, {17, 10}, {3, 10}, {0, 8}};
    d2d::D2D1_ROUNDED_RECT r;
    ASSERT_TRUE(detectRoundedRectangle(good, r));
    EXPECT_FLOAT_EQ(r.radiusX, 3);
    EXPECT_FLOAT_EQ(r.radiusY, 2);
    EXPECT_FLOAT_EQ(r.rect.right, 20);
    auto skewed = good;
    skewed[5].x = 12;
    EXPECT_FALSE(detectRoundedRectangle(skewed, r));
    auto seven = good;
    seven.pop_back();
    EXPECT_FALSE(detectRoundedRectangle(seven, r));
    d2d::D2D1_RECT_F box;
    EXPECT_FALSE(detectRectangle({{0, 0}, {10, 0}, {10, 10}, {5, 10}}, box)); // a corner missed
    EXPECT_FALSE(detectRectangle({{0, 0}, {0.4f, 0}, {0.4f, 10}, {0, 10}}, box)); // too thin
    EXPECT_FALSE(detectRectangle({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}}, box)); // fifth point elsewhere
}

// A path drawn again unchanged creates no new geometry, layout or format.
TEST(DXPrimitives, UnchangedRedrawCreatesNoNewObjects)
{
    DXTestHost host;
    const AM_Colour white = solid(0xFFFFFFFFu);
    const vec2 star[] = {{10, 2}, {14, 20}, {2, 8}, {18, 8}, {6, 20}};
    AM_DXPaintRecord text;
    text.kind = AM_DXPaintRecord::kText;
    text.clip = {0, 0, 64, 64};
    text.rect = {0, 30, 64, 20};
    text.text = "Filter";
    auto frame = [&]
    {
        EXPECT_TRUE(drawPath(host, star, 5, 1.0f, true, true, &white));
        EXPECT_TRUE(drawPaintRecord(host, text));
        host.finish();
    };
    frame();
    ASSERT_TRUE(host.state.dwrite);
    const auto geometries = host.state.factory->geometriesCreated();
    const auto layouts = host.state.dwrite->layoutsCreated();
    const auto formats = host.state.dwrite->formatsCreated();
    EXPECT_EQ(geometries, 1u);
    frame();
    frame();
    EXPECT_EQ(host.state.factory->geometriesCreated(), geometries);
    EXPECT_EQ(host.state.dwrite->layoutsCreated(), layouts);
    EXPECT_EQ(host.state.dwrite->formatsCreated(), formats);
    // Moving the drawing origin makes a new geometry (its device points changed).
    host.mapping.tx = 3;
    frame();
    EXPECT_EQ(host.state.factory->geometriesCreated(), geometries + 1);
}

TEST(DXPrimitives, LongTextIsShortenedInTheMiddle)
{
    DXTestHost host;
    const char* text = "Oscillator Two Wavetable Position";
    const AM_DXLayoutEntry* whole = layoutText(host, text, 12.0f);
    ASSERT_NE(whole, nullptr);
    const float width = whole->width;
    ASSERT_GT(width, 100.0f);
    const std::size_t bytes = std::strlen(text);

    const float box = width / 2.0f;
    const AM_DXFitResult fit = fitTextLayout(host, text, box, 12.0f);
    ASSERT_TRUE(fit.ok);
    ASSERT_NE(fit.layout, nullptr);
    const std::string_view shortened = fit.layout->layout->GetText();
    EXPECT_EQ(shortened.size(), std::size_t(std::trunc(box / (width - 8.0f) * float(bytes))));
    EXPECT_NE(shortened.find("..."), std::string_view::npos);
    EXPECT_EQ(shortened.substr(0, 3), "Osc");

    // Within the 8-pixel allowance the text stays whole.
    const AM_DXFitResult whole2 = fitTextLayout(host, text, width - 7.0f, 12.0f);
    EXPECT_EQ(whole2.layout, whole);
    // A box too small for a single byte: nothing to draw, still a success.
    const AM_DXFitResult none = fitTextLayout(host, text, 0.5f, 12.0f);
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.layout, nullptr);
    EXPECT_TRUE(fitTextLayout(host, "", 10.0f, 12.0f).ok);
}

TEST(DXPrimitives, TextIsPlacedByAlignmentInsideItsBox)
{
    for (int align = 0; align < 3; ++align)
    {
        DXTestHost host(128, 32);
        AM_DXPaintRecord r;
        r.kind = AM_DXPaintRecord::kText;
        r.clip = {0, 0, 128, 32};
        r.rect = {8, 4, 112, 24};
        r.textSize = 14.0f;
        r.horizontalAlign = align;
        r.verticalCentre = 1;
        r.text = "Mix";
        ASSERT_TRUE(drawPaintRecord(host, r));
        host.finish();
        int left = 128, right = -1;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 128; ++x)
                if (host.at(x, y) >> 24)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << align;
        const float inkCentre = (left + right) / 2.0f;
        const float expected[3] = {8 + 12, 64, 120 - 12};
        EXPECT_NEAR(inkCentre, expected[align], 12) << align;
        EXPECT_GE(left, 8);
        EXPECT_LE(right, 120);
    }
}

// A gradient whose own colour and first element share location 0: the colour's own
// evaluation takes the gradient's colour just above 0, and the device stops must too.
TEST(DXPrimitives, StopsAtOneLocationGiveWhatTheColourItselfGives)
{
    AM_Colour gradient = solid(0x102030FFu);
    addElement(gradient, 0xF0E0D0FFu, 0.0f);
    addElement(gradient, 0x000000FFu, 1.0f);
    AM_Colour evaluated;
    evaluated.blendFrom(&gradient, 0.01f, 1.0f);
    const auto stops = AM_DXGradientStops(gradient);
    ASSERT_EQ(stops.size(), 3u);
    // A stop list takes the last stop at a position for what lies above it.
    EXPECT_NEAR(stops[1].color.r, evaluated.getRed(), 0.02f);
    EXPECT_NEAR(stops[1].color.g, evaluated.getGreen(), 0.02f);
    EXPECT_EQ(stops[2].position, 1.0f);
}

TEST(DXPrimitives, GradientFillsAndSingleStops)
{
    AM_Colour gradient = solid(0x000000FFu);
    addElement(gradient, 0xFFFFFFFFu, 1.0f);
    const auto stops = AM_DXGradientStops(gradient);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].position, 0.0f);
    EXPECT_EQ(stops[1].color.r, 1.0f);

    DXTestHost host(32, 4);
    AM_DXPaintRecord r;
    r.clip = {0, 0, 32, 4};
    r.rect = {0, 0, 32, 4};
    r.gradientStart = {0, 0};
    r.gradientEnd = {32, 0};
    r.stops = stops;
    ASSERT_TRUE(drawPaintRecord(host, r));
    host.finish();
    EXPECT_LT(host.at(0, 0) & 0xFF, 16u);
    EXPECT_GT(host.at(31, 0) & 0xFF, 240u);

    // One stop: the record's own colour, solid.
    DXTestHost single(8, 4);
    r.stops.resize(1);
    r.rect = {0, 0, 8, 4};
    r.clip = {0, 0, 8, 4};
    r.colour[0] = 0;
    r.colour[1] = 1;
    r.colour[2] = 0;
    ASSERT_TRUE(drawPaintRecord(single, r));
    single.finish();
    EXPECT_EQ(single.at(7, 3), 0xFF00FF00u);
}

TEST(DXPrimitives, LinesReportTheirGrownBox)
{
    DXTestHost host;
    AM_DXPaintRecord r;
    r.kind = AM_DXPaintRecord::kLine;
    r.clip = {0, 0, 64, 64};
    r.lineStart = {10, 10};
    r.lineEnd = {30, 10};
    r.width = 4.0f;
    ASSERT_TRUE(drawPaintRecord(host, r));
    host.finish();
    ASSERT_EQ(host.dirty.size(), 1u);
    // g = max(4, 1) / 2 + 1 = 3 on every side.
    EXPECT_FLOAT_EQ(host.dirty[0].x, 7);
    EXPECT_FLOAT_EQ(host.dirty[0].y, 7);
    EXPECT_FLOAT_EQ(host.dirty[0].width, 26);
    EXPECT_FLOAT_EQ(host.dirty[0].height, 6);
    EXPECT_EQ(host.at(20, 9), 0xFF000000u);
    EXPECT_EQ(host.at(20, 13), 0u);
    // Outside the clip: nothing reported, nothing drawn.
    DXTestHost clipped;
    r.clip = {40, 40, 10, 10};
    ASSERT_TRUE(drawPaintRecord(clipped, r));
    clipped.finish();
    EXPECT_TRUE(clipped.dirty.empty());
    EXPECT_EQ(clipped.at(20, 10), 0u);
}

TEST(DXPrimitives, ArcPolygonSegmentCounts)
{
    // Segments: trunc(2 r |sweep| 1.3) limited to 8..512 per arc; a pie adds its centre
    // vertex twice, a ring's inner arc loses its two end points to the joins.
    const struct
    {
        float inner, outer, start, end;
    } cases[] = {
        {0.0f, 1.0f, 0.0f, 90.0f}, {0.0f, 100.0f, 0.0f, 360.0f}, {90.0f, 100.0f, 0.0f, 360.0f},
        {0.005f, 10.0f, 0.0f, 180.0f}, {3.0f, 4.0f, 45.0f, 100.0f},
    };
    for (const auto& c : cases)
    {
        const auto p = arcPolygon({50, 50}, c.inner, c.outer, c.start, c.end, true, 1.0f);
        const double sweep = (c.end - c.start) * 3.1415927 / 180.0;
        const std::size_t outerN = std::size_t(std::clamp(std::trunc(2.0 * c.outer * sweep * 1.3), 8.0, 512.0));
        const std::size_t innerN = std::size_t(std::clamp(std::trunc(2.0 * c.inner * sweep * 1.3), 8.0, 512.0));
        const std::size_t expected = c.inner >= 0.01f ? outerN + innerN : outerN + 2;
        EXPECT_EQ(p.size(), expected) << c.inner << " " << c.outer;
    }
    EXPECT_EQ(arcPolygon({0, 0}, 0, 1, 0, 90, true, 1).size(), 10u);
    EXPECT_EQ(arcPolygon({0, 0}, 0, 100, 0, 360, true, 1).size(), 514u);
    // 0 points up and angles grow clockwise: 90 degrees is to the right.
    const auto quarter = arcPolygon({0, 0}, 0, 10, 0, 90, true, 1);
    EXPECT_NEAR(quarter[1].y, -10, 1e-4);
    EXPECT_NEAR(quarter[quarter.size() - 2].x, 10, 1e-4);
    // A half disc's centre vertex moves 0.75 device pixels away from the arc.
    const auto half = arcPolygon({0, 0}, 0, 10, 0, 180, true, 2.0f);
    EXPECT_NEAR(half[0].x, -0.375f, 1e-4);
    // Angles far apart or not numbers end at once instead of turning for ever.
    EXPECT_LE(arcPolygon({0, 0}, 0, 10, 0, 1e30f, true, 1).size(), 514u);
    EXPECT_TRUE(arcPolygon({0, 0}, 0, 10, 0, std::nanf(""), true, 1).empty());
    // Counter-clockwise sweeps run the other way round.
    const auto back = arcPolygon({0, 0}, 0, 10, 90, 0, false, 1);
    EXPECT_NEAR(back[1].x, 10, 1e-4);
    EXPECT_NEAR(back[back.size() - 2].y, -10, 1e-4);
}

TEST(DXPrimitives, BitmapsAreDrawnRoundedAndRotated)
{
    DXTestHost host(32, 32);
    ASSERT_TRUE(host.beginNativeDrawing());
    std::vector<std::uint32_t> px(8 * 4, 0xFFFF0000u);
    auto bitmap = createBitmapFromPixels(host.state.currentTarget.get(), px.data(), 8, 4, 32);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(drawGraphicBitmap(host, nullptr, {0, 0, 8, 4}, 0, 1));
    ASSERT_TRUE(drawGraphicBitmap(host, bitmap.get(), {2.3f, 2.6f, 8, 4}, 0, 1));
    host.finish();
    EXPECT_EQ(host.at(2, 3), 0xFFFF0000u);
    EXPECT_EQ(host.at(9, 6), 0xFFFF0000u);
    EXPECT_EQ(host.at(2, 2), 0u);
    EXPECT_EQ(host.at(10, 3), 0u);

    DXTestHost turned(32, 32);
    ASSERT_TRUE(turned.beginNativeDrawing());
    bitmap = createBitmapFromPixels(turned.state.currentTarget.get(), px.data(), 8, 4, 32);
    ASSERT_TRUE(drawGraphicBitmap(turned, bitmap.get(), {12, 14, 8, 4}, 90, 1));
    turned.finish();
    // Standing up about the centre (16, 16): x 14..18, y 12..20.
    EXPECT_EQ(turned.at(15, 12), 0xFFFF0000u);
    EXPECT_EQ(turned.at(16, 19), 0xFFFF0000u);
    EXPECT_EQ(turned.at(12, 16), 0u);
    ASSERT_EQ(turned.dirty.size(), 1u);
    EXPECT_NEAR(turned.dirty[0].width, 2 * (std::sqrt(80.0f) / 2 + 1), 1e-4);
    // The target's transform is back as it was.
    d2d::D2D1_MATRIX_3X2_F m;
    turned.target->GetTransform(&m);
    EXPECT_EQ(m.m12, 0.0f);
}
