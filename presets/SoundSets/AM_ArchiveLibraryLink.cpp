/*
 * Puts a preset library into and out of its installing state and passes an install's rescan and
 * change notices on to it. The busy test reads the same status that the begin and end steps write,
 * so a begun install counts as busy until it is ended. Failures to store the scan state or to
 * rescan are logged, not passed on, so the steps after them still run.
 */
#include "presets/SoundSets/AM_ArchiveLibraryLink.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <exception>

namespace
{
constexpr std::int32_t kScanIdle = 0;
constexpr std::int32_t kScanRescanning = 2;
} // namespace

bool AM_ArchiveLibraryLink::isBusy() const
{
    return library_.status() != AM_Presets::kStatusReady;
}

void AM_ArchiveLibraryLink::beginInstall()
{
    try
    {
        library_.setScanState(kScanRescanning);
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: could not mark the library as installing - {}", e.what());
    }
    library_.setStatus(AM_Presets::kStatusRescanning);
    library_.notifyStateChange();
}

void AM_ArchiveLibraryLink::endInstall()
{
    try
    {
        library_.setScanState(kScanIdle);
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: could not mark the library as idle - {}", e.what());
    }
    // Ready is set and announced before the folder walk below, so a failed walk cannot leave the
    // library marked as installing.
    library_.setStatus(AM_Presets::kStatusReady);
    library_.notifyStateChange();
    // Files an install placed outside the rescanned presets (folders, renamed sets) are
    // found by walking the library's folders again.
    try
    {
        if (!library_.rescanDirectory()) logFormatted("NOTE: library rescan after install not done");
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: library rescan after install failed - {}", e.what());
    }
}

AM_FileArchive::RescanFiles AM_ArchiveLibraryLink::rescanFiles()
{
    // Captures the library itself, not this link, so the returned function depends only on the
    // library staying alive.
    return [&library = library_](const std::vector<std::u16string>& changed, const std::vector<std::u16string>& added,
                                 const std::function<void(std::int32_t, std::int32_t)>& progress)
    { return library.rescanFiles(changed, added, progress); };
}

void AM_ArchiveLibraryLink::announceChanges()
{
    library_.notifyPresetsChanged();
    library_.notifyFolderContentsChanged();
    library_.notifyDatabaseNotice();
}
