// The meta pad: drag scales from the parameter ranges (fine with Shift, pairs inverted
// with Alt), the wheel, one undo step per drag, double clicks per display mode, the
// pan-and-width bracket, the scan channel and a pad whose grid went, the skin properties
// read and written back, and the three displays drawn at scales 1 and 2.

#include "AM_View/Controls/values/AM_View_MetaXY.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/modulation/AM_View_ModClient.h"
#include "AM_View/SliderTestEngine.h"
#include "support/DrawingViewMan.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/OpenMenu.h"

namespace
{
// Drives the meta pad against a test engine and reads the results back from that engine. The rig
// binds engine parameters to the pad's numbered ports, where 0 and 1 serve X and 4 to 7 serve Y.
// The tests then act on the pad through gestures, menu commands or skin properties. The engine and
// the pad hold values separately, so a value set in the engine reaches a pad through a bind or a
// resend. The last test does without the rig and draws a parsed skin offscreen, comparing it with
// stored pictures.
constexpr std::uint32_t kMetaPadLayers = 0xFFFFFFFFu;

struct MetaRig
{
    // Must stay declared before the view manager, which takes its address. Members are destroyed
    // in reverse order, so the engine also outlives the manager.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    MetaRig() { vm.clearSetup(); }
    // Sets an engine value and tells the connected controls, as the engine's change
    // notices would.
    void set(const char* name, float value)
    {
        // The engine has to hold the new value before the resend, or the controls would be told
        // the old one.
        vi.set("META", name, value);
        vi.resendAllParameters();
    }
    // Connects first and then pushes the engine's current value, so that a gesture starts from
    // that value. The pointer passed on refers to a local and is valid only during the call.
    void bind(AM_ViewControl& c, std::int32_t port, const char* module, const char* name)
    {
        c.connectParameterPort(port, vi.parameter(module, name));
        const float v = vi.get(module, name);
        c.setParameterValue(port, &v);
    }
    // Builds a 60 by 60 pad whose centre is (40, 40), the point the gestures below start from. A
    // null name leaves that axis unbound. Several pads in one rig lie on the same rectangle, which
    // does not matter because the tests call a pad directly rather than through the manager.
    AM_View_MetaXY* pad(const char* x, const char* y, const char* module = "META")
    {
        auto* m = new AM_View_MetaXY(&vm, {10, 10, 60, 60});
        vm.getSkinRoot()->addChildControl(m, kMetaPadLayers, false);
        m->setEditMode(false);
        m->setVisibleInLayers(true, kMetaPadLayers, false);
        if (x) bind(*m, 0, module, x);
        if (y) bind(*m, 4, module, y);
        return m;
    }
    // Press, move by (dx, dy) and release through the control's own gesture handling.
    void drag(AM_ViewControl& c, float dx, float dy, std::uint32_t modifiers = 0)
    {
        // Screen y grows downwards, so a negative dy raises a Y value.
        const vec2 from{40, 40}, to{40 + dx, 40 + dy};
        c.mouseDown(from, modifiers);
        c.mouseDrag(to);
        c.mouseUp(to);
    }
};
} // namespace

TEST(MetaXY, DragsMoveByTheScaleTheRangeGivesFineWithShift)
{
    // A plain drag moves a value by pixels times scale times 0.5, so 20 pixels at scale 10 give
    // 500 + 100. Shift makes that fifty times finer. In the last row X would reach 1500 and Y 250,
    // and both stop at their maximum.
    const struct
    {
        const char* x;
        const char* y;
        float dx, dy;
        std::uint32_t modifiers;
        float wantX, wantY;
    } cases[] = {
        // 0 … 1000 on X is scale 10: 20 pixels right are 100, with Shift 2.
        {"Wide", "Depth", 20, 0, 0, 600, 50},
        {"Wide", "Depth", 20, 0, AM_Modifier::Shift, 502, 50},
        // 0 … 100 on Y is scale 1: 10 pixels up are 5; down moves down.
        {"Wide", "Depth", 0, -10, 0, 500, 55},
        {"Wide", "Depth", 0, 30, 0, 500, 35},
        // Limited to the range.
        {"Wide", "Depth", 200, -400, 0, 1000, 100},
    };
    for (const auto& c : cases)
    {
        // Every case gets its own rig because the expected values count from the starting 500 and
        // 50.
        MetaRig rig;
        AM_View_MetaXY* m = rig.pad(c.x, c.y);
        EXPECT_FLOAT_EQ(m->dragScaleX, 10.0f);
        EXPECT_FLOAT_EQ(m->dragScaleY, 1.0f);
        rig.drag(*m, c.dx, c.dy, c.modifiers);
        EXPECT_FLOAT_EQ(rig.vi.get("META", c.x), c.wantX) << c.dx << " " << c.dy << " " << c.modifiers;
        EXPECT_FLOAT_EQ(rig.vi.get("META", c.y), c.wantY) << c.dx << " " << c.dy << " " << c.modifiers;
        EXPECT_FALSE(m->dragging);
    }
}

TEST(MetaXY, TheDragScaleTableOfEachAxis)
{
    // The two axes part between 130 and 10000: 6000 is 100 on X, 20 on Y; 600 is 10 and 4.
    const struct
    {
        // Each row gives a range and the scale expected on X and on Y. At 2000 the Y scale is
        // twice the X scale, while at 20000 and from 200 down both axes agree.
        float range, x, y;
    } cases[] = {{20000, 200, 200}, {6000, 100, 20}, {2000, 10, 20},   {600, 10, 4},     {200, 4, 4},
                 {150, 2, 2},       {100, 1, 1},     {50, 0.4f, 0.4f}, {10, 0.2f, 0.2f}, {4, 0.04f, 0.04f}};
    for (const auto& c : cases)
    {
        MetaRig rig;
        // A copy, so that the range can be changed without touching the engine's own record.
        AM_ParamInfo p = *rig.vi.parameter("META", "Wide");
        p.minValue = 0;
        p.maxValue = c.range;
        // This pad is a local outside the control tree and gets no values: connecting a port is
        // enough to set the scale.
        AM_View_MetaXY m(&rig.vm, {0, 0, 28, 28});
        m.connectParameterPort(0, &p);
        m.connectParameterPort(4, &p);
        EXPECT_FLOAT_EQ(m.dragScaleX, c.x) << c.range;
        EXPECT_FLOAT_EQ(m.dragScaleY, c.y) << c.range;
        // The ports refer to a record local to this loop pass, so they are released before it
        // ends.
        m.connectParameterPort(0, nullptr);
        m.connectParameterPort(4, nullptr);
    }
}

TEST(MetaXY, AltInvertsTheSecondPairAndTheWheelMovesOnlyY)
{
    MetaRig rig;
    AM_View_MetaXY* m = rig.pad("Wide", "Depth");
    // The order of binding matters here, since each later connection replaces the axis scale that
    // Wide and Depth had set.
    rig.bind(*m, 1, "META", "Pan");
    rig.bind(*m, 5, "META", "Width");
    // The last connected X port (Pan, range 200) sets the X scale for both: 2 per pixel.
    EXPECT_FLOAT_EQ(m->dragScaleX, 4.0f);
    rig.drag(*m, 4, 0, AM_Modifier::Alt);
    // 4 pixels at scale 4 give 8. Wide's own scale of 10 would have given 20 and ended at 520.
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Wide"), 508.0f);
    // The second pair goes the other way.
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Pan"), -8.0f);

    // Y takes the scale of its last connected port (Width, 0 … 1: 0.04 per notch).
    m->mouseWheel(0, 3, 0, {40, 40}, false);
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Wide"), 508.0f);
    // Three notches of 0.04 add 0.12 to both Y values. Width rises together with Depth, so the
    // inversion from the Alt drag does not carry over to the wheel.
    EXPECT_NEAR(rig.vi.get("META", "Depth"), 50.12f, 1e-4);
    EXPECT_NEAR(rig.vi.get("META", "Width"), 0.62f, 1e-4);
}

TEST(MetaXY, ADragIsOneUndoStepForAllItsPorts)
{
    MetaRig rig;
    AM_View_MetaXY* m = rig.pad("Wide", "Depth");
    rig.drag(*m, 20, -10);
    // These stop the test if the drag moved nothing; otherwise the checks after the undo would
    // pass without proving anything.
    ASSERT_FLOAT_EQ(rig.vi.get("META", "Wide"), 600.0f);
    ASSERT_FLOAT_EQ(rig.vi.get("META", "Depth"), 55.0f);
    // A single undo must bring back both axes. With one step per port, one of the two values would
    // stay moved.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Wide"), 500.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Depth"), 50.0f);
}

TEST(MetaXY, DoubleClicksReturnDefaultsOrSwingTheYPortsBetweenTheirEnds)
{
    MetaRig rig;
    AM_View_MetaXY* m = rig.pad("Wide", "Depth");
    // Both values are moved off their defaults first, so that the reset can be seen.
    rig.set("Wide", 900);
    rig.set("Depth", 10);
    m->doubleClick({40, 40}, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Wide"), 500.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Depth"), 50.0f);

    AM_View_MetaXY* pan = rig.pad("Pan", "Width");
    pan->displayMode = AM_View_MetaXY::kDisplayPanWidth;
    rig.set("Pan", 40);
    rig.set("Width", 1);
    pan->doubleClick({40, 40}, 0);
    // In this mode X still returns to its default of 0, but Width goes from its upper end to its
    // lower one instead of to its default. The next double click takes it back up.
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Pan"), 0.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Width"), 0.0f);
    pan->doubleClick({40, 40}, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Width"), 1.0f);
    // Undoes the second double click only, so Width is back at 0 and not at its earlier value of
    // 1.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Width"), 0.0f);
}

TEST(MetaXY, ThePanAndWidthBracket)
{
    // As fractions, the centre is (pan + 100) / 200 and the bracket reaches half the width to each
    // side, but no further than the nearer end allows, so it stays symmetric. Pan 60 gives the
    // centre 0.8 with 0.2 left above it, hence 0.6 to 1.0 and not 0.4 to 1.0. Pan -100 leaves no
    // room, and both ends meet at 0.
    const struct
    {
        const char* width;
        float pan, widthValue, a, b;
    } cases[] = {
        // Pan 0.6 and width 0.8: half width 0.4, so 0.2 … 1.0, fractions 0.6 … 1.0.
        {"Width", 60, 0.8f, 0.6f, 1.0f},
        {"Width", -100, 1.0f, 0.0f, 0.0f},
        {"Width", 0, 0.5f, 0.25f, 0.75f},
        // A range of no width reads as 0.
        {"Flat", 60, 3, 0.8f, 0.8f},
    };
    for (const auto& c : cases)
    {
        MetaRig rig;
        AM_View_MetaXY* m = rig.pad("Pan", c.width);
        rig.set("Pan", c.pan);
        rig.set(c.width, c.widthValue);
        // No fraction can be -1, so a result that was never written would show up as a failure.
        float a = -1, b = -1;
        m->panWidthFractions(a, b);
        EXPECT_NEAR(a, c.a, 1e-5) << c.pan;
        EXPECT_NEAR(b, c.b, 1e-5) << c.pan;
    }
}

TEST(MetaXY, TheScanChannelIsFixedByHandOrFoundInALiveGrid)
{
    MetaRig rig;
    AM_View_MetaXY* m = rig.pad("Scan", "Spread");
    m->displayMode = AM_View_MetaXY::kDisplayScan;
    EXPECT_EQ(m->scanChannel(), -1);
    m->manualChannel = 2;
    // The manual number counts from 1 and 0 means none, while the result counts from 0 and -1
    // means no channel.
    EXPECT_EQ(m->scanChannel(), 1);
    m->timerTick();
    EXPECT_EQ(m->shownChannel, 1);

    // A grid that does not hold the module is forgotten; a remembered grid deleted in
    // edit mode is too, and the pad asks the tree again.
    m->manualChannel = 0;
    auto* grid = new AM_View_Grid(&rig.vm, {100, 10, 200, 100});
    rig.vm.getSkinRoot()->addChildControl(grid, kMetaPadLayers, false);
    m->cachedGrid = grid;
    // The lookup itself drops the remembered grid once it fails to find the module there.
    EXPECT_EQ(m->scanChannel(), -1);
    EXPECT_EQ(m->cachedGrid, nullptr);
    m->cachedGrid = grid;
    grid->setDisposing(true, false);
    grid->unlink();
    delete grid;
    // Checked before scanChannel() runs again, because that call could clear the pointer too and
    // hide whether the removal did.
    EXPECT_EQ(m->cachedGrid, nullptr);
    EXPECT_EQ(m->scanChannel(), -1);
}

TEST(MetaXY, SkinPropertiesReadAndWriteBack)
{
    MetaRig rig;
    AM_View_MetaXY* m = rig.pad("Wide", "Depth");
    std::FILE* plain = std::tmpfile();
    ASSERT_NE(plain, nullptr);
    m->outputControl(plain);
    // A stream that was just written must be repositioned before it can be read.
    std::rewind(plain);
    char text[4096] = {};
    // Reading one byte less than the buffer holds leaves room for the terminator, placed right
    // after the last byte read. The second read below reuses the buffer, and its own terminator
    // cuts off anything left from the first.
    text[std::fread(text, 1, sizeof text - 1, plain)] = 0;
    std::fclose(plain);
    // A pad without a display mode writes no such property at all.
    EXPECT_EQ(std::string(text).find("displayMode"), std::string::npos);

    m->setProperty("displayMode", 0, "2");
    m->setProperty("controlSensitivityY", 0, "2.5");
    m->setProperty("displayPaddingSides", 0, "3");
    EXPECT_EQ(m->displayMode, 2);
    EXPECT_FLOAT_EQ(m->controlSensitivityY, 2.5f);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    m->outputControl(file);
    std::rewind(file);
    text[std::fread(text, 1, sizeof text - 1, file)] = 0;
    std::fclose(file);
    const std::string written = text;
    const std::string name = m->getName();
    // The line width was never set in this test, yet it is expected in the output next to the
    // values that were.
    for (const std::string line :
         {"name='displayMode' id='0' value='2'", "name='displayLineWidth' id='0' value='1.500000'",
          "name='displayPaddingSides' id='0' value='3.000000'",
          "name='controlSensitivityY' id='0' value='2.500000'"})
        EXPECT_NE(written.find("PROPERTY control='" + name + "' " + line), std::string::npos) << line;
    // A missing displayPaddingHigh fails here as well, since find() then returns npos, the largest
    // value there is.
    EXPECT_LT(written.find("displayPaddingHigh"), written.find("displayPaddingSides"));

    // The inspector's rows take their own names through the same reader.
    const struct
    {
        const char* key;
        const char* value;
    } rows[] = {{"sensitivityX", "3"}, {"nupsiheight", "4.5"}, {"inverseFan", "YES"}, {"manualChannel", "2"}};
    for (const auto& row : rows)
        m->setProperty(row.key, 0, row.value);
    EXPECT_FLOAT_EQ(m->controlSensitivityX, 3.0f);
    EXPECT_FLOAT_EQ(m->nupsieHeight, 4.5f);
    EXPECT_TRUE(m->inverseFan);
    EXPECT_EQ(m->scanChannel(), 1);
    m->controlSensitivityX = 1.0f;

    // The written sensitivity doubles and a half the Y drag.
    rig.drag(*m, 0, -10);
    // 10 pixels at scale 1 give 5, and the sensitivity of 2.5 turns that into 12.5 above the
    // starting 50.
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Depth"), 62.5f);
}

TEST(MetaXY, AGrabFeedbackPressOutsideTheHandleIsIgnoredAndScanMixTakesNone)
{
    MetaRig rig;
    AM_View_MetaXY* m = rig.pad("Wide", "Depth");
    m->displayMode = AM_View_MetaXY::kDisplayGrab;
    // No handle graphic: the handle is 60 wide around the centre (40, 40).
    EXPECT_TRUE(m->playMouseDown({40 + 31, 40}, 0));
    // The press is reported as handled although no drag begins: 31 pixels from the centre is just
    // past the half width of 30. The following drag therefore has nothing to move.
    EXPECT_FALSE(m->dragging);
    EXPECT_EQ(m->playMouseDrag({80, 40}), AM_DragResult::KeepPointer);
    EXPECT_FLOAT_EQ(rig.vi.get("META", "Wide"), 500.0f);
    for (int i = 0; i < 3; ++i)
        m->timerTick();
    EXPECT_NEAR(m->grabGlow, 0.74f, 1e-5);
    m->displayMode = AM_View_MetaXY::kDisplayScan;
    // The press is at the centre, which the handle would cover in grab mode, so the refusal comes
    // from the display mode.
    EXPECT_FALSE(m->playMouseDown({40, 40}, 0));
}

TEST(MetaXY, TheEditMenuChoosesTheDisplayModeAndChecksTheCurrentOne)
{
    MetaRig rig;
    AM_View_MetaXY* m = rig.pad("Wide", "Depth");
    m->setEditMode(true);
    // Indexed by displayMode, so the order must match the mode values.
    const char* const names[] = {"no display", "pan width", "grab feedback", "scan mix"};
    const vec2 at{40, 40};
    // The order never picks the mode that is already set, starting from "no display", so each
    // chosen entry must be unchecked beforehand.
    for (const char* text : {"grab feedback", "scan mix", "pan width", "no display"})
    {
        // The menu is built anew in each round so that its check mark reflects the mode chosen in
        // the previous one.
        rig.vm.clearMenu();
        m->buildEditMenu(at, true);
        const std::int32_t current = OpenMenu::find(rig.vm, names[m->displayMode]);
        ASSERT_GT(current, 0) << names[m->displayMode];
        EXPECT_TRUE(rig.vm.getMenuEntry(current)->flags & AM_Menu::Action::kChecked) << names[m->displayMode];
        const std::int32_t i = OpenMenu::find(rig.vm, text);
        ASSERT_GT(i, 0) << text;
        EXPECT_FALSE(rig.vm.getMenuEntry(i)->flags & AM_Menu::Action::kChecked) << text;
        EXPECT_TRUE(m->executeMenuCommand(at, AM_ViewControl::kEditMenuKind, i, *rig.vm.getMenuEntry(i)));
        EXPECT_STREQ(names[m->displayMode], text);
    }
}

TEST(MetaXY, SelectionToYConnectsTheSelectedControlsFirstParametersInTurn)
{
    MetaRig rig;
    AM_View_MetaXY* m = rig.pad("Wide", "Depth");
    AM_View_MetaXY* a = rig.pad("Pan", nullptr);
    AM_View_MetaXY* b = rig.pad("Scan", nullptr);
    AM_View_MetaXY* unselected = rig.pad("Spread", nullptr);
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(m), static_cast<AM_ViewControl*>(a),
                              static_cast<AM_ViewControl*>(b), static_cast<AM_ViewControl*>(unselected)})
        c->setEditMode(true);
    // The pad itself is selected too: its own query must not come back to it.
    rig.vm.selectControl(m, true, 0);
    rig.vm.selectControl(a, true, 0);
    rig.vm.selectControl(b, true, 0);
    ASSERT_TRUE(a->isSelected() && b->isSelected() && !unselected->isSelected());
    rig.vm.clearMenu();
    m->buildEditMenu({40, 40}, true);
    const std::int32_t i = OpenMenu::find(rig.vm, "Selection 2 Y");
    ASSERT_GT(i, 0);
    EXPECT_TRUE(m->executeMenuCommand({40, 40}, AM_ViewControl::kEditMenuKind, i, *rig.vm.getMenuEntry(i)));
    // The assign mode belongs to the class and not to one pad, so it has to be back at 0 once the
    // command is done.
    EXPECT_EQ(AM_View_MetaXY::assignMode, 0);
    EXPECT_STREQ(m->getParamInfo(0)->shortName, "Wide");
    std::vector<std::string> y;
    for (std::int32_t port = 4; port < 8; ++port)
        if (const AM_ParamInfo* p = m->getParamInfo(port)) y.push_back(p->shortName);
    // Sorted because the test does not depend on which selected control gets the first port.
    std::sort(y.begin(), y.end());
    // Depth is gone from the list: the command replaces what Y was connected to, while X keeps
    // Wide.
    EXPECT_EQ(y, (std::vector<std::string>{"Pan", "Scan"}));
    EXPECT_EQ(m->getParamInfo(6), nullptr);
}

// Each axis' "Value To String" sets the converter of its first port ("None" changes
// nothing); a drag then names each moved parameter and its value in info line 0, and
// nothing while the axis has none. The context menu's learn entries act on X port 1.
TEST(MetaXY, ValueToStringMenusNameTheDraggedValuesAndLearnTakesXPortOne)
{
    MetaRig rig;
    rig.vm.registerControlTypesAndColours(); // the value-to-string converters
    AM_View_MetaXY* m = rig.pad("Wide", "Depth");
    AM_InfoLine* line = rig.vm.getInfoLine(0);
    ASSERT_NE(line, nullptr);

    // Rebuilds the menu and runs the entry with the given text inside the named submenu. Both axes
    // offer the same converter names, so a search of the whole menu could hit the wrong one. It
    // returns false if there is no such entry or the command is not handled.
    const auto choose = [&](const char* title, const char* converter)
    {
        rig.vm.clearMenu();
        m->buildEditMenu({40, 40}, true);
        for (const std::int32_t i : OpenMenu::subMenuEntries(rig.vm, title))
            if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i); e->text && std::string(e->text) == converter)
                return m->executeMenuCommand({40, 40}, AM_ViewControl::kEditMenuKind, i, *e);
        return false;
    };
    ASSERT_TRUE(choose("Value To String Y", "generic"));
    // Choosing for Y must leave the X axis without a converter.
    EXPECT_EQ(m->getPort(0)->converter, nullptr);
    ASSERT_NE(m->getPort(4)->converter, nullptr);
    EXPECT_EQ(m->getPort(4)->converter->name(), "generic");
    ASSERT_TRUE(choose("Value To String Y", "None"));
    EXPECT_NE(m->getPort(4)->converter, nullptr) << "None changes nothing";
    rig.vm.clearMenu();
    m->buildEditMenu({40, 40}, true);
    const std::vector<std::int32_t> x = OpenMenu::subMenuEntries(rig.vm, "Value To String X");
    ASSERT_GT(x.size(), 1u);
    EXPECT_STREQ(rig.vm.getMenuEntry(x.front())->text, "None");

    // Y port 2's parameter is named by the converter of Y port 1, the axis' first.
    ASSERT_TRUE(choose("Value To String Y", "percent"));
    rig.bind(*m, 5, "META", "Width");
    // Cleared so that the owner found afterwards can only come from this drag.
    line->owner = nullptr;
    rig.drag(*m, 0, -10);
    EXPECT_EQ(line->owner, m);
    // Depth and Width both move, but the line holds one name and value, and Width on the later
    // port is what remains.
    EXPECT_STREQ(line->nameText, rig.vi.parameter("META", "Width")->longName);
    // The expected text comes from the converter on port 4 applied to the parameter on port 5, so
    // the check covers which converter and value are used and not the exact format.
    EXPECT_EQ(std::string(line->valueText),
              m->converterValueText(*m->getPort(4)->converter, *m->getParamInfo(5),
                                    rig.vi.get("META", "Width"), false));

    AM_MenuEntry entry;
    for (std::int32_t index : {AM_View_ModClient::kCmdLearnValue, AM_View_ModClient::kCmdUnlearnValue})
    {
        // The command index sits above the low 16 bits, which carry the kind of command.
        entry.id = (index << 16) | AM_EditMenuCmd_ControlSpecific;
        EXPECT_TRUE(m->executeMenuCommand({0, 0}, 0, 1, entry));
    }
    const std::int32_t wide = rig.vi.position("META", "Wide");
    // Learning is recorded as 1 and unlearning as 0, both for Wide on port 0. Comparing the whole
    // list also rules out extra commands.
    EXPECT_EQ(rig.vi.learnCommands,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{wide, 1}, {wide, 0}}));
}

// --- the fixture skin of the three displays ----------------------------------------------

TEST(MetaXYFixtureSkin, TheThreeDisplaysDrawTheirGoldensAtScales1And2)
{
    // The control classes must be known before the skin is parsed, since parsing creates the
    // controls looked up by name below.
    AM_View_Controls::provideControlClasses();
    AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    SliderTestInterface vi;
    vi.set("META", "Pan", 30);
    vi.set("META", "Width", 0.4f);
    vi.set("META", "Wide", 800);
    vi.set("META", "Depth", 70);
    vi.set("META", "Scan", 1);
    vi.set("META", "Spread", 2);
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/view/skins/MetaXYFixtureSkin.txt", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty and stops the test here.
    ASSERT_FALSE(skin.empty());
    GoldenPng::expectAtScales(
        "metaxy_fixture", 2,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            // Declared before the manager that draws into it, so it is destroyed after it. Each
            // scale gets a new context and manager, while the engine and its values are shared.
            AM_Context offscreen;
            DrawingViewMan vm(&vi, offscreen);
            vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
            vi.resendAllParameters();
            auto* scan = dynamic_cast<AM_View_MetaXY*>(findGuiObjectByName(vm.getRootControl(), "Meta Scan"));
            // A failed ASSERT leaves only this lambda, not the whole test.
            ASSERT_NE(scan, nullptr);
            EXPECT_EQ(scan->displayMode, AM_View_MetaXY::kDisplayScan);
            // A channel fixed by hand gives index 2, so the scan display does not depend on
            // finding a grid.
            scan->manualChannel = 3;
            auto* grab = dynamic_cast<AM_View_MetaXY*>(findGuiObjectByName(vm.getRootControl(), "Meta Grab"));
            ASSERT_NE(grab, nullptr);
            grab->timerTick();
            // The picture covers 240 by 90 units, so scale 2 needs 480 by 180 pixels. Size and
            // scale must be set before anything is drawn.
            offscreen.resize(240 * scale, 90 * scale);
            offscreen.setScale(static_cast<float>(scale), 240 * scale, 90 * scale);
            offscreen.clear();
            vm.drawAll();
            picture = GoldenPng::wholeOf(offscreen);
        });
}
