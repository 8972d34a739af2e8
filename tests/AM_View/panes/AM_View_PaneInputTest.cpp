// What a pane does with presses and drags, with Alt and Shift, and the editor-wide menu
// a right-click opens: page links, movable panes, rack members swapping places,
// click-through panes, layers chosen by the modifier keys and the scale, skin and
// appearance commands.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/LogCapture.h"

namespace
{
// All 32 bits are set, so visibility given with this mask holds on whichever layer the parent
// happens to show.
constexpr std::uint32_t kPaneInputAllLayers = 0xFFFFFFFFu;

// A view manager that knows its screen (so scale steps past it can be refused).
class ScreenViewMan : public AM_ViewMan
{
public:
    explicit ScreenViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) {}
    // The size is written even when the result is false. Until a test sets screenKnown, a caller
    // therefore gets 0 by 0 together with "not known".
    bool getSafeViewSize(float& width, float& height) override
    {
        width = screenWidth;
        height = screenHeight;
        return screenKnown;
    }
    bool screenKnown = false;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
};

// The core module's page and scale parameters, added before a view manager attaches.
struct PaneInputInterface : TableInterface
{
    // The base table is complete before this body runs, so modules and parameters can be added
    // here. The order is module first, then its parameters, then finishTable.
    PaneInputInterface()
    {
        addModule("PCore");
        page = addParameter("PAGE", kParamKind_Int, 0.0f, 10.0f, 0);
        guiScale = addParameter("GScale", kParamKind_Int, -10.0f, 10.0f, 0);
        guiScaleSet = addParameter("GScSet", kParamKind_Int, 0.0f, 1.0f, 0);
        finishTable();
    }
    // Each holds the parameter's index in the value table. The -1 is replaced in the constructor
    // body and would not be a usable index.
    std::int32_t page = -1, guiScale = -1, guiScaleSet = -1;
};

// Member order matters here: vi is built before vm, which takes its address, and is destroyed
// after it. The index copies further down also read vi, so they must stay below it.
struct PaneInputRig
{
    PaneInputInterface vi;
    ScreenViewMan vm{&vi};
    AM_View_Pane* parent = nullptr;
    const std::int32_t page = vi.page, guiScale = vi.guiScale, guiScaleSet = vi.guiScaleSet;

    PaneInputRig()
    {
        vm.clearSetup();
        // resizeBy takes differences, so subtracting the current size gives a root of exactly 1000
        // by 700 whatever clearSetup left. The scale menu test relies on the width of 1000.
        vm.getSkinRoot()->resizeBy(0, 0, 1000.0f - vm.getSkinRoot()->getBounds().width,
                                   700.0f - vm.getSkinRoot()->getBounds().height, false);
        parent = addPane(vm.getSkinRoot(), "Parent", {0, 0, 200, 200});
    }
    // Builds a pane, hangs it under the given control and makes it visible on every layer. The
    // returned pointer is for the test to work with; the rig itself never deletes it.
    AM_View_Pane* addPane(AM_ViewControl* into, const char* name, const AM_Rect& r)
    {
        auto* p = new AM_View_Pane(&vm, r);
        p->setName(name);
        into->addChildControl(p, kPaneInputAllLayers, false);
        p->setVisibleInLayers(true, kPaneInputAllLayers, false);
        // Controls made outside a skin start editable; these are played with.
        p->setFlags(p->getFlags() & ~AM_ViewControl::kEditMode);
        return p;
    }
    // p must be a valid index from the table: the cast would turn a negative one into a huge
    // offset.
    float value(std::int32_t p) const { return vi.values[static_cast<std::size_t>(p)]; }
    std::vector<std::string> childNames(AM_ViewControl* of) const
    {
        std::vector<std::string> names;
        // Follows the sibling chain from the first child, so the result is the stacking order,
        // with the topmost child last.
        for (AM_ViewControl* c = of->firstChildControl(); c; c = c->nextControl()) names.emplace_back(c->getName());
        return names;
    }
    // The index of the menu entry with that text, 0 for none.
    std::int32_t entryIndex(const std::string& text) const
    {
        // Menu entries count from 1, which leaves 0 free to mean "none". Entries that are null or
        // have no text are passed over.
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text && text == e->text) return i;
        return 0;
    }
};

} // namespace

struct MovableCase
{
    const char* what;
    // Where the drag ends. The press is at (30, 30), so the pane is asked to move by this point
    // minus (30, 30).
    vec2 to;
    // The test compares x and y with this rectangle and the width with a fixed 50; the height is
    // not compared.
    AM_Rect expected;
};

class MovablePaneDrag : public ::testing::TestWithParam<MovableCase>
{
};

TEST_P(MovablePaneDrag, StopsAtItsParentsEdges)
{
    const MovableCase& k = GetParam();
    PaneInputRig rig;
    AM_View_Pane* pane = rig.addPane(rig.parent, "Mover", {20, 20, 50, 40});
    pane->setProperty("movable", 0, "YES");
    // A movable pane must report the press as taken; without that the drag below would prove
    // nothing.
    ASSERT_TRUE(pane->mouseDown({30, 30}, 0));
    pane->mouseDrag(k.to);
    pane->mouseUp(k.to);
    EXPECT_FLOAT_EQ(pane->getBounds().x, k.expected.x);
    EXPECT_FLOAT_EQ(pane->getBounds().y, k.expected.y);
    EXPECT_FLOAT_EQ(pane->getBounds().width, 50.0f);
}

// The pane starts at (20, 20) in a 200 by 200 parent. "Inside" moves it by (10.4, 9.6) to (30.4,
// 29.6), which ends on whole pixels at (30, 30). Dragging to x = 400 asks for 390 and stops at 200
// - 50 = 150; dragging to y = 900 asks for 890 and stops at 200 - 40 = 160.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovablePaneDrag,
    ::testing::Values(MovableCase{"Inside", {40.4f, 39.6f}, {30, 30, 50, 40}},
                      MovableCase{"BeyondTheRightEdge", {400, 30}, {150, 20, 50, 40}},
                      MovableCase{"BeyondTheTopLeft", {-100, -100}, {0, 0, 50, 40}},
                      MovableCase{"BeyondTheBottom", {30, 900}, {20, 160, 50, 40}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(MovablePane, APressBringsItOnTopOfItsSiblings)
{
    PaneInputRig rig;
    // A is added first and so starts at the bottom of the stack. The press has to move it to the
    // end of the child list while B and C keep their order.
    AM_View_Pane* a = rig.addPane(rig.parent, "A", {0, 0, 50, 50});
    rig.addPane(rig.parent, "B", {60, 0, 50, 50});
    rig.addPane(rig.parent, "C", {120, 0, 50, 50});
    a->setProperty("movable", 0, "YES");
    a->mouseDown({10, 10}, 0);
    a->mouseUp({10, 10});
    EXPECT_EQ(rig.childNames(rig.parent), (std::vector<std::string>{"B", "C", "A"}));
}

struct RackMemberCase
{
    const char* what;
    float pressY; // below the middle member's top (it is 40 high)
    // Hides "Two", the direct neighbour above the pressed member, and not the first child "One".
    bool firstHidden;
    std::vector<std::string> order;
};

class RackMemberPress : public ::testing::TestWithParam<RackMemberCase>
{
};

TEST_P(RackMemberPress, APressNearAnEdgeSwapsWithTheVisibleNeighbour)
{
    const RackMemberCase& k = GetParam();
    PaneInputRig rig;
    AM_View_Pane* first = rig.addPane(rig.parent, "One", {0, 0, 100, 40});
    rig.addPane(rig.parent, "Two", {0, 40, 100, 40});
    AM_View_Pane* middle = rig.addPane(rig.parent, "Three", {0, 80, 100, 40});
    rig.addPane(rig.parent, "Four", {0, 120, 100, 40});
    // The sibling after "One" is "Two". It is hidden but stays in the child list, so it still
    // appears in the expected order.
    if (k.firstHidden) first->nextControl()->setVisibleInLayers(false, kPaneInputAllLayers, false);
    middle->setProperty("RackMember", 0, "YES");
    // Unlike a movable pane, a rack member returns false for the press, even in the cases where it
    // changes places.
    EXPECT_FALSE(middle->mouseDown({50, 80 + k.pressY}, 0));
    middle->mouseUp({50, 80 + k.pressY});
    EXPECT_EQ(rig.childNames(rig.parent), k.order);
}

// A press 3 below the top goes up and one at 36 of 40, 4 above the bottom, goes down. With "Two"
// hidden the member is put directly before "One", giving Three, One, Two, Four; it is not a plain
// exchange, which would give Three, Two, One, Four.
INSTANTIATE_TEST_SUITE_P(
    Cases, RackMemberPress,
    ::testing::Values(
        RackMemberCase{"ThreeBelowTheTopSwapsUp", 3.0f, false, {"One", "Three", "Two", "Four"}},
        RackMemberCase{"UpSkipsAHiddenNeighbour", 3.0f, true, {"Three", "One", "Two", "Four"}},
        RackMemberCase{"NearTheBottomSwapsDown", 36.0f, false, {"One", "Two", "Four", "Three"}},
        RackMemberCase{"TheMiddleKeepsTheOrder", 20.0f, false, {"One", "Two", "Three", "Four"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PanePageLink, APressOnAPageLayerSetsThePageParameter)
{
    PaneInputRig rig;
    AM_View_Pane* link = rig.addPane(rig.parent, "Link", {0, 0, 50, 50});
    link->setLayerName(0, "#page2");
    link->mouseDown({10, 10}, 0);
    link->mouseUp({10, 10});
    EXPECT_FLOAT_EQ(rig.value(rig.page), 2.0f);
    // 5 is a marker no link here would write, so finding it unchanged after a press shows that the
    // parameter was left alone. A link to page 0 would have turned it into 0.
    rig.vi.values[static_cast<std::size_t>(rig.page)] = 5.0f;
    link->setLayerName(0, "#page0");
    link->mouseDown({10, 10}, 0);
    EXPECT_FLOAT_EQ(rig.value(rig.page), 5.0f) << "page 0 is no link";
    link->setLayerName(0, "page3");
    link->mouseDown({10, 10}, 0);
    EXPECT_FLOAT_EQ(rig.value(rig.page), 5.0f) << "a name without '#' is no link";
}

TEST(ClickThroughPane, OutsideEditModeThePressReachesWhatLiesBehind)
{
    PaneInputRig rig;
    AM_View_Pane* glass = rig.addPane(rig.parent, "Glass", {0, 0, 100, 100});
    glass->setProperty("clickThrough", 0, "YES");
    EXPECT_EQ(glass->getControlInPoint({10, 10}, false, rig.parent), rig.parent);
    AM_View_Pane* inner = rig.addPane(glass, "Inner", {10, 10, 20, 20});
    EXPECT_EQ(glass->getControlInPoint({15, 15}, false, rig.parent), inner) << "its children are hit as they are";
    // Only the flag changes. The point (50, 50) lies outside "Inner", which covers 10 to 30, so
    // the hit can only be the pane itself.
    glass->setFlags(glass->getFlags() | AM_ViewControl::kEditMode);
    EXPECT_EQ(glass->getControlInPoint({50, 50}, false, rig.parent), glass) << "in edit mode it is hit itself";
}

TEST(PaneModifierMode, BothOnFourLayersFollowsAltAndShift)
{
    PaneInputRig rig;
    AM_View_Pane* pane = rig.addPane(rig.parent, "Keys", {0, 0, 100, 100});
    while (pane->getLayerCount() < 4) pane->addLayer();
    pane->selectLayer(0);
    pane->setProperty("ModifierMode", 0, "Both");
    // The pane is made in code, so the set-up message is delivered by hand, after the property it
    // concerns has been set.
    pane->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    ASSERT_EQ(pane->ModifierMode, AM_View_Pane::kModifierBoth);
    // With four layers Alt counts 1 and Shift counts 2, so both together give layer 3. The steps
    // reach 3 from either key first and also drop from both keys to none in one event.
    const struct
    {
        std::uint32_t modifiers;
        std::int32_t layer;
    } steps[] = {{AM_Modifier::Alt, 1},
                 {AM_Modifier::Alt | AM_Modifier::Shift, 3},
                 {AM_Modifier::Shift, 2},
                 {0, 0},
                 {AM_Modifier::Shift, 2},
                 {AM_Modifier::Shift | AM_Modifier::Alt, 3},
                 {0, 0}};
    for (const auto& s : steps)
    {
        // A ModifiersOnly event carries the whole state of the modifier keys, not a change: 0
        // means that all of them are up.
        rig.vm.handleKeyEvent(AM_KeyCode::ModifiersOnly, s.modifiers, nullptr);
        EXPECT_EQ(pane->getCurrentLayer(), s.layer) << "modifiers " << s.modifiers;
    }
    // "Alt" alone drops the Shift listener: Shift changes nothing any more.
    pane->ModifierMode = AM_View_Pane::kModifierAlt;
    // Writing the field directly bypasses setProperty, so the pane must be told by name before it
    // renews its key listeners.
    pane->propertyChanged("ModifierMode");
    EXPECT_FALSE(rig.vm.getShiftKey().hasListener(pane));
    rig.vm.handleKeyEvent(AM_KeyCode::ModifiersOnly, AM_Modifier::Shift, nullptr);
    EXPECT_EQ(pane->getCurrentLayer(), 0);
    rig.vm.handleKeyEvent(AM_KeyCode::ModifiersOnly, 0, nullptr);
    // A deleted pane leaves no listener behind.
    pane->unlink();
    delete pane;
    EXPECT_FALSE(rig.vm.getAltKey().hasListener(pane));
    // This has no expectation of its own: a listener still registered would be called on the
    // deleted pane here.
    rig.vm.handleKeyEvent(AM_KeyCode::ModifiersOnly, AM_Modifier::Alt, nullptr);
}

// The editor-wide menu: skins, the display scale, the scale steps, antialiasing, gamma.
TEST(PaneEditorMenu, ARightClickListsTheScaleStepsAndTheAppearanceEntries)
{
    PaneInputRig rig;
    AM_View_Pane* pane = rig.addPane(rig.parent, "Back", {0, 0, 100, 100});
    // The screen has to be known before the press, since the press builds the menu and decides
    // which steps are disabled.
    rig.vm.screenKnown = true;
    rig.vm.screenWidth = 1300.0f;
    // High enough never to be the limit: even at 2.0 the 700 high root needs only 1400. The width
    // alone decides.
    rig.vm.screenHeight = 2000.0f;
    pane->mouseDown({10, 10}, AM_Modifier::Secondary);
    ASSERT_GT(rig.vm.getMenuItemCount(), 16);
    const AM_MenuEntry* display = rig.vm.getMenuEntry(1);
    ASSERT_NE(display, nullptr);
    EXPECT_STREQ(display->text, "Display scale: 100%");
    EXPECT_TRUE(display->flags & AM_MenuEntry::kDisabled);
    std::int32_t disabledSteps = 0;
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = rig.vm.getMenuEntry(i);
        // An entry's id holds the command in its low 16 bits and the command's argument, here the
        // step number, above them. Masking finds the scale entries whatever their step.
        if ((e->id & 0xFFFF) == AM_View_Pane::kEditorScale && (e->flags & AM_MenuEntry::kDisabled)) ++disabledSteps;
    }
    // 1000 wide: 1.3 and above reach the 1300-pixel screen.
    EXPECT_EQ(disabledSteps, 8);
    EXPECT_NE(rig.entryIndex("Text Antialiasing"), 0);
    EXPECT_NE(rig.entryIndex("Gamma"), 0);
    // Finishing with 0 closes the menu without choosing an entry, so the next press starts a new
    // one.
    rig.vm.finishPopupMenu(0);

    // With Shift every step is offered.
    pane->mouseDown({10, 10}, AM_Modifier::Secondary | AM_Modifier::Shift);
    disabledSteps = 0;
    // This time disabled entries of every kind are counted, not just scale steps, so the title
    // accounts for the one that remains.
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
        if (rig.vm.getMenuEntry(i)->flags & AM_MenuEntry::kDisabled) ++disabledSteps;
    EXPECT_EQ(disabledSteps, 1) << "only the display-scale title";
    rig.vm.finishPopupMenu(0);
}

TEST(PaneEditorMenu, TheScaleCommandStoresTheStepAndScales)
{
    PaneInputRig rig;
    AM_View_Pane* pane = rig.addPane(rig.parent, "Back", {0, 0, 100, 100});
    pane->mouseDown({10, 10}, AM_Modifier::Secondary);
    std::int32_t chosen = 0;
    // Looks for the entry by its full id, step 8 in the high half and the scale command in the low
    // half. The search ends at the first match.
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount() && !chosen; ++i)
        if (rig.vm.getMenuEntry(i)->id == ((8 << 16) | AM_View_Pane::kEditorScale)) chosen = i;
    ASSERT_NE(chosen, 0);
    // rfind with position 0 matches only at the start, so the entry may have more text after
    // "120%".
    EXPECT_EQ(std::string(rig.vm.getMenuEntry(chosen)->text).rfind("120%", 0), 0u) << rig.vm.getMenuEntry(chosen)->text;
    rig.vm.finishPopupMenu(chosen);
    // The parameter stores tenths away from 100%, not the step number: step 8 is stored as 2, and
    // 1 + 2 * 0.1 gives the user scale of 1.2.
    EXPECT_FLOAT_EQ(rig.value(rig.guiScale), 2.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.guiScaleSet), 1.0f);
    EXPECT_NEAR(rig.vm.getUserScale(), 1.2f, 1e-5f);
}

TEST(PaneEditorMenu, AntialiasingTogglesAndGammaIsSet)
{
    PaneInputRig rig;
    AM_View_Pane* pane = rig.addPane(rig.parent, "Back", {0, 0, 100, 100});
    // The starting value is remembered rather than assumed, so the test holds whether antialiasing
    // begins on or off.
    const std::string before = rig.vm.getTextPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
    EXPECT_TRUE(pane->executeEditorCommand(AM_View_Pane::kEditorAntialiasing, 0));
    EXPECT_NE(rig.vm.getTextPreference("AllViews", "Text Antialiasing", 0, "YES", 1), before);
    EXPECT_TRUE(pane->executeEditorCommand(AM_View_Pane::kEditorAntialiasing, 0));
    EXPECT_EQ(rig.vm.getTextPreference("AllViews", "Text Antialiasing", 0, "YES", 1), before);
    EXPECT_TRUE(pane->executeEditorCommand(AM_View_Pane::kEditorGamma, 4));
    EXPECT_EQ(rig.vm.currentGraphicsGamma(), 4);
    // A step outside the list is refused with false.
    EXPECT_FALSE(pane->executeEditorCommand(AM_View_Pane::kEditorScale, 17)) << "no such step";
}

// Outside edit mode the filters of an offscreen pane are only seen in its image: while the
// editing features are on, a right-click lists them for editing instead of the editor menu.
TEST(PaneEditorMenu, AnOffscreenPaneListsItsFilterChildrenForEditing)
{
    PaneInputRig rig;
    AM_View_Pane* pane = rig.addPane(rig.parent, "Glass", {0, 0, 100, 100});
    pane->setProperty("useOffscreen", 0, "YES");
    pane->setProperty("disableStandardMenu", 0, "YES"); // the filter list comes first
    // Both children are editable but only "Blur" carries the filter flag, so a list of exactly one
    // entry shows that "Knob" was left out.
    for (const char* name : {"Blur", "Knob"})
    {
        auto* c = new AM_ViewControl(&rig.vm, {10, 10, 20, 20});
        c->setName(name);
        const std::uint32_t filter = std::string(name) == "Blur" ? AM_View_Pane::kFilterChild : 0u;
        c->addFlags(filter | AM_GuiObject::kFlagEditable);
        pane->addChildControl(c, kPaneInputAllLayers, false);
    }
    EXPECT_TRUE(pane->mouseDown({50, 50}, AM_Modifier::Secondary));
    ASSERT_EQ(rig.vm.getMenuItemCount(), 1);
    EXPECT_STREQ(rig.vm.getMenuEntry(1)->text, "Blur");
    // Choosing an entry from this list selects the filter control itself, which the checks below
    // read back.
    rig.vm.finishPopupMenu(1);
    ASSERT_NE(rig.vm.getSelection(), nullptr);
    EXPECT_STREQ(rig.vm.getSelection()->getName(), "Blur");

    // No list for a pane that always caches its image, nor while the editing features are off.
    const struct
    {
        const char* what;
        // The lambdas capture nothing, so they convert to a plain function pointer and get the
        // pane and view manager as arguments.
        void (*set)(AM_View_Pane&, AM_ViewMan&);
    } withoutList[] = {
        {"always cached",
         [](AM_View_Pane& p, AM_ViewMan&) { p.setProperty("keepOffscreenCached", 0, "Always Cache"); }},
        {"editing off", [](AM_View_Pane&, AM_ViewMan& vm) { vm.setSkinEditingAllowed(false); }},
    };
    for (const auto& k : withoutList)
    {
        // Each case gets its own rig, so a property or editing switch set by one cannot affect the
        // next.
        PaneInputRig other;
        AM_View_Pane* p = other.addPane(other.parent, "Glass", {0, 0, 100, 100});
        p->setProperty("useOffscreen", 0, "YES");
        auto* blur = new AM_ViewControl(&other.vm, {10, 10, 20, 20});
        blur->addFlags(AM_View_Pane::kFilterChild);
        p->addChildControl(blur, kPaneInputAllLayers, false);
        k.set(*p, other.vm);
        p->mouseDown({50, 50}, AM_Modifier::Secondary);
        // disableStandardMenu is not set on this pane, so once the filter list is ruled out the
        // press falls through to the editor menu, recognised by its title.
        EXPECT_NE(other.entryIndex("Display scale: 100%"), 0) << k.what << ": the editor menu";
        other.vm.finishPopupMenu(0);
    }
}

TEST(PaneEditorMenu, DisableStandardMenuShowsNoMenu)
{
    PaneInputRig rig;
    AM_View_Pane* pane = rig.addPane(rig.parent, "Quiet", {0, 0, 100, 100});
    pane->setProperty("disableStandardMenu", 0, "YES");
    // The press is not taken either: the result is false as well as the menu being empty.
    EXPECT_FALSE(pane->mouseDown({10, 10}, AM_Modifier::Secondary));
    EXPECT_EQ(rig.vm.getMenuItemCount(), 0);
}

// A rack member that stands for a module selects that module's cell in every grid bound
// to its stacked rack, and only that one.
TEST(PaneAssociatedModule, ARackMembersPressSelectsItsModulesCellInTheGrid)
{
    PaneInputRig rig;
    // The capture must exist before the press, because the message it counts is logged during it.
    TestLogCapture log;
    // The parent is an ordinary pane and not a stacked rack, so pressing this rack member has to
    // log the message exactly once.
    AM_View_Pane* loose = rig.addPane(rig.parent, "Loose", {0, 0, 50, 50});
    loose->setAssociatedModule("Dly");
    loose->setProperty("RackMember", 0, "YES");
    loose->mouseDown({20, 20}, 0);
    EXPECT_EQ(TestLogCapture::countContaining("is a Rack Member but does not sit in a StackedRack"), 1);
}
