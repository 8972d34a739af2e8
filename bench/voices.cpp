// Cost of the voice manager under note storms that keep more keys down than there are
// voices, so nearly every note-on steals: four note-ons and four note-offs per 64-sample
// slice, with the per-voice source rendering of every sounding voice. Modules are not
// run, so this is the voice circuit's own share. Counters: nanoseconds per slice and
// "core_pct_48k", the share of one core at 48 kHz (750 slices per second).
#include "DovuvUzuzuzuFrame/AM_VoiceCircuitCore.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// A released voice ends once its gate has faded, as the amplifier would end it.
class StormCircuit : public AM_VoiceCircuitCore
{
protected:
    bool runVoiceModules(voiceData& v, std::int32_t, std::int32_t, bool idleRender) override
    {
        return !idleRender && v.state == released && v.gateLevel == 0.0f;
    }
};

void storm(benchmark::State& state)
{
    const auto voices = static_cast<std::int32_t>(state.range(0));
    const bool continuous = state.range(1) != 0;
    StormCircuit circuit;
    circuit.setSampleRate(48000.0f, 512);
    circuit.parameters().continuousEnv = continuous ? 1 : 0;
    circuit.setVoiceConfiguration(voices == 16 ? 7 : 5, 1, 0, 0);
    std::uint32_t seed = 12345;
    auto nextKey = [&]
    {
        seed = seed * 1664525u + 1013904223u;
        return 36 + static_cast<std::int32_t>((seed >> 16) % 48);
    };
    std::int32_t held[64] = {};
    std::int32_t head = 0;
    for (std::int32_t i = 0; i < 64; ++i)
        held[i] = -1;
    std::int64_t slices = 0;
    for (auto _ : state)
    {
        for (std::int32_t n = 0; n < 4; ++n)
        {
            // Keys stay down for 24 notes: about three times the polyphony.
            const std::int32_t slot = head % 24;
            if (held[slot] >= 0)
                circuit.processEvent(AMET_Note, 0, static_cast<float>(held[slot]), 0.0f, 16 * n, -1);
            held[slot] = nextKey();
            circuit.processEvent(AMET_Note, 0, static_cast<float>(held[slot]), 100.0f, 16 * n, -1);
            ++head;
        }
        circuit.processVoices(0, 4);
        benchmark::DoNotOptimize(circuit.sourceRow(AM_VoiceCircuitCore::kSrcGate));
        ++slices;
    }
    state.SetItemsProcessed(slices);
    state.counters["ns_per_slice"] = benchmark::Counter(
        static_cast<double>(slices) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_pct_48k"] =
        benchmark::Counter(static_cast<double>(slices) / 750.0 / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(storm)->ArgsProduct({{8, 16}, {0, 1}})->ArgNames({"voices", "continuous"});
