#pragma once

// Packing turns folders laid out like a sound set into archives beside them. Each pair of
// source and destination folder becomes "<destination>/<source name><writer extension>";
// entries with a path element beginning with "." (".DS_Store", ".git", and all below
// them) stay out. An existing archive is asked about once per task: "Replace" moves it to
// the trash, "Skip" keeps it, and the answer holds for the later pairs. A pair that fails
// leaves no half-written archive behind; the other pairs go on.
//
// File contents are read as views and held only until the writer's next commit, which
// comes every 100 files, so a large folder never sits in memory whole.

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchive.h"
#include "AM_Files/AM_FileArchiveTask.h"
#include "ObjectLibrary/iAM_ViewMan.h"

#include <cstddef>
#include <filesystem>
#include <utility>
#include <vector>

namespace AM_FileArchive
{

using PackList = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;

inline constexpr std::size_t kPackCommitEvery = 100;

// The archive a pair becomes, for a writer of that extension.
std::filesystem::path packArchivePath(const std::filesystem::path& source, const std::filesystem::path& destination,
                                      const std::string& extension);

// One pair per source: the source and its parent folder, each without a trailing separator.
bool packFolders(ArchiveType type, const std::vector<std::filesystem::path>& sources,
                 AM_DisplayInfo::Progress& progress, PackThreadContext& context);
// True when every pair was packed.
bool pack(ArchiveType type, const PackList& pairs, AM_DisplayInfo::Progress& progress, PackThreadContext& context);

// Editor thread: whether the existing archive is to be replaced; writes the mode.
void askReplaceArchive(iAM_ViewMan& viewMan, PackThreadContext& context, const std::filesystem::path& archive);

} // namespace AM_FileArchive
