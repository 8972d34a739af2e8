// Time and peak resident memory of the library scan over generated native presets, each
// with a meta block and tags, spread over 100 folders: a cold full scan into a new library
// file, and a full rescan of a library whose presets carry favourite marks (dumped before,
// put back inside the write), and the searches of two threads that search back to back on
// the library's connection while such a rescan runs, and searches as the browser makes them
// (each writes its history entry first), and the editor thread's folder-tree steps and
// favourite marks beside such a rescan. The peak resident size is the process's, so the
// larger tree runs last in each family.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsScan.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/search/AM_PresetsSearchLists.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "tests/presets/PresetsTestSupport.h"

namespace
{
namespace fs = std::filesystem;

struct PresetTree
{
    explicit PresetTree(int count)
    {
        root = temp.path / "Presets";
        for (int i = 0; i < count; ++i)
        {
            const fs::path folder = root / ("Folder " + std::to_string(i % 100));
            if (i < 100) fs::create_directories(folder);
            std::ofstream(folder / ("Preset " + std::to_string(i) + ".kpz"))
                << "/*@Meta\nAuthor:\n'Author " << i % 40 << "'\nBank:\n'Bank " << i % 12
                << "'\nCategories:\n'Bass:Sub'\nCharacter:\n'Bright, Warm'\n*/\n#AM=SarvoPro\n#cm=PCore\n"
                << std::string(2000, 'x') << "\n";
        }
    }
    TempFolder temp;
    fs::path root;
};

const PresetTree& tree(int count)
{
    static std::map<int, std::unique_ptr<PresetTree>> trees;
    auto& t = trees[count];
    if (!t) t = std::make_unique<PresetTree>(count);
    return *t;
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Library
{
    Library(const PresetTree& presets, const fs::path& file, bool searchLists = false)
        : handle(file.u16string())
    {
        handle.addRoot(u"\\Local", presets.root.u16string());
        scan = &AM_Presets::installLibraryScan(*handle.impl);
        if (searchLists) AM_Presets::installSearchLists(*handle.impl);
        handle.impl->hooks.startScanThread = nullptr;
        // Junk and nine marks, as a tags description would give them.
        auto favourites = std::make_unique<AM_Tags::TagGroup>();
        favourites->name = "Favourites";
        for (int i = 0; i < 10; ++i)
            favourites->addTag({i, "Favourite " + std::to_string(i), {}});
        handle.impl->tagsDescription().groups.push_back(std::move(favourites));
        handle.impl->open((file.parent_path() / "t.tags").u16string(),
                          (file.parent_path() / "t.nksmap").u16string(), false, false, false);
    }
    AM_Presets::Database handle;
    AM_Presets::LibraryScan* scan = nullptr;
};

void coldFullScan(benchmark::State& state)
{
    const PresetTree& presets = tree(static_cast<int>(state.range(0)));
    TempFolder work;
    writeTagsDatabase(work.file("t.tagsdb"), 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::remove(work.path / "lib.presetsdb");
        {
            Library library(presets, work.path / "lib.presetsdb");
            state.ResumeTiming();
            if (!library.scan->scanLibrary(AM_Presets::kGlobalsCreated, false, false, 0))
                state.SkipWithError("the scan did not complete");
            state.PauseTiming();
        }
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(work.path / (std::string("lib.presetsdb") + suffix));
        state.ResumeTiming();
    }
    state.counters["presets"] = static_cast<double>(state.range(0));
    state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(coldFullScan)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A library in the work folder over the presets, scanned once.
std::unique_ptr<Library> scannedLibrary(const PresetTree& presets, const TempFolder& work,
                                        bool searchLists = false)
{
    writeTagsDatabase(work.file("t.tagsdb"), 0);
    auto library = std::make_unique<Library>(presets, work.path / "lib.presetsdb", searchLists);
    library->scan->scanLibrary(AM_Presets::kGlobalsCreated, false, false, 0);
    return library;
}

void rescanWithMarks(benchmark::State& state)
{
    const PresetTree& presets = tree(30000);
    TempFolder work;
    const auto owned = scannedLibrary(presets, work);
    Library& library = *owned;
    AM_Sqlite::exec(
        library.handle.impl->database(),
        "INSERT INTO tagMap SELECT presetID, 1 + presetID % 9 FROM presets WHERE presetID % 10 = 0;");
    for (auto _ : state)
    {
        library.handle.impl->dumpFavourites(false);
        if (!library.scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, 0))
            state.SkipWithError("the rescan did not complete");
    }
    state.counters["marks"] = benchmark::Counter(static_cast<double>(AM_Sqlite::query_int64(
        library.handle.impl->database(), "SELECT count(*) FROM tagMap WHERE tagID < 10000")));
    state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(rescanWithMarks)->Unit(benchmark::kMillisecond)->Iterations(2);

// The longest search while a full rescan of 30,000 presets runs, how many searches ran during
// it, and how many preset counts they saw (2 when they see only the old and the new library;
// more when half-written rows show).
void searchesDuringRescan(benchmark::State& state)
{
    const PresetTree& presets = tree(30000);
    TempFolder work;
    const auto owned = scannedLibrary(presets, work);
    Library& library = *owned;
    // One preset more for the rescan, so that the new library's count differs from the old.
    const fs::path extra = presets.root / "Folder 0" / "Extra.kpz";
    std::ofstream(extra) << "/*@Meta\nAuthor:\n'Extra'\n*/\n#AM=SarvoPro\n#cm=PCore\n";
    const AM_Sqlite::database& db = library.handle.impl->database();
    double longest = 0;
    std::int64_t searches = 0;
    std::size_t counts = 0;
    for (auto _ : state)
    {
        std::atomic<bool> stop{false};
        std::mutex lock;
        std::set<std::int64_t> seen;
        const auto search = [&]
        {
            while (!stop.load())
            {
                const auto began = std::chrono::steady_clock::now();
                AM_Sqlite::statement found(db, "SELECT presetID, name FROM presets WHERE name LIKE '%Preset 1%';");
                while (found.step())
                {
                }
                const std::int64_t count = AM_Sqlite::query_int64(db, "SELECT COUNT(*) FROM presets;");
                const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
                std::lock_guard<std::mutex> hold(lock);
                seen.insert(count);
                longest = std::max(longest, took);
                ++searches;
            }
        };
        std::thread first(search), second(search);
        library.handle.impl->dumpFavourites(false);
        if (!library.scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, 0))
            state.SkipWithError("the rescan did not complete");
        stop.store(true);
        first.join();
        second.join();
        counts = std::max(counts, seen.size());
    }
    fs::remove(extra);
    state.counters["longest_search_ms"] = longest;
    state.counters["searches"] = static_cast<double>(searches);
    state.counters["counts_seen"] = static_cast<double>(counts);
}
BENCHMARK(searchesDuringRescan)->Unit(benchmark::kMillisecond)->Iterations(2);

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Searches as the browser starts them, one after the other on one thread and the library's
// connection: the history entry, then the count and the list of the folder showing it. The
// longest and the median while a full rescan of 30,000 presets runs, and the median of the
// same searches before it.
void browserSearchesDuringRescan(benchmark::State& state)
{
    const PresetTree& presets = tree(30000);
    TempFolder work;
    const auto owned = scannedLibrary(presets, work, true);
    Library& library = *owned;
    AM_Presets::SearchHistory& history = *library.handle.impl->searchHistory;
    // Each search a second later than the one before, so that the history keeps its limit.
    std::int64_t clock = 1000;
    history.now = [&clock] { return ++clock; };
    const AM_Sqlite::database& db = library.handle.impl->database();
    std::vector<double> idle, during;
    double longestWrite = 0;
    for (auto _ : state)
    {
        // 0: before the rescan, 1: while it runs, 2: done.
        std::atomic<int> phase{0};
        std::thread searcher(
            [&]
            {
                for (int n = 0; phase.load() != 2; ++n)
                {
                    const int now = phase.load();
                    const auto began = std::chrono::steady_clock::now();
                    history.addNewItem("Preset " + std::to_string(n % 50), {}, {});
                    const double written =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                            .count();
                    AM_Sqlite::query_int64(db, "SELECT COUNT(*) FROM presets WHERE name LIKE '%Preset 1%';");
                    AM_Sqlite::statement found(
                        db, "SELECT presetID, name FROM presets WHERE name LIKE '%Preset 1%';");
                    while (found.step())
                    {
                    }
                    const double took =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                            .count();
                    (now == 0 ? idle : during).push_back(took);
                    if (now != 0) longestWrite = std::max(longestWrite, written);
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        phase.store(1);
        library.handle.impl->dumpFavourites(false);
        if (!library.scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, 0))
            state.SkipWithError("the rescan did not complete");
        phase.store(2);
        searcher.join();
    }
    state.counters["idle_median_ms"] = median(idle);
    state.counters["median_ms"] = median(during);
    state.counters["longest_ms"] = during.empty() ? 0 : *std::max_element(during.begin(), during.end());
    state.counters["longest_history_ms"] = longestWrite;
    state.counters["searches"] = static_cast<double>(during.size());
}
BENCHMARK(browserSearchesDuringRescan)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace

namespace
{
// One step of the editor's thread after the other while a full rescan of 30,000 presets runs
// on another thread: the longest and the median step, from the moment the scan reports that
// it runs to its end.
void stepsDuringRescan(benchmark::State& state, const std::function<void(Library&, int)>& step)
{
    const PresetTree& presets = tree(30000);
    TempFolder work;
    const auto owned = scannedLibrary(presets, work);
    Library& library = *owned;
    std::vector<double> steps;
    for (auto _ : state)
    {
        std::atomic<bool> done{false};
        std::thread scanning(
            [&]
            {
                if (!library.scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, 0))
                    state.SkipWithError("the rescan did not complete");
                done.store(true);
            });
        while (!library.scan->scanning() && !done.load())
            std::this_thread::yield();
        for (int n = 0; !done.load(); ++n)
        {
            const auto began = std::chrono::steady_clock::now();
            step(library, n);
            steps.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
        scanning.join();
    }
    state.counters["median_ms"] = median(steps);
    state.counters["longest_ms"] = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    state.counters["steps"] = static_cast<double>(steps.size());
}

// The cache rebuild a folder made in the browser asks for, and the reload of both trees from
// the cache that follows a notice.
void folderTreeStepsDuringRescan(benchmark::State& state)
{
    stepsDuringRescan(state,
                      [](Library& library, int n)
                      {
                          if (n % 2)
                              library.handle.impl->reloadFolderTrees();
                          else
                              library.handle.impl->rebuildFolderCache();
                      });
}
BENCHMARK(folderTreeStepsDuringRescan)->Unit(benchmark::kMillisecond)->Iterations(2);

// A favourite mark set and taken off again, a write on the editor's connection.
void favouriteMarksDuringRescan(benchmark::State& state)
{
    stepsDuringRescan(state, [](Library& library, int n)
                      { library.handle.impl->setPresetTagInRange(1, n % 2 ? -1 : 1); });
}
BENCHMARK(favouriteMarksDuringRescan)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
