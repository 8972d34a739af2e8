#pragma once

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "EngineViewInterface.h"
#include "PresetListsTestSupport.h"
#include "platform/AM_LibraryModule.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/manager/AM_PresetManager.h"

// A machine for the preset manager: a plug-in library file with its data folder beside it
// ("SarvoPro.data", found by the real directory finder), the product data folder that the
// editor reports as its folder 3 (tag list and NKS map), an engine whose interface describes
// the product, and the editor doubles.
class PresetManagerRig
{
public:
    struct DescribedPlugIn : EngineViewInterface
    {
        using EngineViewInterface::EngineViewInterface;
        void getProcessDescription(AM_ProcessDescription& d) override
        {
            std::strcpy(d.maker, "ostra");
            std::strcpy(d.productName, "SarvoPro");
            std::strcpy(d.pluginName, "SarvoPro");
        }
        // As the product's engine names itself: preset folders follow the spaced sub-name.
        void getPluginInfo(AM_ParaManPluginInfo& info) override
        {
            info.names.maker.assign("ostra");
            info.names.product.assign("SarvoPro");
            info.names.subName.assign("Sarvo Pro");
        }
    };
    struct EditorViewMan : FakeViewMan
    {
        std::optional<std::filesystem::path> folder3;
        std::optional<std::filesystem::path> getFolderPath(std::int32_t number) override
        {
            return number == 3 ? folder3 : std::nullopt;
        }
    };

    PresetManagerRig()
    {
        previousModule = AM_LibraryModule::modulePath();
        std::filesystem::create_directories(data / "Data");
        std::ofstream(machine.path / "lib" / "SarvoPro.so") << "x";
        AM_LibraryModule::setModulePath(machine.path / "lib" / "SarvoPro.so");
        viewMan.folder3 = support;
    }
    ~PresetManagerRig() { AM_LibraryModule::setModulePath(previousModule); }
    PresetManagerRig(const PresetManagerRig&) = delete;
    PresetManagerRig& operator=(const PresetManagerRig&) = delete;

    // The product's tag list (with "Showcase" only under "Lead" when asked) and NKS map.
    void installTagList(bool withMap = true, bool oneShowcase = true)
    {
        const std::filesystem::path fixtures = std::filesystem::path(SARVO_TEST_DATA) / "tags";
        std::filesystem::create_directories(support);
        std::ifstream in(fixtures / "SarvoPro_Presets.tags", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (oneShowcase)
            if (const auto at = text.find("Warm, Showcase"); at != std::string::npos)
                text.replace(at, 14, "Warm");
        std::ofstream(support / "SarvoPro_Presets.tags", std::ios::binary) << text;
        if (withMap)
            std::filesystem::copy_file(fixtures / "SarvoPro.nksmap", support / "SarvoPro.nksmap",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void writePreset(const std::string& relative, const std::string& meta = {})
    {
        const std::filesystem::path p = data / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << "/*@Meta\n\n" << meta << "*/\n#AM=SarvoPro\n#cm=PCore\nCcOp=2\n";
    }

    std::unique_ptr<ModulePresetList> setup(AM_PresetManagerImpl& manager, const std::string& name = "Presets",
                                            const std::string& shortName = "main", std::int32_t kind = 0)
    {
        std::unique_ptr<ModulePresetList> list;
        manager.setup(list, {&viewMan, &plugIn, prefs.owner()}, name, shortName, kind, 40);
        return list;
    }
    // Ticks the editor timer until the list's library is ready (status 6) or a generous
    // number of ticks has passed; the scan runs on its own thread.
    static bool waitReady(FakeViewMan& vm, const ModulePresetList& list)
    {
        for (int i = 0; i < 4000; ++i)
        {
            vm.tick();
            if (list.getDatabase(1)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool waitReady(const ModulePresetList& list) { return waitReady(viewMan, list); }
    static std::vector<std::string> rootNames(ModulePresetList& list)
    {
        std::vector<std::string> names;
        for (const auto& child : list.getRoot().getChildren())
            names.push_back(child->getName());
        return names;
    }
    std::filesystem::path libraryFile() const { return data / "PresetDatabase" / "SarvoPro_Presets.presetsdb"; }

    EngineRecordsGuard records;
    ReportingEngine engine;
    DescribedPlugIn plugIn{engine};
    BrowserPreferences prefs;
    TempFolder machine;
    std::filesystem::path data = machine.path / "lib" / "SarvoPro.data";
    std::filesystem::path support = machine.path / "support";
    EditorViewMan viewMan;

private:
    std::filesystem::path previousModule;
};
