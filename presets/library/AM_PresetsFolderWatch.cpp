#include <filesystem>
#include <set>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/sqlite/AM_Sqlite.h"

// The folder watch's changes as the library's file-system events. The watch only tells what
// happened to a path; whether that is a new preset or an edited one, a rename or a move, the
// library's rows decide, here on the timer's thread.
namespace AM_Presets
{

namespace fs = std::filesystem;

void Database::Impl::watchFolders(std::chrono::milliseconds quiet)
{
    if (!lockFile.held() || watch) return;
    std::vector<fs::path> folders;
    for (const auto& root : rootList)
        folders.emplace_back(AM_STD::wideToUtf8(root.rootDirectory));
    watch = std::make_unique<AM_FolderWatch>(folders, quiet);
    if (!watchStoppedAt) return;
    // Nothing watched the folders since the last list went: what other programs did there
    // meanwhile is read from the folders themselves.
    const fs::file_time_type since = *watchStoppedAt;
    watchStoppedAt.reset();
    beginEvents();
    for (const auto& root : rootList)
        rescanFolder(root.rootDirectory, since);
    endEvents(false);
}

void Database::Impl::stopWatchingFolders()
{
    if (!watch) return;
    watch.reset();
    // Changes the watch had seen but not yet settled are read again with the rest.
    watchStoppedAt = fs::file_time_type::clock::now() - std::chrono::seconds(2);
}

void Database::Impl::applyFolderChanges(const std::vector<AM_FolderWatch::Change>& changes)
{
    using Kind = AM_FolderWatch::Kind;
    beginEvents();
    for (const auto& change : changes)
    {
        const std::u16string path = AM_STD::wideOfPath(change.path);
        const std::int32_t isDirectory = change.isDirectory ? 1 : 0;
        switch (change.kind)
        {
        case Kind::Appeared:
            if (!change.isDirectory && getPresetIDForFile(path))
                modified(path, 0);
            else
                created(path, isDirectory);
            break;
        case Kind::Vanished: removed(path, isDirectory); break;
        case Kind::Renamed:
        {
            const std::u16string oldPath = AM_STD::wideOfPath(change.oldPath);
            if (!change.isDirectory && !getPresetIDForFile(oldPath))
            {
                // A file the library did not hold (a temporary name) saved over a preset
                // is that preset edited, its row and marks kept; else it is a new one.
                if (getPresetIDForFile(path))
                    modified(path, 0);
                else
                    created(path, 0);
                break;
            }
            // A preset renamed over another replaces it.
            if (!change.isDirectory && getPresetIDForFile(path)) removed(path, 0);
            if (change.oldPath.parent_path() == change.path.parent_path())
            {
                nameChanged(oldPath, path, isDirectory);
                break;
            }
            moved(oldPath, path, isDirectory);
            // A move that also renames: the row now stands in the new folder under its old name.
            if (!change.isDirectory && change.oldPath.filename() != change.path.filename())
                nameChanged(AM_STD::wideOfPath(change.path.parent_path() / change.oldPath.filename()), path,
                            0);
            break;
        }
        case Kind::Overflow: rescanFolder(path); break;
        }
    }
    endEvents(false);
}

void Database::Impl::rescanFolder(const std::u16string& directory,
                                  std::optional<fs::file_time_type> changedSince)
{
    // Lost during a scan, the events are lost for the scan too: the full rescan after it
    // reads everything.
    if (!acceptEvent([&] { AM_STD::logFormatted("-rescan of '{}' blocked.", AM_STD::wideToUtf8(directory)); }))
        return;
    if (changedSince)
        AM_STD::logFormatted("NOTE: '{}' was not watched, reading it again.", AM_STD::wideToUtf8(directory));
    else
        AM_STD::logFormatted("NOTE: file system events lost, reading '{}' again.",
                             AM_STD::wideToUtf8(directory));
    std::u16string stored = toStoredPath(directory);
    while (stored.size() > 1 && stored.back() == u'\\')
        stored.pop_back();
    if (stored.empty()) return;
    std::set<fs::path> held;
    try
    {
        AM_Sqlite::bound_sql listed = subtreeCondition("path", stored);
        listed.sql = "SELECT presetID, name, path, format, NULL FROM main.presets WHERE " + listed.sql + ";";
        const auto rows = queryPresets(listed);
        for (const auto& row : rows)
            held.insert(AM_STD::pathOfWide(row.folder) / (row.name + row.extension));
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: reading the presets of '{}' failed: {}", AM_STD::wideToUtf8(stored), e.what());
        return;
    }
    for (const auto& file : held)
    {
        std::error_code ec;
        if (!fs::exists(file, ec)) removed(AM_STD::wideOfPath(file), 0);
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(AM_STD::wideToUtf8(directory), ec), end; !ec && it != end;
         it.increment(ec))
    {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (held.count(it->path()))
        {
            if (!changedSince || it->last_write_time(ec) >= *changedSince || ec)
                modified(AM_STD::wideOfPath(it->path()), 0);
        }
        else
            created(AM_STD::wideOfPath(it->path()), 0);
    }
    foldersChangedFlag = true;
}

} // namespace AM_Presets
