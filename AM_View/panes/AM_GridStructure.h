#pragma once

#include <cstdint>
#include <string_view>

// The engine's module arrangement as it travels in the grid parameter: a magic, the
// number of lanes and rows, and 16 rows of 4 cells, each the short name of the module
// placed there and a word of routing and state flags. Little-endian, no padding.
struct GridObject
{
    enum : std::uint32_t
    {
        kActive = 0x1,
        kRemoved = 0x2,
        kNoInputs = 0x10,
        kNoOutputs = 0x20,
        kInputALanes = 0xF00,
        kInputASame = 0x1000,
        kSideInput = 0x2000,
        kInputBLanes = 0x3C000,
        kInputBSame = 0x40000,
        kClickToggles = 0x80000,
        kDigitApart = 0x100000,
        kTwoInputs = 0x200000,
        kFourInputs = 0x800000,
        kOutputCountShift = 24,
    };
    static constexpr std::uint32_t inputALane(std::int32_t lane) { return 0x100u << lane; }
    static constexpr std::uint32_t inputBLane(std::int32_t lane) { return 0x4000u << lane; }

    char name[8] = {};
    std::uint32_t flags = 0;

    // The name, read within its 8 bytes whether or not it is terminated.
    std::string_view nameView() const;
    // Stores at most 7 characters and the terminator.
    void setName(std::string_view text);
    bool empty() const { return name[0] == '\0'; }
    bool active() const { return (flags & kActive) != 0; }
    bool removed() const { return (flags & kRemoved) != 0; }
    std::int32_t outputs() const { return static_cast<std::int32_t>((flags >> kOutputCountShift) & 3u) + 1; }
    // The lane input k comes from, -1 when its field names no single lane.
    std::int32_t inputLane(std::int32_t k) const;
};
static_assert(sizeof(GridObject) == 12);

struct GridStructure
{
    static constexpr std::uint32_t kMagic = 0x47524944;
    static constexpr std::int32_t kMaxRows = 16, kMaxColumns = 4;

    std::uint32_t magic = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    GridObject cells[kMaxRows][kMaxColumns] = {};

    // The counts a walk may use: at most 4 lanes and 16 rows, none below 1.
    std::int32_t laneCount() const;
    std::int32_t rowCount() const;
    // The cell, with row -1 standing for the grid's inputs and row `rowCount()` for its
    // outputs (lane cells of a per-thread table, rewritten on every call). Any other
    // position outside the 16 × 4 cells gives an empty cell.
    const GridObject& cellAt(std::int32_t row, std::int32_t column) const;
    GridObject* realCell(std::int32_t row, std::int32_t column);
    const GridObject* realCell(std::int32_t row, std::int32_t column) const;

    struct Source
    {
        bool found = false;
        std::int32_t row = -1, lane = -1, pin = -1;
    };
    // The module that feeds input lane `inputLane` of the cell at (row, lane).
    Source findSource(std::int32_t row, std::int32_t lane, std::int32_t inputLane, bool isEffect) const;
};
static_assert(sizeof(GridStructure) == 780);
