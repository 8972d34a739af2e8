#pragma once

#include <cstdint>
#include <string>

#include "AM_View/control/AM_FontControl.h"

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_ViewMan;
namespace AM_Menu
{
class Menu;
}

// What the text controls built on the font control share beyond it: the skin keys for
// their text style, the "+" and "-" font-size keys of edit mode, the three alignment
// entries of their edit menus and the text shortened to a width. GUI thread only.
namespace AM_TextControl
{
// "%d" and "%f" values of skin properties; a value that does not parse keeps `out`.
void scanInt(const char* value, std::int32_t& out);
void scanFloat(const char* value, float& out);

// "labelTextAlignment", "labelTextVAlignment", "displayTextSize", "displayTextVOffset"
// (with `labelKeys`; the value display's keys start "displayText" throughout): true when
// the name was one of them.
bool readStyleProperty(AM_FontControl& control, const char* name, const char* value, bool labelKeys);

// In edit mode "+" enlarges the font size by 1 and "-" reduces it while it is above 3;
// true (and a redraw) for either key.
bool fontSizeKey(AM_FontControl& control, std::int32_t code);

// The alignment entries carry command group 5 and 3, 4 or 5 in the upper 16 bits.
inline constexpr std::int32_t kAlignmentGroup = 5;
inline constexpr std::int32_t kAlignLeftItem = 3;
void addAlignmentEntries(AM_ViewMan& viewMan, std::int32_t alignment);
// The same three entries as checkable actions of the menu model; choosing one sets the
// control's alignment.
void addAlignmentActions(AM_FontControl& control, AM_Menu::Menu& menu);
// True when the entry was an alignment entry (its alignment is then set).
bool executeAlignmentEntry(AM_FontControl& control, std::int32_t kind, std::int32_t entryId);
// The edit menu of the text input and the header: at top level begun with the control's
// name and run; the font entries, then the alignment entries.
bool buildAlignedEditMenu(AM_FontControl& control, AM_ViewMan* viewMan, const vec2& point, bool topLevel);
// Nothing chosen, or an alignment entry, is handled here; the rest goes to the font control.
bool executeAlignedMenuCommand(AM_FontControl& control, const vec2& point, std::int32_t kind,
                               std::int32_t entryNumber, const AM_MenuEntry& entry);

// One line in the rectangle with the alignments of a font control (vertical 0 top,
// 1 centred, 2 at the bottom, where the context knows only top and centred).
void drawAligned(AM_Context& context, const char* text, AM_Rect rect, std::int32_t alignment,
                 std::int32_t vAlignment, float fontSize);

// The text shortened to the width (in the context's pixels) with the truncation mode,
// computed into `cache` once while it is empty; the cache, or the text while the cache
// stays empty.
std::string fittedText(AM_Context& context, const std::string& text, std::string& cache, float width,
                       std::int32_t mode);
// The box of a value display: the background graphic over the rectangle, the fill, and
// the border inset by half a pixel (a one-pixel line on the pixel grid); each when given.
void drawBackground(AM_Context& context, const AM_Rect& rect, AM_Graphic* graphic, const AM_Colour* fill,
                    const AM_Colour* border);
} // namespace AM_TextControl
