#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Small editor dialogs described in JSON documents: the reader turns a document into a tree
// of controls, the layout measures the tree through a platform delegate and places it in
// nested vertical and horizontal stacks. Neither ever throws: a faulty description is logged
// and the work goes on with what could be read, so a broken resource file costs a dialog's
// looks, never the editor.
namespace AM_Dialog
{

enum class Type : std::int32_t
{
    Unknown = 0,
    Alert = 1,
    Dialog = 2,
};

enum class ControlType : std::int32_t
{
    Unknown = 0,
    Label = 1,
    Button = 2,
    CheckBox = 3,
    TextInput = 4,
    MultilineTextInput = 5,
    ScrollableText = 6,
    VStack = 7,
    HStack = 8,
    Spacer = 9,
    Fixed = 10,
};

enum class Alignment : std::int32_t
{
    None = 0,
    Center = 1,
    Leading = 2,
    Trailing = 3,
};

struct Padding
{
    float leading = 0.0f;
    float trailing = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    bool operator==(const Padding&) const = default;
};

struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const Rect&) const = default;
};

struct Control
{
    ControlType type = ControlType::Unknown;
    std::optional<std::string> tag;
    std::optional<std::string> text;
    std::optional<std::int32_t> maxTextSize;
    std::optional<std::string> value;
    std::optional<std::string> action;
    std::optional<std::int32_t> posX, posY, width, height;
    std::optional<Padding> padding;
    std::optional<Alignment> hAlign, vAlign;
    std::optional<std::int32_t> hWeight, vWeight;
    std::optional<std::int32_t> tabIndex;
    std::vector<std::string> styles;
    std::vector<Control> children;
    Rect frame;
    Padding effectivePadding;
    Alignment effectiveHAlign = Alignment::None;
    Alignment effectiveVAlign = Alignment::None;
};

struct Description
{
    Type type = Type::Unknown;
    std::string title;
    std::optional<std::int32_t> posX, posY, width, height;
    Control root;
    Rect frame;
};

struct LayoutDefaults
{
    Padding padding;
    Alignment vAlign = Alignment::Center;
    Alignment hAlign = Alignment::Center;
    Padding rootPadding;
    float scale = 1.0f;
};

// The platform side of a dialog: natural sizes of its native controls, its defaults and the
// area (the editor's) the dialog is centred in.
class Delegate
{
public:
    virtual ~Delegate() = default;
    virtual Rect sizeOfLabel(const std::string& text) = 0;
    virtual Rect sizeOfButton(const std::string& text) = 0;
    virtual Rect sizeOfCheckBox(const std::string& text) = 0;
    virtual Rect sizeOfTextInput(const std::string& text) = 0;
    virtual Rect sizeOfMultilineTextInput(const std::string& text) = 0;
    virtual Rect sizeOfScrollableText(const std::string& text) = 0;
    virtual LayoutDefaults layoutMetrics() = 0;
    virtual Rect area() = 0;
};

using Overrides = std::map<std::string, std::string>;
using Translator = std::function<std::string(const std::string&)>;

// Names as they are spelled in documents and messages; empty for a value outside the enum.
const char* typeName(Type type);
const char* controlTypeName(ControlType type);
const char* alignmentName(Alignment alignment);

Description createElement(const nlohmann::json& object, const std::string& dialogName,
                          const Overrides& overrides, const Translator& translator);
Description readDialog(const nlohmann::json& object, const std::string& dialogName,
                       const Overrides& overrides, const Translator& translator);
std::vector<Control> readControls(const std::vector<nlohmann::json>& list,
                                  const Overrides& overrides, const Translator& translator);
std::optional<Padding> readPadding(const nlohmann::json& control);
std::optional<Alignment> readAlignment(const nlohmann::json& control, const char* key);

void layoutDescription(Description& description, Delegate& delegate);
Rect measureControl(const Control& control, Delegate& delegate);
void measureLeaves(Control& control, Delegate& delegate);
void measureStacks(Control& control, Delegate& delegate);
bool stretchesHorizontally(const Control& control);
bool stretchesVertically(const Control& control);
void layoutHStack(Control& stack, Delegate& delegate, const Rect& rect);
void layoutVStack(Control& stack, Delegate& delegate, const Rect& rect);
void layoutFixed(Control& container, Delegate& delegate, const Rect& rect);
void placeControl(Control& control, const Rect& rect, Alignment hAlign, Alignment vAlign);

std::string describeControl(const Control& control);

// Text inputs get no line breaks, tabs, format or private-use characters: the native field
// is single-line and such characters render as boxes or reorder the text invisibly.
// Malformed UTF-8 bytes count as unclean and are dropped.
void sanitizeText(std::string& text);
bool isCleanText(const char* bytes, std::size_t length);

} // namespace AM_Dialog
