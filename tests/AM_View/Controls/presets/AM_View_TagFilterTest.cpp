// The tag filter over the small library's tag vocabulary: its sections of headers, line
// flows and state buttons, the selection clicks make (tags, pairs, categories selected
// whole or through their tags, remove buttons) and the category buttons' five states.
#include "AM_View/Controls/presets/AM_View_TagFilter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "support/LogCapture.h"

#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"

using namespace browserRigLibrary::TagVocabulary;

namespace
{
using Ids = std::vector<std::int64_t>;
// These are ids of groups, not of tags. Bass is a group with id 2 and also has a tag of its own,
// kBass, and the filter reports the two kinds in separate lists.
constexpr std::int64_t kBassGroup = 2, kLeadGroup = 3;

// Stands in for the browser that listens to the filter. It keeps copies of the last report, so
// tests can compare them after the call has ended.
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
    // Counts reports, which shows that one user action gives one report even when it changes two
    // tags.
    int calls = 0;
};

class TagFilter : public PresetBrowserRig
{
protected:
    TagFilter()
    {
        filter = new AM_View_TagFilter(&vm, {0, 0, 200, 300});
        vm.getSkinRoot()->addChildControl(filter, 0xFFFFFFFFu, false);
        // The delegate is a member of the fixture and is set before any test acts, so the count
        // starts with the test's first action.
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
    // Arp was switched on first yet comes second, so the report is not in click order. Expected
    // lists in these tests must follow the filter's order.
    EXPECT_EQ(calls.lastTags, (Ids{kDark, kArp})) << "Bright and Dark are a pair";
    filter->toggleTag(kArp);
    EXPECT_EQ(calls.lastTags, (Ids{kDark}));
    // Four toggles, four reports: switching Dark on and Bright off counts once.
    EXPECT_EQ(calls.calls, 4);
}

TEST_F(TagFilter, CategoriesReplaceOrJoinAndTheirTagsStandInForThem)
{
    filter->clickCategory(kBassGroup, 0);
    EXPECT_EQ(filter->getCurrentCategory(), kBassGroup);
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup}));
    filter->clickCategory(kLeadGroup, 0);
    EXPECT_EQ(calls.lastGroups, (Ids{kLeadGroup})) << "without modifiers the selection is replaced";
    // With Alt the category joins the selection and also becomes the current one. The tag toggles
    // below work on Bass because of this click.
    filter->clickCategory(kBassGroup, AM_View_TagFilter::kAlt);
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup, kLeadGroup}));

    // Sub narrows Bass, so the group leaves the group list and the tag enters the tag list. Lead,
    // which has no tag selected, stays as a whole group.
    filter->toggleCategoryTag(kSub);
    EXPECT_EQ(calls.lastTags, (Ids{kSub}));
    EXPECT_EQ(calls.lastGroups, (Ids{kLeadGroup})) << "a tag of the category takes its place";
    EXPECT_EQ(filter->selectedCategoryTags(), (Ids{kSub}));
    filter->toggleCategoryTag(kSub);
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup, kLeadGroup})) << "the last tag gone, the category is back";

    // Bass is both current and selected, so a plain click takes it out and leaves Lead. The plain
    // click on Lead further up, when Lead was not selected, replaced the selection instead.
    filter->clickCategory(kBassGroup, 0);
    EXPECT_FALSE(filter->getCurrentCategory());
    EXPECT_EQ(calls.lastGroups, (Ids{kLeadGroup}));
}

TEST_F(TagFilter, CategoryCellsShowFiveStates)
{
    // State 0 is unselected, 1 selected whole and 2 selected through tags. Being the current
    // category adds 2 to a selected state, giving 3 and 4. The last case has both kinds of
    // selection and shows 4, so tags win over the whole category.
    struct Case
    {
        bool whole, tags, current;
        std::int32_t state;
    };
    for (const Case c :
         {Case{false, false, false, 0}, Case{true, false, false, 1}, Case{false, true, false, 2},
          Case{true, false, true, 3}, Case{false, true, true, 4}, Case{true, true, true, 4}})
    {
        // Sets both lists outright, so nothing is carried from one case to the next.
        filter->setSelection(c.tags ? Ids{kSynthBass} : Ids{}, c.whole ? Ids{kBassGroup} : Ids{});
        // The message changes the current category without touching the selection, which a click
        // would alter. Lead is made current where the case wants Bass not to be.
        filter->receiveMessage(nullptr, kMsg_ShowTagGroup,
                               static_cast<std::int32_t>(c.current ? kBassGroup : kLeadGroup), nullptr);
        EXPECT_EQ(filter->categoryState(kBassGroup), c.state) << c.whole << c.tags << c.current;
    }
}

namespace
{
// The filter built as the editor builds it (kMsg_SkinSetUp), its buttons clicked through the
// view manager and the deferred work run by the layout clients' tick.
class TagFilterButtons : public TagFilter
{
protected:
    TagFilterButtons()
    {
        filter->setEditMode(false);
        // This message builds the sections. Without it there would be no buttons to look up, and
        // settle then gives them their positions.
        filter->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
        settle();
    }
    // Clicks leave rebuilding and layout to a later tick. This runs that tick and then lays the
    // stack out within its own bounds, so button lists and positions are current when a test reads
    // them.
    void settle()
    {
        vm.runLayoutClients();
        AM_Context context;
        filter->getContentStack()->layout(context, filter->getContentStack()->getBounds());
    }
    bool flowShown(const std::string& flow)
    {
        // Each flow is found by its name plus a suffix, as in SubCategories-LineFlow. A flow that
        // does not exist gives null through the cast and counts as not shown.
        const auto* found = dynamic_cast<AM_Layout::Base*>(
            filter->getContentStack()->findByName((flow + "-LineFlow").c_str()));
        return found && found->shown;
    }
    AM_StateButton::Control* button(const std::string& flow, const std::string& text)
    {
        // Returns the first button with that text, or null when there is none. Tests ask again
        // after each click instead of keeping a pointer across a rebuild.
        for (AM_StateButton::Control* b : filter->buttonsOf(flow))
            if (b->getText() == text) return b;
        return nullptr;
    }
    std::vector<std::string> texts(const std::string& flow)
    {
        std::vector<std::string> out;
        for (AM_StateButton::Control* b : filter->buttonsOf(flow))
            out.push_back(b->getText());
        return out;
    }
    // A press and release on the button's centre, then the deferred work.
    void click(AM_StateButton::Control* b, std::uint32_t mods = 0)
    {
        // A failed ASSERT leaves only this helper, so the test itself carries on. It also needs a
        // function that returns void.
        ASSERT_TRUE(b);
        const AM_Rect& r = b->getBounds();
        const vec2 centre{r.x + r.width / 2.0f, r.y + r.height / 2.0f};
        // The view manager finds the control under the point, so the button must have been laid
        // out at its real place first. The modifiers go with the press alone.
        vm.handleMouseDown(centre, mods);
        vm.handleMouseUp(centre);
        settle();
    }
};
} // namespace

TEST_F(TagFilterButtons, SectionsAreHeadersOverLineFlowsOfStateButtons)
{
    AM_Layout::Stack* stack = filter->getContentStack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->parentControl(), filter) << "the stack is the filter's only child";
    std::vector<std::string> titles;
    // Headers and flows are siblings in the stack, and the cast picks out the headers. Their
    // titles are in capitals, while flows and headers are looked up by the group's ordinary name.
    for (AM_ViewControl* c = stack->firstChildControl(); c; c = c->nextControl())
        if (auto* h = dynamic_cast<AM_View_Header*>(c)) titles.push_back(h->getText());
    EXPECT_EQ(titles, (std::vector<std::string>{"CATEGORIES", "FEATURES", "CHARACTER", "FAVOURITES"}));
    EXPECT_EQ(texts("Categories"), (std::vector<std::string>{"Bass", "Lead"}));
    EXPECT_EQ(texts("Features"), (std::vector<std::string>{"Arp", "Mono"}));
    EXPECT_EQ(texts("Favourites"), (std::vector<std::string>{"1", "2", "3", "4"}))
        << "the junk mark (id 0) is left out";
    // No category is current yet, so there are no tags to offer in this flow.
    EXPECT_TRUE(filter->buttonsOf("SubCategories").empty());

    AM_StateButton::Control* bright = button("Character", "Bright");
    AM_StateButton::Control* dark = button("Character", "Dark");
    // Both lookups can give null, and the lines below go through the pointers.
    ASSERT_TRUE(bright && dark);
    // Each button of a pair stores the id of its partner, so the link has to hold in both
    // directions.
    EXPECT_EQ(*bright->userData<std::int64_t>("PairTagID"), kDark);
    EXPECT_EQ(*dark->userData<std::int64_t>("PairTagID"), kBright);
    // One state for each value categoryState can give, 0 to 4. A plain tag button has two, off and
    // on.
    EXPECT_EQ(button("Categories", "Bass")->getNumStates(), 5);
    EXPECT_EQ(bright->getNumStates(), 2);

    // The flow places its buttons side by side on lines below the header strip.
    AM_View_Header* features = filter->headerOf("Features");
    ASSERT_TRUE(features);
    // Copies of the bounds, compared with each other instead of with fixed positions. Mono must
    // begin where Arp ends plus 4, on the same line, and at least 16 pixels below the top of the
    // header.
    const AM_Rect arp = button("Features", "Arp")->getBounds(),
                  mono = button("Features", "Mono")->getBounds();
    EXPECT_GE(arp.y, features->getBounds().y + 16.0f);
    EXPECT_FLOAT_EQ(arp.y, mono.y);
    EXPECT_FLOAT_EQ(mono.x, arp.x + arp.width + 4.0f) << "the tag item spacing between them";
    EXPECT_FLOAT_EQ(arp.height, 14.0f);
}

TEST_F(TagFilterButtons, ClickedTagsAndPairsSwitchTheirButtons)
{
    click(button("Features", "Arp"));
    EXPECT_EQ(calls.lastTags, (Ids{kArp}));
    EXPECT_EQ(button("Features", "Arp")->getCurrentState(), 1);
    click(button("Character", "Bright"));
    click(button("Character", "Dark"));
    EXPECT_EQ(calls.lastTags, (Ids{kDark, kArp}));
    EXPECT_EQ(button("Character", "Bright")->getCurrentState(), 0) << "the partner goes off";
    EXPECT_EQ(button("Character", "Dark")->getCurrentState(), 1);
    click(button("Features", "Arp"));
    EXPECT_EQ(button("Features", "Arp")->getCurrentState(), 0);
    // Arp on, Bright on, Dark on in place of Bright, Arp off: four clicks and four reports.
    EXPECT_EQ(calls.calls, 4);

    // The buttons follow at once, with no settle in between. The new selection replaces the old
    // one, which is why Dark is off afterwards.
    filter->setSelection({kMono, kWarm}, {});
    EXPECT_EQ(button("Features", "Mono")->getCurrentState(), 1)
        << "a search set elsewhere shows on the buttons";
    EXPECT_EQ(button("Character", "Dark")->getCurrentState(), 0);
}

TEST_F(TagFilterButtons, ACategoryShowsItsTagsAndTheSelectedOnesWithRemoveButtons)
{
    click(button("Categories", "Bass"));
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup}));
    EXPECT_EQ(button("Categories", "Bass")->getCurrentState(), 3) << "current and selected whole";
    // Bass's own tag plus its eleven sub-categories. The own tag leads the flow and carries the
    // category's name.
    EXPECT_EQ(texts("SubCategories").size(), 12u);
    EXPECT_EQ(texts("SubCategories").front(), "Bass");

    click(button("SubCategories", "Sub"));
    EXPECT_EQ(calls.lastTags, (Ids{kSub}));
    EXPECT_TRUE(calls.lastGroups.empty()) << "the tag stands in for its category";
    EXPECT_EQ(button("Categories", "Bass")->getCurrentState(), 4);
    EXPECT_EQ(button("SubCategories", "Sub")->getCurrentState(), 1);
    // A selected tag takes two buttons, a label with category and tag and an X that removes it.
    // The X comes second, so the last button of the flow is a remove button.
    EXPECT_EQ(texts("SelectedCategoryTags"), (std::vector<std::string>{"Bass:Sub", "X"}));

    AM_StateButton::Control* remove = filter->buttonsOf("SelectedCategoryTags").back();
    // Makes sure the button about to be clicked is the remove button and not the label before it.
    ASSERT_EQ(*remove->userData<std::int32_t>("Type"), AM_View_TagFilter::kRemove);
    click(remove);
    EXPECT_TRUE(calls.lastTags.empty());
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup})) << "the last tag gone, the category is back";
    EXPECT_TRUE(filter->buttonsOf("SelectedCategoryTags").empty());
    EXPECT_TRUE(flowShown("SelectedCategoryTags")) << "it stays while a category is selected";
    EXPECT_EQ(button("Categories", "Bass")->getCurrentState(), 3);

    // Lead becomes the current category, so the sub-category flow switches to its tags. Bass stays
    // selected whole but is no longer current, and drops from state 3 to state 1.
    click(button("Categories", "Lead"), AM_View_TagFilter::kAlt);
    EXPECT_EQ(calls.lastGroups, (Ids{kBassGroup, kLeadGroup})) << "Alt adds the category";
    EXPECT_EQ(texts("SubCategories"), (std::vector<std::string>{"Lead", "Saw"}));
    EXPECT_EQ(button("Categories", "Bass")->getCurrentState(), 1);
    // Lead is current now, so a plain click takes it out and leaves no current category. Bass is
    // still selected.
    click(button("Categories", "Lead"));
    EXPECT_FALSE(filter->getCurrentCategory());
    EXPECT_TRUE(filter->buttonsOf("SubCategories").empty());
    // Clears the Bass that was left, since one selected category is enough to keep the flow of
    // selected tags on show.
    filter->setSelection({}, {});
    filter->receiveMessage(nullptr, kMsg_LayerChanged, 0, nullptr);
    EXPECT_FALSE(flowShown("SelectedCategoryTags")) << "nothing selected any more";
    EXPECT_FALSE(flowShown("SubCategories")) << "no current category";
}

TEST_F(TagFilterButtons, AColourGivenToTheFilterReachesTheButtonsAlreadyBuilt)
{
    const auto colour = [&](const char* name)
    {
        // The colour is handed to the view manager and not deleted here. All four get the same
        // value, so the checks below can tell them apart only by comparing pointers.
        auto* c = new AM_Colour(&vm, name, 0x336699ffu);
        vm.addColour(c);
        return c;
    };
    AM_Colour *on = colour("On"), *alt = colour("Alt"), *cross = colour("Cross"), *header = colour("Header");
    // These clicks create the sub-category and remove buttons before any colour is set, so the
    // colours have to reach existing buttons and not just ones built later.
    click(button("Categories", "Bass"));
    click(button("SubCategories", "Sub"));
    // Slots are found by name, so the test does not depend on their order. An unknown name gives
    // -1.
    const auto slot = [&](const char* name)
    {
        for (std::int32_t i = 0; i < filter->getNumColours(); ++i)
            if (std::string(filter->getColourSlotName(i)) == name) return i;
        return -1;
    };
    filter->setColour(on, slot("Tag Background On"));
    filter->setColour(alt, slot("Tag Background Off alt"));
    filter->setColour(cross, slot("Tag Background Delete"));
    filter->setColour(header, slot("Header Background"));
    // Gives the background of one state of a button. State 1 is on and state 0 is off, and each
    // state holds its own colours.
    const auto background = [](AM_StateButton::Control* b, std::int32_t state)
    { return b->getState(state)->colours[AM_StateButton::State::kBackground]; };
    EXPECT_EQ(background(button("Features", "Arp"), 1), on);
    EXPECT_EQ(background(button("Character", "Dark"), 0), alt) << "the odd tag of a pair";
    EXPECT_NE(background(button("Character", "Bright"), 0), alt) << "its even partner";
    EXPECT_EQ(background(filter->buttonsOf("SelectedCategoryTags").back(), 0), cross);
    EXPECT_EQ(background(button("SubCategories", "Sub"), 1), on);
    EXPECT_EQ(filter->headerOf("Features")->getColour(AM_View_Header::kColourBackground), header);
}

TEST_F(TagFilterButtons, TheEditMenuIsTitledWithTheFiltersName)
{
    vm.setEditModeOn(true);
    filter->buildEditMenu({10, 10}, true);
    ASSERT_GE(vm.getMenuItemCount(), 2);
    // Menu entries count from 1, so the first is at 1 and the last is at the item count.
    EXPECT_STREQ(vm.getMenuEntry(1)->text, filter->getName());
    const AM_MenuEntry* last = vm.getMenuEntry(vm.getMenuItemCount());
    EXPECT_TRUE(last->flags & AM_MenuEntry::kSeparator) << "the base entries end with a separator";
    vm.clearMenu();

    // Built by hand with nothing but the command id, which is all this test sets to pick the
    // command.
    AM_MenuEntry pane{};
    pane.id = AM_View_TagFilter::kCmdClientPane;
    TestLogCapture log;
    EXPECT_TRUE(filter->executeMenuCommand({10, 10}, AM_ViewControl::kEditMenuKind, 1, pane));
    // The single command writes two log lines that carry the filter's name.
    EXPECT_EQ(log.countContaining("adding clientPane to " + std::string(filter->getName())), 2);
}

TEST_F(TagFilter, SectionsLongerThanTheFilterScrollByTheWheelAndTheBar)
{
    // Placed at x 300 to 500 and y 0 to 60, clear of the fixture's own filter, which ends at x
    // 200. Mouse points below therefore land on this one.
    auto* small = new AM_View_TagFilter(&vm, {300, 0, 200, 60});
    vm.getSkinRoot()->addChildControl(small, 0xFFFFFFFFu, false);
    small->setEditMode(false);
    small->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    AM_Context context;
    small->draw(context);
    // A reference, so later reads of the position show the bar as it is after each scroll.
    const AM_ScrollBar& bar = small->getScrollBar();
    ASSERT_GT(bar.contentLength, 60.0f) << "four sections do not fit 60 pixels";
    const float top = small->getContentStack()->getBounds().y;
    EXPECT_FLOAT_EQ(top, 0.0f);

    // x 492 lies in the rightmost 16 pixels, over the bar. A wheel value of -1 scrolls down, and
    // the sections move up by the same 16 pixels.
    vm.handleMouseWheel({492, 30}, 0, 0.0f, -1.0f, false);
    EXPECT_FLOAT_EQ(bar.position, 16.0f) << "a notch is the bar's width";
    EXPECT_FLOAT_EQ(small->getContentStack()->getBounds().y, -16.0f) << "the sections move up with it";
    // Scrolls back to the start, so the notch over the button is measured from 0 again.
    vm.handleMouseWheel({492, 30}, 0, 0.0f, 1.0f, false);
    // A button hands the wheel to the filter.
    AM_StateButton::Control* bass = nullptr;
    for (AM_StateButton::Control* b : small->buttonsOf("Categories"))
        if (b->getText() == "Bass") bass = b;
    ASSERT_TRUE(bass);
    // A copy taken before scrolling. The button's new top is compared with this old one, and a
    // reference would move along with the button.
    const AM_Rect r = bass->getBounds();
    vm.handleMouseWheel({r.x + r.width / 2.0f, r.y + r.height / 2.0f}, 0, 0.0f, -1.0f, false);
    EXPECT_FLOAT_EQ(bar.position, 16.0f);
    EXPECT_FLOAT_EQ(bass->getBounds().y, r.y - 16.0f);

    // A press on the track below the handle pages down by the view.
    vm.handleMouseDown({492, 50}, 0);
    vm.handleMouseUp({492, 50});
    // How far a page goes depends on the content and the view, so just the limits are checked.
    EXPECT_GT(bar.position, 16.0f);
    EXPECT_LE(bar.position, bar.maxPosition());
    const float paged = bar.position;
    // There must be room left below, or the double click could not move the bar any further.
    ASSERT_LT(paged, bar.maxPosition());
    small->playDoubleClick({492, 55}, 0);
    small->playMouseUp({492, 55});
    EXPECT_GT(bar.position, paged) << "a double click pages as a press does";
    // Forty notches of 16 pixels ask for up to 640 pixels, more than is left to scroll. The
    // position has to stop at its maximum, and the stack's top must then be exactly minus that
    // value.
    for (int i = 0; i < 40; ++i)
        vm.handleMouseWheel({492, 30}, 0, 0.0f, -1.0f, false);
    EXPECT_FLOAT_EQ(bar.position, bar.maxPosition()) << "never past the end";
    EXPECT_FLOAT_EQ(small->getContentStack()->getBounds().y, -bar.maxPosition());
}

// The browser lays the filter out below its mode buttons only when search mode shows it:
// what the filter draws and scrolls goes where the layout put it, not where the skin first
// placed it (over the buttons), and a new width reflows the sections.
TEST_F(TagFilter, ALayoutThatMovesOrSizesTheFilterTakesItsSectionsAndBarAlong)
{
    auto* moved = new AM_View_TagFilter(&vm, {300, 0, 200, 60});
    vm.getSkinRoot()->addChildControl(moved, 0xFFFFFFFFu, false);
    moved->setEditMode(false);
    moved->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    AM_Context context;
    // Draws once at the first place, so that sections and bar already have positions which the
    // move has to correct.
    moved->draw(context);

    // From x 300 and y 0 the filter goes to 310 and 20. With the new width of 180 its right edge
    // is at 490, where the bar has to end.
    moved->moveBy(10.0f, 20.0f, false, false);
    moved->setLayoutSize(180.0f, 80.0f);
    moved->draw(context);
    const AM_Rect& content = moved->getContentStack()->getBounds();
    EXPECT_FLOAT_EQ(content.x, 310.0f);
    EXPECT_FLOAT_EQ(content.y, 20.0f) << "the first heading starts at the filter's new top";
    const AM_ScrollBar& bar = moved->getScrollBar();
    EXPECT_FLOAT_EQ(bar.barRect.y, 20.0f);
    EXPECT_FLOAT_EQ(bar.barRect.height, 80.0f);
    EXPECT_FLOAT_EQ(bar.barRect.x + bar.barRect.width, 490.0f) << "the bar sits at the new right edge";
    // The bar takes its width out of the 180, so the sections must not run beneath it.
    EXPECT_LE(content.width, 180.0f - bar.barRect.width) << "the sections flow in the new width";

    // Scrolled, then moved: the scroll position is kept relative to the new top.
    vm.handleMouseWheel({485, 50}, 0, 0.0f, -1.0f, false);
    ASSERT_GT(bar.position, 0.0f);
    const float scrolled = bar.position;
    // The top goes from 20 to 25, so the sections start at 25 less the scrolled distance. There is
    // no draw in between: the move itself has to carry the stack along.
    moved->moveBy(0.0f, 5.0f, false, false);
    EXPECT_FLOAT_EQ(moved->getContentStack()->getBounds().y, 25.0f - scrolled);
}

TEST_F(TagFilterButtons, KeysFoldASectionAndReturnClicksTheFocusedButton)
{
    // Turned on before the focus is set and the keys are sent, as the whole test works through the
    // focused control.
    vm.setKeyControl(true);
    AM_View_Header* features = filter->headerOf("Features");
    ASSERT_TRUE(features);
    // A value and not a reference, kept from before the fold for comparison with the new place.
    const float characterTop = filter->headerOf("Character")->getBounds().y;
    vm.setActiveControl(features, 0);
    vm.handleKeyEvent(AM_KeyCode::Return, 0, nullptr);
    // The header's state changes with the key itself, but the sections below move up only with the
    // layout that settle runs.
    EXPECT_TRUE(features->isCollapsed());
    settle();
    EXPECT_LT(filter->headerOf("Character")->getBounds().y, characterTop) << "the sections below move up";
    // Plus unfolds and minus folds. Focus has stayed on the header, so no new call is needed to
    // set it.
    vm.handleKeyEvent('+', 0, nullptr);
    EXPECT_FALSE(features->isCollapsed());
    vm.handleKeyEvent('-', 0, nullptr);
    EXPECT_TRUE(features->isCollapsed());

    // Moves the focus from a header to a button, where Return acts as a click. Nothing else is
    // selected, so Cold is the whole report.
    vm.setActiveControl(button("Character", "Cold"), 0);
    vm.handleKeyEvent(AM_KeyCode::Return, 0, nullptr);
    EXPECT_EQ(calls.lastTags, (Ids{browserRigLibrary::TagVocabulary::kCold}));
}

TEST_F(TagFilterButtons, WithoutGroupsShownTheCategoriesAreOneFlowOfTheirTags)
{
    lib.impl().tagsDescription().displaysGroups = false;
    // The sections already exist with groups shown. Sending the setup message again rebuilds them
    // under the changed flag.
    filter->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    settle();
    const std::vector<std::string> all = texts("Categories");
    // The categories' own tags are counted too: Bass with eleven sub-categories, and Lead with
    // Saw. The flat flow keeps this order, from Bass to Saw.
    ASSERT_EQ(all.size(), 14u) << "twelve bass tags and two lead tags";
    EXPECT_EQ(all.front(), "Bass");
    EXPECT_EQ(all.back(), "Saw");
    EXPECT_TRUE(filter->buttonsOf("SubCategories").empty());
    click(button("Categories", "Saw"));
    EXPECT_EQ(calls.lastTags, (Ids{browserRigLibrary::TagVocabulary::kSaw}));
    EXPECT_EQ(button("Categories", "Saw")->getCurrentState(), 1);
    lib.impl().tagsDescription().displaysGroups = true;
}

// The showcase tag is the factory's own: it has a button, among the flat categories and
// among its category's tags, only while factory content is made, whether its folder is
// hidden or not.
TEST_F(TagFilterButtons, TheShowcaseTagIsAFilterOnlyWhileFactoryContentIsMade)
{
    for (const auto& g : lib.impl().tagsDescription().groups)
        if (g->name == "Lead") g->addTag({kSaw + 1, "Showcase", {}});
    auto& options = list.getOptions();
    // All four combinations are run. Only the factory option may change the result, so both values
    // of the folder option must give the same buttons.
    for (const bool factory : {false, true})
        for (const bool hideFolder : {false, true})
        {
            // Adds the current combination to any failure message inside the loop, since the same
            // checks run four times.
            SCOPED_TRACE(::testing::Message() << "factory " << factory << ", folder hidden " << hideFolder);
            options[PresetBrowserPrefs::kFactoryContentCreation].set(factory);
            options[PresetBrowserPrefs::kHideShowcaseFolder].set(hideFolder);
            // Starts each round with an empty selection, so that the click on Lead further down
            // selects it.
            filter->setSelection({}, {});
            lib.impl().tagsDescription().displaysGroups = false;
            filter->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
            settle();
            const std::vector<std::string> flat = texts("Categories");
            // Counts the tag instead of comparing the list, so its place among the flat categories
            // does not matter.
            EXPECT_EQ(std::count(flat.begin(), flat.end(), "Showcase"), factory ? 1 : 0);

            lib.impl().tagsDescription().displaysGroups = true;
            // Each change of the flag needs its own setup message, or the flow would still show
            // the flat list.
            filter->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
            settle();
            // Makes Lead current, which fills the sub-category flow that the next check reads.
            click(button("Categories", "Lead"));
            EXPECT_EQ(texts("SubCategories"), factory ? (std::vector<std::string>{"Lead", "Saw", "Showcase"})
                                                      : (std::vector<std::string>{"Lead", "Saw"}));
            // The second click closes Lead again. If it stayed current, the first click of the
            // next round would close it instead of opening it, so the loop stops here when that
            // fails.
            click(button("Categories", "Lead"));
            ASSERT_FALSE(filter->getCurrentCategory());
        }
    options[PresetBrowserPrefs::kFactoryContentCreation].set(false);
    options[PresetBrowserPrefs::kHideShowcaseFolder].set(false);
}
