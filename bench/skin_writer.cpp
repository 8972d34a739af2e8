// Saving skins: the product skin written plainly and with its settings folded into
// styles, and a 5,000-line skin saved through the safe save and read back.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/skin/AM_ViewSkinSetupSave.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
namespace fs = std::filesystem;

std::string productSkin()
{
    const fs::path path = fs::path(__FILE__).parent_path() / "../resources/Scripts/SarvoPro.txt";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// 5,000 lines: colours, then panes with their property lines, as a saved skin has them.
std::string generatedSkin()
{
    std::string text;
    std::int32_t lines = 0;
    for (; lines < 200; ++lines)
        text += "COLOUR name='Colour " + std::to_string(lines) + "' rgba='" +
                std::to_string(10203040 + lines) + "'\n";
    for (std::int32_t i = 0; lines < 5000; ++i)
    {
        const std::string name = "Pane " + std::to_string(i);
        const std::string parent = i % 10 == 0 ? "root" : "Pane " + std::to_string(i - i % 10);
        text += "CONTROL type='Pane' name='" + name + "' bounds='" + std::to_string(i % 40) +
                " 4 20 20' parent='" + parent + "'\n";
        text += "PROPERTY control='" + name + "' name='colours' id='0' value='Colour " +
                std::to_string(i % 200) + "'\n";
        text += "PROPERTY control='" + name + "' name='layers' id='0' value='1'\n";
        text += "PROPERTY control='" + name + "' name='colours' id='1' value='none'\n";
        lines += 4;
    }
    return text;
}

// The text goes to memory, so the figure is the writer's own work.
void BM_WriteProductSkin(benchmark::State& state)
{
    const bool withStyles = state.range(0) != 0;
    const std::string skin = productSkin();
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), true);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* f = open_memstream(&text, &size);
        AM_ViewSkinSetupSave::writeSetup(vm, f, withStyles);
        std::fclose(f);
        bytes = size;
        std::free(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(withStyles ? "styles" : "plain");
}
BENCHMARK(BM_WriteProductSkin)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct Folder
{
    fs::path path;
    Folder()
    {
        char pattern[] = "/tmp/sarvo_bench_skin_XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(path); }
};

// A whole save to disk (written beside, the old one backed up, renamed into place) and
// the read of the saved file into a fresh editor.
void BM_SaveAndReload5000LineSkin(benchmark::State& state)
{
    Folder folder;
    const fs::path file = folder.path / "Big.txt";
    std::ofstream(file, std::ios::binary) << generatedSkin();
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    vm.loadSetup(file.wstring(), 1, nullptr);
    vm.setSkinBackup(
        [](const fs::path& old) -> std::optional<fs::path>
        {
            fs::path bak = old;
            bak += ".bak";
            std::error_code e;
            fs::rename(old, bak, e);
            return e ? std::nullopt : std::optional<fs::path>(bak);
        });
    for (auto _ : state)
    {
        if (!vm.saveSetup(state.range(0) != 0)) state.SkipWithError("the save failed");
        AM_ViewMan again;
        again.registerControlTypesAndColours();
        again.loadSetup(file.wstring(), 1, nullptr);
        benchmark::DoNotOptimize(again.getSkinRoot());
    }
    state.SetLabel(state.range(0) ? "styles" : "plain");
}
BENCHMARK(BM_SaveAndReload5000LineSkin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
