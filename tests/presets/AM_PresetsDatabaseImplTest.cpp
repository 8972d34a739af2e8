/*
 * Takes a preset library file through creation, version rebuilds, scan recovery, index repair,
 * deletes and the lock that decides which instance owns it. Tests make a Database on the fixture's
 * path and then call open, with three hooks replaced by counters so that the decisions of open can
 * be read back. The fixture's folder outlasts the Database objects, so a later one finds on disk
 * what an earlier one left. Tests that need an existing library call makeCurrentLibrary first and
 * often alter the file through a raw connection before the open under test.
 */
#include <gtest/gtest.h>

#include "presets/library/AM_PresetsFolderQueries.h"

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "PresetsTestSupport.h"
#include "support/LogCapture.h"

using AM_Presets::Database;

namespace
{
// A library file, its tags database and what the open's pluggable steps were asked to do.
class LibraryFixture
{
public:
    // The 0 matches the tagCreate value that a new library stores; writing another number here
    // later makes the two files out of sync.
    LibraryFixture() { writeTagsDatabase(folder.file("SarvoPro.tagsdb"), 0); }

    // The hooks capture this, so the library must not outlive the fixture. They are set before
    // open, which is where they are called.
    std::unique_ptr<Database> make()
    {
        auto library = std::make_unique<Database>(libraryPath());
        auto& hooks = library->impl->hooks;
        hooks.dumpFavourites = [this](Database::Impl&, bool)
        {
            ++dumps;
            return true;
        };
        // Records the request without scanning, so scanStarts holds one entry per start and stays
        // empty when open decides that no scan is needed.
        hooks.startScanThread = [this](Database::Impl&, bool, std::int32_t result, bool)
        { scanStarts.push_back(result); };
        hooks.reloadSearchLists = [this](Database::Impl&) { ++searchReloads; };
        return library;
    }
    // True means that this call opened the library as its owner. A follower gets false, and so
    // does a second call on a library that is already open.
    bool open(Database& library, bool force = false)
    {
        return library.impl->open(folder.wide("SarvoPro.tags"), folder.wide("SarvoPro.nksmap"), false, force,
                                  false);
    }
    // A current library whose last scan completed, holding preset 1 with mark 3 and tag 10001.
    void makeCurrentLibrary()
    {
        // Being local, this library is destroyed on return and lets go of its lock, so the next
        // one the test makes can become the owner.
        auto library = make();
        open(*library);
        auto& impl = *library->impl;
        // A new file carries scan=1. Left like that, the next open would take it for an
        // interrupted scan and start a recovery.
        impl.setScanState(0);
        AM_Sqlite::exec(impl.database(),
                        "INSERT INTO main.presets VALUES(1, 'Pad', 1, '\\Local', 0, '', '', '', '');"
                        "INSERT INTO main.tagMap VALUES(1, 3), (1, 10001);");
        // The open above went through the same hooks and started the first scan; clearing its
        // traces leaves only the test's own opens to count.
        dumps = 0;
        scanStarts.clear();
    }
    // Goes straight to the file, past Database, so an edit made here runs neither open nor the
    // hooks.
    AM_Sqlite::database raw() { return AM_Sqlite::open_database(AM_STD::wideToUtf8(libraryPath())); }
    // The current library opened again after losing an index, as a file written before the
    // index existed.
    std::unique_ptr<AM_Presets::Database> reopenWithout(const char* index)
    {
        makeCurrentLibrary();
        // No Database holds the file at this point, so the open below is the first to meet it
        // without the index.
        AM_Sqlite::exec(raw(), std::string("DROP INDEX ") + index + ";");
        auto library = make();
        open(*library);
        return library;
    }
    // The apostrophe would end an SQL string early if the path were pasted into a statement
    // unescaped, so opening a library here also covers quoting.
    std::u16string libraryPath() const { return folder.wide("Bob's SarvoPro_Presets.presetsdb"); }

    TempFolder folder;
    int dumps = 0;
    int searchReloads = 0;
    std::vector<std::int32_t> scanStarts;
};

TEST(PresetLibraryFile, ANewFileHoldsTheSchemaAndItsFirstGlobalsRow)
{
    LibraryFixture f;
    auto library = f.make();
    // Taken before the open, as a lower bound for the creation stamp.
    const auto before = std::time(nullptr);
    ASSERT_TRUE(f.open(*library));
    const auto& db = library->impl->database();

    // SQLite keeps the text of a CREATE statement in sqlite_master, so these comparisons pin
    // column order, types and even spacing. A harmless looking edit of the schema text fails here.
    const std::pair<const char*, const char*> schema[] = {
        {"globals",
         "CREATE TABLE globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,lastUp "
         "INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL)"},
        {"presets",
         "CREATE TABLE presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT "
         "NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT)"},
        {"tagMap", "CREATE TABLE tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL)"},
        {"idi", "CREATE UNIQUE INDEX idi ON presets(presetID)"},
        {"idb", "CREATE INDEX idb ON presets(bank)"},
        {"idx", "CREATE INDEX idx ON presets(name, format, path)"},
        {"idp", "CREATE INDEX idp ON tagMap(presetID)"},
        {"idt", "CREATE INDEX idt ON tagMap(tagID)"},
        {"idf", "CREATE INDEX idf ON presets(path)"},
    };
    for (const auto& [name, sql] : schema)
        EXPECT_EQ(textColumn(db, std::string("SELECT sql FROM sqlite_master WHERE name='") + name + "';"),
                  std::vector<std::string>{sql})
            << name;
    // "INT NO NULL" lets the column take NULL.
    EXPECT_NO_THROW(
        AM_Sqlite::exec(db, "UPDATE globals SET tagCreate=NULL; UPDATE globals SET tagCreate=0;"));

    EXPECT_EQ(AM_Sqlite::query_int64(db, "SELECT count(*) FROM globals;"), 1);
    EXPECT_EQ(textColumn(db, "SELECT product FROM globals;"),
              std::vector<std::string>{AM_STD::wideToUtf8(f.libraryPath())});
    // The open that creates the file already counts as one, and scan=1 says that its first full
    // scan is still to be completed.
    const std::pair<const char*, std::int64_t> values[] = {
        {"version", 9}, {"count", 1}, {"dbcc", 0}, {"scan", 1}, {"tagCreate", 0}};
    for (const auto& [column, value] : values)
        EXPECT_EQ(AM_Sqlite::query_int64(db, std::string("SELECT ") + column + " FROM globals;"), value)
            << column;
    EXPECT_GE(AM_Sqlite::query_int64(db, "SELECT creation FROM globals;"), before);
    // Both stamps must hold the same second in a new file.
    EXPECT_EQ(AM_Sqlite::query_int64(db, "SELECT creation - lastUp FROM globals;"), 0);
    EXPECT_EQ(AM_Sqlite::get_journal_mode(db), 6);
    EXPECT_EQ(AM_Sqlite::query_int64(db, "PRAGMA synchronous;"), 3);
    EXPECT_EQ(library->impl->schemaVersion(), 9);
}

TEST(PresetLibraryFile, EachOpenOfACurrentFileCountsAndStampsIt)
{
    LibraryFixture f;
    f.makeCurrentLibrary();
    // A stamp far in the past lets the check below see the update even when both opens fall within
    // the same second.
    AM_Sqlite::exec(f.raw(), "UPDATE globals SET lastUp=5;");
    auto library = f.make();
    f.open(*library);
    const auto& db = library->impl->database();
    // Creation counted 1 and this open adds 1.
    EXPECT_EQ(AM_Sqlite::query_int64(db, "SELECT count FROM globals;"), 2);
    EXPECT_GT(AM_Sqlite::query_int64(db, "SELECT lastUp FROM globals;"), 5);
}

// What happens to the files before the open under test. With nothing there is no library at all,
// scan0 leaves the current library unaltered, and tagsChanged touches only the tags database; the
// others edit the globals row.
enum class Prepare
{
    nothing,
    version8,
    version2,
    scan1,
    scan2,
    scan3,
    scan0,
    tagsChanged,
};

// One starting situation and what open must make of it. The status is read from the instance,
// while scanState is read from the globals row after the open.
struct OpenCase
{
    const char* name;
    Prepare prepare;
    bool force;
    std::int32_t status;
    std::int32_t scanResult; // the globals result handed to the scan thread, -1 for none
    // Calls of dumpFavourites during the open under test; only a file that did not exist before
    // goes without one.
    int dumps;
    std::int64_t scanState;
    const char* logLine; // expected once, or null
    // Whether the row of preset 1 survives; a rebuild empties the table.
    bool presetsKept;
};

// The result handed to the scan thread is 0 for a file just created, 1 for one rebuilt from
// another version and 2 for one that keeps its presets. The status does not follow from it:
// TagsChanged hands over 2 but reports 5, whereas Crashed hands over 2 and reports 2. The stored
// scan state ends as 1 when the presets start empty, 2 when they are kept but need scanning, and 0
// when nothing is to be done.
const OpenCase openCases[] = {
    {"New", Prepare::nothing, false, 5, 0, 0, 1, nullptr, false},
    {"Version8", Prepare::version8, false, 5, 1, 1, 1, nullptr, false},
    {"Version2", Prepare::version2, false, 5, 1, 1, 1, nullptr, false},
    {"Crashed", Prepare::scan1, false, 2, 2, 1, 2,
     "ALERT! Recovering database from crash or misbehaving host...", true},
    {"CrashedInRescan", Prepare::scan2, false, 2, 2, 1, 2,
     "ALERT! Recovering database from crash or misbehaving host...", true},
    {"QuitWhileScanning", Prepare::scan3, false, 2, 2, 1, 2,
     "Recovering database from quitting while scanning...", true},
    {"InSync", Prepare::scan0, false, 6, -1, 1, 0, nullptr, true},
    {"Forced", Prepare::scan0, true, 2, 2, 1, 2, nullptr, true},
    {"TagsChanged", Prepare::tagsChanged, false, 5, 2, 1, 2,
     "TagsDB and PresetDB out of sync (tag creation changed). Requires scanning...", true},
};

class PresetLibraryOpen : public testing::TestWithParam<OpenCase>
{
};

TEST_P(PresetLibraryOpen, DecidesTheScanFromTheFileItFinds)
{
    const auto& c = GetParam();
    LibraryFixture f;
    if (c.prepare != Prepare::nothing)
    {
        f.makeCurrentLibrary();
        auto db = f.raw();
        switch (c.prepare)
        {
        case Prepare::version8:
            AM_Sqlite::exec(db, "UPDATE globals SET version=8;");
            break;
        case Prepare::version2:
            // Version 2 also gets the two tag tables, so that the checks below can see them
            // dropped.
            AM_Sqlite::exec(db,
                            "UPDATE globals SET version=2; CREATE TABLE tags(a); CREATE TABLE tagGroups(a);");
            break;
        case Prepare::scan1:
            AM_Sqlite::exec(db, "UPDATE globals SET scan=1;");
            break;
        case Prepare::scan2:
            AM_Sqlite::exec(db, "UPDATE globals SET scan=2;");
            break;
        case Prepare::scan3:
            AM_Sqlite::exec(db, "UPDATE globals SET scan=3;");
            break;
        case Prepare::tagsChanged:
            // The library still stores tagCreate=0, so 77 no longer matches it.
            writeTagsDatabase(f.folder.file("SarvoPro.tagsdb"), 77);
            break;
        default:
            break;
        }
    }
    // Created after the setup, so messages logged by makeCurrentLibrary are not counted.
    TestLogCapture log;
    auto library = f.make();
    RecordingListener listener;
    // Has to be added before the open, or the status changes made during it would go unheard.
    library->impl->addListener(&listener);
    // Recovery and rebuild count as success too: nobody else holds the lock, so the open returns
    // true in each case.
    EXPECT_TRUE(f.open(*library, c.force));
    const auto& impl = *library->impl;
    EXPECT_EQ(impl.status(), c.status);
    EXPECT_EQ(f.scanStarts,
              c.scanResult < 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.scanResult});
    EXPECT_EQ(f.dumps, c.dumps);
    EXPECT_EQ(AM_Sqlite::query_int64(impl.database(), "SELECT scan FROM globals;"), c.scanState);
    // Whatever version the file had, it is at the current one after the open.
    EXPECT_EQ(AM_Sqlite::query_int64(impl.database(), "SELECT version FROM globals;"), 9);
    EXPECT_EQ(AM_Sqlite::query_int64(impl.database(), "SELECT count(*) FROM presets;"),
              c.presetsKept ? 1 : 0);
    EXPECT_EQ(AM_Sqlite::table_exists(impl.database(), "main.tags"), false);
    EXPECT_EQ(AM_Sqlite::table_exists(impl.database(), "main.tagGroups"), false);
    if (c.logLine)
    {
        EXPECT_EQ(log.countEqual(c.logLine), 1) << c.logLine;
    }
    // A new or rebuilt file is no crash to recover from.
    EXPECT_EQ(log.countContaining("ALERT!"), c.logLine && std::string(c.logLine).starts_with("ALERT!") ? 1 : 0);
    // The listener heard the last reported status first, then each change reported.
    ASSERT_FALSE(listener.states.empty());
    EXPECT_EQ(listener.states.front(), 5);
    // The change to 6 is not reported to listeners during open, so a library in sync leaves 5 as
    // the last state heard although status() already answers 6.
    EXPECT_EQ(listener.states.back(), c.status == 6 ? 5 : c.status);
}
INSTANTIATE_TEST_SUITE_P(All, PresetLibraryOpen, testing::ValuesIn(openCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PresetLibraryFile, AVersion2FileLosesItsOwnTagTablesAndAVersion8FileKeepsThem)
{
    // Both versions are rebuilt and both files get the same two tables, so the version number
    // alone decides whether the tables go.
    for (const auto& [version, tablesKept] : {std::pair{2, false}, std::pair{8, true}})
    {
        LibraryFixture f;
        f.makeCurrentLibrary();
        AM_Sqlite::exec(f.raw(), "UPDATE globals SET version=" + std::to_string(version) +
                                     "; CREATE TABLE tags(a); CREATE TABLE tagGroups(a);");
        auto library = f.make();
        f.open(*library);
        EXPECT_EQ(AM_Sqlite::table_exists(library->impl->database(), "main.tags"), tablesKept) << version;
        EXPECT_EQ(AM_Sqlite::table_exists(library->impl->database(), "main.tagGroups"), tablesKept)
            << version;
    }
}

TEST(PresetLibraryFile, AMissingIndexIsRecreatedWithAWarning)
{
    LibraryFixture f;
    TestLogCapture log;
    auto library = f.reopenWithout("idt");
    EXPECT_TRUE(AM_Sqlite::index_exists(library->impl->database(), "idt"));
    EXPECT_EQ(log.countEqual("WARNING: index idt didn't exist. Trying to create."), 1);
    // The looser match shows that idt was the only index warned about, so the intact ones were
    // left alone.
    EXPECT_EQ(log.countContaining("WARNING: index"), 1);
}

// A library file written before folders were looked up by path gains the index on its next
// open, keeps its rows, and a folder's count then reads only that folder's rows.
TEST(PresetLibraryFile, AStoredLibraryGainsThePathIndexAndKeepsItsRows)
{
    LibraryFixture f;
    TestLogCapture log;
    auto library = f.reopenWithout("idf");
    const auto& db = library->impl->database();
    EXPECT_TRUE(AM_Sqlite::index_exists(db, "idf"));
    EXPECT_EQ(log.countEqual("WARNING: index idf didn't exist. Trying to create."), 1);
    EXPECT_EQ(textColumn(db, "SELECT name || ' ' || path FROM presets;"), std::vector<std::string>{"Pad \\Local"});
    // The folder condition is built as SQL text with separate parameters; its column name carries
    // the alias p, which the query below must therefore use.
    const AM_Sqlite::bound_sql inFolder = AM_Presets::subtreeCondition("p.path", u"\\Local\\Bass");
    std::vector<std::string> plan;
    // EXPLAIN QUERY PLAN describes the query without running it, one row per step, with the
    // readable detail in column 3.
    AM_Sqlite::statement explain(
        db, AM_Sqlite::bound_sql{"EXPLAIN QUERY PLAN SELECT COUNT(p.presetID) FROM main.presets p WHERE " +
                                     inFolder.sql + ";",
                                 inFolder.params});
    while (explain.step())
        plan.push_back(explain.column_text(3));
    EXPECT_TRUE(std::any_of(plan.begin(), plan.end(), [](const std::string& s) { return s.find("idf") != std::string::npos; }));
    // Finding idf in the plan is not enough, because a full pass over an index names that index as
    // well. SQLite words such a pass as SCAN and a lookup as SEARCH.
    for (const std::string& step : plan)
        EXPECT_FALSE(step.starts_with("SCAN")) << "no folder query reads every row: " << step;
    // Releases the lock for the next instance. The reference db points into this library and must
    // not be used from here on.
    library.reset();
    // Opening it again finds the index and says nothing.
    TestLogCapture quiet;
    auto again = f.make();
    f.open(*again);
    EXPECT_EQ(quiet.countContaining("WARNING: index"), 0);
}

TEST(PresetLibraryFile, ALaterOpenOnlyReloadsTheSearchLists)
{
    LibraryFixture f;
    f.makeCurrentLibrary();
    auto library = f.make();
    RecordingListener listener;
    library->impl->addListener(&listener);
    ASSERT_TRUE(f.open(*library));
    // The same object is opened twice. The second call returns false, yet it still reloads the
    // search lists and tells the listener once.
    EXPECT_FALSE(f.open(*library));
    EXPECT_EQ(f.searchReloads, 1);
    EXPECT_EQ(listener.searches, 1);
    // Creation made it 1 and the first open here 2; the repeated open adds nothing.
    EXPECT_EQ(AM_Sqlite::query_int64(library->impl->database(), "SELECT count FROM globals;"), 2);
}

// Broken files: the error leaves for the preset manager to report and the file stays as it was.
TEST(PresetLibraryFile, ABrokenFileThrowsAndIsLeftUntouched)
{
    LibraryFixture f;
    const std::string path = AM_STD::wideToUtf8(f.libraryPath());
    // These bytes do not begin with an SQLite header, so SQLite refuses the file as no database.
    const std::string junk(5000, 'J');
    std::ofstream(path, std::ios::binary) << junk;
    // The error already comes from constructing the Database, before open is reached.
    EXPECT_THROW(f.make(), AM_Sqlite::exceptions::notadb);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);

    // A directory of the same name fails in another way: the path exists but cannot be opened as a
    // file.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_THROW(f.make(), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(PresetLibraryFile, AGlobalsTableWithoutARowStopsTheOpenAndKeepsThePresets)
{
    LibraryFixture f;
    f.makeCurrentLibrary();
    // The table stays and only its row goes, so open finds the expected schema but has no version
    // or scan state to read.
    AM_Sqlite::exec(f.raw(), "DELETE FROM globals;");
    auto library = f.make();
    EXPECT_THROW(f.open(*library), AM_Sqlite::sqlite_exception);
    // Had the missing row been taken for an outdated version, a rebuild would have emptied this
    // table.
    EXPECT_EQ(AM_Sqlite::query_int64(f.raw(), "SELECT count(*) FROM presets;"), 1);
}

TEST(PresetLibraryFile, ScanStateReadsUnreadableAsInterruptedAndWritesOnlyKnownValues)
{
    LibraryFixture f;
    // Made but not opened, so the tables do not exist yet. The failed read in getScanState is
    // caught and logged, and answered with 1.
    auto library = f.make();
    auto& impl = *library->impl;
    TestLogCapture log;
    EXPECT_EQ(impl.getScanState(), 1); // no globals yet
    EXPECT_EQ(log.countContaining("sqlite exception: "), 1);
    f.open(*library);
    impl.setScanState(3);
    // 4 is not a known state, so the call changes nothing and the 3 from the line before stays.
    impl.setScanState(4);
    EXPECT_EQ(impl.getScanState(), 3);
    // Written directly, since setScanState would refuse a 9. Reading turns the unknown value into
    // 0.
    AM_Sqlite::exec(impl.database(), "UPDATE globals SET scan=9;");
    EXPECT_EQ(impl.getScanState(), 0);
}

TEST(PresetLibraryFile, DeletePresetKeepsMarksOnlyWhenAsked)
{
    // The fixture is built inside the loop, so each pass deletes from a fresh library.
    for (const bool keep : {true, false})
    {
        LibraryFixture f;
        f.makeCurrentLibrary();
        auto library = f.make();
        f.open(*library);
        auto& impl = *library->impl;
        EXPECT_TRUE(impl.deletePreset(1, keep));
        // Preset 1 starts with the tags 3 and 10001. Keeping marks saves only the 3; the 10001
        // goes in both passes.
        EXPECT_EQ(textColumn(impl.database(), "SELECT tagID FROM tagMap;"),
                  keep ? std::vector<std::string>{"3"} : std::vector<std::string>{});
        EXPECT_EQ(AM_Sqlite::query_int64(impl.database(), "SELECT count(*) FROM presets;"), 0);
        // One delete raises both the shared count and this instance's own count by one.
        EXPECT_EQ(impl.getChangeCount(), 1);
        EXPECT_EQ(impl.localChangeCount(), 1);
    }
}

TEST(PresetLibraryFile, AFailedDeleteRollsBackAndIsNotCounted)
{
    LibraryFixture f;
    f.makeCurrentLibrary();
    auto library = f.make();
    f.open(*library);
    auto& impl = *library->impl;
    // RAISE(ABORT) undoes only the statement that hit the trigger. Tag rows deleted earlier in the
    // same transaction come back only if deletePreset rolls back.
    AM_Sqlite::exec(impl.database(),
                    "CREATE TRIGGER noDelete BEFORE DELETE ON presets BEGIN SELECT RAISE(ABORT, "
                    "'kept'); END;");
    TestLogCapture log;
    EXPECT_FALSE(impl.deletePreset(1, false));
    EXPECT_EQ(log.countContaining("could not delete preset with id=1, error: "), 1);
    EXPECT_EQ(AM_Sqlite::query_int64(impl.database(), "SELECT count(*) FROM tagMap;"), 2);
    EXPECT_EQ(impl.getChangeCount(), 0);
}

// The owner of a library: the instance that holds its lock.
class PresetLibraryLock : public testing::Test
{
protected:
    // Opens the library in a child process and returns "<open result> <status>".
    std::string openInAnotherProcess()
    {
        // The pipe carries the child's answer back, since a forked process shares no ordinary
        // memory with its parent.
        int fds[2];
        if (pipe(fds) != 0) return "pipe failed";
        const pid_t child = fork();
        if (child == 0)
        {
            close(fds[0]);
            std::string answer;
            try
            {
                // Built without make(), so the fixture's hooks are not installed. It is destroyed
                // at the end of the try block, before the answer is written, so the child has let
                // go of the library by the time the parent reads the result.
                Database other(f.libraryPath());
                const bool held = f.open(other);
                answer = std::to_string(held) + " " + std::to_string(other.impl->status());
            }
            catch (const std::exception& e)
            {
                answer = e.what();
            }
            [[maybe_unused]] auto written = write(fds[1], answer.data(), answer.size());
            // _exit ends the child without running destructors. A normal return would carry on
            // with the test in the child and destroy its copies of the fixture and of the parent's
            // library, whose cleanup works on the same files.
            _exit(0);
        }
        // The parent has to close its own write end, or read would never report the end of the
        // data and the loop below would hang.
        close(fds[1]);
        std::string answer;
        char buffer[256];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
        close(fds[0]);
        int status = 0;
        // Reaps the child. Its exit status is not looked at: a child that dies early sends an
        // empty answer, which fails the caller's comparison.
        waitpid(child, &status, 0);
        return answer;
    }
    std::string lockPath() const { return AM_STD::wideToUtf8(f.libraryPath()) + ".lock"; }

    LibraryFixture f;
};

TEST_F(PresetLibraryLock, AnotherProcessFollowsWithoutTheLockAndLeavesTheCounter)
{
    f.makeCurrentLibrary();
    auto first = f.make();
    ASSERT_TRUE(f.open(*first));
    first->impl->bumpChangeCount();
    first->impl->bumpChangeCount();
    EXPECT_TRUE(std::filesystem::exists(lockPath()));
    // The refused open gives 0, and 4 is the status of a follower while the library is in sync.
    EXPECT_EQ(openInAnotherProcess(), "0 4");
    // The follower's open must not reset the count that the owner has raised.
    EXPECT_EQ(first->impl->getChangeCount(), 2);
    // While the owner runs a full scan of a new library the follower reports that scan.
    first->impl->setScanState(1);
    EXPECT_EQ(openInAnotherProcess(), "0 5");
    // Without this the child below would find scan=1 and recover the library instead of reporting
    // it in sync.
    first->impl->setScanState(0);
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
    // With the owner gone the child gets the lock itself, and scan=0 leads it to status 6.
    EXPECT_EQ(openInAnotherProcess(), "1 6");
}

TEST_F(PresetLibraryLock, ASecondInstanceInTheSameProcessIsAFollowerToo)
{
    f.makeCurrentLibrary();
    auto first = f.make();
    ASSERT_TRUE(f.open(*first));
    first->impl->bumpChangeCount();
    auto second = f.make();
    EXPECT_FALSE(f.open(*second));
    EXPECT_EQ(second->impl->status(), 4);
    // The owner found its library in sync, and a follower starts no scan.
    EXPECT_TRUE(f.scanStarts.empty());
    // The follower has changed nothing itself; the 1 is the owner's change seen through the second
    // instance.
    EXPECT_EQ(second->impl->getChangeCount(), 1);
    second.reset();
    EXPECT_TRUE(std::filesystem::exists(lockPath())); // a follower deletes no lock it never held
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
}

TEST_F(PresetLibraryLock, AStaleLockFileIsTakenOverAndAHeldOneRefused)
{
    // A stale lock file left by a killed process holds no lock and is taken over.
    std::ofstream(lockPath()) << "stale";
    // The file's existence says nothing about ownership; what counts is whether the lock on it can
    // be taken.
    AM_FileLock lock(AM_STD::utf8ToWide(lockPath()));
    EXPECT_TRUE(lock.lock());
    EXPECT_FALSE(lock.lock()); // already held here
    // A separate object in the same process must be refused as well. Otherwise two libraries in
    // one program could both act as owner.
    AM_FileLock other(AM_STD::utf8ToWide(lockPath()));
    EXPECT_FALSE(other.lock());
}

TEST_F(PresetLibraryLock, ALockPathThatCannotBeOpenedIsLoggedAndTheInstanceFollows)
{
    // A directory cannot be opened as the lock file, so taking the lock fails although nobody
    // holds it.
    std::filesystem::create_directory(lockPath());
    TestLogCapture log;
    auto library = f.make();
    EXPECT_FALSE(f.open(*library));
    EXPECT_EQ(library->impl->status(), 5); // the new library's full scan is someone else's
    EXPECT_EQ(log.countContaining("ERROR[AM_FileLock::lock]: cannot open '" + lockPath() + "'"), 1);
    library.reset();
    // As the lock was never held, destroying the library must leave whatever stands at that path.
    EXPECT_TRUE(std::filesystem::is_directory(lockPath()));
}

} // namespace
