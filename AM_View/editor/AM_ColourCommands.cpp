/*
 * Carries out the colour editor's commands on AM_Colour objects, turns colours into clipboard text
 * and back, and sorts colours into menus. A gradient's element 0 is the colour object itself and
 * the later elements are its children, so several commands treat index 0 apart. Commands that take
 * a history hand it a record before they change the colour; the record copies the old state at
 * once, captureAfter() adds the new one, and undo() and redo() write one of the two back and
 * notify the boss. Sorting, adding and deleting elements record nothing, so undo for them is up to
 * the caller.
 */
#include "AM_View/editor/AM_ColourCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include "AM_View/objects/AM_Menu.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The two flag bits a change record carries; code that masks with them leaves an object's other
// flags alone.
constexpr std::uint32_t kEditFlags = AM_GuiObject::kFlagEditable | AM_GuiObject::kFlagTransient;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Calls f for every line of the text split at '\n' (the last line has no newline).
template <typename F>
void forEachLine(std::string_view text, F&& f)
{
    // f runs at least once: an empty text gives one empty line, and "a\n" gives "a" and then "",
    // so the callbacks skip empty lines themselves.
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', start);
        f(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

std::string_view trimBlanks(std::string_view s)
{
    // '\r' counts as blank, so numbers in text with CRLF line ends still parse.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only the edit flags of the object itself: setEditFlags would also mark the elements of
// a gradient, which have records of their own.
void setOwnEditFlags(AM_Colour& colour, bool editable, bool transient)
{
    std::uint32_t flags = colour.getFlags() & ~kEditFlags;
    if (editable) flags |= AM_GuiObject::kFlagEditable;
    if (transient) flags |= AM_GuiObject::kFlagTransient;
    colour.setFlags(flags);
}

// HSV is stored beside RGBA, so after RGBA is set from text or copied it would keep the old hue
// without this.
void rgbToHsvWithElements(AM_Colour& colour)
{
    for (std::int32_t i = 0, n = colour.getNumElements(); i < n; ++i)
        if (AM_Colour* e = colour.getElement(i)) e->rgbToHsv();
}

void destroyChildElements(AM_Colour& colour)
{
    while (AM_Colour* e = static_cast<AM_Colour*>(colour.getFirstChild()))
    {
        // Unlinking makes the next child the first one; without it the loop would fetch the
        // deleted element again.
        e->unlink();
        delete e;
    }
}
} // namespace

// The old state is copied here, which is why a record must be made before its colour changes. With
// a null subject nothing is copied, captureAfter() answers false and undo() and redo() do nothing.
AM_Colour_ChangeUndo::AM_Colour_ChangeUndo(const char* title, AM_Colour* subject_)
    : AM_UndoObject(title), subject(subject_)
{
    if (subject) copyColourState(before, *subject);
}

AM_Colour_ChangeUndo::~AM_Colour_ChangeUndo() = default;

void AM_Colour_ChangeUndo::copyColourState(AM_Colour& destination, const AM_Colour& source)
{
    destination.copyFrom(&source, false);
    destination.setName(source.getName());
    destination.setFlags((destination.getFlags() & ~kEditFlags) | (source.getFlags() & kEditFlags));
    destination.setLocation(source.getLocation());
    // HSV is copied as stored, because the RGB of a grey could not give its hue back.
    destination.setHsv(source.getHue(), source.getSaturation(), source.getValue());
}

// Must run after the command and before any redo(), since after holds a default colour until then.
// A new location is stored but not compared, so moving a stop without any other change answers
// false.
bool AM_Colour_ChangeUndo::captureAfter()
{
    if (!subject) return false;
    copyColourState(after, *subject);
    return after.getRed() != before.getRed() || after.getGreen() != before.getGreen() ||
           after.getBlue() != before.getBlue() || after.getAlpha() != before.getAlpha() ||
           std::string_view(after.getName()) != before.getName() ||
           after.isPersistent() != before.isPersistent() || after.isEditable() != before.isEditable();
}

void AM_Colour_ChangeUndo::restore(const AM_Colour& state)
{
    if (!subject) return;
    copyColourState(*subject, state);
    // Sent after the copy, so whoever reacts reads the restored state.
    subject->notifyBoss(AM_Colour::kKindColour, kMsg_ColourChanged, 0, subject);
}

void AM_Colour_ChangeUndo::undo()
{
    restore(before);
}

void AM_Colour_ChangeUndo::redo()
{
    restore(after);
}

// Only the length of the leading run decides: "FF0000 red" has a run of 6 and passes, "12345" has
// 5 and "#FF0000" has 0, so both fail. Plain words can pass too, as "Add 1" starts with three hex
// digits. The '@' test keeps gradient lines out.
bool isHexColourText(std::string_view text)
{
    if (text.empty() || text.find('@') != std::string_view::npos) return false;
    std::size_t run = 0;
    while (run < text.size() && isHexDigit(text[run]))
        ++run;
    return run == 3 || run == 4 || run == 6 || run == 8;
}

bool isFullGradientText(std::string_view text)
{
    std::int32_t lines = 0;
    bool allHaveAt = true;
    forEachLine(text, [&](std::string_view line) {
        if (line.empty()) return;
        ++lines;
        if (line.find('@') == std::string_view::npos) allHaveAt = false;
    });
    return lines >= 2 && allHaveAt;
}

std::string makeFullGradientText(AM_Colour& gradient)
{
    std::string text;
    for (std::int32_t i = 0, n = gradient.getNumElements(); i < n; ++i)
    {
        const AM_Colour* e = gradient.getElement(i);
        if (!e) continue;
        // The newline goes before each line but the first, so a skipped null element leaves no
        // blank line.
        if (!text.empty()) text += '\n';
        text += fmt::format("{}@{}", e->getHexText(), e->getLocation());
    }
    return text;
}

bool parseFullGradientText(std::string_view text, std::vector<AM_FullGradientEntry>& entries,
                           std::string& error)
{
    entries.clear();
    error.clear();
    forEachLine(text, [&](std::string_view line) {
        const std::size_t at = line.find('@');
        // forEachLine cannot be stopped early, so once an error is set the remaining lines are
        // passed over and the first error is the one reported.
        if (!error.empty() || line.empty() || at == std::string_view::npos) return;
        const std::string_view number = trimBlanks(line.substr(at + 1));
        float location = 0.0f;
        // from_chars ignores the locale but accepts no leading blank, hence the trim. It stops
        // quietly at the first foreign character, so end must reach the end of the text: "0.5x" is
        // refused. It also reads "inf" and "nan", which the isfinite test turns away.
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), location);
        if (number.empty() || ec != std::errc() || end != number.data() + number.size() ||
            !std::isfinite(location))
        {
            error = fmt::format("the location '{}' of '{}' is not a number", number, line);
            return;
        }
        // The hex part is stored unchecked and untrimmed: "FF0000@ 0.25" gives "FF0000" and 0.25.
        entries.push_back({std::string(line.substr(0, at)), location});
    });
    if (!error.empty()) entries.clear();
    return error.empty();
}

namespace AM_ColourCommands
{
std::string copyHexText(AM_Colour& colour, std::int32_t hoveredElement, float position)
{
    AM_Colour* taken = &colour;
    if (colour.isGradient() && hoveredElement >= 0)
        if (AM_Colour* e = colour.getElement(hoveredElement)) taken = e;
    if (!taken->isGradient()) return taken->getHexText();
    // The pixel is premultiplied blue, green, red, alpha; the text is not premultiplied.
    std::uint8_t bgra[4];
    taken->toPixelAt(position, bgra);
    AM_Colour painted;
    // Half-transparent pure red arrives as the bytes 0, 0, 128, 128; swapped into RGBA order and
    // unpremultiplied, it becomes red 255 at alpha 128.
    painted.setRGBA8(bgra[2], bgra[1], bgra[0], bgra[3]);
    painted.unpremultiply();
    return painted.getHexText();
}

// Deletes by marking: the objects stay allocated and linked, so the records handed over here can
// write the old state back into them.
bool deleteColour(AM_UndoHistory& history, AM_Colour* colour)
{
    if (!colour || !colour->isPersistent()) return false;
    const std::int32_t n = colour->getNumElements();
    for (std::int32_t i = 0; i < n; ++i)
    {
        AM_Colour* e = colour->getElement(i);
        if (!e) continue;
        // Each record is handed over before its colour changes, so it keeps the old state.
        history.addUndo(new AM_Colour_ChangeUndo("Delete Colour", e));
        setOwnEditFlags(*e, false, true);
        if (i == 0) e->setName("- deleted -");
        e->setRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // One message for the whole gradient, sent once all its elements are changed.
    colour->notifyBoss(AM_Colour::kKindColour, kMsg_ColourChanged, 0, colour);
    return true;
}

// Sorts the values and writes them back into the same objects, because the colour itself has to
// remain element 0. With red at 0.8 in element 0 and blue at 0.2 in element 1, element 0 ends as
// blue at 0.2 and element 1 as red at 0.8.
void sortGradientElements(AM_Colour& colour)
{
    struct Stop
    {
        float rgba[4];
        float location;
    };
    std::vector<Stop> stops;
    std::vector<AM_Colour*> elements;
    for (std::int32_t i = 0, n = colour.getNumElements(); i < n; ++i)
    {
        AM_Colour* e = colour.getElement(i);
        if (!e) continue;
        Stop s{};
        e->getRGBAf(s.rgba);
        s.location = e->getLocation();
        stops.push_back(s);
        elements.push_back(e);
    }
    // Stability matters for stops at the same location: swapping them would turn a hard edge
    // between two colours around.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        elements[i]->setRGBAf(stops[i].rgba[0], stops[i].rgba[1], stops[i].rgba[2], stops[i].rgba[3]);
        elements[i]->setLocation(stops[i].location);
        elements[i]->rgbToHsv();
    }
}

bool pasteFullGradient(AM_UndoHistory& history, AM_Colour& colour, std::string_view text, AM_ViewMan* viewMan)
{
    std::vector<AM_FullGradientEntry> entries;
    std::string error;
    // All parsing comes before the first change, so a refused text leaves the colour and the
    // history as they were.
    if (!parseFullGradientText(text, entries, error))
    {
        AM_STD::logPrintf("Paste Full Gradient: %s; nothing was pasted", error.c_str());
        return false;
    }
    if (entries.size() < 2) return false;
    history.addUndo(new AM_Colour_ChangeUndo("Paste Full Gradient", &colour));
    destroyChildElements(colour);
    // The first entry goes into the colour itself, the others become new children, which the
    // colour's element list then holds in text order.
    colour.setFromHexText(entries[0].hex.c_str());
    colour.setLocation(entries[0].location);
    for (std::size_t i = 1; i < entries.size(); ++i)
    {
        auto* e = new AM_Colour(viewMan, "Colour", 0x000000FFu);
        e->makeUniqueName(viewMan, "Colour");
        e->setFromHexText(entries[i].hex.c_str());
        e->setLocation(entries[i].location);
        colour.add(e);
    }
    rgbToHsvWithElements(colour);
    return true;
}

AM_Colour* addGradientElement(AM_Colour& colour, float position, const char* hexText, AM_ViewMan* viewMan)
{
    auto* e = new AM_Colour(viewMan, "Colour", 0x000000FFu);
    e->makeUniqueName(viewMan, "Colour");
    // Blending comes before add(): once the new element belongs to the gradient, it would take
    // part in the very value it is meant to copy.
    if (!hexText) e->blendFrom(&colour, position, 1.0f);
    // The element goes to the end of the list whatever its position; sortGradientElements puts the
    // values in location order.
    colour.add(e);
    if (hexText) e->setFromHexText(hexText);
    e->setLocation(position);
    rgbToHsvWithElements(colour);
    return e;
}

// At least two elements remain, so the colour stays a gradient. Element 0 is the colour object and
// cannot be unlinked from itself, so it takes over element 1, which goes instead: deleting index 0
// of red at 0, green at 0.5 and blue at 1 leaves green at 0.5 and blue at 1. The colour keeps its
// own name.
bool deleteGradientElement(AM_Colour& colour, std::int32_t index)
{
    const std::int32_t n = colour.getNumElements();
    if (n < 3 || index < 0 || index >= n) return false;
    AM_Colour* gone = colour.getElement(index == 0 ? 1 : index);
    if (!gone) return false;
    if (index == 0)
    {
        float rgba[4];
        gone->getRGBAf(rgba);
        colour.setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
        colour.setLocation(gone->getLocation());
    }
    gone->unlink();
    delete gone;
    rgbToHsvWithElements(colour);
    return true;
}
} // namespace AM_ColourCommands

namespace
{
// Bytes outside A to Z pass unchanged, whatever the locale.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// A name without a separator is its own prefix, so "Knob" and "Knob Ring" share one. A leading
// separator gives an empty prefix. The result points into name and must not outlive it.
std::string_view namePrefix(std::string_view name)
{
    return name.substr(0, std::min(name.find_first_of(" -_"), name.size()));
}
} // namespace

// Sorting brings equal prefixes together, so comparing neighbours is enough to find the runs.
// "Knob", "Bar Line" and "bar Fill" sort to "bar Fill", "Bar Line", "Knob": the first two form
// group "bar" with index 0, and "Knob" stays at kTop.
AM_ColourMenuLayout layoutColourMenu(std::vector<std::string> names)
{
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return lowerAscii(x) < lowerAscii(y); });
    });
    AM_ColourMenuLayout layout;
    std::size_t runStart = 0;
    for (std::size_t i = 1; i < names.size(); ++i)
    {
        const std::string_view prefix = namePrefix(names[i]);
        if (prefix.empty() || !equalIgnoringCase(prefix, namePrefix(names[i - 1])))
        {
            runStart = i;
            continue;
        }
        const std::string group(namePrefix(names[runStart]));
        // A run of three names gets here twice with the same runStart, so the group may be listed
        // already.
        if (std::find(layout.groups.begin(), layout.groups.end(), group) == layout.groups.end())
            layout.groups.push_back(group);
    }
    for (std::string& name : names)
    {
        std::int32_t menu = AM_ColourMenuLayout::kTop;
        // Tested before the groups and, unlike them, with regard to case.
        if (name.starts_with("default") || name.starts_with("WireC"))
            menu = AM_ColourMenuLayout::kDefault;
        else
            for (std::size_t g = 0; g < layout.groups.size(); ++g)
                if (equalIgnoringCase(layout.groups[g], namePrefix(name)))
                {
                    menu = static_cast<std::int32_t>(g);
                    break;
                }
        // The name is moved only now, as namePrefix above still read it.
        layout.entries.push_back({std::move(name), menu});
    }
    return layout;
}

void addColourMenuActions(AM_Menu::Menu& menu, AM_Menu::Menu& defaults, AM_Menu::Menu* standard,
                          const std::vector<AM_Colour*>& colours,
                          const std::function<void(AM_Colour*)>& choose)
{
    std::vector<std::string> names;
    // Colours may share a name; each keeps its place in the sorted list.
    std::map<std::string, std::deque<AM_Colour*>> byName;
    for (AM_Colour* c : colours)
    {
        names.emplace_back(c->getName());
        byName[c->getName()].push_back(c);
    }
    const AM_ColourMenuLayout layout = layoutColourMenu(std::move(names));
    std::vector<AM_Menu::Menu*> groups;
    for (const std::string& group : layout.groups)
        groups.push_back(menu.newSubMenu(group, true));
    for (const AM_ColourMenuLayout::Entry& entry : layout.entries)
    {
        // The layout returns names, not colours. Both the sort and these queues keep the given
        // order, so of two colours with one name the first given gets the first entry.
        std::deque<AM_Colour*>& same = byName[entry.name];
        if (same.empty()) continue;
        AM_Colour* c = same.front();
        same.pop_front();
        // The order of the tests is the priority: a transient colour goes to standard, if there is
        // one, even when its name belongs to a group or to the defaults.
        AM_Menu::Menu* into = standard && !c->isPersistent()                ? standard
                              : entry.menu == AM_ColourMenuLayout::kDefault ? &defaults
                              : entry.menu >= 0 ? groups[static_cast<std::size_t>(entry.menu)]
                                                : &menu;
        // choose and c are captured by value because the action runs after this function has
        // returned; the colour itself must still exist then.
        into->addAction(entry.name, true, [choose, c] { choose(c); });
    }
}
