// A redraw of the spline EQ view (four filter responses at 48 kHz, resampled per column,
// filled and summed) and of the six-band EQ view (both curves from their band pictures and
// the handles), each at the default size 221 x 117 and at four times it, 884 x 468.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/eq/AM_SplineEQ_View.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/eq/AM_View_EQ6_View.h"
#include "ModulatedBenchInterface.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

struct EqBench
{
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_Context context;
    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    }
};

void BM_SplineEQRedraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    EqBench bench;
    AM_View_SplineEQ eq(&bench.vm, {0, 0, 221 * scale, 117 * scale});
    eq.setColour(bench.colour("Back", 0x141a22ffu), AM_View_SplineEQ::kColBackground);
    eq.setColour(bench.colour("Zero", 0x808890ffu), AM_View_SplineEQ::kColZeroLine);
    eq.setColour(bench.colour("Mixed", 0xf0f0f0ffu), AM_View_SplineEQ::kColMixedCurve);
    AM_Colour* curve = bench.colour("Curve", 0x40c0e0ffu);
    AM_Colour* fill = bench.colour("Fill", 0x40c0e040u);
    for (std::int32_t b = 0; b < AM_View_SplineEQ::kBands; ++b)
    {
        eq.setColour(curve, AM_View_SplineEQ::kColHandle1 + b);
        eq.setColour(curve, AM_View_SplineEQ::kColCurve1 + b);
        eq.setColour(fill, AM_View_SplineEQ::kColFill1 + b);
        const float gain = b % 2 ? -6.0f : 6.0f;
        eq.setParameterValue(AM_View_SplineEQ::kPortGain + b, &gain);
    }
    const auto w = static_cast<std::int32_t>(221 * scale), h = static_cast<std::int32_t>(117 * scale);
    bench.context.resize(w, h);
    for (auto _ : state)
    {
        eq.draw(bench.context);
        benchmark::DoNotOptimize(bench.context.getPixels());
    }
}
BENCHMARK(BM_SplineEQRedraw)->Arg(1)->Arg(4);

void BM_SixBandRedraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    EqBench bench;
    AM_View_EQ6_View eq(&bench.vm, {0, 0, 221 * scale, 117 * scale});
    eq.setColour(bench.colour("Back", 0x141a22ffu), AM_View_EQ6_View::kColBackground);
    eq.setColour(bench.colour("Frame", 0x607080ffu), AM_View_EQ6_View::kColBorder);
    eq.setColour(bench.colour("Value", 0xf0b040ffu), AM_View_EQ6_View::kColValue);
    eq.setColour(bench.colour("Meter", 0x4080ffffu), AM_View_EQ6_View::kColMeter);
    const float values[] = {15, 30, 45, 60, 75, 90, 8, -6, 10, -4, 6, -8, 20, 40, 10, 60, 30, 50, 4};
    for (std::int32_t p = 0; p < AM_View_EQ6_View::kValues; ++p)
    {
        eq.setParameterValue(p, &values[p]);
        eq.setParameterValue(p + AM_View_EQ6_View::kPortModulated, &values[p]);
    }
    const auto w = static_cast<std::int32_t>(221 * scale), h = static_cast<std::int32_t>(117 * scale);
    bench.context.resize(w, h);
    for (auto _ : state)
    {
        eq.draw(bench.context);
        benchmark::DoNotOptimize(bench.context.getPixels());
    }
}
BENCHMARK(BM_SixBandRedraw)->Arg(1)->Arg(4);
} // namespace
