// The module grid's companions at their largest: the module selector's categories and
// buttons made for a default arrangement of 64 modules in six display groups, the buttons'
// states followed through a changed arrangement; and the groups rack's block of four full
// groups stored and read back.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "AM_View/AM_ParameterGroups.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/AM_View_ModuleSelector.h"
#include "TableBenchInterface.h"

namespace
{
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

class SelectorBenchInterface : public TableBenchInterface
{
public:
    SelectorBenchInterface()
    {
        addModule("GRID");
        addParameter("Struct", 0x504, 0, static_cast<float>(sizeof(GridStructure)), 0);
        addParameter("DispGrp", kParamKind_Text, 0, 64, 0);
        addParameter("DefStr", 0x504, 0, static_cast<float>(sizeof(GridStructure)), 0);
        for (int i = 0; i < 64; ++i)
        {
            char name[8];
            std::snprintf(name, sizeof name, "M%02d", i);
            addModule(name, i % 6);
        }
        publishModules();
        std::snprintf(groups, sizeof groups, "Osc,Filter,Env,LFO,FX,Mod");
    }
    void* getParameterValueComplex(std::int32_t p, bool) override { return p == 1 ? groups : nullptr; }
    char groups[64] = {};
};

GridStructure fullArrangement()
{
    GridStructure s{};
    s.magic = GridStructure::kMagic;
    s.columns = 4;
    s.rows = 16;
    for (int i = 0; i < 64; ++i)
    {
        char name[8];
        std::snprintf(name, sizeof name, "M%02d", i);
        s.cells[i / 4][i % 4].setName(name);
        s.cells[i / 4][i % 4].flags = GridObject::kActive;
    }
    return s;
}

void BM_SelectorBuildsItsModuleMenus(benchmark::State& state)
{
    SelectorBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    const GridStructure s = fullArrangement();
    for (auto _ : state)
    {
        auto selector = std::make_unique<AM_View_ModuleSelector>(&vm, AM_Rect{0, 0, 400, 600});
        for (std::int32_t port = 0; port < 3; ++port)
            selector->connectParameterPort(port, vi.getParamInfo(port, false));
        selector->setParameterValue(AM_View_ModuleSelector::kPortDefaultStructure, &s);
        selector->setParameterValue(AM_View_ModuleSelector::kPortStructure, &s);
        selector->receiveMessage(nullptr, 71, 0, nullptr);
        selector->updateLayout();
        state.counters["buttons"] = static_cast<double>(selector->getButtons().size());
        state.counters["categories"] = static_cast<double>(selector->getCategories().size());
    }
}
BENCHMARK(BM_SelectorBuildsItsModuleMenus)->Unit(benchmark::kMillisecond);

void BM_SelectorFollowsAnArrangement(benchmark::State& state)
{
    SelectorBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    GridStructure s = fullArrangement();
    AM_View_ModuleSelector selector(&vm, {0, 0, 400, 600});
    for (std::int32_t port = 0; port < 3; ++port)
        selector.connectParameterPort(port, vi.getParamInfo(port, false));
    selector.setParameterValue(AM_View_ModuleSelector::kPortDefaultStructure, &s);
    selector.receiveMessage(nullptr, 71, 0, nullptr);
    selector.updateLayout();
    std::int32_t n = 0;
    for (auto _ : state)
    {
        s.cells[n % 16][n % 4].flags ^= GridObject::kRemoved;
        ++n;
        selector.setParameterValue(AM_View_ModuleSelector::kPortStructure, &s);
        selector.updateLayout();
    }
}
BENCHMARK(BM_SelectorFollowsAnArrangement)->Unit(benchmark::kMicrosecond);

void BM_GroupsBlockRoundTrip(benchmark::State& state)
{
    std::array<AM_View_Groups::Group, AM_View_Groups::maxGroups> groups;
    for (std::int32_t g = 0; g < AM_View_Groups::maxGroups; ++g)
    {
        groups[g].name = "Group " + std::to_string(g + 1);
        for (int i = 0; i < 16; ++i)
            groups[g].elements.push_back("M" + std::to_string(g * 16 + i));
    }
    std::array<AM_View_Groups::Group, AM_View_Groups::maxGroups> back;
    for (auto _ : state)
    {
        const auto block = AM_View_Groups::encodeGroups(groups, 2048);
        AM_View_Groups::decodeGroups(block->data(), block->size(), back);
        benchmark::DoNotOptimize(back[3].elements.size());
    }
}
BENCHMARK(BM_GroupsBlockRoundTrip)->Unit(benchmark::kMicrosecond);
} // namespace
