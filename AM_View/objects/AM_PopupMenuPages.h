#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AM_Graphic;
class AM_ViewMan;

// The view manager's flat popup table as the pages a popup window shows: page 0 is the
// main menu, page n the sub-menu numbered n. Rows keep the table's entry numbers, so the
// chosen row goes back to the table as it is.
struct AM_PopupMenuRow
{
    std::string label;
    std::int32_t entry = 0;    // the table entry; 0 for a separator
    std::int32_t subPage = -1; // the page a sub-menu row opens
    bool separator = false;
    bool disabled = false; // shown grey, never chosen
    bool checked = false;
    // The entry's graphic, and what the editor's renderer drew of it for the row: icon
    // size x icon size premultiplied words, top row first (empty: no icon).
    const AM_Graphic* graphic = nullptr;
    std::vector<std::uint32_t> icon = {};
    // The icon's side in pixels: kIconSize at the menu's scale (0: kIconSize).
    std::int32_t iconSize = 0;
    static constexpr std::int32_t kIconSize = 16;
};

struct AM_PopupMenuPages
{
    // Shape of a row on screen, in pixels.
    static constexpr std::int32_t kRowHeight = 20;
    static constexpr std::int32_t kSeparatorHeight = 7;
    static constexpr std::int32_t kMargin = 4;

    std::vector<std::vector<AM_PopupMenuRow>> pages;
    // The editor's scale: the window draws rows, text and icons that much larger, so a menu
    // of an editor at 2x reads at 2x. The row geometry below stays in unscaled units.
    float scale = 1.0f;

    // Entries 1 to the last of the table, as shown with the menu's mode (alternatives only
    // with Control held, the entries they stand for only without).
    static AM_PopupMenuPages fromTable(const AM_ViewMan& viewMan, std::uint32_t mode);

    std::int32_t pageHeight(std::int32_t page) const;
    // The row under a y of the page, or -1 (above, below, none).
    std::int32_t rowAt(std::int32_t page, std::int32_t y) const;
    std::int32_t rowTop(std::int32_t page, std::int32_t row) const;
    // The next row a key moves to from `row` (-1: none yet) in that direction, past
    // separators and grey rows, wrapping; -1 when the page has none.
    std::int32_t nextSelectable(std::int32_t page, std::int32_t row, std::int32_t step) const;
    bool isSelectable(std::int32_t page, std::int32_t row) const;
};
