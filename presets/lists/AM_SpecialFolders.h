#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObjectLibrary/iAM_ViewMan.h"
#include "presets/tags/AM_TagsDescription.h"
#include "presets/lists/AM_PresetBrowserOptions.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/sqlite/AM_Sqlite.h"

namespace AM_Presets
{
class Database;
class SearchList;
struct SearchItem;
}
namespace AM_Tags
{
class Description;
}

// The library's special folders of the main preset tree: presets grouped by a tag, a
// favourite mark, an author or a bank, the untagged ones, those whose names occur twice, a
// random selection, and the stored searches. None of them is a directory: each is a query
// on the list's library, limited to the list's display root, and counted lazily.

// Where a root special folder keeps whether the user hid it: one browser preference of the
// list. Without a list the folder is shown and a change is dropped.
bool isHiddenByPreference(const PresetFolder& folder, PresetBrowserPrefs::Slot slot);
void setHiddenByPreference(const PresetFolder& folder, PresetBrowserPrefs::Slot slot, bool value);

// A folder whose presets are the rows of one library statement. The statement texts are
// built by the kinds below; their values travel as bound parameters.
class PresetQueryFolder : public PresetFolderWithCountInName
{
public:
    using PresetFolderWithCountInName::PresetFolderWithCountInName;

    std::uint32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
    void updatePath() override;
    void onFoldersRebuilt() override { invalidateCount(); }
    void onDisplayRootChanged() override { invalidateCount(); }
    void onPresetsChanged() override { invalidateCount(); }
    void onCountsInvalid(std::int32_t) override { invalidateCount(); }

    // The display root as the folder queries take it: none for the whole tree.
    static std::optional<std::u16string> displayRootOf(const ModulePresetList& list);
    // The list's library when it answers queries (status 2, 3 or 6).
    static AM_Presets::Database* readableLibrary(const PresetFolder& folder);

protected:
    using Statement = AM_Sqlite::bound_sql;
    virtual Statement countStatement(const ModulePresetList& list) const = 0;
    virtual Statement listStatement(const ModulePresetList& list) const = 0;
    // Rows come sorted by name in natural order, unless the statement orders them itself.
    virtual bool ordersItself() const { return false; }
    // A count or a listing the library could not answer: the folder then shows as empty.
    virtual void logQueryError(bool counting, const char* what) const;
};

// ---------------------------------------------------------------------------------------
// Tags

class PresetTagFolder : public PresetQueryFolder
{
public:
    PresetTagFolder(std::string name, std::int64_t tag, bool readOnly = false);
    // Named after the tag's first alternative name when it has one and useAlternativeName
    // is set, else after its name.
    PresetTagFolder(const AM_Tags::Tag& tag, bool useAlternativeName);

    // Presets dropped here get the tag: "Add Tag" keeps their other tags, "Change Tag To"
    // first clears the tags of the tag's group (all sub-groups of a category).
    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag) override;
    std::vector<std::string> performDrop(AM_DragDrop::Session& drag) override;
    std::string getRemoveItemsLabel() const override;
    void removeItems(const std::vector<PresetListItem*>& chosen) override;
    // The first and last tag ID that "Change Tag To" clears; none when no group holds the tag.
    static std::optional<std::pair<std::int64_t, std::int64_t>> changeRange(const AM_Tags::Description& tags,
                                                                           std::int64_t tagID);

    std::vector<PresetFolder*> getShownChildren() const override;
    AM_Graphic* getIcon(iAM_ViewMan* viewMan, bool wanted) override;
    std::optional<std::int64_t> getTagID() const override { return tagID; }
    std::string getTypeName() const override { return "Tag"; }
    bool isReadOnly() const { return readOnly; }

protected:
    Statement countStatement(const ModulePresetList& list) const override;
    Statement listStatement(const ModulePresetList& list) const override;

private:
    std::int64_t tagID;
    bool readOnly;
};

// A sub-category of "Categories" ("Pad"): the presets that carry any of its tags, its own
// tag (a preset filed under the sub-category alone) or one of its kinds ("Warm Pad"), with
// one folder per kind below it. A drop gives the presets the sub-category's own tag; taking
// presets out removes every tag of the sub-category from them. Each kind keeps its folder
// even while no preset carries it, so that presets can be dropped on it.
class PresetCategoryFolder : public PresetTagFolder
{
public:
    PresetCategoryFolder(std::string name, std::int64_t ownTag, std::int64_t lastTag)
        : PresetTagFolder(std::move(name), ownTag), lastTagID(lastTag)
    {
        draggable = false;
    }

    void removeItems(const std::vector<PresetListItem*>& chosen) override;
    std::vector<PresetFolder*> getShownChildren() const override { return PresetFolder::getShownChildren(); }
    std::int64_t getLastTagID() const { return lastTagID; }

protected:
    Statement countStatement(const ModulePresetList& list) const override;
    Statement listStatement(const ModulePresetList& list) const override;

private:
    AM_Sqlite::bound_sql rangeCondition() const;
    std::int64_t lastTagID;
};

// The presets of the product's one "Showcase" tag, shown first; it takes no drops.
class ShowcaseFolder : public PresetTagFolder
{
public:
    ShowcaseFolder(std::string name, std::int64_t tag) : PresetTagFolder(std::move(name), tag, true) {}
    bool isHidden() const override { return isHiddenByPreference(*this, PresetBrowserPrefs::kHideShowcaseFolder); }
    void setHidden(bool value) override { setHiddenByPreference(*this, PresetBrowserPrefs::kHideShowcaseFolder, value); }
};

// A grouping node of tag folders; "Character" may be dragged out, the others not.
class PresetTagGroupFolder : public PresetVirtualFolder
{
public:
    PresetTagGroupFolder(std::string name, bool canDrag)
        : PresetVirtualFolder(std::move(name), std::string("BrowserIcon-TagsFolder"))
    {
        draggable = canDrag;
    }
};

class TagsParentFolder : public PresetVirtualFolder
{
public:
    explicit TagsParentFolder(std::string name)
        : PresetVirtualFolder(std::move(name), std::string("BrowserIcon-TagsFolder"))
    {
        draggable = false;
    }
    bool isHidden() const override { return isHiddenByPreference(*this, PresetBrowserPrefs::kHideTagsFolder); }
    void setHidden(bool value) override { setHiddenByPreference(*this, PresetBrowserPrefs::kHideTagsFolder, value); }
};

// Presets without a tag of the groups below "Favourites" and "Categories"' own range;
// dropping presets here takes all their tags away.
class PresetUntaggedFolder : public PresetQueryFolder
{
public:
    explicit PresetUntaggedFolder(std::string name) : PresetQueryFolder(std::move(name)) { draggable = false; }

    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag) override;
    std::vector<std::string> performDrop(AM_DragDrop::Session& drag) override;

    AM_Graphic* getIcon(iAM_ViewMan* viewMan, bool wanted) override;
    std::string getTypeName() const override { return "Untagged"; }

    static const char* const kCondition;

protected:
    Statement countStatement(const ModulePresetList& list) const override;
    Statement listStatement(const ModulePresetList& list) const override;
};

class PresetDoubleNameFolder : public PresetQueryFolder
{
public:
    explicit PresetDoubleNameFolder(std::string name) : PresetQueryFolder(std::move(name)) { draggable = false; }

    AM_Graphic* getIcon(iAM_ViewMan* viewMan, bool wanted) override;
    std::string getTypeName() const override { return "Double Names"; }
    void onCountsInvalid(std::int32_t) override {}
    // Renames and library changes decide which names occur twice.
    void onMetaDataChanged(std::int32_t kind) override;
    void onLibraryChanged() override { invalidateCount(); }
    bool ordersItself() const override { return true; }
    bool isHidden() const override
    {
        return isHiddenByPreference(*this, PresetBrowserPrefs::kHideDuplicateNamesFolder);
    }
    void setHidden(bool value) override
    {
        setHiddenByPreference(*this, PresetBrowserPrefs::kHideDuplicateNamesFolder, value);
    }

protected:
    Statement countStatement(const ModulePresetList& list) const override;
    Statement listStatement(const ModulePresetList& list) const override;
};

// ---------------------------------------------------------------------------------------
// Favourite marks

// The presets of one mark: 0 junk, 1 and up the numbered favourites.
class PresetFavouriteFolder : public PresetQueryFolder
{
public:
    PresetFavouriteFolder(std::string name, std::int32_t mark);

    // "Junk" for 0, "Favourite 3" for 3, "None" for -1, "?" past the marks a name can have.
    static std::string favouriteTypeName(std::int32_t mark);
    // The icon that shows a preset's mark: "JunkIcon" for 0, "FavIcon-None" for -1,
    // "FavIcon-3" for 3; empty past the marks a name can have.
    static std::string favouriteIconName(std::int32_t mark);
    // That icon among the skin's graphics; null when the skin has none or the mark no name.
    static AM_Graphic* favouriteIconGraphic(std::int32_t mark, iAM_ViewMan* viewMan);
    // favouriteTypeFromName, the way back from a mark's name, is the library's
    // AM_Presets::favouriteMarkFromName: favourites files are read below the folders.

    // Presets dropped here get this mark in place of any other; a favourite folder dropped
    // here moves its presets' marks to this one; a favourites file of one mark is imported
    // as this folder's mark.
    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag) override;
    std::vector<std::string> performDrop(AM_DragDrop::Session& drag) override;
    // Mode 1 drags out a favourites file of this mark ("<name>.ostra-fav").
    void addClipboardItems(AM_Clipboard::Items& items, std::int32_t dragMode) override;
    void exportTo(const AM_Clipboard::Item& item, std::int32_t format, const std::filesystem::path& target) override;
    // Dragged as a favourites file or archive (any mode but 0) the drop may import or copy
    // it; dragged as presets, the file folders' copy, link and other effects.
    std::int32_t getDragEffects(std::int32_t dragMode) const override { return dragMode != 0 ? 0x05 : 0x34; }
    // "Remove All Favourite 2 Marks": the folder's presets lose their mark.
    bool canMoveToTrash() const override { return true; }
    // Built afresh from the mark and the language each time, so no trashLabel copy is kept.
    std::string getTrashLabel() const override;
    void addTrashAction(PresetFolderMenu* menu) override;
    void performAction(const std::string& label, void*) override;

    AM_Graphic* getIcon(iAM_ViewMan* viewMan, bool wanted) override;
    std::optional<std::int64_t> getTagID() const override { return mark; }
    std::string getTypeName() const override { return "Favourite"; }
    bool isHidden() const override;
    void setHidden(bool value) override;
    std::int32_t getMark() const { return mark; }

protected:
    Statement countStatement(const ModulePresetList& list) const override;
    Statement listStatement(const ModulePresetList& list) const override;

private:
    std::int32_t mark;
};

class PresetFavouriteParentFolder : public PresetVirtualFolder
{
public:
    explicit PresetFavouriteParentFolder(std::string name)
        : PresetVirtualFolder(std::move(name), std::string("BrowserIcon-FavouritesFolder"))
    {
        draggable = false;
    }
    std::string getTypeName() const override { return "Favourites"; }
    // Only favourites files are taken here: all their marks, or their one mark, imported.
    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag) override;
    std::vector<std::string> performDrop(AM_DragDrop::Session& drag) override;
    // Mode 1 drags out a favourites file of every numbered mark, mode 2 a zip of the presets.
    void addClipboardItems(AM_Clipboard::Items& items, std::int32_t dragMode) override;
    void exportTo(const AM_Clipboard::Item& item, std::int32_t format, const std::filesystem::path& target) override;
    // Only ever dragged out as the favourites file of every mark.
    std::int32_t getDragEffects(std::int32_t) const override { return 0x05; }
    // A modifier key must be held: a plain drag on the parent is the tree's own handling
    // (opening, scrolling), not an export.
    bool canStartDrag(std::uint32_t modifiers) const override { return (modifiers & 1u) != 0; }
    bool isHidden() const override
    {
        return isHiddenByPreference(*this, PresetBrowserPrefs::kHideFavouritesFolder);
    }
    void setHidden(bool value) override
    {
        setHiddenByPreference(*this, PresetBrowserPrefs::kHideFavouritesFolder, value);
    }
};

// ---------------------------------------------------------------------------------------
// Authors and banks (meta kinds 1 and 7)

class PresetMetaDataFolder : public PresetQueryFolder
{
public:
    PresetMetaDataFolder(std::int32_t kind, std::string value);

    // "[no Author]" for kind 1, "[no Bank]" for 7: a child of that name clears the field.
    static const char* placeholderName(std::int32_t kind);
    bool isPlaceholder() const { return getName() == placeholderName(metaKind); }

    // Dropped presets get this value; a sibling folder dropped here merges into this one.
    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag) override;
    std::vector<std::string> performDrop(AM_DragDrop::Session& drag) override;
    bool canRename() const override { return !isPlaceholder(); }
    bool canMoveToTrash() const override { return !isPlaceholder(); }
    std::string getTrashLabel() const override;
    void addTrashAction(PresetFolderMenu* menu) override;
    void performAction(const std::string& label, void*) override;
    // Every preset of the value takes the new one; names with '/' or '\' are refused.
    bool rename(void* context, const std::string& newName) override;
    AM_Graphic* getIcon(iAM_ViewMan* viewMan, bool wanted) override;

    std::string getTypeName() const override { return metaKind == 1 ? "Author" : "Bank"; }
    std::int32_t getMetaKind() const { return metaKind; }

protected:
    Statement countStatement(const ModulePresetList& list) const override;
    Statement listStatement(const ModulePresetList& list) const override;

private:
    std::int32_t metaKind;
};

// "Author" and "Bank": one child per value the library holds, in case-blind order, rebuilt
// when the library's meta data of its kind changes.
class PresetMetaParentFolder : public PresetVirtualFolder
{
public:
    PresetMetaParentFolder(std::string name, std::int32_t kind);

    // Presets or folders dropped here get a new author or bank: the name dialog asks for it
    // (the bank's pre-filled with the dropped file's or folder's name).
    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag) override;
    std::vector<std::string> performDrop(AM_DragDrop::Session& drag) override;
    // "New Author..." / "New Bank..." with one text: the dropped presets get that value.
    void performAction(const std::string& label, void* texts) override;
    std::optional<std::string> getNewChildLabel() const override;
    std::vector<std::u16string> getValueNames() const override { return pendingPresetPaths; }
    bool hasContent() const override { return true; }
    const std::string& getSuggestedName() const { return suggestedBankName; }
    // False, after the "Invalid Characters" box, for a name with '/' or '\'.
    static bool checkFolderNameCharacters(const std::string& name, iAM_ViewMan* viewMan);

    // Children for the values the library holds now; a child whose value is still there
    // stays (with its expansion and count), others go, new ones are made. While the library
    // answers no queries (missing, or busy with a full scan) the children stay as they are.
    void rebuild();
    // The library's distinct non-empty values of the kind below the display root, sorted
    // case-blind.
    std::vector<std::string> readValues() const;
    void updatePath() override;
    void onFoldersRebuilt() override { rebuild(); }
    void onDisplayRootChanged() override { rebuild(); }
    void onLibraryChanged() override { rebuild(); }
    // A preset saved, added or removed may bring a value or take the last one away.
    void onPresetsChanged() override { rebuild(); }
    // The author parent also hands the loaded preset's new author to the engine.
    void onMetaDataChanged(std::int32_t kind) override;
    std::string getTypeName() const override { return metaKind == 1 ? "Author" : "Bank"; }
    bool isHidden() const override;
    void setHidden(bool value) override;
    std::int32_t getMetaKind() const { return metaKind; }

protected:
    // A name dialog's end: "Create" gives the presets the typed value.
    static void applyNameDialog(std::int32_t kind, ModulePresetList& list, const std::vector<std::u16string>& paths,
                                const std::string& button, const iAM_ViewMan::DialogValues& results);

private:
    std::int32_t metaKind;
    std::string suggestedBankName;
    std::vector<std::u16string> pendingPresetPaths;
};

class PresetAuthorParentFolder : public PresetMetaParentFolder
{
public:
    explicit PresetAuthorParentFolder(std::string name) : PresetMetaParentFolder(std::move(name), 1) {}
    static void onNewAuthorDialog(ModulePresetList& list, const std::vector<std::u16string>& paths,
                                  const std::string& button, const iAM_ViewMan::DialogValues& results)
    {
        applyNameDialog(1, list, paths, button, results);
    }
};

class PresetBankParentFolder : public PresetMetaParentFolder
{
public:
    explicit PresetBankParentFolder(std::string name) : PresetMetaParentFolder(std::move(name), 7) {}
    static void onNewBankDialog(ModulePresetList& list, const std::vector<std::u16string>& paths,
                                const std::string& button, const iAM_ViewMan::DialogValues& results)
    {
        applyNameDialog(7, list, paths, button, results);
    }
};

// ---------------------------------------------------------------------------------------
// A random selection

class DiscoverFolder : public PresetFolderWithCountInName
{
public:
    DiscoverFolder(std::string name, std::int32_t count);

    // Picks anew below the display root: all presets in scope when they are no more than
    // the pick count, else that many distinct ones probed at random. Probes are bounded, so
    // a library that empties during the pick, or statements that keep failing, still end
    // it; then the rest is drawn from the scope's IDs read at once.
    void rebuild();

    std::uint32_t getPresetCount() override { return static_cast<std::uint32_t>(shownCount); }
    std::vector<PresetListItem> getPresets() override;
    void updatePath() override;
    void onFoldersRebuilt() override;
    void onDisplayRootChanged() override { rebuild(); }
    bool addMenuItems(PresetFolderMenu* menu, std::int32_t, std::uint32_t) override;
    AM_Graphic* getIcon(iAM_ViewMan* viewMan, bool wanted) override;
    std::string getTypeName() const override { return "Discover"; }
    bool isHidden() const override { return isHiddenByPreference(*this, PresetBrowserPrefs::kHideDiscoverFolder); }
    void setHidden(bool value) override { setHiddenByPreference(*this, PresetBrowserPrefs::kHideDiscoverFolder, value); }

    const std::vector<std::int64_t>& getPickedIDs() const { return presetIDs; }
    // Probes per wanted preset before the pick falls back to reading the scope's IDs.
    static constexpr std::int32_t kProbesPerPick = 20;
    // The membership probe, replaceable so tests can make it fail; by default one COUNT
    // statement whose failure counts as a miss.
    std::function<bool(AM_Presets::Database&, std::int64_t id, const std::optional<std::u16string>& scope)> probe;

private:
    std::int32_t pickCount;
    std::int32_t shownCount = 0;
    std::vector<std::int64_t> presetIDs;
};

// ---------------------------------------------------------------------------------------
// Stored searches (kind 1 the history, 0 the saved searches)

class PresetSearchFolder : public PresetVirtualFolder
{
public:
    PresetSearchFolder(std::string name, std::shared_ptr<AM_Presets::SearchList> searches, std::int32_t kind);

    // One child per entry of the list, in the list's order.
    void rebuildChildren();
    void onFoldersRebuilt() override { rebuildChildren(); }
    void onSearchesChanged() override { rebuildChildren(); }
    std::uint32_t getPresetCount() override;
    bool hasContent() const override;
    // The saved searches take one dragged history entry: it is saved.
    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag) override;
    std::vector<std::string> performDrop(AM_DragDrop::Session& drag) override;
    bool addMenuItems(PresetFolderMenu* menu, std::int32_t, std::uint32_t) override;
    const std::vector<std::string>& getActionLabels() const override;
    void performAction(const std::string& label, void*) override;
    std::string getTypeName() const override { return "Search"; }
    bool isHidden() const override;
    void setHidden(bool value) override;
    std::int32_t getKind() const { return searchKind; }
    const std::shared_ptr<AM_Presets::SearchList>& getSearches() const { return searchList; }

private:
    std::shared_ptr<AM_Presets::SearchList> searchList;
    std::int32_t searchKind;
    std::vector<std::string> actionLabels;
};

// One search of the history or of the saved searches; its presets are what it finds below
// the display root.
class PresetSearchItemFolder : public PresetQueryFolder
{
public:
    explicit PresetSearchItemFolder(std::shared_ptr<AM_Presets::SearchItem> item);

    const std::string& getTitle() const override;
    const std::string& getExportName() const override { return getTitle(); }
    // An unnamed search is titled by what it searches for.
    void refreshTitle();
    void updatePath() override;
    void onFoldersRebuilt() override { refreshTitle(); }
    void onCountsInvalid(std::int32_t) override { refreshTitle(); }
    void onMetaDataChanged(std::int32_t) override { refreshTitle(); }
    void onDisplayRootChanged() override { refreshTitle(); }
    void onPresetsChanged() override { refreshTitle(); }
    void onSearchItemsChanged() override { refreshTitle(); }
    bool hasContent() const override { return true; }
    bool canRename() const override;
    bool rename(void* context, const std::string& newName) override;
    bool addMenuItems(PresetFolderMenu* menu, std::int32_t, std::uint32_t) override;
    const std::vector<std::string>& getActionLabels() const override;
    void performAction(const std::string& label, void*) override;
    std::string getTypeName() const override { return "Search"; }
    bool ordersItself() const override { return true; }
    std::optional<std::int64_t> getSearchID() const override;
    std::string getSearchCriteria() const override;

    // A history entry moves to the saved searches (with a new ID) and is shown there.
    void saveSearch();
    void deleteSavedSearch();
    const std::shared_ptr<AM_Presets::SearchItem>& getItem() const { return searchItem; }

protected:
    Statement countStatement(const ModulePresetList& list) const override;
    Statement listStatement(const ModulePresetList& list) const override;
    void logQueryError(bool counting, const char* what) const override;

private:
    PresetSearchFolder* searchParent() const { return dynamic_cast<PresetSearchFolder*>(getParent()); }

    std::string title;
    std::shared_ptr<AM_Presets::SearchItem> searchItem;
};
