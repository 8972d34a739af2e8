// The status line as a user meets it: which info lines it takes, the quiet period after a
// preset load, what it draws in which state, its menu over a real preset library, the init
// state and presets dropped on it.

#include "AM_View/Controls/text/AM_View_InfoDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/MenuActions.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "platform/AM_Dialogs.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "support/AnsweringDialogs.h"
#include "support/GoldenPng.h"
#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"

namespace
{
constexpr std::uint32_t kInfoAllLayers = 0xFFFFFFFFu;

// An engine interface of "PCore" parameters the menu reads, keeping what the display sends.
class InfoInterface : public TableInterface
{
public:
    InfoInterface()
    {
        // The ranges given here decide what the Ctrl menu can offer: "Vers" runs from 0 to 2, so
        // the menu gets three version entries, and "MidiT" ends at 3, the value "Continuous14bit"
        // sets.
        addModule("PCore");
        midiLearn = addParameter("MidiL", kParamKind_Int, 0, 2, 0);
        midiType = addParameter("MidiT", kParamKind_Int, 0, 3, 0);
        layout = addParameter("ChLay", kParamKind_Int, 0, 8, 0);
        outCount = addParameter("ChOC", kParamKind_Int, 0, 16, 0);
        readOnly = addParameter("ROSO", kParamKind_Int, 0, 1, 0);
        monoIn = addParameter("MonoIn", kParamKind_Int, 0, 1, 0);
        file = addParameter("PFile", kParamKind_Int, 0, 1, 0);
        folder = addParameter("PFold", kParamKind_Int, 0, 1, 0);
        addModule("VER");
        version = addParameter("Vers", kParamKind_Int, 0, 2, 0);
        finishTable();
        // Two outputs are the starting point; a test raises the count to unlock more channel
        // layouts. The version starts at 2, the top of its range, so that the last version entry
        // is the ticked one.
        values[static_cast<std::size_t>(outCount)] = 2.0f;
        values[static_cast<std::size_t>(version)] = 2.0f;
    }
    ModulePresetList* findModulePresetList(const char* name) override
    {
        // Any name but "Presets", null included, finds no list. The list itself belongs to the
        // fixture, which puts it in place before the display is created.
        return name && std::string(name) == "Presets" ? presets : nullptr;
    }
    void setStateInfo(const char* text, std::int32_t length, const char* module, std::int32_t) override
    {
        // The text is copied up to its terminator while the length is kept exactly as passed, so a
        // test can check that the sender counted the terminator too.
        states.emplace_back(std::string(text), length);
        stateModules.emplace_back(module ? module : "");
    }
    // The engine's state: the last one it was given, or the one it started with.
    std::vector<char>& getStateInfo(std::vector<char>& out, const char*) override
    {
        // The bytes are handed out without a terminator, so a reader has to go by the vector's
        // size. Before the first setStateInfo a minimal state stands in, so there is a state to
        // read even in a fresh editor.
        const std::string state = states.empty() ? std::string("#cm=main\n") : states.back().first;
        out.assign(state.begin(), state.end());
        return out;
    }
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override
    {
        // The three parts are joined by bars into one string that compares in a single step; an
        // empty body leaves the bar at the end, as in "AudioMan|SET_PLUGIN_INIT_STATE|".
        messages.push_back(std::string(addressee) + "|" + subject + "|" + body);
    }
    void setParameterString(const AM_ParamInfo& parameter, const char* text) override
    {
        strings.push_back(std::string(parameter.shortName) + "=" + text);
    }
    void presentPresetChanged() override { ++presetChanges; }
    ValueString& getParameterDisplayForValue(ValueString& out, std::int32_t, float value,
                                             std::int32_t) override
    {
        // The value is cut to a whole number, so 2.0 reads "V2"; the version entries such as "V0
        // mode" are built on these names.
        out = ValueString{};
        std::snprintf(out.value, sizeof out.value, "V%d", static_cast<int>(value));
        std::snprintf(out.templ, sizeof out.templ, "{value}");
        return out;
    }
    // Writes the value table directly, as if the engine had changed the parameter; a menu has to
    // be built again afterwards to show it.
    void set(std::int32_t p, float v) { values[static_cast<std::size_t>(p)] = v; }

    ModulePresetList* presets = nullptr;
    std::int32_t midiLearn = -1, midiType = -1, layout = -1, outCount = -1, readOnly = -1, monoIn = -1;
    std::int32_t file = -1, folder = -1, version = -1;
    std::vector<std::pair<std::string, std::int32_t>> states;
    std::vector<std::string> stateModules;
    std::vector<std::string> messages;
    std::vector<std::string> strings;
    std::int32_t presetChanges = 0;
};

// The labels of a menu's top level, "-" for a separator, "[x]" after a ticked entry and
// "(off)" after a disabled one.
std::vector<std::string> labelsOf(const AM_Menu::Menu& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.getItems())
    {
        // Separators are sorted out first, so their text is never asked for. An item that is
        // neither separator nor action, such as a heading, keeps its bare text.
        if (dynamic_cast<const AM_Menu::Separator*>(item.get()))
        {
            out.push_back("-");
            continue;
        }
        std::string label = item->getText();
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()))
        {
            // The tick comes before the disabled mark, so an entry with both reads "Stereo 3+4 [x]
            // (off)"; expected labels must keep that order.
            if (a->isChecked()) label += " [x]";
            if (a->getFlags() & AM_Menu::Action::kDisabled) label += " (off)";
        }
        out.push_back(label);
    }
    return out;
}

// Measures every character as 0.6 of the font size and keeps each text drawn with its
// size, rectangle and horizontal alignment; fills and lines draw as the base draws them.
struct TextRecordingContext : AM_Context
{
    struct Drawn
    {
        std::string text;
        float size;
        AM_Rect rect;
        std::int32_t align;
    };
    float measureTextWidth(const std::string& text) override
    {
        // With a fixed width per character the layout can be worked out by hand, whatever fonts
        // the machine has: eight characters at size 24 measure 8 * 14.4 = 115.2.
        return 0.6f * getFontSize() * static_cast<float>(text.size());
    }
    void drawText(const char* text, const AM_Rect& rect, std::int32_t align, std::int32_t) override
    {
        // The text is noted and not painted, so a picture taken from this context holds no glyphs.
        // The list grows over successive draws, and a test that looks for one drawing's texts
        // needs a new context.
        drawn.push_back({text, getFontSize(), rect, align});
    }
    const Drawn* find(const std::string& text) const
    {
        // Only the whole text matches, and the first drawing of it wins. The pointer goes into the
        // vector, so it is good until the next text is drawn.
        for (const Drawn& d : drawn)
            if (d.text == text) return &d;
        return nullptr;
    }
    std::vector<Drawn> drawn;
};

// Puts a display into a real view manager over a preset library on disk. The library and list come
// from the base class, so they are built before the interface and the view manager and outlive
// both.
class InfoDisplay : public ::testing::Test, public browserRigLibrary::LibraryList
{
protected:
    InfoDisplay()
    {
        // The display finds its presets through the interface, so the list has to be in place
        // before the display is created.
        vi.presets = &list;
        vm.clearSetup();
        // Must be the name of the module that holds "Vers" in InfoInterface, since the version
        // entries of the Ctrl menu are read from there.
        vm.setVersionModuleName("VER");
        display = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&vm, {0, 0, 300, 40}));
        vm.getSkinRoot()->addChildControl(display, kInfoAllLayers, false);
        display->setEditMode(false);
        display->setVisibleInLayers(true, kInfoAllLayers, false);
        vm.updateDisplayChain();
        // Time stands still until a test moves the clock, while ticks come only from timerTick().
        // The limits counted in ticks and those counted in seconds can so be tested apart, to the
        // exact tick or millisecond.
        display->setClockForTesting([this] { return clock; });
    }
    void showFolder(const char16_t* path, std::int32_t count)
    {
        // The files P0, P1 and so on always go to Local/Three; the path argument only picks the
        // folder shown at the end.
        for (std::int32_t i = 0; i < count; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "Local/Three/P%d.kpz", i);
            write(name, preset("Bank:\n'Pads'\n\n"));
        }
        // The order matters: the files must exist before the library scans the folder, and the
        // library's caches and trees must be fresh before the list rebuilds its own tree, or the
        // folder to show could not be looked up with its presets.
        lib.library.addPresetsInFolder(wide("Local/Three"));
        lib.impl().rebuildFolderCache();
        lib.impl().reloadFolderTrees();
        list.rebuildFolderTree();
        list.showFolder(at(path), false);
    }
    void fillInfoLine(std::int32_t n, const char* value)
    {
        // This only fills in the texts. The display takes up the line when a kMsg_DisplayValue or
        // showInfoLine() names it.
        AM_InfoLine* line = vm.getInfoLine(n);
        line->setNameText("Cutoff");
        line->setValueText(value);
    }
    AM_DragDrop::Session dragOf(const std::string& relative)
    {
        // The drag holds one item with one path entry, typed as a preset. Modifier keys and the
        // chosen effect stay at their defaults, and a test sets them where they matter.
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, kKPZPreset, false, AM_Clipboard::WidePath(wide(relative))});
        AM_DragDrop::Session session;
        session.items.add(std::move(item));
        return session;
    }

    // The view manager is given the interface's address, so the interface is declared first: it is
    // built before the view manager and destroyed after it.
    InfoInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_InfoDisplay* display = nullptr;
    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
};

TEST_F(InfoDisplay, TheMaskAndTheQuietPeriodDecideWhichInfoLinesShow)
{
    // Both lines have texts from the start, so a line that does not show was turned away by the
    // mask or the quiet period and not for want of a value.
    fillInfoLine(0, "12");
    fillInfoLine(1, "34");
    display->setProperty("infodisplaytype", 0, "1");
    display->receiveMessage(nullptr, kMsg_DisplayValue, 0, nullptr);
    EXPECT_FALSE(display->isInfoOnShow() && display->getShownInfoLine() == 0) << "quiet right after opening";
    // Four seconds are more than the three an info line stays, and the ticks use up the quiet
    // period, so nothing from the opening is left for the checks that follow.
    clock += std::chrono::seconds(4);
    for (int i = 0; i < AM_View_InfoDisplay::kQuietTicks; ++i)
        display->timerTick();
    ASSERT_FALSE(display->isInfoOnShow());
    display->receiveMessage(nullptr, kMsg_DisplayValue, 1, nullptr);
    EXPECT_FALSE(display->isInfoOnShow()) << "mask 0x1 ignores line 1, quiet or not";
    display->receiveMessage(nullptr, kMsg_DisplayValue, 0, nullptr);
    EXPECT_TRUE(display->isInfoOnShow());
    EXPECT_EQ(display->getShownInfoLine(), 0);

    // After a preset name only line 1 is taken, for ten ticks.
    display->setProperty("infodisplaytype", 0, "3");
    std::string name = "Pad";
    display->receiveMessage(nullptr, kMsg_PresetName, 0, &name);
    EXPECT_FALSE(display->isInfoOnShow());
    for (int i = 0; i < AM_View_InfoDisplay::kQuietTicks - 1; ++i)
        display->timerTick();
    display->receiveMessage(nullptr, kMsg_DisplayValue, 0, nullptr);
    EXPECT_FALSE(display->isInfoOnShow()) << "line 0 waits the tenth tick";
    display->receiveMessage(nullptr, kMsg_DisplayValue, 1, nullptr);
    EXPECT_TRUE(display->isInfoOnShow());
    EXPECT_EQ(display->getShownInfoLine(), 1);
    display->timerTick();
    display->receiveMessage(nullptr, kMsg_DisplayValue, 0, nullptr);
    EXPECT_EQ(display->getShownInfoLine(), 0);

    // Three seconds on, the line goes; an empty value text ends it at once.
    clock += std::chrono::milliseconds(2990);
    display->timerTick();
    EXPECT_TRUE(display->isInfoOnShow());
    clock += std::chrono::milliseconds(10);
    display->timerTick();
    EXPECT_FALSE(display->isInfoOnShow());
    display->receiveMessage(nullptr, kMsg_DisplayValue, 0, nullptr);
    // Clearing the text does nothing by itself; the next tick notices it and takes the line away,
    // with the clock not moved at all.
    vm.getInfoLine(0)->setValueText("");
    display->timerTick();
    EXPECT_FALSE(display->isInfoOnShow());
}

TEST_F(InfoDisplay, TheViewManagersShownInfoLineReachesTheDisplay)
{
    for (int i = 0; i < AM_View_InfoDisplay::kQuietTicks; ++i)
        display->timerTick();
    fillInfoLine(0, "77");
    vm.showInfoLine(0);
    EXPECT_TRUE(display->isInfoOnShow());
    EXPECT_EQ(display->getShownInfoLine(), 0);
}

TEST_F(InfoDisplay, SkinPropertiesReadAndWriteTheMaskAndChannelInfo)
{
    const auto written = [&]
    {
        char* buffer = nullptr;
        std::size_t size = 0;
        // The buffer and its size are only dependable once the stream is closed, so the text is
        // copied after fclose(). The buffer comes from malloc and has to be released with free().
        std::FILE* f = open_memstream(&buffer, &size);
        display->outputProperties(f);
        std::fclose(f);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    };
    display->setProperty("infodisplaytype", 0, "3");
    EXPECT_EQ(display->getInfoTypeMask(), 0x3u);
    std::string text = written();
    EXPECT_NE(text.find("name='infodisplaytype' id='0' value='3'"), std::string::npos) << text;
    // Channel info is off at first, and a setting that is off leaves no line in the skin.
    EXPECT_EQ(text.find("name='channel'"), std::string::npos);
    display->setProperty("channel", 0, "NO");
    EXPECT_TRUE(display->hasChannelInfo()) << "any value turns it on";
    EXPECT_NE(written().find("name='channel' id='0' value='YES'"), std::string::npos);

    // The edit menu's words toggle the same settings.
    AM_MenuEntry entry;
    entry.id = 0x20005;
    display->executeMenuCommand({0, 0}, AM_FontControl::kContextMenuId, 1, entry);
    EXPECT_EQ(display->getInfoTypeMask(), 0x1u);
    entry.id = 0x640005;
    display->executeMenuCommand({0, 0}, AM_FontControl::kContextMenuId, 1, entry);
    EXPECT_FALSE(display->hasChannelInfo());
}

// The header's preset line: the loaded preset's name alone (the init state's as "Init"),
// marked once an edit was done since it loaded; an undo back to the load clears the mark,
// and the next preset starts clean.
TEST_F(InfoDisplay, ThePresetLineNamesThePresetAndMarksItOnceEdited)
{
    struct Edit : AM_UndoObject
    {
        // A step whose captureAfter() returns true is kept by commit(), so this empty edit counts
        // as a real change.
        Edit() : AM_UndoObject("Change Parameter") {}
        bool captureAfter() override { return true; }
    };
    const auto edit = [&]
    {
        vm.getUndoHistory().addUndo(new Edit);
        // A failed ASSERT leaves only this lambda and not the test, which is why the calls are
        // wrapped in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(vm.getUndoHistory().commit());
    };
    EXPECT_FALSE(display->isPresetLine());
    display->setProperty("presetLine", 0, "YES");
    ASSERT_TRUE(display->isPresetLine());
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    display->outputProperties(f);
    std::fclose(f);
    EXPECT_NE(std::string(buffer, size).find("name='presetLine' id='0' value='YES'"), std::string::npos);
    std::free(buffer);

    EXPECT_EQ(display->presetLineName(), "Init") << "a fresh editor names the init state";
    EXPECT_FALSE(display->showsModified());
    for (const char* init : {"...", "initialize", "-- INIT --"})
    {
        std::string n = init;
        display->receiveMessage(nullptr, kMsg_PresetName, 0, &n);
        EXPECT_EQ(display->presetLineName(), "Init") << init;
    }
    ASSERT_NO_FATAL_FAILURE(edit());
    EXPECT_TRUE(display->showsModified()) << "edited since the init state";

    // The load's own step is still being recorded when the name comes: it joins the history
    // after it, or is dropped, and the preset stays clean either way.
    for (const bool joins : {false, true})
    {
        // Here captureAfter() decides the step's fate: false makes commit() drop it and return
        // false, true adds it to the history.
        struct Load : AM_UndoObject
        {
            explicit Load(bool changes) : AM_UndoObject("Load Preset"), changes(changes) {}
            bool captureAfter() override { return changes; }
            bool changes;
        };
        // The step is opened before the name arrives and committed after it, as in a real load. A
        // mark taken from the history at the moment of the message alone would be one step short
        // when the load joins, and the preset would look edited.
        vm.getUndoHistory().addUndo(new Load(joins));
        std::string pad = "Warm Pad";
        display->receiveMessage(nullptr, kMsg_PresetName, 0, &pad);
        EXPECT_EQ(vm.getUndoHistory().commit(), joins);
        EXPECT_EQ(display->presetLineName(), "Warm Pad");
        EXPECT_FALSE(display->showsModified()) << "a loaded preset starts clean";
    }
    ASSERT_NO_FATAL_FAILURE(edit());
    EXPECT_TRUE(display->showsModified());
    // The loop ended with a load that joined the history, so this undo takes back only the edit
    // after it and lands on the loaded preset.
    ASSERT_TRUE(vm.getUndoHistory().undo());
    EXPECT_FALSE(display->showsModified()) << "undone back to the preset as loaded";
    ASSERT_TRUE(vm.getUndoHistory().redo());
    EXPECT_TRUE(display->showsModified());
}

TEST_F(InfoDisplay, AFinishedProgressLeavesSixWholeSecondsAfterItFinished)
{
    auto source = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
    source->setText("Pads");
    source->setCount(3);
    source->setIndex(2);
    source->setProgress(66.6f);
    display->receiveMessage(nullptr, kMsg_Progress, 0, source.get());
    const std::weak_ptr<AM_DisplayInfo::SingleReporterProgress> watch = source;
    // Once the task's pointer is gone, the display holds the only lasting reference, so the weak
    // pointer tells when the display lets go.
    source.reset();
    display->timerTick();
    ASSERT_TRUE(display->hasProgressSource());
    EXPECT_FALSE(watch.expired()) << "the display shares the progress after its task let go";
    watch.lock()->setFinished();
    // The clock has not moved since the progress finished, so the six seconds count from here:
    // after 5999 ms the source is still held, and at 6000 ms it is dropped.
    display->timerTick();
    clock += std::chrono::milliseconds(5999);
    display->timerTick();
    EXPECT_TRUE(display->hasProgressSource());
    clock += std::chrono::milliseconds(1);
    display->timerTick();
    EXPECT_FALSE(display->hasProgressSource());
    EXPECT_TRUE(watch.expired());
}

TEST_F(InfoDisplay, InitNamesAreNeverDrawnAndTheUpdateLinkShowsInstead)
{
    display->setLinkText("https://example.org/update");
    TextRecordingContext context;
    context.resize(300, 40);
    for (const char* name : {"...", "initialize", "-- INIT --", "Warm Pad"})
    {
        std::string n = name;
        display->receiveMessage(nullptr, kMsg_PresetName, 0, &n);
        // The link's rectangle is worked out while drawing, so it has to be read after draw(). It
        // is empty for "Warm Pad", whose name takes the link's place.
        display->draw(context);
        EXPECT_EQ(display->getLinkRect().width > 0.0f, n != "Warm Pad") << n;
    }
    // The hand shows only over the link.
    std::string init = "initialize";
    // The loop ended on "Warm Pad" and left no link, so an init name is set and drawn again before
    // the link's rectangle is used.
    display->receiveMessage(nullptr, kMsg_PresetName, 0, &init);
    display->draw(context);
    const AM_Rect link = display->getLinkRect();
    // The first point falls two pixels inside the link, the second five pixels beyond its right
    // edge at the same height, so only the horizontal position decides.
    display->mouseEnter({0, 0}, {link.x + 2.0f, link.y + 2.0f});
    EXPECT_TRUE(display->isOverLink());
    display->mouseMoved({0, 0}, {link.x + link.width + 5.0f, link.y + 2.0f});
    EXPECT_FALSE(display->isOverLink());
}

// The update check's newer page reaches every info display of the editor once; one that
// shows it already is not redrawn.
TEST_F(InfoDisplay, TheUpdateChecksPageReachesEveryDisplayThatLacksIt)
{
    auto* second = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&vm, {0, 50, 300, 40}));
    vm.getSkinRoot()->addChildControl(second, kInfoAllLayers, false);
    second->setEditMode(false);
    second->setVisibleInLayers(true, kInfoAllLayers, false);
    const std::string page = "https://ostra.example/sarvopro/update";
    second->setLinkText(page);
    // The counts are taken after setLinkText(), so that the redraws caused by the setup are not
    // mistaken for one by the announcement.
    const std::int32_t firstRedraws = display->getRedrawCount(), secondRedraws = second->getRedrawCount();
    // The result is the number of displays that took the page: one of two here, and none when the
    // same page is announced again.
    EXPECT_EQ(AM_View_InfoDisplay::announceUpdatePage(vm, page), 1);
    EXPECT_EQ(display->getLinkText(), page);
    EXPECT_GT(display->getRedrawCount(), firstRedraws);
    EXPECT_EQ(second->getRedrawCount(), secondRedraws) << "it showed the page already";
    EXPECT_EQ(AM_View_InfoDisplay::announceUpdatePage(vm, page), 0);
    // With the page the display shows the link in place of an init preset's name.
    TextRecordingContext context;
    context.resize(300, 40);
    std::string init = "initialize";
    display->receiveMessage(nullptr, kMsg_PresetName, 0, &init);
    display->draw(context);
    EXPECT_GT(display->getLinkRect().width, 0.0f);
}

TEST_F(InfoDisplay, EachStateDrawsItsTextsAtTheirSizes)
{
    display->setProperty("infodisplaytype", 0, "3");
    display->setFontSize(10.0f);
    const auto drawn = [&]
    {
        // A new context for each drawing keeps texts of an earlier state out of find().
        auto context = std::make_unique<TextRecordingContext>();
        context->resize(300, 40);
        context->clear();
        display->draw(*context);
        return context;
    };
    // A preset name that fits is drawn at the big scale.
    std::string name = "Warm Pad";
    display->receiveMessage(nullptr, kMsg_PresetName, 0, &name);
    std::unique_ptr<TextRecordingContext> c = drawn();
    ASSERT_NE(c->find("Warm Pad"), nullptr);
    // The big scale is 2.4 times the font's size, so 10 becomes 24; eight characters take 115.2 of
    // the 300 pixels.
    EXPECT_FLOAT_EQ(c->find("Warm Pad")->size, 24.0f);
    // A value text that fits is big, one too wide for the big size is drawn at the font's size.
    for (int i = 0; i < AM_View_InfoDisplay::kQuietTicks; ++i)
        display->timerTick();
    // "Cutoff" takes 36 pixels at size 10. The first value needs 7 * 14.4 = 100.8 beside it and
    // fits; the second needs 20 * 14.4 = 288, which with the name makes 324, so it falls back to
    // size 10 and 120 pixels.
    const struct
    {
        const char* value;
        float size;
    } values[] = {{"12.5 Hz", 24.0f}, {"12345678901234567890", 10.0f}};
    for (const auto& v : values)
    {
        fillInfoLine(0, v.value);
        display->receiveMessage(nullptr, kMsg_DisplayValue, 0, nullptr);
        c = drawn();
        ASSERT_NE(c->find(v.value), nullptr) << v.value;
        EXPECT_FLOAT_EQ(c->find(v.value)->size, v.size) << v.value;
        EXPECT_EQ(c->find(v.value)->align, 2) << v.value;
        ASSERT_NE(c->find("Cutoff"), nullptr);
    }
    // Progress: the index and total before the text, the rounded percentage, the bar.
    auto source = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
    source->setText("Pads");
    source->setCount(3);
    source->setIndex(2);
    // 49.6 is shown as 50%, which tells rounding from cutting off. Index 2 of 3 gives the "2/3:"
    // before the text.
    source->setProgress(49.6f);
    display->receiveMessage(nullptr, kMsg_Progress, 0, source.get());
    display->timerTick();
    c = drawn();
    EXPECT_NE(c->find("2/3:Pads"), nullptr);
    EXPECT_NE(c->find(" 50%"), nullptr);
    AM_Colour bar(&vm, "bar", 0xFF0000FFu);
    display->setColour(&bar, AM_View_InfoDisplay::kColourProgressBar);
    c = drawn();
    // The picture checks the bar and the background only, since this context does not paint text.
    EXPECT_TRUE(GoldenPng::matches("info_display_progress",
                                   GoldenPng::fromBuffer(c->getPixels(), 300, 40, c->getStride()), 3));
    // The colour is a local of this test and the display lives on until the fixture goes, so the
    // display must not be left with its address.
    display->setColour(nullptr, AM_View_InfoDisplay::kColourProgressBar);
    // The display shares the progress object, so a change made here reaches it without another
    // message.
    source->setCount(1);
    display->timerTick();
    c = drawn();
    EXPECT_NE(c->find("Pads"), nullptr) << "one part: the text alone";
}

// The value stands right of the parameter's name: large where that room holds it, at the
// font's size where only that fits; where even that is too wide, the names stand on the top
// line and the value below them, whole, smaller only where a line is too narrow for it.
TEST_F(InfoDisplay, AValueBesideALongNameIsDrawnSmallerOrBelowTheNameAndAlwaysWhole)
{
    display->setProperty("infodisplaytype", 0, "3");
    display->setFontSize(10.0f);
    for (int i = 0; i < AM_View_InfoDisplay::kQuietTicks; ++i)
        display->timerTick();
    // 0.6 of the size per character: a name of n characters is 6 n wide at size 10, a value
    // of m characters 14.4 m at the big size 24; the display is 300 wide.
    const struct
    {
        const char* name;
        const char* value;
        float size;
        bool below; // the value on the bottom line, the name on the top one
    } cases[] = {
        {"Waveform 1", "Saw  <      Sqr", 24.0f, false},
        {"Waveform 1", "Saw  <       Sqr", 10.0f, false},
        {"A name of thirty characters...", "a value of thirty-one character", 10.0f, true},
    };
    for (const auto& c : cases)
    {
        AM_InfoLine* line = vm.getInfoLine(0);
        line->setNameText(c.name);
        line->setValueText(c.value);
        display->receiveMessage(nullptr, kMsg_DisplayValue, 0, nullptr);
        auto context = std::make_unique<TextRecordingContext>();
        context->resize(300, 40);
        context->clear();
        display->draw(*context);
        const TextRecordingContext::Drawn* value = nullptr;
        const TextRecordingContext::Drawn* name = nullptr;
        // The value is recognised by its right alignment alone, so a shortened value is still
        // found and then fails the comparison of the text. The name must match whole and be left
        // aligned.
        for (const TextRecordingContext::Drawn& d : context->drawn)
        {
            if (d.align == 2) value = &d;
            if (d.align == 0 && d.text == c.name) name = &d;
        }
        ASSERT_TRUE(value && name) << c.value;
        EXPECT_EQ(value->text, c.value) << "whole";
        EXPECT_FLOAT_EQ(value->size, c.size) << c.value;
        EXPECT_LE(0.6f * value->size * static_cast<float>(value->text.size()), 300.0f) << c.value;
        // Below the name the value may use the full width, so only the vertical order counts; side
        // by side the two widths must add up to no more than 300.
        if (c.below)
            EXPECT_LT(name->rect.y, value->rect.y) << "the name above the value";
        else
            EXPECT_LE(6.0f * static_cast<float>(std::strlen(c.name)) +
                          0.6f * value->size * static_cast<float>(value->text.size()),
                      300.0f)
                << "beside the name, not under it";
    }
}

TEST_F(InfoDisplay, APlainClickListsTheShownPresetsThenInit)
{
    list.showFolder(nullptr, false);
    EXPECT_EQ(labelsOf(display->buildMenu(0)), (std::vector<std::string>{"Init"})) << "an empty list";
    showFolder(u"\\Local\\Three", 3);
    // Index 1 is P1, the second of the three files, so its entry has to carry the tick.
    list.loadItem(*list.getItemList().at(1));
    EXPECT_EQ(labelsOf(display->buildMenu(0)), (std::vector<std::string>{"P0", "P1 [x]", "P2", "-", "Init"}));
    // The menu is kept in a variable because the action found in it belongs to it and must still
    // exist when it runs.
    AM_Menu::Menu menu = display->buildMenu(0);
    runMenuAction(findMenuAction(menu, "P2"));
    EXPECT_EQ(list.getPresetName(), "P2");
}

TEST_F(InfoDisplay, CtrlClickOffersTheChannelLayoutsTheOutputsAllow)
{
    display->setProperty("channel", 0, "YES");
    showFolder(u"\\Local\\Three", 3);
    // The five entries are the three presets, the separator and "Init"; a plain click gains
    // nothing from the channel property.
    EXPECT_EQ(labelsOf(display->buildMenu(0)).size(), 5u) << "channel info needs Ctrl too";
    // Four outputs allow the pairs up to 3+4, so 5+6 and 7+8 are listed but disabled. Layout 3 is
    // the value behind "Stereo 3+4".
    vi.set(vi.outCount, 4);
    vi.set(vi.layout, 3);
    std::vector<std::string> labels = labelsOf(display->buildMenu(AM_View_InfoDisplay::kCtrl));
    // The lambda refers to the labels and does not copy them, so it also searches the list
    // assigned again below.
    const auto has = [&](const std::string& l)
    { return std::find(labels.begin(), labels.end(), l) != labels.end(); };
    EXPECT_TRUE(has("Stereo 3+4 [x]"));
    EXPECT_TRUE(has("Stereo 5+6 (off)"));
    EXPECT_TRUE(has("Stereo 7+8 (off)"));
    EXPECT_TRUE(has("Mono"));
    // With "ROSO" set the layouts can be read but not chosen: each entry of the table is disabled,
    // and the current one keeps its tick.
    vi.set(vi.readOnly, 1);
    labels = labelsOf(display->buildMenu(AM_View_InfoDisplay::kCtrl));
    for (const AM_View_InfoDisplay::ChannelLayout& l : AM_View_InfoDisplay::kChannelLayouts)
        EXPECT_TRUE(has(std::string(l.text) + (std::string(l.text) == "Stereo 3+4" ? " [x]" : "") + " (off)"))
            << l.text;
    // The menu takes the disabled state when it is built, so the parameter is reset first and a
    // new menu made for the choice of "Mono", which writes layout 6.
    vi.set(vi.readOnly, 0);
    AM_Menu::Menu menu = display->buildMenu(AM_View_InfoDisplay::kCtrl);
    runMenuAction(findMenuAction(menu, "Mono"));
    EXPECT_EQ(vi.values[static_cast<std::size_t>(vi.layout)], 6.0f);
}

TEST_F(InfoDisplay, CtrlClickSetsMidiModesAndTheVersion)
{
    AM_Menu::Menu menu = display->buildMenu(AM_View_InfoDisplay::kCtrl);
    const std::vector<std::string> labels = labelsOf(menu);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "MIDI Controllers");
    runMenuAction(findMenuAction(menu, "Continuous14bit"));
    // The entry writes its own value to "MidiT", here 3, not a position in the menu.
    EXPECT_EQ(vi.values[static_cast<std::size_t>(vi.midiType)], 3.0f);
    // The version entries: one per value, the last one native and ticked.
    EXPECT_EQ(display->getVersionModeNames().size(), 3u);
    EXPECT_EQ(labels.back(), "V2 mode (native) [x]");
    runMenuAction(findMenuAction(menu, "V0 mode"));
    EXPECT_EQ(vi.values[static_cast<std::size_t>(vi.version)], 0.0f);
}

TEST_F(InfoDisplay, InitLoadsThePlainInitTextInOneUndoStepAndTellsTheEngine)
{
    showFolder(u"\\Local\\Three", 3);
    const PresetFolder* shownBefore = list.getShownFolder();
    AM_Menu::Menu menu = display->buildMenu(0);
    runMenuAction(findMenuAction(menu, "Init"));
    ASSERT_EQ(vi.states.size(), 1u);
    // Without an author the state has no meta block, only the leading empty line and the two lines
    // of the plain text.
    const std::string plain = "\n#cm=main\nCcOp=100.00\n \n";
    EXPECT_EQ(vi.states.front().first, plain);
    // The length includes the terminator, one more than the text itself.
    EXPECT_EQ(vi.states.front().second, static_cast<std::int32_t>(plain.size() + 1));
    EXPECT_EQ(vi.stateModules.front(), "Presets");
    EXPECT_EQ(vi.messages, (std::vector<std::string>{"AudioMan|SET_PLUGIN_INIT_STATE|"}));
    EXPECT_NE(std::find(vi.strings.begin(), vi.strings.end(), "PFile=initialize.kpz"), vi.strings.end());
    EXPECT_NE(std::find(vi.strings.begin(), vi.strings.end(), "PFold=/"), vi.strings.end());
    // The load sends a state and several strings, yet one undo must take it back as a whole.
    EXPECT_EQ(vm.getUndoHistory().stepCount(), 1);
    EXPECT_EQ(list.getShownFolder(), shownBefore) << "the list shows its folder again";

    // An author adds a meta block before the same text and also travels as the body of the message
    // to the engine, which was empty before.
    vm.setAuthor("Ann");
    display->loadInitState();
    EXPECT_EQ(vi.states.back().first, "\n/*@meta\nAuthor:\n'Ann'\n*/\n#cm=main\nCcOp=100.00\n \n");
    EXPECT_EQ(vi.messages.back(), "AudioMan|SET_PLUGIN_INIT_STATE|Ann");
}

TEST_F(InfoDisplay, TheConfirmingActionLoadsOnlyOnOK)
{
    // The display is its own provider, so the actions a button finds work on this very display.
    ASSERT_EQ(display->getButtonActionProvider(), display) << "buttons of the skin find its actions";
    std::vector<View_ButtonAction*> actions;
    display->getActions(actions);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->getName(), "init plugin state");
    EXPECT_EQ(actions[1]->getName(), "init plugin state confirm");
    {
        // The dialogs are answered from here until the end of the block, so the box cannot wait
        // for a user. "Cancel" must leave the engine without a state or a message.
        AnsweringDialogs dialogs("Cancel");
        actions[1]->trigger(nullptr);
        EXPECT_EQ(dialogs.shown,
                  (std::vector<std::string>{"Load Init Preset?: Beware, current setting will be lost!"}));
        EXPECT_TRUE(vi.states.empty());
        EXPECT_TRUE(vi.messages.empty());
    }
    {
        AnsweringDialogs dialogs("OK");
        actions[1]->trigger(nullptr);
        EXPECT_EQ(vi.states.size(), 1u);
    }
    // The plain action loads without asking, so no prepared answer is in place here; the second
    // state shows that it ran.
    actions[0]->trigger(nullptr);
    EXPECT_EQ(vi.states.size(), 2u);
}

TEST_F(InfoDisplay, DropsLoadOneOwnPresetAndReportAnotherProductsFile)
{
    showFolder(u"\\Local\\Three", 3);
    // With the copy key the shown folder gets a copy, which loads.
    AM_DragDrop::Session copy = dragOf("Local/Lead/Saw.kpz");
    copy.keyState = AM_View_InfoDisplay::kDragCopyKey;
    AM_DragDrop::DropQuery answer = display->queryDrop(copy);
    EXPECT_EQ(answer.effect, AM_View_InfoDisplay::kEffectCopyAndLoad) << answer.text;
    EXPECT_EQ(answer.argumentName, "folderName");
    // The effect offered by queryDrop() goes back into the session, as performDrop() is to carry
    // out what the drag announced.
    copy.chosenEffect = answer.effect;
    EXPECT_TRUE(display->performDrop(copy));
    // The shown folder is Local/Three, so the copy of the preset from Local/Lead has to turn up
    // there under the same file name.
    EXPECT_TRUE(std::filesystem::exists(path("Local/Three/Saw.kpz")));
    EXPECT_EQ(list.getPresetName(), "Saw");

    // Without it the file itself loads.
    AM_DragDrop::Session own = dragOf("Local/Bass/Pad.kpz");
    answer = display->queryDrop(own);
    EXPECT_EQ(answer.effect, AM_View_InfoDisplay::kEffectLoad) << answer.text;
    // The answer names what the drop acts on: the file here, where the copy above named the folder
    // that receives it.
    EXPECT_EQ(answer.argumentValue, "Pad.kpz");
    EXPECT_EQ(answer.argumentName, "presetName");
    EXPECT_TRUE(display->performDrop(own));
    EXPECT_EQ(list.getPresetName(), "Pad");

    // Two at once are refused.
    AM_DragDrop::Session two = dragOf("Local/Lead/Saw.kpz");
    AM_Clipboard::Item second;
    second.addEntry(
        {AM_Clipboard::kPathEntry, kKPZPreset, false, AM_Clipboard::WidePath(wide("Local/Bass/Pad.kpz"))});
    two.items.add(std::move(second));
    // The query and the drop each refuse two items, so a drop made without heeding the query loads
    // nothing either.
    EXPECT_EQ(display->queryDrop(two).effect, AM_DragDrop::kEffectNone);
    EXPECT_FALSE(display->performDrop(two));

    // Another product's file passes the drag and is reported at the drop.
    write("Local/Lead/Other.kpz", "/*@Meta\n\n*/\n#AM=OtherSynth\n#cm=PCore\nCcOp=2\n");
    AM_DragDrop::Session foreign = dragOf("Local/Lead/Other.kpz");
    EXPECT_EQ(display->queryDrop(foreign).effect, AM_View_InfoDisplay::kEffectLoad);
    AnsweringDialogs dialogs("OK");
    EXPECT_FALSE(display->performDrop(foreign));
    EXPECT_EQ(dialogs.shown,
              (std::vector<std::string>{
                  "Drag & Drop Error: Presets in drag are designed for a different product."}));
    // The refused file must leave the preset loaded before it in place.
    EXPECT_EQ(list.getPresetName(), "Pad");
}
} // namespace
