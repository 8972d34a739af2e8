/*
 * Checks the context menus, lock and learn commands, and modulation queries that a control derives
 * from the parameters on its ports. MenuInterface supplies the parameters, and MenuRig puts a
 * four-port control under a root in a view manager. A test connects parameters to ports first and
 * then asks the control for entries or runs a command, because the answers depend on which port
 * holds what. Results are read from entry texts, parameter flags and values, and log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

#include "AM_View/AM_Menu.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "TableInterfaceRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ViewGraphics.h"

namespace
{
// Parameters of every sort a context menu treats differently.
class MenuInterface : public TableInterface
{
public:
    // Indexes returned by addParameter; tests use them to connect ports and to look up flags and
    // values.
    std::int32_t learnable, learnable2, locked, block, displayOnly, selector, destination;

    MenuInterface()
    {
        learnable = addParameter("Cutoff", kParamKind_Float, 0.0f, 1.0f, kParam_ModTarget);
        learnable2 = addParameter("Resonance", kParamKind_Float, 0.0f, 1.0f, 0);
        locked = addParameter("Drive", kParamKind_Float, 0.0f, 1.0f, kParam_Locked);
        block = addParameter("Table", kParamKind_Complex, 0.0f, 4.0f, 0);
        displayOnly = addParameter("Level", kParamKind_Float, 0.0f, 1.0f, kParam_DisplayOnly);
        selector = addParameter("Source", kParamKind_Int, 0.0f, 7.0f, kParam_ModSourceSelector);
        destination = addParameter("Amount", kParamKind_Float, 0.0f, 1.0f, kParam_ModTarget);
        finishTable();
    }
};

using FourPorts = PortsControl<4>;

struct MenuRig
{
    // The view manager receives the address of vi, so vi has to be declared first: members are
    // built in this order and destroyed in reverse.
    MenuInterface vi;
    AM_ViewMan viewMan{&vi, nullptr};
    AM_ViewControl* root = nullptr;
    FourPorts* control = nullptr;

    MenuRig()
    {
        root = new AM_ViewControl(&viewMan, {0, 0, 400, 300});
        viewMan.addControl(root, 0);
        control = new FourPorts(&viewMan, {10, 10, 40, 40});
        // The name is part of the log line expected when a dropped modulation source is refused.
        control->setName("Knob");
        root->addChildControl(control, 0xFFFFFFFFu, false);
    }
    // Connects port i to parameters[i]; -1 leaves a port empty.
    void connect(const std::vector<std::int32_t>& parameters)
    {
        // The port number advances for empty places too, so {a, -1, b} fills ports 0 and 2 and
        // leaves port 1 free.
        std::int32_t port = 0;
        for (std::int32_t p : parameters)
        {
            if (p >= 0) vi.connect(control->getPort(port), p, true);
            ++port;
        }
    }
    // The flat entries of the control's learn menu as "text@parent cmd flags".
    std::vector<std::string> learnMenu()
    {
        // Opens a menu, lets the control's parameters add their entries, and copies them to text
        // before clearMenu empties it again. Entries are counted from 1.
        viewMan.beginMenu(control, {0, 0}, 0);
        std::vector<AM_ParamInfo*> parameters = control->collectMenuParameters();
        AM_ViewControl::addMidiLearnMenuItems(0, viewMan, parameters.data(), static_cast<std::int32_t>(parameters.size()));
        std::vector<std::string> lines;
        for (std::int32_t i = 1; i <= viewMan.getMenuItemCount(); ++i)
        {
            const AM_MenuEntry* e = viewMan.getMenuEntry(i);
            char flags[16];
            // The submenu bits are masked out because the parent is already printed after the @;
            // what remains is printed in hexadecimal.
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
    struct Case
    {
        const char* what;
        // A function instead of a list, since the parameter indexes are known only once a rig has
        // built its interface.
        std::vector<std::int32_t> (*ports)(const MenuInterface&);
        std::vector<std::string> expected;
    };
    // One learnable parameter gets direct learn entries; two turn them into submenus 1 and 2, each
    // listing both names. Port 0 keeps the plain ids 31 and 32, while port 2 has 2 * 65536 + 31 =
    // 131103 and 131104. A locked parameter changes the text to "Locked" and adds 0x40000 to the
    // flags, 20000 becoming 60000.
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
        // A new rig for each row, so no connection from the row before can add entries.
        MenuRig rig;
        rig.connect(c.ports(rig.vi));
        EXPECT_EQ(rig.learnMenu(), c.expected) << c.what;
    }
}

TEST(ControlContextMenu, ALearnPaneInTheEditorLeavesOnlyTheLockEntry)
{
    MenuRig rig;
    rig.vi.connect(rig.control->getPort(0), rig.vi.locked, true);
    auto* pane = new AM_ViewControl(&rig.viewMan, {0, 100, 50, 50});
    // The pane is recognised by this name within the same root. The locked parameter alone gave
    // six entries in the table above; with the pane present, learn, unlearn, wheel and separators
    // all go.
    pane->setName("MidiLearnPane");
    rig.root->addChildControl(pane, 0xFFFFFFFFu, false);
    EXPECT_EQ(rig.learnMenu(), (std::vector<std::string>{"Locked@0 33 60000"}));
}

TEST(ControlContextMenu, TheLockCommandLocksAndTheMenuObjectOffersUnlock)
{
    MenuRig rig;
    rig.vi.connect(rig.control->getPort(0), rig.vi.learnable, true);
    TestLogCapture log;
    // The entry is filled in by hand as if picked from the menu. Its unchecked state asks for
    // locking, so the parameter must end up with the locked flag.
    AM_MenuEntry lockEntry;
    lockEntry.id = AM_ViewControl::kCmdLock;
    lockEntry.flags = 0; // an unchecked "Lock"
    EXPECT_TRUE(rig.control->executeMenuCommand({0, 0}, 0, 1, lockEntry));
    EXPECT_TRUE(rig.vi.parameter(rig.vi.learnable).flags & kParam_Locked);
    EXPECT_EQ(TestLogCapture::countEqual("Port 1 empty"), 1);
    EXPECT_EQ(TestLogCapture::countEqual("LOCKING Cutoff"), 1);

    // This menu is made after the command ran, so its first action already shows the locked state.
    AM_Menu::Menu menu(&rig.viewMan);
    std::vector<AM_ParamInfo*> parameters = rig.control->collectMenuParameters();
    AM_ViewControl::addMidiLearnActions(menu, rig.viewMan, rig.control, parameters.data(),
                                        static_cast<std::int32_t>(parameters.size()));
    ASSERT_FALSE(menu.empty());
    auto* locked = dynamic_cast<AM_Menu::Action*>(menu.getItems().front().get());
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->getText(), "Locked");
    EXPECT_TRUE(locked->isChecked());
    std::int32_t counter = 0;
    rig.viewMan.beginMenu(nullptr, {0, 0}, 0);
    menu.build(rig.viewMan, 0, 37, counter);
    // The id is read after build has run, and dispatch uses it to find the action. Running the
    // checked action clears the flag, which closes the round from lock to unlock.
    menu.dispatch(locked->getId());
    EXPECT_FALSE(rig.vi.parameter(rig.vi.learnable).flags & kParam_Locked);
    rig.viewMan.clearMenu();
}

TEST(ControlContextMenu, TheGraphicChooserListsEveryFolderSorted)
{
    AM_ViewMan vm;
    auto* knob = new ViewGraphics::SolidGraphic(&vm, "knob", 0xffffffffu);
    // Path 2 files this graphic under "Controls", the folder examined further down.
    knob->setPath(2);
    auto* loose = new ViewGraphics::SolidGraphic(&vm, "loose", 0xffffffffu); // folder 0: not listed
    vm.addGraphic(knob);
    vm.addGraphic(loose);
    AM_Menu::Menu menu(&vm);
    // Starts at the other graphic, so finding knob here at the end proves that the callback ran.
    AM_Graphic* chosen = loose;
    AM_ViewControl::addItemListMenu(nullptr, menu, [&](AM_Graphic* g) { chosen = g; }, knob, true);

    std::vector<std::string> titles;
    for (const auto& item : menu.getItems())
        titles.push_back(item->getText());
    // One "none" entry plus 17 folders. "none" stays in front and is left out of the order check,
    // which ignores case.
    ASSERT_EQ(titles.size(), 18u);
    EXPECT_EQ(titles.front(), "none");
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
    vm.beginMenu(nullptr, {0, 0}, 0);
    menu.build(vm, 0, 37, counter);
    menu.dispatch(knobAction->getId());
    EXPECT_EQ(chosen, knob);
    vm.clearMenu();
}

TEST(ControlModulationQueries, SourcesGoToSelectorsAndDestinationsAnswerDestinationQueries)
{
    MenuRig rig;
    // The list is created only when there is none yet; either way it must hold 8 modulators, which
    // makes source 3 a valid index and fits the selector's range of 0 to 7.
    if (rig.vi.getModulatorCount() == 0) rig.vi.createModulatorList();
    ASSERT_EQ(rig.vi.getModulatorCount(), 8);
    const std::int32_t source = 3;

    // A destination-only parameter first: the drop is refused with a log line.
    rig.connect({rig.vi.destination, rig.vi.selector});
    {
        TestLogCapture log;
        // Port 0 holds a destination, and it decides the outcome: the selector waiting at port 1
        // is not used instead, and its value stays 0.
        rig.control->setModulationSource(0, "LFO 1", &source);
        EXPECT_EQ(TestLogCapture::countEqual("Knob doesn't know how to actually handle LFO 1"), 1);
    }
    EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.selector)], 0.0f);
    // The same destination does answer a query of kind 1, and getModulationDestination returns
    // that very parameter rather than the selector.
    EXPECT_TRUE(rig.control->acceptsModulationDestination(1, nullptr, &source));
    EXPECT_FALSE(rig.control->acceptsModulationDestination(0, nullptr, &source)) << "kind 0 is a source selection";
    EXPECT_EQ(rig.control->getModulationDestination(1, nullptr, nullptr), &rig.vi.parameter(rig.vi.destination));
    EXPECT_TRUE(rig.control->getMappedValue(0, nullptr, &source));

    MenuRig selectorFirst;
    selectorFirst.connect({selectorFirst.vi.selector, selectorFirst.vi.destination});
    if (selectorFirst.vi.getModulatorCount() == 0) selectorFirst.vi.createModulatorList();
    // With the selector at port 0 the drop succeeds, and the source index 3 itself becomes the
    // parameter value.
    selectorFirst.control->setModulationSource(0, nullptr, &source);
    EXPECT_FLOAT_EQ(selectorFirst.vi.values[static_cast<std::size_t>(selectorFirst.vi.selector)], 3.0f);
    // The change is committed first, then undone as one step, taking the selector from 3 back to
    // 0.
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
    // "Knob" is the control's name, not its type, so a search by type must come back empty.
    rig.root->collectControlsOfType("Knob", found);
    EXPECT_TRUE(found.empty());
}
