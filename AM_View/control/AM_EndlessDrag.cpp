/*
 * Turns the hidden cursor's screen movements into a virtual pointer that no screen edge stops.
 * Hiding records the start and last positions, each drag step adds the difference from the last
 * reading, and showing ends the endless state. Outside that state a drag step passes the window
 * point through.
 */
#include "AM_View/control/AM_EndlessDrag.h"

#include <cmath>

void AM_EndlessDrag::hide(Pointer& pointer, const vec2& pressPoint)
{
    if (hidden) return;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Without a position the movements cannot be summed: the drag stays a plain one.
    if (!pointer.position(x, y)) return;
    startX = lastX = x;
    startY = lastY = y;
    hidden = true;
    pointer.setHidden(true);
    endless = true;
    virtualPointer = pressPoint;
}

void AM_EndlessDrag::show(Pointer& pointer, std::int32_t hideMode, const std::optional<vec2>& reappear, float guiScale)
{
    if (!hidden) return;
    if (hideMode == kModeBackToStart)
        pointer.warp(startX, startY);
    else if (reappear)
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (pointer.windowToScreen(reappear->x * guiScale, reappear->y * guiScale, x, y)) pointer.warp(x, y);
    }
    hidden = false;
    pointer.setHidden(false);
    endless = false;
}

vec2 AM_EndlessDrag::drag(Pointer& pointer, const vec2& windowPoint)
{
    if (!endless) return windowPoint;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (!pointer.position(x, y)) return virtualPointer;
    virtualPointer.x += static_cast<float>(x - lastX);
    virtualPointer.y += static_cast<float>(y - lastY);
    lastX = x;
    lastY = y;
    AM_Rect area;
    if (hidden && pointer.workArea(area))
    {
        const float m = static_cast<float>(kEdgeMargin);
        const auto fx = static_cast<float>(x);
        const auto fy = static_cast<float>(y);
        const bool inside = fx >= area.x + m && fy >= area.y + m && fx < area.x + area.width - m &&
                            fy < area.y + area.height - m;
        if (!inside)
        {
            // The jump back must not count as movement, so the last position becomes the start
            // point too. With the work area's top at 0 and the start at y 500, a move from 30 to
            // 15 adds -15, and a next reading of 497 adds -3.
            pointer.warp(startX, startY);
            lastX = startX;
            lastY = startY;
        }
    }
    return virtualPointer;
}
