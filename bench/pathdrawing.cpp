// Throughput of the vector path work behind every stroke the editor draws: outlines of a
// 1000-point polyline (butt and round caps), flattening of cubic segments, simplifying a
// 100,000-point curve, and arcs and stroked curves drawn through a context at GUI scale
// 1 and 2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/graphics/AM_PathStroker.h"

namespace
{
std::vector<vec2> wave(std::size_t n, float step)
{
    std::vector<vec2> p(n);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = {static_cast<float>(i) * step, 50.0f + 40.0f * std::sin(static_cast<float>(i) * 0.05f)};
    return p;
}

void BM_StrokeOutline(benchmark::State& state)
{
    const std::vector<vec2> line = wave(1000, 0.5f);
    AM_PathStroker stroker;
    stroker.capStyle = static_cast<std::int32_t>(state.range(0));
    std::vector<vec2> out;
    for (auto _ : state)
    {
        stroker.outlinePolyline(line.data(), static_cast<std::int32_t>(line.size()), out, 3.0f, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrokeOutline)->Arg(AM_PathStroker::kCapButt)->Arg(AM_PathStroker::kCapRound)->ArgName("cap");

void BM_FlattenCubic(benchmark::State& state)
{
    const BezierSegment s{{0, 0}, {30, 80}, {70, -80}, {100, 0}};
    std::vector<vec2> out;
    out.reserve(512);
    for (auto _ : state)
    {
        out.clear();
        flattenCubic(out, s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlattenCubic);

void BM_SimplifyPolyline(benchmark::State& state)
{
    const std::vector<vec2> source = wave(100000, 0.01f);
    std::vector<vec2> p;
    for (auto _ : state)
    {
        p = source;
        std::int32_t w = 0;
        simplifyPolyline(p, 0.125f, 0, static_cast<std::int32_t>(p.size()) - 1, w);
        benchmark::DoNotOptimize(w);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimplifyPolyline)->Unit(benchmark::kMillisecond);

// A context of w x h logical units at the benchmark's scale, painting in one colour.
void setUp(AM_Context& c, const benchmark::State& state, float w, float h, std::uint32_t rgba)
{
    const float scale = static_cast<float>(state.range(0));
    c.resize(static_cast<std::int32_t>(w * scale), static_cast<std::int32_t>(h * scale));
    c.setScale(scale, c.getPixelWidth(), c.getPixelHeight());
    c.setColourRGBA32(rgba);
}

void BM_DrawArc(benchmark::State& state)
{
    AM_Context c;
    setUp(c, state, 64, 64, 0x3080ffffu);
    for (auto _ : state)
        c.drawArc({32, 32}, 20, 26, -135, 135, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawArc)->Arg(1)->Arg(2)->ArgName("scale");

void BM_StrokeCurve(benchmark::State& state)
{
    AM_Context c;
    setUp(c, state, 200, 100, 0xffa040ffu);
    std::vector<BezierSegment> curve;
    for (auto _ : state)
    {
        curve = {{{5, 50}, {50, -30}, {100, 130}, {150, 50}}, {{150, 50}, {170, 20}, {185, 30}, {195, 60}}};
        c.strokeCurve(curve, 2.0f, false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrokeCurve)->Arg(1)->Arg(2)->ArgName("scale");
} // namespace
