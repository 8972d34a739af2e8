// Verifying and packing a sound-set folder of 5,000 files (4,899 presets of 2 KiB in 100
// folders, plus documentation): the time and peak resident memory of the verification
// alone (every preset loaded, its header and meta block read, the cross-checks) and of
// packing the verified folder into an archive beside it (at most 100 files held at once).
// Peak memory is the process's high-water mark, reset before each benchmark.
#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchivePack.h"
#include "presets/SoundSets/AM_SoundSetVerify.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include "PeakResident.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace
{

void quiet(const char*) {}

struct Fixture
{
    fs::path root, set;
    Fixture()
    {
        AM_STD::LogTesting::setDebuggerSink(&quiet);
        root = fs::temp_directory_path() / ("sarvo-bench-pack-" + std::to_string(::getpid()));
        fs::remove_all(root);
        set = root / "Big";
        fs::create_directories(set);
        std::ofstream(set / "config.json")
            << R"({"type":"ostra-soundset","manufacturer":"ostra","main_product":"SarvoPro",)"
               R"("sub_product":["SarvoPro"],"min_product_version":"1.0.0","title":"Big","revision":1})";
        std::string preset = "/*@Meta\nAuthor:\n'Ann'\nBank:\n'Big'\n*/\n#AM=SarvoPro\n";
        preset.resize(2048, 'p');
        int files = 1;
        for (int f = 0; f < 100 && files < 5000; ++f)
        {
            const fs::path folder = set / "Presets" / "SarvoPro" / ("Bank " + std::to_string(f));
            fs::create_directories(folder);
            for (int p = 0; p < 49 && files < 4990; ++p, ++files)
                std::ofstream(folder / ("Bank " + std::to_string(f) + " Preset " + std::to_string(p) + ".kpz"))
                    << preset;
        }
        fs::create_directories(set / "Documentation");
        for (; files < 5000; ++files)
            std::ofstream(set / "Documentation" / ("Notes " + std::to_string(files) + ".txt")) << "notes";
    }
    ~Fixture() { fs::remove_all(root); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Verify5000(benchmark::State& state)
{
    Fixture& f = fixture();
    resetPeakResident();
    for (auto _ : state)
    {
        VerifyThreadContext context;
        context.subProduct = "SarvoPro";
        AM_DisplayInfo::SingleReporterProgress progress;
        if (!verify({f.set}, progress, context))
        {
            state.SkipWithError(context.results.front().problems.front().c_str());
            break;
        }
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_Verify5000)->Unit(benchmark::kMillisecond);

void BM_Pack5000(benchmark::State& state)
{
    Fixture& f = fixture();
    resetPeakResident();
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::remove(f.root / "Big.ostra-soundset");
        state.ResumeTiming();
        PackThreadContext context;
        AM_DisplayInfo::SingleReporterProgress progress;
        if (!packFolders(ArchiveType::SoundSet, {f.set}, progress, context))
        {
            state.SkipWithError("pack failed");
            break;
        }
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_Pack5000)->Unit(benchmark::kMillisecond);

} // namespace
