// The data graph's per-tick work at 800 x 500: the spectrum's path and the trail steps of
// "glow" and "wind" over the picture, at GUI scale 1 and 2.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AM_View/Controls/AM_DataGraphPaths.h"
#include "AM_View/Controls/AM_DataGraphTrails.h"

namespace
{
std::vector<unsigned char> spectrumBlock()
{
    std::vector<unsigned char> b(AM_DataGraphPaths::kSpectrumBlockSize, 0);
    const std::int32_t samples = 8192;
    const float rate = 48000.0f;
    std::memcpy(b.data(), &samples, 4);
    std::memcpy(b.data() + 4, &rate, 4);
    for (std::size_t k = 0; k < 8192; ++k)
    {
        const float v = 1.0f / (1.0f + static_cast<float>(k % 97));
        std::memcpy(b.data() + 8 + 4 * k, &v, 4);
    }
    return b;
}

void BM_SpectrumPath(benchmark::State& state)
{
    const auto block = spectrumBlock();
    AM_DataGraphPaths::Calculator calc;
    const AM_DataGraphPaths::Area area{0, 0, 800, 500};
    const AM_DataGraphPaths::Settings settings;
    for (auto _ : state)
    {
        calc.spectrum(block.data(), block.size(), area, settings);
        benchmark::DoNotOptimize(calc.allPoints().data());
    }
}
BENCHMARK(BM_SpectrumPath);

void BM_Trail(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    const auto mode = static_cast<std::int32_t>(state.range(1));
    const std::int32_t w = 800 * scale, h = 500 * scale;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0xff80c040u);
    for (auto _ : state)
    {
        AM_DataGraphTrails::fade({pixels.data(), w, h}, mode, true, false, 100.0f);
        pixels[static_cast<std::size_t>(w * h / 2)] = 0xffffffffu; // something new each frame
        benchmark::DoNotOptimize(pixels.data());
    }
}
// Scale, then the Graph Mode: 2 "glow", 4 "wind".
BENCHMARK(BM_Trail)->Args({1, 2})->Args({2, 2})->Args({1, 4})->Args({2, 4});
} // namespace

BENCHMARK_MAIN();
