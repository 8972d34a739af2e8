#pragma once

#include <string>
#include <string_view>

#include "presets/sqlite/AM_Sqlite.h"

// The product's ready-made searches: a JSON file beside the NKS map file, copied into the
// tags database whenever that is built, and installed as saved searches once per library
// (SavedSearches::installPredefinedSearches), so that a user may rename or delete them and
// they do not come back.
namespace AM_Presets
{

inline constexpr std::string_view predefinedSearchesFileSuffix = "_PredefinedSearches.json";

// The file of an NKS map: its folder, its stem and the suffix.
std::u16string predefinedSearchesPath(const std::u16string& nksMapPath);

// Rebuilds tagsDB's predefinedSearches from the file; no file, no table. Errors of the JSON
// reader leave it, with the rows read before them kept.
void createPredefinedSearches(const AM_Sqlite::database& db, const std::u16string& path);
// The tags database build's step: createPredefinedSearches for the file of the NKS map, with
// an error of the file logged with its path instead of thrown, so that the library opens
// with the searches read before it.
void loadPredefinedSearches(const AM_Sqlite::database& db, const std::u16string& nksMapPath);

} // namespace AM_Presets
