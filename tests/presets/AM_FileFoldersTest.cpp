/*
 * Builds preset folder trees from real directories and checks what they list, permit, export and
 * accept as drops. The fixture writes a user root and two factory roots to disk, and
 * attachMerged() joins them under one "Local" node, from which tests look up deeper folders. Files
 * and links a test wants listed are put on disk before the attach. The list owns the nodes, so
 * folder pointers are good only while the list lives and the node stays in its tree.
 */
#include "presets/lists/AM_FileFolders.h"

#include <gtest/gtest.h>

#include "presets/lists/AM_PresetFolderMenu.h"

#include "AM_Files/AM_FileArchiveReader.h"
#include "PresetListsTestSupport.h"
#include "support/LogCapture.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace
{

std::u16string wide(const fs::path& p) { return AM_STD::utf8ToWide(p.string()); }

std::vector<std::string> names(const std::vector<PresetListItem>& items)
{
    std::vector<std::string> out;
    // Shows which root an entry came from, as in "Lead 9 (VST)@SetA". Only the last directory name
    // is kept, so in a sub-folder the roots look alike, as in "Warm@Pads".
    for (const auto& i : items)
        out.push_back(i.sortKey() + "@" + fs::path(AM_STD::wideToUtf8(i.entry->directory)).filename().string());
    return out;
}

std::vector<std::string> childNames(const PresetFolder& f)
{
    std::vector<std::string> out;
    for (const auto& c : f.getChildren())
        out.push_back(c->getName());
    return out;
}

// A user folder and two factory folders of installed sound sets.
class FileFolders : public ::testing::Test
{
protected:
    FileFolders()
    {
        // Bass and Pads/Warm exist in both User and SetA to raise a name clash, and Lead 9 and
        // Lead 10 sit in different roots so that sorting runs across them.
        writeFileBelow(user, "Bass.kpz");
        writeFileBelow(user, "Lead 10.kpz");
        writeFileBelow(user, "Pads/Warm.kpz");
        writeFileBelow(user, "notes.txt");
        writeFileBelow(factoryA, "Bass.kpz");
        writeFileBelow(factoryA, "Lead 9.fxp");
        writeFileBelow(factoryA, "Pads/Warm.kpz");
        writeFileBelow(factoryA, "Pads/Cold.kpz");
        writeFileBelow(factoryB, "Pads/Glass.kpz");
        writeFileBelow(factoryB, "Keys/Deep/EP.kpz");
    }
    PresetMergedFSFolder* attachMerged(ModulePresetList& list)
    {
        // The user folder is given as main directory and again as first root; the order of the
        // vector decides which root wins a name clash.
        auto merged = std::make_unique<PresetMergedFSFolder>(
            "Local", wide(user), std::vector<std::u16string>{wide(user), wide(factoryA), wide(factoryB)});
        return static_cast<PresetMergedFSFolder*>(list.getRoot().addChild(std::move(merged)));
    }

    // Declared before the paths because their initializers read disk.path, and members are
    // initialized in order of declaration.
    TempFolder disk;
    fs::path user = disk.path / "User";
    fs::path factoryA = disk.path / "SetA";
    fs::path factoryB = disk.path / "SetB";
    BrowserPreferences prefs;
    FakeViewMan viewMan;
};

TEST_F(FileFolders, MergedRootsListOnceWithTheFirstRootWinning)
{
    CountingList list(viewMan, prefs);
    PresetMergedFSFolder* local = attachMerged(list);
    // Four preset files lie at the top, but SetA's Bass hides behind the user's, which leaves 3.
    // Lead 9 precedes Lead 10, so digits sort by value; plain text order would put 10 first. The
    // .fxp file gets the suffix "(VST)".
    EXPECT_EQ(names(local->getPresets()),
              (std::vector<std::string>{"Bass@User", "Lead 9 (VST)@SetA", "Lead 10@User"}));
    EXPECT_EQ(local->getPresetCount(), 3u);
    EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Keys", "Pads"}));

    auto* pads = static_cast<PresetMergedFSFolder*>(local->findFolderByName("Pads", true));
    ASSERT_TRUE(pads);
    EXPECT_EQ(pads->getPath(), u"\\Local\\Pads");
    EXPECT_EQ(pads->getDirectory(), wide(user / "Pads"));
    EXPECT_EQ(pads->getRootPaths().size(), 3u);
    EXPECT_EQ(names(pads->getPresets()),
              (std::vector<std::string>{"Cold@Pads", "Glass@Pads", "Warm@Pads"}));
    EXPECT_EQ(pads->getPresets()[2].entry->directory, wide(user / "Pads")) << "the user's Warm wins";
    EXPECT_EQ(pads->getPresets()[0].entry->treePath, u"\\Local\\Pads");
    EXPECT_TRUE(pads->hasPath(wide(factoryB / "Pads")));
    EXPECT_EQ(list.getRoot().findFolderForPath(wide(factoryA / "Pads")), pads);

    // A deeper level is merged too and reaches its own sound set's directory only.
    PresetFolder* deep = local->findFolderByPath(u"\\Local\\Keys\\Deep", true);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->getPresetPaths(), (std::vector<std::u16string>{wide(factoryB / "Keys/Deep/EP.kpz")}));
}

TEST_F(FileFolders, ModuleKindChoosesTheFiles)
{
    // The kind filters by extension: presets take .kpz and .fxp, module presets .kpz, tunings
    // .tun, and kind 3 gives an empty folder. Just.tun gives the tuning case something to find and
    // the others something to leave out.
    writeFileBelow(user, "Just.tun");
    struct Case
    {
        std::int32_t kind;
        std::vector<std::string> names;
    } cases[] = {
        {ModulePresetList::kKindPresets, {"Bass@User", "Lead 9 (VST)@SetA", "Lead 10@User"}},
        {ModulePresetList::kKindModulePresets, {"Bass@User", "Lead 10@User"}},
        {ModulePresetList::kKindTunings, {"Just@User"}},
        {3, {}},
    };
    for (const auto& c : cases)
    {
        CountingList list(viewMan, prefs, c.kind);
        EXPECT_EQ(names(attachMerged(list)->getPresets()), c.names) << c.kind;
    }
}

TEST_F(FileFolders, LinkedRootListsItsSubDirectoriesTogether)
{
    const fs::path linked = disk.path / "Tunings";
    writeFileBelow(linked, "Top.tun");
    writeFileBelow(linked, "A/InA.tun");
    writeFileBelow(linked, "A/Leads/Deep.tun");
    writeFileBelow(linked, "B/InB.tun");
    CountingList list(viewMan, prefs, ModulePresetList::kKindTunings);
    auto detached = std::make_unique<PresetTuneRootFSFolder>(wide(disk.path / "Mine"), wide(linked));
    EXPECT_EQ(detached->getRootPaths().size(), 1u) << "only attached roots look into the link";
    EXPECT_TRUE(detached->getRootNames().empty());
    // Attaching is what adds the linked roots: the same object had one root path and no root names
    // just before. Ownership goes to the list here, so only the returned pointer may be used
    // afterwards.
    auto* root = static_cast<PresetMergedFSFolder*>(list.getRoot().addChild(std::move(detached)));
    EXPECT_EQ(root->getName(), "Local");
    EXPECT_EQ(*root->getMainRoot(), wide(linked));
    // The link's direct sub-directories act as roots of their own. Files of A and B therefore
    // stand beside Top, and A/Leads becomes \Local\Leads with no A in its path, while Deep stays
    // one level down.
    EXPECT_EQ(names(root->getPresets()), (std::vector<std::string>{"InA@A", "InB@B", "Top@Tunings"}));
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"Leads"}));
    EXPECT_EQ(root->getChildren()[0]->getPath(), u"\\Local\\Leads");

    CountingList modules(viewMan, prefs, ModulePresetList::kKindModulePresets);
    writeFileBelow(linked, "B/Mod.kpz");
    auto* moduleRoot = static_cast<PresetMergedFSFolder*>(
        modules.getRoot().addChild(std::make_unique<PresetModuleRootFSFolder>(wide(linked), wide(linked))));
    EXPECT_EQ(names(moduleRoot->getPresets()), (std::vector<std::string>{"Mod@B"}));
}

// A link back to a directory the tree shows above it, directly or out of the root and in
// again, would build the tree without end; a link elsewhere is followed.
TEST_F(FileFolders, LinksBackUpTheTreeAreNotFollowed)
{
    fs::create_directories(disk.path / "Outside");
    // This link closes the longer loop: User/Out leads to Outside, and Back leads from there to
    // User.
    fs::create_directory_symlink(user, disk.path / "Outside" / "Back");
    const struct
    {
        fs::path link, target;
        const char* shown; // the link's folder, which shows no sub-folder
    } cases[] = {
        {user / "Pads" / "Again", user, "\\Local\\Pads"},
        {user / "Out", disk.path / "Outside", "\\Local\\Out"},
    };
    for (const auto& c : cases)
    {
        // Made before the tree is built and removed at the end of the round, so the cases do not
        // see each other's links. Removing a symlink leaves its target alone.
        fs::create_directory_symlink(c.target, c.link);
        CountingList list(viewMan, prefs);
        PresetMergedFSFolder* local = attachMerged(list);
        PresetFolder* folder = local->findFolderByPath(AM_STD::utf8ToWide(c.shown), true);
        ASSERT_TRUE(folder) << c.shown;
        EXPECT_TRUE(childNames(*folder).empty()) << c.link << " leads back to the user folder";
        fs::remove(c.link);
    }

    // SetB/Keys also shows as \Local\Keys, but it is not above Pads, so the link is followed and
    // Deep can be reached through it.
    fs::create_directory_symlink(factoryB / "Keys", user / "Pads" / "Elsewhere");
    CountingList list(viewMan, prefs);
    PresetMergedFSFolder* local = attachMerged(list);
    EXPECT_EQ(childNames(*local->findFolderByPath(u"\\Local\\Pads", true)),
              (std::vector<std::string>{"Elsewhere"}));
    EXPECT_TRUE(local->findFolderByPath(u"\\Local\\Pads\\Elsewhere\\Deep", true));
}

TEST_F(FileFolders, PermissionsFollowDepthNameAndExistence)
{
    CountingList list(viewMan, prefs);
    writeFileBelow(user, "Pads/A/B/C/D/E/x.kpz");
    writeFileBelow(user, "MIDI Programs/Sub/x.kpz");
    PresetMergedFSFolder* local = attachMerged(list);
    // Depth counts \Local as 1, so \Local\Pads\A\B\C is 5 and may still take a sub-folder, while D
    // at 6 may not. The root can't be renamed, moved or trashed. "MIDI Programs" has only its name
    // fixed, and that does not pass down to Sub.
    struct Case
    {
        const char16_t* path;
        bool rename, move, create, trash;
    } cases[] = {
        {u"\\Local", false, false, true, false},
        {u"\\Local\\Pads", true, true, true, true},
        {u"\\Local\\MIDI Programs", false, true, true, true},
        {u"\\Local\\MIDI Programs\\Sub", true, true, true, true},
        {u"\\Local\\Pads\\A\\B\\C", true, true, true, true},
        // Depth 6.
        {u"\\Local\\Pads\\A\\B\\C\\D", true, true, false, true},
    };
    for (const auto& c : cases)
    {
        PresetFolder* f = c.path == std::u16string(u"\\Local") ? local : local->findFolderByPath(c.path, true);
        ASSERT_TRUE(f) << AM_STD::wideToUtf8(c.path);
        EXPECT_EQ(f->canRename(), c.rename) << AM_STD::wideToUtf8(c.path);
        EXPECT_EQ(f->canMove(), c.move) << AM_STD::wideToUtf8(c.path);
        EXPECT_EQ(f->canCreateSubFolder(), c.create) << AM_STD::wideToUtf8(c.path);
        EXPECT_EQ(f->canMoveToTrash(), c.trash) << AM_STD::wideToUtf8(c.path);
        // The entry is added even where trashing is refused, only disabled, so its presence says
        // nothing about permission.
        PresetFolderMenu menu;
        f->addTrashAction(&menu);
        ASSERT_EQ(menu.getActions().size(), 1u);
        EXPECT_EQ(menu.getActions()[0].text, "Move to Trash");
        EXPECT_EQ(menu.getActions()[0].enabled, c.trash) << AM_STD::wideToUtf8(c.path);
        EXPECT_EQ(f->getTypeName(), "File Folder");
        EXPECT_EQ(f->getDragEffects(0), 54);
    }
    EXPECT_EQ(list.getRoot().getDragEffects(0), 52);

    // A folder whose directories vanished may do nothing.
    PresetFolder* deep = local->findFolderByPath(u"\\Local\\Pads\\A\\B", true);
    // Only the user root has Pads/A, so removing it leaves B without a directory. The node itself
    // remains, and its answers follow the disk at the time of the call.
    fs::remove_all(user / "Pads/A");
    EXPECT_FALSE(deep->exists());
    EXPECT_FALSE(deep->canRename());
    EXPECT_FALSE(deep->canMoveToTrash());
    EXPECT_FALSE(deep->canCreateSubFolder());

    // Rename and trash are the list's folder commands: only the main root's directory is
    // renamed, the factory folders of that name stay.
    FolderTrash trash(disk.path / "trash");
    PresetFolder* pads = local->findFolderByPath(u"\\Local\\Pads", true);
    EXPECT_TRUE(pads->rename(nullptr, "Soft"));
    EXPECT_TRUE(fs::is_directory(user / "Soft"));
    EXPECT_FALSE(fs::exists(user / "Pads"));
    // Pads stays because SetA and SetB still have one, and Soft joins it with the user's directory
    // alone.
    EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Keys", "MIDI Programs", "Pads", "Soft"}));
    PresetFolder* soft = local->findFolderByPath(u"\\Local\\Soft", true);
    ASSERT_TRUE(soft);
    // The menu's entry does it.
    PresetFolderMenu menu;
    soft->addTrashAction(&menu);
    ASSERT_TRUE(menu.find("Move to Trash") && menu.find("Move to Trash")->run);
    menu.find("Move to Trash")->run();
    EXPECT_EQ(trash.trashed, std::vector<fs::path>{user / "Soft"});
    EXPECT_EQ(local->findFolderByPath(u"\\Local\\Soft", true), nullptr);
}

TEST_F(FileFolders, ExportWritesAZipThatReadsBack)
{
    CountingList list(viewMan, prefs);
    for (int i = 0; i < 130; ++i)
        writeFileBelow(user, "Many/P" + std::to_string(i) + ".kpz", "preset " + std::to_string(i));
    PresetMergedFSFolder* local = attachMerged(list);
    auto* many = static_cast<PresetFileFolder*>(local->findFolderByName("Many", true));
    ASSERT_TRUE(many);
    const fs::path zip = disk.path / "Many.zip";
    TestLogCapture log;
    many->exportTo(zip);
    EXPECT_EQ(TestLogCapture::countContaining("packing '"), 1);
    auto reader = AM_FileArchive::openArchive(zip);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->open(zip, false, AM_FileArchive::keepEverything));
    EXPECT_EQ(reader->entries().size(), 130u);
    const auto bytes = reader->loadFile("P129.kpz");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()), "preset 129");
    // Closed before the next export, so that one fails because the file exists and not because it
    // is still open.
    reader->close();

    // An existing target and a vanished folder are logged and leave the disk as it was.
    many->exportTo(zip);
    EXPECT_EQ(TestLogCapture::countContaining("ERROR: pack failed, writer could not create archive at"), 1);
    fs::remove_all(user / "Many");
    many->exportTo(disk.path / "Gone.zip");
    EXPECT_EQ(TestLogCapture::countContaining("has not archive format or doesn't exists."), 1);
    EXPECT_FALSE(fs::exists(disk.path / "Gone.zip"));
}

TEST_F(FileFolders, UnreadableRootIsLoggedAndTheOthersStillShow)
{
    // Permission bits do not hold back a privileged user, so the body has to run without those
    // rights for SetA to be unreadable.
    unprivileged::run({disk.path}, [&] {
        CountingList list(viewMan, prefs);
        // Taken away before the attach, which reads the roots, and given back right after it so
        // that the temporary folder can be removed.
        fs::permissions(factoryA, fs::perms::none);
        TestLogCapture log;
        PresetMergedFSFolder* local = attachMerged(list);
        fs::permissions(factoryA, fs::perms::owner_all);
        EXPECT_GE(TestLogCapture::countContaining("Warning: Can't access merged preset folder '"), 1);
        EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Keys", "Pads"}));
    });
}

// A list whose clipboard side reports a scripted finding about the dragged items.
class DropList : public CountingList
{
public:
    using CountingList::CountingList;
    PasteQuery queryPaste(const AM_DragDrop::Session&, const PresetFileFolder&) override { return finding; }
    std::vector<std::string> pasteItems(const AM_DragDrop::Session&, PresetFileFolder& t) override
    {
        // Nothing is pasted or moved; the returned word tells which of the two calls performDrop()
        // made.
        return {"paste " + t.getName()};
    }
    std::vector<std::string> moveItems(const AM_DragDrop::Session&, PresetFileFolder& t) override
    {
        return {"move " + t.getName()};
    }
    PasteQuery finding;
};

// One drag and the answer expected for it. The effect numbers are single bits and allowed is their
// sum: 6 permits 2 and 4. For three items all on the same volume the folder answers 2, "Move To";
// modifier 2 turns that into 4, "Copy To". With none on the same volume 4 is the default, and
// modifier 1 asks for 2. An effect must be in both the finding's flags and allowed: flags 4
// against allowed 2 gives 0.
struct DropCase
{
    const char* what;
    PasteQuery finding;
    std::uint32_t allowed, modifiers;
    std::uint32_t effect;
    std::int32_t count;
    const char* text;
};

class FileFolderDrops : public FileFolders, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(FileFolderDrops, OfferTheEffectTheItemsAllow)
{
    const auto& c = GetParam();
    DropList list(viewMan, prefs);
    PresetFolder* pads = attachMerged(list)->findFolderByName("Pads", true);
    list.finding = c.finding;
    AM_DragDrop::Session drag;
    drag.allowedEffects = c.allowed;
    drag.keyState = c.modifiers;
    // queryDrop() writes its choice into the session and performDrop() acts on it, so the two have
    // to be called in this order with the same drag.
    const auto answer = pads->queryDrop(drag);
    EXPECT_EQ(answer.effect, c.effect) << c.what;
    EXPECT_EQ(drag.chosenEffect, c.effect) << c.what;
    EXPECT_EQ(answer.count, c.count) << c.what;
    EXPECT_EQ(answer.text, c.text) << c.what;
    // The text keeps the "{folder}" placeholder; the name to fill in travels apart as argumentName
    // and argumentValue, both empty for a text without it.
    const bool named = std::string(c.text).find("{folder}") != std::string::npos;
    EXPECT_EQ(answer.argumentName, named ? "folder" : "") << c.what;
    EXPECT_EQ(answer.argumentValue, named ? "Pads" : "") << c.what;

    const auto done = pads->performDrop(drag);
    const std::vector<std::string> expected =
        c.effect == 2 ? std::vector<std::string>{"move Pads"}
                      : (c.effect == 1 || c.effect == 4 ? std::vector<std::string>{"paste Pads"} : std::vector<std::string>{});
    EXPECT_EQ(done, expected) << c.what;
}

// PasteQuery: flags, items, already here, same volume, packed, self.
INSTANTIATE_TEST_SUITE_P(
    Drags, FileFolderDrops,
    ::testing::Values(
        DropCase{"packed folders", {1, 2, 0, 0, 2, 0}, 7, 0, 1, 0, "Unpack Into {folder}"},
        DropCase{"presets already here, modifier 2", {4, 2, 2, 0, 0, 0}, 6, 2, 4, 2, "Duplicate"},
        DropCase{"presets already here", {4, 2, 2, 0, 0, 0}, 6, 0, 0, 0, "Not Allowed"},
        DropCase{"same volume", {6, 3, 0, 3, 0, 0}, 6, 0, 2, 3, "Move To {folder}"},
        DropCase{"same volume, modifier 2", {6, 3, 0, 3, 0, 0}, 6, 2, 4, 3, "Copy To {folder}"},
        DropCase{"other volume", {6, 2, 0, 0, 0, 0}, 6, 0, 4, 2, "Copy To {folder}"},
        DropCase{"other volume, modifier 1", {6, 2, 0, 0, 0, 0}, 6, 1, 2, 2, "Move To {folder}"},
        DropCase{"source allows move only", {6, 2, 0, 0, 0, 0}, 2, 0, 2, 2, "Move To {folder}"},
        DropCase{"the folder itself, modifier 2", {4, 1, 0, 0, 0, 1}, 4, 2, 4, 0, "Copy To {folder}"},
        DropCase{"the folder itself", {4, 1, 0, 0, 0, 1}, 4, 0, 0, 0, "Not Allowed"},
        DropCase{"packed and plain", {7, 3, 0, 0, 1, 0}, 6, 0, 4, 3, "Copy And Unpack To {folder}"},
        DropCase{"copy found but not allowed", {4, 2, 0, 0, 0, 0}, 2, 0, 0, 0, "Not Allowed"},
        DropCase{"nothing to paste", {0, 2, 0, 0, 0, 0}, 7, 0, 0, 0, "Not Allowed"}));

TEST_F(FileFolders, DropsWithoutItemsAreRefused)
{
    CountingList list(viewMan, prefs);
    PresetFolder* local = attachMerged(list);
    AM_DragDrop::Session drag;
    drag.allowedEffects = 7;
    EXPECT_EQ(local->queryDrop(drag).text, "Not Allowed");
    EXPECT_EQ(list.getRoot().queryDrop(drag).text, "Not Allowed");
    // Setting the effect by hand takes the place of an accepted query, so both the paste and the
    // move path meet a session without items. Each returns an empty list and leaves the tree as it
    // was.
    drag.chosenEffect = 4;
    EXPECT_TRUE(local->performDrop(drag).empty());
    drag.chosenEffect = 2;
    EXPECT_TRUE(local->performDrop(drag).empty());
    EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Keys", "Pads"}));
}

} // namespace
