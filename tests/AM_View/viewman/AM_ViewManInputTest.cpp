/*
 * Feeds mouse, wheel and key events to an AM_ViewMan and checks which control they reach, what
 * happens to parameter values and what undo brings back. The fixture joins a small parameter
 * table, the view manager and a root control, while Probe controls count the calls that arrive. A
 * press, drag and release make one gesture, and its undo step exists after the release; the tests
 * with typed or nudged values call commitUndo() to close the step before they look at it. Most
 * events go through the view manager, but the typed-value tests hand keys straight to the control.
 * The last test needs no fixture and runs the key focus search on a tree of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/AM_KeyFocusVisualizer.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "AM_View/FreshPreferenceTable.h"
#include "ObjectLibrary/PreferencesTestSupport.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/LogCapture.h"

namespace
{
// The three kinds a probe's single port accepts. With them one control class can be attached to
// each of the parameters in the table below.
const std::int32_t kKinds[] = {kParamKind_Int, kParamKind_Float, kParamKind_ParamRef};
const AM_ViewPortDefinition kPort[] = {{0, "Value", 3, kKinds}};

// A control that counts what reaches it; the flags choose how it answers.
struct Probe : AM_ViewControl
{
    // Two records for one class: which one a probe reports depends on its label flag, so a test
    // can turn it into a "Label" without a second class.
    static AM_ControlTypeEntry probeType;
    static AM_ControlTypeEntry labelType;
    Probe(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        // Declares the single port described above; connected() needs it to attach a parameter to
        // port 0.
        declareResources(0, 1, kPort, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const AM_ControlTypeEntry* getTypeName() const override { return label ? &labelType : &probeType; }
    bool playMouseDown(const vec2&, std::uint32_t) override
    {
        // Counts and claims the press by returning true, without calling the base class.
        ++downs;
        return true;
    }
    void playDoubleClick(const vec2&, std::uint32_t) override { ++doubles; }
    void beginWheelGesture() override
    {
        ++wheelBegins;
        // The base call keeps the gesture's own state up to date. Without it
        // isWheelGestureActive() would say nothing about what the view manager did.
        AM_ViewControl::beginWheelGesture();
    }
    void endWheelGesture() override
    {
        ++wheelEnds;
        AM_ViewControl::endWheelGesture();
    }
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t m, const vec2& p, bool e) override
    {
        ++wheels;
        // The base class turns the wheel into a value change on a connected parameter, which the
        // wheel undo test measures.
        AM_ViewControl::mouseWheel(dx, dy, m, p, e);
    }
    // A probe lets the wheel through unless its scrolls flag makes it act as a scroll view.
    bool passesWheel(const vec2&) override { return !scrolls; }
    bool checkKeyFocus() override { return acceptsFocus; }
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override
    {
        // Counted before the base class decides, so a key the control does not use is counted as
        // well. The arrow key test depends on that.
        ++keys;
        return AM_ViewControl::handleKeyEvent(code, modifiers);
    }
    // Hands out a borrowed pointer, null by default. A test that sets names must keep the list
    // alive as long as keys are sent.
    const AM_NamedValueList* getPortValueNames(std::int32_t) override { return names; }

    bool label = false;
    bool scrolls = false;
    bool acceptsFocus = true;
    const AM_NamedValueList* names = nullptr;
    int downs = 0, doubles = 0, wheels = 0, wheelBegins = 0, wheelEnds = 0, keys = 0;
};

AM_ViewControl* makeProbe(AM_ViewMan* vm, const AM_Rect& r) { return new Probe(vm, r); }
// Both records use the same factory, so cloning a probe gives another probe. snprintf() cuts the
// name to the record's buffer and always closes it with a zero.
AM_ControlTypeEntry makeType(const char* name)
{
    AM_ControlTypeEntry e;
    std::snprintf(e.typeName, sizeof e.typeName, "%s", name);
    e.factory = &makeProbe;
    return e;
}
AM_ControlTypeEntry Probe::probeType = makeType("Probe");
AM_ControlTypeEntry Probe::labelType = makeType("Label");

// A probe with one property of each kind, for what a clone takes over.
struct PropertyProbe : Probe
{
    // A record of its own is needed because the factory inherited from Probe would build a plain
    // Probe, which has none of these properties.
    static AM_ControlTypeEntry type;
    using Probe::Probe;
    const AM_ControlTypeEntry* getTypeName() const override { return &type; }
    std::int32_t describeProperties(AM_View_Property* r) override
    {
        // The value pointers lead to the members of this very object, so writing through a
        // description changes the control. This is how a clone can receive its source's values.
        const struct
        {
            std::int32_t kind;
            const char* name;
            void* value;
        } fields[] = {{AM_View_Property::kFloat, "depth", &depth},
                      {AM_View_Property::kInteger, "steps", &steps},
                      {AM_View_Property::kText, "caption", caption},
                      {AM_View_Property::kYesNo, "inverted", &inverted}};
        for (std::int32_t i = 0; i < 4; ++i)
        {
            // Clears the entry first, so fields not set here do not keep what the caller's array
            // held before. The caller has to provide room for four entries.
            r[i] = {};
            r[i].kind = fields[i].kind;
            std::snprintf(r[i].name, sizeof r[i].name, "%s", fields[i].name);
            r[i].value = fields[i].value;
        }
        return 4;
    }
    // The size of the buffer with the closing zero included: a caption can have 15 characters.
    std::size_t textPropertyCapacity(const AM_View_Property&) const override { return sizeof caption; }
    float depth = 0.5f;
    std::int32_t steps = 4;
    char caption[16] = "knob";
    bool inverted = false;
};
// A lambda called on the spot fills the record while statics are initialised. The inner lambda
// captures nothing and can therefore serve as the plain function pointer the factory field takes.
AM_ControlTypeEntry PropertyProbe::type = []
{
    AM_ControlTypeEntry e;
    std::snprintf(e.typeName, sizeof e.typeName, "PropertyProbe");
    e.factory = [](AM_ViewMan* vm, const AM_Rect& r) -> AM_ViewControl* { return new PropertyProbe(vm, r); };
    return e;
}();

// Keeps the copied items in memory, so the tests neither read nor overwrite the clipboard of the
// desktop they run on.
class FakeClipboard : public AM_ViewClipboard
{
public:
    std::optional<AM_Clipboard::Items> paste() override { return contents; }
    void copy(AM_Clipboard::Items items) override { contents = std::move(items); }
    std::string text() const
    {
        // Tells a clipboard nobody has copied to from one whose items hold no text, which makes a
        // failed comparison easier to read.
        return contents ? contents->getText(kTextKey).value_or("<no text>") : "<empty>";
    }
    std::optional<AM_Clipboard::Items> contents;
};

// A parameter table with one entry for each behaviour under test. The members keep the indices
// that addParameter() returned.
struct Interface : TableInterface
{
    Interface()
    {
        level = addParameter("Level", kParamKind_Float, 0.0f, 20.0f, 0);
        mode = addParameter("Mode", kParamKind_Int, 0.0f, 3.0f, 0);
        // Holds the index of another parameter as its value. The range starts at -1, which stands
        // for no parameter at all.
        source = addParameter("Source", kParamKind_ParamRef, -1.0f, 2.0f, 0);
        // This flag asks for undo by the engine's whole state and not by the single value, so a
        // gesture here goes through getStateInfo() and setStateInfo().
        morph = addParameter("Morph", kParamKind_Float, 0.0f, 1.0f, AM_ViewControl::kParamStateUndo);
        wave = addParameter("Wave", kParamKind_Int, 0.0f, 7.0f, AM_ViewControl::kParamStepped);
        // Called after the last addParameter(), when the table is complete.
        finishTable();
    }
    // The engine's whole sound, as one blob.
    std::vector<char>& getStateInfo(std::vector<char>& out, const char* name) override
    {
        // Just the name "Presets" has content; for any other name the caller's vector is emptied.
        out = std::string(name) == "Presets" ? sound : std::vector<char>{};
        return out;
    }
    void setStateInfo(const char* bytes, std::int32_t length, const char* name, std::int32_t) override
    {
        if (std::string(name) == "Presets") sound.assign(bytes, bytes + length);
    }
    std::int32_t level, mode, source, morph, wave;
    // Starts as 'A', so a test can tell the sound before a gesture from the one it writes during
    // it.
    std::vector<char> sound{'A'};
};
} // namespace

// An editor with a 400 x 300 root in play mode.
class Input : public prefs_test::SupportFolderTest
{
protected:
    FreshPreferenceTable table; // ahead of the editor, so it ends after it
    // Declared before the view manager, which is given its address, and so also destroyed after
    // it.
    Interface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_ViewControl* root = nullptr;
    FakeClipboard clipboard;

    void SetUp() override
    {
        // The base fixture goes first, as its set-up has to be done before the editor gets its
        // product.
        SupportFolderTest::SetUp();
        // Gives each test a product name of its own, "Input Test 1", "Input Test 2" and so on, so
        // preferences stored by one test are not found by the next.
        static int serial = 0;
        table.product = "Input Test " + std::to_string(++serial);
        vm.setPluginDescription(describeTestProduct(table.product));
        vm.setClipboard(&clipboard);
        root = new AM_ViewControl(&vm, {0, 0, 400, 300});
        root->setFlags(0);
        vm.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    Probe* add(AM_ViewControl* parent, AM_Rect r, bool editMode = false)
    {
        auto* c = new Probe(&vm, r);
        // With the edit flag a press selects, moves or resizes the control; with 0 it plays it.
        // The default here is play mode.
        c->setFlags(editMode ? AM_ViewControl::kEditMode : 0);
        // The last argument is false, so the rectangle counts from the window and not from the
        // parent: a child given {115, 15} lies at just that point.
        parent->addChildControl(c, 0xFFFFFFFFu, false);
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return c;
    }
    // Covers 10 to 50 in both directions, which is why the tests send their mouse events to {20,
    // 20}.
    Probe* connected(std::int32_t parameter)
    {
        Probe* c = add(root, {10, 10, 40, 40});
        c->connectParameterPort(0, vi.getParamInfo(parameter, false));
        return c;
    }
    // Goes around the view manager's dispatch and hands each character to the control without
    // modifiers. A "\r" in the text is the Return key, code 13.
    void type(AM_ViewControl* c, const char* keys)
    {
        for (const char* k = keys; *k; ++k)
            c->handleKeyEvent(*k, 0);
    }
    std::string infoValue(std::int32_t line) { return vm.getInfoLine(line)->valueText; }
    std::string infoName(std::int32_t line) { return vm.getInfoLine(line)->nameText; }
};

// --- dispatch -----------------------------------------------------------------------------

TEST_F(Input, APressInsideTheOpenTextFieldOnlyCountsAndEndsTheWheelGesture)
{
    Probe* knob = add(root, {10, 10, 40, 40});
    knob->setTakesMouseWheel(true);
    // Gives the knob the wheel focus first, so that the press has a wheel gesture to end.
    vm.handleMouseWheel({20, 20}, 0, 0, 1, false);
    ASSERT_EQ(vm.getInputState().wheelFocusControl, knob);

    const AM_Rect field{100, 100, 80, 20};
    vm.setExclusionRect(&field);
    Probe* under = add(root, {100, 100, 80, 20});
    // The press is refused, yet its count and modifiers are stored. The probe lying under the
    // field must not hear of it.
    EXPECT_FALSE(vm.handleMouseDown({110, 110}, AM_Modifier::Shift | AM_Modifier::Control));
    EXPECT_EQ(vm.getInputState().mouseDownCount, 1);
    EXPECT_EQ(vm.getInputState().lastMouseFlags, AM_Modifier::Shift | AM_Modifier::Control);
    EXPECT_EQ(knob->wheelEnds, 1);
    EXPECT_EQ(vm.getInputState().wheelFocusControl, nullptr);
    EXPECT_EQ(under->downs, 0);
    // A refused press must not leave the view manager in the middle of an event, or it would go on
    // counting itself busy.
    EXPECT_FALSE(vm.isInputBusy());
    EXPECT_EQ(vm.getInputState().currentInputEvent, 0);
}

// The step keeps the sound from the press, 'A', and from the release, 'B' 'C'. Undo and redo then
// exchange the complete blobs.
TEST_F(Input, APressOnAWholeSoundParameterIsUndoneByTheWholeState)
{
    Probe* morph = connected(vi.morph);
    ASSERT_TRUE(vm.handleMouseDown({20, 20}, 0));
    vi.sound = {'B', 'C'}; // the gesture rewrote the sound
    vm.handleMouseUp({20, 20});
    EXPECT_FALSE(morph->isMouseGestureActive());
    ASSERT_EQ(vm.getUndoHistory().stepCount(), 1);

    vm.undo();
    EXPECT_EQ(vi.sound, std::vector<char>{'A'});
    vm.redo();
    EXPECT_EQ(vi.sound, (std::vector<char>{'B', 'C'}));
}

TEST_F(Input, AWholeSoundUndoAlsoPutsBackThePresetTheListShowed)
{
    // The "Presets" list, reached only through the interface's access functions.
    struct Shown
    {
        std::string name = "Init", extension = ".kpz";
    } shown;
    // Only the address of this byte matters: it stands for a list that is passed around and never
    // looked into.
    static char listToken;
    // The pointer shares ownership with an empty one, so it is not null and yet nothing is ever
    // deleted through it.
    vi.setPresetListFactory([](AM_View_Interface&, const AM_View_Interface::PresetListRequest&)
                            { return std::shared_ptr<ModulePresetList>(std::shared_ptr<void>(),
                                                                       reinterpret_cast<ModulePresetList*>(&listToken)); });
    ASSERT_NE(vi.createModulePresetList({"Presets", "Presets", 0, 0, std::nullopt}), nullptr);
    AM_View_Interface::PresetListAccess access;
    // These functions refer to a local variable of this test, so they must be taken out again
    // before it ends.
    access.currentPresetName = [&](ModulePresetList&) { return shown.name; };
    access.currentPresetExtension = [&](ModulePresetList&) { return shown.extension; };
    access.applyFromEngine = [&](ModulePresetList&, const std::string& name, const std::string& extension)
    { shown = {name, extension}; };
    vi.setPresetListAccess(access);

    connected(vi.morph);
    ASSERT_TRUE(vm.handleMouseDown({20, 20}, 0));
    vi.sound = {'B'};
    // Name and extension change between press and release. The step therefore has to record both
    // pairs, one for undo and one for redo.
    shown = {"Init morphed", ".fxp"};
    vm.handleMouseUp({20, 20});
    ASSERT_EQ(vm.getUndoHistory().stepCount(), 1);

    // Cleared first, so the mark checked below can have been set only by the undo.
    vm.clearPresetChanged();
    vm.undo();
    EXPECT_EQ(vi.sound, std::vector<char>{'A'});
    EXPECT_EQ(shown.name, "Init");
    EXPECT_EQ(shown.extension, ".kpz");
    EXPECT_TRUE(vm.isPresetChanged());
    vm.redo();
    EXPECT_EQ(vi.sound, std::vector<char>{'B'});
    EXPECT_EQ(shown.name, "Init morphed");
    EXPECT_EQ(shown.extension, ".fxp");

    // The interface belongs to the fixture and outlives the local state the functions refer to.
    // Empty functions are put in, and then the list itself is dropped.
    vi.setPresetListAccess({});
    vi.resetModulePresetLists();
}

// A press binds the gesture to the control under it. Later moves go there wherever the pointer is,
// until a release or, failing that, the next press.
TEST_F(Input, APlayModeGestureStaysWithItsControlAndALostReleaseIsRepaired)
{
    Probe* knob = add(root, {10, 10, 40, 40});
    Probe* other = add(root, {100, 10, 40, 40});
    EXPECT_TRUE(vm.handleMouseDown({20, 20}, 0));
    EXPECT_EQ(vm.getActiveControl(), knob);
    vm.handleMouseDrag({120, 20}); // over the other control: still the knob's gesture
    EXPECT_EQ(vm.getActiveControl(), knob);
    EXPECT_TRUE(knob->isMouseGestureActive());
    // The release never came: the next press ends the old gesture first.
    EXPECT_TRUE(vm.handleMouseDown({120, 20}, 0));
    EXPECT_FALSE(knob->isMouseGestureActive());
    // Ending the old gesture does not use up the press: the control under the pointer gets it too.
    EXPECT_EQ(other->downs, 1);
    vm.handleMouseUp({120, 20});
    EXPECT_FALSE(other->isMouseGestureActive());
    EXPECT_FALSE(vm.getInputState().gestureOnControl);
}

// The knob is made the hovered control, the wheel's target and the owner of the gesture before it
// goes. Each of these pointers must be cleared, or later events would reach a deleted object.
TEST_F(Input, AControlThatGoesLeavesTheGestureHoverWheelAndFocus)
{
    Probe* knob = add(root, {10, 10, 40, 40});
    knob->setTakesMouseWheel(true);
    vm.handleMouseHover({20, 20});
    vm.handleMouseWheel({20, 20}, 0, 0, 1, false);
    ASSERT_TRUE(vm.handleMouseDown({20, 20}, 0));
    knob->unlink(); // a control takes its following siblings with it
    delete knob;
    const AM_ViewInputState& s = vm.getInputState();
    EXPECT_EQ(s.activeControl, nullptr);
    EXPECT_EQ(s.hoverControl, nullptr);
    EXPECT_EQ(s.wheelFocusControl, nullptr);
    EXPECT_FALSE(s.gestureOnControl);
    // A drag, a wheel step and a release with nobody to receive them. They have to pass without
    // touching the deleted knob, and the key after them is reported as unused.
    vm.handleMouseDrag({30, 30});
    vm.handleMouseWheel({30, 30}, 0, 0, 1, false);
    vm.handleMouseUp({30, 30});
    EXPECT_FALSE(vm.handleKeyEvent(AM_KeyCode::Right, 0, nullptr));
}

// Hovering a control without parameter ports (a pane, the preferences list) is no fault: it
// logs nothing, above all no stack trace, whose symbol tables would stay loaded (some 60 MB
// of the plug-in's debug information) for the rest of the host's life.
TEST_F(Input, HoveringAControlWithoutPortsLogsNoFault)
{
    auto* pane = new AM_ViewControl(&vm, {100, 100, 80, 60});
    pane->setFlags(0);
    root->addChildControl(pane, 0xFFFFFFFFu, false);
    pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    // Makes sure the test hovers what it means to: a control that does have a port would prove
    // nothing here.
    ASSERT_EQ(pane->getNumPorts(), 0);
    connected(0);
    TestLogCapture log;
    // Goes from the pane to a control with a port and back, so the pane is entered both from empty
    // space and from a control.
    for (const vec2 at : {vec2{120, 120}, vec2{20, 20}, vec2{130, 130}})
        vm.handleMouseHover(at);
    EXPECT_EQ(vm.getInputState().hoverControl, pane);
    EXPECT_EQ(TestLogCapture::countContaining("exceeds port"), 0);
    EXPECT_EQ(TestLogCapture::countContaining("# "), 0) << "a stack trace";
}

TEST_F(Input, ShiftClickUnselectsAndTheDragUnselectsControlsOfTheSameDepth)
{
    Probe* a = add(root, {10, 10, 40, 40}, true);
    Probe* b = add(root, {60, 10, 40, 40}, true);
    Probe* c = add(root, {110, 10, 40, 40}, true);
    Probe* inner = add(c, {115, 15, 10, 10}, true);
    // Sets the marks by hand. The following updateSelection() call with null and false gathers the
    // marked controls into the selection and, unlike the form with true, keeps the marks.
    for (AM_ViewControl* x : {static_cast<AM_ViewControl*>(a), static_cast<AM_ViewControl*>(b),
                              static_cast<AM_ViewControl*>(inner)})
        x->setFlags(x->getFlags() | AM_ViewControl::kSelected);
    vm.updateSelection(nullptr, false);

    EXPECT_TRUE(vm.handleMouseDown({20, 20}, AM_Modifier::Shift));
    EXPECT_FALSE(a->isSelected());
    // The drag began on a direct child of the root, so it takes the mark from other direct
    // children it crosses. The inner probe sits one level deeper and is passed over.
    vm.handleMouseDrag({70, 20});
    EXPECT_FALSE(b->isSelected()) << "same depth: unselected on the way";
    vm.handleMouseDrag({118, 18});
    EXPECT_TRUE(inner->isSelected()) << "a deeper control keeps its mark";
    vm.handleMouseUp({118, 18});
    EXPECT_EQ(vm.getSelection(), inner);
}

// The press clones the whole selection and makes the copy of the clicked control active, so the
// drag moves the copies.
TEST_F(Input, ControlClickDragsACopyOfTheSelectionAndTheOriginalsStay)
{
    Probe* a = add(root, {10, 10, 40, 40}, true);
    Probe* b = add(root, {60, 10, 40, 40}, true);
    a->setFlags(a->getFlags() | AM_ViewControl::kSelected);
    b->setFlags(b->getFlags() | AM_ViewControl::kSelected);
    vm.updateSelection(nullptr, false);

    ASSERT_TRUE(vm.handleMouseDown({20, 20}, AM_Modifier::Control));
    AM_ViewControl* copy = vm.getActiveControl();
    ASSERT_NE(copy, a);
    EXPECT_EQ(copy->getPrototype(), a);
    // The drag covers +30, +20. The copy of the first control goes from 10, 10 to 40, 30, and the
    // other copy goes along from 60 to 90.
    vm.handleMouseDrag({50, 40});
    vm.handleMouseUp({50, 40});
    EXPECT_FLOAT_EQ(a->getBounds().x, 10.0f);
    EXPECT_FLOAT_EQ(b->getBounds().x, 60.0f);
    EXPECT_FLOAT_EQ(copy->getBounds().x, 40.0f);
    EXPECT_FLOAT_EQ(copy->getBounds().y, 30.0f);
    // Both copies were made and moved together; the originals lost their marks.
    ASSERT_NE(vm.getSelection(), nullptr);
    ASSERT_NE(vm.getSelection()->getNextSelected(), nullptr);
    EXPECT_EQ(vm.getSelection()->getNextSelected()->getPrototype(), b);
    EXPECT_FLOAT_EQ(vm.getSelection()->getNextSelected()->getBounds().x, 90.0f);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
}

TEST_F(Input, ADoubleClickInEditModeReachesALabelAndRenamesAnythingElse)
{
    Probe* label = add(root, {10, 10, 40, 40}, true);
    label->label = true;
    Probe* knob = add(root, {60, 10, 40, 40}, true);
    // In play mode the double click goes to the control itself, label or not.
    Probe* playing = add(root, {110, 10, 40, 40}, false);

    vm.handleDoubleClick({20, 20}, 0);
    EXPECT_EQ(label->doubles, 1);
    EXPECT_EQ(vm.getTextInputCount(), 0);
    // The knob is in edit mode and no label, so it hears nothing; one text input opens for its new
    // name.
    vm.handleDoubleClick({70, 20}, 0);
    EXPECT_EQ(knob->doubles, 0);
    EXPECT_EQ(vm.getTextInputCount(), 1) << "renaming starts";
    vm.handleDoubleClick({120, 20}, 0);
    EXPECT_EQ(playing->doubles, 1);
    EXPECT_FALSE(vm.isInputBusy());
}

// The words are modifier states, with 1 for Shift and 8 for Alt. A latch flips when its bit is set
// now and was not set in the word before.
TEST_F(Input, ModifierOnlyKeysFlipTheLatchesOncePerPress)
{
    const struct
    {
        std::vector<std::uint32_t> words;
        bool alt, shift;
    } cases[] = {
        {{8, 0, 8, 0}, false, false}, // pressed twice: flipped twice
        {{8, 8, 8, 8}, true, false},  // held: auto-repeat flips once
        {{1, 9, 8}, true, true},
    };
    for (const auto& c : cases)
    {
        // The rows share one view manager. With the last modifiers at 0 the first word of a row
        // counts as a new press.
        AM_ViewInputState& s = vm.getInputState();
        s.altLatch = s.shiftLatch = false;
        s.lastModifiers = 0;
        for (std::uint32_t w : c.words)
            EXPECT_TRUE(vm.handleKeyEvent(AM_KeyCode::ModifiersOnly, w, nullptr));
        EXPECT_EQ(s.altLatch, c.alt) << c.words.size();
        EXPECT_EQ(s.shiftLatch, c.shift) << c.words.size();
    }
}

TEST_F(Input, AnUnusedArrowMovesTheKeyFocusToTheNearestControlInItsDirection)
{
    Probe* knob = add(root, {100, 100, 40, 40});
    Probe* right = add(root, {200, 100, 40, 40});
    // Lies in the same direction but farther off, so that going right has to choose the nearer of
    // two.
    add(root, {300, 100, 40, 40});
    Probe* below = add(root, {100, 200, 40, 40});
    Probe* refuses = add(root, {100, 40, 40, 40});
    refuses->acceptsFocus = false;
    vm.setActiveControl(knob, 0);
    ASSERT_FALSE(vm.getKeyControl());

    const struct
    {
        std::int32_t key;
        AM_ViewControl* from;
        // The codes 28 to 31 are left, right, up and down. In the last row the control above
        // refuses the focus, so it stays where it is, though the key still counts as used.
        AM_ViewControl* to;
    } cases[] = {{29, knob, right}, {28, right, knob}, {31, knob, below}, {30, below, knob}, {30, knob, knob}};
    for (const auto& c : cases)
    {
        vm.setActiveControl(c.from, 0);
        const int keysBefore = static_cast<Probe*>(c.from)->keys;
        EXPECT_TRUE(vm.handleKeyEvent(c.key, 0, nullptr)) << c.key;
        EXPECT_EQ(static_cast<Probe*>(c.from)->keys, keysBefore + 1) << "the control is asked first";
        EXPECT_EQ(vm.getActiveControl(), c.to) << c.key;
    }
}

// Alt with z undoes, Alt with Shift and Z redoes, and Alt with u undoes as well. The value goes 5,
// 0, 5, 0.
TEST_F(Input, AltKeysUndoAndRedo)
{
    Probe* knob = connected(vi.level);
    type(knob, "5\r");
    // Closes the typed entry's undo step, so the first Alt-z has a finished step to take back.
    vm.commitUndo();
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 5.0f);
    EXPECT_TRUE(vm.handleKeyEvent('z', AM_Modifier::Alt, nullptr));
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 0.0f);
    EXPECT_TRUE(vm.handleKeyEvent('Z', AM_Modifier::Shift | AM_Modifier::Alt, nullptr));
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 5.0f);
    EXPECT_TRUE(vm.handleKeyEvent('u', AM_Modifier::Alt, nullptr));
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 0.0f);
}

// The rows cover editing keys, arrows, letters and the number pad, where 96 gives '0' and 105
// gives '9'. Codes without an entry give 0, and so do 256 and -3, which do not fit a byte.
TEST_F(Input, VirtualKeysTranslateByTheTable)
{
    const struct
    {
        std::int32_t vk, code;
    } cases[] = {{8, 8},    {12, 27},   {13, 13},  {37, 28},  {38, 30},  {39, 29},  {40, 31}, {65, 65},
                 {87, 87},  {88, 0},    {90, 0},   {96, '0'}, {105, '9'}, {107, '+'}, {110, '.'}, {112, 'g'},
                 {116, 'h'}, {146, '='}, {255, 0},  {256, 0},  {-3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(vm.translateVirtualKey(c.vk), c.code) << c.vk;
}

TEST_F(Input, SkinEditorKeysNudgeDeleteAndToggleModes)
{
    vm.setSkinEditorKeys(true);
    Probe* a = add(root, {10, 10, 40, 40}, true);
    vm.selectControl(a, true, 0);
    ASSERT_EQ(vm.getSelection(), a);
    // Two steps right and one down, each of one unit, take the control from 10, 10 to 12, 11.
    for (std::int32_t key : {29, 29, 31})
        EXPECT_TRUE(vm.handleKeyEvent(key, 0, nullptr));
    EXPECT_FLOAT_EQ(a->getBounds().x, 12.0f);
    EXPECT_FLOAT_EQ(a->getBounds().y, 11.0f);
    vm.commitUndo();
    vm.undo();
    EXPECT_FLOAT_EQ(a->getBounds().x, 10.0f) << "the nudges are one undo step";
    EXPECT_FLOAT_EQ(a->getBounds().y, 10.0f);

    // Remembers the setting instead of assuming one, as the key merely has to turn it round.
    const bool firstClick = vm.getInputState().firstClickSelectsOnly;
    EXPECT_TRUE(vm.handleKeyEvent('f', 0, nullptr));
    EXPECT_NE(vm.getInputState().firstClickSelectsOnly, firstClick);
    EXPECT_FALSE(vm.handleKeyEvent('t', 0, nullptr)) << "no tree view pane in this skin";

    EXPECT_TRUE(vm.handleKeyEvent(AM_KeyCode::Backspace, 0, nullptr));
    vm.commitUndo();
    EXPECT_EQ(root->firstChildControl(), nullptr) << "Backspace deletes the selection";
    vm.undo();
    // Undo brings back the same object and not a copy, so a deleted control has to be kept alive
    // as long as its step can be undone.
    EXPECT_EQ(root->firstChildControl(), a);
}

// A skin without the editor's panes says which one is missing in the debug log, whichever
// key asked for it; the host's console stays quiet.
TEST_F(Input, SkinEditorPaneKeysWithoutTheirPaneSaySoInTheLog)
{
    vm.setSkinEditorKeys(true);
    const struct
    {
        std::int32_t key;
        const char* opening;
        const char* missing;
    } cases[] = {{'C', "opening Colours Panel!", "no ColoursPane detected!"},
                 {'c', "opening ColourLab!", "no colourlab detected!"},
                 {'p', "opening Pictures!", "no GraphicsLab detected!"},
                 {'k', "opening Cursors View!", "no editCursorViewPane detected!"},
                 {'t', "opening Tree View!", "no TreeViewPane detected!"}};
    for (const auto& c : cases)
    {
        // A new capture for each key, so the counts below do not include the lines of earlier
        // rows.
        TestLogCapture log;
        // gtest allows one capture per stream at a time. The matching Get calls end both before
        // the next row starts new ones.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        vm.handleKeyEvent(c.key, 0, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.missing;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.missing;
        EXPECT_EQ(TestLogCapture::countEqual(c.opening), 1) << c.missing;
        EXPECT_EQ(TestLogCapture::countEqual(c.missing), 1) << "one line, no blank one after it";
        EXPECT_EQ(TestLogCapture::countEqual(""), 0) << c.missing;
    }
}

// --- wheel and selection --------------------------------------------------------------------------

TEST_F(Input, InScrollOnlyModeTheWheelReachesTheScrollViewAroundAControlOrNobody)
{
    // Mode 1 offers the wheel to scroll views alone. Over the knob the search therefore goes up to
    // the parent that does not pass the wheel on.
    vm.getRuntime().wheelFocusMode = 1;
    Probe* scroller = add(root, {0, 0, 200, 200});
    scroller->scrolls = true;
    Probe* knob = add(scroller, {10, 10, 40, 40});
    Probe* outside = add(root, {300, 10, 40, 40});

    vm.handleMouseWheel({20, 20}, 0, 0, 1, false);
    EXPECT_EQ(knob->wheels, 0);
    EXPECT_EQ(scroller->wheels, 1);
    // Ends the scroller's gesture, so the next wheel event is judged by the place it happens at.
    vm.endWheelGesture();
    vm.handleMouseWheel({310, 20}, 0, 0, 1, false);
    EXPECT_EQ(outside->wheels, 0) << "outside any scroll view the wheel is dropped";

    // Back in mode 0 the same event at the same place reaches the control that was left out
    // before.
    vm.getRuntime().wheelFocusMode = 0;
    vm.handleMouseWheel({310, 20}, 0, 0, 1, false);
    EXPECT_EQ(outside->wheels, 1);
}

TEST_F(Input, LeavingTheWheelFocusControlEndsItsGestureAndTheNextStartsAtThePointer)
{
    Probe* knob = connected(vi.level);
    knob->setTakesMouseWheel(true);
    Probe* other = add(root, {100, 10, 40, 40});
    other->setTakesMouseWheel(true);

    // Two notches and then one more, each worth a hundredth of the range of 20: 3 x 0.2 = 0.6.
    vm.handleMouseWheel({20, 20}, 0, 0, 2, false);
    vm.handleMouseWheel({25, 20}, 0, 0, 1, false);
    EXPECT_EQ(knob->wheelBegins, 1) << "one gesture for both steps";
    EXPECT_EQ(knob->wheels, 2);
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 0.6f);

    // Moving to another control does three things: it ends the knob's gesture, begins one on the
    // new control and sets the timeout back to its full length. Ending the gesture also closes the
    // undo step, so no commit is needed below.
    vm.handleMouseWheel({110, 20}, 0, 0, 1, false);
    EXPECT_EQ(knob->wheelEnds, 1);
    EXPECT_FALSE(knob->isWheelGestureActive());
    EXPECT_EQ(other->wheelBegins, 1);
    EXPECT_EQ(vm.getInputState().wheelFocusControl, other);
    EXPECT_DOUBLE_EQ(vm.getRuntime().currentWheelTimeout, vm.getRuntime().mouseWheelTimeout);

    // The knob's gesture is one undo step, with the value its last notch left.
    vm.undo();
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 0.0f);
    vm.redo();
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 0.6f);
}

// The knob would take the wheel, being under the pointer and set up for it. The rectangle of an
// open text field comes first.
TEST_F(Input, AWheelEventInsideTheExcludedRectangleReachesNoControl)
{
    Probe* knob = add(root, {10, 10, 40, 40});
    knob->setTakesMouseWheel(true);
    const AM_Rect field{0, 0, 100, 100};
    vm.setExclusionRect(&field);
    vm.handleMouseWheel({20, 20}, 0, 0, 1, false);
    EXPECT_EQ(knob->wheels, 0);
}

TEST_F(Input, SelectingTheEditRootDoesNothingAndAnImmutableControlLogs)
{
    Probe* fixed = add(root, {10, 10, 40, 40}, true);
    Probe* frozen = add(root, {60, 10, 40, 40}, true);
    Probe* plain = add(root, {110, 10, 40, 40}, true);
    // Two ways to keep a control from being selected: the fixed flag, and withdrawing all three
    // edit permissions.
    fixed->setFlags(fixed->getFlags() | AM_ViewControl::kFixed);
    frozen->setEditFlags(false, false, false);

    vm.selectControl(root, true, 0);
    vm.selectControl(fixed, true, 0);
    vm.selectControl(frozen, true, 0);
    EXPECT_EQ(vm.getSelection(), nullptr);
    EXPECT_FALSE(root->isSelected());
    EXPECT_TRUE(logged("Can't select immutable control"));

    vm.selectControl(plain, true, 0);
    EXPECT_EQ(vm.getSelection(), plain);
    // Selecting null empties the selection and takes the mark from the control that had it.
    vm.selectControl(nullptr, false, 0);
    EXPECT_EQ(vm.getSelection(), nullptr);
    EXPECT_FALSE(plain->isSelected());
}

TEST_F(Input, ScrollDirectionAndWheelModeFollowTheirPreferences)
{
    const struct
    {
        const char* value; // null: not stored
        bool slider, other;
    } cases[] = {{nullptr, false, false},
                 {"standard", false, false},
                 {"inverted", true, true},
                 {"invert sliders only", false, true}};
    for (const auto& c : cases)
    {
        // The row without a value has to come first, since a stored preference stays for the rows
        // that follow.
        if (c.value) vm.setPreference("All", "Scroll Horizontal", c.value, 0, 4, false);
        EXPECT_EQ(vm.getScrollHorizontal(true), c.slider) << (c.value ? c.value : "missing");
        EXPECT_EQ(vm.getScrollHorizontal(false), c.other) << (c.value ? c.value : "missing");
    }

    EXPECT_FALSE(vm.getMouseWheelMode());
    // Without a stored preference the mode depends on what the mouse has done: false until a
    // sideways wheel is noted, then true. A stored "vertical only" overrules that.
    vm.noteHorizontalWheel();
    EXPECT_TRUE(vm.getMouseWheelMode()) << "auto detect follows the sideways input";
    vm.setPreference("All", "Mouse Wheel Mode", "vertical only", 0, 1, false);
    EXPECT_FALSE(vm.getMouseWheelMode());

    // The argument is the answer used while nothing is stored; a stored "NO" replaces it by 0.
    EXPECT_EQ(vm.getHideMouseOnDrag(2), 2);
    vm.setPreference("All", "Hide Mouse On Drag", "NO", 0, 1, false);
    EXPECT_EQ(vm.getHideMouseOnDrag(2), 0);
}

// --- typed values ---------------------------------------------------------------------------------

TEST_F(Input, TypedDigitsShowTheNumberAndReturnSetsItClampedAsOneUndoStep)
{
    Probe* knob = connected(vi.level);
    type(knob, "12.5");
    EXPECT_EQ(infoName(0), "Number");
    EXPECT_EQ(infoValue(0), "12.5");
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 0.0f) << "nothing is sent before Return";
    knob->handleKeyEvent(AM_KeyCode::Return, 0);
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 12.5f);
    // A second entry before the step is closed. Both belong to one step, so undo goes back to 0
    // and not to the 12.5 in between.
    type(knob, "99\r");
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 20.0f) << "clamped to the range";
    vm.commitUndo();
    EXPECT_EQ(vm.getUndoHistory().stepCount(), 1);
    vm.undo();
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.level)], 0.0f);
}

// A minus turns the sign round wherever it is typed, a plus takes it away, and a comma becomes a
// point. The eleventh character is dropped, a lone minus shows nothing, and letters are ignored
// once digits are there.
TEST_F(Input, TheEntryBufferFollowsSignsDigitsAndItsLimit)
{
    const struct
    {
        const char* keys;
        const char* shown;
    } cases[] = {{"12-", "-12"},        {"12--", "12"},        {"1,5", "1.5"},          {"12-+", "12"},
                 {"12345678901", "1234567890"}, {"-", ""}, {"7x", "7"}};
    for (const auto& c : cases)
    {
        Probe* knob = connected(vi.level);
        vm.getInfoLine(0)->setValueText("");
        type(knob, c.keys);
        EXPECT_EQ(std::string(AM_ViewControl::getValueEntryText()), c.shown) << c.keys;
        // The entry text is read through a static function and belongs to no single control.
        // Unless it is ended here, the next row would add to it.
        knob->handleKeyEvent(AM_KeyCode::Escape, 0); // a key that ends the entry
    }
}

TEST_F(Input, PlusMinusAndBackspaceStepAndRestoreTheValue)
{
    Probe* knob = connected(vi.level);
    // Set to something other than the starting value, so the effect of Backspace can be seen.
    vi.parameter(vi.level).defaultValue = 7.0f;
    // Each row starts from the value the last one left: 0 + 1 = 1, with Control + 10 = 11, with
    // Shift - 0.01 = 10.99. Backspace restores 7, Return without an entry keeps it, and 7 - 10 is
    // held at 0.
    const struct
    {
        std::int32_t key;
        std::uint32_t modifiers;
        float value;
    } cases[] = {
        {'+', 0, 1.0f}, {'+', AM_Modifier::Control, 11.0f}, {'-', AM_Modifier::Shift, 10.99f}, {8, 0, 7.0f},
        {13, 0, 7.0f},  {'-', AM_Modifier::Control, 0.0f}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(knob->handleKeyEvent(c.key, c.modifiers));
        EXPECT_NEAR(vi.values[static_cast<std::size_t>(vi.level)], c.value, 1e-4) << c.key;
    }
}

// The mask has one bit for each index that may be chosen. A step goes to the next set bit in its
// direction, and a key that finds none is reported as unused and leaves the value alone.
TEST_F(Input, PlusMinusOnASteppedValueSkipTheIndicesItsMaskLeavesOut)
{
    Probe* knob = connected(vi.wave);
    AM_ParamInfo& wave = vi.parameter(vi.wave);
    const struct
    {
        bool masked;
        const char* keys;
        std::vector<float> values; // after each key
        std::vector<bool> handled;
    } cases[] = {
        {false, "++-", {1, 2, 1}, {true, true, true}},
        // Allowed: 0, 3, 4 and 7; past the last allowed index the key is refused.
        {true, "++++--", {3, 4, 7, 7, 4, 3}, {true, true, true, false, true, true}},
        {true, "---", {0, 0, 0}, {true, false, false}},
    };
    for (const auto& c : cases)
    {
        wave.stepMaskActive = c.masked ? 1 : 0;
        // Clears the whole mask before the first word is filled, so no other index is allowed by
        // chance.
        std::fill(std::begin(wave.stepMask), std::end(wave.stepMask), 0u);
        wave.stepMask[0] = (1u << 0) | (1u << 3) | (1u << 4) | (1u << 7);
        // Rows that begin with a minus start at 3, so there is room to go down: with the mask on,
        // 3 goes straight to 0, and the next two keys are refused.
        vi.values[static_cast<std::size_t>(vi.wave)] = c.keys[0] == '-' ? 3.0f : 0.0f;
        for (std::size_t i = 0; c.keys[i]; ++i)
        {
            EXPECT_EQ(knob->handleKeyEvent(c.keys[i], 0), c.handled[i]) << c.keys << " key " << i;
            EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.wave)], c.values[i]) << c.keys << " key " << i;
        }
    }
}

TEST_F(Input, TypedLettersChooseTheBestNamedValue)
{
    // "Low" and "Lowpass" both fit "lo", which makes the order of the list decide. The typed "lp"
    // fits "Lowpass" alone.
    const AM_NamedValueList names{"Filter Modes", "", {{0, "High"}, {1, "Low"}, {2, "Lowpass"}}};
    Probe* knob = connected(vi.mode);
    knob->names = &names;
    type(knob, "lo");
    EXPECT_EQ(infoName(0), "Value");
    EXPECT_EQ(infoValue(0), "Low") << "both score one: the first wins";
    knob->handleKeyEvent(AM_KeyCode::Return, 0);
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.mode)], 1.0f);

    type(knob, "lp");
    EXPECT_EQ(infoValue(0), "Lowpass");
    // Nothing has ended the entry yet, so the letters are now "lpq" and no name fits. Return then
    // leaves the value at 1.
    type(knob, "q");
    EXPECT_EQ(infoValue(0), "?!?");
    knob->handleKeyEvent(AM_KeyCode::Return, 0);
    EXPECT_FALSE(knob->handleKeyEvent(AM_KeyCode::Return, 0)) << "Return without a name does nothing";
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.mode)], 1.0f);

    // Copies the name of the current value and not its number.
    knob->handleKeyEvent('C', AM_Modifier::Alt);
    EXPECT_EQ(clipboard.text(), "Low");
}

// The port's value is the index of a parameter, while the clipboard carries text: "none" for -1,
// otherwise module and name as in "FX:Mode".
TEST_F(Input, AReferencePortCopiesNoneWhenEmptyAndPastesAParameterByName)
{
    Probe* port = connected(vi.source);
    float none = -1.0f;
    port->setParameterValue(0, &none);
    EXPECT_TRUE(port->handleKeyEvent('c', AM_Modifier::Alt));
    EXPECT_EQ(clipboard.text(), "none");

    AM_Clipboard::Item item;
    item.setString("FX:Mode", AM_ViewClipboard::kTextKey);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    // Replaces the "none" copied before, so the paste has a name to look up. The value becomes the
    // index of that parameter.
    clipboard.copy(std::move(items));
    EXPECT_TRUE(port->handleKeyEvent('v', AM_Modifier::Alt));
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.source)], static_cast<float>(vi.mode));
    EXPECT_TRUE(port->handleKeyEvent('c', AM_Modifier::Alt));
    EXPECT_EQ(clipboard.text(), "FX:Mode");
    EXPECT_TRUE(port->handleKeyEvent(AM_KeyCode::Backspace, 0));
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.source)], -1.0f);
}

// --- edit mode --------------------------------------------------------------------------------------

TEST_F(Input, EditModeMovesAndResizesSnapToTheGridAndUndo)
{
    vm.setSnapGrid(10.0f);
    // Otherwise the first press would just select and the drag would move nothing.
    vm.getInputState().firstClickSelectsOnly = false;
    Probe* box = add(root, {20, 20, 60, 40}, true);
    vm.selectControl(box, true, 0);

    ASSERT_TRUE(vm.handleMouseDown({50, 40}, 0)); // inside: a move
    // The pointer moves by 13, 4, so the corner would be at 33, 24 before snapping to the grid of
    // 10.
    vm.handleMouseDrag({63, 44});
    vm.handleMouseUp({63, 44});
    EXPECT_FLOAT_EQ(box->getBounds().x, 30.0f) << "33 snaps to 30";
    EXPECT_FLOAT_EQ(box->getBounds().y, 20.0f) << "24 snaps to 20";
    EXPECT_EQ(infoName(1), "Bounds");

    // The box now ends at 90, 60, so this point is just inside its corner. A drag of 17, 14 takes
    // the edges to 107 and 74. The edges are snapped and not the sizes: 110 - 30 = 80 and 70 - 20
    // = 50.
    ASSERT_TRUE(vm.handleMouseDown({89, 59}, 0)); // the bottom-right handle
    vm.handleMouseDrag({106, 73});
    vm.handleMouseUp({106, 73});
    EXPECT_FLOAT_EQ(box->getBounds().width, 80.0f) << "the right edge 107 snaps to 110";
    EXPECT_FLOAT_EQ(box->getBounds().height, 50.0f) << "the bottom edge 74 snaps to 70";
    EXPECT_FLOAT_EQ(box->getBounds().x, 30.0f);

    // The resize and the move were separate gestures and come back one at a time, the later one
    // first.
    vm.undo();
    EXPECT_FLOAT_EQ(box->getBounds().width, 60.0f);
    vm.undo();
    EXPECT_FLOAT_EQ(box->getBounds().x, 20.0f);
    EXPECT_FLOAT_EQ(box->getBounds().y, 20.0f);
}

TEST_F(Input, CloningASelectedPairClonesBothWithTheirSourcesAsPrototypes)
{
    Probe* a = add(root, {10, 10, 40, 40}, true);
    Probe* b = add(root, {60, 10, 40, 40}, true);
    Probe* child = add(a, {15, 15, 10, 10}, true);
    (void)child;
    a->connectParameterPort(0, vi.getParamInfo(vi.level, false));
    a->setFlags(a->getFlags() | AM_ViewControl::kSelected);
    b->setFlags(b->getFlags() | AM_ViewControl::kSelected);
    vm.updateSelection(nullptr, false);

    // Lets a copy keep its source's parameter. The second control had none, so its copy has none
    // either.
    vm.setCloneKeepsParameters(true);
    // Called on the head of the selection, yet it copies each selected control, moved by 5: from
    // 10 to 15 and from 60 to 65.
    AM_ViewControl* copy = vm.getSelection()->clone(false, nullptr, 5.0f, 0.0f);
    ASSERT_NE(copy, nullptr);
    // Collects the selection anew. It now holds the copies, in the order of their sources.
    vm.updateSelection(nullptr, false);
    AM_ViewControl* first = vm.getSelection();
    ASSERT_NE(first, nullptr);
    AM_ViewControl* second = first->getNextSelected();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getPrototype(), a);
    EXPECT_EQ(second->getPrototype(), b);
    EXPECT_FLOAT_EQ(first->getBounds().x, 15.0f);
    EXPECT_FLOAT_EQ(second->getBounds().x, 65.0f);
    ASSERT_NE(first->firstChildControl(), nullptr) << "the subtree is cloned";
    EXPECT_EQ(first->firstChildControl()->getPrototype(), child);
    ASSERT_NE(first->getParamInfo(0), nullptr);
    EXPECT_EQ(first->getParamInfo(0)->ParamID, vi.level);
    EXPECT_EQ(second->getParamInfo(0), nullptr);
}

// The selector is found by its module name. The one for "FX Presets" comes first in the tree and
// still has to be passed over.
TEST_F(Input, WithKeyControlTheKeyPFocusesTheSoundsPresetSelector)
{
    struct Selector : Probe
    {
        using Probe::Probe;
        const char* getPresetSelectorModule() const override { return module; }
        void requestVisible() override { ++reveals; }
        const char* module = "Presets";
        int reveals = 0;
    };
    Probe* knob = add(root, {10, 10, 40, 40});
    auto* other = new Selector(&vm, {100, 10, 40, 40});
    other->module = "FX Presets";
    root->addChildControl(other, 0xFFFFFFFFu, false);
    auto* sound = new Selector(&vm, {200, 10, 40, 40});
    root->addChildControl(sound, 0xFFFFFFFFu, false);

    Probe* receiver = add(root, {300, 10, 40, 40});
    // A receiver for keys the view leaves unused. It shows that p is held back even when key
    // control is off and nothing is done with it.
    vm.setKeyReceiver(receiver);
    vm.setActiveControl(knob, 0);
    EXPECT_FALSE(vm.handleKeyEvent('p', 0, nullptr)) << "key control off";
    EXPECT_EQ(vm.getActiveControl(), knob);
    EXPECT_EQ(receiver->keys, 0) << "p is not passed on either";

    vm.setKeyControl(true);
    EXPECT_TRUE(vm.handleKeyEvent('p', 0, nullptr));
    EXPECT_EQ(vm.getActiveControl(), sound);
    // The selector is also asked to make itself visible, exactly once, so the focus does not land
    // on something out of sight.
    EXPECT_EQ(sound->reveals, 1);
    EXPECT_EQ(other->reveals, 0);
}

TEST_F(Input, ACloneTakesOverEveryPropertyOfItsSource)
{
    auto* source = new PropertyProbe(&vm, {10, 10, 40, 40});
    source->setFlags(AM_ViewControl::kEditMode);
    root->addChildControl(source, 0xFFFFFFFFu, false);
    // Each property is given a value unlike its default. A clone that merely built a new control
    // would still have 0.5, 4, "knob" and false.
    source->depth = 0.125f;
    source->steps = 9;
    std::snprintf(source->caption, sizeof source->caption, "%s", "cutoff");
    source->inverted = true;

    auto* copy = dynamic_cast<PropertyProbe*>(source->clone(false, nullptr, 50.0f, 0.0f));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->depth, 0.125f);
    EXPECT_EQ(copy->steps, 9);
    EXPECT_STREQ(copy->caption, "cutoff");
    EXPECT_TRUE(copy->inverted);
}

TEST(KeyFocusSearch, TheNearestControlOfEachDirectionWinsAndTheFirstKeepsATie)
{
    AM_ViewMan vm;
    auto* root = new AM_ViewControl(&vm, {0, 0, 400, 400});
    vm.addControl(root, 0);
    root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    auto add = [&](AM_Rect r)
    {
        auto* c = new Probe(&vm, r);
        c->setFlags(0);
        root->addChildControl(c, 0xFFFFFFFFu, false);
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return c;
    };
    Probe* origin = add({200, 200, 40, 40});
    // The origin starts at 200 down. This control lies 20 above that line and the next one 20
    // below it, so both are equally far away.
    Probe* leftA = add({100, 180, 40, 40});
    add({100, 220, 40, 40}); // as far as leftA: the earlier one stays
    Probe* halfWay = add({180, 100, 40, 40}); // overlaps the origin's column: above
    Probe* below = add({200, 300, 40, 40});
    AM_KeyFocusVisualizer::Search search(origin, origin);
    // The walk starts at the origin itself, which is the first child, and must not pick it as its
    // own neighbour.
    search.searchTree(root->firstChildControl());
    EXPECT_EQ(search.best(AM_KeyFocusVisualizer::Search::kLeft), leftA);
    // A direction with no candidate gives null and not the nearest control from another side.
    EXPECT_EQ(search.best(AM_KeyFocusVisualizer::Search::kRight), nullptr);
    EXPECT_EQ(search.best(AM_KeyFocusVisualizer::Search::kAbove), halfWay);
    EXPECT_EQ(search.best(AM_KeyFocusVisualizer::Search::kBelow), below);
    // The distance is the search's own measure: 30 here, although the two edges, at 240 and 300,
    // are 60 apart.
    EXPECT_FLOAT_EQ(search.distance(AM_KeyFocusVisualizer::Search::kBelow), 30.0f);
}
