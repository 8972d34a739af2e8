/*
 * Turns the flat popup table into pages of rows and answers the geometry and keyboard questions a
 * popup window asks of them. One pass over the table fills the pages; the other methods only read
 * them. Heights and y positions are sums over fixed row and separator heights, so drawing and hit
 * testing agree as long as both use the same constants. A page number out of range gives an empty
 * page's answer.
 */
#include "AM_View/objects/AM_PopupMenuPages.h"

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace
{
// Same bit as AM_Menu::Action::kChecked; AM_MenuEntry has no constant for it.
constexpr std::uint32_t kCheckedBit = 0x40000;
} // namespace

AM_PopupMenuPages AM_PopupMenuPages::fromTable(const AM_ViewMan& viewMan, std::uint32_t mode)
{
    AM_PopupMenuPages result;
    result.pages.resize(1);
    const std::int32_t last = viewMan.getMenuItemCount();
    // Entry 0 is the main menu itself, so rows start at 1, and the count is used as the last
    // entry's number.
    for (std::int32_t i = 1; i <= last; ++i)
    {
        const AM_MenuEntry* e = viewMan.getMenuEntry(i);
        if (!e || !e->isShownWith(mode)) continue;
        const auto parent = static_cast<std::size_t>(e->parentMenu());
        if (parent >= result.pages.size()) result.pages.resize(parent + 1);
        AM_PopupMenuRow row;
        row.label = e->text ? e->text : "";
        if (e->isSeparator())
        {
            row.separator = true;
            result.pages[parent].push_back(row);
            continue;
        }
        row.entry = i;
        row.disabled = (e->flags & AM_MenuEntry::kDisabled) != 0;
        row.checked = (e->flags & kCheckedBit) != 0;
        row.graphic = e->icon;
        if (e->flags & AM_MenuEntry::kSubMenu)
        {
            row.subPage = e->id;
            // Makes the page exist even when none of its entries are shown, so the row opens an
            // empty page and not an index past the end.
            if (static_cast<std::size_t>(e->id) >= result.pages.size())
                result.pages.resize(static_cast<std::size_t>(e->id) + 1);
        }
        result.pages[parent].push_back(row);
    }
    return result;
}

std::int32_t AM_PopupMenuPages::rowTop(std::int32_t page, std::int32_t row) const
{
    std::int32_t y = kMargin;
    if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) return y;
    const auto& rows = pages[static_cast<std::size_t>(page)];
    // A row past the end sums all rows, which pageHeight relies on. A row, a separator and a row
    // give 4 + 20 + 7 + 20 = 51, and a height of 55.
    for (std::int32_t r = 0; r < row && static_cast<std::size_t>(r) < rows.size(); ++r)
        y += rows[static_cast<std::size_t>(r)].separator ? kSeparatorHeight : kRowHeight;
    return y;
}

std::int32_t AM_PopupMenuPages::pageHeight(std::int32_t page) const
{
    if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) return 2 * kMargin;
    return rowTop(page, static_cast<std::int32_t>(pages[static_cast<std::size_t>(page)].size())) + kMargin;
}

std::int32_t AM_PopupMenuPages::rowAt(std::int32_t page, std::int32_t y) const
{
    if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) return -1;
    const auto& rows = pages[static_cast<std::size_t>(page)];
    std::int32_t top = kMargin;
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        const std::int32_t height = rows[r].separator ? kSeparatorHeight : kRowHeight;
        // The lower edge belongs to the next row: with two plain rows, y 23 is row 0 and y 24 is
        // row 1.
        if (y >= top && y < top + height) return static_cast<std::int32_t>(r);
        top += height;
    }
    return -1;
}

bool AM_PopupMenuPages::isSelectable(std::int32_t page, std::int32_t row) const
{
    if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) return false;
    const auto& rows = pages[static_cast<std::size_t>(page)];
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return false;
    const AM_PopupMenuRow& r = rows[static_cast<std::size_t>(row)];
    return !r.separator && !r.disabled;
}

std::int32_t AM_PopupMenuPages::nextSelectable(std::int32_t page, std::int32_t row, std::int32_t step) const
{
    if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) return -1;
    const auto count = static_cast<std::int32_t>(pages[static_cast<std::size_t>(page)].size());
    if (count == 0) return -1;
    // With no row yet, the start lies just outside the page, so a step of 1 lands on row 0 and a
    // step of -1 on the last row.
    std::int32_t r = row < 0 ? (step > 0 ? -1 : count) : row;
    for (std::int32_t tries = 0; tries < count; ++tries)
    {
        // The remainder of a negative number is negative in C++, hence the added count: from row 0
        // of 5, step -1 gives -1, then 4. The last try comes back to the starting row, so a lone
        // selectable row answers itself.
        r = ((r + step) % count + count) % count;
        if (isSelectable(page, r)) return r;
    }
    return -1;
}
