/*
 * Keeps a list of searches in memory and its database table in step, for the search history and
 * the saved searches. Changes go through write, which runs their SQL or, when a scan or another
 * writer is in the way, only marks them as deferred. The items in memory are then newer than the
 * table, and writeDeferred stores them as a whole before a later change or load. An item must
 * therefore carry its change before another write can start. The two kinds of list differ in their
 * order, and the history also drops duplicates, empty entries and old ones.
 */
#include "presets/search/AM_PresetsSearchList.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "AM_Files/AM_STD_Paths.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Dialogs.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsScan.h"

namespace AM_Presets
{
namespace
{

// What hasValidTable asks of an existing table, so it has to agree with createTable. A new column
// also needs its place in insertSql, bindItem, updateItem and load.
const std::map<std::string, std::string> kColumns{
    {"ID", "INTEGER"},          {"created", "INT"},     {"name", "TEXT"},       {"searchString", "TEXT"},
    {"searchPath", "TEXT"},     {"tagsIncluded", "TEXT"}, {"tagsExcluded", "TEXT"}, {"allInGroup", "TEXT"},
    {"userInput", "TEXT"},
};

// 10005 and 10007 give "10005,10007". No IDs give an empty text, which bindTextOrNull stores as
// NULL and parsedIDs reads back as an empty list.
std::string joinedIDs(const std::vector<std::int64_t>& ids)
{
    std::string text;
    for (const std::int64_t id : ids)
    {
        if (!text.empty()) text += ',';
        text += std::to_string(id);
    }
    return text;
}

// "10005,10007" as its numbers; a piece that is no number throws std::invalid_argument or
// std::out_of_range.
std::vector<std::int64_t> parsedIDs(const std::optional<std::string>& text)
{
    std::vector<std::int64_t> ids;
    if (!text || text->empty()) return ids;
    for (std::size_t from = 0;;)
    {
        const std::size_t comma = text->find(',', from);
        ids.push_back(std::stoll(text->substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        if (comma == std::string::npos) return ids;
        from = comma + 1;
    }
}

void bindTextOrNull(AM_Sqlite::statement& s, int index, const std::string& text)
{
    if (text.empty())
        s.bind_null(index);
    else
        s.bind_text(index, text);
}

// The columns of an add or update, numbered as both statements number them.
void bindItem(AM_Sqlite::statement& s, const SearchItem& item)
{
    // The ID is parameter 1 in both statements: the first value of the insert and ?1 in the WHERE
    // of the update. A change of order here has to be made in both.
    s.bind_int64(1, item.ID);
    s.bind_int64(2, item.created);
    bindTextOrNull(s, 3, item.name);
    bindTextOrNull(s, 4, item.searchString);
    bindTextOrNull(s, 5, item.searchPath);
    bindTextOrNull(s, 6, joinedIDs(item.tagsIncluded));
    bindTextOrNull(s, 7, joinedIDs(item.tagsExcluded));
    bindTextOrNull(s, 8, joinedIDs(item.allInGroup));
    s.bind_text(9, item.userInput);
}

std::string insertSql(const std::string& table, const char* verb = "INSERT")
{
    return std::string(verb) + " INTO " + table +
           "(ID, created, name, searchString, searchPath, tagsIncluded, tagsExcluded, allInGroup, userInput) "
           "VALUES(?,?,?,?,?,?,?,?,?);";
}

// An insert or update returns no row, so its first step already reports the end and gives true. An
// exception, such as an ID that is already in the table, becomes false without a log entry.
bool stepDone(AM_Sqlite::statement& s)
{
    try
    {
        return !s.step();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::string replaced(std::string text, const std::string& placeholder, const std::string& value)
{
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

} // namespace

SearchList::SearchList(Database& library) : database(library), owner(*library.impl) {}

std::int64_t SearchList::defaultNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

void SearchList::notifyChanged() { database.impl->notifySearchesChanged(); }

// Run through write, so that nothing is counted while changes wait; writeDeferred counts once for
// all of them.
void SearchList::bumpChangeCount()
{
    write(
        [this](const AM_Sqlite::database& db)
        {
            owner.bumpChangeCountOn(db);
            return true;
        });
}

bool SearchList::waitsForTheScan() const
{
    const std::shared_ptr<LibraryScan>& scan = owner.scanner;
    return waitsOutScans() && scan && scan->scanning();
}

// True means written or put off, false that the statements reported a failure; what they throw
// passes on to the caller. As they may not have run when this returns true, callers keep the
// change in the items or in the deferred fields as well.
bool SearchList::write(const std::function<bool(const AM_Sqlite::database&)>& statements)
{
    const AM_Sqlite::database& db = owner.database();
    // Earlier changes still wait: this one joins them, for the items hold it too.
    if (!writeDeferred()) return true;
    // Inside a transaction that is already open the statements join it, and the commit is left to
    // whoever opened it.
    if (AM_Sqlite::in_transaction(db)) return statements(db);
    if (waitsForTheScan())
    {
        deferred = true;
        return true;
    }
    AM_Sqlite::transaction frame(db, AM_Sqlite::transaction::Kind::immediateIfFree);
    if (!frame.held())
    {
        deferred = true;
        return true;
    }
    if (!statements(db)) return false;
    frame.commit();
    return true;
}

// False means that changes still wait. What gets written is the present state of the items, not
// the single changes in the order they were made.
bool SearchList::writeDeferred()
{
    if (!deferred) return true;
    const AM_Sqlite::database& db = owner.database();
    if (AM_Sqlite::in_transaction(db) || waitsForTheScan()) return false;
    try
    {
        AM_Sqlite::transaction frame(db, AM_Sqlite::transaction::Kind::immediateIfFree);
        if (!frame.held()) return false;
        // Clearing and removals have to come before the inserts, since nextFreeID hands out freed
        // IDs again. If item 3 was deleted and a new item took ID 3, a later removal would delete
        // the new one's row.
        if (deferredClear) AM_Sqlite::exec(db, "DELETE FROM " + getTableName() + ";");
        AM_Sqlite::statement remove(db, "DELETE FROM " + getTableName() + " WHERE ID=?;");
        for (const std::int64_t ID : deferredRemovals)
        {
            remove.bind_int64(1, ID);
            remove.step();
            remove.rewind();
        }
        // An item may still have its row from before the wait; a plain INSERT would fail on the
        // primary key.
        AM_Sqlite::statement insert(db, insertSql(getTableName(), "INSERT OR REPLACE"));
        for (const auto& item : items)
        {
            bindItem(insert, *item);
            if (!stepDone(insert)) throw std::runtime_error("search item " + std::to_string(item->ID));
            insert.rewind();
        }
        owner.bumpChangeCountOn(db);
        frame.commit();
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted(
            "ERROR: the changes of '{}' made while the library was written could not be written: {}",
            getTableName(), std::string(e.what()));
    }
    // Reset after a failure too, so the same changes are not tried again by the next write; the
    // items themselves stay in memory.
    deferred = deferredClear = false;
    deferredRemovals.clear();
    return true;
}

bool SearchList::hasValidTable()
{
    const auto& db = database.impl->database();
    if (!AM_Sqlite::table_exists(db, getTableName())) return false;
    if (AM_Sqlite::table_has_columns(db, getTableName(), kColumns)) return true;
    AM_STD::logFormatted("Note: '{}' has wrong structure.", getTableName());
    return false;
}

// An existing table is dropped with its rows. ID is the primary key, which makes a plain insert of
// a used ID fail and tells INSERT OR REPLACE which row to replace.
void SearchList::createTable()
{
    const std::string table = getTableName();
    AM_STD::logFormatted("Note: Creating '{}'.", table);
    try
    {
        AM_Sqlite::exec(database.impl->database(),
                        "DROP TABLE IF EXISTS " + table + ";CREATE TABLE " + table +
                            "(ID INTEGER PRIMARY KEY NOT NULL,created INT NOT NULL,name TEXT,searchString "
                            "TEXT,searchPath TEXT,tagsIncluded TEXT,tagsExcluded TEXT,allInGroup TEXT,userInput "
                            "TEXT);");
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("sqlite error:%s", e.what());
    }
}

void SearchList::load()
{
    // The items are newer than the table while their changes wait.
    if (!writeDeferred()) return;
    std::shared_ptr<SearchItem> newest;
    try
    {
        AM_Sqlite::statement rows(database.impl->database(),
                                  "SELECT ID, created, name, searchString, searchPath, tagsIncluded, tagsExcluded, "
                                  "allInGroup, userInput FROM " +
                                      getTableName() + " ORDER BY " + getOrderBy() + ";");
        // Cleared only after the query was prepared, so that a missing table leaves the items as
        // they were.
        items.clear();
        for (;;)
        {
            bool row = false;
            try
            {
                row = rows.step();
            }
            catch (const AM_Sqlite::sqlite_exception& e)
            {
                // A row that cannot be read ends the list like its last row.
                AM_STD::logPrintf("sqlite error:%s", e.what());
            }
            if (!row) break;
            auto item = std::make_shared<SearchItem>();
            item->ID = rows.column_int64_or(0, 0);
            item->created = rows.column_int64_or(1, 0);
            item->name = rows.column_optional_text(2).value_or("");
            item->searchString = rows.column_optional_text(3).value_or("");
            item->searchPath = rows.column_optional_text(4).value_or("");
            item->tagsIncluded = parsedIDs(rows.column_optional_text(5));
            item->tagsExcluded = parsedIDs(rows.column_optional_text(6));
            item->allInGroup = parsedIDs(rows.column_optional_text(7));
            item->userInput = rows.column_optional_text(8).value_or("");
            items.push_back(item);
            if (!newest || item->created > newest->created) newest = item;
        }
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("sqlite error:%s", e.what());
        return;
    }
    // removeDuplicatesOf has sent the notice itself when it returns true, so a second one is
    // spared.
    if (newest && removeDuplicatesOf(newest->ID)) return;
    notifyChanged();
}

// The smallest number from 0 up that no item has: with 0, 1 and 3 in use it gives 2. It looks at
// the items, not the table, so additions that still wait count as well.
std::int64_t SearchList::nextFreeID() const
{
    for (std::int64_t id = 0;; ++id)
        if (std::none_of(items.begin(), items.end(), [&](const auto& item) { return item->ID == id; })) return id;
}

std::shared_ptr<SearchItem> SearchList::addNewItem(const std::string& input, const std::vector<std::int64_t>& tags,
                                                   const std::vector<std::int64_t>& groups,
                                                   const std::optional<std::string>& name)
{
    auto item = std::make_shared<SearchItem>();
    item->ID = nextFreeID();
    item->created = now();
    item->setFromInput(input, tags, groups, database.impl->tagsDescription());
    if (name) item->name = *name;
    return addItem(item) ? item : nullptr;
}

bool SearchList::addItem(const std::shared_ptr<SearchItem>& item)
{
    const bool added = write(
        [&](const AM_Sqlite::database& db)
        {
            AM_Sqlite::statement insert(db, insertSql(getTableName()));
            bindItem(insert, *item);
            return stepDone(insert);
        });
    if (!added)
    {
        AM_STD::logPrintf("Failed to add search item with ID:%d", static_cast<int>(item->ID));
        return false;
    }
    // Has to be in the list before the calls below. deleteItem and bumpChangeCount go through
    // write, which may store the deferred changes from the items at that moment; an item added
    // later would miss that and never reach the table.
    items.push_back(item);
    trimToLimit();
    removeEmptyItemsExcept(item->ID);
    sortItems();
    notifyChanged();
    bumpChangeCount();
    return true;
}

// The item must already hold its new values. Sorting, counting and the notice follow even when the
// update fails, because the item in memory has changed anyway.
bool SearchList::updateItem(const std::shared_ptr<SearchItem>& item)
{
    const bool done = write(
        [&](const AM_Sqlite::database& db)
        {
            AM_Sqlite::statement update(
                db, "UPDATE " + getTableName() +
                        " SET  created = ?2, name = ?3, searchString = ?4, searchPath = ?5, "
                        "tagsIncluded = ?6, tagsExcluded = ?7, allInGroup = ?8, userInput = ?9 "
                        "WHERE ID = ?1;");
            bindItem(update, *item);
            return stepDone(update);
        });
    sortItems();
    bumpChangeCount();
    notifyChanged();
    return done;
}

bool SearchList::updateFromInput(const std::shared_ptr<SearchItem>& item, const std::string& input,
                                 const std::vector<std::int64_t>& tags, const std::vector<std::int64_t>& groups)
{
    item->setFromInput(input, tags, groups, database.impl->tagsDescription());
    return updateItem(item);
}

// An unknown ID is ignored. No notice is sent and no change counted here; removeDuplicatesOf does
// both after its last deletion, and addItem after its clean-up.
void SearchList::deleteItem(std::int64_t ID)
{
    const auto at = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->ID == ID; });
    if (at == items.end()) return;
    try
    {
        write(
            [&](const AM_Sqlite::database& db)
            {
                AM_Sqlite::statement remove(db, "DELETE FROM " + getTableName() + " WHERE ID=?;");
                remove.bind_int64(1, ID);
                remove.step();
                return true;
            });
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("error:%s", e.what());
        return;
    }
    // Still deferred after write means the DELETE has not run. writeDeferred inserts items but
    // cannot tell which are gone, so without this ID the row would stay and come back with the
    // next load.
    if (deferred) deferredRemovals.push_back(ID);
    items.erase(at);
}

void SearchList::rename(const AM_LocaleSource* locale, const std::shared_ptr<SearchItem>& item,
                        const std::string& newName)
{
    if (!AM_STD::findInvalidNameCharacter(newName))
    {
        const std::string message = locale ? locale->getString("The name '{searchName}' can't be used.")
                                           : std::string("The name '{searchName}' can't be used.");
        showMessageBox(locale, {"Renaming folder failed!", true}, {replaced(message, "{searchName}", newName), false},
                       MessageBoxButtons::OK, MessageBoxIcon::Error);
        return;
    }
    const std::string name = AM_STD::sanitizeName(newName);
    if (!item) return;
    try
    {
        const bool renamed = write(
            [&](const AM_Sqlite::database& db)
            {
                AM_Sqlite::statement update(db, "UPDATE " + getTableName() + " SET name = ? WHERE ID = ?;");
                update.bind_text(1, name);
                update.bind_int64(2, item->ID);
                return !update.step();
            });
        if (!renamed) return;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("error:%s", e.what());
        return;
    }
    // Changed only after write accepted the name, so a failure leaves the old one. When the write
    // was put off, this value is the one writeDeferred stores.
    item->name = name;
    sortItems();
}

void SearchList::clearAll()
{
    try
    {
        write(
            [this](const AM_Sqlite::database& db)
            {
                AM_Sqlite::exec(db, "DELETE FROM " + getTableName() + ";");
                return true;
            });
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("sqlite error:%s", e.what());
        return;
    }
    // The clear covers the removals noted before it. Items added afterwards survive, since
    // writeDeferred clears first and inserts last.
    if (deferred)
    {
        deferredClear = true;
        deferredRemovals.clear();
    }
    items.clear();
    notifyChanged();
}

bool SearchHistory::addMenuItems(MenuActions* menu)
{
    if (!menu) return false;
    // The action holds a pointer to this list, so the list has to live as long as the action can
    // be run.
    menu->addAction("Clear", [this] { clearAll(); });
    return true;
}

// Keeps the item with this ID and deletes the others that search for the same; empty items are not
// treated as duplicates. True tells the caller that something went and that the notice was sent.
bool SearchHistory::removeDuplicatesOf(std::int64_t ID)
{
    std::shared_ptr<SearchItem> kept;
    for (const auto& item : items)
        if (item->ID == ID) kept = item;
    if (!kept) return false;
    // IDs are collected first, because deleteItem erases from the items and would invalidate a
    // loop running over them.
    std::vector<std::int64_t> doomed;
    for (const auto& item : items)
        if (item != kept && !item->isEmpty() && SearchItem::searchesSame(*item, *kept)) doomed.push_back(item->ID);
    for (auto id = doomed.rbegin(); id != doomed.rend(); ++id)
        deleteItem(*id);
    if (doomed.empty()) return false;
    bumpChangeCount();
    notifyChanged();
    return true;
}

void SearchHistory::sortItems()
{
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->created > b->created; });
}

void SearchHistory::trimToLimit()
{
    // The lower bound of 0 keeps a negative limit from turning into a huge unsigned number, which
    // would switch the limit off.
    if (items.size() <= static_cast<std::size_t>(std::max(maxEntries, 0))) return;
    const std::int64_t thisSecond = now();
    std::shared_ptr<SearchItem> oldest;
    // At most one item goes per call, the oldest, and those of the current second are spared. With
    // a limit of 2, creation times 100, 105 and 110 and the clock at 110, the item of 100 is
    // deleted.
    for (const auto& item : items)
        if (item->created < thisSecond && (!oldest || item->created < oldest->created)) oldest = item;
    if (oldest) deleteItem(oldest->ID);
}

void SearchHistory::removeEmptyItemsExcept(std::int64_t ID)
{
    std::vector<std::int64_t> doomed;
    for (const auto& item : items)
        if (item->ID != ID && item->isEmpty()) doomed.push_back(item->ID);
    for (auto id = doomed.rbegin(); id != doomed.rend(); ++id)
        deleteItem(*id);
}

void SavedSearches::sortItems()
{
    // Compares bytes, so capitals come before small letters: "Zither" sorts ahead of "bass". Items
    // of the same name keep their order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
}

} // namespace AM_Presets
