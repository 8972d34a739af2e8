/*
 * Shows a string, lets the user change it through the view manager's in-place field and keeps it
 * in step with the parameter on the text port. A press, key or double click leads to startEditing,
 * which fills editBuffer; the field's closing message leads to editEnded, which moves the buffer
 * into text, runs the commit callback and sends the value on. Parameter and preset changes come in
 * the other way, through textReplaced and setText. Drawing works from shortened copies of the
 * strings, so whatever alters a string, the font or the bounds has to clear those copies.
 */
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const std::int32_t kTextInputKinds[] = {static_cast<std::int32_t>(kParamKind_Text)};
const AM_ViewPortDefinition kTextInputPorts[] = {{0, "Text", 1, kTextInputKinds}};
// The order has to follow the ColourSlot enum, because draw looks colours up by slot number, not
// by name.
const AM_Name32 kTextInputColours[] = {AM_Name32("Background"),   AM_Name32("Background disabled"),
                                       AM_Name32("Text"),         AM_Name32("Text disabled"),
                                       AM_Name32("Text not set"), AM_Name32("Text not set & disabled"),
                                       AM_Name32("Cursor Color")};
// Slot 0 is the normal picture and slot 1 the disabled one; draw uses these numbers directly.
const AM_Name32 kTextInputGraphics[] = {AM_Name32("Background"), AM_Name32("Background disabled")};
// The position in this list is the stored mode: 0 is "none" and 1 is "left", which is also the
// member's initial value.
const AM_Name32 kTextInputTruncationNames[] = {AM_Name32("none"), AM_Name32("left"), AM_Name32()};
} // namespace

AM_View_TextInput::AM_View_TextInput(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    // The counts passed here must match the tables above: one port, seven colours and two
    // graphics.
    declareResources(0, 1, kTextInputPorts, 0, nullptr, 7, kTextInputColours, 2, kTextInputGraphics, false);
    setDefaultName(getObjectId());
    text.reserve(kTextReserve);
    // A skin's default text colour gives way to plain black; without one drawing uses black.
    if (getColour(kColourText) && viewMan)
        if (AM_Colour* black = viewMan->findColour("black")) setColour(black, kColourText);
}

void AM_View_TextInput::setText(const std::string& value)
{
    // The shortened copy belongs to the old string, so it is emptied before the new text goes in.
    fitted.clear();
    text = value;
    invalidate();
    // The flag is set by startEditing when a key control existed at that moment, so focus returns
    // here only for a text that arrives as part of such an edit.
    if (notifyAfterEdit && viewMan) viewMan->setActiveControl(this, 0);
}

void AM_View_TextInput::textReplaced(const char* value)
{
    // At most 255 bytes are taken, so a block without a terminator is not read beyond that. Null
    // gives an empty text.
    setText(value ? std::string(value, strnlen(value, kTextReserve - 1)) : std::string());
}

void AM_View_TextInput::setEmptyReplacement(const std::string& value)
{
    // The limit of 63 keeps one byte of the 64-byte buffer for the terminator written below.
    const std::size_t n = AM_NameField::wholeCharacterLength(value.c_str(), kReplacementReserve - 1);
    std::memcpy(emptyReplacement, value.data(), n);
    emptyReplacement[n] = 0;
    fittedEmptyReplacement.clear();
    invalidate();
}

void AM_View_TextInput::setTextTruncation(std::int32_t mode)
{
    // The mode decides how both strings are shortened, so both copies are dropped. No redraw is
    // requested here; callers that need one at once must ask for it.
    textTruncation = mode;
    fitted.clear();
    fittedEmptyReplacement.clear();
}

void AM_View_TextInput::setFont(AM_Font* f)
{
    // The base stores the font first; the copies were measured with the previous one and are
    // rebuilt at the next draw.
    AM_FontControl::setFont(f);
    fitted.clear();
    fittedEmptyReplacement.clear();
}

void AM_View_TextInput::setFontSize(float size)
{
    AM_FontControl::setFontSize(size);
    fitted.clear();
    fittedEmptyReplacement.clear();
}

void AM_View_TextInput::boundsChanged()
{
    // The width available to the text comes from bounds, so a resize makes both shortened copies
    // stale.
    fitted.clear();
    fittedEmptyReplacement.clear();
}

std::int32_t AM_View_TextInput::setParameterValue(std::int32_t port, const void* value)
{
    // Other ports are answered with 0 and do not reach the base class.
    if (port != kTextPort) return 0;
    const AM_ParameterPort* p = getPort(port);
    // Without a parameter the value is text, which the base would read as a number.
    if (!p || p->parameter < 0)
    {
        textReplaced(static_cast<const char*>(value));
        return 0;
    }
    // The base has to store the value before the block is read back below, otherwise the old text
    // would be shown.
    const std::int32_t result = AM_FontControl::setParameterValue(port, value);
    // The text is the parameter's block as the port reports it: what the caller handed in
    // may be a stale copy, or this control's own text about to be replaced.
    textReplaced(static_cast<const char*>(getPortComplexData(port)));
    return result;
}

std::int32_t AM_View_TextInput::receiveMessage(AM_Object* sender, std::uint32_t message,
                                               std::int32_t argument, void* data)
{
    if (message == kMsg_TextInputDone)
    {
        // A non-zero argument means the edit was cancelled.
        editEnded(argument != 0);
        return 0;
    }
    if (message == kMsg_PresetChanged)
    {
        // Without a block to read, the present text stays as it is.
        if (const void* block = getPortComplexData(kTextPort)) textReplaced(static_cast<const char*>(block));
        return 0;
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

void AM_View_TextInput::startEditing()
{
    // Remembered now, because opening the field may change which control has the keys; editEnded
    // and setText use it to give the focus back.
    if (viewMan && viewMan->getKeyControl()) notifyAfterEdit = true;
    // The text's buffer holds 256 characters; the in-place field takes no more.
    const std::size_t size = maxLength > 0 ? static_cast<std::size_t>(maxLength) : kTextReserve;
    // Filling with zeros also supplies the terminator: the copy below stops one byte short of the
    // size. With maxLength 8 the buffer has 8 bytes and takes up to 7 of text; with 0 it has 256
    // and takes up to 255.
    editBuffer.assign(size, '\0');
    std::memcpy(editBuffer.data(), text.data(), std::min(text.size(), size - 1));
    // While this is set draw shows no text, so the old string does not appear beneath the field.
    editing = true;
    if (!viewMan) return;
    viewMan->startTextInputInplace(this, static_cast<std::int32_t>(size), editBuffer.data(), nullptr);
    // A field that did not open (another one is open, or there is none to open) would
    // leave the text hidden for good.
    if (!viewMan->isTextEntryOpen()) editing = false;
}

void AM_View_TextInput::editEnded(bool cancelled)
{
    editing = false;
    // A cancelled edit keeps the previous text. The buffer is longer than what was typed, so it is
    // read as a C string up to its first zero.
    if (!cancelled && !editBuffer.empty()) text.assign(editBuffer.c_str());
    editBuffer.clear();
    // Cuts the string at an embedded zero, so its size agrees with what C string users see.
    text.resize(std::strlen(text.c_str()));
    fitted.clear();
    // Runs before the parameter is sent. The text is copied after this call, so a callback that
    // calls setText decides what is sent.
    if (commitCallback) commitCallback(*this, text, cancelled);
    if (const AM_ParameterPort* p = getPort(kTextPort); p && p->parameter >= 0)
    {
        // A copy: storing the value reads the parameter's block back into `text`, which
        // still holds the old text until the engine has the new one.
        const std::string typed = text;
        setAndSendParameterValue(kTextPort, typed.c_str());
        fitted.clear();
        invalidate();
        if (notifyAfterEdit && viewMan) viewMan->setActiveControl(this, 0);
        // Cleared only after the send, since a setText caused by it still has to see the flag.
        notifyAfterEdit = false;
        return;
    }
    notifyAfterEdit = false;
    invalidate();
}

bool AM_View_TextInput::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    // The comparison is exact, so a right press combined with other modifier bits skips the hook.
    // A press the hook does not handle carries on below as an ordinary one.
    if (modifiers == AM_Modifier::Secondary && mouseHook)
        if (const HookResult r = mouseHook(*this, point, modifiers); r.handled) return r.value;
    // In double-click mode a single press belongs to the delegate and does not open the field;
    // without a delegate the answer is false.
    if (doubleClickToEdit) return mouseDelegate.down ? mouseDelegate.down(*this, point, modifiers) : false;
    startEditing();
    return false;
}

AM_DragResult AM_View_TextInput::mouseDrag(const vec2& point)
{
    if (doubleClickToEdit && mouseDelegate.drag) mouseDelegate.drag(*this, point);
    return AM_DragResult::KeepPointer;
}

void AM_View_TextInput::mouseUp(const vec2& point)
{
    if (doubleClickToEdit && mouseDelegate.up) mouseDelegate.up(*this, point);
}

void AM_View_TextInput::doubleClick(const vec2&, std::uint32_t)
{
    if (doubleClickToEdit) startEditing();
}

bool AM_View_TextInput::handleKeyEvent(std::int32_t code, std::uint32_t)
{
    // In the skin's edit mode keys change the font size and never reach the text handling below.
    if (isEditMode()) return AM_TextControl::fontSizeKey(*this, code);
    if (code == AM_KeyCode::Return)
    {
        // Return takes the same path as a plain press at the origin, so in double-click mode it
        // goes to the delegate's down function.
        mouseDown(vec2{0.0f, 0.0f}, 0);
        return true;
    }
    // The key still counts as unhandled after the handler has run.
    if (code == AM_KeyCode::Backspace && backspaceHandler) backspaceHandler(*this, code, code);
    return false;
}

void AM_View_TextInput::draw(AM_Context& context)
{
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    const bool on = enabled;
    // A disabled control without a picture of its own falls back to the normal one.
    AM_Graphic* graphic = on ? getGraphic(0) : (getGraphic(1) ? getGraphic(1) : getGraphic(0));
    if (graphic) graphic->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    AM_Colour* fill = on ? getColour(kColourBackground)
                         : (getColour(kColourBackgroundDisabled) ? getColour(kColourBackgroundDisabled)
                                                                 : getColour(kColourBackground));
    // The fill is painted after the graphic, so it lies on top where both are set.
    if (fill)
    {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    // True only when there is a replacement to show; with both strings empty the normal text
    // colours apply.
    const bool empty = text.empty() && emptyReplacement[0] != 0;
    AM_Colour* colour = nullptr;
    // A disabled control tries the colour for a missing text first, then the disabled text colour.
    // If neither is set, the choice falls through to the enabled colours and at last to black.
    if (!on)
    {
        if (empty && getColour(kColourTextNotSetDisabled))
            colour = getColour(kColourTextNotSetDisabled);
        else if (getColour(kColourTextDisabled))
            colour = getColour(kColourTextDisabled);
    }
    if (!colour)
        colour =
            empty && getColour(kColourTextNotSet) ? getColour(kColourTextNotSet) : getColour(kColourText);
    if (colour)
        context.setColour(colour);
    else
        context.setColourRGBA32(0x000000ffu);
    // Nine tenths of the scaled width, cut to a whole number: a width of 64 at scale 1 gives 57.6
    // and so 57.
    const float maxWidth =
        static_cast<float>(static_cast<std::int32_t>(context.getScale() * bounds.width * 0.9f));
    if (editing)
        shown.clear();
    else if (empty)
        shown = AM_TextControl::fittedText(context, emptyReplacement, fittedEmptyReplacement, maxWidth,
                                           textTruncation);
    else
        shown = AM_TextControl::fittedText(context, text, fitted, maxWidth, textTruncation);
    AM_Rect textRect = bounds;
    textRect.y += getFontVOffset();
    context.pushClip();
    // The clip is half as tall again as the control, 18 for a height of 12, which leaves room for
    // text moved down by the font offset.
    context.intersectClip({bounds.x, bounds.y, bounds.width, bounds.height * 1.5f});
    if (!fitTextToRect)
        AM_TextControl::drawAligned(context, shown.c_str(), textRect, getFontAlignment(), getFontVAlignment(),
                                    getFontSize());
    else
        context.drawTextBlock(shown.c_str(), textRect, getFontAlignment(),
                              static_cast<float>(static_cast<std::int32_t>(getFontSize() * 1.5f)));
    context.popClip();
}

void AM_View_TextInput::propertyChanged(const char* name)
{
    if (!name || std::strcmp(name, "empty string replace") != 0) return;
    // The buffer may have been written from outside, so its last byte is forced to zero before it
    // is read as a string.
    emptyReplacement[kReplacementReserve - 1] = 0;
    fittedEmptyReplacement.clear();
    invalidate();
}

void AM_View_TextInput::outputControl(std::FILE* file)
{
    AM_FontControl::outputControl(file);
    // Written only when on, which suits setProperty: it switches the flag on for "yes" and has no
    // value that switches it off.
    if (file && fitTextToRect)
        std::fprintf(file, "\nPROPERTY control='%s' name='fitTextToRect' id='0' value='yes'", getName());
}

void AM_View_TextInput::setProperty(const char* name, std::int32_t id, const char* value)
{
    // The base goes first, so the checks below see members it has already updated.
    AM_FontControl::setProperty(name, id, value);
    if (!name || !value) return;
    if (std::strcmp(name, "labeltext") == 0) setText(value);
    AM_TextControl::readStyleProperty(*this, name, value, true);
    if (std::strcmp(name, "fitTextToRect") == 0 &&
        (std::strcmp(value, "yes") == 0 || std::strcmp(value, "YES") == 0))
        fitTextToRect = true;
    // The generic property code writes the buffer itself: the fitted form follows.
    if (std::strcmp(name, "empty string replace") == 0) propertyChanged(name);
    // Passing the current mode back in changes nothing but clears both shortened copies.
    if (std::strcmp(name, "text truncation") == 0) setTextTruncation(textTruncation);
}

std::int32_t AM_View_TextInput::describeProperties(AM_View_Property* records)
{
    // New records go behind those of the base, and the array must have room for all of them.
    std::int32_t n = AM_FontControl::describeProperties(records);
    AM_View_Property truncation =
        integerProperty("text truncation", &textTruncation, kTextInputTruncationNames, 0.0f, 1.0f, 0.0f);
    truncation.step = 1.0f;
    records[n++] = truncation;
    AM_View_Property replacement;
    replacement.kind = AM_View_Property::kText;
    std::snprintf(replacement.name, sizeof replacement.name, "%s", "empty string replace");
    // The record points at the member buffer itself, and textPropertyCapacity recognises it by
    // this address.
    replacement.value = emptyReplacement;
    replacement.maximum = static_cast<float>(kReplacementReserve - 1);
    records[n++] = replacement;
    records[n++] = yesNoProperty("double click to edit", &doubleClickToEdit, false);
    return n + addResizeProperties(records + n);
}

std::size_t AM_View_TextInput::textPropertyCapacity(const AM_View_Property& record) const
{
    // Compares addresses, not contents, so another record holding the same words still gets the
    // base's capacity.
    return record.value == emptyReplacement ? kReplacementReserve
                                            : AM_FontControl::textPropertyCapacity(record);
}

bool AM_View_TextInput::buildEditMenu(const vec2& point, bool topLevel)
{
    return AM_TextControl::buildAlignedEditMenu(*this, viewMan, point, topLevel);
}

bool AM_View_TextInput::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                           const AM_MenuEntry& entry)
{
    return AM_TextControl::executeAlignedMenuCommand(*this, point, kind, entryNumber, entry);
}
