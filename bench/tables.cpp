// The modulation table in a software context: a page of 15 rows drawn at scales 1 and 2,
// and a table watching a source that 1,024 slots use, re-read from the engine and redrawn
// as its timer does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
// Used for the font check, the shared font folder and the view manager's font path, so the three
// cannot drift apart.
const char* const kTableBenchVera = "/usr/share/fonts/truetype/ttf-bitstream-vera";

// Mod-matrix modules of 16 slots each ("SrcN" with its "DepthN"), every slot on source 1.
class TableBenchInterface : public AM_View_Interface
{
public:
    // Splits the slots into modules of 16, the last one taking what is left: 15 slots give one
    // module of 15, 20 would give MM1 with 16 and MM2 with 4, and 1,024 give 64 full modules. Each
    // slot adds two parameters in a row, so the first slot has indexes 0 and 1.
    explicit TableBenchInterface(std::int32_t slots)
    {
        for (std::int32_t m = 0; m * 16 < slots; ++m)
        {
            AM_ModuleTableEntry entry{};
            std::snprintf(entry.shortName, sizeof entry.shortName, "MM%d", m + 1);
            entry.moduleIndex = static_cast<std::int32_t>(table.size());
            table.push_back(entry);
            for (std::int32_t s = 1; s <= 16 && m * 16 + s <= slots; ++s)
            {
                const std::string src = "Src" + std::to_string(s), depth = "Depth" + std::to_string(s);
                add(src.c_str(), kParamKind_Int, 0, 8, entry.moduleIndex, 1.0f);
                // These two statements patch the source parameter that was just added, so they
                // must come before the depth is added and becomes the last element. The companion
                // name ties the source to its depth and has to match the name used for it below.
                params.back().flags |= kParam_ModSourceSelector;
                std::snprintf(params.back().companionShortName, sizeof params.back().companionShortName, "%s",
                              depth.c_str());
                // Depths differ from slot to slot so the value bars do too: slot 1 gets -35, slot
                // 8 gets 0 and slot 16 gets 40, well inside the range of -100 to 100.
                add(depth.c_str(), kParamKind_Float, -100, 100, entry.moduleIndex, static_cast<float>(s * 5 - 40));
            }
        }
        // Handed over only when the table is complete, because a later push_back could move its
        // storage and leave the pointer stale.
        setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
    }
    // Returns a pointer into the vector, or null for an index out of range. The pointers stay
    // valid because parameters are added only in the constructor.
    const AM_ParamInfo* getParamInfo(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(params.size()) ? &params[static_cast<std::size_t>(p)]
                                                                      : nullptr;
    }
    std::int32_t getNumParams(bool) override { return static_cast<std::int32_t>(params.size()); }
    float fetchParameterValue(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(p)] : 0.0f;
    }
    // Formats by value alone and ignores the parameter index. Anything below 1 reads "none";
    // otherwise the fraction is cut off, so 1.0 reads "LFO 1". That text must equal the watched
    // source that the fixture sets, since the sources here hold 1.
    ValueString& getParameterDisplayForValue(ValueString& out, std::int32_t, float value, std::int32_t) override
    {
        return out = ValueString(value < 1.0f ? "none" : "LFO " + std::to_string(static_cast<int>(value)), "",
                                 AM_ValueToString::kTemplate);
    }

private:
    // Appends to params and values together, so one index serves both. The ID is taken before the
    // push and therefore equals the new element's index. It and the owner are set after init, so
    // init cannot overwrite them.
    void add(const char* name, std::int32_t kind, float minimum, float maximum, std::int32_t module, float value)
    {
        AM_ParamInfo info{};
        AM_ParamInfo::init(info, name, name, kind, minimum, maximum, 0.0f, 0);
        info.ParamID = static_cast<std::int32_t>(params.size());
        info.ownerIndex = module;
        params.push_back(info);
        values.push_back(value);
    }
    std::vector<AM_ModuleTableEntry> table;
    std::vector<AM_ParamInfo> params;
    std::vector<float> values;
};

// Members are destroyed in reverse order: the table goes first, then the view manager it was
// created with, then the interface that the manager points to. Keep them declared in this order.
struct TableBench
{
    TableBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::unique_ptr<AM_View_ModulationTable> table;

    explicit TableBench(std::int32_t slots) : vi(slots)
    {
        // The cells' texts are drawn in the product's font.
        AM_AGG_Context::setSharedFontFolder(kTableBenchVera);
        vm.setFontsFolderPath(kTableBenchVera);
        // The height of 12 is only the starting size. The benchmarks read the bounds back after
        // set-up and size their contexts from those. The cast has no run-time check and relies on
        // this class's own create function returning this type.
        table.reset(static_cast<AM_View_ModulationTable*>(AM_View_ModulationTable::create(&vm, {0, 0, 430, 12})));
        table->setEditMode(false);
        table->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        const std::pair<std::int32_t, std::uint32_t> colours[] = {
            {AM_View_AbstractTableControl::kBackground, 0x202830ffu},
            {AM_View_AbstractTableControl::kBorder, 0x607080ffu},
            {AM_View_AbstractTableControl::kText, 0xd8dde4ffu},
            {AM_View_AbstractTableControl::kScrollbarBG, 0x181c20ffu},
            {AM_View_AbstractTableControl::kScrollbarHandle, 0x8090a0ffu}};
        for (const auto& [slot, rgba] : colours)
        {
            auto* c = new AM_Colour(&vm, ("Bench Table " + std::to_string(slot)).c_str(), rgba);
            vm.addColour(c);
            table->setColour(c, slot);
        }
        // The meter colour is set by name, while the five above go in by slot number.
        auto* meter = new AM_Colour(&vm, "Bench Table Meter", 0xf0a040ffu);
        vm.addColour(meter);
        table->setColourByName(meter, "ValueMeter");
        table->setProperty("font", 0, "Vera");
        table->setProperty("FontSize", 0, "12");
        table->setProperty("valueBarHeightShrink", 0, "2");
        // Set last, once fonts and colours are in place. "LFO 1" is the text the interface gives
        // for the value 1, which is what each source slot holds, so the watched source matches the
        // whole matrix.
        table->setProperty("watchedModSource", 0, "LFO 1");
    }
};

void drawFifteenRowTable(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    // Without the font file the benchmark is reported as skipped and returns before the fixture is
    // built, so no time is recorded for a table drawn in some other font.
    if (!std::filesystem::exists(std::string(kTableBenchVera) + "/Vera.ttf"))
    {
        state.SkipWithError("ttf-bitstream-vera is not installed");
        return;
    }
    TableBench bench(15);
    const AM_Rect& b = bench.table->getBounds();
    // The bounds are in view units and the context in device pixels, hence the factor. Context
    // creation, scaling and beginDraw stay outside the loop; only drawing is timed. The item rate
    // comes out as rows per second.
    const auto w = static_cast<std::int32_t>(b.width) * scale, h = static_cast<std::int32_t>(b.height) * scale;
    AM_AGG_Context context(w, h);
    context.setScale(static_cast<float>(scale), w, h);
    context.beginDraw();
    for (auto _ : state)
        bench.table->draw(context);
    state.SetItemsProcessed(state.iterations() * bench.table->getRowCount());
}

void refreshAndRedrawLongTable(benchmark::State& state)
{
    if (!std::filesystem::exists(std::string(kTableBenchVera) + "/Vera.ttf"))
    {
        state.SkipWithError("ttf-bitstream-vera is not installed");
        return;
    }
    TableBench bench(1024);
    const AM_Rect& b = bench.table->getBounds();
    AM_AGG_Context context(static_cast<std::int32_t>(b.width), static_cast<std::int32_t>(b.height));
    context.beginDraw();
    // Selects page 30 once, before timing, so the passes draw from far down the list and not from
    // its first page.
    bench.table->setPage(30);
    for (auto _ : state)
    {
        // Both halves of the timer's work are timed together: first the rows are read again, then
        // they are drawn.
        bench.table->refreshRows();
        bench.table->draw(context);
    }
    // Prints the row count beside the time, so the output shows how long the measured table was.
    state.counters["rows"] = static_cast<double>(bench.table->getRowCount());
}
} // namespace

BENCHMARK(drawFifteenRowTable)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshAndRedrawLongTable)->Unit(benchmark::kMicrosecond);
