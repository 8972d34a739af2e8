#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// What a folder puts into the browser's context menu. The editor's menu model lives above
// the preset lists, so a folder describes its entries here and the browser turns each into
// one action of its menu, in order, with the same text, flags, enabled state and callback.
class PresetFolderMenu
{
public:
    struct Action
    {
        std::string text;
        std::uint32_t flags = 0;
        bool enabled = true;
        std::function<void()> run; // empty: choosing the entry does nothing
    };

    Action& addAction(std::string text, std::uint32_t flags, std::function<void()> run)
    {
        actions.push_back({std::move(text), flags, true, std::move(run)});
        return actions.back();
    }
    const std::vector<Action>& getActions() const { return actions; }
    // The entry of that text, or null.
    const Action* find(const std::string& text) const
    {
        for (const Action& a : actions)
            if (a.text == text) return &a;
        return nullptr;
    }

private:
    std::vector<Action> actions;
};
