// The scrolling containers at the sizes a skin gives them: a rack tick while 20 member
// panes glide to their places, and a scroll view over a 2,000-unit column of 20 filled
// panes painted at GUI scale 1 and 2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/layout/AM_View_Rack.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
void BM_RackTickOf20GlidingMembers(benchmark::State& state)
{
    AM_ViewMan vm;
    vm.clearSetup();
    auto* rack = new AM_View_Rack(&vm, {0, 0, 300, 600});
    vm.getSkinRoot()->addChildControl(rack, 0xFFFFFFFFu, false);
    rack->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    std::vector<AM_View_Pane*> panes;
    for (std::int32_t i = 0; i < 20; ++i)
    {
        auto* pane = new AM_View_Pane(&vm, {0, 0, 280, 60});
        rack->addChildControl(pane, 1u << (i % 4), false);
        panes.push_back(pane);
    }
    std::int64_t ticks = 0;
    for (auto _ : state)
    {
        // Every fourth tick the members are thrown 400 below their places again, so each
        // measured tick moves all of them.
        if (ticks++ % 4 == 0)
        {
            state.PauseTiming();
            for (AM_View_Pane* p : panes) p->moveBy(0.0f, 400.0f, false, false);
            rack->setUnitState("RackUnit 1", AM_View_Rack::kShow);
            state.ResumeTiming();
        }
        rack->timerTick();
        benchmark::DoNotOptimize(panes.back()->getBounds().y);
    }
}
BENCHMARK(BM_RackTickOf20GlidingMembers)->Unit(benchmark::kMicrosecond);

void BM_ScrollViewDraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    AM_ViewMan vm;
    vm.clearSetup();
    vm.registerControlTypesAndColours();
    vm.setGuiScale(scale);
    std::string skin = "COLOUR name='Bench Back' rgba='1c2128ff'\n"
                       "COLOUR name='Bench Fill' rgba='305070ff'\n"
                       "COLOUR name='Bench Handle' rgba='f0a040ff'\n"
                       "CONTROL type='ScrollView' name='Bench Scroll' bounds='0 0 400 500' parent='root'\n"
                       "PROPERTY control='Bench Scroll' name='colours' id='0' value='Bench Back'\n"
                       "PROPERTY control='Bench Scroll' name='colours' id='4' value='Bench Handle'\n"
                       "CONTROL type='Pane' name='Bench Column' bounds='0 0 384 2000' parent='Bench Scroll'\n";
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "Bench Row " + std::to_string(i);
        skin += "CONTROL type='Pane' name='" + name + "' bounds='8 " + std::to_string(i * 100 + 4) +
                " 368 92' parent='Bench Column'\n";
        skin += "PROPERTY control='" + name + "' name='colours' id='0' value='Bench Fill'\n";
    }
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
    vm.getSkinRoot()->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    vm.notifyBoss(kMsgToAll, kMsg_SkinSetUp, 0, nullptr);
    auto* view = dynamic_cast<AM_View_ScrollView*>(findGuiObjectByName(vm.getSkinRoot(), "Bench Scroll"));
    if (!view)
    {
        state.SkipWithError("no scroll view");
        return;
    }
    view->setFlags(view->getFlags() & ~AM_ViewControl::kEditMode);
    view->scrollTo(750.0f);
    AM_Context target;
    const auto w = static_cast<std::int32_t>(400 * scale);
    const auto h = static_cast<std::int32_t>(500 * scale);
    target.resize(w, h);
    target.setScale(scale, w, h);
    const AM_Rect all{0, 0, 400, 500};
    for (auto _ : state)
    {
        view->drawTree(target, all, true, false, false);
        benchmark::DoNotOptimize(target.getClipRect().width);
    }
}
BENCHMARK(BM_ScrollViewDraw)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
