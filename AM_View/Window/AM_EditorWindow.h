#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AM_View/control/AM_EndlessDrag.h"
#include "platform/x11/AM_X11Window.h"

class AM_Cursor;
class AM_Win_ViewMan;
enum class AM_SystemCursorShape;
class AM_XcbConnection;

// The editor's window in the host's window: the X child window of the editor's
// connection bound to its view manager. Expose paints through the view manager's
// context, wheel buttons become notches, keys virtual keys and characters, and the
// editor timer runs at the monitor's rate. Pointer buttons and movements go to the view
// manager, and its endless drags hide and warp this window's pointer.
//
// GUI thread only. The view manager and the connection outlive the window.
class AM_EditorWindow final : public AM_X11WindowClient, public AM_EndlessDrag::Pointer
{
public:
    // Null, with the reason, when the window cannot be made.
    static std::unique_ptr<AM_EditorWindow> open(AM_Win_ViewMan& viewMan, AM_XcbConnection& connection,
                                                 std::uint32_t parent, std::int32_t width, std::int32_t height,
                                                 std::string& error);
    ~AM_EditorWindow() override;

    AM_X11Window& window() { return *x11; }
    std::uint32_t id() const;
    // The period the host's timer should call tick with.
    std::int32_t timerPeriodMs() const { return timerPeriod; }
    // The editor timer: also drains the connection, for hosts that do not watch its file
    // descriptor.
    void tick();
    // Handles what waits on the connection; false once the connection broke.
    bool pump();
    std::int64_t getPaintCount() const { return paints; }
    // While blocked the window still paints but takes no input: pointer and key events are
    // dropped. (A modal dialog of the editor holds the window's input instead, so that the
    // release of the press that opened it is not lost: AM_X11Window::holdInputModally.)
    void setInputBlocked(bool blocked) { inputBlocked = blocked; }
    bool isInputBlocked() const { return inputBlocked; }

    // The editor window's cursor table: the X cursor theme's name of each system shape.
    static const char* themeCursorName(AM_SystemCursorShape shape);
    // Shows a cursor of the view manager: a system shape from the cursor theme, a cursor
    // drawn from a skin graphic as it was drawn, the arrow for none or one without a shape.
    void showCursor(const AM_Cursor* cursor);
    // The theme cursor shown last, empty while a drawn cursor shows.
    const std::string& getThemeCursorShown() const { return themeCursorShown; }

    void windowPaint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers) override;
    void windowMotion(float x, float y, std::uint32_t modifiers, bool buttonHeld) override;
    void windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t modifiers) override;
    // Alt combinations reach the editor only while its window has the keyboard focus and
    // the key-focus control asked for them, and Alt+Backspace always; the others are left
    // to the host, whose shortcuts keep working.
    void windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers) override;
    void windowFocus(bool in) override { focused = in; }
    bool hasKeyboardFocus() const { return focused; }
    // The Alt combinations left to the host so far.
    std::int64_t getKeysLeftToHost() const { return keysLeftToHost; }
    void windowColourProfileChanged() override;

    // The pointer of endless drags, in root window pixels.
    bool position(std::int32_t& x, std::int32_t& y) override;
    void warp(std::int32_t x, std::int32_t y) override;
    void setHidden(bool hidden) override;
    // getMonitorWorkAreaSize on X: the desktop's work area (_NET_WORKAREA) around the window.
    bool workArea(AM_Rect& area) override;
    bool windowToScreen(float x, float y, std::int32_t& sx, std::int32_t& sy) override;

private:
    AM_EditorWindow(AM_Win_ViewMan& viewMan, AM_XcbConnection& connection) : viewMan(viewMan), connection(connection) {}

    AM_Win_ViewMan& viewMan;
    AM_XcbConnection& connection;
    std::unique_ptr<AM_X11Window> x11;
    std::int32_t timerPeriod = 40;
    std::int64_t paints = 0;
    bool inputBlocked = false;
    bool focused = false;
    std::int64_t keysLeftToHost = 0;
    std::string themeCursorShown;
};
