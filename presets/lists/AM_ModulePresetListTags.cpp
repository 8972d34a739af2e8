// Tags and favourite marks of presets, and the meta parameters through which the engine
// knows the current preset's categories, features, character, author and bank. The library
// holds the tags; the native preset files carry them in their meta block, which is
// rewritten after a tag was set from the browser. Editor thread only.
#include <filesystem>
#include <set>
#include <system_error>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetMetaData.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/manager/AM_PresetMetaHeader.h"
#include "presets/tags/AM_FavouritesFile.h"
#include "presets/tags/AM_TagsDescription.h"

namespace fs = std::filesystem;

namespace
{
const char* const kTagRefusedTitle = "Tag could not be set!";

// The preset's tags of one group as the engine shows them, joined with ", ".
std::string tagTexts(const AM_Tags::Description& tags, const AM_Presets::PresetMetaData& meta,
                     const AM_Tags::TagGroup& group)
{
    // The map is keyed by the group's address, so the group has to come from the same tags
    // description that the meta data was built with. A preset without tags in this group yields an
    // empty text, which callers use to blank a parameter.
    const auto found = meta.tagsByGroup.find(&group);
    if (found == meta.tagsByGroup.end()) return {};
    return tags.getTagNamesText(found->second);
}

// Regular files among the paths and below the directories among them, each once.
std::vector<fs::path> collectFiles(const std::vector<std::u16string>& paths)
{
    std::vector<fs::path> files;
    // Duplicates are detected on the normalised path, while the path is returned as it was found:
    // "a/./b" and "a/b" count as one file and the first spelling stays. The normalisation is
    // purely textual, so two links to the same file remain two entries.
    std::set<fs::path> seen;
    const auto take = [&](const fs::path& p) {
        if (seen.insert(p.lexically_normal()).second) files.push_back(p);
    };
    for (const std::u16string& wide : paths)
    {
        const fs::path p = AM_STD::pathOfWide(wide);
        // With the error code overloads nothing throws here. A path that is neither file nor
        // directory is skipped, and an error during a walk ends that walk but not the loop over
        // the other paths. The type query of an entry uses its own error code, so a failure there
        // skips just that entry.
        std::error_code ec;
        if (fs::is_regular_file(p, ec))
            take(p);
        else if (fs::is_directory(p, ec))
            for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
                if (std::error_code typeError; it->is_regular_file(typeError)) take(it->path());
    }
    return files;
}
} // namespace

// --- tags --------------------------------------------------------------------------------

bool ModulePresetList::addTagAndUpdate(std::int64_t id, std::int64_t tagID, std::int32_t level)
{
    AM_Presets::Database* db = getDatabase(1);
    if (!db || !db->impl->addPresetTag(id, tagID)) return false;
    // The levels add up: 0 changes the library alone, 1 also rewrites the preset's meta block, 2
    // also updates the engine and notifies about the tags. Batch callers pass 1 and do the last
    // step once themselves.
    if (level >= 1) writeMetaForPreset(id);
    if (level >= 2)
    {
        // This resends the text of the current preset, whichever preset id names.
        setFeatureTags(tagID);
        db->impl->notifyTagsChanged();
    }
    return true;
}

// Removes the tags that exclude the new one, then adds it through addTagAndUpdate. An unknown
// preset, one that is not native or an exception in the preparation returns false without a
// message box.
bool ModulePresetList::setTag(std::int64_t id, std::int64_t tagID, std::int32_t level)
{
    AM_Presets::Database* db = getDatabase(1);
    if (!db) return false;
    AM_Presets::Database::Impl& impl = *db->impl;
    try
    {
        const auto info = impl.getPresetInfo(id);
        // Only native presets carry their tags in their own file.
        if (!info || info->extension != ".kpz") return false;
        const AM_Tags::Description& tags = impl.tagsDescription();
        // A tag that belongs to no group has nothing to exclude and goes straight to the add.
        if (const AM_Tags::TagGroup* group = tags.groupOfTag(tagID))
        {
            if (group->mode == 1)
            {
                // Pairs of opposites (an even ID and the next odd one): one of them at most.
                const std::int64_t partner = tagID % 2 != 0 ? tagID - 1 : tagID + 1;
                // Setting tag 7 removes 6, and setting 6 removes 7.
                if (impl.hasPresetTag(id, partner)) impl.deletePresetTag(id, partner);
            }
            else if (group->parentID && tags.displaysGroups)
            {
                // A sub-group's own tag stands for the whole sub-group.
                if (tagID == group->firstTagID)
                    impl.deletePresetTagsInRange(id, group->firstTagID, group->lastTagID);
                else if (impl.hasPresetTag(id, group->firstTagID))
                    impl.deletePresetTag(id, group->firstTagID);
            }
        }
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(setTag): {}", std::string(e.what()));
        return false;
    }
    if (addTagAndUpdate(id, tagID, level)) return true;
    // Other levels fail silently here, so that addTagToPresets can show one box for the whole
    // batch instead of one per preset.
    if (level == 2) showErrorBox(kTagRefusedTitle, localised("Preset exceeded maximum number of category tags."));
    return false;
}

// Returns how many native presets known to the library were tried, including those whose tag was
// refused. Paths of other kinds or unknown to the library are passed over and count neither as
// handled nor as failed.
std::int32_t ModulePresetList::addTagToPresets(const std::vector<std::u16string>& paths, std::int64_t tagID)
{
    std::int32_t handled = 0;
    std::int32_t failures = 0;
    bool current = false;
    AM_Presets::Database* db = getDatabase(1);
    if (db)
        for (const std::u16string& path : paths)
        {
            if (!AM_Presets::isNativePresetPath(AM_STD::pathOfWide(path))) continue;
            const auto id = db->impl->getPresetIDForFile(path);
            if (!id) continue;
            ++handled;
            // Level 1 writes each file but leaves the engine and the notification to the end of
            // the batch, where they happen once.
            if (!setTag(*id, tagID, 1)) ++failures;
            // Both sides are optionals; id is known to hold a value here, so having no current
            // preset compares unequal.
            if (presetID == id) current = true;
        }
    // The text sent is read back from the library, so it is right even when the current preset
    // refused the tag.
    if (current) setFeatureTags(tagID);
    if (library && library->impl) library->impl->notifyTagsChanged();
    if (failures > 0)
        showErrorBox(kTagRefusedTitle, localised(failures == 1 ? "Preset exceeded maximum number of category tags."
                                                               : "Some presets exceeded maximum number of category tags."));
    return handled;
}

// --- meta parameters ---------------------------------------------------------------------

void ModulePresetList::writePCoreText(const char* parameterName, const std::string& text)
{
    const AM_ParamInfo* info = findPCoreParameter(parameterName);
    if (!info) return;
    // A counter instead of a flag: if a send is nested in another, the value stays above zero
    // until the outermost one has returned. The increment and decrement have to enclose the call
    // to the interface.
    ++sendingToEngine;
    plugInInterface->setParameterString(*info, text.c_str());
    --sendingToEngine;
}

namespace
{
// The current preset's meta data for the meta parameters: only while the library answers
// queries and a preset is current.
std::unique_ptr<AM_Presets::PresetMetaData> currentMeta(AM_Presets::Database* db, std::optional<std::int64_t> id)
{
    if (!db || !id) return nullptr;
    try
    {
        // A failed query is logged and turned into a null result, so the senders treat it like
        // having no current preset and leave the parameters as they are.
        return db->impl->getPresetMetaData(*id);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(getPresetMetaData): {}", std::string(e.what()));
        return nullptr;
    }
}
} // namespace

// Finds out which meta parameter a changed tag affects and resends that parameter's whole text,
// since the engine gets a joined list and not single tags. Tags of groups other than the three
// named below send nothing.
void ModulePresetList::setFeatureTags(std::int64_t tagID)
{
    AM_Presets::Database* db = getDatabase(0);
    if (!db || !presetID) return;
    const AM_Tags::Description& tags = db->impl->tagsDescription();
    const AM_Tags::TagGroup* group = tags.groupOfTag(tagID);
    if (!group) return;
    if (group->parentID)
        for (const auto& g : tags.groups)
            if (g->id == *group->parentID) group = g.get();
    if (group->name == "Categories")
        sendCategoriesToEngine();
    else if (group->name == "Features")
        sendFeaturesToEngine();
    else if (group->name == "Character")
        sendCharacterToEngine();
}

// Categories are spread over sub-groups, so the text is gathered from each of them, unlike the
// flat groups handled by sendGroupTagsToAudioMan.
void ModulePresetList::sendCategoriesToEngine()
{
    AM_Presets::Database* db = getDatabase(0);
    const auto meta = currentMeta(db, presetID);
    if (!meta || !findPCoreParameter("MetaCat")) return;
    const AM_Tags::Description& tags = db->impl->tagsDescription();
    const AM_Tags::TagGroup* categories = tags.findGroupByName("Categories");
    if (!categories) return;
    std::string text;
    for (const AM_Tags::TagGroup* sub : tags.getSubGroups(*categories))
    {
        const std::string part = tagTexts(tags, *meta, *sub);
        // Skipping empty parts avoids stray separators: "Bass", "" and "Keys, Pads" become "Bass,
        // Keys, Pads".
        if (part.empty()) continue;
        if (!text.empty()) text += ", ";
        text += part;
    }
    // The text is written even when empty, so a preset without categories replaces what the
    // previous preset left there.
    writePCoreText("MetaCat", text);
}

void ModulePresetList::sendFeaturesToEngine() { sendGroupTagsToAudioMan("Features", "MetaF"); }

void ModulePresetList::sendCharacterToEngine() { sendGroupTagsToAudioMan("Character", "MetaCha"); }

// Reads just the tags filed directly under the named group. An unknown group name leaves the
// parameter untouched, whereas a known group without tags empties it.
void ModulePresetList::sendGroupTagsToAudioMan(const char* groupName, const char* parameterName)
{
    AM_Presets::Database* db = getDatabase(0);
    const auto meta = currentMeta(db, presetID);
    if (!meta) return;
    const AM_Tags::Description& tags = db->impl->tagsDescription();
    if (const AM_Tags::TagGroup* g = tags.findGroupByName(groupName)) writePCoreText(parameterName, tagTexts(tags, *meta, *g));
}

void ModulePresetList::updateAuthorParameter()
{
    if (const auto meta = currentMeta(getDatabase(0), presetID)) writePCoreText("MetaA", meta->author);
}

void ModulePresetList::sendBankToAudioMan()
{
    if (const auto meta = currentMeta(getDatabase(0), presetID)) writePCoreText("MetaB", meta->bank);
}

// Each of these calls fetches the meta data anew and does nothing if there is no current preset;
// emptying the parameters is the job of clearMetaParameters.
void ModulePresetList::sendMetaParameters()
{
    sendCategoriesToEngine();
    sendFeaturesToEngine();
    sendCharacterToEngine();
    updateAuthorParameter();
    sendBankToAudioMan();
}

void ModulePresetList::clearMetaParameters()
{
    static const char* const kOrder[] = {"MetaA", "MetaD", "MetaH", "MetaB", "MetaCat", "MetaF", "MetaCha"};
    // All names are checked before the first write, so the set is either cleared completely or, if
    // one parameter is missing, not touched at all.
    for (const char* name : kOrder)
        if (!findPCoreParameter(name)) return;
    for (const char* name : kOrder)
        writePCoreText(name, "");
}

// --- favourites --------------------------------------------------------------------------

void ModulePresetList::setFavouriteForItems(const std::vector<PresetListItem*>& chosen, std::int32_t favouriteTag)
{
    AM_Presets::Database* db = getDatabase(1);
    if (!db) return;
    for (PresetListItem* item : chosen)
    {
        // The list may hold null items and items without an entry; these are skipped.
        if (!item || !item->entry) continue;
        db->impl->setPresetTagInRange(static_cast<std::int64_t>(item->entry->number), favouriteTag);
        // The entry in the list is kept in step with the library, so the list need not be read
        // again to show the mark.
        item->entry->favourite = favouriteTag;
    }
    db->impl->notifyTagsChanged();
}

std::int32_t ModulePresetList::markFavourites(const std::vector<std::u16string>& paths, std::int32_t favouriteTag)
{
    AM_Presets::Database* db = getDatabase(1);
    if (!db) return 0;
    std::int32_t count = 0;
    // Directories are expanded and duplicates dropped first, so a file that is given both directly
    // and through its folder is counted once.
    for (const fs::path& file : collectFiles(paths))
    {
        const auto id = db->impl->getPresetIDForFile(AM_STD::wideOfPath(file));
        if (!id) continue;
        db->impl->setPresetTagInRange(*id, favouriteTag);
        ++count;
        // A preset can be in the library without being found in the list; it is still marked and
        // counted.
        if (PresetListItem* listed = findItemByPresetID(*id, false)) listed->entry->favourite = favouriteTag;
    }
    if (count > 0) db->impl->notifyTagsChanged();
    return count;
}

void ModulePresetList::importFavouritesFile(const std::u16string& file, bool replace, std::optional<std::int32_t> fromSlot,
                                            std::optional<std::int32_t> toSlot)
{
    AM_Presets::Database* db = getDatabase(1);
    if (!db) return;
    // Without a view manager the names are default-constructed, and the file is compared with
    // those.
    const PlugInInfo names = viewManager ? viewManager->plugInInfo() : PlugInInfo{};
    if (replace)
    {
        // The old marks go only for a file the import takes: one it refuses (another
        // product's, or one that does not read) would otherwise leave neither old nor new.
        const AM_Presets::FavouritesFileInfo info = AM_Presets::readFavouritesFileInfo(file);
        if (!info.error && info.manufacturer == names.manufacturer && info.mainProduct == names.mainProduct &&
            info.subProduct == names.subProduct)
        {
            // A given target slot limits the clearing to that mark, for example {3} for slot 3;
            // otherwise the optional is passed on empty.
            std::optional<std::vector<std::int32_t>> marks;
            if (toSlot) marks = std::vector<std::int32_t>{*toSlot};
            db->impl->clearFavouriteMarks(marks);
        }
    }
    // The import runs whether or not the marks were cleared above, and it is its result that
    // reports a refused file to the user.
    const AM_Presets::FavouritesImportResult result =
        db->impl->importFavourites(file, names.manufacturer, names.mainProduct, names.subProduct, fromSlot, toSlot);
    if (result.error)
    {
        AM_STD::logFormatted("Error during importing Favourites file: {}", *result.error);
        if (viewManager)
            viewManager->showChoiceBox(localised(result.error->c_str()),
                                       localised("Error during importing Favourites file"), {"OK"},
                                       iAM_ViewMan::Icon::None);
    }
    // The listeners are informed after a failed import as well, since marks may have been cleared
    // or changed by then.
    db->impl->notifyTagsChanged();
    forwardPresetsChanged();
    forwardFolderContentsChanged();
}

// --- folders for dropped paths -----------------------------------------------------------

std::int32_t ModulePresetList::countPathsInTree(const std::vector<std::u16string>& paths,
                                                    const std::function<bool(const std::u16string&)>& accept) const
{
    // A directory counts if the tree has a folder for it, a file if it is accepted and the tree
    // has a folder for its parent directory. Without an accept function no file counts. Repeated
    // paths are counted each time.
    std::int32_t count = 0;
    for (const std::u16string& path : paths)
    {
        const fs::path p = AM_STD::pathOfWide(path);
        std::error_code ec;
        if (fs::is_directory(p, ec))
        {
            if (rootFolder->findFolderForPath(path)) ++count;
        }
        else if (accept && accept(path) && rootFolder->findFolderForPath(AM_STD::wideOfPath(p.parent_path())))
            ++count;
    }
    return count;
}

bool ModulePresetList::isPathInTree(const std::optional<std::u16string>& path,
                                        const std::function<bool(const std::u16string&)>& accept) const
{
    // No path gives false before the optional is dereferenced.
    return path && countPathsInTree({*path}, accept) > 0;
}

bool ModulePresetList::folderContainsPresets(const std::u16string& directory,
                                              const std::function<bool(const std::u16string&)>& accept)
{
    // The walk stops at the first accepted entry. A directory that cannot be opened, or an error
    // on the way, ends it with false. Sub-directories are offered to accept too, not just files.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(AM_STD::pathOfWide(directory), ec), end; !ec && it != end;
         it.increment(ec))
        if (accept && accept(AM_STD::wideOfPath(it->path()))) return true;
    return false;
}
