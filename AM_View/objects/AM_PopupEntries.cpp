/*
 * Starts a control's popup table with its name as the heading, and runs or just extends it with
 * the base edit entries.
 */
#include "AM_View/objects/AM_PopupEntries.h"

#include "AM_View/control/AM_ViewControl.h"

void AM_PopupEntries::beginNamedMenu(AM_ViewMan& viewMan, AM_ViewControl& owner, const vec2& point,
                                     std::int32_t kind)
{
    viewMan.beginPopupMenu(&owner, point, kind);
    viewMan.addPopupItem(0, 0, owner.getName(), nullptr, AM_MenuEntry::kOwnedText, nullptr);
}

bool AM_PopupEntries::buildNamedBaseEditMenu(AM_ViewControl& owner, const vec2& point, bool topLevel)
{
    AM_ViewMan* viewMan = owner.getViewMan();
    if (!viewMan) return false;
    if (topLevel) beginNamedMenu(*viewMan, owner, point, AM_ViewControl::kEditMenuKind);
    // The qualified call picks the base version, whatever the control's own class overrides.
    owner.AM_ViewControl::buildEditMenu(point, false);
    return topLevel ? viewMan->runMenu(0) : true;
}
