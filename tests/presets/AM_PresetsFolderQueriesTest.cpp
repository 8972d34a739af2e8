/*
 * Checks the statements that list and count presets by folder, tag, junk mark and duplicate name.
 * The builders return SQL text with placeholders plus the values to bind; the tests compare that
 * text, then run it on a small library, lists through queryPresets and counts through queryInt.
 * Both kinds must agree on which presets a folder holds. The fixture's folder names are chosen so
 * that a wrongly escaped pattern picks up a neighbour, and the last test carries this over to text
 * search and deletion.
 */
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "platform/AM_LogicalCompare.h"
#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/search/AM_PresetsSearchItem.h"

using namespace AM_Presets;

namespace
{
// Sorting makes the comparison independent of row order. Repeated IDs are kept, so a join that
// returned a preset twice would fail the test.
std::vector<std::int64_t> idsOf(const std::vector<PresetInfo>& rows)
{
    std::vector<std::int64_t> ids;
    for (const auto& r : rows)
        ids.push_back(r.presetID);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Folders whose names a careless pattern would confuse with each other: brackets read as a
// character class, "*" as a wildcard, a quote ending the literal, and a prefix sibling.
class FolderQueries : public testing::Test, protected OpenLibrary
{
protected:
    FolderQueries()
    {
        add(1, "Pad", "\\Local\\A");
        add(2, "Pad", "\\Local\\B");
        add(3, "Pad", "\\User");
        add(4, "Lead", "\\Local");
        add(5, "Bass", "\\Local");
        add(6, "X", "\\Local\\Bob's [old]");
        // An unescaped "[old]" matches the single "o" here, so this row would wrongly turn up
        // under "\Local\Bob's [old]".
        add(7, "Y", "\\Local\\Bob's [old]\\Sub");
        add(8, "Z", "\\Local\\Bob's o\\Q");
        add(9, "S", "\\Local\\a*");
        add(10, "T", "\\Local\\ab");
        add(11, "U", "\\Localx");
        // Starts with "\Local" but is no part of it; a pattern without the separator would take it
        // in.
        add(12, "V", "\\Local\\abc\\Deep");
        tag(4, 10005);
        // Preset 5 is tagged and junk at once, so it tells queries with junk from those without.
        // Preset 1 has a mark and an ordinary tag, two tagMap rows that must still give one result
        // row.
        tag(5, 10005);
        tag(5, 0);
        tag(1, 2);
        tag(1, 20001);
    }
    std::vector<std::int64_t> list(const bound_sql& sql) { return idsOf(impl().queryPresets(sql)); }
    std::int32_t count(const bound_sql& sql) { return library.queryInt(sql); }
};
} // namespace

TEST_F(FolderQueries, TextsOfTheJunkRuleAndTheWholeTree)
{
    // The limit below 10000 keeps ordinary tags out of the join, so preset 1 with tags 2 and 20001
    // comes back once, with 2. It stands in the ON clause because in a WHERE it would drop the
    // presets without a mark.
    const std::string columns =
        "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT "
        "JOIN main.tagMap m ON m.presetID = p.presetID  AND m.tagID < 10000";
    EXPECT_EQ(queryPresetsWithTags({}, true).sql, columns + ";");
    EXPECT_EQ(queryPresetsWithTags({}, false).sql,
              columns + " WHERE p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0);");
    const bound_sql tagged = countPresets(10005, false, u"\\Local");
    EXPECT_EQ(
        tagged.sql,
        "SELECT COUNT(p.presetID) FROM main.presets p WHERE (p.path = ? OR p.path GLOB ?) "
        "AND p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=10005) AND p.presetID NOT IN "
        "(SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0);");
    // A folder needs two values: its own path for the presets directly in it, and the path with
    // "\*" for those below. The separator before the star is what keeps "\Localx" out.
    EXPECT_EQ(tagged.params, (std::vector<std::string>{"\\Local", "\\Local\\*"}));

    std::vector<std::string> params;
    // The tree's root needs no value of its own, so a fixed pattern is used and the parameter list
    // stays empty.
    EXPECT_EQ(folderCondition(u"\\", "p.path", params), "p.path GLOB '\\*'");
    EXPECT_TRUE(params.empty());
    EXPECT_EQ(folderCondition(u"\\Local\\Bob's [old]", "path", params), "(path = ? OR path GLOB ?)");
    // Just the pattern is escaped, each bracket wrapped in a class of its own: "[" becomes "[[]"
    // and "]" becomes "[]]". The first value is compared with "=" and must stay as it is.
    EXPECT_EQ(params, (std::vector<std::string>{"\\Local\\Bob's [old]", "\\Local\\Bob's [[]old[]]\\*"}));

    const bound_sql inFolder = countPresetInFolder(7, u"\\User");
    // The presetID is a number and is written into the text; the folder, which can hold any
    // characters, is bound.
    EXPECT_EQ(inFolder.sql,
              "SELECT COUNT(*) FROM main.presets p WHERE p.presetID = 7 AND (p.path = ? OR p.path GLOB ?);");
    EXPECT_EQ(inFolder.params, (std::vector<std::string>{"\\User", "\\User\\*"}));
    // A condition's own values come before the folder's, as its placeholders do.
    EXPECT_EQ(countPresetsWithTags({"p.name=?", {"Pad"}}, true, u"\\User").params,
              (std::vector<std::string>{"Pad", "\\User", "\\User\\*"}));
}

TEST_F(FolderQueries, FoldersSelectTheirOwnSubtreeOnly)
{
    struct Case
    {
        const char16_t* folder;
        std::vector<std::int64_t> ids;
    };
    // "\Local" leaves out 3 in "\User" and 11 in "\Localx". "\Local\a*" finds 9 but neither 10 nor
    // 12, and "\Local\ab" does not reach into "\Local\abc".
    const Case cases[] = {
        {u"\\", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {u"\\Local", {1, 2, 4, 5, 6, 7, 8, 9, 10, 12}},
        {u"\\Local\\Bob's [old]", {6, 7}},
        {u"\\Local\\a*", {9}},
        {u"\\Local\\ab", {10}},
        {u"\\Nowhere", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(AM_STD::wideToUtf8(c.folder));
        EXPECT_EQ(list(queryPresetsWithTags({}, true, c.folder)), c.ids);
        // List and count are built separately, so they are held to the same folder rule here.
        EXPECT_EQ(count(countPresetsWithTags({}, true, c.folder)), static_cast<std::int32_t>(c.ids.size()));
    }
}

TEST_F(FolderQueries, TagsMarksAndJunk)
{
    // Presets 4 and 5 carry the tag and 5 is junk too: without junk just 4 is left, with junk both
    // are.
    EXPECT_EQ(count(countPresets(10005, false, u"\\Local")), 1);
    EXPECT_EQ(list(queryPresetsWithFavourites(10005, false, u"\\Local")), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(count(countPresets(10005, true)), 2);
    EXPECT_EQ(list(queryPresetsWithFavourites(10005, true)), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(count(countPresets(10005, true, u"\\User")), 0);
    // Junk left out of the whole library; every other preset once, even one with a tag.
    EXPECT_EQ(list(queryPresetsWithTags({}, false)),
              (std::vector<std::int64_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(count(countPresetsWithTags({}, false)), 11);

    const auto marked = impl().queryPresets(queryPresetsWithFavourites(2, true));
    ASSERT_EQ(marked.size(), 1u);
    // The row carries the mark, 2, and not the preset's other tag, 20001.
    EXPECT_EQ(marked[0].tagID, 2);
    EXPECT_EQ(marked[0].storedFolder, u"\\Local\\A");
    EXPECT_EQ(marked[0].extension, ".kpz");
}

TEST_F(FolderQueries, DuplicateNamesCountInsideTheFolderListAcrossTheLibrary)
{
    // The folder holds a single "Pad", so nothing is repeated inside it and the count is 0. The
    // list still shows preset 1, because its name occurs again elsewhere in the library.
    EXPECT_EQ(count(countDuplicateNames(u"\\Local\\A")), 0);
    EXPECT_EQ(list(queryDuplicateNames(u"\\Local\\A")), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(count(countDuplicateNames()), 3);
    // "\Local" itself holds two of the presets named "Pad", 1 and 2, yet the expected count is 3,
    // the same as for the whole library, which includes the one in "\User".
    EXPECT_EQ(count(countDuplicateNames(u"\\Local")), 3);
    EXPECT_EQ(list(queryDuplicateNames()), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(FolderQueries, PresetInFolder)
{
    EXPECT_EQ(count(countPresetInFolder(999)), 0);
    EXPECT_EQ(count(countPresetInFolder(8)), 1);
    // Preset 7 lies in the sub-folder "Sub", which counts as inside. Preset 8 is the neighbour
    // that unescaped brackets would match.
    EXPECT_EQ(count(countPresetInFolder(7, u"\\Local\\Bob's [old]")), 1);
    EXPECT_EQ(count(countPresetInFolder(8, u"\\Local\\Bob's [old]")), 0);
}

TEST_F(FolderQueries, RunnersBindParametersAndSortNaturally)
{
    add(20, "Pad 10", "\\User\\N");
    add(21, "Pad 2", "\\User\\N");
    add(22, "pad 9", "\\User\\N");
    // The comparer reads digits as numbers and ignores case: 2, 9, 10. Plain byte order would give
    // "Pad 10", "Pad 2", "pad 9".
    const auto sorted = impl().queryPresets(queryPresetsWithTags({}, true, u"\\User\\N"), compareLogicalWide);
    std::vector<std::string> names;
    for (const auto& p : sorted)
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Pad 2", "pad 9", "Pad 10"}));

    const auto bound =
        impl().queryPresets(queryPresetsWithTags({"p.name=? AND p.path=?", {"Pad", "\\User"}}, true));
    EXPECT_EQ(idsOf(bound), (std::vector<std::int64_t>{3}));
    // The name must match whole, so "Pad 10" and "Pad 2" do not count; presets 1, 2 and 3 remain,
    // and with "\Local" as folder just 1 and 2.
    EXPECT_EQ(library.queryInt(countPresetsWithTags({"p.name=?", {"Pad"}}, true)), 3);
    EXPECT_EQ(library.queryInt(countPresetsWithTags({"p.name=?", {"Pad"}}, true, u"\\Local")), 2);
    EXPECT_EQ(library.queryIntWithParams("SELECT COUNT(*) FROM presets WHERE name=?;", {"Pad"}), 3);
    // A statement that cannot be prepared throws, so a caller cannot mistake it for an empty
    // result.
    EXPECT_THROW(impl().queryPresets("SELECT nothing FROM nowhere;"), std::runtime_error);
}

// Folder names and search texts that would change a spliced statement: a quote, a statement
// of their own, GLOB and LIKE wildcards, a backslash, non-ASCII letters. Each is bound as a
// value, so it finds exactly its own preset, never the decoy beside it that an unescaped
// pattern would take as well, and the library keeps every row and table.
TEST_F(FolderQueries, HostileNamesFindOnlyTheirOwnPresetsAndLeaveTheLibraryIntact)
{
    // The decoy's folder tests the GLOB on paths and its name tests the text search, as the two
    // treat different characters as wildcards.
    struct Case
    {
        std::string text;
        std::string decoyFolder;
        std::string decoyName;
    };
    // Unescaped, "[x]*?" as a folder matches "xy\Deep", and "100%_off" as a LIKE pattern matches
    // "100 xoff". Other decoys add a letter to the folder, double a quote, lose a backslash or
    // differ in a non-ASCII letter.
    const Case cases[] = {
        {"Bob's Pads", "Bob's Padsx", "Bob''s Pads"},
        {"'); DROP TABLE presets; --", "'); DROP TABLE presets; --x", "'); DROP TABLE tagMap; --"},
        {"[x]*?", "xy\\Deep", "xy"},
        {"100%_off", "100%_off2", "100 xoff"},
        {"a\\b", "a\\bc", "ab"},
        {"\xC3\x84hre \xC3\xBC", "\xC3\xA4hre \xC3\xBC", "Ahre u"},
    };
    // A case takes two IDs, the even one for its own preset and the next for the decoy. All rows
    // are in before the first search, so a case is also tested against the others' names.
    std::int64_t id = 100;
    for (const Case& c : cases)
    {
        add(id, c.text, "\\Local\\" + c.text);
        add(id + 1, c.decoyName, "\\Local\\" + c.decoyFolder);
        id += 2;
    }
    const std::int32_t rowsBefore = library.queryInt("SELECT COUNT(*) FROM presets;");

    id = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::vector<std::int64_t> own{id};
        const std::string path = "\\Local\\" + c.text;
        const std::u16string folder = AM_STD::utf8ToWide(path);
        EXPECT_EQ(list(queryPresetsWithTags({}, true, folder)), own);
        EXPECT_EQ(count(countPresetsWithTags({}, true, folder)), 1);
        // The same path given as a condition value instead of a folder has to find the same
        // preset.
        EXPECT_EQ(list(queryPresetsWithTags({"p.path = ?", {path}}, true)), own);
        EXPECT_EQ(count(countPresetInFolder(id, folder)), 1);
        EXPECT_EQ(count(countPresetInFolder(id + 1, folder)), 0);
        EXPECT_EQ(impl().getPathsInFolder(folder), std::vector<std::u16string>{folder});

        SearchItem byText;
        byText.searchString = "\"" + c.text + "\"";
        const SearchStatement found =
            byText.listSql(impl().tagsDescription(), std::nullopt, std::nullopt, true);
        EXPECT_EQ(list(found), own) << found.sql;
        EXPECT_EQ(found.sql.find(c.text), std::string::npos) << "the text is bound, not spliced";
        // With no search text the folder alone narrows the list, which puts the search's own
        // folder condition to the test.
        SearchItem inRoot;
        EXPECT_EQ(list(inRoot.listSql(impl().tagsDescription(), std::nullopt, folder, true)), own);
        id += 2;
    }
    EXPECT_EQ(library.queryInt("SELECT COUNT(*) FROM presets;"), rowsBefore);
    // The hostile texts name these two tables in their DROP statements, so both must still be
    // there.
    EXPECT_TRUE(AM_Sqlite::table_exists(db(), "main.presets"));
    EXPECT_TRUE(AM_Sqlite::table_exists(db(), "main.tagMap"));

    // Deleting a hostile folder removes its own preset and nothing beside it.
    impl().deletePresetsWhere(u"\\Local\\'); DROP TABLE presets; --");
    // One row less: the decoy's folder is the same text with an "x" behind it and must survive,
    // which the next check confirms by name.
    EXPECT_EQ(library.queryInt("SELECT COUNT(*) FROM presets;"), rowsBefore - 1);
    EXPECT_EQ(
        library.queryIntWithParams("SELECT COUNT(*) FROM presets WHERE name = ?;", {cases[1].decoyName}), 1);
    impl().deletePresetsWhere(u"\\Local\\[x]*?");
    EXPECT_EQ(library.queryInt("SELECT COUNT(*) FROM presets;"), rowsBefore - 2);
    // As a raw pattern, "\Local\[x]*?\*" would match "\Local\xy\Deep": "x" for the class, nothing
    // for the star, "y" for the question mark. The delete must leave that row in place.
    EXPECT_EQ(
        library.queryIntWithParams("SELECT COUNT(*) FROM presets WHERE path = ?;", {"\\Local\\xy\\Deep"}), 1);
}
