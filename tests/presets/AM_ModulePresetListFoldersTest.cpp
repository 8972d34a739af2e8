// The list's folder display, items, selection, visible folders and library refresh, over a
// real library whose directory cache holds \Local (Bass with Sub, Lead) and \User.
#include "presets/lists/AM_ModulePresetList.h"

#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "PresetListsTestSupport.h"
#include "presets/lists/AM_PresetDBFolder.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

using AM_Presets::DirectoryNode;

class ListFolders : public ::testing::Test
{
protected:
    // The order counts: directories and cache come first, then the presets, then the library goes
    // to the list, and the domain folders are built last from what the library knows by then.
    ListFolders() : list(viewMan, prefs)
    {
        // The directories must exist on disk as well as in the cache, since the list refuses to
        // show a folder whose directory is gone.
        for (const char* d : {"Local/Bass/Sub", "Local/Lead", "User"})
            fs::create_directories(lib.folder.path / d);
        writeCache({"Bass", "Bass/Sub", "Lead"});
        // Mixed case and the numbers 2, 9 and 10 make the sort order visible. The extra argument
        // for preset 3 makes it an NKS preset, which shows in its sort key and in the native ID
        // tests.
        lib.add(1, "Pad 10", "\\Local\\Bass");
        lib.add(2, "pad 2", "\\Local\\Bass");
        lib.add(3, "Pad 9", "\\Local\\Bass", 2);
        lib.add(4, "Deep", "\\Local\\Bass\\Sub");
        // Shared without ownership: the deleter does nothing because lib holds the library and
        // outlives the list.
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        list.buildDomainFolders();
        // Drops what the set-up posted, so that each test counts its own messages.
        viewMan.messages.clear();
    }

    // The directory cache as a scan of another instance would leave it, with these folders
    // below \Local.
    void writeCache(const std::vector<std::string>& below)
    {
        DirectoryNode root(u"\\", u"\\", u"\\");
        // A plain pointer to a node that root owns. Adding more children may move the unique_ptrs,
        // but not the node they point to.
        auto* local = root.children.emplace_back(std::make_unique<DirectoryNode>(lib.folder.wide("Local"), u"\\Local")).get();
        root.children.push_back(std::make_unique<DirectoryNode>(lib.folder.wide("User"), u"\\User"));
        // A parent must stand before its children: "Bass/Sub" looks up "Bass" among the nodes made
        // so far. The search runs directly below Local and uses the text before the first slash,
        // so one nested level is supported.
        for (const std::string& b : below)
        {
            DirectoryNode* parent = local;
            const auto slash = b.find('/');
            if (slash != std::string::npos)
                parent = local->findChild(b.substr(0, slash));
            // "Bass/Sub" becomes the stored path \Local\Bass\Sub, while the disk path passed
            // beside it keeps its forward slashes.
            std::string stored = "\\Local\\" + b;
            std::replace(stored.begin(), stored.end(), '/', '\\');
            parent->children.push_back(std::make_unique<DirectoryNode>(lib.folder.wide("Local/" + b),
                                                                       AM_STD::utf8ToWide(stored)));
        }
        // Written to the database and then read back, so that the library's browser tree matches
        // the new cache. A failed ASSERT leaves just this function, not the test that called it.
        lib.impl().updateDirCache(root, lib.db(), false);
        ASSERT_TRUE(lib.impl().loadBrowserTree(false));
    }
    PresetFolder* at(const char16_t* path) { return list.folderAt(path); }
    std::vector<std::string> itemNames()
    {
        std::vector<std::string> out;
        // The sort key carries more than the name, such as the "(NKS)" after Pad 9.
        for (PresetListItem* i : list.getItemList())
            out.push_back(i->sortKey());
        return out;
    }
    std::size_t count(std::uint32_t message) const { return CountingList::posted(viewMan, message).size(); }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    // Declared last and so destroyed first, while the view manager, preferences and library it
    // uses still exist.
    CountingList list;
};

TEST_F(ListFolders, DomainsComeFromTheLibrary)
{
    std::vector<std::string> paths;
    PresetFolder::visitAll(&list.getRoot(), [&](PresetFolder& f) { paths.push_back(AM_STD::wideToUtf8(f.getPath())); });
    // The walk visits a parent before its children but goes through siblings from last to first,
    // so User comes before Local although Local is the first domain folder.
    EXPECT_EQ(paths, (std::vector<std::string>{"\\", "\\User", "\\Local", "\\Local\\Lead", "\\Local\\Bass",
                                               "\\Local\\Bass\\Sub"}));
    ASSERT_EQ(list.getDomainFileFolders().size(), 2u);
    EXPECT_EQ(list.getDomainFileFolders()[0]->getName(), "Local");
}

TEST_F(ListFolders, ShowFolderListsItemsAndRebuildsTheSelectionFromTheCurrentPreset)
{
    list.setCurrentPreset("pad 2", ".kpz", u"\\Local\\Bass", 2);
    list.showFolder(at(u"\\Local\\Bass"), false);
    // Numbers sort by value and case is ignored: 2, 9, 10. Plain text order would put "Pad 10"
    // before "Pad 9" and the lower-case "pad 2" at the end.
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"pad 2", "Pad 9 (NKS)", "Pad 10"}));
    EXPECT_EQ(list.getSelection(), std::vector<std::u16string>{lib.folder.wide("Local/Bass/pad 2.kpz")});
    ASSERT_EQ(count(kMsg_ShownFolderChanged), 1u);
    // The payload carries no type, so the cast must name exactly what the list posts with this
    // message, a std::string.
    EXPECT_EQ(*static_cast<std::string*>(CountingList::posted(viewMan, 117)[0].payload.get()), "main");

    // Listed again: the selection stays, less the paths whose items went away.
    PresetListItem* pad10 = list.findItemByPresetID(1, false);
    ASSERT_TRUE(pad10);
    // Differs from the current preset "pad 2" on purpose: listing the same folder again must keep
    // Pad 10 selected and not go back to the current preset.
    list.selectItem(pad10);
    list.showFolder(at(u"\\Local\\Bass"), true);
    EXPECT_EQ(list.getSelection(), std::vector<std::u16string>{lib.folder.wide("Local/Bass/Pad 10.kpz")});
    // Removes the selected preset from the library. The next listing drops its path from the
    // selection and puts nothing in its place.
    lib.impl().deletePreset(1, false);
    list.showFolder(at(u"\\Local\\Bass"), false);
    EXPECT_TRUE(list.getSelection().empty());
    // The messages were not cleared since the first listing, so this is a total over all the
    // listings so far.
    EXPECT_EQ(count(kMsg_ShownFolderChanged), 1u) << "the same folder is no change";
    EXPECT_GE(count(kMsg_PresetListItemsChanged), 1u);

    // A folder whose directory is gone is never listed.
    list.selectItem(list.findItemByPresetID(2, false));
    // The directory goes but the folder stays in the tree, so the refusal comes from the look at
    // the disk. List, items and selection stay with Bass, and the list marks itself as needing a
    // refresh.
    fs::remove_all(lib.folder.path / "Local/Lead");
    list.showFolder(at(u"\\Local\\Lead"), true);
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass");
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"pad 2", "Pad 9 (NKS)"}));
    EXPECT_EQ(list.getSelection().size(), 1u);
    EXPECT_TRUE(list.needsRefresh());
}

TEST_F(ListFolders, ItemLookupsAndSelection)
{
    list.showFolder(at(u"\\Local\\Bass"), false);
    // Presets 1, 2 and 3 lie directly in Bass. Deep is in Sub and isn't counted.
    EXPECT_EQ(list.getItemCount(), 3);
    PresetListItem* pad9 = list.findItemByPresetID(3, false);
    ASSERT_TRUE(pad9);
    const std::u16string full = pad9->getFullPath();
    EXPECT_EQ(list.findItemByPath(full), pad9);
    // Indexes follow the sorted list: pad 2 is 0, Pad 9 is 1 and Pad 10 is 2. A path that isn't
    // listed gives nullptr with -1.
    EXPECT_EQ(list.findItemIndexByPath(full).second, 1);
    EXPECT_EQ(list.findItemIndexByPath(u"/nowhere.kpz"), (std::pair<PresetListItem*, std::int32_t>{nullptr, -1}));
    EXPECT_EQ(list.findItemByFilePath(full), pad9);
    // Same file name, other folder: the whole path has to match, not just its last part.
    EXPECT_EQ(list.findItemByFilePath(lib.folder.wide("Local/Lead/Pad 9" + pad9->entry->extension)), nullptr);
    EXPECT_EQ(list.findItemByPresetID(3, true)->entry->name, "Pad 9") << "found again in a fresh listing";
    // The lookup above listed the folder afresh, so the earlier pointer may belong to an item that
    // is gone and has to be fetched again.
    pad9 = list.findItemByPresetID(3, false);

    // Without a presetID the name, extension and folder are enough, which finds Pad 10 at index 2.
    // With ID 99 the same three still match, but no item has that ID.
    list.setCurrentPreset("Pad 10", ".kpz", u"\\Local\\Bass", std::nullopt);
    EXPECT_EQ(list.findCurrentItem().second, 2);
    list.setCurrentPreset("Pad 10", ".kpz", u"\\Local\\Bass", 99);
    EXPECT_EQ(list.findCurrentItem().first, nullptr) << "a known presetID must match as well";

    viewMan.messages.clear();
    // Asks for a message, but neither an unselected item nor null changes the selection, so
    // nothing is posted.
    list.deselectItem(pad9, true);
    list.deselectItem(nullptr, true);
    EXPECT_TRUE(viewMan.messages.empty()) << "deselecting what is not selected changes nothing";
    EXPECT_FALSE(list.isSelected(nullptr));
    list.selectItem(pad9);
    EXPECT_TRUE(list.isSelected(pad9));
    EXPECT_EQ(list.getSelectedItems(), std::vector<PresetListItem*>{pad9});
    ASSERT_EQ(count(kMsg_PresetListItemsChanged), 1u);
    // This payload is the list itself and not a copy, so whoever receives it can tell which list
    // changed.
    EXPECT_EQ(CountingList::posted(viewMan, 127)[0].payload.get(), static_cast<void*>(&list));
    // With false the item leaves the selection silently, so the message count stays at the one
    // from selectItem.
    list.deselectItem(pad9, false);
    EXPECT_FALSE(list.isSelected(pad9));
    EXPECT_EQ(count(kMsg_PresetListItemsChanged), 1u);
    list.selectItem(pad9);
    list.clearSelection();
    EXPECT_TRUE(list.getSelectedItems().empty());
}

TEST_F(ListFolders, NativePresetIDsAndTheirCommonPart)
{
    std::vector<std::int64_t> ids;
    ModulePresetList::collectNativePresetIDs(*at(u"\\Local"), ids);
    // Sorted because the order in which folders and presets are collected isn't part of what is
    // tested. Subfolders are included: 4 comes from Sub.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 4})) << "the NKS preset is not native";

    struct Case
    {
        std::vector<std::int64_t> a, b, restA, restB;
    };
    // In the first row 3 is in both lists and leaves both. In the third row 7 stands twice in one
    // list and is dropped entirely, although the other list doesn't have it; what remains are the
    // IDs found exactly once in the two lists together.
    const Case cases[] = {
        {{1, 2, 3}, {3, 4}, {1, 2}, {4}},
        {{5, 6}, {}, {5, 6}, {}},
        {{7, 8, 7}, {9}, {8}, {9}},
        {{1, 2}, {2, 1}, {}, {}},
    };
    for (Case c : cases)
    {
        // Both lists are changed in place, which is why the loop takes each case by value.
        ModulePresetList::removeCommonPresetIDs(c.a, c.b);
        EXPECT_EQ(c.a, c.restA);
        EXPECT_EQ(c.b, c.restB);
    }
}

TEST_F(ListFolders, DefaultFolderSkipsAHiddenShowcase)
{
    auto* showcase = list.getRoot().addChildAt(std::make_unique<PresetVirtualFolder>("Showcase"), true);
    ASSERT_EQ(showcase->getPath(), u"\\Showcase");
    for (bool hide : {false, true})
    {
        list.getOptions()[PresetBrowserPrefs::kHideShowcaseFolder].set(hide);
        // The listed folder left the tree: the list falls back to its default.
        auto* gone = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Gone"));
        // Listing a folder and then taking it out of the tree leaves the list without a valid
        // folder, so that each round really has to choose the default.
        list.showFolder(gone, false);
        list.getRoot().removeChild(gone);
        list.selectDefaultFolder(false);
        EXPECT_EQ(list.getShownFolderPath(), hide ? u"\\Local" : u"\\Showcase") << hide;
    }
    // A library that cannot answer lists nothing.
    list.showFolder(at(u"\\Local\\Bass"), false);
    lib.impl().setStatus(AM_Presets::kStatusFullScan);
    list.selectDefaultFolder(false);
    EXPECT_EQ(list.getItemCount(), 0);
}

TEST_F(ListFolders, DisplayRootScope)
{
    EXPECT_EQ(list.getDisplayRootScope(), u"");
    // Setting the display root also lists that folder, and null brings both back to the root of
    // the tree.
    list.setDisplayRoot(at(u"\\Local\\Bass"));
    EXPECT_EQ(list.getDisplayRootScope(), u"\\Local\\Bass");
    EXPECT_EQ(list.getShownFolder(), at(u"\\Local\\Bass"));
    list.setDisplayRoot(nullptr);
    EXPECT_EQ(list.getDisplayRootScope(), u"");
    EXPECT_EQ(list.getShownFolder(), &list.getRoot());
}

TEST_F(ListFolders, VisibleFoldersBelowTheDisplayRootThenTheOtherBranches)
{
    // One branch open to view and one hidden, each with a child. The expected lists contain
    // neither Junk nor Old, so hiding a folder takes its whole branch away.
    auto* favourites = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Favourites"));
    favourites->addChild(std::make_unique<PresetVirtualFolder>("Red"));
    auto* junk = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Junk"));
    junk->addChild(std::make_unique<PresetVirtualFolder>("Old"));
    junk->setHidden(true);
    auto names = [&](bool includeCollapsed)
    {
        std::vector<std::string> out;
        // Each entry pairs a folder with its depth, counted from the display root, which isn't
        // listed itself.
        for (auto [level, f] : list.collectVisibleFolders(includeCollapsed))
            out.push_back(std::to_string(level) + " " + f->getName());
        return out;
    };
    EXPECT_EQ(names(true), (std::vector<std::string>{"1 Local", "2 Bass", "3 Sub", "2 Lead", "1 User", "1 Favourites",
                                                     "2 Red"}));
    list.setDisplayRoot(at(u"\\Local\\Bass"));
    // With Bass as root, Sub moves up from level 3 to 1. Local and User are left out, and
    // Favourites follows as another branch. Red is missing even with includeCollapsed set, since
    // that flag doesn't open the other branches.
    EXPECT_EQ(names(true), (std::vector<std::string>{"1 Sub", "1 Favourites"})) << "collapsed branches stay closed";
    favourites->setExpanded(true);
    // Sub is listed without includeCollapsed because the display root was expanded when it was
    // set.
    EXPECT_EQ(names(false), (std::vector<std::string>{"1 Sub", "1 Favourites", "2 Red"}));
    EXPECT_TRUE(at(u"\\Local\\Bass")->isExpanded()) << "the display root opens";
}

TEST_F(ListFolders, ReadyLibraryRebuildsTheDomainsKeepingTheListedFolder)
{
    list.showFolder(at(u"\\Local\\Bass\\Sub"), false);
    // Lead is neither listed nor a parent of the listed folder, so it can be open after the
    // rebuild just because its state was carried over.
    at(u"\\Local\\Lead")->setExpanded(true);
    list.rebuildFolderTree();
    EXPECT_TRUE(at(u"\\Local\\Lead")->isExpanded()) << "expanded folders stay expanded over a rebuild";

    fs::create_directories(lib.folder.path / "Local/Keys");
    writeCache({"Bass", "Bass/Sub", "Keys", "Lead"});
    // The status is reported to the list directly, in the order of a real scan: first busy, then
    // ready. The messages are cleared in between, so that what is counted belongs to the ready
    // step.
    list.stateChanged(lib.library, AM_Presets::kStatusFullScan, 0);
    viewMan.messages.clear();
    list.stateChanged(lib.library, AM_Presets::kStatusReady, 0);
    EXPECT_TRUE(at(u"\\Local\\Keys"));
    // The tree is new, so the listed folder has to be found again by its path, and its items are
    // listed from the library.
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass\\Sub");
    EXPECT_EQ(itemNames(), std::vector<std::string>{"Deep"});
    EXPECT_TRUE(at(u"\\Local\\Bass")->isExpanded());
    EXPECT_EQ(count(kMsg_LibraryReady), 1u);
    EXPECT_EQ(list.getFolderCountState(), 1);

    // The listed folder vanished with the next scan: "Local" is listed instead.
    fs::remove_all(lib.folder.path / "Local/Bass");
    // Disk and cache both lose Bass, and with it the listed Sub, so the stored path can no longer
    // be found in the rebuilt tree.
    writeCache({"Keys", "Lead"});
    list.stateChanged(lib.library, AM_Presets::kStatusRescanning, 0);
    list.stateChanged(lib.library, AM_Presets::kStatusReady, 0);
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local");
}

TEST_F(ListFolders, ReadyRefreshLogsItsTimeWhenProfiling)
{
    // The time is logged with this option on. The count of one covers both status changes, so the
    // scan's start logs no time.
    list.getOptions()[PresetBrowserPrefs::kProfilePresetScan].set(true);
    TestLogCapture log;
    list.stateChanged(lib.library, AM_Presets::kStatusFullScan, 0);
    list.stateChanged(lib.library, AM_Presets::kStatusReady, 0);
    EXPECT_EQ(TestLogCapture::countContaining("database ready update in "), 1);
}

TEST_F(ListFolders, UpdateFolderListFollowsAnotherInstancesChange)
{
    list.showFolder(at(u"\\Local\\Bass"), false);
    viewMan.messages.clear();
    // Nothing was changed since the library was opened, so the call returns without touching the
    // tree or posting anything.
    list.updateFolderList();
    EXPECT_TRUE(viewMan.messages.empty()) << "an unchanged counter is no change, lock or not";

    // Another instance scanned a new folder into the cache and raised the counter.
    fs::create_directories(lib.folder.path / "Local/Keys");
    {
        // A second Database on the same file plays the other instance. The block ends its life
        // before the list looks again.
        AM_Presets::Database other(lib.folder.wide("lib.presetsdb"));
        DirectoryNode root(u"\\", u"\\", u"\\");
        auto* local =
            root.children.emplace_back(std::make_unique<DirectoryNode>(lib.folder.wide("Local"), u"\\Local")).get();
        // Lead and Sub are left out of this tree along with User, so the update has to remove
        // folders as well as add Keys.
        for (const char* b : {"Bass", "Keys"})
            local->children.push_back(std::make_unique<DirectoryNode>(lib.folder.wide(std::string("Local/") + b),
                                                                      u"\\Local\\" + AM_STD::utf8ToWide(b)));
        other.impl->updateDirCache(root, other.impl->database(), false);
        // updateFolderList goes by this counter, so it has to rise for the new cache to be
        // noticed.
        AM_Sqlite::exec(other.impl->database(), "UPDATE main.globals SET dbcc = dbcc + 1;");
    }
    EXPECT_FALSE(at(u"\\Local\\Keys"));
    list.updateFolderList();
    EXPECT_TRUE(at(u"\\Local\\Keys"));
    // Lead's directory is still on disk. It leaves the tree because the cache no longer has it.
    EXPECT_FALSE(at(u"\\Local\\Lead"));
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass");
    for (std::uint32_t m : {73u, 72u, 71u, 115u})
        EXPECT_GE(count(m), 1u) << m;
    viewMan.messages.clear();
    // The counter's new value was taken over by the call before, so the same change isn't handled
    // a second time.
    list.updateFolderList();
    EXPECT_TRUE(viewMan.messages.empty());
}

// A stored search as the search folders list it; its group drops the searches named gone
// when the search lists are rebuilt.
class SearchFolder : public PresetVirtualFolder
{
public:
    SearchFolder(std::string n, std::int64_t searchID, std::string what)
        : PresetVirtualFolder(std::move(n)), id(searchID), criteria(std::move(what))
    {
    }
    // The ID and the criteria are what a list can compare when the folder itself is gone, since
    // two searches may have equal criteria under different names and IDs.
    std::optional<std::int64_t> getSearchID() const override { return id; }
    std::string getSearchCriteria() const override { return criteria; }

private:
    std::int64_t id;
    std::string criteria;
};
class SearchGroup : public PresetVirtualFolder
{
public:
    using PresetVirtualFolder::PresetVirtualFolder;
    void onSearchesChanged() override
    {
        // A name that isn't found is skipped. The folder must not be used after removeChild, even
        // if the list was showing it.
        for (const std::string& g : gone)
            if (PresetFolder* f = findFolderByName(g, false)) removeChild(f);
    }
    std::vector<std::string> gone;
};

TEST_F(ListFolders, AVanishedSearchFallsBackToAnEqualOneElseLocal)
{
    struct Case
    {
        std::vector<std::string> gone;
        const char16_t* shown;
    };
    // Warm and "Warm again" both search for "warm", Cold for something else. With Warm gone the
    // list passes over Cold and takes "Warm again" although its ID is 3 and not 1. With both gone
    // no equal search is left and Local is listed.
    const Case cases[] = {
        {{}, u"\\Searches\\Warm"},
        {{"Warm"}, u"\\Searches\\Warm again"},
        {{"Warm", "Warm again"}, u"\\Local"},
    };
    for (const Case& c : cases)
    {
        auto* group = static_cast<SearchGroup*>(list.getRoot().addChild(std::make_unique<SearchGroup>("Searches")));
        auto* warm = group->addChild(std::make_unique<SearchFolder>("Warm", 1, "warm"));
        group->addChild(std::make_unique<SearchFolder>("Cold", 2, "cold"));
        group->addChild(std::make_unique<SearchFolder>("Warm again", 3, "warm"));
        list.showFolder(warm, false);
        // Set after the search is listed, so that it vanishes while shown. From the notification
        // on, warm may point to a removed folder and isn't used any more.
        group->gone = c.gone;
        lib.impl().notifySearchesChanged();
        EXPECT_EQ(list.getShownFolderPath(), c.shown);
        // Takes the group out again, so that the next round's paths below \Searches lead to its
        // own folders.
        list.getRoot().removeChild(group);
    }
}

TEST(ModulePresetListRefresh, ADomainDirectoryThatCannotBeMadeIsLogged)
{
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    TempFolder disk;
    // A regular file where a parent directory is needed makes creating blocked/Local fail on any
    // platform.
    writeFileBelow(disk.path, "blocked", "a file where a folder should be");
    CountingList list(viewMan, prefs);
    list.getRoot().addChild(std::make_unique<PresetDBFolder>("Local", disk.wide("blocked/Local")));
    TestLogCapture log;
    // The failure is logged and not thrown, and the refresh still runs to its end, as the logged
    // time below shows.
    EXPECT_NO_THROW(list.refreshFolders());
    EXPECT_EQ(TestLogCapture::countContaining("can't create the preset folder"), 1);
    EXPECT_EQ(TestLogCapture::countContaining("update folder list in "), 1);
    EXPECT_TRUE(fs::is_regular_file(disk.path / "blocked")) << "nothing in its way was removed";

    // Without a library the missing "Local" directory is made and read from disk.
    CountingList fresh(viewMan, prefs);
    fresh.getRoot().addChild(std::make_unique<PresetDBFolder>("Local", disk.wide("made/Local")));
    // Written after the folder object was made, so Bass can enter the tree just through the
    // refresh that reads the disk.
    writeFileBelow(disk.path, "made/Local/Bass/x.kpz");
    fresh.refreshFolders();
    EXPECT_TRUE(fresh.folderAt(u"\\Local\\Bass"));
    EXPECT_EQ(fresh.getShownFolderPath(), u"\\Local");
}

} // namespace

// Two instances share one library file; only the lock holder scans. When the holder quits in
// the middle of a scan, the next instance to look takes the lock over and scans again.
TEST(ListLibraryLock, AFollowerTakesOverTheLockOfAnInstanceThatQuitDuringItsScan)
{
    TempFolder where;
    writeTagsDatabase(where.file("t.tagsdb"), 0);
    // Each call opens the same library file with the same roots, as a separate program instance
    // would, and marks it ready without a scan.
    auto openInstance = [&]
    {
        auto library = std::make_unique<AM_Presets::Database>(where.wide("lib.presetsdb"));
        library->addRoot(u"\\Local", where.wide("Local"));
        library->addRoot(u"\\User", where.wide("User"));
        library->impl->open(where.wide("t.tags"), where.wide("t.nksmap"), false, false, false);
        library->impl->setStatus(AM_Presets::kStatusReady);
        return library;
    };
    // The first to open gets the lock, so the holder must be made before the follower.
    auto holder = openInstance();
    auto follower = openInstance();
    ASSERT_TRUE(holder->impl->fileLock().held());
    ASSERT_FALSE(follower->impl->fileLock().held());

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList list(viewMan, prefs);
    // The follower's unique_ptr keeps the ownership, so the shared pointer must not delete it.
    list.setLibrary(std::shared_ptr<AM_Presets::Database>(follower.get(), [](AM_Presets::Database*) {}));
    // The scan state is kept where both instances see it: set through the holder, it is read as 3
    // through the follower below.
    holder->impl->setScanState(3);

    list.updateFolderList();
    EXPECT_FALSE(follower->impl->fileLock().held()) << "the holder still runs";
    EXPECT_EQ(follower->impl->getScanState(), 3);

    // Destroying the holder frees the lock but leaves the scan state at 3. A free lock together
    // with an unfinished scan is what the follower finds at its next look.
    holder.reset();
    list.updateFolderList();
    EXPECT_TRUE(follower->impl->fileLock().held());
    EXPECT_EQ(follower->impl->getScanState(), 2) << "the broken-off scan starts again here";
    EXPECT_EQ(follower->impl->status(), AM_Presets::kStatusRescanning);
    // The list lets go of the library while the follower still exists. Locals are then destroyed
    // in reverse order, so the temporary directory goes after everything that has files open in
    // it.
    list.releaseLibrary();
}
