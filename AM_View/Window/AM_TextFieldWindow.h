#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/x11/AM_X11Window.h"

class AM_AGG_Context;
class AM_XcbConnection;

// The in-place text field of a control: a child window laid over the control, drawn in
// the control's colour and font size, that takes the keyboard focus and edits one line of
// UTF-8 text. It opens with all of its text selected, so the first letter typed replaces
// it. Return or losing the focus commits, Escape cancels; after either the field is done
// and the owner reads text() and removes it.
//
// Like the popup menu it has an X connection of its own, so the editor window's pump
// never takes its events. GUI thread only; the owner pumps it.
class AM_TextFieldWindow final : private AM_X11WindowClient
{
public:
    struct Style
    {
        std::uint32_t background = 0xff0000ffu; // RGBA; red when the control has no colour
        std::uint32_t textColour = 0x000000ffu;
        float fontSize = 12.0f;
        std::int32_t alignment = 0; // 0 left, 1 centre, 2 right
    };

    // A field at (x, y) of parent (0: the root window) on the display (empty: $DISPLAY).
    static std::unique_ptr<AM_TextFieldWindow> open(const std::string& displayName, std::uint32_t parent,
                                                    std::int32_t x, std::int32_t y, std::int32_t width,
                                                    std::int32_t height, const std::string& text,
                                                    const Style& style, std::string& error);
    ~AM_TextFieldWindow() override;
    AM_TextFieldWindow(const AM_TextFieldWindow&) = delete;
    AM_TextFieldWindow& operator=(const AM_TextFieldWindow&) = delete;

    // Handles waiting events; false once the connection broke (the field is then done,
    // cancelled).
    bool pump();
    // A key that reached the editor window while the field is open: the field takes it
    // as if typed into it.
    void typeKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers)
    {
        windowKey(down, virtualKey, character, modifiers);
    }
    bool isDone() const { return done; }
    bool isCommitted() const { return committed; }
    const std::string& text() const { return value; }
    bool isAllSelected() const { return allSelected; }
    // The caret as a byte offset into text(), always at the start of a character.
    std::size_t caret() const { return caretAt; }
    AM_X11Window& window() { return *x11; }
    AM_XcbConnection& connection() { return *display; }
    // The pixels as drawn last (premultiplied BGRA, rows of width words).
    const std::uint32_t* pixels() const;

    static constexpr std::uint32_t kSelectionColour = 0x3d7fd6ffu;

private:
    explicit AM_TextFieldWindow(const Style& style);
    void windowPaint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers) override;
    void windowMotion(float, float, std::uint32_t, bool) override {}
    void windowWheel(bool, std::int32_t, float, float, std::uint32_t) override {}
    void windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers) override;
    void windowFocus(bool in) override;
    void finish(bool commit);
    void insert(std::uint32_t character);
    void draw();

    Style style;
    std::unique_ptr<AM_XcbConnection> display;
    std::unique_ptr<AM_X11Window> x11;
    std::unique_ptr<AM_AGG_Context> context;
    std::string value;
    std::size_t caretAt = 0;
    bool allSelected = true;
    bool hadFocus = false;
    bool done = false;
    bool committed = false;
};
