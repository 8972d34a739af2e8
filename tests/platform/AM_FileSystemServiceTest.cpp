/*
 * Tests opening a path with the desktop's opener, renaming, and finding a path's volume, all
 * through platformFileSystemService(). A script named xdg-open in a private folder takes the
 * opener's place and records its arguments. Failures are expected as errno values, with 0 for
 * success.
 */
#include "platform/AM_FileSystemService.h"

#include "PlatformTestSupport.h"

#include <cerrno>
#include <chrono>
#include <thread>

using namespace platform_test;

namespace
{

class DesktopOpenerTest : public TempTreeTest
{
protected:
    void SetUp() override
    {
        TempTreeTest::SetUp();
        saveEnv("PATH");
        bin = root / "bin";
        fs::create_directories(bin);
    }
    // A stand-in opener that writes the arguments it got, one a line.
    void installOpener()
    {
        // The record is written under another name and then renamed, so whoever waits for it never
        // reads half of it. mv needs its full path because PATH holds nothing but bin.
        touch(bin / "xdg-open",
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
              "/bin/mv \"$0.args.tmp\" \"$0.args\"\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        ::setenv("PATH", bin.c_str(), 1);
    }
    // The opener runs detached: its record appears when it has finished.
    std::string waitForArguments()
    {
        const fs::path record = bin / "xdg-open.args";
        // At most 1000 waits of 10 ms, about ten seconds.
        for (int i = 0; i < 1000 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readBytes(record);
    }
    fs::path bin;
};

TEST_F(DesktopOpenerTest, TheOpenerGetsThePathAsOneArgumentWithoutAShell)
{
    installOpener();
    // A shell would split this name at the spaces, run both touch commands and drop the quotes.
    const fs::path tricky = root / "a b; touch pwned $(touch pwned2) 'q'.txt";
    touch(tricky);
    EXPECT_EQ(platformFileSystemService().openWithDesktop(tricky), 0);
    // Waiting comes first: until the opener has finished, missing files would prove nothing.
    EXPECT_EQ(waitForArguments(), tricky.string() + "\n");
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

// PATH names only the empty bin folder, so the failed start has to reach the caller as ENOENT.
TEST_F(DesktopOpenerTest, AMissingOpenerIsReported)
{
    ::setenv("PATH", bin.c_str(), 1);
    EXPECT_EQ(platformFileSystemService().openWithDesktop(root), ENOENT);
}

TEST_F(DesktopOpenerTest, RenameAndVolumeAnswerErrorNumbers)
{
    AM_FileSystemService& s = platformFileSystemService();
    touch(root / "a", "A");
    EXPECT_EQ(s.rename(root / "a", root / "b"), 0);
    EXPECT_EQ(readBytes(root / "b"), "A");
    EXPECT_EQ(s.rename(root / "a", root / "c"), ENOENT);
    std::error_code ec;
    EXPECT_EQ(s.volumeOf(root / "b", ec), s.volumeOf(root, ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(s.volumeOf(root / "missing", ec), std::nullopt);
    EXPECT_EQ(ec.value(), ENOENT);
}

} // namespace
