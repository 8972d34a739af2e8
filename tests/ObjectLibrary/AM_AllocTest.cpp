/*
 * Checks the recording allocator through its static functions: the size, label and alignment of
 * blocks, the count of live blocks and the exact wording of its reports. The fixture sends log
 * pieces into a vector of its own, so a test can demand certain messages or complete silence. The
 * live count and the ring of records belong to the whole process, not to a test, so tests compare
 * with a count taken at their start instead of with zero. closeDown ends a recording session,
 * which shapes what later releases report.
 */
#include "ObjectLibrary/AM_Alloc.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The sink is a plain function without a context argument, so it reaches the running fixture
// through this pointer. Between tests it is null and pieces are dropped.
std::vector<std::string>* gPieces = nullptr;
void collectPiece(const char* piece)
{
    if (gPieces) gPieces->push_back(piece);
}

class AM_Alloc : public testing::Test
{
protected:
    void SetUp() override
    {
        gPieces = &log;
        AM_STD::LogTesting::reset("");
        AM_STD::LogTesting::setDebuggerSink(&collectPiece);
    }
    void TearDown() override
    {
        // The sink goes before the pointer is cleared and before the vector dies with the fixture.
        AM_STD::LogTesting::setDebuggerSink(nullptr);
        AM_STD::LogTesting::resetToUserDesktop();
        gPieces = nullptr;
    }
    std::vector<std::string> log;
};

TEST_F(AM_Alloc, ZeroBytesGiveNullAndAReport)
{
    const int live = AM_MemoryRecord::liveAllocations();
    EXPECT_EQ(AM_MemoryRecord::alloc(0, "folder/unit.cpp", 12), nullptr);
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live);
    AM_MemoryRecord::free(nullptr, "other.cpp", 9);
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live);
    // Both reports print the path as the caller gave it, whereas a block label keeps only its last
    // part.
    EXPECT_EQ(log, (std::vector<std::string>{"Allocating 0 bytes in folder/unit.cpp - 12\n",
                                             "freeing NULL in other.cpp 9\n"}));
}

TEST_F(AM_Alloc, BlocksAreAlignedSizedAndLabelledWithFileAndLine)
{
    struct
    {
        std::uint64_t size;
        const char* path;
        int line;
        const char* label;
    } cases[] = {
        {1, "folder\\unit", 12, "unit-12"},
        {15, "/work/src/AM_ParaMan.cpp", 4711, "AM_ParaMan.cpp-4711"},
        {16, "unit", 3, "unit-3"},
        {17, "/x", 1, "/x-1"},       // a separator in the first place does not count
        {1000, "ab/", -5, "ab/--5"}, // nor one in the last place
        {1 << 20, "a/b\\c.cpp", 0, "c.cpp-0"},
    };
    const int live = AM_MemoryRecord::liveAllocations();
    for (const auto& c : cases)
    {
        auto* p = static_cast<unsigned char*>(AM_MemoryRecord::alloc(c.size, c.path, c.line));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << c.path;
        EXPECT_EQ(AM_MemoryRecord::blockSize(p), c.size);
        EXPECT_STREQ(AM_MemoryRecord::blockLabel(p), c.label);
        std::memset(p, 0xA5, c.size); // the whole block is ours
        // Asked again after filling the block: writing all requested bytes must not touch the
        // stored size.
        EXPECT_EQ(AM_MemoryRecord::blockSize(p), c.size);
        AM_MemoryRecord::free(p, c.path, c.line);
    }
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live);
    EXPECT_TRUE(log.empty());
}

TEST_F(AM_Alloc, UnrecordedAndDoubleReleasesAreReportedWithoutHarm)
{
    // A fresh recording session starts with an empty ring.
    AM_MemoryRecord::closeDown();
    log.clear();
    std::vector<void*> blocks;
    // These blocks take up the whole ring, so the next allocation gets no record. It still returns
    // usable memory, and only its release is reported, under the name of the releasing file.
    for (int i = 0; i < AM_MemoryRecord::kRingSize; ++i)
        blocks.push_back(AM_MemoryRecord::alloc(8, "ring.cpp", i));
    void* extra = AM_MemoryRecord::alloc(32, "extra.cpp", 1);
    std::memset(extra, 1, 32);
    AM_MemoryRecord::free(extra, "extra_free.cpp", 2);
    EXPECT_EQ(log, std::vector<std::string>{"free on non-existant memory block extra_free.cpp\n"});

    log.clear();
    for (void* b : blocks)
        AM_MemoryRecord::free(b, "ring.cpp", 0);
    EXPECT_TRUE(log.empty());

    void* p = AM_MemoryRecord::alloc(8, "twice.cpp", 1);
    // Taken while p is live, so the two releases together may lower the count by one only.
    const int live = AM_MemoryRecord::liveAllocations();
    AM_MemoryRecord::free(p, "twice.cpp", 2);
    AM_MemoryRecord::free(p, "twice.cpp", 3); // must not reach the heap again
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live - 1);
    EXPECT_EQ(log, std::vector<std::string>{"free on non-existant memory block twice.cpp\n"});
}

TEST_F(AM_Alloc, LateReleasesReportAtTheNamedCountsOnly)
{
    const int baseline = AM_MemoryRecord::liveAllocations();
    if (baseline > 3) GTEST_SKIP() << baseline << " blocks of other code are live";
    std::vector<void*> blocks;
    // Starting from 701, the first release leaves 700, the highest count that is reported.
    while (AM_MemoryRecord::liveAllocations() < 701)
        blocks.push_back(AM_MemoryRecord::alloc(4, "late/block.cpp", 77));

    log.clear();
    AM_MemoryRecord::closeDown();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("AM_MemoryRecord closing down with ", 0), 0u) << log[0];
    EXPECT_FALSE(AM_MemoryRecord::isRecording());

    std::vector<int> reported;
    while (!blocks.empty())
    {
        void* b = blocks.back();
        blocks.pop_back();
        log.clear();
        AM_MemoryRecord::free(b, "late.cpp", 1);
        const int left = AM_MemoryRecord::liveAllocations();
        if (left == 0)
        {
            // Reached only with a baseline of 0, because the loop releases nothing but its own
            // blocks.
            EXPECT_EQ(log, std::vector<std::string>{"0 allocations left, all memory purged by SarvoPro\n"});
            continue;
        }
        // Silence is fine here for any count; the checks after the loop decide which counts had to
        // speak.
        if (log.empty()) continue;
        ASSERT_EQ(log.size(), 1u);
        char expected[64];
        AM_STD::sprint(expected, "%d late free ", left);
        EXPECT_EQ(log[0].rfind(expected, 0), 0u) << log[0];
        // The label names the place of allocation, not "late.cpp", where the release happens.
        EXPECT_NE(log[0].find(" - block.cpp-77\n"), std::string::npos) << log[0];
        reported.push_back(left);
    }
    for (int n : {700, 600, 100, 90, 10, 4, 3, 2, 1})
    {
        if (n >= baseline)
        {
            EXPECT_NE(std::find(reported.begin(), reported.end(), n), reported.end()) << n;
        }
    }
    for (int n : {699, 149, 101, 99, 95, 11, 5})
        EXPECT_EQ(std::find(reported.begin(), reported.end(), n), reported.end()) << n;
    // 1 to 4, the hundreds to 700 and the tens to 90; those below the baseline are never reached
    EXPECT_EQ(reported.size(), 20u - static_cast<std::size_t>(baseline > 0 ? baseline - 1 : 0));
}

TEST_F(AM_Alloc, ConcurrentUseKeepsTheBookkeepingExact)
{
    const int live = AM_MemoryRecord::liveAllocations();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                std::vector<void*> mine;
                for (int round = 0; round < 20; ++round)
                {
                    // Each thread holds at most 100 blocks, so up to 400 are live at once. The log
                    // stays empty only if each release finds its record.
                    for (int i = 0; i < 100; ++i)
                        mine.push_back(AM_MemoryRecord::alloc(24, "thread.cpp", i));
                    for (void* p : mine)
                        AM_MemoryRecord::free(p, "thread.cpp", 0);
                    mine.clear();
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live);
    EXPECT_TRUE(log.empty());
}

TEST(AM_AllocDeathTest, UnloadRunsTheClosingReport)
{
    // The statement runs in a child process, so neither the exit nor the changed environment
    // reaches the other tests. The pattern is matched against what the child writes to stderr.
    EXPECT_EXIT(
        {
            ::setenv("SARVO_LOG_CONSOLE", "1", 1); // the report is a log line
            AM_STD::LogTesting::reset("");
            AM_MemoryRecord::alloc(8, "exit.cpp", 1);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "AM_MemoryRecord closing down with [0-9]+ allocations vs [0-9]+ freed");
}
} // namespace
