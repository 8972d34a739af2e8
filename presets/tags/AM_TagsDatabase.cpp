/*
 * Builds the tags database file of a preset library and decides when it has to be rebuilt.
 * createTagsDatabase compares the files on disk, has build write a whole database under a side
 * name and renames that over the target. build creates the tables, then lets AM_Parser::parseMeta
 * drive a DatabaseCreationDelegate, which writes groups and tags straight through the open
 * connection. The delegate works on running state: key and category choose the current group and
 * the next IDs, and value files its tag there, so the order of the callbacks decides where a tag
 * lands.
 */
#include "presets/tags/AM_TagsDatabase.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/search/AM_PresetsPredefinedSearches.h"
#include "presets/tags/AM_NksMap.h"
#include "presets/tags/AM_TagsRows.h"

namespace AM_Tags
{

namespace
{
namespace fs = std::filesystem;

// Gives each group that key or category creates its own block of tag IDs: group 3 numbers its tags
// from 30000, and group 4 starts at 40000. More than 10000 tags in one group would run into the
// next block.
constexpr std::int64_t kTagsPerGroup = 10000;

// The drops come first, so the script also works on a file that already holds these tables. A null
// parentID marks a top-level group; a sub-category carries the ID of its category.
const char* const kTagTablesSQL =
    "DROP TABLE IF EXISTS tagGlobals;DROP TABLE IF EXISTS tags;DROP TABLE IF EXISTS tagGroups;DROP TABLE IF EXISTS "
    "NKSTypes;DROP TABLE IF EXISTS NKSFeatureApplicationModes;DROP TABLE IF EXISTS NKSCharacterModes;DROP TABLE IF "
    "EXISTS NKSCategoryModes;DROP TABLE IF EXISTS NKSPreDefinedModes;DROP TABLE IF EXISTS NKSPreDefinedTypes;CREATE "
    "TABLE NKSPreDefinedModes(mode TEXT NOT NULL);CREATE TABLE NKSPreDefinedTypes(type TEXT NOT NULL,subtype TEXT "
    "NOT NULL);CREATE TABLE NKSFeatureApplicationModes(feature TEXT NOT NULL,mode TEXT NOT NULL);CREATE TABLE "
    "NKSCharacterModes(character TEXT NOT NULL,mode TEXT NOT NULL);CREATE TABLE NKSCategoryModes(category TEXT NOT "
    "NULL,subcategory TEXT NOT NULL,mode TEXT NOT NULL);CREATE TABLE NKSTypes(maptype INTEGER NOT NULL,category TEXT "
    "NOT NULL,subcategory TEXT NOT NULL,type TEXT NOT NULL,subtype TEXT NOT NULL);CREATE TABLE "
    "tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,mode INTEGER NOT NULL,parentID "
    "INTEGER,alt TEXT);CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,tagGroupID INTEGER "
    "NOT NULL,alt TEXT);CREATE TABLE tagGlobals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT "
    "NULL,displaysGroups INT NOT NULL,NKSKind INT NOT NULL,NKSVersion INT NOT NULL);";

std::optional<std::string> optionalText(std::optional<std::string_view> v)
{
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

// Looks at the directory entry itself without following links, so a dangling link counts as
// present. An entry that cannot be examined counts as absent.
bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Last-write time in whole seconds.
std::int64_t writeSeconds(const fs::path& p)
{
    struct stat st
    {
    };
    // Unlike present, this follows links. A failure yields 0, so a tag list that cannot be
    // examined never looks newer than an existing database.
    return ::stat(p.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
}

std::string readWhole(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the tag list");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read the tag list");
    return text;
}

// SQLite keeps its rollback journal under the database name plus "-journal". One left by an
// interrupted build could be replayed into the next file of that name, so both go together.
// Errors, including a missing file, are ignored.
void removeWithJournal(const fs::path& p)
{
    std::error_code ec;
    fs::remove(p, ec);
    fs::remove(p.string() + "-journal", ec);
}

// Writes a complete tags database into `target` (which must not exist yet).
void build(const fs::path& target, const fs::path& tagList, const fs::path& nksMap, bool fromTagList,
           const std::string& stem)
{
    // The handle lives only inside this function, so it is gone before the caller renames the
    // file.
    auto db = AM_Sqlite::open_database(target.string());
    // Must come first: the parsers below fill these tables, and parseNksMap updates the kind and
    // version in the tagGlobals row written here.
    createTagTables(db, stem);
    if (!fromTagList)
    {
        createFavouriteTags(db, 2);
        return;
    }
    const std::string text = readWhole(tagList);
    DatabaseCreationDelegate delegate(db);
    AM_Parser::parseMeta(text, delegate);
    if (present(nksMap)) parseNksMap(AM_STD::utf8ToWide(nksMap.string()), db);
    AM_Presets::loadPredefinedSearches(db, AM_STD::utf8ToWide(nksMap.string()));
}
} // namespace

void createTagTables(const AM_Sqlite::database& db, const std::string& tagListStem)
{
    try
    {
        AM_Sqlite::exec(db, kTagTablesSQL);
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error createing tag database:%s", e.what());
    }
    // Cuts the last eight characters off the stem: one of 12 characters keeps its first 4, one of
    // exactly 8 becomes empty, and a shorter one is kept whole.
    const std::string product = tagListStem.size() < 8 ? tagListStem : tagListStem.substr(0, tagListStem.size() - 8);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The row starts with groups displayed, kind 1 and NKS version 0; these values stand unless
    // the tag list or the NKS map changes them.
    AM_Sqlite::statement s(db, "INSERT INTO tagGlobals(version, product, creation, displaysGroups, NKSKind, "
                               "NKSVersion) VALUES(1,?,?,1,1,0);");
    s.bind_text(1, product);
    s.bind_int64(2, now);
    s.step();
}

// Names already present are skipped, so a repeated call adds only what is missing. A count of 4
// gives tag 0 "Junk" and tags 1 to 3, "Favourite 1" to "Favourite 3", with the alternatives "1" to
// "3"; a count of 0 still gives tags 0 and 1.
void createFavouriteTags(const AM_Sqlite::database& db, std::int32_t count)
{
    const std::int32_t n = count < 2 ? 2 : std::min<std::int32_t>(count, 98);
    if (!findTagGroupID(db, nullptr, "Favourites", std::nullopt)) insertTagGroup(db, 0, "Favourites", 2, std::nullopt, {});
    for (std::int32_t i = 0; i < n; ++i)
    {
        const std::string name = i == 0 ? "Junk" : "Favourite " + std::to_string(i);
        const std::optional<std::string> alt = i == 0 ? std::nullopt : std::optional<std::string>(std::to_string(i));
        if (!findTagID(db, name, 0)) insertTag(db, i, name, 0, alt);
    }
}

void DatabaseCreationDelegate::favourites(std::int32_t count)
{
    createFavouriteTags(connection, count);
    nextTagID += count;
    favouritesSeen = count;
}

void DatabaseCreationDelegate::key(std::string_view name)
{
    const std::string n(name);
    if (const auto found = findTagGroupID(connection, nullptr, n, std::nullopt))
    {
        currentCategory = found;
        if (!acceptDuplicates) throw std::runtime_error("tag list has tag-category with same name: " + n);
    }
    else
    {
        // Categories and sub-categories draw from the same nextGroupID counter, which keeps both
        // group IDs and tag ID blocks distinct.
        insertTagGroup(connection, nextGroupID, n, n == "Character" ? 1 : 0, std::nullopt, {});
        currentCategory = nextGroupID;
        nextTagID = nextGroupID * kTagsPerGroup;
        ++nextGroupID;
    }
    // Without this, values that follow the new key directly would still be filed under the
    // previous key's sub-category.
    currentSubCategory.reset();
}

void DatabaseCreationDelegate::category(std::string_view key, std::string_view name,
                                        std::optional<std::string_view> alternative)
{
    const std::string k(key), n(name);
    const auto top = findTagGroupID(connection, nullptr, k, std::nullopt);
    if (!top) throw std::runtime_error("tag list has not tag-category with name " + k + " requested by " + n);
    // A sub-category may only be opened under the category that the last key call selected; naming
    // an earlier one aborts the build.
    if (top != currentCategory) throw std::runtime_error("tag list category set to different category");
    if (const auto found = findTagGroupID(connection, nullptr, n, currentCategory))
    {
        currentSubCategory = found;
        if (!acceptDuplicates)
            throw std::runtime_error("tag list has sub-category with same name " + n + " of category" + k);
        return;
    }
    const auto alt = optionalText(alternative);
    insertTagGroup(connection, nextGroupID, n, 0, currentCategory, alt);
    currentSubCategory = nextGroupID;
    nextTagID = nextGroupID * kTagsPerGroup;
    ++nextGroupID;
    // Display counts as on until displaysGroups says otherwise, so that call has to precede the
    // sub-categories it should affect. In group 3 the own tag takes 30000 and the first value
    // 30001; with display off the first value takes 30000.
    if (groupsShown.value_or(true))
    {
        // The sub-category's own tag makes the sub-category itself selectable.
        insertTag(connection, nextTagID, n, *currentSubCategory, alt);
        ++nextTagID;
    }
}

void DatabaseCreationDelegate::value(std::string_view, std::string_view, std::string_view text,
                                     std::optional<std::string_view> alternative, std::int32_t)
{
    const auto group = currentSubCategory ? currentSubCategory : currentCategory;
    if (!group) throw std::runtime_error("no tag type set");
    const std::string t(text);
    if (!findTagID(connection, t, *group))
    {
        insertTag(connection, nextTagID, t, *group, optionalText(alternative));
        ++nextTagID;
    }
    else if (!acceptDuplicates)
        throw std::runtime_error("tag already registered: " + t);
}

void DatabaseCreationDelegate::displaysGroups(bool shown)
{
    AM_Sqlite::exec(connection, shown ? "UPDATE tagGlobals SET displaysGroups=1;" : "UPDATE tagGlobals SET displaysGroups=0;");
    groupsShown = shown;
}

void createTagsDatabase(const std::u16string& tagsDbPath, const std::u16string& tagListPath,
                        const std::u16string& nksMapPath)
{
    const fs::path target = AM_STD::wideToUtf8(tagsDbPath);
    const fs::path tagList = AM_STD::wideToUtf8(tagListPath);
    const fs::path nksMap = AM_STD::wideToUtf8(nksMapPath);
    const fs::path fresh = target.string() + ".new";
    const bool hadDatabase = present(target);
    try
    {
        bool fromTagList = false;
        if (!present(nksMap))
        {
            // Without an NKS map an existing database is kept whatever its age, and a missing one
            // is built with the favourites only.
            if (hadDatabase) return;
        }
        else
        {
            // Equal seconds count as up to date. A missing tag list also keeps the existing
            // database, since there is nothing to rebuild it from.
            if (hadDatabase && (!present(tagList) || writeSeconds(target) >= writeSeconds(tagList))) return;
            std::error_code ec;
            fromTagList = !tagListPath.empty() && fs::is_regular_file(tagList, ec);
        }
        removeWithJournal(fresh);
        build(fresh, tagList, nksMap, fromTagList, tagList.stem().string());
        std::error_code ec;
        // The side file lies in the same directory as the target, so the rename swaps the complete
        // file in without copying.
        fs::rename(fresh, target, ec);
        if (ec) throw std::runtime_error("cannot replace it: " + ec.message());
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(createTagsDatabase): '{}' not built from '{}': {}", target.string(),
                             tagList.string(), e.what());
        removeWithJournal(fresh);
        if (hadDatabase) return;
        // The library still opens, with the favourite marks only; dating the file before the
        // tag list makes the next opening build it again.
        try
        {
            build(fresh, tagList, nksMap, false, tagList.stem().string());
            fs::rename(fresh, target);
            std::error_code ec;
            const auto listTime = fs::last_write_time(tagList, ec);
            // The two seconds survive the whole-second comparison above: a list dated 1000 leaves
            // the database at 998, and 998 >= 1000 fails, so the next opening rebuilds.
            if (!ec) fs::last_write_time(target, listTime - std::chrono::seconds(2), ec);
        }
        catch (const std::exception& again)
        {
            AM_STD::logFormatted("ERROR(createTagsDatabase): '{}': {}", target.string(), again.what());
            removeWithJournal(fresh);
        }
    }
}

} // namespace AM_Tags
