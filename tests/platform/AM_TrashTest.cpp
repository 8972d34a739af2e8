/*
 * Tests moving files and folders to the desktop trash, where an item goes to "files" and a
 * matching record with its escaped original path and deletion date goes to "info". The tests read
 * those records back and restore items as a file manager would. They cover name clashes, a
 * redirected data folder, refusals that must leave the item in place, and items on another volume.
 * The path escaping is also checked alone.
 */
#include "platform/AM_Trash.h"

#include "PlatformTestSupport.h"
#include "support/Unprivileged.h"

#include <cerrno>
#include <ctime>
#include <regex>
#include <sstream>
#include <sys/stat.h>

using namespace platform_test;

namespace
{

struct Record
{
    std::string header, path, date;
};

Record readRecord(const fs::path& info)
{
    std::istringstream in(readBytes(info));
    Record r;
    std::string line;
    std::getline(in, r.header);
    while (std::getline(in, line))
    {
        // rfind with position 0 tests for a prefix. The offsets 5 and 13 are the lengths of
        // "Path=" and "DeletionDate=". A missing line leaves its field empty.
        if (line.rfind("Path=", 0) == 0) r.path = line.substr(5);
        if (line.rfind("DeletionDate=", 0) == 0) r.date = line.substr(13);
    }
    return r;
}

// What a file manager does to restore an item: read the record, put the item back.
void restore(const fs::path& trash, const std::string& name, const fs::path& top = "/")
{
    const Record r = readRecord(trash / "info" / (name + ".trashinfo"));
    std::string original;
    ASSERT_TRUE(AM_Trash::unescapePath(r.path, original)) << r.path;
    // Joining an absolute path replaces top altogether, so "/" serves for the home trash, while a
    // relative path from a volume's trash is placed below top. The rename works within one file
    // system, so source and target must share it.
    fs::rename(trash / "files" / name, top / original);
    fs::remove(trash / "info" / (name + ".trashinfo"));
}

class TrashTest : public TempTreeTest
{
protected:
    // The place used when XDG_DATA_HOME is unset, as the base fixture leaves it.
    fs::path trash() const { return home / ".local" / "share" / "Trash"; }

    void expectRecord(const std::string& name, const fs::path& original)
    {
        const Record r = readRecord(trash() / "info" / (name + ".trashinfo"));
        EXPECT_EQ(r.header, "[Trash Info]");
        std::string path;
        EXPECT_TRUE(AM_Trash::unescapePath(r.path, path));
        EXPECT_EQ(path, original.string());
        ASSERT_TRUE(std::regex_match(r.date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << r.date;
        std::tm tm{};
        ::strptime(r.date.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
        // The record holds local time without a daylight-saving flag; -1 makes mktime work it out
        // instead of assuming standard time. The one-day window then shows that the date is
        // current, not that it is exact.
        tm.tm_isdst = -1;
        EXPECT_LT(std::abs(std::difftime(std::mktime(&tm), std::time(nullptr))), 24 * 3600.0) << r.date;
    }
};

TEST_F(TrashTest, FileAndFolderGoToTheHomeTrashWithRecordsAndComeBack)
{
    const fs::path file = root / "work" / "My Preset #1 ü.kpz";
    const fs::path folder = root / "work" / "Bank";
    touch(file, "preset");
    touch(folder / "inner.kpz", "inner");

    ASSERT_EQ(AM_Trash::moveToTrash(file), 0);
    // A trailing slash leaves the path with an empty file name, yet the item must still be trashed
    // and recorded as "Bank".
    ASSERT_EQ(AM_Trash::moveToTrash(fs::path(folder) += "/"), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(readBytes(trash() / "files" / file.filename()), "preset");
    EXPECT_EQ(readBytes(trash() / "files" / "Bank" / "inner.kpz"), "inner");
    expectRecord(file.filename().string(), file);
    expectRecord("Bank", folder);
    // Others must have no access to the trash: its mode is exactly 0700.
    EXPECT_EQ(fs::status(trash()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A second item of the same name gets a name of its own and keeps the first intact.
    touch(file, "second");
    ASSERT_EQ(AM_Trash::moveToTrash(file), 0);
    // The record is renamed along with the item, "….kpz.2" and "….kpz.2.trashinfo", but its Path
    // still names the original file, so restoring puts back "second" under the old name.
    const std::string second = file.filename().string() + ".2";
    EXPECT_EQ(readBytes(trash() / "files" / second), "second");
    expectRecord(second, file);

    restore(trash(), "Bank");
    EXPECT_EQ(readBytes(folder / "inner.kpz"), "inner");
    restore(trash(), second);
    EXPECT_EQ(readBytes(file), "second");
}

TEST_F(TrashTest, DataHomeFromTheEnvironmentIsUsed)
{
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    touch(root / "item");
    ASSERT_EQ(AM_Trash::moveToTrash(root / "item"), 0);
    EXPECT_TRUE(fs::exists(root / "data" / "Trash" / "files" / "item"));
    EXPECT_TRUE(fs::exists(root / "data" / "Trash" / "info" / "item.trashinfo"));
}

TEST_F(TrashTest, AnUnwritableTrashRefusesAndLeavesTheItem)
{
    touch(root / "item", "keep");
    // With a plain file at that path, the "files" and "info" folders cannot be created below it.
    touch(trash(), "a file where the trash folder should be");
    EXPECT_NE(AM_Trash::moveToTrash(root / "item"), 0);
    EXPECT_EQ(readBytes(root / "item"), "keep");

    fs::remove(trash());
    fs::create_directories(trash() / "files");
    fs::create_directories(trash() / "info");
    // Permission bits do not stop a process with root's rights, so the refusal has to be provoked
    // without them.
    unprivileged::run({root}, [&] {
        // "files" can be read but not written, while "info" stays writable. A record written
        // before the failed move would therefore stay behind unless it is removed again.
        fs::permissions(trash() / "files", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(AM_Trash::moveToTrash(root / "item"), EACCES);
        EXPECT_EQ(readBytes(root / "item"), "keep");
        EXPECT_TRUE(fs::is_empty(trash() / "info")); // no record of an item that is not there
    });
}

TEST_F(TrashTest, AnItemOnAnotherVolumeGoesToTheTrashOfThatVolume)
{
    // Needs a file system other than that of the test tree, recognised by a different st_dev, and
    // the right to write there; otherwise the test is skipped.
    struct stat a = {}, b = {};
    if (::stat(root.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second volume (tmpfs) on this machine";
    const fs::path top = "/dev/shm";
    const fs::path trashOfVolume = top / (".Trash-" + std::to_string(::getuid()));
    // This trash lies outside the test tree and may already hold the user's own items, so it is
    // removed at the end only if it was not there before.
    const bool trashExisted = fs::exists(trashOfVolume);
    const fs::path item = top / ("sarvo-trash-" + std::to_string(::getpid()));
    touch(item, "elsewhere");

    ASSERT_EQ(AM_Trash::moveToTrash(item), 0);
    const fs::path inTrash = trashOfVolume / "files" / item.filename();
    EXPECT_EQ(readBytes(inTrash), "elsewhere");
    EXPECT_FALSE(fs::exists(trash() / "files" / item.filename()));
    const Record r = readRecord(trashOfVolume / "info" / (item.filename().string() + ".trashinfo"));
    EXPECT_EQ(r.path, item.filename().string()); // relative to the volume's top
    // The recorded path is relative, so the volume's top has to be passed for the item to return
    // to /dev/shm.
    restore(trashOfVolume, item.filename().string(), top);
    EXPECT_EQ(readBytes(item), "elsewhere");
    fs::remove(item);
    if (!trashExisted) fs::remove_all(trashOfVolume);
}

TEST(TrashRecord, EscapingRoundTrips)
{
    // Escaping works byte by byte: a space becomes %20, '%' itself %25, and ü, two bytes in UTF-8,
    // becomes %C3%BC. Slashes and the characters ~ _ - . stay as they are. One literal is split
    // before its "e", since a hex escape would otherwise take that letter as another digit.
    const struct
    {
        const char* path;
        const char* escaped;
    } cases[] = {
        {"/home/u/a.kpz", "/home/u/a.kpz"},
        {"/a b/#1%.kpz", "/a%20b/%231%25.kpz"},
        {"/Gr\xC3\xBC\xC3\x9F"
         "e",
         "/Gr%C3%BC%C3%9Fe"},
        {"rel/x~y_z-1.2", "rel/x~y_z-1.2"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AM_Trash::escapePath(c.path), c.escaped);
        std::string back;
        EXPECT_TRUE(AM_Trash::unescapePath(c.escaped, back));
        EXPECT_EQ(back, c.path);
    }
    std::string out;
    // An escape cut off by the end of the text, or with a character that is no hex digit, must be
    // refused and not passed through.
    for (const char* broken : {"%", "%2", "a%zz", "%G1"})
        EXPECT_FALSE(AM_Trash::unescapePath(broken, out)) << broken;
}

} // namespace
