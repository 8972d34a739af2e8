/*
 * Checks how an AM_EditorLocale finds, reads and builds the locale archive in an editor's data
 * folder, using real files under a TempFolder. The fixture installs a directory finder that
 * answers for the Desktop alone, and hands each test an AM_EditorLocale on which an AM_Locale is
 * then built. The tests read one archive path as a zip and as a folder, look at the log when
 * nothing is there, and compile a linked source tree into a zip. Expected values come from files
 * the tests write themselves, so each archive must be in place before the locale reads it.
 */
#include "AM_View/Window/AM_EditorLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveWriter.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_Locale.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// Only the Desktop comes from the finder here: the "Locale" folder must come from the
// editor's data folder.
fs::path gDesktop;
// A plain function cannot hold fixture state, so the path comes through gDesktop, which SetUp
// fills before it installs this finder.
std::optional<fs::path> desktopOnly(std::int32_t type, std::int32_t, std::string_view, std::string_view,
                                    std::string_view, std::int32_t)
{
    if (type != AM_Locale::kDesktopDirectory) return std::nullopt;
    fs::create_directories(gDesktop);
    return gDesktop;
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk when the
    // function returns. Binary mode keeps the bytes as given, which lets a test compare file
    // contents exactly.
    std::ofstream(path, std::ios::binary) << text;
}

using Files = std::map<std::string, std::string>;

// "Both" stands in two files with different values, so looking it up shows which file wins:
// "common" from strings.json gives way to "platform" from strings_win.json. "Hello" is only in the
// first and must survive the merge.
const Files kArchive = {
    {"strings.json", R"({"Hello": "Hello!", "Both": "common"})"},
    {"strings_win.json", R"({"Both": "platform"})"},
    {"config.json", R"({"title": "English"})"},
    {"dialogs/AM_View.TextInput.json", R"({"Type": "Dialog", "Controls": []})"},
};

void writeFolder(const fs::path& folder, const Files& files)
{
    for (const auto& [name, text] : files)
        writeFile(folder / name, text);
}

// The function returns void because the ASSERT macros need it. A failed one leaves only this
// function: the failure is recorded, but the calling test carries on.
void writeZip(const fs::path& path, const Files& files)
{
    std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::ArchiveType::Locale);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->create(path));
    // An explicit entry for the folder gives the zip something named "dialogs" that is not a file,
    // which the test later asks for by name.
    ASSERT_TRUE(writer->addDirectory("dialogs"));
    for (const auto& [name, text] : files)
        ASSERT_TRUE(writer->addBuffer(name, text.data(), text.size(), false)) << name;
    ASSERT_TRUE(writer->close());
}

class EditorLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gDesktop = root.path / "Desktop";
        // The finder is shared beyond this fixture, so the one it replaces is kept and TearDown
        // puts it back.
        previous = setDirectoryFinder(&desktopOnly);
    }
    void TearDown() override { setDirectoryFinder(previous); }

    // The host's callbacks capture the fixture and the caller's vector by pointer, so both must
    // outlive the returned object. Without a vector, host.dialog stays unset.
    AM_EditorLocale owner(std::vector<std::pair<std::string, std::map<std::string, std::string>>>* dialogs = nullptr)
    {
        AM_EditorLocale::Host host;
        host.names = AM_PluginNames{{"AM_Plugin"}, {"ostra"}, {"SarvoPro"}, {"SarvoPro"}};
        host.dataFolder = data();
        host.mousePresses = [this] { return presses; };
        if (dialogs)
            host.dialog = [dialogs](const std::string& name, const std::map<std::string, std::string>& values)
            { dialogs->emplace_back(name, values); };
        return AM_EditorLocale(std::move(host));
    }
    fs::path data() const { return root.path / "SarvoPro.data"; }
    fs::path archive() const { return data() / "Locale" / "en.ostra-locale"; }

    TempFolder root;
    std::int64_t presses = 0;
    AM_DirectoryFinder previous = nullptr;
};
} // namespace

// The archive is read in both of its forms, a zip and a folder of the same name: the texts
// with the platform file laid over them, the dialogs beside them, and nothing for a folder
// entry or a file the archive lacks.
TEST_F(EditorLocale, ReadsTheDataFoldersArchiveAsZipOrFolder)
{
    struct Case
    {
        const char* name;
        bool zip;
    };
    for (const Case& c : {Case{"zip", true}, Case{"folder", false}})
    {
        SCOPED_TRACE(c.name);
        // Both rounds use the same path, and the second cannot make a folder where the first left
        // a zip file.
        fs::remove_all(data());
        if (c.zip)
        {
            // Unlike writeFile, writeZip makes no parent folders itself.
            fs::create_directories(archive().parent_path());
            writeZip(archive(), kArchive);
        }
        else
            writeFolder(archive(), kArchive);
        AM_EditorLocale o = owner();
        AM_Locale locale(o);
        std::unique_ptr<AM_Locale::Reader> reader = locale.getReader();
        ASSERT_TRUE(reader);
        EXPECT_EQ(AM_Locale::getString(&locale, "Hello"), "Hello!");
        EXPECT_EQ(AM_Locale::getString(&locale, "Both"), "platform");
        EXPECT_EQ(reader->getFile("dialogs/AM_View.TextInput.json"), kArchive.at("dialogs/AM_View.TextInput.json"));
        EXPECT_FALSE(reader->getFile("dialogs"));
        EXPECT_FALSE(reader->getFile("strings_mac.json"));
        std::vector<std::string> names;
        for (const AM_Locale::Entry& e : reader->entries())
            names.push_back(e.path);
        EXPECT_NE(std::find(names.begin(), names.end(), "dialogs/AM_View.TextInput.json"), names.end());
    }
}

TEST_F(EditorLocale, NoArchiveGivesNoReaderAndTheBoxTask)
{
    AM_EditorLocale o = owner();
    AM_Locale locale(o);
    // The capture has to exist before getReader runs, or the error would be logged unseen.
    TestLogCapture log;
    EXPECT_FALSE(locale.getReader());
    EXPECT_EQ(log.countContaining("ERROR(AM_Locale::getReader): error while loading dialogs '" + archive().string()),
              1);
    EXPECT_TRUE(fs::is_directory(data() / "Locale")) << "the folder is made when missing";
}

// A translator's sources linked from the Desktop compile into a real zip in the data
// folder, which the editor then reads; the report of a finding opens as a dialog.
TEST_F(EditorLocale, SourcesCompileIntoAZipTheEditorReads)
{
    const fs::path sources = root.path / "sources";
    writeFile(sources / "en" / "config.json", R"({"title": "English", "revision": 1})");
    writeFile(sources / "en" / "strings" / "main.json", R"({"Hello": "Hello!", /* comment */ "Bye": "Bye!"})");
    writeFile(sources / "en" / "dialogs" / "Report.json", R"({"Type": "Dialog"})");
    writeFile(sources / "en" / ".DS_Store", "x");
    // The finder makes this folder only when asked, and nothing has asked yet, so the link below
    // needs it made here.
    fs::create_directories(gDesktop);
    fs::create_directory_symlink(sources, gDesktop / "Locale_Source");

    std::vector<std::pair<std::string, std::map<std::string, std::string>>> dialogs;
    AM_EditorLocale o = owner(&dialogs);
    AM_Locale locale(o);
    // No compile step is called by name: the archive checked next must come from making the locale
    // or from asking for its mode.
    EXPECT_EQ(locale.sourceMode(), 1);
    ASSERT_TRUE(fs::is_regular_file(archive())) << "a zip, not a folder";

    AM_FileArchive::ZIP::Reader zip;
    ASSERT_TRUE(zip.open(archive(), false, AM_FileArchive::keepEverything));
    std::vector<std::string> names;
    for (const AM_FileArchive::Entry& e : zip.entries())
        names.push_back(e.name.generic_string());
    std::sort(names.begin(), names.end());
    // Comparing the whole list also proves what is absent: .DS_Store was left out, and
    // strings/main.json appears only as strings.json. Sorting first keeps the archive's own entry
    // order out of the check.
    EXPECT_EQ(names, (std::vector<std::string>{"config.json", "dialogs/Report.json", "strings.json"}));
    const auto config = zip.loadFile("config.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(nlohmann::json::parse(config->text())["revision"], AM_Locale::kRevision);

    std::unique_ptr<AM_Locale::Reader> reader = o.openArchive(archive());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->open(archive(), false, [](const std::string&) { return false; }));
    locale.readStrings(*reader);
    EXPECT_EQ(AM_Locale::getString(&locale, "Bye"), "Bye!");

    // A finding is reported in the locale's own dialog, its text in the "Report" element.
    o.showDialog("AM_Locale.report", {{"Report", "ERROR: something\n"}});
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].first, "AM_Locale.report");
    // The caller's key "Report" reaches the host as "ReportText", with the text unchanged down to
    // its line break.
    EXPECT_EQ(dialogs[0].second, (std::map<std::string, std::string>{{"ReportText", "ERROR: something\n"}}));
}
