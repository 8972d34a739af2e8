/*
 * Picks between two context types by the renderer kind, which the constructor stores and the
 * factory methods consult through isNative. The window's context goes to the base class at
 * construction; offscreen and icon contexts are made on demand in the same kind, and attachWindow
 * asks for a full redraw once a window exists.
 */
#include "AM_View/Window/AM_DX2D_ViewMan.h"

#include "AM_View/Cairo/AM_DX2D_Context.h"
#include "AM_View/Hybrid/AM_DXHybrid_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "platform/x11/AM_XcbConnection.h"

AM_DX2D_ViewMan::AM_DX2D_ViewMan(AM_View_Interface* viewInterface, void* owner, AM_XcbConnection* display,
                                 std::uint32_t parent, std::int32_t rendererKind)
    : AM_Win_ViewMan(viewInterface, owner, parent), kind(rendererKind)
{
    std::unique_ptr<AM_Win_Context> context;
    if (isNative())
    {
        // The native context takes the raw xcb connection, the hybrid one the wrapper; display may
        // be null, hence the test before raw().
        context = std::make_unique<AM_DX2D_Context>(display ? display->raw() : nullptr, parent);
        context->setName("DX2D_MAIN_Context");
    }
    else
    {
        context = std::make_unique<AM_DXHybrid_Context>(display, parent);
        context->setName("DXHYBRID_MAIN_Context");
    }
    setContext(std::move(context));
}

AM_DX2D_ViewMan::~AM_DX2D_ViewMan() = default;

void AM_DX2D_ViewMan::attachWindow(std::uint32_t window)
{
    AM_Win_ViewMan::attachWindow(window);
    // Detaching (window 0) invalidates nothing, and neither does attaching while there is no root
    // control.
    if (window)
        if (AM_ViewControl* root = getRootControl()) invalidateRect(root->getBounds());
}

std::unique_ptr<AM_Context> AM_DX2D_ViewMan::createOffscreenContext(const AM_Rect& rect)
{
    const auto w = static_cast<std::int32_t>(rect.width);
    const auto h = static_cast<std::int32_t>(rect.height);
    if (isNative())
        return std::make_unique<AM_DX2D_Context>(w, h, false);
    return std::make_unique<AM_DXHybrid_Context>(w, h);
}

std::unique_ptr<AM_MenuIconBitmap> AM_DX2D_ViewMan::createMenuIconBitmap(AM_Graphic* graphic, std::int32_t size)
{
    if (!graphic || size < 1)
        return nullptr;
    std::unique_ptr<AM_Win_Context> icon;
    if (isNative())
        icon = std::make_unique<AM_DX2D_Context>(size, size, true);
    else
        icon = std::make_unique<AM_DXHybrid_Context>(size, size);
    return drawMenuIcon(*icon, *graphic, size);
}
