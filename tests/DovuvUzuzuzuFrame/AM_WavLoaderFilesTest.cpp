/*
 * Runs wave scripts inside a temporary folder and checks the frames they produce, their return
 * codes, their messages and the files they may touch. The fixture writes WAV files and scripts,
 * run() gives a script text to a fresh loader as if it came from that folder, and at() reads the
 * resulting frames. Other tests start from a script file, through the loader itself or through a
 * task that works in the background. The captured log shows the cause of a failure where the
 * loader's own text stays general.
 */
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"

#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_WaveScriptTask.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Samples per frame. The tests also write it out as 2048, and 2047 for the last sample.
constexpr int N = AM_WavLoader::kFrameSize;

// A folder with a script's neighbours: WAV files written through the exporter, scripts
// written as text.
class WaveScriptFiles : public ::testing::Test
{
protected:
    // The whole vector becomes one frame, whatever its length. The helper returns void because
    // ASSERT_TRUE needs that; on failure it leaves only the helper, not the test that called it.
    void writeWave(const std::string& name, const std::vector<float>& samples)
    {
        AM_WavetableInfo info;
        info.samplesPerFrame = static_cast<std::uint32_t>(samples.size());
        info.frameCount = 1;
        ASSERT_TRUE(AM_WavLoader::writeWavetableMarker(info, folder.file(name).c_str(), "", samples.data()));
    }
    std::string writeScript(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
        // statement, so the file is complete before its path is returned.
        std::ofstream(folder.file(name), std::ios::binary) << text;
        return folder.file(name);
    }
    // Runs text as if it were the file main.osm of the folder.
    std::int32_t run(const std::string& text, int frames = 256)
    {
        // A new loader each time, so no frames or messages remain from an earlier run. main.osm
        // itself is never written: the text is passed in directly, and the path only says which
        // folder the names in it refer to.
        loader = std::make_unique<AM_WavLoader>();
        loader->scriptPath = folder.file("main.osm");
        return loader->runScript(frames, N, text.c_str(), 0);
    }
    // Frames lie one after another, so at(3, 8) is element 3 * 2048 + 8 = 6152.
    float at(int frame, int i) const { return loader->mainBuffer[frame * N + i]; }

    // Sample i has the value i / n, so a value found in a frame tells which source sample it came
    // from.
    static std::vector<float> ramp(int n)
    {
        std::vector<float> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            v[static_cast<std::size_t>(i)] = static_cast<float>(i) / n;
        return v;
    }

    TempFolder folder;
    std::unique_ptr<AM_WavLoader> loader;
    AM_FrameLogCapture log;
};

TEST_F(WaveScriptFiles, ImportCutsFramesByTheNameMark)
{
    writeWave("saw-WT256.wav", ramp(2048));
    ASSERT_EQ(run("Import Start=0 End=7 Value=saw-WT256.wav"), 0) << loader->infoText;
    // The mark 256 cuts 2048 samples into 8 frames, and each is stretched eightfold by repeating
    // samples. Frame 3, sample 8 is source sample 3 * 256 + 8 / 8 = 769. Frame 8 lies past End and
    // stays 0.
    for (int k : {0, 3, 7})
        for (int j : {0, 8, 2047})
            EXPECT_EQ(at(k, j), (k * 256 + j / 8) / 2048.0f) << k << " " << j;
    EXPECT_EQ(at(8, 5), 0.0f);

    // Without the mark it is one frame: only frame 0 is written.
    writeWave("saw.wav", ramp(2048));
    ASSERT_EQ(run("Import Start=0 End=7 Value=saw.wav"), 0);
    EXPECT_EQ(log.count("Wave has fewer frames than End, adjusting accordingly"), 1);
    EXPECT_EQ(at(0, 100), 100 / 2048.0f);
    EXPECT_EQ(at(1, 100), 0.0f);

    // 1000 samples: one frame stretched by repeating samples.
    writeWave("short.wav", ramp(1000));
    ASSERT_EQ(run("Import End=0 Value=short.wav"), 0);
    // Source samples are taken at j * 1000 / 2048 rounded down: 2047 gives 999, and 3 gives 1.
    EXPECT_EQ(at(0, 2047), 999 / 1000.0f);
    EXPECT_EQ(at(0, 3), 1 / 1000.0f);
}

struct ImportFailure
{
    // The code is what the run returns, and the log line must appear exactly once.
    const char* script;
    std::int32_t code;
    const char* logLine;
};

TEST_F(WaveScriptFiles, ImportFailuresStopTheRun)
{
    writeWave("tiny.wav", ramp(20));
    writeWave("one.wav", ramp(2048));
    writeWave("one.Wav", ramp(2048));
    writeScript("bad.osm", "Wave Value=1\nSwap value=1\n");
    const ImportFailure cases[] = {
        {"Import Value=tiny.wav", 12, "Wave Import error: 5"},
        {"Import Value=missing.wav", 12, "Wave Import error: 1"},
        {"Import Value=one.Wav", 12, "Wave Import error: 2"},
        {"Import From=3 End=0 Value=one.wav", 6, "Wave has fewer frames than From"},
        {"NumFrames value=4\nImport Start=0 End=3 From=2 Value=one.wav", 12, "trying to import past number of frames"},
        {"Import Value=bad.osm", 12, "osm_parseError message: Error in Line 2: ERROR: Unknown command: Swap (bad.osm)"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, or lines from the case before would add to the count.
        log.lines().clear();
        EXPECT_EQ(run(c.script), c.code) << c.script;
        EXPECT_EQ(log.count(c.logLine), 1) << c.script;
        // The loader's own text is the same for each of these failures; only the code and the log
        // tell them apart.
        EXPECT_NE(std::string(loader->infoText).find(": Import error ()"), std::string::npos) << loader->infoText;
    }
}

TEST_F(WaveScriptFiles, SubScriptsRunFromTheScriptsFolder)
{
    writeScript("sub.osm", "Wave Value=0.5\n");
    fs::create_directory(folder.path / "inner");
    writeScript("inner/deep.osm", "Import Value=../sub.osm\n");
    ASSERT_EQ(run("Import Value=sub.osm"), 0) << loader->infoText;
    EXPECT_EQ(at(255, 2047), 0.5f);

    // The sub-script's own names are relative to its folder, and may not climb out.
    EXPECT_EQ(run("Import Value=inner/deep.osm"), 12);
    EXPECT_EQ(log.count("is no file inside the script's folder"), 1);
}

TEST_F(WaveScriptFiles, SelfImportStopsAtTheSeventhLevel)
{
    const std::string path = writeScript("self.osm", "Import Value=self.osm\n");
    loader = std::make_unique<AM_WavLoader>();
    EXPECT_FALSE(loader->runScriptFile(path.c_str()));
    EXPECT_EQ(log.count("Loading osm file"), 6);
    EXPECT_STREQ(loader->infoText, "Error in Line 1: Import error ()");
    EXPECT_EQ(log.count("osm_parseError message: Error in Line 1: Import error (self.osm)"), 6);
}

// Six levels, each importing the next three times: 364 runs in all, far more work than
// any of the short files shows. The shared budget stops the whole tree, the top script
// reporting the bound, long before the tree is through.
TEST_F(WaveScriptFiles, MultiplyingImportsStopAtTheirSharedWorkBound)
{
    // Levels 0 to 4 each import the next one three times and level 5 does the actual work: 1 + 3 +
    // 9 + 27 + 81 + 243 = 364 runs.
    for (int level = 0; level < 5; ++level)
    {
        std::string text;
        for (int i = 0; i < 3; ++i)
            text += "Import Start=0 End=0 Value=level" + std::to_string(level + 1) + ".osm\n";
        writeScript("level" + std::to_string(level) + ".osm", text);
    }
    writeScript("level5.osm", "Wave Value=sin(2*pi*phase)\nWave Value=0.5 Blend=Add\n");
    loader = std::make_unique<AM_WavLoader>();
    // Set before the run so that the imports draw on the same budget. Ten minutes is far more than
    // the test needs, which leaves the work limit as the one that stops it.
    loader->budget =
        std::make_shared<AM_WaveScriptBudget>(AM_WaveScriptLimits{20000, std::chrono::minutes(10)});
    EXPECT_FALSE(loader->runScriptFile(folder.file("level0.osm").c_str()));
    EXPECT_STREQ(loader->infoText,
                 "Error in Line 1: work limit of 20000 frame operations reached, imports included ()");
    EXPECT_EQ(loader->budget->stopCode(), AM_WaveScriptBudget::kWorkLimitReached);
    // The total may pass the limit, but by no more than one full set of frames.
    EXPECT_LE(loader->budget->spent(), 20000 + AM_WavLoader::kMaxFrames);
    EXPECT_LT(log.count("Loading osm file"), 40);
}

struct StopCase
{
    const char* name;
    AM_WaveScriptLimits limits;
    bool cancel;
    const char* reason;
};

// A script that would run for the better part of an hour: the worker stops it when told
// to, or at its time limit, and says which.
TEST_F(WaveScriptFiles, ScriptTaskStopsWhenCancelledOrOutOfTime)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "Wave Value=sin(2*pi*phase)\n";
    const std::string path = writeScript("long.osm", text);
    // A work limit of 2 to the power of 40 is out of reach here, so each case can end only by its
    // own cause.
    const StopCase cases[] = {
        {"cancelled", {std::int64_t(1) << 40, std::chrono::minutes(10)}, true, ": cancelled ()"},
        {"out of time",
         {std::int64_t(1) << 40, std::chrono::milliseconds(50)},
         false,
         ": time limit of 0.05 s reached ()"},
    };
    for (const StopCase& c : cases)
    {
        AM_WaveScriptTask task(path, c.limits);
        if (c.cancel)
        {
            // Waits until the script has made some progress, so the cancel hits a running script.
            // The check of finished() ends the wait if the task stops early.
            while (task.progress() == 0.0f && !task.finished())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            task.cancel();
        }
        EXPECT_FALSE(task.wait()) << c.name;
        EXPECT_TRUE(task.finished()) << c.name;
        // Compared as a part of the text, because the line number in front depends on how far the
        // script got.
        EXPECT_NE(std::string(task.loader().infoText).find(c.reason), std::string::npos)
            << c.name << ": " << task.loader().infoText;
    }
}

TEST_F(WaveScriptFiles, ExportWritesNextToTheScript)
{
    ASSERT_EQ(run("NumFrames value=3\nInfo value=Lead\nWave Value=0.25\nExport Value=table.wav"), 0)
        << loader->infoText;
    // A second loader reads the file back, so name, length and samples come from the disk and not
    // from the loader that wrote them.
    auto back = std::make_unique<AM_WavLoader>();
    ASSERT_TRUE(back->readWave(folder.file("table.wav").c_str()));
    EXPECT_STREQ(back->name, "Lead");
    EXPECT_EQ(back->audio.getFrames(), 3 * N);
    // The last sample of the third frame, index 6143. 0.25 is exact in a float, so it can be
    // compared directly.
    EXPECT_EQ(back->audio.channel(0)[3 * N - 1], 0.25f);
}

struct Refusal
{
    const char* script;
    std::int32_t code;
    const char* loggedPath;
};

TEST_F(WaveScriptFiles, NamesOutsideTheScriptsFolderAreRefused)
{
    fs::create_directory(folder.path / "sub");
    // A link that sits inside the folder but leads out of it: out/x.wav looks harmless as text and
    // must be refused for where it ends up.
    fs::create_directory_symlink(fs::temp_directory_path(), folder.path / "out");
    const Refusal cases[] = {
        {"Export Value=../x.wav", 14, "'../x.wav'"},
        {"Export Value=sub/../../x.wav", 14, "'sub/../../x.wav'"},
        {"Export Value=/tmp/x.wav", 14, "'/tmp/x.wav'"},
        {"Export Value=out/x.wav", 14, "'out/x.wav'"},
        {"Export Value=..\\x.wav", 14, "'..\\x.wav'"},
        {"Export Value=x.osm", 14, "only .wav files, not '"},
        {"Import Value=../x.wav", 12, "'../x.wav'"},
        {"Import Value=/etc/passwd.wav", 12, "'/etc/passwd.wav'"},
    };
    for (const auto& c : cases)
    {
        log.lines().clear();
        EXPECT_EQ(run(c.script), c.code) << c.script;
        EXPECT_EQ(log.count(c.loggedPath), 1) << c.script;
    }
    // Besides the return codes, no file may have appeared, neither one level up nor with the wrong
    // ending.
    EXPECT_FALSE(fs::exists(folder.path.parent_path() / "x.wav"));
    EXPECT_FALSE(fs::exists(folder.path / "x.osm"));

    // A script from no file (clipboard, curve text) reaches no file at all.
    loader = std::make_unique<AM_WavLoader>();
    const fs::path previous = fs::current_path();
    // With the folder as working directory, a bare name would resolve into it, so a wrongly
    // written x.wav would be found below. The previous directory is restored before the checks.
    fs::current_path(folder.path);
    EXPECT_EQ(loader->runScript(1, N, "Export Value=x.wav", 0), 14);
    EXPECT_EQ(loader->runScript(1, N, "Import Value=sub.osm", 0), 12);
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(folder.path / "x.wav"));
    EXPECT_EQ(log.count("a script from no file has no file access: 'x.wav'"), 1);
}

TEST_F(WaveScriptFiles, ScriptFilesThatCannotBeRead)
{
    loader = std::make_unique<AM_WavLoader>();
    EXPECT_FALSE(loader->runScriptFile(folder.file("none.osm").c_str()));
    // A folder exists as a path but can't be read as a script, so it gets the same answer as a
    // missing file.
    EXPECT_FALSE(loader->runScriptFile(folder.path.string().c_str()));
    EXPECT_EQ(log.count("is not a readable file"), 2);
}
} // namespace
