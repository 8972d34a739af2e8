#pragma once

// Finding a menu's entries as a user reads them: the action of a label, in the menu or any of
// its sub-menus, and choosing it.

#include <gtest/gtest.h>

#include <string>

#include "AM_View/objects/AM_Menu.h"

// The first action labelled `text`, looked for depth first; null when the menu has none.
inline AM_Menu::Action* findMenuAction(const AM_Menu::Menu& menu, const std::string& text)
{
    for (const auto& item : menu.getItems())
    {
        if (auto* action = dynamic_cast<AM_Menu::Action*>(item.get()); action && action->getText() == text)
            return action;
        if (auto* sub = dynamic_cast<AM_Menu::Menu*>(item.get()))
            if (AM_Menu::Action* found = findMenuAction(*sub, text)) return found;
    }
    return nullptr;
}

// Chooses the action as the popup's answer would.
inline void runMenuAction(AM_Menu::Action* action)
{
    ASSERT_NE(action, nullptr);
    action->dispatch(action->getId());
}
