// The module grid's companions at their largest: the module selector's categories and
// buttons made for a default arrangement of 64 modules in six display groups, the buttons'
// states followed through a changed arrangement; the context-click menus of every module
// of the test-only engine over a large library of module presets (each module's preset
// lists made by the preset manager over its folders on disk, with their sub-menus per
// folder); and the groups rack's block of four full groups stored and read back.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AM_View/panes/AM_ParameterGroups.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewManAdapter.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/presets/AM_View_ModuleSelector.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/presets/AM_EditorPresetLists.h"
#include "TableBenchInterface.h"
#include "platform/AM_LibraryModule.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/manager/AM_PresetManager.h"
#include "tests/AM_View/SliderTestEngine.h"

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
        selector->receiveMessage(nullptr, kMsg_PresetChanged, 0, nullptr);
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
    selector.receiveMessage(nullptr, kMsg_PresetChanged, 0, nullptr);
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

namespace fs = std::filesystem;

// A library of module presets on disk, in the folders the preset manager gives each module:
// "<data folder>/Modules/<module>", a pack folder "Factory" and four category folders in
// it, and one preset in five directly in the pack. The data folder stands beside a stand-in
// library file, where the directory finder looks.
struct ModuleLibrary
{
    ModuleLibrary(const std::vector<std::string>& modules, std::int32_t presets)
    {
        std::string pattern = (fs::temp_directory_path() / "sarvo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        root = pattern;
        const fs::path data = root / "SarvoPro.data";
        fs::create_directories(data / "Data");
        std::ofstream(root / "SarvoPro.so") << "stand-in";
        AM_LibraryModule::setModulePath(root / "SarvoPro.so");
        const char* categories[] = {"Basic", "Classic", "Motion", "Special"};
        for (std::int32_t i = 0; i < presets; ++i)
        {
            const auto m = static_cast<std::size_t>(i) % modules.size();
            const std::int32_t n = i / static_cast<std::int32_t>(modules.size());
            fs::path folder = data / "Modules" / modules[m] / "Factory";
            if (n % 5 != 4) folder /= categories[n % 4];
            fs::create_directories(folder);
            std::ofstream(folder / (modules[m] + " " + std::to_string(n) + ".kpz"))
                << "#AM=SarvoPro\n#cm=" << modules[m] << "\nValue=" << n << "\n";
        }
    }
    ~ModuleLibrary()
    {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    fs::path root;
};

// Every module of the test-only engine with a long name (but the grid's own) in the default
// arrangement, each with its module preset list as the grid makes them; none of them
// placed, so each button's context click builds its preset menu. Modules whose names differ
// only in a number share a folder ("LFO1", "LFO2": "LFO"), as the preset manager has it.
void BM_SelectorModulePresetMenusOfALargeLibrary(benchmark::State& state)
{
    SliderTestInterface vi;
    vi.productName = "SarvoPro";
    std::vector<std::string> names, folders;
    for (std::int32_t i = 0; i < vi.getNumModules() && names.size() < 64; ++i)
        if (const AM_ModuleTableEntry* m = vi.getModuleInfo(i))
        {
            const std::string name(m->shortName, strnlen(m->shortName, sizeof m->shortName));
            // A module without a long name has no preset list.
            if (name == "GRID" || name.size() >= 8 || m->longName[0] == 0) continue;
            names.push_back(name);
            folders.push_back(AM_PresetManager::mapEnvelopeDisplayName(
                std::string(m->longName, strnlen(m->longName, sizeof m->longName))));
        }
    const auto presets = static_cast<std::int32_t>(state.range(0));
    ModuleLibrary library(folders, presets);
    AM_ViewMan vm{&vi, nullptr};
    AM_ViewManAdapter adapter(vm);
    AM_PluginNames pluginNames;
    pluginNames.product.assign("SarvoPro");
    connectPresetLists(vi, adapter, PreferencesOwner{vm.getSharedPreferenceView(), &pluginNames});
    GridStructure s{};
    s.magic = GridStructure::kMagic;
    s.columns = 4;
    s.rows = 16;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        GridObject& cell = s.cells[i / 4][i % 4];
        cell.setName(names[i].c_str());
        cell.flags = GridObject::kRemoved;
        const AM_ModuleTableEntry* m = vi.getModuleByName(names[i]);
        const std::string longName(m->longName, strnlen(m->longName, sizeof m->longName));
        if (!vi.findModulePresetList(longName.c_str()))
            vi.createModulePresetList(
                {longName, names[i], ModulePresetList::kKindModulePresets, 32, std::nullopt});
    }
    std::memcpy(vi.blocks[vi.position("GRID", "DefStr")].data(), &s, sizeof s);
    AM_View_ModuleSelector selector(&vm, {0, 0, 400, 600});
    selector.connectParameterPort(0, vi.parameter("GRID", "Struct"));
    selector.connectParameterPort(1, vi.parameter("GRID", "DispGrp"));
    selector.connectParameterPort(2, vi.parameter("GRID", "DefStr"));
    selector.setParameterValue(AM_View_ModuleSelector::kPortDefaultStructure, &s);
    selector.setParameterValue(AM_View_ModuleSelector::kPortStructure, &s);
    selector.receiveMessage(nullptr, kMsg_PresetChanged, 0, nullptr);
    selector.updateLayout();
    selector.setSlideState(1);
    std::int32_t menus = 0;
    for (auto _ : state)
    {
        menus = 0;
        for (const auto& [name, button] : selector.getButtons())
            menus += selector.delegateMouseDown(button, {1, 1}, 2) ? 1 : 0;
    }
    const std::size_t buttons = selector.getButtons().size();
    if (menus == 0 || menus != static_cast<std::int32_t>(buttons))
        state.SkipWithError(("only " + std::to_string(menus) + " of " + std::to_string(buttons) +
                             " module buttons offered their presets")
                                .c_str());
    state.counters["menus"] = menus;
    state.counters["presets"] = presets;
    vi.resetModulePresetLists();
}
BENCHMARK(BM_SelectorModulePresetMenusOfALargeLibrary)
    ->ArgName("presets")
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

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
