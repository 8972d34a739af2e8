// Paints per second of the vector shapes knobs and panels draw most (a rounded
// rectangle, an arc knob, a star with rounded bowed corners, a tick ring) at GUI scale 1
// and 2, and the cost of one cell-shape generation with its default radii.
#include <benchmark/benchmark.h>

#include <memory>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_Shapes.h"
#include "AM_View/AM_ViewMan.h"

namespace
{
enum Kind
{
    kRoundRect,
    kArcKnob,
    kStar,
    kTickRing,
};

std::unique_ptr<AM_Shape> makeShape(Kind kind, AM_ViewMan& vm)
{
    switch (kind)
    {
    case kRoundRect:
        return std::unique_ptr<AM_Shape>(AM_Shape::createByType("rounded rect", &vm, 1));
    case kArcKnob:
    {
        auto circ = std::make_unique<AM_ShapeCirc>(&vm, 1);
        circ->shapeOption = AM_ShapeCirc::kArcKnob;
        circ->innerMin = circ->innerMax = 0.3f;
        return circ;
    }
    case kStar:
    {
        auto star = std::make_unique<AM_ShapeStar>(&vm, 1);
        star->cornerRadius = 20;
        star->edgeBow = 30;
        star->outlineWidth = 2;
        return star;
    }
    case kTickRing:
    {
        auto ring = std::make_unique<AM_ShapeTickRing>(&vm, 1);
        ring->numTicks = 11;
        ring->numDivs = 4;
        ring->divLen = 80;
        return ring;
    }
    }
    return nullptr;
}

void BM_ShapePaint(benchmark::State& state)
{
    AM_ViewMan vm;
    auto* fill = new AM_Colour(&vm, "fill", 0x3070c0ffu);
    auto* line = new AM_Colour(&vm, "line", 0xffcc00ffu);
    vm.addColour(fill);
    vm.addColour(line);
    auto shape = makeShape(static_cast<Kind>(state.range(0)), vm);
    for (std::int32_t i = 0; i < shape->getNumColours(); ++i)
        shape->setColour(i, i % 2 ? line : fill);
    const float scale = static_cast<float>(state.range(1));
    const auto size = static_cast<std::int32_t>(64 * scale);
    AM_Context context;
    context.resize(size, size);
    context.setScale(scale, size, size);
    for (auto _ : state)
    {
        shape->paint(context, {2, 2, 60, 60}, 0.6f, 0.0f, 1.0f, nullptr, nullptr);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShapePaint)
    ->ArgsProduct({{kRoundRect, kArcKnob, kStar, kTickRing}, {1, 2}})
    ->ArgNames({"shape", "scale"});

void BM_CellShapeGeneration(benchmark::State& state)
{
    AM_ViewMan vm;
    AM_CellShape cells(&vm, 1);
    for (auto _ : state)
    {
        cells.generation();
        benchmark::DoNotOptimize(cells.cell(0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellShapeGeneration)->Unit(benchmark::kMillisecond);
} // namespace
