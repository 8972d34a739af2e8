// The step editor over the slider rig's step module: 128 bars with their handles, grid and
// selection redrawn into a software context at scales 1 and 2; a freehand drag across all
// 128 steps, one move per step, each sending the whole block; and a Warp drag over 128
// samples, as an Alt-drag recomputes it on every move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "../tests/AM_View/SliderTestEngine.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/curves/AM_View_GenericStep.h"

namespace
{
// The comma expression runs the registration for its side effect and then yields true, so it
// happens while the program's globals are initialised, before a benchmark body can build an
// editor.
const bool stepControlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

// 128 steps on a wide editor, every port bound, one sine cycle in the steps.
struct StepBench
{
    // The interface is declared before the view manager because the manager's constructor takes
    // its address; members are destroyed in reverse, so the manager goes first. The step pointer
    // is handed to the skin root and is not deleted here.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_GenericStep* step = nullptr;

    StepBench()
    {
        vm.clearSetup();
        step = new AM_View_GenericStep(&vm, {0, 0, 1034, 210});
        vm.getSkinRoot()->addChildControl(step, 0xFFFFFFFFu, false);
        step->setEditMode(false);
        step->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // The position of a name in this list is its port number, since the loop below binds port
        // 0 to "Steps", port 1 to "Meter" and so on. Reordering the names would bind the wrong
        // parameters without any error from this code.
        const char* const names[] = {"Steps",   "Meter",   "NumSteps", "StepMode", "WaveMode",
                                     "WaveVal", "GridLns", "GridSnap", "Unipolar"};
        for (std::int32_t port = 0; port < 9; ++port)
            step->connectParameterPort(port, vi.parameter("STEPSEQ", names[port]));
        const float all = 17.0f; // the count list's 128
        step->setParameterValue(AM_View_GenericStep::kPortNumSteps, &all);
        // The index is the colour slot. A zero means that no colour is set, so slot 4 is skipped
        // and the other eleven get a colour named after their slot, such as "Bench Step 5".
        const std::uint32_t colours[] = {0x101820ffu, 0x607080ffu, 0xe0e0e0ffu, 0x4080c0ffu,
                                         0,           0xffc040ffu, 0x40ff80ffu, 0x20406080u,
                                         0xc06020ffu, 0x80a0e0ffu, 0x303840ffu, 0x505860ffu};
        for (std::int32_t slot = 0; slot < 12; ++slot)
            if (colours[slot])
            {
                auto* c = new AM_Colour(&vm, ("Bench Step " + std::to_string(slot)).c_str(), colours[slot]);
                vm.addColour(c);
                step->setColour(c, slot);
            }
        // Filled after the step count has been set, because the loop takes its length from the
        // steps themselves. The last of 128 steps is at 127 × 0.049 = 6.22 radians, just short of
        // a full turn, and the values stay within ±0.8.
        for (std::size_t i = 0; i < step->steps.size(); ++i)
            step->steps[i] = std::sin(static_cast<float>(i) * 0.049f) * 0.8f;
        step->selectEveryNth(4);
        step->meterStep = 40;
        step->hoverStep = 70;
        step->hoverOnDot = true;
    }
    // Turns a step index and a value into a pointer position at the horizontal centre of that
    // step, so rounding cannot push it into a neighbour. With a step width of 8 and a left edge of
    // 5, step 3 gives x = 5 + 24 + 4 = 33.
    vec2 at(float i, float v) const
    {
        const float s = step->stepWidth();
        return {step->innerRect.x + i * s + s / 2, step->valueHeight(v)};
    }
};

void drawStepBars(benchmark::State& state)
{
    StepBench bench;
    const auto scale = static_cast<std::int32_t>(state.range(0));
    AM_Context context;
    context.resize(1034 * scale, 210 * scale);
    context.setScale(static_cast<float>(scale), 1034 * scale, 210 * scale);
    for (auto _ : state)
    {
        bench.step->draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(drawStepBars)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void freehandDragAcross128Steps(benchmark::State& state)
{
    StepBench bench;
    // The fixture selects every fourth step for the drawing benchmark; that selection is dropped
    // here so the drag starts with none.
    bench.step->deselectAllSteps();
    bench.step->stepMode = 0;
    for (auto _ : state)
    {
        // The press covers step 0 and the 127 moves cover steps 1 to 127, which is where the 128
        // items per pass come from. Odd steps are dragged to 0.5 and even ones to -0.5, so the
        // height changes on each move. The release repeats the position of the last move, as 127
        // is odd.
        bench.step->playMouseDown(bench.at(0, -0.5f), 0);
        for (std::int32_t i = 1; i < 128; ++i)
            bench.step->playMouseDrag(bench.at(static_cast<float>(i), i % 2 ? 0.5f : -0.5f));
        bench.step->playMouseUp(bench.at(127, 0.5f));
    }
    state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(freehandDragAcross128Steps)->Unit(benchmark::kMicrosecond);

void warpOver128Samples(benchmark::State& state)
{
    StepBench bench;
    bench.step->deselectAllSteps();
    // The tool is a static setting shared by all instances of the class, so it is chosen through
    // the class name, before the press that starts the drag.
    AM_View_GenericStep::modifierTool = AM_View_GenericStep::kWarp;
    // Press and release stay outside the loop, so only the moves are timed. The pointer then holds
    // at step 90 and only its height changes, climbing by 0.01 until it passes 0.8 and starting
    // again at -0.8.
    bench.step->playMouseDown(bench.at(40, 0.2f), 8);
    float v = 0.0f;
    for (auto _ : state)
    {
        v = v > 0.8f ? -0.8f : v + 0.01f;
        bench.step->playMouseDrag(bench.at(90, v));
    }
    bench.step->playMouseUp(bench.at(90, v));
    // Counts 128 samples for each move, so the rate reads as samples per second and not as moves
    // per second.
    state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(warpOver128Samples)->Unit(benchmark::kMicrosecond);
} // namespace
