// 100 modulated sliders in a software context: a full redraw with their matrix spots and
// depth lines at scales 1 and 2, and the hit test of the spot under the pointer that
// every mouse move over them runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "ModulatedBenchInterface.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
struct SliderBench
{
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::vector<std::unique_ptr<AM_View_Slider>> sliders;

    SliderBench()
    {
        auto* back = new AM_Colour(&vm, "Bench Back", 0x1c2128ffu);
        auto* bar = new AM_Colour(&vm, "Bench Bar", 0xf0a040ffu);
        vm.addColour(back);
        vm.addColour(bar);
        vm.addColour(new AM_Colour(&vm, "ModMatrixBeamOver", 0x40c0f0ffu));
        for (int i = 0; i < 100; ++i)
        {
            const AM_Rect bounds{static_cast<float>(i % 25) * 40.0f, static_cast<float>(i / 25) * 110.0f,
                                 24.0f, 100.0f};
            auto s = std::make_unique<AM_View_Slider>(&vm, bounds);
            s->setEditMode(false);
            s->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            s->connectParameterPort(0, vi.getParamInfo(ModulatedBenchInterface::kCutoff, false));
            s->setColour(back, 0);
            s->setColour(bar, 2);
            const float v = static_cast<float>(i);
            s->setParameterValue(0, &v);
            // Every other slider shows a selected modulation: spot in full colour and depth line.
            if (i % 2) s->selectModulation(vi.depth(), nullptr);
            sliders.push_back(std::move(s));
        }
    }
};

void drawSlidersWithSpots(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    SliderBench bench;
    AM_AGG_Context context(1000 * scale, 440 * scale);
    context.setScale(static_cast<float>(scale), 1000 * scale, 440 * scale);
    context.beginDraw();
    for (auto _ : state)
        for (const auto& s : bench.sliders)
        {
            s->draw(context);
            s->drawLockOverlay(context);
        }
    state.SetItemsProcessed(state.iterations() * 100);
}

void hitTestSliderSpots(benchmark::State& state)
{
    SliderBench bench;
    std::int64_t hits = 0;
    for (auto _ : state)
        for (const auto& s : bench.sliders)
        {
            const vec2 c = s->matrixSpotCentre();
            hits += s->getControlInPoint({c.x + 3.0f, c.y + 2.0f}, false, nullptr) == s.get();
        }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 100);
}
} // namespace

BENCHMARK(drawSlidersWithSpots)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(hitTestSliderSpots)->Unit(benchmark::kMicrosecond);
