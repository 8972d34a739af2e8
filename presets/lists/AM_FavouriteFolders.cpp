/*
 * Handles drag and drop, favourites export and the trash action for two kinds of folder: one that
 * stands for a single mark, and the parent that gathers such folders. A drag is asked what it
 * offers in queryDrop and carried out in performDrop; both look for a favourites file first and
 * read it through DroppedFavourites. The path of a promised file is kept in the item's user data,
 * so hover and drop share one written copy. In the other direction addClipboardItems promises a
 * favourites file and exportTo writes it from the preset database. Without a preset list, drops
 * and favourites exports do nothing.
 */
#include <filesystem>
#include <memory>
#include <system_error>

#include "AM_Files/PathHelper.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolderMenu.h"
#include "presets/lists/AM_SpecialFolderText.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/tags/AM_FavouritesFile.h"

namespace fs = std::filesystem;

namespace
{

using AM_SpecialFolderText::filled;
using AM_SpecialFolderText::localised;
using AM_SpecialFolderText::utf8Paths;

// Effect bits as used in a session's allowedEffects: this one is offered for marking presets and
// merging folders, the next one for importing a favourites file.
constexpr std::uint32_t kMarkEffect = 0x10;
constexpr std::uint32_t kImportEffect = 0x01;

// The first dropped item that carries a favourites file, or null. The session belongs to
// the drop being handled, so its items may take notes in their user data (the item list
// itself only hands items out read-only, as most of its readers must not change them).
AM_Clipboard::Item* favouritesItem(AM_DragDrop::Session& drag)
{
    AM_Clipboard::KeyQuery keys;
    keys.formatKeys = {kFavourites};
    const auto found = drag.items.select(keys);
    return found.empty() ? nullptr : const_cast<AM_Clipboard::Item*>(found.front().first);
}

// The user data key under which a dragged favourites item keeps the path its promise was
// written to (UTF-8): every hover over a folder asks for the file again, and writing it
// anew each time would mean a library export per mouse move.
constexpr const char* kPromisedPathKey = "PromisedPath";

// The favourites file of the item. A promised one (dragged from a favourites folder) is
// written once per drag into a private temporary folder; that folder stays for the rest of
// the drag and goes when the next uncached item is resolved (or the editor's process ends).
std::u16string favouritesFilePathOfItem(AM_Clipboard::Item& item)
{
    // The cached path counts only while the file is still there. If it has gone, the code falls
    // through and has the promise written again. The error_code overload makes a failed check read
    // as "not there" instead of throwing.
    if (const std::string* cached = item.userData<std::string>(kPromisedPathKey))
    {
        std::error_code ec;
        if (fs::is_regular_file(fs::path(*cached), ec)) return AM_STD::utf8ToWideLenient(*cached);
    }
    // Static, so that the helper outlives this call: the caller gets just a path, and the file
    // behind it must still exist when it is read.
    static std::unique_ptr<PathHelper> lastPromise;
    lastPromise = std::make_unique<PathHelper>(&item, kFavourites);
    try
    {
        const std::optional<fs::path> p = lastPromise->getPath();
        // Nothing is cached when no path comes back, so the next call for this item tries again.
        if (!p) return {};
        item.setUserData(kPromisedPathKey, p->string());
        return AM_STD::utf8ToWideLenient(p->string());
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: Can't create temp file {} - {}", std::string("favourites"), e.what());
        return {};
    }
}

// The dropped favourites file, read.
struct DroppedFavourites
{
    // The path is resolved first because the body depends on it. An empty path becomes an error of
    // its own, so callers have one test, readable(), for both a file that could not be had and one
    // that could not be read.
    explicit DroppedFavourites(AM_Clipboard::Item& item) : path(favouritesFilePathOfItem(item))
    {
        if (path.empty())
            info.error = "no favourites file";
        else
            info = AM_Presets::readFavouritesFileInfo(path);
    }
    bool readable() const { return !info.error; }
    // The mark of a file that holds exactly one: marks {3} give 3, while {} and {1, 3} give
    // nothing. Callers use the empty result to tell that the file can't be mapped onto a single
    // folder.
    std::optional<std::int32_t> onlyMark() const
    {
        if (info.marks.size() != 1) return std::nullopt;
        return info.marks.front();
    }

    std::u16string path;
    AM_Presets::FavouritesFileInfo info;
};

// What a favourites file dropped on the folder of `target` (none: "Favourites") offers.
void updateItemAndInfo(const ModulePresetList& list, AM_Clipboard::Item& item,
                         std::optional<std::int32_t> target, AM_DragDrop::Session& drag, AM_DragDrop::DropQuery& offer)
{
    // This runs while the drag hovers, so an unreadable file just leaves the offer empty; the
    // message box is left to importFavouritesFromItem.
    const DroppedFavourites dropped(item);
    if (!dropped.readable()) return;
    const std::optional<std::int32_t> only = dropped.onlyMark();
    // A folder with a mark takes only files with exactly one mark, as there would be no telling
    // which of several to put into it. The parent takes files with several marks too, but not one
    // whose sole mark is 0.
    if (target ? !only : (only && *only == 0)) return;
    offer.count = 1;
    // The session and the offer must carry the same effect. If the source does not allow
    // importing, both get 0.
    drag.chosenEffect = offer.effect = (drag.allowedEffects & kImportEffect) ? kImportEffect : 0u;
    if (!target)
        offer.text = localised(list, "Import Favourites");
    else if (*only == *target)
    {
        offer.text = localised(list, "Import {archive}");
        offer.argumentName = "archive";
        offer.argumentValue = PresetFavouriteFolder::favouriteTypeName(*target);
    }
    else
    {
        // Two names go into this text but the offer has room for one argument, so the source name
        // is filled in here and the target name is passed on. A file with mark 2 over the folder
        // of mark 5 gets the name of 2 filled in and the name of 5 as the argument.
        offer.text = filled(localised(list, "Import {favouriteTypeFrom} to {favouriteTypeTo}"),
                            {{"favouriteTypeFrom", PresetFavouriteFolder::favouriteTypeName(*only)}});
        offer.argumentName = "favouriteTypeTo";
        offer.argumentValue = PresetFavouriteFolder::favouriteTypeName(*target);
    }
}

// Imports a dropped favourites file: into the folder of `target`, or as the file says. With
// marks standing (`ask`), the user chooses to replace them, merge, or stop.
void importFavouritesFromItem(ModulePresetList& list, AM_Clipboard::Item& item,
                              std::optional<std::int32_t> target, std::uint32_t ask)
{
    // The file is read anew, since nothing of the parsed content is kept from the hover; only the
    // path is cached in the item.
    const DroppedFavourites dropped(item);
    iAM_ViewMan* viewMan = list.viewMan();
    if (!dropped.readable())
    {
        if (viewMan)
            viewMan->showChoiceBox(localised(list, "Can't import Favourites file"),
                                   localised(list, "Import Favourites"), {"OK"}, iAM_ViewMan::Icon::None);
        return;
    }
    const std::optional<std::int32_t> source = dropped.onlyMark();
    // The same rule as in updateItemAndInfo. It also makes it valid to dereference source below
    // wherever target is set.
    if (target && !source) return;
    // The first button names the mark when the parent folder gets a file with a single mark,
    // because then only that mark is put up for replacing.
    const std::string first = !target && source
                                  ? filled(localised(list, "Replace Fav {id}"), {{"id", std::to_string(*source)}})
                                  : std::string("Replace");
    // The value is the index of the button: 0 replaces, 1 merges, 2 stops. With ask at 0 no box is
    // shown and the preset 1 stands.
    std::optional<std::size_t> choice = 1; // "Merge" when nothing would be replaced
    if (ask > 0)
    {
        std::string caption;
        if (target && *source == *target)
            caption = filled(localised(list, "Import {favouriteType}"),
                             {{"favouriteType", PresetFavouriteFolder::favouriteTypeName(*target)}});
        else if (target)
            caption = filled(localised(list, "Import {favouriteTypeFrom} to {favouriteTypeTo}"),
                             {{"favouriteTypeFrom", PresetFavouriteFolder::favouriteTypeName(*source)},
                              {"favouriteTypeTo", PresetFavouriteFolder::favouriteTypeName(*target)}});
        else if (source)
            caption = filled(localised(list, "Import {favouriteType}"),
                             {{"favouriteType", PresetFavouriteFolder::favouriteTypeName(*source)}});
        else
            caption = localised(list, "Import all Favourites");
        // Without a view manager nobody can be asked, so the empty choice ends the import below
        // instead of replacing or merging unasked.
        choice = viewMan ? viewMan->showChoiceBox(localised(list, "What to do with old Favourites?"), caption,
                                                  {first, "Merge", "Stop"}, iAM_ViewMan::Icon::None)
                         : std::nullopt;
    }
    // Covers "Stop" (2) as well as a box that gave no choice.
    if (!choice || *choice > 1) return;
    const bool replace = *choice == 0;
    // Replacing from the parent is narrowed to the mark the file holds. With several marks source
    // is empty, so target stays empty too.
    if (replace && !target) target = source;
    list.importFavouritesFile(dropped.path, replace, source, target);
}

// A drag-out item promising the folder's favourites file, named after the folder.
void addFavouritesItem(PresetFolder& folder, AM_Clipboard::Items& items)
{
    AM_Clipboard::Item item;
    item.setUserData("DropName", folder.getExportName() + ".ostra-fav");
    // Nothing is written here: the file is made when the receiver asks for it and names a
    // directory. The callback holds a reference to the folder, so the folder must still exist at
    // that time.
    item.setPromise(
        [&folder](const AM_Clipboard::Item& promised,
                  const AM_Clipboard::WidePath& directory) -> std::optional<AM_Clipboard::WidePath>
        {
            try
            {
                const fs::path written =
                    folder.fulfilPromise(promised, kFavourites, AM_STD::pathOfWide(directory));
                // An empty path means nothing was written. It is passed on as "no file", just like
                // an exception below, so the receiver sees one kind of failure.
                if (written.empty()) return std::nullopt;
                return AM_STD::wideOfPath(written);
            }
            catch (const std::exception& e)
            {
                AM_STD::logFormatted("ERROR: could not write the favourites of '{}': {}", folder.getName(),
                                     std::string(e.what()));
                return std::nullopt;
            }
        },
        kFavourites);
    items.add(item);
}

// Writes the marks of the list's database to target: one mark if given, otherwise without such a
// limit. With no list or no database, no file is written. The plug-in names stay empty when there
// is no view manager.
void exportMarks(const PresetFolder& folder, const fs::path& target, std::optional<std::int32_t> mark)
{
    ModulePresetList* list = folder.getPresetList();
    AM_Presets::Database* db = list ? list->getDatabase(1) : nullptr;
    if (!db) return;
    const PlugInInfo names = list->viewMan() ? list->viewMan()->plugInInfo() : PlugInInfo{};
    db->impl->exportFavourites(target.string(), names.manufacturer, names.mainProduct, names.subProduct, mark);
}

} // namespace

// --- one mark -----------------------------------------------------------------------------

AM_DragDrop::DropQuery PresetFavouriteFolder::queryDrop(AM_DragDrop::Session& drag)
{
    AM_DragDrop::DropQuery offer;
    ModulePresetList* list = getPresetList();
    if (!list) return offer;
    // The favourites file is tested first and settles the matter: even if it is refused, the drag
    // is not tried as a folder or as presets.
    if (AM_Clipboard::Item* file = favouritesItem(drag))
    {
        updateItemAndInfo(*list, *file, mark, drag, offer);
        return offer;
    }
    const auto& dragged = drag.items.items();
    // A single dragged favourites folder gets a text of its own. The test against this keeps a
    // folder from offering to merge with itself; such a drag goes on to the path check below.
    if (dragged.size() == 1)
        if (auto* source = dynamic_cast<PresetFavouriteFolder*>(folderOfDraggedItem(dragged.front(), *list));
            source && source != this)
        {
            offer.count = 1;
            AM_DragDrop::chooseDropEffect(offer, drag, kMarkEffect, false);
            // Both names are filled in here, so no argument is set for this text.
            offer.text = filled(localised(*list, "Merge {favouriteTypeSource} With {favouriteTypeDestination}"),
                                {{"favouriteTypeSource", favouriteTypeName(source->mark)},
                                 {"favouriteTypeDestination", favouriteTypeName(mark)}});
            return offer;
        }
    // The same call with the same arguments as in performDrop, so the count shown matches the
    // presets that will be marked.
    const std::vector<std::u16string> paths = collectDroppedPresetPaths(drag, *list, true);
    if (paths.empty()) return offer;
    offer.count = static_cast<std::int32_t>(paths.size());
    AM_DragDrop::chooseDropEffect(offer, drag, kMarkEffect, false);
    offer.text = localised(*list, "Mark As {favouriteType}");
    offer.argumentName = "favouriteType";
    offer.argumentValue = favouriteTypeName(mark);
    return offer;
}

// Follows the order of queryDrop, with a favourites file before preset paths. A merge has no
// branch of its own: the paths collected from the drag simply get this folder's mark. The marked
// paths are returned as UTF-8; an import returns none.
std::vector<std::string> PresetFavouriteFolder::performDrop(AM_DragDrop::Session& drag)
{
    ModulePresetList* list = getPresetList();
    if (!list) return {};
    if (AM_Clipboard::Item* file = favouritesItem(drag))
    {
        // The number of presets now in the folder decides whether the user is asked; an empty
        // folder merges at once.
        importFavouritesFromItem(*list, *file, mark, getPresetCount());
        return {};
    }
    const std::vector<std::u16string> paths = collectDroppedPresetPaths(drag, *list, true);
    if (!paths.empty()) list->markFavourites(paths, mark);
    return utf8Paths(paths);
}

void PresetFavouriteFolder::addClipboardItems(AM_Clipboard::Items& items, std::int32_t dragMode)
{
    if (dragMode == 1)
        addFavouritesItem(*this, items);
    else
        PresetQueryFolder::addClipboardItems(items, dragMode);
}

// Writes this folder's mark alone for kFavourites and leaves kFolder to the base class. Other
// formats write nothing.
void PresetFavouriteFolder::exportTo(const AM_Clipboard::Item& item, std::int32_t format, const fs::path& target)
{
    if (format == kFavourites)
        exportMarks(*this, target, mark);
    else if (format == kFolder)
        PresetQueryFolder::exportTo(item, format, target);
}

// --- "Favourites" -------------------------------------------------------------------------

AM_DragDrop::DropQuery PresetFavouriteParentFolder::queryDrop(AM_DragDrop::Session& drag)
{
    AM_DragDrop::DropQuery offer;
    ModulePresetList* list = getPresetList();
    if (!list) return offer;
    // Without a mark of its own this folder can't take loose presets, so a drag without a
    // favourites file gets the empty offer.
    if (AM_Clipboard::Item* file = favouritesItem(drag)) updateItemAndInfo(*list, *file, std::nullopt, drag, offer);
    return offer;
}

std::vector<std::string> PresetFavouriteParentFolder::performDrop(AM_DragDrop::Session& drag)
{
    ModulePresetList* list = getPresetList();
    AM_Clipboard::Item* file = favouritesItem(drag);
    if (!list || !file) return {};
    // Adds up the presets of the child folders. Just zero or not matters to the import: counts of
    // 3, 0 and 4 give 7, so the user is asked.
    std::uint32_t marked = 0;
    for (const auto& child : children)
        marked += child->getPresetCount();
    importFavouritesFromItem(*list, *file, std::nullopt, marked);
    return {};
}

// Unlike the folder of one mark, this one adds nothing for modes other than 1 and 2.
void PresetFavouriteParentFolder::addClipboardItems(AM_Clipboard::Items& items, std::int32_t dragMode)
{
    if (dragMode == 1)
        addFavouritesItem(*this, items);
    else if (dragMode == 2)
        PresetVirtualFolder::addClipboardItems(items, dragMode);
}

void PresetFavouriteParentFolder::exportTo(const AM_Clipboard::Item&, std::int32_t format, const fs::path& target)
{
    if (format == kFavourites) exportMarks(*this, target, std::nullopt);
}

// The label is also the key by which performAction knows its action, so both must be built here.
// Without a list the text stays untranslated, but the mark's name is still filled in.
std::string PresetFavouriteFolder::getTrashLabel() const
{
    ModulePresetList* list = getPresetList();
    const std::string text = list ? localised(*list, "Remove All {FavouriteType} Marks")
                                  : std::string("Remove All {FavouriteType} Marks");
    return filled(text, {{"FavouriteType", favouriteTypeName(mark)}});
}

void PresetFavouriteFolder::addTrashAction(PresetFolderMenu* menu)
{
    if (!menu) return;
    const std::string label = getTrashLabel();
    // The label is copied into the callback, while performAction builds it afresh for the
    // comparison. Without a list the entry is shown but disabled.
    menu->addAction(label, 1, [this, label] { performAction(label, nullptr); }).enabled = getPresetList() != nullptr;
}

void PresetFavouriteFolder::performAction(const std::string& label, void*)
{
    ModulePresetList* list = getPresetList();
    // Passing -1 instead of a mark removes the marks, as the label says. A label that doesn't
    // match does nothing.
    if (list && label == getTrashLabel()) list->markFavourites(getPresetPaths(), -1);
}
