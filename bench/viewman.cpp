// The view manager's hot paths: finding the control under the mouse among 2,000
// controls, pointer moves over them that change the hovered control, one parameter change
// reaching 16 connected ports, a wheel gesture of 100 steps on an engine parameter, and
// finding a graphic by name through the use-ordered cache and by walking the graphics tree.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "modules/SarvoPro_AudioMan.h"
#include "tests/support/ViewGraphics.h"

namespace
{
const std::int32_t kKinds[] = {kParamKind_Int, kParamKind_Float};
const AM_ViewPortDefinition kPort[] = {{0, "Value", 2, kKinds}};

// Follows the pointer while it is over the control, as most play-mode controls do.
class PortControl : public AM_ViewControl
{
public:
    PortControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 1, kPort, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setFlags(0);
    }
    bool mouseEnter(const vec2&, const vec2&) override { return true; }
};

class EngineInterface : public AM_View_Interface
{
public:
    explicit EngineInterface(SarvoPro_AudioMan& e) : engine(e)
    {
        std::vector<AM_ModuleTableEntry> table;
        for (std::int32_t i = 0; i < engine.getNumModuleInfos(); ++i)
            table.push_back(*engine.getModuleInfo(i));
        setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
    }
    AM_AudioMan* getAudioMan() override { return &engine; }
    SarvoPro_AudioMan& engine;
};

// 40 panes of 50 controls: a skin of typical size.
AM_ViewControl* buildTwoThousandControls(AM_ViewMan& vm)
{
    auto* root = new AM_ViewControl(&vm, {0, 0, 2000, 1000});
    root->setFlags(0);
    vm.addControl(root, 0);
    root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    // 40 panes of 50 controls: a skin of typical size.
    for (int p = 0; p < 40; ++p)
    {
        auto* pane = new AM_ViewControl(&vm, {static_cast<float>(p % 8) * 250.0f, static_cast<float>(p / 8) * 200.0f,
                                              240, 190});
        pane->setFlags(0);
        root->addChildControl(pane, 0xFFFFFFFFu, false);
        for (int c = 0; c < 49; ++c)
        {
            auto* control = new PortControl(&vm, {static_cast<float>(c % 7) * 34.0f, static_cast<float>(c / 7) * 27.0f,
                                                  30, 24});
            pane->addChildControl(control, 0xFFFFFFFFu, true);
        }
    }
    return root;
}

void BM_ControlInPoint(benchmark::State& state)
{
    AM_ViewMan vm;
    AM_ViewControl* root = buildTwoThousandControls(vm);
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 1990.0f ? 3.0f : x + 37.0f;
        benchmark::DoNotOptimize(root->getControlInPoint({x, 0.47f * x}, false, nullptr));
    }
}
BENCHMARK(BM_ControlInPoint);

// Pointer moves without a gesture: each finds the control under the pointer, and the
// strides make most of them leave one control and enter another.
void BM_MouseMoveWithHoverChanges(benchmark::State& state)
{
    AM_ViewMan vm;
    buildTwoThousandControls(vm);
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 1990.0f ? 3.0f : x + 37.0f;
        vm.handleMouseDrag({x, 0.47f * x});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMoveWithHoverChanges);

void BM_SetParameterValueSixteenPorts(benchmark::State& state)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        EngineInterface vi(engine);
        AM_ViewMan vm(&vi, nullptr);
        auto* root = new AM_ViewControl(&vm, {0, 0, 100, 100});
        vm.addControl(root, 0);
        const AM_ParamInfo* cutoff = vi.findParameter("VCF", "Cutoff");
        for (int i = 0; i < 16; ++i)
        {
            auto* c = new PortControl(&vm, {0, 0, 10, 10});
            root->addChildControl(c, 0xFFFFFFFFu, false);
            vi.connect(c->getPort(0), cutoff->ParamID, true);
        }
        float v = cutoff->minValue;
        for (auto _ : state)
        {
            v = v >= cutoff->maxValue ? cutoff->minValue : v + 1.0f;
            benchmark::DoNotOptimize(vi.view_setParameter(cutoff->ParamID, &v));
        }
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}
BENCHMARK(BM_SetParameterValueSixteenPorts);

// One wheel gesture of 100 notches on a control whose port edits the filter cutoff: each
// notch sends the value to the engine; the gesture ends with its undo step.
void BM_WheelGestureOfHundredSteps(benchmark::State& state)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        EngineInterface vi(engine);
        AM_ViewMan vm(&vi, nullptr);
        auto* root = new AM_ViewControl(&vm, {0, 0, 200, 200});
        root->setFlags(0);
        vm.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        auto* knob = new PortControl(&vm, {10, 10, 40, 40});
        root->addChildControl(knob, 0xFFFFFFFFu, false);
        knob->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        knob->setTakesMouseWheel(true);
        knob->connectParameterPort(0, vi.findParameter("VCF", "Cutoff"));
        for (auto _ : state)
        {
            for (int step = 0; step < 100; ++step)
                vm.handleMouseWheel({20, 20}, 0, 0.0f, step < 50 ? 1.0f : -1.0f, false);
            vm.endWheelGesture();
        }
        state.SetItemsProcessed(state.iterations() * 100);
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}
BENCHMARK(BM_WheelGestureOfHundredSteps);

// range(0): 1 through the cache, 0 walking the tree of 500 graphics every time.
void BM_FindGraphic(benchmark::State& state)
{
    AM_ViewMan vm;
    for (int i = 0; i < 500; ++i)
    {
        const std::string name = "graphic " + std::to_string(i);
        vm.addGraphic(new ViewGraphics::SolidGraphic(&vm, name.c_str(), 0xffffffff));
    }
    const char* names[4] = {"graphic 499", "graphic 250", "graphic 7", "graphic 420"};
    int k = 0;
    for (auto _ : state)
    {
        k = (k + 1) & 3;
        if (state.range(0))
            benchmark::DoNotOptimize(vm.findGraphic(names[k]));
        else
            benchmark::DoNotOptimize(vm.loadGraphic(names[k], 0));
    }
}
BENCHMARK(BM_FindGraphic)->Arg(1)->Arg(0);
} // namespace

BENCHMARK_MAIN();
