// Installing a sound-set zip of 5,000 entries (4,897 presets of 2 KiB in 100 folders) into
// a stand-in product's folders: the time and peak resident memory of a fresh install (plan
// and placement), of planning it again inside the last install's window (no file is read:
// one status and one time query per file) and of planning it outside the window (every
// installed file is mapped and checksummed). Peak memory is the process's high-water mark,
// reset before each benchmark.
#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchiveInstall.h"
#include "AM_Files/AM_FileArchiveWriter.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_LibraryModule.h"

#include "PeakResident.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace
{

void quiet(const char*) {}

struct Fixture
{
    fs::path root, zip, data;
    Fixture()
    {
        AM_STD::LogTesting::setDebuggerSink(&quiet);
        root = fs::temp_directory_path() / ("sarvo-bench-install-" + std::to_string(::getpid()));
        fs::remove_all(root);
        data = root / "lib" / "SarvoPro.data";
        fs::create_directories(data / "Data");
        std::ofstream(root / "lib" / "SarvoPro.so") << "x";
        AM_LibraryModule::setModulePath(root / "lib" / "SarvoPro.so");

        zip = root / "Big.ostra-soundset";
        const std::string config = R"({"type":"ostra-soundset","manufacturer":"ostra","main_product":"SarvoPro",)"
                                   R"("sub_product":["SarvoPro"],"title":"Big"})";
        const std::string preset(2048, 'p');
        ZIP::Writer writer(".ostra-soundset");
        writer.create(zip);
        // The writer reads the bytes at close, so they live until then.
        const std::vector<std::uint8_t> configBytes(config.begin(), config.end());
        writer.addBytes("config.json", configBytes, false);
        const std::vector<std::uint8_t> bytes(preset.begin(), preset.end());
        writer.addDirectory("Presets");
        writer.addDirectory("Presets/SarvoPro");
        int entries = 3;
        for (int f = 0; f < 100; ++f)
        {
            const fs::path sub = fs::path("Presets") / "SarvoPro" / ("Bank " + std::to_string(f));
            writer.addDirectory(sub);
            ++entries;
            for (int p = 0; p < 49 && entries < 5000; ++p, ++entries)
                writer.addBytes(sub / ("Preset " + std::to_string(p) + ".kpz"), bytes, false);
        }
        writer.close();
    }
    ~Fixture() { fs::remove_all(root); }

    InstallPlan plan(Reader& reader, const UnchangedWindow& window) const
    {
        std::set<std::string> modules;
        const FolderMap map = FolderMap::build("ostra", "SarvoPro", {"SarvoPro"});
        return planInstall(reader, map, window, modules, false);
    }
    bool installOnce() const
    {
        ZIP::Reader reader;
        if (!reader.open(zip, false, keepEverything)) return false;
        InstallThreadContext context;
        AM_DisplayInfo::SingleReporterProgress progress;
        plan(reader, {}).execute(std::nullopt, reader, OverwriteMode::Replace, context, progress);
        return context.errorCount == 0;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_InstallFresh(benchmark::State& state)
{
    Fixture& f = fixture();
    resetPeakResident();
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::remove_all(f.data / "UserPresets");
        state.ResumeTiming();
        if (!f.installOnce())
        {
            state.SkipWithError("install failed");
            break;
        }
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_InstallFresh)->Unit(benchmark::kMillisecond);

void planAgain(benchmark::State& state, const UnchangedWindow& window)
{
    Fixture& f = fixture();
    if (!fs::exists(f.data / "UserPresets") && !f.installOnce())
    {
        state.SkipWithError("install failed");
        return;
    }
    ZIP::Reader reader;
    reader.open(f.zip, false, keepEverything);
    resetPeakResident();
    std::int32_t toInstall = -1;
    for (auto _ : state)
    {
        const InstallPlan plan = f.plan(reader, window);
        toInstall = plan.toInstall;
        benchmark::DoNotOptimize(toInstall);
    }
    if (toInstall != 0)
    {
        std::fprintf(stderr, "%d files of the set are not found installed\n", toInstall);
        state.SkipWithError("the set was not found installed");
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
void BM_PlanInsideWindow(benchmark::State& state)
{
    planAgain(state, {0, std::numeric_limits<std::int64_t>::max()});
}
BENCHMARK(BM_PlanInsideWindow)->Unit(benchmark::kMillisecond);
void BM_PlanOutsideWindow(benchmark::State& state)
{
    planAgain(state, {});
}
BENCHMARK(BM_PlanOutsideWindow)->Unit(benchmark::kMillisecond);

} // namespace
