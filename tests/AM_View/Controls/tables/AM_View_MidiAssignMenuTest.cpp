// The MIDI assignment table as a user meets it: the cell texts of assignments (values a
// hand-edited file may hold out of range among them), adding a row through the engine,
// dragging a channel, choosing "Last Clicked Control", deleting, and the reload on the
// engine's change notice.

#include "AM_View/Controls/tables/AM_View_MidiAssignMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/BrowserOverlaysRig.h"
#include "AM_View/ModulationTableRig.h"
#include "AM_View/SliderTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_MidiCCNames.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/PreferencesTestSupport.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"

namespace
{
// Drives a live MIDI assignment table inside a view manager and checks it from three sides: the
// strings its cells show, the messages that reach the test engine, and the shared assignment map.
// TableRig builds the table, and its add() writes rows straight into the map, while edits made
// through the table also go out as text messages that the engine records. Nothing answers those
// messages here, so a test plays the engine's part by calling receiveCom itself. Further tests
// check the browser overlays, the confirmation pane, the drawn pixels and the stored controller
// defaults.
constexpr std::uint32_t kAssignTableAllLayers = 0xFFFFFFFFu;

// vi stands before vm because vm is built with its address; members are destroyed in reverse
// order, so the engine also outlives the view manager.
struct TableRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_MidiAssignMenu* table = nullptr;

    TableRig()
    {
        vm.clearSetup();
        table = static_cast<AM_View_MidiAssignMenu*>(AM_View_MidiAssignMenu::create(&vm, {0, 0, 430, 200}));
        vm.getSkinRoot()->addChildControl(table, kAssignTableAllLayers, false);
        table->setEditMode(false);
        table->setVisibleInLayers(true, kAssignTableAllLayers, false);
    }
    AM_MIDIAssign& map() { return *vm.getSharedPreferenceView()->midiAssign(); }
    // Puts a row into the map behind the table's back, so no message is recorded for it. The
    // defaults are mode 1 and type 2, which the cells show as "normal" and "Continuous7bit".
    AM_MIDIAssign::Assignment& add(std::uint8_t channel, std::uint8_t controller, std::int32_t parameter,
                                   std::uint8_t mode = 1, std::uint8_t type = 2)
    {
        table->getRowCount(); // the map exists once the table asked for it
        AM_MIDIAssign::Assignment& a = map().assignments[map().assignmentCount++];
        // Resets the slot first, since it may still hold values of an earlier row and the lines
        // below set just five of its fields.
        a = AM_MIDIAssign::Assignment{};
        a.channel = channel;
        a.controller = controller;
        a.parameter = parameter;
        a.mode = mode;
        a.controllerType = type;
        return a;
    }
};

TEST(MidiAssignMenu, CellTextsNameTheValuesAndShowOutOfRangeOnesAsNumbers)
{
    const struct
    {
        // The cases vary the first, second, fourth and sixth values: channel, controller, mode and
        // type. A 14-bit controller shows as a pair 32 apart, so 7 gives "07+39", while 40 stays
        // "40" because MIDI pairs just 0 to 31 with a second controller. Mode 99 and type 9 have
        // no name and come out as digits.
        AM_MIDIAssign::Assignment a;
        const char* channel;
        const char* controller;
        const char* mode;
        const char* type;
    } cases[] = {
        {{1, 7, 0, 1, 0, 3, {}, 0}, "1", "07+39", "normal", "Continuous14bit"},
        {{16, 7, 0, 1, 0, 2, {}, 0}, "16", "7", "normal", "Continuous7bit"},
        {{0, 0, 0, 6, 0, 2, {}, 0}, "0", "0", "selected", "Continuous7bit"},
        {{17, 200, 0, 99, 0, 9, {}, 0}, "17", "200", "99", "9"},
        {{2, 40, 0, 14, 0, 3, {}, 0}, "2", "40", "pageDown", "Continuous14bit"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AM_View_MidiAssignMenu::channelText(c.a), c.channel);
        EXPECT_EQ(AM_View_MidiAssignMenu::controllerText(c.a), c.controller);
        EXPECT_EQ(AM_View_MidiAssignMenu::modeText(c.a), c.mode);
        EXPECT_EQ(AM_View_MidiAssignMenu::typeText(c.a), c.type);
    }
}

TEST(MidiAssignMenu, ModuleNamesSortByStemThenNumber)
{
    std::vector<std::string> names{"X 10", "X 2", "Amp", "Bmp", "X 1"};
    // Plain string order would put "X 10" before "X 2", as '1' sorts before '2'. The comparator
    // finds the same stem "X" in both and compares 2 with 10 as numbers.
    std::sort(names.begin(), names.end(), AM_View_MidiAssignMenu::moduleNameBefore);
    EXPECT_EQ(names, (std::vector<std::string>{"Amp", "Bmp", "X 1", "X 2", "X 10"}));
}

TEST(MidiAssignMenu, TheNewRowAddsThroughTheEngineAndTheNoticeReloadsOnce)
{
    TableRig rig;
    EXPECT_EQ(rig.table->getRowCount(), 0);
    // With no assignments in the map the new row is row 0, which is why the calls below address it
    // by that index.
    rig.table->showNewRow(true);
    ASSERT_TRUE(rig.table->hasNewRow());
    EXPECT_EQ(rig.table->parameterText(0), " -not assigned- ");
    const AM_ParamInfo* cutoff = rig.vi.parameter("VCF", "Cutoff");
    EXPECT_NE(std::find(rig.table->getLearnableParameters().begin(),
                        rig.table->getLearnableParameters().end(), cutoff),
              rig.table->getLearnableParameters().end());
    // The channel step on the new row sends nothing; choosing the parameter does. That is why
    // exactly one message is expected after both calls.
    rig.table->stepChannel(0, 3);
    rig.table->chooseParameter(0, cutoff);
    ASSERT_EQ(rig.vi.messages.size(), 1u);
    // rfind with start position 0 can match at the very beginning alone, so this is a prefix test.
    EXPECT_EQ(rig.vi.messages[0].rfind("Preferences|ADD_MIDI_ASSIGN|", 0), 0u) << rig.vi.messages[0];
    EXPECT_NE(rig.vi.messages[0].find("Cutoff"), std::string::npos) << rig.vi.messages[0];
    EXPECT_FALSE(rig.table->hasNewRow()) << "the row waits for the engine's answer";
    EXPECT_EQ(rig.table->getRowCount(), 0);

    TestLogCapture log;
    rig.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "41");
    EXPECT_EQ(rig.table->getLastSeenStamp(), 41);
    // Taken after the first notice as a baseline, so the check does not depend on how many lines
    // one reload logs.
    const int loads = log.countContaining("MIDI assign file");
    rig.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "41");
    EXPECT_EQ(log.countContaining("MIDI assign file"), loads) << "a repeated counter reloads nothing";
    // A counter that is not a number is refused with a log line.
    rig.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "x");
    EXPECT_EQ(log.countEqual("format error.. will not do anything"), 1);
}

TEST(MidiAssignMenu, TheSkinsNamesSetTheColumnWidths)
{
    TableRig rig;
    // The order must be that of getColumns(), because the loop uses one index for both.
    const char* names[] = {"widthParamName", "widthChannel", "widthControllerNr", "widthMode",
                           "widthResolution"};
    for (std::size_t i = 0; i < std::size(names); ++i)
    {
        // Gives every column a width of its own, 40 to 44, so a name that sets the wrong column is
        // noticed: "widthMode" at index 3 must make column 3 exactly 43 wide.
        rig.table->setProperty(names[i], 0, std::to_string(40 + i).c_str());
        EXPECT_FLOAT_EQ(rig.table->getColumns()[i]->getWidth(), static_cast<float>(40 + i)) << names[i];
    }
}

TEST(MidiAssignMenu, EditsOfARowGoToTheEngine)
{
    TableRig rig;
    const AM_ParamInfo* cutoff = rig.vi.parameter("VCF", "Cutoff");
    const AM_ParamInfo* volume = rig.vi.parameter("VCA", "Vol");
    rig.add(14, 20, cutoff->ParamID);
    ASSERT_EQ(rig.table->getRowCount(), 1);
    EXPECT_NE(rig.table->parameterText(0).find(cutoff->longName), std::string::npos);

    // 14 + 5 would be 19 and is held at 16. The call still returns true because the channel
    // changed; the next step starts at 16, stays there and returns false.
    EXPECT_TRUE(rig.table->stepChannel(0, 5));
    EXPECT_EQ(rig.map().assignments[0].channel, 16) << "a channel drag stops at 16";
    EXPECT_FALSE(rig.table->stepChannel(0, 1)) << "no change, no report";
    EXPECT_FALSE(rig.table->stepController(0, 0));

    // Following the last clicked control is kept as mode 6 in the row itself, and the parameter
    // cell then shows that text in place of the parameter's name.
    rig.table->chooseLastClicked(0, false);
    EXPECT_EQ(rig.map().assignments[0].mode, 6);
    EXPECT_EQ(rig.table->parameterText(0), "Last Clicked Control");
    rig.table->chooseParameter(0, volume);
    EXPECT_EQ(rig.map().assignments[0].mode, 1) << "a parameter ends following the last clicked control";
    // The channel step, the last clicked choice and the parameter choice all changed the row, yet
    // two messages are expected, so do not count on one message per change. The number before "->"
    // is the row.
    ASSERT_EQ(rig.vi.messages.size(), 2u);
    EXPECT_EQ(rig.vi.messages[1].rfind("Preferences|SINGLE_MIDI_ASSIGN_CHANGED|0->", 0), 0u)
        << rig.vi.messages[1];

    // The parameter menu checks the row's parameter and lists "Last Clicked Control" last.
    AM_Menu::Menu menu(&rig.vm);
    rig.table->buildParameterMenu(menu, 0);
    ASSERT_GE(menu.size(), 2u);
    // The size check above keeps back() off an empty menu, and the cast gives null if the last
    // entry is another kind of item.
    auto* last = dynamic_cast<AM_Menu::Action*>(menu.getItems().back().get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getText(), "Last Clicked Control Fine");

    TestLogCapture log;
    // No "deleteAllPane" was set in this rig, so there is nothing to ask with and the call ends in
    // a log line.
    rig.table->deleteAllMidiAssigns();
    EXPECT_EQ(log.countEqual("AM_View_MidiAssignMenu::deleteAllMidiAssigns -> no pane attached!"), 1);
    rig.table->deleteRow(0);
    EXPECT_EQ(rig.table->getRowCount(), 0);
    EXPECT_EQ(rig.vi.messages.back(), "Preferences|SINGLE_MIDI_ASSIGN_DELETED|0");
}

// Shown, the table closes the open browser overlays and, hidden, opens those again; its
// timer notices once that the "Delete All" confirmation pane has closed and redraws the
// toolbar.
TEST(MidiAssignMenu, ShowingClosesTheBrowserOverlaysAndTheTimerNoticesTheClosedDeleteAllPane)
{
    TableRig rig;
    // The rig starts with the table shown. It is hidden before the overlays are set up, so that
    // the next call is a real change from hidden to shown.
    rig.table->setVisibleInLayers(false, kAssignTableAllLayers, false);
    BrowserOverlaysRig overlays(rig.vm, {true, true, false});
    rig.table->setVisibleInLayers(true, kAssignTableAllLayers, false);
    EXPECT_EQ(overlays.shown(), (std::vector<bool>{false, false, false}));
    rig.table->setVisibleInLayers(false, kAssignTableAllLayers, false);
    // The third overlay was closed beforehand and must stay closed: the table reopens what it
    // closed itself, not all overlays.
    EXPECT_EQ(overlays.shown(), (std::vector<bool>{true, true, false}));
    rig.table->setVisibleInLayers(true, kAssignTableAllLayers, false);

    auto* pane = new AM_ViewControl(&rig.vm, {0, 0, 100, 40});
    pane->setName("Confirm");
    rig.vm.getSkinRoot()->addChildControl(pane, kAssignTableAllLayers, false);
    // Starts hidden, so that its being visible after deleteAllMidiAssigns() can come from that
    // call alone.
    pane->setVisibleInLayers(false, kAssignTableAllLayers, false);
    // The table finds its confirmation pane by name, so this text must equal the one given to
    // setName above.
    rig.table->setProperty("deleteAllPane", 1, "Confirm");
    rig.add(1, 7, rig.vi.parameter("VCF", "Cutoff")->ParamID);
    rig.table->deleteAllMidiAssigns();
    ASSERT_TRUE(pane->isVisible(false)) << "\"Delete All\" asks first";
    AM_Context context;
    context.resize(430, 200);
    rig.table->draw(context);
    TestLogCapture log;
    const char* reset =
        "AM_View_MidiAssignMenu::timer resetting button state because client pane is null / not visible";
    rig.table->timerTick();
    EXPECT_EQ(log.countEqual(reset), 0) << "still asking";
    pane->setVisibleInLayers(false, kAssignTableAllLayers, false);
    // The first tick finds the pane hidden and resets the button; the second finds nothing left to
    // reset, which keeps the count at 1.
    rig.table->timerTick();
    rig.table->timerTick();
    EXPECT_EQ(log.countEqual(reset), 1);
    rig.table->deleteRow(0); // the map is the process's
}

// Three assignments (a 14-bit pair, one following the last clicked control, a hand-edited
// channel 0) and the new row, at scales 1 and 2.
TEST(MidiAssignMenu, DrawsItsRowsAsTheGoldens)
{
    TableRig rig;
    rig.add(1, 7, rig.vi.parameter("VCF", "Cutoff")->ParamID, 1, 3);
    rig.add(10, 74, 0, 6, 2);
    rig.add(0, 20, rig.vi.parameter("VCA", "Vol")->ParamID, 3, 0);
    // Room for five rows, while three assignments and the new row make four.
    rig.table->setProperty("maxDisplayedRows", 0, "5");
    rig.table->setProperty("FontSize", 0, "14");
    rig.table->showNewRow(true);
    styleModulationTableForGoldens(rig.vm, *rig.table);
    const AM_Rect& b = rig.table->getBounds();
    GoldenPng::expectDrawnAtScales("midi_assign_table", static_cast<std::int32_t>(b.width),
                                   static_cast<std::int32_t>(b.height), 2,
                                   [&](AM_Context& context, std::int32_t)
                                   {
                                       // An opaque black ground goes in first, so the pixels do
                                       // not depend on what the context held where the table is
                                       // translucent.
                                       context.setColourRGBA32(0x000000ffu);
                                       context.fillRect({0, 0, b.width, b.height});
                                       rig.table->draw(context);
                                   });
}
} // namespace

namespace
{
// Adds nothing to SupportFolderTest but a suite name of its own.
class MidiAssignDefaults : public prefs_test::SupportFolderTest
{
};

TEST_F(MidiAssignDefaults, MakeDefaultStoresTheRemoteControlsControllerNames)
{
    TableRig rig;
    std::vector<View_ButtonAction*> actions;
    rig.table->getActions(actions);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions.front()->getName(), "Control A/B make default");
    const std::vector<AM_Name32>& names = midiCCChoiceListConst();
    // Must be an ASSERT: names[7] and names[74] are read below, and a shorter list has to stop the
    // test first.
    ASSERT_GT(names.size(), 75u);
    // The ASSERT inside leaves just this lambda. A missing parameter is recorded as a failure, but
    // the test itself runs on.
    const auto set = [&](const char* name, float value)
    {
        const AM_ParamInfo* p = rig.vi.findParameter("PCore", name);
        ASSERT_NE(p, nullptr) << name;
        rig.vi.view_setParameter(p->ParamID, &value);
    };
    set("CtrlA", 7);
    set("CtrlB", 74);
    set("CtrlC", 500); // past the list: stores nothing
    TestLogCapture capture;
    actions.front()->trigger(nullptr);
    EXPECT_EQ(rig.vm.getPreference("AudioPrefs", "Control A Default", 0).value_or("<none>"),
              names[7].text.data());
    EXPECT_EQ(rig.vm.getPreference("AudioPrefs", "Control B Default", 0).value_or("<none>"),
              names[74].text.data());
    EXPECT_EQ(rig.vm.getPreference("AudioPrefs", "Control C Default", 0).value_or("<none>"), "<none>");
    // One trigger handles all the controls and logs once, not once per control.
    EXPECT_EQ(capture.countContaining("AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction:executeAction"),
              1);
}
} // namespace
