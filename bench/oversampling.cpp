// Cost of the oversampling cascades per base-rate stereo frame, up and down together, as
// the voices use them around their nonlinear stages.
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

static void BM_OversampleRoundTrip(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    constexpr int kFrames = 64;
    std::vector<float> l(kFrames), r(kFrames), ol(kFrames), orr(kFrames), work(2 * factor * kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        l[i] = std::sin(0.1f * i);
        r[i] = std::cos(0.1f * i);
    }
    OversamplingFilter up, down;
    for (auto _ : state)
    {
        up.upsample_Interleave(work.data(), l.data(), r.data(), kFrames, factor);
        down.downsample_DeInterleave(ol.data(), orr.data(), work.data(), kFrames, factor);
        benchmark::DoNotOptimize(ol.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OversampleRoundTrip)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
