#include "platform/AM_FolderWatch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <cstring>
#include <fstream>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <thread>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using Kind = AM_FolderWatch::Kind;
using Change = AM_FolderWatch::Change;

namespace
{
// The first batch within ten seconds (a busy machine can hold the watch thread back long).
std::vector<Change> nextBatch(AM_FolderWatch& watch)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until)
    {
        if (auto batch = watch.takeBatch(); !batch.empty()) return batch;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// Waits (ten seconds at most) for the watch thread's first walk of the trees.
bool ready(const AM_FolderWatch& watch)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!watch.ready() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return watch.ready();
}

// The watches the process's inotify descriptors hold, as the kernel lists them: a view of
// the watch thread's progress that takes none of its locks.
std::size_t kernelWatches()
{
    std::size_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fdinfo", ec), end; !ec && it != end; it.increment(ec))
    {
        std::ifstream info(it->path());
        for (std::string line; std::getline(info, line);)
            if (line.starts_with("inotify wd:")) ++count;
    }
    return count;
}

// One event record as the kernel writes it: the header, then the name padded with zeros.
void appendRecord(std::string& records, int wd, std::uint32_t mask, std::uint32_t cookie, const std::string& name)
{
    inotify_event header{};
    header.wd = wd;
    header.mask = mask;
    header.cookie = cookie;
    header.len = static_cast<std::uint32_t>((name.size() / 16 + 1) * 16);
    records.append(reinterpret_cast<const char*>(&header), sizeof header);
    std::string padded = name;
    padded.resize(header.len, '\0');
    records += padded;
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
    ASSERT_TRUE(ready(watch));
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
    ASSERT_TRUE(ready(watch));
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
    ASSERT_TRUE(ready(watch));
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

// Holds a walk at its n-th folder until the test lets it go, so a test sees the owner's
// thread while a walk is under way however the machine schedules the two threads. The hold
// gives up after a long while, so a takeBatch that waits for the walk fails rather than hangs.
struct WalkHold
{
    std::mutex m;
    std::condition_variable changed;
    int holdAt = 0, seen = 0;
    bool holding = false, released = false, gaveUp = false;
    std::thread::id walker;

    static void hook(const fs::path&, void* context)
    {
        auto& self = *static_cast<WalkHold*>(context);
        std::unique_lock lock(self.m);
        if (++self.seen != self.holdAt) return;
        self.holding = true;
        self.walker = std::this_thread::get_id();
        self.changed.notify_all();
        if (!self.changed.wait_for(lock, std::chrono::seconds(30), [&] { return self.released; }))
            self.gaveUp = true;
        self.holding = false;
    }
    void arm(int n)
    {
        std::lock_guard lock(m);
        holdAt = n;
        seen = 0;
        holding = released = gaveUp = false;
    }
    bool waitUntilHeld()
    {
        std::unique_lock lock(m);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return holding; });
    }
    // Still held where it stopped, never having given up.
    bool stillHeld()
    {
        std::lock_guard lock(m);
        return holding && !gaveUp;
    }
    void release()
    {
        std::lock_guard lock(m);
        released = true;
        changed.notify_all();
    }
};

// A walk of a large tree (the first one, or one of a folder moved in) runs on the watch
// thread, and the owner's takeBatch answers at once meanwhile instead of waiting for it.
TEST(FolderWatch, TheOwnersThreadNeverWaitsForAWalk)
{
    // Thousands of folders: in memory where the system has such a place.
    std::error_code ec;
    TempFolder temp(fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path());
    const fs::path root = temp.path / "root", outside = temp.path / "outside";
    constexpr int kFolders = 3000;
    for (const fs::path& top : {root / "Old", outside / "Big"})
        for (int i = 0; i < kFolders; ++i)
            fs::create_directories(top / std::to_string(i));
    const std::size_t before = kernelWatches();
    const std::size_t watchedOld = before + 2 + kFolders;

    WalkHold hold;
    AM_FolderWatch::setWalkHookForTesting(&WalkHold::hook, &hold);
    struct Unhook
    {
        ~Unhook() { AM_FolderWatch::setWalkHookForTesting(nullptr, nullptr); }
    } unhook;

    // The first walk, held at its hundredth folder.
    hold.arm(100);
    std::optional<AM_FolderWatch> watch(std::in_place, std::vector<fs::path>{root}, std::chrono::milliseconds(20));
    ASSERT_TRUE(hold.waitUntilHeld()) << "the first walk never began";
    EXPECT_NE(hold.walker, std::this_thread::get_id()) << "the first walk ran on the constructing thread";
    EXPECT_FALSE(watch->ready());
    EXPECT_TRUE(watch->takeBatch().empty());
    EXPECT_TRUE(hold.stillHeld()) << "takeBatch waited for the first walk to end";
    hold.release();
    ASSERT_TRUE(ready(*watch));
    ASSERT_EQ(kernelWatches(), watchedOld);

    // The walk of a folder moved in, held the same way.
    hold.arm(100);
    fs::rename(outside / "Big", root / "Big");
    const std::size_t all = watchedOld + 1 + kFolders;
    ASSERT_TRUE(hold.waitUntilHeld()) << "the walk of the folder moved in never began";
    EXPECT_TRUE(watch->takeBatch().empty());
    EXPECT_TRUE(hold.stillHeld()) << "takeBatch waited for the walk to end";
    EXPECT_LT(kernelWatches(), all);
    hold.release();

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<Change> batch;
    while (batch.empty() && std::chrono::steady_clock::now() < until)
        batch = nextBatch(*watch);
    ASSERT_FALSE(batch.empty());
    EXPECT_EQ(batch.front(), (Change{Kind::Appeared, root / "Big", {}, true}));
    EXPECT_EQ(batch.size(), 1u + kFolders);
    EXPECT_EQ(kernelWatches(), all);
    watch.reset();
}

// The kernel queues both halves of a move together, but one read may end between them.
struct SplitMove
{
    const char* name;
    bool secondHalf; // the next read brings IN_MOVED_TO with the same cookie
    const char* expected;
};

class FolderWatchSplitMoves : public ::testing::TestWithParam<SplitMove>
{
};

TEST_P(FolderWatchSplitMoves, PairAcrossReads)
{
    const SplitMove& c = GetParam();
    TempFolder temp;
    AM_FolderWatch watch({temp.path}, std::chrono::milliseconds(30));
    ASSERT_TRUE(ready(watch));
    // The root is the first watch of its descriptor.
    std::string first, second;
    appendRecord(first, 1, IN_CLOSE_WRITE, 0, "Other.kpz");
    appendRecord(first, 1, IN_MOVED_FROM, 77, "A.kpz");
    watch.feed(first.data(), first.size());
    if (c.secondHalf)
    {
        appendRecord(second, 1, IN_MOVED_TO, 77, "B.kpz");
        watch.feed(second.data(), second.size());
    }
    EXPECT_EQ(describe(nextBatch(watch), temp.path), std::string("appeared Other.kpz; ") + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Reads, FolderWatchSplitMoves,
                         ::testing::Values(SplitMove{"RenameInTwoReads", true, "renamed A.kpz -> B.kpz; "},
                                           SplitMove{"MovedOutAtTheEndOfARead", false, "vanished A.kpz; "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the descriptors a watch needs (here: the process may open no more files), nothing
// is left watching without a thread to read it, and the log says why.
TEST(FolderWatch, NoDescriptorsNoWatch)
{
    TempFolder temp;
    TestLogCapture log;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // One descriptor more than the lowest free one: the inotify descriptor gets it, the
    // stop pipe's two do not fit.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::optional<AM_FolderWatch> watch;
    watch.emplace(std::vector<fs::path>{temp.path});
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(watch->watching());
    EXPECT_FALSE(watch->ready());
    EXPECT_TRUE(watch->takeBatch().empty());
    EXPECT_EQ(log.countContaining("cannot watch folders: "), 1);
    watch.reset();
    const int after = ::dup(0);
    EXPECT_EQ(after, lowest) << "a descriptor of the failed watch stayed open";
    ::close(after);
}
} // namespace
