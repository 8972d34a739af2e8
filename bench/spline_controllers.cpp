// The spline editor's mode controllers on 255-point curves: one drag step through each
// mode's controller (hit rules done at the press, then the controller's drag: restore,
// snap, tool, clean-up), and a morph-mode draw of two 255-point curves.
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/Controls/curves/spline/UNO_EditControllers.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
// One controller per benchmark is wired to shared tools, colours, one or two curves and, outside
// morph mode, a grid, and is then driven without a window. The controllers receive raw pointers,
// so these objects are locals declared before the controller and outlive it. setLayout comes last
// in the wiring, and press points on a curve are computed after it because they go through the
// controller's view. dragSteps then presses once and times only the drags, while the draw
// benchmark times whole draws with no press.
constexpr AM_Rect kArea{0.0f, 0.0f, 1200.0f, 400.0f};

// Points are evenly spaced from x = 0 to exactly 1 (254 / 254), and y stays between 0.05 and 0.95.
// Different phases give a source and a target with matching x positions but different heights.
std::unique_ptr<UnoSpline::Array> wave255(float phase)
{
    auto c = std::make_unique<UnoSpline::Array>();
    for (int i = 0; i < 255; ++i)
    {
        UnoSpline::Point p;
        p.x = static_cast<float>(i) / 254.0f;
        p.y = 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.31f + phase);
        c->insertPoint(p, -1);
    }
    return c;
}

// set() hands out pointers to these members, so the struct has to stay alive as long as a
// controller uses the set.
struct Colours
{
    AM_Colour line{nullptr, "line", 0x40c0ffffu};
    AM_Colour background{nullptr, "background", 0x182028ffu};
    AM_Colour dot{nullptr, "dot", 0xe0e0e0ffu};
    AM_Colour grid{nullptr, "grid", 0x404040ffu};
    AM_Colour shadow{nullptr, "shadow", 0x909090ffu};
    UNO_ColourSet set()
    {
        return {{"Line", &line},
                {"Background", &background},
                {"Dot", &dot},
                {"Grid", &grid},
                {"LineShadow", &shadow}};
    }
};

vec2 screenOf(const UNO_CurveView& v, const UnoSpline::Point& p)
{
    return {v.screenX(p.x), v.screenY(p.y)};
}

// Press at `from`, then drag steps back and forth around it.
void dragSteps(benchmark::State& state, Abstract_UNO_EditController& c, vec2 from)
{
    // Pressed outside the loop, so the hit test is not timed and every step belongs to one
    // continuous drag.
    c.mouseDown(from, false, false, false);
    float d = 0.0f;
    for (auto _ : state)
    {
        // A sawtooth: 0.5, 1.0 and so on to 6.5, then back to -6.0. The pointer stays near the
        // press however many iterations run, and no two successive steps are equal.
        d = d > 6.0f ? -6.0f : d + 0.5f;
        c.mouseDrag({from.x + d, from.y - d}, d / 200.0f, d / 200.0f);
        benchmark::ClobberMemory();
    }
    c.mouseUp(from, true, 0);
}

void EditModeDragStep255(benchmark::State& state)
{
    auto curve = wave255(0.0f);
    UNO_SharedTools shared;
    UNO_Grid_NormalizedAdjustable grid(4, 4, false);
    Colours colours;
    UNO_Curve_EditController c;
    c.sharedTools = &shared;
    c.setGrid(&grid);
    c.setup(nullptr, colours.set());
    c.setLayout(kArea, curve.get(), nullptr, 0.0f, 1.0f);
    dragSteps(state, c, screenOf(c.curveView, curve->points[100]));
}
BENCHMARK(EditModeDragStep255)->Unit(benchmark::kMicrosecond);

void ShapesModeDragStep255(benchmark::State& state)
{
    auto curve = wave255(0.0f);
    UNO_SharedTools shared;
    UNO_Grid_NormalizedAdjustable grid(4, 4, false);
    Colours colours;
    UNO_Shapes_EditController c;
    c.sharedTools = &shared;
    c.setGrid(&grid);
    c.setup(nullptr, colours.set());
    c.setLayout(kArea, curve.get(), nullptr, 0.0f, 1.0f);
    // A fixed place inside kArea, not one taken from a curve point.
    dragSteps(state, c, {310.0f, 40.0f});
}
BENCHMARK(ShapesModeDragStep255)->Unit(benchmark::kMicrosecond);

void MorphModeDragStep255(benchmark::State& state)
{
    auto source = wave255(0.0f);
    auto target = wave255(1.0f);
    source->morphType = 1;
    UNO_SharedTools shared;
    Colours colours;
    UNO_Curve_MorphController c;
    c.sharedTools = &shared;
    c.setup(nullptr, colours.set());
    c.setLayout(kArea, source.get(), target.get(), 0.0f, 1.0f);
    // A target point, which the point tool moves.
    dragSteps(state, c, screenOf(c.targetView, target->points[100]));
}
BENCHMARK(MorphModeDragStep255)->Unit(benchmark::kMicrosecond);

void MorphModeDraw255(benchmark::State& state)
{
    auto source = wave255(0.0f);
    auto target = wave255(1.0f);
    // The argument is the morph type itself, not an index: 0, 1 and 4 are run.
    source->morphType = static_cast<std::int32_t>(state.range(0));
    source->morphEaseOut = 0.3f;
    UNO_SharedTools shared;
    Colours colours;
    UNO_Curve_MorphController c;
    c.sharedTools = &shared;
    c.setup(nullptr, colours.set());
    // Held constant, so every pass draws the same in-between curve.
    c.morphPosition = 0.4f;
    c.setLayout(kArea, source.get(), target.get(), 0.0f, 1.0f);
    AM_Context context;
    // The same size as kArea, so the whole layout fits in the context.
    context.resize(1200, 400);
    for (auto _ : state)
    {
        c.draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(MorphModeDraw255)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
} // namespace
