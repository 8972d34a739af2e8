// A palette of 200 cells in five titled groups (two-state, number, choice and push cells
// with labels) laid out by one set-up and drawn into a software context at scale 1 and 2,
// as a tool window of the skin editor shows them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_PaletteClient.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_Palette.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// Fills a client with a fixed list of cells, connects it to a palette control inside a view
// manager, and times set-up and drawing together. The sheet owns the manager and the client and
// ties them together in its constructor, so the benchmark only needs a context of matching size.
// The items do not change between iterations, which makes every pass do the same work.
const bool paletteClassesProvided = (AM_View_Controls::provideControlClasses(), true);
const char* const kPaletteVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";
constexpr int kPaletteCells = 200;

struct PaletteBenchClient : iPaletteClient
{
    PaletteBenchClient()
    {
        const std::int32_t kinds[] = {PaletteItem::kTwoState, PaletteItem::kNumber, PaletteItem::kChoice,
                                      PaletteItem::kPush};
        items.reserve(kPaletteCells);
        for (int i = 0; i < kPaletteCells; ++i)
        {
            PaletteItem& item = items.emplace_back();
            item.id = i + 1;
            // Integer division puts 40 cells in each group: 0 to 39 in group 0, 160 to 199 in
            // group 4. The five group names below depend on this.
            item.group = i / 40;
            item.kind = kinds[i % 4];
            item.shown = item.enabled = true;
            item.marked = i % 3 == 0;
            // Evaluated as 1 + ((i % 7) / 5), so two of every seven cells are two columns wide: i
            // = 4 gives 1, i = 5 and 6 give 2, i = 7 gives 1 again.
            item.spanX = 1 + i % 7 / 5;
            item.spanY = 1;
            item.labelMode = 1;
            item.label.assign(("Cell " + std::to_string(i)).c_str());
            item.maximum = 9;
            item.value = i % 10;
            if (item.kind == PaletteItem::kChoice)
                for (const char* name : {"Saw", "Square", "Sine"})
                    item.valueNames.emplace_back().assign(name);
        }
        groupNames = {"Sources", "Filters", "Shapers", "Modulators", "Outputs"};
    }
    void updateItems() override {}
    void itemChanged(std::int32_t, std::int32_t) override {}
};

struct PaletteBenchSheet
{
    AM_ViewMan vm;
    AM_View_Palette* palette = nullptr;
    PaletteBenchClient client;

    PaletteBenchSheet()
    {
        AM_AGG_Context::setSharedFontFolder(kPaletteVeraFolder);
        vm.setFontsFolderPath(kPaletteVeraFolder);
        vm.registerControlTypesAndColours();
        palette = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 300.0f, 900.0f});
        palette->setEditMode(false);
        vm.addControl(palette, 0);
        // Every colour slot set, so that fills, headings and texts are all drawn.
        const std::uint32_t colours[] = {0x202428FFu, 0x808080FFu, 0x30486CFFu, 0x5A5E66FFu,
                                         0xE09030FFu, 0xFFFFFFFFu, 0xD0D0D0FFu, 0x101010FFu};
        // The bound must match the number of entries in colours; the slot number also makes each
        // colour's name distinct.
        for (std::int32_t slot = 0; slot < 8; ++slot)
        {
            auto* c = new AM_Colour(&vm, ("palette bench " + std::to_string(slot)).c_str(), colours[slot]);
            vm.addColour(c);
            palette->setColour(c, slot);
        }
        palette->connectClient(&client, true);
    }
    // Members are destroyed in reverse order, the client before the manager, so the client is
    // disconnected here while both still exist.
    ~PaletteBenchSheet() { palette->connectClient(&client, false); }
};

void paletteSetUpAndDraw(benchmark::State& state)
{
    if (!std::filesystem::exists(std::string(kPaletteVeraFolder) + "/Vera.ttf"))
    {
        state.SkipWithError("ttf-bitstream-vera is not installed");
        return;
    }
    PaletteBenchSheet sheet;
    const auto scale = static_cast<std::int32_t>(state.range(0));
    // The palette keeps its 300 x 900 rectangle at either scale; only the context grows, to 600 x
    // 1800 pixels at scale 2.
    AM_AGG_Context context(300 * scale, 900 * scale);
    context.setScale(static_cast<float>(scale), 300 * scale, 900 * scale);
    // Called once before the loop, so its cost stays out of the measured time.
    context.beginDraw();
    for (auto _ : state)
    {
        sheet.palette->setupItems();
        sheet.palette->draw(context);
    }
    // Counts cells rather than passes, so the reported rate is cells per second.
    state.SetItemsProcessed(state.iterations() * kPaletteCells);
}
} // namespace

BENCHMARK(paletteSetUpAndDraw)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
