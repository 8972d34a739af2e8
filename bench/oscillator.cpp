// Cost of the oscillator section per voice and engine sample at 48 kHz: one voice renders
// oscillator 1, oscillator 2 and the sub-oscillator (all three on the same waveform) in
// 64-sample slices, for each waveform, with hard sync of oscillator 2 (also to an oscillator
// 1 nobody hears, and with its amount moving in every slice) and with FM (which runs
// oscillators 1 and 2 four times oversampled). A single oscillator core is measured beside
// it. The counter "per_sample" is the time per voice (or oscillator) per sample.
#include <benchmark/benchmark.h>

#include <memory>

#include "modules/SarvoPro_OscBlep.h"
#include "modules/SarvoPro_OscSection_Voice.h"

namespace
{

constexpr float kRate = 48000.0f;
constexpr int kSlice = 64;

enum Variant
{
    kPlain,
    kSync,
    kFm,
    kSyncToMuted, // hard sync to an oscillator 1 that is not heard
    kSyncMoving   // hard sync, its amount moving in every slice
};

const char* kWaveNames[5] = {"", "sine", "triangle", "saw", "square"};

void BM_OscSectionVoice(benchmark::State& state)
{
    const float wave = static_cast<float>(state.range(0));
    const auto variant = static_cast<Variant>(state.range(1));

    auto voice = std::make_unique<SarvoPro_OscSection_Voice>();
    voice->attach(nullptr);
    auto p = SarvoPro_OscSection::defaultData();
    p.Wave1 = p.Wave2 = p.subWav = wave;
    p.Tune2 = 7.02f;
    if (variant == kSync || variant == kSyncToMuted || variant == kSyncMoving)
    {
        p.syncMd = SarvoPro_OscBlep::kSyncNudge;
        p.Sync = 100.0f;
    }
    if (variant == kFm)
    {
        p.XMMode = SarvoPro_OscSection::kXModFM;
        p.XMDpt = 50.0f;
    }

    // Rows: 0 none, 1 key follow (a note around 220 Hz), 2 key follow 2, 3 stack voice, 4 LFO.
    float rows[5][16] = {};
    for (int s = 0; s < 16; ++s)
    {
        rows[1][s] = rows[2][s] = (57.0f - 64.0f) / 64.0f;
        rows[4][s] = 0.1f * static_cast<float>(s % 8) / 8.0f;
    }
    float out[3][kSlice] = {};
    SarvoPro_OscSection::Slice io;
    io.modulation = &rows[0][0];
    io.numModSources = 5;
    for (int k = 0; k < SarvoPro_OscSection::kNumSources; ++k)
        io.source[k] = k + 1;
    for (int c = 0; c < 3; ++c)
        io.output[c] = out[c];
    io.sampleRate = kRate;
    if (variant == kSyncToMuted) io.unheard = 1;
    p.VibDpt = 20.0f;

    voice->render(p, 0, 4, io);
    bool up = false;
    for (auto _ : state)
    {
        if (variant == kSyncMoving) p.Sync = (up = !up) ? 80.0f : 20.0f;
        voice->render(p, 0, 4, io);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSlice,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(kWaveNames[static_cast<int>(wave)]) +
                   (variant == kSync          ? " + sync"
                    : variant == kFm          ? " + FM (4x)"
                    : variant == kSyncToMuted ? " + sync to a muted osc 1"
                    : variant == kSyncMoving  ? " + sync, moving"
                                              : ""));
}

void BM_OscBlepCore(benchmark::State& state)
{
    const int wave = static_cast<int>(state.range(0));
    SarvoPro_OscBlep o;
    float* levels[5] = {nullptr, &o.sine.level, &o.triangle.level, &o.saw.level, &o.pulse.level};
    *levels[wave] = 1.0f;
    o.reset(false);
    const float inc = 220.0f / kRate;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kSlice; ++i)
            sum += o.process(inc);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSlice,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(kWaveNames[wave]);
}

} // namespace

BENCHMARK(BM_OscSectionVoice)->ArgsProduct({{1, 2, 3, 4}, {kPlain, kSync, kFm, kSyncToMuted, kSyncMoving}});
BENCHMARK(BM_OscBlepCore)->DenseRange(1, 4);
