#pragma once

// A small preset library for the preset browser's controls: the library list fixture's
// throw-away tree and list, reached as the editor reaches it through its interface's
// "Presets" list, and a folder of numbered presets to fill.
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"
#include "tests/AM_View/TableInterfaceRig.h"

// The library list fixture's engine interface shares its class name with the view rig's:
// the fixture goes into a namespace of its own, after every header it includes outside
// its folder.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "modules/SarvoPro_AudioMan.h"
#include "platform/AM_FileSystemService.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsDatabaseUpdatesDelegate.h"
#include "presets/library/AM_PresetsScan.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "tests/support/FakeViewMan.h"
#include "tests/support/TempFolder.h"
namespace browserRigLibrary
{
#include "tests/presets/LibraryListFixture.h"
} // namespace browserRigLibrary

class BrowserRigInterface : public TableInterface
{
public:
    BrowserRigInterface() { finishTable(); }
    ModulePresetList* findModulePresetList(const char* name) override
    {
        return name && std::string(name) == "Presets" ? presets : nullptr;
    }
    ModulePresetList* presets = nullptr;
};

// A folder "Local/Many" of that many presets P00, P01, ... shown in the list.
class PresetBrowserRig : public ::testing::Test, public browserRigLibrary::LibraryList
{
protected:
    PresetBrowserRig()
    {
        vi.presets = &list;
        vm.clearSetup();
    }
    void showMany(std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "Local/Many/P%02d.kpz", i);
            write(name, preset("Bank:\n'Pads'\n\n"));
        }
        scanFolder("Local/Many");
        list.showFolder(at(u"\\Local\\Many"), false);
    }
    // Files written below the folder join the library and the list's tree.
    void scanFolder(const std::string& relative)
    {
        lib.library.addPresetsInFolder(wide(relative));
        lib.impl().rebuildFolderCache();
        lib.impl().reloadFolderTrees();
        list.rebuildFolderTree();
    }
    AM_View_PresetSelector* selector(const AM_Rect& bounds)
    {
        auto* s = new AM_View_PresetSelector(&vm, bounds);
        vm.getSkinRoot()->addChildControl(s, 0xFFFFFFFFu, false);
        s->setEditMode(false);
        AM_Context context;
        s->draw(context);
        return s;
    }
    PresetListItem* entry(std::int32_t i) { return list.getItemList().at(static_cast<std::size_t>(i)); }
    // The selection as list indices, in selection order.
    std::vector<std::int32_t> selected()
    {
        std::vector<std::int32_t> out;
        for (const std::u16string& path : list.getSelection()) out.push_back(list.findItemIndexByPath(path).second);
        return out;
    }
    vec2 pointOf(AM_View_PresetSelector&, std::int32_t row) { return {30.0f, 16.0f * static_cast<float>(row) + 8.0f}; }
    void click(AM_View_PresetSelector& s, std::int32_t row, std::uint32_t mods)
    {
        s.playMouseDown(pointOf(s, row), mods);
        s.playMouseUp(pointOf(s, row));
    }

    BrowserRigInterface vi;
    AM_ViewMan vm{&vi, nullptr};
};
