#include "AM_View/PresetBrowser/AM_EditorPresetLists.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "AM_View/AM_View_Interface.h"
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
    viewInterface.setPresetListAccess(std::move(access));
}
