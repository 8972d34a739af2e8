// Every pane and page of the product skin in the editor over the real engine, each shown as
// the editor shows it and then redrawn once through the editor's own drawing path (the
// tree clipped to the pane, drawn by the software renderer and put into the window, until
// the server has it), at scales 1 and 2; and the help menu's page opened from the help
// button and drawn. The editor opens on an Xvfb of its own, large enough for scale 2, with
// a copy of the bundle's data folder (skin scripts, images, fonts, locales) and a factory
// library of 400 presets, whose first bank the browser lists.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_ImageLoader.h"
#include "AM_View/Window/AM_PopupMenuWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "platform/AM_LibraryModule.h"
#include "platform/x11/AM_XcbConnection.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "tests/AM_View/EngineInterfaceRig.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/XvfbServer.cpp"

namespace
{
namespace fs = std::filesystem;

XvfbServer& server()
{
    static XvfbServer large("-screen 0 3840x2160x24");
    return large;
}

// The bundle's data folder copied beside a stand-in library file, so the preset library
// and the files the editor keeps go to a folder of the run's own.
struct DataFolder
{
    DataFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sarvo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        root = pattern;
        data = root / "SarvoPro.data";
        std::error_code error;
        fs::copy(SARVO_CLAP_DATA, data, fs::copy_options::recursive, error);
        if (error) return;
        std::ofstream(root / "SarvoPro.so") << "stand-in";
        // A factory library for the browser to list: 400 presets in eight banks.
        for (int i = 0; i < 400; ++i)
        {
            const fs::path bank = data / "Presets" / "SarvoPro" / ("Bank " + std::to_string(i % 8 + 1));
            fs::create_directories(bank, error);
            std::ofstream(bank / ("Preset " + std::to_string(i) + ".kpz"))
                << "/*@Meta\n\nBank:\n'Bank " << i % 8 + 1
                << "'\n\nAuthor:\n'Bench'\n\n*/\n#AM=SarvoPro\n#cm=PCore\nCcOp=2\n";
        }
        AM_LibraryModule::setModulePath(root / "SarvoPro.so");
        ready = fs::exists(data / "Scripts" / "SarvoPro.txt");
    }
    ~DataFolder()
    {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    fs::path root, data;
    bool ready = false;
};

DataFolder& dataFolder()
{
    static DataFolder folder;
    return folder;
}

AM_ProcessDescription description()
{
    return productProcessDescription();
}

// The engine's interface as a plug-in format's gives it to the editor: with the engine's
// process description, by which the preset lists find the product's library.
class ProductViewInterface : public EngineViewInterface
{
public:
    using EngineViewInterface::EngineViewInterface;
    void getProcessDescription(AM_ProcessDescription& out) override
    {
        if (const AM_ProcessDescription* d = engine.getProcessDescription()) out = *d;
    }
};

// The editor at one scale over the engine, its images in and its first frames painted.
struct OpenEditor
{
    explicit OpenEditor(benchmark::State& state, std::int32_t scale)
    {
        if (!server().running() || !dataFolder().ready)
        {
            state.SkipWithError(!server().running() ? "no Xvfb"
                                                    : "the bundle's data folder holds no product skin");
            return;
        }
        std::string error;
        host = AM_XcbConnection::open(server().displayName().c_str(), error);
        if (!host)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        parent = host->createWindow(0, 1200 * static_cast<std::uint32_t>(scale),
                                    790 * static_cast<std::uint32_t>(scale));
        AM_Editor::Options options;
        options.display = server().displayName();
        options.dataFolder = dataFolder().data;
        options.forceSoftware = true;
        options.dpiScale = static_cast<float>(scale);
        options.loaderTiming = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), 10};
        editor = AM_Editor::open(&viewInterface, description(), parent, options, error);
        if (!editor)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0;
             i < 20000 && (editor->window().getPaintCount() == 0 || editor->imageLoader().isRunning() ||
                           editor->imageLoader().getPasses() == 0);
             ++i)
            tick();
        if (!control("Sarvo Main"))
        {
            state.SkipWithError("the editor did not open the product skin");
            editor.reset();
            return;
        }
        // The browser lists the first bank of the library.
        ModulePresetList* presets = viewInterface.findModulePresetList("Presets");
        PresetFolder* bank = presets ? presets->folderAt(u"\\Local\\Bank 1") : nullptr;
        if (!bank)
        {
            state.SkipWithError("the editor's library holds no factory banks");
            editor.reset();
            return;
        }
        presets->showFolder(bank, true);
    }
    ~OpenEditor()
    {
        editor.reset();
        if (host) host->destroyWindow(parent);
    }
    void tick()
    {
        editor->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    AM_ViewControl* control(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(editor->viewMan().getRootControl(), name));
    }

    InstanceRecordsGuard records;
    EngagedEngine engine;
    ProductViewInterface viewInterface{engine};
    std::unique_ptr<AM_XcbConnection> host;
    std::uint32_t parent = 0;
    std::unique_ptr<AM_Editor> editor;
};

// A pane of the product skin by its name; with `layered` the pane of that name shows its
// page `layer` first. Hidden panes (and hidden panes around them) are shown as their
// buttons show them.
struct PaneCase
{
    const char* row;
    const char* pane;
    const char* layered;
    std::int32_t layer;
};

const PaneCase kPanes[] = {
    {"Header", "Header", nullptr, 0},
    {"Oscillators", "Oscillators", nullptr, 0},
    {"Filters/Filter Page", "Filters", "Filter Pages", 0},
    {"Filters/Envelope Page", "Filters", "Filter Pages", 1},
    {"Modulation", "Modulation", nullptr, 0},
    {"Modulation/Assigners", "Modulation", nullptr, 0},
    {"Mod Details/Matrix", "Mod Details", "Mod Details", 1},
    {"Effect Sections", "Effect Sections", nullptr, 0},
    {"FX Rack", "FX Scroll", nullptr, 0},
    {"Footer", "Footer", nullptr, 0},
    {"Keyboard Strip", "Keyboard Strip", nullptr, 0},
    {"LFO Pages/LFO 1", "LFO Pages", "LFO Pages", 0},
    {"LFO Pages/LFO 2", "LFO Pages", "LFO Pages", 1},
    {"Status Line", "InfoDisplay", nullptr, 0},
    {"Preset Browser", "PresetBrowserOVL", nullptr, 0},
    {"Preset Saver", "Save Button", nullptr, 0},
    {"Module Presets Pane", "Module Presets Pane", nullptr, 0},
    {"TagPane", "TagPane", nullptr, 0},
    {"Preferences Pane", "Preferences Pane", nullptr, 0},
    {"MIDI Pane", "MIDI Pane", nullptr, 0},
    {"MIDI Delete Confirm", "MIDI Delete Confirm", nullptr, 0},
    {"MidiLearnPane", "MidiLearnPane", nullptr, 0},
    {"Performance Meter", "*mpm* Back Panel", nullptr, 0},
};

void show(AM_ViewMan& vm, AM_ViewControl& pane)
{
    for (AM_ViewControl* c = &pane; c; c = c->parentControl())
    {
        if (c->isVisible(false)) continue;
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        c->notifyBoss(AM_ViewControl::kKindControl, kMsg_LayerChanged, c->getCurrentLayer(), nullptr);
        if (vm.overlayIndex(c) >= 0)
        {
            vm.removeOverlay(c);
            vm.addOverlay(c, true, 0);
        }
        c->invalidate();
    }
}

// The three modulation assigners sit side by side in the modulation row: the area they
// span.
AM_Rect assignersArea(OpenEditor& open)
{
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const char* name : {"LFO1 Assigner", "LFO2 Assigner", "Env1 Assigner"})
        if (AM_ViewControl* c = open.control(name))
        {
            const AM_Rect& b = c->getBounds();
            left = std::min(left, b.x);
            top = std::min(top, b.y);
            right = std::max(right, b.x + b.width);
            bottom = std::max(bottom, b.y + b.height);
        }
    return right > left ? AM_Rect{left, top, right - left, bottom - top} : AM_Rect{};
}

void BM_PaneRedraw(benchmark::State& state, const PaneCase& pane)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    OpenEditor open(state, scale);
    if (!open.editor) return;
    AM_ViewControl* control = open.control(pane.pane);
    AM_ViewControl* layered = pane.layered ? open.control(pane.layered) : nullptr;
    if (!control || (pane.layered && !layered))
    {
        state.SkipWithError((std::string("the product skin has no pane ") + pane.pane).c_str());
        return;
    }
    AM_Win_ViewMan& vm = open.editor->viewMan();
    show(vm, *control);
    if (layered)
    {
        layered->selectLayer(pane.layer);
        if (layered->getCurrentLayer() != pane.layer)
        {
            state.SkipWithError("the page did not show");
            return;
        }
    }
    // Lists fill, layouts settle and the frame with the pane is on screen.
    for (int i = 0; i < 30; ++i)
        open.tick();
    const AM_Rect bounds =
        std::strcmp(pane.row, "Modulation/Assigners") == 0 ? assignersArea(open) : control->getBounds();
    for (auto _ : state)
    {
        vm.draw(&bounds);
        open.editor->connection().sync();
    }
    state.counters["pixels"] =
        static_cast<double>(bounds.width * bounds.height * static_cast<float>(scale * scale));
}

// The help button's menu: the table built from the button, its page opened in a popup
// window and drawn, and closed without a choice.
void BM_HelpMenuPage(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    OpenEditor open(state, scale);
    if (!open.editor) return;
    auto* button = dynamic_cast<AM_View_Button*>(open.control("Help Button"));
    if (!button)
    {
        state.SkipWithError("the product skin has no help button");
        return;
    }
    std::int32_t rows = 0;
    open.editor->viewMan().setPopupRunner(
        [&rows](AM_PopupMenuPages&& pages)
        {
            rows = pages.pages.empty() ? 0 : static_cast<std::int32_t>(pages.pages.front().size());
            std::string reason;
            auto popup = AM_PopupMenuWindow::open(server().displayName(), std::move(pages), 100, 100, reason);
            if (popup) popup->connection().sync();
            return 0;
        });
    const AM_Rect b = button->getBounds();
    const vec2 centre{b.x + b.width / 2, b.y + b.height / 2};
    for (auto _ : state)
        button->showHelpMenu(centre, 0);
    state.counters["rows"] = rows;
}

const bool registered = []
{
    for (const PaneCase& pane : kPanes)
        benchmark::RegisterBenchmark((std::string("BM_PaneRedraw/") + pane.row).c_str(), BM_PaneRedraw, pane)
            ->ArgName("scale")
            ->Arg(1)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_HelpMenuPage", BM_HelpMenuPage)
        ->ArgName("scale")
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
