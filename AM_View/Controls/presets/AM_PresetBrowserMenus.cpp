/*
 * Turns the entries a folder describes into actions of a real menu: buildFolderMenu() collects
 * them from the folder, and appendFolderEntries() copies them over one by one.
 */
#include "AM_View/Controls/presets/AM_PresetBrowserMenus.h"

#include "presets/lists/AM_PresetFolder.h"
#include "presets/lists/AM_PresetFolderMenu.h"

namespace AM_PresetBrowserMenus
{
void appendFolderEntries(AM_Menu::Menu& menu, const PresetFolderMenu& entries)
{
    for (const PresetFolderMenu::Action& entry : entries.getActions())
    {
        AM_Menu::Action* action = menu.addAction(entry.text, entry.run);
        action->setFlags(entry.flags);
        // setEnabled() is called only to switch an entry off; an enabled one keeps the state it
        // has after setFlags().
        if (!entry.enabled) action->setEnabled(false);
    }
}

AM_Menu::Menu buildFolderMenu(AM_ViewMan& viewMan, PresetFolder& folder, std::int32_t position, std::uint32_t flags)
{
    PresetFolderMenu entries;
    folder.addMenuItems(&entries, position, flags);
    folder.addTrashAction(&entries);
    AM_Menu::Menu menu(&viewMan);
    appendFolderEntries(menu, entries);
    return menu;
}
} // namespace AM_PresetBrowserMenus
