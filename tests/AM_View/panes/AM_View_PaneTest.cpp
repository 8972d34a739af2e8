#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"

namespace
{
struct SnapCase
{
    const char* what;
    bool gridShown;
    std::int32_t spacing;
    vec2 point;
    bool snapped;
    vec2 offset; // what the caller's offset (started at 100, 100) holds afterwards
};

class SkinRootSnap : public ::testing::TestWithParam<SnapCase>
{
};

TEST_P(SkinRootSnap, ACoordinateWithinEightOfAGridLineGetsTheStepBack)
{
    const SnapCase& k = GetParam();
    AM_ViewMan vm;
    vm.clearSetup();
    auto* root = dynamic_cast<AM_RootView*>(vm.getSkinRoot());
    ASSERT_NE(root, nullptr);
    root->setGridShown(k.gridShown);
    root->setGridSpacing(k.spacing);
    vec2 offset{100.0f, 100.0f};
    EXPECT_EQ(vm.snapToGrid(k.point, offset), k.snapped);
    EXPECT_FLOAT_EQ(offset.x, k.offset.x);
    EXPECT_FLOAT_EQ(offset.y, k.offset.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinRootSnap,
    ::testing::Values(SnapCase{"BothNearLines", true, 10, {23.0f, 47.0f}, true, {-3.0f, -7.0f}},
                      SnapCase{"OnlyYNear", true, 10, {29.0f, 55.0f}, true, {100.0f, -5.0f}},
                      // The remainder is taken towards zero, so left of the origin it is negative.
                      SnapCase{"LeftOfTheOrigin", true, 10, {-3.0f, 40.0f}, true, {3.0f, 0.0f}},
                      SnapCase{"WideGridFarFromLines", true, 20, {18.0f, 30.0f}, false, {100.0f, 100.0f}},
                      SnapCase{"EightIsTooFar", true, 20, {8.0f, 48.0f}, false, {100.0f, 100.0f}},
                      SnapCase{"HiddenGrid", false, 10, {23.0f, 47.0f}, false, {100.0f, 100.0f}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SkinRootSnapWithoutRoot, AViewManagerWithoutSkinRootNeverSnaps)
{
    AM_ViewMan vm;
    vec2 offset{1.0f, 1.0f};
    EXPECT_FALSE(vm.snapToGrid({3.0f, 3.0f}, offset));
    EXPECT_FLOAT_EQ(offset.x, 1.0f);
}

// A pane has four colour slots, each starting as the view manager's "default<slot>" colour
// when the skin defines one; a slot without such a colour stays empty.
TEST(PaneColours, FourSlotsStartAsTheDefaultColoursTheSkinDefines)
{
    AM_ViewMan vm;
    vm.clearSetup();
    const std::string skin = "COLOUR name='defaultBackground' rgba='c0c0c0ff'\n"
                             "COLOUR name='defaultTint' rgba='10203040'\n";
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
    AM_View_Pane pane(&vm, {0, 0, 50, 50});
    ASSERT_EQ(pane.getNumColours(), 4);
    const struct
    {
        const char* slot;
        const char* colour; // nullptr: empty
    } slots[] = {{"Background", "defaultBackground"}, {"Border", nullptr}, {"BackHighlight", nullptr},
                 {"Tint", "defaultTint"}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const auto& k = slots[i];
        EXPECT_STREQ(pane.getColourSlotName(i), k.slot);
        const AM_Colour* colour = pane.getColour(i);
        EXPECT_STREQ(colour ? colour->getName() : nullptr, k.colour) << k.slot;
    }
}

// A view manager that keeps the text input it was asked for instead of showing a field.
class InputViewMan : public AM_ViewMan
{
public:
    using AM_ViewMan::AM_ViewMan;
    void startTextInput(AM_Object* client, std::int32_t length, char* text, void* data) override
    {
        AM_ViewMan::startTextInput(client, length, text, data);
        inputClient = client;
        inputLength = length;
        inputText = text;
    }
    void editScript(AM_ViewControl* control) override { scriptEdited.push_back(control); }
    std::vector<AM_ViewControl*> scriptEdited;
    AM_Object* inputClient = nullptr;
    std::int32_t inputLength = 0;
    char* inputText = nullptr;
};

// Records the messages a pane sends its parent.
class ParentProbe : public AM_View_Pane
{
public:
    using AM_View_Pane::AM_View_Pane;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* data) override
    {
        if (message == kMsg_PlaceRackMember) placed.push_back(static_cast<const char*>(data));
        return AM_View_Pane::receiveMessage(sender, message, argument, data);
    }
    std::vector<std::string> placed;
};

struct PaneMenuRig
{
    PaneMenuRig()
    {
        vi.addModule("Osc1");
        vi.finishTable();
        vm.registerControlTypesAndColours();
        vm.clearSetup();
        vm.setEditModeOn(true);
        parent = new ParentProbe(&vm, {0, 0, 400, 400});
        vm.getSkinRoot()->addChildControl(parent, 0xFFFFFFFFu, false);
        pane = new AM_View_Pane(&vm, {10, 10, 200, 200});
        parent->addChildControl(pane, 0xFFFFFFFFu, false);
    }
    std::vector<std::string> topLevel()
    {
        std::vector<std::string> texts;
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (vm.getMenuEntry(i)->parentMenu() == 0)
                texts.push_back(vm.getMenuEntry(i)->text ? vm.getMenuEntry(i)->text : "");
        return texts;
    }
    std::int32_t index(const std::string& text)
    {
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        {
            const AM_MenuEntry* e = vm.getMenuEntry(i);
            if (e->parentMenu() == 0 && e->text && text == e->text) return i;
        }
        return -1;
    }
    void choose(const std::string& text)
    {
        vm.openEditMenu(pane, {0, 0});
        const std::int32_t i = index(text);
        ASSERT_GT(i, 0) << text;
        vm.finishPopupMenu(i);
    }
    bool ticked(const std::string& text)
    {
        const std::int32_t i = index(text);
        return i > 0 && (vm.getMenuEntry(i)->flags & AM_Menu::Action::kChecked) != 0;
    }
    // The CONTROL line with the control's own lines, and with `properties` its PROPERTY
    // lines of the inspector values too.
    static std::string skinText(AM_ViewControl& control, bool properties = false)
    {
        std::FILE* file = std::tmpfile();
        control.outputControl(file);
        if (properties) control.outputProperties(file);
        std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
        return text;
    }

    TestLogCapture log;
    TableInterface vi;
    InputViewMan vm{&vi, nullptr};
    ParentProbe* parent = nullptr;
    AM_View_Pane* pane = nullptr;
};

// After the entries every control has: renaming the shown layer, the four switches ticked
// by their state, then the commands; the cache entry only for a pane that paints offscreen.
TEST(PaneEditMenu, ListsTheLayerRenameTheSwitchesAndTheCommands)
{
    const std::vector<std::string> head{"-", "rename Layer 1", "-", "movable", "hideOnInit", "RackMember",
                                        "collapsible", "-", "save to file", "edit script", "enumerate children"};
    const std::vector<std::string> tail{"integerize children", "resize", "un-cache", "inject file"};
    for (const bool offscreen : {false, true})
    {
        SCOPED_TRACE(offscreen ? "offscreen" : "direct");
        PaneMenuRig rig;
        rig.pane->useOffscreen = offscreen;
        rig.pane->setProperty("hideOnInit", 0, "YES");
        rig.vm.openEditMenu(rig.pane, {0, 0});
        std::vector<std::string> expected = head;
        if (offscreen) expected.emplace_back("cache all auto offscreen panes");
        expected.insert(expected.end(), tail.begin(), tail.end());
        const std::vector<std::string> texts = rig.topLevel();
        ASSERT_GE(texts.size(), expected.size() + 2);
        EXPECT_EQ(texts.front(), rig.pane->getName());
        const std::vector<std::string> own(texts.end() - static_cast<std::ptrdiff_t>(expected.size()), texts.end());
        EXPECT_EQ(own, expected);
        EXPECT_EQ(*(texts.end() - static_cast<std::ptrdiff_t>(expected.size()) - 1), "Rename Control")
            << "the control's entries come first";
        EXPECT_FALSE(rig.ticked("movable"));
        EXPECT_TRUE(rig.ticked("hideOnInit"));
        EXPECT_FALSE(rig.ticked("RackMember"));
        EXPECT_FALSE(rig.ticked("collapsible"));
        rig.vm.finishPopupMenu(0);
    }
}

// Each switch of the menu flips its own flag and no other, and flips it back.
TEST(PaneEditMenu, EachSwitchTogglesItsOwnFlag)
{
    const struct
    {
        const char* entry;
        bool (AM_View_Pane::*flag)() const;
    } switches[] = {{"movable", &AM_View_Pane::isMovable},
                    {"hideOnInit", &AM_View_Pane::isHideOnInit},
                    {"RackMember", &AM_View_Pane::isRackMember},
                    {"collapsible", &AM_View_Pane::isCollapsible}};
    for (const auto& k : switches)
    {
        SCOPED_TRACE(k.entry);
        PaneMenuRig rig;
        rig.choose(k.entry);
        for (const auto& other : switches)
            EXPECT_EQ((rig.pane->*other.flag)(), &other == &k) << other.entry;
        rig.vm.openEditMenu(rig.pane, {0, 0});
        EXPECT_TRUE(rig.ticked(k.entry));
        rig.vm.finishPopupMenu(rig.index(k.entry));
        EXPECT_FALSE((rig.pane->*k.flag)());
    }
}

// "YES" sets a switch from the skin, anything else leaves it; the set ones are written
// back, the others not at all.
TEST(PaneSkinKeys, SwitchesReadYesAndAreWrittenWhenSet)
{
    PaneMenuRig rig;
    rig.pane->setProperty("movable", 0, "yes");
    rig.pane->setProperty("hideOnInit", 0, "1");
    EXPECT_FALSE(rig.pane->isMovable());
    EXPECT_FALSE(rig.pane->isHideOnInit());
    const std::string name = rig.pane->getName();
    std::string text = PaneMenuRig::skinText(*rig.pane);
    for (const char* key : {"movable", "hideOnInit", "RackMember"})
        EXPECT_EQ(text.find(std::string("name='") + key + "'"), std::string::npos) << key;

    rig.pane->setProperty("movable", 0, "YES");
    rig.pane->setProperty("RackMember", 0, "YES");
    rig.pane->setProperty("movable", 0, "NO");
    EXPECT_TRUE(rig.pane->isMovable()) << "only YES changes the switch";
    EXPECT_TRUE(rig.pane->isRackMember());
    EXPECT_FALSE(rig.pane->isHideOnInit());
    text = PaneMenuRig::skinText(*rig.pane);
    const std::string movable = "\nPROPERTY control='" + name + "' name='movable' id='0' value='YES'";
    const std::string rack = "\nPROPERTY control='" + name + "' name='RackMember' id='0' value='YES'";
    ASSERT_NE(text.find(movable), std::string::npos) << text;
    ASSERT_NE(text.find(rack), std::string::npos) << text;
    EXPECT_LT(text.find(movable), text.find(rack));
    EXPECT_EQ(text.find("name='hideOnInit'"), std::string::npos);
}

// "Associated Module" is an inspector text of 32 bytes; a pane that stands for no module
// writes no line for it, one that does writes it once.
TEST(PaneSkinKeys, TheAssociatedModuleIsAnInspectorTextWrittenOnlyWhenSet)
{
    PaneMenuRig rig;
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = rig.pane->describeProperties(records);
    const AM_View_Property* module = nullptr;
    for (std::int32_t i = 0; i < n; ++i)
        if (std::string(records[i].name) == "Associated Module") module = &records[i];
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->kind, AM_View_Property::kText);
    EXPECT_EQ(rig.pane->textPropertyCapacity(*module), 32u);
    EXPECT_EQ(PaneMenuRig::skinText(*rig.pane, true).find("Associated Module"), std::string::npos);

    // What the inspector writes into the record is the pane's module.
    std::snprintf(static_cast<char*>(module->value), 32, "%s", "Dly");
    EXPECT_STREQ(rig.pane->getAssociatedModule(), "Dly");
    const std::string text = PaneMenuRig::skinText(*rig.pane, true);
    const std::string line = "\nPROPERTY control='" + std::string(rig.pane->getName()) +
                             "' name='Associated Module' id='0' value='Dly'";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << "written once";
}

// The inspector lists the pane's sixteen settings in their order; the switches among them
// that are skin keys too are written once each and read back.
TEST(PaneSkinKeys, TheInspectorListsSixteenSettingsAndTheSwitchesRoundTripOnce)
{
    PaneMenuRig rig;
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = rig.pane->describeProperties(records);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n; ++i)
        names.emplace_back(records[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"BlendMode", "Inset", "Radius", "Highlight Width",
                                               "highlightAbove", "useOffscreen", "keepOffscreenCached",
                                               "filtersOnBackground", "composite Controls", "isAboveOverlays",
                                               "Z Layer", "clickThrough", "disableStandardMenu",
                                               "ModifierMode", "Associated Module", "isModMatrixSlot"}));

    for (const char* key : {"isAboveOverlays", "clickThrough", "disableStandardMenu"})
        rig.pane->setProperty(key, 0, "YES");
    rig.pane->setModMatrixSlot(true);
    EXPECT_TRUE(rig.pane->isAboveOverlays());
    const std::string text = PaneMenuRig::skinText(*rig.pane, true);
    const std::string name = rig.pane->getName();
    for (const char* key : {"isAboveOverlays", "clickThrough", "disableStandardMenu", "isModMatrixSlot"})
    {
        const std::string line = "\nPROPERTY control='" + name + "' name='" + key + "' id='0' value='YES'";
        ASSERT_NE(text.find(line), std::string::npos) << key << text;
        EXPECT_EQ(text.find(line), text.rfind(line)) << key << " written once";
    }
    EXPECT_EQ(text.find("name='layers'"), std::string::npos) << "the layer lines carry the count";

    auto* copy = new AM_View_Pane(&rig.vm, {0, 0, 50, 50});
    rig.parent->addChildControl(copy, 0xFFFFFFFFu, false);
    rig.log.lines().clear();
    for (const char* key :
         {"isAboveOverlays", "clickThrough", "disableStandardMenu", "isModMatrixSlot", "layers"})
        copy->setProperty(key, 0, key == std::string("layers") ? "3" : "YES");
    EXPECT_TRUE(copy->isAboveOverlays());
    EXPECT_TRUE(copy->isClickThrough());
    EXPECT_TRUE(copy->isStandardMenuDisabled());
    EXPECT_TRUE(copy->isModMatrixSlot());
    EXPECT_EQ(copy->getLayerCount(), 1) << "an older skin's count is left to its layer lines";
    EXPECT_TRUE(rig.log.lines().empty());
}

// While an above-overlay pane is shown the view manager leaves its overlays out; the
// count follows what is shown, through the pane's own switch and its parent's, and a
// setting changed while shown never unbalances it.
TEST(PaneAboveOverlays, AShownPaneOfThatKindSuspendsTheOverlaysUntilItHides)
{
    PaneMenuRig rig;
    rig.vm.setEditModeOn(false);
    auto* plain = new AM_View_Pane(&rig.vm, {0, 0, 20, 20});
    rig.parent->addChildControl(plain, 0xFFFFFFFFu, false);
    const auto shown = [&](AM_ViewControl* c, bool on) { c->setVisibleInLayers(on, 0xFFFFFFFFu, false); };

    shown(plain, false);
    shown(plain, true);
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 0) << "a plain pane suspends nothing";

    rig.pane->setProperty("isAboveOverlays", 0, "YES");
    shown(rig.pane, false);
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 0);
    shown(rig.pane, true);
    shown(rig.pane, true);
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 1) << "counted once however often it is shown";
    shown(rig.parent, false);
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 0) << "hidden with its parent";
    shown(rig.parent, true);
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 1);

    rig.pane->setAboveOverlays(false);
    shown(rig.pane, false);
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 0) << "the setting switched off while shown";
    shown(rig.pane, true);
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 0);

    rig.pane->setAboveOverlays(true);
    shown(rig.pane, false);
    shown(rig.pane, true);
    ASSERT_EQ(rig.vm.getOverlaysSuspended(), 1);
    rig.pane->unlink();
    rig.pane->setDisposing(true, false);
    delete rig.pane;
    rig.pane = nullptr;
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 0) << "a pane deleted while shown no longer holds them";
    auto* again = new AM_View_Pane(&rig.vm, {0, 0, 20, 20});
    rig.parent->addChildControl(again, 0xFFFFFFFFu, false);
    again->setAboveOverlays(true);
    shown(again, true);
    ASSERT_EQ(rig.vm.getOverlaysSuspended(), 1);
    rig.vm.clearSetup();
    EXPECT_EQ(rig.vm.getOverlaysSuspended(), 0) << "nor one that goes with its skin";
}

// The rename entry edits the shown layer's name in place, 32 bytes with the terminator.
TEST(PaneEditMenu, RenameEditsTheShownLayersName)
{
    PaneMenuRig rig;
    ASSERT_TRUE(rig.pane->addLayer());
    rig.vm.openEditMenu(rig.pane, {0, 0});
    EXPECT_GT(rig.index("rename Layer 2"), 0);
    rig.vm.finishPopupMenu(rig.index("rename Layer 2"));
    ASSERT_NE(rig.vm.inputText, nullptr);
    EXPECT_EQ(rig.vm.inputClient, rig.pane);
    EXPECT_EQ(rig.vm.inputLength, 32);
    EXPECT_STREQ(rig.vm.inputText, "Layer 2");
    // More layers while the field is open leave the edited name where it is.
    for (int i = 0; i < 20; ++i) rig.pane->addLayer();
    std::snprintf(rig.vm.inputText, 32, "%s", "Drums");
    EXPECT_STREQ(rig.pane->getLayerName(1), "Drums");
    EXPECT_STREQ(rig.pane->getLayerName(0), "Layer 1");
}

// A rack member given a module names its first layer after it and asks its parent to
// place it; a plain pane does not.
TEST(PaneEditMenu, ARackMemberGivenAModuleTakesItsName)
{
    PaneMenuRig rig;
    AM_MenuEntry reassign;
    reassign.id = (1 << 16) | AM_ViewControl::kEditReassignChildren;
    rig.pane->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, reassign);
    EXPECT_TRUE(rig.parent->placed.empty());
    EXPECT_STREQ(rig.pane->getLayerName(0), "Layer 1");

    rig.pane->setProperty("RackMember", 0, "YES");
    rig.pane->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, reassign);
    EXPECT_STREQ(rig.pane->getLayerName(0), "Osc1");
    EXPECT_EQ(rig.parent->placed, (std::vector<std::string>{"Osc1"}));
    EXPECT_EQ(TestLogCapture::countEqual("reassigning Rackmember!"), 1);
    EXPECT_EQ(TestLogCapture::countEqual("setting first layer name to Osc1"), 1);
}

// Names run prefix, type letters, number; each control's later siblings are named before
// its children, with one counter; a name that would not fit puts the prefix last.
TEST(PaneEditMenu, EnumerateChildrenNamesSiblingsBeforeChildren)
{
    PaneMenuRig rig;
    AM_ViewMan& vm = rig.vm;
    auto* first = new AM_View_Pane(&vm, {10, 10, 50, 50});
    auto* second = dynamic_cast<AM_View_Label*>(vm.createControl("Label"));
    ASSERT_NE(second, nullptr);
    auto* inFirst = dynamic_cast<AM_View_Label*>(vm.createControl("Label"));
    auto* inSecond = new AM_View_Pane(&vm, {10, 10, 20, 20});
    rig.pane->addChildControl(first, 0xFFFFFFFFu, false);
    rig.pane->addChildControl(second, 0xFFFFFFFFu, false);
    first->addChildControl(inFirst, 0xFFFFFFFFu, false);
    second->addChildControl(inSecond, 0xFFFFFFFFu, false);

    rig.pane->setName("Main");
    rig.choose("enumerate children");
    EXPECT_STREQ(first->getName(), "MainPa0");
    EXPECT_STREQ(second->getName(), "MainLa1");
    EXPECT_STREQ(inSecond->getName(), "MainPa2") << "the later sibling's children come first";
    EXPECT_STREQ(inFirst->getName(), "MainLa3");

    rig.pane->enumerateChildren("AVeryLongPrefixOfThirtyLetters");
    EXPECT_STREQ(first->getName(), "Pa0AVeryLongPrefixOfThirtyLette");
    EXPECT_STREQ(inFirst->getName(), "La3AVeryLongPrefixOfThirtyLette");
}

// Every descendant goes to whole coordinates and whole sizes; sides within one of each
// other make it square at its height.
TEST(PaneEditMenu, IntegerizeChildrenCutsPositionsAndSizes)
{
    PaneMenuRig rig;
    AM_ViewMan& vm = rig.vm;
    auto* wide = new AM_View_Pane(&vm, {10.7f, 20.2f, 30.9f, 40.5f});
    auto* squarish = new AM_View_Pane(&vm, {5.5f, 6.5f, 16.9f, 15.2f});
    auto* inner = new AM_View_Pane(&vm, {12.25f, 22.75f, 8.5f, 9.75f});
    rig.pane->addChildControl(wide, 0xFFFFFFFFu, false);
    rig.pane->addChildControl(squarish, 0xFFFFFFFFu, false);
    wide->addChildControl(inner, 0xFFFFFFFFu, false);
    rig.choose("integerize children");
    const struct
    {
        AM_ViewControl* control;
        AM_Rect bounds;
    } expected[] = {{wide, {10, 20, 30, 40}}, {squarish, {5, 6, 15, 15}}, {inner, {11, 22, 9, 9}}};
    for (const auto& k : expected)
    {
        SCOPED_TRACE(k.control->getName());
        EXPECT_EQ(k.control->getBounds().x, k.bounds.x);
        EXPECT_EQ(k.control->getBounds().y, k.bounds.y);
        EXPECT_EQ(k.control->getBounds().width, k.bounds.width);
        EXPECT_EQ(k.control->getBounds().height, k.bounds.height);
    }
}

// "embed to Layer" moves every selected control into the pane, visible in its shown layer;
// the pane itself and a control that holds the pane stay where they are.
TEST(PaneEditMenu, EmbedToLayerMovesTheSelectionIntoTheShownLayer)
{
    PaneMenuRig rig;
    AM_ViewMan& vm = rig.vm;
    ASSERT_TRUE(rig.pane->addLayer());
    auto* a = new AM_View_Pane(&vm, {250, 10, 20, 20});
    auto* b = new AM_View_Pane(&vm, {280, 10, 20, 20});
    rig.parent->addChildControl(a, 0xFFFFFFFFu, false);
    rig.parent->addChildControl(b, 0xFFFFFFFFu, false);

    rig.vm.openEditMenu(rig.pane, {0, 0});
    EXPECT_EQ(rig.index("embed to Layer"), -1) << "no selection, no entry";
    rig.vm.finishPopupMenu(0);

    vm.selectControl(a, true, 0);
    vm.selectControl(b, true, 0);
    vm.selectControl(rig.pane, true, 0);
    vm.openEditMenu(rig.pane, {0, 0});
    std::int32_t embed = -1;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        if (vm.getMenuEntry(i)->text && std::string(vm.getMenuEntry(i)->text) == "embed to Layer") embed = i;
    ASSERT_GT(embed, 0);
    vm.finishPopupMenu(embed);

    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(a), static_cast<AM_ViewControl*>(b)})
    {
        EXPECT_EQ(c->parentControl(), rig.pane) << c->getName();
        EXPECT_EQ(c->getLayerMask(), 2u) << "the second layer is shown";
        EXPECT_EQ(c->getBounds().x, c == a ? 250.0f : 280.0f);
    }
    EXPECT_EQ(rig.pane->parentControl(), rig.parent);
    EXPECT_EQ(TestLogCapture::countEqual("sending!"), 1);

    // A control that holds the pane asking to go in would cut the tree off.
    rig.pane->receiveMessage(rig.parent, kMsg_EmbedInto, 1, nullptr);
    EXPECT_EQ(rig.parent->parentControl(), vm.getSkinRoot());
    EXPECT_EQ(rig.pane->parentControl(), rig.parent);
    EXPECT_EQ(TestLogCapture::countContaining("which it holds"), 1);
}
} // namespace


// "edit script" hands the pane to the view manager's script-editor hook.
TEST(PaneEditMenu, EditScriptCallsTheViewManagersHookWithThePane)
{
    PaneMenuRig rig;
    rig.choose("edit script");
    EXPECT_EQ(rig.vm.scriptEdited, (std::vector<AM_ViewControl*>{rig.pane}));
}

// Every offscreen pane of the tree that caches by "Auto" keeps its picture from then on;
// panes without an offscreen context and those that never cache stay as they were.
TEST(PaneEditMenu, CacheAllAutoPanesSwitchesOnlyAutoOffscreenPanes)
{
    PaneMenuRig rig;
    rig.pane->useOffscreen = true;
    const struct
    {
        bool offscreen;
        std::int32_t mode;
        std::int32_t after;
    } panes[] = {
        {true, AM_View_Pane::kAutoCache, AM_View_Pane::kAlwaysCache},
        {true, AM_View_Pane::kDontCache, AM_View_Pane::kDontCache},
        {false, AM_View_Pane::kAutoCache, AM_View_Pane::kAutoCache},
    };
    std::vector<AM_View_Pane*> made;
    for (const auto& k : panes)
    {
        auto* p = new AM_View_Pane(&rig.vm, {0, 0, 20, 20});
        p->useOffscreen = k.offscreen;
        p->keepOffscreenCached = k.mode;
        // Nested one deeper each time: the whole tree is searched.
        (made.empty() ? static_cast<AM_ViewControl*>(rig.parent) : made.back())->addChildControl(p, 0xFFFFFFFFu, false);
        made.push_back(p);
    }
    rig.choose("cache all auto offscreen panes");
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->keepOffscreenCached, panes[i].after) << i;
    EXPECT_EQ(rig.pane->keepOffscreenCached, AM_View_Pane::kAlwaysCache) << "the pane itself too";
}

// "resize" without an offscreen context says so.
TEST(PaneEditMenu, ResizeWithoutAnOffscreenContextLogsIt)
{
    PaneMenuRig rig;
    rig.choose("resize");
    EXPECT_EQ(TestLogCapture::countContaining("getOffScreenContext() == NULL"), 1);
}

// A child shows only while the pane shows a layer in its mask; a hideOnInit pane does not
// follow its parent's layer switch and shows only when shown directly.
TEST(PaneLayers, ChildrenFollowTheShownLayerAndHideOnInitPanesStayHidden)
{
    AM_ViewMan vm;
    vm.clearSetup();
    auto* pane = new AM_View_Pane(&vm, {0, 0, 100, 100});
    vm.getSkinRoot()->addChildControl(pane, 0xFFFFFFFFu, false);
    pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    pane->addLayer();
    pane->addLayer();
    pane->selectLayer(0);
    const struct
    {
        const char* name;
        std::uint32_t mask;
        bool hideOnInit;
        bool shown[3]; // after selecting layer 0, 1, 2
    } children[] = {
        {"first only", 0x1u, false, {true, false, false}},
        {"second only", 0x2u, false, {false, true, false}},
        {"first and third", 0x5u, false, {true, false, true}},
        {"every layer", 0x7u, false, {true, true, true}},
        {"hidden at start", 0xFFFFFFFFu, true, {false, false, false}},
    };
    std::vector<AM_ViewControl*> made;
    for (const auto& k : children)
    {
        auto* c = new AM_View_Pane(&vm, {0, 0, 10, 10});
        c->setName(k.name);
        if (k.hideOnInit) c->setProperty("hideOnInit", 0, "YES");
        pane->addChildControl(c, k.mask, false);
        made.push_back(c);
    }
    EXPECT_FALSE(made[1]->isVisible(false)) << "added outside the shown layer";
    for (std::int32_t layer : {1, 2, 0})
    {
        pane->selectLayer(layer);
        for (std::size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i]->isVisible(false), children[i].shown[layer])
                << children[i].name << " in layer " << layer;
    }
    made.back()->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    EXPECT_TRUE(made.back()->isVisible(false)) << "shown directly";
    // The notice of a read skin (which every control gets) hides it again; the others
    // keep their state.
    for (AM_ViewControl* c : made)
        c->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_FALSE(made.back()->isVisible(false)) << "hidden once the skin is read";
    EXPECT_TRUE(made[0]->isVisible(false));
}

namespace
{
// A view manager that keeps the keys typed into it instead of acting on them, and the
// messages its controls send it.
class KeyRecordingViewMan : public AM_ViewMan
{
public:
    bool handleKeyEvent(std::int32_t key, std::uint32_t modifiers, const char*) override
    {
        keys.push_back({key, modifiers});
        return true;
    }
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* out) override
    {
        messages.push_back({sender, message});
        return AM_ViewMan::receiveMessage(sender, message, argument, out);
    }
    std::vector<std::pair<std::int32_t, std::uint32_t>> keys;
    std::vector<std::pair<AM_Object*, std::uint32_t>> messages;
};

struct ZoneCase
{
    const char* what;
    vec2 point;
    const char* tool; // nullptr: no zone
    std::int32_t key;
};

class RootToolStrip : public ::testing::TestWithParam<ZoneCase>
{
};

// A root 400 wide has ten zones of 40 along its bottom 24 units.
TEST_P(RootToolStrip, APressInAZoneTypesTheToolsKey)
{
    const ZoneCase& k = GetParam();
    KeyRecordingViewMan vm;
    vm.clearSetup();
    AM_RootView root(&vm, {0, 0, 400, 300});
    TestLogCapture log;
    const bool taken = root.mouseDown(k.point, 0);
    const std::vector<std::pair<AM_Object*, std::uint32_t>> background = {{&root, kMsg_BackgroundClicked}};
    if (!k.tool)
    {
        EXPECT_TRUE(vm.keys.empty());
        EXPECT_EQ(vm.messages, background) << "a click on empty background";
        return;
    }
    EXPECT_TRUE(vm.messages.empty());
    EXPECT_FALSE(taken) << "a tool's press is never taken";
    ASSERT_EQ(vm.keys.size(), 1u);
    EXPECT_EQ(vm.keys[0].first, k.key);
    EXPECT_EQ(vm.keys[0].second, 0u);
    EXPECT_EQ(TestLogCapture::countEqual(std::string("Yay: ") + k.tool), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootToolStrip,
    ::testing::Values(ZoneCase{"FirstZoneLeavesEditMode", {5, 299}, "Toggle EditMode", 27},
                      ZoneCase{"TheEdgeBelongsToTheLeftZone", {40, 290}, "Toggle EditMode", 27},
                      ZoneCase{"SecondZoneIsTheGrid", {41, 290}, "Grid", 'g'},
                      ZoneCase{"CursorsZone", {330, 280}, "Cursors", 'k'},
                      ZoneCase{"LastZone", {399, 300}, "GraphicsLab", 'p'},
                      ZoneCase{"AboveTheStrip", {330, 275}, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// The root's edit menu types the skin editor's keys into the view manager's own key
// handling, from inside the right-button press that opened the menu.
TEST(RootEditMenu, TheKeyEntriesReachTheKeyHandlingFromInsideThePress)
{
    const struct
    {
        const char* entry;
        const char* logged; // the key handling's own line for that key
    } cases[] = {{"ColurLab", "opening ColourLab!"},
                 {"TreeView", "opening Tree View!"},
                 {"Cursors", "opening Cursors View!"},
                 {"Transform", "no XForms tool available"},
                 {"Inspector", nullptr},
                 {"Delete Selection", nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        OpenMenu::AnsweringViewMan vm;
        vm.clearSetup();
        vm.setEditMode(true);
        vm.setSkinEditorKeys(true);
        AM_ViewControl* skin = vm.getSkinRoot();
        ASSERT_NE(skin, nullptr);
        auto* inspector = new AM_ViewControl(&vm, {300, 10, 40, 40});
        inspector->setName("*i*Inspector");
        vm.getRootControl()->addChildControl(inspector, 0xFFFFFFFFu, false);
        inspector->setVisibleInLayers(false, 0xFFFFFFFFu, false);
        auto* selected = new AM_ViewControl(&vm, {10, 10, 40, 40});
        skin->addChildControl(selected, 0xFFFFFFFFu, false);
        vm.selectControl(selected, true, 0);
        vm.answer = c.entry;
        TestLogCapture log;
        const vec2 empty{200, 100}; // on the root, above its tool strip
        vm.handleMouseDown(empty, AM_Modifier::Secondary);
        vm.handleMouseUp(empty);
        EXPECT_EQ(TestLogCapture::countEqual("not taking Key Event"), 0);
        if (c.logged)
        {
            EXPECT_EQ(TestLogCapture::countEqual(c.logged), 1);
        }
        EXPECT_EQ(inspector->isVisible(false), std::string(c.entry) == "Inspector");
        bool kept = false;
        for (AM_ViewControl* child = skin->firstChildControl(); child; child = child->nextControl())
            kept = kept || child == selected;
        EXPECT_EQ(kept, std::string(c.entry) != "Delete Selection");
    }
}

// A press on the root's tool strip through the view manager reaches the key handling too.
TEST(RootToolStripPress, TheToolsKeyIsHandledFromInsideThePress)
{
    AM_ViewMan vm;
    vm.clearSetup();
    vm.setEditMode(true);
    vm.setSkinEditorKeys(true);
    vm.setFirstClickSelectsOnly(false);
    ASSERT_NE(vm.getSkinRoot(), nullptr);
    const AM_Rect r = vm.getSkinRoot()->getBounds();
    // The strip's last but one zone is the cursors view's.
    const vec2 cursors{r.x + r.width * 8.5f / 10.0f, r.y + r.height - 5.0f};
    TestLogCapture log;
    vm.handleMouseDown(cursors, 0);
    vm.handleMouseUp(cursors);
    EXPECT_EQ(TestLogCapture::countEqual("Yay: Cursors"), 1);
    EXPECT_EQ(TestLogCapture::countEqual("not taking Key Event"), 0);
    EXPECT_EQ(TestLogCapture::countEqual("opening Cursors View!"), 1);
}

// The 'g' key's message flips the grid and says so in info line 0 with the pitch.
TEST(RootGrid, ToggleMessageFlipsTheGridAndFillsTheInfoLine)
{
    AM_ViewMan vm;
    vm.clearSetup();
    auto* root = dynamic_cast<AM_RootView*>(vm.getSkinRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getGridSpacing(), 20) << "a new root's pitch";
    for (const char* expected : {"Grid ON", "Grid OFF"})
    {
        root->receiveMessage(nullptr, kMsg_ToggleGrid, 0, nullptr);
        EXPECT_EQ(root->isGridShown(), std::string(expected) == "Grid ON");
        const AM_InfoLine* line = vm.getInfoLine(0);
        EXPECT_STREQ(line->nameText, expected);
        EXPECT_STREQ(line->valueText, "pix: 20");
        EXPECT_EQ(line->owner, root);
    }
}

// With the default pitch of 20 only the line between a coordinate and 0 attracts it.
TEST(RootGrid, TheDefaultPitchCorrectsFortySevenToFortyAndLeavesFiftyFive)
{
    AM_ViewMan vm;
    vm.clearSetup();
    auto* root = dynamic_cast<AM_RootView*>(vm.getSkinRoot());
    root->setGridShown(true);
    const struct
    {
        float x;
        bool snapped;
        float correction;
    } cases[] = {{47.0f, true, -7.0f}, {55.0f, false, 0.0f}, {61.0f, true, -1.0f}, {40.0f, true, 0.0f}};
    for (const auto& k : cases)
    {
        vec2 offset{0.0f, 0.0f};
        // y = 10 lies 10 past its line, out of reach.
        EXPECT_EQ(vm.snapToGrid({k.x, 10.0f}, offset), k.snapped) << k.x;
        EXPECT_FLOAT_EQ(offset.x, k.correction) << k.x;
    }
}

// In edit mode the grid is drawn over the root: weak lines, every fourth one stronger;
// nothing outside edit mode or with the grid off.
TEST(RootGrid, EditModeDrawsEveryFourthLineStronger)
{
    AM_ViewMan vm;
    vm.clearSetup();
    AM_RootView root(&vm, {0, 0, 200, 120});
    AM_Context context;
    context.resize(200, 120);
    auto paint = [&]
    {
        context.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        context.fillRect({0, 0, 200, 120});
        root.drawOverlay(context);
    };
    auto green = [&](std::int32_t x, std::int32_t y) { return (context.getPixel(x, y) >> 8) & 0xFFu; };
    root.setGridShown(true);
    root.setEditMode(false);
    paint();
    EXPECT_EQ(green(20, 10), 0xFFu) << "no grid outside edit mode";
    root.setEditMode(true);
    paint();
    EXPECT_EQ(green(10, 10), 0xFFu) << "between lines";
    EXPECT_LT(green(20, 10), 0xFFu) << "k = 1";
    EXPECT_LT(green(80, 10), green(20, 10)) << "k = 4 is stronger";
    EXPECT_LT(green(10, 80), green(10, 20)) << "the fourth row too";
    EXPECT_EQ(green(0, 10), 0xFFu) << "no line on the root's edge";
    EXPECT_TRUE(GoldenPng::matches("root_grid_20px",
                                   GoldenPng::fromBuffer(context.getPixels(), 200, 120, context.getStride()), 2));
    // A root 100 wide at pitch 32 has two vertical lines.
    AM_RootView narrow(&vm, {0, 0, 100, 120});
    narrow.setGridShown(true);
    narrow.setEditMode(true);
    narrow.setGridSpacing(32);
    context.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    context.fillRect({0, 0, 200, 120});
    narrow.drawOverlay(context);
    EXPECT_LT(green(32, 10), 0xFFu);
    EXPECT_LT(green(64, 10), 0xFFu);
    EXPECT_EQ(green(96, 10), 0xFFu);
    root.setGridShown(false);
    paint();
    EXPECT_EQ(green(20, 10), 0xFFu) << "grid off";
}
} // namespace

// --- the wheel over panes, the shared rounded rectangle, the root's edit-mode sheet --------

namespace
{
// Holds panes and takes the wheel itself, as a scroll view does, counting its gestures.
class PaneWheelHolder : public AM_ViewControl
{
public:
    PaneWheelHolder(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) { setTakesMouseWheel(true); }
    void beginWheelGesture() override
    {
        ++begun;
        AM_ViewControl::beginWheelGesture();
    }
    void endWheelGesture() override
    {
        ++ended;
        AM_ViewControl::endWheelGesture();
    }
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override { ++turns; }
    std::int32_t begun = 0;
    std::int32_t ended = 0;
    std::int32_t turns = 0;
};
} // namespace

TEST(PaneWheel, APaneHandsTheGestureToTheControlHoldingItAndAloneIsATargetOnlyWhenItTakesTheWheel)
{
    AM_ViewMan vm;
    vm.clearSetup();
    auto* holder = new PaneWheelHolder(&vm, {0, 0, 300, 300});
    vm.getSkinRoot()->addChildControl(holder, 0xFFFFFFFFu, false);
    auto* pane = new AM_View_Pane(&vm, {10, 10, 200, 200});
    holder->addChildControl(pane, 0xFFFFFFFFu, false);
    pane->setTakesMouseWheel(true); // the holder's answer counts, not the pane's own
    EXPECT_EQ(pane->getWheelTarget(), holder);

    vm.handleMouseWheel({50, 50}, 0, 0, 1, false);
    EXPECT_EQ(holder->begun, 1) << "the gesture begins at the holder";
    EXPECT_FALSE(pane->isWheelGestureActive()) << "not at the pane";
    ASSERT_EQ(vm.getInputState().wheelFocusControl, holder);
    vm.handleMouseWheel({50, 50}, 0, 0, 1, false);
    EXPECT_EQ(holder->turns, 1) << "the next step goes straight to the holder";
    pane->endWheelGesture();
    EXPECT_EQ(holder->ended, 1);

    AM_View_Pane alone(&vm, {0, 0, 10, 10});
    EXPECT_EQ(alone.getWheelTarget(), nullptr);
    alone.beginWheelGesture();
    EXPECT_FALSE(alone.isWheelGestureActive()) << "a pane without a holder begins nothing";
    alone.setTakesMouseWheel(true);
    EXPECT_EQ(alone.getWheelTarget(), &alone);
}

// The first rounded pane makes the shared "defaultRoundRect"; each default colour it takes
// is announced to every control as a change of that shape, so panes drawing it redraw.
TEST(RoundedPane, TheSharedShapeIsMadeOnceAndAnnouncesEachColourItTakes)
{
    struct Case
    {
        const char* skin;
        std::size_t notices;
    };
    for (const Case& k : {Case{"COLOUR name='defaultBackground' rgba='c0c0c0ff'\n"
                               "COLOUR name='defaultBorder' rgba='202020ff'\n",
                               2},
                          Case{"COLOUR name='defaultBorder' rgba='202020ff'\n", 1}, Case{"", 0}})
    {
        SCOPED_TRACE(k.skin);
        AM_ViewMan vm;
        vm.clearSetup();
        vm.parseSetupLine(k.skin, static_cast<std::int32_t>(std::strlen(k.skin)), false);
        struct Listener : AM_Object
        {
            std::vector<void*> changed;
            std::int32_t receiveMessage(AM_Object*, std::uint32_t message, std::int32_t, void* out) override
            {
                if (message == kMsg_GraphicChanged) changed.push_back(out);
                return 0;
            }
        } listener;
        listener.setFlags(0xFFFFFFFFu);
        listener.setBoss(&vm.getObjectHost());
        const AM_Rect bounds{0, 0, 200, 200};
        std::unique_ptr<AM_ViewControl> first(AM_View_Pane::createRounded(&vm, bounds));
        AM_Graphic* shape = vm.findGraphic("defaultRoundRect");
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(first->getGraphic(0), shape);
        EXPECT_EQ(listener.changed, std::vector<void*>(k.notices, shape));
        std::unique_ptr<AM_ViewControl> second(AM_View_Pane::createRounded(&vm, bounds));
        EXPECT_EQ(second->getGraphic(0), shape) << "shared";
        EXPECT_EQ(listener.changed.size(), k.notices) << "made once";
        listener.setBoss(nullptr);
    }
}

// In edit mode the root lies under everything as a light grey sheet with a faint blue
// edge; for playing it draws nothing.
TEST(RootSheet, EditModeFillsTheRootLightWithAFaintBlueEdge)
{
    AM_ViewMan vm;
    vm.clearSetup();
    AM_RootView root(&vm, {0, 0, 60, 40});
    AM_Context context;
    context.resize(60, 40);
    const auto paint = [&]
    {
        context.setColourRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        context.fillRect({0, 0, 60, 40});
        root.drawEditDecorations(context);
    };
    // Pixels are 0xAARRGGBB words.
    const auto channel = [&](std::int32_t x, std::int32_t y, std::int32_t shift)
    { return static_cast<std::int32_t>((context.getPixel(x, y) >> shift) & 0xFFu); };
    constexpr std::int32_t kRed = 16, kGreen = 8, kBlue = 0;
    root.setEditMode(false);
    paint();
    EXPECT_EQ(channel(30, 20, kRed), 0) << "nothing for playing";
    root.setEditMode(true);
    paint();
    EXPECT_NEAR(channel(30, 20, kRed), 224, 1);
    EXPECT_NEAR(channel(30, 20, kGreen), 224, 1);
    EXPECT_NEAR(channel(30, 20, kBlue), 224, 1);
    EXPECT_LT(channel(0, 20, kRed), 180) << "the edge: blue over the grey";
    EXPECT_GT(channel(0, 20, kBlue), channel(0, 20, kRed) + 60);
    EXPECT_GT(channel(59, 39, kBlue), channel(59, 39, kRed) + 60);
}
