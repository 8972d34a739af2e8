// The list's construction, its preferences and clipboard types, the messages it posts for
// the library's reports, and its link to a real engine through the PCore text parameters.
#include "presets/lists/AM_ModulePresetList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "EngineViewInterface.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "LibraryFixture.h"
#include "PresetListsTestSupport.h"
#include "presets/lists/AM_PresetDBFolder.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

// The record starts zeroed and at most size minus one characters are copied, so both names stay
// null-terminated and a name too long for its field is cut.
AM_ModuleTableEntry moduleRecord(const char* shortName, const char* longName)
{
    AM_ModuleTableEntry m{};
    std::strncpy(m.shortName, shortName, sizeof m.shortName - 1);
    std::strncpy(m.longName, longName, sizeof m.longName - 1);
    return m;
}

// The payload is untyped, so the cast is right just for messages that carry a std::string. A
// message without a payload must not be passed in, because the pointer is dereferenced unchecked.
std::string textOf(const FakeViewMan::Message& m) { return *static_cast<const std::string*>(m.payload.get()); }

// Tests build their list in the test body over these members, so the list is destroyed before the
// preferences, view manager and engine it refers to. The records guard is declared ahead of the
// rig, so it is set up first and outlives the engine.
class ListOverEngine : public ::testing::Test
{
protected:
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    EngineRecordsGuard records;
    EngineRig rig;
};

struct FolderNameCase
{
    const char* name;
    const char* key;
    // Null means that no record is added for this case, which leaves the key as the source of the
    // folder name.
    const char* moduleShort; // a module record the plug-in offers under the list's name
    const char* moduleLong;
    const char* folderName;
    const char* displayName;
};

TEST_F(ListOverEngine, ModuleFolderNameComesFromTheModuleElseFromTheKey)
{
    // Folder name and display name are separate results. "AmpEnv1" with key "Amp" gives folder
    // "Env" but display name "AmpEnv". In the first row the long name "Presets 3" appears in
    // neither: the folder is the key "main". Without a record, key "AmpEnv 2" still gives "Env",
    // while the display name "Envelope" comes from the list's name "Amp Envelope".
    const FolderNameCase cases[] = {
        {"Presets", "main", "Presets", "Presets 3", "main", "Presets"},
        {"Osc2", "Osc2 Wave", "Osc2", "Osc2", "Osc", "Osc"},
        {"AmpEnv1", "Amp", "AmpEnv1", "AmpEnv1", "Env", "AmpEnv"},
        {"ENV1", "env1", "ENV1", "Envelope 1", "Envelope", "ENV"},
        {"Amp Envelope", "AmpEnv 2", nullptr, nullptr, "Env", "Envelope"},
        {"Filter/Page", "Filter 3", nullptr, nullptr, "Filter", "Filter"},
    };
    for (const FolderNameCase& c : cases)
    {
        // Cleared on each pass so that the record of an earlier row cannot answer for this one.
        // The new record has to be in place before the list is built.
        rig.plugIn.extraModules.clear();
        if (c.moduleShort) rig.plugIn.extraModules.push_back(moduleRecord(c.moduleShort, c.moduleLong));
        CountingList list(viewMan, prefs, ModulePresetList::kKindModulePresets, &rig.plugIn, c.name, c.key);
        EXPECT_EQ(list.getModuleFolderName(), c.folderName) << c.name;
        EXPECT_EQ(list.getModuleDisplayName(), c.displayName) << c.name;
        // No preset has been loaded or set yet, so these are the values a fresh list reports.
        EXPECT_EQ(list.getPresetName(), "...");
        EXPECT_EQ(list.getPresetExtension(), "host");
        // A count of one on each pass also shows that the list of the pass before has left the
        // timer, since all rows share one view manager.
        EXPECT_EQ(viewMan.clientCount(), 1u) << "the list ticks with the editor timer";
    }
    EXPECT_EQ(viewMan.clientCount(), 0u) << "a destroyed list leaves the timer";
}

TEST_F(ListOverEngine, PresetFileFolderAndDisplayRootReachTheEngine)
{
    TempFolder disk;
    // Created before the rescan below, which is what turns the directory on disk into a child
    // folder of "Local".
    fs::create_directories(disk.path / "Local/Bass");
    CountingList list(viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn);
    // The tree takes ownership of the folder and hands back a plain pointer, valid as long as the
    // folder stays in the list's tree.
    auto* local = list.getRoot().addChild(std::make_unique<PresetDBFolder>("Local", disk.wide("Local")));
    // addChild returns the base type, so the cast restores the type just added in order to reach
    // rescan. Without the scan folderAt would not find "\Local\Bass".
    static_cast<PresetDBFolder*>(local)->rescan();
    PresetFolder* bass = list.folderAt(u"\\Local\\Bass");
    ASSERT_TRUE(bass);

    TestLogCapture log;
    list.sendPresetNameToAudioMan("Pad", ".kpz");
    EXPECT_EQ(rig.plugIn.coreText("PFile"), "Pad.kpz");
    // The extension may come with or without its dot: ".kpz" gives "Pad.kpz" above, and "fxp"
    // gives "Pad.fxp" here.
    list.sendPresetNameToAudioMan("Pad", "fxp");
    EXPECT_EQ(rig.plugIn.coreText("PFile"), "Pad.fxp");
    EXPECT_EQ(TestLogCapture::countContaining("AM_View_Interface::sendPresetNameToAudioMan() Pad.fxp"), 1);
    list.setCurrentPreset("Lead", ".kpz", u"\\Local", std::nullopt);
    // Without arguments the call sends the current preset, so setCurrentPreset has to come first:
    // "Lead" and ".kpz" become "Lead.kpz".
    list.sendPresetNameToAudioMan();
    EXPECT_EQ(rig.plugIn.coreText("PFile"), "Lead.kpz");

    list.sendShownFolderToAudioMan(bass);
    EXPECT_EQ(rig.plugIn.coreText("PFold"), "\\Local\\Bass");

    // One call has four effects checked here: the engine parameter, the list's own scope, a log
    // line and one posted message.
    list.setDisplayRootFolder(local);
    EXPECT_EQ(rig.plugIn.coreText("DFold"), "\\Local");
    EXPECT_EQ(list.getDisplayRootScope(), u"\\Local");
    EXPECT_EQ(TestLogCapture::countContaining("setDisplayRootFolder('\\Local')"), 1);
    ASSERT_EQ(CountingList::posted(viewMan, kMsg_PresetListRootChanged).size(), 1u);
    // The same root again, or a folder that cannot be a root, changes nothing.
    auto* group = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Favourites"));
    // The messages are not cleared in between, so a count that is still one after both calls means
    // that neither of them posted.
    list.setDisplayRootFolder(local);
    list.setDisplayRootFolder(group);
    EXPECT_EQ(CountingList::posted(viewMan, kMsg_PresetListRootChanged).size(), 1u);

    // Emptied so that the 91 looked for below can come just from the call that follows, not from
    // the parameter writes above.
    rig.engine.reports.clear();
    list.sendPresetChangedToAudioMan();
    // The plug-in's messages were not cleared, so this equality also shows that sending names and
    // folders above put no message here.
    EXPECT_EQ(rig.plugIn.messages, std::vector<std::string>{"AudioMan|PRESET_CHANGED_VIA_GUI|"});
    EXPECT_NE(std::find(rig.engine.reports.begin(), rig.engine.reports.end(), 91u), rig.engine.reports.end())
        << "the engine heard of the editor's load";
}

TEST_F(ListOverEngine, FollowsTheFolderAndDisplayRootTheEngineReports)
{
    TempFolder disk;
    fs::create_directories(disk.path / "Local/Bass/Sub");
    fs::create_directories(disk.path / "User");
    CountingList list(viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn);
    auto* local = list.getRoot().addChild(std::make_unique<PresetDBFolder>("Local", disk.wide("Local")));
    static_cast<PresetDBFolder*>(local)->rescan();
    list.getRoot().addChild(std::make_unique<PresetDBFolder>("User", disk.wide("User")));
    // Starts the list at "\Local", so that the later path "\Local\Bass\Sub" can be put down to
    // what the engine reported.
    list.showFolder(local, false);

    // The parameters are looked up so that the test can write them straight into the plug-in, as a
    // change that did not come from the list.
    const AM_ParamInfo* pFold = rig.engine.findParameter("PCore", "PFold");
    const AM_ParamInfo* dFold = rig.engine.findParameter("PCore", "DFold");
    ASSERT_TRUE(pFold && dFold);
    rig.plugIn.setParameterString(*pFold, "Local\\Bass\\Sub");
    rig.plugIn.setParameterString(*dFold, "\\Local\\Bass");
    // Both parameters are written before this one call, which takes over the display root and the
    // shown folder together. "\Local\Bass\Sub" lies below the new root "\Local\Bass", so it is
    // accepted.
    list.setDisplayRootFolderFromAudioMan();
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass\\Sub") << "found with the leading separator put in front";
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local\\Bass");

    // A folder outside the reported display root is not followed.
    rig.plugIn.setParameterString(*pFold, "\\User");
    // DFold still holds "\Local\Bass" and "\User" is not below it. The folder does exist in the
    // tree, so it is the root that keeps the list where it was.
    list.setDisplayRootFolderFromAudioMan();
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass\\Sub");
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local\\Bass");
}

TEST(ModulePresetListPrefs, FolderExpansionLevelTable)
{
    // A missing value counts as "top level only" and gives 1, while text that is not understood
    // gives -1. Words are one above their number, as "three down" gives 4. Digits are taken as
    // they are up to 3 in this table, and "5" and "12" become 999, the same as "all levels".
    // Trailing characters spoil a number, so "2x" is not 2.
    const std::pair<std::optional<std::string>, std::int32_t> cases[] = {
        {std::nullopt, 1},     {"none", 0},     {"top level only", 1}, {"one down", 2}, {"two down", 3},
        {"three down", 4},     {"all levels", 999}, {"0", 0},         {"3", 3},        {"5", 999},
        {"12", 999},           {"2x", -1},      {"", -1},             {"down", -1},
    };
    for (const auto& [text, level] : cases)
        EXPECT_EQ(ModulePresetList::parseFolderExpansionLevel(text), level) << text.value_or("<missing>");
}

TEST(ModulePresetListPrefs, ExpansionLevelFromThePreferencesFileExpandsTheTree)
{
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    struct Case
    {
        const char* stored;
        std::vector<bool> expanded; // Local, Bass, Sub
    };
    // The level is the number of folder layers opened below the root. "one down" parses to 2, so
    // Local and Bass open and Sub stays closed. Without a stored value the level is 1 and just
    // Local opens. "1x" parses to -1 and opens none of the three.
    const Case cases[] = {
        {nullptr, {true, false, false}},
        {"one down", {true, true, false}},
        {"all levels", {true, true, true}},
        {"1x", {false, false, false}},
    };
    for (const Case& c : cases)
    {
        // The file is rewritten on each pass, even for the missing case, so that the value of the
        // previous row does not carry over.
        if (c.stored)
            prefs.writeFile(std::string("V_PROPERTY name='Preference' id='1' value='PresetManager:Folder Expansion Level:") +
                            c.stored + "'\n");
        else
            prefs.writeFile("");
        // The preferences object is shared by all rows, so it has to be reopened after the file
        // changes and before the list reads its level.
        prefs.reopen();
        CountingList list(viewMan, prefs);
        PresetFolder* local = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Local"));
        PresetFolder* bass = local->addChild(std::make_unique<PresetVirtualFolder>("Bass"));
        PresetFolder* sub = bass->addChild(std::make_unique<PresetVirtualFolder>("Sub"));
        // Applied after the three folders have been added, since the level is set on folders that
        // are already in the tree.
        list.applyFolderExpansionLevel();
        // The root is open in all four cases, also for "1x", where the folders below it stay
        // closed.
        EXPECT_TRUE(list.getRoot().isExpanded());
        EXPECT_EQ((std::vector<bool>{local->isExpanded(), bass->isExpanded(), sub->isExpanded()}), c.expanded)
            << (c.stored ? c.stored : "<missing>");
    }
}

TEST(ModulePresetListPrefs, ClipboardTypesByKind)
{
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList presets(viewMan, prefs, ModulePresetList::kKindPresets);
    // Vectors compare element by element, so the order of the types is part of what is checked,
    // not just the set.
    EXPECT_EQ(presets.getClipboardTypes(), (std::vector<std::int32_t>{kKPZPreset, kVST2Preset, kVST3Preset, kAUPreset,
                                                                       kNKSSynthPreset, kNKSEffectPreset}));
    CountingList modules(viewMan, prefs, ModulePresetList::kKindModulePresets);
    EXPECT_EQ(modules.getClipboardTypes(), std::vector<std::int32_t>{kModulePreset});
    CountingList tunings(viewMan, prefs, ModulePresetList::kKindTunings);
    EXPECT_EQ(tunings.getClipboardTypes(), std::vector<std::int32_t>{kTune});
    for (std::int32_t kind : {1, 3})
    {
        CountingList other(viewMan, prefs, kind);
        try
        {
            other.getClipboardTypes();
            // Reached when nothing was thrown, so a kind that quietly returns a result fails the
            // test as well.
            ADD_FAILURE() << kind;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "unsupported type");
        }
    }
}

// The library's reports and the messages they post, on a list listening to a real library.
class LibraryReports : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the preferences, view manager and library exist
    // before the list, and the list is destroyed before them.
    LibraryReports() : list(viewMan, prefs)
    {
        // The library is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing. An ordinary one would delete an object that was not allocated on its own.
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
    }
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list;
};

TEST_F(LibraryReports, StatesPostTheirMessages)
{
    struct Case
    {
        std::int32_t state;
        std::optional<std::uint32_t> message;
        std::int32_t value;
    };
    // States 2 to 4 share message 122 and differ in its value, which is the state minus two: state
    // 4 sends 2. State 5 has message 123, and states 0 and 1 post nothing.
    const Case cases[] = {
        {0, std::nullopt, 0}, {1, std::nullopt, 0}, {2, 122, 0}, {3, 122, 1}, {4, 122, 2}, {5, 123, 0},
    };
    for (const Case& c : cases)
    {
        // Cleared on each pass, which lets the checks ask for exactly one message.
        viewMan.messages.clear();
        list.stateChanged(lib.library, c.state, 0);
        if (!c.message)
        {
            EXPECT_TRUE(viewMan.messages.empty()) << c.state;
            continue;
        }
        ASSERT_EQ(viewMan.messages.size(), 1u) << c.state;
        EXPECT_EQ(viewMan.messages[0].message, *c.message) << c.state;
        EXPECT_EQ(viewMan.messages[0].value, c.value) << c.state;
        EXPECT_EQ(viewMan.messages[0].flags, 0u);
        EXPECT_EQ(textOf(viewMan.messages[0]), "Presets");
    }
    viewMan.hasRootView = false;
    // State 4 did post in the loop above. The single message still counted here is the one left
    // from the last row, state 5.
    list.stateChanged(lib.library, 4, 0);
    EXPECT_EQ(viewMan.messages.size(), 1u) << "nothing is posted without a root view";
}

TEST_F(LibraryReports, NotificationsPostTheirMessagesAndRecount)
{
    struct Case
    {
        const char* what;
        std::function<void()> report;
        std::vector<std::uint32_t> messages;
    };
    const Case cases[] = {
        {"presets", [&] { lib.impl().notifyPresetsChanged(); }, {71}},
        {"contents", [&] { lib.impl().notifyFolderContentsChanged(); }, {72}},
        {"structure", [&] { lib.impl().notifyFoldersChanged(); }, {73}},
        {"searches", [&] { lib.impl().notifySearchesChanged(); }, {115}},
    };
    for (const Case& c : cases)
    {
        viewMan.messages.clear();
        // Runs before the report, so the count state of 1 read at the end of the pass is the one
        // that holds after the report came in.
        list.updateFolderCounts(true, 60.0);
        c.report();
        std::vector<std::uint32_t> ids;
        // Two messages about the list's own items and shown folder may accompany a report. They
        // are left out so that the comparison covers the report's message alone.
        for (const auto& m : viewMan.messages)
            if (m.message != kMsg_PresetListItemsChanged && m.message != kMsg_ShownFolderChanged)
                ids.push_back(m.message);
        EXPECT_EQ(ids, c.messages) << c.what;
        EXPECT_EQ(list.getFolderCountState(), 1) << c.what;
    }
    // Messages are cleared at the start of each pass, so this sees what the "searches" row left
    // behind. That row has to stay last.
    auto searches = CountingList::posted(viewMan, kMsg_SearchListsRebuilt);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(textOf(searches[0]), "main") << "the module folder name goes with it";
}

// A batch of file-system events: files change items and presets, folders the structure,
// which a usable library rescans; a batch the library cannot take goes back to the observer.
TEST_F(LibraryReports, FileSystemBatchesReachTheLibraryOrGoBackToTheObserver)
{
    struct Observer : AM_FilesystemObserver
    {
        // Records the flag of a batch that was handed back, so an empty vector means that the
        // library took it.
        void endEvents(bool inconclusive) override { handedBack.push_back(inconclusive); }
        std::vector<bool> handedBack;
    };
    auto observer = std::make_shared<Observer>();
    list.setFilesystemObserver(observer);
    struct Case
    {
        const char* what;
        std::function<void()> events;
        bool inconclusive;
        std::int32_t libraryState;
        std::vector<std::uint32_t> messages;
        bool rescanned;
        std::vector<bool> handedBack;
    };
    const std::u16string file = u"/x/Pad.kpz";
    const std::u16string dir = u"/x/Bass";
    // A changed file posts 71 alone, while a new or renamed one posts 72 before 71. Folder events
    // post 73. An inconclusive batch posts all three even with no event in it, because it is
    // unknown what changed. During a full scan the batch goes back with the same flag it came
    // with: false for the moved folder, true for the lost track.
    const Case cases[] = {
        {"new file", [&] { list.created(file, 0); }, false, AM_Presets::kStatusReady, {72, 71}, false, {}},
        {"changed file", [&] { list.modified(file, 0); }, false, AM_Presets::kStatusReady, {71}, false, {}},
        {"renamed file", [&] { list.nameChanged(file, u"/x/Lead.kpz", 0); }, false, AM_Presets::kStatusReady,
         {72, 71}, false, {}},
        {"new folder", [&] { list.created(dir, 1); }, false, AM_Presets::kStatusReady, {73}, true, {}},
        {"moved folder, busy library", [&] { list.moved(dir, u"/y/Bass", 1); }, false,
         AM_Presets::kStatusFullScan, {73}, false, {false}},
        {"lost track, busy library", [] {}, true, AM_Presets::kStatusFullScan, {73, 72, 71}, false, {true}},
        {"nothing", [] {}, false, AM_Presets::kStatusReady, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        // The status is set before the messages are cleared, so that anything posted for the
        // status change does not count towards the batch.
        lib.impl().setStatus(c.libraryState);
        observer->handedBack.clear();
        viewMan.messages.clear();
        TestLogCapture log;
        list.beginEvents();
        // Events are reported between beginEvents and endEvents, and the expected messages are
        // read after the batch has been closed.
        c.events();
        list.endEvents(c.inconclusive);
        std::vector<std::uint32_t> ids;
        for (const auto& m : viewMan.messages)
            if (m.message == 71 || m.message == 72 || m.message == 73) ids.push_back(m.message);
        EXPECT_EQ(ids, c.messages) << c.what;
        // This library has no scan installed: the rescan says so.
        EXPECT_EQ(log.countContaining("directory rescan skipped"), c.rescanned ? 1 : 0) << c.what;
        EXPECT_EQ(observer->handedBack, c.handedBack) << c.what;
    }
}

TEST_F(LibraryReports, ReadyWithoutRefreshOnlyMarksTheCounts)
{
    list.databaseReady(lib.library, true);
    viewMan.messages.clear();
    list.updateFolderCounts(true, 60.0);
    // With false the report posts nothing and leaves the count state at 1. The same call with
    // true, further down, posts its one message.
    list.databaseReady(lib.library, false);
    EXPECT_TRUE(viewMan.messages.empty());
    EXPECT_EQ(list.getFolderCountState(), 1);
    list.databaseReady(lib.library, true);
    ASSERT_EQ(viewMan.messages.size(), 1u);
    EXPECT_EQ(viewMan.messages[0].message, kMsg_LibraryReady);
}

TEST_F(LibraryReports, GetDatabaseAndIdleByState)
{
    for (std::int32_t s = 0; s <= 6; ++s)
    {
        lib.impl().setStatus(s);
        // Argument 0 gives the database in states 2, 3 and 6, argument 1 in state 6 alone, and
        // argument 2 in none of the states tried.
        const bool readable = s == 2 || s == 3 || s == 6;
        EXPECT_EQ(list.getDatabase(0) != nullptr, readable) << s;
        EXPECT_EQ(list.getDatabase(1) != nullptr, s == 6) << s;
        EXPECT_EQ(list.getDatabase(2), nullptr) << s;
    }
    lib.impl().setStatus(6);
    for (std::int32_t scan : {0, 1, 2, 3})
    {
        lib.impl().setScanState(scan);
        // With the status held at 6, idleness depends on the scan state: 0 and 3 count as idle, 1
        // and 2 as busy.
        EXPECT_EQ(list.isLibraryIdle(), scan == 0 || scan == 3) << scan;
    }
    list.releaseLibrary();
    // A list without a library reports idle, so idle must not be read as "a database is
    // available": getDatabase returns null here.
    EXPECT_TRUE(list.isLibraryIdle());
    EXPECT_EQ(list.getDatabase(0), nullptr);
}

} // namespace
