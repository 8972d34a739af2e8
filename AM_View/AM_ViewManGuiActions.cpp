/*
 * Builds a table of action records, once and on the first call, from a fixed list of
 * four-character codes and display names, and fills menus from that table. Callers get a reference
 * to the one static table, and a menu item carries the address of its record as payload.
 */
#include <cstring>
#include <iterator>

#include "AM_View/AM_Menu.h"
#include "AM_View/AM_ViewMan.h"

namespace
{
// A four-character code read as a multi-character constant: first character highest.
constexpr std::uint32_t fourCC(const char (&c)[5])
{
    // The array parameter admits a literal of exactly four characters plus its terminator.
    // fourCC("undo") gives 0x756E646F. Going through unsigned char keeps a character above 127
    // from spreading its sign into the higher bytes.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

struct NamedCode
{
    std::uint32_t code;
    const char* name;
};

// The order is the menu's: skins store codes, menus show names in this order.
constexpr NamedCode kActions[] = {
    {fourCC("nepr"), "next preset"},
    {fourCC("pvpr"), "prev preset"},
    {fourCC("undo"), "undo"},
    {fourCC("redo"), "redo"},
    {fourCC("xfrm"), "transform"},
    {fourCC("xarr"), "array"},
    {fourCC("alnt"), "align top"},
    {fourCC("alnl"), "align left"},
    {fourCC("alnr"), "align right"},
    {fourCC("alnb"), "align bottom"},
    {fourCC("_web"), "go website"},
    {fourCC("rmaM"), "clear all MIDI assigns"},
    {fourCC("mmCC"), "message box confirm"},
    {fourCC("mmDC"), "message box abort"},
    {fourCC("mmAC"), "message box disagree"},
    {fourCC("smpe"), "set all params for MPE"},
    {fourCC("tgsj"), "toggle show junk"},
    {fourCC("tgef"), "toggle show empty folders"},
    {fourCC("tgti"), "toggle tag inspector"},
    {fourCC("folU"), "folder up"},
    {fourCC("cleF"), "clear folder"},
    {fourCC("resP"), "restore preset"},
    {fourCC("pbSD"), "preset browser - show directory"},
    {fourCC("pbSS"), "preset browser - show search"},
    {fourCC("_pst"), "submit to ostra"},
};
} // namespace

const std::vector<AM_ViewMan::GuiAction>& AM_ViewMan::getGuiActions()
{
    // Menus keep pointers to these records as payloads, so the table never moves.
    static const std::vector<GuiAction> table = [] {
        std::vector<GuiAction> out;
        out.reserve(std::size(kActions));
        for (const NamedCode& a : kActions)
        {
            GuiAction record;
            record.code = a.code;
            // A name that is too long is cut. The copy leaves the last byte of the field
            // untouched, so the terminator of a name that fills the field must come from the
            // record's own initialisation.
            std::strncpy(record.name, a.name, sizeof record.name - 1);
            out.push_back(record);
        }
        return out;
    }();
    return table;
}

void AM_ViewMan::addGuiActionsToMenu(std::int32_t subMenu, std::int32_t command)
{
    // The items share one sub-menu and one command, so the payload tells the actions apart. The
    // cast drops const to fit the payload parameter; writing through it would change the shared
    // table.
    for (const GuiAction& action : getGuiActions())
        addMenuItem(subMenu, command, action.name, nullptr, 0, const_cast<GuiAction*>(&action));
}
