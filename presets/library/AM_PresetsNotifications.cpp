/*
 * Turns the polled status and incoming file events into row edits, folder rebuilds, scans and
 * notifications. Events are bracketed: beginEvents clears the change flags, the handlers between
 * edit rows and raise flags, and endEvents turns the flags into at most one rebuild and one
 * notification of each kind. The handlers ask acceptEvent first, which drops the event while the
 * library is not ready and raises blockedByScan; endEvents or onTimer settles that debt with a
 * replacing scan. The order inside a batch matters, because the folder rebuild is refused while
 * the batch is open.
 */
#include <filesystem>

#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsScan.h"
#include "presets/manager/AM_PresetFileType.h"

// The library's status on the view manager's timer, rescans, and the file-system events
// that become edits. All of it runs on the host's main thread (or the thread that delivers
// the events); the scan thread only changes the status and the scan state, read here.
namespace AM_Presets
{

namespace fs = std::filesystem;

namespace
{
std::u16string withoutTrailingSeparator(std::u16string path)
{
    // The size test leaves a path that is a lone backslash as it is, so only an empty argument
    // gives an empty result. Two separators at the end both go.
    while (path.size() > 1 && path.back() == u'\\')
        path.pop_back();
    return path;
}
} // namespace

void Database::Impl::logCount(const std::string& prefix, const std::string& label, const std::string& sql,
                              const AM_Sqlite::database& database)
{
    try
    {
        // The format reads an int, so the 64-bit count is narrowed before it enters the variable
        // arguments.
        AM_STD::logPrintf("%s%s:%d", prefix.c_str(), label.c_str(),
                          static_cast<int>(AM_Sqlite::query_int64(database, sql)));
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("counting %s failed with error:%s.", label.c_str(), e.what());
    }
}

bool Database::Impl::onTimer()
{
    if (hooks.writeDeferredSearches) hooks.writeDeferredSearches(*this);
    writeOwedChangeCount();
    if (watch)
        if (const auto changes = watch->takeBatch(); !changes.empty()) applyFolderChanges(changes);
    // A running scan sets the status itself. With none running here, the stored scan state
    // decides: 0 means ready, 1 and 2 mean that someone else is scanning, and 3, which an aborted
    // scan leaves, matches neither branch and keeps the status as it is.
    if (!(scanner && scanner->scanning()))
    {
        // Follows the scan state of whichever instance holds the lock, in this process or not.
        const std::int32_t state = getScanState();
        if (state == 0)
            setStatus(kStatusReady);
        else if (state == 1 || state == 2)
            setStatus(kStatusLockedElsewhere);
    }
    if (status() == reportedStatus) return true;
    if (status() == kStatusReady)
    {
        if (scanner) scanner->joinFinished();
        // A rebuild asked for during the scan was put off so as not to wait for it.
        const bool rebuildPutOff = scanner && scanner->takeRebuildWhenEnded();
        // Both branches rebuild the folders, and only the first also scans. The put-off request
        // was fetched before the test, so it is taken even when the first branch does its work.
        if (blockedByScan && lockFile.held())
        {
            // Events were dropped while the scan ran; it may have missed them.
            blockedByScan = false;
            // The rebuild has to come before the scan starts: once the scanning flag is up, the
            // scanner refuses a rebuild and puts it off again.
            rebuildFolderCache();
            notifyFoldersChanged();
            startScanLogged(false);
        }
        else if (rebuildPutOff)
        {
            rebuildFolderCache();
            notifyFoldersChanged();
        }
    }
    notifyStateChange();
    return true;
}

bool Database::Impl::startScan(bool logTimes, bool slow, bool incremental)
{
    if (status() != kStatusReady && status() != kStatusOpening) return false;
    const std::int32_t state = getScanState();
    // State 0 is left by a completed scan and 3 by an aborted one; a scan may start from either.
    // Any other state refuses the request before anything is changed.
    if (state != 0 && state != 3) return false;
    openBegan = std::chrono::steady_clock::now();
    // This must happen while the status is still ready, because joinFinished tests for that. With
    // the old worker left unjoined, LibraryScan::start would find it joinable and return without
    // scanning.
    if (scanner) scanner->joinFinished();
    // The state is set to 2 before the worker exists, and writeScanEnd takes it to 0 or 3 at the
    // end of the scan.
    setScanState(2);
    setStatus(kStatusRescanning);
    notifyStateChange();
    // An incremental scan keeps the rows, and with them the marks.
    if (!incremental && hooks.dumpFavourites) hooks.dumpFavourites(*this, logTimes);
    if (scanner)
        scanner->start(logTimes, kGlobalsCurrent, slow,
                       incremental ? LibraryScan::kAppend : LibraryScan::kReplaceAll);
    return true;
}

bool Database::Impl::rescanFiles(const std::vector<std::u16string>& changed,
                                 const std::vector<std::u16string>& added,
                                 const std::function<void(std::int32_t, std::int32_t)>& progress)
{
    std::lock_guard<std::mutex> hold(libraryMutex);
    try
    {
        // One transaction covers both lists. A runtime error in either loop leaves before the
        // commit and is reported as false.
        AM_Sqlite::transaction frame(db);
        // The index of the final file: 3 changed and 2 added files give 4, and index then runs
        // from 0 to 4 if each changed file has a row. Two empty lists give -1, but progress is not
        // called then.
        const auto last = static_cast<std::int32_t>(changed.size() + added.size()) - 1;
        std::int32_t index = 0;
        for (const auto& file : changed)
        {
            const auto presetID = getPresetIDForFile(file);
            if (!presetID) continue;
            // The old rows go first and the file is then read again under the same id, so what
            // refers to the preset by id still finds it.
            deletePresetRows(*presetID, true);
            scanFileInRoot(file, presetID);
            if (progress) progress(last, index);
            ++index;
        }
        for (const auto& file : added)
        {
            const fs::path p = AM_STD::pathOfWide(file);
            rescanPresetFile(AM_STD::wideOfPath(p.parent_path()), p.stem().string(), p.extension().string());
            if (progress) progress(last, index);
            ++index;
        }
        frame.commit();
        return true;
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("could not rescan presets, error: %s\n", e.what());
        return false;
    }
}

bool Database::Impl::rescanDirectory()
{
    if (!scanner)
    {
        AM_STD::logPrintf("NOTE: library has no scan, directory rescan skipped");
        return false;
    }
    // Another instance's library is only read here; its owner scans it.
    if (!lockFile.held() || status() != kStatusReady || scanner->scanning())
    {
        AM_STD::logPrintf("NOTE: library busy or not owned, directory rescan skipped (state %d)",
                          static_cast<int>(status()));
        return false;
    }
    // Unlike startScan, this scans on the calling thread and returns only when the scan has ended.
    // A finished worker is joined first.
    scanner->joinFinished();
    // The append scan keeps every row the library holds, and with them ids and marks.
    const bool written = scanner->scanLibrary(kGlobalsCurrent, false, false, LibraryScan::kAppend);
    // The lists rebuild from the browser's copy of the folder tree, which the scan leaves as
    // it was.
    loadBrowserTree(false);
    // The listeners are told whether or not the scan wrote its rows, since the browser tree has
    // been loaded again in either case.
    notifyStateChange();
    notifyFoldersChanged();
    notifyPresetsChanged();
    notifyFolderContentsChanged();
    return written;
}

bool Database::Impl::acceptEvent(const std::function<void()>& logBlocked)
{
    // Without the lock the event is dropped with no log line and no rescan owed.
    if (!lockFile.held()) return false;
    if (status() == kStatusReady) return true;
    // The running scan may miss this change; a rescan follows once the library is ready.
    logBlocked();
    blockedByScan = true;
    return false;
}

void Database::Impl::moveFolderRows(const std::u16string& oldPath, const std::u16string& newPath)
{
    movePresetPaths(withoutTrailingSeparator(toStoredPath(oldPath)),
                    withoutTrailingSeparator(toStoredPath(newPath)), true);
    foldersChangedFlag = true;
}

void Database::Impl::created(const std::u16string& path, std::int32_t isDirectory)
{
    if (!acceptEvent([&] { AM_STD::logFormatted("-creation of '{}' blocked.", AM_STD::wideToUtf8(path)); }))
        return;
    if (isDirectory == 1)
    {
        // The new folder is not read here. The flags make endEvents rebuild the folder tree and
        // then start an incremental scan, which picks up the presets inside and keeps the existing
        // rows.
        foldersChangedFlag = true;
        rescanNeeded = true;
        return;
    }
    if (isDirectory != 0) return;
    const fs::path file = AM_STD::pathOfWide(path);
    // "<product>_Presets.presetsdb": the product the main list's presets are made for.
    const std::string stem = fs::path(AM_Sqlite::database_filename(db, "main")).stem().string();
    // Cuts the eight characters of "_Presets": the stem "Synth_Presets" has 13 characters and
    // leaves "Synth". A stem shorter than eight is used whole.
    const std::string product = stem.size() < 8 ? stem : stem.substr(0, stem.size() - 8);
    const AM_Parser::TypeScanResult type = AM_Parser::determinteTypeFromFile(file, product);
    if (type.type == kNone)
    {
        AM_STD::logFormatted("File of unknown type detected at '{}'", AM_STD::wideToUtf8(path));
        return;
    }
    // A file that already has a row stops here, as reading it as new would add a second row under
    // another id.
    if (!isFileTypeKindOf(type.type, kPreset) || getPresetIDForFile(path)) return;
    rescanPresetFile(AM_STD::wideOfPath(file.parent_path()), file.stem().string(), file.extension().string());
    presetsChangedFlag = true;
    folderContentsChangedFlag = true;
}

void Database::Impl::removed(const std::u16string& path, std::int32_t isDirectory)
{
    if (!acceptEvent([&] { AM_STD::logFormatted("-removal of '{}' blocked.", AM_STD::wideToUtf8(path)); }))
        return;
    if (isDirectory == 0)
    {
        if (const auto presetID = getPresetIDForFile(path)) deletePreset(*presetID, false);
        presetsChangedFlag = true;
        folderContentsChangedFlag = true;
    }
    else if (isDirectory == 1)
    {
        deletePresetsWhere(withoutTrailingSeparator(toStoredPath(path)));
        folderContentsChangedFlag = true;
        foldersChangedFlag = true;
    }
}

void Database::Impl::modified(const std::u16string& path, std::int32_t isDirectory)
{
    if (!acceptEvent([&]
                     { AM_STD::logFormatted("-modification of '{}' blocked.", AM_STD::wideToUtf8(path)); }))
        return;
    if (isDirectory != 0) return;
    if (const auto presetID = getPresetIDForFile(path))
    {
        rescanPresetKeepingID(*presetID, path);
        // The folder contents flag stays down, because an edit does not change which files the
        // folder holds.
        presetsChangedFlag = true;
    }
}

void Database::Impl::nameChanged(const std::u16string& oldPath, const std::u16string& newPath,
                                 std::int32_t isDirectory)
{
    if (!acceptEvent(
            [&]
            {
                AM_STD::logFormatted("-renaming of '{}' to '{}' blocked.", AM_STD::wideToUtf8(oldPath),
                                     AM_STD::wideToUtf8(newPath));
            }))
        return;
    if (isDirectory == 0)
    {
        // Rows keep name and format apart, so the new name is passed without its extension:
        // "Pad.v2.kpz" gives "Pad.v2".
        if (const auto presetID = getPresetIDForFile(oldPath))
            renamePreset(*presetID, AM_STD::pathOfWide(newPath).stem().string());
        presetsChangedFlag = true;
        folderContentsChangedFlag = true;
    }
    else if (isDirectory == 1)
    {
        moveFolderRows(oldPath, newPath);
    }
}

void Database::Impl::moved(const std::u16string& oldPath, const std::u16string& newPath,
                           std::int32_t isDirectory)
{
    if (!acceptEvent(
            [&]
            {
                AM_STD::logFormatted("-moving of '{}' to '{}' blocked.", AM_STD::wideToUtf8(oldPath),
                                     AM_STD::wideToUtf8(newPath));
            }))
        return;
    if (isDirectory == 0)
    {
        // Only the parent folder of newPath is stored. A file name that changed in the same move
        // is not taken over here and needs a nameChanged call afterwards.
        if (const auto presetID = getPresetIDForFile(oldPath))
            setPresetPath(*presetID, withoutTrailingSeparator(toStoredPath(
                                         AM_STD::wideOfPath(AM_STD::pathOfWide(newPath).parent_path()))));
        presetsChangedFlag = true;
        folderContentsChangedFlag = true;
    }
    else if (isDirectory == 1)
    {
        moveFolderRows(oldPath, newPath);
    }
}

void Database::Impl::beginEvents()
{
    if (!lockFile.held()) return;
    // With a rescan still owed, the flags are left alone and no batch is opened; endEvents then
    // takes its blocked branch.
    if (!blockedByScan)
    {
        presetsChangedFlag = folderContentsChangedFlag = foldersChangedFlag = rescanNeeded = false;
        setEventBatch(true);
    }
}

void Database::Impl::setEventBatch(bool open)
{
    eventBatchOpen = open;
    // The scanner holds its own copy, which rebuildFolderCache tests. Edits inside a batch
    // therefore cannot each set off a walk of all folders.
    if (scanner) scanner->eventBatchOpen.store(open);
}

void Database::Impl::endEvents(bool inconclusive)
{
    // Closed before anything else, since the rebuilds below would be refused with the batch still
    // open.
    setEventBatch(false);
    if (!lockFile.held()) return;
    if (blockedByScan)
    {
        if (status() != kStatusReady)
        {
            AM_STD::logPrintf("NOTE: file system changes blocked by database scan.");
            return;
        }
        // The full rescan covers this batch as well, its walk the folders included. The
        // listeners hear of the result when the scan reports ready.
        blockedByScan = false;
        presetsChangedFlag = folderContentsChangedFlag = foldersChangedFlag = rescanNeeded = false;
        startScanLogged(false);
        return;
    }
    if (inconclusive)
    {
        AM_STD::logPrintf("NOTE: Encountered inconclusive filesystem event, rescan is required.");
        rebuildFolderCache();
        return;
    }
    // Listeners hear of the folders after the rebuild, so they read the new tree.
    if (foldersChangedFlag)
    {
        rebuildFolderCache();
        notifyFoldersChanged();
    }
    if (presetsChangedFlag) notifyPresetsChanged();
    if (folderContentsChangedFlag) notifyFolderContentsChanged();
    // The scan comes last: started earlier, it would make the rebuild above be put off.
    if (rescanNeeded) startScanLogged(true);
}

void Database::Impl::startScanLogged(bool incremental)
{
    // The timer and the observer are the callers here; nothing may leave them.
    try
    {
        startScan(false, false, incremental);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR[AM_Presets::Database::Impl::startScan]: {}", e.what());
    }
}

} // namespace AM_Presets
