// The curve record's whole-curve operations on a full curve of 255 points, as the spline
// editor runs them after each edit: the repair, pasting a run of 32 points over 51 into the middle,
// and a drag step of a selection of every fourth point in each move mode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "DovuvUzuzuzuFrame/UnoSpline.h"

namespace
{
// 255 points of a wave between 0 and 1, every fourth one selected.
std::unique_ptr<UnoSpline::Array> fullCurve()
{
    auto curve = std::make_unique<UnoSpline::Array>();
    for (int i = 0; i < UnoSpline::Array::kMaxInsertable; ++i)
    {
        UnoSpline::Point p;
        p.x = static_cast<float>(i) / 254.0f;
        p.y = 0.5f + 0.4f * std::sin(0.3f * static_cast<float>(i));
        if (i % 4 == 1) p.flags = UnoSpline::Flag::Selected;
        curve->insertPoint(p, -1);
    }
    return curve;
}

void cleanUp(benchmark::State& state)
{
    const auto curve = fullCurve();
    auto work = std::make_unique<UnoSpline::Array>();
    for (auto _ : state)
    {
        *work = *curve;
        benchmark::DoNotOptimize(work->cleanUp());
    }
    state.SetItemsProcessed(state.iterations() * curve->pointCount);
}

void insertCurvePoints(benchmark::State& state)
{
    const auto curve = fullCurve();
    auto piece = std::make_unique<UnoSpline::Array>();
    for (int i = 0; i < 32; ++i)
    {
        UnoSpline::Point p;
        p.x = 0.3f + 0.2f * static_cast<float>(i) / 31.0f;
        p.y = static_cast<float>(i % 2);
        piece->insertPoint(p, -1);
    }
    auto work = std::make_unique<UnoSpline::Array>();
    auto source = std::make_unique<UnoSpline::Array>();
    for (auto _ : state)
    {
        *work = *curve;
        *source = *piece;
        benchmark::DoNotOptimize(work->insertCurvePoints(*source, state.range(0) != 0));
    }
    state.SetItemsProcessed(state.iterations() * curve->pointCount);
}

void moveSelection(benchmark::State& state)
{
    const auto curve = fullCurve();
    auto work = std::make_unique<UnoSpline::Array>();
    const auto mode = static_cast<UnoSpline::MoveMode>(state.range(0));
    *work = *curve;
    float step = 0.001f;
    for (auto _ : state)
    {
        // Back and forth, so the selection stays where a drag would keep it.
        benchmark::DoNotOptimize(work->moveSelection(step, -step, mode));
        step = -step;
    }
    state.SetItemsProcessed(state.iterations() * curve->pointCount);
}
} // namespace

BENCHMARK(cleanUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(insertCurvePoints)->ArgName("keepEnds")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(moveSelection)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
