#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_ViewSkinFileSave.h"
#include "AM_View/AM_ViewSkinSetupSave.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace fs = std::filesystem;

namespace
{
// Without a backup of the builder's, the old skin waits beside the new one as "<file>.bak"
// (an older backup of that name gives way).
std::optional<fs::path> renameToBackup(const fs::path& file)
{
    fs::path backup = file;
    backup += ".bak";
    std::error_code error;
    fs::rename(file, backup, error);
    if (!error) return backup;
    AM_STD::logFormatted("ERROR: cannot back up '{}' to '{}': {}", file.string(), backup.string(),
                         error.message());
    return std::nullopt;
}

AM_ViewSkinFileSave::Backup backupThrough(const AM_ViewMan::SkinBackup& backup)
{
    if (!backup) return renameToBackup;
    return [&backup](const fs::path& file) -> std::optional<fs::path>
    {
        std::optional<std::wstring> moved = backup(file.wstring());
        if (!moved) return std::nullopt;
        return fs::path(*moved);
    };
}
} // namespace

// The edit menus save through these: the skin root's "save changes" and "save optimised",
// a pane's "save to file".
bool AM_ViewMan::saveSetup(bool withStyles)
{
    return AM_ViewSkinSetupSave::saveSetup(*this, withStyles, backupThrough(skinBackup));
}

bool AM_ViewMan::saveControlSetup(AM_ViewControl* container)
{
    if (!container) return false;
    return AM_ViewSkinFileSave::saveControlSetup(*this, *container, backupThrough(skinBackup));
}
