/*
 * Exercises the Database handle on small library files: integer queries, adding a folder of
 * presets, and passing news to listeners. Hooks stand in for the file scan, the timer and the
 * stopping of a scan, and RecordingListener counts what each listener hears. Only the folder test
 * calls open; the others work on the database as the constructor leaves it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "PresetsTestSupport.h"

using AM_Presets::Database;

namespace
{
TEST(PresetLibraryHandle, QueryIntCutsTo32BitsAndAnswersZeroWithoutARow)
{
    TempFolder folder;
    Database library(folder.wide("lib.presetsdb"));
    AM_Sqlite::exec(library.impl->database(),
                    "CREATE TABLE t(v INT, k TEXT); INSERT INTO t VALUES(5000000000, 'a'),"
                    "(7, 'b''s');");
    // 5000000000 needs more than 32 bits; the cut leaves 5000000000 - 4294967296 = 705032704.
    EXPECT_EQ(library.queryInt("SELECT v FROM t WHERE k='a';"), static_cast<std::int32_t>(5000000000LL));
    EXPECT_EQ(library.queryInt("SELECT v FROM t WHERE k='none';"), 0);
    // A bound value needs no doubled apostrophe, unlike the literal in the INSERT above.
    EXPECT_EQ(library.queryIntWithParams("SELECT v FROM t WHERE k=?;", {"b's"}), 7);
    EXPECT_EQ(library.queryIntWithParams("SELECT count(*) FROM t WHERE k=? OR k=?;", {"a", "b's"}), 2);
    // A missing row answers 0, but a statement that cannot be prepared throws.
    EXPECT_THROW(library.queryInt("SELECT nothing FROM nowhere;"), AM_Sqlite::exceptions::error);
}

TEST(PresetLibraryHandle, AddPresetsInFolderScansEachFileButResourceForks)
{
    TempFolder folder;
    writeTagsDatabase(folder.file("t.tagsdb"), 0);
    Database library(folder.wide("lib.presetsdb"));
    std::filesystem::create_directories(folder.path / "copied" / "sub");
    for (const char* name : {"copied/Pad.kpz", "copied/._Pad.kpz", "copied/sub/Lead.kpz"})
        std::ofstream(folder.file(name)) << "x";
    // Opened before the hook and the listener are in place, so only the folder call is recorded.
    library.impl->open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
    std::vector<std::string> scanned;
    library.impl->hooks.scanFileInRoot = [&](Database::Impl&, const std::u16string& file, auto presetID)
    {
        // A file found in a folder has no preset id yet; the hook answers with one, and each such
        // file is reported to listeners and counted.
        EXPECT_FALSE(presetID);
        scanned.push_back(std::filesystem::path(AM_STD::wideToUtf8(file)).filename().string());
        return std::optional<std::int64_t>(1);
    };
    RecordingListener listener;
    library.impl->addListener(&listener);
    library.addPresetsInFolder(folder.wide("copied"));
    // Directory iteration has no fixed order, so the names are sorted before comparing.
    std::sort(scanned.begin(), scanned.end());
    EXPECT_EQ(scanned, (std::vector<std::string>{"Lead.kpz", "Pad.kpz"}));
    EXPECT_EQ(listener.presets, 2);
    EXPECT_EQ(listener.folderContents, 2);
    EXPECT_EQ(library.impl->getChangeCount(), 2);
    EXPECT_THROW(library.addPresetsInFolder(folder.wide("missing")), std::filesystem::filesystem_error);
}

TEST(PresetLibraryHandle, RemovingTheLastListenerStopsTheScan)
{
    TempFolder folder;
    Database library(folder.wide("lib.presetsdb"));
    std::vector<std::string> calls;
    library.impl->hooks.unregisterTimerClient = [&](Database::Impl&, auto&)
    { calls.push_back("unregister"); };
    library.impl->hooks.stopScan = [&](Database::Impl&) { calls.push_back("stop"); };
    RecordingListener a, b;
    library.impl->addListener(&a);
    library.impl->addListener(&b);
    library.removeListener(&a);
    // One listener is still left, so the scan goes on.
    EXPECT_EQ(calls, std::vector<std::string>{"unregister"});
    library.notifyTagsChanged();
    EXPECT_EQ(a.tags, 0);
    EXPECT_EQ(b.tags, 1);
    library.removeListener(&b);
    EXPECT_EQ(calls, (std::vector<std::string>{"unregister", "unregister", "stop"}));
    // calls is destroyed before library, so a stop requested while the library is being destroyed
    // would write into a dead vector.
    library.impl->hooks.stopScan = nullptr;
}

// While a status is being reported, a listener that answers with a notification of its own
// is told alone.
TEST(PresetLibraryHandle, AnAnswerToAStatusReportReachesOnlyItsSender)
{
    struct Answering : RecordingListener
    {
        void stateChanged(Database& owner, std::int32_t status, std::int32_t unused) override
        {
            RecordingListener::stateChanged(owner, status, unused);
            // Runs while the status report is still going out. The 5 heard on being added draws no
            // answer.
            if (status == 6) owner.impl->notifyPresetsChanged(this);
        }
    };
    TempFolder folder;
    Database library(folder.wide("lib.presetsdb"));
    Answering answering;
    RecordingListener other;
    library.impl->addListener(&answering);
    library.impl->addListener(&other);
    // setStatus only stores the value; listeners hear it through notifyStateChange.
    library.impl->setStatus(6);
    library.impl->notifyStateChange();
    EXPECT_EQ(answering.presets, 1);
    EXPECT_EQ(other.presets, 0);
    EXPECT_EQ(other.states, (std::vector<std::int32_t>{5, 6}));
    // Outside a status report the same kind of notification reaches everyone.
    library.impl->notifyPresetsChanged();
    EXPECT_EQ(other.presets, 1);
}

} // namespace
