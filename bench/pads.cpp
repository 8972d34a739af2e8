// The pads' fixture page (the XY pad, the multi-XY pad, the meta range editor and the
// knob with its modulation companion, over the slider rig's modules) redrawn whole into a
// software context at scale 1 and 2, as an editor redraws it while a pad is dragged.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../tests/AM_View/SliderTestEngine.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
const bool padsControlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

class PadsBenchViewMan : public AM_ViewMan
{
public:
    explicit PadsBenchViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) {}
    AM_Context* getContext() override { return context; }
    AM_Context* context = nullptr;
};

void drawPadsPage(benchmark::State& state)
{
    std::ifstream in(std::string(SARVO_PADS_SKIN), std::ios::binary);
    const std::string skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (skin.empty())
    {
        state.SkipWithError("no fixture skin");
        return;
    }
    SliderTestInterface vi;
    vi.set("FILT", "Cutoff Source", 1.0f);
    vi.set("PCore", "MT11", static_cast<float>(vi.position("VCF1", "Res")));
    PadsBenchViewMan vm(&vi);
    const auto scale = static_cast<std::int32_t>(state.range(0));
    AM_Context context;
    context.resize(380 * scale, 210 * scale);
    context.setScale(static_cast<float>(scale), 380 * scale, 210 * scale);
    vm.context = &context;
    vm.registerControlTypesAndColours();
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
    vi.resendAllParameters();
    for (auto _ : state)
    {
        context.clear();
        vm.drawAll();
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(drawPadsPage)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
