// Sound-set archives of 5,000 entries (4,897 presets of 2 KiB in 100 folders): the time and
// the peak resident memory of listing the zip (open, which also reads the configuration),
// listing the same set as a folder (which checksums every file), and unpacking the zip
// into a fresh folder. Peak memory is the process's high-water mark, reset before each
// benchmark, so each figure is that benchmark's own.
#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveUnpack.h"
#include "AM_Files/AM_FileArchiveWriter.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include "PeakResident.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

void quiet(const char*) {}

struct Fixture
{
    fs::path root, folder, zip;
    Fixture()
    {
        AM_STD::LogTesting::setDebuggerSink(&quiet);
        root = fs::temp_directory_path() / ("sarvo-bench-archive-" + std::to_string(::getpid()));
        fs::remove_all(root);
        folder = root / "Big";
        zip = root / "Big.ostra-soundset";
        fs::create_directories(folder);
        std::ofstream(folder / "config.json")
            << R"({"type":"ostra-soundset","manufacturer":"ostra","main_product":"SarvoPro",)"
               R"("sub_product":"SarvoPro","min_product_version":"1.0","title":"Big","revision":1})";
        const std::string preset(2048, 'p');
        AM_FileArchive::ZIP::Writer writer(".ostra-soundset");
        writer.create(zip);
        std::vector<std::uint8_t> bytes(preset.begin(), preset.end());
        writer.addFile("config.json", folder / "config.json", false);
        // Unpacking makes each folder without its parents, as the listing orders them.
        writer.addDirectory("Presets");
        writer.addDirectory("Presets/SarvoPro");
        int entries = 3;
        for (int f = 0; f < 100; ++f)
        {
            const fs::path sub = fs::path("Presets") / "SarvoPro" / ("Bank " + std::to_string(f));
            fs::create_directories(folder / sub);
            writer.addDirectory(sub);
            ++entries;
            for (int p = 0; p < 49 && entries < 5000; ++p, ++entries)
            {
                const fs::path name = sub / ("Preset " + std::to_string(p) + ".kpz");
                std::ofstream(folder / name, std::ios::binary) << preset;
                writer.addBytes(name, bytes, false);
            }
        }
        writer.close();
    }
    ~Fixture() { fs::remove_all(root); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

template <class Reader>
void listBenchmark(benchmark::State& state, const fs::path& source)
{
    resetPeakResident();
    std::size_t count = 0;
    for (auto _ : state)
    {
        Reader reader;
        reader.open(source, false, AM_FileArchive::keepEverything);
        count = reader.entries().size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["entries"] = static_cast<double>(count);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
void BM_ListZip(benchmark::State& state)
{
    listBenchmark<AM_FileArchive::ZIP::Reader>(state, fixture().zip);
}
BENCHMARK(BM_ListZip)->Unit(benchmark::kMillisecond);
void BM_ListFolder(benchmark::State& state)
{
    listBenchmark<AM_FileArchive::DIR::Reader>(state, fixture().folder);
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_UnpackZip(benchmark::State& state)
{
    Fixture& f = fixture();
    resetPeakResident();
    int run = 0;
    for (auto _ : state)
    {
        const fs::path target = f.root / ("out" + std::to_string(run++));
        if (!AM_FileArchive::unpackSynced(f.zip, target))
        {
            state.SkipWithError("unpack failed");
            break;
        }
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_UnpackZip)->Unit(benchmark::kMillisecond);

} // namespace
