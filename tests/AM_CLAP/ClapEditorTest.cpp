// The CLAP editor: the GUI extension's answers, the editor embedded in an X window of a
// host of ours, and edits travelling from the editor to the engine and the host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>
#include <thread>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_CLAP/AM_CLAP_PresetDiscoveryProvider.h"
#include "AM_CLAP/AM_CLAP_View_Interface.h"
#include "AM_Files/AM_FileArchivePack.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/Window/AM_DX2D_ViewMan.h"
#include "AM_View/objects/AM_DialogTemplate.h"
#include "AM_View/viewman/AM_FxpProgram.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Window/AM_DialogWindow.h"
#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_FilePickerWindow.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "AM_View/Window/AM_RendererChoice.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/values/AM_View_KeyboardV2.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/tables/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/tables/AM_View_MidiLearnPane.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModMatrixRack.h"
#include "AM_View/Controls/presets/AM_View_PresetBrowser.h"
#include "AM_View/Controls/presets/AM_View_PresetInspector.h"
#include "AM_View/Controls/presets/AM_View_PresetSaver.h"
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/presets/AM_View_TagFilter.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "AM_View/Controls/modulation/AM_View_Wires.h"
#include "ClapEditorUnderX.h"
#include "ClapTestRig.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_MidiCCNames.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_LibraryModule.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "platform/x11/AM_X11DataFormats.h"
#include "platform/x11/AM_X11DropTarget.h"
#include "platform/x11/AM_XcbConnection.h"
#include "presets/SoundSets/AM_ArchiveReceiver.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/tags/AM_TagsDescription.h"
#include "support/AnsweringDialogs.h"
#include "tests/AM_Files/SoundSetFixture.h"
#include "tests/AM_View/MenuActions.h"
#include "tests/platform/x11/X11OtherProgram.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SettlingEdits.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"
#include "tools/clap_host/ClapEditorHost.h"

using namespace clap_test_host;

namespace
{
const AM_ParamInfo* continuousParameter(SarvoPro_AudioMan& engine)
{
    for (std::int32_t k = 0; k < engine.getNumParams(true); ++k)
    {
        const AM_ParamInfo* info = engine.getParamInfo(k, true);
        if (info && (info->kindLow() == kParamKind_Float || info->kindLow() == kParamKind_XYAxis) &&
            info->maxValue > info->minValue + 1.0f && !(info->flags & kParam_Locked) &&
            !(info->flags2 & (kParam2_UntrackedValue | kParam2_Mapped | kParam2_EditorDirect)))
            return info;
    }
    return nullptr;
}

std::vector<OutputEvent> paramEvents(const Instance& i)
{
    std::vector<OutputEvent> out;
    for (const OutputEvent& e : i.outputEvents)
        if (e.header.type == CLAP_EVENT_PARAM_VALUE || e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
            e.header.type == CLAP_EVENT_PARAM_GESTURE_END)
            out.push_back(e);
    return out;
}

// A view manager without a window: attaching it connects the interface, as the editor's does.
struct WindowlessViewMan : AM_ViewMan
{
    explicit WindowlessViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) {}
};
} // namespace

TEST(ClapGui, OffersEmbeddedX11Only)
{
    ClapRig rig;
    rig.create().init();
    const struct
    {
        const char* api;
        bool floating;
        bool supported;
    } cases[] = {{CLAP_WINDOW_API_X11, false, true},
                 {CLAP_WINDOW_API_X11, true, false},
                 {CLAP_WINDOW_API_WIN32, false, false},
                 {CLAP_WINDOW_API_WAYLAND, false, false},
                 {"", false, false}};
    const clap_plugin_t* p = rig.instance->get();
    for (const auto& c : cases)
    {
        EXPECT_EQ(gui(rig).is_api_supported(p, c.api, c.floating), c.supported) << c.api << " " << c.floating;
        EXPECT_EQ(gui(rig).create(p, c.api, c.floating), c.supported) << c.api << " " << c.floating;
    }
    EXPECT_FALSE(gui(rig).is_api_supported(p, nullptr, false));
    EXPECT_FALSE(gui(rig).can_resize(p));
    EXPECT_FALSE(gui(rig).set_transient(p, nullptr));
}

TEST(ClapGui, SizeAndScaleBeforeTheWindowExists)
{
    TestLogCapture log;
    ClapRig rig;
    rig.create().init();
    const clap_plugin_t* p = rig.instance->get();
    ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(gui(rig).get_size(p, &w, &h));
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(h, 790u);
    EXPECT_FALSE(gui(rig).set_scale(p, 0.0));
    EXPECT_FALSE(gui(rig).set_scale(p, -2.0));
    EXPECT_TRUE(gui(rig).set_scale(p, 1.5));
    // The size at the host's scale, the one size the editor has: the host's proposal is
    // answered with it, and the editor cannot be resized.
    EXPECT_TRUE(gui(rig).get_size(p, &w, &h));
    EXPECT_EQ(w, 1800u);
    EXPECT_EQ(h, 1185u);
    w = 300, h = 200;
    EXPECT_TRUE(gui(rig).adjust_size(p, &w, &h));
    EXPECT_EQ(w, 1800u);
    EXPECT_EQ(h, 1185u);
    EXPECT_FALSE(gui(rig).can_resize(p));
    EXPECT_TRUE(gui(rig).set_size(p, 1000, 600));
    EXPECT_TRUE(gui(rig).get_size(p, &w, &h));
    EXPECT_EQ(w, 1000u);
    // A new scale makes an earlier host size void.
    EXPECT_TRUE(gui(rig).set_scale(p, 2.0));
    EXPECT_TRUE(gui(rig).get_size(p, &w, &h));
    EXPECT_EQ(w, 2400u);
    EXPECT_EQ(h, 1580u);
    EXPECT_TRUE(gui(rig).set_scale(p, 1.0));
    EXPECT_EQ(log.countEqual("CLAP GUI lifecycle create requested=1200x790"), 1);
    EXPECT_EQ(log.countEqual("CLAP GUI lifecycle getSize result=1200x790 windowSet=0"), 1);
    // get size, and adjust size, which answers the same.
    EXPECT_EQ(log.countEqual("CLAP GUI lifecycle getSize result=1800x1185 windowSet=0"), 2);
    // A new create starts from the natural size again, and replaces the interface.
    AM_CLAP_View_Interface* first = rig.plugin().getViewInterface();
    ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
    EXPECT_NE(rig.plugin().getViewInterface(), first);
    EXPECT_TRUE(gui(rig).get_size(p, &w, &h));
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(h, 790u);
    gui(rig).destroy(p);
    EXPECT_EQ(rig.plugin().getViewInterface(), nullptr);
    EXPECT_FALSE(gui(rig).set_parent(p, nullptr)) << "no interface after destroy";
}

TEST_F(ClapEditorUnderX, OpensInTheHostsWindowShowingItsOwnRender)
{
    TestLogCapture log;
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    ASSERT_EQ(x->children(first).size(), 1u);
    const std::uint32_t child = x->children(first)[0];
    EXPECT_EQ(child, rig.plugin().getHostedEditor()->windowId());
    ASSERT_EQ(rig.host.fds.size(), 1u) << "the connection is read through the host's loop";
    EXPECT_EQ(rig.host.fds[0].fd, rig.plugin().getHostedEditor()->fileDescriptor());
    ASSERT_EQ(rig.host.timers.size(), 1u);
    EXPECT_EQ(rig.host.timers[0].periodMs,
              static_cast<std::uint32_t>(rig.plugin().getHostedEditor()->timerPeriodMs()));
    ASSERT_EQ(rig.host.resizeRequests.size(), 1u);
    EXPECT_EQ(rig.host.resizeRequests[0], std::make_pair(1200u, 790u));
    std::uint32_t width = 0, height = 0;
    gui(rig).get_size(p, &width, &height);
    EXPECT_EQ(width, 1200u);
    EXPECT_EQ(height, 790u);
    EXPECT_EQ(log.countContaining("CLAP GUI lifecycle afterInitialize bounds=1200.0x790.0"), 1);

    serveUntilPainted();
    AM_Context* context = editor().viewMan().getContext();
    ASSERT_NE(context, nullptr);
    const std::uint32_t* rendered = context->getPixels();
    ASSERT_NE(rendered, nullptr);
    const std::vector<std::uint32_t> shot = x->screenshot(child, 1200, 790);
    ASSERT_EQ(shot.size(), 1200u * 790u);
    std::int64_t differing = 0;
    for (std::size_t i = 0; i < shot.size(); ++i)
        differing += shot[i] != (rendered[i] & 0x00FFFFFFu);
    EXPECT_EQ(differing, 0);
}

// A plug-in shares the host's console: opening, serving and closing the product editor
// writes nothing to standard output or error (everything goes to the debug log), and every
// parameter line of the skin, the built-in panels' included, names a port its control has.
TEST_F(ClapEditorUnderX, TheProductEditorWritesNothingToTheHostsConsole)
{
    TestLogCapture log;
    rig.plugin().getHostedEditor()->editorOptions().dataFolder = SARVO_CLAP_DATA;
    TempFolder console;
    const std::string path = (console.path / "console.txt").string();
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = ::dup(1), err = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 1);
    ::dup2(file, 2);
    ::close(file);
    const clap_window_t w = x11Window(first);
    const bool parented = gui(rig).set_parent(p, &w);
    for (int i = 0; parented && i < 200 && editor().window().getPaintCount() == 0; ++i)
        x->run(rig.host, p, 20);
    const bool painted = parented && editor().window().getPaintCount() > 0;
    x->run(rig.host, p, 200);
    gui(rig).destroy(p);
    x->run(rig.host, p, 20);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    ASSERT_TRUE(painted) << "the editor opened and painted";
    std::ifstream written(path);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "");
    EXPECT_EQ(log.countContaining("connectParameter wrong port"), 0);
    EXPECT_EQ(log.countContaining("connectParameter no target"), 0);
}

// The product editor left open with no audio and no input: once it has settled only the
// effect pictures' scrolling noise changes, and only their areas are drawn again; with the
// noise held still (a speed of 0) nothing is drawn and the window keeps its picture.
TEST_F(ClapEditorUnderX, AnIdleEditorDrawsOnlyWhatChanges)
{
    ASSERT_NO_FATAL_FAILURE(openProductEditor());
    const std::uint32_t id = rig.plugin().getHostedEditor()->windowId();
    std::vector<AM_View_EffectDisplay*> pictures;
    std::vector<AM_ViewControl*> stack{editor().viewMan().getRootControl()};
    while (!stack.empty())
    {
        AM_ViewControl* c = stack.back();
        stack.pop_back();
        for (AM_ViewControl* k = c->firstChildControl(); k; k = k->nextControl())
            stack.push_back(k);
        if (auto* e = dynamic_cast<AM_View_EffectDisplay*>(c)) pictures.push_back(e);
    }
    ASSERT_FALSE(pictures.empty());
    x->run(rig.host, p, 1500); // images arrive, first values settle

    // Every area drawn in an idle second lies in an effect picture (one pixel around it, as
    // areas are snapped outward).
    const auto inPicture = [&](const AM_Rect& r)
    {
        for (const AM_View_EffectDisplay* e : pictures)
        {
            const AM_Rect& b = e->getBounds();
            if (r.x >= b.x - 2.0f && r.y >= b.y - 2.0f && r.x + r.width <= b.x + b.width + 2.0f &&
                r.y + r.height <= b.y + b.height + 2.0f)
                return true;
        }
        return false;
    };
    std::int64_t drawn = editor().viewMan().getDrawnAreaCount();
    std::int32_t outside = 0;
    for (int i = 0; i < 50; ++i)
    {
        for (std::int32_t k = 0; k < AM_ViewMan::kDirtyRects; ++k)
        {
            const AM_Rect& r = editor().viewMan().getDirtyRects()[k];
            if (r.width * r.height >= 1.0f && !inPicture(r)) ++outside;
        }
        x->run(rig.host, p, 20);
    }
    EXPECT_EQ(outside, 0) << "areas asked for outside the effect pictures";

    for (AM_View_EffectDisplay* e : pictures)
        e->setProperty("noiseSpeed", 0, "0");
    x->run(rig.host, p, 200);
    editor().connection().sync();
    const std::vector<std::uint32_t> before = x->screenshot(id, 1200, 790);
    drawn = editor().viewMan().getDrawnAreaCount();
    x->run(rig.host, p, 1000);
    editor().connection().sync();
    EXPECT_EQ(editor().viewMan().getDrawnAreaCount() - drawn, 0) << "areas drawn in a still second";
    EXPECT_TRUE(x->screenshot(id, 1200, 790) == before) << "the window changed";
}

TEST_F(ClapEditorUnderX, SecondParentMovesTheEditorAndDestroyLeavesNothing)
{
    clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    const std::uint32_t child = rig.plugin().getHostedEditor()->windowId();
    AM_Editor* opened = &editor();
    second = x->createWindow(1200, 790); // above the first, so the moved editor is exposed
    w.x11 = second;
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    EXPECT_EQ(&editor(), opened) << "the same editor moves";
    EXPECT_TRUE(x->children(first).empty());
    ASSERT_EQ(x->children(second).size(), 1u);
    EXPECT_EQ(x->children(second)[0], child);
    EXPECT_EQ(editor().viewMan().getParentWindow(), second);
    serveUntilPainted();

    gui(rig).destroy(p);
    x->run(rig.host, p, 20);
    EXPECT_TRUE(x->children(second).empty());
    EXPECT_TRUE(rig.host.fds.empty());
    EXPECT_TRUE(rig.host.timers.empty());
    EXPECT_FALSE(rig.plugin().getHostedEditor()->isOpen());
    EXPECT_EQ(rig.plugin().getViewInterface(), nullptr);
}

// A host's new size lays the editor out again: the frame has the window's size, the root
// view covers it, and the window shows that frame.
TEST_F(ClapEditorUnderX, SetSizeLaysTheEditorOutToTheNewSize)
{
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    for (const auto& [width, height] : {std::pair{1000u, 560u}, std::pair{1200u, 790u}})
    {
        SCOPED_TRACE(width);
        ASSERT_TRUE(gui(rig).set_size(p, width, height));
        x->run(rig.host, p, 100);
        editor().connection().sync();
        AM_Context* context = editor().viewMan().getContext();
        EXPECT_EQ(context->getPixelWidth(), static_cast<std::int32_t>(width));
        EXPECT_EQ(context->getPixelHeight(), static_cast<std::int32_t>(height));
        const AM_Rect& root = editor().viewMan().getRootControl()->getBounds();
        EXPECT_FLOAT_EQ(root.x + root.width, static_cast<float>(width));
        EXPECT_FLOAT_EQ(root.y + root.height, static_cast<float>(height));
        const std::vector<std::uint32_t> shot =
            x->screenshot(rig.plugin().getHostedEditor()->windowId(), width, height);
        ASSERT_EQ(shot.size(), std::size_t{width} * height);
        const std::uint32_t* rendered = context->getPixels();
        std::int64_t differing = 0;
        for (std::size_t i = 0; i < shot.size(); ++i)
            differing += shot[i] != (rendered[i] & 0x00FFFFFFu);
        EXPECT_EQ(differing, 0);
    }
}

// The host's scale 2 before the window exists: the editor answers, asks for and draws
// 2400 x 1580, and that frame is the whole skin, the frame at scale 1 taken up. A scale
// change while open resizes through the host.
TEST_F(ClapEditorUnderX, AtScaleTwoTheSizeReportedAskedForAndDrawnAgree)
{
    // The frame at scale 1 first.
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    const std::vector<std::uint32_t> base =
        x->screenshot(rig.plugin().getHostedEditor()->windowId(), 1200, 790);
    ASSERT_EQ(base.size(), 1200u * 790u);
    gui(rig).destroy(p);

    ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
    AM_Editor::Options& options = rig.plugin().getHostedEditor()->editorOptions();
    options.display = clapEditorXvfb().displayName();
    options.forceSoftware = true;
    options.dataFolder = data.path;
    ASSERT_TRUE(gui(rig).set_scale(p, 2.0));
    ASSERT_NO_FATAL_FAILURE(openAtTwiceTheSize());
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui(rig).get_size(p, &width, &height));
    EXPECT_EQ(width, 2400u);
    EXPECT_EQ(height, 1580u);
    serveUntilPainted();
    AM_Context* context = editor().viewMan().getContext();
    EXPECT_EQ(context->getPixelWidth(), 2400);
    EXPECT_EQ(context->getPixelHeight(), 1580);
    const std::uint32_t child = rig.plugin().getHostedEditor()->windowId();
    std::int32_t ww = 0, wh = 0;
    ASSERT_TRUE(x->windowSize(child, ww, wh));
    EXPECT_EQ(ww, 2400);
    EXPECT_EQ(wh, 1580);
    const std::vector<std::uint32_t> shot = x->screenshot(child, 2400, 1580);
    ASSERT_EQ(shot.size(), 2400u * 1580u);
    std::int64_t apart = 0;
    for (std::uint32_t y = 0; y < 1580; ++y)
        for (std::uint32_t xx = 0; xx < 2400; ++xx)
            apart += !closeColour(shot[y * 2400 + xx], base[(y / 2) * 1200 + xx / 2], 24);
    EXPECT_LT(apart, static_cast<std::int64_t>(shot.size() / 50)) << "the whole skin at twice its size";

    rig.host.resizeRequests.clear();
    ASSERT_TRUE(gui(rig).set_scale(p, 1.0));
    ASSERT_FALSE(rig.host.resizeRequests.empty());
    EXPECT_EQ(rig.host.resizeRequests.back(), std::make_pair(1200u, 790u));
    x->run(rig.host, p, 50);
    ASSERT_TRUE(x->windowSize(child, ww, wh));
    EXPECT_EQ(ww, 1200);
    EXPECT_EQ(wh, 790);
    EXPECT_EQ(editor().viewMan().getContext()->getPixelWidth(), 1200);
}

// The size step the user chose for this instance (150 %) is in the size answered before
// the window exists as it is in the window that opens.
TEST_F(ClapEditorUnderX, TheInstancesOwnSizeStepIsInTheSizeAnsweredBeforeTheWindowExists)
{
    SarvoPro_AudioMan* engine = rig.plugin().getEngine();
    ASSERT_NE(engine, nullptr);
    const AM_ParamInfo* chosen = engine->findParameter("PCore", "GScSet");
    const AM_ParamInfo* offset = engine->findParameter("PCore", "GScale");
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(offset, nullptr);
    engine->setParameterValue(chosen->ParamID, 1.0f, false);
    engine->setParameterValue(offset->ParamID, 5.0f, false);
    ASSERT_NO_FATAL_FAILURE(openAtItsSize(1800u, 1185u));
    std::int32_t ww = 0, wh = 0;
    ASSERT_TRUE(x->windowSize(rig.plugin().getHostedEditor()->windowId(), ww, wh));
    EXPECT_EQ(ww, 1800);
    EXPECT_EQ(wh, 1185);
    EXPECT_EQ(editor().viewMan().getContext()->getPixelWidth(), 1800);
}

// Without a host scale the desktop's decides: at Xft.dpi 192 the editor answers, opens
// at and draws 2400 x 1580.
TEST_F(ClapEditorUnderX, WithoutAHostScaleTheDesktopDpiSetsTheSize)
{
    std::string error;
    const std::unique_ptr<AM_XcbConnection> desktop =
        AM_XcbConnection::open(clapEditorXvfb().displayName().c_str(), error);
    ASSERT_TRUE(desktop) << error;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(desktop->raw())).data->root;
    const auto setResources = [&](const std::string& text)
    {
        xcb_change_property(desktop->raw(), XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(text.size()), text.data());
        desktop->sync();
    };
    setResources("Xft.dpi:\t192\n");
    rig.plugin().getHostedEditor()->editorOptions().dataFolder = SARVO_CLAP_DATA;
    ASSERT_NO_FATAL_FAILURE(openAtTwiceTheSize());
    setResources("");
    EXPECT_EQ(editor().viewMan().getContext()->getPixelWidth(), 2400);
    std::int32_t ww = 0, wh = 0;
    ASSERT_TRUE(x->windowSize(rig.plugin().getHostedEditor()->windowId(), ww, wh));
    EXPECT_EQ(ww, 2400);
    EXPECT_EQ(wh, 1580);
}

TEST_F(ClapEditorUnderX, ScaleGivenFirstStartsTheViewManagerWithIt)
{
    ASSERT_TRUE(gui(rig).set_scale(p, 1.5));
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    EXPECT_FLOAT_EQ(editor().viewMan().getDpiScale(), 1.5f);
    ASSERT_TRUE(gui(rig).set_scale(p, 2.0));
    EXPECT_FLOAT_EQ(editor().viewMan().getDpiScale(), 2.0f);
}

// The product skin from the data folder beside the built bundle, through each renderer: the
// host's screenshot is that renderer's own frame, the panes show the skin's colours, and the
// device-drawn renderers agree with the software one within Cairo's rounding of edges.
TEST_F(ClapEditorUnderX, EachRendererDrawsTheProductSkin)
{
    using namespace AM_RendererChoice;
    // The effect pictures' noise stands after its first step, so the window can show the very
    // frame the renderer holds.
    struct StillEffectClock
    {
        StillEffectClock()
        {
            AM_View_EffectDisplay::clockForTesting = []
            { return std::chrono::steady_clock::time_point(std::chrono::hours(1)); };
        }
        ~StillEffectClock() { AM_View_EffectDisplay::clockForTesting = nullptr; }
    } stillClock;
    gui(rig).destroy(p);
    std::vector<std::vector<std::uint32_t>> frames;
    for (const std::int32_t renderer : {kSoftware, kHybrid, kNative})
    {
        SCOPED_TRACE(requestedName(renderer));
        TestLogCapture log;
        ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
        AM_Editor::Options& options = rig.plugin().getHostedEditor()->editorOptions();
        options.display = clapEditorXvfb().displayName();
        options.forceSoftware = false;
        options.renderer = renderer;
        options.dataFolder = SARVO_CLAP_DATA;
        const clap_window_t w = x11Window(first);
        ASSERT_TRUE(gui(rig).set_parent(p, &w));
        auto* device = dynamic_cast<AM_DX2D_ViewMan*>(&editor().viewMan());
        EXPECT_EQ(device == nullptr, renderer == kSoftware);
        EXPECT_EQ(device && device->isNative(), renderer == kNative);
        serveUntilPainted();

        const std::uint32_t child = rig.plugin().getHostedEditor()->windowId();
        std::vector<std::uint32_t> shot = x->screenshot(child, 1200, 790);
        ASSERT_EQ(shot.size(), 1200u * 790u);
        if (renderer == kSoftware)
        {
            // The device-drawn renderers keep their frame in device bitmaps; the software
            // one's pixel map is what the window must show. A loaded machine may take more
            // than a few host-loop turns to show the whole first frame.
            const std::uint32_t* rendered = editor().viewMan().getContext()->getPixels();
            ASSERT_NE(rendered, nullptr);
            std::int64_t differing = 0;
            for (int turn = 0; turn < 40; ++turn)
            {
                differing = 0;
                for (std::size_t i = 0; i < shot.size(); ++i)
                    differing += shot[i] != (rendered[i] & 0x00FFFFFFu);
                if (differing == 0) break;
                x->run(rig.host, p, 50);
                editor().connection().sync();
                shot = x->screenshot(child, 1200, 790);
            }
            EXPECT_EQ(differing, 0) << "the window shows another frame than the renderer drew";
        }
        EXPECT_EQ(log.countContaining("needs a software context"), 0)
            << "every renderer draws the skin's images";

        // Inside the first oscillator's and the mixer's sections, away from their names, and
        // on the sound panel's ground right of the ring modulator's.
        const struct
        {
            int x, y;
            std::uint32_t rgb;
        } probes[] = {{245, 150, 0x262d37u}, {525, 300, 0x262d37u}, {950, 320, 0x1c2128u}};
        for (const auto& probe : probes)
            EXPECT_TRUE(closeColour(shot[probe.y * 1200 + probe.x], probe.rgb, 8))
                << std::hex << shot[probe.y * 1200 + probe.x] << " at " << std::dec << probe.x << ","
                << probe.y;
        frames.push_back(shot);
        gui(rig).destroy(p);
    }
    ASSERT_EQ(frames.size(), 3u);
    // Region by region as the skin script says, and the same on every renderer: the
    // header's graded fill (its top stop 3e4c5f, one pixel in), its 1-pixel border in
    // 0b0d10, the grain at the window's left and right edges and between the panes.
    const struct
    {
        const char* region;
        int x, y;
        std::uint32_t rgb; // 0: only the renderers' agreement counts
    } regions[] = {{"header top", 600, 1, 0x3d4b5eu},
                   {"header bottom", 600, 58, 0x20272fu},
                   {"header border", 600, 0, 0x0b0d10u},
                   {"header border", 600, 59, 0x0b0d10u},
                   {"left edge", 2, 300, 0},
                   {"left edge", 5, 200, 0},
                   {"right edge", 1197, 300, 0},
                   {"right edge", 1194, 500, 0},
                   {"between panes", 600, 365, 0},
                   {"between panes", 600, 265, 0}};
    for (const auto& region : regions)
        for (std::size_t r = 0; r < frames.size(); ++r)
        {
            const std::uint32_t got = frames[r][region.y * 1200 + region.x];
            const std::uint32_t want = region.rgb ? region.rgb : frames[0][region.y * 1200 + region.x];
            EXPECT_TRUE(closeColour(got, want, 4))
                << region.region << " at " << region.x << "," << region.y << ": " << std::hex << got
                << " against " << want << " (" << requestedName(static_cast<std::int32_t>(r)) << ")";
        }
    // The opening view names each of its settings and shows its value: the renderers' glyph
    // edges differ, so the frames may differ in up to a fortieth of their pixels.
    for (std::size_t r = 1; r < frames.size(); ++r)
    {
        std::int64_t apart = 0;
        for (std::size_t i = 0; i < frames[0].size(); ++i)
            apart += !closeColour(frames[r][i], frames[0][i], 24);
        EXPECT_LT(apart, static_cast<std::int64_t>(frames[0].size() / 40))
            << requestedName(static_cast<std::int32_t>(r)) << " against the software renderer";
    }
}

// A person moves the first mixer slider down to its end and back up with the real pointer:
// the value display beside it shows each new value on its own, as the same frame drawn afresh
// shows it (no digits of the old value left around the new one).
TEST_F(ClapEditorUnderX, AValueDisplayRedrawsItsWholeBoxWhenASliderMoves)
{
    ASSERT_NO_FATAL_FAILURE(openMainViewFixture(false));
    const std::string display = clapEditorXvfb().displayName();
    if (!xtestPerson(display, {"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    AM_ViewControl* root = editor().viewMan().getRootControl();
    auto* slider = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, "Mix Osc1"));
    auto* value = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, "Mix Osc1 Value"));
    ASSERT_TRUE(slider && value);
    const std::uint32_t id = rig.plugin().getHostedEditor()->windowId();
    const std::string window = std::to_string(id);
    const auto serve = [&](int turns)
    {
        for (int i = 0; i < turns; ++i)
            x->run(rig.host, p, 20);
        editor().connection().sync();
    };
    // The display's box and the band to its right, where a longer text would reach.
    const AM_Rect& v = value->getBounds();
    const auto box = [&]
    {
        const std::vector<std::uint32_t> shot = x->screenshot(id, 1200, 790);
        std::vector<std::uint32_t> part;
        for (int py = static_cast<int>(v.y); py < static_cast<int>(v.y + v.height); ++py)
            for (int px = static_cast<int>(v.x) - 4; px < static_cast<int>(v.x + v.width) + 24; ++px)
                part.push_back(shot.at(static_cast<std::size_t>(py) * 1200 + static_cast<std::size_t>(px)));
        return part;
    };
    const AM_Rect& b = slider->getBounds();
    const auto sx = static_cast<int>(b.x + b.width / 2);
    ASSERT_TRUE(xtestPerson(
        display, {"mousemove", "--window", window, std::to_string(sx), std::to_string(static_cast<int>(b.y + 10))}));
    serve(2);
    ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
    serve(2);
    // Down to its end ("-100.00"), then back up by a fifth ("-80.00").
    for (const int dy : {30, 30, 40, -20, -20})
    {
        ASSERT_TRUE(xtestPerson(display, {"mousemove_relative", "--", "0", std::to_string(dy)}));
        serve(4);
        const std::vector<std::uint32_t> shown = box();
        editor().viewMan().invalidateAll();
        serve(4);
        EXPECT_EQ(shown, box()) << "after a move by " << dy;
    }
    ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
    serve(2);
}

// A person drags the mixer's first slider with the real pointer, then presses Control+Z on
// the real keyboard with the pointer over the editor: the engine's value is back; Control+
// Shift+Z gives the change again.
TEST_F(ClapEditorUnderX, TheRealControlZUndoesADragAndControlShiftZRedoesIt)
{
    ASSERT_NO_FATAL_FAILURE(openMainViewFixture(false));
    const std::string display = clapEditorXvfb().displayName();
    if (!xtestPerson(display, {"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    auto* slider =
        dynamic_cast<AM_ViewControl*>(findGuiObjectByName(editor().viewMan().getRootControl(), "Mix Osc1"));
    ASSERT_NE(slider, nullptr);
    const AM_ParameterPort* port = slider->getPort(0);
    ASSERT_TRUE(port && port->parameter >= 0);
    const auto value = [&] { return rig.engine().getParameterValue(port->parameter, false); };
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    const auto serve = [&]
    {
        for (int i = 0; i < 4; ++i)
        {
            x->run(rig.host, p, 20);
            rig.instance->process(128);
        }
    };
    const float before = value();
    const AM_Rect& b = slider->getBounds();
    const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
    ASSERT_TRUE(xtestPerson(display, {"mousemove", "--window", window, std::to_string(static_cast<int>(b.x + 12)),
                                      std::to_string(static_cast<int>(b.y + 50))}));
    serve();
    ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
    serve();
    ASSERT_TRUE(xtestPerson(display, {"mousemove_relative", "--", "0", "20"}));
    serve();
    ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
    serve();
    const float dragged = value();
    ASSERT_NE(dragged, before);
    ASSERT_TRUE(xtestPerson(display, {"key", "ctrl+z"}));
    serve();
    EXPECT_FLOAT_EQ(value(), before) << "Control+Z";
    ASSERT_TRUE(xtestPerson(display, {"key", "ctrl+shift+z"}));
    serve();
    EXPECT_FLOAT_EQ(value(), dragged) << "Control+Shift+Z";
}

// A person drags the product skin's volume knob 40 pixels up with the real pointer (the
// server's test extension moves it, as the knob's hidden-pointer drag reads it): the engine
// takes the knob's new value, and the host sees one gesture around it.
TEST_F(ClapEditorUnderX, AnXTestDragOnAKnobReachesTheEngineInOneGesture)
{
    ASSERT_NO_FATAL_FAILURE(openMainViewFixture());
    if (IsSkipped()) return;
    const std::string display = clapEditorXvfb().displayName();
    auto* knob = skinControl<AM_View_Knob>("Amp Volume");
    ASSERT_NE(knob, nullptr);
    const AM_ParameterPort* port = knob->getPort(0);
    ASSERT_TRUE(port && port->parameter >= 0);
    const AM_ParamInfo* info = rig.engine().getParamInfo(port->parameter, false);
    ASSERT_NE(info, nullptr);
    const float before = rig.engine().getParameterValue(port->parameter, false);
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    rig.instance->outputEvents.clear();

    const AM_Rect& b = knob->getBounds();
    const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
    const auto kx = static_cast<int>(b.x + b.width / 2), ky = static_cast<int>(b.y + b.height / 2);
    const auto serve = [&] { x->run(rig.host, p, 30); };
    ASSERT_TRUE(
        xtestPerson(display, {"mousemove", "--window", window, std::to_string(kx), std::to_string(ky)}));
    serve();
    ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
    serve();
    // As a hand moves: many small steps.
    for (int up = 0; up < 40; up += 4)
    {
        ASSERT_TRUE(xtestPerson(display, {"mousemove_relative", "--", "0", "-4"}));
        serve();
    }
    ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
    for (int i = 0; i < 5; ++i)
    {
        serve();
        rig.instance->process(128);
    }
    const float after = rig.engine().getParameterValue(port->parameter, false);
    EXPECT_GT(after, before) << info->longName;
    // 40 pixels of an unskewed knob are a fifth of its range (20 of 0 … 100).
    EXPECT_NEAR((after - before) / (info->maxValue - info->minValue), 0.2f, 0.01f)
        << info->longName << " " << before << " -> " << after;
    EXPECT_NEAR(after, knob->value, 1e-3f * (info->maxValue - info->minValue));
    int begins = 0, ends = 0;
    for (const OutputEvent& e : paramEvents(*rig.instance))
    {
        begins += e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
        ends += e.header.type == CLAP_EVENT_PARAM_GESTURE_END;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

// The host learns which of its parameters the pointer is over: the knob's host id when the
// pointer enters it, nothing more while it moves on the knob, no parameter when it leaves.
TEST_F(ClapEditorUnderX, ThePointerOverAKnobTellsTheHostItsParameter)
{
    ASSERT_NO_FATAL_FAILURE(openMainViewFixture());
    if (IsSkipped()) return;
    auto* knob = skinControl<AM_View_Knob>("Amp Volume");
    ASSERT_NE(knob, nullptr);
    const std::string display = clapEditorXvfb().displayName();
    const AM_ParamInfo* info = rig.engine().getParamInfo(knob->getPort(0)->parameter, false);
    ASSERT_TRUE(info && info->hostIndex >= 0);
    ASSERT_NE(info->hostIndex, info->ParamID) << "the host's id, not the engine's, is told";

    const AM_Rect& b = knob->getBounds();
    const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
    const auto moveTo = [&](int px, int py)
    {
        ASSERT_TRUE(
            xtestPerson(display, {"mousemove", "--window", window, std::to_string(px), std::to_string(py)}));
        x->run(rig.host, p, 30);
    };
    const int kx = static_cast<int>(b.x + b.width / 2), ky = static_cast<int>(b.y + b.height / 2);
    rig.host.hoveredParams.clear();
    moveTo(kx, ky);
    moveTo(kx + 1, ky + 1);
    const auto id = static_cast<clap_id>(info->hostIndex);
    EXPECT_EQ(rig.host.hoveredParams, (std::vector<clap_id>{id}));
    moveTo(2, 2);
    EXPECT_EQ(rig.host.hoveredParams, (std::vector<clap_id>{id, CLAP_INVALID_ID}));
    moveTo(kx, ky);
    EXPECT_EQ(rig.host.hoveredParams, (std::vector<clap_id>{id, CLAP_INVALID_ID, id}));
}

// A machine where the product is installed: the MIDI assignment file lives in the
// support folder beside the data, the user's files below a home of the test's own.
namespace fs = std::filesystem;
struct LearnMachine : PluginMachine
{
    fs::path data = lib / "SarvoPro.data";
    LearnMachine()
    {
        fs::create_directories(data / "Support");
        // The learn tests click the knobs of the product's earlier main view, a fixture.
        installSkinFixture(data, "MainViewFixtureSkin.txt");
        linkBundleData(data);
        install();
    }
};

class ClapLearnUnderX : public ClapEditorUnderX
{
protected:
    // Opens the editor over the machine's data in the host's window and waits for its first
    // frame; false when xdotool cannot stand in for the person.
    bool openForAPerson()
    {
        rig.plugin().getHostedEditor()->editorOptions().dataFolder = machine.data;
        const clap_window_t w = x11Window(first);
        EXPECT_TRUE(gui(rig).set_parent(p, &w));
        serveUntilPainted();
        return xtestPerson(clapEditorXvfb().displayName(), {"mousemove", "1", "1"});
    }
    LearnMachine machine; // made before the plug-in starts in SetUp
};

// The assignment of the editor's map for the parameter, if any.
std::optional<AM_MIDIAssign::Assignment> editorAssignment(AM_ViewMan& vm, std::int32_t parameter)
{
    AM_PreferencesView* view = vm.getSharedPreferenceView();
    AM_MIDIAssign* map = view ? view->midiAssign() : nullptr;
    if (!map) return std::nullopt;
    const std::lock_guard<std::mutex> hold(map->mutex);
    for (std::int32_t i = 0; i < map->assignmentCount; ++i)
        if (map->assignments[i].parameter == parameter) return map->assignments[i];
    return std::nullopt;
}

// With the learn pane shown, a person clicks the resonance knob: a learn starts for its
// parameter, controller 74 from the host binds it, the editor's map follows and the knob
// fills its ring; a double click unlearns, a
// click on empty space cancels a learn, and a second instance's change reaches this editor within 25 ticks of
// the pane.
TEST_F(ClapLearnUnderX, TheLearnPaneLearnsByClickUnlearnsByDoubleClickAndFollowsOtherInstances)
{
    if (!openForAPerson()) GTEST_SKIP() << "xdotool could not run";
    const std::string display = clapEditorXvfb().displayName();
    AM_ViewMan& vm = editor().viewMan();
    auto* pane =
        dynamic_cast<AM_View_MidiLearnPane*>(findGuiObjectByName(vm.getRootControl(), "MidiLearnPane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->isVisible(false)) << "the overlay waits until it is asked for";
    auto* knob = dynamic_cast<AM_View_Knob*>(findGuiObjectByName(vm.getRootControl(), "Filter Res"));
    ASSERT_NE(knob, nullptr);
    const std::int32_t id = knob->getPort(0)->parameter;
    ASSERT_GE(id, 0);
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();

    const auto serve = [&] { x->run(rig.host, p, 30); };
    const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
    const auto moveTo = [&](float px, float py)
    {
        return xtestPerson(display, {"mousemove", "--window", window, std::to_string(static_cast<int>(px)),
                                     std::to_string(static_cast<int>(py))});
    };
    const AM_Rect& b = knob->getBounds();
    const float kx = b.x + b.width / 2, ky = b.y + b.height / 2;
    // Until the map holds (or loses) the parameter, the engine and the editor are served.
    const auto waitFor = [&](bool assigned)
    {
        for (int i = 0; i < 100 && editorAssignment(vm, id).has_value() != assigned; ++i)
        {
            serve();
            rig.instance->process(128);
        }
        return editorAssignment(vm, id).has_value() == assigned;
    };

    // The header's "MIDI LEARN" opens the overlay.
    const auto clickOn = [&](const char* name)
    {
        auto* control = findGuiObjectByName(vm.getRootControl(), name);
        const AM_Rect& r = dynamic_cast<AM_ViewControl*>(control)->getBounds();
        if (!moveTo(r.x + r.width / 2, r.y + r.height / 2)) return false;
        serve();
        return xtestPerson(display, {"click", "1"});
    };
    ASSERT_TRUE(clickOn("MIDI Learn Button"));
    serve();
    serve();
    ASSERT_TRUE(pane->isVisible(false));
    EXPECT_NE(std::find(pane->getLearnables().begin(), pane->getLearnables().end(), knob),
              pane->getLearnables().end())
        << "the knob lies beneath the pane";

    ASSERT_TRUE(moveTo(kx, ky));
    serve();
    ASSERT_TRUE(xtestPerson(display, {"click", "1"}));
    serve();
    EXPECT_TRUE(vm.isSelectedId(id)) << "the click starts a learn for the knob's parameter";
    EXPECT_FALSE(editorAssignment(vm, id).has_value());

    EventList cc;
    cc.midi(0, 0xB0, 74, 100);
    rig.instance->process(128, &cc);
    ASSERT_TRUE(waitFor(true)) << "the learned controller reaches the editor's map";
    const auto learned = editorAssignment(vm, id);
    EXPECT_EQ(learned->controller, 74);
    EXPECT_EQ(learned->channel, 1);

    // The knob's ring is filled while it is assigned: the middle of the knob is greener
    // than once the assignment is gone.
    const std::uint32_t child = rig.plugin().getHostedEditor()->windowId();
    const auto greenness = [&]
    {
        for (int i = 0; i < 3; ++i)
            serve();
        const std::vector<std::uint32_t> shot = x->screenshot(child, 1200, 790);
        std::int64_t sum = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
            {
                const std::uint32_t c =
                    shot.empty() ? 0
                                 : shot[static_cast<std::size_t>((static_cast<int>(ky) + dy) * 1200 +
                                                                 static_cast<int>(kx) + dx)];
                sum += static_cast<std::int64_t>((c >> 8) & 0xFFu) -
                       (static_cast<std::int64_t>((c >> 16) & 0xFFu) + (c & 0xFFu)) / 2;
            }
        return sum;
    };
    const std::int64_t assignedGreen = greenness();

    ASSERT_TRUE(xtestPerson(display, {"click", "--repeat", "2", "--delay", "60", "1"}));
    serve();
    EXPECT_TRUE(waitFor(false)) << "the double click unlearns";
    EXPECT_GT(assignedGreen, greenness()) << "the filled ring went with the assignment";
    EXPECT_FALSE(vm.isSelectedId(id));

    // A click on the knob starts a learn again, one on the empty header cancels it. The
    // pause keeps the click from joining the double click before it.
    for (int i = 0; i < 25; ++i)
        serve();
    ASSERT_TRUE(xtestPerson(display, {"click", "1"}));
    serve();
    ASSERT_TRUE(vm.isSelectedId(id));
    ASSERT_TRUE(moveTo(600.0f, 8.0f));
    serve();
    ASSERT_TRUE(xtestPerson(display, {"click", "1"}));
    serve();
    EXPECT_FALSE(vm.isSelectedId(id)) << "a click on empty space cancels the learn";
    EXPECT_TRUE(pane->isVisible(false));

    // A second instance learns controller 21 for the same parameter and writes the file.
    clap_test_host::Instance second(rig.library, rig.host, kSarvoClapId);
    ASSERT_TRUE(second.init());
    ASSERT_TRUE(second.activate(48000.0, 1, 128));
    second.startProcessing();
    SarvoPro_AudioMan& other = *AM_CLAP_Plugin::from(second.get())->getEngine();
    other.startMidiLearn(id);
    EventList cc21;
    cc21.midi(0, 0xB0, 21, 10);
    second.process(128, &cc21);
    const std::uint32_t written = AM_MIDIAssign::writeCounter();
    other.saveMidiSettings();
    ASSERT_NE(AM_MIDIAssign::writeCounter(), written) << "the second instance wrote the file";
    // Its message goes to its own editor (it has none); this pane polls the counter.
    EXPECT_FALSE(editorAssignment(vm, id).has_value());
    for (int tick = 0; tick < AM_View_MidiLearnPane::kPollTicks; ++tick)
        pane->timerTick();
    const auto fromOther = editorAssignment(vm, id);
    ASSERT_TRUE(fromOther.has_value()) << "reloaded within 25 ticks";
    EXPECT_EQ(fromOther->controller, 21);
    second.stopProcessing();
    second.deactivate();

    // The overlay's own "DONE" closes it where the header's button opened it.
    for (int i = 0; i < 25; ++i)
        serve();
    ASSERT_TRUE(clickOn("Learn Done Button"));
    serve();
    EXPECT_FALSE(pane->isVisible(false));
}

// The open editor shows the values the engine changed itself: the host's automation and a
// learned controller move the resonance knob within a few editor ticks, while a value the
// editor set and the engine has not taken yet stays on the knob.
TEST_F(ClapLearnUnderX, TheOpenEditorShowsValuesTheEngineChangedItself)
{
    openForAPerson();
    auto* knob =
        dynamic_cast<AM_View_Knob*>(findGuiObjectByName(editor().viewMan().getRootControl(), "Filter Res"));
    ASSERT_NE(knob, nullptr);
    const AM_ParamInfo* res = rig.engine().getParamInfo(knob->getPort(0)->parameter, false);
    ASSERT_TRUE(res && res->hostIndex >= 0);
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    const auto blocks = [&](EventList* events)
    {
        rig.instance->process(128, events);
        for (int i = 0; i < 5; ++i)
            x->run(rig.host, p, 20);
    };
    const float low = res->minValue + 0.25f * (res->maxValue - res->minValue);
    const struct
    {
        const char* road;
        std::function<void(EventList&)> send;
        float shown;
    } cases[] = {
        {"the host's automation",
         [&](EventList& e) { e.paramValue(0, static_cast<clap_id>(res->hostIndex), low); }, low},
        {"a learned controller", [&](EventList& e) { e.midi(0, 0xB0, 74, 127); }, res->maxValue},
    };
    rig.engine().startMidiLearn(res->ParamID);
    EventList learn;
    learn.midi(0, 0xB0, 74, 0);
    blocks(&learn);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.road);
        EventList events;
        c.send(events);
        blocks(&events);
        EXPECT_NEAR(rig.engine().getParameterValue(res->ParamID, false), c.shown, 1e-3f);
        EXPECT_NEAR(knob->value, c.shown, 1e-3f) << "the knob shows the engine's value";
    }

    // The editor's own value, not yet told to the host, is not replaced by the engine's.
    const float mine = res->minValue;
    rig.plugin().getViewInterface()->view_setParameter(res->ParamID, &mine);
    knob->value = mine;
    for (int i = 0; i < 5; ++i)
        x->run(rig.host, p, 20);
    EXPECT_TRUE(rig.plugin().getViewInterface()->hasPendingValue(res->ParamID)) << "not told yet";
    EXPECT_NEAR(knob->value, mine, 1e-3f);
    blocks(nullptr);
    EXPECT_NEAR(rig.engine().getParameterValue(res->ParamID, false), mine, 1e-3f);
    EXPECT_NEAR(knob->value, mine, 1e-3f);

    // The process's later editors start without the learned controller.
    editor().viewMan().clearAllMidiAssigns();
    for (int i = 0; i < 100 && editorAssignment(editor().viewMan(), res->ParamID); ++i)
        blocks(nullptr);
    EXPECT_FALSE(editorAssignment(editor().viewMan(), res->ParamID));
}

// A parameter whose change sets others with it (the randomize trigger) has every control
// read its value again at once: a knob that showed something else shows the engine's value.
// A selector whose allowed values are mapped shares that bit in the other flag word and asks
// for nothing of the kind.
TEST_F(ClapLearnUnderX, AChangeThatSetsOthersHasEveryControlReadItsValueAgain)
{
    openForAPerson();
    auto* knob =
        dynamic_cast<AM_View_Knob*>(findGuiObjectByName(editor().viewMan().getRootControl(), "Filter Res"));
    ASSERT_NE(knob, nullptr);
    const std::int32_t res = knob->getPort(0)->parameter;
    AM_View_Interface& vi = *rig.plugin().getViewInterface();
    const AM_ParamInfo* randomize = vi.findParameter("main", "RnDmB");
    ASSERT_NE(randomize, nullptr);
    ASSERT_TRUE(randomize->flags & kParam_ChangesOthers);
    const float off = -12345.0f;
    knob->value = off;
    const float zero = 0.0f;
    vi.view_setParameter(randomize->ParamID, &zero);
    EXPECT_NEAR(knob->value, vi.fetchParameterValue(res, false), 1e-3f) << "read again at once";

    const AM_ParamInfo* mapped = nullptr;
    for (std::int32_t k = 0; k < vi.getNumParameters() && !mapped; ++k)
        if (const AM_ParamInfo* q = vi.getParamInfo(k, false);
            q && (q->flags2 & kParam2_Mapped) && !(q->flags & kParam_ChangesOthers) && q->kindLow() == kParamKind_Int)
            mapped = q;
    ASSERT_NE(mapped, nullptr);
    knob->value = off;
    const float value = vi.fetchParameterValue(mapped->ParamID, false);
    vi.view_setParameter(mapped->ParamID, &value);
    EXPECT_EQ(knob->value, off) << "a mapped selector leaves the other controls alone";
}

// In the product skin under our host: the status line is there, "MIDI" opens the
// assignment page, "Delete All" opens its question and "CANCEL" closes it, the page's
// defaults button stores the remote controls' choices, and "INIT" loads the init state in
// one undo step only once its question is answered OK.
TEST_F(ClapLearnUnderX, TheMidiPageTheStatusLineAndInitWorkThroughTheirButtons)
{
    if (!openForAPerson()) GTEST_SKIP() << "xdotool could not run";
    const std::string display = clapEditorXvfb().displayName();
    AM_ViewMan& vm = editor().viewMan();
    const auto control = [&](const char* name)
    { return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getRootControl(), name)); };
    ASSERT_NE(control("InfoDisplay"), nullptr);
    EXPECT_TRUE(control("InfoDisplay")->isVisible(false));
    AM_ViewControl* page = control("MIDI Pane");
    AM_ViewControl* question = control("MIDI Delete Confirm");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(page->isVisible(false));

    const auto serve = [&] { x->run(rig.host, p, 30); };
    const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
    const auto clickAtPoint = [&](float px, float py)
    {
        if (!xtestPerson(display, {"mousemove", "--window", window, std::to_string(static_cast<int>(px)),
                                   std::to_string(static_cast<int>(py))}))
            return false;
        serve();
        const bool clicked = xtestPerson(display, {"click", "1"});
        for (int i = 0; i < 3; ++i)
            serve();
        return clicked;
    };
    const auto clickOn = [&](const char* name)
    {
        const AM_Rect& r = control(name)->getBounds();
        return clickAtPoint(r.x + r.width / 2, r.y + r.height / 2);
    };

    ASSERT_TRUE(clickOn("MIDI Page Button"));
    ASSERT_TRUE(page->isVisible(false)) << "the button opens the MIDI page";
    ASSERT_TRUE(control("MidiAssignMenu")->isVisible(false));

    // The table's "Delete All" asks only while there are rows: one is added first.
    AM_MIDIAssign* map = vm.getSharedPreferenceView()->midiAssign();
    ASSERT_NE(map, nullptr);
    {
        const std::lock_guard<std::mutex> hold(map->mutex);
        map->assignments[0] = AM_MIDIAssign::Assignment{1, 20, 0, 1, 0, 2, {}, 0};
        map->assignmentCount = 1;
    }
    auto* table = dynamic_cast<AM_View_MidiAssignMenu*>(control("MidiAssignMenu"));
    ASSERT_NE(table, nullptr);
    table->deleteAllMidiAssigns();
    serve();
    EXPECT_TRUE(question->isVisible(false)) << "the question opens over the table";
    ASSERT_TRUE(clickOn("MIDI Delete No"));
    EXPECT_FALSE(question->isVisible(false)) << "CANCEL closes it";
    EXPECT_EQ(map->assignmentCount, 1) << "and deletes nothing";

    vm.setPreference("AudioPrefs", "Control A Default", "not a controller", 0, 3, false);
    const AM_ParamInfo* controlA = vm.getViewInterface()->findParameter("PCore", "CtrlA");
    ASSERT_NE(controlA, nullptr);
    const auto choice =
        static_cast<std::size_t>(vm.getViewInterface()->getParameterValue(controlA->ParamID, false));
    ASSERT_LT(choice, midiCCChoiceListConst().size());
    ASSERT_TRUE(clickOn("Control Defaults Button"));
    EXPECT_EQ(vm.getPreference("AudioPrefs", "Control A Default", 0).value_or(""),
              midiCCChoiceListConst()[choice].text.data())
        << "the button stores Control A's controller as its default";
    ASSERT_TRUE(clickOn("MIDI Close Button"));
    EXPECT_FALSE(page->isVisible(false));

    const std::int32_t steps = vm.getUndoHistory().stepCount();
    {
        AnsweringDialogs boxes("Cancel");
        ASSERT_TRUE(clickOn("Init Button"));
        EXPECT_EQ(boxes.titles, (std::vector<std::string>{"Load Init Preset?"}));
        EXPECT_EQ(vm.getUndoHistory().stepCount(), steps) << "Cancel changes nothing";
        for (int i = 0; i < 5; ++i)
            serve();
        EXPECT_FALSE(dynamic_cast<AM_View_Button*>(control("Init Button"))->isOn())
            << "INIT is lit only while pressed";
    }
    {
        AnsweringDialogs boxes("OK");
        for (int i = 0; i < 25; ++i)
            serve();
        ASSERT_TRUE(clickOn("Init Button"));
        EXPECT_EQ(boxes.titles.size(), 1u);
        EXPECT_EQ(vm.getUndoHistory().stepCount(), steps + 1) << "OK loads the init state in one step";
    }
}

// A person drags the LFO 1 assigner onto the cutoff slider in our host's editor: a free
// matrix module takes the source and the cutoff, the slider's spot then edits the depth,
// one undo step restores the module as it was, the rack lists the slot and an empty one,
// and "Remove All" clears two slots and a direct selector.
// A person patches a cable from LFO 1's plug to the plug of matrix module 1's Source,
// whose first slot aims at the cutoff: the engine's module takes LFO 1 as its source and
// the cable hangs in the floating layer. One undo removes it. Carried on from that plug
// to module 2's, the routing moves, and one undo brings both modules back.
TEST_F(ClapEditorUnderX, ACablePatchedFromLfo1RoutesItThroughTheMatrixModule)
{
    useMainViewFixture();
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    const std::string display = clapEditorXvfb().displayName();
    if (!xtestPerson(display, {"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    AM_ViewMan& vm = editor().viewMan();
    auto named = [&](const char* name) { return findGuiObjectByName(vm.getRootControl(), name); };
    auto* lfo = dynamic_cast<AM_View_WireOut*>(named("Wire@LFO1"));
    auto* mm1 = dynamic_cast<AM_View_WireIn*>(named("MM1 Wire"));
    auto* mm2 = dynamic_cast<AM_View_WireIn*>(named("MM2 Wire"));
    ASSERT_TRUE(lfo && mm1 && mm2);
    AM_CLAP_View_Interface& vi = *rig.plugin().getViewInterface();
    const auto parameter = [&](const char* module, const char* name)
    { return vi.findParameter(module, name); };
    const auto value = [&](const char* module, const char* name)
    { return rig.engine().getParameterValue(parameter(module, name)->ParamID, false); };
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    const auto serve = [&]
    {
        x->run(rig.host, p, 30);
        rig.instance->process(128);
    };
    const auto settled = [&](const char* module, const char* name, float expected)
    {
        for (int block = 0; block < 40 && value(module, name) != expected; ++block)
            serve();
        return value(module, name);
    };
    const float cutoff = static_cast<float>(parameter("VCF", "Cutoff")->ParamID);
    vi.view_setParameter(parameter("MM1", "Dest1")->ParamID, &cutoff);
    ASSERT_FLOAT_EQ(settled("MM1", "Dest1", cutoff), cutoff);
    // LFO 1's index is where the Source parameter names it.
    const auto& names = mm1->getSourceNames();
    const auto at = std::find_if(names.begin(), names.end(),
                                 [](const AM_Name32& n) { return std::strcmp(n.c_str(), "LFO1") == 0; });
    ASSERT_NE(at, names.end());
    const float lfo1 = static_cast<float>(at - names.begin()) + parameter("MM1", "Source")->minValue;

    const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
    const auto moveTo = [&](const vec2& point)
    {
        ASSERT_TRUE(
            xtestPerson(display, {"mousemove", "--window", window, std::to_string(static_cast<int>(point.x)),
                                  std::to_string(static_cast<int>(point.y))}));
        serve();
    };
    const auto centre = [](AM_ViewControl* c) {
        return vec2{c->getBounds().x + c->getBounds().width / 2,
                    c->getBounds().y + c->getBounds().height / 2};
    };
    const auto dragTo = [&](AM_ViewControl* fromControl, const vec2& to)
    {
        const vec2 from = centre(fromControl);
        moveTo(from);
        ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
        serve();
        for (int step = 1; step <= 10; ++step)
            moveTo({from.x + (to.x - from.x) * static_cast<float>(step) / 10.0f,
                    from.y + (to.y - from.y) * static_cast<float>(step) / 10.0f});
        ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
        serve();
    };
    const auto drag = [&](AM_ViewControl* fromControl, AM_ViewControl* toControl)
    { dragTo(fromControl, centre(toControl)); };
    drag(lfo, mm1);
    EXPECT_FLOAT_EQ(settled("MM1", "Source", lfo1), lfo1);
    EXPECT_EQ(mm1->getSource(), lfo);
    EXPECT_GE(vm.overlayIndex(mm1), 0) << "the cable floats above the controls";
    std::int32_t points = 0;
    mm1->getCablePath(points);
    EXPECT_GE(points, 2);
    vm.undo();
    serve();
    EXPECT_FLOAT_EQ(settled("MM1", "Source", 0.0f), 0.0f);
    EXPECT_EQ(mm1->getSource(), nullptr);
    vm.redo();
    serve();
    ASSERT_FLOAT_EQ(settled("MM1", "Source", lfo1), lfo1);

    // The held end carried to module 2's plug moves the routing; one undo restores both.
    drag(mm1, mm2);
    EXPECT_FLOAT_EQ(settled("MM2", "Source", lfo1), lfo1);
    EXPECT_FLOAT_EQ(settled("MM1", "Source", 0.0f), 0.0f);
    vm.undo();
    serve();
    EXPECT_FLOAT_EQ(settled("MM1", "Source", lfo1), lfo1);
    EXPECT_FLOAT_EQ(settled("MM2", "Source", 0.0f), 0.0f);

    // A cable pulled out of module 2's free plug onto module 1's hangs from it: module 2
    // takes LFO 1 too. Module 1's end carried to a third plug (on module 3's Source, added
    // below module 2's as edit mode would) moves the routing there, and module 2's cable
    // hangs from the new plug; one undo gives module 1 its routing back and takes module
    // 3's away, and module 2's cable hangs from LFO 1 itself.
    auto* mm3 = dynamic_cast<AM_View_WireIn*>(mm2->clone(false, nullptr, 0.0f, 30.0f));
    ASSERT_NE(mm3, nullptr);
    mm3->connectParameterPort(0, nullptr);
    ASSERT_TRUE(mm3->connectParameterPort(0, parameter("MM3", "Source")));
    ASSERT_EQ(vm.getRootControl()->getControlInPoint(centre(mm3), false, nullptr), mm3);
    drag(mm2, mm1);
    EXPECT_FLOAT_EQ(settled("MM2", "Source", lfo1), lfo1);
    EXPECT_EQ(mm2->getProxy(), mm1);
    EXPECT_EQ(mm2->getSource(), lfo);
    EXPECT_GE(vm.overlayIndex(mm2), 0);
    drag(mm1, mm3);
    EXPECT_FLOAT_EQ(settled("MM3", "Source", lfo1), lfo1);
    EXPECT_FLOAT_EQ(settled("MM1", "Source", 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(value("MM2", "Source"), lfo1);
    EXPECT_EQ(mm2->getProxy(), mm3);
    vm.undo();
    serve();
    EXPECT_FLOAT_EQ(settled("MM1", "Source", lfo1), lfo1);
    EXPECT_FLOAT_EQ(settled("MM3", "Source", 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(value("MM2", "Source"), lfo1);
    EXPECT_EQ(mm2->getProxy(), nullptr);
    EXPECT_EQ(mm2->getSource(), lfo);

    // Module 2's end dropped on module 1's plug, of the same source, removes its cable;
    // hung from module 1 again, it goes along when module 1's end is carried away, and
    // one undo brings both routings back.
    drag(mm2, mm1);
    EXPECT_FLOAT_EQ(settled("MM2", "Source", 0.0f), 0.0f);
    drag(mm2, mm1);
    EXPECT_FLOAT_EQ(settled("MM2", "Source", lfo1), lfo1);
    EXPECT_EQ(mm2->getProxy(), mm1);
    const vec2 away = centre(mm1);
    dragTo(mm1, {away.x, away.y + 60.0f});
    EXPECT_FLOAT_EQ(settled("MM1", "Source", 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(settled("MM2", "Source", 0.0f), 0.0f);
    EXPECT_EQ(mm2->getSource(), nullptr);
    EXPECT_LT(vm.overlayIndex(mm2), 0) << "no cable is left floating";
    vm.undo();
    serve();
    EXPECT_FLOAT_EQ(settled("MM1", "Source", lfo1), lfo1);
    EXPECT_FLOAT_EQ(settled("MM2", "Source", lfo1), lfo1);
    EXPECT_EQ(mm2->getSource(), lfo);
}

TEST_F(ClapEditorUnderX, TheLfoAssignerDroppedOnTheCutoffWiresAFreeModuleOfTheEngine)
{
    useMainViewFixture();
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    const std::string display = clapEditorXvfb().displayName();
    if (!xtestPerson(display, {"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    AM_ViewMan& vm = editor().viewMan();
    auto named = [&](const char* name) { return findGuiObjectByName(vm.getRootControl(), name); };
    auto* lfo = dynamic_cast<AM_View_ModAssigner*>(named("LFO1 Assigner"));
    auto* cutoff = dynamic_cast<AM_View_Slider*>(named("Cutoff"));
    auto* rack = dynamic_cast<AM_View_ModMatrixRack::Control*>(named("Matrix Rack"));
    auto* details = dynamic_cast<AM_View_Pane*>(named("Mod Details"));
    ASSERT_TRUE(lfo && cutoff && rack && details);
    AM_CLAP_View_Interface& vi = *rig.plugin().getViewInterface();
    const auto parameter = [&](const char* module, const char* name)
    { return vi.findParameter(module, name); };
    const auto value = [&](const char* module, const char* name)
    { return rig.engine().getParameterValue(parameter(module, name)->ParamID, false); };
    const auto set = [&](const char* module, const char* name, float v)
    { vi.view_setParameter(parameter(module, name)->ParamID, &v); };
    // The editor's edits reach the engine with the blocks, as in a host that plays.
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    const auto serve = [&]
    {
        x->run(rig.host, p, 30);
        rig.instance->process(128);
    };
    // The engine's value once the edit has come through (a few blocks at the most).
    const auto settled = [&](const char* module, const char* name, float expected)
    {
        for (int block = 0; block < 40 && value(module, name) != expected; ++block)
            serve();
        return value(module, name);
    };
    // An earlier patch left settings in the unused first module.
    set("MM1", "Curve1", 4.0f);
    serve();
    ASSERT_FLOAT_EQ(settled("MM1", "Curve1", 4.0f), 4.0f);
    const float source = static_cast<float>(lfo->findModSourceIndex());
    ASSERT_GT(source, 0.0f);

    const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
    const auto moveTo = [&](const vec2& at)
    {
        ASSERT_TRUE(
            xtestPerson(display, {"mousemove", "--window", window, std::to_string(static_cast<int>(at.x)),
                                  std::to_string(static_cast<int>(at.y))}));
        serve();
    };
    const auto centre = [](AM_ViewControl* c) {
        return vec2{c->getBounds().x + c->getBounds().width / 2,
                    c->getBounds().y + c->getBounds().height / 2};
    };
    // As a hand moves: pressed on the assigner, carried in steps, released on the slider.
    const vec2 from = centre(lfo), to = centre(cutoff);
    moveTo(from);
    ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
    serve();
    for (int step = 1; step <= 10; ++step)
        moveTo({from.x + (to.x - from.x) * static_cast<float>(step) / 10.0f,
                from.y + (to.y - from.y) * static_cast<float>(step) / 10.0f});
    ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
    serve();
    EXPECT_FLOAT_EQ(settled("MM1", "Source", source), source);
    EXPECT_FLOAT_EQ(settled("MM1", "Dest1", static_cast<float>(parameter("VCF", "Cutoff")->ParamID)),
                    static_cast<float>(parameter("VCF", "Cutoff")->ParamID));
    EXPECT_TRUE(cutoff->isModulatable()) << "the slider shows its spot";

    // One undo step takes the wiring back with the module's earlier settings.
    vm.undo();
    serve();
    EXPECT_FLOAT_EQ(settled("MM1", "Source", 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(settled("MM1", "Curve1", 4.0f), 4.0f);
    vm.redo();
    serve();
    ASSERT_FLOAT_EQ(settled("MM1", "Source", source), source);

    // Ten pixels up on the spot add ten to the depth.
    const float depth = value("MM1", "Depth1");
    const vec2 spot = cutoff->matrixSpotCentre();
    moveTo(spot);
    ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
    serve();
    for (int up = 2; up <= 10; up += 2)
        moveTo({spot.x, spot.y - static_cast<float>(up)});
    ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
    serve();
    EXPECT_NEAR(settled("MM1", "Depth1", depth + 10.0f) - depth, 10.0f, 0.5f);

    // The rack in the open detail section: the wired slot and the empty one after it.
    details->selectLayer(1);
    rack->refresh();
    serve();
    ASSERT_GE(rack->getMembers().size(), 2u);
    EXPECT_STREQ(rack->getMembers()[0]->getName(), "MM1");
    EXPECT_STREQ(rack->getMembers()[1]->getName(), "MM2");

    // Two slots and a direct selector on the source: "Remove All (3 Targets)" clears them.
    set("MM2", "Source", source);
    set("MM2", "Dest1", static_cast<float>(parameter("VCF", "Cutoff")->ParamID));
    ASSERT_FLOAT_EQ(settled("MM2", "Source", source), source);
    const AM_ParamInfo* direct = nullptr;
    for (std::int32_t i = 0; i < vi.getNumParams(false) && !direct; ++i)
        if (const AM_ParamInfo* q = vi.getParamInfo(i, false);
            q && (q->flags & kParam_ModSourceSelector) && q->kindLow() == kParamKind_Int &&
            q->minValue <= 0 && q->maxValue >= source && !(q->flags & (kParam_Internal | kParam_SelectorDefault | kParam_SourceGroupAbove1 | kParam_Hidden)) &&
            std::strncmp(vi.getModuleInfo(q->ownerIndex)->shortName, "MM", 2) != 0 &&
            static_cast<std::int32_t>(q->defaultValue) != static_cast<std::int32_t>(source))
            direct = q;
    ASSERT_NE(direct, nullptr);
    vi.view_setParameter(direct->ParamID, &source);
    for (int block = 0; block < 40 && rig.engine().getParameterValue(direct->ParamID, false) != source;
         ++block)
        serve();
    AM_Menu::Menu menu(&vm);
    lfo->buildContextMenu(menu);
    AM_Menu::Action* all = nullptr;
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get());
            a && a->getText() == "Remove All (3 Targets)")
            all = a;
    ASSERT_NE(all, nullptr);
    all->dispatch(all->getId());
    serve();
    EXPECT_FLOAT_EQ(settled("MM1", "Source", 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(settled("MM2", "Source", 0.0f), 0.0f);
    for (int block = 0; block < 40 && rig.engine().getParameterValue(direct->ParamID, false) != 0.0f; ++block)
        serve();
    EXPECT_FLOAT_EQ(rig.engine().getParameterValue(direct->ParamID, false), 0.0f);
}

// A person plays the product skin's keyboard with the real pointer: a click on a key sounds
// that note in the engine's next blocks, the engine's held keys report it and the key draws
// held; the release ends it; a drag across keys plays each in turn; "Stop All Notes" ends a
// held note and shows every key released.
TEST_F(ClapEditorUnderX, TheKeyboardPlaysTheEngineByClickDragAndStopAllNotes)
{
    rig.plugin().getHostedEditor()->editorOptions().dataFolder = SARVO_CLAP_DATA;
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    const std::string display = clapEditorXvfb().displayName();
    if (!xtestPerson(display, {"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    auto* keys = dynamic_cast<AM_View_KeyboardV2*>(
        findGuiObjectByName(editor().viewMan().getRootControl(), "Sarvo Keyboard"));
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    const std::uint32_t window = rig.plugin().getHostedEditor()->windowId();
    const std::string windowName = std::to_string(window);

    // Serves the editor and renders blocks; the peak of what they rendered.
    const auto blocks = [&](int count)
    {
        const std::size_t from = rig.instance->left.size();
        for (int i = 0; i < count; ++i)
        {
            x->run(rig.host, p, 10);
            rig.instance->process(128);
        }
        float peak = 0.0f;
        for (std::size_t i = from; i < rig.instance->left.size(); ++i)
            peak = std::max(peak, std::fabs(rig.instance->left[i]));
        return peak;
    };
    const auto held = [&]
    {
        std::vector<std::int32_t> notes;
        for (std::int32_t n = 0; n < 128; ++n)
            if (AM_KeyboardShared::isHeld(keys->getPressedKeys(), n)) notes.push_back(n);
        return notes;
    };
    // Until the engine's held keys, as the keyboard reads them, are `want`.
    const auto settleOn = [&](const std::vector<std::int32_t>& want)
    {
        for (int i = 0; i < 100 && held() != want; ++i)
            blocks(1);
        return held();
    };
    // The white keys' lower half, where no black key lies.
    const auto whitePoint = [&](std::int32_t white)
    {
        const AM_Rect& b = keys->getBounds();
        return vec2{b.x + (static_cast<float>(white) + 0.5f) * keys->getWhiteWidth(), b.y + b.height * 0.8f};
    };
    const auto moveTo = [&](const vec2& at)
    {
        return xtestPerson(display,
                           {"mousemove", "--window", windowName, std::to_string(static_cast<int>(at.x)),
                            std::to_string(static_cast<int>(at.y))});
    };
    const auto pixel = [&](const vec2& at)
    {
        editor().connection().sync();
        const std::vector<std::uint32_t> shot = x->screenshot(window, 1200, 790);
        return shot.at(static_cast<std::size_t>(at.y) * 1200 + static_cast<std::size_t>(at.x));
    };

    // Until the key at `at` draws held (or released): the editor repaints on its own timer,
    // which a slower build or a busy machine reaches some blocks later. On a loaded machine
    // under the sanitizers a repaint of the keyboard was seen to stay out now and then with
    // its held keys already changed; after 100 blocks the keyboard is invalidated once, so
    // what is checked is what it draws for the keys it holds.
    const auto drawsHeld = [&](const vec2& at, std::uint32_t unheld, bool want)
    {
        for (int i = 0; i < 400; ++i)
        {
            if (!closeColour(pixel(at), unheld, 8) == want) return true;
            if (i == 100) keys->invalidate();
            blocks(1);
        }
        return false;
    };

    EXPECT_LT(blocks(20), 1e-5f) << "silent before a key is played";
    const vec2 first = whitePoint(10);
    const std::int32_t note = keys->keyAtPoint(first);
    ASSERT_GE(note, 0);
    const std::uint32_t unheldColour = pixel(first);
    ASSERT_TRUE(moveTo(first));
    blocks(3);
    ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
    EXPECT_EQ(settleOn({note}), std::vector<std::int32_t>{note}) << "the engine reports the clicked key";
    EXPECT_GT(blocks(20), 1e-3f) << "the note sounds";
    EXPECT_TRUE(drawsHeld(first, unheldColour, true)) << "the key draws held";

    ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
    EXPECT_EQ(settleOn({}), std::vector<std::int32_t>{}) << "the release ends the note";
    float tail = 1.0f;
    for (int i = 0; i < 200 && tail > 1e-4f; ++i)
        tail = blocks(20);
    EXPECT_LE(tail, 1e-4f) << "the released note dies away";
    EXPECT_TRUE(drawsHeld(first, unheldColour, false)) << "the key draws released";

    // A drag across three white keys: each sounds alone while the pointer is on it.
    ASSERT_TRUE(moveTo(whitePoint(14)));
    blocks(3);
    ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
    for (const std::int32_t white : {14, 15, 16})
    {
        const vec2 at = whitePoint(white);
        ASSERT_TRUE(moveTo(at));
        const std::int32_t n = keys->keyAtPoint(at);
        EXPECT_EQ(settleOn({n}), std::vector<std::int32_t>{n}) << "white key " << white;
        EXPECT_GT(blocks(10), 1e-3f) << "white key " << white;
    }
    // "Stop All Notes" while the last key is still held down: nothing sounds on, and every key
    // shows released.
    AM_Menu::Menu menu(&editor().viewMan());
    keys->buildContextMenu(menu);
    AM_Menu::Action* stop = nullptr;
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()); a && a->getText() == "Stop All Notes")
            stop = a;
    ASSERT_NE(stop, nullptr);
    stop->dispatch(stop->getId());
    EXPECT_EQ(settleOn({}), std::vector<std::int32_t>{});
    tail = 1.0f;
    for (int i = 0; i < 200 && tail > 1e-4f; ++i)
        tail = blocks(20);
    EXPECT_LE(tail, 1e-4f) << "Stop All Notes silences the held note";
    blocks(3);
    EXPECT_TRUE(drawsHeld(whitePoint(16), unheldColour, false)) << "the stopped key draws released";
    ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
    blocks(5);
    EXPECT_TRUE(held().empty());
}

// Notes the host plays light their keys on the on-screen keyboard, and go dark when the
// host ends them, as a screenshot of the editor's window shows.
TEST_F(ClapEditorUnderX, TheKeyboardShowsTheNotesTheHostPlays)
{
    ASSERT_NO_FATAL_FAILURE(openProductEditor());
    auto* keys = dynamic_cast<AM_View_KeyboardV2*>(
        findGuiObjectByName(editor().viewMan().getRootControl(), "Sarvo Keyboard"));
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    const std::uint32_t window = rig.plugin().getHostedEditor()->windowId();
    const auto serve = [&](int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            x->run(rig.host, p, 10);
            rig.instance->process(128);
        }
        editor().connection().sync();
    };
    const AM_Rect& b = keys->getBounds();
    // A white key's lower half and a black key's middle, where no other key lies.
    const float octave = 7.0f * keys->getWhiteWidth();
    const vec2 places[] = {{b.x + 10.5f * keys->getWhiteWidth(), b.y + b.height * 0.8f},
                           {b.x + octave + 0.55f * octave, b.y + b.height * 0.3f}};
    for (const vec2& at : places)
    {
        const std::int32_t note = keys->keyAtPoint(at);
        ASSERT_GE(note, 0);
        const auto pixel = [&]
        {
            const std::vector<std::uint32_t> shot = x->screenshot(window, 1200, 790);
            return shot.at(static_cast<std::size_t>(at.y) * 1200 + static_cast<std::size_t>(at.x));
        };
        serve(3);
        const std::uint32_t unheld = pixel();
        clap_test_host::EventList events;
        events.noteOn(0, static_cast<std::int16_t>(note), 0.8, 0);
        rig.instance->process(128, &events);
        bool lit = false;
        for (int i = 0; i < 100 && !lit; ++i)
        {
            serve(1);
            lit = !closeColour(pixel(), unheld, 8);
        }
        EXPECT_TRUE(lit) << "note " << note << " draws held";
        EXPECT_TRUE(AM_KeyboardShared::isHeld(keys->getPressedKeys(), note)) << note;
        events.clear();
        events.noteOff(0, static_cast<std::int16_t>(note), 0);
        rig.instance->process(128, &events);
        bool dark = false;
        for (int i = 0; i < 100 && !dark; ++i)
        {
            serve(1);
            dark = closeColour(pixel(), unheld, 8);
        }
        EXPECT_TRUE(dark) << "note " << note << " draws released";
    }
}

// The keyboard's "Stop All Notes" ends what the host plays too: a note on another channel
// and one the sustain pedal holds.
TEST_F(ClapEditorUnderX, StopAllNotesEndsTheHostsNotesOnEveryChannelAndUnderThePedal)
{
    rig.plugin().getHostedEditor()->editorOptions().dataFolder = SARVO_CLAP_DATA;
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    auto* keys = dynamic_cast<AM_View_KeyboardV2*>(
        findGuiObjectByName(editor().viewMan().getRootControl(), "Sarvo Keyboard"));
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    clap_test_host::EventList events;
    events.noteOn(0, 84, 0.8, 3);
    events.midi(0, 0xB0, 64, 127);
    events.noteOn(0, 48, 0.8, 0);
    rig.instance->process(128, &events);
    events.clear();
    events.noteOff(0, 48, 0); // held on by the pedal
    rig.instance->process(128, &events);
    // The peak of the next blocks, the editor served between them.
    const auto peak = [&](int count)
    {
        const std::size_t from = rig.instance->left.size();
        for (int i = 0; i < count; ++i)
        {
            x->run(rig.host, p, 10);
            rig.instance->process(128);
        }
        return std::fabs(*std::max_element(rig.instance->left.begin() + static_cast<std::ptrdiff_t>(from),
                                           rig.instance->left.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    };
    EXPECT_GT(peak(20), 1e-3f) << "the host's notes sound";

    AM_Menu::Menu menu(&editor().viewMan());
    keys->buildContextMenu(menu);
    runMenuAction(findMenuAction(menu, "Stop All Notes"));
    float tail = 1.0f;
    for (int i = 0; i < 200 && tail > 1e-4f; ++i)
        tail = peak(20);
    EXPECT_LE(tail, 1e-4f) << "Stop All Notes silences them";
}

// The LFO pages' tab bar (on the product's earlier main view, a fixture) remembers the page
// "Set as Default View" stored: the editor of the next instance shows that page. An editor
// opened again in the same instance, which counted the first one in "UI_op" (no block
// needed), keeps to the pane's own page.
TEST_F(ClapEditorUnderX, TheLfoPagesDefaultViewSurvivesClosingAndReopeningTheEditor)
{
    useMainViewFixture();
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    const auto named = [&](const char* name)
    { return findGuiObjectByName(editor().viewMan().getRootControl(), name); };
    auto* tabs = dynamic_cast<AM_View_LayerSelector*>(named("LFO Page Tabs"));
    auto* pages = dynamic_cast<AM_ViewControl*>(named("LFO Pages"));
    ASSERT_TRUE(tabs && pages);
    ASSERT_EQ(tabs->tabCount(), 2);
    EXPECT_EQ(pages->getCurrentLayer(), 0);
    pages->selectLayer(1);
    AM_Menu::Menu menu(&editor().viewMan());
    tabs->buildDefaultViewMenu(menu);
    ASSERT_FALSE(menu.getItems().empty());
    auto* store = dynamic_cast<AM_Menu::Action*>(menu.getItems().front().get());
    ASSERT_TRUE(store && store->getText() == "Set as Default View");
    store->dispatch(store->getId());

    const auto reopen = [&]
    {
        ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
        AM_Editor::Options& options = rig.plugin().getHostedEditor()->editorOptions();
        options.display = clapEditorXvfb().displayName();
        options.forceSoftware = true;
        options.dataFolder = fixtureData.path;
        ASSERT_TRUE(gui(rig).set_parent(p, &w));
        serveUntilPainted();
    };
    gui(rig).destroy(p);
    const AM_ParamInfo* opened = nullptr;
    for (std::int32_t k = 0; k < rig.engine().getNumParams(false) && !opened; ++k)
        if (const AM_ParamInfo* info = rig.engine().getParamInfo(k, false);
            info && std::string_view(info->shortName) == "UI_op")
            opened = info;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(rig.engine().getParameterValue(opened->ParamID, false), 1.0f) << "the first editor counted";
    reopen();
    auto* again = dynamic_cast<AM_ViewControl*>(named("LFO Pages"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getCurrentLayer(), 0);
    gui(rig).destroy(p);

    rig.instance.reset();
    rig.create().init();
    p = rig.instance->get();
    reopen();
    auto* reopened = dynamic_cast<AM_ViewControl*>(named("LFO Pages"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getCurrentLayer(), 1);
    EXPECT_STREQ(reopened->getLayerName(reopened->getCurrentLayer()), "LFO 2");
}

// --- edits ----------------------------------------------------------------------------------

class ClapEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.start(48000.0, 128);
        const clap_plugin_t* p = rig.instance->get();
        ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
        view = rig.plugin().getViewInterface();
        viewMan = std::make_unique<WindowlessViewMan>(view);
        ASSERT_TRUE(view->isConnected());
        record = continuousParameter(rig.engine());
        ASSERT_NE(record, nullptr);
    }
    void TearDown() override { viewMan.reset(); }
    float at(float fraction) const
    {
        return record->minValue + fraction * (record->maxValue - record->minValue);
    }

    ClapRig rig;
    AM_CLAP_View_Interface* view = nullptr;
    std::unique_ptr<WindowlessViewMan> viewMan;
    const AM_ParamInfo* record = nullptr;
};

TEST_F(ClapEdits, ADragReachesTheEngineAtOnceAndTheHostAsBeginValuesEnd)
{
    const std::int32_t position = record->ParamID;
    view->parameterEditGesture(position, true);
    const std::vector<float> drag = {at(0.1f), at(0.3f), at(0.6f), at(0.7f)};
    for (const float v : drag)
        view->view_setParameter(position, &v);
    view->parameterEditGesture(position, false);
    EXPECT_NEAR(rig.engine().getParameterValue(position, false), at(0.7f), 1e-3)
        << "the engine reads the editor's value back before any block";
    EXPECT_TRUE(view->hasPendingValue(position)) << "the host has not been told yet";
    EXPECT_FLOAT_EQ(view->fetchParameterValue(position, false), at(0.7f));

    rig.instance->process(128);
    const std::vector<OutputEvent> out = paramEvents(*rig.instance);
    ASSERT_EQ(out.size(), drag.size() + 2);
    EXPECT_EQ(out.front().header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    for (std::size_t k = 0; k < drag.size(); ++k)
    {
        EXPECT_EQ(out[k + 1].header.type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_NEAR(out[k + 1].as<clap_event_param_value_t>().value, drag[k], 1e-4);
    }
    EXPECT_EQ(out.back().header.type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const OutputEvent& e : out)
        EXPECT_EQ(e.as<clap_event_param_gesture_t>().param_id, static_cast<clap_id>(record->hostIndex));
    EXPECT_NEAR(rig.engine().getParameterValue(position, false), at(0.7f), 1e-3);
    EXPECT_FALSE(view->hasPendingValue(position)) << "the block told the host";

    rig.instance->outputEvents.clear();
    rig.instance->process(128);
    EXPECT_TRUE(paramEvents(*rig.instance).empty()) << "nothing is sent twice";
}

// The host destroys the editor while a control is under the pointer: the next block tells
// the host the gesture's end, and the engine's value is shown from then on.
TEST_F(ClapEdits, DestroyingTheEditorEndsTheGestureItLeftOpen)
{
    const std::int32_t position = record->ParamID;
    view->parameterEditGesture(position, true);
    const float v = at(0.4f);
    view->view_setParameter(position, &v);
    rig.instance->process(128);
    ASSERT_EQ(paramEvents(*rig.instance).size(), 2u) << "begin and value";
    rig.instance->outputEvents.clear();

    viewMan.reset();
    const int flushes = rig.host.flushRequests;
    gui(rig).destroy(rig.instance->get());
    view = nullptr;
    EXPECT_EQ(rig.host.flushRequests - flushes, 1) << "the host is asked to carry the end over";
    EXPECT_FALSE(rig.plugin().editorDoor().isPending(position));
    rig.instance->process(128);
    const std::vector<OutputEvent> out = paramEvents(*rig.instance);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].header.type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(out[0].as<clap_event_param_gesture_t>().param_id, static_cast<clap_id>(record->hostIndex));
}

// An edit, an engine-side change and host automation of one parameter between two ticks
// settle on the last, whatever the order.
TEST_F(ClapEdits, AnEditAnEngineChangeAndHostAutomationSettleOnTheLast)
{
    using settling::Road;
    const std::int32_t id = record->ParamID;
    settling::ShowingControl knob(viewMan.get());
    AM_ParameterPort port{0, &knob, -1};
    ASSERT_TRUE(view->connect(&port, id, true));
    settling::Format clap;
    clap.tick = [&] { view->onEditorTick(); };
    clap.apply = [&](Road road, float v, double)
    {
        if (road == Road::Edit)
        {
            view->parameterEditGesture(id, true);
            view->view_setParameter(id, &v);
            view->parameterEditGesture(id, false);
        }
        else if (road == Road::Engine)
            rig.engine().setParameterValue(id, v, false);
        else
        {
            EventList automation;
            automation.paramValue(0, static_cast<clap_id>(record->hostIndex), v);
            rig.instance->process(128, &automation);
        }
    };
    clap.settle = [&] { rig.instance->process(128); };
    clap.engineValue = [&] { return rig.engine().getParameterValue(id, false); };
    clap.editorValue = [&] { return view->fetchParameterValue(id, false); };
    settling::run({{"the host's automation", {Road::Edit, Road::Engine, Road::Host}},
                   {"the engine's own change", {Road::Host, Road::Edit, Road::Engine}},
                   {"the editor's edit", {Road::Engine, Road::Host, Road::Edit}},
                   {"the host's automation after the edit's block", {Road::Engine, Road::Edit, Road::Host}}},
                  *record, knob, clap);
    view->connect(&port, id, false);
}

TEST_F(ClapEdits, AHostThatNeverFlushesDropsTheNoticeAfterAHundredRequests)
{
    AM_EditorDoor& door = rig.engine().getEditorDoor();
    const std::int32_t id = record->ParamID;
    auto post = [&](float v) { return view->throughDoor(id, [&] { return door.setValue(id, v); }); };
    rig.instance->process(16); // what the editor posted as it opened
    const int start = rig.host.flushRequests;
    for (std::uint32_t k = 0; k + 1 < AM_EditorDoor::kRingSize; ++k)
        ASSERT_TRUE(post(at(0.5f)));
    EXPECT_EQ(rig.host.flushRequests - start, static_cast<int>(AM_EditorDoor::kRingSize - 1))
        << "each change asks the host to carry it over";
    const int before = rig.host.flushRequests;
    EXPECT_FALSE(post(at(0.25f)));
    EXPECT_EQ(rig.host.flushRequests - before, AM_CLAP_View_Interface::kFlushAttempts);
    EXPECT_TRUE(rig.host.hasLog("Host didn't react to our request to flush the parameters."));
    EXPECT_NEAR(rig.engine().getParameterValue(id, false), at(0.25f), 1e-3)
        << "the engine keeps the change the host was not told of";

    // A host that flushes on request gets the change through.
    rig.host.onFlushRequest = [&] { rig.instance->process(16); };
    EXPECT_TRUE(post(at(0.5f)));
}

TEST_F(ClapEdits, APostFromAnotherThreadIsRefused)
{
    TestLogCapture log;
    AM_EditorDoor& door = rig.engine().getEditorDoor();
    const std::int32_t id = record->ParamID;
    const float before = rig.engine().getParameterValue(id, false);
    bool accepted = true;
    std::thread other([&] { accepted = view->throughDoor(id, [&] { return door.setValue(id, at(0.5f)); }); });
    other.join();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(log.countContaining("thread-error: this code must be running on the main thread"), 1);
    EXPECT_FLOAT_EQ(rig.engine().getParameterValue(id, false), before);
    rig.instance->process(128);
    EXPECT_TRUE(paramEvents(*rig.instance).empty()) << "the refused change never reached the door";
}

TEST_F(ClapEdits, TheProgramChunkWrapsTheEngineStateUnderThePresetName)
{
    std::int32_t length = 0;
    const char* text = rig.engine().getStateInfo(&length, 0, nullptr);
    ASSERT_TRUE(text && length > 0);
    const std::string state(text, static_cast<std::size_t>(length));
    std::vector<char> chunk;
    view->getFxpProgram(chunk);
    ASSERT_EQ(chunk.size(), AM_FxpProgram::kHeaderSize + state.size());
    auto word = [&](std::size_t at)
    {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<std::uint8_t>(chunk[at + i]);
        return v;
    };
    EXPECT_EQ(std::string(chunk.data(), 4), "CcnK");
    EXPECT_EQ(word(4), state.size() + 52);
    EXPECT_EQ(std::string(chunk.data() + 8, 4), "FPCh");
    EXPECT_EQ(word(16), rig.engine().getPluginId());
    EXPECT_EQ(word(24), static_cast<std::uint32_t>(rig.engine().getNumParams(true)));
    EXPECT_STREQ(chunk.data() + 28, "init") << "no preset list: the empty name is written as init";
    EXPECT_EQ(word(56), state.size());
    EXPECT_EQ(std::string(chunk.data() + 60, chunk.size() - 60), state);
    AM_ParaManPluginInfo info;
    view->getPluginInfo(info);
    EXPECT_EQ(info.version, rig.engine().getPluginInfo().version);
    EXPECT_EQ(info.numOutputChannels, rig.engine().getPluginInfo().numOutputChannels);
}

// --- the preset browser ---------------------------------------------------------------------

// A person opens the browser in our host over a library of five presets: it lists them by
// folder, by tag and by typed search, says when the library is busy or a folder is empty,
// and a click, a double click and the arrow keys load presets into the engine.
TEST_F(ClapPresetBrowserUnderX, ListsByFolderTagAndSearchAndLoadsByClickDoubleClickAndKeys)
{
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    ASSERT_NE(list(), nullptr) << "the editor makes the main list at its start";
    ASSERT_NO_FATAL_FAILURE(awaitFirstScan());
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();

    ASSERT_TRUE(clickOn("Presets Button"));
    serve();
    AM_ViewControl* overlay = control("PresetBrowserOVL");
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible(false)) << "the header's button opens the browser";
    auto* indicator = dynamic_cast<AM_StateButton::Control*>(control("_DatabaseUpdateIndicator"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getText(), "ready");
    auto* browser = dynamic_cast<AM_View_PresetBrowser*>(control("Preset Browser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_FLOAT_EQ(browser->getLastProgressPixels(), indicator->getBounds().width)
        << "the editor's timer drew the bar";

    // By folder.
    list()->showFolder(list()->folderAt(u"\\Local\\Bass"), true);
    serve();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Acid Bass", "Bass Lead", "Deep Bass"}));
    EXPECT_GT(selectorInk().first, 0) << "the entries are drawn";

    // A click loads the entry: the engine's file name and the parameter follow, in one undo step.
    const std::int32_t stepsBefore = editor().viewMan().getUndoHistory().stepCount();
    ASSERT_TRUE(clickAt(entryPoint("Deep Bass").x, entryPoint("Deep Bass").y));
    serve();
    EXPECT_NE(programName().find("Deep Bass"), std::string::npos) << programName();
    EXPECT_NEAR(engineValue(), valueAt(0.1f), 1e-3f * (record->maxValue - record->minValue));
    EXPECT_EQ(editor().viewMan().getUndoHistory().stepCount(), stepsBefore + 1);
    // The inspector shows the loaded preset's meta data.
    auto* inspector = dynamic_cast<AM_View_PresetInspector*>(control("_PresetInspectorView"));
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->getNameText(), "Deep Bass");
    EXPECT_EQ(inspector->getAuthorText(), "by Ann");
    EXPECT_EQ(inspector->getBankText(), "in Pads");
    EXPECT_EQ(inspector->getDescriptionLines().size(), 3u);
    EXPECT_FLOAT_EQ(inspector->getDescriptionHeight(), 48.0f);
    EXPECT_EQ(inspector->getTags("Categories"), (std::vector<std::string>{"Bass:Sub Bass"}));

    // A double click loads once.
    const vec2 acid = entryPoint("Acid Bass");
    ASSERT_TRUE(clickAt(acid.x, acid.y, 2));
    serve();
    EXPECT_NE(programName().find("Acid Bass"), std::string::npos) << programName();
    EXPECT_NEAR(engineValue(), valueAt(0.2f), 1e-3f * (record->maxValue - record->minValue));
    EXPECT_EQ(editor().viewMan().getUndoHistory().stepCount(), stepsBefore + 2)
        << "one load for a double click";

    // The arrow keys step through the list.
    const std::vector<PresetListItem*> items = list()->getItemList();
    ASSERT_TRUE(person({"key", "Down"}));
    serve();
    const std::string afterDown = programName();
    EXPECT_EQ(afterDown.find("Acid Bass"), std::string::npos) << "Down loads the next entry: " << afterDown;
    ASSERT_TRUE(person({"key", "Up"}));
    serve();
    EXPECT_NE(programName().find("Acid Bass"), std::string::npos) << "Up goes back: " << programName();
    // Shift and a click select from the current preset on: the inspector shows the selection.
    const vec2 deep = entryPoint("Deep Bass");
    ASSERT_TRUE(person({"keydown", "shift"}));
    ASSERT_TRUE(clickAt(deep.x, deep.y));
    ASSERT_TRUE(person({"keyup", "shift"}));
    serve();
    EXPECT_GE(list()->getSelection().size(), 2u);
    EXPECT_EQ(inspector->getNameText(), "[Multiple Selection]");

    // By tag, in search mode: a Features tag, a category with its sub-categories, and the
    // second of an opposite pair, which turns the first off.
    ASSERT_TRUE(clickOn("_SearchButton"));
    serve();
    EXPECT_TRUE(browser->isSearchMode());
    auto* filter = dynamic_cast<AM_View_TagFilter*>(control("_TagFilterView"));
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->isVisible(false));
    filter->setSelection({}, {});
    filter->toggleTag(tagId("Features", "Mono"));
    serve();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Acid Bass"}));
    filter->toggleTag(tagId("Features", "Mono"));
    filter->clickCategory(groupId("Bass"), 0);
    serve();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Acid Bass", "Deep Bass"}));
    filter->clickCategory(groupId("Bass"), 0);
    filter->toggleTag(tagId("Character", "Bright"));
    serve();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Bright Lead"}));
    filter->toggleTag(tagId("Character", "Dark"));
    serve();
    EXPECT_EQ(filter->getSelectedTags(), (std::vector<std::int64_t>{tagId("Character", "Dark")}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Dark Lead"}));

    // A typed search in directory mode: the text and the "#" tag it names.
    ASSERT_TRUE(clickOn("_DirectoryButton"));
    serve();
    EXPECT_TRUE(browser->isDirectoryMode());
    ASSERT_TRUE(clickOn("_SearchTextInput"));
    serve();
    ASSERT_TRUE(person({"type", "--delay", "30", "bass #Lead"}));
    ASSERT_TRUE(person({"key", "Return"}));
    serve(5);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Bass Lead"}));
    EXPECT_EQ(dynamic_cast<AM_View_TextInput*>(control("_SearchTextInput"))->getText(), "bass #Lead");

    // A folder without presets, and a library that is busy, say so in the list's middle.
    list()->showFolder(list()->folderAt(u"\\Local\\Empty"), true);
    serve();
    ASSERT_TRUE(listed().empty());
    const auto empty = selectorInk();
    EXPECT_EQ(empty.first, 0);
    EXPECT_GT(empty.second, 0) << "\"folder empty\"";
    AM_Presets::Database::Impl& library = *list()->getLibrary()->impl;
    // Another instance starts a full scan: this one waits for it.
    library.setScanState(1);
    serve();
    EXPECT_EQ(indicator->getText(), "wait");
    // The list is drawn again at its next repaint (the selector is not told of the wait).
    control("_PresetSelectorView")->invalidate();
    const auto busy = selectorInk();
    EXPECT_EQ(busy.first, 0);
    EXPECT_GT(busy.second, 0) << "\"updating database...\"";
    EXPECT_NE(busy.second, empty.second) << "another notice";
    library.setScanState(0);
    serve();
    EXPECT_EQ(indicator->getText(), "ready");
}

// The host restores a state saved with another preset while the editor is open: the list and
// the status line show the restored preset, not the one the editor loaded last.
TEST_F(ClapPresetBrowserUnderX, AStateTheHostRestoresShowsItsPresetInTheOpenEditor)
{
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    list()->showFolder(list()->folderAt(u"\\Local\\Bass"), true);
    serve();
    const auto load = [this](const std::string& name)
    {
        for (PresetListItem* item : list()->getItemList())
            if (item->entry->name == name) list()->loadItem(*item);
        serve();
    };
    auto* status = dynamic_cast<AM_View_InfoDisplay*>(control("InfoDisplay"));
    ASSERT_NE(status, nullptr);

    load("Deep Bass");
    ASSERT_EQ(list()->getPresetName(), "Deep Bass");
    std::vector<std::uint8_t> state;
    ASSERT_TRUE(rig.instance->saveState(state));
    load("Acid Bass");
    ASSERT_EQ(list()->getPresetName(), "Acid Bass");
    ASSERT_EQ(status->getPresetName(), "Acid Bass");

    ASSERT_TRUE(rig.instance->loadState(state));
    EXPECT_NE(programName().find("Deep Bass"), std::string::npos) << programName();
    serve();
    EXPECT_EQ(list()->getPresetName(), "Deep Bass");
    EXPECT_EQ(status->getPresetName(), "Deep Bass");
    EXPECT_NEAR(engineValue(), valueAt(0.1f), 1e-3f * (record->maxValue - record->minValue));
}

// --- the save button ------------------------------------------------------------------------

// A person saves patches with the header's save button in our host: the dialog asks only
// for the name at format 0 and also for author, description and usage at format 1; the
// saved file lies in "User", the library knows it and the browser lists it. Declining to
// overwrite puts the meta texts back, and a blank name saves nothing.
TEST_F(ClapPresetBrowserUnderX, TheSaveButtonSavesThroughItsDialogIntoTheUserFolder)
{
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    ASSERT_NO_FATAL_FAILURE(awaitFirstScan());
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    AM_CLAP_View_Interface& vi = *rig.plugin().getViewInterface();
    ASSERT_NE(editor().dialogs(), nullptr);

    // Each dialog the editor opens: its title, the result keys it collected, and the
    // answer typed into it.
    struct Seen
    {
        std::string title;
        std::map<std::string, std::string> results;
        std::string closedBy;
    };
    std::vector<Seen> seen;
    std::vector<std::string> answers;
    editor().dialogs()->setOpened(
        [&](AM_DialogWindow& d)
        {
            settleDialog(d);
            if (d.title() == "File already exists")
                clickBoxButton(d, 1); // "Cancel", the second of its buttons
            else if (!answers.empty())
            {
                const std::string typed = answers.front();
                answers.erase(answers.begin());
                typeIntoDialog(d, typed);
            }
            if (!d.isDone()) d.command(AM_DialogTemplate::kCancelIdentifier);
            seen.push_back({d.title(), d.results(), d.closingName()});
        });
    const auto save = [&](const std::string& typed)
    {
        answers = {typed};
        seen.clear();
        EXPECT_TRUE(clickOn("Save Button"));
        serve();
    };
    const auto savedFiles = [&](const std::string& name)
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(machine.root.path))
            if (e.path().filename() == name) found.push_back(e.path());
        return found;
    };
    const auto meta = [&](const char* name) -> std::string
    {
        const AM_ParamInfo* q = vi.findParameter("PCore", name);
        const auto* text =
            q ? static_cast<const char*>(vi.getParameterValueComplex(q->ParamID, false)) : nullptr;
        return text ? std::string(text, strnlen(text, static_cast<std::size_t>(q->maxValue))) : "";
    };
    const auto setMeta = [&](const char* name, const std::string& text)
    {
        const AM_ParamInfo* q = vi.findParameter("PCore", name);
        ASSERT_NE(q, nullptr) << name;
        std::vector<char> block(static_cast<std::size_t>(q->maxValue), '\0');
        std::memcpy(block.data(), text.data(), std::min(text.size(), block.size() - 1));
        vi.view_setParameter(q->ParamID, block.data());
    };

    // Format 0: the name alone.
    vi.setPresetFormat(0);
    save("My Pad\r");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Save Preset");
    EXPECT_EQ(seen[0].results.count("NameText"), 1u);
    EXPECT_EQ(seen[0].results.count("AuthorText"), 0u) << "format 0 asks for the name only";
    const std::vector<fs::path> saved = savedFiles("My Pad.kpz");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(saved[0].generic_string().find("/UserPresets/"), std::string::npos) << saved[0];
    AM_Presets::Database::Impl& library = *list()->getLibrary()->impl;
    for (int i = 0; i < 100 && !library.getPresetIDForFile(saved[0].u16string()); ++i)
        serve(1);
    EXPECT_TRUE(library.getPresetIDForFile(saved[0].u16string())) << "the library knows it";
    list()->showFolder(list()->folderAt(u"\\User"), true);
    serve();
    EXPECT_EQ(listed(), std::vector<std::string>{"My Pad"}) << "the browser lists it";

    // CLAP hosts' preset browsers offer it too: the discovery's user location is the folder
    // the editor saved into, named after the spaced sub-name, and the file reads back there.
    {
        const auto* discovery = static_cast<const clap_preset_discovery_factory_t*>(
            rig.library.factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
        ASSERT_NE(discovery, nullptr);
        std::vector<std::string> userLocations;
        clap_preset_discovery_indexer_t indexer{
            CLAP_VERSION,
            "test indexer",
            "ostra",
            "",
            "1",
            &userLocations,
            [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_filetype_t*)
            { return true; },
            [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l)
            {
                if (l->flags == CLAP_PRESET_DISCOVERY_IS_USER_CONTENT)
                    static_cast<std::vector<std::string>*>(i->indexer_data)->push_back(l->location);
                return true;
            },
            [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*)
            { return false; },
            [](const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; }};
        const clap_preset_discovery_provider_t* provider =
            discovery->create(discovery, &indexer, kSarvoClapId);
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(provider->init(provider));
        provider->destroy(provider);
        ASSERT_EQ(userLocations.size(), 1u);
        EXPECT_EQ(fs::path(userLocations[0]), fs::canonical(saved[0].parent_path()));
        EXPECT_EQ(saved[0].parent_path().filename(), "Sarvo Pro");
        std::ifstream in(saved[0], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("#AM=Sarvo Pro\n"), std::string::npos)
            << "the saved preset names the spaced sub-name";
    }

    // Format 1: the meta texts too; a new name keeps what was typed.
    vi.setPresetFormat(1);
    save("Soft Pad\tBob\tCold\tSoft\r");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].results.count("AuthorText"), 1u);
    EXPECT_EQ(seen[0].results.count("DescriptionText"), 1u);
    EXPECT_EQ(seen[0].results.count("UsageText"), 1u);
    ASSERT_EQ(savedFiles("Soft Pad.kpz").size(), 1u);
    EXPECT_EQ(meta("MetaA"), "Bob");
    EXPECT_EQ(meta("MetaD"), "Cold");
    EXPECT_EQ(meta("MetaH"), "Soft");
    std::ifstream in(savedFiles("Soft Pad.kpz")[0], std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(contents.find("'Bob'"), std::string::npos) << "the author is in the file";

    // The existing name at format 1: the user declines to overwrite, the meta texts return.
    setMeta("MetaA", "Ann");
    setMeta("MetaD", "Warm");
    setMeta("MetaH", "Wheel");
    serve();
    const auto before = fs::last_write_time(saved[0]);
    save("My Pad\tCy\tDry\tNone\r");
    ASSERT_EQ(seen.size(), 2u) << "the save dialog and the question";
    EXPECT_EQ(seen[1].title, "File already exists");
    EXPECT_EQ(seen[1].closedBy, "No") << "the box's second button";
    serve();
    EXPECT_EQ(meta("MetaA"), "Ann");
    EXPECT_EQ(meta("MetaD"), "Warm");
    EXPECT_EQ(meta("MetaH"), "Wheel");
    EXPECT_EQ(fs::last_write_time(saved[0]), before) << "the file stays as it was";

    // A blank name saves nothing.
    vi.setPresetFormat(0);
    const auto countFiles = [&]
    {
        std::size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(machine.root.path))
            n += e.path().extension() == ".kpz";
        return n;
    };
    const std::size_t files = countFiles();
    save("   \r");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].results.at("NameText"), "   ");
    EXPECT_EQ(countFiles(), files);
}

// The selector's "Convert to {format}" names the engine's save format: greyed for a native
// preset at "native"; at "kpz extended" it writes the pressed preset again, with the
// engine's comments, once the user lets it replace the file, and the engine keeps the
// preset it had.
TEST_F(ClapPresetBrowserUnderX, ConvertToWritesThePresetAgainInTheSaveFormat)
{
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    AM_CLAP_View_Interface& vi = *rig.plugin().getViewInterface();
    auto* selector = dynamic_cast<AM_View_PresetSelector*>(control("_PresetSelectorView"));
    ASSERT_NE(selector, nullptr);
    list()->showFolder(list()->folderAt(u"\\Local\\Bass"), true);
    serve();
    PresetListItem* acid = nullptr;
    for (PresetListItem* item : list()->getItemList())
        if (item->entry->name == "Acid Bass") acid = item;
    ASSERT_NE(acid, nullptr);
    const auto convertEntry = [&](AM_Menu::Menu& menu) -> AM_Menu::Action*
    {
        for (const auto& item : menu.getItems())
            if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get());
                a && a->getText().rfind("Convert to ", 0) == 0)
                return a;
        return nullptr;
    };

    vi.setPresetFormat(0);
    AM_Menu::Menu native = selector->buildContextMenu(acid);
    AM_Menu::Action* toNative = convertEntry(native);
    ASSERT_NE(toNative, nullptr);
    EXPECT_EQ(toNative->getText(), "Convert to native");
    EXPECT_TRUE(toNative->getFlags() & AM_Menu::Action::kDisabled) << "a native preset is native already";

    std::vector<std::string> titles;
    editor().dialogs()->setOpened(
        [&](AM_DialogWindow& d)
        {
            settleDialog(d);
            titles.push_back(d.title());
            if (d.title() == "Acid Bass.kpz already exists") clickBoxButton(d, 0); // "Replace"
            if (!d.isDone()) d.command(AM_DialogTemplate::kCancelIdentifier);
        });
    const fs::path file = machine.localPresets / "Bass" / "Acid Bass.kpz";
    const auto contents = [&]
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(contents().find("Modulator Reference Table"), std::string::npos);
    const float before = engineValue();
    // As the save button's format menu sets it: the engine's parameter and the editor's format.
    const AM_ParamInfo* form = vi.findParameter("PCore", "PForm");
    ASSERT_NE(form, nullptr);
    const float extendedFormat = 2.0f;
    vi.view_setParameter(form->ParamID, &extendedFormat);
    vi.setPresetFormat(2);
    serve();
    AM_Menu::Menu extended = selector->buildContextMenu(acid);
    AM_Menu::Action* toExtended = convertEntry(extended);
    ASSERT_NE(toExtended, nullptr);
    EXPECT_EQ(toExtended->getText(), "Convert to kpz extended");
    EXPECT_FALSE(toExtended->getFlags() & AM_Menu::Action::kDisabled);
    toExtended->dispatch(toExtended->getId());
    serve();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles[0], "Acid Bass.kpz already exists");
    EXPECT_NE(contents().find("Modulator Reference Table"), std::string::npos)
        << "written with comments: " << contents().substr(0, 300) << " " << titles.size();
    EXPECT_NE(contents().find("Atk="), std::string::npos);
    EXPECT_FLOAT_EQ(engineValue(), before) << "the engine gets its own state back";
}

// A module preset of the first envelope in our host: its list saves the envelope's
// settings alone into the list's folder, and loading the file sets that envelope back
// while the second envelope keeps its own.
TEST_F(ClapPresetBrowserUnderX, AnEnvelopePresetHoldsThatEnvelopeAndLoadsIntoItOnly)
{
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    AM_CLAP_View_Interface& vi = *rig.plugin().getViewInterface();
    const AM_ModuleTableEntry* env1 = vi.getModuleByName("ENV1");
    ASSERT_NE(env1, nullptr);
    AM_View_Interface::PresetListRequest request;
    request.name = env1->longName;
    request.key = env1->shortName;
    request.kind = ModulePresetList::kKindModulePresets;
    request.count = 64;
    ModulePresetList* envelopes = vi.createModulePresetList(request);
    ASSERT_NE(envelopes, nullptr);
    serve();

    const AM_ParamInfo* atk1 = rig.engine().findParameter("ENV1", "Atk");
    const AM_ParamInfo* atk2 = rig.engine().findParameter("ENV2", "Atk");
    ASSERT_TRUE(atk1 && atk2);
    const auto set = [&](const AM_ParamInfo* q, float v)
    {
        vi.view_setParameter(q->ParamID, &v);
        for (int block = 0; block < 40 && rig.engine().getParameterValue(q->ParamID, false) != v; ++block)
            serve(1);
    };
    const auto value = [&](const AM_ParamInfo* q)
    { return rig.engine().getParameterValue(q->ParamID, false); };
    set(atk1, 12.0f);
    set(atk2, 34.0f);
    ASSERT_TRUE(envelopes->saveModulePreset("Slow Env"));
    fs::path saved;
    for (const auto& e : fs::recursive_directory_iterator(machine.root.path))
        if (e.path().filename() == "Slow Env.kpz") saved = e.path();
    ASSERT_FALSE(saved.empty());
    std::ifstream in(saved, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("#cm=ENV1\n"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find("#cm=ENV2"), std::string::npos) << "the envelope alone";
    EXPECT_EQ(text.find("#cm=VCF"), std::string::npos);
    EXPECT_FLOAT_EQ(value(atk1), 12.0f) << "saving changes nothing";

    set(atk1, 70.0f);
    set(atk2, 80.0f);
    ASSERT_TRUE(envelopes->loadPath(saved.u16string()));
    for (int block = 0; block < 40 && value(atk1) != 12.0f; ++block)
        serve(1);
    EXPECT_FLOAT_EQ(value(atk1), 12.0f);
    EXPECT_FLOAT_EQ(value(atk2), 80.0f) << "the other envelope keeps its own";
}

// The header's tuning selector stands for the engine's tuning: the tuning list with its
// table parameter, and the tuning's name as the engine holds it.
TEST_F(ClapPresetBrowserUnderX, TheHeadersTuningSelectorShowsTheEnginesTuning)
{
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    auto* tuning = dynamic_cast<AM_View_PresetSaver*>(control("Tuning Selector"));
    ASSERT_NE(tuning, nullptr);
    AM_CLAP_View_Interface& vi = *rig.plugin().getViewInterface();
    const AM_ParamInfo* name = vi.findParameter("VCC", "MTunN");
    const AM_ParamInfo* table = vi.findParameter("VCC", "MTunT");
    ASSERT_TRUE(name && table);
    EXPECT_EQ(tuning->getPresetKind(), ModulePresetList::kKindTunings);
    EXPECT_EQ(tuning->getListName(), "Tuning");
    EXPECT_NE(vi.findModulePresetList("Tuning"), nullptr) << "the tuning list is made";
    ASSERT_NE(tuning->getPort(AM_View_PresetSaver::kPortLockable), nullptr);
    EXPECT_EQ(tuning->getPort(AM_View_PresetSaver::kPortLockable)->parameter, table->ParamID);
    ASSERT_TRUE(tuning->setStringParameterText("Werckmeister III"));
    serve();
    EXPECT_EQ(tuning->getDisplayText(), "Werckmeister III");
    const auto* held = static_cast<const char*>(rig.engine().getParameterValueComplex(name->ParamID));
    ASSERT_NE(held, nullptr);
    EXPECT_STREQ(held, "Werckmeister III");
}

// Another program drags the paths over the editor's middle and drops them, through XDND.
DragOutcome ClapPresetBrowserUnderX::dragOntoEditor(const std::vector<fs::path>& paths, bool timers)
{
    DragOutcome outcome;
    XdndSource source(clapEditorXvfb().displayName());
    source.offer = {{"text/uri-list", AM_X11DataFormats::uriList(paths)}};
    source.own("XdndSelection");
    editor().dropReceiver()->selection().setWaitHook([&] { source.serveKeeping(); });
    const auto pump = [&]
    {
        if (timers) return editor().tick();
        editor().window().pump();
        editor().dropReceiver()->pump();
    };
    const XdndSource::DragAnswers answers =
        source.dragAndDrop(editor().window().id(), 600, 400, pump,
                           [&] { outcome.description = editor().viewMan().getDropDescription(); });
    editor().dropReceiver()->selection().setWaitHook({});
    outcome.accepted = answers.accepted();
    outcome.dropped = answers.dropped();
    return outcome;
}

// Another program drags a sound-set archive onto the editor in our host: the set is installed
// into the user's presets while the editor goes on, and the browser shows its presets.
TEST_F(ClapPresetBrowserUnderX, ASoundSetDroppedOnTheEditorInstallsAndItsPresetsAreListed)
{
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    ASSERT_NE(editor().dropReceiver(), nullptr);
    const fs::path archive = packSoundSet(machine.root.path, "Dark Pads");
    ASSERT_FALSE(archive.empty()) << "the set is packed";
    // An object of the editor that hears the library's notice after the install.
    struct NoticeListener : AM_Object
    {
        int notices = 0;
        std::int32_t receiveMessage(AM_Object*, std::uint32_t message, std::int32_t, void*) override
        {
            notices += message == kMsg_FoldersChanged;
            return 0;
        }
    } listener;
    listener.setBoss(&editor().viewMan().getObjectHost());

    const DragOutcome outcome = dragOntoEditor({archive});
    EXPECT_TRUE(outcome.accepted) << "the editor takes the set";
    EXPECT_EQ(outcome.description, "install 'Dark Pads'");
    EXPECT_TRUE(outcome.dropped);

    AM_ArchiveReceiver* receiver = editor().soundSetReceiver();
    ASSERT_NE(receiver, nullptr);
    for (int i = 0; i < 500 && receiver->taskRunning(); ++i)
        serve(1);
    ASSERT_FALSE(receiver->taskRunning()) << "the install ends";
    EXPECT_GE(listener.notices, 1) << "the library's notice reaches the editor";
    listener.setBoss(nullptr);
    std::vector<fs::path> placed;
    for (const auto& e : fs::recursive_directory_iterator(machine.root.path))
        if (e.path().extension() == ".kpz" && e.path().parent_path().filename() == "Dark Pads")
            placed.push_back(fs::relative(e.path(), machine.root.path));
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<fs::path>{"Dark Pads/Presets/SarvoPro/Dark Pads/Deep.kpz",
                                             "Dark Pads/Presets/SarvoPro/Dark Pads/Wide.kpz",
                                             "lib/SarvoPro.data/UserPresets/Sarvo Pro/Dark Pads/Deep.kpz",
                                             "lib/SarvoPro.data/UserPresets/Sarvo Pro/Dark Pads/Wide.kpz"}))
        << "the set's presets are placed in the user's presets, the folder the editor lists";
    for (int i = 0; i < 100 && listed() != std::vector<std::string>{"Deep", "Wide"}; ++i)
        serve(1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Deep", "Wide"}))
        << "the set's folder is shown with its presets";
}

// A second set dragged onto the editor while the first one's install runs is refused while
// it hovers and when it is dropped; the first install ends as if nothing happened.
TEST_F(ClapPresetBrowserUnderX, ASecondSoundSetDroppedWhileAnInstallRunsIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    const fs::path firstSet = packSoundSet(machine.root.path, "Dark Pads");
    const fs::path secondSet = packSoundSet(machine.root.path, "Bright Keys");

    // Without the editor's timer the first task is not seen to end, however fast it runs.
    const DragOutcome started = dragOntoEditor({firstSet}, false);
    ASSERT_TRUE(started.dropped) << "the first set's install starts";
    AM_ArchiveReceiver* receiver = editor().soundSetReceiver();
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(receiver->taskRunning());

    const DragOutcome refused = dragOntoEditor({secondSet}, false);
    EXPECT_FALSE(refused.accepted) << "the hover is refused";
    EXPECT_EQ(refused.description, "Not Allowed");
    EXPECT_FALSE(refused.dropped) << "the drop is refused";
    EXPECT_EQ(editor().soundSetReceiver(), receiver) << "the running receiver is kept";

    for (int i = 0; i < 500 && receiver->taskRunning(); ++i)
        serve(1);
    ASSERT_FALSE(receiver->taskRunning()) << "the first install ends";
    const fs::path user = machine.data / "UserPresets" / "Sarvo Pro";
    EXPECT_TRUE(fs::exists(user / "Dark Pads" / "Wide.kpz"));
    EXPECT_FALSE(fs::exists(user / "Bright Keys")) << "nothing of the refused set is placed";
}

// "Install Soundset..." of the help menu: the user picks an archive in the file picker; one
// for this product installs and its presets are listed, one for another product installs
// nothing and the box names it.
TEST_F(ClapPresetBrowserUnderX, TheHelpMenusInstallTakesTheArchiveChosenInThePicker)
{
    ASSERT_NO_FATAL_FAILURE(openAfterFirstScan());
    ASSERT_NE(editor().dialogs(), nullptr);
    // No desktop chooser answers on this bus: the picker is ours.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> previousBus = bus ? std::optional<std::string>(bus) : std::nullopt;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-bus", 1);

    fs::path chosen;
    std::vector<std::string> pickerTitles;
    editor().dialogs()->setPickerOpened(
        [&](AM_FilePickerWindow& picker)
        {
            pickerTitles.push_back(picker.title());
            const auto press = [&](std::uint32_t keysym, std::uint16_t state)
            {
                const std::uint8_t code = picker.window().keycodeOf(keysym);
                ASSERT_NE(code, 0) << keysym;
                picker.window().sendKey(true, code, state);
                picker.window().sendKey(false, code, state);
                picker.connection().sync();
                for (int i = 0; i < 4; ++i)
                    picker.pump();
            };
            for (const char c : chosen.string())
            {
                const bool capital = std::isupper(static_cast<unsigned char>(c)) != 0;
                press(static_cast<std::uint32_t>(std::tolower(static_cast<unsigned char>(c))),
                      capital ? XCB_MOD_MASK_SHIFT : 0);
            }
            press(XKB_KEY_Return, 0);
            if (!picker.isDone()) press(XKB_KEY_Escape, 0);
        });
    struct Box
    {
        std::string title;
        std::vector<std::string> texts;
    };
    std::vector<Box> boxes;
    editor().dialogs()->setOpened(
        [&](AM_DialogWindow& d)
        {
            settleDialog(d);
            Box box{d.title(), {}};
            for (std::int32_t id = 1; id < 64; ++id)
                if (std::string t = d.textOf(id); !t.empty()) box.texts.push_back(t);
            boxes.push_back(box);
            if (!d.isDone()) d.command(AM_DialogTemplate::kCancelIdentifier);
        });

    const struct
    {
        const char* title;
        const char* product;
        bool installs;
    } cases[] = {
        {"Foreign Keys", "Quint2", false},
        {"Dark Pads", "SarvoPro", true},
    };
    TestLogCapture log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        chosen = packSoundSet(machine.root.path, c.title, c.product);
        boxes.clear();
        pickerTitles.clear();
        editor().viewMan().getHelpServices().installSoundSet();
        EXPECT_EQ(pickerTitles, std::vector<std::string>{"Select ostra Soundset"});
        AM_ArchiveReceiver* receiver = editor().soundSetReceiver();
        for (int i = 0; i < 500 && receiver && receiver->taskRunning(); ++i)
            serve(1);
        const bool placed = fs::exists(machine.data / "UserPresets" / "Sarvo Pro" / c.title / "Wide.kpz");
        EXPECT_EQ(placed, c.installs);
        if (c.installs)
        {
            EXPECT_TRUE(boxes.empty())
                << (boxes.empty() ? "" : boxes[0].title + ": " + ::testing::PrintToString(boxes[0].texts));
            for (int i = 0; i < 100 && listed() != std::vector<std::string>{"Deep", "Wide"}; ++i)
                serve(1);
            EXPECT_EQ(listed(), (std::vector<std::string>{"Deep", "Wide"}));
            continue;
        }
        EXPECT_EQ(receiver, nullptr) << "nothing is installing";
        EXPECT_EQ(log.countContaining("product Quint2 not compatible with product SarvoPro"), 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Error During Installation!");
        EXPECT_NE(std::find(boxes[0].texts.begin(), boxes[0].texts.end(),
                            "Soundarchive '" + std::string(c.title) + "' not compatible"),
                  boxes[0].texts.end())
            << ::testing::PrintToString(boxes[0].texts);
    }
    EXPECT_EQ(log.countContaining("is not in string table"), 0) << "every text of the boxes is in the locale";
    if (previousBus)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previousBus->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A set's folder dragged onto the editor with Shift held is verified, and its report is
// written beside it.
TEST_F(ClapPresetBrowserUnderX, ASoundSetFolderDroppedWithShiftIsVerifiedWithItsReportBesideIt)
{
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    ASSERT_NO_FATAL_FAILURE(awaitFirstScan());
    const fs::path set = packSoundSet(machine.root.path, "Dark Pads").replace_extension();
    fs::remove(machine.root.path / "Dark Pads.ostra-soundset");
    ASSERT_TRUE(person({"keydown", "shift"}));
    const DragOutcome outcome = dragOntoEditor({set});
    ASSERT_TRUE(person({"keyup", "shift"}));
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.description, "pack 'Dark Pads'");
    EXPECT_TRUE(outcome.dropped);
    AM_ArchiveReceiver* receiver = editor().soundSetReceiver();
    ASSERT_NE(receiver, nullptr);
    for (int i = 0; i < 500 && receiver->taskRunning(); ++i)
        serve(1);
    ASSERT_FALSE(receiver->taskRunning());
    EXPECT_TRUE(fs::exists(machine.root.path / "Dark Pads.ostra-soundset-log.txt"));
    EXPECT_FALSE(fs::exists(machine.data / "UserPresets" / "Sarvo Pro" / "Dark Pads"))
        << "nothing is installed";
    EXPECT_FALSE(fs::exists(machine.data / "UserPresets" / "SarvoPro")) << "nor in another spelling";
}

// The product skin's help button in the top bar, shift-clicked through X: the menu opens
// with "Copy Build Information" first; chosen with the keys, its text is pasted by another
// X client.
TEST_F(ClapPresetBrowserUnderX, TheHelpButtonsShiftMenuCopiesBuildInformationForAnotherClient)
{
    const clap_window_t w = x11Window(first);
    ASSERT_TRUE(gui(rig).set_parent(p, &w));
    serveUntilPainted();
    AM_ViewControl* help = control("Help Button");
    ASSERT_NE(help, nullptr);
    const AM_Rect& b = help->getBounds();
    const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
    ASSERT_TRUE(person({"mousemove", "--window", window, std::to_string(static_cast<int>(b.x + b.width / 2)),
                        std::to_string(static_cast<int>(b.y + b.height / 2))}));
    serve(1);
    ASSERT_TRUE(person({"keydown", "shift", "click", "1", "keyup", "shift"}));
    // The menu runs inside the editor's press: the user's keys come from outside meanwhile.
    std::thread user([this] { person({"sleep", "1.5", "key", "Down", "sleep", "0.3", "key", "Return"}); });
    serve(3);
    user.join();
    for (int i = 0; i < 20; ++i)
        serve(1);

    std::string error;
    std::unique_ptr<AM_X11Clipboard> theirs =
        AM_X11Clipboard::open(clapEditorXvfb().displayName().c_str(), error);
    ASSERT_TRUE(theirs) << error;
    theirs->setWaitHook([this] { serve(1); });
    std::optional<AM_Clipboard::Items> pasted = theirs->read();
    theirs->setWaitHook(nullptr);
    ASSERT_TRUE(pasted) << "the other client got no answer";
    const std::string text = pasted->getText(AM_ViewClipboard::kTextKey).value_or("");
    EXPECT_EQ(text.rfind("product: SarvoPro plugin: ", 0), 0u) << text;
    EXPECT_NE(text.find(" branch: "), std::string::npos) << text;
    EXPECT_NE(text.find(" hash: "), std::string::npos) << text;
}
