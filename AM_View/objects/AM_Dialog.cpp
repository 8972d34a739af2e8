/*
 * Reads a dialog description from JSON into a tree of controls and computes a frame for the dialog
 * and its controls. Reading goes from createElement through readDialog to readControls and
 * readControl, which call each other down the tree and mix in overrides and translated texts.
 * Layout starts at layoutDescription: one pass measures everything that is not a stack, a second
 * measures the stacks, then the frames are handed out from the root downwards. The delegate
 * supplies text sizes, the available area and default metrics. Faulty input is mostly logged and
 * then skipped or replaced by a default, so callers get a usable description rather than an error.
 */
#include "AM_View/objects/AM_Dialog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <utf8proc.h>

#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_Dialog
{
namespace
{

using json = nlohmann::json;

constexpr const char* kTypeNames[] = {"Unknown", "Alert", "Dialog"};
// The position of a name is the numeric value of its ControlType, since readControls casts the
// index to the enum and controlTypeName goes the other way; "HStack" is 8. The other two tables
// are tied to their enums in the same way.
constexpr const char* kControlTypeNames[] = {
    "Unknown",        "Label",  "Button", "CheckBox", "TextInput", "MultilineTextInput",
    "ScrollableText", "VStack", "HStack", "Spacer",   "Fixed"};
constexpr const char* kAlignmentNames[] = {"None", "Center", "Leading", "Trailing"};

// The match is exact and case-sensitive, so "hstack" finds nothing.
template <std::size_t N>
std::optional<std::int32_t> indexOfName(const char* const (&names)[N], const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<std::int32_t>(i);
    return std::nullopt;
}

// A missing key and a value of another type look the same to the caller; no conversion is tried.
std::optional<std::string> stringOf(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> boolOf(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// A JSON integer (signed or unsigned) that fits 32 bits; anything else counts as absent.
std::optional<std::int32_t> intOf(const json& value)
{
    // Unsigned numbers have to be tested first, because the library's is_number_integer is true
    // for them too and a huge one would wrap in the signed read. 3000000000 exceeds 2147483647 and
    // counts as absent.
    if (value.is_number_unsigned())
    {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT32_MAX))
            return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    if (value.is_number_integer())
    {
        const auto v = value.get<std::int64_t>();
        if (v < INT32_MIN || v > INT32_MAX)
            return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    return std::nullopt;
}

std::optional<std::int32_t> intOf(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    return intOf(*it);
}

// A single object under "Controls" is accepted as a list of one, so a container with one child
// needs no array.
std::vector<json> listOf(const json& object)
{
    const auto it = object.find("Controls");
    if (it == object.end())
        return {};
    if (it->is_array())
        return std::vector<json>(it->begin(), it->end());
    if (it->is_object())
        return {*it};
    return {};
}

// The key is the tag and the suffix joined without a separator: tag "gain" with suffix "Value"
// looks up "gainValue". A control without a tag cannot be overridden. The result points into the
// map and is valid as long as that entry is.
const std::string* findOverride(const Overrides& overrides, const std::optional<std::string>& tag,
                                const char* suffix)
{
    if (!tag)
        return nullptr;
    const auto it = overrides.find(*tag + suffix);
    return it == overrides.end() ? nullptr : &it->second;
}

// The standard decimal conversion's rules (leading space, sign, digits, rest ignored), with
// its two failures as texts instead of exceptions.
std::optional<std::int32_t> toInt32(const std::string& text, const char*& error)
{
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // A sign has to be followed directly by a digit, so "-" or "+ 5" is refused here, while "
    // 12px" passes and yields 12.
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
    {
        error = "invalid stoi argument";
        return std::nullopt;
    }
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long long v = std::strtoll(p, nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    {
        error = "stoi argument out of range";
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

// The pointer refers to the optional's own string and must not outlive it.
const char* textOr(const std::optional<std::string>& text)
{
    return text ? text->c_str() : "";
}

// Reports missing or misplaced keys but drops no control. The one repair is a button that has text
// and no action: it takes its text as the action, so "OK" then acts as "OK".
void checkControl(Control& c)
{
    switch (c.type)
    {
    case ControlType::Label:
        if (!c.text)
            AM_STD::logPrintf("ERROR(dialog): Label requries name.");
        break;
    case ControlType::Button:
        if (!c.action && c.text)
        {
            c.action = c.text;
            AM_STD::logPrintf("NOTE(dialog): Button '%s' has no action. Will use name as action.",
                              c.text->c_str());
        }
        else if (!c.action && !c.text)
            AM_STD::logPrintf("ERROR(dialog): Button '%s' requires name & action.", "");
        else if (!c.text)
            AM_STD::logPrintf("ERROR(dialog): Button requries name.");
        break;
    case ControlType::CheckBox:
        if (!c.tag)
            AM_STD::logPrintf("ERROR(dialog): CheckBox '%s' requires tag.", textOr(c.text));
        break;
    case ControlType::TextInput:
    case ControlType::MultilineTextInput:
        if (!c.tag)
            AM_STD::logPrintf("ERROR(dialog): TextInput/MultilineTextInput '%s' requires tag.",
                              textOr(c.text));
        break;
    default:
        break;
    }
    if (c.maxTextSize && c.type != ControlType::TextInput &&
        c.type != ControlType::MultilineTextInput)
        AM_STD::logPrintf("ERROR(dialog): Only (Multiline)TextInput can have key '%s'.",
                          "MaxTextSize");
}

// The tag is read before any override, since it forms the override keys. Overrides come after the
// JSON text and before the translation, so a replaced text can be translated as well.
Control readControl(const json& object, ControlType type, const Overrides& overrides,
                    const Translator& translator)
{
    Control c;
    c.type = type;
    c.text = stringOf(object, "Text");
    c.tag = stringOf(object, "Tag");
    if (const std::string* text = findOverride(overrides, c.tag, "Text"))
        c.text = *text;
    if (c.text && translator)
    {
        bool translate = false;
        // A boolean in the JSON decides alone, even when it is false; the override is consulted if
        // the JSON has none, and just the exact text "true" switches translation on.
        if (const auto flag = boolOf(object, "TranslateText"))
            translate = *flag;
        else if (const std::string* flagText = findOverride(overrides, c.tag, "TranslateText"))
            translate = *flagText == "true";
        if (translate)
            c.text = translator(*c.text);
    }
    c.action = stringOf(object, "Action");
    // Values are kept as text, so a JSON true becomes "true". A number is neither string nor
    // boolean and leaves the value unset.
    if (auto value = stringOf(object, "Value"))
        c.value = std::move(value);
    else if (const auto flag = boolOf(object, "Value"))
        c.value = *flag ? "true" : "false";
    if (const std::string* value = findOverride(overrides, c.tag, "Value"))
        c.value = *value;
    c.maxTextSize = intOf(object, "MaxTextSize");
    // The override's suffix is "Size", although the JSON key is "MaxTextSize". If the text does
    // not convert, the size read from the JSON stays in force.
    if (const std::string* size = findOverride(overrides, c.tag, "Size"))
    {
        const char* error = "";
        if (const auto v = toInt32(*size, error))
            c.maxTextSize = v;
        else
            AM_STD::logPrintf("ERROR(dialog): MaxTextSize parameter error: %s", error);
    }
    c.tabIndex = intOf(object, "TabIndex");
    c.posX = intOf(object, "PosX");
    c.posY = intOf(object, "PosY");
    c.width = intOf(object, "Width");
    c.height = intOf(object, "Height");
    c.hAlign = readAlignment(object, "HAlign");
    c.vAlign = readAlignment(object, "VAlign");
    c.padding = readPadding(object);
    c.hWeight = intOf(object, "HWeight");
    c.vWeight = intOf(object, "VWeight");
    if (boolOf(object, "Default").value_or(false))
        c.styles.emplace_back("Default");
    c.children = readControls(listOf(object), overrides, translator);
    // Runs last, so the checks see the text after overrides and translation.
    checkControl(c);
    return c;
}

bool isStack(const Control& c)
{
    return c.type == ControlType::VStack || c.type == ControlType::HStack;
}

Rect padded(Rect r, const Padding& p)
{
    r.width += p.leading + p.trailing;
    r.height += p.top + p.bottom;
    return r;
}

// The effective padding must be settled before measureControl, which adds it to the size. An
// explicit width or height then replaces the measured one, padding included.
void measureOne(Control& c, Delegate& delegate, const LayoutDefaults& defaults)
{
    c.effectivePadding = c.padding.value_or(defaults.padding);
    c.effectiveHAlign = c.hAlign.value_or(defaults.hAlign);
    c.effectiveVAlign = c.vAlign.value_or(defaults.vAlign);
    c.frame = measureControl(c, delegate);
    if (c.width)
        c.frame.width = static_cast<float>(*c.width);
    if (c.height)
        c.frame.height = static_cast<float>(*c.height);
}

template <typename Pick>
void measurePass(Control& c, Delegate& delegate, const LayoutDefaults& defaults, Pick pick)
{
    // Children go first, so that a stack adds up sizes its children already have.
    for (Control& child : c.children)
        measurePass(child, delegate, defaults, pick);
    if (pick(c))
        measureOne(c, delegate, defaults);
}

// Halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float roundHalfAway(double v)
{
    return static_cast<float>(std::round(v));
}

// A control that does not stretch along the axis weighs 0 whatever weight it was given; one that
// stretches without a weight counts as 1.
std::int32_t weightAlong(const Control& c, bool horizontal)
{
    if (horizontal)
        return stretchesHorizontally(c) ? c.hWeight.value_or(1) : 0;
    return stretchesVertically(c) ? c.vWeight.value_or(1) : 0;
}

// Where a stack's children start along its axis when they do not fill it. With no
// alignment they start at the inner edge, like Leading.
float startAlong(Alignment alignment, float innerStart, float innerLength, float sum)
{
    switch (alignment)
    {
    case Alignment::Center:
        // With an inner length of 101 and children adding up to 50, the gap of 25.5 rounds to 26
        // before the start is added.
        return roundHalfAway((innerLength - sum) * 0.5) + innerStart;
    case Alignment::Trailing:
        return innerStart + innerLength - sum;
    default:
        return innerStart;
    }
}

// One routine for both stacks; `horizontal` picks the axis the children follow.
void layoutStack(Control& stack, Delegate& delegate, const Rect& rect, bool horizontal)
{
    stack.frame = rect;
    const Padding& p = stack.effectivePadding;
    const Rect inner{rect.x + p.leading, rect.y + p.top, rect.width - (p.leading + p.trailing),
                     rect.height - (p.top + p.bottom)};
    const float innerStart = horizontal ? inner.x : inner.y;
    const float innerLength = horizontal ? inner.width : inner.height;
    // Returns a reference, so the same lambda reads a child's length and enlarges it below.
    auto along = [horizontal](Rect& r) -> float& { return horizontal ? r.width : r.height; };

    float sum = 0.0f;
    std::int64_t totalWeight = 0;
    for (Control& child : stack.children)
    {
        sum += along(child.frame);
        totalWeight += weightAlong(child, horizontal);
    }

    float pos = innerStart;
    if (totalWeight > 0)
    {
        // Free room is split into whole units per weight, and the rest goes out one unit at a time
        // from the first child on. Three children of weight 1 sharing 101 get 34, 34 and 33. When
        // the children are too long the room is negative and they shrink: -10 gives a share of -4
        // and a remainder of 2, hence -3, -3 and -4.
        const double free = static_cast<double>(innerLength) - sum;
        const double share = std::floor(free / static_cast<double>(totalWeight));
        double remainder = free - static_cast<double>(totalWeight) * share;
        for (Control& child : stack.children)
        {
            const std::int32_t weight = weightAlong(child, horizontal);
            if (weight <= 0)
                continue;
            along(child.frame) += static_cast<float>(weight * share);
            if (remainder > 0.5)
            {
                along(child.frame) += 1.0f;
                remainder -= weight;
            }
        }
    }
    else
        pos = startAlong(horizontal ? stack.effectiveHAlign : stack.effectiveVAlign, innerStart,
                         innerLength, sum);

    for (Control& child : stack.children)
    {
        // The slot has the child's own length along the axis and the stack's full inner size
        // across it.
        const Rect slot = horizontal ? Rect{pos, inner.y, child.frame.width, inner.height}
                                     : Rect{inner.x, pos, inner.width, child.frame.height};
        const bool fillsAcross =
            horizontal ? stretchesVertically(child) : stretchesHorizontally(child);
        if (fillsAcross)
        {
            child.frame.x = slot.x;
            child.frame.y = slot.y;
            if (horizontal)
                child.frame.height = slot.height;
            else
                child.frame.width = slot.width;
        }
        else if (horizontal)
            placeControl(child, slot, Alignment::None, stack.effectiveVAlign);
        else
            placeControl(child, slot, stack.effectiveHAlign, Alignment::None);

        const ControlType same = horizontal ? ControlType::HStack : ControlType::VStack;
        const ControlType cross = horizontal ? ControlType::VStack : ControlType::HStack;
        // A stack inside one of the same direction gets its own frame, but its children are not
        // laid out. The opposite direction recurses with the axis flipped, and the nested
        // container takes over the whole slot as its frame.
        if (child.type == same)
            AM_STD::logPrintf(horizontal ? "ERROR(dialog): HStack inside of another HStack is "
                                           "not allowed. Layout will fail."
                                         : "ERROR(dialog): VStack inside of another VStack is "
                                           "not allowed. Layout will fail.");
        else if (child.type == cross)
            layoutStack(child, delegate, slot, !horizontal);
        else if (child.type == ControlType::Fixed)
            layoutFixed(child, delegate, slot);
        // Uses the child's final length, so it has to follow the distribution of free room and the
        // nested layout.
        pos += along(child.frame);
    }
}

} // namespace

// A value outside the table gives an empty string rather than null, so the result can go straight
// into a log or a std::string.
const char* typeName(Type type)
{
    const auto i = static_cast<std::size_t>(type);
    return i < std::size(kTypeNames) ? kTypeNames[i] : "";
}

const char* controlTypeName(ControlType type)
{
    const auto i = static_cast<std::size_t>(type);
    return i < std::size(kControlTypeNames) ? kControlTypeNames[i] : "";
}

const char* alignmentName(Alignment alignment)
{
    const auto i = static_cast<std::size_t>(alignment);
    return i < std::size(kAlignmentNames) ? kAlignmentNames[i] : "";
}

// An object that is no JSON object, or whose type name is not in the table, is reported as having
// no type. "Alert" and "Unknown" are known names but reach the last log line. In both cases the
// caller gets a default-constructed description.
Description createElement(const json& object, const std::string& dialogName,
                          const Overrides& overrides, const Translator& translator)
{
    const auto name = object.is_object() ? stringOf(object, "Type") : std::nullopt;
    const auto type = name ? indexOfName(kTypeNames, *name) : std::nullopt;
    if (!type)
    {
        AM_STD::logPrintf("ERROR(dialog): dialog description %s has no type.",
                          dialogName.c_str());
        return {};
    }
    if (static_cast<Type>(*type) == Type::Dialog)
        return readDialog(object, dialogName, overrides, translator);
    AM_STD::logPrintf("ERROR(dialog): type AM_Dialog::Type::%s not implemented.", name->c_str());
    return {};
}

Description readDialog(const json& object, const std::string& dialogName,
                       const Overrides& overrides, const Translator& translator)
{
    Description d;
    d.type = Type::Dialog;
    if (!object.is_object())
        return d;
    d.title = stringOf(object, "Text").value_or("");
    d.posX = intOf(object, "PosX");
    d.posY = intOf(object, "PosY");
    d.width = intOf(object, "Width");
    d.height = intOf(object, "Height");
    const std::vector<json> list = listOf(object);
    // The layout starts from one root, so with none or several the description keeps its title and
    // size but a default root. The same default stays when the single entry has no known type and
    // readControls leaves it out.
    if (list.size() != 1)
    {
        AM_STD::logPrintf("ERROR(dialog): dialog '%s' needs exact one root control.",
                          dialogName.c_str());
        return d;
    }
    std::vector<Control> controls = readControls(list, overrides, translator);
    if (!controls.empty())
        d.root = std::move(controls.front());
    return d;
}

namespace
{
// Deeper trees are no dialog anyone draws; the cap keeps a malformed document from
// exhausting the stack in the recursive reading and layout.
constexpr int kMaxDepth = 64;
// Counts the readControls calls now open on this thread, so dialogs read on different threads do
// not use up each other's depth.
thread_local int readDepth = 0;
} // namespace

std::vector<Control> readControls(const std::vector<json>& list, const Overrides& overrides,
                                  const Translator& translator)
{
    std::vector<Control> result;
    // Tested before the count goes up: the root list is read at depth 0 and 64 nested calls are
    // allowed, while the 65th finds the count at 64 and returns an empty list. An empty list at
    // that depth is normal for a leaf and is not logged.
    if (readDepth >= kMaxDepth)
    {
        if (!list.empty())
            AM_STD::logPrintf("ERROR(dialog): controls nested deeper than %d levels are left out.",
                              kMaxDepth);
        return result;
    }
    // The destructor lowers the count on every way out, including an exception from a translator,
    // so a failed read does not shorten the depth left for the next dialog.
    struct Nesting
    {
        Nesting() { ++readDepth; }
        ~Nesting() { --readDepth; }
    } nesting;
    for (const json& element : list)
    {
        if (!element.is_object())
            continue;
        const auto name = stringOf(element, "Type");
        const auto type = name ? indexOfName(kControlTypeNames, *name) : std::nullopt;
        // An entry without a usable type is dropped together with its children, and its siblings
        // are still read. The name "Unknown" is in the table and therefore passes.
        if (!type)
        {
            AM_STD::logPrintf("ERROR(dialog): Dialog contains controls without Type field.");
            continue;
        }
        result.push_back(
            readControl(element, static_cast<ControlType>(*type), overrides, translator));
    }
    return result;
}

// Takes one integer for all sides, so 6 gives 6 on each, or an object that must hold all four. An
// incomplete object is dropped as a whole, and the empty result lets the layout use its default
// padding.
std::optional<Padding> readPadding(const json& control)
{
    const auto it = control.find("Padding");
    if (it == control.end())
        return std::nullopt;
    if (const auto all = intOf(*it))
    {
        const auto v = static_cast<float>(*all);
        return Padding{v, v, v, v};
    }
    if (it->is_object())
    {
        const auto leading = intOf(*it, "Leading");
        const auto trailing = intOf(*it, "Trailing");
        const auto top = intOf(*it, "Top");
        const auto bottom = intOf(*it, "Bottom");
        if (leading && trailing && top && bottom)
            return Padding{static_cast<float>(*leading), static_cast<float>(*trailing),
                           static_cast<float>(*top), static_cast<float>(*bottom)};
        AM_STD::logPrintf("ERROR(dialog): object for key %s requires int member for keys %s, %s, "
                          "%s, %s.",
                          "Padding", "Leading", "Trailing", "Top", "Bottom");
        return std::nullopt;
    }
    AM_STD::logPrintf("ERROR(dialog): element for key %s is neither object nor number",
                      "Padding");
    return std::nullopt;
}

// "None" is a real value and keeps the layout default from applying; a missing or unknown name is
// empty and lets measureOne fill in the default.
std::optional<Alignment> readAlignment(const json& control, const char* key)
{
    const auto name = stringOf(control, key);
    if (!name)
        return std::nullopt;
    const auto i = indexOfName(kAlignmentNames, *name);
    if (!i)
        return std::nullopt;
    return static_cast<Alignment>(*i);
}

bool stretchesHorizontally(const Control& c)
{
    // A weight of 0 is the explicit way to keep a control from growing, and it overrules the
    // type's habit below.
    if (c.hWeight && *c.hWeight == 0)
        return false;
    switch (c.type)
    {
    case ControlType::TextInput:
    case ControlType::MultilineTextInput:
    case ControlType::ScrollableText:
    case ControlType::HStack:
    case ControlType::Spacer:
        return !c.width;
    // Across its own axis a stack has no wish of its own: it stretches as soon as one child does.
    // An empty VStack therefore does not stretch horizontally.
    case ControlType::VStack:
        for (const Control& child : c.children)
            if (stretchesHorizontally(child))
                return true;
        return false;
    default:
        return false;
    }
}

// The vertical counterpart, with the stacks' roles swapped. TextInput is missing from the list, so
// a single-line field can grow in width but keeps its measured height.
bool stretchesVertically(const Control& c)
{
    if (c.vWeight && *c.vWeight == 0)
        return false;
    switch (c.type)
    {
    case ControlType::MultilineTextInput:
    case ControlType::ScrollableText:
    case ControlType::VStack:
    case ControlType::Spacer:
        return !c.height;
    case ControlType::HStack:
        for (const Control& child : c.children)
            if (stretchesVertically(child))
                return true;
        return false;
    default:
        return false;
    }
}

// For a stack the children must have been measured before, as their frames are read here. The
// result has no position, just a size with the padding added, except for a Spacer.
Rect measureControl(const Control& c, Delegate& delegate)
{
    const std::string text = c.text.value_or("");
    // Input fields and scrollable texts without any text are measured as three blanks. A text that
    // is present but empty stays empty, and labels, buttons and check boxes measure an empty
    // string.
    const std::string shown = c.text ? text : std::string("   ");
    switch (c.type)
    {
    case ControlType::Label:
        return padded(delegate.sizeOfLabel(text), c.effectivePadding);
    case ControlType::Button:
        return padded(delegate.sizeOfButton(text), c.effectivePadding);
    case ControlType::CheckBox:
        return padded(delegate.sizeOfCheckBox(text), c.effectivePadding);
    case ControlType::TextInput:
    {
        // Cleaned on a copy, so measuring leaves the control's own text as it was.
        std::string clean = shown;
        sanitizeText(clean);
        return padded(delegate.sizeOfTextInput(clean), c.effectivePadding);
    }
    case ControlType::MultilineTextInput:
        return padded(delegate.sizeOfMultilineTextInput(shown), c.effectivePadding);
    case ControlType::ScrollableText:
        return padded(delegate.sizeOfScrollableText(shown), c.effectivePadding);
    case ControlType::VStack:
    case ControlType::HStack:
    {
        const bool horizontal = c.type == ControlType::HStack;
        Rect r;
        for (const Control& child : c.children)
        {
            // A child with children is measured anew rather than taken from its frame. For an
            // HStack the widths add up and the largest height counts: 40 by 20 next to 60 by 30
            // gives 100 by 30 before padding.
            const Rect size = child.children.empty() ? child.frame : measureControl(child, delegate);
            if (horizontal)
            {
                r.width += size.width;
                r.height = std::max(r.height, size.height);
            }
            else
            {
                r.width = std::max(r.width, size.width);
                r.height += size.height;
            }
        }
        if (c.width)
            r.width = static_cast<float>(*c.width);
        if (c.height)
            r.height = static_cast<float>(*c.height);
        return padded(r, c.effectivePadding);
    }
    // Without a fixed size a Spacer measures zero and gets its length when a stack shares out the
    // free room.
    case ControlType::Spacer:
        return Rect{0.0f, 0.0f, static_cast<float>(c.width.value_or(0)),
                    static_cast<float>(c.height.value_or(0))};
    case ControlType::Fixed:
    {
        Rect r;
        // The size cannot be derived from the children, which sit at free positions, so without
        // both values the container measures as its padding alone.
        if (c.width && c.height)
            r = Rect{0.0f, 0.0f, static_cast<float>(*c.width), static_cast<float>(*c.height)};
        else
            AM_STD::logPrintf("ERROR[AM_Dialog_Layoue]: %s requires width and height.",
                              describeControl(c).c_str());
        return padded(r, c.effectivePadding);
    }
    default:
        return {};
    }
}

// Fixed containers count as leaves here, and the pass also goes through stacks to reach what is
// inside them. It has to run before measureStacks, which adds up the frames set here.
void measureLeaves(Control& control, Delegate& delegate)
{
    measurePass(control, delegate, delegate.layoutMetrics(),
                [](const Control& c) { return !isStack(c); });
}

void measureStacks(Control& control, Delegate& delegate)
{
    measurePass(control, delegate, delegate.layoutMetrics(), isStack);
}

// The root is laid out from 0,0, so the controls' frames are relative to the dialog, while the
// dialog's own frame lies in the coordinates of the delegate's area.
void layoutDescription(Description& d, Delegate& delegate)
{
    const LayoutDefaults defaults = delegate.layoutMetrics();
    // The scale applies to the dialog's own size: 400 at a scale of 1.5 gives 600. Zero stands for
    // not given until the size is worked out below.
    float width = d.width ? static_cast<float>(*d.width) * defaults.scale : 0.0f;
    float height = d.height ? static_cast<float>(*d.height) * defaults.scale : 0.0f;
    const Rect area = delegate.area();
    if (!isStack(d.root))
        AM_STD::logPrintf(
            "ERROR(dialog): dialog needs exactly one root element of type VStack or HStack");
    else
    {
        // Has to be set before measuring, because measureOne would otherwise give the root the
        // ordinary control padding.
        if (!d.root.padding)
            d.root.padding = defaults.rootPadding;
        measureLeaves(d.root, delegate);
        measureStacks(d.root, delegate);
        // With neither size given the dialog takes 80 percent of the area, so 1000 by 800 gives
        // 800 by 640. With one given, the other comes from the measured root.
        if (!d.width && !d.height)
        {
            width = static_cast<float>(area.width - static_cast<double>(area.width) * 0.2);
            height = static_cast<float>(area.height - static_cast<double>(area.height) * 0.2);
        }
        else if (!d.width)
            width = d.root.frame.width;
        else if (!d.height)
            height = d.root.frame.height;
        d.root.effectivePadding = *d.root.padding;
        layoutStack(d.root, delegate, Rect{0.0f, 0.0f, width, height},
                    d.root.type == ControlType::HStack);
    }
    // Centres the dialog in the area: a width of 800 in 1000 leaves 100 on the left, plus the
    // area's own offset. This also runs after the root was refused, with the given size or zero.
    d.frame.x = roundHalfAway((static_cast<double>(area.width) - width) * 0.5) + area.x;
    d.frame.y = roundHalfAway((static_cast<double>(area.height) - height) * 0.5) + area.y;
    d.frame.width = width;
    d.frame.height = height;
}

void layoutHStack(Control& stack, Delegate& delegate, const Rect& rect)
{
    layoutStack(stack, delegate, rect, true);
}

void layoutVStack(Control& stack, Delegate& delegate, const Rect& rect)
{
    layoutStack(stack, delegate, rect, false);
}

// Children keep their own positions, counted from the container's corner: PosX 10 in a container
// at 50 puts the child at 60. The container's padding plays no part in this.
void layoutFixed(Control& container, Delegate& delegate, const Rect& rect)
{
    container.frame = rect;
    // Missing values are just reported; the loop below still places those children.
    for (const Control& child : container.children)
        if (!child.posX || !child.posY || !child.width || !child.height)
            AM_STD::logPrintf(
                "ERROR: control %s in container %s required PosX, PosY, Width and Height.",
                describeControl(child).c_str(), describeControl(container).c_str());
    // A child lacking a position sits at the container's corner on that axis; one lacking a
    // size keeps its measured size.
    for (Control& child : container.children)
    {
        child.frame = Rect{rect.x + static_cast<float>(child.posX.value_or(0)),
                           rect.y + static_cast<float>(child.posY.value_or(0)),
                           child.width ? static_cast<float>(*child.width) : child.frame.width,
                           child.height ? static_cast<float>(*child.height) : child.frame.height};
        // The rectangle passed on is the child's own frame by reference. This works because the
        // layout routines first assign it to that same frame and then leave the frame alone while
        // they read from it.
        if (child.type == ControlType::HStack)
            layoutHStack(child, delegate, child.frame);
        else if (child.type == ControlType::VStack)
            layoutVStack(child, delegate, child.frame);
        else if (child.type == ControlType::Fixed)
            layoutFixed(child, delegate, child.frame);
    }
}

// Moves the control inside the rectangle without resizing it. A control of width 40 in a rectangle
// of width 100 at 20 lands at 50 when centred and at 80 when trailing.
void placeControl(Control& c, const Rect& rect, Alignment hAlign, Alignment vAlign)
{
    c.frame.x = rect.x;
    c.frame.y = rect.y;
    auto align = [](Alignment a, float start, float room, float size) {
        switch (a)
        {
        case Alignment::Center:
            return roundHalfAway((room - size) * 0.5) + start;
        case Alignment::Trailing:
            return start + room - size;
        default:
            return start;
        }
    };
    // Alignment needs spare room. An exact fit stays at the corner, and a control that is too wide
    // stays there too, sticks out and is logged.
    if (rect.width > c.frame.width)
        c.frame.x = align(hAlign, rect.x, rect.width, c.frame.width);
    else if (c.frame.width > rect.width)
        AM_STD::logPrintf("ERROR(dialog): control with %s doesn't fit in rect",
                          describeControl(c).c_str());
    if (rect.height > c.frame.height)
        c.frame.y = align(vAlign, rect.y, rect.height, c.frame.height);
    else if (c.frame.height > rect.height)
        AM_STD::logPrintf("ERROR(dialog): control height %s doesn't fit in rect",
                          describeControl(c).c_str());
}

// Builds a label for log lines, such as Button:'OK' [ok], leaving out the text or tag that is not
// set.
std::string describeControl(const Control& c)
{
    std::string s = controlTypeName(c.type);
    if (c.text)
        s += ":'" + *c.text + "'";
    if (c.tag)
        s += " [" + *c.tag + "]";
    return s;
}

namespace
{

// Refuses line and paragraph separators, control and format characters, surrogates and private-use
// code points. Tab and newline are control characters and go too, as does the zero-width joiner,
// so joined emoji fall apart into their parts.
bool allowedCodePoint(utf8proc_int32_t cp)
{
    switch (utf8proc_category(cp))
    {
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
        return false;
    default:
        return true;
    }
}

} // namespace

// Empty text passes. The first malformed sequence or refused code point ends the scan.
bool isCleanText(const char* bytes, std::size_t length)
{
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(bytes);
    std::size_t at = 0;
    while (at < length)
    {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n =
            utf8proc_iterate(p + at, static_cast<utf8proc_ssize_t>(length - at), &cp);
        // The test for n has to come first: on an error n is zero or negative, cp holds no usable
        // character, and the position could not advance.
        if (n <= 0 || !allowedCodePoint(cp))
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

void sanitizeText(std::string& text)
{
    // Text that needs no change returns here without an allocation.
    if (isCleanText(text.data(), text.size()))
        return;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    std::string clean;
    clean.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size())
    {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n =
            utf8proc_iterate(p + at, static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
        if (n <= 0)
        {
            ++at; // a malformed byte is dropped on its own, the rest still read
            continue;
        }
        // Copies the original bytes of the character instead of encoding it again, so "a",
        // newline, "b" becomes "ab" and everything kept is unchanged.
        if (allowedCodePoint(cp))
            clean.append(text, at, static_cast<std::size_t>(n));
        at += static_cast<std::size_t>(n);
    }
    // Replaced at the very end, because p points into the old buffer throughout the loop.
    text = std::move(clean);
}

} // namespace AM_Dialog
