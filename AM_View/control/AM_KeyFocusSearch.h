#pragma once

#include <array>
#include <cstdint>

#include "AM_View/graphics/AM_Rect.h"

class AM_ViewControl;

// One move of the key focus as the arrow keys steer it (the key-focus frame, a control,
// shows where it lands): from the focused control (origin) and the control the moves
// along one axis keep their column or row to (anchor), the nearest control that takes
// key focus in each of the four directions. GUI thread only.
class AM_KeyFocusSearch
{
public:
    enum Direction : std::int32_t
    {
        kLeft = 0,
        kRight,
        kAbove,
        kBelow,
    };
    static constexpr float kNoDistance = 100000.0f;

    AM_KeyFocusSearch(AM_ViewControl* origin, AM_ViewControl* anchor);
    // Offers a control, its subtree and its following siblings, depth first.
    void searchTree(AM_ViewControl* first);
    // Offers one control.
    void consider(AM_ViewControl* candidate);
    AM_ViewControl* best(Direction d) const { return candidates[static_cast<std::size_t>(d)]; }
    float distance(Direction d) const { return distances[static_cast<std::size_t>(d)]; }

private:
    AM_ViewControl* origin = nullptr;
    AM_Rect vertical{};   // the origin's column at the anchor's height
    AM_Rect horizontal{}; // the anchor's width at the origin's row
    std::array<AM_ViewControl*, 4> candidates{};
    std::array<float, 4> distances{kNoDistance, kNoDistance, kNoDistance, kNoDistance};
};
