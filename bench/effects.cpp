// Cost of the effect chain at 48 kHz in full 64-sample slices: each effect alone and the
// chain chorus -> delay -> plate reverb as the main circuit runs it, plus one noise voice.
// "percent_core" is the share of one core that real-time rendering at 48 kHz takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "modules/Lumen_Chorus.h"
#include "modules/SarvoPro_Lumen_Plate.h"
#include "modules/SarvoPro_NoiseImpl.h"
#include "modules/SarvoPro_Tessel_Delay.h"

namespace
{
constexpr float kRate = 48000.0f;
// Buffer sizes and the audio time behind percent_core both use this, so the percentages hold only
// while each call processes exactly this many samples.
constexpr int kSlice = 64;

// One effect laid out as engage lays it out, with its default parameters.
template <class Module>
struct Effect
{
    Effect()
    {
        auto m = std::make_unique<Module>(nullptr, "FX: Effect");
        // Aligning the start skips at most 15 bytes, which the 32 extra bytes cover, as do the 64
        // for the parameters.
        state.assign(static_cast<std::size_t>(m->computeStateTotal() + 32), 0);
        params.assign(static_cast<std::size_t>(m->computeParameterTotal() + 64), 0);
        std::uint8_t* s = align(state.data());
        std::uint8_t* p = align(params.data());
        // The module works in memory owned by the two vectors, so they must not be resized
        // afterwards.
        m->assignMemory(&s, &p, nullptr);
        module = std::move(m);
        for (std::int32_t i = 0; i < module->numParameters; ++i)
        {
            const AM_ParamInfo* info = module->getLocalParameterInfo(i);
            void* cell = module->getParameterPointer(i);
            if (!info || !cell) continue;
            // Cells are untyped, so the store has to match the kind: the bits of 1.0f read as an
            // integer would be 1065353216.
            if (info->kind == kParamKind_Int)
                *static_cast<std::int32_t*>(cell) = static_cast<std::int32_t>(info->defaultValue);
            else
                *static_cast<float*>(cell) = info->defaultValue;
            // The cell is written before the notification, so the module finds the new value
            // already in its block.
            AM_ParameterUpdate change{i, info->defaultValue, 0.0f};
            module->parameterChanged(change);
        }
        module->reset();
    }
    // Destroys the module before the buffers it works in. Declaring a destructor also suppresses
    // the implicit move, so an Effect stays where it was built.
    ~Effect() { module.reset(); }
    static std::uint8_t* align(std::uint8_t* p)
    {
        // Rounds up to a 16-byte boundary: an address ending in 5 moves by 11, and the outer
        // remainder turns 16 into 0 for one already aligned.
        return p + ((16 - reinterpret_cast<std::uintptr_t>(p) % 16) % 16);
    }
    typename Module::State& instance() { return *module->stateAt(0); }
    // Writes through this reference change the parameters directly, without a parameterChanged
    // call.
    typename Module::Parameters& block()
    {
        return *reinterpret_cast<typename Module::Parameters*>(module->parameterBlock);
    }

    std::vector<std::uint8_t> state;
    std::vector<std::uint8_t> params;
    std::unique_ptr<Module> module;
};

struct Signal
{
    float l[kSlice], r[kSlice];
    std::uint32_t seed = 1;
    SarvoPro_EffectSlice io;
    // Input and output share the same arrays, so effects run in place and overwrite their input.
    // The pointers refer to this object's own members, so a copy would still point at the
    // original's buffers.
    Signal()
    {
        io.sampleRate = kRate;
        io.inverseRate = 1.0f / kRate;
        io.inL = io.outL = l;
        io.inR = io.outR = r;
    }
    void refill()
    {
        for (int i = 0; i < kSlice; ++i)
        {
            // The generator wraps modulo 2^32. Its upper 24 bits fit a float exactly and scale to
            // -0.5 up to just below 0.5: seed 1 becomes 1015568748, giving about -0.2635 on the
            // left and +0.2635 on the right.
            seed = seed * 1664525u + 1013904223u;
            l[i] = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
            r[i] = -l[i];
        }
    }
};

void report(benchmark::State& state)
{
    // Seconds spent per second of audio, in per cent.
    const double audioSeconds = static_cast<double>(state.iterations()) * kSlice / kRate;
    // The inverted rate is time divided by audioSeconds / 100. For example, 750 slices are 48000
    // samples, one second of audio; if they take 0.01 s, the result is 1 per cent.
    state.counters["percent_core"] =
        benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Chorus(benchmark::State& state)
{
    Effect<Lumen_Chorus> chorus;
    chorus.block().type = static_cast<std::int32_t>(state.range(0));
    Signal sig;
    const auto type = static_cast<Lumen_Chorus::Type>(state.range(0));
    for (auto _ : state)
    {
        // New input is needed each pass because the last one left the effect's output in the
        // buffers; its small cost is part of the timing.
        sig.refill();
        Lumen_Chorus::processSlice(type, chorus.instance(), chorus.block(), 4, sig.io);
        benchmark::DoNotOptimize(sig.l);
    }
    report(state);
}
BENCHMARK(BM_Chorus)->Arg(Lumen_Chorus::kClassic)->Arg(Lumen_Chorus::kDramatic)->Arg(Lumen_Chorus::kEnsemble);

void BM_Delay(benchmark::State& state)
{
    Effect<SarvoPro_Tessel_Delay> delay;
    // Set after the constructor has applied the defaults, which would otherwise overwrite it.
    delay.block().diffuse = static_cast<float>(state.range(0));
    Signal sig;
    for (auto _ : state)
    {
        sig.refill();
        Tessel_Delay::processSlice(*delay.module, delay.instance(), delay.block(), 4, sig.io);
        benchmark::DoNotOptimize(sig.l);
    }
    report(state);
}
BENCHMARK(BM_Delay)->Arg(0)->Arg(100);

void BM_PlateReverb(benchmark::State& state)
{
    Effect<SarvoPro_Lumen_Plate> reverb;
    Signal sig;
    for (auto _ : state)
    {
        sig.refill();
        // Run before every slice, so its cost counts towards the reverb's figure.
        SarvoPro_Lumen_Plate::applyMix(reverb.block());
        Lumen_Plate::processSlice(reverb.instance(), reverb.block(), 4, sig.io);
        benchmark::DoNotOptimize(sig.l);
    }
    report(state);
}
BENCHMARK(BM_PlateReverb);

void BM_EffectChain(benchmark::State& state)
{
    Effect<Lumen_Chorus> chorus;
    Effect<SarvoPro_Tessel_Delay> delay;
    Effect<SarvoPro_Lumen_Plate> reverb;
    Signal sig;
    for (auto _ : state)
    {
        sig.refill();
        // All three effects share sig.io, so each one processes what the previous one left in the
        // buffers; the order of the calls is the order of the chain.
        Lumen_Chorus::processSlice(Lumen_Chorus::kClassic, chorus.instance(), chorus.block(), 4, sig.io);
        Tessel_Delay::processSlice(*delay.module, delay.instance(), delay.block(), 4, sig.io);
        SarvoPro_Lumen_Plate::applyMix(reverb.block());
        Lumen_Plate::processSlice(reverb.instance(), reverb.block(), 4, sig.io);
        benchmark::DoNotOptimize(sig.l);
    }
    report(state);
}
BENCHMARK(BM_EffectChain);

// One noise voice at a Mix between two colours (two colours running) and at 96 kHz (the
// colours still render at 48 kHz, plus the up-sampler).
void BM_NoiseVoice(benchmark::State& state)
{
    auto voice = std::make_unique<SarvoPro_Noise_Voice>();
    // Zeroes every field that is not set below.
    SarvoPro_NoiseParameters p{};
    std::memcpy(p.kvsc, SarvoPro_NoiseImpl::kDefaultKvsc, sizeof p.kvsc);
    // Benchmark arguments are integers, so the mix is passed in tenths: 15 means 1.5.
    p.mix = static_cast<float>(state.range(0)) / 10.0f;
    p.volume = 50.0f;
    const auto rate = static_cast<float>(state.range(1));
    float out[kSlice];
    SarvoPro_NoiseSlice io;
    io.output = out;
    io.sampleRate = rate;
    for (auto _ : state)
    {
        voice->processSlice(4, p, io);
        benchmark::DoNotOptimize(out);
    }
    // Uses the case's own rate instead of calling report(), which assumes kRate: at 96 kHz a slice
    // lasts 0.67 ms rather than 1.33 ms.
    const double audioSeconds = static_cast<double>(state.iterations()) * kSlice / rate;
    state.counters["percent_core"] =
        benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NoiseVoice)->Args({40, 48000})->Args({15, 48000})->Args({55, 48000})->Args({40, 96000});
} // namespace
