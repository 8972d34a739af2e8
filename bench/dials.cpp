// The snapshot and radius dials, the record knob, the RGB encoder and the multi knob drawn
// into a software context at scale 1 and 2, as a redraw of an editor draws them; and the
// snapshot dial's interpolation over its full 64 parameters between snapshots 0 and 7 of 8,
// which writes six snapshots of 64 values with one undo record each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/values/AM_View_EncoderRGB.h"
#include "AM_View/Controls/values/AM_View_MultiKnob.h"
#include "AM_View/Controls/values/AM_View_RadiusDial.h"
#include "AM_View/Controls/values/AM_View_Rec_Knob.h"
#include "AM_View/Controls/values/AM_View_SnapshotDial.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "TableBenchInterface.h"

namespace
{
// The comma expression calls provideControlClasses for its effect and yields true. As the
// initialiser of a namespace-scope constant it runs during start-up, before a benchmark builds a
// DialSheet.
const bool dialClassesProvided = (AM_View_Controls::provideControlClasses(), true);
constexpr std::int32_t kDialSnapshots = 8;
constexpr std::int32_t kDialParameters = AM_View_SnapshotDial::kMaxParameters;

// One module: the dial's value (0..8) at position 0, then 8 snapshots of 64 parameters.
class DialBenchInterface : public TableBenchInterface
{
public:
    // Positions follow the order of the addParameter calls: the dial is 0, and parameter j of
    // snapshot k is 1 + k * 64 + j. DialSheet relies on this numbering, so a parameter added in
    // between would shift its pairs.
    DialBenchInterface()
    {
        addModule("SNAP");
        addParameter("Dial", kParamKind_Float, 0.0f, 8.0f, 0.0f);
        for (std::int32_t k = 0; k < kDialSnapshots; ++k)
            for (std::int32_t j = 0; j < kDialParameters; ++j)
                addParameter(("P" + std::to_string(k) + "_" + std::to_string(j)).c_str(), kParamKind_Float,
                             0.0f, 100.0f, 0.0f);
        // Sets the last snapshot, positions 449 to 512, to 90, so that the interpolation has a far
        // end that differs from the start.
        for (std::int32_t j = 0; j < kDialParameters; ++j)
            values[static_cast<std::size_t>(1 + (kDialSnapshots - 1) * kDialParameters + j)] = 90.0f;
        publishModules();
    }
};

// A frame strip stand-in: a filled rectangle whose shade follows the frame position.
class DialBenchGraphic : public AM_Graphic
{
public:
    DialBenchGraphic(AM_ViewMan* vm, float size) : AM_Graphic(vm, vm->nextObjectId())
    {
        setWidth(size);
        setHeight(size);
    }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float, float alpha, const AM_Colour*,
               const AM_Colour*) override
    {
        // Red runs from 0.2 at position 0 to 0.8 at position 1, so a moved control shows a
        // different shade; 0.5 gives 0.5.
        context.setColourRGBAf(0.2f + 0.6f * position, 0.3f, 0.4f, alpha);
        context.fillRect(rect);
    }
};

// The member order matters: vm is initialised with the address of vi, so vi has to be declared
// first, and it is then destroyed after vm.
struct DialSheet
{
    DialBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::vector<AM_ViewControl*> controls;
    AM_View_SnapshotDial* snapshot = nullptr;

    DialSheet()
    {
        // Comes before the lookups of "green" and "red" below, which need the colours to be
        // registered.
        vm.registerControlTypesAndColours();
        auto* face = new DialBenchGraphic(&vm, 64.0f);
        auto* ball = new DialBenchGraphic(&vm, 10.0f);
        vm.addGraphic(face);
        vm.addGraphic(ball);
        AM_Colour* positive = vm.findColour("green");
        AM_Colour* negative = vm.findColour("red");
        snapshot = new AM_View_SnapshotDial(&vm, {0, 0, 129, 129});
        for (std::int32_t slot = 0; slot < 7; ++slot)
            snapshot->setGraphic(face, slot);
        snapshot->connectParameterPort(0, vi.getParamInfo(0, false));
        auto* radius = new AM_View_RadiusDial(&vm, {140, 0, 64, 64});
        radius->setGraphic(face, AM_View_RadiusDial::kGraphicBackground);
        radius->setGraphic(ball, AM_View_RadiusDial::kGraphicBall);
        radius->setGraphic(ball, AM_View_RadiusDial::kGraphicMeter);
        auto* rec = new AM_View_Rec_Knob(&vm, {210, 0, 28, 28});
        rec->setGraphic(face, 0);
        rec->setGraphic(face, 1);
        auto* encoder = new AM_View_EncoderRGB(&vm, {250, 0, 64, 64});
        encoder->setGraphic(face, 0);
        encoder->red = 1.0f;
        auto* multi = new AM_View_MultiKnob(&vm, {320, 0, 96, 96});
        multi->setGraphic(face, 0);
        multi->setGraphic(face, 1);
        multi->setColour(positive, 0);
        multi->setColour(negative, 1);
        const float half = 50.0f, low = -50.0f;
        multi->setParameterValue(AM_View_MultiKnob::kPortAux1, &half);
        multi->setParameterValue(AM_View_MultiKnob::kPortAux2, &low);
        controls = {snapshot, radius, rec, encoder, multi};
        // Each entry pairs a parameter's position in snapshot 0 with its position in snapshot 1.
        // For j = 3 that is 4 and 68; the difference of 64 is the distance between snapshots,
        // which puts the same parameter of snapshot 7 at 452.
        for (std::int32_t j = 0; j < kDialParameters; ++j)
            snapshot->snapshotParameters[static_cast<std::size_t>(j)] = {1 + j, 1 + kDialParameters + j};
        snapshot->snapshotParameterCount = kDialParameters;
    }
    // The destructor body runs before the members are destroyed, so the controls go while the vm
    // they were built with, and its interface, still exist.
    ~DialSheet()
    {
        for (AM_ViewControl* c : controls)
            delete c;
    }
};

void drawDials(benchmark::State& state)
{
    DialSheet sheet;
    const auto scale = static_cast<std::int32_t>(state.range(0));
    // The sheet needs 416 x 129 units: the multi knob ends at 320 + 96, and the snapshot dial is
    // 129 high. At scale 2 the context is 840 x 260 pixels.
    AM_AGG_Context context(420 * scale, 130 * scale);
    context.setScale(static_cast<float>(scale), 420 * scale, 130 * scale);
    context.beginDraw();
    // Only the draw calls are timed. The context is opened once and not cleared between passes, so
    // each pass paints over the last.
    for (auto _ : state)
        for (AM_ViewControl* c : sheet.controls)
            c->draw(context);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sheet.controls.size()));
}

void interpolateSnapshots(benchmark::State& state)
{
    DialSheet sheet;
    // Snapshots count from 0, so the last of 8 is 7. That leaves 1 to 6 in between to be written.
    sheet.snapshot->interpolationTarget = kDialSnapshots - 1;
    for (auto _ : state)
    {
        sheet.snapshot->interpolate(true);
        // The history would grow by a step of 384 records per run.
        state.PauseTiming();
        // Clearing happens with the clock stopped, so every pass starts from an empty history and
        // the clearing itself is not counted.
        sheet.vm.getUndoHistory().clear();
        state.ResumeTiming();
    }
    // One item is one interpolated value: (8 - 2) * 64 = 384 per pass, as the two end snapshots
    // are not counted.
    state.SetItemsProcessed(state.iterations() * (kDialSnapshots - 2) * kDialParameters);
}
} // namespace

BENCHMARK(drawDials)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(interpolateSnapshots)->Unit(benchmark::kMicrosecond);
