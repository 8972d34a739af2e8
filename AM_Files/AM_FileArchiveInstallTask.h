#pragma once

// The install task puts sound-set archives into the running product's content folders on a
// worker (see AM_FileArchiveTask.h). Every archive is planned before anything is written,
// so one question covers the conflicts of all of them; then each is placed, the files it
// replaces go to a time-stamped backup folder, and an install receipt records the install.
// A receipt's window lets the next install of the same set skip reading unchanged files.
//
// The completion runs on the worker after the last archive. The install knows the preset
// library only through it: the receiver hands in the library's rescan of changed files.

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveTask.h"
#include "ObjectLibrary/iAM_ViewMan.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AM_FileArchive
{

using InstallCompletion = std::function<void(InstallThreadContext&, AM_DisplayInfo::Progress&)>;

// Starts the worker; the caller stores the thread as the context's worker. The context's
// productInfo and mode are the starter's to fill.
std::thread install(std::vector<std::filesystem::path> archives, std::shared_ptr<AM_DisplayInfo::Progress> progress,
                    std::shared_ptr<InstallThreadContext> context, InstallCompletion completion);
// The worker's body: opens every archive (the first that cannot be opened ends the task
// with nothing installed), then installs them. True when the install ran to its end.
bool installTask(const std::vector<std::filesystem::path>& archives, AM_DisplayInfo::Progress& progress,
                 InstallThreadContext& context, const InstallCompletion& completion);
bool installSoundsets(const std::vector<std::unique_ptr<Reader>>& readers, AM_DisplayInfo::Progress& progress,
                      InstallThreadContext& context, const InstallCompletion& completion);
// Editor thread: the one question of an install; writes the mode (closing the box stops).
void askReplaceInstalledFiles(iAM_ViewMan& viewMan, InstallThreadContext& context, std::int32_t conflicts,
                              std::int32_t entries);

// The library's rescan of files: changed ones under their records, added ones new, with
// (last index, index) reports.
using RescanFiles = std::function<bool(const std::vector<std::u16string>& changed,
                                       const std::vector<std::u16string>& added,
                                       const std::function<void(std::int32_t, std::int32_t)>& progress)>;
// The completion that lets a library read the presets an install replaced or added; an
// empty rescan reads nothing.
InstallCompletion rescanInstalledPresets(RescanFiles rescan);

} // namespace AM_FileArchive
