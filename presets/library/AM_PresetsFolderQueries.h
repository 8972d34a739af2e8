#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The statements behind the library-backed folders of the browser, the searches and the
// favourites export. Listing statements return presetID, name, path, format and the preset's
// favourite mark (or NULL), the columns readPresetRows reads; counting statements return one
// number for queryInt.
//
// Folder paths are stored paths ("\Local\Bass"); an absent folder means the whole library.
// Folder names may hold quotes, brackets and wildcard characters (Linux allows all of them),
// so the equality compares a quoted literal and the subtree pattern is GLOB-escaped.
namespace AM_Presets
{

// The column equals the folder or lies below it; parenthesised.
std::string subtreeCondition(const std::string& column, const std::u16string& folder);
// As subtreeCondition, except that the tree root "\" (the only stored path ending in a
// backslash) selects every path.
std::string folderCondition(const std::u16string& folder, const std::string& column);

std::string queryPresetsWithFavourites(std::int64_t tagID, bool includeJunk,
                                       const std::optional<std::u16string>& folder = std::nullopt);
std::string countPresets(std::int64_t tagID, bool includeJunk,
                         const std::optional<std::u16string>& folder = std::nullopt);
// condition is SQL over the aliases p (presets) and m (the preset's mark row).
std::string queryPresetsWithTags(const std::string& condition, bool includeJunk,
                                 const std::optional<std::u16string>& folder = std::nullopt);
std::string countPresetsWithTags(const std::string& condition, bool includeJunk,
                                 const std::optional<std::u16string>& folder = std::nullopt);
// Presets of the whole library whose name occurs more than once inside the folder.
std::string countDuplicateNames(const std::optional<std::u16string>& folder = std::nullopt);
// Presets inside the folder whose name occurs more than once in the whole library.
std::string queryDuplicateNames(const std::optional<std::u16string>& folder = std::nullopt);
std::string countPresetInFolder(std::int64_t presetID,
                                const std::optional<std::u16string>& folder = std::nullopt);

} // namespace AM_Presets
