#pragma once

#include <cstdint>
#include <memory>

struct xcb_connection_t;

// The keyboard of one editor connection through xkbcommon: the server's keymap, the
// key symbol and text of a key in an event's modifier state, and the virtual-key
// numbers the editor's keyboard tables are written for.
class AM_X11Keyboard
{
public:
    // Null when the server has no XKB (keys then arrive without text or virtual key).
    static std::unique_ptr<AM_X11Keyboard> open(xcb_connection_t* connection);
    ~AM_X11Keyboard();
    AM_X11Keyboard(const AM_X11Keyboard&) = delete;
    AM_X11Keyboard& operator=(const AM_X11Keyboard&) = delete;

    struct Key
    {
        std::uint32_t keysym = 0;
        std::int32_t virtualKey = 0;
        std::uint32_t character = 0; // UTF-32, 0 when the key types nothing
    };
    // The key in the modifier state of its event (the X core state bits).
    Key translate(std::uint8_t keycode, std::uint16_t state);
    // The first keycode whose unshifted level types that key symbol; 0 for none.
    std::uint8_t keycodeOf(std::uint32_t keysym) const;

private:
    AM_X11Keyboard() = default;
    struct Xkb;
    std::unique_ptr<Xkb> xkb;
};

// The virtual-key number of a key symbol: letters 'A'..'Z' and digits '0'..'9' as
// themselves, function, cursor, editing and modifier keys by their numbers (Backspace
// 8, Tab 9, Return 13, Escape 27, Space 32, PageUp 33 ... Down 40, Insert 45, Delete 46,
// F1 112 ... F24 135, the keypad 96 ... 111); 0 for a symbol without one.
std::int32_t AM_VirtualKeyOfKeysym(std::uint32_t keysym);
