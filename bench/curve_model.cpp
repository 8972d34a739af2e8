// The curve record's whole-curve operations on a full curve of 255 points, as the spline
// editor runs them after each edit: the repair, pasting a run of 32 points over 51 into the
// middle, and a drag step of a selection of every fourth point in each move mode. The
// editor's commands: the crossings of two envelopes 128 long, simplifying 255 points. The
// morphs: matching two curves of 255 points by each kind, and rendering 256 positions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "DovuvUzuzuzuFrame/UnoSplineMorph.h"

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
void findCurveCrossings(benchmark::State& state)
{
    // Two envelopes over 0 .. 128 that cross between every two of their points.
    auto a = std::make_unique<UnoSpline::Array>();
    auto b = std::make_unique<UnoSpline::Array>();
    for (int i = 0; i <= 128; i += 2)
    {
        UnoSpline::Point p;
        p.x = static_cast<float>(i);
        p.y = static_cast<float>((i / 2) % 2);
        a->insertPoint(p, -1);
        p.y = 1.0f - p.y;
        b->insertPoint(p, -1);
    }
    std::size_t found = 0;
    for (auto _ : state)
        found = UnoSpline::findCurveCrossings(*a, *b, false).size();
    state.counters["crossings"] = static_cast<double>(found);
}

void simplify(benchmark::State& state)
{
    const auto curve = fullCurve();
    auto work = std::make_unique<UnoSpline::Array>();
    std::int32_t removed = 0;
    for (auto _ : state)
    {
        *work = *curve;
        for (int i = 0; i < work->pointCount; ++i)
            work->points[i].flags |= UnoSpline::Flag::Selected;
        removed = work->simplify(0.01f, false);
    }
    state.counters["removed"] = removed;
}

// Two full curves of different shape, matched by the kind under test.
void morphs(benchmark::State& state, bool render)
{
    auto source = fullCurve();
    auto target = fullCurve();
    for (int i = 0; i < target->pointCount; ++i)
        target->points[i].y = 1.0f - target->points[i].y * target->points[i].x;
    source->morphType = static_cast<std::int32_t>(state.range(0));
    auto set = std::make_unique<UnoSpline::MorphSet>();
    auto out = std::make_unique<UnoSpline::Array>();
    set->prepare(*source, *target);
    for (auto _ : state)
    {
        if (!render)
        {
            set->current()->buildMatches();
            continue;
        }
        for (int k = 0; k < 256; ++k)
            set->current()->morphShaped(static_cast<float>(k) / 255.0f, *out);
    }
    state.counters["matches"] = set->morphData().matchCount;
}

void matchCurves(benchmark::State& state)
{
    morphs(state, false);
}

void render256Positions(benchmark::State& state)
{
    morphs(state, true);
}
} // namespace

BENCHMARK(cleanUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(insertCurvePoints)->ArgName("keepEnds")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(moveSelection)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(findCurveCrossings)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(simplify)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(matchCurves)->ArgName("kind")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(render256Positions)->ArgName("kind")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
