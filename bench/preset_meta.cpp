// "Consolidate Presets" over a library of 10,000 native presets in 100 folders: every
// preset's meta block rewritten from its library row (backup, new block, old body, backup
// removed), as the folder view's command does for a whole domain. Reported per run and per
// preset.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ObjectLibrary/AM_STD_Log.h"
#include "presets/lists/AM_PresetDBFolder.h"
#include "tests/presets/LibraryFixture.h"
#include "tests/presets/PresetListsTestSupport.h"
#include "tests/presets/TagVocabulary.h"

namespace
{
// Rewrites the meta blocks of a whole generated library in each iteration. The ConsolidateBench
// constructor writes every preset twice, as a database row and as a file with an empty meta block,
// and then builds the folder tree through which consolidatePresets reaches them. The files are not
// restored between iterations, so later rounds rewrite blocks that an earlier one has filled.
constexpr int kPresets = 10000;
constexpr int kFolders = 100;

struct ConsolidateBench
{
    ConsolidateBench() : list(viewMan, prefs)
    {
        TagVocabulary::install(lib.impl().tagsDescription());
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        // A preset body of the size the engine writes for a simple patch.
        std::string body = "#AM=SarvoPro\n#cm=PCore\n";
        // With the two header lines this gives a body of 1,473 bytes.
        for (int i = 0; i < 120; ++i)
            body += "Param" + std::to_string(i) + "=0.5\n";
        const auto& connection = lib.db();
        AM_Sqlite::transaction frame(connection);
        // The literals between the placeholders shift the columns: bind 4 fills the sixth with the
        // author and bind 5 the ninth with the bank.
        AM_Sqlite::statement preset(connection, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, ?, 'A pad.', '', ?);");
        AM_Sqlite::statement tag(connection, "INSERT INTO main.tagMap VALUES(?, ?);");
        for (int i = 1; i <= kPresets; ++i)
        {
            // The remainder spreads the presets evenly, 100 to a folder; preset 100 goes to
            // "Folder 0".
            const std::string folder = "Folder " + std::to_string(i % kFolders);
            const std::string name = "Preset " + std::to_string(i);
            preset.bind_int64(1, i);
            preset.bind_text(2, name);
            preset.bind_text(3, "\\Local\\" + folder);
            preset.bind_text(4, "Author " + std::to_string(i % 37));
            preset.bind_text(5, "Bank " + std::to_string(i % 11));
            preset.step();
            preset.rewind();
            // Two tags per preset, taken from the ids that follow each constant: preset 5 gets
            // kSub + 2 and kBright + 1.
            for (const std::int64_t t : {TagVocabulary::kSub + i % 3, TagVocabulary::kBright + i % 4})
            {
                tag.bind_int64(1, i);
                tag.bind_int64(2, t);
                tag.step();
                tag.rewind();
            }
            // The file's place must agree with its row: "\Local\Folder 5" and "Preset 5" go with
            // Local/Folder 5/Preset 5.kpz.
            writeFileBelow(lib.folder.path, "Local/" + folder + "/" + name + ".kpz", "/*@Meta\n*/\n" + body);
        }
        frame.commit();

        const std::u16string local = lib.folder.wide("Local");
        domain = static_cast<PresetDBFolder*>(list.getRoot().addChild(std::make_unique<PresetDBFolder>("Local", local)));
        for (int f = 0; f < kFolders; ++f)
        {
            const std::string name = "Folder " + std::to_string(f);
            domain->addChild(std::make_unique<PresetDBFolder>(name, local + u"/" + AM_STD::utf8ToWide(name)));
        }
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list;
    PresetDBFolder* domain = nullptr;
};

void BM_ConsolidatePresets(benchmark::State& state)
{
    static ConsolidateBench b;
    for (auto _ : state)
        b.list.consolidatePresets({b.domain});
    state.counters["presets"] = kPresets;
    // The inverted rate turns presets per second into seconds per preset. Three iterations in 6
    // seconds are 30,000 presets at 5,000 per second, shown as 0.2 milliseconds.
    state.counters["per_preset"] =
        benchmark::Counter(static_cast<double>(kPresets) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ConsolidatePresets)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
