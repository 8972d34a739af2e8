// The colour editor's palette with a full page of colours: one refresh (the colour view
// lists, sorts and dresses 256 colour cells, the palette lays them out) and one redraw of
// the palette into an offscreen picture, by name order and by hue.
#include <benchmark/benchmark.h>

#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/editor/AM_View_Palette.h"

namespace
{
struct Editor
{
    AM_ViewMan vm;
    AM_View_ColourView* view = nullptr;
    AM_View_Palette* palette = nullptr;

    explicit Editor(bool byHue)
    {
        vm.registerControlTypesAndColours();
        for (int i = 0; i < 256; ++i)
        {
            const auto rgba = static_cast<std::uint32_t>((i * 2654435761u) | 0xFFu);
            vm.addColour(new AM_Colour(&vm, ("Colour " + std::to_string((i * 7919) % 256)).c_str(), rgba));
        }
        view = new AM_View_ColourView(&vm, AM_Rect{0.0f, 0.0f, 100.0f, 100.0f});
        vm.addControl(view, 0);
        view->openPalette(0.0f, 120.0f, 445.0f, 530.0f);
        palette = view->getOwnPalette();
        view->itemChanged(0, 1); // editable names only: the editor's own colours stay out
        view->itemChanged(7, 0); // no labels, small cells: the page holds the most cells
        view->itemChanged(6, 1);
        if (byHue) view->itemChanged(8, 1);
    }
};

void BM_PaletteSetup(benchmark::State& state)
{
    Editor editor(state.range(0) != 0);
    for (auto _ : state)
        editor.palette->setupItems();
    state.SetLabel(state.range(0) ? "256 colours by hue" : "256 colours by name");
}
BENCHMARK(BM_PaletteSetup)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PaletteRedraw(benchmark::State& state)
{
    Editor editor(false);
    AM_Context context;
    context.resize(445, 650);
    for (auto _ : state)
    {
        context.clear();
        editor.palette->draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetLabel("445 x 530 palette, 256 swatches");
}
BENCHMARK(BM_PaletteRedraw)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
