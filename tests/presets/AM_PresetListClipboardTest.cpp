// Pasting and moving into a directory folder: what is refused as made for another product or
// module and the one report about it, tree folders copied from the tree, and targets that
// hold a source never being replaced.
#include "presets/lists/AM_PresetListClipboard.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ObjectLibrary/AM_FileTypes.h"
#include "LibraryListFixture.h"
#include "PresetListsTestSupport.h"
#include "presets/lists/AM_FileFolders.h"

namespace fs = std::filesystem;

namespace
{

// Builds a preset's text with the marker alone on the first line and the product and module below
// it, so preset("old") starts with "old" and carries the default product and module. A test can
// thus read the first line of any copy to learn which source it came from.
std::string preset(const std::string& marker, const std::string& product = "SarvoPro",
                   const std::string& module = "PCore")
{
    return marker + "\n#AM=" + product + "\n#cm=" + module + "\n";
}

// Local/Bass/Pad.kpz, Local/Lead/Kit/Hat.kpz and presets of several kinds outside the tree;
// a browser folder "Pads" lists two of them.
class ClipboardPaste : public ::testing::Test
{
protected:
    ClipboardPaste() : trash(disk.path / "trash"), list(viewMan, prefs)
    {
        // Most markers repeat the file's own path. Pad.kpz and Hat.kpz exist both inside and
        // outside the tree, so a file name alone would not show which of the two was copied.
        writeFileBelow(disk.path, "Local/Bass/Pad.kpz", preset("Local/Bass/Pad.kpz"));
        writeFileBelow(disk.path, "Local/Lead/Kit/Hat.kpz", preset("Local/Lead/Kit/Hat.kpz"));
        writeFileBelow(disk.path, "Outside/Pad.kpz", preset("Outside/Pad.kpz"));
        writeFileBelow(disk.path, "Outside/Kit/Hat.kpz", preset("Outside/Kit/Hat.kpz"));
        writeFileBelow(disk.path, "Outside/Brindle.kpz", preset("Brindle", "Brindle"));
        writeFileBelow(disk.path, "Outside/Env.kpz", preset("Env", "SarvoPro", "Env1"));
        // An empty file names neither a product nor a module, which gives a third reason for
        // refusal beside the two mismatches.
        writeFileBelow(disk.path, "Outside/Empty.kpz", "");
        // The folder itself says nothing about modules; a paste or move of "Bad" can be refused
        // only by looking at the preset inside it.
        writeFileBelow(disk.path, "Bad/Env.kpz", preset("Env", "SarvoPro", "Env1"));
        const std::u16string dir = disk.wide("Local");
        // Local is the only directory hung into the list. Outside and Bad exist on disk alone, so
        // their files act as sources that no folder of the list shows.
        list.getRoot().addChild(std::make_unique<PresetMergedFSFolder>("Local", dir, std::vector<std::u16string>{dir}));
        // Both listed files are called Pad.kpz, so writing this folder out as a directory must
        // rename one of them. The root takes ownership of the folder; pads is a plain pointer that
        // must not outlive the list.
        pads = static_cast<ListedFolder*>(list.getRoot().addChild(std::make_unique<ListedFolder>(
            "Pads", std::vector<fs::path>{disk.path / "Outside/Pad.kpz", disk.path / "Local/Bass/Pad.kpz"})));
    }
    // The path must exist in the tree and name a directory folder: the result of folderAt is
    // dereferenced without a check, and the cast does not verify the type.
    PresetFileFolder& folder(const char16_t* path) { return *static_cast<PresetFileFolder*>(list.folderAt(path)); }
    // Makes one item per pair of relative path and format key. The items get a path entry and no
    // origin stamp, so what they were made for has to be found out from the files.
    AM_DragDrop::Session dropOf(std::initializer_list<std::pair<std::string, std::int32_t>> relative)
    {
        AM_DragDrop::Session q;
        for (const auto& [r, key] : relative)
        {
            AM_Clipboard::Item item;
            item.addEntry({AM_Clipboard::kPathEntry, key, false, AM_Clipboard::WidePath(disk.wide(r))});
            q.items.add(std::move(item));
        }
        return q;
    }
    // Expected results as absolute paths. They are compared as a vector, so the order has to match
    // the order in which the items were pasted, not merely the set of names.
    std::vector<std::string> under(std::initializer_list<const char*> relative) const
    {
        std::vector<std::string> out;
        for (const char* r : relative)
            out.push_back((disk.path / r).string());
        return out;
    }
    // A missing file gives an empty string, since getline fails on the unopened stream. Comparing
    // with a non-empty marker therefore also proves that the file exists.
    std::string firstLine(const std::string& relative) const
    {
        std::ifstream in(disk.path / relative, std::ios::binary);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // Members are initialised in this order, whatever the constructor's initialiser list says. The
    // trash is built from the disk path and the list from viewMan and prefs, so those must stay
    // declared ahead of them.
    TempFolder disk;
    FolderTrash trash;
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList list;
    ListedFolder* pads = nullptr;
};

// One operation and its expected outcome; written is the number of paths the call must return,
// which is lower than the number of items when some are refused.
struct RefusalCase
{
    std::vector<std::pair<std::string, std::int32_t>> items;
    bool moving;
    std::size_t written;
    const char* title;   // empty: no report
    const char* message;
};

TEST_F(ClipboardPaste, RefusedItemsAreReportedOnceAtTheEnd)
{
    // The title depends on whether anything was written: with Brindle alone it is "Can not Copy!",
    // with Brindle and Pad it is "Can not Copy all Files!". The message joins the reasons: product
    // and module together give "product or modules", while the empty file makes it the general
    // "incompatible files". The row order matters, because the move of Brindle.kpz takes the file
    // away from Outside and the copies that need it must run first.
    const RefusalCase cases[] = {
        {{{"Outside/Brindle.kpz", kKPZPreset}}, false, 0, "Can not Copy!", "Contains incompatible product files."},
        {{{"Outside/Brindle.kpz", kKPZPreset}, {"Outside/Pad.kpz", kKPZPreset}}, false, 1, "Can not Copy all Files!",
         "Contains incompatible product files."},
        {{{"Outside/Env.kpz", kKPZPreset}}, false, 0, "Can not Copy!", "Contains incompatible module files."},
        {{{"Outside/Env.kpz", kKPZPreset}, {"Outside/Brindle.kpz", kKPZPreset}}, false, 0, "Can not Copy!",
         "Contains incompatible product or modules files."},
        {{{"Outside/Empty.kpz", kKPZPreset}, {"Outside/Env.kpz", kKPZPreset}}, false, 0, "Can not Copy!",
         "Contains incompatible files."},
        {{{"Bad", kFolder}, {"Outside/Pad.kpz", kKPZPreset}}, false, 1, "Can not Copy all Files!",
         "Contains incompatible module files."},
        {{{"Outside/Pad.kpz", kKPZPreset}}, false, 1, "", ""},
        // A move takes the list's own kinds of presets as they are, but checks folders.
        {{{"Outside/Brindle.kpz", kKPZPreset}}, true, 1, "", ""},
        {{{"Bad", kFolder}}, true, 0, "Can not Move!", "Contains incompatible module files."},
    };
    int n = 0;
    for (const RefusalCase& c : cases)
    {
        // Each case gets an empty folder of its own, Into1, Into2 and so on. With a shared target,
        // a second Pad.kpz would raise a conflict question and spoil the count of dialogs.
        const std::string into = "Into" + std::to_string(++n);
        fs::create_directories(disk.path / into);
        const std::u16string dir = disk.wide(into);
        auto* target = static_cast<PresetFileFolder*>(
            list.getRoot().addChild(std::make_unique<PresetMergedFSFolder>(into, dir, std::vector<std::u16string>{dir})));
        // The fake view is shared by all cases, so reports of the previous case have to go before
        // this one is counted.
        viewMan.dialogs.clear();
        AM_DragDrop::Session q;
        for (const auto& [path, key] : c.items)
        {
            AM_Clipboard::Item item;
            item.addEntry({AM_Clipboard::kPathEntry, key, false, AM_Clipboard::WidePath(disk.wide(path))});
            q.items.add(std::move(item));
        }
        const auto done = c.moving ? list.moveItems(q, *target) : list.pasteItems(q, *target);
        EXPECT_EQ(done.size(), c.written) << into;
        if (*c.title == '\0')
        {
            EXPECT_TRUE(viewMan.dialogs.empty()) << into;
            continue;
        }
        // One report is expected even when two items were refused. The assertion stops the test
        // here because the checks below index the first dialog.
        ASSERT_EQ(viewMan.dialogs.size(), 1u) << into;
        EXPECT_EQ(viewMan.dialogs[0].caption, c.title) << into;
        EXPECT_EQ(viewMan.dialogs[0].message, c.message) << into;
        EXPECT_EQ(viewMan.dialogs[0].buttons, std::vector<std::string>{"OK"});
    }
    EXPECT_TRUE(fs::exists(disk.path / "Bad/Env.kpz")) << "a refused folder is not moved";
}

TEST_F(ClipboardPaste, OnePromptForAllConflictsAndNumberedCopies)
{
    // Together with the fixture's Local/Lead/Kit, these two files make each of the three dropped
    // names collide. The marker "old" shows later that the existing Bass folder was left alone.
    writeFileBelow(disk.path, "Local/Lead/Bass/Old.kpz", preset("old"));
    writeFileBelow(disk.path, "Local/Lead/Pad 007.kpz", preset("Local/Lead/Pad 007.kpz"));
    writeFileBelow(disk.path, "Outside/Pad 007.kpz", preset("Outside/Pad 007.kpz"));
    auto q = dropOf({{"Outside/Kit", kFolder}, {"Local/Bass", kFolder}, {"Outside/Pad 007.kpz", kKPZPreset}});

    viewMan.script = {"Cancel"};
    // The question covers all three conflicts at once, and cancelling it returns no paths. The
    // same session is pasted again below, so a cancel must also leave the items usable.
    EXPECT_TRUE(list.pasteItems(q, folder(u"\\Local\\Lead")).empty());
    ASSERT_EQ(viewMan.dialogs.size(), 1u) << "no report follows a cancel";
    EXPECT_EQ(viewMan.dialogs[0].message, "3 items already exist at '\\Local\\Lead'.");
    EXPECT_EQ(viewMan.dialogs[0].caption, "Items exist error!");
    EXPECT_FALSE(fs::exists(disk.path / "Local/Lead/Kit 2"));

    viewMan.script = {"Keep Both"};
    // Names without a number get " 2", so Kit becomes "Kit 2". A name ending in a number counts on
    // from it at the same width: "Pad 007" becomes "Pad 008".
    EXPECT_EQ(list.pasteItems(q, folder(u"\\Local\\Lead")),
              under({"Local/Lead/Kit 2", "Local/Lead/Bass 2", "Local/Lead/Pad 008.kpz"}));
    EXPECT_EQ(firstLine("Local/Lead/Pad 008.kpz"), "Outside/Pad 007.kpz") << "the number goes on, zeros kept";
    EXPECT_EQ(firstLine("Local/Lead/Kit 2/Hat.kpz"), "Outside/Kit/Hat.kpz");
    EXPECT_EQ(firstLine("Local/Lead/Bass/Old.kpz"), "old");

    viewMan.dialogs.clear();
    viewMan.script = {"Cancel"};
    // With a single conflict the message names the preset and the caption speaks of a preset; with
    // three it gave a count and spoke of items.
    q = dropOf({{"Outside/Pad.kpz", kKPZPreset}});
    EXPECT_TRUE(list.pasteItems(q, folder(u"\\Local\\Bass")).empty());
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].message, "Preset 'Pad.kpz' already exists at '\\Local\\Bass'.");
    EXPECT_EQ(viewMan.dialogs[0].caption, "Preset exists error!");
}

// Local/Lead/Kit holds Hat.kpz, and the same paste or move brings that very file: replacing
// the folder would delete a source before it is read.
TEST_F(ClipboardPaste, ReplaceNeverDeletesATargetHoldingASource)
{
    // Hat.kpz lands directly in Lead, where no such file exists yet, so Kit is the one conflict
    // and the question names it. Despite the answer "Replace", the outside folder arrives as "Kit
    // 2", because Local/Lead/Kit holds the second item's source.
    const auto q = dropOf({{"Outside/Kit", kFolder}, {"Local/Lead/Kit/Hat.kpz", kKPZPreset}});
    viewMan.script = {"Replace"};
    EXPECT_EQ(list.pasteItems(q, folder(u"\\Local\\Lead")), under({"Local/Lead/Kit 2", "Local/Lead/Hat.kpz"}));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].message, "Folder 'Kit' already exists at '\\Local\\Lead'.");
    EXPECT_EQ(firstLine("Local/Lead/Kit/Hat.kpz"), "Local/Lead/Kit/Hat.kpz");
    EXPECT_EQ(firstLine("Local/Lead/Kit 2/Hat.kpz"), "Outside/Kit/Hat.kpz");
    // A replaced target is sent to the trash, so an empty trash shows that Kit was not removed at
    // any point, not even for a moment.
    EXPECT_TRUE(trash.trashed.empty());

    // Moving both again: the folder still holds a source and is kept, the preset's old copy
    // holds none and is replaced.
    viewMan.script = {"Replace"};
    // Two conflicts now: Kit, and the Hat.kpz left in Lead by the paste above. "Kit 2" is taken as
    // well, so the outside folder becomes "Kit 3", while Hat.kpz keeps its name after the old copy
    // has gone to the trash.
    EXPECT_EQ(list.moveItems(q, folder(u"\\Local\\Lead")), under({"Local/Lead/Kit 3", "Local/Lead/Hat.kpz"}));
    // The dialogs were not cleared after the paste, so the question of this move is the last one,
    // not the first.
    EXPECT_EQ(viewMan.dialogs.back().message, "2 items already exist at '\\Local\\Lead'.");
    EXPECT_EQ(trash.trashed, std::vector<fs::path>{disk.path / "Local/Lead/Hat.kpz"});
    EXPECT_EQ(firstLine("Local/Lead/Hat.kpz"), "Local/Lead/Kit/Hat.kpz");
    // Moving Hat.kpz out empties the kept folder but does not remove it, whereas Outside/Kit was
    // moved as a whole and is gone.
    EXPECT_TRUE(fs::is_directory(disk.path / "Local/Lead/Kit"));
    EXPECT_FALSE(fs::exists(disk.path / "Local/Lead/Kit/Hat.kpz"));
    EXPECT_EQ(firstLine("Local/Lead/Kit 3/Hat.kpz"), "Outside/Kit/Hat.kpz");
    EXPECT_FALSE(fs::exists(disk.path / "Outside/Kit"));
}

TEST_F(ClipboardPaste, ABrowserFolderIsCopiedFromTheTree)
{
    // The drag stamps the item with the origin of the folder's list.
    const auto dragOf = [](PresetFolder& dragged) {
        AM_Clipboard::Items items;
        dragged.addClipboardItems(items, 0);
        // The item is copied out because the collection it belongs to ends with the lambda; the
        // copy is then moved into the session that is returned.
        AM_Clipboard::Item item = items.items().front();
        AM_DragDrop::Session q;
        q.items.add(std::move(item));
        return q;
    };
    const AM_DragDrop::Session q = dragOf(*pads);
    // The browser folder has no directory behind it. The paste makes Local/Lead/Pads and fills it
    // with the listed files from their different places.
    EXPECT_EQ(list.pasteItems(q, folder(u"\\Local\\Lead")), under({"Local/Lead/Pads"}));
    // The first listed file keeps its name and the second gets the next number. Their first lines
    // prove that both sources arrived and neither overwrote the other.
    EXPECT_EQ(firstLine("Local/Lead/Pads/Pad.kpz"), "Outside/Pad.kpz");
    EXPECT_EQ(firstLine("Local/Lead/Pads/Pad 2.kpz"), "Local/Bass/Pad.kpz");
    EXPECT_TRUE(PresetFolder::exportRecordsOf(q.items.items().front())->empty()) << "the promise did not run";

    viewMan.script = {"Keep Both"};
    // A second copy of a browser folder is numbered from 1, unlike the directory copies above,
    // which start at 2.
    EXPECT_EQ(list.pasteItems(q, folder(u"\\Local\\Lead")), under({"Local/Lead/Pads 1"}));
    EXPECT_EQ(viewMan.dialogs.back().message, "Folder 'Pads' already exists at '\\Local\\Lead'.");

    // Dragged out of another product's browser, the folder is refused.
    FakeViewMan otherView;
    // Only the product of the view differs. The file listed by this browser is a SarvoPro preset,
    // so the refusal must come from the origin stamped on the item and not from the file's
    // content.
    otherView.info.mainProduct = otherView.info.subProduct = "Brindle";
    CountingList other(otherView, prefs);
    PresetFolder* theirs = other.getRoot().addChild(
        std::make_unique<ListedFolder>("Pads", std::vector<fs::path>{disk.path / "Outside/Pad.kpz"}));
    viewMan.dialogs.clear();
    // Local/Bass has no Pads folder, so no conflict question can arise and the single dialog has
    // to be the report.
    EXPECT_TRUE(list.pasteItems(dragOf(*theirs), folder(u"\\Local\\Bass")).empty());
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].message, "Contains incompatible product files.");
    EXPECT_FALSE(fs::exists(disk.path / "Local/Bass/Pads"));
}

TEST_F(ClipboardPaste, CopiedPathsBecomeStampedItemsOfTheListsType)
{
    // Old.fxp and Notes are not written by the fixture. Their types must follow from the names:
    // ".fxp" gives kVST2Preset and a name without extension gives kPatch.
    const std::vector<std::u16string> paths{disk.wide("Local/Bass/Pad.kpz"), disk.wide("Outside/Old.fxp"),
                                            disk.wide("Outside/Notes")};
    AM_Clipboard::Items items;
    list.getClipboardItem(paths, items);
    ASSERT_EQ(items.items().size(), 3u);
    const std::int32_t types[] = {kKPZPreset, kVST2Preset, kPatch};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const AM_Clipboard::Item& item = items.items()[i];
        EXPECT_EQ(item.entries().front().formatKey, types[i]) << i;
        EXPECT_EQ(item.getPath(), paths[i]);
        EXPECT_EQ(item.getText(kShortModuleType), "main");
        // Zero means compatible. It is expected for the paths without a file as well, since the
        // items carry the origin the list stamped on them.
        EXPECT_EQ(AM_Presets::checkCompatibility(item, list), 0) << i;
    }

    // The kind of list decides which type a path gets: a tuning list turns a ".tun" path into
    // kTune.
    CountingList tunings(viewMan, prefs, ModulePresetList::kKindTunings, nullptr, "Tuning", "Tuning");
    AM_Clipboard::Items tuningItems;
    tunings.getClipboardItem({disk.wide("Outside/a.tun")}, tuningItems);
    ASSERT_EQ(tuningItems.items().size(), 1u);
    EXPECT_EQ(tuningItems.items().front().entries().front().formatKey, kTune);
    CountingList foreign(viewMan, prefs, ModulePresetList::kKindForeignPresets);
    // A list of foreign presets refuses to make items and must do so before adding any: the
    // collection passed in still holds just the tuning item from above.
    EXPECT_THROW(foreign.getClipboardItem(paths, tuningItems), std::runtime_error);
    EXPECT_EQ(tuningItems.items().size(), 1u);
}

TEST_F(ClipboardPaste, AnItemMadeForAnotherProductEndsWhatADropWouldTake)
{
    FakeViewMan otherView;
    otherView.info.mainProduct = otherView.info.subProduct = "Brindle";
    CountingList other(otherView, prefs);
    AM_Clipboard::Items ours;
    AM_Clipboard::Items theirs;
    list.getClipboardItem({disk.wide("Outside/Pad.kpz"), disk.wide("Outside/Kit/Hat.kpz")}, ours);
    other.getClipboardItem({disk.wide("Outside/Brindle.kpz")}, theirs);

    // The foreign item is put between two of our own to show that counting ends there: the first
    // item counts, the second stops the query, and the third is not reached, which gives 1 and not
    // 2.
    AM_DragDrop::Session q;
    q.items.add(AM_Clipboard::Item(ours.items()[0]));
    q.items.add(AM_Clipboard::Item(theirs.items()[0]));
    q.items.add(AM_Clipboard::Item(ours.items()[1]));
    EXPECT_EQ(list.queryPaste(q, folder(u"\\Local\\Lead")).itemCount, 1);

    // Unstamped paths are looked at one by one, whatever they hold.
    const AM_DragDrop::Session plain =
        dropOf({{"Outside/Pad.kpz", kKPZPreset}, {"Outside/Brindle.kpz", kKPZPreset}, {"Outside/Kit", kFolder}});
    // Without a stamp the Brindle preset is counted too, so the query answers 3. Such a file is
    // refused when it is pasted, not while the drop is only being asked about.
    EXPECT_EQ(list.queryPaste(plain, folder(u"\\Local\\Lead")).itemCount, 3);
}

// The closing report reads the marks paste and move leave on the items they refused.
TEST(ClipboardReport, CountsTheMarkedItemsOfTheAcceptedTypes)
{
    // An item without an error gets no mark at all, which is how the report sees an item that went
    // through.
    const auto itemOf = [](std::int32_t type, std::optional<std::int32_t> error)
    {
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, type, false, AM_Clipboard::WidePath(u"/x")});
        if (error) item.setUserData(AM_Presets::kClipboardErrorKey, *error);
        return item;
    };
    // Mark 1 stands for the product, 2 for the module, and 3 makes the message general. One
    // accepted item without a mark turns the title from "None" to "Some". In the last row the
    // tuning's mark 1 is ignored, so the message speaks of modules alone.
    struct Case
    {
        std::vector<std::pair<std::int32_t, std::optional<std::int32_t>>> items;
        const char* title; // empty: no box
        const char* message;
    } cases[] = {
        {{{kKPZPreset, 1}}, "None", "Contains incompatible product files."},
        {{{kKPZPreset, 1}, {kKPZPreset, std::nullopt}}, "Some", "Contains incompatible product files."},
        {{{kKPZPreset, 2}, {kFolder, 1}}, "None", "Contains incompatible product or modules files."},
        {{{kKPZPreset, 2}, {kKPZPreset, 3}}, "None", "Contains incompatible files."},
        // A mark on an item of a type the operation does not take, or an unknown mark, counts nowhere.
        {{{kTune, 1}, {kKPZPreset, 7}}, "", ""},
        {{{kTune, 1}, {kKPZPreset, 2}}, "None", "Contains incompatible module files."},
    };
    for (const Case& c : cases)
    {
        FakeViewMan viewMan;
        std::vector<AM_Clipboard::Item> items;
        for (const auto& [type, error] : c.items)
            items.push_back(itemOf(type, error));
        // The accepted types name kPatch while the rows use kKPZPreset, and those rows are
        // counted: kPatch takes in the native presets. kTune is covered by none of the three.
        AM_Presets::reportIncompatibleItems(&viewMan, items, {kPatch, kFolder, kFolderPacked}, "None", "Some");
        if (*c.title == '\0')
        {
            EXPECT_TRUE(viewMan.dialogs.empty()) << c.items.size();
            continue;
        }
        ASSERT_EQ(viewMan.dialogs.size(), 1u) << c.message;
        EXPECT_EQ(viewMan.dialogs[0].caption, c.title) << c.message;
        EXPECT_EQ(viewMan.dialogs[0].message, c.message);
    }
}

// With a ready library every file of a pasted folder is copied on its own: each copy, like a
// preset pasted beside itself, gets its row and the favourite mark of its source; a moved
// folder takes its rows along.
TEST(ClipboardLibraryPaste, CopiesGetARowAndTheMarkOfTheirSourceAndMovesKeepTheirRows)
{
    LibraryList t;
    // The id of a path without a row is -1, so a positive id is checked first; otherwise two
    // missing rows would compare equal further down.
    const std::int64_t low = t.id("Local/Bass/Deep/Low.kpz");
    ASSERT_GT(low, 0);
    t.lib.tag(low, 2);
    const auto into = [&t](const char16_t* path) -> PresetFileFolder&
    { return *static_cast<PresetFileFolder*>(t.at(path)); };
    // The same session serves two pastes and a move. The move has to come last, because it takes
    // Local/Bass/Deep away from where the item points.
    AM_DragDrop::Session q;
    AM_Clipboard::Item item;
    item.addEntry({AM_Clipboard::kPathEntry, kFolder, false, AM_Clipboard::WidePath(t.wide("Local/Bass/Deep"))});
    q.items.add(std::move(item));

    EXPECT_EQ(t.list.pasteItems(q, into(u"\\Local\\Lead")),
              std::vector<std::string>{t.path("Local/Lead/Deep").string()});
    const std::int64_t copy = t.id("Local/Lead/Deep/Low.kpz");
    ASSERT_GT(copy, 0) << "the copy has its own row";
    // A new id with equal marks shows that the copy was given a row of its own and that the
    // source's row was not simply pointed at it.
    EXPECT_NE(copy, low);
    EXPECT_EQ(t.tagsOf(copy), t.tagsOf(low));
    EXPECT_EQ(t.id("Local/Bass/Deep/Low.kpz"), low) << "the source keeps its row";

    // The same folder again: "Keep Both" gives "Deep 2", with rows and marks as well.
    t.viewMan.script = {"Keep Both"};
    EXPECT_EQ(t.list.pasteItems(q, into(u"\\Local\\Lead")),
              std::vector<std::string>{t.path("Local/Lead/Deep 2").string()});
    EXPECT_EQ(t.tagsOf(t.id("Local/Lead/Deep 2/Low.kpz")), t.tagsOf(low));

    // "Replace" sends the old copy to the trash, and its presets' rows go with it.
    t.write("Local/Lead/Deep 2/Extra.kpz", LibraryList::preset(""));
    // Extra.kpz was written behind the library's back, so it needs a rescan to get a row. Without
    // one, the later check for -1 would hold even if replacing removed no rows.
    t.lib.impl().rescanPresetFile(t.wide("Local/Lead/Deep 2"), "Extra", ".kpz");
    ASSERT_GT(t.id("Local/Lead/Deep 2/Extra.kpz"), 0);
    // The outside folder has the same name as the target, to force the conflict, and lacks
    // Extra.kpz. Extra must therefore vanish, which a merge of the two folders would not bring
    // about.
    t.write("Outside/Deep 2/Low.kpz", LibraryList::preset(""));
    AM_DragDrop::Session outside;
    AM_Clipboard::Item fromOutside;
    fromOutside.addEntry({AM_Clipboard::kPathEntry, kFolder, false, AM_Clipboard::WidePath(t.wide("Outside/Deep 2"))});
    outside.items.add(std::move(fromOutside));
    t.viewMan.script = {"Replace"};
    EXPECT_EQ(t.list.pasteItems(outside, into(u"\\Local\\Lead")),
              std::vector<std::string>{t.path("Local/Lead/Deep 2").string()});
    EXPECT_FALSE(fs::exists(t.path("Local/Lead/Deep 2/Extra.kpz")));
    EXPECT_EQ(t.id("Local/Lead/Deep 2/Extra.kpz"), -1) << "no row points into the trash";
    EXPECT_GT(t.id("Local/Lead/Deep 2/Low.kpz"), 0);

    // Local/Lead/Deep has no Deep inside, so nothing is asked and the folder keeps its name. The
    // old id must now answer to the new path, with its former path giving -1.
    EXPECT_EQ(t.list.moveItems(q, into(u"\\Local\\Lead\\Deep")),
              std::vector<std::string>{t.path("Local/Lead/Deep/Deep").string()});
    EXPECT_EQ(t.id("Local/Lead/Deep/Deep/Low.kpz"), low) << "a moved folder's presets keep their rows";
    EXPECT_EQ(t.id("Local/Bass/Deep/Low.kpz"), -1);

    // A preset pasted into its own folder: "Pad 2", no question, with the source's mark.
    const std::int64_t pad = t.id("Local/Bass/Pad.kpz");
    t.lib.tag(pad, 1);
    AM_DragDrop::Session own;
    AM_Clipboard::Item padItem;
    padItem.addEntry({AM_Clipboard::kPathEntry, kKPZPreset, false, AM_Clipboard::WidePath(t.wide("Local/Bass/Pad.kpz"))});
    own.items.add(std::move(padItem));
    // Dialogs of the earlier steps are still in the list, so "no question" is checked by comparing
    // the count before and after.
    const std::size_t asked = t.viewMan.dialogs.size();
    EXPECT_EQ(t.list.pasteItems(own, into(u"\\Local\\Bass")),
              std::vector<std::string>{t.path("Local/Bass/Pad 2.kpz").string()});
    EXPECT_EQ(t.viewMan.dialogs.size(), asked);
    const std::int64_t copy2 = t.id("Local/Bass/Pad 2.kpz");
    ASSERT_GT(copy2, 0);
    EXPECT_EQ(t.lib.impl().getPresetTagInRange(copy2), std::optional<std::int32_t>(1));
}

} // namespace
