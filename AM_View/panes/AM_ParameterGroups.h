#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Named groups of module-grid modules, as the groups rack keeps them and as they travel
// in the data block of the rack's complex parameter: a CBOR array (one entry per group,
// null for a free group, else {"elements": [names], "name": text}), zeros, and the
// encoding's length as a little-endian 32-bit word in the block's last four bytes. The
// grid and the rack meet through the two faces at the end; the rack itself lives with
// the controls, which the grid may not see. GUI thread only; no state of its own.
namespace AM_View_Groups
{
constexpr std::int32_t maxGroups = 4;
// The index the temporary group's members name.
constexpr std::int32_t kTmpGroup = maxGroups;

struct Group
{
    std::string name;
    std::vector<std::string> elements;

    bool inUse() const { return !elements.empty(); }
    void clear()
    {
        name.clear();
        elements.clear();
    }
};

void to_json(nlohmann::json& target, const Group& group);
void from_json(const nlohmann::json& source, Group& group);

// Same names in any order, duplicates counted; an empty list equals only an empty one.
bool sameElements(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The block of `size` bytes that holds the groups; none when the encoding does not fit
// (logged) or the size leaves no room for the length word.
std::optional<std::vector<std::uint8_t>> encodeGroups(const std::array<Group, maxGroups>& groups,
                                                      std::size_t size);

// Reads a block into the groups, which are cleared first. A zero length is no groups;
// a length beyond the block, data that do not decode, a value that is not an array, an
// entry without its keys or more entries than groups are logged (the port in the line)
// and leave every group cleared. Never raises.
void decodeGroups(const std::uint8_t* block, std::size_t size, std::array<Group, maxGroups>& groups,
                  std::int32_t port = 0);

// The group a rack member belongs to by its name: "GroupTmp…" the temporary group
// (kTmpGroup), "Group<n>…" with n read as atol reads it, 1..maxGroups, group n − 1; none
// otherwise. A name not starting with "Group" is logged.
std::optional<std::int32_t> groupFromName(std::string_view name);
// The rack's filter key of a member name: "GroupTmp" for "GroupTmp…", "Group<d>" for
// "Group" followed by an optional '-' and digits naming 1..maxGroups; empty otherwise.
std::string_view filterKeyOfName(std::string_view name);
// "Group1" … "Group4" for indices 0..3.
std::string filterName(std::int32_t index);
inline constexpr const char* kTmpFilterName = "GroupTmp";

// "New Group", or "New Group <n>" for the first n from 1 that no group in use carries.
std::string newGroupName(const std::array<Group, maxGroups>& groups);
// Removes the first element of that name; a group left without elements is cleared.
void removeFirstElement(Group& group, std::string_view name);

// What the groups rack asks of the module grid, in this order: select these modules
// (the current selection dropped), an operation of no use, and send the current
// selection back to the rack.
class SelectionDelegate
{
public:
    virtual ~SelectionDelegate() = default;
    virtual void selectModules(const std::vector<std::string>& names) = 0;
    virtual void selectionDelegateUnused() {}
    virtual void groupsChanged() = 0;
};

// What the module grid asks of the groups rack: show the selection, forget a module,
// and take or drop the grid as its delegate.
class RackFace
{
public:
    virtual ~RackFace() = default;
    virtual void setSelection(const std::vector<std::string>& names) = 0;
    virtual bool removeElement(const std::string& name) = 0;
    virtual void setSelectionDelegate(SelectionDelegate* delegate) = 0;
};
} // namespace AM_View_Groups
