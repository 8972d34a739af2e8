// Fills per second of the software path rasterizer for the paths the editor fills most:
// a knob ring, a rounded rectangle, the outline of a long polyline and a window-sized
// rectangle, each with a solid colour and with a two-stop gradient, at GUI scale 1 and 2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_PathRasterizer.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace
{
enum Shape
{
    kKnobRing,
    kRoundedRect,
    kPolylineOutline,
    kWindowRect,
};

void arc(std::vector<vec2>& p, float cx, float cy, float r, float from, float to, int steps)
{
    for (int i = 0; i <= steps; ++i)
    {
        const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

// Paths in logical units; `s` is the GUI scale.
std::vector<vec2> makePath(Shape shape, float s)
{
    std::vector<vec2> p;
    constexpr float pi = std::numbers::pi_v<float>;
    switch (shape)
    {
    case kKnobRing: // outer circle and, turning the other way, the inner one
        arc(p, 30 * s, 30 * s, 24 * s, 0, 2 * pi, 96);
        p.push_back(kBreakMarker);
        arc(p, 30 * s, 30 * s, 18 * s, 2 * pi, 0, 72);
        break;
    case kRoundedRect:
    {
        const float x = 4 * s, y = 4 * s, w = 200 * s, h = 40 * s, r = 8 * s;
        arc(p, x + w - r, y + r, r, -pi / 2, 0, 12);
        arc(p, x + w - r, y + h - r, r, 0, pi / 2, 12);
        arc(p, x + r, y + h - r, r, pi / 2, pi, 12);
        arc(p, x + r, y + r, r, pi, 1.5f * pi, 12);
        break;
    }
    case kPolylineOutline: // a 1000-point wave stroked 2 units wide: along the top, back along the bottom
    {
        for (int i = 0; i < 1000; ++i)
            p.push_back({(4 + i * 0.8f) * s, (60 + 40 * std::sin(i * 0.05f)) * s - s});
        for (int i = 999; i >= 0; --i)
            p.push_back({(4 + i * 0.8f) * s, (60 + 40 * std::sin(i * 0.05f)) * s + s});
        break;
    }
    case kWindowRect:
        p = {{0, 0}, {0, 800 * s}, {1200 * s, 800 * s}, {1200 * s, 0}};
        break;
    }
    return p;
}

void fill(benchmark::State& state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    const bool gradient = state.range(1) != 0;
    const auto scale = static_cast<float>(state.range(2));
    const std::int32_t width = static_cast<std::int32_t>(1200 * scale);
    const std::int32_t height = static_cast<std::int32_t>(800 * scale);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF202020u);

    AM_ViewMan vm;
    auto* colour = new AM_Colour(&vm, "fill", 0xE08030FF);
    if (gradient)
    {
        auto* end = new AM_Colour(&vm, "fill end", 0x3080E0C0);
        end->setLocation(1.0f);
        colour->add(end);
        colour->setRotation(2);
    }
    vm.addColour(colour);

    AM_PathRasterizer r;
    r.pixels = pixels.data();
    r.stride = width * 4;
    r.clipRight = width;
    r.clipBottom = height;
    r.colour = colour;
    r.shading = gradient ? AM_PathRasterizer::kLinearGradient : AM_PathRasterizer::kSolid;
    const std::vector<vec2> path = makePath(shape, scale);
    for (auto _ : state)
    {
        softwareFillPath(r, path);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations()); // items per second: fills per second
    state.counters["pixels_per_fill"] =
        static_cast<double>(r.pixelsWritten) / static_cast<double>(state.iterations());
}

BENCHMARK(fill)
    ->ArgNames({"shape", "gradient", "scale"})
    ->ArgsProduct({{kKnobRing, kRoundedRect, kPolylineOutline, kWindowRect}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);
} // namespace
