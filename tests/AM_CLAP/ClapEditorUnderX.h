#pragma once

// The editor in an X window of our host, as the editor tests meet it: the test binary's own
// X server, a person's input through the server's test extension, the fixture that embeds
// the editor, and a machine with a preset library for the tests that browse and save.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>


#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Window/AM_DialogWindow.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "ClapTestRig.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "platform/AM_LibraryModule.h"
#include "platform/x11/AM_XcbConnection.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/tags/AM_TagsDescription.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XTestPerson.h"
#include "tests/support/XvfbServer.h"
#include "tools/clap_host/ClapEditorHost.h"

// Large enough to hold the editor whole at scale 2 (2400 x 1580), so it can be read back.
inline constexpr std::int32_t kClapEditorScreenHeight = 1600;
inline XvfbServer& clapEditorXvfb()
{
    static XvfbServer s("-screen 0 2560x" + std::to_string(kClapEditorScreenHeight) + "x24");
    return s;
}

inline const clap_plugin_gui_t& gui(ClapRig& rig)
{
    return *rig.instance->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
}

inline clap_window_t x11Window(std::uint32_t id)
{
    clap_window_t w{};
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = id;
    return w;
}

inline bool closeColour(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
    {
        const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

// A data folder's "Scripts" as the built bundle's, its skin a fixture of the test data.
inline void installSkinFixture(const std::filesystem::path& dataFolder, const char* fixture)
{
    namespace fs = std::filesystem;
    const fs::path scripts = dataFolder / "Scripts";
    fs::create_directories(scripts);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(SARVO_CLAP_DATA) / "Scripts"))
        if (e.path().filename() != "SarvoPro.txt") fs::copy(e.path(), scripts / e.path().filename());
    fs::copy_file(fs::path(SARVO_TEST_DATA) / "view" / "skins" / fixture, scripts / "SarvoPro.txt");
}

// The bundle's data folders beside its skin (images, fonts, locale, data), linked into a
// data folder of the test's own.
inline void linkBundleData(const std::filesystem::path& dataFolder)
{
    for (const char* sub : {"Images", "Fonts", "Locale", "Data"})
        std::filesystem::create_directory_symlink(std::filesystem::path(SARVO_CLAP_DATA) / sub, dataFolder / sub);
}

class ClapEditorUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(clapEditorXvfb());
        x = std::make_unique<clap_test_host::EditorHost>(clapEditorXvfb().displayName().c_str());
        ASSERT_TRUE(x->ok()) << x->error();
        rig.create().init();
        p = rig.instance->get();
        ASSERT_TRUE(gui(rig).create(p, CLAP_WINDOW_API_X11, false));
        AM_Editor::Options& options = rig.plugin().getHostedEditor()->editorOptions();
        options.display = clapEditorXvfb().displayName();
        options.forceSoftware = true;
        installProductLocale(data.path);
        options.dataFolder = data.path;
        first = x->createWindow(1200, 790);
    }
    void TearDown() override
    {
        if (rig.instance) gui(rig).destroy(p);
        if (x)
        {
            x->destroyWindow(first);
            x->destroyWindow(second);
        }
    }
    AM_Editor& editor() { return *rig.plugin().getHostedEditor()->getEditor(); }
    // The host as it meets the editor: get size first (expected: width x height), then a
    // window of that size as the parent.
    void openAtItsSize(std::uint32_t expectedWidth, std::uint32_t expectedHeight)
    {
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui(rig).get_size(p, &width, &height));
        EXPECT_EQ(width, expectedWidth);
        EXPECT_EQ(height, expectedHeight);
        second = x->createWindow(static_cast<int>(width), static_cast<int>(height));
        const clap_window_t window = x11Window(second);
        rig.host.resizeRequests.clear();
        ASSERT_TRUE(gui(rig).set_parent(p, &window));
    }
    // The same for an editor of twice the skin's size, which asks the host for that size.
    void openAtTwiceTheSize()
    {
        ASSERT_NO_FATAL_FAILURE(openAtItsSize(2400u, 1580u));
        ASSERT_FALSE(rig.host.resizeRequests.empty());
        EXPECT_EQ(rig.host.resizeRequests.back(), std::make_pair(2400u, 1580u));
    }
    // Our loop serves the plug-in until the editor has painted.
    void serveUntilPainted()
    {
        for (int i = 0; i < 200 && editor().window().getPaintCount() == 0; ++i)
            x->run(rig.host, p, 20);
        ASSERT_GT(editor().window().getPaintCount(), 0);
        x->run(rig.host, p, 50);
        editor().connection().sync();
    }
    // The product skin of the data folder beside the built bundle, in the first window, painted.
    void openProductEditor()
    {
        rig.plugin().getHostedEditor()->editorOptions().dataFolder = SARVO_CLAP_DATA;
        const clap_window_t w = x11Window(first);
        ASSERT_TRUE(gui(rig).set_parent(p, &w));
        serveUntilPainted();
    }
    // The same, for a test that drives it with the real pointer: skipped when xdotool cannot move it.
    void openProductSkin()
    {
        ASSERT_NO_FATAL_FAILURE(openProductEditor());
        if (!xtestPerson(clapEditorXvfb().displayName(), {"mousemove", "1", "1"}))
            GTEST_SKIP() << "xdotool could not run";
    }
    // The product's earlier main view, the fixture of the control kinds it shows, in place of
    // the product skin: the bundle's data folder with the fixture as its skin.
    void useMainViewFixture()
    {
        namespace fs = std::filesystem;
        if (!fs::exists(fixtureData.path / "Scripts"))
        {
            installSkinFixture(fixtureData.path, "MainViewFixtureSkin.txt");
            linkBundleData(fixtureData.path);
        }
        rig.plugin().getHostedEditor()->editorOptions().dataFolder = fixtureData.path;
    }
    // The fixture in the first window, painted; skipped when xdotool cannot move the pointer.
    void openMainViewFixture(bool person = true)
    {
        useMainViewFixture();
        const clap_window_t w = x11Window(first);
        ASSERT_TRUE(gui(rig).set_parent(p, &w));
        serveUntilPainted();
        if (person && !xtestPerson(clapEditorXvfb().displayName(), {"mousemove", "1", "1"}))
            GTEST_SKIP() << "xdotool could not run";
    }
    template <class Control>
    Control* skinControl(const char* name)
    {
        return dynamic_cast<Control*>(findGuiObjectByName(editor().viewMan().getRootControl(), name));
    }
    // Turns of our loop, each with a block of the plug-in, then the server caught up.
    void serve(int turns = 3)
    {
        for (int i = 0; i < turns; ++i)
        {
            x->run(rig.host, p, 30);
            rig.instance->process(128);
        }
        editor().connection().sync();
    }
    // An xdotool command on the test's server, as a person's hand.
    bool person(const std::vector<std::string>& args)
    {
        return xtestPerson(clapEditorXvfb().displayName(), args);
    }

    TempFolder data;        // the locale only
    TempFolder fixtureData; // a data folder whose skin is a fixture
    ClapRig rig;
    std::unique_ptr<clap_test_host::EditorHost> x;
    const clap_plugin_t* p = nullptr;
    std::uint32_t first = 0, second = 0;
};

namespace fs = std::filesystem;

// A machine of the test's own where the product is installed: the plug-in file in lib/
// and the user's folders (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME) below a home of its own,
// as the process sees them from install() until the machine goes.
class PluginMachine
{
public:
    PluginMachine() = default;
    PluginMachine(const PluginMachine&) = delete;
    PluginMachine& operator=(const PluginMachine&) = delete;
    ~PluginMachine()
    {
        if (!installed) return;
        AM_LibraryModule::setModulePath(previousModule);
        for (int i = 0; i < 3; ++i)
            if (previous[i])
                ::setenv(kNames[i], previous[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
    }
    void install()
    {
        fs::create_directories(lib);
        fs::create_directories(home);
        std::ofstream(lib / "SarvoPro.clap") << "x";
        previousModule = AM_LibraryModule::modulePath();
        AM_LibraryModule::setModulePath(lib / "SarvoPro.clap");
        const fs::path folders[3] = {home, home / ".local/share", home / ".config"};
        for (int i = 0; i < 3; ++i)
        {
            if (const char* v = std::getenv(kNames[i])) previous[i] = v;
            ::setenv(kNames[i], folders[i].c_str(), 1);
        }
        installed = true;
    }

    TempFolder root;
    fs::path lib = root.path / "lib";
    fs::path home = root.path / "home";

private:
    static constexpr const char* kNames[3] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    fs::path previousModule;
    std::optional<std::string> previous[3]; // the variables as they were
    bool installed = false;
};

// A machine of its own for the browser: the plug-in file with its data folder beside it (the
// product's skin, images, fonts and locale linked in, a tag list, a library of a few presets
// made from the engine's own state, each with its own value of one parameter), and a home
// that the user's folders lie in.
struct BrowserMachine : PluginMachine
{
    fs::path data;
    fs::path localPresets;
    const char* skin = nullptr; // a fixture skin of the test data in place of the product's

    void build(const AM_ProcessDescription& d)
    {
        const std::string product = d.productName, plugin = d.pluginName;
        data = lib / (product + ".data");
        localPresets = data / "Presets" / plugin;
        fs::create_directories(localPresets);
        if (skin)
            installSkinFixture(data, skin);
        else
            fs::create_directory_symlink(fs::path(SARVO_CLAP_DATA) / "Scripts", data / "Scripts");
        linkBundleData(data);
        // Sub-categories under "Categories", a plain group, and "Character" in opposite pairs.
        std::ofstream(data / (plugin + "_Presets.tags"))
            << "Favourites:\n8\nCategories:\n'Bass:Sub Bass, Synth Bass,\n"
               "Lead:Mono Lead, Poly Lead'\nFeatures:\n'Mono, Arp'\n"
               "Character:\n'Bright, Dark, Warm, Cold'\n";
        // The tag list is read where the product's NKS map is.
        fs::copy_file(fs::path(SARVO_TEST_DATA) / "tags" / "SarvoPro.nksmap", data / (plugin + ".nksmap"));
        // The MIDI assignment file is written into the support folder beside the data.
        fs::create_directories(data / "Support");
        install();
    }
};

struct BrowserPreset
{
    const char* file; // below the "Local" domain
    const char* meta;
    float fraction; // of the parameter's range
};

// What another program saw when it dragged files onto the editor and dropped them.
struct DragOutcome
{
    bool accepted = false;   // the editor's status said it would take them
    std::string description; // the editor's drop description while they hovered
    bool dropped = false;    // the editor finished the drop as done
};

class ClapPresetBrowserUnderX : public ClapEditorUnderX
{
protected:
    void SetUp() override
    {
        ClapEditorUnderX::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        machine.skin = skinFixture();
        machine.build(*rig.engine().getProcessDescription());
        rig.plugin().getHostedEditor()->editorOptions().dataFolder = machine.data;
        // A parameter every preset carries: the first envelope's attack.
        record = rig.engine().findParameter("ENV1", "Atk");
        ASSERT_NE(record, nullptr);
        for (const BrowserPreset& p : presets)
            writePreset(p);
        fs::create_directories(machine.localPresets / "Empty");
    }
    // The skin the machine's editor shows, when not the product's: a fixture of the test data.
    virtual const char* skinFixture() const { return nullptr; }
    float valueAt(float fraction) const
    {
        return record->minValue + fraction * (record->maxValue - record->minValue);
    }
    void writePreset(const BrowserPreset& p)
    {
        SarvoPro_AudioMan& engine = rig.engine();
        const float kept = engine.getParameterValue(record->ParamID, false);
        engine.setParameterValue(record->ParamID, valueAt(p.fraction), false);
        std::int32_t length = 0;
        const char* state = engine.getStateInfo(&length, 0, nullptr);
        const fs::path file = machine.localPresets / p.file;
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << "/*@Meta\n\n" << p.meta << "*/\n";
        out.write(state, length);
        engine.setParameterValue(record->ParamID, kept, false);
    }
    ModulePresetList* list() { return rig.plugin().getViewInterface()->findModulePresetList("Presets"); }
    // Serves the editor until the preset library's first scan has listed its database.
    void awaitFirstScan()
    {
        for (int i = 0; i < 300 && !(list() && list()->getDatabase(1)); ++i)
            serve(1);
        ASSERT_TRUE(list() && list()->getDatabase(1)) << "the library's first scan ends";
    }
    // The editor embedded in the host's window, painted, after the library's first scan.
    void openAfterFirstScan()
    {
        const clap_window_t w = x11Window(first);
        ASSERT_TRUE(gui(rig).set_parent(p, &w));
        serveUntilPainted();
        awaitFirstScan();
    }
    AM_ViewControl* control(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(editor().viewMan().getRootControl(), name));
    }
    std::string programName()
    {
        const AM_ParamInfo* file = rig.engine().findParameter("PCore", "PFile");
        const char* t =
            file ? static_cast<const char*>(rig.engine().getParameterValueComplex(file->ParamID)) : nullptr;
        return t ? t : "";
    }
    float engineValue() { return rig.engine().getParameterValue(record->ParamID, false); }
    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        for (PresetListItem* item : list()->getItemList())
            names.push_back(item->entry->name);
        std::sort(names.begin(), names.end());
        return names;
    }
    bool clickAt(float px, float py, int repeat = 1)
    {
        const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
        if (!person({"mousemove", "--window", window, std::to_string(static_cast<int>(px)),
                     std::to_string(static_cast<int>(py))}))
            return false;
        serve(1);
        return person({"click", "--repeat", std::to_string(repeat), "--delay", "60", "1"});
    }
    bool clickOn(const char* name)
    {
        AM_ViewControl* c = control(name);
        if (!c) return false;
        const AM_Rect& b = c->getBounds();
        return clickAt(b.x + b.width / 2, b.y + b.height / 2);
    }
    // The selector's pixels that differ from its background: in its first rows, and in a
    // band across its middle, where its notices are drawn.
    std::pair<std::int64_t, std::int64_t> selectorInk()
    {
        serve(2);
        const AM_Rect& b = control("_PresetSelectorView")->getBounds();
        const std::vector<std::uint32_t> shot =
            x->screenshot(rig.plugin().getHostedEditor()->windowId(), 1200, 790);
        const auto at = [&](int px, int py) { return shot[static_cast<std::size_t>(py) * 1200 + px]; };
        const int left = static_cast<int>(b.x) + 2, right = static_cast<int>(b.x + b.width) - 20;
        const std::uint32_t back = at(right - 4, static_cast<int>(b.y + b.height) - 4);
        std::int64_t top = 0, middle = 0;
        const int mid = static_cast<int>(b.y + b.height / 2);
        for (int px = left; px < right; ++px)
        {
            for (int py = static_cast<int>(b.y); py < static_cast<int>(b.y) + 48; ++py)
                top += !closeColour(at(px, py), back, 12);
            for (int py = mid - 10; py < mid + 10; ++py)
                middle += !closeColour(at(px, py), back, 12);
        }
        return {top, middle};
    }
    // The entry's row in the selector (rows 16 pixels apart from its top).
    vec2 entryPoint(const std::string& name)
    {
        const std::vector<PresetListItem*> items = list()->getItemList();
        const AM_Rect& b = control("_PresetSelectorView")->getBounds();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->entry->name == name)
                return {b.x + 40.0f, b.y + 16.0f * static_cast<float>(i) + 8.0f};
        ADD_FAILURE() << name << " is not listed";
        return {b.x + 40.0f, b.y + 8.0f};
    }
    std::int64_t tagId(const char* group, const char* tag)
    {
        const AM_Tags::Description& tags = list()->getLibrary()->impl->tagsDescription();
        for (const auto& g : tags.groups)
            if (g->name == group)
                for (const AM_Tags::Tag& t : g->tags)
                    if (t.name == tag) return t.id;
        ADD_FAILURE() << group << ":" << tag;
        return -1;
    }
    std::int64_t groupId(const char* name)
    {
        const AM_Tags::Description& tags = list()->getLibrary()->impl->tagsDescription();
        const AM_Tags::TagGroup* g = tags.findGroupByName(name);
        EXPECT_NE(g, nullptr) << name;
        return g ? g->id : -1;
    }

    // timers false: only the window's and the drop target's events are served meanwhile, so
    // an archive task stays running until the editor's timer next ticks.
    DragOutcome dragOntoEditor(const std::vector<fs::path>& paths, bool timers = true);

    BrowserMachine machine;
    const AM_ParamInfo* record = nullptr;
    const std::vector<BrowserPreset> presets{
        {"Bass/Deep Bass.kpz",
         "Author:\n'Ann'\n\nBank:\n'Pads'\n\nDescription:\n'low\nround\nslow'\n\nCategories:\n'Bass:Sub "
         "Bass'\n\n",
         0.1f},
        {"Bass/Acid Bass.kpz", "Categories:\n'Bass:Synth Bass'\n\nFeatures:\n'Mono'\n\n", 0.2f},
        {"Bass/Bass Lead.kpz", "Categories:\n'Lead:Lead'\n\n", 0.3f},
        {"Lead/Bright Lead.kpz", "Categories:\n'Lead:Poly Lead'\n\nCharacter:\n'Bright'\n\n", 0.4f},
        {"Lead/Dark Lead.kpz", "Character:\n'Dark'\n\n", 0.5f},
    };
};

// Pumps a dialog until the server has handed over what was sent to it.
inline void settleDialog(AM_DialogWindow& d)
{
    d.connection().sync();
    for (int i = 0; i < 10; ++i)
    {
        d.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Types printable ASCII into the dialog's focused input as key presses (capitals with
// Shift); "\t" moves on to the next input, "\r" presses the default button.
inline void typeIntoDialog(AM_DialogWindow& d, const std::string& text)
{
    for (const char c : text)
    {
        std::uint32_t keysym = static_cast<unsigned char>(c);
        std::uint16_t state = 0;
        if (c == '\t')
            keysym = XKB_KEY_Tab;
        else if (c == '\r')
            keysym = XKB_KEY_Return;
        else if (std::isupper(static_cast<unsigned char>(c)))
        {
            keysym = static_cast<std::uint32_t>(std::tolower(static_cast<unsigned char>(c)));
            state = XCB_MOD_MASK_SHIFT;
        }
        const std::uint8_t code = d.window().keycodeOf(keysym);
        ASSERT_NE(code, 0) << c;
        d.window().sendKey(true, code, state);
        d.window().sendKey(false, code, state);
        settleDialog(d);
    }
}

// Clicks the box's button at that place in reading order (its buttons are its lowest
// controls and those of the same size; they wrap into rows when the box is narrow).
inline void clickBoxButton(AM_DialogWindow& d, std::size_t place)
{
    struct Found
    {
        std::int32_t x, y, width, height;
    };
    std::vector<Found> all;
    for (std::int32_t id = 1; id < 64; ++id)
    {
        Found f{};
        if (d.controlRect(id, f.x, f.y, f.width, f.height)) all.push_back(f);
    }
    ASSERT_FALSE(all.empty());
    const Found lowest =
        *std::max_element(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.y < b.y; });
    std::vector<Found> buttons;
    for (const Found& f : all)
        if (f.width == lowest.width && f.height == lowest.height) buttons.push_back(f);
    std::sort(buttons.begin(), buttons.end(),
              [](const Found& a, const Found& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    ASSERT_LT(place, buttons.size());
    const Found& b = buttons[place];
    d.window().sendButton(true, 1, b.x + b.width / 2, b.y + b.height / 2, 0);
    d.window().sendButton(false, 1, b.x + b.width / 2, b.y + b.height / 2, 0x100);
    settleDialog(d);
}
