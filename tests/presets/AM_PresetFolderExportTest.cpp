// Dragging folders out of the browser: the items a drag carries, writing a promised folder
// into a drop directory (with the user's answer when something is there), and zip archives
// of a folder tree.
#include "presets/lists/AM_PresetFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "AM_Files/AM_FileArchiveReader.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "PresetListsTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// A file that can't be opened reads as an empty string, so a missing export shows up as a content
// mismatch.
std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sets up a source tree, an empty drop directory and a "Pads" folder with one sub-folder. The text
// of each source file is its own relative path, so reading an exported copy tells which source it
// came from, even after a rename.
class FolderExport : public ::testing::Test
{
protected:
    FolderExport() : list(viewMan, prefs)
    {
        for (const char* f : {"a/Pad.kpz", "a/Lead.kpz", "b/Pad.kpz", "b/Pad 2.kpz", "c/Deep.kpz"})
            write(src / f, f);
        // Two of the three files are called Pad.kpz, which forces a name clash on export. b/Pad
        // 2.kpz exists on disk but is left out here, so the number 2 is still free in the target.
        auto pads = std::make_unique<ListedFolder>(
            "Pads", std::vector<fs::path>{src / "a/Pad.kpz", src / "a/Lead.kpz", src / "b/Pad.kpz"});
        pads->addChild(std::make_unique<ListedFolder>("Sub", std::vector<fs::path>{src / "c/Deep.kpz"}));
        // The list's root owns the folder; this pointer is a borrowed view of it.
        folder = static_cast<ListedFolder*>(list.getRoot().addChild(std::move(pads)));
        fs::create_directories(drop);
    }
    static void write(const fs::path& p, const std::string& text)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Clears the items before adding the new one, so a reference returned earlier is dead after
    // the next call. Tests must finish with one item before they ask for another.
    const AM_Clipboard::Item& drag(std::int32_t mode)
    {
        items.clear();
        folder->addClipboardItems(items, mode);
        EXPECT_EQ(items.items().size(), 1u);
        return items.items().front();
    }

    TempFolder temp;
    // The two paths are initialised from temp.path, so temp has to stay declared above them.
    fs::path src = temp.path / "src";
    fs::path drop = temp.path / "drop";
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList list;
    ListedFolder* folder = nullptr;
    AM_Clipboard::Items items;
};

TEST(FolderDropNames, FileSystemsRefusedCharactersGo)
{
    // A leading dot becomes an underscore, refused characters become spaces, and spaces at the end
    // go. ".My:Pads?" thus turns into "_My Pads ", then "_My Pads". A name with nothing left falls
    // back to "folder".
    const std::pair<const char*, const char*> cases[] = {
        {".My:Pads?", "_My Pads"}, {"   ", "folder"}, {"", "folder"}, {"a\"b%c*d/e<f=g>h\\i|j", "a b c d e f g h i j"},
        {"Pads", "Pads"},
    };
    for (const auto& [name, cleaned] : cases)
        EXPECT_EQ(PresetFolder::cleanDropName(name), cleaned) << name;
}

TEST_F(FolderExport, ADragCarriesAPromiseTheDropNameAndTheTreePath)
{
    const AM_Clipboard::Item& plain = drag(0);
    EXPECT_EQ(*plain.userData<std::string>("DropName"), "Pads");
    EXPECT_EQ(plain.getText(kFolderDBPath), "\\Pads");
    ASSERT_NE(plain.findEntry({AM_Clipboard::kPathEntry, true, {kFolder}, true, true}), nullptr);

    // From here on the item behind "plain" is gone, which is why its checks come first. The packed
    // item has a .zip drop name and carries no tree path.
    const AM_Clipboard::Item& packed = drag(2);
    EXPECT_EQ(*packed.userData<std::string>("DropName"), "Pads.zip");
    EXPECT_FALSE(packed.getText(kFolderDBPath));
    ASSERT_NE(packed.findEntry({AM_Clipboard::kPathEntry, true, {kFolderPacked}, true, true}), nullptr);

    // Both carry where they come from, so a drop onto a list can judge them unopened.
    for (const int mode : {0, 2})
    {
        const AM_Clipboard::Item& item = drag(mode);
        EXPECT_EQ(item.getText(kShortModuleType), "main") << mode;
        EXPECT_EQ(item.getText(kProduct), "SarvoPro") << mode;
    }
}

TEST_F(FolderExport, APromisedFolderIsWrittenAsATreeWithNumberedClashesAndRecords)
{
    const AM_Clipboard::Item& item = drag(0);
    // Asking for the path is what makes the item write the folder, so the files can be checked
    // right after this call.
    const auto written = item.getPromisedPath(drop.u16string(), kFolder);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::path(*written), drop / "Pads");
    EXPECT_EQ(read(drop / "Pads/Pad.kpz"), "a/Pad.kpz");
    EXPECT_EQ(read(drop / "Pads/Lead.kpz"), "a/Lead.kpz");
    EXPECT_EQ(read(drop / "Pads/Pad 2.kpz"), "b/Pad.kpz") << "a clash is numbered after the others";
    EXPECT_EQ(read(drop / "Pads/Sub/Deep.kpz"), "c/Deep.kpz");
    const PresetFolder::ExportRecords* records = PresetFolder::exportRecordsOf(item);
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->size(), 4u);
    // A record pairs the written path with its source. The renamed file comes last of the four,
    // though Pads lists it before its sub-folder: clashing names are settled after the rest.
    EXPECT_EQ(records->back(), std::make_pair((drop / "Pads/Pad 2.kpz").string(), (src / "b/Pad.kpz").string()));
    // Nothing was in the way in the drop directory, so the user wasn't asked.
    EXPECT_TRUE(viewMan.dialogs.empty());
}

struct ExistingCase
{
    const char* answer; // scripted button; empty closes the box
    const char* expectedPath; // below the drop directory; empty for nothing written
    // Tells whether Old.kpz, put into the existing Pads before the drop, is still there
    // afterwards.
    bool oldKept;
    bool leftoverAside; // an earlier ".delete.Pads" lies in the drop directory
};

// Combines the export fixture with the parameter, so each answer runs on a freshly built source
// tree and drop directory.
class ExistingTarget : public FolderExport, public ::testing::WithParamInterface<ExistingCase>
{
};

TEST_P(ExistingTarget, TheUserChoosesWhatHappensToIt)
{
    const ExistingCase& c = GetParam();
    write(drop / "Pads/Old.kpz", "old");
    if (c.leftoverAside) write(drop / ".delete.Pads/Older.kpz", "older");
    // With an empty answer the script stays empty, which stands for closing the box without
    // pressing a button.
    if (*c.answer) viewMan.script.push_back(c.answer);
    const auto written = drag(0).getPromisedPath(drop.u16string(), kFolder);
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Folder already exists");
    EXPECT_EQ(viewMan.dialogs[0].message, "At '" + drop.string() + "' Folder 'Pads' already exists");
    EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Replace", "Keep Both", "Stop"}));
    if (!*c.expectedPath)
        EXPECT_FALSE(written);
    else
    {
        ASSERT_TRUE(written);
        EXPECT_EQ(fs::path(*written), drop / c.expectedPath);
        // The file in the sub-folder shows that the tree was written below the chosen name, and
        // not just its top directory.
        EXPECT_TRUE(fs::exists(drop / c.expectedPath / "Sub/Deep.kpz"));
    }
    // After "Replace" the old file must be gone: the new folder takes the place of the old one and
    // isn't merged into it.
    EXPECT_EQ(fs::exists(drop / "Pads/Old.kpz"), c.oldKept);
    EXPECT_EQ(fs::exists(drop / ".delete.Pads/Older.kpz"), c.leftoverAside) << "only the moved-aside copy goes";
    // When ".delete.Pads" is already taken, the old folder may be set aside under a numbered name.
    // That copy must not stay behind either.
    EXPECT_FALSE(fs::exists(drop / ".delete.Pads 2"));
}

// "Stop" and a closed box give the same result: nothing written and the old folder untouched.
// "Replace" runs twice, with and without a leftover, since the leftover must survive the clean-up.
INSTANTIATE_TEST_SUITE_P(Answers, ExistingTarget,
                         ::testing::Values(ExistingCase{"Stop", "", true, false}, ExistingCase{"", "", true, false},
                                           ExistingCase{"Keep Both", "Pads 2", true, false},
                                           ExistingCase{"Replace", "Pads", false, false},
                                           ExistingCase{"Replace", "Pads", false, true}));

TEST_F(FolderExport, AFolderHoldingTheDraggedPresetsCannotBeReplaced)
{
    // Dropped back where its presets lie: the folder there is their source.
    auto* a = static_cast<ListedFolder*>(list.getRoot().addChild(
        std::make_unique<ListedFolder>("a", std::vector<fs::path>{src / "a/Pad.kpz", src / "a/Lead.kpz"})));
    // Mode 0 promises a plain folder named "a", and the drop goes into src, where a directory "a"
    // with the same presets already exists.
    a->addClipboardItems(items, 0);
    viewMan.script.push_back("Keep Both");
    const auto written = items.items().back().getPromisedPath(src.u16string(), kFolder);
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    // "Replace" is not offered here, because removing the old folder would remove the files that
    // are about to be copied.
    EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Keep Both", "Stop"}));
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::path(*written), src / "a 2");
    EXPECT_EQ(read(src / "a 2/Pad.kpz"), "a/Pad.kpz");
    // The source must still be in place after its copy was written to "a 2".
    EXPECT_EQ(read(src / "a/Pad.kpz"), "a/Pad.kpz");
}

TEST_F(FolderExport, AZipPromiseNeverAsksAndPacksLevelByLevel)
{
    // Takes the wanted archive name, so the export has to move on to "Pads 2.zip" and leave this
    // file's content alone.
    write(drop / "Pads.zip", "someone else's");
    const auto written = drag(2).getPromisedPath(drop.u16string(), kFolderPacked);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::path(*written), drop / "Pads 2.zip");
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_EQ(read(drop / "Pads.zip"), "someone else's");

    auto reader = AM_FileArchive::openArchive(drop / "Pads 2.zip");
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->open(drop / "Pads 2.zip", false, AM_FileArchive::keepEverything));
    std::vector<std::string> names;
    // Folders get a trailing slash, so an entry for a folder can't pass for a file of the same
    // name. The names are sorted before the comparison, which therefore says nothing about their
    // order in the archive.
    for (const auto& e : reader->entries())
        names.push_back(e.name.generic_string() + (e.folder ? "/" : ""));
    reader->close();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pads/", "Pads/Lead.kpz", "Pads/Pad 2.kpz", "Pads/Pad.kpz", "Pads/Sub/",
                                               "Pads/Sub/Deep.kpz"}));
}

TEST_F(FolderExport, PackingNumbersEverySameNamedFileAndLogsWhatItCannotAdd)
{
    // Three files called Pad.kpz meet a real "Pad 2.kpz", so the numbering has to step past a name
    // that another file brings along. The four existing files must end up as Pad, Pad 2, Pad 3 and
    // Pad 4.
    folder->files = {src / "a/Pad.kpz", src / "b/Pad.kpz", src / "b/Pad 2.kpz", src / "c/Pad.kpz", src / "gone.kpz"};
    // Created before packing starts; gone.kpz is deliberately never written.
    write(src / "c/Pad.kpz", "c");
    TestLogCapture log;
    // A file that can't be added is logged and skipped, and the archive still counts as a success.
    ASSERT_TRUE(PresetFolder::packToZip(drop / "x.zip", *folder));
    EXPECT_EQ(log.countContaining("ERROR: Could not add file '" + (src / "gone.kpz").string() + "'"), 1);
    auto reader = AM_FileArchive::openArchive(drop / "x.zip");
    ASSERT_TRUE(reader && reader->open(drop / "x.zip", false, AM_FileArchive::keepEverything));
    std::vector<std::string> names;
    // Keeps just the files directly in Pads, which leaves out the sub-folder's Deep.kpz.
    for (const auto& e : reader->entries())
        if (!e.folder && e.name.parent_path() == "Pads") names.push_back(e.name.filename().string());
    reader->close();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pad 2.kpz", "Pad 3.kpz", "Pad 4.kpz", "Pad.kpz"}));

    // The archive from the first call is still there, so the second one returns false and logs one
    // error.
    EXPECT_FALSE(PresetFolder::packToZip(drop / "x.zip", *folder)) << "the writer refuses an existing path";
    EXPECT_EQ(log.countContaining("ERROR: could not create zip archive at '"), 1);
}

// Export names come from banks, authors and search texts of other people's presets: every
// name a drag writes, on disk or in an archive, is a plain name inside the drop directory.
TEST_F(FolderExport, NamesFromOtherPeopleNeverLeaveTheDropDirectory)
{
    // Cleaning turns the first dot into an underscore and the slashes into spaces: "../../x"
    // becomes "_. .. x", and the child ".." becomes "_.". Neither can then act as a step to a
    // parent directory.
    auto bank = std::make_unique<ListedFolder>("../../x", std::vector<fs::path>{src / "a/Pad.kpz"});
    bank->addChild(std::make_unique<ListedFolder>("..", std::vector<fs::path>{src / "c/Deep.kpz"}));
    auto* evil = static_cast<ListedFolder*>(list.getRoot().addChild(std::move(bank)));
    // Two levels below the temporary directory, so an uncleaned "../../x" would land exactly at
    // temp.path / "x", which is checked below.
    const fs::path inner = drop / "inner";
    fs::create_directories(inner);

    // The order of these two calls fixes the indexes used next: the folder promise is item 0, the
    // zip promise item 1. The references are taken once both items are in.
    evil->addClipboardItems(items, 0);
    evil->addClipboardItems(items, 2);
    const AM_Clipboard::Item& tree = items.items()[0];
    const AM_Clipboard::Item& zip = items.items()[1];
    EXPECT_EQ(*tree.userData<std::string>("DropName"), "_. .. x");
    EXPECT_EQ(*zip.userData<std::string>("DropName"), "_. .. x.zip");

    const auto written = tree.getPromisedPath(inner.u16string(), kFolder);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::path(*written), inner / "_. .. x");
    EXPECT_EQ(read(inner / "_. .. x/Pad.kpz"), "a/Pad.kpz");
    EXPECT_EQ(read(inner / "_. .. x/_./Deep.kpz"), "c/Deep.kpz");
    EXPECT_FALSE(fs::exists(temp.path / "x")) << "nothing above the drop directory";

    const auto packed = zip.getPromisedPath(inner.u16string(), kFolderPacked);
    ASSERT_TRUE(packed);
    EXPECT_EQ(fs::path(*packed), inner / "_. .. x.zip");
    auto reader = AM_FileArchive::openArchive(*packed);
    ASSERT_TRUE(reader && reader->open(*packed, false, AM_FileArchive::keepEverything));
    std::vector<std::string> names;
    for (const auto& e : reader->entries())
        names.push_back(e.name.generic_string() + (e.folder ? "/" : ""));
    reader->close();
    std::sort(names.begin(), names.end());
    // The names inside the archive must be cleaned just like those on disk, because whoever
    // unpacks it would otherwise follow the dots.
    EXPECT_EQ(names, (std::vector<std::string>{"_. .. x/", "_. .. x/Pad.kpz", "_. .. x/_./", "_. .. x/_./Deep.kpz"}));
    // Counts the direct entries of the drop directory; a file written one level too high would
    // make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(drop), fs::directory_iterator()), 1) << "only the inner folder";
}

TEST_F(FolderExport, AFileFolderHandsOverItsDirectoryUnlessZipped)
{
    // Built on its own and not added to a list, unlike the fixture's folder, which is why the item
    // has no module type to report.
    PresetMergedFSFolder bass("Bass", (src / "a").u16string(), {(src / "a").u16string()});
    bass.addClipboardItems(items, 0);
    ASSERT_EQ(items.items().size(), 1u);
    // The files already lie together in a real directory, so mode 0 passes that directory's path
    // and nothing needs to be exported.
    EXPECT_EQ(items.items()[0].getPath(kFolder), (src / "a").u16string());
    EXPECT_FALSE(items.items()[0].getText(kShortModuleType)) << "a folder outside a list has no origin";
    items.clear();
    bass.addClipboardItems(items, 2);
    ASSERT_EQ(items.items().size(), 1u);
    EXPECT_EQ(*items.items()[0].userData<std::string>("DropName"), "Bass.zip");
    items.clear();
    // For this folder, mode 3 adds no item at all.
    bass.addClipboardItems(items, 3);
    EXPECT_TRUE(items.items().empty());
}

TEST(FolderRelativePaths, FromTheAncestorsNameDown)
{
    PresetVirtualFolder top("Top");
    PresetFolder* mid = top.addChild(std::make_unique<PresetVirtualFolder>("Mid"));
    PresetFolder* low = mid->addChild(std::make_unique<PresetVirtualFolder>("Low"));
    // The result starts with the ancestor's own name and uses backslashes, so a folder relative to
    // itself gives its name and not an empty string. No list is needed, as the names are gathered
    // through the parents.
    EXPECT_EQ(PresetFolder::relativePath(*low, top), u"Top\\Mid\\Low");
    EXPECT_EQ(PresetFolder::relativePath(*low, *mid), u"Mid\\Low");
    EXPECT_EQ(PresetFolder::relativePath(top, top), u"Top");
}

} // namespace
