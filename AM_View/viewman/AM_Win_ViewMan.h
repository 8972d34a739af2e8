#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/control/AM_EndlessDrag.h"
#include "AM_View/objects/AM_PopupMenuPages.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_Win_Context.h"

class AM_Graphic;

// A menu item's icon: size x size premultiplied BGRA words, top row first.
struct AM_MenuIconBitmap
{
    std::int32_t size = 0;
    std::vector<std::uint32_t> pixels;
};

// The view manager of an editor window: an AM_ViewMan that owns the window's drawing
// context (one of the three renderers) and knows the host window the editor lives in and
// the display's DPI factor (the base's). The renderers' view managers derive from it and make the
// contexts of their own kind: the window's, offscreen ones and menu icons.
//
// GUI thread only.
class AM_Win_ViewMan : public AM_ViewMan
{
public:
    AM_Win_ViewMan(AM_View_Interface* viewInterface, void* owner, std::uint32_t parentWindow);
    ~AM_Win_ViewMan() override;

    AM_Context* getContext() override { return context.get(); }
    AM_Win_Context* getWinContext() const { return context.get(); }
    // Takes ownership; a context held before is deleted.
    void setContext(std::unique_ptr<AM_Win_Context> newContext);

    std::uint32_t getParentWindow() const { return parentWindow; }
    // The editor moved to another host window: the context follows and the size counts
    // as changed.
    void setParentWindow(std::uint32_t window);
    std::int64_t getSizeChangeCount() const { return sizeChangeCount; }

    // An offscreen context of the renderer's kind for a logical rectangle (only its size
    // counts, truncated to whole pixels), owned by the caller.
    std::unique_ptr<AM_Context> createOffscreenContext(const AM_Rect& rect) override = 0;
    // The graphic drawn into a size x size icon; null for no graphic or a size below 1.
    virtual std::unique_ptr<AM_MenuIconBitmap> createMenuIconBitmap(AM_Graphic* graphic, std::int32_t size) = 0;

    // --- the editor window (AM_Win_ViewManInput.cpp) -------------------------------------
    // The editor's own child window exists (0: it went): the context draws into it.
    virtual void attachWindow(std::uint32_t window);
    std::uint32_t getOwnWindow() const { return ownWindow; }
    // A part of the window in view units must reach the screen now.
    void paintWindowRegion(const AM_Rect& rect);
    // Adds the delta to the accumulator and takes out whole notches of 120 in either
    // direction, at most three either way, so a burst of wheel input cannot fling a value
    // across its range; what is left stays for the next event (240 after a delta of 600).
    // Answers the notches taken.
    static std::int32_t accumulateWheelNotches(std::int32_t& accumulator, std::int32_t delta);
    std::int32_t& wheelAccumulator(bool horizontal) { return horizontal ? horizontalWheel : verticalWheel; }
    void resetWheelAccumulators() { verticalWheel = horizontalWheel = 0; }
    // "All"/"Natural Scrolling": only "off" turns it off.
    bool isNaturalScrolling();
    // One wheel step of the window (delta +-120, up and right positive): vertical steps
    // become wheel turns (sideways scrolls with Control), horizontal steps scrolls.
    void windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t modifiers);
    // A key of the window: a typed character first (127 arrives as Backspace), then the
    // virtual key's code on key down, else 0; answers whether the editor took it.
    bool windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers);
    // A press or release of buttons 1 to 3 of the window: a second press at the same point
    // within the double-click time is a double click; the right button's press carries
    // modifier bit 2, as it does on the other platforms while that button is down.
    void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers, std::int64_t nowMs);
    // Pointer moves: drags while a button is held, else hovers.
    void windowMotion(float x, float y, bool buttonHeld);
    // Wheel turns and sideways scrolls, handed to the view manager's wheel dispatch.
    virtual void handleMouseWheel(float x, float y, std::uint32_t modifiers, float amount);
    virtual void handleScroll(float x, float y, std::uint32_t modifiers, float horizontal, float vertical);
    // One editor timer tick; a nested tick does nothing. The layout clients run first;
    // the countdown asks for a full redraw on the tick that takes it from 2 to 1; then the
    // base tick runs.
    void handleTimer() override;
    void setRedrawCountdown(std::int32_t ticks) { redrawCountdown = ticks; }
    std::int32_t getRedrawCountdown() const { return redrawCountdown; }
    std::int64_t getFullRedrawCount() const { return fullRedraws; }
    // Presses at the same point within the double-click time are double clicks.
    void setDoubleClickTime(std::int32_t ms) { doubleClickMs = ms; }
    std::int32_t getDoubleClickTime() const { return doubleClickMs; }
    bool isDoubleClick(float x, float y, std::int64_t nowMs);

    // --- the pointer (AM_Win_ViewManInput.cpp) ---------------------------------------------
    // While a control hides the cursor the drag runs endless on the window's pointer.
    void handleMouseDrag(const vec2& point) override;
    void setCursorHidden(std::int32_t mode, AM_ViewControl* control) override;
    // Shows the view manager's cursor in the window (none: the default arrow); the editor
    // window installs one, and it shows the cursor current when it is installed.
    using CursorShower = std::function<void(const AM_Cursor*)>;
    void setCursorShower(CursorShower shower);
    // The window's pointer for endless drags (not owned); none leaves drags plain.
    void setEndlessPointer(AM_EndlessDrag::Pointer* pointer) { endlessPointer = pointer; }
    const AM_EndlessDrag& getEndlessDrag() const { return endless; }
    // The width and height of the work area of the monitor showing the editor, as the
    // window's pointer knows it (on X the desktop's _NET_WORKAREA around the window);
    // false without a window or when the desktop does not tell.
    bool getMonitorWorkAreaSize(float& width, float& height);
    // The editor must fit that work area when the GUI scale grows.
    bool getSafeViewSize(float& width, float& height) override
    {
        return getMonitorWorkAreaSize(width, height);
    }

    // --- popup menus (AM_Win_ViewManInput.cpp) --------------------------------------------
    // Shows the pages of a menu and answers the chosen table entry (0 for none); the
    // editor window installs one that opens a popup window of ours.
    using PopupRunner = std::function<std::int32_t(AM_PopupMenuPages&&)>;
    void setPopupRunner(PopupRunner runner) { popupRunner = std::move(runner); }
    // With a runner: the table's pages are shown, the choice goes to the menu's command
    // and the table is cleared. Without one the menu stays open, as the base leaves it.
    void showPopupMenu(std::uint32_t mode) override;

    // --- text entry (AM_Win_ViewManText.cpp) ----------------------------------------------
    // Every text entry passes through one buffer of this many bytes, terminator included.
    static constexpr std::size_t kTextBufferBytes = 1024;
    // The text an entry starts with: each "\n" and "\r" becomes "\r\n"; a text that would
    // not fit the buffer is cut before the character that would not fit, never inside one.
    static std::string initialEntryText(const char* text);
    // The entered text written back into the caller's buffer of `length` bytes: line ends
    // ("\r\n", "\n\r", "\n" or "\r") become one "\n"; at most length - 1 bytes, cut at a
    // character, and the last byte written is always a zero.
    static void copyEntryResult(const std::string& entered, char* buffer, std::int32_t length);

    // --- in-place text field (AM_Win_ViewManText.cpp) ------------------------------------
    // What the window layer needs to lay a field over the control, in device pixels.
    struct TextFieldRequest
    {
        AM_Rect deviceRect;
        float fontHeight = 0.0f;
        std::uint32_t background = 0xff0000ffu; // RGBA; red for a control without a colour
        std::int32_t alignment = 0;             // 0 left, 1 centre, 2 right
        std::string text;
    };
    // Opens the field (true when it is open); closes it, answering its text. The editor
    // window installs both; without them the base's text dialog edits the text.
    using TextFieldOpener = std::function<bool(const TextFieldRequest&)>;
    using TextFieldCloser = std::function<std::string()>;
    void setTextField(TextFieldOpener opener, TextFieldCloser closer);
    void startTextInputInplace(AM_Object* client, std::int32_t size, char* buffer, void* value) override;
    // A text entry asked for by the editor itself (a control's rename, a name edited with a
    // double click in edit mode): the same field over the client. Without a field it is
    // only recorded, as the base does.
    void startTextInput(AM_Object* client, std::int32_t length, char* text, void* data) override;
    // The field ended by itself (Return, Escape, a lost focus) with this text.
    void endTextInputInplace(bool commit, const std::string& text);
    // Ends any text entry; a committed field's text goes into the caller's buffer.
    void abortTextInput(bool cancelled) override;
    bool isTextFieldOpen() const { return textFieldOpen; }
    // While the field is open the editor's keys are the field's: the window layer hands
    // them over through this (down, virtual key, character, modifiers).
    using TextFieldKeys = std::function<void(bool, std::int32_t, std::uint32_t, std::uint32_t)>;
    void setTextFieldKeys(TextFieldKeys keys) { textFieldKeys = std::move(keys); }
    // End an open in-place entry, dropping or keeping the field's text.
    void cancelTextInputInplace();
    void commitTextInputInplace();

protected:
    // Draws the graphic into an icon context of the renderer (made size x size, scale 1)
    // and reads its pixels; null when the context has none.
    static std::unique_ptr<AM_MenuIconBitmap> drawMenuIcon(AM_Win_Context& iconContext, AM_Graphic& graphic,
                                                           std::int32_t size);
    void showCursor(const AM_Cursor* cursor) override;

private:
    std::unique_ptr<AM_Win_Context> context;
    PopupRunner popupRunner;
    CursorShower cursorShower;
    TextFieldOpener textFieldOpener;
    TextFieldCloser textFieldCloser;
    TextFieldKeys textFieldKeys;
    std::string sharedText; // the one buffer every entry's text passes through
    char* fieldBuffer = nullptr; // the open field's caller's buffer
    std::int32_t fieldLength = 0;
    bool textFieldOpen = false;
    bool textFieldEnding = false;
    std::uint32_t parentWindow = 0;
    std::int64_t sizeChangeCount = 0;
    std::uint32_t ownWindow = 0;
    std::int32_t verticalWheel = 0;
    std::int32_t horizontalWheel = 0;
    std::int32_t redrawCountdown = 0;
    std::int64_t fullRedraws = 0;
    bool timerBusy = false;
    std::int32_t doubleClickMs = 400;
    std::int64_t lastPressMs = -1;
    float lastPressX = 0.0f;
    float lastPressY = 0.0f;
    AM_EndlessDrag endless;
    vec2 dragPoint{0.0f, 0.0f}; // the press, then the last point a drag handed on
    AM_EndlessDrag::Pointer* endlessPointer = nullptr;
};
