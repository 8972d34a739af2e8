#include <fstream>

#include <gtest/gtest.h>

#include "PresetsTestSupport.h"
#include "support/LogCapture.h"

using AM_Presets::Database;

namespace
{

// An open library whose "Favourites" group holds ten tags (junk and nine marks).
class Favourites : public testing::Test
{
protected:
    Favourites() : library(folder.wide("lib.presetsdb"))
    {
        writeTagsDatabase(folder.file("t.tagsdb"), 0);
        library.impl->open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
        auto group = std::make_unique<AM_Tags::TagGroup>();
        group->name = "Favourites";
        for (int i = 0; i < 10; ++i)
            group->addTag({i, i == 0 ? "Junk" : "Favourite " + std::to_string(i), {}});
        impl().tagsDescription().groups.push_back(std::move(group));
    }
    Database::Impl& impl() { return *library.impl; }
    const AM_Sqlite::database& db() { return impl().database(); }
    void preset(std::int64_t id, const std::string& name, std::int64_t format, const std::string& path)
    {
        AM_Sqlite::statement insert(db(), "INSERT INTO presets VALUES(?, ?, ?, ?, 0, '', '', '', '');");
        insert.bind_int64(1, id);
        insert.bind_text(2, name);
        insert.bind_int64(3, format);
        insert.bind_text(4, path);
        insert.step();
    }
    void mark(std::int64_t id, std::int64_t tagID)
    {
        AM_Sqlite::exec(db(), "INSERT INTO tagMap VALUES(" + std::to_string(id) + ", " +
                                  std::to_string(tagID) + ");");
    }
    // "name:tagID" of every tag map row, by name.
    std::vector<std::string> marks()
    {
        return textColumn(db(),
                          "SELECT p.name || ':' || m.tagID FROM presets p JOIN tagMap m USING(presetID) "
                          "ORDER BY p.name, m.tagID;");
    }

    TempFolder folder;
    Database library;
};

TEST_F(Favourites, MarksComeBackOnlyForTheSameFolderNameAndFormat)
{
    preset(1, "Pad", 1, "\\Local\\Bass");
    preset(2, "Pad", 1, "\\User\\Bass");
    preset(3, "Lead", 1, "\\Local");
    preset(4, "Moved", 1, "\\Local");
    preset(5, "Renamed", 4, "\\Local");
    preset(6, "Case", 1, "\\Local");
    preset(7, "Kept", 1, "\\Local");
    mark(1, 2);
    mark(2, 3);
    mark(3, 0);
    mark(3, 40001); // a tag, which comes back from the file itself
    mark(4, 1);
    mark(5, 1);
    mark(6, 1);
    ASSERT_TRUE(impl().dumpFavourites(false));
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM favDump"), std::vector<std::string>{"6"});
    // Rows an older dump could hold: a mixed-separator path and a mark the group no longer has.
    AM_Sqlite::exec(db(),
                    "INSERT INTO favDump VALUES('\\Local/Bass', 'Kept', 1, 4), ('\\Local', 'Kept', 1, 150);");

    // What a full scan does between dump and restore: every preset again under a new ID.
    AM_Sqlite::exec(db(), "DELETE FROM presets; DELETE FROM tagMap;");
    preset(11, "Pad", 1, "\\User\\Bass");
    preset(12, "Pad", 1, "\\Local\\Bass");
    preset(13, "Lead", 1, "\\Local");
    preset(14, "Moved", 1, "\\Local\\Sub");
    preset(15, "Renamed2", 4, "\\Local");
    preset(16, "case", 1, "\\Local");
    preset(17, "Kept", 1, "\\Local\\Bass");
    impl().restoreFavourites(db(), false);
    impl().cleanFavouritesDump(db(), false);

    EXPECT_EQ(marks(), (std::vector<std::string>{"Kept:4", "Lead:0", "Pad:2", "Pad:3"}));
    EXPECT_EQ(textColumn(db(), "SELECT presetID FROM tagMap WHERE tagID=2"), std::vector<std::string>{"12"});
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM favDump"), std::vector<std::string>{"0"});

    // A second dump empties what a dead process may have left before copying again.
    AM_Sqlite::exec(db(), "INSERT INTO favDump VALUES('\\Gone', 'Old', 1, 1);");
    ASSERT_TRUE(impl().dumpFavourites(false));
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM favDump WHERE path='\\Gone'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM favDump"), std::vector<std::string>{"4"});
}

// The dump runs on the main thread and so on the main connection alone: a read the scan's
// connection holds open (a snapshot older than the last edit) neither refuses the dump's
// clean-up nor leaves the old rows beside the new ones.
TEST_F(Favourites, ADumpReplacesTheOldOneWhileTheScanConnectionReads)
{
    preset(1, "Pad", 1, "\\Local");
    mark(1, 2);
    ASSERT_TRUE(impl().dumpFavourites(false));
    AM_Sqlite::statement reading(impl().scanConnection(), "SELECT name FROM presets;");
    ASSERT_TRUE(reading.step());
    preset(2, "Lead", 1, "\\Local");
    mark(2, 3);
    TestLogCapture log;
    EXPECT_TRUE(impl().dumpFavourites(false));
    EXPECT_EQ(textColumn(db(), "SELECT name || ':' || tagID FROM favDump ORDER BY name;"),
              (std::vector<std::string>{"Lead:3", "Pad:2"}));
    EXPECT_EQ(log.countContaining("sqlite error:"), 0);
}

// Inside the scan's write: the presets the library holds get their marks as they are now;
// the rows of a dump made before the tables were rebuilt stay, for nothing else names them.
TEST_F(Favourites, ARefreshTakesTheCurrentMarksOfThePresetsHeldAndKeepsTheOthers)
{
    preset(1, "Pad", 1, "\\Local");
    preset(2, "Lead", 1, "\\Local");
    preset(3, "Bass", 1, "\\Local");
    mark(1, 2);
    mark(3, 1);
    ASSERT_TRUE(impl().dumpFavourites(false));
    AM_Sqlite::exec(db(), "INSERT INTO favDump VALUES('\\Gone', 'Old', 1, 1);");
    AM_Sqlite::exec(db(), "UPDATE tagMap SET tagID=3 WHERE presetID=1; DELETE FROM tagMap WHERE presetID=3;");
    mark(2, 0);
    mark(2, 40001);
    ASSERT_TRUE(impl().refreshFavouritesDump(db(), false));
    EXPECT_EQ(textColumn(db(), "SELECT path || ':' || name || ':' || tagID FROM favDump ORDER BY name;"),
              (std::vector<std::string>{"\\Local:Lead:0", "\\Gone:Old:1", "\\Local:Pad:3"}));

    AM_Sqlite::exec(db(), "DROP TABLE favDump;");
    ASSERT_TRUE(impl().refreshFavouritesDump(db(), false)) << "a library's first dump";
    EXPECT_EQ(textColumn(db(), "SELECT count(*) FROM favDump"), std::vector<std::string>{"2"});

    AM_Sqlite::exec(db(), "DROP TABLE favDump; CREATE TABLE favDump(x)");
    TestLogCapture log;
    EXPECT_FALSE(impl().refreshFavouritesDump(db(), false));
    EXPECT_EQ(log.countContaining("sqlite error:"), 1);
}

TEST_F(Favourites, DumpFailureIsLoggedAndFalse)
{
    AM_Sqlite::exec(db(), "CREATE TABLE favDump(x)"); // a table the dump's rows do not fit
    TestLogCapture log;
    EXPECT_FALSE(impl().dumpFavourites(false));
    EXPECT_EQ(log.countContaining("sqlite error:"), 1);
}

TEST_F(Favourites, OldMarkListsApplyByTokens)
{
    preset(1, "Pad", 1, "\\Local\\Bass");
    preset(2, "Pad", 1, "\\User\\Keys");
    preset(3, "Root", 1, "");
    preset(4, "Pad", 4, "\\Local\\Bass");
    preset(6, "Pad", 1, "\\Local\\Bas");
    struct Case
    {
        const char* label;
        std::string bytes;
        std::vector<std::string> marked; // "name:tagID"
        std::vector<std::string> logged;
    } cases[] = {
        {"folder then file, Local first",
         "\\Bass\\\nPad.kpz\n",
         {"Pad:1"},
         {"old favourite path: '\\Bass'", "old favourite file: 'Pad.kpz' found"}},
        {"falls back to User", "\\Keys\\\r\nPad.kpz\r\n", {"Pad:1"}, {}},
        {"the last byte is never part of a name",
         "\\Bass\\\nPad.kpz",
         {},
         {"old favourite file: 'Pad.kp' not found"}},
        {"unclosed folder token loses its last character", "\\Bass\nPad.kpz\n", {"Pad:1"}, {}},
        {"file before any folder needs an empty path", "Root.kpz\n", {"Root:1"}, {}},
        {"format from the extension", "\\Bass\\\nPad.fxp\n", {"Pad:1"}, {}},
        {"bytes outside printable ASCII split names",
         "\\Bass\\\nP\xC3\xA4"
         "d.kpz\n",
         {},
         {}},
    };
    for (const auto& c : cases)
    {
        AM_Sqlite::exec(db(), "DELETE FROM tagMap;");
        const auto list = folder.path / "Favourites.db.txt";
        std::ofstream(list, std::ios::binary) << c.bytes;
        TestLogCapture log;
        impl().restoreOldFavourites(db(), list.u16string(), 1, true);
        EXPECT_EQ(marks(), c.marked) << c.label;
        for (const auto& line : c.logged)
            EXPECT_EQ(log.countEqual(line), 1) << c.label << ": " << line;
        EXPECT_EQ(log.countContaining("restore old favourites in"), 1) << c.label;
    }
    // Which preset a found name marks, where two share name and format in other folders.
    AM_Sqlite::exec(db(), "DELETE FROM tagMap;");
    std::ofstream(folder.path / "Junk.db.txt", std::ios::binary) << "\\Keys\\\nPad.kpz\n";
    impl().restoreOldFavourites(db(), (folder.path / "Junk.db.txt").u16string(), 0, false);
    EXPECT_EQ(textColumn(db(), "SELECT presetID || ':' || tagID FROM tagMap"),
              std::vector<std::string>{"2:0"});

    // Not a regular file: nothing happens.
    std::filesystem::create_directory(folder.path / "Dir.db.txt");
    impl().restoreOldFavourites(db(), (folder.path / "Dir.db.txt").u16string(), 0, false);
    impl().restoreOldFavourites(db(), (folder.path / "missing.txt").u16string(), 0, false);
}

} // namespace
