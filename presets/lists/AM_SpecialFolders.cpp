/*
 * Answers the count and the listing of each query folder by running a library statement against
 * the database of the folder's preset list. The shared base finds the database, asks the concrete
 * kind for its statement, runs it and turns a failed query into a logged, empty result. A kind's
 * count and list statements have to be built from the same condition, junk flag and display root,
 * or the number in the folder's name would disagree with its rows. The author and bank parents
 * work differently: they read the distinct values of a column and keep one child folder per value,
 * rebuilt whenever a change hook fires. Hidden states of the root folders live in the list's
 * browser options, not in the folders.
 */
#include "presets/lists/AM_SpecialFolders.h"

#include <algorithm>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_LogicalCompare.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/sqlite/AM_Sqlite.h"

namespace
{

// Shifts the bytes 'A' to 'Z' and leaves the rest alone, so the bytes of multi-byte UTF-8
// characters pass through intact and the result does not depend on the C locale: 'Q' (81) becomes
// 81 - 65 + 97 = 113, 'q'.
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The library column of a meta kind: 1 author, 7 bank.
const char* metaColumn(std::int32_t kind) { return kind == 1 ? "p.author" : "p.bank"; }

// The presets whose author or bank is the value.
AM_Sqlite::bound_sql metaCondition(std::int32_t kind, const std::string& value)
{
    // A column name cannot be a bound parameter, so it goes into the text from the fixed choice
    // above, while the value is bound: kind 7 with "Rock 'n' Roll" gives "p.bank = ?" and one
    // parameter, and the quotes need no escaping.
    return {std::string(metaColumn(kind)) + " = ?", {value}};
}

} // namespace

bool isHiddenByPreference(const PresetFolder& folder, PresetBrowserPrefs::Slot slot)
{
    ModulePresetList* list = folder.getPresetList();
    return list && list->getOptions()[slot].get();
}

void setHiddenByPreference(const PresetFolder& folder, PresetBrowserPrefs::Slot slot, bool value)
{
    if (ModulePresetList* list = folder.getPresetList()) list->getOptions()[slot].set(value);
}

// --- PresetQueryFolder ------------------------------------------------------------------

std::optional<std::u16string> PresetQueryFolder::displayRootOf(const ModulePresetList& list)
{
    std::u16string scope = list.getDisplayRootScope();
    // An empty scope has to become "no value" here, because the statement builders take a missing
    // root, not an empty one, as the whole tree.
    if (scope.empty()) return std::nullopt;
    return scope;
}

AM_Presets::Database* PresetQueryFolder::readableLibrary(const PresetFolder& folder)
{
    // A non-null result also proves that the folder has a list. Callers rely on this and
    // dereference getPresetList() after checking the database alone.
    ModulePresetList* list = folder.getPresetList();
    return list ? list->getDatabase(0) : nullptr;
}

std::uint32_t PresetQueryFolder::getPresetCount()
{
    AM_Presets::Database* db = readableLibrary(*this);
    if (!db) return 0;
    const Statement s = countStatement(*getPresetList());
    try
    {
        const std::int32_t n = db->queryInt(s);
        // Clamped before the cast: a negative result such as -1 would otherwise turn into
        // 4294967295 presets.
        return n > 0 ? static_cast<std::uint32_t>(n) : 0;
    }
    catch (const std::exception& e)
    {
        // A count that cannot be read shows as empty; the folder stays usable.
        logQueryError(true, e.what());
        return 0;
    }
}

void PresetQueryFolder::logQueryError(bool counting, const char* what) const
{
    if (counting)
        AM_STD::logFormatted("ERROR: counting folder '{}' failed: {}", getName(), std::string(what));
    else
        AM_STD::logFormatted("ERROR: listing folder '{}' failed: {}", getName(), std::string(what));
}

std::vector<PresetListItem> PresetQueryFolder::getPresets()
{
    AM_Presets::Database* db = readableLibrary(*this);
    if (!db) return {};
    const Statement s = listStatement(*getPresetList());
    std::vector<AM_Presets::PresetInfo> rows;
    try
    {
        // Without a comparison function the rows keep the order the statement gives them. A kind
        // that overrides ordersItself() must therefore put its own ordering into listStatement().
        rows = ordersItself() ? db->impl->queryPresets(s) : db->impl->queryPresets(s, compareLogicalWide);
    }
    catch (const std::exception& e)
    {
        logQueryError(false, e.what());
        return {};
    }
    std::vector<PresetRecord> entries;
    entries.reserve(rows.size());
    // The rows are moved from, so they must not be read after this loop.
    for (auto& r : rows)
        entries.push_back(PresetRecord::fromRow(std::move(r)));
    return PresetListItem::makeItems(std::move(entries), this);
}

void PresetQueryFolder::updatePath()
{
    // The count is dropped after the base class has updated the path, since the folder may now
    // answer for another list or display root and the old number would be stale.
    PresetFolderWithCountInName::updatePath();
    invalidateCount();
}

// --- Tags -------------------------------------------------------------------------------

PresetTagFolder::PresetTagFolder(std::string n, std::int64_t tag, bool isReadOnly)
    : PresetQueryFolder(std::move(n)), tagID(tag), readOnly(isReadOnly)
{
}

PresetTagFolder::PresetTagFolder(const AM_Tags::Tag& tag, bool useAlternativeName)
    : PresetTagFolder(useAlternativeName ? tag.displayName() : tag.name, tag.id)
{
}

std::vector<PresetFolder*> PresetTagFolder::getShownChildren() const
{
    std::vector<PresetFolder*> shown;
    // Tag folders without content are left out here. PresetCategoryFolder goes back to the
    // unfiltered base version, so its empty kinds stay visible as drop targets.
    for (PresetFolder* child : PresetFolder::getShownChildren())
        if (child->hasContent()) shown.push_back(child);
    return shown;
}

AM_Graphic* PresetTagFolder::getIcon(iAM_ViewMan* viewMan, bool wanted)
{
    // An icon made for this very tag name wins; the general tags icon is the fallback. For a
    // folder named "Pad" the first lookup is "BrowserIcon-Tag-Pad".
    if (AM_Graphic* own = findIconGraphic(viewMan, wanted, "BrowserIcon-Tag-" + getName())) return own;
    return findIconGraphic(viewMan, wanted, "BrowserIcon-TagsFolder");
}

PresetQueryFolder::Statement PresetTagFolder::countStatement(const ModulePresetList& list) const
{
    return AM_Presets::countPresets(tagID, list.showJunk(), displayRootOf(list));
}

PresetQueryFolder::Statement PresetTagFolder::listStatement(const ModulePresetList& list) const
{
    return AM_Presets::queryPresetsWithFavourites(tagID, list.showJunk(), displayRootOf(list));
}

// BETWEEN includes both ends, so the sub-category's own tag and its last kind both count: with
// tags 100 to 105 a preset carrying just 100 or just 105 matches. Testing with IN, not a join,
// yields a preset once even if it carries several tags of the range. The IDs are integers written
// straight into the text, hence the empty parameter list. Dereferencing getTagID() is fine because
// PresetTagFolder returns its tag unconditionally.
AM_Sqlite::bound_sql PresetCategoryFolder::rangeCondition() const
{
    return {"p.presetID IN (SELECT m.presetID FROM tagMap m WHERE m.tagID BETWEEN " +
                std::to_string(*getTagID()) + " AND " + std::to_string(lastTagID) + ")",
            {}};
}

PresetQueryFolder::Statement PresetCategoryFolder::countStatement(const ModulePresetList& list) const
{
    return AM_Presets::countPresetsWithTags(rangeCondition(), list.showJunk(), displayRootOf(list));
}

PresetQueryFolder::Statement PresetCategoryFolder::listStatement(const ModulePresetList& list) const
{
    return AM_Presets::queryPresetsWithTags(rangeCondition(), list.showJunk(), displayRootOf(list));
}

// Tags up to 19999 do not make a preset count as tagged: one that carries just tag 3 is still
// listed here, one with tag 20000 is not.
const char* const PresetUntaggedFolder::kCondition =
    "p.presetID NOT IN (SELECT DISTINCT m.presetID FROM tagMap m WHERE m.tagID > 19999 )";

AM_Graphic* PresetUntaggedFolder::getIcon(iAM_ViewMan* viewMan, bool wanted)
{
    return findIconGraphic(viewMan, wanted, "BrowserIcon-UntaggedFolder");
}

PresetQueryFolder::Statement PresetUntaggedFolder::countStatement(const ModulePresetList& list) const
{
    return AM_Presets::countPresetsWithTags({kCondition, {}}, list.showJunk(), displayRootOf(list));
}

PresetQueryFolder::Statement PresetUntaggedFolder::listStatement(const ModulePresetList& list) const
{
    return AM_Presets::queryPresetsWithTags({kCondition, {}}, list.showJunk(), displayRootOf(list));
}

AM_Graphic* PresetDoubleNameFolder::getIcon(iAM_ViewMan* viewMan, bool wanted)
{
    return findIconGraphic(viewMan, wanted, "BrowserIcon-SearchFolder");
}

void PresetDoubleNameFolder::onMetaDataChanged(std::int32_t kind)
{
    // This class overrides onCountsInvalid() to do nothing, so the hook here has to drop the count
    // itself. Other kinds leave it alone, which avoids repeating the duplicate search.
    if (kind == 4) invalidateCount();
}

PresetQueryFolder::Statement PresetDoubleNameFolder::countStatement(const ModulePresetList& list) const
{
    // Takes no junk flag, unlike the other kinds, so "ShowJunk" has no influence on this folder.
    // The list statement leaves it out too.
    return AM_Presets::countDuplicateNames(displayRootOf(list));
}

PresetQueryFolder::Statement PresetDoubleNameFolder::listStatement(const ModulePresetList& list) const
{
    return AM_Presets::queryDuplicateNames(displayRootOf(list));
}

// --- Favourite marks --------------------------------------------------------------------

PresetFavouriteFolder::PresetFavouriteFolder(std::string n, std::int32_t favouriteMark)
    : PresetQueryFolder(std::move(n)), mark(favouriteMark)
{
}

// 0 and -1 are handled before the range check, which would otherwise turn them into "?". The
// numbered marks run from 1 to 98: 98 gives "Favourite 98", while 99 and -2 give "?".
// favouriteIconName() has to keep the same limits.
std::string PresetFavouriteFolder::favouriteTypeName(std::int32_t favouriteMark)
{
    if (favouriteMark == 0) return "Junk";
    if (favouriteMark == -1) return "None";
    if (favouriteMark < 1 || favouriteMark > 98) return "?";
    return "Favourite " + std::to_string(favouriteMark);
}

std::string PresetFavouriteFolder::favouriteIconName(std::int32_t favouriteMark)
{
    if (favouriteMark == 0) return "JunkIcon";
    if (favouriteMark == -1) return "FavIcon-None";
    if (favouriteMark < 1 || favouriteMark > 98) return {};
    return "FavIcon-" + std::to_string(favouriteMark);
}

AM_Graphic* PresetFavouriteFolder::favouriteIconGraphic(std::int32_t favouriteMark, iAM_ViewMan* viewMan)
{
    return findIconGraphic(viewMan, true, favouriteIconName(favouriteMark));
}

AM_Graphic* PresetFavouriteFolder::getIcon(iAM_ViewMan* viewMan, bool)
{
    // The folder shows the icon of its mark, the one the presets with that mark show, even
    // where the tree asks for no icon: the mark is what tells the folders apart.
    return favouriteIconGraphic(mark, viewMan);
}

bool PresetFavouriteFolder::isHidden() const
{
    // The junk folder sits at the root and is hidden like the other root folders; the
    // numbered marks below "Favourites" keep their state themselves.
    if (mark == 0) return isHiddenByPreference(*this, PresetBrowserPrefs::kHideJunkFolder);
    return hidden;
}

void PresetFavouriteFolder::setHidden(bool value)
{
    if (mark == 0)
        setHiddenByPreference(*this, PresetBrowserPrefs::kHideJunkFolder, value);
    else
        hidden = value;
}

PresetQueryFolder::Statement PresetFavouriteFolder::countStatement(const ModulePresetList& list) const
{
    // The junk folder lists junk whatever "ShowJunk" says: that is what it is for.
    return AM_Presets::countPresets(mark, mark == 0 || list.showJunk(), displayRootOf(list));
}

PresetQueryFolder::Statement PresetFavouriteFolder::listStatement(const ModulePresetList& list) const
{
    // The mark goes in where tag folders pass their tag ID. The junk exception must match the one
    // in countStatement().
    return AM_Presets::queryPresetsWithFavourites(mark, mark == 0 || list.showJunk(), displayRootOf(list));
}

// --- Authors and banks ------------------------------------------------------------------

PresetMetaDataFolder::PresetMetaDataFolder(std::int32_t kind, std::string value)
    : PresetQueryFolder(std::move(value)), metaKind(kind)
{
}

PresetQueryFolder::Statement PresetMetaDataFolder::countStatement(const ModulePresetList& list) const
{
    return AM_Presets::countPresetsWithTags(metaCondition(metaKind, getName()), list.showJunk(),
                                            displayRootOf(list));
}

PresetQueryFolder::Statement PresetMetaDataFolder::listStatement(const ModulePresetList& list) const
{
    return AM_Presets::queryPresetsWithTags(metaCondition(metaKind, getName()), list.showJunk(),
                                            displayRootOf(list));
}

PresetMetaParentFolder::PresetMetaParentFolder(std::string n, std::int32_t kind)
    : PresetVirtualFolder(std::move(n), std::string(kind == 1 ? "BrowserIcon-AuthorFolder" : "BrowserIcon-BankFolder")),
      metaKind(kind)
{
    draggable = false;
}

bool PresetMetaParentFolder::isHidden() const
{
    // Kinds other than 1 are treated as bank, here as in metaColumn() and setHidden().
    return isHiddenByPreference(*this, metaKind == 1 ? PresetBrowserPrefs::kHideAuthorFolder
                                                     : PresetBrowserPrefs::kHideBankFolder);
}

void PresetMetaParentFolder::setHidden(bool value)
{
    setHiddenByPreference(*this, metaKind == 1 ? PresetBrowserPrefs::kHideAuthorFolder
                                               : PresetBrowserPrefs::kHideBankFolder,
                          value);
}

std::vector<std::string> PresetMetaParentFolder::readValues() const
{
    AM_Presets::Database* db = PresetQueryFolder::readableLibrary(*this);
    if (!db) return {};
    const std::string column = metaColumn(metaKind);
    // For kind 1 the text starts "SELECT DISTINCT p.author FROM main.presets p". The alias p is
    // required, as both the column name and the path condition below refer to it. Presets with a
    // null or empty field contribute no value and so get no child.
    AM_Sqlite::bound_sql select{"SELECT DISTINCT " + column + " FROM main.presets p WHERE " + column +
                                    " IS NOT NULL AND " + column + " <> ''",
                                {}};
    // The parameter list is handed over together with the text so that the condition's
    // placeholders and their bound values stay in step.
    if (const auto scope = PresetQueryFolder::displayRootOf(*getPresetList()))
        select.sql += " AND " + AM_Presets::folderCondition(*scope, "p.path", select.params);
    select.sql += ";";
    std::vector<std::string> values;
    try
    {
        values = db->impl->queryTexts(select);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: reading the values of folder '{}' failed: {}", getName(), e.what());
        return {};
    }
    // Case-blind, so "beta" stands between "Alpha" and "gamma"; equal keys keep byte order.
    std::stable_sort(values.begin(), values.end(),
                     [](const std::string& a, const std::string& b) { return lowerAscii(a) < lowerAscii(b); });
    return values;
}

void PresetMetaParentFolder::updatePath()
{
    PresetVirtualFolder::updatePath();
    rebuild();
}

void PresetMetaParentFolder::onMetaDataChanged(std::int32_t kind)
{
    // Each parent reacts to its own column alone: a bank change leaves the author children
    // untouched.
    if (kind != metaKind) return;
    rebuild();
    if (ModulePresetList* list = getPresetList(); list && metaKind == 1) list->updateAuthorParameter();
}

void PresetMetaParentFolder::rebuild()
{
    // Checked before reading, because readValues() returns an empty list for an unreadable library
    // as well, and that would look like a library without values and remove the children.
    if (!PresetQueryFolder::readableLibrary(*this)) return;
    const std::vector<std::string> values = readValues();
    // With children A, B, C and values A, C, D, the folders A and C are moved aside, B is
    // destroyed by the clear below, and the loop produces A, C, D in the order of the values.
    // Names are compared exactly, so "Beta" and "beta" are separate children. Pointers to a
    // dropped child are invalid afterwards.
    std::vector<std::unique_ptr<PresetFolder>> kept;
    for (auto& child : children)
        if (child && std::find(values.begin(), values.end(), child->getName()) != values.end())
            kept.push_back(std::move(child));
    children.clear();
    for (const std::string& value : values)
    {
        // The null test is needed since entries already handed to addChild() stay in the vector as
        // empty pointers.
        auto same = std::find_if(kept.begin(), kept.end(),
                                 [&](const std::unique_ptr<PresetFolder>& f) { return f && f->getName() == value; });
        if (same != kept.end())
        {
            addChild(std::move(*same));
            // A reused folder still holds its earlier count, which may be outdated although its
            // value survived. This relies on addChild() appending, so that back() is the folder
            // just added.
            children.back()->onCountsInvalid(-1);
        }
        else
            addChild(std::make_unique<PresetMetaDataFolder>(metaKind, value));
    }
}

