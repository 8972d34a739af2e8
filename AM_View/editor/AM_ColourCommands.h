#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/objects/AM_UndoObject.h"

// The editing commands of the colour editor that change colours and gradients, the two
// plain-text clipboard forms of colours, and the undo record the commands hand to the
// history before they change anything. GUI thread only.

// An undo record of one colour's own state: components, rotation, name, edit flags,
// location and HSV. A gradient's elements are not part of it: each element that a
// command changes gets a record of its own.
class AM_Colour_ChangeUndo : public AM_UndoObject
{
public:
    // The subject outlives the record: colours live as long as their view manager.
    AM_Colour_ChangeUndo(const char* title, AM_Colour* subject);
    ~AM_Colour_ChangeUndo() override;

    const char* getTypeName() const override { return "ColourChangeUndo"; }
    // Only the components, the name and the edit flags count as a change.
    bool captureAfter() override;
    void undo() override;
    void redo() override;
    void* getSubject() const override { return subject; }

    // The state the record keeps of a colour, from source to destination.
    static void copyColourState(AM_Colour& destination, const AM_Colour& source);

private:
    void restore(const AM_Colour& state);

    AM_Colour* subject;
    AM_Colour before;
    AM_Colour after;
};

// A hex colour text: not empty, no '@', and a leading run of 3, 4, 6 or 8 hex digits
// (anything may follow the run).
bool isHexColourText(std::string_view text);
// A full gradient text: at least two non-empty lines, each holding an '@'.
bool isFullGradientText(std::string_view text);

// One "<hex>@<location>" line per element in element order, joined by "\n" with no
// newline after the last; the location is the shortest text that reads back as the float.
std::string makeFullGradientText(AM_Colour& gradient);

struct AM_FullGradientEntry
{
    std::string hex;
    float location = 0.0f;
};

// Reads the entries of a full gradient text (empty lines and lines without '@' are
// skipped). A location that is not wholly a finite 32-bit float number gives false and
// the reason in error, with no entries: a paste must not half-apply a text it cannot read.
bool parseFullGradientText(std::string_view text, std::vector<AM_FullGradientEntry>& entries,
                           std::string& error);

namespace AM_ColourCommands
{
// The hex text "Copy Hex" puts on the clipboard: a hovered element's own (hovered < 0:
// none), else for a gradient the colour it paints at the pointer's position, else the
// colour's own.
std::string copyHexText(AM_Colour& colour, std::int32_t hoveredElement, float position);

// Marks a persistent colour and each of its elements deleted (not editable, transient,
// all components 0; the colour itself is renamed "- deleted -"), one "Delete Colour"
// record each. A colour that is not persistent is left alone; answers whether it deleted.
bool deleteColour(AM_UndoHistory& history, AM_Colour* colour);

// Reorders the elements' values and locations by location, ascending and stable; the
// elements' names stay where they were.
void sortGradientElements(AM_Colour& colour);

// Replaces the colour's elements by those of a full gradient text under one "Paste Full
// Gradient" record. Nothing changes, and false comes back, for fewer than two entries or
// for a text with an unreadable location (logged). New elements are not registered.
bool pasteFullGradient(AM_UndoHistory& history, AM_Colour& colour, std::string_view text,
                       AM_ViewMan* viewMan);

// Appends a new, unregistered element at position p (0..1): without a hex text it takes
// the colour's own value at p, so a plain colour turns into a two-stop gradient that
// looks the same; with one it is set from the text (black when the text is no colour).
AM_Colour* addGradientElement(AM_Colour& colour, float position, const char* hexText, AM_ViewMan* viewMan);

// Removes element i of a gradient of at least three elements; element 0 takes the first
// child's value and location instead. Answers whether an element went.
bool deleteGradientElement(AM_Colour& colour, std::int32_t index);
} // namespace AM_ColourCommands

// Where the colour menu lists the editable colours: sorted by name ignoring ASCII case;
// names of a run sharing a prefix (the part before the first blank, '-' or '_', compared
// ignoring case) get a sub-menu named as the run's first colour spells the prefix, in
// the order the runs appear; names beginning with "default" or "WireC" go to "Default".
struct AM_ColourMenuLayout
{
    static constexpr std::int32_t kTop = -1;
    static constexpr std::int32_t kDefault = -2;
    struct Entry
    {
        std::string name;
        std::int32_t menu; // kTop, kDefault or an index into groups
    };
    std::vector<std::string> groups;
    std::vector<Entry> entries; // in listing order
};
AM_ColourMenuLayout layoutColourMenu(std::vector<std::string> names);

namespace AM_Menu
{
class Menu;
}
// Adds one action per colour where layoutColourMenu puts it: into its group's sub-menu
// (appended to `menu` in the layout's order), into `defaults` or into `menu` itself;
// transient colours go to `standard` instead when one is given. Every action calls
// `choose` with its colour.
void addColourMenuActions(AM_Menu::Menu& menu, AM_Menu::Menu& defaults, AM_Menu::Menu* standard,
                          const std::vector<AM_Colour*>& colours,
                          const std::function<void(AM_Colour*)>& choose);
