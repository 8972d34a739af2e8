/*
 * Tests the per-user temporary folder: where it is created, that its mode is private even after
 * being loosened, and that a symbolic link in its place is refused. The fixture redirects
 * XDG_RUNTIME_DIR to a scratch folder before each test and puts the old state back afterwards.
 */
#include "platform/AM_TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

class TempFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's tree.
        root = fs::temp_directory_path() / ("sarvo-tempfolder-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        // The value is copied before setenv, which may invalidate the pointer from getenv. An
        // empty optional means the variable was unset, which differs from set but empty.
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved = v;
        ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }
    void TearDown() override
    {
        if (saved)
            ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root);
    }
    fs::path root;
    std::optional<std::string> saved;
};

TEST_F(TempFolder, IsPrivateAndBelowTheRuntimeFolder)
{
    const auto folder = AM_TempFolder::userTempFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), root / "runtime");
    struct stat st
    {
    };
    // lstat reports on the entry itself, so a link to a folder would not pass as a folder.
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Opened up by someone: closed again.
    fs::permissions(*folder, fs::perms::all);
    ASSERT_TRUE(AM_TempFolder::userTempFolder());
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolder, RefusesALinkInItsPlace)
{
    const fs::path expected = root / "runtime" / ("com.ostra-" + std::to_string(::getuid()));
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", expected);
    EXPECT_FALSE(AM_TempFolder::userTempFolder());
}

TEST_F(TempFolder, FallsBackWhenTheRuntimeFolderIsUnusable)
{
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    // A relative path is not usable here, but a folder must still be found elsewhere.
    const auto folder = AM_TempFolder::userTempFolder();
    ASSERT_TRUE(folder);
    EXPECT_NE(folder->parent_path(), root / "runtime");
}

} // namespace
