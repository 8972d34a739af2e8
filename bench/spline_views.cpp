// The spline editor's curve view: the hit test under the pointer and a full drawing of a
// 255-point curve at 1200 × 400, at scales 1 and 2.
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/Controls/curves/spline/UNO_CurveStyle.h"
#include "AM_View/Controls/curves/spline/UNO_CurveView.h"
#include "AM_View/Controls/curves/spline/UNO_Grid.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
// Builds a curve of 255 points. Dividing by 254, not 255, puts the last point at x = 1 exactly,
// and the sine keeps y between 0.05 and 0.95. Points 0, 3, 6 up to 252 are flagged as selected,
// which makes 85 of them, so a drawing has both selected and plain points to deal with.
std::unique_ptr<UnoSpline::Array> wave255()
{
    auto c = std::make_unique<UnoSpline::Array>();
    for (int i = 0; i < 255; ++i)
    {
        UnoSpline::Point p;
        p.x = static_cast<float>(i) / 254.0f;
        p.y = 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.31f);
        if (i % 3 == 0) p.flags |= UnoSpline::Flag::Selected;
        c->insertPoint(p, -1);
    }
    return c;
}

// The view keeps only the address of the curve, so the curve must outlive it; both benchmarks hold
// the curve in a local declared before the view. The frame leaves a margin of 20 on each side of
// 1200 × 400: 20 + 1160 = 1180 and 20 + 360 = 380.
UNO_CurveView viewOf(const UnoSpline::Array& c)
{
    UNO_CurveView v;
    v.left = 20.0f;
    v.top = 20.0f;
    v.width = 1160.0f;
    v.height = 360.0f;
    v.curve = &c;
    return v;
}

void HitTest255Points(benchmark::State& state)
{
    auto c = wave255();
    const UNO_CurveView view = viewOf(*c);
    float x = 20.0f;
    for (auto _ : state)
    {
        // Moves the pointer on by 7.3 each pass, so successive tests land at different places
        // along the curve. From 20 it takes 159 steps to reach about 1180.7, which is still
        // tested, and the next pass starts again at 20. The height stays at 200, the middle of the
        // frame.
        x = x > 1180.0f ? 20.0f : x + 7.3f;
        benchmark::DoNotOptimize(view.hitTest({x, 200.0f}));
    }
}
BENCHMARK(HitTest255Points);

void Draw255PointView(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    auto c = wave255();
    const UNO_CurveView view = viewOf(*c);
    AM_Colour line(nullptr, "line", 0x40c0ffffu), selected(nullptr, "sel", 0xffa040ffu),
        dot(nullptr, "dot", 0xe0e0e0ffu), selDot(nullptr, "seldot", 0xff4060ffu),
        handle(nullptr, "h", 0x80ff80ffu), grid(nullptr, "grid", 0x404040ffu),
        major(nullptr, "major", 0x707070ffu);
    // The style is given addresses of the colours above, so those locals have to stay alive as
    // long as it draws.
    UNO_CurveStyle style;
    style.lineColour = &line;
    style.selectedLineColour = &selected;
    style.dotColour = &dot;
    style.selectedDotColour = &selDot;
    style.handleColour = &handle;
    style.gridColour = &grid;
    style.gridMajorColour = &major;
    style.lineWidth = 2.0f;
    UNO_Grid_NormalizedAdjustable g(16, 4, false);
    AM_Context context;
    // The context is sized in device pixels while the view keeps its unscaled coordinates; at
    // scale 2 the surface is 2400 × 800. The pixel read at the end of each pass is scaled the same
    // way, so it is the middle of the surface at either scale.
    context.resize(1200 * scale, 400 * scale);
    context.setScale(static_cast<float>(scale), 1200 * scale, 400 * scale);
    for (auto _ : state)
    {
        // Clearing is part of the measured time. Without it each pass would draw over the picture
        // left by the one before.
        context.clear();
        g.prepare(8.0f, c->maxX());
        style.drawGrid(context, view, g);
        style.drawCurve(context, view, -1, -1);
        style.drawPoints(context, view, -1, 0);
        benchmark::DoNotOptimize(context.getPixel(600 * scale, 200 * scale));
    }
}
BENCHMARK(Draw255PointView)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
