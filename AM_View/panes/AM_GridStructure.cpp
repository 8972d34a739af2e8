/*
 * Interprets the fixed-size grid block in place and works out which module feeds which. Walks use
 * the clamped counts, and realCell answers null outside the storage, so cellAt and findSource can
 * probe positions without testing them first. cellAt adds made-up cells for the grid's inputs and
 * outputs, while findSource follows the signal backwards from a cell.
 */
#include "AM_View/panes/AM_GridStructure.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

std::string_view GridObject::nameView() const
{
    const void* end = std::memchr(name, '\0', sizeof name);
    return {name, end ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : sizeof name};
}

void GridObject::setName(std::string_view text)
{
    // Zeroing first pads the name and leaves the eighth byte as terminator, so "Compressor" is
    // stored as "Compres".
    std::memset(name, 0, sizeof name);
    std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
}

std::int32_t GridObject::inputLane(std::int32_t k) const
{
    if (flags & kFourInputs) return k;
    std::uint32_t field = 0;
    if (k == 0)
        field = (flags & kInputALanes) >> 8;
    else if (k == 1)
        field = (flags & kInputBLanes) >> 14;
    else
        return -1;
    // One bit stands for one lane, so a field with no bit or several names no single lane. Flags
    // 0x400 give field 4, hence lane 2 for input 0.
    if (std::popcount(field) != 1) return -1;
    return std::countr_zero(field);
}

std::int32_t GridStructure::laneCount() const
{
    return std::clamp(columns, 0, kMaxColumns);
}

std::int32_t GridStructure::rowCount() const
{
    return std::clamp(rows, 0, kMaxRows);
}

GridObject* GridStructure::realCell(std::int32_t row, std::int32_t column)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) return nullptr;
    return &cells[row][column];
}

const GridObject* GridStructure::realCell(std::int32_t row, std::int32_t column) const
{
    return const_cast<GridStructure*>(this)->realCell(row, column);
}

const GridObject& GridStructure::cellAt(std::int32_t row, std::int32_t column) const
{
    // Input and output rows share one slot per lane, so a reference got for row -1 changes with a
    // later call for the same lane's output.
    thread_local GridObject laneCells[kMaxColumns];
    thread_local GridObject none;
    if (const GridObject* cell = row != rowCount() ? realCell(row, column) : nullptr) return *cell;
    none = {};
    if (column < 0 || column >= kMaxColumns || (row != -1 && row != rowCount())) return none;
    GridObject& lane = laneCells[column];
    char text[16];
    if (row == -1)
    {
        std::snprintf(text, sizeof text, "Input %d", column);
        lane.flags = GridObject::kActive | GridObject::kNoInputs;
    }
    else
    {
        std::snprintf(text, sizeof text, "Out %d", column);
        lane.flags = GridObject::kActive | GridObject::kNoOutputs | GridObject::kInputASame |
                     GridObject::inputALane(column);
    }
    lane.setName(text);
    return lane;
}

GridStructure::Source GridStructure::findSource(std::int32_t row, std::int32_t lane, std::int32_t inputLane,
                                                bool isEffect) const
{
    const auto feeds = [](const GridObject& c) { return c.active() && !(c.flags & GridObject::kNoOutputs); };
    const std::int32_t lanes = laneCount();
    if (inputLane >= lane && lane > 0 && cellAt(row, lane).active())
        for (std::int32_t c = lane - 1; c >= 0; --c)
            if (const GridObject* k = realCell(row, c); k && feeds(*k) && k->outputs() == 4)
                return {true, row, c, lane};
    std::int32_t r = row, c = lane - 1;
    // An input lane left of the cell can be fed from this row; otherwise the walk starts at the
    // end of the row above.
    if (inputLane >= lane)
    {
        r = row - 1;
        c = lanes - 1;
    }
    for (; r >= 0; --r, c = lanes - 1)
        for (; c >= 0; --c)
        {
            const GridObject* k = realCell(r, c);
            if (!k || !feeds(*k)) continue;
            // Four outputs serve whichever lane is asked for, a single output just its own lane;
            // other counts are passed over.
            if (k->outputs() == 4) return {true, r, c, inputLane};
            if (k->outputs() == 1 && c == inputLane) return {true, r, c, 0};
        }
    if (isEffect && inputLane >= 0 && inputLane < kMaxColumns) return {true, -1, inputLane, 0};
    return {};
}
