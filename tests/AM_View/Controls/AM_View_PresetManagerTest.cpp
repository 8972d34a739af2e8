// The preset browser's folder tree over a small real library: drops and their verdicts,
// the new-folder dialog and the style of dragged entries.
#include "AM_View/Controls/AM_View_PresetManager.h"

#include <gtest/gtest.h>

#include "AM_View/AM_ViewDialogService.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "tests/AM_View/Controls/PresetBrowserRig.h"

namespace
{
// Stands in for the real dialogs and answers them at once with a prepared button and name, so no
// window or user is needed.
class ManagerDialogs : public AM_ViewDialogService
{
public:
    void showDialog(const std::string& name, const Values& values, Done done) override
    {
        // The name is recorded before the answer is given, so a cancelled dialog is listed too.
        // The values passed in go back unchanged except for NameText, and done runs before this
        // returns, so a test can check the outcome right after opening the dialog.
        shown.push_back(name);
        Values result = values;
        result["NameText"] = answer;
        done(button, result);
    }
    std::vector<std::string> shown;
    // Both must be set before a dialog is opened, because showDialog reads them immediately.
    std::string answer, button;
};

class PresetManagerView : public PresetBrowserRig
{
protected:
    PresetManagerView()
    {
        vm.setDialogService(&dialogs);
        manager = new AM_View_PresetManager(&vm, {0, 0, 200, 400});
        vm.getSkinRoot()->addChildControl(manager, 0xFFFFFFFFu, false);
        manager->setEditMode(false);
        manager->setListName("Presets");
        // Binding takes no argument and relies on the list name set just before. One draw follows,
        // so that the tree has been laid out before a test asks for rows or hovers over them.
        manager->bindPresetList();
        AM_Context context;
        manager->draw(context);
    }
    // The row index of a folder, or -1.
    std::int32_t rowOf(const PresetFolder* folder)
    {
        // One copy of the rows serves both the bounds check and the comparison. Folders are
        // matched by address, and those inside a collapsed parent have no row, so the parent must
        // be expanded first.
        const auto all = manager->rows();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].second == folder) return static_cast<std::int32_t>(i);
        return -1;
    }
    AM_DragDrop::DropQuery hover(float y, AM_DragDrop::Session& drag)
    {
        // The verdict takes no position of its own, so the drag point has to be set before it is
        // asked for. The x stays at 60 and the tests vary the height alone.
        manager->setDragPoint({60.0f, y});
        AM_DragDrop::DropQuery q;
        manager->dropVerdict(q, drag);
        return q;
    }
    AM_DragDrop::Session dragOf(const std::string& relative)
    {
        AM_Clipboard::Item item;
        // The drag carries a single preset path and allows both copy and move, so a refusal comes
        // from the place of the drop and not from a missing effect.
        item.addEntry({AM_Clipboard::kPathEntry, kKPZPreset, false, AM_Clipboard::WidePath(wide(relative))});
        AM_DragDrop::Session s;
        s.items.add(std::move(item));
        s.allowedEffects = AM_DragDrop::kCopy | AM_DragDrop::kMove;
        return s;
    }
    ManagerDialogs dialogs;
    AM_View_PresetManager* manager = nullptr;
};
} // namespace

TEST_F(PresetManagerView, DropsGoOnAFolderRowNotAtTheEdgesOrBelowTheRows)
{
    write("Outside/New.kpz", preset(""));
    AM_DragDrop::Session drag = dragOf("Outside/New.kpz");
    // Lead gets a row only once its parent is expanded, so this has to come before rowOf.
    at(u"\\Local")->setExpanded(true);
    const std::int32_t lead = rowOf(at(u"\\Local\\Lead"));
    // Rules out -1 for a missing row, and also row 0, whose upper part lies in the edge zone
    // tested below.
    ASSERT_GE(lead, 1);
    // The middle of the row: rows are 16 pixels high, so row 2 would give 40.
    const float rowY = 16.0f * static_cast<float>(lead) + 8.0f;
    EXPECT_NE(hover(rowY, drag).effect, AM_DragDrop::kEffectNone) << "a file folder takes the preset";

    // A height of 2 is still within the first row, yet the edge zone wins over the folder beneath
    // it.
    const AM_DragDrop::DropQuery top = hover(2.0f, drag);
    EXPECT_EQ(top.text, "Not Allowed");
    EXPECT_EQ(top.effect, AM_DragDrop::kEffectNone);
    const float below = 16.0f * static_cast<float>(manager->rows().size()) + 20.0f;
    EXPECT_EQ(hover(below, drag).effect, AM_DragDrop::kEffectNone);
}

TEST_F(PresetManagerView, TheTopEdgeScrollsTheTreeUp)
{
    at(u"\\Local")->setExpanded(true);
    at(u"\\Local\\Bass")->setExpanded(true);
    // Two rows of 16 pixels, fewer than the expanded tree has, so this tree can scroll. It must be
    // named, bound and drawn here, since the fixture did that for its own manager alone.
    auto* small = new AM_View_PresetManager(&vm, {0, 0, 200, 32});
    vm.getSkinRoot()->addChildControl(small, 0xFFFFFFFFu, false);
    small->setListName("Presets");
    small->bindPresetList();
    AM_Context context;
    small->draw(context);
    ASSERT_GT(static_cast<std::int32_t>(small->rows().size()), small->getVisibleRows());
    // Moves one row down first, because a tree already at its top could not show an upward scroll.
    small->mouseWheel(0, -1, 0, {10, 10}, false);
    ASSERT_EQ(small->getFirstRow(), 1);
    AM_DragDrop::Session drag = dragOf("Local/Bass/Pad.kpz");
    small->setDragPoint({60.0f, 2.0f});
    AM_DragDrop::DropQuery q;
    small->dropVerdict(q, drag);
    EXPECT_EQ(q.text, "Not Allowed");
    // The step takes no position, so the point and verdict above must come first. One step brings
    // the first row from 1 back to 0, although the drop itself is refused there.
    small->autoScrollStep();
    EXPECT_EQ(small->getFirstRow(), 0);
}

TEST_F(PresetManagerView, CreateNewMakesAFolderWithTheTrimmedName)
{
    dialogs.button = "Create";
    dialogs.answer = "  Pads  ";
    manager->openNewFolderDialog(*at(u"\\Local\\Lead"));
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"AM_View_PresetManager.newFolder"}));
    // The spaces around the answer are gone and the folder lies inside the one passed to the
    // dialog.
    EXPECT_TRUE(std::filesystem::is_directory(path("Local/Lead/Pads")));
    dialogs.button = "Cancel";
    // A usable name is given along with Cancel, so the button alone must prevent the folder.
    dialogs.answer = "Other";
    manager->openNewFolderDialog(*at(u"\\Local\\Lead"));
    EXPECT_FALSE(std::filesystem::exists(path("Local/Lead/Other")));
}

TEST_F(PresetManagerView, AForeignPromiseEntryThatHoldsNoTextGetsTheEmptyStyle)
{
    // The third field is false for an entry from elsewhere. Its text is a path, and the label is
    // the last part of it: "Lead" from "\\Local\\Lead".
    const AM_Clipboard::Entry named{AM_Clipboard::kPathEntry, 0, false, std::string(AM_STD::wideToUtf8(u"\\Local\\Lead"))};
    const AM_View_PresetManager::DragItemStyle style = manager->getDragItemStyle(named);
    EXPECT_FALSE(style.empty);
    EXPECT_EQ(style.text, "Lead");
    const AM_Clipboard::Entry bytes{AM_Clipboard::kPathEntry, 0, false, AM_Clipboard::Bytes{1, 2, 3}};
    EXPECT_TRUE(manager->getDragItemStyle(bytes).empty);
    // This entry does hold text, but it is marked as the program's own and there is no drag source
    // behind it, so the text is not used as a label.
    const AM_Clipboard::Entry ownWithoutSource{AM_Clipboard::kPathEntry, 0, true, std::string("x")};
    EXPECT_TRUE(manager->getDragItemStyle(ownWithoutSource).empty);
}

TEST_F(PresetManagerView, TheContextMenuOffersFolderCommandsForFileFoldersOnly)
{
    const auto enabled = [](const AM_Menu::Menu& menu) {
        std::vector<std::string> out;
        // Collects the enabled actions at the top level only. Greyed entries, sub-menus and other
        // items are left out, so the comparison shows exactly what can be chosen directly.
        for (const auto& item : menu.getItems())
            if (const auto* action = dynamic_cast<const AM_Menu::Action*>(item.get()))
                if (!(action->getFlags() & AM_Menu::Action::kDisabled)) out.push_back(action->getText());
        return out;
    };
    EXPECT_EQ(enabled(manager->buildContextMenu(at(u"\\Local\\Lead"))),
              (std::vector<std::string>{"Refresh", "Create New...", "Rename...", "Open in Finder"}));
    // With no folder under the pointer, Refresh is the one command that needs no target.
    EXPECT_EQ(enabled(manager->buildContextMenu(nullptr)), (std::vector<std::string>{"Refresh"}));
}
