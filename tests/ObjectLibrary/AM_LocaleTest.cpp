/*
 * Runs the locale class on real folders below a temporary root, both as a reader of finished
 * language archives and as a compiler that builds them from a translator's source tree. The owner
 * object hands out a reader and a writer that work on folders instead of zip files, so tests can
 * inspect an archive with plain file calls. A replaced directory finder supplies the Desktop and
 * locale folders, and the captured log carries the errors to check. The constructor already looks
 * for sources and compiles them, so a test has to lay out its files before it creates a locale.
 */
#include "ObjectLibrary/AM_Locale.h"

#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "support/FileText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace
{

// Global because the finder and the log sink are plain functions without a context. SetUp points
// both paths into the fresh root, and a test clears one to make that folder unavailable.
fs::path gDesktop;
fs::path gLocale;
std::string gLocaleLog;

std::optional<fs::path> testFinder(std::int32_t type, std::int32_t, std::string_view, std::string_view,
                                   std::string_view, std::int32_t)
{
    // The last branch yields a temporary, so the whole expression is a copy, and the reference
    // keeps it alive to the end of the function.
    const fs::path& folder = type == AM_Locale::kDesktopDirectory  ? gDesktop
                             : type == AM_Locale::kLocaleDirectory ? gLocale
                                                                   : fs::path();
    if (folder.empty()) return std::nullopt;
    // Created on demand, so a folder that is found also exists. An empty path has already been
    // answered as not found.
    fs::create_directories(folder);
    return folder;
}

void captureLog(const char* piece)
{
    // Pieces are joined, so a search also finds a line that arrived in several calls.
    gLocaleLog += piece;
}

std::size_t countIn(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    // Moves on by one character after each hit, so overlapping hits count too: "aa" occurs twice
    // in "aaa".
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Reads a folder laid out like an archive. Entries are listed sorted, so tests that depend
// on the order of files inside a language are repeatable.
class FolderReader final : public AM_Locale::Reader
{
public:
    bool open(const fs::path& path, bool, const AM_Locale::EntryFilter& exclude) override
    {
        std::error_code ec;
        // A missing archive ends here, which is how MissingArchive gets its failure.
        if (!fs::is_directory(path, ec)) return false;
        root_ = path;
        for (const auto& item : fs::recursive_directory_iterator(path))
        {
            // Skips this entry only. The walk still enters an excluded folder and asks about each
            // item in it by its full path, so the filter has to recognise those paths as well.
            if (exclude(item.path().string())) continue;
            const bool file = item.is_regular_file();
            // Folders are listed too, with size 0, but getFile has no content for them. Paths are
            // relative to the archive and use forward slashes, as in a zip file.
            entries_.push_back(
                {item.path().lexically_relative(path).generic_string(), file ? item.file_size() : 0});
        }
        std::sort(entries_.begin(), entries_.end(),
                  [](const auto& a, const auto& b) { return a.path < b.path; });
        return true;
    }
    const std::vector<AM_Locale::Entry>& entries() const override { return entries_; }
    std::optional<std::string> getFile(std::string_view entryPath) override
    {
        const fs::path path = root_ / std::string(entryPath);
        if (!fs::is_regular_file(path)) return std::nullopt;
        return fileText(path);
    }

private:
    fs::path root_;
    std::vector<AM_Locale::Entry> entries_;
};

// Writes a folder archive, and like the zip writer touches the data only at commit or close.
class FolderWriter final : public AM_Locale::Writer
{
public:
    bool open(const fs::path& path) override
    {
        // Refuses a target that exists, so new output cannot mix with what an earlier run left
        // there.
        if (fs::exists(path) || !fs::create_directories(path)) return false;
        root_ = path;
        return true;
    }
    bool addFile(const std::string& entryPath, std::shared_ptr<const std::string> data) override
    {
        // Nothing is on disk yet. The shared pointer keeps the data alive until commit writes it.
        pending_.emplace_back(entryPath, std::move(data));
        return true;
    }
    bool commit() override
    {
        ++commits;
        for (auto& [path, data] : pending_)
            writeFile(root_ / path, *data);
        pending_.clear();
        return true;
    }
    bool close() override
    {
        const bool written = commit();
        // Closing writes the remaining files through commit and then takes its count back, so
        // commits shows only the calls the compiler made itself.
        --commits;
        return written;
    }

    // Static because the locale creates and owns its writers, out of reach of a test. The value
    // lasts across tests, so a test that needs it sets it to zero first.
    static inline int commits = 0;

private:
    fs::path root_;
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> pending_;
};

class TestOwner final : public AM_Locale::Owner
{
public:
    const AM_PluginNames& pluginNames() const override { return names; }
    std::int64_t mousePressCount() const override { return presses; }
    std::unique_ptr<AM_Locale::Reader> openArchive(const fs::path& path) override
    {
        // The extension alone is enough, even if nothing exists at that path. The reader is then
        // created, and its open reports the failure.
        if (fs::is_directory(path) || path.extension() == ".ostra-locale")
            return std::make_unique<FolderReader>();
        return nullptr;
    }
    std::unique_ptr<AM_Locale::Writer> createZipWriter() override { return std::make_unique<FolderWriter>(); }
    std::optional<fs::path> resolveShellLink(const fs::path& path) override
    {
        // A symbolic link plays the part of the shortcut. A plain folder resolves to nothing, and
        // the locale must treat that as an error.
        if (!fs::is_symlink(path)) return std::nullopt;
        return fs::read_symlink(path);
    }
    bool moveToRecycleBin(const fs::path& path) override
    {
        recycled.push_back(path);
        // The number keeps names apart when the same archive is replaced repeatedly: the first
        // goes to "en.ostra-locale.1", the next to "en.ostra-locale.2". The path is added to
        // recycled first because the size supplies the number.
        fs::rename(path, trash / (path.filename().string() + "." + std::to_string(recycled.size())));
        return true;
    }
    void showDialog(const std::string& name, const std::map<std::string, std::string>& texts) override
    {
        // Keeps only the report text, or an empty string if the dialog has none.
        dialogs.emplace_back(name, texts.count("Report") ? texts.at("Report") : "");
    }
    void showMessageBox(const std::string& title, const std::string& message, std::int32_t buttons,
                        std::int32_t icon) override
    {
        boxes.push_back(title + "|" + message + "|" + std::to_string(buttons) + "|" + std::to_string(icon));
    }

    AM_PluginNames names{{"AM_Plugin"}, {"ostra"}, {"SarvoPro"}, {"SarvoPro"}};
    // Raising this is how a test makes the locale look at its sources again.
    std::int64_t presses = 0;
    fs::path trash;
    std::vector<fs::path> recycled;
    std::vector<std::pair<std::string, std::string>> dialogs;
    std::vector<std::string> boxes;
};

class LocaleTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A counter and not just the process id, because SourceFolderProblems calls SetUp several
        // times within one test and needs a new root each time.
        static int serial = 0;
        root = fs::temp_directory_path() /
               ("sarvo-locale-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(root);
        gDesktop = root / "Desktop";
        gLocale = root / "SarvoPro.data" / "Locale";
        owner.trash = root / "Trash";
        fs::create_directories(owner.trash);
        // The earlier finder and sink are kept so that TearDown can put them back for other tests
        // in the process.
        previousFinder = setDirectoryFinder(&testFinder);
        AM_STD::LogTesting::reset("");
        previousSink = AM_STD::LogTesting::setDebuggerSink(&captureLog);
        // Cleared last, so nothing logged while the sink was being installed can count in a test.
        gLocaleLog.clear();
    }
    void TearDown() override
    {
        AM_STD::LogTesting::setDebuggerSink(previousSink);
        setDirectoryFinder(previousFinder);
        fs::remove_all(root);
    }

    // A translator's source tree, linked from the Desktop the way the shortcut would be.
    fs::path makeSources()
    {
        const fs::path sources = root / "sources";
        fs::create_directories(sources);
        fs::create_directories(gDesktop);
        // The locale looks for exactly this name on the Desktop. The Desktop folder has to exist
        // first, since creating a link does not create its parent.
        fs::create_directory_symlink(sources, gDesktop / "Locale_Source");
        return sources;
    }

    fs::path root;
    TestOwner owner;
    AM_DirectoryFinder previousFinder = nullptr;
    AM_STD::LogTesting::DebuggerSink previousSink = nullptr;
};

} // namespace

TEST_F(LocaleTest, LooksUpTheArchiveWithTheOverlayWinning)
{
    writeFile(gLocale / "en.ostra-locale" / "strings.json", R"({"Hello": "Hello!", "Both": "common"})");
    writeFile(gLocale / "en.ostra-locale" / "strings_win.json", R"({"Both": "platform", "Extra": "more"})");
    // The file for the other platform must not be read. If it were, "Both" could come out as
    // "other platform".
    writeFile(gLocale / "en.ostra-locale" / "strings_mac.json", R"({"Both": "other platform"})");
    AM_Locale locale(owner);
    // There is no link on the Desktop, so the locale stays in mode 0 and uses the archives as they
    // are.
    EXPECT_EQ(locale.sourceMode(), 0);
    EXPECT_EQ(locale.languageList(), std::vector<std::string>{"en"});
    EXPECT_EQ(countIn(gLocaleLog, "AM_Locale: System Locale '"), 1u);
    EXPECT_NE(gLocaleLog.find("' selected Locale 'en'"), std::string::npos);

    auto reader = locale.getReader();
    ASSERT_TRUE(reader);
    EXPECT_EQ(AM_Locale::getString(&locale, "Hello"), "Hello!");
    EXPECT_EQ(AM_Locale::getString(&locale, "Both"), "platform");
    EXPECT_EQ(AM_Locale::getString(&locale, "Extra"), "more");

    gLocaleLog.clear();
    // A named string on purpose. On a miss getString returns a reference to its argument, and a
    // literal would make a temporary that is gone once the statement ends.
    const std::string missing = "No such text";
    const std::string& answer = AM_Locale::getString(&locale, missing);
    EXPECT_EQ(&answer, &missing) << "a miss hands back the caller's own text";
    const std::string line = "ERROR(AM_Locale): String 'No such text' is not in string table of locale 'en'.";
    EXPECT_EQ(countIn(gLocaleLog, line), 1u);
    AM_Locale::getString(&locale, missing);
    EXPECT_EQ(countIn(gLocaleLog, line), 2u) << "every miss is logged";
    // Without a locale the text comes back in the same way, but nothing is logged, so the count
    // below stays at 2.
    EXPECT_EQ(&AM_Locale::getString(nullptr, missing), &missing);
    EXPECT_EQ(countIn(gLocaleLog, line), 2u);
    EXPECT_TRUE(owner.dialogs.empty());
}

TEST_F(LocaleTest, DamagedStringFiles)
{
    struct Case
    {
        const char* strings;
        const char* overlay;
        // Damage in strings.json leaves the table empty. Damage in the overlay keeps what was read
        // before it: "a" comes from the first file and "b" from the overlay, then the number under
        // "c" stops the reading, so "d" is missing and the count is 2.
        std::size_t count;
        const char* logged;
    } cases[] = {
        {R"({"a": "A", "b": "B"})", nullptr, 2, nullptr},
        {R"({"a": "A", /* no comments here */ "b": "B"})", nullptr, 0,
         "ERROR(readStrings): Could not read 'strings.json' file in locale 'en'. Parse error: "},
        {R"({"a": 1})", nullptr, 0, "Could not read 'strings.json' file"},
        {R"(["a", "A"])", nullptr, 0, "Could not read 'strings.json' file"},
        {R"({"a": "A"})", R"({"b": "B", "c": 3, "d": "D"})", 2,
         "ERROR(readStrings): Could not read 'strings_win.json' file in locale 'en'. Parse error: "},
        {R"({"a": "A"})", "[1]", 1, "Could not read 'strings_win.json' file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strings);
        fs::remove_all(gLocale);
        writeFile(gLocale / "en.ostra-locale" / "strings.json", c.strings);
        if (c.overlay) writeFile(gLocale / "en.ostra-locale" / "strings_win.json", c.overlay);
        AM_Locale locale(owner);
        // Cleared after construction, so only what getReader logs is judged.
        gLocaleLog.clear();
        ASSERT_TRUE(locale.getReader());
        EXPECT_EQ(locale.stringCount(), c.count);
        if (c.logged)
        {
            EXPECT_NE(gLocaleLog.find(c.logged), std::string::npos) << gLocaleLog;
        }
        else
        {
            EXPECT_EQ(gLocaleLog, "");
        }
    }
}

TEST_F(LocaleTest, MissingArchive)
{
    AM_Locale locale(owner);
    gLocaleLog.clear();
    EXPECT_FALSE(locale.getReader());
    EXPECT_NE(gLocaleLog.find("ERROR(AM_Locale::getReader): error while loading dialogs '" +
                        (gLocale / "en.ostra-locale").string() + "'."),
              std::string::npos);
    EXPECT_EQ(AM_Locale::getString(&locale, "Key"), "Key");

    // The second way to fail: now the locale folder itself is unknown, where before only the
    // archive in it was missing. The two have different messages.
    gLocale.clear();
    gLocaleLog.clear();
    EXPECT_FALSE(locale.getReader());
    EXPECT_NE(gLocaleLog.find("ERROR(AM_Locale::getReader): can't access locale dir."), std::string::npos);

    EXPECT_TRUE(locale.showMissingFilesError());
    ASSERT_EQ(owner.boxes.size(), 1u);
    EXPECT_EQ(
        owner.boxes[0],
        "Installation Error!|Could not find Locale files.\n Please reinstall or contact ostra support.|1|4");
}

TEST_F(LocaleTest, CompilesSourcesIntoAnArchive)
{
    const fs::path en = makeSources() / "en";
    // The compiler puts its own revision in place of this 7 but keeps the title, as the checks on
    // config.json show.
    writeFile(en / "config.json", R"({"title": "English", "revision": 7})");
    // Source files may hold comments, unlike the strings.json in an archive, where
    // DamagedStringFiles expects one to be an error. For a duplicate key the first value wins,
    // within one file for "Twice" and across files for "Hello".
    writeFile(en / "strings" / "a.json", R"({"Hello": "Hello!", // greeting
        "Twice": "first", "Twice": "second in the same file"})");
    writeFile(en / "strings" / "b.json", R"({"Bye": "Bye!", "Hello": "again in another file"})");
    // The strings.json in the archive is built from the files in the strings folder, so this one
    // must not get through.
    writeFile(en / "strings.json", R"({"Stale": "not carried"})");
    writeFile(en / "dialogs" / "report.json", R"({"VStack": []})");
    // This file and the next three must be left out of the archive without a report.
    writeFile(en / ".DS_Store", "junk");
    writeFile(en / "dialogs" / ".hidden", "junk");
    writeFile(en / "__MACOSX" / "fork", "junk");
    writeFile(en / "empty.txt", "");
    // The leading underscore excludes the folder altogether. Its broken configuration would give
    // an error if anyone read it.
    writeFile(en.parent_path() / "_work" / "config.json", "not json");
    // Unlike the folder above, this one is reported, because its name does not have the form of a
    // locale name.
    writeFile(en.parent_path() / "deu" / "config.json", "{}");
    writeFile(en.parent_path() / "notes.txt", "a file beside the languages");

    AM_Locale locale(owner);
    EXPECT_EQ(locale.sourceMode(), 1);
    const fs::path archive = gLocale / "en.ostra-locale";
    ASSERT_TRUE(fs::is_directory(archive)) << gLocaleLog;
    EXPECT_EQ(countIn(gLocaleLog, "ERROR: File 'strings/a.json' has duplicate key 'Twice'.\n"), 1u) << gLocaleLog;
    EXPECT_EQ(countIn(gLocaleLog, "ERROR: File 'strings/b.json' has duplicate key 'Hello'.\n"), 1u) << gLocaleLog;
    EXPECT_EQ(
        countIn(gLocaleLog, "ERROR: Name of locale directory 'deu' does not conform to locale name format.\n"), 1u);
    EXPECT_EQ(countIn(gLocaleLog, "_work"), 0u);
    // The three errors checked above are all there may be, so everything else was skipped
    // silently.
    EXPECT_EQ(countIn(gLocaleLog, "ERROR: "), 3u) << gLocaleLog;

    const json strings = json::parse(fileText(archive / "strings.json"));
    EXPECT_EQ(strings, json::parse(R"({"Bye": "Bye!", "Hello": "Hello!", "Twice": "first"})"));
    EXPECT_EQ(fileText(archive / "strings.json"), strings.dump(4)) << "ordered keys, indent 4";
    const json config = json::parse(fileText(archive / "config.json"));
    EXPECT_EQ(config["revision"], 23941);
    EXPECT_EQ(config["title"], "English");
    EXPECT_EQ(fileText(archive / "dialogs" / "report.json"), R"({"VStack": []})");
    std::vector<std::string> carried;
    for (const auto& item : fs::recursive_directory_iterator(archive))
        if (item.is_regular_file())
            carried.push_back(item.path().lexically_relative(archive).generic_string());
    std::sort(carried.begin(), carried.end());
    EXPECT_EQ(carried, (std::vector<std::string>{"config.json", "dialogs/report.json", "strings.json"}));

    // Source mode reads the fresh archive on every lookup.
    EXPECT_EQ(AM_Locale::getString(&locale, "Bye"), "Bye!");
}

TEST_F(LocaleTest, CommitsLargeLanguagesInBatches)
{
    const fs::path en = makeSources() / "en";
    writeFile(en / "config.json", "{}");
    writeFile(en / "strings" / "a.json", R"({"Hello": "Hello!"})");
    // With the configuration and the strings, these 150 files pass one hundred once but do not
    // reach two hundred, hence a single commit before closing.
    for (int i = 0; i < 150; ++i)
        writeFile(en / "dialogs" / ("d" + std::to_string(1000 + i) + ".json"), "{}");
    FolderWriter::commits = 0;
    AM_Locale locale(owner);
    EXPECT_EQ(FolderWriter::commits, 1) << "one commit after the first 100 files, the rest at close";
    std::size_t dialogs = 0;
    for (const auto& item : fs::directory_iterator(gLocale / "en.ostra-locale" / "dialogs"))
        dialogs += item.is_regular_file() ? 1 : 0;
    // Both batches have to arrive: the files written by the commit and those left for the close.
    EXPECT_EQ(dialogs, 150u);
}

TEST_F(LocaleTest, RecompilesAfterAMousePressAndKeepsTheOldArchiveOnFailure)
{
    const fs::path en = makeSources() / "en";
    writeFile(en / "config.json", "{}");
    writeFile(en / "strings" / "a.json", R"({"Hello": "one"})");
    AM_Locale locale(owner);
    EXPECT_EQ(AM_Locale::getString(&locale, "Hello"), "one");

    writeFile(en / "strings" / "a.json", R"({"Hello": "two"})");
    EXPECT_EQ(AM_Locale::getString(&locale, "Hello"), "one") << "no mouse press, no recompilation";
    // The bin may already hold something from the first compilation, so only the increase counts.
    const std::size_t recycled = owner.recycled.size();
    owner.presses = 1;
    EXPECT_EQ(AM_Locale::getString(&locale, "Hello"), "two");
    ASSERT_EQ(owner.recycled.size(), recycled + 1) << "the replaced archive goes to the recycle bin";
    EXPECT_EQ(owner.recycled.back(), gLocale / "en.ostra-locale");
    EXPECT_TRUE(owner.dialogs.empty());

    // Without its configuration the language cannot be rebuilt: the last good archive stays.
    fs::remove(en / "config.json");
    // The text changes as well, so the answer "two" below proves that the old archive is still in
    // use. With unchanged sources a rebuilt archive would give the same answer.
    writeFile(en / "strings" / "a.json", R"({"Hello": "three"})");
    owner.presses = 2;
    EXPECT_EQ(AM_Locale::getString(&locale, "Hello"), "two");
    ASSERT_EQ(owner.dialogs.size(), 1u);
    EXPECT_EQ(owner.dialogs[0].first, "AM_Locale.report");
    EXPECT_EQ(owner.dialogs[0].second, "ERROR: locale source 'en' has no 'config.json' file.\n");
    // The old archive goes to the bin only when its replacement is complete, so a failed build
    // must not add to the count.
    EXPECT_EQ(owner.recycled.size(), recycled + 1);
    // A failed build may leave no half-written archive behind under this name.
    EXPECT_FALSE(fs::exists(gLocale / "en.ostra-locale.partial"));
}

TEST_F(LocaleTest, ComparesLanguagesWithTheReference)
{
    const fs::path sources = makeSources();
    writeFile(sources / "en" / "config.json", "{}");
    writeFile(sources / "en" / "strings" / "a.json", R"({"One": "One", "Two": "Two"})");
    writeFile(sources / "de_DE" / "config.json", "{}");
    writeFile(sources / "de_DE" / "strings" / "a.json", R"({"One": "Eins", "Three": "Drei"})");
    writeFile(sources / "de_DE" / "strings" / "b.json", R"({"Four": "Vier"})");
    AM_Locale locale(owner);
    EXPECT_TRUE(fs::exists(gLocale / "en.ostra-locale" / "config.json"));
    EXPECT_TRUE(fs::exists(gLocale / "de_DE.ostra-locale" / "config.json"));
    // The folder listed first is the reference; either order reports the same differences.
    const bool enFirst = gLocaleLog.find("Locale 'de_DE'") != std::string::npos;
    // The two lists differ in length because a whole file missing from the compared language is
    // not reported, only a surplus one. With de_DE as the reference, the absence of strings/b.json
    // in en gives no line.
    const std::vector<std::string> expected =
        enFirst
            ? std::vector<std::string>{"Locale 'de_DE' file 'strings/a.json' is missing key 'Two'.",
                                       "Locale 'de_DE' file 'strings/a.json' has key 'Three'that is not in "
                                       "reference locale.",
                                       "Locale 'de_DE' file 'strings/b.json' no longer exists in reference "
                                       "locale."}
            : std::vector<std::string>{"Locale 'en' file 'strings/a.json' is missing key 'Three'.",
                                       "Locale 'en' file 'strings/a.json' has key 'Two'that is not in "
                                       "reference locale."};
    for (const auto& line : expected)
        EXPECT_EQ(countIn(gLocaleLog, "ERROR: " + line + "\n"), 1u) << line << "\n" << gLocaleLog;
    EXPECT_EQ(countIn(gLocaleLog, "ERROR: "), expected.size()) << gLocaleLog;
}

TEST_F(LocaleTest, PlatformFileKeyCounts)
{
    const fs::path en = makeSources() / "en";
    writeFile(en / "config.json", "{}");
    writeFile(en / "strings" / "a.json", R"({"Common": "c"})");
    writeFile(en / "strings_linux.json", R"({"L1": "1", "L2": "2", "L3": "3"})");
    writeFile(en / "strings_mac.json", R"({"M1": "1", "M2": "2", "M3": "3"})");
    writeFile(en / "strings_win.json", R"({"W1": "1", "W2": "2", "W3": "3", "W4": "4"})");
    AM_Locale locale(owner);
    // The linux and mac files agree on 3 keys, so only the win file with its 4 gives a report.
    EXPECT_EQ(countIn(gLocaleLog, "ERROR: "), 1u) << gLocaleLog;
    EXPECT_EQ(countIn(gLocaleLog,
                      "ERROR: Number of keys in 'strings_linux.json' count 3 and 'strings_win.json' count 4 "
                      "differ.\n"),
              1u)
        << gLocaleLog;
    // The difference is reported but does not stop the build: the file is carried with all its
    // keys and used for lookups.
    EXPECT_EQ(json::parse(fileText(gLocale / "en.ostra-locale" / "strings_win.json")).size(), 4u);
    EXPECT_EQ(AM_Locale::getString(&locale, "W4"), "4");
}

TEST_F(LocaleTest, SourceFolderProblems)
{
    struct Case
    {
        const char* name;
        // Runs after a fresh SetUp and before the locale is created, because the constructor
        // inspects the Desktop at once.
        std::function<void(LocaleTest&)> prepare;
        // The mode is 1 once the link leads to a folder, even if the language in it has no
        // strings. In the other cases it stays 0.
        std::int32_t sourceMode;
        const char* report;
    } cases[] = {
        {"no shortcut", [](LocaleTest&) { fs::create_directories(gDesktop); }, 0, nullptr},
        {"plain folder", [](LocaleTest&) { fs::create_directories(gDesktop / "Locale_Source" / "en"); }, 0,
         "Can't resolve system link '"},
        {"link to a file",
         [](LocaleTest& t)
         {
             writeFile(t.root / "file", "x");
             fs::create_directories(gDesktop);
             fs::create_symlink(t.root / "file", gDesktop / "Locale_Source");
         },
         0, "is not a directory."},
        {"empty reference", [](LocaleTest& t) { writeFile(t.makeSources() / "en" / "config.json", "{}"); }, 1,
         "ERROR: Reference Locale 'en' strings are empty.\n"},
        {"no desktop", [](LocaleTest&) { gDesktop.clear(); }, 0, "ERROR: Can't access desktop dir.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs an untouched Desktop, so the previous root is removed and a new one set
        // up. The framework's own TearDown after the test then cleans up the last case.
        TearDown();
        SetUp();
        c.prepare(*this);
        gLocaleLog.clear();
        AM_Locale locale(owner);
        EXPECT_EQ(locale.sourceMode(), c.sourceMode);
        // A null report demands a log without errors: having no shortcut on the Desktop is the
        // normal state of an installation.
        if (c.report)
        {
            EXPECT_EQ(countIn(gLocaleLog, c.report), 1u) << gLocaleLog;
        }
        else
        {
            EXPECT_EQ(countIn(gLocaleLog, "ERROR"), 0u) << gLocaleLog;
        }
    }
}
