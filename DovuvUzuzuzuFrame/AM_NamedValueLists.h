#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The process-wide table of named value lists: display names for values of a parameter,
// such as the product's "ModulationMenu" of modulation sources. Products add their lists
// at library load; editor menus and the engine's MIDI learn look them up. Look-ups never
// lock, so the engine may ask from the audio thread while a list is being added.
struct AM_NamedValueEntry
{
    std::int32_t index; // the value; -1 with the name "-" is a separator
    std::string name;
};

struct AM_NamedValueList
{
    std::string key;
    std::string group; // a plug-in name, or empty for a list every plug-in may use
    std::vector<AM_NamedValueEntry> entries;
};

namespace AM_NamedValueLists
{
inline constexpr std::int32_t kMaxLists = 64;

// Appends a list (main thread); false when the table is full.
bool add(AM_NamedValueList list);
// The list of that key for the group, else the one of that key with an empty group; null
// when there is none.
const AM_NamedValueList* find(std::string_view group, std::string_view key);
// Empties the table (tests only; no look-up may run meanwhile).
void resetForTesting();
} // namespace AM_NamedValueLists
