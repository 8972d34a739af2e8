// The appearance switch and its menu: the current skin and scale ticked, a scale step
// stored in the plug-in state and applied, antialiasing switched back and forth.

#include "AM_View/Controls/buttons/AM_View_GSwitch.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_AppearanceMenu.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/TempFolder.h"
#include "tests/AM_View/MenuActions.h"

namespace
{
// A small parameter table with one module and two parameters. addParameter returns the index of
// GScale, kept in scale so that tests can read the stored step from values.
struct SwitchTestInterface : TableInterface
{
    std::int32_t scale = -1;
    SwitchTestInterface()
    {
        addModule("PCore");
        addParameter("GFile", 0x604, 0.0f, 64.0f, 0);
        // The range covers the stored steps the tests use: -5 for 50% up to 10 for 200%.
        scale = addParameter("GScale", kParamKind_Int, -5.0f, 10.0f, 0);
        finishTable();
    }
};

// Declaration order matters: vm takes the address of vi, so vi must be built first and destroyed
// last. gswitch is a plain pointer into the control tree and dangles once another skin replaces
// that tree.
struct SwitchRig
{
    SwitchTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    TempFolder folder;
    AM_View_GSwitch* gswitch = nullptr;

    SwitchRig()
    {
        // The control class is provided and the types are registered before loadSetup, because the
        // skin file asks for the control by its type name.
        AM_View_GSwitch::provideControlClass();
        vm.registerControlTypesAndColours();
        AM_ProcessDescription d = describeTestProduct("GSwitch Test");
        vm.setPluginDescription(d);
        // Two skins, the second one shown.
        for (const char* name : {"Light", "Dark"})
        {
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before loadSetup reads the file.
            std::ofstream(folder.file(std::string(name) + ".txt"))
                << "CONTROL type='GSwitch' name='Switch' bounds='0 0 16 16' parent='root'\n";
            // Light is added first and so has skin index 0, which the skin-choosing tests compare
            // with currentSkin.
            vm.addTheme(std::filesystem::path(folder.file(std::string(name) + ".txt")).wstring(), name, 1,
                        false);
        }
        vm.loadSetup(std::filesystem::path(folder.file("Dark.txt")).wstring(), 1, nullptr);
        // The cast gives null when the control is absent or has another type, so tests assert on
        // gswitch before they use it.
        gswitch = dynamic_cast<AM_View_GSwitch*>(findGuiObjectByName(vm.getRootControl(), "Switch"));
    }
};
} // namespace

TEST(AppearanceSwitch, TheMenuTicksTheCurrentSkinAndScale)
{
    SwitchRig rig;
    ASSERT_NE(rig.gswitch, nullptr);
    // A bound port holds a parameter index of 0 or more; the test with the bare table expects a
    // negative one.
    EXPECT_GE(rig.gswitch->getPort(AM_View_GSwitch::kScalePort)->parameter, 0) << "bound to the core module";
    // The scale is set directly on the view manager, so the tick has to come from its current
    // scale and not from a menu choice.
    rig.vm.setUserScale(1.2f, true);
    AM_Menu::Menu menu(&rig.vm);
    rig.gswitch->buildMenu(menu, false);
    ASSERT_NE(findMenuAction(menu, "Dark"), nullptr);
    EXPECT_TRUE(findMenuAction(menu, "Dark")->isChecked());
    EXPECT_FALSE(findMenuAction(menu, "Light")->isChecked());
    ASSERT_NE(findMenuAction(menu, "make default"), nullptr);
    std::int32_t ticked = 0;
    // The current skin is ticked as well, so the " x " in the text picks out the scale entries.
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get());
            a && a->isChecked() && a->getText().find(" x ") != std::string::npos)
        {
            ++ticked;
            // rfind with position 0 compares at the start of the text alone, which makes it a
            // starts-with test.
            EXPECT_EQ(a->getText().rfind("120%", 0), 0u) << a->getText();
        }
    // The check inside the loop never runs when nothing is ticked, so the count is needed to catch
    // a missing tick as well as a second one.
    EXPECT_EQ(ticked, 1);
}

// The stored value is (scale - 1) * 10: 150% gives 5 and 50% gives -5. Each case builds a new rig,
// so no step is carried over from the case before.
TEST(AppearanceSwitch, AScaleStepIsStoredAsTenthsFromFullSizeAndScalesTheEditor)
{
    const struct
    {
        const char* label;
        float stored;
        float scale;
    } cases[] = {{"150%", 5.0f, 1.5f}, {"100%", 0.0f, 1.0f}, {"50%", -5.0f, 0.5f}, {"200%", 10.0f, 2.0f}};
    for (const auto& c : cases)
    {
        SwitchRig rig;
        ASSERT_NE(rig.gswitch, nullptr);
        AM_Menu::Menu menu(&rig.vm);
        rig.gswitch->buildMenu(menu, true);
        AM_Menu::Action* entry = nullptr;
        // The label must stand at the very start, so "50% - " does not match the "150% - " entry.
        // The loop runs on after a match, so a later match would win.
        for (const auto& item : menu.getItems())
            if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get());
                a && a->getText().rfind(std::string(c.label) + " - ", 0) == 0)
                entry = a;
        ASSERT_NE(entry, nullptr) << c.label;
        // Dispatching the action with its own id stands in for the user choosing it.
        entry->dispatch(entry->getId());
        // Both effects are checked: the step written to the parameter table and the scale the view
        // manager now uses.
        EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.scale)], c.stored) << c.label;
        EXPECT_FLOAT_EQ(rig.vm.getUserScale(), c.scale) << c.label;
    }
}

// The menu is built anew in each pass, so its tick has to follow the setting as it is then. The
// first pass flips the start value, the second restores it, and the test holds whichever value it
// starts from.
TEST(AppearanceSwitch, TextAntialiasingTogglesBack)
{
    SwitchRig rig;
    const bool before = AM_AppearanceMenu::isTextAntialiasingOn(rig.vm);
    for (int i = 0; i < 2; ++i)
    {
        AM_Menu::Menu menu(&rig.vm);
        rig.gswitch->buildMenu(menu, false);
        AM_Menu::Action* entry = findMenuAction(menu, "Text Antialiasing");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->isChecked(), i == 0 ? before : !before);
        entry->dispatch(entry->getId());
        EXPECT_EQ(AM_AppearanceMenu::isTextAntialiasingOn(rig.vm), i == 0 ? !before : before);
    }
}

// The table has no module and no skin is added. The switch lives on the stack and is never put
// into a control tree, so buildMenu has to work without a parent.
TEST(AppearanceSwitch, WithoutSkinsOrTheCoreModuleTheMenuStillScales)
{
    TableInterface bare;
    bare.finishTable();
    AM_ViewMan vm{&bare, nullptr};
    AM_View_GSwitch gswitch(&vm, {0, 0, 16, 16});
    EXPECT_LT(gswitch.getPort(AM_View_GSwitch::kScalePort)->parameter, 0);
    AM_Menu::Menu menu(&vm);
    gswitch.buildMenu(menu, false);
    // This stops the test before front() is called on an empty list, which would be undefined.
    ASSERT_FALSE(menu.getItems().empty());
    EXPECT_EQ(menu.getItems().front()->getText().rfind("Display scale: ", 0), 0u)
        << "no skins, no make default";
    EXPECT_EQ(findMenuAction(menu, "make default"), nullptr);
    AM_Menu::Action* gamma = findMenuAction(menu, "dark");
    ASSERT_NE(gamma, nullptr);
    gamma->dispatch(gamma->getId());
    // The "dark" entry stands for gamma 3; "brighter" stands for 0 in the test of the command
    // table.
    EXPECT_EQ(vm.getGraphicsGamma(), 3);
}

TEST(AppearanceSwitch, ChoosingASkinStoresItsNameThenSwitchesTheWholeTree)
{
    SwitchRig rig;
    ASSERT_NE(rig.gswitch, nullptr);
    AM_Menu::Menu menu(&rig.vm);
    rig.gswitch->buildMenu(menu, false);
    AM_Menu::Action* light = findMenuAction(menu, "Light");
    ASSERT_NE(light, nullptr);
    // Loading the skin may already have written parameters, so the test compares with the count
    // taken just before the choice.
    const std::int32_t sets = rig.vi.sets;
    light->dispatch(light->getId()); // the switch that built the menu goes with the old skin
    EXPECT_EQ(rig.vi.sets, sets + 1) << "the skin's name went to the state";
    // Light was added first, so its index is 0.
    EXPECT_EQ(AM_AppearanceMenu::currentSkin(rig.vm), 0);
}

namespace
{
// The switch's menu as "label" lines, a tick as "*label", separators as "-", flattened in
// the order the popup table lists its entries (a submenu's title, then its entries).
void collectSwitchLines(const AM_Menu::Menu& menu, std::vector<std::string>& lines)
{
    // An item that is neither separator, action nor submenu adds no line.
    for (const auto& item : menu.getItems())
    {
        if (dynamic_cast<const AM_Menu::Separator*>(item.get()))
        {
            lines.emplace_back("-");
            continue;
        }
        if (auto* a = dynamic_cast<const AM_Menu::Action*>(item.get()))
            lines.push_back((a->isChecked() ? "*" : "") + a->getText());
        else if (auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get()))
        {
            lines.push_back(sub->getText());
            // Descending right after the title keeps the entries in depth-first order, which the
            // comparison with the flat popup table depends on.
            collectSwitchLines(*sub, lines);
        }
    }
}
} // namespace

TEST(AppearanceSwitch, ThePanesRightClickMenuShowsTheSameEntriesWithTwoSkins)
{
    SwitchRig rig;
    // Scale and gamma are set before either menu is built, so both have the same ticks to show.
    rig.vm.setUserScale(1.5f, true);
    rig.vm.setGraphicsGamma(3);
    AM_Menu::Menu menu(&rig.vm);
    ASSERT_NE(rig.gswitch, nullptr);
    rig.gswitch->buildMenu(menu, false);
    std::vector<std::string> fromSwitch;
    collectSwitchLines(menu, fromSwitch);

    auto* pane = new AM_View_Pane(&rig.vm, {0, 0, 40, 40});
    rig.vm.getRootControl()->addChildControl(pane, 0xFFFFFFFFu, false);
    // Clears the edit flag alone and keeps the pane's other flags, so the right click is handled
    // as in normal use.
    pane->setFlags(pane->getFlags() & ~AM_ViewControl::kEditMode);
    ASSERT_TRUE(pane->mouseDown({5, 5}, AM_Modifier::Secondary)) << "right click";
    std::vector<std::string> fromPane;
    // Popup entries are numbered from 1 up to and including the count; 0 is left to mean that
    // nothing was chosen.
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = rig.vm.getMenuEntry(i);
        ASSERT_NE(e, nullptr);
        // A std::string must not be built from a null pointer, so an entry without text becomes an
        // empty string.
        fromPane.push_back((e->flags & AM_Menu::Action::kChecked ? "*" : "") + std::string(e->text ? e->text : ""));
    }
    rig.vm.finishPopupMenu(0);
    EXPECT_EQ(fromPane, fromSwitch);
    // Two empty lists would also compare equal, so the size shows that there was a real menu to
    // compare.
    ASSERT_GT(fromSwitch.size(), 25u);
    EXPECT_EQ(fromSwitch.front(), "Light");
    EXPECT_EQ(fromSwitch.back(), "darker");

    // In the MIDI-learn editor the pane keeps the skins and the scale steps only.
    auto* learn = new AM_ViewControl(&rig.vm, {50, 0, 10, 10});
    // A plain control with this name is enough to shorten the menu; nothing on the pane itself
    // changes between the two clicks.
    learn->setName("MidiLearnPane");
    rig.vm.getRootControl()->addChildControl(learn, 0xFFFFFFFFu, false);
    ASSERT_TRUE(pane->mouseDown({5, 5}, AM_Modifier::Secondary));
    std::vector<std::string> learnLines;
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i); e && e->text) learnLines.emplace_back(e->text);
    rig.vm.finishPopupMenu(0);
    ASSERT_GE(learnLines.size(), 2u);
    EXPECT_EQ(learnLines[0], "Light");
    for (const char* absent : {"make default", "Text Antialiasing", "Gamma", "darker"})
        EXPECT_EQ(std::count(learnLines.begin(), learnLines.end(), absent), 0) << absent;
    // The 200% step closes the shortened list, so no gamma entry follows it.
    EXPECT_EQ(learnLines.back().find("200%"), 0u) << learnLines.back();
}

namespace
{
// Presses the switch and chooses the first entry of the popup table whose text starts with
// the label; the chosen entry's command word, -1 when there was none.
std::int32_t chooseSwitchTableEntry(SwitchRig& rig, const std::string& label, std::uint32_t modifiers = 0)
{
    rig.gswitch->mouseDown({4, 4}, modifiers);
    // EXPECT is used because the fatal ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(rig.vm.isMenuOpen()) << "the press showed no menu";
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i);
            e && e->text && std::string(e->text).rfind(label, 0) == 0)
        {
            // The word is copied before the choice is carried out, because e need not outlive the
            // open menu.
            const std::int32_t word = e->id;
            rig.vm.finishPopupMenu(i);
            return word;
        }
    // The menu is closed even when no entry matches, so that the next press does not meet an open
    // one.
    rig.vm.finishPopupMenu(0);
    ADD_FAILURE() << "no entry " << label;
    return -1;
}
} // namespace

// The press shows the popup table with the old command words, and the switch carries them
// out: a scale step is stored and applied, antialiasing toggles, a skin is stored and
// shown. The edit menu's scale-step and container commands leave the switch alone.
TEST(AppearanceSwitch, ThePressesTableCarriesTheOldCommandsOut)
{
    SwitchRig rig;
    ASSERT_NE(rig.gswitch, nullptr);
    // Edit mode is turned off from the root, so the press works the switch instead of editing it.
    rig.vm.getRootControl()->setEditMode(false);
    // The scale word carries its step above bit 16 and the command below; the other commands here
    // are compared as bare constants.
    EXPECT_EQ(chooseSwitchTableEntry(rig, "150% - "), (11 << 16) | AM_AppearanceMenu::kScaleCommand);
    EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.scale)], 5.0f);
    EXPECT_FLOAT_EQ(rig.vm.getUserScale(), 1.5f);
    const bool before = AM_AppearanceMenu::isTextAntialiasingOn(rig.vm);
    EXPECT_EQ(chooseSwitchTableEntry(rig, "Text Antialiasing"), AM_AppearanceMenu::kAntialiasingCommand);
    EXPECT_EQ(AM_AppearanceMenu::isTextAntialiasingOn(rig.vm), !before);
    EXPECT_EQ(chooseSwitchTableEntry(rig, "brighter"), AM_AppearanceMenu::kGammaCommand);
    EXPECT_EQ(rig.vm.getGraphicsGamma(), 0);

    AM_MenuEntry entry;
    entry.payload = &entry; // would be taken as a value converter or pane
    for (const std::int32_t word :
         {(1 << 16) | AM_AppearanceMenu::kScaleCommand, (1 << 16) | AM_ViewControl::kCmdChooseContainer})
    {
        entry.id = word;
        // The edit menu's words are answered with true but change nothing. The scale command that
        // worked through the popup must have no effect when it comes with this menu kind.
        EXPECT_TRUE(rig.gswitch->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, entry));
    }
    // Still the 1.5 from the first choice.
    EXPECT_FLOAT_EQ(rig.vm.getUserScale(), 1.5f);
    EXPECT_EQ(rig.gswitch->getPort(AM_View_GSwitch::kScalePort)->converter, nullptr);
    EXPECT_EQ(rig.gswitch->getPort(AM_View_GSwitch::kFilePort)->converter, nullptr);

    // Counted after the earlier commands, so that the skin's own write is the one measured.
    // rig.gswitch must not be used after the next choice.
    const std::int32_t sets = rig.vi.sets;
    // The switch goes with the old skin.
    EXPECT_EQ(chooseSwitchTableEntry(rig, "Light"), AM_AppearanceMenu::kSkinCommand);
    EXPECT_EQ(rig.vi.sets, sets + 1) << "the skin's name went to the state";
    EXPECT_EQ(AM_AppearanceMenu::currentSkin(rig.vm), 0);
}
