#pragma once

#include <cstdint>

#include "AM_View/objects/AM_Menu.h"

class AM_ViewMan;
class PresetFolder;
class PresetFolderMenu;

// Folders describe their context-menu entries in a PresetFolderMenu, since the menu model
// lies above them; the browser turns those entries into actions of its menu here.
namespace AM_PresetBrowserMenus
{
// One action per entry, in order: the entry's text (translated like every menu text), its
// flags, the disabled flag when the entry is disabled, and its callback.
void appendFolderEntries(AM_Menu::Menu& menu, const PresetFolderMenu& entries);

// The folder's context menu: its own entries for that position and flags, then its trash
// entry.
AM_Menu::Menu buildFolderMenu(AM_ViewMan& viewMan, PresetFolder& folder, std::int32_t position,
                              std::uint32_t flags);
} // namespace AM_PresetBrowserMenus
