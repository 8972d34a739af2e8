// Cost of the LFO per voice and output sample, for each waveform and restart mode, with
// the rate and depth modulated from other sources as the voices use it. The LFO writes
// one value per 4 samples; a slice is 64 samples. Besides nanoseconds per voice and
// sample, the counter "core_pct_16v_48k" gives the share of one core that 16 voices take
// at 48 kHz.
#include "DovuvUzuzuzuFrame/AM_Lfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Times one AM_Lfo run for 16 voices, with a stub engine and hand-made memory in place of a
// synthesizer. runLfo fills a process record and a settings block, hands both to the LFO along
// with aligned voice memory, starts each voice with a gate and then calls the returned kernel
// slice by slice. The engine below shares that same record and supplies fixed answers. The two
// registered functions differ only in whether waveform or restart mode comes from the benchmark
// argument.
class BenchEngine : public AM_IAudioObjectEngine
{
public:
    AM_ProcessRecord* getProcessRecord() override { return record; }
    float getSampleRate() override { return 48000.0f; }
    void getModSourcesInUse(const AM_ProcessRecord*, std::uint32_t words[2]) override
    {
        // All 64 bits set, so every modulation source is reported as in use.
        words[0] = words[1] = ~0u;
    }
    std::int32_t findParameterIndex(std::int32_t, std::int32_t) override { return -1; }
    const AM_ParamInfo* getParamInfo(std::int32_t, bool) override { return nullptr; }
    float getParameterValue(std::int32_t, bool) override { return 0.0f; }
    void setParameterValue(std::int32_t, float, bool) override {}
    void reportParameterChange(std::int32_t) override {}
    std::int32_t* getRandomState() override { return random; }

    AM_ProcessRecord* record = nullptr;
    // Fixed seeds, so each run starts from the same random state.
    std::int32_t random[2] = {1234, 5678};
};

constexpr std::int32_t kVoices = 16;
constexpr std::int32_t kSources = 4;

void runLfo(benchmark::State& state, std::int32_t waveform, std::int32_t restartMode)
{
    alignas(16) static AM_ProcessRecord record;
    // The record is static and outlives a run, so it is cleared to keep the last run's pointers
    // and counts out of this one.
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    // 16 values per source (64 samples at one per 4), stored source after source: source s starts
    // at index 16 * s.
    std::vector<float> buffer(16 * kSources);
    std::vector<float> globals(kSources);
    record.sampleRate = 48000.0f;
    record.tempo = 120.0;
    record.modSourceBuffer = buffer.data();
    record.modSourceValues = globals.data();
    record.modSourceValueCount = kSources;
    record.modSourceCount = kSources;
    for (std::int32_t p = 0; p < 16; ++p)
    {
        // Source 2, which modulates the rate, varies along the slice; source 3, which modulates
        // the depth, stays at 0.5.
        buffer[static_cast<std::size_t>(16 * 2 + p)] = std::sin(0.3f * static_cast<float>(p));
        buffer[static_cast<std::size_t>(16 * 3 + p)] = 0.5f;
    }

    BenchEngine engine;
    engine.record = &record;
    AM_Lfo lfo(&engine, "LFO1: LFO1");
    // Rounds the state size up to a multiple of 16, so every voice's state is aligned once the
    // first is: 100 bytes would become 112.
    const std::int32_t stride = (static_cast<std::int32_t>(sizeof(AM_Lfo::VoiceState)) + 15) & ~15;
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(stride * kVoices) + 16);
    // Moves up to the next 16-byte boundary, by 15 bytes at most, which the 16 spare bytes above
    // cover: 0x1008 becomes 0x1010.
    auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(memory.data()) + 15) &
                                                 ~std::uintptr_t{15});
    lfo.stateMemory = base;
    lfo.copyCount = kVoices;
    lfo.copyStride = stride;
    AM_Lfo::Settings settings{};
    settings.syncIndex = 4;
    settings.restartMode = restartMode;
    settings.waveform = waveform;
    settings.phaseOffset = 10.0f;
    settings.delay = 40.0f;
    settings.depthModSource = 3;
    settings.depthModDepth = 50.0f;
    settings.rate = 0.3f;
    settings.freqModSource = 2;
    settings.freqModDepth = 1.0f;
    lfo.parameterBlock = reinterpret_cast<std::uint8_t*>(&settings);
    lfo.firstModSource = 1;
    lfo.memoryAssigned(&record);
    lfo.reset();

    CircuitModule entries[kVoices] = {};
    for (std::int32_t v = 0; v < kVoices; ++v)
    {
        entries[v].state = base + v * stride;
        entries[v].parameters = &settings;
        entries[v].module = &lfo;
        entries[v].voice = static_cast<std::uint8_t>(v);
        // One gate per voice before timing; none is sent inside the loop, so the restart modes are
        // compared while running on.
        std::int32_t voice = v, kind = kGate_Started;
        float velocity = 1.0f, pitch = 60.0f;
        lfo.receiveGateFields(voice, kind, velocity, pitch, &record);
    }
    const AM_ProcessKernel kernel = lfo.getProcessFunction(&record);
    // Four sub-blocks of 16 samples make the slice of 64; subBlockCount advances by the same four
    // after all voices have run.
    std::int32_t first = 0, count = 4;
    for (auto _ : state)
    {
        for (std::int32_t v = 0; v < kVoices; ++v)
            kernel(&first, &count, &entries[v], &record);
        record.subBlockCount += 4;
        benchmark::DoNotOptimize(buffer.data());
    }
    const double samples = static_cast<double>(state.iterations()) * 64.0 * kVoices;
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of work per second of 16-voice audio at 48 kHz, in per cent.
    state.counters["core_pct_16v_48k"] = benchmark::Counter(
        samples / (48000.0 * kVoices) / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LfoWaveform(benchmark::State& state)
{
    runLfo(state, static_cast<std::int32_t>(state.range(0)), AM_Lfo::kRestartGate);
}
void BM_LfoRestartMode(benchmark::State& state)
{
    runLfo(state, AM_Lfo::kSine, static_cast<std::int32_t>(state.range(0)));
}
} // namespace

// DenseRange includes both ends, so this makes eight runs, and the next line four.
BENCHMARK(BM_LfoWaveform)->DenseRange(0, 7)->ArgName("waveform");
BENCHMARK(BM_LfoRestartMode)->DenseRange(0, 3)->ArgName("restart");
