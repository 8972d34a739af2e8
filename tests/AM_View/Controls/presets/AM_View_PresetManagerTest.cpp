// The preset browser's folder tree over a small real library: drops and their verdicts,
// the edge scrolling of its timer, keys, copy and paste, the context menu's choices, drags
// of folders out, the new-folder dialog and the style of dragged entries.
#include "AM_View/Controls/presets/AM_View_PresetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "platform/AM_Dialogs.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "support/LogCapture.h"
#include "support/ViewGraphics.h"
#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"

namespace
{
class ManagerDialogs : public AM_ViewDialogService
{
public:
    // Notes which dialog was asked for and calls done before returning, with the caller's values
    // and NameText replaced. The folder is thus made, or not, by the time the call that opened the
    // dialog returns.
    void showDialog(const std::string& name, const Values& values, Done done) override
    {
        shown.push_back(name);
        Values result = values;
        result["NameText"] = answer;
        done(button, result);
    }
    std::vector<std::string> shown;
    // Both start empty, so a test that expects an answer has to set the button as well as the
    // text.
    std::string answer, button;
};

class ManagerClipboard : public AM_ViewClipboard
{
public:
    // Hands out a copy, so the content stays for another paste. Until something is copied there is
    // nothing to give, and that is how a test sees that no copy took place.
    std::optional<AM_Clipboard::Items> paste() override { return held; }
    void copy(AM_Clipboard::Items items) override { held = std::move(items); }
    std::optional<AM_Clipboard::Items> held;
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
        // The name has to be set before the binding, since bindPresetList takes no argument and
        // depends on the name to find its list.
        manager->setListName("Presets");
        manager->bindPresetList();
        AM_Context context;
        manager->draw(context);
    }
    // The row index of a folder, or -1.
    std::int32_t rowOf(const PresetFolder* folder)
    {
        // The index counts from the top of the whole tree and not from the first row in view. A
        // folder that is hidden, or lies in a collapsed branch, has no row and gives -1.
        const auto all = manager->rows();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].second == folder) return static_cast<std::int32_t>(i);
        return -1;
    }
    AM_DragDrop::DropQuery hover(float y, AM_DragDrop::Session& drag)
    {
        // The verdict has no point among its arguments, so the drag point must be set first. The
        // answer is written into q, which starts out fresh on every call.
        manager->setDragPoint({60.0f, y});
        AM_DragDrop::DropQuery q;
        manager->dropVerdict(q, drag);
        return q;
    }
    AM_DragDrop::Session dragOf(const std::string& relative)
    {
        AM_Clipboard::Item item;
        // An entry that is not promised: the path is there from the start. The session names no
        // source view, so the tree sees it as a drag from another program.
        item.addEntry({AM_Clipboard::kPathEntry, kKPZPreset, false, AM_Clipboard::WidePath(wide(relative))});
        AM_DragDrop::Session s;
        s.items.add(std::move(item));
        s.allowedEffects = AM_DragDrop::kCopy | AM_DragDrop::kMove;
        return s;
    }
    vec2 rowPoint(const PresetFolder* folder, float x = 60.0f)
    {
        // The middle of a 16 high row, counted from the first row in view. Row 3 with first row 1
        // gives 16 * 2 + 8 = 40. A folder without a row counts as -1 and lands above the tree, so
        // tests that could meet this check rowOf first.
        return {x, 16.0f * static_cast<float>(rowOf(folder) - manager->getFirstRow()) + 8.0f};
    }
    void click(const vec2& point, std::uint32_t mods = 0)
    {
        vm.handleMouseDown(point, mods);
        vm.handleMouseUp(point);
    }
    // Opens the context menu with a right click and chooses the entry of that text.
    void choose(const vec2& point, const std::string& text)
    {
        // A failed ASSERT or the FAIL below leaves only this helper, not the test that called it.
        // It also needs a function returning void, which is why entryFlags does without one.
        vm.handleMouseDown(point, AM_View_PresetManager::kRight);
        vm.handleMouseUp(point);
        ASSERT_TRUE(vm.isMenuOpen()) << "the right click opened no menu";
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text && text == e->text)
            {
                vm.finishPopupMenu(i);
                return;
            }
        // Choosing 0 closes the menu without picking an entry, so that a missing text does not
        // leave the menu open.
        vm.finishPopupMenu(0);
        FAIL() << "no entry " << text;
    }
    // The flags of a menu entry by its text, after a right click; none when absent.
    std::optional<std::uint32_t> entryFlags(const vec2& point, const std::string& text)
    {
        vm.handleMouseDown(point, AM_View_PresetManager::kRight);
        vm.handleMouseUp(point);
        // No value means that the entry is absent, which is not the same as an entry whose flags
        // are 0.
        std::optional<std::uint32_t> out;
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text && text == e->text) out = e->flags;
        vm.finishPopupMenu(0);
        return out;
    }
    ManagerDialogs dialogs;
    // Unlike the dialogs, this is not connected by the constructor; a test that copies or pastes
    // gives it to the view manager itself.
    ManagerClipboard clipboard;
    AM_View_PresetManager* manager = nullptr;
};
} // namespace

TEST_F(PresetManagerView, DropsGoOnAFolderRowNotAtTheEdgesOrBelowTheRows)
{
    write("Outside/New.kpz", preset(""));
    AM_DragDrop::Session drag = dragOf("Outside/New.kpz");
    // Lead has a row only while its parent is expanded.
    at(u"\\Local")->setExpanded(true);
    const std::int32_t lead = rowOf(at(u"\\Local\\Lead"));
    ASSERT_GE(lead, 1);
    // Leaves out the first row in view, which is right only while the tree is not scrolled; the
    // assert further down checks that.
    const float rowY = 16.0f * static_cast<float>(lead) + 8.0f;
    EXPECT_NE(hover(rowY, drag).effect, AM_DragDrop::kEffectNone) << "a file folder takes the preset";

    ASSERT_EQ(manager->getFirstRow(), 0);
    // A height of 2 is inside the strip that scrolls the tree when rows lie above. Here none do,
    // so the point has to answer like 8, the middle of the same row, and no scrolling is started.
    const AM_DragDrop::DropQuery top = hover(2.0f, drag);
    EXPECT_NE(top.effect, AM_DragDrop::kEffectNone) << "with nothing above, the top edge is the first row";
    EXPECT_EQ(top.effect, hover(8.0f, drag).effect);
    EXPECT_EQ(manager->getAutoScroll(), 0);
    // 20 past the bottom of the last row, in the empty part of the view.
    const float below = 16.0f * static_cast<float>(manager->rows().size()) + 20.0f;
    EXPECT_EQ(hover(below, drag).effect, AM_DragDrop::kEffectNone);
    // An effect is chosen beforehand, so the drop can be refused only for the place it was made
    // at.
    drag.chosenEffect = AM_DragDrop::kCopy;
    EXPECT_FALSE(manager->drop(drag)) << "a drop below the last row";
    EXPECT_FALSE(std::filesystem::exists(path("Local/Lead/New.kpz")));
}

TEST_F(PresetManagerView, EveryKindOfFolderAnswersADropByItsOwnRulesAndTakesIt)
{
    PresetRootFolder& root = list.getRoot();
    // The tree owns the new folder, and the pointer that addChild returns is kept to find its row
    // later.
    auto* favourite =
        static_cast<PresetFolder*>(root.addChild(std::make_unique<PresetFavouriteFolder>("Favourite 1", 1)));
    auto* favourites = static_cast<PresetFolder*>(
        root.addChild(std::make_unique<PresetFavouriteParentFolder>("Favourites")));
    at(u"\\Local")->setExpanded(true);
    AM_Context context;
    manager->draw(context);
    // A preset of the library dragged from a file manager that asks for a copy: the
    // window offers the effects a folder carries out on its own as well.
    const std::uint32_t fromFileManager =
        AM_DragDrop::kCopy | AM_DragDrop::kUnpack | AM_DragDrop::kLink | AM_DragDrop::kOther;
    // Move is not among the offered effects. The same drag gets three answers: the file folder
    // picks copy, the favourites folder picks link as its sign for marking, and the parent picks
    // none.
    const struct
    {
        const char* label;
        PresetFolder* folder;
        const char* shown;
        std::uint32_t effect;
    } cases[] = {
        {"a file folder copies", at(u"\\Local\\Lead"), "Copy To Lead", AM_DragDrop::kCopy},
        {"a favourites folder marks", favourite, "Mark As Favourite 1", AM_DragDrop::kLink},
        {"the favourites parent takes only favourites files", favourites, "Not Allowed",
         AM_DragDrop::kEffectNone},
    };
    for (const auto& c : cases)
    {
        // Without a row the hover would land outside the tree and be refused for the wrong reason.
        ASSERT_GE(rowOf(c.folder), 0) << c.label;
        AM_DragDrop::Session drag = dragOf("Local/Bass/Pad.kpz");
        drag.allowedEffects = fromFileManager;
        const AM_DragDrop::DropQuery q = hover(rowPoint(c.folder).y, drag);
        EXPECT_EQ(AM_DragDrop::shownText(q), c.shown) << c.label;
        EXPECT_EQ(q.effect, c.effect) << c.label;
    }

    // Through the editor's drop routing, as the window delivers a drag: the favourites row
    // takes the drop and marks the preset.
    AM_DragDrop::RoutedDrop routed;
    routed.x = rowPoint(favourite).x;
    routed.y = rowPoint(favourite).y;
    routed.session = dragOf("Local/Bass/Sub.kpz");
    routed.session.allowedEffects = fromFileManager;
    // dragOver gives its verdict and also leaves the answer in routed. The same object then goes
    // through dropOn and dropDone, in this order.
    EXPECT_EQ(vm.dragOver(routed), std::uint32_t{AM_DragDrop::kLink});
    EXPECT_EQ(AM_DragDrop::shownText(routed.answer), "Mark As Favourite 1");
    vm.dropOn(routed);
    vm.dropDone(routed);
    // The favourite is stored as a tag with the folder's number, so "Favourite 1", made with 1,
    // leaves "1".
    EXPECT_EQ(tagsOf(id("Local/Bass/Sub.kpz")), (std::vector<std::string>{"1"}));
    EXPECT_EQ(routed.targetPresetList, list.getName()) << "the list shows the mark once the drag is over";

    // A drop on another row than the one that said yes takes nothing.
    const std::vector<std::string> padTags = tagsOf(id("Local/Bass/Pad.kpz"));
    AM_DragDrop::Session drag = dragOf("Local/Bass/Pad.kpz");
    drag.allowedEffects = fromFileManager;
    ASSERT_EQ(hover(rowPoint(favourite).y, drag).effect, std::uint32_t{AM_DragDrop::kLink});
    // The point moves to another row with no new verdict asked for. The drop must notice that the
    // yes belonged to the row before, and the tags taken above must be the same afterwards.
    manager->setDragPoint(rowPoint(favourites));
    EXPECT_FALSE(manager->drop(drag));
    EXPECT_EQ(tagsOf(id("Local/Bass/Pad.kpz")), padTags);
}

namespace
{
// Another view of this editor that drags presets of the named kind.
class NamedSource : public AM_Clipboard::Initiator
{
public:
    explicit NamedSource(std::string kind, AM_Clipboard::Items items)
        : kind(std::move(kind)), items(std::move(items))
    {
    }
    // Each item is copied on its way out, so the source keeps its own and could be dragged again.
    void fillDragItems(AM_Clipboard::Items& out) override
    {
        for (const AM_Clipboard::Item& item : items.items())
            out.add(AM_Clipboard::Item(item));
    }
    std::uint32_t allowedDragEffects() const override { return AM_DragDrop::kCopy; }
    // The tree compares this name with the kind of its own list, and the cases below vary it.
    std::string getSourceName() const override { return kind; }
    std::string kind;
    AM_Clipboard::Items items;
};
} // namespace

TEST_F(PresetManagerView, DragsFromTheEditorsOwnViewsAreTakenOnlyFromListsOfItsKind)
{
    write("Outside/New.kpz", preset(""));
    at(u"\\Local")->setExpanded(true);
    const float leadY = 16.0f * static_cast<float>(rowOf(at(u"\\Local\\Lead"))) + 8.0f;
    struct Case
    {
        const char* label;
        std::string kind;
        bool taken;
    };
    for (const Case& c :
         {Case{"a view of this list's kind", list.getModuleFolderName(), true},
          Case{"another module's list", "OscPresets", false}, Case{"a view that names no kind", "", false}})
    {
        // An empty name here would make the first case the same as the last, which expects the
        // opposite.
        ASSERT_FALSE(list.getModuleFolderName().empty());
        NamedSource source(c.kind, dragOf("Outside/New.kpz").items);
        AM_DragDrop::DropQuery answer;
        // Takes the place of the platform's drag loop. The hover happens inside it, because the
        // view that started the drag is known only while the drag runs. It reports no effect, so
        // nothing is dropped.
        vm.setDragRunner(
            [&](const AM_Clipboard::Items& items, std::uint32_t allowed)
            {
                AM_DragDrop::Session inside;
                inside.items = items;
                inside.allowedEffects = allowed;
                answer = hover(leadY, inside);
                return static_cast<std::uint32_t>(AM_DragDrop::kEffectNone);
            });
        // Held long enough for a drag that stays within the editor.
        std::chrono::steady_clock::time_point clock{};
        vm.setTimeSource([&clock] { return clock; });
        // The order is fixed: the session starts, the clock passes the delay, and the mouse
        // movement after that sets off the runner. Moving the clock by hand spares the test a real
        // wait.
        vm.startDragSession(&source);
        clock += AM_ViewMan::kDragOutDelay;
        vm.handleMouseDrag({50.0f, 50.0f});
        // The time source refers to a clock that ends with this pass, so it is removed before the
        // loop goes round.
        vm.setTimeSource(nullptr);
        EXPECT_EQ(answer.effect != AM_DragDrop::kEffectNone, c.taken) << c.label;
        if (!c.taken)
        {
            EXPECT_EQ(answer.text, "Not Allowed") << c.label;
        }
    }
    vm.setDragRunner(nullptr);
    // The same item without a running session of the editor: with no source there is no kind to
    // compare, and the drag is accepted.
    AM_DragDrop::Session fromOutside = dragOf("Outside/New.kpz");
    EXPECT_NE(hover(leadY, fromOutside).effect, AM_DragDrop::kEffectNone)
        << "other programs' drags say no kind";
}

TEST_F(PresetManagerView, TheTopEdgeScrollsTheTreeUp)
{
    at(u"\\Local")->setExpanded(true);
    at(u"\\Local\\Bass")->setExpanded(true);
    // 32 high, so just two rows of 16 fit and the tree can be scrolled.
    auto* small = new AM_View_PresetManager(&vm, {0, 0, 200, 32});
    vm.getSkinRoot()->addChildControl(small, 0xFFFFFFFFu, false);
    small->setListName("Presets");
    small->bindPresetList();
    AM_Context context;
    small->draw(context);
    ASSERT_GT(static_cast<std::int32_t>(small->rows().size()), small->getVisibleRows());
    // One notch down puts a row above the view, which is what turns the top edge into a scrolling
    // edge.
    small->mouseWheel(0, -1, 0, {10, 10}, false);
    ASSERT_EQ(small->getFirstRow(), 1);
    AM_DragDrop::Session drag = dragOf("Local/Bass/Pad.kpz");
    small->setDragPoint({60.0f, 2.0f});
    AM_DragDrop::DropQuery q;
    small->dropVerdict(q, drag);
    // While the edge scrolls, the drop is refused although a folder lies under the point.
    EXPECT_EQ(q.text, "Not Allowed");
    // Runs the scroll step directly, so neither the timer nor its waiting time plays a part.
    small->autoScrollStep();
    EXPECT_EQ(small->getFirstRow(), 0);
}

TEST_F(PresetManagerView, CreateNewMakesAFolderWithTheTrimmedName)
{
    dialogs.button = "Create";
    // Blanks on both sides, to see them removed: the directory checked below is "Pads".
    dialogs.answer = "  Pads  ";
    at(u"\\Local")->setExpanded(true);
    choose(rowPoint(at(u"\\Local\\Lead")), "Create New...");
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"AM_View_PresetManager.newFolder"}));
    EXPECT_TRUE(std::filesystem::is_directory(path("Local/Lead/Pads")));
    dialogs.button = "Cancel";
    dialogs.answer = "Other";
    // Opened directly this time and not from the menu. "Other" would be a usable name, so only the
    // Cancel button keeps the folder from being made.
    manager->openNewFolderDialog(*at(u"\\Local\\Lead"));
    EXPECT_FALSE(std::filesystem::exists(path("Local/Lead/Other")));
}

TEST_F(PresetManagerView, AForeignPromiseEntryThatHoldsNoTextGetsTheEmptyStyle)
{
    // A path inside the library, held as UTF-8 text. The style shows only its last part, "Lead",
    // and its width is the tree's 200 less 16.
    const AM_Clipboard::Entry named{AM_Clipboard::kPathEntry, 0, false,
                                    std::string(AM_STD::wideToUtf8(u"\\Local\\Lead"))};
    const AM_View_PresetManager::DragItemStyle style = manager->getDragItemStyle(named);
    EXPECT_FALSE(style.empty);
    EXPECT_EQ(style.text, "Lead");
    EXPECT_FLOAT_EQ(style.width, 200.0f - 16.0f);
    EXPECT_FLOAT_EQ(style.rowHeight, 16.0f);
    EXPECT_FLOAT_EQ(style.iconWidth, 14.0f);
    EXPECT_FLOAT_EQ(style.textX, 12.0f) << "the text distance to the icon";
    EXPECT_FLOAT_EQ(style.textY, -2.0f) << "the row offset";
    EXPECT_FLOAT_EQ(style.textSize, 11.0f);
    // Raw bytes cannot be read as a path, so there is no text to show.
    const AM_Clipboard::Entry bytes{AM_Clipboard::kPathEntry, 0, false, AM_Clipboard::Bytes{1, 2, 3}};
    EXPECT_TRUE(manager->getDragItemStyle(bytes).empty);
    // The third value marks the entry as promised. Its text would have to come from the view that
    // made the promise, and with no such drag running the style stays empty even though a string
    // is present.
    const AM_Clipboard::Entry ownWithoutSource{AM_Clipboard::kPathEntry, 0, true, std::string("x")};
    EXPECT_TRUE(manager->getDragItemStyle(ownWithoutSource).empty);
}

TEST_F(PresetManagerView, TheContextMenuOffersFolderCommandsForFileFoldersOnly)
{
    // Looks at the top level only: sub-menus are no actions and are passed over, as are disabled
    // entries. The lists below are therefore what can be chosen directly.
    const auto enabled = [](const AM_Menu::Menu& menu)
    {
        std::vector<std::string> out;
        for (const auto& item : menu.getItems())
            if (const auto* action = dynamic_cast<const AM_Menu::Action*>(item.get()))
                if (!(action->getFlags() & AM_Menu::Action::kDisabled)) out.push_back(action->getText());
        return out;
    };
    EXPECT_EQ(enabled(manager->buildContextMenu(at(u"\\Local\\Lead"))),
              (std::vector<std::string>{"Refresh", "Create New...", "Rename...", "Open in Finder",
                                        "Move to Trash"}))
        << "the folder's own entries follow";
    // No folder stands for a press beside the rows, where only the refresh makes sense.
    EXPECT_EQ(enabled(manager->buildContextMenu(nullptr)), (std::vector<std::string>{"Refresh"}));
}

TEST_F(PresetManagerView, TheTimerScrollsARowPerTenthOfASecondWhileADragHoversAtAnEdge)
{
    at(u"\\Local")->setExpanded(true);
    at(u"\\Local\\Bass")->setExpanded(true);
    auto* small = new AM_View_PresetManager(&vm, {0, 0, 200, 32});
    vm.getSkinRoot()->addChildControl(small, 0xFFFFFFFFu, false);
    small->setEditMode(false);
    small->setListName("Presets");
    small->bindPresetList();
    AM_Context context;
    small->draw(context);
    // The highest possible first row, with the last row at the bottom of the view. Seven rows with
    // two in view would give 5.
    const std::int32_t last = static_cast<std::int32_t>(small->rows().size()) - small->getVisibleRows();
    ASSERT_GE(last, 2);
    // The timer's clock steps only where the test moves it: a slow machine's pauses between
    // two ticks are no tenths of a second.
    auto now = std::chrono::steady_clock::now();
    // Takes now by reference, so moving the variable moves the tree's clock.
    small->clock = [&now] { return now; };
    // 110 milliseconds is just over the tenth of a second that a row takes, so each call makes one
    // more row due.
    const auto later = [&now] { now += std::chrono::milliseconds(110); };
    // The new tree has to be in the view manager's timer chain before handleTimer can reach it.
    vm.updateTimerChain();

    AM_DragDrop::Session drag = dragOf("Local/Bass/Pad.kpz");
    small->setDragPoint({60.0f, 30.0f});
    AM_DragDrop::DropQuery q;
    small->dropVerdict(q, drag);
    EXPECT_EQ(q.text, "Not Allowed") << "the bottom edge scrolls instead";
    // 2 stands for scrolling down, where 0 means that no edge is hovered.
    ASSERT_EQ(small->getAutoScroll(), 2);
    // The first tick scrolls at once. The tick after it finds the clock unmoved and must not
    // scroll again.
    vm.handleTimer();
    EXPECT_EQ(small->getFirstRow(), 1);
    vm.handleTimer();
    EXPECT_EQ(small->getFirstRow(), 1) << "the next row waits a tenth of a second";
    // The tree is at row 1 already and needs last - 1 more steps. With last + 2 passes, three of
    // them run into the end and must not go past it.
    for (std::int32_t i = 0; i < last + 2; ++i)
    {
        later();
        vm.handleTimer();
    }
    EXPECT_EQ(small->getFirstRow(), last) << "it stops at the last row";
    // Ends the hover at the bottom edge, so that the scrolling up which follows starts from a new
    // verdict.
    small->leave(drag);
    later();
    small->setDragPoint({60.0f, 2.0f});
    small->dropVerdict(q, drag);
    later();
    vm.handleTimer();
    EXPECT_EQ(small->getFirstRow(), last - 1) << "and the top edge scrolls back up";
}

TEST_F(PresetManagerView, KeysStepExpandAndFallThroughAtTheEnds)
{
    vm.setKeyControl(true);
    click(rowPoint(at(u"\\Local")));
    ASSERT_EQ(list.getCurrentFileFolder(), at(u"\\Local"));
    // Read after the click, since the test needs the state that Return is about to flip, whichever
    // it is.
    const bool expanded = at(u"\\Local")->isExpanded();
    EXPECT_TRUE(vm.handleKeyEvent(AM_KeyCode::Return, 0, nullptr));
    EXPECT_NE(at(u"\\Local")->isExpanded(), expanded) << "Return toggles the current folder";
    // Return may have closed the folder. Down can step to a child only if it is open, so '+' is
    // sent where needed.
    if (!at(u"\\Local")->isExpanded()) vm.handleKeyEvent('+', 0, nullptr);
    ASSERT_TRUE(at(u"\\Local")->isExpanded());
    EXPECT_TRUE(vm.handleKeyEvent(AM_KeyCode::Down, 0, nullptr));
    EXPECT_EQ(list.getCurrentFileFolder(),
              manager->rows().at(static_cast<std::size_t>(rowOf(at(u"\\Local")) + 1)).second);
    EXPECT_TRUE(vm.handleKeyEvent(AM_KeyCode::Up, 0, nullptr));
    EXPECT_EQ(list.getCurrentFileFolder(), at(u"\\Local"));
    EXPECT_TRUE(vm.handleKeyEvent('-', 0, nullptr));
    EXPECT_FALSE(at(u"\\Local")->isExpanded());
    list.showFolder(manager->rows().front().second, true);
    // Asked of the tree itself and not through the view manager, so the result is the tree's own
    // refusal to use the key.
    EXPECT_FALSE(manager->handleKeyEvent(AM_KeyCode::Up, 0))
        << "nothing above the first row: the base handler answers";
}

TEST_F(PresetManagerView, AltCCopiesTheSelectedPresetsAndAltVPastesThemIntoTheCurrentFolder)
{
    vm.setClipboard(&clipboard);
    vm.setKeyControl(true);
    at(u"\\Local")->setExpanded(true);
    click(rowPoint(at(u"\\Local\\Lead")));
    ASSERT_EQ(list.getCurrentFileFolder(), at(u"\\Local\\Lead"));
    // The click made the folder current but selected no preset, so the key is not used up and the
    // clipboard stays empty.
    EXPECT_FALSE(vm.handleKeyEvent('c', AM_View_PresetManager::kAlt, nullptr))
        << "nothing selected, nothing copied";
    EXPECT_FALSE(clipboard.held);
    list.showFolder(at(u"\\Local\\Lead"), true);
    PresetListItem* saw = list.findItemByPath(wide("Local/Lead/Saw.kpz"));
    ASSERT_TRUE(saw);
    list.selectItem(saw);
    EXPECT_TRUE(vm.handleKeyEvent('c', AM_View_PresetManager::kAlt, nullptr));
    ASSERT_TRUE(clipboard.held);
    EXPECT_EQ(clipboard.held->items().size(), 1u);

    click(rowPoint(at(u"\\Local\\Bass")));
    ASSERT_EQ(list.getCurrentFileFolder(), at(u"\\Local\\Bass"));
    // The copy was sent as a lower case letter and the paste as an upper case one: both spellings
    // count. The target is the folder that is current now, not the one the preset came from.
    EXPECT_TRUE(vm.handleKeyEvent('V', AM_View_PresetManager::kAlt, nullptr));
    EXPECT_TRUE(std::filesystem::exists(path("Local/Bass/Saw.kpz")));
    EXPECT_TRUE(std::filesystem::exists(path("Local/Lead/Saw.kpz"))) << "a paste copies";
    clipboard.held.reset();
    vm.setClipboard(nullptr);
}

TEST_F(PresetManagerView, TheExpansionLevelIsChosenFromTheMenuAndCarriesTheCheckMark)
{
    // The editor's builder hands the view manager the product's preferences table.
    vm.setPreferenceTable(prefs.table, &prefs.names);
    const vec2 onLocal = rowPoint(at(u"\\Local"));
    // Opens the menu anew on each call, so it sees the state after the last choice. An entry that
    // is absent counts as not checked.
    const auto checked = [&](const char* text)
    {
        const std::optional<std::uint32_t> flags = entryFlags(onLocal, text);
        return flags && (*flags & AM_Menu::Action::kChecked) != 0;
    };
    EXPECT_TRUE(checked("top level only")) << "no stored level";
    EXPECT_FALSE(checked("two down"));
    choose(onLocal, "two down");
    // The top level is counted too, so two further levels give 3.
    EXPECT_EQ(list.getFolderExpansionLevel(), 3);
    EXPECT_TRUE(checked("two down"));
    EXPECT_FALSE(checked("top level only"));
    choose(onLocal, "all levels");
    EXPECT_TRUE(checked("all levels"));
    choose(onLocal, "top level only");
    // The level goes back to the top first, while there is still a table to store it in, and then
    // the table is taken away.
    vm.setPreferenceTable(nullptr, nullptr);
}

TEST_F(PresetManagerView, HiddenFoldersHideAndShowALibraryBranch)
{
    auto* banks = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Banks"));
    // The folder was added to the list's root directly, and the message has the tree take it into
    // its rows.
    manager->receiveMessage(nullptr, kMsg_ShowFolderInTree, 0, &list);
    ASSERT_GE(rowOf(banks), 0);
    const vec2 onLocal = rowPoint(at(u"\\Local"));
    const std::optional<std::uint32_t> flags = entryFlags(onLocal, "Banks");
    ASSERT_TRUE(flags) << "a branch that is no file folder can be hidden";
    EXPECT_FALSE(*flags & AM_Menu::Action::kChecked);
    EXPECT_FALSE(entryFlags(onLocal, "Local")) << "file folders are not offered";
    choose(onLocal, "Banks");
    // The check mark means hidden. The folder loses its row but keeps its entry in the menu,
    // otherwise it could not be brought back.
    EXPECT_TRUE(banks->isHidden());
    EXPECT_EQ(rowOf(banks), -1);
    EXPECT_TRUE(*entryFlags(onLocal, "Banks") & AM_Menu::Action::kChecked);
    choose(onLocal, "Banks");
    EXPECT_FALSE(banks->isHidden());
    EXPECT_GE(rowOf(banks), 0);
}

TEST_F(PresetManagerView, AFolderDraggedOutCarriesItsDirectoryAndWhereItsRowSits)
{
    at(u"\\Local")->setExpanded(true);
    std::vector<AM_Clipboard::Item> carried;
    std::uint32_t offered = 0;
    // Stores what the drag offers and answers as if the target had made a copy. No real target is
    // involved.
    vm.setDragRunner(
        [&](const AM_Clipboard::Items& items, std::uint32_t allowed)
        {
            carried = items.items();
            offered = allowed;
            return static_cast<std::uint32_t>(AM_DragDrop::kCopy);
        });
    std::chrono::steady_clock::time_point clock{};
    vm.setTimeSource([&clock] { return clock; });
    const auto drag = [&](std::uint32_t mods)
    {
        // Cleared each time, so the size checked afterwards belongs to this drag and a drag that
        // never starts is noticed.
        carried.clear();
        const vec2 press = rowPoint(at(u"\\Local\\Lead"));
        ASSERT_TRUE(vm.handleMouseDown(press, mods));
        // The press must be held this long before the movement counts as dragging the folder out.
        clock += AM_ViewMan::kDragOutDelay;
        vm.handleMouseDrag({press.x + 10.0f, press.y + 10.0f});
        vm.handleMouseUp({press.x + 10.0f, press.y + 10.0f});
    };
    drag(0);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(offered, static_cast<std::uint32_t>(at(u"\\Local\\Lead")->getDragEffects(0)));
    // Gives null unless the entry holds a wide path, so a path in any other form fails at the
    // assert below.
    const auto* directory = std::get_if<AM_Clipboard::WidePath>(&carried.front().entries().front().value);
    ASSERT_TRUE(directory);
    EXPECT_EQ(std::filesystem::path(AM_STD::wideToUtf8(*directory)), path("Local/Lead"));
    const auto* where = carried.front().userData<std::pair<float, float>>("PathItemPosition");
    ASSERT_TRUE(where);
    // Two levels of 16 and the icon distance of 12 make 44. The second number is the middle of the
    // row, the same height rowPoint works out while the tree is not scrolled.
    EXPECT_FLOAT_EQ(where->first, 2.0f * 16.0f + 12.0f) << "level 2 indented, past the icon distance";
    EXPECT_FLOAT_EQ(where->second, 16.0f * static_cast<float>(rowOf(at(u"\\Local\\Lead"))) + 8.0f);
    EXPECT_EQ(manager->getDragMode(), 0);

    drag(AM_View_PresetManager::kShift | AM_View_PresetManager::kAlt);
    EXPECT_EQ(manager->getDragMode(), 2) << "Shift with Alt drags the folder packed";
    ASSERT_EQ(carried.size(), 1u);
    // The first drag carried a ready path. A packed folder does not exist yet when the drag
    // starts, so at least one of its entries must be a promise.
    EXPECT_TRUE(std::any_of(carried.front().entries().begin(), carried.front().entries().end(),
                            [](const AM_Clipboard::Entry& e) { return e.promised; }))
        << "a packed folder is promised, made when the target asks";
    // Both functions refer to locals of this test, so they are removed before those go.
    vm.setDragRunner(nullptr);
    vm.setTimeSource(nullptr);
}

// A press on a folder whose directory went meanwhile: the list shows the first folder of
// its parent in its place, and no drag is prepared of a folder that holds nothing.
TEST_F(PresetManagerView, APressOnAFolderWhoseDirectoryWentShowsItsParentsFirstFolderAndDragsNothing)
{
    at(u"\\Local")->setExpanded(true);
    AM_Context context;
    manager->draw(context);
    PresetFolder* lead = at(u"\\Local\\Lead");
    ASSERT_NE(lead, nullptr);
    // Worked out while the folder still has its row; after the directory is gone there may be none
    // to aim at.
    const vec2 press = rowPoint(lead);
    click(press);
    ASSERT_EQ(list.getShownFolderPath(), u"\\Local\\Lead");
    // Removes the directory on disk without a word to the list, so the tree finds out only at the
    // press.
    std::filesystem::remove_all(path("Local/Lead"));
    // A press without its release, because whether a drag is prepared can be seen only between the
    // two.
    vm.handleMouseDown(press, 0);
    EXPECT_FALSE(vm.isDragOutPrepared());
    EXPECT_EQ(list.getShownFolderPath(), at(u"\\Local")->getFirstChild()->getPath());
    vm.handleMouseUp(press);
}

// What a dragged folder promises lies where its presets are: a file folder's directory, and
// for a folder of the library's own (a bank) the directory its presets share.
TEST_F(PresetManagerView, AFolderPromisesWhereItsPresetsLie)
{
    // A bank's folder, as the library's special folders hold one.
    PresetFolder* bank = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Bank"));
    // This folder gathers presets by their bank value and not by their place on disk, so there is
    // no "Bank/Pads" directory to promise. The case below expects "Local", the directory above
    // those presets.
    bank->addChild(std::make_unique<PresetMetaDataFolder>(AM_Presets::kMetaBank, "Pads"));
    for (PresetFolder* parent : {at(u"\\Local"), bank})
        parent->setExpanded(true);
    AM_Context context;
    manager->draw(context);
    const struct
    {
        const char16_t* folder;
        const char* directory;
    } cases[] = {{u"\\Local\\Lead", "Local/Lead"}, {u"\\Bank\\Pads", "Local"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.directory);
        PresetFolder* folder = at(c.folder);
        ASSERT_NE(folder, nullptr);
        // resolvePromise takes no argument, so the folder it answers for has to be made current by
        // a click first.
        click(rowPoint(folder));
        const std::optional<AM_Clipboard::WidePath> promised = manager->resolvePromise();
        ASSERT_TRUE(promised);
        EXPECT_EQ(std::filesystem::path(AM_STD::wideToUtf8(*promised)), path(c.directory));
    }
}

TEST_F(PresetManagerView, TheTimerCountsOnlyTheFoldersTheLastDrawShowed)
{
    at(u"\\Local")->setExpanded(true);
    at(u"\\Local\\Bass")->setExpanded(true);
    auto* small = new AM_View_PresetManager(&vm, {0, 0, 200, 32});
    vm.getSkinRoot()->addChildControl(small, 0xFFFFFFFFu, false);
    small->setEditMode(false);
    small->setListName("Presets");
    small->bindPresetList();
    manager->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    // A copy of the rows, with pointers to the folders, so the same folders can be examined before
    // and after the timer has run.
    const auto all = small->rows();
    ASSERT_GT(all.size(), 2u);
    for (const auto& row : all)
        ASSERT_TRUE(row.second->isCountDirty()) << "nothing counted yet";
    list.invalidateFolderCounts();
    AM_Context context;
    // The draw decides which folders the timer will count. In a view of 32 these are rows 0 and 1,
    // so the last row must still be uncounted after the tick.
    small->draw(context);
    vm.updateTimerChain();
    vm.handleTimer();
    EXPECT_FALSE(all[0].second->isCountDirty()) << "drawn, counted";
    EXPECT_FALSE(all[1].second->isCountDirty());
    EXPECT_TRUE(all.back().second->isCountDirty()) << "below the view, left for later";
}

TEST_F(PresetManagerView, TheModulePresetPortMakesTheModulesListOnceAndBindsIt)
{
    TableInterface modules;
    modules.addModule("ENV1");
    const std::int32_t presetParameter = modules.addParameter("Preset 2", 0x604, 0.0f, 12.0f, 0);
    modules.finishTable();
    std::vector<AM_View_Interface::PresetListRequest> requests;
    modules.setPresetListFactory(
        [&](AM_View_Interface&, const AM_View_Interface::PresetListRequest& request)
        {
            requests.push_back(request);
            // The shared pointer gets a deleter that does nothing, because the list belongs to the
            // rig and must not be destroyed when the module lets go of it.
            return std::shared_ptr<ModulePresetList>(&list, [](ModulePresetList*) {});
        });
    AM_ViewMan moduleView{&modules, nullptr};
    moduleView.clearSetup();
    auto* tree = new AM_View_PresetManager(&moduleView, {0, 0, 200, 200});
    moduleView.getSkinRoot()->addChildControl(tree, 0xFFFFFFFFu, false);
    const AM_ParamInfo* parameter = modules.getParamInfo(presetParameter, false);
    tree->connectParameterPort(0, parameter);
    // One connection makes one request. Its parts come from the parameter: the module's name,
    // "Preset 2" without its number, and the upper limit of 12 as the count.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "ENV1");
    EXPECT_EQ(requests[0].key, "Preset") << "trailing digits and blanks go";
    EXPECT_EQ(requests[0].kind, 2);
    EXPECT_EQ(requests[0].count, 12);
    EXPECT_EQ(tree->getListName(), "ENV1");
    EXPECT_EQ(tree->getList(), &list);

    TestLogCapture log;
    // A second tree on the same port. It must get the list that is already there, which the
    // unchanged number of requests and the logged message both show.
    auto* again = new AM_View_PresetManager(&moduleView, {0, 0, 200, 200});
    moduleView.getSkinRoot()->addChildControl(again, 0xFFFFFFFFu, false);
    again->connectParameterPort(0, parameter);
    EXPECT_EQ(requests.size(), 1u) << "the existing list is kept";
    EXPECT_EQ(again->getList(), &list);
    EXPECT_EQ(TestLogCapture::countEqual(
                  "ERROR: Module 'ENV1' got connected again with ModulePresetList in PresetManager"),
              1);
}

TEST_F(PresetManagerView, RefreshOffersConsolidatePresetsOnlyWhenTheLibraryIsConsolidated)
{
    const auto alternative = [&](PresetFolder* folder) -> std::optional<std::string>
    {
        // Held in a variable because refresh points into it; the menu has to live until the text
        // has been read.
        AM_Menu::Menu menu = manager->buildContextMenu(folder);
        const auto* refresh = dynamic_cast<const AM_Menu::Action*>(menu.getItems().front().get());
        if (!refresh || !refresh->getAlternative()) return std::nullopt;
        return refresh->getAlternative()->getText() +
               ((refresh->getAlternative()->getFlags() & AM_Menu::Action::kDisabled) ? " (disabled)" : "");
    };
    list.getOptions()[PresetBrowserPrefs::kConsolidateLibrary].set(false);
    EXPECT_FALSE(alternative(at(u"\\Local\\Lead")));
    list.getOptions()[PresetBrowserPrefs::kConsolidateLibrary].set(true);
    EXPECT_EQ(alternative(at(u"\\Local\\Lead")), "Consolidate Presets");
    // Without a folder the entry is still listed but cannot be chosen, unlike with the option
    // switched off, where it is absent.
    EXPECT_EQ(alternative(nullptr), "Consolidate Presets (disabled)") << "it needs a folder";
    list.getOptions()[PresetBrowserPrefs::kConsolidateLibrary].set(false);
}

TEST_F(PresetManagerView, ACopyWritesItsRowsAsTheSourceDoes)
{
    AM_View_Property records[16];
    const auto setting = [&](AM_View_PresetManager& tree, const std::string& name) -> void*
    {
        // Fills the shared records again on every call. The pointer returned is to the tree's own
        // value and not to the record, so writing through it changes that tree, and it stays good
        // when the records are refilled.
        const std::int32_t n = tree.describeProperties(records);
        for (std::int32_t i = 0; i < n; ++i)
            if (name == records[i].name) return records[i].value;
        return nullptr;
    };
    *static_cast<float*>(setting(*manager, "Text Size")) = 14.0f;
    *static_cast<std::int32_t*>(setting(*manager, "Text Alignment")) = 2;
    *static_cast<std::int32_t*>(setting(*manager, "Text V-Alignment")) = 0;
    // The values were changed before the copy is made, so finding them in the copy shows that they
    // were carried over and are not defaults.
    auto* copy = dynamic_cast<AM_View_PresetManager*>(manager->clone(false, nullptr, 10.0f, 10.0f));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(*static_cast<float*>(setting(*copy, "Text Size")), 14.0f);
    EXPECT_EQ(*static_cast<std::int32_t*>(setting(*copy, "Text Alignment")), 2);
    EXPECT_EQ(*static_cast<std::int32_t*>(setting(*copy, "Text V-Alignment")), 0);
}

TEST_F(PresetManagerView, AModuleOfTheListsKindArrivingOrTheTreeShownAgainShowsTheDefaultFolder)
{
    // The shown folder went away behind the list's back.
    list.showFolder(at(u"\\Local\\Lead"), false);
    std::filesystem::remove_all(path("Local/Lead"));
    // The list still remembers the path but finds no folder for it any more. This is the state
    // that both parts of the test have to get out of.
    ASSERT_EQ(list.getCurrentFileFolder(), nullptr);
    std::string other = "Not " + list.getModuleDisplayName();
    // The message carries the name of the module that arrived. Only a name equal to the list's own
    // may change the folder, so the foreign one is tried first.
    manager->receiveMessage(nullptr, kMsg_ModuleArrived, 0, &other);
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Lead") << "another module's arrival";
    std::string own = list.getModuleDisplayName();
    manager->receiveMessage(nullptr, kMsg_ModuleArrived, 0, &own);
    EXPECT_NE(list.getShownFolderPath(), u"\\Local\\Lead");
    EXPECT_NE(list.getCurrentFileFolder(), nullptr);

    // The same when the tree is shown again.
    list.showFolder(at(u"\\Local\\Bass"), false);
    std::filesystem::remove_all(path("Local/Bass"));
    manager->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    EXPECT_NE(list.getShownFolderPath(), u"\\Local\\Bass");
    EXPECT_NE(list.getCurrentFileFolder(), nullptr);
}

namespace
{
class RecordedBoxes : public AM_DialogService
{
public:
    // Installs itself and keeps the service it replaces, which the destructor puts back. An object
    // of this class therefore works for just as long as its scope lasts.
    RecordedBoxes() { previous = setDialogService(this); }
    ~RecordedBoxes() override { setDialogService(previous); }
    // Notes the text and answers OK at once, so no window waits for a person.
    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        shown.push_back(request.title + ": " + request.message);
        return MessageBoxControl::OK;
    }
    std::optional<std::filesystem::path> showFileDialog(const AM_FileDialogRequest&) override { return {}; }
    std::vector<std::string> shown;
    AM_DialogService* previous = nullptr;
};
} // namespace

TEST_F(PresetManagerView, AFailedLibraryUpdateIsToldOnceByTheTimer)
{
    RecordedBoxes boxes;
    manager->timerTick();
    EXPECT_TRUE(boxes.shown.empty());
    lib.impl().noteUpdateFailed();
    // Ticks twice after a single failure. The list compared below has one entry, so the first tick
    // must use up the failure.
    manager->timerTick();
    manager->timerTick();
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Refresh failed: Preset database was not updated."}));
}

namespace
{
// Another browser view: what the list announcements it hears name.
class AnnouncementsHeard : public AM_ViewControl
{
public:
    explicit AnnouncementsHeard(AM_ViewMan* vm) : AM_ViewControl(vm, {0, 0, 10, 10}) {}
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override
    {
        // The number is tested before the cast, because the data of other messages need not be a
        // string. Every message goes on to the base class, whether noted or not.
        if ((message == 71 || message == 72 || message == 73) && data)
            heard.push_back(std::to_string(message) + " " + *static_cast<const std::string*>(data));
        return AM_ViewControl::receiveMessage(sender, message, argument, data);
    }
    std::vector<std::string> heard;
};
} // namespace

TEST_F(PresetManagerView, AListBoundWhileItsLibraryWasBusyIsAnnouncedToTheOtherViewsOnceReadable)
{
    auto* other = new AnnouncementsHeard(&vm);
    vm.getSkinRoot()->addChildControl(other, 0xFFFFFFFFu, false);
    lib.impl().setStatus(AM_Presets::kStatusFullScan);
    // Binds again, now that the library is busy, so that the announcement of this binding has to
    // wait.
    manager->bindPresetList();
    manager->timerTick();
    EXPECT_TRUE(other->heard.empty()) << "not while the library cannot be read";
    lib.impl().setStatus(AM_Presets::kStatusReady);
    // The first tick with a readable library makes the announcements, the second must add nothing.
    // The comparison also fixes their order: 73, 72, 71.
    manager->timerTick();
    manager->timerTick();
    EXPECT_EQ(other->heard, (std::vector<std::string>{"73 Presets", "72 Presets", "71 Presets"}));
}

TEST_F(PresetManagerView, TheDisplayRootClimbsAFolderOrGoesToTheTopForItsOwnListOnly)
{
    list.setDisplayRootFolder(at(u"\\Local\\Bass"));
    // The messages pass the list's name as a pointer to a string, and the tree acts only if it is
    // the name of its own list.
    std::string other = "OscPresets", own = "Presets";
    manager->receiveMessage(nullptr, kMsg_ShowParentFolder, 0, &other);
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local\\Bass") << "another list's name";
    manager->receiveMessage(nullptr, kMsg_ShowParentFolder, 0, &own);
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local");
    manager->receiveMessage(nullptr, kMsg_ShowParentFolder, 0, &own);
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local") << "a top folder stays";
    // Goes straight to the root, which climbing does not reach: the parent message stops at a top
    // folder such as Local.
    manager->receiveMessage(nullptr, kMsg_ShowRootFolder, 0, &own);
    EXPECT_EQ(list.getDisplayRootPath(), list.getRoot().getPath());
}

TEST_F(PresetManagerView, TheBackgroundGraphicFillsTheTreeUnderItsRows)
{
    auto* back = new ViewGraphics::SolidGraphic(&vm, "Tree Back", 0x203040ffu);
    vm.addGraphic(back);
    manager->setGraphicByName(back, "PresetManagerBackground");
    AM_Context context;
    // The drawing area is made as large as the tree, so that its last pixel is also the tree's.
    context.resize(200, 400);
    manager->draw(context);
    // Row 399, column 199: the bottom right corner, counted from 0 and with the stride as the
    // length of a row.
    const std::uint32_t corner = context.getPixels()[399 * context.getStride() + 199];
    // The graphic's colour is written with its alpha in the last two digits, while the mask drops
    // the top eight bits of the pixel, so only red, green and blue are compared.
    EXPECT_EQ(corner & 0x00ffffffu, 0x203040u) << "below the last row";
}
