// The module grid's model: a full 16 × 4 structure arriving on the grid parameter and
// applied at the next tick with a selection of eight modules to keep, and the walks the
// client views take in each sort order; a full grid drawn by the software renderer at
// scales 1 and 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "TableBenchInterface.h"

namespace
{
// Feeds a full arrangement of named modules to AM_View_Grid and times applying, walking and
// drawing it. The interface declares the modules and the grid's two parameters; GridBench connects
// a grid to them, fills a structure whose cell names match those modules and selects eight cells.
// The apply and walk benchmarks use that grid directly. The drawing benchmark adds a second,
// larger grid to the same view manager and has to connect, colour and select it anew.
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
    // vi is declared before vm because vm is constructed with its address.
    GridBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    // A plain pointer to a control that is added to the skin root; GridBench itself does not
    // delete it.
    AM_View_Grid* grid = nullptr;
    GridStructure structure{};

    GridBench()
    {
        vm.clearSetup();
        grid = new AM_View_Grid(&vm, {0, 0, 200, 100});
        vm.getSkinRoot()->addChildControl(grid, 0xFFFFFFFFu, false);
        // Indices 0 and 1 are "Struct" and "Order", the only parameters the interface adds.
        grid->connectParameterPort(AM_View_Grid::kPortStructure, vi.getParamInfo(0, false));
        grid->connectParameterPort(AM_View_Grid::kPortCustomOrder, vi.getParamInfo(1, false));
        structure.magic = GridStructure::kMagic;
        structure.columns = AM_View_Grid::kColumns;
        structure.rows = AM_View_Grid::kRows;
        for (std::int32_t r = 0; r < AM_View_Grid::kRows; ++r)
            for (std::int32_t c = 0; c < AM_View_Grid::kColumns; ++c)
            {
                char name[8];
                // Numbers the cells row by row from M00, in the format the interface uses for its
                // module names; the two must stay the same.
                std::snprintf(name, sizeof name, "M%02d", r * AM_View_Grid::kColumns + c);
                structure.cells[r][c].setName(name);
                // Each cell is active and takes its input from the lane of its own column, which
                // gives the straight connections.
                structure.cells[r][c].flags = GridObject::kActive | GridObject::inputALane(c);
            }
        grid->setParameterValue(AM_View_Grid::kPortStructure, &structure);
        // Switched on before the cells are picked, so that eight can be selected together.
        grid->setMultiselection(true);
        // Picks (0, 0), (2, 1), (4, 2), (6, 3), (8, 0) and so on to (14, 3). Despite its name,
        // clearSelection builds the selection here, as the check for eight below shows.
        for (std::int32_t k = 0; k < 8; ++k)
            grid->clearSelection(AM_View_Grid::CellIndex{2 * k, k % 4}, &grid->cell(2 * k, k % 4), true);
        // Only prints a warning: the benchmark still runs and reports times, so look at stderr
        // before relying on them. 64 is 16 × 4 cells.
        if (grid->getSelection().size() != 8 || grid->activeModuleIds().size() != 64)
            std::fprintf(stderr, "the grid did not take the structure\n");
    }
};

void BM_ApplyStructure(benchmark::State& state)
{
    GridBench bench;
    for (auto _ : state)
    {
        // The same structure arrives each time, so the selected modules are still in it and the
        // work does not change between iterations.
        bench.grid->setParameterValue(AM_View_Grid::kPortStructure, &bench.structure);
        // Called by hand, as no timer runs here; the pending structure is applied within the timed
        // pass.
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
        // Both walks are timed together, so the result is their sum for the chosen order.
        benchmark::DoNotOptimize(bench.grid->selectionInSortOrder());
        benchmark::DoNotOptimize(bench.grid->activeModuleIds());
    }
}
BENCHMARK(BM_WalksInSortOrder)->Arg(0)->Arg(1)->Arg(2);

// Every cell active with its name and a straight connection down its lane, a selection of
// eight, the bodies and lines drawn from colours, at 400 × 640.
void BM_DrawFullGrid(benchmark::State& state)
{
    // The names are drawn in the Vera font the test machines install.
    AM_AGG_Context::setSharedFontFolder("/usr/share/fonts/truetype/ttf-bitstream-vera");
    GridBench bench;
    // Separate from bench.grid, which is only 200 × 100; this one alone is drawn.
    AM_View_Grid* grid = new AM_View_Grid(&bench.vm, {0, 0, 400, 640});
    bench.vm.getSkinRoot()->addChildControl(grid, 0xFFFFFFFFu, false);
    grid->connectParameterPort(AM_View_Grid::kPortStructure, bench.vi.getParamInfo(0, false));
    grid->setParameterValue(AM_View_Grid::kPortStructure, &bench.structure);
    // Pairs of colour slot and value. The slot number also goes into the colour's name below,
    // which keeps the names distinct.
    const std::uint32_t colours[][2] = {
        {AM_View_Grid::kColBackground, 0x1a1d24ffu},   {AM_View_Grid::kColModuleBack, 0x3a4458ffu},
        {AM_View_Grid::kColModuleBorder, 0x8090a8ffu}, {AM_View_Grid::kColModuleSelect, 0xd08a30ffu},
        {AM_View_Grid::kColText, 0xe8e8e8ffu},         {AM_View_Grid::kColLine, 0xf06060ffu}};
    for (const auto& [slot, rgba] : colours)
    {
        auto* c = new AM_Colour(&bench.vm, ("Bench grid " + std::to_string(slot)).c_str(), rgba);
        bench.vm.addColour(c);
        grid->setColour(c, static_cast<std::int32_t>(slot));
    }
    // The pin sizes and colours are set before the skin set-up message is sent.
    grid->setProperty("PinHeight", 0, "6");
    grid->setProperty("PinWidth", 0, "3");
    grid->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    grid->setMultiselection(true);
    // The selection made in GridBench belongs to the other grid, so the same eight cells are
    // picked again here.
    for (std::int32_t k = 0; k < 8; ++k)
        grid->clearSelection(AM_View_Grid::CellIndex{2 * k, k % 4}, &grid->cell(2 * k, k % 4), true);
    const auto scale = static_cast<float>(state.range(0));
    // The context grows with the scale: scale 2 gives 800 × 1280 pixels for the same 400 × 640
    // grid.
    const auto w = static_cast<std::int32_t>(400 * scale), h = static_cast<std::int32_t>(640 * scale);
    AM_AGG_Context context(w, h);
    context.setScale(scale, w, h);
    for (auto _ : state)
    {
        grid->draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(BM_DrawFullGrid)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
