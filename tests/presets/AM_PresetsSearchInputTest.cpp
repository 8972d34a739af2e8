/*
 * Typed search input is turned into search text, included tags and whole-group choices, and these
 * tests pin down each step. The fixture fills one tag description with a fixed vocabulary, and the
 * expected tag and group IDs refer to it. Parsing splits the input at its directives, then applies
 * them to a search item, while setFromInput first replaces what the item held before.
 */
#include "presets/search/AM_PresetsSearchInput.h"

#include <gtest/gtest.h>

#include "tests/presets/SearchTestSupport.h"

namespace
{
using AM_Presets::SearchItem;
using IDs = std::vector<std::int64_t>;

class SearchInput : public testing::Test
{
protected:
    SearchInput() { fillSearchVocabulary(tags); }
    AM_Tags::Description tags;
};

TEST_F(SearchInput, InputSplitsIntoTextAndDirectives)
{
    struct Case
    {
        std::string input;
        IDs tagsBefore;
        std::string searchString;
        IDs included;
        IDs groups;
        bool handled;
    };
    // A false result does not mean that nothing changed. "#Category:any" adds group 1 and drops
    // tag 10000, which that group covers, but keeps 40000. In "#a=b=c=d #Lead" the first directive
    // fails and 30000 is still included.
    const Case cases[] = {
        {"bass #Lead", {}, "bass", {30000}, {}, true},
        {"bass#Lead", {}, "bass#Lead", {}, {}, true},
        {"#Lead", {}, "", {30000}, {}, true},
        {"#tag = lead", {}, "", {30000}, {}, true},
        {"  pad   #Mono  #Poly ", {}, "pad", {40000, 40001}, {}, true},
        {"#Category:any", {10000, 40000}, "", {40000}, {1}, false},
        {"#Category: ALL", {10001}, "", {}, {1}, false},
        {"#category:*", {}, "", {}, {1}, false},
        {"#Nowhere:any", {}, "", {}, {}, false},
        {"#Nope", {}, "", {}, {}, false},
        {"#a=b=c", {}, "", {}, {}, false},
        {"#a=b=c=d #Lead", {}, "", {30000}, {}, false},
        {"\"x #Lead\" pad", {}, "\"x #Lead\" pad", {}, {}, true},
        {"bass #", {}, "bass #", {}, {}, true},
        {"#", {}, "#", {}, {}, true},
        // A name two groups hold: the tag of the later group counts.
        {"#Showcase", {}, "", {40003}, {}, true},
        {"#Bass:Sub Bass", {}, "", {20001}, {}, true},
        // Bytes above 127 are no visible character: "#" after them opens a directive.
        {"caf\xC3\xA9#Lead", {}, "caf\xC3\xA9", {30000}, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        SearchItem item;
        item.tagsIncluded = c.tagsBefore;
        EXPECT_EQ(AM_Presets::parseSearchInput(c.input, item, tags), c.handled);
        EXPECT_EQ(item.searchString, c.searchString);
        EXPECT_EQ(item.tagsIncluded, c.included);
        EXPECT_EQ(item.allInGroup, c.groups);
    }
    // Empty input returns false and leaves the old text alone, whereas setFromInput with empty
    // input clears it.
    SearchItem untouched;
    untouched.searchString = "kept";
    EXPECT_FALSE(AM_Presets::parseSearchInput("", untouched, tags));
    EXPECT_EQ(untouched.searchString, "kept");
}

TEST_F(SearchInput, SetFromInputStartsFromTheFilterLists)
{
    SearchItem item;
    item.searchPath = "old";
    item.tagsExcluded = {50001};
    item.searchString = "old text";
    // Only neighbouring duplicates collapse: 40000, 40000, 40001, 40000 becomes 40000, 40001,
    // 40000. The tag of "#Bright" is then appended, and the old path and excluded tags are
    // dropped.
    item.setFromInput("bass #Bright", {40000, 40000, 40001, 40000}, {2, 2, 4}, tags);
    EXPECT_EQ(item.userInput, "bass #Bright");
    EXPECT_EQ(item.searchString, "bass");
    EXPECT_EQ(item.searchPath, "");
    EXPECT_EQ(item.tagsExcluded, IDs{});
    EXPECT_EQ(item.tagsIncluded, (IDs{40000, 40001, 40000, 50000}));
    EXPECT_EQ(item.allInGroup, (IDs{2, 4}));
    item.setFromInput("", {}, {}, tags);
    EXPECT_EQ(item.searchString, "");
    EXPECT_TRUE(item.isEmpty());
}

TEST_F(SearchInput, IncludeTagKeepsTheChoiceConsistent)
{
    struct Case
    {
        const char* name;
        IDs included, excluded, groups;
        std::int64_t tag;
        IDs includedAfter, excludedAfter, groupsAfter;
    };
    // 50000/50001 and 50002/50003 are pairs whose partners replace each other. A partner in both
    // lists leaves only the included one. Including 20000 removes 20001 and 20002, and including
    // 20001 removes 20000. A tag that is already included or excluded changes nothing, so group 4
    // stays there although a newly included 40001 removes it.
    const Case cases[] = {
        {"pairDropsIncludedPartner", {50000, 40000}, {}, {}, 50001, {40000, 50001}, {}, {}},
        {"pairDropsExcludedPartner", {}, {50003}, {}, 50002, {50002}, {}, {}},
        {"pairPrefersIncludedPartner", {50001}, {50001}, {}, 50000, {50000}, {50001}, {}},
        {"subCategoryOwnTagDropsMembers", {20001, 30001, 20002}, {20002}, {}, 20000, {30001, 20000}, {}, {}},
        {"memberDropsOwnTag", {20000}, {20000}, {}, 20001, {20001}, {}, {}},
        {"tagLeavesWholeGroup", {}, {}, {2, 4}, 20002, {20002}, {}, {4}},
        {"topLevelTagLeavesWholeGroup", {}, {}, {4}, 40001, {40001}, {}, {}},
        {"alreadyIncluded", {40000}, {}, {4}, 40000, {40000}, {}, {4}},
        {"alreadyExcluded", {}, {40000}, {4}, 40000, {}, {40000}, {4}},
        {"noGroup", {}, {}, {}, 99999, {99999}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SearchItem item;
        item.tagsIncluded = c.included;
        item.tagsExcluded = c.excluded;
        item.allInGroup = c.groups;
        item.includeTag(c.tag, tags);
        EXPECT_EQ(item.tagsIncluded, c.includedAfter);
        EXPECT_EQ(item.tagsExcluded, c.excludedAfter);
        EXPECT_EQ(item.allInGroup, c.groupsAfter);
    }
}

TEST_F(SearchInput, SplitKeepsQuotedHashesAndTheLastByte)
{
    // The quoted "#b" stays text and the lone "#" between spaces vanishes, but a "#" as the last
    // byte opens nothing and stays in the directive before it, giving "e=f #".
    const auto split = AM_Presets::splitSearchInput("\"a #b\" c #d  #  #e=f #");
    EXPECT_EQ(split.searchText, "\"a #b\" c");
    EXPECT_EQ(split.directives, (std::vector<std::string>{"d", "e=f #"}));
}

} // namespace
