#include "platform/AM_FolderWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/inotify.h>
#include <thread>

#include "support/TempFolder.h"

namespace fs = std::filesystem;
using Kind = AM_FolderWatch::Kind;
using Change = AM_FolderWatch::Change;

namespace
{
// The first batch within two seconds.
std::vector<Change> nextBatch(AM_FolderWatch& watch)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until)
    {
        if (auto batch = watch.takeBatch(); !batch.empty()) return batch;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

std::string describe(const std::vector<Change>& changes, const fs::path& root)
{
    static const char* const kinds[] = {"appeared", "vanished", "renamed", "overflow"};
    std::string text;
    for (const auto& c : changes)
    {
        text += kinds[static_cast<int>(c.kind)];
        if (!c.oldPath.empty()) text += " " + c.oldPath.lexically_relative(root).string() + " ->";
        text += " " + c.path.lexically_relative(root).string() + (c.isDirectory ? "/" : "") + "; ";
    }
    return text;
}

// Another program acts in the watched tree; the watcher must report it as one settled batch.
struct Case
{
    const char* name;
    const char* before; // shell commands run before the watch starts
    const char* action; // run by another process while it watches
    const char* expected;
};

class FolderWatchCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(FolderWatchCases, ReportsWhatAnotherProgramDid)
{
    const Case& c = GetParam();
    TempFolder temp;
    const fs::path root = temp.path / "root";
    fs::create_directories(root / "Sub");
    fs::create_directories(temp.path / "outside");
    const std::string cd = "cd '" + temp.path.string() + "' && ";
    ASSERT_EQ(std::system((cd + c.before).c_str()), 0);
    AM_FolderWatch watch({root}, std::chrono::milliseconds(300));
    ASSERT_TRUE(watch.watching());
    EXPECT_TRUE(watch.takeBatch().empty());
    ASSERT_EQ(std::system((cd + c.action).c_str()), 0);
    EXPECT_EQ(describe(nextBatch(watch), root), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderWatchCases,
    ::testing::Values(
        Case{"WrittenInSteps", "true", "printf a > root/Pad.kpz; printf b >> root/Pad.kpz; printf c >> root/Pad.kpz",
             "appeared Pad.kpz; "},
        Case{"Deleted", "echo x > root/Sub/Old.kpz", "rm root/Sub/Old.kpz", "vanished Sub/Old.kpz; "},
        Case{"Renamed", "echo x > root/A.kpz", "mv root/A.kpz root/Sub/B.kpz", "renamed A.kpz -> Sub/B.kpz; "},
        Case{"SavedThroughATemporaryFile", "echo old > root/Pad.kpz",
             "echo new > root/.Pad.tmp && mv root/.Pad.tmp root/Pad.kpz", "appeared Pad.kpz; "},
        Case{"MovedIn", "echo x > outside/In.kpz", "mv outside/In.kpz root/In.kpz", "appeared In.kpz; "},
        Case{"MovedOut", "echo x > root/Out.kpz", "mv root/Out.kpz outside/", "vanished Out.kpz; "},
        Case{"FolderRemoved", "mkdir root/Gone", "rmdir root/Gone", "vanished Gone/; "},
        Case{"NewFolderWithAFile", "true", "mkdir -p root/New/Deep && echo x > root/New/Deep/P.kpz",
             "appeared New/; appeared New/Deep/; appeared New/Deep/P.kpz; "},
        Case{"FolderMovedInWithFiles", "mkdir -p outside/Bank && echo x > outside/Bank/P.kpz",
             "mv outside/Bank root/", "appeared Bank/; appeared Bank/P.kpz; "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderWatch, FoldersThatAppearOrMoveAreWatchedUnderTheirNewPath)
{
    TempFolder temp;
    const fs::path root = temp.path / "root";
    fs::create_directories(root / "Old");
    AM_FolderWatch watch({root}, std::chrono::milliseconds(50));
    fs::create_directories(root / "Made");
    EXPECT_EQ(describe(nextBatch(watch), root), "appeared Made/; ");
    fs::rename(root / "Old", root / "Renamed");
    EXPECT_EQ(describe(nextBatch(watch), root), "renamed Old -> Renamed/; ");
    std::ofstream(root / "Made" / "a.kpz") << "a";
    std::ofstream(root / "Renamed" / "b.kpz") << "b";
    EXPECT_EQ(describe(nextBatch(watch), root), "appeared Made/a.kpz; appeared Renamed/b.kpz; ");
}

TEST(FolderWatch, ALostQueueAsksForEveryRootToBeReadAgain)
{
    TempFolder temp;
    const fs::path a = temp.path / "a", b = temp.path / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    AM_FolderWatch watch({a, b}, std::chrono::milliseconds(50));
    // The system reports an overflow with no watch of its own.
    inotify_event overflow{};
    overflow.wd = -1;
    overflow.mask = IN_Q_OVERFLOW;
    watch.feed(reinterpret_cast<const char*>(&overflow), sizeof overflow);
    const auto batch = nextBatch(watch);
    EXPECT_EQ(batch, (std::vector<Change>{{Kind::Overflow, a, {}, true}, {Kind::Overflow, b, {}, true}}));
    // Records cut short are left alone.
    watch.feed(reinterpret_cast<const char*>(&overflow), sizeof overflow - 1);
    std::ofstream(b / "p.kpz") << "p";
    EXPECT_EQ(describe(nextBatch(watch), temp.path), "appeared b/p.kpz; ");
}
} // namespace
