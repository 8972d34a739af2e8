// Cost of the oversampling cascades per base-rate stereo frame, up and down together, as
// the voices use them around their nonlinear stages.
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"
#include "simd/SimdPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Whether the case asks for AVX2 registers (its argument `arg` is not 0). A case asking for them
// on a processor without AVX2 is skipped with an error; it then returns false as well.
static bool wantsAvx2(benchmark::State& state, int arg)
{
    if (state.range(arg) == 0) return false;
    if (Simd::available(Simd::Path::avx2)) return true;
    state.SkipWithError("no AVX2 on this processor");
    return false;
}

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

// Two voices' filters: each call on its own, or both in one loop (the group render's way).
static void BM_OversampleTwoVoices(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const bool together = state.range(1) != 0;
    const bool avx2 = wantsAvx2(state, 2);
    if (state.error_occurred()) return;
    constexpr int kFrames = 64;
    std::vector<float> l(kFrames), r(kFrames), ol(2 * kFrames), orr(2 * kFrames);
    std::vector<float> work[2] = {std::vector<float>(2 * factor * kFrames), std::vector<float>(2 * factor * kFrames)};
    for (int i = 0; i < kFrames; ++i)
    {
        l[i] = std::sin(0.1f * i);
        r[i] = std::cos(0.1f * i);
    }
    OversamplingFilter up[2], down[2];
    for (auto _ : state)
    {
        if (together)
        {
            OversamplingFilter::upsampleTwo(up[0], work[0].data(), l.data(), r.data(), up[1], work[1].data(), r.data(),
                                            l.data(), kFrames, factor, avx2);
            OversamplingFilter::downsampleTwo(down[0], ol.data(), orr.data(), work[0].data(), down[1],
                                              ol.data() + kFrames, orr.data() + kFrames, work[1].data(), kFrames,
                                              factor, avx2);
        }
        else
        {
            up[0].upsample_Interleave(work[0].data(), l.data(), r.data(), kFrames, factor);
            up[1].upsample_Interleave(work[1].data(), r.data(), l.data(), kFrames, factor);
            down[0].downsample_DeInterleave(ol.data(), orr.data(), work[0].data(), kFrames, factor);
            down[1].downsample_DeInterleave(ol.data() + kFrames, orr.data() + kFrames, work[1].data(), kFrames,
                                            factor);
        }
        benchmark::DoNotOptimize(ol.data());
    }
    state.counters["ns_per_voice_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2 * kFrames,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OversampleTwoVoices)
    ->ArgNames({"factor", "together", "avx2"})
    ->Args({2, 0, 0})
    ->Args({4, 0, 0})
    ->Args({8, 0, 0})
    ->Args({2, 1, 0})
    ->Args({4, 1, 0})
    ->Args({8, 1, 0})
    ->Args({2, 1, 1})
    ->Args({4, 1, 1})
    ->Args({8, 1, 1});

// The down-sampling cases: factors 2, 4 and 8, each on SSE2 and on AVX2 registers.
static void factorsOnBothPaths(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"factor", "avx2"});
    for (int avx2 = 0; avx2 < 2; ++avx2)
        for (int factor : {2, 4, 8})
            b->Args({factor, avx2});
}

// One filter's down-sampling alone (an oscillator section's decimator), on SSE2 or AVX2
// registers. The work area is refilled from the same frames before every call.
static void BM_DecimateOne(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const bool avx2 = wantsAvx2(state, 1);
    if (state.error_occurred()) return;
    constexpr int kFrames = 64;
    std::vector<float> frames(2 * factor * kFrames), work(frames.size()), ol(kFrames), orr(kFrames);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = std::sin(0.037f * static_cast<float>(i));
    OversamplingFilter down;
    for (auto _ : state)
    {
        std::copy(frames.begin(), frames.end(), work.begin());
        down.downsample_DeInterleave(ol.data(), orr.data(), work.data(), kFrames, factor, avx2);
        benchmark::DoNotOptimize(ol.data());
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecimateOne)->Apply(factorsOnBothPaths);

// Four voices' mono outputs down-sampled as two pairs in one pass (the filter group's way),
// on SSE2 or AVX2 registers. The work areas are refilled before every call.
static void BM_DecimateMonoPairs(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const bool avx2 = wantsAvx2(state, 1);
    if (state.error_occurred()) return;
    constexpr int kFrames = 64;
    std::vector<float> frames[4], work[4], out[4];
    for (int v = 0; v < 4; ++v)
    {
        frames[v].assign(2 * factor * kFrames, 0.0f);
        for (int k = 0; k < factor * kFrames; ++k)
            frames[v][2 * k] = std::sin((0.031f + 0.01f * static_cast<float>(v)) * static_cast<float>(k));
        work[v] = frames[v];
        out[v].assign(kFrames, 0.0f);
    }
    OversamplingFilter down[4];
    for (auto _ : state)
    {
        for (int v = 0; v < 4; ++v)
            std::copy(frames[v].begin(), frames[v].end(), work[v].begin());
        OversamplingFilter::downsampleMonoPairs(down[0], out[0].data(), work[0].data(), down[1], out[1].data(),
                                                work[1].data(), down[2], out[2].data(), work[2].data(), down[3],
                                                out[3].data(), work[3].data(), kFrames, factor, avx2);
        benchmark::DoNotOptimize(out[0].data());
    }
    state.counters["ns_per_voice_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 4 * kFrames,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecimateMonoPairs)->Apply(factorsOnBothPaths);
