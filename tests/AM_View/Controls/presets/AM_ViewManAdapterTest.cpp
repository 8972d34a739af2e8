// The view manager as the preset lists see it: a real editor view manager behind the
// adapter, a real "Presets" list made through the editor's interface over a real engine,
// as the editor's builder connects them.
#include "AM_View/viewman/AM_ViewManAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/Controls/presets/AM_EditorPresetLists.h"
#include "tests/AM_View/ViewInterfaceRig.h"
#include "tests/platform/PlatformTestSupport.h"
#include "platform/AM_Dialogs.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/manager/AM_PresetManager.h"
#include "support/LogCapture.h"
#include "tests/presets/PresetListsTestSupport.h"
#include "tests/support/ViewGraphics.h"

namespace
{
// Hands preset states to the engine as a format interface does, and records what the
// view manager asks it to tell the host.
class StatefulInterface : public EngineViewInterface
{
public:
    using EngineViewInterface::EngineViewInterface;
    void setStateInfo(const char* bytes, std::int32_t length, const char*, std::int32_t flags) override
    {
        ++stateLoads;
        engine.setStateInfo(bytes, length, flags);
    }
    void republishModuleParameters(std::int32_t module, bool withSubModules) override
    {
        republished.push_back(module);
        EXPECT_FALSE(withSubModules) << "every module is named by itself";
    }
    int stateLoads = 0;
    std::vector<std::int32_t> republished;
};

// A control that keeps the messages it is sent, and the preset names the view manager
// itself hands the display chain (the lists post the same message to every control).
class MessageControl : public AM_ViewControl
{
public:
    explicit MessageControl(AM_ViewMan* vm) : AM_ViewControl(vm, AM_Rect{0, 0, 10, 10}) {}
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* out) override
    {
        messages.push_back(message);
        if (message == kMsg_PresetName && sender == getViewMan())
            names.push_back(out ? *static_cast<const std::string*>(out) : "(null)");
        return AM_ViewControl::receiveMessage(sender, message, argument, out);
    }
    std::vector<std::string> names;
    std::vector<std::uint32_t> messages;
};

class ViewManAdapter : public ::testing::Test
{
protected:
    ViewManAdapter() : vi(engine), viewMan(&vi), adapter(viewMan, 0x010203u)
    {
        AM_ProcessDescription d{};
        std::strcpy(d.maker, "ostra");
        std::strcpy(d.productName, "SarvoPro");
        std::strcpy(d.pluginName, "Sarvo Pro");
        d.isInstrument = 1;
        viewMan.setPluginDescription(d);
        connectPresetLists(vi, adapter, prefs.owner());
        list = vi.createModulePresetList({"Presets", "main", 0, 64, std::nullopt});
    }
    ~ViewManAdapter() override { vi.resetModulePresetLists(); }

    float attack() { return engine.getParameterValue(engine.getParameterId("ENV1", "Atk"), false); }
    void setAttack(float v) { engine.setParameterValue(engine.getParameterId("ENV1", "Atk"), v, false); }
    // A preset file holding the engine's state with the attack at that value.
    std::u16string presetFile(const char* name, float attackValue)
    {
        const float kept = attack();
        setAttack(attackValue);
        std::vector<char> state;
        vi.getStateInfo(state, "Presets");
        setAttack(kept);
        const std::filesystem::path path = disk.path / (std::string(name) + ".kpz");
        std::ofstream(path, std::ios::binary).write(state.data(), static_cast<std::streamsize>(state.size()));
        return AM_STD::utf8ToWideLenient(path.string());
    }
    MessageControl* nameDisplay()
    {
        auto* root = new AM_ViewControl(&viewMan, {0, 0, 100, 100});
        viewMan.addControl(root, 0);
        auto* display = new MessageControl(&viewMan);
        display->addFlags(AM_ViewControl::kObjectFlagDisplay);
        root->addChildControl(display, 0xFFFFFFFFu, true);
        viewMan.updateDisplayChain();
        return display;
    }

    InstanceRecordsGuard records;
    BrowserPreferences prefs;
    TempFolder disk;
    EngagedEngine engine;
    StatefulInterface vi;
    RecordingViewMan viewMan;
    AM_ViewManAdapter adapter;
    ModulePresetList* list = nullptr;
};
} // namespace

TEST_F(ViewManAdapter, NamesComeFromTheEditorsDescription)
{
    EXPECT_EQ(adapter.plugInInfo().manufacturer, "ostra");
    EXPECT_EQ(adapter.plugInInfo().mainProduct, "SarvoPro");
    EXPECT_EQ(adapter.plugInInfo().subProduct, "Sarvo Pro");
    EXPECT_EQ(adapter.plugInInfo().version, 0x010203u);
    EXPECT_EQ(adapter.productName(), "SarvoPro");
    EXPECT_EQ(adapter.plugInName(), "Sarvo Pro");
    EXPECT_TRUE(adapter.isInstrument());
    EXPECT_EQ(adapter.locale(), viewMan.getRuntime().locale.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->maxNameLength, 64);
    EXPECT_EQ(viewMan.getClientCount(), 1u) << "the list ticks with the editor timer";
}

// The product data folder (tag list, NKS map) is the one holding the editor's scripts.
TEST_F(ViewManAdapter, TheDataFolderIsTheOneHoldingTheScripts)
{
    EXPECT_FALSE(adapter.getFolderPath(3)) << "an editor started without its data folder";
    viewMan.setPath(3, L"/opt/SarvoPro.data/Scripts");
    EXPECT_EQ(adapter.getFolderPath(3), std::filesystem::path("/opt/SarvoPro.data"));
    viewMan.setPath(3, L"/opt/SarvoPro.data/Scripts/");
    EXPECT_EQ(adapter.getFolderPath(3), std::filesystem::path("/opt/SarvoPro.data"));
    EXPECT_FALSE(adapter.getFolderPath(4));
    EXPECT_FALSE(adapter.getFolderPath(0));

    // The editor's lists come from the preset manager, which registers each module's name.
    EXPECT_EQ(AM_PresetManager::findModuleShortName("Presets"), "main");
}

// A load pushes one "State Undo" record into the editor's own history; undo and redo give
// the engine, the list's name and folder and the preset-changed mark back.
TEST_F(ViewManAdapter, ALoadIsOneStepOfTheEditorsUndoHistory)
{
    setAttack(5.0f);
    list->setCurrentPreset("Before", ".kpz", u"\\Local\\Pads", std::nullopt);
    list->loadPresetPath(presetFile("Bright", 40.0f));
    viewMan.commitUndo();
    EXPECT_EQ(attack(), 40.0f);
    EXPECT_EQ(list->getPresetName(), "Bright");
    ASSERT_NE(viewMan.getUndoHistory().getFirstStep(), nullptr);
    EXPECT_FALSE(viewMan.isPresetChanged());

    viewMan.undo();
    EXPECT_EQ(attack(), 5.0f);
    EXPECT_EQ(list->getPresetName(), "Before");
    EXPECT_EQ(list->getPresetFolderPath(), u"\\Local\\Pads");
    EXPECT_TRUE(viewMan.isPresetChanged());

    viewMan.clearPresetChanged();
    viewMan.redo();
    EXPECT_EQ(attack(), 40.0f);
    EXPECT_EQ(list->getPresetName(), "Bright");
    EXPECT_TRUE(viewMan.isPresetChanged());
}

// The engine's hand-over reaches the editor on its next timer tick: the preset is marked
// and the name display gets the "Presets" list's name.
TEST_F(ViewManAdapter, AnEnginePresetChangeMarksThePresetAndShowsItsName)
{
    MessageControl* display = nameDisplay();
    list->reportEnginePreset("Warm Pad", ".kpz");
    EXPECT_TRUE(display->names.empty()) << "nothing before the tick";
    viewMan.handleTimer();
    EXPECT_TRUE(viewMan.isPresetChanged());
    EXPECT_EQ(display->names, (std::vector<std::string>{"Warm Pad"}));

    // A module list's report still shows the main preset.
    adapter.handlePresetNameChanged("something else");
    EXPECT_EQ(display->names.back(), "Warm Pad");
}

TEST_F(ViewManAdapter, WithoutANameDisplayTheNameIsDroppedWithALogLine)
{
    TestLogCapture log;
    adapter.handlePresetNameChanged("Warm Pad");
    EXPECT_EQ(log.countContaining("AM_ViewMan::handlePresetNameChanged displayChain == nullptr"), 1);
}

TEST_F(ViewManAdapter, DeferredTasksRunFromTheGuiTimerUntilDone)
{
    int runs = 0;
    adapter.addDeferredTask([&runs] { return ++runs == 2; });
    EXPECT_EQ(runs, 0) << "never inside the caller";
    for (int tick = 0; tick < 4; ++tick)
        viewMan.handleTimer();
    EXPECT_EQ(runs, 2);
}

TEST_F(ViewManAdapter, ARefreshTellsTheHostEveryModuleOnceOnTheNextTick)
{
    adapter.requestParameterRefresh();
    adapter.requestParameterRefresh();
    EXPECT_TRUE(vi.republished.empty());
    viewMan.handleTimer();
    ASSERT_EQ(static_cast<std::int32_t>(vi.republished.size()), vi.getNumModules());
    for (std::int32_t m = 0; m < vi.getNumModules(); ++m)
        EXPECT_EQ(vi.republished[static_cast<std::size_t>(m)], m);
    viewMan.handleTimer();
    EXPECT_EQ(static_cast<std::int32_t>(vi.republished.size()), vi.getNumModules());
}

TEST_F(ViewManAdapter, FolderIconsComeFromTheSkin)
{
    auto* icon = new ViewGraphics::SolidGraphic(&viewMan, "Bass.svg", 0xffffffffu);
    viewMan.addGraphic(icon);
    EXPECT_EQ(PresetFolder::findIconGraphic(&adapter, true, "Bass"), icon);
    EXPECT_EQ(PresetFolder::findIconGraphic(&adapter, true, "Lead"), nullptr);
}

TEST_F(ViewManAdapter, RootMessagesNeedARootView)
{
    EXPECT_FALSE(adapter.postToRootView(0, kMsg_PresetListRefreshed, 0, nullptr));
    MessageControl* control = nameDisplay();
    EXPECT_TRUE(adapter.postToRootView(2048, kMsg_PresetListRefreshed, 0, nullptr));
    EXPECT_EQ(std::count(control->messages.begin(), control->messages.end(), kMsg_PresetListRefreshed), 1);
}

// Choice boxes go through the platform's dialogs; the standard button pressed is the
// label at its place, and a box closed otherwise (or a second box) answers none.
TEST_F(ViewManAdapter, ChoiceBoxesAnswerTheIndexOfTheLabelPressed)
{
    platform_test::ScriptedDialogs dialogs;
    const std::vector<std::string> three{"Replace", "Keep Both", "Stop"};
    struct Case
    {
        int pressed;
        std::optional<std::size_t> answer;
    };
    const Case cases[] = {{MessageBoxControl::Yes, 0u},
                          {MessageBoxControl::No, 1u},
                          {MessageBoxControl::Cancel, 2u},
                          {MessageBoxControl::OK, std::nullopt}};
    for (const Case& c : cases)
    {
        dialogs.boxAnswers.push_back(c.pressed);
        EXPECT_EQ(adapter.showChoiceBox("At 'x' folder 'Pads' already exists", "folder already exists", three,
                                        iAM_ViewMan::Icon::Warning),
                  c.answer)
            << c.pressed;
    }
    ASSERT_EQ(dialogs.boxes.size(), std::size(cases));
    EXPECT_EQ(dialogs.boxes[0].title, "folder already exists");
    EXPECT_EQ(dialogs.boxes[0].message, "At 'x' folder 'Pads' already exists");
    EXPECT_EQ(dialogs.boxes[0].icon, AM_MessageBoxRequest::Icon::Warning);
    EXPECT_EQ(dialogs.boxes[0].buttonLabels.at(MessageBoxControl::No), "Keep Both");
}

// A host restores a state while the list shows no preset yet: the list selects the
// preset the state names, by its file name alone, on its next tick.
TEST_F(ViewManAdapter, ARestoredStatesPresetNameReachesTheListWithoutItsFolders)
{
    MessageControl* display = nameDisplay();
    ASSERT_EQ(list->getPresetName(), "...");
    const std::int32_t file = engine.getParameterId("PCore", "PFile");
    ASSERT_GE(file, 0);
    engine.setParameterValueComplex(file, "Pads/Warm Pad.kpz", 0);
    TestLogCapture log;
    vi.presentPresetChanged();
    EXPECT_EQ(log.countContaining("presentPresetChanged settingpreset to 'Warm Pad'"), 1);
    viewMan.handleTimer();
    EXPECT_EQ(display->names, (std::vector<std::string>{"Warm Pad"}));
}

// The lists' dialogs (a new bank, a new author) open through the editor's dialog service,
// and the service's answer reaches the list.
TEST_F(ViewManAdapter, DialogsGoThroughTheEditorsDialogService)
{
    struct Dialogs final : AM_ViewDialogService
    {
        void showDialog(const std::string& name, const Values& values, Done done) override
        {
            shown.push_back(name);
            seen = values;
            done("OK", {{"NameText", "Bank 2"}});
        }
        std::vector<std::string> shown;
        Values seen;
    } dialogs;
    std::vector<std::string> answers;
    const auto ask = [&]
    {
        adapter.showDialog("AM_PresetFolder.newBank", {{"NameText", "Bank"}},
                           [&](const std::string& button, const iAM_ViewMan::DialogValues& results)
                           { answers.push_back(button + " " + results.at("NameText")); });
    };
    {
        TestLogCapture log;
        ask();
        EXPECT_EQ(log.countContaining("no dialogs to show 'AM_PresetFolder.newBank'"), 1);
    }
    EXPECT_TRUE(answers.empty());
    viewMan.setDialogService(&dialogs);
    ask();
    viewMan.setDialogService(nullptr);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"AM_PresetFolder.newBank"});
    EXPECT_EQ(dialogs.seen, (AM_ViewDialogService::Values{{"NameText", "Bank"}}));
    EXPECT_EQ(answers, std::vector<std::string>{"OK Bank 2"});
}

// The buttons' preset-list options act on the real "Presets" list the builder connected.
TEST_F(ViewManAdapter, PresetListOptionActionsFlipTheListsOwnOptions)
{
    ASSERT_NE(list, nullptr);
    auto option = [this](PresetBrowserPrefs::Slot slot) { return list->getOptions()[slot].get(); };
    auto act = [this](const char* c)
    {
        viewMan.executeGuiAction((std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
                                     (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3])),
                                 nullptr, 0);
    };
    const bool junk = list->showJunk();
    act("tgsj");
    EXPECT_EQ(list->showJunk(), !junk);
    act("tgsj");
    EXPECT_EQ(list->showJunk(), junk);

    const bool inspector = list->getShowTagInspector();
    act("tgti");
    EXPECT_EQ(list->getShowTagInspector(), !inspector);

    list->getOptions()[PresetBrowserPrefs::kShowEmptyFolders].set(true);
    act("tgef");
    EXPECT_FALSE(option(PresetBrowserPrefs::kShowEmptyFolders));
    act("tgef");
    EXPECT_FALSE(option(PresetBrowserPrefs::kShowEmptyFolders)) << "pressed twice, empty folders stay hidden";
}

// Skin saves take their backups the way preset saves do: ".bak", then ".bak1", then the
// old ones go and ".bak" is used again.
TEST_F(ViewManAdapter, SkinSavesBackTheOldSkinUpLikePresets)
{
    const std::filesystem::path skin = disk.path / "Skin.txt";
    std::ofstream(skin, std::ios::binary) << "CONTROL type='Pane' name='First' bounds='1 2 30 40' parent='root'\n";
    viewMan.loadSetup(skin.wstring(), 1, nullptr);
    connectSkinBackup(viewMan);
    const auto text = [](const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string original = text(skin);
    ASSERT_TRUE(viewMan.saveSetup(false));
    EXPECT_EQ(text(disk.path / "Skin.txt.bak"), original);
    const std::string saved = text(skin);
    EXPECT_NE(saved.find("V_PROPERTY name='ObjectInstance'"), std::string::npos) << saved;
    ASSERT_TRUE(viewMan.saveSetup(true));
    EXPECT_EQ(text(disk.path / "Skin.txt.bak1"), saved);
    ASSERT_TRUE(viewMan.saveSetup(false));
    EXPECT_FALSE(std::filesystem::exists(disk.path / "Skin.txt.bak1"));
    EXPECT_TRUE(std::filesystem::exists(disk.path / "Skin.txt.bak"));
    EXPECT_FALSE(std::filesystem::exists(disk.path / "Skin.txt.saving"));
}

namespace
{
struct KeptClipboard : AM_ViewClipboard
{
    std::optional<AM_Clipboard::Items> kept;
    std::optional<AM_Clipboard::Items> paste() override
    {
        if (!kept) return std::nullopt;
        AM_Clipboard::Items copy;
        for (const AM_Clipboard::Item& item : kept->items())
        {
            AM_Clipboard::Item again;
            again.setString(item.getText(kTextKey).value_or(""), kTextKey);
            copy.add(std::move(again));
        }
        return copy;
    }
    void copy(AM_Clipboard::Items items) override { kept = std::move(items); }
};
} // namespace

TEST_F(ViewManAdapter, TheListsCopyAndPasteThroughTheEditorsClipboard)
{
    AM_Clipboard::Items items;
    AM_Clipboard::Item item;
    item.setString("Lead.kpz", AM_ViewClipboard::kTextKey);
    items.add(std::move(item));
    adapter.copyToClipboard(std::move(items));
    EXPECT_FALSE(adapter.clipboardContent()) << "without a system clipboard nothing is kept";

    KeptClipboard system;
    viewMan.setClipboard(&system);
    AM_Clipboard::Items more;
    AM_Clipboard::Item other;
    other.setString("Pad.kpz", AM_ViewClipboard::kTextKey);
    more.add(std::move(other));
    adapter.copyToClipboard(std::move(more));
    const std::optional<AM_Clipboard::Items> back = adapter.clipboardContent();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getText(AM_ViewClipboard::kTextKey), "Pad.kpz");
    viewMan.setClipboard(nullptr);
}
