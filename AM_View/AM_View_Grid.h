#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "AM_View/AM_ViewControl.h"
#include "ObjectLibrary/AM_Name32.h"

// The part of the module grid that racks and panes rely on: 16 rows of 4 cells, each
// naming the module it stands for, the stacked rack whose members the grid chooses, and
// the cell selection (one cell at a time). A rack member's press selects its module's
// cell here. The grid's drawing and its own mouse handling live with the grid control.
// GUI thread only.
class AM_View_Grid : public AM_ViewControl
{
public:
    static constexpr std::int32_t kRows = 16;
    static constexpr std::int32_t kColumns = 4;
    struct Cell
    {
        AM_Name32 moduleName;
        bool selected = false;
    };
    using CellIndex = std::pair<std::int32_t, std::int32_t>; // row, column

    AM_View_Grid(AM_ViewMan* viewMan, const AM_Rect& bounds);

    AM_ViewControl* getStackedRack() const { return stackedRack; }
    void setStackedRack(AM_ViewControl* rack) { stackedRack = rack; }
    Cell& cell(std::int32_t row, std::int32_t column) { return cells[index(row, column)]; }
    const Cell& cell(std::int32_t row, std::int32_t column) const { return cells[index(row, column)]; }

    // The first matching cell, row by row.
    std::optional<CellIndex> findCell(const std::function<bool(const Cell&)>& match) const;
    void clearSelection();
    // Clears the previous selection, selects the cell and tells the boss the module.
    void selectCell(std::int32_t row, std::int32_t column);
    std::optional<CellIndex> selectedCell() const;

    // Every grid under the editor's root whose stacked rack is `rack`.
    static std::vector<AM_View_Grid*> gridsOf(AM_ViewMan* viewMan, const AM_ViewControl* rack);

    // Message 79 to the boss with the selected module's name.
    static constexpr std::uint32_t kMsg_ModuleSelected = 79;

private:
    static std::size_t index(std::int32_t row, std::int32_t column)
    {
        return static_cast<std::size_t>(row * kColumns + column);
    }
    std::array<Cell, static_cast<std::size_t>(kRows * kColumns)> cells{};
    AM_ViewControl* stackedRack = nullptr; // not owned
};
