// Pasting a folder of 2,000 presets into a directory folder of the browser: the folder's
// compatibility walk (every file mapped and its header read), the copy and the tree rebuilt
// afterwards. Reported as the time per pasted preset, without a library (one tree copy) and
// into a ready library (each file copied on its own and rescanned into its row).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "presets/lists/AM_FileFolders.h"
#include "tests/presets/LibraryFixture.h"
#include "tests/presets/PresetListsTestSupport.h"

namespace
{
// Pastes one folder of generated presets again and again, first into a plain directory tree and
// then into a tree backed by a scanned library. Each bench prepares the source files, the empty
// target "Into" and a drag session that is reused by every iteration. The pasted copy is removed
// with the timer paused, so each round starts from the same state.
constexpr int kPresets = 2000;

// The temporary folder is the first member and so outlives the list that works on its files. The
// presets are written to "Outside", beyond the "Local" folder the tree shows, so the paste brings
// them in from elsewhere.
struct PasteBench
{
    PasteBench() : list(viewMan, prefs)
    {
        for (int i = 0; i < kPresets; ++i)
            writeFileBelow(disk.path, "Outside/Pads/Pad " + std::to_string(i) + ".kpz",
                           "/*@Meta\n\nAuthor:\n'Ann'\n\n*/\n#AM=SarvoPro\n#cm=PCore\nCcOp=2\n");
        std::filesystem::create_directories(disk.path / "Local/Into");
        const std::u16string local = AM_STD::utf8ToWideLenient((disk.path / "Local").string());
        list.getRoot().addChild(std::make_unique<PresetMergedFSFolder>("Local", local, std::vector<std::u16string>{local}));
        AM_Clipboard::Item item;
        // The session holds a single path entry for the whole folder, which is why a successful
        // paste returns one item and not 2,000.
        item.addEntry({AM_Clipboard::kPathEntry, kFolder, false,
                       AM_Clipboard::WidePath(AM_STD::utf8ToWideLenient((disk.path / "Outside/Pads").string()))});
        drag.items.add(std::move(item));
    }

    TempFolder disk;
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList list;
    AM_DragDrop::Session drag;
};

void BM_PasteFolderOf2000Presets(benchmark::State& state)
{
    PasteBench bench;
    for (auto _ : state)
    {
        // Looked up anew in each round, because the paste rebuilds the tree and a pointer from the
        // round before may no longer be valid.
        auto* into = static_cast<PresetFileFolder*>(bench.list.folderAt(u"\\Local\\Into"));
        const auto pasted = bench.list.pasteItems(bench.drag, *into);
        if (pasted.size() != 1) state.SkipWithError("the folder was not pasted");
        state.PauseTiming();
        std::filesystem::remove_all(bench.disk.path / "Local/Into/Pads");
        state.ResumeTiming();
    }
    // This flag multiplies by the iteration count itself, so the plain preset count is passed.
    // Four iterations in 2 seconds give 4,000 presets per second, inverted to 0.25 milliseconds
    // each.
    state.counters["per_preset"] =
        benchmark::Counter(static_cast<double>(kPresets), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_PasteFolderOf2000Presets)->Unit(benchmark::kMillisecond);

// The order of the set-up matters: the target directory exists before "Local" is added to the
// library, the folder cache and trees are refreshed after that, and the list builds its domain
// folders last, once it has the library.
struct LibraryPasteBench
{
    LibraryPasteBench() : list(viewMan, prefs)
    {
        lib.installScan();
        for (int i = 0; i < kPresets; ++i)
            lib.write("Outside/Pads/Pad " + std::to_string(i) + ".kpz",
                      "/*@Meta\n\nAuthor:\n'Ann'\n\n*/\n#AM=SarvoPro\n#cm=PCore\nCcOp=2\n");
        std::filesystem::create_directories(lib.folder.path / "Local/Into");
        lib.library.addPresetsInFolder(lib.folder.wide("Local"));
        lib.impl().rebuildFolderCache();
        lib.impl().reloadFolderTrees();
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        list.buildDomainFolders();
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, kFolder, false, AM_Clipboard::WidePath(lib.folder.wide("Outside/Pads"))});
        drag.items.add(std::move(item));
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list;
    AM_DragDrop::Session drag;
};

void BM_PasteFolderOf2000PresetsIntoALibrary(benchmark::State& state)
{
    LibraryPasteBench bench;
    for (auto _ : state)
    {
        auto* into = static_cast<PresetFileFolder*>(bench.list.folderAt(u"\\Local\\Into"));
        // Leaving the loop here keeps the null pointer from being dereferenced in the paste call
        // below.
        if (!into)
        {
            state.SkipWithError("no target folder");
            break;
        }
        const auto pasted = bench.list.pasteItems(bench.drag, *into);
        if (pasted.size() != 1) state.SkipWithError("the folder was not pasted");
        state.PauseTiming();
        // The copies and their rows go, so every round pastes into the same free name.
        std::filesystem::remove_all(bench.lib.folder.path / "Local/Into/Pads");
        // Deleting the files leaves their database rows in place, so these are removed separately,
        // by the path converted to the form the library stores.
        bench.lib.impl().deletePresetsWhere(bench.lib.impl().toStoredPath(bench.lib.folder.wide("Local/Into/Pads")));
        state.ResumeTiming();
    }
    state.counters["per_preset"] =
        benchmark::Counter(static_cast<double>(kPresets), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
// The count is fixed at three, so the library does not choose it from the measured time.
BENCHMARK(BM_PasteFolderOf2000PresetsIntoALibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
