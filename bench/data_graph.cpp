// The data graph's per-tick work at 800 x 500: the spectrum's path, the trail steps of
// "glow" and "wind" over the picture, and the whole render of the timer (paths, trail step,
// smear, the curve into the picture) for a spectrum in "glow" and an oscilloscope in "wind",
// at GUI scale 1 and 2.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/displays/AM_DataGraphPaths.h"
#include "AM_View/Controls/displays/AM_DataGraphTrails.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/displays/AM_View_DataGraph.h"
#include "TableBenchInterface.h"

namespace
{
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

std::vector<unsigned char> spectrumBlock()
{
    std::vector<unsigned char> b(AM_DataGraphPaths::kSpectrumBlockSize, 0);
    const std::int32_t samples = 8192;
    const float rate = 48000.0f;
    std::memcpy(b.data(), &samples, 4);
    std::memcpy(b.data() + 4, &rate, 4);
    for (std::size_t k = 0; k < 8192; ++k)
    {
        const float v = 1.0f / (1.0f + static_cast<float>(k % 97));
        std::memcpy(b.data() + 8 + 4 * k, &v, 4);
    }
    return b;
}

// The engine side: a spectrum and an oscilloscope block.
class GraphBenchInterface : public TableBenchInterface
{
public:
    GraphBenchInterface() : spectrum(spectrumBlock()), scope(512, 128)
    {
        addModule("GRAPH");
        addParameter("Spec", kParamKind_Complex, 0.0f, static_cast<float>(spectrum.size()), 0.0f);
        addParameter("Scope", kParamKind_DataBlock, 0.0f, 512.0f, 0.0f);
        publishModules();
    }
    void* getParameterValueComplex(std::int32_t p, bool) override
    {
        return p == kSpectrum ? static_cast<void*>(spectrum.data()) : p == kScope ? scope.data() : nullptr;
    }
    static constexpr std::int32_t kSpectrum = 0, kScope = 1;
    std::vector<unsigned char> spectrum, scope;
};

void BM_SpectrumPath(benchmark::State& state)
{
    const auto block = spectrumBlock();
    AM_DataGraphPaths::Calculator calc;
    const AM_DataGraphPaths::Area area{0, 0, 800, 500};
    const AM_DataGraphPaths::Settings settings;
    for (auto _ : state)
    {
        calc.spectrum(block.data(), block.size(), area, settings);
        benchmark::DoNotOptimize(calc.allPoints().data());
    }
}
BENCHMARK(BM_SpectrumPath);

void BM_Trail(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    const auto mode = static_cast<std::int32_t>(state.range(1));
    const std::int32_t w = 800 * scale, h = 500 * scale;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0xff80c040u);
    for (auto _ : state)
    {
        AM_DataGraphTrails::fade({pixels.data(), w, h}, mode, true, false, 100.0f);
        pixels[static_cast<std::size_t>(w * h / 2)] = 0xffffffffu; // something new each frame
        benchmark::DoNotOptimize(pixels.data());
    }
}
// Scale, then the Graph Mode: 2 "glow", 4 "wind".
BENCHMARK(BM_Trail)->Args({1, 2})->Args({2, 2})->Args({1, 4})->Args({2, 4});

// The timer's render of an 800 x 500 graph: arguments scale, then 0 a spectrum in "glow",
// 1 a moving oscilloscope in "wind".
void BM_Render(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    const bool scope = state.range(1) == 1;
    GraphBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.setGuiScale(scale);
    vm.setPreference("DataGraph", "Graph Mode", scope ? "wind" : "glow", 1, 1, true);
    auto* value = new AM_Colour(&vm, "Bench Value", 0x40e0ffffu);
    vm.addColour(value);
    AM_View_DataGraph graph(&vm, {0, 0, 800, 500});
    graph.setColour(value, AM_View_DataGraph::kColourValue);
    if (scope)
        graph.connectParameterPort(AM_View_DataGraph::kPortOscilloscope,
                                   vi.getParamInfo(GraphBenchInterface::kScope, false));
    else
        graph.connectParameterPort(AM_View_DataGraph::kPortSpectrum,
                                   vi.getParamInfo(GraphBenchInterface::kSpectrum, false));
    float phase = 0.0f;
    for (auto _ : state)
    {
        if (scope)
        {
            phase += 0.3f;
            for (std::size_t k = 0; k < 512; ++k)
                vi.scope[k] = static_cast<unsigned char>(
                    128.0f + 100.0f * std::sin(static_cast<float>(k) / 40.0f + phase));
        }
        graph.renderOffscreen(false);
        benchmark::DoNotOptimize(graph.effectsPicture());
    }
    state.counters["renders"] = static_cast<double>(graph.renders());
}
BENCHMARK(BM_Render)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
