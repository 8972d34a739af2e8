// A folder's context-menu entries as the browser's menu shows and runs them.
#include "AM_View/Controls/presets/AM_PresetBrowserMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/lists/AM_PresetFolderMenu.h"

namespace
{
class PlainFolder : public PresetFolder
{
public:
    using PresetFolder::PresetFolder;
    std::string getTypeName() const override { return "Plain"; }
};

// A folder with entries of its own: one per position asked for, the flags passed through.
class EntryFolder : public PlainFolder
{
public:
    EntryFolder() : PlainFolder("Pads") {}
    // Both callbacks capture this, so the folder must outlive any menu built from it. The override
    // never calls the base version and adds just two entries, so the "Move to Trash" the tests
    // find third is not added here. A null menu adds nothing and still answers true.
    bool addMenuItems(PresetFolderMenu* menu, std::int32_t position, std::uint32_t flags) override
    {
        if (!menu) return true;
        menu->addAction("Rebuild", flags, [this, position] { chosen.push_back("Rebuild " + std::to_string(position)); });
        menu->addAction("Clear", 0, [this] { chosen.push_back("Clear"); }).enabled = false;
        return true;
    }
    std::vector<std::string> chosen;
};

std::vector<std::string> texts(const AM_Menu::Menu& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.getItems())
        out.push_back(item->getText());
    return out;
}

// The menu keeps ownership of the returned action. An index past the end throws from at(), while
// an item that is not an Action gives null, which callers must check.
AM_Menu::Action* actionAt(const AM_Menu::Menu& menu, std::size_t index)
{
    return dynamic_cast<AM_Menu::Action*>(menu.getItems().at(index).get());
}
} // namespace

TEST(PresetBrowserMenus, AFoldersEntriesBecomeActionsInOrderAndRunTheirCallbacks)
{
    AM_ViewMan vm;
    EntryFolder folder;
    // Position 3 comes back in the callback's text as "Rebuild 3", and kCheckable reaches only the
    // Rebuild entry because Clear is added with flags 0.
    AM_Menu::Menu menu = AM_PresetBrowserMenus::buildFolderMenu(vm, folder, 3, AM_Menu::Action::kCheckable);
    ASSERT_EQ(texts(menu), (std::vector<std::string>{"Rebuild", "Clear", "Move to Trash"}));

    AM_Menu::Action* rebuild = actionAt(menu, 0);
    AM_Menu::Action* clear = actionAt(menu, 1);
    AM_Menu::Action* trash = actionAt(menu, 2);
    ASSERT_TRUE(rebuild && clear && trash);
    EXPECT_EQ(rebuild->getFlags(), AM_Menu::Action::kCheckable) << "the folder's flags are kept";
    // Masking tests the disabled bit alone, so other flags on the entry would not fail this. The
    // bit stems from enabled = false in addMenuItems.
    EXPECT_EQ(clear->getFlags() & AM_Menu::Action::kDisabled, AM_Menu::Action::kDisabled);
    EXPECT_EQ(trash->getFlags() & AM_Menu::Action::kDisabled, AM_Menu::Action::kDisabled)
        << "a folder without a directory has nothing to trash";

    // The view manager lays the menu out and hands back the chosen entry's id.
    std::int32_t counter = 0;
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    menu.build(vm, 0, 37, counter);
    EXPECT_TRUE(menu.dispatch(rebuild->getId()));
    EXPECT_EQ(folder.chosen, (std::vector<std::string>{"Rebuild 3"}));
    // The result is left unchecked; what counts is that chosen still holds only the one entry from
    // Rebuild.
    menu.dispatch(trash->getId());
    EXPECT_EQ(folder.chosen.size(), 1u) << "the base's trash entry has no action";
}

TEST(PresetBrowserMenus, AFolderWithoutEntriesGivesOnlyItsTrashEntry)
{
    AM_ViewMan vm;
    PlainFolder folder("Plain");
    PresetFolderMenu none;
    AM_Menu::Menu empty(&vm);
    AM_PresetBrowserMenus::appendFolderEntries(empty, none);
    EXPECT_TRUE(empty.empty());
    // The temporary menu lives until the full expression ends, and texts returns its own strings,
    // so nothing dangles.
    EXPECT_EQ(texts(AM_PresetBrowserMenus::buildFolderMenu(vm, folder, 0, 0)),
              (std::vector<std::string>{"Move to Trash"}));
}
