#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class iAM_ViewMan;

// File steps of saving a preset: the overwrite question, the writability test and the write
// itself. A save never destroys the file it replaces: the new bytes go to a temporary file
// beside the target and are renamed over it only once they are all on disk, so a failure at
// any point leaves the old preset as it was. Editor thread; nothing here throws.
namespace AM_PresetSaving
{
namespace fs = std::filesystem;

// The answers of askOverwriteOrBackup.
enum OverwriteChoice : std::int32_t
{
    kCancel = 0,
    kBackupAndSave = 1,
    kOverwrite = 2,
};

// "File already exists" with "Overwrite", "Cancel", "Backup and Save"; a closed box or a view
// manager that cannot ask counts as "Cancel".
std::int32_t askOverwriteOrBackup(iAM_ViewMan* viewMan);

// Where the new bytes of `target` are written before they replace it.
fs::path temporaryPathFor(const fs::path& target);

// Whether a save to `path` can be written: a probe at the temporary name is created and
// removed again; an existing target is never opened.
bool canWriteFile(const fs::path& path);

// Writes the bytes to the temporary name and renames that over `path`. False, with the
// reason logged and an existing file untouched, when there are no bytes or any step fails.
bool writeStateFile(const fs::path& path, const std::vector<char>& bytes);

} // namespace AM_PresetSaving
