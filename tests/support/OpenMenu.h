#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"

// The view manager's open popup table, read and answered as a user would.
namespace OpenMenu
{
// The 1-based index of the first entry showing `text`, or 0 when none does.
inline std::int32_t find(const AM_ViewMan& vm, const std::string& text)
{
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text && text == e->text) return i;
    return 0;
}

// Chooses the first entry showing `text`; false, with the table left open, when none does.
inline bool choose(AM_ViewMan& vm, const std::string& text)
{
    const std::int32_t i = find(vm, text);
    if (i > 0) vm.finishPopupMenu(i);
    return i > 0;
}
// The entries of the first sub-menu titled `title`, by their 1-based table indexes.
inline std::vector<std::int32_t> subMenuEntries(const AM_ViewMan& vm, const std::string& title)
{
    std::vector<std::int32_t> found;
    std::int32_t number = -1;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        if (!e) continue;
        if (number < 0 && (e->flags & AM_MenuEntry::kSubMenu) && e->text && title == e->text)
            number = e->id;
        else if (number >= 0 && e->parentMenu() == number && !(e->flags & AM_MenuEntry::kSubMenu))
            found.push_back(i);
    }
    return found;
}

// The texts of those entries, a ticked one marked with a leading "*".
inline std::vector<std::string> subMenuTexts(const AM_ViewMan& vm, const std::string& title)
{
    std::vector<std::string> texts;
    for (const std::int32_t i : subMenuEntries(vm, title))
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        texts.push_back(std::string((e->flags & AM_Menu::Action::kChecked) ? "*" : "") +
                        (e->text ? e->text : ""));
    }
    return texts;
}

// The texts of the entries directly in the sub-menu titled `title`, or of the top level
// for an empty title; ticked entries end in " *".
inline std::vector<std::string> textsIn(const AM_ViewMan& vm, const std::string& title)
{
    std::int32_t menu = title.empty() ? 0 : -1;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount() && menu < 0; ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i);
            e && (e->flags & AM_MenuEntry::kSubMenu) && e->text && title == e->text)
            menu = e->id;
    std::vector<std::string> texts;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount() && menu >= 0; ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->parentMenu() == menu)
            texts.push_back(std::string(e->text ? e->text : "") +
                            ((e->flags & AM_Menu::Action::kChecked) ? " *" : ""));
    return texts;
}

// A view manager whose menus, once `answer` is set, end inside the show as the editor
// window's do: with the first entry showing that text chosen, or dismissed for an empty
// text. Without an answer the table stays open as the base leaves it.
class AnsweringViewMan : public AM_ViewMan
{
public:
    using AM_ViewMan::AM_ViewMan;
    std::optional<std::string> answer;
    void showPopupMenu(std::uint32_t) override
    {
        if (answer) finishPopupMenu(answer->empty() ? 0 : find(*this, *answer));
    }
};

// A view manager whose popup chooses the entry named `pick` as a user would, and keeps the
// texts it showed (the entries the show's mode shows, separators left out).
struct PickingViewMan : AM_ViewMan
{
    using AM_ViewMan::AM_ViewMan;
    std::string pick;
    std::vector<std::string> shown;
    void showPopupMenu(std::uint32_t mode) override
    {
        shown.clear();
        std::int32_t chosen = 0;
        for (std::int32_t i = 1; i <= getMenuItemCount(); ++i)
        {
            const AM_MenuEntry* e = getMenuEntry(i);
            if (!e->isShownWith(mode) || e->isSeparator() || !e->text) continue;
            shown.emplace_back(e->text);
            if (!chosen && pick == e->text) chosen = i;
        }
        finishPopupMenu(chosen);
    }
};
} // namespace OpenMenu
