/*
 * Pins down the naming rules that the archive code builds on: which type a path has, which entry
 * names are refused, how an entry name is joined to a destination folder, and how a version packs
 * into one number. The type and join tests work on real temporary folders, because folders and
 * links on disk change the answer; the other two need no files.
 */
#include "AM_Files/AM_FileArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using AM_FileArchive::ArchiveType;

namespace
{

// Empties the folder before use; the name and the process id keep it apart from other tests and
// processes.
fs::path freshFolder(const char* name)
{
    const fs::path p =
        fs::temp_directory_path() / (std::string("sarvo-archive-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

TEST(ArchiveFormat, TypeComesFromFolderOrExactExtension)
{
    const fs::path root = freshFolder("type");
    // An existing folder counts as a folder whatever its extension says. For the other paths the
    // last extension decides in exact case, whether or not the file exists.
    fs::create_directories(root / "looks.zip");
    std::ofstream(root / "file.ostra-soundset") << "x";
    const struct
    {
        fs::path path;
        ArchiveType type;
    } cases[] = {
        {root / "looks.zip", ArchiveType::Folder},
        {root, ArchiveType::Folder},
        {root / "file.ostra-soundset", ArchiveType::SoundSet},
        {root / "missing.ostra-soundset", ArchiveType::SoundSet},
        {root / "Pads.Old.ostra-soundset", ArchiveType::SoundSet},
        {root / "missing.OSTRA-SOUNDSET", ArchiveType::None},
        {root / "de.ostra-locale", ArchiveType::Locale},
        {root / "a.zip", ArchiveType::Zip},
        {root / "a.ZIP", ArchiveType::None},
        {root / "a.tar.gz", ArchiveType::None},
        {root / "noextension", ArchiveType::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_FileArchive::getArchiveType(c.path), c.type) << c.path;
    fs::remove_all(root);
}

TEST(ArchiveFormat, EntryNamesThatLeaveTheirFolderAreRefused)
{
    const struct
    {
        const char* name;
        // Backslashes separate like slashes, and ".." is refused as a whole component: "a..b/c"
        // passes, "a/../../b" does not.
        bool accepted;
    } cases[] = {
        {"config.json", true},
        {"Presets/SarvoPro/Bass/Deep.kpz", true},
        {"Presets\\SarvoPro\\Deep.kpz", true},
        {".previews/a.ogg", true},
        {"a..b/c", true},
        {"../x", false},
        {"a/../../b", false},
        {"a\\..\\b", false},
        {"/etc/x", false},
        {"\\etc\\x", false},
        {"C:/x", false},
        {"a/c:/x", false},
        {"a//b", false},
        {"./a", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!AM_FileArchive::entryNameProblem(c.name).has_value(), c.accepted) << c.name;
    // The length is given because a string built from the literal alone would end at the zero byte
    // and test just "a".
    EXPECT_TRUE(AM_FileArchive::entryNameProblem(std::string("a\0b", 3)).has_value());
}

TEST(ArchiveFormat, JoinKeepsTargetsInsideAndRefusesLinks)
{
    const fs::path root = freshFolder("join");
    const fs::path outside = freshFolder("join-outside");
    fs::create_directories(root / "dest");
    // The link sits inside the destination and leads out of it, so the entry name looks harmless
    // and just a look at the disk can tell.
    fs::create_directory_symlink(outside, root / "dest" / "link");

    EXPECT_EQ(AM_FileArchive::joinInside(root / "dest", "a/b.txt"), root / "dest" / "a" / "b.txt");
    EXPECT_EQ(AM_FileArchive::joinInside(root / "dest", "a\\b.txt"), root / "dest" / "a" / "b.txt");
    EXPECT_FALSE(AM_FileArchive::joinInside(root / "dest", "../b.txt"));
    EXPECT_FALSE(AM_FileArchive::joinInside(root / "dest", "/etc/passwd"));
    // An existing link below the destination would carry the write out of it.
    EXPECT_FALSE(AM_FileArchive::joinInside(root / "dest", "link/x.txt"));
    fs::remove_all(root);
    fs::remove_all(outside);
}

TEST(ArchiveFormat, VersionsPackIntoSixteenEightEightBits)
{
    EXPECT_EQ(AM_FileArchive::packVersion(1, 2, 3), 66051u);
    EXPECT_EQ(AM_FileArchive::packVersion(1, 2, 0), 66048u);
    EXPECT_EQ(AM_FileArchive::packVersion(1, 0, 0), 65536u);
    // Minor keeps its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(AM_FileArchive::packVersion(1, 300, 0), AM_FileArchive::packVersion(1, 44, 0));
}

} // namespace
