/*
 * Shows preset tags as toggle buttons in collapsible sections of a scrolling pane, and keeps
 * sorted lists of the selected tags and of the categories selected whole. The control tree is
 * built from the tag description, and each button carries its type and id as user data, from which
 * a click finds its handler. Handlers edit the lists, report them to the delegate and set dirty
 * flags for any work that would delete buttons. updateLayout does that work later in a fixed
 * order: whole tree, sub category tags, then button states. Painting lays out stale sections
 * first, so the scroll bar gets the real content height.
 */
#include "AM_View/Controls/presets/AM_View_TagFilter.h"

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
// The values index kFilterColours and the control's colour slots, so they must stay in step with
// that table. Slots without a name here still exist: 24 to 38 are reached by number through
// kFiveStates.
enum FilterColour : std::int32_t
{
    kBackground = 0,
    kHeaderBackground = 2,
    kHeaderText = 3,
    kHeaderLine = 5,
    kSeparatorLine = 6,
    kTagBackOff = 7,
    kTagFrameOff = 8,
    kTagTextOff = 9,
    kTagBackOn = 10,
    kTagFrameOn = 11,
    kTagTextOn = 12,
    kTagBackDelete = 13,
    kTagFrameDelete = 14,
    kTagTextDelete = 15,
    kScrollBackground = 16,
    kScrollFrame = 17,
    kScrollHandle = 18,
    kTagBackOffAlt = 19,
    kCategoryBackOffVS = 20,
    kCategoryFrameVS = 21,
    kColourCount = 39,
};
// Position is meaning: the entry at index n names colour slot n. The unused entries at 22 and 23
// hold the places that keep the category colours starting at 24; removing them would shift each
// later slot.
const AM_Name32 kFilterColours[kColourCount] = {
    AM_Name32("Background"),
    AM_Name32("Frame"),
    AM_Name32("Header Background"),
    AM_Name32("Header Text"),
    AM_Name32("Header Frame"),
    AM_Name32("Header Line"),
    AM_Name32("Tag Separator Line"),
    AM_Name32("Tag Background Off"),
    AM_Name32("Tag Frame Off"),
    AM_Name32("Tag Text Off"),
    AM_Name32("Tag Background On"),
    AM_Name32("Tag Frame On"),
    AM_Name32("Tag Text On"),
    AM_Name32("Tag Background Delete"),
    AM_Name32("Tag Frame Delete"),
    AM_Name32("Tag Text Delete"),
    AM_Name32("Scrollbar Background"),
    AM_Name32("Scrollbar Frame"),
    AM_Name32("Scrollbar Handle"),
    AM_Name32("Tag Background Off alt"),
    AM_Name32("Category Background Off VS"),
    AM_Name32("Category Frame VS"),
    AM_Name32("unused"),
    AM_Name32("unused"),
    AM_Name32("Cat. Inactive Bkg"),
    AM_Name32("Cat. Inactive Frame"),
    AM_Name32("Cat. Inactive Text"),
    AM_Name32("Cat. Inactive Any Bkg"),
    AM_Name32("Cat. Inactive Any Frame"),
    AM_Name32("Cat. Inactive Any Text"),
    AM_Name32("Cat. Inactive Tags Bkg"),
    AM_Name32("Cat. Inactive Tags Frame"),
    AM_Name32("Cat. Inactive Tags Text"),
    AM_Name32("Cat. Active Any Bkg"),
    AM_Name32("Cat. Active Any Frame"),
    AM_Name32("Cat. Active Any Text"),
    AM_Name32("Cat. Active Tags Bkg"),
    AM_Name32("Cat. Active Tags Frame"),
    AM_Name32("Cat. Active Tags Text"),
};
// These values index kFilterGraphics, so a new graphic needs its name at the same position there,
// ahead of kGraphicCount.
enum FilterGraphic : std::int32_t
{
    kGraphicBackground,
    kGraphicTagOff,
    kGraphicTagOn,
    kGraphicDelete,
    kGraphicTriangleOpen,
    kGraphicTriangleClosed,
    kGraphicCount
};
const AM_Name32 kFilterGraphics[kGraphicCount] = {
    AM_Name32("Background"), AM_Name32("Tag Background Off"), AM_Name32("Tag Background On"),
    AM_Name32("Tag Delete"), AM_Name32("Triangle Open"),      AM_Name32("Triangle Closed")};

// The colour slots (background, frame, text) of each look, with the slot that stands in
// for one the skin leaves empty.
struct StateColours
{
    // Both arrays run in the order background, frame, text; configureButton copies entry k to the
    // state's colour k.
    std::int32_t slot[3];
    std::int32_t fallback[3];
};
// Indexed by the result of categoryState. Each row takes the next three slots from 24 on, so state
// 3 uses 24 + 3 * 3 = 33, 34 and 35. If the skin leaves slot 34 empty, the frame colour comes from
// kCategoryFrameVS instead.
constexpr StateColours kFiveStates[5] = {
    {{24, 25, 26}, {kTagBackOff, kTagFrameOff, kTagTextOff}},
    {{27, 28, 29}, {kTagBackOn, kTagFrameOff, kTagTextOn}},
    {{30, 31, 32}, {kTagBackOff, kTagFrameOff, kTagTextOn}},
    {{33, 34, 35}, {kTagBackOn, kCategoryFrameVS, kTagTextOn}},
    {{36, 37, 38}, {kCategoryBackOffVS, kCategoryFrameVS, kTagTextOn}},
};
// Index 0 is the look of an unselected tag, 1 that of a selected one. Slot and fallback are the
// same here, so an empty slot leaves that colour null.
constexpr StateColours kTwoStates[2] = {
    {{kTagBackOff, kTagFrameOff, kTagTextOff}, {kTagBackOff, kTagFrameOff, kTagTextOff}},
    {{kTagBackOn, kTagFrameOn, kTagTextOn}, {kTagBackOn, kTagFrameOn, kTagTextOn}},
};

// Keeps the list ascending and free of duplicates: inserting 5 into 3, 5, 9 changes nothing,
// inserting 7 gives 3, 5, 7, 9. The vector must already be sorted, since the place is found by
// binary search.
void insertSorted(std::vector<std::int64_t>& v, std::int64_t id)
{
    const auto at = std::lower_bound(v.begin(), v.end(), id);
    if (at == v.end() || *at != id) v.insert(at, id);
}

// Returns whether the id was there, which lets callers report a change or reset a partner button
// only if something was really removed.
bool eraseSorted(std::vector<std::int64_t>& v, std::int64_t id)
{
    const auto at = std::lower_bound(v.begin(), v.end(), id);
    if (at == v.end() || *at != id) return false;
    v.erase(at);
    return true;
}

bool holdsSorted(const std::vector<std::int64_t>& v, std::int64_t id)
{
    return std::binary_search(v.begin(), v.end(), id);
}

// The pointer belongs to the description, so callers look it up again when they need it. A null
// description and an unknown id both give null.
const AM_Tags::TagGroup* filterGroupById(const AM_Tags::Description* tags, std::int64_t id)
{
    if (!tags) return nullptr;
    for (const auto& g : tags->groups)
        if (g->id == id) return g.get();
    return nullptr;
}

// The type asked for should be the one the value was stored with: "Type" is stored as a 32-bit
// integer, the ids as 64-bit ones. An absent key gives an empty optional, which callers use to
// skip buttons of another kind.
template <typename T>
std::optional<T> buttonValue(const AM_StateButton::Control& button, const char* key)
{
    if (const T* value = button.userData<T>(key)) return *value;
    return std::nullopt;
}

// A button without "Type" data gives -1.
std::int32_t typeOf(const AM_StateButton::Control& button)
{
    return buttonValue<std::int32_t>(button, "Type").value_or(-1);
}

// Changes the letters a to z and leaves other bytes alone, so the bytes of a multi-byte UTF-8
// character pass through intact.
std::string upperCase(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// Takes a control out of the tree and frees it with its subtree.
void deleteControl(AM_ViewMan* viewMan, AM_ViewControl* control)
{
    // Unlinking comes first, so the tree no longer leads to the control when it is freed. The view
    // manager is told to forget it while the pointer still refers to a live object.
    control->unlink();
    control->setDisposing(true, false);
    if (viewMan) viewMan->forgetControl(control);
    delete control;
}
} // namespace

AM_View_TagFilter::AM_View_TagFilter(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The slots are declared before the loop below fills them by index.
    declareResources(0, 0, nullptr, 0, nullptr, kColourCount, kFilterColours, kGraphicCount, kFilterGraphics,
                     false);
    setDefaultName(getObjectId());
    if (viewMan)
    {
        for (std::int32_t i = 0; i < kColourCount; ++i)
        {
            // The skin's defaults are found by name: slot 12, "Tag Text On", looks for "defaultTag
            // Text On". A colour that isn't found leaves its slot as it is, and configureButton
            // may then use a fallback.
            const std::string defaultName = std::string("default") + kFilterColours[i].c_str();
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) setColour(c, i);
        }
        // Pairs with removeListener in the destructor; without that call the view manager would
        // keep a pointer to a destroyed object.
        viewMan->addListener(this);
    }
    bar.orientation = 0;
    bar.visibilityMode = 1;
    bar.roundedHandle = 1;
    bar.showDuration = 300;
    bar.step = scrollBarWidth;
    layoutContentRect();
}

AM_View_TagFilter::~AM_View_TagFilter()
{
    if (viewMan) viewMan->removeListener(this);
}

// The tag layout records come first and the resize records follow directly after them, so the
// array must have room for both. The returned count is the sum of the two.
std::int32_t AM_View_TagFilter::describeProperties(AM_View_Property* records)
{
    describeTagLayout(records);
    return kTagLayoutProperties + addResizeProperties(records + kTagLayoutProperties);
}

// Resolved anew on each call instead of being cached. Without a view manager or an interface the
// result is null, and callers have to allow for that.
ModulePresetList* AM_View_TagFilter::presetList() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList("Presets") : nullptr;
}

// Null until a preset list, its first database and that database's implementation all exist.
// rebuild relies on this to tell that it has to wait. The object pointed to belongs to the
// database.
const AM_Tags::Description* AM_View_TagFilter::description() const
{
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    return db && db->impl ? &db->impl->tagsDescription() : nullptr;
}

// --- selection -----------------------------------------------------------------------

void AM_View_TagFilter::setSelection(const std::vector<std::int64_t>& tags,
                                     const std::vector<std::int64_t>& groups)
{
    // The address checks let a caller pass the filter's own lists. Sorting is required, because
    // every later look-up, insertion and removal uses binary search. The delegate isn't told of a
    // selection set this way; tell is called from the click handlers.
    if (&tags != &selectedTags) selectedTags = tags;
    if (&groups != &selectedCategories) selectedCategories = groups;
    std::sort(selectedTags.begin(), selectedTags.end());
    std::sort(selectedCategories.begin(), selectedCategories.end());
    updateButtons();
    relayout();
}

void AM_View_TagFilter::tell()
{
    if (delegate) delegate->selectionChanged(selectedTags, selectedCategories);
    invalidate();
}

// Tells whether at least one selected tag belongs to the group. An unknown group, or a description
// that isn't there yet, counts as having none.
bool AM_View_TagFilter::anySelectedIn(std::int64_t group) const
{
    const AM_Tags::TagGroup* g = filterGroupById(description(), group);
    return g &&
           std::any_of(selectedTags.begin(), selectedTags.end(), [&](std::int64_t t) { return g->holds(t); });
}

// Collects the flows whose buttons are plain on/off tags: those of the tag sections and, when
// categories are shown flat, the category flow too. The grouped category flows are left out
// because their buttons are updated separately.
std::vector<AM_Layout::LineFlow*> AM_View_TagFilter::plainTagFlows() const
{
    std::vector<AM_Layout::LineFlow*> flows = tagFlows;
    if (flatCategoriesFlow) flows.push_back(flatCategoriesFlow);
    return flows;
}

// Flips one plain tag and reports the new selection. The button is optional: the selection changes
// even when no flow holds a button for the tag. Button states are set directly here, so no dirty
// flag is needed.
void AM_View_TagFilter::toggleTag(std::int64_t t)
{
    AM_StateButton::Control* button = nullptr;
    for (AM_Layout::LineFlow* flow : plainTagFlows())
        for (AM_ViewControl* c = flow->firstChildControl(); c && !button; c = c->nextControl())
            if (auto* b = dynamic_cast<AM_StateButton::Control*>(c);
                b && buttonValue<std::int64_t>(*b, "TagID") == t)
                button = b;
    if (eraseSorted(selectedTags, t))
    {
        if (button) button->setCurrentState(0);
        tell();
        return;
    }
    insertSorted(selectedTags, t);
    if (button) button->setCurrentState(1);
    // In a pairs group a tag and its partner exclude each other.
    std::optional<std::int64_t> partner =
        button ? buttonValue<std::int64_t>(*button, "PairTagID") : std::nullopt;
    if (!button)
    {
        const AM_Tags::Description* tags = description();
        const AM_Tags::TagGroup* g = tags ? tags->groupOfTag(t) : nullptr;
        // Partners are an even id and the odd id after it: 7 gives 6, and 6 gives 7. This repeats
        // the rule buildTagSection stores as "PairTagID", for a tag that has no button.
        if (g && g->mode == 1) partner = t % 2 != 0 ? t - 1 : t + 1;
    }
    // The partner leaves the selection even without a button, because eraseSorted is evaluated
    // before the button is tested.
    if (partner && eraseSorted(selectedTags, *partner) && button)
    {
        // The partner's button is taken to be the direct neighbour, the lower id coming first.
        // That holds as long as buildTagSection adds buttons in tag order with partners side by
        // side.
        AM_ViewControl* other =
            *partner < t ? dynamic_cast<AM_ViewControl*>(button->getPrevious()) : button->nextControl();
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(other)) b->setCurrentState(0);
    }
    tell();
}

// A click on the current category closes it, and one on another category makes that the current
// one. Selected tags are left alone in both cases. Closing reports a change only if the category
// was selected whole, since otherwise neither list has changed.
void AM_View_TagFilter::clickCategory(std::int64_t g, std::uint32_t mods)
{
    if (currentCategory && *currentCategory == g)
    {
        currentCategory.reset();
        if (eraseSorted(selectedCategories, g)) tell();
    }
    else
    {
        currentCategory = g;
        // Without Alt the new category replaces those selected whole; with Alt as the sole
        // modifier it is added to them. The comparison is exact, so Alt together with another
        // modifier replaces as well.
        if (mods != kAlt) selectedCategories.clear();
        // A category counts as selected whole while none of its tags is selected. If one is, the
        // tag already narrows the filter and the group's id stays out of the list.
        if (!anySelectedIn(g)) insertSorted(selectedCategories, g);
        tell();
    }
    // The handler runs from one of the buttons, so the sub category flow is rebuilt later by
    // updateLayout and not here.
    subCategoriesDirty = true;
    buttonsDirty = true;
    invalidate();
}

// Keeps a category and its tags from being selected together: choosing a tag drops the whole
// category. Taking away the last chosen tag of the current category selects it whole again, so the
// open category goes on filtering.
void AM_View_TagFilter::toggleCategoryTag(std::int64_t t)
{
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* g = tags ? tags->groupOfTag(t) : nullptr;
    if (!holdsSorted(selectedTags, t))
    {
        insertSorted(selectedTags, t);
        if (g) eraseSorted(selectedCategories, g->id);
    }
    else
    {
        eraseSorted(selectedTags, t);
        if (g && currentCategory == g->id && !anySelectedIn(g->id)) insertSorted(selectedCategories, g->id);
    }
    tell();
    buttonsDirty = true;
    relayout();
}

// Same rule as in toggleCategoryTag when a tag goes: if it was the last one of the current
// category, the category becomes selected whole. The "X" button that was clicked is still alive
// here and is deleted when updateLayout handles buttonsDirty.
void AM_View_TagFilter::removeSelectedTag(std::int64_t t)
{
    eraseSorted(selectedTags, t);
    const AM_Tags::Description* tags = description();
    if (const AM_Tags::TagGroup* g = tags ? tags->groupOfTag(t) : nullptr)
        if (currentCategory == g->id && !anySelectedIn(g->id)) insertSorted(selectedCategories, g->id);
    tell();
    buttonsDirty = true;
}

// Adds 1 for selected whole, 2 for having selected tags and 4 for being current, then maps the sum
// to one of the five looks. A current category selected whole gives 5 and state 3; a current one
// with selected tags gives 6 and state 4.
std::int32_t AM_View_TagFilter::categoryState(std::int64_t g) const
{
    const std::int32_t i = (holdsSorted(selectedCategories, g) ? 1 : 0) + (anySelectedIn(g) ? 2 : 0) +
                           (currentCategory == g ? 4 : 0);
    // Selected whole, with selected tags and current (7) would pass the last state: it
    // shows as current with tags.
    return i < 4 ? i : std::min(i - 2, 4);
}

std::vector<std::int64_t> AM_View_TagFilter::selectedCategoryTags() const
{
    std::vector<std::int64_t> out;
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* categories = tags ? tags->findGroupByName("Categories") : nullptr;
    if (!categories) return out;
    const std::vector<const AM_Tags::TagGroup*> subs = tags->getSubGroups(*categories);
    if (subs.empty()) return out;
    // One id range stands for all the sub groups, which relies on getSubGroups listing them in
    // ascending id order with no foreign tags between them. If the first starts at 100 and the
    // last ends at 180, a selected 150 is kept and a selected 200 is not.
    const std::int64_t low = subs.front()->firstTagID, high = subs.back()->lastTagID;
    for (std::int64_t t : selectedTags)
        if (t >= low && t <= high) out.push_back(t);
    return out;
}

// --- the buttons' states ---------------------------------------------------------------

void AM_View_TagFilter::updateButtons()
{
    // Brings every button into line with the lists, and rebuilds the row of selected category tags
    // through updateSubCategoryStates. Because buttons can be deleted on the way, the click
    // handlers set buttonsDirty instead of calling this.
    for (AM_Layout::LineFlow* flow : plainTagFlows())
        for (AM_ViewControl* c = flow->firstChildControl(); c; c = c->nextControl())
            if (auto* b = dynamic_cast<AM_StateButton::Control*>(c))
                if (const auto id = buttonValue<std::int64_t>(*b, "TagID"))
                    b->setCurrentState(holdsSorted(selectedTags, *id) ? 1 : 0);
    updateCategoryStates();
    updateSubCategoryStates();
    buttonsDirty = false;
}

void AM_View_TagFilter::updateCategoryStates()
{
    if (!categoriesFlow) return;
    for (AM_ViewControl* c = categoriesFlow->firstChildControl(); c; c = c->nextControl())
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(c))
            if (const auto g = buttonValue<std::int64_t>(*b, "SubGroupID"))
                b->setCurrentState(categoryState(*g));
}

void AM_View_TagFilter::updateSubCategoryStates()
{
    // A hidden flow is skipped, but the selected tags are rebuilt regardless, as they can belong
    // to categories other than the open one.
    if (subCategoriesFlow && subCategoriesFlow->shown)
        for (AM_ViewControl* c = subCategoriesFlow->firstChildControl(); c; c = c->nextControl())
            if (auto* b = dynamic_cast<AM_StateButton::Control*>(c); b && typeOf(*b) == kCategoryTag)
                if (const auto id = buttonValue<std::int64_t>(*b, "TagID"))
                    b->setCurrentState(holdsSorted(selectedTags, *id) ? 1 : 0);
    rebuildSelectedTags();
    invalidate();
}

std::optional<std::int64_t> AM_View_TagFilter::leftOutShowcase() const
{
    ModulePresetList* list = presetList();
    const AM_Tags::Description* tags = description();
    // The showcase tag is the factory's own: it is a filter only while factory content is made,
    // as in the inspector and the tagger, whether or not its folder is hidden.
    if (!tags || (list && list->getOptions()[PresetBrowserPrefs::kFactoryContentCreation].get()))
        return std::nullopt;
    // When this is empty, the callers' test of a tag id against it is true for every id, so no tag
    // is left out.
    return tags->getShowcaseTagID();
}

void AM_View_TagFilter::clearFlow(AM_Layout::LineFlow* flow)
{
    if (!flow) return;
    // deleteControl unlinks the child, so the next one becomes the first and the loop ends when
    // the flow is empty.
    while (AM_ViewControl* child = flow->firstChildControl())
        deleteControl(viewMan, child);
}

// Fills the second row with the tags of the current category. The new buttons aren't given their
// on/off state here; updateLayout sets buttonsDirty after this call so that updateButtons does it.
void AM_View_TagFilter::rebuildSubCategories()
{
    updateCategoryStates();
    // Cleared before the early return, so a filter without this flow doesn't come back here on
    // every updateLayout.
    subCategoriesDirty = false;
    if (!subCategoriesFlow) return;
    clearFlow(subCategoriesFlow);
    const AM_Tags::TagGroup* group =
        currentCategory ? filterGroupById(description(), *currentCategory) : nullptr;
    // An id that the description doesn't know hides the row just as having no current category
    // does.
    subCategoriesFlow->shown = group != nullptr;
    if (subCategoriesSeparator)
        subCategoriesSeparator->setVisibleInLayers(group != nullptr, 0xFFFFFFFFu, false);
    if (!group) return;
    const std::optional<std::int64_t> showcase = leftOutShowcase();
    for (const AM_Tags::Tag& t : group->tags)
        if (t.id != 0 && t.id != showcase)
            subCategoriesFlow->addChildControl(makeTagButton(t.id, t.name, kCategoryTag), 0xFFFFFFFFu, false);
}

// Deletes and remakes the row that lists each selected category tag with its remove button. The
// work falls into three parts: remember which item had the key focus, rebuild the buttons, then
// give the focus to the matching new button.
void AM_View_TagFilter::rebuildSelectedTags()
{
    if (!selectedCategoryTagsFlow) return;
    // The key focus follows the item it was on, wherever the rebuild puts it.
    AM_ViewControl* focused = viewMan ? viewMan->getInputState().activeControl : nullptr;
    std::optional<std::int32_t> focusType;
    std::optional<std::int64_t> focusId;
    bool focusInside = false;
    // Walks up the parents, so the focus is taken over only if it lies somewhere inside this
    // filter.
    for (AM_ViewControl* c = focused; c; c = c->parentControl())
        if (c == this) focusInside = true;
    if (focusInside)
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(focused))
        {
            focusType = typeOf(*b);
            focusId = buttonValue<std::int64_t>(*b, focusType == kCategory ? "SubGroupID" : "TagID");
        }
    // The focused button is about to be deleted by clearFlow, so the focus is released first.
    // Focus on other kinds of button is left alone, as those survive this rebuild.
    if (focusInside && viewMan && (focusType == kSelectedTag || focusType == kRemove))
        viewMan->setActiveControl(nullptr, 0);

    clearFlow(selectedCategoryTagsFlow);
    const std::vector<std::int64_t> chosen = selectedCategoryTags();
    // The flow stays while categories are selected, even with none of their tags.
    const bool wanted = selectedFlowWanted();
    selectedCategoryTagsFlow->shown = wanted;
    if (selectedTagsSeparator) selectedTagsSeparator->setVisibleInLayers(wanted, 0xFFFFFFFFu, false);
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* categories = tags ? tags->findGroupByName("Categories") : nullptr;
    // The outer loop runs over the sub groups, so the tags appear grouped by category, and by
    // ascending id within each.
    if (!chosen.empty() && categories)
        for (const AM_Tags::TagGroup* sub : tags->getSubGroups(*categories))
            for (std::int64_t t : chosen)
                if (sub->holds(t))
                {
                    const AM_Tags::Tag* tag = tags->findTag(t);
                    const std::string name = tag ? tag->name : std::string();
                    // A tag that has the same name as its sub group is shown by its plain name,
                    // the others by their qualified one.
                    const std::string text =
                        sub->name != name ? tags->getTagName(t, AM_Tags::kQualified) : name;
                    AM_StateButton::Control* shown = makeTagButton(t, text, kSelectedTag);
                    shown->setCurrentState(1);
                    selectedCategoryTagsFlow->addChildControl(shown, 0xFFFFFFFFu, false);
                    selectedCategoryTagsFlow->addChildControl(makeRemoveButton(t), 0xFFFFFFFFu, false);
                }
    if (!focusType || !viewMan || (focusType != kSelectedTag && focusType != kRemove)) return;
    // A tag's button and its remove button carry the same "TagID", so the type has to match as
    // well.
    for (AM_ViewControl* c = selectedCategoryTagsFlow->firstChildControl(); c; c = c->nextControl())
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(c))
            if (typeOf(*b) == *focusType && buttonValue<std::int64_t>(*b, "TagID") == focusId)
            {
                viewMan->setActiveControl(b, 0);
                return;
            }
    // The removed tag's "X" is gone: the focus goes to the first category.
    if (*focusType == kRemove && categoriesFlow && categoriesFlow->firstChildControl())
        viewMan->setActiveControl(categoriesFlow->firstChildControl(), 0);
}

// Shared by rebuildSelectedTags and updateFlowVisibility, so both decide alike whether the row is
// shown.
bool AM_View_TagFilter::selectedFlowWanted() const
{
    return !selectedCategories.empty() || !selectedCategoryTags().empty();
}

// Sets what is shown from the current state without creating or deleting buttons. That makes it
// suitable for the header's callback and for a layer change, where the contents are still valid.
void AM_View_TagFilter::updateFlowVisibility()
{
    const bool sub = currentCategory.has_value();
    const bool selected = selectedFlowWanted();
    if (subCategoriesFlow) subCategoriesFlow->shown = sub;
    if (selectedCategoryTagsFlow) selectedCategoryTagsFlow->shown = selected;
    if (subCategoriesSeparator) subCategoriesSeparator->setVisibleInLayers(sub, 0xFFFFFFFFu, false);
    if (selectedTagsSeparator) selectedTagsSeparator->setVisibleInLayers(selected, 0xFFFFFFFFu, false);
}

// --- colours and the edit menu ---------------------------------------------------------

void AM_View_TagFilter::setColour(AM_Colour* colour, std::int32_t index)
{
    AM_ViewControl::setColour(colour, index);
    // Before the first rebuild there are no sections to recolour; the constructor's calls just
    // fill the slots, and the buttons read them when they are made.
    if (contentStack) applyColours();
}

// Hands the filter's colours down to controls that already exist, since headers, spacers and
// button states hold their own colour pointers.
void AM_View_TagFilter::applyColours()
{
    forEachOfType<AM_ViewControl>(
        contentStack,
        [this](AM_ViewControl* c)
        {
            if (auto* header = dynamic_cast<AM_View_Header*>(c))
            {
                header->setColour(getColour(kHeaderBackground), AM_View_Header::kColourBackground);
                header->setColour(getColour(kHeaderText), AM_View_Header::kColourText);
                header->setColour(getColour(kHeaderLine), AM_View_Header::kColourLine);
            }
            else if (auto* spacer = dynamic_cast<AM_Layout::Spacer*>(c))
                spacer->setColour(getColour(kSeparatorLine), 1);
            else if (auto* b = dynamic_cast<AM_StateButton::Control*>(c))
            {
                // Remove buttons return early, because configureButton would give them the look of
                // a tag.
                const std::int32_t type = typeOf(*b);
                if (type == kRemove)
                {
                    AM_StateButton::State* state = b->getState(0);
                    state->colours[AM_StateButton::State::kBackground] = getColour(kTagBackDelete);
                    state->colours[AM_StateButton::State::kBorder] = getColour(kTagFrameDelete);
                    state->colours[AM_StateButton::State::kText] = getColour(kTagTextDelete);
                    return;
                }
                // The present number of states tells which look the button was built with, and
                // selected tags again go without a key delegate, as in makeTagButton.
                configureButton(*b, b->getNumStates() == 5, type != kSelectedTag);
                const auto id = buttonValue<std::int64_t>(*b, "TagID");
                // configureButton has just written the normal off colour, so the alternate
                // background of the odd tag in a pair must be set again afterwards.
                if (buttonValue<std::int64_t>(*b, "PairTagID") && id && *id % 2 != 0)
                    if (AM_Colour* alt = getColour(kTagBackOffAlt))
                        b->getState(0)->colours[AM_StateButton::State::kBackground] = alt;
            }
        });
    invalidate();
}

// At top level this starts the menu, adds the entries and runs it. Called for a nested menu, it
// just adds entries to the one already started and returns true.
bool AM_View_TagFilter::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    return topLevel ? vm.runMenu(0) : true;
}

bool AM_View_TagFilter::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                           const AM_MenuEntry& entry)
{
    if (kind == kEditMenuKind && entryNumber != 0 && entry.id == kCmdClientPane)
    {
        // A pane offered as the filter's client pane: nothing is kept, the choice is logged.
        AM_STD::logPrintf("adding clientPane to %s\n", getName());
        AM_STD::logPrintf("done adding clientPane to %s\n", getName());
        invalidate();
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// --- building ------------------------------------------------------------------------

void AM_View_TagFilter::layoutContentRect()
{
    // The bar's strip is taken off the right side. A pane 200 wide with a 12 wide bar leaves 188
    // for the content, and a pane narrower than the bar gives 0 instead of a negative width.
    contentRect = {bounds.x, bounds.y, std::max(0.0f, bounds.width - scrollBarWidth), bounds.height};
}

// Needs a current contentRect and a laid out contentStack, as the bar takes its view and length
// from them. Call it after either has changed.
void AM_View_TagFilter::layoutScrollBar()
{
    bar.barRect = {bounds.x + bounds.width - scrollBarWidth, bounds.y, scrollBarWidth, bounds.height};
    // The track is inset by 2.5 on each side: a 12 wide bar gets a 7 wide track.
    bar.trackRect = {bar.barRect.x + 2.5f, bar.barRect.y + 2.5f, std::max(0.0f, scrollBarWidth - 5.0f),
                     std::max(0.0f, bounds.height - 5.0f)};
    bar.viewRect = contentRect;
    bar.step = scrollBarWidth;
    bar.contentLength = contentStack ? contentStack->getBounds().height : 0.0f;
    // The old position is applied again once the view and length are up to date, and before the
    // handle and the content are placed from it.
    bar.setPosition(bar.position);
    bar.updateHandle();
    placeContent();
}

// A change of height alone needs no new line breaks, so the sections are laid out anew only when
// the width differs. The scroll bar is updated in both cases.
void AM_View_TagFilter::boundsChanged()
{
    const float widthBefore = contentRect.width;
    layoutContentRect();
    if (contentStack && contentRect.width != widthBefore)
    {
        // The sections take the new width; their flows break their lines anew.
        contentStack->setLayoutSize(contentRect.width, contentStack->getBounds().height);
        relayout();
    }
    layoutScrollBar();
}

void AM_View_TagFilter::placeContent()
{
    if (!contentStack) return;
    const AM_Rect& b = contentStack->getBounds();
    // The position is rounded down so that the content moves in whole units. With the pane's top
    // at 40 and a position of 12.7, the stack goes to 40 - 12 = 28. Only the difference from its
    // present place is passed to moveBy.
    const float wanted = contentRect.y - std::floor(bar.position);
    if (b.y != wanted || b.x != contentRect.x)
        contentStack->moveBy(contentRect.x - b.x, wanted - b.y, false, false);
    invalidate();
}

// Marks the layouts as stale and asks for a repaint; the measuring itself is left to draw, which
// runs it when the stack needs it. Several calls before one paint therefore cost one layout.
void AM_View_TagFilter::relayout()
{
    if (!contentStack) return;
    AM_Layout::Base::invalidateAll(contentStack);
    invalidate();
}

AM_View_Header* AM_View_TagFilter::makeHeader(const AM_Tags::TagGroup& group)
{
    auto* header =
        new AM_View_Header(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    header->setFlags(0);
    // The name stays the group's own, because headerOf searches by it; the text shown is upper
    // case and prefers the display name.
    header->setName(group.name.c_str());
    header->setText(upperCase(group.displayName.empty() ? group.name : group.displayName));
    styleHeader(*header, getColour(kHeaderBackground), getColour(kHeaderText), getColour(kHeaderLine),
                getGraphic(kGraphicTriangleOpen), getGraphic(kGraphicTriangleClosed));
    header->setCollapseCallback(
        [this](AM_View_Header&)
        {
            relayout();
            updateFlowVisibility();
        });
    // With the key focus: Return folds or opens the section, '+' opens and '-' folds it.
    header->setKeyHandler(
        [](AM_View_Header& h, std::int32_t key, std::int32_t)
        {
            if (key == AM_KeyCode::Return) h.setCollapsed(!h.isCollapsed());
            if (key == '+') h.setCollapsed(false);
            if (key == '-') h.setCollapsed(true);
        });
    return header;
}

AM_Layout::LineFlow* AM_View_TagFilter::makeLineFlow(std::int32_t mode, const std::string& name)
{
    auto* flow = new AM_Layout::LineFlow(viewMan, {bounds.x, bounds.y, contentRect.width, 0.0f});
    flow->setFlags(0);
    // buttonsOf finds a flow by this suffix, so the two have to change together.
    flow->setName((name + "-LineFlow").c_str());
    flow->lineFlowMode = mode == 1 ? AM_Layout::LineFlow::kModePairs : AM_Layout::LineFlow::kModeNone;
    flow->itemSpacing = itemSpacing;
    flow->alignLine = tagSeparatorLineAlign;
    flow->lineHeight = layoutLineHeight;
    flow->setResizeTypeH(AM_Layout::ResizePolicy::kFlexible);
    // A flow draws nothing of its own under the buttons.
    for (std::int32_t i = 0; i < 2; ++i)
        flow->setColour(nullptr, i);
    return flow;
}

AM_Layout::Spacer* AM_View_TagFilter::makeSeparator()
{
    auto* spacer = new AM_Layout::Spacer(viewMan, {bounds.x, bounds.y, contentRect.width, layoutLineHeight});
    spacer->setFlags(0);
    spacer->setColour(getColour(kSeparatorLine), 1);
    spacer->lineSize = separatorLineSize;
    spacer->lineAlign = separatorLineAlign;
    spacer->setResizeTypeH(AM_Layout::ResizePolicy::kFlexible);
    return spacer;
}

// The height starts at 0 and follows the contents, so a section shrinks when its rows are hidden.
AM_Layout::Stack* AM_View_TagFilter::makeSectionStack()
{
    auto* stack = new AM_Layout::Stack(viewMan, {contentRect.x, contentRect.y, contentRect.width, 0.0f});
    stack->setFlags(0);
    stack->fitToContent = true;
    stack->setResizeTypeH(AM_Layout::ResizePolicy::kFlexible);
    for (std::int32_t i = 0; i < 2; ++i)
        stack->setColour(nullptr, i);
    return stack;
}

// Gives a button its states, colours, delegates and size. "TagID" has to be set beforehand, since
// the favourite icon depends on it. It may be called again on the same button, as applyColours
// does.
void AM_View_TagFilter::configureButton(AM_StateButton::Control& button, bool fiveStates, bool keyDelegate)
{
    button.setFlags(0);
    button.setNumStates(fiveStates ? 5 : 2);
    const StateColours* looks = fiveStates ? kFiveStates : kTwoStates;
    for (std::int32_t s = 0; s < button.getNumStates(); ++s)
    {
        AM_StateButton::State* state = button.getState(s);
        for (std::int32_t k = 0; k < 3; ++k)
        {
            AM_Colour* c = getColour(looks[s].slot[k]);
            state->colours[static_cast<std::size_t>(k)] = c ? c : getColour(looks[s].fallback[k]);
        }
    }
    button.setMouseDelegate(this);
    if (keyDelegate) button.setKeyDelegate(this);
    button.setTextMargins(textMarginH, textMarginV);
    button.setFontVOffset(tagFontVOffset);
    button.setFontSize(tagFontSize);
    // Ids below 10000 are tried as favourite marks; if no icon is found for one, the button keeps
    // its text look. States 0 and 1 get the icon, which are the two a tag button is switched
    // between.
    if (const auto id = buttonValue<std::int64_t>(button, "TagID"); id && *id < 10000)
    {
        // A favourite mark shows its icon.
        ModulePresetList* list = presetList();
        if (AM_Graphic* icon = PresetFavouriteFolder::favouriteIconGraphic(static_cast<std::int32_t>(*id),
                                                                           list ? list->viewMan() : nullptr))
        {
            button.setIconMode(1);
            for (std::int32_t s = 0; s < 2; ++s)
                button.getState(s)->graphics[0] = icon;
        }
    }
    button.setLayoutSize(button.getBounds().width, itemHeight);
    // A local context stands in when there is no view manager or it has no context yet, so the
    // width can be measured before the first paint.
    AM_Context local;
    AM_Context* context = viewMan && viewMan->getContext() ? viewMan->getContext() : &local;
    button.getPreferredWidth(*context);
}

// The user data is set before configureButton, which reads it. A selected tag's button gets no key
// delegate, because clicking it does nothing; its remove button does the work.
AM_StateButton::Control* AM_View_TagFilter::makeTagButton(std::int64_t id, const std::string& text,
                                                          ItemType type)
{
    auto* button = new AM_StateButton::Control(viewMan, {0, 0, 0, 0});
    button->setUserData("Type", static_cast<std::int32_t>(type));
    button->setUserData("TagID", id);
    button->setText(text);
    configureButton(*button, false, type != kSelectedTag);
    return button;
}

AM_StateButton::Control* AM_View_TagFilter::makeRemoveButton(std::int64_t id)
{
    // Square, with both sides equal to the item height. It is set up without configureButton, so
    // its colours come from the delete slots.
    auto* button = new AM_StateButton::Control(viewMan, {0, 0, itemHeight, itemHeight});
    button->setFlags(0);
    button->setUserData("Type", static_cast<std::int32_t>(kRemove));
    button->setUserData("TagID", id);
    AM_StateButton::State* state = button->getState(0);
    state->graphics[0] = getGraphic(kGraphicDelete);
    state->colours[AM_StateButton::State::kBackground] = getColour(kTagBackDelete);
    state->colours[AM_StateButton::State::kBorder] = getColour(kTagFrameDelete);
    state->colours[AM_StateButton::State::kText] = getColour(kTagTextDelete);
    // If the skin has no delete graphic, the letter keeps the button recognisable.
    if (!state->graphics[0]) button->setText("X");
    button->setMouseDelegate(this);
    button->setKeyDelegate(this);
    button->setFontSize(tagFontSize);
    button->setFontVOffset(tagFontVOffset);
    return button;
}

// Builds the section in which categories open to show their tags. It uses the description without
// a check, so the caller must have made sure there is one, as rebuild does.
void AM_View_TagFilter::buildGroupedCategories(const AM_Tags::TagGroup& categories)
{
    AM_View_Header* header = makeHeader(categories);
    AM_Layout::Stack* stack = makeSectionStack();
    header->addChildControl(stack, 0xFFFFFFFFu, false);
    categoriesFlow = makeLineFlow(categories.mode, "Categories");
    subCategoriesSeparator = makeSeparator();
    subCategoriesFlow = makeLineFlow(0, "SubCategories");
    selectedTagsSeparator = makeSeparator();
    // Pairs mode suits this row because rebuildSelectedTags adds each tag and its remove button
    // one after the other.
    selectedCategoryTagsFlow = makeLineFlow(1, "SelectedCategoryTags");
    for (AM_ViewControl* part :
         std::initializer_list<AM_ViewControl*>{categoriesFlow, subCategoriesSeparator, subCategoriesFlow,
                                                selectedTagsSeparator, selectedCategoryTagsFlow})
        stack->addChildControl(part, 0xFFFFFFFFu, false);
    for (const AM_Tags::TagGroup* g : description()->getSubGroups(categories))
    {
        auto* button = new AM_StateButton::Control(viewMan, {0, 0, 0, itemHeight});
        button->setUserData("Type", static_cast<std::int32_t>(kCategory));
        button->setUserData("SubGroupID", g->id);
        button->setText(g->name);
        configureButton(*button, true, true);
        categoriesFlow->addChildControl(button, 0xFFFFFFFFu, false);
    }
    contentStack->addChildControl(header, 0xFFFFFFFFu, false);
    // Nothing is open or selected as far as these new rows are concerned, so they start hidden and
    // rebuildSubCategories and rebuildSelectedTags show them when needed.
    subCategoriesSeparator->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    selectedTagsSeparator->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    subCategoriesFlow->shown = false;
    selectedCategoryTagsFlow->shown = false;
}

// Builds the section as one row of tags from all sub groups, without opening or closing. The
// buttons are of type kTag, so they go through toggleTag and use no current category.
void AM_View_TagFilter::buildFlatCategories(const AM_Tags::TagGroup& categories)
{
    AM_View_Header* header = makeHeader(categories);
    AM_Layout::Stack* stack = makeSectionStack();
    header->addChildControl(stack, 0xFFFFFFFFu, false);
    flatCategoriesFlow = makeLineFlow(categories.mode, "Categories");
    stack->addChildControl(flatCategoriesFlow, 0xFFFFFFFFu, false);
    const AM_Tags::Description* tags = description();
    const std::optional<std::int64_t> showcase = leftOutShowcase();
    for (const AM_Tags::TagGroup* g : tags->getSubGroups(categories))
        for (const AM_Tags::Tag& t : g->tags)
            if (t.id != showcase)
            {
                AM_StateButton::Control* button =
                    makeTagButton(t.id, tags->getTagName(t.id, AM_Tags::kPlain), kTag);
                // makeTagButton has made a two-state button; this second call gives it the five
                // category looks. As plain tags they are switched between states 0 and 1.
                configureButton(*button, true, true);
                flatCategoriesFlow->addChildControl(button, 0xFFFFFFFFu, false);
            }
    contentStack->addChildControl(header, 0xFFFFFFFFu, false);
}

void AM_View_TagFilter::buildTagSection(const AM_Tags::TagGroup& group, std::int32_t nameKind)
{
    AM_View_Header* header = makeHeader(group);
    AM_Layout::LineFlow* flow = makeLineFlow(group.mode, group.name);
    header->addChildControl(flow, 0xFFFFFFFFu, false);
    for (const AM_Tags::Tag& t : group.tags)
    {
        // Tag id 0 gets no button, as in rebuildSubCategories.
        if (t.id == 0) continue;
        AM_StateButton::Control* button = makeTagButton(t.id, nameKind == 2 ? t.displayName() : t.name, kTag);
        if (group.mode == 1)
        {
            // In a pairs group the even id comes first: tags 20 and 21 name each other as
            // partners. toggleTag reads this value to switch the partner off.
            button->setUserData("PairTagID", t.id % 2 != 0 ? t.id - 1 : t.id + 1);
            // The odd tag of a pair gets the alternate off colour if the skin has one. This
            // follows makeTagButton, which would otherwise overwrite it.
            if (t.id % 2 != 0)
                if (AM_Colour* alt = getColour(kTagBackOffAlt))
                    button->getState(0)->colours[AM_StateButton::State::kBackground] = alt;
        }
        flow->addChildControl(button, 0xFFFFFFFFu, false);
    }
    tagFlows.push_back(flow);
    contentStack->addChildControl(header, 0xFFFFFFFFu, false);
}

// Deletes the whole content and makes it again from the tag description, keeping the selection and
// the current category.
void AM_View_TagFilter::rebuild()
{
    const AM_Tags::Description* tags = description();
    // rebuildPending stays as it was here, so updateLayout tries again until the description is
    // available.
    if (!tags) return;
    rebuildPending = false;
    if (contentStack) deleteControl(viewMan, contentStack);
    contentStack = nullptr;
    // These pointed into the tree just deleted. They must be null before new sections are built,
    // since only one of the two category layouts will set its own.
    categoriesFlow = subCategoriesFlow = selectedCategoryTagsFlow = flatCategoriesFlow = nullptr;
    subCategoriesSeparator = selectedTagsSeparator = nullptr;
    tagFlows.clear();
    layoutContentRect();
    contentStack = new AM_Layout::Stack(viewMan, contentRect);
    contentStack->setFlags(0);
    contentStack->setName("TagFilterContent");
    contentStack->spacing = layoutLineHeight;
    contentStack->fitToContent = true;
    for (std::int32_t i = 0; i < 2; ++i)
        contentStack->setColour(nullptr, i);
    addChildControl(contentStack, 0xFFFFFFFFu, false);
    if (const AM_Tags::TagGroup* categories = tags->findGroupByName("Categories"))
    {
        if (tags->displaysGroups)
            buildGroupedCategories(*categories);
        else
            buildFlatCategories(*categories);
    }
    for (const char* name : {"Features", "Character", "Favourites"})
        if (const AM_Tags::TagGroup* g = tags->findGroupByName(name))
            buildTagSection(*g, std::string(name) == "Favourites" ? 2 : 0);
    AM_Context local;
    AM_Context* context = viewMan && viewMan->getContext() ? viewMan->getContext() : &local;
    // The stack is laid out at once, because layoutScrollBar reads its height next.
    contentStack->layout(*context, contentRect);
    layoutScrollBar();
    if (!selectedTags.empty() || !selectedCategories.empty())
    {
        updateButtons();
        // The flags are set after updateButtons, which clears buttonsDirty. updateLayout then
        // fills the open category's row and sets the states of its new buttons.
        subCategoriesDirty = true;
        buttonsDirty = true;
    }
    if (viewMan)
    {
        viewMan->updateTimerChain();
        viewMan->updateDisplayChain();
    }
    invalidate();
}

// The name is given without its suffix: "Features" finds the flow named "Features-LineFlow".
// Before the first rebuild, or for an unknown name, the list is empty.
std::vector<AM_StateButton::Control*> AM_View_TagFilter::buttonsOf(const std::string& flow) const
{
    std::vector<AM_StateButton::Control*> out;
    const auto* found =
        contentStack ? dynamic_cast<AM_ViewControl*>(contentStack->findByName((flow + "-LineFlow").c_str()))
                     : nullptr;
    for (AM_ViewControl* c = found ? found->firstChildControl() : nullptr; c; c = c->nextControl())
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(c)) out.push_back(b);
    return out;
}

// Compares with the name of the tag group, not with the upper-case text that is shown. Headers are
// direct children of the stack, so one level is searched.
AM_View_Header* AM_View_TagFilter::headerOf(const std::string& group) const
{
    for (AM_ViewControl* c = contentStack ? contentStack->firstChildControl() : nullptr; c;
         c = c->nextControl())
        if (auto* h = dynamic_cast<AM_View_Header*>(c); h && group == h->getName()) return h;
    return nullptr;
}

// --- events ----------------------------------------------------------------------------

void AM_View_TagFilter::itemClicked(AM_StateButton::Control& button, std::uint32_t modifiers)
{
    // Mouse and keyboard both end up here. Selected tags have no case of their own and so ignore
    // the click.
    switch (typeOf(button))
    {
    case kTag:
        if (const auto id = buttonValue<std::int64_t>(button, "TagID")) toggleTag(*id);
        break;
    case kCategory:
        if (const auto id = buttonValue<std::int64_t>(button, "SubGroupID")) clickCategory(*id, modifiers);
        break;
    case kCategoryTag:
        if (const auto id = buttonValue<std::int64_t>(button, "TagID")) toggleCategoryTag(*id);
        break;
    case kRemove:
        if (const auto id = buttonValue<std::int64_t>(button, "TagID")) removeSelectedTag(*id);
        break;
    default:
        break;
    }
}

bool AM_View_TagFilter::delegateMouseDown(AM_ViewControl* control, const vec2&, std::uint32_t modifiers)
{
    if (auto* button = dynamic_cast<AM_StateButton::Control*>(control)) itemClicked(*button, modifiers);
    // The deferred rebuild replaces buttons: it runs after the press has ended.
    return false;
}

// Return and space act like a click; other keys give false so that they can be handled elsewhere.
bool AM_View_TagFilter::delegateKeyEvent(AM_ViewControl* control, std::int32_t key, std::uint32_t modifiers)
{
    auto* button = dynamic_cast<AM_StateButton::Control*>(control);
    if (!button || (key != AM_KeyCode::Return && key != ' ')) return false;
    itemClicked(*button, modifiers);
    // Unlike a mouse press, the pending work is done at once. It can delete the button the key
    // went to, so the button must not be used after this call.
    updateLayout();
    return true;
}

// The order matters: rebuild can set the other two flags, and rebuilding the sub categories leaves
// new buttons without a state, which the last step sets.
void AM_View_TagFilter::updateLayout()
{
    if (rebuildPending)
    {
        rebuild();
        // Still pending means there was no description, so there is nothing to update yet.
        if (rebuildPending) return;
    }
    if (subCategoriesDirty)
    {
        rebuildSubCategories();
        buttonsDirty = true;
        relayout();
    }
    if (buttonsDirty)
    {
        updateButtons();
        relayout();
    }
}

void AM_View_TagFilter::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    const bool invert = viewMan && viewMan->isNaturalScrolling();
    // The content is moved only if the bar reports a change, so turning the wheel at either end
    // causes no repaint.
    if (bar.scrollBy(dx, dy, invert, false)) placeContent();
}

bool AM_View_TagFilter::playMouseDown(const vec2& point, std::uint32_t)
{
    // Presses left of the bar aren't for scrolling and are declined.
    if (point.x < bar.barRect.x) return false;
    bool captured = false;
    // The return of mouseDown says whether the content has to move; whether the pointer is held
    // for a drag comes back separately in captured.
    if (bar.mouseDown(point, captured)) placeContent();
    return captured;
}

AM_DragResult AM_View_TagFilter::playMouseDrag(const vec2& point)
{
    if (bar.dragging && bar.mouseDrag(point)) placeContent();
    return AM_DragResult::KeepPointer;
}

void AM_View_TagFilter::playMouseUp(const vec2&)
{
    bar.dragging = false;
    bar.pressed = false;
}

std::int32_t AM_View_TagFilter::receiveMessage(AM_Object* sender, std::uint32_t message,
                                               std::int32_t argument, void* data)
{
    switch (message)
    {
    case kMsg_LayerChanged:
        // A layer change can alter what is visible, so the rows' own visibility is set again from
        // the selection.
        updateCategoryStates();
        updateFlowVisibility();
        relayout();
        break;
    case kMsg_SkinSetUp:
        // The first step reuses the layer handling on the existing tree; rebuild then replaces
        // that tree, so its buttons take the new skin's colours and graphics.
        receiveMessage(this, kMsg_LayerChanged, 0, nullptr);
        layoutContentRect();
        layoutScrollBar();
        rebuild();
        relayout();
        break;
    case kMsg_ShowTagGroup:
        // Opens the given group without touching the selection or telling the delegate. If it is
        // current already, nothing happens, so a repeated message doesn't close it as a second
        // click would.
        if (!currentCategory || *currentCategory != argument)
        {
            currentCategory = argument;
            // With flat categories there is no row to rebuild, so the group is just remembered.
            if (categoriesFlow)
            {
                subCategoriesDirty = true;
                buttonsDirty = true;
            }
            invalidate();
        }
        break;
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_View_TagFilter::drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                                 bool siblings)
{
    // Scrolled content can reach above and below the pane, so the subtree is drawn through the
    // clipping helper.
    drawClippedSubtree(*this, context, dirty, content, decorations, siblings);
}

void AM_View_TagFilter::drawOverlay(AM_Context& context, const AM_Rect&)
{
    // The colours are read at each paint, so a changed scroll bar colour needs no handing down in
    // applyColours.
    bar.drawInPane(context, getColour(kScrollBackground), getColour(kScrollFrame), getColour(kScrollHandle));
}

void AM_View_TagFilter::draw(AM_Context& context)
{
    // The sections are measured before they are painted, so the bar knows their length.
    if (contentStack && contentStack->needsLayout)
    {
        contentStack->layout(context, contentRect);
        layoutScrollBar();
    }
    // The graphic covers the whole pane and is painted first; the colour then fills the content
    // area on top of it and leaves out the scroll bar's strip.
    if (AM_Graphic* background = getGraphic(kGraphicBackground))
        background->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* back = getColour(kBackground))
    {
        context.setColour(back);
        context.fillRect(contentRect);
    }
}
