// The file tree (order, extensions, empty folders, labels, link loops, paths and menus),
// the wavetable and modal profile selectors (texts, record checks, steps, menus, the large
// library, the engine's read-back), the sample pad (slots, drags, drops, "Clear", paths
// that do not fit) and the test skin that places the four types.

#include "AM_View/Controls/files/AM_FilePad.h"
#include "AM_View/Controls/files/AM_FileTree.h"
#include "AM_View/Controls/files/AM_View_WavetableSelector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/eq/AM_View_EQView.h"
#include "AM_View/SliderTestEngine.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_FileSystemService.h"
#include "support/DrawingViewMan.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// Every layer bit is set, so a control added with this mask is in all layers.
constexpr std::uint32_t kFpAllLayers = 0xFFFFFFFFu;

// Creates the missing parent folders first, so a nested name such as "One/Two/x.wav" is enough.
// The content is the single byte "x" and no real audio, so a test may rely on the file's name and
// presence only.
void fpTouch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Reads the direct children only, in sibling order and unsorted, so comparing the result with a
// list also checks the order the tree gave them.
std::vector<std::string> fpChildNames(const AM_FileTree* node)
{
    std::vector<std::string> names;
    for (const AM_FileTree* c = node->firstChild(); c; c = c->nextSibling())
        names.push_back(c->name);
    return names;
}

// The two spellings are meant exactly: a mixed-case ".Wav" matches neither, and several tests use
// that as their counterexample.
const std::vector<std::string> kFpWavs{".wav", ".WAV"};

// The texts of the popup table's entries, in order.
std::vector<std::string> fpMenuTexts(AM_ViewMan& vm)
{
    std::vector<std::string> texts;
    // Menu entries count from 1 up to and including the count. Entries without a text are skipped,
    // so a position in the returned list need not be the entry's index.
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text) texts.push_back(e->text);
    return texts;
}
// Gives the 1-based index that finishPopupMenu() takes for the first entry with exactly this text,
// or -1 if there is none. Tests check for a value above 0 before they use it with getMenuEntry().
std::int32_t fpMenuIndex(AM_ViewMan& vm, const std::string& text)
{
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text && text == e->text) return i;
    return -1;
}
} // namespace

// --- the file tree ------------------------------------------------------------------------

TEST(FileTree, FilesComeBeforeFoldersInNameOrderAndOnlyFittingFilesAndFullFoldersStay)
{
    TempFolder dir;
    // Three names fit: "b.wav", "A.wav" and "Sub/c.wav". "x.Wav" fails on case, "noext" has no
    // extension, and "EmptyNest" holds a file two levels down that does not fit, so the whole
    // branch has to vanish and not just its innermost folder.
    for (const char* f : {"b.wav", "A.wav", "Sub/c.wav", "x.Wav", "noext", "EmptyNest/Inner/readme.txt"})
        fpTouch(dir.path / f);
    fs::create_directories(dir.path / "Empty");
    AM_FileTree root;
    // Starting at -1 shows a build that leaves the counters unwritten, which a start at 0 could
    // hide.
    std::int32_t folders = -1, files = -1;
    AM_FileTree::build(&root, dir.path, kFpWavs, true, &folders, &files);
    EXPECT_EQ(fpChildNames(&root), (std::vector<std::string>{"A.wav", "b.wav", "Sub"}));
    // Only "Sub" counts; the root itself is not part of the number.
    EXPECT_EQ(folders, 1) << "empty folders are neither kept nor counted";
    EXPECT_EQ(files, 3);
    // The root shows a fixed label while its name field keeps the full path on disk. The other
    // nodes hold just their own name there.
    EXPECT_STREQ(root.getName(), "Top");
    EXPECT_EQ(root.name, dir.path.string());
    // Two steps along the siblings: "A.wav", then "b.wav", then "Sub".
    AM_FileTree* sub = root.firstChild()->nextSibling()->nextSibling();
    EXPECT_TRUE(sub->folder);
    AM_FileTree* c = sub->firstChild();
    EXPECT_EQ(c->getRelativePath(), fs::path("Sub/c.wav"));
    EXPECT_EQ(c->getFullPath(), dir.path / "Sub" / "c.wav");
    EXPECT_EQ(root.firstChild()->getRelativePath(), fs::path("A.wav"));
    // Relative paths leave the root out, so the root's own is empty and "Sub/c.wav" starts with
    // the first folder below it.
    EXPECT_TRUE(root.getRelativePath().empty());
    EXPECT_EQ(root.findByPath(dir.path / "Sub" / "c.wav"), c);
    // The file exists on disk but was filtered out, so the search goes by the tree's nodes and not
    // by the file system.
    EXPECT_EQ(root.findByPath(dir.path / "x.Wav"), nullptr);
}

TEST(FileTree, ALinkBackToAParentEndsAndAnUnlistableFolderIsSkipped)
{
    TempFolder dir;
    fpTouch(dir.path / "a.wav");
    fpTouch(dir.path / "Sub" / "c.wav");
    // The link in "Sub" points at the root being scanned. Followed without a check, it would lead
    // to Sub/back/Sub/back and so on.
    fs::create_directory_symlink(dir.path, dir.path / "Sub" / "back");
    TestLogCapture log;
    AM_FileTree root;
    std::int32_t folders = 0, files = 0;
    AM_FileTree::build(&root, dir.path, kFpWavs, true, &folders, &files);
    EXPECT_EQ(files, 2);
    // Only "Sub" is counted; the link adds neither a folder nor a second copy of the two files.
    EXPECT_EQ(folders, 1);
    EXPECT_EQ(fpChildNames(root.firstChild()->nextSibling()), (std::vector<std::string>{"c.wav"}));
    EXPECT_EQ(TestLogCapture::countContaining("leads back to a parent folder"), 1);
    if (geteuid() == 0) return; // the superuser lists any folder
    fpTouch(dir.path / "Locked" / "d.wav");
    // Without any permission the folder can be named but not listed, so the build meets an error
    // in the middle of its walk.
    fs::permissions(dir.path / "Locked", fs::perms::none);
    AM_FileTree again;
    AM_FileTree::build(&again, dir.path, kFpWavs, true, &folders, &files);
    // The permissions come back before the checks, so the temporary folder can be read and removed
    // again whatever the checks say.
    fs::permissions(dir.path / "Locked", fs::perms::owner_all);
    // "d.wav" stays unseen and the other two files are still found. The counter held 2 from the
    // first build, so this also shows that a build sets the count and does not add to it, which
    // would give 4.
    EXPECT_EQ(files, 2);
    EXPECT_EQ(TestLogCapture::countContaining("cannot be listed"), 1);
}

TEST(FileTree, NamesCollateInFormDAndUndecodableNamesCompareEqual)
{
    EXPECT_TRUE(AM_FileTree::collateLess("A", "B"));
    EXPECT_FALSE(AM_FileTree::collateLess("B", "A"));
    // A precomposed and a decomposed "é" are the same text in form D.
    EXPECT_FALSE(AM_FileTree::collateLess("\xC3\xA9", "e\xCC\x81"));
    // Neither order is "less", which is how a comparison says that two names are equal.
    EXPECT_FALSE(AM_FileTree::collateLess("e\xCC\x81", "\xC3\xA9"));
    // The byte FF occurs in no valid UTF-8 text. Such a name equals both "A" and "B" although "A"
    // sorts before "B", so equality does not carry over from one pair to the next. std::sort
    // requires that it does, so this comparison alone is not a fit order for it once such names
    // are present.
    EXPECT_FALSE(AM_FileTree::collateLess("\xFF", "A"));
    EXPECT_FALSE(AM_FileTree::collateLess("A", "\xFF"));
}

// Names that do not decode compare equal to every other name: a folder full of them and of
// ordinary names still sorts inside its bounds and keeps every file.
TEST(FileTree, AFolderOfUndecodableNamesSortsWithoutLosingAFile)
{
    TempFolder dir;
    // The numbers run down from 97 to 38, and each third name, 20 of the 60, gets the undecodable
    // byte in front.
    for (int i = 0; i < 60; ++i)
        fpTouch(dir.path /
                ((i % 3 == 0 ? std::string("\xFF") : std::string()) + std::to_string(97 - i) + ".wav"));
    AM_FileTree root;
    std::int32_t files = 0;
    AM_FileTree::build(&root, dir.path, kFpWavs, true, nullptr, &files);
    EXPECT_EQ(files, 60);
    EXPECT_EQ(fpChildNames(&root).size(), 60u);
    // Sorting the copy by plain bytes puts equal names side by side, where std::unique would find
    // them. With the count of 60 this shows that no file was lost and another one doubled in its
    // place.
    std::vector<std::string> names = fpChildNames(&root);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "each file once";
}

TEST(FileTree, BranchingNodesMenusAndPairWalks)
{
    TempFolder dir;
    // "One" has a single child and "Two" has two, so the walk down from "One" has to pass one
    // level before it reaches a node that branches.
    fpTouch(dir.path / "One" / "Two" / "Glass.osmodal");
    fpTouch(dir.path / "One" / "Two" / "Wood.osmodal");
    AM_FileTree root;
    AM_FileTree::build(&root, dir.path, {".osmodal"}, true);
    AM_FileTree* branching = root.firstChild()->firstBranchingNode();
    EXPECT_EQ(branching->name, "Two");

    SliderTestInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    vm.clearSetup();
    // Both passes build the same menu, once with and once without the extension in the texts. The
    // menu is cleared at the end of each pass so the counts start afresh.
    for (const bool strip : {true, false})
    {
        vm.beginPopupMenu(nullptr, {0, 0}, 0);
        AM_FileTree::addToMenu(root.firstChild(), 0, vm, branching->firstChild(), true, strip);
        const std::int32_t glass = fpMenuIndex(vm, strip ? "Glass" : "Glass.osmodal");
        ASSERT_GT(glass, 0) << strip;
        const AM_MenuEntry* e = vm.getMenuEntry(glass);
        // The entry carries the node's address, which is how a choice leads back to the file. The
        // tree therefore has to live as long as the menu does.
        EXPECT_EQ(e->value, branching->firstChild());
        // The flag marks entries whose text is not simply the node's name: it is set for "Glass"
        // and not for "Glass.osmodal".
        EXPECT_EQ((e->flags & AM_FileTree::kOwnText) != 0, strip);
        EXPECT_NE(e->flags & AM_FileTree::kChecked, 0u);
        EXPECT_EQ(vm.getSubMenuCount(), 2) << "One and Two";
        vm.clearMenu();
    }
    // Folders alone, flat, the current file's folder ticked.
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    // The folders become entries 1 and 2 on one level. Only "Two", which directly holds the
    // current file, is ticked, and its parent "One" is not.
    AM_FileTree::addFoldersToMenu(root.firstChild(), vm, branching->firstChild());
    EXPECT_EQ(fpMenuTexts(vm), (std::vector<std::string>{"One", "Two"}));
    EXPECT_NE(vm.getMenuEntry(2)->flags & AM_FileTree::kChecked, 0u);
    EXPECT_EQ(vm.getMenuEntry(1)->flags & AM_FileTree::kChecked, 0u);
    vm.clearMenu();

    AM_FileTree copy;
    AM_FileTree::build(&copy, dir.path, {".osmodal"}, true);
    std::vector<std::string> pairs;
    // Both trees come from the same unchanged folder, so they have the same shape and each pair
    // must carry the same name. The callback gets the base type, and the casts hold because both
    // trees consist of AM_FileTree nodes.
    forEachTreePair(&root, &copy,
                    [&](AM_Tree* a, AM_Tree* b)
                    {
                        auto* fa = static_cast<AM_FileTree*>(a);
                        auto* fb = static_cast<AM_FileTree*>(b);
                        EXPECT_EQ(fa->name, fb->name);
                        // The root's name is the temporary folder's path, which differs from run
                        // to run, so a fixed word stands in for the one node without a parent.
                        pairs.push_back(fa->getParent() ? fa->name : "Top");
                    });
    // A parent comes before its children. With a single chain above the two files, depth-first and
    // breadth-first walks give this same list.
    EXPECT_EQ(pairs, (std::vector<std::string>{"Top", "One", "Two", "Glass.osmodal", "Wood.osmodal"}));
}

// --- the wavetable selector ---------------------------------------------------------------

namespace
{
// The finder is installed as a plain function pointer and can carry no state, so the folder of the
// running test reaches it through this static. An empty path means that no test folder is set.
fs::path& fpDataRoot()
{
    static fs::path root;
    return root;
}
// Answers by the type number alone and ignores the other arguments. An unknown type or an unset
// root gives no folder.
std::optional<fs::path> fpFinder(std::int32_t type, std::int32_t, std::string_view, std::string_view,
                                 std::string_view, std::int32_t)
{
    const char* name = type == 15   ? "Wavetables"
                       : type == 16 ? "Modal Profiles"
                       : type == 27 ? "Samples"
                                    : nullptr;
    if (!name || fpDataRoot().empty()) return std::nullopt;
    // The folder is made before it is returned, so a caller gets an existing folder even if the
    // test has put no file there.
    fs::create_directories(fpDataRoot() / name);
    return fpDataRoot() / name;
}

// A selector wired to a test engine and a temporary library. The members are built in this order
// and destroyed in reverse, so the view manager goes before the engine interface it points to. The
// selector is handed to the skin root, and the rig does not delete it.
struct WtSelectorRig
{
    TempFolder data;
    AM_DirectoryFinder previous = nullptr;
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_WavetableSelector* selector = nullptr;

    explicit WtSelectorRig(const std::vector<std::string>& files = {"Basic/Saw.wav", "Basic/Sine.wav",
                                                                    "Pads/Air.wav"},
                           std::int32_t mode = 0)
    {
        // The root is set before the finder that reads it is installed, and both are in place
        // before the selector is created.
        fpDataRoot() = data.path;
        previous = setDirectoryFinder(&fpFinder);
        for (const std::string& f : files)
            fpTouch(data.path / (mode == 0 ? "Wavetables" : "Modal Profiles") / f);
        // The file trees are shared between selectors. Without this release a selector could show
        // the library of an earlier test.
        AM_View_WavetableSelector::releaseSharedTrees();
        vm.clearSetup();
        selector = new AM_View_WavetableSelector(&vm, {10, 10, 120, 30}, mode);
        vm.getSkinRoot()->addChildControl(selector, kFpAllLayers, false);
        selector->setEditMode(false);
        selector->setVisibleInLayers(true, kFpAllLayers, false);
        const char* module = mode == 0 ? "WTSEL" : "MODAL";
        // Port 0 carries the file record and port 1 the loading progress; receive() and the
        // progress test rely on these numbers.
        EXPECT_TRUE(selector->connectParameterPort(0, vi.parameter(module, "File")));
        EXPECT_TRUE(selector->connectParameterPort(1, vi.parameter(module, "Status")));
    }
    // This body runs while the members still exist: first the trees of this library go, then the
    // finder that was there before comes back, then the root is emptied.
    ~WtSelectorRig()
    {
        AM_View_WavetableSelector::releaseSharedTrees();
        setDirectoryFinder(previous);
        fpDataRoot().clear();
    }
    // Follows the selector's present mode, so the answer changes if a record switches the mode
    // during a test.
    fs::path root() const { return data.path / (selector->mode == 0 ? "Wavetables" : "Modal Profiles"); }
    // Reads back what the engine last got for the module's file parameter. A block shorter than a
    // record gives an all-zero record, whose tag does not match, and copying the bytes avoids any
    // question of alignment.
    AM_WaveFileRecord sent(const char* module = "WTSEL")
    {
        AM_WaveFileRecord r{};
        const std::vector<std::uint8_t>& block = vi.blocks[vi.position(module, "File")];
        if (block.size() >= sizeof r) std::memcpy(&r, block.data(), sizeof r);
        return r;
    }
    static AM_WaveFileRecord make(const std::string& path, std::int32_t state, std::int32_t source = 2)
    {
        AM_WaveFileRecord r{};
        // snprintf cuts a path that is too long and still ends it with a zero, so a path field
        // without an end has to be made by hand, as the record check test does.
        std::snprintf(r.path, sizeof r.path, "%s", path.c_str());
        r.tag = AM_WaveFileRecord::kTag;
        r.state = state;
        r.sourceKind = source;
        return r;
    }
    // Delivers the record the way the engine would, as a block on port 0.
    void receive(const AM_WaveFileRecord& r) { selector->setParameterValue(0, &r); }
    void step(std::int32_t port) { selector->listenerValueChanged(port, 1); }
};
} // namespace

TEST(WavetableSelector, TheRecordsStatesAndSourcesGiveTheTwoLines)
{
    WtSelectorRig rig;
    AM_View_WavetableSelector& s = *rig.selector;
    // State 4 gives the prompt and state 3 a formula. In state 0 the source number picks the upper
    // line: 6, 0 and 3 have fixed texts, while 2 shows the file's folder, or "<empty>" when the
    // file is not in the library. The lower line still takes its name from the path.
    const struct
    {
        AM_WaveFileRecord record;
        const char* upper;
        const char* name;
    } cases[] = {
        {WtSelectorRig::make("", 4, 0), "Click here to", "Browse Wavetables"},
        {WtSelectorRig::make("sin(x)*0.5+cos(2*x)*0.25+0.125", 3), "<formula>", "sin(x)*0.5+cos(2*x)*..."},
        {WtSelectorRig::make("Basic/Saw.wav", 0, 6), "Embedded in Preset", "Saw"},
        {WtSelectorRig::make("Basic/Saw.wav", 0, 0), "File Not Found", "Saw"},
        {WtSelectorRig::make("Basic/Saw.wav", 0, 3), "Preset Directory", "Saw"},
        {WtSelectorRig::make("Basic/Saw.wav", 0, 2), "Basic", "Saw"},
        {WtSelectorRig::make("Basic/Gone.wav", 0, 2), "<empty>", "Gone"},
    };
    for (const auto& c : cases)
    {
        rig.receive(c.record);
        // The texts are brought up to date here before they are read.
        s.updateDisplayTexts();
        EXPECT_EQ(s.upperText, c.upper) << c.record.path;
        EXPECT_EQ(s.nameText, c.name) << c.record.path;
    }
    // The formula has 30 characters, and the table expects its first 20, up to and including the
    // second "*" after "cos(2*x)", followed by three dots.
    EXPECT_EQ(std::string("sin(x)*0.5+cos(2*x)*0.25+0.125").size(), 30u);
    // In state 4 the menu has no "Unload Current"; with a file it has.
    rig.receive(WtSelectorRig::make("", 4, 0));
    s.playMouseDown({20, 30}, 0);
    std::vector<std::string> texts = fpMenuTexts(rig.vm);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Unload Current"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Refresh Wavetables"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Show in Explorer"), 1);
    // Entries count from 1, so 0 closes the menu without a choice.
    rig.vm.finishPopupMenu(0);
    rig.receive(WtSelectorRig::make("Basic/Saw.wav", 0));
    s.playMouseDown({20, 30}, 0);
    texts = fpMenuTexts(rig.vm);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Unload Current"), 1);
    // The tree's root has two folders: a sub-menu each, the current file ticked.
    EXPECT_EQ(rig.vm.getSubMenuCount(), 2);
    const std::int32_t saw = fpMenuIndex(rig.vm, "Saw.wav");
    ASSERT_GT(saw, 0);
    EXPECT_NE(rig.vm.getMenuEntry(saw)->flags & AM_FileTree::kChecked, 0u);
    // Choosing "Unload Current" sends an empty record in state 4.
    rig.vm.finishPopupMenu(fpMenuIndex(rig.vm, "Unload Current"));
    // The record that unloads a file still needs the tag, since a selector ignores a record
    // without it.
    EXPECT_EQ(rig.sent().state, 4);
    EXPECT_EQ(rig.sent().tag, AM_WaveFileRecord::kTag);
    EXPECT_EQ(s.record.state, 4) << "the engine's echo";
    s.updateDisplayTexts();
    EXPECT_EQ(s.nameText, "Browse Wavetables");
}

namespace
{
// Stands in for the desktop: it notes what would be opened and starts nothing. The other calls
// simply report success, and each path counts as being on the same volume.
class FpDesktop : public AM_FileSystemService
{
public:
    int rename(const fs::path&, const fs::path&) override { return 0; }
    int moveToTrash(const fs::path&) override { return 0; }
    int openWithDesktop(const fs::path& path) override
    {
        opened.push_back(path);
        return 0;
    }
    std::optional<std::uint64_t> volumeOf(const fs::path&, std::error_code&) override { return 1; }
    std::vector<fs::path> opened;
};
} // namespace

// "Show in Explorer" shows the current file's folder in the file manager; without a current
// file nothing opens.
TEST(WavetableSelector, ShowInExplorerRevealsTheCurrentFilesFolder)
{
    WtSelectorRig rig;
    FpDesktop desktop;
    AM_FileSystemService* before = setFileSystemService(&desktop);
    rig.receive(WtSelectorRig::make("Basic/Saw.wav", 0));
    rig.selector->playMouseDown({20, 30}, 0);
    rig.vm.finishPopupMenu(fpMenuIndex(rig.vm, "Show in Explorer"));
    ASSERT_EQ(desktop.opened.size(), 1u);
    // For root/Basic/Saw.wav the path handed over is the root, two levels above the file, so that
    // "Basic" is visible in the window.
    EXPECT_EQ(desktop.opened[0], rig.root()) << "the folder holding Basic";
    // Only the path is emptied and the record stays as it was, so it is the path that decides
    // whether something opens.
    rig.selector->currentPath.clear();
    rig.selector->playMouseDown({20, 30}, 0);
    rig.vm.finishPopupMenu(fpMenuIndex(rig.vm, "Show in Explorer"));
    EXPECT_EQ(desktop.opened.size(), 1u);
    // The service is a plain pointer to a local object, so the earlier one has to be back before
    // this function ends.
    setFileSystemService(before);
}

TEST(WavetableSelector, OnlyAWholeRecordWithTheTagAndAPathThatFitsIsTaken)
{
    WtSelectorRig rig;
    AM_View_WavetableSelector& s = *rig.selector;
    rig.receive(WtSelectorRig::make("Basic/Saw.wav", 0));
    // The record holds a path relative to the library, and the selector turns it into a full path.
    EXPECT_EQ(s.currentPath, (rig.root() / "Basic/Saw.wav").string());
    // Without the tag.
    AM_WaveFileRecord untagged = WtSelectorRig::make("Pads/Air.wav", 0);
    untagged.tag = 0x12345678;
    rig.receive(untagged);
    EXPECT_EQ(std::string(s.record.path), "Basic/Saw.wav");
    // A block of 600 bytes on a parameter of that size is no record.
    ASSERT_TRUE(s.connectParameterPort(0, rig.vi.parameter("WTSEL", "Short")));
    std::vector<std::uint8_t> shortBlock(600, 0);
    const AM_WaveFileRecord air = WtSelectorRig::make("Pads/Air.wav", 0);
    // Copies the start of an otherwise valid record, so the block is refused for its size and not
    // for its path.
    std::memcpy(shortBlock.data(), &air, 600);
    // Only a pointer is passed, so the size has to come from the connected parameter. That is why
    // the port was moved to "Short" for this step.
    s.setParameterValue(0, shortBlock.data());
    EXPECT_EQ(std::string(s.record.path), "Basic/Saw.wav");
    // Back to the full-size parameter, or the next record would be refused for its size and its
    // path would not be tested.
    ASSERT_TRUE(s.connectParameterPort(0, rig.vi.parameter("WTSEL", "File")));
    // A path field without its end.
    AM_WaveFileRecord endless = WtSelectorRig::make("", 0);
    // Fills the field to its last byte with no closing zero. Reading it as a C string would run on
    // into whatever follows.
    std::memset(endless.path, 'a', sizeof endless.path);
    rig.receive(endless);
    EXPECT_EQ(std::string(s.record.path), "Basic/Saw.wav");
    // A chosen path of 600 bytes is refused, not cut to name another file.
    TestLogCapture log;
    const std::int32_t before = rig.vi.sent;
    // 596 letters and the 4 of ".wav" make 600 bytes.
    s.selectFile(fs::path(std::string(596, 'p') + ".wav"));
    EXPECT_EQ(rig.vi.sent, before);
    EXPECT_EQ(TestLogCapture::countContaining("does not fit"), 1);
    // Extensions of the mode exactly.
    s.selectFile("Basic/Saw.Wav");
    EXPECT_EQ(rig.vi.sent, before);
    s.selectFile("Pads/Air.wav");
    EXPECT_EQ(std::string(rig.sent().path), "Pads/Air.wav");
    // A wavetable chosen here goes out with source 2; the profile test expects 7 for a modal file.
    EXPECT_EQ(rig.sent().sourceKind, 2);
}

TEST(WavetableSelector, StepsWrapAndFolderStepsLandInTheNeighbouringFolder)
{
    WtSelectorRig rig;
    AM_View_WavetableSelector& s = *rig.selector;
    // No current file: previous goes to the last file.
    rig.step(AM_View_WavetableSelector::kPrevTable);
    EXPECT_EQ(std::string(rig.sent().path), "Pads/Air.wav");
    // Next on the last file wraps to the first.
    rig.step(AM_View_WavetableSelector::kNextTable);
    EXPECT_EQ(std::string(rig.sent().path), "Basic/Saw.wav");
    rig.step(AM_View_WavetableSelector::kNextTable);
    EXPECT_EQ(std::string(rig.sent().path), "Basic/Sine.wav");
    // The library in order is Basic/Saw, Basic/Sine, Pads/Air. The file steps walk this list as a
    // ring, while a folder step leaves "Basic" at once, wherever in it the current file is.
    rig.step(AM_View_WavetableSelector::kNextFolder);
    EXPECT_EQ(std::string(rig.sent().path), "Pads/Air.wav");
    rig.step(AM_View_WavetableSelector::kPrevFolder);
    EXPECT_EQ(std::string(rig.sent().path), "Basic/Sine.wav") << "the last file of the folder before";
    EXPECT_EQ(s.currentPath, (rig.root() / "Basic/Sine.wav").string());
    // Closes the open change so that it shows up as a step. The check asks for at least one step
    // and does not fix how the changes are grouped.
    rig.vm.commitUndo();
    EXPECT_GE(rig.vm.getUndoHistory().stepCount(), 1);
}

TEST(WavetableSelector, AtProgressOneTheEnginesRecordIsReadBack)
{
    WtSelectorRig rig;
    AM_View_WavetableSelector& s = *rig.selector;
    const AM_WaveFileRecord loaded = WtSelectorRig::make("Pads/Air.wav", 0);
    std::vector<std::uint8_t>& block = rig.vi.blocks[rig.vi.position("WTSEL", "File")];
    // The block is written straight into the engine's store without telling the selector, so only
    // the progress value can lead it to the new record.
    block.assign(reinterpret_cast<const std::uint8_t*>(&loaded),
                 reinterpret_cast<const std::uint8_t*>(&loaded) + sizeof loaded);
    rig.vi.set("WTSEL", "Status", 0.5f);
    s.timerTick();
    // At 0.5 the load is still running, so the record already in the store must not be taken yet.
    EXPECT_TRUE(s.currentPath.empty());
    rig.vi.set("WTSEL", "Status", 1.0f);
    s.timerTick();
    EXPECT_EQ(s.currentPath, (rig.root() / "Pads/Air.wav").string());
    EXPECT_FLOAT_EQ(s.lastProgress, 1.0f);
}

TEST(WavetableSelector, AModalRecordSwitchesTheModeAndProfilesShowWithoutExtension)
{
    WtSelectorRig rig({"Glass.osmodal", "Wood.csv", "Metal.CSV", "Skip.Csv"}, 1);
    AM_View_WavetableSelector& s = *rig.selector;
    EXPECT_STREQ(s.getTypeName()->typeName, "Modal Profile Selector");
    s.playMouseDown({20, 30}, 0);
    std::vector<std::string> texts = fpMenuTexts(rig.vm);
    // The files lie directly in the library, so they appear without sub-menus and in name order.
    // "Skip.Csv" is missing because of its mixed case, and "Unload Current" because no file has
    // been loaded.
    EXPECT_EQ(texts, (std::vector<std::string>{"Glass", "Metal", "Wood", "-", "Refresh Modal Profiles",
                                               "Show in Explorer"}));
    rig.vm.finishPopupMenu(fpMenuIndex(rig.vm, "Glass"));
    // The menu hides the extension, but the record keeps it.
    EXPECT_EQ(std::string(rig.sent("MODAL").path), "Glass.osmodal");
    EXPECT_EQ(rig.sent("MODAL").sourceKind, 7);
    // A wavetable selector that hears a state-5 record becomes a profile selector.
    WtSelectorRig wavetables;
    // This second rig has its own library and starts in mode 0, so the mode it ends with can only
    // come from the record.
    wavetables.receive(WtSelectorRig::make("Glass.osmodal", 5, 7));
    EXPECT_EQ(wavetables.selector->mode, 1);
}

TEST(WavetableSelector, MoreThan120FoldersSwitchEverySelectorToTheTwoPartMenu)
{
    std::vector<std::string> files;
    // 121 folders are one more than the limit. The numbers run from 1000 to 1120, all of four
    // digits, so name order and number order agree.
    for (int f = 0; f < 121; ++f)
        files.push_back("F" + std::to_string(1000 + f) + "/t.wav");
    WtSelectorRig rig(files);
    AM_View_WavetableSelector& s = *rig.selector;
    // A second selector that never builds a tree itself shows that the switch reaches selectors
    // other than the one that found the large library.
    auto* other = new AM_View_WavetableSelector(&rig.vm, {10, 50, 120, 30}, 0);
    rig.vm.getSkinRoot()->addChildControl(other, kFpAllLayers, false);
    other->setEditMode(false);
    EXPECT_TRUE(other->connectParameterPort(0, rig.vi.parameter("WTSEL", "File")));
    EXPECT_FALSE(AM_View_WavetableSelector::isLargeLibrary());
    s.buildFileTree(false);
    EXPECT_TRUE(AM_View_WavetableSelector::isLargeLibrary());
    // The upper half lists the folders flat; a folder chosen there is browsed.
    other->playMouseDown({20, 55}, 0);
    // The control spans 50 to 80 in height with its middle at 65, so a click at 55 falls in the
    // upper half and one at 70 in the lower.
    EXPECT_EQ(rig.vm.getSubMenuCount(), 0);
    EXPECT_EQ(fpMenuTexts(rig.vm).front(), "Top");
    const std::int32_t folder = fpMenuIndex(rig.vm, "F1100");
    ASSERT_GT(folder, 0);
    rig.vm.finishPopupMenu(folder);
    EXPECT_TRUE(other->browsingFolder);
    // The lower half lists that folder's files.
    other->playMouseDown({20, 70}, 0);
    EXPECT_EQ(fpMenuTexts(rig.vm).front(), "t.wav");
    // "t.wav" is the first entry, and entries count from 1.
    rig.vm.finishPopupMenu(1);
    EXPECT_EQ(std::string(rig.sent().path), "F1100/t.wav");
    // Choosing a file ends the browsing.
    EXPECT_FALSE(other->browsingFolder);
}

namespace
{
// Six units a character: a lead byte or a byte that starts no character counts, a
// continuation byte after a lead byte does not.
class CountingContext : public AM_Context
{
public:
    // A fixed width for each character makes the expected cuts independent of the installed fonts.
    float measureTextWidth(const std::string& text) override
    {
        float width = 0.0f;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            // Plain char may be signed; the conversion keeps the bit tests on values from 0 to
            // 255.
            const auto b = static_cast<unsigned char>(text[i]);
            // For "\xC3\xA9" the second byte follows one with its high bit set and is not counted,
            // giving 6 units. In "AB\x80\x80\x80\x80" the first 80 follows the plain letter B and
            // is counted, the other three are not, giving 18.
            const bool continuation =
                (b & 0xC0u) == 0x80u && i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0x80u) != 0;
            if (!continuation) width += 6.0f;
        }
        return width;
    }
};
} // namespace

TEST(WavetableSelector, FitTextCutsWholeCharactersStopsAtEmptyAndStepsOverBadBytes)
{
    CountingContext context;
    context.resize(200, 40);
    const std::string wide = "W\xC3\xA9W\xC3\xA9W\xC3\xA9W\xC3\xA9";
    const float full = context.measureTextWidth(wide);
    ASSERT_GT(full, 0.0f);
    // The text has 8 characters and measures 48, so 28.8 units are left. Four characters take 24
    // and a fifth would make 30. A cut by bytes could leave half of an "é" at the end.
    const std::string cut = AM_View_WavetableSelector::fitText(context, wide, full * 0.6f);
    EXPECT_EQ(cut, "W\xC3\xA9W\xC3\xA9");
    // Even an empty text is wider than -5, so the cutting has to stop when nothing is left and not
    // only when the text fits.
    EXPECT_EQ(AM_View_WavetableSelector::fitText(context, wide, -5.0f), "");
    EXPECT_EQ(AM_View_WavetableSelector::fitText(context, "ab\xFF\xFF", 0.0f), "");
    // A stray continuation byte goes as one character, the text before it stays whole.
    const std::string bad = "AB\x80\x80\x80\x80";
    // The room is 12.01 and the whole text needs 18. Going back over the stray bytes must end at
    // the plain letter B, or "AB" would be cut too. The extra 0.01 keeps the result from hanging
    // on two equal floats.
    const std::string kept =
        AM_View_WavetableSelector::fitText(context, bad, context.measureTextWidth("AB") + 0.01f);
    EXPECT_EQ(kept, "AB");
}

// --- the sample pad -------------------------------------------------------------------------

namespace
{
// Keeps the clipboard in memory, so tests neither read nor change the desktop's. With no items
// set, paste() gives nothing.
class FpClipboard : public AM_ViewClipboard
{
public:
    std::optional<AM_Clipboard::Items> paste() override { return items; }
    void copy(AM_Clipboard::Items i) override { items = std::move(i); }
    std::optional<AM_Clipboard::Items> items;
};

// Makes one item with one path entry for each file. A different key gives a drag that does not
// count as WAV, whatever the file is called.
AM_Clipboard::Items fpWavItems(const std::vector<std::string>& paths, std::int32_t key = kWav_Audio)
{
    AM_Clipboard::Items items;
    for (const std::string& p : paths)
    {
        AM_Clipboard::Item item;
        AM_Clipboard::Entry entry;
        entry.kind = AM_Clipboard::kPathEntry;
        entry.formatKey = key;
        // The entry stores wide text, so the UTF-8 path is converted first.
        entry.value = AM_STD::utf8ToWide(p);
        item.addEntry(entry);
        items.add(std::move(item));
    }
    return items;
}

struct FilePadRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    FpClipboard clipboard;
    AM_FilePad* pad = nullptr;
    // Connects only the first ports when asked to, so a test can fill the pad with few files.
    // Ports count from 0 and the parameters from 1: port 0 is "Path1".
    explicit FilePadRig(std::int32_t connected = 8)
    {
        vm.clearSetup();
        vm.setClipboard(&clipboard);
        pad = new AM_FilePad(&vm, {0, 0, 64, 64});
        vm.getSkinRoot()->addChildControl(pad, kFpAllLayers, false);
        pad->setEditMode(false);
        for (std::int32_t p = 0; p < connected; ++p)
            EXPECT_TRUE(
                pad->connectParameterPort(p, vi.parameter("SMPL", ("Path" + std::to_string(p + 1)).c_str())));
    }
    // The clipboard was declared after the view manager and is destroyed before it, so the manager
    // must let go of the pointer here, while both still exist.
    ~FilePadRig() { vm.setClipboard(nullptr); }
    // Takes the number in the parameter's name, from 1, and not the port. Looking it up with
    // find() leaves the store unchanged, and a parameter that never got a block reads as empty.
    std::string text(std::int32_t port)
    {
        const auto it = vi.blocks.find(vi.position("SMPL", ("Path" + std::to_string(port)).c_str()));
        return it == vi.blocks.end() ? std::string()
                                     : std::string(reinterpret_cast<const char*>(it->second.data()));
    }
    // The pixel at the centre, 0xAARRGGBB.
    std::uint32_t colour()
    {
        // A new picture each time, so the pixel shows only what this draw() painted.
        AM_Context context;
        context.resize(64, 64);
        pad->draw(context);
        return context.getPixel(32, 32);
    }
};
} // namespace

TEST(FilePad, ADropGoesToTheFirstFreeSlotThenReplacesTheLastConnected)
{
    // With three ports the pad is full after three files, which the replacing case needs.
    FilePadRig rig(3);
    AM_DragDrop::RoutedDrop drop;
    drop.session.items = fpWavItems({"/s/one.wav", "/s/two.wav"});
    rig.pad->dropHere(drop);
    EXPECT_EQ(rig.text(1), "/s/one.wav");
    EXPECT_EQ(rig.text(2), "/s/two.wav") << "two files fill two slots in the drag's order";
    drop.session.items = fpWavItems({"/s/three.wav"});
    rig.pad->dropHere(drop);
    EXPECT_EQ(rig.text(3), "/s/three.wav");
    drop.session.items = fpWavItems({"/s/four.wav"});
    rig.pad->dropHere(drop);
    EXPECT_EQ(rig.text(3), "/s/four.wav") << "all full: the last connected port";
    EXPECT_EQ(rig.text(1), "/s/one.wav");
    // Nothing of WAV: no drop.
    TestLogCapture log;
    drop.session.items = fpWavItems({"/s/p.sarvo"}, 3);
    EXPECT_FALSE(rig.pad->drop(drop.session));
    EXPECT_EQ(TestLogCapture::countEqual("No Wav files in clipboard..."), 1);
}

TEST(FilePad, ADragShowsGreenForWavRedOtherwiseAndThePathsLengthSetsTheRestColour)
{
    FilePadRig rig;
    // At rest and with no path the pad is black.
    EXPECT_EQ(rig.colour(), 0xff000000u);
    AM_DragDrop::RoutedDrop drop;
    drop.session.items = fpWavItems({"/s/preset.sarvo"}, 1);
    rig.pad->dropOver(drop);
    EXPECT_EQ(drop.answer.text, "Not Allowed");
    EXPECT_EQ(drop.answer.effect, 0u);
    EXPECT_EQ(rig.colour(), 0xffff0000u);
    drop.session.items = fpWavItems({"/s/a.wav"});
    drop.session.allowedEffects = AM_DragDrop::kUnpack | AM_DragDrop::kCopy;
    rig.pad->dropOver(drop);
    EXPECT_EQ(drop.answer.text, "Load Sample");
    EXPECT_EQ(drop.answer.effect, 1u);
    EXPECT_EQ(rig.colour(), 0xff00ff00u);
    // Leaving ends the drag's colour. No file was taken, so the pad is black again.
    rig.pad->dropLeave(drop);
    EXPECT_EQ(rig.colour(), 0xff000000u);
    rig.pad->takePath("/s/abc.wav"); // 10 characters
    // The colour follows the length of the path: 10 characters give grey and 9 give black, so the
    // limit lies between them.
    EXPECT_EQ(rig.colour(), 0xffb3b3b3u);
    rig.pad->takePath("/s/ab.wav"); // 9
    EXPECT_EQ(rig.colour(), 0xff000000u);
}

TEST(FilePad, ClearEmptiesAllEightPortsAndAPathThatDoesNotFitIsRefused)
{
    FilePadRig rig;
    rig.pad->takePath("/s/a.wav");
    rig.pad->takePath("/s/b.wav");
    EXPECT_EQ(rig.text(2), "/s/b.wav");
    AM_Menu::Menu menu(&rig.vm);
    rig.pad->fillMenu(menu);
    std::vector<std::string> texts;
    // The menu may hold other kinds of items; the cast leaves out whatever is not an action.
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get())) texts.push_back(a->getText());
    EXPECT_EQ(texts, (std::vector<std::string>{"Clear", "Pick File"})) << "no WAV on the clipboard";
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()); a && a->getText() == "Clear")
            a->dispatch(a->getId());
    // Only two ports had been filled, but all eight must read as empty, and the pad's own copy of
    // the path goes as well.
    for (std::int32_t p = 1; p <= 8; ++p)
        EXPECT_EQ(rig.text(p), "") << p;
    EXPECT_TRUE(rig.pad->path.empty());

    TestLogCapture log;
    const std::int32_t before = rig.vi.sent;
    // One slash, 595 letters and the 4 of ".wav" make 600 characters. A refusal returns false and
    // sends nothing.
    EXPECT_FALSE(rig.pad->takePath("/" + std::string(595, 'x') + ".wav"));
    EXPECT_EQ(rig.vi.sent, before);
    EXPECT_EQ(TestLogCapture::countContaining("does not fit"), 1);
    // The clipboard's WAV files are pasted into free slots.
    rig.clipboard.items = fpWavItems({"/c/one.wav", "/c/two.wav"});
    // The first menu was filled while the clipboard was empty, so a new one is needed to get the
    // "Paste" entry.
    AM_Menu::Menu withPaste(&rig.vm);
    rig.pad->fillMenu(withPaste);
    auto* paste = dynamic_cast<AM_Menu::Action*>(withPaste.getItems().front().get());
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->getText(), "Paste");
    paste->dispatch(paste->getId());
    // "Clear" freed the slots and the refused path took none, so pasting starts at the first one
    // again.
    EXPECT_EQ(rig.text(1), "/c/one.wav");
    EXPECT_EQ(rig.text(2), "/c/two.wav");
}

// --- the test skin of the four panes ----------------------------------------------------------

namespace
{
// A file that cannot be opened gives an empty string, so callers check for that before they use
// the text.
std::string panesFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// The skin places the four types bound to the test engine's modules; the product skin
// places none of them (the product has no such parameters).
TEST(FilePanesSkin, TheFourTypesLoadBoundAndDrawTheirGoldensWhileTheProductSkinHasNone)
{
    // The control types have to be registered before the skin is parsed, since the skin names
    // them. The pane is added in a call of its own.
    AM_View_Controls::provideControlClasses();
    AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    TempFolder data;
    fpDataRoot() = data.path;
    const AM_DirectoryFinder previous = setDirectoryFinder(&fpFinder);
    AM_View_WavetableSelector::releaseSharedTrees();
    SliderTestInterface vi;
    vi.set("EQ4", "GainM1", 8.0f);
    vi.set("EQ4", "GainM1M", 4.0f);
    GoldenPng::expectAtScales(
        "file_panes", 2,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            // Each call builds its own picture and view manager, so one scale leaves nothing
            // behind for the next. The picture is declared first and so outlives the manager that
            // was given it.
            AM_Context offscreen;
            DrawingViewMan vm(&vi, offscreen);
            const std::string skin =
                panesFileText(std::string(SARVO_TEST_DATA) + "/view/skins/FilePanesSkin.txt");
            ASSERT_FALSE(skin.empty());
            vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
            // The controls exist only after the parsing, so the values set earlier are sent again
            // to reach them.
            vi.resendAllParameters();
            AM_ViewControl* root = vm.getRootControl();
            auto* wavetable =
                dynamic_cast<AM_View_WavetableSelector*>(findGuiObjectByName(root, "Panes Wavetable"));
            auto* profile =
                dynamic_cast<AM_View_WavetableSelector*>(findGuiObjectByName(root, "Panes Profile"));
            auto* pad = dynamic_cast<AM_FilePad*>(findGuiObjectByName(root, "Panes Pad"));
            auto* eq = dynamic_cast<AM_View_EQView*>(findGuiObjectByName(root, "Panes EQ"));
            // A failed ASSERT inside the lambda leaves only the lambda, so the clean-up at the end
            // of the test still runs.
            ASSERT_NE(wavetable, nullptr);
            ASSERT_NE(profile, nullptr);
            ASSERT_NE(pad, nullptr);
            ASSERT_NE(eq, nullptr);
            EXPECT_EQ(wavetable->mode, 0);
            EXPECT_EQ(profile->mode, 1);
            EXPECT_EQ(wavetable->getParamInfo(0), vi.parameter("WTSEL", "File"));
            EXPECT_EQ(profile->getParamInfo(1), vi.parameter("MODAL", "Status"));
            for (std::int32_t p = 0; p < AM_FilePad::kPorts; ++p)
                EXPECT_NE(pad->getParamInfo(p), nullptr) << p;
            for (std::int32_t p = 0; p < AM_View_EQView::kPortCount; ++p)
                EXPECT_NE(eq->getParamInfo(p), nullptr) << p;
            // The checks of the gain and its meter come after a timer tick. 8 and 4 were set for
            // "GainM1" and "GainM1M" and are expected at index 5.
            eq->timerTick();
            EXPECT_EQ(eq->values[5], 8.0f);
            EXPECT_EQ(eq->meters[5], 4.0f);
            // A record in state 4, as a fresh engine would hold.
            AM_WaveFileRecord nothing = WtSelectorRig::make("", 4, 0);
            wavetable->setParameterValue(0, &nothing);
            // The pixel size grows with the scale while the skin's layout stays the same: 400 by
            // 140 at scale 1, 800 by 280 at scale 2.
            offscreen.resize(400 * scale, 140 * scale);
            offscreen.setScale(static_cast<float>(scale), 400 * scale, 140 * scale);
            offscreen.clear();
            vm.drawAll();
            picture = GoldenPng::wholeOf(offscreen);
        });
    AM_View_WavetableSelector::releaseSharedTrees();
    setDirectoryFinder(previous);
    fpDataRoot().clear();

    const std::string product =
        panesFileText(std::string(SARVO_TEST_DATA) + "/../../resources/Scripts/SarvoPro.txt");
    // An empty text would pass each "not found" check below, so the file must have been read
    // first.
    ASSERT_FALSE(product.empty());
    for (const char* type : {"WavetableSelector On-Off", "Modal Profile Selector", "FilePad", "EQView"})
        EXPECT_EQ(product.find("type='" + std::string(type) + "'"), std::string::npos) << type;
}

namespace
{
// Keeps each request for the checks and returns the answer the test has set, so no dialog opens.
class FpDialogs : public AM_DialogService
{
public:
    int showMessageBox(const AM_MessageBoxRequest&) override { return 0; }
    std::optional<fs::path> showFileDialog(const AM_FileDialogRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::vector<AM_FileDialogRequest> requests;
    std::optional<fs::path> answer;
};
} // namespace

// "Pick File" opens the picker in the data folder's "Wavetables" for WAV samples; with
// "Use Sampefolder" the sample folder's files follow, untranslated, and each is taken.
TEST(FilePad, PickFileAsksThePickerAndTheSampleFolderListsItsFiles)
{
    TempFolder data;
    fpDataRoot() = data.path;
    const AM_DirectoryFinder previous = setDirectoryFinder(&fpFinder);
    FpDialogs dialogs;
    AM_DialogService* before = setDialogService(&dialogs);
    {
        // The inner block ends the rig's life while the dialog service and the finder are still
        // installed.
        FilePadRig rig;
        // This file is never created: the pad takes the picker's answer as it is.
        dialogs.answer = data.path / "Wavetables" / "kick.wav";
        rig.pad->pickFile();
        ASSERT_EQ(dialogs.requests.size(), 1u);
        EXPECT_EQ(dialogs.requests[0].title, "Select a Sample");
        // Stops here if there is no file type, since the next line reads the value.
        ASSERT_TRUE(dialogs.requests[0].fileType.has_value());
        EXPECT_EQ(dialogs.requests[0].fileType->first, "Sample");
        EXPECT_EQ(dialogs.requests[0].startFolder, data.path / "Wavetables");
        EXPECT_EQ(rig.text(1), (data.path / "Wavetables" / "kick.wav").string());

        // Written in the opposite order to the one expected in the menu, and before the menu is
        // filled.
        fpTouch(data.path / "Samples" / "b snare.wav");
        fpTouch(data.path / "Samples" / "a hat.wav");
        rig.pad->setProperty("Use Sampefolder", 0, "YES");
        EXPECT_TRUE(rig.pad->useSampleFolder);
        AM_Menu::Menu menu(&rig.vm);
        rig.pad->fillMenu(menu);
        std::vector<std::string> texts;
        // Points into the menu's items, so it may be used only while the menu lives.
        AM_Menu::Action* hat = nullptr;
        for (const auto& item : menu.getItems())
            if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()))
            {
                texts.push_back(a->getText());
                if (a->getText() == "a hat.wav") hat = a;
            }
        EXPECT_EQ(texts, (std::vector<std::string>{"Clear", "Pick File", "a hat.wav", "b snare.wav"}));
        ASSERT_NE(hat, nullptr);
        hat->dispatch(hat->getId());
        // "kick.wav" already holds the first slot, so this file goes into the second.
        EXPECT_EQ(rig.text(2), (data.path / "Samples" / "a hat.wav").string());
    }
    // The services go back before the local dialog object and the temporary folder are destroyed,
    // so later tests never reach them.
    setDialogService(before);
    setDirectoryFinder(previous);
    fpDataRoot().clear();
}
