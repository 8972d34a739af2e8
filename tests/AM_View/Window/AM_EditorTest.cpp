#include "AM_View/Window/AM_Editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/Software/AM_AGG_Graphic.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/objects/AM_PopupMenuPages.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/editor/AM_View_ShapeView.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Window/AM_DialogWindow.h"
#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_TextFieldWindow.h"
#include "AM_View/Window/AM_UpdateCheck.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/skin/AM_CompositeView.h"
#include "AM_View/Controls/AM_KeyFocusVisualizer.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/Controls/skin/AM_ViewGraphicControl.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/displays/AM_View_Meter.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModMatrixRack.h"
#include "AM_View/Controls/skin/AM_View_NodeView.h"
#include "AM_View/Controls/presets/AM_View_PresetTagger.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/Controls/skin/AM_View_TreeGraph.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "platform/AM_Dialogs.h"
#include "platform/TestTlsServer.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/EngineInterfaceRig.h"
#include "tests/AM_View/TableInterfaceRig.h"
#include "tests/AM_View/Window/EditorWindowRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/GoldenScales.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{
// The product's bitmaps: the plate texture, the eight frames of the activity strip and the
// effect pictures' noise and reverb textures. The loader decodes ten a pass, so they take two.
constexpr int kProductBitmaps = 11;
constexpr int kPassesPerLoad = (kProductBitmaps + 9) / 10;

XvfbServer& editorXvfb()
{
    static XvfbServer s;
    return s;
}

AM_ProcessDescription description()
{
    return productProcessDescription();
}

// The software graphics of the editor and how many of them hold pixels.
std::pair<int, int> bitmaps(AM_Win_ViewMan& vm)
{
    int all = 0;
    int loaded = 0;
    std::vector<AM_Tree*> stack{vm.getFirstGraphic()};
    while (!stack.empty())
    {
        AM_Tree* t = stack.back();
        stack.pop_back();
        if (!t) continue;
        stack.push_back(t->getNext());
        stack.push_back(t->getFirstChild());
        if (auto* g = dynamic_cast<AM_AGG_Graphic*>(t))
        {
            ++all;
            loaded += g->isLoaded() ? 1 : 0;
        }
    }
    return {all, loaded};
}

class EditorOpen : public EditorWindowRig
{
protected:
    void SetUp() override
    {
        // The effect pictures' noise stands after its first step: frames compare with goldens.
        AM_View_EffectDisplay::clockForTesting = []
        { return std::chrono::steady_clock::time_point(std::chrono::hours(1)); };
        EditorWindowRig::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The product's images as the data folder holds them.
        copyResources({"Images"});
        installProductLocale(data.path);
    }
    void TearDown() override
    {
        EditorWindowRig::TearDown();
        AM_View_EffectDisplay::clockForTesting = nullptr;
    }
    // The display the editors open on.
    XvfbServer& xvfb() override { return editorXvfb(); }
    // The product's skin scripts as the data folder holds them.
    void installScripts() { copyResources({"Scripts"}); }
    // The same, the product's earlier main view in place of its skin: a fixture of the control
    // kinds it shows.
    void installMainViewFixture()
    {
        installScripts();
        useFixtureSkin("MainViewFixtureSkin.txt");
    }
    // The host's timer, every millisecond for a minute at most, until the window painted
    // and the loader finished its passes.
    static void tickUntilLoaded(AM_Editor& editor)
    {
        for (int i = 0;
             i < 60000 && (editor.window().getPaintCount() == 0 || editor.imageLoader().isRunning() ||
                           editor.imageLoader().getPasses() == 0);
             ++i)
        {
            editor.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Types the key symbols into the open field, then ticks the editor until the field has closed.
    static void typeIntoField(AM_Editor& editor, AM_TextFieldWindow& field,
                              const std::vector<std::uint32_t>& keysyms)
    {
        for (const std::uint32_t keysym : keysyms)
        {
            const std::uint8_t code = field.window().keycodeOf(keysym);
            ASSERT_NE(code, 0);
            field.window().sendKey(true, code, 0);
            field.window().sendKey(false, code, 0);
        }
        for (int i = 0; i < 2000 && editor.openTextField(); ++i)
        {
            editor.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Ticks the host's timer until `done` answers true, two seconds at most.
    static void tickUntil(AM_Editor& editor, const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            editor.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A key pressed and released in the editor's window, as the X server delivers it.
    static void pressKey(AM_Editor& editor, std::uint32_t keysym, const std::function<bool()>& done)
    {
        AM_X11Window& window = editor.window().window();
        const std::uint8_t code = window.keycodeOf(keysym);
        ASSERT_NE(code, 0);
        window.sendKey(true, code, 0);
        window.sendKey(false, code, 0);
        tickUntil(editor, done);
    }
    // A left click in the editor's window.
    static void clickAt(AM_Editor& editor, float x, float y, const std::function<bool()>& done)
    {
        AM_X11Window& window = editor.window().window();
        window.sendButton(true, 1, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0);
        window.sendButton(false, 1, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0);
        tickUntil(editor, done);
    }
    // Menus answer with the row whose text `pick` holds at the time instead of waiting for
    // a click; no such row answers 0.
    static void answerMenusWith(AM_Win_ViewMan& vm, const std::string& pick)
    {
        vm.setPopupRunner(
            [&pick](AM_PopupMenuPages&& pages) -> std::int32_t
            {
                for (const auto& page : pages.pages)
                    for (const AM_PopupMenuRow& row : page)
                        if (!row.separator && row.subPage < 0 && row.label == pick) return row.entry;
                return 0;
            });
    }
    // The skin-editor build (default-graphics flag) over `window` at the given size.
    std::unique_ptr<AM_Editor> openSkinEditor(std::uint32_t window, float width, float height)
    {
        AM_ProcessDescription d = description();
        d.defaultGraphics = 1;
        options.rect = {0.0f, 0.0f, width, height};
        std::string error;
        auto e = AM_Editor::open(nullptr, d, window, options, error);
        EXPECT_TRUE(e) << error;
        return e;
    }
    static AM_ViewControl* control(AM_Editor& editor, const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(editor.viewMan().getRootControl(), name));
    }
    // The product skin's two highlighted panels, as a control asks for them by name: the
    // rounded panel's outline and the modulation slot's fill.
    static void highlightPanels(AM_Editor& editor)
    {
        for (const char* name : {"Osc Panel", "Mod Slot"})
            if (AM_ViewControl* panel = control(editor, name))
                panel->receiveMessage(nullptr, kMsg_HighlightByName, 1, const_cast<char*>(name));
    }
    std::unique_ptr<AM_Editor> openEditor(AM_View_Interface* viewInterface = nullptr)
    {
        std::string error;
        auto e = AM_Editor::open(viewInterface, description(), parent, options, error);
        EXPECT_TRUE(e) << error;
        return e;
    }
    // The product's engine behind the editor, holding the texts a loaded preset gives it,
    // so the footer's meta display shows them as the plug-in shows them.
    struct EngineWithPresetTexts
    {
        // A preset load writes its texts into the engine and tells the controls of the
        // change; the view interface finds parameters once an editor is attached.
        void loadPresetTexts(AM_Editor& editor)
        {
            const std::pair<const char*, const char*> texts[] = {
                {"MetaA", "Sarvo Factory"},
                {"MetaD", "A slow pad over two detuned saws"},
                {"MetaH", ""},
                {"MetaCat", "Pad"},
                {"MetaF", ""},
                {"MetaCha", "Warm"}};
            for (const auto& [name, text] : texts)
            {
                const AM_ParamInfo* p = viewInterface.findParameter("PCore", name);
                ASSERT_NE(p, nullptr) << name;
                viewInterface.view_setParameter(p->ParamID, text);
            }
            AM_ViewControl* meta = control(editor, "Preset Meta");
            ASSERT_NE(meta, nullptr);
            meta->receiveMessage(nullptr, kMsg_PresetChanged, 0, nullptr);
        }
        // The meta display measures its text when drawn and then grows towards it, a step
        // per tick: the frame is taken once it stands.
        static void tickUntilTheMetaDisplayStands(AM_Editor& editor)
        {
            AM_ViewControl* meta = control(editor, "Preset Meta");
            ASSERT_NE(meta, nullptr);
            for (int i = 0; i < 50; ++i)
            {
                const float height = meta->getBounds().height;
                const std::int32_t painted = editor.window().getPaintCount();
                editor.viewMan().invalidateAll();
                tickUntil(editor,
                          [&] { return editor.window().getPaintCount() != painted && !meta->hasTimer(); });
                if (meta->getBounds().height == height) return;
            }
            ADD_FAILURE() << "the meta display keeps growing";
        }
        static constexpr const char* kShownText =
            "A slow pad over two detuned saws\n\nSarvo Factory\n\nPad\n\nWarm";
        InstanceRecordsGuard records;
        EngagedEngine engine;
        EngineViewInterface viewInterface{engine};
    };
};
} // namespace

TEST_F(EditorOpen, OpensPaintsAndLoadsImagesAfterTheFirstTicks)
{
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(log.countEqual("numInstances 1"), 1);
    EXPECT_EQ(log.countContaining("AM_ViewMan::initialize total"), 1);
    // The plate texture, the vector logo, the strip and its eight frames, the knobs'
    // vector face and pointer, the chorus dial's ball, the favourite star and the effect
    // pictures' two textures.
    EXPECT_EQ(editor->graphicsFound(), 17);
    EXPECT_EQ(bitmaps(editor->viewMan()), std::make_pair(kProductBitmaps, 0))
        << "nothing decoded while opening";
    // The host's timer, every millisecond for a minute at most.
    for (int i = 0;
         i < 60000 && (editor->window().getPaintCount() == 0 || editor->imageLoader().isRunning() ||
                       editor->imageLoader().getPasses() == 0);
         ++i)
    {
        editor->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(editor->window().getPaintCount(), 0);
    EXPECT_EQ(editor->imageLoader().getPasses(), kPassesPerLoad);
    EXPECT_EQ(bitmaps(editor->viewMan()), std::make_pair(kProductBitmaps, kProductBitmaps));
    const std::int32_t period = editor->timerPeriodMs();
    EXPECT_GE(period, 2);
    EXPECT_LE(period, 40);
}

// The desktop gives the screen another colour profile: the next tick unloads the editor's
// graphics and the loader decodes them again in the background.
TEST_F(EditorOpen, AColourProfileChangeDecodesTheImagesAgainInTheBackground)
{
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    const auto tickUntil = [&](const std::function<bool()>& done)
    {
        for (int i = 0; i < 60000 && !done(); ++i)
        {
            editor->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    AM_ImageLoader& loader = editor->imageLoader();
    tickUntil([&] { return loader.getPasses() == kPassesPerLoad && !loader.isRunning(); });
    ASSERT_EQ(bitmaps(editor->viewMan()), std::make_pair(kProductBitmaps, kProductBitmaps));

    xcb_connection_t* c = host->raw();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    ASSERT_TRUE(atom);
    const std::uint8_t profile[] = {0, 0, 2, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8, 4, profile);
    xcb_flush(c);
    tickUntil([&] { return log.countContaining("ColorProfileUpdated") > 0; });
    EXPECT_EQ(log.countEqual("ColorProfileUpdated 1 times: unload graphics"), 1);
    EXPECT_LT(bitmaps(editor->viewMan()).second, kProductBitmaps) << "unloaded";
    tickUntil([&] { return loader.getPasses() == 2 * kPassesPerLoad && !loader.isRunning(); });
    EXPECT_EQ(loader.getPasses(), 2 * kPassesPerLoad);
    EXPECT_EQ(bitmaps(editor->viewMan()), std::make_pair(kProductBitmaps, kProductBitmaps));
    editor.reset();
    xcb_delete_property(c, root, atom->atom);
    xcb_flush(c);
    std::free(atom);
}

TEST_F(EditorOpen, SecondEditorSharesTheRecord)
{
    TestLogCapture log;
    auto first = openEditor();
    auto second = openEditor();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(log.countEqual("numInstances 2"), 1);
    second->tick();
    EXPECT_FALSE(second->imageLoader().isRunning())
        << "only the process's first editor loads in the background";
    const std::string product = first->viewMan().getInstanceRecord()->productName.c_str();
    // This machine has no support folder: a save of the preferences says it cannot store them.
    const std::int32_t saves = log.countEqual("Can't store UI Preferences");
    second.reset();
    EXPECT_EQ(log.countEqual("Records Still existing: 1"), 1);
    EXPECT_EQ(log.countEqual("Can't store UI Preferences"), saves) << "another editor still shows them";
    EXPECT_EQ(log.countEqual("~AM_ViewInstanceRecord for " + product), 0);

    // What the editor shows from its preference view: a stored entry no file keeps here and
    // an in-memory one (a page a tab bar shows).
    first->viewMan().setPreference("AllViews", "Closing Test", "kept", 0, 0, false);
    first->viewMan().setPreference("Pages", "Closing Test", "LFO 2", 0, 2, false);

    // The last editor saves the UI preferences; with the process's last view manager the
    // record goes and its preference view with it, each logged.
    first.reset();
    EXPECT_EQ(log.countEqual("Can't store UI Preferences"), saves + 1);
    EXPECT_EQ(log.countEqual("~AM_ViewInstanceRecord for " + product), 1);
    EXPECT_EQ(log.countContaining("ALERT! deleteInstanceRecords()"), 0);
    EXPECT_EQ(log.countEqual("AM_PreferencesView::destroy instance destroyed"), 1);
    EXPECT_EQ(log.countContaining("AM_PreferencesView::~AM_PreferencesView(), instanceCount after destruction"), 1);
    EXPECT_EQ(log.countEqual("AM_PreferencesView::~AM_PreferencesView(), all preference entries in this "
                             "instance deleted"),
              1);

    // An editor opened later in the process gets a new view that shows what the last one did.
    auto third = openEditor();
    ASSERT_TRUE(third);
    EXPECT_EQ(log.countEqual("numInstances 1"), 2) << "the record went with the last editor";
    EXPECT_EQ(log.countContaining("new instance of AM_PreferencesView created for " + product), 2);
    EXPECT_EQ(third->viewMan().getPreference("AllViews", "Closing Test", 0).value_or("?"), "kept");
    EXPECT_EQ(third->viewMan().getPreference("Pages", "Closing Test", 0).value_or("?"), "LFO 2");
}

TEST_F(EditorOpen, EditorsShareTheSystemClipboard)
{
    auto first = openEditor();
    auto second = openEditor();
    ASSERT_TRUE(first && second);
    AM_ViewClipboard* from = first->viewMan().getClipboard();
    AM_ViewClipboard* to = second->viewMan().getClipboard();
    ASSERT_TRUE(from && to);
    from->copyText("Cutoff 1.5 kHz");
    // The first editor answers from its timer; while the second waits for it, its ticks
    // stand in for its host's.
    ASSERT_TRUE(second->systemClipboard());
    AM_Editor& owner = *first;
    second->systemClipboard()->setWaitHook([&owner] { owner.tick(); });
    const std::optional<std::string> text = to->pasteText();
    second->systemClipboard()->setWaitHook(nullptr);
    EXPECT_EQ(text, "Cutoff 1.5 kHz");
}

TEST_F(EditorOpen, TheEditorWindowAnnouncesDropsThroughItsProxy)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    xcb_connection_t* c = host->raw();
    const auto atomOf = [c](const char* name)
    {
        auto* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    };
    const auto value = [&](xcb_window_t w, const char* name)
    {
        auto* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atomOf(name), XCB_ATOM_ANY, 0, 1), nullptr);
        std::uint32_t v = 0;
        if (r && xcb_get_property_value_length(r) == 4) std::memcpy(&v, xcb_get_property_value(r), 4);
        std::free(r);
        return v;
    };
    const std::uint32_t window = editor->window().id();
    EXPECT_EQ(value(window, "XdndAware"), 5u);
    const std::uint32_t proxy = value(window, "XdndProxy");
    ASSERT_NE(proxy, 0u);
    EXPECT_EQ(value(proxy, "XdndProxy"), proxy) << "the proxy names itself, as sources check";
}

// Were the loader's first wait not interrupted, closing would sit out the hour.
TEST_F(EditorOpen, ClosingDuringTheLoadersWaitReturns)
{
    options.loaderTiming.firstDelay = std::chrono::hours(1);
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    editor->tick();
    EXPECT_TRUE(editor->imageLoader().isRunning());
    editor.reset();
    EXPECT_EQ(log.countEqual("killing ImageLoader thread"), 1);
    EXPECT_EQ(log.countEqual("ImageLoader thread killed"), 1);
}

TEST_F(EditorOpen, NoDisplayIsAnErrorNotACrash)
{
    options.display = ":4091";
    std::string error;
    EXPECT_FALSE(AM_Editor::open(nullptr, description(), parent, options, error));
    EXPECT_NE(error.find(":4091"), std::string::npos);
}

// The editor opens on the product's own skin, fitted to it, with the performance meter
// hidden behind it; the window shows the frame the renderer drew, which matches its golden.
TEST_F(EditorOpen, ShowsTheProductSkinAsItsGoldenAndOnScreen)
{
    installScripts();
    // The captions' glyphs do not depend on the machine's fonts.
    VeraFontOnlyScope vera;
    installVera();
    TestLogCapture log;
    EngineWithPresetTexts engine;
    auto editor = openEditor(&engine.viewInterface);
    ASSERT_TRUE(editor);
    ASSERT_NE(control(*editor, "Sarvo Main"), nullptr);
    auto* meta = dynamic_cast<AM_View_Label*>(control(*editor, "Preset Meta"));
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->displayedText(), "- no information available -")
        << "the engine's own preset has no texts";
    engine.loadPresetTexts(*editor);
    EXPECT_STREQ(meta->displayedText(), EngineWithPresetTexts::kShownText);
    EngineWithPresetTexts::tickUntilTheMetaDisplayStands(*editor);
    EXPECT_GT(meta->getBounds().height, 38.0f) << "four paragraphs need more than the skin's height";
    EXPECT_EQ(editor->editorRect().width, 1200.0f);
    EXPECT_EQ(editor->editorRect().height, 790.0f);
    AM_ViewControl* meter = control(*editor, "*mpm* Back Panel");
    ASSERT_NE(meter, nullptr);
    EXPECT_FALSE(meter->isVisible(false));
    EXPECT_EQ(log.countContaining("AM_ViewMan::initialize after loadSetup"), 1);
    EXPECT_EQ(log.countContaining("Controls: "), 1);
    EXPECT_EQ(log.countContaining("showErrorMessage"), 0);
    // The meter panel's labels sit in its buttons, and the close button hides the panel.
    EXPECT_EQ(log.countContaining("CONSISTENCY ERROR"), 0);
    EXPECT_EQ(log.countContaining("NO SUCH CONTROL TYPE"), 0) << "every line of the skin names a known type";
    for (const char* name : {"*mpm* Run Stop Label", "*MPM* Close Label"})
    {
        AM_ViewControl* label = control(*editor, name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_STREQ(label->parentControl()->getTypeName()->typeName, "Button On-Off") << name;
    }
    auto* close = dynamic_cast<AM_View_Button*>(control(*editor, "*MPM* Close Button"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(static_cast<AM_ViewControl*>(close->getClientPane()), meter);
    EXPECT_EQ(log.countContaining("missed key"), 0) << "the shipped locale holds every key";
    EXPECT_EQ(log.countContaining("hasn't required key"), 0);
    // Every control of the tree added its size once, as the start-up's own count has it.
    int bytes = -1;
    int count = -1;
    int uiSize = -2;
    for (const std::string& line : TestLogCapture::snapshot())
    {
        std::sscanf(line.c_str(), "Controls: %d / %d", &bytes, &count);
        std::sscanf(line.c_str(), "size of UI: %d", &uiSize);
    }
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(uiSize, bytes);
    EXPECT_FALSE(control(*editor, "Sarvo Main")->isEditMode()) << "the product skin opens for playing";
    tickUntilLoaded(*editor);
    ASSERT_EQ(bitmaps(editor->viewMan()), std::make_pair(kProductBitmaps, kProductBitmaps));
    // The last pass's redraw shows the images; then the frame is what the window shows.
    const std::int32_t painted = editor->window().getPaintCount();
    editor->viewMan().invalidateAll();
    for (int i = 0; i < 2000 && editor->window().getPaintCount() == painted; ++i)
    {
        editor->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    editor->connection().sync();
    AM_Win_Context* context = editor->viewMan().getWinContext();
    ASSERT_NE(context, nullptr);
    constexpr std::int32_t W = 1200;
    constexpr std::int32_t H = 790;
    const GoldenPng::Image frame = GoldenPng::fromBuffer(context->getPixels(), W, H, context->getStride());
    EXPECT_TRUE(GoldenPng::matches("product_skin_1200x790", frame, 3));
    std::vector<std::uint32_t> shot;
    ASSERT_TRUE(host->getPixels(editor->window().id(), 0, 0, W, H, shot));
    std::int64_t differing = 0;
    for (std::size_t i = 0; i < shot.size(); ++i)
        if (shot[i] != (frame.pixels[i] & 0x00FFFFFFu)) ++differing;
    EXPECT_EQ(differing, 0);
}

namespace
{
// What the editor window shows once the images are in: the frame of a full redraw.
GoldenPng::Image paintedFrame(AM_Editor& editor)
{
    const std::int32_t painted = editor.window().getPaintCount();
    editor.viewMan().invalidateAll();
    for (int i = 0; i < 2000 && editor.window().getPaintCount() == painted; ++i)
    {
        editor.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    editor.connection().sync();
    AM_Win_Context* context = editor.viewMan().getWinContext();
    if (!context) return {};
    return GoldenPng::fromBuffer(context->getPixels(), static_cast<std::int32_t>(editor.editorRect().width),
                                 static_cast<std::int32_t>(editor.editorRect().height), context->getStride());
}

// The frame with every pixel outside the areas cleared: what a few tools cover, apart from
// the skin under them.
GoldenPng::Image keepOnlyAreas(GoldenPng::Image image, std::initializer_list<AM_Rect> areas)
{
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x)
        {
            bool inside = false;
            for (const AM_Rect& r : areas)
                inside = inside || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
            if (!inside)
                image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)] = 0;
        }
    return image;
}

std::int64_t differingPixels(const GoldenPng::Image& a, const GoldenPng::Image& b)
{
    if (a.width != b.width || a.height != b.height) return -1;
    std::int64_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i]) ++differing;
    return differing;
}
} // namespace

// The product's earlier main view, a fixture of the control kinds it shows: each effect
// header draws its triangles, the folded detail section leaves the modulation row one
// section shorter, the highlighted panels draw, and the row's marker shows its dot.
TEST_F(EditorOpen, TheMainViewsHeadersFoldedRowAndMarkerDrawAsTheSkinSays)
{
    installMainViewFixture();
    VeraFontOnlyScope vera;
    installVera();
    EngineWithPresetTexts engine;
    auto editor = openEditor(&engine.viewInterface);
    ASSERT_TRUE(editor);
    tickUntilLoaded(*editor);
    // Each effect header draws its triangle: open while expanded, folded while collapsed.
    for (const char* name : {"Chrs Header", "Dly Header", "Rev Header"})
    {
        AM_ViewControl* header = control(*editor, name);
        ASSERT_NE(header, nullptr) << name;
        const AM_Graphic* open = header->getGraphic(2);
        const AM_Graphic* folded = header->getGraphic(3);
        ASSERT_TRUE(open && folded) << name << " has no triangle";
        EXPECT_STREQ(open->getName(), "Sarvo Triangle Open") << name;
        EXPECT_STREQ(folded->getName(), "Sarvo Triangle Folded") << name;
    }
    // The folded section leaves its row one section shorter.
    EXPECT_FLOAT_EQ(control(*editor, "Modulation")->getBounds().height, 170.0f);
    highlightPanels(*editor);
    const GoldenPng::Image frame = paintedFrame(*editor);
    ASSERT_EQ(frame.width, 1200);
    constexpr std::int32_t W = 1200;
    // The modulation row's marker, a 12-pixel pane inside its row, shows its dot: the
    // accent in the middle, the row's section colour in its corner.
    AM_ViewControl* marker = control(*editor, "Mod Marker");
    ASSERT_NE(marker, nullptr);
    const AM_Rect m = marker->getBounds();
    const AM_Rect row = control(*editor, "Modulation")->getBounds();
    EXPECT_TRUE(m.x >= row.x && m.y >= row.y && m.x + m.width <= row.x + row.width &&
                m.y + m.height <= row.y + row.height)
        << "inside its row";
    const auto at = [&](float x, float y)
    { return frame.pixels[static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)] & 0x00FFFFFFu; };
    EXPECT_EQ(at(m.x + 6, m.y + 6), 0xF0A040u);
    EXPECT_EQ(at(m.x, m.y), 0x262D37u);
}

// At twice the size the skin draws its golden too: the highlights, the folded section
// and the composed plate at the doubled pixel count.
TEST_F(EditorOpen, ShowsTheProductSkinAtScaleTwoAsItsGolden)
{
    installScripts();
    VeraFontOnlyScope vera;
    installVera();
    EngineWithPresetTexts engine;
    auto editor = openEditor(&engine.viewInterface);
    ASSERT_TRUE(editor);
    engine.loadPresetTexts(*editor);
    tickUntilLoaded(*editor);
    EngineWithPresetTexts::tickUntilTheMetaDisplayStands(*editor);
    // Twice the size is larger than the test screen, and an editor without a plug-in
    // sizes no drawing context: the scale is given to the view manager and its context
    // as a host's scale change would give it.
    editor->viewMan().setUserScale(2.0f, true);
    AM_Win_Context* context = editor->viewMan().getWinContext();
    ASSERT_NE(context, nullptr);
    context->setScale(2.0f, 2400, 1580);
    highlightPanels(*editor);
    paintedFrame(*editor);
    context = editor->viewMan().getWinContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->getPixelWidth(), 2400);
    ASSERT_EQ(context->getPixelHeight(), 1580);
    const GoldenPng::Image frame =
        GoldenPng::fromBuffer(context->getPixels(), 2400, 1580, context->getStride());
    EXPECT_TRUE(GoldenPng::matches("product_skin_2400x1580", frame, 3));
}

// On the product's earlier main view (a fixture of the control kinds it shows), with a note
// held, LFO 1's meter shows the engine's value after every block, within a pixel of its bar;
// turning the chorus depth changes the chorus picture.
TEST_F(EditorOpen, TheProductSkinsMetersFollowTheEngineAndTheChorusPictureItsDepth)
{
    installMainViewFixture();
    EngineWithPresetTexts engine;
    auto editor = openEditor(&engine.viewInterface);
    ASSERT_TRUE(editor);
    tickUntilLoaded(*editor);
    auto* meter = dynamic_cast<AM_View_Meter*>(control(*editor, "LFO1 Meter"));
    ASSERT_NE(meter, nullptr);
    const AM_ParamInfo* lfo = engine.viewInterface.findParameter("LFO1", "VMet");
    ASSERT_NE(lfo, nullptr);
    AM_ProcessRecord* pr = engine.engine.getProcessRecord();
    pr->sampleRate = 48000.0f;
    std::vector<float> in(256, 0.0f), left(256), right(256);
    const auto block = [&]
    {
        pr->numSamples = 256;
        pr->inputs[0] = pr->inputs[1] = in.data();
        pr->outputs[0] = left.data();
        pr->outputs[1] = right.data();
        engine.engine.render();
    };
    engine.engine.queueMidiEvent(AMET_Note, 0, 57.0f, 100.0f, 0);
    const float pixel = (meter->getMaximum() - meter->getMinimum()) / (meter->getBounds().width - 2.0f);
    std::vector<float> seen;
    for (int b = 0; b < 60; ++b)
    {
        block();
        editor->tick();
        const float value = engine.viewInterface.getParameterValue(lfo->ParamID, false);
        EXPECT_NEAR(meter->getValue(), value, pixel) << "block " << b;
        seen.push_back(value);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(seen.back() - seen.front(), 4.0f * pixel) << "the LFO moves while the note is held";

    auto* chorus = dynamic_cast<AM_View_EffectDisplay*>(control(*editor, "Chorus Picture"));
    ASSERT_NE(chorus, nullptr);
    const AM_ParamInfo* depth = engine.viewInterface.findParameter("Chrs", "Depth");
    ASSERT_NE(depth, nullptr);
    const auto picture = [&](float value)
    {
        // As the host's automation turns it: the engine's value and the connected controls.
        engine.viewInterface.extern_setParameter(depth->ParamID, &value, false, true);
        EXPECT_FLOAT_EQ(chorus->getInputs().p[2], value / 100.0f);
        AM_Context context;
        context.resize(1200, 790);
        context.setScale(1.0f, 1200, 790);
        context.clear();
        chorus->draw(context);
        const AM_Rect b = chorus->getBounds();
        std::vector<std::uint32_t> pixels;
        for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.height); ++y)
            for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.width); ++x)
                pixels.push_back(context.getPixel(x, y));
        return pixels;
    };
    EXPECT_NE(picture(10.0f), picture(90.0f));
}

// A screen on which the editor fits at twice its size.
class EditorOpenOnALargeScreen : public EditorOpen
{
protected:
    XvfbServer& xvfb() override
    {
        static XvfbServer large("-screen 0 3840x2160x24");
        return large;
    }
};

// The header strip of the product's earlier main view (a fixture of the control kinds it
// shows) lays itself out: logo, rule, the captions flowed in one line, the flexible gap and
// the activity light, each centred in the strip's height; drawn with Vera alone it matches
// its goldens at the editor's scales 1 and 2.
TEST_F(EditorOpenOnALargeScreen, TheHeaderStripLaysItselfOutAndMatchesItsGoldensAtScales1And2)
{
    installMainViewFixture();
    VeraFontOnlyScope vera;
    installVera();
    GoldenPng::expectAtScales(
        "product_skin_header", 3,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            options.dpiScale = static_cast<float>(scale);
            // The host's scale takes effect for an editor with a plug-in behind it.
            AM_View_Interface plugin;
            auto editor = openEditor(&plugin);
            ASSERT_TRUE(editor);
            tickUntilLoaded(*editor);
            const std::int32_t painted = editor->window().getPaintCount();
            editor->viewMan().invalidateAll();
            for (int i = 0; i < 2000 && editor->window().getPaintCount() == painted; ++i)
            {
                editor->tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const auto at = [&](const char* name)
            {
                AM_ViewControl* c = control(*editor, name);
                return c ? std::vector<float>{c->getBounds().x, c->getBounds().y} : std::vector<float>{};
            };
            EXPECT_EQ(at("Logo"), (std::vector<float>{20, 10}));
            EXPECT_EQ(at("Header Rule"), (std::vector<float>{192, 12}));
            EXPECT_EQ(at("Header Captions"), (std::vector<float>{213, 20}));
            EXPECT_EQ(at("Caption Oscillators"), (std::vector<float>{213, 22}));
            EXPECT_EQ(at("Caption Filters"), (std::vector<float>{339, 22}));
            EXPECT_EQ(at("Activity"), (std::vector<float>{1164, 22}));
            auto* captions = dynamic_cast<AM_Layout::LineFlow*>(control(*editor, "Header Captions"));
            ASSERT_NE(captions, nullptr);
            EXPECT_EQ(captions->getBounds().height, 20.0f) << "one line";
            AM_Win_Context* context = editor->viewMan().getWinContext();
            ASSERT_NE(context, nullptr);
            ASSERT_GE(context->getPixelWidth(), 1200 * scale);
            picture =
                GoldenPng::fromBuffer(context->getPixels(), 1200 * scale, 60 * scale, context->getStride());
        });
}

// The header's "PRESETS" button opens the preset browser overlay: the frame lays its three
// columns out inside its margins, and the overlay matches its goldens at scales 1 and 2.
TEST_F(EditorOpenOnALargeScreen, ThePresetBrowserOverlayLaysOutItsColumnsAndMatchesItsGoldens)
{
    installScripts();
    VeraFontOnlyScope vera;
    installVera();
    GoldenPng::expectAtScales(
        "preset_browser_overlay", 3,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            options.dpiScale = static_cast<float>(scale);
            AM_View_Interface plugin;
            auto editor = openEditor(&plugin);
            ASSERT_TRUE(editor);
            tickUntilLoaded(*editor);
            AM_ViewControl* overlay = control(*editor, "PresetBrowserOVL");
            ASSERT_NE(overlay, nullptr);
            EXPECT_FALSE(overlay->isVisible(false)) << "hidden until opened";
            ASSERT_NE(control(*editor, "Presets Button"), nullptr);
            overlay->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            paintedFrame(*editor);
            const auto column = [&](const char* name)
            {
                AM_ViewControl* c = control(*editor, name);
                return c ? std::vector<float>{c->getBounds().x - overlay->getBounds().x, c->getBounds().width}
                         : std::vector<float>{};
            };
            // 1000 wide, spacing 4, margins 8: a unit of 243. An editor without a "Presets" list
            // shows no preset info, so the weights are 1, 3, 0.
            EXPECT_EQ(column("_PresetManagerStack"), (std::vector<float>{8, 243}));
            EXPECT_EQ(column("_PresetSelectorStack"), (std::vector<float>{255, 737}));
            auto* info = dynamic_cast<AM_Layout::Base*>(control(*editor, "_PresetInspectorStack"));
            ASSERT_NE(info, nullptr);
            EXPECT_FALSE(info->shown);
            AM_Win_Context* context = editor->viewMan().getWinContext();
            ASSERT_NE(context, nullptr);
            const std::int32_t stride = context->getStride();
            const std::uint32_t* corner =
                context->getPixels() + static_cast<std::ptrdiff_t>(66 * scale) * stride + 100 * scale;
            picture = GoldenPng::fromBuffer(corner, 1000 * scale, 528 * scale, stride);
        });
}

// The saver's "Tag this Patch" opens the tag pane over the right of the editor; it holds
// a tagger for each tag group, not an empty box.
TEST_F(EditorOpen, TheTagPaneHoldsATaggerForEachGroup)
{
    installScripts();
    VeraFontOnlyScope vera;
    installVera();
    AM_View_Interface plugin;
    auto editor = openEditor(&plugin);
    ASSERT_TRUE(editor);
    tickUntilLoaded(*editor);
    AM_ViewControl* pane = control(*editor, "TagPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->isVisible(false)) << "hidden until the saver opens it";
    pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    paintedFrame(*editor);
    for (const char* name : {"_TagCategoriesTagger", "_TagFeaturesTagger", "_TagCharacterTagger"})
    {
        SCOPED_TRACE(name);
        auto* tagger = dynamic_cast<AM_View_PresetTagger*>(control(*editor, name));
        ASSERT_NE(tagger, nullptr);
        EXPECT_EQ(tagger->parentControl(), pane);
        EXPECT_TRUE(tagger->isVisible(true));
    }
    AM_Win_Context* context = editor->viewMan().getWinContext();
    ASSERT_NE(context, nullptr);
    const AM_Rect& b = pane->getBounds();
    const std::uint32_t* corner = context->getPixels() +
                                  static_cast<std::ptrdiff_t>(b.y) * context->getStride() +
                                  static_cast<std::ptrdiff_t>(b.x);
    const GoldenPng::Image shown =
        GoldenPng::fromBuffer(corner, static_cast<std::int32_t>(b.width), static_cast<std::int32_t>(b.height),
                              context->getStride());
    EXPECT_TRUE(GoldenPng::matches("tag_pane", shown, 3));
}

// The product skin read again for editing, saved by the editor plainly and then with
// styles, reads back into a fresh editor that draws every pixel as the original did.
TEST_F(EditorOpen, TheProductSkinSavedAndReadBackDrawsTheSamePixels)
{
    installScripts();
    const std::filesystem::path skin = data.path / "Scripts" / "SarvoPro.txt";
    const auto openForEditing = [this, &skin]
    {
        auto editor = openEditor();
        if (!editor) return editor;
        AM_Win_ViewMan& vm = editor->viewMan();
        vm.clearSetup();
        vm.loadSetup(skin.wstring(), 1, nullptr);
        vm.setEditMode(false); // drawn as played
        tickUntilLoaded(*editor);
        return editor;
    };
    GoldenPng::Image original;
    std::string previousText;
    for (const bool withStyles : {false, true})
    {
        {
            auto editor = openForEditing();
            ASSERT_TRUE(editor);
            const GoldenPng::Image frame = paintedFrame(*editor);
            ASSERT_GT(frame.width, 0);
            if (original.pixels.empty())
                original = frame;
            else
                EXPECT_EQ(differingPixels(frame, original), 0) << "the plainly saved skin";
            int backups = 0;
            editor->viewMan().setSkinBackup(
                [&backups](const std::filesystem::path& file) -> std::optional<std::filesystem::path>
                {
                    std::filesystem::path bak = file;
                    bak += ".bak" + std::to_string(backups++);
                    std::filesystem::rename(file, bak);
                    return bak;
                });
            editor->viewMan().setEditMode(true); // saved from the skin editor
            ASSERT_TRUE(editor->viewMan().saveSetup(withStyles)) << (withStyles ? "with styles" : "plain");
            EXPECT_EQ(backups, 1);
        }
        std::ifstream in(skin, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text, previousText);
        EXPECT_NE(text.find("\nCONTROL type='Pane' name='Logo'"), std::string::npos) << text;
        // A style file leaves the graphics' sizes to the images.
        EXPECT_EQ(text.find("name='width'") == std::string::npos, withStyles) << text;
        previousText = text;
    }
    auto editor = openForEditing();
    ASSERT_TRUE(editor);
    EXPECT_EQ(differingPixels(paintedFrame(*editor), original), 0) << "the skin saved with styles";
}

// The shipped editor opens its skin for playing. Switching the skin editor on reads the
// skin again as editable, so a save keeps all of it: a fresh editor then draws what the
// first one showed, and the saved text carries the skin's own colours, graphics and
// controls.
TEST_F(EditorOpen, EnteringTheSkinEditorReadsTheSkinAgainSoASaveKeepsIt)
{
    installScripts();
    const std::filesystem::path skin = data.path / "Scripts" / "SarvoPro.txt";
    GoldenPng::Image original;
    {
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        AM_Win_ViewMan& vm = editor->viewMan();
        tickUntilLoaded(*editor);
        original = paintedFrame(*editor);
        ASSERT_GT(original.width, 0);
        ASSERT_FALSE(control(*editor, "Sarvo Main")->isMutable()) << "opened for playing";

        vm.setEditMode(true);
        EXPECT_TRUE(vm.isEditableRereadPending());
        EXPECT_FALSE(vm.isEditModeOn()) << "not before the skin is editable";
        for (int i = 0; i < 100 && vm.isEditableRereadPending(); ++i)
            editor->tick();
        ASSERT_FALSE(vm.isEditableRereadPending());
        EXPECT_TRUE(vm.isEditModeOn());
        AM_ViewControl* main = control(*editor, "Sarvo Main");
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->isMutable());
        EXPECT_TRUE(main->isEditMode());
        EXPECT_EQ(main->parentControl(), vm.getSkinRoot());
        EXPECT_EQ(editor->editorRect().width, 1200.0f) << "the editor keeps its size";

        vm.setEditMode(false);
        vm.setEditMode(true);
        EXPECT_FALSE(vm.isEditableRereadPending()) << "an editable skin is not read again";
        EXPECT_EQ(control(*editor, "Sarvo Main"), main);
        ASSERT_TRUE(vm.saveSetup(false));
    }
    std::ifstream in(skin, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line :
         {"\n\nCOLOUR name='Sarvo Back' rgba='1c2128ff'", "\n\nGRAPHIC name='Sarvo Dot'",
          "\n\nCONTROL type='Pane' name='Logo'", "name='colours' id='1' value='Sarvo Accent'"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("*mpm* Back Panel"), std::string::npos)
        << "the editor's own panel is no part of the skin";

    auto editor = openEditor();
    ASSERT_TRUE(editor);
    tickUntilLoaded(*editor);
    EXPECT_EQ(differingPixels(paintedFrame(*editor), original), 0);
}

// The skin editor build under X: a click selects a pane, the inspector's colour row
// offers the skin's colours, the choice goes into the pane, the skin root's menu saves,
// and the shipped editor opened on the saved skin shows the new colour where the pane is
// and nothing else changed.
TEST_F(EditorOpen, AColourChangedInTheInspectorIsSavedAndShowsWhenReopened)
{
    installMainViewFixture();
    GoldenPng::Image original;
    {
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        tickUntilLoaded(*editor);
        original = paintedFrame(*editor);
        ASSERT_GT(original.width, 0);
    }
    {
        auto editor = openSkinEditor(parent, 1200.0f, 790.0f);
        ASSERT_TRUE(editor);
        AM_Win_ViewMan& vm = editor->viewMan();
        tickUntilLoaded(*editor);
        std::string pick;
        answerMenusWith(vm, pick);

        ASSERT_TRUE(vm.handleKeyEvent('i', 0, nullptr));
        AM_ViewControl* inspector = control(*editor, "*i*Inspector");
        ASSERT_NE(inspector, nullptr);
        EXPECT_TRUE(inspector->isVisible(false));
        auto* grid = dynamic_cast<AM_View_EditMenus*>(control(*editor, "*i*GridSwitch"));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->getLabelText(), "show Grid") << "the skin root bound its grid row";
        EXPECT_EQ(grid->getValueText(), "off");

        AM_ViewControl* oscillators = control(*editor, "Oscillators");
        ASSERT_NE(oscillators, nullptr);
        vm.handleMouseDown({400.0f, 300.0f}, 0);
        vm.handleMouseUp({400.0f, 300.0f});
        EXPECT_EQ(vm.getSelection(), oscillators);
        auto* row = dynamic_cast<AM_View_EditMenus*>(control(*editor, "*i*CtrlColour0"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getTarget(), oscillators);
        EXPECT_EQ(row->getValueText(), "Sarvo Section");
        auto* name = dynamic_cast<AM_View_EditMenus*>(control(*editor, "*i*CtrlName"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->getValueText(), "Oscillators");

        pick = "Sarvo Accent";
        const AM_Rect& r = row->getBounds();
        row->playMouseDown({r.x + r.width * 0.75f, r.y + r.height * 0.5f}, 0);
        ASSERT_NE(oscillators->getColour(0), nullptr);
        EXPECT_STREQ(oscillators->getColour(0)->getName(), "Sarvo Accent");
        EXPECT_EQ(row->getValueText(), "Sarvo Accent");

        pick = "save changes";
        vm.openEditMenu(vm.getSkinRoot(), {5.0f, 5.0f});
        EXPECT_TRUE(std::filesystem::exists(data.path / "Scripts" / "SarvoPro.txt.bak"))
            << "saved over a backup";
    }
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    tickUntilLoaded(*editor);
    AM_ViewControl* oscillators = control(*editor, "Oscillators");
    ASSERT_NE(oscillators, nullptr);
    ASSERT_NE(oscillators->getColour(0), nullptr);
    EXPECT_STREQ(oscillators->getColour(0)->getName(), "Sarvo Accent");
    const GoldenPng::Image frame = paintedFrame(*editor);
    ASSERT_EQ(frame.width, original.width);
    ASSERT_EQ(frame.height, original.height);
    const AM_Rect& b = oscillators->getBounds();
    std::int64_t inside = 0;
    std::int64_t outside = 0;
    for (std::int32_t y = 0; y < frame.height; ++y)
        for (std::int32_t x = 0; x < frame.width; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                                  static_cast<std::size_t>(x);
            if (frame.pixels[i] == original.pixels[i]) continue;
            const bool in = x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 1000) << "the pane shows its new colour";
    EXPECT_EQ(outside, 0);
}

// The skin editor build under X: the inspector's property rows of a pane edit its named
// integer properties through their menus (before, such a row only showed the value).
TEST_F(EditorOpen, AnIntegerPropertyIsChosenInTheInspector)
{
    installMainViewFixture();
    auto editor = openSkinEditor(parent, 1200.0f, 790.0f);
    ASSERT_TRUE(editor);
    AM_Win_ViewMan& vm = editor->viewMan();
    tickUntilLoaded(*editor);
    std::string pick;
    answerMenusWith(vm, pick);
    ASSERT_TRUE(vm.handleKeyEvent('i', 0, nullptr));
    auto* oscillators = dynamic_cast<AM_View_Pane*>(control(*editor, "Oscillators"));
    ASSERT_NE(oscillators, nullptr);
    vm.handleMouseDown({400.0f, 300.0f}, 0);
    vm.handleMouseUp({400.0f, 300.0f});
    ASSERT_EQ(vm.getSelection(), oscillators);
    auto* blend = dynamic_cast<AM_View_EditMenus*>(control(*editor, "*i*CtrlProperty0"));
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->getLabelText(), "BlendMode");
    EXPECT_EQ(blend->getValueText(), "Normal");

    pick = "Multiply";
    const AM_Rect& r = blend->getBounds();
    blend->playMouseDown({r.x + r.width * 0.75f, r.y + r.height * 0.5f}, 0);
    EXPECT_EQ(oscillators->BlendMode, 2);
    auto* again = dynamic_cast<AM_View_EditMenus*>(control(*editor, "*i*CtrlProperty0"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getValueText(), "Multiply");
}

// The skin-editor build under X: key x opens the transform tools, whose rows the skin root
// and the editor bound; clicks on the rows' named halves fall through the labels to the
// rows, and the transform then moves and scales the selected pane as the rows say. The
// inspector's colour labels name the pane's colour slots.
TEST_F(EditorOpen, TheTransformToolsMoveAndScaleTheSelectedControl)
{
    installMainViewFixture();
    auto editor = openSkinEditor(parent, 1200.0f, 790.0f);
    ASSERT_TRUE(editor);
    AM_Win_ViewMan& vm = editor->viewMan();
    tickUntilLoaded(*editor);
    std::string pick;
    answerMenusWith(vm, pick);

    AM_ViewControl* tools = control(*editor, "*i*XFormTools");
    ASSERT_NE(tools, nullptr);
    EXPECT_FALSE(tools->isVisible(false)) << "the tools wait for their key";
    pressKey(*editor, XKB_KEY_x, [&] { return tools->isVisible(false); });
    ASSERT_TRUE(tools->isVisible(false)) << "the x key shows the tools";
    auto* cloning = dynamic_cast<AM_View_EditMenus*>(control(*editor, "*i*CloneMode"));
    ASSERT_NE(cloning, nullptr);
    EXPECT_EQ(cloning->getValueText(), "empty instance") << "the editor bound its cloning row";

    AM_ViewControl* oscillators = control(*editor, "Oscillators");
    ASSERT_NE(oscillators, nullptr);
    clickAt(*editor, 400.0f, 300.0f, [&] { return vm.getSelection() == oscillators; });
    ASSERT_EQ(vm.getSelection(), oscillators);
    const AM_Rect before = oscillators->getBounds();

    // A user's drag on a row's left half, where its label sits: a number without names
    // steps once per 5 pixels upwards.
    const auto choose = [&](const char* rowName, const char* value, std::int32_t up)
    {
        SCOPED_TRACE(rowName);
        auto* row = dynamic_cast<AM_View_EditMenus*>(control(*editor, rowName));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->getMenuMode(), AM_View_EditMenus::k_EditmenuMode_Integer)
            << "the skin root bound the row";
        const AM_Rect& r = row->getBounds();
        const auto x = static_cast<std::int32_t>(r.x + r.width * 0.25f);
        const auto y = static_cast<std::int32_t>(r.y + r.height * 0.5f);
        AM_X11Window& window = editor->window().window();
        window.sendButton(true, 1, x, y, 0);
        window.sendMotion(x, y - up, XCB_BUTTON_MASK_1);
        window.sendButton(false, 1, x, y - up, XCB_BUTTON_MASK_1);
        tickUntil(*editor, [&] { return row->getValueText() == value; });
        EXPECT_EQ(row->getValueText(), value);
    };
    choose("*i*TF_x", "10", 50);
    choose("*i*TF_y", "-5", -25);
    choose("*i*TF_w", "50", -250);
    ASSERT_EQ(vm.getSelection(), oscillators) << "the tools' clicks keep the selection";

    AM_ViewControl* apply = control(*editor, "*i*XF_Apply");
    ASSERT_NE(apply, nullptr);
    const AM_Rect press = apply->getBounds();
    clickAt(*editor, press.x + press.width * 0.5f, press.y + press.height * 0.5f,
            [&] { return oscillators->getBounds().x != before.x; });
    ASSERT_EQ(vm.getSelection(), oscillators) << "the button keeps the selection";
    const AM_Rect& after = oscillators->getBounds();
    EXPECT_FLOAT_EQ(after.x, before.x + 10.0f);
    EXPECT_FLOAT_EQ(after.y, before.y - 5.0f);
    EXPECT_FLOAT_EQ(after.width, before.width * 0.5f);
    EXPECT_FLOAT_EQ(after.height, before.height);
    vm.undo();
    EXPECT_FLOAT_EQ(oscillators->getBounds().x, before.x) << "one undo step takes it back";
    EXPECT_FLOAT_EQ(oscillators->getBounds().width, before.width);

    // The inspector's labels name the selected pane's colour slots.
    AM_ViewControl* inspector = control(*editor, "*i*Inspector");
    ASSERT_NE(inspector, nullptr);
    pressKey(*editor, XKB_KEY_i, [&] { return inspector->isVisible(false); });
    ASSERT_TRUE(inspector->isVisible(false));
    oscillators->fillInspector();
    for (std::int32_t a = 0; a < oscillators->getNumColours(); ++a)
    {
        SCOPED_TRACE(a);
        const std::string name = "*i*Ctrl_Co" + std::to_string(a + 1);
        auto* label = dynamic_cast<AM_View_Label*>(control(*editor, name.c_str()));
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->getText(), oscillators->getColourSlotName(a));
        EXPECT_TRUE(label->isVisible(true));
    }

    // No shown row of the inspector lies over another: the riders stack under each other's
    // rows and the grid rows stay above them.
    std::vector<const AM_ViewControl*> rows;
    const std::function<void(const AM_ViewControl*)> collect = [&](const AM_ViewControl* c)
    {
        for (const AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
        {
            if (!child->isVisible(false)) continue;
            if (dynamic_cast<const AM_View_EditMenus*>(child)) rows.push_back(child);
            collect(child);
        }
    };
    collect(inspector);
    EXPECT_GE(rows.size(), 6u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
        {
            const AM_Rect& a = rows[i]->getBounds();
            const AM_Rect& b = rows[j]->getBounds();
            EXPECT_FALSE(a.y < b.y + b.height && b.y < a.y + a.height)
                << rows[i]->getName() << " and " << rows[j]->getName() << " overlap";
        }
}

// The skin editor build under X: its tools (each of a known type) wait hidden until the user
// asks for them. The "c" key shows the colour editor with its palette, "s" the shape lab; a
// click on a palette cell puts that colour into the colour editor, and a shape made from the
// lab's menu and given two of the skin's colours shows in its previews. Escape leaves edit
// mode and a second Escape comes back to the same picture.
TEST_F(EditorOpen, TheSkinEditorShowsItsColourEditorAndShapeLabFromTheSetupScript)
{
    installScripts();
    constexpr std::int32_t W = 1100;
    constexpr std::int32_t H = 780;
    const std::uint32_t big = host->createWindow(0, W, H);
    TestLogCapture log;
    auto editor = openSkinEditor(big, static_cast<float>(W), static_cast<float>(H));
    ASSERT_TRUE(editor);
    AM_Win_ViewMan& vm = editor->viewMan();
    tickUntilLoaded(*editor);
    ASSERT_TRUE(vm.isEditModeOn());
    EXPECT_EQ(log.countContaining("NO SUCH CONTROL TYPE"), 0)
        << "every tool of the setup script is a known type";

    AM_ViewControl* colours = control(*editor, "*i*GradientLab");
    AM_ViewControl* lab = control(*editor, "editShapeLabPane");
    auto* view = dynamic_cast<AM_View_ColourView*>(control(*editor, "*i*ColView"));
    auto* shapes = dynamic_cast<AM_View_ShapeView*>(control(*editor, "*i*ShapeView"));
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(lab, nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(shapes, nullptr);
    EXPECT_FALSE(colours->isVisible(false));
    EXPECT_FALSE(lab->isVisible(false));

    const auto press = [&](std::uint32_t keysym, const std::function<bool()>& done)
    { pressKey(*editor, keysym, done); };
    // A click, then the ticks until the window has painted again.
    const auto click = [&](float x, float y)
    {
        const std::int32_t painted = editor->window().getPaintCount();
        clickAt(*editor, x, y, [&] { return editor->window().getPaintCount() > painted; });
    };
    press(XKB_KEY_c, [&] { return colours->isVisible(false); });
    EXPECT_TRUE(colours->isVisible(false)) << "the c key shows the colour editor";
    press(XKB_KEY_s, [&] { return lab->isVisible(false); });
    EXPECT_TRUE(lab->isVisible(false)) << "the s key shows the shape lab";

    // The palette's fourth cell of its first row, a gradient.
    AM_Colour* const scripted = view->getCurrentColour();
    click(527, 147);
    ASSERT_NE(view->getCurrentColour(), nullptr);
    EXPECT_NE(view->getCurrentColour(), scripted) << "the palette's click reached the colour editor";
    EXPECT_EQ(vm.getSelection(), nullptr) << "and selected nothing of the skin below";

    std::string pick = "Rounded Rect";
    answerMenusWith(vm, pick);
    click(100, 630); // the previews: the lab's main menu
    AM_Shape* shape = shapes->getShape();
    ASSERT_NE(shape, nullptr);
    pick = "Sarvo Accent";
    click(100, 704); // the colour bar's first cell
    pick = "Sarvo Section Edge";
    click(250, 704);
    ASSERT_NE(shape->getColour(0), nullptr);
    ASSERT_NE(shape->getColour(1), nullptr);
    EXPECT_STREQ(shape->getColour(0)->getName(), "Sarvo Accent");
    EXPECT_STREQ(shape->getColour(1)->getName(), "Sarvo Section Edge");

    // What the two tools cover; the skin under them has its own golden.
    const auto shown = [&](GoldenPng::Image image) {
        return keepOnlyAreas(std::move(image), {colours->getBounds(), lab->getBounds()});
    };
    const GoldenPng::Image frame = shown(paintedFrame(*editor));
    EXPECT_TRUE(GoldenPng::matches("skin_editor_tools", frame, 3));

    press(XKB_KEY_Escape, [&] { return !vm.isEditModeOn(); });
    EXPECT_FALSE(vm.isEditModeOn());
    press(XKB_KEY_Escape, [&] { return vm.isEditModeOn(); });
    EXPECT_TRUE(vm.isEditModeOn());
    EXPECT_EQ(differingPixels(shown(paintedFrame(*editor)), frame), 0);
    editor.reset();
    host->destroyWindow(big);
}

// The window keeps what a pass drew; black goes under the tree, so what a skin leaves
// translucent (here the soft edge of the scaled panel picture, with the backdrop under it
// hidden) looks the same on every pass instead of piling up.
TEST_F(EditorOpen, EveryPassDrawsTheSameOpaqueFrame)
{
    installScripts();
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    tickUntilLoaded(*editor);
    AM_ViewControl* backdrop = control(*editor, "Sarvo Backdrop");
    ASSERT_NE(backdrop, nullptr);
    backdrop->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    const GoldenPng::Image first = paintedFrame(*editor);
    ASSERT_GT(first.width, 0);
    EXPECT_EQ(differingPixels(paintedFrame(*editor), first), 0);
    EXPECT_EQ(differingPixels(paintedFrame(*editor), first), 0);
    // (Anti-aliased edges blended over opaque pixels may round to 254.)
    const auto translucent = std::count_if(first.pixels.begin(), first.pixels.end(),
                                           [](std::uint32_t p) { return (p >> 24) < 0xFEu; });
    EXPECT_EQ(translucent, 0);
}

struct SkinChoiceCase
{
    const char* label;
    const char* stateSkin;   // the plug-in state's theme
    const char* defaultLine; // SarvoProdefault.txt; nullptr keeps the product's
    const char* shown;       // a control of the skin expected
    float width;
    float height;
};

const SkinChoiceCase kSkinChoiceCases[] = {
    {"the product's default file includes its skin", "", nullptr, "Sarvo Main", 1200, 790},
    {"the state names a theme", "Night", nullptr, "Night Main", 900, 500},
    {"the state names no theme", "Gone", nullptr, "Sarvo Main", 1200, 790},
    {"the default file names a theme", "", "THEME name='Night'\n", "Night Main", 900, 500},
    {"the state wins over the default file", "Night", "THEME name='Gone'\n", "Night Main", 900, 500},
    {"a default file that names nothing", "", "garbage\n", "Sarvo Main", 1200, 790},
};

class EditorSkinChoice : public EditorOpen, public ::testing::WithParamInterface<SkinChoiceCase>
{
};
void PrintTo(const SkinChoiceCase& c, std::ostream* out)
{
    *out << c.label;
}

TEST_P(EditorSkinChoice, OpensWithTheChosenThemeAtItsSize)
{
    const SkinChoiceCase& c = GetParam();
    installScripts();
    const std::filesystem::path night = data.path / "Themes" / "Night";
    std::filesystem::create_directories(night / "Scripts");
    std::ofstream(night / "Scripts" / "SarvoPro.txt")
        << "CONTROL type='Pane' name='Night Main' bounds='20 10 900 500' parent='root'\n";
    std::filesystem::create_directories(data.path / "Themes" / "Not a theme");
    if (c.defaultLine) std::ofstream(data.path / "Scripts" / "SarvoProdefault.txt") << c.defaultLine;
    options.stateSkinName = c.stateSkin;
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    std::vector<std::string> scanned;
    for (const AM_ViewMan::Theme& t : editor->viewMan().getThemes())
        if (t.index != 0) scanned.push_back(t.name + " " + std::to_string(t.index));
    EXPECT_EQ(scanned, std::vector<std::string>{"Night 1"})
        << "a folder without the product's script is no theme";
    EXPECT_FALSE(std::filesystem::exists(data.path / "Themes" / "Not a theme" / "Scripts"))
        << "scanning the themes only reads the folders";
    EXPECT_NE(control(*editor, c.shown), nullptr);
    EXPECT_EQ(editor->editorRect().width, c.width);
    EXPECT_EQ(editor->editorRect().height, c.height);
    EXPECT_EQ(control(*editor, c.shown)->getBounds().x, 0.0f) << "moved to the editor's origin";
}
INSTANTIATE_TEST_SUITE_P(Themes, EditorSkinChoice, ::testing::ValuesIn(kSkinChoiceCases));

// A picture drawn by a surface in a pane that composes offscreen and keeps its picture,
// with a shadow over it, shows on screen from the pane's corner with the software and
// the hybrid renderer; its tiles are clipped to the pane, not to the editor's corner.
TEST_F(EditorOpen, APictureDrawnByASurfaceShowsInAKeptOffscreenPane)
{
    std::string error;
    const GoldenPng::Image plate{16, 16, std::vector<std::uint32_t>(256, 0xFFE02010u)};
    ASSERT_TRUE(GoldenPng::write((data.path / "Images" / "Plate.png").string(), plate, error)) << error;
    std::filesystem::create_directories(data.path / "Scripts");
    std::ofstream(data.path / "Scripts" / "SarvoPro.txt")
        << "COLOUR name='Plate Back' rgba='204060ff'\n"
           "GRAPHIC type='png' name='Plate.png' path='0'\n"
           "GR_PROPERTY graphic='Plate.png' name='scalable' id='0' value='no'\n"
           "CONTROL type='Pane' name='Main' bounds='0 0 200 100' parent='root' layerMask='ffffffff'\n"
           "CONTROL type='Pane' name='Plate' bounds='40 20 150 70' parent='Main' layerMask='ffffffff'\n"
           "PROPERTY control='Plate' name='colours' id='0' value='Plate Back'\n"
           "PROPERTY control='Plate' name='useOffscreen' id='0' value='YES'\n"
           "PROPERTY control='Plate' name='keepOffscreenCached' id='0' value='Always Cache'\n"
           "CONTROL type='Surface' name='Plate Surface' bounds='0 0 32 32' parent='Plate' "
           "layerMask='ffffffff'\n"
           "PROPERTY control='Plate Surface' name='graphics' id='0' value='Plate.png'\n"
           "CONTROL type='Shadow' name='Plate Shadow' bounds='0 0 20 20' parent='Plate' "
           "layerMask='ffffffff'\n";
    options.forceSoftware = false;
    for (const std::int32_t renderer : {0, 1})
    {
        SCOPED_TRACE(renderer == 0 ? "software" : "hybrid");
        options.renderer = renderer;
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        tickUntilLoaded(*editor);
        const std::int32_t painted = editor->window().getPaintCount();
        editor->viewMan().invalidateAll();
        tickUntil(*editor, [&] { return editor->window().getPaintCount() != painted; });
        editor->connection().sync();
        std::vector<std::uint32_t> shot;
        ASSERT_TRUE(host->getPixels(editor->window().id(), 0, 0, 200, 100, shot));
        EXPECT_EQ(shot[21 * 200 + 41] & 0x00FFFFFFu, 0xE02010u) << "the picture from the plate's corner";
        EXPECT_EQ(shot[89 * 200 + 189] & 0x00FFFFFFu, 0xE02010u) << "to its far corner";
        EXPECT_EQ(shot[50 * 200 + 20] & 0x00FFFFFFu, 0u) << "outside the plate";
    }
}

// Popup menus and dialogs draw with the software renderer: under each renderer of the
// editor they take their text font from the data folder's fonts (with the native one they
// had none, and the help menu showed its rows without text).
TEST_F(EditorOpen, PopupsFindTheDataFoldersFontUnderEveryRenderer)
{
    installVera();
    options.forceSoftware = false;
    for (const std::int32_t renderer : {0, 1, 2})
    {
        SCOPED_TRACE(renderer);
        AM_AGG_Context::setSharedFontFolder("");
        options.renderer = renderer;
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        std::error_code ec;
        EXPECT_TRUE(
            std::filesystem::equivalent(AM_AGG_Context::getSharedFontFolder(), data.path / "Fonts", ec));
        AM_AGG_Context popup(8, 8);
        EXPECT_GT(popup.measureText("Help").width, 0.0f);
    }
}

TEST_F(EditorOpen, WithoutScriptsTheMessageSkinShows)
{
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(log.countEqual("(AM_ViewMan::showErrorMessage) Installation Issue: No GUI resources"), 1);
    AM_ViewControl* message = control(*editor, "MsgPane");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(editor->editorRect().width, 1200.0f) << "the editor keeps the size asked for";
    EXPECT_EQ(editor->editorRect().height, 790.0f);
    EXPECT_EQ(message->getBounds().x, 300.0f) << "the message in the middle";
    EXPECT_EQ(message->getBounds().y, 195.0f);
}

// Whatever lies in the data folder where the skin script, the default theme file, the
// logo, the grain or the font belongs, the editor opens at once: with the message skin when
// the script cannot be read, else the skin without that image or font (or with the
// product's own skin), and the reason in the log (for the grain when the skin first draws
// it).
TEST_F(EditorOpen, SpecialFilesInTheDataFolderNeverStallTheOpen)
{
    struct Kind
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> plant;
        const char* reason;
    };
    const Kind kinds[] = {
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "a named pipe"},
        {"dev-zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "a device"},
        {"sparse-3-GB",
         [](const std::filesystem::path& p)
         {
             std::ofstream(p, std::ios::binary).put('x');
             std::filesystem::resize_file(p, 3ull << 30);
         },
         "larger than"},
    };
    const char* places[] = {"Scripts/SarvoPro.txt", "Scripts/SarvoProdefault.txt", "Images/SarvoLogo.svg",
                            "Images/PanelGrain.png", "Fonts/Vera.ttf"};
    for (const Kind& kind : kinds)
        for (const char* place : places)
        {
            SCOPED_TRACE(std::string(kind.name) + " at " + place);
            std::filesystem::remove_all(data.path / "Scripts");
            installScripts();
            std::filesystem::create_directories(data.path / "Fonts");
            const std::filesystem::path planted = data.path / place;
            std::filesystem::remove(planted);
            kind.plant(planted);
            TestLogCapture log;
            const auto started = std::chrono::steady_clock::now();
            auto editor = openEditor();
            ASSERT_TRUE(editor);
            for (int i = 0; i < 50; ++i)
                editor->tick();
            editor->viewMan().invalidateAll();
            for (int i = 0; i < 50; ++i)
                editor->tick();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            EXPECT_LT(seconds, 10.0) << "a generous bound: the open takes some 0.2 s";
            const bool script = std::strcmp(place, "Scripts/SarvoPro.txt") == 0;
            EXPECT_EQ(control(*editor, "MsgPane") != nullptr, script);
            EXPECT_EQ(control(*editor, "Sarvo Main") != nullptr, !script);
            if (std::strcmp(place, "Images/SarvoLogo.svg") == 0)
            {
                EXPECT_EQ(editor->viewMan().findGraphic("SarvoLogo.svg"), nullptr);
            }
            // A font is asked for when text is drawn; the product skin draws none yet.
            if (std::strcmp(place, "Fonts/Vera.ttf") != 0)
            {
                EXPECT_GE(log.countContaining(kind.reason), 1) << "the reason is logged";
            }
            editor.reset();
            std::filesystem::remove(planted);
        }
}

namespace
{
// Collects the answers a text input gives its caller.
struct TextInputAnswers : AM_Object
{
    std::int32_t receiveMessage(AM_Object*, std::uint32_t message, std::int32_t argument, void*) override
    {
        if (message == kMsg_TextInputDone) answers.push_back(argument);
        return 0;
    }
    std::vector<std::int32_t> answers;
};
} // namespace

// The in-place text field opens as a child of the editor window; what is typed into it
// reaches the caller's buffer on the host's ticks, and closing the editor with a field
// open cancels it.
TEST_F(EditorOpen, TheInPlaceTextFieldIsAChildOfTheEditorWindowAndFillsTheBuffer)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    TextInputAnswers client;
    char buffer[16] = "Init";
    editor->viewMan().startTextInputInplace(&client, sizeof buffer, buffer, nullptr);
    AM_TextFieldWindow* field = editor->openTextField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Init");
    xcb_connection_t* c = host->raw();
    const auto tree = xcb_query_tree_reply(c, xcb_query_tree(c, field->window().id()), nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->parent, editor->window().id());
    std::free(tree);
    typeIntoField(*editor, *field, {XKB_KEY_o, XKB_KEY_k, XKB_KEY_Return});
    if (HasFatalFailure()) return;
    EXPECT_EQ(editor->openTextField(), nullptr);
    EXPECT_STREQ(buffer, "ok");
    EXPECT_EQ(client.answers, std::vector<std::int32_t>{0});
    EXPECT_EQ(editor->viewMan().getTextInputCount(), 0);

    editor->viewMan().startTextInputInplace(&client, sizeof buffer, buffer, nullptr);
    ASSERT_NE(editor->openTextField(), nullptr);
    editor.reset();
    EXPECT_EQ(client.answers, (std::vector<std::int32_t>{0, 1}));
    EXPECT_STREQ(buffer, "ok");
}

TEST_F(EditorOpen, AnOpenEditorShowsTheMessageBoxesCentredOnIt)
{
    AM_DialogService* before = &dialogService();
    {
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        tickUntilLoaded(*editor);
        ASSERT_TRUE(editor->dialogs());
        EXPECT_EQ(&dialogService(), editor->dialogs());
        std::vector<std::int32_t> seen;
        editor->dialogs()->setOpened(
            [&](AM_DialogWindow& box)
            {
                seen = {box.rootX(), box.rootY(), box.width(), box.height()};
                box.command(AM_DialogTemplate::kCancelIdentifier);
            });
        AM_MessageBoxRequest request;
        request.title = "Question";
        request.message = "Go on?";
        request.style = AM_MessageBoxRequest::Style::OKCancel;
        EXPECT_EQ(dialogService().showMessageBox(request), MessageBoxControl::Cancel);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0], (1200 - seen[2]) / 2) << "centred on the editor at the root's origin";
        EXPECT_EQ(seen[1], (790 - seen[3]) / 2);
    }
    EXPECT_EQ(&dialogService(), before) << "a closed editor leaves the boxes to the service before it";
}

// Files another program copies come without our source texts: the editor types them by
// their contents, for its own product, and drags out are ready.
TEST_F(EditorOpen, FilesFromAnotherProgramAreTypedByTheirContents)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_NE(editor->dragSource(), nullptr);
    EXPECT_EQ(editor->listAdapter(), nullptr) << "without an interface there are no lists";
    const std::filesystem::path ours = data.path / "Lead.kpz";
    const std::filesystem::path foreign = data.path / "Foreign.kpz";
    std::ofstream(ours, std::ios::binary) << "/*@Meta\n*/\n#AM=SarvoPro\n#cm=PCore\n";
    std::ofstream(foreign, std::ios::binary) << "/*@Meta\n*/\n#cm=PCore\n"; // names no product

    std::string error;
    std::unique_ptr<AM_X11Clipboard> theirs =
        AM_X11Clipboard::open(editorXvfb().displayName().c_str(), error);
    ASSERT_TRUE(theirs) << error;
    AM_Clipboard::Items files;
    for (const std::filesystem::path& p : {ours, foreign})
    {
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, 9, false, p.u16string()});
        files.add(std::move(item));
    }
    ASSERT_TRUE(theirs->publish(files));
    AM_X11Clipboard& owner = *theirs;
    editor->systemClipboard()->setWaitHook([&owner] { owner.pump(); });
    const std::optional<AM_Clipboard::Items> pasted = editor->viewMan().getClipboard()->paste();
    editor->systemClipboard()->setWaitHook(nullptr);
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->items().size(), 1u) << "a preset naming no product is none of ours";
    const AM_Clipboard::Item& item = pasted->items().front();
    EXPECT_EQ(item.getPath(9), ours.u16string());
    EXPECT_EQ(item.getText(29), "SarvoPro");
    EXPECT_EQ(item.getText(30), "main");
}

// Keys that reach the editor window while the field is open are the field's: they edit
// its text and never reach the skin.
TEST_F(EditorOpen, KeysToTheEditorWindowGoToAnOpenTextField)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    TextInputAnswers client;
    char buffer[16] = "Init";
    editor->viewMan().startTextInputInplace(&client, sizeof buffer, buffer, nullptr);
    ASSERT_NE(editor->openTextField(), nullptr);
    EXPECT_TRUE(editor->viewMan().isTextEntryOpen());
    TestLogCapture log;
    AM_X11Window& window = editor->window().window();
    for (const std::uint32_t keysym : {XKB_KEY_h, XKB_KEY_i, XKB_KEY_Return})
    {
        const std::uint8_t code = window.keycodeOf(keysym);
        ASSERT_NE(code, 0);
        window.sendKey(true, code, 0);
        window.sendKey(false, code, 0);
    }
    for (int i = 0; i < 2000 && editor->openTextField(); ++i)
    {
        editor->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(editor->openTextField(), nullptr);
    EXPECT_STREQ(buffer, "hi");
    EXPECT_EQ(client.answers, std::vector<std::int32_t>{0});
    EXPECT_FALSE(editor->viewMan().isTextEntryOpen());
    EXPECT_EQ(log.countContaining("AM_ViewMan::handleKeyEvent"), 0) << "the skin heard none of them";
}

// The editor's own pane is the root; every skin root is its first child, so a theme
// switch replaces the skin inside it.
TEST_F(EditorOpen, TheSkinLivesInTheEditorsOwnRootPane)
{
    installScripts();
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    AM_Win_ViewMan& vm = editor->viewMan();
    AM_ViewControl* root = vm.getRootControl();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName(), "editRootControl");
    EXPECT_EQ(root, vm.getEditRootPane());
    EXPECT_EQ(root->firstChildControl(), vm.getSkinRoot());
    EXPECT_EQ(root->getColour(0), nullptr) << "the pane paints nothing of its own";
    EXPECT_EQ(root->getBounds().width, vm.getSkinRoot()->getBounds().width);
    EXPECT_FALSE(vm.isEditModeOn());
    EXPECT_FALSE(root->isEditMode());
    vm.clearSetup();
    EXPECT_EQ(root->firstChildControl(), vm.getSkinRoot()) << "a fresh skin root takes the old one's place";
}

// The build that opens its skin editor: the editor-setup script's controls are loaded
// and hidden, the product's skin stays editable, and the editor keeps the size asked for
// instead of taking the skin's.
TEST_F(EditorOpen, TheSkinEditorBuildStartsInEditMode)
{
    installScripts();
    {
        std::ofstream setup(data.path / "Scripts" / "EditorSetup.txt");
        setup << "CONTROL type='Pane' name='Setup Tools' bounds='0 0 120 80' layerMask='ffffffff'\n";
    }
    AM_ProcessDescription d = description();
    d.defaultGraphics = 1;
    options.rect = {0.0f, 0.0f, 900.0f, 500.0f};
    std::string error;
    auto editor = AM_Editor::open(nullptr, d, parent, options, error);
    ASSERT_TRUE(editor) << error;
    AM_Win_ViewMan& vm = editor->viewMan();
    EXPECT_TRUE(vm.isEditModeAtStart());
    EXPECT_TRUE(vm.isEditModeOn());
    AM_ViewControl* tools = control(*editor, "Setup Tools");
    ASSERT_NE(tools, nullptr);
    EXPECT_FALSE(tools->isVisible(false)) << "loaded, hidden";
    AM_ViewControl* main = control(*editor, "Sarvo Main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isEditMode()) << "the skin keeps its edit-mode flags";
    EXPECT_EQ(editor->editorRect().width, 900.0f);
    EXPECT_EQ(editor->editorRect().height, 500.0f);
}

// The locale comes from the editor's data folder, the same one as its skin: its texts are
// read at start and its dialogs are found there, so no box asks for a reinstall.
TEST_F(EditorOpen, TheLocaleIsReadFromTheDataFolder)
{
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    AM_Locale* locale = editor->viewMan().getRuntime().locale.get();
    ASSERT_NE(locale, nullptr);
    EXPECT_EQ(locale->selectedIndex(), 0) << "English is current";
    EXPECT_EQ(AM_Locale::getString(locale, "AM_View.TextInput.title"), "Enter Text");
    std::unique_ptr<AM_Locale::Reader> reader = locale->getReader();
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->getFile("dialogs/AM_View.TextInput.json"))
        << "the text dialog is found beside the texts";
    for (int i = 0; i < 20; ++i)
        editor->tick();
    EXPECT_EQ(log.countContaining("Installation Error!"), 0);
    EXPECT_EQ(log.countContaining("ERROR(AM_Locale::getReader)"), 0);
}

// Without locale files the editor still opens, showing its keys, and the box asking for
// a reinstall shows once, on the editor's timer.
TEST_F(EditorOpen, WithoutLocaleFilesTheInstallationErrorShowsOnce)
{
    std::filesystem::remove_all(data.path / "Locale");
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->dialogs());
    std::vector<std::string> titles;
    editor->dialogs()->setOpened(
        [&](AM_DialogWindow& box)
        {
            titles.push_back(box.title());
            box.command(AM_DialogTemplate::kCancelIdentifier);
        });
    EXPECT_TRUE(titles.empty()) << "nothing shows before the timer runs";
    for (int i = 0; i < 20; ++i)
        editor->tick();
    EXPECT_EQ(titles, std::vector<std::string>{"Installation Error!"});
    EXPECT_EQ(log.countContaining("Message box 'Installation Error!': Could not find Locale files."), 1);
    EXPECT_EQ(log.countContaining("ERROR(AM_Locale::getReader): error while loading dialogs"), 1);
    AM_Locale* locale = editor->viewMan().getRuntime().locale.get();
    ASSERT_NE(locale, nullptr);
    EXPECT_EQ(AM_Locale::getString(locale, "AM_View.TextInput.title"), "AM_View.TextInput.title");
}

// The editor registers its UI preference records at start, so it hears a changed
// preference; a closed editor no longer listens while another one goes on.
TEST_F(EditorOpen, EditorsListenToTheirPreferencesUntilTheyClose)
{
    auto first = openEditor();
    auto second = openEditor();
    ASSERT_TRUE(first && second);
    AM_PreferencesView* shared = first->viewMan().getSharedPreferenceView();
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared, second->viewMan().getSharedPreferenceView());
    const auto listeners = [&]
    {
        const AM_PreferenceEntry* gamma = shared->getSetupPreferences("AllViews", "Graphics Gamma", 0);
        return gamma ? gamma->listeners : std::vector<AM_View_IPreferenceListener*>{};
    };
    AM_View_IPreferenceListener* one = &first->viewMan();
    AM_View_IPreferenceListener* two = &second->viewMan();
    EXPECT_EQ(listeners(), (std::vector<AM_View_IPreferenceListener*>{one, two}));
    second.reset();
    EXPECT_EQ(listeners(), std::vector<AM_View_IPreferenceListener*>{one});
    const AM_PluginNames names = description().toPluginNames();
    const AM_PreferenceEntry* gamma = shared->getSetupPreferences("AllViews", "Graphics Gamma", 0);
    ASSERT_NE(gamma, nullptr);
    const std::string before = gamma->value;
    shared->setPreference("AllViews", "Graphics Gamma", "dark", 0, 0, &names, false, true);
    // The product's table outlives this test's editors: the later tests draw at the gamma
    // they expect.
    shared->setPreference("AllViews", "Graphics Gamma", before.c_str(), 0, 0, &names, false, true);
}

// The editor asks the update server when it opens with the check allowed, or once the user
// switches the check on; the process asks once.
TEST_F(EditorOpen, SwitchingTheUpdateCheckOnAsksTheServerOnce)
{
    AM_UpdateCheck::resetProcessCheckForTesting();
    sarvo_test::TlsServer server;
    server.setRoute(AM_UpdateCheck::Settings::kDocumentPath, {200, "{}", {}, true, false});
    options.update.updateHost = server.url("");
    options.updateCaFile = server.caFile().string();
    const auto documentRequests = [&]
    {
        const std::vector<std::string> seen = server.requests();
        return std::count(seen.begin(), seen.end(), std::string(AM_UpdateCheck::Settings::kDocumentPath));
    };
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    AM_Win_ViewMan& vm = editor->viewMan();
    ASSERT_NE(vm.getPreference("AllViews", "Update Check", 0), std::optional<std::string>("On"));
    EXPECT_FALSE(editor->isUpdateCheckPending()) << "the check is off until the user allows it";

    for (const char* value : {"On", "Off", "On"})
    {
        vm.setPreference("AllViews", "Update Check", value, 0, 1, false);
        tickUntil(*editor, [&] { return documentRequests() > 0 && !editor->isUpdateCheckPending(); });
    }
    EXPECT_EQ(documentRequests(), 1);
    // The product's table outlives this test's editor.
    vm.setPreference("AllViews", "Update Check", "Off", 0, 1, false);
    AM_UpdateCheck::resetProcessCheckForTesting();
}

// Renaming a control from the edit menu opens the text field over it; what is typed
// there becomes the name, and a name too short keeps the old one.
TEST_F(EditorOpen, RenamingAControlEditsItsNameInTheTextField)
{
    installScripts();
    struct Case
    {
        const char* typed;
        std::vector<std::uint32_t> keys;
        const char* expected;
    };
    const Case cases[] = {
        {"osc", {XKB_KEY_o, XKB_KEY_s, XKB_KEY_c, XKB_KEY_Return}, "osc"},
        {"ab", {XKB_KEY_a, XKB_KEY_b, XKB_KEY_Return}, "Sarvo Main"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        // The edit menu is the skin editor's: its skin is read again as editable on a tick.
        editor->viewMan().setEditMode(true);
        for (int i = 0; i < 100 && editor->viewMan().isEditableRereadPending(); ++i)
            editor->tick();
        AM_ViewControl* target = control(*editor, "Sarvo Main");
        ASSERT_NE(target, nullptr);
        AM_MenuEntry rename;
        rename.id = AM_ViewControl::kEditRename;
        EXPECT_TRUE(
            editor->viewMan().menuCommand(target, {10.0f, 10.0f}, AM_ViewControl::kEditMenuKind, 1, rename));
        AM_TextFieldWindow* field = editor->openTextField();
        ASSERT_NE(field, nullptr) << "the rename opens the field";
        EXPECT_EQ(field->text(), "Sarvo Main");
        // The field starts with its text selected: typing replaces it.
        typeIntoField(*editor, *field, c.keys);
        if (HasFatalFailure()) return;
        EXPECT_EQ(editor->openTextField(), nullptr);
        EXPECT_STREQ(target->getName(), c.expected);
        EXPECT_EQ(editor->viewMan().getTextInputCount(), 0);
    }
}

namespace
{
// The rectangle (in logical units, scaled by `scale`) cut out of a frame.
GoldenPng::Image crop(const GoldenPng::Image& frame, const AM_Rect& r, float scale)
{
    GoldenPng::Image out;
    const auto x0 = static_cast<std::int32_t>(r.x * scale);
    const auto y0 = static_cast<std::int32_t>(r.y * scale);
    out.width = std::min(static_cast<std::int32_t>(r.width * scale), frame.width - x0);
    out.height = std::min(static_cast<std::int32_t>(r.height * scale), frame.height - y0);
    if (out.width <= 0 || out.height <= 0) return {};
    for (std::int32_t y = 0; y < out.height; ++y)
        for (std::int32_t x = 0; x < out.width; ++x)
            out.pixels.push_back(
                frame.pixels[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(frame.width) +
                             static_cast<std::size_t>(x0 + x)]);
    return out;
}

// The pieces one under the other, as wide as the widest, the rest black.
GoldenPng::Image stack(const std::vector<GoldenPng::Image>& pieces)
{
    GoldenPng::Image out;
    for (const GoldenPng::Image& p : pieces)
    {
        out.width = std::max(out.width, p.width);
        out.height += p.height;
    }
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height),
                      0xFF000000u);
    std::int32_t top = 0;
    for (const GoldenPng::Image& p : pieces)
    {
        for (std::int32_t y = 0; y < p.height; ++y)
            std::copy_n(p.pixels.begin() + static_cast<std::ptrdiff_t>(y) * p.width, p.width,
                        out.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * out.width);
        top += p.height;
    }
    return out;
}
} // namespace

// The earlier main view's pane titles (a fixture of the control kinds it shows) and the
// footer's preset information are labels in the shipped font, drawn as their golden.
TEST_F(EditorOpen, TheProductSkinsLabelsMatchTheirGolden)
{
    installMainViewFixture();
    const std::filesystem::path vera("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf");
    if (!std::filesystem::exists(vera)) GTEST_SKIP() << "Vera.ttf (ttf-bitstream-vera) is not installed";
    std::filesystem::create_directories(data.path / "Fonts");
    std::filesystem::copy_file(vera, data.path / "Fonts" / "Vera.ttf");
    for (const float scale : {1.0f})
    {
        SCOPED_TRACE(scale);
        TestLogCapture log;
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        tickUntilLoaded(*editor);
        EXPECT_EQ(log.countContaining("Font unavailable"), 0) << "every label names the shipped font";
        std::vector<GoldenPng::Image> pieces;
        for (const char* name : {"Oscillators Title", "Filters Title", "Modulation Title", "Preset Meta"})
        {
            AM_ViewControl* label = control(*editor, name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(std::strcmp(label->getTypeName()->typeName, "Label"), 0) << name;
        }
        // The frame in device pixels: the painted frame's size is the logical one.
        paintedFrame(*editor);
        AM_Win_Context* context = editor->viewMan().getWinContext();
        ASSERT_NE(context, nullptr);
        const GoldenPng::Image frame = GoldenPng::fromBuffer(context->getPixels(), context->getPixelWidth(),
                                                             context->getPixelHeight(), context->getStride());
        ASSERT_EQ(frame.width, static_cast<std::int32_t>(1200 * scale));
        for (const char* name : {"Oscillators Title", "Filters Title", "Modulation Title", "Preset Info"})
            pieces.push_back(crop(frame, control(*editor, name)->getBounds(), scale));
        const std::string golden = scale == 1.0f ? "product_skin_labels_x1" : "product_skin_labels_x2";
        EXPECT_TRUE(GoldenPng::matches(golden, stack(pieces), 3));
    }
}

namespace
{
// The engine parameters the product skin's switches name, in a table of their own.
struct SkinSwitchesInterface : TableInterface
{
    std::int32_t link = -1;
    SkinSwitchesInterface()
    {
        addModule("Dly");
        link = addParameter("Link", kParamKind_Int, 0.0f, 1.0f, 0);
        addModule("LayMem");
        const std::int32_t layers = addParameter("LayMem1", kParamKind_Int, -1.0f, 100.0f, 0);
        addModule("VCO");
        addParameter("syncMd", kParamKind_Int, 0.0f, 6.0f, 0);
        addModule("PCore");
        const std::int32_t scale = addParameter("GScale", kParamKind_Int, -5.0f, 10.0f, 0);
        values[static_cast<std::size_t>(layers)] = 0.0f;
        values[static_cast<std::size_t>(scale)] = 0.0f;
        finishTable();
    }
};
} // namespace

// On the product's earlier main view (a fixture of the control kinds it shows), over the
// parameters it names, a click on the delay's "Link" switches the link in one
// undo step and the button shows its hilite; with key control on, the right arrow moves
// the focus from the first page button to the second and the frame glides after it.
TEST_F(EditorOpen, TheProductSkinsSwitchesSwitchTheirParametersAndTheFocusFrameFollowsTheArrows)
{
    installMainViewFixture();
    VeraFontOnlyScope vera;
    installVera();
    SkinSwitchesInterface plugin;
    auto editor = openEditor(&plugin);
    ASSERT_TRUE(editor);
    tickUntilLoaded(*editor);
    AM_ViewMan& vm = editor->viewMan();
    AM_ViewControl* link = control(*editor, "Link");
    ASSERT_NE(link, nullptr);
    ASSERT_GE(link->getPort(0)->parameter, 0);
    const AM_Rect r = link->getBounds();
    clickAt(*editor, r.x + r.width * 0.5f, r.y + r.height * 0.5f,
            [&] { return plugin.values[static_cast<std::size_t>(plugin.link)] == 1.0f; });
    EXPECT_FLOAT_EQ(plugin.values[static_cast<std::size_t>(plugin.link)], 1.0f);
    EXPECT_EQ(vm.getUndoHistory().stepCount(), 1);

    auto* frame = dynamic_cast<AM_KeyFocusVisualizer*>(control(*editor, "Key Focus"));
    AM_ViewControl* first = control(*editor, "Filter Page Button");
    AM_ViewControl* second = control(*editor, "Envelope Page Button");
    ASSERT_TRUE(frame && first && second);
    vm.setKeyControl(true);
    vm.setActiveControl(first, 0);
    tickUntil(*editor, [&] { return frame->getTrackedControl() == first; });
    pressKey(*editor, XKB_KEY_Right, [&] { return vm.getActiveControl() == second; });
    ASSERT_EQ(vm.getActiveControl(), second);
    tickUntil(*editor, [&] { return frame->getTrackedControl() == second && frame->getProgress() >= 1.0f; });
    EXPECT_FLOAT_EQ(frame->getDrawBounds().x, second->getBounds().x - 5.0f);
    const GoldenPng::Image shown = paintedFrame(*editor);
    ASSERT_EQ(shown.width, 1200);
    // The filter row: its page buttons (the second one framed) and the lit link.
    GoldenPng::Image row;
    row.width = 580;
    row.height = 290;
    for (std::int32_t y = 70; y < 360; ++y)
        for (std::int32_t x = 610; x < 1190; ++x)
            row.pixels.push_back(shown.pixels[static_cast<std::size_t>(y * 1200 + x)]);
    EXPECT_TRUE(GoldenPng::matches("product_skin_switches", row, 3));
}

// In the product's editor over its engine, on its earlier main view (a fixture of the
// control kinds it shows): the LFO 1 assigner dropped on the cutoff wires
// a free matrix module, the cutoff's spot then edits the depth, one undo restores the
// module; the matrix rack shows the slot and the empty one, and its delete button and
// "Remove All" clear what the source drives.
TEST_F(EditorOpen, TheLfoAssignerWiresTheCutoffAndTheMatrixRackFollows)
{
    installMainViewFixture();
    EngineWithPresetTexts engine;
    auto editor = openEditor(&engine.viewInterface);
    ASSERT_TRUE(editor);
    tickUntilLoaded(*editor);
    AM_View_Interface& vi = engine.viewInterface;
    // As the plug-in's interfaces do when they attach.
    if (vi.getModulatorCount() == 0) vi.createModulatorList();
    // The rack sits in the modulation row's detail section: open it.
    auto* details = dynamic_cast<AM_View_Pane*>(control(*editor, "Mod Details"));
    ASSERT_NE(details, nullptr);
    details->selectLayer(1);
    auto* lfo = dynamic_cast<AM_View_ModAssigner*>(control(*editor, "LFO1 Assigner"));
    auto* cutoff = dynamic_cast<AM_View_Slider*>(control(*editor, "Cutoff"));
    auto* rack = dynamic_cast<AM_View_ModMatrixRack::Control*>(control(*editor, "Matrix Rack"));
    ASSERT_NE(lfo, nullptr);
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(rack, nullptr);
    ASSERT_GT(lfo->findModSourceIndex(), 0) << "the skin names an engine source";
    const AM_ParamInfo* cutoffParameter = vi.findParameter("VCF", "Cutoff");
    auto value = [&](const char* module, const char* name)
    { return vi.getParameterValue(vi.findParameter(module, name)->ParamID, false); };
    auto set = [&](const char* module, const char* name, float v)
    { vi.view_setParameter(vi.findParameter(module, name)->ParamID, &v); };
    // An earlier patch left settings in the unused first module (the product's modules
    // have one slot each).
    set("MM1", "Curve1", 4.0f);
    set("MM1", "Via", 2.0f);
    const float viaBefore = value("MM1", "Via");

    auto centre = [](AM_ViewControl* c) {
        return vec2{c->getBounds().x + c->getBounds().width / 2,
                    c->getBounds().y + c->getBounds().height / 2};
    };
    lfo->mouseDown(centre(lfo), 0);
    lfo->mouseDrag(centre(cutoff));
    lfo->mouseUp(centre(cutoff));
    EXPECT_FLOAT_EQ(value("MM1", "Source"), static_cast<float>(lfo->findModSourceIndex()));
    EXPECT_FLOAT_EQ(value("MM1", "Dest1"), static_cast<float>(cutoffParameter->ParamID));
    EXPECT_TRUE(cutoff->isModulatable()) << "the cutoff shows its spot";
    const float depth = value("MM1", "Depth1");
    const vec2 spot = cutoff->matrixSpotCentre();
    cutoff->mouseDown(spot, 0);
    cutoff->mouseDrag({spot.x, spot.y - 10});
    cutoff->mouseUp({spot.x, spot.y - 10});
    EXPECT_NEAR(value("MM1", "Depth1") - depth, 10.0f, 0.5f) << "ten pixels up add ten";
    editor->viewMan().undo();
    editor->viewMan().undo();
    EXPECT_FLOAT_EQ(value("MM1", "Source"), 0.0f);
    EXPECT_FLOAT_EQ(value("MM1", "Curve1"), 4.0f) << "the module's earlier settings are back";
    EXPECT_FLOAT_EQ(value("MM1", "Via"), viaBefore);
    editor->viewMan().redo();

    set("MM1", "Via", 0.0f);
    rack->refresh();
    ASSERT_GE(rack->getMembers().size(), 2u);
    EXPECT_STREQ(rack->getMembers()[0]->getName(), "MM1");
    EXPECT_STREQ(rack->getMembers()[1]->getName(), "MM2") << "and the empty slot";
    // The row's source display and delete button act on the engine's module.
    auto* source2 = control(*editor, "MM2Slot Source");
    ASSERT_NE(source2, nullptr);
    EXPECT_EQ(source2->getParamInfo(0), vi.findParameter("MM2", "Source"));
    auto* remove = dynamic_cast<AM_View_Button*>(control(*editor, "MM1SlotDeleteButton"));
    ASSERT_NE(remove, nullptr);
    bool handled = false;
    rack->menuRequested(handled, remove, {}, 0);
    EXPECT_FLOAT_EQ(value("MM1", "Source"), 0.0f);
    EXPECT_FLOAT_EQ(value("MM1", "Dest1"), -1.0f);

    // Two matrix slots and a direct selector: "Remove All (3 Targets)" clears them.
    const float lfoIndex = static_cast<float>(lfo->findModSourceIndex());
    set("MM1", "Source", lfoIndex);
    set("MM1", "Dest1", static_cast<float>(cutoffParameter->ParamID));
    set("MM2", "Source", lfoIndex);
    set("MM2", "Dest1", static_cast<float>(cutoffParameter->ParamID));
    const AM_ParamInfo* direct = nullptr;
    for (std::int32_t i = 0; i < vi.getNumParams(false) && !direct; ++i)
        if (const AM_ParamInfo* p = vi.getParamInfo(i, false);
            p && (p->flags & kParam_ModSourceSelector) && p->kindLow() == kParamKind_Int &&
            p->minValue <= 0 && p->maxValue >= lfoIndex && !(p->flags & (kParam_Internal | kParam_SelectorDefault | kParam_SourceGroupAbove1 | kParam_Hidden)) &&
            std::strncmp(vi.getModuleInfo(p->ownerIndex)->shortName, "MM", 2) != 0 &&
            static_cast<std::int32_t>(p->defaultValue) != static_cast<std::int32_t>(lfoIndex))
            direct = p;
    ASSERT_NE(direct, nullptr);
    vi.view_setParameter(direct->ParamID, &lfoIndex);
    AM_Menu::Menu menu(&editor->viewMan());
    lfo->buildContextMenu(menu);
    AM_Menu::Action* all = nullptr;
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get());
            a && a->getText() == "Remove All (3 Targets)")
            all = a;
    ASSERT_NE(all, nullptr);
    all->dispatch(all->getId());
    EXPECT_TRUE(vi.getModMatrixModel().findSlotsOfSource(static_cast<std::int32_t>(lfoIndex)).empty());
    EXPECT_FLOAT_EQ(vi.getParameterValue(direct->ParamID, false), 0.0f);
}

// The skin editor's picture tools under X: the "p" key shows the pictures lab, "t" the
// tree view. A stack with an adjustment layer made in the workbench shows its layers in
// the panel beside it, the inspector shows one of the skin's graphics zoomed in, and the
// tree view lists the controls of the skin's root with their eyes, icons and positions.
TEST_F(EditorOpen, TheSkinEditorShowsItsPictureToolsAndTreeViewFromTheSetupScript)
{
    installScripts();
    constexpr std::int32_t W = 1100;
    constexpr std::int32_t H = 780;
    const std::uint32_t big = host->createWindow(0, W, H);
    auto editor = openSkinEditor(big, static_cast<float>(W), static_cast<float>(H));
    ASSERT_TRUE(editor);
    AM_Win_ViewMan& vm = editor->viewMan();
    tickUntilLoaded(*editor);
    ASSERT_TRUE(vm.isEditModeOn());
    AM_ViewControl* lab = control(*editor, "*i*GraphicsLab");
    AM_ViewControl* treePane = control(*editor, "*i*TreeViewPane");
    auto* bench = dynamic_cast<AM_ViewGraphicControl*>(control(*editor, "*i*Workbench"));
    auto* layers = dynamic_cast<AM_View_NodeView*>(control(*editor, "*i*Layers"));
    auto* composite = dynamic_cast<AM_CompositeView*>(control(*editor, "*i*Composite"));
    auto* tree = dynamic_cast<AM_View_TreeGraph*>(control(*editor, "*i*TreeView"));
    ASSERT_NE(lab, nullptr);
    ASSERT_NE(treePane, nullptr);
    ASSERT_NE(bench, nullptr);
    ASSERT_NE(layers, nullptr);
    ASSERT_NE(composite, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(lab->isVisible(false));
    EXPECT_FALSE(treePane->isVisible(false));
    pressKey(*editor, XKB_KEY_p, [&] { return lab->isVisible(false); });
    EXPECT_TRUE(lab->isVisible(false)) << "the p key shows the pictures lab";
    pressKey(*editor, XKB_KEY_t, [&] { return treePane->isVisible(false); });
    EXPECT_TRUE(treePane->isVisible(false)) << "the t key shows the tree view";

    const auto choose = [&](std::int32_t index, const char* text)
    {
        AM_MenuEntry entry;
        entry.id = AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, index);
        entry.text = text;
        bench->executeMenuCommand({0, 0}, 0, 1, entry);
    };
    choose(AM_ViewGraphicControl::kCmdNewStack, nullptr);
    choose(AM_ViewGraphicControl::kCmdNewFolder, nullptr);
    choose(AM_ViewGraphicControl::kCmdAddEffect, "blur");
    ASSERT_NE(bench->getStack(), nullptr);
    EXPECT_EQ(layers->getRoot(), bench->getStack()->getWorkbench());
    AM_Graphic* grain = vm.findGraphic("PanelGrain.png");
    ASSERT_NE(grain, nullptr);
    composite->setEditGraphic(grain);
    const float grey = 0.5f;
    composite->listenerPortChanged(2, &grey);
    composite->mouseWheel(0, 4, 0, {100, 100}, false);
    bench->setZoom(100.0f);
    tree->setContainer(vm.getSkinRoot());

    const GoldenPng::Image frame =
        keepOnlyAreas(paintedFrame(*editor), {lab->getBounds(), treePane->getBounds()});
    ASSERT_GT(frame.width, 0);
    EXPECT_TRUE(GoldenPng::matches("skin_editor_picture_tools", frame, 3));
    editor.reset();
    host->destroyWindow(big);
}
