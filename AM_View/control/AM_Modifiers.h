#pragma once

#include <cstdint>

// The modifier bits the editor's mouse and key handlers receive: the keys held during the
// event and the secondary (right) button, set by the window layer from the platform's event.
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
