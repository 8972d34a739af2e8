/*
 * Opening a library reads a product's predefined searches from a JSON file and installs them as
 * saved searches, and these tests check which ones arrive and when. The file's entries go into the
 * tags database when that is built, and from there into the library's savedSearches table. A
 * second table, installedSearches, remembers the identifiers already handed out, so a search the
 * user deleted does not return. Each test works in its own temporary folder, and calling open
 * again stands for the next session.
 */
#include "presets/search/AM_PresetsPredefinedSearches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "presets/library/AM_PresetsTagsSteps.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/search/AM_PresetsSearchLists.h"
#include "support/LogCapture.h"
#include "tests/presets/PresetsTestSupport.h"

namespace
{
namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// A product data folder with the test tag list and NKS map; each `open` is a new library
// handle on the same file, as the next session of the product would make.
class PredefinedSearches : public testing::Test
{
protected:
    PredefinedSearches()
    {
        const fs::path data = fs::path(SARVO_TEST_DATA) / "tags";
        fs::copy_file(data / "SarvoPro_Presets.tags", folder.path / "SarvoPro_Presets.tags");
        fs::copy_file(data / "SarvoPro.nksmap", folder.path / "SarvoPro.nksmap");
    }
    void writeSearches(const std::string& json)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the library opens. An earlier file is overwritten.
        std::ofstream(folder.path / "SarvoPro_PredefinedSearches.json") << json;
    }
    // Makes the tag list newer than the tags database, so the next opening rebuilds it.
    void touchTagList()
    {
        const auto list = folder.path / "SarvoPro_Presets.tags";
        // This needs a tags database from an earlier open. The five seconds keep the order clear
        // even where file times are coarse.
        fs::last_write_time(list, fs::last_write_time(folder.path / "SarvoPro_Presets.tagsdb") + std::chrono::seconds(5));
    }
    AM_Presets::Database& open()
    {
        // The old handle must be closed before a new one opens the same file. References taken
        // from the previous library end here.
        library.reset();
        library = std::make_unique<AM_Presets::Database>(folder.wide("SarvoPro_Presets.presetsdb"));
        // Both have to be in place before open, which uses them to build the tags and install the
        // searches.
        AM_Presets::installTagsSteps(*library->impl);
        AM_Presets::installSearchLists(*library->impl);
        library->impl->open(folder.wide("SarvoPro_Presets.tags"), folder.wide("SarvoPro.nksmap"), false, false, false);
        return *library;
    }
    AM_Presets::SavedSearches& saved() { return *library->impl->savedSearches; }
    Texts savedRows()
    {
        // A '-' stands for a null column, so that a missing value is not mistaken for empty text.
        return textColumn(library->impl->database(),
                          "SELECT ID||' '||name||' '||ifnull(searchString,'-')||' '||ifnull(tagsIncluded,'-')||' '||"
                          "ifnull(allInGroup,'-') FROM main.savedSearches ORDER BY ID;");
    }
    Texts installed() { return textColumn(library->impl->database(), "SELECT id FROM main.installedSearches;"); }

    // Declared before the library and so destroyed after it: the database is closed before its
    // folder goes.
    TempFolder folder;
    std::unique_ptr<AM_Presets::Database> library;
};

// The "version" and "note" keys have no effect on what is installed.
const std::string kTwo = R"({"version": 3, "predefinedSearches": [
    {"id": "a", "name": "Basses", "search": "#Bass", "note": "ignored"},
    {"id": "b", "name": "Pads", "search": "pad #Categories:any"}]})";

TEST_F(PredefinedSearches, EachSearchIsInstalledOncePerLibrary)
{
    writeSearches(kTwo);
    TestLogCapture log;
    open();
    EXPECT_EQ(log.countEqual("  1-id:'a' name:'Basses' search:'#Bass'"), 1);
    EXPECT_EQ(log.countEqual("Creating Saved Search: 'b'-'Pads'-'pad #Categories:any'"), 1);
    // The search text is split when it is stored. "#Bass" leaves no text, only the tag 20000,
    // while "pad #Categories:any" becomes the text "pad" and group 1.
    EXPECT_EQ(savedRows(), (Texts{"0 Basses - 20000 -", "1 Pads pad - 1"}));
    EXPECT_EQ(installed(), (Texts{"a", "b"}));
    ASSERT_EQ(saved().items.size(), 2u);
    // The input is kept as it was written, beside its split form.
    EXPECT_EQ(saved().items[1]->userInput, "pad #Categories:any");

    open();
    EXPECT_EQ(saved().items.size(), 2u);
    EXPECT_FALSE(saved().installPredefinedSearches());

    // A deleted one stays deleted; a new identifier arrives with the next rebuild.
    saved().deleteItem(0);
    // Entries a and b come back with changed contents, but their identifiers are known already, so
    // only c is new.
    writeSearches(R"({"predefinedSearches": [{"id": "a", "name": "Basses 2", "search": "#Lead"},
        {"id": "b", "name": "Pads", "search": "pad"}, {"id": "c", "name": "Leads", "search": "#Lead"}]})");
    touchTagList();
    open();
    // Leads takes number 0, which the deleted Basses left free. Pads still has group 1 from its
    // first installation, although the file no longer asks for it.
    EXPECT_EQ(savedRows(), (Texts{"0 Leads - 30000 -", "1 Pads pad - 1"}));
    EXPECT_EQ(installed(), (Texts{"a", "b", "c"}));
}

// A missing file is a normal case: it is logged without an error, and neither of the two tables is
// created.
TEST_F(PredefinedSearches, WithoutTheFileNothingIsInstalled)
{
    TestLogCapture log;
    open();
    EXPECT_EQ(log.countEqual("No file @ '" + folder.file("SarvoPro_PredefinedSearches.json") +
                             "' - Predefined Searches are not created."),
              1);
    EXPECT_FALSE(AM_Sqlite::table_exists(library->impl->database(), "tagsDB.predefinedSearches"));
    EXPECT_FALSE(saved().installPredefinedSearches());
    EXPECT_TRUE(saved().items.empty());
    EXPECT_FALSE(AM_Sqlite::table_exists(library->impl->database(), "main.installedSearches"));
}

TEST_F(PredefinedSearches, FileErrorsAreLoggedAndTheLibraryOpensWithTheSearchesBefore)
{
    struct Case
    {
        const char* name;
        std::string json;
        Texts rows;
    };
    // An entry that cannot be used ends the installation but keeps those before it, so A is
    // installed and C is not. Text that is not complete JSON yields nothing, even when a whole
    // entry comes first.
    const Case cases[] = {
        {"entryWithoutSearch",
         R"({"predefinedSearches": [{"id": "a", "name": "A", "search": "a"}, {"id": "b", "name": "B"},
             {"id": "c", "name": "C", "search": "c"}]})",
         {"0 A a - -"}},
        {"searchOfAnotherType", R"({"predefinedSearches": [{"id": "a", "name": "A", "search": 5}]})", {}},
        {"noJson", "predefinedSearches: none", {}},
        {"truncated", R"({"predefinedSearches": [{"id": "a", "name": "A", "search": "a"}, )", {}},
        {"topLevelArray", R"([{"id": "a", "name": "A", "search": "a"}])", {}},
        {"noSearches", R"({"other": 1})", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Closes the library before its files are deleted.
        library.reset();
        // The -wal and -shm files belong to the database and must go with it. Without the tags
        // database, each case builds its tags and searches anew. On the first pass none of the
        // files exist, which remove accepts.
        for (const char* file : {"SarvoPro_Presets.presetsdb", "SarvoPro_Presets.presetsdb-wal",
                                 "SarvoPro_Presets.presetsdb-shm", "SarvoPro_Presets.tagsdb"})
            fs::remove(folder.path / file);
        writeSearches(c.json);
        TestLogCapture log;
        open();
        // A valid object without the expected key is not an error, so that case logs none. Each
        // other case logs exactly one.
        EXPECT_EQ(log.countContaining("ERROR(createPredefinedSearches): '" +
                                      folder.file("SarvoPro_PredefinedSearches.json") + "': "),
                  std::string(c.name) == "noSearches" ? 0 : 1);
        EXPECT_EQ(savedRows(), c.rows);
        // The tags themselves were built.
        EXPECT_EQ(library->impl->tagsDescription().groups.size(), 6u);
    }
}

TEST(PredefinedSearchesFile, LiesBesideTheNksMap)
{
    // The file name is the map's name without its extension, plus the suffix. The space in the
    // folder name is kept.
    EXPECT_EQ(AM_Presets::predefinedSearchesPath(u"/data/Sarvo Pro/SarvoPro.nksmap"),
              u"/data/Sarvo Pro/SarvoPro_PredefinedSearches.json");
}

} // namespace
