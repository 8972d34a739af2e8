/*
 * Search history and saved searches are kept both as lists in memory and as rows in the library's
 * tables, and these tests check that the two agree. The fixture installs the lists, opens a
 * library and drives them with a clock it moves by hand. A change goes through a list, which
 * updates its entries, writes the table and notifies the listener. When another connection holds
 * the write lock, the list changes at once and the write waits for the timer or a later change.
 * Tests often write rows directly with SQL and then call load() to see how the list reads them.
 */
#include "presets/search/AM_PresetsSearchList.h"

#include <gtest/gtest.h>

#include <chrono>

#include "presets/search/AM_PresetsSearchLists.h"
#include "support/LogCapture.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/presets/SearchTestSupport.h"

namespace
{
using AM_Presets::SearchItem;
using IDs = std::vector<std::int64_t>;
using Texts = std::vector<std::string>;

// An opened library with its search lists; the lists' clock is a counter the test moves.
class SearchLists : public testing::Test, public SearchLibrary
{
protected:
    // The lists must be installed before open(), because opening creates their tables and loads
    // them. The listener is added afterwards, so notifications sent while opening are not counted.
    SearchLists()
    {
        AM_Presets::installSearchLists(impl());
        open();
        impl().addListener(&listener);
        history().now = [this] { return clock; };
        saved().now = [this] { return clock; };
    }
    // The listener is a member and is destroyed before the SearchLibrary base, so it has to be
    // removed here, while it still exists.
    ~SearchLists() override { impl().removeListener(&listener); }
    AM_Presets::SearchHistory& history() { return *impl().searchHistory; }
    AM_Presets::SavedSearches& saved() { return *impl().savedSearches; }
    // Reads the table itself, not the list, so a test can tell what was really written. The ifnull
    // matters because joining NULL with || makes the whole string NULL, which would hide the row's
    // ID as well.
    Texts rows(const std::string& table, const std::string& columns = "ID||':'||ifnull(searchString,'NULL')")
    {
        return textColumn(db(), "SELECT " + columns + " FROM " + table + " ORDER BY ID;");
    }
    // Keeps the list's own order, so comparisons also check the sorting.
    static IDs idsOf(const AM_Presets::SearchList& list)
    {
        IDs ids;
        for (const auto& item : list.items)
            ids.push_back(item->ID);
        return ids;
    }
    static Texts namesOf(const AM_Presets::SearchList& list)
    {
        Texts names;
        for (const auto& item : list.items)
            names.push_back(item->name);
        return names;
    }

    // New entries take their creation time from here. Tests advance it between adds because
    // trimming and the removal of repeated searches depend on which entry is older.
    std::int64_t clock = 1000;
    RecordingListener listener;
};

TEST_F(SearchLists, OpeningCreatesBothTablesAndLaterOpeningsReload)
{
    EXPECT_TRUE(history().hasValidTable());
    EXPECT_TRUE(saved().hasValidTable());
    EXPECT_EQ(history().maxEntries, 10);
    EXPECT_EQ(history().getTitle(), "Search History");
    EXPECT_EQ(saved().getTitle(), "Saved Searches");
    EXPECT_EQ(history().getActionLabels(), Texts{"Clear"});
    EXPECT_EQ(saved().getActionLabels(), Texts{});

    // The row is written behind the list's back, so only a reload can bring ID 4 into it.
    AM_Sqlite::exec(db(), "INSERT INTO main.searchHistory(ID, created, userInput, searchString) VALUES(4, 7, 'x', 'x');");
    // A second opening must keep the same list object and only refill it. A new object would lose
    // settings made on the old one, such as the fixture's clock.
    const auto* before = impl().searchHistory.get();
    impl().open(folder.wide("SarvoPro_Presets.tags"), folder.wide("SarvoPro.nksmap"), false, false, false);
    EXPECT_EQ(impl().searchHistory.get(), before);
    EXPECT_EQ(idsOf(history()), IDs{4});
}

TEST_F(SearchLists, TableOfAnotherShapeIsCreatedAnew)
{
    // A separate library is needed because the fixture's is already open. The table with missing
    // columns has to exist before open(), which is when its shape is checked.
    SearchLibrary other;
    AM_Sqlite::exec(other.db(), "CREATE TABLE searchHistory(ID INTEGER, created INT);");
    AM_Presets::installSearchLists(other.impl());
    TestLogCapture log;
    other.open();
    EXPECT_EQ(log.countEqual("Note: 'main.searchHistory' has wrong structure."), 1);
    EXPECT_EQ(log.countEqual("Note: Creating 'main.searchHistory'."), 1);
    EXPECT_TRUE(other.impl().searchHistory->hasValidTable());
}

// A write transaction another connection holds on the library file, as the scan holds one
// for as long as it replaces all rows.
struct HeldWriteLock
{
    // Opens a second connection to the same file. BEGIN IMMEDIATE takes the write lock straight
    // away, while a plain BEGIN would take it only at the first write and leave the lists free to
    // write until then.
    explicit HeldWriteLock(const AM_Sqlite::database& library)
        : db(AM_Sqlite::open_database(AM_Sqlite::database_filename(library, "main")))
    {
        AM_Sqlite::exec(db, "BEGIN IMMEDIATE;");
    }
    void commit() { AM_Sqlite::exec(db, "COMMIT;"); }
    AM_Sqlite::database db;
};

TEST_F(SearchLists, ChangesWhileAnotherConnectionWritesNeverWaitAndGoInOnceItCommits)
{
    // The same changes to a library nobody else writes, for what the lists, the tables and
    // the notifications must end as.
    const auto edit =
        [](AM_Presets::SearchHistory& history, AM_Presets::SavedSearches& saved, std::int64_t& clock)
    {
        // With an empty history the three entries get IDs 0, 1 and 2, and deleting "bass" leaves 1
        // and 2. The sequence covers add, update, delete and rename, so each kind of change has to
        // wait and be written in order.
        auto bass = history.addNewItem("bass", {}, {});
        ++clock;
        auto pad = history.addNewItem("pad", {}, {});
        ++clock;
        auto lead = history.addNewItem("lead", {}, {});
        // The lambda reports failure through its result because ASSERT macros return without a
        // value and can't be used in a function that returns bool.
        if (!bass || !pad || !lead) return false;
        history.updateFromInput(pad, "pad #Lead", {}, {});
        history.deleteItem(bass->ID);
        auto keys = saved.addNewItem("keys", {}, {}, "Keys");
        if (!keys) return false;
        saved.rename(nullptr, keys, "Keys 2");
        return true;
    };
    SearchLibrary alone;
    AM_Presets::installSearchLists(alone.impl());
    alone.open();
    RecordingListener aloneListener;
    alone.impl().addListener(&aloneListener);
    // Starts at the same time as the fixture's clock and is advanced by the same steps, so the
    // creation times of both libraries can be compared column by column.
    std::int64_t aloneClock = clock;
    alone.impl().searchHistory->now = [&] { return aloneClock; };
    alone.impl().savedSearches->now = [&] { return aloneClock; };
    ASSERT_TRUE(edit(*alone.impl().searchHistory, *alone.impl().savedSearches, aloneClock));
    const std::string everything = "ID||'|'||created||'|'||ifnull(name,'')||'|'||ifnull(searchString,'')";

    const Texts historyBefore = rows("main.searchHistory", everything);
    const Texts savedBefore = rows("main.savedSearches", everything);
    const std::int64_t counter = AM_Sqlite::query_int64(db(), "SELECT dbcc FROM main.globals;");
    // Taken after the snapshots of both tables and of the counter. From here on other connections
    // can still read the file but can't write to it.
    HeldWriteLock scan(db());
    // A steady clock is used because changes to the system time can't distort the measured
    // duration.
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(edit(history(), saved(), clock));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500))
        << "the changes waited for the other connection's write";
    EXPECT_EQ(idsOf(history()), idsOf(*alone.impl().searchHistory));
    EXPECT_EQ(namesOf(saved()), namesOf(*alone.impl().savedSearches));
    // Listeners hear of a change when the list changes, not when the row is written. The same
    // comparison after the commit makes sure the late write sends no second notification.
    EXPECT_EQ(listener.searches, aloneListener.searches);
    // Nothing is written while the other connection holds the lock, the timer included.
    impl().onTimer();
    EXPECT_TRUE(history().hasDeferredWrites());
    EXPECT_TRUE(saved().hasDeferredWrites());
    EXPECT_EQ(rows("main.searchHistory", everything), historyBefore);
    EXPECT_EQ(rows("main.savedSearches", everything), savedBefore);

    scan.commit();
    // With the lock gone, one timer call is enough to write everything that waited in both lists.
    impl().onTimer();
    EXPECT_FALSE(history().hasDeferredWrites());
    EXPECT_FALSE(saved().hasDeferredWrites());
    EXPECT_EQ(rows("main.searchHistory", everything),
              textColumn(alone.db(), "SELECT " + everything + " FROM main.searchHistory ORDER BY ID;"));
    EXPECT_EQ(rows("main.savedSearches", everything),
              textColumn(alone.db(), "SELECT " + everything + " FROM main.savedSearches ORDER BY ID;"));
    EXPECT_GT(AM_Sqlite::query_int64(db(), "SELECT dbcc FROM main.globals;"), counter)
        << "other instances hear of the written changes";
    EXPECT_EQ(listener.searches, aloneListener.searches);
    // Reading the list back from the table shows that the written rows give the same entries in
    // the same order as the list in memory.
    history().load();
    EXPECT_EQ(idsOf(history()), idsOf(*alone.impl().searchHistory));
    // aloneListener is declared after the library and is destroyed first, so it must be removed
    // before the scope ends.
    alone.impl().removeListener(&aloneListener);
}

TEST_F(SearchLists, ClearingWhileAnotherConnectionWritesEmptiesTheTableOnceItCommits)
{
    ASSERT_TRUE(history().addNewItem("bass", {}, {}));
    HeldWriteLock scan(db());
    // The list is empty at once, so "pad" gets ID 0 again while the table still holds "bass" under
    // ID 0. The waiting writes must therefore run in order: if the insert came before the
    // clearing, the two IDs would clash.
    history().clearAll();
    ++clock;
    ASSERT_TRUE(history().addNewItem("pad", {}, {}));
    EXPECT_EQ(rows("main.searchHistory"), Texts{"0:bass"});
    scan.commit();
    // A later change writes what waited before it.
    ++clock;
    // No timer call is needed here: this add first writes the clearing and "pad", then its own row
    // with ID 1.
    ASSERT_TRUE(history().addNewItem("lead", {}, {}));
    EXPECT_FALSE(history().hasDeferredWrites());
    EXPECT_EQ(rows("main.searchHistory"), (Texts{"0:pad", "1:lead"}));
}

TEST_F(SearchLists, HistoryKeepsTheTenNewestAndDropsEmptyAndRepeatedSearches)
{
    // The clock moves with each entry, so every term has its own second and the oldest is well
    // defined.
    for (int i = 0; i < 10; ++i, ++clock)
        ASSERT_TRUE(history().addNewItem("term" + std::to_string(i), {}, {}));
    EXPECT_EQ(history().items.size(), 10u);
    EXPECT_EQ(history().items.front()->searchString, "term9");
    // IDs 0 to 9 are taken when the ID is chosen, so "term10" gets 10. Only then is "term0"
    // trimmed, which leaves 1 to 10 and makes 0 the next free ID.
    ASSERT_TRUE(history().addNewItem("term10", {}, {}));
    // The oldest went from the list and the table; its ID is handed out again.
    EXPECT_EQ(idsOf(history()), (IDs{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(rows("main.searchHistory").front(), "1:term1");
    EXPECT_EQ(history().nextFreeID(), 0);

    // Entries of the current second are never trimmed.
    const std::int64_t sameSecond = ++clock;
    for (auto& item : history().items)
        item->created = sameSecond;
    // The new entry is created in the same second as the ten others. None is older, so all 11 stay
    // although maxEntries is 10.
    ASSERT_TRUE(history().addNewItem("more", {}, {}));
    EXPECT_EQ(history().items.size(), 11u);
}

TEST_F(SearchLists, RepeatedSearchIsRemovedWhenItEndsAndEmptyOnesOnAdd)
{
    // The add itself succeeds and returns the empty entry with ID 0. It is dropped when the next
    // search is added, which already has ID 1 by then, so 0 is free again for the third.
    auto empty = history().addNewItem("", {}, {});
    ASSERT_TRUE(empty);
    ++clock;
    auto first = history().addNewItem("bass #Lead", {}, {});
    EXPECT_EQ(idsOf(history()), IDs{1});
    ++clock;
    // The inputs differ in spacing and case but give the same text "bass" and the same tag, so
    // they count as one search. Adding does not remove the older one yet; removeDuplicatesOf does,
    // and it keeps the entry whose ID it is given.
    auto again = history().addNewItem("bass  #lead", {}, {});
    EXPECT_EQ(idsOf(history()), (IDs{0, 1}));
    const int notices = listener.searches;
    EXPECT_TRUE(history().removeDuplicatesOf(again->ID));
    EXPECT_EQ(idsOf(history()), IDs{0});
    EXPECT_EQ(rows("main.searchHistory"), Texts{"0:bass"});
    EXPECT_EQ(listener.searches, notices + 1);
    // False means that nothing was removed, either because no repeated entry is left or because no
    // entry has the ID.
    EXPECT_FALSE(history().removeDuplicatesOf(again->ID));
    EXPECT_FALSE(history().removeDuplicatesOf(42));
    // The folder that showed the removed entry still holds it.
    EXPECT_EQ(first->userInput, "bass #Lead");

    // A load removes the older of two that search the same.
    AM_Sqlite::exec(db(), "INSERT INTO main.searchHistory(ID, created, searchString, userInput) VALUES(5, 1, 'bass', "
                          "'bass'), (6, 2, 'pad', 'pad');");
    // With the tag added, row 5 searches the same as entry 0. Entry 0 was created at 1002 and row
    // 5 at 1, so row 5 goes and the unrelated row 6 stays.
    AM_Sqlite::exec(db(), "UPDATE main.searchHistory SET tagsIncluded='30000' WHERE ID=5;");
    history().load();
    EXPECT_EQ(idsOf(history()), (IDs{0, 6}));
}

TEST_F(SearchLists, RowsRoundTripListsAndNulls)
{
    auto item = std::make_shared<SearchItem>();
    item->ID = 3;
    item->created = 77;
    item->tagsIncluded = {10005, 10007};
    item->allInGroup = {2};
    item->userInput = "";
    ASSERT_TRUE(saved().addItem(item));
    // An empty name, text, path or tag list is stored as NULL, but an empty userInput is stored as
    // an empty string. That is why the expected row ends with a bare separator.
    EXPECT_EQ(rows("main.savedSearches", "ifnull(name,'NULL')||'|'||ifnull(searchString,'NULL')||'|'||"
                                         "ifnull(searchPath,'NULL')||'|'||ifnull(tagsIncluded,'NULL')||'|'||"
                                         "ifnull(tagsExcluded,'NULL')||'|'||ifnull(allInGroup,'NULL')||'|'||"
                                         "ifnull(userInput,'NULL')"),
              Texts{"NULL|NULL|NULL|10005,10007|NULL|2|"});
    // An empty string reads as an empty list, just like NULL, and spaces around the numbers are
    // accepted, so ' 7, 8' gives 7 and 8.
    AM_Sqlite::exec(db(), "INSERT INTO main.savedSearches(ID, created, tagsIncluded, tagsExcluded) VALUES(4, 1, '', ' 7, "
                          "8');");
    // Saved searches load in name order and a NULL name sorts first. The name "zz" puts row 4
    // after the unnamed row 3, which the indexes below rely on.
    AM_Sqlite::exec(db(), "UPDATE main.savedSearches SET name='zz' WHERE ID=4;");
    saved().load();
    ASSERT_EQ(saved().items.size(), 2u);
    const auto& back = *saved().items[0];
    EXPECT_EQ(back.ID, 3);
    EXPECT_EQ(back.created, 77);
    EXPECT_EQ(back.name, "");
    EXPECT_EQ(back.tagsIncluded, (IDs{10005, 10007}));
    EXPECT_EQ(back.allInGroup, IDs{2});
    EXPECT_EQ(saved().items[1]->tagsIncluded, IDs{});
    EXPECT_EQ(saved().items[1]->tagsExcluded, (IDs{7, 8}));
    // Written back, the list reads as it did.
    ASSERT_TRUE(saved().updateItem(saved().items[0]));
    EXPECT_EQ(rows("main.savedSearches", "ifnull(tagsIncluded,'NULL')").front(), "10005,10007");

    // A piece that is no number ends the load with the rows before it.
    AM_Sqlite::exec(db(), "INSERT INTO main.savedSearches(ID, created, name, tagsIncluded) VALUES(9, 1, 'zzz', '1,x');");
    saved().load();
    EXPECT_EQ(idsOf(saved()), (IDs{3, 4}));
}

TEST_F(SearchLists, NextFreeIDFillsTheFirstGap)
{
    struct Case
    {
        IDs used;
        std::int64_t next;
    };
    // The list need not be sorted by ID: {1, 0} still gives 2. A gap at the start counts too, so
    // {2, 5} gives 0.
    const Case cases[] = {{{}, 0}, {{0, 1, 3}, 2}, {{0, 1, 2}, 3}, {{2, 5}, 0}, {{1, 0}, 2}};
    for (const Case& c : cases)
    {
        // Entries are placed directly in the list without any rows, so the result can come only
        // from the entries in memory.
        saved().items.clear();
        for (const std::int64_t id : c.used)
        {
            auto item = std::make_shared<SearchItem>();
            item->ID = id;
            saved().items.push_back(item);
        }
        EXPECT_EQ(saved().nextFreeID(), c.next);
    }
}

TEST_F(SearchLists, SavedSearchesSortCaseBlindOnLoadAndBytewiseAfterAnAdd)
{
    AM_Sqlite::exec(db(), "INSERT INTO main.savedSearches(ID, created, name, searchString, userInput) VALUES(0, 1, "
                          "'Beta', 'b', 'b'), (1, 1, 'alpha', 'a', 'a');");
    saved().load();
    EXPECT_EQ(namesOf(saved()), (Texts{"alpha", "Beta"}));
    // A load puts "alpha" before "Beta" because case is ignored. After an add the names are
    // compared by bytes, where capital letters come before small ones, so "Beta" moves to the
    // front. The new entry gets ID 2 because 0 and 1 are taken.
    ASSERT_TRUE(saved().addNewItem("g", {}, {}, std::string("gamma")));
    EXPECT_EQ(namesOf(saved()), (Texts{"Beta", "alpha", "gamma"}));
    EXPECT_EQ(saved().items.back()->ID, 2);
    // Saved searches keep their empty and repeated entries.
    ASSERT_TRUE(saved().addNewItem("g", {}, {}, std::string("again")));
    ASSERT_TRUE(saved().addNewItem("", {}, {}, std::string("empty")));
    EXPECT_EQ(saved().items.size(), 5u);
}

TEST_F(SearchLists, RenameRefusesNamesWithReservedCharacters)
{
    auto item = saved().addNewItem("pad", {}, {}, std::string("Pads"));
    ASSERT_TRUE(item);
    platform_test::ScriptedDialogs dialogs;
    // Answers the single error box that the first rename opens. The box count is still 1 after the
    // second rename, so a successful rename shows none.
    dialogs.boxAnswers = {MessageBoxControl::OK};
    saved().rename(nullptr, item, "Pads: warm");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Renaming folder failed!");
    EXPECT_EQ(dialogs.boxes[0].message, "The name 'Pads: warm' can't be used.");
    EXPECT_EQ(dialogs.boxes[0].icon, AM_MessageBoxRequest::Icon::Error);
    EXPECT_EQ(item->name, "Pads");
    EXPECT_EQ(rows("main.savedSearches", "name"), Texts{"Pads"});

    // Single quotes are allowed in a name and must reach the table unchanged rather than end the
    // SQL text.
    saved().rename(nullptr, item, "Warm 'n' soft");
    EXPECT_EQ(item->name, "Warm 'n' soft");
    EXPECT_EQ(rows("main.savedSearches", "name"), Texts{"Warm 'n' soft"});
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(SearchLists, FailingStatementsKeepTheEntries)
{
    ASSERT_TRUE(history().addNewItem("bass", {}, {}));
    ++clock;
    ASSERT_TRUE(history().addNewItem("pad", {}, {}));
    // The trigger aborts every delete on the table, so both clearing and deleting fail in the
    // database. Unlike with a lock held elsewhere, the list must then keep its entries and send no
    // notification.
    AM_Sqlite::exec(db(), "CREATE TRIGGER keep BEFORE DELETE ON searchHistory BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    const int notices = listener.searches;
    history().clearAll();
    EXPECT_EQ(history().items.size(), 2u);
    history().deleteItem(0);
    EXPECT_EQ(history().items.size(), 2u);
    EXPECT_EQ(listener.searches, notices);
    AM_Sqlite::exec(db(), "DROP TRIGGER keep;");

    // A taken ID is refused without touching the list.
    auto clash = std::make_shared<SearchItem>();
    // ID 0 already belongs to "bass", so the insert fails. Neither the list nor the notification
    // count may change.
    clash->ID = 0;
    clash->searchString = "x";
    TestLogCapture log;
    EXPECT_FALSE(history().addItem(clash));
    EXPECT_EQ(log.countEqual("Failed to add search item with ID:0"), 1);
    EXPECT_EQ(history().items.size(), 2u);

    // The trigger is gone, so the same call now empties list and table. The count rises by exactly
    // one, which also shows that the refused add sent nothing.
    history().clearAll();
    EXPECT_TRUE(history().items.empty());
    EXPECT_EQ(rows("main.searchHistory"), Texts{});
    EXPECT_EQ(listener.searches, notices + 1);
}

TEST_F(SearchLists, ClearActionOfTheHistoryMenu)
{
    // Stands in for a real menu: it records the label and keeps the action so the test can run it
    // later. addMenuItems returns true only when it has added something, so both a null menu and a
    // list without actions give false.
    struct Menu : AM_Presets::MenuActions
    {
        void addAction(const std::string& label, std::function<void()> run) override
        {
            labels.push_back(label);
            action = std::move(run);
        }
        Texts labels;
        std::function<void()> action;
    } menu;
    EXPECT_FALSE(history().addMenuItems(nullptr));
    EXPECT_FALSE(saved().addMenuItems(&menu));
    EXPECT_TRUE(history().addMenuItems(&menu));
    EXPECT_EQ(menu.labels, Texts{"Clear"});
    // Added after the menu was filled: the action works on the entries present when it runs, not
    // on those present when it was created.
    ASSERT_TRUE(history().addNewItem("bass", {}, {}));
    menu.action();
    EXPECT_TRUE(history().items.empty());
}

TEST_F(SearchLists, AddsAndUpdatesNotifyAndCount)
{
    const std::int64_t changes = impl().getChangeCount();
    const int notices = listener.searches;
    auto item = history().addNewItem("bass", {40000}, {});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->created, clock);
    EXPECT_EQ(item->tagsIncluded, IDs{40000});
    EXPECT_EQ(impl().getChangeCount(), changes + 1);
    EXPECT_EQ(listener.searches, notices + 1);
    // An update replaces the lists instead of adding to them. Tag 40000 from the first search is
    // gone, 30000 comes from "#Lead" and group 2 from the argument. Each change raises the change
    // count and the notifications by exactly one.
    EXPECT_TRUE(history().updateFromInput(item, "pad #Lead", {}, {2}));
    EXPECT_EQ(rows("main.searchHistory", "searchString||'|'||tagsIncluded||'|'||allInGroup||'|'||userInput"),
              Texts{"pad|30000|2|pad #Lead"});
    EXPECT_EQ(impl().getChangeCount(), changes + 2);
    EXPECT_EQ(listener.searches, notices + 2);
}

TEST(SearchDescription, DescribeGivesTheSearchAsTyped)
{
    AM_Tags::Description tags;
    fillSearchVocabulary(tags);
    SearchItem item;
    item.searchString = "bass*";
    item.searchPath = "Leads";
    item.allInGroup = {1};
    item.tagsIncluded = {50000};
    // The order is fixed: text, path after "@", whole groups, then single tags. The trailing star
    // of a plain word is left out. Passing false omits groups and tags but keeps the path.
    EXPECT_EQ(item.describe(tags, true), "bass @Leads #Category:* #Bright");
    EXPECT_EQ(item.describe(tags, false), "bass @Leads");

    struct Case
    {
        const char* text;
        const char* described;
    };
    const Case cases[] = {
        {"*pad* name=pad* \"a*b\"", "pad name=pad* \"a*b\""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SearchItem plain;
        plain.searchString = c.text;
        EXPECT_EQ(plain.describe(tags, true), c.described);
    }
    SearchItem tagsOnly;
    // Group 99 is not in the vocabulary and is skipped without leaving a gap. Tag 20001 is written
    // with its group name, unlike 50000 above, which appears as "#Bright" alone.
    tagsOnly.allInGroup = {2, 99};
    tagsOnly.tagsIncluded = {20001};
    EXPECT_EQ(tagsOnly.describe(tags, true), "#Bass:* #Bass:Sub Bass");
}

} // namespace
