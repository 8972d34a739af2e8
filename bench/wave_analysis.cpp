// The whole analysis of a wavetable import, as a user waits for it: a 10 s and a 60 s
// recording at 44.1 kHz, for each selection mode and the FFT lengths 1024 and 2048 (the
// "High" and "Extreme" precision), 16 frames, voiced periods only. Reports the time of one
// import and its peak heap use in MB ("peak_MB"), counted by the allocator below.
//
// The recording is a 110 Hz tone with a little vibrato whose brightness sweeps slowly, so
// the periods differ and the pitch has to be followed: 441 cycles per 10 s.
#include "wavetable/WaveAnalyzer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <vector>

// Heap accounting for the whole process: every allocation path of the C library is counted
// (operator new, Eigen and FFTW all end here), by the usable size of each block.
extern "C"
{
    void* __libc_malloc(std::size_t);
    void __libc_free(void*);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
}

namespace
{
std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};

void account(void* p, bool add)
{
    if (!p) return;
    const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
    const std::int64_t now =
        gLive.fetch_add(add ? size : -size, std::memory_order_relaxed) + (add ? size : -size);
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
    {
    }
}
} // namespace

extern "C"
{
    void* malloc(std::size_t n) noexcept
    {
        void* p = __libc_malloc(n);
        account(p, true);
        return p;
    }
    void free(void* p) noexcept
    {
        account(p, false);
        __libc_free(p);
    }
    void* calloc(std::size_t n, std::size_t size) noexcept
    {
        void* p = __libc_calloc(n, size);
        account(p, true);
        return p;
    }
    void* realloc(void* old, std::size_t n) noexcept
    {
        const auto before = old ? static_cast<std::int64_t>(malloc_usable_size(old)) : 0;
        void* p = __libc_realloc(old, n);
        if (p || n == 0)
        {
            gLive.fetch_sub(before, std::memory_order_relaxed);
            account(p, true);
        }
        return p;
    }
    void* memalign(std::size_t alignment, std::size_t n) noexcept
    {
        void* p = __libc_memalign(alignment, n);
        account(p, true);
        return p;
    }
    void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept
    {
        return memalign(alignment, n);
    }
    int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept
    {
        void* p = memalign(alignment, n);
        if (!p) return ENOMEM;
        *out = p;
        return 0;
    }
}

namespace
{
std::vector<double> recording(double seconds)
{
    const auto n = static_cast<std::size_t>(seconds * 44100.0);
    std::vector<double> x(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / 44100.0;
        const double hz = 110.0 * (1.0 + 0.003 * std::sin(2.0 * std::numbers::pi * 5.0 * t));
        phase += 2.0 * std::numbers::pi * hz / 44100.0;
        const double drive = 1.0 + 7.0 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / 7.0));
        x[i] = 0.8 * std::tanh(drive * std::sin(phase)) + 0.1 * std::sin(3.0 * phase + t);
    }
    return x;
}

const std::vector<double>& cached(int seconds)
{
    static const std::vector<double> ten = recording(10.0);
    static const std::vector<double> sixty = recording(60.0);
    return seconds == 10 ? ten : sixty;
}

// Arguments: seconds, FFT length, mode.
void BM_WaveImportAnalysis(benchmark::State& state)
{
    const auto seconds = static_cast<int>(state.range(0));
    const auto fftLength = static_cast<std::uint32_t>(state.range(1));
    const auto mode = static_cast<DissimilarityMode>(state.range(2));
    const std::vector<double>& signal = cached(seconds);
    std::cout.setstate(std::ios::failbit); // the pitch detector's lines about silent windows
    std::int64_t peak = 0;
    std::size_t frames = 0;
    for (auto _ : state)
    {
        const std::int64_t base = gLive.load();
        gPeak.store(base);
        WaveAnalyzer analyzer(signal, 44100, 0.04);
        const WaveAnalysis::Selection picks = analyzer.get_FrameSelection(16, fftLength, false, mode);
        const auto result = analyzer.get_Frames(picks);
        benchmark::DoNotOptimize(analyzer.get_FramePositions(picks));
        frames = result.size();
        peak = std::max(peak, gPeak.load() - base);
    }
    std::cout.clear();
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["frames"] = static_cast<double>(frames);
}

void modes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"seconds", "fft", "mode"});
    for (const int seconds : {10, 60})
        for (const int fft : {1024, 2048})
            for (int mode = 0; mode <= 4; ++mode)
                b->Args({seconds, fft, mode});
}
} // namespace

BENCHMARK(BM_WaveImportAnalysis)->Apply(modes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
