#pragma once

#include <cstdint>

// The modifier bits the editor's mouse and key handlers receive: the keys held during the
// event and the secondary (right) button. The window layer sets them from the platform's
// event; they are never stored.
struct AM_Modifier
{
    enum : std::uint32_t
    {
        Shift = 1,
        // The right button, or a context click.
        Secondary = 2,
        Control = 4,
        Alt = 8,
    };
};
