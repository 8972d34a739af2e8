/*
 * Packs small soundset folders and checks what ends up on disk, in the progress texts, in dialogs
 * and in the written reports. Packing goes either through the whole task, where a worker verifies
 * and then packs while the test thread ticks a fake view manager, or straight through packFolders
 * and pack on the test's own thread. The fixture points XDG_DATA_HOME at a private folder, since
 * replaced archives land in the trash below it. The report tests at the end call
 * writeVerifyReports with hand-made results, so they need neither a worker nor an archive.
 */
#include "AM_Files/AM_FileArchivePack.h"
#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveVerifyReport.h"
#include "AM_Files/ArchiveTestSupport.h"
#include "presets/SoundSets/AM_SoundSetVerify.h"
#include "support/FakeViewMan.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

using namespace archive_test;
using namespace AM_FileArchive;

namespace
{

// Verification requires an Author and a Bank, and the product after #AM= has to fit the folder
// below Presets. The test for a failing set uses this text without its Author.
const std::string kPreset = "/*@Meta\nAuthor:\n'Ann'\nBank:\n'Pads'\n*/\n#AM=SarvoPro\n";
// sub_product has to list SarvoPro, because the sets keep their preset below Presets/SarvoPro.
const std::string kConfig =
    R"({"type":"ostra-soundset","manufacturer":"ostra","main_product":"SarvoPro","sub_product":["SarvoPro"],)"
    R"("min_product_version":"1.0.0","title":"My Set","revision":1})";

// An archive that cannot be opened gives an empty set, so a test that only looks for unwanted
// names must also ask for one that has to be there.
std::set<std::string> entryNames(const fs::path& archive)
{
    std::set<std::string> names;
    auto reader = openArchive(archive);
    if (!reader || !reader->open(archive, false, keepEverything)) return names;
    for (const Entry& entry : reader->entries()) names.insert(slashName(entry.name) + (entry.folder ? "/" : ""));
    return names;
}

// Sets beside each other in a private folder, a private trash, and the task run to its end
// while the editor ticks; reports are written with a recording opener.
class Packing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied before setenv, which may invalidate the pointer from getenv. An
        // unset variable leaves savedData empty, which TearDown tells apart from one set to an
        // empty string.
        if (const char* v = std::getenv("XDG_DATA_HOME")) savedData = v;
        fs::create_directories(dir.path() / "data");
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    }
    void TearDown() override
    {
        if (savedData)
            ::setenv("XDG_DATA_HOME", savedData->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // The .DS_Store must not reach the archive, while the empty text file must: a file without
    // bytes is still an entry.
    fs::path makeSet(const std::string& name, const std::string& preset = kPreset)
    {
        const fs::path root = dir.path() / name;
        writeFile(root / "config.json", kConfig);
        writeFile(root / "Presets/SarvoPro/Bass/Deep.kpz", preset);
        writeFile(root / "Presets/SarvoPro/Bass/.DS_Store", "x");
        writeFile(root / "Documentation/empty.txt", "");
        return root;
    }

    // Verifies and packs the sources as one task. Over several runs in one test, opened keeps
    // growing, while texts holds the last run's history.
    std::shared_ptr<VerifyThreadContext> run(const std::vector<fs::path>& sources)
    {
        auto progress = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
        auto context = std::make_shared<VerifyThreadContext>();
        context->mode = OverwriteMode::Ask;
        context->subProduct = "SarvoPro";
        context->onReport = [this](VerifyThreadContext& done)
        { writeVerifyReports(done.results, [this](const fs::path& report) { opened.push_back(report); }); };
        {
            // The watch exists before the worker starts and is gone at the end of this block,
            // before the progress is read.
            TaskWatch watch(viewMan, context, nullptr);
            context->setWorker(startVerifyAndPack(sources, progress, context));
            while (watch.running())
            {
                viewMan.tick();
                std::this_thread::yield();
            }
        }
        EXPECT_TRUE(progress->isFinished());
        texts = progress->history();
        return context;
    }

    TempDir dir{"pack"};
    std::optional<std::string> savedData;
    FakeViewMan viewMan;
    std::vector<fs::path> opened;
    std::deque<std::string> texts;
};

TEST_F(Packing, FolderBecomesArchiveBesideItWithoutDotEntries)
{
    const fs::path set = makeSet("My Set");
    // A trailing separator names the same archive.
    const auto context = run({fs::path(set.string() + "/")});
    // Fatal on purpose, since the next line indexes the first result.
    ASSERT_EQ(context->results.size(), 1u);
    EXPECT_EQ(context->results[0].problems, std::vector<std::string>{});
    const fs::path archive = dir.path() / "My Set.ostra-soundset";
    // Compared as a whole set, so a stray .DS_Store or a missing folder entry fails as well.
    EXPECT_EQ(entryNames(archive), (std::set<std::string>{"config.json", "Presets/", "Presets/SarvoPro/",
                                                          "Presets/SarvoPro/Bass/", "Presets/SarvoPro/Bass/Deep.kpz",
                                                          "Documentation/", "Documentation/empty.txt"}));
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_THAT(texts, ::testing::Contains("soundset 'My Set' packed"));
    // The passed report is written, not opened.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(fs::exists(dir.path() / "My Set.ostra-soundset-log.txt"));
}

TEST_F(Packing, DotFoldersStayOut)
{
    const fs::path set = makeSet("Dotted");
    writeFile(set / ".git/objects/x", "ref");
    AM_DisplayInfo::SingleReporterProgress progress;
    PackThreadContext context;
    // Called directly, without verification before it, so what stays out here is decided by the
    // packing itself.
    EXPECT_TRUE(packFolders(ArchiveType::SoundSet, {set}, progress, context));
    for (const std::string& name : entryNames(dir.path() / "Dotted.ostra-soundset"))
        EXPECT_EQ(name.find("/."), std::string::npos) << name;
    // Without this, an unreadable archive would give no names and the loop above would pass
    // without checking anything.
    EXPECT_TRUE(entryNames(dir.path() / "Dotted.ostra-soundset").contains("config.json"));
}

TEST_F(Packing, ExistingArchivesAskOnceForAllFolders)
{
    const std::vector<fs::path> sets = {makeSet("A"), makeSet("B")};
    // The content "old" is no archive; it shows later whether a file was kept, replaced or moved.
    for (const char* name : {"A", "B"}) writeFile(dir.path() / (std::string(name) + ".ostra-soundset"), "old");
    {
        TestLogCapture log;
        // One answer is scripted for two existing archives. The dialog names A, and the Skip must
        // hold for B too without a second question.
        viewMan.script = {"Skip"};
        run(sets);
        ASSERT_EQ(viewMan.dialogs.size(), 1u);
        EXPECT_EQ(viewMan.dialogs[0].message,
                  "Soundarchive '" + (dir.path() / "A.ostra-soundset").string() + "' already exists.");
        EXPECT_EQ(viewMan.dialogs[0].caption, "File already exists");
        EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Replace", "Skip"}));
        EXPECT_THAT(texts, ::testing::Contains("packing 'A' aborted"));
        EXPECT_THAT(texts, ::testing::Contains("packing 'B' aborted"));
        for (const char* name : {"A", "B"})
            EXPECT_EQ(readFile(dir.path() / (std::string(name) + ".ostra-soundset")), "old");
    }
    // The fake keeps its dialogs between runs, so they are cleared for the count below to cover
    // the second run alone.
    viewMan.dialogs.clear();
    viewMan.script = {"Replace"};
    run(sets);
    EXPECT_EQ(viewMan.dialogs.size(), 1u);
    for (const char* name : {"A", "B"})
    {
        const std::string file = std::string(name) + ".ostra-soundset";
        EXPECT_TRUE(entryNames(dir.path() / file).contains("Presets/SarvoPro/Bass/Deep.kpz"));
        // Replace does not destroy the old archive: it moves to Trash/files below XDG_DATA_HOME
        // under its own name.
        EXPECT_EQ(readFile(dir.path() / "data" / "Trash" / "files" / file), "old");
    }
}

TEST_F(Packing, FailingVerificationPacksNothingAndOpensItsReport)
{
    const fs::path good = makeSet("Good");
    // This header has a Bank but no Author, which is enough to fail verification.
    const fs::path bad = makeSet("Bad", "/*@Meta\nBank:\n'Pads'\n*/\n#AM=SarvoPro\n");
    run({good, bad});
    // One failing set holds back the whole batch, even the good set that comes before it.
    EXPECT_FALSE(fs::exists(dir.path() / "Good.ostra-soundset"));
    EXPECT_FALSE(fs::exists(dir.path() / "Bad.ostra-soundset"));
    EXPECT_EQ(opened, std::vector<fs::path>{dir.path() / "Bad.ostra-soundset-log.txt"});
}

TEST_F(Packing, FailingEntryDeletesTheHalfWrittenArchive)
{
    // The second member claims deflated data that is none.
    const fs::path source = dir.path() / "Broken.zip";
    writeFile(source, rawZip({{"a.txt", "fine"}, {"b.txt", "not deflated", std::nullopt, 8}}));
    TestLogCapture log;
    AM_DisplayInfo::SingleReporterProgress progress;
    PackThreadContext context;
    // The archive is named after the source without its extension and goes into the second path of
    // the pair: Broken.zip becomes Broken.ostra-soundset.
    EXPECT_FALSE(pack(ArchiveType::SoundSet, {{source, dir.path()}}, progress, context));
    // a.txt can be read and comes first, so the failure at b.txt strikes when packing is already
    // under way.
    EXPECT_FALSE(fs::exists(dir.path() / "Broken.ostra-soundset"));
    EXPECT_EQ(TestLogCapture::countContaining("ERROR: pack failed, could not get file 'b.txt' in archive"), 1);
}

TEST_F(Packing, MissingSourceOrDestinationFailsThePair)
{
    TestLogCapture log;
    AM_DisplayInfo::SingleReporterProgress progress;
    PackThreadContext context;
    // The first pair lacks its source, the second has a source but no destination folder. Both
    // calls log the same phrase, hence the count of 2.
    EXPECT_FALSE(pack(ArchiveType::SoundSet, {{dir.path() / "none", dir.path()}}, progress, context));
    EXPECT_FALSE(pack(ArchiveType::SoundSet, {{makeSet("S"), dir.path() / "gone"}}, progress, context));
    EXPECT_EQ(TestLogCapture::countContaining("doesn't exists."), 2);
}

// The report's exact bytes, lines ended by CR LF.
TEST(VerifyReport, ByteForByte)
{
    TempDir dir("report");
    VerifyResult failed{dir.path() / "My Set", {"first", "second"}, {"note a"}};
    VerifyResult passed{dir.path() / "Other/", {}, {"note b", "note c"}};
    std::vector<fs::path> opened;
    writeVerifyReports({failed, passed}, [&](const fs::path& report) { opened.push_back(report); });
    // A failed report has two blank lines between the last problem and the manifest, a passed one
    // has a single blank line after its heading.
    EXPECT_EQ(readFile(dir.path() / "My Set.ostra-soundset-log.txt"),
              "verify for path " + (dir.path() / "My Set").string() +
                  " reported 2 problem(s):\r\n\r\nfirst\r\nsecond\r\n\r\n\r\nmanifest:\r\n\r\nnote a\r\n");
    // The heading keeps the trailing slash of the source path, while the file name drops it.
    EXPECT_EQ(readFile(dir.path() / "Other.ostra-soundset-log.txt"),
              "verify for path " + (dir.path() / "Other/").string() +
                  " passed.\r\n\r\nmanifest:\r\n\r\nnote b\r\nnote c\r\n");
    EXPECT_EQ(opened, std::vector<fs::path>{dir.path() / "My Set.ostra-soundset-log.txt"});
    EXPECT_EQ(verifyReportPath(dir.path() / "Other/"), verifyReportPath(dir.path() / "Other"));
}

// A report that cannot be written reaches the debug log line by line, never the console,
// and nothing is opened.
TEST(VerifyReport, AReportWithoutAFileGoesToTheLog)
{
    TempDir dir("report");
    // The report belongs beside the source, and "missing folder" is never created, so the file
    // cannot be written.
    const fs::path source = dir.path() / "missing folder" / "My Set";
    VerifyResult failed{source, {"first", "second"}, {"note a"}};
    std::vector<fs::path> opened;
    TestLogCapture log;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    writeVerifyReports({failed}, [&](const fs::path& report) { opened.push_back(report); });
    // Fetching the captured text also ends the capture, so it is done before the other checks can
    // print.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the host's console stays quiet";
    // The blank lines of the file form are left out here: a heading, two problems, the manifest
    // heading and one note make five log lines.
    EXPECT_EQ(TestLogCapture::snapshot(),
              (std::vector<std::string>{"verify for path " + source.string() + " reported 2 problem(s):",
                                        "first", "second", "manifest:", "note a"}));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(verifyReportPath(source)));
}

} // namespace
