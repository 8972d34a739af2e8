// The generic EQ view's band work per draw: six band curves built from prepared frames and
// summed, and six fallback shapes, at the design width and at four times it.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AM_View/Controls/AM_GenericEQ_BandCurve.h"
#include "AM_View/Controls/AM_GenericEQ_Layout.h"
#include "AM_View/Controls/AM_GenericEQ_Shapes.h"

namespace
{
UnoSpline::Array frame(float shoulder)
{
    UnoSpline::Array a;
    const float xy[][2] = {{0, 0},    {0.2f, shoulder * 0.5f}, {0.35f, shoulder},
                           {0.5f, 1}, {0.65f, shoulder},       {0.8f, shoulder * 0.5f},
                           {1, 0}};
    for (const auto& p : xy)
    {
        UnoSpline::Point pt;
        pt.x = p[0];
        pt.y = p[1];
        a.insertPoint(pt, -1);
    }
    return a;
}

const std::int32_t kKinds[6] = {LowShelf, Peak, Peak, Peak, Peak, HighShelf};

void SixBandsFromFrames(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    std::vector<UnoSpline::Array> raw;
    for (int i = 0; i < 11; ++i)
        raw.push_back(frame(0.1f + 0.08f * static_cast<float>(i)));
    const auto peaking = GenericEQBandCurve::prepareFrames(GenericEQBandCurve::Family::Peaking, raw);
    const auto shelving = GenericEQBandCurve::prepareFrames(GenericEQBandCurve::Family::Shelving, raw);
    const auto g = GenericEQBandCurve::Geometry::fromBounds(0, 0, 221 * scale, 117 * scale, scale, scale);
    const auto layout = GenericEQBandCurve::SumLayout::of(0, 0, 221 * scale, 117 * scale, scale, 0);
    std::vector<GenericEQBandCurve::SumPoint> sum(static_cast<std::size_t>(layout.count));
    UnoSpline::Array band;
    auto scratch = std::make_unique<UnoSpline::UNO_MorphLogic::morphData>();
    for (auto _ : state)
    {
        GenericEQBandCurve::resetSum(sum.data(), layout);
        for (int b = 0; b < 6; ++b)
        {
            GenericEQBandCurve::KindRow row{};
            GenericEQBandCurve::kindRow(kKinds[b], row);
            const auto& list = row.family == GenericEQBandCurve::Family::Peaking ? peaking : shelving;
            GenericEQBandCurve::buildBandCurve(
                list, row, {15.0f * static_cast<float>(b + 1), 6.0f - 2.0f * b, 55}, g, band, scratch.get());
            GenericEQBandCurve::addToSum(band, sum.data(), layout.count, g);
        }
        benchmark::DoNotOptimize(sum.data());
    }
}
BENCHMARK(SixBandsFromFrames)->ArgName("scale")->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void SixFallbackShapes(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    const std::int32_t n = static_cast<std::int32_t>(301.0f * scale);
    std::vector<GenericEQShapes::Point> points(static_cast<std::size_t>(n) + 2);
    for (auto _ : state)
    {
        for (auto& p : points)
            p.y = 0;
        for (int b = 0; b < 6; ++b)
            GenericEQShapes::applyShape(points.data() + 1, n, 15.0f * static_cast<float>(b + 1) * scale,
                                        12.0f - 4.0f * b, 55, kKinds[b], scale, scale);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(SixFallbackShapes)->ArgName("scale")->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
} // namespace
