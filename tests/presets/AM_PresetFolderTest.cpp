/*
 * Checks the folder tree behind the preset lists: paths, row navigation, searching, cached counts,
 * file kinds, library queries, icons and menus. The tree tests share a fixture whose list owns the
 * folders, while the tests hold raw pointers to them. State such as expanded, hidden or the
 * display root is set on a folder or list first, and the answers are then read back through other
 * methods. Counts need an explicit update before names show them. Library, view and skin are
 * supplied by test helpers, so expected values follow from the data set up in each test.
 */
#include "presets/lists/AM_PresetFolder.h"

#include <gtest/gtest.h>

#include "presets/lists/AM_PresetFolderMenu.h"

#include "LibraryFixture.h"
#include "PresetListsTestSupport.h"
#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/lists/AM_SpecialFolders.h"

namespace
{

// A folder that counts what a test tells it to, and how often it was asked.
class CountedFolder : public PresetFolderWithCountInName
{
public:
    // The number passed in is what a later query will return; the name doesn't show it until
    // updatePresetCount() has run.
    CountedFolder(std::string n, std::uint32_t c) : PresetFolderWithCountInName(std::move(n)), count(c) {}
    std::uint32_t getPresetCount() override
    {
        // Counting the queries lets a test prove that names and content checks work from the
        // stored count.
        ++asked;
        return count;
    }
    // Drops the stored count whatever argument comes in.
    void onCountsInvalid(std::int32_t) override { invalidateCount(); }
    std::string getTypeName() const override { return "Counted"; }
    std::uint32_t count;
    int asked = 0;
};

// \Local (Bass (Sub), Lead), \User (Pads), all collapsed unless a test opens them.
class FolderTree : public ::testing::Test
{
protected:
    // Children are added in row order, which the navigation and count tests rely on. addChild()
    // takes ownership and returns the raw pointer that is kept here.
    FolderTree() : list(viewMan, prefs)
    {
        root = &list.getRoot();
        local = root->addChild(std::make_unique<PresetVirtualFolder>("Local"));
        bass = local->addChild(std::make_unique<PresetVirtualFolder>("Bass"));
        sub = bass->addChild(std::make_unique<PresetVirtualFolder>("Sub"));
        lead = local->addChild(std::make_unique<PresetVirtualFolder>("Lead"));
        user = root->addChild(std::make_unique<PresetVirtualFolder>("User"));
        pads = user->addChild(std::make_unique<PresetVirtualFolder>("Pads"));
    }
    // Lets the parameter tables name folders as text, with an empty string for "no such
    // neighbour".
    PresetFolder* byName(const std::string& n)
    {
        if (n == "root") return root;
        if (n.empty()) return nullptr;
        return root->findFolderByName(n, false);
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList list;
    PresetFolder *root, *local, *bass, *sub, *lead, *user, *pads;
};

TEST_F(FolderTree, PathsAndDepthsFollowTheTree)
{
    EXPECT_EQ(root->getPath(), u"\\");
    EXPECT_EQ(local->getPath(), u"\\Local");
    EXPECT_EQ(bass->getPath(), u"\\Local\\Bass");
    EXPECT_EQ(sub->getPath(), u"\\Local\\Bass\\Sub");
    // The root has depth 0, so Local, Bass and Sub are at 1, 2 and 3.
    EXPECT_EQ(sub->getDepth(), 3);
    EXPECT_EQ(sub->getPresetList(), &list);
    EXPECT_EQ(sub->getAncestorAtDepth(1), local);
    EXPECT_EQ(sub->getAncestorAtDepth(0), root);
    // A depth below the folder's own gives the folder itself, not null.
    EXPECT_EQ(sub->getAncestorAtDepth(7), sub);

    // A sub-tree built before it is attached takes its paths when it reaches the root.
    auto loose = std::make_unique<PresetVirtualFolder>("Keys");
    PresetFolder* e = loose->addChild(std::make_unique<PresetVirtualFolder>("EP"));
    // Without a root above it a folder has no path yet, so the result is empty.
    EXPECT_EQ(e->getPath(), u"");
    // With true the new child goes in front of the existing ones, so Keys comes before Pads.
    user->addChildAt(std::move(loose), true);
    EXPECT_EQ(e->getPath(), u"\\User\\Keys\\EP");
    EXPECT_EQ(user->getFirstChild()->getName(), "Keys");
    // Forward slashes work as well as backslashes, but upper and lower case must match.
    EXPECT_EQ(root->findFolderByPath(u"/User/Keys/EP", false), e);
    EXPECT_EQ(root->findFolderByPath(u"\\user\\keys\\ep", false), nullptr);
}

// The names of the expected neighbours are empty where the walk ends. With "all" set, rows inside
// closed folders count too.
struct NavigationCase
{
    const char* from;
    bool all;
    const char* next;
    const char* previous;
};

class FolderNavigation : public FolderTree, public ::testing::WithParamInterface<NavigationCase>
{
};

TEST_P(FolderNavigation, WalksTheVisibleRows)
{
    const auto& c = GetParam();
    local->setExpanded(true);
    PresetFolder* f = byName(c.from);
    // From Bass the next row is Lead while Bass is closed, but Sub when all rows count. Going back
    // from Lead likewise gives Bass or Sub. Sub itself isn't visible here, yet it still finds its
    // neighbours, and Local has none before it because the root is not a row.
    EXPECT_EQ(f->getNext(c.all), byName(c.next)) << c.from;
    EXPECT_EQ(f->getPrevious(c.all), byName(c.previous)) << c.from;
}

// Local is open, Bass and User are closed.
INSTANTIATE_TEST_SUITE_P(Rows, FolderNavigation,
                         ::testing::Values(NavigationCase{"Local", false, "Bass", ""},
                                           NavigationCase{"Bass", false, "Lead", "Local"},
                                           NavigationCase{"Bass", true, "Sub", "Local"},
                                           NavigationCase{"Sub", false, "Lead", "Bass"},
                                           NavigationCase{"Lead", false, "User", "Bass"},
                                           NavigationCase{"Lead", true, "User", "Sub"},
                                           NavigationCase{"User", false, "", "Lead"},
                                           NavigationCase{"User", true, "Pads", "Lead"},
                                           NavigationCase{"Pads", false, "", "User"}));

TEST_F(FolderTree, CountsRowsAndShowsFoldersBelowOpenParents)
{
    // Closed, the tree shows Local and User. All six folders below the root count with true, and
    // opening Local adds Bass and Lead to make four.
    EXPECT_EQ(root->countRows(false), 2);
    EXPECT_EQ(root->countRows(true), 6);
    local->setExpanded(true);
    EXPECT_EQ(root->countRows(false), 4);
    EXPECT_TRUE(bass->isShown());
    EXPECT_FALSE(sub->isShown());
    bass->setExpanded(true);
    EXPECT_TRUE(sub->isShown());
    // Hiding a folder takes everything below it out of view, even though Local and Bass are still
    // expanded.
    local->setHidden(true);
    EXPECT_FALSE(sub->isShown());
}

TEST_F(FolderTree, VisitPrefersNearerFoldersAndNeverItself)
{
    // A "Sub" below Local's first child and another directly below User.
    PresetFolder* nearSub = user->addChild(std::make_unique<PresetVirtualFolder>("Sub"));
    EXPECT_EQ(local->findFolderByName("Sub", false), sub);
    EXPECT_EQ(user->findFolderByName("Sub", false), nearSub);
    // Direct children are tested before the search goes deeper, but then one child's whole branch
    // is searched before the next. From the root, Local's branch is finished first, so its Sub at
    // depth 3 wins over User's Sub at depth 2.
    EXPECT_EQ(root->findFolderByName("Sub", false), sub);
    // The search covers what lies below the starting folder, so Bass can't find itself.
    EXPECT_EQ(bass->visit([&](const PresetFolder& f) { return &f == bass; }), nullptr);
    EXPECT_EQ(root->findFolderByName("Sub", true), nullptr) << "no file folders in this tree";

    std::vector<std::string> order;
    // Unlike visit(), this includes the starting folder. A parent comes before its children, and
    // the children run from last to first: User before Local, and the newly added Sub before Pads.
    PresetFolder::visitAll(root, [&](PresetFolder& f) { order.push_back(f.getName()); });
    EXPECT_EQ(order, (std::vector<std::string>{"\\", "User", "Sub", "Pads", "Local", "Lead", "Bass", "Sub"}));

    user->removeChild(nearSub);
    user->removeChild(sub); // not a child of User: nothing happens
    EXPECT_EQ(user->getChildren().size(), 1u);
    EXPECT_EQ(root->countRows(true), 6);
}

TEST_F(FolderTree, CountInNameWaitsForTheCountThenShowsIt)
{
    auto* counted = static_cast<CountedFolder*>(pads->addChild(std::make_unique<CountedFolder>("Warm", 12)));
    EXPECT_EQ(counted->getDisplayName(), "Warm (*)");
    // An unknown count is treated as no content, although the folder would report 12 if asked.
    EXPECT_FALSE(counted->hasContent());
    counted->updatePresetCount();
    EXPECT_EQ(counted->getDisplayName(), "Warm (12)");
    EXPECT_TRUE(counted->hasContent());
    // Content passes up through more than one level: User holds Pads, and Pads holds the counted
    // folder.
    EXPECT_TRUE(user->hasContent()) << "a child with content gives its parent content";
    // Changing the source alone doesn't refresh the name; the stored 12 has to be invalidated
    // first, and the next update then picks up the 0.
    counted->count = 0;
    PresetFolder::visitAll(root, [](PresetFolder& f) { f.onCountsInvalid(0); });
    EXPECT_EQ(counted->getDisplayName(), "Warm (*)");
    counted->updatePresetCount();
    EXPECT_EQ(counted->getDisplayName(), "Warm (0)");
    // One query for each of the two updates; reading names and checking for content asked nothing.
    EXPECT_EQ(counted->asked, 2);
}

TEST(PresetFolderHelpers, FileKindsAndMetaColumns)
{
    // The check looks at the ending of the file name and is case-sensitive, so Pad.KPZ fails. A
    // ".kpz" in a directory name doesn't count, nor does a file called just ".kpz". Tuning files
    // are not presets.
    struct Case
    {
        const char16_t* file;
        bool native, tuning, preset;
    } cases[] = {
        {u"/a/Pad.kpz", true, false, true},     {u"/a/Pad.KPZ", false, false, false},
        {u"/a/Scale.tun", false, true, false},  {u"/a/Pad.fxp", false, false, true},
        {u"/a/Pad.nksfx", false, false, true},  {u"/a/Pad.vstpreset", false, false, true},
        {u"/a.kpz/Pad", false, false, false},   {u"/a/.kpz", false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PresetFolder::isNativePresetFile(c.file), c.native) << AM_STD::wideToUtf8(c.file);
        EXPECT_EQ(PresetFolder::isTuningFile(c.file), c.tuning) << AM_STD::wideToUtf8(c.file);
        EXPECT_EQ(PresetFolder::isPresetFile(c.file), c.preset) << AM_STD::wideToUtf8(c.file);
    }
    // The index is the kind. 0 and 8 lie just outside the named columns and give an empty name.
    const char* columns[] = {"", "Author", "Description", "Usage", "Name", "Path", "Tag", "Bank", ""};
    for (int kind = 0; kind <= 8; ++kind)
        EXPECT_EQ(PresetFolder::metaColumnName(kind), columns[kind]);
}

// The display root on a real library: a root whose name holds quotes or GLOB characters
// limits a library folder to its own presets and those below it, nothing that merely
// matches it as a pattern.
TEST(PresetFolderHelpers, DisplayRootSelectsOnlyItsOwnPresets)
{
    // The library outlives the list that holds it.
    OpenLibrary lib;
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList list(viewMan, prefs);
    // The deleter does nothing because lib owns the database; the list merely borrows it through
    // the shared pointer.
    list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
    // Contains decoys for pattern matching: as a GLOB, "Bob's [old]" would match "Bob's o", and
    // "a*" would match "abc". "\Localx" shares a prefix with Local without lying below it.
    const char* rows[] = {"\\Local\\Bob's [old]", "\\Local\\Bob's [old]\\Sub", "\\Local\\Bob's o",
                          "\\Local\\a*",          "\\Local\\a*\\Deep",        "\\Local\\abc",
                          "\\Local\\abc\\Deep",   "\\Localx",                 "\\User"};
    std::int64_t id = 1;
    for (const char* r : rows)
        lib.add(id++, "P", r);
    PresetFolder* untagged = list.getRoot().addChild(std::make_unique<PresetUntaggedFolder>("Untagged"));
    auto shownPaths = [&]
    {
        std::vector<std::string> paths;
        // Ids were handed out from 1 in the order of rows, so number - 1 leads back to the path.
        for (const PresetListItem& item : untagged->getPresets())
            paths.push_back(rows[item.entry->number - 1]);
        std::sort(paths.begin(), paths.end());
        return paths;
    };

    // Without a display root nothing is filtered, and all nine rows count, the one in \User
    // included.
    EXPECT_FALSE(PresetQueryFolder::displayRootOf(list));
    EXPECT_EQ(untagged->getPresetCount(), 9u);

    struct Case
    {
        const char* folder;
        std::vector<std::string> paths;
    } cases[] = {
        {"Bob's [old]", {"\\Local\\Bob's [old]", "\\Local\\Bob's [old]\\Sub"}},
        {"a*", {"\\Local\\a*", "\\Local\\a*\\Deep"}},
        {"abc", {"\\Local\\abc", "\\Local\\abc\\Deep"}},
    };
    PresetFolder* local = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Local"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        PresetFolder* f = local->addChild(std::make_unique<PresetVirtualFolder>(c.folder));
        // Each pass replaces the previous display root, and both the count and the listing must
        // follow it without a separate refresh.
        list.setDisplayRoot(f);
        EXPECT_EQ(PresetQueryFolder::displayRootOf(list), f->getPath());
        EXPECT_EQ(untagged->getPresetCount(), c.paths.size());
        EXPECT_EQ(shownPaths(), c.paths);
    }
}

} // namespace

// Icons come from the skin by name, the ".svg" file first, and only when the browser wants one.
TEST(PresetFolderIcons, LookedUpInTheSkinByNameWithOrWithoutExtension)
{
    // Three distinct addresses stand in for graphics. They are compared as pointers, so the
    // integers behind them don't matter.
    int pictures[3] = {};
    auto* svg = reinterpret_cast<AM_Graphic*>(&pictures[0]);
    auto* upper = reinterpret_cast<AM_Graphic*>(&pictures[1]);
    auto* bare = reinterpret_cast<AM_Graphic*>(&pictures[2]);
    struct Case
    {
        std::vector<std::pair<std::string, AM_Graphic*>> skin;
        bool wanted;
        AM_Graphic* icon;
        // The exact sequence of names asked for: it stops at the first hit and stays empty when no
        // icon is wanted.
        std::vector<std::string> lookups;
    };
    const Case cases[] = {
        {{{"Tags.svg", svg}, {"Tags.SVG", upper}, {"Tags", bare}}, true, svg, {"Tags.svg"}},
        {{{"Tags.SVG", upper}, {"Tags", bare}}, true, upper, {"Tags.svg", "Tags.SVG"}},
        {{{"Tags", bare}}, true, bare, {"Tags.svg", "Tags.SVG", "Tags"}},
        {{}, true, nullptr, {"Tags.svg", "Tags.SVG", "Tags"}},
        {{{"Tags.svg", svg}}, false, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        // A new view for each case, so its record of lookups starts empty.
        FakeViewMan viewMan;
        viewMan.graphics = {c.skin.begin(), c.skin.end()};
        PresetVirtualFolder tags("Tags", "Tags");
        EXPECT_EQ(tags.getIcon(&viewMan, c.wanted), c.icon);
        EXPECT_EQ(viewMan.graphicLookups, c.lookups);
    }

    FakeViewMan viewMan;
    // The skin does hold the file folder icon, so the null for "Plain" comes from the folder
    // having no icon name. The empty lookup list confirms that the skin wasn't even asked.
    viewMan.graphics = {{"BrowserIcon-FileFolder.svg", svg}};
    EXPECT_EQ(PresetVirtualFolder("Plain").getIcon(&viewMan, true), nullptr) << "a grouping node without icon";
    EXPECT_TRUE(viewMan.graphicLookups.empty());
    PresetMergedFSFolder bass("Bass", u"/tmp/Bass", {u"/tmp/Bass"});
    EXPECT_EQ(bass.getIcon(&viewMan, true), svg);
    EXPECT_EQ(bass.getIcon(nullptr, true), nullptr) << "no editor, no skin";
}

TEST(PresetFolderMenus, TheBaseOffersADisabledTrashEntryAndNoItems)
{
    PresetVirtualFolder plain("Plain");
    PresetFolderMenu menu;
    // A null menu is accepted and adds nothing, which is why one action is expected after two
    // calls.
    plain.addTrashAction(nullptr);
    plain.addTrashAction(&menu);
    ASSERT_EQ(menu.getActions().size(), 1u);
    EXPECT_EQ(menu.getActions()[0].text, "Move to Trash");
    EXPECT_FALSE(menu.getActions()[0].enabled);
    // The entry has no handler behind it, so code that runs actions must look at this before
    // calling.
    EXPECT_FALSE(menu.getActions()[0].run);
    // False reports that the base class added nothing, with or without a menu; the count below
    // confirms that the trash entry is still alone.
    EXPECT_FALSE(plain.addMenuItems(&menu, 0, 0));
    EXPECT_FALSE(plain.addMenuItems(nullptr, 0, 0));
    EXPECT_EQ(menu.getActions().size(), 1u);
}
