#pragma once

#include <cstdint>

// What one step of a drag asks of the pointer while the gesture goes on. The numbers are
// the pointer-hiding modes the view manager keeps.
enum class AM_DragResult : std::int32_t
{
    KeepPointer = 0,     // the pointer stays visible
    HidePointer = 1,     // hidden; at the release it reappears on the value, or where it is
    HideBackToStart = 2, // hidden; at the release it reappears where the drag started
};

// The view manager's pointer-hiding mode for a drag result.
constexpr std::int32_t hideMode(AM_DragResult result)
{
    return static_cast<std::int32_t>(result);
}
