// One save of the current preset through the main list, over a real library and engine:
// as an NKS file into the user's NKS folder, and as native text over an existing preset
// (asking nothing, as a conversion does). Each iteration writes, renames over the old file
// and brings the library up to date.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "tests/presets/EngineViewInterface.h"
#include "tests/presets/LibraryFixture.h"
#include "tests/presets/PresetListsTestSupport.h"

namespace
{
namespace fs = std::filesystem;

fs::path& nksFolder()
{
    static fs::path p;
    return p;
}

std::optional<fs::path> findNks(std::int32_t type, std::int32_t, std::string_view, std::string_view,
                                std::string_view, std::int32_t)
{
    if (type != 3) return std::nullopt;
    fs::create_directories(nksFolder());
    return nksFolder();
}

struct SavingBench
{
    explicit SavingBench(std::int32_t format)
        : list(viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn)
    {
        nksFolder() = lib.folder.path / "NKS";
        previous = setDirectoryFinder(&findNks);
        lib.installScan();
        fs::create_directories(lib.folder.path / "Local/Bass");
        lib.library.addPresetsInFolder(lib.folder.wide("Local"));
        lib.impl().rebuildFolderCache();
        lib.impl().reloadFolderTrees();
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        list.buildDomainFolders();
        rig.plugIn.presetsList = &list;
        rig.plugIn.presetFormat = format;
        bass = list.folderAt(u"\\Local\\Bass");
    }
    ~SavingBench() { setDirectoryFinder(previous); }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    EngineRig rig;
    CountingList list;
    PresetFolder* bass = nullptr;
    AM_DirectoryFinder previous = nullptr;
};

void BM_NksExport(benchmark::State& state)
{
    SavingBench bench(3);
    const std::u16string path = AM_STD::utf8ToWideLenient((nksFolder() / "Lead.nksf").string());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.list.saveNksPreset("Lead", path));
}
BENCHMARK(BM_NksExport)->Unit(benchmark::kMicrosecond);

void BM_KpzSaveAs(benchmark::State& state)
{
    SavingBench bench(1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bench.list.savePresetAs("Lead", true, true, bench.bass));
        bench.viewMan.messages.clear();
        bench.bass = bench.list.folderAt(u"\\Local\\Bass");
    }
}
BENCHMARK(BM_KpzSaveAs)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
