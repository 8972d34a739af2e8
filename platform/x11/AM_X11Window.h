#pragma once

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

class AM_XcbConnection;
class AM_X11Keyboard;

// What the editor's child window reports. Positions are window pixels. Modifier sets use
// the editor's bits: 1 Shift, 2 the button that acts as the right button, 4 Control,
// 8 Alt.
class AM_X11WindowClient
{
public:
    virtual ~AM_X11WindowClient() = default;
    // A part of the window must be drawn again (Expose).
    virtual void windowPaint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    // Buttons 1 (left), 2 (middle), 3 (right).
    virtual void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers) = 0;
    virtual void windowMotion(float x, float y, std::uint32_t modifiers, bool buttonHeld) = 0;
    // One wheel step of a vertical (buttons 4 and 5) or horizontal (6 and 7) wheel as a
    // delta of +-120: up and right are positive.
    virtual void windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t modifiers) = 0;
    // virtualKey is the key's virtual-key number (0 for a key without one); character is
    // the text the key types (0 for none).
    virtual void windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers) = 0;
    virtual void windowFocus(bool in) { (void)in; }
    // The window manager's close box (WM_DELETE_WINDOW) of a dialog window.
    virtual void windowClose() {}
    // The desktop set another colour profile for the screen (the root window's
    // _ICC_PROFILE property changed or went away); editor windows only.
    virtual void windowColourProfileChanged() {}
};

// The editor's own window: an xcb child of the host's window, on the editor's connection,
// turning X events into calls on its client. It is embedded with _XEMBED_INFO, owns its
// cursor and can hide and warp the pointer for endless drags.
//
// GUI thread only; the host drains the connection (pump) when its file descriptor is
// readable or on the editor timer.
class AM_X11Window
{
public:
    ~AM_X11Window();
    AM_X11Window(const AM_X11Window&) = delete;
    AM_X11Window& operator=(const AM_X11Window&) = delete;

    // A mapped child of `parent` (0: the root window) at (0, 0); null and a reason when
    // the server refuses it.
    static std::unique_ptr<AM_X11Window> create(AM_XcbConnection& connection, std::uint32_t parent, std::int32_t width,
                                                std::int32_t height, AM_X11WindowClient& client, std::string& error);

    // A popup of ours (a menu, a text field): a top-level window at a root position that
    // the window manager leaves alone, with the pointer and keyboard grabbed while it lives.
    static std::unique_ptr<AM_X11Window> createPopup(AM_XcbConnection& connection, std::int32_t rootX,
                                                     std::int32_t rootY, std::int32_t width, std::int32_t height,
                                                     AM_X11WindowClient& client, std::string& error);

    // A dialog of ours: a top-level window at a root position, transient for another
    // top-level (0: none), titled, of fixed size, that takes the keyboard focus once it
    // shows and reports the window manager's close box.
    static std::unique_ptr<AM_X11Window> createDialog(AM_XcbConnection& connection, std::uint32_t transientFor,
                                                      std::int32_t rootX, std::int32_t rootY, std::int32_t width,
                                                      std::int32_t height, const std::string& title,
                                                      AM_X11WindowClient& client, std::string& error);
    // The top-level window (the root's child) that holds a window; the window itself when
    // it is one, 0 when the server does not answer.
    static std::uint32_t topLevelOf(AM_XcbConnection& connection, std::uint32_t window);

    std::uint32_t id() const { return window; }
    AM_XcbConnection& connection() const { return display; }
    // Handles every event waiting on the connection; false once the connection broke.
    bool pump();
    // While input is held, pump hands out everything but the buttons, the pointer's
    // movements and the keys; those wait, in their order, for the first pump after the
    // hold ends. A nested loop (a menu of ours) lets the window paint without handing it
    // input in the middle of the press that opened the loop, and nothing is lost.
    void holdInput(bool hold) { inputHeld = hold; }
    // A modal loop of the window's owner (a dialog) holds input the same way, in order, but
    // of what it held only the releases of buttons and keys that were pressed before it are
    // handed out after it: the press that opened the dialog ends, and whatever was pressed,
    // moved or typed over the window while the dialog ran is dropped.
    void holdInputModally(bool hold) { inputHeldModally = hold; }
    bool isInputHeldModally() const { return inputHeldModally; }
    std::size_t heldEventCount() const { return heldEvents.size(); }
    // Handles one event of the connection if it is this window's (a caller that pumps the
    // connection for several windows hands each event to all of them).
    void handleEvent(const void* event) { handle(event); }
    // Takes the pointer and keyboard grabs for this window again (a popup whose child
    // popup closed: the child's release left nobody holding them).
    void grabInput();
    // Waits up to timeoutMs for events, then pumps; false once the connection broke.
    bool waitAndPump(std::int32_t timeoutMs);
    int fileDescriptor() const;

    void resize(std::int32_t width, std::int32_t height);
    // Position (in the parent's coordinates) and size at once.
    void moveResize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    std::int32_t width() const { return windowWidth; }
    std::int32_t height() const { return windowHeight; }

    // A cursor of the desktop's cursor theme by name ("left_ptr", "hand2", ...); false
    // when the theme has none of that name (the window keeps its cursor).
    bool setThemeCursor(const char* name);
    // A cursor drawn by the editor: size x size straight-alpha BGRA words, top row first;
    // in full colour through RENDER, else as a two-colour shape.
    bool setArgbCursor(const std::uint32_t* pixels, std::int32_t size, std::int32_t hotX, std::int32_t hotY);
    void setPointerHidden(bool hidden);
    bool isPointerHidden() const { return pointerHidden; }
    // The pointer in root coordinates; false when the server does not answer.
    bool pointerPosition(std::int32_t& x, std::int32_t& y) const;
    // The modifier bits (AM_X11Modifiers) of the keys and buttons held now, asked of the
    // server: X has no asynchronous key-state query, and the pointer's state carries the
    // same bits as an event's. For input that arrives without a state of its own (XDND
    // positions). 0 when the server does not answer.
    std::uint32_t getModifierState() const;
    void warpPointer(std::int32_t rootX, std::int32_t rootY);
    // The window's origin in root coordinates.
    bool originOnScreen(std::int32_t& x, std::int32_t& y) const;
    void focus();

    // The events a test sends to the window as the server would (synthetic events).
    void sendButton(bool down, std::int32_t button, std::int32_t x, std::int32_t y, std::uint16_t state);
    void sendKey(bool down, std::uint8_t keycode, std::uint16_t state);
    // The window manager's close request, as a window manager sends it.
    void sendCloseRequest();
    void sendMotion(std::int32_t x, std::int32_t y, std::uint16_t state);
    // The keycode typing that key symbol, 0 when the keyboard has none.
    std::uint8_t keycodeOf(std::uint32_t keysym) const;

private:
    AM_X11Window(AM_XcbConnection& connection, AM_X11WindowClient& client);
    void sendInputEvent(std::uint8_t type, std::uint8_t detail, std::int32_t x, std::int32_t y, std::uint16_t state);
    static std::unique_ptr<AM_X11Window> make(AM_XcbConnection& connection, std::uint32_t parent, std::int32_t x,
                                              std::int32_t y, std::int32_t width, std::int32_t height,
                                              bool overrideRedirect, AM_X11WindowClient& client, std::string& error);
    void handle(const void* event);
    // Shows a cursor this window made and frees the one it replaces.
    void useOwnedCursor(std::uint32_t cursor);

    AM_XcbConnection& display;
    AM_X11WindowClient& client;
    std::unique_ptr<AM_X11Keyboard> keyboard;
    std::uint32_t window = 0;
    std::uint32_t shownCursor = 0;
    std::uint32_t hiddenCursor = 0;
    std::uint32_t ownedCursor = 0;
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    bool pointerHidden = false;
    bool grabbing = false;
    bool focusOnMap = false;
    bool inputHeld = false;
    bool inputHeldModally = false;
    struct HeldEvent
    {
        std::unique_ptr<void, decltype(&std::free)> event;
        bool modal; // held by a modal loop
    };
    std::deque<HeldEvent> heldEvents;
    // The buttons (1 to 3) and keys (by key code) whose presses the client has had and whose
    // releases it has not.
    std::uint32_t buttonsDown = 0;
    std::bitset<256> keysDown;
    // Whether a modally held event still reaches the client: a release of what it has down.
    bool endsAPress(const void* event) const;
    std::uint32_t protocolsAtom = 0;
    std::uint32_t deleteAtom = 0;
    std::uint32_t rootWindow = 0;
    std::uint32_t colourProfileAtom = 0;
};

// The editor's modifier bits of an X event state: Shift, Control and Alt (Mod1) keep
// their X bits; the right button held becomes bit 1.
std::uint32_t AM_X11Modifiers(std::uint16_t state);
