#pragma once

#include <cstdint>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"

class AM_ViewControl;
struct vec2;

// The small pieces every control's entries in the view manager's flat popup table are
// made of: the command word (the entry's number in the high half, the command kind in the
// low half, as the old menus coded them), the check flags and the separator. GUI thread
// only, like the table.
namespace AM_PopupEntries
{
constexpr std::int32_t command(std::int32_t kind, std::int32_t item)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(item) << 16) |
                                     static_cast<std::uint32_t>(kind));
}
constexpr std::int32_t kindOf(std::int32_t word)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(word) & 0xFFFFu);
}
constexpr std::int32_t itemOf(std::int32_t word)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(word) >> 16);
}
// A checkable entry, ticked when on.
constexpr std::uint32_t checkFlags(bool on)
{
    return on ? (AM_Menu::Action::kCheckable | AM_Menu::Action::kChecked) : AM_Menu::Action::kCheckable;
}
inline void addSeparator(AM_ViewMan& viewMan, std::int32_t subMenu = 0)
{
    viewMan.addPopupItem(subMenu, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
}
// Opens the table for the control's own menu of that kind, headed by the control's name.
void beginNamedMenu(AM_ViewMan& viewMan, AM_ViewControl& owner, const vec2& point, std::int32_t kind);
// The edit menu of a control without entries of its own: at top level begun with the
// control's name and run (answering the popup's result), else only the base entries.
bool buildNamedBaseEditMenu(AM_ViewControl& owner, const vec2& point, bool topLevel);
} // namespace AM_PopupEntries
