/*
 * Turns drops, renames and removals on author and bank folders into changes of preset metadata. A
 * drag first passes a drop query, which reduces it to the entries that lie in the tree and
 * composes the offer's effect and text; the drop itself then collects the preset paths. A drop on
 * one value writes that value at once through the list's setMetaData, while a drop on a parent
 * opens a name dialog whose callback does the writing. The parent keeps the suggested bank name
 * from the query to the drop and the pending paths from the drop to a later action, so these calls
 * depend on their order.
 */
#include <filesystem>

#include "ObjectLibrary/AM_DialogEntries.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolderMenu.h"
#include "presets/lists/AM_SpecialFolderText.h"
#include "presets/lists/AM_SpecialFolders.h"

namespace fs = std::filesystem;

namespace
{

using AM_SpecialFolderText::filled;
using AM_SpecialFolderText::localised;
using AM_SpecialFolderText::utf8Paths;

// Both drop queries offer this one effect, whatever kinds of entries are dragged.
constexpr std::uint32_t kAssignEffect = 0x10;
// Stands as the offer's text while no entry has counted. The final text is written when the count
// is above zero, and it then replaces this one.
const char* const kFolderEmpty = "Folder empty - Nothing to Do";

// The extension is compared exactly: "Lead.kpz" passes, while "Lead.KPZ" and the resource fork
// "._Lead.kpz" do not.
bool isNativeFile(const std::u16string& path)
{
    const fs::path file = AM_STD::pathOfWide(path);
    return file.extension() == ".kpz" && !file.filename().string().starts_with("._");
}

// One dropped entry: a folder of the tree (dragged in the browser), a directory or a file.
struct Dropped
{
    // Set for a folder dragged in the browser, whose path member stays empty, so readers test this
    // pointer first. The tree owns the folder.
    PresetFolder* folder = nullptr;
    std::u16string path;
    // Tells a directory on disk from a native preset file; it stays false for a tree folder.
    bool directory = false;
};

// The entries of a drop whose paths the tree holds (native presets and directories) and the
// tree folders dragged in the browser, in the drop's order.
std::vector<Dropped> droppedEntries(const AM_DragDrop::Session& drag, ModulePresetList& list)
{
    std::vector<Dropped> out;
    AM_Clipboard::KeyQuery keys;
    keys.formatKeys = PresetFolder::dropItemTypes(list, false);
    for (const auto& [item, entry] : drag.items.select(keys))
    {
        // A tree folder comes as a promised entry, while a directory on disk comes as a present
        // entry with the same key. The promised form has to be tested first because the next check
        // drops whatever is promised.
        if (entry->formatKey == kFolder && entry->promised)
        {
            if (PresetFolder* folder = PresetFolder::folderOfDraggedItem(*item, list)) out.push_back({folder, {}, false});
            continue;
        }
        // The kind is tested before std::get, which throws when the variant holds another
        // alternative.
        if (entry->promised || entry->kind != AM_Clipboard::kPathEntry) continue;
        const auto& path = std::get<AM_Clipboard::WidePath>(entry->value);
        if (!PresetFolder::liesInTree(list, path)) continue;
        const bool directory = entry->formatKey == kFolder;
        // A file inside the tree that is no native preset is left out, so a drag of such files
        // alone yields no entries and thus no offer.
        if (directory || isNativeFile(path)) out.push_back({nullptr, path, directory});
    }
    return out;
}

// Looks through the sub-directories too, so a directory whose presets all lie deeper still counts
// as filled. The walk runs for each dragged directory at every query of the parent folder.
bool holdsNativePresets(const std::u16string& directory)
{
    return !PresetFolder::listFilesRecursive(directory, isNativeFile).empty();
}

// Cuts at the last backslash: "\Banks\Pads" gives "\Banks". Both "\Banks" and a path without a
// backslash give an empty string.
std::u16string parentPathOf(const std::u16string& treePath)
{
    const auto slash = treePath.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : treePath.substr(0, slash);
}


} // namespace

// --- one value ----------------------------------------------------------------------------

const char* PresetMetaDataFolder::placeholderName(std::int32_t kind) { return kind == 7 ? "[no Bank]" : "[no Author]"; }

// Without a list or a usable entry the offer goes back untouched, before an effect is chosen.
AM_DragDrop::DropQuery PresetMetaDataFolder::queryDrop(AM_DragDrop::Session& drag)
{
    AM_DragDrop::DropQuery offer;
    ModulePresetList* list = getPresetList();
    if (!list) return offer;
    const std::vector<Dropped> entries = droppedEntries(drag, *list);
    const PresetMetaDataFolder* mergeSource = nullptr;
    // A merge needs one single dragged item that is another folder of the same metadata kind. Both
    // sizes are tested because droppedEntries may have left items out: two dragged items with one
    // usable entry still get the "Change" text.
    if (entries.size() == 1 && drag.items.items().size() == 1)
        if (auto* source = dynamic_cast<const PresetMetaDataFolder*>(entries.front().folder);
            source && source->metaKind == metaKind && source != this)
            mergeSource = source;
    if (entries.empty()) return offer;
    offer.count = static_cast<std::int32_t>(entries.size());
    AM_DragDrop::chooseDropEffect(offer, drag, kAssignEffect, false);
    const std::string type = metaColumnName(metaKind);
    offer.text = mergeSource ? filled(localised(*list, "Merge {metaDataType} '{folderSource}' with '{folderDestination}'"),
                                      {{"metaDataType", type}, {"folderSource", mergeSource->getName()},
                                       {"folderDestination", getName()}})
                             : filled(localised(*list, "Change {metaDataTypeSource} to {metaDataTypeDestination}"),
                                      {{"metaDataTypeSource", type}, {"metaDataTypeDestination", getName()}});
    return offer;
}

// Collects the paths behind all entries and writes this folder's value to them in one call. The
// returned paths are those of the drop, whether or not setMetaData reported success.
std::vector<std::string> PresetMetaDataFolder::performDrop(AM_DragDrop::Session& drag)
{
    ModulePresetList* list = getPresetList();
    if (!list) return {};
    std::vector<std::u16string> paths;
    bool merge = false;
    for (const Dropped& entry : droppedEntries(drag, *list))
    {
        if (entry.folder)
        {
            auto* source = dynamic_cast<const PresetMetaDataFolder*>(entry.folder);
            // One folder of the same kind is enough to mark the drop as a merge. The mark only
            // decides whether this folder is shown again after the change.
            merge = merge || (source && source->metaKind == metaKind);
            for (std::u16string& p : entry.folder->getPresetPaths())
                paths.push_back(std::move(p));
            for (const auto& child : entry.folder->getChildren())
                for (std::u16string& p : child->getPresetPaths())
                    paths.push_back(std::move(p));
        }
        else
            paths.push_back(entry.path);
    }
    if (paths.empty()) return {};
    // The placeholder stands for a missing value, so a drop on it writes an empty string and not a
    // label such as "[no Bank]".
    const std::string value = isPlaceholder() ? std::string() : getName();
    // The folder may be rebuilt away by the change: show it through the list afterwards.
    const std::u16string treePath = getPath();
    // From here on only locals are read, since the change may have destroyed this object. The
    // folder is looked up anew by its path, and a failed change shows nothing.
    if (list->setMetaData(metaKind, paths, value, true) && merge)
        if (PresetFolder* again = list->folderAt(treePath)) list->showFolder(again, true);
    return utf8Paths(paths);
}

// The label is also the action's identity: performAction compares with it, translated or not.
// Kinds other than 1 and 7 give an empty label.
std::string PresetMetaDataFolder::getTrashLabel() const
{
    ModulePresetList* list = getPresetList();
    const char* key = metaKind == 1 ? "Remove Author from Presets" : metaKind == 7 ? "Remove Presets from Bank" : "";
    if (!*key) return {};
    return list ? localised(*list, key) : std::string(key);
}

// The action is added even when it can't run, but disabled. It captures this folder, so the folder
// has to exist for as long as the action can be chosen.
void PresetMetaDataFolder::addTrashAction(PresetFolderMenu* menu)
{
    if (!menu) return;
    const std::string label = getTrashLabel();
    menu->addAction(label, 0, [this, label] { performAction(label, nullptr); }).enabled =
        getPresetList() && canMoveToTrash();
}

// The conditions are tested again when the action runs, because the folder's state may have
// changed since the menu was built.
void PresetMetaDataFolder::performAction(const std::string& label, void*)
{
    ModulePresetList* list = getPresetList();
    if (!list || !canMoveToTrash() || label != getTrashLabel()) return;
    list->removeMetaData(getPresetPaths(), metaKind, std::string());
}

// A refused name returns false after the character check has shown its own message, so the caller
// needs no second one.
bool PresetMetaDataFolder::rename(void* context, const std::string& newName)
{
    (void)context;
    ModulePresetList* list = getPresetList();
    if (!list || !PresetMetaParentFolder::checkFolderNameCharacters(newName, list->viewMan())) return false;
    return list->renameMetaData(metaKind, getName(), newName);
}

// An ordinary value borrows the icon of its parent and gets null without one; just the placeholder
// has its own.
AM_Graphic* PresetMetaDataFolder::getIcon(iAM_ViewMan* viewMan, bool wanted)
{
    if (isPlaceholder()) return findIconGraphic(viewMan, wanted, "BrowserIcon-UntaggedFolder");
    return getParent() ? getParent()->getIcon(viewMan, wanted) : nullptr;
}

// --- the parents ----------------------------------------------------------------------------

bool PresetMetaParentFolder::checkFolderNameCharacters(const std::string& name, iAM_ViewMan* viewMan)
{
    // Both separators are refused because a name is one step of a tree path: "Bass\Lead" would
    // read as two levels. An empty name passes. Without a view manager the refusal is silent.
    if (name.find_first_of("/\\") == std::string::npos) return true;
    if (viewMan)
        viewMan->showChoiceBox(AM_Locale::getString(viewMan->locale(), "Name can't include / or \\ characters."),
                               AM_Locale::getString(viewMan->locale(), "Invalid Characters"), {"OK"},
                               iAM_ViewMan::Icon::None);
    return false;
}

// The text is not translated here, and performAction compares with this same result, so a caller
// hands it back unchanged.
std::optional<std::string> PresetMetaParentFolder::getNewChildLabel() const
{
    return std::string(metaKind == 1 ? "New Author..." : "New Bank...");
}

// Counts the entries that bring at least one preset. The suggested name is cleared first so that
// one from an earlier drag can't survive; the first counting entry with a name sets it.
AM_DragDrop::DropQuery PresetMetaParentFolder::queryDrop(AM_DragDrop::Session& drag)
{
    AM_DragDrop::DropQuery offer;
    suggestedBankName.clear();
    ModulePresetList* list = getPresetList();
    if (!list) return offer;
    const std::vector<Dropped> entries = droppedEntries(drag, *list);
    // Counts all dragged items, including those droppedEntries left out.
    const bool several = drag.items.items().size() >= 2;
    bool presetsSeen = false, foldersSeen = false;
    for (const Dropped& entry : entries)
    {
        if (entry.folder)
        {
            // A value that already sits under this parent adds nothing new, so it neither counts
            // nor sets the empty-folder text.
            if (parentPathOf(entry.folder->getPath()) == getPath()) continue; // one of its own children
            if (entry.folder->getPresetCount() < 1)
            {
                if (offer.count == 0) offer.text = kFolderEmpty;
                continue;
            }
            ++offer.count;
            foldersSeen = true;
            if (suggestedBankName.empty()) suggestedBankName = entry.folder->getExportName();
        }
        else if (entry.directory)
        {
            if (!holdsNativePresets(entry.path))
            {
                if (offer.count == 0) offer.text = kFolderEmpty;
                continue;
            }
            ++offer.count;
            foldersSeen = true;
            if (suggestedBankName.empty())
                suggestedBankName = AM_STD::pathOfWide(entry.path).filename().string();
        }
        else
        {
            ++offer.count;
            presetsSeen = true;
            const fs::path file = AM_STD::pathOfWide(entry.path);
            // "Pads/Soft.kpz" dragged alone suggests "Soft"; among several items it suggests
            // "Pads", the name of its directory.
            if (suggestedBankName.empty())
                suggestedBankName = several ? file.parent_path().filename().string() : file.stem().string();
        }
    }
    if (offer.count == 0) return offer;
    AM_DragDrop::chooseDropEffect(offer, drag, kAssignEffect, false);
    // At least one of the two flags is set here because the count is above zero, so the last bank
    // text can only mean folders alone.
    if (metaKind == 1)
        offer.text = localised(*list, foldersSeen ? "Assign New Author to Folder Content" : "Assign New Author to Presets");
    else
        offer.text = localised(*list, presetsSeen && foldersSeen ? "Create New Bank with Presets & Folder Contents"
                                         : presetsSeen             ? "Create New Bank with Presets"
                                                                   : "Create New Bank with Folder Content");
    return offer;
}

// Collects the paths and opens the dialog; the values are written when the dialog's callback
// comes. The returned paths therefore don't tell whether the user went on to create the value. The
// bank dialog is filled with the name the preceding queryDrop found.
std::vector<std::string> PresetMetaParentFolder::performDrop(AM_DragDrop::Session& drag)
{
    pendingPresetPaths.clear();
    ModulePresetList* list = getPresetList();
    if (!list) return {};
    pendingPresetPaths = collectDroppedPresetPaths(drag, *list, false);
    if (!pendingPresetPaths.empty() && list->viewMan())
    {
        iAM_ViewMan::DialogValues request;
        if (metaKind == 7) request.insert(makeTextEntry("Name", suggestedBankName));
        request.insert(makeSizeEntry("Name", metaKind == 7 ? 64 : 256));
        // The dialog may end after the tree was rebuilt: it holds the list and the paths,
        // never this folder.
        const std::vector<std::u16string> paths = pendingPresetPaths;
        if (metaKind == 7)
            list->viewMan()->showDialog("AM_PresetFolder.newBank", request,
                                        [list, paths](const std::string& button, const iAM_ViewMan::DialogValues& results)
                                        { PresetBankParentFolder::onNewBankDialog(*list, paths, button, results); });
        else
            list->viewMan()->showDialog("AM_PresetFolder.newAuthor", request,
                                        [list, paths](const std::string& button, const iAM_ViewMan::DialogValues& results)
                                        { PresetAuthorParentFolder::onNewAuthorDialog(*list, paths, button, results); });
    }
    return utf8Paths(pendingPresetPaths);
}

// Works from its arguments alone, so it can run after the folder that opened the dialog is gone;
// the list must still exist. A button other than "Create", or a result without the name text,
// changes nothing.
void PresetMetaParentFolder::applyNameDialog(std::int32_t kind, ModulePresetList& list,
                                             const std::vector<std::u16string>& paths, const std::string& button,
                                             const iAM_ViewMan::DialogValues& results)
{
    if (button != "Create") return;
    const auto text = results.find("NameText");
    if (text != results.end()) list.setMetaData(kind, paths, text->second, false);
}

// The pointer must lead to a vector of strings, which the cast can't check, and the vector must
// hold exactly one name. The name goes to the paths of the last drop, which performDrop left in
// pendingPresetPaths.
void PresetMetaParentFolder::performAction(const std::string& label, void* texts)
{
    ModulePresetList* list = getPresetList();
    const auto* values = static_cast<const std::vector<std::string>*>(texts);
    if (!list || label != getNewChildLabel() || !values || values->size() != 1) return;
    if (!checkFolderNameCharacters(values->front(), list->viewMan())) return;
    list->setMetaData(metaKind, pendingPresetPaths, values->front(), false);
}
