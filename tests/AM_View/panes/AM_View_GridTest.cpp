// The module grid's model over the test interface's "GRID" module: the structure and its
// cells, the walks in sort order, the selection and the edits that send the structure.

#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "support/OpenMenu.h"

namespace
{
using Cell = GridObject;
using Pos = AM_View_Grid::CellIndex;
using Names = std::vector<std::string>;

struct GridRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_Grid* grid = nullptr;
    GridStructure s{};

    GridRig()
    {
        vm.clearSetup();
        grid = new AM_View_Grid(&vm, {0, 0, 200, 100});
        vm.getSkinRoot()->addChildControl(grid, 0xFFFFFFFFu, false);
        EXPECT_TRUE(grid->connectParameterPort(AM_View_Grid::kPortStructure, vi.parameter("GRID", "Struct")));
        EXPECT_TRUE(
            grid->connectParameterPort(AM_View_Grid::kPortCustomOrder, vi.parameter("GRID", "Order")));
        s.magic = GridStructure::kMagic;
        s.columns = 4;
        s.rows = 16;
    }
    void place(std::int32_t row, std::int32_t lane, const char* name, std::uint32_t flags = Cell::kActive)
    {
        s.cells[row][lane].setName(name);
        s.cells[row][lane].flags = flags;
    }
    // The engine holds the structure and hands it to the grid.
    void apply()
    {
        std::memcpy(vi.blocks[vi.position("GRID", "Struct")].data(), &s, sizeof s);
        grid->setParameterValue(AM_View_Grid::kPortStructure, &s);
    }
    const GridStructure& engine()
    {
        return *reinterpret_cast<const GridStructure*>(vi.blocks[vi.position("GRID", "Struct")].data());
    }
    const std::int32_t* engineOrder()
    {
        return reinterpret_cast<const std::int32_t*>(vi.blocks[vi.position("GRID", "Order")].data());
    }
    Cell& at(std::int32_t row, std::int32_t lane) { return grid->cell(row, lane); }
};

} // namespace

// Input k's lane: a four-input module's input k is lane k whatever its lane bits say; the
// one-hot fields answer -1 when they name no lane or more than one.
TEST(GridModel, InputLanesReadTheOneHotFields)
{
    const struct
    {
        std::uint32_t flags;
        std::int32_t k, lane;
    } cases[] = {
        {Cell::inputALane(2), 0, 2},
        {Cell::inputALane(0) | Cell::inputALane(1), 0, -1},
        {0, 0, -1},
        {Cell::inputBLane(3), 1, 3},
        {Cell::inputALane(3), 1, -1},
        {Cell::kFourInputs | Cell::inputALane(1), 0, 0},
        {Cell::kFourInputs, 3, 3},
        {Cell::inputALane(1), 2, -1},
    };
    for (const auto& c : cases)
    {
        Cell cell;
        cell.flags = c.flags;
        EXPECT_EQ(cell.inputLane(c.k), c.lane) << std::hex << c.flags << " input " << c.k;
    }
}

// Row -1 stands for the inputs and row `rows` for the outputs; names are read within their
// 8 bytes even without a terminator, and written cut to 7 characters.
TEST(GridModel, PseudoRowsAndNamesStayWithinTheirBytes)
{
    GridStructure s{};
    s.columns = 4;
    s.rows = 3;
    EXPECT_EQ(s.cellAt(-1, 2).nameView(), "Input 2");
    EXPECT_EQ(s.cellAt(-1, 2).flags, 0x11u);
    EXPECT_EQ(s.cellAt(3, 1).nameView(), "Out 1");
    EXPECT_EQ(s.cellAt(3, 1).flags, 0x21u | 0x1000u | 0x200u);
    EXPECT_TRUE(s.cellAt(5, 9).empty()) << "outside the cells is empty, not read";
    EXPECT_TRUE(s.cellAt(-2, 0).empty());
    std::memcpy(s.cells[0][0].name, "ABCDEFGH", 8);
    s.cells[0][0].flags = 7;
    EXPECT_EQ(s.cells[0][0].nameView(), "ABCDEFGH");
    s.cells[0][1].setName("LongerThanSeven");
    EXPECT_EQ(s.cells[0][1].nameView(), "LongerT");
}

// The feeding module: left in the own row for a lane at or right of the destination
// (four outputs only), else backwards from the lane before or from the row above.
TEST(GridModel, FindSourceWalksBackwardsInReadingOrder)
{
    const std::uint32_t four = Cell::kActive | (3u << Cell::kOutputCountShift);
    const std::uint32_t one = Cell::kActive;
    struct Placed
    {
        std::int32_t row, lane;
        std::uint32_t flags;
    };
    const struct
    {
        const char* what;
        std::vector<Placed> cells;
        std::int32_t row, lane, input;
        bool effect;
        GridStructure::Source expected;
    } cases[] = {
        {"a four-output module left in the row",
         {{2, 0, four}, {2, 2, one}, {1, 2, one}},
         2,
         2,
         3,
         false,
         {true, 2, 0, 2}},
        {"a lane left of the destination starts in its row",
         {{2, 0, one}, {1, 1, one}, {2, 2, one}},
         2,
         2,
         0,
         false,
         {true, 2, 0, 0}},
        {"a lane at the destination starts in the row above",
         {{2, 1, one}, {1, 2, one}, {2, 2, one}},
         2,
         2,
         2,
         false,
         {true, 1, 2, 0}},
        {"inactive and no-output cells are skipped",
         {{1, 2, Cell::kNoOutputs | one}, {0, 2, 0}, {2, 2, one}},
         2,
         2,
         2,
         false,
         {}},
        {"two outputs never feed",
         {{1, 2, Cell::kActive | (1u << Cell::kOutputCountShift)}, {2, 2, one}},
         2,
         2,
         2,
         false,
         {}},
        {"an effect grid falls back to its input", {{2, 2, one}}, 2, 2, 1, true, {true, -1, 1, 0}},
        {"four outputs above feed pin L", {{0, 3, four}, {2, 2, one}}, 2, 2, 1, false, {true, 0, 3, 1}},
    };
    for (const auto& c : cases)
    {
        GridStructure s{};
        s.columns = 4;
        s.rows = 16;
        for (const Placed& p : c.cells)
        {
            s.cells[p.row][p.lane].setName("M");
            s.cells[p.row][p.lane].flags = p.flags;
        }
        const auto found = s.findSource(c.row, c.lane, c.input, c.effect);
        EXPECT_EQ(found.found, c.expected.found) << c.what;
        if (!c.expected.found) continue;
        EXPECT_EQ(found.row, c.expected.row) << c.what;
        EXPECT_EQ(found.lane, c.expected.lane) << c.what;
        EXPECT_EQ(found.pin, c.expected.pin) << c.what;
    }
}

// Port 0: a wrong magic keeps the old structure; counts beyond 4 × 16 bound the walks
// there and counts below 1 leave no cells to walk.
TEST(GridModel, TheStructurePortRefusesAWrongMagicAndBoundsTheCounts)
{
    GridRig rig;
    rig.place(0, 0, "VCF");
    rig.place(15, 3, "ENV1");
    rig.apply();
    EXPECT_EQ(rig.at(0, 0).nameView(), "VCF");
    EXPECT_TRUE(rig.grid->structurePending());

    GridStructure wrong = rig.s;
    wrong.magic = 0x12345678;
    wrong.cells[0][0].setName("Other");
    rig.grid->setParameterValue(AM_View_Grid::kPortStructure, &wrong);
    EXPECT_EQ(rig.at(0, 0).nameView(), "VCF") << "a wrong magic keeps the structure";

    const struct
    {
        std::int32_t columns, rows;
        Names walked;
    } counts[] = {{9, 40, {"VCF", "ENV1"}}, {0, 16, {}}, {4, -3, {}}, {1, 1, {"VCF"}}};
    for (const auto& c : counts)
    {
        rig.s.columns = c.columns;
        rig.s.rows = c.rows;
        rig.apply();
        EXPECT_EQ(rig.grid->activeModulesInSortOrder(), c.walked) << c.columns << " × " << c.rows;
    }
    EXPECT_EQ(rig.grid->findCell([](const Cell& k) { return k.nameView() == "ENV1"; }), Pos(15, 3))
        << "finding covers the full area whatever the counts say";
}

// The three walks: lanes within rows, rows within lanes, and the selection order from the
// most recent back, which leaves out cells never selected.
TEST(GridModel, WalksFollowTheSortOrder)
{
    GridRig rig;
    rig.place(0, 1, "VCF");
    rig.place(3, 2, "ENV1");
    rig.place(1, 0, "VCA");
    rig.apply();
    rig.grid->setSortOrder(AM_View_Grid::kRowThenColumn);
    EXPECT_EQ(rig.grid->activeModulesInSortOrder(), (Names{"VCF", "VCA", "ENV1"}));
    rig.grid->setSortOrder(AM_View_Grid::kColumnThenRow);
    EXPECT_EQ(rig.grid->activeModulesInSortOrder(), (Names{"VCA", "VCF", "ENV1"}));

    rig.grid->setMultiselection(true);
    rig.grid->selectCell(0, 1);
    rig.grid->clearSelection(Pos{3, 2}, &rig.at(3, 2), true);
    rig.grid->setSortOrder(AM_View_Grid::kSelectionOnTop);
    EXPECT_EQ(rig.grid->activeModulesInSortOrder(), (Names{"ENV1", "VCF"}))
        << "(3,2) first, VCA never selected";
    EXPECT_EQ(rig.grid->selectionInSortOrder(), (Names{"ENV1", "VCF"}));
    const auto ids = rig.grid->activeModuleIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_STREQ(rig.vi.getModuleInfo(ids[0])->shortName, "ENV1");
    EXPECT_EQ(rig.grid->laneOfModule(ids[1]), 1);
}

// Selecting: without multiselection an add still replaces; the order moves a cell to its
// end and reaches port 1 with unused pairs at -1; a removed cell is never selected.
TEST(GridModel, SelectionReplacesOrAddsAndSendsTheOrder)
{
    GridRig rig;
    rig.place(0, 0, "VCF");
    rig.place(2, 1, "VCA");
    rig.place(4, 3, "ENV1", Cell::kRemoved);
    rig.apply();
    rig.grid->selectCell(0, 0);
    rig.grid->clearSelection(Pos{2, 1}, &rig.at(2, 1), true);
    EXPECT_EQ(rig.grid->getSelection(), (Names{"VCA"})) << "multiselection is off";
    rig.grid->setMultiselection(true);
    rig.grid->clearSelection(Pos{0, 0}, &rig.at(0, 0), true);
    EXPECT_EQ(rig.grid->getSelection(), (Names{"VCA", "VCF"}));
    EXPECT_EQ(rig.grid->getSelectionOrder(), (std::vector<Pos>{{2, 1}, {0, 0}})) << "(0,0) moved to the end";
    const std::int32_t* order = rig.engineOrder();
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 0);
    EXPECT_EQ(order[4], -1);
    EXPECT_EQ(order[127], -1);
    EXPECT_EQ(rig.grid->selectedCell(), Pos(0, 0));

    rig.grid->clearSelection(Pos{4, 3}, &rig.at(4, 3), true);
    EXPECT_FALSE(rig.grid->isSelected(rig.at(4, 3))) << "a removed cell is never selected";
    EXPECT_TRUE(rig.grid->pruneSelection());
    EXPECT_EQ(rig.grid->getSelection(), (Names{"VCA", "VCF"}));
    rig.s.cells[2][1].flags |= Cell::kRemoved;
    rig.apply();
    EXPECT_EQ(rig.grid->getSelection(), (Names{"VCF"})) << "a structure that removes a module prunes it";
}

// Port 1: pairs outside 16 × 4 and the unused slots are skipped; an order that only
// differs there leaves the selection, another one clears it.
TEST(GridModel, TheOrderPortSkipsUnusedAndOutsidePairs)
{
    GridRig rig;
    rig.place(0, 0, "VCF");
    rig.place(3, 2, "VCA");
    rig.apply();
    rig.grid->setMultiselection(true);
    rig.grid->selectCell(3, 2);
    rig.grid->clearSelection(Pos{0, 0}, &rig.at(0, 0), true);
    std::int32_t pairs[128];
    std::fill(std::begin(pairs), std::end(pairs), -1);
    pairs[0] = 3, pairs[1] = 2, pairs[2] = 0, pairs[3] = 0;
    pairs[10] = 16, pairs[11] = 0; // beyond the rows
    pairs[20] = 1, pairs[21] = 4;  // beyond the lanes
    pairs[30] = -1, pairs[31] = 2;
    rig.grid->setParameterValue(AM_View_Grid::kPortCustomOrder, pairs);
    EXPECT_EQ(rig.grid->getSelection(), (Names{"VCA", "VCF"})) << "the same order";
    pairs[40] = 5, pairs[41] = 1;
    rig.grid->setParameterValue(AM_View_Grid::kPortCustomOrder, pairs);
    EXPECT_TRUE(rig.grid->getSelection().empty());
    EXPECT_EQ(rig.grid->getSelectionOrder(), (std::vector<Pos>{{3, 2}, {0, 0}, {5, 1}}));
}

// The edits: each sends the whole structure to the engine.
TEST(GridModel, EditsChangeTheCellsAndSendTheStructure)
{
    GridRig rig;
    rig.place(0, 0, "VCF");
    rig.place(1, 0, "VCA");
    rig.place(2, 1, "ENV1", Cell::kRemoved | Cell::inputALane(0));
    rig.apply();
    rig.grid->selectCell(1, 0);

    rig.grid->toggleActive(Pos{1, 0}, rig.at(1, 0));
    EXPECT_FALSE(rig.engine().cells[1][0].active());
    EXPECT_TRUE(rig.grid->getSelection().empty());
    rig.grid->toggleActive(Pos{1, 0}, rig.at(1, 0));
    EXPECT_TRUE(rig.engine().cells[1][0].active());
    EXPECT_EQ(rig.grid->getSelection(), (Names{"VCA"}));

    rig.grid->installModule(rig.at(2, 1), Pos{7, 9});
    EXPECT_EQ(rig.engine().cells[7][3].nameView(), "ENV1") << "the target is clamped to the lanes";
    EXPECT_EQ(rig.engine().cells[7][3].flags, Cell::kActive | Cell::inputALane(3));
    EXPECT_TRUE(rig.engine().cells[2][1].empty()) << "the empty target took the module's old place";
    EXPECT_EQ(rig.grid->getSelection(), (Names{"ENV1"}));

    rig.grid->removeModule(rig.at(0, 0));
    EXPECT_EQ(rig.engine().cells[0][0].flags & 3u, Cell::kRemoved);

    rig.grid->setMultiselection(true);
    rig.grid->clearSelection(Pos{1, 0}, &rig.at(1, 0), true);
    rig.grid->removeModules({"VCA", "ENV1", "None"});
    EXPECT_TRUE(rig.grid->getSelection().empty());
    EXPECT_EQ(rig.grid->countVisibleActive(), 0);
}

// Solo leaves only the kept modules on; a cell outside the selection becomes the one kept.
TEST(GridModel, SoloSwitchesOffEveryOtherModule)
{
    GridRig rig;
    rig.place(0, 0, "VCF");
    rig.place(1, 0, "VCA");
    rig.place(2, 0, "ENV1");
    rig.apply();
    rig.grid->setMultiselection(true);
    rig.grid->selectCell(0, 0);
    rig.grid->clearSelection(Pos{1, 0}, &rig.at(1, 0), true);
    rig.grid->solo(Pos{0, 0}, rig.at(0, 0), rig.grid->getSelection());
    EXPECT_EQ(rig.grid->activeModulesInSortOrder(), (Names{"VCF", "VCA"}));
    rig.grid->solo(Pos{2, 0}, rig.at(2, 0), rig.grid->getSelection());
    EXPECT_EQ(rig.grid->activeModulesInSortOrder(), (Names{"ENV1"}));
    EXPECT_EQ(rig.grid->getSelection(), (Names{"ENV1"}));
    EXPECT_FALSE(rig.engine().cells[0][0].active());
}

// The cell menu's input entries: "Same" takes the cell's column and follows it, a lane
// entry names one lane and drops "Same"; the second input has its own fields.
TEST(GridMenu, InputEntriesSetTheLaneBits)
{
    GridRig rig;
    rig.place(0, 2, "VCF", Cell::kActive | Cell::inputALane(0) | Cell::inputBLane(1));
    rig.apply();
    const struct
    {
        const char* entry;
        std::uint32_t routing; // the bits of both inputs after the entry
    } steps[] = {
        {"In: Same", (1u << 10) | (1u << 12) | Cell::inputBLane(1)},
        {"In: Lane 1", (1u << 8) | Cell::inputBLane(1)},
        {"Side: Same", (1u << 8) | (1u << 16) | (1u << 18)},
        {"In B: Lane 4", (1u << 8) | (1u << 17)},
        {"In A: Lane 3", (1u << 10) | (1u << 17)},
    };
    const std::uint32_t routingBits = 0xF00 | 0x1000 | 0x3C000 | 0x40000;
    for (const auto& step : steps)
    {
        EXPECT_TRUE(rig.grid->runCellMenuEntry(step.entry, Pos{0, 2})) << step.entry;
        EXPECT_EQ(rig.engine().cells[0][2].flags & routingBits, step.routing) << step.entry;
        EXPECT_TRUE(rig.engine().cells[0][2].active()) << step.entry;
    }
    for (const char* wrong : {"In: Lane 5", "In C: Same", "Lane 1", "Nothing"})
        EXPECT_FALSE(rig.grid->runCellMenuEntry(wrong, Pos{0, 2})) << wrong;
    EXPECT_FALSE(rig.grid->runCellMenuEntry("Activate", Pos{16, 0})) << "outside the cells";
}

// "Activate All" switches on what is switched off, but neither removed nor empty cells;
// "Deactivate Selected" toggles every selected module and sends once.
TEST(GridMenu, ActivationEntriesLeaveRemovedAndEmptyCellsAlone)
{
    GridRig rig;
    rig.place(0, 0, "VCF", 0);
    rig.place(1, 0, "VCA", Cell::kRemoved);
    rig.place(2, 0, "ENV1");
    rig.s.cells[3][0].flags = 0x40; // an empty cell's flags stay as they are
    rig.apply();
    EXPECT_TRUE(rig.grid->runCellMenuEntry("Activate All", Pos{0, 0}));
    EXPECT_EQ(rig.engine().cells[0][0].flags, Cell::kActive);
    EXPECT_EQ(rig.engine().cells[1][0].flags, Cell::kRemoved);
    EXPECT_EQ(rig.engine().cells[3][0].flags, 0x40u);

    rig.grid->setMultiselection(true);
    rig.grid->selectCell(0, 0);
    rig.grid->clearSelection(Pos{2, 0}, &rig.at(2, 0), true);
    const auto sentBefore = rig.vi.sent;
    EXPECT_TRUE(rig.grid->runCellMenuEntry("Deactivate Selected", Pos{0, 0}));
    EXPECT_FALSE(rig.engine().cells[0][0].active());
    EXPECT_FALSE(rig.engine().cells[2][0].active());
    EXPECT_TRUE(rig.grid->getSelection().empty());
    EXPECT_EQ(rig.vi.sent - sentBefore, 1) << "the structure is sent once";

    EXPECT_TRUE(rig.grid->runCellMenuEntry("Remove", Pos{2, 0}));
    EXPECT_TRUE(rig.engine().cells[2][0].removed());
}

// Dragging: in one lane the module is inserted and the cells between move down; with
// more lanes the two cells swap, with their selection order entries, and input A's
// "Same" takes the new lane. A click on a click-toggle module switches it.
TEST(GridDrag, OneLaneInsertsAndMoreLanesSwap)
{
    GridRig rig;
    rig.s.columns = 1;
    const char* names[] = {"R0", "R1", "R2", "R3", "R4", "R5"};
    for (std::int32_t r = 0; r < 6; ++r)
        rig.place(r, 0, names[r]);
    rig.apply();
    rig.grid->startDrag(Pos{5, 0});
    rig.grid->releaseDrag(Pos{2, 0}, true);
    Names column;
    for (std::int32_t r = 0; r < 6; ++r)
        column.emplace_back(rig.engine().cells[r][0].nameView());
    EXPECT_EQ(column, (Names{"R0", "R1", "R5", "R2", "R3", "R4"}));
    EXPECT_FALSE(rig.grid->getDragSource());

    GridRig wide;
    wide.place(1, 0, "VCF", Cell::kActive | Cell::kInputASame | Cell::inputALane(0));
    wide.place(2, 3, "VCA");
    wide.apply();
    wide.grid->setMultiselection(true);
    wide.grid->selectCell(1, 0);
    wide.grid->clearSelection(Pos{2, 3}, &wide.at(2, 3), true);
    wide.grid->startDrag(Pos{1, 0});
    wide.grid->releaseDrag(Pos{2, 3}, true);
    EXPECT_EQ(wide.engine().cells[2][3].nameView(), "VCF");
    EXPECT_EQ(wide.engine().cells[2][3].flags & (Cell::kInputALanes | Cell::kInputASame), Cell::kInputASame | Cell::inputALane(3))
        << "Same follows";
    EXPECT_EQ(wide.engine().cells[1][0].nameView(), "VCA");
    EXPECT_EQ(wide.grid->getSelectionOrder(), (std::vector<Pos>{{2, 3}, {1, 0}}));
    wide.grid->startDrag(Pos{2, 3});
    wide.grid->releaseDrag(Pos{9, 2}, true);
    EXPECT_TRUE(wide.engine().cells[2][3].empty()) << "onto an empty cell the records swap";
    EXPECT_EQ(wide.grid->getSelectionOrder(), (std::vector<Pos>{{1, 0}})) << "only the source had an entry";

    wide.place(0, 0, "TOG", Cell::kClickToggles);
    wide.apply();
    wide.grid->startDrag(Pos{0, 0});
    wide.grid->releaseDrag(Pos{0, 0}, false);
    EXPECT_TRUE(wide.engine().cells[0][0].active());
    EXPECT_TRUE(wide.grid->isInSelection("TOG"));
}

// Alt+Backspace removes every selected module in one step that one undo restores.
TEST(GridKeys, AltBackspaceRemovesTheSelectionAsOneUndoStep)
{
    GridRig rig;
    rig.place(0, 0, "VCF");
    rig.place(1, 1, "VCA");
    rig.place(2, 2, "ENV1");
    rig.place(3, 3, "LFO1");
    rig.apply();
    rig.grid->setMultiselection(true);
    for (std::int32_t k = 0; k < 3; ++k)
        rig.grid->clearSelection(Pos{k, k}, &rig.at(k, k), true);
    EXPECT_FALSE(rig.grid->handleKeyEvent(AM_KeyCode::Backspace, 0)) << "Backspace alone is not the grid's";
    EXPECT_TRUE(rig.grid->handleKeyEvent(AM_KeyCode::Backspace, AM_Modifier::Alt));
    for (std::int32_t k = 0; k < 3; ++k)
        EXPECT_TRUE(rig.engine().cells[k][k].removed()) << k;
    EXPECT_TRUE(rig.engine().cells[3][3].active());
    rig.vm.undo();
    for (std::int32_t k = 0; k < 3; ++k)
    {
        EXPECT_FALSE(rig.engine().cells[k][k].removed()) << k;
        EXPECT_TRUE(rig.engine().cells[k][k].active()) << k;
    }
}

// Applying a structure at the tick: every module's type gets a module preset list once,
// bound to the preset module's parameter of that type, or to 32 without one.
TEST(GridModel, TheTickGivesEveryModuleTypeAPresetList)
{
    GridRig rig;
    std::vector<AM_View_Interface::PresetListRequest> requests;
    rig.vi.setPresetListFactory(
        [&](AM_View_Interface&, const AM_View_Interface::PresetListRequest& r)
        {
            requests.push_back(r);
            // The lists are opaque here: any object stands in for one.
            return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(new int(0)),
                                                     [](ModulePresetList* p)
                                                     { delete reinterpret_cast<int*>(p); });
        });
    rig.place(0, 0, "VCF");
    rig.place(1, 0, "VCA", 0);
    rig.place(2, 0, "Nothing");
    rig.apply();
    rig.grid->timerTick();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name, "VCF");
    EXPECT_EQ(requests[0].key, "VCF");
    EXPECT_EQ(requests[0].kind, 2);
    EXPECT_EQ(requests[0].count, rig.vi.position("MPreset", "VCF"));
    EXPECT_EQ(requests[1].name, "VCA");
    EXPECT_EQ(requests[1].count, 32);
    rig.apply();
    rig.grid->timerTick();
    EXPECT_EQ(requests.size(), 2u) << "a type keeps its list";
    EXPECT_FALSE(rig.grid->structurePending());
}

// A double click finds its cell by the counts over the bounds (200 × 100 for 4 × 16):
// it switches a module, leaves a removed one, and with Control removes it.
TEST(GridKeys, DoubleClickSwitchesOrRemovesTheModuleUnderThePoint)
{
    GridRig rig;
    rig.place(3, 2, "VCF");
    rig.place(0, 0, "VCA", Cell::kRemoved);
    rig.apply();
    const vec2 onVcf{2 * 50 + 10, 3 * 6.25f + 1}, onVca{5, 2};
    rig.grid->doubleClick(onVcf, 0);
    EXPECT_FALSE(rig.engine().cells[3][2].active());
    rig.grid->doubleClick(onVcf, 0);
    EXPECT_TRUE(rig.engine().cells[3][2].active());
    EXPECT_EQ(rig.grid->getSelection(), (Names{"VCF"}));
    rig.grid->doubleClick(onVca, 0);
    EXPECT_EQ(rig.at(0, 0).flags, Cell::kRemoved) << "a removed module stays out";
    rig.grid->doubleClick({500, 500}, AM_Modifier::Control);
    EXPECT_TRUE(rig.engine().cells[15][3].empty()) << "a point outside is clamped to an empty cell";
    rig.grid->doubleClick(onVcf, AM_Modifier::Control);
    EXPECT_TRUE(rig.engine().cells[3][2].removed());
    EXPECT_TRUE(rig.grid->getSelection().empty());
}

// Ranges: Shift-clicks select the active cells of the rectangle from the anchor, a second
// one drops the first rectangle; without multiselection they only end the drag.
TEST(GridKeys, ShiftClicksSelectRectanglesFromTheAnchor)
{
    GridRig rig;
    const char* names[4][4] = {
        {"A0", "A1", "A2", "A3"}, {"B0", "B1", "B2", "B3"}, {"C0", "C1", "C2", "C3"}, {}};
    for (std::int32_t r = 0; r < 3; ++r)
        for (std::int32_t c = 0; c < 4; ++c)
            rig.place(r, c, names[r][c]);
    rig.s.cells[1][1].flags = 0; // switched off: never in a range
    rig.apply();
    rig.grid->startDrag(Pos{2, 2});
    rig.grid->selectRange(Pos{2, 2});
    EXPECT_TRUE(rig.grid->getSelection().empty()) << "multiselection is off";
    EXPECT_FALSE(rig.grid->getDragSource());

    rig.grid->setMultiselection(true);
    rig.grid->selectRange(Pos{0, 1});
    EXPECT_EQ(rig.grid->getSelection(), (Names{"A1"})) << "no anchor yet: the clicked cell anchors";
    rig.grid->clickSelect(Pos{0, 0});
    rig.grid->selectRange(Pos{1, 2});
    EXPECT_EQ(rig.grid->getSelection(), (Names{"A0", "A1", "A2", "B0", "B2"}));
    rig.grid->selectRange(Pos{2, 0});
    EXPECT_EQ(rig.grid->getSelection(), (Names{"A0", "B0", "C0"}))
        << "the previous rectangle is dropped first";
    rig.grid->clickSelect(Pos{1, 1});
    EXPECT_EQ(rig.grid->getSelection(), (Names{"A0", "B0", "C0"})) << "an inactive cell is not selected";
}

namespace
{
// The open popup's entries: "-" a separator, a leading "!" a disabled entry, a trailing
// " *" a checked one.
Names openMenuTexts(const AM_ViewMan& vm)
{
    Names texts;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        if (!e) continue;
        if (e->flags & AM_MenuEntry::kSeparator)
        {
            texts.emplace_back("-");
            continue;
        }
        texts.push_back(std::string((e->flags & AM_MenuEntry::kDisabled) ? "!" : "") +
                        (e->text ? e->text : "") + ((e->flags & AM_Menu::Action::kChecked) ? " *" : ""));
    }
    return texts;
}

// Cells of 40 × 18 with gaps of 8 and 6 and no margins or pins: cell (r, l) starts at
// (48 l, 24 r).
void layOut(AM_View_Grid& grid)
{
    AM_View_Grid::Geometry& g = grid.geometry();
    g.moduleWidth = 40;
    g.moduleHeight = 18;
    g.pinWidth = g.pinHeight = 0;
    g.marginH = g.marginV = 0;
}
vec2 inCell(std::int32_t row, std::int32_t lane)
{
    return {48.0f * static_cast<float>(lane) + 5.0f, 24.0f * static_cast<float>(row) + 5.0f};
}
} // namespace

// Presses by modifiers on a grid of four lanes: a plain press selects alone and a drag
// moves (a swap, "Same" following); Alt adds or takes away; Shift ranges; Control+Alt,
// with no module selector, leaves everything as it was.
TEST(GridMouse, PressesSelectRangeToggleAndDragsMove)
{
    GridRig rig;
    layOut(*rig.grid);
    rig.place(0, 0, "VCF", Cell::kActive | Cell::kInputASame | Cell::inputALane(0));
    rig.place(0, 1, "VCA");
    rig.place(1, 0, "ENV1");
    rig.place(1, 1, "LFO1");
    rig.apply();
    rig.grid->setMultiselection(true);
    AM_View_Grid& g = *rig.grid;

    EXPECT_TRUE(g.mouseDown(inCell(0, 1), 0));
    g.mouseUp(inCell(0, 1));
    EXPECT_EQ(g.getSelection(), (Names{"VCA"}));
    EXPECT_TRUE(g.mouseDown(inCell(1, 0), AM_Modifier::Alt));
    EXPECT_EQ(g.getSelection(), (Names{"VCA", "ENV1"})) << "Alt adds";
    EXPECT_FALSE(g.getDragSource()) << "Alt starts no drag";
    g.mouseDown(inCell(0, 1), AM_Modifier::Alt);
    EXPECT_EQ(g.getSelection(), (Names{"ENV1"})) << "Alt takes a selected module away";
    g.mouseDown(inCell(1, 1), AM_Modifier::Shift);
    EXPECT_EQ(g.getSelection(), (Names{"ENV1", "LFO1"})) << "Shift: the rectangle from the anchor";
    const Names before = g.getSelection();
    EXPECT_FALSE(g.mouseDown(inCell(0, 0), 4 | 8));
    EXPECT_EQ(g.getSelection(), before);
    EXPECT_FALSE(g.getDragSource());

    ASSERT_TRUE(g.mouseDown(inCell(0, 0), 0));
    g.mouseDrag({48 * 3 + 20, 24 * 2 + 9});
    EXPECT_EQ(g.getHoverCell(), (Pos{2, 3}));
    g.mouseUp({48 * 3 + 20, 24 * 2 + 9});
    EXPECT_EQ(rig.engine().cells[2][3].nameView(), "VCF");
    EXPECT_EQ(rig.engine().cells[2][3].flags & (Cell::kInputALanes | Cell::kInputASame), Cell::kInputASame | Cell::inputALane(3));
    EXPECT_TRUE(rig.engine().cells[0][0].empty());
    EXPECT_FALSE(g.getDragSource());
    EXPECT_FALSE(g.getHoverCell());
}

// In one lane a press always starts a drag; releasing row 5 over row 2 inserts it there
// and the rows between move down.
TEST(GridMouse, AOneLaneDragFromRowFiveToTwoInserts)
{
    GridRig rig;
    layOut(*rig.grid);
    rig.s.columns = 1;
    const char* names[] = {"R0", "R1", "R2", "R3", "R4", "R5"};
    for (std::int32_t r = 0; r < 6; ++r)
        rig.place(r, 0, names[r]);
    rig.apply();
    ASSERT_TRUE(rig.grid->mouseDown(inCell(5, 0), 0));
    EXPECT_EQ(rig.grid->getSelection(), (Names{"R5"}));
    rig.grid->mouseDrag(inCell(2, 0));
    rig.grid->mouseUp(inCell(2, 0));
    Names column;
    for (std::int32_t r = 0; r < 6; ++r)
        column.emplace_back(rig.engine().cells[r][0].nameView());
    EXPECT_EQ(column, (Names{"R0", "R1", "R5", "R2", "R3", "R4"}));
}

// A module's menu: routing entries by its inputs with the current lane checked, the
// activation, solo and removal entries by its selection; the entries edit the cell.
TEST(GridMenu, TheModuleMenuListsRoutingBySortOfModuleAndEditsTheCell)
{
    GridRig rig;
    layOut(*rig.grid);
    rig.s.columns = 3;
    rig.place(0, 0, "VCF", Cell::kActive | Cell::inputALane(1));
    rig.place(0, 1, "MIX",
              Cell::kActive | Cell::kTwoInputs | Cell::inputALane(0) | Cell::kInputBSame |
                  Cell::inputBLane(1));
    rig.place(0, 2, "COMP", Cell::kSideInput | Cell::inputALane(2) | Cell::inputBLane(0));
    rig.place(1, 0, "QUAD", Cell::kActive | Cell::kFourInputs);
    rig.place(1, 1, "GONE", Cell::kRemoved);
    rig.apply();
    const struct
    {
        Pos cell;
        Names texts;
    } cases[] = {
        {{0, 0},
         {"Copy", "!Paste", "-", "In: Lane 1", "In: Lane 2 *", "In: Lane 3", "In: Same", "-", "Deactivate",
          "Solo", "Activate All", "-", "Remove"}},
        {{0, 1},
         {"Copy", "!Paste", "-", "In A: Lane 1 *", "In A: Lane 2", "In A: Lane 3", "In A: Same", "-",
          "In B: Lane 1", "In B: Lane 2", "In B: Lane 3", "In B: Same *", "-", "Deactivate", "Solo",
          "Activate All", "-", "Remove"}},
        {{0, 2},
         {"Copy", "!Paste", "-", "In: Lane 1", "In: Lane 2", "In: Lane 3 *", "In: Same", "-",
          "Side: Lane 1 *", "Side: Lane 2", "Side: Lane 3", "Side: Same", "-", "Activate", "Activate & Solo",
          "Activate All", "-", "Remove"}},
        {{1, 0}, {"Copy", "!Paste", "-", "Deactivate", "Solo", "Activate All", "-", "Remove"}},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(rig.grid->mouseDown(inCell(c.cell.first, c.cell.second), AM_Modifier::Secondary));
        EXPECT_EQ(openMenuTexts(rig.vm), c.texts) << c.cell.first << "," << c.cell.second;
        rig.vm.finishPopupMenu(0);
        rig.grid->mouseUp(inCell(c.cell.first, c.cell.second));
    }
    rig.grid->mouseDown(inCell(0, 0), AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "In: Same"));
    EXPECT_EQ(rig.engine().cells[0][0].flags & (Cell::kInputALanes | Cell::kInputASame), Cell::kInputASame | Cell::inputALane(0));
    rig.grid->mouseUp(inCell(0, 0));
    rig.grid->mouseDown(inCell(0, 2), AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Side: Lane 3"));
    EXPECT_EQ(rig.engine().cells[0][2].flags & (Cell::kInputBLanes | Cell::kInputBSame), Cell::inputBLane(2));
    rig.grid->mouseUp(inCell(0, 2));

    // Two selected: the entries act on the selection; Solo keeps both.
    rig.grid->setMultiselection(true);
    rig.grid->selectCell(0, 0);
    rig.grid->clearSelection(Pos{0, 1}, &rig.at(0, 1), true);
    rig.grid->mouseDown(inCell(0, 1), AM_Modifier::Secondary);
    const Names texts = openMenuTexts(rig.vm);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Deactivate Selected"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Remove Selected"), texts.end());
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Solo Selected"));
    EXPECT_TRUE(rig.engine().cells[0][0].active());
    EXPECT_TRUE(rig.engine().cells[0][1].active());
    EXPECT_FALSE(rig.engine().cells[1][0].active());
}

// "Solo" is disabled while the grid holds a single module.
TEST(GridMenu, SoloIsDisabledForALoneModule)
{
    GridRig rig;
    layOut(*rig.grid);
    rig.place(0, 0, "VCF");
    rig.place(0, 1, "OLD", Cell::kRemoved);
    rig.place(0, 2, "VCA");
    rig.apply();
    rig.grid->mouseDown(inCell(0, 0), AM_Modifier::Secondary);
    Names texts = openMenuTexts(rig.vm);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Solo"), 1) << "beside another module";
    rig.vm.finishPopupMenu(0);
    rig.grid->mouseUp(inCell(0, 0));
    rig.s = rig.engine();
    rig.s.cells[0][2] = {};
    rig.apply();
    rig.grid->mouseDown(inCell(0, 0), AM_Modifier::Secondary);
    texts = openMenuTexts(rig.vm);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "!Solo"), 1);
}

// A right-click on a removed module opens the empty-cell menu: the removed modules the
// interface knows, in module order with a separator between groups, each installing
// itself at the clicked cell.
TEST(GridMenu, TheEmptyCellMenuOffersTheRemovedModulesForInstallation)
{
    GridRig rig;
    layOut(*rig.grid);
    rig.place(0, 0, "ENV1", Cell::kRemoved);
    rig.place(0, 1, "VCF", Cell::kRemoved);
    rig.place(2, 2, "NOSUCH", Cell::kRemoved);
    rig.place(1, 1, "VCA");
    rig.apply();
    ASSERT_TRUE(rig.grid->mouseDown(inCell(0, 0), AM_Modifier::Secondary));
    const std::string vcf = rig.vi.getModuleByName("VCF")->longName,
                      env = rig.vi.getModuleByName("ENV1")->longName;
    const bool vcfFirst =
        rig.vi.getModuleByName("VCF")->moduleIndex < rig.vi.getModuleByName("ENV1")->moduleIndex;
    const Names expected =
        vcfFirst ? Names{"!Add & Paste", "-", vcf, "-", env} : Names{"!Add & Paste", "-", env, "-", vcf};
    EXPECT_EQ(openMenuTexts(rig.vm), expected);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, vcf));
    EXPECT_EQ(rig.engine().cells[0][0].nameView(), "VCF");
    EXPECT_TRUE(rig.engine().cells[0][0].active());
    EXPECT_EQ(rig.engine().cells[0][0].flags & Cell::kInputALanes, Cell::inputALane(0));
    EXPECT_EQ(rig.engine().cells[0][1].nameView(), "ENV1") << "the records swap";
    EXPECT_EQ(rig.grid->getSelection(), (Names{"VCF"}));
}

namespace
{
// A rack of module panels that records what the grid asks it to show.
struct RecordingRack : AM_ViewControl, AM_GridRackClient
{
    struct Shown
    {
        Names names;
        std::int32_t direction;
    };
    std::vector<Shown> shown;
    std::vector<std::string> children;
    std::int32_t relayouts = 0;
    RecordingRack(AM_ViewMan* vm, const char* name) : AM_ViewControl(vm, {300, 0, 100, 100})
    {
        setName(name);
    }
    std::optional<std::string> showModules(const std::vector<std::string>& names,
                                           std::int32_t direction) override
    {
        shown.push_back({names, direction});
        return std::nullopt;
    }
    std::vector<std::string> memberControlNames() const override { return children; }
    void relayoutMembers() override { ++relayouts; }
};

struct ClientRig : GridRig
{
    RecordingRack* rack = new RecordingRack(&vm, "Panels");
    RecordingRack* mods = new RecordingRack(&vm, "Modulators");
    ClientRig()
    {
        vm.getSkinRoot()->addChildControl(rack, 0xFFFFFFFFu, false);
        vm.getSkinRoot()->addChildControl(mods, 0xFFFFFFFFu, false);
        grid->setProperty("clientRack", 0, "Panels");
        grid->setSortOrder(AM_View_Grid::kRowThenColumn);
        place(0, 0, "VCF");
        place(1, 0, "ENV1");
        place(0, 1, "VCA");
        place(2, 1, "LFO1", 0);
        place(0, 3, "LFO2");
        apply();
        grid->timerTick();
    }
    const Names& last() { return rack->shown.back().names; }
};
} // namespace

// The grid modes: "Auto" shows all active modules unless two are selected or a groups pick
// is in force; "Selection" the selected ones in sort order; "All Lane Sorted" each lane
// after its separator; "Lane" one lane top to bottom, sliding toward the new lane.
TEST(GridClients, TheModesChooseWhatTheRackShows)
{
    ClientRig rig;
    AM_View_Grid& g = *rig.grid;
    EXPECT_EQ(rig.last(), (Names{"VCF", "VCA", "LFO2", "ENV1"})) << "the structure's application shows all";
    g.selectCell(1, 0);
    EXPECT_EQ(rig.last(), (Names{"VCF", "VCA", "LFO2", "ENV1"})) << "Auto with one selected name: All";
    g.setGroupSelection(true);
    g.updateClients(0);
    EXPECT_EQ(rig.last(), (Names{"ENV1"})) << "one name picked by a group: Selection";
    g.setGroupSelection(false);
    g.setMultiselection(true);
    g.clearSelection(Pos{0, 3}, &rig.at(0, 3), true);
    EXPECT_EQ(rig.last(), (Names{"LFO2", "ENV1"})) << "two selected, in sort order";

    g.setGridMode(AM_View_Grid::kModeAllLaneSorted);
    g.updateClients(0);
    EXPECT_EQ(rig.last(), (Names{"Separator0", "VCF", "ENV1", "Separator1", "VCA", "Separator3", "LFO2"}));

    g.setGridMode(AM_View_Grid::kModeLane);
    const struct
    {
        std::int32_t lane;
        Names names;
        std::int32_t direction;
    } lanes[] = {
        {-1, {}, 0}, {1, {"VCA"}, 0}, {3, {"LFO2"}, 2}, {0, {"VCF", "ENV1"}, 1}, {0, {"VCF", "ENV1"}, 0}};
    for (const auto& l : lanes)
    {
        g.updateClients(l.lane);
        EXPECT_EQ(rig.last(), l.names) << "lane " << l.lane;
        EXPECT_EQ(rig.rack->shown.back().direction, l.direction) << "lane " << l.lane;
    }
}

// The modulation rack shows the sources the shown modules' selectors choose, in the
// rack's order; the extra modules (here the matrix MM1) count in every mode but "Lane".
// Moving a modulator to the front sends the order on port 2, which takes back only a
// permutation of the modulators.
TEST(GridClients, TheModulationRackShowsTheChosenSourcesInItsOrder)
{
    ClientRig rig;
    AM_View_Grid& g = *rig.grid;
    rig.mods->children = {"Mod LFO 1", "Mod LFO 2", "Mod X", "Mod XYZ"};
    g.setProperty("clientModRack", 0, "Modulators");
    ASSERT_TRUE(g.connectParameterPort(AM_View_Grid::kPortModOrder, rig.vi.parameter("GRID", "ModOrd")));
    const std::int32_t source = rig.vi.position("MM1", "Source");
    rig.vi.valueTexts[source] = {"none", "LFO 1", "LFO 2"};
    rig.vi.set("MM1", "Source", 2);
    g.receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_EQ(g.getModRackNames(), (Names{"LFO 1", "LFO 2", "Mod X", "XYZ"}))
        << "a single character after the space keeps the whole name";
    ASSERT_FALSE(g.getExtraModuleIds().empty());
    g.updateClients(0);
    ASSERT_FALSE(rig.mods->shown.empty());
    EXPECT_EQ(rig.mods->shown.back().names, (Names{"LFO 2"}));

    g.setModulatorSortOrder(1);
    g.moveModulatorToFront("XYZ");
    EXPECT_EQ(g.getModOrder(), (std::vector<std::int32_t>{3, 0, 1, 2}));
    const auto* sent =
        reinterpret_cast<const std::int32_t*>(rig.vi.blocks[rig.vi.position("GRID", "ModOrd")].data());
    EXPECT_EQ(std::vector<std::int32_t>(sent, sent + 4), (std::vector<std::int32_t>{3, 0, 1, 2}));
    const struct
    {
        std::vector<std::int32_t> block;
        std::vector<std::int32_t> kept;
    } orders[] = {{{1, 2, 0, 3}, {1, 2, 0, 3}},
                  {{1, 1, 0, 2}, {1, 2, 0, 3}},
                  {{0, 4, 1, 2}, {1, 2, 0, 3}},
                  {{0, -1, 1, 2}, {1, 2, 0, 3}},
                  {{3, 2, 1, 0}, {3, 2, 1, 0}}};
    for (const auto& o : orders)
    {
        std::vector<std::int32_t> block = o.block;
        block.resize(16, 0);
        g.setParameterValue(AM_View_Grid::kPortModOrder, block.data());
        EXPECT_EQ(g.getModOrder(), o.kept);
    }
    g.setModulatorSortOrder(0);
    const std::int32_t fixed[16] = {0, 1, 2, 3};
    g.setParameterValue(AM_View_Grid::kPortModOrder, fixed);
    EXPECT_EQ(g.getModOrder(), (std::vector<std::int32_t>{3, 2, 1, 0})) << "a fixed order ignores the port";
}

// The client names: a missing control prints and keeps the field; the attached ones are
// written back, and one deleted in edit mode is forgotten when it announces its going.
TEST(GridClients, ClientsAreWrittenAndForgottenWhenDeleted)
{
    ClientRig rig;
    AM_View_Grid& g = *rig.grid;
    g.setProperty("clientModRack", 0, "Modulators");
    g.setProperty("clientPane", 0, "Panels");
    g.setProperty("clientRack", 0, "Nowhere");
    EXPECT_EQ(g.getStackedRack(), rig.rack);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    g.outputProperties(f);
    std::rewind(f);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f))
        text += buffer;
    std::fclose(f);
    for (const char* line :
         {"name='clientRack' id='1' value='Panels'", "name='clientPane' id='1' value='Panels'",
          "name='clientModRack' id='1' value='Modulators'"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    g.receiveMessage(rig.rack, kMsg_ControlDeleted, 0, nullptr);
    EXPECT_EQ(g.getStackedRack(), nullptr);
    EXPECT_EQ(g.getClientPane(), nullptr);
    EXPECT_EQ(g.getModRack(), rig.mods);
    const std::size_t before = rig.rack->shown.size();
    g.updateClients(0);
    EXPECT_EQ(rig.rack->shown.size(), before) << "no rack, nothing shown";
}

namespace
{
// A rack of module panels that records what the grid tells it, as "<module> <mode>".
struct RecordingPanelRack : AM_ViewControl, AM_GridPanelRackClient
{
    Names told;
    RecordingPanelRack(AM_ViewMan* vm, const char* name) : AM_ViewControl(vm, {300, 0, 100, 100})
    {
        setName(name);
    }
    void setModuleShown(const std::string& module, std::int32_t mode) override
    {
        told.push_back(module + " " + std::to_string(mode));
    }
};
} // namespace

// A rack of panels named as the client rack takes the stacked rack's place; a click brings
// the module into view there, switching a module off hides its panel and on shows it, a solo
// hides the others' panels; deleted, it is forgotten.
TEST(GridClients, APanelRackFollowsClicksSwitchesAndSolos)
{
    ClientRig rig;
    AM_View_Grid& g = *rig.grid;
    layOut(g);
    auto* panels = new RecordingPanelRack(&rig.vm, "Module Panels");
    rig.vm.getSkinRoot()->addChildControl(panels, 0xFFFFFFFFu, false);
    g.setProperty("clientRack", 0, "Module Panels");
    EXPECT_EQ(g.getPanelRack(), panels);
    EXPECT_EQ(g.getStackedRack(), nullptr) << "one client rack";

    const vec2 onVcf = inCell(0, 0), onVca = inCell(0, 1);
    g.mouseDown(onVcf, 0);
    g.mouseUp(onVcf);
    g.doubleClick(onVca, 0);
    g.doubleClick(onVca, 0);
    EXPECT_EQ(panels->told, (Names{"VCF 2", "VCA 0", "VCA 1"}));
    panels->told.clear();
    g.solo({0, 0}, rig.at(0, 0), {"VCF"});
    std::sort(panels->told.begin(), panels->told.end());
    EXPECT_EQ(panels->told, (Names{"ENV1 0", "LFO2 0", "VCA 0"}));

    g.receiveMessage(panels, kMsg_ControlDeleted, 0, nullptr);
    EXPECT_EQ(g.getPanelRack(), nullptr);
    panels->told.clear();
    g.toggleActive({0, 0}, rig.at(0, 0));
    EXPECT_TRUE(panels->told.empty());
}

// The two sort preferences count only with a modulation rack: a text not of the options
// reads as "Column then Row" and "Fixed"; with "Selection on Top" a module entering the
// selection (kMsg_HighlightByName) brings its modulator to the front, and "Fixed" restores the order.
TEST(GridClients, SortPreferencesFollowOnlyWithAModulationRack)
{
    ClientRig rig;
    AM_View_Grid& g = *rig.grid;
    g.preferenceChanged("Grid Sort Order", "Selection on Top");
    EXPECT_EQ(g.getSortOrder(), AM_View_Grid::kRowThenColumn) << "no modulation rack";
    rig.mods->children = {"Mod LFO1", "Mod LFO2"};
    g.setProperty("clientModRack", 0, "Modulators");
    g.receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_EQ(g.getSortOrder(), AM_View_Grid::kColumnThenRow) << "no stored preference";
    const struct
    {
        const char* text;
        std::int32_t order;
    } grid[] = {{"Selection on Top", 2}, {"Row then Column", 0}, {"sideways", 1}, {nullptr, 1}};
    for (const auto& c : grid)
    {
        g.onGridSortOrderPreference(c.text);
        EXPECT_EQ(g.getSortOrder(), c.order) << (c.text ? c.text : "missing");
    }
    g.preferenceChanged("Modulator Sort Order", "Selection on Top");
    EXPECT_EQ(g.getModulatorSortOrder(), 1);
    char name[] = "LFO2";
    g.receiveMessage(nullptr, kMsg_HighlightByName, 1, name);
    EXPECT_EQ(g.getModOrder(), (std::vector<std::int32_t>{1, 0}));
    g.receiveMessage(nullptr, kMsg_HighlightByName, 0, const_cast<char*>("LFO1"));
    EXPECT_EQ(g.getModOrder(), (std::vector<std::int32_t>{1, 0})) << "leaving the selection moves nothing";
    g.preferenceChanged("Modulator Sort Order", "odd");
    EXPECT_EQ(g.getModulatorSortOrder(), 0);
    EXPECT_EQ(g.getModOrder(), (std::vector<std::int32_t>{0, 1}));
}

// A source chosen in a modulation selector (kMsg_ParameterChanged) moves to the front of the
// modulation rack with "Selection on Top" and is sent on port 2; a preset load (message
// 71 with "Presets") ends the selection.
TEST(GridClients, AChosenSourceLeadsTheModulatorsAndAPresetLoadDeselects)
{
    ClientRig rig;
    AM_View_Grid& g = *rig.grid;
    rig.mods->children = {"Mod LFO 1", "Mod LFO 2"};
    g.setProperty("clientModRack", 0, "Modulators");
    ASSERT_TRUE(g.connectParameterPort(AM_View_Grid::kPortModOrder, rig.vi.parameter("GRID", "ModOrd")));
    g.receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    const std::int32_t source = rig.vi.position("MM1", "Source");
    rig.vi.valueTexts[source] = {"none", "LFO 1", "LFO 2"};
    rig.vi.set("MM1", "Source", 2);
    g.receiveMessage(nullptr, kMsg_ParameterChanged, source, nullptr);
    EXPECT_EQ(g.getModOrder(), (std::vector<std::int32_t>{0, 1})) << "a fixed order stays";
    g.setModulatorSortOrder(1);
    g.receiveMessage(nullptr, kMsg_ParameterChanged, source, nullptr);
    EXPECT_EQ(g.getModOrder(), (std::vector<std::int32_t>{1, 0}));
    const auto* sent =
        reinterpret_cast<const std::int32_t*>(rig.vi.blocks[rig.vi.position("GRID", "ModOrd")].data());
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(rig.vm.getHighlightedModSource(), "LFO 2") << "the rack's current module";
    g.receiveMessage(nullptr, kMsg_ParameterChanged, rig.vi.position("VCF", "Cutoff"), nullptr);
    EXPECT_EQ(g.getModOrder(), (std::vector<std::int32_t>{1, 0})) << "not a source selector";

    g.selectCell(0, 0);
    char other[] = "Banks";
    g.receiveMessage(nullptr, kMsg_PresetChanged, 0, other);
    EXPECT_EQ(g.getSelection(), (Names{"VCF"}));
    char presets[] = "Presets";
    g.receiveMessage(nullptr, kMsg_PresetChanged, 0, presets);
    EXPECT_TRUE(g.getSelection().empty());
}

namespace
{
// A module preset clipboard standing in for the preset library's: a module's type is its
// short name without the instance digits, "Copy" keeps it, "Paste" records the module.
struct FakeModulePresets
{
    AM_View_Grid::ModulePresetServices saved = AM_View_Grid::modulePresetServices();
    std::optional<std::string> clipboard;
    Names pastedInto;
    explicit FakeModulePresets(SliderTestInterface& vi)
    {
        AM_View_Grid::ModulePresetServices& s = AM_View_Grid::modulePresetServices();
        s.normalisedName = [](const AM_ModuleTableEntry& m)
        {
            std::string type = m.shortName;
            while (!type.empty() && type.back() >= '0' && type.back() <= '9')
                type.pop_back();
            return type;
        };
        s.copy = [this, &vi](AM_ViewMan&, std::string_view name)
        {
            const AM_ModuleTableEntry* m = vi.getModuleByName(name);
            if (m) clipboard = AM_View_Grid::modulePresetServices().normalisedName(*m);
            return m != nullptr;
        };
        s.clipboardType = [this](AM_ViewMan&) { return clipboard; };
        s.paste = [this](AM_ViewMan&, std::string_view name) { pastedInto.emplace_back(name); };
    }
    ~FakeModulePresets() { AM_View_Grid::modulePresetServices() = saved; }
};
} // namespace

// "Copy" on a module, then the empty-cell menu offers "Add & Paste" with the type: it
// installs a removed module of that type at the cell and pastes into it. A paste into a
// module of another type, or where no free module of the type is left, changes nothing.
TEST(GridMenu, CopyThenAddAndPasteInstallsAFreeModuleAndPastes)
{
    GridRig rig;
    FakeModulePresets presets(rig.vi);
    layOut(*rig.grid);
    rig.place(0, 0, "LFO1");
    rig.place(0, 1, "LFO2", Cell::kRemoved);
    rig.place(1, 0, "VCF");
    rig.apply();
    AM_View_Grid& g = *rig.grid;
    EXPECT_FALSE(g.canPaste({2, 2}).first) << "nothing copied";
    g.mouseDown(inCell(0, 0), AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Copy"));
    g.mouseUp(inCell(0, 0));
    ASSERT_EQ(presets.clipboard, std::optional<std::string>("LFO"));
    EXPECT_TRUE(g.canPaste({0, 0}).first);
    EXPECT_FALSE(g.canPaste({1, 0}).first) << "a module of another type";

    // The entry names the type as the preset lists show it, where one names it.
    AM_View_Grid::modulePresetServices().typeDisplayName = [](const std::string& type)
    { return type == "LFO" ? std::optional<std::string>("Low Frequency Osc") : std::nullopt; };
    g.mouseDown(inCell(2, 2), AM_Modifier::Secondary);
    EXPECT_GT(OpenMenu::find(rig.vm, "Add & Paste 'Low Frequency Osc'"), 0);
    g.mouseUp(inCell(2, 2));
    AM_View_Grid::modulePresetServices().typeDisplayName = nullptr;
    g.mouseDown(inCell(2, 2), AM_Modifier::Secondary);
    ASSERT_GT(OpenMenu::find(rig.vm, "Add & Paste 'LFO'"), 0);
    const std::int32_t steps = rig.vm.getUndoHistory().stepCount();
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Add & Paste 'LFO'"));
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), steps + 1) << "installation and paste are one step";
    const AM_UndoObject* step = AM_UndoObject::lastDone(rig.vm.getUndoHistory().getFirstStep());
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->getTypeName(), "State Undo") << "the step holds the whole sound";
    EXPECT_EQ(rig.engine().cells[2][2].nameView(), "LFO2");
    EXPECT_TRUE(rig.engine().cells[2][2].active());
    EXPECT_EQ(presets.pastedInto, (Names{"LFO2"}));
    EXPECT_FALSE(g.canPaste({3, 3}).first) << "no free module of the type is left";
    g.pasteModule({3, 3});
    g.pasteModule({1, 0});
    EXPECT_EQ(presets.pastedInto, (Names{"LFO2"}));
    EXPECT_TRUE(rig.engine().cells[3][3].empty());
}

// The module selector's choice for the focus cell: the module there is removed and the
// chosen removed module installed in its place, active and selected, as one undo step.
// Its buttons show an installable module as active and any other as an empty place.
TEST(GridDelegates, TheChosenModuleReplacesTheFocusCellsModule)
{
    GridRig rig;
    rig.place(0, 0, "VCF");
    rig.place(2, 1, "ENV1", Cell::kRemoved);
    rig.apply();
    AM_View_Grid& g = *rig.grid;
    g.selectCell(0, 0);
    g.setFocusCell(Pos{0, 0});
    g.moduleSelected(rig.vi.getModuleByName("ENV1")->moduleIndex);
    EXPECT_EQ(rig.engine().cells[0][0].nameView(), "ENV1");
    EXPECT_TRUE(rig.engine().cells[0][0].active());
    EXPECT_EQ(rig.engine().cells[2][1].nameView(), "VCF");
    EXPECT_TRUE(rig.engine().cells[2][1].removed());
    EXPECT_EQ(g.getSelection(), (Names{"ENV1"}));
    EXPECT_FALSE(g.getFocusCell());
    rig.vm.undo();
    EXPECT_EQ(rig.engine().cells[0][0].nameView(), "VCF");
    EXPECT_FALSE(rig.engine().cells[0][0].removed()) << "one step restores both";
}

// A group's pick selects its modules that have cells and are not removed, in the group's
// order, without touching the selection order; a change of the groups ends the pick.
TEST(GridDelegates, AGroupsPickSelectsItsModules)
{
    GridRig rig;
    rig.place(0, 0, "VCF");
    rig.place(1, 0, "ENV1", 0);
    rig.place(2, 0, "LFO1", Cell::kRemoved);
    rig.apply();
    AM_View_Grid& g = *rig.grid;
    g.selectCell(0, 0);
    const std::vector<Pos> order = g.getSelectionOrder();
    g.selectModules({"ENV1", "LFO1", "NOSUCH", "VCF"});
    EXPECT_EQ(g.getSelection(), (Names{"ENV1", "VCF"}));
    EXPECT_TRUE(g.isGroupSelection());
    EXPECT_EQ(g.getSelectionOrder(), order);
    g.groupsChanged();
    EXPECT_FALSE(g.isGroupSelection());
}

// The cell commands other controls send: routing, removal, switching and moves, each
// sending the structure; a record outside the grid or an argument naming nothing is
// refused.
TEST(GridCommands, CellCommandsRouteRemoveSwitchAndMove)
{
    const struct
    {
        std::int32_t argument;
        bool done;
        Pos at;              // where VCF ends up
        std::uint32_t flags; // its flags there, routing and state bits
    } cases[] = {
        {2, true, {1, 0}, Cell::kActive | Cell::inputALane(2)},
        {4, true, {1, 0}, Cell::kActive | Cell::inputALane(0) | Cell::kInputASame},
        {53, true, {1, 0}, Cell::kActive | Cell::inputALane(1) | Cell::inputBLane(3)},
        {60, true, {1, 0}, Cell::kActive | Cell::inputALane(1)},
        {10, true, {1, 0}, Cell::kRemoved | Cell::inputALane(1)},
        {11, true, {1, 0}, Cell::inputALane(1)},
        {100 + 4 * 3 + 2, true, {3, 2}, Cell::kActive | Cell::inputALane(2)},
        {100 + 4 * 40, true, {15, 0}, Cell::kActive | Cell::inputALane(0)},
        {7, false, {1, 0}, Cell::kActive | Cell::inputALane(1)},
    };
    for (const auto& c : cases)
    {
        GridRig rig;
        rig.place(1, 0, "VCF", Cell::kActive | Cell::inputALane(1));
        rig.apply();
        EXPECT_EQ(rig.grid->runCellCommand(c.argument, rig.at(1, 0)), c.done) << c.argument;
        EXPECT_EQ(rig.engine().cells[c.at.first][c.at.second].nameView(), "VCF") << c.argument;
        EXPECT_EQ(rig.grid->cell(c.at.first, c.at.second).flags, c.flags) << c.argument;
    }
    GridRig rig;
    Cell stranger{};
    EXPECT_FALSE(rig.grid->runCellCommand(2, stranger));
}

namespace
{
// A drag as the window's drop layer reports it: at the cell's point, holding the items.
AM_DragDrop::RoutedDrop dragAt(vec2 point, AM_Clipboard::Items items)
{
    AM_DragDrop::RoutedDrop drop;
    drop.x = point.x;
    drop.y = point.y;
    drop.session.items = std::move(items);
    return drop;
}
AM_Clipboard::Items oneItem(const std::string& text, std::int32_t key)
{
    AM_Clipboard::Items items;
    AM_Clipboard::Item item;
    item.setString(text, key);
    items.add(std::move(item));
    return items;
}
AM_Clipboard::Items files(const std::vector<std::u16string>& paths)
{
    AM_Clipboard::Items items;
    for (const std::u16string& path : paths)
    {
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, AM_View_Grid::kFilePathKey, false, path});
        items.add(std::move(item));
    }
    return items;
}

// Preset lists standing in for the preset browser's: the filter modules have one, other
// modules none; a file whose name holds "own" reads as a preset of the module (code 0),
// any other as one for the list to load (code 1).
struct FakePresetLists : FakeModulePresets
{
    std::vector<std::pair<std::string, std::u16string>> loaded;
    explicit FakePresetLists(SliderTestInterface& vi) : FakeModulePresets(vi)
    {
        AM_View_Grid::ModulePresetServices& s = AM_View_Grid::modulePresetServices();
        s.readPresetFile = [](AM_ViewMan&, std::string_view name,
                              const std::u16string& path) -> std::optional<std::int32_t>
        {
            if (name.substr(0, 3) != "VCF") return std::nullopt;
            return path.find(u"own") != std::u16string::npos ? 0 : 1;
        };
        s.loadPresetFile = [this](AM_ViewMan&, std::string_view name, const std::u16string& path)
        { loaded.emplace_back(std::string(name), path); };
    }
};
} // namespace

// A module name dragged from the module selector: over a module it offers to replace it,
// over a removed module to install the dragged one; the drop installs it at the cell (the
// module there removed); leaving forgets the focus cell. Other drags are refused.
TEST(GridDrop, AModuleNameReplacesOrInstallsAtTheCell)
{
    GridRig rig;
    layOut(*rig.grid);
    rig.place(0, 0, "VCF");
    rig.place(2, 1, "ENV1", Cell::kRemoved);
    rig.apply();
    AM_View_Grid& g = *rig.grid;

    AM_DragDrop::RoutedDrop text = dragAt(inCell(0, 0), oneItem("VCF", 24));
    EXPECT_EQ(rig.vm.dragOver(text), AM_DragDrop::kEffectNone);
    EXPECT_EQ(text.answer.text, "Not Allowed");
    EXPECT_FALSE(g.getFocusCell());
    rig.vm.dragLeave(text);

    AM_DragDrop::RoutedDrop over = dragAt(inCell(2, 1), oneItem("ENV1", AM_View_Grid::kModuleNameKey));
    EXPECT_EQ(rig.vm.dragOver(over), AM_DragDrop::kCopy);
    EXPECT_EQ(AM_DragDrop::shownText(over.answer), "Install Module ENV1");
    EXPECT_EQ(g.getFocusCell(), std::optional<Pos>(Pos{2, 1}));
    rig.vm.dragLeave(over);
    EXPECT_FALSE(g.getFocusCell());

    AM_DragDrop::RoutedDrop drop = dragAt(inCell(0, 0), oneItem("ENV1", AM_View_Grid::kModuleNameKey));
    rig.vm.dragOver(drop);
    EXPECT_EQ(drop.answer.text, "Replace Module VCF with ENV1");
    EXPECT_EQ(g.getFocusCell(), std::optional<Pos>(Pos{0, 0}));
    rig.vm.dropOn(drop);
    rig.vm.dropDone(drop);
    EXPECT_EQ(rig.engine().cells[0][0].nameView(), "ENV1");
    EXPECT_TRUE(rig.engine().cells[0][0].active());
    EXPECT_EQ(rig.engine().cells[2][1].nameView(), "VCF");
    EXPECT_TRUE(rig.engine().cells[2][1].removed());
    EXPECT_FALSE(g.getFocusCell());
}

// One preset file dropped on a module with a preset list: a preset of the module itself
// re-installs the module at its place before the list loads the file, any other file just
// loads. Several files, or a module without a list, are refused and nothing loads.
TEST(GridDrop, APresetFileLoadsIntoTheModulesList)
{
    GridRig rig;
    FakePresetLists lists(rig.vi);
    layOut(*rig.grid);
    rig.place(0, 0, "VCF");
    rig.place(1, 0, "ENV1");
    rig.apply();
    AM_View_Grid& g = *rig.grid;

    struct Case
    {
        Pos at;
        std::vector<std::u16string> paths;
        std::string shown;
    };
    const Case cases[] = {
        {{0, 0}, {u"/p/Bright.smp"}, "Load preset Bright"},
        {{0, 0}, {u"/p/own.smp"}, "Replace Module VCF with module"},
        {{0, 0}, {u"/p/a.smp", u"/p/b.smp"}, "Not Allowed"},
        {{1, 0}, {u"/p/Bright.smp"}, "Not Allowed"},
        {{3, 3}, {u"/p/Bright.smp"}, "Not Allowed"},
    };
    for (const Case& c : cases)
    {
        AM_DragDrop::RoutedDrop d = dragAt(inCell(c.at.first, c.at.second), files(c.paths));
        rig.vm.dragOver(d);
        EXPECT_EQ(AM_DragDrop::shownText(d.answer), c.shown) << c.at.first << "," << c.at.second;
        EXPECT_EQ(d.answer.effect == AM_DragDrop::kEffectNone, c.shown == "Not Allowed");
        rig.vm.dropOn(d);
        rig.vm.dropDone(d);
    }
    using Loaded = std::vector<std::pair<std::string, std::u16string>>;
    EXPECT_EQ(lists.loaded, (Loaded{{"VCF", u"/p/Bright.smp"}, {"VCF", u"/p/own.smp"}}));
    EXPECT_EQ(rig.engine().cells[0][0].nameView(), "VCF");
    EXPECT_TRUE(rig.engine().cells[0][0].active());
    EXPECT_EQ(g.getSelection(), (Names{"VCF"})) << "the re-installed module is selected";
}
