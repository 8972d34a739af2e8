/*
 * Runs two table-driven suites: one for splitAndTrim, which cuts a text at a regular expression
 * and trims the pieces, and one for SearchItem::searchesSame, which decides whether two searches
 * are equal. Each suite has a case struct, an empty fixture that carries it as parameter, one test
 * body and a list of cases.
 */
#include "presets/manager/AM_PresetsText.h"
#include "presets/search/AM_PresetsSearchItem.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{

struct SplitCase
{
    // The separator beside this text is a regular expression, not a plain character, which is why
    // the cases write "[:]".
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
};

class SplitAndTrim : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitAndTrim, CutsAndTrims)
{
    EXPECT_EQ(AM_Presets::splitAndTrim(GetParam().text, GetParam().separator), GetParam().pieces);
}

// Empty pieces at the front and in the middle are kept, but an empty last one is dropped: "a:"
// gives only "a". The drop looks at the untrimmed piece, so "k = v = " ends with a blank that
// survives and is trimmed to "". For the same reason "   " gives one empty piece while "" gives
// none.
INSTANTIATE_TEST_SUITE_P(Pieces, SplitAndTrim,
                         ::testing::Values(SplitCase{"a:b", "[:]", {"a", "b"}}, SplitCase{"a:", "[:]", {"a"}},
                                           SplitCase{":a", "[:]", {"", "a"}}, SplitCase{"a::b", "[:]", {"a", "", "b"}},
                                           SplitCase{" a , \t ,b\r\n", "[,]", {"a", "", "b"}},
                                           SplitCase{"  word \n", "[/]", {"word"}},
                                           SplitCase{"Bass / Low End", "[/]", {"Bass", "Low End"}},
                                           SplitCase{"", "[=]", {}}, SplitCase{"   ", "[=]", {""}},
                                           SplitCase{"k = v = ", "[=]", {"k", "v", ""}}));

TEST(SplitAndTrimErrors, BadSeparatorThrows)
{
    // A bracket that is never closed is an invalid expression, and the regex error passes through
    // to the caller.
    EXPECT_THROW(AM_Presets::splitAndTrim("a", "["), std::regex_error);
}

struct SameCase
{
    const char* label;
    // A plain function pointer, so the lambdas in the case list can't capture anything.
    void (*change)(AM_Presets::SearchItem&);
    bool same;
};

class SearchesSame : public ::testing::TestWithParam<SameCase>
{
};

TEST_P(SearchesSame, ComparesTheFiveSearchFields)
{
    AM_Presets::SearchItem a;
    a.ID = 3;
    a.created = 100;
    a.name = "Basses";
    a.searchString = "warm";
    a.searchPath = "\\Local\\Bass";
    a.tagsIncluded = {20001, 30000};
    a.tagsExcluded = {0};
    a.allInGroup = {2};
    a.userInput = "warm Bass";
    AM_Presets::SearchItem b = a;
    GetParam().change(b);
    // Compared both ways round, because a comparison that only checks for a prefix or for
    // contained tags could pass in one direction, as with "war" and "warm".
    EXPECT_EQ(AM_Presets::SearchItem::searchesSame(a, b), GetParam().same);
    EXPECT_EQ(AM_Presets::SearchItem::searchesSame(b, a), GetParam().same);
}

// The labels become test names, so they need to be unique and free of blanks. The case
// "included_order" fixes that the tag lists are compared as sequences: the same two tags swapped
// make a different search.
INSTANTIATE_TEST_SUITE_P(
    Fields, SearchesSame,
    ::testing::Values(
        SameCase{"other_name_id_time_input",
                 [](AM_Presets::SearchItem& s) {
                     s.name = "x";
                     s.ID = 9;
                     s.created = 1;
                     s.userInput = "y";
                 },
                 true},
        SameCase{"search_string", [](AM_Presets::SearchItem& s) { s.searchString = "warmer"; }, false},
        SameCase{"search_string_prefix", [](AM_Presets::SearchItem& s) { s.searchString = "war"; }, false},
        SameCase{"search_path", [](AM_Presets::SearchItem& s) { s.searchPath.clear(); }, false},
        SameCase{"included_order", [](AM_Presets::SearchItem& s) { s.tagsIncluded = {30000, 20001}; }, false},
        SameCase{"included_extra", [](AM_Presets::SearchItem& s) { s.tagsIncluded.push_back(1); }, false},
        SameCase{"excluded", [](AM_Presets::SearchItem& s) { s.tagsExcluded.clear(); }, false},
        SameCase{"groups", [](AM_Presets::SearchItem& s) { s.allInGroup = {3}; }, false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
