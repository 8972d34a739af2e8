#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "presets/sqlite/AM_Sqlite.h"
#include "presets/tags/AM_TagsDescription.h"

// Rows of the tags database, written while it is built and looked up while presets are
// scanned. The table names are unqualified, so they reach the tags database on whatever
// connection the caller passes.
namespace AM_Tags
{

// Failures throw.
void insertTagGroup(const AM_Sqlite::database& db, std::int64_t tagGroupID, const std::string& name,
                    std::int32_t mode, std::optional<std::int64_t> parentID,
                    const std::optional<std::string>& alt);
// Failures are logged.
void insertTag(const AM_Sqlite::database& db, std::int64_t tagID, const std::string& name,
               std::int64_t tagGroupID, const std::optional<std::string>& alt);
// By name (under the parent, or at the top without one), else by a group's alternative name
// in the description; failures are logged and give none.
std::optional<std::int64_t> findTagGroupID(const AM_Sqlite::database& db, const Description* description,
                                           const std::string& name, std::optional<std::int64_t> parentID);
// Failures throw.
std::optional<std::int64_t> findTagID(const AM_Sqlite::database& db, const std::string& name,
                                      std::int64_t tagGroupID);

} // namespace AM_Tags
