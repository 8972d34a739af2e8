// Folder commands and the paste and move of dragged paths into directory folders, on
// temporary trees, without a library and with a real one.
#include "presets/lists/AM_ModulePresetList.h"

#include <gtest/gtest.h>

#include <fstream>

#include "LibraryFixture.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "PresetListsTestSupport.h"
#include "presets/lists/AM_PresetDBFolder.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

// A list without a library over a disk tree: Local with Bass (Sub) and Lead, and a source
// folder outside it. Each preset's first line is its own path, so a copy shows its source.
class DiskCommands : public ::testing::Test
{
protected:
    // The initialisers read disk.path and hand viewMan and prefs to the list, which works because
    // those members are declared before the ones that use them.
    DiskCommands() : trash(disk.path / "trash"), list(viewMan, prefs)
    {
        // Three presets lie in directories below Local and three below Outside. Local and Outside
        // both have a Pad.kpz, so a paste of the outer one into Bass meets a taken name.
        for (const char* f : {"Local/Bass/Sub/Deep.kpz", "Local/Bass/Pad.kpz", "Local/Lead/Saw.kpz", "Outside/Pad.kpz",
                              "Outside/New.kpz", "Outside/Kit/Hat.kpz"})
            writeFileBelow(disk.path, f, std::string(f) + kHeader);
        // The same directory serves as the folder's own path and as the single entry of its
        // directory list, so here the merged folder shows just one place on disk.
        const std::u16string dir = disk.wide("Local");
        local = static_cast<PresetMergedFSFolder*>(
            list.getRoot().addChild(std::make_unique<PresetMergedFSFolder>("Local", dir, std::vector<std::u16string>{dir})));
    }
    // Looks the path up afresh on each call. Tests call it again after a rename, move or deletion
    // instead of keeping a pointer, and a path that is no longer in the tree gives nullptr.
    PresetFolder* at(const char16_t* path) { return list.folderAt(path); }
    // Builds the session a drag would bring: one item per path, each with a single path entry of
    // type key. Both copy and move are allowed but chosenEffect is not set, so a test that goes
    // through performDrop sets it itself. An empty list gives a session without items, to which
    // promised items can be added.
    AM_DragDrop::Session dropOf(std::initializer_list<std::string> relative, std::int32_t key = kKPZPreset)
    {
        // The items member is emptied first, so anything a test adds to it must come after this
        // call.
        items.clear();
        for (const std::string& r : relative)
        {
            AM_Clipboard::Item item;
            item.addEntry({AM_Clipboard::kPathEntry, key, false, AM_Clipboard::WidePath(disk.wide(r))});
            items.add(std::move(item));
        }
        AM_DragDrop::Session q;
        q.items = items;
        q.allowedEffects = AM_DragDrop::kCopy | AM_DragDrop::kMove;
        return q;
    }
    // The file's first line.
    std::string text(const std::string& relative) const
    {
        // A file that is missing or can't be opened gives an empty string, because getline then
        // leaves the line as it was. Such a file therefore fails a comparison with an expected
        // path.
        std::ifstream in(disk.path / relative, std::ios::binary);
        std::string line;
        std::getline(in, line);
        return line;
    }
    // The leading newline ends the first line, so that text() returns just what was written before
    // the header.
    static constexpr const char* kHeader = "\n#AM=SarvoPro\n#cm=PCore\n";

    // Members are destroyed in reverse order: the list goes before the view manager and
    // preferences it was given, and the temporary directory goes last.
    TempFolder disk;
    FolderTrash trash;
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList list;
    PresetMergedFSFolder* local = nullptr;
    AM_Clipboard::Items items;
};

// A rename has to change the directory, the tree and the path of the listed folder together. The
// refused names afterwards must leave all three as they were.
TEST_F(DiskCommands, RenameFolderRules)
{
    // Sub is listed rather than Bass, so the shown path has to change in its middle part when the
    // parent is renamed.
    list.showFolder(at(u"\\Local\\Bass\\Sub"), false);
    // The blanks around the name are cut off and the one inside stays: "  Bass Heavy " becomes the
    // directory "Bass Heavy".
    EXPECT_TRUE(list.renameFolder(*at(u"\\Local\\Bass"), "  Bass Heavy "));
    EXPECT_TRUE(fs::is_regular_file(disk.path / "Local/Bass Heavy/Sub/Deep.kpz"));
    EXPECT_TRUE(at(u"\\Local\\Bass Heavy\\Sub"));
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass Heavy\\Sub") << "the listed folder below follows";
    EXPECT_TRUE(viewMan.dialogs.empty());

    struct Case
    {
        const char* name;
        bool result;
        const char* box; // part of the message, none when no box
    };
    // Result and message box are checked apart from each other. A forbidden character gives false
    // and a box, a taken name gives true and a box, and the folder's present name gives false
    // without a box. No case renames the folder, so each round finds it under the same path.
    const Case cases[] = {
        {"Bass=Heavy", false, "contains characters that are not allowed"},
        {"Lead", true, "Can not rename folder from 'Bass Heavy' to 'Lead'. Folder already exists."},
        {"Bass Heavy", false, nullptr},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so that the count of one below belongs to this name alone.
        viewMan.dialogs.clear();
        EXPECT_EQ(list.renameFolder(*at(u"\\Local\\Bass Heavy"), c.name), c.result) << c.name;
        if (c.box)
        {
            ASSERT_EQ(viewMan.dialogs.size(), 1u) << c.name;
            EXPECT_NE(viewMan.dialogs[0].message.find(c.box), std::string::npos) << viewMan.dialogs[0].message;
            EXPECT_EQ(viewMan.dialogs[0].caption, "Renaming folder failed!");
        }
        else
            EXPECT_TRUE(viewMan.dialogs.empty()) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(disk.path / "Local/Lead")) << "the folder in the way stays";
    EXPECT_TRUE(fs::is_directory(disk.path / "Local/Bass Heavy"));
}

TEST_F(DiskCommands, CreateFolderShowsItAndRefusesTakenNames)
{
    // Creating a folder also lists it: the shown path moves to Soft without a showFolder call.
    PresetFolder* made = list.createFolder(*at(u"\\Local\\Lead"), "Soft");
    ASSERT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(disk.path / "Local/Lead/Soft"));
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Lead\\Soft");
    EXPECT_EQ(list.createFolder(*at(u"\\Local\\Lead"), "Soft"), nullptr);
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].message, "Folder 'Soft' already exists.");
    // The dialogs are not cleared in between, so the final count covers the three refusals: one
    // box for the taken name, one for the colon in "a:b" and none for the empty name, which makes
    // two.
    EXPECT_EQ(list.createFolder(*at(u"\\Local\\Lead"), "a:b"), nullptr);
    EXPECT_EQ(list.createFolder(*at(u"\\Local\\Lead"), ""), nullptr);
    EXPECT_EQ(viewMan.dialogs.size(), 2u) << "an empty name is no error";
}

TEST_F(DiskCommands, TrashHandsTheListedFolderOverAndRemovesIt)
{
    list.showFolder(at(u"\\Local\\Lead"), false);
    // The action is chosen by its label, so the label is asked from the folder itself instead of
    // being spelled out here.
    at(u"\\Local\\Lead")->performAction(at(u"\\Local\\Lead")->getTrashLabel(), nullptr);
    // The trash receives the whole directory as one path, not the files in it one by one.
    EXPECT_EQ(trash.trashed, std::vector<fs::path>{disk.path / "Local/Lead"});
    EXPECT_FALSE(fs::exists(disk.path / "Local/Lead"));
    EXPECT_EQ(at(u"\\Local\\Lead"), nullptr);
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass") << "the folder shown above it";

    // A refusing trash leaves folder and tree.
    trash.refuse = true;
    // When the trash refuses, deleteFolder returns false and must leave the tree alone, or the
    // tree would lose a folder that is still on disk. The single dialog also shows that the
    // successful deletion before raised none.
    EXPECT_FALSE(list.deleteFolder(*at(u"\\Local\\Bass"), false));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Deleting folder failed!");
    EXPECT_TRUE(at(u"\\Local\\Bass"));
    EXPECT_TRUE(fs::is_directory(disk.path / "Local/Bass"));

    // The listed folder with nothing above or below it stays.
    trash.refuse = false;
    // A second list whose root has just one folder. With no neighbour to list in its place the
    // deletion is turned down, although the trash accepts again, and the directory stays.
    CountingList lone(viewMan, prefs);
    const std::u16string kit = disk.wide("Outside/Kit");
    auto* only = lone.getRoot().addChild(
        std::make_unique<PresetMergedFSFolder>("Only", kit, std::vector<std::u16string>{kit}));
    lone.showFolder(only, false);
    EXPECT_FALSE(lone.deleteFolder(*only, false));
    EXPECT_TRUE(fs::is_directory(disk.path / "Outside/Kit"));
}

TEST_F(DiskCommands, QueryPasteCountsWhatADropBrings)
{
    // Paste targets are taken as PresetFileFolder while the lookup returns the base type. The cast
    // is unchecked, so it may be used just for paths known to be directory folders.
    auto* bass = static_cast<PresetFileFolder*>(at(u"\\Local\\Bass"));
    AM_DragDrop::Session q = dropOf({"Outside/Pad.kpz", "Outside/New.kpz"});
    PasteQuery p = list.queryPaste(q, *bass);
    // Both files lie outside Bass and on its volume, so each is counted twice over, as an item and
    // as one of the same volume. The flags are 2 | 4 = 6.
    EXPECT_EQ(p.itemCount, 2);
    EXPECT_EQ(p.sameVolumeCount, 2);
    EXPECT_EQ(p.flags, 2u | 4u) << "plain paths from elsewhere can be moved";
    // The dropped file already lies in Bass. It is counted as already here and bit 2 drops out,
    // which leaves 4.
    q = dropOf({"Local/Bass/Pad.kpz"});
    p = list.queryPaste(q, *bass);
    EXPECT_EQ(p.alreadyHereCount, 1);
    EXPECT_EQ(p.flags, 4u);
    // The target itself is among the dropped items, which has its own count, apart from files that
    // already lie in the folder.
    q = dropOf({"Local/Bass"}, kFolder);
    EXPECT_EQ(list.queryPaste(q, *bass).selfCount, 1);
    // The path is the preset file from above and just the entry's type differs. The type therefore
    // decides whether an item counts, not the file extension.
    q = dropOf({"Outside/Pad.kpz"}, kTune);
    EXPECT_EQ(list.queryPaste(q, *bass).itemCount, 0) << "a tuning is not for the preset list";

    // The folder's drop offer follows from it.
    q = dropOf({"Outside/New.kpz"});
    // The session allows copy and move, yet the offer is a move, since the file comes from another
    // folder on the same volume. The text still holds the {folder} mark, so the name is not filled
    // in at this point.
    const AM_DragDrop::DropQuery answer = bass->queryDrop(q);
    EXPECT_EQ(answer.text, "Move To {folder}");
    EXPECT_EQ(answer.effect, static_cast<std::uint32_t>(AM_DragDrop::kMove));
}

TEST_F(DiskCommands, PasteCopiesWithOnePromptForExistingTargets)
{
    auto* bass = static_cast<PresetFileFolder*>(at(u"\\Local\\Bass"));
    // Into its own folder: a numbered copy, no prompt.
    AM_DragDrop::Session q = dropOf({"Local/Bass/Pad.kpz"});
    // The name Pad.kpz is taken by the source itself, so the copy gets the first free number, 2.
    // That file stays for the cases below and makes their next number 3.
    EXPECT_EQ(list.pasteItems(q, *bass), std::vector<std::string>{(disk.path / "Local/Bass/Pad 2.kpz").string()});
    EXPECT_TRUE(viewMan.dialogs.empty());

    struct Case
    {
        const char* press;
        std::vector<std::string> written;
        std::string padText; // Local/Bass/Pad.kpz afterwards
    };
    // The cases build on each other and must run in this order. Cancel writes nothing, not even
    // New.kpz, whose name is free. Keep Both then writes New.kpz under its own name and Pad as Pad
    // 3, since Pad 2 exists. By the time Replace runs, both dropped names are taken, so both files
    // are overwritten.
    const Case cases[] = {
        {"Cancel", {}, "Local/Bass/Pad.kpz"},
        {"Keep Both", {"Local/Bass/New.kpz", "Local/Bass/Pad 3.kpz"}, "Local/Bass/Pad.kpz"},
        {"Replace", {"Local/Bass/New.kpz", "Local/Bass/Pad.kpz"}, "Outside/Pad.kpz"},
    };
    for (const Case& c : cases)
    {
        viewMan.dialogs.clear();
        // The answer is laid down before the paste, as the prompt comes up and is answered inside
        // pasteItems.
        viewMan.script = {c.press};
        q = dropOf({"Outside/New.kpz", "Outside/Pad.kpz"});
        std::vector<std::string> expected;
        // The written paths are compared in order: the result follows the order of the dropped
        // items, New before Pad.
        for (const std::string& w : c.written)
            expected.push_back((disk.path / w).string());
        EXPECT_EQ(list.pasteItems(q, *bass), expected) << c.press;
        ASSERT_EQ(viewMan.dialogs.size(), 1u) << c.press;
        EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Replace", "Keep Both", "Cancel"}));
        // The first line tells which file is there now. After Cancel and Keep Both it is still
        // Bass's own Pad, after Replace the one from Outside.
        EXPECT_EQ(text("Local/Bass/Pad.kpz"), c.padText) << c.press;
    }
    // The first prompt found one existing preset, the later ones two.
    EXPECT_EQ(viewMan.dialogs[0].message, "2 presets already exist at '\\Local\\Bass'.");
    EXPECT_EQ(viewMan.dialogs[0].caption, "Presets exist error!");
    // Presets in Sub are not counted, so the four are Pad, Pad 2, Pad 3 and New.
    EXPECT_EQ(bass->getPresets().size(), 4u) << "Pad, its two copies and New";
    EXPECT_EQ(trash.trashed.size(), 2u) << "replaced files went to the trash";
}

// What is not a plain path yet (a promised file, a packed folder) is written or unpacked
// into a temporary folder first, copied from there, and the temporary folder goes again.
TEST_F(DiskCommands, PasteTakesPromisedAndPackedItemsThroughATemporaryFolder)
{
    auto* lead = static_cast<PresetFileFolder*>(at(u"\\Local\\Lead"));
    // Filled by the callback through its reference capture, so that the test can look for the
    // temporary folder after the paste.
    fs::path promiseFolder;
    AM_Clipboard::Item promised;
    // The callback is given the folder to write into and returns the path of the finished file, or
    // nullopt if it has none. The type key goes along with it, because there is no file yet to
    // tell what the item is.
    promised.setPromise(
        [&promiseFolder](const AM_Clipboard::Item&, const AM_Clipboard::WidePath& folder)
            -> std::optional<AM_Clipboard::WidePath>
        {
            promiseFolder = fs::path(folder);
            const fs::path file = promiseFolder / "Promised.kpz";
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before its path is returned.
            std::ofstream(file) << "promised" << kHeader;
            return file.u16string();
        },
        kKPZPreset);
    AM_DragDrop::Session q = dropOf({});
    // Added after dropOf, which empties this member, and then put into the session by the next
    // line.
    items.add(std::move(promised));
    q.items = items;
    EXPECT_EQ(list.pasteItems(q, *lead), std::vector<std::string>{(disk.path / "Local/Lead/Promised.kpz").string()});
    EXPECT_EQ(text("Local/Lead/Promised.kpz"), "promised");
    // Proves that the callback ran. With an empty path the check below would pass without showing
    // anything.
    ASSERT_FALSE(promiseFolder.empty());
    EXPECT_FALSE(fs::exists(promiseFolder)) << "the temporary folder goes with the paste";

    auto* bass = static_cast<PresetFileFolder*>(at(u"\\Local\\Bass"));
    // The archive is made now, while Bass holds just Pad and Sub. The later paste of it into Bass
    // therefore brings the folder in this state.
    bass->exportTo(disk.path / "Outside/Bass.zip");
    q = dropOf({"Outside/Bass.zip"}, kFolderPacked);
    // A pasted folder is reported as one path, the folder, and not as the presets within it.
    EXPECT_EQ(list.pasteItems(q, *lead), std::vector<std::string>{(disk.path / "Local/Lead/Bass").string()});
    EXPECT_EQ(text("Local/Lead/Bass/Pad.kpz"), "Local/Bass/Pad.kpz");
    EXPECT_EQ(text("Local/Lead/Bass/Sub/Deep.kpz"), "Local/Bass/Sub/Deep.kpz");
    EXPECT_TRUE(fs::exists(disk.path / "Outside/Bass.zip")) << "the archive stays where it was";

    // A packed folder that is only promised: written, unpacked and pasted, and neither the
    // archive nor what was unpacked from it stays behind.
    fs::path packedFolder;
    AM_Clipboard::Item packed;
    packed.setPromise(
        [&packedFolder, this](const AM_Clipboard::Item&, const AM_Clipboard::WidePath& folder)
            -> std::optional<AM_Clipboard::WidePath>
        {
            packedFolder = fs::path(folder);
            // Copies the archive instead of moving it, so that what vanishes with the paste is the
            // copy in the temporary folder.
            fs::copy_file(disk.path / "Outside/Bass.zip", packedFolder / "Bass.zip");
            return (packedFolder / "Bass.zip").u16string();
        },
        kFolderPacked);
    q = dropOf({});
    // Goes straight into the session, without the items member used above.
    q.items.add(std::move(packed));
    EXPECT_EQ(list.pasteItems(q, *bass), std::vector<std::string>{(disk.path / "Local/Bass/Bass").string()});
    EXPECT_EQ(text("Local/Bass/Bass/Sub/Deep.kpz"), "Local/Bass/Sub/Deep.kpz");
    ASSERT_FALSE(packedFolder.empty());
    EXPECT_FALSE(fs::exists(packedFolder)) << "the archive and its unpacked copy go with the paste";
}

// A folder dragged out of this browser as a zip is a promise; dropped back onto it, the
// zip is written, unpacked and its presets copied, as a zip from elsewhere would be.
TEST_F(DiskCommands, AFolderDraggedAsAZipFromTheBrowserIsUnpackedWhenDroppedBack)
{
    auto* bass = static_cast<PresetFileFolder*>(at(u"\\Local\\Bass"));
    auto* lead = static_cast<PresetFileFolder*>(at(u"\\Local\\Lead"));
    AM_Clipboard::Items dragged;
    // The drag items come from the folder's own code rather than from dropOf, so this covers the
    // way out of the browser and the way back in.
    bass->addClipboardItems(dragged, 2);
    AM_DragDrop::Session q = dropOf({});
    q.items = dragged;
    EXPECT_EQ(list.pasteItems(q, *lead), std::vector<std::string>{(disk.path / "Local/Lead/Bass").string()});
    EXPECT_EQ(text("Local/Lead/Bass/Pad.kpz"), "Local/Bass/Pad.kpz");
    EXPECT_EQ(text("Local/Lead/Bass/Sub/Deep.kpz"), "Local/Bass/Sub/Deep.kpz");
    EXPECT_FALSE(fs::exists(disk.path / "Local/Lead/Bass/Bass")) << "the archive's top folder is the folder";
}

TEST_F(DiskCommands, AMovedFolderTakesTheShownTreesRootAlong)
{
    // Bass is made the root of the shown tree and is then moved itself, so the stored root path
    // would point nowhere if the move didn't rewrite it.
    list.setDisplayRootFolder(at(u"\\Local\\Bass"));
    ASSERT_EQ(list.getDisplayRootPath(), u"\\Local\\Bass");
    AM_DragDrop::Session q = dropOf({"Local/Bass"}, kFolder);
    ASSERT_EQ(list.moveItems(q, *static_cast<PresetFileFolder*>(at(u"\\Local\\Lead"))),
              std::vector<std::string>{(disk.path / "Local/Lead/Bass").string()});
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local\\Lead\\Bass");
    // Compared as pointers: the listed folder must be the one now in the tree at the new path, not
    // a leftover of the old one.
    EXPECT_EQ(list.getShownFolder(), at(u"\\Local\\Lead\\Bass"));
    EXPECT_EQ(at(u"\\Local\\Bass"), nullptr) << "the folder left its old parent";
}

TEST_F(DiskCommands, MoveTakesFilesAndFoldersAndShowsAMovedFolder)
{
    auto* lead = static_cast<PresetFileFolder*>(at(u"\\Local\\Lead"));
    AM_DragDrop::Session q = dropOf({"Outside/New.kpz"});
    // performDrop decides by this field whether to move or to copy. The direct moveItems calls
    // below don't need it set.
    q.chosenEffect = AM_DragDrop::kMove;
    EXPECT_EQ(lead->performDrop(q), std::vector<std::string>{(disk.path / "Local/Lead/New.kpz").string()});
    EXPECT_FALSE(fs::exists(disk.path / "Outside/New.kpz"));

    q = dropOf({"Outside/Kit"}, kFolder);
    EXPECT_EQ(list.moveItems(q, *lead), std::vector<std::string>{(disk.path / "Local/Lead/Kit").string()});
    EXPECT_TRUE(fs::is_regular_file(disk.path / "Local/Lead/Kit/Hat.kpz"));
    // The moved folder becomes the listed one, so the single item counted next is Hat.
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Lead\\Kit");
    EXPECT_EQ(list.getItemCount(), 1);

    // A promised item is never moved.
    TestLogCapture log;
    q.items.clear();
    AM_Clipboard::Item promised;
    // The callback delivers nothing, so an empty result alone would not tell a refusal from a
    // failed promise. The logged line does.
    promised.setPromise([](const AM_Clipboard::Item&, const AM_Clipboard::WidePath&) { return std::nullopt; }, kKPZPreset);
    q.items.add(std::move(promised));
    EXPECT_TRUE(list.moveItems(q, *lead).empty());
    EXPECT_EQ(TestLogCapture::countContaining("Can not move promised files."), 1);
}

TEST(ListCommandsWithLibrary, PasteAndMoveKeepTheLibraryInStep)
{
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    lib.installScan();
    writeFileBelow(lib.folder.path, "Local/Bass/Pad.kpz", "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n#cm=PCore\n");
    // An empty file, written just so that the Lead directory exists as a target.
    writeFileBelow(lib.folder.path, "Local/Lead/.keep", "");
    lib.library.addPresetsInFolder(lib.folder.wide("Local"));
    const auto padID = lib.impl().getPresetIDForFile(lib.folder.wide("Local/Bass/Pad.kpz"));
    ASSERT_TRUE(padID);
    // The favourite marks: Junk and five numbered ones.
    auto favourites = std::make_unique<AM_Tags::TagGroup>();
    favourites->name = "Favourites";
    for (std::int64_t t = 0; t < 6; ++t)
        favourites->addTag({t, t == 0 ? "Junk" : std::to_string(t), {}});
    // The group goes in front of those the library already has, and the vector takes over its
    // ownership.
    lib.impl().tagsDescription().groups.insert(lib.impl().tagsDescription().groups.begin(), std::move(favourites));
    lib.impl().setPresetTagInRange(*padID, 3);
    ASSERT_EQ(lib.impl().getPresetTagInRange(*padID), 3);
    // The cache is rebuilt from the added presets and the trees are read again before the list
    // builds its domain folders. Otherwise Bass and Lead might not be found there.
    ASSERT_TRUE(lib.impl().rebuildFolderCache());
    lib.impl().reloadFolderTrees();

    CountingList list(viewMan, prefs);
    // The deleter does nothing, as the library belongs to lib on the stack. The list is declared
    // after lib and so is gone before it.
    list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
    list.buildDomainFolders();
    auto* bass = static_cast<PresetFileFolder*>(list.folderAt(u"\\Local\\Bass"));
    auto* lead = static_cast<PresetFileFolder*>(list.folderAt(u"\\Local\\Lead"));
    ASSERT_TRUE(bass && lead);

    AM_Clipboard::Items items;
    AM_Clipboard::Item item;
    item.addEntry({AM_Clipboard::kPathEntry, kKPZPreset, false, AM_Clipboard::WidePath(lib.folder.wide("Local/Bass/Pad.kpz"))});
    items.add(std::move(item));
    AM_DragDrop::Session q;
    // One session serves both the paste and the move. Its path stays valid for the second, because
    // a paste leaves the source file in place.
    q.items = items;
    ASSERT_EQ(list.pasteItems(q, *bass).size(), 1u);
    const auto copyID = lib.impl().getPresetIDForFile(lib.folder.wide("Local/Bass/Pad 2.kpz"));
    ASSERT_TRUE(copyID) << "the copy joined the library";
    EXPECT_EQ(lib.impl().getPresetTagInRange(*copyID), 3) << "with the source's favourite mark";

    // The paste rebuilt the tree.
    lead = static_cast<PresetFileFolder*>(list.folderAt(u"\\Local\\Lead"));
    ASSERT_TRUE(lead);
    ASSERT_EQ(list.moveItems(q, *lead).size(), 1u);
    // A move changes the row the preset already has, while the copy above got an ID of its own.
    // The favourite mark and whatever else hangs on the ID stay with the preset.
    EXPECT_EQ(lib.impl().getPresetIDForFile(lib.folder.wide("Local/Lead/Pad.kpz")), padID) << "moved under its own ID";
    // The path column holds the folder as a library path, without the file name.
    EXPECT_EQ(lib.column("SELECT path FROM presets WHERE presetID=" + std::to_string(*padID) + ";"),
              std::vector<std::string>{"\\Local\\Lead"});
}

// A folder that reaches the library twice (added again, or after the file watcher listed
// its files) lists each preset once, under the ID it had.
TEST(ListCommandsWithLibrary, AFolderAddedTwiceListsEachPresetOnce)
{
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    lib.installScan();
    writeFileBelow(lib.folder.path, "Local/Bass/Pad.kpz",
                   "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n#cm=PCore\n");
    writeFileBelow(lib.folder.path, "Local/Bass/Sub.kpz",
                   "/*@Meta\nAuthor:\n'Bob'\n*/\n#AM=SarvoPro\n#cm=PCore\n");
    lib.library.addPresetsInFolder(lib.folder.wide("Local"));
    const auto padID = lib.impl().getPresetIDForFile(lib.folder.wide("Local/Bass/Pad.kpz"));
    ASSERT_TRUE(padID);

    // Once from the subfolder and once more from the top, so the files are met again through a
    // different starting folder as well as through the same one.
    lib.library.addPresetsInFolder(lib.folder.wide("Local/Bass"));
    lib.library.addPresetsInFolder(lib.folder.wide("Local"));
    // The whole column is compared, so a second row for Pad would fail here just as a changed ID
    // would.
    EXPECT_EQ(lib.column("SELECT presetID FROM presets WHERE name='Pad';"),
              std::vector<std::string>{std::to_string(*padID)});
    EXPECT_EQ(lib.column("SELECT count(*) FROM presets;"), std::vector<std::string>{"2"});

    ASSERT_TRUE(lib.impl().rebuildFolderCache());
    lib.impl().reloadFolderTrees();
    CountingList list(viewMan, prefs);
    list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
    list.buildDomainFolders();
    list.showFolder(list.folderAt(u"\\Local\\Bass"), false);
    EXPECT_EQ(list.getItemCount(), 2);
}

} // namespace

TEST(ListPreferenceReaders, TagInspectorNeedsTwoTagGroupsAndToggles)
{
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list(viewMan, prefs);
    list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
    // A reference to the library's own groups, so each change below is seen by the list without
    // telling it.
    auto& groups = lib.impl().tagsDescription().groups;
    groups.clear();
    groups.push_back(std::make_unique<AM_Tags::TagGroup>());
    // The stored option and the effective state are two things: the option stays on while
    // getShowTagInspector also looks at the number of tag groups.
    EXPECT_TRUE(list.getOptions()[PresetBrowserPrefs::kShowTagInspector].get()) << "stored on by default";
    EXPECT_FALSE(list.getShowTagInspector()) << "one tag group has nothing to inspect";
    groups.push_back(std::make_unique<AM_Tags::TagGroup>());
    EXPECT_TRUE(list.getShowTagInspector());
    lib.impl().setStatus(AM_Presets::kStatusFullScan);
    // Back to one group, which gave false above. During a full scan the groups are not looked at
    // and the stored option alone decides.
    groups.pop_back();
    EXPECT_TRUE(list.getShowTagInspector()) << "an unreadable library is not asked";

    viewMan.messages.clear();
    list.toggleShowTagInspector();
    EXPECT_FALSE(list.getOptions()[PresetBrowserPrefs::kShowTagInspector].get());
    // The toggle reaches the preferences text at once, with no separate save step here.
    EXPECT_NE(prefs.fileText().find("PresetBrowser:ShowTagInspector:NO'"), std::string::npos);
    ASSERT_EQ(CountingList::posted(viewMan, kMsg_TagInspectorToggled).size(), 1u);

    lib.impl().setStatus(AM_Presets::kStatusReady);
    // Turned on first, so that hideEmptyFolders has something to change and the tree's root is
    // announced anew.
    list.getOptions()[PresetBrowserPrefs::kShowEmptyFolders].set(true);
    list.hideEmptyFolders();
    EXPECT_FALSE(list.getOptions()[PresetBrowserPrefs::kShowEmptyFolders].get());
    EXPECT_FALSE(CountingList::posted(viewMan, kMsg_PresetListRootChanged).empty());
}
