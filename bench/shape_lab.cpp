// The shape lab's redraw: the three previews of a shape into the lab's own offscreen
// picture, copied into the window's context, with the lab's benchmark read-out on. The
// counters report the read-out of the last redraw: the time the large preview took, the
// points drawn and dropped by simplification and the pixels covered, per tolerance.
#include <benchmark/benchmark.h>

#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_ShapeView.h"

namespace
{
struct Lab
{
    AM_ViewMan vm;
    AM_View_ShapeView* lab = nullptr;

    Lab(std::int32_t createItem, std::int32_t toleranceChoice)
    {
        vm.registerControlTypesAndColours();
        lab = new AM_View_ShapeView(&vm, AM_Rect{0.0f, 0.0f, 600.0f, 240.0f});
        lab->setEditMode(false);
        vm.addControl(lab, 0);
        AM_Shape* shape = lab->createShape(createItem);
        // The value arc's default ring has no width (inner and outer radius agree): give it
        // one, so that the arc covers pixels.
        if (auto* circ = dynamic_cast<AM_ShapeCirc*>(shape))
        {
            circ->outerMin = 0.48f;
            circ->outerMax = 0.48f;
        }
        auto* fill = new AM_Colour(&vm, "Fill", 0x3070C0FFu);
        auto* line = new AM_Colour(&vm, "Line", 0xFFFFFFFFu);
        vm.addColour(fill);
        vm.addColour(line);
        for (std::int32_t i = 0; i < shape->getNumColours(); ++i)
            shape->setColour(i, i % 2 ? line : fill);
        lab->selectShape(shape);
        const float full = 1.0f, half = 0.5f;
        lab->listenerPortChanged(1, &full);
        lab->listenerPortChanged(2, &full);
        lab->listenerPortChanged(0, &half);
        AM_MenuEntry entry;
        entry.id = AM_EditMenuCmd_ControlSpecific | (AM_View_ShapeView::kItemBenchmark << 16);
        lab->executeMenuCommand(vec2{0.0f, 0.0f}, AM_MenuType_ControlMenu, 1, entry);
        entry.id = AM_EditMenuCmd_ControlSpecific |
                   ((AM_View_ShapeView::kItemToleranceOff + toleranceChoice) << 16);
        lab->executeMenuCommand(vec2{0.0f, 0.0f}, AM_MenuType_ControlMenu, 1, entry);
    }
};

void BM_ShapeLabRedraw(benchmark::State& state)
{
    Lab lab(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    AM_Context window;
    window.resize(600, 240);
    for (auto _ : state)
    {
        window.clear();
        lab.lab->draw(window);
        benchmark::DoNotOptimize(window.getPixels());
    }
    const AM_View_ShapeView::Benchmark& b = lab.lab->getLastBenchmark();
    state.counters["preview_us"] = static_cast<double>(b.micros);
    state.counters["points"] = b.points;
    state.counters["dropped"] = b.optimized;
    state.counters["covered_px"] = b.coveredPixels;
    state.counters["cover_pct"] = b.percent;
    state.SetLabel(std::string(lab.lab->getShape()->typeName()) + ", tolerance " +
                   AM_View_ShapeView::kToleranceNames[state.range(1)]);
}
// Rounded rect, star and value arc, each without simplification and at 1/4 pixel.
BENCHMARK(BM_ShapeLabRedraw)
    ->Args({AM_View_ShapeView::kItemRoundedRect, 0})
    ->Args({AM_View_ShapeView::kItemRoundedRect, 3})
    ->Args({AM_View_ShapeView::kItemStarShape, 0})
    ->Args({AM_View_ShapeView::kItemStarShape, 3})
    ->Args({AM_View_ShapeView::kItemCircShape, 0})
    ->Args({AM_View_ShapeView::kItemCircShape, 3})
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
