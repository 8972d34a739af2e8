/*
 * Finds and selects cells of the module grid and collects the grids that belong to a rack.
 * Selection is a flag in each cell, and selectCell clears the others before it sets one and then
 * tells the boss which module was chosen.
 */
#include "AM_View/AM_View_Grid.h"

#include "AM_View/AM_ViewMan.h"

AM_View_Grid::AM_View_Grid(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {}

std::optional<AM_View_Grid::CellIndex> AM_View_Grid::findCell(const std::function<bool(const Cell&)>& match) const
{
    for (std::int32_t r = 0; r < kRows; ++r)
        for (std::int32_t c = 0; c < kColumns; ++c)
            if (match(cell(r, c))) return CellIndex{r, c};
    return std::nullopt;
}

void AM_View_Grid::clearSelection()
{
    for (Cell& c : cells) c.selected = false;
}

void AM_View_Grid::selectCell(std::int32_t row, std::int32_t column)
{
    // Checked before clearing, so a position outside the grid leaves the old selection in place.
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
    clearSelection();
    Cell& c = cell(row, column);
    c.selected = true;
    // The data points at the cell's own name and holds no copy, so it is good only while that name
    // stays unchanged.
    notifyBoss(kKindControl, kMsg_ModuleSelected, 1, const_cast<char*>(c.moduleName.c_str()));
}

std::optional<AM_View_Grid::CellIndex> AM_View_Grid::selectedCell() const
{
    return findCell([](const Cell& c) { return c.selected; });
}

namespace
{
void collectGrids(AM_ViewControl* first, const AM_ViewControl* rack, std::vector<AM_View_Grid*>& out)
{
    // Siblings are walked by the loop and children by recursion, so a grid comes before the grids
    // nested inside it.
    for (AM_ViewControl* c = first; c; c = c->nextControl())
    {
        if (auto* grid = dynamic_cast<AM_View_Grid*>(c); grid && grid->getStackedRack() == rack) out.push_back(grid);
        collectGrids(c->firstChildControl(), rack, out);
    }
}
} // namespace

std::vector<AM_View_Grid*> AM_View_Grid::gridsOf(AM_ViewMan* viewMan, const AM_ViewControl* rack)
{
    std::vector<AM_View_Grid*> grids;
    if (viewMan && rack) collectGrids(viewMan->getRootControl(), rack, grids);
    return grids;
}
