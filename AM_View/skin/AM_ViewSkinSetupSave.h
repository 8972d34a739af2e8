#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/skin/AM_ViewSkinFileSave.h"

class AM_ViewControl;
class AM_ViewMan;

// Writing the whole skin back into the script it was read from.
//
// Free functions over the view manager rather than members of it, so the editor's most
// included header stays as it is. The text has the sections the reader expects, in the
// order later sections rely on (colours and graphics before the controls naming them),
// and ends with the object counter, so ids handed out after a reload never repeat.
// GUI thread only, like every skin write.
namespace AM_ViewSkinSetupSave
{
// A set of changed properties that several controls share. Saving with styles writes
// the set once (ADD_STYLE and its S_PROPERTY lines) and one STYLE line per control using
// it, instead of the same PROPERTY lines for every control.
struct Style
{
    struct Entry
    {
        std::int32_t kind = 0;
        std::string name;
        std::string value; // the value text, cut as styles are compared
    };
    const AM_ViewControl* owner = nullptr; // the first control with these settings; names the style
    std::vector<Entry> entries;
    std::int32_t uses = 1;
};

// The control's property records whose values are not their defaults, in their order.
std::vector<AM_View_Property> collectChangedProperties(AM_ViewControl& control);

// Folds the control's changed properties into the styles and writes its style lines.
void writeControlStyle(std::FILE* file, std::vector<Style>& styles, AM_ViewControl& control);
// writeControlStyle for the control, its subtree and its following siblings, depth first.
void writeStyleTree(std::FILE* file, std::vector<Style>& styles, AM_ViewControl* control);

// The whole skin text; with styles the controls' settings go into style lines.
void writeSetup(AM_ViewMan& viewMan, std::FILE* file, bool withStyles);

// Writes the skin to the script it was read from, through the write-beside-then-rename
// save. True when the file was replaced.
bool saveSetup(AM_ViewMan& viewMan, bool withStyles, const AM_ViewSkinFileSave::Backup& backup);
} // namespace AM_ViewSkinSetupSave
