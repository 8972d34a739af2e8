/*
 * Tests the folders that show the search history and the saved searches as children, one child per
 * stored search. A child runs its search against the library when asked for its presets, so its
 * count follows the display root and the state of the database. Searches are added to the two
 * stores first and appear after rebuildChildren; from there the tests save, drag, rename, delete
 * and clear them through the folders.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "LibraryTreeRig.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "presets/lists/AM_PresetFolderMenu.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "support/LogCapture.h"

namespace
{

// The two search folders over fresh search tables of the rig's library, with presets below
// \Local\Bass (three) and \User (one).
class SearchFolders : public ::testing::Test
{
protected:
    // The stores and their tables must exist before the two folders are made, since the folders
    // take the stores as constructor arguments. The root of the tree owns the folders; history and
    // saved are plain pointers into it and stay valid while the rig lives.
    SearchFolders()
    {
        auto& impl = rig.lib.impl();
        impl.searchHistory = std::make_shared<AM_Presets::SearchHistory>(rig.lib.library, 50);
        impl.searchHistory->createTable();
        impl.savedSearches = std::make_shared<AM_Presets::SavedSearches>(rig.lib.library);
        impl.savedSearches->createTable();
        rig.addLocal(1, 3);
        rig.lib.add(9, "Elsewhere", "\\User");
        history = static_cast<PresetSearchFolder*>(
            rig.list.getRoot().addChildAt(std::make_unique<PresetSearchFolder>("Search History", impl.searchHistory, 1), true));
        saved = static_cast<PresetSearchFolder*>(
            rig.list.getRoot().addChild(std::make_unique<PresetSearchFolder>("Saved Searches", impl.savedSearches, 0)));
    }
    // The cast is unchecked and relies on these folders having only search entries as children. A
    // bad index throws from at() instead of reading past the end.
    PresetSearchItemFolder* entry(PresetSearchFolder* folder, std::size_t i)
    {
        return static_cast<PresetSearchItemFolder*>(folder->getChildren().at(i).get());
    }
    // A drag carries the paths of the folders, not pointers, so the drop target has to find them
    // again in the tree.
    static AM_DragDrop::Session dragged(const std::vector<const PresetFolder*>& folders)
    {
        std::vector<std::u16string> paths;
        for (const PresetFolder* f : folders)
            paths.push_back(f->getPath());
        return draggedFolders(paths);
    }

    LibraryTreeRig rig;
    PresetSearchFolder* history = nullptr;
    PresetSearchFolder* saved = nullptr;
};

// A search without text, path or tags finds all four presets, three below \Local\Bass and one in
// \User. It has no text to use as its title, hence "all presets". The folder's own count is that
// of its searches, here 1, not that of the presets they find.
TEST_F(SearchFolders, AnEmptySearchIsAllPresetsOfTheDisplayRoot)
{
    rig.lib.impl().searchHistory->addNewItem("", {}, {});
    rig.lib.impl().savedSearches->addNewItem("P2", {}, {});
    history->rebuildChildren();
    saved->rebuildChildren();
    ASSERT_EQ(history->getChildren().size(), 1u);
    EXPECT_EQ(history->getPresetCount(), 1u);
    PresetSearchItemFolder* all = entry(history, 0);
    EXPECT_EQ(all->getTitle(), "all presets");
    EXPECT_EQ(all->getPresetCount(), 4u);
    // The count drops from 4 to 3 without another rebuild, because the entry asks the library
    // anew.
    rig.list.setDisplayRoot(rig.local);
    EXPECT_EQ(all->getPresetCount(), 3u);
    ASSERT_EQ(saved->getChildren().size(), 1u);
    EXPECT_EQ(LibraryTreeRig::idsOf(entry(saved, 0)->getPresets()), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(entry(saved, 0)->getTitle(), "P2");
}

TEST_F(SearchFolders, ASearchTheLibraryCannotAnswerIsEmptyAndLogged)
{
    rig.lib.impl().searchHistory->addNewItem("", {}, {});
    history->rebuildChildren();
    PresetSearchItemFolder* all = entry(history, 0);
    // Renaming the table makes the query of the entry fail while the stored searches stay
    // readable. The count and the list each log their own error and come back empty.
    AM_Sqlite::exec(rig.lib.db(), "ALTER TABLE presets RENAME TO presetsGone;");
    TestLogCapture log;
    EXPECT_EQ(all->getPresetCount(), 0u);
    EXPECT_TRUE(all->getPresets().empty());
    EXPECT_EQ(log.countContaining("PresetSearch getPresetCount error:"), 1);
    EXPECT_EQ(log.countContaining("PresetSearch getPresets error:"), 1);
    AM_Sqlite::exec(rig.lib.db(), "ALTER TABLE presetsGone RENAME TO presets;");
}

TEST_F(SearchFolders, SavingByActionAndByDragRenamingOnlyWhenSaved)
{
    auto first = rig.lib.impl().searchHistory->addNewItem("P1", {}, {});
    rig.lib.impl().searchHistory->addNewItem("P3", {}, {});
    history->rebuildChildren();
    EXPECT_FALSE(entry(history, 0)->canRename());
    PresetFolderMenu menu;
    entry(history, 0)->addMenuItems(&menu, 0, 0);
    ASSERT_NE(menu.find("Save Search"), nullptr);
    // Saving moves the search: the history goes from two entries to one, the saved folder gets the
    // same item, and the list shows it at its new place. Both folders are up to date without a
    // call to rebuildChildren.
    menu.find("Save Search")->run();
    ASSERT_EQ(history->getChildren().size(), 1u);
    ASSERT_EQ(saved->getChildren().size(), 1u);
    EXPECT_EQ(entry(saved, 0)->getItem(), first) << "the same search, moved";
    EXPECT_EQ(rig.list.getShownFolderPath(), entry(saved, 0)->getPath());
    EXPECT_TRUE(entry(saved, 0)->canRename());

    // One history entry dragged onto the saved searches is saved; a saved one or two at once are not.
    AM_DragDrop::Session own = dragged({entry(saved, 0)});
    EXPECT_EQ(saved->queryDrop(own).text, "Not Allowed");
    // P1 has left the history, so entry 0 is now P3.
    AM_DragDrop::Session one = dragged({entry(history, 0)});
    const AM_DragDrop::DropQuery offer = saved->queryDrop(one);
    EXPECT_EQ(AM_DragDrop::shownText(offer), "Save Search 'P3'");
    EXPECT_EQ(history->queryDrop(one).text, "Not Allowed");
    // The entry leaves the history here, so the path carried by this drag no longer leads to
    // anything and the session can't be used again.
    saved->performDrop(one);
    EXPECT_TRUE(history->getChildren().empty());
    EXPECT_EQ(saved->getChildren().size(), 2u);

    EXPECT_TRUE(entry(saved, 0)->rename(nullptr, "Mine"));
    const auto titles = [this]
    {
        std::vector<std::string> out;
        for (const auto& child : saved->getChildren())
            out.push_back(child->getTitle());
        // Sorted so that the check doesn't depend on the order in which the folder lists its
        // entries.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Mine", "P3"}));
    // Deletes whichever entry comes first, so only the number left is checked.
    entry(saved, 0)->performAction("Delete", nullptr);
    EXPECT_EQ(saved->getChildren().size(), 1u);
}

TEST_F(SearchFolders, HistoryClearsAndHidingIsPerFolder)
{
    rig.lib.impl().searchHistory->addNewItem("P1", {}, {});
    history->rebuildChildren();
    PresetFolderMenu menu;
    // The result tells whether the folder added something to the menu. Saved searches have no such
    // item and return false, even with a null menu.
    EXPECT_TRUE(history->addMenuItems(&menu, 0, 0));
    EXPECT_FALSE(saved->addMenuItems(nullptr, 0, 0));
    menu.find("Clear")->run();
    EXPECT_TRUE(history->getChildren().empty());
    EXPECT_FALSE(history->hasContent());

    history->setHidden(true);
    // Hiding is stored in the list's options under a key of its own, so the folder of saved
    // searches stays visible.
    EXPECT_TRUE(rig.list.getOptions()[PresetBrowserPrefs::kHideSearchHistoryFolder].get());
    EXPECT_FALSE(saved->isHidden());
}

} // namespace
