/*
 * Draws a module's preset list in columns with a scroll bar, and turns mouse and key input into
 * selecting, loading, scrolling, copying and pasting. Connecting the preset list port creates the
 * list and caches it; otherwise getList() looks it up by name on demand. Painting works out the
 * layout and stores visibleRows, scrollOffset and the scroll bar rectangles, and the mouse code
 * reads those stored values, so hit tests follow the latest paint. Orientation 0 fills columns
 * downwards and scrolls by rows, while orientation 1 scrolls by whole columns, so scrollOffset
 * changes its unit with the orientation. Messages about the list, the library or the skin move the
 * offset, rebuild the mark icons or ask for a repaint.
 */
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"

#include "AM_View/Controls/presets/AM_View_PresetSaver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/Controls/presets/AM_View_PresetSaver.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Locale.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
// These values are slot numbers: the constructor stores a colour under its index and the drawing
// code fetches it with the same value.
enum SelectorColour : std::int32_t
{
    kSelBackground,
    kSelText,
    kSelHiliteBack,
    kSelHiliteText,
    kSelScrollBorder,
    kSelScrollBar,
    kSelFavText,
    kSelFavHiliteText,
    kSelFavBack,
    kSelFavHiliteBack,
    kSelJunkText,
    kSelJunkHiliteText,
    kSelJunkBack,
    kSelJunkHiliteBack,
    kSelColourCount
};
// The order must match SelectorColour, because slot i gets the colour whose name is built from
// entry i. An entry moved here alone would paint one role in the colour of another.
const AM_Name32 kSelectorColours[kSelColourCount] = {AM_Name32("PresetSelectorBackground"),
                                                     AM_Name32("Text"),
                                                     AM_Name32("HiliteBack"),
                                                     AM_Name32("HiliteText"),
                                                     AM_Name32("ScrollBorder"),
                                                     AM_Name32("ScrollBar"),
                                                     AM_Name32("FavText"),
                                                     AM_Name32("FavHiliteText"),
                                                     AM_Name32("FavBack"),
                                                     AM_Name32("FavHiliteBack"),
                                                     AM_Name32("JunkText"),
                                                     AM_Name32("JunkHiliteText"),
                                                     AM_Name32("JunkBack"),
                                                     AM_Name32("JunkHiliteBack")};
// The position of a name is the scrollType value: 0 vertical, 1 horizontal, 2 auto. setProperty()
// compares with the first three entries.
const AM_Name32 kSelectorScrollTypes[4] = {AM_Name32("vertical"), AM_Name32("horizontal"), AM_Name32("auto"),
                                           AM_Name32("")};
const AM_Name32 kSelectorAlign[4] = {AM_Name32("left"), AM_Name32("center"), AM_Name32("right"),
                                     AM_Name32("")};
const AM_Name32 kSelectorVAlign[4] = {AM_Name32("top"), AM_Name32("center"), AM_Name32("bottom"),
                                      AM_Name32("")};
constexpr float kSelectorRow = 16.0f; // rows sit this far apart whatever the line height
// Slot 0 is the background that draw() paints. The icons drawn beside the entries come from
// markIcons, not from slots 1 to 9.
const AM_Name32 kSelectorGraphics[10] = {AM_Name32("PresetSelectorBackground"),
                                         AM_Name32("Junk Icon"),
                                         AM_Name32("Fav 1 Icon"),
                                         AM_Name32("Fav 2 Icon"),
                                         AM_Name32("Fav 3 Icon"),
                                         AM_Name32("Fav 4 Icon"),
                                         AM_Name32("Fav 5 Icon"),
                                         AM_Name32("Fav 6 Icon"),
                                         AM_Name32("Fav 7 Icon"),
                                         AM_Name32("Fav 8 Icon")};
// The preset list parameter, the layer memory a double click clears, and the layer index.
const std::int32_t kListPortKinds[1] = {0x604};
const std::int32_t kLayerMemKinds[2] = {0, 3};
const std::int32_t kLayerIndexKinds[1] = {0};
// Each value is a position in kSelectorPorts, so the two must keep the same order.
enum SelectorPort : std::int32_t
{
    kPortPresetList,
    kPortLayerMem,
    kPortLayerIndex
};
// The number after each port name is the length of the kinds array beside it, so it must change
// together with that array.
const AM_ViewPortDefinition kSelectorPorts[3] = {{0, "MPreset", 1, kListPortKinds},
                                                 {1, "LayerMem", 2, kLayerMemKinds},
                                                 {2, "LayerIndex", 1, kLayerIndexKinds}};

bool selectorHolds(const AM_Rect& r, const vec2& p)
{
    // All four edges count as inside, so two rectangles that touch both hold a point on their
    // common edge.
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

std::int32_t ceilDiv(std::int32_t a, std::int32_t b)
{
    // Rounds up, so a partly filled column still counts: 49 items in 2 columns give (49 + 1) / 2 =
    // 25 rows. A divisor of zero or less gives 0 instead of a division by zero.
    return b > 0 ? (a + b - 1) / b : 0;
}

// The handle as a capsule along its long side.
void fillCapsule(AM_Context& c, const AM_Rect& r, bool vertical)
{
    // The caps have a fixed radius of 5, which fits a handle 10 thick. A handle 60 long gets a 50
    // long body with caps centred at 5 and 55. Below a length of 10 the body vanishes and both
    // caps fall on the same centre, so a tiny handle still shows as a dot.
    if (vertical)
    {
        c.fillRect({r.x, r.y + 5.0f, r.width, std::max(0.0f, r.height - 10.0f)});
        c.fillCircle({r.x + 5.0f, r.y + 5.0f}, 5.0f);
        c.fillCircle({r.x + 5.0f, r.y + std::max(5.0f, r.height - 5.0f)}, 5.0f);
    }
    else
    {
        c.fillRect({r.x + 5.0f, r.y, std::max(0.0f, r.width - 10.0f), r.height});
        c.fillCircle({r.x + 5.0f, r.y + 5.0f}, 5.0f);
        c.fillCircle({r.x + std::max(5.0f, r.width - 5.0f), r.y + 5.0f}, 5.0f);
    }
}
} // namespace

std::int32_t AM_View_PresetSelector::VerticalLayout::pageRows() const
{
    // The handle is (V / rows) of the travel and a row step 1 / rows of it: the page is V
    // rows; the small allowance keeps float rounding from losing one.
    return step > 0.0f ? static_cast<std::int32_t>(std::floor(handle.height / step + 1e-3f)) : 0;
}

AM_View_PresetSelector::VerticalLayout AM_View_PresetSelector::layoutVertical(std::int32_t n, std::int32_t c,
                                                                              const AM_Rect& b, float lh,
                                                                              std::int32_t offset)
{
    VerticalLayout l;
    c = std::max(1, c);
    // 16 units are kept free for the scroll bar even when the list fits. A width of 216 with 2
    // columns gives (216 - 16) / 2 = 100 for each.
    l.columnWidth = (static_cast<std::int32_t>(b.width) - 16) / c;
    l.rows = ceilDiv(n, c);
    l.visibleRows = lh > 0.0f ? static_cast<std::int32_t>(b.height / lh) : 0;
    // A column is at least as tall as the view, so a short list fills the first column before it
    // starts the second. With 10 visible rows, 5 items in 2 columns all stand in column one.
    l.rows = std::max(l.rows, l.visibleRows);
    l.scrollOffset = std::max(0, offset);
    // Pulls the offset back so that the last page is full. With 25 rows, 10 of them visible, an
    // offset of 20 leaves 5 rows and becomes 15.
    if (l.rows - l.scrollOffset < l.visibleRows) l.scrollOffset = std::max(0, l.rows - l.visibleRows);
    l.scrolls = l.visibleRows < l.rows;
    // Past this point rows is greater than visibleRows, so the division for step below cannot be
    // by zero.
    if (!l.scrolls) return l;
    l.bar = {b.x + static_cast<float>(c * l.columnWidth) + 2.5f, b.y + 2.5f, 11.0f, b.height - 5.0f};
    const float travel = l.bar.height - 1.0f;
    // The handle takes the visible share of the travel. For 25 rows, 10 visible and a height of
    // 160, the bar is 155 high, the travel 154 and the handle 61.6. The step is then (154 - 61.6)
    // / 15 = 6.16, and pageRows() gets back 61.6 / 6.16 = 10.
    const float hl = static_cast<float>(l.visibleRows) / static_cast<float>(l.rows) * travel;
    l.step = (travel - hl) / static_cast<float>(l.rows - l.visibleRows);
    l.handle = {l.bar.x + 0.5f, l.bar.y + 0.5f + static_cast<float>(l.scrollOffset) * l.step, 10.0f, hl};
    return l;
}

AM_View_PresetSelector::AM_View_PresetSelector(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 3, kSelectorPorts, 0, nullptr, kSelColourCount, kSelectorColours, 10,
                     kSelectorGraphics, false);
    setDefaultName(getObjectId());
    if (viewMan)
    {
        for (std::int32_t i = 0; i < kSelColourCount; ++i)
        {
            // The view manager is asked for "default" plus the slot name, such as
            // "defaultHiliteBack". A slot whose default is not found is left as it was.
            const std::string defaultName = std::string("default") + kSelectorColours[i].c_str();
            if (AM_Colour* colour = viewMan->findColour(defaultName.c_str())) setColour(colour, i);
        }
        // Text has a second fallback to the colour named "black"; if that is missing too, the
        // drawing code sets opaque black itself.
        if (!getColour(kSelText))
            if (AM_Colour* black = viewMan->findColour("black")) setColour(black, kSelText);
        for (std::int32_t i = 0; i < 10; ++i)
        {
            const std::string defaultName = std::string("default") + kSelectorGraphics[i].c_str();
            if (AM_Graphic* graphic = viewMan->findGraphic(defaultName.c_str())) setGraphic(graphic, i);
        }
    }
}

bool AM_View_PresetSelector::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // The list is set up for the preset list port alone, and with a null parameter this step is
    // skipped. The base class call at the end runs in either case.
    if (port == kPortPresetList && parameter && viewMan)
        if (AM_View_Interface* vi = viewMan->getViewInterface())
        {
            listName = parameter->longName;
            // The module's name is the short name without its trailing number and blanks.
            std::string module = parameter->shortName;
            // Digits and blanks are stripped in whatever order they come: "Osc 12" loses 2, 1 and
            // the blank and leaves "Osc". The cast is needed because isdigit() is undefined for
            // negative char values.
            while (!module.empty() &&
                   (std::isdigit(static_cast<unsigned char>(module.back())) || module.back() == ' '))
                module.pop_back();
            AM_View_Interface::PresetListRequest request;
            request.name = listName;
            request.key = module;
            request.kind = ModulePresetList::kKindModulePresets;
            // The parameter's maximum becomes the requested count; a negative maximum is raised to
            // 0 first.
            request.count = static_cast<std::int32_t>(std::max(0.0f, parameter->maxValue));
            vi->createModulePresetList(request);
            // The list is fetched under the name it was just requested with. This replaces the
            // cached pointer, so a reconnected port does not keep using the previous list.
            list = vi->findModulePresetList(listName.c_str());
            invalidate();
        }
    return AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_PresetSelector::cloned(AM_ViewControl* copy)
{
    AM_ViewControl::cloned(copy);
    // The text settings are copied field by field once the base class has done its part. If the
    // copy is of some other class the cast gives null and nothing more is done.
    if (auto* selector = dynamic_cast<AM_View_PresetSelector*>(copy))
    {
        selector->fontSize = fontSize;
        selector->textAlign = textAlign;
        selector->textVAlign = textVAlign;
        selector->textVOffset = textVOffset;
        selector->invalidate();
    }
}

AM_View_PresetSelector::~AM_View_PresetSelector() = default;

ModulePresetList* AM_View_PresetSelector::getList()
{
    // A found list is cached, while a failed lookup is tried again on the next call, so a list
    // created after this control is still picked up.
    if (!list && viewMan)
        if (AM_View_Interface* vi = viewMan->getViewInterface())
            list = vi->findModulePresetList(listName.c_str());
    return list;
}

void AM_View_PresetSelector::setListName(const std::string& name)
{
    listName = name;
    // Dropping the cached pointer makes getList() search again under the new name; without it the
    // old list would stay in use.
    list = nullptr;
    invalidate();
}

bool AM_View_PresetSelector::libraryUsable()
{
    // Calling getList() also fills the list member. The mouse and key handlers use list without a
    // null check of their own because they return first when this method gives false. A list
    // without a library is usable as it is; one with a library needs its database as well.
    ModulePresetList* l = getList();
    return l && (!l->getLibrary() || l->getDatabase(0));
}

void AM_View_PresetSelector::setColumns(std::int32_t c)
{
    // Columns is used as a divisor in the layout and the hit test, so it must not reach zero.
    columns = std::clamp(c, 1, 10);
    applyOrientationRule();
    invalidate();
}

void AM_View_PresetSelector::applyOrientationRule()
{
    const std::int32_t before = orientation;
    // In auto mode a single column scrolls vertically and two or more scroll horizontally. The
    // other two types fix the orientation whatever the column count.
    orientation = scrollType == 2 ? (columns == 1 ? 0 : 1) : (scrollType == 1 ? 1 : 0);
    // The old offset counted rows and the new one counts columns, or the reverse, so a change of
    // orientation brings the current entry back into view.
    if (before != orientation) scrollToCurrent();
}

std::int32_t AM_View_PresetSelector::describeProperties(AM_View_Property* records)
{
    // The caller's array must have room for seven records. Each one holds the address of a member,
    // so this control has to outlive their use.
    records[0] = integerProperty("Columns", &columns, nullptr, 1.0f, 10.0f, 1.0f);
    records[1] = integerProperty("ScrollType", &scrollType, kSelectorScrollTypes, 0.0f, 2.0f, 0.0f);
    records[2] = floatProperty("Line Height", &lineHeight, 4.0f, 99.0f, 16.0f, 1.0f);
    records[3] = floatProperty("Font Size", &fontSize, 4.0f, 99.0f, 11.0f, 1.0f);
    records[4] = floatProperty("Text V-Offset", &textVOffset, -40.0f, 40.0f, -2.0f, 1.0f);
    records[5] = integerProperty("Label Text Alignment", &textAlign, kSelectorAlign, 0.0f, 2.0f, 0.0f);
    records[6] = integerProperty("Label Text V-Alignment", &textVAlign, kSelectorVAlign, 0.0f, 2.0f, 1.0f);
    return 7;
}

void AM_View_PresetSelector::setProperty(const char* name, std::int32_t id, const char* value)
{
    // Saved before the base class handles the property, since that call can write to scrollType
    // through the record's pointer.
    const std::int32_t previousType = scrollType;
    AM_ViewControl::setProperty(name, id, value);
    if (!name || !value) return;
    if (std::strcmp(name, "ScrollType") == 0)
    {
        // Only the three names, exactly: anything else keeps the type.
        scrollType = previousType;
        for (std::int32_t i = 0; i < 3; ++i)
            if (std::strcmp(value, kSelectorScrollTypes[i].c_str()) == 0) scrollType = i;
        applyOrientationRule();
    }
    else if (std::strcmp(name, "Columns") == 0)
    {
        // The base class can write the member directly, without going through setColumns(), so the
        // limit and the orientation rule are applied again here.
        columns = std::clamp(columns, 1, 10);
        applyOrientationRule();
    }
}

// --- geometry ------------------------------------------------------------------------

void AM_View_PresetSelector::updateVisibleRows()
{
    ModulePresetList* l = getList();
    const std::int32_t n = l ? l->getItemCount() : 0;
    std::int32_t v = static_cast<std::int32_t>(bounds.height / lineHeight);
    // A control lower than one line keeps its earlier visibleRows rather than storing 0.
    if (v == 0) return;
    // One row makes way for the horizontal scroll bar. Auto gives it up whether or not the bar is
    // needed, the horizontal type only when the list overflows. With a height of 160, a line
    // height of 16 and 2 columns, 25 items exceed 20 and v drops from 10 to 9.
    if (scrollType == 2 || (scrollType == 1 && n > v * columns)) --v;
    visibleRows = v;
}

PresetListItem* AM_View_PresetSelector::itemAtPoint(const vec2& p)
{
    ModulePresetList* l = getList();
    if (!l) return nullptr;
    const std::vector<PresetListItem*> items = l->getItemList();
    const auto n = static_cast<std::int32_t>(items.size());
    std::int64_t index = -1;
    if (orientation == 1)
    {
        if (bounds.width <= 0.0f) return nullptr;
        // The fraction of a column is cut off after the offset is added, then the whole columns
        // are turned into items. With width 200, 2 columns, offset 3 and 9 visible rows, a point
        // 150 across and 40 down at line height 16 gives column 4 and row 2, so index 38.
        index = static_cast<std::int64_t>((p.x - bounds.x) * static_cast<float>(columns) / bounds.width +
                                          static_cast<float>(scrollOffset)) *
                    visibleRows +
                static_cast<std::int64_t>((p.y - bounds.y) / lineHeight);
    }
    else
    {
        // The scroll bar's strip belongs to no entry. Whether it is there is judged from the rows
        // and visibleRows that the last paint stored.
        const float w = bounds.width - (visibleRows < rows ? 16.0f : 0.0f);
        const std::int32_t cw = static_cast<std::int32_t>(w) / std::max(1, columns);
        if (p.x >= bounds.x + w || n == 0 || cw <= 0 || p.x < bounds.x || p.y < bounds.y) return nullptr;
        // Items per column must agree with the layout, or a click would hit the wrong entry in the
        // later columns. With 50 items in 2 columns and a height of 160 this is max(25, 10) = 25.
        // A point in the second column, third row, at offset 5 gives 25 + 5 + 2 = 32.
        const std::int32_t perColumn =
            std::max(ceilDiv(n, columns), static_cast<std::int32_t>(bounds.height / kSelectorRow));
        index = static_cast<std::int64_t>(perColumn) * static_cast<std::int32_t>((p.x - bounds.x) / cw) +
                scrollOffset + static_cast<std::int32_t>((p.y - bounds.y) / kSelectorRow);
    }
    // Blank space after the last item yields an index of n or more and so returns null, which the
    // callers treat as a click on nothing.
    return index >= 0 && index < n ? items[static_cast<std::size_t>(index)] : nullptr;
}

bool AM_View_PresetSelector::isCurrentItemListed()
{
    ModulePresetList* l = getList();
    if (!l) return false;
    // An item alone is not enough: the current preset can come back with an index outside this
    // list, and then it does not count as listed.
    const auto [item, index] = l->findCurrentItem();
    return item && index >= 0 && index < l->getItemCount();
}

void AM_View_PresetSelector::scrollToCurrent()
{
    ModulePresetList* l = getList();
    if (!l) return;
    const auto [item, k] = l->findCurrentItem();
    if (item) scrollToIndex(k);
}

void AM_View_PresetSelector::scrollToPath(const std::u16string& fullPath)
{
    ModulePresetList* l = getList();
    if (!l) return;
    const auto [item, k] = l->findItemIndexByPath(fullPath);
    if (item) scrollToIndex(k);
}

std::int32_t AM_View_PresetSelector::pageRowsForScroll() const
{
    // Auto gives up one row here as it does in updateVisibleRows(), so a height of 160 holds 10
    // rows, or 9 in auto.
    return static_cast<std::int32_t>(bounds.height / kSelectorRow) - (scrollType == 2 ? 1 : 0);
}

void AM_View_PresetSelector::scrollToIndex(std::int32_t k)
{
    ModulePresetList* l = getList();
    // visibleRows is a divisor below, so nothing can be scrolled until a layout has set it.
    if (!l || visibleRows == 0 || k < 0) return;
    const std::int32_t n = l->getItemCount();
    if (orientation == 1)
    {
        // An item already in view leaves the offset alone; otherwise its column becomes the first
        // one shown. With 9 rows, 2 columns and offset 0, items 0 to 17 are in view, and item 20
        // sets the offset to 20 / 9 = 2.
        if (k < scrollOffset * visibleRows || k > (columns + scrollOffset) * visibleRows - 1)
            scrollOffset = k / visibleRows;
    }
    else
    {
        const std::int32_t perColumn = std::max(ceilDiv(n, columns), std::max(1, pageRowsForScroll()));
        const std::int32_t r = k % perColumn;
        // Moves no further than needed: an entry below the view becomes the last visible row and
        // one above it becomes the first. In a single column with 10 visible rows and offset 0,
        // row 12 gives 12 - 10 + 1 = 3, which shows rows 3 to 12.
        if (r >= scrollOffset + columns * visibleRows) scrollOffset = r - columns * visibleRows + 1;
        if (r < scrollOffset) scrollOffset = r;
    }
    invalidate();
}

bool AM_View_PresetSelector::isAnyPathVisible(const std::vector<std::u16string>& paths)
{
    ModulePresetList* l = getList();
    if (!l) return false;
    const std::int32_t n = l->getItemCount();
    // The inner minimum of 1 keeps the modulo below valid when the list is empty.
    const std::int32_t perColumn = std::max(std::max(1, ceilDiv(n, columns)), pageRowsForScroll());
    for (const std::u16string& path : paths)
    {
        const auto [item, k] = l->findItemIndexByPath(path);
        // A path that is not in this list is skipped, so one missing preset does not hide the
        // answer for the rest.
        if (!item || k < 0) continue;
        const bool visible =
            orientation == 1
                ? visibleRows * scrollOffset <= k && k <= visibleRows * (scrollOffset + columns) - 1
                : scrollOffset <= k % perColumn && k % perColumn < scrollOffset + columns * visibleRows;
        if (visible) return true;
    }
    return false;
}

AM_Graphic* AM_View_PresetSelector::getIcon(std::int32_t index) const
{
    if (index == 0) return getGraphic(0);
    // For an index below 1 this subtraction wraps to a huge value, but the index > 0 test in the
    // return rejects it before the vector is read.
    const auto at = static_cast<std::size_t>(index - 1);
    return index > 0 && at < markIcons.size() ? markIcons[at] : nullptr;
}

bool AM_View_PresetSelector::isAncestor(const AM_Object* sender) const
{
    // The walk starts at the parent, so this control does not count as its own ancestor.
    for (const AM_ViewControl* c = parentControl(); c; c = c->parentControl())
        if (static_cast<const AM_Object*>(c) == sender) return true;
    return false;
}

std::int32_t AM_View_PresetSelector::markCount(const ModulePresetList& l)
{
    // The library's first tag group holds its marks: junk, then the numbered favourites.
    const auto& library = l.getLibrary();
    // Without a library or its implementation there are no marks, which leaves the icon list empty
    // and getIcon() returning null for them.
    if (!library || !library->impl) return 0;
    const AM_Tags::Description& tags = library->impl->tagsDescription();
    return tags.groups.empty() ? 0 : static_cast<std::int32_t>(tags.groups.front()->tags.size());
}

void AM_View_PresetSelector::rebuildMarkIcons()
{
    // Position i must hold the icon of mark i, because getIcon() looks icons up by position. The
    // vector is therefore emptied and refilled in order.
    markIcons.clear();
    ModulePresetList* l = getList();
    if (!l) return;
    const std::int32_t count = markCount(*l);
    for (std::int32_t i = 0; i < count; ++i)
        markIcons.push_back(PresetFavouriteFolder::favouriteIconGraphic(i, l->viewMan()));
}

void AM_View_PresetSelector::offsetCheck()
{
    ModulePresetList* l = getList();
    if (!l || visibleRows == 0) return;
    const std::int32_t n = l->getItemCount();
    if (orientation == 1)
    {
        // Runs when the view reaches or passes the end of the list. With 25 items, 9 rows, 2
        // columns and an offset of 4, the check 54 >= 25 holds and the offset becomes 25 / 9 - 2 +
        // 1 = 1, so the last two columns are shown.
        if (visibleRows * (columns + scrollOffset) >= n)
            scrollOffset = std::max(0, n / visibleRows - columns + 1);
        return;
    }
    const std::int32_t perColumn = ceilDiv(n, columns);
    const std::int32_t pageRows =
        static_cast<std::int32_t>(bounds.height / kSelectorRow) - (scrollType == 2 ? 1 : 0);
    // A list shorter than a page returns to the top. Otherwise an offset too far past the end is
    // drawn back to the last page: in a single column of 25 entries with 10 rows, offset 20 meets
    // 25 < 29 and becomes 15.
    if (perColumn < pageRows)
        scrollOffset = 0;
    else if (perColumn < scrollOffset + visibleRows - 1)
        scrollOffset = std::max(0, perColumn - pageRows);
}

// --- messages ------------------------------------------------------------------------

std::int32_t AM_View_PresetSelector::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                    std::int32_t argument, void* data)
{
    // A list message that carries this list's name ends here with 0. The other messages are passed
    // on to the base class after their own handling.
    switch (message)
    {
    case kMsg_PresetChanged:
    case kMsg_PresetListRefreshed:
        // The list posts its name as the message's string.
        if (data && listName == *static_cast<const std::string*>(data))
        {
            // A nonzero argument brings the current entry into view. With zero the user's scroll
            // position is kept and merely corrected in case the list has shrunk.
            if (argument != 0)
                scrollToCurrent();
            else
                offsetCheck();
            invalidate();
            return 0;
        }
        break;
    case kMsg_PresetListRootChanged:
    case kMsg_LibraryReady:
    case kMsg_LibraryBusy:
    case kMsg_LibraryFullScan:
        // The library's state decides what is painted ("updating database..." while it is
        // busy), and painting reads it afresh.
        invalidate();
        break;
    case kMsg_LayerChanged:
        // Only a layer change sent from this control's own parent chain counts, and lastPaneValue
        // filters out repeats of the same value.
        if (isAncestor(sender) && argument != lastPaneValue)
        {
            ModulePresetList* l = getList();
            lastPaneValue = argument;
            if (l && l->getDatabase(0))
                AM_ViewControl::receiveMessage(sender, kMsg_PresetListRefreshed, argument, data);
        }
        break;
    case kMsg_SkinSetUp:
        // The getList() call comes first because it fills the list member that the second half of
        // the test reads.
        if (getList() && list->getLibrary()) rebuildMarkIcons();
        invalidate();
        break;
    case kMsg_PresetListItemsChanged:
        // The data is compared as a pointer, so changes to other lists are ignored. With several
        // entries selected the view stays put, as jumping to one of them would disturb a selection
        // being built.
        if (data && data == list && list->getSelection().size() == 1) scrollToCurrent();
        break;
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_View_PresetSelector::broadcastSelection()
{
    // To every control of the editor (the inspector shows the selection), not to the root alone.
    if (AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr)
        root->notifyBoss(kMsgToAll, kMsg_PresetListItemsChanged, 0, list);
}

// --- mouse and keys ------------------------------------------------------------------

void AM_View_PresetSelector::selectRange(PresetListItem* anchor, PresetListItem* clicked)
{
    // The clicked entry must end up last in the selection, whichever way the range runs, because a
    // later shift click trims from the back. With entries A to D, anchor B and click D add B, C,
    // D; anchor D and click B collect B, C, D here and add D, C, B.
    std::vector<PresetListItem*> reversed;
    bool inside = false, anchorFirst = false;
    for (PresetListItem* item : list->getItemList())
    {
        const bool edge = item == anchor || item == clicked;
        if (!inside && !edge) continue;
        if (!inside) anchorFirst = item == anchor;
        // An entry that is already selected is taken out first, so that adding it again gives it
        // its place in the new order.
        if (list->isSelected(item)) list->deselectItem(item, false);
        if (anchorFirst)
            list->addToSelection(item, false);
        else
            reversed.push_back(item);
        // The walk ends at the second of the two entries. If anchor and clicked are the same, no
        // second one would come, so it ends at once.
        const bool last = inside ? edge : anchor == clicked;
        inside = true;
        if (last) break;
    }
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
        list->addToSelection(*it, false);
}

bool AM_View_PresetSelector::playMouseDown(const vec2& p, std::uint32_t mods)
{
    if (!libraryUsable()) return false;
    pressModifiers = mods;
    movedSincePress = deselectOnRelease = false;
    // dragState is 0 after a press that has not moved, 1 while the scroll handle is held, and -1
    // once movement has been noted or the handle has been let go.
    dragState = 0;
    pressedItem = nullptr;
    if (scrollBarRect.width > 0.0f && selectorHolds(scrollBarRect, p))
    {
        // Without a step there is nothing to scroll by, and the drag code would divide by it.
        if (scrollStep <= 0.0f) return false;
        if (selectorHolds(handleRect, p))
        {
            // The press point becomes the reference that playMouseDrag() measures from.
            dragAnchor = p;
            dragState = 1;
            return true;
        }
        // A click beside the handle moves one column horizontally or one page of visible rows
        // vertically. Only the lower limit is applied here, since the next paint pulls back an
        // offset past the end.
        if (orientation == 1)
            scrollOffset = std::max(0, scrollOffset + (p.x < handleRect.x ? -1 : 1));
        else
        {
            VerticalLayout page;
            page.handle = handleRect;
            page.step = scrollStep;
            const std::int32_t by = page.pageRows();
            scrollOffset = std::max(0, scrollOffset + (p.y < handleRect.y ? -by : by));
        }
        invalidate();
        return false;
    }
    // Found before the button is checked, because the context menu also needs the entry under the
    // pointer. A right press leaves this method without touching the selection itself.
    pressedItem = itemAtPoint(p);
    if (mods & kRight) return showContextMenu(p, mods, pressedItem);
    if (!pressedItem)
    {
        list->clearSelection();
        invalidate();
        return false;
    }
    const bool shift = (mods & kShift) != 0, alt = (mods & kAlt) != 0;
    // True when exactly one of the two keys is held. With both held, the press is handled like a
    // plain click.
    if (shift != alt)
    {
        if (alt)
        {
            // Removing a selected entry waits for the button's release, because the same press may
            // be the start of a drag of the whole selection.
            if (list->isSelected(pressedItem))
                deselectOnRelease = true;
            else
            {
                list->addToSelection(pressedItem, false);
                broadcastSelection();
            }
        }
        else
        {
            auto [anchor, anchorIndex] = list->findCurrentItem();
            // A current preset that is not in this list cannot be one end of a range, and
            // selectRange() would not meet it on its walk.
            if (anchorIndex < 0) anchor = nullptr;
            // With no anchor the clicked entry is added alone, and the trimming below is skipped.
            if (!anchor && !list->isSelected(pressedItem)) list->addToSelection(pressedItem, false);
            if (!list->isSelected(pressedItem))
                selectRange(anchor, pressedItem);
            else if (anchor)
            {
                // Trim from the end until the clicked entry closes the selection; removing
                // whatever the last element names always ends.
                const std::u16string clicked = pressedItem->getFullPath();
                while (!list->getSelection().empty() && list->getSelection().back() != clicked)
                    if (PresetListItem* last = list->findItemByPath(list->getSelection().back()))
                        list->deselectItem(last, false);
                    else
                        break;
            }
            broadcastSelection();
        }
        invalidate();
    }
    else if (!(list->isSelected(pressedItem) && list->getSelection().size() > 1))
    {
        // A plain press on one entry of a larger selection does not get here, so the selection
        // survives and can be dragged. Other plain presses load the entry straight away.
        loadEntry(*pressedItem);
        invalidate();
    }
    // A press on a selected entry may become a drag of the selection.
    if (list->isSelected(pressedItem) && (!list->getLibrary() || list->getDatabase(1)))
    {
        // Stored before the session starts, so the modifiers of this press are in place once the
        // session is under way.
        dragModifiers = mods;
        if (viewMan) viewMan->startDragSession(this);
        return true;
    }
    return false;
}

AM_DragResult AM_View_PresetSelector::playMouseDrag(const vec2& p)
{
    if (dragState == 0)
    {
        // The first movement is just noted, which is enough to stop playMouseUp() from deselecting
        // the pressed entry.
        movedSincePress = true;
        dragState = -1;
    }
    else if (dragState == 1 && scrollStep > 0.0f)
    {
        if (orientation == 1)
        {
            // Only whole steps scroll, and the anchor moves by the same whole steps, so the
            // remainder is kept for the next call. With a step of 6.16, a move of 15 scrolls by 2,
            // shifts the anchor by 12.32 and carries 2.68 over.
            const auto s = static_cast<std::int32_t>((p.x - dragAnchor.x) / scrollStep);
            if (s == 0) return AM_DragResult::KeepPointer;
            scrollOffset = std::max(0, scrollOffset + s);
            dragAnchor.x += static_cast<float>(s) * scrollStep;
        }
        else
        {
            auto s = static_cast<std::int32_t>((p.y - dragAnchor.y) / scrollStep);
            if (s == 0) return AM_DragResult::KeepPointer;
            // The move is cut at both ends before the anchor follows it, so a pointer that
            // overshoots has to come back to the handle before it scrolls the other way. With 25
            // rows, 10 visible and offset 12, a move of 5 is cut to 3 and the offset stops at 15.
            if (scrollOffset + s < 0) s = -scrollOffset;
            const std::int32_t perColumn = ceilDiv(list ? list->getItemCount() : 0, columns);
            if (perColumn < s + visibleRows + scrollOffset) s = perColumn - visibleRows - scrollOffset;
            scrollOffset = std::max(0, scrollOffset + s);
            dragAnchor.y += static_cast<float>(s) * scrollStep;
        }
        invalidate();
    }
    return AM_DragResult::KeepPointer;
}

void AM_View_PresetSelector::playMouseUp(const vec2&)
{
    // Completes the removal that an alt press put off. It is dropped if the pointer moved, since
    // the press was then a drag.
    if (deselectOnRelease && !movedSincePress && (pressModifiers & kAlt) && list && pressedItem &&
        list->isSelected(pressedItem))
    {
        list->deselectItem(pressedItem, false);
        broadcastSelection();
    }
    if (dragState == 1) dragState = -1;
    movedSincePress = deselectOnRelease = false;
    pressModifiers = 0;
    invalidate();
}

void AM_View_PresetSelector::playDoubleClick(const vec2& p, std::uint32_t mods)
{
    // The first press loaded the entry; the second press of a double click does not load
    // it again. Over the entries it clears the layer memory when that port is connected;
    // on the scroll bar beside the handle it pages again.
    const bool onBar = scrollBarRect.width > 0.0f && selectorHolds(scrollBarRect, p);
    if (!onBar && getPort(kPortLayerMem) && getPort(kPortLayerMem)->parameter >= 0)
    {
        const float zero = 0.0f;
        // Zero is sent through the port, so the connected parameter itself changes and not just
        // this control.
        setAndSendParameterValue(kPortLayerMem, &zero);
        return;
    }
    // The handle is left out because a press there would start a drag instead of paging.
    if (onBar && scrollStep > 0.0f && !selectorHolds(handleRect, p)) playMouseDown(p, mods);
}

void AM_View_PresetSelector::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    // A positive v moves towards the start of the list, and natural scrolling reverses the sign.
    const bool natural = viewMan && viewMan->isNaturalScrolling();
    std::int32_t v = natural ? -dy : dy;
    if (orientation == 1 && viewMan)
    {
        // In the horizontal layout an ordinary wheel still drives the columns through dy. When the
        // wheel mode is set, the sideways movement dx is used instead.
        if (!viewMan->getMouseWheelMode())
            v = viewMan->getScrollHorizontal(false) ? -v : v;
        else
            v = natural ? -dx : dx;
    }
    // There is no upper limit here; the layout done by the next paint brings the offset back to
    // the last page.
    scrollOffset = std::max(0, scrollOffset - v);
    invalidate();
}

void AM_View_PresetSelector::loadEntry(PresetListItem& item)
{
    list->loadItem(item);
    // Showing the name in a preset saver is optional. The entry has already been loaded when this
    // returns, and an object of that name but of another class is ignored by the cast.
    if (presetSaverName.empty() || !viewMan || !viewMan->getRootControl()) return;
    auto* saver = dynamic_cast<AM_View_PresetSaver*>(
        findGuiObjectByName(viewMan->getRootControl(), presetSaverName.c_str()));
    // The saver cuts the name at a whole character to fit its text parameter.
    if (saver) saver->setStringParameterText(list->getPresetName());
}

bool AM_View_PresetSelector::handleKeyEvent(std::int32_t code, std::uint32_t mods)
{
    if (!libraryUsable()) return false;
    const std::int32_t n = list->getItemCount();
    const auto [current, index] = list->findCurrentItem();
    // The arrow keys start from the current entry, so its index must be valid for this list before
    // it is used.
    const bool listed = current && index >= 0 && index < n;
    const auto loadAt = [this](std::int32_t at)
    { loadEntry(*list->getItemList()[static_cast<std::size_t>(at)]); };
    switch (code)
    {
    case AM_KeyCode::Left:
    case AM_KeyCode::Right:
    {
        if (!listed || columns < 2 || visibleRows <= 0) return false;
        // One column sideways is visibleRows items: with 9 rows, Right goes from index 4 to 13. A
        // target outside the list is refused, so the cursor does not wrap round.
        const std::int32_t target = index + (code == AM_KeyCode::Left ? -visibleRows : visibleRows);
        if (target < 0 || target >= n) return false;
        loadAt(target);
        // The target is one column away from the current entry, so a shift by a single column
        // follows it.
        if (target < scrollOffset * visibleRows)
            --scrollOffset;
        else if (target >= (columns + scrollOffset) * visibleRows)
            ++scrollOffset;
        invalidate();
        return true;
    }
    case AM_KeyCode::Up:
    case AM_KeyCode::Down:
    {
        if (!listed)
        {
            // With no current entry in the list, Down loads the first one as a way in, while Up is
            // left unhandled.
            if (code != AM_KeyCode::Down || n == 0) return false;
            loadAt(0);
            return true;
        }
        const std::int32_t target = index + (code == AM_KeyCode::Up ? -1 : 1);
        if (target < 0 || target >= n) return false;
        loadAt(target);
        // The row count has to be fresh before scrollToCurrent(), which uses it to decide whether
        // the entry is in view.
        updateVisibleRows();
        scrollToCurrent();
        return true;
    }
    case 'C':
    case 'c':
        // Alt must be the sole modifier. With a library, copying and pasting need getDatabase(1),
        // a different request from the getDatabase(0) that libraryUsable() makes.
        if (mods != kAlt || list->getSelection().empty() || (list->getLibrary() && !list->getDatabase(1)))
            return false;
        copySelection(list->getSelection());
        return true;
    case 'V':
    case 'v':
        if (mods != kAlt || (list->getLibrary() && !list->getDatabase(1))) return false;
        pasteInto(list->getCurrentFileFolder());
        return true;
    default:
        return false;
    }
}

// --- painting ------------------------------------------------------------------------

void AM_View_PresetSelector::drawEntry(AM_Context& c, const PresetListItem& item, const AM_Rect& bar,
                                       const AM_Rect& textRect, const AM_Rect& iconRect)
{
    const bool selected = list->isSelected(&item);
    // The mark is -1 for none, 0 for junk and 1 or more for a favourite. An item without a
    // database entry counts as unmarked.
    const std::int32_t m = item.entry ? item.entry->favourite : -1;
    const auto slot = [this](std::int32_t i) { return getColour(i); };
    AM_Colour* barColour = nullptr;
    // A mark's own highlight colour wins when the skin has one, otherwise the common highlight is
    // used. If both are missing, the unselected mark colour below is the last resort.
    if (selected)
        barColour = m >= 1 && slot(kSelFavHiliteBack)    ? slot(kSelFavHiliteBack)
                    : m == 0 && slot(kSelJunkHiliteBack) ? slot(kSelJunkHiliteBack)
                                                         : slot(kSelHiliteBack);
    if (!barColour) barColour = m >= 1 ? slot(kSelFavBack) : m == 0 ? slot(kSelJunkBack) : nullptr;
    if (barColour)
    {
        c.setColour(barColour);
        c.fillRect(bar);
    }
    // The entry whose context menu is open is framed while the menu shows.
    if (!selected && &item == contextItem)
        if (AM_Colour* frame = slot(kSelHiliteBack))
        {
            c.setColour(frame);
            c.strokeRect(bar, 2.0f);
        }
    AM_Colour* textColour = slot(kSelText);
    if (selected)
    {
        // Later assignments win: the common highlight text replaces the normal colour and is in
        // turn replaced by the mark's highlight text. A missing colour leaves the previous choice
        // in place.
        if (slot(kSelHiliteText)) textColour = slot(kSelHiliteText);
        if (m >= 1 && slot(kSelFavHiliteText)) textColour = slot(kSelFavHiliteText);
        if (m == 0 && slot(kSelJunkHiliteText)) textColour = slot(kSelJunkHiliteText);
    }
    else if (m >= 1 && slot(kSelFavText))
        textColour = slot(kSelFavText);
    else if (m == 0 && slot(kSelJunkText))
        textColour = slot(kSelJunkText);
    if (textColour)
        c.setColour(textColour);
    else
        c.setColourRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    // The display name is preferred; the entry's own name is used when the display name is empty.
    const std::string& name = item.displayName.empty() && item.entry ? item.entry->name : item.displayName;
    // Clipping cuts long names at the edge of the text area so they do not run into the next
    // column. It must be popped before the icon is painted, because the icon lies outside that
    // area.
    c.pushClip();
    c.intersectClip(textRect);
    AM_TextControl::drawAligned(c, name.c_str(), textRect, textAlign, textVAlign, fontSize);
    c.popClip();
    // Shifted by one because getIcon() keeps index 0 for the background, so junk with mark 0 asks
    // for index 1.
    if (m != -1)
        if (AM_Graphic* icon = getIcon(m + 1)) icon->paint(c, iconRect, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
}

void AM_View_PresetSelector::drawVertical(AM_Context& c, const std::vector<PresetListItem*>& items)
{
    const VerticalLayout l =
        layoutVertical(static_cast<std::int32_t>(items.size()), columns, bounds, lineHeight, scrollOffset);
    // Stored for the code that runs between paints: hit tests, paging and scrollToIndex() rely on
    // them. The corrected offset also replaces one that had run past the end.
    rows = l.rows;
    visibleRows = l.visibleRows;
    scrollOffset = l.scrollOffset;
    const float y0 = bounds.y + textVOffset - static_cast<float>(scrollOffset) * lineHeight;
    std::int32_t r = 0, col = 0;
    for (const PresetListItem* item : items)
    {
        // Stops as soon as the columns are used up, so nothing is drawn beyond the last one.
        if (col >= columns) break;
        const float x = bounds.x + static_cast<float>(col * l.columnWidth);
        const float y = y0 + static_cast<float>(r) * kSelectorRow;
        // A 16 high row is drawn when more than half of it lies within the control, which decides
        // about the rows cut by the top and bottom edges.
        if (y > bounds.y - 8.0f && y < bounds.y + bounds.height - 8.0f)
            drawEntry(c, *item, {x, y + 3.0f, static_cast<float>(l.columnWidth), 14.0f},
                      {x + 16.0f, y, static_cast<float>(l.columnWidth) - 16.0f, 16.0f},
                      {x, y + 3.0f, 14.0f, 14.0f});
        if (++r == rows)
        {
            r = 0;
            ++col;
        }
    }
    if (!l.scrolls) return;
    // playMouseDown() tests against these copies, so a click is matched with the bar as it was
    // painted.
    scrollBarRect = l.bar;
    handleRect = l.handle;
    scrollStep = l.step;
    if (AM_Colour* border = getColour(kSelScrollBorder)) c.setColour(border);
    c.strokeRect(l.bar, 1.0f);
    if (AM_Colour* bar = getColour(kSelScrollBar))
    {
        c.setColour(bar);
        fillCapsule(c, l.handle, true);
    }
}

void AM_View_PresetSelector::drawHorizontal(AM_Context& c, const std::vector<PresetListItem*>& items)
{
    // Must come first: the number of rows decides how many items fit in a column and whether there
    // is a scroll bar.
    updateVisibleRows();
    const std::int32_t v = visibleRows;
    if (v <= 0) return;
    const auto n = static_cast<std::int32_t>(items.size());
    std::int32_t tc = 1;
    const bool scrolls = n > columns * v;
    if (scrolls)
    {
        // The total number of columns, with the offset held so that the last page stays full. 50
        // items at 9 rows need 6 columns; with 2 shown, an offset of 5 is brought back to 4.
        tc = ceilDiv(n, v);
        if (tc < scrollOffset + columns) scrollOffset = std::max(0, tc - columns);
    }
    else
        scrollOffset = 0;
    rows = v;
    const std::int32_t first = v * scrollOffset;
    // The last page may be partly filled: at offset 4 with 9 rows the first item is 36, so of 50
    // items min(18, 14) = 14 are drawn.
    const std::int32_t shown = std::min(columns * v, n - first);
    const std::int32_t cw = static_cast<std::int32_t>(bounds.width) / columns;
    for (std::int32_t i = 0; i < shown; ++i)
    {
        // Items run down a column before going on to the next, so i / v is the column and i % v
        // the row, matching the index that itemAtPoint() computes.
        const float x = bounds.x + static_cast<float>((i / v) * cw);
        const float y = bounds.y + textVOffset + static_cast<float>(i % v) * lineHeight;
        drawEntry(c, *items[static_cast<std::size_t>(first + i)],
                  {x, y + 3.0f, static_cast<float>(cw), lineHeight - 2.0f},
                  {x + lineHeight, y, static_cast<float>(cw) - lineHeight, lineHeight},
                  {x, y + 3.0f, lineHeight - 2.0f, lineHeight - 2.0f});
    }
    if (!scrolls)
    {
        // The zero width tells the mouse code that there is no bar, so the strip where it used to
        // be takes clicks on entries again.
        scrollStep = 0.0f;
        scrollBarRect.width = handleRect.width = 0.0f;
        return;
    }
    scrollBarRect = {bounds.x + 0.5f, bounds.y + bounds.height - 12.0f + 0.5f, bounds.width - 1.0f, 11.0f};
    // One step is one column's share of the bar. A bar 200 wide with 6 columns gives 199 / 6 =
    // 33.2; the handle for 2 columns is 66.3 wide and at offset 4 it ends exactly where the travel
    // ends.
    scrollStep = (scrollBarRect.width - 1.0f) / static_cast<float>(tc);
    handleRect = {scrollBarRect.x + 0.5f + static_cast<float>(scrollOffset) * scrollStep,
                  scrollBarRect.y + 0.5f, static_cast<float>(columns) * scrollStep, 10.0f};
    if (AM_Colour* border = getColour(kSelScrollBorder)) c.setColour(border);
    c.strokeRect(scrollBarRect, 1.0f);
    if (AM_Colour* bar = getColour(kSelScrollBar))
    {
        c.setColour(bar);
        fillCapsule(c, handleRect, false);
    }
}

void AM_View_PresetSelector::draw(AM_Context& c)
{
    ModulePresetList* l = getList();
    if (!l) return;
    c.setFontSize(fontSize);
    if (AM_Graphic* background = getGraphic(0))
        background->paint(c, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* back = getColour(kSelBackground))
    {
        c.setColour(back);
        c.fillRect(bounds);
    }
    if (AM_Colour* text = getColour(kSelText))
        c.setColour(text);
    else
        c.setColourRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    // Having a library but no database means the list cannot be shown yet. This is tested before
    // the item count, so a busy library reads as updating and not as an empty folder.
    const bool updating = l->getLibrary() && !l->getDatabase(0);
    if (updating || l->getItemCount() == 0)
    {
        AM_Locale* locale = viewMan ? viewMan->getRuntime().locale.get() : nullptr;
        const std::string shown = AM_Locale::getString(locale, updating ? "updating database..." : "folder empty");
        AM_TextControl::drawAligned(c, shown.c_str(), bounds, 1, 1, fontSize);
        return;
    }
    // One local copy of the list serves the whole paint, so the layout and the drawn rows work
    // from the same items.
    const std::vector<PresetListItem*> items = l->getItemList();
    if (orientation == 1)
        drawHorizontal(c, items);
    else
        drawVertical(c, items);
}
