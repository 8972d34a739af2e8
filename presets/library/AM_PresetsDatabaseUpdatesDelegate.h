#pragma once

#include <cstdint>

namespace AM_Presets
{

class Database;

// What a library tells its users (the preset list controllers). Every call receives the
// handle of the library first. Calls run on the thread that made the change, the host's
// main thread in practice; the scan thread only changes the status, which the timer reports.
class DatabaseUpdatesDelegate
{
public:
    virtual void stateChanged(Database& owner, std::int32_t status, std::int32_t unused) = 0;
    virtual void presetsChanged(Database& owner) = 0;
    virtual std::int64_t folderContentsChanged(Database& owner) = 0;
    virtual void foldersChanged(Database& owner, bool rebuild) = 0;
    virtual void tagsChanged(Database& owner) = 0;
    virtual void metaDataChanged(Database& owner, std::int32_t fieldKind) = 0;
    virtual void searchesChanged(Database& owner) = 0;
    // The library's contents changed outside its own edits (an installed sound set): views
    // that show the library whole start over. Listeners without such views ignore it.
    virtual void databaseNotice(Database& owner) { (void)owner; }

protected:
    // Listeners are never deleted through this interface.
    ~DatabaseUpdatesDelegate() = default;
};

} // namespace AM_Presets
