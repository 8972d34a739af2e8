// Loading presets through a list into a real engine, stepping through a real library's
// tree, and following what the engine and undo report.
#include "presets/lists/AM_ModulePresetList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "LibraryFixture.h"
#include "PresetListsTestSupport.h"
#include "tests/presets/EngineViewInterface.h"

namespace fs = std::filesystem;

namespace
{
using AM_Presets::DirectoryNode;

// Presets in \Local\Bass (A, B), \Local\Bass\Sub (C) and \User (D); \Local\Lead is empty.
// Each preset's file holds the engine state with ENV1's attack at ten times its id.
class ListLoading : public ::testing::Test
{
protected:
    ListLoading() : list(viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn)
    {
        AM_InstanceRecs::resetForTesting();
        // The directories have to exist before addPreset runs, because an output file stream does
        // not create missing folders.
        for (const char* d : {"Local/Bass/Sub", "Local/Lead", "User"})
            fs::create_directories(lib.folder.path / d);
        writeCache();
        addPreset(1, "A", "Local/Bass");
        addPreset(2, "B", "Local/Bass");
        addPreset(3, "C", "Local/Bass/Sub");
        addPreset(4, "D", "User");
        // A start value of 1 differs from the 10 to 40 stored in the preset files, so a load shows
        // up in the attack.
        rig.plugIn.set("ENV1", "Atk", 1.0f);
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        list.buildDomainFolders();
        rig.plugIn.presetsList = &list;
        // Drops what the setup above posted, so that the tests look at their own messages.
        viewMan.messages.clear();
    }
    ~ListLoading() override { AM_InstanceRecs::resetForTesting(); }

    // Builds the folder tree by hand, with a disk path and a library path for each node below the
    // root, stores it in the library's directory cache and loads the browser tree back from there.
    // It is a void function because ASSERT_TRUE returns from its caller and cannot be used in a
    // constructor.
    void writeCache()
    {
        DirectoryNode root(u"\\", u"\\", u"\\");
        auto* local =
            root.children.emplace_back(std::make_unique<DirectoryNode>(lib.folder.wide("Local"), u"\\Local")).get();
        root.children.push_back(std::make_unique<DirectoryNode>(lib.folder.wide("User"), u"\\User"));
        // The plain pointers stay valid while more children are added: the vector may move its
        // unique pointers, but the nodes stay where they are.
        auto* bass = local->children
                         .emplace_back(std::make_unique<DirectoryNode>(lib.folder.wide("Local/Bass"), u"\\Local\\Bass"))
                         .get();
        bass->children.push_back(
            std::make_unique<DirectoryNode>(lib.folder.wide("Local/Bass/Sub"), u"\\Local\\Bass\\Sub"));
        local->children.push_back(std::make_unique<DirectoryNode>(lib.folder.wide("Local/Lead"), u"\\Local\\Lead"));
        lib.impl().updateDirCache(root, lib.db(), false);
        ASSERT_TRUE(lib.impl().loadBrowserTree(false));
    }
    void addPreset(std::int64_t id, const std::string& name, const std::string& folder)
    {
        std::string stored = "\\" + folder;
        // The library stores paths with backslashes and a leading separator, so "Local/Bass"
        // becomes "\Local\Bass", while the file below is written with the original form.
        std::replace(stored.begin(), stored.end(), '/', '\\');
        lib.add(id, name, stored);
        // A second engine produces the states, so writing the files leaves the engine under test
        // alone. Preset 3 gets an attack of 30.
        source.plugIn.set("ENV1", "Atk", static_cast<float>(id * 10));
        std::vector<char> state;
        source.plugIn.getStateInfo(state, "Presets");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it.
        std::ofstream(lib.folder.path / folder / (name + ".kpz"), std::ios::binary)
            .write(state.data(), static_cast<std::streamsize>(state.size()));
    }
    float attack() { return rig.plugIn.value("ENV1", "Atk"); }
    // Shows the folder first, because the item is looked up in the list's current contents.
    // Calling this therefore changes the shown folder too.
    PresetListItem* item(std::int64_t id, const char16_t* folder)
    {
        list.showFolder(list.folderAt(folder), false);
        return list.findItemByPresetID(id, false);
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    EngineRig source;
    EngineRig rig;
    CountingList list;
};

TEST_F(ListLoading, NextAndPreviousWithinAndAcrossFolders)
{
    // With the option off, going forward from D wraps to A, as the fourth step expects.
    list.getOptions()[PresetBrowserPrefs::kHideShowcaseFolder].set(false);
    PresetListItem* a = item(1, u"\\Local\\Bass");
    ASSERT_NE(a, nullptr);
    list.loadItem(*a);
    EXPECT_EQ(attack(), 10.0f);
    EXPECT_EQ(list.getPresetName(), "A");

    // The index is the position within the preset's folder, so B is 1 in "\Local\Bass" and C is 0
    // in the next folder. Wrapping round either end returns -1 although a preset is loaded: D
    // forward to A, and A back to D.
    struct Step
    {
        bool next;
        std::int32_t index;
        float attack;
        const char* name;
    };
    // Display order: \Local, \Local\Bass, \Local\Bass\Sub, \Local\Lead, \User.
    const Step steps[] = {{true, 1, 20.0f, "B"},   {true, 0, 30.0f, "C"},  {true, 0, 40.0f, "D"},
                          {true, -1, 10.0f, "A"},  {false, -1, 40.0f, "D"}, {false, 0, 30.0f, "C"},
                          {false, 1, 20.0f, "B"},  {false, 0, 10.0f, "A"}};
    for (const Step& s : steps)
    {
        const std::int32_t index = s.next ? list.loadNextPreset() : list.loadPreviousPreset();
        EXPECT_EQ(index, s.index) << s.name;
        EXPECT_EQ(attack(), s.attack) << s.name;
        EXPECT_EQ(list.getPresetName(), s.name);
    }
    // Every load is one undo record, and undoing the last brings back the state before it.
    EXPECT_EQ(viewMan.undoChain.size(), 1u + std::size(steps));
    const int marks = viewMan.presetChangedMarks;
    // The last step went from B back to A, so undoing it restores B with its attack of 20 and
    // marks the preset as changed once more.
    viewMan.undo();
    EXPECT_EQ(attack(), 20.0f);
    EXPECT_EQ(list.getPresetName(), "B");
    EXPECT_EQ(viewMan.presetChangedMarks, marks + 1);
}

TEST_F(ListLoading, WrappingForwardStartsAtTheShowcaseUnlessItIsHidden)
{
    // The option off: the start is the "/Showcase" folder, and without one the first preset
    // found from "Local" on.
    list.getOptions()[PresetBrowserPrefs::kHideShowcaseFolder].set(false);
    list.setCurrentPreset("D", ".kpz", u"\\User", 4);
    EXPECT_EQ(list.findFirstPreset()->entry->name, "A");
    // The option on: from the current preset's folder in display order.
    list.getOptions()[PresetBrowserPrefs::kHideShowcaseFolder].set(true);
    // The search begins with the current folder itself, so C is found in its own folder.
    list.setCurrentPreset("C", ".kpz", u"\\Local\\Bass\\Sub", 3);
    EXPECT_EQ(list.findFirstPreset()->entry->name, "C");
    // "\Local\Lead" is empty, so the search moves on to "\User" and finds D.
    list.setCurrentPreset("x", ".kpz", u"\\Local\\Lead", std::nullopt);
    EXPECT_EQ(list.findFirstPreset()->entry->name, "D");
    EXPECT_EQ(list.findLastPreset(true)->entry->name, "D");
}

TEST_F(ListLoading, AnEmptyTreeHasNoFirstOrLastPreset)
{
    // Removes the presets but leaves the folders, so the searches walk a tree with no items in it.
    for (std::int64_t id = 1; id <= 4; ++id)
        lib.impl().deletePreset(id, false);
    list.setCurrentPreset("A", ".kpz", u"\\Local\\Bass", 1);
    EXPECT_EQ(list.findFirstPreset(), nullptr);
    EXPECT_EQ(list.findLastPreset(false), nullptr);
    // Here -1 comes with nothing loaded, unlike the -1 after wrapping round. The load count and
    // the undo chain below tell the two apart.
    EXPECT_EQ(list.loadNextPreset(), -1);
    EXPECT_EQ(list.loadPreviousPreset(), -1);
    EXPECT_EQ(rig.plugIn.stateLoads, 0);
    EXPECT_TRUE(viewMan.undoChain.empty());
}

TEST_F(ListLoading, LoadingAPathOutsideTheListTellsTheEngine)
{
    const fs::path elsewhere = lib.folder.path / "Elsewhere.kpz";
    // A copy of D under a new name that is not added to the library. It brings D's attack of 40,
    // while the name comes from the file.
    fs::copy_file(lib.folder.path / "User/D.kpz", elsewhere);
    list.loadPresetPath(AM_STD::utf8ToWide(elsewhere.string()));
    EXPECT_EQ(attack(), 40.0f);
    EXPECT_EQ(list.getPresetName(), "Elsewhere");
    EXPECT_EQ(list.getPresetExtension(), ".kpz");
    EXPECT_EQ(list.readPCoreText("PFile"), "Elsewhere.kpz");
    EXPECT_EQ(rig.plugIn.messages.back(), "AudioMan|PRESET_CHANGED_VIA_GUI|");
    EXPECT_EQ(CountingList::posted(viewMan, kMsg_PresetChanged).back().value, 1);
}

TEST_F(ListLoading, FollowsTheEngineButNotItsOwnEcho)
{
    // The hand-over comes from another thread and waits for the editor's timer.
    std::thread engineThread([&] { list.reportEnginePreset("B", "kpz"); });
    // Joined before the checks, so the report has certainly been made. The name is still "..."
    // because it is taken over at the next tick.
    engineThread.join();
    EXPECT_EQ(list.getPresetName(), "...");
    EXPECT_EQ(viewMan.presetChangedMarks, 0);
    viewMan.tick();
    EXPECT_EQ(list.getPresetName(), "B");
    EXPECT_EQ(list.getPresetExtension(), ".kpz");
    EXPECT_EQ(viewMan.presetChangedMarks, 1);
    EXPECT_EQ(viewMan.shownPresetNames, std::vector<std::string>{"B"}) << "the editor shows the new name";
    viewMan.tick();
    EXPECT_EQ(viewMan.presetChangedMarks, 1) << "nothing handed over, nothing to tell";
    list.applyStateFromEngine("Init", "", std::nullopt);
    EXPECT_EQ(list.getPresetExtension(), "");

    // What the engine reports while the list writes its own name is that write's echo.
    rig.plugIn.onSetString = [&] { list.applyStateFromEngine("Echo", ".kpz", std::nullopt); };
    // Loading writes the preset's name to the engine, which calls back with "Echo" in the middle
    // of that write. Were it not ignored, the name would end up as "Echo" instead of "A".
    list.loadItem(*item(1, u"\\Local\\Bass"));
    EXPECT_EQ(list.getPresetName(), "A");
}

TEST_F(ListLoading, RevertPointRestoresStateNameAndFolder)
{
    list.loadItem(*item(3, u"\\Local\\Bass\\Sub"));
    // The first report after a load takes the revert point, with the state, name and folder of C
    // as they are now.
    list.applyStateFromEngine("C", ".kpz", 3);
    ASSERT_TRUE(list.getRevertPoint());
    EXPECT_EQ(list.getRevertPoint()->folderPath, u"\\Local\\Bass\\Sub");
    list.loadItem(*item(4, u"\\User"));
    EXPECT_EQ(attack(), 40.0f);
    list.applyStateFromEngine("D", ".kpz", 4);
    EXPECT_EQ(list.getRevertPoint()->presetName, "C") << "taken once, at the first report";

    // Reverting brings back more than the sound: the name, the preset's folder, the shown folder
    // and the engine's PFile all return to C.
    list.revertToRevertPoint();
    EXPECT_EQ(attack(), 30.0f);
    EXPECT_EQ(list.getPresetName(), "C");
    EXPECT_EQ(list.getPresetFolderPath(), u"\\Local\\Bass\\Sub");
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass\\Sub");
    EXPECT_EQ(list.readPCoreText("PFile"), "C.kpz");
}

struct NameCase
{
    const char* pfile;
    const char* name;
};

class PresetNameFromState : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PresetNameFromState, CutsAtTheLastDot)
{
    AM_InstanceRecs::resetForTesting();
    {
        EngineRig e;
        const AM_ParamInfo* pfile = e.plugIn.findParameter("PCore", "PFile");
        ASSERT_NE(pfile, nullptr);
        e.plugIn.setParameterString(*pfile, GetParam().pfile);
        // Filled beforehand so that a call which writes nothing would be noticed.
        char name[256] = "untouched";
        getPresetnameFromState(e.plugIn, name);
        EXPECT_STREQ(name, GetParam().name);
    }
    // The engine lives in the inner block, so it is gone before the records are reset for the next
    // case.
    AM_InstanceRecs::resetForTesting();
}

// The cut needs text before the dot and a long enough extension. "Pad.v2.fxp" loses just ".fxp",
// while "A.kp" and ".kpz" are kept whole.
INSTANTIATE_TEST_SUITE_P(Names, PresetNameFromState,
                         ::testing::Values(NameCase{"A.kpz", "A"}, NameCase{"Pad", "Pad"},
                                           NameCase{"Pad.v2.fxp", "Pad.v2"}, NameCase{"A.kp", "A.kp"},
                                           NameCase{".kpz", ".kpz"}));
} // namespace
