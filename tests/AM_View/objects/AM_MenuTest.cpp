/*
 * Checks the menu model, a tree of Menu and Action objects, and the flat entry table that the view
 * manager fills from it. Most tests build a Menu or add entries by hand, then read the table from
 * entry 1 up to getMenuItemCount. Choices travel back the other way: the popup calls
 * finishPopupMenu with a table index, the view manager finds the action behind it, and its
 * callback runs before the close callback's result is checked. Further tests look up menu
 * definitions by name and send controls the messages that ask them for entries. Tests that fill
 * the table directly call beginPopupMenu first.
 */
#include "AM_View/objects/AM_Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/ControlTreeRig.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ViewGraphics.h"

namespace
{
using AM_Menu::Action;
using AM_Menu::Menu;

// A view manager whose popup picks the entry a test names, as a user would: by the
// entry's text, or nothing at all.
class PickingViewMan : public AM_ViewMan
{
public:
    std::string pick;
    std::uint32_t shownMode = 0;
    std::vector<std::string> shownTexts; // the entries the popup would show, in table order

    // Answers at once instead of waiting for a user: it notes what would be visible under mode and
    // calls finishPopupMenu before it returns. That is why the tests can check callbacks and
    // closing right after showMenu.
    void showPopupMenu(std::uint32_t mode) override
    {
        shownMode = mode;
        shownTexts.clear();
        // Index 0 stands for no choice, which cannot clash with an entry because the walk starts
        // at 1.
        std::int32_t chosen = 0;
        for (std::int32_t i = 1; i <= getMenuItemCount(); ++i)
        {
            const AM_MenuEntry* e = getMenuEntry(i);
            // An entry hidden under this mode can be neither listed nor picked, so a test cannot
            // choose an alternative without passing the control key.
            if (!e->isShownWith(mode)) continue;
            shownTexts.push_back(e->isSeparator() ? "-" : e->text);
            // If several visible entries share the text, the last one wins.
            if (!pick.empty() && pick == e->text && !e->isSeparator()) chosen = i;
        }
        // Needed even when nothing was picked: the close callback gets its false through this
        // call, and without it the menu would stay open, as it does with the base class.
        finishPopupMenu(chosen);
    }
};

// The texts of the table's entries 1..count, "-" for separators.
std::vector<std::string> tableTexts(const AM_ViewMan& vm)
{
    std::vector<std::string> texts;
    // The count is inclusive: with 5 items the valid indexes are 1 to 5, not 0 to 4.
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        texts.push_back(e->isSeparator() ? "-" : e->text);
    }
    return texts;
}

// Reads the model and not the table, so a separator appears as its empty text here, while
// tableTexts gives "-".
std::vector<std::string> itemTexts(const Menu& menu)
{
    std::vector<std::string> texts;
    for (const auto& item : menu.getItems())
        texts.push_back(item->getText());
    return texts;
}
} // namespace

// An id holds the action's running number in the high 16 bits and the command code, 37, in the low
// ones. Inner is the second action met, so its id is (1 << 16) | 37 = 65573. A sub-menu uses up no
// action number; More gets sub-menu number 1, which Inner then carries as its parent.
TEST(MenuModel, BuildNumbersActionsDepthFirstWithTheCommandCode)
{
    AM_ViewMan vm;
    Menu menu(&vm);
    menu.addAction("First", true, [] {});
    Menu* sub = menu.newSubMenu("More", true);
    sub->addAction("Inner", true, [] {});
    Action* last = menu.addAction("Last", true, [] {});
    // The alternative takes a table entry of its own directly behind its primary, with the next
    // action number, 3. So four items in the tree give five entries.
    last->setAlternative(std::make_unique<Action>(&vm, "Last (all)", true, nullptr, [] {}));

    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    // One counter runs through all the items. Restarting it for each item would hand out the same
    // ids again, and find could no longer tell the actions apart.
    std::int32_t counter = 0;
    for (const auto& item : menu.getItems())
        item->build(vm, 0, AM_ViewMan::kMenuObjectCommand, counter);

    ASSERT_EQ(vm.getMenuItemCount(), 5);
    const struct
    {
        const char* text;
        std::int32_t id;
        std::int32_t parent;
    } expected[] = {{"First", (0 << 16) | 37, 0},
                    {"More", 1, 0},
                    {"Inner", (1 << 16) | 37, 1},
                    {"Last", (2 << 16) | 37, 0},
                    {"Last (all)", (3 << 16) | 37, 0}};
    for (std::int32_t i = 0; i < 5; ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i + 1);
        EXPECT_STREQ(e->text, expected[i].text) << i;
        EXPECT_EQ(e->id, expected[i].id) << i;
        EXPECT_EQ(e->parentMenu(), expected[i].parent) << i;
    }
    EXPECT_TRUE(vm.getMenuEntry(2)->flags & AM_MenuEntry::kSubMenu);
    // find also looks at alternatives, which are not items of the menu themselves. Id 0 matches
    // nothing, since even the first action has 37 in its low half.
    EXPECT_EQ(menu.find((3 << 16) | 37), last->getAlternative());
    EXPECT_EQ(menu.find(0), nullptr);
}

// The mark starts ticked, so the first dispatch turns it off and the callback sees false; the
// second turns it on again and the callback sees true.
TEST(MenuModel, ChoosingRunsTheCallbackAfterTheCheckMarkToggles)
{
    AM_ViewMan vm;
    Menu menu(&vm);
    std::vector<bool> seen;
    // Declared ahead of the lambda, which captures it by reference and reads it only on dispatch,
    // when addAction has long filled it in.
    Action* a = nullptr;
    a = menu.addAction("Toggle", true, [&] { seen.push_back(a->isChecked()); });
    a->setChecked(true);
    std::int32_t counter = 0;
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    // Has to come before dispatch: building is what gives the action the id that dispatch looks
    // for.
    menu.build(vm, 0, 37, counter);

    EXPECT_TRUE(menu.dispatch(a->getId()));
    EXPECT_TRUE(menu.dispatch(a->getId()));
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    a->setChecked(false);
    EXPECT_TRUE(a->getFlags() & Action::kCheckable) << "unchecking keeps the action checkable";
    EXPECT_FALSE(menu.dispatch(12345)) << "an id no action carries is not handled";
}

TEST(MenuModel, CloseCallbackHearsWhetherAnItemHandledTheChoice)
{
    PickingViewMan vm;
    std::vector<bool> closes;
    std::int32_t runs = 0;
    // Makes a new menu for each showing, because showMenu empties the one it is given.
    auto makeMenu = [&] {
        Menu m(&vm);
        m.addAction("Go", true, [&] { ++runs; });
        m.setCloseCallback([&](bool handled) { closes.push_back(handled); });
        return m;
    };
    // pick is still empty for this showing, so the popup finishes with index 0, no action runs and
    // the close callback hears false.
    Menu dismissed = makeMenu();
    vm.showMenu(dismissed, 0);
    vm.pick = "Go";
    Menu chosen = makeMenu();
    vm.showMenu(chosen, 0);

    EXPECT_EQ(closes, (std::vector<bool>{false, true}));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(chosen.empty()) << "the view manager took the items over";
    // Finishing the popup also closes the menu and lets go of the main menu, so nothing of either
    // showing is left behind.
    EXPECT_FALSE(vm.isMenuOpen());
    EXPECT_EQ(vm.getMainMenu(), nullptr);
}

// A primary and its alternative share one place in the popup, so two rows show in either mode.
// Both are in the table, and isShownWith decides between them by the mode handed on from showMenu.
TEST(MenuModel, AlternativesShowOnlyWithControlHeldAndRunTheirOwnCallback)
{
    PickingViewMan vm;
    std::string ran;
    auto makeMenu = [&] {
        Menu m(&vm);
        Action* primary = m.addAction("Reset", true, [&] { ran = "primary"; });
        primary->setAlternative(std::make_unique<Action>(&vm, "Reset all", true, nullptr, [&] { ran = "alternative"; }));
        m.addAction("Other", true, [] {});
        return m;
    };
    Menu plain = makeMenu();
    // Nothing is picked here; the showing only records which rows are visible without the key.
    vm.showMenu(plain, 0);
    EXPECT_EQ(vm.shownTexts, (std::vector<std::string>{"Reset", "Other"}));

    vm.pick = "Reset all";
    Menu withControl = makeMenu();
    vm.showMenu(withControl, AM_MenuEntry::kControlKey);
    EXPECT_EQ(vm.shownTexts, (std::vector<std::string>{"Reset all", "Other"}));
    EXPECT_EQ(ran, "alternative");
}

// Alternatives do not nest. Attaching one clears its kHasAlternative, sets kIsAlternative and
// marks the primary with kHasAlternative. The checks compare the whole flag word, so a stray extra
// bit would fail them too.
TEST(MenuModel, AnAlternativeThatHadItsOwnLosesIt)
{
    // Null for the view manager and the callbacks is enough, as these actions are neither built
    // nor dispatched.
    Action primary(nullptr, "a", true, nullptr, nullptr);
    auto alt = std::make_unique<Action>(nullptr, "b", true, nullptr, nullptr);
    alt->setHasAlternative(true);
    Action* attached = primary.setAlternative(std::move(alt));
    EXPECT_EQ(attached->getFlags(), Action::kIsAlternative);
    EXPECT_EQ(primary.getFlags(), Action::kHasAlternative);
}

// Alpha, ALPHA and alpha compare as equal and keep the order they were added in, so the sort has
// to be stable. The separator goes by its empty text and comes first, and the sub-menu Zed is
// placed by its title among the actions.
TEST(MenuModel, SortIgnoresCaseKeepsEqualTextsInOrderAndReachesSubMenus)
{
    Menu menu;
    menu.addAction("beta", true, nullptr);
    menu.addAction("Alpha", true, nullptr);
    menu.addAction("ALPHA", true, nullptr);
    menu.addSeparator();
    menu.addAction("alpha", true, nullptr);
    Menu* sub = menu.newSubMenu("Zed", true);
    sub->addAction("b", true, nullptr);
    sub->addAction("a", true, nullptr);

    menu.sort(true);
    EXPECT_EQ(itemTexts(menu), (std::vector<std::string>{"", "Alpha", "ALPHA", "alpha", "beta", "Zed"}));
    EXPECT_EQ(itemTexts(*sub), (std::vector<std::string>{"a", "b"}));
}

TEST(MenuModel, MovingAMenuTakesItsItemsAndLeavesTheOtherEmpty)
{
    Menu source(nullptr, "Title", true);
    source.addAction("one", true, nullptr);
    source.addSeparator();
    Menu target;
    target.addAction("zero", true, nullptr);
    // The moved items go behind those already there and keep their order, separator included. The
    // title of source does not come along.
    target.appendItemsOf(source);
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(itemTexts(target), (std::vector<std::string>{"zero", "one", ""}));

    Menu holder;
    // The menu is moved into a new one that holder keeps, so sub and not target is the one to use
    // from here on. Its three items are zero, one and the separator.
    Menu* sub = holder.addSubMenu(std::move(target));
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(sub->size(), 3u);
}

// Seven additions leave five entries. The first separator has nothing before it and goes, and so
// does the second of the pair between A and B. The last one follows an ordinary action, whatever
// its title, and stays.
TEST(PopupTable, LeadingAndDoubledSeparatorsVanishAndATrailingOneStays)
{
    AM_ViewMan vm;
    Menu menu(&vm);
    menu.addSeparator();
    menu.addAction("A", true, nullptr);
    menu.addSeparator();
    menu.addSeparator();
    menu.addAction("B", true, nullptr);
    menu.addAction("-", true, nullptr);
    menu.addSeparator();
    vm.showMenu(menu, 0);
    EXPECT_EQ(tableTexts(vm), (std::vector<std::string>{"A", "-", "B", "-", "-"}))
        << "an action titled - counts as a line but not as a separator for the dropping rule";
    EXPECT_TRUE(vm.isMenuOpen()) << "the base shows nothing and leaves the menu open";
    // No finishPopupMenu call ends this showing, so the test clears the menu itself.
    vm.clearMenu();
}

// The warnings go into the log: a host's console shows nothing of the editor.
TEST(PopupTable, TheEntryPastTheLastOverwritesItWithAWarning)
{
    AM_ViewMan vm;
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    TestLogCapture log;
    testing::internal::CaptureStdout();
    // Fills indexes 1 to kMaxMenuEntries - 1. Entry 0 is not handed out, so this is exactly as
    // many as fit without a warning.
    for (std::int32_t i = 1; i < AM_ViewMan::kMaxMenuEntries; ++i)
        vm.addPopupItem(0, i, "item", nullptr, 0, nullptr);
    const std::int32_t quiet = TestLogCapture::countContaining("WARNING");
    const std::int32_t index = vm.addPopupItem(0, 99999, "extra", nullptr, 0, nullptr);
    // A sub-menu entry falls under the same limit: it replaces "extra" in the last place and
    // causes the second warning, yet still gets a proper sub-menu number, 1.
    const std::int32_t sub = vm.addSubMenu(0, "late", nullptr, false);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(quiet, 0);
    EXPECT_EQ(index, AM_ViewMan::kMaxMenuEntries - 1);
    EXPECT_EQ(TestLogCapture::countEqual("WARNING: more than max MenuItems! (16384)"), 2);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(sub, 1);
    EXPECT_STREQ(vm.getMenuEntry(AM_ViewMan::kMaxMenuEntries - 1)->text, "late");
    // The neighbour keeps its own id, which shows that only the last place is overwritten.
    EXPECT_EQ(vm.getMenuEntry(AM_ViewMan::kMaxMenuEntries - 2)->id, AM_ViewMan::kMaxMenuEntries - 2);
    vm.clearMenu();
}

// Sub-menu numbers run from 1 to 255. The 256th call gets 255 again and logs the one warning, so
// entries added under that number would share a parent.
TEST(PopupTable, SubMenuNumbersStopAtTheLastWithAWarningAndCopiedTitlesAreCut)
{
    AM_ViewMan vm;
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    TestLogCapture log;
    testing::internal::CaptureStdout();
    std::int32_t last = 0;
    for (std::int32_t i = 0; i < 256; ++i)
        last = vm.addSubMenu(0, "sub", nullptr, false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(last, 255);
    EXPECT_EQ(TestLogCapture::countEqual("WARNING: more than max SubMenus!"), 1);
    EXPECT_EQ(printed, "");

    std::string longText(100, 'x');
    // kOwnedText makes the table copy the text into the entry, where 63 of the 100 characters fit.
    const std::int32_t index = vm.addPopupItem(0, 1, longText.c_str(), nullptr, AM_MenuEntry::kOwnedText, nullptr);
    longText.assign(100, 'y'); // the table keeps its own copy
    EXPECT_EQ(std::string(vm.getMenuEntry(index)->text), std::string(63, 'x'));
    vm.clearMenu();
    EXPECT_EQ(vm.getMenuEntry(1), nullptr) << "nothing of a cleared menu is reachable beyond entry 0";
}

namespace
{
// A control that records the menu commands it receives.
struct CommandControl : control_rig::SlotControl
{
    // Borrowed from the test, which reads it after sending the commands.
    std::vector<std::int32_t>* log;
    bool answer = true;
    CommandControl(AM_ViewMan* vm, const AM_Rect& r, std::vector<std::int32_t>* l)
        : SlotControl(vm, r, control_rig::kKnobColours, 2), log(l)
    {
    }
    bool executeMenuCommand(const vec2&, std::int32_t kind, std::int32_t, const AM_MenuEntry& entry) override
    {
        // Adds the two values so that one number shows both arrived: id 5 with kind 100 is logged
        // as 105.
        log->push_back(entry.id + kind);
        return answer;
    }
};
} // namespace

// An entry normally goes to the control that owns the menu, so 105 appears only in logA. With
// kAllSelected it goes to each selected control, so 107 appears in both logs.
TEST(PopupTable, CommandsReachTheOwnerOrTheWholeSelection)
{
    control_rig::ControlTree tree;
    std::vector<std::int32_t> logA, logB;
    auto* a = tree.add<CommandControl>(tree.root, {0, 0, 20, 20}, &logA);
    auto* b = tree.add<CommandControl>(tree.root, {30, 0, 20, 20}, &logB);
    a->setFlags(a->getFlags() | AM_ViewControl::kSelected);
    b->setFlags(b->getFlags() | AM_ViewControl::kSelected);
    tree.viewMan.updateSelection(nullptr, false);

    AM_MenuEntry own;
    own.id = 5;
    AM_MenuEntry shared;
    shared.id = 7;
    shared.flags = AM_MenuEntry::kAllSelected;
    EXPECT_TRUE(tree.viewMan.menuCommand(a, {0, 0}, 100, 1, own));
    EXPECT_TRUE(tree.viewMan.menuCommand(a, {0, 0}, 100, 2, shared));
    EXPECT_EQ(logA, (std::vector<std::int32_t>{105, 107}));
    EXPECT_EQ(logB, (std::vector<std::int32_t>{107}));
    EXPECT_FALSE(tree.viewMan.menuCommand(nullptr, {0, 0}, 0, 1, own)) << "no menu object and no owner";
}

// The folder sub-menus come first, then the graphics by name, each under the sub-menu of its
// folder: 2 goes to Controls and 3 to Panes. Folder 30 gets no sub-menu, so "far" lands at the top
// level like "loose" from folder 0.
TEST(PopupTable, GraphicsAreListedByFolderSortedWithoutRegardToCase)
{
    AM_ViewMan vm;
    struct G
    {
        const char* name;
        std::int32_t folder;
    } graphics[] = {{"knob b", 2}, {"Knob A", 2}, {"loose", 0}, {"pane", 3}, {"far", 30}};
    for (const G& g : graphics)
    {
        auto* graphic = new ViewGraphics::SolidGraphic(&vm, g.name, 0xffffffffu);
        graphic->setPath(g.folder);
        vm.addGraphic(graphic);
    }
    auto* hidden = new ViewGraphics::SolidGraphic(&vm, "not editable", 0xffffffffu);
    // Without this flag the graphic is left out of the menu, which is why its name is missing from
    // the expected lines.
    hidden->clearFlags(AM_GuiObject::kFlagEditable);
    vm.addGraphic(hidden);

    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    vm.addGraphicsToMenu(0, 50);
    std::vector<std::string> lines;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        lines.push_back(std::string(e->text) + "@" + std::to_string(e->parentMenu()) +
                        ((e->flags & AM_MenuEntry::kSubMenu) ? " sub " + std::to_string(e->id) : ""));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Controls@0 sub 1", "Panes@0 sub 2", "far@0", "Knob A@1", "knob b@1",
                                               "loose@0", "pane@2"}));
    // The 50 passed to addGraphicsToMenu comes back as the id of Knob A, although "far" is listed
    // before it.
    EXPECT_EQ(vm.getMenuEntry(4)->id, 50);
    vm.clearMenu();
}

TEST(MenuDefinitions, TheProductsMenuWinsOverTheSharedOne)
{
    // The lists are shared by the whole process, so they are reset here and again at the end to
    // keep other tests unaffected.
    AM_NamedValueLists::resetForTesting();
    AM_NamedValueLists::add({"ModulationMenu", "", {{0, "LFO 1"}, {1, "LFO 2"}, {-1, "-"}, {2, "Filter Env"}}});
    AM_NamedValueLists::add({"ModulationMenu", "Other", {{0, "Wheel"}}});
    // "Nobody" has no menu of its own, so the definition with the empty product name answers.
    // "Other" has one and gets that instead.
    const AM_Menu::MenuDefinition* shared = AM_Menu::findModulationMenu("ModulationMenu", "Nobody");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->entries.size(), 4u);
    EXPECT_EQ(AM_Menu::findModulationMenu("ModulationMenu", "Other")->entries[0].name, "Wheel");
    EXPECT_EQ(AM_Menu::findModulationMenu("NoSuchMenu", ""), nullptr);

    // The typed letters need not stand together and their case does not count: "LO2" finds LFO 2
    // across the F. When several names fit, as for "l", the first in the list wins. Empty input
    // finds nothing.
    const struct
    {
        const char* typed;
        const char* found;
    } cases[] = {{"lf", "LFO 1"}, {"l", "LFO 1"}, {"fe", "Filter Env"}, {"LO2", "LFO 2"}, {"x", nullptr}, {"", nullptr}};
    for (const auto& c : cases)
    {
        const AM_Menu::MenuDefinitionEntry* e = AM_Menu::findClosestSourceName(*shared, c.typed);
        // Handled apart because a null found must not be compared with a name.
        if (!c.found)
            EXPECT_EQ(e, nullptr) << c.typed;
        else
        {
            ASSERT_NE(e, nullptr) << c.typed;
            EXPECT_EQ(e->name, c.found) << c.typed;
        }
    }
    AM_NamedValueLists::resetForTesting();
}

namespace
{
// A pane-like control: a container with the given number of layers.
struct LayeredPane : AM_ViewControl
{
    // The layer count decides which menu queries the control answers: with 2 layers it offers
    // itself for both container messages, with 1 only for kMsg_MenuContainer.
    LayeredPane(AM_ViewMan* vm, const AM_Rect& r, std::uint8_t layers) : AM_ViewControl(vm, r)
    {
        container = true;
        numLayers = layers;
    }
};

const std::int32_t kFloatKind[] = {1};
// Amount accepts one kind, the 1 in kFloatKind. Label has a count of 0 and no list, so it matches
// no listener.
const AM_ViewPortDefinition kFloatPorts[] = {{0, "Amount", 1, kFloatKind}, {1, "Label", 0, nullptr}};

// A control whose ports accept float parameters, and one that listens for them.
struct FloatPorts : AM_ViewControl
{
    FloatPorts(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 2, kFloatPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
};
struct FloatListener : AM_ViewControl
{
    FloatListener(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        // Declares just the first entry of kFloatPorts, this time as something to listen for,
        // which makes 1 the only kind it takes.
        declareResources(0, 0, nullptr, 1, kFloatPorts, 0, nullptr, 0, nullptr, false);
    }
};
} // namespace

TEST(EditMenuQueries, ControlsAddTheirOwnEntriesWhenTheyQualify)
{
    control_rig::ControlTree tree;
    auto* layered = tree.add<LayeredPane>(tree.root, {0, 0, 50, 50}, std::uint8_t{2});
    layered->setName("Layered");
    auto* flat = tree.add<LayeredPane>(tree.root, {60, 0, 50, 50}, std::uint8_t{1});
    flat->setName("Flat");
    auto* target = tree.add<FloatPorts>(tree.root, {0, 60, 20, 20});
    target->setName("_Target");
    auto* plainName = tree.add<FloatPorts>(tree.root, {30, 60, 20, 20});
    plainName->setName("Plain");
    auto* listener = tree.add<FloatListener>(tree.root, {60, 60, 20, 20});
    AM_ViewMan& vm = tree.viewMan;

    // Writes each entry as text@parent id, with a tick noted behind it, so "Layered@3 16 checked"
    // is a ticked entry with id 16 under sub-menu 3.
    auto entries = [&vm] {
        std::vector<std::string> lines;
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        {
            const AM_MenuEntry* e = vm.getMenuEntry(i);
            lines.push_back(std::string(e->text) + "@" + std::to_string(e->parentMenu()) + " " + std::to_string(e->id) +
                            ((e->flags & AM_Menu::Action::kChecked) ? " checked" : ""));
        }
        return lines;
    };

    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    // The 3 is the parent menu, and the control passed last is the one to tick. Flat has a single
    // layer and adds nothing.
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(layered), static_cast<AM_ViewControl*>(flat)})
        c->receiveMessage(nullptr, kMsg_MenuLayeredContainer, 3, layered);
    // Being a container is enough for this message, so both add an entry under 4; with null passed
    // last, neither is ticked.
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(layered), static_cast<AM_ViewControl*>(flat)})
        c->receiveMessage(nullptr, kMsg_MenuContainer, 4, nullptr);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Layered@3 16 checked", "Layered@4 16", "Flat@4 16"}));
    vm.clearMenu();

    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    // This message takes the parent menu through a pointer. _Target goes in under 7 as sub-menu 1,
    // and its port Amount hangs under that 1.
    std::int32_t parentMenu = 7;
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(target), static_cast<AM_ViewControl*>(plainName)})
        c->receiveMessage(listener, kMsg_MenuListenerTargets, 0, &parentMenu);
    EXPECT_EQ(entries(), (std::vector<std::string>{"_Target@7 1", "Amount@1 24"}))
        << "only controls named with a leading underscore offer ports, and only ports of a listened kind";
    // The entry carries the target's own port object, so whoever handles the choice needs no
    // lookup by name.
    EXPECT_EQ(vm.getMenuEntry(2)->payload, target->getPort(0));
    vm.clearMenu();
}
