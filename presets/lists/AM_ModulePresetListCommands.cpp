// The folder commands of a list (rename, create, delete to the trash) and the paste and move
// of dragged or copied paths into a directory folder. Every command runs on the editor
// thread, reports its failures in a message box and the log, and throws nothing.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_Files/AM_STD_Paths.h"
#include "AM_Files/PathHelper.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ClipboardJobs.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_ModulePresetListText.h"
#include "presets/lists/AM_PresetListClipboard.h"

namespace fs = std::filesystem;
using ModulePresetListText::fill;
using ModulePresetListText::trimmed;

namespace
{
// The list's own types; for the main list every kind of patch, not only the leaves.
std::vector<std::int32_t> pasteTypes(const ModulePresetList& list, bool withPacked)
{
    std::vector<std::int32_t> types;
    try
    {
        types = list.getClipboardTypes();
    }
    catch (const std::exception&)
    {
        return {};
    }
    if (list.getModuleKind() == ModulePresetList::kKindPresets) types.push_back(kPatch);
    types.push_back(kFolder);
    if (withPacked) types.push_back(kFolderPacked);
    return types;
}

const AM_Clipboard::Entry* firstAccepted(const AM_Clipboard::Item& item, const std::vector<std::int32_t>& types)
{
    for (const AM_Clipboard::Entry& e : item.entries())
        if (AM_Presets::acceptsClipboardType(types, e.formatKey)) return &e;
    return nullptr;
}

// True when the tree path names the folder or one below it; a sibling whose name only
// begins alike is neither.
bool liesAtOrBelow(const std::u16string& path, const std::u16string& folder)
{
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) &&
                              (path[folder.size()] == u'\\' || path[folder.size()] == u'/'));
}

// The tree path with its leading folder `from` replaced by `to`; none when it lies neither
// at `from` nor below it.
std::optional<std::u16string> movedTreePath(const std::u16string& path, const std::u16string& from,
                                            const std::u16string& to)
{
    if (!liesAtOrBelow(path, from)) return std::nullopt;
    return to + path.substr(from.size());
}

std::optional<fs::path> plainPath(const AM_Clipboard::Entry& e)
{
    if (e.promised || e.kind != AM_Clipboard::kPathEntry) return std::nullopt;
    if (const auto* p = std::get_if<AM_Clipboard::WidePath>(&e.value)) return AM_STD::pathOfWide(*p);
    return std::nullopt;
}
} // namespace

// --- folder commands --------------------------------------------------------------------

void ModulePresetList::folderTreeChangedOnDisk(PresetFileFolder* parentFolder)
{
    // The library's folder cache is the tree's source when it can be rebuilt; otherwise the
    // changed part is read from the disk.
    bool cached = false;
    if (library && library->impl)
        try
        {
            cached = library->impl->rebuildFolderCache();
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR(rebuildFolderCache): {}", std::string(e.what()));
        }
    if (cached)
    {
        forwardFolderStructureChanged(true);
        return;
    }
    // Items and the count walk point into the sub-tree about to be replaced.
    setItems({});
    visibleFolders.clear();
    countWalk = 0;
    if (parentFolder)
        parentFolder->rescan();
    else
        rebuildFolderTree();
    if (PresetFolder* shown = getCurrentFileFolder()) setItems(shown->getPresets());
    forwardFolderStructureChanged(false);
}

void ModulePresetList::showErrorBox(const std::string& title, const std::string& text) const
{
    AM_STD::logFormatted("{}: {}", title, text);
    if (batchErrors)
    {
        batchErrors->push_back(text);
        return;
    }
    if (viewManager)
        viewManager->showChoiceBox(text, AM_Locale::getString(viewManager->locale(), title.c_str()), {"OK"},
                                   iAM_ViewMan::Icon::Error);
}

std::string ModulePresetList::localised(const char* key) const
{
    return AM_Locale::getString(viewManager ? viewManager->locale() : nullptr, key);
}

bool ModulePresetList::renameFolder(PresetFolder& folder, const std::string& newName)
{
    static const char* const kTitle = "Renaming folder failed!";
    if (!AM_STD::findInvalidNameCharacter(newName))
    {
        showErrorBox(kTitle, fill(localised("The name '{filename}' contains characters that are not allowed."),
                                  {{"filename", newName}}));
        return false;
    }
    const std::string name = trimmed(AM_STD::sanitizeName(newName));
    auto* file = dynamic_cast<PresetFileFolder*>(&folder);
    if (!file || name.empty() || !checkPathExists(file->getDirectory())) return false;
    const fs::path oldPath = AM_STD::pathOfWide(file->getDirectory());
    const fs::path newPath = oldPath.parent_path() / name;
    std::u16string oldTree = folder.getPath();
    const std::size_t sep = oldTree.find_last_of(u"\\/");
    const std::u16string newTree = (sep == std::u16string::npos ? u"" : oldTree.substr(0, sep + 1)) + AM_STD::utf8ToWideLenient(name);
    const bool taken = ModulePresetListText::renameTargetTaken(oldPath, newPath);
    if (oldPath == newPath) return false;
    if (taken)
    {
        showErrorBox(kTitle, fill(localised("Can not rename folder from '{oldFolderName}' to '{newFolderName}'. "
                                            "Folder already exists."),
                                  {{"oldFolderName", oldPath.filename().string()}, {"newFolderName", newName}}));
        return true;
    }
    std::error_code ec;
    fs::rename(oldPath, newPath, ec);
    if (ec)
    {
        if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
            showErrorBox(kTitle, localised("Sorry, this didn't work.\nPlease check your permissions or contact ostra support."));
        else
            showErrorBox(kTitle, ec.message());
        return false;
    }
    try
    {
        if (library && library->impl) library->impl->movePresetPaths(oldTree, newTree, false);
        followMovedFolder(oldTree, newTree);
        folderVanished = false;
        const auto began = std::chrono::steady_clock::now();
        // The folder object of the old name goes; its parent reads the disk again.
        PresetFileFolder* parentFolder = dynamic_cast<PresetFileFolder*>(folder.getParent());
        folderTreeChangedOnDisk(parentFolder);
        AM_STD::logPrintf("update folder list in %.3f sec.\n",
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("Rename preset folder from '%s' to '%s' error: %s", oldPath.string().c_str(),
                          newPath.string().c_str(), e.what());
    }
    return true;
}

void ModulePresetList::followMovedFolder(const std::u16string& oldTree, const std::u16string& newTree)
{
    for (std::u16string* path : {&shownFolderPath, &displayRootPath, &presetFolderPath})
        if (const auto moved = movedTreePath(*path, oldTree, newTree)) *path = *moved;
    // The engine keeps them for a project reload and its next report.
    for (const char* parameter : {"PFold", "DFold"})
        if (const auto moved = movedTreePath(AM_STD::utf8ToWideLenient(readPCoreText(parameter)), oldTree, newTree))
            writePCoreText(parameter, AM_STD::wideToUtf8(*moved));
}

PresetFolder* ModulePresetList::createFolder(PresetFolder& parentFolder, const std::string& folderName)
{
    static const char* const kTitle = "Creating folder failed!";
    auto* parentFile = dynamic_cast<PresetFileFolder*>(&parentFolder);
    if (!parentFile) return nullptr;
    if (!AM_STD::findInvalidNameCharacter(folderName))
    {
        showErrorBox(kTitle, fill(localised("The name '{filename}' contains characters that are not allowed."),
                                  {{"filename", folderName}}));
        return nullptr;
    }
    const std::string name = AM_STD::sanitizeName(folderName);
    if (name.empty()) return nullptr;
    const fs::path target = AM_STD::pathOfWide(parentFile->getDirectory()) / name;
    std::error_code ec;
    if (fs::exists(target, ec))
    {
        showErrorBox(kTitle, fill(localised("Folder '{filename}' already exists."), {{"filename", folderName}}));
        return nullptr;
    }
    fs::create_directory(target, ec);
    if (ec && !fs::is_directory(target))
    {
        AM_STD::logPrintf("Error: Could not create folder: %s", ec.message().c_str());
        showErrorBox(kTitle, fill(localised("Could not access directory '{filename}'."),
                                  {{"filename", parentFolder.getName()}}));
        return nullptr;
    }
    folderCountState = 1;
    folderTreeChangedOnDisk(parentFile);
    PresetFolder* made = rootFolder->findFolderForPath(AM_STD::wideOfPath(target));
    if (made) showFolder(made, true);
    return made;
}

bool ModulePresetList::deleteFolder(PresetFolder& folder, bool alreadyGone)
{
    auto* file = dynamic_cast<PresetFileFolder*>(&folder);
    if (!file) return false;
    if (!alreadyGone && !checkPathExists(file->getDirectory())) return false;
    PresetFolder* replacement = nullptr;
    if (folder.getPath() == shownFolderPath)
    {
        replacement = folder.getPrevious(false);
        if (!replacement) replacement = folder.getNext(false);
        if (!replacement) return false;
    }
    if (!alreadyGone && !AM_FilesystemSupport::moveToRecycleBin(AM_STD::pathOfWide(file->getDirectory())))
    {
        showErrorBox("Deleting folder failed!",
                     localised("Sorry, this didn't work.\nPlease check your permissions or contact ostra support."));
        return false;
    }
    // A shown tree rooted in the folder loses its root: the folder's parent takes over.
    if (liesAtOrBelow(displayRootPath, folder.getPath()))
        if (PresetFolder* parentFolder = folder.getParent()) setDisplayRootFolder(parentFolder);
    try
    {
        if (library && library->impl) library->impl->deletePresetsWhere(folder.getPath());
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(deleteFolder): {}", std::string(e.what()));
    }
    if (replacement) showFolder(replacement, true);
    if (PresetFolder* parentFolder = folder.getParent())
    {
        setItems({});
        visibleFolders.clear();
        countWalk = 0;
        parentFolder->removeChild(&folder);
        if (PresetFolder* shown = getCurrentFileFolder()) setItems(shown->getPresets());
    }
    forwardFolderContentsChanged();
    forwardFolderStructureChanged(false);
    return true;
}

void ModulePresetList::moveFolderToTrash(const std::u16string& directory)
{
    PresetFolder* folder = rootFolder->findFolderForPath(directory);
    if (!folder)
    {
        AM_STD::logFormatted("WARNING(moveFolderToTrash): no folder of '{}' in the tree", AM_STD::wideToUtf8(directory));
        return;
    }
    deleteFolder(*folder, false);
}

// --- paste and move ---------------------------------------------------------------------

void ModulePresetList::getClipboardItem(const std::vector<std::u16string>& paths, AM_Clipboard::Items& items) const
{
    if (library && !getDatabase(1)) return;
    if (moduleKind != kKindPresets && moduleKind != kKindModulePresets && moduleKind != kKindTunings)
        throw std::runtime_error("unsupported type");
    for (const std::u16string& path : paths)
    {
        std::int32_t type = moduleKind == kKindModulePresets ? kModulePreset : moduleKind == kKindTunings ? kTune : kPatch;
        if (moduleKind == kKindPresets)
            type = fileTypeForPath(AM_STD::pathOfWide(path), kPatch).value_or(kPatch);
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, type, false, AM_Clipboard::WidePath(path)});
        AM_Presets::fromList(item, *this);
        items.add(std::move(item));
    }
}

PasteQuery ModulePresetList::queryPaste(const AM_DragDrop::Session& drag, const PresetFileFolder& target)
{
    PasteQuery q;
    if (library && !getDatabase(1)) return q;
    const std::vector<std::int32_t> types = pasteTypes(*this, true);
    const fs::path targetDir = AM_STD::pathOfWide(target.getDirectory());
    // 0 none yet, 1 plain, 2 other
    int decision = 0;
    for (const AM_Clipboard::Item& item : drag.items.items())
    {
        const AM_Clipboard::Entry* e = firstAccepted(item, types);
        if (!e) continue;
        // An item made for another product or module ends the look: the drop would refuse it,
        // and what follows it is not offered either.
        if (item.findEntry({0, false, {kShortModuleType}}) && AM_Presets::checkCompatibility(item, *this) != 0) break;
        ++q.itemCount;
        if (e->formatKey == kFolderPacked)
        {
            ++q.packedCount;
            decision = 2;
            continue;
        }
        const std::optional<fs::path> path = plainPath(*e);
        if (!path)
        {
            decision = 2;
            continue;
        }
        std::error_code same;
        if (e->formatKey == kFolder && fs::equivalent(*path, targetDir, same))
        {
            ++q.selfCount;
            decision = 2;
        }
        else if (path->parent_path() == targetDir)
        {
            ++q.alreadyHereCount;
            decision = 2;
        }
        else
        {
            if (AM_FilesystemSupport::pathsOnSameVolume(targetDir, *path).value_or(false)) ++q.sameVolumeCount;
            if (decision == 0) decision = 1;
        }
    }
    if (q.itemCount == 0) return {};
    if (q.packedCount > 0) q.flags |= 1;
    if (q.packedCount != q.itemCount) q.flags |= 4;
    if (decision == 1) q.flags |= 2;
    return q;
}

std::vector<std::string> ModulePresetList::transferItems(const AM_DragDrop::Session& drag, PresetFileFolder& target,
                                                         bool moving)
{
    std::vector<std::string> results;
    if (library && !getDatabase(1)) return results;
    // A copy also takes packed folders (unpacked first) and promised items (written first);
    // their helpers hold the temporary copies until the paste is done.
    const std::vector<std::int32_t> types = pasteTypes(*this, !moving);
    const fs::path targetDir = AM_STD::pathOfWide(target.getDirectory());

    ClipboardJobList jobs(*this);
    std::vector<std::unique_ptr<PathHelper>> helpers;
    // The drag hands its items over read-only; the refusals are marked on a copy of them,
    // which the closing report then reads.
    std::vector<AM_Clipboard::Item> checked(drag.items.items().begin(), drag.items.items().end());
    const auto refuse = [](AM_Clipboard::Item& item, std::int32_t error)
    {
        if (error != 0) item.setUserData(AM_Presets::kClipboardErrorKey, error);
        return error != 0;
    };
    const auto reportRefused = [this, &checked, &types, moving] {
        AM_Presets::reportIncompatibleItems(viewManager, checked, types, moving ? "Can not Move!" : "Can not Copy!",
                                            moving ? "Can not Move all Files!" : "Can not Copy all Files!");
    };
    for (AM_Clipboard::Item& item : checked)
    {
        const AM_Clipboard::Entry* e = firstAccepted(item, types);
        if (!e) continue;
        std::optional<fs::path> path = plainPath(*e);
        if (!path && moving)
        {
            AM_STD::logPrintf("ERROR[ModulePresetList::moveFromClipboard]: Can not move promised files.");
            continue;
        }
        // A folder dragged out of one of our own trees is copied from the tree, not from the
        // files its promise would write; one whose folder has gone is ignored.
        if (!moving && e->formatKey == kFolder && e->promised)
            if (const auto treePath = item.getText(kFolderDBPath))
                if (AM_Presets::checkCompatibility(item, *this) == 0)
                {
                    if (PresetFolder* folder = rootFolder->findFolderByPath(AM_STD::utf8ToWideLenient(*treePath), false))
                        jobs.addFolderJob(*folder, targetDir);
                    continue;
                }
        if (!path || e->formatKey == kFolderPacked)
        {
            auto& helper = helpers.emplace_back(std::make_unique<PathHelper>(&item, e->formatKey));
            path = helper->getPath();
            if (!path)
            {
                AM_STD::logPrintf("WARNING(pasteFromClipboard): a promised or packed item gave no files.");
                continue;
            }
        }
        // A move takes the list's own kinds of presets as they are; everything else must have
        // been made for this list.
        if ((!moving || e->formatKey == kFolder) &&
            refuse(item, AM_Presets::checkClipboardCompatibility(item, *this, *path)))
            continue;
        jobs.addPathJobs({*path}, targetDir);
    }
    if (jobs.jobs().empty())
    {
        reportRefused();
        return results;
    }

    // One prompt for every existing target.
    int folders = 0;
    int presets = 0;
    const ClipboardCopyJob* firstConflict = nullptr;
    for (const ClipboardCopyJob& j : jobs.jobs())
        if (j.conflict == ClipboardCopyJob::kExists)
        {
            (j.kind == ClipboardCopyJob::kFile ? presets : folders) += 1;
            if (!firstConflict) firstConflict = &j;
        }
    int mode = ClipboardJobList::kNoConflict;
    if (firstConflict)
    {
        const int total = folders + presets;
        std::string lower = "items";
        std::string upper = "Items";
        if (folders == 0) lower = total == 1 ? "Preset" : "presets", upper = total == 1 ? "Preset" : "Presets";
        if (presets == 0) lower = total == 1 ? "Folder" : "folders", upper = total == 1 ? "Folder" : "Folders";
        std::string text;
        std::string title;
        const std::string treePath = AM_STD::wideToUtf8(target.getPath());
        if (total == 1)
        {
            const char* key = moving ? "{type} '{filename}' already exists at '{folder}'."
                                     : "{type} '{filename}' already exists at '{foldername}'.";
            text = fill(moving ? std::string(key) : localised(key),
                        {{"type", upper},
                         {"filename", firstConflict->destination.filename().string()},
                         {"foldername", treePath},
                         {"folder", treePath}});
            title = fill(localised("{type} exists error!"), {{"type", upper}});
        }
        else
        {
            const char* key = "{count} {type} already exist at '{folder}'.";
            text = fill(moving ? std::string(key) : localised(key),
                        {{"count", std::to_string(total)}, {"type", lower}, {"folder", treePath}});
            title = fill(localised("{type} exist error!"), {{"type", upper}});
        }
        std::optional<std::size_t> pressed;
        if (viewManager)
            pressed = viewManager->showChoiceBox(text, title,
                                                 {localised("Replace"), localised("Keep Both"), localised("Cancel")},
                                                 iAM_ViewMan::Icon::None);
        if (!pressed || *pressed == 2) return results;
        mode = *pressed == 0 ? ClipboardJobList::kReplace : ClipboardJobList::kKeepBoth;
    }
    // The tree paths of the folders a move takes away, for the paths that follow them.
    std::vector<std::pair<std::size_t, std::u16string>> movedFolders;
    for (std::size_t i = 0; moving && i < jobs.jobs().size(); ++i)
        if (jobs.jobs()[i].kind == ClipboardCopyJob::kDirectory)
            if (const PresetFolder* folder = rootFolder->findFolderForPath(AM_STD::wideOfPath(jobs.jobs()[i].source)))
                movedFolders.emplace_back(i, folder->getPath());
    if (moving)
        jobs.executeMove(mode);
    else
        jobs.executeCopy(mode);

    for (const fs::path& done : jobs.results())
        results.push_back(done.string());
    const std::vector<fs::path> failed = jobs.failedResults();
    if (!failed.empty())
    {
        const std::string text =
            failed.size() == 1
                ? fill(localised(moving ? "'{path}' could not be moved." : "'{path}' could not be copied."),
                       {{"path", failed[0].stem().string()}})
                : fill(localised(moving ? "{count} items could not be moved." : "{count} items could not be copied."),
                       {{"count", std::to_string(failed.size())}});
        showErrorBox(moving ? "Can not Move!" : "Can not Copy!", text);
    }
    reportRefused();
    if (!jobs.anyWritten()) return results;
    // A folder moved out of the tree's own folders leaves its old parent changed too.
    folderTreeChangedOnDisk(movedFolders.empty() ? &target : nullptr);
    for (const auto& [index, oldTree] : movedFolders)
        if (const ClipboardCopyJob& job = jobs.jobs()[index]; job.ok)
            if (const PresetFolder* now = rootFolder->findFolderForPath(AM_STD::wideOfPath(job.result)))
                followMovedFolder(oldTree, now->getPath());
    if (jobs.directoryWritten() && moving)
        if (PresetFolder* shown = rootFolder->findFolderForPath(AM_STD::wideOfPath(jobs.lastDirectory())))
            showFolder(shown, true);
    forwardFolderContentsChanged();
    return results;
}

std::vector<std::string> ModulePresetList::pasteItems(const AM_DragDrop::Session& drag, PresetFileFolder& target)
{
    return transferItems(drag, target, false);
}

std::vector<std::string> ModulePresetList::moveItems(const AM_DragDrop::Session& drag, PresetFileFolder& target)
{
    return transferItems(drag, target, true);
}
