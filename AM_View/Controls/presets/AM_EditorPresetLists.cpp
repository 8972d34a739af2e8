#include "AM_View/Controls/presets/AM_EditorPresetLists.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFileLoader.h"
#include "presets/manager/AM_PresetManager.h"

void connectPresetLists(AM_View_Interface& viewInterface, iAM_ViewMan& viewMan, const PreferencesOwner& preferences)
{
    viewInterface.setPresetListFactory(
        [&viewMan, preferences](AM_View_Interface& plugIn, const AM_View_Interface::PresetListRequest& request)
        {
            // The preset manager makes the list and builds its tree: the main list over the
            // product's library, a module or tuning list over its merged file folders. The
            // tuning list's count is its parameter's range; the others' is the longest name
            // their text parameter holds.
            const std::uint64_t longestName =
                request.kind != ModulePresetList::kKindTunings && request.count > 0 ? request.count : 64u;
            std::unique_ptr<ModulePresetList> made;
            AM_PresetManager::instance().setup(made, ModulePresetListContext{&viewMan, &plugIn, preferences},
                                               request.name, request.key, request.kind, longestName);
            if (!made) return std::shared_ptr<ModulePresetList>();
            std::shared_ptr<ModulePresetList> list(std::move(made));
            list->tuningParameter = request.tuningParameter;
            return list;
        });
    AM_View_Interface::PresetListAccess access;
    access.currentPresetName = [](ModulePresetList& list) { return list.getPresetName(); };
    access.currentPresetExtension = [](ModulePresetList& list) { return list.getPresetExtension(); };
    // A restored state names its preset in the core's file parameter.
    access.storedPresetName = [&viewInterface]
    {
        char name[256] = {};
        getPresetnameFromState(viewInterface, name);
        return std::string(name);
    };
    // From any thread: the list takes the name over on its next tick.
    access.selectPending = [](ModulePresetList& list, const std::string& name, const std::string& extension)
    { list.reportEnginePreset(name, extension); };
    access.applyFromEngine = [](ModulePresetList& list, const std::string& name, const std::string& extension)
    { list.applyStateFromEngine(name, extension, std::nullopt); };
    access.loadNextPreset = [](ModulePresetList& list) { list.loadNextPreset(); };
    access.loadPreviousPreset = [](ModulePresetList& list) { list.loadPreviousPreset(); };
    access.toggleShowJunk = [](ModulePresetList& list)
    {
        // The option's listeners (every list of the product) refresh their counts.
        list.getOptions()[PresetBrowserPrefs::kShowJunk].set(!list.showJunk());
        list.selectDefaultFolder(true);
    };
    access.hideEmptyFolders = [](ModulePresetList& list) { list.hideEmptyFolders(); };
    access.toggleTagInspector = [](ModulePresetList& list) { list.toggleShowTagInspector(); };
    access.rootFolder = [](ModulePresetList& list) -> PresetFolder* { return &list.getRoot(); };
    access.libraryReady = [](ModulePresetList& list) { return list.getDatabase(1) != nullptr; };
    viewInterface.setPresetListAccess(std::move(access));
}

void connectSkinBackup(AM_ViewMan& viewMan)
{
    viewMan.setSkinBackup(
        [](const std::filesystem::path& file) -> std::optional<std::filesystem::path>
        {
            // The backup names the same ".bak" files a preset save uses; find which it took.
            const std::filesystem::path candidates[] = {file.string() + ".bak", file.string() + ".bak1"};
            std::error_code error;
            bool taken[2] = {};
            for (int i = 0; i < 2; ++i) taken[i] = std::filesystem::exists(candidates[i], error);
            try
            {
                if (ModulePresetList::moveToBackup(AM_STD::utf8ToWide(file.string())).failed) return std::nullopt;
            }
            catch (const std::exception& e)
            {
                // A disk that cannot even be asked about the old backups keeps the skin.
                AM_STD::logFormatted("ERROR: [moveToBackup()] - {}", std::string(e.what()));
                return std::nullopt;
            }
            if (taken[0] && !taken[1]) return candidates[1];
            return candidates[0];
        });
}
