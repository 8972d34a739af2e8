/*
 * Lets presets be dropped on tag folders and the untagged folder, and be taken out of tag and
 * category folders. A drop runs in two steps: queryDrop counts the affected presets and stores the
 * effect in the drag session, then performDrop collects the same paths again and acts on the
 * stored effect. Changes go to the preset database first. Where preset files are rewritten here,
 * that follows from the database's new state, and listeners are notified after that.
 */
#include <climits>

#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_SpecialFolderText.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/manager/AM_PresetMetaHeader.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{

using AM_SpecialFolderText::filled;
using AM_SpecialFolderText::localised;
using AM_SpecialFolderText::utf8Paths;

// Both effects are single bits, so they can be joined (0x10 | 0x20 gives 0x30) and tested one by
// one against the session's allowedEffects.
constexpr std::uint32_t kChangeEffect = 0x10;
constexpr std::uint32_t kAddEffect = 0x20;

} // namespace

// --- PresetTagFolder --------------------------------------------------------------------

AM_DragDrop::DropQuery PresetTagFolder::queryDrop(AM_DragDrop::Session& drag)
{
    // Each early return hands back this untouched offer, so a folder that cannot take the drop
    // leaves the session's chosenEffect as it was.
    AM_DragDrop::DropQuery offer;
    ModulePresetList* list = getPresetList();
    if (readOnly || !list) return offer;
    const std::vector<std::u16string> paths = collectDroppedPresetPaths(drag, *list, false);
    if (paths.empty()) return offer;
    AM_Presets::Database* db = list->getDatabase(1);
    if (!db) return offer;
    std::size_t tagged = 0;
    // A path the library has no ID for counts as not tagged, so such a preset can still be offered
    // the tag.
    for (const std::u16string& path : paths)
        if (const auto id = db->impl->getPresetIDForFile(path); id && db->impl->hasPresetTag(*id, tagID))
            ++tagged;

    // Set before the branches because every text below carries the {tagName} placeholder,
    // including the refusal for presets that already have the tag.
    offer.argumentName = "tagName";
    offer.argumentValue = getExportName();
    if (tagged == paths.size())
    {
        drag.chosenEffect = offer.effect = AM_DragDrop::kEffectNone;
        offer.text = localised(*list, paths.size() == 1 ? "Preset has already Tag {tagName}"
                                                        : "Presets have already Tag {tagName}");
        return offer;
    }
    // Only presets that would gain the tag are counted: of 5 paths with 2 already tagged, 3 are
    // added to the count.
    offer.count += static_cast<std::int32_t>(paths.size() - tagged);
    std::uint32_t effect = AM_DragDrop::kEffectNone;
    if (tagged == 0)
        // Adding is the plain drop; Control asks for a change.
        effect = static_cast<std::uint32_t>(
            AM_DragDrop::chooseDropEffect(offer, drag, kChangeEffect | kAddEffect, true));
    else
    {
        // Some presets have the tag already: changing would take it from them and give it
        // back, so only adding is offered.
        effect = (drag.allowedEffects & kAddEffect) ? kAddEffect : 0u;
        drag.chosenEffect = offer.effect = effect;
    }
    // With neither effect chosen the text stays as the offer was created, though count and
    // argument are already filled in.
    if (effect == kChangeEffect)
        offer.text = localised(*list, "Change Tag To {tagName}");
    else if (effect == kAddEffect)
        offer.text = localised(*list, "Add Tag {tagName}");
    return offer;
}

// Finds the tag IDs that a "change" clears before the new tag is set. A tag in a top-level group
// gives that group's own range. A tag in a child group gives the span over all children of the
// same parent: siblings 100-199 and 200-299 with tag 150 give 100 to 299. The span is right only
// while tags.groups lists siblings in ascending ID order, since it joins the first one's start to
// the last one's end.
std::optional<std::pair<std::int64_t, std::int64_t>>
PresetTagFolder::changeRange(const AM_Tags::Description& tags, std::int64_t tag)
{
    // Child groups are searched first, so a tag that both a child and a top-level group hold is
    // resolved to the child.
    const AM_Tags::TagGroup* group = nullptr;
    for (const auto& g : tags.groups)
        if (g->parentID && g->holds(tag))
        {
            group = g.get();
            break;
        }
    if (!group)
        for (const auto& g : tags.groups)
            if (!g->parentID && g->holds(tag))
            {
                group = g.get();
                break;
            }
    if (!group) return std::nullopt;
    if (!group->parentID) return std::make_pair(group->firstTagID, group->lastTagID);
    const AM_Tags::TagGroup* first = nullptr;
    const AM_Tags::TagGroup* last = nullptr;
    // A parentID that matches no group's id yields no range, and the caller then deletes nothing.
    bool parentFound = false;
    for (const auto& g : tags.groups)
    {
        if (g->id == *group->parentID) parentFound = true;
        if (g->parentID && *g->parentID == *group->parentID)
        {
            if (!first) first = g.get();
            last = g.get();
        }
    }
    if (!parentFound || !first) return std::nullopt;
    return std::make_pair(first->firstTagID, last->lastTagID);
}

std::vector<std::string> PresetTagFolder::performDrop(AM_DragDrop::Session& drag)
{
    ModulePresetList* list = getPresetList();
    if (readOnly || !list) return {};
    const std::vector<std::u16string> paths = collectDroppedPresetPaths(drag, *list, false);
    if (paths.empty()) return {};
    AM_Presets::Database* db = list->getDatabase(1);
    // The old tags must go before the new one is added, because the cleared range includes tagID
    // itself and the reverse order would delete the tag just set. Without a database or a range
    // the drop turns into a plain add.
    if (drag.chosenEffect == kChangeEffect && db)
        if (const auto range = changeRange(db->impl->tagsDescription(), tagID))
            for (const std::u16string& path : paths)
                if (const auto id = db->impl->getPresetIDForFile(path))
                    db->impl->deletePresetTagsInRange(*id, range->first, range->second);
    list->addTagToPresets(paths, tagID);
    return utf8Paths(paths);
}

std::string PresetTagFolder::getRemoveItemsLabel() const
{
    ModulePresetList* list = getPresetList();
    if (readOnly || !list) return {};
    // The text is looked up with its placeholder still in place and filled afterwards, so one
    // translation serves every tag name.
    return filled(localised(*list, "Remove Tag '{tagName}'"), {{"tagName", getName()}});
}

void PresetTagFolder::removeItems(const std::vector<PresetListItem*>& chosen)
{
    ModulePresetList* list = getPresetList();
    if (readOnly || !list || !list->getLibrary()) return;
    AM_Presets::Database& db = *list->getLibrary();
    bool current = false;
    for (const PresetListItem* item : chosen)
    {
        // Null items, items without an entry and files other than ".kpz" are passed over. For the
        // rest the entry's number serves as the preset ID.
        if (!item || !item->entry || item->entry->extension != ".kpz") continue;
        const auto id = static_cast<std::int64_t>(item->entry->number);
        db.impl->deletePresetTag(id, tagID);
        if (list->getPresetID() == id) current = true;
    }
    // Runs after all deletions, so the headers are rewritten from a database that no longer holds
    // the tag.
    list->rewriteMetaHeaders(chosen);
    if (current) list->setFeatureTags(tagID);
    db.notifyTagsChanged();
}

void PresetCategoryFolder::removeItems(const std::vector<PresetListItem*>& chosen)
{
    ModulePresetList* list = getPresetList();
    if (!list || !list->getLibrary()) return;
    AM_Presets::Database& db = *list->getLibrary();
    const std::int64_t ownTag = *getTagID();
    bool current = false;
    for (const PresetListItem* item : chosen)
    {
        if (!item || !item->entry || item->entry->extension != ".kpz") continue;
        const auto id = static_cast<std::int64_t>(item->entry->number);
        // Clears the category's own tag together with the tags numbered after it up to lastTagID.
        // With an own tag of 300 and a last tag of 399, a preset tagged 315 loses that tag as
        // well.
        db.impl->deletePresetTagsInRange(id, ownTag, lastTagID);
        if (list->getPresetID() == id) current = true;
    }
    list->rewriteMetaHeaders(chosen);
    if (current) list->setFeatureTags(ownTag);
    db.notifyTagsChanged();
}

// --- PresetUntaggedFolder ---------------------------------------------------------------

AM_DragDrop::DropQuery PresetUntaggedFolder::queryDrop(AM_DragDrop::Session& drag)
{
    AM_DragDrop::DropQuery offer;
    ModulePresetList* list = getPresetList();
    if (!list) return offer;
    const std::vector<std::u16string> paths = collectDroppedPresetPaths(drag, *list, false);
    AM_Presets::Database* db = list->getDatabase(0);
    if (paths.empty() || !db) return offer;
    // Counts presets, not tags: a preset with four tags adds one. If no dropped preset has a tag
    // there is nothing to remove, and the empty offer is returned.
    std::int32_t withTags = 0;
    for (const std::u16string& path : paths)
        if (const auto id = db->impl->getPresetIDForFile(path); id && db->impl->countPresetTags(*id) > 0)
            ++withTags;
    if (withTags == 0) return offer;
    offer.count += withTags;
    // Removing tags is offered only as a change. If the drag source does not allow that bit, the
    // effect is 0 in both the offer and the session.
    drag.chosenEffect = offer.effect = (drag.allowedEffects & kChangeEffect) ? kChangeEffect : 0u;
    offer.text = localised(*list, "Remove All Tags");
    return offer;
}

std::vector<std::string> PresetUntaggedFolder::performDrop(AM_DragDrop::Session& drag)
{
    ModulePresetList* list = getPresetList();
    if (!list) return {};
    const std::vector<std::u16string> paths = collectDroppedPresetPaths(drag, *list, false);
    if (!list->getLibrary()) return utf8Paths(paths);
    AM_Presets::Database& db = *list->getLibrary();
    bool current = false;
    // The presets whose tags were deleted, kept for a second pass that writes their files. Paths
    // without a library ID never get in, so their files are not touched.
    std::vector<std::pair<std::int64_t, std::u16string>> cleared;
    for (const std::u16string& path : paths)
        if (const auto id = db.impl->getPresetIDForFile(path))
        {
            db.impl->deletePresetTagsInRange(*id, AM_Presets::kFirstTagID, INT32_MAX);
            cleared.emplace_back(*id, path);
            if (list->getPresetID() == id) current = true;
        }
    for (const auto& [id, path] : cleared)
    {
        // Caught for each file, so one that cannot be written does not keep the others from being
        // rewritten or the steps after the loop from running.
        try
        {
            AM_PresetManager::writeMetaHeader(AM_STD::pathOfWide(path), *db.impl->getPresetMetaData(id), db);
        }
        catch (const std::exception& e)
        {
            // The library already holds the change; the file follows at the next rewrite.
            AM_STD::logFormatted("ERROR: meta block of {} not rewritten: {}", AM_STD::wideToUtf8(path),
                                 e.what());
        }
    }
    // Needed only when the list's current preset was among those cleared; the engine would
    // otherwise keep that preset's old categories, features and character.
    if (current)
    {
        list->sendCategoriesToEngine();
        list->sendFeaturesToEngine();
        list->sendCharacterToEngine();
    }
    db.notifyTagsChanged();
    return utf8Paths(paths);
}
