/*
 * Stores, draws and edits a label's text, which comes from a skin, an owning control, an edit
 * dialog, a bound parameter or preset meta data. Most changes go through textChanged(), which
 * empties two caches: the front-truncated string and the wrapped line list. The next draw()
 * refills them through fitDisplayText() or splitLines(), which compute only when their cache is
 * empty. A meta display adds a loop between draw(), which measures the text height and starts the
 * timer, and timerTick(), which resizes label and parent until the heights agree. What
 * setProperty() reads and outputControl() writes must use the same property names.
 */
#include "AM_View/Controls/text/AM_View_Label.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_DialogEntries.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace
{
const std::int32_t kTextKinds[] = {static_cast<std::int32_t>(kParamKind_Text)};
const std::int32_t kMenuKinds[] = {0x804};
// Port 0 has to stay the text port, since kTextPort addresses it by that number.
const AM_ViewPortDefinition kLabelPorts[] = {{0, "Text", 1, kTextKinds}, {1, "Menu", 1, kMenuKinds}};
// The order gives the slot numbers that draw() uses: getColour(0) is the background, getColour(1)
// the text.
const AM_Name32 kLabelColours[] = {AM_Name32("LabelBackground"), AM_Name32("Text")};
const AM_Name32 kLabelGraphics[] = {AM_Name32("LabelBackground")};
// The position in this list is the value kept in truncation, so "left" has to stay at index 1,
// which fitDisplayText() tests for.
const AM_Name32 kTruncationNames[] = {AM_Name32("none"), AM_Name32("left"), AM_Name32()};

constexpr std::int32_t kPlus = '+';
constexpr std::int32_t kMinus = '-';

// Accepts only these two spellings: "Yes", "1" and a null pointer all count as no.
bool isYes(const char* value)
{
    return value && (std::strcmp(value, "yes") == 0 || std::strcmp(value, "YES") == 0);
}

// The record points at the caller's buffer instead of holding a copy, so the buffer has to outlive
// the record. The maximum leaves one byte for the terminator: a 64-byte buffer gives 63.
AM_View_Property textRecord(const char* name, char* buffer, std::size_t capacity)
{
    AM_View_Property r;
    r.kind = AM_View_Property::kText;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.value = buffer;
    r.maximum = static_cast<float>(capacity - 1);
    return r;
}
} // namespace

AM_View_Label::AM_View_Label(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    // The counts have to match the arrays above: two ports, two colours, one graphic.
    declareResources(0, 2, kLabelPorts, 0, nullptr, 2, kLabelColours, 1, kLabelGraphics, false);
    // The name has to be set first, because the next line takes it as the label's initial text.
    setDefaultName(getObjectId());
    setShortText(name);
    // Falls back to the view manager's "black" when the text colour slot is still empty. If that
    // is not found either, draw() uses opaque black by value.
    if (!getColour(1) && viewMan)
        if (AM_Colour* black = viewMan->findColour("black")) setColour(black, 1);
}

const char* AM_View_Label::displayedText() const
{
    return portText.current();
}

void AM_View_Label::textChanged()
{
    // Both caches are refilled only when empty, so a text change that skipped this step would go
    // on drawing the old text.
    truncated.clear();
    lines.clear();
    // The text may name a control on the panel.
    if (viewMan) viewMan->panelChanged();
    invalidate();
}

void AM_View_Label::setShortText(const char* value)
{
    portText.setShort(value, kMaxShortText);
    textChanged();
}

bool AM_View_Label::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // A text parameter's maxValue is its length, which sizes the storage before the base makes the
    // connection. A maximum of zero or less is passed on as length 0, which setParameterValue()
    // later treats as the full short-text limit.
    if (port == kTextPort && parameter)
    {
        const auto length = parameter->maxValue > 0.0f ? static_cast<std::int32_t>(parameter->maxValue) : 0;
        portText.connect(length);
    }
    return AM_FontControl::connectParameterPort(port, parameter);
}

// Lets the base handle the value when a parameter is bound, then copies the text into the buffer
// in use. Ports other than the text port are ignored and give 0.
std::int32_t AM_View_Label::setParameterValue(std::int32_t port, const void* value)
{
    if (port != kTextPort) return 0;
    const AM_ParameterPort* p = getPort(port);
    // Without a parameter the value is text, which the base would read as a number.
    const std::int32_t result = p && p->parameter >= 0 ? AM_FontControl::setParameterValue(port, value) : 0;
    const auto* source = static_cast<const char*>(value);
    // Compares addresses, not contents: when the label's own buffer comes back as the value there
    // is nothing to copy, and the caches can stay.
    if (!source || source == portText.current()) return result;
    const std::int32_t capacity = portText.getCapacity();
    if (portText.isLong())
        portText.setLong(source, static_cast<std::size_t>(capacity));
    else
    {
        // At most the parameter's length, and never past the short text.
        const std::size_t limit = std::min<std::size_t>(
            capacity > 0 ? static_cast<std::size_t>(capacity) : kMaxShortText, kMaxShortText);
        // A capacity of 20 limits the copy to 20 and a capacity of 0 to 254.
        portText.setShort(source, limit);
    }
    textChanged();
    return result;
}

std::int32_t AM_View_Label::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                           void* data)
{
    // There is no return here: after the refresh the message still goes on to the base at the end.
    if (message == kMsg_PresetChanged && metaDisplay) updateMetaText();
    if (message == kMsg_ShowColourSlot && argument >= 0)
    {
        // The inspector names colour slot `argument` of the control it shows; a slot the
        // control lacks leaves the label empty.
        const auto* control = dynamic_cast<const AM_ViewControl*>(sender);
        setShortText(control && argument < control->getNumColours() ? control->getColourSlotName(argument)
                                                                    : "");
        return 0;
    }
    // In edit mode the label only redraws, so that designing a panel does not change the
    // parameter's value.
    if (message == kMsg_TextInputDone)
    {
        // An edit of the text ended: a bound label hands the text to its parameter.
        if (isEditMode())
            invalidate();
        else if (const AM_ParameterPort* p = getPort(kTextPort); p && p->parameter >= 0)
            setAndSendParameterValue(kTextPort, portText.current());
        return 0;
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

// Works on the short text in up to three steps: optional truncation at the front, a cut to 255
// bytes, and for a bound label shortening at the end until it fits. The budget is in the units of
// measureText(), which include the context's scale.
std::string AM_View_Label::fitDisplayText(AM_Context& context, float budget)
{
    if (truncation == 1 && truncated.empty())
    {
        // truncateTextFront() takes an unscaled width, so the scale is divided out again; a scale
        // of zero or less counts as 1. With a label 100 wide at scale 2, draw() passes 180 and the
        // call gets 90.
        const float scale = context.getScale() > 0.0f ? context.getScale() : 1.0f;
        truncated = context.truncateTextFront(portText.shortBuffer(), budget / scale);
    }
    std::string shown = !truncated.empty() ? truncated : std::string(portText.shortBuffer());
    if (shown.size() > 255) shown.resize(AM_NameField::wholeCharacterLength(shown.c_str(), 255));
    const AM_ParameterPort* p = getPort(kTextPort);
    // A label without a parameter is returned at whatever width it has; draw() then relies on its
    // clip to cut it off.
    if (!p || p->parameter < 0 || context.measureText(shown.c_str()).width <= budget) return shown;
    // A bound text too wide ends in "...": characters go before the dots, then the dots.
    std::size_t keep = shown.size() >= 3 ? shown.size() - 3 : 0;
    // Texts under three bytes start with fewer dots, so the result is never longer than the text
    // it replaces.
    std::size_t dots = std::min<std::size_t>(3, shown.size());
    const auto build = [&shown](std::size_t head, std::size_t dotCount)
    { return shown.substr(0, AM_NameField::wholeCharacterLength(shown.c_str(), head)) + std::string(dotCount, '.'); };
    std::string candidate = build(keep, dots);
    // Each pass removes at least one byte of text or one dot, so the loop ends. "Reverb" is tried
    // as "Rev...", "Re...", "R...", "...", ".." and ".", and finally becomes empty. The test for
    // an empty candidate also keeps dots from being counted down past zero.
    while (!candidate.empty() && context.measureText(candidate.c_str()).width > budget)
    {
        if (keep > 0)
            keep = AM_NameField::wholeCharacterLength(shown.c_str(), keep - 1);
        else
            --dots;
        candidate = build(keep, dots);
    }
    return candidate;
}

// Paints graphic, background and text in that order, so a background colour covers the graphic.
// The text then takes one of three routes: wrapped lines in multi-line mode, a single line, or a
// block for long or fitted text. The clip pushed here has to be popped on each way out.
void AM_View_Label::draw(AM_Context& context)
{
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* background = getColour(0))
    {
        context.setColour(background);
        context.fillRect(bounds);
    }
    if (AM_Colour* colour = getColour(1))
        context.setColour(colour);
    else
        context.setColourRGBA32(0x000000ffu);
    AM_Rect textRect = bounds;
    context.pushClip();
    // The clip is half as high again as the label, 18 for a label of 12, which leaves room for
    // descenders and lowered text.
    context.intersectClip({bounds.x, bounds.y, bounds.width, bounds.height * 1.5f});
    const std::int32_t vAlignment = getFontVAlignment();
    if (multiLine)
    {
        // Does nothing while the line list is still filled; the font set above has to be in place
        // before it measures.
        splitLines(context);
        AM_Rect lineRect{bounds.x, bounds.y + getFontVOffset(), bounds.width, lineHeight};
        for (const std::string& line : lines)
        {
            AM_Rect r = lineRect;
            // Bottom alignment moves the text within its own line: with a line height of 20 and
            // font size 12 it drops by 8.
            if (vAlignment == 2) r.y += r.height - getFontSize();
            context.drawText(line.c_str(), r, getFontAlignment(), vAlignment == 1 ? 1 : 0);
            lineRect.y += lineHeight;
        }
        context.popClip();
        return;
    }
    const float budget = 0.9f * bounds.width * context.getScale();
    const std::string shown = fitDisplayText(context, budget);
    textRect.y += getFontVOffset();
    // Rounded down to whole units: font size 11 gives 16.5 and so 16. This local value hides the
    // member of the same name, which only multi-line mode uses.
    const float lineHeight = static_cast<float>(static_cast<std::int32_t>(getFontSize() * 1.5f));
    if (portText.getCapacity() <= kLongTextThreshold && !fitTextToRect)
    {
        // Vertical alignment: 0 top, 1 centred, 2 at the bottom.
        if (vAlignment == 2) textRect.y += textRect.height - getFontSize();
        context.drawText(shown.c_str(), textRect, getFontAlignment(), vAlignment == 1 ? 1 : 0);
    }
    else
    {
        // A long text is drawn whole from the long buffer, while a short one with fitTextToRect
        // uses the string already shortened to the budget.
        const char* block = portText.getCapacity() > kLongTextThreshold ? displayedText() : shown.c_str();
        // The 10 added here is part of the height that timerTick() steers towards, so a settled
        // meta display keeps that margin below its text.
        textHeight = context.drawTextBlock(block, textRect, getFontAlignment(), lineHeight) + 10.0f;
        // The meta display grows towards its text's height on the timer; other labels
        // keep their size and need no timer.
        if (metaDisplay && portText.getCapacity() > kLongTextThreshold && textHeight != bounds.height)
            setTimerActive(true);
    }
    context.popClip();
}

// A click-through label answers with the candidate the caller passed in, so a control found
// earlier keeps the click. Edit mode switches this off, because the label could not be selected
// otherwise.
AM_ViewControl* AM_View_Label::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    AM_ViewControl* found = AM_FontControl::getControlInPoint(point, relative, best);
    // Clicks fall through the label itself, not through its children.
    if (found == this && clickThrough && !isEditMode()) return best;
    return found;
}

// Offers the press to the parent and remembers whether it accepted. That answer decides whether
// mouseDrag() and mouseUp() forward anything, so the parent sees no drag or release for a press it
// refused.
bool AM_View_Label::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    AM_ViewControl* parent = parentControl();
    parentHoldsMouse = parent && parent->mouseDown(point, modifiers);
    return parentHoldsMouse;
}

AM_DragResult AM_View_Label::mouseDrag(const vec2& point)
{
    AM_ViewControl* parent = parentControl();
    return parentHoldsMouse && parent ? parent->mouseDrag(point) : AM_DragResult::KeepPointer;
}

void AM_View_Label::mouseUp(const vec2& point)
{
    AM_ViewControl* parent = parentControl();
    if (parentHoldsMouse && parent) parent->mouseUp(point);
    // Cleared even when there is no parent any more, so that the next gesture starts from a clean
    // state.
    parentHoldsMouse = false;
}

bool AM_View_Label::handleKeyEvent(std::int32_t code, std::uint32_t)
{
    // Returning false leaves the key to other handlers. At font size 3 or less '-' changes nothing
    // but still counts as handled.
    if (!isEditMode() || (code != kPlus && code != kMinus)) return false;
    if (code == kPlus)
        setFontSize(getFontSize() + 1.0f);
    else if (getFontSize() > 3.0f)
        setFontSize(getFontSize() - 1.0f);
    invalidate();
    return true;
}

// The base sees each property first, then the label picks out its own. The yes/no flags are only
// switched on here: any value but "yes" or "YES" leaves a flag as it was.
void AM_View_Label::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_FontControl::setProperty(name, id, value);
    if (!name || !value) return;
    if (std::strcmp(name, "labeltext") == 0 && !textLocked) setShortText(value);
    if (std::strcmp(name, "labelTextAlignment") == 0)
    {
        // Starts from the current setting, so if SScanf stores nothing the same value is written
        // back. The three numeric properties below work the same way.
        std::int32_t v = getFontAlignment();
        AM_STD::SScanf(value, "%d", &v);
        setFontAlignment(v);
    }
    if (std::strcmp(name, "labelTextVAlignment") == 0)
    {
        std::int32_t v = getFontVAlignment();
        AM_STD::SScanf(value, "%d", &v);
        setFontVAlignment(v);
    }
    if (std::strcmp(name, "displayTextSize") == 0)
    {
        float v = getFontSize();
        AM_STD::SScanf(value, "%f", &v);
        setFontSize(v);
    }
    if (std::strcmp(name, "displayTextVOffset") == 0)
    {
        float v = getFontVOffset();
        AM_STD::SScanf(value, "%f", &v);
        setFontVOffset(v);
    }
    if (std::strcmp(name, "fitTextToRect") == 0 && isYes(value)) fitTextToRect = true;
    if (std::strcmp(name, "parentLabel") == 0 && isYes(value)) parentLabel = true;
    if (std::strcmp(name, "metaDisplay") == 0 && isYes(value))
    {
        metaDisplay = true;
        // Fetches the texts at once instead of waiting for the next preset change.
        updateMetaText();
    }
    if (std::strcmp(name, "hasShadow") == 0 && isYes(value)) hasShadow = true;
    if (std::strcmp(name, "clickThrough") == 0 && isYes(value)) clickThrough = true;
}

void AM_View_Label::outputControl(std::FILE* file)
{
    AM_FontControl::outputControl(file);
    if (!file) return;
    // A bound label shows its parameter's value, so only an unbound one has a text of its own to
    // save.
    const AM_ParameterPort* p = getPort(kTextPort);
    if (!p || p->parameter < 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='labeltext' id='%d' value='%s'", getName(), 0,
                     portText.shortBuffer());
    const struct
    {
        const char* key;
        bool on;
    } flags[] = {{"parentLabel", parentLabel},
                 {"metaDisplay", metaDisplay},
                 {"hasShadow", hasShadow},
                 {"clickThrough", clickThrough},
                 {"fitTextToRect", fitTextToRect}};
    // Flags that are off are left out, which reads back correctly because they all start as false.
    // The keys have to match the names in setProperty().
    for (const auto& f : flags)
        if (f.on) std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='yes'", getName(), f.key);
}

std::int32_t AM_View_Label::describeProperties(AM_View_Property* records)
{
    // The base fills the first n records and the label appends behind them, so the caller's array
    // needs room for the base's records, these four and the resize ones. The records take the
    // address of the members, so edits land directly in this label.
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = yesNoProperty("clickThrough", &clickThrough, false);
    records[n++] = integerProperty("text truncation", &truncation, kTruncationNames, 0.0f, 1.0f, 0.0f);
    records[n++] = yesNoProperty("user edit", &userEdit, true);
    records[n++] = textRecord("edit dialog name", editDialogName, sizeof editDialogName);
    return n + addResizeProperties(records + n);
}

std::size_t AM_View_Label::textPropertyCapacity(const AM_View_Property& record) const
{
    // Recognises the record by the address of its buffer, not by its name.
    return record.value == editDialogName ? sizeof editDialogName : AM_FontControl::textPropertyCapacity(record);
}

AM_ViewControl* AM_View_Label::clone(bool siblings, AM_ViewControl* parent, float dx, float dy)
{
    AM_ViewControl* copy = AM_FontControl::clone(siblings, parent, dx, dy);
    if (auto* label = dynamic_cast<AM_View_Label*>(copy))
    {
        // The mark is carried over only when the copy goes to a different parent; a copy beside
        // the original, or one without a parent, does not get it here.
        if (parentLabel && parent && parent != parentControl()) label->parentLabel = true;
        // Goes through setShortText() so that the copy's caches are emptied along with the change.
        label->setShortText(portText.shortBuffer());
    }
    return copy;
}

// Chooses the buffer and its size first, then opens the dialog and returns; the text changes
// later, in the callback. Outside edit mode an unbound label, or one with user edit off, opens
// nothing.
void AM_View_Label::doubleClick(const vec2&, std::uint32_t)
{
    std::string title = "Label Name";
    char* edited = portText.shortBuffer();
    std::int32_t size = kLongTextThreshold;
    if (!isEditMode())
    {
        if (editDialogName[0]) title = editDialogName;
        const AM_ParameterPort* p = getPort(kTextPort);
        if (!p || p->parameter < 0 || !userEdit) return;
        if (portText.isLong())
        {
            edited = portText.longBuffer();
            size = portText.getCapacity();
        }
    }
    AM_ViewDialogService* service = viewMan ? viewMan->getDialogService() : nullptr;
    if (!service) return;
    AM_ViewDialogService::Values values;
    values.insert(makeTextEntry("Title", title));
    // strnlen() stops at the size limit, so the read stays within it even when no terminator comes
    // earlier.
    values.insert(makeTextEntry("Name", std::string(edited, strnlen(edited, static_cast<std::size_t>(size)))));
    values.insert(makeSizeEntry("Name", static_cast<std::uint32_t>(size)));
    // The callback holds plain pointers to the label and its buffer, which do not keep the label
    // alive. It therefore has to test this weak reference before it touches either of them.
    std::weak_ptr<bool> labelAlive = alive;
    service->showDialog(size > kLongTextThreshold ? "AM_View_Label.editLong" : "AM_View_Label.edit", values,
                        [this, labelAlive, edited, size](const std::string& button,
                                                         const AM_ViewDialogService::Values& result)
                        {
                            if (labelAlive.expired() || button != "Edit") return;
                            const auto entered = result.find("NameText");
                            if (entered == result.end()) return;
                            // Cuts at a whole character within size - 1 bytes, which leaves room
                            // for the terminator written below.
                            const std::size_t n = AM_NameField::wholeCharacterLength(
                                entered->second.c_str(), static_cast<std::size_t>(size - 1));
                            std::memcpy(edited, entered->second.data(), n);
                            edited[n] = 0;
                            textChanged();
                            if (const AM_ParameterPort* p = getPort(kTextPort); p && p->parameter >= 0)
                                setAndSendParameterValue(kTextPort, edited);
                        });
}

// Switches to the long buffer, looks up two parameters in the core module and joins six texts
// found by their ids. If the view interface, the module or either parameter is missing, it stops
// before writing any text.
void AM_View_Label::updateMetaText()
{
    constexpr std::size_t kMetaBytes = 4096;
    portText.makeLong(kMetaBytes);
    // Comes before the early return, so the caches are emptied even when no meta data can be
    // found.
    textChanged();
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* core = vi ? vi->getModuleByName("PCore") : nullptr;
    // A non-null core implies a non-null vi, so testing core is enough here.
    const AM_ParamInfo* author = core ? vi->findParameterInModule(core->moduleIndex, "MetaA") : nullptr;
    const AM_ParamInfo* category = core ? vi->findParameterInModule(core->moduleIndex, "MetaCat") : nullptr;
    if (!author || !category) return;
    // Each group holds three consecutive texts: author, description, usage; category,
    // features, character.
    const auto read = [vi](std::int32_t id, std::size_t limit, const char* missing)
    {
        // The neighbouring ids are computed by adding to the first, so each is checked for
        // existence before its value is read.
        const char* value = vi->getParamInfo(id, false)
                                ? static_cast<const char*>(vi->getParameterValueComplex(id, false))
                                : nullptr;
        if (!value)
        {
            AM_STD::logPrintf("%s", missing);
            return std::string();
        }
        std::string text(value, AM_NameField::wholeCharacterLength(value, limit));
        if (!text.empty())
        {
            AM_STD::unescape(text.data());
            // unescape() works in place and may shorten the text, while the string still has its
            // old length. Without this resize the leftover bytes would end up in the joined text.
            text.resize(std::strlen(text.c_str()));
        }
        return text;
    };
    // The reading order differs from the id order: with an author id of 40 the texts come from 41,
    // 42 and then 40. Changing the order here changes the order on screen.
    const std::string parts[] = {
        read(author->ParamID + 1, 510, "Description Param is not available"),
        read(author->ParamID + 2, 510, "Usage Param is not available"),
        read(author->ParamID, 126, "Author Param is not available"),
        read(category->ParamID, 510, "Category Param is not available"),
        read(category->ParamID + 1, 510, "Features Param is not available"),
        read(category->ParamID + 2, 510, "Character Param is not available"),
    };
    std::string joined;
    for (const std::string& part : parts)
    {
        if (part.empty()) continue;
        // The separator goes in only between texts that exist, so an empty one leaves no double
        // gap.
        if (!joined.empty()) joined += "\n\n";
        joined += part;
    }
    if (joined.empty()) joined = "- no information available -";
    // The read limits allow 5 * 510 + 126 = 2676 bytes, or 2686 with five separators, so this cut
    // at 4094 matters only if those limits grow.
    const std::size_t n = AM_NameField::wholeCharacterLength(joined.c_str(), kMetaBytes - 2);
    std::memcpy(portText.longBuffer(), joined.data(), n);
    invalidate();
}

// Moves the height by at most 16 a tick, up or down. From 12 to a text height of 50 the steps are
// 16, 16 and 6, and the timer is stopped in the tick that takes the last one.
void AM_View_Label::timerTick()
{
    const float d = textHeight - bounds.height;
    // Only a meta display follows its text; any other label has nothing to do here.
    if (!metaDisplay || d == 0.0f)
    {
        setTimerActive(false);
        return;
    }
    float step = d;
    if (d > 16.0f)
        step = 16.0f;
    else if (d < -16.0f)
        step = -16.0f;
    else
        setTimerActive(false);
    // The parent is invalidated before and after the change, so that both the old and the new area
    // are redrawn. It is resized by the same step, which keeps the space around the label
    // constant.
    AM_ViewControl* parent = parentControl();
    if (parent) parent->invalidate();
    resizeBy(0.0f, 0.0f, 0.0f, step, false);
    if (parent)
    {
        parent->resizeBy(0.0f, 0.0f, 0.0f, step, false);
        parent->invalidate();
    }
}

void AM_View_Label::setMultiLineText(const std::string& value)
{
    // An empty value makes splitLines() fall back to the short text.
    multiLineText = value;
    textChanged();
}

// Splits the source into paragraphs, lists the possible breaks of each one that is too wide, then
// fills every line with as much as fits. An empty source gives no lines.
void AM_View_Label::splitLines(AM_Context& context)
{
    if (!multiLine || !lines.empty()) return;
    const std::string source = !multiLineText.empty() ? multiLineText : std::string(portText.shortBuffer());
    // Widths depend on the context's font size, so it is set before the first measurement; the
    // font itself is the caller's to set.
    context.setFontSize(getFontSize());
    const float width = bounds.width;
    const auto widthOf = [&context](const std::string& s) { return context.measureText(s.c_str()).width; };
    // Paragraphs end at each run of line feeds and carriage returns; a leading run leaves
    // an empty first paragraph, a trailing one adds nothing.
    std::vector<std::string> paragraphs;
    // "a\n\nb" gives the two paragraphs "a" and "b", so blank lines in the source are not kept.
    for (std::size_t at = 0; !source.empty();)
    {
        const std::size_t end = source.find_first_of("\n\r", at);
        paragraphs.push_back(source.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = source.find_first_not_of("\n\r", end);
        if (at == std::string::npos) break;
    }
    struct Break
    {
        std::size_t end;  // the line ends before this position
        std::size_t next; // the following line starts here
    };
    // In "a, b" the comma gives {2, 2}, the space {2, 3} and the end {4, 4}. A break never ends
    // before the previous one's next, so the substring lengths below cannot go negative.
    std::vector<Break> breaks;
    for (const std::string& paragraph : paragraphs)
    {
        if (widthOf(paragraph) < width)
        {
            lines.push_back(paragraph);
            continue;
        }
        breaks.clear();
        for (std::size_t i = 0; i < paragraph.size(); ++i)
        {
            const char c = paragraph[i];
            if (c == ' ')
                breaks.push_back({i, i + 1});
            else if (c == ',' || c == '-' || c == '.' || c == ':' || c == ';')
                breaks.push_back({i + 1, i + 1});
        }
        // Adds the end of the paragraph unless its last character already made a break there;
        // otherwise the last word would be lost.
        if (breaks.empty() || breaks.back().next < paragraph.size())
            breaks.push_back({paragraph.size(), paragraph.size()});
        std::size_t start = 0;
        std::size_t previousNext = 0;
        std::string current;
        for (std::size_t b = 0; b < breaks.size(); ++b)
        {
            std::string candidate = paragraph.substr(start, breaks[b].end - start);
            // With room for nine equally wide characters, "red green blue" grows to "red green",
            // which is stored when "blue" no longer fits, and "blue" starts the next line. A piece
            // too wide by itself is not split: with nothing in current it is accepted as it is.
            if (widthOf(candidate) > width && !current.empty())
            {
                lines.push_back(current);
                // Continues behind the last accepted break, which is how the space at a line end
                // drops out.
                start = previousNext;
                candidate = paragraph.substr(start, breaks[b].end - start);
            }
            current = std::move(candidate);
            previousNext = breaks[b].next;
        }
        lines.push_back(current);
    }
}

// --- the label's edit menu ------------------------------------------------------------------

namespace
{
// Item 3 becomes 0x30005: the item in the high half, the group 5 in the low half.
// executeMenuCommand() takes the id apart in the same way.
std::int32_t ownEntry(std::int32_t item) { return (item << 16) | AM_View_Label::kOwnEntries; }

std::uint32_t checkMark(bool on)
{
    return on ? (AM_Menu::Action::kCheckable | AM_Menu::Action::kChecked) : AM_Menu::Action::kCheckable;
}
} // namespace

// Only the top-level call opens the menu and runs it; a nested call just adds its entries. The
// base is called with false for that reason, so its entries come first in the same menu.
bool AM_View_Label::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_FontControl::buildEditMenu(point, false);
    vm.addPopupItem(0, ownEntry(kEntryParentClickThrough), "parentClickThrough", nullptr, checkMark(parentHoldsMouse),
                   nullptr);
    vm.addPopupItem(0, ownEntry(kEntryMetaDisplay), "metaDisplay", nullptr, checkMark(metaDisplay), nullptr);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    const std::int32_t alignment = getFontAlignment();
    // The values 0, 1 and 2 for left, centre and right have to agree with those set in
    // executeMenuCommand().
    vm.addPopupItem(0, ownEntry(kEntryAlignLeft), "align left", nullptr, checkMark(alignment == 0), nullptr);
    vm.addPopupItem(0, ownEntry(kEntryAlignCenter), "align center", nullptr, checkMark(alignment == 1), nullptr);
    vm.addPopupItem(0, ownEntry(kEntryAlignRight), "align right", nullptr, checkMark(alignment == 2), nullptr);
    vm.addPopupItem(0, ownEntry(kEntryHasShadow), "hasShadow", nullptr, checkMark(hasShadow), nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_Label::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                       const AM_MenuEntry& entry)
{
    const auto word = static_cast<std::uint32_t>(entry.id);
    // Entry number 0, other menu kinds and ids of other groups belong to the base.
    if (kind != kEditMenuKind || entryNumber == 0 || (word & 0xFFFFu) != static_cast<std::uint32_t>(kOwnEntries))
        return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    // None of these redraws: the settings show at the next drawing.
    switch (static_cast<std::int32_t>(word >> 16))
    {
    case kEntryParentClickThrough: parentHoldsMouse = !parentHoldsMouse; break;
    case kEntryMetaDisplay: metaDisplay = !metaDisplay; break;
    case kEntryAlignLeft: setFontAlignment(0); break;
    case kEntryAlignCenter: setFontAlignment(1); break;
    case kEntryAlignRight: setFontAlignment(2); break;
    case kEntryHasShadow: hasShadow = !hasShadow; break;
    // An unknown item of the label's own group changes nothing but is still reported as handled.
    default: break;
    }
    return true;
}
