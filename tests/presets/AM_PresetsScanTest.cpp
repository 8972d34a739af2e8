/*
 * Runs library scans over a small folder tree and checks the rows, tags, marks, log lines and scan
 * state they leave in the database. The fixture writes the tree, installs the scan, opens the
 * library with no scan thread and then puts its own meta-block reader in place, so a test calling
 * scanLibrary or scanPresetFile has the result when the call returns. Tests that do start the
 * thread must wait for its end or stop it before they read the library. Tags read from files have
 * IDs from 10000 up and the user's marks are 0 to 3, which is how the queries tell them apart. The
 * scan state ends as 0 after a full scan, 3 after an abort, and keeps its old value when a write
 * fails.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "PresetsTestSupport.h"
#include "presets/library/AM_PresetsScan.h"
#include "support/LogCapture.h"

using AM_Presets::Database;
using AM_Presets::LibraryScan;
namespace fs = std::filesystem;

namespace
{

void writeFile(const fs::path& path, const std::string& bytes)
{
    // The parent folders are made first because an ofstream creates a file but no folders; Sub
    // comes into being this way.
    fs::create_directories(path.parent_path());
    // Binary mode keeps each newline one byte on every platform, so sizes stay as written. The
    // temporary stream closes at the end of the statement, so the file is complete before the next
    // step. An empty string still creates the file, with length 0.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A library over a preset tree with a root that exists and one that does not, its scan
// installed but run on the test's thread unless a test starts the thread.
class Scan : public testing::Test
{
protected:
    Scan()
    {
        // The 7 comes back as tagCreate in globals once a full scan has ended.
        writeTagsDatabase(folder.file("t.tagsdb"), 7);
        root = folder.path / "Presets";
        writeFile(root / "a.kpz", "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n#cm=PCore\n");
        writeFile(root / "b.fxp", "CcnK");
        writeFile(root / "c.vstpreset", "VST3");
        writeFile(root / "d.aupreset", "<plist/>");
        writeFile(root / "e.tfx", "tfx");
        writeFile(root / "f.nksf", "nks");
        // This name is passed over without a row or a log line, unlike the empty file and the
        // .nksf, which are each logged.
        writeFile(root / "default.kpz", "#AM=SarvoPro\n");
        writeFile(root / "zero.kpz", "");
        writeFile(root / "._a.kpz", "fork");
        writeFile(root / "notes.txt", "x");
        writeFile(root / "Sub" / "h.kpz", "#AM=SarvoPro\n");
        // The link closes a cycle, root to Sub to root, so a walk that followed it would find the
        // same presets again under deeper paths. It has to come after h.kpz, whose write creates
        // Sub.
        fs::create_directory_symlink(root, root / "Sub" / "Loop");
        library = std::make_unique<Database>(folder.wide("lib.presetsdb"));
        // Files under this folder get paths that start with \Local: Sub/h.kpz is stored under
        // \Local\Sub. Both roots are added before the open.
        library->addRoot(u"\\Local", root.u16string());
        library->addRoot(u"\\User", (folder.path / "missing").u16string());
        scan = &AM_Presets::installLibraryScan(impl());
        // The open's own scan is started by the tests that want the thread.
        impl().hooks.startScanThread = nullptr;
        impl().open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
        auto favourites = std::make_unique<AM_Tags::TagGroup>();
        favourites->name = "Favourites";
        // Gives the marks 0 to 3: 0 is "Junk", 1 is "Favourite 1" and so on. Tests write these IDs
        // straight into tagMap.
        for (int i = 0; i < 4; ++i)
            favourites->addTag({i, i ? "Favourite " + std::to_string(i) : "Junk", {}});
        impl().tagsDescription().groups.push_back(std::move(favourites));
        // Kept before the replacement below, so that tests of the real reader can put it back.
        installedReader = scan->parseMetaBlock;
        // Stand-in for the meta-block reader: one tag per native preset, by name.
        scan->parseMetaBlock = [](Database::Impl&, const AM_Sqlite::database&, std::string_view text,
                                  AM_Presets::ScannedPresetFile& entry, auto&)
        {
            if (text.find("Ann") != std::string_view::npos) entry.author = "Ann";
            // The ID is 10000 plus the length of the text passed in, so it can't collide with a
            // mark. Only format 1 gets one: in the fixture tree a and h, hence two tag rows after
            // a full scan.
            if (entry.format == 1) entry.tagIDs.push_back(10000 + static_cast<std::int64_t>(text.size()));
        };
    }
    // Must not be called after library.reset(), which leaves the pointer null; tests that reopen
    // the library go through their own Database from there on.
    Database::Impl& impl() { return *library->impl; }
    const AM_Sqlite::database& db() { return impl().database(); }
    std::vector<std::string> rows()
    {
        // The fields are joined into one string because textColumn returns a single column. In
        // SQL, joining with NULL gives NULL for the whole row, hence the ifnull on author; a
        // preset without one ends in a space, as in "1 b 4 \Local ".
        return textColumn(db(), "SELECT presetID || ' ' || name || ' ' || format || ' ' || path || ' ' || "
                                "ifnull(author, '') FROM presets ORDER BY name;");
    }
    std::vector<std::string> tagRows()
    {
        // The inner join leaves out presets without tags, and tag rows whose preset is gone.
        return textColumn(db(),
                          "SELECT p.name || ':' || m.tagID FROM presets p JOIN tagMap m USING(presetID) "
                          "ORDER BY p.name, m.tagID;");
    }
    std::string presetIDOf(const std::string& name)
    {
        auto ids = textColumn(db(), "SELECT presetID FROM presets WHERE name='" + name + "';");
        // An empty string means no such preset; with several of one name the first row wins.
        return ids.empty() ? "" : ids.front();
    }

    TempFolder folder;
    fs::path root;
    // Declared after the folder, and so destroyed before it: the database is closed while its
    // directory still exists.
    std::unique_ptr<Database> library;
    // Belongs to the library above, so it is not used once a test has reset that.
    LibraryScan* scan = nullptr;
    decltype(LibraryScan::parseMetaBlock) installedReader;
};

// The tags database's vocabulary of "Character": Bright (30000) and Warm (30001).
const char* const kCharacterTagsSQL =
    "CREATE TABLE tagsDB.tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,"
    "mode INTEGER NOT NULL,parentID INTEGER,alt TEXT);"
    "CREATE TABLE tagsDB.tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,"
    "tagGroupID INTEGER NOT NULL,alt TEXT);"
    "INSERT INTO tagsDB.tagGroups VALUES(3,'Character',1,NULL,NULL);"
    "INSERT INTO tagsDB.tags VALUES(30000,'Bright',3,NULL),(30001,'Warm',3,NULL);";

TEST_F(Scan, TheInstalledReaderTakesTextsAndTagsFromNativeMetaBlocks)
{
    // The vocabulary has to be there before the scan, as the reader turns 'Warm' into 30001 by
    // looking it up. 'Fizzy' is not in it and is dropped.
    AM_Sqlite::exec(db(), kCharacterTagsSQL);
    writeFile(root / "m.kpz", "/*@Meta\nAuthor:\n'Bo'\nDescription:\n'Low'\nUsage:\n'Wheel'\nBank:\n'Factory'\n"
                              "Character:\n'Warm, Fizzy'\n*/\n#AM=SarvoPro\n#cm=PCore\n");
    // A meta block in a file of another kind is not the native reader's to take.
    writeFile(root / "n.fxp", "CcnK/*@Meta\nAuthor:\n'Cy'\n*/");
    scan->parseMetaBlock = installedReader;
    TestLogCapture log;
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    EXPECT_EQ(textColumn(db(), "SELECT name || '|' || ifnull(author, '') || '|' || ifnull(desc, '') || '|' || "
                               "ifnull(use, '') || '|' || ifnull(bank, '') FROM presets "
                               "WHERE name IN ('a', 'm', 'n') ORDER BY name;"),
              (std::vector<std::string>{"a|Ann|||", "m|Bo|Low|Wheel|Factory", "n||||"}));
    // The installed reader gives a no tag, since its block has no Character entry; the tags by
    // text length belong to the fixture's reader only.
    EXPECT_EQ(tagRows(), std::vector<std::string>{"m:30001"});
    EXPECT_EQ(log.countContaining("Dropping tag 'Character:Fizzy' 1 times."), 1);
    // The line names the file that carried the tag.
    EXPECT_EQ(log.countContaining("Dropping tag 'Character:Fizzy' 1 times. Files: '" +
                                  (root / "m.kpz").string() + "'"),
              1);
}

TEST_F(Scan, FixtureTreeGivesTheExpectedRowsTagsLogAndCache)
{
    TestLogCapture log;
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    // Names are unique in the fixture, so ordering by name fixes the rows; IDs follow the walk.
    auto got = rows();
    // Cuts the ID up to the first space: "0 a 1 \Local Ann" becomes "a 1 \Local Ann". The order of
    // a directory walk is not fixed, so which preset gets which ID can't be asserted.
    for (auto& row : got)
        row = row.substr(row.find(' ') + 1);
    // Six of the eleven files make rows. Left out are default.kpz, the empty zero.kpz, f.nksf, the
    // "._" file and notes.txt.
    EXPECT_EQ(got, (std::vector<std::string>{"a 1 \\Local Ann", "b 4 \\Local ", "c 5 \\Local ",
                                             "d 3 \\Local ", "e 7 \\Local ", "h 1 \\Local\\Sub "}));
    // A replacing scan numbers from 0 without gaps, whereas a single file scanned into an empty
    // table gets 1.
    EXPECT_EQ(textColumn(db(), "SELECT min(presetID) || '-' || max(presetID) FROM presets"),
              std::vector<std::string>{"0-5"});
    EXPECT_EQ(tagRows().size(), 2u);
    EXPECT_EQ(log.countEqual("scanPresetFile: skipping preset file " + (root / "zero.kpz").string() +
                             " with byte size 0."),
              1);
    EXPECT_EQ(log.countEqual("skipping scanning file " + (root / "f.nksf").string()), 1);
    EXPECT_EQ(log.countContaining("scan directory '" + root.string() + "' in "), 1);
    EXPECT_EQ(log.countContaining("missing"), 0) << "a missing root is passed over silently";
    EXPECT_EQ(log.countContaining("preset scan completed in"), 1);
    EXPECT_EQ(textColumn(db(), "SELECT dbPath FROM dirCache ORDER BY dbPath"),
              (std::vector<std::string>{"\\", "\\Local", "\\Local\\Sub"}))
        << "the link back to the root is not walked";
    EXPECT_EQ(impl().getScanState(), 0);
    EXPECT_EQ(impl().status(), AM_Presets::kStatusReady);
    EXPECT_EQ(scan->progress(), 1.0f);
    EXPECT_FALSE(scan->scanning());
    EXPECT_EQ(textColumn(db(), "SELECT tagCreate FROM globals"), std::vector<std::string>{"7"});
}

TEST_F(Scan, AppendKeepsIDsAndTagsAndNumbersNewFilesAfterTheHighest)
{
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    // Moves IDs 0-5 to 40-45, so a scan that numbered afresh would be noticed. The shift exceeds
    // the highest ID, so no row lands on one still in use. The mark on b shows that appending
    // leaves marks alone too.
    AM_Sqlite::exec(db(),
                    "UPDATE presets SET presetID = presetID + 40; UPDATE tagMap SET presetID = presetID + 40;"
                    "INSERT INTO tagMap SELECT presetID, 2 FROM presets WHERE name='b';");
    const std::string a = presetIDOf("a"), b = presetIDOf("b");
    writeFile(root / "Sub" / "new.kpz", "#AM=SarvoPro\n");
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kAppend));
    EXPECT_EQ(presetIDOf("a"), a);
    EXPECT_EQ(presetIDOf("b"), b);
    EXPECT_EQ(presetIDOf("new"), "46") << "after the highest, 45";
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM presets"), std::vector<std::string>{"7"});
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM tagMap WHERE presetID=" + b + " AND tagID=2"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(tagRows().size(), 4u) << "two kept, mark of b, and one for the new file";
}

TEST_F(Scan, ReplaceAllRestoresDumpedMarksAndAppliesOldListsOnceForANewLibrary)
{
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    // Three marks with three fates: a and h are found again after the rescan, while e is renamed
    // below and matches nothing.
    AM_Sqlite::exec(db(),
                    "INSERT INTO tagMap SELECT presetID, 3 FROM presets WHERE name IN ('a', 'h', 'e');");
    // Copies the marks into favDump, from where the replacing scan puts them back on the newly
    // numbered presets.
    ASSERT_TRUE(impl().dumpFavourites(false));
    fs::rename(root / "e.tfx", root / "e2.tfx");
    writeFile(root / "Junk.db.txt", "\\Sub\\\nh.kpz\n");
    // In these lists a line with backslashes sets the folder for the file names after it. b.fxp
    // stands before any such line and so has no folder to be looked up in.
    writeFile(root / "Favourites.db.txt", "b.fxp\n\\Sub\\\nh.kpz\n");
    // A library this open made applies the old lists; one already current never does.
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    EXPECT_EQ(textColumn(db(), "SELECT p.name || ':' || m.tagID FROM presets p JOIN tagMap m USING(presetID) "
                               "WHERE m.tagID < 10000 ORDER BY p.name"),
              (std::vector<std::string>{"a:3", "h:3"}))
        << "the renamed file lost its mark";
    // The dump is emptied even though e's mark found no preset.
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM favDump"), std::vector<std::string>{"0"});
    // A library the open has just created holds no marks of its own.
    AM_Sqlite::exec(db(), "DELETE FROM tagMap WHERE tagID < 10000;");
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCreated, false, false, LibraryScan::kReplaceAll));
    // h is named in both lists and ends with 1 alone: the favourites list, applied second,
    // replaces the 0 from the junk list.
    EXPECT_EQ(textColumn(db(), "SELECT p.name || ':' || m.tagID FROM presets p JOIN tagMap m USING(presetID) "
                               "WHERE m.tagID < 10000 ORDER BY p.name"),
              std::vector<std::string>{"h:1"})
        << "junk first, then the favourites list; b named before any folder is not found";
}

// A single file is scanned inside the edit or event batch that asked for it, on the main
// thread: its tags are read on the main connection, which sees what that transaction holds
// and the scan's connection does not yet.
TEST_F(Scan, ASingleFileReadsItsTagsOnTheConnectionOfItsEdit)
{
    writeFile(root / "m.kpz", "/*@Meta\nCharacter:\n'Warm'\n*/\n#AM=SarvoPro\n#cm=PCore\n");
    scan->parseMetaBlock = installedReader;
    AM_Sqlite::transaction edit(db());
    // Created inside the open transaction, so another connection can't see these tables until it
    // commits. A tag lookup made elsewhere would fail, which the check for "ERROR" below would
    // catch.
    AM_Sqlite::exec(db(), kCharacterTagsSQL);
    TestLogCapture log;
    const auto id = scan->scanPresetFile(root / "m.kpz", {u"\\Local", root.u16string()}, std::nullopt);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(tagRows(), std::vector<std::string>{"m:30001"});
    EXPECT_EQ(log.countContaining("ERROR"), 0);
}

TEST_F(Scan, AbortDuringTheParseLeavesRowsAndStateThree)
{
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    const auto before = rows();
    const auto tagsBefore = tagRows();
    // Makes disk and library differ, so an aborted scan that still wrote its result would show up
    // as a missing b.
    fs::remove(root / "b.fxp");
    // Asks for the abort from inside the parse, at a point where the scan has collected files but
    // not yet written them.
    scan->parseMetaBlock = [this](Database::Impl&, const AM_Sqlite::database&, std::string_view, auto&, auto&)
    { scan->requestAbort(); };
    TestLogCapture log;
    EXPECT_FALSE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    EXPECT_EQ(log.countEqual("terminate during scan presets detected."), 1);
    EXPECT_EQ(impl().getScanState(), 3);
    EXPECT_EQ(impl().status(), AM_Presets::kStatusReady);
    EXPECT_FALSE(scan->scanning());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(tagRows(), tagsBefore);
    // The next scan writes each file once, whatever the aborted one had collected.
    scan->parseMetaBlock = nullptr;
    // Runs on the scan's thread, hence the wait before the count. Five rows are the first six less
    // the removed b; a null reader is allowed and gives presets without author or tags.
    scan->start(false, AM_Presets::kGlobalsCurrent, false, LibraryScan::kReplaceAll);
    scan->waitForEnd();
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM presets"), std::vector<std::string>{"5"});
}

TEST_F(Scan, SlowScanWaitsOutItsMinuteOnTheClock)
{
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::chrono::steady_clock::duration> waits;
    // The time is the test's own and the wait is only recorded, so the cases take no real time.
    // Both functions hold references to locals, so scans may use them only while this test's body
    // runs.
    scan->clock.now = [&] { return now; };
    scan->clock.waitFor = [&](std::chrono::steady_clock::duration d, const std::function<bool()>&)
    { waits.push_back(d); };
    struct Case
    {
        std::chrono::milliseconds parseTakes;
        bool slow;
        std::vector<std::chrono::steady_clock::duration> waits;
    } cases[] = {
        {std::chrono::milliseconds(0), true, {std::chrono::seconds(60)}},
        // Only whole seconds already passed are taken off the minute.
        {std::chrono::milliseconds(7500), true, {std::chrono::seconds(53)}},
        {std::chrono::milliseconds(61000), true, {}},
        {std::chrono::milliseconds(0), false, {}},
    };
    for (const auto& c : cases)
    {
        waits.clear();
        bool advanced = false;
        scan->parseMetaBlock =
            [&](Database::Impl&, const AM_Sqlite::database&, std::string_view, auto&, auto&)
        {
            // The reader runs for several files in one scan; the flag moves the clock once, so
            // parseTakes is the time of the whole parse.
            if (!advanced) now += c.parseTakes;
            advanced = true;
        };
        ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, c.slow, LibraryScan::kReplaceAll));
        EXPECT_EQ(waits, c.waits) << c.parseTakes.count();
    }
}

TEST_F(Scan, AFailedWriteRollsBackWholeAndTheNextOpeningScansAgain)
{
    ASSERT_TRUE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll));
    EXPECT_FALSE(impl().takeUpdateFailed()) << "a scan that wrote the library reports no failure";
    AM_Sqlite::exec(db(), "INSERT INTO tagMap SELECT presetID, 2 FROM presets WHERE name='a';");
    ASSERT_TRUE(impl().dumpFavourites(false));
    // A value other than the 0 of a finished scan, so the check below can tell that the failed
    // write didn't touch it.
    impl().setScanState(1);
    const auto before = rows();
    const auto tagsBefore = tagRows();
    // RAISE(ABORT) undoes just the statement that failed and leaves the transaction open. Rows
    // inserted before it vanish only if the scan rolls the transaction back itself, which the
    // comparisons with before and tagsBefore show.
    struct Case
    {
        const char* label;
        const char* trigger;
        const char* logged;
    } cases[] = {
        {"preset row",
         "CREATE TRIGGER fail BEFORE INSERT ON presets WHEN NEW.name='c' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         "Database::Impl::insertPresets(preset) - sqlite error:"},
        {"tag row",
         "CREATE TRIGGER fail BEFORE INSERT ON tagMap WHEN NEW.tagID >= 10000 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         "Database::Impl::insertPresets(tags) - sqlite error:"},
    };
    for (const auto& c : cases)
    {
        AM_Sqlite::exec(db(), c.trigger);
        TestLogCapture log;
        EXPECT_FALSE(scan->scanLibrary(AM_Presets::kGlobalsCurrent, false, false, LibraryScan::kReplaceAll))
            << c.label;
        EXPECT_EQ(log.countContaining(c.logged), 1) << c.label;
        EXPECT_EQ(log.countContaining("preset scan completed"), 0) << c.label;
        EXPECT_EQ(rows(), before) << c.label;
        EXPECT_EQ(tagRows(), tagsBefore) << c.label;
        // The dumped mark is still there, so a later scan can restore it.
        EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM favDump"), std::vector<std::string>{"1"}) << c.label;
        EXPECT_EQ(impl().getScanState(), 1) << c.label;
        EXPECT_EQ(impl().status(), AM_Presets::kStatusReady) << c.label;
        EXPECT_FALSE(scan->scanning()) << c.label;
        EXPECT_TRUE(impl().takeUpdateFailed()) << c.label << ": the user hears of it";
        // Taking the flag clears it, so the second call returns false.
        EXPECT_FALSE(impl().takeUpdateFailed()) << c.label << ": once";
        // Both cases name their trigger "fail", so the first must go before the second can be
        // created.
        AM_Sqlite::exec(db(), "DROP TRIGGER fail;");
    }

    // The next instance that takes the lock scans again.
    library.reset();
    // Opened after the fixture's library was closed, so this instance can take the lock.
    Database reopened(folder.wide("lib.presetsdb"));
    std::vector<std::int32_t> starts;
    // Records the request in place of starting a thread, so the open's decision to scan is tested
    // without a scan running.
    reopened.impl->hooks.startScanThread = [&](Database::Impl&, bool, std::int32_t result, bool)
    { starts.push_back(result); };
    TestLogCapture log;
    EXPECT_TRUE(reopened.impl->open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false));
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(log.countContaining("Recovering database"), 1);
}

TEST_F(Scan, TheOpenRunsTheScanOnItsThreadAndAStopWakesASlowScan)
{
    // State 0 marks the last scan as finished, so the open below is not a recovery; its fourth
    // argument asks for the scan.
    impl().setScanState(0);
    library.reset();
    {
        // Lives in a block of its own so that it is closed before the next Database opens the same
        // file.
        Database again(folder.wide("lib.presetsdb"));
        again.addRoot(u"\\Local", root.u16string());
        LibraryScan& threaded = AM_Presets::installLibraryScan(*again.impl);
        ASSERT_TRUE(again.impl->open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, true, false));
        threaded.waitForEnd();
        EXPECT_EQ(textColumn(again.impl->database(), "SELECT count(*) FROM presets"),
                  std::vector<std::string>{"6"});
        EXPECT_EQ(again.impl->getScanState(), 0);
    }
    // A slow scan waits on the default clock; a stop wakes it at once (this test would hang otherwise).
    Database slow(folder.wide("lib.presetsdb"));
    slow.addRoot(u"\\Local", root.u16string());
    LibraryScan& threaded = AM_Presets::installLibraryScan(*slow.impl);
    ASSERT_TRUE(slow.impl->open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, true, true));
    // Returns once the scan has ended, so state and scanning can be read right after it.
    threaded.stop();
    EXPECT_EQ(slow.impl->getScanState(), 3);
    EXPECT_FALSE(threaded.scanning());
}

TEST_F(Scan, SingleFilesKeepAGivenIDAndRefuseATakenOne)
{
    const AM_Presets::LibraryRoot local{u"\\Local", root.u16string()};
    struct Case
    {
        const char* label;
        fs::path file;
        std::optional<std::int64_t> presetID;
        std::optional<std::int64_t> result;
        const char* logged;
    } cases[] = {
        {"no ID on an empty table", root / "Sub" / "h.kpz", std::nullopt, 1, nullptr},
        {"given ID kept", root / "a.kpz", 7, 7, nullptr},
        {"no ID: after the highest", root / "b.fxp", std::nullopt, 8, nullptr},
        {"taken ID", root / "c.vstpreset", 7, std::nullopt,
         "preset c @ \\Local format: 5 could not be saved with error code: 19"},
        {"empty file", root / "zero.kpz", std::nullopt, std::nullopt, "with byte size 0."},
        {"missing file", root / "gone.kpz", std::nullopt, std::nullopt, "with byte size 0."},
        {"default preset", root / "default.kpz", std::nullopt, std::nullopt, nullptr},
        {"format not stored", root / "f.nksf", std::nullopt, std::nullopt, "skipping scanning file"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so the counts don't include lines from earlier ones.
        TestLogCapture log;
        EXPECT_EQ(scan->scanPresetFile(c.file, local, c.presetID), c.result) << c.label;
        if (c.logged)
        {
            EXPECT_EQ(log.countContaining(c.logged), 1) << c.label;
        }
        else
        {
            EXPECT_TRUE(log.lines().empty()) << c.label;
        }
    }
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"7 a 1 \\Local Ann", "8 b 4 \\Local ", "1 h 1 \\Local\\Sub "}));
    EXPECT_EQ(tagRows().size(), 2u) << "native presets bring their tags, the refused one none";
}

TEST_F(Scan, FolderCacheRebuildRecordsFoldersOnly)
{
    const fs::path sub = root / "Sub";
    EXPECT_FALSE(scan->isScannedFolder(sub)) << "nothing walked yet";
    // While an event batch is open the rebuild is refused and returns false; nothing is queued
    // here, so the test calls it again itself.
    scan->eventBatchOpen = true;
    EXPECT_FALSE(scan->rebuildFolderCache());
    scan->eventBatchOpen = false;
    int restarts = 0;
    scan->restartObserver = [&] { ++restarts; };
    const auto changes = impl().getChangeCount();
    ASSERT_TRUE(scan->rebuildFolderCache());
    EXPECT_TRUE(scan->isScannedFolder(sub));
    EXPECT_TRUE(scan->isScannedFolder(root));
    // The link is no folder of its own in the cache, though it leads to a scanned one.
    EXPECT_FALSE(scan->isScannedFolder(sub / "Loop"));
    EXPECT_EQ(restarts, 1);
    // One rebuild counts as one change, however many folders it records.
    EXPECT_EQ(impl().getChangeCount(), changes + 1);
    // Also shows that the fixture's open has scanned nothing.
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM presets"), std::vector<std::string>{"0"});
    EXPECT_EQ(textColumn(db(), "SELECT dbPath FROM dirCache ORDER BY dbPath"),
              (std::vector<std::string>{"\\", "\\Local", "\\Local\\Sub"}));
    // Only \Local appears in the tree, as the folder of \User doesn't exist. The size is asserted
    // before children[0] is read.
    ASSERT_EQ(impl().browserTree().root.children.size(), 1u);
    EXPECT_NE(impl().browserTree().root.children[0]->findChild("Sub"), nullptr);
}

} // namespace
