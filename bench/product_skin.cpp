// Reading the product's skin as an editor opens it: the image folder scanned into
// graphics (pixels decode later, on the loader thread) and the main skin script read
// into its panes, colours and graphics; and a full redraw of the read skin into a
// software context of the editor's size (its composed plate kept after the first).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Window/AM_ImageFolder.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
void readProductSkin(AM_ViewMan& vm)
{
    const std::filesystem::path resources(SARVO_RESOURCES);
    AM_ProcessDescription d{};
    std::snprintf(d.pluginName, sizeof d.pluginName, "%s", "SarvoPro");
    std::snprintf(d.productName, sizeof d.productName, "%s", "SarvoPro");
    vm.setPluginDescription(d);
    vm.registerControlTypesAndColours();
    vm.setPath(3, (resources / "Scripts").wstring());
    AM_ScanImageFolder(vm, resources / "Images", 0, "SarvoPro");
    vm.loadSetup((resources / "Scripts" / "SarvoPro.txt").wstring(), 0, nullptr);
}

void BM_ProductSkinLoad(benchmark::State& state)
{
    for (auto _ : state)
    {
        AM_ViewMan vm;
        readProductSkin(vm);
        benchmark::DoNotOptimize(vm.getSkinRoot());
    }
}
BENCHMARK(BM_ProductSkinLoad)->Unit(benchmark::kMillisecond);

void BM_ProductSkinFullRedraw(benchmark::State& state)
{
    AM_ViewMan vm;
    readProductSkin(vm);
    vm.setSkinEditingAllowed(false);
    AM_ViewControl* root = vm.getSkinRoot();
    root->setEditMode(false);
    AM_Context target;
    target.resize(1200, 790);
    const AM_Rect all{0, 0, 1200, 790};
    for (auto _ : state)
    {
        root->drawTree(target, all, true, false, false);
        benchmark::DoNotOptimize(target.getPixel(600, 395));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProductSkinFullRedraw)->Unit(benchmark::kMillisecond);
} // namespace
