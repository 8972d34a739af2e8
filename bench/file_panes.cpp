// The file panes: building the file tree of a library of 8,000 files in 120 folders, the
// wavetable selector's menu over that library (one below the large-library limits, so the
// whole tree goes into sub-menus), and a redraw of the four-band EQ view at its default
// size 221 x 117 and at four times it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/files/AM_FileTree.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/eq/AM_View_EQView.h"
#include "AM_View/Controls/files/AM_View_WavetableSelector.h"
#include "ModulatedBenchInterface.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"

namespace
{
namespace fs = std::filesystem;
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

// A library below a temporary folder, made once per process and removed at its end:
// "Wavetables/Fnnn/tnnnn.wav", 8,000 files in 120 folders.
struct Library
{
    fs::path root;
    Library()
    {
        std::string pattern = (fs::temp_directory_path() / "sarvo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        for (std::int32_t f = 0; f < 120; ++f)
        {
            const fs::path folder = root / "Wavetables" / ("F" + std::to_string(100 + f));
            fs::create_directories(folder);
            for (std::int32_t i = f; i < 8000; i += 120)
                std::ofstream(folder / ("t" + std::to_string(i) + ".wav")) << 'x';
        }
    }
    ~Library()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};
Library& library()
{
    static Library l;
    return l;
}
std::optional<fs::path> benchFinder(std::int32_t type, std::int32_t, std::string_view, std::string_view,
                                    std::string_view, std::int32_t)
{
    if (type != 15) return std::nullopt;
    return library().root / "Wavetables";
}

void BM_FileTreeBuild(benchmark::State& state)
{
    const fs::path folder = library().root / "Wavetables";
    const std::vector<std::string> extensions{".wav", ".WAV", ".osm", ".OSM"};
    std::int32_t folders = 0, files = 0;
    for (auto _ : state)
    {
        AM_FileTree root;
        AM_FileTree::build(&root, folder, extensions, true, &folders, &files);
        benchmark::DoNotOptimize(root.getFirstChild());
    }
    state.counters["files"] = files;
    state.counters["folders"] = folders;
}
BENCHMARK(BM_FileTreeBuild)->Unit(benchmark::kMillisecond);

void BM_SelectorMenu(benchmark::State& state)
{
    const AM_DirectoryFinder previous = setDirectoryFinder(&benchFinder);
    ModulatedBenchInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    AM_View_WavetableSelector selector(&vm, {0, 0, 120, 30}, 0);
    selector.buildFileTree(true);
    // The current file in the middle of the library, as after a preset's load.
    const AM_WaveFileRecord current = []
    {
        AM_WaveFileRecord r{};
        std::snprintf(r.path, sizeof r.path, "F160/t4060.wav");
        r.tag = AM_WaveFileRecord::kTag;
        return r;
    }();
    selector.record = current;
    selector.currentPath = (library().root / "Wavetables" / current.path).string();
    for (auto _ : state)
    {
        selector.playMouseDown({10, 25}, 0);
        benchmark::DoNotOptimize(vm.getMenuItemCount());
        state.counters["entries"] = vm.getMenuItemCount();
        vm.finishPopupMenu(0);
    }
    AM_View_WavetableSelector::releaseSharedTrees();
    setDirectoryFinder(previous);
}
BENCHMARK(BM_SelectorMenu)->Unit(benchmark::kMillisecond);

void BM_FourBandEQRedraw(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    ModulatedBenchInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    AM_View_EQView eq(&vm, {0, 0, 221 * scale, 117 * scale});
    const auto colour = [&](const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    };
    eq.setColour(colour("Back", 0x141a22ffu), AM_View_EQView::kColBackground);
    eq.setColour(colour("Frame", 0x607080ffu), AM_View_EQView::kColBorder);
    eq.setColour(colour("Value", 0xf0b040ffu), AM_View_EQView::kColValue);
    eq.setColour(colour("Meter", 0x4080ffffu), AM_View_EQView::kColMeter);
    const float values[] = {15, 38, 62, 85, 8, -6, 10, -4, 20, 40, 10, 60, 4};
    for (std::int32_t p = 0; p < AM_View_EQView::kValues; ++p)
    {
        eq.setParameterValue(p, &values[p]);
        eq.setParameterValue(p + AM_View_EQView::kPortMeter, &values[p]);
    }
    AM_Context context;
    context.resize(static_cast<std::int32_t>(221 * scale), static_cast<std::int32_t>(117 * scale));
    for (auto _ : state)
    {
        eq.draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(BM_FourBandEQRedraw)->Arg(1)->Arg(4);
} // namespace
