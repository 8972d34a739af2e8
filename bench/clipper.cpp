// Cost of the mixer/filter voice's anti-aliased clippers per oversampled sample, with the
// signal inside the linear range, swinging into the bend, and held far beyond it, for the
// two settings the voice uses (level 2 with threshold 0.75 on the mix, level 1 with 0.5 on
// the feedback). "ns_per_sample" is per clipped sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "modules/ClipLanes.h"
#include "modules/SvfCore.h"
#include "modules/VariClip.h"
#include "simd/SimdPath.h"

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

// The same clippers stepped side by side in register lanes, as a group of voices runs them:
// "lanes" clippers, alternately the mix and the feedback setting; "avx2" 1 allows the AVX
// registers, 0 keeps SSE2. "bending" 100 has every lane bend together most of the time; 20
// gives each lane its own phase and a peak just past its threshold, so about one sample in
// five bends, at different times in different lanes (as a chord's voices do).
// "ahead" 1 steps sample by sample; 16 gives stepAhead sixteen samples at a time, as a
// shared-core group's mix does. "ns_per_sample" is per clipped sample of one lane.
void BM_ClipLanes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    state.counters["avx2_used"] = Simd::chooseWide(state.range(1) != 0) ? 1.0 : 0.0;
    const bool together = state.range(2) == 100;
    const int ahead = static_cast<int>(state.range(3));
    constexpr int kSamples = 256;
    std::vector<VariClip<ADAA2>> clips(count);
    ClipLanes lanes;
    for (int l = 0; l < count; ++l)
        lanes.add(clips[l], l % 2 ? 1.0f : 2.0f, l % 2 ? 0.5f : 0.75f);
    // A sine of peak A is past the threshold for 1 - 2/pi asin(t/A) of the time: 1/5 at
    // A = 1.0515 t, with t the input level where the bend starts, c level / (1 + c).
    std::vector<float> in(static_cast<std::size_t>(kSamples) * static_cast<std::size_t>(count));
    for (int i = 0; i < kSamples; ++i)
        for (int l = 0; l < count; ++l)
        {
            const float t = static_cast<float>(i);
            const float bendsAt = l % 2 ? 0.5f / 1.5f : 1.5f / 1.75f;
            in[static_cast<std::size_t>(i * count + l)] =
                together ? 2.0f * std::sin(0.05f * t) * (1.0f + 0.01f * static_cast<float>(l))
                         : 1.0515f * bendsAt * std::sin(0.049f * t + 0.9f * static_cast<float>(l));
        }
    float sum = 0.0f;
    std::vector<float> out(in.size());
    for (auto _ : state)
    {
        if (ahead > 1)
            for (int i = 0; i < kSamples; i += ahead)
            {
                const std::size_t at = static_cast<std::size_t>(i * count);
                lanes.stepAhead(in.data() + at, out.data() + at, count, ahead);
                sum += out[at];
            }
        else
            for (int i = 0; i < kSamples; ++i)
            {
                for (int l = 0; l < count; ++l)
                    lanes.setInput(l, in[static_cast<std::size_t>(i * count + l)]);
                lanes.step();
                sum += lanes.output(0);
            }
        benchmark::DoNotOptimize(sum);
    }
    Simd::chooseWide(true);
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples * count,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Peak input as a percentage of the level: 30 stays linear, 100 and 300 bend.
BENCHMARK(BM_VariClip)->ArgNames({"peak", "feedback"})->ArgsProduct({{30, 100, 300}, {0, 1}});
BENCHMARK(BM_ClipLanes)
    ->ArgNames({"lanes", "avx2", "bending", "ahead"})
    ->ArgsProduct({{2, 8, 16}, {1, 0}, {100, 20}, {1, 16}});
