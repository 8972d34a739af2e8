// Redraw of a 600 x 400 pane that composites a blurring filter and a shadow-free plate
// through its offscreen context: with its picture kept ("Always Cache") a redraw only
// draws the picture; without ("Don't Cache") every redraw paints and filters again.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_ViewFilters.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Pane.h"

namespace
{
void paneRedraw(benchmark::State& state, std::int32_t mode)
{
    AM_ViewMan vm;
    vm.clearSetup();
    vm.setSkinEditingAllowed(false);
    AM_Context target;
    target.resize(600, 400);
    auto* pane = new AM_View_Pane(&vm, {0, 0, 600, 400});
    vm.getSkinRoot()->addChildControl(pane, 0xFFFFFFFFu, false);
    auto* fill = new AM_Colour(&vm, "Bench Fill", 0x305070ffu);
    vm.addColour(fill);
    pane->setColour(fill, 0);
    pane->useOffscreen = true;
    pane->keepOffscreenCached = mode;
    auto* blur = new AM_View_StandardFilter(&vm, {0, 0, 600, 400});
    blur->Blur = 4.0f;
    blur->Brightness = 10.0f;
    pane->addChildControl(blur, 0xFFFFFFFFu, false);
    pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    blur->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    pane->setEditMode(false);
    const AM_Rect all{0, 0, 600, 400};
    for (auto _ : state)
    {
        pane->drawTree(target, all, true, false, false);
        benchmark::DoNotOptimize(target.getPixel(300, 200));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PaneRedrawCached(benchmark::State& state) { paneRedraw(state, AM_View_Pane::kAlwaysCache); }
void BM_PaneRedrawUncached(benchmark::State& state) { paneRedraw(state, AM_View_Pane::kDontCache); }
} // namespace

BENCHMARK(BM_PaneRedrawCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaneRedrawUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
