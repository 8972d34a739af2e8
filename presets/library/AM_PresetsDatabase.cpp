/*
 * Passes the handle's calls on to the implementation it owns. The integer queries all funnel into
 * the bound_sql overload, which runs on the main connection. Adding a folder looks up, scans,
 * counts and announces one file at a time, so an exception midway leaves the earlier files
 * announced.
 */
#include "presets/library/AM_PresetsDatabase.h"

#include <filesystem>

#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"

namespace AM_Presets
{

Database::Database(const std::u16string& libraryPath) : impl(std::make_unique<Impl>(*this, libraryPath)) {}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
Database::~Database() = default;

void Database::addRoot(const std::u16string& storedRoot, const std::u16string& directory)
{
    impl->addRoot(storedRoot, directory);
}

void Database::addPresetsInFolder(const std::u16string& directory)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(directory)))
    {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with("._")) continue;
        const std::u16string file = AM_STD::wideOfPath(entry.path());
        // A file the library lists already (the folder came twice, or the file watcher was
        // first) keeps its row; a second scan would list it twice.
        if (impl->getPresetIDForFile(file)) continue;
        impl->scanFileInRoot(file, std::nullopt);
        // Other instances follow dbcc, so the count goes up before this instance's listeners hear
        // of the file.
        impl->bumpChangeCount();
        impl->notifyPresetsChanged();
        impl->notifyFolderContentsChanged();
    }
}

std::int32_t Database::queryInt(const std::string& sql)
{
    return queryIntWithParams(sql, {});
}

std::int32_t Database::queryIntWithParams(const std::string& sql, const std::vector<std::string>& params)
{
    return queryInt(AM_Sqlite::bound_sql{sql, params});
}

std::int32_t Database::queryInt(const AM_Sqlite::bound_sql& statement)
{
    AM_Sqlite::statement s(impl->database(), statement);
    if (!s.step()) return 0;
    // The cast keeps the low 32 bits: 4294967301 comes back as 5.
    return static_cast<std::int32_t>(s.column_int64_or(0, 0));
}

void Database::clearFavouriteMarks(const std::optional<std::vector<std::int32_t>>& marks)
{
    impl->clearFavouriteMarks(marks);
}

void Database::removeListener(DatabaseUpdatesDelegate* listener)
{
    // A null listener skips only this step; the removal below still runs and, with no listeners
    // left, stops the scan and the folder watch.
    if (listener && impl->hooks.unregisterTimerClient) impl->hooks.unregisterTimerClient(*impl, *listener);
    impl->removeListener(listener);
}

void Database::notifyTagsChanged()
{
    impl->notifyTagsChanged();
}

} // namespace AM_Presets
