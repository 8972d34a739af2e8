// The library's special folders over 30,000 presets: one Discover pick with the display
// root holding 100 of them (random probes) and with the whole library in scope, and the
// counts of the tag folders below "Tags" (one count statement each).
#include <benchmark/benchmark.h>

#include <string>

#include "presets/lists/AM_SpecialFolders.h"
#include "tests/presets/LibraryTreeRig.h"
#include "tests/presets/TagVocabulary.h"

namespace
{
// Must stay a whole multiple of kBelowRoot: the quotient, 300, is the spacing of the presets in
// the display root, and a remainder could put more than kBelowRoot of them there.
constexpr int kPresets = 30000;
constexpr int kBelowRoot = 100;

// Writes the rows first, then hangs the folders under test below the list's root. The tree owns
// those folders; the pointers kept here only borrow them.
struct SpecialFoldersBench : LibraryTreeRig
{
    SpecialFoldersBench()
    {
        TagVocabulary::install(lib.impl().tagsDescription());
        const auto& connection = lib.db();
        // One transaction around all 60,000 inserts; without it SQLite would commit each insert by
        // itself.
        AM_Sqlite::transaction frame(connection);
        AM_Sqlite::statement preset(connection, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, '', '', '', '');");
        AM_Sqlite::statement tag(connection, "INSERT INTO main.tagMap VALUES(?, ?);");
        // Picked by i % 5, so each tag marks 6,000 presets. Multiples of 300 are multiples of 5
        // too, so all 100 presets in the display root carry kSub.
        const std::int64_t tags[] = {TagVocabulary::kSub, TagVocabulary::kSaw, TagVocabulary::kBright,
                                     TagVocabulary::kWarm, TagVocabulary::kArp};
        for (int i = 1; i <= kPresets; ++i)
        {
            preset.bind_int64(1, i);
            preset.bind_text(2, "Preset " + std::to_string(i));
            // Every 300th preset lies in the display root, the rest elsewhere.
            preset.bind_text(3, i % (kPresets / kBelowRoot) == 0 ? "\\Local\\Bass" : "\\User\\Folder " + std::to_string(i % 200));
            preset.step();
            preset.rewind();
            tag.bind_int64(1, i);
            tag.bind_int64(2, tags[i % 5]);
            tag.step();
            tag.rewind();
        }
        frame.commit();
        // Runs on the filled tables, so that the query planner's statistics describe 30,000
        // presets.
        AM_Sqlite::exec(connection, "ANALYZE;");
        PresetRootFolder& root = list.getRoot();
        discover = static_cast<DiscoverFolder*>(root.addChild(std::make_unique<DiscoverFolder>("Discover", 50)));
        PresetFolder* tagsFolder = root.addChild(std::make_unique<TagsParentFolder>("Tags"));
        // Groups with an id of 0 or below get no folders.
        for (const auto& group : lib.impl().tagsDescription().groups)
            if (group->id > 0)
                for (const auto& t : group->tags)
                    tagFolders.push_back(tagsFolder->addChild(std::make_unique<PresetTagFolder>(t.name, t.id)));
        tagFolders.push_back(tagsFolder->addChild(std::make_unique<PresetUntaggedFolder>("[no Tags]")));
    }
    DiscoverFolder* discover = nullptr;
    std::vector<PresetFolder*> tagFolders;
};

// Built on the first call, which each benchmark makes before its loop, so filling the library is
// not timed. The benchmarks share this one object, and a display root set by one stays set for the
// next, so each sets its own first.
SpecialFoldersBench& bench()
{
    static SpecialFoldersBench b;
    return b;
}

void BM_DiscoverRebuildBelowDisplayRoot(benchmark::State& state)
{
    SpecialFoldersBench& b = bench();
    b.list.setDisplayRoot(b.local);
    for (auto _ : state)
    {
        b.discover->rebuild();
        benchmark::DoNotOptimize(b.discover->getPickedIDs().data());
    }
    state.counters["picked"] = static_cast<double>(b.discover->getPickedIDs().size());
}
BENCHMARK(BM_DiscoverRebuildBelowDisplayRoot)->Unit(benchmark::kMillisecond);

void BM_DiscoverRebuildWholeLibrary(benchmark::State& state)
{
    SpecialFoldersBench& b = bench();
    b.list.setDisplayRoot(&b.list.getRoot());
    for (auto _ : state)
    {
        b.discover->rebuild();
        benchmark::DoNotOptimize(b.discover->getPickedIDs().data());
    }
}
BENCHMARK(BM_DiscoverRebuildWholeLibrary)->Unit(benchmark::kMillisecond);

void BM_TagFolderCounts(benchmark::State& state)
{
    SpecialFoldersBench& b = bench();
    b.list.setDisplayRoot(&b.list.getRoot());
    // One iteration asks each tag folder once, so the reported time covers the whole set; divide
    // it by the folders counter for a single count.
    for (auto _ : state)
        for (PresetFolder* f : b.tagFolders)
            benchmark::DoNotOptimize(f->getPresetCount());
    state.counters["folders"] = static_cast<double>(b.tagFolders.size());
}
BENCHMARK(BM_TagFolderCounts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
