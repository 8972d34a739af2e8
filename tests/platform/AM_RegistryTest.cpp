/*
 * Exercises the file-backed registry store: writes from competing processes, the exact text that
 * ends up on disk, and store paths that are not regular files. The fixture points the user store
 * at user.reg and the machine store at machine.reg in a temporary tree, so the tests can compare
 * bytes or plant content directly. Key and value names are matched without regard to case
 * throughout.
 */
#include "platform/AM_Registry.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace platform_test;

namespace
{

using AM_Registry::Root;

TEST_F(TempTreeTest, RegistryValuesOfManyProcessesAreAllKept)
{
    // Each process writes its own value again and again; no rewrite may drop another's.
    constexpr int kWriters = 6, kRounds = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w)
    {
        // A child starts with a copy of the parent's memory, including the store path set by the
        // fixture, so all six processes rewrite the same user.reg.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            bool ok = true;
            // w % 2 puts three writers on key P0 and three on P1, so writers collide both within a
            // section and across sections. A failed write in any round sticks in ok, and the child
            // reports it through its exit code. _exit skips the exit handlers and stream buffers
            // inherited from the parent.
            for (int r = 0; r < kRounds; ++r)
                ok = AM_Registry::writeRegistryString(Root::CurrentUser,
                                                      "Software\\OSTRA\\P" + std::to_string(w % 2),
                                                      "Value" + std::to_string(w), std::to_string(r)) &&
                     ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t c : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(c, &status, 0), c);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every value must hold its writer's last round, "39". The lower-case "value" also reads back
    // what was written as "Value".
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(AM_Registry::readRegistryString(Root::CurrentUser,
                                                  "Software\\OSTRA\\P" + std::to_string(w % 2),
                                                  "value" + std::to_string(w)),
                  std::to_string(kRounds - 1))
            << w;
}

TEST_F(TempTreeTest, RegistryStoreFormat)
{
    ASSERT_TRUE(
        AM_Registry::writeRegistryString(Root::CurrentUser, "Software\\OSTRA\\SarvoPro\\", "DataPath", "/a"));
    ASSERT_TRUE(AM_Registry::writeRegistryString(Root::CurrentUser, "Software\\OSTRA\\Other", "X", "1"));
    // Differs from the first key in case and in the trailing backslash, yet must land in the same
    // section, which keeps its first spelling and its place before Other.
    ASSERT_TRUE(
        AM_Registry::writeRegistryString(Root::CurrentUser, "software\\ostra\\sarvopro", "Extra", "b=c:d"));
    // Replaces DataPath where it stands: the line stays first in its section but takes the new
    // spelling of the name as well as the new data.
    ASSERT_TRUE(
        AM_Registry::writeRegistryString(Root::CurrentUser, "Software\\OSTRA\\SarvoPro", "DATAPATH", "/z"));
    EXPECT_EQ(readBytes(root / "user.reg"), "[Software\\OSTRA\\SarvoPro]\n"
                                            "DATAPATH=sz:/z\n"
                                            "Extra=sz:b=c:d\n"
                                            "[Software\\OSTRA\\Other]\n"
                                            "X=sz:1\n");
    // The data itself contains '=' and ':', so a line may be split just at the first '=' and after
    // the type prefix.
    EXPECT_EQ(AM_Registry::readRegistryString(Root::CurrentUser, "Software\\OSTRA\\SarvoPro", "extra"),
              "b=c:d");
    EXPECT_EQ(AM_Registry::readRegistryString(Root::CurrentUser, "Software\\OSTRA\\SarvoPro", "Missing"),
              std::nullopt);
    EXPECT_EQ(AM_Registry::readRegistryString(Root::LocalMachine, "Software\\OSTRA\\SarvoPro", "DataPath"),
              std::nullopt);
    // Machine-wide values are read from the installer's store, never written.
    writeMachineRegistry("[Software\\OSTRA\\VST]\r\nCLAP_64=sz:/usr/lib/clap\r\n");
    // The planted text ends its lines with CRLF; the '\r' must not become part of the value.
    EXPECT_EQ(AM_Registry::readRegistryString(Root::LocalMachine, "Software\\OSTRA\\VST", "CLAP_64"),
              "/usr/lib/clap");
    EXPECT_FALSE(
        AM_Registry::writeRegistryString(Root::LocalMachine, "Software\\OSTRA\\VST", "CLAP_64", "/x"));
}

// The store is read at every start: a pipe, a device or a folder at its path reads as
// an empty store, without blocking.
TEST_F(TempTreeTest, AStoreThatIsNoFileReadsAsEmpty)
{
    // Opening a pipe for reading can block until a writer appears, and /dev/zero never reaches an
    // end, so a plain read to the end would hang on either.
    const struct
    {
        const char* name;
        void (*make)(const fs::path&);
    } cases[] = {
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases)
    {
        const fs::path store = root / c.name;
        c.make(store);
        AM_Registry::setStoreFile(Root::CurrentUser, store);
        EXPECT_EQ(AM_Registry::readRegistryString(Root::CurrentUser, "Software\\OSTRA\\SarvoPro", "DataPath"),
                  std::nullopt)
            << c.name;
    }
    AM_Registry::setStoreFile(Root::CurrentUser, root / "user.reg");
}

} // namespace
