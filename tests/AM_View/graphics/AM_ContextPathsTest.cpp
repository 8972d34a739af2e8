#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"

namespace
{
struct Canvas
{
    AM_Context c;
    explicit Canvas(std::int32_t w = 40, std::int32_t h = 40, float scale = 1.0f)
    {
        c.resize(w, h);
        c.setScale(scale, w, h);
        c.setColourRGBA32(0xffffffffu);
    }
    std::uint32_t alpha(std::int32_t x, std::int32_t y) { return c.getPixel(x, y) >> 24; }
    std::int32_t covered()
    {
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
            for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
                n += c.getPixel(x, y) != 0;
        return n;
    }
    // The summed coverage of the buffer in pixels.
    double area()
    {
        double a = 0;
        for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
            for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
                a += alpha(x, y) / 255.0;
        return a;
    }
};
// A two-stop gradient from 0xRRGGBBAA to 0xRRGGBBAA, owned by the view manager.
AM_Colour& ramp(AM_ViewMan& vm, std::uint32_t from, std::uint32_t to)
{
    auto* g = new AM_Colour(&vm, nullptr, from);
    auto* e = new AM_Colour(&vm, nullptr, to);
    e->setLocation(1.0f);
    g->add(e);
    vm.addColour(g);
    return *g;
}
} // namespace

TEST(ContextPaths, DegenerateShapesDrawNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(AM_Context&)> draw;
        bool draws;
    } cases[] = {
        {"line 0.19",
         [](AM_Context& c) {
             c.drawLine({10, 10}, {10.19f, 10}, 2);
         },
         false},
        {"line 0.25",
         [](AM_Context& c) {
             c.drawLine({10, 10}, {10.25f, 10}, 2);
         },
         true},
        {"rect width 0.05",
         [](AM_Context& c) {
             c.fillRect({5, 5, 0.05f, 10});
         },
         false},
        {"rect height 0.005",
         [](AM_Context& c) {
             c.fillRect({5, 5, 10, 0.005f});
         },
         false},
        {"rect 0.2 by 0.02",
         [](AM_Context& c) {
             c.fillRect({5, 5, 0.2f, 0.02f});
         },
         true},
        {"circle radius 0.1",
         [](AM_Context& c) {
             c.strokeCircle({20, 20}, 0.1f, 1);
         },
         false},
        {"two fill points",
         [](AM_Context& c)
         {
             const vec2 p[2] = {{0, 0}, {9, 9}};
             c.fillPoints(p, 2, nullptr);
         },
         false},
        {"circle of no radius",
         [](AM_Context& c) {
             c.fillCircle({20, 20}, std::nanf(""));
         },
         false},
        // a billion degrees: the wrap to the start's turn must not count turn by turn
        {"arc of many turns",
         [](AM_Context& c) {
             c.drawArc({20, 20}, 5, 15, 0, -1e9f, true);
         },
         true},
        {"one stroke point",
         [](AM_Context& c)
         {
             const vec2 p[1] = {{5, 5}};
             c.strokePoints(p, 1, 3, false);
         },
         false},
    };
    for (const Case& k : cases)
    {
        Canvas v;
        k.draw(v.c);
        // A sliver of 0.004 square pixels is simplified away: what counts is that the
        // shape went on to be filled.
        if (k.draws)
        {
            EXPECT_NE(std::string(v.c.getOperationLabel()), "resize") << k.what;
        }
        else
        {
            EXPECT_EQ(v.c.getPointsDrawn(), 0u) << k.what;
            EXPECT_EQ(v.covered(), 0) << k.what;
        }
    }
}

TEST(ContextPaths, StrokeShapesCoverTheirAreas)
{
    struct Case
    {
        const char* what;
        std::function<void(AM_Context&)> draw;
        double area;
        double edgeLength = 0.0; // partial pixels along it weigh a little more
    } cases[] = {
        // radius 2, width 3: a filled disc of radius 3.5
        {"thick circle",
         [](AM_Context& c) {
             c.strokeCircle({20, 20}, 2, 3);
         },
         3.14159 * 3.5 * 3.5},
        // 4 x 4 with width 6: the rectangle grown by 3, 10 x 10
        {"thick rect",
         [](AM_Context& c) {
             c.strokeRect({15, 15, 4, 4}, 6);
         },
         100.0},
        {"thin rect ring",
         [](AM_Context& c) {
             c.strokeRect({10, 10, 20, 10}, 2);
         },
         22.0 * 12.0 - 18.0 * 8.0},
        {"ring",
         [](AM_Context& c) {
             c.strokeCircle({20, 20}, 10, 2);
         },
         3.14159 * (11 * 11 - 9 * 9), 2 * 3.14159 * 20},
        {"line",
         [](AM_Context& c) {
             c.drawLine({5, 20}, {35, 20}, 4);
         },
         120.0},
        {"rect",
         [](AM_Context& c) {
             c.fillRect({2, 3, 10, 7});
         },
         70.0},
        {"disc",
         [](AM_Context& c) {
             c.fillCircle({20, 20}, 12);
         },
         3.14159 * 144},
        // a half ring between radii 5 and 15: the rest of the circle stays empty
        {"arc",
         [](AM_Context& c) {
             c.drawArc({20, 20}, 5, 15, 0, 180, true);
         },
         3.14159 * (225 - 25) / 2},
        {"full arc",
         [](AM_Context& c) {
             c.drawArc({20, 20}, 0, 10, 0, 360, true);
         },
         3.14159 * 100},
    };
    for (const Case& k : cases)
    {
        Canvas v;
        k.draw(v.c);
        // The coverage weight bends partial pixels upward a little: a few per cent.
        EXPECT_NEAR(v.area(), k.area, k.area * 0.05 + k.edgeLength * 0.12 + 2.0) << k.what;
    }
    // The clockwise half from 0 (up) to 180 lies right of the centre.
    Canvas v;
    v.c.drawArc({20, 20}, 5, 15, 0, 180, true);
    EXPECT_EQ(v.alpha(30, 20), 255u);
    EXPECT_EQ(v.alpha(10, 20), 0u);
}

// Strokes thinner than a device pixel are drawn one pixel wide, as the device renderers
// draw them, at scale 1 and below: at their own width they would show a fraction of their
// colour. Wider strokes keep their width. The straight ones lie on pixel centres, so their
// pixels are covered whole.
TEST(ContextPaths, ThinStrokesAreAtLeastOnePixelWide)
{
    struct Case
    {
        const char* what;
        float scale;
        std::function<void(AM_Context&)> draw;
        double area;         // device pixels
        double share = 0.05; // of the area: partial pixels weigh a little more
    } cases[] = {
        {"line 0.3", 1.0f,
         [](AM_Context& c) {
             c.drawLine({5, 20.5f}, {35, 20.5f}, 0.3f);
         },
         30.0},
        {"line 1 at scale 0.5", 0.5f,
         [](AM_Context& c) {
             c.drawLine({10, 41}, {70, 41}, 1.0f);
         },
         30.0},
        {"open polyline 0.25", 1.0f,
         [](AM_Context& c)
         {
             const vec2 p[3] = {{5, 10.5f}, {35.5f, 10.5f}, {35.5f, 30}};
             c.strokePoints(p, 3, 0.25f, false);
         },
         31.0 + 19.0},
        {"curve 0.4", 1.0f,
         [](AM_Context& c)
         {
             std::vector<BezierSegment> s(1);
             s[0].p0 = {5, 20.5f};
             s[0].p1 = {15, 20.5f};
             s[0].p2 = {25, 20.5f};
             s[0].p3 = {35, 20.5f};
             c.strokeCurve(s, 0.4f, false);
         },
         30.0},
        {"frame 0.5 at scale 0.5", 0.5f,
         [](AM_Context& c) {
             c.strokeRect({21, 21, 40, 20}, 0.5f);
         },
         21.0 * 11.0 - 19.0 * 9.0},
        // every pixel of a one-pixel ring is a partial one
        {"ring 0.2", 1.0f,
         [](AM_Context& c) {
             c.strokeCircle({20, 20}, 10, 0.2f);
         },
         2 * 3.14159 * 10, 0.3},
        {"line 4 at scale 0.5", 0.5f,
         [](AM_Context& c) {
             c.drawLine({10, 40}, {70, 40}, 4.0f);
         },
         60.0},
    };
    for (const Case& k : cases)
    {
        Canvas v(40, 40, k.scale);
        k.draw(v.c);
        EXPECT_NEAR(v.area(), k.area, k.area * k.share + 1.0) << k.what;
    }
}

TEST(ContextPaths, CurvesDrawUnlessPlainlyTransparent)
{
    AM_ViewMan vm;
    AM_Colour clear(nullptr, "clear", 0x00000000u);
    AM_Colour& gradient = ramp(vm, 0xff000000u, 0x00ff00ffu);
    struct Case
    {
        const AM_Colour* colour;
        bool draws;
    } cases[] = {{&clear, false}, {&gradient, true}};
    for (const Case& k : cases)
    {
        Canvas v;
        v.c.setColour(k.colour);
        std::vector<BezierSegment> s{{{5, 20}, {15, 0}, {25, 40}, {35, 20}}};
        const std::uint32_t before = v.c.getPointsDrawn();
        v.c.strokeCurve(s, 3, false);
        EXPECT_EQ(v.c.getPointsDrawn() > before, k.draws);
    }
    // A filled curve closes itself: a half disc of radius 10.
    Canvas v;
    std::vector<BezierSegment> half;
    appendArc(half, {20, 20}, {30, 20}, 180.0f);
    v.c.fillCurve(half);
    EXPECT_NEAR(v.area(), 3.14159 * 50, 8.0);
}

TEST(ContextPaths, PointPreparationDropsRepeats)
{
    Canvas v;
    const vec2 twice[6] = {{5, 5}, {5, 5}, {30, 5}, {30, 5}, {5, 30}, {5, 30}};
    v.c.fillPoints(twice, 6, nullptr);
    EXPECT_EQ(v.c.getPointsDrawn(), 3u);
    EXPECT_EQ(v.c.getPointsDropped(), 3u);

    TestLogCapture log;
    AM_Context none;
    std::vector<vec2> tri{{0, 0}, {5, 0}, {0, 5}};
    none.fillPath(tri);
    EXPECT_EQ(log.countContaining("Context should override"), 1);
}

TEST(ContextPathsGolden, PanelAtScaleOneAndTwo)
{
    GoldenPng::expectDrawnAtScales("context_paths", 64, 64, 3,
                                   [&](AM_Context& c, std::int32_t)
                                   {
                                       AM_ViewMan vm;
                                       AM_Colour& gradient = ramp(vm, 0x2080ffffu, 0xff8020ffu);
                                       c.setColourRGBA32(0xe0e0e0ffu);
                                       c.drawLine({4, 4}, {60, 10}, 1.5f);
                                       const vec2 zig[5] = {{4, 16}, {14, 26}, {24, 14}, {34, 28}, {44, 16}};
                                       c.strokePoints(zig, 5, 3.0f, false);
                                       c.setColourRGBA32(0xff404080u);
                                       c.strokeCircle({50, 40}, 9, 2.5f);
                                       c.setColour(&gradient);
                                       c.drawArc({18, 46}, 7, 13, -120, 120, true);
                                       c.setColourRGBA32(0x40ff40ffu);
                                       std::vector<BezierSegment> s{{{4, 60}, {20, 30}, {40, 70}, {60, 52}}};
                                       c.strokeCurve(s, 2.0f, false);
                                       c.strokeRect({30, 30, 10, 6}, 1.0f);
                                   });
}
