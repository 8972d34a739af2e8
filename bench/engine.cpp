// Cost of the whole product engine: 1, 8 and 16 held notes rendered at 48 kHz in host
// blocks of 512, of the default preset, of the heavy voice (the LP+HP Newton filter with two
// stages, filter FM, oscillator FM, noise, ring modulator, LFO 1 on the cutoff and LFO 2 on
// the pitch), and of the heavy voice with chorus, delay and reverb on. Counters:
// "per_voice_sample", the time per voice and output sample; "core_pct_48k", the share of
// one core; "sounding", the voices the note counter sees. The build targets plain x86-64
// (SSE2); "registers" 1 lets the filter cores step on AVX2 registers where the processor
// has them, 2 also lets the section network's two pairs iterate in one AVX-512 register
// (the counters "avx2_used" and "avx512_used" say whether they did), 0 keeps every path on
// SSE2. The effects alone are measured in effects.cpp.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/SarvoPro_AudioMan.h"
#include "modules/SvfCore.h"
#include "modules/simd/SimdPath.h"

namespace
{
constexpr std::int32_t kBlock = 512;
constexpr double kRate = 48000.0;

enum Preset
{
    kDefault,
    kHeavy,
    kHeavyWithEffects
};

void set(SarvoPro_AudioMan& engine, const char* module, const char* parameter, float value)
{
    if (const AM_ParamInfo* info = engine.findParameter(module, parameter))
        engine.setParameterValue(info->ParamID, value, false);
}

void render(benchmark::State& state)
{
    const auto voices = static_cast<std::int32_t>(state.range(0));
    const auto preset = static_cast<Preset>(state.range(1));
    const Simd::Path wasAvx2 = Simd::path();
    const Simd::Path path = Simd::choose(static_cast<Simd::Path>(state.range(2)));
    const bool avx2 = path >= Simd::Path::avx2;
    const bool avx512 = path == Simd::Path::avx512;
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        AM_ProcessRecord* pr = engine.getProcessRecord();
        pr->sampleRate = static_cast<float>(kRate);
        engine.resetRenderBuffers();
        std::vector<float> left(kBlock), right(kBlock);
        pr->outputs[0] = left.data();
        pr->outputs[1] = right.data();
        pr->numSamples = kBlock;

        set(engine, "VCC", "Voices", 7.0f);  // the last entry of the voice-count list: 16
        set(engine, "VCC", "Voicing", 1.0f); // one voice per note
        if (preset != kDefault)
        {
            set(engine, "VCF", "VCFMode", 2.0f);
            set(engine, "VCF", "Stages", 1.0f);
            set(engine, "VCF", "Res", 60.0f);
            set(engine, "VCF", "FFMDpt", 40.0f);
            set(engine, "VCF", "FM1src", 15.0f); // LFO 1
            set(engine, "VCF", "FM1", 12.0f);
            set(engine, "VCO", "TMSrc1", 16.0f); // LFO 2
            set(engine, "VCO", "TMDpt1", 0.5f);
            set(engine, "VCO", "XMMode", 1.0f);
            set(engine, "VCO", "XMDpt", 30.0f);
            set(engine, "Mix", "osc2", -6.0f);
            set(engine, "Mix", "oscSub", -6.0f);
            set(engine, "Mix", "Noise", -12.0f);
            set(engine, "Mix", "Ringm", -6.0f);
        }
        if (preset == kHeavyWithEffects)
            for (const char* effect : {"#Chrs", "#Dly", "#Rev"})
                set(engine, "main", effect, 1.0f);
        for (std::int32_t v = 0; v < voices; ++v)
            engine.queueMidiEvent(AMET_Note, 0, static_cast<float>(40 + 3 * v), 100.0f, 0);
        for (int b = 0; b < 20; ++b) // past the attack and the parameter ramps
            engine.render();

        for (auto _ : state)
        {
            engine.render();
            benchmark::DoNotOptimize(left.data());
        }
        AM_MultiChannelMIDI_NoteCount* sink = engine.getEventSink();
        state.counters["sounding"] = sink ? sink->countSoundingNotes(-1, -1) : -1;
        state.counters["avx2_used"] = avx2 ? 1 : 0;
        state.counters["avx512_used"] = avx512 ? 1 : 0;
        const double blocks = static_cast<double>(state.iterations());
        state.counters["per_voice_sample"] = benchmark::Counter(
            blocks * kBlock * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["core_pct_48k"] = benchmark::Counter(
            blocks * kBlock / kRate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
    Simd::choose(wasAvx2);
}
} // namespace

BENCHMARK(render)
    ->ArgNames({"voices", "preset", "registers"})
    ->ArgsProduct({{1, 8, 16}, {kDefault, kHeavy, kHeavyWithEffects}, {2, 1, 0}})
    ->Unit(benchmark::kMicrosecond);
