/*
 * Shows one group of the library's tags as cells and lets clicks change them, keeping a sorted
 * copy of the preset's tags in currentTags. Text arriving on port 0 is parsed into that copy
 * against the chosen group. Drawing and hit testing both take their cells from cellTags and
 * cellRect, so their indices agree. A click changes the copy first through setTag or clearTag,
 * then the database. The group pointer belongs to the library's description, so setParameterValue,
 * playMouseDown and draw call findPendingGroup before they use it.
 */
#include "AM_View/Controls/presets/AM_View_PresetTagger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/iAM_ViewMan.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
// Slot numbers double as indices into kTaggerColours, so both lists must keep the same order.
constexpr std::int32_t kTaggerColourBackground = 0, kTaggerColourBorder = 1, kTaggerColourText = 2,
                       kTaggerColourBackSelect = 3, kTaggerColourTextSelect = 4;
const AM_Name32 kTaggerColours[5] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text"),
                                     AM_Name32("BackSelect"), AM_Name32("TextSelect")};
const std::int32_t kTaggerPortTypes[1] = {AM_View_PresetTagger::kMetaTextKind};
const AM_ViewPortDefinition kTaggerPorts[1] = {{0, "meta text", 1, kTaggerPortTypes}};
const char* const kTagRefusedTitle = "Tag could not be set!";
const char* const kTagRefusedText = "Preset exceeded maximum number of category tags.";

// Cells sit on a twentieth of a pixel.
float onTwentieth(float v) { return std::floor(v * 20.0f) / 20.0f; }

// Position and size are floored separately, so neighbours can lie a twentieth apart. With three
// rows in a height of 100 from y 0, each cell is 33.3 high; the second ends at 66.6 and the third
// starts at 66.65.
AM_Rect snapped(float x, float y, float w, float h)
{
    return {onTwentieth(x), onTwentieth(y), onTwentieth(w), onTwentieth(h)};
}

// The right and bottom edges are excluded, so a point on an edge shared by two cells belongs to
// the right or lower one.
bool holds(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The names of a record's short-name field: the first, and its aliases after it.
std::vector<std::string> parameterNames(const AM_ParamInfo& p)
{
    std::vector<std::string> names;
    const char* at = p.shortName;
    const char* end = p.shortName + sizeof p.shortName;
    while (at < end && *at)
    {
        // Names lie one after another, each closed by a zero byte, and an empty one ends the list.
        // The length is bounded by what is left of the field, so a name that fills it needs no
        // terminator.
        const std::size_t n = strnlen(at, static_cast<std::size_t>(end - at));
        names.emplace_back(at, n);
        if (!p.hasAlias) break;
        at += n + 1;
    }
    return names;
}
} // namespace

AM_View_PresetTagger::AM_View_PresetTagger(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 1, kTaggerPorts, 0, nullptr, 5, kTaggerColours, 0, nullptr, false);
    setDefaultName(getObjectId());
    if (viewMan)
        for (std::int32_t i = 0; i < 5; ++i)
        {
            // The view's colours are looked up as "default" plus the slot name, such as
            // "defaultBackground". One that isn't found leaves its slot alone, and draw supplies a
            // fallback.
            const std::string defaultName = std::string("default") + kTaggerColours[i].c_str();
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) setColour(c, i);
        }
    // Starting group, kept until connectParameterPort meets a parameter name that chooses another.
    setTagGroup("Categories");
}

AM_View_PresetTagger::~AM_View_PresetTagger() { setTagGroup(""); }

// --- library -----------------------------------------------------------------------------

ModulePresetList* AM_View_PresetTagger::presetList() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList("Presets") : nullptr;
}

// Null when any link on the way is missing: view manager, interface, list, database or its impl.
// The address also serves as the library's identity, which findPendingGroup compares with
// groupSource.
const AM_Tags::Description* AM_View_PresetTagger::description() const
{
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    return db && db->impl ? &db->impl->tagsDescription() : nullptr;
}

// Mode 1 means pairs of opposite tags, laid out in two columns; without a group the result is 0.
std::int32_t AM_View_PresetTagger::kind() const { return group ? group->mode : 0; }

void AM_View_PresetTagger::setTagGroup(const std::string& name)
{
    const AM_Tags::Description* tags = description();
    // The library may open after the skin was read: the name waits for it.
    pendingGroup = name;
    // Recorded even when null, so that a description turning up later differs from it and triggers
    // a new lookup.
    groupSource = tags;
    if (!tags)
    {
        group = nullptr;
        return;
    }
    availableTags.clear();
    selectedCategory = -1;
    twoLevel = false;
    group = name.empty() ? nullptr : tags->findGroupByName(name);
    if (!group) return;
    const auto n = static_cast<std::int32_t>(group->tags.size());
    // f becomes the size of the largest sub-group. The first tag of a sub-group stands for the
    // category itself, so below 2 there are no sub-categories and the group's own tags serve as
    // cells.
    std::int32_t f = 0;
    const std::vector<const AM_Tags::TagGroup*> subGroups = tags->getSubGroups(*group);
    for (const AM_Tags::TagGroup* g : subGroups)
        f = std::max(f, static_cast<std::int32_t>(g->tags.size()));
    if (f < 2) return;
    if (tags->displaysGroups)
    {
        twoLevel = true;
        // Both columns must fit: n categories on the left and at most f - 1 sub-categories on the
        // right. With rows at 10, 12 categories and a largest sub-group of 16 tags, rows becomes
        // 15. It is only ever raised here.
        rows = std::max({rows, n, f - 1});
        return;
    }
    for (const AM_Tags::TagGroup* g : subGroups)
        for (const AM_Tags::Tag& t : g->tags)
            availableTags.push_back(t.id);
}

const char* AM_View_PresetTagger::groupForParameter(const AM_ParamInfo& parameter)
{
    // The names are tried in their stored order, so the first one recognised decides, even if a
    // later alias would choose another group.
    for (const std::string& n : parameterNames(parameter))
    {
        if (n == "MetaCat") return "Categories";
        if (n == "MetaF") return "Features";
        if (n == "MetaCha") return "Character";
    }
    return nullptr;
}

bool AM_View_PresetTagger::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // An unrecognised name leaves the present group in place; the base class gets the connection
    // either way.
    if (port == 0 && parameter)
        if (const char* name = groupForParameter(*parameter)) setTagGroup(name);
    return AM_FontControl::connectParameterPort(port, parameter);
}

void AM_View_PresetTagger::readTags(const char* text)
{
    // The text is kept even when there is no group to parse it with, because findPendingGroup
    // reads it again once the group is found.
    lastText = text ? text : "";
    currentTags.clear();
    const AM_Tags::Description* tags = description();
    if (!group || !tags || !text || !*text) return;
    currentTags = tags->parseTagList(text, *group);
    // isSet does a binary search, so the list has to be sorted.
    std::sort(currentTags.begin(), currentTags.end());
}

std::int32_t AM_View_PresetTagger::setParameterValue(std::int32_t port, const void* value)
{
    const std::int32_t result = AM_FontControl::setParameterValue(port, value);
    // Must come before readTags, which parses the text against the current group.
    findPendingGroup();
    if (port == 0) readTags(static_cast<const char*>(value));
    invalidate();
    return result;
}

// --- cells -------------------------------------------------------------------------------

std::vector<std::int64_t> AM_View_PresetTagger::cellTags() const
{
    // Three sources in order of preference: the flattened sub-group tags, the group's own tags,
    // then, for a two-level group without tags of its own, the first tag of each non-empty
    // sub-group.
    if (!availableTags.empty()) return availableTags;
    std::vector<std::int64_t> out;
    if (!group) return out;
    for (const AM_Tags::Tag& t : group->tags)
        out.push_back(t.id);
    if (out.empty() && twoLevel)
        if (const AM_Tags::Description* tags = description())
            for (const AM_Tags::TagGroup* g : tags->getSubGroups(*group))
                if (!g->tags.empty()) out.push_back(g->tags.front().id);
    return out;
}

// Empty unless a category is selected and its index fits the present cells. For a category group
// holding tags 10, 11 and 12 the result is 11 and 12, since 10 is the category's own.
std::vector<std::int64_t> AM_View_PresetTagger::subCategoryTags() const
{
    std::vector<std::int64_t> out;
    const AM_Tags::Description* tags = description();
    const std::vector<std::int64_t> cells = cellTags();
    if (!twoLevel || !tags || selectedCategory < 0 || selectedCategory >= static_cast<std::int32_t>(cells.size()))
        return out;
    if (const AM_Tags::TagGroup* category = tags->groupOfTag(cells[static_cast<std::size_t>(selectedCategory)]))
        for (std::size_t i = 1; i < category->tags.size(); ++i)
            out.push_back(category->tags[i].id);
    return out;
}

// Two-level groups use a single left column. Pairs fill row by row, so index 5 is the right cell
// of the third row. Other groups fill column by column: with 10 rows, index 13 is the fourth cell
// of the second column.
AM_Rect AM_View_PresetTagger::cellRect(std::int32_t i) const
{
    const float h = bounds.height / static_cast<float>(std::max(1, rows));
    if (twoLevel)
    {
        const float w = (bounds.width - arrowWidth) / 2.0f;
        return snapped(bounds.x, bounds.y + static_cast<float>(i) * h, w, h);
    }
    if (kind() == 1)
    {
        const float w = bounds.width / 2.0f;
        return snapped(bounds.x + static_cast<float>(i % 2) * w, bounds.y + static_cast<float>(i / 2) * h, w, h);
    }
    const std::int32_t n = group ? static_cast<std::int32_t>(group->tags.size()) : 0;
    const float w = bounds.width / static_cast<float>(n / std::max(1, rows) + 1);
    return snapped(bounds.x + static_cast<float>(i / rows) * w, bounds.y + static_cast<float>(i % rows) * h, w, h);
}

// Mirrors the left column of cellRect across the arrow. With a width of 200 and an arrow of 20,
// both columns are 90 wide and this one starts 110 from the left edge.
AM_Rect AM_View_PresetTagger::subCellRect(std::int32_t j) const
{
    const float h = bounds.height / static_cast<float>(std::max(1, rows));
    const float w = (bounds.width - arrowWidth) / 2.0f;
    return snapped(bounds.x + w + arrowWidth, bounds.y + static_cast<float>(j) * h, w, h);
}

bool AM_View_PresetTagger::isSet(std::int64_t tag) const
{
    return std::binary_search(currentTags.begin(), currentTags.end(), tag);
}

void AM_View_PresetTagger::addCurrent(std::int64_t tag)
{
    // Keeps each tag in the list at most once.
    if (isSet(tag)) return;
    currentTags.push_back(tag);
    std::sort(currentTags.begin(), currentTags.end());
}

void AM_View_PresetTagger::removeCurrent(std::int64_t tag)
{
    // Erasing keeps the remaining order, so no new sort is needed.
    currentTags.erase(std::remove(currentTags.begin(), currentTags.end(), tag), currentTags.end());
}

// --- clicks ------------------------------------------------------------------------------

namespace
{
// The current preset of the list when the library holds it.
struct LibraryPreset
{
    ModulePresetList* list = nullptr;
    AM_Presets::Database* db = nullptr;
    std::int64_t id = 0;
    // Tests the pointers, not the id, so an id of 0 does not count as missing.
    explicit operator bool() const { return list && db && db->impl; }
};

LibraryPreset libraryPreset(ModulePresetList* list)
{
    LibraryPreset p;
    if (!list) return p;
    const std::optional<std::int64_t> id = list->getPresetID();
    AM_Presets::Database* db = list->getDatabase(1);
    if (!id || !db) return p;
    return {list, db, *id};
}
} // namespace

bool AM_View_PresetTagger::setTag(std::int64_t tag)
{
    // Goes in before the library is asked; the refusal path below takes it out again.
    addCurrent(tag);
    const LibraryPreset p = libraryPreset(presetList());
    // Without a library preset the change lives only in currentTags, until the next text on port 0
    // replaces it.
    if (!p) return true;
    bool added = false;
    try
    {
        // An exception leaves added false, so it ends in the same rollback and message box as a
        // refusal.
        added = p.db->impl->addPresetTag(p.id, tag);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(PresetTagger): {}", std::string(e.what()));
    }
    if (added)
    {
        // Reached only once the database has taken the tag, so a refused tag is neither written to
        // the preset's meta nor announced.
        p.list->writeMetaForPreset(p.id);
        p.list->setFeatureTags(tag);
        p.db->impl->notifyTagsChanged();
        return true;
    }
    removeCurrent(tag);
    AM_STD::logFormatted("{}: {}", std::string(kTagRefusedTitle), std::string(kTagRefusedText));
    if (iAM_ViewMan* vm = p.list->viewMan())
        vm->showChoiceBox(AM_Locale::getString(vm->locale(), kTagRefusedText),
                          AM_Locale::getString(vm->locale(), kTagRefusedTitle), {"OK"}, iAM_ViewMan::Icon::Error);
    return false;
}

void AM_View_PresetTagger::clearTag(std::int64_t tag)
{
    removeCurrent(tag);
    const LibraryPreset p = libraryPreset(presetList());
    if (!p) return;
    try
    {
        // An exception in any of these steps skips the ones after it.
        p.db->impl->deletePresetTag(p.id, tag);
        p.list->writeMetaForPreset(p.id);
        p.list->setFeatureTags(tag);
        p.db->impl->notifyTagsChanged();
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(PresetTagger): {}", std::string(e.what()));
    }
}

void AM_View_PresetTagger::toggleSubCategory(std::int64_t tag)
{
    const std::vector<std::int64_t> cells = cellTags();
    // The index is used unchecked: selectedCategory must be valid. It is when the tag comes from
    // subCategoryTags, which returns nothing otherwise.
    const std::int64_t category = cells[static_cast<std::size_t>(selectedCategory)];
    const std::vector<std::int64_t> subs = subCategoryTags();
    if (!isSet(tag))
    {
        // A sub-category stands in for its category's own tag.
        if (setTag(tag) && isSet(category)) clearTag(category);
        return;
    }
    // When the last sub-category goes, the category's own tag returns. With category 10 and
    // sub-categories 11 and 12, setting 11 replaces 10, and clearing 11 while 12 is unset brings
    // 10 back.
    clearTag(tag);
    if (std::none_of(subs.begin(), subs.end(), [this](std::int64_t t) { return isSet(t); })) setTag(category);
}

void AM_View_PresetTagger::findPendingGroup()
{
    // The group belongs to the library's tag description: a library opened late, or
    // opened again, is followed by the group's name, and no record of a library that is
    // gone is kept.
    const AM_Tags::Description* tags = description();
    // A name that the present description lacks leaves group null, so it is looked up again on
    // each call.
    if (tags == groupSource && (group || pendingGroup.empty())) return;
    setTagGroup(std::string(pendingGroup));
    // readTags assigns lastText from its argument, so it is handed a copy rather than the string's
    // own buffer.
    const std::string text = lastText;
    readTags(text.c_str());
}

bool AM_View_PresetTagger::playMouseDown(const vec2& point, std::uint32_t)
{
    findPendingGroup();
    if (!group) return false;
    invalidate();
    const std::vector<std::int64_t> cells = cellTags();
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        if (!holds(cellRect(static_cast<std::int32_t>(i)), point)) continue;
        const std::int64_t tag = cells[i];
        // The first click on a category only selects it and shows its sub-categories; a further
        // click on it changes tags.
        if (twoLevel && static_cast<std::int32_t>(i) != selectedCategory)
        {
            selectedCategory = static_cast<std::int32_t>(i);
            return false;
        }
        if (!isSet(tag))
        {
            if (twoLevel)
            {
                const std::vector<std::int64_t> subs = subCategoryTags();
                bool any = false;
                for (const std::int64_t s : subs)
                    if (isSet(s))
                    {
                        clearTag(s);
                        any = true;
                    }
                // If sub-categories were set, this click only clears them. The category's own tag
                // is set by the next click.
                if (any) return false;
            }
            if (kind() == 1)
            {
                // Opposites come in pairs (2k and 2k + 1): setting one clears the other.
                const std::int64_t partner = tag % 2 != 0 ? tag - 1 : tag + 1;
                // Tag 7 has partner 6 and tag 6 has partner 7. The partner goes first, so the two
                // are not held together.
                if (isSet(partner)) clearTag(partner);
            }
            setTag(tag);
        }
        else
        {
            // Sub-categories still set are cleared along with their category.
            if (twoLevel)
                for (const std::int64_t s : subCategoryTags())
                    if (isSet(s)) clearTag(s);
            clearTag(tag);
        }
        return false;
    }
    // Reached only when no category cell was hit, as the loop above returns on a hit.
    if (twoLevel && selectedCategory >= 0)
    {
        const std::vector<std::int64_t> subs = subCategoryTags();
        for (std::size_t j = 0; j < subs.size(); ++j)
            if (holds(subCellRect(static_cast<std::int32_t>(j)), point)) toggleSubCategory(subs[j]);
    }
    return false;
}

// --- drawing -----------------------------------------------------------------------------

void AM_View_PresetTagger::draw(AM_Context& context)
{
    // May replace group, so it has to run before the check and before any use of the pointer.
    findPendingGroup();
    if (!group || !viewMan) return;
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    const auto colourOr = [this](std::int32_t slot, AM_Colour* fallback) {
        AM_Colour* c = getColour(slot);
        return c ? c : fallback;
    };
    AM_Colour* background = colourOr(kTaggerColourBackground, viewMan->findColour("grey"));
    AM_Colour* border = colourOr(kTaggerColourBorder, viewMan->findColour("black"));
    AM_Colour* text = colourOr(kTaggerColourText, viewMan->findColour("white"));
    // Without selection colours, set cells look like the others. A colour that is still null makes
    // drawCell leave out the part that needs it.
    AM_Colour* backSelect = colourOr(kTaggerColourBackSelect, background);
    AM_Colour* textSelect = colourOr(kTaggerColourTextSelect, text);
    const AM_Tags::Description* tags = description();
    const std::optional<std::int64_t> showcase = hiddenShowcase();
    const auto drawCell = [&](const AM_Rect& r, std::int64_t tag, bool set) {
        if (background && backSelect)
        {
            context.setColour(set ? backSelect : background);
            context.fillRect(r);
        }
        if (border)
        {
            context.setColour(border);
            // Inset by half a pixel so that a centred line one pixel wide stays within the cell: x
            // 10 with width 40 is stroked from 10.5 to 49.5.
            context.strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
        }
        const AM_Tags::Tag* t = tags ? tags->findTag(tag) : nullptr;
        if (AM_Colour* c = set ? textSelect : text; c && t)
        {
            context.setColour(c);
            AM_TextControl::drawAligned(context, t->displayName().c_str(), r, getFontAlignment(), getFontVAlignment(),
                                        getFontSize());
        }
    };
    const std::vector<std::int64_t> cells = cellTags();
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        // The hidden tag keeps its index and leaves a blank cell, so the cells after it do not
        // shift.
        if (showcase && cells[i] == *showcase) continue;
        bool set = isSet(cells[i]);
        // A category also lights up when only one of its sub-categories is set, since the
        // category's own tag is then usually absent from the list.
        if (twoLevel && !set)
            if (const AM_Tags::TagGroup* category = tags ? tags->groupOfTag(cells[i]) : nullptr)
                for (const AM_Tags::Tag& t : category->tags)
                    set = set || isSet(t.id);
        // Drawing also picks the selection: with none made yet, the first highlighted category
        // opens. A category chosen by click is not overridden.
        if (twoLevel && set && selectedCategory < 0) selectedCategory = static_cast<std::int32_t>(i);
        drawCell(cellRect(static_cast<std::int32_t>(i)), cells[i], set);
    }
    if (!twoLevel || selectedCategory < 0 || selectedCategory >= static_cast<std::int32_t>(cells.size())) return;
    const AM_Rect c = cellRect(selectedCategory);
    if (border)
    {
        context.setColour(border);
        // The triangle spans the height of the selected cell's right edge and points to the
        // middle, arrowWidth further on, where the sub-category column begins.
        std::vector<vec2> arrow{{c.x + c.width, c.y}, {c.x + c.width, c.y + c.height},
                                {c.x + c.width + arrowWidth, c.y + c.height * 0.5f}};
        context.fillPath(arrow);
    }
    const std::vector<std::int64_t> subs = subCategoryTags();
    for (std::size_t j = 0; j < subs.size(); ++j)
        if (!showcase || subs[j] != *showcase)
            drawCell(subCellRect(static_cast<std::int32_t>(j)), subs[j], isSet(subs[j]));
}

std::optional<std::int64_t> AM_View_PresetTagger::hiddenShowcase() const
{
    // The showcase tag is the factory's own: it is offered only while factory content is made.
    ModulePresetList* list = presetList();
    const AM_Tags::Description* tags = description();
    // The option is read on each call, so a change takes effect at the next draw.
    if (!tags || (list && list->getOptions()[PresetBrowserPrefs::kFactoryContentCreation].get()))
        return std::nullopt;
    return tags->getShowcaseTagID();
}

std::int32_t AM_View_PresetTagger::describeProperties(AM_View_Property* records)
{
    const std::int32_t n = AM_FontControl::describeProperties(records);
    // Appended after the base class's n records, so the array needs room for two more. They point
    // at the members that cellRect reads, and setTagGroup may raise rows as well.
    records[n] = floatProperty("ArrowWidth", &arrowWidth, 5.0f, 40.0f, 20.0f, 1.0f);
    records[n + 1] = integerProperty("Rows", &rows, nullptr, 5.0f, 20.0f, 10.0f);
    return n + 2;
}

void AM_View_PresetTagger::visibilitySet(bool shown)
{
    // Only a two-level tagger reports to the root control, with 1 for shown and 0 for hidden.
    if (!twoLevel || !viewMan) return;
    if (AM_ViewControl* root = viewMan->getRootControl())
        root->receiveMessage(this, kMsg_TwoLevelVisibility, shown ? 1 : 0, this);
}
