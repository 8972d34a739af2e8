#pragma once

#include <cstdint>

#include "platform/AM_DropRouting.h"
#include "platform/x11/AM_X11DropTarget.h"

// Hands the drops an X window receives to the editor's drop route: one RoutedDrop per
// drag, from its first position to its drop or leave, after which the route hears that
// the drag is over. GUI thread only.
class AM_X11DropRouter final : public AM_X11DropClient
{
public:
    explicit AM_X11DropRouter(AM_DragDrop::DropRoute& route) : route(route) {}

    std::uint32_t dragOver(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
                           std::uint32_t offered) override;
    bool drop(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
              std::uint32_t effect) override;
    void dragLeave() override;

private:
    AM_DragDrop::DropRoute& route;
    AM_DragDrop::RoutedDrop current;
    bool active = false;
};
