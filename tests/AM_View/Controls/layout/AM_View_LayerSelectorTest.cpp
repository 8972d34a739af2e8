// The layer selector: its tabs over panes or a parameter, skipped and custom-spaced
// tabs, the wheel, relabelled tabs, the default view and its skin text.

#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/GoldenPng.h"
#include "support/OpenMenu.h"
#include "support/WrittenText.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kSelectorAllLayers = 0xFFFFFFFFu;

struct SelectorInterface : TableInterface
{
    // Positions returned by addParameter. The tests use them both to fetch the parameter's info
    // and to index vi.values, so they are stored, not assumed to be 0 and 1.
    std::int32_t layer, page;
    SelectorInterface()
    {
        layer = addParameter("Layer", kParamKind_Int, -1, 3, 0); // minimum and default -1: no layer yet
        page = addParameter("Page", kParamKind_Int, 0, 2, 0);
        finishTable();
    }
    // Every value is shown as "Page n" with the unit "pg".
    ValueString& getParameterDisplayForValue(ValueString& out, std::int32_t position, float value,
                                             std::int32_t format) override
    {
        // Only Page gets the made-up text; Layer falls through to the base class. For Page, value
        // 2 gives the value text "Page 2" with "pg" held apart as the unit, which lets a test see
        // whether tab names include the unit.
        if (position != page)
            return TableInterface::getParameterDisplayForValue(out, position, value, format);
        out = ValueString("Page " + std::to_string(static_cast<std::int32_t>(value)), "pg", "{value} {unit}");
        return out;
    }
};

struct SelectorRig
{
    // Declared before vm because vm is constructed with its address: members are built in this
    // order and destroyed in reverse, so the interface outlives the view manager.
    SelectorInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    SelectorRig() { vm.clearSetup(); }
    template <class T>
    T* place(T* control)
    {
        // Hands back the same pointer with its own type, so a control can be created, placed and
        // configured in one expression. ADeletedClientPaneLeavesItsSlot is the one test that
        // deletes a control placed this way.
        return placeShown(vm.getSkinRoot(), control, kSelectorAllLayers);
    }
    AM_View_Pane* pane(const char* name, std::int32_t layers)
    {
        auto* p = place(new AM_View_Pane(&vm, {0, 100, 50, 50}));
        p->setName(name);
        // Adds layers until the count is reached, and also stops if addLayer reports failure, so a
        // refused layer cannot make this loop endless. The layers are then named L0, L1 and so on,
        // which are the labels the tests expect on the tabs.
        while (p->getLayerCount() < layers && p->addLayer())
        {
        }
        for (std::int32_t i = 0; i < layers; ++i)
            p->setLayerName(i, ("L" + std::to_string(i)).c_str());
        // Leaves every pane on its first layer, the starting point the tests count from.
        p->selectLayer(0);
        return p;
    }
    // A selector of the given name whose tab area is (width - 3) x 13 at (1.5, 1.5).
    AM_View_LayerSelector* selector(const char* name, float width = 123.0f)
    {
        // The default width of 123 gives a tab area of 120, which divides evenly: two tabs are 60
        // wide, three are 40 and four are 30. The click positions in the tests rest on these
        // numbers, so changing the default moves the tab borders under them.
        auto* s = place(new AM_View_LayerSelector(&vm, {0, 0, width, 16}));
        s->setName(name);
        return s;
    }
};
} // namespace

TEST(LayerSelector, ASkippedCurrentTabTakesNoRoomAndTheTabsAfterItMoveUp)
{
    SelectorRig rig;
    AM_View_Pane* pane = rig.pane("Four", 4);
    AM_View_LayerSelector* s = rig.selector("SkipSel");
    s->setProperty("clientpane", 0, "Four");
    s->setProperty("skipselected", 1, "YES");
    pane->selectLayer(1);
    // The rectangles are read directly below, so they have to be worked out again after the skip
    // flag and the current layer changed.
    s->layout();
    ASSERT_EQ(s->getTabRects().size(), 3u);
    // With layer 1 skipped, the remaining three tabs share 120 pixels at 40 each. The second
    // rectangle starts at 41.5 and belongs to layer 2, so a rectangle's index is not its layer
    // number.
    EXPECT_FLOAT_EQ(s->getTabRects()[1].x, 1.5f + 40.0f);
    const struct
    {
        float x;
        std::int32_t layer;
    } clicks[] = {{60, 2}, {10, 0}, {110, 3}};
    for (const auto& c : clicks)
    {
        // A click changes the current layer and with it the tab that is skipped. Going back to
        // layer 1 gives each click the same row: layers 0, 2 and 3, starting at 1.5, 41.5 and
        // 81.5.
        pane->selectLayer(1);
        s->mouseDown({c.x, 8}, 0);
        EXPECT_EQ(pane->getCurrentLayer(), c.layer) << c.x;
    }
}

TEST(LayerSelector, ClientPanesSwitchTogetherAndTheWheelWraps)
{
    SelectorRig rig;
    AM_View_Pane* a = rig.pane("WheelA", 3);
    AM_View_Pane* b = rig.pane("WheelB", 3);
    AM_View_LayerSelector* s = rig.selector("Wheel");
    s->setProperty("clientpane", 0, "WheelA");
    s->setProperty("clientpane", 1, "WheelB");
    // Three tabs of 40 put x = 110 in the third, which covers 81.5 to 121.5, so both panes go to
    // layer 2.
    s->mouseDown({110, 8}, 0);
    EXPECT_EQ(a->getCurrentLayer(), 2);
    EXPECT_EQ(b->getCurrentLayer(), 2);
    s->mouseWheel(0, 1, 0, {10, 8}, false); // without scrolling the wheel does nothing
    EXPECT_EQ(a->getCurrentLayer(), 2);
    s->setProperty("scrolling", 1, "yes");
    // The step counts from the current layer, not from the tab under the pointer: the pointer
    // rests on the first tab, yet +1 goes from layer 2 round to 0, and -1 below goes from 0 back
    // to 2.
    s->mouseWheel(0, 1, 0, {10, 8}, false);
    EXPECT_EQ(a->getCurrentLayer(), 0);
    EXPECT_EQ(b->getCurrentLayer(), 0);
    s->mouseWheel(0, -1, 0, {10, 8}, false);
    EXPECT_EQ(a->getCurrentLayer(), 2);
    EXPECT_EQ(s->tabLabel(2), "L2");
}

TEST(LayerSelector, AParameterWithANoneValueCountsFromZeroAndRestoresTheDefaultView)
{
    SelectorRig rig;
    AM_View_LayerSelector* s = rig.selector("ParamSel");
    // The parameter runs from -1 to 3. The -1 is taken as "none" and gets no tab, which leaves the
    // values 0 to 3 as four names and four tabs.
    s->connectParameterPort(0, rig.vi.getParamInfo(rig.vi.layer, false));
    EXPECT_TRUE(s->getHasNoneValue());
    EXPECT_FLOAT_EQ(s->getValueMin(), 0.0f);
    EXPECT_EQ(s->getValueNames().size(), 4u);
    EXPECT_EQ(s->tabCount(), 4);

    // With a pane, a stored -1 selects the remembered view by name.
    AM_View_Pane* pane = rig.pane("ParamPane", 4);
    s->setProperty("clientpane", 0, "ParamPane");
    // The remembered view is filed under the selector's own name with the key "default", and holds
    // a layer name, not a number. It must be stored before the -1 arrives, since that is when it
    // is looked up.
    rig.vm.setPreference("ParamSel", "default", "L3", 0, 2, false);
    const float none = -1.0f;
    s->setParameterValue(0, &none);
    EXPECT_EQ(pane->getCurrentLayer(), 3);
    // The restored view is also written back to the parameter, so the stored -1 is replaced by 3
    // and the parameter agrees with the pane.
    EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.layer)], 3.0f);

    // Parameter mode alone: a click sets the value, outside every tab the minimum.
    AM_View_LayerSelector* p = rig.selector("PageSel");
    p->connectParameterPort(0, rig.vi.getParamInfo(rig.vi.page, false));
    EXPECT_EQ(p->getValueNames(), (std::vector<std::string>{"Page 0", "Page 1", "Page 2"})) << "no unit";
    // No client pane is set here, so the tabs come from the parameter alone. x = 100 lies in the
    // third tab, value 2; x = 200 lies beyond the last tab's end at 121.5 and gives the minimum,
    // 0.
    p->mouseDown({100, 8}, 0);
    EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.page)], 2.0f);
    p->mouseDown({200, 8}, 0);
    EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.page)], 0.0f);
}

TEST(LayerSelector, CustomWidthsFillTheTabAreaAndTheWheelKeepsAMinimum)
{
    SelectorRig rig;
    rig.pane("Spaced", 3);
    AM_View_LayerSelector* s = rig.selector("Spacing");
    s->setProperty("clientpane", 0, "Spaced");
    s->setProperty("CustomSpacing", 0, "YES");
    // Three equal widths of 50 add up to 150, more than the 120 available, so they are scaled to
    // fit and each tab becomes 40 wide.
    for (int i = 0; i < 3; ++i)
        s->setProperty("LayerSpacing", i, "50,0");
    s->layout();
    ASSERT_EQ(s->getTabRects().size(), 3u);
    for (const AM_Rect& r : s->getTabRects())
        EXPECT_FLOAT_EQ(r.width, 40.0f);

    // In edit mode the wheel moves the border between the first and the second tab.
    s->setEditMode(true);
    // The border moves by at most 8 pixels: the first tab grows from 40 to 48 while the second
    // shrinks from 40 to 32. Their sum stays 80, and the turns left over after the minimum is
    // reached change nothing.
    for (int i = 0; i < 5; ++i)
        s->mouseWheel(0, 3, 0, {10, 8}, false);
    EXPECT_FLOAT_EQ(s->getTabRects()[0].width, 48.0f);
    EXPECT_FLOAT_EQ(s->getTabRects()[1].width, 32.0f); // it stops at the 32-pixel minimum
    s->mouseWheel(0, 2, AM_Modifier::Shift, {10, 8}, false); // Shift: the text moves instead
    EXPECT_FLOAT_EQ(s->getTabRects()[0].width, 48.0f);
    // The saved text carries the widths as they are now, 48 for the first tab and not the 50 that
    // was loaded, along with the text offset of 2 from the Shift turn.
    const std::string text = writtenText([&](std::FILE* f) { s->outputProperties(f); });
    EXPECT_NE(text.find("name='CustomSpacing' id='0' value='YES'"), std::string::npos);
    EXPECT_NE(text.find("name='LayerSpacing' id='0' value='48.000000'"), std::string::npos);
    EXPECT_NE(text.find("name='TextOffset' id='0' value='2.000000'"), std::string::npos);
    EXPECT_NE(text.find("name='clientpane' id='0' value='Spaced'"), std::string::npos);
}

TEST(LayerSelector, ARelabelledTabKeepsThirtyOneBytesOfWholeCharacters)
{
    SelectorRig rig;
    rig.pane("Labels", 2);
    AM_View_LayerSelector* s = rig.selector("Relabel");
    s->setProperty("clientpane", 0, "Labels");
    const struct
    {
        std::string typed;
        std::string kept;
    } cases[] = {
        {std::string(32, 'x'), std::string(31, 'x')},
        {std::string(30, 'a') + "\xC3\xA9", std::string(30, 'a')}, // an e acute across byte 31
        {"Filter", "Filter"},
    };
    for (const auto& c : cases)
    {
        s->beginRelabel(1);
        // Stands in for typing into the buffer that beginRelabel prepared for tab 1. The size 33
        // lets through 32 bytes and the terminator, one byte more than a label keeps, so the cut
        // has to happen when the finished input is taken over.
        std::snprintf(s->relabelBuffer(), 33, "%s", c.typed.c_str());
        s->receiveMessage(nullptr, kMsg_TextInputDone, 0, nullptr);
        EXPECT_EQ(s->tabLabel(1), c.kept);
    }
    // Relabelling tab 1 leaves its neighbour alone, which still shows the pane's layer name. A
    // label set through the property below is cut to the same 31 bytes.
    EXPECT_EQ(s->tabLabel(0), "L0");
    s->setProperty("CustomString", 0, (std::string(40, 'y')).c_str());
    EXPECT_EQ(s->tabLabel(0), std::string(31, 'y'));
    const std::string text = writtenText([&](std::FILE* f) { s->outputProperties(f); });
    EXPECT_NE(text.find("name='CustomString' id='1' value='Filter'"), std::string::npos);
}

TEST(LayerSelector, SetAsDefaultViewStoresTheShownLayerAndThePreferencesBringItBack)
{
    SelectorRig rig;
    AM_View_Pane* pane = rig.pane("DefaultPane", 2);
    AM_View_LayerSelector* s = rig.selector("DefaultSel");
    s->setProperty("clientpane", 0, "DefaultPane");
    pane->selectLayer(1);
    s->mouseDown({100, 8}, AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Set as Default View"));
    // What is stored is the layer's name, so the preference finds the view by name when the skin
    // set-up message arrives below.
    EXPECT_EQ(rig.vm.getPreference("DefaultSel", "default", 0), std::optional<std::string>("L1"));
    pane->selectLayer(0);
    s->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_EQ(pane->getCurrentLayer(), 1);
    EXPECT_FALSE(s->selectLayerByName("nothing"));
}

TEST(LayerSelector, ADeletedClientPaneLeavesItsSlot)
{
    SelectorRig rig;
    AM_View_Pane* pane = rig.pane("Gone", 2);
    AM_View_LayerSelector* s = rig.selector("Forget");
    s->setProperty("clientpane", 0, "Gone");
    ASSERT_EQ(s->firstClient(), pane);
    // Taken out of the control tree and marked as disposing before it is deleted. The selector
    // holds a pointer to the pane, and after this it must have dropped it: firstClient is null
    // and, with no pane or parameter left to count, one tab remains.
    pane->unlink();
    pane->setDisposing(true, false);
    delete pane;
    EXPECT_EQ(s->firstClient(), nullptr);
    EXPECT_EQ(s->tabCount(), 1);
}

TEST(LayerSelectorDrawing, HorizontalVerticalAndCustomSpacedTabs)
{
    SelectorRig rig;
    const struct
    {
        const char* colour;
        std::uint32_t rgba;
        std::int32_t slot;
    } colours[] = {{"LS back", 0x1c2028ffu, 0}, {"LS border", 0x8090a0ffu, 1}, {"LS hilite", 0xf0a040ffu, 3}};
    AM_View_Pane* pane = rig.pane("Drawn", 3);
    // Puts the middle tab in the current state, so each picture shows a current tab between two
    // others.
    pane->selectLayer(1);
    const struct
    {
        const char* golden;
        AM_Rect bounds;
        const char* property;
    } cases[] = {{"layer_selector_horizontal", {0, 0, 123, 16}, nullptr},
                 {"layer_selector_vertical", {0, 0, 40, 63}, "vertical"},
                 {"layer_selector_custom_spacing", {0, 0, 123, 16}, "CustomSpacing"}};
    for (const auto& c : cases)
    {
        auto* s = rig.place(new AM_View_LayerSelector(&rig.vm, c.bounds));
        for (const auto& col : colours)
        {
            auto* colour = new AM_Colour(&rig.vm, col.colour, col.rgba);
            rig.vm.addColour(colour);
            s->setColour(colour, col.slot);
        }
        s->setProperty("clientpane", 0, "Drawn");
        if (c.property) s->setProperty(c.property, 0, "YES");
        // The null test comes first because the horizontal case has no property, and a std::string
        // must not be built from a null pointer.
        if (c.property && std::string(c.property) == "CustomSpacing")
        {
            // 30, 60 and 30 add up to exactly 120, so these widths fill the tab area without
            // scaling.
            s->setProperty("LayerSpacing", 0, "30");
            s->setProperty("LayerSpacing", 1, "60");
            s->setProperty("LayerSpacing", 2, "30");
        }
        const auto w = static_cast<std::int32_t>(c.bounds.width),
                   h = static_cast<std::int32_t>(c.bounds.height);
        AM_Context context;
        // The buffer is exactly the size of the control at scale 1, and is cleared before drawing
        // so that pixels the selector leaves untouched are the same on each run.
        context.resize(w, h);
        context.setScale(1.0f, w, h);
        context.clear();
        s->draw(context);
        EXPECT_TRUE(GoldenPng::matches(
            c.golden, GoldenPng::fromBuffer(context.getPixels(), w, h, context.getStride()), 2));
    }
}

TEST(LayerSelector, TheEditMenuTogglesItsFlagsAndOffersToRelabelTheTabUnderThePointer)
{
    SelectorRig rig;
    rig.pane("MenuPane", 3);
    AM_View_LayerSelector* s = rig.selector("MenuSel");
    s->setProperty("clientpane", 0, "MenuPane");
    // x = 60 falls in the second tab, 41.5 to 81.5, so the relabel entry carries that tab's name,
    // L1.
    s->buildEditMenu({60, 8}, true);
    ASSERT_GT(OpenMenu::find(rig.vm, "Customise L1"), 0);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "vertical"));
    s->layout();
    // Once vertical, the 13 pixels of height are shared by three tabs of about 4.33 each, so the
    // second starts at about 5.83.
    EXPECT_FLOAT_EQ(s->getTabRects()[1].y, 1.5f + 13.0f / 3.0f);
    const std::string text = writtenText([&](std::FILE* f) { s->outputProperties(f); });
    EXPECT_NE(text.find("name='vertical' id='1' value='YES'"), std::string::npos);
    // A flag that is off is left out of the saved text altogether, not written as "NO".
    EXPECT_EQ(text.find("name='scrolling'"), std::string::npos);
}

TEST(LayerSelector, HoveringATabNamesItInTheInfoLineUntilThePointerLeaves)
{
    SelectorRig rig;
    rig.pane("HoverPane", 3);
    AM_View_LayerSelector* s = rig.selector("Hover");
    s->setProperty("clientpane", 0, "HoverPane");
    s->mouseEnter({60, 8}, {0, 0}); // off until asked for
    EXPECT_STRNE(rig.vm.getInfoLine(1)->valueText, "L1");
    s->setMouseOverDisplay(true);
    EXPECT_FALSE(s->mouseEnter({60, 8}, {0, 0}));
    EXPECT_STREQ(rig.vm.getInfoLine(1)->nameText, "open");
    EXPECT_STREQ(rig.vm.getInfoLine(1)->valueText, "L1");
    s->mouseExited({200, 8}, {60, 8});
    EXPECT_STREQ(rig.vm.getInfoLine(1)->valueText, "");
    // The owner is cleared together with the text, so the info line no longer refers to the
    // selector after the pointer has left.
    EXPECT_EQ(rig.vm.getInfoLine(1)->owner, nullptr);
}

// A drag held over the tabs opens the page of each tab it enters, once per entry: moving
// on within a tab, or over a selector whose skipped current tab moves the tabs after it,
// does not flip the page back and forth; anything else under the pointer opens nothing.
TEST(LayerSelector, ADragEnteringATabOpensItsPageOncePerEntry)
{
    SelectorRig rig;
    AM_View_Pane* pane = rig.pane("Four", 4);
    AM_View_LayerSelector* s = rig.selector("Tabs");
    s->setProperty("clientpane", 0, "Four");
    s->layout();
    // Keeps its state between calls, so the steps below form one continuous drag and their order
    // matters.
    AM_DragOverTabs drag;
    const struct
    {
        AM_ViewControl* under;
        float x;
        bool opens;
        std::int32_t layer;
    } steps[] = {
        {pane, 10, false, 0}, // not a tab bar
        {s, 50, true, 1},     // into the second tab
        {s, 55, false, 1},    // on within it
        {s, 100, true, 3},    // into the fourth
        {pane, 10, false, 3}, // off the bar: the page stays
        {s, 100, false, 3},   // back into the fourth, already open: nothing to open
    };
    // Four tabs of 30 put x = 50 and 55 both in the second, 31.5 to 61.5, and x = 100 in the
    // fourth. The result tells whether this call opened a page, which is why coming back to the
    // fourth tab with its page already showing gives false.
    for (const auto& step : steps)
    {
        EXPECT_EQ(drag.follow(step.under, {step.x, 8}), step.opens) << step.x;
        EXPECT_EQ(pane->getCurrentLayer(), step.layer) << step.x;
    }

    // With the current tab skipped, the tab under a held pointer names another page once the
    // page changed: the drag stays on the page it opened.
    s->setProperty("skipselected", 1, "YES");
    pane->selectLayer(0);
    s->layout();
    // Forgets the tab the first drag ended on, so what follows counts as a new drag.
    drag.reset();
    // Layer 0 is current and skipped, so the first tab, 1.5 to 41.5, stands for layer 1. Once that
    // opens, layer 1 is skipped instead and the same spot stands for layer 0; without a memory of
    // the entry, the moves to 11, 12 and 13 would flip the page back and forth.
    EXPECT_TRUE(drag.follow(s, {10, 8}));
    const std::int32_t opened = pane->getCurrentLayer();
    EXPECT_EQ(opened, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(drag.follow(s, {11.0f + static_cast<float>(i), 8}));
    EXPECT_EQ(pane->getCurrentLayer(), opened);
}
