/*
 * Checks how a preset's tags and marks are added, replaced, counted and deleted in the tagMap
 * table, and how tag groups and tags get their own rows. The fixture adds its groups to the
 * in-memory description and its presets to the database, because Database::Impl needs both: the
 * description says which group a tag ID belongs to, tagMap says which preset carries it. The tests
 * seed tagMap by plain SQL, call Impl, then read back the rows and often the change count, which
 * shows whether a call counted as a change. The last test does without the fixture and runs the
 * row functions on two tables it creates itself.
 */
#include <gtest/gtest.h>

#include "PresetsTestSupport.h"
#include "presets/tags/AM_TagsRows.h"
#include "support/LogCapture.h"

using AM_Presets::Database;

namespace
{
// Tag IDs run on from firstTag without gaps, so group(2, "Bass", 1, 20000, 12) holds 20000 to
// 20011, named "Bass 0" to "Bass 11". An empty parent makes the group top-level.
std::unique_ptr<AM_Tags::TagGroup> group(std::int64_t id, const std::string& name,
                                         std::optional<std::int64_t> parent, std::int64_t firstTag,
                                         int tagCount)
{
    auto g = std::make_unique<AM_Tags::TagGroup>();
    g->id = id;
    g->name = name;
    g->parentID = parent;
    for (int i = 0; i < tagCount; ++i)
        g->addTag({firstTag + i, name + " " + std::to_string(i), {}});
    return g;
}

// An open library with presets 1 and 2 and a vocabulary of four marks, "Categories" with two
// sub-groups of twelve tags each, and a top-level group.
class TagEdits : public testing::Test
{
protected:
    TagEdits() : library(folder.wide("lib.presetsdb"))
    {
        writeTagsDatabase(folder.file("t.tagsdb"), 0);
        library.impl->open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
        // Favourites has to stay the first group, since one test removes it by erasing begin().
        // Its four tags have the IDs 0 to 3, which are also the mark numbers.
        auto& groups = impl().tagsDescription().groups;
        groups.push_back(group(0, "Favourites", std::nullopt, 0, 4));
        groups.push_back(group(1, "Categories", std::nullopt, 10000, 1));
        groups.push_back(group(2, "Bass", 1, 20000, 12));
        groups.push_back(group(3, "Lead", 1, 30000, 12));
        groups.push_back(group(4, "Character", std::nullopt, 40000, 3));
        AM_Sqlite::exec(db(), "INSERT INTO presets VALUES(1, 'A', 1, '\\Local', 0, '', '', '', ''),"
                              "(2, 'B', 1, '\\Local', 0, '', '', '', '');");
    }
    Database::Impl& impl() { return *library.impl; }
    const AM_Sqlite::database& db() { return impl().database(); }
    // The rows come back as text in tagID order, so expectations don't depend on the order of
    // insertion, and a mark (0 to 3) stands before any tag of the other groups.
    std::vector<std::string> tagsOf(std::int64_t presetID)
    {
        return textColumn(db(), "SELECT tagID FROM tagMap WHERE presetID=" + std::to_string(presetID) +
                                    " ORDER BY tagID;");
    }
    // Writes straight to tagMap, past the checks in Impl: no limit applies, duplicates are
    // possible and the change count stays as it is.
    void give(std::int64_t presetID, std::initializer_list<std::int64_t> tags)
    {
        for (auto t : tags)
            AM_Sqlite::exec(db(), "INSERT INTO tagMap VALUES(" + std::to_string(presetID) + ", " +
                                      std::to_string(t) + ");");
    }

    // Must be declared before the library, which takes its path from this folder while being
    // constructed. It is also destroyed after the library, so the directory outlives the open
    // database.
    TempFolder folder;
    Database library;
};

TEST_F(TagEdits, SetPresetTagInRangeKeepsOneMark)
{
    struct Case
    {
        const char* name;
        std::optional<std::int64_t> before;
        std::int32_t index;
        std::vector<std::string> after;
        // The expected change count after the call, counted from the zero that each round sets.
        // Replacing one mark by another counts once, not once for the delete and once for the
        // insert.
        std::int64_t bumps;
    };
    // Index -1 removes the mark, and removing one that isn't there counts as no change. Index 0 is
    // a mark like the others. Index 4 lies just past the last of the four marks, so the call
    // leaves mark 1 in place.
    const Case cases[] = {
        {"oneToThree", 1, 3, {"3", "40001"}, 1},
        {"noneToThree", std::nullopt, 3, {"3", "40001"}, 1},
        {"remove", 2, -1, {"40001"}, 1},
        {"removeNone", std::nullopt, -1, {"40001"}, 0},
        {"junk", std::nullopt, 0, {"0", "40001"}, 1},
        {"markToJunk", 1, 0, {"0", "40001"}, 1},
        {"outOfRange", 1, 4, {"1", "40001"}, 0},
    };
    for (const auto& c : cases)
    {
        // Each case starts from no rows and a count of zero; without the reset the bumps of
        // earlier cases would add up. Tag 40001 and the mark of preset 2 are there to show that
        // the call touches neither other tags nor other presets.
        AM_Sqlite::exec(db(), "DELETE FROM tagMap; UPDATE globals SET dbcc=0;");
        give(1, {40001});
        give(2, {2});
        if (c.before) give(1, {*c.before});
        impl().setPresetTagInRange(1, c.index);
        EXPECT_EQ(tagsOf(1), c.after) << c.name;
        EXPECT_EQ(tagsOf(2), std::vector<std::string>{"2"}) << c.name;
        EXPECT_EQ(impl().getChangeCount(), c.bumps) << c.name;
        const auto mark = impl().getPresetTagInRange(1);
        // Two remaining rows mean a mark plus 40001, and the mark sorts first. With one row only
        // the tag is left, so the getter must give no value rather than 0, which is a valid mark.
        if (c.after.size() == 2)
            EXPECT_EQ(mark, std::stoi(c.after[0])) << c.name;
        else
            EXPECT_FALSE(mark) << c.name;
    }
}

TEST_F(TagEdits, WithoutAFavouritesGroupMarksAreLeftAlone)
{
    give(1, {2});
    // Drops Favourites from the description while the row for mark 2 stays in tagMap. Without the
    // group there is no range of marks, so the setter writes nothing and the getter finds none.
    impl().tagsDescription().groups.erase(impl().tagsDescription().groups.begin());
    impl().setPresetTagInRange(1, 3);
    EXPECT_EQ(tagsOf(1), std::vector<std::string>{"2"});
    EXPECT_FALSE(impl().getPresetTagInRange(1));
}

TEST_F(TagEdits, AddPresetTagStopsAtTenCategoryTags)
{
    // Ten tags spread over both sub-groups of "Categories".
    give(1, {20000, 20001, 20002, 20003, 20004, 30000, 30001, 30002, 30003, 30004, 2});
    // The ten tags are five from Bass and five from Lead, so the limit counts both sub-groups
    // together. Mark 2 doesn't count towards it.
    EXPECT_FALSE(impl().addPresetTag(1, 20005));
    EXPECT_FALSE(impl().addPresetTag(1, 30011));
    EXPECT_TRUE(impl().addPresetTag(1, 40000)); // a top-level group has no limit
    // 10000 sits in "Categories" itself, which has no parent, so it is accepted although the
    // sub-groups are full. The total is then 11 seeded rows plus 2 added, which makes 13.
    EXPECT_TRUE(impl().addPresetTag(1, 10000));
    EXPECT_EQ(tagsOf(1).size(), 13u);
    // Nine leave room for one more.
    give(2, {20000, 20001, 20002, 20003, 20004, 20005, 20006, 20007, 20008});
    EXPECT_TRUE(impl().addPresetTag(2, 30000));
    EXPECT_FALSE(impl().addPresetTag(2, 30001));
    // No group has a tag -1.
    EXPECT_FALSE(impl().addPresetTag(2, -1));
}

// addPresetTag treats a tag that is already there as success, without a second row or a second
// bump. tagsNoCheck inserts what it is given, duplicates included, and doesn't raise the change
// count, so a caller has to see to both. An empty list succeeds too.
TEST_F(TagEdits, AddingATagTwiceKeepsOneRowButTagsNoCheckDoesNot)
{
    EXPECT_TRUE(impl().addPresetTag(1, 40000));
    EXPECT_TRUE(impl().addPresetTag(1, 40000));
    EXPECT_EQ(tagsOf(1), std::vector<std::string>{"40000"});
    EXPECT_EQ(impl().getChangeCount(), 1);
    EXPECT_TRUE(impl().tagsNoCheck(2, {40001, 40001}));
    EXPECT_EQ(tagsOf(2), (std::vector<std::string>{"40001", "40001"}));
    EXPECT_TRUE(impl().tagsNoCheck(2, {}));
    EXPECT_EQ(impl().getChangeCount(), 1);
    EXPECT_TRUE(impl().hasPresetTag(2, 40001));
    EXPECT_FALSE(impl().hasPresetTag(1, 40001));
}

TEST_F(TagEdits, RangeDeletesIncludeBothBounds)
{
    give(1, {3, 9999, 10000, 15000, 19999, 20000});
    EXPECT_TRUE(impl().deletePresetTagsInRange(1, 10000, 19999));
    EXPECT_EQ(tagsOf(1), (std::vector<std::string>{"3", "9999", "20000"}));
    // Of the three rows left, 3 and 9999 aren't counted and only 20000 is.
    EXPECT_EQ(impl().countPresetTags(1), 1);
    EXPECT_TRUE(impl().deletePresetTag(1, 20000));
    EXPECT_EQ(impl().countPresetTags(1), 0); // marks are not tags
    EXPECT_EQ(impl().getChangeCount(), 2);
}

// With tagMap gone the statements fail, yet no exception reaches the caller: the results are
// false, 0 or no value. A caller can't tell an error from an ordinary "no" by the result alone,
// only by the log.
TEST_F(TagEdits, SqliteFailuresAreLoggedAndGiveTheNeutralValue)
{
    AM_Sqlite::exec(db(), "DROP TABLE tagMap;");
    TestLogCapture log;
    EXPECT_FALSE(impl().hasPresetTag(1, 2));
    EXPECT_FALSE(impl().addPresetTag(1, 40000));
    EXPECT_FALSE(impl().deletePresetTag(1, 2));
    EXPECT_EQ(impl().countPresetTags(1), 0);
    EXPECT_FALSE(impl().getPresetTagInRange(1));
    impl().setPresetTagInRange(1, 1);
    EXPECT_FALSE(impl().tagsNoCheck(1, {2}));
    // Seven calls were made; six log one line each and addPresetTag logs two, which gives 8.
    EXPECT_EQ(log.countContaining("sqlite error:"), 8); // addPresetTag logs its check and its insert
    EXPECT_EQ(log.countContaining("Database::Impl::tagsNoCheck - sqlite error:"), 1);
}

TEST(TagRows, GroupsAndTagsAreWrittenAndFound)
{
    TempFolder folder;
    auto db = AM_Sqlite::open_database(folder.file("t.tagsdb"));
    AM_Sqlite::exec(db, "CREATE TABLE tagGroups(tagGroupID INT, name TEXT, mode INT, parentID INT, alt TEXT);"
                        "CREATE TABLE tags(tagID INT, name TEXT, tagGroupID INT, alt TEXT);");
    AM_Tags::insertTagGroup(db, 1, "Categories", 0, std::nullopt, std::nullopt);
    AM_Tags::insertTagGroup(db, 2, "Bass", 0, 1, "Low End");
    AM_Tags::insertTag(db, 20000, "Sub", 2, std::nullopt);
    EXPECT_EQ(AM_Tags::findTagGroupID(db, nullptr, "Categories", std::nullopt), 1);
    EXPECT_EQ(AM_Tags::findTagGroupID(db, nullptr, "Bass", 1), 2);
    // An empty parent means "top-level", not "any parent", so Bass, which lies below group 1,
    // isn't found.
    EXPECT_FALSE(AM_Tags::findTagGroupID(db, nullptr, "Bass", std::nullopt));
    AM_Tags::Description description;
    description.groups.push_back(group(2, "Bass", 1, 20000, 1));
    description.groups.back()->altNames = {"Low End"};
    // With a description passed in, the alternative name leads to group 2, here even without
    // naming its parent 1.
    EXPECT_EQ(AM_Tags::findTagGroupID(db, &description, "Low End", std::nullopt), 2);
    EXPECT_EQ(AM_Tags::findTagID(db, "Sub", 2), 20000);
    EXPECT_FALSE(AM_Tags::findTagID(db, "Sub", 1));
    // Empty optionals must be stored as SQL NULL, not as 0 or an empty text. Only Categories has
    // neither parent nor alternative name, hence 1.
    EXPECT_EQ(
        AM_Sqlite::query_int64(db, "SELECT count(*) FROM tagGroups WHERE parentID IS NULL AND alt IS NULL;"),
        1);
}

} // namespace
