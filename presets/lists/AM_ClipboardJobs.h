#pragma once

// The copies and moves of one paste or move into a directory folder, planned before any file
// is touched so that one prompt can cover every existing target, then carried out with the
// library following each file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

class ModulePresetList;
class PresetFolder;

namespace AM_Presets
{
class Database;
}

// One planned copy or move.
struct ClipboardCopyJob
{
    enum Kind : std::int32_t
    {
        kFile = 0,
        kDirectory = 1,
        // A folder of the browser tree: its presets are copied into a new directory.
        kBrowserFolder = 2,
    };
    enum Conflict : std::uint32_t
    {
        kFree = 0,
        kExists = 1,
        kSamePath = 2,
    };

    std::filesystem::path source; // empty for a browser folder
    std::filesystem::path destination;
    std::filesystem::path result; // what is used: the destination, or a free name beside it
    std::uint32_t conflict = kFree;
    bool ok = true;
    std::int32_t kind = kFile;
    bool needsUniqueName = false;
    // A file found inside a copied directory or browser folder, not an item of the paste.
    bool nested = false;
    // A file: the source's preset in the library; a directory: whether the library knows
    // it; a browser folder: the folder.
    std::variant<std::optional<std::int64_t>, bool, PresetFolder*> origin;
    // A file of the paste itself: the planned job its copy answers for.
    ClipboardCopyJob* owner = nullptr;

    std::optional<std::int64_t> presetID() const;
    PresetFolder* folder() const;
    // Moves `result` to the first free name beside the destination (a browser folder counts
    // from 1, as its folder names do; files and directories from 2 or their own number).
    void makeUniqueResult(std::int32_t maxNameLength);
};

class ClipboardJobList
{
public:
    // Conflict modes: no prompt was needed, "Replace", "Keep Both".
    enum Mode : int
    {
        kNoConflict = 0,
        kReplace = 2,
        kKeepBoth = 3,
    };

    // The library is used only while it is ready.
    explicit ClipboardJobList(ModulePresetList& list);

    void addPathJobs(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& targetDirectory);
    void addFolderJob(PresetFolder& folder, const std::filesystem::path& targetDirectory);

    // Which jobs need a free name; "Replace" sends the existing targets to the trash, except
    // one that holds a source of these very jobs, which takes a free name instead.
    void applyMode(int mode);
    void executeCopy(int mode);
    void executeMove(int mode);

    std::vector<ClipboardCopyJob>& jobs() { return planned; }
    const std::vector<ClipboardCopyJob>& jobs() const { return planned; }
    // The results of the planned jobs that succeeded, and of those that failed, in order.
    std::vector<std::filesystem::path> results() const;
    std::vector<std::filesystem::path> failedResults() const;

    // What a run changed on disk, for the tree and the notifications afterwards.
    bool anyWritten() const { return written; }
    bool directoryWritten() const { return directoryMoved; }
    const std::filesystem::path& lastDirectory() const { return lastDirectoryResult; }

private:
    bool targetHoldsASource(const ClipboardCopyJob& job) const;
    void replaceTarget(const ClipboardCopyJob& job);
    void copyWithoutLibrary();
    void copyWithLibrary();
    void afterMove(ClipboardCopyJob& job, bool renamed);
    void moveJob(ClipboardCopyJob& job, bool renamed);
    void noteWritten(const ClipboardCopyJob& job);

    ModulePresetList& list;
    AM_Presets::Database* library = nullptr; // when ready
    std::vector<ClipboardCopyJob> planned;
    bool written = false;
    bool directoryMoved = false;
    std::filesystem::path lastDirectoryResult;
};

// The file records a copied directory or browser folder is made of.
namespace ClipboardFileJobs
{
// Every file below the job's source, as a record into targetDirectory (origin: the
// source's preset when a library is given); the sub-directories are created afterwards.
// False when one of them cannot be created.
bool addDirectoryTree(const ClipboardCopyJob& job, const std::filesystem::path& targetDirectory,
                      AM_Presets::Database* library, std::vector<ClipboardCopyJob>& records);
// One record per preset the folder lists.
void addFolderPresets(PresetFolder& folder, const std::filesystem::path& targetDirectory,
                      AM_Presets::Database* library, std::vector<ClipboardCopyJob>& records);
} // namespace ClipboardFileJobs

namespace ClipboardFileCopier
{
// Copies the record's file without overwriting; the new file joins the library and takes
// the source's favourite mark. A failure marks the owner (nested files fail silently).
bool copyFile(ClipboardCopyJob& record, ClipboardCopyJob* owner, AM_Presets::Database* library);
} // namespace ClipboardFileCopier
