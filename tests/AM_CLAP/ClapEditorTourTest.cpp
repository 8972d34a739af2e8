// A person's tour of the whole product editor in our host: every pane of the skin opened
// and used once with the real pointer and keys, the engine taking each change, each pane
// drawn as its golden, and the editor closed and opened again on the same state.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AM_CLAP/AM_CLAP_View_Interface.h"
#include "AM_View/objects/AM_DialogTemplate.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Window/AM_RendererChoice.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/tables/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/tables/AM_View_MidiLearnPane.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "AM_View/Controls/presets/AM_View_PresetInspector.h"
#include "AM_View/Controls/presets/AM_View_PresetManager.h"
#include "AM_View/Controls/presets/AM_View_TagFilter.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/text/AM_View_ValueDisplay.h"
#include "AM_View/Controls/modulation/AM_View_Wires.h"
#include "ClapEditorUnderX.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_ValueToString.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "support/GoldenPng.h"
#include "tests/AM_View/MenuActions.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VeraFontOnly.h"

namespace
{
// What follows the running engine or the clock, blanked in every shot: the meters, the CPU
// load and the activity light.
constexpr const char* kLiveReadouts[] = {"LFO1 Meter",   "LFO2 Meter", "Mod Wheel Meter", "Pitch Wheel Meter",
                                         "Output Meter", "CPU Value",  "Activity"};

// Pixels that may differ between a golden and a shot: rounding of the optimised and the
// sanitized builds.
constexpr std::int32_t kShotTolerance = 16;

// The effect pictures' noise stands still.
struct StillClocks
{
    StillClocks()
    {
        AM_View_EffectDisplay::clockForTesting = []
        { return std::chrono::steady_clock::time_point(std::chrono::hours(1)); };
    }
    ~StillClocks() { AM_View_EffectDisplay::clockForTesting = nullptr; }
};

GoldenPng::Image opaque(const std::vector<std::uint32_t>& rgb, std::int32_t width, std::int32_t height)
{
    GoldenPng::Image image{width, height, rgb};
    for (std::uint32_t& p : image.pixels)
        p |= 0xFF000000u;
    return image;
}
} // namespace

class ClapEditorTour : public ClapPresetBrowserUnderX
{
protected:
    // The tour walks the panes of the product's earlier main view, kept as a fixture of the
    // control kinds it shows.
    const char* skinFixture() const override { return "MainViewFixtureSkin.txt"; }
    std::uint32_t editorWindow() { return rig.plugin().getHostedEditor()->windowId(); }
    AM_ViewMan& vm() { return editor().viewMan(); }
    AM_CLAP_View_Interface& vi() { return *rig.plugin().getViewInterface(); }
    template <class T>
    T* named(const char* name)
    {
        T* c = dynamic_cast<T*>(findGuiObjectByName(vm().getRootControl(), name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    vec2 centre(const char* name)
    {
        AM_ViewControl* c = control(name);
        return c ? centre(*c) : vec2{0.0f, 0.0f};
    }
    static vec2 centre(const AM_ViewControl& c)
    {
        const AM_Rect& b = c.getBounds();
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    bool moveTo(const vec2& at)
    {
        const bool moved =
            person({"mousemove", "--window", std::to_string(editorWindow()),
                    std::to_string(static_cast<int>(at.x)), std::to_string(static_cast<int>(at.y))});
        serve(1);
        return moved;
    }
    // As a hand moves: pressed, carried in steps, released.
    bool drag(const vec2& from, const vec2& to, int steps = 10)
    {
        if (!moveTo(from) || !person({"mousedown", "1"})) return false;
        serve(1);
        for (int step = 1; step <= steps; ++step)
        {
            const float f = static_cast<float>(step) / static_cast<float>(steps);
            if (!moveTo({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f})) return false;
        }
        const bool released = person({"mouseup", "1"});
        serve();
        return released;
    }
    // The parameter behind the control's port.
    const AM_ParamInfo* portParameter(const char* name, std::int32_t port = 0)
    {
        AM_ViewControl* c = control(name);
        const AM_ParameterPort* p = c ? c->getPort(port) : nullptr;
        EXPECT_TRUE(p && p->parameter >= 0) << name;
        return p && p->parameter >= 0 ? rig.engine().getParamInfo(p->parameter, false) : nullptr;
    }
    // The value the host reads through the plug-in's parameters; one the host is not shown
    // (a matrix slot's target, a page memory) as the engine's state holds it.
    double hostValue(const AM_ParamInfo* info)
    {
        if (!info) return std::nan("");
        if (info->hostIndex < 0) return rig.engine().getParameterValue(info->ParamID, false);
        const auto* params = rig.instance->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        double value = std::nan("");
        EXPECT_TRUE(params && params->get_value(p, static_cast<clap_id>(info->hostIndex), &value))
            << info->longName;
        return value;
    }
    // Until the host reads `expected` (a few blocks at the most); the value then read.
    double settled(const AM_ParamInfo* info, double expected, double within = 1e-4)
    {
        for (int block = 0; block < 60 && !(std::fabs(hostValue(info) - expected) <= within); ++block)
            serve(1);
        return hostValue(info);
    }
    // Until the host's value leaves `from`.
    double changedFrom(const AM_ParamInfo* info, double from)
    {
        for (int block = 0; block < 60 && hostValue(info) == from; ++block)
            serve(1);
        return hostValue(info);
    }
    double span(const AM_ParamInfo* info) { return info->maxValue - info->minValue; }

    // The editor's window as the host's screen shows it, its live readouts and the given
    // rectangles blanked.
    std::vector<std::uint32_t> windowShot(std::vector<AM_Rect> blank = {}, bool readouts = true)
    {
        serve(2);
        std::vector<std::uint32_t> shot = x->screenshot(editorWindow(), 1200, 790);
        EXPECT_EQ(shot.size(), 1200u * 790u);
        if (shot.size() != 1200u * 790u) shot.assign(1200u * 790u, 0);
        for (const char* name : kLiveReadouts)
            if (AM_ViewControl* c = control(name); readouts && c && c->isVisible(false))
                blank.push_back(c->getBounds());
        for (const AM_Rect& b : blank)
            for (int y = std::max(0, static_cast<int>(b.y));
                 y < std::min(790, static_cast<int>(b.y + b.height) + 1); ++y)
                for (int x = std::max(0, static_cast<int>(b.x));
                     x < std::min(1200, static_cast<int>(b.x + b.width) + 1); ++x)
                    shot[static_cast<std::size_t>(y) * 1200 + x] = 0;
        return shot;
    }
    // What a reopened editor need not show as it was closed: the status line's passing
    // texts; the cutoff slider's spot, drawn for the source last picked, which a new editor
    // has not picked; the effect pictures, whose noise starts afresh; and the cables, whose
    // colours this skin keeps only while the editor is open (its jacks have no colour map),
    // sagging up to 40 pixels below their jacks.
    std::vector<AM_Rect> transientParts()
    {
        std::vector<AM_Rect> parts;
        for (const char* name :
             {"InfoDisplay", "Cutoff", "Chorus Picture", "Delay Picture", "Reverb Picture"})
            parts.push_back(control(name)->getBounds());
        AM_Rect cables = control("Wire@LFO1")->getBounds();
        for (const char* jack : {"Wire@LFO2", "MM1 Wire", "MM2 Wire"})
        {
            const AM_Rect& b = control(jack)->getBounds();
            const float right = std::max(cables.x + cables.width, b.x + b.width);
            const float bottom = std::max(cables.y + cables.height, b.y + b.height);
            cables.x = std::min(cables.x, b.x);
            cables.y = std::min(cables.y, b.y);
            cables.width = right - cables.x;
            cables.height = bottom - cables.y;
        }
        cables.height += 40.0f;
        parts.push_back(cables);
        return parts;
    }
    // The named control's part of the window.
    // The named control's part of the window; an overlay hides the readouts beneath it.
    GoldenPng::Image paneShot(const char* name, const std::vector<AM_Rect>& blank = {}, bool readouts = true)
    {
        AM_ViewControl* c = control(name);
        const std::vector<std::uint32_t> shot = windowShot(blank, readouts);
        if (!c) return {};
        const AM_Rect& b = c->getBounds();
        const int left = std::max(0, static_cast<int>(b.x)), top = std::max(0, static_cast<int>(b.y));
        const int width = std::min(1200, static_cast<int>(b.x + b.width)) - left;
        const int height = std::min(790, static_cast<int>(b.y + b.height)) - top;
        std::vector<std::uint32_t> part;
        for (int y = top; y < top + height; ++y)
            part.insert(part.end(), shot.begin() + y * 1200 + left, shot.begin() + y * 1200 + left + width);
        return opaque(part, width, height);
    }
    ::testing::AssertionResult paneMatches(const char* golden, const char* pane,
                                           const std::vector<AM_Rect>& blank = {}, bool readouts = true)
    {
        return GoldenPng::matches(golden, paneShot(pane, blank, readouts), kShotTolerance);
    }
    // Another client's shot of the top-most window on the screen that is not the host's:
    // the popup the editor opened.
    GoldenPng::Image popupShot()
    {
        clap_test_host::EditorHost other(clapEditorXvfb().displayName().c_str());
        std::string error;
        const std::unique_ptr<AM_XcbConnection> c =
            AM_XcbConnection::open(clapEditorXvfb().displayName().c_str(), error);
        if (!other.ok() || !c) return {};
        const std::uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(c->raw())).data->root;
        const std::vector<std::uint32_t> windows = other.children(root);
        for (auto w = windows.rbegin(); w != windows.rend(); ++w)
        {
            if (*w == first || *w == second) continue;
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c->raw(), xcb_get_window_attributes(c->raw(), *w), nullptr);
            const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            std::int32_t width = 0, height = 0;
            if (!mapped || !other.windowSize(*w, width, height)) continue;
            return opaque(other.screenshot(*w, width, height), width, height);
        }
        return {};
    }
    // The editor closed by the host and opened again in its window.
    void closeAndReopen()
    {
        gui(rig).destroy(p);
        x->run(rig.host, p, 20);
        ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
        AM_Editor::Options& options = rig.plugin().getHostedEditor()->editorOptions();
        options.display = clapEditorXvfb().displayName();
        options.forceSoftware = true;
        options.dataFolder = machine.data;
        const clap_window_t w = x11Window(first);
        ASSERT_TRUE(gui(rig).set_parent(p, &w));
        serveUntilPainted();
        serve(10);
    }
    // The assignment of the editor's map for the parameter, if any.
    std::optional<AM_MIDIAssign::Assignment> assignmentOf(const AM_ParamInfo* info)
    {
        AM_PreferencesView* view = vm().getSharedPreferenceView();
        AM_MIDIAssign* map = view ? view->midiAssign() : nullptr;
        if (!map || !info) return std::nullopt;
        const std::lock_guard<std::mutex> hold(map->mutex);
        for (std::int32_t i = 0; i < map->assignmentCount; ++i)
            if (map->assignments[i].parameter == info->ParamID) return map->assignments[i];
        return std::nullopt;
    }
    // A controller message from the host's MIDI input, and the blocks after it.
    void controller(int number, int value)
    {
        clap_test_host::EventList cc;
        cc.midi(0, 0xB0, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value));
        rig.instance->process(128, &cc);
        serve(3);
    }
};

// The tour, in one session of the editor: the LFO pages keep their first page, the browser
// loads a preset, the save button saves one the library then finds, the LFO 1 assigner
// modulates the cutoff, a matrix display steps and the step is undone and redone by the
// skin's buttons, the matrix tabs show the matrix rack, the learn pane learns
// the resonance from the host's controller, the MIDI table moves it to the next controller,
// the preferences page opens, the status line shows a turned oscillator tune, the envelope
// page and its attack, the chorus rate, and the help menu's build information. Each change
// reaches the host's parameters, each pane matches its golden, no skin line is refused, and
// the editor closed and opened again shows the same pages, values and picture.
TEST_F(ClapEditorTour, EveryPaneOpensAndTakesItsEditsAndTheReopenedEditorKeepsThem)
{
    TestLogCapture log;
    VeraFontOnlyScope vera;
    StillClocks still;
    // New cables take their colours in turn across the process: the tour's first is the first.
    AM_Wires::colourCounter = 0;
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    auto* status = named<AM_View_InfoDisplay>("InfoDisplay");
    ASSERT_NE(status, nullptr);
    // The status line keeps the last changed parameter's line: its three seconds never pass.
    status->setClockForTesting([] { return std::chrono::steady_clock::time_point(std::chrono::hours(2)); });

    // The LFO pages: the first page's tab, kept as the page a new editor opens on (another
    // editor of the process may have kept another).
    auto* tabs = named<AM_View_LayerSelector>("LFO Page Tabs");
    ASSERT_NE(tabs, nullptr);
    const AM_Rect& tabBar = tabs->getBounds();
    ASSERT_TRUE(clickAt(tabBar.x + tabBar.width / 4, tabBar.y + tabBar.height / 2));
    serve();
    EXPECT_EQ(control("LFO Pages")->getCurrentLayer(), 0);
    AM_Menu::Menu tabMenu(&vm());
    tabs->buildDefaultViewMenu(tabMenu);
    runMenuAction(findMenuAction(tabMenu, "Set as Default View"));

    // The preset browser: a click on an entry loads it.
    ASSERT_TRUE(clickOn("Presets Button"));
    serve();
    AM_ViewControl* browser = control("PresetBrowserOVL");
    ASSERT_TRUE(browser && browser->isVisible(false)) << "the header's button opens the browser";
    // The folder tree's "Bass" row, found where the tree answers for that folder.
    auto* tree = named<AM_View_PresetManager>("_PresetManagerView");
    ASSERT_NE(tree, nullptr);
    PresetFolder* bass = list()->folderAt(u"\\Local\\Bass");
    ASSERT_NE(bass, nullptr);
    const AM_Rect& treeBounds = tree->getBounds();
    std::optional<vec2> bassRow;
    for (float y = treeBounds.y; y < treeBounds.y + treeBounds.height && !bassRow; y += 2.0f)
        if (tree->rowAt({treeBounds.x + 60.0f, y}).second == bass)
            bassRow = vec2{treeBounds.x + 60.0f, y + 4.0f};
    ASSERT_TRUE(bassRow) << "the tree shows the Bass folder";
    ASSERT_TRUE(clickAt(bassRow->x, bassRow->y));
    serve();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Acid Bass", "Bass Lead", "Deep Bass"}));
    ASSERT_TRUE(clickAt(entryPoint("Deep Bass").x, entryPoint("Deep Bass").y));
    serve();
    EXPECT_NE(programName().find("Deep Bass"), std::string::npos) << programName();
    EXPECT_NEAR(settled(record, valueAt(0.1f), 1e-3 * span(record)), valueAt(0.1f), 1e-3 * span(record));
    // The inspector's second line is where the preset lies in the library, as the tree shows
    // it (not the test's temporary folder): the picture holds it too.
    EXPECT_EQ(named<AM_View_PresetInspector>("_PresetInspectorView")->getPathText(), "Local/Bass");
    EXPECT_TRUE(paneMatches("clap_tour_browser", "PresetBrowserOVL", {}, false));
    // Search mode: the tag filter takes the tree's place below the mode buttons, which stay
    // there to go back by.
    ASSERT_TRUE(clickOn("_SearchButton"));
    serve();
    auto* filterFrame = named<AM_Layout::Stack>("_TagFilterFrameStack");
    auto* treeFrame = named<AM_Layout::Stack>("_PresetManagerFrameStack");
    ASSERT_TRUE(filterFrame && treeFrame);
    EXPECT_TRUE(filterFrame->shown && !treeFrame->shown);
    const AM_Rect& modeRow = control("_SearchButton")->getBounds();
    EXPECT_GE(control("_TagFilterView")->getBounds().y, modeRow.y + modeRow.height);
    EXPECT_TRUE(paneMatches("clap_tour_browser_search", "PresetBrowserOVL", {}, false));
    ASSERT_TRUE(clickOn("_DirectoryButton"));
    serve();
    EXPECT_TRUE(treeFrame->shown && !filterFrame->shown) << "the directory button brings the tree back";
    ASSERT_TRUE(clickOn("Presets Button"));
    serve();
    EXPECT_FALSE(browser->isVisible(false)) << "the button closes it again";

    // The save button: its dialog takes the name typed, and the library finds the file.
    GoldenPng::Image saverShot;
    editor().dialogs()->setOpened(
        [&](AM_DialogWindow& d)
        {
            settleDialog(d);
            std::int32_t width = 0, height = 0;
            if (x->windowSize(d.window().id(), width, height))
                saverShot = opaque(x->screenshot(d.window().id(), width, height), width, height);
            typeIntoDialog(d, "Tour Pad\r");
            if (!d.isDone()) d.command(AM_DialogTemplate::kCancelIdentifier);
        });
    vi().setPresetFormat(0);
    ASSERT_TRUE(clickOn("Save Button"));
    serve();
    editor().dialogs()->setOpened(nullptr);
    const fs::path saved = machine.data / "UserPresets" / "Sarvo Pro" / "Tour Pad.kpz";
    ASSERT_TRUE(fs::exists(saved)) << "saved into the user's folder";
    AM_Presets::Database::Impl& library = *list()->getLibrary()->impl;
    for (int i = 0; i < 100 && !library.getPresetIDForFile(saved.u16string()); ++i)
        serve(1);
    EXPECT_TRUE(library.getPresetIDForFile(saved.u16string())) << "the library knows it";
    EXPECT_NE(programName().find("Tour Pad"), std::string::npos) << programName();
    EXPECT_TRUE(GoldenPng::matches("clap_tour_saver", saverShot, kShotTolerance));

    // The LFO 1 assigner dropped on the cutoff slider: a matrix module takes both.
    auto* lfo = named<AM_View_ModAssigner>("LFO1 Assigner");
    ASSERT_NE(lfo, nullptr);
    const AM_ParamInfo* cutoff = portParameter("Cutoff");
    const AM_ParamInfo* source1 = vi().findParameter("MM1", "Source");
    const AM_ParamInfo* dest1 = vi().findParameter("MM1", "Dest1");
    ASSERT_TRUE(cutoff && source1 && dest1);
    const double lfoIndex = lfo->findModSourceIndex();
    ASSERT_TRUE(drag(centre("LFO1 Assigner"), centre("Cutoff")));
    EXPECT_DOUBLE_EQ(settled(source1, lfoIndex), lfoIndex);
    EXPECT_DOUBLE_EQ(settled(dest1, cutoff->ParamID), static_cast<double>(cutoff->ParamID));
    EXPECT_TRUE(named<AM_View_Slider>("Cutoff")->isModulatable()) << "the slider shows its spot";

    // A matrix display stepped by the wheel, and the step undone.
    const AM_ParamInfo* source2 = portParameter("MM2 Source");
    ASSERT_NE(source2, nullptr);
    const double before = hostValue(source2);
    ASSERT_TRUE(moveTo(centre("MM2 Source")));
    ASSERT_TRUE(person({"click", "4"}));
    const double stepped = changedFrom(source2, before);
    EXPECT_DOUBLE_EQ(std::fabs(stepped - before), 1.0) << "one step of the wheel";
    // LFO 1's modulation table rebuilds its rows on its own timer (every 16 ticks), so the
    // shot waits for a rebuild after the assignment: otherwise a slow run and a fast one see
    // the new row in different states.
    serve(2 * AM_View_ModulationTable::kRefreshTicks);
    EXPECT_TRUE(paneMatches("clap_tour_modulation", "Modulation"));
    // The wheel's run of steps ends when the person clicks elsewhere; then UNDO takes it
    // back, REDO makes it again and UNDO once more leaves the tour where it was.
    ASSERT_TRUE(clickAt(600.0f, 8.0f));
    serve();
    ASSERT_TRUE(clickOn("Undo Button"));
    EXPECT_DOUBLE_EQ(settled(source2, before), before) << "undo takes the step back";
    EXPECT_DOUBLE_EQ(hostValue(source1), lfoIndex) << "and leaves the assignment";
    ASSERT_TRUE(clickOn("Redo Button"));
    EXPECT_DOUBLE_EQ(settled(source2, stepped), stepped) << "redo makes the step again";
    ASSERT_TRUE(clickOn("Undo Button"));
    EXPECT_DOUBLE_EQ(settled(source2, before), before);

    // The matrix tabs unfold the details pane with the matrix rack, which shows the LFO 1
    // assignment in its first slot, and fold it away again.
    auto* detailTabs = named<AM_View_LayerSelector>("Mod Details Tabs");
    ASSERT_NE(detailTabs, nullptr);
    AM_ViewControl* details = control("Mod Details");
    AM_ViewControl* rack = control("Matrix Rack");
    ASSERT_TRUE(details && rack);
    EXPECT_FALSE(rack->isVisible(true)) << "folded away at first";
    const AM_Rect& detailBar = detailTabs->getBounds();
    ASSERT_TRUE(clickAt(detailBar.x + detailBar.width * 0.75f, detailBar.y + detailBar.height / 2));
    serve();
    EXPECT_EQ(details->getCurrentLayer(), 1);
    EXPECT_TRUE(rack->isVisible(true)) << "MATRIX shows the rack";
    EXPECT_TRUE(paneMatches("clap_tour_matrix", "Modulation"));
    ASSERT_TRUE(clickAt(detailBar.x + detailBar.width * 0.25f, detailBar.y + detailBar.height / 2));
    serve();
    EXPECT_EQ(details->getCurrentLayer(), 0);
    EXPECT_FALSE(rack->isVisible(true)) << "CABLES folds it away";

    // The learn pane: a click on the resonance knob, then the host's controller 74.
    auto* learn = named<AM_View_MidiLearnPane>("MidiLearnPane");
    ASSERT_NE(learn, nullptr);
    const AM_ParamInfo* res = portParameter("Filter Res");
    ASSERT_NE(res, nullptr);
    ASSERT_TRUE(clickOn("MIDI Learn Button"));
    serve();
    ASSERT_TRUE(learn->isVisible(false));
    ASSERT_TRUE(clickAt(centre("Filter Res").x, centre("Filter Res").y));
    serve();
    EXPECT_TRUE(vm().isSelectedId(res->ParamID)) << "the click starts a learn";
    controller(74, 127);
    for (int i = 0; i < 100 && !assignmentOf(res); ++i)
        serve(1);
    ASSERT_TRUE(assignmentOf(res)) << "the learned controller reaches the editor's map";
    EXPECT_EQ(assignmentOf(res)->controller, 74);
    controller(74, 0);
    EXPECT_NEAR(settled(res, res->minValue, 1e-3 * span(res)), res->minValue, 1e-3 * span(res))
        << "controller 74 now turns the resonance";
    EXPECT_TRUE(paneMatches("clap_tour_learn", "MidiLearnPane"));
    for (int i = 0; i < 25; ++i)
        serve(1);
    ASSERT_TRUE(clickOn("Learn Done Button"));
    serve();
    EXPECT_FALSE(learn->isVisible(false));

    // The MIDI page's table: the controller cell dragged up moves the learned one to 75.
    ASSERT_TRUE(clickOn("MIDI Page Button"));
    serve();
    ASSERT_TRUE(control("MIDI Pane")->isVisible(false)) << "the button opens the MIDI page";
    auto* table = named<AM_View_MidiAssignMenu>("MidiAssignMenu");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->getRowCount(), 1);
    EXPECT_NE(table->parameterText(0).find(res->longName), std::string::npos) << table->parameterText(0);
    const AbstractTableColumn* column = nullptr;
    for (const AbstractTableColumn* c : table->getColumns())
        if (c->getName() == "Controller") column = c;
    ASSERT_NE(column, nullptr);
    const AM_Rect& tb = table->getBounds();
    const vec2 cell{tb.x + column->getX() + column->getWidth() / 2,
                    tb.y + table->getHeaderOffsetY() + table->getRowPitch() / 2};
    ASSERT_TRUE(drag(cell, {cell.x, cell.y - 10.0f}, 5));
    for (int i = 0; i < 100 && assignmentOf(res) && assignmentOf(res)->controller != 75; ++i)
        serve(1);
    ASSERT_TRUE(assignmentOf(res));
    EXPECT_EQ(assignmentOf(res)->controller, 75);
    controller(75, 127);
    EXPECT_NEAR(settled(res, res->maxValue, 1e-3 * span(res)), res->maxValue, 1e-3 * span(res))
        << "controller 75 turns the resonance";
    controller(74, 0);
    EXPECT_NEAR(hostValue(res), res->maxValue, 1e-3 * span(res)) << "controller 74 no longer does";
    EXPECT_TRUE(paneMatches("clap_tour_midi_table", "MIDI Pane", {}, false));
    ASSERT_TRUE(clickOn("MIDI Close Button"));
    serve();
    EXPECT_FALSE(control("MIDI Pane")->isVisible(false));

    // The footer's preferences page opens over the editor and closes again.
    ASSERT_TRUE(clickOn("Preferences Button"));
    serve();
    ASSERT_TRUE(control("Preferences Pane")->isVisible(false)) << "the button opens the preferences";
    EXPECT_TRUE(paneMatches("clap_tour_preferences", "Preferences Pane", {}, false));
    ASSERT_TRUE(clickOn("Preferences Button"));
    serve();
    EXPECT_FALSE(control("Preferences Pane")->isVisible(false));

    // The oscillators: tune 1 turned up 30 pixels; the status line names it.
    const AM_ParamInfo* tune = portParameter("Osc Tune 1");
    ASSERT_NE(tune, nullptr);
    const double tuneBefore = hostValue(tune);
    const vec2 knob = centre("Osc Tune 1");
    ASSERT_TRUE(drag(knob, {knob.x, knob.y - 30.0f}));
    EXPECT_GT(changedFrom(tune, tuneBefore), tuneBefore);
    EXPECT_TRUE(paneMatches("clap_tour_oscillators", "Oscillators"));
    EXPECT_TRUE(paneMatches("clap_tour_status_line", "InfoDisplay"));

    // The envelope page of the filter section, and the first envelope's attack raised.
    auto* pages = named<AM_View_Pane>("Filter Pages");
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(clickOn("Envelope Page Button"));
    serve();
    EXPECT_EQ(pages->getCurrentLayer(), 1) << "the envelope page shows";
    const double attackBefore = hostValue(record);
    const vec2 attack = centre("Env1 Attack");
    ASSERT_TRUE(drag(attack, {attack.x, attack.y - 20.0f}));
    EXPECT_GT(changedFrom(record, attackBefore), attackBefore);
    EXPECT_TRUE(paneMatches("clap_tour_envelopes", "Filters"));

    // The effects: the chorus rate turned down.
    const AM_ParamInfo* rate = portParameter("Chorus Rate");
    ASSERT_NE(rate, nullptr);
    const double rateBefore = hostValue(rate);
    const vec2 chorus = centre("Chorus Rate");
    ASSERT_TRUE(drag(chorus, {chorus.x, chorus.y + 20.0f}));
    EXPECT_LT(changedFrom(rate, rateBefore), rateBefore);
    EXPECT_TRUE(paneMatches("clap_tour_effects", "Effect Sections"));

    // The help button, shift-clicked: its menu, and its build information for another client.
    GoldenPng::Image helpShot;
    const GoldenPng::Image helpButton = paneShot("Help Button");
    ASSERT_TRUE(moveTo(centre("Help Button")));
    ASSERT_TRUE(person({"keydown", "shift", "click", "1", "keyup", "shift"}));
    // The menu runs inside the editor's press: the user looks and chooses from outside meanwhile.
    std::thread user(
        [&]
        {
            person({"sleep", "1.5"});
            helpShot = popupShot();
            person({"key", "Down", "sleep", "0.3", "key", "Return"});
        });
    serve(3);
    user.join();
    serve(20);
    EXPECT_TRUE(GoldenPng::matches("clap_tour_help", helpShot, kShotTolerance));
    ASSERT_TRUE(moveTo({600.0f, 8.0f}));
    EXPECT_TRUE(paneShot("Help Button").pixels == helpButton.pixels) << "the help button is not left lit";
    {
        std::string error;
        std::unique_ptr<AM_X11Clipboard> theirs =
            AM_X11Clipboard::open(clapEditorXvfb().displayName().c_str(), error);
        ASSERT_TRUE(theirs) << error;
        theirs->setWaitHook([this] { serve(1); });
        const std::optional<AM_Clipboard::Items> pasted = theirs->read();
        theirs->setWaitHook(nullptr);
        ASSERT_TRUE(pasted) << "the other client got no answer";
        EXPECT_EQ(pasted->getText(AM_ViewClipboard::kTextKey).value_or("").rfind("product: SarvoPro", 0), 0u);
    }

    // Closed by the host and opened again: the same page, values and picture.
    EXPECT_NEAR(named<AM_View_Knob>("Filter Res")->value, hostValue(res), 1e-3 * span(res))
        << "the knob follows what the learned controller did";
    const std::vector<std::uint32_t> beforeClosing = windowShot(transientParts());
    const double values[] = {hostValue(record), hostValue(tune), hostValue(rate), hostValue(res),
                             hostValue(source1)};
    ASSERT_NO_FATAL_FAILURE(closeAndReopen());
    named<AM_View_InfoDisplay>("InfoDisplay")
        ->setClockForTesting([] { return std::chrono::steady_clock::time_point(std::chrono::hours(2)); });
    EXPECT_EQ(named<AM_View_Pane>("Filter Pages")->getCurrentLayer(), 1) << "the envelope page still shows";
    EXPECT_EQ(control("LFO Pages")->getCurrentLayer(), 0) << "and the LFO page kept";
    const double after[] = {hostValue(record), hostValue(tune), hostValue(rate), hostValue(res),
                            hostValue(source1)};
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_DOUBLE_EQ(after[i], values[i]) << i;
    EXPECT_TRUE(assignmentOf(res)) << "the learned controller is in the reopened editor's map";
    EXPECT_NEAR(named<AM_View_Slider>("Env1 Attack")->value, values[0], 1e-3 * span(record));
    const std::vector<std::uint32_t> reopened = windowShot(transientParts());
    std::int64_t apart = 0;
    for (std::size_t i = 0; i < reopened.size(); ++i)
        apart += !closeColour(reopened[i], beforeClosing[i], kShotTolerance);
    EXPECT_EQ(apart, 0) << "the reopened editor looks as it was closed";

    // The process's later editors start without the learned controller.
    vm().clearAllMidiAssigns();
    for (int i = 0; i < 100 && assignmentOf(res); ++i)
        serve(1);
    EXPECT_FALSE(assignmentOf(res));

    EXPECT_EQ(log.countContaining("NO SUCH CONTROL TYPE"), 0) << "every skin line names a known type";
    EXPECT_EQ(log.countContaining("is refused"), 0) << "no skin line is refused";
}

// The menus a person opens with the pointer, in the editor as the host scales it and under
// each renderer the display runs: the preferences page's value menus one after the other,
// a knob's menu, the editor's size menu on the background, the help menu and the preset
// list's menu. Each shows in a window of its own at the editor's scale (at 2 twice the size
// it has at 1) and goes again with Escape; the editor stays open all the while, and nothing
// is printed on the host's console.
TEST_F(ClapEditorTour, ThePreferencesValueMenusAndTheOtherMenusOpenAtScales1And2UnderBothRenderers)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    // The menus' sizes at scale 1, in the order they were opened, for each renderer.
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> atOne;
    // Nothing reaches the host's console meanwhile.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const std::int32_t renderer : {AM_RendererChoice::kSoftware, AM_RendererChoice::kNative})
        for (const std::int32_t scale : {1, 2})
        {
            SCOPED_TRACE(std::string(renderer == AM_RendererChoice::kSoftware ? "software" : "native") +
                         " renderer at scale " + std::to_string(scale));
            gui(rig).destroy(p);
            x->run(rig.host, p, 20);
            if (second) x->destroyWindow(second);
            second = 0;
            ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
            AM_Editor::Options& options = rig.plugin().getHostedEditor()->editorOptions();
            options.display = clapEditorXvfb().displayName();
            options.forceSoftware = false;
            options.renderer = renderer;
            options.dataFolder = machine.data;
            ASSERT_TRUE(gui(rig).set_scale(p, static_cast<double>(scale)));
            if (scale == 2)
                ASSERT_NO_FATAL_FAILURE(openAtTwiceTheSize());
            else
            {
                const clap_window_t w = x11Window(first);
                ASSERT_TRUE(gui(rig).set_parent(p, &w));
            }
            serveUntilPainted();
            serve(5);
            const auto s = static_cast<float>(scale);
            const auto scaled = [s](const vec2& v) { return vec2{v.x * s, v.y * s}; };
            // A click of the button with the pointer there; the menu it opens, as another client
            // sees it, closed with Escape.
            const auto menuAt = [&](const vec2& at, const char* button)
            {
                EXPECT_TRUE(moveTo(scaled(at)));
                EXPECT_TRUE(person({"click", button}));
                GoldenPng::Image shot;
                std::thread user(
                    [&]
                    {
                        person({"sleep", "0.3"});
                        shot = popupShot();
                        person({"key", "Escape"});
                    });
                serve(3);
                user.join();
                serve(2);
                return shot;
            };
            std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
            const auto take = [&](const GoldenPng::Image& shot, const std::string& what)
            {
                EXPECT_GT(shot.width, 0) << what << " opens a menu";
                sizes.emplace_back(shot.width, shot.height);
            };

            ASSERT_TRUE(clickAt(centre("Preferences Button").x * s, centre("Preferences Button").y * s));
            serve();
            auto* page = named<AM_View_PreferencesMenu>("Preferences List");
            ASSERT_TRUE(page && page->isVisible(true)) << "the footer's button opens the preferences";
            const std::vector<AM_View_PreferencesMenu::ValueBox> boxes = page->getValueBoxes();
            ASSERT_GE(boxes.size(), 10u);
            const AM_Rect& area = page->getBounds();
            for (const AM_View_PreferencesMenu::ValueBox& box : boxes)
            {
                const vec2 at{area.x + box.rect.x + box.rect.width / 2,
                              area.y + box.rect.y + box.rect.height / 2};
                if (at.y > area.y + area.height) continue;
                take(menuAt(at, "1"), box.entry->name);
            }
            ASSERT_TRUE(clickAt(centre("Preferences Button").x * s, centre("Preferences Button").y * s));
            serve();

            take(menuAt(centre("Osc Tune 1"), "3"), "the tune knob");
            take(menuAt({600.0f, 8.0f}, "3"), "the background");
            take(menuAt(centre("Help Button"), "1"), "the help button");
            ASSERT_TRUE(clickAt(centre("Presets Button").x * s, centre("Presets Button").y * s));
            serve();
            take(menuAt(centre("_PresetSelectorView"), "3"), "the preset list");
            // A click loads a preset of the library; the inspector's tag buttons and
            // tag-group headers open their tag menus.
            list()->showFolder(list()->folderAt(u"\\Local\\Bass"), true);
            serve();
            ASSERT_TRUE(clickAt(entryPoint("Deep Bass").x * s, entryPoint("Deep Bass").y * s));
            serve(5);
            auto* inspector = named<AM_View_PresetInspector>("_PresetInspectorView");
            ASSERT_NE(inspector, nullptr);
            const std::vector<AM_StateButton::Control*> tags = inspector->tagButtons("Categories");
            ASSERT_EQ(tags.size(), 1u) << "the preset's category tag";
            take(menuAt(centre(*tags.front()), "3"), "the inspector's tag");
            const AM_Rect strip = inspector->sectionHeader("Categories")->getBounds();
            take(menuAt({strip.x + strip.width / 2, strip.y + AM_View_Header::kStripHeight / 2}, "3"),
                 "the inspector's Categories header");
            ASSERT_TRUE(clickAt(centre("Presets Button").x * s, centre("Presets Button").y * s));
            serve();

            if (scale == 1)
                atOne[renderer] = sizes;
            else
            {
                ASSERT_EQ(sizes.size(), atOne[renderer].size());
                for (std::size_t i = 0; i < sizes.size(); ++i)
                {
                    // A menu taller than the screen fits the screen and scrolls.
                    EXPECT_EQ(sizes[i].second,
                              std::min(kClapEditorScreenHeight, 2 * atOne[renderer][i].second))
                        << "menu " << i << " twice as high";
                    EXPECT_GE(sizes[i].first, 2 * atOne[renderer][i].first - 2)
                        << "menu " << i << " twice as wide";
                }
            }
        }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A patch made from the init preset on the sound panel, the editor's opening view, by a
// player who reads only what the panel shows: a page tab's caption, a section's heading and
// the name above a control. Knobs are dragged with the pointer while the value is
// watched (Shift held for the last small steps), lists are opened with a click and a choice
// made with the keys, and every value is then read back through the host's parameters.
class ClapSoundPanelTour : public ClapEditorTour
{
protected:
    // The product skin itself.
    const char* skinFixture() const override { return nullptr; }
    // Every control shown, in the skin's order.
    void shownControls(AM_ViewControl* c, std::vector<AM_ViewControl*>& out)
    {
        for (AM_ViewControl* child = c ? c->firstChildControl() : nullptr; child;
             child = child->nextControl())
            if (child->isVisible(true))
            {
                out.push_back(child);
                shownControls(child, out);
            }
    }
    std::vector<AM_ViewControl*> shown(AM_ViewControl* within = nullptr)
    {
        std::vector<AM_ViewControl*> out;
        shownControls(within ? within : vm().getRootControl(), out);
        return out;
    }
    static std::string textOf(AM_ViewControl* c)
    {
        auto* label = dynamic_cast<AM_View_Label*>(c);
        const char* t = label ? label->getText() : nullptr;
        return t ? t : "";
    }
    // The labels shown that read `text`, within a control or anywhere.
    std::vector<AM_ViewControl*> labelsReading(const std::string& text, AM_ViewControl* within = nullptr)
    {
        std::vector<AM_ViewControl*> found;
        for (AM_ViewControl* c : shown(within))
            if (textOf(c) == text) found.push_back(c);
        return found;
    }
    void clickCentre(const AM_Rect& b)
    {
        ASSERT_TRUE(clickAt(b.x + b.width / 2, b.y + b.height / 2));
        serve();
    }
    // The tab whose caption reads `caption`, clicked.
    void openPage(const std::string& caption)
    {
        for (AM_ViewControl* c : shown())
            if (auto* bar = dynamic_cast<AM_View_LayerSelector*>(c))
                for (std::int32_t t = 0; t < bar->tabCount(); ++t)
                    if (bar->tabLabel(t) == caption)
                    {
                        ASSERT_LT(static_cast<std::size_t>(t), bar->getTabRects().size());
                        ASSERT_NO_FATAL_FAILURE(clickCentre(bar->getTabRects()[static_cast<std::size_t>(t)]));
                        EXPECT_EQ(bar->currentTab(), t) << caption;
                        return;
                    }
        FAIL() << "no tab reads " << caption;
    }
    // Whether the pointer at the control's middle meets it (or what it holds): no pane over
    // it hides it.
    bool inSight(AM_ViewControl* c)
    {
        const AM_Rect& b = c->getBounds();
        for (AM_ViewControl* hit = vm().getRootControl()->getControlInPoint(
                 {b.x + b.width / 2, b.y + b.height / 2}, false, nullptr);
             hit; hit = hit->parentControl())
            if (hit == c) return true;
        return false;
    }
    // The section in sight whose heading reads `heading` and that holds a setting named
    // `name`: the frame the heading stands at the top of (the main view below the panel
    // has headings and names of the same words).
    AM_ViewControl* section(const std::string& heading, const std::string& name)
    {
        for (AM_ViewControl* label : labelsReading(heading))
            if (AM_ViewControl* frame = label->parentControl();
                frame && inSight(frame) && label->getBounds().y < frame->getBounds().y + 12.0f &&
                !labelsReading(name, frame).empty())
                return frame;
        ADD_FAILURE() << "no section headed " << heading << " names " << name;
        return nullptr;
    }
    // The control a name stands above, in the section headed so: the nearest control below
    // the name that the name's middle stands over.
    AM_ViewControl* controlNamed(const std::string& heading, const std::string& name)
    {
        AM_ViewControl* frame = section(heading, name);
        if (!frame) return nullptr;
        const std::vector<AM_ViewControl*> names = labelsReading(name, frame);
        if (names.size() != 1)
        {
            ADD_FAILURE() << names.size() << " names read " << name << " in " << heading;
            return nullptr;
        }
        const AM_Rect& n = names[0]->getBounds();
        const float middle = n.x + n.width / 2, bottom = n.y + n.height;
        AM_ViewControl* best = nullptr;
        for (AM_ViewControl* c = frame->firstChildControl(); c; c = c->nextControl())
        {
            const AM_Rect& b = c->getBounds();
            if (!c->isVisible(true) || dynamic_cast<AM_View_Label*>(c) || b.y < bottom - 1.0f ||
                middle < b.x || middle > b.x + b.width)
                continue;
            if (!best || b.y < best->getBounds().y) best = c;
        }
        EXPECT_NE(best, nullptr) << "nothing below " << name << " in " << heading;
        return best;
    }
    // What the host is told the control sets.
    const AM_ParamInfo* setting(AM_ViewControl* c)
    {
        const AM_ParamInfo* info = c ? c->getParamInfo(0) : nullptr;
        EXPECT_NE(info, nullptr);
        return info;
    }
    // A knob dragged up or down by so many pixels, fine with Shift held.
    bool dragKnob(AM_ViewControl* knob, float pixels, bool fine)
    {
        const AM_Rect& b = knob->getBounds();
        const vec2 from{b.x + b.width / 2, b.y + b.height / 2};
        // A pause first: a press where the last one was, as quickly, would be a double
        // click, which sets the default.
        if (!person({"sleep", "0.5"})) return false;
        if (fine && !person({"keydown", "shift"})) return false;
        const bool dragged =
            drag(from, {from.x, from.y - pixels}, std::max(4, static_cast<int>(std::fabs(pixels) / 8.0f)));
        if (fine && !person({"keyup", "shift"})) return false;
        serve();
        return dragged;
    }
    // Dragged, looking at the value after each stroke, until the host reads within
    // `within` of the target; the value then read.
    double turnTo(AM_ViewControl* knob, double target, double within)
    {
        const AM_ParamInfo* info = setting(knob);
        if (!info) return std::nan("");
        // The first stroke tells how far a pixel turns it.
        double before = hostValue(info);
        double perPixel = 0.0;
        for (int stroke = 0; stroke < 12; ++stroke)
        {
            const double error = target - hostValue(info);
            if (std::fabs(error) <= within) break;
            // Shift turns by a hundredth a pixel: for the last steps.
            const bool fine = std::fabs(error) < 1.0 && within < 0.5;
            float pixels = 0.0f;
            if (fine)
                pixels = static_cast<float>(error / 0.01);
            else if (perPixel == 0.0)
            {
                // Until it moves, each stroke twice as long: a rest at a value holds a while.
                pixels = (error > 0 ? 20.0f : -20.0f) * static_cast<float>(1 << std::min(stroke, 4));
            }
            else
                pixels = static_cast<float>(error / perPixel);
            pixels = std::clamp(pixels, -300.0f, 300.0f);
            if (!dragKnob(knob, pixels, fine)) return std::nan("");
            const double after = hostValue(info);
            if (!fine && after != before) perPixel = (after - before) / pixels;
            before = after;
        }
        return hostValue(info);
    }
    // The list under the name opened with a click, and the entry that reads `choice`
    // chosen with the keys (Down to it, Return), as the player reads the list.
    void choose(AM_ViewControl* list, const std::string& choice)
    {
        auto* display = dynamic_cast<AM_View_Display*>(list);
        ASSERT_NE(display, nullptr) << "a list of choices under the name";
        AM_Menu::Menu menu(&vm());
        display->buildContextMenu(menu);
        int downs = 0;
        bool found = false;
        for (const auto& item : menu.getItems())
        {
            if (dynamic_cast<AM_Menu::Separator*>(item.get())) continue;
            ++downs;
            if (item->getText() == choice)
            {
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found) << "the list offers " << choice;
        const AM_Rect& b = list->getBounds();
        ASSERT_TRUE(moveTo({b.x + b.width / 2, b.y + b.height / 2}));
        ASSERT_TRUE(person({"click", "1"}));
        // The list runs inside the editor's press: the player reads it and keys from outside.
        std::thread player(
            [&]
            {
                person({"sleep", "0.8"});
                std::vector<std::string> keys;
                for (int i = 0; i < downs; ++i)
                    keys.insert(keys.end(), {"key", "Down", "sleep", "0.05"});
                keys.insert(keys.end(), {"key", "Return"});
                person(keys);
            });
        serve(3);
        player.join();
        serve(3);
    }
    // What the value display under a knob reads (blanks left out).
    std::string readout(AM_ViewControl* knob)
    {
        serve(3);
        const AM_Rect& k = knob->getBounds();
        AM_View_ValueDisplay* below = nullptr;
        for (AM_ViewControl* c = knob->parentControl()->firstChildControl(); c; c = c->nextControl())
            if (auto* v = dynamic_cast<AM_View_ValueDisplay*>(c);
                v && c->getBounds().y >= k.y + k.height - 1.0f && c->getBounds().x <= k.x + k.width / 2 &&
                c->getBounds().x + c->getBounds().width >= k.x + k.width / 2 &&
                (!below || c->getBounds().y < below->getBounds().y))
                below = v;
        std::string text = below ? below->valueText() : "(no value display)";
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    }
    // The host's value as text.
    std::string hostText(const AM_ParamInfo* info)
    {
        AM_View_Interface::ValueString s;
        vi().getParameterDisplayForValue(s, info->ParamID, static_cast<float>(hostValue(info)), 0);
        return std::string(s.text()) + std::string(s.unitText());
    }
};

// The patch: oscillator 2 a square an octave down and a little detuned, synced; the filter a
// two-stage band-pass following the keys, opened by envelope 2 with velocity; the ring
// modulator mixed in; LFO 1 on the pitch after a delay; the chorus at 40 %; glide on.
TEST_F(ClapSoundPanelTour, APatchMadeByReadingTheNamesOnlyReachesTheHost)
{
    VeraFontOnlyScope vera;
    StillClocks still;
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();

    EXPECT_TRUE(labelsReading("SOUND PANEL").empty()) << "the panel is the opening view: nothing opens it";

    ASSERT_NO_FATAL_FAILURE(openPage("OSCILLATORS"));
    AM_ViewControl* wave = controlNamed("OSC 2", "WAVE");
    AM_ViewControl* tune = controlNamed("OSC 2", "TUNE");
    AM_ViewControl* fine = controlNamed("OSC 2", "FINE");
    AM_ViewControl* sync = controlNamed("PULSE WIDTH & SYNC", "SYNC AMOUNT");
    AM_ViewControl* vibrato = controlNamed("SUB & CROSS MOD", "LFO1 VIBRATO");
    AM_ViewControl* ring = controlNamed("MIXER", "RING");
    ASSERT_TRUE(wave && tune && fine && sync && vibrato && ring);
    // The wave's last shape is the square: turned all the way up.
    ASSERT_TRUE(dragKnob(wave, 300.0f, false));
    EXPECT_NEAR(turnTo(tune, -12.0, 0.005), -12.0, 0.005) << "an octave down";
    const double detune = turnTo(fine, 8.0, 2.0);
    EXPECT_GE(detune, 4.0);
    EXPECT_LE(detune, 12.0) << "a few cents";
    EXPECT_GT(turnTo(sync, 60.0, 10.0), 0.0);
    EXPECT_GT(turnTo(vibrato, 30.0, 10.0), 0.0);
    // The oscillators' levels stand at 0: the ring at theirs.
    EXPECT_NEAR(turnTo(ring, 0.0, 3.0), 0.0, 3.0);
    for (AM_ViewControl* k : {wave, tune, fine, sync, vibrato, ring})
        EXPECT_EQ(readout(k), hostText(setting(k))) << "the value under the knob reads the host's";

    ASSERT_NO_FATAL_FAILURE(openPage("FILTER & AMP"));
    AM_ViewControl* mode = controlNamed("FILTER", "MODE");
    AM_ViewControl* stages = controlNamed("FILTER", "STAGES");
    AM_ViewControl* keyFollow = controlNamed("FILTER", "KEY FOLLOW");
    AM_ViewControl* envSource = controlNamed("FILTER MODULATION", "ENV SOURCE");
    AM_ViewControl* envDepth = controlNamed("FILTER MODULATION", "ENV DEPTH");
    ASSERT_TRUE(mode && stages && keyFollow && envSource && envDepth);
    ASSERT_NO_FATAL_FAILURE(choose(mode, "BP"));
    ASSERT_NO_FATAL_FAILURE(choose(stages, "2 Stages"));
    EXPECT_GT(turnTo(keyFollow, 50.0, 10.0), 0.0);
    ASSERT_NO_FATAL_FAILURE(choose(envSource, "Envelope 2"));
    EXPECT_GT(turnTo(envDepth, 50.0, 10.0), 0.0);
    for (AM_ViewControl* k : {keyFollow, envDepth})
        EXPECT_EQ(readout(k), hostText(setting(k))) << "the value under the knob reads the host's";

    ASSERT_NO_FATAL_FAILURE(openPage("ENVELOPES"));
    AM_ViewControl* velocity = controlNamed("ENVELOPE 2", "VELOCITY");
    ASSERT_TRUE(velocity);
    EXPECT_GT(turnTo(velocity, 50.0, 10.0), 0.0);

    ASSERT_NO_FATAL_FAILURE(openPage("LFOS"));
    AM_ViewControl* delay = controlNamed("LFO 1", "DELAY");
    ASSERT_TRUE(delay);
    EXPECT_GT(turnTo(delay, 30.0, 10.0), 0.0);

    ASSERT_NO_FATAL_FAILURE(openPage("EFFECTS"));
    AM_ViewControl* chorusMix = controlNamed("CHORUS", "MIX");
    ASSERT_TRUE(chorusMix);
    turnTo(chorusMix, 40.0, 0.5);
    for (AM_ViewControl* k : {chorusMix})
        EXPECT_EQ(readout(k), hostText(setting(k))) << "the value under the knob reads the host's";

    ASSERT_NO_FATAL_FAILURE(openPage("VOICING"));
    AM_ViewControl* glide = controlNamed("GLIDE & BEND", "GLIDE");
    ASSERT_TRUE(glide);
    EXPECT_GT(turnTo(glide, 20.0, 10.0), 0.0);

    // Read back by module and parameter, as the host sees them.
    const auto host = [&](const char* module, const char* parameter)
    {
        const AM_ParamInfo* info = rig.engine().findParameter(module, parameter);
        EXPECT_NE(info, nullptr) << module << " " << parameter;
        return info ? hostValue(info) : std::nan("");
    };
    const auto text = [&](const char* module, const char* parameter)
    {
        const AM_ParamInfo* info = rig.engine().findParameter(module, parameter);
        return info ? hostText(info) : std::string();
    };
    EXPECT_EQ(text("VCO", "Wave2"), "Sqr");
    EXPECT_NEAR(host("VCO", "Tune2"), -12.0, 0.005);
    EXPECT_GT(host("VCO", "Fine2"), 0.0);
    EXPECT_LT(host("VCO", "Fine2"), 20.0);
    EXPECT_GT(host("VCO", "Sync"), 0.0);
    EXPECT_EQ(text("VCF", "VCFMode"), "BP");
    EXPECT_EQ(text("VCF", "Stages"), "2 Stages");
    EXPECT_GT(host("VCF", "KeyFol"), 0.0);
    EXPECT_GT(host("Mix", "Ringm"), -100.0) << "the ring modulator is mixed in";
    EXPECT_EQ(text("VCF", "FEnvSrc"), "Envelope 2");
    EXPECT_GT(host("VCF", "FEnvDpt"), 0.0);
    EXPECT_GT(host("ENV2", "Vel"), 0.0);
    EXPECT_GT(host("VCO", "VibDpt"), 0.0) << "LFO 1 on both oscillators' pitch";
    EXPECT_GT(host("LFO1", "Dly"), 0.0);
    EXPECT_NEAR(host("Chrs", "Mix"), 40.0, 0.5);
    EXPECT_GT(host("VCC", "Glide"), 0.0);
}

// A player, from the init preset, modulates the filter's cutoff with LFO 1: LFO 1's ASSIGN
// handle on the LFOS page is carried over the FILTER & AMP tab, which opens that page, and
// dropped on the cutoff knob. The MATRIX page then shows the slot by the cutoff's name, its
// DEPTH knob there is turned to 30, and LFO 1's table names the cutoff with that depth. The
// target box's list, opened with a click, offers the filter's settings by their names.
TEST_F(ClapSoundPanelTour, LfoOneDraggedToTheCutoffOnAnotherPageIsFoundByItsNameInTheMatrixAndTheTable)
{
    VeraFontOnlyScope vera;
    StillClocks still;
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();

    ASSERT_NO_FATAL_FAILURE(openPage("LFOS"));
    // The handle under ASSIGN in LFO 1's row of LFO OUTPUTS.
    AM_ViewControl* outputs = section("LFO OUTPUTS", "ASSIGN");
    ASSERT_NE(outputs, nullptr);
    const std::vector<AM_ViewControl*> assign = labelsReading("ASSIGN", outputs);
    const std::vector<AM_ViewControl*> row = labelsReading("LFO 1", outputs);
    ASSERT_EQ(assign.size(), 1u);
    ASSERT_FALSE(row.empty());
    const vec2 handle{centre(*assign[0]).x, centre(*row[0]).y};
    auto* assigner = dynamic_cast<AM_View_ModAssigner*>(
        vm().getRootControl()->getControlInPoint(handle, false, nullptr));
    ASSERT_NE(assigner, nullptr) << "LFO 1's ASSIGN handle";
    AM_View_LayerSelector* bar = nullptr;
    std::int32_t filterTab = -1;
    for (AM_ViewControl* c : shown())
        if (auto* b = dynamic_cast<AM_View_LayerSelector*>(c))
            for (std::int32_t t = 0; t < b->tabCount(); ++t)
                if (b->tabLabel(t) == "FILTER & AMP") bar = b, filterTab = t;
    ASSERT_TRUE(bar && filterTab >= 0);
    const AM_Rect& tabRect = bar->getTabRects()[static_cast<std::size_t>(filterTab)];
    const vec2 tab{tabRect.x + tabRect.width / 2, tabRect.y + tabRect.height / 2};

    // Pressed on the handle, carried to the tab and held there a moment: the page opens.
    ASSERT_TRUE(moveTo(handle));
    ASSERT_TRUE(person({"mousedown", "1"}));
    serve(1);
    for (int step = 1; step <= 10; ++step)
    {
        const float f = static_cast<float>(step) / 10.0f;
        ASSERT_TRUE(moveTo({handle.x + (tab.x - handle.x) * f, handle.y + (tab.y - handle.y) * f}));
    }
    ASSERT_TRUE(person({"sleep", "0.3"}));
    serve(3);
    EXPECT_EQ(bar->currentTab(), filterTab) << "the handle held over the tab opened FILTER & AMP";
    AM_ViewControl* cutoff = controlNamed("FILTER", "CUTOFF");
    ASSERT_NE(cutoff, nullptr) << "the cutoff knob is in sight with the handle still held";
    const vec2 knob = centre(*cutoff);
    for (int step = 1; step <= 10; ++step)
    {
        const float f = static_cast<float>(step) / 10.0f;
        ASSERT_TRUE(moveTo({tab.x + (knob.x - tab.x) * f, tab.y + (knob.y - tab.y) * f}));
    }
    ASSERT_TRUE(person({"mouseup", "1"}));
    serve();

    // A matrix slot now carries LFO 1 to the cutoff.
    const AM_ParamInfo* cutoffSetting = setting(cutoff);
    ASSERT_NE(cutoffSetting, nullptr);
    std::string slot;
    for (int m = 1; m <= 8 && slot.empty(); ++m)
    {
        const std::string module = "MM" + std::to_string(m);
        const AM_ParamInfo* dest = vi().findParameter(module.c_str(), "Dest1");
        if (dest && settled(dest, cutoffSetting->ParamID) == static_cast<double>(cutoffSetting->ParamID))
            slot = module;
    }
    ASSERT_FALSE(slot.empty()) << "a matrix slot modulates the cutoff";
    EXPECT_DOUBLE_EQ(hostValue(vi().findParameter(slot.c_str(), "Source")), assigner->findModSourceIndex());

    // The MATRIX page: the target box that reads the cutoff's name, the DEPTH knob of its row
    // turned to 30.
    ASSERT_NO_FATAL_FAILURE(openPage("MATRIX"));
    AM_ViewControl* matrix = section("MODULATION MATRIX", "DEPTH");
    ASSERT_NE(matrix, nullptr);
    AM_View_Display* target = nullptr;
    for (AM_ViewControl* c : shown(matrix))
        if (auto* d = dynamic_cast<AM_View_Display*>(c); d && d->displayText() == "FILTER: CUTOFF") target = d;
    ASSERT_NE(target, nullptr) << "the matrix names the cutoff as the panel does";
    const std::vector<AM_ViewControl*> depthHeading = labelsReading("DEPTH", matrix);
    ASSERT_EQ(depthHeading.size(), 1u);
    const AM_Rect& dh = depthHeading[0]->getBounds();
    AM_ViewControl* depthKnob = nullptr;
    for (AM_ViewControl* c : shown(matrix))
        if (dynamic_cast<AM_View_Knob*>(c) && centre(*c).x >= dh.x && centre(*c).x <= dh.x + dh.width &&
            c->getBounds().y <= centre(*target).y && c->getBounds().y + c->getBounds().height >= centre(*target).y)
            depthKnob = c;
    ASSERT_NE(depthKnob, nullptr) << "the DEPTH knob of the cutoff's row";
    EXPECT_NEAR(turnTo(depthKnob, 30.0, 0.005), 30.0, 0.005);

    // A click on the target box opens its list: the filter's settings by their names.
    GoldenPng::Image list;
    std::thread player(
        [&]
        {
            person({"sleep", "0.5"});
            list = popupShot();
            person({"key", "Escape"});
        });
    ASSERT_TRUE(moveTo(centre(*target)));
    ASSERT_TRUE(person({"click", "1"}));
    serve(3);
    player.join();
    serve(2);
    EXPECT_GT(list.width, 0) << "a click opens the destination list";
    EXPECT_TRUE(GoldenPng::matches("clap_panel_matrix_list_1x", list, kShotTolerance));
    AM_Menu::Menu menu(&vm());
    target->buildTargetMenu(menu);
    AM_Menu::Menu* filter = nullptr;
    for (const auto& item : menu.getItems())
        if (auto* sub = dynamic_cast<AM_Menu::Menu*>(item.get()); sub && sub->getText() == "FILTER") filter = sub;
    ASSERT_NE(filter, nullptr);
    std::vector<std::string> names;
    for (const auto& item : filter->getItems())
        names.push_back(item->getText());
    EXPECT_NE(std::find(names.begin(), names.end(), "CUTOFF"), names.end());

    // LFO 1's table on the LFOS page: the cutoff by its name, at the depth the knob reads.
    ASSERT_NO_FATAL_FAILURE(openPage("LFOS"));
    serve(2 * AM_View_ModulationTable::kRefreshTicks);
    AM_View_ModulationTable* table = nullptr;
    for (AM_ViewControl* heading : labelsReading("LFO 1 MODULATES"))
        for (AM_ViewControl* c : shown(heading->parentControl()))
            if (auto* t = dynamic_cast<AM_View_ModulationTable*>(c)) table = t;
    ASSERT_NE(table, nullptr) << "LFO 1 MODULATES";
    ASSERT_EQ(table->getRowCount(), 1);
    EXPECT_EQ(table->rowName(*table->rowAt(0)), "FILTER: CUTOFF");
    // The depth as the panel writes a value with its unit ("30.00 %").
    AM_View_Interface::ValueString depthText;
    vi().getParameterDisplayForValue(depthText, setting(depthKnob)->ParamID,
                                     static_cast<float>(hostValue(setting(depthKnob))), 0);
    const std::string depth = AM_ValueToString::formatValueString(depthText);
    for (const AbstractTableColumn* column : table->getColumns())
    {
        auto* d = dynamic_cast<DragFloatValueInteraction*>(column->getInteraction());
        if (!d) continue;
        EXPECT_EQ(d->valueText(0), depth) << "the table shows the slot's depth";
    }
    EXPECT_NE(depth.find("30"), std::string::npos) << depth;
    EXPECT_TRUE(paneMatches("clap_panel_lfo1_modulates", "SP Lfo 1 Modulates"));

    // The list again in the editor the host opens at twice the size: the same entries, twice
    // as large.
    const std::string targetName = target->getName();
    const std::int32_t listWidth = list.width, listHeight = list.height;
    gui(rig).destroy(p);
    x->run(rig.host, p, 20);
    ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
    rig.plugin().getHostedEditor()->editorOptions().display = clapEditorXvfb().displayName();
    ASSERT_TRUE(gui(rig).set_scale(p, 2.0));
    ASSERT_NO_FATAL_FAILURE(openAtTwiceTheSize());
    serveUntilPainted();
    serve(5);
    for (AM_ViewControl* c : shown())
        if (auto* b = dynamic_cast<AM_View_LayerSelector*>(c))
            for (std::int32_t t = 0; t < b->tabCount(); ++t)
                if (b->tabLabel(t) == "MATRIX")
                {
                    const AM_Rect& r = b->getTabRects()[static_cast<std::size_t>(t)];
                    ASSERT_TRUE(clickAt(2.0f * (r.x + r.width / 2), 2.0f * (r.y + r.height / 2)));
                }
    serve();
    AM_ViewControl* again = control(targetName.c_str());
    ASSERT_TRUE(again && again->isVisible(true));
    GoldenPng::Image twice;
    std::thread player2(
        [&]
        {
            person({"sleep", "0.5"});
            twice = popupShot();
            person({"key", "Escape"});
        });
    ASSERT_TRUE(moveTo({2.0f * centre(*again).x, 2.0f * centre(*again).y}));
    ASSERT_TRUE(person({"click", "1"}));
    serve(3);
    player2.join();
    serve(2);
    // The new editor has no recent controls yet: one row fewer.
    EXPECT_GE(twice.width, 2 * listWidth - 2);
    EXPECT_GE(twice.height, 2 * listHeight - 2 * 24);
    EXPECT_TRUE(GoldenPng::matches("clap_panel_matrix_list_2x", twice, kShotTolerance));
}

// From the init preset, by the labels only: each effect's ACTIVE switch on its section turns
// it on, and it is heard (the chorus takes the mono voice apart into left and right, the
// delay and the reverb ring on after the note); the switch reads "OFF" or "ON", and its
// picture reads "OFF" while it is off. The output LEVEL beside the OUTPUT meter sets the
// output level, and the meter moves while a note plays. The header names the init preset,
// with the previous and next presets beside.
TEST_F(ClapSoundPanelTour, EachEffectIsSwitchedOnAndHeardAndTheOutputLevelAndMeterFollow)
{
    VeraFontOnlyScope vera;
    StillClocks still;
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();

    // A fresh instance names its preset in the header, between previous and next.
    auto* name = named<AM_View_InfoDisplay>("Preset Name");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isPresetLine());
    EXPECT_EQ(name->presetLineName(), "Init");
    EXPECT_FALSE(name->showsModified()) << "nothing was edited yet";
    EXPECT_FALSE(labelsReading("PRESET").empty());
    EXPECT_FALSE(labelsReading("<").empty());
    EXPECT_FALSE(labelsReading(">").empty());

    // A phrase: a note for a third of a second, then a second of what follows it. Answers
    // the largest difference between left and right while the note sounds, and the level
    // of the last half second (the tail).
    const auto phrase = [&](double& apart, double& tail)
    {
        rig.instance->left.clear();
        rig.instance->right.clear();
        clap_test_host::EventList on, off;
        on.noteOn(0, 57, 0.9);
        off.noteOff(0, 57);
        rig.instance->process(128, &on);
        for (int b = 1; b < 125; ++b)
            rig.instance->process(128);
        rig.instance->process(128, &off);
        for (int b = 0; b < 375; ++b)
            rig.instance->process(128);
        const std::vector<float>& l = rig.instance->left;
        const std::vector<float>& r = rig.instance->right;
        apart = 0.0;
        for (std::size_t k = 0; k < 16000 && k < l.size(); ++k)
            apart = std::max(apart, static_cast<double>(std::fabs(l[k] - r[k])));
        double sum = 0.0;
        const std::size_t from = l.size() - 24000;
        for (std::size_t k = from; k < l.size(); ++k)
            sum += static_cast<double>(l[k]) * l[k];
        tail = std::sqrt(sum / 24000.0);
    };
    double apartOff = 0.0, tailOff = 0.0;
    phrase(apartOff, tailOff);
    EXPECT_LT(apartOff, 1e-6) << "the init voice is mono";
    EXPECT_LT(tailOff, 1e-4) << "the note has died away";

    ASSERT_NO_FATAL_FAILURE(openPage("EFFECTS"));
    // What a switch reads: the words shown on it.
    const auto caption = [&](AM_ViewControl* on)
    {
        std::string words;
        for (AM_ViewControl* c : shown(on))
            words += textOf(c);
        return words;
    };
    const struct
    {
        const char* heading;
        const char* module;
        const char* parameter;
        const char* veil;
    } effects[] = {{"CHORUS", "main", "#Chrs", "Chorus Off Veil"},
                   {"DELAY", "main", "#Dly", "Delay Off Veil"},
                   {"REVERB", "main", "#Rev", "Reverb Off Veil"}};
    for (const auto& e : effects)
    {
        SCOPED_TRACE(e.heading);
        AM_ViewControl* veil = control(e.veil);
        ASSERT_NE(veil, nullptr);
        EXPECT_TRUE(veil->isVisible(true)) << "the picture reads OFF while the effect is off";
        AM_ViewControl* active = controlNamed(e.heading, "ACTIVE");
        ASSERT_NE(active, nullptr);
        const AM_ParamInfo* info = setting(active);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->shortName, e.parameter);
        EXPECT_EQ(hostValue(info), 0.0) << "off in the init preset";
        EXPECT_EQ(caption(active), "OFF") << "the switch reads its state";
        ASSERT_NO_FATAL_FAILURE(clickCentre(active->getBounds()));
        EXPECT_EQ(settled(info, 1.0), 1.0) << "the switch turns the effect on";
        serve();
        EXPECT_EQ(caption(active), "ON");
        EXPECT_FALSE(veil->isVisible(true)) << "the picture shows while the effect is on";
        double apart = 0.0, tail = 0.0;
        phrase(apart, tail);
        if (std::string(e.heading) == "CHORUS")
            EXPECT_GT(apart, 100.0 * std::max(apartOff, 1e-6)) << "the chorus is heard";
        else
            EXPECT_GT(tail, 10.0 * std::max(tailOff, 1e-5)) << "the effect rings on after the note";
        // Off again, for the next one to be heard alone.
        ASSERT_NO_FATAL_FAILURE(clickCentre(active->getBounds()));
        EXPECT_EQ(settled(info, 0.0), 0.0) << "the switch turns the effect off";
        serve();
        EXPECT_EQ(caption(active), "OFF");
        EXPECT_TRUE(veil->isVisible(true));
        for (int b = 0; b < 400; ++b)
            rig.instance->process(128);
    }
    EXPECT_TRUE(name->showsModified()) << "the sound was edited since the init state";

    // The output level: named LEVEL, beside the OUTPUT meter.
    std::vector<AM_ViewControl*> levels;
    for (AM_ViewControl* output : labelsReading("OUTPUT"))
        for (AM_ViewControl* level : labelsReading("LEVEL", output->parentControl()))
            if (level->parentControl() == output->parentControl()) levels.push_back(level);
    ASSERT_EQ(levels.size(), 1u);
    AM_ViewControl* levelKnob = nullptr;
    for (AM_ViewControl* c = levels[0]->parentControl()->firstChildControl(); c; c = c->nextControl())
        if (dynamic_cast<AM_View_Knob*>(c) && c->getBounds().y > levels[0]->getBounds().y &&
            c->getBounds().x <= levels[0]->getBounds().x + levels[0]->getBounds().width / 2 &&
            c->getBounds().x + c->getBounds().width >=
                levels[0]->getBounds().x + levels[0]->getBounds().width / 2)
            levelKnob = c;
    ASSERT_NE(levelKnob, nullptr) << "a knob under LEVEL";
    const AM_ParamInfo* output = setting(levelKnob);
    ASSERT_NE(output, nullptr);
    EXPECT_STREQ(output->shortName, "CcOp");
    EXPECT_NEAR(turnTo(levelKnob, 60.0, 2.0), 60.0, 2.0);
    EXPECT_EQ(readout(levelKnob), hostText(output)) << "the value under the knob reads the host's";

    // The OUTPUT meter follows the sound.
    const AM_ParamInfo* vu = portParameter("Output Meter", AM_View_Slider::kPortFeedback);
    ASSERT_NE(vu, nullptr);
    for (int b = 0; b < 400; ++b)
        rig.instance->process(128);
    serve();
    const double rest = hostValue(vu);
    clap_test_host::EventList on;
    on.noteOn(0, 57, 0.9);
    rig.instance->process(128, &on);
    double loudest = rest;
    for (int turn = 0; turn < 40; ++turn)
    {
        serve(1);
        loudest = std::max(loudest, hostValue(vu));
    }
    EXPECT_GT(loudest, rest + 20.0) << "the OUTPUT meter moves while a note plays";
    EXPECT_NE(named<AM_View_Slider>("Output Meter"), nullptr);
}

// The browser's search mode, opened with the real pointer by the header's PRESETS button and
// the SEARCH button, at scales 1 and 2: the tag filter takes the folder tree's place below
// the DIRECTORY and SEARCH buttons, which stay whole and in sight to go back by; the first
// tag group's heading stands whole inside the filter, below them; and the overlay matches
// its golden at each scale.
TEST_F(ClapSoundPanelTour, TheBrowsersSearchModeKeepsItsButtonsAndHeadingsWholeAtScales1And2)
{
    VeraFontOnlyScope vera;
    StillClocks still;
    for (const int scale : {1, 2})
    {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const auto s = static_cast<float>(scale);
        if (scale == 1)
        {
            ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
            if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
        }
        else
        {
            // The editor the host opens at twice the size.
            gui(rig).destroy(p);
            x->run(rig.host, p, 20);
            ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
            rig.plugin().getHostedEditor()->editorOptions().display = clapEditorXvfb().displayName();
            rig.plugin().getHostedEditor()->editorOptions().dataFolder = machine.data;
            ASSERT_TRUE(gui(rig).set_scale(p, 2.0));
            ASSERT_NO_FATAL_FAILURE(openAtTwiceTheSize());
            serveUntilPainted();
            awaitFirstScan();
        }
        serve(5);
        const auto press = [&](const char* name)
        {
            AM_ViewControl* c = control(name);
            ASSERT_NE(c, nullptr) << name;
            ASSERT_TRUE(clickAt(s * centre(*c).x, s * centre(*c).y)) << name;
            serve();
        };
        ASSERT_NO_FATAL_FAILURE(press("Presets Button"));
        AM_ViewControl* browser = control("PresetBrowserOVL");
        ASSERT_TRUE(browser && browser->isVisible(false)) << "the header's button opens the browser";
        ASSERT_NO_FATAL_FAILURE(press("_SearchButton"));
        auto* filterFrame = named<AM_Layout::Stack>("_TagFilterFrameStack");
        auto* filter = named<AM_View_TagFilter>("_TagFilterView");
        ASSERT_TRUE(filterFrame && filter);
        EXPECT_TRUE(filterFrame->shown) << "the SEARCH button shows the tag filter";

        const auto within = [](const AM_Rect& inner, const AM_Rect& outer)
        {
            return inner.x >= outer.x && inner.y >= outer.y &&
                   inner.x + inner.width <= outer.x + outer.width &&
                   inner.y + inner.height <= outer.y + outer.height;
        };
        const AM_Rect& filterBounds = filter->getBounds();
        for (const char* name : {"_DirectoryButton", "_SearchButton"})
        {
            AM_ViewControl* button = control(name);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(within(button->getBounds(), browser->getBounds()))
                << name << " is cut by the overlay";
            EXPECT_LE(button->getBounds().y + button->getBounds().height, filterBounds.y)
                << name << " stands over the tag filter";
            EXPECT_TRUE(inSight(button)) << name << " is covered";
        }
        AM_View_Header* heading = nullptr;
        for (AM_ViewControl* c = filter->getContentStack() ? filter->getContentStack()->firstChildControl()
                                                           : nullptr;
             c && !heading; c = c->nextControl())
            heading = dynamic_cast<AM_View_Header*>(c);
        ASSERT_NE(heading, nullptr) << "the filter heads its first tag group";
        EXPECT_TRUE(heading->isVisible(true));
        EXPECT_TRUE(within(heading->getBounds(), filterBounds)) << "the first group's heading is cut";

        const AM_Rect b = browser->getBounds();
        const std::int32_t width = 1200 * scale, height = 790 * scale;
        const std::vector<std::uint32_t> shot = x->screenshot(editorWindow(), width, height);
        ASSERT_EQ(shot.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::vector<std::uint32_t> part;
        const int left = static_cast<int>(b.x * s), top = static_cast<int>(b.y * s);
        const int w = static_cast<int>(b.width * s), h = static_cast<int>(b.height * s);
        for (int y = top; y < top + h; ++y)
            part.insert(part.end(), shot.begin() + y * width + left, shot.begin() + y * width + left + w);
        EXPECT_TRUE(GoldenPng::matches("clap_panel_browser_search_" + std::to_string(scale) + "x",
                                       opaque(part, w, h), kShotTolerance));
    }
}
