// Paints per second of the vector shapes knobs and panels draw most (a rounded
// rectangle, an arc knob, a star with rounded bowed corners, a tick ring) at GUI scale 1
// and 2, the cost of one cell-shape generation with its default radii, and loading and
// painting an SVG skin graphic of 500 layers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_SVG.h"

namespace
{
// The values travel through the benchmark's integer arguments and are cast back in BM_ShapePaint,
// so their order decides the shape number shown in the results.
enum Kind
{
    kRoundRect,
    kArcKnob,
    kStar,
    kTickRing,
};

// The caller owns the result. The last three kinds are built as their concrete classes because
// their own fields are set before they are returned as a plain AM_Shape. Null comes back only for
// a value outside the enum.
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
        // Both ends get the same radius, so a value between them is 0.3 too.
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
    // Declared after the view manager it was built with, so the shape is destroyed first.
    auto shape = makeShape(static_cast<Kind>(state.range(0)), vm);
    // Even colour slots get the fill and odd ones the line, for however many slots the shape has.
    for (std::int32_t i = 0; i < shape->getNumColours(); ++i)
        shape->setColour(i, i % 2 ? line : fill);
    const float scale = static_cast<float>(state.range(1));
    // 64 units hold the 60-unit shape with a margin of 2 on each side; at scale 2 that is 128
    // pixels.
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
// Four shapes at two scales make eight runs. The argument order must match the reads: range(0) is
// the shape and range(1) the scale.
BENCHMARK(BM_ShapePaint)
    ->ArgsProduct({{kRoundRect, kArcKnob, kStar, kTickRing}, {1, 2}})
    ->ArgNames({"shape", "scale"});

void BM_CellShapeGeneration(benchmark::State& state)
{
    AM_ViewMan vm;
    // Built once outside the loop, so a pass times generation() and not the constructor; reading a
    // cell afterwards keeps the result in use.
    AM_CellShape cells(&vm, 1);
    for (auto _ : state)
    {
        cells.generation();
        benchmark::DoNotOptimize(cells.cell(0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellShapeGeneration)->Unit(benchmark::kMillisecond);

// 500 shapes of their own colours: circles, rounded rectangles and curved paths.
std::string generatedSvg()
{
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">";
    for (int i = 0; i < 500; ++i)
    {
        // The remainders stay below 380, so circles and rectangles, at most 19 units from x or y
        // to their far edge, fit the 400-unit picture. Shape 100 is a rectangle at 280, 360.
        const int x = (i * 37) % 380, y = (i * 53) % 380;
        // Exactly enough for the hash sign, six hex digits and the terminator; the 24-bit mask
        // keeps the number to six digits.
        char colour[8];
        // The unsigned factor makes the product wrap instead of overflowing a signed int. It is
        // odd, so no two of the 500 shapes get the same low 24 bits: shape 1 becomes #3779b1.
        std::snprintf(colour, sizeof colour, "#%06x", (i * 2654435761u) & 0xffffffu);
        char shape[256];
        // The remainder picks the element, giving 167 circles, 167 rectangles and 166 paths.
        if (i % 3 == 0)
            std::snprintf(shape, sizeof shape, "<circle cx=\"%d\" cy=\"%d\" r=\"9\" fill=\"%s\"/>", x + 10,
                          y + 10, colour);
        else if (i % 3 == 1)
            std::snprintf(
                shape, sizeof shape,
                "<rect x=\"%d\" y=\"%d\" width=\"18\" height=\"12\" rx=\"3\" fill=\"%s\" stroke=\"#000\"/>",
                x, y, colour);
        else
            std::snprintf(shape, sizeof shape,
                          "<path d=\"M%d,%d q10,-15 20,0 t20,0 a5,5 0 0 1 -20,10 z\" fill=\"%s\"/>", x,
                          y + 10, colour);
        text += shape;
    }
    return text + "</svg>";
}

void BM_SvgLoad(benchmark::State& state)
{
    const std::string text = generatedSvg();
    for (auto _ : state)
    {
        // Constructed inside the loop, so a pass covers parsing the text and destroying the
        // result; generating the text stays outside.
        AM_View_SVG svg(text);
        benchmark::DoNotOptimize(svg.getLayers().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SvgLoad)->Unit(benchmark::kMillisecond);

void BM_SvgPaint(benchmark::State& state)
{
    // Loaded once before the loop, which leaves only painting to be timed.
    AM_View_SVG svg(generatedSvg());
    const float scale = static_cast<float>(state.range(0));
    const auto size = static_cast<std::int32_t>(400 * scale);
    AM_Context context;
    context.resize(size, size);
    context.setScale(scale, size, size);
    for (auto _ : state)
    {
        svg.paint(context, {0, 0, 400, 400}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SvgPaint)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);
} // namespace
