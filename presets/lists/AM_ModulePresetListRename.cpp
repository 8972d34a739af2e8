// Renaming a preset file, moving a file aside before it is overwritten, and forgetting paths
// that a clipboard move or a drag took away. Disk, library, tree and the list's own
// remembered paths are brought to the same state before the notifications go out, so the
// views that rebuild on them see the final state. Editor thread only; nothing is thrown out.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_Files/AM_STD_Paths.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_ModulePresetListText.h"

namespace fs = std::filesystem;
using ModulePresetListText::renameTargetTaken;
using ModulePresetListText::fill;
using ModulePresetListText::trimmed;

namespace
{
// Appends to the whole file name instead of replacing the extension or adding a component: "a.kpz"
// with ".bak" gives "a.kpz.bak".
fs::path withSuffix(const fs::path& p, const char* suffix)
{
    fs::path out = p;
    out += suffix;
    return out;
}
} // namespace

// Does nothing in a list without a library, so callers may use it without testing for one first.
void ModulePresetList::forwardMetaDataChanged(std::int32_t fieldKind)
{
    if (library && library->impl) library->impl->notifyMetaDataChanged(fieldKind);
}

// Picks the first free name of ".bak" and ".bak1". When both are taken, these and a ".bak2" are
// deleted and ".bak" is used again. Three backups in a row of "a.kpz" thus give "a.kpz.bak", then
// "a.kpz.bak1", and then only a new "a.kpz.bak".
ModulePresetList::BackupResult ModulePresetList::moveToBackup(const std::u16string& path)
{
    const fs::path file = AM_STD::pathOfWide(path);
    const fs::path bak = withSuffix(file, ".bak");
    const fs::path bak1 = withSuffix(file, ".bak1");
    fs::path target = bak;
    // Testing and removing the candidates may throw: the caller decides about such a disk.
    if (fs::exists(bak))
    {
        if (!fs::exists(bak1))
            target = bak1;
        else
            for (const fs::path& old : {bak, bak1, withSuffix(file, ".bak2")})
                fs::remove(old);
    }
    // A move that merely reports false is turned into the same exception a throwing one would
    // raise, so both end in one log line and a result marked as failed.
    try
    {
        if (!AM_FilesystemSupport::move(file, target))
            throw fs::filesystem_error("boost::filesystem::rename", file, target,
                                       std::make_error_code(std::errc::io_error));
    }
    catch (const fs::filesystem_error& e)
    {
        AM_STD::logFormatted("ERROR: [moveToBackup()] - {}", std::string(e.what()));
        return {e.what(), true};
    }
    return {};
}

// Checks the name, moves the file, then renames the library row and the remembered current preset,
// and only then notifies. Returns false when nothing was renamed, sometimes without a box, as for
// a blank name or an unchanged path.
bool ModulePresetList::renamePreset(const PresetListItem& item, const std::string& newName)
{
    static const char* const kTitle = "Renaming preset failed!";
    if (!item.entry) return false;
    // A false result from this call is what refuses the name.
    if (!AM_STD::findInvalidNameCharacter(newName))
    {
        showErrorBox(kTitle, fill(localised("The name '{filename}' contains characters that are not allowed."),
                                  {{"filename", newName}}));
        return false;
    }
    const std::string name = trimmed(AM_STD::sanitizeName(newName));
    // A name of blanks would leave a file called only by its extension: refused as is.
    if (name.empty()) return false;
    // The limit itself is already too long: with maxNameLength at 32, a name of 31 passes and one
    // of 32 is refused, which is why the message quotes maxNameLength - 1. The size is counted in
    // bytes, so accented letters in UTF-8 use up more than one each.
    if (name.size() >= static_cast<std::size_t>(std::max(1, maxNameLength)))
    {
        showErrorBox(kTitle, fill(localised("The name '{filename}' is too long. A maximum of {maxchars} characters "
                                            "are allowed."),
                                  {{"filename", newName}, {"maxchars", std::to_string(maxNameLength - 1)}}));
        return false;
    }
    // A copy, because the list may be rebuilt further down while the error texts still need the
    // old name and directory.
    const PresetRecord record = *item.entry;
    const std::u16string oldFull = item.getFullPath();
    const fs::path oldPath = AM_STD::pathOfWide(oldFull);
    // The extension is appended and not replaced, so a dot inside the name survives: "v1.2"
    // becomes "v1.2.kpz".
    const fs::path newPath = AM_STD::pathOfWide(record.directory) / (name + record.extension);
    if (!getFileLoader().ensurePathExists(oldPath, true)) return false;

    const bool taken = renameTargetTaken(oldPath, newPath);
    // Renaming to the same path ends quietly here, before the box about an existing preset can
    // appear.
    if (oldPath == newPath) return false;
    if (taken)
    {
        showErrorBox(kTitle, fill(localised("Can not rename preset from '{oldFilename}' to '{newFilename}'. Preset "
                                            "already exists."),
                                  {{"oldFilename", record.name}, {"newFilename", name}}));
        return false;
    }
    try
    {
        bool wasSelected = false;
        // The selection stores full paths. The old one would match no item after the move, so it
        // is taken out now and the new path is put in at the end.
        if (const auto at = std::find(selection.begin(), selection.end(), oldFull); at != selection.end())
        {
            selection.erase(at);
            wasSelected = true;
        }
        AM_Presets::Database::Impl* impl = library && library->impl ? library->impl.get() : nullptr;
        // The row is found before the file moves: afterwards the old name leads nowhere.
        std::optional<std::int64_t> id;
        if (impl) id = impl->getPresetIDForFile(oldFull);
        if (!AM_FilesystemSupport::move(oldPath, newPath))
            throw fs::filesystem_error("boost::filesystem::rename", oldPath, newPath,
                                       std::make_error_code(std::errc::io_error));
        if (impl && id) impl->renamePreset(*id, name);
        // With a library id the current preset is recognised by that id. Otherwise name, extension
        // and tree path must all match, so that a preset of the same name in another folder does
        // not change the displayed name.
        if (impl && presetID && id && *presetID == *id)
        {
            presetName = name;
            if (listName == "Presets") sendPresetNameToAudioMan();
        }
        else if (record.name == presetName && record.extension == presetExtension && record.treePath == presetFolderPath)
            presetName = name;
        selectDefaultFolder(true);
        if (library) forwardMetaDataChanged(AM_Presets::kMetaName);
        forwardPresetsChanged();
        notifyPresetChanged(true);
        if (wasSelected)
            if (PresetListItem* renamed = findItemByPath(AM_STD::wideOfPath(newPath)))
            {
                if (!isSelected(renamed)) selection.push_back(renamed->getFullPath());
                // The shared pointer has no owner and only carries this address, so dropping the
                // message deletes nothing. The list must still exist when the message is handled.
                post(kMsg_PresetListItemsChanged, 0, std::shared_ptr<void>(std::shared_ptr<void>(), this));
            }
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("Rename preset from '%s' to '%s' error: %s", AM_STD::wideToUtf8(record.directory).c_str(),
                          name.c_str(), e.what());
        showErrorBox(kTitle, fill(localised("Can not rename preset from '{oldFilename}' to '{newFilename}'. OS Error: "
                                            "'{osErrorMessage}'."),
                                  {{"oldFilename", record.name}, {"newFilename", name}, {"osErrorMessage", e.what()}}));
        return false;
    }
}

// Succeeds at once when nothing is at the path any more. Entries are tested with symlink_status,
// so a link whose target is missing still counts as present and is handled.
bool ModulePresetList::removePath(const std::u16string& path)
{
    if (library && !getDatabase(1)) return false;
    const fs::path p = AM_STD::pathOfWide(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) return true;
    if (fs::is_directory(p, ec))
    {
        // A folder of the tree goes the way the folder's own delete takes it.
        if (PresetFolder* folder = rootFolder->findFolderForPath(path)) return deleteFolder(*folder, false);
        if (!AM_FilesystemSupport::moveToRecycleBin(p)) return false;
        // The listed folder may have been inside it.
        if (library && !shownFolderPath.empty() && !folderAt(shownFolderPath))
            if (PresetFileFolder* local = domainFileFolder("Local")) showFolder(local, true);
    }
    else
    {
        AM_FilesystemSupport::moveToRecycleBin(p);
        if (library && library->impl)
            try
            {
                if (const auto id = library->impl->getPresetIDForFile(path))
                {
                    // The list must not keep the id of a row that is about to be deleted. Any
                    // other current preset keeps its id.
                    if (presetID == id) presetID.reset();
                    library->impl->deletePreset(*id, false);
                }
            }
            catch (const std::exception& e)
            {
                AM_STD::logFormatted("ERROR(removePath): {}", std::string(e.what()));
            }
    }
    // Reached for files and for directories that match no folder of the tree; a folder of the tree
    // has already returned through deleteFolder.
    forwardFolderContentsChanged();
    forwardFolderStructureChanged(false);
    return true;
}

// Forgets paths that have really left the disk; one that still exists is skipped, so an entry
// whose file stayed in place is kept. Kind 1 treats the paths as folders, any other kind as
// presets. For presets with a library the result tells whether a row was deleted.
bool ModulePresetList::deleteItems(const std::vector<std::u16string>& paths, std::int32_t kind)
{
    const auto gone = [](const std::u16string& p) {
        std::error_code ec;
        return !fs::exists(fs::symlink_status(AM_STD::pathOfWide(p), ec));
    };
    if (kind == 1)
    {
        if (!getDatabase(1))
        {
            // The views are told to refresh even though the library cannot be changed.
            forwardFolderStructureChanged(false);
            return false;
        }
        // Looked up one by one: each delete changes the tree.
        for (const std::u16string& p : paths)
            if (gone(p))
                if (PresetFolder* folder = rootFolder->findFolderForPath(p)) deleteFolder(*folder, true);
        return true;
    }
    if (!library)
    {
        onFolderContentsChanged();
        return true;
    }
    if (!getDatabase(1)) return false;
    // Collects the outcome of the whole batch, so that many deleted presets cause one notification
    // and none causes no notification.
    bool changed = false;
    for (const std::u16string& p : paths)
    {
        if (!gone(p)) continue;
        try
        {
            if (const auto id = library->impl->getPresetIDForFile(p))
            {
                library->impl->deletePreset(*id, false);
                changed = true;
            }
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR(deleteItems): {}", std::string(e.what()));
        }
    }
    if (changed) forwardFolderContentsChanged();
    return changed;
}
