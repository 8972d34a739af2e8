/*
 * Sets up preset lists through the manager on a temporary machine folder and checks the tree, the
 * library and the messages that result. A main list gets a library file whose first scan runs
 * after setup returns, so tests wait for it before they look at presets. Lists of one manager
 * share the library of a file, while separate managers compete for its lock. Module and tuning
 * lists take a shorter path with one folder and no library.
 */
#include "presets/manager/AM_PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "LibraryTreeRig.h"
#include "PresetManagerRig.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

// The complete root of a main list when the full tag list is installed. Order counts, as it is
// compared as a vector.
const std::vector<std::string> kFullRoot = {"Search History", "Discover",       "Showcase",   "Local", "User",
                                            "Saved Searches", "Bank",           "Favourites", "Junk",  "Tags",
                                            "Author",         "Duplicate Names"};

// Looks for the piece anywhere within a captured line, so prefixes added by the log do not matter.
bool logHas(const std::string& piece)
{
    const auto lines = TestLogCapture::snapshot();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(piece) != std::string::npos; });
}

} // namespace

class PresetManager : public ::testing::Test
{
protected:
    PresetManagerRig rig;
};

TEST_F(PresetManager, MainListGetsTheDomainsAndSpecialFoldersInOrder)
{
    rig.installTagList();
    rig.writePreset("Presets/SarvoPro/Bass/Pad.kpz", "Author:\n'Ann'\n\n");
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    // The folder counts below come from the library, so they mean nothing until the first scan is
    // done.
    ASSERT_TRUE(rig.waitReady(*list));

    EXPECT_EQ(PresetManagerRig::rootNames(*list), kFullRoot);
    EXPECT_TRUE(fs::is_regular_file(rig.libraryFile()));
    EXPECT_EQ(list->maxNameLength, 40);
    EXPECT_EQ(rig.viewMan.clientCount(), 2u); // the list and its library

    PresetFolder* tags = list->folderAt(u"\\Tags");
    ASSERT_NE(tags, nullptr);
    std::vector<std::string> groups;
    for (const auto& child : tags->getChildren())
        groups.push_back(child->getName());
    EXPECT_EQ(groups, (std::vector<std::string>{"Categories", "Features", "Character", "[no Tags]"}));
    // The showcase tag is shown on its own, not again among the categories.
    PresetFolder* categories = list->folderAt(u"\\Tags\\Categories");
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(LibraryTreeRig::childNames(*categories), (std::vector<std::string>{"Bass", "Lead"}));
    // The visit returns the first folder the condition accepts, so a null result proves that no
    // folder below Categories is named Showcase, at whatever depth.
    EXPECT_EQ(categories->visit([](const PresetFolder& f) { return f.getName() == "Showcase"; }), nullptr);
    EXPECT_NE(dynamic_cast<ShowcaseFolder*>(list->folderAt(u"\\Showcase")), nullptr);
    PresetFolder* favourites = list->folderAt(u"\\Favourites");
    ASSERT_NE(favourites, nullptr);
    EXPECT_EQ(favourites->getChildren().size(), 7u);
    EXPECT_EQ(favourites->getChildren().front()->getName(), "Favourite 1");

    // The library scanned the domain folder.
    PresetFolder* bass = list->folderAt(u"\\Local\\Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->getPresetCount(), 1u);
}

TEST_F(PresetManager, OneTagGroupGivesNoShowcaseAndNoTags)
{
    rig.installTagList(false); // without the NKS map only the favourites group is made
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*list));
    // Compared with the full root, Showcase and Tags are missing, and everything else keeps its
    // place.
    EXPECT_EQ(PresetManagerRig::rootNames(*list),
              (std::vector<std::string>{"Search History", "Discover", "Local", "User", "Saved Searches",
                                        "Bank", "Favourites", "Junk", "Author", "Duplicate Names"}));
}

// A fresh library sorted into category folders opens on the first category with presets,
// once the first scan has listed them; a domain folder with presets of its own, or a folder
// the user chose while the scan ran, stays shown.
TEST(PresetManagerFirstFolder, IsTheFirstWithPresets)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> presets;
        const char16_t* chosenWhileScanning;
        const char16_t* shown;
    };
    // Bass comes before Keys, so the first case opens Bass. The second has a Bass folder without
    // presets and must go on to Keys. With Top.kpz directly in the domain folder, Local already
    // has something to show and stays.
    const Case cases[] = {
        {"categories only", {"Presets/SarvoPro/Bass/A.kpz", "Presets/SarvoPro/Keys/B.kpz"}, nullptr,
         u"\\Local\\Bass"},
        {"empty first category", {"Presets/SarvoPro/Keys/B.kpz", "Presets/SarvoPro/Pad/C.kpz"}, nullptr,
         u"\\Local\\Keys"},
        {"presets of its own", {"Presets/SarvoPro/Top.kpz", "Presets/SarvoPro/Bass/A.kpz"}, nullptr, u"\\Local"},
        {"chosen while scanning", {"Presets/SarvoPro/Bass/A.kpz"}, u"\\User", u"\\User"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case gives a new library file; on a used one the scan would not be
        // the first and nothing would be opened.
        PresetManagerRig machine;
        machine.installTagList(false);
        // Bass is made even where no preset goes into it, otherwise the empty first category would
        // not exist to be skipped.
        fs::create_directories(machine.data / "Presets" / "SarvoPro" / "Bass");
        for (const std::string& p : c.presets)
            machine.writePreset(p);
        AM_PresetManagerImpl manager;
        auto list = machine.setup(manager);
        // The list must come back before the scan has finished, or the folder chosen next would
        // not be chosen while it runs.
        ASSERT_FALSE(list->getDatabase(1)) << "the first scan is still to run";
        if (c.chosenWhileScanning) list->showFolder(list->folderAt(c.chosenWhileScanning), true);
        ASSERT_TRUE(machine.waitReady(*list));
        // Both sides are turned into UTF-8 so that a failure prints readable paths.
        EXPECT_EQ(AM_STD::wideToUtf8(list->getShownFolderPath()), AM_STD::wideToUtf8(std::u16string(c.shown)));
        // The User folder holds no presets, so the chosen case ends with an empty list and the
        // others with a filled one.
        EXPECT_EQ(list->getItemCount() > 0, !c.chosenWhileScanning);
    }
}

TEST_F(PresetManager, SecondListOnTheSameFileSharesTheLibrary)
{
    rig.installTagList();
    AM_PresetManagerImpl manager;
    auto first = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*first));
    auto second = rig.setup(manager);
    // Equal pointers and one library in the manager show real sharing, not two libraries opened on
    // the same file.
    EXPECT_EQ(first->getLibrary(), second->getLibrary());
    EXPECT_EQ(manager.getLibraries().size(), 1u);
    EXPECT_EQ(PresetManagerRig::rootNames(*second), kFullRoot);

    // Going away, a manager makes every list let go of its library first.
    auto other = std::make_unique<AM_PresetManagerImpl>();
    auto third = rig.setup(*other, "Presets", "main", 0);
    ASSERT_TRUE(third->getLibrary());
    // The list outlives its manager here, so its library has to be let go of during the
    // destruction; a pointer left behind would dangle.
    other.reset();
    EXPECT_FALSE(third->getLibrary());
}

TEST_F(PresetManager, LibraryHeldByAnotherInstanceStillGetsItsTree)
{
    rig.installTagList();
    AM_PresetManagerImpl owner; // another plug-in process, holding the lock
    auto held = rig.setup(owner);
    ASSERT_TRUE(rig.waitReady(*held));

    PresetManagerRig::EditorViewMan otherEditor;
    // The second editor points at the same support folder, which leads the new manager to the file
    // that the owner has locked.
    otherEditor.folder3 = rig.support;
    AM_PresetManagerImpl manager;
    std::unique_ptr<ModulePresetList> list;
    manager.setup(list, {&otherEditor, &rig.plugIn, rig.prefs.owner()}, "Presets", "main", 0, 40);
    ASSERT_TRUE(list->getLibrary());
    EXPECT_NE(list->getLibrary(), held->getLibrary());
    // The list still gets a library object, which differs from the owner's and reports the lock.
    // The tree is built without waiting for a scan.
    EXPECT_EQ(list->getLibrary()->impl->status(), AM_Presets::kStatusLockedElsewhere);
    EXPECT_EQ(PresetManagerRig::rootNames(*list), kFullRoot);
}

TEST_F(PresetManager, UnopenableLibraryIsReportedAndWorksInMemory)
{
    rig.installTagList();
    // A directory under the library's own name cannot be opened as a database, whatever rights the
    // test runs with.
    fs::create_directories(rig.libraryFile() / "occupied"); // a directory where the file belongs
    TestLogCapture log;
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);

    ASSERT_EQ(rig.viewMan.dialogs.size(), 1u);
    EXPECT_EQ(rig.viewMan.dialogs[0].caption, "Preset Database not accessible");
    EXPECT_NE(rig.viewMan.dialogs[0].message.find(rig.libraryFile().string()), std::string::npos);
    EXPECT_TRUE(logHas("ERROR: Preset Database not accessible at " + rig.libraryFile().string()));
    ASSERT_TRUE(list->getLibrary());
    ASSERT_TRUE(rig.waitReady(*list));
    EXPECT_EQ(PresetManagerRig::rootNames(*list), kFullRoot);
    // The directory must still be there: falling back to memory may not clear away what stands in
    // the file's place.
    EXPECT_TRUE(fs::is_directory(rig.libraryFile()));

    // Another list asking for the same file gets a library of its own, again in memory.
    auto second = rig.setup(manager);
    // Sharing by file does not apply to a library in memory, so the second list must not receive
    // the first one's.
    EXPECT_NE(second->getLibrary(), list->getLibrary());
    EXPECT_TRUE(rig.waitReady(*second)) << "two libraries in memory never lock each other out";
}

TEST_F(PresetManager, OlderLibraryFileMovesOnce)
{
    rig.installTagList();
    const fs::path older = rig.data / "PresetDatabase" / "SarvoPro_Presets.db";
    fs::create_directories(older.parent_path());
    {
        // The table makes the file recognisable later. The braces close the database before the
        // manager comes to move it.
        auto db = AM_Sqlite::open_database(older.string());
        AM_Sqlite::exec(db, "CREATE TABLE marker(x INT);");
    }
    {
        // The manager and its list end with this block, so the library file is released before it
        // is opened for inspection.
        AM_PresetManagerImpl manager;
        auto list = rig.setup(manager);
        ASSERT_TRUE(rig.waitReady(*list));
    }
    EXPECT_FALSE(fs::exists(older));
    {
        auto db = AM_Sqlite::open_database(rig.libraryFile().string());
        // Finding the marker proves that the old file was taken over with its content, not
        // replaced by a new library.
        EXPECT_TRUE(AM_Sqlite::table_exists(db, "main.marker"));
    }
    // A ".db" that turns up again later stays where it is: the current file wins.
    {
        auto db = AM_Sqlite::open_database(older.string());
        AM_Sqlite::exec(db, "CREATE TABLE later(x INT);");
    }
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*list));
    // Both files exist now. Moving the older one again would overwrite the library in use, so it
    // has to be left untouched.
    EXPECT_TRUE(fs::exists(older));
}

TEST_F(PresetManager, NoDataFolderLeavesTheListWithoutTree)
{
    // Without this folder there is no place for a library or for domain folders; setup must still
    // return a usable list with an empty root.
    rig.viewMan.folder3.reset();
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    EXPECT_TRUE(list->getRoot().getChildren().empty());
    EXPECT_FALSE(list->getLibrary());
}

TEST_F(PresetManager, ModuleAndTuningListsGetOneMergedFolderWithTheirUserFolderMade)
{
    AM_PresetManagerImpl manager;
    auto module = rig.setup(manager, "Osc1", "Osc1", 2);
    ASSERT_EQ(PresetManagerRig::rootNames(*module), (std::vector<std::string>{"Local"}));
    // The name "Local" is the same as in a main list, so the type is checked to tell the merged
    // module folder apart.
    EXPECT_NE(dynamic_cast<PresetModuleRootFSFolder*>(module->getRoot().getChildren().front().get()),
              nullptr);
    // Nothing in the test creates the User folder; it comes from the setup. The name "Osc1" leads
    // to the directory "Osc", without the number.
    EXPECT_TRUE(fs::is_directory(rig.data / "Modules" / "Osc" / "User"));
    EXPECT_FALSE(module->getLibrary());

    auto tuning = rig.setup(manager, "Tuning", "Tuning", 4);
    ASSERT_EQ(PresetManagerRig::rootNames(*tuning), (std::vector<std::string>{"Local"}));
    EXPECT_NE(dynamic_cast<PresetTuneRootFSFolder*>(tuning->getRoot().getChildren().front().get()), nullptr);
    EXPECT_TRUE(fs::is_directory(rig.data / "Tunefiles" / "User"));

    EXPECT_EQ(AM_PresetManager::findModuleShortName("Osc"), std::optional<std::string>("Osc"));
}

TEST(PresetManagerNames, ModuleNameHelpers)
{
    struct Case
    {
        const char* text;
        const char* display;
        const char* base;
    };
    // The display name drops the number and what marks one envelope among several, so "Amp
    // Envelope 2" becomes "Envelope". The base name only cuts from the slash on: "Osc2 Shape"
    // stays whole, "Filter/Page 2" gives "Filter", and "/Lead" leaves nothing.
    const Case cases[] = {
        {"Osc2 Shape", "Osc Shape", "Osc2 Shape"},
        {"Osc3", "Osc", "Osc3"},
        {"Amp Envelope 2", "Envelope", "Amp Envelope 2"},
        {"Mod Envelope", "Envelope", "Mod Envelope"},
        {"Filter/Page 2", "Filter", "Filter"},
        {"/Lead", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AM_PresetManager::mapEnvelopeDisplayName(c.text), c.display) << c.text;
        EXPECT_EQ(AM_PresetManager::moduleBaseName(c.text), c.base) << c.text;
    }
    EXPECT_EQ(AM_PresetManager::mapEnvelopeName("AmpEnv1"), "Env");
    EXPECT_EQ(AM_PresetManager::mapEnvelopeName("Filter/Page"), "Filter");

    // The short names go into a registry that outlives the call, so the test uses names that no
    // other test looks up.
    AM_PresetManager::registerModuleShortName("Flt", "A Filter Of Tests");
    AM_PresetManager::registerModuleShortName("Other", "A Filter Of Tests"); // the first one stays
    EXPECT_EQ(AM_PresetManager::findModuleShortName("A Filter Of Tests"), std::optional<std::string>("Flt"));
    EXPECT_EQ(AM_PresetManager::findModuleShortName("Nothing Of That Name"), std::nullopt);
    EXPECT_EQ(AM_PresetManager::findModuleDisplayName("Flt"),
              std::optional<std::string>("A Filter Of Tests"));
    // The refused registration must leave no half entry: "Other" may not lead to a name which
    // itself leads to "Flt".
    EXPECT_EQ(AM_PresetManager::findModuleDisplayName("Other"), std::nullopt) << "its name went to Flt";
}

TEST(PresetManagerSqliteLog, TheTwoRoutineNoticesAreDropped)
{
    TestLogCapture log;
    // 283 and 284 are SQLite's notices about a recovered log and an automatic index. Codes 17 and
    // 11 must still reach the log, with the code in brackets before the text.
    AM_PresetManager::sqliteLog(nullptr, 283, "recovered frames");
    AM_PresetManager::sqliteLog(nullptr, 284, "automatic index");
    AM_PresetManager::sqliteLog(nullptr, 17, "statement aborts at 14: database schema has changed");
    AM_PresetManager::sqliteLog(nullptr, 11, "database disk image is malformed");
    EXPECT_FALSE(logHas("recovered frames"));
    EXPECT_FALSE(logHas("automatic index"));
    EXPECT_TRUE(logHas("sqlite log: (17) statement aborts at 14: database schema has changed"))
        << "only the recovered log and the automatic index are routine";
    EXPECT_TRUE(logHas("sqlite log: (11) database disk image is malformed"));
}
