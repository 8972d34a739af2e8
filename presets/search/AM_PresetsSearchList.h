#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "presets/library/AM_PresetsDatabase.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/sqlite/AM_Sqlite.h"

class AM_LocaleSource;

// The library's two lists of searches, each kept in a table of the library file of the same
// shape: the search history (recent searches, newest first, at most `maxEntries`) and the
// saved searches (kept by the user, and the product's predefined searches).
//
// The lists run on the editor thread and on the thread that opens the library, never both
// at once; they have no lock of their own. Items are shared with the folders that show them.
// Statement failures of loading, deleting, renaming and clearing go to the standard error
// stream and leave the list as it was; a failed bind of an add or update throws.
//
// Every search writes the history, so a change never waits for the library's write lock:
// while another connection holds it (the scan replacing all rows takes it for as long as
// it writes), the change is made to the items only, and writeDeferred() writes what the
// list holds once the lock is free (the library's timer asks, and the next change or load).
namespace AM_Presets
{

// What the lists need of a context menu: one action with its label.
class MenuActions
{
public:
    virtual void addAction(const std::string& label, std::function<void()> action) = 0;

protected:
    ~MenuActions() = default;
};

class SearchList
{
public:
    explicit SearchList(Database& library);
    virtual ~SearchList() = default;
    SearchList(const SearchList&) = delete;
    SearchList& operator=(const SearchList&) = delete;

    virtual std::string getTitle() const = 0;
    // With a menu, adds the list's actions; true when it has any.
    virtual bool addMenuItems(MenuActions* menu) = 0;
    virtual std::vector<std::string> getActionLabels() const = 0;
    // Deletes the older entries that search the same as the one with that ID.
    virtual bool removeDuplicatesOf(std::int64_t ID) = 0;
    virtual void sortItems() = 0;
    virtual std::string getTableName() const = 0;
    virtual std::string getOrderBy() const = 0;
    virtual void trimToLimit() = 0;
    virtual void removeEmptyItemsExcept(std::int64_t ID) = 0;

    // The table exists with exactly the columns of a search list.
    bool hasValidTable();
    // Drops and creates the table empty.
    void createTable();
    void load();
    // The smallest ID no item has.
    std::int64_t nextFreeID() const;
    std::shared_ptr<SearchItem> addNewItem(const std::string& input, const std::vector<std::int64_t>& tags,
                                           const std::vector<std::int64_t>& groups,
                                           const std::optional<std::string>& name = std::nullopt);
    bool addItem(const std::shared_ptr<SearchItem>& item);
    bool updateItem(const std::shared_ptr<SearchItem>& item);
    bool updateFromInput(const std::shared_ptr<SearchItem>& item, const std::string& input,
                         const std::vector<std::int64_t>& tags, const std::vector<std::int64_t>& groups);
    void deleteItem(std::int64_t ID);
    // A name holding a character names may not carry is refused with a message box and
    // changes nothing.
    void rename(const AM_LocaleSource* locale, const std::shared_ptr<SearchItem>& item, const std::string& newName);
    void clearAll();
    // Writes the changes left for later, with the change counter, in one transaction when
    // the write lock is free; true when nothing is left. A failed write is logged and given up.
    bool writeDeferred();
    bool hasDeferredWrites() const { return deferred; }

    std::vector<std::shared_ptr<SearchItem>> items;
    Database& database;
    // Seconds since 1970; the history's limit spares the entries of the current second.
    std::function<std::int64_t()> now = defaultNow;

    static std::int64_t defaultNow();

protected:
    void notifyChanged();
    void bumpChangeCount();

private:
    // Runs the statements on the main connection when the write lock is free at once (or
    // inside a transaction the connection already holds); otherwise leaves the change to
    // writeDeferred(), and hasDeferredWrites() is then true. False when the statements fail.
    bool write(const std::function<bool(const AM_Sqlite::database&)>& statements);
    // A list that every search writes (the history) holds its changes while the library is
    // scanned, so that a search never meets the scan's writes and syncs on the disk; the
    // library's timer writes them once the scan has ended.
    virtual bool waitsOutScans() const { return false; }
    bool waitsForTheScan() const;

    // The library's implementation, held from the start: the deferred write also runs
    // while it closes.
    Database::Impl& owner;
    bool deferred = false;
    // What the deferred write removes besides writing every item: the rows of deleted items,
    // or all rows first after a clear.
    bool deferredClear = false;
    std::vector<std::int64_t> deferredRemovals;
};

class SearchHistory : public SearchList
{
public:
    SearchHistory(Database& library, std::int32_t limit) : SearchList(library), maxEntries(limit) {}

    std::string getTitle() const override { return "Search History"; }
    bool addMenuItems(MenuActions* menu) override;
    std::vector<std::string> getActionLabels() const override { return {"Clear"}; }
    bool removeDuplicatesOf(std::int64_t ID) override;
    void sortItems() override;
    std::string getTableName() const override { return "main.searchHistory"; }
    bool waitsOutScans() const override { return true; }
    std::string getOrderBy() const override { return "created DESC"; }
    void trimToLimit() override;
    void removeEmptyItemsExcept(std::int64_t ID) override;

    std::int32_t maxEntries;
};

class SavedSearches : public SearchList
{
public:
    using SearchList::SearchList;

    std::string getTitle() const override { return "Saved Searches"; }
    bool addMenuItems(MenuActions*) override { return false; }
    std::vector<std::string> getActionLabels() const override { return {}; }
    bool removeDuplicatesOf(std::int64_t) override { return false; }
    void sortItems() override;
    std::string getTableName() const override { return "main.savedSearches"; }
    std::string getOrderBy() const override { return "name COLLATE NOCASE"; }
    void trimToLimit() override {}
    void removeEmptyItemsExcept(std::int64_t) override {}

    // Adds each predefined search of the attached tags database that this library has not
    // received yet, and records it as received; true when there were any.
    bool installPredefinedSearches();
};

} // namespace AM_Presets
