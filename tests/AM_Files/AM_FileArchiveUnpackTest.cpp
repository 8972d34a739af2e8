/*
 * Unpacks small hand-made zips and compares the resulting folders, log lines and dialogs with what
 * is expected. The fixture gives each test its own data folder, which holds the trash, and a
 * folder for the archives. Tests of the task go through runTask, which starts unpackTask on a
 * worker and ticks the fake view manager until the watch reports the end. The tests of
 * unpackSynced call it directly, with a destination of their own and no worker or dialog. Folder
 * contents are compared as sets of relative names, so the order of iteration does not matter.
 */
#include "AM_Files/AM_FileArchiveUnpack.h"
#include "AM_Files/AM_FileArchiveWriter.h"
#include "ArchiveTestSupport.h"
#include "support/FakeViewMan.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

using namespace archive_test;
using AM_FileArchive::OverwriteMode;
using AM_FileArchive::PackThreadContext;
using State = AM_FileArchive::ThreadContext::State;

namespace
{

// Lists everything below root by relative name with forward slashes. Folders get a trailing "/",
// so an empty folder "x/" and an empty file "x" give different entries.
std::set<std::string> tree(const fs::path& root)
{
    std::set<std::string> out;
    for (const auto& item : fs::recursive_directory_iterator(root))
        out.insert(item.path().lexically_relative(root).generic_string() + (item.is_directory() ? "/" : ""));
    return out;
}

// A private trash and a private temporary folder for each test.
class Unpacking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Variables that are not set are not recorded, so TearDown can leave them unset instead of
        // giving them an empty value.
        for (const char* name : {"XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        // On Linux the user's trash lies in XDG_DATA_HOME/Trash, so moving this variable keeps
        // replaced folders out of the real trash and lets a test look into them.
        fs::create_directories(dir.path() / "data");
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        sets = dir.path() / "sets";
        fs::create_directories(sets);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_DATA_HOME");
        // Runs after the unset above: a variable that was set before gets its old value back, one
        // that was not stays unset. The environment belongs to the whole process, so later tests
        // would otherwise inherit this folder.
        for (const auto& [name, value] : saved)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Writes the members in the given order, duplicates included, and returns the path of the
    // archive. Several tests depend on that order.
    fs::path makeSet(const std::string& fileName, const std::vector<RawMember>& members)
    {
        const fs::path path = sets / fileName;
        writeFile(path, rawZip(members));
        return path;
    }
    // Runs the task to its end while the editor ticks; the worker's own result.
    bool runTask(const std::vector<fs::path>& archives, FakeViewMan& viewMan,
                 AM_DisplayInfo::SingleReporterProgress& progressOut)
    {
        auto progress = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
        auto context = std::make_shared<PackThreadContext>();
        // Every run starts with Ask, so an answer given in one run cannot carry over to the next.
        context->mode = OverwriteMode::Ask;
        bool result = false;
        {
            AM_FileArchive::TaskWatch watch(viewMan, context, nullptr);
            context->setWorker(AM_FileArchive::startTask(
                AM_FileArchive::kUnpackTaskName, progress, context,
                [&] {
                    // The result is written on the worker and read by the test thread after the
                    // watch has ended, so it needs no lock. The archives, too, are captured by
                    // reference and must outlive the worker, which the loop below ensures.
                    return result = AM_FileArchive::unpackTask(archives, std::nullopt, *progress, *context);
                }));
            // The loop has to tick rather than just wait for the thread: a worker that asks about
            // an existing folder is blocked until a tick answers it.
            while (watch.running())
            {
                viewMan.tick();
                std::this_thread::yield();
            }
        }
        // Replays the texts into the caller's progress, which outlives this call. The leading
        // empty text and direct repeats add nothing there, so the two histories come out equal.
        for (const auto& text : progress->history())
            progressOut.setText(text);
        EXPECT_TRUE(progress->isFinished());
        return result;
    }

    TempDir dir{"unpack"};
    fs::path sets;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(Unpacking, FolderNameDropsTwoExtensions)
{
    // "Pads.Old.ostra-soundset" loses ".ostra-soundset" and then ".Old", which leaves "Pads".
    // "Dark Pads" has no second extension to lose, and "plain" has none at all, so these stay
    // whole.
    const struct
    {
        const char* archive;
        const char* folder;
    } cases[] = {
        {"/a/Dark Pads.ostra-soundset", "/a/Dark Pads"},
        {"/a/Pads.Old.ostra-soundset", "/a/Pads"},
        {"/a/plain", "/a/plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_FileArchive::unpackFolderName(c.archive), c.folder) << c.archive;
}

TEST_F(Unpacking, TaskUnpacksBesideTheArchiveKeepingEmptyFilesAsFiles)
{
    const fs::path set = makeSet("Pads.Old.ostra-soundset", {{"config.json", kSetConfig},
                                                             {"Presets/", ""},
                                                             {"Presets/a.kpz", "aaa"},
                                                             {"Documentation/", ""},
                                                             {"Documentation/empty.txt", ""}});
    FakeViewMan viewMan;
    AM_DisplayInfo::SingleReporterProgress progress;
    EXPECT_TRUE(runTask({set}, viewMan, progress));
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_EQ(tree(sets / "Pads"), (std::set<std::string>{"config.json", "Presets/", "Presets/a.kpz",
                                                          "Documentation/", "Documentation/empty.txt"}));
    // The member has no bytes but also no trailing slash in its name, and the name decides: it
    // must become a file, not a folder.
    EXPECT_TRUE(fs::is_regular_file(sets / "Pads" / "Documentation" / "empty.txt"));
    EXPECT_EQ(readFile(sets / "Pads" / "Presets" / "a.kpz"), "aaa");
    // The message drops one extension and says 'Pads.Old', while the folder on disk drops two and
    // is called "Pads".
    EXPECT_EQ(progress.getText(), std::string("soundset 'Pads.Old' unpacked"));
}

TEST_F(Unpacking, ExistingFoldersAskOnceAndTheAnswerHoldsForAll)
{
    std::vector<fs::path> archives;
    for (const char* name : {"A", "B", "C"})
    {
        archives.push_back(makeSet(std::string(name) + ".ostra-soundset", {{"new.txt", "new"}}));
        // The folder an archive would unpack to exists beforehand, with a file that is not in the
        // archive. That file later shows whether the folder was kept, replaced or merged.
        writeFile(sets / name / "old.txt", "old");
    }
    {
        TestLogCapture log;
        FakeViewMan viewMan;
        // One scripted answer for three clashes: the mode it sets stays in the context, so B and C
        // are handled without a dialog of their own.
        viewMan.script = {"Skip"};
        AM_DisplayInfo::SingleReporterProgress progress;
        // Skipping counts as not unpacked, so the task returns false although the choice was made
        // on purpose. Each of the three archives leaves one error line and one "aborted" text.
        EXPECT_FALSE(runTask(archives, viewMan, progress));
        // An assertion that ends the test here, because the next lines index the first dialog.
        ASSERT_EQ(viewMan.dialogs.size(), 1u);
        EXPECT_EQ(viewMan.dialogs[0].message, "Folder '" + (sets / "A").string() + "' already exists.");
        EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Replace", "Skip"}));
        EXPECT_EQ(TestLogCapture::countContaining("ERROR: pack failed, destination archive"), 3);
        const auto texts = progress.history();
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t) { return t.find("aborted") != std::string::npos; }),
                  3);
        for (const char* name : {"A", "B", "C"})
            EXPECT_EQ(tree(sets / name), std::set<std::string>{"old.txt"});
    }
    FakeViewMan viewMan;
    viewMan.script = {"Replace"};
    AM_DisplayInfo::SingleReporterProgress progress;
    EXPECT_TRUE(runTask(archives, viewMan, progress));
    EXPECT_EQ(viewMan.dialogs.size(), 1u);
    for (const char* name : {"A", "B", "C"})
    {
        // Replace swaps the folder as a whole: old.txt is gone from it instead of lying beside
        // new.txt.
        EXPECT_EQ(tree(sets / name), std::set<std::string>{"new.txt"});
        // The replaced folder can be restored from the trash.
        EXPECT_EQ(readFile(dir.path() / "data" / "Trash" / "files" / name / "old.txt"), "old");
    }
}

TEST_F(Unpacking, ZipsWithoutOrWithLateFolderMembersUnpackWhole)
{
    // Here "late/" comes after a file inside it and comes twice, and "deep/er/" is never listed.
    // Parents must therefore be made on demand, and a folder member whose folder already exists
    // must not count as a failure.
    const fs::path set = makeSet(
        "Order.ostra-soundset",
        {{"late/a.txt", "a"}, {"late/", ""}, {"late/", ""}, {"deep/er/b.txt", "b"}, {"fine.txt", "f"}});
    FakeViewMan viewMan;
    AM_DisplayInfo::SingleReporterProgress progress;
    EXPECT_TRUE(runTask({set}, viewMan, progress));
    EXPECT_EQ(tree(sets / "Order"), (std::set<std::string>{"late/", "late/a.txt", "deep/", "deep/er/",
                                                           "deep/er/b.txt", "fine.txt"}));
}

TEST_F(Unpacking, AFileInTheWayOfAFolderFailsThatStepOnly)
{
    // "x" is written as a file first, so the folder member "x/" cannot be created. The task then
    // returns false with one error line, yet goes on and still writes y.txt.
    const fs::path set = makeSet("Clash.ostra-soundset", {{"x", "file"}, {"x/", ""}, {"y.txt", "y"}});
    TestLogCapture log;
    FakeViewMan viewMan;
    AM_DisplayInfo::SingleReporterProgress progress;
    EXPECT_FALSE(runTask({set}, viewMan, progress));
    EXPECT_EQ(tree(sets / "Clash"), (std::set<std::string>{"x", "y.txt"}));
    EXPECT_EQ(TestLogCapture::countContaining("ERROR: could not create directory " + set.string() + ":"), 1);
}

TEST_F(Unpacking, HostileNamesLandNowhere)
{
    // Four of the five names point outside the destination: one starts with "..", one is absolute,
    // "a/../../b" enters one folder but climbs two, and "..\\y" does the same as the first when
    // the backslash counts as a separator.
    const fs::path set = makeSet(
        "Evil.ostra-soundset",
        {{"../x", "1"}, {"/etc/sarvo-evil", "2"}, {"a/../../b", "3"}, {"..\\y", "4"}, {"ok.txt", "5"}});
    // Taken after the archive was written, so that subtracting it from the later listing leaves
    // exactly what unpacking added.
    const auto before = tree(dir.path());
    TestLogCapture log;
    // Members that are left out do not make the call fail; they show up as log lines. The missing
    // parent "out" is created on the way.
    EXPECT_TRUE(AM_FileArchive::unpackSynced(set, dir.path() / "out" / "Evil"));
    EXPECT_EQ(TestLogCapture::countContaining("left out"), 4);
    auto after = tree(dir.path());
    for (const auto& name : before)
        after.erase(name);
    EXPECT_EQ(after, (std::set<std::string>{"out/", "out/Evil/", "out/Evil/ok.txt"}));
    EXPECT_FALSE(fs::exists("/etc/sarvo-evil"));
}

TEST_F(Unpacking, SyncedRefusesAnExistingDestinationAndSkipsHiddenEntries)
{
    // The first three members must be skipped, whether the hidden name is the top folder or, as in
    // "dir/.DS_Store", a file in a visible one. The folder "dir/" itself stays.
    const fs::path set = makeSet("S.ostra-soundset", {{"__MACOSX/._a", "x"},
                                                      {".hidden/a", "x"},
                                                      {"dir/.DS_Store", "x"},
                                                      {"dir/", ""},
                                                      {"dir/a.txt", "a"}});
    writeFile(dir.path() / "taken" / "keep.txt", "keep");
    TestLogCapture log;
    // An existing destination is refused before anything is written: keep.txt is still alone there
    // afterwards. There is no question to ask here, unlike in the task.
    EXPECT_FALSE(AM_FileArchive::unpackSynced(set, dir.path() / "taken"));
    EXPECT_EQ(tree(dir.path() / "taken"), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(
        TestLogCapture::countContaining("ERROR[AM_FileArchive::unpackSynced]: pack failed, destination"), 1);

    EXPECT_TRUE(AM_FileArchive::unpackSynced(set, dir.path() / "fresh" / "S"));
    EXPECT_EQ(tree(dir.path() / "fresh" / "S"), (std::set<std::string>{"dir/", "dir/a.txt"}));
    // Neither of these two archives exists, so both calls return false.
    EXPECT_FALSE(AM_FileArchive::unpackSynced(sets / "missing.ostra-soundset", dir.path() / "none"));
    EXPECT_FALSE(AM_FileArchive::unpackSynced(sets / "plain.txt", dir.path() / "none"));
}

} // namespace
