#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_Clipboard.h"

namespace AM_Clipboard
{

// A control that starts a drag out of the editor: it fills the drag's items when the drag
// leaves its start area, says which effects it allows (AM_DragDrop::Effect bits), hears
// when the drop target moved the dragged files, and names the preset list to reload.
class Initiator
{
public:
    virtual ~Initiator() = default;
    virtual void fillDragItems(Items& items) = 0;
    virtual std::uint32_t allowedDragEffects() const = 0;
    // The files were moved by the drop target (droppedHere: onto this editor itself).
    virtual void afterMove(const std::vector<WidePath>& paths, bool droppedHere)
    {
        (void)paths;
        (void)droppedHere;
    }
    virtual std::string presetListToRefresh() const { return std::string(); }
    // The kind of entries the drag carries (a preset view: its list's module type); a
    // receiver of another kind refuses them. Empty when the source does not say.
    virtual std::string getSourceName() const { return std::string(); }
};

// A control that promises data it makes only when a drop target asks for it. One that
// keeps no promise answers nothing to every question.
class Promiser
{
public:
    virtual ~Promiser() = default;
    // Where the promised data now lies.
    virtual std::optional<WidePath> resolvePromise() { return std::nullopt; }
    virtual std::optional<std::vector<WidePath>> promisedPaths() { return std::nullopt; }
    virtual std::optional<std::string> promisedText() { return std::nullopt; }
};

} // namespace AM_Clipboard
