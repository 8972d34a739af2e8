#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AM_Sqlite
{
struct bound_sql;
}

// One preset library as its users hold it: the preset manager, the folders and each preset
// list controller share the handle (a shared pointer per library file). The handle owns the
// implementation, which passes the handle to every listener notification; most callers reach
// the implementation's operations through `impl`.
namespace AM_Presets
{

class DatabaseUpdatesDelegate;

class Database
{
public:
    class Impl;

    explicit Database(const std::u16string& libraryPath);
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A root folder of the library, before it is opened; a stored root already present
    // keeps its first directory.
    void addRoot(const std::u16string& storedRoot, const std::u16string& directory);
    // Every regular file below the directory (resource-fork files "._*" left out) goes into
    // the library, each followed by one presets and one folder-contents notification; a
    // file the library lists already is left as it is.
    // Failures of the walk or the scan leave as exceptions.
    void addPresetsInFolder(const std::u16string& directory);
    // Column 0 of the first row cut to 32 bits; 0 without a row. Prepare failures throw.
    std::int32_t queryInt(const std::string& sql);
    std::int32_t queryIntWithParams(const std::string& sql, const std::vector<std::string>& params);
    // The same with the statement's own values bound.
    std::int32_t queryInt(const AM_Sqlite::bound_sql& statement);
    void clearFavouriteMarks(const std::optional<std::vector<std::int32_t>>& marks);
    // Stops the library's timer calls for that listener's view, drops the listener, and with
    // the last one gone stops a running scan (waiting for it).
    void removeListener(DatabaseUpdatesDelegate* listener);
    void notifyTagsChanged();

    std::unique_ptr<Impl> impl;
};

} // namespace AM_Presets
