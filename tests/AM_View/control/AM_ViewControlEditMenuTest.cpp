/*
 * Drives the skin editor's edit menus and inspector rows through a real AM_ViewMan and checks what
 * they change in controls, rows and saved skins. A test builds a rig, opens a menu or presses a
 * row, finds the wanted entry by its text and hands its position to finishPopupMenu. Menus are
 * read back as a flat table in which entry 0 describes the menu itself and each later entry names
 * its parent menu, so the lookups start at 1. A menu has to stay open between finding an entry and
 * finishing it. The module selected for the parameter menus is static and outlives a rig, so the
 * tests that change it set it back to 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/FileText.h"
#include "support/LogCapture.h"
#include "support/ProvidedControlClass.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
const std::int32_t kFloats[] = {kParamKind_Float};
// A control takes the first `ports` of these, so that count may be at most 4. The names turn up as
// the sub-menu titles under "Parameters", and a port's position here is the number the menu ids
// carry: "Second" is port 1.
const AM_ViewPortDefinition kFloatPorts[] = {
    {0, "Value", 1, kFloats}, {1, "Second", 1, kFloats}, {2, "Third", 1, kFloats}, {3, "Fourth", 1, kFloats}};
// The position is the slot number, so "Face" is slot 0 and "Rim" slot 1. A control takes the first
// `colourSlots` names, which limits that count to 6.
const AM_Name32 kColourNames[] = {AM_Name32("Face"), AM_Name32("Rim"),  AM_Name32("Shadow"),
                                  AM_Name32("Glow"), AM_Name32("Ring"), AM_Name32("Text")};
const AM_Name32 kOneGraphic[] = {AM_Name32("Image")};

// A control with up to four float ports, two colour slots (up to six when asked) and a
// graphic slot; a container when asked.
class EditControl : public AM_ViewControl
{
public:
    EditControl(AM_ViewMan* vm, const AM_Rect& r, std::int32_t ports = 1, bool isContainer = false,
                std::int32_t colourSlots = 2)
        : AM_ViewControl(vm, r)
    {
        // The counts pick a leading part of the static tables above. With the defaults a control
        // has the port "Value", the colour slots "Face" and "Rim" and the graphic slot "Image".
        declareResources(0, ports, kFloatPorts, 0, nullptr, colourSlots, kColourNames, 1, kOneGraphic, false);
        // This flag decides whether the edit menu offers "create control".
        container = isContainer;
    }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    // The factory passes no further arguments, so a control made from the menu has one port, two
    // colour slots and is no container.
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new EditControl(vm, r); }
    // Fills the caller's array and answers how many records it used, so the array needs room for
    // at least two. The records point at the live members: a row that edits a property writes
    // straight into this control, and the pointers hold only as long as the control lives.
    std::int32_t describeProperties(AM_View_Property* records) override
    {
        // The last four numbers are the low end, the high end, the default and the step. The
        // member starts at 0.25 while the default is 0, so a reset to the default shows as a
        // change.
        records[0] =
            AM_View_Property{AM_View_Property::kFloat, "depth", nullptr, &depth, 0.0f, 1.0f, 0.0f, 0.01f};
        records[1] = AM_View_Property{
            AM_View_Property::kYesNo, "inverted", nullptr, &inverted, 0.0f, 1.0f, 0.0f, 0.0f};
        return 2;
    }
    float depth = 0.25f;
    bool inverted = false;
    // A labelled type: its controls get a name label placed by code 1.
    static inline AM_ControlTypeEntry record{"EditTestKnob",       30,      40, 0x0100,
                                             &EditControl::create, nullptr, 0,  6};
};

// A label that records what the inspector sends it.
class ProbeLabel : public AM_ViewControl
{
public:
    ProbeLabel(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) {}
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new ProbeLabel(vm, r); }
    // Message 108 brings the slot number in `argument` and the colour in `data`. The cast is
    // unchecked, so the sender must pass an AM_Colour or null; null comes when the control shown
    // has no such slot. The base class still gets the message, so recording it does not replace
    // the normal handling.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override
    {
        if (message == 108)
        {
            slot = argument;
            colour = static_cast<AM_Colour*>(data);
            ++shown;
        }
        return AM_ViewControl::receiveMessage(sender, message, argument, data);
    }
    // -1 and null mean that nothing has been sent yet, which differs from slot 0 with an empty
    // colour.
    std::int32_t slot = -1;
    AM_Colour* colour = nullptr;
    std::int32_t shown = 0;
    static inline AM_ControlTypeEntry record{"EditTestLabel", 60, 20, 0, &ProbeLabel::create, nullptr, 0, 0};
};

// An engine of `modules` modules ("M0" ...), each with two float parameters and a hidden one.
class ModulesInterface : public TableInterface
{
public:
    // Each module adds four parameters in a row, so parameter 4 * m is the first of module m:
    // index 4 is "P1a", 5 is "P1b", 6 is "P1hidden" and 7 is the "Steps" of module 1. Tests fetch
    // "P1a" with getParamInfo(4, false), so adding a parameter here moves that index.
    explicit ModulesInterface(std::int32_t modules)
    {
        for (std::int32_t m = 0; m < modules; ++m)
        {
            char name[32];
            std::snprintf(name, sizeof name, "M%d", m);
            // Module 0 is there without being added and shows in the menus as "FX", not "M0". With
            // two modules the list therefore reads "FX", "M1".
            if (m > 0) addModule(name);
            std::snprintf(name, sizeof name, "P%da", m);
            addParameter(name, kParamKind_Float, 0.0f, 1.0f, 0);
            std::snprintf(name, sizeof name, "P%db", m);
            addParameter(name, kParamKind_Float, 0.0f, 1.0f, 0);
            std::snprintf(name, sizeof name, "P%dhidden", m);
            // The internal flag keeps this one out of the parameter menus, and the integer below
            // is kept out because the test ports take floats. Both are here to show that the menus
            // leave them out.
            addParameter(name, kParamKind_Float, 0.0f, 1.0f, kParam_Internal);
            addParameter("Steps", kParamKind_Int, 0.0f, 8.0f, 0);
        }
        finishTable();
    }
};

// Holds copies, so rows can still be compared after the menu is closed or rebuilt. For a sub-menu
// `id` is the number its own entries carry as `parent`; for a plain entry it is the command.
// Entries at the top level have parent 0.
struct MenuRow
{
    std::string text;
    std::int32_t parent = 0;
    std::int32_t id = 0;
    std::uint32_t flags = 0;
    bool subMenu = false;
};

// The flat table as rows; row i is entry i.
std::vector<MenuRow> menuRows(const AM_ViewMan& vm)
{
    std::vector<MenuRow> rows;
    // The count leaves out entry 0, hence the <=: a menu with one item gives two rows. This is why
    // rows.size() - 1 is the position of the last entry.
    for (std::int32_t i = 0; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        // A null text becomes an empty string. The bits that belong to sub-menus are masked off
        // `flags` and kept as a yes/no, so what remains can be compared with the checked,
        // checkable and disabled bits.
        rows.push_back({e->text ? e->text : "", e->parentMenu(), e->id,
                        e->flags & ~AM_MenuEntry::kSubMenuMask, (e->flags & AM_MenuEntry::kSubMenu) != 0});
    }
    return rows;
}

// The number of the sub-menu titled `title` inside `parent`; -1 when none.
std::int32_t subMenu(const std::vector<MenuRow>& rows, std::int32_t parent, const std::string& title)
{
    // Title and direct parent must both match, because the same title occurs in several menus:
    // each port's sub-menu has its own "M1". The comparison is exact, case included, and the first
    // match wins.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].subMenu && rows[i].parent == parent && rows[i].text == title) return rows[i].id;
    return -1;
}

// The texts of the entries of a sub-menu, in order ("-" for separators).
std::vector<std::string> itemsOf(const std::vector<MenuRow>& rows, std::int32_t menu)
{
    std::vector<std::string> texts;
    // Titles of sub-menus are listed along with plain entries, but not what those sub-menus
    // contain. A number that no row has as its parent, such as the -1 of a failed lookup, gives an
    // empty list.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].parent == menu) texts.push_back(rows[i].text);
    return texts;
}

// Answers the entry's position in the whole table, which is what finishPopupMenu takes, not its
// command id; -1 when there is none. It reads the menu now held by the view manager and not a
// copy, so it must run before that menu is finished or rebuilt. Sub-menu titles are passed over,
// and menu 0 means the top level.
std::int32_t entryIndex(const AM_ViewMan& vm, std::int32_t menu, const std::string& text)
{
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        if (e->parentMenu() == menu && e->text && text == e->text && !(e->flags & AM_MenuEntry::kSubMenu))
            return i;
    }
    return -1;
}

// Opens the control's edit menu and picks the entry of that text in that sub-menu (by path).
void chooseIn(AM_ViewMan& vm, AM_ViewControl* c, const std::vector<std::string>& path, vec2 at = {0, 0})
{
    vm.openEditMenu(c, at);
    const std::vector<MenuRow> rows = menuRows(vm);
    std::int32_t menu = 0;
    // All but the last element are sub-menu titles: {"Parameters", "Third", "M1", "P1b"} goes down
    // three levels and then looks for the entry "P1b". A path of one element skips the loop and
    // searches the top level. The path must hold at least one element, since its last is read in
    // any case.
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        menu = subMenu(rows, menu, path[i]);
        // A failed ASSERT leaves this function only. The failure is recorded, nothing is chosen
        // and the calling test carries on, so a wrong path shows up here first and again in the
        // checks that follow.
        ASSERT_GT(menu, 0) << path[i];
    }
    const std::int32_t entry = entryIndex(vm, menu, path.back());
    ASSERT_GT(entry, 0) << path.back();
    vm.finishPopupMenu(entry);
}

// A view manager in edit mode with one 800 by 600 root control that the tests hang their controls
// on. The two test classes are provided to the registrar and then registered, each with its own
// size, so that the menus can list them and new controls of these types can be made.
struct EditRig
{
    explicit EditRig(std::int32_t modules = 2) : vi(modules)
    {
        AM_View_ControlsRegistrar::provideControlClass(&EditControl::record, sizeof(EditControl));
        AM_View_ControlsRegistrar::provideControlClass(&ProbeLabel::record, sizeof(ProbeLabel));
        viewMan.getRegistrar()->registerControlType(EditControl::record, sizeof(EditControl), 6);
        viewMan.getRegistrar()->registerControlType(ProbeLabel::record, sizeof(ProbeLabel), 0);
        root = new AM_ViewControl(&viewMan, {0, 0, 800, 600});
        viewMan.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        viewMan.setEditModeOn(true);
    }
    // Builds a control of class C, EditControl unless named otherwise, and passes the extra
    // arguments on after the view manager and the bounds. Children are appended, so the order of
    // the calls is the order of the siblings; the tests for stacking order and for Tab rest on
    // that.
    template <class C = EditControl, class... A>
    C* add(AM_ViewControl* parent, AM_Rect r, A... args)
    {
        auto* c = new C(&viewMan, r, args...);
        parent->addChildControl(c, 0xFFFFFFFFu, false);
        return c;
    }
    // Builds the control's edit menu and answers its rows; the menu stays open.
    std::vector<MenuRow> editMenu(AM_ViewControl* c, vec2 at = {0, 0})
    {
        viewMan.openEditMenu(c, at);
        return menuRows(viewMan);
    }
    void choose(AM_ViewControl* c, const std::vector<std::string>& path, vec2 at = {0, 0})
    {
        chooseIn(viewMan, c, path, at);
    }

    // The order of the members matters. The log comes first so that it catches what the others
    // print while they are built, and the engine comes before the view manager, which is given its
    // address. Destruction runs backwards, so the view manager goes before the engine it points
    // to.
    TestLogCapture log;
    ModulesInterface vi;
    AM_ViewMan viewMan{&vi, nullptr};
    AM_ViewControl* root = nullptr;
};
} // namespace

TEST(EditMenu, OffersCreateControlOnlyToContainersAndNothingButTheNameOutsideEditMode)
{
    EditRig rig;
    auto* plain = rig.add(rig.root, {10, 10, 30, 30});
    // The last argument makes this one a container; the two controls differ in nothing else that
    // the menu is checked for.
    auto* box = rig.add(rig.root, {50, 10, 100, 100}, 1, true);

    std::vector<MenuRow> rows = rig.editMenu(plain);
    EXPECT_EQ(rows[1].text, std::string(plain->getName())) << "the name comes first";
    EXPECT_EQ(rows[0].id, AM_ViewControl::kEditMenuKind);
    EXPECT_EQ(subMenu(rows, 0, "create control"), -1);
    EXPECT_GT(subMenu(rows, 0, "LayerMask"), 0);

    rows = rig.editMenu(box);
    const std::int32_t create = subMenu(rows, 0, "create control");
    ASSERT_GT(create, 0);
    // The test type belongs to "Other"; every group shows, in its fixed order.
    const std::vector<std::string> groups = {
        "Curves and Graphs", "Browsing", "Gird and Rack", "Layout", "Other", "UI Editor"};
    // Only the first six titles are compared, because further sub-menus such as "module" sit at
    // the same level.
    std::vector<std::string> titles;
    for (const MenuRow& r : rows)
        if (r.subMenu && r.parent == create) titles.push_back(r.text);
    for (std::size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(titles[i], groups[i]);
    const std::vector<std::string> other = itemsOf(rows, subMenu(rows, create, "Other"));
    EXPECT_NE(std::find(other.begin(), other.end(), "EditTestKnob"), other.end());
    const std::vector<std::string> modules = itemsOf(rows, subMenu(rows, create, "module"));
    EXPECT_EQ(modules, (std::vector<std::string>{"FX", "M1"}));

    rig.viewMan.setEditModeOn(false);
    rows = rig.editMenu(box);
    // The two rows are entry 0, which describes the menu, and the name.
    EXPECT_EQ(rows.size(), 2u) << "outside edit mode only the name";
}

TEST(EditMenu, ParameterMenusListModulesOrOneModuleAtATime)
{
    struct Case
    {
        const char* what;
        std::int32_t modules;
        std::int32_t ports;
    };
    // The menu changes its form when modules times ports exceeds 100: 2 * 4 = 8 lists the modules
    // under each port, while 30 * 4 = 120 shows one module at a time and adds "Select Module".
    const Case cases[] = {{"2 modules by 4 ports: listed per module", 2, 4},
                          {"30 modules by 4 ports: one module and Select Module", 30, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditRig rig(c.modules);
        auto* knob = rig.add(rig.root, {10, 10, 30, 30}, c.ports);
        ASSERT_TRUE(knob->connectParameterPort(1, rig.vi.getParamInfo(4, false))); // P1a
        // The selected module is static, so a value left by another test would still be there.
        // With it at 0, the "Module: M1" expected below can only come from the port connected
        // above.
        AM_ViewControl::setEditorSelectedModule(0);
        const std::vector<MenuRow> rows = rig.editMenu(knob);
        const std::int32_t parameters = subMenu(rows, 0, "Parameters");
        ASSERT_GT(parameters, 0);
        if (c.modules * c.ports <= 100)
        {
            const std::int32_t second = subMenu(rows, parameters, "Second");
            ASSERT_GT(second, 0);
            const std::int32_t m1 = subMenu(rows, second, "M1");
            ASSERT_GT(m1, 0);
            EXPECT_EQ(itemsOf(rows, m1), (std::vector<std::string>{"P1a", "P1b"}))
                << "hidden and int ones left out";
            const std::int32_t checked = entryIndex(rig.viewMan, m1, "P1a");
            EXPECT_TRUE(rows[static_cast<std::size_t>(checked)].flags & AM_Menu::Action::kChecked);
            // A menu id packs two numbers: the upper half holds the port, here 1, and the lower 16
            // bits hold the command. The colour entries below use the same layout with the slot
            // number.
            EXPECT_EQ(rows[static_cast<std::size_t>(checked)].id, (1 << 16) | AM_ViewControl::kEditParameter);
            EXPECT_EQ(subMenu(rows, parameters, "Select Module"), -1);
        }
        else
        {
            const std::vector<std::string> head = itemsOf(rows, parameters);
            ASSERT_FALSE(head.empty());
            EXPECT_EQ(head.front(), "Module: M1") << "the module of the last connected port";
            const std::int32_t select = subMenu(rows, parameters, "Select Module");
            ASSERT_GT(select, 0);
            // One entry for each of the 30 modules, the current one included.
            EXPECT_EQ(itemsOf(rows, select).size(), 30u);
            EXPECT_EQ(itemsOf(rows, subMenu(rows, parameters, "Fourth")),
                      (std::vector<std::string>{"P1a", "P1b"}));
            // Choosing a module shows that one next time.
            rig.viewMan.finishPopupMenu(entryIndex(rig.viewMan, select, "M7"));
            EXPECT_EQ(AM_ViewControl::getEditorSelectedModule(), 7);
            const std::vector<MenuRow> again = rig.editMenu(knob);
            EXPECT_EQ(itemsOf(again, subMenu(again, 0, "Parameters")).front(), "Module: M7");
        }
        // Choosing a parameter connects the port.
        rig.viewMan.clearMenu();
        // The two forms of the menu need different paths. The long list has a module level between
        // port and parameter. The short one shows the parameters of the selected module directly,
        // and as "M7" was chosen above, the entry is "P7b".
        rig.choose(knob, c.modules * c.ports <= 100
                             ? std::vector<std::string>{"Parameters", "Third", "M1", "P1b"}
                             : std::vector<std::string>{"Parameters", "Third", "P7b"});
        ASSERT_NE(knob->getParamInfo(2), nullptr);
        EXPECT_STREQ(knob->getParamInfo(2)->longName, c.modules * c.ports <= 100 ? "P1b" : "P7b");
    }
    // Leaves the static selection as other tests expect to find it.
    AM_ViewControl::setEditorSelectedModule(0);
}

TEST(EditMenu, ColoursGoToDefaultStandardOrStraightIntoTheSlotMenu)
{
    EditRig rig;
    auto* knob = rig.add(rig.root, {10, 10, 30, 30});
    struct Colour
    {
        const char* name;
        bool immutable;
        const char* menu; // "" for the slot's own menu
    };
    // Name and flag together decide the place. "WireC1" and "Black" carry the same transient flag,
    // yet the first goes to "Default" by its name and the second to "Standard". Colours with
    // neither mark, "skin blue" and "Amber", go straight into the slot's menu.
    const Colour colours[] = {{"defaultText", false, "Default"},
                              {"WireC1", true, "Default"},
                              {"skin blue", false, ""},
                              {"Black", true, "Standard"},
                              {"Amber", false, ""}};
    for (const Colour& c : colours)
    {
        auto* colour = new AM_Colour(&rig.viewMan, c.name, 0xFF0000FFu);
        if (c.immutable) colour->setFlags(colour->getFlags() | AM_GuiObject::kFlagTransient);
        rig.viewMan.addColour(colour);
    }
    // A gradient's element is not offered on its own.
    AM_Colour* gradient = rig.viewMan.findColour("Amber");
    // Adding a colour to another makes that one a gradient. "Amber stop" must not appear in the
    // slot's menu, which the comparison of the full list below would show.
    gradient->add(new AM_Colour(&rig.viewMan, "Amber stop", 0x00FF00FFu));
    knob->setColour(rig.viewMan.findColour("skin blue"), 1);

    const std::vector<MenuRow> rows = rig.editMenu(knob);
    const std::int32_t rim = subMenu(rows, subMenu(rows, 0, "Colours"), "Rim");
    ASSERT_GT(rim, 0);
    const std::vector<std::string> slot = itemsOf(rows, rim);
    EXPECT_EQ(slot, (std::vector<std::string>{"None", "-", "Standard", "Default", "Amber", "skin blue"}))
        << "sorted without regard to case";
    // This pair shows that case is ignored: by character codes "WireC1" would come before
    // "defaultText", since capitals sort before small letters.
    EXPECT_EQ(itemsOf(rows, subMenu(rows, rim, "Default")),
              (std::vector<std::string>{"defaultText", "WireC1"}));
    const std::vector<std::string> standard = itemsOf(rows, subMenu(rows, rim, "Standard"));
    EXPECT_NE(std::find(standard.begin(), standard.end(), "Black"), standard.end());
    const std::int32_t blue = entryIndex(rig.viewMan, rim, "skin blue");
    EXPECT_TRUE(rows[static_cast<std::size_t>(blue)].flags & AM_Menu::Action::kChecked);
    EXPECT_EQ(rows[static_cast<std::size_t>(blue)].id, (1 << 16) | AM_ViewControl::kEditColour);

    // Choosing one fills the slot and puts it first in the next menu.
    rig.viewMan.finishPopupMenu(entryIndex(rig.viewMan, rim, "Amber"));
    EXPECT_STREQ(knob->getColour(1)->getName(), "Amber");
    const std::vector<MenuRow> again = rig.editMenu(knob);
    const std::int32_t face = subMenu(again, subMenu(again, 0, "Colours"), "Face");
    // Index 2 follows "None" and the separator. The colour was chosen for "Rim", yet it also leads
    // the menu of "Face", so the last choice is shared between slots.
    EXPECT_EQ(itemsOf(again, face)[2], "Amber") << "the colour chosen last";
}

// Runs one menu command per case on a fresh rig, so masks, flags, template and undo history do not
// carry over. `prepare` may be null when the starting state will do. Both members are plain
// function pointers, so the lambdas cannot capture and get all they need through their parameters.
TEST(EditMenu, CommandsChangeTheControlAsTheEntrySays)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> path;
        void (*prepare)(EditRig&, EditControl* first, EditControl* second);
        void (*check)(EditRig&, EditControl* first, EditControl* second);
    };
    // Layer n is bit n - 1 of the mask. Mask 4 is layer 3 alone, and choosing it would leave no
    // layer at all, so the mask stays 4. Mask 5 is layers 1 and 3, and choosing layer 1 takes away
    // bit 1 and leaves 4.
    const Case cases[] = {
        {"a layer alone in the mask stays",
         {"LayerMask", "Layer 3"},
         [](EditRig&, EditControl* a, EditControl*) { a->setLayerMask(4); },
         [](EditRig&, EditControl* a, EditControl*) { EXPECT_EQ(a->getLayerMask(), 4u); }},
        {"a layer toggles when others are set",
         {"LayerMask", "Layer 1"},
         [](EditRig&, EditControl* a, EditControl*) { a->setLayerMask(5); },
         [](EditRig&, EditControl* a, EditControl*) { EXPECT_EQ(a->getLayerMask(), 4u); }},
        {"all layers",
         {"LayerMask", "all layers"},
         [](EditRig&, EditControl* a, EditControl*) { a->setLayerMask(2); },
         [](EditRig&, EditControl* a, EditControl*) { EXPECT_EQ(a->getLayerMask(), 0xFFFFFFFFu); }},
        {"send to back when first only redraws",
         {"send to back"},
         nullptr,
         [](EditRig& rig, EditControl* a, EditControl* b)
         {
             // The first child is the one at the back. Control a was added first and is there
             // already, so the order must come out unchanged.
             EXPECT_EQ(rig.root->firstChildControl(), a);
             EXPECT_EQ(a->nextControl(), b);
         }},
        {"bring to front ends last",
         {"bring to front"},
         nullptr,
         [](EditRig& rig, EditControl* a, EditControl* b)
         {
             // Moving to the front takes a out of its place and appends it: the chain a, b becomes
             // b, a, and a has no next sibling.
             EXPECT_EQ(rig.root->firstChildControl(), b);
             EXPECT_EQ(b->nextControl(), a);
             EXPECT_EQ(a->nextControl(), nullptr);
         }},
        {"locked toggles the fixed flag",
         {"locked"},
         nullptr,
         [](EditRig&, EditControl* a, EditControl*) { EXPECT_TRUE(a->getFlags() & AM_ViewControl::kFixed); }},
        {"mark as template",
         {"mark as template"},
         nullptr,
         [](EditRig& rig, EditControl* a, EditControl*) { EXPECT_EQ(rig.viewMan.getTemplateControl(), a); }},
        {"size from template, undoable",
         {"size from B"},
         [](EditRig& rig, EditControl*, EditControl* b) { rig.viewMan.setTemplateControl(b); },
         [](EditRig& rig, EditControl* a, EditControl*)
         {
             // The template b is 70 by 50. Only the size is taken over: a keeps its own x of 10
             // and does not move to b's 100.
             EXPECT_FLOAT_EQ(a->getBounds().width, 70.0f);
             EXPECT_FLOAT_EQ(a->getBounds().height, 50.0f);
             EXPECT_FLOAT_EQ(a->getBounds().x, 10.0f) << "grows to the right and down";
             // One undo step brings the old width of 30 back.
             rig.viewMan.undo();
             EXPECT_FLOAT_EQ(a->getBounds().width, 30.0f);
         }},
        {"create control at the clicked point",
         {"create control", "Other", "EditTestKnob"},
         nullptr,
         [](EditRig&, EditControl* a, EditControl*)
         {
             // Control a had no children, so the new control must be its first one, and the cast
             // checks that the registered factory made it.
             auto* made = dynamic_cast<EditControl*>(a->firstChildControl());
             ASSERT_NE(made, nullptr);
             // The click was at {15, 17} and the parent starts at {10, 10}. The new control gets
             // the clicked point itself, so bounds are not counted from the parent's corner.
             EXPECT_FLOAT_EQ(made->getBounds().x, 15.0f);
             EXPECT_FLOAT_EQ(made->getBounds().y, 17.0f);
             EXPECT_FLOAT_EQ(made->getBounds().width, 30.0f);
             EXPECT_TRUE(made->isEditMode());
             EXPECT_TRUE(made->isVisible(false));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditRig rig;
        // The fourth argument makes a container of a; without it the menu would not offer "create
        // control" and the last case would find no path.
        auto* a = rig.add(rig.root, {10, 10, 30, 30}, 1, true);
        a->setName("A");
        auto* b = rig.add(rig.root, {100, 10, 70, 50});
        b->setName("B");
        a->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        if (c.prepare) c.prepare(rig, a, b);
        // The point is the same for all cases; the one that creates a control is the case that
        // checks it.
        rig.choose(a, c.path, {15, 17});
        c.check(rig, a, b);
    }
}

TEST(EditMenu, SizeFromTemplateWithoutOneAndAnEmptyChoiceDoNothing)
{
    EditRig rig;
    auto* a = rig.add(rig.root, {10, 10, 30, 30});
    AM_MenuEntry entry;
    entry.id = AM_ViewControl::kEditSizeFromTemplate;
    // The answer tells whether the command belongs here, not whether it changed anything: without
    // a template it is true and the size stays. The 3 is the position chosen in the menu and
    // matters here only by not being 0.
    EXPECT_TRUE(a->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 3, entry));
    EXPECT_FLOAT_EQ(a->getBounds().width, 30.0f);
    // A command that does nothing must leave no undo step either, or the user would undo something
    // that never showed.
    EXPECT_FALSE(rig.viewMan.getUndoHistory().canUndo());
    entry.id = AM_ViewControl::kEditLocked;
    EXPECT_TRUE(a->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 0, entry)) << "nothing chosen";
    EXPECT_FALSE(a->getFlags() & AM_ViewControl::kFixed);
    EXPECT_FALSE(a->executeMenuCommand({0, 0}, 5, 3, entry)) << "a menu of another kind";
    // An id that no edit command has is refused even when the kind of menu and the position are
    // right, so the caller can pass it on.
    entry.id = 99;
    EXPECT_FALSE(a->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 3, entry));
}

// 100 is the last value taken without a log line. 101 is logged and still kept, so the setter
// warns but does not clamp; the count staying at 1 after setting 100 proves the limit itself is
// quiet.
TEST(EditMenu, SelectedModuleAboveAHundredIsLoggedAndKept)
{
    TestLogCapture log;
    AM_ViewControl::setEditorSelectedModule(101);
    EXPECT_EQ(AM_ViewControl::getEditorSelectedModule(), 101);
    EXPECT_EQ(TestLogCapture::countContaining("setEditor_SelectedModule 101"), 1);
    AM_ViewControl::setEditorSelectedModule(100);
    EXPECT_EQ(TestLogCapture::countContaining("setEditor_SelectedModule"), 1);
    AM_ViewControl::setEditorSelectedModule(0);
}

TEST(EditMenu, StyleAndSizeFromTemplateApplyToTheWholeSelection)
{
    EditRig rig;
    auto* a = rig.add(rig.root, {10, 10, 30, 30});
    auto* b = rig.add(rig.root, {50, 10, 20, 20});
    auto* model = rig.add(rig.root, {100, 10, 64, 48});
    model->setName("Model");
    rig.viewMan.setTemplateControl(model);
    // Both controls are selected, and the check below makes sure that a heads the selection. The
    // command is then given to a alone, and b changes from 20 by 20 to 64 by 48 with it.
    rig.viewMan.selectControl(a, true, 0);
    rig.viewMan.selectControl(b, true, 0);
    ASSERT_EQ(rig.viewMan.getSelection(), a);
    rig.choose(a, {"size from Model"});
    EXPECT_FLOAT_EQ(a->getBounds().width, 64.0f);
    EXPECT_FLOAT_EQ(b->getBounds().width, 64.0f);
    EXPECT_FLOAT_EQ(b->getBounds().height, 48.0f);
}

// --- the skin root's and panes' entries: saving ---------------------------------------

namespace
{
// Skins read in these tests make real panes, whatever class other tests provided for "Pane".
struct RealPanes
{
    ProvidedControlClass pane{&AM_View_Pane::typeRecord, sizeof(AM_View_Pane)};
};

// Bounds are x, y, width and height. "Pads" comes before "Inner", which names it as its parent.
const char* const kSkin = "CONTROL type='Pane' name='Pads' bounds='0 0 200 100' parent='root'\n"
                          "CONTROL type='Pane' name='Inner' bounds='10 10 50 50' parent='Pads'\n";
} // namespace

TEST(EditMenu, SkinRootSavesTheSkinAndAPaneSavesItsChildren)
{
    TempFolder folder;
    const fs::path skin = folder.path / "Skin.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // loadSetup reads the file. Binary mode keeps the line ends as written on any platform.
    std::ofstream(skin, std::ios::binary) << kSkin;
    TestLogCapture log;
    // Made before the view manager, so the pane class is in place when the types are registered
    // and the skin is read.
    RealPanes panes;
    ModulesInterface vi(1);
    AM_ViewMan vm(&vi, nullptr);
    // The types must be registered before the skin is loaded, because the skin names them by text,
    // as in type='Pane'.
    vm.registerControlTypesAndColours();
    vm.loadSetup(skin.wstring(), 1, nullptr);
    auto* root = dynamic_cast<AM_RootView*>(vm.getSkinRoot());
    ASSERT_NE(root, nullptr);
    auto* pads = dynamic_cast<AM_View_Pane*>(findGuiObjectByName(root, "Pads"));
    ASSERT_NE(pads, nullptr);
    vm.setEditModeOn(true);

    // Widens the pane from 200 to 205 so that the saved line differs from the one loaded; the file
    // shows it with two decimals as 205.00.
    pads->resizeBy(0, 0, 5, 0, false);
    chooseIn(vm, root, {"save changes"});
    EXPECT_TRUE(fs::exists(folder.path / "Skin.txt.bak")) << "the old skin is backed up";
    EXPECT_NE(fileText(skin).find("name='Pads' bounds='0.00 0.00 205.00 100.00'"), std::string::npos)
        << fileText(skin);

    chooseIn(vm, pads, {"save to file"});
    // The file is named after the skin and the pane: "Skin" and "Pads" give "SkinPads.txt", in the
    // skin's own folder.
    const std::string children = fileText(folder.path / "SkinPads.txt");
    EXPECT_NE(children.find("name='Inner'"), std::string::npos) << children;
    // The child is written with a placeholder for its parent instead of "Pads". The pane itself
    // must keep its name through the save, which the next check makes sure of.
    EXPECT_NE(children.find("parent='*placeholder*'"), std::string::npos) << children;
    EXPECT_STREQ(pads->getName(), "Pads");

    // A backup the builder refuses leaves the skin as it was.
    const std::string before = fileText(skin);
    // An empty optional is the refusal. The pane is widened once more first, from 205 to 210, so a
    // save that went ahead would change the file and the comparison would fail.
    vm.setSkinBackup([](const std::filesystem::path&) { return std::optional<std::filesystem::path>(); });
    pads->resizeBy(0, 0, 5, 0, false);
    chooseIn(vm, root, {"save optimised"});
    EXPECT_EQ(fileText(skin), before);
}

TEST(EditMenu, SkinRootSwitchesTheEditorsOptions)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> path;
        bool (*check)(AM_ViewMan&, AM_RootView&);
    };
    // Each case makes one choice on a fresh rig. Live scale, the first click and edit mode must be
    // off afterwards; the grid and the construction history must be on; the spacing and the
    // cloning mode must hold the value chosen.
    const Case cases[] = {
        {"show Grid", {"show Grid"}, [](AM_ViewMan&, AM_RootView& r) { return r.isGridShown(); }},
        {"grid spacing",
         {"Grid Spacing", "20px"},
         [](AM_ViewMan&, AM_RootView& r) { return r.getGridSpacing() == 20; }},
        {"construction history",
         {"Construction History"},
         [](AM_ViewMan& vm, AM_RootView&) { return vm.getInputState().propagateResize; }},
        {"live scale", {"Live Scale"}, [](AM_ViewMan& vm, AM_RootView&) { return !vm.isLiveScale(); }},
        {"first click",
         {"First Click"},
         [](AM_ViewMan& vm, AM_RootView&) { return !vm.getFirstClickSelectsOnly(); }},
        {"cloning",
         {"Cloning", "Param +3"},
         [](AM_ViewMan& vm, AM_RootView&) { return vm.getCloningMode() == 3; }},
        {"check out", {"check out"}, [](AM_ViewMan& vm, AM_RootView&) { return !vm.isEditModeOn(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditRig rig;
        // A skin root made by hand instead of by loading a skin. It hangs below the rig's root and
        // gets one child in edit mode.
        auto* root = new AM_RootView(&rig.viewMan, {0, 0, 400, 300});
        rig.root->addChildControl(root, 0xFFFFFFFFu, false);
        root->addChildControl(new EditControl(&rig.viewMan, {10, 10, 20, 20}), 0xFFFFFFFFu, false);
        root->firstChildControl()->setEditMode(true);
        rig.choose(root, c.path);
        EXPECT_TRUE(c.check(rig.viewMan, *root));
    }
}

// --- the inspector ---------------------------------------------------------------------

namespace
{
// An inspector like the editor skin's: riders and panes with the first row of each kind.
struct Inspector
{
    explicit Inspector(EditRig& rig)
    {
        auto pane = [&](const char* name, float y)
        {
            auto* p = rig.add<AM_View_Pane>(rig.root, {600, y, 180, 20});
            p->setName(name);
            p->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            return p;
        };
        auto rider = [&](const char* name, float y)
        {
            auto* r = rig.add<AM_ViewControl>(rig.root, {600, y, 180, 20});
            r->setName(name);
            r->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            return r;
        };
        colourRider = rider("*i*ColoursRider", 0);
        colours = pane("*i*CtrlColours", 20);
        auto* row = rig.add<AM_View_EditMenus>(colours, {600, 20, 180, 20});
        // Rows count from 0 and labels from 1: "*i*CtrlColour0" and "*i*Ctrl_Co1" both belong to
        // slot 0. Code that pairs them has to add 1.
        row->setName("*i*CtrlColour0");
        label = rig.add<ProbeLabel>(colours, {560, 20, 40, 20});
        label->setName("*i*Ctrl_Co1");
        rider("*i*CtrlRider", 200);
        props = pane("*i*CtrlProps", 220);
        auto* name = rig.add<AM_View_EditMenus>(props, {600, 220, 180, 20});
        name->setName("*i*CtrlName");
        // The casts give the braced list a single element type, which a range-for over such a list
        // needs.
        for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(row), static_cast<AM_ViewControl*>(name),
                                  static_cast<AM_ViewControl*>(label)})
            c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // Searches the whole tree at each call, so it also finds rows cloned after the inspector
        // was built, and it follows renames. It answers null when no control has that name. The
        // rig is captured by reference.
        find = [&rig](const char* n)
        { return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(rig.root, n)); };
    }
    // Null when there is no such name or when the control of that name is no row, so tests for
    // cloned rows assert the result first.
    AM_View_EditMenus* row(const char* name) { return dynamic_cast<AM_View_EditMenus*>(find(name)); }
    std::function<AM_ViewControl*(const char*)> find;
    AM_ViewControl* colourRider = nullptr;
    AM_View_Pane* colours = nullptr;
    AM_View_Pane* props = nullptr;
    ProbeLabel* label = nullptr;
};
} // namespace

TEST(Inspector, RowsFollowTheControlCloningWhatTheSkinLacks)
{
    EditRig rig;
    Inspector inspector(rig);
    auto* knob = rig.add(rig.root, {10, 10, 30, 30});
    knob->setName("Knob");
    auto* red = new AM_Colour(&rig.viewMan, "red", 0xFF0000FFu);
    rig.viewMan.addColour(red);
    // Only slot 1 is filled, so one row shows a name and the other the mark for an empty slot.
    knob->setColour(red, 1);

    knob->fillInspector();
    AM_View_EditMenus* first = inspector.row("*i*CtrlColour0");
    AM_View_EditMenus* second = inspector.row("*i*CtrlColour1");
    ASSERT_NE(second, nullptr) << "the missing row is cloned";
    // The clone goes directly under the row it was made from, and rows are 20 high.
    EXPECT_FLOAT_EQ(second->getBounds().y, first->getBounds().y + 20.0f);
    EXPECT_EQ(second->getLabelText(), "Rim");
    EXPECT_EQ(second->getValueText(), "red");
    EXPECT_EQ(first->getValueText(), " . ") << "an empty slot";
    EXPECT_FLOAT_EQ(inspector.colours->getBounds().height, 40.0f) << "two rows";
    EXPECT_FLOAT_EQ(inspector.colours->getBounds().y, inspector.colourRider->getBounds().y + 20.0f);
    // The rider's own 20 plus two rows of 20 make 60, while the pane counts the rows alone and is
    // 40 high.
    EXPECT_FLOAT_EQ(inspector.colourRider->getBounds().height, 60.0f) << "open: the rows and its own";
    ProbeLabel* secondLabel = dynamic_cast<ProbeLabel*>(inspector.find("*i*Ctrl_Co2"));
    ASSERT_NE(secondLabel, nullptr);
    EXPECT_EQ(secondLabel->slot, 1);
    EXPECT_EQ(secondLabel->colour, red);

    // Name and properties: the name row plus one cloned row per property.
    EXPECT_EQ(inspector.row("*i*CtrlName")->getValueText(), "Knob");
    EXPECT_EQ(inspector.row("*i*CtrlName")->getLabelText(), "EditTestKnob");
    AM_View_EditMenus* depth = inspector.row("*i*CtrlProperty0");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getLabelText(), "depth");
    EXPECT_FLOAT_EQ(depth->getBounds().y, inspector.row("*i*CtrlName")->getBounds().y + 20.0f);
    EXPECT_FLOAT_EQ(inspector.row("*i*CtrlProperty1")->getBounds().y, depth->getBounds().y + 20.0f);
    // Three rows of 20: the name, "depth" and "inverted". The two properties had no row in this
    // skin, hence the two clones in the log.
    EXPECT_FLOAT_EQ(inspector.props->getBounds().height, 60.0f);
    EXPECT_EQ(TestLogCapture::countContaining("creating clone for props!"), 2);

    // A control without colour slots keeps the first row, hides the others and shrinks the pane.
    auto* bare = rig.add(rig.root, {50, 10, 30, 30}, 1, false, 0);
    bare->fillInspector();
    // A row in use has layer mask 1 and a hidden one mask 4. The first row stays visible even
    // without colour slots, so the pane never shrinks below one row.
    EXPECT_EQ(first->getLayerMask(), 1u);
    EXPECT_TRUE(first->isVisible(false));
    EXPECT_EQ(first->getLabelText(), "no colour object");
    EXPECT_EQ(second->getLayerMask(), 4u);
    EXPECT_FALSE(second->isVisible(false));
    EXPECT_EQ(secondLabel->colour, nullptr);
    EXPECT_FLOAT_EQ(inspector.colours->getBounds().height, 20.0f);
    // Rows no longer needed are hidden and not deleted, so showing another control with properties
    // makes no further clones.
    EXPECT_EQ(TestLogCapture::countContaining("creating clone for props!"), 2) << "cloned rows are kept";

    // Rows forget a control that goes.
    knob->fillInspector();
    // Disposal is announced first, then the control leaves the tree, then its memory goes. The
    // rows held it as their target, so they must have let go of it by the end; a later press or
    // timer tick would otherwise reach a deleted control.
    knob->setDisposing(true, false);
    knob->unlink();
    delete knob;
    EXPECT_EQ(second->getTarget(), nullptr);
    EXPECT_EQ(second->getMenuMode(), AM_View_EditMenus::k_EditmenuMode_Nothing);
}

// The labels beside the colour rows name the slots of the control shown; those past its
// slots go empty and hidden, and the rows' menus still answer through them.
TEST(Inspector, ColourLabelsNameTheSlotsOfTheControlShown)
{
    EditRig rig;
    Inspector inspector(rig);
    AM_View_Label::provideControlClass();
    // The skin's label in place of the recording one, over the row's left half.
    inspector.label->setName("recorder");
    auto* first = rig.add<AM_View_Label>(inspector.colours, {600, 20, 90, 20});
    first->setName("*i*Ctrl_Co1");
    first->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    auto* wide = rig.add(rig.root, {10, 10, 30, 30}, 1, false, 4);
    auto* bare = rig.add(rig.root, {50, 10, 30, 30}, 1, false, 0);

    wide->fillInspector();
    const char* const names[] = {"Face", "Rim", "Shadow", "Glow"};
    std::vector<AM_View_Label*> labels;
    for (std::int32_t a = 0; a < 4; ++a)
    {
        SCOPED_TRACE(a);
        auto* label =
            dynamic_cast<AM_View_Label*>(inspector.find(("*i*Ctrl_Co" + std::to_string(a + 1)).c_str()));
        ASSERT_NE(label, nullptr) << "missing labels are cloned from the one above";
        EXPECT_STREQ(label->getText(), names[a]);
        EXPECT_TRUE(label->isVisible(false));
        // Each label must stand at the height of its row. The label's number is one higher than
        // the row's, so "*i*Ctrl_Co3" is checked against "*i*CtrlColour2".
        EXPECT_FLOAT_EQ(label->getBounds().y,
                        inspector.row(("*i*CtrlColour" + std::to_string(a)).c_str())->getBounds().y);
        labels.push_back(label);
    }
    // Labels are cloned as needed: four slots make labels 1 to 4 and no fifth.
    EXPECT_EQ(inspector.find("*i*Ctrl_Co5"), nullptr);

    // Fewer slots: the labels past them empty and hide; the first keeps its place.
    auto* two = rig.add(rig.root, {90, 10, 30, 30});
    two->fillInspector();
    EXPECT_STREQ(labels[1]->getText(), "Rim");
    // Indexes 2 and 3 are the labels of "Shadow" and "Glow", which a control with two slots does
    // not have.
    for (std::size_t a : {std::size_t{2}, std::size_t{3}})
    {
        EXPECT_STREQ(labels[a]->getText(), "");
        EXPECT_FALSE(labels[a]->isVisible(false));
        EXPECT_EQ(labels[a]->getLayerMask(), 4u);
    }
    bare->fillInspector();
    EXPECT_STREQ(labels[0]->getText(), "") << "a control without colour slots names none";
    EXPECT_FALSE(labels[0]->isVisible(false));

    // A colour picked elsewhere (no slot) leaves the label as it is.
    wide->fillInspector();
    // Slot -1 means that the colour belongs to no slot. The label keeps its text instead of going
    // empty.
    labels[0]->receiveMessage(wide, kMsg_ShowColourSlot, -1, nullptr);
    EXPECT_STREQ(labels[0]->getText(), "Face");
}

// Each rider sits under the rows of the one above, so a control with many slots pushes
// the riders below it down, and one with few brings them back up.
TEST(Inspector, RidersStackUnderTheRowsAboveThem)
{
    EditRig rig;
    Inspector inspector(rig);
    // Builds a rider, its pane 20 below it and one row that covers the pane. The `y` values only
    // set where things start; fillInspector is expected to move them.
    auto rider = [&](const char* name, const char* paneName, const char* rowName, float y)
    {
        auto* r = rig.add<AM_ViewControl>(rig.root, {600, y, 180, 20});
        r->setName(name);
        r->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        auto* p = rig.add<AM_View_Pane>(rig.root, {600, y + 20, 180, 20});
        p->setName(paneName);
        p->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        auto* row = rig.add<AM_View_EditMenus>(p, {600, y + 20, 180, 20});
        row->setName(rowName);
        row->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return r;
    };
    AM_ViewControl* graphics = rider("*i*GraphicsRider", "*i*CtrlGraphics", "*i*CtrlGraphic0", 60);
    AM_ViewControl* params = rider("*i*ParamsRider", "*i*CtrlParams", "*i*CtrlParam0", 100);
    AM_ViewControl* control = inspector.find("*i*CtrlRider");
    // The lower edge of a control, which is where the next rider has to begin.
    auto bottom = [](const AM_ViewControl* c) { return c->getBounds().y + c->getBounds().height; };

    struct Case
    {
        const char* what;
        std::int32_t colourSlots;
        std::int32_t ports;
    };
    const Case cases[] = {
        {"six colour slots, four ports", 6, 4}, {"two and one", 2, 1}, {"none and one", 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* shown = rig.add(rig.root, {10, 10, 30, 30}, c.ports, false, c.colourSlots);
        shown->fillInspector();
        // A control without colour slots still shows one row, so at least one is counted. Six
        // slots give the rider a height of 20 + 120 = 140 and put the graphics rider at 140; with
        // none it is 40.
        const float colourRows = static_cast<float>(std::max(c.colourSlots, 1));
        EXPECT_FLOAT_EQ(inspector.colourRider->getBounds().y, 0.0f) << "the first rider stays";
        EXPECT_FLOAT_EQ(inspector.colourRider->getBounds().height, 20.0f + 20.0f * colourRows);
        // The stack runs colours, graphics, parameters, control, each rider starting where the one
        // above ends. The cases go from many rows to few on the same inspector, so riders must
        // also move back up.
        EXPECT_FLOAT_EQ(graphics->getBounds().y, bottom(inspector.colourRider));
        EXPECT_FLOAT_EQ(params->getBounds().y, bottom(graphics));
        EXPECT_FLOAT_EQ(control->getBounds().y, bottom(params));
        EXPECT_FLOAT_EQ(inspector.props->getBounds().y, control->getBounds().y + 20.0f) << "panes follow";
        EXPECT_FLOAT_EQ(inspector.find("*i*CtrlParam0")->getBounds().y, params->getBounds().y + 20.0f)
            << "rows follow their pane";
        EXPECT_LE(bottom(inspector.colours), graphics->getBounds().y) << "no rows under the next rider";
        // The control has to leave in this order before the next case, so that the rows do not
        // keep a target that is gone.
        shown->setDisposing(true, false);
        shown->unlink();
        delete shown;
    }
}

TEST(Inspector, AClickOnAColourRowChangesTheSlotAndTheRow)
{
    EditRig rig;
    Inspector inspector(rig);
    auto* knob = rig.add(rig.root, {10, 10, 30, 30});
    rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "teal", 0x008080FFu));
    knob->fillInspector();
    AM_View_EditMenus* rim = inspector.row("*i*CtrlColour1");
    ASSERT_NE(rim, nullptr);

    // The handler of the row is called directly and opens the colour menu; choosing from it must
    // change slot, row text and current colour together.
    rim->playMouseDown({650, 45}, 0);
    ASSERT_TRUE(rig.viewMan.isMenuOpen());
    rig.viewMan.finishPopupMenu(entryIndex(rig.viewMan, 0, "teal"));
    ASSERT_NE(knob->getColour(1), nullptr);
    EXPECT_STREQ(knob->getColour(1)->getName(), "teal");
    EXPECT_EQ(rim->getValueText(), "teal");
    EXPECT_EQ(rig.viewMan.getCurrentColour(), knob->getColour(1));

    // A yes/no property flips with a click; a number goes through the text input.
    AM_View_EditMenus* inverted = inspector.row("*i*CtrlProperty1");
    ASSERT_NE(inverted, nullptr);
    inverted->playMouseDown({650, 265}, 0);
    EXPECT_TRUE(knob->inverted);
    EXPECT_EQ(inverted->getValueText(), "YES");
    // A number ignores a press and goes back to its default on a double click.
    AM_View_EditMenus* depth = inspector.row("*i*CtrlProperty0");
    depth->setEditMode(false);
    const std::int32_t inputs = rig.viewMan.getTextInputCount();
    // A press on a number starts no text input and leaves the value alone.
    depth->playMouseDown({650, 245}, 0);
    EXPECT_EQ(rig.viewMan.getTextInputCount(), inputs);
    EXPECT_FLOAT_EQ(knob->depth, 0.25f);
    // The double click writes the property's default of 0, not the 0.25 the control started with.
    depth->doubleClick({650, 245}, 0);
    EXPECT_FLOAT_EQ(knob->depth, 0.0f);
    EXPECT_EQ(depth->getValueText(), "0.00");
    // Written behind the row's back, to give the wheel a starting point in the middle of the
    // range.
    knob->depth = 0.25f;

    // The wheel steps a number by its step and stops at its range's ends.
    depth->mouseWheel(0, 5, 0, {650, 245}, false);
    EXPECT_FLOAT_EQ(knob->depth, 0.30f);
    depth->mouseWheel(0, 200, 0, {650, 245}, false);
    EXPECT_FLOAT_EQ(knob->depth, 1.0f);
    depth->mouseWheel(0, -500, 0, {650, 245}, false);
    EXPECT_FLOAT_EQ(knob->depth, 0.0f);
}

TEST(Inspector, ChoiceRowEditsTheBoundInteger)
{
    EditRig rig;
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    std::int32_t value = 2;
    // The value is an index into the names, so 2 shows "both". The row keeps the pointer and
    // writes through it, so the variable must live as long as the row is used. Three names open a
    // menu on a press.
    row->editInteger(rig.root, "Grid", &value, {"off", "on", "both"}, 0, 2);
    EXPECT_EQ(row->getValueText(), "both");
    row->playMouseDown({5, 5}, 0);
    ASSERT_TRUE(rig.viewMan.isMenuOpen());
    rig.viewMan.finishPopupMenu(entryIndex(rig.viewMan, 0, "on"));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(row->getValueText(), "on");

    // The wheel steps the value and stops at the range's ends.
    row->setEditMode(false);
    // One notch is one step: 1 becomes 2, five more stay at 2, and nine back stop at 0.
    row->mouseWheel(0, 1, 0, {5, 5}, false);
    EXPECT_EQ(value, 2);
    row->mouseWheel(0, 5, 0, {5, 5}, false);
    EXPECT_EQ(value, 2);
    row->mouseWheel(0, -9, 0, {5, 5}, false);
    EXPECT_EQ(value, 0);
}

TEST(Inspector, ANumberWithoutNamesStepsOncePerFiveUnitsOfUpwardDrag)
{
    EditRig rig;
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 100});
    std::int32_t value = 3;
    // Without names there is nothing to list, so a press starts a drag and opens no menu.
    row->editInteger(rig.root, "Count", &value, {}, 0, 16);
    ASSERT_TRUE(row->playMouseDown({5, 50}, 0)) << "the press starts a drag";
    EXPECT_FALSE(rig.viewMan.isMenuOpen());
    // Three units up from the press at 50 are less than a step, so the value stays and the
    // distance is still counted from 50. At 45 it is a full five units, and 45 becomes the new
    // reference.
    row->playMouseDrag({5, 47});
    EXPECT_EQ(value, 3) << "below one step the reference point stays";
    row->playMouseDrag({5, 45});
    EXPECT_EQ(value, 4);
    // From 45 to 33 is 12 units: two steps, from 4 to 6. The reference moves to 33 and not to 35,
    // so the next 3 units up to 30 change nothing; with the 2 carried over they would have made
    // another step.
    row->playMouseDrag({5, 33});
    EXPECT_EQ(value, 6) << "12 units make two steps; the other 2 are dropped";
    row->playMouseDrag({5, 30});
    EXPECT_EQ(value, 6);
    // 170 units down would be 34 steps, far below the range, so the value ends at 0.
    row->playMouseDrag({5, 200});
    EXPECT_EQ(value, 0) << "clamped at the range's low end";
}

TEST(Inspector, AYesNoRowFlipsAtEveryClickWithoutAMenu)
{
    EditRig rig;
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    std::int32_t value = 0;
    // Two names over the range 0 to 1 make a yes/no row: the click flips the value at once, where
    // a row with three names opens a menu.
    row->editInteger(rig.root, "show Grid", &value, {"off", "on"}, 0, 1);
    const std::int32_t expected[] = {1, 0, 1};
    for (const std::int32_t v : expected)
    {
        row->playMouseDown({5, 5}, 0);
        EXPECT_FALSE(rig.viewMan.isMenuOpen());
        EXPECT_EQ(value, v);
    }
    value = 7; // out of range: a click brings it back into it
    row->playMouseDown({5, 5}, 0);
    EXPECT_EQ(value, 0);
}

TEST(Inspector, ASlotRowsCaptionFollowsTheSlotOnTheTimer)
{
    EditRig rig;
    auto* knob = rig.add(rig.root, {10, 10, 30, 30}, 2);
    auto* red = new AM_Colour(&rig.viewMan, "red", 0xFF0000FFu);
    auto* blue = new AM_Colour(&rig.viewMan, "blue", 0x0000FFFFu);
    rig.viewMan.addColour(red);
    rig.viewMan.addColour(blue);
    knob->setColour(red, 1);
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    row->editColourSlot(knob, 1);
    EXPECT_EQ(row->getCaption(), "red");

    knob->setColour(blue, 1);
    // The caption is kept by the row and not read from the slot each time, so a change made
    // elsewhere shows only after timerTick.
    EXPECT_EQ(row->getCaption(), "red") << "until the next tick";
    row->timerTick();
    EXPECT_EQ(row->getCaption(), "blue");
    knob->setColour(nullptr, 1);
    row->timerTick();
    EXPECT_EQ(row->getCaption(), " . ") << "an empty slot";
    // The control has two colour slots, so slot 40 must be answered with the mark for empty and
    // the label "n/a", not read from beyond the slots.
    row->editColourSlot(knob, 40);
    EXPECT_EQ(row->getCaption(), " . ") << "a slot the control lacks";
    EXPECT_EQ(row->getLabelText(), "n/a");

    // A port shows the module's short name and the parameter's.
    row->editParameterPort(knob, 1);
    EXPECT_EQ(row->getCaption(), " . ") << "nothing connected";
    const AM_ParamInfo* p1a = rig.vi.getParamInfo(4, false);
    // The port is connected past the row, so it takes a tick before the caption shows it.
    ASSERT_TRUE(knob->connectParameterPort(1, rig.vi.getParamInfo(4, false)));
    row->timerTick();
    const AM_ModuleTableEntry* module = rig.vi.getModuleInfo(p1a->ownerIndex);
    ASSERT_NE(module, nullptr);
    // The caption is the module's short name, a colon and a space, then the parameter's long name.
    // The module is found through the parameter's ownerIndex.
    EXPECT_EQ(row->getCaption(), std::string(module->shortName) + ": " + p1a->longName);
}

namespace
{
// Three named layers; records the layer chosen.
struct LayeredControl : AM_ViewControl
{
    using AM_ViewControl::AM_ViewControl;
    const char* getLayerName(std::int32_t i) const override
    {
        static const char* const kNames[] = {"Main", "Second", "Third"};
        // Null for any number outside 0 to 2, which is how a row learns that a layer has no name.
        return i >= 0 && i < 3 ? kNames[i] : nullptr;
    }
    // Only records the choice and does not switch layers.
    void selectLayer(std::int32_t i) override { selected = i; }
    std::int32_t selected = -1;
};
} // namespace

TEST(Inspector, ALayerRowShowsTheLayersNameAndAClickSelectsIt)
{
    EditRig rig;
    auto* pane = rig.add<LayeredControl>(rig.root, {10, 10, 100, 100});
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    row->editLayer(pane, 0);
    EXPECT_EQ(row->getMenuMode(), AM_View_EditMenus::k_EditmenuMode_Layer);
    EXPECT_EQ(row->getValueText(), "* Main") << "the current layer is marked";
    row->editLayer(pane, 2);
    EXPECT_EQ(row->getValueText(), "Third");
    // False because the press starts no drag; the layer is chosen by the press itself.
    EXPECT_FALSE(row->playMouseDown({5, 5}, 0));
    EXPECT_EQ(pane->selected, 2);
    // Layer 7 has no name. Showing it gives an empty text, and drawing it writes a log line and
    // goes on.
    row->editLayer(pane, 7);
    EXPECT_EQ(row->getValueText(), "") << "no name, no text";
    TestLogCapture log;
    AM_Context context;
    context.resize(200, 40);
    row->draw(context);
    EXPECT_EQ(log.countContaining("eeek, layername is NULL"), 1);
    // Drawing a named layer must add nothing to the log, so the count stays at 1.
    row->editLayer(pane, 1);
    row->draw(context);
    EXPECT_EQ(log.countContaining("eeek, layername is NULL"), 1);
}

TEST(Inspector, AColourFromAPaletteDropsOnlyOntoAColourSlotRow)
{
    EditRig rig;
    auto* knob = rig.add(rig.root, {10, 10, 30, 30});
    auto* blue = new AM_Colour(&rig.viewMan, "blue", 0x0000FFFFu);
    rig.viewMan.addColour(blue);
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    std::int32_t value = 0;
    row->editInteger(rig.root, "Grid", &value, {"off", "on"}, 0, 1);
    EXPECT_FALSE(row->acceptsPaletteDrop({5, 5}, "Colour")) << "not a colour-slot row";

    row->editColourSlot(knob, 1);
    EXPECT_FALSE(row->acceptsPaletteDrop({5, 5}, "Graphic"));
    // The drop is refused even when it is made without asking acceptsPaletteDrop first: the row
    // checks the kind again by itself, and the slot stays empty.
    row->dropPaletteItem({5, 5}, blue, "Graphic");
    EXPECT_EQ(knob->getColour(1), nullptr);
    ASSERT_TRUE(row->acceptsPaletteDrop({5, 5}, "Colour"));
    row->dropPaletteItem({5, 5}, blue, "Colour");
    EXPECT_EQ(knob->getColour(1), blue);
    EXPECT_EQ(row->getCaption(), "blue");
}

TEST(Inspector, TheIterateFlagIsSetByAnyValueAndWrittenOnlyWhenSet)
{
    EditRig rig;
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    row->setName("row");
    // Answers what the row would write into a skin file. The text goes to a temporary file, which
    // is rewound before it is read, as a stream must be repositioned between writing and reading.
    // `c` is an int so that EOF differs from each possible byte.
    auto written = [&]
    {
        std::FILE* f = std::tmpfile();
        row->outputProperties(f);
        std::rewind(f);
        std::string text;
        for (int c; (c = std::fgetc(f)) != EOF;)
            text.push_back(static_cast<char>(c));
        std::fclose(f);
        return text;
    };
    EXPECT_EQ(written().find("iterate"), std::string::npos);
    // Even the value "no" sets the flag. This fits the writer, which leaves the property out when
    // the flag is off, so its mere presence in a skin means yes.
    row->setProperty("iterate", 1, "no");
    EXPECT_TRUE(row->iterate);
    EXPECT_NE(written().find("\nPROPERTY control='row' name='iterate' id='1' value='yes'"), std::string::npos);
}

TEST(Inspector, AClonedRowKeepsItsTextSettings)
{
    EditRig rig;
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    auto* copy = rig.add<AM_View_EditMenus>(rig.root, {0, 20, 180, 20});
    EXPECT_EQ(copy->textAlign, 1);
    EXPECT_EQ(copy->textFlags, 1);
    EXPECT_FLOAT_EQ(copy->fontSize, 9.0f);
    EXPECT_FLOAT_EQ(copy->textOffsetY, -2.0f);
    // Each setting is moved off its default first, so that a value left behind by the copy would
    // be noticed.
    row->textAlign = 2;
    row->textFlags = 0;
    row->fontSize = 12.0f;
    row->textOffsetY = 1.0f;
    row->iterate = true;
    // The call goes to the source and takes the new row as its argument; the values flow from
    // `row` to `copy`.
    row->cloned(copy);
    EXPECT_TRUE(copy->iterate);
    EXPECT_EQ(copy->textAlign, 2);
    EXPECT_EQ(copy->textFlags, 0);
    EXPECT_FLOAT_EQ(copy->fontSize, 12.0f);
    EXPECT_FLOAT_EQ(copy->textOffsetY, 1.0f);
}

// The skin root binds the editor's grid, transform and array rows when the skin is built
// (kMsg_SkinSetUp); a row whose root goes with its skin edits nothing of it afterwards.
TEST(Inspector, TheSkinRootBindsItsRowsAndTheyForgetItWhenItGoes)
{
    struct Case
    {
        const char* row;
        std::string label;
        std::string shown;
        float dragUp; // 0: a yes/no row, flipped by the click
        std::int32_t (*read)(const AM_RootView&);
        std::int32_t expected;
    };
    // Five units of drag make one step, and a negative dragUp goes down. Grid: 20 - 60 / 5 = 8.
    // Width: 100 - 375 / 5 = 25. Clone array: 8 + 40 / 5 = 16. The switch flips from 0 to 1 with
    // the press alone.
    const Case cases[] = {
        {"*i*GridSwitch", "show Grid", "off", 0.0f, [](const AM_RootView& r) { return r.isGridShown() ? 1 : 0; },
         1},
        {"*i*GridMenu", "Grid px", "20", -60.0f, [](const AM_RootView& r) { return r.getGridSpacing(); }, 8},
        {"*i*TF_w", "", "100", -375.0f, [](const AM_RootView& r) { return r.getTransformW(); }, 25},
        {"*i*CloneArray", "", "8", 40.0f, [](const AM_RootView& r) { return r.getCloneArrayCount(); }, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        EditRig rig;
        auto* skin = new AM_RootView(&rig.viewMan, {0, 0, 400, 300});
        rig.root->addChildControl(skin, 0xFFFFFFFFu, false);
        auto* row = rig.add<AM_View_EditMenus>(rig.root, {500, 0, 180, 20});
        row->setName(c.row);
        // Binding goes by name, so the row must exist and be named before this message is sent.
        skin->receiveMessage(&rig.viewMan, kMsg_SkinSetUp, 0, nullptr);
        EXPECT_EQ(row->getMenuMode(), AM_View_EditMenus::k_EditmenuMode_Integer);
        EXPECT_EQ(row->getLabelText(), c.label);
        EXPECT_EQ(row->getValueText(), c.shown);
        const bool drags = row->playMouseDown({505, 5}, 0);
        EXPECT_FALSE(rig.viewMan.isMenuOpen()) << "a yes/no row flips, a number follows the drag";
        EXPECT_EQ(drags, c.dragUp != 0.0f);
        // y grows downwards, so dragging up means a smaller y: with dragUp -60 the pointer moves
        // from 5 to 65.
        if (drags) row->playMouseDrag({505, 5 - c.dragUp});
        EXPECT_EQ(c.read(*skin), c.expected);

        // As a new skin replaces the old: taken out and deleted, with no notices.
        skin->unlink();
        delete skin;
        EXPECT_EQ(row->getMenuMode(), AM_View_EditMenus::k_EditmenuMode_Nothing);
        EXPECT_EQ(row->getValueText(), "");
        row->playMouseDown({505, 5}, 0);
        EXPECT_FALSE(rig.viewMan.isMenuOpen()) << "nothing left to choose for";
    }
}

// --- the inspector follows the skin editor's clicks and keys ---------------------------

namespace
{
// Counts how often the inspector is filled for this control and still lets the base class fill it,
// so selection runs its usual course.
class CountingControl : public EditControl
{
public:
    using EditControl::EditControl;
    void fillInspector() override
    {
        ++fills;
        EditControl::fillInspector();
    }
    std::int32_t fills = 0;
};
} // namespace

TEST(Inspector, FollowsShiftClicksTabAndPlainSelection)
{
    EditRig rig;
    rig.viewMan.setSkinEditorKeys(true);
    auto* a = rig.add<CountingControl>(rig.root, {10, 10, 30, 30});
    auto* b = rig.add<CountingControl>(rig.root, {100, 10, 30, 30});
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(a), static_cast<AM_ViewControl*>(b)})
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);

    struct Step
    {
        const char* what;
        void (*act)(AM_ViewMan&);
        // Totals since the start of the test, not per step. The steps share one rig, and each one
        // starts from the selection the step before has left.
        std::int32_t fillsOfA, fillsOfB;
    };
    // The point {20, 20} lies in a and {110, 20} in b. The second shift-click takes a out of the
    // selection and fills nothing, so both totals stay. Tab then goes from b, the last sibling,
    // back to a, and a's total becomes 2.
    const Step steps[] = {
        {"shift-click selects and shows a",
         [](AM_ViewMan& vm)
         {
             vm.handleMouseDown({20, 20}, AM_Modifier::Shift);
             vm.handleMouseUp({20, 20});
         },
         1, 0},
        {"shift-click again unselects: nothing shown",
         [](AM_ViewMan& vm)
         {
             vm.handleMouseDown({20, 20}, AM_Modifier::Shift);
             vm.handleMouseUp({20, 20});
         },
         1, 0},
        {"a plain click selects and shows b",
         [](AM_ViewMan& vm)
         {
             vm.handleMouseDown({110, 20}, 0);
             vm.handleMouseUp({110, 20});
         },
         1, 1},
        {"Tab walks on to a and shows it",
         [](AM_ViewMan& vm) { EXPECT_TRUE(vm.handleKeyEvent(AM_KeyCode::Tab, 0, nullptr)); }, 2, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.act(rig.viewMan);
        EXPECT_EQ(a->fills, s.fillsOfA);
        EXPECT_EQ(b->fills, s.fillsOfB);
    }
    EXPECT_EQ(rig.viewMan.getSelection(), a);
}

TEST(Inspector, TheTransformKeyBindsTheCloneModeRow)
{
    EditRig rig;
    rig.viewMan.setSkinEditorKeys(true);
    auto* tools = rig.add<AM_View_Pane>(rig.root, {0, 0, 200, 100});
    tools->setName("*i*XFormTools");
    auto* row = rig.add<AM_View_EditMenus>(tools, {0, 0, 180, 20});
    row->setName("*i*CloneMode");
    // Hidden at the start, because the key toggles the tools: the first press has to open them and
    // bind the row, the second closes them.
    tools->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    // Set before the key is pressed, so the row must pick up the current mode when it is bound and
    // show it by name.
    rig.viewMan.setCloningMode(17);

    EXPECT_TRUE(rig.viewMan.handleKeyEvent('x', 0, nullptr));
    EXPECT_TRUE(tools->isVisible(false)) << "the tools open";
    ASSERT_EQ(row->getMenuMode(), AM_View_EditMenus::k_EditmenuMode_Integer);
    EXPECT_EQ(row->getValueText(), "next Module");
    row->playMouseDown({5, 5}, 0);
    rig.viewMan.finishPopupMenu(entryIndex(rig.viewMan, 0, "Param +2"));
    EXPECT_EQ(rig.viewMan.getCloningMode(), 2);

    // The key finds the row by its name, so after this it finds none and still has to close the
    // tools.
    row->setName("elsewhere");
    EXPECT_TRUE(rig.viewMan.handleKeyEvent('x', 0, nullptr)) << "closing works without the row";
    EXPECT_FALSE(tools->isVisible(false));
}

TEST(EditMenu, ATemplateThatGoesIsForgotten)
{
    EditRig rig;
    auto* a = rig.add(rig.root, {10, 10, 30, 30});
    auto* model = rig.add(rig.root, {100, 10, 64, 48});
    model->setName("Model");
    rig.choose(model, {"mark as template"});
    ASSERT_EQ(rig.viewMan.getTemplateControl(), model);
    // Same order as for any control that goes: announced, taken out, deleted. The view manager
    // must then hold no pointer to it, and the menus of other controls must stop offering "size
    // from Model" and its like.
    model->setDisposing(true, false);
    model->unlink();
    delete model;
    EXPECT_EQ(rig.viewMan.getTemplateControl(), nullptr);
    const std::vector<MenuRow> rows = rig.editMenu(a);
    for (const MenuRow& r : rows)
        EXPECT_EQ(r.text.find("from Model"), std::string::npos) << r.text;
}

namespace
{
// The texts of the colour-slot menu of a row, top level and by sub-menu.
struct ColourMenu
{
    std::vector<MenuRow> rows;
    std::vector<std::string> items(const std::string& sub = "") const
    {
        // An empty name stands for the top level, which is menu 0. A sub-menu that does not exist
        // gives -1 and so an empty list, which lets lists() answer false without a special case.
        return itemsOf(rows, sub.empty() ? 0 : subMenu(rows, 0, sub));
    }
    bool lists(const std::string& sub, const std::string& name) const
    {
        const std::vector<std::string> texts = items(sub);
        return std::find(texts.begin(), texts.end(), name) != texts.end();
    }
};

// A row bound to slot 1 of a knob, with helpers to add colours, open the row's menu and choose
// from it. open() has to come before choose(), which searches the menu that is open at that
// moment.
struct ColourRowRig
{
    ColourRowRig()
    {
        knob = rig.add(rig.root, {10, 10, 30, 30});
        row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
        row->setEditMode(false);
        row->editColourSlot(knob, 1);
    }
    // The flags are set before the colour is added. By default it is editable and not transient,
    // as a user's own colour would be.
    AM_Colour* colour(const char* name, bool editable = true, bool transient = false)
    {
        auto* c = new AM_Colour(&rig.viewMan, name, 0x808080FFu);
        c->setEditFlags(editable, transient, false);
        rig.viewMan.addColour(c);
        return c;
    }
    ColourMenu open()
    {
        row->playMouseDown({5, 5}, 0);
        return {menuRows(rig.viewMan)};
    }
    void choose(const std::string& sub, const std::string& name)
    {
        const std::int32_t menu = sub.empty() ? 0 : subMenu(menuRows(rig.viewMan), 0, sub);
        // Unlike in chooseIn, 0 is allowed here, since it means the top level; -1 is a sub-menu
        // that was not found.
        ASSERT_GE(menu, 0) << sub;
        const std::int32_t entry = entryIndex(rig.viewMan, menu, name);
        ASSERT_GT(entry, 0) << name;
        rig.viewMan.finishPopupMenu(entry);
    }
    EditRig rig;
    EditControl* knob = nullptr;
    AM_View_EditMenus* row = nullptr;
};
} // namespace

TEST(Inspector, TheColourRowsMenuGroupsColoursByPrefixStandardAndDefault)
{
    ColourRowRig r;
    // The prefix ends at a space, a hyphen or an underscore and is compared without regard to
    // case, so "Pad A", "pad B" and "Pad-C" share one. "defaultText" and "WireC3" go to "Default"
    // by their names.
    for (const char* name : {"Pad A", "pad B", "Pad-C", "Lead 1", "defaultText", "WireC3", "Bass_1"})
        r.colour(name);
    r.colour("hidden", false);
    // These two are transient and land in "Standard", yet they count for the prefix: "Bass_1" is
    // the only one listed under "Bass", while "Lead 1", alone with its prefix, gets no group.
    r.colour("Bass 2", true, true);
    r.colour("Bass lent", true, true);
    AM_Colour* gradient = r.colour("Sweep");
    gradient->add(new AM_Colour(&r.rig.viewMan, "Sweep element", 0xFFFFFFFFu));

    const ColourMenu menu = r.open();
    ASSERT_TRUE(r.rig.viewMan.isMenuOpen());
    const std::vector<std::string> top = menu.items();
    ASSERT_GE(top.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 4),
              (std::vector<std::string>{"None", "-", "Standard", "Default"}))
        << "nothing assigned yet, so no last colour";

    // Where each colour goes: "" is the top level.
    const struct
    {
        const char* name;
        const char* menu;
    } cases[] = {
        {"Pad A", "Pad"},           {"pad B", "Pad"},      {"Pad-C", "Pad"},       {"Lead 1", ""},
        {"defaultText", "Default"}, {"WireC3", "Default"}, {"Bass 2", "Standard"}, {"Bass lent", "Standard"},
        {"Bass_1", "Bass"},         {"Sweep", ""},
    };
    for (const auto& k : cases)
    {
        EXPECT_TRUE(menu.lists(k.menu, k.name)) << k.name << " in '" << k.menu << "'";
        // Each colour must be absent from all the other menus too, so one listed twice would fail
        // here.
        for (const char* other : {"", "Pad", "Bass", "Standard", "Default"})
        {
            if (std::string(other) != k.menu)
            {
                EXPECT_FALSE(menu.lists(other, k.name)) << k.name << " in " << other;
            }
        }
    }
    EXPECT_EQ(menu.items("Pad"), (std::vector<std::string>{"Pad A", "pad B", "Pad-C"}));
    EXPECT_EQ(subMenu(menu.rows, 0, "Lead"), -1) << "a prefix seen once makes no group";
    // The lookup is exact in case, so it finds "Pad" and not "pad".
    EXPECT_EQ(subMenu(menu.rows, 0, "pad"), -1) << "the group takes the first colour's spelling";
    for (const char* sub : {"", "Pad", "Bass", "Standard", "Default"})
    {
        EXPECT_FALSE(menu.lists(sub, "hidden")) << "not editable";
        EXPECT_FALSE(menu.lists(sub, "Sweep element")) << "a gradient's element";
    }
}

TEST(Inspector, AColourChosenInTheRowsMenuFillsTheSlotAndComesFirstNextTime)
{
    ColourRowRig r;
    AM_Colour* padC = r.colour("Pad-C");
    r.colour("Pad A");
    r.open();
    r.choose("Pad", "Pad-C");
    EXPECT_EQ(r.knob->getColour(1), padC);
    EXPECT_EQ(r.rig.viewMan.getLastAssignedColour(), padC);
    r.row->timerTick();
    EXPECT_EQ(r.row->getValueText(), "Pad-C");

    const std::vector<std::string> top = r.open().items();
    ASSERT_GE(top.size(), 6u);
    // The last colour stands at the top between two separators. Without one the list has a single
    // separator and goes on with "Standard", as the test above shows.
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 6),
              (std::vector<std::string>{"None", "-", "Pad-C", "-", "Standard", "Default"}));
    // "None" empties the slot. The row shows that only after the tick below.
    r.choose("", "None");
    EXPECT_EQ(r.knob->getColour(1), nullptr);
    r.row->timerTick();
    EXPECT_EQ(r.row->getValueText(), " . ");

    // A slot the control lacks, or no control, opens nothing.
    for (AM_ViewControl* target :
         {static_cast<AM_ViewControl*>(r.knob), static_cast<AM_ViewControl*>(nullptr)})
    {
        // The knob has slots 0 and 1, so 5 is out of range. The second round has no control at
        // all. In both the press has nothing to offer and must leave the menu closed.
        r.row->editColourSlot(target, 5);
        EXPECT_FALSE(r.row->playMouseDown({5, 5}, 0));
        EXPECT_FALSE(r.rig.viewMan.isMenuOpen());
    }
}

TEST(Inspector, TheRowsEditMenuTogglesIterate)
{
    EditRig rig;
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    row->setName("row");
    // The first round turns the flag on and the second turns it off again, on the same row, so the
    // check mark is seen in both states.
    for (bool before : {false, true})
    {
        const std::vector<MenuRow> rows = rig.editMenu(row);
        ASSERT_GE(rows.size(), 4u);
        EXPECT_EQ(rows[1].text, "row") << "the control's name comes first";
        EXPECT_EQ(rows[rows.size() - 2].text, "-");
        const MenuRow& item = rows.back();
        EXPECT_EQ(item.text, "iterate");
        // The lower 16 bits say that the command belongs to the control's own class; the upper
        // half, here 1, numbers it among that class's commands.
        EXPECT_EQ(item.id, AM_EditMenuCmd_ControlSpecific | (1 << 16));
        EXPECT_EQ(item.flags & (AM_Menu::Action::kCheckable | AM_Menu::Action::kChecked),
                  AM_Menu::Action::kCheckable | (before ? AM_Menu::Action::kChecked : 0u));
        // Row i is entry i, so the last row's index is the position to choose.
        rig.viewMan.finishPopupMenu(static_cast<std::int32_t>(rows.size()) - 1);
        EXPECT_EQ(row->iterate, !before);
    }
}

namespace
{
// Records the renames the rows tell.
class RenameProbe : public AM_ViewControl
{
public:
    using AM_ViewControl::AM_ViewControl;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override
    {
        // `data` is kept as the bare address it arrives as. The test compares it with the control
        // that was renamed and does not follow it.
        if (message == kMsg_ControlCreated) told.push_back(data);
        return AM_ViewControl::receiveMessage(sender, message, argument, data);
    }
    std::vector<void*> told;
};
} // namespace

TEST(Inspector, ADoubleClickRenamesThroughTheNameRowAndTellsTheRename)
{
    const struct
    {
        const char* typed;
        const char* result;
    } cases[] = {
        {"Dial", "Dial"},  // free: taken
        {"ab", "Knob"},    // too short: the old name comes back
        {"Other", "Knob"}, // another control's name
    };
    for (const auto& k : cases)
    {
        EditRig rig;
        auto* probe = rig.add<RenameProbe>(rig.root, {200, 200, 10, 10});
        auto* knob = rig.add(rig.root, {10, 10, 30, 30});
        knob->setName("Knob");
        knob->setFlags(AM_ViewControl::kEditMode);
        rig.add(rig.root, {50, 10, 30, 30})->setName("Other");
        auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
        row->setEditMode(false);
        // The row edits the name where the control keeps it, so the test needs a writable pointer
        // to that same buffer and gives its size, 32, along.
        char* name = const_cast<char*>(knob->getName());
        row->editText(knob, name, 32, "Knob type");
        EXPECT_EQ(row->getCaption(), "Knob");

        const std::int32_t inputs = rig.viewMan.getTextInputCount();
        EXPECT_FALSE(row->playMouseDown({5, 5}, 0));
        EXPECT_EQ(rig.viewMan.getTextInputCount(), inputs) << "a press does not start the input";
        row->doubleClick({5, 5}, 0);
        EXPECT_EQ(rig.viewMan.getTextInputCount(), inputs + 1);
        EXPECT_TRUE(probe->told.empty());

        // Plays the part of the text input: the typed text goes into the buffer first, and the
        // message then says that it is done. The old name is overwritten by now, so the row must
        // have kept its own copy to bring "Knob" back.
        std::snprintf(name, 32, "%s", k.typed);
        // Catches what is printed while the name is checked. The two calls belong together;
        // without the second, later output would stay captured.
        testing::internal::CaptureStdout();
        row->receiveMessage(nullptr, kMsg_TextInputDone, 0, name);
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(knob->getName(), k.result) << k.typed;
        EXPECT_EQ(row->getCaption(), k.result) << k.typed;
        // Exactly one message per input, with the knob as its data, and it comes also when the new
        // name was refused.
        EXPECT_EQ(probe->told, std::vector<void*>{knob}) << k.typed;
    }
}

TEST(Inspector, ATextRowShowsItsBufferAndTellsNoRenameOfAnotherText)
{
    EditRig rig;
    auto* probe = rig.add<RenameProbe>(rig.root, {200, 200, 10, 10});
    auto* knob = rig.add(rig.root, {10, 10, 30, 30});
    knob->setName("Knob");
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    row->setEditMode(false);
    // A buffer that is not the control's name. The row edits it in the same way but must neither
    // rename the knob nor tell anyone.
    char buffer[16] = "label";
    row->editText(knob, buffer, sizeof buffer, nullptr);
    row->doubleClick({5, 5}, 0);
    std::snprintf(buffer, sizeof buffer, "caption");
    row->receiveMessage(nullptr, kMsg_TextInputDone, 0, buffer);
    EXPECT_EQ(row->getCaption(), "caption");
    EXPECT_STREQ(knob->getName(), "Knob");
    EXPECT_TRUE(probe->told.empty()) << "the text is not the control's name";
}

namespace
{
// A control with a named choice, a plain count and a text among its properties; it
// records which of them it was told changed.
class ChoiceControl : public AM_ViewControl
{
public:
    ChoiceControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) {}
    std::int32_t describeProperties(AM_View_Property* records) override
    {
        // The empty name at the end closes the list, as the record holds no count. The array is
        // static so that the pointer in the record stays good after this call.
        static const AM_Name32 kModes[] = {AM_Name32("Plain"), AM_Name32("Shaded"), AM_Name32("Glass"),
                                           AM_Name32()};
        records[0] =
            AM_View_Property{AM_View_Property::kInteger, "mode", kModes, &mode, 0.0f, 2.0f, 0.0f, 1.0f};
        records[1] =
            AM_View_Property{AM_View_Property::kInteger, "count", nullptr, &count, 1.0f, 16.0f, 4.0f, 1.0f};
        // 23 characters and the closing zero fill the 24 bytes of `title`.
        records[2] =
            AM_View_Property{AM_View_Property::kText, "title", nullptr, title, 0.0f, 23.0f, 0.0f, 0.0f};
        return 3;
    }
    // Tells a text property by the address it edits and answers the size of that buffer, closing
    // zero included. Any other record gets 0.
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override
    {
        return record.value == title ? sizeof title : 0;
    }
    void propertyChanged(const char* name) override { changed.emplace_back(name ? name : ""); }
    // Counts and does not call the base class, so no inspector is needed in this test.
    void fillInspector() override { ++inspections; }
    std::int32_t inspections = 0;
    std::int32_t mode = 1;
    std::int32_t count = 4;
    char title[24] = "Hello";
    std::vector<std::string> changed;
};
} // namespace

// Integer and text properties of a control are edited in the inspector as a choice, a
// number and a text, and the control hears which property changed.
TEST(Inspector, IntegerAndTextPropertiesAreEditable)
{
    EditRig rig;
    auto* control = rig.add<ChoiceControl>(rig.root, {200, 0, 30, 30});
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    ASSERT_EQ(control->describeProperties(records), 3);

    // The named choice opens its names, the current one checked.
    auto* choice = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    choice->setEditMode(false);
    choice->editProperty(control, records[0]);
    EXPECT_EQ(choice->getLabelText(), "mode");
    EXPECT_EQ(choice->getValueText(), "Shaded");
    choice->playMouseDown({5, 5}, 0);
    ASSERT_TRUE(rig.viewMan.isMenuOpen());
    const std::int32_t glass = entryIndex(rig.viewMan, 0, "Glass");
    ASSERT_GT(glass, 0);
    rig.viewMan.finishPopupMenu(glass);
    EXPECT_EQ(control->mode, 2);
    EXPECT_EQ(choice->getValueText(), "Glass");
    EXPECT_EQ(control->changed, (std::vector<std::string>{"mode"}));
    EXPECT_EQ(control->inspections, 1) << "a chosen name fills the inspector again";

    // A count without names follows the drag and the wheel, within its range.
    auto* number = rig.add<AM_View_EditMenus>(rig.root, {0, 20, 180, 100});
    number->setEditMode(false);
    number->editProperty(control, records[1]);
    EXPECT_EQ(number->getValueText(), "4");
    ASSERT_TRUE(number->playMouseDown({5, 50}, 0));
    // Ten units up are two steps, from 4 to 6.
    number->playMouseDrag({5, 40});
    EXPECT_EQ(control->count, 6);
    // 6 + 100 is held at the upper end of 16.
    number->mouseWheel(0, 100, 0, {5, 50}, false);
    EXPECT_EQ(control->count, 16);
    EXPECT_EQ(control->changed.back(), "count");
    EXPECT_EQ(control->inspections, 1) << "drags and the wheel do not";

    // A text goes through the text input, which a double click starts.
    auto* text = rig.add<AM_View_EditMenus>(rig.root, {0, 40, 180, 20});
    text->setEditMode(false);
    text->editProperty(control, records[2]);
    EXPECT_EQ(text->getLabelText(), "title");
    EXPECT_EQ(text->getValueText(), "Hello");
    const std::int32_t inputs = rig.viewMan.getTextInputCount();
    text->doubleClick({5, 45}, 0);
    EXPECT_EQ(rig.viewMan.getTextInputCount(), inputs + 1);
    // Stands in for the text input, which writes into the control's own buffer before it reports
    // that it is done.
    std::snprintf(control->title, sizeof control->title, "%s", "World");
    text->receiveMessage(&rig.viewMan, kMsg_TextInputDone, 0, control->title);
    EXPECT_EQ(text->getValueText(), "World");
    EXPECT_EQ(control->changed.back(), "title");
}

// A port row's menu lists the parameters the port takes and, while one is connected,
// ends with "Unassign <parameter>", which lets the port go.
TEST(Inspector, APortRowUnassignsTheConnectedParameter)
{
    EditRig rig;
    auto* knob = rig.add(rig.root, {10, 10, 30, 30}, 2);
    const AM_ParamInfo* p1a = rig.vi.getParamInfo(4, false);
    ASSERT_NE(p1a, nullptr);
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    row->setEditMode(false);
    row->editParameterPort(knob, 1);

    // Nothing connected: no unassign entry.
    row->playMouseDown({5, 5}, 0);
    ASSERT_TRUE(rig.viewMan.isMenuOpen());
    // With the start position 0, rfind looks only at the beginning of the text, so npos means that
    // the entry does not begin with "Unassign".
    for (const MenuRow& r : menuRows(rig.viewMan))
        EXPECT_EQ(r.text.rfind("Unassign", 0), std::string::npos) << r.text;
    // Closes the menu without a choice, so the next press opens one built for the connected port.
    rig.viewMan.clearMenu();

    ASSERT_TRUE(knob->connectParameterPort(1, p1a));
    TestLogCapture log;
    row->playMouseDown({5, 5}, 0);
    ASSERT_TRUE(rig.viewMan.isMenuOpen());
    EXPECT_EQ(log.countContaining("UNASSIGN"), 1);
    const std::vector<MenuRow> rows = menuRows(rig.viewMan);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.back().text, std::string("Unassign ") + p1a->longName);
    EXPECT_EQ(rows[rows.size() - 2].text, "-");
    // Choosing the last entry frees the port at once; the caption follows with the next tick.
    rig.viewMan.finishPopupMenu(static_cast<std::int32_t>(rows.size()) - 1);
    EXPECT_EQ(knob->getParamInfo(1), nullptr);
    row->timerTick();
    EXPECT_EQ(row->getCaption(), " . ");
}

namespace
{
const std::int32_t kXyKinds[] = {kParamKind_XYAxis};
const AM_ViewPortDefinition kXyPorts[] = {{0, "Pad XY", 1, kXyKinds}};
// A control whose only port takes a kind no module of the rig has.
class PadControl : public AM_ViewControl
{
public:
    PadControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 1, kXyPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
};
} // namespace

TEST(Inspector, APortNoModuleServesShowsItsNameGreyed)
{
    EditRig rig;
    auto* pad = rig.add<PadControl>(rig.root, {10, 10, 30, 30});
    auto* row = rig.add<AM_View_EditMenus>(rig.root, {0, 0, 180, 20});
    row->setEditMode(false);
    row->editParameterPort(pad, 0);
    row->playMouseDown({5, 5}, 0);
    ASSERT_TRUE(rig.viewMan.isMenuOpen());
    const std::vector<MenuRow> rows = menuRows(rig.viewMan);
    // Entry 0 and one disabled entry. The menu still opens and names the port, so the user sees
    // that it exists but has nothing to connect to.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].text, "Pad XY");
    EXPECT_TRUE(rows[1].flags & AM_Menu::Action::kDisabled);
}
