// The tag filter's selection over the small library's tag vocabulary: tags, pairs,
// categories selected whole or through their tags, and the category cells' states.
#include "AM_View/Controls/AM_View_TagFilter.h"

#include <gtest/gtest.h>

#include "tests/AM_View/Controls/PresetBrowserRig.h"

using namespace browserRigLibrary::TagVocabulary;

namespace
{
using Ids = std::vector<std::int64_t>;
constexpr std::int64_t kBassGroup = 2, kLeadGroup = 3;

// Keeps the arguments of the latest report and counts the reports, so a test can check both what
// was selected and how often the filter spoke.
class TagFilterCalls : public AM_TagFilterDelegate
{
public:
    void selectionChanged(const Ids& tags, const Ids& groups) override
    {
        lastTags = tags;
        lastGroups = groups;
        ++calls;
    }
    Ids lastTags, lastGroups;
    int calls = 0;
};

class TagFilter : public PresetBrowserRig
{
protected:
    TagFilter()
    {
        // The raw pointer goes to the skin root as a child, and the fixture itself deletes
        // nothing. The delegate is a member, so its address holds for as long as the test runs.
        filter = new AM_View_TagFilter(&vm, {0, 0, 200, 300});
        vm.getSkinRoot()->addChildControl(filter, 0xFFFFFFFFu, false);
        filter->setDelegate(&calls);
    }
    AM_View_TagFilter* filter = nullptr;
    TagFilterCalls calls;
};
} // namespace

TEST_F(TagFilter, TagsToggleAndAPairsPartnerGoesOff)
{
    filter->toggleTag(kArp);
    EXPECT_EQ(calls.lastTags, (Ids{kArp}));
    filter->toggleTag(kBright);
    filter->toggleTag(kDark);
    // Arp was chosen first but is reported last, so the list does not follow the order of the
    // clicks.
    EXPECT_EQ(calls.lastTags, (Ids{kDark, kArp})) << "Bright and Dark are a pair";
    filter->toggleTag(kArp);
    EXPECT_EQ(calls.lastTags, (Ids{kDark}));
    // Four toggles make four reports: Bright going off because of Dark is part of Dark's report
    // and adds none of its own.
    EXPECT_EQ(calls.calls, 4);
}

TEST_F(TagFilter, CategoriesReplaceOrJoinAndTheirTagsStandInForThem)
{
    filter->clickCategory(kBassGroup, 0);
    EXPECT_EQ(filter->getCurrentCategory(), kBassGroup);
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup}));
    filter->clickCategory(kLeadGroup, 0);
    EXPECT_EQ(calls.lastGroups, (Ids{kLeadGroup})) << "without modifiers the selection is replaced";
    filter->clickCategory(kBassGroup, AM_View_TagFilter::kAlt);
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup, kLeadGroup}));

    // The click before made Bass the current category, and Sub stands in for that one. Lead, also
    // selected, is left as it was.
    filter->toggleCategoryTag(kSub);
    EXPECT_EQ(calls.lastTags, (Ids{kSub}));
    EXPECT_EQ(calls.lastGroups, (Ids{kLeadGroup})) << "a tag of the category takes its place";
    EXPECT_EQ(filter->selectedCategoryTags(), (Ids{kSub}));
    filter->toggleCategoryTag(kSub);
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup, kLeadGroup})) << "the last tag gone, the category is back";

    // A plain click on the current category takes only that category out and leaves none current.
    // Lead stays, unlike in the plain click on another category above, which replaced the
    // selection.
    filter->clickCategory(kBassGroup, 0);
    EXPECT_FALSE(filter->getCurrentCategory());
    EXPECT_EQ(calls.lastGroups, (Ids{kLeadGroup}));
}

TEST_F(TagFilter, CategoryCellsShowFiveStates)
{
    struct Case
    {
        bool whole, tags, current;
        std::int32_t state;
    };
    // Selected tags win over the whole category: the last row has both and still gives 4, the same
    // as tags alone. Being current lifts 1 to 3 and 2 to 4.
    for (const Case c : {Case{false, false, false, 0}, Case{true, false, false, 1}, Case{false, true, false, 2},
                         Case{true, false, true, 3}, Case{false, true, true, 4}, Case{true, true, true, 4}})
    {
        filter->setSelection(c.tags ? Ids{kSynthBass} : Ids{}, c.whole ? Ids{kBassGroup} : Ids{});
        // The message makes a category current without a click, which would also change the
        // selection just set. Sending Lead makes Bass not current.
        filter->receiveMessage(nullptr, AM_View_TagFilter::kMsgShowCategory,
                               static_cast<std::int32_t>(c.current ? kBassGroup : kLeadGroup), nullptr);
        EXPECT_EQ(filter->categoryState(kBassGroup), c.state) << c.whole << c.tags << c.current;
    }
}
