/*
 * Converts the module groups to and from the parameter's data block and interprets the names that
 * tie rack members to groups. encodeGroups and decodeGroups mirror each other: the CBOR data sit
 * at the front of the block and their length in its last four bytes. Both catch exceptions and log
 * them, so a bad block ends as cleared groups rather than an error for the caller. The JSON
 * converters are found by the library through their names and parameter types.
 */
#include "AM_View/panes/AM_ParameterGroups.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <nlohmann/json.hpp>

#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_View_Groups
{
void to_json(nlohmann::json& target, const Group& group)
{
    // A free group leaves its entry null.
    if (!group.inUse()) return;
    target = nlohmann::json{{"name", group.name}, {"elements", group.elements}};
}

void from_json(const nlohmann::json& source, Group& group)
{
    // Clearing first turns a null entry into a free group. An object that lacks a key makes at()
    // throw, which decodeGroups catches.
    group.clear();
    if (!source.is_object()) return;
    source.at("name").get_to(group.name);
    source.at("elements").get_to(group.elements);
}

bool sameElements(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // The size test must come first: this form of is_permutation takes no end for b and would read
    // past a shorter list.
    return a.size() == b.size() && std::is_permutation(a.begin(), a.end(), b.begin());
}

namespace
{
constexpr std::size_t kLengthBytes = 4;

std::uint32_t readLength(const std::uint8_t* at)
{
    // Built byte by byte, so the result does not depend on the machine's byte order: 10 01 00 00
    // in hexadecimal reads as 0x110, that is 272.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
} // namespace

std::optional<std::vector<std::uint8_t>> encodeGroups(const std::array<Group, maxGroups>& groups,
                                                      std::size_t size)
{
    try
    {
        nlohmann::json array = nlohmann::json::array();
        for (const Group& g : groups)
        {
            nlohmann::json entry;
            to_json(entry, g);
            array.push_back(std::move(entry));
        }
        std::vector<std::uint8_t> block = nlohmann::json::to_cbor(array);
        // The first test keeps the unsigned subtraction from wrapping round. A block of 1024 bytes
        // has room for 1020 bytes of data.
        if (size <= kLengthBytes || block.size() > size - kLengthBytes)
        {
            AM_STD::logText("AM_View_Groups::Control::groupsToAudioMan(): data too large, will not store");
            return std::nullopt;
        }
        // The length is taken before resize, which fills the block with zeros to its full size and
        // so changes block.size().
        const auto length = static_cast<std::uint32_t>(block.size());
        block.resize(size, 0);
        for (std::size_t i = 0; i < kLengthBytes; ++i)
            block[size - kLengthBytes + i] = static_cast<std::uint8_t>(length >> (8 * i));
        return block;
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("AM_View_Groups::Control::groupsToAudioMan() error: '{}'",
                             std::string(e.what()));
        return std::nullopt;
    }
}

void decodeGroups(const std::uint8_t* block, std::size_t size, std::array<Group, maxGroups>& groups,
                  std::int32_t port)
{
    for (Group& g : groups)
        g.clear();
    // A missing block, or one with no room beyond the length word, leaves the groups cleared
    // above.
    if (!block || size <= kLengthBytes) return;
    const std::uint32_t length = readLength(block + size - kLengthBytes);
    if (length == 0) return;
    try
    {
        // A writer never stores more than the block holds before its length word.
        if (length > size - kLengthBytes)
            throw std::length_error("stored length " + std::to_string(length) + " exceeds the block of " +
                                    std::to_string(size) + " bytes");
        // The flags demand that the data fill the stored length exactly and that a parse failure
        // give a discarded value instead of throwing; the conversion below then rejects that
        // value.
        const nlohmann::json value = nlohmann::json::from_cbor(block, block + length, true, false);
        // Anything but an array raises the library's "type must be array" error here.
        const auto read = value.get<std::vector<Group>>();
        if (read.size() > groups.size())
        {
            AM_STD::logFormatted("AM_View_Groups::Control::setParameterValue({}) error: saved {} groups, but "
                                 "can only install {} "
                                 "groups.",
                                 port, static_cast<std::int32_t>(read.size()),
                                 static_cast<std::int32_t>(groups.size()));
            return;
        }
        // Fewer entries than groups are accepted; the remaining groups stay cleared.
        std::copy(read.begin(), read.end(), groups.begin());
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("AM_View_Groups::Control::setParameterValue({}) error: '{}'", port,
                             std::string(e.what()));
        // An exception during the copy could leave some groups filled, so they are cleared again.
        for (Group& g : groups)
            g.clear();
    }
}

std::optional<std::int32_t> groupFromName(std::string_view name)
{
    if (name.substr(0, 5) != "Group")
    {
        AM_STD::logFormatted(
            "ERROR(AM_Groups::Control::groupFromControl): control doesn't start with a valid "
            "group name. Expected names are 'Group...'. found: '{}'",
            std::string(name));
        return std::nullopt;
    }
    const std::string_view rest = name.substr(5);
    // Tested before the number, because atol would read "Tmp" as 0 and the name would belong to no
    // group.
    if (rest.substr(0, 3) == "Tmp") return kTmpGroup;
    // As atol reads it: blanks, a sign, digits up to the first other character.
    const std::string text(rest);
    const long n = std::atol(text.c_str());
    if (n >= 1 && n <= maxGroups) return static_cast<std::int32_t>(n - 1);
    return std::nullopt;
}

// The result is a view into the caller's characters and lives no longer than they do.
// "Group2Slider" gives "Group2", while "Group12" gives an empty view because the whole number is
// read before the range test.
std::string_view filterKeyOfName(std::string_view name)
{
    if (name.substr(0, 5) != "Group") return {};
    if (name.substr(5, 3) == "Tmp") return name.substr(0, 8);
    std::size_t at = 5;
    const bool negative = at < name.size() && name[at] == '-';
    if (negative) ++at;
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])); ++at, ++digits)
    {
        value = value * 10 + (name[at] - '0');
        // Stopping here keeps a long run of digits from overflowing the 64-bit value.
        if (value > 0x7FFFFFFFLL + (negative ? 1 : 0)) return {};
    }
    if (digits == 0 || negative) return {};
    if (value < 1 || value > maxGroups) return {};
    return name.substr(0, 6);
}

std::string filterName(std::int32_t index)
{
    return "Group" + std::to_string(index + 1);
}

// Names of free groups do not count as taken. With four groups at most four of the candidates can
// be taken, so the search ends at "New Group 4" at the latest.
std::string newGroupName(const std::array<Group, maxGroups>& groups)
{
    const auto taken = [&](const std::string& candidate)
    {
        return std::any_of(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.inUse() && g.name == candidate; });
    };
    std::string candidate = "New Group";
    for (std::int32_t counter = 1; taken(candidate); ++counter)
        candidate = "New Group " + std::to_string(counter);
    return candidate;
}

void removeFirstElement(Group& group, std::string_view name)
{
    const auto it = std::find(group.elements.begin(), group.elements.end(), name);
    if (it == group.elements.end()) return;
    group.elements.erase(it);
    // Without elements the group counts as free, so its name goes too and the slot is encoded as
    // null.
    if (group.elements.empty()) group.clear();
}
} // namespace AM_View_Groups
