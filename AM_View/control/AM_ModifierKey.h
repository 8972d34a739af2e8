#pragma once

#include <functional>
#include <utility>
#include <vector>

// One modifier key of the editor (Alt or Shift) with the controls that want to hear it:
// the window tells the key's presses and releases, the key remembers its state and calls
// each listener once per change with the new state. A listener is keyed by its owner, so
// an owner registers at most once per key and removes itself by the same key before it
// goes. GUI thread only; a listener may remove itself (or others) while it is called.
class AM_ModifierKey
{
public:
    using Handler = std::function<void(bool pressed)>;

    // Replaces the owner's earlier listener, if any.
    void addListener(const void* owner, Handler handler)
    {
        for (auto& l : listeners)
            if (l.first == owner)
            {
                l.second = std::move(handler);
                return;
            }
        listeners.emplace_back(owner, std::move(handler));
    }
    void removeListener(const void* owner)
    {
        for (auto it = listeners.begin(); it != listeners.end(); ++it)
            if (it->first == owner)
            {
                listeners.erase(it);
                return;
            }
    }
    bool hasListener(const void* owner) const
    {
        for (const auto& l : listeners)
            if (l.first == owner) return true;
        return false;
    }
    bool isPressed() const { return pressed; }
    // Listeners hear only a change; a repeated press (auto-repeat) is dropped.
    void setPressed(bool down)
    {
        if (down == pressed) return;
        pressed = down;
        // A copy: a handler may add or remove listeners.
        const auto snapshot = listeners;
        for (const auto& l : snapshot)
            if (l.second && hasListener(l.first)) l.second(down);
    }

private:
    bool pressed = false;
    std::vector<std::pair<const void*, Handler>> listeners;
};
