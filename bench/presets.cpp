// Time to open a current preset library of 30,000 presets, as a plug-in instance does when
// its editor first asks for the preset list: connection and PRAGMAs, the globals check, the
// index check, the directory cache into the browser tree, the tags database attached, the lock
// taken and the scan decision (no scan: the library is in sync). Each iteration constructs,
// opens and destroys the library, so the lock file is taken and released every time. Beside
// it, the preset manager's damage check of the same file, as it runs before that opening.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/manager/AM_PresetManager.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "tests/presets/PresetsTestSupport.h"

namespace
{
constexpr int kPresets = 30000;
constexpr int kFolders = 300;

struct LibraryOnDisk
{
    LibraryOnDisk()
    {
        writeTagsDatabase(temp.file("SarvoPro.tagsdb"), 0);
        AM_Presets::Database library(library16());
        auto& impl = *library.impl;
        open(impl);
        const auto& db = impl.database();
        AM_Sqlite::transaction frame(db);
        AM_Sqlite::statement preset(db,
                                    "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, 'Author', 'A sound', '', "
                                    "'Bank');");
        AM_Sqlite::statement tag(db, "INSERT INTO main.tagMap VALUES(?, ?);");
        for (int i = 1; i <= kPresets; ++i)
        {
            preset.bind_int64(1, i);
            preset.bind_text(2, "Preset " + std::to_string(i));
            preset.bind_text(3, "\\Local\\Folder " + std::to_string(i % kFolders));
            preset.step();
            preset.rewind();
            for (const std::int64_t t : {10000 + i % 40, 20000 + i % 30, 30000 + i % 20})
            {
                tag.bind_int64(1, i);
                tag.bind_int64(2, t);
                tag.step();
                tag.rewind();
            }
        }
        frame.commit();
        AM_Presets::DirectoryNode root(u"\\", u"\\", u"\\");
        root.children.push_back(std::make_unique<AM_Presets::DirectoryNode>(u"/data/Presets", u"\\Local"));
        for (int f = 0; f < kFolders; ++f)
            root.children[0]->children.push_back(std::make_unique<AM_Presets::DirectoryNode>(
                AM_STD::utf8ToWide("/data/Presets/Folder " + std::to_string(f)),
                AM_STD::utf8ToWide("\\Local\\Folder " + std::to_string(f))));
        impl.updateDirCache(root, db, false);
        impl.setScanState(0);
    }
    std::u16string library16() const { return temp.wide("SarvoPro_Presets.presetsdb"); }
    bool open(AM_Presets::Database::Impl& impl) const
    {
        return impl.open(temp.wide("SarvoPro.tags"), temp.wide("SarvoPro.nksmap"), false, false, false);
    }

    TempFolder temp;
};

void openCurrentLibrary(benchmark::State& state)
{
    static const LibraryOnDisk files;
    for (auto _ : state)
    {
        AM_Presets::Database library(files.library16());
        const bool owner = files.open(*library.impl);
        if (!owner || library.impl->status() != AM_Presets::kStatusReady)
        {
            state.SkipWithError("the library did not open ready");
            break;
        }
        benchmark::DoNotOptimize(library.impl->browserTree().root.children.size());
    }
}
BENCHMARK(openCurrentLibrary)->Unit(benchmark::kMillisecond);

// The preset manager's damage check of that library at its opening: what every opening reads
// (argument 0), and every page as well, for a file its last owner left open (argument 1).
void checkLibraryAtOpening(benchmark::State& state)
{
    static const LibraryOnDisk files;
    AM_Presets::Database library(files.library16());
    files.open(*library.impl);
    const bool leftOpen = state.range(0) != 0;
    const std::filesystem::path file(AM_STD::wideToUtf8(files.library16()));
    for (auto _ : state)
        AM_PresetManager::checkLibraryFile(library, file, leftOpen);
}
BENCHMARK(checkLibraryAtOpening)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
