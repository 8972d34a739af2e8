// Cost of the mixer, ring modulator and filter voice per voice and host sample at 44.1 kHz
// (the filters run four times oversampled), for each filter mode and stage count at
// several resonances and ring-modulator drives, with the Newton statistics of the run; and
// the default one-stage LP/HP filter and the two-stage LP+HP filter of 1, 4 and 16 voices
// rendered one by one and as a group (sharing filter cores lane by lane, or solving the
// Newton sections in pairs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "modules/SarvoPro_MixerFilterRingmodVoice.h"
#include "simd/SimdPath.h"

namespace
{

constexpr int kSlice = 64;
constexpr int kSlices = 64;

void BM_MixerFilterVoice(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int stages = static_cast<int>(state.range(1));
    const float res = static_cast<float>(state.range(2));
    const float drive = static_cast<float>(state.range(3));

    // A few seconds of two detuned saws, a sub and noise, rendered once up front.
    std::vector<float> src(4 * kSlice * kSlices);
    double ph[3] = {};
    const double fr[3] = {110.0, 110.0 * 1.0079, 55.0};
    std::uint32_t seed = 1;
    for (int i = 0; i < kSlice * kSlices; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            ph[c] += fr[c] / 44100.0;
            ph[c] -= std::floor(ph[c]);
            src[c * kSlice * kSlices + i] = static_cast<float>(2.0 * ph[c] - 1.0);
        }
        seed = seed * 1664525u + 1013904223u;
        src[3 * kSlice * kSlices + i] = 0.2f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }

    auto voice = std::make_unique<SarvoPro_MixerFilterRingmodVoice>();
    auto p = SarvoPro_MixerFilterRingmod::defaultData();
    p.vcfMode = mode;
    p.stages = stages;
    p.res = res;
    p.ringModDrive = drive;
    p.ringmodGain = -6.0f;
    p.cutoff = 100.0f;
    p.envDepth = 36.0f;
    p.mixSpread = 30.0f;
    float in[4][kSlice], out[kSlice], mod[6 * 16];
    SarvoPro_MixerFilterRingmodSlice io;
    for (int c = 0; c < 4; ++c)
        io.input[c] = in[c];
    io.output = out;
    io.modulation = mod;
    io.numModSources = 6;
    io.envelopeSource[0] = 4;
    io.envelopeSource[1] = 5;
    io.sampleRate = 44100.0f;
    voice->firstRun();

    TravellerSolverEvents::failed.store(0);
    std::int64_t iterations = 0, solves = 0;
    std::int32_t maxIterations = 0;
    int slice = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < kSlice; ++i)
                in[c][i] = src[c * kSlice * kSlices + slice * kSlice + i];
        // A decaying envelope, restarted every 16 slices.
        for (int i = 0; i < 16; ++i)
            mod[5 * 16 + i] = std::exp(-0.05f * static_cast<float>((slice % 16) * 16 + i));
        slice = (slice + 1) % kSlices;
        state.ResumeTiming();

        voice->render(p, 0, 4, io);
        benchmark::DoNotOptimize(out);
        iterations += voice->iterationSum;
        solves += voice->solveCount;
        maxIterations = voice->iterationMax > maxIterations ? voice->iterationMax : maxIterations;
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSlice,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["iter_mean"] =
        solves ? static_cast<double>(iterations) / static_cast<double>(solves) : 0.0;
    state.counters["iter_max"] = maxIterations;
    state.counters["fallbacks"] = TravellerSolverEvents::failed.exchange(0);
    TravellerSolverEvents::rescued.store(0);
}

void modes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mode", "stages", "res", "drive"});
    for (int mode = 0; mode < 3; ++mode)
        for (int stages = 0; stages < 3; ++stages)
            for (int res : {0, 50, 95})
                for (int drive : {0, 100})
                    b->Args({mode, stages, res, drive});
}

// Voices of one filter mode with their own cutoffs and resonances, each voice one
// iteration of the benchmark loop per slice; "ns_per_sample" is per voice and host sample;
// "avx2" (or "registers") 1 lets the shared cores (or the Newton pairs) step on AVX2
// registers where the processor has them; "registers" 2 also lets two pairs of Newton
// sections iterate in one AVX-512 register.
void renderVoiceGroup(benchmark::State& state, int mode, int stages)
{
    const int count = static_cast<int>(state.range(0));
    const bool grouped = state.range(1) != 0;
    const Simd::Path wasAvx2 = Simd::path();
    const Simd::Path path = Simd::choose(static_cast<Simd::Path>(state.range(2)));
    state.counters["avx2_used"] = path >= Simd::Path::avx2 ? 1 : 0;
    state.counters["avx512_used"] = path == Simd::Path::avx512 ? 1 : 0;
    using Voice = SarvoPro_MixerFilterRingmodVoice;
    std::vector<std::unique_ptr<Voice>> voices;
    std::vector<SarvoPro_MixerFilterRingmod::Data> params(count, SarvoPro_MixerFilterRingmod::defaultData());
    std::vector<std::vector<float>> buffers(count, std::vector<float>(5 * kSlice + 6 * 16, 0.0f));
    std::vector<SarvoPro_MixerFilterRingmodSlice> io(count);
    std::vector<Voice*> voicePtrs;
    std::vector<const SarvoPro_MixerFilterRingmod::Data*> paramPtrs;
    std::vector<const SarvoPro_MixerFilterRingmodSlice*> ioPtrs;
    for (int v = 0; v < count; ++v)
    {
        voices.push_back(std::make_unique<Voice>());
        voices.back()->firstRun();
        params[v].cutoff = 60.0f + 3.0f * static_cast<float>(v);
        params[v].res = static_cast<float>((13 * v) % 90);
        params[v].envDepth = 36.0f;
        params[v].vcfMode = mode;
        params[v].stages = stages;
        float* b = buffers[v].data();
        for (int c = 0; c < 4; ++c)
            io[v].input[c] = b + c * kSlice;
        io[v].output = b + 4 * kSlice;
        io[v].modulation = b + 5 * kSlice;
        io[v].numModSources = 6;
        io[v].envelopeSource[0] = 4;
        io[v].envelopeSource[1] = 5;
        io[v].sampleRate = 48000.0f;
        double ph = 0.0;
        const double f = 55.0 * std::pow(2.0, v / 12.0);
        for (int i = 0; i < kSlice; ++i, ph += f / 48000.0)
            b[i] = b[kSlice + i] = static_cast<float>(2.0 * (ph - std::floor(ph)) - 1.0);
        for (int i = 0; i < 16; ++i)
            b[5 * kSlice + 5 * 16 + i] = 0.5f;
        voicePtrs.push_back(voices.back().get());
        paramPtrs.push_back(&params[v]);
        ioPtrs.push_back(&io[v]);
    }
    for (auto _ : state)
    {
        if (grouped)
            Voice::renderGroup(voicePtrs.data(), paramPtrs.data(), ioPtrs.data(), count, 0, 4);
        else
            for (int v = 0; v < count; ++v)
                voices[v]->render(params[v], 0, 4, io[v]);
        benchmark::DoNotOptimize(buffers[0].data());
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSlice * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Simd::choose(wasAvx2);
}

// The default one-stage LP/HP filter.
void BM_MixerFilterVoiceGroup(benchmark::State& state)
{
    renderVoiceGroup(state, 0, 0);
}

// The LP+HP mode with two stages (four single-precision Newton sections per voice), whose
// voices are solved in pairs when rendered as a group.
void BM_NewtonVoiceGroup(benchmark::State& state)
{
    renderVoiceGroup(state, 2, 1);
}

} // namespace

BENCHMARK(BM_MixerFilterVoiceGroup)
    ->ArgNames({"voices", "grouped", "avx2"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewtonVoiceGroup)
    ->ArgNames({"voices", "grouped", "registers"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}, {2, 1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixerFilterVoice)->Apply(modes)->Unit(benchmark::kMicrosecond);
