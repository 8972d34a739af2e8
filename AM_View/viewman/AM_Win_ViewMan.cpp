/*
 * Keeps the window's drawing context and host window id together, and makes menu icons by painting
 * a graphic into a context and copying its pixels out.
 */
#include "AM_View/viewman/AM_Win_ViewMan.h"

#include <cstring>

#include "AM_View/graphics/AM_Graphic.h"

AM_Win_ViewMan::AM_Win_ViewMan(AM_View_Interface* viewInterface, void* owner, std::uint32_t parent)
    : AM_ViewMan(viewInterface, owner), parentWindow(parent)
{
}

AM_Win_ViewMan::~AM_Win_ViewMan() = default;

void AM_Win_ViewMan::setContext(std::unique_ptr<AM_Win_Context> newContext)
{
    context = std::move(newContext);
}

void AM_Win_ViewMan::setParentWindow(std::uint32_t window)
{
    parentWindow = window;
    // Without a context the id is only stored, and sizeChangeCount stays as it was.
    if (!context)
        return;
    context->setParentWindow(window);
    ++sizeChangeCount;
}

std::unique_ptr<AM_MenuIconBitmap> AM_Win_ViewMan::drawMenuIcon(AM_Win_Context& c, AM_Graphic& graphic,
                                                                std::int32_t size)
{
    c.setScale(1.0f, size, size);
    c.setBounds({0.0f, 0.0f, float(size), float(size)});
    c.clear();
    const AM_Rect all{0.0f, 0.0f, float(size), float(size)};
    c.beginFrame();
    graphic.paint(c, all, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    c.endFrame();
    AM_BitmapAccess access;
    c.bitmapAccess(access, 0, "menuIcon");
    // A bitmap larger than the icon is accepted; a smaller one would make the copy below read past
    // its rows.
    if (!access.pixels || access.width < size || access.height < size || access.stride < access.width)
        return nullptr;
    auto icon = std::make_unique<AM_MenuIconBitmap>();
    icon->size = size;
    icon->pixels.resize(std::size_t(size) * std::size_t(size));
    // Rows are copied singly because stride, counted in pixels, may exceed size: with size 16 and
    // stride 20, row 2 is read from pixel 40 and written at 32.
    for (std::int32_t y = 0; y < size; ++y)
        std::memcpy(icon->pixels.data() + std::size_t(y) * std::size_t(size),
                    access.pixels + std::size_t(y) * std::size_t(access.stride), std::size_t(size) * 4);
    return icon;
}
