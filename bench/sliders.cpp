// 100 modulated sliders in a software context: a full redraw with their matrix spots and
// depth lines at scales 1 and 2, and the hit test of the spot under the pointer that
// every mouse move over them runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/AM_AGG/AM_AGG_Context.h"
#include "AM_View/AM_Colour.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_View_Slider.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
// "VCF" with a modulation target and one mod-matrix module that modulates it.
class SliderBenchInterface : public AM_View_Interface
{
public:
    SliderBenchInterface()
    {
        add("PCore", {"Rev"}); // a target at position 0 would read as no target
        add("VCF", {"Cutoff"});
        std::vector<std::string> matrix{"Active", "Source", "Via"};
        for (const char* word : {"Dest1", "Depth1", "Curve1", "Qntze1", "Rect1", "Slew1", "SH1"})
            matrix.emplace_back(word);
        add("MM1", matrix);
        params[kCutoff].flags |= kParam_ModTarget;
        values[kSource] = 1.0f;
        values[kDest1] = static_cast<float>(kCutoff);
        values[kDepth1] = 30.0f;
        setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
    }
    const AM_ParamInfo* getParamInfo(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(params.size()) ? &params[static_cast<std::size_t>(p)]
                                                                      : nullptr;
    }
    std::int32_t getNumParams(bool) override { return static_cast<std::int32_t>(params.size()); }
    float fetchParameterValue(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(p)]
                                                                      : 0.0f;
    }
    const AM_ParamInfo* depth() const { return &params[kDepth1]; }
    static constexpr std::size_t kCutoff = 1, kSource = 3, kDest1 = 5, kDepth1 = 6;

private:
    void add(const char* name, const std::vector<std::string>& names)
    {
        AM_ModuleTableEntry entry{};
        std::snprintf(entry.shortName, sizeof entry.shortName, "%s", name);
        entry.moduleIndex = static_cast<std::int32_t>(table.size());
        table.push_back(entry);
        for (const std::string& n : names)
        {
            AM_ParamInfo info{};
            AM_ParamInfo::init(info, n.c_str(), n.c_str(), kParamKind_Float, 0.0f, 100.0f, 50.0f, 0);
            info.ParamID = static_cast<std::int32_t>(params.size());
            info.ownerIndex = entry.moduleIndex;
            params.push_back(info);
            values.push_back(0.0f);
        }
    }
    std::vector<AM_ModuleTableEntry> table;
    std::vector<AM_ParamInfo> params;
    std::vector<float> values;
};

struct SliderBench
{
    SliderBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::vector<std::unique_ptr<AM_View_Slider>> sliders;

    SliderBench()
    {
        auto* back = new AM_Colour(&vm, "Bench Back", 0x1c2128ffu);
        auto* bar = new AM_Colour(&vm, "Bench Bar", 0xf0a040ffu);
        vm.addColour(back);
        vm.addColour(bar);
        vm.addColour(new AM_Colour(&vm, "ModMatrixBeamOver", 0x40c0f0ffu));
        for (int i = 0; i < 100; ++i)
        {
            const AM_Rect bounds{static_cast<float>(i % 25) * 40.0f, static_cast<float>(i / 25) * 110.0f,
                                 24.0f, 100.0f};
            auto s = std::make_unique<AM_View_Slider>(&vm, bounds);
            s->setEditMode(false);
            s->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            s->connectParameterPort(0, vi.getParamInfo(SliderBenchInterface::kCutoff, false));
            s->setColour(back, 0);
            s->setColour(bar, 2);
            const float v = static_cast<float>(i);
            s->setParameterValue(0, &v);
            // Every other slider shows a selected modulation: spot in full colour and depth line.
            if (i % 2) s->selectModulation(vi.depth(), nullptr);
            sliders.push_back(std::move(s));
        }
    }
};

void drawSlidersWithSpots(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    SliderBench bench;
    AM_AGG_Context context(1000 * scale, 440 * scale);
    context.setScale(static_cast<float>(scale), 1000 * scale, 440 * scale);
    context.beginDraw();
    for (auto _ : state)
        for (const auto& s : bench.sliders)
        {
            s->draw(context);
            s->drawLockOverlay(context);
        }
    state.SetItemsProcessed(state.iterations() * 100);
}

void hitTestSliderSpots(benchmark::State& state)
{
    SliderBench bench;
    std::int64_t hits = 0;
    for (auto _ : state)
        for (const auto& s : bench.sliders)
        {
            const vec2 c = s->matrixSpotCentre();
            hits += s->getControlInPoint({c.x + 3.0f, c.y + 2.0f}, false, nullptr) == s.get();
        }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 100);
}
} // namespace

BENCHMARK(drawSlidersWithSpots)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(hitTestSliderSpots)->Unit(benchmark::kMicrosecond);
