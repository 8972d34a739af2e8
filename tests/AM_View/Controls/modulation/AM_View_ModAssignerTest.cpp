// The modulation assigner as the user meets it: dragged onto a knob it wires its source
// through a free matrix module in one undo step, its highlight reaches every assigner of
// the source, its context menu removes, reassigns and swaps, and its target finder marks
// where the source is used.

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/BrowserOverlaysRig.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/PreferenceOverride.h"
#include "tests/AM_View/MenuActions.h"
#include "tests/AM_View/PlaceControl.h"
#include "tests/support/OpenMenu.h"

namespace
{
// Plays the user's side of the assigner on a value store with matrix modules MM1 to MM4. Tests
// write Source and Dest values straight into the store or drop the assigner on a knob, then read
// the store, the knob's depth binding, the menus or the finder's shapes. A Dest holds the position
// of its target parameter as a float, and Source holds the assigner's source index. Tests of undo
// copy the whole value vector first and compare it after the undo, which catches a change in any
// parameter. The finder mode is shared by the assigners, so tests that set it directly put it back
// at their end.
constexpr std::uint32_t kAssignerAllLayers = 0xFFFFFFFFu;
// These numbers serve as the assigner's source index, as a module's Source value, as a direct
// selector's value and as an index into the modulator list, so the tests compare them after no
// more than a cast.
constexpr std::int32_t kAssignerLfo1 = 15, kAssignerLfo2 = 16;

// A view manager whose popup chooses the entry named `pick` as a user would, and keeps
// the texts it showed; a text input it is asked for is only noted.
struct AssignerViewMan : OpenMenu::PickingViewMan
{
    using OpenMenu::PickingViewMan::PickingViewMan;
    // Stays null until a text input is asked for, so the edit test can tell which control asked.
    AM_Object* textClient = nullptr;
    std::int32_t textLength = 0;
    // Notes the client and the length first, then passes the request on to AM_ViewMan, so the base
    // handling still runs.
    void startTextInput(AM_Object* client, std::int32_t length, char* text, void* data) override
    {
        textClient = client;
        textLength = length;
        AM_ViewMan::startTextInput(client, length, text, data);
    }
    // Matches by substring: "*inactive*" counts the marked entries whatever their target, while a
    // full text such as "KNOB Amount (MM1:1)" pins down one.
    std::int32_t countShown(const std::string& part) const
    {
        return static_cast<std::int32_t>(std::count_if(shown.begin(), shown.end(),
                                                       [&](const std::string& t)
                                                       { return t.find(part) != std::string::npos; }));
    }
};

struct AssignerRig
{
    // Must come before vm, which keeps to this store's address from its construction. The
    // full-matrix test occupies MM1 to MM4 and then finds no room.
    SliderTestInterface vi{4};
    AssignerViewMan vm{&vi, nullptr};
    AM_View_Knob* amount = nullptr;
    AM_View_ModAssigner* lfo = nullptr;

    AssignerRig()
    {
        vm.clearSetup();
        // Every test starts with this knob and one assigner for source 15; further controls are
        // placed by the test that needs them.
        amount = knob("KNOB", "Amount", {10, 10, 48, 48});
        lfo = assigner(kAssignerLfo1, {300, 0, 64, 12});
    }
    template <class T>
    T* place(T* control, AM_ViewControl* parent = nullptr)
    {
        // Without a parent the control goes under the skin root; the finder tests pass a view so
        // that a knob can lie outside its parent's area.
        return placeShown(parent ? parent : vm.getSkinRoot(), control, kAssignerAllLayers);
    }
    AM_View_Knob* knob(const char* module, const char* name, AM_Rect bounds)
    {
        auto* k = place(new AM_View_Knob(&vm, bounds));
        k->connectParameterPort(0, vi.parameter(module, name));
        // The knob does not start from a made-up value: the store's current one is read and handed
        // to the port just connected.
        const float v = vi.get(module, name);
        k->setParameterValue(0, &v);
        return k;
    }
    AM_View_ModAssigner* assigner(std::int32_t source, AM_Rect bounds)
    {
        AM_View_ModAssigner* a = place(new AM_View_ModAssigner(&vm, bounds));
        a->setModSourceIndex(source);
        return a;
    }
    static vec2 centreOf(const AM_ViewControl& c)
    {
        // Half the size is added to the corner, so bounds of {10, 10, 48, 48} give {34, 34}.
        const AM_Rect& b = c.getBounds();
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void dropOn(AM_ViewControl& target)
    {
        // Calls the assigner's own mouse methods, so the view manager's hit test takes no part.
        // With the rig's controls the path runs from {332, 6} to {34, 34}, and the release has to
        // be at the point of the last drag.
        lfo->mouseDown(centreOf(*lfo), 0);
        lfo->mouseDrag(centreOf(target));
        lfo->mouseUp(centreOf(target));
    }
    float position(const char* module, const char* name)
    {
        // The cast lets a parameter's position be compared with, or written to, a Dest value,
        // which is a float.
        return static_cast<float>(vi.position(module, name));
    }
};

} // namespace

// The drop takes the first free module, resets what an earlier patch left in it and
// selects the new modulation; the spot then edits its depth, and one undo brings the
// module back as it was.
TEST(ModAssignerDrop, AFreeModuleTakesSourceAndDestTheSpotEditsTheDepthAndOneUndoRestoresIt)
{
    AssignerRig rig;
    // Leftovers in a module without a source: MM1 must still count as free, and its old settings
    // must not colour the new modulation.
    rig.vi.set("MM1", "Depth2", 30.0f);
    rig.vi.set("MM1", "Curve1", 5.0f);
    rig.vi.set("MM1", "Via", 2.0f);
    // Taken before the drop and with the leftovers in it, so the final comparison demands 30, 5
    // and 2 back, not zeros.
    const std::vector<float> before = rig.vi.values;
    rig.dropOn(*rig.amount);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), static_cast<float>(kAssignerLfo1));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), rig.position("KNOB", "Amount"));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Via"), 0.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Depth2"), 0.0f);
    EXPECT_TRUE(rig.amount->isModulatable());
    // The drop filled Dest1, so the spot has to edit Depth1; another slot's depth would change a
    // different modulation.
    EXPECT_EQ(rig.amount->activeDepthParameter, rig.vi.parameter("MM1", "Depth1"));
    EXPECT_EQ(rig.amount->sourceControl, rig.lfo);

    // Asked for after the drop, once the knob has its modulation.
    const vec2 spot = rig.amount->matrixSpotCentre();
    rig.amount->mouseDown(spot, 0);
    // Upwards is towards smaller y. Ten units of travel raise the depth from 0 to 10, one per
    // unit.
    rig.amount->mouseDrag({spot.x, spot.y - 10});
    rig.amount->mouseUp({spot.x, spot.y - 10});
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Depth1"), 10.0f);
    // Undo runs backwards, so the depth edit goes first. Both calls are needed because the spot
    // edit is a step of its own and not part of the drop.
    rig.vm.undo(); // the depth
    rig.vm.undo(); // the drop
    EXPECT_EQ(rig.vi.values, before) << "one undo step restores the module's earlier settings";
}

// The browser overlays would hide the knobs a source is dragged to: the drag closes the
// open ones and the release opens those again, leaving a closed one closed.
TEST(ModAssignerDrop, TheDragClosesTheOpenBrowserOverlaysAndTheReleaseReopensThem)
{
    AssignerRig rig;
    // One closed overlay between two open ones shows whether the release restores the earlier
    // state or simply opens the lot.
    BrowserOverlaysRig overlays(rig.vm, {true, false, true});
    rig.lfo->mouseDown(AssignerRig::centreOf(*rig.lfo), 0);
    EXPECT_EQ(overlays.shown(), (std::vector<bool>{true, false, true})) << "a press alone keeps them";
    // A point off the knob, whose bounds end at 58: the overlays have to close as soon as the drag
    // moves, before it reaches a target.
    rig.lfo->mouseDrag({200, 200});
    EXPECT_EQ(overlays.shown(), (std::vector<bool>{false, false, false}));
    rig.lfo->mouseDrag(AssignerRig::centreOf(*rig.amount));
    rig.lfo->mouseUp(AssignerRig::centreOf(*rig.amount));
    EXPECT_EQ(overlays.shown(), (std::vector<bool>{true, false, true}));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), rig.position("KNOB", "Amount")) << "and the drop is made";
}

TEST(ModAssignerDrop, AModuleCarryingTheSourceLendsItsFreeSlotAndAFullMatrixChangesNothing)
{
    AssignerRig rig;
    // MM2 already carries source 15 with only its first slot taken, so it can take the new target
    // without a second module.
    rig.vi.set("MM2", "Source", kAssignerLfo1);
    rig.vi.set("MM2", "Dest1", rig.position("VCA", "Vol"));
    rig.vi.set("MM2", "Depth2", 7.0f);
    // The other three modules work for source 16. None of them is free and none carries the
    // dragged source, which leaves MM2 as the one possible place.
    for (const char* m : {"MM1", "MM3", "MM4"})
    {
        rig.vi.set(m, "Source", kAssignerLfo2);
        rig.vi.set(m, "Dest1", rig.position("VCF", "Reso"));
    }
    rig.dropOn(*rig.amount);
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Dest2"), rig.position("KNOB", "Amount"));
    // The 7 left in the slot's depth is cleared, as in a module taken fresh.
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Depth2"), 0.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Dest1"), rig.position("VCA", "Vol")) << "the first slot stays";

    // Every module is busy now: the next drop logs and leaves the matrix alone.
    rig.vi.set("MM2", "Dest3", rig.position("VCA", "Vol"));
    // A second target is needed because Amount is already assigned by the first drop.
    AM_View_Knob* bipolar = rig.knob("KNOB", "Bipolar", {80, 10, 48, 48});
    // With Dest1, Dest2 and Dest3 of MM2 in use, the copy must come after the last write, or the
    // comparison would report the test's own change.
    const std::vector<float> before = rig.vi.values;
    TestLogCapture log;
    rig.dropOn(*bipolar);
    EXPECT_EQ(rig.vi.values, before);
    EXPECT_EQ(log.countContaining("MatrixTarget is nullptr :-("), 1);
}

// Only the first two slots of a module sign the source's assignments; a second assigner
// of the source answers the same selection message and both select the source's knobs.
TEST(ModAssignerHighlight, Dest3LeavesTheSignatureAloneAndTwinsHighlightTogether)
{
    AssignerRig rig;
    // Called for its side effect: it takes the current assignments as the baseline, and later
    // calls report whether the signature differs from the one seen last.
    rig.lfo->hasAssignmentChanged();
    rig.vi.set("MM1", "Source", kAssignerLfo1);
    // Source and Dest3 are both set, a working modulation, yet the signature stays 0 because the
    // third slot does not enter it.
    rig.vi.set("MM1", "Dest3", rig.position("KNOB", "Amount"));
    EXPECT_FALSE(rig.lfo->hasAssignmentChanged());
    EXPECT_EQ(rig.lfo->getAssignmentSignature(), 0);
    rig.vi.set("MM1", "Dest1", rig.position("KNOB", "Amount"));
    EXPECT_TRUE(rig.lfo->hasAssignmentChanged());

    auto* mod = new AM_Colour(&rig.vm, "lfoMod", 0x20a0f0ffu);
    rig.vm.addColour(mod);
    // Only the first assigner gets the colour, so the twin can have it at the end only by sharing.
    rig.lfo->setColour(mod, AM_View_ModAssigner::kColourMod);
    AM_View_ModAssigner* twin = rig.assigner(kAssignerLfo1, {300, 20, 64, 12});
    AM_View_ModAssigner* other = rig.assigner(kAssignerLfo2, {300, 40, 64, 12});
    // Highlighted beforehand, so that the check below sees it being switched off and not merely
    // never switched on.
    other->setHighlight(true);
    // Sent to the root and not to one assigner, with the source index as the value. An assigner
    // compares it with its own index: 15 switches the two twins on and 16 off.
    rig.vm.getSkinRoot()->notifyBoss(AM_ViewControl::kKindControl, kMsg_ModSourceHighlighted, kAssignerLfo1,
                                     nullptr);
    EXPECT_TRUE(rig.lfo->isHighlighted());
    EXPECT_TRUE(twin->isHighlighted());
    EXPECT_FALSE(other->isHighlighted()) << "another source's assigner lets go";
    // Clients are found through the matrix: Dest1 of MM1 points at Amount, so the twin has that
    // knob though nothing was ever dropped from it.
    EXPECT_EQ(twin->getClients(), (std::vector<AM_View_ModClient*>{rig.amount}));
    ASSERT_NE(rig.amount->sourceControl, nullptr);
    // The knob may refer to either twin, so both directions are run before the colour is compared.
    rig.amount->sourceControl->shareLookWithSameSource();
    twin->shareLookWithSameSource();
    EXPECT_EQ(twin->getColour(AM_View_ModAssigner::kColourMod), mod) << "the spots of both show one colour";
}

TEST(ModAssignerMenu, RemoveAllClearsMatrixSlotsAndDirectSelectorsInOneStep)
{
    AssignerRig rig;
    rig.vi.set("MM1", "Source", kAssignerLfo1);
    rig.vi.set("MM1", "Dest1", rig.position("KNOB", "Amount"));
    rig.vi.set("MM2", "Source", kAssignerLfo1);
    rig.vi.set("MM2", "Dest1", rig.position("VCA", "Vol"));
    // A source selector outside the matrix picks the source directly.
    rig.vi.editParameter("VCF", "VCFMode").flags |= kParam_ModSourceSelector;
    // Widens the range so that it takes in both source indices used here, 15 and 16.
    rig.vi.editParameter("VCF", "VCFMode").maxValue = 16;
    rig.vi.set("VCF", "VCFMode", kAssignerLfo1);
    // Taken after the parameter was turned into a selector and given its value, so the undo has to
    // bring back 15 there as well as both matrix slots.
    const std::vector<float> before = rig.vi.values;
    AM_Menu::Menu menu(&rig.vm);
    rig.lfo->buildContextMenu(menu);
    // The count in the text adds up both kinds: one slot in MM1, one in MM2 and one direct
    // selector make 3. A different count would give no match and a null action.
    AM_Menu::Action* all = findMenuAction(menu, "Remove All (3 Targets)");
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(findMenuAction(menu, "Highlights")->isChecked()) << "the Target Finder modes";
    // The action gets its own id back, as the choice of that entry.
    all->dispatch(all->getId());
    EXPECT_TRUE(rig.vi.getModMatrixModel().findSlotsOfSource(kAssignerLfo1).empty());
    // A matrix slot is emptied, while a direct selector is set to 0.
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "VCFMode"), 0.0f);
    rig.vm.undo();
    EXPECT_EQ(rig.vi.values, before);
}

// The assigners declare the target-finder preference with its four modes; a mode chosen in
// the menu is stored under it and is the mode the next hover uses.
TEST(ModAssignerMenu, TheTargetFinderModeIsADeclaredPreference)
{
    AssignerRig rig;
    // The declaration has to run before the first getPreference, which expects the default to be
    // there although nothing has been stored.
    rig.vm.getSkinRoot()->registerPreferences(false, nullptr);
    EXPECT_EQ(rig.vm.getPreference("ModAssigner", "Target Finder", 1),
              std::optional<std::string>("Highlights"));
    AM_Menu::Menu menu(&rig.vm);
    rig.lfo->buildContextMenu(menu);
    AM_Menu::Action* lasers = findMenuAction(menu, "Lasers");
    ASSERT_NE(lasers, nullptr);
    // Built before the choice below changes the preference, so its destructor can put "Highlights"
    // back even when a check fails.
    const PreferenceOverride restore(rig.vm, "ModAssigner", "Target Finder", "Highlights", "Highlights", 1,
                                     1);
    lasers->dispatch(lasers->getId());
    EXPECT_EQ(rig.vm.getPreference("ModAssigner", "Target Finder", 1), std::optional<std::string>("Lasers"));
    // A second menu is needed because the first was built before the choice and its check marks
    // belong to the old mode.
    AM_Menu::Menu again(&rig.vm);
    // Entering the assigner is when the mode is taken from the preference; leaving it ends the
    // hover before the menu is built.
    rig.lfo->mouseEnter();
    rig.lfo->mouseLeave();
    rig.lfo->buildContextMenu(again);
    EXPECT_TRUE(findMenuAction(again, "Lasers")->isChecked());
}

// A target whose module does not run is marked in the list and counted by "Remove
// Inactive", which removes those alone, matrix slots and direct selectors, in one step.
TEST(ModAssignerMenu, RemoveInactiveClearsOnlyTheTargetsOfModulesThatDoNotRun)
{
    AssignerRig rig;
    rig.vi.set("MM1", "Source", kAssignerLfo1);
    rig.vi.set("MM1", "Dest1", rig.position("KNOB", "Amount"));
    rig.vi.set("MM2", "Source", kAssignerLfo1);
    rig.vi.set("MM2", "Dest1", rig.position("VCA", "Vol"));
    rig.vi.editParameter("VCF", "VCFMode").flags |= kParam_ModSourceSelector;
    rig.vi.editParameter("VCF", "VCFMode").maxValue = 16;
    rig.vi.set("VCF", "VCFMode", kAssignerLfo1);
    const vec2 at = AssignerRig::centreOf(*rig.lfo);

    // Goes through the view manager and not through buildContextMenu, so the popup's texts are
    // kept for countShown. This first popup comes before pick is set and serves only to read them.
    rig.vm.handleMouseDown(at, AM_Modifier::Secondary);
    rig.vm.handleMouseUp(at);
    EXPECT_EQ(rig.vm.countShown("*inactive*"), 0) << "every module runs";
    EXPECT_EQ(rig.vm.countShown("Remove Inactive"), 0);

    // Switching off both modules leaves one running target, KNOB Amount, and makes two inactive
    // ones: a matrix slot and the direct selector.
    rig.vi.switchedOff = {"VCA", "VCF"};
    const std::vector<float> before = rig.vi.values;
    // Set before the click, since the popup makes its choice while it is being shown. The text
    // must carry the right count to match.
    rig.vm.pick = "Remove Inactive (2 Targets)";
    rig.vm.handleMouseDown(at, AM_Modifier::Secondary);
    rig.vm.handleMouseUp(at);
    // The number behind the colon is the slot, counted from 1: Dest1 of MM2 is MM2:1.
    EXPECT_EQ(rig.vm.countShown("VCA Volume (MM2:1) *inactive*"), 1);
    EXPECT_EQ(rig.vm.countShown("KNOB Amount (MM1:1)"), 1) << "running";
    EXPECT_EQ(rig.vm.countShown("VCF VCFMode (direct) *inactive*"), 1);
    // The inactive targets still count here: "Remove All" covers 3 and "Remove Inactive" a subset
    // of 2.
    EXPECT_EQ(rig.vm.countShown("Remove All (3 Targets)"), 1);
    const std::vector<AM_ModMatrixAssignment> left =
        rig.vi.getModMatrixModel().findSlotsOfSource(kAssignerLfo1);
    // Must hold before front() is called, which needs an element.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().targetParameter, rig.vi.parameter("KNOB", "Amount")) << "a running target stays";
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "VCFMode"), 0.0f);
    rig.vm.undo();
    EXPECT_EQ(rig.vi.values, before) << "one step";
}

TEST(ModAssignerMenu, ReassignMovesTheSourceAndSwapExchangesTwo)
{
    AssignerRig rig;
    rig.vi.set("MM1", "Source", kAssignerLfo1);
    rig.vi.set("MM1", "Dest1", rig.position("KNOB", "Amount"));
    rig.vi.set("MM2", "Source", kAssignerLfo2);
    rig.vi.set("MM2", "Dest1", rig.position("VCA", "Vol"));
    // MM1 goes from 15 to 16 and MM2 from 16 to 15. Replacing one source after the other would not
    // do: after 15 became 16, turning 16 into 15 would leave both modules on 15.
    rig.lfo->swapModulation(kAssignerLfo2);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), static_cast<float>(kAssignerLfo2));
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Source"), static_cast<float>(kAssignerLfo1));
    // Acts on the matrix as the swap left it, so it is MM2 that now carries source 15 and moves to
    // 3, while MM1 keeps 16.
    rig.lfo->reassignModulation(3);
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Source"), 3.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), static_cast<float>(kAssignerLfo2));
    // Takes back the reassignment alone. MM2 returns to 15; had the swap been undone with it, it
    // would read 16.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Source"), static_cast<float>(kAssignerLfo1)) << "one step per action";
}

// The finder outlines the highlighted targets, one outline for controls that sit close
// on the same parameter, an arrow at the edge of the view for one scrolled out of it.
TEST(ModAssignerFinder, CloseControlsMergeAScrolledTargetGetsAnArrowAndOffDrawsNothing)
{
    AssignerRig rig;
    rig.vi.set("MM1", "Source", kAssignerLfo1);
    rig.vi.set("MM1", "Dest1", rig.position("KNOB", "Amount"));
    rig.vi.set("MM1", "Dest2", rig.position("VCA", "Vol"));
    // Bound to the same parameter and 4 units from the first knob: one ends at 10 + 48 = 58, the
    // other starts at 62.
    AM_View_Knob* twinKnob = rig.knob("KNOB", "Amount", {62, 10, 48, 48});
    // A view of 100 x 100 whose content was scrolled: its Vol knob lies below its bottom.
    auto* view = rig.place(new AM_ViewControl(&rig.vm, {0, 200, 100, 100}));
    // The view ends at 200 + 100 = 300 and the knob starts at 420, so no part of it shows.
    auto* vol = rig.place(new AM_View_Knob(&rig.vm, {20, 420, 48, 48}), view);
    vol->connectParameterPort(0, rig.vi.parameter("VCA", "Vol"));
    // The finder works on the highlighted assigner's targets, so this comes before the shapes are
    // computed.
    rig.lfo->setHighlight(true);
    ASSERT_TRUE(rig.lfo->computeTargetFinder());
    // The hidden Vol knob adds no outline; it appears among the arrows instead.
    ASSERT_EQ(rig.lfo->getFinderRects().size(), 1u);
    const AM_Rect merged = rig.lfo->getFinderRects()[0];
    EXPECT_FLOAT_EQ(merged.x, 10.0f);
    // The outline runs from the left edge of the first knob at 10 to the right edge of the second
    // at 62 + 48 = 110, which makes 100.
    EXPECT_FLOAT_EQ(merged.width, 100.0f) << "both Amount knobs in one outline";
    (void)twinKnob;
    ASSERT_EQ(rig.lfo->getFinderArrows().size(), 1u);
    const AM_View_ModAssigner::FinderArrow arrow = rig.lfo->getFinderArrows()[0];
    EXPECT_EQ(arrow.direction, 4) << "down";
    // The view's bottom edge is at 300, so the box starts 16 above it and lies inside the view,
    // not at the knob.
    EXPECT_FLOAT_EQ(arrow.box.y, 284.0f) << "at the bottom edge of the view";

    struct Mode
    {
        std::int32_t mode;
        bool draws;
    } modes[] = {{AM_View_ModAssigner::kFinderOff, false},
                 {AM_View_ModAssigner::kFinderHighlights, true},
                 {AM_View_ModAssigner::kFinderTentacles, true}};
    // The mode a hover uses is the one the preferences hold.
    PreferenceOverride finder(rig.vm, "ModAssigner", "Target Finder", "Highlights", "Highlights", 1, 1);
    for (const Mode& m : modes)
    {
        // Mode and preference are set to the same choice, because the hover below reads the
        // preference and would otherwise go on with the stored one.
        AM_View_ModAssigner::setFinderMode(m.mode);
        finder.set(AM_View_ModAssigner::kFinderModeNames[m.mode]);
        rig.lfo->mouseEnter();
        // Holds for kFinderOff as well: the hover makes the finder active in that mode too, and
        // only the drawing is left out.
        ASSERT_TRUE(rig.lfo->isFinderActive());
        AM_Context context;
        context.resize(400, 400);
        // A new, cleared context per mode, so a pixel other than 0 can come only from this
        // drawOverlay call.
        context.clear();
        rig.lfo->drawOverlay(context, {0, 0, 400, 400});
        const std::uint32_t* pixels = context.getPixels();
        const bool drawn =
            std::any_of(pixels, pixels + 400 * context.getStride(), [](std::uint32_t p) { return p != 0; });
        EXPECT_EQ(drawn, m.draws) << m.mode;
        // Ends the hover before the next mode is set, so that the next pass enters afresh and
        // picks up its own mode.
        rig.lfo->mouseLeave();
        EXPECT_FALSE(rig.lfo->isFinderActive());
    }
    // The mode is set on the class, not on an assigner, so it would outlive this rig and reach the
    // tests that follow.
    AM_View_ModAssigner::setFinderMode(AM_View_ModAssigner::kFinderHighlights);
}

// The assigners' looks (highlighted, assigned, hovered, an unknown source tinted) and the
// finder's lasers and arrow at scales 1 and 2.
TEST(ModAssignerLook, AssignersAndTheFinderMatchTheirGoldens)
{
    AssignerRig rig;
    auto colour = [&](const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&rig.vm, name, rgba);
        rig.vm.addColour(c);
        return c;
    };
    AM_Colour* back = colour("assignerBack", 0x262d37ffu);
    AM_Colour* accent = colour("assignerAccent", 0xf0a040ffu);
    AM_Colour* beam = colour("assignerBeam", 0xffffffffu);
    rig.vi.set("MM1", "Source", kAssignerLfo1);
    rig.vi.set("MM1", "Dest1", rig.position("KNOB", "Amount"));
    rig.vi.set("MM2", "Source", kAssignerLfo2);
    rig.vi.set("MM2", "Dest1", rig.position("VCA", "Vol"));
    AM_View_ModAssigner* lfo2 = rig.assigner(kAssignerLfo2, {300, 20, 64, 12});
    // Index 0 stands for the assigner without a known source, whose look is drawn beside the two
    // valid ones.
    AM_View_ModAssigner* unknown = rig.assigner(0, {300, 40, 64, 12});
    auto* view = rig.place(new AM_ViewControl(&rig.vm, {120, 0, 100, 100}));
    // The view ends at 100 and this knob starts at 150, so the hovered assigner's target is out of
    // sight and calls for the arrow.
    rig.place(new AM_View_Knob(&rig.vm, {140, 150, 40, 40}), view)
        ->connectParameterPort(0, rig.vi.parameter("VCA", "Vol"));
    // The three get the same colours, so the differences in the picture come from their state and
    // not from their setup.
    for (AM_View_ModAssigner* a : {rig.lfo, lfo2, unknown})
    {
        a->setColour(back, AM_View_ModAssigner::kColourBackground);
        a->setColour(accent, AM_View_ModAssigner::kColourMod);
        a->setColour(beam, AM_View_ModAssigner::kColourBeamHighlight);
        // Takes in the matrix values written above before anything is drawn, so that the assigned
        // look can show.
        a->hasAssignmentChanged();
    }
    rig.lfo->setHighlight(true);
    lfo2->setHighlight(true);
    // Set before mouseEnter so that the hover starts in this mode.
    AM_View_ModAssigner::setFinderMode(AM_View_ModAssigner::kFinderLasers);
    lfo2->mouseEnter();
    GoldenPng::expectDrawnAtScales("mod_assigner_finder", 380, 110, 2,
                                   [&](AM_Context& context, std::int32_t)
                                   {
                                       // An opaque ground is painted first, so what lies behind
                                       // the partly covered edges is the same at both scales.
                                       context.setColourRGBA32(0x000000ffu);
                                       context.fillRect({0, 0, 380, 110});
                                       for (AM_View_ModAssigner* a : {rig.lfo, lfo2, unknown})
                                           a->draw(context);
                                       // Drawn after the assigners, so the beam and the arrow lie
                                       // over them. Only the hovered one is asked for its overlay.
                                       lfo2->drawOverlay(context, {0, 0, 380, 110});
                                   });
    AM_View_ModAssigner::setFinderMode(AM_View_ModAssigner::kFinderHighlights);
}

// The inspector table is the font control's followed by the assigner's four records; the
// skin lines go through it, ModSource after them; the edit menu sets ModSource and opens
// the text input on the label.
TEST(ModAssignerEdit, TheInspectorTableSkinLinesAndEditMenu)
{
    AssignerRig rig;
    // The array has the interface's maximum size, since describeProperties is given no length; it
    // returns how many records it filled.
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = rig.lfo->describeProperties(records);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n; ++i)
        names.emplace_back(records[i].name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"FontSize", "FontVOffset", "FontAlignment", "FontVAlignment",
                                        "Display Text", "mouseOverAlign", "showMatrix", "clickThrough"}));

    // A line holds the value as it is set and the form expected in the output, which adds single
    // quotes. The order matters too: ModSource stands last, as it must in the written text.
    const struct
    {
        const char* name;
        const char* value;
        const char* written;
    } lines[] = {{"Display Text", "LFO 1", "'LFO 1'"},
                 {"mouseOverAlign", "left", "'left'"},
                 {"showMatrix", "NO", "'NO'"},
                 {"clickThrough", "YES", "'YES'"},
                 {"ModSource", "LFO2", "'LFO2'"}};
    for (const auto& line : lines)
        rig.lfo->setProperty(line.name, 0, line.value);
    EXPECT_STREQ(rig.lfo->getDisplayText(), "LFO 1");
    // The word "left" is stored as 0.
    EXPECT_EQ(rig.lfo->mouseOverAlign, 0);
    EXPECT_FALSE(rig.lfo->showMatrix);
    EXPECT_TRUE(rig.lfo->clickThrough);
    EXPECT_EQ(rig.lfo->getModSource(), "LFO2");
    // A temporary file serves because outputProperties writes to a FILE*; it vanishes when it is
    // closed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    rig.lfo->outputProperties(file);
    // Needed between writing and reading on one stream, and it moves back to the start, where the
    // reading has to begin.
    std::rewind(file);
    std::string written;
    // The character is held in an int, so that EOF stays distinct from any byte read.
    for (int c; (c = std::fgetc(file)) != EOF;)
        written += static_cast<char>(c);
    std::fclose(file);
    std::size_t last = 0;
    for (const auto& line : lines)
    {
        // For the last line this gives name='ModSource' id='0' value='LFO2'.
        const std::string expected = std::string("name='") + line.name + "' id='0' value=" + line.written;
        const std::size_t at = written.find(expected);
        EXPECT_NE(at, std::string::npos) << expected << " in " << written;
        // A text that was not found is skipped, because npos is the largest value and would spoil
        // the maximum.
        if (at != std::string::npos) last = std::max(last, at);
    }
    EXPECT_EQ(last, written.find("name='ModSource'")) << "ModSource comes last";

    const std::vector<AM_Name32>& sources = rig.vi.getModulatorList();
    // Guards the index below: entry 16 exists only in a list of at least 17.
    ASSERT_GT(sources.size(), static_cast<std::size_t>(kAssignerLfo2));
    // The name comes from the engine's list and not from the "LFO2" used above, so the test does
    // not depend on how the menu spells it.
    const std::string lfo2 = sources[kAssignerLfo2].c_str();
    ASSERT_FALSE(lfo2.empty());
    // Outside edit mode a right click brings the context menu; this makes the same click open the
    // edit menu.
    rig.lfo->setEditMode(true);
    const vec2 at = AssignerRig::centreOf(*rig.lfo);
    rig.vm.pick = lfo2;
    rig.vm.handleMouseDown(at, AM_Modifier::Secondary);
    EXPECT_EQ(rig.vm.countShown("Font Size"), 1) << "the font control's entries";
    EXPECT_EQ(rig.vm.countShown("Display Text"), 1);
    EXPECT_EQ(rig.lfo->getModSource(), lfo2);
    // The menu stores a name, and looking that name up in the modulator list has to lead back to
    // index 16.
    EXPECT_EQ(rig.lfo->findModSourceIndex(), kAssignerLfo2);

    rig.vm.pick = "Display Text";
    rig.vm.handleMouseDown(at, AM_Modifier::Secondary);
    // The noted client shows that the input belongs to the assigner itself, and 32 is the length
    // it asks for.
    EXPECT_EQ(rig.vm.textClient, rig.lfo);
    EXPECT_EQ(rig.vm.textLength, 32);
}
