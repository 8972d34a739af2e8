// 200 modulated knobs in a software context: a full redraw with their faces, value arcs,
// pointers, matrix spots and modulation rings at scales 1 and 2; and the drag events per
// second that a knob turns into engine values (press, one move per event, release).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "ModulatedBenchInterface.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
struct KnobBench
{
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::vector<std::unique_ptr<AM_View_Knob>> knobs;

    explicit KnobBench(std::int32_t count)
    {
        vm.addColour(new AM_Colour(&vm, "Bench Accent", 0xf0a040ffu));
        vm.addColour(new AM_Colour(&vm, "ModMatrixBeamOver", 0x40c0f0ffu));
        // The product skin's look in shapes: a filled face, the value arc, a pointer dot.
        AM_Graphic* face =
            shape("circ", "Bench Face", {{"Angle Min", "360"}, {"Inner Min", "0"}, {"Outer Min", "0.33"}});
        AM_Graphic* arc = shape("circ", "Bench Arc",
                                {{"Rotate Min", "-150"},
                                 {"Rotate Max", "-150"},
                                 {"Angle Min", "0"},
                                 {"Angle Max", "300"},
                                 {"Inner Min", "0.40"},
                                 {"Inner Max", "0.40"},
                                 {"Outer Min", "0.47"},
                                 {"Outer Max", "0.47"}});
        AM_Graphic* dot =
            shape("circ", "Bench Dot", {{"Angle Min", "360"}, {"Inner Min", "0"}, {"Outer Min", "0.5"}});
        for (std::int32_t i = 0; i < count; ++i)
        {
            const AM_Rect bounds{static_cast<float>(i % 20) * 50.0f, static_cast<float>(i / 20) * 50.0f,
                                 48.0f, 48.0f};
            auto k = std::make_unique<AM_View_Knob>(&vm, bounds);
            k->setEditMode(false);
            k->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            k->connectParameterPort(0, vi.getParamInfo(ModulatedBenchInterface::kCutoff, false));
            k->setGraphic(face, AM_View_Knob::kGraphicBackground);
            k->setGraphic(arc, AM_View_Knob::kGraphicForeground);
            k->setGraphic(dot, AM_View_Knob::kGraphicPointer);
            k->pointerSize = 14.0f;
            k->pointerRadius = 46.0f;
            const float v = static_cast<float>(i % 100);
            k->value = v;
            // Every knob shows a selected modulation: spot in full colour and its ring.
            k->selectModulation(vi.depth(), nullptr);
            knobs.push_back(std::move(k));
        }
    }
    AM_Graphic* shape(const char* type, const char* name,
                      const std::vector<std::pair<const char*, const char*>>& properties)
    {
        AM_Shape* s = AM_Shape::createByType(type, &vm, 900);
        s->setName(name);
        for (const auto& [key, value] : properties)
            s->readProperty(key, 0, value);
        s->readProperty("colour", 0, "Bench Accent");
        vm.addGraphic(s);
        return s;
    }
};

void drawKnobsWithRings(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    KnobBench bench(200);
    AM_AGG_Context context(1000 * scale, 500 * scale);
    context.setScale(static_cast<float>(scale), 1000 * scale, 500 * scale);
    context.beginDraw();
    for (auto _ : state)
        for (const auto& k : bench.knobs)
        {
            k->draw(context);
            k->drawLockOverlay(context);
        }
    state.SetItemsProcessed(state.iterations() * 200);
}

// One gesture of 100 one-pixel moves up and back, through the control base as the editor
// delivers them: undo record, curve, view interface, the engine's answer.
void dragEventsIntoTheEngine(benchmark::State& state)
{
    KnobBench bench(1);
    AM_View_Knob& k = *bench.knobs.front();
    const float start = 0.0f;
    bench.vi.view_setParameter(ModulatedBenchInterface::kCutoff, &start);
    k.setParameterValue(0, &start);
    for (auto _ : state)
    {
        k.mouseDown({24, 24}, 0);
        for (int y = 1; y <= 50; ++y)
            k.mouseDrag({24, 24.0f - static_cast<float>(y)});
        for (int y = 49; y >= 0; --y)
            k.mouseDrag({24, 24.0f - static_cast<float>(y)});
        k.mouseUp({24, 24});
    }
    benchmark::DoNotOptimize(bench.vi.fetchParameterValue(ModulatedBenchInterface::kCutoff, false));
    state.SetItemsProcessed(state.iterations() * 100);
}
} // namespace

BENCHMARK(drawKnobsWithRings)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(dragEventsIntoTheEngine)->Unit(benchmark::kMicrosecond);
