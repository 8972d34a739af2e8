// Loading presets into the engine, stepping through them, and following what the engine,
// the host or undo report: the part of the list that moves presets between it and the
// engine.
#include "presets/lists/AM_ModulePresetList.h"

#include <cstring>
#include <filesystem>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_PresetDBFolder.h"

namespace fs = std::filesystem;

namespace
{
bool isFileFolder(const PresetFolder* folder) { return dynamic_cast<const PresetFileFolder*>(folder) != nullptr; }

// Raised for the length of a write or load of the list's own, so the engine's echo of it
// does not come back in as a report.
struct SendingGuard
{
    explicit SendingGuard(std::int32_t& c) : counter(c) { ++counter; }
    ~SendingGuard() { --counter; }
    SendingGuard(const SendingGuard&) = delete;
    SendingGuard& operator=(const SendingGuard&) = delete;
    std::int32_t& counter;
};
} // namespace

// The loader tells the list what happened around a load.
class ModulePresetList::LoaderOwner final : public PresetFileLoader::Owner
{
public:
    explicit LoaderOwner(ModulePresetList& l) : list(l) {}
    void fileVanished() override { list.folderVanished = true; }
    void presetFileChosen(const fs::path& file) override
    {
        list.sendPresetNameToAudioMan(file.stem().string(), file.extension().string());
        list.sendShownFolderToAudioMan(nullptr);
    }

private:
    ModulePresetList& list;
};

PresetFileLoader& ModulePresetList::getFileLoader()
{
    if (!fileLoader)
    {
        loaderOwner = std::make_unique<LoaderOwner>(*this);
        fileLoader =
            std::make_unique<PresetFileLoader>(plugInInterface, viewManager, listName, moduleKind, loaderOwner.get());
        fileLoader->shareMutex(pendingMutex);
    }
    fileLoader->setTuningParameter(tuningParameter ? *tuningParameter : -1);
    return *fileLoader;
}

bool ModulePresetList::loadPath(const std::u16string& path)
{
    return getFileLoader().loadPath(AM_STD::pathOfWide(path));
}

bool ModulePresetList::hasListedPreset(const std::optional<std::int64_t>& id)
{
    return id && findItemByPresetID(*id, false);
}

namespace
{
// The engine's "Presets" state with the main list's current preset. Undo records look the
// list up through the interface each time: a record may outlive the list that made it.
iAM_ViewMan::StateUndo capturePresetsState(iAM_View_Interface& plugIn)
{
    iAM_ViewMan::StateUndo record;
    plugIn.getStateInfo(record.state, "Presets");
    if (const ModulePresetList* presets = plugIn.findModulePresetList("Presets"))
    {
        record.name = presets->getPresetName();
        record.extension = presets->getPresetExtension();
        record.folder = presets->getPresetFolderPath();
    }
    return record;
}
} // namespace

void ModulePresetList::pushStateUndo()
{
    if (!viewManager || !plugInInterface) return;
    iAM_View_Interface* plugIn = plugInInterface;
    iAM_ViewMan* vm = viewManager;
    iAM_ViewMan::StateUndo record;
    plugIn->getStateInfo(record.state, "Presets");
    record.name = presetName;
    record.extension = presetExtension;
    record.folder = presetFolderPath;
    viewManager->addStateUndo(
        std::move(record), [plugIn] { return capturePresetsState(*plugIn); },
        [plugIn, vm](const iAM_ViewMan::StateUndo& r) {
            plugIn->setStateInfo(r.state.data(), static_cast<std::int32_t>(r.state.size()), "Presets", 0);
            if (ModulePresetList* presets = plugIn->findModulePresetList("Presets"))
            {
                presets->applyStateFromEngine(r.name, r.extension, std::nullopt);
                // The preset may lie in a folder the list does not show; the record knows it.
                if (!r.folder.empty())
                    presets->setCurrentPreset(presets->getPresetName(), presets->getPresetExtension(), r.folder,
                                              presets->getPresetID());
            }
            vm->markPresetChanged();
        });
}

void ModulePresetList::finishLoad()
{
    if (listName == "Presets")
    {
        sendPresetNameToAudioMan();
        sendShownFolderToAudioMan(nullptr);
    }
    notifyPresetChanged(true);
    sendPresetChangedToAudioMan();
}

void ModulePresetList::loadPresetPath(const std::u16string& path)
{
    pushStateUndo();
    const fs::path file = AM_STD::pathOfWide(path);
    if (library)
    {
        if (PresetListItem* item = findItemByPath(path))
        {
            loadItem(*item);
            return;
        }
        AM_Presets::Database* db = getDatabase(0);
        presetID = db && db->impl ? db->impl->getPresetIDForFile(path) : std::nullopt;
        presetFolderPath = presetID
                               ? db->impl->getTreePathForDirectory(AM_STD::wideOfPath(file.parent_path()))
                               : std::u16string();
    }
    presetName = file.stem().string();
    presetExtension = file.extension().string();
    if (shownFolderPath != presetFolderPath && !hasListedPreset(presetID)) shownFolderPath = presetFolderPath;
    SendingGuard sending(sendingToEngine);
    loadPath(path);
    clearSelection();
    finishLoad();
}

void ModulePresetList::loadItem(const PresetListItem& chosen)
{
    // The item may live in the list that a load below replaces: keep what it says.
    const PresetRecord entry = *chosen.entry;
    const std::u16string fullPath = chosen.getFullPath();
    pushStateUndo();
    presetName = entry.name;
    presetExtension = entry.extension;
    presetFolderPath = entry.treePath;
    presetID = static_cast<std::int64_t>(entry.number);
    if (shownFolderPath != presetFolderPath && (shownFolderPath.empty() || !hasListedPreset(presetID)))
        shownFolderPath = presetFolderPath;
    SendingGuard sending(sendingToEngine);
    loadPath(fullPath);
    if (PresetListItem* listed = findItemByPresetID(*presetID, false)) selectItem(listed);
    finishLoad();
}

void ModulePresetList::notifyPresetChanged(bool loadedByEditor)
{
    postWithName(kMsg_PresetChanged, loadedByEditor ? 1 : 0);
    if (listName == "Presets") post(kMsg_PresetName, 0, std::make_shared<std::string>(presetName));
}

bool ModulePresetList::mayNavigate() const { return !library || getDatabase(0); }

std::int32_t ModulePresetList::loadNextPreset()
{
    if (!mayNavigate()) return -1;
    std::lock_guard lock(pendingMutex);
    if (PresetFolder* presetFolder = folderAt(presetFolderPath))
    {
        if (!hasListedPreset(presetID)) showFolder(presetFolder, true);
        if (auto [item, index] = findCurrentItem(); item)
        {
            PresetFolder* listed = getCurrentFileFolder();
            if (listed && listed->getPath() != item->entry->treePath) showFolder(listed, true);
            if (index + 1 < getItemCount())
            {
                loadItem(items[static_cast<std::size_t>(index + 1)]);
                return index + 1;
            }
            if (listed && listed->getSearchID())
            {
                postWithName(kMsg_SearchEndReached);
                postWithName(kMsg_ShownFolderChanged);
            }
            if (PresetFolder* from = getCurrentFileFolder())
                for (PresetFolder* f = from->getNext(true); f; f = f->getNext(true))
                {
                    showFolder(f, true);
                    if (getItemCount() > 0)
                    {
                        loadItem(items.front());
                        return 0;
                    }
                }
            if (PresetFileFolder* local = domainFileFolder("Local")) showFolder(local, true);
        }
    }
    if (PresetListItem* first = findFirstPreset()) loadItem(*first);
    return -1;
}

std::int32_t ModulePresetList::loadPreviousPreset()
{
    if (!mayNavigate()) return -1;
    std::lock_guard lock(pendingMutex);
    bool foundCurrent = false;
    if (PresetFolder* presetFolder = folderAt(presetFolderPath))
    {
        if (!hasListedPreset(presetID)) showFolder(presetFolder, true);
        if (auto [item, index] = findCurrentItem(); item)
        {
            foundCurrent = true;
            PresetFolder* listed = getCurrentFileFolder();
            if (listed && listed->getPath() != item->entry->treePath) showFolder(listed, true);
            if (index - 1 >= 0)
            {
                loadItem(items[static_cast<std::size_t>(index - 1)]);
                return index - 1;
            }
            if (PresetFolder* from = getCurrentFileFolder())
                for (PresetFolder* f = from->getPrevious(true); f; f = f->getPrevious(true))
                {
                    showFolder(f, true);
                    if (getItemCount() > 0)
                    {
                        const std::int32_t last = getItemCount() - 1;
                        loadItem(items[static_cast<std::size_t>(last)]);
                        return last;
                    }
                }
        }
    }
    if (PresetListItem* last = findLastPreset(!foundCurrent)) loadItem(*last);
    return -1;
}

PresetListItem* ModulePresetList::findFirstPreset()
{
    PresetFolder* folder = presetFolderPath.empty() ? nullptr : folderAt(presetFolderPath);
    if (!options[PresetBrowserPrefs::kHideShowcaseFolder].get()) folder = folderAt(u"\\Showcase");
    if (!folder) folder = domainFileFolder("Local");
    while (folder)
    {
        showFolder(folder, true);
        if (getItemCount() > 0) return &items.front();
        folder = folder->getNext(true);
        if (folder && !isFileFolder(folder)) folder = nullptr;
    }
    return nullptr;
}

PresetListItem* ModulePresetList::findLastPreset(bool fileFoldersOnly)
{
    PresetFolder* folder = presetFolderPath.empty() ? nullptr : folderAt(presetFolderPath);
    if (!folder) folder = domainFileFolder("Local");
    if (!folder) return nullptr;
    for (PresetFolder* next = folder->getNext(true); next && (!fileFoldersOnly || isFileFolder(next));
         next = next->getNext(true))
        folder = next;
    for (; folder && !folder->isRoot(); folder = folder->getPrevious(true))
    {
        showFolder(folder, true);
        if (getItemCount() > 0) return &items.back();
    }
    return nullptr;
}

void ModulePresetList::applyStateFromEngine(const std::string& name, const std::string& extension,
                                            std::optional<std::int64_t> id)
{
    if (sendingToEngine > 0) return;
    setDisplayRootFolderFromAudioMan();
    presetName = name;
    presetExtension = extension.empty() || extension.front() == '.' ? extension : "." + extension;
    if (id)
        presetID = id;
    else if (AM_Presets::Database* db = getDatabase(0); db && db->impl)
    {
        const PresetFolder* shown =
            shownFolderPath.empty() ? nullptr : rootFolder->findFolderByPath(shownFolderPath, true);
        if (isFileFolder(shown))
            presetID = db->impl->getPresetID(presetName, presetExtension, AM_STD::wideToUtf8(shownFolderPath));
        else if (!presetID)
        {
            const std::vector<std::int64_t> ids = db->impl->getPresetIDsByName(presetName, presetExtension);
            if (!ids.empty())
            {
                presetID = ids.front();
                if (!hasListedPreset(presetID))
                {
                    shownFolderPath = db->impl->getPresetTreePath(*presetID);
                    selectDefaultFolder(true);
                }
            }
        }
    }
    if (auto [item, index] = findCurrentItem(); item)
    {
        presetFolderPath = item->entry->treePath;
        selectItem(item);
    }
    if (!revertPointTaken)
    {
        revertPointTaken = true;
        takeRevertPoint();
    }
    notifyPresetChanged(false);
}

void ModulePresetList::takeRevertPoint()
{
    RevertPoint point;
    point.presetName = presetName;
    point.presetExtension = presetExtension;
    if (auto [item, index] = findCurrentItem(); item) point.folderPath = item->entry->treePath;
    point.presetID = presetID;
    if (plugInInterface) plugInInterface->getStateInfo(point.state, listName.c_str());
    revertPoint = std::move(point);
}

void ModulePresetList::revertToRevertPoint()
{
    if (!revertPoint || !plugInInterface) return;
    const RevertPoint point = *revertPoint;
    const auto handOver = [&] {
        plugInInterface->setStateInfo(point.state.data(), static_cast<std::int32_t>(point.state.size()),
                                      listName.c_str(), 0);
    };
    handOver();
    const auto tellEngine = [&] {
        if (listName != "Presets") return;
        sendPresetNameToAudioMan();
        sendShownFolderToAudioMan(nullptr);
    };
    tellEngine();
    pushStateUndo();
    presetName = point.presetName;
    presetExtension = point.presetExtension;
    presetID = point.presetID;
    if (!point.folderPath.empty()) presetFolderPath = point.folderPath;
    SendingGuard sending(sendingToEngine);
    handOver();
    if (shownFolderPath != presetFolderPath && !presetFolderPath.empty())
    {
        shownFolderPath = presetFolderPath;
        selectDefaultFolder(true);
        sendShownFolderToAudioMan(nullptr);
        postWithName(kMsg_ShownFolderChanged);
    }
    tellEngine();
    if (PresetListItem* item = presetID ? findItemByPresetID(*presetID, false) : nullptr)
        selectItem(item);
    else
        clearSelection();
    notifyPresetChanged(true);
    sendPresetChangedToAudioMan();
}
