/*
 * Tests the installing of sound sets, from the plan to the finished task. The Install fixture
 * builds a small set as a folder; planInstall compares it with the product's data folder, and
 * execute places the files while it records new and replaced presets and errors in the context.
 * Tests on InstallTask run the whole install on its worker, with a fake view manager answering the
 * overwrite question, and then look at the files, backups and receipts. Free functions for name
 * filtering, write budgets and backup folders are tested beside them.
 */
#include "AM_Files/AM_FileArchiveInstall.h"
#include "AM_Files/AM_FileArchiveConfig.h"
#include "AM_Files/AM_FileArchiveInstallTask.h"
#include "ArchiveTestSupport.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "ProductFolderSupport.h"
#include "support/FakeViewMan.h"
#include "support/FileText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace
{

// Replaces the content of an existing file, which is how tests turn an installed preset into an
// edited one. The write also renews the file's time.
void writeSetFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Whole seconds since the epoch, the unit of the install window and of the dates in a receipt.
std::int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// File times use their own clock, whose epoch may differ from the system clock's, so the value is
// converted and not just cast.
void setWriteTime(const fs::path& path, std::int64_t seconds)
{
    const auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    fs::last_write_time(path, std::chrono::file_clock::from_sys(sys));
}

// Keeps each percentage in order and still passes it on, so the base class behaves as usual.
class RecordingProgress : public AM_DisplayInfo::SingleReporterProgress
{
public:
    void setProgress(float percent) override
    {
        values.push_back(percent);
        SingleReporterProgress::setProgress(percent);
    }
    std::vector<float> values;
};

// The folder reader with every checksum dropped, as for a set that stores none.
class NoCrcReader : public DIR::Reader
{
public:
    // Call it after open(), which fills the entries; before that there is nothing to clear.
    void dropChecksums()
    {
        for (Entry& e : entries_)
            e.crc.reset();
    }
};

// A product data folder beside a stand-in library, and a sound set as a folder.
class Install : public ::testing::Test
{
protected:
    // Of the files written here three are installable: Deep.kpz, Manual.pdf and the Vocoder
    // module's x.kpz. The others are there to be filtered out by name, and Glass is an empty
    // folder that must arrive as a folder. Tests that expect 3 depend on this mix.
    void SetUp() override
    {
        root = product.root;
        data = product.data("SarvoPro");
        set = root / "Dark Pads";
        // Where the set's Presets/SarvoPro/Bass/Deep.kpz lands: Presets in the set becomes
        // UserPresets in the product's data folder.
        deep = data / "UserPresets/SarvoPro/Bass/Deep.kpz";

        writeSetFile(set / "config.json",
              R"({"type": "ostra-soundset", "title": "Dark Pads", "main_product": "SarvoPro", "sub_product": ["SarvoPro"]})");
        writeSetFile(set / "Presets/SarvoPro/Bass/Deep.kpz", "deep");
        writeSetFile(set / "Presets/SarvoPro/Info.plist", "plist");
        writeSetFile(set / "Presets/SarvoPro/.DS_Store", "ds");
        writeSetFile(set / "__MACOSX/Presets/x.kpz", "mac");
        writeSetFile(set / "Documentation/readme.xml", "xml");
        writeSetFile(set / "Documentation/Manual.pdf", "manual");
        writeSetFile(set / "Modules/Vocoder/x.kpz", "vocoder");
        fs::create_directories(set / "Wavetables" / "Glass");
        // 0x010203 is 66051, the same number that version 1.2.3 packs into.
        context.productInfo = {"ostra", "SarvoPro", "SarvoPro", 0x010203};
    }

    // Planning also has an effect on the context: the names of the modules in the set are added to
    // context.moduleNames. The default window marks no install time, so existing files are
    // compared by checksum.
    InstallPlan plan(Reader& reader, const UnchangedWindow& window = {})
    {
        const FolderMap map = FolderMap::build("ostra", "SarvoPro", {"SarvoPro"});
        return planInstall(reader, map, window, context.moduleNames, false);
    }
    // A failed assertion here leaves just this helper, not the calling test; the test is marked as
    // failed but goes on.
    void open(DIR::Reader& reader) { ASSERT_TRUE(reader.open(set, false, keepEverything)); }
    // Puts the set in place as the starting point for tests about existing files. The recorded new
    // presets are cleared so that a test sees those of its own install alone.
    void installFresh()
    {
        DIR::Reader reader;
        open(reader);
        RecordingProgress progress;
        plan(reader).execute(std::nullopt, reader, OverwriteMode::Replace, context, progress);
        context.newPresets.clear();
    }

    StandInProduct product{"install", {"SarvoPro"}};
    fs::path root;
    fs::path data;
    fs::path set;
    fs::path deep;
    // Shared by the plans and installs of one test, so error counts and preset lists add up across
    // them.
    InstallThreadContext context;
};

// Hidden names are skipped at any depth, but __MACOSX just as the top folder. Extensions are
// matched in exact case, so readme.XML is installed while readme.xml is not.
TEST(InstallNameFilter, LeavesOutConfigHiddenAndSystemFiles)
{
    const struct
    {
        const char* name;
        bool skipped;
    } cases[] = {
        {"config.json", true},
        {"Presets/SarvoPro/x.json", true},
        {"Presets/SarvoPro/.DS_Store", true},
        {".hidden/Presets/x.kpz", true},
        {"__MACOSX/Presets/x.kpz", true},
        {"Presets/__MACOSX/x.kpz", false},
        {"Documentation/readme.xml", true},
        {"Presets/SarvoPro/Info.plist", true},
        {"Documentation/readme.XML", false},
        {"Presets/SarvoPro/Deep.kpz", false},
        {"Documentation/Manual", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSkippedByNameFilter(c.name), c.skipped) << c.name;
}

TEST_F(Install, FreshSetLandsInTheProductFolders)
{
    DIR::Reader reader;
    open(reader);
    const InstallPlan p = plan(reader);
    EXPECT_EQ(p.conflicts, 0);
    // Counts files to be written; the empty Glass folder is created as well but not counted.
    EXPECT_EQ(p.toInstall, 3);
    EXPECT_EQ(context.moduleNames, (std::set<std::string>{"Vocoder"}));

    RecordingProgress progress;
    // Ask is enough here, since the mode is consulted at a conflict and this plan has none.
    p.execute(std::nullopt, reader, OverwriteMode::Ask, context, progress);
    EXPECT_EQ(fileText(deep), "deep");
    EXPECT_EQ(fileText(data / "Documentation/Manual.pdf"), "manual");
    EXPECT_EQ(fileText(data / "Modules/Vocoder/x.kpz"), "vocoder");
    EXPECT_TRUE(fs::is_directory(data / "Wavetables/Glass"));
    EXPECT_FALSE(fs::exists(data / "Documentation/readme.xml"));
    EXPECT_FALSE(fs::exists(data / "UserPresets/SarvoPro/Info.plist"));
    EXPECT_FALSE(fs::exists(data / "UserPresets/SarvoPro/.DS_Store"));
    // Just the file from Presets is reported: the library is to hear of presets, not of the manual
    // or of module files.
    EXPECT_EQ(context.newPresets, std::vector<fs::path>{deep});
    EXPECT_TRUE(context.replacedPresets.empty());
    EXPECT_EQ(context.errorCount, 0);

    // One report for each entry of the plan, rising strictly from 0 to 100.
    ASSERT_EQ(progress.values.size(), p.entries.size());
    // The checks on the first and last value, 0 and 100, need two separate reports.
    ASSERT_GE(progress.values.size(), 2u);
    EXPECT_EQ(progress.values.front(), 0.0f);
    EXPECT_EQ(progress.values.back(), 100.0f);
    for (std::size_t i = 1; i < progress.values.size(); ++i)
        EXPECT_GT(progress.values[i], progress.values[i - 1]);
}

TEST_F(Install, ExistingFilesAreJudgedByWindowThenChecksum)
{
    installFresh();
    // Taken after the install, so the placed files are no newer than this and lie well before a
    // window that starts 100 seconds later.
    const std::int64_t now = secondsNow();
    // Same bytes outside the window: the checksum finds them identical.
    {
        DIR::Reader reader;
        open(reader);
        const InstallPlan p = plan(reader, {now + 100, now + 200});
        EXPECT_EQ(p.conflicts, 0);
        EXPECT_EQ(p.toInstall, 0);
    }
    // Other bytes: a conflict outside the window, but taken unread as identical inside it.
    writeSetFile(deep, "edited by the user");
    // Must follow the write, which would otherwise set the time to the present again. now - 50
    // lies between now - 60 and now - 40, but not between now + 100 and now + 200.
    setWriteTime(deep, now - 50);
    {
        DIR::Reader reader;
        open(reader);
        // One conflict and not three: the other two files still hold the set's bytes and pass by
        // their checksums.
        EXPECT_EQ(plan(reader, {now + 100, now + 200}).conflicts, 1);
        // Here the edited preset passes by its time alone, while the other two, written at about
        // now, lie outside the window and pass by checksum.
        const InstallPlan inside = plan(reader, {now - 60, now - 40});
        EXPECT_EQ(inside.conflicts, 0);
        EXPECT_EQ(inside.toInstall, 0);
    }
    // A set without checksums conflicts wherever a file exists outside the window.
    {
        NoCrcReader reader;
        open(reader);
        reader.dropChecksums();
        // Without a checksum equality cannot be shown, so the two untouched files conflict just
        // like the edited one.
        EXPECT_EQ(plan(reader, {now + 100, now + 200}).conflicts, 3);
    }
}

struct ModeCase
{
    const char* name;
    OverwriteMode mode;
    // False hands execute an empty backup folder, which is a failure for Replace but of no concern
    // to Delete.
    bool withBackup;
    const char* afterwards; // content of the preset after placement
    bool backedUp;
    // How many entries the install has to count as failed.
    std::int32_t errors;
};

class InstallConflict : public Install, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(InstallConflict, ModeDecidesTheOldFilesFate)
{
    const ModeCase& c = GetParam();
    installFresh();
    writeSetFile(deep, "old");
    DIR::Reader reader;
    open(reader);
    const InstallPlan p = plan(reader);
    // Just the edited preset conflicts. If this number were different, the error and preset counts
    // below would mean something else.
    ASSERT_EQ(p.conflicts, 1);

    const fs::path backups = data / "Backups";
    const auto backup = c.withBackup ? makeBackupFolder(backups, "install", "Dark Pads") : std::nullopt;
    RecordingProgress progress;
    p.execute(backup, reader, c.mode, context, progress);

    EXPECT_EQ(fileText(deep), c.afterwards);
    EXPECT_EQ(context.errorCount, c.errors);
    // No leftover named Deep.kpz_delete may stay beside the preset, whichever mode ran.
    EXPECT_FALSE(fs::exists(fs::path(deep.string() + "_delete")));
    if (c.backedUp)
    {
        ASSERT_TRUE(backup);
        // The backup keeps the entry's path as it is in the set, starting at Presets, and not the
        // path in the data folder.
        EXPECT_EQ(fileText(*backup / "Presets/SarvoPro/Bass/Deep.kpz"), "old");
    }
    // "deep" is the text from the set, so finding it means the new file was placed. Such a preset
    // is reported as replaced and never as new, because the library knows it already.
    const bool replaced = std::string(c.afterwards) == "deep";
    EXPECT_EQ(context.replacedPresets, replaced ? std::vector<fs::path>{deep} : std::vector<fs::path>{});
    EXPECT_TRUE(context.newPresets.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, InstallConflict,
                         ::testing::Values(ModeCase{"skip", OverwriteMode::Skip, true, "old", false, 0},
                                           ModeCase{"delete", OverwriteMode::Delete, false, "deep", false, 0},
                                           ModeCase{"replace", OverwriteMode::Replace, true, "deep", true, 0},
                                           // Nowhere to keep the old file: it stays, counted.
                                           ModeCase{"replaceWithoutBackup", OverwriteMode::Replace, false, "old",
                                                    false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailedEntryCase
{
    const char* name;
    // Whether an older preset is already in place when the write fails; it must then survive
    // unchanged, even in Delete mode.
    bool existing;
    OverwriteMode mode;
};

class InstallFailedEntry : public Install, public ::testing::WithParamInterface<FailedEntryCase>
{
};

// The set's preset cannot be written whole (the disk fills): nothing of it is left, an old
// file stays as it was, and the library hears of no new or replaced preset.
TEST_P(InstallFailedEntry, LeavesNothingAndCountsNoPreset)
{
    const FailedEntryCase& c = GetParam();
    if (c.existing)
    {
        installFresh();
        writeSetFile(deep, "old");
    }
    // 3 MiB against the limit of 1 MiB below, so the write fails partway. This has to be written
    // before the limit starts, or the set itself could not be made.
    writeSetFile(set / "Presets/SarvoPro/Bass/Deep.kpz", std::string(std::size_t(3) << 20, 'd'));
    DIR::Reader reader;
    open(reader);
    const InstallPlan p = plan(reader);
    const auto backup = makeBackupFolder(data / "Backups", "install", "Dark Pads");
    RecordingProgress progress;
    {
        // Confined to this block so that execute runs under the limit and the checks after it do
        // not.
        archive_test::FileSizeLimit full(std::size_t(1) << 20);
        p.execute(backup, reader, c.mode, context, progress);
    }
    EXPECT_EQ(context.errorCount, 1);
    // The system's text for a write beyond the file size limit; it shows that the first error
    // keeps the real cause.
    EXPECT_NE(context.firstError.find("File too large"), std::string::npos) << context.firstError;
    EXPECT_TRUE(context.newPresets.empty());
    EXPECT_TRUE(context.replacedPresets.empty());
    // Lists the whole folder instead of looking for one name, so a partial file is found under
    // whatever name it was written.
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(deep.parent_path()))
        left.push_back(item.path().filename().string());
    EXPECT_EQ(left, c.existing ? std::vector<std::string>{"Deep.kpz"} : std::vector<std::string>{});
    if (c.existing)
    {
        EXPECT_EQ(fileText(deep), "old");
    }
    EXPECT_EQ(fileText(data / "Documentation/Manual.pdf"), "manual"); // the rest is placed
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallFailedEntry,
                         ::testing::Values(FailedEntryCase{"fresh", false, OverwriteMode::Replace},
                                           FailedEntryCase{"replace", true, OverwriteMode::Replace},
                                           FailedEntryCase{"delete", true, OverwriteMode::Delete}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BudgetCase
{
    const char* name;
    // Empty for a set that is a folder: it has no packed size, so the ratio is not applied and
    // free space alone decides.
    std::optional<std::uint64_t> packedSize;
    std::uint64_t freeBytes;
    const char* problem; // none: fits
};

// Two files of 600 bytes each on one file system: together they count against its space.
TEST(WriteBudget, BoundsByPackedSizeAndFreeSpaceOfEachDisk)
{
    // The two files to be written add up to 600 + 600 = 1200 bytes. The third entry is marked as
    // existing and identical, so its 5000 bytes do not count, and the folder adds none.
    InstallPlan plan;
    plan.entries.push_back({"Presets/a.kpz", "/p", "a.kpz", false, false, false, 600});
    plan.entries.push_back({"Documentation/b.pdf", "/d", "b.pdf", false, false, false, 600});
    plan.entries.push_back({"Presets/same.kpz", "/p", "same.kpz", false, true, true, 5000});
    plan.entries.push_back({"Wavetables", "/w", "", true, false, false, 0});
    // A packed size of 10 allows 10 * 200 = 2000 bytes, while 5 allows 1000 and fails for 1200.
    // Free space of exactly 1200 is enough; 1199 is one byte short.
    const std::vector<BudgetCase> cases = {
        {"fits", 10, 1200, nullptr},
        {"folder without a packed size", std::nullopt, 1200, nullptr},
        {"more than the ratio allows", 5, 1 << 20,
         "would write 1200 bytes from an archive of 5 bytes, more than 200 times its size"},
        {"more than the disk has free", 100, 1199,
         "needs 1200 bytes on the disk of '/p', which has 1199 bytes free"},
    };
    for (const BudgetCase& c : cases)
    {
        const auto problem = writeBudgetProblem({{"Pads", c.packedSize, 200, &plan}},
                                                [&c](const fs::path&) {
                                                    // The same 7 for every path makes /p and /d one file
                                                    // system, so their sizes are summed. Taken singly,
                                                    // each 600 would fit into 1199.
                                                    return FreeSpace{7, c.freeBytes};
                                                });
        if (!c.problem)
        {
            EXPECT_FALSE(problem) << c.name << ": " << problem.value_or("");
            continue;
        }
        EXPECT_NE(problem.value_or("").find(c.problem), std::string::npos)
            << c.name << ": " << problem.value_or("");
    }
}

TEST_F(Install, ModeWithoutAnswerEndsTheInstallAtTheConflict)
{
    installFresh();
    writeSetFile(deep, "old");
    // Neither mode says what to do with an existing file. Ask has to be turned into an answer
    // before execute, and Stop should not get that far, so both end in the same error with the old
    // file in place.
    for (const OverwriteMode mode : {OverwriteMode::Stop, OverwriteMode::Ask})
    {
        DIR::Reader reader;
        open(reader);
        RecordingProgress progress;
        try
        {
            plan(reader).execute(std::nullopt, reader, mode, context, progress);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "ERROR: overwrite mode invalid.");
        }
        EXPECT_EQ(fileText(deep), "old");
    }
}

TEST_F(Install, MissingSubProductListIsTheSetsError)
{
    DIR::Reader reader;
    open(reader);
    // The plan expects a list under this key. A plain string has the wrong type, and the failed
    // cast reaches the caller instead of being taken as an empty list.
    reader.setUserData(ConfigKey::kSubProduct, std::string("SarvoPro"));
    EXPECT_THROW(plan(reader), boost::bad_any_cast);
}

TEST_F(Install, LinkInTheWayKeepsWritesInsideTheFolder)
{
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    fs::create_directories(data / "UserPresets/SarvoPro");
    // The link takes the place of the Bass folder, so a write to Bass/Deep.kpz that followed it
    // would land in the outside folder.
    fs::create_directory_symlink(outside, data / "UserPresets/SarvoPro/Bass");

    // Set up before planning, so the message counts whether it is logged while planning or while
    // placing.
    TestLogCapture log;
    DIR::Reader reader;
    open(reader);
    const InstallPlan p = plan(reader);
    RecordingProgress progress;
    p.execute(std::nullopt, reader, OverwriteMode::Replace, context, progress);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(log.countContaining("ERROR: install leaves out 'Presets/SarvoPro/Bass/Deep.kpz'"), 1);
    // One refused entry does not stop the rest of the set.
    EXPECT_EQ(fileText(data / "Modules/Vocoder/x.kpz"), "vocoder");
}

TEST(BackupFolder, NamedByLocalTimeKindAndPlainName)
{
    const fs::path base = fs::temp_directory_path() / ("sarvo-backups-" + std::to_string(::getpid()));
    fs::remove_all(base);
    const auto first = makeBackupFolder(base, "install", "Dark Pads");
    ASSERT_TRUE(first);
    EXPECT_TRUE(fs::is_directory(*first));
    EXPECT_EQ(first->parent_path(), base);
    // The parts of the date have no leading zeros, as in Y2031M3D7h9m5s2-install-Dark Pads.
    EXPECT_TRUE(std::regex_match(first->filename().string(),
                                 std::regex(R"(Y20\d\dM[1-9]\d?D[1-9]\d?h\d{1,2}m\d{1,2}s\d{1,2}-install-Dark Pads)")))
        << *first;

    // A title that climbs or holds separators stays one folder below the base.
    for (const char* title : {"../x", "a/b", "../../../../tmp/evil", ".."})
    {
        const auto folder = makeBackupFolder(base, "install", title);
        ASSERT_TRUE(folder) << title;
        // Comparing the parent shows that the title added exactly one level below the base and did
        // not climb out of it.
        EXPECT_EQ(folder->parent_path(), base) << title;
        EXPECT_TRUE(fs::is_directory(*folder)) << title;
    }
    // Taken names are numbered on, so two backups never share a folder.
    const auto again = makeBackupFolder(base, "install", "Dark Pads");
    // Made with the same kind and title as the first, possibly within the same second, so the time
    // alone might not tell the two apart.
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *first);
    fs::remove_all(base);
}

// The whole task on its worker, watched from a fake editor that answers from its script.
class InstallTask : public Install
{
protected:
    // Starts the install on its worker and serves the fake editor from this thread until the watch
    // reports the end. The result says just that the progress was finished: it is also true after
    // a refused or stopped install, so tests look at completed, the files and the error count as
    // well.
    bool run(const std::vector<fs::path>& archives, InstallCompletion completion = {})
    {
        // Each run is a task of its own, as when the receiver starts one.
        task = std::make_shared<InstallThreadContext>();
        task->productInfo = context.productInfo;
        task->mode = mode;
        progress = std::make_shared<RecordingProgress>();
        bool result = false;
        {
            // Lives in an inner block, so the watch is gone before the test looks at the task's
            // results.
            TaskWatch watch(viewMan, task, [] {});
            task->setWorker(install(archives, progress, task, [&, completion](InstallThreadContext& c,
                                                                                   AM_DisplayInfo::Progress& p) {
                // Reached when the install gets to its completion; a stop or a refusal before
                // writing leaves the flag as it was.
                completed = true;
                if (completion) completion(c, p);
            }));
            while (watch.running())
            {
                // The overwrite question is answered from here. Without these ticks an install
                // that asks would wait for its answer forever.
                viewMan.tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            result = progress->isFinished();
        }
        return result;
    }
    // No Backups folder counts as no backups; iterating over a missing folder would throw.
    std::vector<fs::path> backupsMade() const
    {
        std::vector<fs::path> found;
        if (fs::exists(data / "Backups"))
            for (const auto& e : fs::directory_iterator(data / "Backups"))
                found.push_back(e.path());
        return found;
    }

    FakeViewMan viewMan;
    // Copied into each new task, so a test can choose a mode before it calls run.
    OverwriteMode mode = OverwriteMode::Ask;
    std::shared_ptr<RecordingProgress> progress = std::make_shared<RecordingProgress>();
    // Replaced by each run and kept afterwards for the checks. The fixture's context gives it the
    // product info and is otherwise not used by the run.
    std::shared_ptr<InstallThreadContext> task;
    // Not reset by run, so a test that runs twice has to clear it between the runs.
    bool completed = false;
};

TEST_F(InstallTask, FreshInstallWritesFilesReceiptAndHandsNewPresetsOn)
{
    std::vector<std::u16string> added;
    const auto rescan = rescanInstalledPresets(
        [&](const std::vector<std::u16string>& changed, const std::vector<std::u16string>& newFiles,
            const std::function<void(std::int32_t, std::int32_t)>& report) {
            EXPECT_TRUE(changed.empty());
            added = newFiles;
            report(1, 1);
            return true;
        });
    // Taken before the run as a lower bound for the start date in the receipt.
    const std::int64_t before = secondsNow();
    ASSERT_TRUE(run({set}, rescan));
    EXPECT_TRUE(completed);
    EXPECT_EQ(fileText(deep), "deep");
    EXPECT_EQ(task->moduleNames, (std::set<std::string>{"Vocoder"}));
    EXPECT_EQ(task->installedSoundsets, std::vector<std::string>{"Dark Pads"});
    // The completion passes on full disk paths, converted from UTF-8 to the library's wide
    // strings.
    EXPECT_EQ(added, std::vector<std::u16string>{AM_STD::utf8ToWide(deep.string())});
    EXPECT_TRUE(viewMan.dialogs.empty());
    // Nothing was replaced, so not even an empty backup folder may be left.
    EXPECT_TRUE(backupsMade().empty());
    EXPECT_STREQ(progress->getText(), "soundsets installed");

    const auto receipt = readInstallReceipt("ostra", "SarvoPro", "Dark Pads");
    ASSERT_TRUE(receipt);
    EXPECT_EQ((*receipt)["main_product"], "SarvoPro");
    EXPECT_EQ((*receipt)["sub_product"], "SarvoPro");
    EXPECT_EQ((*receipt)["manufacturer"], "ostra");
    // The set's config names neither a minimum version nor a revision, and both are recorded as 0.
    EXPECT_EQ((*receipt)["min_product_version"], 0);
    EXPECT_EQ((*receipt)["revision"], 0);
    EXPECT_GE((*receipt)["LastInstallDateStarted"].get<std::int64_t>(), before);
    EXPECT_GE((*receipt)["LastInstallDateFinished"], (*receipt)["LastInstallDateStarted"]);
    // Files are listed by their names in the set, not by where they were placed. Skipped files and
    // the empty folder are not in the list.
    EXPECT_EQ((*receipt)["placed_files"], nlohmann::json({"Documentation/Manual.pdf", "Modules/Vocoder/x.kpz",
                                                          "Presets/SarvoPro/Bass/Deep.kpz"}));
}

// An entry that cannot be written whole is no preset for the library and no file of the
// receipt; what was placed is both.
TEST_F(InstallTask, FailedEntryIsLeftOutOfTheReceiptAndTheNewPresets)
{
    writeSetFile(set / "Presets/SarvoPro/Bass/Deep.kpz", std::string(std::size_t(3) << 20, 'd'));
    std::vector<std::u16string> added;
    const auto rescan = rescanInstalledPresets(
        [&](const std::vector<std::u16string>&, const std::vector<std::u16string>& newFiles,
            const std::function<void(std::int32_t, std::int32_t)>&)
        {
            added = newFiles;
            return true;
        });
    {
        // Covers the whole run, receipt included; the receipt is far below 1 MiB and can still be
        // written.
        archive_test::FileSizeLimit full(std::size_t(1) << 20);
        ASSERT_TRUE(run({set}, rescan));
    }
    EXPECT_EQ(task->errorCount, 1);
    EXPECT_FALSE(fs::exists(deep));
    EXPECT_TRUE(added.empty());
    const auto receipt = readInstallReceipt("ostra", "SarvoPro", "Dark Pads");
    ASSERT_TRUE(receipt);
    // The failed preset is missing while the two files that were placed remain listed.
    EXPECT_EQ((*receipt)["placed_files"],
              nlohmann::json({"Documentation/Manual.pdf", "Modules/Vocoder/x.kpz"}));
}

// A set of which nothing could be placed is not installed, and gets no receipt: one would
// say it was. Beside it, a set that was placed gets its receipt as ever.
TEST_F(InstallTask, ASetWhoseEveryEntryFailedGetsNoReceipt)
{
    const fs::path big = root / "Big Pads";
    writeSetFile(big / "config.json",
                 R"({"type": "ostra-soundset", "title": "Big Pads", "main_product": "SarvoPro", )"
                 R"("sub_product": ["SarvoPro"]})");
    // The only installable file of this set, and it is over the limit, so nothing of the set can
    // be placed.
    writeSetFile(big / "Presets/SarvoPro/Huge.kpz", std::string(std::size_t(3) << 20, 'h'));
    TestLogCapture log;
    {
        archive_test::FileSizeLimit full(std::size_t(1) << 20);
        // The failing set comes first, which shows that the install goes on to the next archive.
        ASSERT_TRUE(run({big, set}));
    }
    EXPECT_EQ(task->errorCount, 1);
    EXPECT_FALSE(fs::exists(data / "UserPresets/SarvoPro/Huge.kpz"));
    EXPECT_FALSE(readInstallReceipt("ostra", "SarvoPro", "Big Pads"));
    EXPECT_EQ(
        log.countContaining("'Big Pads' was not installed (1 of its entries failed); no install receipt"), 1);
    EXPECT_TRUE(readInstallReceipt("ostra", "SarvoPro", "Dark Pads"));
    EXPECT_EQ(fileText(deep), "deep");
}

TEST_F(InstallTask, UnchangedSetIsAlreadyInstalled)
{
    ASSERT_TRUE(run({set}));
    completed = false;
    // The first run left both the files and a receipt, so this one finds nothing to place. It
    // still reaches its completion, but without new presets.
    ASSERT_TRUE(run({set}));
    EXPECT_TRUE(completed);
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_TRUE(backupsMade().empty());
    EXPECT_TRUE(task->newPresets.empty());
    EXPECT_STREQ(progress->getText(), "soundset already installed");
}

struct AnswerCase
{
    const char* answer;
    const char* afterwards;
    // True expects one backup folder for each of the two sets.
    bool backedUp;
    // Stop ends the task without its completion; Skip leaves the old files and completes.
    bool completes;
};

class InstallAnswer : public InstallTask, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(InstallAnswer, OneQuestionCoversEveryArchive)
{
    const AnswerCase& c = GetParam();
    // A second set whose title climbs: its receipt and backup must stay in their folders.
    const fs::path other = root / "Other";
    writeSetFile(other / "config.json",
          R"({"type": "ostra-soundset", "title": "../x", "main_product": "SarvoPro", "sub_product": ["SarvoPro"]})");
    writeSetFile(other / "Presets/SarvoPro/Lead.kpz", "lead");
    ASSERT_TRUE(run({set, other}));
    const fs::path lead = data / "UserPresets/SarvoPro/Lead.kpz";
    writeSetFile(deep, "old");
    writeSetFile(lead, "old lead");
    const std::int64_t now = secondsNow();
    // The receipt of the first run marks its install time as a window in which files are taken as
    // unchanged unread. The edits come right after that run, so their times are moved 1000 seconds
    // on to make sure they are compared and found to conflict.
    setWriteTime(deep, now + 1000); // outside the receipt's window
    setWriteTime(lead, now + 1000);

    // One answer for two conflicting sets; the check for a single dialog below shows that the
    // second set does not ask again.
    viewMan.script = {c.answer};
    completed = false;
    TestLogCapture log;
    ASSERT_TRUE(run({set, other}));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Replace", "Skip", "Stop"}));
    EXPECT_EQ(viewMan.dialogs[0].caption, "Items already exist in the location. Do you want to replace them?");
    EXPECT_TRUE(task->hadConflicts);
    EXPECT_EQ(completed, c.completes);
    EXPECT_EQ(fileText(deep), c.afterwards);

    const auto backups = backupsMade();
    EXPECT_EQ(backups.size(), c.backedUp ? 2u : 0u);
    for (const fs::path& b : backups)
    {
        const std::string name = b.filename().string();
        // The title "../x" gives ".._x" and then, with its leading dot replaced, "_._x".
        const bool dark = name.ends_with("-install-Dark Pads");
        EXPECT_TRUE(dark || name.ends_with("-install-_._x")) << name;
        EXPECT_EQ(fileText(b / (dark ? "Presets/SarvoPro/Bass/Deep.kpz" : "Presets/SarvoPro/Lead.kpz")),
                  dark ? "old" : "old lead");
    }
    EXPECT_TRUE(fs::exists(data / "Receipts" / "_._x.json"));
    // Receipts/../x.json, the place a title used unchanged would have led to.
    EXPECT_FALSE(fs::exists(data / "x.json"));
    EXPECT_FALSE(fs::exists(root / "lib" / "x.json"));
}

INSTANTIATE_TEST_SUITE_P(Answers, InstallAnswer,
                         ::testing::Values(AnswerCase{"Replace", "deep", true, true},
                                           AnswerCase{"Skip", "old", false, true},
                                           AnswerCase{"Stop", "old", false, false}),
                         [](const auto& info) { return std::string(info.param.answer); });

TEST_F(InstallTask, DamagedReceiptIsReadAsNone)
{
    ASSERT_TRUE(run({set}));
    // Asked for by product and title, so the test damages the very file that the next run reads.
    const auto receipt = installReceiptPath("ostra", "SarvoPro", "Dark Pads");
    ASSERT_TRUE(receipt);
    // The first text is not JSON. The second parses, but holds text where the start date has to be
    // a number; both must count as no receipt.
    for (const char* damage : {"{ not json", R"({"LastInstallDateStarted": "yesterday"})"})
    {
        std::ofstream(*receipt, std::ios::trunc) << damage;
        // A new capture for each pass, so the expected count of one belongs to this pass alone.
        TestLogCapture log;
        completed = false;
        ASSERT_TRUE(run({set}));
        EXPECT_TRUE(completed) << damage;
        EXPECT_EQ(log.countContaining("install receipt of soundset 'Dark Pads' is damaged"), 1) << damage;
        // Without a usable receipt there is no window, and the checksums still find the files
        // identical.
        EXPECT_STREQ(progress->getText(), "soundset already installed") << damage;
    }
}

TEST_F(InstallTask, ArchiveWithoutReaderEndsBeforeAnything)
{
    TestLogCapture log;
    // The good set comes first on purpose: it must not be placed either, so readers for all
    // archives have to be found before the first write.
    ASSERT_TRUE(run({set, root / "missing.txt"}));
    EXPECT_FALSE(completed);
    EXPECT_FALSE(fs::exists(deep));
    EXPECT_EQ(log.countContaining("ERROR: install failed"), 1);
}

// A small archive that inflates far past its size is refused whole, before any file of it
// is written, and says why.
TEST_F(InstallTask, ArchiveThatWouldWriteFarMoreThanItsSizeIsRefusedBeforeWriting)
{
    // Big.kpz holds 16 MiB of zeros, 16777216 bytes. Deflate packs those to roughly 16 KB, and 200
    // times an archive of about that size is near 3 to 4 million bytes, far below what would be
    // written.
    const fs::path zip = root / "Bomb.ostra-soundset";
    archive_test::writeFile(
        zip,
        archive_test::rawZip(
            {{"config.json", R"({"type": "ostra-soundset", "title": "Bomb", "sub_product": ["SarvoPro"]})"},
             {"Presets/SarvoPro/Small.kpz", "small"},
             archive_test::deflatedZeros("Presets/SarvoPro/Big.kpz", 16u << 20)}));
    TestLogCapture log;
    EXPECT_TRUE(run({zip}));
    EXPECT_FALSE(completed);
    EXPECT_EQ(task->errorCount, 1);
    EXPECT_NE(task->firstError.find("more than 200 times its size"), std::string::npos) << task->firstError;
    // Small.kpz would fit by itself; its absence shows that the size check comes before the first
    // file and covers the archive as a whole.
    EXPECT_FALSE(fs::exists(data / "UserPresets/SarvoPro/Small.kpz"));
    EXPECT_FALSE(fs::exists(data / "UserPresets/SarvoPro/Big.kpz"));
    EXPECT_FALSE(readInstallReceipt("ostra", "SarvoPro", "Bomb"));
    EXPECT_EQ(log.countContaining("ERROR: install refused before writing"), 1);
}

} // namespace
