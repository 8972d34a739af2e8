// The preset browser's folder counts over a library of 30,000 presets in 200 folders, all
// shown: how many folders one time-sliced count step (10 ms, as the editor's timer runs it)
// brings up to date, and the latency of one database folder's count and of its list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "presets/lists/AM_PresetDBFolder.h"
#include "tests/presets/LibraryFixture.h"
#include "tests/presets/PresetListsTestSupport.h"

namespace
{
constexpr int kPresets = 30000;
constexpr int kFolders = 200;

// A directory folder whose count the step computes (as the folders with a count in their
// name do), so that each step runs the library's count query.
class CountedDBFolder : public PresetDBFolder
{
public:
    using PresetDBFolder::PresetDBFolder;
    void updatePresetCount() override
    {
        countDirty = false;
        count = getPresetCount();
    }
    void onCountsInvalid(std::int32_t) override { countDirty = true; }
    std::uint32_t count = 0;
};

struct BrowserBench
{
    BrowserBench() : list(viewMan, prefs)
    {
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        const auto& connection = lib.db();
        AM_Sqlite::transaction frame(connection);
        AM_Sqlite::statement preset(connection, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, '', '', '', '');");
        AM_Sqlite::statement tag(connection, "INSERT INTO main.tagMap VALUES(?, ?);");
        for (int i = 1; i <= kPresets; ++i)
        {
            preset.bind_int64(1, i);
            preset.bind_text(2, "Preset " + std::to_string(i));
            preset.bind_text(3, "\\Local\\Folder " + std::to_string(i % kFolders));
            preset.step();
            preset.rewind();
            tag.bind_int64(1, i);
            tag.bind_int64(2, i % 100 == 0 ? 0 : 10000 + i % 7);
            tag.step();
            tag.rewind();
        }
        frame.commit();
        AM_Sqlite::exec(connection, "ANALYZE;");

        const std::u16string local = lib.folder.wide("Local");
        auto* domain = static_cast<PresetDBFolder*>(
            list.getRoot().addChild(std::make_unique<PresetDBFolder>("Local", local)));
        for (int f = 0; f < kFolders; ++f)
        {
            const std::string name = "Folder " + std::to_string(f);
            std::filesystem::create_directories(lib.folder.path / "Local" / name);
            domain->addChild(std::make_unique<CountedDBFolder>(name, local + u"/" + AM_STD::utf8ToWide(name)));
        }
        domain->setExpanded(true);
        PresetFolder::visitAll(&list.getRoot(), [](PresetFolder& f) { f.onScreen = true; });
        one = static_cast<PresetDBFolder*>(domain->getChildren()[7].get());
    }
    void invalidate()
    {
        PresetFolder::visitAll(&list.getRoot(), [](PresetFolder& f) { f.onCountsInvalid(0); });
        list.invalidateFolderCounts();
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list;
    PresetDBFolder* one = nullptr;
};

BrowserBench& bench()
{
    static BrowserBench b;
    return b;
}

// Folders counted by the first 10 ms step after every count went out of date.
void BM_FolderCountStep(benchmark::State& state)
{
    auto& b = bench();
    double counted = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        b.invalidate();
        state.ResumeTiming();
        b.list.updateFolderCounts(true);
        counted += static_cast<double>(b.list.lastCountedFolders());
    }
    state.counters["folders_per_step"] = benchmark::Counter(counted / static_cast<double>(state.iterations()));
    state.counters["of_folders"] = kFolders + 1;
}
BENCHMARK(BM_FolderCountStep)->Unit(benchmark::kMillisecond);

void BM_DatabaseFolderCount(benchmark::State& state)
{
    auto& b = bench();
    std::uint32_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = b.one->getPresetCount());
    state.counters["presets"] = n;
}
BENCHMARK(BM_DatabaseFolderCount)->Unit(benchmark::kMillisecond);

void BM_DatabaseFolderList(benchmark::State& state)
{
    auto& b = bench();
    std::size_t n = 0;
    for (auto _ : state)
    {
        auto items = b.one->getPresets();
        n = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["presets"] = static_cast<double>(n);
}
BENCHMARK(BM_DatabaseFolderList)->Unit(benchmark::kMillisecond);

} // namespace
