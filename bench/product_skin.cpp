// Reading the product's skin as an editor opens it: the image folder scanned into
// graphics (pixels decode later, on the loader thread) and the main skin script read
// into its panes, colours and graphics.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_Win_View/AM_ImageFolder.h"

namespace
{
void BM_ProductSkinLoad(benchmark::State& state)
{
    const std::filesystem::path resources(SARVO_RESOURCES);
    AM_ProcessDescription d{};
    std::snprintf(d.pluginName, sizeof d.pluginName, "%s", "SarvoPro");
    std::snprintf(d.productName, sizeof d.productName, "%s", "SarvoPro");
    for (auto _ : state)
    {
        AM_ViewMan vm;
        vm.setPluginDescription(d);
        vm.registerControlTypesAndColours();
        vm.setPath(3, (resources / "Scripts").wstring());
        AM_ScanImageFolder(vm, resources / "Images", 0, "SarvoPro");
        vm.loadSetup((resources / "Scripts" / "SarvoPro.txt").wstring(), 0, nullptr);
        benchmark::DoNotOptimize(vm.getSkinRoot());
    }
}
BENCHMARK(BM_ProductSkinLoad)->Unit(benchmark::kMillisecond);
} // namespace
