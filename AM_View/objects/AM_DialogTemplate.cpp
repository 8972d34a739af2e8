#include "AM_View/objects/AM_DialogTemplate.h"

#include <cctype>
#include <climits>
#include <cmath>

#include "AM_View/objects/AM_NameField.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace AM_DialogTemplate
{
namespace
{

constexpr std::uint32_t kDialogStyle = 0x10C80048u;
constexpr std::uint32_t kLabelStyle = 0x1000000Cu;
constexpr std::uint32_t kButtonStyle = 0x10010000u;
constexpr std::uint32_t kDefaultButtonStyle = 0x10010001u;
constexpr std::uint32_t kCheckBoxStyle = 0x10010003u;
constexpr std::uint32_t kTextInputStyle = 0x10010080u;
constexpr std::uint32_t kMultilineTextInputStyle = 0x10210044u;
constexpr std::uint32_t kScrollableTextStyle = 0x10200000u;
constexpr std::uint32_t kClientEdge = 0x200u;

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// Laid-out rectangles come from resource files and may hold anything a float can; the
// conversion to whole pixels saturates instead of being undefined.
std::int32_t wholePixels(float pixels)
{
    if (!(pixels == pixels)) return 0;
    if (pixels >= 2147483520.0f) return INT32_MAX;
    if (pixels <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(pixels);
}

float roundUpTo8(float pixels)
{
    return std::ceil(pixels / 8.0f) * 8.0f;
}

} // namespace

std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0) return -1;
    return static_cast<std::int32_t>(std::llround(static_cast<double>(static_cast<std::int64_t>(a) * b) / c));
}

std::int16_t toDialogUnitsX(float pixels)
{
    return static_cast<std::int16_t>(mulDiv(static_cast<std::int16_t>(wholePixels(pixels)), 4, 8));
}

std::int16_t toDialogUnitsY(float pixels)
{
    return static_cast<std::int16_t>(mulDiv(static_cast<std::int16_t>(wholePixels(pixels)), 8, 16));
}

void Builder::push32(std::uint32_t value)
{
    words_.push_back(static_cast<std::uint16_t>(value & 0xFFFFu));
    words_.push_back(static_cast<std::uint16_t>(value >> 16));
}

void Builder::pushText(const std::string& utf8)
{
    // Lenient: a malformed byte in a skin or locale text shows as a replacement character
    // instead of losing the dialog.
    for (const char16_t unit : AM_STD::utf8ToWideLenient(utf8))
        words_.push_back(static_cast<std::uint16_t>(unit));
    words_.push_back(0);
}

void Builder::begin(const AM_Dialog::Rect& rect, const std::string& title, const Font& font)
{
    names_.clear();
    words_.clear();
    records_.clear();
    defaultId_.reset();
    words_.push_back(1);      // version
    words_.push_back(0xFFFF); // signature of the extended form
    push32(0);                // help identifier
    push32(0);                // extended style
    push32(kDialogStyle);
    words_.push_back(0); // control count, counted up by each item
    words_.push_back(0); // x and y: the runner centres the dialog itself
    words_.push_back(0);
    words_.push_back(static_cast<std::uint16_t>(toDialogUnitsX(roundUpTo8(rect.width))));
    words_.push_back(static_cast<std::uint16_t>(toDialogUnitsY(roundUpTo8(rect.height))));
    words_.push_back(0); // no menu
    words_.push_back(0); // the default dialog class
    pushText(title);
    words_.push_back(font.pointSize);
    words_.push_back(font.weight);
    words_.push_back(static_cast<std::uint16_t>(font.italic | (font.charset << 8)));
    pushText("MS Shell Dlg");
}

std::int32_t Builder::identifierFor(const std::string& name, const std::string& text)
{
    std::int32_t id = 0;
    if (equalsIgnoringCase(text, "OK") || equalsIgnoringCase(name, "OK"))
        id = kOkIdentifier;
    else if (equalsIgnoringCase(text, "Cancel") || equalsIgnoringCase(name, "Cancel"))
        id = kCancelIdentifier;
    else
        id = kFirstAutomaticIdentifier + static_cast<std::int32_t>(names_.size());
    names_[static_cast<std::uint32_t>(id)] = name;
    return id;
}

void Builder::addItem(std::uint32_t exStyle, std::uint32_t style, std::int16_t x, std::int16_t y,
                      std::int16_t width, std::int16_t height, std::int32_t identifier,
                      const char* windowClass, const std::string& text)
{
    if (words_.size() % 2 != 0) words_.push_back(0); // items start on 32-bit boundaries
    push32(0);                                       // help identifier
    push32(exStyle);
    push32(style);
    for (const std::int16_t v : {x, y, width, height})
        words_.push_back(static_cast<std::uint16_t>(v));
    push32(static_cast<std::uint32_t>(identifier));
    pushText(windowClass);
    pushText(text);
    words_.push_back(0); // no creation data
    if (words_.size() > kControlCountWord) ++words_[kControlCountWord];
}

void Builder::addLabel(const AM_Dialog::Rect& rect, const std::string& text)
{
    // The static text's glyphs sit at the top of its box; it is moved down by the rounding
    // the layout added to its height so the caption lines up with the inputs beside it.
    const auto h = static_cast<float>(wholePixels(rect.height));
    const float grown = roundUpTo8(h) - h;
    const float y = rect.y + grown;
    const auto height = static_cast<float>(wholePixels(h - grown / 2.0f));
    const std::int32_t id = identifierFor("", "");
    addItem(0, kLabelStyle, toDialogUnitsX(rect.x), toDialogUnitsY(y), toDialogUnitsX(rect.width),
            toDialogUnitsY(height), id, "static", text);
}

void Builder::addButton(const AM_Dialog::Rect& rect, const std::string& caption,
                        const std::string& identifier, bool isDefault, std::optional<std::int32_t> tabIndex)
{
    addButtonWithIdentifier(rect, caption, identifier, identifierFor(identifier, caption), isDefault,
                            tabIndex);
}

void Builder::addNamedButton(const AM_Dialog::Rect& rect, const std::string& caption,
                             const std::string& identifier, bool isDefault)
{
    addButtonWithIdentifier(rect, caption, identifier, identifierFor(identifier, identifier), isDefault,
                            std::nullopt);
}

void Builder::addButtonWithIdentifier(const AM_Dialog::Rect& rect, const std::string& caption,
                                      const std::string& identifier, std::int32_t id, bool isDefault,
                                      std::optional<std::int32_t> tabIndex)
{
    const bool asDefault = isDefault || id == kOkIdentifier;
    if (asDefault) defaultId_ = id;
    addItem(0, asDefault ? kDefaultButtonStyle : kButtonStyle, toDialogUnitsX(rect.x), toDialogUnitsY(rect.y),
            toDialogUnitsX(rect.width), toDialogUnitsY(rect.height), id, "button", caption);
    ControlRecord record;
    record.identifier = id;
    record.kind = ControlKind::Button;
    record.identifierName = identifier;
    record.tabIndex = tabIndex;
    records_.push_back(std::move(record));
}

void Builder::addCheckBox(const AM_Dialog::Rect& rect, const std::string& resultName,
                          const std::string& caption, std::optional<std::int32_t> tabIndex)
{
    const std::int32_t id = identifierFor(resultName, caption);
    addItem(0, kCheckBoxStyle, toDialogUnitsX(rect.x), toDialogUnitsY(rect.y), toDialogUnitsX(rect.width),
            toDialogUnitsY(rect.height), id, "button", caption);
    ControlRecord record;
    record.identifier = id;
    record.kind = ControlKind::CheckBox;
    record.resultKey = resultName + "Value";
    record.tabIndex = tabIndex;
    records_.push_back(std::move(record));
}

void Builder::addInput(ControlKind kind, std::uint32_t style, const AM_Dialog::Rect& rect,
                       const std::string& text, const std::string& resultName, std::int32_t lengthLimit,
                       const std::optional<std::string>& identifier, std::optional<std::int32_t> tabIndex)
{
    // The initial text is the user's data, not a command: it never picks the identifier, so
    // a field that happens to read "OK" does not become the dialog's OK.
    const std::int32_t id = identifierFor(identifier.value_or(""), "");
    addItem(kClientEdge, style, toDialogUnitsX(rect.x), toDialogUnitsY(rect.y), toDialogUnitsX(rect.width),
            toDialogUnitsY(rect.height), id, "edit", text);
    ControlRecord record;
    record.identifier = id;
    record.kind = kind;
    record.resultKey = resultName + "Text";
    record.identifierName = identifier;
    record.lengthLimit = lengthLimit;
    record.tabIndex = tabIndex;
    records_.push_back(std::move(record));
}

void Builder::addTextInput(const AM_Dialog::Rect& rect, const std::string& text,
                           const std::string& resultName, std::int32_t lengthLimit,
                           const std::optional<std::string>& identifier, std::optional<std::int32_t> tabIndex)
{
    addInput(ControlKind::TextInput, kTextInputStyle, rect, text, resultName, lengthLimit, identifier,
             tabIndex);
}

void Builder::addMultilineTextInput(const AM_Dialog::Rect& rect, const std::string& text,
                                    const std::string& resultName, std::int32_t lengthLimit,
                                    const std::optional<std::string>& identifier,
                                    std::optional<std::int32_t> tabIndex)
{
    addInput(ControlKind::MultilineTextInput, kMultilineTextInputStyle, rect, text, resultName, lengthLimit,
             identifier, tabIndex);
}

void Builder::addScrollableText(const AM_Dialog::Rect& rect, const std::string& text)
{
    const std::int32_t id = identifierFor("", "");
    addItem(0, kScrollableTextStyle, toDialogUnitsX(rect.x), toDialogUnitsY(rect.y),
            toDialogUnitsX(rect.width), toDialogUnitsY(rect.height), id, "static", text);
}

std::string Builder::nameOfIdentifier(std::int32_t identifier) const
{
    const auto it = names_.find(static_cast<std::uint32_t>(identifier));
    return it == names_.end() ? std::string("Cancel") : it->second;
}

namespace
{
// Reads the words at `at` onward; each reader fails once the template ends early.
class WordReader
{
public:
    explicit WordReader(const std::vector<std::uint16_t>& w) : words(w) {}
    bool word(std::uint16_t& out)
    {
        if (at >= words.size()) return false;
        out = words[at++];
        return true;
    }
    bool u32(std::uint32_t& out)
    {
        std::uint16_t lo = 0, hi = 0;
        if (!word(lo) || !word(hi)) return false;
        out = static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16);
        return true;
    }
    bool i16(std::int16_t& out)
    {
        std::uint16_t w = 0;
        if (!word(w)) return false;
        out = static_cast<std::int16_t>(w);
        return true;
    }
    bool text(std::string& out)
    {
        std::u16string units;
        for (std::uint16_t w = 0;;)
        {
            if (!word(w)) return false;
            if (w == 0) break;
            units.push_back(static_cast<char16_t>(w));
        }
        out = AM_STD::wideToUtf8(units);
        return true;
    }
    void align32()
    {
        if (at % 2 != 0) ++at;
    }
    bool atEnd() const { return at >= words.size(); }

private:
    const std::vector<std::uint16_t>& words;
    std::size_t at = 0;
};
} // namespace

bool readTemplate(const std::vector<std::uint16_t>& words, TemplateView& out, std::string& error)
{
    out = TemplateView{};
    WordReader r(words);
    std::uint16_t version = 0, signature = 0, count = 0, x = 0, y = 0, menu = 0, windowClass = 0, flags = 0;
    std::uint32_t help = 0, exStyle = 0;
    if (!r.word(version) || !r.word(signature) || version != 1 || signature != 0xFFFF)
    {
        error = "not an extended dialog template";
        return false;
    }
    if (!r.u32(help) || !r.u32(exStyle) || !r.u32(out.style) || !r.word(count) || !r.word(x) || !r.word(y) ||
        !r.i16(out.width) || !r.i16(out.height) || !r.word(menu) || !r.word(windowClass) ||
        !r.text(out.title) || !r.word(out.font.pointSize) || !r.word(out.font.weight) || !r.word(flags) ||
        !r.text(out.typeface))
    {
        error = "the dialog template ends inside its header";
        return false;
    }
    out.font.italic = static_cast<std::uint8_t>(flags & 0xFFu);
    out.font.charset = static_cast<std::uint8_t>(flags >> 8);
    for (std::uint16_t i = 0; i < count; ++i)
    {
        r.align32();
        TemplateItem item;
        std::uint32_t itemHelp = 0, identifier = 0;
        std::uint16_t extra = 0;
        if (!r.u32(itemHelp) || !r.u32(item.exStyle) || !r.u32(item.style) || !r.i16(item.x) ||
            !r.i16(item.y) || !r.i16(item.width) || !r.i16(item.height) || !r.u32(identifier) ||
            !r.text(item.windowClass) || !r.text(item.text) || !r.word(extra))
        {
            error = "the dialog template ends inside item " + std::to_string(i);
            return false;
        }
        item.identifier = static_cast<std::int32_t>(identifier);
        out.items.push_back(std::move(item));
    }
    if (!r.atEnd())
    {
        error = "the dialog template holds more than its " + std::to_string(count) + " items";
        return false;
    }
    return true;
}

std::string limitedText(const std::string& utf8, std::int32_t lengthLimit)
{
    if (lengthLimit <= 0) return utf8;
    const auto room = static_cast<std::size_t>(lengthLimit - 1);
    return utf8.substr(0, AM_NameField::wholeCharacterLength(utf8.c_str(), room));
}

std::map<std::string, std::string> collectResults(const std::vector<ControlRecord>& records,
                                                  const std::function<std::string(std::int32_t)>& textOf,
                                                  const std::function<bool(std::int32_t)>& isChecked)
{
    std::map<std::string, std::string> results;
    for (const ControlRecord& r : records)
    {
        if (!r.resultKey) continue;
        std::string value;
        if (r.kind == ControlKind::TextInput || r.kind == ControlKind::MultilineTextInput)
            value = limitedText(textOf(r.identifier), r.lengthLimit.value_or(0));
        else if (r.kind == ControlKind::CheckBox)
            value = isChecked(r.identifier) ? "true" : "false";
        else
            AM_STD::logPrintf("WARNING: Missing implementation for dialog control result!");
        results[*r.resultKey] = std::move(value);
    }
    return results;
}

std::vector<std::int32_t> tabOrder(const std::vector<ControlRecord>& records)
{
    std::vector<std::optional<std::int32_t>> slots(records.size());
    for (const ControlRecord& r : records)
    {
        if (!r.tabIndex) continue;
        const std::int32_t t = *r.tabIndex;
        if (t < 0 || static_cast<std::size_t>(t) >= slots.size())
        {
            AM_STD::logPrintf(
                "ERROR: dialog tab index %d is larger than the number of indexable controls %d.", t,
                static_cast<int>(slots.size()));
            continue;
        }
        if (slots[static_cast<std::size_t>(t)])
            AM_STD::logPrintf("ERROR: dialog tab index %d provided more than once.", t);
        slots[static_cast<std::size_t>(t)] = r.identifier;
    }
    std::vector<std::int32_t> order;
    for (const auto& slot : slots)
        if (slot) order.push_back(*slot);
    return order;
}

} // namespace AM_DialogTemplate
