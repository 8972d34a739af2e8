/*
 * Checks how the folders of a library-backed preset list build their tree, and how they count and
 * list presets. The fixture writes a directory cache into a real library, loads it back, adds
 * preset rows and hangs one \Local folder, built from that cache, under the list's root. The tree
 * then comes from the cache or from a rescan of the disk, while the presets come from library rows
 * matched by tree path. Library status, the junk option and the directory on disk each change what
 * a folder shows.
 */
#include "presets/lists/AM_PresetDBFolder.h"

#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "PresetListsTestSupport.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

// Renders each item as sort key, number and favourite, so one comparison checks both order and
// content. Preset 2 with favourite 3 gives "pad 2#2/3"; a preset without a favourite ends in -1.
std::vector<std::string> shown(const std::vector<PresetListItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.sortKey() + "#" + std::to_string(i.entry->number) + "/" + std::to_string(i.entry->favourite));
    return out;
}

// A real library whose directory cache holds \Local with Bass (Sub), Bob's Pads and Lead,
// and the list that shows it.
class DBFolders : public ::testing::Test
{
protected:
    DBFolders() : list(viewMan, prefs)
    {
        // The library is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing; the default one would delete an object it does not own.
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        for (const char* d : {"Local/Bass/Sub", "Local/Bob's Pads", "Local/Lead"})
            fs::create_directories(lib.folder.path / d);
        const std::u16string local = lib.folder.wide("Local");
        AM_Presets::DirectoryNode root(u"\\", u"\\", u"\\");
        // The raw pointers l and bass stay valid while nodes are appended, because the vectors
        // hold unique_ptrs and the nodes themselves do not move.
        auto* l = root.children.emplace_back(std::make_unique<AM_Presets::DirectoryNode>(local, u"\\Local")).get();
        // The cache keeps the walk's order; the folders sort themselves.
        l->children.push_back(std::make_unique<AM_Presets::DirectoryNode>(local + u"/Lead", u"\\Local\\Lead"));
        auto* bass = l->children.emplace_back(
            std::make_unique<AM_Presets::DirectoryNode>(local + u"/Bass", u"\\Local\\Bass")).get();
        bass->children.push_back(
            std::make_unique<AM_Presets::DirectoryNode>(local + u"/Bass/Sub", u"\\Local\\Bass\\Sub"));
        l->children.push_back(
            std::make_unique<AM_Presets::DirectoryNode>(local + u"/Bob's Pads", u"\\Local\\Bob's Pads"));
        // The cache has to be stored before it can be loaded, and loaded before buildFromCache
        // below takes the tree's first child, \Local. With an empty tree, at(0) would throw.
        lib.impl().updateDirCache(root, lib.db(), false);
        EXPECT_TRUE(lib.impl().loadBrowserTree(false));

        lib.add(1, "Pad 10", "\\Local\\Bass");
        lib.add(2, "pad 2", "\\Local\\Bass");
        lib.add(3, "Pad 9", "\\Local\\Bass", 2);
        lib.add(4, "Deep", "\\Local\\Bass\\Sub");
        lib.add(5, "Soft", "\\Local\\Bob's Pads");
        lib.add(6, "Trash", "\\Local\\Bass");
        lib.tag(6, 0);  // junk
        lib.tag(2, 3);  // favourite 3
        // This tag does not count as a favourite: preset 1 is expected as "Pad 10#1/-1".
        lib.tag(1, 10005);

        domain = static_cast<PresetDBFolder*>(
            list.getRoot().addChild(std::make_unique<PresetDBFolder>("Local", local)));
        domain->buildFromCache(lib.impl().browserTree().root.children.at(0).get());
    }
    PresetDBFolder* folder(const char16_t* treePath)
    {
        // The cast is unchecked, so the path must name a folder the tests know to be a
        // PresetDBFolder.
        return static_cast<PresetDBFolder*>(list.getRoot().findFolderByPath(treePath, true));
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    // Declared before list and so destroyed after it, because list holds a pointer that does not
    // keep the library alive.
    OpenLibrary lib;
    CountingList list;
    PresetDBFolder* domain = nullptr;
};

TEST_F(DBFolders, TreeComesFromTheDirectoryCache)
{
    std::vector<std::string> paths;
    PresetFolder::visitAll(domain, [&](PresetFolder& f) { paths.push_back(AM_STD::wideToUtf8(f.getPath())); });
    // A parent comes before its children, and siblings come in descending name order, although the
    // cache holds them as Lead, Bass, Bob's Pads.
    EXPECT_EQ(paths, (std::vector<std::string>{"\\Local", "\\Local\\Lead", "\\Local\\Bob's Pads", "\\Local\\Bass",
                                               "\\Local\\Bass\\Sub"}));
    EXPECT_EQ(folder(u"\\Local\\Bob's Pads")->getPathCondition().sql, "p.path = ?");
    EXPECT_EQ(folder(u"\\Local\\Bob's Pads")->getPathCondition().params,
              std::vector<std::string>{"\\Local\\Bob's Pads"});
    EXPECT_EQ(folder(u"\\Local\\Bass")->getDirectory(), lib.folder.wide("Local/Bass"));
    EXPECT_TRUE(PresetDBFolder("Loose", u"/x").getPathCondition().sql.empty());
    // Building from no node empties the folder rather than keeping the old children.
    domain->buildFromCache(nullptr);
    EXPECT_TRUE(domain->getChildren().empty());
}

TEST_F(DBFolders, CountAndListOnlyTheirOwnPresets)
{
    PresetDBFolder* bass = folder(u"\\Local\\Bass");
    EXPECT_EQ(bass->getPresetCount(), 3u) << "junk left out, Sub not included";
    // The order ignores case and compares digits as numbers: 2, 9, 10. A plain string comparison
    // would put "Pad 10" first and "pad 2" last.
    EXPECT_EQ(shown(bass->getPresets()), (std::vector<std::string>{"pad 2#2/3", "Pad 9 (NKS)#3/-1", "Pad 10#1/-1"}));
    EXPECT_EQ(bass->getPresets()[0].getFullPath(), lib.folder.wide("Local/Bass/pad 2.kpz"));
    EXPECT_EQ(bass->getPresets()[0].folder, bass);
    EXPECT_EQ(folder(u"\\Local\\Bob's Pads")->getPresetCount(), 1u);
    EXPECT_EQ(folder(u"\\Local\\Bass\\Sub")->getPresetCount(), 1u);
    // Presets of subfolders are not added up into their parent.
    EXPECT_EQ(domain->getPresetCount(), 0u);

    // The same folder object follows the option without a rebuild: Trash joins the three others.
    list.getOptions()[PresetBrowserPrefs::kShowJunk].set(true);
    EXPECT_EQ(bass->getPresetCount(), 4u);
    EXPECT_EQ(bass->getPresets().size(), 4u);
}

// A folder's tree path is bound, so a name holding a quote, a statement, wildcards or
// non-ASCII letters counts and lists its own presets and leaves every other row alone.
TEST_F(DBFolders, NamesThatWouldBreakASplicedStatementShowTheirOwnPresets)
{
    // In a spliced SQL literal the doubled quote of the last name would collapse into one and
    // match the fixture's Bob's Pads.
    const std::string names[] = {"[x]*?", "\xC3\x84hre \xC3\xBC", "'); DROP TABLE presets; --",
                                 "Bob''s Pads"};
    std::int64_t id = 20;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // The directory must exist on disk, since listing a folder whose directory is gone gives
        // nothing and asks for a refresh.
        fs::create_directories(lib.folder.path / "Local" / name);
        lib.add(id, "Only " + std::to_string(id), "\\Local\\" + name);
        auto* child = static_cast<PresetDBFolder*>(domain->addChild(std::make_unique<PresetDBFolder>(
            name, AM_STD::utf8ToWide((lib.folder.path / "Local" / name).string()))));
        EXPECT_EQ(child->getPresetCount(), 1u);
        EXPECT_EQ(shown(child->getPresets()),
                  std::vector<std::string>{"Only " + std::to_string(id) + "#" + std::to_string(id) + "/-1"});
        ++id;
    }
    EXPECT_EQ(folder(u"\\Local\\Bob's Pads")->getPresetCount(), 1u)
        << "\"Bob''s Pads\" is a folder of its own";
    // Six rows from the fixture plus four from the loop: the table survived the name with the DROP
    // statement.
    EXPECT_EQ(lib.rows().size(), 10u);
}

TEST_F(DBFolders, UnreadableLibraryShowsNothing)
{
    PresetDBFolder* bass = folder(u"\\Local\\Bass");
    for (std::int32_t status : {0, 1, 4, 5})
    {
        lib.impl().setStatus(status);
        EXPECT_EQ(bass->getPresetCount(), 0u) << status;
        EXPECT_TRUE(bass->getPresets().empty()) << status;
    }
    // The same folder counts its three presets again, so the earlier statuses only hid the rows.
    for (std::int32_t status : {2, 3, 6})
    {
        lib.impl().setStatus(status);
        EXPECT_EQ(bass->getPresetCount(), 3u) << status;
    }
    list.setLibrary(nullptr);
    EXPECT_EQ(bass->getPresetCount(), 0u);
}

TEST_F(DBFolders, VanishedDirectoryWarnsAndAsksForARefresh)
{
    fs::remove_all(lib.folder.path / "Local/Bob's Pads");
    TestLogCapture log;
    // The row for "Soft" is still in the library, yet the missing directory alone makes the
    // listing empty.
    EXPECT_TRUE(folder(u"\\Local\\Bob's Pads")->getPresets().empty());
    EXPECT_TRUE(list.needsRefresh());
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_NE(viewMan.dialogs[0].message.find("Bob's Pads' could not be found. Will refresh now."), std::string::npos);
}

TEST_F(DBFolders, RescanBuildsTheSubTreeFromDisk)
{
    // These directories are made after the cache was loaded, so only a walk of the disk can find
    // them.
    fs::create_directories(lib.folder.path / "Local/Bass/Sub/Deeper");
    fs::create_directories(lib.folder.path / "Local/Bass/Acid 10");
    fs::create_directories(lib.folder.path / "Local/Bass/Acid 9");
    PresetDBFolder* bass = folder(u"\\Local\\Bass");
    bass->rescan();
    std::vector<std::string> paths;
    PresetFolder::visitAll(bass, [&](PresetFolder& f) { paths.push_back(AM_STD::wideToUtf8(f.getPath())); });
    // Descending order again, with numbers compared as numbers: 10 comes before 9.
    EXPECT_EQ(paths, (std::vector<std::string>{"\\Local\\Bass", "\\Local\\Bass\\Sub", "\\Local\\Bass\\Sub\\Deeper",
                                               "\\Local\\Bass\\Acid 10", "\\Local\\Bass\\Acid 9"}));
    // Row 4 is matched by tree path, so it still belongs to Sub after the rescan.
    EXPECT_EQ(folder(u"\\Local\\Bass\\Sub")->getPresetCount(), 1u);

    TestLogCapture log;
    PresetDBFolder gone("Gone", lib.folder.wide("Nowhere"));
    gone.rescan();
    EXPECT_EQ(TestLogCapture::countContaining("Warning: Can't access directory: "), 1);
}

} // namespace
