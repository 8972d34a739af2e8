// Skin scripts and the GUI timer: reading a large skin, redrawing a skin of panes
// offscreen, one tick over a long timer chain, and port changes handed over from another
// thread.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/graphics/AM_View_SVG.h"

namespace
{
// 5,000 lines: colours, then panes with their property lines, in the order a saved skin
// has them.
std::string generatedSkin()
{
    std::string text;
    // Shared by both loops: the second carries on from the 200 colour lines the first has counted.
    std::int32_t lines = 0;
    for (; lines < 200; ++lines)
        text += "COLOUR name='Colour " + std::to_string(lines) + "' rgba='" + std::to_string(10203040 + lines) + "'\n";
    // Each pane adds four lines, so the 4,800 lines left after the colours make 1,200 panes.
    for (std::int32_t i = 0; lines < 5000; ++i)
    {
        const std::string name = "Pane " + std::to_string(i);
        // Every tenth pane hangs from the root and the nine after it hang from that one: pane 37
        // goes into "Pane 30". A parent is therefore written before its children.
        const std::string parent = i % 10 == 0 ? "root" : "Pane " + std::to_string(i - i % 10);
        text += "CONTROL type='Pane' name='" + name + "' bounds='" + std::to_string(i % 40) + " 4 20 20' parent='" +
                parent + "'\n";
        // The modulo stays within the 200 colours defined above, so the name refers to an existing
        // one.
        text += "PROPERTY control='" + name + "' name='colours' id='0' value='Colour " + std::to_string(i % 200) + "'\n";
        text += "PROPERTY control='" + name + "' name='layers' id='0' value='1'\n";
        text += "PROPERTY control='" + name + "' name='colours' id='1' value='none'\n";
        // Has to match the number of lines appended in this pass, or the skin's length drifts from
        // 5,000.
        lines += 4;
    }
    return text;
}

void BM_LoadGeneratedSkin(benchmark::State& state)
{
    const std::string skin = generatedSkin();
    for (auto _ : state)
    {
        // A new view manager for each pass, so a skin is read into an empty one; its construction,
        // the registration of types and its destruction are part of the measured time.
        AM_ViewMan vm;
        vm.registerControlTypesAndColours();
        vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), true);
        benchmark::DoNotOptimize(vm.getSkinRoot());
    }
}
BENCHMARK(BM_LoadGeneratedSkin)->Unit(benchmark::kMillisecond);

// Overriding getContext() supplies a context of its own where there is no window, so drawAll() has
// something to paint into. The benchmark sizes and scales that context before the first redraw.
class OffscreenViewMan : public AM_ViewMan
{
public:
    AM_Context* getContext() override { return &context; }
    AM_Context context;
};

// Finds the file relative to this source file, so the program needs the source tree where it was
// compiled. A file that cannot be opened gives an empty string and no error.
std::string fixtureText(const char* name)
{
    const auto path = std::filesystem::path(__FILE__).parent_path() / "../tests/data/view/skins" / name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The test fixture's skin of panes redrawn whole into an offscreen context; argument: scale.
void BM_RedrawFixtureSkin(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    OffscreenViewMan vm;
    vm.registerControlTypesAndColours();
    const std::string svg =
        (std::filesystem::path(__FILE__).parent_path() / "../tests/data/view/skins/fixture_dial.svg").string();
    // Named and added before the skin text is parsed, so that a line of the skin can refer to the
    // picture by name.
    auto* dial = new AM_View_SVG(&vm, 0, svg.c_str());
    dial->setName("fixture_dial");
    vm.addGraphic(dial);
    const std::string skin = fixtureText("FixtureSkin.txt");
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
    // The skin's 1200 by 800 units become 2400 by 1600 pixels at scale 2. The context and the view
    // manager are both told the scale.
    const auto w = static_cast<std::int32_t>(1200 * scale), h = static_cast<std::int32_t>(800 * scale);
    vm.context.resize(w, h);
    vm.context.setScale(scale, w, h);
    vm.setGuiScale(scale);
    for (auto _ : state)
    {
        vm.drawAll();
        benchmark::DoNotOptimize(vm.context.getPixels());
    }
}
BENCHMARK(BM_RedrawFixtureSkin)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Its tick is one increment, kept from being optimised away, so the benchmark's time is mostly the
// cost of reaching 500 controls.
class TickingPane : public AM_View_Pane
{
public:
    TickingPane(AM_ViewMan* vm, const AM_Rect& r) : AM_View_Pane(vm, r)
    {
        flags |= kObjectFlagTimer;
        setFlags(0);
    }
    void timerTick() override { benchmark::DoNotOptimize(++ticks); }
    std::int64_t ticks = 0;
};

void BM_TickWith500ChainedControls(benchmark::State& state)
{
    AM_ViewMan vm;
    auto* root = new AM_RootView(&vm, {0, 0, 1200, 800});
    root->setFlags(0);
    vm.addControl(root, 0);
    // The panes stand in 50 columns 20 units apart, ten on top of each other in each; ticking
    // paints nothing here, so the overlap does not matter.
    for (int i = 0; i < 500; ++i)
        root->addChildControl(new TickingPane(&vm, {static_cast<float>(i % 50) * 20.0f, 10, 10, 10}), 0xFFFFFFFFu,
                              false);
    // Called once after the last pane is in place and before timing starts, so the chain is built
    // from the full set.
    vm.updateTimerChain();
    for (auto _ : state)
        vm.handleTimer();
}
BENCHMARK(BM_TickWith500ChainedControls);

// The port definition below points at this array and gives its length, 2; the two change together.
// At namespace scope both outlive every control that is handed them.
const std::int32_t kKinds[] = {0, 1};
const AM_ViewPortDefinition kPort[] = {{0, "Value", 2, kKinds}};

// A bare control that declares one port and nothing else, which keeps drawing and layout out of
// the measurement.
class PortControl : public AM_ViewControl
{
public:
    PortControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 1, kPort, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
};

// Changes from an engine thread, a tick after each batch of 1,000 (the ring's half).
void BM_PortChangesFromAnotherThread(benchmark::State& state)
{
    AM_ViewMan vm;
    PortControl control(&vm, {0, 0, 10, 10});
    std::int64_t runs = 0;
    // The function counts its runs through a reference to the local above and reports Done each
    // time; it is attached to port 0, the one the engine thread writes to.
    AM_ViewControl::PortExec exec;
    exec.entry = {[&runs](AM_ViewMan&)
                  {
                      ++runs;
                      return AM_Exec::Repeat::Done;
                  }};
    control.addPortExec(0, exec);
    for (auto _ : state)
    {
        // The thread is started and joined within the timed loop, so its start-up cost is part of
        // each pass.
        std::thread engine(
            [&]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    const float v = static_cast<float>(i);
                    control.setParameterValue(0, &v);
                }
            });
        // Joining first means all 1,000 changes have been made before the tick, and that the
        // engine thread and handleTimer() do not overlap.
        engine.join();
        vm.handleTimer();
    }
    // Items are single port changes, 1,000 to a pass, so the rate can be compared if the batch
    // size changes with it.
    state.SetItemsProcessed(state.iterations() * 1000);
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_PortChangesFromAnotherThread)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
