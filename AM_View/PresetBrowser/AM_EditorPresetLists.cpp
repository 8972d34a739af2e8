#include "AM_View/PresetBrowser/AM_EditorPresetLists.h"

#include <memory>
#include <string>
#include <utility>

#include "AM_View/AM_View_Interface.h"
#include "presets/lists/AM_ModulePresetList.h"

void connectPresetLists(AM_View_Interface& viewInterface, iAM_ViewMan& viewMan, const PreferencesOwner& preferences)
{
    viewInterface.setPresetListFactory(
        [&viewMan, preferences](AM_View_Interface& plugIn, const AM_View_Interface::PresetListRequest& request)
        {
            auto list = std::make_shared<ModulePresetList>(ModulePresetListContext{&viewMan, &plugIn, preferences},
                                                           request.name, request.key, request.kind);
            // The tuning list's count is its parameter's range; the others' is the longest
            // name their text parameter holds.
            if (request.kind != ModulePresetList::kKindTunings && request.count > 0)
                list->maxNameLength = request.count;
            list->tuningParameter = request.tuningParameter;
            return list;
        });
    AM_View_Interface::PresetListAccess access;
    access.currentPresetName = [](ModulePresetList& list) { return list.getPresetName(); };
    // From any thread: the list takes the name over on its next tick.
    access.selectPending = [](ModulePresetList& list, const std::string& name, const std::string& extension)
    { list.reportEnginePreset(name, extension); };
    viewInterface.setPresetListAccess(std::move(access));
}
