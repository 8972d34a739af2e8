#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presets/sqlite/AM_Sqlite.h"

// The product's NKS map file: how its tags translate into NKS types and modes. Parsing it
// fills the NKS tables of a tags database under construction and records the product's NKS
// kind (0 synthesizer, 1 effect) and version (0 NKS 1.0, 1 NKS 1.5, 2 NKS 2.0) in
// tagGlobals. Every faulty line is logged with its number and skipped.
namespace AM_Tags
{

// Failures of the kind and version updates throw; an unreadable file throws.
void parseNksMap(const std::u16string& path, const AM_Sqlite::database& db);
// The same over a text already read; the path is only named in the summary line.
void parseNksMapText(const std::string& text, const std::string& pathForLog, const AM_Sqlite::database& db);

void setNKSKind(std::int32_t value, const AM_Sqlite::database& db);
void setNKSVersion(std::int32_t value, const AM_Sqlite::database& db);

// Row writers: fields are the line's arguments (quotes removed); each returns its errors (0 or 1).
std::int32_t createTypeMap(std::int32_t line, const std::vector<std::string>& args, const AM_Sqlite::database& db,
                           std::int32_t kind, std::int32_t version, std::int64_t mapType);
std::int32_t createFeatureApplicationMap(std::int32_t line, const std::vector<std::string>& args,
                                         const AM_Sqlite::database& db, bool application, std::int32_t version);
std::int32_t createCharacterMap(std::int32_t line, const std::vector<std::string>& args, const AM_Sqlite::database& db,
                                std::int32_t kind, std::int32_t version);
std::int32_t createCategoryModeMap(std::int32_t line, const std::vector<std::string>& args,
                                   const AM_Sqlite::database& db, std::int32_t kind, std::int32_t version);
std::int32_t addPreDefinedType(std::int32_t line, const std::vector<std::string>& args, const AM_Sqlite::database& db,
                               std::int32_t kind, std::int32_t version);
std::int32_t addPreDefinedMode(std::int32_t line, const std::string& mode, const AM_Sqlite::database& db,
                               std::int32_t kind, std::int32_t version);

} // namespace AM_Tags
