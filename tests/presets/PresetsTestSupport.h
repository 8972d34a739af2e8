/*
 * Helps library tests set up input and observe results: it writes a minimal tags database, counts
 * a library's notifications and reads query results as text.
 */
#pragma once

#include <string>
#include <vector>

#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsDatabaseUpdatesDelegate.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "tests/support/TempFolder.h"

// A tags database file with only what the library's open reads of it: the creation stamp.
inline void writeTagsDatabase(const std::string& path, std::int64_t creation)
{
    auto db = AM_Sqlite::open_database(path);
    // Dropping the table first means a repeated call on the same path leaves one row holding the
    // latest stamp.
    AM_Sqlite::exec(db, "DROP TABLE IF EXISTS tagGlobals; CREATE TABLE tagGlobals(creation INT);"
                        "INSERT INTO tagGlobals VALUES(" +
                            std::to_string(creation) + ");");
}

// Records what a library tells its listeners.
struct RecordingListener : AM_Presets::DatabaseUpdatesDelegate
{
    void stateChanged(AM_Presets::Database&, std::int32_t status, std::int32_t) override
    {
        // Keeps each status in order of arrival, repeats included, so a test can check the whole
        // sequence.
        states.push_back(status);
    }
    void presetsChanged(AM_Presets::Database&) override { ++presets; }
    std::int64_t folderContentsChanged(AM_Presets::Database&) override
    {
        ++folderContents;
        // Answers 0 whatever the folders hold; only the call is counted.
        return 0;
    }
    void foldersChanged(AM_Presets::Database&, bool) override { ++folders; }
    void tagsChanged(AM_Presets::Database&) override { ++tags; }
    void metaDataChanged(AM_Presets::Database&, std::int32_t) override {}
    void searchesChanged(AM_Presets::Database&) override { ++searches; }

    std::vector<std::int32_t> states;
    int presets = 0, folderContents = 0, folders = 0, tags = 0, searches = 0;
};

// Returns the first column of each row in query order; further columns are ignored, and a query
// without rows gives an empty vector.
inline std::vector<std::string> textColumn(const AM_Sqlite::database& db, const std::string& sql)
{
    std::vector<std::string> rows;
    AM_Sqlite::statement s(db, sql);
    while (s.step())
        rows.push_back(s.column_text(0));
    return rows;
}
