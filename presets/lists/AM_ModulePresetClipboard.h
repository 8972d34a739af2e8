#pragma once

#include <optional>
#include <string>
#include <string_view>

class ModulePresetList;
class iAM_ViewMan;
class iAM_View_Interface;

// One module's settings (an envelope's, an oscillator's) on the clipboard: copied from one
// module and pasted into another of the same type, in this instance, another one, or from
// text a user copied elsewhere. The module grid and the preset saver call these on the
// editor thread; the engine makes and takes the module preset text.
namespace ModulePresetClipboard
{

// Puts the engine's preset text of the list's module on the clipboard as one item (also
// offered as plain text), stamped with the list's origin and, when given, the preset's name.
bool copyModulePreset(ModulePresetList& list, const std::optional<std::string>& presetName);

// The same for the module of that short name; false when the module or its list is missing.
bool copyModulePresetOf(iAM_ViewMan& viewMan, iAM_View_Interface& plugIn, std::string_view moduleShortName,
                        const std::optional<std::string>& presetName);

// The module type of the module preset on the clipboard, when it was made by this product:
// a module preset item names its type (another product's item is passed over); plain text
// names it in its "#cm=" line and its product in "#AM=".
std::optional<std::string> detectModulePresetText(iAM_ViewMan& viewMan);

// True when the clipboard holds a module preset of that module's type (letter case aside).
bool canPasteModulePreset(iAM_ViewMan& viewMan, iAM_View_Interface& plugIn, std::string_view moduleShortName);

// Hands the clipboard's module presets to the module (the last one loaded wins), plain text
// only when no module preset item was there; with undo the whole state before is one undo
// step. The pasted preset's name, empty when it came without one; none when nothing was
// pasted. Callers test with canPasteModulePreset first: the module type is not compared here.
std::optional<std::string> pasteModulePresetText(iAM_ViewMan& viewMan, iAM_View_Interface& plugIn,
                                                 std::string_view moduleShortName, bool undo);

} // namespace ModulePresetClipboard
