// The text that goes into and comes out of the editor's text entries, and the in-place
// text field laid over a control.
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 character:
// a cut that would land on a continuation byte moves back to the start of its character.
std::size_t cutAtCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) return text.size();
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return end;
}
} // namespace

std::string AM_Win_ViewMan::initialEntryText(const char* text)
{
    if (!text || !*text) return "...";
    std::string doubled;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '\n' || *p == '\r')
            doubled += "\r\n";
        else
            doubled.push_back(*p);
    }
    // A line end is never split either: "\r\n" is one character here.
    std::size_t end = cutAtCharacter(doubled, kTextBufferBytes - 1);
    if (end > 0 && end < doubled.size() && doubled[end - 1] == '\r' && doubled[end] == '\n') --end;
    doubled.resize(end);
    return doubled;
}

void AM_Win_ViewMan::copyEntryResult(const std::string& entered, char* buffer, std::int32_t length)
{
    if (!buffer || length < 1) return;
    std::string single;
    for (std::size_t i = 0; i < entered.size(); ++i)
    {
        const char c = entered[i];
        if (c == '\r' || c == '\n')
        {
            const char other = c == '\r' ? '\n' : '\r';
            if (i + 1 < entered.size() && entered[i + 1] == other) ++i;
            single.push_back('\n');
        }
        else
            single.push_back(c);
    }
    const std::size_t end = cutAtCharacter(single, static_cast<std::size_t>(length) - 1);
    single.copy(buffer, end);
    buffer[end] = '\0';
}

void AM_Win_ViewMan::setTextField(TextFieldOpener opener, TextFieldCloser closer)
{
    textFieldOpener = std::move(opener);
    textFieldCloser = std::move(closer);
}

void AM_Win_ViewMan::startTextInputInplace(AM_Object* client, std::int32_t size, char* buffer, void* value)
{
    if (!textFieldOpener)
    {
        AM_ViewMan::startTextInputInplace(client, size, buffer, value);
        return;
    }
    if (textFieldOpen)
    {
        AM_STD::logPrintf("not starting new inplace text input, closing existing input window first");
        abortTextInput(false);
    }
    if (getTextInputCount() >= 1)
    {
        AM_STD::logPrintf("not starting new inplace text input, because there seems to be one other open input window");
        return;
    }
    if (!context || !buffer || size < 1 || static_cast<std::size_t>(size) > kTextBufferBytes) return;
    TextFieldRequest request;
    const float scale = context->getScale();
    auto* control = dynamic_cast<AM_ViewControl*>(client);
    auto* fontControl = dynamic_cast<AM_FontControl*>(client);
    // A control without a font of its own gets the contexts' starting size.
    const float fontSize = fontControl ? fontControl->getFontSize() : 9.0f;
    request.fontHeight = (fontSize + 3.0f) * scale;
    if (control)
    {
        AM_Rect r = control->getBounds();
        if (fontControl) r.y += fontControl->getFontVOffset() + 1.0f;
        request.deviceRect = {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
        if (fontControl && fontControl->getFontVAlignment() == 1 && request.deviceRect.height > request.fontHeight)
        {
            request.deviceRect.y += (request.deviceRect.height - request.fontHeight) / 2.0f;
            request.deviceRect.height = request.fontHeight;
        }
        if (const AM_Colour* colour = control->getColour(0))
            request.background = (colour->getRGBA32() & 0xffffff00u) | 0xffu;
    }
    if (fontControl) request.alignment = fontControl->getFontAlignment() == 1 || fontControl->getFontAlignment() == 2
                                             ? fontControl->getFontAlignment()
                                             : 0;
    request.text.assign(buffer, strnlen(buffer, static_cast<std::size_t>(size)));
    if (!textFieldOpener(request))
    {
        AM_STD::logPrintf("ERROR(AM_Win_ViewMan): the text field could not open");
        return;
    }
    textFieldOpen = true;
    fieldBuffer = buffer;
    fieldLength = size;
    // The base records the request and counts the open entry.
    AM_ViewMan::startTextInput(client, size, buffer, value);
    setTextInputActive(true);
    setTextEntryMode(1);
}

void AM_Win_ViewMan::startTextInput(AM_Object* client, std::int32_t length, char* text, void* data)
{
    if (getTextInputCount() >= 1)
    {
        AM_STD::logPrintf("not starting new text input, because there seems to be one other open input window");
        return;
    }
    if (!textFieldOpener)
    {
        AM_ViewMan::startTextInput(client, length, text, data);
        return;
    }
    startTextInputInplace(client, length, text, data);
}

void AM_Win_ViewMan::cancelTextInputInplace()
{
    if (getTextEntryMode() == 1) abortTextInput(true);
}

void AM_Win_ViewMan::commitTextInputInplace()
{
    if (getTextEntryMode() == 1) abortTextInput(false);
}

void AM_Win_ViewMan::endTextInputInplace(bool commit, const std::string& text)
{
    if (textFieldEnding || !textFieldOpen) return;
    textFieldEnding = true;
    // A text the shared buffer cannot hold is no text at all rather than a cut one.
    sharedText = commit && text.size() < kTextBufferBytes ? text : std::string();
    abortTextInput(!commit);
    textFieldEnding = false;
}

void AM_Win_ViewMan::abortTextInput(bool cancelled)
{
    const bool wasField = textFieldOpen;
    if (textFieldOpen)
    {
        textFieldOpen = false;
        std::string text = textFieldCloser ? textFieldCloser() : std::string();
        // Ended from here (a key to the editor, a new field): the field's text as it stands.
        if (!textFieldEnding) sharedText = text.size() < kTextBufferBytes ? std::move(text) : std::string();
    }
    AM_STD::logPrintf("AM_Win_ViewMan::abortTextInput");
    setTextInputActive(false);
    // Only a field's commit writes back: the dialog's entries fill the buffer themselves.
    if (wasField && !cancelled && fieldBuffer) copyEntryResult(sharedText, fieldBuffer, fieldLength);
    if (wasField)
    {
        fieldBuffer = nullptr;
        fieldLength = 0;
    }
    AM_ViewMan::abortTextInput(cancelled);
}
