// The mod-matrix rack over a matrix of four modules: one slot pane per module cloned from
// a prototype outside the rack, renamed and bound to its module; the stack shows the used
// modules, then one empty module; the slots' observers colour them after their source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModMatrixRack.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/Controls/modulation/ModMatrixPaneObserver.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kRackAllLayers = 0xFFFFFFFFu;

// The interface is declared before the view manager because the manager is built with its address;
// members are destroyed in reverse, so the interface outlives the manager. The two raw pointers
// are for access, and the rig deletes neither control.
struct MatrixRackRig
{
    SliderTestInterface vi{4};
    AM_ViewMan vm{&vi, nullptr};
    AM_View_Pane* prototype = nullptr;
    AM_View_ModMatrixRack::Control* rack = nullptr;

    MatrixRackRig()
    {
        vm.clearSetup();
        // The prototype has to exist before the first child() call: child() passes it as the
        // parent, and place() treats a null parent as the skin root, which would leave the
        // controls outside the pane.
        prototype = place(new AM_View_Pane(&vm, {0, 500, 180, 30}));
        prototype->setName("Slot");
        child<AM_View_Display>("SourceDisplay", {0, 500, 40, 14})
            ->connectParameterPort(0, vi.parameter("MM1", "Source"));
        child<AM_View_Display>("ViaDisplay", {40, 500, 40, 14})
            ->connectParameterPort(0, vi.parameter("MM1", "Via"));
        child<AM_View_Slider>("Depth", {80, 500, 40, 14})
            ->connectParameterPort(0, vi.parameter("MM1", "Depth1"));
        child<AM_View_Label>("SlotIndexLabel", {120, 500, 20, 14});
        child<AM_View_Button>("SlotDeleteButton", {140, 500, 20, 14});
        rack = place(new AM_View_ModMatrixRack::Control(&vm, {400, 0, 200, 400}));
    }
    template <class T>
    T* place(T* control, AM_ViewControl* parent = nullptr)
    {
        return placeShown(parent ? parent : vm.getSkinRoot(), control, kRackAllLayers);
    }
    // Adds a control to the prototype. The bounds are in the same coordinates as the pane's own,
    // not relative to it: the pane stands at y 500 and so do its children. The name matters, as a
    // clone's name is the module's followed by this one.
    template <class T>
    T* child(const char* name, AM_Rect bounds)
    {
        T* c = place(new T(&vm, bounds), prototype);
        c->setName(name);
        return c;
    }
    // Separate from the constructor so that a derived rig can extend the prototype or switch to
    // edit mode before the slots are cloned. A failed assertion here leaves build() alone; the
    // calling test carries on.
    void build()
    {
        ASSERT_TRUE(rack->setSlotPrototype(prototype));
        rack->rebuildSlots();
    }
    // Names of the rack's members in stack order. These are not the same as its children: a build
    // makes four children, while the members are the used modules and one empty one.
    std::vector<std::string> stacked() const
    {
        std::vector<std::string> names;
        for (AM_ViewControl* m : rack->getMembers())
            names.emplace_back(m->getName());
        return names;
    }
    // Searches from the skin root, so it reaches prototype controls and slots alike. A control of
    // another type gives null, just as a missing name does.
    template <class T = AM_ViewControl>
    T* named(const char* name)
    {
        return dynamic_cast<T*>(findGuiObjectByName(vm.getSkinRoot(), name));
    }
};
} // namespace

TEST(ModMatrixRack, SlotsAreClonedRenamedAndBoundToTheirModule)
{
    MatrixRackRig rig;
    rig.build();
    EXPECT_EQ(rig.rack->getNumChildren(), 4u);
    auto* display = rig.named<AM_View_Display>("MM3SourceDisplay");
    ASSERT_NE(display, nullptr);
    // Compares parameter pointers, so the display must have been rebound to MM3's own entry; the
    // prototype's is MM1's.
    EXPECT_EQ(display->getParamInfo(0), rig.vi.parameter("MM3", "Source"));
    auto* pane = rig.named<AM_View_Pane>("MM3");
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(pane->getAssociatedModule(), "MM3");
    EXPECT_TRUE(pane->isModMatrixSlot());
    EXPECT_NE(dynamic_cast<ModMatrixPaneObserver*>(pane->getObserver()), nullptr);
    EXPECT_FALSE(pane->isPersistent()) << "generated slots stay out of the skin file";
    auto* label = rig.named<AM_View_Label>("MM2SlotIndexLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getLabelText(), "02");
}

// Used modules first, in the chosen order, then the first completely empty one.
TEST(ModMatrixRack, TheStackShowsUsedModulesThenOneEmptyAndFollowsTheSortKey)
{
    MatrixRackRig rig;
    rig.build();
    // set() changes the interface values, and the stack is checked after an explicit refresh().
    // MM3 gets a source and no destination yet, which already makes it used. MM2 is then the first
    // empty module and MM4 stays off the stack.
    rig.vi.set("MM1", "Source", 15);
    rig.vi.set("MM1", "Dest1", 40);
    rig.vi.set("MM3", "Source", 2);
    rig.rack->refresh();
    EXPECT_EQ(rig.stacked(), (std::vector<std::string>{"MM1", "MM3", "MM2"}));

    rig.vi.set("MM3", "Dest1", 12);
    struct Case
    {
        std::int32_t key;
        std::vector<std::string> order;
    } cases[] = {
        {0, {"MM1", "MM3", "MM2"}},
        {1, {"MM3", "MM1", "MM2"}}, // source 2 before 15
        {2, {"MM3", "MM1", "MM2"}}, // Dest1 = 12 before 40
    };
    for (const Case& c : cases)
    {
        rig.rack->altSortMode = c.key;
        rig.rack->refresh();
        EXPECT_EQ(rig.stacked(), c.order) << c.key;
    }
    // Source 0 and destination -1 stand for none, so the via is what keeps MM1 in use. By plain
    // number -1 would come before MM3's 12; the expected order puts a missing destination behind
    // the real ones.
    rig.vi.set("MM1", "Dest1", -1);
    rig.vi.set("MM1", "Source", 0);
    rig.vi.set("MM1", "Via", 3); // a via alone counts as used
    rig.rack->altSortMode = 2;
    rig.rack->refresh();
    EXPECT_EQ(rig.stacked(), (std::vector<std::string>{"MM3", "MM1", "MM2"})) << "no destination sorts last";
}

TEST(ModMatrixRack, APrototypeInsideTheRackIsRefusedWithALogLine)
{
    MatrixRackRig rig;
    // Placed with the rack as its parent, which is the reason for the refusal: a rebuild deletes
    // the rack's children, and a prototype among them would go with them.
    auto* inner = rig.place(new AM_View_Pane(&rig.vm, {400, 0, 100, 20}), rig.rack);
    inner->setName("InnerSlot");
    TestLogCapture log;
    EXPECT_FALSE(rig.rack->setSlotPrototype(inner));
    EXPECT_EQ(log.countContaining("refuses slot prototype 'InnerSlot'"), 1);
    EXPECT_EQ(rig.rack->getSlotPrototype(), nullptr);
    // With no prototype accepted, the rebuild clears the rack and clones nothing. It deletes inner
    // as well, so that pointer must not be used after this line.
    rig.rack->rebuildSlots();
    EXPECT_EQ(rig.rack->getNumChildren(), 0u) << "deleted, never used again";
}

TEST(ModMatrixRack, TheDeleteButtonResetsItsModuleInOneUndoStep)
{
    MatrixRackRig rig;
    rig.build();
    rig.vi.set("MM2", "Source", 15);
    rig.vi.set("MM2", "Dest1", 40);
    rig.vi.set("MM2", "Depth1", 20);
    // Taken after the three set() calls, so it holds 15, 40 and 20 for MM2. Comparing the whole
    // vector after one undo() shows that the reset was a single step and that no other module is
    // left changed.
    const std::vector<float> before = rig.vi.values;
    auto* button = rig.named<AM_View_Button>("MM2SlotDeleteButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getMenuDelegate(), rig.rack);
    bool result = false;
    rig.rack->menuRequested(result, button, {}, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Source"), 0.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Dest1"), -1.0f);
    rig.vm.undo();
    EXPECT_EQ(rig.vi.values, before);
}

TEST(ModMatrixRack, AnEmptiedSlotBeforeAUsedOneIsResetThroughTheModel)
{
    MatrixRackRig rig;
    rig.build();
    rig.vi.set("MM1", "Dest2", 30); // a leftover the reset clears
    rig.vi.set("MM2", "Source", 15);
    rig.vi.set("MM2", "Dest1", 40);
    rig.vi.set("MM1", "Dest2", -1);
    // A depth alone doesn't make a module used. MM1 has no source and Dest2 is back at -1, so it
    // counts as empty with a depth of 5 left over. MM2 behind it is in use, and the change notice
    // therefore resets MM1.
    rig.vi.set("MM1", "Depth1", 5);
    rig.rack->onSlotParameterChanged(rig.vi.position("MM1", "Dest2"));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Depth1"), 0.0f) << "MM1 is empty and MM2 in use";
    // The opposite case: MM2 is emptied while MM3 and MM4 behind it are empty too, so there is no
    // gap to close and its depth of 5 survives.
    rig.vi.set("MM2", "Depth1", 5);
    rig.vi.set("MM2", "Source", 0);
    rig.vi.set("MM2", "Dest1", -1);
    rig.rack->onSlotParameterChanged(rig.vi.position("MM2", "Dest1"));
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Depth1"), 5.0f) << "the last used slot only re-sorts";
}

// Once the Mode port is connected its value chooses the sort key in place of Alt Sort
// Mode, truncated, at the next tick.
TEST(ModMatrixRack, TheModePortChoosesTheSortKeyAtTheNextTick)
{
    MatrixRackRig rig;
    rig.build();
    // The numbers tell the keys apart: by destination 12 comes before 40 and MM3 leads, while by
    // module, or by source with 2 before 15, MM1 leads.
    rig.vi.set("MM1", "Source", 2);
    rig.vi.set("MM1", "Dest1", 40);
    rig.vi.set("MM3", "Source", 15);
    rig.vi.set("MM3", "Dest1", 12);
    rig.rack->altSortMode = 2;
    rig.rack->refresh();
    const std::vector<std::string> byDestination{"MM3", "MM1", "MM2"}, byModule{"MM1", "MM3", "MM2"};
    EXPECT_EQ(rig.stacked(), byDestination) << "Alt Sort Mode while the port is unconnected";

    // VCFMode isn't a matrix parameter; it lends the port a value, 0 at this point. altSortMode
    // still holds 2, so the change to module order has to come from the port.
    ASSERT_TRUE(rig.rack->connectParameterPort(AM_View_ModMatrixRack::Control::kPortMode,
                                               rig.vi.parameter("VCF", "VCFMode")));
    rig.rack->refresh();
    EXPECT_EQ(rig.stacked(), byModule) << "the port's value 0 sorts by module";
    // Truncation goes towards zero: 2.7 becomes 2, and -0.5 becomes 0, where rounding down would
    // give -1. Mode 1 sorts by source and looks like module order here, because MM1's source 2
    // comes before MM3's 15.
    struct Case
    {
        float mode;
        std::vector<std::string> order;
    } cases[] = {{2.7f, byDestination}, {-0.5f, byModule}, {1.0f, byModule}};
    for (const Case& c : cases)
    {
        const std::vector<std::string> before = rig.stacked();
        rig.rack->setParameterValue(AM_View_ModMatrixRack::Control::kPortMode, &c.mode);
        EXPECT_EQ(rig.stacked(), before) << "nothing before the tick";
        rig.rack->timerTick();
        EXPECT_EQ(rig.stacked(), c.order) << c.mode;
    }
}

namespace
{
// The rack's edit menu as the skin designer meets it: a right click on the rack in edit
// mode, an entry chosen from the view manager's open popup.
struct RackEditRig : MatrixRackRig
{
    // Member initialisers run after the base constructor, so the view manager and its skin root
    // are ready for place(). Both controls stand outside the rack, as a designer's own would.
    AM_View_Button* onOff = place(new AM_View_Button(&vm, {0, 600, 26, 12}));
    AM_View_Pane* other = place(new AM_View_Pane(&vm, {200, 600, 100, 20}));

    RackEditRig()
    {
        onOff->setName("Slot Filter");
        other->setName("Other Slot");
        auto* caption = place(new AM_View_Label(&vm, {200, 600, 60, 14}), other);
        caption->setName("Caption");
        // Edit mode has to be on before build(): a slot view is marked as generated when it is
        // made in edit mode, and the generated slots are the ones the pick lists must leave out.
        vm.getSkinRoot()->setEditMode(true);
        build();
    }
    // The texts of one sub-menu of the open table.
    std::vector<std::string> subMenu(const char* title)
    {
        std::vector<std::string> texts;
        // The open menu is one flat table with entries numbered from 1; an entry belongs to a
        // sub-menu when its parentMenu() equals the heading's id. Without a heading the loop ends
        // at once and the list stays empty.
        const AM_MenuEntry* heading = vm.getMenuEntry(OpenMenu::find(vm, title));
        for (std::int32_t i = 1; heading && i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->parentMenu() == heading->id && e->text)
                texts.emplace_back(e->text);
        return texts;
    }
    // The point lies 10 pixels inside the rack's lower right corner, as the rack covers x 400 to
    // 600 and y 0 to 400.
    void rightClickRack() { ASSERT_FALSE(vm.handleMouseDown({590, 390}, AM_Modifier::Secondary)); }
};
} // namespace

// The pick lists offer the designer's controls, never the slot views the rack made from
// them; a chosen button becomes the filter button, a chosen pane the prototype without a
// rebuild, and "Reconnect Subviews" makes the slots from it.
TEST(ModMatrixRack, TheEditMenuAttachesTheFilterButtonChoosesThePrototypeAndReconnects)
{
    RackEditRig rig;
    rig.rightClickRack();
    EXPECT_GT(OpenMenu::find(rig.vm, "Reconnect Subviews"), 0);
    // The four slots have delete buttons of their own, such as MM1SlotDeleteButton. Comparing the
    // whole list proves that none of them is offered.
    const std::vector<std::string> buttons = rig.subMenu("Attach Filter On-Off Button");
    EXPECT_EQ(buttons, (std::vector<std::string>{"SlotDeleteButton", "Slot Filter"}));
    const std::vector<std::string> panes = rig.subMenu("Slot Prototype");
    EXPECT_NE(std::find(panes.begin(), panes.end(), "Slot"), panes.end());
    EXPECT_NE(std::find(panes.begin(), panes.end(), "Other Slot"), panes.end());
    EXPECT_EQ(std::find(panes.begin(), panes.end(), "MM1"), panes.end()) << "a generated slot is no choice";
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Slot Filter"));
    EXPECT_EQ(rig.rack->getFilterButton(), rig.onOff);
    EXPECT_EQ(rig.onOff->getMenuDelegate(), rig.rack);
    EXPECT_EQ(rig.rack->getSlotPrototype(), rig.prototype) << "the prototype stays";

    rig.rightClickRack();
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Other Slot"));
    EXPECT_EQ(rig.rack->getSlotPrototype(), rig.other);
    EXPECT_EQ(rig.rack->getFilterButton(), rig.onOff);
    EXPECT_NE(rig.named("MM1SourceDisplay"), nullptr) << "no rebuild yet";

    rig.rightClickRack();
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Reconnect Subviews"));
    // The source displays came with the first prototype and the captions with the second, so the
    // two names tell which one the slots were cloned from. MM4 shows that the last module was
    // reached too.
    EXPECT_EQ(rig.named("MM1SourceDisplay"), nullptr);
    EXPECT_NE(rig.named("MM4Caption"), nullptr);
    EXPECT_EQ(rig.rack->getNumChildren(), 4u);
}

// Slot controls are the rack's, not the designer's: none is edited or offered, in play
// mode and in edit mode; the slot view itself is marked when it is made in edit mode.
TEST(ModMatrixRack, SlotControlsAreMarkedAsGeneratedAndTheSlotViewsInEditMode)
{
    MatrixRackRig play;
    play.build();
    // The flags are compared as a whole, so kGenerated must be the one flag set, with nothing
    // mixed in.
    EXPECT_EQ(play.named("MM2SourceDisplay")->getFlags(), AM_ViewControl::kGenerated);
    EXPECT_FALSE(play.named("MM2")->isGenerated()) << "made in play mode";
    EXPECT_FALSE(play.named("SourceDisplay")->isGenerated()) << "the prototype's own";

    RackEditRig edit;
    for (const char* name : {"MM2", "MM2SourceDisplay", "MM2SlotDeleteButton"})
    {
        EXPECT_EQ(edit.named(name)->getFlags(), AM_ViewControl::kGenerated) << name;
        EXPECT_FALSE(edit.named(name)->isEditMode()) << name;
    }
    EXPECT_TRUE(edit.named("SourceDisplay")->isEditMode());
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    edit.vm.getSkinRoot()->firstChildControl()->outputPropertiesTree(file);
    std::rewind(file);
    std::string written;
    for (int c; (c = std::fgetc(file)) != EOF;)
        written += static_cast<char>(c);
    std::fclose(file);
    EXPECT_EQ(written.find("MM2"), std::string::npos) << "slot views stay out of the skin";
}

// --- the slot colouring -----------------------------------------------------------------

namespace
{
struct SlotColourRig : MatrixRackRig
{
    // Declaration order counts: the assigners below take two and three as arguments, so the
    // colours must be made first. The tests compare colour pointers, not values, so the observer
    // has to arrive at these very objects.
    AM_Colour* invisible = colour("invisible", 0x00000000u);
    AM_Colour* grey = colour("grey60", 0x999999ffu);
    AM_Colour* two = colour("two", 0x00ff00ffu);
    AM_Colour* three = colour("three", 0x0000ffffu);
    // One assigner for each source the tests use. A slot takes the highlight colour of the
    // assigner whose source index equals its Source, so source 2 gives two.
    AM_View_ModAssigner* source2 = assigner(2, two);
    AM_View_ModAssigner* source3 = assigner(3, three);

    SlotColourRig()
    {
        // The via-depth slider of the product's slot, standing in for the first slot's curve.
        for (const char* m : {"MM1", "MM2", "MM3", "MM4"})
            std::snprintf(vi.editParameter(m, "Curve1").shortName, sizeof(AM_ParamInfo{}.shortName),
                          "ViaDpt");
        // Added before build() so that every slot gets a ViaDepth of its own.
        child<AM_View_Slider>("ViaDepth", {160, 500, 20, 14})
            ->connectParameterPort(0, vi.parameter("MM1", "Curve1"));
        // At this point named() finds the prototype's displays, as no slot exists yet. The clones
        // bring this grey along, and it is the colour the via display shows when via is 0.
        for (const char* name : {"SourceDisplay", "ViaDisplay"})
        {
            auto* d = named<AM_View_Display>(name);
            d->setColour(grey, 1);
            d->setColour(grey, 2);
        }
        build();
    }
    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    }
    // y is 20 times the source number, so the 12-pixel-high assigners for sources 2 and 3 stand at
    // 40 and 60 without overlapping.
    AM_View_ModAssigner* assigner(std::int32_t source, AM_Colour* c)
    {
        auto* a = place(new AM_View_ModAssigner(&vm, {300, 20.0f * static_cast<float>(source), 64, 12}));
        a->setModSourceIndex(source);
        a->setColour(c, AM_View_ModAssigner::kColourBeamHighlight);
        return a;
    }
    // Writes the values to the interface and hands them to the two displays' ports as well.
    // Leaving out via sets it back to 0. The new colours are due at the next tick().
    void showSource(const char* slot, float source, float via = 0)
    {
        vi.set(slot, "Source", source);
        vi.set(slot, "Via", via);
        for (const char* name : {"SourceDisplay", "ViaDisplay"})
        {
            auto* d = named<AM_View_Display>((std::string(slot) + name).c_str());
            const float v = vi.get(slot, name[0] == 'S' ? "Source" : "Via");
            d->setParameterValue(0, &v);
        }
    }
    void tick(const char* slot) { named<AM_View_Pane>(slot)->timerTick(); }
};
} // namespace

TEST(ModMatrixSlotColour, NoSourcePaintsInvisibleViaZeroHidesTheViaDepthAndASourceChangeRecolours)
{
    SlotColourRig rig;
    rig.showSource("MM1", 0);
    rig.tick("MM1");
    auto* sourceDisplay = rig.named<AM_View_Display>("MM1SourceDisplay");
    auto* viaDisplay = rig.named<AM_View_Display>("MM1ViaDisplay");
    auto* depth = rig.named<AM_View_Slider>("MM1Depth");
    auto* viaDepth = rig.named<AM_View_Slider>("MM1ViaDepth");
    auto* label = rig.named<AM_View_Label>("MM1SlotIndexLabel");
    EXPECT_EQ(sourceDisplay->getColour(2), rig.invisible);
    EXPECT_EQ(label->getColour(1), rig.invisible);

    rig.showSource("MM1", 2);
    rig.tick("MM1");
    EXPECT_EQ(sourceDisplay->getColour(2), rig.two);
    EXPECT_EQ(depth->getColour(2), rig.two);
    EXPECT_EQ(label->getColour(1), rig.two);
    EXPECT_EQ(viaDisplay->getColour(2), rig.grey) << "via 0 greys the via display";
    EXPECT_EQ(viaDepth->getColour(2), rig.invisible) << "and hides the via depth";

    rig.showSource("MM1", 3, 1);
    rig.tick("MM1");
    EXPECT_EQ(sourceDisplay->getColour(2), rig.three) << "on the next tick";
    EXPECT_EQ(viaDepth->getColour(2), rig.three);
}

// Recolouring is no edit: with the edit notices on, a control that follows a slot display
// as its prototype keeps its colour, nothing is left to undo, and the notices stay on.
TEST(ModMatrixSlotColour, RecolouringPassesNothingOnAndLeavesNoUndoStep)
{
    SlotColourRig rig;
    auto* follower = rig.place(new AM_View_Display(&rig.vm, {0, 600, 40, 14}));
    follower->setColour(rig.grey, 2);
    follower->setPrototype(rig.named("MM1SourceDisplay"));
    rig.vm.setEditNotification(true);
    rig.showSource("MM1", 2);
    rig.tick("MM1");
    // Shows that the slot did change colour; without it the follower staying grey would prove
    // nothing.
    EXPECT_EQ(rig.named("MM1SourceDisplay")->getColour(2), rig.two);
    EXPECT_EQ(follower->getColour(2), rig.grey);
    EXPECT_TRUE(rig.vm.getEditNotification());
    EXPECT_FALSE(rig.vm.getUndoHistory().canUndo());
    rig.vm.setEditNotification(false);
}

// The matrix pane: the used slot in its source's colour, then the empty one, at scales 1
// and 2.
TEST(ModMatrixSlotColour, TheMatrixPaneMatchesItsGoldens)
{
    SlotColourRig rig;
    auto* back = rig.colour("slotBack", 0x262d37ffu);
    rig.prototype->setColour(back, 0);
    rig.showSource("MM1", 2, 1);
    rig.vi.set("MM1", "Dest1", 40);
    // The rig's constructor has already built the slots, from a prototype without this background.
    // A second build is needed to carry it over, and the ticks after it colour the new clones.
    rig.rack->rebuildSlots();
    rig.rack->direction = AM_View_StackedRack::kHorizontal;
    rig.rack->refresh();
    for (const char* slot : {"MM1", "MM2"})
        rig.tick(slot);
    rig.rack->timerTick();
    const AM_Rect area{0, 0, 600, 60}; // the rack stands at x 400, its first slot shows
    GoldenPng::expectDrawnAtScales("mod_matrix_pane", static_cast<std::int32_t>(area.width), 60, 2,
                                   [&](AM_Context& context, std::int32_t)
                                   {
                                       context.setColourRGBA32(0x000000ffu);
                                       context.fillRect(area);
                                       rig.rack->drawTree(context, area, true, false, false);
                                   });
}
