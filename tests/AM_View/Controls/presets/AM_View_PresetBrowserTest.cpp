// The preset browser frame over a small real library: its column stacks, modes, scan state
// and restore point, with its parts found by name as a skin names them.
#include "AM_View/Controls/presets/AM_View_PresetBrowser.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "presets/lists/AM_PresetBrowserOptions.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/search/AM_PresetsSearchLists.h"
#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"

namespace
{
// Builds the browser on the inherited view manager and keeps plain pointers to the parts a test
// measures afterwards. A test calls browser() once, then reads manager, presets, inspector and
// indicator, which stay null until that call.
class PresetBrowserFrame : public PresetBrowserRig
{
protected:
    // The 10 x 10 size is only a starting value: layoutColumns gives the stack its real bounds.
    // The name matters more, since the browser finds its columns by it.
    AM_Layout::Stack* stack(AM_ViewControl* parent, const char* name)
    {
        auto* s = new AM_Layout::Stack(&vm, {0, 0, 10, 10});
        s->setName(name);
        parent->addChildControl(s, 0xFFFFFFFFu, false);
        return s;
    }
    // A browser of 400 x 200 with the three column stacks and the update indicator.
    AM_View_PresetBrowser* browser(std::int32_t columns, bool info)
    {
        // Set before the browser exists, so the column weights worked out during setup already
        // reflect it: 1, 2, 1 with the inspector and 1, 3, 0 without, for four columns.
        list.getOptions()[PresetBrowserPrefs::kShowPresetInspector].set(info);
        auto* b = new AM_View_PresetBrowser(&vm, {0, 0, 400, 200});
        vm.getSkinRoot()->addChildControl(b, 0xFFFFFFFFu, false);
        b->setEditMode(false);
        b->columns = columns;
        manager = stack(b, "_PresetManagerStack");
        presets = stack(b, "_PresetSelectorStack");
        inspector = stack(b, "_PresetInspectorStack");
        indicator = new AM_StateButton::Control(&vm, {0, 0, 40, 12});
        indicator->setName("_DatabaseUpdateIndicator");
        b->addChildControl(indicator, 0xFFFFFFFFu, false);
        // Sent after the named children are in place, because this message makes the browser look
        // them up. A child added later needs its own bindChildren call, as the search test below
        // does for its text input.
        b->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
        return b;
    }
    // Takes just the weight of each pair, in column order: manager, presets, inspector. The
    // weights add up to the column count, so with four columns a hidden inspector passes its unit
    // to the presets.
    std::vector<std::int32_t> weights(const AM_View_PresetBrowser& b)
    {
        std::vector<std::int32_t> out;
        for (const auto& [w, s] : b.getColumnStacks())
            out.push_back(w);
        return out;
    }
    AM_Layout::Stack* manager = nullptr;
    AM_Layout::Stack* presets = nullptr;
    AM_Layout::Stack* inspector = nullptr;
    AM_StateButton::Control* indicator = nullptr;
};
} // namespace

TEST_F(PresetBrowserFrame, ColumnsWeighByPresetInfoAndLayOutInsideTheMargins)
{
    AM_View_PresetBrowser* with = browser(4, true);
    EXPECT_EQ(weights(*with), (std::vector<std::int32_t>{1, 2, 1}));
    with->spacing = 4.0f;
    with->marginH = 2.0f;
    with->marginV = 3.0f;
    // The three stacks share 400 - 2 * 2 = 396 across. Counting one more gap of 4 gives 400, so a
    // weight unit is 100 wide, and a stack starts at 2 plus 100 for each unit before it and is its
    // units less the gap: 1 gives 96, 2 gives 196. The last one ends at 302 + 96 = 398, which
    // leaves the right margin of 2.
    with->layoutColumns();
    const AM_Rect m = manager->getBounds(), p = presets->getBounds(), i = inspector->getBounds();
    EXPECT_EQ((std::vector<float>{m.x, p.x, i.x}), (std::vector<float>{2, 102, 302}));
    EXPECT_EQ((std::vector<float>{m.width, p.width, i.width}), (std::vector<float>{96, 196, 96}));
    EXPECT_FLOAT_EQ(m.y, 3.0f);
    // The height inside the margins is 200 - 2 * 3 = 194. Twelve rows of 16 take 192 of it, and
    // the remaining 2 are left unused, so no part of a row is shown.
    EXPECT_FLOAT_EQ(m.height, 192.0f) << "194 rounds to 12 rows of 16";

    list.getOptions()[PresetBrowserPrefs::kShowPresetInspector].set(false);
    // Setting the option is followed by two steps here: updateColumns works out the weights again,
    // and layoutColumns then applies them. Whether a stack is shown is therefore checked after the
    // second step.
    with->updateColumns();
    EXPECT_EQ(weights(*with), (std::vector<std::int32_t>{1, 3, 0}));
    with->layoutColumns();
    EXPECT_FALSE(inspector->shown);
    EXPECT_TRUE(presets->shown);
}

TEST_F(PresetBrowserFrame, TheIndicatorShowsTheLibrarysStateAndModesSwitch)
{
    AM_View_PresetBrowser* b = browser(4, true);
    EXPECT_EQ(indicator->getText(), "ready");
    EXPECT_EQ(indicator->getNumStates(), 2);
    // One message with its value, and the indicator text and state expected right after it.
    struct Case
    {
        std::uint32_t message;
        std::int32_t value;
        const char* text;
        std::int32_t state;
    };
    // The cases run in order on the same browser, so the closing "ready" has to undo the state 1
    // left by those before it. For message 122 the value picks the text: 2 gives "wait", while 0
    // and 1 both give "scan".
    for (const Case c : {Case{122, 0, "scan", 1}, Case{122, 2, "wait", 1}, Case{122, 1, "scan", 1},
                         Case{123, 0, "refresh", 1}, Case{121, 0, "ready", 0}})
    {
        b->receiveMessage(nullptr, c.message, c.value, nullptr);
        EXPECT_EQ(indicator->getText(), c.text) << c.message << " " << c.value;
        EXPECT_EQ(indicator->getCurrentState(), c.state) << c.message << " " << c.value;
    }
    // Both queries are checked around the switches, because the two modes must exclude each other.
    EXPECT_TRUE(b->isDirectoryMode());
    b->receiveMessage(nullptr, kMsg_SearchMode, 0, nullptr);
    EXPECT_TRUE(b->isSearchMode());
    EXPECT_FALSE(b->isDirectoryMode());
    b->receiveMessage(nullptr, kMsg_DirectoryMode, 0, nullptr);
    EXPECT_TRUE(b->isDirectoryMode());
    EXPECT_FALSE(b->isSearchMode());
}

TEST_F(PresetBrowserFrame, RestoreBringsBackThePresetCurrentWhenTheBrowserOpened)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    // Rows count from 0, so row 3 is P03. This click has to come before visibilitySet, since the
    // preset current at that moment becomes the restore point.
    click(*s, 3, 0);
    AM_View_PresetBrowser* b = browser(4, true);
    b->visibilitySet(true);
    click(*s, 6, 0);
    // Makes sure the second click really moved the selection; otherwise P03 would still be current
    // and the restore would pass without doing anything.
    ASSERT_EQ(list.getPresetName(), "P06");
    b->receiveMessage(nullptr, kMsg_BrowserRestore, 0, nullptr);
    EXPECT_EQ(list.getPresetName(), "P03");
}

// The library's notice (a sound set installed into it) has the list shown read the library
// again, so presets the library gained since are listed.
TEST_F(PresetBrowserFrame, TheLibrarysNoticeListsThePresetsItGained)
{
    showMany(3);
    AM_View_PresetBrowser* b = browser(4, true);
    const auto shown = [&] { return list.getItemList().size(); };
    ASSERT_EQ(shown(), 3u);
    // A control step: the same message with nothing new must not add or double entries, so the
    // later step from 3 to 4 can only come from the new file.
    b->receiveMessage(nullptr, kMsg_FoldersChanged, 0, nullptr);
    EXPECT_EQ(shown(), 3u) << "an unchanged library lists the same";

    // An install's rescan of the file it placed, which the list does not hear of (another
    // instance's, say).
    write("Local/Many/P03.kpz", preset("Bank:\n'Pads'\n\n"));
    // While the list is detached it misses the rescan, which leaves the message as its only way to
    // learn of P03. It is attached again once the library is up to date, so the rest of the test
    // runs with the usual wiring.
    lib.impl().removeListener(&list);
    ASSERT_TRUE(lib.impl().rescanFiles({}, {wide("Local/Many/P03.kpz")}, {}));
    lib.impl().rebuildFolderCache();
    lib.impl().addListener(&list);
    ASSERT_EQ(shown(), 3u) << "the list has not read the library yet";
    b->receiveMessage(nullptr, kMsg_FoldersChanged, 0, nullptr);
    EXPECT_EQ(shown(), 4u);
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Many") << "the folder shown stays";
}

TEST_F(PresetBrowserFrame, TagsAndTypedTextBecomeASearchTheListShows)
{
    auto& impl = lib.impl();
    // The history has to exist before the folder below is made, because the folder is handed this
    // shared pointer and lists the searches through it.
    impl.searchHistory = std::make_shared<AM_Presets::SearchHistory>(lib.library, 10);
    impl.searchHistory->createTable();
    impl.savedSearches = std::make_shared<AM_Presets::SavedSearches>(lib.library);
    impl.savedSearches->createTable();
    list.getRoot().addChildAt(std::make_unique<PresetSearchFolder>("Search History", impl.searchHistory, 1),
                              true);
    AM_View_PresetBrowser* b = browser(4, true);
    auto* input = new AM_View_TextInput(&vm, {0, 0, 100, 16});
    input->setName("_SearchTextInput");
    b->addChildControl(input, 0xFFFFFFFFu, false);
    // The input was added after browser() had sent the setup message, so the browser has to look
    // up its children again to find it.
    b->bindChildren();
    const auto listed = [&]
    {
        std::vector<std::string> names;
        for (PresetListItem* item : list.getItemList())
            names.push_back(item->entry->name);
        // Sorted so that the comparison does not depend on the order in which the list shows its
        // presets.
        std::sort(names.begin(), names.end());
        return names;
    };

    // The first list holds the tags to include, the second is empty. With no search yet, the tag
    // change itself has to create one.
    b->selectionChanged({browserRigLibrary::TagVocabulary::kSub}, {});
    ASSERT_TRUE(b->getCurrentSearch());
    EXPECT_EQ(listed(), (std::vector<std::string>{"Pad"}));
    EXPECT_TRUE(b->getCurrentSearch()->searchPath.empty()) << "a new search carries no path";

    // Saw was not among the presets listed for the tag, so its appearance shows that the tag no
    // longer narrows the result.
    b->textEditEnded(*input, "Saw", false);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Saw"})) << "directory mode searches the text alone";
}

namespace
{
// A view manager whose popups pick the entry a test names, and record what they showed.
class PickingViewMan : public AM_ViewMan
{
public:
    explicit PickingViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) { clearSetup(); }
    // Answers the menu at once instead of waiting for a user. Entries count from 1, so chosen
    // stays 0, meaning nothing picked, when no shown entry has the wanted text. finishPopupMenu is
    // called in either case, so the menu is closed properly even without a choice.
    void showPopupMenu(std::uint32_t mode) override
    {
        shown.clear();
        std::int32_t chosen = 0;
        for (std::int32_t i = 1; i <= getMenuItemCount(); ++i)
        {
            const AM_MenuEntry* e = getMenuEntry(i);
            // Skipped entries are left out of the record but still counted by i, so chosen remains
            // the entry's true position in the menu.
            if (!e->isShownWith(mode) || e->isSeparator()) continue;
            std::string text = e->text;
            if (e->flags & AM_Menu::Action::kChecked) text += " [x]";
            if (e->flags & AM_Menu::Action::kDisabled) text += " (off)";
            shown.push_back(text);
            // Compares the bare text, without the marks added for the record: picking "Show Preset
            // Info" works while the record reads "Show Preset Info [x]".
            if (pick == e->text) chosen = i;
        }
        finishPopupMenu(chosen);
    }
    // Stays in force for later menus until a test changes it, so a test that only wants to read a
    // menu clears it first.
    std::string pick;
    // Holds the last menu only, since showPopupMenu empties it on entry. If no menu opens, the old
    // entries remain.
    std::vector<std::string> shown;
};

// The browser with the parts the path, the view menu and the searches drive, on a view
// manager whose menus a test answers.
class PresetBrowserParts : public PresetBrowserRig
{
protected:
    // Creates the part on the picking view manager rather than the inherited one, so that a menu
    // it opens ends up in the override above. T needs a constructor taking a view manager and a
    // rectangle.
    template <class T>
    T* part(AM_ViewControl* parent, const char* name, const AM_Rect& r)
    {
        auto* c = new T(&picking, r);
        c->setName(name);
        parent->addChildControl(c, 0xFFFFFFFFu, false);
        c->setEditMode(false);
        return c;
    }
    AM_View_PresetBrowser* browser()
    {
        auto& impl = lib.impl();
        impl.searchHistory = std::make_shared<AM_Presets::SearchHistory>(lib.library, 10);
        impl.searchHistory->createTable();
        list.getRoot().addChildAt(
            std::make_unique<PresetSearchFolder>("Search History", impl.searchHistory, 1), true);
        list.getOptions()[PresetBrowserPrefs::kShowPresetInspector].set(true);
        auto* b = new AM_View_PresetBrowser(&picking, {0, 0, 400, 200});
        picking.getSkinRoot()->addChildControl(b, 0xFFFFFFFFu, false);
        b->setEditMode(false);
        b->columns = 4;
        for (const char* name : {"_PresetManagerStack", "_PresetSelectorStack", "_PresetInspectorStack"})
            part<AM_Layout::Stack>(b, name, {0, 0, 10, 10});
        pathLabel = part<AM_View_Label>(b, "_DisplayPathLabel", {0, 180, 200, 16});
        menuPS = part<AM_View_Button>(b, "_ViewMenuButtonPS", {0, 0, 20, 16});
        menuPI = part<AM_View_Button>(b, "_ViewMenuButtonPI", {30, 0, 20, 16});
        input = part<AM_View_TextInput>(b, "_SearchTextInput", {0, 20, 100, 16});
        tagFilter = part<AM_View_TagFilter>(b, "_TagFilterView", {0, 40, 200, 100});
        indicator = part<AM_StateButton::Control>(b, "_DatabaseUpdateIndicator", {0, 0, 40, 12});
        // Comes last for the same reason as in the other fixture: the parts must be there by name
        // when the browser looks for them.
        b->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
        return b;
    }
    std::size_t historySize() { return lib.impl().searchHistory->items.size(); }
    // Passes the address of its own copy of the text, which is valid only during the call. The
    // text names the list the message is about; the default is the one this browser follows, and
    // another name stands for a foreign list.
    void send(AM_View_PresetBrowser& b, std::uint32_t message, std::string text = "main")
    {
        b.receiveMessage(nullptr, message, 0, &text);
    }
    bool visible(AM_ViewControl* c) { return c->isVisible(false); }

    // Shares the inherited interface, so both view managers see the same preset list. As a member
    // of the derived class it is destroyed before the interface it points to.
    PickingViewMan picking{&vi};
    AM_View_Label* pathLabel = nullptr;
    AM_View_Button* menuPS = nullptr;
    AM_View_Button* menuPI = nullptr;
    AM_View_TextInput* input = nullptr;
    AM_View_TagFilter* tagFilter = nullptr;
    AM_StateButton::Control* indicator = nullptr;
};
} // namespace

TEST_F(PresetBrowserParts, ThePathLabelShowsTheDisplayRootAndItsMenuClimbsIt)
{
    AM_View_PresetBrowser* b = browser();
    list.setDisplayRootFolder(at(u"\\Local\\Bass"));
    send(*b, kMsg_PresetListRootChanged);
    EXPECT_STREQ(pathLabel->displayedText(), "/Local/Bass");

    // A click shows the display root; a second one, with it shown, changes nothing.
    list.showFolder(at(u"\\Local\\Bass\\Deep"), false);
    EXPECT_FALSE(b->mouseDown({10, 188}, 0));
    EXPECT_EQ(list.getCurrentFileFolder(), at(u"\\Local\\Bass"));
    EXPECT_FALSE(b->mouseDown({10, 188}, 0));
    EXPECT_EQ(list.getCurrentFileFolder(), at(u"\\Local\\Bass"));

    // The right button: the display root, then each folder above it up to the top.
    picking.pick = "Local";
    EXPECT_TRUE(b->mouseDown({10, 188}, AM_Modifier::Secondary));
    EXPECT_EQ(picking.shown, (std::vector<std::string>{"Bass", "Local", "/"}));
    EXPECT_EQ(list.getDisplayRootPath(), u"\\Local");
    picking.pick = "/";
    // The far corner of the label, at 0 + 200 and 180 + 16, so this also checks that the right and
    // bottom edges count as inside.
    b->mouseDown({200, 196}, AM_Modifier::Secondary);
    EXPECT_EQ(list.getShownFolder(), &list.getRoot());
    send(*b, kMsg_PresetListRootChanged);
    EXPECT_STREQ(pathLabel->displayedText(), "/");

    // Emptied by hand, because a menu that does not open would leave the previous record in place
    // and the check below would fail.
    picking.shown.clear();
    EXPECT_FALSE(b->mouseDown({10, 170}, AM_Modifier::Secondary)) << "outside the label";
    EXPECT_TRUE(picking.shown.empty());
}

TEST_F(PresetBrowserParts, TheViewMenuSwitchesPresetInfoAndTagsAndSitsOnTheRightmostColumn)
{
    AM_View_PresetBrowser* b = browser();
    // Of the two menu buttons only the one on the rightmost shown column is visible: the
    // inspector's while preset info is on, the preset list's once it is off.
    EXPECT_FALSE(visible(menuPS));
    EXPECT_TRUE(visible(menuPI));
    bool result = false;
    // Nothing is picked yet, so this request only records the menu and changes no option.
    EXPECT_TRUE(b->menuRequested(result, menuPI, {0, 0}, 0));
    EXPECT_EQ(picking.shown,
              (std::vector<std::string>{"Show Preset Info [x]", "Show Tags In Preset Info [x]"}));

    picking.pick = "Show Tags In Preset Info";
    b->menuRequested(result, menuPI, {0, 0}, 0);
    EXPECT_FALSE(list.getShowTagInspector());

    picking.pick = "Show Preset Info";
    // Unlike the direct option change in the layout test, the menu choice updates the weights and
    // the buttons without a separate updateColumns call.
    b->menuRequested(result, menuPI, {0, 0}, 0);
    EXPECT_FALSE(list.getOptions()[PresetBrowserPrefs::kShowPresetInspector].get());
    std::vector<std::int32_t> weights;
    for (const auto& [w, s] : b->getColumnStacks())
        weights.push_back(w);
    EXPECT_EQ(weights, (std::vector<std::int32_t>{1, 3, 0}));
    EXPECT_TRUE(visible(menuPS));
    EXPECT_FALSE(visible(menuPI));
    // Without this the next request would pick "Show Preset Info" again and switch the inspector
    // back on.
    picking.pick.clear();
    b->menuRequested(result, menuPS, {0, 0}, 0);
    // Both check marks are gone because both options were switched off above. The tags entry is
    // also disabled, since it has no effect without preset info.
    EXPECT_EQ(picking.shown,
              (std::vector<std::string>{"Show Preset Info", "Show Tags In Preset Info (off)"}));

    // A library of one tag group has no tags to show.
    auto& groups = lib.impl().tagsDescription().groups;
    // Keeps the first group and works on the library's own description through the reference. The
    // tags entry then disappears from the menu instead of being shown disabled.
    groups.erase(groups.begin() + 1, groups.end());
    b->menuRequested(result, menuPS, {0, 0}, 0);
    EXPECT_EQ(picking.shown, (std::vector<std::string>{"Show Preset Info"}));
}

TEST_F(PresetBrowserParts, AShownSearchIsAdoptedUntilATagChangeMakesANewOne)
{
    using namespace browserRigLibrary;
    AM_View_PresetBrowser* b = browser();
    b->receiveMessage(nullptr, kMsg_SearchMode, 0, nullptr);
    ASSERT_TRUE(b->getCurrentSearch()) << "search mode starts an empty search";
    b->textEditEnded(*input, "Pad", false);
    b->selectionChanged({TagVocabulary::kSub}, {});
    EXPECT_EQ(input->getText(), "Pad") << "search mode shows the typed text; the tag filter shows the tags";
    const std::shared_ptr<AM_Presets::SearchItem> first = b->getCurrentSearch();

    // Another search the list shows becomes the browser's, with its tags in the filter.
    b->receiveMessage(nullptr, kMsg_DirectoryMode, 0, nullptr);
    // Added straight to the history, so the browser has no part in it yet and must adopt it later
    // through the shown folder.
    auto other = lib.impl().searchHistory->addNewItem("Saw", {TagVocabulary::kSaw}, {});
    // Finds the folder by the identity of its search item, not by name, so a search with the same
    // text could not be mistaken for it.
    PresetFolder* shown = list.getRoot().visit(
        [&](const PresetFolder& f)
        {
            const auto* s = dynamic_cast<const PresetSearchItemFolder*>(&f);
            return s && s->getItem() == other;
        });
    ASSERT_NE(shown, nullptr);
    list.showFolder(shown, false);
    send(*b, kMsg_ShownFolderChanged, "another list");
    EXPECT_FALSE(b->getCurrentSearch()) << "another list's folder clears, adopts nothing";
    // The same message for the browser's own list: now the shown folder's search is taken over as
    // the very same object, not as a copy.
    send(*b, kMsg_ShownFolderChanged);
    EXPECT_EQ(b->getCurrentSearch(), other);
    EXPECT_TRUE(b->isSearchAdopted());
    EXPECT_EQ(tagFilter->getSelectedTags(), (std::vector<std::int64_t>{TagVocabulary::kSaw}));
    EXPECT_EQ(input->getText(), "Saw #Lead:Saw") << "directory mode shows the tags too";
    EXPECT_EQ(historySize(), 1u) << "clearing took the first search out of the history";

    const std::size_t before = historySize();
    // Changing a tag on an adopted search must leave that search alone, so the browser starts a
    // new one and the history grows from 1 to 2.
    b->selectionChanged({TagVocabulary::kLead}, {});
    EXPECT_NE(b->getCurrentSearch(), other);
    EXPECT_FALSE(b->isSearchAdopted());
    EXPECT_EQ(other->tagsIncluded, (std::vector<std::int64_t>{TagVocabulary::kSaw})) << "kept as it was";
    EXPECT_EQ(historySize(), before + 1);
    // Only the typed part carries over. The tag text "#Lead:Saw", which the input showed in
    // directory mode, does not become part of the new search's text.
    EXPECT_EQ(b->getCurrentSearch()->userInput, "Saw");

    // The search gone from the history clears the browser's; leaving a search does too.
    lib.impl().searchHistory->deleteItem(b->getCurrentSearch()->ID);
    // The deletion is followed by this message, on which the browser drops a search the history no
    // longer holds, along with its tags and text.
    send(*b, kMsg_SearchListsRebuilt);
    EXPECT_FALSE(b->getCurrentSearch());
    EXPECT_TRUE(tagFilter->getSelectedTags().empty());
    EXPECT_EQ(input->getText(), "");
    (void)first;
}

TEST_F(PresetBrowserParts, TheIndicatorRedrawsPerPixelOfProgressAndTheTaggerSuspendsSaveRules)
{
    AM_View_PresetBrowser* b = browser();
    EXPECT_FLOAT_EQ(b->getProgress(indicator), 1.0f) << "no scan running";
    b->timerTick();
    // Progress times the indicator's width: 1.0 * 40 = 40 pixels.
    EXPECT_FLOAT_EQ(b->getLastProgressPixels(), 40.0f);

    // The value 1 turns both list flags on and 0 turns both off again, so the looser save rules
    // last only while the second level is shown.
    b->receiveMessage(nullptr, kMsg_TwoLevelVisibility, 1, nullptr);
    EXPECT_TRUE(list.saveOutsideUserAllowed);
    EXPECT_TRUE(list.generationalSaveSuppressed);
    b->receiveMessage(nullptr, kMsg_TwoLevelVisibility, 0, nullptr);
    EXPECT_FALSE(list.saveOutsideUserAllowed);
    EXPECT_FALSE(list.generationalSaveSuppressed);

    // Done last, because the list is not put back. Without one the progress is 0, the tick works
    // out 0 pixels, and a menu request is declined by returning false.
    vi.presets = nullptr;
    EXPECT_FLOAT_EQ(b->getProgress(indicator), 0.0f) << "no list";
    b->timerTick();
    EXPECT_FLOAT_EQ(b->getLastProgressPixels(), 0.0f);
    bool result = false;
    EXPECT_FALSE(b->menuRequested(result, menuPI, {0, 0}, 0));
}
