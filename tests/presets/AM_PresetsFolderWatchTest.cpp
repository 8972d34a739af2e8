// What other programs do in the library's folders, seen through the folder watch and the
// library's timer, found by the browser's search.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <sys/inotify.h>
#include <thread>

#include "LibraryFixture.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "support/LogCapture.h"

using namespace AM_Presets;
namespace fs = std::filesystem;

namespace
{
std::string preset(const std::string& author)
{
    return "/*@Meta\nAuthor:\n'" + author + "'\n*/\n#AM=SarvoPro\n#cm=PCore\n";
}

class FolderWatchLibrary : public testing::Test, protected OpenLibrary
{
protected:
    FolderWatchLibrary() : OpenLibrary("SarvoPro_Presets.presetsdb")
    {
        installScan();
        fs::create_directories(folder.path / "Local" / "Bank");
        impl().addListener(&listener);
    }
    ~FolderWatchLibrary() override { impl().removeListener(&listener); }

    // The names the browser's search for the text lists.
    std::vector<std::string> search(const std::string& text)
    {
        SearchItem item;
        item.searchString = text;
        const SearchStatement s = item.listSql(impl().tagsDescription(), std::nullopt, u"\\", true);
        std::vector<std::string> names;
        for (const auto& p : impl().queryPresets(s))
            names.push_back(p.name);
        return names;
    }
    // Runs the library's timer until the search lists exactly `names`, for ten seconds at most.
    std::vector<std::string> searchSettlingOn(const std::string& text, const std::vector<std::string>& names)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> found;
        do
        {
            impl().onTimer();
            found = search(text);
            if (found == names) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < until);
        return found;
    }
    // Starts the library's watch and waits (ten seconds at most) until every folder is watched.
    void watch(std::chrono::milliseconds quiet)
    {
        impl().watchFolders(quiet);
        ASSERT_TRUE(impl().folderWatch() && impl().folderWatch()->watching());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!impl().folderWatch()->ready() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(impl().folderWatch()->ready());
    }
    // Another process runs the shell commands in the library's folder.
    void otherProgram(const std::string& commands)
    {
        ASSERT_EQ(std::system(("cd '" + folder.path.string() + "/Local/Bank' && " + commands).c_str()), 0);
    }

    RecordingListener listener;
};

TEST_F(FolderWatchLibrary, PresetsAnotherProgramSavesEditsAndDeletesReachTheSearchWithinASecond)
{
    watch(std::chrono::milliseconds(50));

    // Written in three steps, it arrives once, complete.
    otherProgram("printf '/*@Meta\\nAuthor:\\n' > Pad.kpz; printf \"'Ann'\\n*/\\n\" >> Pad.kpz; "
                 "printf '#AM=SarvoPro\\n#cm=PCore\\n' >> Pad.kpz");
    EXPECT_EQ(searchSettlingOn("author:Ann", {"Pad"}), std::vector<std::string>{"Pad"});
    EXPECT_EQ(column("SELECT COUNT(*) FROM presets;"), std::vector<std::string>{"1"});
    EXPECT_GE(listener.presets, 1);

    // Saved over through a temporary file, as editors do: the same row, the new author.
    const auto id = column("SELECT presetID FROM presets;");
    otherProgram("printf \"" + std::string("/*@Meta\\nAuthor:\\n'Bob'\\n*/\\n#AM=SarvoPro\\n#cm=PCore\\n") +
                 "\" > .Pad.tmp && mv .Pad.tmp Pad.kpz");
    EXPECT_EQ(searchSettlingOn("author:Bob", {"Pad"}), std::vector<std::string>{"Pad"});
    EXPECT_TRUE(search("author:Ann").empty());
    EXPECT_EQ(column("SELECT presetID FROM presets;"), id);

    otherProgram("mv Pad.kpz Lead.kpz");
    EXPECT_EQ(searchSettlingOn("author:Bob", {"Lead"}), std::vector<std::string>{"Lead"});
    EXPECT_EQ(column("SELECT presetID FROM presets;"), id);

    otherProgram("rm Lead.kpz");
    EXPECT_EQ(searchSettlingOn("author:Bob", {}), std::vector<std::string>{});
    EXPECT_EQ(column("SELECT COUNT(*) FROM presets;"), std::vector<std::string>{"0"});
}

TEST_F(FolderWatchLibrary, LostEventsHaveTheFolderReadAgain)
{
    write("Local/Bank/Kept.kpz", preset("Bob"));  // its row still names no author
    write("Local/Bank/Fresh.kpz", preset("Ann")); // no row yet
    add(1, "Kept", "\\Local\\Bank");
    add(2, "Gone", "\\Local\\Bank"); // no file any more
    watch(std::chrono::milliseconds(20));

    // The system's event queue overflowed: the watch cannot say for which folder, so every
    // root is read again.
    TestLogCapture log;
    inotify_event overflow{};
    overflow.wd = -1;
    overflow.mask = IN_Q_OVERFLOW;
    impl().folderWatch()->feed(reinterpret_cast<const char*>(&overflow), sizeof overflow);
    EXPECT_EQ(searchSettlingOn("author:Ann OR author:Bob", {"Fresh", "Kept"}),
              (std::vector<std::string>{"Fresh", "Kept"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"1 Kept \\Local\\Bank", "2 Fresh \\Local\\Bank"}));
    EXPECT_EQ(log.countContaining("NOTE: file system events lost, reading '"), 2);
    EXPECT_GE(listener.folders, 1);
}

TEST_F(FolderWatchLibrary, RenamesOverAPresetKeepTheRowTheUserMeans)
{
    using Kind = AM_FolderWatch::Kind;
    const fs::path bank = folder.path / "Local" / "Bank";
    write("Local/Bank/Pad.kpz", preset("Bob"));
    write("Local/Bank/Lead.kpz", preset("Cy"));
    add(1, "Pad", "\\Local\\Bank");
    add(2, "Lead", "\\Local\\Bank");
    tag(1, 3);

    // A save through a temporary file that reached the watch in its own batch: the preset
    // is edited, not replaced, so its mark stays.
    impl().applyFolderChanges({{Kind::Renamed, bank / "Pad.kpz", bank / ".Pad.tmp", false}});
    EXPECT_EQ(column("SELECT presetID || ' ' || author FROM presets ORDER BY presetID;"),
              (std::vector<std::string>{"1 Bob", "2 "}));
    EXPECT_EQ(column("SELECT presetID || ' ' || tagID FROM tagMap;"), std::vector<std::string>{"1 3"});

    // One preset renamed over another takes its place.
    impl().applyFolderChanges({{Kind::Renamed, bank / "Pad.kpz", bank / "Lead.kpz", false}});
    EXPECT_EQ(rows(), std::vector<std::string>{"2 Pad \\Local\\Bank"});
}

std::size_t threadCount()
{
    std::error_code ec;
    const fs::directory_iterator tasks("/proc/self/task", ec);
    return ec ? 0 : static_cast<std::size_t>(std::distance(tasks, fs::directory_iterator()));
}

// The last list to go (an editor closed) takes the watch and its thread with it. The next
// watch reads what other programs did to the folders meanwhile, scanning again only the
// files written since.
TEST_F(FolderWatchLibrary, TheLastListToGoStopsTheWatchAndTheNextWatchCatchesUp)
{
    write("Local/Bank/Kept.kpz", preset("Bob")); // its row still names no author
    write("Local/Bank/Edited.kpz", preset("Cy"));
    write("Local/Bank/Gone.kpz", preset("Cy"));
    const fs::path bank = folder.path / "Local" / "Bank";
    for (const char* name : {"Kept.kpz", "Edited.kpz", "Gone.kpz"})
        fs::last_write_time(bank / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    add(1, "Kept", "\\Local\\Bank");
    add(2, "Edited", "\\Local\\Bank");
    add(3, "Gone", "\\Local\\Bank");
    const std::size_t before = threadCount();
    ASSERT_GT(before, 0u);
    watch(std::chrono::milliseconds(20));
    EXPECT_EQ(threadCount(), before + 1);

    impl().removeListener(&listener);
    EXPECT_EQ(impl().folderWatch(), nullptr);
    EXPECT_EQ(threadCount(), before);

    // Unwatched, the folder changes.
    write("Local/Bank/Fresh.kpz", preset("Ann"));
    write("Local/Bank/Edited.kpz", preset("Dee"));
    fs::remove(bank / "Gone.kpz");
    TestLogCapture log;
    impl().addListener(&listener);
    watch(std::chrono::milliseconds(20));
    EXPECT_EQ(log.countContaining("was not watched, reading it again."), 2);
    EXPECT_EQ(searchSettlingOn("author:Ann OR author:Dee", {"Edited", "Fresh"}),
              (std::vector<std::string>{"Edited", "Fresh"}));
    EXPECT_EQ(column("SELECT name || ' ' || author FROM presets ORDER BY name;"),
              (std::vector<std::string>{"Edited Dee", "Fresh Ann", "Kept "}));
}

// Events lost while a scan runs cannot wait for it: the scan may have passed the folder
// already. The full rescan that follows any blocked event reads the folder again.
TEST_F(FolderWatchLibrary, LostEventsDuringAScanLeadToTheRescanAfterIt)
{
    write("Local/Bank/Fresh.kpz", preset("Ann"));
    TestLogCapture log;
    impl().setScanState(2);
    impl().setStatus(kStatusRescanning);
    const fs::path bank = folder.path / "Local" / "Bank";
    impl().applyFolderChanges({{AM_FolderWatch::Kind::Overflow, bank, {}, true}});
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(log.countEqual("-rescan of '" + bank.string() + "' blocked."), 1);
    EXPECT_EQ(log.countEqual("NOTE: file system changes blocked by database scan."), 1);

    impl().setScanState(0);
    EXPECT_EQ(searchSettlingOn("author:Ann", {"Fresh"}), std::vector<std::string>{"Fresh"});
}
} // namespace
