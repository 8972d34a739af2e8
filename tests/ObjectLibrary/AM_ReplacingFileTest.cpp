/*
 * Checks that AM_ReplacingFile puts new bytes at its target only on commit, and only where the
 * chosen placement allows it. Each table row prepares a folder, opens a writer, lets something
 * appear at the target while it is open, and then commits. Contents and folder listing are
 * compared after the writer's destructor has run, so a leftover hidden file would be noticed. The
 * last test leaves out the commit.
 */
#include "ObjectLibrary/AM_ReplacingFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// The temporary stream closes at the end of the statement, so the bytes are in the file when the
// function returns.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The order of a directory listing is unspecified, so the names are sorted before they are
// compared. Names beginning with a dot are included.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What is at the target before the writer starts, and what appears there while it writes
// (an archive's entry meets a file another program put there meanwhile).
struct PlacementCase
{
    const char* label;
    AM_ReplacingFile::Placement placement;
    std::function<void(const fs::path&folder)> before, during;
    bool committed;
    // Expected contents after the run. The target is read through a link if it is one, so it can
    // show the outside file's bytes.
    std::string target, outside;
    std::vector<std::string> names;
};
} // namespace

TEST(ReplacingFile, PlacesTheNewBytesOnlyWhereItsPlacementAllows)
{
    using Placement = AM_ReplacingFile::Placement;
    const auto nothing = [](const fs::path&) {};
    const auto oldFile = [](const fs::path& f) { writeText(f / "target", "old"); };
    const auto link = [](const fs::path& f) { fs::create_symlink(f / "outside", f / "target"); };
    // Replacing through a link changes the outside file and keeps the link. A new file that meets
    // a link is refused, and both paths then read theirs, because target leads to outside.
    const PlacementCase cases[] = {
        {"replaces a file",
         Placement::replace,
         oldFile,
         nothing,
         true,
         "new",
         "theirs",
         {"outside", "target"}},
        {"replaces through a link",
         Placement::replace,
         link,
         nothing,
         true,
         "new",
         "new",
         {"outside", "target"}},
        {"new file placed",
         Placement::newFileOnly,
         nothing,
         nothing,
         true,
         "new",
         "theirs",
         {"outside", "target"}},
        {"new file meets a file",
         Placement::newFileOnly,
         nothing,
         oldFile,
         false,
         "old",
         "theirs",
         {"outside", "target"}},
        {"new file meets a link",
         Placement::newFileOnly,
         nothing,
         link,
         false,
         "theirs",
         "theirs",
         {"outside", "target"}},
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        writeText(folder.path / "outside", "theirs");
        c.before(folder.path);
        bool committed = false;
        int error = 0;
        {
            // The block ends the writer's life before the folder is examined.
            AM_ReplacingFile file(folder.path / "target", c.placement);
            ASSERT_TRUE(file.isOpen()) << c.label;
            EXPECT_EQ(file.write("new", 3), 3u) << c.label;
            // The target appears after the writer was opened, so a check made at opening time
            // would miss it; commit itself has to refuse.
            c.during(folder.path);
            committed = file.commit();
            // Saved at once, since the destructor and the calls that follow may change errno.
            error = errno;
        }
        EXPECT_EQ(committed, c.committed) << c.label;
        if (!c.committed)
        {
            EXPECT_EQ(error, EEXIST) << c.label;
        }
        EXPECT_EQ(readText(folder.path / "target"), c.target) << c.label;
        EXPECT_EQ(readText(folder.path / "outside"), c.outside) << c.label;
        // No hidden file is left beside the target, placed or not.
        EXPECT_EQ(namesIn(folder.path), c.names) << c.label;
    }
}

TEST(ReplacingFile, AWriterThatNeverCommitsLeavesTheTargetAndNoHiddenFile)
{
    TempFolder folder;
    writeText(folder.path / "target", "old");
    for (const auto placement :
         {AM_ReplacingFile::Placement::replace, AM_ReplacingFile::Placement::newFileOnly})
    {
        AM_ReplacingFile file(folder.path / "target", placement);
        // Each writer is destroyed at the end of its pass without a commit, so its bytes must
        // vanish with it under both placements.
        file.write("new", 3);
    }
    EXPECT_EQ(readText(folder.path / "target"), "old");
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"target"});
}
