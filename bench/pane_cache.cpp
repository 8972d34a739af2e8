// Pane painting and hit testing. Redraw of a 600 x 400 pane that composites 40 children
// through its offscreen context (39 filled panes and a blurring filter), at GUI scale 1
// and 2: with its picture kept ("Always Cache") a redraw only draws the picture; without
// ("Don't Cache") every redraw paints and filters again. And the search for the control
// under the pointer through five levels of nested panes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"

namespace
{
constexpr std::uint32_t kAll = 0xFFFFFFFFu;

AM_View_Pane* addPane(AM_ViewMan& vm, AM_ViewControl* parent, const AM_Rect& r, AM_Colour* fill)
{
    auto* pane = new AM_View_Pane(&vm, r);
    parent->addChildControl(pane, kAll, false);
    pane->setLayerMask(kAll);
    pane->setVisibleInLayers(true, kAll, false);
    if (fill) pane->setColour(fill, 0);
    return pane;
}

void paneRedraw(benchmark::State& state)
{
    const auto mode = static_cast<std::int32_t>(state.range(0));
    const auto scale = static_cast<float>(state.range(1));
    AM_ViewMan vm;
    vm.clearSetup();
    vm.setSkinEditingAllowed(false);
    vm.setGuiScale(scale);
    AM_Context target;
    const auto w = static_cast<std::int32_t>(600 * scale);
    const auto h = static_cast<std::int32_t>(400 * scale);
    target.resize(w, h);
    target.setScale(scale, w, h);
    auto* fill = new AM_Colour(&vm, "Bench Fill", 0x305070ffu);
    vm.addColour(fill);
    auto* chip = new AM_Colour(&vm, "Bench Chip", 0xc08040ffu);
    vm.addColour(chip);
    AM_View_Pane* pane = addPane(vm, vm.getSkinRoot(), {0, 0, 600, 400}, fill);
    pane->useOffscreen = true;
    pane->compositeControls = true;
    pane->keepOffscreenCached = mode;
    for (std::int32_t i = 0; i < 39; ++i)
    {
        const float x = 10.0f + static_cast<float>(i % 13) * 45.0f;
        const float y = 10.0f + static_cast<float>(i / 13) * 120.0f;
        addPane(vm, pane, {x, y, 40, 100}, chip);
    }
    auto* blur = new AM_View_StandardFilter(&vm, {0, 0, 600, 400});
    blur->Blur = 4.0f;
    blur->Brightness = 10.0f;
    pane->addChildControl(blur, kAll, false);
    blur->setLayerMask(kAll);
    blur->setVisibleInLayers(true, kAll, false);
    pane->setEditMode(false);
    const AM_Rect all{0, 0, 600, 400};
    for (auto _ : state)
    {
        pane->drawTree(target, all, true, false, false);
        benchmark::DoNotOptimize(target.getPixel(w / 2, h / 2));
    }
    state.SetItemsProcessed(state.iterations());
}

// Five levels of panes, four children each (1,365 panes); the pointer walks a diagonal.
void nestedHitTest(benchmark::State& state)
{
    AM_ViewMan vm;
    vm.clearSetup();
    AM_ViewControl* top = vm.getSkinRoot();
    auto fillLevel = [&](auto& self, AM_ViewControl* parent, const AM_Rect& r, std::int32_t depth) -> void
    {
        if (depth == 0) return;
        const float cw = r.width / 2.0f;
        const float ch = r.height / 2.0f;
        for (std::int32_t i = 0; i < 4; ++i)
        {
            const float x = r.x + static_cast<float>(i % 2) * cw + 1.0f;
            const float y = r.y + static_cast<float>(i / 2) * ch + 1.0f;
            const AM_Rect child{x, y, cw - 2.0f, ch - 2.0f};
            self(self, addPane(vm, parent, child, nullptr), child, depth - 1);
        }
    };
    AM_View_Pane* outer = addPane(vm, top, {0, 0, 1024, 1024}, nullptr);
    fillLevel(fillLevel, outer, {0, 0, 1024, 1024}, 5);
    outer->setEditMode(false);
    std::int32_t step = 0;
    for (auto _ : state)
    {
        const auto t = static_cast<float>(step++ % 1000);
        benchmark::DoNotOptimize(outer->getControlInPoint({t, 1000.0f - t}, false, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(paneRedraw)
    ->Name("BM_PaneRedraw40Children")
    ->ArgNames({"cache", "scale"})
    ->Args({AM_View_Pane::kAlwaysCache, 1})
    ->Args({AM_View_Pane::kDontCache, 1})
    ->Args({AM_View_Pane::kAlwaysCache, 2})
    ->Args({AM_View_Pane::kDontCache, 2})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(nestedHitTest)->Name("BM_PaneNestedHitTest")->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
