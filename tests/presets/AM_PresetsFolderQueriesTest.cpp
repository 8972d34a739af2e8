#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "platform/AM_LogicalCompare.h"
#include "presets/library/AM_PresetsFolderQueries.h"

using namespace AM_Presets;

namespace
{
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
        add(7, "Y", "\\Local\\Bob's [old]\\Sub");
        add(8, "Z", "\\Local\\Bob's o\\Q");
        add(9, "S", "\\Local\\a*");
        add(10, "T", "\\Local\\ab");
        add(11, "U", "\\Localx");
        add(12, "V", "\\Local\\abc\\Deep");
        tag(4, 10005);
        tag(5, 10005);
        tag(5, 0);
        tag(1, 2);
        tag(1, 20001);
    }
    std::vector<std::int64_t> list(const std::string& sql) { return idsOf(impl().queryPresets(sql)); }
    std::int32_t count(const std::string& sql) { return library.queryInt(sql); }
};
} // namespace

TEST_F(FolderQueries, TextsOfTheJunkRuleAndTheWholeTree)
{
    const std::string columns =
        "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT "
        "JOIN main.tagMap m ON m.presetID = p.presetID  AND m.tagID < 10000";
    EXPECT_EQ(queryPresetsWithTags("", true), columns + ";");
    EXPECT_EQ(queryPresetsWithTags("", false),
              columns + " WHERE p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0);");
    EXPECT_EQ(
        countPresets(10005, false, u"\\Local"),
        "SELECT COUNT(p.presetID) FROM main.presets p WHERE (p.path='\\Local' OR p.path GLOB '\\Local\\*') "
        "AND p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=10005) AND p.presetID NOT IN "
        "(SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0);");
    EXPECT_EQ(folderCondition(u"\\", "p.path"), "p.path GLOB '\\*'");
    EXPECT_EQ(folderCondition(u"\\Local\\Bob's [old]", "path"),
              "(path='\\Local\\Bob''s [old]' OR path GLOB '\\Local\\Bob''s [[]old[]]\\*')");
    EXPECT_EQ(countPresetInFolder(7, u"\\User"),
              "SELECT COUNT(*) FROM main.presets p WHERE p.presetID = 7 AND (p.path='\\User' OR p.path GLOB "
              "'\\User\\*');");
}

TEST_F(FolderQueries, FoldersSelectTheirOwnSubtreeOnly)
{
    struct Case
    {
        const char16_t* folder;
        std::vector<std::int64_t> ids;
    };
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
        EXPECT_EQ(list(queryPresetsWithTags("", true, c.folder)), c.ids);
        EXPECT_EQ(count(countPresetsWithTags("", true, c.folder)), static_cast<std::int32_t>(c.ids.size()));
    }
}

TEST_F(FolderQueries, TagsMarksAndJunk)
{
    EXPECT_EQ(count(countPresets(10005, false, u"\\Local")), 1);
    EXPECT_EQ(list(queryPresetsWithFavourites(10005, false, u"\\Local")), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(count(countPresets(10005, true)), 2);
    EXPECT_EQ(list(queryPresetsWithFavourites(10005, true)), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(count(countPresets(10005, true, u"\\User")), 0);
    // Junk left out of the whole library; every other preset once, even one with a tag.
    EXPECT_EQ(list(queryPresetsWithTags("", false)),
              (std::vector<std::int64_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(count(countPresetsWithTags("", false)), 11);

    const auto marked = impl().queryPresets(queryPresetsWithFavourites(2, true));
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].tagID, 2);
    EXPECT_EQ(marked[0].storedFolder, u"\\Local\\A");
    EXPECT_EQ(marked[0].extension, ".kpz");
}

TEST_F(FolderQueries, DuplicateNamesCountInsideTheFolderListAcrossTheLibrary)
{
    EXPECT_EQ(count(countDuplicateNames(u"\\Local\\A")), 0);
    EXPECT_EQ(list(queryDuplicateNames(u"\\Local\\A")), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(count(countDuplicateNames()), 3);
    EXPECT_EQ(count(countDuplicateNames(u"\\Local")), 3);
    EXPECT_EQ(list(queryDuplicateNames()), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(FolderQueries, PresetInFolder)
{
    EXPECT_EQ(count(countPresetInFolder(999)), 0);
    EXPECT_EQ(count(countPresetInFolder(8)), 1);
    EXPECT_EQ(count(countPresetInFolder(7, u"\\Local\\Bob's [old]")), 1);
    EXPECT_EQ(count(countPresetInFolder(8, u"\\Local\\Bob's [old]")), 0);
}

TEST_F(FolderQueries, RunnersBindParametersAndSortNaturally)
{
    add(20, "Pad 10", "\\User\\N");
    add(21, "Pad 2", "\\User\\N");
    add(22, "pad 9", "\\User\\N");
    const auto sorted = impl().queryPresets(queryPresetsWithTags("", true, u"\\User\\N"), compareLogicalWide);
    std::vector<std::string> names;
    for (const auto& p : sorted)
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Pad 2", "pad 9", "Pad 10"}));

    const auto bound =
        impl().queryPresetsWithParams(queryPresetsWithTags("p.name=? AND p.path=?", true), {"Pad", "\\User"});
    EXPECT_EQ(idsOf(bound), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(library.queryIntWithParams(countPresetsWithTags("p.name=?", true), {"Pad"}), 3);
    EXPECT_THROW(impl().queryPresets("SELECT nothing FROM nowhere;"), std::runtime_error);
}
