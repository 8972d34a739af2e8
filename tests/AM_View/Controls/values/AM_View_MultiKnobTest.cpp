// The multi knob over the test interface's "MULTI" row (Val 0..100, Aux1 -100..100, Aux2
// -50..50 of default 10, and their choices): the drag step of each zone, the name row's
// choice menu, the Ctrl reset, the wheel, the arcs at both extremes; and the fixture skin
// of the dials the product skin leaves out, with the registry records they are made from.

#include "AM_View/Controls/values/AM_View_MultiKnob.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/values/AM_View_RadiusDial.h"
#include "AM_View/Controls/values/AM_View_Rec_Knob.h"
#include "AM_View/Controls/values/AM_View_SnapshotDial.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/PreferenceOverride.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// Every layer bit is set, so no test here depends on which layer happens to be showing.
constexpr std::uint32_t kMultiKnobLayers = 0xFFFFFFFFu;

struct MultiKnobRig
{
    // Must stay declared before vm. Members are built in this order and destroyed in reverse, so
    // the interface exists for as long as the view manager that holds its address.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_MultiKnob* knob = nullptr;

    MultiKnobRig()
    {
        // Comes before the knob is attached, so that the skin root asked for two lines down is the
        // one left after clearing.
        vm.clearSetup();
        knob = new AM_View_MultiKnob(&vm, {0, 0, 96, 96});
        vm.getSkinRoot()->addChildControl(knob, kMultiKnobLayers, false);
        knob->setEditMode(false);
        knob->setVisibleInLayers(true, kMultiKnobLayers, false);
        // The position in this list is the port number: each value is followed by its choice,
        // which puts Aux1 on port 2 and Choice2 on port 5. The loop runs to kPorts, so a new port
        // needs a name here too.
        const char* const names[] = {"Val", "Choice", "Aux1", "Choice1", "Aux2", "Choice2"};
        for (std::int32_t p = 0; p < AM_View_MultiKnob::kPorts; ++p)
            knob->connectParameterPort(p, vi.parameter("MULTI", names[p]));
    }
    // Reads the interface and not the knob, so an expectation on it shows that the change was
    // really sent to the engine's side.
    float value(const char* name) { return vi.get("MULTI", name); }
    // The texts of the popup table's entries after the main menu's.
    std::vector<std::string> menuTexts()
    {
        std::vector<std::string> texts;
        // Entry numbers count from 1 and the last one equals the count, hence the inclusive bound.
        // Entries without a text are left out, so an index into the result is the entry number
        // less one just as long as none was skipped.
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text) texts.emplace_back(e->text);
        return texts;
    }
};
} // namespace

// Each zone moves by half a unit per pixel whatever the width of its range: twenty pixels take Val
// from 50 to 60, and ten take Aux2 from its default 10 to 15. Two hundred pixels would bring Val
// to 150, which stops at 100.
TEST(MultiKnob, EachZoneDragsByTheKnobsStepAndStaysInItsRange)
{
    const struct
    {
        vec2 press;
        std::uint32_t modifiers;
        // Counted upwards: the drag goes to press.y minus travel, so a negative travel moves the
        // pointer down and lowers the value.
        float travel;
        const char* parameter;
        float expected;
    } cases[] = {
        {{48, 40}, 0, 20.0f, "Val", 60.0f},                  // 0..100: 0.5 per pixel
        {{48, 40}, AM_Modifier::Shift, 20.0f, "Val", 50.2f}, // fine: 0.01 per pixel
        {{48, 40}, 0, 200.0f, "Val", 100.0f},                // clamped at the maximum
        {{10, 40}, 0, -30.0f, "Aux1", -15.0f},               // the left quarter
        {{90, 40}, 0, 10.0f, "Aux2", 15.0f},                 // the right quarter
    };
    for (const auto& c : cases)
    {
        // A new rig for each row, because every expected value is counted from the defaults and a
        // shared knob would carry the previous drag along.
        MultiKnobRig rig;
        rig.knob->mouseDown(c.press, c.modifiers);
        // The whole travel comes in one event, and the release below is at the same point, so
        // letting go must not add to the value.
        rig.knob->mouseDrag({c.press.x, c.press.y - c.travel});
        rig.knob->mouseUp({c.press.x, c.press.y - c.travel});
        // A tolerance is needed since the fine step of 0.01 has no exact binary form.
        EXPECT_NEAR(rig.value(c.parameter), c.expected, 1e-4f) << c.parameter << " " << c.travel;
    }
}

TEST(MultiKnob, TheLinkedLabelShowsTheMenuChoiceAndIgnoresItsSkinText)
{
    MultiKnobRig rig;
    auto* label = new AM_View_Label(&rig.vm, {0, 100, 40, 12});
    // Attaching the label is what links it. The rig has bound the ports by now and no value is
    // sent afterwards, so the text expected next has to come from the choice already in place.
    rig.knob->addChildControl(label, kMultiKnobLayers, false);
    EXPECT_STREQ(label->getText(), "Sine");
    // The write is accepted without complaint but must leave the text alone; otherwise a skin line
    // read after the link is made would hide the choice.
    label->setProperty("labeltext", 0, "from the skin");
    EXPECT_STREQ(label->getText(), "Sine") << "the knob owns the label's text";
}

TEST(MultiKnob, TheNameRowOpensTheChoicesOfItsHalfAndCtrlResetsTheQuarter)
{
    MultiKnobRig rig;
    // The bottom 12 pixels under the left half: zone 2, the "Menu1" choices.
    rig.knob->mouseDown({30, 90}, 0);
    // Copied while the popup table is still filled, as clearMenu further down empties it. The
    // pointers up and down refer to entries of that table and are not used after the clear either.
    const std::vector<std::string> texts = rig.menuTexts();
    const std::vector<std::string> expected{"Off", "Up", "Down", "-", "MidiLearn"};
    EXPECT_EQ(texts, expected);
    // Entry 2 is the second text, "Up". The choices count from 0, so it stands for the value 1
    // that Choice1 holds at the start.
    const AM_MenuEntry* up = rig.vm.getMenuEntry(2);
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(up->flags & AM_Menu::Action::kChecked) << "the current choice";
    const AM_MenuEntry* down = rig.vm.getMenuEntry(3);
    // Takes the place of the user's pick: the 0 is the menu kind, the 3 the entry's number in the
    // table. Entry 3 is "Down", the third choice, and so stores 2.
    rig.knob->executeMenuCommand({30, 90}, 0, 3, *down);
    EXPECT_FLOAT_EQ(rig.value("Choice1"), 2.0f);
    rig.vm.clearMenu();

    // Moved away from the default first, or a reset that did nothing would pass. The interface and
    // the knob are told separately, so that both stand at -30 before the press.
    rig.vi.set("MULTI", "Aux2", -30.0f);
    const float shown = -30.0f;
    rig.knob->setParameterValue(AM_View_MultiKnob::kPortAux2, &shown);
    // There is no drag or release after it: the press itself has to do the reset.
    rig.knob->mouseDown({90, 40}, AM_Modifier::Control);
    EXPECT_FLOAT_EQ(rig.value("Aux2"), 10.0f);
    // Val still has its starting value, so the reset stayed within the quarter that was pressed.
    EXPECT_FLOAT_EQ(rig.value("Val"), 50.0f);
}

TEST(MultiKnob, TheWheelOutsideADragStepsTheZoneUnderThePointerInOneRecord)
{
    MultiKnobRig rig;
    // No press comes before it, so the zone has to be worked out from the point given here, which
    // lies in the right quarter.
    rig.knob->mouseWheel(0, 3, 0, {90, 40}, false);
    // Three steps of two pixels on the right quarter: 3 units of Aux2 from 10.
    EXPECT_FLOAT_EQ(rig.value("Aux2"), 13.0f);
    // The middle zone's value must not move along with the one under the pointer.
    EXPECT_FLOAT_EQ(rig.value("Val"), 50.0f);
    // The step is its first record; a second would hang under it.
    AM_UndoObject* step = AM_UndoObject::lastDone(rig.vm.getUndoHistory().getFirstStep());
    ASSERT_NE(step, nullptr);
    // Three steps in one event must not leave three records. A child here would mean that the
    // value was written more than once, each time with its own record.
    EXPECT_EQ(step->getFirstChild(), nullptr);
    const std::int32_t aux2 = rig.vi.position("MULTI", "Aux2");
    // The interface notes a begin (true) and an end (false) with the parameter's position. One
    // pair means that a wheel event outside any gesture opens its own and closes it again, so the
    // host is not left with an open edit.
    EXPECT_EQ(rig.vi.gestures, (std::vector<std::pair<std::int32_t, bool>>{{aux2, true}, {aux2, false}}));
    // One undo takes back all three steps, and it also returns Aux2 to 10, where the second half
    // of the test starts counting.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.value("Aux2"), 10.0f);

    // Within the view manager's wheel gesture the events share the one record and gesture.
    rig.vi.gestures.clear();
    // From here the caller holds the gesture open, so the wheel events must not open or close one
    // of their own. Each event is one step of two pixels, or 1 unit, and the two bring Aux2 from
    // 10 to 12.
    rig.knob->beginWheelGesture();
    rig.knob->mouseWheel(0, 1, 0, {90, 40}, false);
    rig.knob->mouseWheel(0, 1, 0, {90, 40}, true);
    rig.knob->endWheelGesture();
    EXPECT_FLOAT_EQ(rig.value("Aux2"), 12.0f);
    EXPECT_EQ(rig.vi.gestures, (std::vector<std::pair<std::int32_t, bool>>{{aux2, true}, {aux2, false}}));
    AM_UndoObject* shared = AM_UndoObject::lastDone(rig.vm.getUndoHistory().getFirstStep());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getFirstChild(), nullptr);
    // Both events go back together; with a record for each, one undo would stop at 11.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.value("Aux2"), 10.0f);
}

TEST(MultiKnobDrawing, TheArcsFillTheirQuartersAtBothExtremes)
{
    MultiKnobRig rig;
    auto* positive = new AM_Colour(&rig.vm, "MK positive", 0x40d060ffu);
    auto* negative = new AM_Colour(&rig.vm, "MK negative", 0xe04040ffu);
    rig.vm.addColour(positive);
    rig.vm.addColour(negative);
    // Slot 0 takes the colour for values above zero and slot 1 the one below. Two distinct colours
    // make an arc drawn with the wrong sign show up in the picture.
    rig.knob->setColour(positive, 0);
    rig.knob->setColour(negative, 1);
    // The two rows mirror each other, so that between them each quarter is drawn full to both
    // sides.
    const struct
    {
        const char* name;
        float aux1, aux2;
    } cases[] = {{"multi_knob_arcs_max_min", 100.0f, -50.0f}, {"multi_knob_arcs_min_max", -100.0f, 50.0f}};
    for (const auto& c : cases)
    {
        // Sent straight to the knob and not to the interface: the drawing depends on the values
        // the knob was last told.
        rig.knob->setParameterValue(AM_View_MultiKnob::kPortAux1, &c.aux1);
        rig.knob->setParameterValue(AM_View_MultiKnob::kPortAux2, &c.aux2);
        // A new context for each row keeps the first picture's pixels out of the second. At scale
        // 1 its 96 by 96 pixels are just the knob's own area.
        AM_Context context;
        context.resize(96, 96);
        context.setScale(1.0f, 96, 96);
        context.clear();
        rig.knob->draw(context);
        EXPECT_TRUE(GoldenPng::matches(
            c.name, GoldenPng::fromBuffer(context.getPixels(), 96, 96, context.getStride()), 2));
    }
}

// The fixture skin of the four controls the product skin leaves out, bound to the test
// interface's rows by their port names.
TEST(MultiKnob, SkinLinesCreateTheDialsButTheCreateControlMenuLeavesTheMultiKnobOut)
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    // The pane class has to be provided before the types are registered on the next line, so that
    // the parser can find 'Pane' when it reads the first line of the skin.
    AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    vm.registerControlTypesAndColours();
    // The order of the lines matters: a parent stands before its children, and a control before
    // the PARAMETER and PROPERTY lines that name it.
    const std::string text =
        "CONTROL type='Pane' name='Main' bounds='0 0 400 300' parent='root' layerMask='ffffffff'\n"
        "CONTROL type='Pane' name='Box' bounds='0 0 300 200' parent='Main' layerMask='ffffffff'\n"
        "CONTROL type='MultiKnob' name='Multi' bounds='10 10 96 96' parent='Box' layerMask='ffffffff'\n"
        "PARAMETER control='Multi' port='Aux1' module='MULTI' parameter='Aux1'\n"
        "CONTROL type='SnapshotDial' name='Snaps' bounds='110 10 129 129' parent='Box' layerMask='ffffffff'\n"
        "PARAMETER control='Snaps' port='Edit Snapshot' module='SNAPS' parameter='Edit'\n"
        "PROPERTY control='Snaps' name='s_parameter' id='0' value='SNAPS:A0'\n"
        "CONTROL type='Rec_Knob' name='Rec' bounds='10 150 28 28' parent='Box' layerMask='ffffffff'\n"
        "PARAMETER control='Rec' port='RecParam' module='REC' parameter='Step0'\n"
        "PROPERTY control='Rec' name='recParamOffset' id='0' value='1'\n"
        "CONTROL type='EncoderRGB' name='Enc' bounds='50 130 64 64' parent='Box' layerMask='ffffffff'\n"
        "PARAMETER control='Enc' port='EncoderRGB Button' module='RGB' parameter='Button'\n";
    vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
    // The skin names its ports by text; the number here is the port each name must resolve to, for
    // instance "Aux1" to port 2 of the multi knob.
    const struct
    {
        const char* name;
        const char* type;
        std::int32_t port;
        const char* parameter;
    } made[] = {{"Multi", "MultiKnob", 2, "Aux1"},
                {"Snaps", "SnapshotDial", 2, "Edit"},
                {"Rec", "Rec_Knob", 2, "Step0"},
                {"Enc", "EncoderRGB", 4, "Button"}};
    for (const auto& m : made)
    {
        auto* c = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getRootControl(), m.name));
        ASSERT_NE(c, nullptr) << m.name;
        ASSERT_NE(c->getTypeName(), nullptr);
        EXPECT_STREQ(c->getTypeName()->typeName, m.type);
        // The module follows from the first letter of the type, which works because the four types
        // begin with M, S, R and E. A further row must have a letter of its own or extend this
        // choice.
        const std::string module = m.type[0] == 'M'   ? "MULTI"
                                   : m.type[0] == 'S' ? "SNAPS"
                                   : m.type[0] == 'R' ? "REC"
                                                      : "RGB";
        EXPECT_EQ(c->getPort(m.port)->parameter, vi.position(module.c_str(), m.parameter)) << m.name;
    }
    auto* snaps = dynamic_cast<AM_View_SnapshotDial*>(findGuiObjectByName(vm.getRootControl(), "Snaps"));
    ASSERT_NE(snaps, nullptr);
    // The property's text "SNAPS:A0" is split into module and parameter and kept as the
    // parameter's position, in the slot given by the line's id of 0.
    EXPECT_EQ(snaps->snapshotParameters[0].s_parameter, vi.position("SNAPS", "A0"));
    auto* rec = dynamic_cast<AM_View_Rec_Knob*>(findGuiObjectByName(vm.getRootControl(), "Rec"));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->recParamOffset, 1);
    const AM_ControlTypeEntry* type = vm.getRegistrar()->findTypeEntry("MultiKnob");
    ASSERT_NE(type, nullptr);
    // The hidden category is what keeps the type off the create menu while the skin line above can
    // still make one.
    EXPECT_EQ(type->category, AM_View_ControlsRegistrar::kHiddenCategory);

    AM_ViewControl* box = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getRootControl(), "Box"));
    ASSERT_NE(box, nullptr);
    vm.setEditModeOn(true);
    // Edit mode is switched on first, and the menu is asked for on a pane, a control that can hold
    // the new ones.
    vm.openEditMenu(box, {20, 20});
    std::vector<std::string> offered;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text) offered.emplace_back(e->text);
    // RadiusDial has no line in the skin above, so its entry shows that the list comes from the
    // registered types and not from the controls present.
    for (const char* listed : {"SnapshotDial", "RadiusDial", "Rec_Knob", "EncoderRGB"})
        EXPECT_NE(std::find(offered.begin(), offered.end(), listed), offered.end()) << listed;
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "MultiKnob"), offered.end());
}

namespace
{
// Remembers every hide mode the view manager hands the platform for the pointer.
class MultiKnobHidingViewMan : public AM_ViewMan
{
public:
    using AM_ViewMan::AM_ViewMan;
    // Does not call the base class, so a test leaves the real pointer alone and has the modes in
    // the order they were asked for.
    void setCursorHidden(std::int32_t mode, AM_ViewControl*) override { modes.push_back(mode); }
    std::vector<std::int32_t> modes;
};
} // namespace

// The knobs hide the pointer while dragged and, with "Hide Mouse On Drag" on, show it again
// where the drag began (mode 2), not wherever the endless drag left the hidden pointer.
TEST(MultiValueDials, ADragHidesThePointerAndShowsItWhereTheDragBegan)
{
    const struct
    {
        const char* type;
        // Each row brings its type's create function, so one loop can build the three classes
        // without knowing them.
        AM_ViewControl* (*make)(AM_ViewMan*, const AM_Rect&);
        const char* module;
        const char* parameter;
        vec2 press; // inside the default size, where a press drags port 0
    } cases[] = {{"MultiKnob", &AM_View_MultiKnob::create, "MULTI", "Val", {48, 40}},
                 {"Rec_Knob", &AM_View_Rec_Knob::create, "REC", "Knob", {14, 14}},
                 {"RadiusDial", &AM_View_RadiusDial::create, "RADIAL", "Angle", {32, 32}}};
    for (const char* preference : {"YES", "NO"})
        for (const auto& c : cases)
        {
            SliderTestInterface vi;
            MultiKnobHidingViewMan vm{&vi, nullptr};
            vm.clearSetup();
            // Declared after vm, and so destroyed before it, because it is given the view manager
            // to work on. It must also be in place before the press.
            const PreferenceOverride hiding(vm, "All", "Hide Mouse On Drag", preference, "YES");
            AM_ViewControl* control =
                placeShown(vm.getSkinRoot(), c.make(&vm, {0, 0, 64, 64}), kMultiKnobLayers);
            control->connectParameterPort(0, vi.parameter(c.module, c.parameter));
            // The events go through the view manager and not to the control, since it is the view
            // manager's setCursorHidden that is being watched.
            ASSERT_TRUE(vm.handleMouseDown(c.press, 0)) << c.type;
            vm.handleMouseDrag({c.press.x, c.press.y - 5});
            vm.handleMouseDrag({c.press.x, c.press.y - 10});
            vm.handleMouseUp({c.press.x, c.press.y - 10});
            // Two drag events still give a single 2, so the pointer is hidden once for each drag,
            // and the 0 is the showing at the release. With the preference off the function must
            // not be called at all, not even with 0.
            const std::vector<std::int32_t> expected = std::string(preference) == "YES"
                                                           ? std::vector<std::int32_t>{2, 0}
                                                           : std::vector<std::int32_t>{};
            EXPECT_EQ(vm.modes, expected) << c.type << " " << preference;
        }
}
