// The paged table base (paging, master and slave chains, column ids, the page actions,
// linked controls deleted under it) over a table of plain rows, and the modulation table
// over an interface of two mod-matrix modules: assigning, dragging and resetting depths,
// deleting, chained tables, the watched source's names.

#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/ModulationTableRig.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "tests/AM_View/MenuActions.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kModTableLayers = 0xFFFFFFFFu;
constexpr std::int32_t kModTableLfo1 = 1, kModTableEnvelope1 = 3;

// Two modules of three slots; MM2's third slot has no depth.
struct ModTableRig
{
    // Slots are numbered through both modules: 0 to 2 are MM1's, 3 to 5 are MM2's. The last number
    // of each entry counts the depths, so slot 5 is the one without a depth.
    ModulationTableInterface vi{{{"MM1", 3, 3}, {"MM2", 3, 2}}};
    AM_ViewMan vm{&vi, nullptr};

    ModTableRig()
    {
        vm.registerControlTypesAndColours();
        vm.clearSetup();
    }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kModTableLayers);
    }
    // The name is needed for more than display: masterTable properties and page-button actions
    // find a table by it. x moves a second table beside the first, as each is made 430 wide.
    AM_View_ModulationTable* table(const char* name, float x = 0.0f)
    {
        auto* t = place(static_cast<AM_View_ModulationTable*>(AM_View_ModulationTable::create(&vm, {x, 0, 430, 12})));
        t->setName(name);
        return t;
    }
    // Writes the slot straight into the interface, past the table and the undo history. A table
    // that already watches the source shows the change after a refresh, be it refreshRows() or the
    // timer's.
    void assign(std::int32_t slot, std::int32_t source) { vi.slot(slot) = static_cast<float>(source); }
    float depth(std::int32_t i) { return vi.depth(i); }
    // The centre of a cell, or of the toolbar's first button (row -1), in editor coordinates.
    static vec2 cell(AM_View_AbstractTableControl& t, std::int32_t column, std::int32_t row)
    {
        // The row counts visible rows from the header down, so the same row means another data row
        // after paging. The point is the column's middle, 2 pixels below the row's top edge. A
        // negative row ignores the column and aims at the first toolbar button.
        const AM_Rect& b = t.getBounds();
        if (row < 0)
        {
            const TableToolbarButton* button = t.getToolbarButtons().front();
            return {b.x + button->getX() + 2.0f, b.y + button->getY() + t.getHeaderOffsetY() + 2.0f};
        }
        const AbstractTableColumn* c = t.getColumns()[static_cast<std::size_t>(column)];
        return {b.x + c->getX() + c->getWidth() * 0.5f,
                b.y + t.getHeaderOffsetY() + static_cast<float>(row) * t.getRowPitch() + 2.0f};
    }
    static void click(AM_ViewControl& c, vec2 at, std::uint32_t modifiers = 0)
    {
        c.mouseDown(at, modifiers);
        c.mouseUp(at);
    }
};

// A table of plain rows, with a column of each kind: one that ignores clicks, one that acts
// as the scrollbar, and one whose presses are counted.
class CountingInteraction : public AbstractTriggerColumnInteraction
{
public:
    bool onMouseDown(const vec2&, std::uint32_t, std::int32_t r) override
    {
        rowsPressed.push_back(r);
        return true;
    }
    std::vector<std::int32_t> rowsPressed;
};

// A concrete table with as little as the base needs: a fixed row count and a refresh that just
// counts its calls. The column order gives the indexes for cell(): 0 ignores clicks, 1 scrolls, 2
// reports presses to the interaction passed in.
class PlainTable : public AM_View_AbstractTableControl
{
public:
    static inline AM_ControlTypeEntry plainRecord{"PlainTable", 200.0f, 12.0f, 0, nullptr, nullptr, 0, 0};
    PlainTable(AM_ViewMan* vm, std::int32_t count, CountingInteraction* counted)
        : AM_View_AbstractTableControl(
              vm, {0, 0, 200, 12},
              {new GenericTableColumn_FloatValueDisplay("Ignored", 0, AbstractTableColumn::kIgnoreClicks, nullptr),
               new GenericTableColumn_FloatValueDisplay("Scroll", 0, AbstractTableColumn::kActsAsScrollbar, nullptr),
               new GenericTableColumn_Trigger("Press", 7, counted, "press")},
              {}),
          count(count)
    {
        createPageActions();
    }
    const AM_ControlTypeEntry* getTypeName() const override { return &plainRecord; }
    std::int32_t getRowCount() override { return count; }
    void refreshRows() override { ++refreshes; }
    using AM_View_AbstractTableControl::clampTopRow;
    std::int32_t count = 0;
    std::int32_t refreshes = 0;
};

PlainTable* plainTable(ModTableRig& rig, const char* name, std::int32_t rows, std::int32_t perPage,
                       CountingInteraction* counted = nullptr)
{
    auto* t = rig.place(new PlainTable(&rig.vm, rows, counted ? counted : new CountingInteraction()));
    t->setName(name);
    t->setProperty("maxDisplayedRows", 0, std::to_string(perPage).c_str());
    return t;
}

// The data rows a table shows, first and last, counted from 1.
std::pair<std::int32_t, std::int32_t> shownRows(PlainTable& t)
{
    // Clamping comes first because the top row may still stand where an earlier page or row count
    // left it. The result counts from 1: ten visible rows on data rows 15 to 24 give 16 and 25. No
    // rows give 0 and 0.
    t.clampTopRow();
    const std::int32_t n = t.getVisibleRowCount();
    return n > 0 ? std::make_pair(t.toAbsoluteRow(0) + 1, t.toAbsoluteRow(n - 1) + 1) : std::make_pair(0, 0);
}
} // namespace

// --- the table base -------------------------------------------------------------------------

TEST(TableControl, PagesEndOnTheLastFullPageAndAChainPagesAsOneList)
{
    ModTableRig rig;
    // Pages count from 0 and getPageCount() is the number of the highest page, not how many there
    // are: 25 rows by 10 have pages 0, 1 and 2. Page 2 would begin at row 21 but is pulled back to
    // 16 to stay full.
    PlainTable* alone = plainTable(rig, "Alone", 25, 10);
    EXPECT_EQ(alone->getPageCount(), 2);
    alone->setPage(2);
    EXPECT_EQ(alone->getPage(), 2);
    EXPECT_EQ(shownRows(*alone), std::make_pair(16, 25)) << "the last full page, not a partial one";
    alone->setPage(7);
    EXPECT_EQ(alone->getPage(), 2) << "clamped to the highest page";

    // Two tables of 10 form a window of 20 rows over 35, and a page still moves it by 10. Fifteen
    // rows remain below the first window, which takes two more pages, so the highest is 2. Page 1
    // shows 11 to 20 in the root and 21 to 30 in the slave.
    PlainTable* root = plainTable(rig, "Root", 35, 10);
    PlainTable* slave = plainTable(rig, "Slave", 35, 10);
    slave->setProperty("masterTable", 0, "Root");
    ASSERT_EQ(root->getSlaveTable(), slave);
    ASSERT_EQ(slave->getMasterTable(), root);
    EXPECT_EQ(root->getPageCount(), 2);
    EXPECT_EQ(shownRows(*root), std::make_pair(1, 10));
    EXPECT_EQ(shownRows(*slave), std::make_pair(11, 20));
    slave->setPage(1); // a slave turns its master's page
    EXPECT_EQ(root->getPage(), 1);
    EXPECT_EQ(shownRows(*root), std::make_pair(11, 20));
    EXPECT_EQ(shownRows(*slave), std::make_pair(21, 30));
    EXPECT_GT(slave->refreshes, 0) << "a page change refreshes the slaves";
}

TEST(TableControl, ColumnIdsRouteClicksAndThePageButtonsTurnPages)
{
    ModTableRig rig;
    auto* counted = new CountingInteraction();
    PlainTable* t = plainTable(rig, "Clicks", 25, 10, counted);
    ModTableRig::click(*t, ModTableRig::cell(*t, 0, 2));
    EXPECT_TRUE(counted->rowsPressed.empty());
    EXPECT_EQ(t->getSelectedRow(), -1) << "id -1 ignores the click";
    ModTableRig::click(*t, ModTableRig::cell(*t, 2, 2));
    EXPECT_EQ(counted->rowsPressed, std::vector<std::int32_t>{2});
    EXPECT_EQ(t->getSelectedDataRow(), 2);
    // Id -2 is the scrollbar: a press at its bottom scrolls one row down.
    const AM_Rect& b = t->getBounds();
    // One pixel above the lower edge of the rows area, in the middle of the scrollbar column. The
    // press moves the top row from 0 to 1 and must not reach the counted interaction, whose list
    // keeps its one entry.
    const vec2 bottom{ModTableRig::cell(*t, 1, 0).x, b.y + t->getHeaderOffsetY() + t->getRowsAreaHeight() - 1.0f};
    ModTableRig::click(*t, bottom);
    EXPECT_EQ(t->getTopRow(), 1);
    EXPECT_EQ(counted->rowsPressed.size(), 1u);

    // Skin buttons reach the table's page actions by name.
    AM_View_Button* next = rig.place(new AM_View_Button(&rig.vm, {0, 300, 20, 10}));
    AM_View_Button* previous = rig.place(new AM_View_Button(&rig.vm, {30, 300, 20, 10}));
    // The text names the table, an arrow and the action. It is resolved from the root control, so
    // the table must have been placed and named by now.
    next->setButtonActionProperty("buttonAction", "Clicks->next Page", rig.vm.getRootControl());
    previous->setButtonActionProperty("buttonAction", "Clicks->previous Page", rig.vm.getRootControl());
    ASSERT_EQ(next->countBoundActions(), 1u);
    // Two presses reach page 2, the highest for 25 rows by 10; a third changes nothing.
    next->triggerActions();
    next->triggerActions();
    EXPECT_EQ(t->getPage(), 2);
    next->triggerActions();
    EXPECT_EQ(t->getPage(), 2);
    previous->triggerActions();
    EXPECT_EQ(t->getPage(), 1);
}

// A table makes its page actions before the skin names it; a button's edit menu lists
// them under the table's name as it is at the listing, renamed or not.
TEST(TableControl, ThePageActionsAreListedUnderTheTablesCurrentName)
{
    ModTableRig rig;
    AM_View_ModulationTable* t = rig.table("PageTable");
    AM_View_Button* button = rig.place(new AM_View_Button(&rig.vm, {0, 300, 20, 10}));
    // Asks the button afresh on each call, so the second list shows the names as they are at that
    // moment. The listing joins table and action with a colon, where a binding text uses an arrow.
    auto listed = [&]
    {
        std::vector<std::string> names;
        for (const auto& a : button->listAvailableActions(rig.vm.getRootControl()))
            names.push_back(a.action->getQualifiedName());
        return names;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"PageTable:next Page", "PageTable:previous Page"}));
    t->setName("Pages");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Pages:next Page", "Pages:previous Page"}));
}

TEST(TableControl, AMasterOrDeleteAllPaneDeletedInEditModeLeavesAWorkingTable)
{
    ModTableRig rig;
    PlainTable* master = plainTable(rig, "Master", 30, 10);
    PlainTable* slave = plainTable(rig, "Follower", 30, 10);
    auto* pane = rig.place(new AM_View_Pane(&rig.vm, {300, 0, 40, 40}));
    pane->setName("Confirm");
    slave->setProperty("masterTable", 0, "Master");
    slave->setProperty("deleteAllPane", 0, "Confirm");
    ASSERT_EQ(slave->getDeleteAllPane(), pane);
    rig.vm.getSkinRoot()->setEditMode(true);
    // The order in the loop matters: setDisposing() tells the other controls while the object is
    // still whole, then it leaves the tree, then it is freed. Deleted without the notice, the
    // slave would keep pointers to a dead pane and master.
    for (AM_ViewControl* gone : {static_cast<AM_ViewControl*>(pane), static_cast<AM_ViewControl*>(master)})
    {
        // As the edit mode deletes a control: the others are told.
        gone->setDisposing(true, false);
        gone->unlink();
        delete gone;
    }
    EXPECT_EQ(slave->getMasterTable(), nullptr);
    EXPECT_EQ(slave->getDeleteAllPane(), nullptr);
    // From here on a link left to the deleted master would do harm: paging a slave turns its
    // master's page, and drawing and clicking depend on which data rows the table shows.
    slave->setEditMode(false);
    slave->setPage(1);
    EXPECT_EQ(slave->getPage(), 1) << "the former slave pages as a root";
    AM_Context context;
    context.resize(400, 400);
    context.clear();
    slave->draw(context);
    // Page 1 by 10 rows begins at data row 10, so the click on visible row 0 selects 10.
    ModTableRig::click(*slave, ModTableRig::cell(*slave, 2, 0));
    EXPECT_EQ(slave->getSelectedDataRow(), 10);
}

TEST(TableControl, TheEditMenuLinksAMasterAndADeleteAllPaneAndTheWheelStepsOneRow)
{
    ModTableRig rig;
    PlainTable* master = plainTable(rig, "Menu Master", 30, 10);
    PlainTable* t = plainTable(rig, "Menu Slave", 30, 10);
    auto* pane = rig.place(new AM_View_Pane(&rig.vm, {300, 0, 40, 40}));
    // The entry is filled by hand in place of an open menu: the id selects the command and the
    // payload carries the chosen control. The cast to AM_ViewControl* gives the payload the same
    // pointer type for a table and a pane.
    AM_MenuEntry chooseMaster;
    chooseMaster.id = AM_View_AbstractTableControl::kCmdMasterTable;
    chooseMaster.payload = static_cast<AM_ViewControl*>(master);
    EXPECT_TRUE(t->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, chooseMaster));
    EXPECT_EQ(master->getSlaveTable(), t);
    EXPECT_EQ(t->getMasterTable(), master);
    AM_MenuEntry choosePane;
    choosePane.id = AM_View_AbstractTableControl::kCmdAttachPane;
    choosePane.payload = static_cast<AM_ViewControl*>(pane);
    EXPECT_TRUE(t->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, choosePane));
    EXPECT_EQ(t->getDeleteAllPane(), pane);

    // The wheel scrolls a table of its own only, one row per step of two notches or more.
    PlainTable* alone = plainTable(rig, "Wheeled", 30, 10);
    // The steps build on each other. One notch either way does nothing; -5 moves one row just as
    // -2 does, from 1 to 2; the second 3 finds the table at the top and stays at 0.
    const struct
    {
        std::int32_t notches;
        std::int32_t topRow;
    } steps[] = {{-1, 0}, {-2, 1}, {-5, 2}, {1, 2}, {2, 1}, {3, 0}, {3, 0}};
    for (const auto& s : steps)
    {
        alone->mouseWheel(0, s.notches, 0, {1, 1}, false);
        EXPECT_EQ(alone->getTopRow(), s.topRow) << s.notches;
    }
    t->mouseWheel(0, -2, 0, {1, 1}, false);
    EXPECT_EQ(t->getTopRow(), 0) << "a chained table pages, it does not scroll";
}

TEST(TableControl, DescriptorsBeyondAHundredAreDroppedAfterTheLogLine)
{
    ModTableRig rig;
    TestLogCapture log;
    std::vector<AbstractTableColumn*> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(new GenericTableColumn_FloatValueSlider(("C" + std::to_string(i)).c_str(), nullptr));
    struct Wide : AM_View_AbstractTableControl
    {
        using AM_View_AbstractTableControl::AM_View_AbstractTableControl;
        std::int32_t getRowCount() override { return 0; }
        void refreshRows() override {}
    } wide(&rig.vm, {0, 0, 10, 10}, many, {});
    EXPECT_EQ(wide.getDescriptors().size(), 100u);
    EXPECT_EQ(log.countEqual("ERROR: AM_View_AbstractTableControl::AM_View_AbstractTableControl BUFFER OVERFLOW! "
                             "tries to allocate 134 properties!"),
              1);
    // The array holds exactly kMaxProperties records, so a larger count would mean records past
    // its end.
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    EXPECT_EQ(wide.describeProperties(records), iView_PropertyInterface::kMaxProperties)
        << "never more than the inspector's buffer holds";
}

// --- the modulation table -------------------------------------------------------------------

TEST(ModulationTable, AddAndAMenuSlotAssignTheSlotInOneUndoStepAsTheLastRow)
{
    ModTableRig rig;
    TestLogCapture log;
    AM_View_ModulationTable* t = rig.table("Mods");
    EXPECT_EQ(t->getRowCount(), 0) << "nothing watched yet";
    // Assigned before the source is watched: setting the property reads the slots, so no
    // refreshRows() is needed for the first row.
    rig.assign(0, kModTableLfo1);
    t->setProperty("watchedModSource", 0, "LFO 1");
    ASSERT_EQ(t->getWatchedSource(), kModTableLfo1);
    ASSERT_EQ(t->getRowCount(), 1);

    ModTableRig::click(*t, ModTableRig::cell(*t, 0, -1));
    ASSERT_TRUE(t->hasNewRow()) << "\"Add\" shows the new row";
    ModTableRig::click(*t, ModTableRig::cell(*t, 0, 1));
    EXPECT_EQ(log.countEqual("ModulationTableTableColumn_ParameterInteraction::onMouseDown hier"), 1);

    AM_Menu::Menu menu(&rig.vm);
    t->buildSlotMenu(menu);
    AM_Menu::Action* taken = findMenuAction(menu, "Src1 (LFO 1)");
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->getFlags() & AM_Menu::Action::kDisabled) << "an assigned slot shows its source and cannot be chosen";
    AM_Menu::Action* free = findMenuAction(menu, "Src3");
    ASSERT_NE(free, nullptr);
    // Counted right before the choice, so the difference belongs to the assignment alone.
    // dispatch() runs the action as if it had been chosen in the open menu.
    const std::int32_t steps = rig.vm.getUndoHistory().stepCount();
    free->dispatch(free->getId());
    EXPECT_EQ(rig.vi.slot(2), float(kModTableLfo1));
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), steps + 1);
    EXPECT_FALSE(t->hasNewRow());
    ASSERT_EQ(t->getRowCount(), 2);
    EXPECT_EQ(t->getRows().back().slot, rig.vi.getParamInfo(rig.vi.slots[2], false)) << "the new last row";

    // Undo puts the interface value back; the table's rows are its own list and need refreshRows()
    // to follow.
    rig.vm.undo();
    EXPECT_EQ(rig.vi.slot(2), 0.0f);
    t->refreshRows();
    EXPECT_EQ(t->getRowCount(), 1);

    // The golden: a watched row, a row without depth and the new row.
    rig.assign(5, kModTableLfo1);
    // Slot 0 is drawn with a depth of 40, slot 5 has no depth to draw, and showNewRow() adds the
    // third kind. Five rows per page leave room for all of them.
    rig.vi.depth(0) = 40.0f;
    t->refreshRows();
    t->setProperty("maxDisplayedRows", 0, "5");
    t->setProperty("FontSize", 0, "14");
    t->showNewRow(true);
    styleModulationTableForGoldens(rig.vm, *t);
    const AM_Rect& b = t->getBounds();
    GoldenPng::expectDrawnAtScales("modulation_table", static_cast<std::int32_t>(b.width),
                                   static_cast<std::int32_t>(b.height), 2,
                                   [&](AM_Context& context, std::int32_t)
                                   {
                                       context.setColourRGBA32(0x000000ffu);
                                       context.fillRect({0, 0, b.width, b.height});
                                       t->draw(context);
                                   });
}

// The new row's menu offers only the slots of modules the engine runs: a switched-off
// module has no sub-menu, and comes back once it runs again.
TEST(ModulationTable, TheSlotMenuLeavesOutModulesThatAreSwitchedOff)
{
    ModTableRig rig;
    AM_View_ModulationTable* t = rig.table("Mods");
    t->setProperty("watchedModSource", 0, "LFO 1");
    // The menu is rebuilt on each call because switched-off modules are left out while it is being
    // built. Modules are the sub-menus; plain actions fail the cast and are skipped.
    auto titles = [&]
    {
        AM_Menu::Menu menu(&rig.vm);
        t->buildSlotMenu(menu);
        std::vector<std::string> names;
        for (const auto& item : menu.getItems())
            if (auto* sub = dynamic_cast<AM_Menu::Menu*>(item.get())) names.push_back(sub->getText());
        return names;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"MM1", "MM2"}));
    rig.vi.switchedOff = {"MM1"};
    EXPECT_EQ(titles(), (std::vector<std::string>{"MM2"}));
    rig.vi.switchedOff = {"MM1", "MM2"};
    EXPECT_TRUE(titles().empty());
    rig.vi.switchedOff.clear();
    EXPECT_EQ(titles(), (std::vector<std::string>{"MM1", "MM2"}));
}

TEST(ModulationTable, TheDepthBarCoversItsRangeIn400PixelsAndADoubleClickResetsIt)
{
    ModTableRig rig;
    rig.assign(0, kModTableLfo1);
    AM_View_ModulationTable* t = rig.table("Depths");
    t->setProperty("watchedModSource", 0, "LFO 1");
    // Column 1 is the bar and column 2 the number. The range of 200 over 400 pixels makes a pixel
    // worth 0.5, so 100 pixels from depth 0 give 50. The same 100 pixels with Shift add just 0.5.
    const vec2 bar = ModTableRig::cell(*t, 1, 0);
    const std::int32_t steps = rig.vm.getUndoHistory().stepCount();
    t->mouseDown(bar, 0);
    t->mouseDrag({bar.x + 100.0f, bar.y});
    t->mouseUp({bar.x + 100.0f, bar.y});
    EXPECT_FLOAT_EQ(rig.depth(0), 50.0f) << "a quarter of 400 pixels, a quarter of the range 200";
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), steps + 1);
    t->mouseDown(bar, AM_Modifier::Shift);
    t->mouseDrag({bar.x + 100.0f, bar.y});
    t->mouseUp({bar.x + 100.0f, bar.y});
    EXPECT_NEAR(rig.depth(0), 50.5f, 1e-4f) << "Shift is a hundred times finer";
    t->mouseDown(bar, 0);
    t->mouseDrag({bar.x + 0.1f, bar.y});
    EXPECT_NEAR(rig.depth(0), 50.5f, 1e-4f) << "below 0.2 pixel nothing moves";
    // The position is 0.3 pixels from the press. The 0.1 before it was held back, not lost, so the
    // total passes the 0.2 threshold and the depth rises.
    t->mouseDrag({bar.x + 0.3f, bar.y});
    EXPECT_GT(rig.depth(0), 50.5f) << "the small steps add up";
    // At 0.5 a pixel, 900 pixels would add 450; the depth stops at the upper end of its range.
    t->mouseDrag({bar.x + 900.0f, bar.y});
    EXPECT_FLOAT_EQ(rig.depth(0), 100.0f);
    t->mouseUp({bar.x + 900.0f, bar.y});
    // The number column drags vertically: upwards raises.
    const vec2 number = ModTableRig::cell(*t, 2, 0);
    // y grows downwards, so 40 pixels further down lower the depth by 40 times 0.5, which is 20,
    // from 100 to 80.
    t->mouseDown(number, 0);
    t->mouseDrag({number.x, number.y + 40.0f});
    t->mouseUp({number.x, number.y + 40.0f});
    EXPECT_FLOAT_EQ(rig.depth(0), 80.0f);

    t->doubleClick(bar, 0);
    EXPECT_FLOAT_EQ(rig.depth(0), 0.0f) << "back to the default";
    // One undo leads back to 80, the value before the double click, not to one from before the
    // drag.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.depth(0), 80.0f) << "the reset is undone by itself";
}

TEST(ModulationTable, DeletingTheLastPagesOnlyRowMovesBackAPageAndASlaveContinuesTheRows)
{
    ModTableRig rig;
    // Slots 0, 1 and 3 give three rows across both modules. By two per page the highest page is 1,
    // and that last page is filled up to show rows 2 and 3.
    for (std::int32_t slot : {0, 1, 3})
        rig.assign(slot, kModTableLfo1);
    AM_View_ModulationTable* t = rig.table("Paged");
    t->setProperty("maxDisplayedRows", 0, "2");
    t->setProperty("watchedModSource", 0, "LFO 1");
    ASSERT_EQ(t->getRowCount(), 3);
    ASSERT_EQ(t->getPageCount(), 1);
    t->setPage(1);
    // The last page shows rows 2 and 3; the third is the page's own.
    const std::int32_t steps = rig.vm.getUndoHistory().stepCount();
    // Column 3 deletes. Visible row 1 on this page is the third data row, held by slot 3. With two
    // rows left page 0 holds them all, so the table has to leave page 1.
    ModTableRig::click(*t, ModTableRig::cell(*t, 3, 1));
    EXPECT_EQ(rig.vi.slot(3), 0.0f);
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), steps + 1);
    EXPECT_EQ(t->getRowCount(), 2);
    EXPECT_EQ(t->getPage(), 0);

    rig.assign(3, kModTableLfo1);
    rig.assign(4, kModTableLfo1);
    AM_View_ModulationTable* slave = rig.table("Continued", 440.0f);
    slave->setProperty("maxDisplayedRows", 0, "2");
    slave->setProperty("masterTable", 0, "Paged");
    EXPECT_EQ(slave->getWatchedSource(), kModTableLfo1) << "the master hands its source on";
    // Slots 3 and 4 were assigned past the tables, so both read again. The rows are now slots 0,
    // 1, 3 and 4: the master's pages begin with the first two, and the slave's second row is slot
    // 4.
    t->refreshRows();
    slave->refreshRows();
    ASSERT_EQ(t->getRowCount(), 4);
    EXPECT_EQ(slave->getVisibleRowCount(), 2);
    EXPECT_EQ(slave->toAbsoluteRow(0), 2) << "the slave's first row is the third";
    EXPECT_EQ(slave->rowAt(slave->toAbsoluteRow(1))->slot, rig.vi.getParamInfo(rig.vi.slots[4], false));
}

TEST(ModulationTable, SourcesAreFoundByTheirWholeNameThenByTheFirstWord)
{
    ModTableRig rig;
    TestLogCapture log;
    AM_View_ModulationTable* t = rig.table("Sources");
    ASSERT_EQ(t->getSourceNames().size(), 9u);
    // The cases run on one table in this order: the last two find no match and must leave the 5
    // set by the Velocity case. "LFO 2" shows why the whole name goes first, as the first word
    // alone would also fit "LFO 1".
    const struct
    {
        const char* name;
        std::int32_t watched;
    } cases[] = {{"Envelope 1", kModTableEnvelope1}, {"LFO 2", 2}, {"Velocity from an old skin", 5},
                 {"Random", 5}, {"Nothing", 5}};
    for (const auto& c : cases)
    {
        t->setProperty("watchedModSource", 0, c.name);
        EXPECT_EQ(t->getWatchedSource(), c.watched) << c.name;
    }
    EXPECT_EQ(log.countEqual("ERROR: mod source 'Random' not found.. that's suboptimal.."), 1)
        << "the last source of the range is not offered";

    AM_Menu::Menu menu(&rig.vm);
    t->buildSourceMenu(menu);
    EXPECT_EQ(findMenuAction(menu, "Random"), nullptr);
    AM_Menu::Action* envelope = findMenuAction(menu, "Envelope 1");
    ASSERT_NE(envelope, nullptr);
    envelope->dispatch(envelope->getId());
    EXPECT_EQ(t->getWatchedSource(), kModTableEnvelope1);

    // The skin keeps the whole name and reads it back.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    t->outputProperties(file);
    std::rewind(file);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    EXPECT_NE(text.find("name='watchedModSource' id='1' value='Envelope 1'"), std::string::npos) << text;
}

TEST(ModulationTable, TheTimerReadsTheSlotsAgainOnEverySixteenthTick)
{
    ModTableRig rig;
    AM_View_ModulationTable* t = rig.table("Ticking");
    t->setProperty("watchedModSource", 0, "LFO 2");
    ASSERT_TRUE(t->hasTimer());
    rig.assign(4, 2); // the engine (or the host) assigns a slot behind the table's back
    // One tick short of kRefreshTicks nothing may change; the next completes the round and reads
    // the slot. The count starts over after that, so the removal below is given a full round of
    // ticks again.
    for (int i = 0; i < AM_View_ModulationTable::kRefreshTicks - 1; ++i)
        t->timerTick();
    EXPECT_EQ(t->getRowCount(), 0);
    t->timerTick();
    EXPECT_EQ(t->getRowCount(), 1);
    rig.assign(4, 0);
    for (int i = 0; i < AM_View_ModulationTable::kRefreshTicks; ++i)
        t->timerTick();
    EXPECT_EQ(t->getRowCount(), 0) << "a slot given to another source leaves";
}
