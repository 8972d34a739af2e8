/*
 * Search items are turned into SQL statements with bound parameters, and these tests check both
 * the exact text and the presets found by running it. The fixture fills a library with presets
 * that differ in small, deliberate ways and links them to tags. Each search then goes through a
 * count statement and a list statement, and the two must agree. Search text passes from tokens to
 * a condition, and its patterns are bound in the order of the placeholders, after those of the
 * folder. Tag IDs are written directly into the SQL.
 */
#include "presets/search/AM_PresetsSearchSql.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "presets/search/AM_PresetsSearchItem.h"
#include "tests/presets/SearchTestSupport.h"

namespace
{
using AM_Presets::SearchItem;
using AM_Presets::SearchStatement;
using Params = std::vector<std::string>;
using IDs = std::vector<std::int64_t>;

// The contains-condition over the five text columns with one pattern, and with both forms.
const std::string kAll = "(name LIKE ? ESCAPE '\\' OR author LIKE ? ESCAPE '\\' OR desc LIKE ? ESCAPE '\\' OR use "
                         "LIKE ? ESCAPE '\\' OR bank LIKE ? ESCAPE '\\')";
// Has ten placeholders, two for each column next to each other, so the parameters must alternate
// between the forms as twoForms builds them.
const std::string kAllTwoForms =
    "(name LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\' OR author LIKE ? ESCAPE '\\' OR author LIKE ? ESCAPE '\\' OR "
    "desc LIKE ? ESCAPE '\\' OR desc LIKE ? ESCAPE '\\' OR use LIKE ? ESCAPE '\\' OR use LIKE ? ESCAPE '\\' OR bank "
    "LIKE ? ESCAPE '\\' OR bank LIKE ? ESCAPE '\\')";
const std::string kComposedE = "\xC3\xA9";    // é as one code point
const std::string kDecomposedE = "e\xCC\x81"; // e and the combining acute accent

// One pattern is bound once for each of the five columns in kAll.
Params five(const std::string& pattern) { return Params(5, pattern); }
// Chains parameter lists in the order in which their placeholders stand in the statement. The
// first list is taken by value, so the arguments of the caller stay unchanged.
Params operator+(Params a, const Params& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Alternates the two forms column by column. Five composed patterns followed by five decomposed
// ones would not match the placeholder order of kAllTwoForms.
Params twoForms(const std::string& nfc, const std::string& nfd)
{
    Params p;
    for (int i = 0; i < 5; ++i)
        p.insert(p.end(), {nfc, nfd});
    return p;
}

// A library whose presets differ in one column each, so every search finds a known set.
class SearchStatements : public testing::Test, public SearchLibrary
{
protected:
    SearchStatements()
    {
        // The library must be open before the rows go in, because they are inserted into its own
        // tables.
        open();
        struct Row
        {
            std::int64_t id;
            const char *name, *author, *desc, *use, *bank, *path;
        };
        // The rows below keep only pointers into these two strings, so both must live until the
        // inserts are done.
        const std::string cafeNFC = "Caf" + kComposedE, cafeNFD = "Caf" + kDecomposedE + " Noir";
        // Several rows exist to catch a near miss: "500 Mix" would match an unescaped "50%", "its
        // fine" must not match "it's", and "\LocalX" begins like "\Local" without lying below it.
        // Presets 6 and 7 hold the same accented letter in its two forms.
        const Row rows[] = {
            {1, "Bass One", "Ann", "deep pad", "", "Factory", "\\Local\\Bass"},
            {2, "Lead Saw", "Bob", "bright lead", "", "Factory", "\\Local\\Lead"},
            {3, "Soft Pad", "Ann", "warm", "pads", "User", "\\Local\\Pads"},
            {4, "50% Mix", "", "", "", "", "\\User"},
            {5, "it's here", "", "", "", "", "\\User"},
            {6, cafeNFC.c_str(), "", "", "", "", "\\User"},
            {7, cafeNFD.c_str(), "", "", "", "", "\\User"},
            {8, "Deep Bass", "", "", "", "", "\\Local\\Bass"},
            {9, "My deep bass", "", "", "", "", "\\Local"},
            {10, "500 Mix", "", "", "", "", "\\User"},
            {11, "its fine", "", "foo:bar here", "", "", "\\LocalX"},
        };
        AM_Sqlite::statement insert(db(), "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, ?, ?, ?, ?);");
        for (const Row& r : rows)
        {
            insert.bind_int64(1, r.id);
            insert.bind_text(2, r.name);
            insert.bind_text(3, r.path);
            insert.bind_text(4, r.author);
            insert.bind_text(5, r.desc);
            insert.bind_text(6, r.use);
            insert.bind_text(7, r.bank);
            insert.step();
            // The one prepared statement serves all rows. SQLite accepts new bindings only after a
            // stepped statement has been reset.
            insert.rewind();
        }
        // Preset 8 is junk; 1 and 3 carry favourite marks.
        for (const auto& [preset, tag] : std::vector<std::pair<int, int>>{{1, 1},
                                                                         {1, 20000},
                                                                         {1, 40000},
                                                                         {1, 40001},
                                                                         {2, 30000},
                                                                         {2, 40000},
                                                                         {2, 40001},
                                                                         {2, 50000},
                                                                         {3, 2},
                                                                         {3, 10000},
                                                                         {3, 50002},
                                                                         {8, 0},
                                                                         {8, 20000}})
            AM_Sqlite::exec(db(), "INSERT INTO main.tagMap VALUES(" + std::to_string(preset) + ", " +
                                      std::to_string(tag) + ");");
    }

    // The presets the item finds, by count and by list (which must agree), in list order.
    IDs found(const SearchItem& item, bool showJunk = false, std::optional<std::int64_t> rootTag = std::nullopt,
              std::u16string root = u"\\")
    {
        // Both statements get the same arguments, so a difference in the number of presets means
        // that their conditions have drifted apart.
        const SearchStatement count = item.countSql(tags(), rootTag, root, showJunk);
        const SearchStatement list = item.listSql(tags(), rootTag, root, showJunk);
        IDs ids;
        for (const auto& p : impl().queryPresets(list))
            ids.push_back(p.presetID);
        EXPECT_EQ(library.queryIntWithParams(count.sql, count.params), static_cast<std::int32_t>(ids.size()))
            << count.sql;
        return ids;
    }
    IDs foundSorted(const SearchItem& item, bool showJunk = false)
    {
        // The list comes back in name order. Sorting by ID lets a test state the expected presets
        // as a plain set.
        IDs ids = found(item, showJunk);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Sets the text directly without parsing input, so characters such as "#" would have no
    // special meaning here.
    static SearchItem searching(const std::string& text)
    {
        SearchItem item;
        item.searchString = text;
        return item;
    }
};

TEST_F(SearchStatements, SearchTextGivesItsConditionPatternsAndPresets)
{
    struct Case
    {
        std::string text;
        std::string condition;
        Params params;
        IDs presets;
    };
    // Preset 8 is missing because it is junk and these searches hide junk. For the same reason
    // "bass deep" finds 1 and 9 but not "Deep Bass".
    const IDs everyone{1, 2, 3, 4, 5, 6, 7, 9, 10, 11};
    // Conditions are compared as exact text, including double spaces such as in "AND  NOT". With
    // ":" a term may match anywhere in its column, while "=" compares the whole value: "desc=pad"
    // finds nothing, but "Description=*pad" finds "deep pad". In such a value "*" becomes "%" and
    // "?" becomes "_", while a typed "%" or "_" is escaped. Malformed brackets give no condition
    // at all, so every preset that isn't junk is found.
    const Case cases[] = {
        {"bass deep", kAll + " AND " + kAll, five("%bass%") + five("%deep%"), {1, 9}},
        {"bass OR lead", kAll + " OR " + kAll, five("%bass%") + five("%lead%"), {1, 2, 9}},
        {"NOT bass", " NOT " + kAll, five("%bass%"), {2, 3, 4, 5, 6, 7, 10, 11}},
        {"pad NOT bass", kAll + " AND  NOT " + kAll, five("%pad%") + five("%bass%"), {3}},
        {"pad OR NOT bass", kAll + " OR  NOT " + kAll, five("%pad%") + five("%bass%"), {1, 2, 3, 4, 5, 6, 7, 10, 11}},
        {"Name:Bass", "name LIKE ? ESCAPE '\\'", {"%Bass%"}, {1, 9}},
        {"Description=*pad", "desc LIKE ? ESCAPE '\\'", {"%pad"}, {1}},
        {"desc=pad", "desc LIKE ? ESCAPE '\\'", {"pad"}, {}},
        {"name=?oft*", "name LIKE ? ESCAPE '\\'", {"_oft%"}, {3}},
        {"foo:bar", kAll, five("%foo:bar%"), {11}},
        {"name:\"deep bass\"", "name LIKE ? ESCAPE '\\'", {"%deep bass%"}, {9}},
        {"\"Lead S\"", kAll, five("%Lead S%"), {2}},
        {"name: bass", kAll, five("%bass%"), {1, 9}},
        {"name:\"\"", "name LIKE ? ESCAPE '\\'", {"%%"}, everyone},
        {"(bass", "", {}, everyone},
        {"name:(x)", "", {}, everyone},
        {"50%", kAll, five("%50\\%%"), {4}},
        {"it's", kAll, five("%it\\'s%"), {5}},
        {"under_score", kAll, five("%under\\_score%"), {}},
        {kComposedE, kAllTwoForms, twoForms("%" + kComposedE + "%", "%" + kDecomposedE + "%"), {6, 7}},
        {kDecomposedE, kAllTwoForms, twoForms("%" + kComposedE + "%", "%" + kDecomposedE + "%"), {6, 7}},
        // A ")" before its "(" would end the subquery and let the OR escape the junk condition.
        {"a ) OR ( b", "", {}, everyone},
        {") bass (", "", {}, everyone},
        {"(lead OR pad) bright", " ( " + kAll + " OR " + kAll + " )  AND " + kAll,
         five("%lead%") + five("%pad%") + five("%bright%"), {2}},
        {"bright (lead OR pad)", kAll + " AND  ( " + kAll + " OR " + kAll + " ) ",
         five("%bright%") + five("%lead%") + five("%pad%"), {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The condition appends its patterns to this list, so each case needs a new one.
        Params params;
        EXPECT_EQ(AM_Presets::searchTextCondition(AM_Presets::tokenizeSearchText(c.text), params), c.condition);
        EXPECT_EQ(params, c.params);
        // Runs the condition inside the complete statements too, so a text that looks right but
        // isn't valid SQL, or has the wrong number of parameters, fails here.
        EXPECT_EQ(foundSorted(searching(c.text)), c.presets);
    }
}

TEST_F(SearchStatements, TokensKeepKeysQuotesAndRefuseMalformedText)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A key with nothing directly after it is dropped alone, so "name: bass" still searches for
    // "bass". A doubled separator, a bracket as the value or unbalanced brackets discard the whole
    // text instead. An unclosed quote keeps its colon as text, and a tab does not separate words.
    const Case cases[] = {
        {"bass  lead", {"bass", "lead"}},
        {"name:bass", {"name:", "bass"}},
        {"name: bass", {"bass"}},
        {"bass name:", {"bass"}},
        {"name:\"deep bass\"", {"name:", "\"deep bass\""}},
        {"\"abc:", {"\"abc:"}},
        {"(a OR b)", {"(", "a", "OR", "b", ")"}},
        {"a\tb", {"a\tb"}},
        {"name::x", {}},
        {"name:=x", {}},
        {"name:(x", {}},
        {"((a)", {}},
        {")(", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AM_Presets::tokenizeSearchText(c.text), c.tokens) << c.text;
}

TEST_F(SearchStatements, WholeStatementsBindTheFolderTextAndPath)
{
    SearchItem item = searching("bass");
    item.tagsIncluded = {40000};
    // A preset has one row in tagMap for each tag it holds, so the count per preset must equal the
    // number of tags asked for, here one.
    const std::string tagPart = " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (40000) "
                                "GROUP BY tm.presetID HAVING COUNT(tm.presetID)=1)";
    const std::string textPart = " p.presetID IN (SELECT presetID FROM main.presets WHERE " + kAll + " )";
    // The folder's two values come first because the path condition stands first in the statement;
    // the text patterns follow. The exact path finds presets in the folder itself and the pattern
    // finds those below it.
    const Params params = Params{"\\Local", "\\Local\\*"} + five("%bass%");

    const SearchStatement count = item.countSql(tags(), std::nullopt, u"\\Local", false);
    EXPECT_EQ(count.sql, "SELECT COUNT(p.presetID) FROM main.presets p WHERE (path = ? OR path GLOB ?) AND" + tagPart +
                             " AND p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE "
                             "tm.tagID=0) AND" +
                             textPart + ";");
    EXPECT_EQ(count.params, params);
    const SearchStatement list = item.listSql(tags(), std::nullopt, u"\\Local", false);
    // The mark filter belongs to the join and not to WHERE. As a WHERE condition it would remove
    // every preset that has no tag below 10000, and the list would no longer agree with the count.
    EXPECT_EQ(list.sql, "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
                        "main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE (path = ? OR path GLOB ?) "
                        "AND" +
                            tagPart +
                            " AND p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID=0 GROUP BY "
                            "tm.presetID) AND" +
                            textPart + " ORDER BY p.name COLLATE NOCASE;");
    EXPECT_EQ(list.params, params);
    EXPECT_EQ(found(item, false, std::nullopt, u"\\Local"), (IDs{1}));
    // "\LocalX" is no folder below "\Local"; the root "\" holds every preset.
    EXPECT_EQ(found(searching("foo"), false, std::nullopt, u"\\Local"), IDs{});
    EXPECT_EQ(found(searching("foo"), false, std::nullopt, u"\\"), (IDs{11}));

    // The stored path restriction matches a part of the preset's folder, bound like the text.
    SearchItem inFolder;
    // Junk is shown in this part, so preset 8 in "\Local\Bass" is found together with preset 1.
    inFolder.searchPath = "Bass";
    const SearchStatement restricted = inFolder.countSql(tags(), std::nullopt, u"\\", true);
    EXPECT_EQ(restricted.sql, "SELECT COUNT(p.presetID) FROM main.presets p WHERE path GLOB '\\*' AND p.path LIKE ? "
                              "ESCAPE '\\';");
    EXPECT_EQ(restricted.params, (Params{"%Bass%"}));
    EXPECT_EQ(foundSorted(inFolder, true), (IDs{1, 8}));
    // The text contains a quote and a second statement. As a bound value it is only compared with
    // folder names, so it finds nothing and the table must still be there afterwards.
    inFolder.searchPath = "it's'; DROP TABLE presets; --";
    EXPECT_EQ(foundSorted(inFolder, true), IDs{});
    EXPECT_TRUE(AM_Sqlite::table_exists(db(), "main.presets"));

    // The list is ordered by name without regard to case.
    EXPECT_EQ(found(searching("mix")), (IDs{4, 10}));
}

TEST_F(SearchStatements, TagConditionsSplitMarksOrdinaryTagsAndFeatures)
{
    struct Case
    {
        const char* name;
        IDs included;
        IDs groups;
        std::optional<std::int64_t> rootTag;
        std::string conditions;
        IDs presets;
    };
    const std::string anyIn = " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (";
    const std::string allIn = " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (";
    // Marks such as 1 and ordinary tags such as 20000 each form a list of which a preset needs any
    // one. Features such as 40000 must all be present. The lists are joined with AND, so preset 2
    // has both features in "markTagAndFeatures" but fails for lack of the mark and of 20000. A
    // whole group is expanded to its tags and joins the ordinary ones, and an unknown group adds
    // nothing.
    const Case cases[] = {
        {"nothing", {}, {}, std::nullopt, "", {1, 2, 3, 4, 5, 6, 7, 9, 10, 11}},
        {"marksOrEachOther", {1, 2}, {}, std::nullopt, anyIn + "1,2))", {1, 3}},
        {"markTagAndFeatures",
         {1, 20000, 40000, 40001},
         {},
         std::nullopt,
         anyIn + "1)) AND" + anyIn + "20000)) AND" + allIn + "40000,40001) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=2)",
         {1}},
        {"twoFeatures", {40000, 40001}, {}, std::nullopt,
         allIn + "40000,40001) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=2)", {1, 2}},
        {"wholeGroup", {}, {2}, std::nullopt, anyIn + "20000,20001,20002))", {1}},
        {"tagsAndGroupOrEachOther", {10000}, {2}, std::nullopt, anyIn + "10000,20000,20001,20002))", {1, 3}},
        {"unknownGroup", {}, {77}, std::nullopt, "", {1, 2, 3, 4, 5, 6, 7, 9, 10, 11}},
        {"rootTagJoinsFeatures", {40001}, {}, 50000,
         allIn + "40001,50000) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=2)", {2}},
        {"rootTagOnce", {40000}, {}, 40000, allIn + "40000) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=1)", {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SearchItem item;
        item.tagsIncluded = c.included;
        item.allInGroup = c.groups;
        // Goes in as whether a condition already stands before this one and comes back true once
        // something has been written. Starting from false, the result has no leading AND.
        bool joined = false;
        EXPECT_EQ(item.tagConditionsSql(tags(), c.rootTag, joined), c.conditions);
        EXPECT_EQ(joined, !c.conditions.empty());
        // With a condition already in front, the result must begin with " AND", but only if there
        // is a result. A lone AND would break the statement.
        bool alreadyJoined = true;
        EXPECT_EQ(item.tagConditionsSql(tags(), c.rootTag, alreadyJoined).rfind(" AND", 0) == 0, !c.conditions.empty());
        // The root tag counts as one more feature. If 40000 were listed twice in "rootTagOnce",
        // the required count would be 2, which no preset could reach with a single row for that
        // tag.
        IDs ids = found(item, false, c.rootTag);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.presets);
    }
}

TEST_F(SearchStatements, JunkAndExcludedTags)
{
    struct Case
    {
        const char* name;
        IDs excluded;
        bool showJunk;
        std::string part;
        IDs presets;
    };
    // Hidden junk is simply tag 0 among the excluded tags, so {20003, 20007} becomes
    // 0,20003,20007. With junk shown, 0 is left out: excluding 50000 then removes preset 2 and
    // lets preset 8 appear.
    const Case cases[] = {
        {"junkHidden", {}, false, "tm.tagID=0)", {1, 2, 3, 4, 5, 6, 7, 9, 10, 11}},
        {"excludedWithJunk", {20003, 20007}, false, "tm.tagID IN (0,20003,20007))", {1, 2, 3, 4, 5, 6, 7, 9, 10, 11}},
        {"excludedShown", {50000}, true, "tm.tagID IN (50000))", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"junkShown", {}, true, "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SearchItem item;
        item.tagsExcluded = c.excluded;
        const std::string sql = item.countSql(tags(), std::nullopt, u"\\", c.showJunk).sql;
        // With junk shown and nothing excluded, the whole NOT IN part must be missing, not just be
        // left with an empty list.
        if (c.part.empty())
            EXPECT_EQ(sql.find("NOT IN"), std::string::npos) << sql;
        else
            EXPECT_NE(sql.find(" p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE " + c.part),
                      std::string::npos)
                << sql;
        EXPECT_EQ(foundSorted(item, c.showJunk), c.presets);
    }
    // Without any condition the statement still runs.
    EXPECT_EQ(library.queryIntWithParams(SearchItem().countSql(tags(), std::nullopt, std::nullopt, true).sql, {}), 11);
}

TEST(SearchPatterns, NormalFormsAndEscaping)
{
    EXPECT_EQ(AM_Presets::toNFC("Caf" + kDecomposedE), "Caf" + kComposedE);
    EXPECT_EQ(AM_Presets::toNFD("Caf" + kComposedE), "Caf" + kDecomposedE);
    // An empty result marks bytes that aren't valid UTF-8. The pattern condition below must notice
    // this, or it would search for an empty pattern.
    EXPECT_EQ(AM_Presets::toNFC("\xFF"), "");
    // The backslash is the escape character of the LIKE conditions, so it has to be doubled
    // itself, or it would change the meaning of the character after it.
    EXPECT_EQ(AM_Presets::escapeLikeText("a%b_c\\d'e"), "a\\%b\\_c\\\\d\\'e");
    Params params;
    // Invalid UTF-8 has no normal form: the pattern stays as it is, in one form.
    EXPECT_EQ(AM_Presets::normalizedLikeCondition(2, "%\xFF%", params), "name LIKE ? ESCAPE '\\'");
    EXPECT_EQ(params, (Params{"%\xFF%"}));
    // Patterns are appended, so the one from the call before has to go first.
    params.clear();
    // Composed and decomposed forms differ here, so both are searched. For plain ASCII text they
    // are equal and one placeholder per column is enough, as in kAll.
    EXPECT_EQ(AM_Presets::normalizedLikeCondition(6, kComposedE, params),
              "(use LIKE ? ESCAPE '\\' OR use LIKE ? ESCAPE '\\')");
    EXPECT_EQ(params, (Params{kComposedE, kDecomposedE}));
    // Numbers that stand for no text column, here 9 and 0, give an empty condition instead of SQL
    // with a missing column name.
    EXPECT_EQ(AM_Presets::likeCondition(9, "x", params), "");
    EXPECT_EQ(AM_Presets::normalizedLikeCondition(0, kComposedE, params), "");
}

} // namespace
