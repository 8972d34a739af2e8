// The module grid's model: a full 16 × 4 structure arriving on the grid parameter and
// applied at the next tick with a selection of eight modules to keep, and the walks the
// client views take in each sort order.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Grid.h"
#include "TableBenchInterface.h"

namespace
{
class GridBenchInterface : public TableBenchInterface
{
public:
    GridBenchInterface()
    {
        for (std::int32_t k = 0; k < AM_View_Grid::kOrderPairs; ++k)
        {
            char name[8];
            std::snprintf(name, sizeof name, "M%02d", k);
            addModule(name);
        }
        addModule("GRID");
        addParameter("Struct", 0x504, 0, static_cast<float>(sizeof(GridStructure)), 0);
        addParameter("Order", kParamKind_Complex, 0, 512, 0);
        publishModules();
    }
};

struct GridBench
{
    GridBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_Grid* grid = nullptr;
    GridStructure structure{};

    GridBench()
    {
        vm.clearSetup();
        grid = new AM_View_Grid(&vm, {0, 0, 200, 100});
        vm.getSkinRoot()->addChildControl(grid, 0xFFFFFFFFu, false);
        grid->connectParameterPort(AM_View_Grid::kPortStructure, vi.getParamInfo(0, false));
        grid->connectParameterPort(AM_View_Grid::kPortCustomOrder, vi.getParamInfo(1, false));
        structure.magic = GridStructure::kMagic;
        structure.columns = AM_View_Grid::kColumns;
        structure.rows = AM_View_Grid::kRows;
        for (std::int32_t r = 0; r < AM_View_Grid::kRows; ++r)
            for (std::int32_t c = 0; c < AM_View_Grid::kColumns; ++c)
            {
                char name[8];
                std::snprintf(name, sizeof name, "M%02d", r * AM_View_Grid::kColumns + c);
                structure.cells[r][c].setName(name);
                structure.cells[r][c].flags = GridObject::kActive | GridObject::inputALane(c);
            }
        grid->setParameterValue(AM_View_Grid::kPortStructure, &structure);
        grid->setMultiselection(true);
        for (std::int32_t k = 0; k < 8; ++k)
            grid->clearSelection(AM_View_Grid::CellIndex{2 * k, k % 4}, &grid->cell(2 * k, k % 4), true);
        if (grid->getSelection().size() != 8 || grid->activeModuleIds().size() != 64)
            std::fprintf(stderr, "the grid did not take the structure\n");
    }
};

void BM_ApplyStructure(benchmark::State& state)
{
    GridBench bench;
    for (auto _ : state)
    {
        bench.grid->setParameterValue(AM_View_Grid::kPortStructure, &bench.structure);
        bench.grid->timerTick();
        benchmark::DoNotOptimize(bench.grid->getSelection().size());
    }
}
BENCHMARK(BM_ApplyStructure);

void BM_WalksInSortOrder(benchmark::State& state)
{
    GridBench bench;
    bench.grid->setSortOrder(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bench.grid->selectionInSortOrder());
        benchmark::DoNotOptimize(bench.grid->activeModuleIds());
    }
}
BENCHMARK(BM_WalksInSortOrder)->Arg(0)->Arg(1)->Arg(2);
} // namespace

BENCHMARK_MAIN();
