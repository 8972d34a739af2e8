// A user's collection as the library meets it: thousands of presets made from a fixture
// preset, with broken files among them, scanned through the preset manager on the scan's own
// thread while the editor searches; and a library file that is damaged when it is opened.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utf8.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "PresetManagerRig.h"
#include "PresetsTestSupport.h"
#include "presets/library/AM_PresetsScan.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string randomBytes(std::size_t n)
{
    std::mt19937 random(93);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

// The fixture preset, its bank renamed; the key its tag list does not know is left out so
// that the log holds what the broken files cause.
std::string presetText(int i)
{
    static const std::string fixture = []
    {
        std::string text = readAll(fs::path(SARVO_TEST_DATA) / "preset" / "Discovered.kpz");
        const auto genre = text.find("Genre:");
        if (genre != std::string::npos) text.erase(genre, text.find("*/") - genre);
        return text;
    }();
    std::string text = fixture;
    const auto bank = text.find("Factory A");
    if (bank != std::string::npos) text.replace(bank, 9, "Bank " + std::to_string(i % 12));
    return text;
}

struct BrokenFile
{
    const char* name;
    std::string text;
    // Indexed all the same (its texts mended), or left out.
    bool indexed;
};

// Each kind once per folder of its own, so that a line naming one names nothing else.
const std::vector<BrokenFile>& brokenFiles()
{
    static const std::vector<BrokenFile> files = {
        {"Random bytes", randomBytes(3000), false},
        {"Shopping list", "Shopping list:\nmilk, bread\n", false},
        {"Open quote", "/*@Meta\nAuthor:\n'Ann\n\nBank:\n'Factory A'\n*/\n#AM=Sarvo Pro\n#cm=main\nCcOp=2\n", false},
        {"Open block", "/*@Meta\nAuthor:\n'Ann'\n\n#AM=Sarvo Pro\n#cm=main\nTgt=ENV1:Att\nWave='Tri'\n", false},
        {"Bad bytes", "/*@Meta\nAuthor:\n'Ann\xC3( Smith'\n*/\n#AM=Sarvo Pro\n#cm=main\nCcOp=2\n", true},
    };
    return files;
}

// The typical search during a scan takes less than this. Under a sanitizer every step runs
// ten times slower or more. The median is held to it, not the longest: the tests run beside
// many others, and a search that the scheduler leaves waiting says nothing of the writer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds kSearchBound{500};
#else
constexpr std::chrono::milliseconds kSearchBound{50};
#endif
// No search takes this long unless it waited for the scan's whole write (or for SQLite's
// busy timeout of 2 s).
constexpr std::chrono::milliseconds kWaitedForTheWriter{1500};

constexpr int kPresets = 3000;
constexpr int kFolders = 30;
constexpr int kBrokenCopies = 4;

class CollectionScan : public ::testing::Test
{
protected:
    CollectionScan()
    {
        rig.installTagList();
        writeCollection(0, kPresets);
        writeBytes(domain / "Odd names" / "Broken name \xff.kpz", presetText(0));
        for (int copy = 0; copy < kBrokenCopies; ++copy)
            for (const auto& broken : brokenFiles())
                writeBytes(domain / ("Broken " + std::to_string(copy)) / (std::string(broken.name) + ".kpz"),
                           broken.text);
    }
    void writeCollection(int from, int to)
    {
        for (int i = from; i < to; ++i)
            writeBytes(domain / ("Folder " + std::to_string(i % kFolders)) / ("Pad " + std::to_string(i) + ".kpz"),
                       presetText(i));
    }
    AM_Presets::Database::Impl& open()
    {
        list = rig.setup(manager);
        EXPECT_TRUE(rig.waitReady(*list));
        return *list->getDatabase(1)->impl;
    }
    bool waitScanEnd(AM_Presets::Database::Impl& impl)
    {
        for (int i = 0; i < 4000; ++i)
        {
            rig.viewMan.tick();
            if (impl.status() == AM_Presets::kStatusReady && !impl.scanner->threadRunning()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static std::int64_t presetCount(AM_Presets::Database::Impl& impl)
    {
        return AM_Sqlite::query_int64(impl.database(), "SELECT COUNT(*) FROM presets;");
    }

    TestLogCapture log;
    PresetManagerRig rig;
    fs::path domain = rig.data / "Presets" / "SarvoPro";
    AM_PresetManagerImpl manager;
    std::unique_ptr<ModulePresetList> list;
};

} // namespace

TEST_F(CollectionScan, BrokenFilesAreLeftOutAndLoggedOnceByNameAndEveryStoredTextIsUtf8)
{
    AM_Presets::Database::Impl& impl = open();

    std::int64_t indexedBroken = 0;
    for (const auto& broken : brokenFiles())
    {
        const std::string name = broken.name;
        const std::int32_t rows =
            impl.owner().queryIntWithParams("SELECT COUNT(*) FROM presets WHERE name = ?;", {name});
        EXPECT_EQ(rows, broken.indexed ? kBrokenCopies : 0) << name;
        if (broken.indexed) indexedBroken += kBrokenCopies;
        for (int copy = 0; copy < kBrokenCopies; ++copy)
        {
            const std::string file = "Broken " + std::to_string(copy) + "/" + name + ".kpz";
            EXPECT_EQ(TestLogCapture::countContaining(file), 1) << file;
        }
    }
    // A name that is no UTF-8 could be stored only as it is: the file stays out, named once.
    EXPECT_EQ(TestLogCapture::countContaining("Broken name"), 1);
    EXPECT_TRUE(textColumn(impl.database(), "SELECT name FROM presets WHERE name LIKE 'Broken name%';").empty());
    EXPECT_EQ(presetCount(impl), kPresets + indexedBroken);
    // No line carries a preset's body (an unclosed block once logged all of it).
    EXPECT_EQ(TestLogCapture::countContaining("CcOp=2"), 0);
    EXPECT_EQ(TestLogCapture::countContaining("Tgt=ENV1"), 0);
    // Nor does the first scan report an SQLite error (it once cleaned a dump that no scan had made).
    EXPECT_EQ(TestLogCapture::countContaining("sqlite error"), 0);

    AM_Sqlite::statement texts(impl.database(), "SELECT name, path, author, desc, use, bank FROM presets;");
    std::int64_t invalid = 0;
    while (texts.step())
        for (int column = 0; column < 6; ++column)
        {
            const std::string text = texts.column_text(column);
            if (!utf8::is_valid(text.begin(), text.end())) ++invalid;
        }
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(textColumn(impl.database(), "SELECT DISTINCT author FROM presets WHERE name = 'Bad bytes';"),
              std::vector<std::string>{"Ann\xEF\xBF\xBD( Smith"});
    EXPECT_EQ(textColumn(impl.database(), "SELECT DISTINCT author FROM presets WHERE name = 'Pad 7';"),
              std::vector<std::string>{"Ann O'Neil"});
}

// The editor searches back to back on its own thread, between timer ticks, while a rescan
// replaces the rows on the scan's thread: every count it reads is the old library's or the
// new one's, no search waits long for the writer, and the scan still runs to its end.
// (Searches once ran here on two threads sharing the library's connection: a statement of
// one always open kept the connection's snapshot, so the timer read the scan state of the
// old library and the scan's end was seen only when both happened to finish at once. The
// library's connection belongs to the editor's thread, as here.)
TEST_F(CollectionScan, SearchesDuringARescanSeeTheOldOrTheNewLibraryAndReturnPromptly)
{
    AM_Presets::Database::Impl& impl = open();
    const std::int64_t before = presetCount(impl);
    writeCollection(kPresets, kPresets + 500);
    const std::int64_t after = before + 500;

    std::set<std::int64_t> seen;
    std::vector<std::chrono::steady_clock::duration> took;
    const auto search = [&]
    {
        const auto began = std::chrono::steady_clock::now();
        const auto found = impl.queryPresets(AM_Sqlite::bound_sql{
            "SELECT presetID, name, path, format, -1 FROM presets WHERE name LIKE ?1 OR author LIKE ?1;",
            {"%Pad 1%"}});
        const std::int64_t count = presetCount(impl);
        took.push_back(std::chrono::steady_clock::now() - began);
        seen.insert(count);
        EXPECT_FALSE(found.empty());
    };
    search();
    const auto scanBegan = std::chrono::steady_clock::now();
    ASSERT_TRUE(impl.startScan(false, false, false));
    int searchesDuring = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - scanBegan < std::chrono::seconds(60))
    {
        rig.viewMan.tick();
        ended = impl.status() == AM_Presets::kStatusReady && !impl.scanner->threadRunning();
        search();
        if (!ended) ++searchesDuring;
    }
    const auto scanTook = std::chrono::steady_clock::now() - scanBegan;
    ASSERT_TRUE(ended) << "the scan's end was not seen within a minute";
    // The search right after the end read the new library.
    EXPECT_EQ(presetCount(impl), after);
    for (const std::int64_t count : seen)
        EXPECT_TRUE(count == before || count == after) << count << " of " << before << " / " << after;
    EXPECT_TRUE(seen.count(before));
    EXPECT_TRUE(seen.count(after));
    EXPECT_GT(searchesDuring, 10) << "the searches stalled during the scan";
    std::sort(took.begin(), took.end());
    EXPECT_LT(took[took.size() / 2], kSearchBound);
    EXPECT_LT(took.back(), kWaitedForTheWriter);
    EXPECT_LT(scanTook, std::chrono::seconds(30));
}

namespace
{

struct DamagedLibrary
{
    const char* label;
    // Makes the damage at the library's path; the first setup (a real library) has run.
    void (*damage)(const fs::path& file);
    friend void PrintTo(const DamagedLibrary& d, std::ostream* out) { *out << d.label; }
};

void overwriteWithText(const fs::path& file)
{
    writeBytes(file, std::string(40 * 1024, 'x'));
}

void truncateToAQuarter(const fs::path& file)
{
    fs::resize_file(file, fs::file_size(file) / 4);
}

void clobberPages(const fs::path& file)
{
    std::fstream bytes(file, std::ios::binary | std::ios::in | std::ios::out);
    bytes.seekp(4096);
    const std::string noise = randomBytes(static_cast<std::size_t>(fs::file_size(file)) - 4096);
    bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

void clobberTheLastPage(const fs::path& file)
{
    const auto size = fs::file_size(file);
    std::fstream bytes(file, std::ios::binary | std::ios::in | std::ios::out);
    bytes.seekp(static_cast<std::streamoff>(size - 4096));
    const std::string noise = randomBytes(4096);
    bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

// A page the opening's first statements never read is found only by reading every page,
// which the opening does when the last owner left the file open: its lock is still there.
void clobberTheLastPageLeftOpen(const fs::path& file)
{
    clobberTheLastPage(file);
    fs::path lock = file;
    lock += ".lock";
    writeBytes(lock, "");
}

class DamagedLibraryFile : public ::testing::TestWithParam<DamagedLibrary>
{
protected:
    TestLogCapture log;
    PresetManagerRig rig;
};

} // namespace

TEST_P(DamagedLibraryFile, IsMovedAsideKeptAndRebuiltByAScan)
{
    rig.installTagList();
    for (int i = 0; i < 40; ++i)
        rig.writePreset("Presets/SarvoPro/Folder " + std::to_string(i % 4) + "/Pad " + std::to_string(i) + ".kpz",
                        "Author:\n'Ann'\n\n");
    {
        AM_PresetManagerImpl first;
        auto list = rig.setup(first);
        ASSERT_TRUE(rig.waitReady(*list));
        list.reset();
    }
    const fs::path file = rig.libraryFile();
    ASSERT_TRUE(fs::is_regular_file(file));
    GetParam().damage(file);
    const std::string damaged = readAll(file);

    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*list));
    AM_Presets::Database& library = *list->getDatabase(1);

    fs::path aside = file;
    aside += ".damaged";
    ASSERT_TRUE(fs::is_regular_file(aside));
    EXPECT_EQ(readAll(aside), damaged);
    EXPECT_EQ(TestLogCapture::countContaining("is damaged"), 1);
    EXPECT_EQ(TestLogCapture::countContaining(aside.string()), 1);
    // A file again, rebuilt with every preset; no word of permissions.
    EXPECT_EQ(fs::path(AM_Sqlite::database_filename(library.impl->database(), "main")), file);
    EXPECT_EQ(AM_Sqlite::query_int64(library.impl->database(), "SELECT COUNT(*) FROM presets;"), 40);
    ASSERT_EQ(rig.viewMan.dialogs.size(), 1u);
    EXPECT_EQ(rig.viewMan.dialogs.front().caption, "Preset Database damaged");
    EXPECT_NE(rig.viewMan.dialogs.front().message.find(aside.string()), std::string::npos);
    EXPECT_EQ(TestLogCapture::countContaining("fix permission"), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedLibraryFile,
                         ::testing::Values(DamagedLibrary{"text", overwriteWithText},
                                           DamagedLibrary{"truncated", truncateToAQuarter},
                                           DamagedLibrary{"clobbered", clobberPages},
                                           DamagedLibrary{"lastPageLeftOpen", clobberTheLastPageLeftOpen}),
                         [](const auto& info) { return std::string(info.param.label); });

// The boxes of a damaged or an inaccessible library show texts the English string table
// holds (a text missing there comes up as its key and logs an error each time).
TEST(LibraryBoxTexts, AreInTheEnglishStringTable)
{
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/../../resources/Locale/en/strings.json");
    ASSERT_TRUE(in);
    const nlohmann::json strings = nlohmann::json::parse(in);
    for (const char* key :
         {AM_PresetManagerImpl::kDamagedLibraryText, AM_PresetManagerImpl::kInaccessibleLibraryText})
        EXPECT_TRUE(strings.contains(key)) << key;
}

// Damage SQLite meets during a session, in a page no opening reads, is found by the next
// opening although the file was closed cleanly: the closing leaves a mark, and a clean
// check takes it away again.
TEST(DamagedLibraryFileInASession, IsFoundAtTheNextOpening)
{
    TestLogCapture log;
    PresetManagerRig rig;
    rig.installTagList();
    for (int i = 0; i < 40; ++i)
        rig.writePreset("Presets/SarvoPro/Pad " + std::to_string(i) + ".kpz", "Author:\n'Ann'\n\n");
    const fs::path file = rig.libraryFile();
    fs::path mark = file;
    mark += ".check";
    for (const bool damageReported : {false, true})
    {
        {
            AM_PresetManagerImpl first;
            auto list = rig.setup(first);
            ASSERT_TRUE(rig.waitReady(*list));
            if (damageReported)
            {
                // Damage met in another file counts as well: SQLite's error names none.
                writeBytes(rig.data / "junk.db", std::string(8192, 'x'));
                const AM_Sqlite::database junk = AM_Sqlite::open_database((rig.data / "junk.db").string());
                EXPECT_THROW(AM_Sqlite::query_int64(junk, "SELECT COUNT(*) FROM sqlite_master;"),
                             AM_Sqlite::exceptions::notadb);
            }
        }
        EXPECT_EQ(fs::exists(mark), damageReported);
    }
    clobberTheLastPage(file);

    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*list));
    fs::path aside = file;
    aside += ".damaged";
    EXPECT_TRUE(fs::is_regular_file(aside));
    EXPECT_EQ(AM_Sqlite::query_int64(list->getDatabase(1)->impl->database(), "SELECT COUNT(*) FROM presets;"), 40);
    EXPECT_FALSE(fs::exists(mark));
}

// What is no damage keeps the message it had: a folder where the file should be cannot be
// opened, and nothing is moved.
TEST(DamagedLibraryFileNot, AFolderInItsPlaceKeepsThePermissionMessage)
{
    TestLogCapture log;
    PresetManagerRig rig;
    rig.installTagList();
    rig.writePreset("Presets/SarvoPro/Pad.kpz", "Author:\n'Ann'\n\n");
    fs::create_directories(rig.libraryFile());
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    fs::path aside = rig.libraryFile();
    aside += ".damaged";
    EXPECT_FALSE(fs::exists(aside));
    ASSERT_EQ(rig.viewMan.dialogs.size(), 1u);
    EXPECT_EQ(rig.viewMan.dialogs.front().caption, "Preset Database not accessible");
}
