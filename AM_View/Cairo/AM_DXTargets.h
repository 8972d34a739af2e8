#pragma once

#include <cstdint>

#include "AM_View/graphics/AM_Rect.h"
#include "platform/d2d/D2D.h"

// What both device-drawn contexts do to have a target to draw into: the window target on
// their own X window, made for it and following its size, and the device region of the
// clip a memory target binds. GUI thread only.

// A window target with the window and the pixel size it was made or last resized for.
struct AM_DXWindowTarget
{
    enum class Update
    {
        Kept,    // the target fits the window as it is
        Renewed, // made for the window, or resized to it
        Failed   // logged; a failed resize leaves no target, a failed make the one before
    };

    d2d::Ref<d2d::ID2D1HwndRenderTarget> target;
    std::uint32_t window = 0, width = 0, height = 0;

    // The window's size in pixels; 1 x 1 for a size the server does not give.
    static d2d::D2D1_SIZE_U windowSize(xcb_connection_t* connection, std::uint32_t window);
    // Makes the target for the window, or resizes it to `size`, as needed.
    Update update(d2d::ID2D1Factory& factory, xcb_connection_t* connection, std::uint32_t window,
                  d2d::D2D1_SIZE_U size, std::uint32_t presentOptions);
    void reset();
};

bool AM_DXRegionInside(const d2d::D2D1_RECT_U& inner, const d2d::D2D1_RECT_U& outer);
bool AM_DXRegionEmpty(const d2d::D2D1_RECT_U& r);
// The device pixels the logical clip may touch, one to spare before it and two after, within
// width x height; all of it when that leaves none.
d2d::D2D1_RECT_U AM_DXClipRegion(const AM_Rect& clip, float scale, std::int32_t width, std::int32_t height);
// The region grown over a non-empty region bound before (within width x height), so a pass
// ended to widen its binding keeps drawing where the last one did.
void AM_DXWidenRegion(d2d::D2D1_RECT_U& region, const d2d::D2D1_RECT_U& bound, std::int32_t width,
                      std::int32_t height);
