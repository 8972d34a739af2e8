// Cost of the mixer/filter voice's anti-aliased clippers per oversampled sample, with the
// signal inside the linear range, swinging into the bend, and held far beyond it, for the
// two settings the voice uses (level 2 with threshold 0.75 on the mix, level 1 with 0.5 on
// the feedback). "ns_per_sample" is per clipped sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "modules/VariClip.h"

namespace
{
void BM_VariClip(benchmark::State& state)
{
    const float amplitude = static_cast<float>(state.range(0)) * 0.01f;
    const bool feedback = state.range(1) != 0;
    const float level = feedback ? 1.0f : 2.0f;
    const float threshold = feedback ? 0.5f : 0.75f;
    constexpr int kSamples = 256;
    std::vector<float> in(kSamples), out(kSamples);
    for (int i = 0; i < kSamples; ++i)
        in[i] = amplitude * level * std::sin(0.05f * static_cast<float>(i));
    VariClip<ADAA2> clip;
    for (auto _ : state)
    {
        for (int i = 0; i < kSamples; ++i)
            out[i] = clip.scaledClip(in[i], level, threshold);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Peak input as a percentage of the level: 30 stays linear, 100 and 300 bend.
BENCHMARK(BM_VariClip)->ArgNames({"peak", "feedback"})->ArgsProduct({{30, 100, 300}, {0, 1}});
