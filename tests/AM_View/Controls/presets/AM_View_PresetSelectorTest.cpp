// The preset selector over a small real library on a throw-away tree.
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"

#include <gtest/gtest.h>

#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/tags/AM_TagsDescription.h"
#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"

namespace
{
using PresetSelector = PresetBrowserRig;
} // namespace

TEST(PresetSelectorLayout, ColumnsScrollBarAndPaging)
{
    // 10 entries in 3 columns of 5 rows: columns 0 and 1 fill, no scroll bar.
    const auto few = AM_View_PresetSelector::layoutVertical(10, 3, {0, 0, 316, 80}, 16.0f, 0);
    EXPECT_EQ(few.rows, 5);
    EXPECT_EQ(few.visibleRows, 5);
    EXPECT_FALSE(few.scrolls);
    EXPECT_EQ(few.columnWidth, 100);

    // 100 entries in 160 pixels: a 155-pixel bar, a handle of 10/100 of 154 that pages 10.
    const auto many = AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 16.0f, 0);
    EXPECT_EQ(many.visibleRows, 10);
    EXPECT_EQ(many.rows, 100);
    ASSERT_TRUE(many.scrolls);
    EXPECT_FLOAT_EQ(many.bar.height, 155.0f);
    EXPECT_NEAR(many.handle.height, 15.4f, 1e-4f);
    EXPECT_EQ(many.pageRows(), 10);

    // The offset never runs past the last page; a line height of 20 sets only the rows shown.
    EXPECT_EQ(AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 16.0f, 95).scrollOffset, 90);
    EXPECT_EQ(AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 20.0f, 0).visibleRows, 8);
}

TEST_F(PresetSelector, EntriesFillColumnsTopToBottomAndHitTestFollows)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 316, 80});
    s->setColumns(3);
    AM_Context context;
    s->draw(context);
    EXPECT_EQ(s->getRows(), 5);
    EXPECT_EQ(s->itemAtPoint({10, 8}), entry(0));
    EXPECT_EQ(s->itemAtPoint({10, 72}), entry(4));
    EXPECT_EQ(s->itemAtPoint({110, 8}), entry(5));
    EXPECT_EQ(s->itemAtPoint({110, 72}), entry(9));
    EXPECT_EQ(s->itemAtPoint({210, 8}), nullptr) << "the third column stays empty";
}

TEST_F(PresetSelector, APressBelowTheHandlePagesByTheVisibleRows)
{
    showMany(100);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    ASSERT_GT(s->getScrollStep(), 0.0f);
    const AM_Rect h = s->getHandleRect();
    EXPECT_NEAR(h.height, 15.4f, 1e-3f);
    s->playMouseDown({h.x + 5.0f, h.y + h.height + 20.0f}, 0);
    EXPECT_EQ(s->getScrollOffset(), 10);
}

TEST_F(PresetSelector, AClickLoadsOnceAndArrowKeysStep)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 3, 0);
    EXPECT_EQ(list.getPresetName(), "P03");
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{3}));
    list.setCurrentPreset("P05", ".kpz", u"\\Local\\Many", id("Local/Many/P05.kpz"));
    s->playDoubleClick(pointOf(*s, 3), 0);
    EXPECT_EQ(list.getPresetName(), "P05") << "the second press of a double click loads nothing";

    EXPECT_TRUE(s->handleKeyEvent(AM_KeyCode::Down, 0));
    EXPECT_EQ(list.getPresetName(), "P06");
    EXPECT_TRUE(s->handleKeyEvent(AM_KeyCode::Up, 0));
    EXPECT_TRUE(s->handleKeyEvent(AM_KeyCode::Up, 0));
    EXPECT_EQ(list.getPresetName(), "P04");
    list.setCurrentPreset("P00", ".kpz", u"\\Local\\Many", id("Local/Many/P00.kpz"));
    EXPECT_FALSE(s->handleKeyEvent(AM_KeyCode::Up, 0)) << "nothing above the first entry";
}

// The list names itself in its change messages (as a string): only its own move the view.
TEST_F(PresetSelector, TheListsOwnChangeMessageScrollsToTheCurrentPreset)
{
    showMany(100);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    list.setCurrentPreset("P50", ".kpz", u"\\Local\\Many", id("Local/Many/P50.kpz"));
    std::string other = "Other";
    s->receiveMessage(nullptr, kMsg_PresetChanged, 1, &other);
    EXPECT_EQ(s->getScrollOffset(), 0);
    std::string own = list.getName();
    s->receiveMessage(nullptr, kMsg_PresetChanged, 1, &own);
    EXPECT_GT(s->getScrollOffset(), 0);
}

TEST_F(PresetSelector, ShiftSelectsFromTheCurrentPresetAndASecondShiftTrims)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 5, 0);
    ASSERT_EQ(list.getPresetName(), "P05");
    click(*s, 2, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{5, 4, 3, 2}));
    click(*s, 4, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{5, 4}));
    // The anchor moves to the end of the selection, entries selected before stay in front.
    click(*s, 7, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(list.getPresetName(), "P05") << "modifier clicks load nothing";
}

TEST_F(PresetSelector, AltClickDeselectsOnReleaseUnlessThePointerMoved)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 1, 0);
    click(*s, 2, AM_View_PresetSelector::kAlt);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 2}));
    s->playMouseDown(pointOf(*s, 1), AM_View_PresetSelector::kAlt);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 2})) << "kept until the release";
    s->playMouseUp(pointOf(*s, 1));
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{2}));

    s->playMouseDown(pointOf(*s, 2), AM_View_PresetSelector::kAlt);
    s->playMouseDrag({40.0f, 50.0f});
    s->playMouseUp({40.0f, 50.0f});
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{2})) << "a drag carries the entry";
}

TEST_F(PresetSelector, ABusyLibraryIgnoresPressesAndKeysAScanningOneDoesNot)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    struct Case
    {
        std::int32_t status;
        bool takes;
    };
    for (const Case c :
         {Case{AM_Presets::kStatusFullScan, false}, Case{AM_Presets::kStatusLockedElsewhere, false},
          Case{AM_Presets::kStatusRescanning, true}, Case{AM_Presets::kStatusReady, true}})
    {
        list.setCurrentPreset("P05", ".kpz", u"\\Local\\Many", id("Local/Many/P05.kpz"));
        lib.impl().setStatus(c.status);
        EXPECT_EQ(s->handleKeyEvent(AM_KeyCode::Down, 0), c.takes) << c.status;
        click(*s, 2, 0);
        EXPECT_EQ(list.getPresetName() == "P02", c.takes) << c.status;
    }
}

TEST_F(PresetSelector, EveryChangeOfTheLibrarysStateRepaintsTheList)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    const AM_Rect all{0, 0, 10000, 10000};
    const auto dirty = [&]
    {
        for (std::int32_t i = 0; i < AM_ViewMan::kDirtyRects; ++i)
            if (vm.getDirtyRects()[i].width > 0.0f) return true;
        return false;
    };
    for (const std::uint32_t message : {kMsg_LibraryReady, kMsg_LibraryBusy, kMsg_LibraryFullScan})
    {
        vm.draw(&all);
        ASSERT_FALSE(dirty());
        std::string name = "Presets";
        s->receiveMessage(nullptr, message, 2, &name);
        EXPECT_TRUE(dirty()) << message;
    }
}

// --- commands: the context menu, rename, trash, copy, drags and drops ----------------------

namespace
{
class SelectorDialogs : public AM_ViewDialogService
{
public:
    void showDialog(const std::string& name, const Values& values, Done done) override
    {
        shown.push_back(name);
        offered = values;
        Values result = values;
        result["NameText"] = answer;
        done(button, result);
    }
    std::vector<std::string> shown;
    Values offered;
    std::string answer, button;
};

class PresetSelectorCommands : public PresetBrowserRig
{
protected:
    PresetSelectorCommands() { vm.setDialogService(&dialogs); }
    // The library's marks become junk and eight favourites.
    void useNineMarks()
    {
        AM_Tags::TagGroup& marks = *lib.impl().tagsDescription().groups.front();
        for (std::int64_t id = static_cast<std::int64_t>(marks.tags.size()); id < 9; ++id)
            marks.addTag({id, std::to_string(id), {}});
    }
    // The top-level actions' texts, each with "+" when enabled and "-" when greyed.
    static std::vector<std::string> entries(const AM_Menu::Menu& menu)
    {
        std::vector<std::string> out;
        for (const auto& item : menu.getItems())
            if (const auto* a = dynamic_cast<const AM_Menu::Action*>(item.get()))
                out.push_back(((a->getFlags() & AM_Menu::Action::kDisabled) ? "-" : "+") + a->getText());
        return out;
    }
    static bool has(const std::vector<std::string>& all, const std::string& entry)
    {
        return std::find(all.begin(), all.end(), entry) != all.end();
    }
    // Runs the action of that text as the menu's dispatch would.
    void choose(AM_Menu::Menu& menu, const std::string& text)
    {
        std::int32_t counter = 0;
        vm.beginPopupMenu(nullptr, {0, 0}, 0);
        menu.build(vm, 0, 37, counter);
        for (const auto& item : menu.getItems())
            if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()); a && a->getText() == text)
            {
                ASSERT_TRUE(menu.dispatch(a->getId()));
                return;
            }
        FAIL() << "no entry " << text;
    }
    std::int32_t markOf(std::int32_t i) { return entry(i)->entry->favourite; }
    void selectEntries(const std::vector<std::int32_t>& indices)
    {
        list.clearSelection();
        for (std::int32_t i : indices)
            list.addToSelection(entry(i), false);
    }
    SelectorDialogs dialogs;
};
} // namespace

TEST_F(PresetSelectorCommands, TheContextMenuOffersAndGreysItsEntriesByWhatWasPressed)
{
    showMany(9);
    useNineMarks();
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    ASSERT_EQ(AM_View_PresetSelector::markCount(list), 9);
    struct Case
    {
        const char* what;
        std::function<PresetListItem*()> setUp;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"empty space, nothing selected",
         [&]() -> PresetListItem* { return nullptr; },
         {"-Mark as Favourite 1", "-Mark as Favourite 8", "-Mark as Junk", "+Show Junk", "+Select All",
          "-Deselect", "-Rename...", "-Duplicate", "-Show in Finder", "-Copy", "-Move to Trash"},
         {"-Unmark as Favourite 2"}},
        {"empty space, one entry selected",
         [&]() -> PresetListItem*
         {
             selectEntries({4});
             return nullptr;
         },
         {"+Show in Finder", "+Deselect", "-Rename..."},
         {}},
        {"an entry marked 2 of 9 marks",
         [&]() -> PresetListItem*
         {
             list.setFavouriteForItems({entry(3)}, 2);
             return entry(3);
         },
         {"+Mark as Favourite 1", "+Unmark as Favourite 2", "+Mark as Favourite 3", "+Mark as Favourite 8",
          "+Mark as Junk", "+Rename...", "+Duplicate", "+Show in Finder", "+Copy", "+Move to Trash"},
         {"+Mark as Favourite 2", "+Mark as Favourite 9"}},
        {"three selected",
         [&]() -> PresetListItem*
         {
             selectEntries({1, 2, 3});
             return entry(2);
         },
         {"+Select All", "+Deselect", "+Copy", "+Rename..."},
         {}},
        {"a scan runs",
         [&]() -> PresetListItem*
         {
             lib.impl().setScanState(1);
             return entry(1);
         },
         {"-Mark as Favourite 1", "-Mark as Junk", "+Show Junk", "-Rename...", "-Duplicate", "-Move to Trash",
          "+Copy"},
         {}},
        {"always save into the user folder, a preset outside it",
         [&]() -> PresetListItem*
         {
             list.getOptions()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(true);
             return entry(1);
         },
         {"+Copy to User Folder"},
         {"+Duplicate"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        list.clearSelection();
        lib.impl().setScanState(0);
        list.getOptions()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(false);
        list.setFavouriteForItems(list.getItemList(), -1);
        PresetListItem* pressed = c.setUp();
        const std::vector<std::string> all = entries(s->buildContextMenu(pressed));
        for (const std::string& e : c.present)
            EXPECT_TRUE(has(all, e)) << e;
        for (const std::string& e : c.absent)
            EXPECT_FALSE(has(all, e)) << e;
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [](const std::string& e)
                                { return e.find("Favourite") != std::string::npos; }),
                  8);
    }
}

TEST_F(PresetSelectorCommands, AUserPresetDuplicatesWhereItIsAndAListWithoutLibraryHasNoMarks)
{
    write("User/Mine.kpz", preset("Bank:\n'Pads'\n\n"));
    scanFolder("User");
    list.showFolder(at(u"\\User"), false);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    list.getOptions()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(true);
    ASSERT_EQ(list.getItemCount(), 1);
    EXPECT_TRUE(has(entries(s->buildContextMenu(entry(0))), "+Duplicate"));
    list.getOptions()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(false);

    list.releaseLibrary();
    ASSERT_EQ(list.getItemCount(), 1);
    const std::vector<std::string> all = entries(s->buildContextMenu(entry(0)));
    EXPECT_FALSE(has(all, "+Mark as Junk") || has(all, "-Mark as Junk"));
    EXPECT_FALSE(has(all, "+Show Junk") || has(all, "-Show Junk"));
    EXPECT_TRUE(has(all, "+Copy"));
    EXPECT_TRUE(has(all, "+Rename..."));
}

TEST_F(PresetSelectorCommands, CommandsActOnTheSelectionWhenASelectedEntryWasPressed)
{
    showMany(9);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    selectEntries({1, 2, 3});
    AM_Menu::Menu onSelected = s->buildContextMenu(entry(2));
    choose(onSelected, "Mark as Favourite 1");
    EXPECT_EQ((std::vector<std::int32_t>{markOf(0), markOf(1), markOf(2), markOf(3), markOf(4)}),
              (std::vector<std::int32_t>{-1, 1, 1, 1, -1}));
    AM_Menu::Menu onOther = s->buildContextMenu(entry(5));
    choose(onOther, "Mark as Junk");
    EXPECT_EQ(tagsOf(id("Local/Many/P05.kpz")), (std::vector<std::string>{"0"}));
    EXPECT_EQ(tagsOf(id("Local/Many/P01.kpz")), (std::vector<std::string>{"1"}));
    EXPECT_EQ(list.getSelection().size(), 3u) << "an unselected entry leaves the selection alone";
    AM_Menu::Menu all = s->buildContextMenu(nullptr);
    choose(all, "Select All");
    EXPECT_EQ(list.getSelection().size(), static_cast<std::size_t>(list.getItemCount()));
}

TEST_F(PresetSelectorCommands, RenameGoesThroughTheDialogAndIgnoresBlankOrDeclinedAnswers)
{
    showMany(5);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    dialogs.button = "Rename";
    dialogs.answer = "   ";
    AM_Menu::Menu menu = s->buildContextMenu(entry(3));
    choose(menu, "Rename...");
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"AM_View_PresetSelector.rename"}));
    EXPECT_EQ(dialogs.offered["NameText"], "P03");
    EXPECT_EQ(dialogs.offered["NameSize"], std::to_string(list.maxNameLength));
    EXPECT_TRUE(std::filesystem::exists(path("Local/Many/P03.kpz"))) << "a blank name renames nothing";
    dialogs.button = "Cancel";
    dialogs.answer = "Warm Pad";
    s->showRenameDialog(*entry(3));
    EXPECT_TRUE(std::filesystem::exists(path("Local/Many/P03.kpz")));
    dialogs.button = "Rename";
    s->showRenameDialog(*entry(3));
    EXPECT_FALSE(std::filesystem::exists(path("Local/Many/P03.kpz")));
    EXPECT_TRUE(std::filesystem::exists(path("Local/Many/Warm Pad.kpz")));
    // An entry gone since the dialog opened is left alone.
    s->applyRename("Rename", {{"NameText", "Other"}}, wide("Local/Many/Gone.kpz"), false);
    EXPECT_FALSE(std::filesystem::exists(path("Local/Many/Other.kpz")));
}

TEST_F(PresetSelectorCommands, TrashStopsAtAVanishedFileAndDeletesNothing)
{
    showMany(5);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    selectEntries({1, 2, 3});
    const std::int64_t first = id("Local/Many/P01.kpz");
    std::filesystem::remove(path("Local/Many/P02.kpz"));
    AM_Menu::Menu menu = s->buildContextMenu(entry(1));
    choose(menu, "Move to Trash");
    EXPECT_TRUE(trash.trashed.empty());
    EXPECT_TRUE(std::filesystem::exists(path("Local/Many/P01.kpz")));
    EXPECT_EQ(id("Local/Many/P01.kpz"), first) << "the library keeps the row";
    ASSERT_FALSE(viewMan.dialogs.empty());
    EXPECT_NE(viewMan.dialogs.back().message.find("P02.kpz' could not be found. Will refresh now."),
              std::string::npos);

    write("Local/Many/P02.kpz", preset("Bank:\n'Pads'\n\n"));
    EXPECT_TRUE(AM_View_PresetSelector::moveToTrash(list, {entry(1), entry(3)}));
    EXPECT_EQ(trash.trashed.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(path("Local/Many/P01.kpz")));
    EXPECT_EQ(id("Local/Many/P01.kpz"), -1);
    EXPECT_EQ(id("Local/Many/P03.kpz"), -1);
    EXPECT_NE(id("Local/Many/P04.kpz"), -1);
}

TEST_F(PresetSelectorCommands, AltCCopiesTheSelectionAndOtherModifiersDoNot)
{
    showMany(5);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    EXPECT_FALSE(s->handleKeyEvent('c', AM_View_PresetSelector::kAlt)) << "nothing selected";
    selectEntries({0, 2});
    EXPECT_FALSE(s->handleKeyEvent('c', AM_View_PresetSelector::kAlt | AM_View_PresetSelector::kShift));
    EXPECT_TRUE(vm.getModuleClipboard().items.items().empty());
    EXPECT_TRUE(s->handleKeyEvent('c', AM_View_PresetSelector::kAlt));
    std::vector<AM_Clipboard::WidePath> copied;
    for (const AM_Clipboard::Item& item : vm.getModuleClipboard().items.items())
        copied.push_back(item.getPath().value_or(u""));
    EXPECT_EQ(copied,
              (std::vector<AM_Clipboard::WidePath>{wide("Local/Many/P00.kpz"), wide("Local/Many/P02.kpz")}));

    // Alt-V puts them into the folder listed now; the menu's "Paste" is offered there.
    list.showFolder(at(u"\\Local\\Lead"), false);
    EXPECT_TRUE(has(entries(s->buildContextMenu(nullptr)), "+Paste"));
    EXPECT_TRUE(s->handleKeyEvent('v', AM_View_PresetSelector::kAlt));
    EXPECT_TRUE(std::filesystem::exists(path("Local/Lead/P00.kpz")));
    EXPECT_TRUE(std::filesystem::exists(path("Local/Lead/P02.kpz")));
}

TEST_F(PresetSelectorCommands, DraggedEntriesLeaveAsFilesOrAsOneArchiveNamedAfresh)
{
    showMany(5);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    selectEntries({0, 1, 2});
    s->playMouseDown(pointOf(*s, 1), 0);
    AM_Clipboard::Items files;
    s->fillDragItems(files);
    ASSERT_EQ(files.items().size(), 3u);
    for (const AM_Clipboard::Item& item : files.items())
    {
        const std::int32_t* source = item.userData<std::int32_t>(AM_View_PresetSelector::kDropSourceKey);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(*source, 2);
        EXPECT_TRUE(item.getPath());
    }
    EXPECT_EQ(files.items()[1].getPath(), wide("Local/Many/P01.kpz"));
    EXPECT_EQ(s->allowedDragEffects(), 55u);
    s->playMouseUp(pointOf(*s, 1));

    s->playMouseDown(pointOf(*s, 1), AM_View_PresetSelector::kShift | AM_View_PresetSelector::kAlt);
    AM_Clipboard::Items packed;
    s->fillDragItems(packed);
    s->playMouseUp(pointOf(*s, 1));
    ASSERT_EQ(packed.items().size(), 1u);
    const AM_Clipboard::Item& archive = packed.items().front();
    EXPECT_EQ(*archive.userData<std::string>(AM_View_PresetSelector::kDropNameKey), "Presets.zip");
    const std::filesystem::path target = path("Dropped");
    std::filesystem::create_directories(target);
    const auto first = archive.getPromisedPath(AM_STD::utf8ToWideLenient(target.string()));
    const auto second = archive.getPromisedPath(AM_STD::utf8ToWideLenient(target.string()));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::filesystem::path(AM_STD::wideToUtf8(*first)).filename(), "Presets.zip");
    EXPECT_EQ(std::filesystem::path(AM_STD::wideToUtf8(*second)).filename(), "Presets 1.zip");
    AM_FileArchive::ZIP::Reader zip;
    ASSERT_TRUE(zip.open(target / "Presets 1.zip", false, AM_FileArchive::keepEverything));
    std::vector<std::string> names;
    for (const AM_FileArchive::Entry& e : zip.entries())
        names.push_back(e.name.generic_string());
    EXPECT_EQ(names, (std::vector<std::string>{"P00.kpz", "P01.kpz", "P02.kpz"}));
}

TEST_F(PresetSelectorCommands, AnArchiveKeepsTheFilesThatCouldBeAddedAndRefusesAnUnwritablePlace)
{
    showMany(3);
    const std::filesystem::path archive = path("out.zip");
    EXPECT_TRUE(AM_View_PresetSelector::writeZipArchive(
        archive, {wide("Local/Many/P00.kpz"), wide("Local/Many/Missing.kpz"), wide("Local/Many/P02.kpz")}));
    AM_FileArchive::ZIP::Reader zip;
    ASSERT_TRUE(zip.open(archive, false, AM_FileArchive::keepEverything));
    std::vector<std::string> names;
    for (const AM_FileArchive::Entry& e : zip.entries())
        names.push_back(e.name.generic_string());
    EXPECT_EQ(names, (std::vector<std::string>{"P00.kpz", "P02.kpz"}));
    EXPECT_FALSE(AM_View_PresetSelector::writeZipArchive(path("no/such/folder/out.zip"),
                                                         {wide("Local/Many/P00.kpz")}));
}

TEST_F(PresetSelectorCommands, AForeignListsDragIsNotAllowedAndOurOwnGoesIntoTheShownFolder)
{
    showMany(3);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    // Our own drag stamps the items with the list's origin; another list's with its module.
    const auto dragOf = [&](const std::string& relative, const std::string& otherModule)
    {
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, kKPZPreset, false, AM_Clipboard::WidePath(wide(relative))});
        if (otherModule.empty())
            AM_Presets::fromList(item, list);
        else
            item.setString(otherModule, kShortModuleType);
        AM_DragDrop::Session session;
        session.items.add(std::move(item));
        session.allowedEffects = AM_DragDrop::kCopy | AM_DragDrop::kMove;
        return session;
    };
    const AM_DragDrop::Session foreign = dragOf("Local/Lead/Saw.kpz", "SomeOtherModule");
    EXPECT_EQ(s->queryDrop(foreign).text, "Not Allowed");
    EXPECT_EQ(s->queryDrop(foreign).effect, AM_DragDrop::kEffectNone);
    EXPECT_FALSE(s->performDrop(AM_DragDrop::Session{}));

    const AM_DragDrop::Session own = dragOf("Local/Lead/Saw.kpz", "");
    const AM_DragDrop::DropQuery answer = s->queryDrop(own);
    EXPECT_NE(answer.effect, AM_DragDrop::kEffectNone) << answer.text;
    AM_DragDrop::Session copying = own;
    copying.chosenEffect = AM_DragDrop::kCopy;
    EXPECT_TRUE(s->performDrop(copying));
    EXPECT_TRUE(std::filesystem::exists(path("Local/Many/Saw.kpz")));
}

TEST_F(PresetSelectorCommands, TheEditMenuSetsTheColumnsAndTheOrientationFollows)
{
    showMany(20);
    AM_View_PresetSelector* s = selector({0, 0, 300, 160});
    s->setProperty("ScrollType", 0, "auto");
    AM_MenuEntry three;
    three.id = AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, 3);
    EXPECT_TRUE(s->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, three));
    EXPECT_EQ(s->getColumns(), 3);
    EXPECT_EQ(s->getOrientation(), 1);
    AM_MenuEntry one;
    one.id = AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, 1);
    s->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, one);
    EXPECT_EQ(s->getOrientation(), 0);
}

TEST_F(PresetSelectorCommands, ADoubleClickClearsTheLayerMemoryAndLoadsNothingMore)
{
    showMany(5);
    const std::int32_t memory = vi.addParameter("LayerMem", 0, 0.0f, 8.0f, 0);
    vi.finishTable();
    vi.values[static_cast<std::size_t>(memory)] = 5.0f;
    // An editor made after the parameter exists, as the skin's ports find it.
    AM_ViewMan editor{&vi, nullptr};
    editor.clearSetup();
    auto* s = new AM_View_PresetSelector(&editor, {0, 0, 200, 160});
    editor.getSkinRoot()->addChildControl(s, 0xFFFFFFFFu, false);
    s->setEditMode(false);
    AM_Context context;
    s->draw(context);
    ASSERT_TRUE(s->connectParameterPort(1, vi.getParamInfo(memory, false)));
    click(*s, 2, 0);
    ASSERT_EQ(list.getPresetName(), "P02");
    const std::int32_t setsBefore = vi.sets;
    s->playDoubleClick(pointOf(*s, 2), 0);
    EXPECT_EQ(vi.values[static_cast<std::size_t>(memory)], 0.0f);
    EXPECT_EQ(vi.sets, setsBefore + 1);
    EXPECT_EQ(list.getPresetName(), "P02");
}
