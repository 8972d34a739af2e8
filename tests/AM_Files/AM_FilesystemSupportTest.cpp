/*
 * Exercises the file system helpers on real files below a temporary root, and on scripted answers
 * where a real refusal is hard to provoke. While a ScriptedFileSystem lives, it can supply error
 * numbers for renames, for the trash and for opening on the desktop, and it records the paths that
 * were opened. Once it is gone, calls reach the platform again. Most tests check both the returned
 * value and the state left on disk, since a failed operation must leave its source and target as
 * they were.
 */
#include "AM_Files/AM_FilesystemSupport.h"

#include "FileTestSupport.h"

#include <cerrno>
#include <functional>

using namespace file_test;
namespace FS = AM_FilesystemSupport;

namespace
{

class FilesystemSupportTest : public TempFolderTest
{
protected:
    // source/ with a nested folder, a hidden file, an archive tool's folder and a link.
    fs::path makeTree(const fs::path& at)
    {
        touch(at / "a.kpz", "A");
        touch(at / ".hidden", "H");
        touch(at / "Sub" / "Deeper" / "b.kpz", "B");
        touch(at / "__MACOSX" / "c", "C");
        // The link target is relative, so the link also works inside a copied or moved tree and
        // does not point back to the source.
        fs::create_directory_symlink("Sub", at / "link");
        return at;
    }
};

TEST_F(FilesystemSupportTest, CopyDirectoryCopiesEverythingAndRefusesAnExistingTarget)
{
    const fs::path source = makeTree(root / "source");
    ASSERT_TRUE(FS::copyDirectory(source, root / "copy"));
    // Unlike list, copying leaves nothing out: the hidden file and the __MACOSX folder must arrive
    // too.
    EXPECT_EQ(treeOf(root / "copy"), treeOf(source));
    // The link is copied as a link. Following it would put a second copy of Sub there.
    EXPECT_TRUE(fs::is_symlink(root / "copy" / "link"));
    EXPECT_EQ(readBytes(root / "copy" / "Sub" / "Deeper" / "b.kpz"), "B");

    touch(root / "existing" / "keep", "K");
    EXPECT_FALSE(FS::copyDirectory(source, root / "existing"));
    // The refusal comes before the first file is copied, so nothing of the source is mixed into
    // the existing folder.
    EXPECT_EQ(treeOf(root / "existing"), std::vector<std::string>{"keep"});
    EXPECT_EQ(log.countContaining("Could not copy"), 1);

    // A missing source must not leave an empty target folder behind.
    EXPECT_FALSE(FS::copyDirectory(root / "missing", root / "nowhere"));
    EXPECT_FALSE(fs::exists(root / "nowhere"));

    // A single file is copied as a file, and it too refuses to overwrite.
    EXPECT_TRUE(FS::copyDirectory(source / "a.kpz", root / "single.kpz"));
    EXPECT_EQ(readBytes(root / "single.kpz"), "A");
    EXPECT_FALSE(FS::copyDirectory(source / "a.kpz", root / "existing" / "keep"));
    EXPECT_EQ(readBytes(root / "existing" / "keep"), "K");
}

enum class Kind
{
    File,
    Folder,
};

// One row of the table below: what is moved, where to, which rename errors are scripted, and
// whether the move should succeed.
struct MoveCase
{
    const char* name;
    Kind kind;
    bool toSecondVolume;
    bool targetExists;
    std::vector<int> renameAnswers; // scripted refusals before the platform answers
    bool expected;
};

class MoveTest : public FilesystemSupportTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveTest, MovesOrLeavesBothSidesIntact)
{
    const MoveCase& c = GetParam();
    fs::path targetFolder = root / "target";
    if (c.toSecondVolume)
    {
        const auto other = secondVolume();
        // The cases that need a real second volume are skipped where there is none; the EXDEV rows
        // cover the same decision by script.
        if (!other) GTEST_SKIP() << "no second volume (tmpfs) on this machine";
        targetFolder = *other;
    }
    fs::create_directories(targetFolder);
    const fs::path from = root / "from";
    const fs::path to = targetFolder / "to";
    if (c.kind == Kind::File)
        touch(from, "new");
    else
        makeTree(from);
    if (c.targetExists) touch(to, "old");
    // Listed before the move, because afterwards the source may be gone; it serves as the expected
    // tree for success and failure alike.
    const auto sourceTree = treeOf(from);

    ScriptedFileSystem system;
    system.renameAnswers.assign(c.renameAnswers.begin(), c.renameAnswers.end());
    EXPECT_EQ(FS::move(from, to), c.expected);

    if (c.expected)
    {
        // symlink_status does not follow links, so even a dangling link left at the old place
        // would be noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(from)));
        if (c.kind == Kind::File)
        {
            EXPECT_EQ(readBytes(to), "new");
        }
        else
        {
            EXPECT_EQ(treeOf(to), sourceTree);
        }
        // A copy across volumes is first written beside the target under this name, here
        // "to.sarvo-moving", and then renamed. None of it may remain.
        EXPECT_FALSE(fs::exists(fs::path(to) += ".sarvo-moving"));
    }
    else
    {
        // After a failure the source must be complete, and the target must be either the old file
        // or still absent.
        EXPECT_EQ(treeOf(from), sourceTree);
        if (c.kind == Kind::File)
        {
            EXPECT_EQ(readBytes(from), "new");
        }
        if (c.targetExists)
        {
            EXPECT_EQ(readBytes(to), "old");
        }
        else
        {
            EXPECT_FALSE(fs::exists(to));
        }
    }
}

// The error number decides what follows a refused rename. EXDEV, another volume, lets a file be
// copied over, even onto an existing target, but fails for a folder. EACCES and EPERM lead to a
// copy and removal of the source, which fails when the target exists, since copying refuses that.
// ENOSPC has no second way and fails at once. Rows without scripted errors take the platform's own
// answer.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(MoveCase{"FileOnOneVolume", Kind::File, false, false, {}, true},
                      MoveCase{"FolderOnOneVolume", Kind::Folder, false, false, {}, true},
                      MoveCase{"ExistingTargetIsReplaced", Kind::File, false, true, {}, true},
                      MoveCase{"FileToSecondVolume", Kind::File, true, true, {}, true},
                      MoveCase{"FolderToSecondVolumeFails", Kind::Folder, true, false, {}, false},
                      MoveCase{"FileRefusedAcrossVolumesIsCopied", Kind::File, false, true, {EXDEV}, true},
                      MoveCase{"FolderRefusedAcrossVolumesFails", Kind::Folder, false, false, {EXDEV}, false},
                      MoveCase{"AccessDeniedCopiesAndRemoves", Kind::Folder, false, false, {EACCES}, true},
                      MoveCase{
                          "AccessDeniedOntoExistingTargetFails", Kind::File, false, true, {EPERM}, false},
                      MoveCase{"OtherRefusalFails", Kind::File, false, false, {ENOSPC}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesystemSupportTest, ACrossVolumeCopyThatCannotFinishKeepsTheOldTarget)
{
    touch(root / "from", "new");
    touch(root / "to", "old");
    ScriptedFileSystem system;
    // The answers are used up in order, one for each rename.
    system.renameAnswers = {EXDEV, EIO}; // the move, then the rename of the finished copy
    EXPECT_FALSE(FS::move(root / "from", root / "to"));
    // The old target survives because the new bytes go to a temporary name first and replace it
    // just by the last rename, which fails here.
    EXPECT_EQ(readBytes(root / "to"), "old");
    EXPECT_EQ(readBytes(root / "from"), "new");
    // Lists the whole root: the temporary copy must have been removed again. The "home" entry
    // belongs to the fixture.
    EXPECT_EQ(treeOf(root), (std::vector<std::string>{"from", "home", "to"}));
}

TEST_F(FilesystemSupportTest, ListLeavesOutDotEntriesAndSortsNaturally)
{
    const fs::path folder = root / "list";
    // The numbers tell natural order from plain text order: 2 comes before 10 naturally, while
    // text order puts "a10" before "a2". "__MACOSX-x" shows that the beginning of the name is
    // enough to be left out.
    for (const char* name : {"a10", "a2", "B1", ".hidden", "__MACOSX", "__MACOSX-x"})
        touch(folder / name);
    fs::create_directories(folder / "a3");
    const auto names = [](const std::vector<fs::path>& paths)
    {
        std::vector<std::string> out;
        for (const auto& p : paths)
            out.push_back(p.filename().string());
        return out;
    };
    // B1 comes last because case is ignored; by byte value the capital letter would come first.
    EXPECT_EQ(names(FS::list(folder, false, 1)), (std::vector<std::string>{"a2", "a10", "B1"}));
    // The second argument adds folders, and a3 is sorted in among the files instead of being
    // grouped apart.
    EXPECT_EQ(names(FS::list(folder, true, 1)), (std::vector<std::string>{"a2", "a3", "a10", "B1"}));
    // With 0 as the last argument no order is promised, so the test sorts by byte value itself,
    // which puts B1 first and a10 before a2.
    auto unsorted = names(FS::list(folder, true, 0));
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(unsorted, (std::vector<std::string>{"B1", "a10", "a2", "a3"}));
    // A missing folder and a path that is a file both give an empty list.
    EXPECT_TRUE(FS::list(root / "missing", true, 1).empty());
    EXPECT_TRUE(FS::list(folder / "a2", true, 1).empty());
}

TEST(FilesystemSupportTexts, PermissionsToString)
{
    // A full group of three bits becomes one word, a partial one is spelled out bit by bit. For
    // 04751, 7 gives owner_all, 5 gives group_read and group_exe, 1 gives others_exe, and the
    // leading 4 gives set_uid_on_exe. Each word is followed by a space, except for the two texts
    // that stand for the whole value.
    const struct
    {
        unsigned bits;
        const char* text;
    } cases[] = {
        {0600, "owner_read owner_write "},
        {0777, "owner_all group_all others_all "},
        {0, "no_perms"},
        {0xFFFF, "perms_not_known"},
        {04751, "owner_all group_read group_exe others_exe set_uid_on_exe "},
        {0x4000 | 02000 | 01000 | 0x1000 | 0x2000,
         "symlink_perms set_gid_on_exe sticky_bit add_perms remove_perms "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FS::permissionsToString(static_cast<fs::perms>(c.bits)), c.text) << std::oct << c.bits;
}

TEST_F(FilesystemSupportTest, EnsureDirectoryCreatesAndRepairsButRefusesAFile)
{
    // Creates the missing parents as well.
    EXPECT_TRUE(FS::ensureDirectory(root / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));

    // Takes the write permission away, so nothing could be created in the folder. Ensuring it must
    // restore full owner rights, not just report that it exists.
    fs::permissions(root / "a" / "b", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(FS::ensureDirectory(root / "a" / "b"));
    EXPECT_EQ(fs::status(root / "a" / "b").permissions() & fs::perms::owner_all, fs::perms::owner_all);

    touch(root / "file", "F");
    fs::permissions(root / "file", fs::perms::owner_read);
    // A file in the way is neither replaced nor accepted as a folder.
    EXPECT_FALSE(FS::ensureDirectory(root / "file"));
    EXPECT_EQ(log.countContaining("Could not create dir at"), 1);
    EXPECT_TRUE(FS::fixPermissions(root / "file"));
    EXPECT_EQ(fs::status(root / "file").permissions() & fs::perms::owner_all,
              fs::perms::owner_read | fs::perms::owner_write); // never made executable
    // With nothing there, there is nothing to repair, and that counts as success.
    EXPECT_TRUE(FS::fixPermissions(root / "missing"));
}

TEST_F(FilesystemSupportTest, ResolveShellLink)
{
    fs::create_directories(root / "folder");
    touch(root / "file");
    // One link is relative and one absolute; both must resolve to the full path of their target.
    fs::create_directory_symlink("folder", root / "toFolder");
    fs::create_symlink(root / "file", root / "toFile");
    fs::create_symlink(root / "gone", root / "dangling");
    const struct
    {
        const char* path;
        const char* target; // empty: no value
        bool isLink;
        bool isDirectory;
        const char* logged;
    } cases[] = {
        {"toFolder", "folder", true, true, nullptr},
        {"toFile", "file", true, false, nullptr},
        {"dangling", "", false, false, "Could not resolve link for"},
        {"folder", "", false, true, "most likely that is not a link"},
        {"file", "", false, false, "most likely that is not a link"},
        {"missing", "", false, false, "most likely that is not a link"},
    };
    for (const auto& c : cases)
    {
        TestLogCapture::lines().clear();
        // isLink starts as true, so the rows that expect false prove that the call writes it even
        // when it fails.
        bool isLink = true, isDirectory = false;
        const auto target = FS::resolveShellLink(root / c.path, isLink, isDirectory);
        // An empty target in the table stands for no value. The row "folder" still reports a
        // directory, although it is no link.
        if (*c.target)
        {
            EXPECT_EQ(target, root / c.target) << c.path;
        }
        else
        {
            EXPECT_FALSE(target) << c.path;
        }
        EXPECT_EQ(isLink, c.isLink) << c.path;
        EXPECT_EQ(isDirectory, c.isDirectory) << c.path;
        // Rows without an expected message search for "link", a word that all the expected
        // messages contain, and must find no line.
        EXPECT_EQ(TestLogCapture::countContaining(c.logged ? c.logged : "link"), c.logged ? 1 : 0) << c.path;
    }
}

TEST_F(FilesystemSupportTest, PathsOnSameVolume)
{
    touch(root / "a");
    // The folder has to exist, because the system walks through "b" before it applies the ".."
    // after it.
    fs::create_directories(root / "b");
    EXPECT_EQ(FS::pathsOnSameVolume(root / "a", root / "b" / ".." / "a"), std::optional<bool>(true));
    // A path that cannot be examined gives no value, so callers can tell "unknown" from "on
    // different volumes".
    EXPECT_EQ(FS::pathsOnSameVolume(root / "a", root / "missing"), std::nullopt);
    EXPECT_EQ(log.countContaining("Error-pathsOnSameVolume: "), 1);
    // Without a second volume just this part is left out, and the test still counts for the rest.
    if (const auto other = secondVolume())
    {
        EXPECT_EQ(FS::pathsOnSameVolume(root / "a", *other), std::optional<bool>(false));
    }
}

TEST_F(FilesystemSupportTest, RevealAndOpenHandTheDesktopTheRightPath)
{
    touch(root / "dir" / "item.txt");
    ScriptedFileSystem system;
    EXPECT_TRUE(FS::revealInShell(root / "dir" / "item.txt"));
    EXPECT_TRUE(FS::openInShell(root / "dir" / "item.txt"));
    // Revealing a file opens the folder that contains it, while opening hands over the file
    // itself.
    EXPECT_EQ(system.opened, (std::vector<fs::path>{root / "dir", root / "dir" / "item.txt"}));

    EXPECT_FALSE(FS::revealInShell(root / "missing"));
    EXPECT_EQ(log.countContaining("could not create item id list"), 1);
    // ENOENT is 2 on Linux, which is the number expected in the log line below.
    system.openAnswer = ENOENT;
    EXPECT_FALSE(FS::revealInShell(root / "dir"));
    EXPECT_EQ(
        log.countContaining("ERROR revealing file or folder '" + (root / "dir").string() + "': error #2."),
        1);
    // Two successful calls and the one answered with an error were recorded. The missing path was
    // turned down before the desktop was asked, so it adds nothing.
    EXPECT_EQ(system.opened.size(), 3u);
}

TEST_F(FilesystemSupportTest, TrashRefusalGivesFalseAndOneLine)
{
    touch(root / "item");
    {
        ScriptedFileSystem system;
        system.trashAnswer = EACCES;
        EXPECT_FALSE(FS::moveToRecycleBin(root / "item"));
        // The refusal's error number is logged as it came: EACCES is 13 on Linux.
        EXPECT_EQ(log.countEqual("Error: SHFileOperation(FO_DELETE) returned 13."), 1);
    }
    // The real trash, where the trash folder is a file: nothing can be written.
    touch(root / "home" / ".local" / "share" / "Trash", "not a folder");
    EXPECT_FALSE(FS::moveToRecycleBin(root / "item"));
    // The count covers the whole test: one line from the scripted refusal and one from the real
    // trash.
    EXPECT_EQ(log.countContaining("Error: SHFileOperation(FO_DELETE) returned"), 2);
    EXPECT_TRUE(fs::exists(root / "item"));
    // With the file out of the way the trash folder can be created, and the same item now goes
    // into it, so the earlier refusals left the item usable.
    fs::remove(root / "home" / ".local" / "share" / "Trash");
    EXPECT_TRUE(FS::moveToRecycleBin(root / "item"));
    EXPECT_FALSE(fs::exists(root / "item"));
}

} // namespace
