#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "presets/sqlite/AM_Sqlite.h"

// The statements behind the library-backed folders of the browser, the searches and the
// favourites export. Listing statements return presetID, name, path, format and the preset's
// favourite mark (or NULL), the columns readPresetRows reads; counting statements return one
// number for queryInt.
//
// Folder paths are stored paths ("\Local\Bass"); an absent folder means the whole library.
// Folder names may hold quotes, brackets and wildcard characters (Linux allows all of them):
// every statement carries the folder as bound values, the equality as the path itself and
// the subtree as a GLOB-escaped pattern. IDs and counts of the program stay literal.
namespace AM_Presets
{

using AM_Sqlite::bound_sql;

// The column equals the folder or lies below it; parenthesised. The path and its pattern
// are appended to params, in the order of the placeholders.
std::string subtreeCondition(const std::string& column, const std::u16string& folder,
                             std::vector<std::string>& params);
bound_sql subtreeCondition(const std::string& column, const std::u16string& folder);
// As subtreeCondition, except that the tree root "\" (the only stored path ending in a
// backslash) selects every path and binds nothing.
std::string folderCondition(const std::u16string& folder, const std::string& column,
                            std::vector<std::string>& params);

bound_sql queryPresetsWithFavourites(std::int64_t tagID, bool includeJunk,
                                     const std::optional<std::u16string>& folder = std::nullopt);
bound_sql countPresets(std::int64_t tagID, bool includeJunk,
                       const std::optional<std::u16string>& folder = std::nullopt);
// condition is SQL over the aliases p (presets) and m (the preset's mark row), with the
// values of its placeholders; the folder's values follow them.
bound_sql queryPresetsWithTags(const bound_sql& condition, bool includeJunk,
                               const std::optional<std::u16string>& folder = std::nullopt);
bound_sql countPresetsWithTags(const bound_sql& condition, bool includeJunk,
                               const std::optional<std::u16string>& folder = std::nullopt);
// Presets of the whole library whose name occurs more than once inside the folder.
bound_sql countDuplicateNames(const std::optional<std::u16string>& folder = std::nullopt);
// Presets inside the folder whose name occurs more than once in the whole library.
bound_sql queryDuplicateNames(const std::optional<std::u16string>& folder = std::nullopt);
bound_sql countPresetInFolder(std::int64_t presetID,
                              const std::optional<std::u16string>& folder = std::nullopt);

} // namespace AM_Presets
