/*
 * Checks how a tag list and an NKS map become a tags database, and how AM_Tags::Description reads
 * it back and answers look-ups by ID, by name and through the NKS mapping. The fixture builds the
 * database afresh for each test. Two tests stand outside it: one loads a hand-written database
 * with fewer columns, the other lets a library's own opening do the work. Tag IDs expected here
 * are the group ID times 10000 plus an offset, so 20001 belongs to group 2.
 */
#include "presets/tags/AM_TagsDescription.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <strings.h>

#include "AM_Files/NKS_Data.h"
#include "AM_Files/NKS_PresetConverter.h"
#include "presets/library/AM_PresetsTagsSteps.h"
#include "presets/tags/AM_TagsDatabase.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "tests/presets/PresetsTestSupport.h"

namespace
{
namespace fs = std::filesystem;

// Returns zero for equal text, as strcmp does, so findTags can take it in place of its default,
// case-sensitive comparison.
int caseless(const char* a, const char* b) { return strcasecmp(a, b); }

// The fixture tag list and NKS map built into a tags database and read back as a library does.
class TagsDescription : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path data = fs::path(SARVO_TEST_DATA) / "tags";
        fs::copy_file(data / "SarvoPro_Presets.tags", folder.path / "SarvoPro_Presets.tags");
        fs::copy_file(data / "SarvoPro.nksmap", folder.path / "SarvoPro.nksmap");
        // The order matters from here: the database must exist before it is attached, and load is
        // given only the connection, so the tags must already be attached to it.
        AM_Tags::createTagsDatabase(folder.wide("SarvoPro_Presets.tagsdb"), folder.wide("SarvoPro_Presets.tags"),
                                    folder.wide("SarvoPro.nksmap"));
        db = AM_Sqlite::open_database(folder.file("lib.presetsdb"));
        AM_Sqlite::attach_database(db, folder.wide("SarvoPro_Presets.tagsdb"), "tagsDB");
        description.load(db);
    }
    // The name must be a group of the fixture's list, because the look-up result is dereferenced
    // at once.
    const AM_Tags::TagGroup& group(const char* name) { return *description.findGroupByName(name); }

    // Declared first so that it is destroyed last, after the description and the connection to
    // files inside it.
    TempFolder folder;
    AM_Sqlite::database db;
    AM_Tags::Description description;
};

TEST_F(TagsDescription, LoadsGroupsTagsAndSettings)
{
    ASSERT_EQ(description.groups.size(), 6u);
    EXPECT_EQ(description.nksKind, 0);
    EXPECT_EQ(description.nksVersion, 1);
    EXPECT_TRUE(description.displaysGroups);
    const auto& lead = group("Lead");
    EXPECT_EQ(lead.parentID, std::optional<std::int64_t>(1));
    EXPECT_EQ(lead.altNames, std::vector<std::string>{"Leads"});
    EXPECT_EQ(lead.firstTagID, 30000);
    EXPECT_EQ(lead.lastTagID, 30002);
    EXPECT_EQ(group("Features").displayName, "Features");
    EXPECT_EQ(description.getChildCount(group("Categories")), 2u);
    EXPECT_EQ(description.getChildCount(group("Features")), 3u);
    EXPECT_NE(description.nksMapping, nullptr);
}

TEST_F(TagsDescription, NamesById)
{
    struct Case
    {
        std::int64_t id;
        std::int32_t style;
        const char* name;
    };
    // Tag 20000 bears its group's name and comes back as "Bass", not "Bass:Bass"; 50000 gets no
    // prefix although it belongs to Character. IDs that no tag has, 9999 and 60000, give an empty
    // name.
    for (const Case& c : {Case{20000, AM_Tags::kQualified, "Bass"}, Case{20001, AM_Tags::kQualified, "Bass:Sub Bass"},
                          Case{20001, AM_Tags::kPlain, "Sub Bass"}, Case{20001, AM_Tags::kAlternative, "Sub"},
                          Case{50000, AM_Tags::kQualified, "Bright"}, Case{3, AM_Tags::kPlain, "Favourite 3"},
                          Case{9999, AM_Tags::kPlain, ""}, Case{60000, AM_Tags::kQualified, ""}})
        EXPECT_EQ(description.getTagName(c.id, c.style), c.name) << c.id << " " << c.style;
    EXPECT_EQ(description.getTagNamesText({20000, 20001, 50001}), "Bass, Bass:Sub Bass, Warm");
    EXPECT_EQ(description.getTagNamesText({}), "");
    EXPECT_EQ(group("Bass").qualifiedTag(20002).name, "Bass:Synth Bass");
    EXPECT_EQ(group("Bass").qualifiedTag(50000).id, -1);
}

TEST_F(TagsDescription, FindTags)
{
    struct Case
    {
        const char* spec;
        std::vector<std::int64_t> ids;
    };
    // A spec is a tag, group:tag or parent:group:tag, and the tag may be an alternative name, as
    // in "Bass:Sub". A bare name collects matches across groups, hence two IDs for "Showcase". A
    // wrong parent, a fourth part or empty text finds nothing, while "Bass:" finds 20000, the tag
    // named after the group.
    for (const Case& c : {Case{"Showcase", {30002, 50002}}, Case{"Hell", {50000}}, Case{"Bass:Sub", {20001}},
                          Case{"Category:Lead:Mono Lead", {30001}}, Case{"Cat:Bass:Synth Bass", {20002}},
                          Case{"Genre:Bass:Sub", {}}, Case{"a:b:c:d", {}}, Case{"", {}}, Case{"Nothing", {}},
                          Case{"Bass:", {20000}}})
        EXPECT_EQ(description.findTags(c.spec), c.ids) << c.spec;
    EXPECT_EQ(description.findTags("character:warm", caseless), std::vector<std::int64_t>{50001});
    EXPECT_TRUE(description.findTags("character:warm").empty());
}

// Tag 30002 in Lead and 50002 in Character are both named Showcase, so the call logs the count and
// returns nothing rather than picking one.
TEST_F(TagsDescription, TwoShowcaseTagsGiveNone)
{
    TestLogCapture log;
    EXPECT_EQ(description.getShowcaseTagID(), std::nullopt);
    EXPECT_EQ(log.countEqual("ERROR[AM_Tags::Description::getShowcaseTagID]: Multiple Tags with Name 'Showcase' "
                             "found (count:2)."),
              1);
}

// Results are sorted by ID, repeated names appear once and unknown ones are dropped: Lead:Showcase
// opens the text but ends up last as 30002, and Nope leaves no trace.
TEST_F(TagsDescription, ParseTagList)
{
    // A group with sub-groups resolves sub-categories alone and qualified tags.
    EXPECT_EQ(description.parseTagList("Lead:Showcase, Bass, Leads:Mono Lead, Bass, Bass:Sub, Nope", group("Categories")),
              (std::vector<std::int64_t>{20000, 20001, 30001, 30002}));
    EXPECT_EQ(description.parseTagList(" Warm ,Hell,Warm,", group("Character")),
              (std::vector<std::int64_t>{50000, 50001}));
    EXPECT_TRUE(description.parseTagList("", group("Character")).empty());
}

TEST_F(TagsDescription, PresetTagsOfGroup)
{
    // Keys are group IDs, values the preset's tag IDs in that group. Group 1 has no entry, so its
    // result is gathered from its sub-groups 2 and 3. Group 5 is read directly and keeps the
    // stored order, 50001 before 50000.
    const std::map<std::int64_t, std::vector<std::int64_t>> tagMap{{2, {20001}}, {3, {30000}}, {5, {50001, 50000}}};
    const auto categories = description.getPresetTagsOfGroup(1, tagMap);
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].name, "Bass:Sub Bass");
    // The full group:tag form is kept here even when both names are equal, unlike getTagName's
    // plain "Bass" for 20000.
    EXPECT_EQ(categories[1].name, "Lead:Lead");
    const auto character = description.getPresetTagsOfGroup(5, tagMap);
    ASSERT_EQ(character.size(), 2u);
    EXPECT_EQ(character[0].name, "Warm");
    EXPECT_EQ(character[1].altNames, std::vector<std::string>{"Hell"});
    EXPECT_TRUE(description.getPresetTagsOfGroup(4, tagMap).empty());
}

TEST_F(TagsDescription, MappingFromTheMap)
{
    const NKS_Mapping& map = *description.nksMapping;
    const auto& names = description.vocabulary();
    using Types = NKS_Mapping::Types;
    // Predefined entries have their own getters and are not part of what mapTypes returns; the
    // converter adds them to its result.
    EXPECT_EQ(map.getPreDefinedTypes(), (Types{{"Synth Misc", "Classic"}}));
    EXPECT_EQ(map.getPreDefinedModes(), std::vector<std::string>{"Synthetic"});
    // Alternative names map like the canonical ones.
    EXPECT_EQ(map.mapTypes({"Bass", "Sub"}, {}, {}, names), (Types{{"Bass", "Synth"}}));
    EXPECT_EQ(map.mapTypes({"Bass", "Sub Bass"}, {}, {}, names), (Types{{"Bass", "Synth"}}));
    EXPECT_EQ(map.mapCategoryModes({"Bass", "Sub"}, {}, {}, names), std::vector<std::string>{"Sub"});
    // "Mono" among the features picks the mono map; otherwise the poly one.
    EXPECT_EQ(map.mapTypes({"Leads", "Mono Lead"}, {"Mono"}, {}, names), (Types{{"Synth Lead", "Classic Mono"}}));
    // The feature match is case-sensitive, so "mono" does not count as "Mono" and the poly map
    // applies.
    EXPECT_EQ(map.mapTypes({"Lead", "Mono Lead"}, {"mono"}, {}, names), (Types{{"Synth Lead", "Classic Poly"}}));
    EXPECT_EQ(map.mapFeatureModes("Arpeggiated", {}, {}, names), std::vector<std::string>{"Arpeggiated"});
    EXPECT_EQ(map.mapCharacterModes("Hell", {}, {}, names), std::vector<std::string>{"Bright"});
    EXPECT_TRUE(map.mapTypes({"Pad", "Warm"}, {}, {}, names).empty());
}

// An exported preset's NKS types and modes come from the library's own tag list and map.
TEST_F(TagsDescription, ConvertsAPresetThroughTheLibrarysMapping)
{
    // Lead is listed before Bass, yet the expected types are in alphabetical order, with the
    // predefined Synth Misc added. Mono only selects the mono map and adds no mode: Bright comes
    // from Hell, Sub from Bass:Sub, and Synthetic is predefined.
    const std::string text = "/*@Meta\nCategories:\n'Leads:Mono Lead, Bass:Sub'\nFeatures:\n'Mono'\n"
                             "Character:\n'Hell'\n*/\n";
    NKS_Data data;
    const NKS_PresetConverter::SoundInfoHeader header{"P", "ostra", "INST", {"SarvoPro"}};
    ASSERT_TRUE(NKS_PresetConverter::convert(&data, header, *description.nksMapping, text.data(),
                                             static_cast<std::uint32_t>(text.size()),
                                             description.vocabulary()));
    using Types = std::vector<std::vector<std::string>>;
    EXPECT_EQ(data.soundInfo.types,
              (Types{{"Bass", "Synth"}, {"Synth Lead", "Classic Mono"}, {"Synth Misc", "Classic"}}));
    EXPECT_EQ(data.soundInfo.modes, (std::vector<std::string>{"Bright", "Sub", "Synthetic"}));
}

TEST(TagsDescriptionFallbacks, OldDatabaseAndFavouritesOnly)
{
    TempFolder folder;
    {
        // The inner block ends the life of this writing connection before the file is attached to
        // the library's.
        auto tags = AM_Sqlite::open_database(folder.file("old.tagsdb"));
        // These tables lack the displaysGroups and NKSKind columns, so load reports the file as
        // out of date and still goes on, with version 1 and kind 0.
        AM_Sqlite::exec(tags, "CREATE TABLE tagGlobals(creation INT);INSERT INTO tagGlobals VALUES(1);"
                              "CREATE TABLE tagGroups(tagGroupID INTEGER,name TEXT,mode INTEGER,parentID INTEGER,alt "
                              "TEXT);CREATE TABLE tags(tagID INTEGER,name TEXT,tagGroupID INTEGER,alt TEXT);"
                              "INSERT INTO tagGroups VALUES(0,'Favourites',2,NULL,NULL);"
                              "INSERT INTO tags VALUES(0,'Junk',0,NULL),(1,'Favourite 1',0,' 1 / One ');");
    }
    auto db = AM_Sqlite::open_database(folder.file("lib.presetsdb"));
    AM_Sqlite::attach_database(db, folder.wide("old.tagsdb"), "tagsDB");
    TestLogCapture log;
    AM_Tags::Description d;
    d.load(db);
    EXPECT_EQ(log.countEqual("ERROR: .tagsdb file is out of date. The displaysGroups or NKSKind field is missing. "
                             "Delete the .tagsdb file."),
              1);
    EXPECT_EQ(d.nksVersion, 1);
    EXPECT_EQ(d.nksKind, 0);
    EXPECT_EQ(d.nksMapping, nullptr);
    EXPECT_EQ(d.getShowcaseTagID(), std::nullopt);
    // The stored text ' 1 / One ' is split at the slash and each part is trimmed.
    EXPECT_EQ(d.groups.at(0)->tags.at(1).altNames, (std::vector<std::string>{"1", "One"}));
}

// The library's opening builds the tags database and reads it when the tags steps are in.
TEST(TagsSteps, LibraryOpensWithTheTagVocabulary)
{
    TempFolder folder;
    const fs::path data = fs::path(SARVO_TEST_DATA) / "tags";
    fs::copy_file(data / "SarvoPro_Presets.tags", folder.path / "SarvoPro_Presets.tags");
    fs::copy_file(data / "SarvoPro.nksmap", folder.path / "SarvoPro.nksmap");
    AM_Presets::Database library(folder.wide("SarvoPro_Presets.presetsdb"));
    // The steps must be installed before open, which runs them. The test makes no tagsdb itself,
    // so the six groups can only come from that opening.
    AM_Presets::installTagsSteps(*library.impl);
    library.impl->open(folder.wide("SarvoPro_Presets.tags"), folder.wide("SarvoPro.nksmap"), false, false, false);
    EXPECT_EQ(library.impl->tagsDescription().groups.size(), 6u);
    EXPECT_EQ(library.impl->tagsDescription().getTagName(20001, AM_Tags::kQualified), "Bass:Sub Bass");
}

} // namespace
