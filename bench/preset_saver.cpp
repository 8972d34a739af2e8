// One save through the patch save button: the click, the name dialog (answered at once)
// and the list's save into the user folder over a real library and engine, overwriting the
// same preset each time without asking.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/presets/AM_View_PresetSaver.h"
#include "tests/presets/EngineViewInterface.h"
#include "tests/presets/LibraryFixture.h"
#include "tests/presets/PresetListsTestSupport.h"

namespace
{
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

class SaverBenchInterface : public AM_View_Interface
{
public:
    ModulePresetList* findModulePresetList(const char* name) override
    {
        return name && std::string(name) == "Presets" ? presets : nullptr;
    }
    ModulePresetList* presets = nullptr;
};

// Answers every dialog with "Save" and the name.
struct SaveAtOnce : AM_ViewDialogService
{
    void showDialog(const std::string&, const Values& values, Done done) override
    {
        Values result = values;
        result["NameText"] = "My Pad";
        done("Save", result);
    }
};

struct SaverBench
{
    SaverBench() : list(viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn)
    {
        lib.installScan();
        std::filesystem::create_directories(lib.folder.path / "Local/Bass");
        lib.library.addPresetsInFolder(lib.folder.wide("Local"));
        lib.impl().rebuildFolderCache();
        lib.impl().reloadFolderTrees();
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        list.buildDomainFolders();
        rig.plugIn.presetsList = &list;
        vi.presets = &list;
        vi.setPresetFormat(0);
        vm.clearSetup();
        vm.setDialogService(&dialogs);
        saver = new AM_View_PresetSaver(&vm, {0, 0, 50, 16});
        vm.getSkinRoot()->addChildControl(saver, 0xFFFFFFFFu, false);
        saver->setEditMode(false);
        // The first save makes the file; later ones overwrite it without a question.
        viewMan.script = {"Overwrite"};
        saver->playMouseDown({5, 5}, 0);
    }

    EngineRecordsGuard records;
    EngineRig rig;
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list;
    SaverBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    SaveAtOnce dialogs;
    AM_View_PresetSaver* saver = nullptr;
};

void BM_SaveButtonSave(benchmark::State& state)
{
    SaverBench bench;
    for (auto _ : state)
    {
        bench.viewMan.script = {"Overwrite"};
        bench.saver->playMouseDown({5, 5}, 0);
        benchmark::DoNotOptimize(bench.list.getPresetName());
    }
}
BENCHMARK(BM_SaveButtonSave)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
