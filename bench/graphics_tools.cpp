// The skin editor's picture tools in a software context: the graphic inspector showing a
// shape zoomed in, drawn at scales 1 and 2; and the tree view drawing its rows over a
// container of 500 controls, scrolled to the end (every row walks the list).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/skin/AM_CompositeView.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/skin/AM_View_TreeGraph.h"

namespace
{
// Times repeated redraws of two picture tools, each built once with its own view manager before
// the timed loop, so the loop holds nothing but draw calls. The control classes are provided by
// this constant's initialiser, through the comma operator, ahead of any view manager the
// benchmarks create.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

void drawCompositeView(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    AM_ViewMan vm;
    vm.setGuiScale(static_cast<float>(scale));
    // Added before the shape, whose "colour" property refers to it by name.
    vm.addColour(new AM_Colour(&vm, "Bench Accent", 0xf0a040ffu));
    AM_Shape* plate = AM_Shape::createByType("rounded rect", &vm, 900);
    plate->setName("Bench Plate");
    plate->readProperty("width", 0, "120");
    plate->readProperty("height", 0, "80");
    plate->readProperty("colour", 0, "Bench Accent");
    vm.addGraphic(plate);
    AM_CompositeView view(&vm, {0, 0, 400, 400});
    view.setEditGraphic(plate);
    view.mouseWheel(0, 2, 0, {200, 200}, false);
    AM_AGG_Context context(400 * scale, 400 * scale);
    // The view stays 400 by 400 units while the pixel target grows with the scale: at scale 2 it
    // is 800 by 800.
    context.setScale(static_cast<float>(scale), 400 * scale, 400 * scale);
    context.beginDraw();
    for (auto _ : state)
        view.draw(context);
    state.SetItemsProcessed(state.iterations());
}

void drawTreeRows(benchmark::State& state)
{
    AM_ViewMan vm;
    auto* root = new AM_ViewControl(&vm, {0, 0, 1000, 1000});
    vm.addControl(root, 0);
    root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    auto* box = new AM_ViewControl(&vm, {0, 0, 600, 600});
    root->addChildControl(box, 0xFFFFFFFFu, false);
    box->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    for (std::int32_t i = 0; i < 500; ++i)
    {
        // Twenty columns by 25 rows: the last control, i = 499, sits at x 570, y 480 and ends at
        // 594, 496, still inside the 600 by 600 box.
        auto* c = new AM_ViewControl(
            &vm, {static_cast<float>(i % 20) * 30.0f, static_cast<float>(i / 20) * 20.0f, 24.0f, 16.0f});
        box->addChildControl(c, 0xFFFFFFFFu, false);
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    auto* graph = new AM_View_TreeGraph(&vm, {700, 0, 210, 410});
    root->addChildControl(graph, 0xFFFFFFFFu, false);
    graph->setContainer(box);
    // The point lies within the graph, which spans x 700 to 910. The step of 600 exceeds the 500
    // controls, so the view lands on the last rows.
    graph->mouseWheel(0, -600, 0, {800, 100}, false);
    AM_AGG_Context context(1000, 420);
    context.beginDraw();
    for (auto _ : state)
        graph->draw(context);
    benchmark::DoNotOptimize(graph->getScrollRow());
    // Counts rows, not redraws, so the reported rate is visible rows per second.
    state.SetItemsProcessed(state.iterations() * graph->visibleRows());
}
} // namespace

BENCHMARK(drawCompositeView)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawTreeRows)->Unit(benchmark::kMicrosecond);
