#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the module grid asks of a rack that stacks module panels by name (the rack
// classes live with the controls, which the grid may not see): the names to show, in
// order, with the slide direction of the change (0 none, 1 toward the left, 2 toward the
// right), the control names of its children, and a fresh layout. GUI thread only.
class AM_GridRackClient
{
public:
    virtual ~AM_GridRackClient() = default;
    // Answers the key of the one member that joined, when one did.
    virtual std::optional<std::string> showModules(const std::vector<std::string>& names,
                                                   std::int32_t direction) = 0;
    virtual std::vector<std::string> memberControlNames() const = 0;
    virtual void relayoutMembers() = 0;
};

// What the module grid asks of a rack of module panels, one unit per module: mode 0 hides
// the module's unit, 1 shows it and 2 makes it the current one, brought into view.
class AM_GridPanelRackClient
{
public:
    virtual ~AM_GridPanelRackClient() = default;
    virtual void setModuleShown(const std::string& moduleName, std::int32_t mode) = 0;
};
