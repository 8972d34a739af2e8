// Wave-script commands per second as a script runs them over 256 frames: a formula per
// sample, a formula per spectral bin, an interpolation across all frames, the Import of a
// 256-frame WAV file and a curve fit. Each iteration is one run of a one-command script
// (the run's buffer set-up included, as every script pays it).
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void quiet(const char*) {}

void runCommand(benchmark::State& state, const char* script, const std::string& scriptPath = {})
{
    static const bool silenced = (AM_STD::LogTesting::setDebuggerSink(&quiet), true);
    (void)silenced;
    auto loader = std::make_unique<AM_WavLoader>();
    loader->scriptPath = scriptPath;
    for (auto _ : state)
    {
        if (loader->runScript(256, AM_WavLoader::kFrameSize, script, 0) != 0)
        {
            state.SkipWithError(loader->infoText);
            break;
        }
        benchmark::DoNotOptimize(loader->mainBuffer[4095]);
    }
    state.SetItemsProcessed(state.iterations());
}

void WaveSine(benchmark::State& state)
{
    runCommand(state, "Wave Value=sin(2*pi*phase)");
}
void SpectrumSaw(benchmark::State& state)
{
    runCommand(state, "Spectrum Value=1/index");
}
void InterpolateMorph1(benchmark::State& state)
{
    runCommand(state, "Interpolate Start=0 End=255 Type=Morph1");
}
// The fit's handle search dominates: one sine cycle, noise (every segment runs its whole
// search), and the sine judged on 256 chosen samples per segment instead of all of them.
void FitCurveSine(benchmark::State& state)
{
    runCommand(state, "Wave End=0 Value=sin(2*pi*phase)\nFitCurve ID=3");
}
void FitCurveNoise(benchmark::State& state)
{
    runCommand(state, "Wave End=0 Value=rands\nFitCurve ID=3");
}
void FitCurveSineSubsampled(benchmark::State& state)
{
    runCommand(state, "Wave End=0 Value=sin(2*pi*phase)\nFitCurve ID=3 SimplifyTo=256");
}
void Import256Frames(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sarvo_bench_import_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<float> samples(256 * 2048);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 2048) / 2048.0f;
    AM_WavetableInfo info;
    info.samplesPerFrame = 2048;
    info.frameCount = 256;
    if (!AM_WavLoader::writeWavetableMarker(info, (folder / "table.wav").c_str(), "bench", samples.data()))
    {
        state.SkipWithError("cannot write the table");
        return;
    }
    runCommand(state, "Import Value=table.wav", (folder / "main.osm").string());
    std::filesystem::remove_all(folder);
}
} // namespace

BENCHMARK(WaveSine)->Unit(benchmark::kMillisecond);
BENCHMARK(SpectrumSaw)->Unit(benchmark::kMillisecond);
BENCHMARK(InterpolateMorph1)->Unit(benchmark::kMillisecond);
BENCHMARK(Import256Frames)->Unit(benchmark::kMillisecond);
BENCHMARK(FitCurveSine)->Unit(benchmark::kMillisecond);
BENCHMARK(FitCurveNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(FitCurveSineSubsampled)->Unit(benchmark::kMillisecond);
