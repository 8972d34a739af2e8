// The MIDI learn overlay over 200 knobs: a refresh (the list of controls beneath it,
// found by a hit test at each one's centre, the layers rebuilt and everything drawn with
// the knobs' MIDI marks), as the pane runs it on each tick of a redraw burst.
#include <benchmark/benchmark.h>

#include <memory>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/tables/AM_View_MidiLearnPane.h"
#include "ModulatedBenchInterface.h"

namespace
{
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

struct LearnBench
{
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_MidiLearnPane* pane = nullptr;

    LearnBench()
    {
        vm.clearSetup();
        vm.addColour(new AM_Colour(&vm, "Bench Dim", 0x05070accu));
        for (std::int32_t i = 0; i < 200; ++i)
        {
            const AM_Rect bounds{static_cast<float>(i % 20) * 50.0f, static_cast<float>(i / 20) * 50.0f,
                                 48.0f, 48.0f};
            place(new AM_View_Knob(&vm, bounds))
                ->connectParameterPort(0, vi.getParamInfo(ModulatedBenchInterface::kCutoff, false));
        }
        pane = place(new AM_View_MidiLearnPane(&vm, {0, 0, 1000, 500}));
        pane->setColour(vm.findColour("Bench Dim"), 0);
    }
    template <class T>
    T* place(T* control)
    {
        vm.getSkinRoot()->addChildControl(control, 0xFFFFFFFFu, false);
        control->setEditMode(false);
        control->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return control;
    }
};

void refreshTheLearnPane(benchmark::State& state)
{
    (void)controlClassesProvided;
    LearnBench bench;
    AM_AGG_Context context;
    context.resize(1000, 500);
    // One tick of a redraw burst: the list and the layers anew, then the frame.
    bench.pane->receiveMessage(nullptr, kMsg_MidiAssignmentsChanged, 0, nullptr);
    for (auto _ : state)
    {
        bench.pane->receiveMessage(nullptr, kMsg_LayerChanged, 0, nullptr);
        bench.pane->draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.counters["controls"] = static_cast<double>(bench.pane->getLearnables().size());
}
} // namespace

BENCHMARK(refreshTheLearnPane)->Unit(benchmark::kMillisecond);
