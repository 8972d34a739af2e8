#pragma once

// Installing one sound-set archive in two passes: the plan decides for every entry whether
// it is new, identical or in conflict with the file already installed, so that one question
// can cover the conflicts of every archive before anything is written; execute then carries
// the plan out in the context's overwrite mode, moving or deleting what it replaces. A file
// that replaces another is extracted beside it first and takes its place only when whole,
// so a failed entry leaves the old file, or nothing, and counts as no placed file or preset.
//
// Both passes run on the install task's worker thread. Every path they write, move or
// delete is joined by joinInside, so an entry, a backup or a "_delete" rename can never
// leave its folder even if a caller skipped the readers' name checks.

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveTask.h"
#include "AM_Files/AM_FolderMap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace AM_FileArchive
{

// config.json, hidden components, "__MACOSX" and ".plist"/".xml" entries are never installed.
bool isSkippedByNameFilter(const std::filesystem::path& name);

// Files whose last write time lies inside [from, to] (seconds since 1970 UTC) are taken to
// be the previous install's and are not read. Both 0: no window.
struct UnchangedWindow
{
    std::int64_t from = 0;
    std::int64_t to = 0;
};

struct PlanEntry
{
    std::filesystem::path source; // the entry's name in the archive
    std::filesystem::path destinationFolder;
    std::filesystem::path relativePath;
    bool isDirectory = false;
    bool exists = false;    // files: the destination existed when planned
    bool identical = false; // files: the existing one counts as the archive's
    std::uint64_t size = 0; // files: the bytes the entry declares
};

struct InstallPlan
{
    std::int32_t conflicts = 0;
    std::int32_t toInstall = 0;
    std::vector<PlanEntry> entries;

    // The bytes of the files that differ from what is installed, the most placing can write.
    std::uint64_t bytesToWrite() const;

    // Places the plan. Creation and extraction failures are counted in the context and
    // placement goes on; a failed rename, move or delete and a mode other than Skip, Delete
    // or Replace for an existing file throw std::runtime_error (the task's end).
    void execute(const std::optional<std::filesystem::path>& backupFolder, Reader& reader, OverwriteMode mode,
                 InstallThreadContext& context, AM_DisplayInfo::Progress& progress) const;
};

// Throws boost::bad_any_cast when the reader's "sub_product" is missing or no list of texts.
InstallPlan planInstall(const Reader& reader, const FolderMap& map, const UnchangedWindow& window,
                        std::set<std::string>& moduleNames, bool installNks);

// What an install may write is bounded before anything is written: a small archive must
// not fill a disk. One archive's files may come to at most its packed size times the
// limits' installRatio (a folder is its own size and has no such bound), and all archives'
// files together at most what each file system they land on has free.
struct FreeSpace
{
    std::uint64_t device = 0; // tells file systems apart
    std::uint64_t available = 0;
};
using FreeSpaceProbe = std::function<std::optional<FreeSpace>(const std::filesystem::path& folder)>;
// The file system of the folder, or of its nearest existing parent; none when unknown.
std::optional<FreeSpace> freeSpaceOf(const std::filesystem::path& folder);

struct BudgetedArchive
{
    std::string name;
    std::optional<std::uint64_t> packedSize;
    std::uint64_t installRatio = 0;
    const InstallPlan* plan = nullptr;
};
// Why the plans may not be carried out, in words; none when they may.
std::optional<std::string> writeBudgetProblem(const std::vector<BudgetedArchive>& archives,
                                              const FreeSpaceProbe& probe);

// base/"Y<year>M<month>D<day>h<hour>m<minute>s<second>-<kind>-<name>" in local time,
// numbered on when taken, created with its parents. The name is made a plain file name
// first, so a set's title can never place the folder elsewhere. None when creation fails.
std::optional<std::filesystem::path> makeBackupFolder(const std::filesystem::path& base, const std::string& kind,
                                                      const std::string& name);

} // namespace AM_FileArchive
