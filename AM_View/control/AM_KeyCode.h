#pragma once

#include <cstdint>

// The key codes the controls' handleKeyEvent receives. Printable keys arrive as their
// character; the view manager's translateVirtualKey maps the window's virtual keys onto
// these, the arrows onto the four codes below the space that no character uses.
struct AM_KeyCode
{
    enum : std::int32_t
    {
        // No key: an event that only presses or releases Alt or Shift.
        ModifiersOnly = 0,
        // Enter as some windows deliver it (the character 3), beside Return.
        Enter = 3,
        Backspace = 8,
        Tab = 9,
        Return = 13,
        Escape = 27,
        Left = 28,
        Right = 29,
        Up = 30,
        Down = 31,
        // Past the arrows the virtual keys pass through unchanged.
        PageUp = 33,
        PageDown = 34,
        End = 35,
        Home = 36,
        Delete = 46,
    };

    static constexpr bool isArrow(std::int32_t code) { return code >= Left && code <= Down; }
};
