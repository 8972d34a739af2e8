#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/AM_DropRouting.h"
// The drop target's header needs the clipboard's type complete.
#include "platform/x11/AM_X11Clipboard.h"
#include "platform/x11/AM_X11DropTarget.h"

// Puts the editor's drop route behind a window's XDND target: each drag becomes one
// RoutedDrop that the route sees from the first position to the drop or the leave, and
// dropDone follows both. GUI thread only.
class AM_X11DropRouting : public AM_X11DropClient
{
public:
    // The modifier bits of the keys held now (AM_X11Modifiers); XDND carries no key state,
    // so the targets' Shift and Control choices ask the server through this. None: no keys.
    using ModifierState = std::function<std::uint32_t()>;
    explicit AM_X11DropRouting(AM_DragDrop::DropRoute& route, ModifierState modifiers = {})
        : route(route), modifiers(std::move(modifiers))
    {
    }
    // The drag's key state (AM_DragDrop::KeyState) for the editor's modifier bits.
    static std::uint32_t keyStateOf(std::uint32_t modifiers);

    // An effect the source does not offer is refused: XDND cannot carry it out.
    std::uint32_t dragOver(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
                           std::uint32_t offered) override;
    bool drop(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y, std::uint32_t effect) override;
    void dragLeave() override;

    // The drag in progress (its answer shows what the target said last).
    const AM_DragDrop::RoutedDrop& current() const { return routed; }

private:
    // The pointer's place and the keys held now.
    void place(std::int32_t x, std::int32_t y);

    AM_DragDrop::DropRoute& route;
    ModifierState modifiers;
    AM_DragDrop::RoutedDrop routed;
    bool inDrag = false;
};
