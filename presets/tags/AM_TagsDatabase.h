#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "presets/library/AM_Parser.h"
#include "presets/sqlite/AM_Sqlite.h"

// The tags database of a preset library: the product's tag vocabulary from its tag list and
// the NKS tables from its NKS map, in a file of its own ("<tag list>db") that the library
// attaches as tagsDB.
namespace AM_Tags
{

// Brings the tags database up to date at a library opening. A rebuild is written into a
// file beside it and renamed over it only when complete; when the build fails the failure
// is logged with the path, the previous database stays (a favourites-only one when there
// was none, dated before the tag list so that the next opening tries again) and nothing
// is thrown.
void createTagsDatabase(const std::u16string& tagsDbPath, const std::u16string& tagListPath,
                        const std::u16string& nksMapPath);

// Drops and creates the tables and writes the tagGlobals row for the tag list's stem.
void createTagTables(const AM_Sqlite::database& db, const std::string& tagListStem);
// The favourites group (when missing) with "Junk" and the numbered marks: at least 2, at most 98.
void createFavouriteTags(const AM_Sqlite::database& db, std::int32_t count);

// Turns the tag list's keys, categories and values into tag groups and tags.
class DatabaseCreationDelegate : public AM_Parser::Delegate
{
public:
    explicit DatabaseCreationDelegate(const AM_Sqlite::database& db) : connection(db) {}

    void favourites(std::int32_t count) override;
    void key(std::string_view name) override;
    void category(std::string_view key, std::string_view name, std::optional<std::string_view> alternative) override;
    void value(std::string_view key, std::string_view category, std::string_view text,
               std::optional<std::string_view> alternative, std::int32_t headerKind) override;
    bool end() override { return true; }
    bool categoriesAreTags() override { return false; }
    bool requiresMetaHeader() override { return false; }
    void displaysGroups(bool shown) override;
    std::optional<std::int32_t> favouritesCount() override { return favouritesSeen; }

    // When true, repeated categories, sub-categories and tags are taken over, not refused.
    bool acceptDuplicates = false;

private:
    const AM_Sqlite::database& connection;
    std::optional<std::int32_t> favouritesSeen;
    std::optional<std::int64_t> currentCategory;
    std::optional<std::int64_t> currentSubCategory;
    std::int64_t nextGroupID = 0;
    std::int64_t nextTagID = 0;
    std::optional<bool> groupsShown;
};

} // namespace AM_Tags
