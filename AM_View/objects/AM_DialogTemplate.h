#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/objects/AM_Dialog.h"

// The extended dialog template (header plus one item per control, 16-bit words) that a
// laid-out dialog description is turned into, built in memory so that no dialog needs a
// resource file. The words are what the native dialog manager reads, so they stay exact:
// dialog units from fixed base units of 8 x 16 pixels, items aligned to 32 bits.
namespace AM_DialogTemplate
{

struct Font
{
    std::uint16_t pointSize = 8;
    std::uint16_t weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t charset = 1;
};

// Kinds of the controls whose contents or clicks matter when the dialog closes.
enum class ControlKind : std::int32_t
{
    Button = 0,
    TextInput = 1,
    MultilineTextInput = 2,
    CheckBox = 5,
};

struct ControlRecord
{
    std::int32_t identifier = 0;
    ControlKind kind = ControlKind::Button;
    std::optional<std::string> resultKey;
    std::optional<std::string> identifierName;
    std::optional<std::int32_t> lengthLimit; // text inputs only; 0 = none
    std::optional<std::int32_t> tabIndex;
};

// Identifiers the dialog manager itself sends for Return and Escape / the close box.
constexpr std::int32_t kOkIdentifier = 1;
constexpr std::int32_t kCancelIdentifier = 2;
constexpr std::int32_t kFirstAutomaticIdentifier = 12;
constexpr std::size_t kControlCountWord = 8;

// (a * b) / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c);
// Pixels to dialog units; the pixel value is first truncated to 16 bits.
std::int16_t toDialogUnitsX(float pixels);
std::int16_t toDialogUnitsY(float pixels);

class Builder
{
public:
    // Starts a new template (and forgets the controls of the previous one).
    void begin(const AM_Dialog::Rect& rect, const std::string& title, const Font& font = {});

    void addLabel(const AM_Dialog::Rect& rect, const std::string& text);
    void addButton(const AM_Dialog::Rect& rect, const std::string& caption, const std::string& identifier,
                   bool isDefault, std::optional<std::int32_t> tabIndex);
    // A button identified by its name alone, whatever its caption says: a message box's
    // buttons carry the caller's labels, and a label reading "Cancel" on another button
    // must not take the identifier of the box's own Cancel.
    void addNamedButton(const AM_Dialog::Rect& rect, const std::string& caption,
                        const std::string& identifier, bool isDefault);
    void addCheckBox(const AM_Dialog::Rect& rect, const std::string& resultName, const std::string& caption,
                     std::optional<std::int32_t> tabIndex);
    void addTextInput(const AM_Dialog::Rect& rect, const std::string& text, const std::string& resultName,
                      std::int32_t lengthLimit, const std::optional<std::string>& identifier,
                      std::optional<std::int32_t> tabIndex);
    void addMultilineTextInput(const AM_Dialog::Rect& rect, const std::string& text,
                               const std::string& resultName, std::int32_t lengthLimit,
                               const std::optional<std::string>& identifier,
                               std::optional<std::int32_t> tabIndex);
    void addScrollableText(const AM_Dialog::Rect& rect, const std::string& text);

    const std::vector<std::uint16_t>& words() const { return words_; }
    const std::vector<ControlRecord>& records() const { return records_; }
    const std::map<std::uint32_t, std::string>& identifierNames() const { return names_; }
    std::optional<std::int32_t> defaultIdentifier() const { return defaultId_; }

    // The name the dialog's result callback gets for the control that closed it.
    std::string nameOfIdentifier(std::int32_t identifier) const;

private:
    void addButtonWithIdentifier(const AM_Dialog::Rect& rect, const std::string& caption,
                                 const std::string& identifier, std::int32_t id, bool isDefault,
                                 std::optional<std::int32_t> tabIndex);
    std::int32_t identifierFor(const std::string& name, const std::string& text);
    void addItem(std::uint32_t exStyle, std::uint32_t style, std::int16_t x, std::int16_t y,
                 std::int16_t width, std::int16_t height, std::int32_t identifier, const char* windowClass,
                 const std::string& text);
    void addInput(ControlKind kind, std::uint32_t style, const AM_Dialog::Rect& rect, const std::string& text,
                  const std::string& resultName, std::int32_t lengthLimit,
                  const std::optional<std::string>& identifier, std::optional<std::int32_t> tabIndex);
    void push32(std::uint32_t value);
    void pushText(const std::string& utf8);

    std::vector<std::uint16_t> words_;
    std::vector<ControlRecord> records_;
    std::map<std::uint32_t, std::string> names_;
    std::optional<std::int32_t> defaultId_;
};

// A template read back, as a dialog manager reads it: the header and each item, texts in
// UTF-8. Positions and sizes stay in dialog units.
struct TemplateItem
{
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t identifier = 0;
    std::string windowClass;
    std::string text;
};

struct TemplateView
{
    std::uint32_t style = 0;
    std::int16_t width = 0, height = 0;
    std::string title;
    Font font;
    std::string typeface;
    std::vector<TemplateItem> items;
};

// Style bits the runner reads from the items.
constexpr std::uint32_t kStyleTabStop = 0x00010000u;
constexpr std::uint32_t kStyleVerticalScroll = 0x00200000u;
constexpr std::uint32_t kButtonTypeMask = 0x0000000Fu;
constexpr std::uint32_t kButtonDefault = 0x1u;
constexpr std::uint32_t kButtonCheckBox = 0x3u;
constexpr std::uint32_t kEditMultiline = 0x4u;

// Reads a template the builder made; false with the reason when the words end early or the
// control count disagrees with the items found.
bool readTemplate(const std::vector<std::uint16_t>& words, TemplateView& out, std::string& error);

// Dialog units back to pixels (the base units are 8 x 16: one unit is two pixels both ways).
constexpr std::int32_t toPixelsX(std::int32_t units)
{
    return units * 8 / 4;
}
constexpr std::int32_t toPixelsY(std::int32_t units)
{
    return units * 16 / 8;
}

// A text input's contents as delivered: with a limit n above 0 at most n - 1 bytes, cut
// before a character that would not fit whole (a cut inside a character would hand the
// caller malformed UTF-8).
std::string limitedText(const std::string& utf8, std::int32_t lengthLimit);

// The values of the records with a result key: text inputs their (limited) text, check
// boxes "true" or "false". The two readers ask the live dialog by control identifier.
std::map<std::string, std::string> collectResults(const std::vector<ControlRecord>& records,
                                                  const std::function<std::string(std::int32_t)>& textOf,
                                                  const std::function<bool(std::int32_t)>& isChecked);

// The records' controls in tab order: each record with a tab index takes that place; a place
// given twice goes to the later record, an index past the records is ignored (both logged).
std::vector<std::int32_t> tabOrder(const std::vector<ControlRecord>& records);

} // namespace AM_DialogTemplate
