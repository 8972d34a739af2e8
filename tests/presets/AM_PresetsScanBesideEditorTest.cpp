#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>

#include "LibraryFixture.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/search/AM_PresetsSearchLists.h"
#include "presets/tags/AM_TagsDescription.h"

using namespace AM_Presets;

namespace
{
const char* const kParsedPreset = "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n#cm=PCore\n";
} // namespace

namespace
{
// A rescan that stops in the middle of its parse until the test lets it go on, as a scan of
// thousands of presets is still reading files when the user acts in the editor.
class MainThreadBesideAScan : public testing::Test, protected OpenLibrary
{
protected:
    MainThreadBesideAScan() : OpenLibrary("SarvoPro_Presets.presetsdb"), scan(installScan())
    {
        impl().addListener(&listener);
        write("Local/A/Pad.kpz", kParsedPreset);
        scan.parseMetaBlock =
            [this, inner = scan.parseMetaBlock](Database::Impl& library, const AM_Sqlite::database& on,
                                                std::string_view text, ScannedPresetFile& entry,
                                                std::map<std::string, std::int32_t>& dropped)
        {
            if (!parsing.exchange(true)) entered.count_down();
            held.wait();
            if (inner) inner(library, on, text, entry, dropped);
        };
    }
    ~MainThreadBesideAScan() override
    {
        letGo();
        scan.waitForEnd();
        impl().removeListener(&listener);
    }
    std::u16string path(const std::string& relative) { return folder.wide(relative); }
    void settle()
    {
        scan.waitForEnd();
        impl().onTimer();
    }
    void startHeldScan()
    {
        ASSERT_TRUE(impl().startScan(false, false, false));
        entered.wait();
    }
    void letGo()
    {
        if (!released.exchange(true)) held.count_down();
    }
    // Runs a main-thread step beside the held scan; false when it did not return within a
    // bound far beyond any lock the scan may hold for a moment. The scan is then let go, so
    // that the step ends and the test fails instead of hanging.
    bool returnsWhileTheScanWaits(const std::function<void()>& step)
    {
        auto done = std::async(std::launch::async, step);
        const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!returned) letGo();
        done.get();
        return returned;
    }

    LibraryScan& scan;
    RecordingListener listener;
    std::atomic<bool> parsing{false}, released{false};
    std::latch entered{1}, held{1};
};
} // namespace

TEST_F(MainThreadBesideAScan, FolderTreeStepsNeverWaitForTheScanAndTheRebuildFollowsItsEnd)
{
    startHeldScan();
    // Made after the scan walked the folders: only a rebuild of the folder cache finds it.
    std::filesystem::create_directories(folder.path / "Local" / "Later");
    const struct
    {
        const char* label;
        std::function<void()> step;
    } steps[] = {
        {"folder cache rebuilt",
         [this] { EXPECT_FALSE(impl().rebuildFolderCache()) << "the scan's tree is not final"; }},
        {"browser tree loaded", [this] { impl().loadBrowserTree(false); }},
        {"folder trees reloaded", [this] { impl().reloadFolderTrees(); }},
        {"scanned folder looked up", [this] { impl().isScannedFolder(path("Local/A")); }},
    };
    for (const auto& s : steps)
        EXPECT_TRUE(returnsWhileTheScanWaits(s.step)) << s.label;
    EXPECT_NE(impl().status(), kStatusReady) << "the scan is still held";

    listener.folders = 0;
    letGo();
    settle();
    EXPECT_EQ(impl().status(), kStatusReady);
    EXPECT_EQ(rows(), std::vector<std::string>{"0 Pad \\Local\\A"});
    EXPECT_EQ(column("SELECT count(*) FROM dirCache WHERE dbPath='\\Local\\Later';"),
              std::vector<std::string>{"1"})
        << "the rebuild asked for during the scan runs once it has ended";
    EXPECT_TRUE(impl().isScannedFolder(path("Local/Later")));
    EXPECT_EQ(listener.folders, 1);
}

// The scan puts every preset under a new ID, so marks are read back by folder, name and
// format; those the user sets or clears while it walks and parses outlast it as well.
TEST_F(MainThreadBesideAScan, MarksSetOrClearedWhileTheScanParsesOutlastIt)
{
    auto favourites = std::make_unique<AM_Tags::TagGroup>();
    favourites->name = "Favourites";
    for (std::int64_t id = 0; id < 4; ++id)
        favourites->addTag({id, "Mark " + std::to_string(id), {}});
    auto& groups = impl().tagsDescription().groups;
    groups.insert(groups.begin(), std::move(favourites));
    write("Local/A/Lead.kpz", kParsedPreset);
    write("Local/A/Bass.kpz", kParsedPreset);
    add(7, "Pad", "\\Local\\A");
    add(8, "Lead", "\\Local\\A");
    add(9, "Bass", "\\Local\\A");
    tag(8, 2);
    tag(9, 1);

    startHeldScan();
    impl().setPresetTagInRange(7, 3);
    impl().setPresetTagInRange(8, -1);
    impl().setPresetTagInRange(9, 0);
    letGo();
    settle();
    ASSERT_EQ(impl().status(), kStatusReady);
    EXPECT_EQ(column("SELECT count(*) FROM presets WHERE presetID >= 7;"), std::vector<std::string>{"0"})
        << "the scan numbers the presets anew";
    EXPECT_EQ(column("SELECT p.name || ':' || m.tagID FROM presets p JOIN tagMap m USING(presetID) "
                     "WHERE m.tagID < 10000 ORDER BY p.name;"),
              (std::vector<std::string>{"Bass:0", "Pad:3"}))
        << "set, cleared and changed during the parse";
    EXPECT_EQ(column("SELECT count(*) FROM favDump;"), std::vector<std::string>{"0"});
}

// Every search writes the history; while the library is scanned the entries stay in the list
// only (the search never meets the scan's writes or syncs on the disk), the timer included,
// and the first timer after the scan's end writes them all. The saved searches write at once.
TEST_F(MainThreadBesideAScan, SearchesLeaveTheirHistoryForTheScansEnd)
{
    installSearchLists(impl());
    impl().hooks.createSearchLists(impl());
    SearchHistory& history = *impl().searchHistory;
    std::int64_t clock = 1000;
    history.now = [&clock] { return ++clock; };
    const std::string saved = "SELECT count(*) FROM savedSearches WHERE name='Kept';";
    ASSERT_TRUE(history.addNewItem("before", {}, {}));
    startHeldScan();
    for (const char* typed : {"bass", "pad"})
        EXPECT_TRUE(returnsWhileTheScanWaits([&] { EXPECT_TRUE(history.addNewItem(typed, {}, {})); }))
            << typed;
    impl().onTimer();
    EXPECT_EQ(history.items.size(), 3u);
    EXPECT_TRUE(history.hasDeferredWrites());
    EXPECT_EQ(column("SELECT searchString FROM searchHistory ORDER BY ID;"),
              std::vector<std::string>{"before"});
    ASSERT_TRUE(impl().savedSearches->addNewItem("keys", {}, {}, "Kept"));
    EXPECT_EQ(column(saved), std::vector<std::string>{"1"}) << "only the history waits out the scan";

    letGo();
    settle();
    EXPECT_FALSE(history.hasDeferredWrites());
    EXPECT_EQ(column("SELECT searchString FROM searchHistory ORDER BY ID;"),
              (std::vector<std::string>{"before", "bass", "pad"}));
}

// The editor's connection never copies the write-ahead log into the library file, however
// much it wrote: that checkpoint (a copy and a sync of all a rescan wrote) would fall on the
// first small write of the editor's after it. The scan's end copies it, off the editor.
TEST(LibraryCheckpoints, TheEditorsWritesLeaveTheLogToTheScansEnd)
{
    OpenLibrary library("SarvoPro_Presets.presetsdb");
    LibraryScan& scan = library.installScan();
    library.write("Local/A/Pad.kpz", kParsedPreset);
    const std::filesystem::path file = library.folder.path / "SarvoPro_Presets.presetsdb";
    const auto before = std::filesystem::file_size(file);
    // Some 2,500 pages: more than the log's default checkpoint threshold.
    AM_Sqlite::exec(library.db(), "CREATE TABLE bulk(x); INSERT INTO bulk SELECT zeroblob(4000) FROM "
                                  "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < 2500) SELECT i FROM n);");
    EXPECT_LT(std::filesystem::file_size(file), before + 1000000) << "the editor's write was checkpointed";
    ASSERT_TRUE(scan.scanLibrary(kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    EXPECT_GT(std::filesystem::file_size(file), before + 9000000) << "the scan's end checkpoints";
    EXPECT_EQ(library.column("SELECT count(*) FROM bulk;"), std::vector<std::string>{"2500"});
}
