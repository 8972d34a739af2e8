/*
 * Translates the XDND target's callbacks into calls on the drop route, refreshing position and
 * held keys in the shared RoutedDrop before dragOver() and dropOn().
 */
#include "platform/x11/AM_X11DropRouting.h"

// Bits other than these three are ignored; m = 5 gives kKeyShift | kKeyControl.
std::uint32_t AM_X11DropRouting::keyStateOf(std::uint32_t m)
{
    std::uint32_t keys = 0;
    if (m & 1u) keys |= AM_DragDrop::kKeyShift;
    if (m & 4u) keys |= AM_DragDrop::kKeyControl;
    if (m & 8u) keys |= AM_DragDrop::kKeyAlt;
    return keys;
}

void AM_X11DropRouting::place(std::int32_t x, std::int32_t y)
{
    routed.x = static_cast<float>(x);
    routed.y = static_cast<float>(y);
    routed.session.keyState = modifiers ? keyStateOf(modifiers()) : 0;
}

std::uint32_t AM_X11DropRouting::dragOver(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
                                          std::uint32_t offered)
{
    if (!inDrag)
    {
        // A new drag: nothing of the last one's answer or target list may carry over.
        routed = AM_DragDrop::RoutedDrop{};
        routed.session.items = items;
        inDrag = true;
    }
    routed.session.allowedEffects = offered;
    place(x, y);
    const std::uint32_t effect = route.dragOver(routed);
    // An answer with any bit outside the offer is refused whole, not trimmed: copy and move
    // together against an offer of copy gives kEffectNone.
    return (effect & offered) == effect ? effect : AM_DragDrop::kEffectNone;
}

bool AM_X11DropRouting::drop(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y, std::uint32_t effect)
{
    if (!inDrag)
    {
        routed = AM_DragDrop::RoutedDrop{};
        routed.session.items = items;
    }
    place(x, y);
    routed.session.chosenEffect = effect;
    const bool taken = effect != AM_DragDrop::kEffectNone;
    // A refused drop skips dropOn(), yet dropDone() still runs so that the route can end the drag.
    if (taken) route.dropOn(routed);
    route.dropDone(routed);
    inDrag = false;
    return taken;
}

void AM_X11DropRouting::dragLeave()
{
    if (!inDrag) return;
    route.dragLeave(routed);
    route.dropDone(routed);
    inDrag = false;
}
