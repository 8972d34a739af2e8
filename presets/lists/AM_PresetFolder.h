#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AM_DragDrop.h"
#include "presets/lists/AM_PresetListItem.h"

// The folder tree of a preset browser. Every node is a PresetFolder: a directory on disk, a
// query on the preset library, or a grouping node. A tree belongs to one ModulePresetList,
// which its root holds; every folder reaches the list through getPresetList.
//
// Tree paths name a folder uniquely in its tree in the library's stored form: the root is
// "\", its child Local is \Local, Local's child Bass is \Local\Bass. Library-backed folders
// compare them with the library's path column.
//
// Threads: trees are built, changed, drawn and notified on the editor thread only; the
// library scan reaches them through the list's notifications, delivered on its timer. So
// there are no locks here.

class ModulePresetList;
class PresetFolderMenu;
class AM_Graphic;
class iAM_ViewMan;
namespace AM_Clipboard
{
class Item;
class Items;
} // namespace AM_Clipboard
namespace AM_FileArchive
{
class Writer;
}

class PresetFolder
{
public:
    explicit PresetFolder(std::string name);
    virtual ~PresetFolder();
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    // "Not Allowed" and no effect unless a folder kind accepts drops.
    virtual AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session&) { return {}; }
    virtual std::vector<std::string> performDrop(AM_DragDrop::Session&) { return {}; }
    virtual std::int32_t getDragEffects(std::int32_t dragMode) const;
    virtual std::string getRemoveItemsLabel() const { return {}; }
    virtual void removeItems(const std::vector<PresetListItem*>&) {}
    virtual void dumpTree() const;
    virtual void dump() const;
    virtual void setExpanded(bool value) { expanded = value; }
    virtual void setHidden(bool value) { hidden = value; }
    virtual bool isShown() const;
    virtual const std::string& getName() const { return name; }
    virtual bool isRoot() const { return false; }
    virtual std::string getDisplayName() { return name; }
    virtual bool canRename() const { return false; }
    virtual bool canMove() const { return false; }
    virtual bool isSpecial() const { return false; }
    virtual bool canCreateSubFolder() const { return false; }
    virtual bool canMoveToTrash() const { return false; }
    virtual std::string getTrashLabel() const;
    virtual const std::u16string& getPath() const { return path; }
    virtual std::vector<PresetFolder*> getShownChildren() const;
    virtual void setParent(PresetFolder* newParent);
    virtual PresetFolder* getNext(bool all) const;
    virtual PresetFolder* getPrevious(bool all) const;
    virtual PresetFolder* getFirstChild() const;
    virtual PresetFolder* getLastChild() const;
    virtual PresetFolder* getAncestorAtDepth(std::int32_t depth);
    virtual PresetFolder* findFolderByName(const std::string& folderName, bool fileFoldersOnly) const;
    virtual PresetFolder* findFolderByPath(const std::u16string& treePath, bool fileFoldersOnly) const;
    virtual PresetFolder* findFolderForPath(const std::u16string& directory) const;
    virtual bool hasPath(const std::u16string&) const { return false; }
    virtual bool exists() const { return false; }
    virtual std::int32_t countRows(bool all) const;
    virtual std::uint32_t getPresetCount() { return 0; }
    virtual std::vector<PresetListItem> getPresets() { return {}; }
    virtual std::vector<std::u16string> getPresetPaths();
    virtual bool hasPresets() { return !getPresets().empty(); }
    // The folder to open on for this one: itself, or, when it lists nothing of its own and
    // keeps its presets in sub-folders, its first child that has presets (itself when none
    // has), so a library sorted into category folders does not open on an empty list.
    PresetFolder* firstWithPresets();
    virtual void updatePath();
    virtual void onFoldersRebuilt() {}
    virtual void onCountsInvalid(std::int32_t) {}
    virtual void onMetaDataChanged(std::int32_t) {}
    virtual void onDisplayRootChanged() {}
    virtual void onPresetsChanged() {}
    virtual void onLibraryChanged() {}
    virtual void onSearchesChanged() {}
    virtual void onSearchItemsChanged() {}
    virtual ModulePresetList* getPresetList() const;
    virtual bool hasContent() const;
    virtual bool rename(void* context, const std::string& newName);
    virtual const std::vector<std::string>& getActionLabels() const;
    virtual void performAction(const std::string&, void*) {}
    // Dragging the folder out: mode 0 plain, 1 the folder's other form, 2 a zip archive. The
    // item appended promises the folder's presets; a drop target that asks gets them
    // written by fulfilPromise into its directory, and the item's export records say which
    // source each copied file came from (destination, source; UTF-8).
    using ExportRecords = std::vector<std::pair<std::string, std::string>>;
    virtual void addClipboardItems(AM_Clipboard::Items& items, std::int32_t dragMode);
    // Marks a dragged item with where it comes from (the list's module type and, where its
    // content is product bound, the product), so a drop can judge it without opening files.
    // A folder outside a list, or of a list kind with no clipboard type, leaves it unmarked.
    void stampWithListOrigin(AM_Clipboard::Item& item) const;
    // The path written into `directory`; empty when the user stopped. File-system errors
    // reach the caller.
    std::filesystem::path fulfilPromise(const AM_Clipboard::Item& item, std::int32_t format,
                                        const std::filesystem::path& directory);
    virtual void exportTo(const AM_Clipboard::Item& item, std::int32_t format, const std::filesystem::path& target);
    static const ExportRecords* exportRecordsOf(const AM_Clipboard::Item& item);
    // The name a dragged folder proposes at the drop target: characters file systems refuse
    // become blanks, a leading dot "_", blanks at the ends go, and nothing left is "folder".
    static std::string cleanDropName(const std::string& exportName);
    // The ancestor's name and those of the folders below it down to `folder`, joined by '\'.
    static std::u16string relativePath(const PresetFolder& folder, const PresetFolder& ancestor);
    // The folder's presets into `directory`, its children into sub-directories; names that
    // clash get a number within `limit` bytes.
    static void copyPresetsInto(const std::filesystem::path& directory, PresetFolder& folder, std::size_t limit,
                                ExportRecords& records);
    // Level by level under one top directory named as the folder; false when the archive or
    // a directory entry cannot be written (logged).
    static bool packToZip(const std::filesystem::path& archive, PresetFolder& folder);
    static void addFileToZip(AM_FileArchive::Writer& writer, const std::string& directory, const std::string& name,
                             const std::filesystem::path& source, std::vector<std::string>& names);

    // The context menu: "Move to Trash", which the base shows disabled, and the folder's own
    // entries; with no menu addMenuItems only answers whether the folder has any.
    virtual void addTrashAction(PresetFolderMenu* menu);
    virtual bool addMenuItems(PresetFolderMenu*, std::int32_t, std::uint32_t) { return false; }

    // The folder's icon in the browser; null without one or when the caller wants none.
    virtual AM_Graphic* getIcon(iAM_ViewMan*, bool) { return nullptr; }
    // The skin's graphic of an icon name: name.svg, then name.SVG, then the bare name.
    // Looked up on every call, never kept in the folder (no cachedIcon): a theme change
    // replaces the skin's graphics under the folders, and a kept pointer would dangle.
    static AM_Graphic* findIconGraphic(iAM_ViewMan* viewMan, bool wanted, const std::string& iconName);
    virtual bool isFolder() const { return true; }
    virtual bool isFileSystemBacked() const { return false; }
    virtual const std::string& getExportName() const { return getName(); }
    virtual std::optional<std::int64_t> getTagID() const { return std::nullopt; }
    virtual void updatePresetCount() { countDirty = false; }
    virtual bool canStartDrag(std::uint32_t) const { return draggable; }
    virtual std::optional<std::string> getNewChildLabel() const { return std::nullopt; }
    virtual std::vector<std::u16string> getValueNames() const { return {}; }
    virtual std::string getTypeName() const = 0;
    virtual bool isHidden() const { return hidden; }
    virtual const std::string& getTitle() const { return getName(); }
    virtual void setPath(const std::u16string& treePath) { path = treePath; }
    // Search folders: the stored search they list and its criteria text; none elsewhere.
    virtual std::optional<std::int64_t> getSearchID() const { return std::nullopt; }
    virtual std::string getSearchCriteria() const { return {}; }

    // Folders of the tree, nearer ones first: the direct children in order, then each
    // child's own search. Never the folder itself.
    PresetFolder* visit(const std::function<bool(const PresetFolder&)>& accept) const;
    // Every folder of the sub-tree, root included, each before its children (which come last
    // to first). Trees of thousands of folders are walked without recursion.
    static void visitAll(PresetFolder* root, const std::function<void(PresetFolder&)>& action);

    PresetFolder* addChild(std::unique_ptr<PresetFolder> child);
    PresetFolder* addChildAt(std::unique_ptr<PresetFolder> child, bool first);
    void removeChild(PresetFolder* child);
    void clearChildren() { children.clear(); }
    std::u16string buildPath() const;

    PresetFolder* getParent() const { return parent; }
    const std::vector<std::unique_ptr<PresetFolder>>& getChildren() const { return children; }
    std::int32_t getDepth() const { return depth; }
    bool isExpanded() const { return expanded; }
    bool isCountDirty() const { return countDirty; }

    static std::string metaColumnName(std::int32_t kind);
    static bool isNativePresetFile(const std::u16string& file);
    static bool isTuningFile(const std::u16string& file);
    static bool isPresetFile(const std::u16string& file);
    // Path comparison: "/" and "\" both separate elements, letter case counts.
    static bool samePath(std::u16string_view a, std::u16string_view b);
    // Sorts children by compareLogical of their names, keeping equal names in order.
    void sortChildrenByName();

    // What library-backed folders take from a drop. The formats a drop may bring for the
    // list: all it accepts, or its native one, then directories ("unsupported type" for a
    // kind without presets).
    static std::vector<std::int32_t> dropItemTypes(const ModulePresetList& list, bool allFormats);
    // The tree folder a dragged folder item names by its tree path, or null.
    static PresetFolder* folderOfDraggedItem(const AM_Clipboard::Item& item, ModulePresetList& list);
    // That folder's presets, then its direct sub-folders' presets.
    static std::vector<std::u16string> presetPathsOfDraggedFolder(const AM_Clipboard::Item& item, ModulePresetList& list);
    // The files below the directory, at any depth, that the filter accepts.
    static std::vector<std::u16string> listFilesRecursive(const std::u16string& directory,
                                                          const std::function<bool(const std::u16string&)>& filter);
    // Whether a folder of the list's tree holds the path (or one of its parent directories).
    static bool liesInTree(ModulePresetList& list, const std::u16string& path);
    // The preset files a drop brings: dragged tree folders' presets, and the files of
    // dragged directories and dragged files that lie inside the tree; resource forks
    // ("._") never, and only native presets unless allFormats.
    static std::vector<std::u16string> collectDroppedPresetPaths(const AM_DragDrop::Session& drag,
                                                                 ModulePresetList& list, bool allFormats);

    bool onScreen = false;

protected:
    std::string name;
    std::int32_t depth = 0;
    bool expanded = false;
    PresetFolder* parent = nullptr;
    std::vector<std::unique_ptr<PresetFolder>> children;
    std::u16string path;
    bool countDirty = true;
    bool draggable = true;
    bool hidden = false;
};

// A folder whose shown name carries its preset count: " (*)" until it was counted.
class PresetFolderWithCountInName : public PresetFolder
{
public:
    using PresetFolder::PresetFolder;

    std::string getDisplayName() override;
    bool hasContent() const override;
    void updatePresetCount() override;

    std::uint32_t getCachedCount() const { return presetCount; }

protected:
    void buildDisplayName();
    // What a content change does: the next paint counts again.
    void invalidateCount();

    std::string displayName;
    std::uint32_t presetCount = 0;
};

// A grouping node.
class PresetVirtualFolder : public PresetFolder
{
public:
    explicit PresetVirtualFolder(std::string name, std::optional<std::string> icon = std::nullopt)
        : PresetFolder(std::move(name)), iconName(std::move(icon))
    {
    }
    std::string getTypeName() const override { return {}; }
    const std::optional<std::string>& getIconName() const { return iconName; }
    AM_Graphic* getIcon(iAM_ViewMan* viewMan, bool wanted) override
    {
        return iconName ? findIconGraphic(viewMan, wanted, *iconName) : nullptr;
    }

private:
    std::optional<std::string> iconName;
};
