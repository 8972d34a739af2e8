// The ground floor of wavetable import: WAV reading in MB of file per second for the
// encodings users drop in (16-bit stereo, 24-bit mono, 32-bit float mono), formula
// evaluations per second as a Wave command runs them per sample (a plain sine, and one
// that runs a filter through a context function), and script lines parsed per second.
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "DovuvUzuzuzuFrame/WaveScriptExpression.h"
#include "DovuvUzuzuzuFrame/WaveScriptFilter.h"
#include "DovuvUzuzuzuFrame/os_CLP.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Takes each log line and drops it, so that log output neither costs time nor mixes with the
// benchmark report.
void quiet(const char*) {}

void silenceLog()
{
    // The comma expression installs the sink and then yields true. As the initialiser of a static
    // local it runs once per process, however many benchmarks call this function.
    static const bool done = (AM_STD::LogTesting::setDebuggerSink(&quiet), true);
    (void)done;
}

// Ten seconds at 48 kHz of the given layout, as a file in the temporary folder.
std::string writeWave(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits)
{
    const std::uint32_t frames = 480000;
    // Bytes of one sample across all channels: 2 channels of 16 bits give 4, one channel of 24
    // bits gives 3. The data chunk is then 1,920,000 or 1,440,000 bytes.
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    const std::uint32_t dataBytes = frames * align;
    std::vector<std::uint8_t> file;
    // Appends the lowest bytes of v, least significant first, which is the byte order RIFF demands
    // whatever the host uses.
    auto put = [&file](std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for the WAVE tag, 24 for the format chunk
    // with its header, 8 for the data header, then the data. For 16-bit stereo that is 1,920,036
    // in a file of 1,920,044 bytes.
    put(4 + 24 + 8 + dataBytes, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(tag, 2);
    put(channels, 2);
    put(48000, 4);
    put(48000u * align, 4);
    put(align, 2);
    put(bits, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    put(dataBytes, 4);
    // The product wraps at 32 bits and its top byte is kept, giving scattered but repeatable
    // bytes: 0x00, 0x9E, 0x3C and so on. Every run therefore reads the same content.
    for (std::uint32_t i = 0; i < dataBytes; ++i)
        file.push_back(static_cast<std::uint8_t>(i * 2654435761u >> 24));
    // The process id keeps parallel runs apart, and tag, channels and bits keep the layouts of one
    // run apart.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("sarvo_bench_" + std::to_string(::getpid()) + "_" + std::to_string(tag) + "_" +
                               std::to_string(channels) + "_" + std::to_string(bits) + ".wav"))
                                 .string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    return path;
}

// Writes the file before the timed loop and removes it afterwards, so only the reading is
// measured. One loader serves all iterations, which means a read also meets whatever the previous
// one left in it.
void readWave(benchmark::State& state, std::uint16_t tag, std::uint16_t channels, std::uint16_t bits)
{
    silenceLog();
    const std::string path = writeWave(tag, channels, bits);
    // The whole file counts, header included, because the reported rate is per byte of file.
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    AM_WavLoader loader;
    for (auto _ : state)
    {
        const bool ok = loader.readWave(path.c_str());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::filesystem::remove(path);
}
void BM_ReadWave16BitStereo(benchmark::State& state)
{
    readWave(state, 1, 2, 16);
}
void BM_ReadWave24BitMono(benchmark::State& state)
{
    readWave(state, 1, 1, 24);
}
void BM_ReadWave32BitFloatMono(benchmark::State& state)
{
    // Format tag 3 marks IEEE float samples in a WAV file; the two integer layouts above use tag 1
    // for PCM.
    readWave(state, 3, 1, 32);
}
BENCHMARK(BM_ReadWave16BitStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWave24BitMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWave32BitFloatMono)->Unit(benchmark::kMillisecond);

// The context is the filter address registered with the symbol in evaluateFrame, so the cast holds
// only for a WaveScriptFilter. The sample is narrowed to float on its way in.
double lowpass(void* context, double x)
{
    return static_cast<WaveScriptFilter*>(context)->step(static_cast<float>(x));
}

// One frame of 2048 samples per iteration, the phase stepping as the Wave command steps it.
void evaluateFrame(benchmark::State& state, const char* formula)
{
    double phase = 0.0;
    double x = 0.0;
    WaveScriptFilter filter;
    filter.setSampleRate(44100.0f);
    float pitch = 60.0f, quality = 0.7f, gain = 0.0f;
    WaveScriptFilter::process(filter, WaveScriptFilter::kLowpass, pitch, quality, gain);
    // The variables are bound by address. The formula is compiled once, and the loop feeds it
    // simply by writing phase and x, so both must live as long as the tree is evaluated. The
    // filter is bound in the same way and is not reset between frames.
    const ExprSymbol symbols[] = {ExprSymbol::makeVariable("phase", &phase),
                                  ExprSymbol::makeVariable("x", &x),
                                  ExprSymbol::makeContextFunction("lowpass", &lowpass, &filter)};
    std::int32_t error = 0;
    // The count must match the length of the symbols array.
    const ExprTree tree = compileExpression(formula, symbols, 3, error);
    if (!tree)
    {
        state.SkipWithError("formula does not compile");
        return;
    }
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int i = 0; i < 2048; ++i)
        {
            // Phase runs from 0 to 2047/2048 and never reaches 1, while x rises from -1 to just
            // below 1. At i = 1024 phase is 0.5 and x is 0.
            phase = i / 2048.0;
            x = phase * 2.0 - 1.0;
            sum += evaluateExpression(tree.get());
        }
        // Every result goes into the sum, so consuming the sum once per frame keeps all 2048
        // evaluations from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
void BM_FormulaSine(benchmark::State& state)
{
    evaluateFrame(state, "sin(2*pi*phase)*0.5");
}
void BM_FormulaFilteredSaw(benchmark::State& state)
{
    evaluateFrame(state, "lowpass(x + 0.25 * sin(4*pi*phase)) * db_lin(-3)");
}
BENCHMARK(BM_FormulaSine);
BENCHMARK(BM_FormulaFilteredSaw);

// Sets up three commands once and then times the parsing alone. The options are bound to the local
// variables by address, so these must outlive the parser's use.
void BM_ParseScriptLines(benchmark::State& state)
{
    silenceLog();
    const char* value = nullptr;
    std::int32_t blend = 0, frame = 0, start = 0, end = 0, to = 0, seed = 0;
    float gain = 1.0f;
    static const os_CLP::ListChoice blends[] = {{"Replace", 0}, {"Add", 1}, {"Multiply", 2}};
    os_CLP::commandParser parser;
    parser.addCommand("Seed", 1).addInt("Seed", &seed, true);
    auto& wave = parser.addCommand("Wave", 2);
    wave.addString("Value", &value, true);
    wave.addList("Blend", blends, 3, &blend);
    wave.addFloat("Gain", &gain);
    wave.addInt("Frame", &frame, false);
    auto& move = parser.addCommand("Move", 3);
    move.addInt("Start", &start, true);
    move.addInt("End", &end, true);
    move.addInt("To", &to, true);
    // The lines differ in form: named options with a quoted formula, a command whose name is also
    // its option, three required integers, and a quoted value without its option name. The first
    // also writes a blend in lower case where the table has a capital.
    const char* lines[] = {
        "Wave Value='sin(2*pi*phase) * 0.5' Blend=add Gain=0.75 Frame=12",
        "Seed=42",
        "Move Start=0 End=63 To=128",
        "Wave 'lowpass(x) * db_lin(-3)'",
    };
    std::uint32_t code = 0;
    std::int64_t n = 0;
    for (auto _ : state)
    {
        // The mask cycles through indices 0 to 3, so it depends on there being exactly four lines.
        // The reported rate is an average over their mix.
        const std::int32_t r = parser.parseLine(lines[n++ & 3], code, nullptr);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseScriptLines);
} // namespace
