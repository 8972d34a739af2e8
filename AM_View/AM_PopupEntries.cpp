/*
 * Opens a popup menu for a control at a given point and makes the control's own name its first
 * entry.
 */
#include "AM_View/AM_PopupEntries.h"

#include "AM_View/AM_ViewControl.h"

void AM_PopupEntries::beginNamedMenu(AM_ViewMan& viewMan, AM_ViewControl& owner, const vec2& point,
                                     std::int32_t kind)
{
    viewMan.beginPopupMenu(&owner, point, kind);
    viewMan.addPopupItem(0, 0, owner.getName(), nullptr, AM_MenuEntry::kOwnedText, nullptr);
}
