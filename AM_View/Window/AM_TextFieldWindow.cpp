/*
 * Runs a one-line text editor in its own child window, from opening to a committed or cancelled
 * result. open connects, creates the window, points the drawing context at it and draws the first
 * picture. After that the owner calls pump, and the window's events arrive in the window...
 * methods, which change value, caretAt and allSelected and then redraw. finish sets the result,
 * and once done is set keys and pumping have no further effect.
 */
#include "AM_View/Window/AM_TextFieldWindow.h"

#include "AM_View/Window/AM_WindowKeys.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "platform/x11/AM_XcbConnection.h"

using namespace AM_WindowKeys;

AM_TextFieldWindow::AM_TextFieldWindow(const Style& s) : style(s), context(std::make_unique<AM_AGG_Context>()) {}

AM_TextFieldWindow::~AM_TextFieldWindow()
{
    // The context presents into the window and the window lives on the connection.
    context.reset();
    x11.reset();
    display.reset();
}

std::unique_ptr<AM_TextFieldWindow> AM_TextFieldWindow::open(const std::string& displayName, std::uint32_t parent,
                                                             std::int32_t x, std::int32_t y, std::int32_t width,
                                                             std::int32_t height, const std::string& text,
                                                             const Style& style, std::string& error)
{
    if (width < 1 || height < 1)
    {
        error = "text field of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used. Each early return below destroys
    // the half-built field, whose destructor copes with members that are still null.
    std::unique_ptr<AM_TextFieldWindow> self(new AM_TextFieldWindow(style));
    self->display = AM_XcbConnection::open(displayName.empty() ? nullptr : displayName.c_str(), error);
    if (!self->display) return nullptr;
    self->x11 = AM_X11Window::create(*self->display, parent, width, height, *self, error);
    if (!self->x11) return nullptr;
    // create takes only a size, so the position in the parent is set here.
    self->x11->moveResize(x, y, width, height);
    self->context->setOwnWindow(self->display.get(), self->x11->id());
    self->value = text;
    self->caretAt = text.size();
    self->x11->focus();
    self->draw();
    return self;
}

bool AM_TextFieldWindow::pump()
{
    // A finished field reads no more events and still answers true.
    if (done) return true;
    if (!x11->pump())
    {
        // This cancels only if nothing was decided yet: a commit made while the events were
        // handled stays a commit.
        finish(false);
        return false;
    }
    return true;
}

const std::uint32_t* AM_TextFieldWindow::pixels() const
{
    return context->getPixels();
}

void AM_TextFieldWindow::finish(bool commit)
{
    // The first result wins. Losing the focus after Escape, for instance, must not turn the cancel
    // into a commit.
    if (done) return;
    done = true;
    committed = commit;
}

void AM_TextFieldWindow::insert(std::uint32_t character)
{
    // Typing over the selection replaces it: with "Gain" selected, "a" leaves the value "a" and
    // the caret at 1.
    if (allSelected)
    {
        value.clear();
        caretAt = 0;
        allSelected = false;
    }
    const std::string bytes = AM_STD::encodeUtf8Char(character);
    value.insert(caretAt, bytes);
    // The caret counts bytes, not characters, so a two-byte "é" moves it by 2.
    caretAt += bytes.size();
}

void AM_TextFieldWindow::windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t)
{
    // done is tested here as well as in pump, because typeKey brings keys in without going through
    // pump.
    if (!down || done) return;
    switch (virtualKey)
    {
    case kKeyReturn:
        finish(true);
        return;
    case kKeyEscape:
        finish(false);
        return;
    case kKeyBackspace:
    case kKeyDelete:
        if (allSelected)
        {
            value.clear();
            caretAt = 0;
        }
        else if (virtualKey == kKeyBackspace)
        {
            // A whole UTF-8 character is removed, never a part of one, so the caret stays on a
            // character boundary. Delete removes the one after the caret and leaves the caret
            // where it is.
            const std::size_t from = AM_STD::previousUtf8Character(value, caretAt);
            value.erase(from, caretAt - from);
            caretAt = from;
        }
        else
            value.erase(caretAt, AM_STD::nextUtf8Character(value, caretAt) - caretAt);
        allSelected = false;
        break;
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyEnd:
        // Leaving the selection puts the caret at its side, as text fields do.
        if (allSelected)
            caretAt = (virtualKey == kKeyLeft || virtualKey == kKeyHome) ? 0 : value.size();
        else if (virtualKey == kKeyLeft)
            caretAt = AM_STD::previousUtf8Character(value, caretAt);
        else if (virtualKey == kKeyRight)
            caretAt = AM_STD::nextUtf8Character(value, caretAt);
        else
            caretAt = virtualKey == kKeyHome ? 0 : value.size();
        allSelected = false;
        break;
    default:
        // Control characters (Tab among them) do not go into a one-line field.
        if (character < 0x20 || character == 0x7F) return;
        insert(character);
        break;
    }
    draw();
}

void AM_TextFieldWindow::windowFocus(bool in)
{
    // Only a focus the field had can be lost: the focus it asked for may come late.
    if (in)
        hadFocus = true;
    else if (hadFocus)
        finish(true);
}

void AM_TextFieldWindow::windowButton(bool down, std::int32_t, float, float, std::uint32_t)
{
    // The mouse moves neither the caret nor the selection; a release just redraws the field.
    if (!down) draw();
}

void AM_TextFieldWindow::windowPaint(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    // The pixels drawn last are shown again without a redraw, as the methods that change the text
    // call draw themselves.
    context->presentRect({0.0f, 0.0f, static_cast<float>(x11->width()), static_cast<float>(x11->height())}, true);
}

void AM_TextFieldWindow::draw()
{
    const auto w = static_cast<float>(x11->width());
    const auto h = static_cast<float>(x11->height());
    context->setBounds(0.0f, 0.0f, w, h);
    context->beginDraw();
    context->setColourRGBA32(style.background);
    context->fillRect({0.0f, 0.0f, w, h});
    context->setFontSize(style.fontSize);
    const float textWidth = context->measureText(value.c_str()).width;
    // Worked out from the same width and alignment that drawText gets, because the selection box
    // and the caret are placed from it and have to line up with the text.
    const float left = AM_AGG_Context::textPenX(0.0f, w, textWidth, style.alignment);
    if (allSelected && !value.empty())
    {
        context->setColourRGBA32(kSelectionColour);
        context->fillRect({left, 0.0f, textWidth, h});
    }
    context->setColourRGBA32(allSelected ? 0xffffffffu : style.textColour);
    context->drawText(value.c_str(), {0.0f, 0.0f, w, h}, style.alignment, 1);
    if (!allSelected)
    {
        // The caret stands after the measured width of the text before it. The cut at caretAt
        // relies on that offset lying between two characters.
        const float caretX = left + context->measureText(value.substr(0, caretAt).c_str()).width;
        context->setColourRGBA32(style.textColour);
        // One pixel wide and two short of each edge: a field 20 pixels high gets a caret of 16.
        context->fillRect({caretX, 2.0f, 1.0f, h - 4.0f});
    }
    context->presentRect({0.0f, 0.0f, w, h}, true);
}
