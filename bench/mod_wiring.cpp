// Wiring modulation by hand: the target finder of an assigner over the product's skin
// (every control examined, each matching one outlined), and the mod-matrix rack
// regenerating its eight slot views from a prototype of six controls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModMatrixRack.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "ModulatedBenchInterface.h"

namespace
{
// Times two steps of wiring modulation on view managers fed by a ModulatedBenchInterface. The
// first benchmark loads the skin from disk, adds two sliders and an assigner, and times only the
// search for targets. The second assembles a prototype slot by hand, gives it to a rack and times
// the rebuilding of the slots. Both put their controls into the tree through placeIn.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// Returns the control with its own type, so callers can chain calls such as connectParameterPort
// or setName that need the derived class or the pointer.
template <class T>
T* placeIn(AM_ViewControl* parent, T* control)
{
    parent->addChildControl(control, kAllLayers, false);
    control->setEditMode(false);
    control->setVisibleInLayers(true, kAllLayers, false);
    return control;
}

void BM_TargetFinderOnProductSkin(benchmark::State& state)
{
    ModulatedBenchInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    // SARVO_RESOURCES must be defined by the build as the path of the folder that holds "Scripts".
    const std::filesystem::path resources(SARVO_RESOURCES);
    vm.registerControlTypesAndColours();
    vm.setPath(3, (resources / "Scripts").wstring());
    vm.loadSetup((resources / "Scripts" / "SarvoPro.txt").wstring(), 0, nullptr);
    AM_ViewControl* root = vm.getSkinRoot();
    root->setEditMode(false);
    // The source's target, twice side by side (one outline), among the skin's controls.
    for (float x : {20.0f, 46.0f})
        placeIn(root, new AM_View_Slider(&vm, {x, 200, 24, 100}))
            ->connectParameterPort(0, vi.getParamInfo(ModulatedBenchInterface::kCutoff, false));
    AM_View_ModAssigner* assigner = placeIn(root, new AM_View_ModAssigner(&vm, {300, 600, 64, 12}));
    // Source and highlight are set once before the loop, which leaves only the search in the
    // timing.
    assigner->setModSourceIndex(1);
    assigner->setHighlight(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(assigner->computeTargetFinder());
    // Read after the loop, so it counts the outlines of the last search. The added sliders lie 2
    // units apart: the first ends at 20 + 24 = 44, the second starts at 46.
    state.counters["outlines"] = static_cast<double>(assigner->getFinderRects().size());
}
BENCHMARK(BM_TargetFinderOnProductSkin)->Unit(benchmark::kMicrosecond);

void BM_RackRebuildEightSlots(benchmark::State& state)
{
    // The 8 here goes with the factor 8 in SetItemsProcessed below; change both together.
    ModulatedBenchInterface vi(8);
    AM_ViewMan vm(&vi, nullptr);
    vm.clearSetup();
    AM_ViewControl* root = vm.getSkinRoot();
    auto* prototype = placeIn(root, new AM_View_Pane(&vm, {0, 500, 150, 60}));
    prototype->setName("Slot");
    const char* const bound[] = {"Source", "Via", "Dest1"};
    for (int i = 0; i < 3; ++i)
    {
        // Rows start at 500, 514 and 528, the first level with the pane's own top: positions are
        // not relative to the pane.
        auto* d = placeIn(prototype, new AM_View_Display(&vm, {24, 500.0f + 14 * i, 80, 12}));
        d->connectParameterPort(0, vi.findParameter("MM1", bound[i]));
    }
    placeIn(prototype, new AM_View_Slider(&vm, {108, 500, 32, 32}))->connectParameterPort(0, vi.findParameter("MM1", "Depth1"));
    placeIn(prototype, new AM_View_Label(&vm, {4, 500, 18, 12}))->setName("SlotIndexLabel");
    // The width of 1200 holds eight slots of the prototype's 150.
    auto* rack = placeIn(root, new AM_View_ModMatrixRack::Control(&vm, {0, 0, 1200, 70}));
    // Given to the rack only after all its controls are placed and connected.
    rack->setSlotPrototype(prototype);
    for (auto _ : state)
    {
        rack->rebuildSlots();
        benchmark::DoNotOptimize(rack->getMembers().size());
    }
    // Counts slot views, so the item rate is per slot and not per rebuild.
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_RackRebuildEightSlots)->Unit(benchmark::kMicrosecond);
} // namespace
