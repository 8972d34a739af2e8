// Renaming presets and folders, creating and deleting folders, backups and forgetting moved
// paths, on a temporary tree with a real library and engine.
#include <gtest/gtest.h>

#include "LibraryListFixture.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

// Runs the list's rename, create, delete, backup and forget calls and checks that disk, library
// rows, folder tree and engine texts stay in step. A test lists a folder, fetches an item with
// item() and acts on it. Rows are followed by a presetID taken before the call, because the old
// path no longer leads to them afterwards. Boxes and messages collect in viewMan and are cleared
// where a later step is to be judged alone.
class Renaming : public ::testing::Test, public LibraryList
{
protected:
    // Looks through the folder listed at the moment, by name without extension and with letter
    // case counting, so "Pad" does not find "pad". Null when the folder does not list it; callers
    // check that or rely on the folder they have just shown.
    PresetListItem* item(const char* stem)
    {
        for (PresetListItem* i : list.getItemList())
            if (i->entry->name == stem) return i;
        return nullptr;
    }
};

TEST_F(Renaming, RefusedNamesChangeNothing)
{
    // Differs from Pad.kpz by letter case alone, so the test needs a file system that keeps the
    // two apart.
    write("Local/Bass/pad.kpz", "another preset");
    // The limit counts one more than a name may have: 8 allows 7 characters, so "12345678" is one
    // too long.
    list.maxNameLength = 8;
    struct Case
    {
        const char* name;
        const char* box; // part of the message; none for a silent refusal
    };
    // Names are trimmed before they are judged: "  Pad " equals the present name and "   " is
    // empty, and both are refused without a box. The messages still quote the name as typed,
    // blanks included, as for " 12345678 ".
    const Case cases[] = {
        {"pad", "Can not rename preset from 'Pad' to 'pad'. Preset already exists."},
        {"Sub", "Can not rename preset from 'Pad' to 'Sub'. Preset already exists."},
        {"Pad", nullptr},
        {"  Pad ", nullptr},
        {"   ", nullptr},
        {"Pa=d", "The name 'Pa=d' contains characters that are not allowed."},
        {"Pa/d", "The name 'Pa/d' contains characters that are not allowed."},
        {"12345678", "The name '12345678' is too long. A maximum of 7 characters are allowed."},
        {" 12345678 ", "The name ' 12345678 ' is too long. A maximum of 7 characters are allowed."},
    };
    const std::int64_t padID = id("Local/Bass/Pad.kpz");
    for (const Case& c : cases)
    {
        // Listed again for each case, with the dialogs emptied, so that the item and the count of
        // boxes belong to this case alone.
        list.showFolder(at(u"\\Local\\Bass"), false);
        viewMan.dialogs.clear();
        ASSERT_TRUE(item("Pad")) << c.name;
        EXPECT_FALSE(list.renamePreset(*item("Pad"), c.name)) << c.name;
        if (c.box)
        {
            ASSERT_EQ(viewMan.dialogs.size(), 1u) << c.name;
            EXPECT_EQ(viewMan.dialogs[0].message, c.box);
            EXPECT_EQ(viewMan.dialogs[0].caption, "Renaming preset failed!");
        }
        else
            EXPECT_TRUE(viewMan.dialogs.empty()) << c.name;
        // A refusal has to leave all three alone: the preset's file, the neighbour whose name was
        // asked for, and the row's name.
        EXPECT_EQ(text("Local/Bass/Pad.kpz"), preset("Bank:\n'Pads'\n\nAuthor:\n'Ann'\n\nCategories:\n'Bass:Sub'\n\n"))
            << c.name;
        EXPECT_EQ(text("Local/Bass/pad.kpz"), "another preset") << c.name;
        EXPECT_EQ(lib.column("SELECT name FROM presets WHERE presetID=" + std::to_string(padID) + ";"),
                  std::vector<std::string>{"Pad"})
            << c.name;
    }
}

TEST_F(Renaming, TheRowThePresetNameAndTheSelectionFollow)
{
    list.maxNameLength = 8;
    makeCurrent(u"\\Local\\Bass", "Local/Bass/Pad.kpz");
    const std::int64_t padID = id("Local/Bass/Pad.kpz");
    list.selectItem(item("Pad"));
    // Drops what listing, loading and selecting have posted, so that the messages checked below
    // come from the rename.
    viewMan.messages.clear();

    // Trimmed first, so seven bytes inside blanks fit.
    ASSERT_TRUE(list.renamePreset(*item("Pad"), "  Warm Pd  "));
    EXPECT_FALSE(fs::exists(path("Local/Bass/Pad.kpz")));
    EXPECT_TRUE(fs::exists(path("Local/Bass/Warm Pd.kpz")));
    EXPECT_EQ(id("Local/Bass/Warm Pd.kpz"), padID) << "the row keeps its presetID";
    EXPECT_EQ(list.getPresetName(), "Warm Pd");
    EXPECT_EQ(rig.plugIn.coreText("PFile"), "Warm Pd.kpz");
    // The selection is kept as paths, so a rename has to rewrite the entry or the preset would
    // drop out of it.
    EXPECT_EQ(list.getSelection(), std::vector<std::u16string>{wide("Local/Bass/Warm Pd.kpz")});
    EXPECT_FALSE(CountingList::posted(viewMan, kMsg_PresetListItemsChanged).empty());
    const auto changed = CountingList::posted(viewMan, kMsg_PresetChanged);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back().value, 1);
    EXPECT_TRUE(viewMan.dialogs.empty());

    // A change of letter case alone is a rename of its own.
    ASSERT_TRUE(list.renamePreset(*item("Warm Pd"), "warm pd"));
    // No other file is called "warm pd.kpz", so unlike "pad" in the test above the new spelling is
    // free and the rename goes through.
    EXPECT_TRUE(fs::exists(path("Local/Bass/warm pd.kpz")));
    EXPECT_FALSE(fs::exists(path("Local/Bass/Warm Pd.kpz")));
    EXPECT_EQ(id("Local/Bass/warm pd.kpz"), padID);
    EXPECT_EQ(rig.plugIn.coreText("PFile"), "warm pd.kpz");
}

TEST_F(Renaming, AVanishedPresetIsReportedAndRefreshed)
{
    list.showFolder(at(u"\\Local\\Bass"), false);
    PresetListItem* pad = item("Pad");
    ASSERT_TRUE(pad);
    // Deleted behind the list's back: the item fetched before is still listed, and the rename
    // finds out only when it needs the file.
    fs::remove(path("Local/Bass/Pad.kpz"));
    EXPECT_FALSE(list.renamePreset(*pad, "Warm"));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Files/Folder Changed Error!");
    EXPECT_TRUE(list.needsRefresh());
}

TEST_F(Renaming, FolderRenameKeepsAnotherFolderOfTheOtherCase)
{
    write("Local/bass/Own.kpz", "own");
    // A taken name brings up a box and still returns true, whereas a blank name returns false
    // without a box. The result alone therefore does not tell whether the folder was renamed.
    EXPECT_TRUE(list.renameFolder(*at(u"\\Local\\Bass"), "bass"));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].message, "Can not rename folder from 'Bass' to 'bass'. Folder already exists.");
    EXPECT_EQ(text("Local/bass/Own.kpz"), "own");
    EXPECT_TRUE(fs::exists(path("Local/Bass/Pad.kpz")));
    viewMan.dialogs.clear();
    EXPECT_FALSE(list.renameFolder(*at(u"\\Local\\Bass"), "  ")) << "a blank name is refused";
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_TRUE(fs::exists(path("Local/Bass/Pad.kpz")));
}

TEST_F(Renaming, FolderRenameMovesLibraryPathsAndTheListedPath)
{
    // The listed folder lies below the renamed one, so its path has to change in the middle:
    // \Local\Bass\Deep becomes \Local\Basses\Deep.
    list.showFolder(at(u"\\Local\\Bass\\Deep"), false);
    const std::int64_t lowID = id("Local/Bass/Deep/Low.kpz");
    ASSERT_TRUE(list.renameFolder(*at(u"\\Local\\Bass"), "Basses"));
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Basses\\Deep");
    // The column holds the folder's path without the file name, so rows in subfolders need their
    // path rewritten too, while the presetID stays.
    EXPECT_EQ(lib.column("SELECT path FROM presets WHERE presetID=" + std::to_string(lowID) + ";"),
              std::vector<std::string>{"\\Local\\Basses\\Deep"});
    EXPECT_EQ(id("Local/Basses/Deep/Low.kpz"), lowID);
    EXPECT_TRUE(at(u"\\Local\\Basses\\Deep"));
}

TEST_F(Renaming, FolderRenameCarriesTheDisplayRootAndTheCurrentPresetsFolder)
{
    // The root of the shown tree and the folder the current preset came from lie in or below
    // the renamed folder: both follow it, as the listed folder does.
    list.setDisplayRootFolder(at(u"\\Local\\Bass"));
    list.showFolder(at(u"\\Local\\Bass\\Deep"), false);
    ASSERT_TRUE(item("Low"));
    list.loadItem(*item("Low"));
    ASSERT_EQ(list.getPresetFolderPath(), u"\\Local\\Bass\\Deep");
    // The engine keeps both paths as texts: DFold has the root of the shown tree, PFold the
    // current preset's folder. They are checked before the rename so that the later values show a
    // change.
    ASSERT_EQ(list.readPCoreText("DFold"), "\\Local\\Bass");
    ASSERT_EQ(list.readPCoreText("PFold"), "\\Local\\Bass\\Deep");
    ASSERT_TRUE(list.renameFolder(*at(u"\\Local\\Bass"), "Basses"));
    EXPECT_EQ(list.readPCoreText("DFold"), "\\Local\\Basses");
    EXPECT_EQ(list.readPCoreText("PFold"), "\\Local\\Basses\\Deep");
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local\\Basses");
    // getShownFolder() gives the root of the shown tree here, not the listed folder Deep, which
    // getShownFolderPath() names.
    EXPECT_EQ(list.getShownFolder(), at(u"\\Local\\Basses"));
    EXPECT_EQ(list.getPresetFolderPath(), u"\\Local\\Basses\\Deep");
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Basses\\Deep");
}

TEST_F(Renaming, CreatingRefusesAnExistingName)
{
    PresetFolder* local = at(u"\\Local");
    // Null tells the caller that no folder was made; the existing one is not handed back in its
    // place.
    EXPECT_EQ(list.createFolder(*local, "Bass"), nullptr);
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].message, "Folder 'Bass' already exists.");
    EXPECT_EQ(viewMan.dialogs[0].caption, "Creating folder failed!");
    EXPECT_TRUE(fs::exists(path("Local/Bass/Pad.kpz")));
}

TEST_F(Renaming, DeletingTheListedFolderShowsTheOneAbove)
{
    list.showFolder(at(u"\\Local\\Lead"), false);
    PresetFolder* lead = at(u"\\Local\\Lead");
    // Asked for before the deletion, because deleteFolder takes the folder out of the tree and the
    // pointer must not be used afterwards.
    const std::u16string above = lead->getPrevious(false)->getPath();
    const std::int64_t sawID = id("Local/Lead/Saw.kpz");
    ASSERT_TRUE(list.deleteFolder(*lead, false));
    EXPECT_EQ(list.getShownFolderPath(), above);
    EXPECT_FALSE(fs::exists(path("Local/Lead")));
    // The folder goes to the trash as one entry, not preset by preset.
    ASSERT_EQ(trash.trashed.size(), 1u);
    EXPECT_EQ(trash.trashed[0], path("Local/Lead"));
    EXPECT_TRUE(lib.column("SELECT name FROM presets WHERE presetID=" + std::to_string(sawID) + ";").empty());
    EXPECT_EQ(at(u"\\Local\\Lead"), nullptr);
}

TEST_F(Renaming, DeletingTheFolderThatHoldsTheShownTreeHandsItsRootToTheParent)
{
    // The listed folder and the root of the shown tree lie below the deleted folder.
    list.setDisplayRootFolder(at(u"\\Local\\Bass"));
    list.showFolder(at(u"\\Local\\Bass\\Deep"), false);
    PresetFolder* bass = at(u"\\Local\\Bass");
    const std::u16string above = bass->getPrevious(false)->getPath();
    ASSERT_TRUE(list.deleteFolder(*bass, false));
    EXPECT_EQ(at(u"\\Local\\Bass"), nullptr);
    EXPECT_EQ(list.getShownFolderPath(), above);
    EXPECT_NE(list.getShownFolder(), nullptr);
    // The root of the shown tree was the deleted folder itself, so its parent takes over. The
    // listed folder is settled separately, by what came before the deleted one.
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local");
}

TEST_F(Renaming, BackupsRotate)
{
    const std::string file = "Local/Bass/Pad.kpz";
    struct Step
    {
        const char* content;
        std::vector<std::pair<const char*, const char*>> after; // suffix, content
    };
    // Traced: "one" takes the free ".bak", "two" finds it taken and goes to ".bak1", "three" finds
    // both taken, clears them and starts again at ".bak".
    const Step steps[] = {
        {"one", {{".bak", "one"}}},
        {"two", {{".bak", "one"}, {".bak1", "two"}}},
        // Both taken: the old ones (and a ".bak2") go and ".bak" is used again.
        {"three", {{".bak", "three"}}},
    };
    // A leftover ".bak2" does not disturb the first two steps and disappears with the others in
    // the third.
    write(file + ".bak2", "older");
    for (const Step& s : steps)
    {
        // Written anew for each step, because moveToBackup moves the file away and leaves nothing
        // under its name.
        write(file, s.content);
        const ModulePresetList::BackupResult r = ModulePresetList::moveToBackup(wide(file));
        EXPECT_FALSE(r.failed) << s.content;
        EXPECT_TRUE(r.message.empty()) << s.content;
        EXPECT_FALSE(fs::exists(path(file))) << s.content;
        for (const auto& [suffix, content] : s.after)
            EXPECT_EQ(text(file + suffix), content) << s.content << suffix;
    }
    EXPECT_FALSE(fs::exists(path(file + ".bak1")));
    EXPECT_FALSE(fs::exists(path(file + ".bak2")));

    TestLogCapture log;
    // A file that is not there counts as a failure: the message names it, and one error line goes
    // to the log.
    const auto missing = ModulePresetList::moveToBackup(wide("Local/Bass/Gone.kpz"));
    EXPECT_TRUE(missing.failed);
    EXPECT_NE(missing.message.find("Gone.kpz"), std::string::npos);
    EXPECT_EQ(TestLogCapture::countContaining("ERROR: [moveToBackup()] - "), 1);
}

TEST_F(Renaming, RemovingAMovedPathForgetsIt)
{
    makeCurrent(u"\\Local\\Bass", "Local/Bass/Sub.kpz");
    const std::int64_t subID = id("Local/Bass/Sub.kpz");
    // The file is still there at this point, so the call deletes it as well as dropping the row
    // and emptying the current preset.
    ASSERT_TRUE(list.removePath(wide("Local/Bass/Sub.kpz")));
    EXPECT_FALSE(fs::exists(path("Local/Bass/Sub.kpz")));
    EXPECT_EQ(list.getPresetID(), std::nullopt) << "the current preset is gone";
    EXPECT_EQ(authorAndBank(subID), "<none>");
    EXPECT_TRUE(list.removePath(wide("Local/Nowhere.kpz"))) << "nothing left to do";

    const std::int64_t sawID = id("Local/Lead/Saw.kpz");
    // A folder's path works the same way: the folder leaves the tree and the rows of its presets
    // go with it.
    ASSERT_TRUE(list.removePath(wide("Local/Lead")));
    EXPECT_EQ(at(u"\\Local\\Lead"), nullptr);
    EXPECT_EQ(authorAndBank(sawID), "<none>");

    // During a full scan the call returns false before it touches the disk, so the file and the
    // library cannot drift apart.
    lib.impl().setStatus(AM_Presets::kStatusFullScan);
    EXPECT_FALSE(list.removePath(wide("Local/Bass/Pad.kpz"))) << "only a ready library";
    EXPECT_TRUE(fs::exists(path("Local/Bass/Pad.kpz")));
}

TEST_F(Renaming, DeletedItemsAreForgottenOnlyWhenGone)
{
    const std::int64_t padID = id("Local/Bass/Pad.kpz");
    const std::int64_t subID = id("Local/Bass/Sub.kpz");
    // A drop target that copied leaves the file: nothing changes.
    EXPECT_FALSE(list.deleteItems({wide("Local/Bass/Pad.kpz")}, 0));
    EXPECT_NE(authorAndBank(padID), "<none>");
    // Plays the part of a drop target that moved the file: it now lies outside \Local, and its old
    // path is empty.
    fs::rename(path("Local/Bass/Sub.kpz"), lib.folder.path / "Sub.kpz");
    // One vanished preset is enough for true. Each path is judged by itself: Sub's row goes, Pad's
    // stays because its file is still there.
    EXPECT_TRUE(list.deleteItems({wide("Local/Bass/Pad.kpz"), wide("Local/Bass/Sub.kpz")}, 0));
    EXPECT_EQ(authorAndBank(subID), "<none>");
    EXPECT_NE(authorAndBank(padID), "<none>");

    // With 1 the paths are folders. The call returns true even though the folder still exists,
    // unlike the presets above, so the tree has to be asked whether anything was forgotten.
    EXPECT_TRUE(list.deleteItems({wide("Local/Lead")}, 1)) << "a folder that is still there stays";
    EXPECT_TRUE(at(u"\\Local\\Lead"));
    fs::rename(path("Local/Lead"), lib.folder.path / "Lead");
    EXPECT_TRUE(list.deleteItems({wide("Local/Lead")}, 1));
    EXPECT_EQ(at(u"\\Local\\Lead"), nullptr);
    EXPECT_TRUE(trash.trashed.empty()) << "already gone: nothing for the trash";
}

} // namespace
