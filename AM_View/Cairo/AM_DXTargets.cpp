/*
 * Fits a window render target to an X window and computes the pixel regions that drawing is
 * limited to. windowSize gives a size that update can take; update then makes, resizes or keeps
 * the target and records the window and size it fits. The region functions hold no state and treat
 * right and bottom as exclusive edges.
 */
#include "AM_View/Cairo/AM_DXTargets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <xcb/xcb.h>

#include "ObjectLibrary/AM_STD_Log.h"

using namespace d2d;

D2D1_SIZE_U AM_DXWindowTarget::windowSize(xcb_connection_t* connection, std::uint32_t window)
{
    std::uint32_t w = 1, h = 1;
    xcb_generic_error_t* error = nullptr;
    if (xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error))
    {
        w = std::max<std::uint32_t>(g->width, 1);
        h = std::max<std::uint32_t>(g->height, 1);
        std::free(g);
    }
    // The caller owns both the reply and the error; the error stays null on success, which free
    // accepts.
    std::free(error);
    return {w, h};
}

AM_DXWindowTarget::Update AM_DXWindowTarget::update(ID2D1Factory& factory, xcb_connection_t* connection,
                                                    std::uint32_t forWindow, D2D1_SIZE_U size,
                                                    std::uint32_t presentOptions)
{
    if (!target || window != forWindow)
    {
        D2D1_RENDER_TARGET_PROPERTIES props;
        props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE};
        const D2D1_HWND_RENDER_TARGET_PROPERTIES windowProps{connection, forWindow, size, presentOptions};
        Ref<ID2D1HwndRenderTarget> made;
        const HRESULT hr = factory.CreateHwndRenderTarget(props, windowProps, &made);
        // Nothing has been stored yet, so an earlier target still matches its recorded window and
        // size.
        if (FAILED(hr) || !made)
        {
            AM_STD::logPrintf("DX2D CreateHwndRenderTarget(window %s) failed hr=0x%x", "default",
                              static_cast<unsigned>(hr));
            return Update::Failed;
        }
        target = made;
        window = forWindow;
    }
    else if (size.width != width || size.height != height)
    {
        const HRESULT hr = target->Resize(size);
        if (FAILED(hr))
        {
            AM_STD::logPrintf("DX2D ResizeHwndRenderTarget failed hr=0x%x", static_cast<unsigned>(hr));
            // With the target gone, the next update takes the creation branch instead of resizing
            // again.
            target.reset();
            window = 0;
            return Update::Failed;
        }
    }
    else
        return Update::Kept;
    width = size.width;
    height = size.height;
    return Update::Renewed;
}

void AM_DXWindowTarget::reset()
{
    target.reset();
    window = 0;
    width = height = 0;
}

// Shared edges count as inside, so a region is inside itself.
bool AM_DXRegionInside(const D2D1_RECT_U& inner, const D2D1_RECT_U& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool AM_DXRegionEmpty(const D2D1_RECT_U& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

D2D1_RECT_U AM_DXClipRegion(const AM_Rect& c, float s, std::int32_t width, std::int32_t height)
{
    const float w = float(width), h = float(height);
    // Clamps before the conversion, because turning a negative float into an unsigned integer is
    // undefined.
    auto within = [](float v, float limit) { return std::uint32_t(std::max(0.0f, std::min(limit, v))); };
    D2D1_RECT_U r;
    // For x 10, width 20 and scale 1.5 the exact span is 15 to 45; this gives 14 to 46.
    r.left = within(std::floor(c.x * s - 1.0f), w);
    r.top = within(std::floor(c.y * s - 1.0f), h);
    r.right = within(std::ceil(c.width * s + 2.0f + (c.x * s - 1.0f)), w);
    r.bottom = within(std::ceil(c.height * s + 2.0f + (c.y * s - 1.0f)), h);
    // A clip wholly left of the surface clamps to 0..0 and so becomes the full surface.
    if (AM_DXRegionEmpty(r)) r = {0, 0, std::uint32_t(width), std::uint32_t(height)};
    return r;
}

void AM_DXWidenRegion(D2D1_RECT_U& r, const D2D1_RECT_U& bound, std::int32_t width, std::int32_t height)
{
    if (AM_DXRegionEmpty(bound)) return;
    r.left = std::min(r.left, bound.left);
    r.top = std::min(r.top, bound.top);
    // The earlier region may come from a larger surface, so its far edges are cut to the present
    // size.
    r.right = std::max(r.right, std::min(bound.right, std::uint32_t(width)));
    r.bottom = std::max(r.bottom, std::min(bound.bottom, std::uint32_t(height)));
}
