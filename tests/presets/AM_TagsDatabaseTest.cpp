/*
 * Checks how a tag list and an NKS map are turned into a .tagsdb database, when that database is
 * rebuilt, and what remains when the input is broken or absent. The fixture tests copy input files
 * into a temporary folder, run the build and read the result back through a new connection as rows
 * joined into strings. File times decide whether a build does anything, so several tests shift
 * them on purpose. The later tests skip the file handling and call the map parser and its row
 * writers directly on a database that createTagTables has prepared. Errors are checked through the
 * captured log and the returned or logged counts.
 */
#include "presets/tags/AM_TagsDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "presets/tags/AM_NksMap.h"
#include "presets/tags/AM_TagsDescription.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "tests/presets/PresetsTestSupport.h"

namespace
{
namespace fs = std::filesystem;

const fs::path kData = fs::path(SARVO_TEST_DATA) / "tags";

// A product data folder with the fixtures copied in under the names a library uses.
class TagsDatabase : public ::testing::Test
{
protected:
    // Overwriting is allowed so that a test can swap the list under a name already in use, for
    // example a broken one for a good one.
    void copy(const std::string& fixture, const std::string& as)
    {
        fs::copy_file(kData / fixture, folder.path / as, fs::copy_options::overwrite_existing);
    }
    // The stem selects the list and the database, but the map name is fixed, so a test using
    // another stem still has to copy SarvoPro.nksmap.
    void build(const std::string& stem = "SarvoPro_Presets")
    {
        AM_Tags::createTagsDatabase(folder.wide(stem + ".tagsdb"), folder.wide(stem + ".tags"),
                                    folder.wide("SarvoPro.nksmap"));
    }
    // Opens a connection local to this call, so that no reader is held across a later build().
    std::vector<std::string> rows(const std::string& sql, const std::string& stem = "SarvoPro_Presets")
    {
        auto db = AM_Sqlite::open_database(folder.file(stem + ".tagsdb"));
        return textColumn(db, sql);
    }
    std::vector<std::string> tags(const std::string& stem = "SarvoPro_Presets")
    {
        // ifnull is needed because || with a NULL operand makes the whole result NULL; a missing
        // alt shows as "-".
        return rows("SELECT tagID||' '||name||' '||ifnull(alt,'-')||' '||tagGroupID FROM tags ORDER BY tagID;", stem);
    }
    std::vector<std::string> groups(const std::string& stem = "SarvoPro_Presets")
    {
        // Fields are id, name, mode, parent and alt: "3 Lead 0 1 Leads" is group 3 with mode 0,
        // below group 1, with the alt name Leads.
        return rows("SELECT tagGroupID||' '||name||' '||mode||' '||ifnull(parentID,'-')||' '||ifnull(alt,'-') FROM "
                    "tagGroups ORDER BY tagGroupID;",
                    stem);
    }
    // Fields are version, product, displaysGroups, NKSKind and NKSVersion. at(0) throws if the
    // table has no row, so an empty table fails the test instead of reading out of range.
    std::string globals(const std::string& stem = "SarvoPro_Presets")
    {
        return rows("SELECT version||' '||product||' '||displaysGroups||' '||NKSKind||' '||NKSVersion FROM tagGlobals;",
                    stem)
            .at(0);
    }
    std::int64_t creation(const std::string& stem = "SarvoPro_Presets")
    {
        return std::stoll(rows("SELECT creation FROM tagGlobals;", stem).at(0));
    }
    // Moves the file's time back from its present value. Used on the list before a build, it makes
    // the new database clearly newer, whatever the resolution of file times.
    void age(const std::string& name, int seconds)
    {
        const auto p = folder.path / name;
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(seconds));
    }

    TempFolder folder;
};

TEST_F(TagsDatabase, BuildsGroupsTagsAndMarksFromTheList)
{
    copy("SarvoPro_Presets.tags", "SarvoPro_Presets.tags");
    copy("SarvoPro.nksmap", "SarvoPro.nksmap");
    // The capture has to exist before build(), or the parser's summary line would be missed.
    TestLogCapture log;
    build();
    EXPECT_EQ(groups(), (std::vector<std::string>{"0 Favourites 0 - -", "1 Categories 0 - -", "2 Bass 0 1 -",
                                                  "3 Lead 0 1 Leads", "4 Features 0 - -", "5 Character 1 - -"}));
    // Ids start at the group id times 10000: Lead is group 3, so its tags are 30000, 30001 and
    // 30002. A category's first tag bears the category's own name, while Features and Character
    // have none. Showcase appears under 3 and 5, so a tag name may repeat across groups.
    EXPECT_EQ(tags(), (std::vector<std::string>{
                          "0 Junk - 0", "1 Favourite 1 1 0", "2 Favourite 2 2 0", "3 Favourite 3 3 0",
                          "4 Favourite 4 4 0", "5 Favourite 5 5 0", "6 Favourite 6 6 0", "7 Favourite 7 7 0",
                          "20000 Bass - 2", "20001 Sub Bass Sub 2", "20002 Synth Bass - 2", "30000 Lead Leads 3",
                          "30001 Mono Lead - 3", "30002 Showcase - 3", "40000 Mono - 4", "40001 Poly - 4",
                          "40002 Arpeggiated - 4", "50000 Bright Hell 5", "50001 Warm - 5", "50002 Showcase - 5"}));
    // The product is the stem without "_Presets"; kind and version come from the map.
    EXPECT_EQ(globals(), "1 SarvoPro 1 0 1");
    // The trailing blank in "Synth Misc " is an empty subtype; a NULL there would have wiped out
    // the whole string. There is no ORDER BY, so the expected order is the one in which SQLite
    // scans the table.
    EXPECT_EQ(rows("SELECT maptype||' '||category||' '||subcategory||' '||type||' '||subtype FROM NKSTypes;"),
              (std::vector<std::string>{"0 Bass Sub Bass Bass Synth", "0 Bass Synth Bass Synth Misc ",
                                        "2 Lead Mono Lead Synth Lead Classic Poly",
                                        "1 Lead Mono Lead Synth Lead Classic Mono"}));
    EXPECT_EQ(log.countContaining("parsed with 0 errors."), 1);
    // The .new file beside the database must be gone once the build has succeeded.
    EXPECT_FALSE(fs::exists(folder.path / "SarvoPro_Presets.tagsdb.new"));
}

TEST_F(TagsDatabase, HiddenCategoriesGetNoOwnNameTag)
{
    copy("Hidden_Presets.tags", "Hidden_Presets.tags");
    copy("SarvoPro.nksmap", "SarvoPro.nksmap");
    build("Hidden_Presets");
    // 20000 is Warm Pad, the first listed tag: without a name tag for the category, the numbering
    // starts directly with the list's own tags.
    EXPECT_EQ(tags("Hidden_Presets"), (std::vector<std::string>{"0 Junk - 0", "1 Favourite 1 1 0", "2 Favourite 2 2 0",
                                                                "20000 Warm Pad - 2", "20001 Glass Pad - 2"}));
    EXPECT_EQ(globals("Hidden_Presets"), "1 Hidden 0 0 1");
}

TEST_F(TagsDatabase, WithoutMapOnlyTheFavourites)
{
    // The tag list is not read without a map.
    copy("SarvoPro_Presets.tags", "SarvoPro_Presets.tags");
    build();
    // The fallback differs from a list build in more than size: the Favourites group has mode 2
    // instead of 0, and there is a single mark.
    EXPECT_EQ(groups(), (std::vector<std::string>{"0 Favourites 2 - -"}));
    EXPECT_EQ(tags(), (std::vector<std::string>{"0 Junk - 0", "1 Favourite 1 1 0"}));
    // Without a map the kind is 1 and the version 0, where the map in the first test gives 0 and
    // 1.
    EXPECT_EQ(globals(), "1 SarvoPro 1 1 0");
}

TEST_F(TagsDatabase, RebuiltOnlyWhenTheListIsNewer)
{
    copy("SarvoPro_Presets.tags", "SarvoPro_Presets.tags");
    copy("SarvoPro.nksmap", "SarvoPro.nksmap");
    // The list must be older than the database about to be built, or the second build() could
    // count it as newer and rebuild.
    age("SarvoPro_Presets.tags", 10);
    build();
    auto db = AM_Sqlite::open_database(folder.file("SarvoPro_Presets.tagsdb"));
    // 5 serves as a marker: it survives as long as the database is left alone, and a rebuild
    // replaces it with a real stamp.
    AM_Sqlite::exec(db, "UPDATE tagGlobals SET creation=5;");
    // Releases the connection before the next build() works on the same file.
    db = {};
    // A newer database stays, also when the map changes.
    std::ofstream(folder.path / "SarvoPro.nksmap", std::ios::app) << "Mode, \"Dry\"\n";
    build();
    // The map has just been written to, yet the marker is still there, so the map's time alone
    // does not cause a rebuild.
    EXPECT_EQ(creation(), 5);
    // A touched list rebuilds it with a new stamp.
    fs::last_write_time(folder.path / "SarvoPro_Presets.tags", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    build();
    EXPECT_GT(creation(), 5);
    // Dry comes from the line appended earlier, so the rebuild reads the map again and picks up
    // changes that had been waiting.
    EXPECT_EQ(rows("SELECT mode FROM NKSPreDefinedModes;"), (std::vector<std::string>{"Synthetic", "Dry"}));
}

TEST_F(TagsDatabase, BrokenListKeepsThePreviousDatabase)
{
    copy("SarvoPro_Presets.tags", "SarvoPro_Presets.tags");
    copy("SarvoPro.nksmap", "SarvoPro.nksmap");
    age("SarvoPro_Presets.tags", 10);
    build();
    // Taken before the list is replaced, to compare the full tag rows and not just their number.
    const auto before = tags();
    copy("Broken_Presets.tags", "SarvoPro_Presets.tags");
    // The time is set ahead of the database so that a rebuild is really attempted; otherwise the
    // old tags would survive simply because nothing ran.
    fs::last_write_time(folder.path / "SarvoPro_Presets.tags", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    TestLogCapture log;
    build();
    EXPECT_EQ(tags(), before);
    // The one message names the database, the list and the reason, so a failed build can be traced
    // from the log alone.
    EXPECT_EQ(log.countContaining("ERROR(createTagsDatabase): '" + folder.file("SarvoPro_Presets.tagsdb") +
                                  "' not built from '" + folder.file("SarvoPro_Presets.tags") +
                                  "': tag list has tag-category with same name: Character"),
              1);
    EXPECT_FALSE(fs::exists(folder.path / "SarvoPro_Presets.tagsdb.new"));
}

TEST_F(TagsDatabase, BrokenListWithoutDatabaseLeavesFavouritesAndRetries)
{
    copy("Broken_Presets.tags", "SarvoPro_Presets.tags");
    copy("SarvoPro.nksmap", "SarvoPro.nksmap");
    // There is no earlier database to keep here, so the failed build leaves the same two tags as a
    // build without a map.
    build();
    EXPECT_EQ(tags(), (std::vector<std::string>{"0 Junk - 0", "1 Favourite 1 1 0"}));
    EXPECT_FALSE(fs::exists(folder.path / "SarvoPro_Presets.tagsdb.new"));
    // Mended list, same time: the fallback is dated before the list, so it is rebuilt.
    copy("SarvoPro_Presets.tags", "SarvoPro_Presets.tags");
    build();
    // 20 is the full list from the first test: Junk, 7 favourites and 3 tags in each of the four
    // groups Bass, Lead, Features and Character.
    EXPECT_EQ(tags().size(), 20u);
}

TEST_F(TagsDatabase, FavouriteCounts)
{
    // The second number is the rows in tags, not the marks asked for: 0 and 1 both give 2, 5 gives
    // 5, and 150 gives no more than 98. A file per count keeps the cases apart.
    for (const auto& [count, marks] : std::vector<std::pair<int, std::size_t>>{{0, 2}, {1, 2}, {5, 5}, {150, 98}})
    {
        auto db = AM_Sqlite::open_database(folder.file("f" + std::to_string(count) + ".tagsdb"));
        AM_Tags::createTagTables(db, "x");
        AM_Tags::createFavouriteTags(db, count);
        EXPECT_EQ(textColumn(db, "SELECT name FROM tags;").size(), marks) << count;
        // A stem without "_Presets" is stored as it is.
        EXPECT_EQ(textColumn(db, "SELECT product FROM tagGlobals;").at(0), "x");
    }
}

// The stem reaches SQL as a bound value: quotes in it are stored, never executed.
TEST_F(TagsDatabase, ProductStemIsBound)
{
    auto db = AM_Sqlite::open_database(folder.file("q.tagsdb"));
    AM_Tags::createTagTables(db, "Bob's', 0,0,0,0); DROP TABLE tags; --_Presets");
    // Just the closing "_Presets" is cut off; the quotes, the semicolon and the dashes before it
    // come back unchanged.
    EXPECT_EQ(textColumn(db, "SELECT product FROM tagGlobals;").at(0), "Bob's', 0,0,0,0); DROP TABLE tags; --");
    EXPECT_TRUE(AM_Sqlite::table_exists(db, "tags"));
}

struct MapCase
{
    const char* label;
    const char* text;
    // Complete log lines, each expected exactly once.
    std::vector<std::string> lines;
    // The total that the parser's closing summary must report.
    int errors;
};

class NksMapLines : public ::testing::TestWithParam<MapCase>
{
};

TEST_P(NksMapLines, LogsFaultyLines)
{
    TempFolder folder;
    auto db = AM_Sqlite::open_database(folder.file("m.tagsdb"));
    AM_Tags::createTagTables(db, "m");
    TestLogCapture log;
    AM_Tags::parseNksMapText(GetParam().text, "m.nksmap", db);
    for (const auto& line : GetParam().lines)
        EXPECT_EQ(log.countEqual(line), 1) << line;
    EXPECT_EQ(log.countEqual("nksmap file 'm.nksmap' parsed with " + std::to_string(GetParam().errors) + " errors."), 1);
    // Together with the loop above this rules out unlisted errors: the log may hold no more ERROR
    // lines than the case names. The summary line is not counted, as it has "errors" in lower
    // case.
    EXPECT_EQ(log.countContaining("ERROR"), GetParam().errors == 0 ? 0 : static_cast<int>(GetParam().lines.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Map, NksMapLines,
    ::testing::Values(
        MapCase{"comments_only", "// a\n\n   \n/ b\n", {}, 0},
        MapCase{"no_kind_or_version",
                "Mode, \"Dry\"\nMode, \"Wet\"\n",
                {"ERROR: NKSMap needs 'Synth' or 'FX' before map keywords.",
                 "ERROR: NKSMap needs 'NKSVersion=1.0' or 'NKSVersion=1.5' before map keywords.",
                 "ERROR(line 1): 'Dry' is not a correct predefinded NKS mode!",
                 "ERROR(line 2): 'Wet' is not a correct predefinded NKS mode!"},
                4},
        MapCase{"category_with_six_fields",
                "Synth\nNKSVersion=1.5\nCategory, \"a\", \"b\", \"Bass\", \"Synth\", \"x\"\n",
                {"ERROR(line 3): keyword Category expects 4 arguments."},
                1},
        MapCase{"application_in_synth",
                "Synth\nNKSVersion=1.5\nApplication, \"Arp\", \"Synth\"\n",
                {"ERROR(line 3): used keyword Application in an effect! use 'Feature' instead."},
                1},
        MapCase{"feature_in_effect",
                "FX\nNKSVersion=1.5\nFeature, \"Arp\", \"Synth\"\n",
                {"ERROR(line 3): used keyword Feature in an effect! use 'Application' instead."},
                1},
        MapCase{"crlf_numbering",
                "Synth\r\nNKSVersion=1.5\r\nNope, \"a\"\r\n",
                {"ERROR(line 5): keyword Nope not recognized."},
                1},
        MapCase{"mode_of_a_later_version",
                "Synth\nNKSVersion=1.5\nMode, \"Poly Aftertouch\"\nNKSVersion=2.0\nMode, \"Poly Aftertouch\"\n",
                {"ERROR(line 3): 'Poly Aftertouch' is not a correct predefinded NKS mode!"},
                1},
        MapCase{"wrong_type",
                "Synth\nNKSVersion=1.0\nCategory, \"Bass\", \"Sub\", \"Bass\", \"Synth\"\nType, \"Bass\", \"Sub\"\n",
                {"ERROR(3): 'Bass':'Synth' is not a correct NKS type! (mapped from 'Bass':'Sub')",
                 "ERROR(line 4):  'Bass':'Sub' is not a correct predefined NKS type!"},
                2},
        MapCase{"wrong_modes",
                "FX\nNKSVersion=1.5\nCharacter, \"Warm\", \"Airy\"\nCategoryMode, \"Bass\", \"Sub\", \"Nope\"\n"
                "Application, \"Arp\", \"Bassy\"\n",
                {"ERROR(line 3): 'Airy' is not a correct NKS mode! (mapped from character:'Warm')",
                 "ERROR(line 4): 'Nope' is not a correct NKS mode! (mapped from 'Bass':'Sub')",
                 "ERROR(line 5): 'Bassy' is not a correct NKS mode! (mapped from feature:'Arp')"},
                3},
        MapCase{"empty_argument",
                "Synth\nNKSVersion=1.5\nType, , \"Classic\"\nMode, \"Dry\"\n",
                {"ERROR(line 3): keyword Type has an empty argument."},
                1}),
    [](const auto& info) { return std::string(info.param.label); });

// A row the database refuses when it is stepped is one error of its writer, logged with
// SQLite's result code.
TEST(NksMapRows, ARefusedInsertLogsTheStepsResult)
{
    TempFolder folder;
    auto db = AM_Sqlite::open_database(folder.file("m.tagsdb"));
    AM_Tags::createTagTables(db, "m");
    // The triggers need existing tables, so they come after createTagTables. RAISE(ABORT) makes
    // the insert fail when it is stepped, not when it is prepared, with SQLITE_CONSTRAINT, which
    // is the 19 in the messages below.
    for (const char* table : {"NKSTypes", "NKSFeatureApplicationModes", "NKSCharacterModes",
                              "NKSCategoryModes", "NKSPreDefinedTypes", "NKSPreDefinedModes"})
        AM_Sqlite::exec(db, std::string("CREATE TRIGGER refuse") + table + " BEFORE INSERT ON " + table +
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TestLogCapture log;
    // Each writer gets a different line number as its first argument, so the log shows which call
    // wrote which message. The return value is the number of errors to add, here 1.
    EXPECT_EQ(AM_Tags::createTypeMap(3, {"a", "b", "Surround"}, db, 1, 0, 0), 1);
    // This writer logs as createFeatureOrApplicationMap, not under its own name.
    EXPECT_EQ(AM_Tags::createFeatureApplicationMap(4, {"Arp", "Synth"}, db, true, 0), 1);
    EXPECT_EQ(AM_Tags::createCharacterMap(5, {"Warm", "Synth"}, db, 1, 0), 1);
    EXPECT_EQ(AM_Tags::createCategoryModeMap(6, {"Bass", "Sub", "Synth"}, db, 1, 0), 1);
    EXPECT_EQ(AM_Tags::addPreDefinedType(7, {"Surround", ""}, db, 1, 0), 1);
    EXPECT_EQ(AM_Tags::addPreDefinedMode(8, "Synth", db, 1, 0), 1);
    for (const char* line : {"ERROR(line 3): createTypeMap - query returned 19",
                             "ERROR(line 4): createFeatureOrApplicationMap - query returned 19",
                             "ERROR(line 5): createCharacterMap - query returned 19",
                             "ERROR(line 6): createCategoryModeMap - query returned 19",
                             "ERROR(line 7): addPreDefinedType - query returned 19"})
        EXPECT_EQ(log.countEqual(line), 1) << line;
    // Matched as part of a line, unlike the five above, so further text around it is accepted.
    EXPECT_EQ(log.countContaining("ERROR(line 8): addPreDefinedMode - query returned 19"), 1);
    // The refusal is reported by the writer alone, with no second message containing "sqlite
    // error".
    EXPECT_EQ(log.countContaining("sqlite error"), 0);
}

TEST(NksMapRows, ArgumentsLoseOnlyTheirEdgesAndKindAndVersionAreStored)
{
    TempFolder folder;
    auto db = AM_Sqlite::open_database(folder.file("m.tagsdb"));
    AM_Tags::createTagTables(db, "m");
    // The first argument is \" Warm \"x\" in quotes: the outer pair is removed, while the blank
    // after the opening quote and the quote before x belong to the value.
    AM_Tags::parseNksMapText("FX\nNKSVersion=1.0\nCharacter, \" Warm \"x\", \"Synth\"\nCategory, \"a\", \"b\", "
                             "\"Surround\"\n",
                             "m", db);
    EXPECT_EQ(textColumn(db, "SELECT character||'|'||mode FROM NKSCharacterModes;"),
              (std::vector<std::string>{" Warm \"x|Synth"}));
    // Category has three arguments here, and the absent fourth is stored as empty text, not NULL.
    EXPECT_EQ(textColumn(db, "SELECT subtype FROM NKSTypes;"), (std::vector<std::string>{""}));
    // FX is stored as kind 1 and NKSVersion=1.0 as 0, which gives "10"; version 1.5 is stored as
    // 1.
    EXPECT_EQ(textColumn(db, "SELECT NKSKind||NKSVersion FROM tagGlobals;"), (std::vector<std::string>{"10"}));
    // Without header lines the product stays an effect with NKS 1.5.
    AM_Tags::createTagTables(db, "m");
    AM_Tags::parseNksMapText("// nothing\n", "m", db);
    // A single "11" shows that calling createTagTables again replaced the earlier row instead of
    // adding to it: the 0 from NKSVersion=1.0 is gone.
    EXPECT_EQ(textColumn(db, "SELECT NKSKind||NKSVersion FROM tagGlobals;"), (std::vector<std::string>{"11"}));
}

} // namespace
