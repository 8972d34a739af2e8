/*
 * Shows the search history and the saved searches as folders in the preset tree, with one child
 * folder per search. A PresetSearchFolder of kind 1 is the history, and kind 0 holds the saved
 * searches; a child reads its parent's kind to decide whether it can be saved, or renamed and
 * deleted. Saving moves the shared search item from the history to the saved list, by menu, action
 * label or drop. Changes to the saved searches end in notifySearchesChanged, which rebuilds the
 * folders, so code after that call must not touch the child folder it runs in.
 */
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolderMenu.h"
#include "presets/lists/AM_SpecialFolderText.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"

namespace
{

// These texts are both menu labels and the keys that performAction compares, so they have to stay
// equal to the labels handed out.
const std::string kSaveSearch = "Save Search";
const std::string kDelete = "Delete";
const std::string kClear = "Clear";

// Used by the operations that change searches; null when the folder has no preset list. Titles and
// criteria call getDatabase with 0 instead.
AM_Presets::Database* readyLibrary(const PresetFolder& folder)
{
    ModulePresetList* list = folder.getPresetList();
    return list ? list->getDatabase(1) : nullptr;
}

} // namespace

// --- PresetSearchFolder -----------------------------------------------------------------

PresetSearchFolder::PresetSearchFolder(std::string n, std::shared_ptr<AM_Presets::SearchList> list, std::int32_t kind)
    : PresetVirtualFolder(std::move(n), std::string(kind == 1 ? "BrowserIcon-SearchFolder" : "BrowserIcon-SavedSearch")),
      searchList(std::move(list)), searchKind(kind)
{
    draggable = false;
    // Copied once here, so labels the list gains later do not reach this folder.
    if (searchList) actionLabels = searchList->getActionLabels();
}

// Replaces all child folders, so pointers to earlier children must not be kept across this call.
// The search items are shared and outlive their folders. Null items are skipped, which lets the
// children use their item unchecked when they save, delete or build a query.
void PresetSearchFolder::rebuildChildren()
{
    children.clear();
    if (!searchList) return;
    for (const auto& item : searchList->items)
        if (item) addChild(std::make_unique<PresetSearchItemFolder>(item));
}

// Counts the searches in the list, not the presets they would find.
std::uint32_t PresetSearchFolder::getPresetCount()
{
    return searchList ? static_cast<std::uint32_t>(searchList->items.size()) : 0;
}

bool PresetSearchFolder::hasContent() const { return searchList && !searchList->items.empty(); }

bool PresetSearchFolder::isHidden() const
{
    return isHiddenByPreference(*this, searchKind == 1 ? PresetBrowserPrefs::kHideSearchHistoryFolder
                                                       : PresetBrowserPrefs::kHideSavedSearchesFolder);
}

void PresetSearchFolder::setHidden(bool value)
{
    setHiddenByPreference(*this, searchKind == 1 ? PresetBrowserPrefs::kHideSearchHistoryFolder
                                                 : PresetBrowserPrefs::kHideSavedSearchesFolder,
                          value);
}

namespace
{
// The history entries a drag brings, each looked up in the list's tree.
std::vector<PresetSearchItemFolder*> draggedHistoryEntries(const AM_DragDrop::Session& drag, ModulePresetList& list)
{
    std::vector<PresetSearchItemFolder*> found;
    for (const AM_Clipboard::Item& item : drag.items.items())
    {
        // Anything that is not a search folder becomes null and is skipped; so is a saved search,
        // since its parent is not of kind 1.
        auto* entry = dynamic_cast<PresetSearchItemFolder*>(PresetFolder::folderOfDraggedItem(item, list));
        auto* parent = entry ? dynamic_cast<PresetSearchFolder*>(entry->getParent()) : nullptr;
        if (parent && parent->getKind() == 1) found.push_back(entry);
    }
    return found;
}
} // namespace

AM_DragDrop::DropQuery PresetSearchFolder::queryDrop(AM_DragDrop::Session& drag)
{
    AM_DragDrop::DropQuery offer;
    ModulePresetList* list = getPresetList();
    if (searchKind == 1 || !list) return offer;
    const std::vector<PresetSearchItemFolder*> entries = draggedHistoryEntries(drag, *list);
    // The second test refuses mixed drags: one history entry dragged together with one preset
    // gives one entry but two items.
    if (entries.size() != 1 || drag.items.items().size() != 1) return offer;
    offer.count = 1;
    // The effect goes to the session as well as to the offer, and is 0 when the source does not
    // allow bit 0x10.
    drag.chosenEffect = offer.effect = (drag.allowedEffects & 0x10) ? 0x10u : 0u;
    offer.text = AM_SpecialFolderText::localised(*list, "Save Search '{searchType}'");
    offer.argumentName = "searchType";
    offer.argumentValue = entries.front()->getExportName();
    return offer;
}

std::vector<std::string> PresetSearchFolder::performDrop(AM_DragDrop::Session& drag)
{
    ModulePresetList* list = getPresetList();
    if (searchKind == 1 || !list) return {};
    const std::vector<PresetSearchItemFolder*> entries = draggedHistoryEntries(drag, *list);
    // Only the first entry is saved, as queryDrop makes an offer for a single one. Saving rebuilds
    // the folders, so the entries are not used afterwards.
    if (!entries.empty()) entries.front()->saveSearch();
    return {};
}

// With a null menu this only tells whether there would be any items. The label is captured by
// value because the action runs after the loop has ended.
bool PresetSearchFolder::addMenuItems(PresetFolderMenu* menu, std::int32_t, std::uint32_t)
{
    if (actionLabels.empty()) return false;
    if (menu)
        for (const std::string& label : actionLabels)
            menu->addAction(label, 0, [this, label] { performAction(label, nullptr); });
    return true;
}

const std::vector<std::string>& PresetSearchFolder::getActionLabels() const { return actionLabels; }

void PresetSearchFolder::performAction(const std::string& label, void*)
{
    // Only the history can be cleared; for saved searches the label is ignored. The children are
    // rebuilt directly, as they would otherwise still show the removed items.
    if (label != kClear || !searchList || searchKind != 1) return;
    searchList->clearAll();
    rebuildChildren();
}

// --- PresetSearchItemFolder -------------------------------------------------------------

PresetSearchItemFolder::PresetSearchItemFolder(std::shared_ptr<AM_Presets::SearchItem> item)
    : PresetQueryFolder(std::to_string(item ? item->ID : 0)), title(item ? item->name : std::string()),
      searchItem(std::move(item))
{
    draggable = true;
}

// The folder's own name is the search's ID as text, so the readable text is kept apart in title.
const std::string& PresetSearchItemFolder::getTitle() const
{
    static const std::string all = "all presets";
    return title.empty() ? all : title;
}

// A search with a name keeps it as title. One without is described from its criteria, which needs
// the library's tags; with no database the former title stays. The count is dropped in either
// case.
void PresetSearchItemFolder::refreshTitle()
{
    if (searchItem && searchItem->name.empty())
    {
        ModulePresetList* list = getPresetList();
        AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
        if (db) title = searchItem->describe(db->impl->tagsDescription(), true);
    }
    invalidateCount();
}

void PresetSearchItemFolder::updatePath()
{
    PresetQueryFolder::updatePath();
    refreshTitle();
}

// Also serves as the test for a saved search in the menu, the labels and performAction. Without a
// search parent it is false, so "Save Search" is offered, but saveSearch then returns without
// doing anything.
bool PresetSearchItemFolder::canRename() const
{
    const PresetSearchFolder* parentFolder = searchParent();
    return parentFolder && parentFolder->getKind() == 0;
}

bool PresetSearchItemFolder::rename(void*, const std::string& newName)
{
    PresetSearchFolder* parentFolder = searchParent();
    AM_Presets::Database* db = readyLibrary(*this);
    // canRename has to come first: it is true only with a parent, which the last test
    // dereferences.
    if (!canRename() || !db || !parentFolder->getSearches()) return false;
    parentFolder->getSearches()->rename(nullptr, searchItem, newName);
    // Read back from the item, so the title shows what the list stored. This must precede the
    // notification, which can remove this folder.
    title = searchItem->name;
    db->impl->notifySearchesChanged();
    return true;
}

bool PresetSearchItemFolder::addMenuItems(PresetFolderMenu* menu, std::int32_t, std::uint32_t)
{
    if (menu)
    {
        if (canRename())
            menu->addAction(kDelete, 0, [this] { deleteSavedSearch(); });
        else
            menu->addAction(kSaveSearch, 0, [this] { saveSearch(); });
    }
    return true;
}

const std::vector<std::string>& PresetSearchItemFolder::getActionLabels() const
{
    static const std::vector<std::string> history = {kSaveSearch};
    static const std::vector<std::string> saved = {kDelete};
    return canRename() ? saved : history;
}

void PresetSearchItemFolder::performAction(const std::string& label, void*)
{
    // The label is checked against the folder's present kind, so "Delete" sent to a history entry
    // does nothing.
    if (label == kSaveSearch && !canRename())
        saveSearch();
    else if (label == kDelete && canRename())
        deleteSavedSearch();
}

void PresetSearchItemFolder::saveSearch()
{
    PresetSearchFolder* history = searchParent();
    AM_Presets::Database* db = readyLibrary(*this);
    ModulePresetList* list = getPresetList();
    if (!history || history->getKind() != 1 || !db || !list || !db->impl->savedSearches) return;
    // The folders are rebuilt below: keep what this one refers to.
    const std::shared_ptr<AM_Presets::SearchItem> item = searchItem;
    PresetFolder* top = &list->getRoot();
    // The item leaves the history under its old ID before it gets a new one. With history ID 7 and
    // a next free ID of 3, renumbering first would make deleteItem look for 3.
    history->getSearches()->deleteItem(item->ID);
    AM_Presets::SearchList& saved = *db->impl->savedSearches;
    item->ID = saved.nextFreeID();
    saved.addItem(item);
    db->impl->notifySearchesChanged();
    // This folder is gone now; find the new one showing the same item.
    PresetFolder* found = top ? top->visit(
                                    [&item](const PresetFolder& f)
                                    {
                                        auto* entry = dynamic_cast<const PresetSearchItemFolder*>(&f);
                                        // Compares the item itself, because its ID has just
                                        // changed.
                                        return entry && entry->getItem() == item;
                                    })
                              : nullptr;
    if (found) list->showFolder(found, true);
}

void PresetSearchItemFolder::deleteSavedSearch()
{
    PresetSearchFolder* parentFolder = searchParent();
    AM_Presets::Database* db = readyLibrary(*this);
    ModulePresetList* list = getPresetList();
    if (!parentFolder || parentFolder->getKind() != 0 || !db || !list || !parentFolder->getSearches()) return;
    parentFolder->getSearches()->deleteItem(searchItem->ID);
    db->impl->notifySearchesChanged();
    // When the last saved search is deleted there is nothing left to list, and the shown folder is
    // not switched. The parent is used after the rebuild, so it must survive it.
    if (!parentFolder->getChildren().empty()) list->showFolder(parentFolder, true);
}

PresetQueryFolder::Statement PresetSearchItemFolder::countStatement(const ModulePresetList& list) const
{
    // The shown folder's tag, if it has one, goes into the query, so the count depends on what is
    // on display. The list must have a library, as it is used unchecked.
    const PresetFolder* shown = list.getShownFolder();
    const AM_Presets::SearchStatement s =
        searchItem->countSql(list.getLibrary()->impl->tagsDescription(), shown ? shown->getTagID() : std::nullopt,
                             displayRootOf(list), list.showJunk());
    return {s.sql, s.params};
}

void PresetSearchItemFolder::logQueryError(bool counting, const char* what) const
{
    AM_STD::logPrintf(counting ? "PresetSearch getPresetCount error:%s" : "PresetSearch getPresets error:%s",
                      what);
}

// Passes the same arguments as countStatement; a change to one belongs in the other too, or the
// count and the listed presets drift apart.
PresetQueryFolder::Statement PresetSearchItemFolder::listStatement(const ModulePresetList& list) const
{
    const PresetFolder* shown = list.getShownFolder();
    const AM_Presets::SearchStatement s =
        searchItem->listSql(list.getLibrary()->impl->tagsDescription(), shown ? shown->getTagID() : std::nullopt,
                            displayRootOf(list), list.showJunk());
    return {s.sql, s.params};
}

// Without an item the result is empty rather than 0, which could be taken for an ID.
std::optional<std::int64_t> PresetSearchItemFolder::getSearchID() const
{
    if (!searchItem) return std::nullopt;
    return searchItem->ID;
}

std::string PresetSearchItemFolder::getSearchCriteria() const
{
    if (!searchItem) return {};
    ModulePresetList* list = getPresetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    // Unlike the title, this describes named searches by their criteria too. With no database to
    // supply the tags, the text the user typed is returned.
    return db ? searchItem->describe(db->impl->tagsDescription(), true) : searchItem->userInput;
}
