// Saving the engine's state through a list, duplicating and converting presets and the NKS
// export, on a real library, real files and a real engine; prompts answered from a script.
#include "presets/lists/AM_ModulePresetList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "AM_Files/ControllerAssignmentChunk.h"
#include "AM_Files/NKS_PresetIO.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "LibraryFixture.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "PresetListsTestSupport.h"
#include "presets/lists/AM_PresetSaving.h"
#include "support/LogCapture.h"
#include "support/Unprivileged.h"
#include "tests/presets/EngineViewInterface.h"
#include "tests/presets/TagVocabulary.h"
#include "support/FileText.h"

namespace fs = std::filesystem;

namespace
{
// --- the file steps -------------------------------------------------------------------------

TEST(PresetSavingFiles, WritesBesideAndRenamesOverSoAFailureKeepsTheOldFile)
{
    TempFolder dir;
    const fs::path target = dir.path / "Pad.kpz";
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the next line looks at it.
    std::ofstream(target, std::ios::binary) << "old preset";

    // The writability test never opens an existing target.
    EXPECT_TRUE(AM_PresetSaving::canWriteFile(target));
    // The test for writing must leave no trace: the old content stands and no temporary file
    // remains.
    EXPECT_EQ(fileText(target), "old preset");
    EXPECT_FALSE(fs::exists(AM_PresetSaving::temporaryPathFor(target)));

    EXPECT_TRUE(AM_PresetSaving::writeStateFile(target, {'n', 'e', 'w'}));
    EXPECT_EQ(fileText(target), "new");
    EXPECT_FALSE(fs::exists(AM_PresetSaving::temporaryPathFor(target)));

    TestLogCapture log;
    // An empty state is refused before the target is touched; otherwise a good preset would be
    // replaced by a file with nothing in it.
    EXPECT_FALSE(AM_PresetSaving::writeStateFile(target, {}));
    EXPECT_GT(log.countContaining("ERROR: state of plugin empty on saving"), 0);
    EXPECT_EQ(fileText(target), "new");

    // A directory standing at the temporary name makes both steps fail, the target untouched.
    fs::create_directory(AM_PresetSaving::temporaryPathFor(target));
    EXPECT_FALSE(AM_PresetSaving::canWriteFile(target));
    EXPECT_FALSE(AM_PresetSaving::writeStateFile(target, {'x'}));
    EXPECT_GT(log.countContaining("could not open state info file"), 0);
    EXPECT_EQ(fileText(target), "new");
    // What stood at the temporary name is still there, so a failed save does not clear away
    // something it did not create.
    EXPECT_TRUE(fs::is_directory(AM_PresetSaving::temporaryPathFor(target)));
}

TEST(PresetSavingFiles, AReadOnlyFolderRefusesTheSaveAndKeepsTheOldFile)
{
    TempFolder dir;
    const fs::path folder = dir.path / "ro";
    fs::create_directory(folder);
    std::ofstream(folder / "Pad.kpz", std::ios::binary) << "old";
    // Permission bits do not hold back a superuser, so the checks run inside unprivileged::run to
    // be refused whoever starts the tests.
    unprivileged::run({dir.path}, [&] {
        // Read and execute still let Pad.kpz be read but no new entry be made. Pad.kpz itself
        // stays writable; the save fails because it needs a file beside it.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(AM_PresetSaving::canWriteFile(folder / "New.kpz"));
        EXPECT_FALSE(AM_PresetSaving::writeStateFile(folder / "Pad.kpz", {'x'}));
        EXPECT_EQ(fileText(folder / "Pad.kpz"), "old");
        // Entries can be removed only from a folder its user may write to, so the rights come back
        // before the temporary folder is cleared.
        fs::permissions(folder, fs::perms::owner_all);
    });
}

TEST(PresetSavingFiles, OverwriteQuestionMapsItsButtons)
{
    FakeViewMan viewMan;
    const struct
    {
        const char* press;
        // 2 overwrites, 1 backs up first, 0 does not save. These are not the positions of the
        // buttons: "Overwrite" stands first and gives 2. An answer that matches no button counts
        // as Cancel.
        std::int32_t choice;
    } cases[] = {{"Overwrite", 2}, {"Backup and Save", 1}, {"Cancel", 0}, {"", 0}};
    for (const auto& c : cases)
    {
        viewMan.script = {c.press};
        EXPECT_EQ(AM_PresetSaving::askOverwriteOrBackup(&viewMan), c.choice) << c.press;
    }
    ASSERT_FALSE(viewMan.dialogs.empty());
    EXPECT_EQ(viewMan.dialogs[0].caption, "File already exists");
    EXPECT_EQ(viewMan.dialogs[0].buttons,
              (std::vector<std::string>{"Overwrite", "Cancel", "Backup and Save"}));
    // Without a view manager nobody can be asked, and the result is the one that leaves the
    // existing file alone.
    EXPECT_EQ(AM_PresetSaving::askOverwriteOrBackup(nullptr), 0);
}

// --- saving through a list ------------------------------------------------------------------

// Answers the NKS preset folder (and every other finder question the list asks) below a
// throw-away home folder.
struct NksHome
{
    // Names the folder without creating it; that happens when find() is asked. The finder
    // installed before is kept for the destructor.
    NksHome()
    {
        folder() = home.path / "NKS" / "Sarvo Pro";
        previous = setDirectoryFinder(&find);
    }
    // Puts the former finder back and empties the shared path, which outlives this object, so that
    // find() would give nothing after it is gone.
    ~NksHome()
    {
        setDirectoryFinder(previous);
        folder().clear();
    }
    // The finder is a plain function without an object, so the path has to be static. For the same
    // reason one NksHome may exist at a time.
    static fs::path& folder()
    {
        static fs::path p;
        return p;
    }
    // Only type 3 gets a folder, made on demand; the other types get nullopt.
    static std::optional<fs::path> find(std::int32_t type, std::int32_t, std::string_view, std::string_view,
                                        std::string_view, std::int32_t)
    {
        if (type != 3 || folder().empty()) return std::nullopt;
        // With the error code the call does not throw, and the path is returned whatever it says.
        // A folder that exists already keeps its permissions, which the read-only tests count on.
        std::error_code ec;
        fs::create_directories(folder(), ec);
        return folder();
    }
    TempFolder home;
    AM_DirectoryFinder previous = nullptr;
};

// A scanned library with \Local\Bass (A, B, C, each the engine state with ENV1's attack at
// ten times its number) and \User, the main list over it and a real engine.
class ListSaving : public ::testing::Test
{
protected:
    ListSaving() : list(viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn)
    {
        // The instance records are shared by the whole process, so they are emptied before each
        // test and again in the destructor.
        AM_InstanceRecs::resetForTesting();
        lib.installScan();
        // i = 1 gives "A" with an attack of 10, i = 3 gives "C" with 30. The engine under test
        // starts at 5, so the value in a written file tells which preset it came from.
        for (int i = 1; i <= 3; ++i)
            writePreset(std::string(1, static_cast<char>('A' + i - 1)), "Local/Bass",
                        10.0f * static_cast<float>(i));
        fs::create_directories(lib.folder.path / "User");
        // The order matters: the rows come first, then the folder cache and the trees built from
        // them, and last the list's own folders. After that folderAt() finds \Local\Bass and also
        // the empty \User.
        lib.library.addPresetsInFolder(lib.folder.wide("Local"));
        EXPECT_TRUE(lib.impl().rebuildFolderCache());
        lib.impl().reloadFolderTrees();
        // The library is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing.
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        list.buildDomainFolders();
        rig.plugIn.presetsList = &list;
        rig.plugIn.set("ENV1", "Atk", 5.0f);
        // On by default; the tests of that rule turn it on again.
        list.getOptions()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(false);
        // Drops the messages posted while setting up, so that a test sees its own.
        viewMan.messages.clear();
    }
    ~ListSaving() override { AM_InstanceRecs::resetForTesting(); }

    // Uses the second engine, source, so that the engine under test keeps its values. It writes
    // the file alone; a test that needs a row in the library calls addPresetsInFolder afterwards.
    void writePreset(const std::string& name, const std::string& folder, float attack)
    {
        source.plugIn.set("ENV1", "Atk", attack);
        std::vector<char> state;
        source.plugIn.getStateInfo(state, "Presets");
        fs::create_directories(lib.folder.path / folder);
        std::ofstream(lib.folder.path / folder / (name + ".kpz"), std::ios::binary)
            .write(state.data(), static_cast<std::streamsize>(state.size()));
    }
    fs::path file(const std::string& relative) const { return lib.folder.path / relative; }
    PresetFolder* bass() { return list.folderAt(u"\\Local\\Bass"); }
    std::optional<std::int64_t> idOf(const std::string& relative)
    {
        return lib.impl().getPresetIDForFile(lib.folder.wide(relative));
    }
    std::string engineState()
    {
        std::vector<char> state;
        rig.plugIn.getStateInfo(state, "Presets");
        return std::string(state.begin(), state.end());
    }
    // What a save writes: the state taken while "0Instnc" is set.
    std::string savedState()
    {
        // Takes the state at the time of the call, so a comparison holds only while the engine
        // still has the values it was saved with. The flag ends at 0 whatever it was before.
        rig.plugIn.setInstanceFlag(true);
        const std::string state = engineState();
        rig.plugIn.setInstanceFlag(false);
        return state;
    }
    float instanceFlag() { return rig.plugIn.value("PCore", "0Instnc"); }
    // A saved file holds the engine state with ENV1's attack at that value.
    static bool holdsAttack(const std::string& text, const char* attack)
    {
        // Atk has to follow directly on the line that opens ENV1, so another module's attack
        // cannot match, and the closing line break keeps a longer number from matching.
        return text.find(std::string("#cm=ENV1\nAtk=") + attack + "\n") != std::string::npos;
    }
    bool boxTitled(const std::string& caption) const
    {
        return std::any_of(viewMan.dialogs.begin(), viewMan.dialogs.end(),
                           [&](const FakeViewMan::Dialog& d) { return d.caption == caption; });
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    EngineRig source;
    EngineRig rig;
    // Declared last because its constructor takes viewMan, prefs and the engine: members are built
    // in this order and destroyed in reverse, so the list goes before what it refers to.
    CountingList list;
};

TEST_F(ListSaving, SaveAsIndexesTheNewPresetListsItsFolderAndMakesItCurrent)
{
    // Listing \User first makes the later path \Local\Bass a result of the save.
    list.showFolder(list.folderAt(u"\\User"), false);
    std::vector<float> flagWhileWriting;
    rig.plugIn.onGetState = [&] { flagWhileWriting.push_back(instanceFlag()); };
    viewMan.messages.clear();

    ASSERT_TRUE(list.savePresetAs("Lead", false, false, bass()));
    // Removed before savedState() runs, since that sets the flag itself and takes a state: the
    // hook would then record 1 whatever the save had done.
    rig.plugIn.onGetState = nullptr;
    EXPECT_EQ(fileText(file("Local/Bass/Lead.kpz")), savedState());
    const auto id = idOf("Local/Bass/Lead.kpz");
    ASSERT_TRUE(id) << "the library knows the new file";
    EXPECT_EQ(list.getPresetName(), "Lead");
    EXPECT_EQ(list.getPresetID(), id);
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass") << "the saved preset's folder is listed";
    const PresetListItem* saved = list.findItemByPath(lib.folder.wide("Local/Bass/Lead.kpz"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(list.isSelected(saved)) << "the new preset is selected";
    ASSERT_FALSE(flagWhileWriting.empty());
    EXPECT_EQ(flagWhileWriting.back(), 1.0f) << "0Instnc is set while the state is taken";
    EXPECT_EQ(instanceFlag(), 0.0f);
    EXPECT_EQ(rig.plugIn.value("ENV1", "Atk"), 5.0f);
}

// A list showing something other than a directory does not follow the engine's folder
// while saving: the saved preset's folder is listed afterwards and the views are told so
// (118). A listed directory follows at once, and a quiet save tells nobody.
TEST_F(ListSaving, SavingIntoAFolderTheListDoesNotShowListsItAndTellsTheViews)
{
    struct Case
    {
        const char* name;
        const char16_t* listed; // null: the tree's root
        bool quiet;
        bool told;
    };
    // The case names serve as preset names too, so each case writes a new file and no overwrite
    // question comes up.
    const Case cases[] = {
        {"FromRoot", nullptr, false, true},
        {"FromUser", u"\\User", false, false},
        {"Quietly", nullptr, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list.showFolder(c.listed ? list.folderAt(c.listed) : &list.getRoot(), false);
        // Cleared after the folder is shown, so that the messages counted below come from the
        // save.
        viewMan.messages.clear();
        ASSERT_TRUE(list.savePresetAs(c.name, false, c.quiet, bass()));
        const auto told = CountingList::posted(viewMan, kMsg_ShowFolderInTree);
        ASSERT_EQ(told.size(), c.told ? 1u : 0u);
        if (c.told)
        {
            EXPECT_EQ(told[0].value, 0);
            // The message carries the list itself, so that a view can tell which list it is about.
            EXPECT_EQ(told[0].payload.get(), static_cast<void*>(&list));
        }
        if (!c.quiet)
        {
            EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass");
        }
    }
}

TEST_F(ListSaving, ANameWithAColonIsRefusedBeforeAnyFileIsTouched)
{
    const auto before = fs::directory_iterator(file("Local/Bass"));
    EXPECT_FALSE(list.savePresetAs("a:b", false, false, bass()));
    EXPECT_FALSE(list.savePresetToFolder("a:b", false, bass()));
    // One box for each of the two ways to save, so both refuse the name.
    ASSERT_EQ(viewMan.dialogs.size(), 2u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Saving preset failed!");
    EXPECT_EQ(viewMan.dialogs[0].message, "The name 'a:b' contains characters that are not allowed.");
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(file("Local/Bass")))
        files += e.is_regular_file() ? 1 : 0;
    // These are A, B and C from the fixture; no preset and no temporary file has joined them.
    EXPECT_EQ(files, 3u);
    EXPECT_EQ(instanceFlag(), 0.0f);
}

TEST_F(ListSaving, ExistingTargetAsksOverwriteBackupOrCancel)
{
    const std::string old = fileText(file("Local/Bass/A.kpz"));
    const auto oldID = idOf("Local/Bass/A.kpz");
    ASSERT_TRUE(oldID);
    const struct
    {
        const char* press;
        bool saved;
        bool backup;
    } cases[] = {{"Cancel", false, false}, {"Overwrite", true, false}, {"Backup and Save", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.press);
        // File and backup are reset for each case, so the answers do not influence one another.
        // The library is not reset: the same presetID has to last through all three rounds.
        std::ofstream(file("Local/Bass/A.kpz"), std::ios::binary) << old;
        fs::remove(file("Local/Bass/A.kpz.bak"));
        viewMan.script = {c.press};
        EXPECT_EQ(list.savePresetAs("A", false, false, bass()), c.saved);
        EXPECT_EQ(fileText(file("Local/Bass/A.kpz")), c.saved ? savedState() : old);
        EXPECT_EQ(fs::exists(file("Local/Bass/A.kpz.bak")), c.backup);
        if (c.backup)
        {
            EXPECT_EQ(fileText(file("Local/Bass/A.kpz.bak")), old);
        }
        EXPECT_EQ(idOf("Local/Bass/A.kpz"), oldID) << "an overwrite keeps the presetID";
        EXPECT_EQ(instanceFlag(), 0.0f);
    }
    // Two successful saves over the same path have updated the row and not added further ones.
    EXPECT_EQ(lib.column("SELECT count(*) FROM presets WHERE name='A';"), std::vector<std::string>{"1"});
}

TEST_F(ListSaving, AFailedOverwriteLeavesTheOldPresetAndShowsTheFailureBox)
{
    const std::string old = fileText(file("Local/Bass/B.kpz"));
    // A directory at the temporary name lets the save get past the question and fail at the
    // writing, which is the moment when the old file could be lost.
    fs::create_directory(AM_PresetSaving::temporaryPathFor(file("Local/Bass/B.kpz")));
    viewMan.script = {"Overwrite"};
    EXPECT_FALSE(list.savePresetAs("B", false, false, bass()));
    EXPECT_EQ(fileText(file("Local/Bass/B.kpz")), old);
    ASSERT_FALSE(viewMan.dialogs.empty());
    EXPECT_EQ(viewMan.dialogs.back().caption, "Saving preset failed!");
    EXPECT_EQ(viewMan.dialogs.back().message,
              "Sorry, this didn't work.\nPlease check your permissions or contact ostra support.");
    EXPECT_TRUE(idOf("Local/Bass/B.kpz"));
    // The flag is set while the state is taken and has to be back at 0 on the failing path too.
    EXPECT_EQ(instanceFlag(), 0.0f);

    // The conversion's overwrite asks nothing and fails the same way.
    viewMan.dialogs.clear();
    EXPECT_FALSE(list.savePresetToFolder("B", true, bass()));
    EXPECT_EQ(fileText(file("Local/Bass/B.kpz")), old);
    EXPECT_TRUE(boxTitled("Saving preset failed!"));
}

TEST_F(ListSaving, AlwaysSaveIntoUserFolderRedirectsAndTheNameIsTrimmed)
{
    list.getOptions()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(true);
    list.showFolder(bass(), false);
    // No folder is passed, so the list chooses one: the option sends the preset to \User although
    // Bass is listed. Trimming covers the tab as well as the blanks.
    ASSERT_TRUE(list.savePresetToFolder("  Pad \t", false, nullptr));
    EXPECT_TRUE(fs::exists(file("User/Pad.kpz")));
    EXPECT_FALSE(fs::exists(file("Local/Bass/Pad.kpz")));
    EXPECT_TRUE(idOf("User/Pad.kpz"));
    // Bass is listed again, so that the two answers below differ through saveOutsideUserAllowed
    // alone.
    list.showFolder(bass(), false);
    EXPECT_EQ(list.getSaveFolder(), list.folderAt(u"\\User")) << "unless the list may save outside it";
    list.saveOutsideUserAllowed = true;
    EXPECT_EQ(list.getSaveFolder(), list.folderAt(u"\\Local\\Bass"));
}

TEST_F(ListSaving, OtherFormatsWriteWhatTheInterfaceGives)
{
    const struct
    {
        std::int32_t format;
        const char* extension;
        std::string expected;
    } cases[] = {{0, ".fxp", "CcnK"}, {45, ".repatch", "<patch/>"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extension);
        rig.plugIn.presetFormat = c.format;
        rig.plugIn.presetExtension = c.extension;
        ASSERT_TRUE(list.savePresetAs("Keys", false, false, bass()));
        const std::string written = fileText(file(std::string("Local/Bass/Keys") + c.extension));
        EXPECT_EQ(written.substr(0, c.expected.size()), c.expected);
        // Format 0 puts the engine state behind its four-character mark, while format 45 writes
        // just the text the interface gives, with no state at all.
        if (c.format == 0)
        {
            EXPECT_EQ(written.substr(c.expected.size()), savedState());
        }
        if (c.format == 45)
        {
            EXPECT_EQ(written, c.expected);
        }
    }
}

TEST_F(ListSaving, ProposedNamesCountOnWithGenerationalSave)
{
    writePreset("Pad", "Local/Bass", 1.0f);
    writePreset("Pad 09", "Local/Bass", 1.0f);
    list.showFolder(bass(), false);
    EXPECT_EQ(list.proposeSaveName(""), "Presets") << "the list's own name stands in";
    list.getOptions()[PresetBrowserPrefs::kGenerationalSave].set(false);
    EXPECT_EQ(list.proposeSaveName("Pad"), "Pad") << "without generational saves";
    list.getOptions()[PresetBrowserPrefs::kGenerationalSave].set(true);
    // "Pad" has no number and exists, so counting starts at 2. "Pad 09" goes from 9 to 10 and
    // keeps its two digits. No file is called "Fresh", so that name is proposed unchanged.
    const struct
    {
        const char* name;
        const char* proposed;
    } cases[] = {{"Pad", "Pad 2"}, {"Pad 09", "Pad 10"}, {"Fresh", "Fresh"}};
    for (const auto& c : cases)
        EXPECT_EQ(list.proposeSaveName(c.name), c.proposed) << c.name;
    // Wins over the option, which is still on at this point.
    list.generationalSaveSuppressed = true;
    EXPECT_EQ(list.proposeSaveName("Pad"), "Pad");
    // With both of its names empty the list has nothing to stand in, and the proposal falls back
    // to dots.
    CountingList unnamed(viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn, "", "");
    EXPECT_EQ(unnamed.proposeSaveName(""), "...");
}

TEST_F(ListSaving, AnUnwritableNksFolderIsReportedAndNothingIsSaved)
{
    NksHome home;
    rig.plugIn.presetFormat = 3;
    // Made beforehand, because find() would otherwise create it writable on the first question.
    fs::create_directories(NksHome::folder());
    fs::permissions(NksHome::folder(), fs::perms::owner_read | fs::perms::owner_exec);
    TestLogCapture log;
    EXPECT_FALSE(list.savePresetAs("Lead", false, false, bass()));
    // Restored before the checks: a failing ASSERT leaves the test at once, and the folder would
    // stay locked.
    fs::permissions(NksHome::folder(), fs::perms::owner_all);
    ASSERT_FALSE(viewMan.dialogs.empty());
    EXPECT_EQ(viewMan.dialogs.back().caption, "Error");
    EXPECT_EQ(viewMan.dialogs.back().message, "Can't access NKS directory");
    EXPECT_GT(log.countContaining("No permission to save in nks preset directory"), 0);
    EXPECT_TRUE(fs::is_empty(NksHome::folder()));
    EXPECT_EQ(instanceFlag(), 0.0f);
}

TEST_F(ListSaving, NksExportLoadsBackIntoTheSameParameters)
{
    NksHome home;
    rig.plugIn.presetFormat = 3;
    rig.plugIn.set("ENV1", "Atk", 42.0f);
    list.showFolder(bass(), true);
    const std::string pfold = rig.plugIn.engine.getParameterId("PCore", "PFold") >= 0 ? "PFold" : "";
    ASSERT_FALSE(pfold.empty());
    // Reads a text parameter from the engine; a null value comes back as an empty string.
    const auto coreText = [&](const char* name)
    {
        const std::int32_t id = rig.plugIn.engine.getParameterId("PCore", name);
        const char* text = static_cast<const char*>(rig.plugIn.engine.getParameterValueComplex(id));
        return std::string(text ? text : "");
    };
    // A folder and a display root to see them emptied and given back.
    rig.plugIn.setParameterString(*rig.plugIn.findParameter("PCore", "DFold"), "\\Local");
    std::vector<std::string> foldersWhileWriting;
    // Records PFold and DFold whenever a state is taken. A lone "|" means that both were empty, so
    // the exported state carries no folder paths of this machine.
    rig.plugIn.onGetState = [&]
    { foldersWhileWriting.push_back(coreText("PFold") + "|" + coreText("DFold")); };

    ASSERT_TRUE(list.savePresetAs("Lead", false, false, bass()));
    rig.plugIn.onGetState = nullptr;
    ASSERT_FALSE(foldersWhileWriting.empty());
    EXPECT_EQ(foldersWhileWriting.back(), "|");
    // Both texts have to be given back after the export, or the engine would lose track of its
    // folder and of the root of its shown tree.
    EXPECT_EQ(coreText("PFold"), "\\Local\\Bass");
    EXPECT_EQ(coreText("DFold"), "\\Local");
    EXPECT_EQ(instanceFlag(), 0.0f);

    const fs::path exported = NksHome::folder() / "Lead.nksf";
    ASSERT_TRUE(fs::exists(exported));
    const NKS_Preset nks = NKS_PresetIO::readFile(exported, 0);
    // The state opens with the program name: five characters for "#pgm=", four for "Lead" and the
    // line break make the ten compared here.
    EXPECT_EQ(nks.pluginState.substr(0, 10), "#pgm=Lead\n");
    EXPECT_TRUE(holdsAttack(nks.pluginState, "42.00"));
    EXPECT_EQ(nks.deviceType, "INST");
    EXPECT_EQ(nks.vendor, "ostra");
    EXPECT_EQ(nks.name, "Lead");
    ASSERT_FALSE(nks.bankChain.empty());
    EXPECT_EQ(nks.bankChain.front(), "SarvoPro");
    EXPECT_EQ(nks.pluginId, static_cast<std::int32_t>(AM_PluginDefinitions::kSarvoProId));
    ASSERT_EQ(nks.pages.size(), 1u) << "one page of free knobs for an engine without a layout";
    EXPECT_EQ(nks.pages[0].size(), 8u);
    EXPECT_EQ(nks.pages[0][0].name, "unassigned");

    // The existing NKS reader takes it into another engine.
    EngineRig other;
    FakeViewMan otherView;
    // A second engine with its own list and no library, so the attack of 42 can have come only
    // from the exported file.
    CountingList reader(otherView, prefs, ModulePresetList::kKindPresets, &other.plugIn);
    ASSERT_TRUE(reader.loadPath(AM_STD::utf8ToWideLenient(exported.string())));
    EXPECT_EQ(other.plugIn.value("ENV1", "Atk"), 42.0f);
}

// The library's tags database carries an NKS map: the export's types and modes are what the
// map makes of the preset's categories and characters, cut to the NKS lists.
TEST_F(ListSaving, NksTypesAndModesComeFromTheLibrarysTagMap)
{
    const AM_Sqlite::database& db = lib.db();
    AM_Tags::Description vocabulary;
    TagVocabulary::install(vocabulary);
    TagVocabulary::store(vocabulary, db);
    // Has to follow the store above, because it alters tagGlobals and needs that table to exist.
    // "Nowhere" and "Glowing" are targets that the NKS lists do not have, there to show what
    // happens to such entries.
    AM_Sqlite::exec(db, "ALTER TABLE tagsDB.tagGlobals ADD COLUMN displaysGroups INT;"
                        "ALTER TABLE tagsDB.tagGlobals ADD COLUMN NKSKind INT;"
                        "ALTER TABLE tagsDB.tagGlobals ADD COLUMN NKSVersion INT;"
                        "UPDATE tagsDB.tagGlobals SET displaysGroups = 1, NKSKind = 0, NKSVersion = 1;"
                        "CREATE TABLE tagsDB.NKSPreDefinedTypes(type TEXT, subtype TEXT);"
                        "CREATE TABLE tagsDB.NKSPreDefinedModes(mode TEXT);"
                        "INSERT INTO tagsDB.NKSPreDefinedModes VALUES('Synthetic');"
                        "CREATE TABLE tagsDB.NKSTypes(maptype INT, category TEXT, subcategory TEXT, type TEXT, "
                        "subtype TEXT);"
                        "INSERT INTO tagsDB.NKSTypes VALUES(0, 'Bass', 'Sub', 'Bass', 'Synth');"
                        "INSERT INTO tagsDB.NKSTypes VALUES(0, 'Lead', 'Saw', 'Nowhere', '');"
                        "CREATE TABLE tagsDB.NKSFeatureApplicationModes(feature TEXT, mode TEXT);"
                        "INSERT INTO tagsDB.NKSFeatureApplicationModes VALUES('Arp', 'Arpeggiated');"
                        "CREATE TABLE tagsDB.NKSCharacterModes(character TEXT, mode TEXT);"
                        "INSERT INTO tagsDB.NKSCharacterModes VALUES('Bright', 'Bright');"
                        "INSERT INTO tagsDB.NKSCharacterModes VALUES('Dark', 'Glowing');");
    AM_Tags::Description& description = lib.impl().tagsDescription();
    // Emptied first, so that load() builds the groups and the NKS map from the tables just
    // written.
    description.groups.clear();
    description.load(db);
    ASSERT_NE(description.nksMapping, nullptr);

    NksHome home;
    rig.plugIn.presetFormat = 3;
    struct Case
    {
        const char* meta;
        std::vector<std::vector<std::string>> types;
        std::vector<std::string> modes;
    };
    // Traced: Bass:Sub maps to Bass and Synth, Arp to Arpeggiated, Bright to itself, while Dark's
    // "Glowing" is dropped. Synthetic, the predefined mode, turns up in both results, even where
    // the preset has no tag that maps to it.
    const Case cases[] = {
        {"Categories:\n'Bass:Sub'\n\nFeatures:\n'Arp'\n\nCharacter:\n'Bright, Dark'",
         {{"Bass", "Synth"}},
         {"Arpeggiated", "Bright", "Synthetic"}},
        // A type or mode the NKS lists lack is dropped; nothing left gives the fallback type.
        {"Categories:\n'Lead:Saw'", {{"Synth Misc"}}, {"Synthetic"}},
    };
    // Taken once, before any tags are loaded, so that each case puts its block in front of a state
    // without one and the blocks do not pile up.
    const std::string untagged = engineState();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.meta);
        std::string text = "/*@Meta\n\n" + std::string(c.meta) + "\n\n*/\n\n" + untagged;
        rig.plugIn.setStateInfo(text.data(), static_cast<std::int32_t>(text.size()), "Presets", 0);
        // Both cases save under the same name, so each file is read back before the next round
        // replaces it.
        ASSERT_TRUE(list.savePresetAs("Tagged", true, false, bass()));
        const NKS_Preset nks = NKS_PresetIO::readFile(NksHome::folder() / "Tagged.nksf", 0);
        EXPECT_EQ(nks.types, c.types);
        EXPECT_EQ(nks.modes, c.modes);
    }
}

TEST_F(ListSaving, AFailedNksWriteStillGivesTheFoldersBack)
{
    NksHome home;
    list.showFolder(bass(), true);
    // A directory with something in it stands where the export should go, so the file can neither
    // be opened for writing nor be renamed into place.
    fs::create_directories(NksHome::folder() / "Lead.nksf" / "in the way");
    rig.plugIn.setParameterString(*rig.plugIn.findParameter("PCore", "PFold"), "\\Local\\Bass");
    TestLogCapture log;
    EXPECT_FALSE(
        list.saveNksPreset("Lead", AM_STD::utf8ToWideLenient((NksHome::folder() / "Lead.nksf").string())));
    EXPECT_GT(log.countContaining("Error while trying to write nks file!"), 0);
    EXPECT_EQ(rig.plugIn.engine.getParameterId("PCore", "PFold") >= 0, true);
    const std::int32_t id = rig.plugIn.engine.getParameterId("PCore", "PFold");
    // The export empties PFold while it takes the state, so the old text here shows that it is
    // restored even though the write failed.
    EXPECT_STREQ(static_cast<const char*>(rig.plugIn.engine.getParameterValueComplex(id)), "\\Local\\Bass");

    // Without a library there is no tag mapping to take the NKS types from.
    CountingList plain(viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn, "Other", "other");
    EXPECT_FALSE(
        plain.saveNksPreset("Lead", AM_STD::utf8ToWideLenient((NksHome::folder() / "X.nksf").string())));
    EXPECT_FALSE(fs::exists(NksHome::folder() / "X.nksf"));
}

TEST_F(ListSaving, TheEngineReportsNoControllerPages)
{
    ControllerAssignmentChunk chunk;
    // The chunk goes in with a page, so the empty result shows that pages already there are not
    // passed on.
    chunk.addPage();
    EXPECT_TRUE(list.buildControllerAssignments(chunk).pages.empty());
}

// --- duplicating and converting --------------------------------------------------------------

TEST_F(ListSaving, DuplicatesCountOnKeepTheMarkAndNoOtherTag)
{
    writePreset("Pad", "Local/Bass", 1.0f);
    writePreset("Pad 09", "Local/Bass", 2.0f);
    lib.library.addPresetsInFolder(lib.folder.wide("Local"));
    auto favourites = std::make_unique<AM_Tags::TagGroup>();
    favourites->name = "Favourites";
    // Tags 0 to 5, the first called "Junk" and the others by their number; tag 3 serves as the
    // mark below.
    for (std::int64_t t = 0; t < 6; ++t)
        favourites->addTag({t, t == 0 ? "Junk" : std::to_string(t), {}});
    lib.impl().tagsDescription().groups.insert(lib.impl().tagsDescription().groups.begin(),
                                               std::move(favourites));
    const auto padID = idOf("Local/Bass/Pad.kpz");
    ASSERT_TRUE(padID);
    // Tag 3 belongs to the favourites and has to go along to the copy; tag 1000 lies outside that
    // group and has to stay behind.
    lib.impl().setPresetTagInRange(*padID, 3);
    lib.tag(*padID, 1000);

    // Lists the folder again for each call, because the copy before has changed what it holds.
    // EXPECT does not stop the test, so the return checks the item once more before using it.
    const auto duplicate = [&](const std::u16string& name)
    {
        list.showFolder(bass(), false);
        PresetListItem* item =
            list.findItemByPath(lib.folder.wide("Local/Bass/" + AM_STD::wideToUtf8(name) + ".kpz"));
        EXPECT_TRUE(item);
        return item && list.duplicatePresets({item});
    };
    ASSERT_TRUE(duplicate(u"Pad"));
    ASSERT_TRUE(duplicate(u"Pad"));
    ASSERT_TRUE(duplicate(u"Pad 09"));
    // The first copy of "Pad" becomes "Pad 2"; the second finds that name taken and becomes "Pad
    // 3". "Pad 09" counts from its own number to "Pad 10".
    for (const char* made : {"Pad 2", "Pad 3", "Pad 10"})
        EXPECT_TRUE(fs::exists(file(std::string("Local/Bass/") + made + ".kpz"))) << made;
    // The copy has the source's bytes, whatever the engine holds at the time.
    EXPECT_EQ(fileText(file("Local/Bass/Pad 2.kpz")), fileText(file("Local/Bass/Pad.kpz")));
    const auto copyID = idOf("Local/Bass/Pad 2.kpz");
    ASSERT_TRUE(copyID);
    EXPECT_EQ(lib.impl().getPresetTagInRange(*copyID), 3);
    EXPECT_EQ(lib.column("SELECT count(*) FROM tagMap WHERE presetID=" + std::to_string(*copyID) +
                         " AND tagID=1000;"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(list.getPresetName(), "Pad 10") << "the first copy is loaded";
    EXPECT_FALSE(list.duplicatePresets({}));
}

TEST_F(ListSaving, DuplicatingSeveralLoadsTheFirstCopyAndSelectsEveryCopy)
{
    list.showFolder(bass(), false);
    std::vector<PresetListItem*> selected;
    for (const char* n : {"A", "B", "C"})
        selected.push_back(list.findItemByPath(lib.folder.wide(std::string("Local/Bass/") + n + ".kpz")));
    ASSERT_TRUE(selected[0] && selected[1] && selected[2]);
    ASSERT_TRUE(list.duplicatePresets(selected));
    EXPECT_EQ(list.getPresetName(), "A 2");
    std::vector<std::u16string> chosen = list.getSelection();
    // Sorted because the order within the selection is not what is being tested.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::u16string>{lib.folder.wide("Local/Bass/A 2.kpz"),
                                                   lib.folder.wide("Local/Bass/B 2.kpz"),
                                                   lib.folder.wide("Local/Bass/C 2.kpz")}));
}

TEST_F(ListSaving, DuplicatesGoIntoUserWhenTheOptionSaysSo)
{
    list.getOptions()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(true);
    list.showFolder(bass(), false);
    PresetListItem* a = list.findItemByPath(lib.folder.wide("Local/Bass/A.kpz"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(list.duplicatePresets({a}));
    // The name counts on from the source even though \User holds no "A" of its own.
    EXPECT_TRUE(fs::exists(file("User/A 2.kpz")));
    EXPECT_FALSE(fs::exists(file("Local/Bass/A 2.kpz")));
    EXPECT_TRUE(idOf("User/A 2.kpz"));
    EXPECT_EQ(list.getShownFolderPath(), u"\\User") << "every copy went there";
}

TEST_F(ListSaving, ConvertAsksOnceForConflictsAndRestoresTheEngine)
{
    rig.plugIn.presetFormat = 0;
    rig.plugIn.presetExtension = ".fxp";
    list.showFolder(bass(), false);
    // The current preset, its folder and its name are sent to the engine before the state is
    // taken, so that the comparison at the end covers them as well.
    list.setCurrentPreset("Current", ".kpz", u"\\Local\\Bass", std::nullopt);
    list.sendShownFolderToAudioMan(bass());
    list.sendPresetNameToAudioMan();
    const std::string stateBefore = engineState();
    // Fetches the items anew from a fresh listing, since the conversions in between may have
    // changed the list.
    const auto items = [&](std::initializer_list<const char*> names)
    {
        list.showFolder(bass(), false);
        std::vector<PresetListItem*> out;
        for (const char* n : names)
            out.push_back(list.findItemByPath(lib.folder.wide(std::string("Local/Bass/") + n + ".kpz")));
        return out;
    };

    // One preset whose target exists: only Replace and Cancel.
    std::ofstream(file("Local/Bass/A.fxp")) << "old A";
    viewMan.script = {"Cancel"};
    EXPECT_FALSE(list.convertPresets(items({"A"})));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "A.fxp already exists");
    // With a single preset, skipping would come to the same as cancelling, so that button is left
    // out.
    EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Replace", "Cancel"}));
    EXPECT_EQ(fileText(file("Local/Bass/A.fxp")), "old A");

    // Two of three exist: Skip too; skipping converts only the third.
    std::ofstream(file("Local/Bass/B.fxp")) << "old B";
    viewMan.dialogs.clear();
    viewMan.script = {"Skip"};
    ASSERT_TRUE(list.convertPresets(items({"A", "B", "C"})));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "2 presets already exist");
    EXPECT_EQ(viewMan.dialogs[0].message, "2 of 3 presets already exist");
    EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Replace", "Skip", "Cancel"}));
    EXPECT_EQ(fileText(file("Local/Bass/A.fxp")), "old A");
    const std::string c = fileText(file("Local/Bass/C.fxp"));
    EXPECT_EQ(c.substr(0, 4), "CcnK");
    // The attack is C's own 30 and not the engine's 5, so each preset passes through the engine on
    // its way to the new format.
    EXPECT_TRUE(holdsAttack(c, "30.00")) << "C was loaded and saved in the program format";

    viewMan.dialogs.clear();
    viewMan.script = {"Replace"};
    ASSERT_TRUE(list.convertPresets(items({"A", "B"})));
    EXPECT_TRUE(holdsAttack(fileText(file("Local/Bass/B.fxp")), "20.00"));
    EXPECT_EQ(viewMan.dialogs.size(), 1u) << "the overwrites ask nothing more";

    // Converting loads every preset into the engine that is in use, so state, name and extension
    // all have to be put back.
    EXPECT_EQ(engineState(), stateBefore);
    EXPECT_EQ(rig.plugIn.value("ENV1", "Atk"), 5.0f);
    EXPECT_EQ(list.getPresetName(), "Current");
    EXPECT_EQ(list.getPresetExtension(), ".kpz");
    EXPECT_EQ(instanceFlag(), 0.0f);
    // Each finished batch asks the editor once for a refresh of every value; the cancelled
    // one changed nothing.
    EXPECT_EQ(viewMan.parameterRefreshes, 2);
    EXPECT_TRUE(rig.plugIn.resentModules.empty()) << "the editor resends, on its next tick";
}

TEST_F(ListSaving, ConvertToNksTellsTheUserToRescan)
{
    NksHome home;
    rig.plugIn.presetFormat = 3;
    list.showFolder(bass(), false);
    std::vector<PresetListItem*> selected{list.findItemByPath(lib.folder.wide("Local/Bass/A.kpz")),
                                          list.findItemByPath(lib.folder.wide("Local/Bass/B.kpz"))};
    ASSERT_TRUE(selected[0] && selected[1]);
    ASSERT_TRUE(list.convertPresets(selected));
    EXPECT_TRUE(fs::exists(NksHome::folder() / "A.nksf"));
    EXPECT_TRUE(fs::exists(NksHome::folder() / "B.nksf"));
    const std::string b = NKS_PresetIO::readFile(NksHome::folder() / "B.nksf", 0).pluginState;
    // Each export carries its own preset's name: five characters for "#pgm=", one for "B" and the
    // line break make seven.
    EXPECT_EQ(b.substr(0, 7), "#pgm=B\n");
    EXPECT_TRUE(holdsAttack(b, "20.00"));
    ASSERT_FALSE(viewMan.dialogs.empty());
    EXPECT_EQ(viewMan.dialogs.back().caption, "Preset Conversion");
    EXPECT_EQ(viewMan.dialogs.back().message.substr(0, 27), "2 presets were saved as .nk");

    // A read-only NKS folder ends the conversion before anything is loaded.
    fs::permissions(NksHome::folder(), fs::perms::owner_read | fs::perms::owner_exec);
    list.showFolder(bass(), false);
    // Read after the folder is shown, so that a difference could come only from the conversion.
    const auto loads = rig.plugIn.stateLoads;
    EXPECT_FALSE(list.convertPresets({list.findItemByPath(lib.folder.wide("Local/Bass/C.kpz"))}));
    // The folder holds A.nksf and B.nksf by now, and they can be deleted with it only once it is
    // writable again.
    fs::permissions(NksHome::folder(), fs::perms::owner_all);
    EXPECT_EQ(viewMan.dialogs.back().message, "Can't access NKS directory");
    EXPECT_EQ(rig.plugIn.stateLoads, loads);
}

// One round of the conversion report. The message is compared as the beginning of the text shown,
// so a case may leave out the rest.
struct ConversionReportCase
{
    const char* what;
    std::vector<std::string> names;
    const char* caption;
    std::string message;
};

// Names the file system refuses are left out of the batch; the user hears once, at the end,
// how many were saved and which were not, and why.
TEST_F(ListSaving, ConvertToNksReportsWhatWasSavedAndWhatWasNotInOneBox)
{
    NksHome home;
    rig.plugIn.presetFormat = 3;
    // The file system takes both names as they are, while the list does not accept them for
    // saving, so such presets can be selected but not exported.
    writePreset("Lead=2", "Local/Bass", 40.0f);
    writePreset("Pad?", "Local/Bass", 50.0f);
    // The new files need rows and the trees a reload before the list can show them;
    // findItemByPath() would otherwise give null.
    lib.library.addPresetsInFolder(lib.folder.wide("Local"));
    ASSERT_TRUE(lib.impl().rebuildFolderCache());
    lib.impl().reloadFolderTrees();
    // One line for each refused name, in the order of the selection.
    const std::string refused = "The name 'Lead=2' contains characters that are not allowed.\n"
                                "The name 'Pad?' contains characters that are not allowed.";
    const std::vector<ConversionReportCase> cases = {
        {"two saved, two refused",
         {"A", "Lead=2", "B", "Pad?"},
         "Preset Conversion",
         "2 presets were saved as .nksf. Please go to preferences page in your NKS host and rescan the " +
             viewMan.plugInName() + " factory preset directory.\n\n2 presets were not saved:\n" + refused},
        {"one saved", {"C"}, "Preset Conversion", "A preset was saved as .nksf."},
        {"none saved", {"Lead=2", "Pad?"}, "Saving preset failed!", "2 presets were not saved:\n" + refused},
    };
    for (const ConversionReportCase& c : cases)
    {
        list.showFolder(bass(), false);
        std::vector<PresetListItem*> selected;
        for (const std::string& name : c.names)
        {
            selected.push_back(list.findItemByPath(lib.folder.wide("Local/Bass/" + name + ".kpz")));
            ASSERT_TRUE(selected.back()) << c.what << ": " << name;
        }
        viewMan.dialogs.clear();
        // True even when not one preset could be saved: the batch ran to its end, and the box
        // tells how it went.
        ASSERT_TRUE(list.convertPresets(selected)) << c.what;
        ASSERT_EQ(viewMan.dialogs.size(), 1u) << c.what;
        EXPECT_EQ(viewMan.dialogs.back().caption, c.caption) << c.what;
        EXPECT_EQ(viewMan.dialogs.back().message.substr(0, c.message.size()), c.message) << c.what;
    }
    EXPECT_TRUE(fs::exists(NksHome::folder() / "A.nksf"));
    EXPECT_FALSE(fs::exists(NksHome::folder() / "Lead=2.nksf"));
    // The refused name is not quietly changed either: no file appears with a blank in place of the
    // "=".
    EXPECT_FALSE(fs::exists(NksHome::folder() / "Lead 2.nksf"));
}

// --- module presets ---------------------------------------------------------------------------

TEST(ModulePresetSaving, AVanishedFolderIsMadeAgain)
{
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    TempFolder disk;
    EngineRig rig;
    CountingList list(viewMan, prefs, ModulePresetList::kKindModulePresets, &rig.plugIn, "ENV1", "env1");
    const std::u16string dir = AM_STD::utf8ToWideLenient((disk.path / "Env").string());
    fs::create_directories(disk.path / "Env");
    PresetFolder* folder = list.getRoot().addChild(
        std::make_unique<PresetMergedFSFolder>("Env", dir, std::vector<std::u16string>{dir}));
    list.showFolder(folder, false);
    // Deleted after the list has shown it, so the folder object still points to a directory that
    // is gone when the save begins.
    fs::remove_all(disk.path / "Env");

    ASSERT_TRUE(list.saveModulePreset("Slow"));
    EXPECT_FALSE(fileText(disk.path / "Env" / "Slow.kpz").empty());
    EXPECT_EQ(list.getPresetName(), "Slow");

    // The first save has created Slow.kpz, so the same name now brings up the overwrite question,
    // and Cancel makes the call return false.
    viewMan.script = {"Cancel"};
    EXPECT_FALSE(list.saveModulePreset("Slow"));
    EXPECT_EQ(viewMan.dialogs.back().caption, "File already exists");
}

} // namespace
