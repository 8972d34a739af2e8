// The skin's finishing effects: one render of a 200 x 200 primitive under two lights
// among five primitives, each filter control over a 600 x 400 pane, and one iteration
// of the noise filter's automaton.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/effects/AM_ViewPrimitive.h"
#include "tests/support/FilterPane.h"

namespace
{
void BM_PrimitiveRender(benchmark::State& state)
{
    AM_ViewMan vm;
    // Covers the whole 200 × 200 surface, with the other four primitives placed inside it in
    // separate quarters, so the timed render has neighbours in each part of its area.
    AM_ViewPrimitive box(&vm, {0, 0, 200, 200});
    box.baseShape = AM_ViewPrimitive::kBox;
    box.bevel = 0.2f;
    box.extent2 = 0.5f;
    AM_ViewPrimitive ball(&vm, {20, 20, 60, 60});
    ball.baseShape = AM_ViewPrimitive::kSphere;
    ball.extrusion = 40;
    AM_ViewPrimitive drum(&vm, {110, 20, 70, 70});
    drum.extrusion = 30;
    AM_ViewPrimitive dome(&vm, {30, 120, 60, 60});
    dome.capStyle = 0;
    dome.extrusion = 25;
    AM_ViewPrimitive ripple(&vm, {120, 120, 60, 60});
    ripple.capStyle = 1;
    ripple.anisotropyDensity = 0.5f;
    AM_ViewLight key(&vm, {0, 0, 200, 200});
    key.x = -5;
    key.y = -5;
    key.z = 12;
    AM_ViewLight fill(&vm, {0, 0, 200, 200});
    fill.x = 6;
    fill.z = 10;
    fill.size = 3;
    AM_ViewLight* lights[] = {&key, &fill};
    AM_ViewPrimitive* primitives[] = {&box, &ball, &drum, &dome, &ripple};
    AM_Context c;
    c.resize(200, 200);
    // The render call in the loop passes only the context; the lights and the other primitives are
    // handed over here, once and outside the timing. The counts 2 and 5 must match the two arrays,
    // which hold addresses of locals and so stay valid for the whole run.
    paint3DScene(c, lights, 2, primitives, 5);
    for (auto _ : state)
    {
        box.render(c);
        benchmark::DoNotOptimize(c.getPixels());
    }
}
BENCHMARK(BM_PrimitiveRender)->Unit(benchmark::kMillisecond);

// Arguments: which filter (0 standard, 1 bump, 2 outer shadow, 3 inner shadow,
// 4 Perlin noise, 5 cellular noise, 6 automaton of 8 iterations).
void BM_FilterPane(benchmark::State& state)
{
    AM_ViewMan vm;
    std::unique_ptr<AM_View_Filter> filter;
    switch (state.range(0))
    {
    case 0: {
        // Held under its own type while its fields are set, then moved into the base pointer that
        // the loop uses. The other branches that set fields do the same.
        auto f = std::make_unique<AM_View_StandardFilter>(&vm, AM_Rect{0, 0, 128, 32});
        f->Brightness = 10;
        f->Gamma = 1.2f;
        f->Blur = 3;
        f->Noise = 20;
        f->NoiseSoftness = 2;
        f->Hue = -30;
        f->Opacity = 90;
        filter = std::move(f);
        break;
    }
    case 1: filter = std::make_unique<AM_View_BumpFilter>(&vm, AM_Rect{0, 0, 128, 32}); break;
    case 2:
    // Cases 2 and 3 share the shadow filter and differ only in this flag: 3 turns it inwards, 2
    // leaves it outside.
    case 3: {
        auto f = std::make_unique<AM_View_Shadow>(&vm, AM_Rect{0, 0, 128, 32});
        f->inside = state.range(0) == 3;
        filter = std::move(f);
        break;
    }
    default: {
        auto f = std::make_unique<AM_View_PNoise>(&vm, AM_Rect{0, 0, 128, 32});
        // Argument 5 picks the cellular noise and 6 the automaton; 4, like any value without a
        // case of its own, ends at Perlin. Complexity is not set, so the automaton runs with its
        // default.
        f->Algorithm = state.range(0) == 5 ? AM_View_PNoise::kWorley1
                       : state.range(0) == 6 ? AM_View_PNoise::kAutomaton
                                             : AM_View_PNoise::kPerlin;
        filter = std::move(f);
        break;
    }
    }
    // One pane serves the whole run and is not repainted between passes, so each pass is applied
    // to what the last one left in the context. The pane is 600 × 400 while the filter's own
    // rectangle is only 128 × 32.
    TestFilterPane pane(600, 400);
    for (auto _ : state)
    {
        filter->applyFilter(pane.context);
        benchmark::DoNotOptimize(pane.context.getPixels());
    }
}
BENCHMARK(BM_FilterPane)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_AutomatonIteration(benchmark::State& state)
{
    AM_ViewMan vm;
    AM_View_PNoise n(&vm, {0, 0, 128, 32});
    n.Algorithm = AM_View_PNoise::kAutomaton;
    TestFilterPane pane(600, 400);
    // One iteration is the difference between one and none; both include the start
    // state and the output step.
    n.Complexity = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
    {
        n.applyFilter(pane.context);
        benchmark::DoNotOptimize(pane.context.getPixels());
    }
}
// Both arguments are needed to read the result: if 0 took 3 ms and 1 took 5 ms, one iteration
// would cost 2 ms. Neither figure means that on its own.
BENCHMARK(BM_AutomatonIteration)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
