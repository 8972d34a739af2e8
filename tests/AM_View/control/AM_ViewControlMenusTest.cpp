/*
 * Builds small view trees over a table of test parameters and checks the context menus a control
 * offers, the commands behind them and a few related queries. A rig joins the parameter table, the
 * view manager, a root and one four-port control; a test connects parameters to ports, then looks
 * at the menu in one of two forms. Items a control adds directly land in the view manager's flat
 * popup table, opened by beginPopupMenu and emptied by clearMenu. AM_Menu::Menu objects are
 * inspected first, then laid into that table by build, after which dispatch runs an action by its
 * id.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "AM_View/TableInterfaceRig.h"
#include "tests/AM_View/MenuActions.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ViewGraphics.h"

namespace
{
// Parameters of every sort a context menu treats differently.
class MenuInterface : public TableInterface
{
public:
    // Parameter indices as addParameter returns them, counted from 0 in the order of the calls
    // below, so destination is 6. Tests use them to connect ports and as indices into values.
    std::int32_t learnable, learnable2, locked, block, displayOnly, selector, destination;

    // Without metas the table has neither meta parameters nor their slots.
    explicit MenuInterface(bool metas = true)
    {
        learnable = addParameter("Cutoff", kParamKind_Float, 0.0f, 1.0f, kParam_ModTarget);
        learnable2 = addParameter("Resonance", kParamKind_Float, 0.0f, 1.0f, 0);
        locked = addParameter("Drive", kParamKind_Float, 0.0f, 1.0f, kParam_Locked);
        block = addParameter("Table", kParamKind_Complex, 0.0f, 4.0f, 0);
        displayOnly = addParameter("Level", kParamKind_Float, 0.0f, 1.0f, kParam_DisplayOnly);
        selector = addParameter("Source", kParamKind_Int, 0.0f, 7.0f, kParam_ModSourceSelector);
        // Float plus kParam_ModTarget is the pair the assign menu asks for; learnable has it too,
        // while learnable2 lacks the flag and selector is an Int.
        destination = addParameter("Amount", kParamKind_Float, 0.0f, 1.0f, kParam_ModTarget);
        // Two meta parameters with two assignment slots each.
        addModule("PCore");
        if (metas)
        {
            addParameter("Macro One", kParamKind_XYAxis, 0.0f, 1.0f, 0);
            addParameter("Macro Two", kParamKind_XYAxis, 0.0f, 1.0f, 0);
            // A slot holds the index of the assigned parameter as a float. The order here makes
            // metaSlots[0] the first slot of Macro One and metaSlots[3] the second slot of Macro
            // Two.
            for (const char* slot : {"MT11", "MT12", "MT21", "MT22"})
                metaSlots.push_back(addParameter(slot, kParamKind_Float, -1.0f, 65535.0f, 0));
        }
        finishTable();
    }
    std::vector<std::int32_t> metaSlots;
};

using FourPorts = PortsControl<4>;

struct MenuRig
{
    // Declared before viewMan, which takes its address: members are constructed in this order and
    // destroyed in reverse, so the table exists for the whole life of the view manager.
    MenuInterface vi;
    AM_ViewMan viewMan{&vi, nullptr};
    AM_ViewControl* root = nullptr;
    FourPorts* control = nullptr;

    explicit MenuRig(bool metas = true) : vi(metas)
    {
        // Root and control are handed over to the view manager and the root; the rig keeps plain
        // pointers and does not delete them.
        root = new AM_ViewControl(&viewMan, {0, 0, 400, 300});
        viewMan.addControl(root, 0);
        control = new FourPorts(&viewMan, {10, 10, 40, 40});
        control->setName("Knob");
        root->addChildControl(control, 0xFFFFFFFFu, false);
    }
    // Connects port i to parameters[i]; -1 leaves a port empty.
    void connect(const std::vector<std::int32_t>& parameters)
    {
        std::int32_t port = 0;
        for (std::int32_t p : parameters)
        {
            if (p >= 0) vi.connect(control->getPort(port), p, true);
            // Counts for -1 as well, so {learnable, -1, learnable2} puts learnable2 on port 2.
            ++port;
        }
    }
    // The flat entries of the control's learn menu as "text@parent cmd flags".
    std::vector<std::string> learnMenu()
    {
        // The popup is opened before the control adds its items, and clearMenu at the end leaves
        // the table empty for another call.
        viewMan.beginPopupMenu(control, {0, 0}, 0);
        control->addMidiLearnItems(0);
        std::vector<std::string> lines;
        // Menu entries are numbered from 1, hence the inclusive upper bound.
        for (std::int32_t i = 1; i <= viewMan.getMenuItemCount(); ++i)
        {
            const AM_MenuEntry* e = viewMan.getMenuEntry(i);
            char flags[16];
            // Flags are printed in hex without the sub-menu bits, as the parent number is already
            // in the line. An unchecked Lock gives 20000 and a checked Locked 60000, so 40000 is
            // the check mark.
            std::snprintf(flags, sizeof flags, "%x", e->flags & ~AM_MenuEntry::kSubMenuMask);
            lines.push_back(std::string(e->text) + "@" + std::to_string(e->parentMenu()) + " " + std::to_string(e->id) +
                            " " + flags);
        }
        viewMan.clearMenu();
        return lines;
    }
};

const std::string kWheel = "MouseWheel is rastered@0 65570 20000";
} // namespace

TEST(ControlContextMenu, LearnLockAndWheelEntriesFollowThePortParameters)
{
    // One port layout and the lines it must give, in menu order; an empty list means that no entry
    // is added.
    struct Case
    {
        const char* what;
        // A function rather than a list, because the indices exist only once the rig of the case
        // has built its table. The lambdas capture nothing and so convert to this pointer type.
        std::vector<std::int32_t> (*ports)(const MenuInterface&);
        std::vector<std::string> expected;
    };
    // One learnable parameter puts learn and unlearn straight into the menu. With two, both become
    // sub-menus with ids 1 and 2, and the parameters name the entries inside. The port sits in the
    // upper 16 bits of the command: port 2 with command 31 gives 2 * 65536 + 31 = 131103, and with
    // 32 it gives 131104.
    const Case cases[] = {
        {"a locked learnable parameter",
         [](const MenuInterface& v) { return std::vector<std::int32_t>{v.locked}; },
         {"Locked@0 33 60000", "-@0 0 80000", "MidiLearn@0 31 0", "MidiUnLearn@0 32 0", "-@0 0 80000", kWheel}},
        {"no learnable parameter: no wheel entry",
         [](const MenuInterface& v) { return std::vector<std::int32_t>{v.block}; },
         {"Lock@0 33 20000"}},
        {"neither lockable nor learnable",
         [](const MenuInterface& v) { return std::vector<std::int32_t>{v.displayOnly}; },
         {}},
        {"two learnable parameters at ports 0 and 2",
         [](const MenuInterface& v) { return std::vector<std::int32_t>{v.learnable, -1, v.learnable2}; },
         {"Lock@0 33 20000", "-@0 0 80000", "MidiLearn@0 1 10000", "MidiUnLearn@0 2 10000", "Cutoff@1 31 0",
          "Cutoff@2 32 0", "Resonance@1 131103 0", "Resonance@2 131104 0", "-@0 0 80000", kWheel}},
    };
    for (const Case& c : cases)
    {
        MenuRig rig;
        rig.connect(c.ports(rig.vi));
        EXPECT_EQ(rig.learnMenu(), c.expected) << c.what;
    }
}

// The same locked parameter gives a six-line menu in the test above; here the extra pane takes
// away the learn, unlearn, separator and wheel entries.
TEST(ControlContextMenu, ALearnPaneInTheEditorLeavesOnlyTheLockEntry)
{
    MenuRig rig;
    rig.vi.connect(rig.control->getPort(0), rig.vi.locked, true);
    auto* pane = new AM_ViewControl(&rig.viewMan, {0, 100, 50, 50});
    // The pane is a plain AM_ViewControl, so its name is what marks it as the learn pane.
    pane->setName("MidiLearnPane");
    rig.root->addChildControl(pane, 0xFFFFFFFFu, false);
    EXPECT_EQ(rig.learnMenu(), (std::vector<std::string>{"Locked@0 33 60000"}));
}

// Covers the toggle in both directions: the command path sets kParam_Locked, then the action of a
// menu object clears it again.
TEST(ControlContextMenu, TheLockCommandLocksAndTheMenuObjectOffersUnlock)
{
    MenuRig rig;
    rig.vi.connect(rig.control->getPort(0), rig.vi.learnable, true);
    TestLogCapture log;
    AM_MenuEntry lockEntry;
    lockEntry.id = AM_ViewControl::kCmdLock;
    lockEntry.flags = 0; // an unchecked "Lock"
    EXPECT_TRUE(rig.control->executeMenuCommand({0, 0}, 0, 1, lockEntry));
    EXPECT_TRUE(rig.vi.parameter(rig.vi.learnable).flags & kParam_Locked);
    // Port 0 holds Cutoff, so port 1 is the first one without a parameter.
    EXPECT_EQ(TestLogCapture::countEqual("Port 1 empty"), 1);
    EXPECT_EQ(TestLogCapture::countEqual("LOCKING Cutoff"), 1);

    // Built after the lock command, so the entry reflects the new state: checked and titled
    // Locked.
    AM_Menu::Menu menu(&rig.viewMan);
    EXPECT_TRUE(rig.control->addMidiLearnMenuEntries(menu));
    ASSERT_FALSE(menu.empty());
    auto* locked = dynamic_cast<AM_Menu::Action*>(menu.getItems().front().get());
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->getText(), "Locked");
    EXPECT_TRUE(locked->isChecked());
    std::int32_t counter = 0;
    rig.viewMan.beginPopupMenu(nullptr, {0, 0}, 0);
    // dispatch works on ids, so the menu is laid into the popup table before the id is used.
    menu.build(rig.viewMan, 0, 37, counter);
    menu.dispatch(locked->getId());
    EXPECT_FALSE(rig.vi.parameter(rig.vi.learnable).flags & kParam_Locked);
    rig.viewMan.clearMenu();
}

// Ports 0 to 2 hold a Float with the target flag, a Float without it and an Int selector, so one
// sub-menu is expected.
TEST(ControlContextMenu, AContinuousAssignablePortOffersEveryMetaParameterCheckedWhereAssigned)
{
    MenuRig rig;
    rig.connect({rig.vi.destination, rig.vi.learnable2, rig.vi.selector});
    // Puts index 6 into the second slot of Macro Two, which must check Macro Two and leave Macro
    // One unchecked.
    rig.vi.values[static_cast<std::size_t>(rig.vi.metaSlots[3])] = static_cast<float>(rig.vi.destination); // MT22

    AM_Menu::Menu menu(&rig.viewMan);
    rig.control->addAssignMenuItems(menu);
    ASSERT_EQ(menu.size(), 1u) << "only the continuous port with the assignable flag";
    auto* sub = dynamic_cast<AM_Menu::Menu*>(menu.getItems().front().get());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getText(), "assign to");
    ASSERT_EQ(sub->size(), 2u);
    auto* one = dynamic_cast<AM_Menu::Action*>(sub->getItems()[0].get());
    auto* two = dynamic_cast<AM_Menu::Action*>(sub->getItems()[1].get());
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->getText(), "Macro One");
    EXPECT_EQ(two->getText(), "Macro Two");
    EXPECT_TRUE(one->getFlags() & AM_Menu::Action::kCheckable);
    EXPECT_FALSE(one->isChecked());
    EXPECT_TRUE(two->isChecked());

    std::int32_t counter = 0;
    rig.viewMan.beginPopupMenu(nullptr, {0, 0}, 0);
    menu.build(rig.viewMan, 0, 37, counter);
    // MT11 and MT12 are both free at this point, so the choice writes 6.0 into MT11.
    menu.dispatch(one->getId());
    rig.viewMan.clearMenu();
    EXPECT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.metaSlots[0])], static_cast<float>(rig.vi.destination))
        << "the first free slot of the first meta parameter";
}

// An editor without meta parameters offers no "assign to" sub-menu: it would be empty.
TEST(ControlContextMenu, WithoutMetaParametersThereIsNoAssignSubMenu)
{
    MenuRig rig(false);
    // Both parameters carry the target flag and would qualify, so the empty menu comes from the
    // lack of meta parameters alone.
    rig.connect({rig.vi.destination, rig.vi.learnable});
    AM_Menu::Menu menu(&rig.viewMan);
    rig.control->addAssignMenuItems(menu);
    EXPECT_TRUE(menu.empty());
}

TEST(ControlContextMenu, AssigningAMetaParameterToAMissingOrEmptyPortLogsAndChangesNothing)
{
    MenuRig rig;
    rig.connect({rig.vi.learnable});
    // Snapshot of the whole table, so that a write to any parameter or slot would show.
    const std::vector<float> before = rig.vi.values;
    TestLogCapture log;
    // Port indices run from 0 to 3: index 4 lies outside, while port 1 exists but has no
    // parameter. The two failures have different log texts.
    EXPECT_FALSE(rig.control->assignMetaParameter(4, 0));
    EXPECT_FALSE(rig.control->assignMetaParameter(1, 0));
    EXPECT_EQ(TestLogCapture::countEqual("AssignMeta Parameter Port exceeded"), 1);
    EXPECT_EQ(TestLogCapture::countEqual("AssignMeta Parameter Port empty"), 1);
    EXPECT_EQ(rig.vi.values, before);
}

TEST(ControlContextMenu, TheGraphicChooserListsEveryFolderSorted)
{
    AM_ViewMan vm;
    auto* knob = new ViewGraphics::SolidGraphic(&vm, "knob", 0xffffffffu);
    // The path number selects the folder; 2 is the one found below as "Controls".
    knob->setPath(2);
    auto* loose = new ViewGraphics::SolidGraphic(&vm, "loose", 0xffffffffu); // folder 0: not listed
    vm.addGraphic(knob);
    vm.addGraphic(loose);
    AM_Menu::Menu menu(&vm);
    // Starts at a graphic other than the expected one, so the callback has to run for the last
    // check to pass.
    AM_Graphic* chosen = loose;
    AM_ViewControl::addItemListMenu(nullptr, menu, [&](AM_Graphic* g) { chosen = g; }, knob, true);

    std::vector<std::string> titles;
    for (const auto& item : menu.getItems())
        titles.push_back(item->getText());
    // The "none" entry plus 17 folders, listed even though the test files just one graphic into
    // one of them.
    ASSERT_EQ(titles.size(), 18u);
    EXPECT_EQ(titles.front(), "none");
    // "none" stays in front whatever the sorting, so the order check starts at the second title.
    std::vector<std::string> folders(titles.begin() + 1, titles.end());
    EXPECT_TRUE(std::is_sorted(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    auto* controls = dynamic_cast<AM_Menu::Menu*>(
        std::find_if(menu.getItems().begin(), menu.getItems().end(), [](const auto& i) { return i->getText() == "Controls"; })
            ->get());
    ASSERT_NE(controls, nullptr);
    ASSERT_EQ(controls->size(), 1u);
    auto* knobAction = dynamic_cast<AM_Menu::Action*>(controls->getItems().front().get());
    EXPECT_TRUE(knobAction->isChecked()) << "the current graphic";

    std::int32_t counter = 0;
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    menu.build(vm, 0, 37, counter);
    menu.dispatch(knobAction->getId());
    EXPECT_EQ(chosen, knob);
    vm.clearMenu();
}

// Port order decides: the same two parameters refuse a source when the destination sits on port 0
// and take it when the selector does.
TEST(ControlModulationQueries, SourcesGoToSelectorsAndDestinationsAnswerDestinationQueries)
{
    MenuRig rig;
    // The list is created on demand; source index 3 lies within its 8 entries and within the
    // selector's range 0 to 7.
    if (rig.vi.getModulatorCount() == 0) rig.vi.createModulatorList();
    ASSERT_EQ(rig.vi.getModulatorCount(), 8);
    const std::int32_t source = 3;

    // A destination-only parameter first: the drop is refused with a log line.
    rig.connect({rig.vi.destination, rig.vi.selector});
    {
        TestLogCapture log;
        rig.control->setModulationSource(0, "LFO 1", &source);
        EXPECT_EQ(TestLogCapture::countEqual("Knob doesn't know how to actually handle LFO 1"), 1);
    }
    EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.selector)], 0.0f);
    EXPECT_TRUE(rig.control->acceptsModulationDestination(1, nullptr, &source));
    EXPECT_FALSE(rig.control->acceptsModulationDestination(0, nullptr, &source)) << "kind 0 is a source selection";
    // Compares addresses: the query hands back the table's own record, not a copy.
    EXPECT_EQ(rig.control->getModulationDestination(1, nullptr, nullptr), &rig.vi.parameter(rig.vi.destination));
    EXPECT_TRUE(rig.control->getMappedValue(0, nullptr, &source));

    MenuRig selectorFirst;
    selectorFirst.connect({selectorFirst.vi.selector, selectorFirst.vi.destination});
    if (selectorFirst.vi.getModulatorCount() == 0) selectorFirst.vi.createModulatorList();
    selectorFirst.control->setModulationSource(0, nullptr, &source);
    EXPECT_FLOAT_EQ(selectorFirst.vi.values[static_cast<std::size_t>(selectorFirst.vi.selector)], 3.0f);
    // The change is committed first, so that it forms a finished step for undo to take back.
    selectorFirst.viewMan.commitUndo();
    selectorFirst.viewMan.undo();
    EXPECT_FLOAT_EQ(selectorFirst.vi.values[static_cast<std::size_t>(selectorFirst.vi.selector)], 0.0f)
        << "the source change is undoable";
}

TEST(ControlSmallServices, BoundsTextAndRackSearch)
{
    // Positions are rounded to the nearest whole number, 10.4 to 10 and 20.6 to 21.
    EXPECT_EQ(AM_ViewControl::formatBoundsText(10.4f, 20.6f, 30, 40), "x/y 10/21 w/h 30x40");
    MenuRig rig;
    EXPECT_EQ(rig.control->findParentRack(), nullptr) << "the root has no type";
    std::vector<AM_ViewControl*> found;
    // "Knob" is the control's name, not its type, so a search by type finds nothing.
    rig.root->collectControlsOfType("Knob", found);
    EXPECT_TRUE(found.empty());
}

namespace
{
// The actions of a menu model's sub-menu by title, as "text" or "text*" when checked.
std::vector<std::string> subMenuActions(const AM_Menu::Menu& menu, const std::string& title)
{
    // Stays empty both when no sub-menu has the title and when that sub-menu has no actions.
    // Sub-menus that share the title are joined into one list.
    std::vector<std::string> lines;
    for (const auto& item : menu.getItems())
    {
        const auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get());
        if (!sub || sub->getText() != title) continue;
        for (const auto& entry : sub->getItems())
        {
            const auto* a = dynamic_cast<const AM_Menu::Action*>(entry.get());
            if (a) lines.push_back(a->getText() + (a->isChecked() ? "*" : ""));
        }
    }
    return lines;
}

// Lays the menu into the popup table and runs the action as a choice would.
void choose(AM_ViewMan& vm, AM_Menu::Menu& menu, AM_Menu::Action* action)
{
    // ASSERT_NE returns from choose, not from the calling test, which goes on with the failure
    // recorded.
    ASSERT_NE(action, nullptr);
    std::int32_t counter = 0;
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    menu.build(vm, 0, 37, counter);
    EXPECT_TRUE(menu.dispatch(action->getId()));
    vm.clearMenu();
}

struct ConverterRig : MenuRig
{
    // Registration fills the registrar that converterNames reads; the plain MenuRig leaves this
    // step out.
    ConverterRig() { viewMan.registerControlTypesAndColours(); }
    std::vector<std::string> converterNames()
    {
        // Keeps the registrar's order, since tests pick converters by position and expect the
        // menus to list them alike.
        std::vector<std::string> names;
        for (const AM_ValueToString::Converter* c : viewMan.getRegistrar()->listConverters())
            names.push_back(c->name());
        return names;
    }
};
} // namespace

TEST(ControlContextMenu, ValueToStringGivesAPortWithoutConverterTheGenericOneAndChoosingSetsPortZero)
{
    ConverterRig rig;
    const std::vector<std::string> names = rig.converterNames();
    ASSERT_GE(names.size(), 3u);
    ASSERT_EQ(names.front(), "generic");
    ASSERT_EQ(rig.control->getPort(0)->converter, nullptr);

    AM_Menu::Menu menu(&rig.viewMan);
    // Building the menu changes the port: it had no converter and holds "generic" afterwards,
    // before anything is chosen.
    AM_ViewControl::addValueToStringMenuItem(rig.control, menu);
    std::vector<std::string> expected = names;
    expected.front() += "*";
    EXPECT_EQ(subMenuActions(menu, "Value To String"), expected) << "every converter in registration order";
    EXPECT_EQ(rig.control->getPort(0)->converter, rig.viewMan.findConverter("generic"));

    choose(rig.viewMan, menu, findMenuAction(menu, names[2]));
    EXPECT_EQ(rig.control->getPort(0)->converter, rig.viewMan.findConverter(names[2].c_str()));

    AM_Menu::Menu again(&rig.viewMan);
    AM_ViewControl::addValueToStringMenuItem(rig.control, again);
    const std::vector<std::string> shown = subMenuActions(again, "Value To String");
    ASSERT_EQ(shown.size(), names.size());
    EXPECT_EQ(shown[2], names[2] + "*");
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const std::string& s) { return s.back() == '*'; }), 1);
}

TEST(ControlContextMenu, ControlTypeMenuListsNoneAndTheConvertersInTheFlatTable)
{
    // Without a converter the check mark belongs to "None", with one it belongs to that converter.
    for (const bool withConverter : {false, true})
    {
        ConverterRig rig;
        const std::vector<std::string> names = rig.converterNames();
        const AM_ValueToString::Converter* current = withConverter ? rig.viewMan.findConverter(names[1].c_str()) : nullptr;
        rig.control->getPort(0)->converter = current;
        std::string title = "Value Text";
        rig.viewMan.beginPopupMenu(rig.control, {0, 0}, 0);
        AM_ViewControl::addControlTypeMenu(rig.control, title.c_str(), 77);
        title = "changed"; // the title is copied

        // Entry 1 is the sub-menu and entry 2 is "None", so the converters begin at entry 3.
        ASSERT_EQ(rig.viewMan.getMenuItemCount(), static_cast<std::int32_t>(names.size()) + 2) << withConverter;
        const AM_MenuEntry* sub = rig.viewMan.getMenuEntry(1);
        EXPECT_STREQ(sub->text, "Value Text");
        EXPECT_TRUE(sub->flags & AM_MenuEntry::kSubMenu);
        const AM_MenuEntry* none = rig.viewMan.getMenuEntry(2);
        EXPECT_STREQ(none->text, "None");
        EXPECT_EQ(none->id, 77);
        EXPECT_EQ(none->flags & ~AM_MenuEntry::kSubMenuMask, withConverter ? 0x120000u : 0x160000u);
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            const AM_MenuEntry* e = rig.viewMan.getMenuEntry(static_cast<std::int32_t>(i) + 3);
            EXPECT_EQ(e->text, names[i]);
            EXPECT_EQ(e->parentMenu(), sub->id);
            // The converters share one command id, so the payload tells which one was chosen;
            // "None" uses the id passed by the caller instead.
            EXPECT_EQ(e->id, 65552);
            EXPECT_EQ(e->payload, rig.viewMan.findConverter(names[i].c_str()));
            EXPECT_EQ((e->flags & AM_Menu::Action::kChecked) != 0, e->payload == current) << names[i];
        }
        rig.viewMan.clearMenu();
    }
}

TEST(ControlContextMenu, AttachPaneListsLiveLayeredPanesAndStoresTheChoice)
{
    MenuRig rig;
    auto addPane = [&rig](const char* name, std::int32_t layers) {
        auto* pane = new AM_View_Pane(&rig.viewMan, {0, 0, 100, 100});
        pane->setName(name);
        // Starts at 1 because a new pane counts as having one layer: a request for 3 adds two.
        for (std::int32_t i = 1; i < layers; ++i)
            pane->addLayer();
        rig.root->addChildControl(pane, 0xFFFFFFFFu, false);
        return pane;
    };
    AM_View_Pane* pages = addPane("Pages", 3);
    addPane("Single", 1);
    AM_View_Pane* tabs = addPane("Tabs", 2);
    AM_View_Pane* leaving = addPane("Leaving", 2);
    // A pane being disposed is left out of the list, though it has two layers like Tabs.
    leaving->setDisposing(true, false);
    AM_View_Pane* self = addPane("Self", 2);

    // Passed by reference and written when an action runs, so it is declared before the menu that
    // refers to it. Its initial value puts the check mark on Tabs.
    AM_View_Pane* attached = tabs;
    AM_Menu::Menu menu(&rig.viewMan);
    AM_ViewControl::addAttachPaneMenuItem(self, menu, attached);
    EXPECT_EQ(subMenuActions(menu, "Attach Pane"), (std::vector<std::string>{"Pages", "Tabs*"}));

    choose(rig.viewMan, menu, findMenuAction(menu, "Pages"));
    EXPECT_EQ(attached, pages);
}

TEST(GuiActionMenu, ListsTheNamedActionsWithTheirRecords)
{
    // Held by reference, because the payloads checked below must point at the very records of this
    // list.
    const auto& actions = AM_ViewMan::getGuiActions();
    ASSERT_EQ(actions.size(), 25u);
    EXPECT_EQ(actions[2].code, 0x756E646Fu) << "'undo', first character highest";
    EXPECT_STREQ(actions[0].name, "next preset");
    EXPECT_STREQ(actions[23].name, "preset browser - show search");
    EXPECT_STREQ(actions[24].name, "submit to ostra");

    AM_ViewMan vm;
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    const std::int32_t sub = vm.addSubMenu(0, "Actions", nullptr, false);
    vm.addGuiActionsToMenu(sub, 0x10005);
    // One sub-menu entry and 25 actions; the first action is therefore entry 2.
    ASSERT_EQ(vm.getMenuItemCount(), 26);
    for (std::size_t i = 0; i < actions.size(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(static_cast<std::int32_t>(i) + 2);
        EXPECT_STREQ(e->text, actions[i].name);
        EXPECT_EQ(e->parentMenu(), sub);
        EXPECT_EQ(e->id, 0x10005);
        EXPECT_EQ(e->payload, &actions[i]);
    }
    vm.clearMenu();
}
