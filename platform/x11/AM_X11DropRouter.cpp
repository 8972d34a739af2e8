/*
 * Keeps one RoutedDrop alive across a drag's callbacks: the first dragOver() creates it, later
 * ones update it, and drop() or dragLeave() ends it with dropDone().
 */
#include "platform/x11/AM_X11DropRouter.h"

std::uint32_t AM_X11DropRouter::dragOver(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
                                         std::uint32_t offered)
{
    if (!active)
    {
        current = AM_DragDrop::RoutedDrop{};
        current.session.items = items;
        active = true;
    }
    current.x = static_cast<float>(x);
    current.y = static_cast<float>(y);
    current.session.allowedEffects = offered;
    // The route may only choose among what the source offers.
    const std::uint32_t effect = route.dragOver(current) & offered;
    current.session.dropEffect = effect;
    return effect;
}

bool AM_X11DropRouter::drop(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
                            std::uint32_t effect)
{
    // A drop with no position before it still shows the route a dragOver() first, with the drop's
    // effect as the sole offer.
    if (!active) dragOver(items, x, y, effect);
    current.x = static_cast<float>(x);
    current.y = static_cast<float>(y);
    current.session.dropEffect = effect;
    route.dropOn(current);
    route.dropDone(current);
    active = false;
    return effect != AM_DragDrop::kEffectNone;
}

void AM_X11DropRouter::dragLeave()
{
    // Without a drag in progress the route hears nothing, so a leave after a drop brings no second
    // dropDone().
    if (!active) return;
    route.dragLeave(current);
    route.dropDone(current);
    active = false;
}
