// Spline tool steps as the editor runs them on a 255-point curve (restore the press copy,
// the tool's drag calls, clean-up), the exponential form's drag step and release, and the
// magnitudes of an 8192-value half-split spectrum.
#include "AM_View/Controls/curves/spline/UNO_ToolClasses.h"
#include "DovuvUzuzuzuFrame/AM_SpectrumHelpers.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<UnoSpline::Array> wave255(int selectEvery)
{
    auto c = std::make_unique<UnoSpline::Array>();
    for (int i = 0; i < 255; ++i)
    {
        UnoSpline::Point p;
        p.x = static_cast<float>(i) / 254.0f;
        p.y = 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.31f);
        if (selectEvery > 0 && i % selectEvery == 1) p.flags |= UnoSpline::Flag::Selected;
        c->insertPoint(p, -1);
    }
    c->markSelectedSegments();
    return c;
}

// One drag step: the curve back to its press state, the tool's two drag calls, clean-up.
void step(Abstract_UNO_Edit& tool, UnoSpline::Array& curve, const UnoSpline::Array& atPress, UNO_ToolPoint p,
          float dx, float dy)
{
    curve = atPress;
    tool.mouseDrag(p);
    tool.dragDelta(dx, dy);
    curve.cleanUp();
}

void PointToolStep255(benchmark::State& state)
{
    auto c = wave255(3);
    const UnoSpline::Array atPress = *c;
    UNO_Point_Tool tool;
    tool.curve = c.get();
    tool.setPointIndex(1);
    tool.mouseDown({c->points[1].x, c->points[1].y});
    float d = 0.0f;
    for (auto _ : state)
    {
        d = d > 0.01f ? -0.01f : d + 0.0007f;
        step(tool, *c, atPress, {c->points[1].x + d, c->points[1].y + d}, d, d);
        benchmark::DoNotOptimize(c->points[1].y);
    }
}
BENCHMARK(PointToolStep255)->Unit(benchmark::kMicrosecond);

void PaintStep255(benchmark::State& state)
{
    auto c = wave255(0);
    const UnoSpline::Array atPress = *c;
    UNO_Paint_Tool tool;
    tool.curve = c.get();
    tool.mouseDown({0.2f, 0.5f});
    // A stroke of 60 steps across a fifth of the curve, then started again.
    int k = 0;
    for (auto _ : state)
    {
        if (k == 60)
        {
            k = 0;
            tool.mouseDown({0.2f, 0.5f});
        }
        ++k;
        const float x = 0.2f + 0.2f * static_cast<float>(k) / 60.0f;
        step(tool, *c, atPress, {x, 0.5f + 0.3f * std::sin(x * 40.0f)}, 0.0f, 0.0f);
        benchmark::DoNotOptimize(c->pointCount);
    }
}
BENCHMARK(PaintStep255)->Unit(benchmark::kMicrosecond);

// A selected run of 9 points inside the 255; the press (with the tool's one-off reference
// knots) lies outside the measure.
struct ExpoFormSetUp
{
    std::unique_ptr<UnoSpline::Array> curve = wave255(0);
    UnoSpline::Array atPress;
    UNO_ExpoFormTool tool;
    ExpoFormSetUp()
    {
        for (int i = 100; i <= 108; ++i)
            curve->points[i].flags |= UnoSpline::Flag::Selected;
        atPress = *curve;
        tool.curve = curve.get();
        tool.setSegment(100, 101, 0.5f);
        tool.mouseDown({curve->points[104].x, 0.5f});
    }
    UNO_ToolPoint pointer(float m, float u) const
    {
        return {tool.runRect.x + m * tool.runRect.width, tool.runRect.y + u * tool.runRect.height};
    }
};

void ExpoFormStep(benchmark::State& state)
{
    ExpoFormSetUp s;
    float u = 0.2f;
    for (auto _ : state)
    {
        u = u > 0.8f ? 0.2f : u + 0.01f;
        step(s.tool, *s.curve, s.atPress, s.pointer(0.4f, u), 0.0f, 0.0f);
        benchmark::DoNotOptimize(s.curve->points[104].y);
    }
}
BENCHMARK(ExpoFormStep)->Unit(benchmark::kMicrosecond);

void ExpoFormRelease(benchmark::State& state)
{
    ExpoFormSetUp s;
    float u = 0.2f;
    for (auto _ : state)
    {
        u = u > 0.8f ? 0.2f : u + 0.01f;
        *s.curve = s.atPress;
        s.tool.mouseUp(s.pointer(0.4f, u));
        s.curve->cleanUp();
        benchmark::DoNotOptimize(s.curve->points[104].y);
    }
}
BENCHMARK(ExpoFormRelease)->Unit(benchmark::kMillisecond);

void MagnitudeSpectrum8192(benchmark::State& state)
{
    std::vector<float> buffer(8192);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = std::sin(static_cast<float>(i) * 0.01f);
    for (auto _ : state)
    {
        magnitudeSpectrum(buffer.data(), 8192);
        benchmark::DoNotOptimize(buffer[100]);
    }
}
BENCHMARK(MagnitudeSpectrum8192)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
