/*
 * Shows a library's tags as rows of clickable cells and turns clicks into edits of two sorted id
 * lists, the selected tags and the categories selected whole. A click is tested against the cells
 * of the last layout, goes to the edit method for the cell's type, and reaches the delegate
 * through tell(). The layout is then rebuilt, since the click may open or close a category's tag
 * row. The tag description is fetched again for each use and may be null, in which case no cells
 * are laid out. Both lists must stay sorted, because lookups, inserts and erases use binary
 * search.
 */
#include "AM_View/Controls/AM_View_TagFilter.h"

#include <algorithm>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_NameField.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_TextControlShared.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
// The values index both kFilterColours and the control's colour slots, so an entry added here
// needs its name at the same place in the table.
enum FilterColour : std::int32_t
{
    kFilterBackground, kFilterHeaderText, kFilterTagOff, kFilterTextOff, kFilterTagOn, kFilterTextOn,
    kFilterCatAny, kFilterCatTags, kFilterCatActiveAny, kFilterCatActiveTags, kFilterColourCount
};
const AM_Name32 kFilterColours[kFilterColourCount] = {
    AM_Name32("Background"),          AM_Name32("Header Text"),        AM_Name32("Tag Background Off"),
    AM_Name32("Tag Text Off"),        AM_Name32("Tag Background On"),  AM_Name32("Tag Text On"),
    AM_Name32("Cat. Inactive Any Bkg"), AM_Name32("Cat. Inactive Tags Bkg"), AM_Name32("Cat. Active Any Bkg"),
    AM_Name32("Cat. Active Tags Bkg")};

// Keeps the list ascending and without duplicates: an id already present is left alone.
void insertSorted(std::vector<std::int64_t>& v, std::int64_t id)
{
    const auto at = std::lower_bound(v.begin(), v.end(), id);
    if (at == v.end() || *at != id) v.insert(at, id);
}

// Returns false when the id was not in the list, which toggleTag and clickCategory use as their
// test for "was selected".
bool eraseSorted(std::vector<std::int64_t>& v, std::int64_t id)
{
    const auto at = std::lower_bound(v.begin(), v.end(), id);
    if (at == v.end() || *at != id) return false;
    v.erase(at);
    return true;
}

const AM_Tags::TagGroup* filterGroupById(const AM_Tags::Description* tags, std::int64_t id)
{
    if (!tags) return nullptr;
    for (const auto& g : tags->groups)
        if (g->id == id) return g.get();
    return nullptr;
}

bool holdsSorted(const std::vector<std::int64_t>& v, std::int64_t id) { return std::binary_search(v.begin(), v.end(), id); }
} // namespace

AM_View_TagFilter::AM_View_TagFilter(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
{
    // Declares ten colour slots and no ports or graphics; the loop below fills the slots by the
    // same indices.
    declareResources(0, 0, nullptr, 0, nullptr, kFilterColourCount, kFilterColours, 0, nullptr, false);
    char name[40];
    AM_NameField::format(name, sizeof name, "%s %d", typeRecord.typeName, getObjectId());
    setName(name);
    if (viewMan)
        for (std::int32_t i = 0; i < kFilterColourCount; ++i)
        {
            // The first slot, for example, looks for "defaultBackground". A slot whose default is
            // not found is not set here, and draw checks each colour for null.
            const std::string defaultName = std::string("default") + kFilterColours[i].c_str();
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) setColour(c, i);
        }
}

AM_ViewControl* AM_View_TagFilter::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    return new AM_View_TagFilter(viewMan, bounds);
}

void AM_View_TagFilter::provideControlClass()
{
    if (!AM_View_ControlsRegistrar::providedClass(typeRecord.typeName, nullptr))
        AM_View_ControlsRegistrar::provideControlClass(&typeRecord, sizeof(AM_View_TagFilter));
}

// Follows the chain from the view to the first database of the "Presets" list. Each link may be
// missing, so every caller has to handle null.
const AM_Tags::Description* AM_View_TagFilter::description() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    ModulePresetList* list = vi ? vi->findModulePresetList("Presets") : nullptr;
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    return db && db->impl ? &db->impl->tagsDescription() : nullptr;
}

void AM_View_TagFilter::setSelection(const std::vector<std::int64_t>& tags, const std::vector<std::int64_t>& groups)
{
    // The getters return references to these very lists, so a caller may pass them straight back;
    // the copy is then skipped. The delegate is not told, so it may call this from
    // selectionChanged without starting a loop.
    if (&tags != &selectedTags) selectedTags = tags;
    if (&groups != &selectedCategories) selectedCategories = groups;
    std::sort(selectedTags.begin(), selectedTags.end());
    std::sort(selectedCategories.begin(), selectedCategories.end());
    invalidate();
}

// The delegate gets references to the live lists, not copies, and it is called before the repaint
// is requested.
void AM_View_TagFilter::tell()
{
    if (delegate) delegate->selectionChanged(selectedTags, selectedCategories);
    invalidate();
}

bool AM_View_TagFilter::anySelectedIn(std::int64_t group) const
{
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* g = filterGroupById(tags, group);
    if (!g) return false;
    return std::any_of(selectedTags.begin(), selectedTags.end(),
                       [&](std::int64_t t) { return g->holds(t); });
}

void AM_View_TagFilter::toggleTag(std::int64_t t)
{
    // A successful erase means the tag was selected, so this click only switches it off and its
    // partner is not touched.
    if (eraseSorted(selectedTags, t))
    {
        tell();
        return;
    }
    insertSorted(selectedTags, t);
    // In a pairs group a tag and its partner exclude each other.
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* g = tags ? tags->groupOfTag(t) : nullptr;
    // With tag 7 just selected, 6 is dropped; with 6 selected, 7 is dropped.
    if (g && g->mode == 1) eraseSorted(selectedTags, t % 2 != 0 ? t - 1 : t + 1);
    tell();
}

void AM_View_TagFilter::clickCategory(std::int64_t g, std::uint32_t mods)
{
    // A click on the current category closes it. Its selected tags stay selected, and the delegate
    // is told only if the category had been selected whole.
    if (currentCategory && *currentCategory == g)
    {
        currentCategory.reset();
        if (eraseSorted(selectedCategories, g)) tell();
        invalidate();
        return;
    }
    currentCategory = g;
    // The modifiers are compared for equality, so Alt together with another modifier counts as a
    // plain click. A plain click drops the other whole categories but keeps selected tags.
    if (mods != kAlt) selectedCategories.clear();
    // A category that already has selected tags is not selected whole as well, since its tags
    // narrow the choice.
    if (!anySelectedIn(g)) insertSorted(selectedCategories, g);
    tell();
}

void AM_View_TagFilter::toggleCategoryTag(std::int64_t t)
{
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* g = tags ? tags->groupOfTag(t) : nullptr;
    if (!holdsSorted(selectedTags, t))
    {
        insertSorted(selectedTags, t);
        // Choosing a single tag replaces the selection of the whole category.
        if (g) eraseSorted(selectedCategories, g->id);
    }
    else
    {
        eraseSorted(selectedTags, t);
        // When the last tag of the current category goes, the category falls back to being
        // selected whole. A category that is not current simply becomes inactive.
        if (g && currentCategory == g->id && !anySelectedIn(g->id)) insertSorted(selectedCategories, g->id);
    }
    tell();
}

// Applies the same fall-back as toggleCategoryTag, but never adds the tag: an id that is not
// selected stays so, and the delegate is still told.
void AM_View_TagFilter::removeSelectedTag(std::int64_t t)
{
    eraseSorted(selectedTags, t);
    const AM_Tags::Description* tags = description();
    if (const AM_Tags::TagGroup* g = tags ? tags->groupOfTag(t) : nullptr)
        if (currentCategory == g->id && !anySelectedIn(g->id)) insertSorted(selectedCategories, g->id);
    tell();
}

std::int32_t AM_View_TagFilter::categoryState(std::int64_t g) const
{
    // The parts add up as bits: current and selected whole is 1 + 4 = 5, which gives state 3;
    // current with selected tags is 2 + 4 = 6, which gives state 4.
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
    // Tests one id range instead of each sub-group, which relies on the sub-groups being in id
    // order with no other group's tags between them. The result is sorted because selectedTags is.
    const std::int64_t low = subs.front()->firstTagID, high = subs.back()->lastTagID;
    for (std::int64_t t : selectedTags)
        if (t >= low && t <= high) out.push_back(t);
    return out;
}

std::int32_t AM_View_TagFilter::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                               void* data)
{
    // Only changes which category is open: the selection stays as it is and the delegate is not
    // told. The message goes on to the base class either way.
    if (message == kMsgShowCategory && (!currentCategory || *currentCategory != argument))
    {
        currentCategory = argument;
        invalidate();
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// Places cells from left to right and wraps at the right edge. Without a context a character
// counts as 6 units, so "Bass" is 4 * 6 + 4 = 28 wide; draw replaces the estimate with measured
// widths.
void AM_View_TagFilter::layoutCells(AM_Context* context)
{
    cells.clear();
    headers.clear();
    const AM_Tags::Description* tags = description();
    if (!tags) return;
    float y = bounds.y;
    float x = bounds.x;
    const auto width = [&](const std::string& text) {
        return (context ? context->measureTextWidth(text) : 6.0f * static_cast<float>(text.size())) + 4.0f;
    };
    const auto add = [&](Cell::Type type, std::int64_t id, const std::string& text) {
        const float w = width(text);
        // The second condition keeps a cell wider than the panel on the line it starts, instead of
        // leaving an empty line above it.
        if (x + w > bounds.x + bounds.width && x > bounds.x)
        {
            x = bounds.x;
            y += lineHeight;
        }
        cells.push_back({type, id, {x, y + 1.0f, w, lineHeight - 2.0f}, text});
        x += w + itemSpacing;
    };
    const auto header = [&](const std::string& title) {
        // Closes a partly filled line first, so a title never shares a line with cells.
        if (x > bounds.x) y += lineHeight;
        headers.emplace_back(title, y);
        y += lineHeight;
        x = bounds.x;
    };
    if (const AM_Tags::TagGroup* categories = tags->findGroupByName("Categories"))
    {
        header(categories->displayName.empty() ? categories->name : categories->displayName);
        for (const AM_Tags::TagGroup* g : tags->getSubGroups(*categories)) add(Cell::kCategory, g->id, g->name);
        if (currentCategory)
            if (const AM_Tags::TagGroup* current = filterGroupById(tags, *currentCategory))
            {
                // The open category's tags start on a line of their own below the category cells.
                // An id the library does not know adds none.
                if (x > bounds.x) y += lineHeight;
                x = bounds.x;
                for (const AM_Tags::Tag& t : current->tags) add(Cell::kCategoryTag, t.id, t.name);
            }
    }
    for (const char* name : {"Features", "Character", "Favourites"})
        if (const AM_Tags::TagGroup* g = tags->findGroupByName(name))
        {
            header(g->displayName.empty() ? g->name : g->displayName);
            for (const AM_Tags::Tag& t : g->tags) add(Cell::kTag, t.id, t.name);
        }
}

bool AM_View_TagFilter::playMouseDown(const vec2& p, std::uint32_t mods)
{
    // A click may come before the first paint, when there are no cells yet.
    if (cells.empty()) layoutCells(nullptr);
    for (const Cell& c : cells)
        if (p.x >= c.rect.x && p.x < c.rect.x + c.rect.width && p.y >= c.rect.y && p.y < c.rect.y + c.rect.height)
        {
            const std::int64_t id = c.id;
            switch (c.type)
            {
            case Cell::kTag: toggleTag(id); break;
            case Cell::kCategory: clickCategory(id, mods); break;
            case Cell::kCategoryTag: toggleCategoryTag(id); break;
            }
            // This clears the vector that c refers to, so c must not be used afterwards and the
            // loop has to end here.
            layoutCells(nullptr);
            return false;
        }
    return false;
}

void AM_View_TagFilter::draw(AM_Context& context)
{
    // The font size is set before the layout, because the cell widths are measured with it.
    context.setFontSize(fontSize);
    layoutCells(&context);
    if (AM_Colour* back = getColour(kFilterBackground))
    {
        context.setColour(back);
        context.fillRect(bounds);
    }
    for (const auto& [title, y] : headers)
    {
        if (AM_Colour* text = getColour(kFilterHeaderText)) context.setColour(text);
        std::string upper = title;
        // Only ASCII letters are raised; the bytes of multi-byte characters pass unchanged.
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        AM_TextControl::drawAligned(context, upper.c_str(), {bounds.x, y, bounds.width, lineHeight}, 0, 1, fontSize);
    }
    // Indexed by categoryState; state 0 shares the background of an unselected tag.
    static constexpr std::int32_t kStateBack[5] = {kFilterTagOff, kFilterCatAny, kFilterCatTags, kFilterCatActiveAny,
                                                  kFilterCatActiveTags};
    for (const Cell& c : cells)
    {
        std::int32_t back = kFilterTagOff;
        bool on = false;
        if (c.type == Cell::kCategory)
        {
            const std::int32_t state = categoryState(c.id);
            back = kStateBack[state];
            on = state != 0;
            // A skin without the category colours gets the plain tag colours, so active and
            // inactive still differ.
            if (!getColour(back)) back = on ? kFilterTagOn : kFilterTagOff;
        }
        else
        {
            on = holdsSorted(selectedTags, c.id);
            back = on ? kFilterTagOn : kFilterTagOff;
        }
        if (AM_Colour* fill = getColour(back))
        {
            context.setColour(fill);
            context.fillRect(c.rect);
        }
        if (AM_Colour* text = getColour(on ? kFilterTextOn : kFilterTextOff)) context.setColour(text);
        AM_TextControl::drawAligned(context, c.text.c_str(), c.rect, 1, 1, fontSize);
    }
}
