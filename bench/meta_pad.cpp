// 100 meta pads in a software context, one display mode at a time (pan and width, grab
// feedback with its handle and indicators, scan mix over eight channels) at scales 1 and 2.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/values/AM_View_MetaXY.h"
#include "TableBenchInterface.h"

namespace
{
// Draws a ten by ten field of pads into one software context and reports the time per pass.
// PadBenchInterface supplies four parameters, PadBench builds the pads with shared colours and
// shapes, and drawMetaPads redraws them all in each iteration. The flag here exists for its
// initialiser: it provides the control classes during static initialisation, and the comma
// operator turns the call into the value true.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

class PadBenchInterface : public TableBenchInterface
{
public:
    PadBenchInterface()
    {
        addModule("PAD");
        addParameter("Pan", kParamKind_Float, -100, 100, 0);
        // The order of these calls fixes the indices PadBench uses: Pan 0, Width 1, Scan 2, Spread
        // 3.
        addParameter("Width", kParamKind_Float, 0, 1, 0.5f);
        addParameter("Scan", kParamKind_Float, 0, 8, 0);
        addParameter("Spread", kParamKind_Float, 0, 8, 1);
        // One value per parameter in the order added, so Pan stands at 30 and Scan at 3.
        values = {30.0f, 0.4f, 3.0f, 2.0f};
        publishModules();
    }
};

struct PadBench
{
    // The member order matters: vm takes the address of vi, and the pads take that of vm.
    // Destruction runs in reverse, so the pads go first.
    PadBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::vector<std::unique_ptr<AM_View_MetaXY>> pads;

    explicit PadBench(std::int32_t mode)
    {
        // Both colours are added before shape() is called, because shape() refers to "Bench Info"
        // by name.
        auto* info = new AM_Colour(&vm, "Bench Info", 0x40c0f0ffu);
        auto* scan = new AM_Colour(&vm, "Bench Scan", 0xf04060ffu);
        vm.addColour(info);
        vm.addColour(scan);
        AM_Graphic* plate = shape("rounded rect", "Bench Plate");
        AM_Graphic* handle = shape("circ", "Bench Handle");
        for (std::int32_t i = 0; i < 100; ++i)
        {
            // Pad 37 lands in column 7, row 3, at x 560, y 240. The last pad ends at 720 + 70 =
            // 790, inside the 800 units of the context.
            const AM_Rect bounds{static_cast<float>(i % 10) * 80.0f, static_cast<float>(i / 10) * 80.0f,
                                 70.0f, 70.0f};
            auto pad = std::make_unique<AM_View_MetaXY>(&vm, bounds);
            pad->setEditMode(false);
            pad->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            // Scan mode connects Scan and Spread (2 and 3); the other modes connect Pan and Width
            // (0 and 1).
            const std::int32_t x = mode == AM_View_MetaXY::kDisplayScan ? 2 : 0;
            pad->connectParameterPort(0, vi.getParamInfo(x, false));
            pad->connectParameterPort(4, vi.getParamInfo(x + 1, false));
            pad->displayMode = mode;
            // Set directly, since nothing here drags a pad, and alike for every mode.
            pad->grabGlow = 0.7f;
            pad->manualChannel = 2;
            pad->setGraphic(plate, 0);
            pad->setGraphic(handle, 2);
            for (std::int32_t g = 3; g < 7; ++g)
                pad->setGraphic(plate, g);
            pad->setColour(info, 0);
            pad->setColour(scan, 1);
            pad->setColour(info, 5);
            pad->setColour(info, 6);
            pads.push_back(std::move(pad));
        }
    }
    AM_Graphic* shape(const char* type, const char* name)
    {
        AM_Shape* s = AM_Shape::createByType(type, &vm, 900);
        s->setName(name);
        s->readProperty("colour", 0, "Bench Info");
        vm.addGraphic(s);
        return s;
    }
};

void drawMetaPads(benchmark::State& state)
{
    const auto mode = static_cast<std::int32_t>(state.range(0));
    const auto scale = static_cast<std::int32_t>(state.range(1));
    PadBench bench(mode);
    // The pixel size grows with the scale so the whole field still fits: scale 2 gives 1600 ×
    // 1600.
    AM_AGG_Context context(800 * scale, 800 * scale);
    context.setScale(static_cast<float>(scale), 800 * scale, 800 * scale);
    context.beginDraw();
    for (auto _ : state)
        for (const auto& pad : bench.pads)
            pad->draw(context);
    // Each iteration draws 100 pads, so the item rate reads as pads per second.
    state.SetItemsProcessed(state.iterations() * 100);
}
} // namespace

// Three modes times two scales give six runs.
BENCHMARK(drawMetaPads)
    ->ArgNames({"mode", "scale"})
    ->ArgsProduct({{1, 2, 3}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);
