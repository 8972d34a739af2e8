#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/ViewInterfaceRig.h"
#include "platform/AM_Cursor.h"
#include "platform/AM_Dialogs.h"
#include "support/LogCapture.h"
#include "support/ProvidedControlClass.h"
#include "support/ViewGraphics.h"

namespace
{
// Two registered classes stand in for the control classes of the libraries above.
class TestKnob : public AM_ViewControl
{
public:
    using AM_ViewControl::AM_ViewControl;
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new TestKnob(vm, r); }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    static inline AM_ControlTypeEntry record{"Knob",  48, 48, kLabel_BelowCentred, &TestKnob::create,
                                             nullptr, 0,  0};
};

class TestPane : public AM_ViewControl
{
public:
    using AM_ViewControl::AM_ViewControl;
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new TestPane(vm, r); }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    static inline AM_ControlTypeEntry record{"Pane", 200, 200, 0, &TestPane::create, nullptr, 0, 0};
};

std::int32_t loggedRegistrarNumber()
{
    std::int32_t n = -1;
    for (const std::string& line : TestLogCapture::lines())
        std::sscanf(line.c_str(), "AM_View_ControlsRegistrar instanceCounter: %d", &n);
    return n;
}

// Presses the button of the given label in every box.
class PressingDialogs : public AM_DialogService
{
public:
    explicit PressingDialogs(std::string label) : press(std::move(label))
    {
        previous = setDialogService(this);
    }
    ~PressingDialogs() override { setDialogService(previous); }
    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        for (const auto& [control, text] : request.buttonLabels)
            if (text == press) return control;
        return -1;
    }
    std::optional<std::filesystem::path> showFileDialog(const AM_FileDialogRequest&) override { return {}; }

    std::string press;
    AM_DialogService* previous = nullptr;
};
} // namespace

TEST(ViewManCore, ConstructionLogsCountsTheOpenedEditorAndFindsTheCore)
{
    EditorOverEngine first;
    const AM_ParamInfo* opened = first.parameter("PCore", "UI_op");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(first.viewMan.getUiOpenCount(), 0);
    EXPECT_EQ(first.viewInterface.getParameterValue(opened->ParamID, false), 1.0f);
    EXPECT_EQ(first.viewMan.getComplexUpdateParameter(), first.parameter("PCore", "updCplx")->ParamID);
    EXPECT_EQ(first.viewInterface.getViewMan(), &first.viewMan);

    TestLogCapture log;
    RecordingViewMan second(&first.viewInterface);
    char expected[64];
    std::snprintf(expected, sizeof expected, "create viewMan 0x%x",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&second)));
    EXPECT_EQ(log.countEqual(expected), 1);
    EXPECT_EQ(log.countEqual("Running View with AudioMan access."), 1);
    EXPECT_EQ(second.getUiOpenCount(), 1);
    EXPECT_EQ(first.viewInterface.getParameterValue(opened->ParamID, false), 2.0f);
    EXPECT_EQ(AM_ViewMan::getViewManagerCount(), 2);
    first.viewInterface.attachViewMan(&first.viewMan);
}

TEST(ViewManRegistry, EditorsShareOneRegistryAndALaterOneStartsAfresh)
{
    const ProvidedControlClass knobClass(&TestKnob::record, sizeof(TestKnob));
    const ProvidedControlClass paneClass(&TestPane::record, sizeof(TestPane));
    TestLogCapture log;
    std::int32_t firstNumber = -1;
    {
        AM_ViewMan one;
        firstNumber = loggedRegistrarNumber();
        ASSERT_GT(firstNumber, 0);
        one.registerControlTypesAndColours();
        AM_ViewMan two;
        log.lines().clear();
        two.registerControlTypesAndColours();
        // The two test classes, the six effect controls, the inspector row, the label, the
        // colour editor's two controls (the colour view and the palette), the shape lab, the
        // tree graph, the collapsible and rounded panes and the surface, the three layouts
        // (stack, spacer, line flow), the button, radio group, appearance switch and key-focus
        // frame, the value display, text input, header and preferences page every editor has,
        // the scrolling containers (scroll view, stacked rack, rack), the slider and the fader box,
        // the two tables (the modulation table and the preset tagger), the state button, the
        // D-pad, the parameter value display and the rotary switch (the test's knob stands in
        // for the editor's own).
        constexpr std::int32_t kScrollingContainers = 3;
        // The pads (the XY pad, the multi-XY pad, the meta range editor) and the knob's
        // modulation companion; the snapshot and radius dials, the record knob, the RGB
        // encoder and the multi knob; the range slider and the control link; the
        // modulation assigner and the mod-matrix rack; the preset browser's five views
        // (folder tree, preset selector, preset inspector, tag filter and the frame); the
        // preset saver; the point editors (the envelope editor, the scale curve, the wave
        // editor and its order strip); the step editor; the modulation cables' two jacks;
        // the two on-screen keyboards and the layer selector; the spline and six-band EQ views
        // and the ordered spline wave editor.
        constexpr std::int32_t kPads = 4;
        constexpr std::int32_t kDials = 5;
        constexpr std::int32_t kRangeAndLink = 2;
        constexpr std::int32_t kModulationWiring = 2;
        constexpr std::int32_t kPresetBrowserViews = 5;
        constexpr std::int32_t kPresetSaver = 1;
        constexpr std::int32_t kPointEditors = 4;
        constexpr std::int32_t kStepEditor = 1;
        constexpr std::int32_t kWireJacks = 2;
        constexpr std::int32_t kKeyboardsAndSelector = 3;
        constexpr std::int32_t kModuleGrid = 1;
        constexpr std::int32_t kEngineDisplays = 2; // the level meter and the effect display
        constexpr std::int32_t kDataGraph = 1;
        constexpr std::int32_t kMultiDataGraph = 1;
        constexpr std::int32_t kGenericEQ = 1;
        constexpr std::int32_t kCurveViews = 3; // the spline and six-band EQ views, the spline wave editor
        constexpr std::int32_t kMidiLearnPane = 1;
        constexpr std::int32_t kMidiAssignMenu = 1;
        constexpr std::int32_t kMetaPad = 1;
        constexpr std::int32_t kGraphicTools = 3;   // the graphic workbench, its layer panel, the inspector
        constexpr std::int32_t kFilePanes = 4;      // two selectors, the sample pad, the four-band EQ view
        constexpr std::int32_t kSplineEditors = 2;  // the unordered spline wave editor and its curve selector
        constexpr std::int32_t kGridCompanions = 2; // the groups rack and the module selector
        constexpr std::int32_t kSegmentControls = 3; // the segment envelope and selector, the graph view
        constexpr std::int32_t kInfoDisplay = 1;
        // The sticker, the cursor tool's two views, the graphics scene and the hotspot.
        constexpr std::int32_t kNotesAndEditTools = 5;
        constexpr std::int32_t kSoundScreens = 1; // the sound panel's waveform, envelope, filter and LFO screen
        constexpr std::int32_t kTypes =
            2 + 6 + 1 + 1 + 2 + 1 + 1 + 3 + 3 + 4 + 4 + kScrollingContainers + 2 + 2 + 3 + 1 + kPads +
            kDials + kRangeAndLink + kModulationWiring + kPresetBrowserViews + kPresetSaver + kPointEditors +
            kStepEditor + kWireJacks + kKeyboardsAndSelector + kModuleGrid + kEngineDisplays + kDataGraph +
            kMultiDataGraph + kGenericEQ + kCurveViews + kMidiLearnPane + kMidiAssignMenu + kMetaPad +
            kGraphicTools + kFilePanes + kSplineEditors + kGridCompanions + kSegmentControls + kInfoDisplay +
            kNotesAndEditTools + kSoundScreens;
        EXPECT_EQ(log.countContaining("warning: control type already registered"), kTypes);
        EXPECT_EQ(log.countContaining("warning: ValueToStringObject already registered"), 14);
        EXPECT_EQ(one.getRegistrar(), two.getRegistrar());
        EXPECT_EQ(one.getRegistrar()->countTypes(), kTypes);
        // The registered order is the fixed one, not the order the classes were provided in.
        EXPECT_STREQ(one.getRegistrar()->getFirstControlType()->typeName, "BumpFilter");
        const char* const order[] = {
            "BumpFilter",     "Button On-Off", "CollPane",   "ColourView",     "CompositeView",
            "ControlLink",    "DataGraph",     "Display",    "EditMenus",      "EncoderRGB",
            "EQ6_View",       "EQView",        "FaderBox16", "GenericEQ_View", "GenericStep",
            "GraphicControl", "GraphicsScene", "Grid",       "GSwitch",        "Header",
            "Hotspot",        "InfoDisplay",   "Keyboard",   "KeyboardV2",     "Knob"};
        const AM_ControlTypeEntry* entry = one.getRegistrar()->getFirstControlType();
        for (const char* name : order)
        {
            ASSERT_NE(entry, nullptr);
            EXPECT_STREQ(entry->typeName, name);
            entry = entry->next;
        }
        // The spline EQ view and the wave editor follow the snapshot dial.
        const AM_ControlTypeEntry* dial = one.getRegistrar()->findTypeEntry("SnapshotDial");
        ASSERT_NE(dial, nullptr);
        ASSERT_NE(dial->next, nullptr);
        EXPECT_STREQ(dial->next->typeName, "SplineEQ_View");
        ASSERT_NE(dial->next->next, nullptr);
        EXPECT_STREQ(dial->next->next->typeName, "SplineWave");
        // The panes' create-control groups: the first block for "Pane", "Other" for the
        // two variants, "UI Editor" for the surface.
        const struct
        {
            const char* name;
            std::int32_t category;
        } groups[] = {{"Pane", 0}, {"CollPane", 6}, {"RoundedPane", 6}, {"Surface", 7}};
        for (const auto& g : groups)
        {
            const AM_ControlTypeEntry* type = one.getRegistrar()->findTypeEntry(g.name);
            ASSERT_NE(type, nullptr) << g.name;
            EXPECT_EQ(type->category, g.category) << g.name;
        }

        AM_ViewControl* knob = two.createControl("Knob");
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getTypeName(), &TestKnob::record);
        EXPECT_FLOAT_EQ(knob->getBounds().width, 48.0f);
        EXPECT_FLOAT_EQ(knob->getBounds().x, 0.0f);
        EXPECT_EQ(TestKnob::record.instanceSize, static_cast<std::int32_t>(sizeof(TestKnob)));
        two.addControl(knob, 0);
        const AM_Rect bounds{5, 6, 70, 80};
        AM_ViewControl* pane = one.createControl("Pane", &bounds);
        ASSERT_NE(pane, nullptr);
        EXPECT_FLOAT_EQ(pane->getBounds().height, 80.0f);
        one.addControl(pane, 0);
        EXPECT_EQ(one.createControl("knob"), nullptr);
        EXPECT_EQ(log.countEqual("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: knob"), 1);
        EXPECT_NE(one.findConverter("bipolarUnipolar"), nullptr);
        EXPECT_EQ(one.findConverter("Generic"), nullptr);
    }
    EXPECT_FALSE(AM_View_ControlsRegistrar::exists());
    AM_ViewMan later;
    EXPECT_EQ(loggedRegistrarNumber(), firstNumber + 1);
    EXPECT_EQ(later.getRegistrar()->countTypes(), 0);
    EXPECT_EQ(AM_View_ControlsRegistrar::builtInTypes().size(), 101u); // the fixed list, the sticker, the sound screen
}

// Every registered type carries the default size, the "create control" group and the
// name-label placement of the registry's list: a control the editor makes gets its label
// (code 17 left-aligned below it, 23 centred below) and the group's menu lists its type.
TEST(ViewManRegistry, EveryTypeHasTheSizeGroupAndLabelOfTheList)
{
    const struct
    {
        const char* type;
        float width, height;
        std::int32_t category;
        std::int32_t labelCode;
    } types[] = {
        {"Button On-Off", 26, 12, 0, 23},
        {"Display", 64, 12, 0, 17},
        {"Knob", 48, 48, 0, 23},
        {"KeyFocusViz", 64, 64, 0, 23},
        {"Label", 64, 12, 0, 0},
        {"LayerSelector", 200, 16, 0, 0},
        {"Meter", 103, 16, 0, 23},
        {"Pane", 200, 200, 0, 0},
        {"Rotary Switch", 28, 28, 0, 23},
        {"Slider", 24, 103, 0, 23},
        {"ControlLink", 28, 28, 1, 23},
        {"EditMenus", 64, 12, 1, 17},
        {"InfoDisplay", 200, 24, 1, 0},
        {"KeyboardV2", 720, 108, 1, 23},
        {"MidiAssignMenu", 430, 12, 1, 17},
        {"MidiLearnPane", 200, 200, 1, 0},
        {"ModAssigner", 64, 12, 1, 0},
        {"Palette", 24, 103, 1, 23},
        {"PreferencesMenu", 430, 12, 1, 17},
        {"Radio/Buttongroup", 30, 100, 1, 23},
        {"RadiusDial", 64, 64, 1, 23},
        {"RangeSlider", 24, 103, 1, 23},
        {"SnapshotDial", 129, 129, 1, 23},
        {"StateButton", 26, 12, 1, 0},
        {"TextInput", 64, 12, 1, 0},
        {"ValueDisplay", 64, 12, 1, 17},
        {"Wire In", 24, 24, 1, 23},
        {"Wire Out", 24, 24, 1, 23},
        {"XY", 167, 167, 1, 23},
        {"ScrollView", 100, 100, 1, 0},
        {"DPad", 64, 64, 1, 17},
        {"FilePad", 64, 64, 1, 23},
        {"KnobModCompanion", 109, 28, 1, 23},
        {"PresetBrowser", 200, 100, 2, 0},
        {"PresetInspector", 200, 100, 2, 0},
        {"PresetManager", 400, 400, 2, 0},
        {"PresetSaver", 26, 12, 2, 23},
        {"PresetSelector", 400, 400, 2, 0},
        {"PresetTagger", 64, 12, 2, 17},
        {"TagFilter", 200, 100, 2, 0},
        {"WavetableSelector On-Off", 26, 12, 2, 23},
        {"Modal Profile Selector", 26, 12, 2, 23},
        {"DataGraph", 128, 128, 3, 23},
        {"EQ6_View", 221, 117, 3, 23},
        {"EQView", 221, 117, 3, 23},
        {"GenericEQ_View", 221, 117, 3, 23},
        {"GenericStep", 132, 68, 3, 23},
        {"ModGraphView", 64, 64, 3, 23},
        {"MultiDataGraph", 128, 128, 3, 23},
        {"MultiOrder", 200, 16, 3, 23},
        {"MultiPoint", 200, 100, 3, 23},
        {"MultiStage", 200, 100, 3, 23},
        {"Scale4", 132, 68, 3, 23},
        {"SegmentEnvelope", 256, 64, 3, 23},
        {"SegmentSelector", 256, 64, 3, 23},
        {"SplineEQ_View", 221, 117, 3, 23},
        {"ZizAvarezAzir", 256, 64, 3, 17},
        {"UnoSplineSelect", 200, 16, 3, 23},
        {"Header", 64, 12, 4, 0},
        {"Layout-LineFlow", 100, 100, 4, 0},
        {"Layout-Spacer", 10, 10, 4, 0},
        {"Layout-Stack", 100, 100, 4, 0},
        {"Grid", 200, 100, 5, 23},
        {"Rack", 200, 400, 5, 0},
        {"StackedRack", 200, 400, 5, 0},
        {"ModuleSelector", 200, 100, 5, 0},
        {"Groups", 200, 100, 5, 23},
        {"ModMatrixRack", 200, 100, 5, 23},
        {"CollPane", 200, 200, 6, 0},
        {"EncoderRGB", 64, 64, 6, 23},
        {"FaderBox16", 161, 103, 6, 23},
        {"GSwitch", 16, 16, 6, 17},
        {"Keyboard", 720, 108, 6, 23},
        {"MetaXY", 28, 28, 6, 23},
        {"ModulationTable", 430, 12, 6, 17},
        {"MultiXY", 128, 128, 6, 17},
        {"Rec_Knob", 28, 28, 6, 23},
        {"RoundedPane", 200, 200, 6, 0},
        {"SplineWave", 256, 64, 6, 17},
        {"EffectDisplay", 167, 167, 6, 23},
        {"BumpFilter", 128, 32, 7, 0},
        {"ColourView", 100, 100, 7, 23},
        {"CompositeView", 128, 128, 7, 0},
        {"GraphicControl", 128, 128, 7, 23},
        {"GraphicsScene", 100, 103, 7, 23},
        {"Hotspot", 24, 24, 7, 23},
        {"MetaRange", 167, 167, 7, 23},
        {"NodeView", 240, 240, 7, 23},
        {"PNoise", 128, 32, 7, 0},
        {"Shadow", 128, 32, 7, 0},
        {"ShapeEditView", 300, 100, 7, 23},
        {"StandardFilter", 128, 32, 7, 0},
        {"Surface", 32, 32, 7, 0},
        {"TreeGraph", 24, 24, 7, 23},
        {"ViewLight", 128, 32, 7, 0},
        {"ViewPrimitive", 128, 32, 7, 23},
        {"CursorsListView", 24, 24, 7, 23},
        {"CursorsDetailView", 24, 24, 7, 23},
        {"Sticker", 64, 12, 6, 0},
    };
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    std::int32_t found = 0;
    for (const auto& t : types)
    {
        const AM_ControlTypeEntry* entry = vm.getRegistrar()->findTypeEntry(t.type);
        if (!entry) continue; // a type whose control is not built yet
        ++found;
        const auto describe = [](float w, float h, std::int32_t category, std::int32_t label)
        {
            return std::to_string(static_cast<int>(w)) + " x " + std::to_string(static_cast<int>(h)) +
                   ", group " + std::to_string(category) + ", label " + std::to_string(label);
        };
        EXPECT_EQ(
            describe(entry->defaultWidth, entry->defaultHeight, entry->category, entry->labelPlacement >> 8),
            describe(t.width, t.height, t.category, t.labelCode))
            << t.type;
    }
    // And the list covers every built-in type the editor registers, but the hidden ones.
    std::int32_t listed = 0;
    for (const auto& builtIn : AM_View_ControlsRegistrar::builtInTypes())
        if (builtIn.category >= 0 && builtIn.category <= 7 && vm.getRegistrar()->findTypeEntry(builtIn.name))
            ++listed;
    EXPECT_EQ(found, listed);
    EXPECT_GT(found, 0);
}

TEST(ViewManRegistry, NamedColoursInTheirOrderWithTheBasicOnesImmutable)
{
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    ASSERT_NE(vm.findColour("black"), nullptr);
    EXPECT_STREQ(vm.findColour(nullptr)->getName(), "black");
    // The basic colours are never written into a saved skin; the wire colours are.
    EXPECT_FALSE(vm.findColour("greyC0")->isPersistent());
    EXPECT_TRUE(vm.findColour("WireC1")->isPersistent());
    EXPECT_NE(vm.findColour("CC select"), nullptr);
    EXPECT_EQ(vm.findColour("purple"), nullptr);
    EXPECT_NE(vm.getCursor("System.Crosshair"), nullptr);
    EXPECT_EQ(vm.setCursor(vm.getCursor("System.Crosshair")), nullptr);
    EXPECT_EQ(vm.setCursor(vm.getCursor("System.Arrow")), vm.getCursor("System.Crosshair"));
    EXPECT_EQ(vm.setCursor(nullptr), nullptr);
}

namespace
{
// Writes down every cursor the window is told to show.
class CursorShowingViewMan : public AM_ViewMan
{
public:
    std::vector<std::string> shown;

protected:
    void showCursor(const AM_Cursor* cursor) override
    {
        shown.push_back(cursor ? cursor->name() : "(arrow)");
    }
};
} // namespace

// Tools name their cursors: system names and skin cursors resolve to themselves, any other
// name to the arrow; the window hears of a cursor only when the shown one changes.
TEST(ViewManCursors, ToolCursorNamesResolveAndOnlyChangesAreShown)
{
    CursorShowingViewMan vm;
    vm.registerControlTypesAndColours();
    vm.addCursor(new AM_Cursor("ZizAvarezAzir.Pen", nullptr, 0.0f, 0.0f, {}));
    AM_Cursor* arrow = vm.getCursor("System.Arrow");
    ASSERT_NE(arrow, nullptr);
    const std::pair<const char*, AM_Cursor*> table[] = {
        {"System.OpenHand", vm.getCursor("System.OpenHand")},
        {"System.PointingHand", vm.getCursor("System.PointingHand")},
        {"ZizAvarezAzir.Pen", vm.getCursor("ZizAvarezAzir.Pen")},
        {"ZizAvarezAzir.Missing", arrow},
        {"System.NoSuchShape", arrow},
        {"", arrow},
        {nullptr, arrow},
    };
    for (const auto& [name, expected] : table)
    {
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(vm.resolveToolCursor(name), expected) << (name ? name : "(null)");
    }

    vm.setCursor(vm.resolveToolCursor("System.OpenHand"));
    vm.setCursor(vm.resolveToolCursor("System.OpenHand"));
    vm.setCursor(vm.resolveToolCursor("ZizAvarezAzir.Pen"));
    vm.setCursor(vm.resolveToolCursor("Nobody.Knows"));
    vm.setCursor(nullptr);
    const std::vector<std::string> expected = {"System.OpenHand", "ZizAvarezAzir.Pen", "(arrow)"};
    EXPECT_EQ(vm.shown, expected);
}

TEST(ViewManServices, GraphicsFallBackToThemeZeroAndTheCacheKeepsAnswering)
{
    AM_ViewMan vm;
    using ViewGraphics::SolidGraphic;
    auto* base = new SolidGraphic(&vm, "Knob", 0xff0000ff);
    auto* themed = new SolidGraphic(&vm, "Knob", 0x00ff00ff);
    themed->setTheme(2);
    auto* only = new SolidGraphic(&vm, "Panel", 0x0000ffff);
    vm.addGraphic(base);
    vm.addGraphic(themed);
    vm.addGraphic(only);
    vm.setThemeIndex(2);
    EXPECT_EQ(vm.findGraphic("Knob"), themed);
    EXPECT_EQ(vm.findGraphic("Panel"), only);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(vm.findGraphic(i % 2 ? "Knob" : "Panel"), i % 2 ? themed : only);
    EXPECT_EQ(vm.findGraphic("Missing"), nullptr);
    EXPECT_EQ(vm.findGraphic("Knob"), themed);
    vm.clearLookupCaches();
    vm.setThemeIndex(0);
    EXPECT_EQ(vm.findGraphic("Knob"), base);
}

TEST(ViewManServices, GraphicFoldersByNameAndAlias)
{
    struct Case
    {
        const char* name;
        std::int32_t number;
    };
    const Case cases[] = {{"Mods", 10},     {"Modulators", 10}, {"ModMatrix", 14}, {"Panels", 3},
                          {"Textures", 17}, {"mods", 0},        {"Nowhere", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AM_ViewMan::findGraphicFolder(c.name), c.number) << c.name;
    EXPECT_EQ(AM_ViewMan::getNumGraphicFolders(), 18);
    EXPECT_STREQ(AM_ViewMan::getGraphicFolderName(18), "no path");
    EXPECT_STREQ(AM_ViewMan::getGraphicFolderName(13), "Routing");
}

TEST(ViewManServices, MidiLearnCommandsReachTheEngineAndTheSetKeepsEight)
{
    EditorOverEngine editor;
    auto& vm = editor.viewMan;
    const std::int32_t before = editor.viewInterface.editorChanges;
    for (std::int32_t id = 100; id < 110; ++id)
        vm.midiLearnAdd(id);
    EXPECT_EQ(editor.viewInterface.editorChanges - before, 10);
    EXPECT_EQ(vm.getSelectedIdCount(), 8);
    EXPECT_TRUE(vm.isSelectedId(107));
    EXPECT_FALSE(vm.isSelectedId(108));
    vm.midiLearn(42);
    EXPECT_EQ(vm.getSelectedIdCount(), 1);
    EXPECT_TRUE(vm.isSelectedId(42));
    vm.stopMidiLearn();
    EXPECT_EQ(vm.getSelectedIdCount(), 0);
    EXPECT_EQ(editor.viewInterface.editorChanges - before, 12);

    // Without the learn parameter nothing is sent and the set stays.
    AM_ViewMan alone;
    alone.setSelectedId(3);
    alone.midiLearnAdd(4);
    alone.clearAllMidiAssigns();
    EXPECT_TRUE(alone.isSelectedId(3));
    EXPECT_FALSE(alone.isSelectedId(4));
}

TEST(ViewManServices, MessageBoxButtonsAndTheirValues)
{
    using namespace MessageBoxButtons;
    EXPECT_EQ(AM_ViewMan::messageBoxButtonTitles(Cancel | Yes | No),
              (std::vector<std::string>{"Cancel", "Yes", "No"}));
    EXPECT_EQ(AM_ViewMan::messageBoxButtonTitles(OK | Cancel), (std::vector<std::string>{"OK", "Cancel"}));
    struct Case
    {
        const char* press;
        std::int32_t value;
    };
    for (const Case& c : {Case{"Cancel", Cancel}, Case{"Yes", Yes}, Case{"No", No}, Case{"Maybe", 0}})
    {
        PressingDialogs dialogs(c.press);
        EXPECT_EQ(AM_ViewMan::showMessageBoxText("Title", "Text", Cancel | Yes | No, MessageBoxIcon::None),
                  c.value)
            << c.press;
    }
}

TEST(ViewManServices, HighlightedModSourceSwitchesTheOldOneOffOnce)
{
    struct Listener : AM_ViewControl
    {
        using AM_ViewControl::AM_ViewControl;
        std::int32_t receiveMessage(AM_Object* s, std::uint32_t m, std::int32_t a, void* o) override
        {
            if (m == 79) seen.push_back(std::to_string(a) + static_cast<const char*>(o));
            return AM_ViewControl::receiveMessage(s, m, a, o);
        }
        std::vector<std::string> seen;
    };
    AM_ViewMan vm;
    auto* control = new Listener(&vm, {0, 0, 10, 10});
    vm.addControl(control, 0);
    vm.setHighlightedModSource("LFO1", nullptr);
    vm.setHighlightedModSource("LFO1", nullptr);
    vm.setHighlightedModSource("ENV2", nullptr);
    EXPECT_EQ(control->seen, (std::vector<std::string>{"1LFO1", "1LFO1", "0LFO1", "1ENV2"}));
}

TEST(ViewManServices, DirtyRectanglesMergeWhenThatWastesLittle)
{
    AM_ViewMan vm;
    auto* root = new AM_ViewControl(&vm, {0, 0, 1000, 1000});
    vm.addControl(root, 0);
    auto used = [&vm]
    {
        int n = 0;
        for (int i = 0; i < AM_ViewMan::kDirtyRects; ++i)
            n += vm.getDirtyRects()[i].width * vm.getDirtyRects()[i].height >= 1.0f;
        return n;
    };
    vm.invalidateRect({10, 10, 20, 20});
    vm.invalidateRect({10, 10, 20, 20});
    EXPECT_EQ(used(), 1);
    vm.invalidateRect({500, 500, 10, 10});
    EXPECT_EQ(used(), 2);
    vm.invalidateRect({0, 0, 40, 40}); // covers the first
    EXPECT_EQ(used(), 2);
    EXPECT_FLOAT_EQ(vm.getDirtyRects()[0].width + vm.getDirtyRects()[1].width, 50.0f);
    for (int i = 0; i < 8; ++i)
        vm.invalidateRect({100.0f * static_cast<float>(i), 900, 5, 5});
    EXPECT_LE(used(), AM_ViewMan::kDirtyRects);
    vm.invalidateRect({2000, 2000, 10, 10}); // outside the root
    EXPECT_LE(used(), AM_ViewMan::kDirtyRects);
}
