#pragma once

// Unpacking turns sound-set archives back into plain folders with the same layout.
//
// The task form runs on a worker (see AM_FileArchiveTask.h): one pair of archive and target
// folder after the other, with progress, and one question when a target folder exists
// already; its answer ("Replace": the old folder goes to the trash, "Skip") holds for the
// rest of the run. It never stops early: a failing archive or entry is logged, makes the
// result false, and the run goes on. unpackSynced unpacks one archive on the calling thread
// without progress or questions and stops at the first failure; it refuses an existing
// destination. Every entry lands at the checked join of its target folder and its name.

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchiveTask.h"
#include "ObjectLibrary/iAM_ViewMan.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace AM_FileArchive
{

using UnpackList = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;

// The archive's path without its last two extensions: "Pads.Old.ostra-soundset" → "Pads".
std::filesystem::path unpackFolderName(const std::filesystem::path& archive);

// Starts the worker; the caller stores the thread as the context's worker. The context's
// mode should be Ask.
std::thread unpack(std::vector<std::filesystem::path> archives,
                   std::optional<std::filesystem::path> destination,
                   std::shared_ptr<AM_DisplayInfo::Progress> progress,
                   std::shared_ptr<PackThreadContext> context);
// The worker's body: the target folders beside the archives, or in the destination.
bool unpackTask(const std::vector<std::filesystem::path>& archives,
                const std::optional<std::filesystem::path>& destination, AM_DisplayInfo::Progress& progress,
                PackThreadContext& context);
bool unpackArchives(const UnpackList& pairs, AM_DisplayInfo::Progress& progress, PackThreadContext& context);
// Editor thread: asks whether the existing folder is to be replaced; writes the mode.
void askReplaceUnpackFolder(iAM_ViewMan& viewMan, PackThreadContext& context,
                            const std::filesystem::path& destination);
// Creates the folder with its parents when missing; true when it is a folder now.
bool ensureDestinationFolder(const std::filesystem::path& path);
bool unpackSynced(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace AM_FileArchive
