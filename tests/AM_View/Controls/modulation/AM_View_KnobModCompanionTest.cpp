// The knob modulation companion over a filter cutoff with "Cutoff Source" and "Cutoff
// Depth": what its children bind to, the ring it hooks into the target knob and the
// ring's depth, and a target that goes away first.

#include "AM_View/Controls/modulation/AM_View_KnobModCompanion.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/values/AM_View_KnobInt.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// Each test builds a fresh CompanionRig: a value store, a view manager over it and two colours
// whose names end in a source text. The target knob is placed first, then the companion that is
// told its name; values are written to the store, and the companion learns of a new source by a
// message. The checks read the target's drawHooks, the companion's children and its ring. Target
// and companion refer to each other, so two tests delete one of them and look at what the other
// still holds.
constexpr std::uint32_t kCompanionTestLayers = 0xFFFFFFFFu;
using ModCompanionControl = AM_View_KnobModCompanion::Control;

struct CompanionRig
{
    // Declared before vm, which takes its address: the store is built first and destroyed last.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_Colour* ring = nullptr;
    AM_Colour* highlight = nullptr;

    CompanionRig()
    {
        vm.clearSetup();
        // The source's value texts name the modulation colours.
        vi.valueTexts[vi.position("FILT", "Cutoff Source")] = {"None", "Env"};
        // The part after the underscore equals value text 1 of "Cutoff Source", so writing 1.0
        // there has to lead to these two colours, and 0.0 ("None") to neither.
        ring = new AM_Colour(&vm, "ModColour_Env", 0xff2020ffu);
        highlight = new AM_Colour(&vm, "ModHighlightColour_Env", 0x20ff20ffu);
        vm.addColour(ring);
        vm.addColour(highlight);
    }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kCompanionTestLayers);
    }
    AM_View_Knob* target()
    {
        auto* k = place(new AM_View_Knob(&vm, {10, 10, 48, 48}));
        // The companion is given this text and not a pointer, so the tests call target() before
        // they name the knob in "TargetKnob".
        k->setName("CutoffKnob");
        k->connectParameterPort(0, vi.parameter("FILT", "Cutoff"));
        // Connecting the port and showing the value are separate steps here: the store's current
        // cutoff is copied and handed to port 0.
        const float v = vi.get("FILT", "Cutoff");
        k->setParameterValue(0, &v);
        return k;
    }
    ModCompanionControl* companion()
    {
        auto* c = place(new ModCompanionControl(&vm, {70, 20, 109, 28}));
        // Set only after the companion is in the tree beside the knob it has to find. The tests
        // read getTargetKnob() and the children right after this call.
        c->setProperty("TargetKnob", 1, "CutoffKnob");
        return c;
    }
};
} // namespace

TEST(KnobModCompanion, ChildrenBindToDepthAndSourceAndAChosenSourceRingsTheTarget)
{
    CompanionRig rig;
    AM_View_Knob* target = rig.target();
    ModCompanionControl* c = rig.companion();
    ASSERT_EQ(c->getTargetKnob(), target);
    ASSERT_NE(c->modKnob(), nullptr);
    ASSERT_NE(c->display(), nullptr);
    EXPECT_EQ(c->modKnob()->getParamInfo(AM_View_Knob::kPortValue), rig.vi.parameter("FILT", "Cutoff Depth"));
    // The source drives two children: the mod knob's active port and the display, while the mod
    // knob's value port carries the depth.
    EXPECT_EQ(c->modKnob()->getParamInfo(AM_View_Knob::kPortActive),
              rig.vi.parameter("FILT", "Cutoff Source"));
    EXPECT_EQ(c->display()->getParamInfo(0), rig.vi.parameter("FILT", "Cutoff Source"));
    EXPECT_EQ(target->drawHooks.count(c), 0u);

    rig.vi.set("FILT", "Cutoff Source", 1.0f);
    // The message is handed to the companion directly, so the checks below do not rest on the
    // store sending one.
    c->receiveMessage(nullptr, kMsg_ParameterChanged, 0, nullptr);
    EXPECT_EQ(target->drawHooks.count(c), 1u);
    EXPECT_EQ(c->sourceColour, rig.ring);
    EXPECT_EQ(c->sourceHighlightColour, rig.highlight);

    // Back to none: the hook goes.
    rig.vi.set("FILT", "Cutoff Source", 0.0f);
    c->receiveMessage(nullptr, kMsg_ParameterChanged, 0, nullptr);
    EXPECT_EQ(target->drawHooks.count(c), 0u);
    EXPECT_EQ(c->sourceColour, nullptr);
}

TEST(KnobModCompanion, DepthMinimumMiddleMaximumGiveMinusHundredZeroPlusHundred)
{
    CompanionRig rig;
    AM_View_Knob* target = rig.target();
    ModCompanionControl* c = rig.companion();
    rig.vi.set("FILT", "Cutoff Source", 1.0f);
    c->receiveMessage(nullptr, kMsg_ParameterChanged, 0, nullptr);
    const struct
    {
        float depth, ring;
    } cases[] = {{-100, -100}, {0, 0}, {100, 100}, {50, 50}};
    // The 50 case shows that the depth passes through unscaled between the end points and does not
    // snap to one of the other three values.
    for (const auto& d : cases)
    {
        // No message follows this write, so the new depth has to reach the companion's ring by the
        // time target->draw() returns.
        rig.vi.set("FILT", "Cutoff Depth", d.depth);
        AM_Context context;
        // The target ends at 10 + 48 = 58 in both directions, so 80 x 80 holds it whole.
        context.resize(80, 80);
        context.clear();
        target->draw(context);
        EXPECT_FLOAT_EQ(c->ring.depth, d.ring) << d.depth;
    }
    // The knob keeps its own ring.
    EXPECT_FLOAT_EQ(target->ring.radius, 95.0f);
}

TEST(KnobModCompanion, NamingASliderLogsAndADeletedTargetLeavesAnInertCompanion)
{
    CompanionRig rig;
    AM_View_Knob* target = rig.target();
    ModCompanionControl* c = rig.companion();
    auto* other = rig.place(new AM_View_Display(&rig.vm, {0, 100, 40, 20}));
    other->setName("NotAKnob");
    {
        // The inner block ends the capture before the deletion part begins.
        TestLogCapture log;
        c->setProperty("TargetKnob", 1, "NotAKnob");
        EXPECT_EQ(
            TestLogCapture::countContaining("Found control of name 'NotAKnob' if not of type AM_View_Knob."),
            1);
        // A name that fails the type check leaves the earlier target in place; it does not clear
        // it.
        EXPECT_EQ(c->getTargetKnob(), target);
    }
    rig.vi.set("FILT", "Cutoff Source", 1.0f);
    c->receiveMessage(nullptr, kMsg_ParameterChanged, 0, nullptr);
    // The hook must be present here, otherwise the deletion below would not cover a target that is
    // still hooked.
    ASSERT_EQ(target->drawHooks.count(c), 1u);

    // Deleted in edit mode, as the editor's delete does it: the companion forgets it
    // and stays inert.
    target->setEditMode(true);
    // Disposing is announced while the knob is still linked; unlinking and deleting follow in that
    // order.
    target->setDisposing(true, false);
    target->unlink();
    delete target;
    EXPECT_EQ(c->getTargetKnob(), nullptr);
    // The source is still 1, so this message asks for a ring although there is no knob left to
    // hook into.
    c->receiveMessage(nullptr, kMsg_ParameterChanged, 0, nullptr);
    c->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    AM_Context context;
    context.resize(200, 80);
    // The area covers the companion, which ends at 70 + 109 = 179 and 20 + 28 = 48, so drawing it
    // without a target is exercised too.
    c->drawTree(context, {0, 0, 200, 80}, true, false, false);
    c->unlink();
    delete c;
}

TEST(KnobModCompanion, AnIncompleteSetOfChildrenIsReplacedByANewPair)
{
    CompanionRig rig;
    rig.target();
    // Placed by hand and not through companion(), because the wrong children must be there before
    // the target is named.
    auto* c = rig.place(new ModCompanionControl(&rig.vm, {70, 20, 109, 28}));
    // Two displays give the right number of children but no knob, so a check by count alone would
    // accept them.
    c->addChildControl(new AM_View_Display(&rig.vm, {0, 0, 40, 20}), kCompanionTestLayers, true);
    c->addChildControl(new AM_View_Display(&rig.vm, {40, 0, 40, 20}), kCompanionTestLayers, true);
    TestLogCapture log;
    c->setProperty("TargetKnob", 1, "CutoffKnob");
    EXPECT_EQ(TestLogCapture::countContaining("Deleteing all containing views. Setup is incomplete."), 1);
    ASSERT_NE(c->modKnob(), nullptr);
    EXPECT_EQ(c->modKnob()->getParamInfo(AM_View_Knob::kPortValue), rig.vi.parameter("FILT", "Cutoff Depth"));
    std::int32_t children = 0;
    for (AM_Tree* t = c->getFirstChild(); t; t = t->getNext())
        ++children;
    // Two and not four: the old displays are gone and were not merely joined by the new pair.
    EXPECT_EQ(children, 2);
}

TEST(KnobModCompanion, AnotherTargetTakesTheHookAlongAndDestructionRemovesIt)
{
    CompanionRig rig;
    AM_View_Knob* first = rig.target();
    ModCompanionControl* c = rig.companion();
    rig.vi.set("FILT", "Cutoff Source", 1.0f);
    c->receiveMessage(nullptr, kMsg_ParameterChanged, 0, nullptr);
    ASSERT_EQ(first->drawHooks.count(c), 1u);
    auto* second = rig.place(new AM_View_Knob(&rig.vm, {10, 70, 48, 48}));
    second->setName("SecondKnob");
    second->connectParameterPort(0, rig.vi.parameter("FILT", "Cutoff"));
    // No message is sent after this, so moving the hook is part of setting the property.
    c->setProperty("TargetKnob", 1, "SecondKnob");
    EXPECT_EQ(first->drawHooks.count(c), 0u);
    EXPECT_EQ(second->drawHooks.count(c), 1u);
    c->unlink();
    delete c;
    // Asking for empty() avoids using the deleted companion's pointer as a key.
    EXPECT_TRUE(second->drawHooks.empty());
}

// In edit mode a right click on the strip opens its menu; "Attach Knob" lists every knob of
// the editor (the target ticked) but the strip's own and no other type.
TEST(KnobModCompanion, AttachKnobListsTheEditorsKnobsAndConnectParameterBindsByName)
{
    CompanionRig rig;
    rig.target();
    ModCompanionControl* c = rig.companion();
    ASSERT_NE(c->modKnob(), nullptr);
    auto* other = rig.place(new AM_View_Knob(&rig.vm, {10, 70, 48, 48}));
    other->setName("OtherKnob");
    other->connectParameterPort(0, rig.vi.parameter("FILT", "Cutoff"));
    // A control of another type with a name of its own, which must stay out of the list.
    rig.place(new AM_View_KnobInt(&rig.vm, {10, 130, 28, 28}))->setName("SomeSwitch");
    rig.vm.setEditModeOn(true);
    c->setEditMode(true);
    // Between the mod knob and the display, so the strip itself takes the click.
    rig.vm.handleMouseDown({92, 30}, AM_Modifier::Secondary);
    // The star follows the current target. The companion's own mod knob is also an AM_View_Knob,
    // yet it is missing here.
    EXPECT_EQ(OpenMenu::textsIn(rig.vm, "Attach Knob"),
              (std::vector<std::string>{"CutoffKnob *", "OtherKnob"}));
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "OtherKnob"));
    EXPECT_EQ(c->getTargetKnob(), other);
    // Opened anew because the star is expected to have moved to the knob just chosen.
    rig.vm.openEditMenu(c, {92, 30});
    EXPECT_EQ(OpenMenu::textsIn(rig.vm, "Attach Knob"),
              (std::vector<std::string>{"CutoffKnob", "OtherKnob *"}));
    rig.vm.finishPopupMenu(0);

    // Unbound children are bound again by name.
    c->modKnob()->connectParameterPort(AM_View_Knob::kPortValue, nullptr);
    // Together with the value port and the display's port this leaves the children without
    // parameters, so the bindings checked below can come only from the menu command.
    c->modKnob()->connectParameterPort(AM_View_Knob::kPortActive, nullptr);
    c->display()->connectParameterPort(0, nullptr);
    rig.vm.openEditMenu(c, {92, 30});
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Connect Parameter"));
    EXPECT_EQ(c->modKnob()->getParamInfo(AM_View_Knob::kPortValue), rig.vi.parameter("FILT", "Cutoff Depth"));
    EXPECT_EQ(c->display()->getParamInfo(0), rig.vi.parameter("FILT", "Cutoff Source"));
    AM_MenuEntry entry;
    // The id carries 2 from bit 16 upwards (2 << 16 = 131072) with the command constant or-ed in;
    // executeMenuCommand answers false for this entry.
    entry.id = (2 << 16) | AM_EditMenuCmd_ControlSpecific;
    EXPECT_FALSE(c->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 4, entry));
}
