// The stacked rack: members chosen by name and stacked with margins and spacing, joining
// members sliding in and being scrolled into view, the user-side filter and its button,
// and the usage hint.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/layout/AM_View_StackedRack.h"
#include "AM_View/FreshPreferenceTable.h"
#include "support/OpenMenu.h"
#include "support/PreferenceOverride.h"

namespace
{
// Stands in for the on-off button: the rack knows it by its type name and shows the
// filter's state on its port 0.
class StackedRackFilterButton : public AM_ViewControl
{
public:
    StackedRackFilterButton(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) {}
    // Both buttons that the edit menu test creates return this same record, so the type name is
    // what identifies them, not the object.
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    // Keeps the last float sent to port 0; another port or a null value leaves the shown state as
    // it was.
    std::int32_t setParameterValue(std::int32_t port, const void* value) override
    {
        if (port == 0 && value) shown = *static_cast<const float*>(value);
        return 0;
    }
    // -1 means nothing has been sent yet, which keeps it apart from the off state 0 and the on
    // state 1.
    float shown = -1.0f;
    static inline AM_ControlTypeEntry record{"Button On-Off", 40.0f, 20.0f, 0, nullptr, nullptr, 0, 0};
};

// Holds plain pointers into the manager's control tree. They are looked up by name and stay null
// if the skin did not yield the control, hence the null checks at the start of many tests. A test
// that deletes a control or clears the setup must not use the old pointers again until build has
// set them anew.
struct StackedRackRig
{
    AM_ViewMan vm;
    AM_View_ScrollView* scroll = nullptr;
    AM_View_StackedRack* rack = nullptr;
    StackedRackFilterButton* button = nullptr;

    // A vertical rack in a 200 x 300 scroll view, with members 100 high named after the
    // modules.
    explicit StackedRackRig(const std::vector<std::string>& children, const char* filter = "")
    {
        vm.clearSetup();
        // The types are registered before build parses a skin that names them. This stays outside
        // build so that a test can clear the setup and build again on the same manager.
        vm.registerControlTypesAndColours();
        build(children, filter);
    }
    // Parents come before their children in the skin text, and properties follow the control they
    // belong to. Members get identical bounds at the origin, so a position a test sees later is
    // the rack's doing.
    void build(const std::vector<std::string>& children, const char* filter)
    {
        std::string skin =
            "CONTROL type='ScrollView' name='FX Scroll' bounds='0 0 200 300' parent='root'\n"
            "CONTROL type='StackedRack' name='FX Rack' bounds='0 0 184 300' parent='FX Scroll'\n";
        for (const std::string& c : children)
            skin += "CONTROL type='Pane' name='" + c + "' bounds='0 0 160 100' parent='FX Rack'\n";
        skin += "PROPERTY control='FX Rack' name='Direction' id='0' value='Vertical'\n";
        skin += std::string("PROPERTY control='FX Rack' name='Filter' id='0' value='") + filter + "'\n";
        vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
        scroll = dynamic_cast<AM_View_ScrollView*>(findGuiObjectByName(vm.getSkinRoot(), "FX Scroll"));
        rack = dynamic_cast<AM_View_StackedRack*>(findGuiObjectByName(vm.getSkinRoot(), "FX Rack"));
        // Created in code rather than by the skin, so that the tree holds the recording class
        // above.
        button = new StackedRackFilterButton(&vm, {0, 300, 40, 20});
        button->setName("Filter Btn");
        vm.getSkinRoot()->addChildControl(button, 0xFFFFFFFFu, false);
        // The button already has its name and its place in the tree here, so the rack can find it
        // by that name.
        if (rack) rack->setProperty("FilterOnOffButton", 1, "Filter Btn");
        vm.getSkinRoot()->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // Sent last, when the rack, its properties and the button are in place: this is the point
        // at which a skin counts as set up, and the tests expect the filter state on the button
        // afterwards.
        vm.notifyBoss(kMsgToAll, kMsg_SkinSetUp, 0, nullptr);
    }
    AM_ViewControl* child(const char* name) const
    {
        // Gives null for an unknown name; a caller that dereferences the result directly relies on
        // the name being in the skin.
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getSkinRoot(), name));
    }
    // Brings glides and scrolling to their end without waiting, by handing the manager times in
    // the future. The second tick lies ten seconds after the first, so that an animation begun
    // during the first one can run out too.
    void settle()
    {
        AM::Animation::Manager& manager = vm.getRuntime().animations;
        manager.tick(AM::Animation::Clock::now() + std::chrono::seconds(10));
        manager.tick(AM::Animation::Clock::now() + std::chrono::seconds(20));
    }
    std::vector<std::string> memberNames() const
    {
        // Lists the control names in stacking order, as "FX Rev" and not as the key "Rev" that
        // setFilter takes.
        std::vector<std::string> names;
        for (const AM_ViewControl* m : rack->getMembers())
            names.emplace_back(m->getName());
        return names;
    }
};
} // namespace

TEST(StackedRackMemberKey, TheLastWordOrTheLastTwoWhenTheLastIsOneCharacter)
{
    AM_ViewMan vm;
    AM_View_StackedRack rack(&vm, {0, 0, 100, 100});
    const struct
    {
        const char* name;
        const char* key;
    } cases[] = {{"Osc 1", "Osc 1"},   {"Main Osc1", "Osc1"}, {"Main Osc 1", "Osc 1"},
                 {"Filter", "Filter"}, {"FX Chrs", "Chrs"},   {"Trailing ", "Trailing "}};
    // "Main Osc 1" ends in the single character "1", so the word before it is kept as well: "Osc
    // 1". "Trailing " has nothing after its last space and comes back whole, as does "Filter",
    // which has no space.
    for (const auto& k : cases)
        EXPECT_EQ(rack.memberKey(k.name), k.key) << k.name;
}

TEST(StackedRack, MembersStackInTheOrderOfTheNamesWithMarginsAndSpacing)
{
    StackedRackRig rig({"FX Chrs", "FX Dly", "FX Rev"});
    ASSERT_NE(rig.rack, nullptr);
    EXPECT_EQ(rig.rack->setFilter({"Rev", "Chrs", "Nothing"}, AM_View_StackedRack::kModeImmediate),
              std::nullopt)
        << "two joined: no focus";
    // The order is that of the names passed in, not of the children in the skin, and "Nothing"
    // matches no child and is dropped.
    EXPECT_EQ(rig.memberNames(), (std::vector<std::string>{"FX Rev", "FX Chrs"}));
    EXPECT_FLOAT_EQ(rig.child("FX Rev")->getBounds().y, 8.0f);
    // The margin of 8, the first member's 100 and a spacing of 8 put the second member at 116.
    EXPECT_FLOAT_EQ(rig.child("FX Chrs")->getBounds().y, 116.0f);
    EXPECT_FALSE(rig.child("FX Dly")->isVisible(false)) << "a non-member stays hidden";
    // The content needs just 8 + 100 + 8 + 100 + 8 = 224, so the scroll view's 300 decides.
    EXPECT_FLOAT_EQ(rig.rack->getBounds().height, 300.0f) << "at least the scroll view's height";
    const float before = rig.child("FX Rev")->getBounds().y;
    EXPECT_EQ(rig.rack->setFilter({"Rev", "Chrs"}, AM_View_StackedRack::kModePlain), std::nullopt);
    EXPECT_FLOAT_EQ(rig.child("FX Rev")->getBounds().y, before) << "the same names move nothing";
}

TEST(StackedRack, AJoiningMemberSlidesInFromAboveAndIsScrolledIntoView)
{
    StackedRackRig rig({"FX Chrs", "FX Dly", "FX Rev"});
    ASSERT_NE(rig.rack, nullptr);
    // Places the first two at once, so that the next call has exactly one joining member and
    // returns its key.
    rig.rack->setFilter({"Chrs", "Dly"}, AM_View_StackedRack::kModeImmediate);
    const std::optional<std::string> joined = rig.rack->setFilter({"Chrs", "Dly", "Rev"}, 0);
    EXPECT_EQ(joined, std::optional<std::string>("Rev"));
    AM_ViewControl* rev = rig.child("FX Rev");
    EXPECT_TRUE(rev->isVisible(false));
    EXPECT_LT(rev->getBounds().y, 8.0f) << "it starts above the rack";
    rig.settle();
    // Measured from the rack's top, because scrolling moves the rack and its members together. Two
    // members with their spacing come first: 8 + 2 x 108 = 224.
    EXPECT_FLOAT_EQ(rev->getBounds().y - rig.rack->getBounds().y, 224.0f);
    // Three members of 100, two spacings of 8 and a margin of 8 at both ends make 332, more than
    // the view's 300.
    EXPECT_FLOAT_EQ(rig.rack->getBounds().height, 332.0f) << "grown to its content";
    EXPECT_FLOAT_EQ(rig.scroll->getScrollBar().contentLength, 332.0f) << "the scroll view heard of it";
    EXPECT_GT(rig.scroll->getScrollPosition(), 0.0f) << "scrolled towards the new member";
}

// A member deleted while it glides (edit mode, or a skin that replaces it) is left alone by
// the animations of the pass that moved it; so is its scroll view.
TEST(StackedRack, MembersAndTheScrollViewDeletedMidGlideAreNotAnimatedAfterwards)
{
    StackedRackRig rig({"FX Chrs", "FX Dly", "FX Rev"});
    ASSERT_NE(rig.rack, nullptr);
    rig.rack->setFilter({"Chrs", "Dly"}, AM_View_StackedRack::kModeImmediate);
    ASSERT_EQ(rig.rack->setFilter({"Chrs", "Dly", "Rev"}, AM_View_StackedRack::kModePlain),
              std::optional<std::string>("Rev"));
    AM::Animation::Manager& manager = rig.vm.getRuntime().animations;
    // Without a running animation the deletions below would prove nothing.
    ASSERT_GT(manager.runningCount(), 0u);
    // Taken after the glide has begun, so the ticks at 30, 60, 90 and 120 ms step forward through
    // it in a fixed order, whatever the speed of the machine.
    const auto t0 = AM::Animation::Clock::now();
    manager.tick(t0 + std::chrono::milliseconds(30));
    AM_ViewControl* rev = rig.child("FX Rev");
    rev->setDisposing(true, false);
    // Unlinked before it is deleted, so that the rack no longer lists the pane when the next pass
    // lays out its members.
    rev->unlink();
    delete rev;
    manager.tick(t0 + std::chrono::milliseconds(60));
    // Starts another pass while the earlier one is still under way, this time with Dly leaving and
    // Rev already gone.
    rig.rack->setFilter({"Chrs"}, AM_View_StackedRack::kModePlain);
    manager.tick(t0 + std::chrono::milliseconds(90));
    rig.scroll->unlink();
    delete rig.scroll; // the rack and its members with it
    // From here on the rack, its members and the scroll view no longer exist, so the test touches
    // the manager alone. Finishing must cope with animations whose targets are gone.
    manager.finishAll();
    manager.tick(t0 + std::chrono::milliseconds(120));
    manager.tick(t0 + std::chrono::seconds(5));
    EXPECT_EQ(manager.runningCount(), 0u);
    // Both counts must reach zero: an animation that lost its target may not linger in either
    // list.
    EXPECT_EQ(manager.finishedCount(), 0u);
}

TEST(StackedRack, TheFilterButtonHidesTheFilterMembersAndStaysOnAfterReopening)
{
    StackedRackRig rig({"FX Chrs", "FX Dly", "FX Rev"}, " Dly , Rev ,");
    ASSERT_NE(rig.rack, nullptr);
    // The blanks around the names are trimmed and the empty piece after the last comma is dropped.
    EXPECT_EQ(rig.rack->getFilterNames(), (std::vector<std::string_view>{"Dly", "Rev"}));
    ASSERT_EQ(rig.rack->getFilterButton(), rig.button);
    // 0 and not the initial -1 shows that the rack told the button about the off state during
    // setup.
    EXPECT_FLOAT_EQ(rig.button->shown, 0.0f);
    rig.rack->setFilter({"Chrs", "Dly", "Rev"}, AM_View_StackedRack::kModeImmediate);
    EXPECT_FALSE(rig.rack->toggleFilter(rig.button)) << "the press goes on to the button";
    EXPECT_TRUE(rig.rack->isFilterOn());
    // Switching the filter by the button is animated, so the members are checked once the glides
    // have ended.
    rig.settle();
    EXPECT_EQ(rig.memberNames(), (std::vector<std::string>{"FX Chrs"}));
    EXPECT_FALSE(rig.child("FX Dly")->isVisible(false));
    // The key is the rack's name with "_Filter" appended, so racks with different names keep
    // separate states.
    EXPECT_EQ(rig.vm.getPreference("StackedRack", "FX Rack_Filter", 0), std::optional<std::string>("YES"));

    // Reopened: the stored state switches the filter and the button on again.
    rig.vm.clearSetup();
    // Same manager, so the preference stored above is still there; build also replaces the rig's
    // pointers, which the cleared setup had made stale.
    rig.build({"FX Chrs", "FX Dly", "FX Rev"}, "Dly,Rev");
    ASSERT_NE(rig.rack, nullptr);
    EXPECT_TRUE(rig.rack->isFilterOn());
    EXPECT_FLOAT_EQ(rig.button->shown, 1.0f);
    rig.rack->setFilter({"Chrs", "Dly", "Rev"}, AM_View_StackedRack::kModeImmediate);
    // With the filter on, Dly and Rev are held back even though setFilter asks for them.
    EXPECT_EQ(rig.memberNames(), (std::vector<std::string>{"FX Chrs"}));
    // Off again: the filtered members come back.
    rig.rack->toggleFilter(rig.button);
    // The rack remembers the full list of names while the filter hides some of them, so nobody has
    // to call setFilter again.
    EXPECT_EQ(rig.memberNames(), (std::vector<std::string>{"FX Chrs", "FX Dly", "FX Rev"}));
}

// A rack with filter names keeps its filter state in the product's preferences and follows
// a change made elsewhere (the same rack in another editor); one without names keeps none.
TEST(StackedRack, TheFilterStateIsAPreferenceTheRackFollows)
{
    // Declared outside the loop so that it outlives both rigs.
    FreshPreferenceTable table("Stacked Rack Prefs Test");
    for (const char* filter : {"", "Dly"})
    {
        StackedRackRig rig({"FX Chrs", "FX Dly"}, filter);
        ASSERT_NE(rig.rack, nullptr);
        // The table has to be described to the manager before the tree registers its preferences.
        table.describe(rig.vm);
        rig.vm.getSkinRoot()->registerPreferences(false, nullptr);
        AM_PreferencesView* prefs = rig.vm.getSharedPreferenceView();
        ASSERT_NE(prefs, nullptr);
        const AM_PreferenceEntry* e = prefs->getSetupPreferences("StackedRack", "FX Rack_Filter", 0);
        // The rack without filter names ends its turn here; the checks below need an entry.
        if (filter[0] == 0)
        {
            EXPECT_EQ(e, nullptr) << "no filter names, no preference";
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->value, "NO");
        EXPECT_NE(std::find(e->listeners.begin(), e->listeners.end(), rig.rack), e->listeners.end());
        rig.rack->setFilter({"Chrs", "Dly"}, AM_View_StackedRack::kModeImmediate);
        // Plays the part of another editor changing the value. The rack follows within this call:
        // no tick or message comes between it and the checks.
        rig.vm.setPreference("StackedRack", "FX Rack_Filter", "YES", 0, 1, false);
        EXPECT_TRUE(rig.rack->isFilterOn());
        EXPECT_FLOAT_EQ(rig.button->shown, 1.0f);
        EXPECT_EQ(rig.memberNames(), (std::vector<std::string>{"FX Chrs"}));
        // The entry lists the rack as a listener, so the rack signs off before the rig goes away
        // at the end of the turn.
        rig.vm.getSkinRoot()->unregisterPreferences(false);
    }
}

TEST(StackedRack, AFilterButtonDeletedInEditModeLeavesAWorkingRack)
{
    StackedRackRig rig({"FX Chrs", "FX Dly"}, "Dly");
    ASSERT_EQ(rig.rack->getFilterButton(), rig.button);
    rig.button->setDisposing(true, false);
    rig.button->unlink();
    delete rig.button;
    // The rack must have let go of the button when it was deleted; a pointer kept here would
    // dangle in the calls below.
    EXPECT_EQ(rig.rack->getFilterButton(), nullptr);
    // Everything that shows the filter on the button runs without it.
    const PreferenceOverride filterOn(rig.vm, "StackedRack", "FX Rack_Filter", "YES", "NO");
    // Turns the filter on directly, after which the setup message goes through the stored state;
    // both are paths that would show the state on the button.
    rig.rack->preferenceChanged("FX Rack_Filter", "YES");
    rig.rack->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    rig.rack->setFilter({"Chrs", "Dly"}, AM_View_StackedRack::kModeImmediate);
    // Dly missing from the members proves that the filter itself still works with no button to
    // show it.
    EXPECT_EQ(rig.memberNames(), (std::vector<std::string>{"FX Chrs"}));
}

TEST(StackedRack, ThreeClicksWithinFourSecondsShowTheHint)
{
    StackedRackRig rig({"FX Chrs"});
    rig.rack->userHints = AM_View_StackedRack::kFxGridHint;
    rig.rack->setFlags(rig.rack->getFlags() & ~AM_ViewControl::kEditMode);
    // The clicks follow one another without a pause, which keeps them well inside the four
    // seconds. The first two must leave the hint at 0, the third brings it up.
    for (int click = 0; click < 3; ++click)
    {
        EXPECT_FALSE(rig.rack->mouseDown({100, 200}, 0)) << "the click is never taken";
        if (click < 2)
        {
            EXPECT_FLOAT_EQ(rig.rack->getHintAlpha(), 0.0f) << click;
        }
    }
    EXPECT_FLOAT_EQ(rig.rack->getHintAlpha(), 8.0f);
    for (int tick = 0; tick < 10; ++tick)
        rig.rack->timerTick();
    // Ten ticks take 0.1 off the 8, or 0.01 per tick; the tolerance allows for rounding in the
    // repeated subtraction.
    EXPECT_NEAR(rig.rack->getHintAlpha(), 7.9f, 1e-4f) << "it only fades once it has been shown 5 s";
}

// A rack member standing for a module selects that module's cell in every grid bound to
// its stacked rack, and clears the previous selection.
TEST(StackedRack, AMembersPressSelectsItsModulesCellInTheGrid)
{
    StackedRackRig rig({"FX Chrs", "FX Dly"});
    auto* grid = new AM_View_Grid(&rig.vm, {0, 400, 100, 100});
    rig.vm.getSkinRoot()->addChildControl(grid, 0xFFFFFFFFu, false);
    grid->setStackedRack(rig.rack);
    // Cells carry the module key "Chrs", not the control name "FX Chrs"; the match with the pane
    // goes by the associated module set below.
    grid->cell(0, 0).setName("Chrs");
    grid->cell(2, 3).setName("Dly");
    // Gives the press a previous selection to clear.
    grid->selectCell(0, 0);
    auto* dly = dynamic_cast<AM_View_Pane*>(rig.child("FX Dly"));
    ASSERT_NE(dly, nullptr);
    dly->setProperty("RackMember", 0, "YES");
    dly->setAssociatedModule("Dly");
    dly->setFlags(dly->getFlags() & ~AM_ViewControl::kEditMode);
    // Immediate mode puts the pane in its final place at once, so the bounds read next are the
    // ones the press must hit.
    rig.rack->setFilter({"Chrs", "Dly"}, AM_View_StackedRack::kModeImmediate);
    const AM_Rect b = dly->getBounds();
    dly->mouseDown({b.x + 20, b.y + 50}, 0);
    EXPECT_EQ(grid->selectedCell(), std::optional<AM_View_Grid::CellIndex>({2, 3}));
    EXPECT_FALSE(grid->isSelected(grid->cell(0, 0))) << "the previous selection is cleared";
}

// Named as a grid's client rack, the rack stacks the module names the grid shows, in
// the grid's order; the grid reads the rack's children by control name.
TEST(StackedRack, AsAGridsClientItStacksTheModulesTheGridShows)
{
    StackedRackRig rig({"FX Chrs", "FX Dly", "FX Rev"});
    auto* grid = new AM_View_Grid(&rig.vm, {0, 400, 100, 100});
    rig.vm.getSkinRoot()->addChildControl(grid, 0xFFFFFFFFu, false);
    // The grid takes the rack by its control name, so the rack must already be in the tree.
    grid->setProperty("clientRack", 0, "FX Rack");
    ASSERT_EQ(grid->getStackedRack(), rig.rack);
    // Called through the interface, which is how the grid sees its rack.
    AM_GridRackClient& client = *rig.rack;
    client.showModules({"Rev", "Chrs"}, 2);
    std::vector<std::string> shown;
    for (const AM_ViewControl* member : rig.rack->getMembers())
        shown.emplace_back(member->getName());
    EXPECT_EQ(shown, (std::vector<std::string>{"FX Rev", "FX Chrs"}));
    // Lists the rack's children in skin order, the hidden Dly included, whereas getMembers gives
    // just the stacked ones in the order shown.
    EXPECT_EQ(client.memberControlNames(), (std::vector<std::string>{"FX Chrs", "FX Dly", "FX Rev"}));
}

// In edit mode the grid's menu lists the editor's stacked racks for its two rack clients;
// picking one attaches it and reads the modulation rack's members.
TEST(StackedRack, TheGridsEditMenuAttachesItAsAClient)
{
    StackedRackRig rig({"FX Chrs", "FX Dly"});
    auto* grid = new AM_View_Grid(&rig.vm, {0, 400, 100, 100});
    rig.vm.getSkinRoot()->addChildControl(grid, 0xFFFFFFFFu, false);
    for (const char* title : {"Attach StackedRack", "Attach Modulation StackedRack"})
    {
        // The menu is built anew for each title, because choosing an entry finishes the one
        // before.
        grid->buildEditMenu({10, 410}, true);
        const std::vector<std::int32_t> entries = OpenMenu::subMenuEntries(rig.vm, title);
        // One entry, as the editor holds a single stacked rack; the same rack may serve as both
        // clients.
        ASSERT_EQ(entries.size(), 1u) << title;
        rig.vm.finishPopupMenu(entries.front());
    }
    EXPECT_EQ(grid->getStackedRack(), rig.rack);
    EXPECT_EQ(grid->getModRack(), rig.rack);
    // The names are the members' keys with "FX" dropped, and the order starts out as that of the
    // children.
    EXPECT_EQ(grid->getModRackNames(), (std::vector<std::string>{"Chrs", "Dly"}));
    EXPECT_EQ(grid->getModOrder(), (std::vector<std::int32_t>{0, 1}));
}

// The edit menu lists the editor's on-off buttons; choosing one attaches it.
TEST(StackedRack, TheEditMenuAttachesAnOnOffButton)
{
    StackedRackRig rig({"FX Chrs"});
    // The rig's own button is already attached, so the choice has to replace it and not merely
    // fill an empty place.
    auto* other = new StackedRackFilterButton(&rig.vm, {50, 300, 40, 20});
    other->setName("Other Btn");
    rig.vm.getSkinRoot()->addChildControl(other, 0xFFFFFFFFu, false);
    rig.rack->buildEditMenu({10, 10}, true);
    // Menu entries count from 1, which leaves 0 free to mean that the button was not listed.
    std::int32_t chosen = 0;
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i);
            e && e->text && std::string(e->text) == "Other Btn")
            chosen = i;
    ASSERT_NE(chosen, 0);
    rig.vm.finishPopupMenu(chosen);
    EXPECT_EQ(rig.rack->getFilterButton(), other);
}
