/*
 * Runs edits and lookups of a preset library against an open SQLite database in a temporary folder
 * tree. A test seeds rows with add() and tag(), calls the library through impl(), then reads the
 * tables back with rows() or column(), so it checks what was stored and not just what was
 * returned. The change counter is the second witness: a successful edit raises it by one however
 * many rows it touches, and a refused one leaves it alone. Log captures cover the failing paths,
 * and the rescan tests write real files first, because there the row is built from the file.
 */
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "presets/library/AM_PresetMetaData.h"
#include "support/LogCapture.h"

using namespace AM_Presets;

namespace
{
class Edits : public testing::Test, protected OpenLibrary
{
protected:
    // Tests compare this before and after a call, so they rely on the difference and not on the
    // value a fresh library starts with.
    std::int64_t dbcc() { return impl().getChangeCount(); }
};

// The author in this text is what the rescan test later expects in the row, which shows that the
// file was really read.
const char* const kNative = "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n#cm=PCore\n";
} // namespace

TEST_F(Edits, FindingPresetsPrefersTheExactCase)
{
    add(1, "Pad", "\\Local\\A");
    add(2, "PAD", "\\Local\\A");
    add(3, "Lead", "\\Local\\A");
    add(4, "Pad", "\\Local\\B");
    // Shares name and folder with preset 1 and differs in format alone, so a lookup that ignored
    // the extension could not tell the two apart.
    add(5, "Pad", "\\Local\\A", 4);
    struct Case
    {
        const char* name;
        const char* extension;
        const char* folder;
        std::optional<std::int64_t> id;
    };
    // "PAD" has an exact match and gives 2, not 1; "LEAD" has none and falls back to "Lead", 3.
    // The extension works with or without its dot. The folder gets no such fallback: "\Local\a"
    // finds nothing although "\Local\A" exists.
    const Case cases[] = {
        {"Pad", ".kpz", "\\Local\\A", 1},
        {"PAD", ".kpz", "\\Local\\A", 2},
        {"LEAD", "kpz", "\\Local\\A", 3},
        {"Pad", ".fxp", "\\Local\\A", 5},
        {"Pad", ".kpz", "\\Local\\C", std::nullopt},
        {"Pad", ".kpz", "\\Local\\a", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + c.extension + c.folder);
        EXPECT_EQ(impl().getPresetID(c.name, c.extension, c.folder), c.id);
    }
    // The file path is split into tree folder, name and extension: Local/A/PAD.kpz becomes
    // "\Local\A", "PAD" and ".kpz". A directory under no root has no tree path and so no preset.
    EXPECT_EQ(impl().getPresetIDForFile(folder.wide("Local/A/PAD.kpz")), 2);
    EXPECT_EQ(impl().getPresetIDForFile(folder.wide("Local/A/Pad.kpz")), 1);
    EXPECT_EQ(impl().getPresetIDForFile(folder.wide("Elsewhere/A/Pad.kpz")), std::nullopt);
    // This lookup spans folders, hence 1 and 4, and takes the name's case strictly: "pad" finds
    // nothing here, while getPresetID would fall back to another spelling.
    EXPECT_EQ(impl().getPresetIDsByName("Pad", ".kpz"), (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(impl().getPresetIDsByName("pad", ".kpz"), std::vector<std::int64_t>{});
    EXPECT_EQ(impl().getPresetIDsByName("Pad", "fxp"), std::vector<std::int64_t>{5});
    EXPECT_EQ(impl().getPresetTreePath(4), u"\\Local\\B");
    // An unknown presetID gives an empty path, not an error.
    EXPECT_EQ(impl().getPresetTreePath(99), u"");

    struct DirectoryCase
    {
        const char* directory; // below the fixture's folder
        const char16_t* treePath;
    };
    // Separators become backslashes and a trailing one is dropped, so "Local/A/" and "Local/A"
    // name the same tree folder.
    const DirectoryCase directories[] = {
        {"Local", u"\\Local"},
        {"Local/A/Deep", u"\\Local\\A\\Deep"},
        {"Local/A/", u"\\Local\\A"},
        {"LocalMore/A", u""}, // a root starts a path only at a separator
        {"Elsewhere", u""},
    };
    for (const auto& c : directories)
    {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(impl().getTreePathForDirectory(folder.wide(c.directory)), c.treePath);
    }

    // Renaming through a file path reaches its own row, not the one differing in case.
    impl().renamePreset(*impl().getPresetIDForFile(folder.wide("Local/A/PAD.kpz")), "Loud");
    EXPECT_EQ(rows()[0], "1 Pad \\Local\\A");
    EXPECT_EQ(rows()[1], "2 Loud \\Local\\A");
}

TEST_F(Edits, PresetInfoAndMetaData)
{
    add(1, "Pad", "\\Local\\A", 4);
    // The bank is set to NULL on purpose: it must come out below as an empty string.
    AM_Sqlite::exec(
        db(), "UPDATE presets SET author='Ann', desc='Warm', use='Chords', bank=NULL WHERE presetID=1;");
    // A reference, so the groups pushed by the lambda land in the description that
    // getPresetMetaData reads.
    auto& groups = impl().tagsDescription().groups;
    auto group =
        [&](std::int64_t id, std::optional<std::int64_t> parent, std::initializer_list<std::int64_t> ids)
    {
        auto g = std::make_unique<AM_Tags::TagGroup>();
        g->id = id;
        g->parentID = parent;
        for (const auto t : ids)
            g->addTag({t, "t", {}});
        groups.push_back(std::move(g));
        // The vector owns the groups through unique_ptr, so this raw pointer stays valid when
        // later pushes make the vector grow. The expected map uses these pointers as keys.
        return groups.back().get();
    };
    group(0, std::nullopt, {0, 3});
    // Membership goes by the span of a group's tag IDs, not by the listed ones: 10002 is not
    // listed but lies within 10000 to 20009. The sub-group's span, 20000 to 20009, lies inside its
    // parent's, so 20001 and 20005 fit both.
    const auto* categories = group(1, std::nullopt, {10000, 20009});
    const auto* bass = group(2, 1, {20000, 20009});
    // The tags go in unsorted, 20005 before 20001, while the expected lists are ascending.
    for (std::int64_t t : {3, 20005, 10002, 20001, 90000})
        tag(1, t);

    const auto info = impl().getPresetInfo(1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Pad");
    // The stored folder is the tree path in the database; the other folder is the directory on
    // disk, with the root's own directory put in place of "\Local".
    EXPECT_EQ(info->storedFolder, u"\\Local\\A");
    EXPECT_EQ(info->folder, folder.wide("Local") + u"/A");
    EXPECT_EQ(info->extension, ".fxp");
    EXPECT_EQ(info->tagID, 3);
    EXPECT_FALSE(impl().getPresetInfo(2));

    const auto meta = impl().getPresetMetaData(1);
    EXPECT_EQ(meta->author, "Ann");
    EXPECT_EQ(meta->description, "Warm");
    EXPECT_EQ(meta->usage, "Chords");
    EXPECT_EQ(meta->bank, "");
    // The sub-group takes its tags before the parent whose range spans them; the mark and the
    // tag of no group are left out.
    const std::map<const AM_Tags::TagGroup*, std::vector<std::int64_t>> expected{{categories, {10002}},
                                                                                 {bass, {20001, 20005}}};
    EXPECT_EQ(meta->tagsByGroup, expected);
    // Unlike getPresetInfo, which gives an empty optional for an unknown presetID, this returns an
    // object whose fields are empty, so callers can read it without a check.
    const auto none = impl().getPresetMetaData(2);
    EXPECT_EQ(none->author + none->description + none->usage + none->bank, "");
    EXPECT_TRUE(none->tagsByGroup.empty());
}

TEST_F(Edits, MetaFieldsAndBankNames)
{
    add(1, "Pad", "\\Local");
    add(2, "Lead", "\\Local");
    struct Case
    {
        std::int32_t kind;
        const char* column;
    };
    // The number selects the column to write. There is no column for 5, which the block below uses
    // as the failing kind.
    const Case cases[] = {{1, "author"}, {2, "desc"}, {3, "use"}, {4, "name"}, {7, "bank"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.column);
        const auto before = dbcc();
        impl().setPresetMetaField(2, c.kind, "Bob");
        EXPECT_EQ(column(std::string("SELECT ") + c.column + " FROM presets WHERE presetID=2;"),
                  std::vector<std::string>{"Bob"});
        EXPECT_EQ(dbcc(), before + 1);
    }
    {
        TestLogCapture log;
        const auto rowsBefore = column("SELECT * FROM presets;");
        const auto before = dbcc();
        // With no column for kind 5 the field name in the message is empty, hence the two spaces
        // in the expected text. Neither the rows nor the counter may change.
        impl().setPresetMetaField(1, 5, "x");
        EXPECT_EQ(log.countContaining("could not change field  to 'x' for presetID 1, error: "), 1);
        EXPECT_EQ(column("SELECT * FROM presets;"), rowsBefore);
        EXPECT_EQ(dbcc(), before);
    }
    // The loop has already put "Bob" into these columns of preset 2. Now both rows hold it as bank
    // and as author, so a rename that hit the wrong column would show.
    impl().setPresetMetaField(1, 7, "Bob");
    impl().setPresetMetaField(1, 1, "Bob");
    {
        TestLogCapture log;
        const auto before = dbcc();
        // Kind 4 is the name column, and preset 2 is called "Bob" by now, so there would be a row
        // to match. The call is still ignored, without a log line or a counted change.
        impl().updateBankName(4, "Bob", "Eve");
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(dbcc(), before);
    }
    // Replaces the old value in the rows that hold it, here both, and leaves the author column
    // with its "Bob". The call with kind 1 does the reverse.
    impl().updateBankName(7, "Bob", "Eve");
    EXPECT_EQ(column("SELECT bank || '/' || author FROM presets ORDER BY presetID;"),
              (std::vector<std::string>{"Eve/Bob", "Eve/Bob"}));
    impl().updateBankName(1, "Bob", "Ann");
    EXPECT_EQ(column("SELECT bank || '/' || author FROM presets ORDER BY presetID;"),
              (std::vector<std::string>{"Eve/Ann", "Eve/Ann"}));
}

TEST_F(Edits, FailingWritesAreLoggedAndNotCounted)
{
    add(1, "Pad", "\\Local");
    tag(1, 10001);
    // The triggers refuse updates and deletes on presets alone. tagMap stays writable, so a folder
    // delete gets past its first step and fails on the second, which is what makes the rollback
    // visible.
    AM_Sqlite::exec(
        db(), "CREATE TRIGGER refuse BEFORE UPDATE ON presets BEGIN SELECT RAISE(ABORT, 'refused'); END;"
              "CREATE TRIGGER keep BEFORE DELETE ON presets BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    TestLogCapture log;
    const auto before = dbcc();
    impl().renamePreset(1, "Loud");
    impl().setPresetPath(1, u"\\User");
    impl().movePresetPaths(u"\\Local", u"\\User", false);
    // One line for each of the three refused updates; the delete reports with a message of its
    // own.
    EXPECT_EQ(log.countContaining("sqlite error:"), 3);
    impl().deletePresetsWhere(u"\\Local");
    EXPECT_EQ(log.countContaining("could not delete presets in dir '\\Local', error: "), 1);
    EXPECT_EQ(rows(), std::vector<std::string>{"1 Pad \\Local"});
    // The tag rows went first and came back with the rollback.
    EXPECT_EQ(column("SELECT tagID FROM tagMap;"), std::vector<std::string>{"10001"});
    EXPECT_EQ(dbcc(), before);
}

TEST_F(Edits, FoldersMoveAndDeleteByTheirOwnNames)
{
    struct Case
    {
        // Read as a GLOB pattern, "[old]" matches a single o, l or d and "a*b" matches "ab" or
        // "axb". The third and fourth rows of these cases sit in such folders and must stay put.
        const char16_t* from;
        const char16_t* to;
        std::vector<std::string> moved, deleted;
    };
    // Rows: the folder, a sub-folder, and siblings a loose pattern would take along.
    const Case cases[] = {
        {u"\\Local\\Bass",
         u"\\Local\\Low",
         {"1 P \\Local\\Low", "2 P \\Local\\Low\\Sub", "3 P \\Local\\Bassline", "4 P \\Local\\Bass Sub"},
         {"3 P \\Local\\Bassline", "4 P \\Local\\Bass Sub"}},
        {u"\\Local\\Bob's [old]",
         u"\\Local\\Bob's new",
         {"1 P \\Local\\Bob's new", "2 P \\Local\\Bob's new\\Sub", "3 P \\Local\\Bob's o",
          "4 P \\Local\\Bob's d\\X"},
         {"3 P \\Local\\Bob's o", "4 P \\Local\\Bob's d\\X"}},
        {u"\\Local\\a*b",
         u"\\User\\c",
         {"1 P \\User\\c", "2 P \\User\\c\\Sub", "3 P \\Local\\ab", "4 P \\Local\\axb\\Sub"},
         {"3 P \\Local\\ab", "4 P \\Local\\axb\\Sub"}},
    };
    for (const auto& c : cases)
    {
        const std::string from = AM_STD::wideToUtf8(c.from);
        SCOPED_TRACE(from);
        // Clearing both tables lets each case use presetIDs 1 to 4 again.
        AM_Sqlite::exec(db(), "DELETE FROM presets; DELETE FROM tagMap;");
        // Drops the ID and name in front, so "3 P \Local\Bassline" leaves "\Local\Bassline". The
        // siblings are thus seeded in the very folders where they are expected to remain.
        const std::string sibling = c.moved[2].substr(4), other = c.moved[3].substr(4);
        add(1, "P", from);
        add(2, "P", from + "\\Sub");
        add(3, "P", sibling);
        add(4, "P", other);
        for (std::int64_t id : {1, 2, 3, 4})
            tag(id, 10001);

        const auto before = dbcc();
        impl().movePresetPaths(c.from, c.to, false);
        EXPECT_EQ(rows(), c.moved);
        // Two rows move, the folder's and the sub-folder's, but the move counts as one change.
        EXPECT_EQ(dbcc(), before + 1);
        EXPECT_EQ(impl().getPathsInFolder(c.to).size(), 2u);

        // Moving back puts the target name through the same matching. With the delete that
        // follows, three edits are counted since the start of the case.
        impl().movePresetPaths(c.to, c.from, false);
        impl().deletePresetsWhere(c.from);
        EXPECT_EQ(rows(), c.deleted);
        EXPECT_EQ(column("SELECT presetID FROM tagMap ORDER BY presetID;"),
                  (std::vector<std::string>{"3", "4"}));
        EXPECT_EQ(dbcc(), before + 3);
    }
}

TEST_F(Edits, RescanningOneFileKeepsItsIDAndMark)
{
    installScan();
    const auto file = write("Local/A/Pad.kpz", kNative);
    // A name starting with "._" marks a resource fork, not a preset. Preset 8 has a row for one,
    // and its rescan has to remove that row.
    const auto fork = write("Local/A/._Old.kpz", kNative);
    add(7, "Pad", "\\Local\\A");
    add(8, "._Old", "\\Local\\A");
    tag(7, 3);
    tag(7, 10001);
    RecordingListener listener;
    impl().addListener(&listener);

    impl().rescanPresetKeepingID(7, file);
    impl().rescanPresetKeepingID(8, fork);
    EXPECT_EQ(column("SELECT presetID || ' ' || name || ' ' || author FROM presets;"),
              std::vector<std::string>{"7 Pad Ann"});
    // The favourite mark 3 survives under the same presetID, while 10001 goes, as the file's tags
    // are read afresh and this file yields none.
    EXPECT_EQ(column("SELECT tagID FROM tagMap WHERE presetID=7;"), std::vector<std::string>{"3"});
    // Two calls, two notifications of either kind; the rescan that removed the fork's row reports
    // as well.
    EXPECT_EQ(listener.presets, 2);
    EXPECT_EQ(listener.folderContents, 2);

    // A new file gets the next presetID; resource forks and files of no root stay out.
    const auto added = write("User/B/New.kpz", kNative);
    // Row 8 is gone, so the highest presetID left is 7 and the next one is 8 again.
    EXPECT_EQ(impl().rescanPresetFile(folder.wide("User/B"), "New", ".kpz"), 8);
    EXPECT_EQ(impl().rescanPresetFile(folder.wide("User/B"), "._New", ".kpz"), std::nullopt);
    // Here the caller supplies the presetID. The file already has row 8, yet a second row is
    // written under 20, as the query below shows.
    EXPECT_EQ(impl().scanFileInRoot(added, 20), 20);
    EXPECT_EQ(column("SELECT presetID || ' ' || path FROM presets WHERE name='New' ORDER BY presetID;"),
              (std::vector<std::string>{"8 \\User\\B", "20 \\User\\B"}));
}

// While a full rescan writes its rows, a pasted or duplicated file's row may not be written:
// no presetID comes back, so the copy's favourite mark lands on no other row.
TEST_F(Edits, AFileWhoseRowCannotBeWrittenGivesNoPresetID)
{
    installScan();
    write("Local/A/Copy.kpz", kNative);
    AM_Sqlite::exec(db(), "PRAGMA busy_timeout=20"); // two seconds in use
    // A second connection stands in for the full rescan. BEGIN IMMEDIATE takes the write lock at
    // once, before a row is written, so the library's own write finds the database busy.
    auto other = AM_Sqlite::open_database(folder.file("lib.presetsdb"));
    AM_Sqlite::exec(other, "BEGIN IMMEDIATE;");
    TestLogCapture log;
    EXPECT_EQ(impl().rescanPresetFile(folder.wide("Local/A"), "Copy", ".kpz"), std::nullopt);
    EXPECT_EQ(log.countContaining("could not be saved"), 1);
    // The lock is released first; the empty table then shows that nothing was written late.
    AM_Sqlite::exec(other, "COMMIT;");
    EXPECT_EQ(rows(), std::vector<std::string>{});
}
