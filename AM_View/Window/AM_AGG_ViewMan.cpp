/*
 * Makes the software contexts of an editor: the window's is built in the constructor and handed to
 * the base class, offscreen and icon ones are made on request. attachWindow later points the
 * window context at the real window.
 */
#include "AM_View/Window/AM_AGG_ViewMan.h"

#include "AM_View/Software/AM_AGG_Context.h"

AM_AGG_ViewMan::AM_AGG_ViewMan(AM_View_Interface* viewInterface, void* owner, AM_XcbConnection* display,
                               std::uint32_t parent)
    : AM_Win_ViewMan(viewInterface, owner, parent), editorDisplay(display)
{
    auto context = std::make_unique<AM_AGG_Context>();
    context->setParentWindow(parent);
    if (display)
        context->setOwnWindow(display, 0);
    setContext(std::move(context));
}

AM_AGG_ViewMan::~AM_AGG_ViewMan() = default;

std::unique_ptr<AM_Context> AM_AGG_ViewMan::createOffscreenContext(const AM_Rect& rect)
{
    return std::make_unique<AM_AGG_Context>(static_cast<std::int32_t>(rect.width),
                                            static_cast<std::int32_t>(rect.height));
}

std::unique_ptr<AM_MenuIconBitmap> AM_AGG_ViewMan::createMenuIconBitmap(AM_Graphic* graphic, std::int32_t size)
{
    if (!graphic || size < 1)
        return nullptr;
    AM_AGG_Context icon(size, size);
    return drawMenuIcon(icon, *graphic, size);
}

void AM_AGG_ViewMan::attachWindow(std::uint32_t window)
{
    AM_Win_ViewMan::attachWindow(window);
    // Without a window the connection is passed as null too, so the context does not keep a
    // connection for a window that is gone.
    if (auto* c = static_cast<AM_AGG_Context*>(getWinContext())) c->setOwnWindow(window ? editorDisplay : nullptr, window);
}
