#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AM_Presets
{

// One search of the library: a search history entry or a saved search.
struct SearchItem
{
    std::int64_t ID = 0;
    // Seconds since 1970 (UTC).
    std::int64_t created = 0;
    // Empty for a history entry.
    std::string name;
    std::string searchString;
    std::string searchPath;
    std::vector<std::int64_t> tagsIncluded;
    std::vector<std::int64_t> tagsExcluded;
    std::vector<std::int64_t> allInGroup;
    // The input as typed.
    std::string userInput;

    // Whether the two find the same presets: the five search fields are equal, lists element
    // by element in order. ID, creation time, name and input do not count.
    static bool searchesSame(const SearchItem& a, const SearchItem& b);
};

} // namespace AM_Presets
