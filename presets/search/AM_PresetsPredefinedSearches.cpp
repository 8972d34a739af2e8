/*
 * Copies ready-made searches from a JSON file into a table of the tags database and later turns
 * its rows into saved searches. loadPredefinedSearches derives the file from the map's path and
 * fills the table; installPredefinedSearches reads that table under the schema name tagsDB, so the
 * filling has to come first. The ids already tried are kept in main.installedSearches, which is
 * what stops a search from being installed twice.
 */
#include "presets/search/AM_PresetsPredefinedSearches.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/search/AM_PresetsSearchList.h"

namespace AM_Presets
{
namespace fs = std::filesystem;

// "libs/Piano.map" gives "libs/Piano_PredefinedSearches.json". Only the last extension goes, so
// "Piano.v2.map" keeps "Piano.v2" as its stem.
std::u16string predefinedSearchesPath(const std::u16string& nksMapPath)
{
    const fs::path map = AM_STD::wideToUtf8(nksMapPath);
    return AM_STD::utf8ToWide(
        (map.parent_path() / (map.stem().string() + std::string(predefinedSearchesFileSuffix))).string());
}

void createPredefinedSearches(const AM_Sqlite::database& db, const std::u16string& path)
{
    // Dropped before the file is looked for, so that the searches of an earlier file do not
    // outlive it. installPredefinedSearches takes a missing table as nothing to install.
    AM_Sqlite::exec(db, "DROP TABLE IF EXISTS predefinedSearches;");
    const std::string file = AM_STD::wideToUtf8(path);
    std::error_code ec;
    if (!fs::exists(file, ec))
    {
        AM_STD::logPrintf("No file @ '%s' - Predefined Searches are not created.", file.c_str());
        return;
    }
    AM_STD::logPrintf("Creating Predefined Searches from file '%s':", file.c_str());
    AM_Sqlite::exec(db, "CREATE TABLE predefinedSearches(id TEXT NOT NULL, name TEXT NOT NULL, search TEXT NOT NULL);");
    std::ifstream in(file, std::ios::binary);
    const nlohmann::json document = nlohmann::json::parse(in);
    AM_Sqlite::statement insert(db, "INSERT INTO predefinedSearches(id, name, search) VALUES(?,?,?);");
    if (!document.is_object()) throw std::runtime_error("the top level of the file is no object");
    if (!document.contains("predefinedSearches")) return;
    int n = 1;
    for (const auto& entry : document.at("predefinedSearches"))
    {
        // All three fields are read before the first bind, so an entry with a missing or non-text
        // field throws without writing a row of its own.
        const auto id = entry.at("id").get<std::string>();
        const auto name = entry.at("name").get<std::string>();
        const auto search = entry.at("search").get<std::string>();
        AM_STD::logPrintf("  %d-id:'%s' name:'%s' search:'%s'", n++, id.c_str(), name.c_str(), search.c_str());
        insert.bind_text(1, id);
        insert.bind_text(2, name);
        insert.bind_text(3, search);
        insert.step();
        // SQLite takes new values only on a statement that has been reset, so the next entry could
        // not be bound without this.
        insert.rewind();
    }
}

void loadPredefinedSearches(const AM_Sqlite::database& db, const std::u16string& nksMapPath)
{
    const std::u16string path = predefinedSearchesPath(nksMapPath);
    try
    {
        createPredefinedSearches(db, path);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(createPredefinedSearches): '{}': {}", AM_STD::wideToUtf8(path), e.what());
    }
}

bool SavedSearches::installPredefinedSearches()
{
    const auto& db = database.impl->database();
    if (!AM_Sqlite::table_exists(db, "tagsDB.predefinedSearches")) return false;
    if (!AM_Sqlite::table_exists(db, "main.installedSearches"))
        AM_Sqlite::exec(db, "CREATE TABLE main.installedSearches(id TEXT NOT NULL);");
    struct Row
    {
        std::string id, name, search;
    };
    // Gathered in full first, so that the query on installedSearches is closed before the loop
    // below writes to that table. Two rows that share an id are both in this list, and both are
    // installed.
    std::vector<Row> rows;
    try
    {
        AM_Sqlite::statement pending(db, "SELECT id, name, search FROM tagsDB.predefinedSearches WHERE id NOT IN "
                                         "(SELECT id FROM main.installedSearches);");
        while (pending.step())
            rows.push_back({pending.column_optional_text(0).value_or(""), pending.column_optional_text(1).value_or(""),
                            pending.column_optional_text(2).value_or("")});
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return false;
    }
    if (rows.empty()) return false;
    AM_Sqlite::statement installed(db, "INSERT INTO main.installedSearches(id) VALUES(?);");
    for (const Row& row : rows)
    {
        AM_STD::logPrintf("Creating Saved Search: '%s'-'%s'-'%s'", row.id.c_str(), row.name.c_str(), row.search.c_str());
        auto item = std::make_shared<SearchItem>();
        // Asked for again for each row, because addItem puts the previous item into the list and
        // its ID is then taken.
        item->ID = nextFreeID();
        item->created = now();
        item->setFromInput(row.search, {}, {}, database.impl->tagsDescription());
        item->name = row.name;
        try
        {
            addItem(item);
        }
        catch (const std::exception& e)
        {
            // Recorded all the same: a predefined search is tried once per library.
            AM_STD::logPrintf("sqlite error:%s\n", e.what());
        }
        try
        {
            installed.bind_text(1, row.id);
            installed.step();
            installed.rewind();
        }
        catch (const std::exception& e)
        {
            AM_STD::logPrintf("sqlite error:%s\n", e.what());
            installed.rewind();
        }
    }
    // True once a search was tried, even if adding it failed.
    return true;
}

} // namespace AM_Presets
