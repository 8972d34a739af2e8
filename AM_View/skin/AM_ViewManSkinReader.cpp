// The skin script reader: one statement a line builds the editor's colours, graphics,
// cursors and control tree, sets properties, binds ports and pulls in further scripts.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/skin/AM_ColourMisses.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_GraphicCursor.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"
#include "ObjectLibrary/AM_PropertyLine.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_Cursor.h"

namespace
{
using AM_Preferences::PropertyLine;

// Rows of the tokenizer's attribute table, by line kind.
enum Row : std::int32_t
{
    // The numbers are positions in the tokenizer's table and must change together with it. Rows
    // such as 3, 6 and 10 have no name here because this reader does not ask for them.
    kControlType = 0,
    kControlName = 1,
    kControlBounds = 2,
    kControlParent = 4,
    kControlLayerMask = 5,
    kGraphicName = 7,
    kGraphicPath = 8,
    kGraphicType = 9,
    kPropertyControl = 11,
    kPropertyName = 12,
    kPropertyId = 13,
    kPropertyValue = 14,
    kGrPropertyGraphic = 15,
    kGrPropertyName = 16,
    kGrPropertyId = 17,
    kGrPropertyValue = 18,
    kViewPropertyName = 19,
    kViewPropertyId = 20,
    kViewPropertyValue = 21,
    kColourName = 22,
    kColourRgba = 23,
    kColourLocation = 24,
    kColourRotation = 25,
    kElementName = 26,
    kElementParent = 27,
    kElementRgba = 28,
    kElementLocation = 29,
    kListenerControl = 30,
    kListenerPort = 31,
    kListenerListenTo = 32,
    kListenerExtPort = 33,
    kParameterControl = 34,
    kParameterPort = 35,
    kParameterModule = 36,
    kParameterName = 37,
    kParameterValueString = 38,
    kIncludeFile = 39,
    kAlternativeFile = 40,
    kAlternativeName = 41,
    kThemeName = 42,
    kDefaultType = 43,
    kDefaultProperty = 44,
    kDefaultId = 45,
    kDefaultValue = 46,
    kCursorName = 47,
    kCursorGraphic = 48,
    kCursorHotspot = 49,
    kCursorSize = 50,
    kAddStyleOf = 51,
    kStyleName = 52,
    kStylePropertyName = 53,
    kStylePropertyId = 54,
    kStylePropertyValue = 55,
    kStyleControl = 56,
    kStyleStyle = 57,
    kStyleId = 58,
};

constexpr const char* kPlaceholder = "*placeholder*";

struct StyleProperty
{
    std::string name;  // at most 31 characters
    std::string value; // at most 255 characters
    std::int32_t id = 0;
};

struct Style
{
    std::string name;
    // Kept in script order and applied in that order, so when a property is listed twice the later
    // value is set last.
    std::vector<StyleProperty> properties;
};

// Where the last lines were applied. Process-wide like the reading itself (one editor
// reads at a time, on the GUI thread): a script that lists each control's PROPERTY lines
// right after its CONTROL line then resolves every name without a tree search.
AM_ViewControl* currentControl = nullptr;
AM_ViewControl* currentParent = nullptr;

// The length counts bytes, and a shorter text is taken whole.
std::string cut(const char* text, std::size_t length) { return std::string(text, strnlen(text, length)); }

// Null on either side simply means no match, so lookUpControl() can pass neighbours that may not
// exist.
bool named(const AM_Tree* node, const char* name) { return node && name && std::strcmp(node->getName(), name) == 0; }

AM_ViewControl* asControl(AM_Tree* node) { return dynamic_cast<AM_ViewControl*>(node); }

AM_ViewControl* findControl(AM_ViewControl* start, const char* name)
{
    return start ? asControl(findGuiObjectByName(start, name)) : nullptr;
}

std::int32_t intAttribute(PropertyLine& line, std::int32_t row)
{
    std::int32_t count = 0;
    // A missing attribute and one without a number both give 0. The line's number arrays are
    // filled by getAttribute() and reused by the next call, so a value has to be taken before
    // another attribute is asked for.
    return line.getAttribute(row, count) && count > 0 ? line.integers[0] : 0;
}

// Every "*placeholder*" named after the parent, in one pass from left to right: a parent
// whose own name holds the placeholder text is written once and not expanded again.
bool replacePlaceholders(std::string& text, const char* parentName)
{
    // The search goes on in the source text, not in the output. For "x*placeholder*y" and a parent
    // "A", the match is at 1, "x" and "A" are written, from becomes 1 + 13 = 14 and the tail "y"
    // is added at the end. Without a match the text stays as it was and false tells the caller.
    const std::size_t placeholderLength = std::strlen(kPlaceholder);
    std::string out;
    std::size_t from = 0;
    bool found = false;
    for (std::size_t at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, from))
    {
        found = true;
        out.append(text, from, at - from);
        out += parentName;
        from = at + placeholderLength;
    }
    if (!found) return false;
    out.append(text, from, std::string::npos);
    text.swap(out);
    return true;
}

// The reader of one text; it lives for one parseSetupLine.
class SkinReader
{
public:
    SkinReader(AM_ViewMan& viewMan, AM_ViewControl* root, bool editable)
        : vm(viewMan), root(root), editable(editable)
    {
        // Paired with the end() in the destructor, so the memory of missing colours closes however
        // the read ends. The memory is shared with nested readers of the same view manager.
        AM_ColourMisses::begin(&vm);
    }
    ~SkinReader() { AM_ColourMisses::end(&vm); }
    // A copy would call end() a second time for a single begin().
    SkinReader(const SkinReader&) = delete;
    SkinReader& operator=(const SkinReader&) = delete;

    void read(const char* text, std::int32_t length);

private:
    void apply(PropertyLine& line);
    AM_ViewControl* lookUpControl(const char* name);
    void addStyle(PropertyLine& line);
    void addStyleProperty(PropertyLine& line);
    void applyStyle(PropertyLine& line);
    void property(PropertyLine& line);
    void parameter(PropertyLine& line);
    void control(PropertyLine& line);
    void graphicProperty(PropertyLine& line);
    void graphic(PropertyLine& line);
    void defaultValue(PropertyLine& line);
    void colour(PropertyLine& line);
    void colourElement(PropertyLine& line);
    void cursor(PropertyLine& line);
    void listener(PropertyLine& line);
    void theme(PropertyLine& line);

    // Name look-ups that cost the same however many controls and colours the script
    // made: the indexes are built at the first need, kept up as this reader adds, and
    // dropped when a line reads other scripts into the tree.
    AM_ViewControl* indexedControl(const char* name);
    AM_Colour* indexedColour(const char* name);
    void forgetIndexes();
    bool refused(const char* name) const { return name && refusedControls.count(name) != 0; }

    AM_ViewMan& vm;
    AM_ViewControl* root;
    bool editable;
    // Styles belong to one text: an included script is read by a reader of its own and neither
    // sees nor adds to these.
    std::vector<Style> styles;
    std::optional<std::unordered_map<std::string, AM_ViewControl*>> controlsByName;
    std::optional<std::unordered_map<std::string, AM_Colour*>> coloursByName;
    // Controls this script named but that were not made; what names them as parent is
    // refused with them.
    std::unordered_set<std::string> refusedControls;
    // Counts the attempts that passed the parent and depth checks, even those whose type turns out
    // to be unknown. A nested script starts its own count.
    std::int32_t controlsMade = 0;
    std::int32_t elementsMade = 0;
};

// True while `made` is below `bound`; the first time it is not, one line says so.
bool withinBound(std::int32_t made, std::int32_t bound, const char* what)
{
    // Callers pass the counter before raising it. With a bound of 4000 the values 0 to 3999 are
    // let through, 4000 writes the log line, and higher values are refused silently.
    if (made < bound) return true;
    if (made == bound)
        AM_STD::logPrintf("ERROR(AM_ViewMan::loadSetup): the script makes more than %d %s; the rest is refused.",
                          bound, what);
    return false;
}

// Nesting past this depth is refused: no skin of ours nests more than a few levels, and
// each level is a pane drawn inside another.
constexpr std::int32_t kMaxControlDepth = 64;
// Controls and gradient elements one script may make: every object registers with the
// editor's object host, which holds 100,000, and a skin of ours has some hundreds of
// controls and tens of gradient stops. Each new control looks its default colours up
// in the whole colour tree, so the stops are held lower.
constexpr std::int32_t kMaxScriptControls = 40000;
constexpr std::int32_t kMaxScriptElements = 4000;

AM_ViewControl* SkinReader::indexedControl(const char* name)
{
    if (!name) return nullptr;
    if (!controlsByName)
    {
        controlsByName.emplace();
        // The walk uses its own stack, so a deep tree costs no call depth. Root is never null
        // here, because parseSetupLine() makes one before it creates the reader.
        std::vector<AM_ViewControl*> pending{root};
        while (!pending.empty())
        {
            AM_ViewControl* c = pending.back();
            pending.pop_back();
            // emplace() keeps an entry that already exists, so of several controls with one name
            // the first one visited is found. Children are pushed in order and taken from the
            // back, which means the last sibling is visited first.
            controlsByName->emplace(c->getName(), c);
            for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
                pending.push_back(child);
        }
    }
    const auto found = controlsByName->find(name);
    return found == controlsByName->end() ? nullptr : found->second;
}

AM_Colour* SkinReader::indexedColour(const char* name)
{
    if (!name) return nullptr;
    if (!coloursByName)
    {
        coloursByName.emplace();
        std::vector<AM_Tree*> pending;
        // The walk starts at the colour that a look-up without a name returns and covers siblings
        // and children, so gradient elements are indexed as well as top-level colours.
        if (AM_Colour* first = vm.findColour(nullptr)) pending.push_back(first);
        while (!pending.empty())
        {
            AM_Tree* t = pending.back();
            pending.pop_back();
            // The sibling is pushed before the child, so the child's whole branch comes first and
            // the index favours the earliest colour in tree order. Nodes that are not colours are
            // walked through but not indexed.
            if (t->getNext()) pending.push_back(t->getNext());
            if (t->getFirstChild()) pending.push_back(t->getFirstChild());
            if (auto* c = dynamic_cast<AM_Colour*>(t)) coloursByName->emplace(c->getName(), c);
        }
    }
    const auto found = coloursByName->find(name);
    return found == coloursByName->end() ? nullptr : found->second;
}

void SkinReader::forgetIndexes()
{
    // Another script has been at the tree, so the indexes may lack what it added. The next look-up
    // builds them again from the tree as it then is. The refused names are kept.
    controlsByName.reset();
    coloursByName.reset();
    AM_ColourMisses::forget(&vm);
}

void SkinReader::read(const char* text, std::int32_t length)
{
    // Each read starts at the root. As the two pointers are shared by nested reads, a script that
    // was included leaves its own last control current for the lines that follow in the outer
    // script.
    currentControl = root;
    currentParent = root;
    PropertyLine line;
    std::int32_t position = 0;
    while (position < length)
    {
        line.reset();
        const std::int32_t before = position;
        // The tokenizer moves position itself, past the line it has read.
        line.tokenize(position, text, length);
        // The tokenizer always moves on; a guard against a reader that would not.
        if (position <= before) position = before + 1;
        const char* keyword = line.token(0);
        if (!keyword || !keyword[0]) continue;
        // Lines that start with a dot are not skin statements: their tokens are broadcast as they
        // are. The array is local, so a receiver must copy what it wants to keep.
        if (keyword[0] == '.')
        {
            const char* tokens[PropertyLine::kMaxTokens];
            const std::int32_t count = line.tokenCount();
            for (std::int32_t i = 0; i < count; ++i)
                tokens[i] = line.token(i);
            vm.broadcastDotLine(tokens, count);
            continue;
        }
        const auto first = static_cast<unsigned char>(keyword[0]);
        // Skips lines that do not start with a letter or one of the few signs above '@' in ASCII:
        // digits, '#' and '/' lie below it. Bytes from 0x80 up are skipped too, which includes the
        // first byte of a UTF-8 byte order mark.
        if (first > '@' && first < 0x80) apply(line);
    }
}

void SkinReader::apply(PropertyLine& line)
{
    // Keywords are matched exactly, with case, and an unknown one is passed over without a log
    // line.
    const std::string keyword = line.token(0);
    std::int32_t count = 0;
    if (keyword == "ADD_STYLE")
        addStyle(line);
    else if (keyword == "S_PROPERTY")
        addStyleProperty(line);
    else if (keyword == "STYLE")
        applyStyle(line);
    else if (keyword == "PROPERTY")
        property(line);
    else if (keyword == "PARAMETER")
        parameter(line);
    else if (keyword == "CONTROL")
        control(line);
    else if (keyword == "GR_PROPERTY")
        graphicProperty(line);
    else if (keyword == "GRAPHIC")
        graphic(line);
    else if (keyword == "DEFAULT")
        defaultValue(line);
    else if (keyword == "V_PROPERTY")
        vm.setViewProperty(line.getAttribute(kViewPropertyName, count), intAttribute(line, kViewPropertyId),
                           line.getAttribute(kViewPropertyValue, count));
    else if (keyword == "COLOUR")
        colour(line);
    else if (keyword == "CURSOR")
        cursor(line);
    else if (keyword == "COL_ELEMENT")
        colourElement(line);
    else if (keyword == "LISTENER")
        listener(line);
    else if (keyword == "INCLUDE")
    {
        if (const char* file = line.getAttribute(kIncludeFile, count))
        {
            vm.noteSkinReference(editable, std::string("\n\nINCLUDE filename='") + file + "'");
            // The included script is read to its end before the next line of this one, so later
            // lines can name the controls and colours it made.
            vm.loadSkin(AM_STD::utf8ToWString(file));
            forgetIndexes();
        }
    }
    else if (keyword == "ALTERNATIVE")
    {
        const char* file = line.getAttribute(kAlternativeFile, count);
        const char* name = line.getAttribute(kAlternativeName, count);
        if (file && name)
        {
            vm.noteSkinReference(editable, std::string("\n\nALTERNATIVE filename='") + file + "' name='" + name + "'");
            // This just registers the theme; nothing is loaded yet. Index 0 marks a declared
            // theme, whose path theme() will resolve inside the scripts folder.
            vm.addTheme(AM_STD::utf8ToWString(file), name, 0, false);
            forgetIndexes();
        }
    }
    else if (keyword == "THEME")
    {
        if (const char* name = line.getAttribute(kThemeName, count))
            vm.noteSkinReference(editable, std::string("\n\nTHEME name='") + name + "'");
        theme(line);
        forgetIndexes();
    }
}

AM_ViewControl* SkinReader::lookUpControl(const char* name)
{
    AM_ViewControl* found = nullptr;
    // Scripts tend to stay near the last control, so it, its first child and its next sibling are
    // tried before the index.
    if (named(currentControl, name))
        found = currentControl;
    else if (AM_ViewControl* child = currentControl ? currentControl->firstChildControl() : nullptr; named(child, name))
        found = child;
    else if (AM_ViewControl* next = currentControl ? currentControl->nextControl() : nullptr; named(next, name))
        found = next;
    else if (refused(name))
        return nullptr;
    else
        found = indexedControl(name);
    if (!found) return nullptr;
    // A successful look-up makes its result the current control, which shortens the next one. A
    // failed look-up leaves the current control as it was.
    currentControl = found;
    currentParent = found;
    while (currentParent && !currentParent->isContainer() && currentParent->parentControl())
        currentParent = currentParent->parentControl();
    return found;
}

void SkinReader::addStyle(PropertyLine& line)
{
    std::int32_t count = 0;
    // A repeated name gets an entry of its own. The position in this list is what the id of a
    // STYLE line refers to, so entries must not be reordered or merged.
    if (const char* of = line.getAttribute(kAddStyleOf, count)) styles.push_back({cut(of, 31), {}});
}

void SkinReader::addStyleProperty(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* styleName = line.getAttribute(kStyleName, count);
    const char* name = line.getAttribute(kStylePropertyName, count);
    const char* value = line.getAttribute(kStylePropertyValue, count);
    if (!styleName || !name || !value || styles.empty()) return;
    // The newest style is tried first, since its properties usually follow it directly; with
    // repeated names this also picks the latest one. Otherwise the first style of that name takes
    // the property.
    Style* style = styles.back().name == styleName ? &styles.back() : nullptr;
    if (!style)
    {
        const auto found = std::find_if(styles.begin(), styles.end(), [&](const Style& s) { return s.name == styleName; });
        if (found == styles.end()) return;
        style = &*found;
    }
    style->properties.push_back({cut(name, 31), cut(value, 255), intAttribute(line, kStylePropertyId)});
}

void SkinReader::applyStyle(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* controlName = line.getAttribute(kStyleControl, count);
    if (!controlName) return;
    AM_ViewControl* target = lookUpControl(controlName);
    const char* styleName = line.getAttribute(kStyleStyle, count);
    if (!target || !styleName) return;
    const std::int32_t id = intAttribute(line, kStyleId);
    const Style* style = nullptr;
    // The id is a hint that counts when the name at that position agrees. With three styles, id 2
    // is taken directly if styles[2] has the name, while id 5 falls back to the first style with
    // that name. A line without an id tries position 0.
    if (id >= 0 && static_cast<std::size_t>(id) < styles.size() && styles[static_cast<std::size_t>(id)].name == styleName)
        style = &styles[static_cast<std::size_t>(id)];
    else
        for (const Style& s : styles)
            if (s.name == styleName)
            {
                style = &s;
                break;
            }
    if (!style) return;
    for (const StyleProperty& p : style->properties)
        target->setProperty(p.name.c_str(), p.id, p.value.c_str());
}

void SkinReader::property(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* controlName = line.getAttribute(kPropertyControl, count);
    if (!controlName) return;
    if (AM_ViewControl* target = lookUpControl(controlName))
        target->setProperty(line.getAttribute(kPropertyName, count), intAttribute(line, kPropertyId),
                            line.getAttribute(kPropertyValue, count));
}

void SkinReader::parameter(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* controlName = line.getAttribute(kParameterControl, count);
    const char* port = line.getAttribute(kParameterPort, count);
    const char* module = line.getAttribute(kParameterModule, count);
    const char* name = line.getAttribute(kParameterName, count);
    if (!controlName || !port || !module || !name) return;
    // Unlike PROPERTY, this does not make the target the current control, so the place in the tree
    // stays where the CONTROL and PROPERTY lines left it.
    AM_ViewControl* target = named(currentControl, controlName) ? currentControl : indexedControl(controlName);
    if (!target) return;
    const char* converter = line.getAttribute(kParameterValueString, count);
    // "generic" is the script's word for no converter and is passed on as null, the same as
    // leaving the attribute out.
    if (converter && std::strcmp(converter, "generic") == 0) converter = nullptr;
    target->connectParameter(port, module, name, converter);
}

void SkinReader::control(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* type = line.getAttribute(kControlType, count);
    if (!type) return;
    const char* name = line.getAttribute(kControlName, count);
    const char* parentName = line.getAttribute(kControlParent, count);
    // A control inside one that was refused goes with it: placed anywhere else it would
    // show where the skin never put it. The refusal of the outermost was logged.
    if (refused(parentName))
    {
        // Recording the name carries the refusal down the branch: if P was refused, C inside P is
        // entered here, and a later D inside C is refused in turn.
        if (name) refusedControls.insert(name);
        return;
    }
    AM_ViewControl* parent = nullptr;
    if (parentName)
    {
        // The current control and its ancestors are tried first, so when a parent name occurs more
        // than once the enclosing control wins over one elsewhere in the tree.
        for (AM_ViewControl* c = currentControl; c && !parent; c = c->parentControl())
            if (named(c, parentName)) parent = c;
        if (!parent) parent = indexedControl(parentName);
        if (parent && parent->getViewMan() != &vm)
            AM_STD::logPrintf("NOT SAME VIEWMAN - newParent->getViewMan() != this");
    }
    // Logs the reason and records the name, so that controls inside this one are dropped and its
    // PROPERTY lines do not reach another control.
    auto refuse = [&](const char* why)
    {
        AM_STD::logPrintf("ERROR(AM_ViewMan::loadSetup): control '%s' (%s) is refused, with what it holds: %s",
                          name ? name : "", type, why);
        if (name) refusedControls.insert(name);
    };
    if (parentName && !parent)
    {
        refuse((std::string("its parent '") + parentName + "' is missing").c_str());
        return;
    }
    // A named parent that was not found has been refused above, so just a line without a parent
    // attribute gets here; its control goes to the root.
    if (!parent)
    {
        AM_STD::logPrintf("CONSISTENCY ERROR: Control %s wants parent %s, but couldn't find it", name ? name : "",
                          "(null)");
        parent = root;
    }
    // Depth is measured from the skin's root, which may itself sit inside the editor's own pane.
    // With the root at depth 1, a parent at depth 64 gives 63 and is accepted; one at 65 gives 64
    // and is refused.
    if (parent->depth() - root->depth() >= kMaxControlDepth)
    {
        refuse("it nests too deep");
        return;
    }
    // Checked after the parent and depth tests, so controls refused there use up none of the
    // allowance. withinBound() does the logging, and the name is recorded here without another
    // line.
    if (!withinBound(controlsMade++, kMaxScriptControls, "controls"))
    {
        if (name) refusedControls.insert(name);
        return;
    }

    AM_Rect bounds;
    const bool hasBounds = line.getAttribute(kControlBounds, count) != nullptr;
    // The four numbers are copied at once, because reading the layer mask below reuses the line's
    // arrays. Without bounds, createControl() gets null.
    if (hasBounds) bounds = {line.floats[0], line.floats[1], line.floats[2], line.floats[3]};
    AM_ViewControl* made = vm.createControl(type, hasBounds ? &bounds : nullptr);
    if (!made)
    {
        refuse("its type is not known");
        return;
    }
    // Controls from an editable text go into edit mode; for others that flag is cleared
    // explicitly, in case the control was created with it.
    if (editable)
        made->setFlags(made->getFlags() | AM_ViewControl::kEditMode);
    else
    {
        made->setEditFlags(false, true, false);
        made->setFlags(made->getFlags() & ~AM_ViewControl::kEditMode);
    }
    // The name has to be in place before the control is entered in the index further down, which
    // files it under getName().
    if (name) made->setName(name);
    std::uint32_t mask = 0xFFFFFFFFu;
    // No mask attribute means every layer. An attribute that is there but holds no hex number
    // gives 0, which is no layer at all.
    if (line.getAttribute(kControlLayerMask, count)) mask = count > 0 ? line.hexValues[0] : 0u;

    parent->addChildControl(made, mask, true);
    // A pane reads "every layer" from code as its shown layer; a skin line means it.
    made->setLayerMask(mask);
    // An index that has not been built yet needs no entry: the first look-up will meet the control
    // in the tree.
    if (controlsByName) controlsByName->emplace(made->getName(), made);
    // A name refused earlier becomes usable again once a control with that name exists; otherwise
    // its later property lines and children would still be turned away.
    if (name) refusedControls.erase(name);
    currentControl = made;
    if (parent->isContainer()) currentParent = parent;
}

void SkinReader::graphicProperty(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* graphicName = line.getAttribute(kGrPropertyGraphic, count);
    if (!graphicName) return;
    if (AM_Graphic* g = vm.findGraphic(graphicName))
        g->readProperty(line.getAttribute(kGrPropertyName, count), intAttribute(line, kGrPropertyId),
                        line.getAttribute(kGrPropertyValue, count));
}

void SkinReader::graphic(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* type = line.getAttribute(kGraphicType, count);
    if (!type) return;
    const char* name = line.getAttribute(kGraphicName, count);
    // An existing graphic of that name is reused, and then just its edit flags change below. The
    // type is needed when a new one has to be made.
    AM_Graphic* g = name ? vm.loadGraphic(name, vm.getThemeIndex()) : nullptr;
    if (!g)
    {
        // Bitmaps and vector files are made when something first asks for them by name.
        if (std::strcmp(type, "png") == 0 || std::strcmp(type, "scalable vector graphic") == 0) return;
        if (std::strcmp(type, "stack") == 0)
            g = new AM_View_StackGraphic(&vm, vm.getThemeIndex());
        else
            g = AM_Shape::createByType(type, &vm, vm.getThemeIndex());
        // An unknown type ends the line quietly, before anything has been registered with the view
        // manager.
        if (!g) return;
        if (name) g->setName(name);
        vm.addGraphic(g);
        g->setPath(intAttribute(line, kGraphicPath));
    }
    // Applies to reused graphics too, so an editable text that names a graphic from an earlier
    // script takes it into the skin being edited.
    if (editable)
        g->setEditFlags(true, false, false);
    else
        g->setEditFlags(false, true, false);
}

void SkinReader::defaultValue(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* type = line.getAttribute(kDefaultType, count);
    const char* property = line.getAttribute(kDefaultProperty, count);
    const char* value = line.getAttribute(kDefaultValue, count);
    // The three tests stand apart from the return below so that a line lacking several attributes
    // reports all of them.
    if (!type) AM_STD::logPrintf("type NULL");
    if (!property) AM_STD::logPrintf("property NULL");
    if (!value) AM_STD::logPrintf("value NULL");
    if (!type || !property || !value) return;
    vm.setPreference(type, property, value, intAttribute(line, kDefaultId), 2, false);
}

void SkinReader::colour(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* name = line.getAttribute(kColourName, count);
    const std::uint32_t rgba = line.getAttribute(kColourRgba, count) && count > 0 ? line.hexValues[0] : 0u;
    // A fully transparent black cannot be defined by a line: rgba 0 means "no value".
    if (!name || rgba == 0) return;
    AM_Colour* c = indexedColour(name);
    if (c)
    {
        // A colour defined again is changed in place, so whatever already holds a pointer to it
        // keeps a valid one.
        c->setRGBA32(rgba);
        // An editable text that defines the colour again makes it part of the skin being
        // edited, as graphics become: the skin writer then keeps it.
        if (editable) c->setEditFlags(true, false, false);
    }
    else
    {
        c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        if (!editable) c->setEditFlags(true, true, false);
        // The indexedColour() call above has built the index, so it can be used without a test.
        coloursByName->emplace(c->getName(), c);
        AM_ColourMisses::forget(&vm);
    }
    // A missing location leaves the old value, whereas a missing rotation sets it to 0. Repeating
    // a colour without its rotation therefore resets it.
    if (line.getAttribute(kColourLocation, count) && count > 0) c->setLocation(line.floats[0]);
    c->setRotation(intAttribute(line, kColourRotation));
}

void SkinReader::colourElement(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* parentName = line.getAttribute(kElementParent, count);
    // The gradient has to be defined before its elements; an element line that comes earlier is
    // dropped. A missing parent name also gives null here.
    AM_Colour* gradient = indexedColour(parentName);
    if (!gradient) return;
    const char* name = line.getAttribute(kElementName, count);
    const std::uint32_t rgba = line.getAttribute(kElementRgba, count) && count > 0 ? line.hexValues[0] : 0u;
    AM_Colour* element = nullptr;
    if (name && rgba != 0)
    {
        // The name is searched in the whole colour tree, so an existing colour is changed where it
        // hangs and is not moved into this gradient.
        element = indexedColour(name);
        if (element)
            element->setRGBA32(rgba);
        else
        {
            // Just newly made elements count against the bound; giving an existing one a new value
            // is free.
            if (!withinBound(elementsMade++, kMaxScriptElements, "gradient elements")) return;
            element = new AM_Colour(&vm, name, rgba);
            gradient->add(element);
            if (!editable) element->setEditFlags(true, true, false);
            coloursByName->emplace(element->getName(), element);
            AM_ColourMisses::forget(&vm);
        }
    }
    if (element && line.getAttribute(kElementLocation, count) && count > 0) element->setLocation(line.floats[0]);
}

void SkinReader::cursor(PropertyLine& line)
{
    std::int32_t count = 0;
    if (!line.getAttribute(kCursorHotspot, count)) return;
    // Both numbers are taken now because the size attribute below fills the same array. The
    // hotspot is required, and a line without one makes no cursor.
    const float hotX = line.floats[0];
    const float hotY = line.floats[1];
    // Without a size attribute the cursor gets the size's default state; the third field is set to
    // true when the script gave one.
    AM_CursorSize size;
    if (line.getAttribute(kCursorSize, count))
        size = {line.floats[0], line.floats[1], true};
    const char* name = line.getAttribute(kCursorName, count);
    // A cursor without a graphic is allowed: it keeps its name and shows no picture.
    const AM_CursorGraphic* picture = nullptr;
    if (AM_Graphic* graphic = vm.findGraphic(line.getAttribute(kCursorGraphic, count)))
        picture = vm.getRuntime().keepCursorSource(*graphic);
    vm.addCursor(new AM_Cursor(name ? name : "", picture, hotX, hotY, size));
}

void SkinReader::listener(PropertyLine& line)
{
    std::int32_t count = 0;
    // Both controls must exist by now, so a LISTENER line belongs after the CONTROL lines of both.
    // The tree is searched from the root here, and the current control stays unchanged.
    AM_ViewControl* listening = findControl(root, line.getAttribute(kListenerControl, count));
    AM_ViewControl* watched = findControl(root, line.getAttribute(kListenerListenTo, count));
    if (!listening || !watched) return;
    const char* portName = line.getAttribute(kListenerPort, count);
    // A missing or unknown port name leaves a negative index, and nothing is connected then.
    const std::int32_t index = portName ? listening->findListenerPort(portName) : -1;
    AM_ParameterPort* port = watched->findPort(line.getAttribute(kListenerExtPort, count));
    if (index >= 0 && port) listening->setListenerPort(index, port);
}

void SkinReader::theme(PropertyLine& line)
{
    std::int32_t count = 0;
    const char* name = line.getAttribute(kThemeName, count);
    if (!name) return;
    const AM_ViewMan::Theme* found = vm.findTheme(name);
    if (!found)
    {
        AM_STD::logPrintf("Script doesn't exist, can't load Theme");
        return;
    }
    const AM_ViewMan::Theme theme = *found; // the load may add themes
    // Set before loading, because graphic() gives the current theme index to the graphics it looks
    // up or makes.
    vm.setThemeIndex(theme.index);
    // A theme with a nonzero index has a complete path and is loaded directly; index 0 goes
    // through loadSkin(), which looks in the scripts folder.
    if (theme.index != 0)
        vm.loadSetup(theme.path, 0, nullptr);
    else
        vm.loadSkin(theme.path);
}
} // namespace

// Before a skin root exists, the first top-level control stands in for it; null means there is
// neither.
AM_ViewControl* AM_ViewMan::getSkinRoot() const { return skinRoot ? skinRoot : rootControl; }

void AM_ViewMan::parseSetupLine(const char* text, std::int32_t length, bool editable)
{
    if (!text || length <= 0) return;
    // clearSetup() also creates a root, which is what lets the reader use its root without a test.
    if (!getSkinRoot()) clearSetup();
    SkinReader reader(*this, getSkinRoot(), editable);
    reader.read(text, length);
}

void AM_ViewMan::broadcastDotLine(const char* const* tokens, std::int32_t count)
{
    notifyBoss(kMsgToAll, kMsg_DotLine, count, const_cast<char**>(tokens));
}

void AM_ViewMan::setViewProperty(const char* name, std::int32_t id, const char* value)
{
    (void)id;
    if (!name) return;
    if (std::strcmp(name, "ObjectInstance") == 0)
    {
        std::int32_t next = 0;
        // A missing or unreadable value sets the counter to 0 rather than leaving it as it was.
        if (!value || AM_STD::SScanf(value, "%d", &next) != 1) next = 0;
        objectCounter = next;
    }
    else if (std::strcmp(name, "Author") == 0)
        setAuthor(value ? value : "");
    else if (std::strcmp(name, "Preference") == 0 && value)
    {
        // group:key:value, where "\:" is a colon of the text.
        std::vector<std::string> parts(1);
        for (const char* p = value; *p; ++p)
            if (*p == ':' && (p == value || p[-1] != '\\'))
                parts.emplace_back();
            else
                parts.back() += *p;
        // An empty part still counts, so ":k:v" is accepted as three parts, while "k:v" is logged
        // and ignored.
        if (parts.size() != 3)
        {
            AM_STD::logPrintf("Detected strange number of strings for prefs property '%s'", value);
            return;
        }
        setPreference(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), 0, parts[0] == "AudioPrefs" ? 3 : 0,
                      false);
    }
}

void AM_ViewMan::loadSetup(const std::wstring& givenPath, std::int32_t editable, AM_ViewControl* placeholderParent)
{
    overlaysSuspended = 0;
    std::wstring path = givenPath;
    // An empty path together with -1 asks for the main skin, which is then read as editable.
    if (path.empty() && editable == -1)
    {
        const std::optional<std::wstring> mainSkin = getPath(6);
        if (!mainSkin)
        {
            AM_STD::logPrintf("ERROR(AM_ViewMan::loadSetup): view setup path invalid.");
            showErrorMessage("Installation Issue: No GUI resources", true);
            return;
        }
        path = *mainSkin;
        editable = 1;
    }
    const std::string narrow = AM_STD::wideToUtf8(path);
    AM_STD::logPrintf("LOADING %s", narrow.c_str());

    // A script that includes itself, directly or through others, would be read until the
    // stack overflows; one being read is refused, and nesting stops at a fixed depth.
    std::error_code error;
    // The canonical form makes different spellings of one file compare equal, for example "a/../b"
    // and "b". It also works for a file that does not exist; on an error the path is compared as
    // it was given.
    std::filesystem::path key = std::filesystem::weakly_canonical(std::filesystem::path(narrow), error);
    if (error) key = std::filesystem::path(narrow);
    const std::wstring keyText = AM_STD::utf8ToWString(key.string());
    if (std::find(scriptsBeingRead.begin(), scriptsBeingRead.end(), keyText) != scriptsBeingRead.end())
    {
        AM_STD::logPrintf("ERROR(AM_ViewMan::loadSetup): '%s' is already being read; the nested load is refused.",
                          narrow.c_str());
        return;
    }
    // This script is not on the list yet, so the size counts the scripts around it. With a limit
    // of 8, sizes 0 to 7 pass and at most 8 are open at once.
    if (static_cast<std::int32_t>(scriptsBeingRead.size()) >= kMaxScriptNesting)
    {
        AM_STD::logPrintf("ERROR(AM_ViewMan::loadSetup): scripts nest deeper than %d; '%s' is not read.",
                          kMaxScriptNesting, narrow.c_str());
        return;
    }

    if (!getSkinRoot()) clearSetup();
    currentControl = getSkinRoot();
    currentParent = getSkinRoot();
    // The skin is saved where it was read. A script that it pulls in (INCLUDE, THEME) is
    // not that place, except from the default theme file, which only names the skin.
    if (!placeholderParent && (scriptsBeingRead.empty() || readingDefaultThemeFile())) currentSetupPath = path;

    std::string text;
    std::string reason;
    // A failed read is logged with its reason, but it is the test for empty text below that ends
    // the load, so an empty file is treated alike.
    if (!AM_RegularFile::read(std::filesystem::path(narrow), AM_RegularFile::kSkinScriptBound, text, reason))
        AM_STD::logPrintf("ERROR(AM_ViewMan::loadSetup): can't read '%s': %s", narrow.c_str(), reason.c_str());
    if (text.empty())
    {
        AM_STD::logPrintf("ALERT Installation Issue: No GUI resources");
        showErrorMessage("Installation Issue: No GUI resources", true);
        return;
    }
    if (placeholderParent)
    {
        // A script loaded for a parent must mention the placeholder; otherwise its controls would
        // not be tied to that parent, and nothing is read.
        if (!replacePlaceholders(text, placeholderParent->getName()))
        {
            AM_STD::logPrintf("'*placeholder*' not found but parent set in loadSetup!");
            return;
        }
    }
    else
        lastScriptPath = path;

    // Entered after the last early return and removed right after parsing, so the list stays
    // balanced. During the parse it serves the check for repeated loads, readingDefaultThemeFile()
    // and noteSkinReference().
    scriptsBeingRead.push_back(keyText);
    parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), editable != 0);
    scriptsBeingRead.pop_back();
    // The root is asked for again, since reading a script may have changed it.
    if (AM_ViewControl* root = getSkinRoot()) root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
}

void AM_ViewMan::loadSetupText(const char* text, bool editable, AM_ViewControl* placeholderParent)
{
    if (!text) return;
    std::string copy(text);
    if (placeholderParent && !replacePlaceholders(copy, placeholderParent->getName()))
    {
        AM_STD::logPrintf("'*placeholder*' not found but parent set in loadSetup!");
        return;
    }
    // Text from memory has no path, so it is not entered among the scripts being read and leaves
    // the recorded skin paths alone.
    parseSetupLine(copy.c_str(), static_cast<std::int32_t>(copy.size()), editable);
}

void AM_ViewMan::injectSetup(bool editable, AM_ViewControl* placeholderParent)
{
    const std::optional<std::wstring> inject = getPath(9);
    if (!inject)
    {
        AM_STD::logPrintf("ERROR(AM_ViewMan::injectSetup): could not load inject file.");
        return;
    }
    loadSetup(*inject, editable ? 1 : 0, placeholderParent);
}

void AM_ViewMan::loadSkin(const std::wstring& fileName)
{
    AM_STD::logPrintf("filename %s", AM_STD::wideToUtf8(fileName).c_str());
    const auto inScripts = [this](const std::wstring& name)
    {
        const std::optional<std::wstring> scripts = getPath(3);
        // Joining follows the rules of filesystem paths: an absolute name replaces the folder
        // instead of being added to it. If the scripts folder is not known, the name is used as
        // given.
        return scripts ? (AM_STD::pathOfWide(*scripts) / AM_STD::pathOfWide(name)).wstring() : name;
    };
    std::wstring path;
    if (fileName == L"default")
    {
        // A scanned theme's path is whole; a declared one's lies in the scripts folder.
        std::wstring chosen;
        // The index has to be set before the load, for the graphics that are made during it.
        themeIndex = getDefaultSkin(chosen);
        path = themeIndex != 0 ? chosen : inScripts(chosen);
    }
    else
        path = inScripts(fileName);
    AM_STD::logPrintf("loadSetup %s", AM_STD::wideToUtf8(path).c_str());
    loadSetup(path, 0, nullptr);
}

void AM_ViewMan::addTheme(const std::wstring& path, const char* name, std::int32_t index, bool hasEditorSetup)
{
    // Declaring a theme twice (two scripts, or a scan after a declaration) keeps one entry.
    for (const Theme& t : themes)
        if (std::filesystem::path(t.path) == std::filesystem::path(path)) return;
    themes.push_back({name ? name : "", path, index, hasEditorSetup});
}

const AM_ViewMan::Theme* AM_ViewMan::findTheme(const char* name) const
{
    if (!name) return nullptr;
    const auto found = std::find_if(themes.begin(), themes.end(), [name](const Theme& t) { return t.name == name; });
    // The pointer leads into the theme list and becomes invalid when a theme is added; theme()
    // copies the entry for that reason.
    return found == themes.end() ? nullptr : &*found;
}

AM_ViewControl* AM_ViewMan::createEditRootPane(const AM_Rect& rect)
{
    // Repeated calls return the pane made first and ignore the new rectangle.
    if (editRootPane) return editRootPane;
    auto* pane = new AM_View_Pane(this, rect);
    pane->setName("editRootControl");
    // The pane only holds: it paints nothing of its own.
    for (std::int32_t slot = 0; slot < pane->getNumColours(); ++slot)
        pane->setColour(nullptr, slot);
    for (std::int32_t slot = 0; slot < pane->getNumGraphics(); ++slot)
        pane->setGraphic(nullptr, slot);
    editRootPane = pane;
    if (!rootControl)
        addControl(pane, 0);
    else
    {
        // Top-level controls made before it become its following siblings.
        AM_ViewControl* rest = rootControl;
        rootControl = nullptr;
        addControl(pane, 0);
        pane->appendSibling(rest);
    }
    return pane;
}

bool AM_ViewMan::readingDefaultThemeFile() const
{
    // True while the default theme file is the one script open; inside a script that it pulls in
    // the answer is false. The file name alone is compared, not the folder.
    return scriptsBeingRead.size() == 1 &&
           std::filesystem::path(scriptsBeingRead.front()).filename() == std::filesystem::path(getDefaultThemeFileName());
}

void AM_ViewMan::noteSkinReference(bool editable, std::string line)
{
    // Keeps references from the top level: a script file read directly, or text from memory with
    // no script open. References inside nested scripts are left out, because the outer reference
    // already brings them in.
    if (editable && scriptsBeingRead.size() <= 1 && !readingDefaultThemeFile())
        skinReferenceLines.push_back(std::move(line));
}

void AM_ViewMan::clearSetup()
{
    panelChanged();
    skinReferenceLines.clear();
    AM_ViewControl* old = skinRoot;
    AM_Rect frame{0.0f, 0.0f, AM_RootView::typeRecord.defaultWidth, AM_RootView::typeRecord.defaultHeight};
    // The editor's own pane holds the skin root as its first child once it exists.
    AM_ViewControl* holder = old ? old->parentControl() : editRootPane;
    // The new root keeps the old root's size; without an old one it takes the editor pane's size,
    // and without that the type's default.
    if (!old && editRootPane) frame = {0.0f, 0.0f, editRootPane->getBounds().width, editRootPane->getBounds().height};
    if (old)
    {
        frame = {0.0f, 0.0f, old->getBounds().width, old->getBounds().height};
        // The next sibling becomes the first top-level control, and must be read before unlink()
        // cuts the old root out of the chain.
        if (old == rootControl)
        {
            // Top-level controls hang off the root as its siblings; they stay top-level.
            rootControl = old->nextControl();
            old->unlink();
        }
        else
            old->unlink();
        // The selection may lie inside the tree about to be deleted, so it is dropped first, as is
        // the pointer to the root.
        if (selection) selection = nullptr;
        skinRoot = nullptr;
        delete old;
        // Cleared after the deletion so that no look-up can return a control that is gone.
        clearLookupCaches();
    }
    auto* fresh = new AM_RootView(this, frame);
    fresh->setName("root");
    if (holder)
    {
        holder->addChildControl(fresh, 0xFFFFFFFFu, false);
        // In every layer of its holder, whichever one is shown now.
        fresh->setLayerMask(0xFFFFFFFFu);
        // addChildControl() may place the root behind other children, so it is moved to the front
        // here, where its holder keeps it.
        if (AM_Tree* first = holder->getFirstChild(); first && first != fresh) fresh->insertBefore(first);
    }
    else
    {
        // The remaining top-level controls are set aside so that addControl() installs the new
        // root as the first one; they are then hung behind it.
        AM_ViewControl* rest = rootControl;
        rootControl = nullptr;
        addControl(fresh, 0);
        if (rest) fresh->appendSibling(rest);
    }
    skinRoot = fresh;
    fresh->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    updateTimerChain();
    updateDisplayChain();
}
