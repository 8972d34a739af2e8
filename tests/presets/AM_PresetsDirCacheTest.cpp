/*
 * Checks how folder trees are kept in the dirCache table and how paths are converted between the
 * filesystem and the stored form. A tree is saved in preorder with one row per node, so row order
 * and level together give each node its parent. The DirectoryCache tests write rows by hand,
 * restore them and compare the shape, including damaged input and a write that fails halfway. The
 * StoredPaths tests register roots, each pairing a stored prefix with a directory, and convert
 * paths through them.
 */
#include <gtest/gtest.h>

#include "PresetsTestSupport.h"
#include "support/LogCapture.h"

using AM_Presets::Database;
using AM_Presets::DirectoryNode;

namespace
{
// One dirCache row: the depth, with 0 for the root, and the node's two paths in UTF-8.
struct Row
{
    std::int64_t level;
    std::string fsPath;
    std::string dbPath;
};

// The tree as rows: depth, then stored path, in preorder.
void flatten(const DirectoryNode& node, std::int64_t level,
             std::vector<std::pair<std::int64_t, std::string>>& out)
{
    // The node goes out before its children, which gives the same order as the rows in the table.
    out.emplace_back(level, AM_STD::wideToUtf8(node.dbPath));
    for (const auto& c : node.children)
        flatten(*c, level + 1, out);
}

// Turns a tree into a flat list, so that a whole tree can be compared in one expectation.
std::vector<std::pair<std::int64_t, std::string>> shape(const DirectoryNode& root)
{
    std::vector<std::pair<std::int64_t, std::string>> out;
    flatten(root, 0, out);
    return out;
}

class DirectoryCache : public testing::Test
{
protected:
    DirectoryCache() : library(folder.wide("lib.presetsdb")) {}

    Database::Impl& impl() { return *library.impl; }
    const AM_Sqlite::database& db() { return impl().database(); }
    // Replaces the table, so a test can call it repeatedly. The rows go in one by one in the given
    // order, because restoring depends on that order.
    void writeRows(const std::vector<Row>& rows)
    {
        AM_Sqlite::exec(db(), "DROP TABLE IF EXISTS dirCache; CREATE TABLE main.dirCache(level INTEGER NOT "
                              "NULL,fsPath TEXT NOT NULL,dbPath TEXT NOT NULL);");
        for (const auto& r : rows)
        {
            AM_Sqlite::statement s(db(), "INSERT INTO dirCache VALUES(?, ?, ?);");
            s.bind_int64(1, r.level);
            s.bind_text(2, r.fsPath);
            s.bind_text(3, r.dbPath);
            s.step();
        }
    }

    TempFolder folder;
    Database library;
};

TEST_F(DirectoryCache, RowsRebuildTheTreeAndTheTreeWritesTheSameRows)
{
    const std::vector<Row> rows = {{0, "\\", "\\"},
                                   {1, "/p/Presets", "\\Local"},
                                   {2, "/p/Presets/A", "\\Local\\A"},
                                   {3, "/p/Presets/A/B", "\\Local\\A\\B"},
                                   {1, "/p/User", "\\User"}};
    writeRows(rows);
    DirectoryNode root(u"\\", u"\\", u"\\");
    ASSERT_TRUE(AM_Presets::restoreDirCache(root, db(), false));
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->dbPath, u"\\Local");
    EXPECT_EQ(root.children[0]->fsPath, u"/p/Presets");
    EXPECT_EQ(root.children[0]->children.at(0)->children.at(0)->dbPath, u"\\Local\\A\\B");
    // The table has no column for the canonical path, so a restored node comes back without one.
    EXPECT_TRUE(root.children[0]->canonicalPath.empty());
    EXPECT_EQ(root.findChild("User"), root.children[1].get());
    EXPECT_EQ(root.findChild("Local")->findChild("A")->dbPath, u"\\Local\\A");
    // A child is found by its whole last component; the beginning of a name does not match.
    EXPECT_EQ(root.findChild("Loc"), nullptr);

    impl().updateDirCache(root, db(), false);
    std::vector<std::string> written;
    // Without ORDER BY, SQLite reads this plain table in rowid order, which is the order of
    // writing. The comparison below therefore checks the preorder too.
    AM_Sqlite::statement s(db(), "SELECT level, fsPath, dbPath FROM dirCache;");
    while (s.step())
        written.push_back(std::to_string(s.column_int64_or(0, -1)) + " " + s.column_text(1) + " " +
                          s.column_text(2));
    std::vector<std::string> expected;
    for (const auto& r : rows)
        expected.push_back(std::to_string(r.level) + " " + r.fsPath + " " + r.dbPath);
    EXPECT_EQ(written, expected);
}

TEST_F(DirectoryCache, LevelChangesFindTheirParents)
{
    struct Case
    {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::pair<std::int64_t, std::string>> tree;
    };
    // In the jump case the level 3 row follows a level 1 row, so \A\B\C becomes a child of \A at
    // depth 2. The level 1 row after it hangs from the root again.
    const Case cases[] = {
        // A jump of two levels goes only one step below the previous node.
        {"jump",
         {{0, "\\", "\\"}, {1, "a", "\\A"}, {3, "c", "\\A\\B\\C"}, {1, "d", "\\D"}},
         {{0, "\\"}, {1, "\\A"}, {2, "\\A\\B\\C"}, {1, "\\D"}}},
        // Back up two levels at once.
        {"up",
         {{0, "\\", "\\"}, {1, "a", "\\A"}, {2, "b", "\\A\\B"}, {3, "c", "\\A\\B\\C"}, {1, "d", "\\D"}},
         {{0, "\\"}, {1, "\\A"}, {2, "\\A\\B"}, {3, "\\A\\B\\C"}, {1, "\\D"}}},
        // Level-0 rows are skipped; the root keeps its own paths.
        {"rootRows", {{0, "\\", "\\"}, {0, "x", "\\X"}, {1, "a", "\\A"}}, {{0, "\\"}, {1, "\\A"}}},
    };
    for (const auto& c : cases)
    {
        writeRows(c.rows);
        DirectoryNode root(u"\\", u"\\", u"\\");
        // A child left from before must vanish, since restoring replaces the children instead of
        // adding to them.
        root.children.push_back(std::make_unique<DirectoryNode>(u"old", u"\\Old"));
        ASSERT_TRUE(AM_Presets::restoreDirCache(root, db(), false)) << c.name;
        EXPECT_EQ(shape(root), c.tree) << c.name;
    }
}

TEST_F(DirectoryCache, AnOldFormTableIsEmptiedAndNotLoaded)
{
    // Here the root row holds a real directory in fsPath, where the accepted form has a single
    // backslash.
    writeRows({{0, "C:\\Data\\Presets", "\\"}, {1, "C:\\Data\\Presets\\Local", "\\Local"}});
    TestLogCapture log;
    EXPECT_FALSE(impl().loadBrowserTree(false));
    // The rejected rows are removed as well, so the next load does not meet them again.
    EXPECT_EQ(AM_Sqlite::query_int64(db(), "SELECT count(*) FROM dirCache;"), 0);
    EXPECT_TRUE(impl().browserTree().root.children.empty());
    EXPECT_EQ(log.countContaining("directory cache"), 1);

    writeRows({{0, "\\", "\\"}, {1, "/p", "\\Local"}});
    EXPECT_TRUE(impl().loadBrowserTree(false));
    EXPECT_TRUE(impl().browserTree().valid);
    EXPECT_EQ(impl().browserTree().root.children.size(), 1u);
}

TEST_F(DirectoryCache, AFailedWriteKeepsTheOldRows)
{
    writeRows({{0, "\\", "\\"}, {1, "/p", "\\Local"}});
    // \User is written before \Bad, so the refusal comes when part of the new tree is already in
    // the table.
    AM_Sqlite::exec(db(),
                    "CREATE TRIGGER refuse BEFORE INSERT ON dirCache WHEN NEW.dbPath='\\Bad' BEGIN SELECT "
                    "RAISE(ABORT, 'refused'); END;");
    DirectoryNode root(u"\\", u"\\", u"\\");
    root.children.push_back(std::make_unique<DirectoryNode>(u"/q", u"\\User"));
    root.children.push_back(std::make_unique<DirectoryNode>(u"/b", u"\\Bad"));
    EXPECT_THROW(impl().updateDirCache(root, db(), false), AM_Sqlite::exceptions::constraint);
    EXPECT_EQ(textColumn(db(), "SELECT dbPath FROM dirCache;"), (std::vector<std::string>{"\\", "\\Local"}));
    // SQLite refuses BEGIN inside an open transaction, so this fails if updateDirCache left its
    // own one open after the error.
    EXPECT_NO_THROW(AM_Sqlite::exec(db(), "BEGIN TRANSACTION; END TRANSACTION;"));
}

TEST_F(DirectoryCache, ReloadRebuildsBothTrees)
{
    writeRows({{0, "\\", "\\"}, {1, "/p", "\\Local"}, {1, "/q", "\\User"}});
    // The browser tree and the scan tree are both filled from the same rows.
    impl().reloadFolderTrees();
    EXPECT_EQ(impl().browserTree().root.children.size(), 2u);
    EXPECT_EQ(impl().scanTree().root.children.size(), 2u);
    EXPECT_TRUE(impl().scanTree().valid);
}

TEST(DirectoryNode, CanonicalPathsAreFoundAnywhereBelow)
{
    DirectoryNode root(u"\\", u"\\", u"\\");
    // The third argument is the canonical path, which restored nodes lack and which the search
    // below compares.
    root.children.push_back(std::make_unique<DirectoryNode>(u"/p", u"\\Local", u"/real/p"));
    root.children[0]->children.push_back(
        std::make_unique<DirectoryNode>(u"/p/a", u"\\Local\\a", u"/real/p/a"));
    EXPECT_TRUE(root.containsCanonicalPath(u"/real/p/a"));
    // A trailing separator makes no difference to the match.
    EXPECT_TRUE(root.containsCanonicalPath(u"/real/p/a/"));
    EXPECT_FALSE(root.containsCanonicalPath(u"/real/p/b"));
}

class StoredPaths : public testing::Test
{
protected:
    StoredPaths() : library(folder.wide("lib.presetsdb"))
    {
        library.addRoot(u"\\Local", u"/data/Presets");
        // This root ends in a separator and the other does not; conversions must give the same
        // form for both.
        library.addRoot(u"\\User", u"/data/UserPresets/");
        library.addRoot(u"\\Local", u"/elsewhere"); // a stored root is added once
    }
    Database::Impl& impl() { return *library.impl; }

    TempFolder folder;
    Database library;
};

TEST_F(StoredPaths, ConvertBothWaysWithTheirOwnSeparators)
{
    struct Case
    {
        std::u16string fs;
        std::u16string stored;
    };
    // Apostrophes, brackets, * and ? are ordinary characters in these names and must come through
    // unchanged, not act as a pattern or end a string.
    const Case cases[] = {
        {u"/data/Presets", u"\\Local"},
        {u"/data/Presets/Bass/Soft", u"\\Local\\Bass\\Soft"},
        {u"/data/Presets/Bob's [old]", u"\\Local\\Bob's [old]"},
        {u"/data/Presets/a*b/c?", u"\\Local\\a*b\\c?"},
        {u"/data/UserPresets/Mine", u"\\User\\Mine"},
    };
    for (const auto& c : cases)
    {
        // For /data/Presets/Bass/Soft the root directory gives way to \Local, and the rest has its
        // separators turned, giving \Local\Bass\Soft.
        EXPECT_EQ(impl().toStoredPath(c.fs), c.stored) << AM_STD::wideToUtf8(c.fs);
        // The user root was given with a trailing separator; the round trip keeps it.
        const std::u16string back = impl().toFilesystemPath(c.stored);
        EXPECT_EQ(back, c.fs) << AM_STD::wideToUtf8(c.stored);
    }
}

TEST_F(StoredPaths, ARootClaimsOnlyWholeComponents)
{
    struct Case
    {
        std::u16string fs;
        std::u16string stored;
    };
    // "/data/Presets Backup" starts with the text of a root, but no separator follows that text,
    // so the root does not claim it. "/elsewhere" was offered for \Local when that root already
    // existed, so it never became one. A path without a root converts to an empty string.
    const Case cases[] = {
        {u"/data/Presets Backup/Bass", u""},
        {u"/data/PresetsX", u""},
        {u"/elsewhere/Bass", u""},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(impl().toStoredPath(c.fs), c.stored) << AM_STD::wideToUtf8(c.fs);
    // The same rule holds in the other direction: \Locals is not below \Local.
    EXPECT_EQ(impl().toFilesystemPath(u"\\Locals\\x"), u"");
    // For an unknown root, rootOf hands back the path it was given, so a caller cannot take a
    // non-empty answer as proof of a known root.
    EXPECT_EQ(impl().rootOf(u"\\Locals\\x"), u"\\Locals\\x");
    EXPECT_EQ(impl().rootOf(u"\\User\\x"), u"\\User");
    EXPECT_EQ(impl().rootDirectoryOf(u"\\Local\\x"), u"/data/Presets");
    EXPECT_EQ(impl().rootOf(u""), u"");
    EXPECT_EQ(impl().rootDirectoryOf(u""), u"");
    ASSERT_EQ(impl().roots().size(), 2u);
    // The first directory given for \Local stays in force.
    EXPECT_EQ(impl().roots()[0].rootDirectory, u"/data/Presets");
}

} // namespace
