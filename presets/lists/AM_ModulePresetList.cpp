#include "presets/lists/AM_ModulePresetList.h"

#include <chrono>
#include <filesystem>

#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"

ModulePresetList::ModulePresetList(iAM_ViewMan* vm, const PreferencesOwner& preferences, std::int32_t kind)
    : viewManager(vm), moduleKind(kind), root(this),
      options(preferences, [this](bool v) { showJunkChanged(v); })
{
}

ModulePresetList::~ModulePresetList() = default;

void ModulePresetList::setDisplayRoot(PresetFolder* folder)
{
    displayRoot = folder;
    PresetFolder::visitAll(&root, [](PresetFolder& f) { f.onDisplayRootChanged(); });
}

bool ModulePresetList::isLibraryReadable() const
{
    if (!library || !library->impl) return false;
    const std::int32_t s = library->impl->status();
    return s == AM_Presets::kStatusRescanning || s == AM_Presets::kStatusFoldersWalked ||
           s == AM_Presets::kStatusReady;
}

bool ModulePresetList::checkPathExists(const std::u16string& directory)
{
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(AM_STD::wideToUtf8(directory)), ec)) return true;
    const std::string file = AM_STD::wideToUtf8(directory);
    AM_STD::logFormatted("File at '{}' could not be found. Will refresh now.", file);
    if (viewManager)
    {
        std::string text = AM_Locale::getString(viewManager->locale(), "File at '{filename}' could not be found. Will refresh now.");
        const std::string key = "{filename}";
        if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), file);
        viewManager->showChoiceBox(text, viewManager->plugInName(), {"OK"}, iAM_ViewMan::Icon::Warning);
    }
    refreshNeeded = true;
    return false;
}

bool ModulePresetList::renameFolder(PresetFolder& folder, const std::string& newName)
{
    AM_STD::logFormatted("WARNING(renameFolder): '{}' to '{}' needs the editor's folder commands", folder.getName(),
                         newName);
    return false;
}

void ModulePresetList::moveFolderToTrash(const std::u16string& directory)
{
    AM_STD::logFormatted("WARNING(moveFolderToTrash): '{}' needs the editor's folder commands",
                         AM_STD::wideToUtf8(directory));
}

PasteQuery ModulePresetList::queryPaste(const AM_DragDrop::DropQuery&, const PresetFileFolder&) { return {}; }

std::vector<std::string> ModulePresetList::pasteItems(const AM_DragDrop::DropQuery&, PresetFileFolder& target)
{
    AM_STD::logFormatted("WARNING(pasteItems): nothing pasted into '{}'", target.getName());
    return {};
}

std::vector<std::string> ModulePresetList::moveItems(const AM_DragDrop::DropQuery&, PresetFileFolder& target)
{
    AM_STD::logFormatted("WARNING(moveItems): nothing moved into '{}'", target.getName());
    return {};
}

void ModulePresetList::showJunkChanged(bool)
{
    PresetFolder::visitAll(&root, [](PresetFolder& f) { f.onCountsInvalid(0); });
    refreshNeeded = true;
    if (library && library->impl)
        library->impl->notifyPresetsChanged();
    else
        presetsChanged();
    selectDefaultFolder();
}

bool ModulePresetList::updateFolderCounts(bool enabled, double sliceSeconds)
{
    countedInLastStep = 0;
    if (!enabled || folderCountState == 0) return false;
    if (!library || !library->impl || library->impl->status() != AM_Presets::kStatusReady) return false;
    if (folderCountState == 1)
    {
        visibleFolders.clear();
        for (PresetFolder* f = root.getNext(true); f; f = f->getNext(true))
        {
            bool hiddenHere = false;
            for (const PresetFolder* a = f; a && !hiddenHere; a = a->getParent())
                hiddenHere = a->isHidden();
            if (!hiddenHere) visibleFolders.push_back(f);
        }
        countWalk = 0;
        folderCountState = 2;
    }
    const auto began = std::chrono::steady_clock::now();
    const auto slice = std::chrono::duration<double>(sliceSeconds);
    bool leftWaiting = false;
    for (; countWalk < visibleFolders.size(); ++countWalk)
    {
        if (std::chrono::steady_clock::now() - began >= slice) break;
        PresetFolder* f = visibleFolders[countWalk];
        if (!f->isCountDirty()) continue;
        if (!f->onScreen)
        {
            leftWaiting = true;
            continue;
        }
        f->updatePresetCount();
        ++countedInLastStep;
    }
    if (countWalk >= visibleFolders.size())
    {
        // Folders that were not painted are counted once they are: start over next time.
        folderCountState = leftWaiting ? 1 : 0;
        countWalk = 0;
    }
    return countedInLastStep > 0;
}
