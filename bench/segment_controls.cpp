// The segment envelope of 32 ratcheted segments (every step active, ratchets 1 to 4) drawn
// into a software context at scales 1 and 2, and a modulation graph of 64 cells, each
// connected to the four cells after it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/modulation/AM_View_ModGraphView.h"
#include "AM_View/Controls/curves/AM_View_SegmentEnvelope.h"
#include "ModulatedBenchInterface.h"

namespace
{
// Runs during static initialisation, so the control classes are provided before a benchmark
// creates its view manager.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

void drawRatchetedEnvelope(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    // Must outlive the view manager that receives its address, hence the declaration order.
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.addColour(new AM_Colour(&vm, "Bench Line", 0x60c0f0ffu));
    vm.addColour(new AM_Colour(&vm, "Bench Back", 0x1c2128ffu));
    AM_View_SegmentEnvelope env(&vm, {0, 0, 800, 200});
    env.setEditMode(false);
    env.setVisibleInLayers(true, 0xFFFFFFFFu, false);
    env.setColour(vm.findColour("Bench Back"), 0);
    env.setColour(vm.findColour("Bench Line"), 4);
    // The ratchet rises evenly from 1 at step 0 to 4 at step 31, with step 16 at about 2.55. The
    // divisor is the last step's index, so it has to follow kSteps if that changes. The shapes
    // cycle through 0, 1 and 2.
    for (std::int32_t i = 0; i < AM_SegmentEnvelopeData::kSteps; ++i)
    {
        env.data().active[i] = 1;
        env.data().shape[i] = i % 3;
        env.data().ratchet[i] = 1.0f + 3.0f * static_cast<float>(i) / 31.0f;
        env.data().minLevel[i] = 0.1f;
    }
    AM_AGG_Context context(800 * scale, 200 * scale);
    context.setScale(static_cast<float>(scale), 800 * scale, 200 * scale);
    context.beginDraw();
    for (auto _ : state)
        env.draw(context);
    // Items are segments: one drawing of the envelope counts as kSteps of them.
    state.SetItemsProcessed(state.iterations() * AM_SegmentEnvelopeData::kSteps);
}

void drawFullModGraph(benchmark::State& state)
{
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_ModGraphView view(&vm, {0, 0, 400, 1920});
    view.setEditMode(false);
    view.setVisibleInLayers(true, 0xFFFFFFFFu, false);
    // The braces zero the record, which the |= on the targets below depends on.
    ModGraphRecord g{};
    g.count = ModGraphRecord::kMaxCells;
    for (std::int32_t i = 0; i < ModGraphRecord::kMaxCells; ++i)
    {
        g.entries[i].id = i;
        // Each cell sets one bit per target, and the modulo wraps the last cells round to the
        // first: cell 62 of 64 targets 63, 0, 1 and 2. The shifted one is 64 bits wide because the
        // shift reaches 63, which a plain int could not hold.
        for (std::int32_t k = 1; k <= 4; ++k)
            g.entries[i].targets |= std::uint64_t{1} << ((i + k) % ModGraphRecord::kMaxCells);
    }
    // The record is handed over complete and before the timed loop, so the loop measures drawing
    // alone.
    view.takeRecord(g);
    AM_AGG_Context context(400, 1920);
    context.beginDraw();
    for (auto _ : state)
        view.draw(context);
    state.SetItemsProcessed(state.iterations() * ModGraphRecord::kMaxCells);
}
} // namespace

BENCHMARK(drawRatchetedEnvelope)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawFullModGraph)->Unit(benchmark::kMicrosecond);
