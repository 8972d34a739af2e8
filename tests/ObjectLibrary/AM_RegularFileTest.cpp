/*
 * Checks that AM_RegularFile reads a path only if it leads, directly or through links, to a
 * regular file no larger than the given bound. A table creates one kind of file system object per
 * row and compares read with check, which must give the same answer and the same reason. A second
 * test covers a file that the permissions close to the reader.
 */
#include "ObjectLibrary/AM_RegularFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace
{
class RegularFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time apart; a folder left under the
        // same id is removed first.
        root = fs::temp_directory_path() / ("sarvo-regular-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// Writes one byte and then extends the file, so a size of over 4 GiB needs hardly any disk space
// where the file system supports holes.
void sparse(const fs::path& p, std::uint64_t size)
{
    std::ofstream(p, std::ios::binary).put('x');
    fs::resize_file(p, size);
}

// Every kind of thing a settings or preset path can name; none may block, only a
// regular file within its bound is read.
TEST_F(RegularFileTest, OnlyARegularFileWithinItsBoundIsRead)
{
    constexpr std::uint64_t kBound = 1000;
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool read;
        const char* reason; // part of the refusal
    };
    // The bound is inclusive: 1000 bytes are read, 1001 are refused. The size of 4 GiB and 100
    // would become 100 if cut to 32 bits and would then pass. Opening a pipe for reading can wait
    // for a writer, and /dev/zero never ends, so both must be refused without reading.
    const Case cases[] = {
        {"plain", [](const fs::path& p) { std::ofstream(p) << "text"; }, true, ""},
        {"at-bound", [](const fs::path& p) { sparse(p, kBound); }, true, ""},
        {"link-to-plain",
         [this](const fs::path& p)
         {
             std::ofstream(root / "target") << "text";
             fs::create_symlink(root / "target", p);
         },
         true, ""},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, false, "a folder"},
        {"link-to-folder", [this](const fs::path& p) { fs::create_directory_symlink(root, p); }, false,
         "a folder"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false, "a named pipe"},
        {"dev-zero-link", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false, "a device"},
        {"sparse-over-bound", [](const fs::path& p) { sparse(p, kBound + 1); }, false, "larger than 1000"},
        {"sparse-4-GiB-and-100", [](const fs::path& p) { sparse(p, (4ull << 30) + 100); }, false,
         "larger than"},
        {"missing", [](const fs::path&) {}, false, "No such file"},
        {"link-loop", [](const fs::path& p) { fs::create_symlink(p, p); }, false, "symbolic links"},
    };
    for (const Case& c : cases)
    {
        const fs::path p = root / c.name;
        c.make(p);
        // The old content shows whether a refused read empties the string.
        std::string bytes = "stale", reason;
        EXPECT_EQ(AM_RegularFile::read(p, kBound, bytes, reason), c.read) << c.name;
        // An accepted row has an empty reason, which is found in any text, so this line tests
        // refusals only.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_TRUE(c.read || bytes.empty()) << c.name;
        // The check alone, for files a library opens by name, answers the same.
        std::string checked;
        EXPECT_EQ(AM_RegularFile::check(p, kBound, checked), c.read) << c.name;
        EXPECT_EQ(checked, reason) << c.name;
    }
    std::string bytes, reason;
    ASSERT_TRUE(AM_RegularFile::read(root / "link-to-plain", kBound, bytes, reason));
    EXPECT_EQ(bytes, "text");
    ASSERT_TRUE(AM_RegularFile::read(root / "at-bound", kBound, bytes, reason));
    EXPECT_EQ(bytes.size(), kBound);
    EXPECT_EQ(bytes[0], 'x');
}

TEST_F(RegularFileTest, AnUnreadableFileIsRefusedWithTheSystemsReason)
{
    const fs::path p = root / "locked";
    std::ofstream(p) << "text";
    // The file is closed to everyone, while the folder is opened, so that a refusal comes from the
    // file and not from the way to it.
    fs::permissions(p, fs::perms::none);
    fs::permissions(root, fs::perms::all);
    // Permission bits do not hold back the superuser, so the read goes through this helper to be
    // refused under such an account too.
    unprivileged::run({root}, [&] {
        std::string bytes, reason;
        EXPECT_FALSE(AM_RegularFile::read(p, 100, bytes, reason));
        EXPECT_TRUE(bytes.empty());
        EXPECT_NE(reason.find("Permission denied"), std::string::npos) << reason;
    });
}
} // namespace
