#pragma once

#include "presets/lists/AM_PresetBrowserOptions.h"

class AM_View_Interface;
class AM_ViewMan;
class iAM_ViewMan;

// Whoever builds an editor hands its interface the way to real preset lists: each list the
// interface is asked for is a ModulePresetList of the editor (through the view manager's
// adapter, which must outlive the lists) with the product's preference table, and the
// interface reads a list's current preset name and hands it a preset to select through
// the list's own operations.
void connectPresetLists(AM_View_Interface& viewInterface, iAM_ViewMan& viewMan, const PreferencesOwner& preferences);

// Skin saves move the old skin aside the way preset saves move an old preset: to ".bak",
// or ".bak1" while ".bak" is taken.
void connectSkinBackup(AM_ViewMan& viewMan);
