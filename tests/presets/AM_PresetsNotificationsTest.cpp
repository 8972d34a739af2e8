/*
 * These tests call the library's event, scan, timer and listener functions directly and compare
 * the rows, marks, log lines and listener calls that result. Events are passed in by hand between
 * beginEvents and endEvents, so no folder watch takes part. Where a scan thread may be running,
 * settle waits for it and then runs the timer once, and the results are checked after that. The
 * scan state and status are often set by hand to imitate a running scan. One test forks a second
 * process that holds the library's lock, and the two take turns over a pair of pipes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "LibraryFixture.h"
#include "support/LogCapture.h"

using namespace AM_Presets;

namespace
{
// Rows inserted with add have no author, so "Ann" in the author column shows that the file itself
// was read.
const char* const kNative = "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n#cm=PCore\n";

// A ready library of the main list ("<product>_Presets"), its scan installed, a listener.
class Notifications : public testing::Test, protected OpenLibrary
{
protected:
    // OpenLibrary is the base class and is complete before the members, so installScan works on an
    // open library.
    Notifications() : OpenLibrary("SarvoPro_Presets.presetsdb"), scan(installScan())
    {
        impl().addListener(&listener);
        // Adding a listener reports the current state at once. Clearing it leaves just the states
        // each test causes.
        listener.states.clear();
    }
    // The listener is a member and dies before the OpenLibrary base does, so the library must let
    // go of it here.
    ~Notifications() override { impl().removeListener(&listener); }
    std::u16string path(const std::string& relative) { return folder.wide(relative); }
    // Both steps are needed, in this order: the thread has to end first, and the timer call then
    // lets the library act on the finished scan from the test's own thread.
    void settle()
    {
        scan.waitForEnd();
        impl().onTimer();
    }

    LibraryScan& scan;
    RecordingListener listener;
};
} // namespace

// Each row stands for one kind of event: 1 is created again and modified, 2 removed, 3 renamed, 4
// moved, 5 sits in a renamed folder, and 6 and 7 lie in and below a removed folder.
TEST_F(Notifications, ABatchOfEventsEditsRowsAndTellsOnce)
{
    write("Local/A/Pad.kpz", kNative);
    write("Local/A/New.kpz", kNative);
    write("Local/A/notes.txt", "x");
    add(1, "Pad", "\\Local\\A");
    add(2, "Old", "\\Local\\A");
    add(3, "Lead", "\\Local\\A");
    add(4, "Bass", "\\Local\\B");
    add(5, "X", "\\Local\\Dir");
    add(6, "Y", "\\Local\\Gone");
    add(7, "Z", "\\Local\\Gone\\Sub");
    tag(2, 1);
    tag(6, 10001);
    TestLogCapture log;

    impl().beginEvents();
    // The last argument is 0 for the files and 1 for the folders in this batch.
    impl().created(path("Local/A/New.kpz"), 0);
    // Pad already has a row. Reporting it as created must not give it a second one, so it keeps
    // number 1 below.
    impl().created(path("Local/A/Pad.kpz"), 0);
    impl().created(path("Local/A/notes.txt"), 0);
    impl().removed(path("Local/A/Old.kpz"), 0);
    impl().modified(path("Local/A/Pad.kpz"), 0);
    impl().nameChanged(path("Local/A/Lead.kpz"), path("Local/A/Solo.kpz"), 0);
    impl().moved(path("Local/B/Bass.kpz"), path("Local/A/Bass.kpz"), 0);
    impl().nameChanged(path("Local/Dir"), path("Local/Dir2"), 1);
    // The path ends in a slash and still matches "\Local\Gone". The row in its subfolder Sub goes
    // as well.
    impl().removed(path("Local/Gone/"), 1);
    impl().modified(path("Local/A"), 1);
    impl().removed(path("Local/A/Unknown.kpz"), 7);
    // Listeners hear nothing while the batch is open. The calls come from endEvents.
    EXPECT_EQ(listener.presets + listener.folderContents + listener.folders, 0);
    impl().endEvents(false);

    // New.kpz gets number 8, one above the highest row at the time: it is the first event, and
    // rows 6 and 7 are removed later in the batch. Solo, Bass and X still have no author because a
    // rename or move changes the row without reading the file.
    EXPECT_EQ(
        column("SELECT presetID || ' ' || name || ' ' || path || ' ' || ifnull(author, '') FROM presets "
               "ORDER BY presetID;"),
        (std::vector<std::string>{"1 Pad \\Local\\A Ann", "3 Solo \\Local\\A ", "4 Bass \\Local\\A ",
                                  "5 X \\Local\\Dir2 ", "8 New \\Local\\A Ann"}));
    // The marks of rows 2 and 6 went with their rows.
    EXPECT_EQ(column("SELECT COUNT(*) FROM tagMap;"), std::vector<std::string>{"0"});
    EXPECT_EQ(log.countEqual("File of unknown type detected at '" + folder.file("Local/A/notes.txt") + "'"),
              1);
    // Several presets changed, but each kind of listener call comes once for the whole batch.
    EXPECT_EQ(listener.presets, 1);
    EXPECT_EQ(listener.folderContents, 1);
    EXPECT_EQ(listener.folders, 1);
    // No state change means that no scan was started. The batch was applied to the rows directly.
    EXPECT_TRUE(listener.states.empty());
    EXPECT_TRUE(impl().scanTree().valid.load());
}

// A new folder may hold any number of files, so the batch does not add them itself but leaves them
// to a scan. The folder call comes at once, before the scan has ended.
TEST_F(Notifications, ANewFolderStartsAnIncrementalScan)
{
    add(1, "Pad", "\\Local\\A");
    tag(1, 2);
    write("Local/A/Pad.kpz", kNative);
    write("Local/C/Fresh.kpz", kNative);
    impl().beginEvents();
    impl().created(path("Local/C"), 1);
    impl().endEvents(false);
    EXPECT_EQ(listener.folders, 1);
    settle();
    EXPECT_EQ(listener.states, (std::vector<std::int32_t>{2, 6}));
    // Appending keeps the rows and their marks.
    EXPECT_EQ(
        column("SELECT p.presetID || ' ' || p.name || ' ' || ifnull(m.tagID, '-') FROM presets p LEFT JOIN "
               "tagMap m USING(presetID) ORDER BY p.name;"),
        (std::vector<std::string>{"2 Fresh -", "1 Pad 2"}));
}

// A change that arrives during a scan is not applied or queued, only remembered as a need to
// rescan. The two passes check both places that act on it: the timer and the end of the next
// batch.
TEST_F(Notifications, EventsDuringAScanAreDroppedAndCauseOneRescan)
{
    for (const bool viaTimer : {true, false})
    {
        SCOPED_TRACE(viaTimer ? "timer" : "next batch");
        // Both passes share one library, so rows and folders are put back first. The file lies in
        // Dir2 while its row still says Dir, which a rescan alone can correct.
        AM_Sqlite::exec(db(), "DELETE FROM presets;");
        std::filesystem::remove_all(folder.path / "Local");
        write("Local/Dir2/X.kpz", kNative);
        add(5, "X", "\\Local\\Dir");
        listener.states.clear();
        TestLogCapture log;
        // No thread runs here. The state and status are set by hand so that the library takes
        // itself to be scanning.
        impl().setScanState(2);
        impl().setStatus(kStatusRescanning);
        impl().notifyStateChange();

        impl().beginEvents();
        impl().nameChanged(path("Local/Dir"), path("Local/Dir2"), 1);
        impl().endEvents(false);
        EXPECT_EQ(rows(), std::vector<std::string>{"5 X \\Local\\Dir"});
        EXPECT_EQ(log.countEqual("-renaming of '" + folder.file("Local/Dir") + "' to '" +
                                 folder.file("Local/Dir2") + "' blocked."),
                  1);
        // Each blocked event has its own line, while this note comes once for the batch.
        EXPECT_EQ(log.countEqual("NOTE: file system changes blocked by database scan."), 1);

        // This imitates the end of the scan that blocked the events.
        impl().setScanState(0);
        if (viaTimer)
            impl().onTimer();
        else
        {
            // Without a timer call nothing else makes the library ready again, so the status is
            // set by hand. The batch that follows is empty, and that is enough to start the
            // rescan.
            impl().setStatus(kStatusReady);
            impl().beginEvents();
            impl().endEvents(false);
        }
        // A rescan may start as late as the timer call inside the first settle. The second one
        // then waits for it and lets its end be reported.
        settle();
        settle();
        // The full rescan read the folder under its new name.
        EXPECT_EQ(column("SELECT name || ' ' || path FROM presets;"),
                  std::vector<std::string>{"X \\Local\\Dir2"});
        EXPECT_EQ(log.countContaining("preset scan completed in "), 1);
        // The 2 comes from notifyStateChange above and the 6 from the end of the rescan. A second
        // rescan would add further entries.
        EXPECT_EQ(listener.states, (std::vector<std::int32_t>{2, 6}));
    }
}

// The same kind of event starts a scan when the batch ends with false. Ending it with true renews
// the folder tree and its dirCache rows instead, without a scan and without a call to the
// listener.
TEST_F(Notifications, InconclusiveBatchRebuildsTheFolderCacheOnly)
{
    write("Local/New/X.kpz", kNative);
    TestLogCapture log;
    impl().beginEvents();
    impl().created(path("Local/New"), 1);
    impl().endEvents(true);
    EXPECT_EQ(log.countEqual("NOTE: Encountered inconclusive filesystem event, rescan is required."), 1);
    EXPECT_EQ(listener.folders + listener.presets + listener.folderContents, 0);
    EXPECT_TRUE(impl().scanTree().valid.load());
    EXPECT_EQ(column("SELECT COUNT(*) FROM dirCache WHERE dbPath='\\Local\\New';"),
              std::vector<std::string>{"1"});
    // The status is read without settle, so a scan started by the batch would show here.
    EXPECT_EQ(impl().status(), kStatusReady);
}

// rescanFiles takes the changed files, then the added ones, and works in a single transaction: one
// failure undoes the whole call. Its progress callback gets the last index and the current one.
TEST_F(Notifications, RescanFilesReportsProgressAndRollsBack)
{
    write("Local/A/Pad.kpz", kNative);
    write("Local/A/Lead.kpz", kNative);
    write("Local/A/New.kpz", kNative);
    add(1, "Pad", "\\Local\\A");
    add(2, "Lead", "\\Local\\A");
    tag(1, 3);
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    const auto progress = [&](std::int32_t last, std::int32_t index) { calls.emplace_back(last, index); };

    EXPECT_TRUE(impl().rescanFiles({path("Local/A/Pad.kpz"), path("Local/A/Gone.kpz")},
                                   {path("Local/A/New.kpz")}, progress));
    // Three files are named, so the last index is 2. Gone.kpz is not on disk and brings no call of
    // its own, which leaves the indexes 0 and 1.
    EXPECT_EQ(calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 0}, {2, 1}}));
    // Lead was not named, so it stays without an author although its file has one.
    EXPECT_EQ(
        column("SELECT presetID || ' ' || name || ' ' || ifnull(author, '') FROM presets ORDER BY presetID;"),
        (std::vector<std::string>{"1 Pad Ann", "2 Lead ", "3 New Ann"}));
    EXPECT_EQ(column("SELECT presetID || ':' || tagID FROM tagMap;"), std::vector<std::string>{"1:3"});
    // Listeners are not told by this function. The caller has the progress callback and the
    // result.
    EXPECT_EQ(listener.presets + listener.folderContents, 0);

    calls.clear();
    write("Local/A/Pad.kpz", "/*@Meta\nAuthor:\n'Bea'\n*/\n#AM=SarvoPro\n");
    // Rescanning a file deletes its old row on the way, so this trigger makes Lead fail after Pad
    // has been dealt with.
    AM_Sqlite::exec(db(), "DELETE FROM presets WHERE presetID=3;"
                          "CREATE TRIGGER refuse BEFORE DELETE ON presets WHEN OLD.name='Lead' BEGIN "
                          "SELECT RAISE(ABORT, 'refused'); END;");
    TestLogCapture log;
    EXPECT_FALSE(impl().rescanFiles({path("Local/A/Pad.kpz"), path("Local/A/Lead.kpz")}, {}, progress));
    // Progress is reported once a file is done. Pad gives (1, 0), and Lead fails before its (1,
    // 1).
    EXPECT_EQ(calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0}}));
    EXPECT_EQ(log.countContaining("could not rescan presets, error: "), 1);
    // Pad's file names Bea by now, but the row is back to Ann: the rollback took Pad's finished
    // change with it.
    EXPECT_EQ(
        column("SELECT presetID || ' ' || name || ' ' || ifnull(author, '') FROM presets ORDER BY presetID;"),
        (std::vector<std::string>{"1 Pad Ann", "2 Lead "}));
    EXPECT_EQ(column("SELECT presetID || ':' || tagID FROM tagMap;"), std::vector<std::string>{"1:3"});

    // One changed and one added file: (1, 0) and (1, 1).
    calls.clear();
    AM_Sqlite::exec(db(), "DROP TRIGGER refuse;");
    EXPECT_TRUE(impl().rescanFiles({path("Local/A/Lead.kpz")}, {path("Local/A/New.kpz")}, progress));
    EXPECT_EQ(calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0}, {1, 1}}));
}

// Both values must allow a scan. The table starts one from status 6 or 1 with scan state 0 or 3,
// while scan states 1 and 2 block it even at status 6, and statuses 4, 2 and 5 block it whatever
// the scan state.
TEST_F(Notifications, StartScanNeedsAReadyLibraryAndAFinishedScanState)
{
    struct Case
    {
        std::int32_t status, scanState;
        bool starts;
    };
    const Case cases[] = {{6, 0, true},  {6, 3, true},  {1, 0, true},  {6, 1, false},
                          {6, 2, false}, {4, 0, false}, {2, 0, false}, {5, 3, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.scanState));
        impl().setScanState(c.scanState);
        impl().setStatus(c.status);
        EXPECT_EQ(impl().startScan(false, false, true), c.starts);
        // A refused start must leave both values as they were, since they may belong to a scan in
        // progress.
        if (!c.starts)
        {
            EXPECT_EQ(impl().getScanState(), c.scanState);
            EXPECT_EQ(impl().status(), c.status);
            continue;
        }
        // The scan has to be over before the next case sets the state and status by hand.
        settle();
        EXPECT_EQ(impl().getScanState(), 0);
        EXPECT_EQ(impl().status(), kStatusReady);
    }
}

// Another connection holds the write lock (a full rescan writing its rows, or another
// instance): the main thread's count waits for it once at most and is not lost, but lands
// once the lock is free, on the timer or with the next change.
TEST_F(Notifications, AChangeCountWaitsOnceAtMostForAnotherWriterAndLandsOnceItIsFree)
{
    const struct
    {
        const char* label;
        std::function<void()> afterRelease;
        std::int64_t landed; // the two held counts, and the next change's
    } cases[] = {
        {"on the timer", [this] { impl().onTimer(); }, 2},
        {"with the next change", [this] { impl().bumpChangeCount(); }, 3},
    };
    // Two seconds in use; each count waits this long at most.
    AM_Sqlite::exec(impl().database(), "PRAGMA busy_timeout=200");
    // A second connection to the same file plays the other writer.
    auto other = AM_Sqlite::open_database(folder.file("SarvoPro_Presets.presetsdb"));
    for (const auto& c : cases)
    {
        const auto before = impl().getChangeCount();
        const auto local = impl().localChangeCount();
        // BEGIN IMMEDIATE takes the write lock at once, without a write of its own.
        AM_Sqlite::exec(other, "BEGIN IMMEDIATE;");
        for (int n = 0; n < 2; ++n)
        {
            const auto start = std::chrono::steady_clock::now();
            impl().bumpChangeCount();
            // One wait of 200 milliseconds fits well under this limit, which leaves room for a
            // slow machine.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << c.label;
        }
        // The timer also tries while the lock is held. The two counts must neither land nor get
        // lost.
        impl().onTimer();
        EXPECT_EQ(impl().localChangeCount(), local) << c.label;
        AM_Sqlite::exec(other, "COMMIT;");
        // The free lock changes nothing by itself. The counts land with the next call into the
        // library.
        EXPECT_EQ(impl().getChangeCount(), before) << c.label;
        c.afterRelease();
        EXPECT_EQ(impl().getChangeCount(), before + c.landed) << c.label;
        EXPECT_EQ(impl().localChangeCount(), local + c.landed) << c.label;
        // Landed counts must be forgotten, or a later timer call would add them a second time.
        impl().onTimer();
        EXPECT_EQ(impl().getChangeCount(), before + c.landed) << c.label << ": nothing owed";
    }
}

// The instance holding the lock lives in another process; this one follows its scan state
// and notices its edits only through the file.
TEST(NotificationsAcrossProcesses, TimerFollowsTheOwnersScanStateAndEdits)
{
    TempFolder folder;
    writeTagsDatabase(folder.file("t.tagsdb"), 0);
    const std::u16string file = folder.wide("lib.presetsdb");
    int commands[2], replies[2];
    ASSERT_EQ(pipe(commands), 0);
    ASSERT_EQ(pipe(replies), 0);
    // The fork comes before this process opens the library: an SQLite connection must not be
    // carried across a fork, and the child has to get the lock first.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // If the child kept its copy of the write end, its read would never see the end of the
        // pipe after the parent closed its own.
        close(commands[1]);
        close(replies[0]);
        // The exit code carries the child's result: 0 for success, 2 when it did not get the lock,
        // 3 when a reply could not be written.
        int code = 0;
        {
            // The inner block closes the library before _exit, which runs no destructors.
            Database owner(file);
            owner.impl->open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
            if (!owner.impl->fileLock().held()) code = 2;
            owner.impl->setScanState(0);
            AM_Sqlite::exec(owner.impl->database(),
                            "INSERT INTO presets VALUES(1, 'Pad', 1, '\\Local', 0, '', '', '', '');");
            char c = 'r';
            if (write(replies[1], &c, 1) != 1) code = 3;
            while (code == 0 && read(commands[0], &c, 1) == 1 && c != 'q')
            {
                if (c == '2') owner.impl->setScanState(2);
                if (c == '0') owner.impl->setScanState(0);
                if (c == 'e') owner.impl->renamePreset(1, "Loud");
                // The reply is sent after the command has been carried out, so the parent can
                // check the effect as soon as it has read it.
                if (write(replies[1], &c, 1) != 1) code = 3;
            }
        }
        // _exit keeps the child from running the exit handlers and flushing the output buffers it
        // inherited from the test program.
        _exit(code);
    }
    // Whatever this test asserts, the child is told to quit and is waited for.
    struct Quit
    {
        int fd;
        pid_t child;
        int* status;
        // The order matters: waiting before the child has been told to quit would block, as it
        // would still be reading commands.
        ~Quit()
        {
            const char quit = 'q';
            if (::write(fd, &quit, 1) != 1) kill(child, SIGKILL);
            close(fd);
            waitpid(child, status, 0);
        }
    };
    // Declared before the guard, because the guard's destructor writes the status through a
    // pointer to it.
    int exitStatus = -1;
    // The guard runs when a failed assertion leaves the test early, and reset runs it at a chosen
    // point otherwise.
    std::unique_ptr<Quit> quit(new Quit{commands[1], child, &exitStatus});
    close(commands[0]);
    // With this copy open, a read of the replies would hang if the child died, instead of
    // reporting the end of the pipe.
    close(replies[1]);
    auto send = [&](char c)
    {
        char reply = 0;
        // 'r' is no command. It only waits for the message the child sends once its library is
        // open.
        if (c != 'r')
        {
            ASSERT_EQ(write(commands[1], &c, 1), 1);
        }
        ASSERT_EQ(read(replies[0], &reply, 1), 1);
        ASSERT_EQ(reply, c);
    };
    send('r');
    {
        Database follower(file);
        Database::Impl& impl = *follower.impl;
        follower.addRoot(u"\\Local", folder.wide("Local"));
        // The child holds the lock, so this opening returns false, and the new listener hears
        // state 5.
        EXPECT_FALSE(impl.open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false));
        RecordingListener listener;
        impl.addListener(&listener);
        EXPECT_EQ(listener.states, std::vector<std::int32_t>{5});

        send('2');
        impl.onTimer();
        send('0');
        impl.onTimer();
        impl.onTimer();
        // Three timer calls add two states: 4 while the owner scans and a single 6 after it has
        // finished.
        EXPECT_EQ(listener.states, (std::vector<std::int32_t>{5, 4, 6}));

        const auto seen = impl.getChangeCount();
        send('e');
        // The owner's rename raises the count kept in the file by one. The local count covers this
        // instance's own changes and stays at 0.
        EXPECT_EQ(impl.getChangeCount(), seen + 1);
        EXPECT_EQ(impl.localChangeCount(), 0);
        // Without the lock, events are the owner's business.
        impl.beginEvents();
        impl.removed(folder.wide("Local/Loud.kpz"), 0);
        impl.endEvents(false);
        EXPECT_EQ(textColumn(impl.database(), "SELECT name FROM presets;"), std::vector<std::string>{"Loud"});
        EXPECT_EQ(listener.presets + listener.folderContents, 0);
        // The listener was declared after the library and is destroyed before it, so it has to be
        // removed first.
        impl.removeListener(&listener);
    }
    // Ends the child and fills exitStatus, which the checks below read.
    quit.reset();
    close(replies[0]);
    EXPECT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
}

TEST_F(Notifications, RescanDirectoryAddsUnknownFilesOnTheCallingThread)
{
    add(1, "Pad", "\\Local\\A");
    tag(1, 2);
    write("Local/A/Pad.kpz", kNative);
    write("Local/Set/Keys/Fresh.kpz", kNative);
    EXPECT_TRUE(impl().rescanDirectory());
    // Nothing runs on after the call: the rows are there and the scan state is done.
    EXPECT_FALSE(scan.threadRunning());
    EXPECT_EQ(impl().getScanState(), 0);
    EXPECT_EQ(impl().status(), kStatusReady);
    // Pad keeps its number and its mark. Fresh takes the next number, and its path is built from
    // both folder levels.
    EXPECT_EQ(
        column("SELECT p.presetID || ' ' || p.name || ' ' || p.path || ' ' || ifnull(m.tagID, '-') FROM presets p "
               "LEFT JOIN tagMap m USING(presetID) ORDER BY p.name;"),
        (std::vector<std::string>{"2 Fresh \\Local\\Set\\Keys -", "1 Pad \\Local\\A 2"}));
    EXPECT_EQ(listener.folders, 1);
    EXPECT_EQ(listener.presets, 1);
    EXPECT_EQ(listener.folderContents, 1);

    // A busy library is left to its own scan.
    write("Local/A/Late.kpz", kNative);
    // The scan state is still 0, so the status alone is what makes the call refuse.
    impl().setStatus(kStatusRescanning);
    TestLogCapture log;
    EXPECT_FALSE(impl().rescanDirectory());
    EXPECT_EQ(log.countContaining("directory rescan skipped"), 1);
    EXPECT_EQ(column("SELECT name FROM presets WHERE name='Late';"), std::vector<std::string>{});
    impl().setStatus(kStatusReady);
}

TEST_F(Notifications, DatabaseNoticeReachesEveryListenerOrOnlyTheCaller)
{
    struct NoticeListener : RecordingListener
    {
        int notices = 0;
        void databaseNotice(Database&) override { ++notices; }
    } first, second;
    impl().addListener(&first);
    impl().addListener(&second);
    impl().notifyDatabaseNotice();
    // The fixture's own listener is registered too, but it does not count notices.
    EXPECT_EQ(first.notices + second.notices, 2);
    // While the library notifies, a notice passed back through it reaches only its caller.
    struct Forwarding : RecordingListener
    {
        Database::Impl* library = nullptr;
        RecordingListener* caller = nullptr;
        void stateChanged(Database&, std::int32_t, std::int32_t) override
        {
            if (library) library->notifyDatabaseNotice(caller);
        }
    } forwarding;
    // A new listener hears the current state at once; it forwards only from here on.
    impl().addListener(&forwarding);
    forwarding.library = &impl();
    forwarding.caller = &first;
    impl().setStatus(kStatusRescanning);
    impl().notifyStateChange();
    // The state change reaches forwarding, which passes a notice on for first alone: first goes
    // from 1 to 2 and second stays at 1.
    EXPECT_EQ(first.notices, 2);
    EXPECT_EQ(second.notices, 1);
    // These listeners are local to the test and end before the library does.
    impl().removeListener(&forwarding);
    impl().removeListener(&second);
    impl().removeListener(&first);
    impl().setStatus(kStatusReady);
}
