#include "presets/library/AM_PresetParseDelegate.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace
{

// A tags database with Categories > Bass (own tag, Sub) and Character (Bright, Warm); the
// description knows one more Character tag, "Airy", and the alternative "Char".
class PresetParse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = AM_Sqlite::open_database(folder.file("t.tagsdb"));
        AM_Sqlite::exec(db, "CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,"
                            "mode INTEGER NOT NULL,parentID INTEGER,alt TEXT);"
                            "CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,"
                            "tagGroupID INTEGER NOT NULL,alt TEXT);"
                            "INSERT INTO tagGroups VALUES(1,'Categories',0,NULL,NULL),(2,'Bass',0,1,NULL),"
                            "(3,'Character',1,NULL,NULL);"
                            "INSERT INTO tags VALUES(20000,'Bass',2,NULL),(20001,'Sub',2,NULL),"
                            "(30000,'Bright',3,NULL),(30001,'Warm',3,NULL);");
        auto character = std::make_unique<AM_Tags::TagGroup>();
        character->id = 3;
        character->name = "Character";
        character->altNames = {"Char"};
        character->addTag({30002, "Airy", {}});
        description.groups.push_back(std::move(character));
        preset.fileName = "x.kpz";
        preset.storedFolder = "\\Local\\Bass";
    }

    bool parse(const std::string& text)
    {
        AM_Presets::PresetParseDelegate d(db, description, preset, tally);
        return AM_Parser::parseMeta(text, d);
    }

    TempFolder folder;
    AM_Sqlite::database db;
    AM_Tags::Description description;
    AM_Presets::ScannedPreset preset;
    AM_Presets::DroppedTagTally tally;
};

TEST_F(PresetParse, FillsFieldsAndResolvesTags)
{
    TestLogCapture log;
    EXPECT_TRUE(parse("/*@meta\nAuthor:\n'Ren\xE9 \\'R\\''\nDescription:\n'Low'\nUsage:\n'Wheel'\nBank:\n'[no Bank]'\n"
                      "Categories:\n'Bass:Sub, Nope'\nCharacter:\n'Bright, Airy, Bright, Fizzy'\nMood:\n'Dark'\n"
                      "Char:\n'Warm'\n*/"));
    EXPECT_EQ(preset.author, "Ren\xC3\xA9 'R'");
    EXPECT_EQ(preset.description, "Low");
    EXPECT_EQ(preset.usage, "Wheel");
    EXPECT_EQ(preset.bank, "");
    // Airy comes from the description; Warm through the group's alternative name.
    EXPECT_EQ(preset.tags, (std::vector<std::int64_t>{20001, 30000, 30002, 30001}));
    // A tag of a known group that the group lacks is tallied; one of an unknown key is not.
    EXPECT_EQ(tally.snapshot(), (std::map<std::string, std::int32_t>{{"Categories:Bass:Nope", 1},
                                                                      {"Character:Fizzy", 1}}));
    EXPECT_EQ(log.countEqual("[no bank] bank name found."), 1);
    EXPECT_EQ(log.countContaining("error: tag-category Mood not in definition file!"), 1);
    EXPECT_EQ(log.countEqual("Tag 'Character:Bright' found twice in meta data of '\\Local\\Bass/x.kpz'. Will merge "
                             "tags in database."),
              1);
}

TEST_F(PresetParse, NoAuthorMarkerAndUtf8Header)
{
    TestLogCapture log;
    EXPECT_TRUE(parse("/*@Meta\nAuthor:\n'[no Author]'\nBank:\n'Caf\xC3\xA9'\n*/"));
    EXPECT_EQ(preset.author, "");
    EXPECT_EQ(preset.bank, "Caf\xC3\xA9");
    EXPECT_EQ(log.countEqual("[unknown] author name found."), 1);
}

TEST_F(PresetParse, RefusedAndFailingBlocks)
{
    // A capital-letter marker is no marker: refused before anything is read.
    EXPECT_FALSE(parse("/*@META\nAuthor:\n'A'\n*/"));
    EXPECT_EQ(preset.author, "");
    EXPECT_THROW(parse("/*@Meta\nAuthor:\n'A'\nFavourites:\n4\n*/"), std::runtime_error);
    // What was read before the failure stays.
    EXPECT_EQ(preset.author, "A");
    tally.clear();
    EXPECT_TRUE(tally.snapshot().empty());
}

} // namespace
