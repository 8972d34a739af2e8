/*
 * Shows the stored and transient preferences as a scrolling list or a grid of columns, grouped by
 * section, and lets the user pick a new value from a popup menu. Skin properties first collect
 * group definitions, display names and ignore lists; showing the control then turns them and the
 * preference store into groups of items. Drawing computes the layout, clamps the scroll offset and
 * records the rectangles of the value boxes, expand buttons and scrollbar, relative to the
 * control. Mouse handling tests against those recorded rectangles, so it depends on a draw having
 * happened. A click on a value box remembers its entry and opens the menu, and the menu command
 * writes the chosen option through the view manager.
 */
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_GuiScale.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_Log.h"

// These four are static, so a skin that sets a gap on one menu changes it for every instance.
float AM_View_PreferencesMenu::gapYRow = 5.0f;
float AM_View_PreferencesMenu::gapXColumn = 10.0f;
float AM_View_PreferencesMenu::headerHeight = 15.0f;
// Derived, not set by the skin: layoutStep computes it from the font size and gapYRow, and it
// stays zero until then.
float AM_View_PreferencesMenu::rowHeight = 0.0f;
// The position in this list is also the index into the caller's array of hidden flags in
// closeBrowserOverlays, so the order and the count have to stay in step with it.
const char* const AM_View_PreferencesMenu::kOverlayNames[kNumOverlays] = {"PresetBrowserOVL", "TagPane",
                                                                          "GeneralLinkOVL"};

namespace
{
// The order must match PrefsColour below, whose values are the slots passed to getColour. The
// constructor hands over the length as a literal 10, so a new colour needs an entry here, an
// enumerator and a new count.
const AM_Name32 kPrefsColours[] = {
    AM_Name32("Background"),           AM_Name32("Border"),           AM_Name32("Text"),
    AM_Name32("BackgroundScrollPane"), AM_Name32("BorderScrollPane"), AM_Name32("ScrollbarBG"),
    AM_Name32("ScrollbarHandle"),      AM_Name32("HeaderTextColour"), AM_Name32("HeaderColour"),
    AM_Name32("PropertyNameColour")};
// Same rule as for the colours: the order follows PrefsGraphic, and the constructor passes the
// length as a literal 3.
const AM_Name32 kPrefsGraphics[] = {AM_Name32("ScrollUp"), AM_Name32("ScrollDown"), AM_Name32("Expand")};
enum PrefsColour : std::int32_t
{
    kBackground = 0,
    kBorder,
    kText,
    kBackgroundScrollPane,
    kBorderScrollPane,
    kScrollbarBG,
    kScrollbarHandle,
    kHeaderTextColour,
    kHeaderColour,
    kPropertyNameColour,
};
enum PrefsGraphic : std::int32_t
{
    kScrollUp = 0,
    kScrollDown,
    kExpand,
};

// Compared with the entry's own name, not its label, so a display name from the skin does not
// switch off the footnote.
constexpr const char* kBaseLatencyEntry = "BaseLatencyBuffer16";
constexpr const char* kBaseLatencyNote =
    "* We recommend leaving the 'Base Latency' setting at '16 samples' unless your host supports regular "
    "buffer "
    "sizes. Setting 'Base Latency' to 'off' may cause audio distortion.\n";

// Hidden from the page whatever the skin says: settings the editor keeps for itself and
// those of the preset browser, which has its own switches.
const char* const kBuiltInIgnored[] = {"LayerSelector",
                                       "KeyControl",
                                       "NKS Colour Fit",
                                       "NKS Auto Map",
                                       "PrefixParamNamesWithModule",
                                       "ShortModuleName",
                                       "Mouse Wheel Timeout",
                                       "TouchPad Wheel Timeout",
                                       "Auto Tag Features",
                                       "Iterative Mode",
                                       "ShowJunk",
                                       "ShowEmptyFolders",
                                       "ShowTagInspector",
                                       "ShowPresetInspector",
                                       "Profile Preset Scan",
                                       "Slow Preset Scan",
                                       "Consolidate Library",
                                       "Hide Search History Folder",
                                       "Hide Saved Searches Folder",
                                       "Hide Bank Folder",
                                       "Hide Favourites Folder",
                                       "Hide Junk Folder",
                                       "Hide Tags Folder",
                                       "Hide Author Folder",
                                       "Hide Discover Folder",
                                       "Hide Duplicate Names Folder",
                                       "Hide Showcase Folder",
                                       "Factory Content Creation"};

// Names from the skin are cut to 31 characters before they are stored, and again before they are
// compared with stored ones. A 40 character name keeps its first 31, so two names that differ only
// after that count as the same.
std::string cut31(const std::string& s)
{
    return s.substr(0, 31);
}

bool contains(const std::vector<std::string>& list, const char* text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// rebuildList adds the built-in names each time the menu is shown; without the test the list would
// grow with each showing.
void appendOnce(std::vector<std::string>& list, const char* text)
{
    if (!contains(list, text)) list.emplace_back(text);
}

// "a->b": false (and the log line) without the delimiter.
bool splitAt(const char* value, const char* delimiter, std::string& before, std::string& after)
{
    // A null value becomes an empty text, which holds no delimiter and so ends in the log line. On
    // failure the two outputs are left untouched.
    const std::string text = value ? value : "";
    const std::size_t at = text.find(delimiter);
    if (at == std::string::npos)
    {
        AM_STD::logPrintf("AM_View_PreferencesMenu::setProperty no delimiter '%s' found, will ignore: %s",
                          delimiter, text.c_str());
        return false;
    }
    // The split is at the first delimiter, which belongs to neither part: "A->B->C" gives "A" and
    // "B->C".
    before = text.substr(0, at);
    after = text.substr(at + std::strlen(delimiter));
    return true;
}

AM_View_Property floatRecord(const char* name, float* field, float minimum, float maximum, float defaultValue,
                             float step)
{
    return floatProperty(name, field, minimum, maximum, defaultValue, step);
}

AM_View_Property intRecord(const char* name, std::int32_t* field, float minimum, float maximum,
                           float defaultValue)
{
    AM_View_Property r = integerProperty(name, field, nullptr, minimum, maximum, defaultValue);
    r.step = 1.0f;
    return r;
}

// The edges count as inside, so even a rectangle of zero size contains its own corner. That is why
// mouseDown also checks the width of an expand button.
bool within(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// A header or value box: moved by half a pixel, filled, outlined.
AM_Rect halfPixelBox(const AM_Rect& r)
{
    // A line one pixel wide is centred on its path, so the half pixel makes it cover whole pixels.
    // A box at x 10 with width 100 becomes 10.5 to 109.5, and its outline fills exactly 10 to 110.
    return {r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f};
}
} // namespace

std::string AM_View_PreferencesMenu::Item::label() const
{
    // The skin's display name wins over the entry's name; an item without an entry gives an empty
    // label instead of reading through null.
    return !displayName.empty() ? displayName : std::string(entry ? entry->name : "");
}

AM_View_PreferencesMenu::AM_View_PreferencesMenu(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 0, nullptr, 0, nullptr, 10, kPrefsColours, 3, kPrefsGraphics, false);
    setDefaultName(getObjectId());
}

AM_View_PreferencesMenu::~AM_View_PreferencesMenu() = default;

// --- the list model ------------------------------------------------------------------------

void AM_View_PreferencesMenu::rebuildList()
{
    // The old groups are destroyed here, and with them their expanded state. The grid cells point
    // into the groups and their items, so they must be computed again before use; draw and the
    // mouse handlers do that in grid mode.
    groups.clear();
    for (const auto& definition : groupDefinitions)
    {
        auto group = std::make_unique<PreferencesMenuGroup>();
        group->name = definition->name;
        group->members = definition->members;
        group->newColumn = definition->newColumn;
        groups.push_back(std::move(group));
    }
    // The built-in names go into the same list the skin fills, so outputProperties writes them too
    // once the menu has been shown.
    for (const char* name : kBuiltInIgnored)
        appendOnce(preferenceIgnoreList, name);
    // The host's own thread pool leaves the engine nothing to choose; of the formats only
    // the CLAP adapter hands the engine one.
    if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
        if (AM_AudioMan* engine = vi->getAudioMan(); engine && engine->threadPoolRequest)
            appendOnce(preferenceIgnoreList, "Number Of Threads");
    // Without a store the defined groups stay empty, and drawing skips empty groups.
    AM_PreferencesView* store = viewMan ? viewMan->getSharedPreferenceView() : nullptr;
    if (!store) return;
    // Stored entries come before transient ones. This order decides where the groups made for
    // undefined sections appear, and which of two equal labels comes first after the sort.
    for (AM_PreferenceEntry* list : {store->storedList(), store->transientList()})
        for (AM_PreferenceEntry* e = list; e; e = e->next)
        {
            if (contains(sectionIgnoreList, e->section) || contains(preferenceIgnoreList, e->name)) continue;
            // An entry without options could only open an empty menu, so it is logged and left
            // out.
            if (e->optionCount <= 0 || !e->optionNames)
            {
                AM_STD::logPrintf(
                    "preference %s for control %s will not be shown in menu because there are no "
                    "values defined",
                    e->name, e->section);
                continue;
            }
            // The display name is looked up by the entry's raw name and kept in the item, so
            // sorting and drawing use the same label.
            Item item{e, {}};
            for (const DisplayName& d : preferenceDisplayNames)
                if (d.name == e->name) item.displayName = d.display;
            bool placed = false;
            // The search does not stop at the first match: a section that is a member of two
            // groups has its preferences shown in both.
            for (const auto& group : groups)
                if (contains(group->members, e->section))
                {
                    group->items.push_back(item);
                    placed = true;
                }
            if (placed) continue;
            // A section no group claims gets its own group, with the section as its member. The
            // next entry of that section then finds the group in the loop above, so only the first
            // one creates it. The title is cut to 31 characters, while the member keeps the full
            // section name for matching.
            auto group = std::make_unique<PreferencesMenuGroup>();
            group->name = cut31(e->section);
            group->members.emplace_back(e->section);
            group->items.push_back(item);
            groups.push_back(std::move(group));
        }
    // Sorting must come after the last item is placed and before cells are computed, because it
    // moves the items the cells point to. It is stable, so items with equal labels keep the order
    // of the store.
    for (const auto& group : groups)
        std::stable_sort(group->items.begin(), group->items.end(),
                         [](const Item& a, const Item& b)
                         {
                             // Bytes compare unsigned: upper case sorts first.
                             const std::string la = a.label();
                             const std::string lb = b.label();
                             return std::lexicographical_compare(
                                 la.begin(), la.end(), lb.begin(), lb.end(),
                                 [](char x, char y)
                                 { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
                         });
}

std::string AM_View_PreferencesMenu::valueText(const char* preference, const char* value) const
{
    // Two passes let the later match win: names given for "All" come first, then those of the
    // preference itself. With "off" shown as "Disabled" for "All" and as "Host" for one
    // preference, that preference shows "Host". Both passes compare the raw value, so one
    // replacement is never fed into another.
    std::string shown = value ? value : "";
    for (const char* owner : {"All", preference})
        for (const ValueName& v : valueDisplayNames)
            if (owner && v.preference == owner && v.value == (value ? value : "")) shown = v.display;
    return shown;
}

std::string AM_View_PreferencesMenu::boxText(const AM_PreferenceEntry& entry) const
{
    // The value is shown only if it is one of the entry's options; a stored value that is no
    // longer offered shows as "-select-" until the user picks one.
    for (std::int32_t i = 0; i < entry.optionCount; ++i)
        if (entry.optionNames[i].view() == entry.value) return valueText(entry.name, entry.value);
    return "-select-";
}

// --- layout --------------------------------------------------------------------------------

void AM_View_PreferencesMenu::layoutStep()
{
    // Works out the control's width and the area of the scrolling list. draw calls it before
    // anything that reads listHeight or rowHeight.
    const auto columns = static_cast<float>(gridColumnCount);
    // Columns are separated by one gap fewer than there are columns: three columns of 200 with a
    // distance of 10 need 2 * 10 + 3 * 200 = 620. A count below 1 means the single list, which is
    // one header wide.
    const float lists =
        gridColumnCount < 1 ? headerWidth : (columns - 1.0f) * gridColumnDistance + columns * headerWidth;
    const float width =
        std::max(100.0f, lists + scrollbarOffsetX + scrollbarWidth + 2.0f * static_cast<float>(padding));
    // The size is set only when it differs, since this runs on each draw and on property changes.
    if (width != bounds.width) setLayoutSize(width, bounds.height);
    // In the grid the list area is the last column, because only that one scrolls; the columns to
    // its left always stay in place.
    listX = bounds.x + static_cast<float>(padding) +
            (gridColumnCount < 1 ? 0.0f : (gridColumnDistance + headerWidth) * (columns - 1.0f));
    listY = bounds.y + 1.0f;
    listWidth = headerWidth;
    listHeight = bounds.height - 2.0f;
    // Height of a value box plus the gap below it: a factor of 1.2, a font size of 10 and a gap of
    // 5 give 17.
    rowHeight = rowHeightFactor * getFontSize() + gapYRow;
}

float AM_View_PreferencesMenu::contentHeight() const
{
    // In the grid this is the height computeGridCells found for the last column, so the cells must
    // have been computed first. In the list each part is cut to whole pixels before it is added:
    // two collapsed groups with a gap of 5 and a header of 15 give 2 * (20 + 2) + 5 = 49.
    if (gridMode()) return static_cast<float>(gridHeight);
    float total = 0.0f;
    for (const auto& group : groups)
    {
        if (group->expanded)
            total += std::trunc(firstRowGap() + headerHeight) +
                     std::trunc(static_cast<float>(group->items.size()) * rowHeight);
        else
            total += std::trunc(gapYRow + headerHeight);
        total += std::trunc(gapYRow / 2.0f);
    }
    return total + std::trunc(gapYRow);
}

void AM_View_PreferencesMenu::clampScroll()
{
    // The offset is zero at the top and negative when scrolled down. Content of 500 in a list of
    // 300 allows -200 to 0; content that fits allows only 0.
    const float lowest = -std::max(0.0f, contentHeight() - listHeight);
    scrollOffset = std::clamp(scrollOffset, lowest, 0.0f);
}

// Places headers and rows in the columns from top to bottom, relative to the control and without
// the scroll offset, which draw adds for the last column. A full column passes its rest on to the
// next; only the last one may run past the list height.
void AM_View_PreferencesMenu::computeGridCells()
{
    gridCells.clear();
    const std::int32_t last = gridColumnCount - 1;
    const float fontSize = getFontSize();
    std::int32_t column = 0;
    float y = gapYRow;
    bool first = true;
    const auto cellX = [&]
    { return static_cast<float>(column) * (gridColumnDistance + headerWidth) + static_cast<float>(padding); };
    for (const auto& group : groups)
    {
        if (group->items.empty()) continue;
        // The first group that has items does not ask for a new column, which would leave the
        // first column empty. In the last column the request is ignored, as there is nowhere to
        // go.
        if (!first && group->newColumn && column < last)
        {
            ++column;
            y = gapYRow;
        }
        first = false;
        // An expanded group needs room for its header and one row together, so that a header is
        // not left alone at the foot of a column.
        const float block =
            group->expanded ? firstRowGap() + headerHeight + rowHeightFactor * fontSize : headerHeight;
        // A block too tall for any column moves on until it reaches the last one, where it is
        // placed anyway and can be scrolled.
        while (column < last && y + block > listHeight)
        {
            ++column;
            y = gapYRow;
        }
        gridCells.push_back({group.get(), nullptr, column, cellX(), y});
        y += (group->expanded ? firstRowGap() : gapYRow) + headerHeight;
        if (group->expanded)
            for (const Item& item : group->items)
            {
                // Only the value box has to fit, not the gap below it: with a box of 12 and a gap
                // of 5, a row at 288 still fits a list of 300, although the next row would start
                // at 305.
                if (column < last && y + rowHeightFactor * fontSize > listHeight)
                {
                    ++column;
                    y = gapYRow;
                }
                gridCells.push_back({group.get(), &item, column, cellX(), y});
                y += rowHeight;
            }
        y += gapYRow / 2.0f;
    }
    if (column == last)
    {
        // Only the last column can overflow, so its end alone sets the scrollable height and
        // whether the content is too tall.
        gridHeight = static_cast<std::int32_t>(y + gapYRow);
        gridOverflow = listHeight < static_cast<float>(gridHeight);
    }
    else
        gridOverflow = false;
    if (gridColumnCount > 1 && gridOverflow)
    {
        // The cells are computed on each draw, so the flag limits the warning to one line until
        // the content fits again.
        if (!overflowWarned)
            AM_STD::logPrintf("WARNING! Preferences don't fit in PreferencesMenu with gridColumnCount > 1.");
        overflowWarned = true;
    }
    else
        overflowWarned = false;
}

// --- drawing -------------------------------------------------------------------------------

void AM_View_PreferencesMenu::drawBox(AM_Context& context, const AM_Rect& rect, AM_Colour* fillColour)
{
    // The fill is set in by another half pixel so that it stays inside the outline: for x 10 and
    // width 100 the outline runs along 10.5 and 109.5, and the fill covers 11 to 109. With a null
    // fill colour only the outline is drawn.
    const AM_Rect box = halfPixelBox(rect);
    if (fillColour)
    {
        context.setColour(fillColour);
        context.fillRect({box.x + 0.5f, box.y + 0.5f, box.width - 1.0f, box.height - 1.0f});
    }
    context.setColour(borderColour);
    context.strokeRect(box, 1.0f);
}

void AM_View_PreferencesMenu::drawHeader(AM_Context& context, PreferencesMenuGroup& group, float x, float y)
{
    // The position arrives relative to the control, as in the grid cells, and is made absolute
    // here for the context.
    const AM_Rect rect{bounds.x + x, bounds.y + y, headerWidth, headerHeight};
    drawBox(context, rect, headerColour);
    context.setColour(headerTextColour);
    context.setFontSize(headerFontSize);
    AM_Rect textRect = halfPixelBox(rect);
    textRect.y += static_cast<float>(headerTextVOffset);
    // Alignment 0 gets an indent of half the font size to keep the text off the border. The
    // underline starts at the same shifted x, so it follows the text.
    if (headerTextAlignment == 0) textRect.x += headerFontSize / 2.0f;
    context.drawText(group.name.c_str(), textRect, headerTextAlignment, 1);
    if (headerUnderlineLength > 0.0f)
    {
        const float lineY = rect.y + rect.height + headerUnderlineOffsetY;
        context.drawLine(vec2{textRect.x, lineY}, vec2{textRect.x + headerUnderlineLength, lineY},
                         headerUnderlineWidth);
    }
    if (showExpandButtons)
    {
        // The button is centred in a square as wide as the header is high, at the header's right
        // end. A header of 20 and a factor of 0.8 give a side of 16 with 2 free on each side.
        const float side = headerHeight * expandButtonSizeFactor;
        const float cellX = rect.x + rect.width - headerHeight;
        // Kept relative to the control, because mouseDown compares it with a relative point.
        group.buttonRect = {cellX + (headerHeight - side) / 2.0f - bounds.x,
                            rect.y + (headerHeight - side) / 2.0f - bounds.y, side, side};
        const AM_Rect button{group.buttonRect.x + bounds.x, group.buttonRect.y + bounds.y, side, side};
        context.strokeRect(button, 1.0f);
        if (AM_Graphic* expand = getGraphic(kExpand))
            expand->paint(context, button, group.expanded ? 1.0f : 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    }
    // The header uses its own font size; the rows drawn next count on the control's.
    context.setFontSize(getFontSize());
}

void AM_View_PreferencesMenu::noteBaseLatency(const Item& item)
{
    // The info text belongs to another control, found by name under the root. draw empties it
    // first and this fills it again when the entry's row is drawn, so it disappears when the entry
    // is ignored or its group is collapsed.
    if (std::strcmp(item.entry->name, kBaseLatencyEntry) != 0 || !viewMan || !viewMan->getRootControl())
        return;
    if (auto* info = dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()->findByName(kInfoControlName)))
    {
        setLabelText(info, kBaseLatencyNote);
        info->invalidate();
    }
}

void AM_View_PreferencesMenu::drawRow(AM_Context& context, const Item& item, float x, float y)
{
    const float fontSize = getFontSize();
    const bool baseLatency = std::strcmp(item.entry->name, kBaseLatencyEntry) == 0;
    // The star ties the row to the note, whose text starts with the same mark.
    const std::string label = (baseLatency ? "* " : "") + item.label();
    if (baseLatency) noteBaseLatency(item);
    AM_Rect nameRect{bounds.x + x + propertyNameOffsetX, bounds.y + y + getFontVOffset(), propertyNameWidth,
                     fontSize * 1.1f};
    // Drawn before the indent is added below, so the frame in edit mode shows the name area as it
    // is configured.
    if (isEditMode())
    {
        context.setColourRGBA32(0xff0000ffu);
        context.strokeRect(nameRect, 0.5f);
    }
    context.setColour(nameColour);
    if (nameTextAlignment == 0) nameRect.x += fontSize / 2.0f;
    context.drawText(label.c_str(), nameRect, nameTextAlignment, 1);
    // Relative to the control, for the click test; the absolute copy below is only for drawing.
    const AM_Rect box{x + propertyNameOffsetX + propertyNameWidth + gapXColumn, y, valueWidth,
                      rowHeightFactor * fontSize};
    const AM_Rect absolute{bounds.x + box.x, bounds.y + box.y, box.width, box.height};
    drawBox(context, absolute, getColour(kBackground));
    context.setColour(valueTextColour);
    context.drawText(boxText(*item.entry).c_str(), halfPixelBox(absolute), valueTextAlignment, 1);
    // The clickable area is one pixel larger on each side than the box: x 120 with width 80 reacts
    // from 119 to 201. The raw entry pointer is kept for mouseDown, and the list is emptied at the
    // start of the next draw.
    valueBoxes.push_back({{box.x - 1.0f, box.y - 1.0f, box.width + 2.0f, box.height + 2.0f}, item.entry});
}

float AM_View_PreferencesMenu::handleLengthFor(float span) const
{
    const float content = contentHeight();
    // The handle covers the same share of the track as the list does of the content: a list of 300
    // with content of 600 on a span of 200 gives 100.
    const float length = content > 0.0f ? listHeight / content * span : span;
    // The handle is at least twice as long as the bar is wide, so it can still be grabbed in a
    // long list. The inner minimum keeps the lower bound from passing the upper one, which
    // std::clamp does not allow: a bar of 15 on a span of 20 gives 20, not 30.
    return std::clamp(length, std::min(2.0f * scrollbarWidth, span), span);
}

void AM_View_PreferencesMenu::drawScrollbar(AM_Context& context, float x)
{
    const float s = scrollbarWidth;
    const float H = bounds.height;
    const float left = bounds.x + x;
    context.setColour(borderColour);
    const AM_Rect up{left, bounds.y, s, s};
    context.strokeRect(up, 1.0f);
    if (AM_Graphic* g = getGraphic(kScrollUp)) g->paint(context, up, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // The track leaves a fifth of the bar's width free next to each arrow button. With a width of
    // 15 and a height of 300 it starts at 18, is 264 long and ends at 282, while the lower button
    // starts at 285. Both values are relative to the control and are read again by the mouse
    // handlers.
    trackTop = s * 1.2f;
    trackLength = H - 2.4f * s;
    const AM_Rect track{left + 1.0f, bounds.y + trackTop + 1.0f, s - 2.0f, trackLength - 2.0f};
    if (AM_Colour* bg = getColour(kScrollbarBG))
    {
        context.setColour(bg);
        context.fillRect(track);
    }
    context.setColour(borderColour);
    context.strokeRect(track, 1.0f);
    const float inset = 0.15f * s;
    const AM_Rect inner{track.x + inset, track.y + inset, track.width - 2.0f * inset,
                        track.height - 2.0f * inset};
    handleLength = handleLengthFor(inner.height);
    const float content = contentHeight();
    float top = inner.y;
    // The handle's way down is the scrolled part of the hidden content. At an offset of -150, with
    // content of 600 in a list of 300, it sits halfway along its free travel. The second test also
    // keeps the divisor above zero.
    if (scrollOffset < 0.0f && content > listHeight)
        top += std::fabs(scrollOffset) / (content - listHeight) * (inner.height - handleLength);
    handleTop = top - bounds.y;
    context.setColour(getColour(kScrollbarHandle) ? getColour(kScrollbarHandle) : borderColour);
    context.fillRect({inner.x, top, inner.width, handleLength});
    context.setColour(borderColour);
    const AM_Rect down{left, bounds.y + H - s, s, s};
    context.strokeRect(down, 1.0f);
    if (AM_Graphic* g = getGraphic(kScrollDown)) g->paint(context, down, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // This is the top of the lower arrow button, not the end of the track; mouseDown treats a
    // press from here down as the arrow.
    trackBottom = H - s;
}

void AM_View_PreferencesMenu::draw(AM_Context& context)
{
    // The note shows only while its entry is drawn.
    if (viewMan && viewMan->getRootControl())
        if (auto* info =
                dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()->findByName(kInfoControlName)))
            setLabelText(info, "");
    // A colour the skin leaves out is looked up by name in the view manager. The result can still
    // be null when there is no view manager.
    const auto colourOr = [this](std::int32_t slot, const char* fallback)
    {
        AM_Colour* c = getColour(slot);
        return c ? c : (viewMan ? viewMan->findColour(fallback) : nullptr);
    };
    borderColour = colourOr(kBorder, "black");
    valueTextColour = colourOr(kText, "red");
    headerTextColour = colourOr(kHeaderTextColour, "black");
    headerColour = colourOr(kHeaderColour, "white");
    nameColour = colourOr(kPropertyNameColour, "white");
    // The order matters: the cells need the list height and row height from layoutStep, and the
    // clamp needs the content height from the cells. Clamping here also catches offsets that
    // mouseDrag leaves out of range and content that shrank when a group was collapsed.
    layoutStep();
    if (gridMode()) computeGridCells();
    clampScroll();
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    // drawRow fills this again, so clicks are tested against what was drawn last.
    valueBoxes.clear();
    const auto paneBox = [&](const AM_Rect& r)
    {
        if (AM_Colour* fill = getColour(kBackgroundScrollPane))
        {
            context.setColour(fill);
            context.fillRect(r);
        }
        if (AM_Colour* border = getColour(kBorderScrollPane))
        {
            context.setColour(border);
            context.strokeRect(r, 1.0f);
        }
    };
    context.pushClip();
    if (!gridMode())
    {
        // Painted before the clip is narrowed, because the pane reaches into the padding on both
        // sides of the list.
        paneBox({listX - static_cast<float>(padding), listY, listWidth + 2.0f * static_cast<float>(padding),
                 listHeight});
        // Keeps scrolled rows off the pane's border, with 6 pixels free at the top and 2 at the
        // bottom. The clip is removed before the scrollbar is drawn, since the bar lies outside
        // it.
        context.intersectClip({listX, listY + 6.0f, listWidth, listHeight - 8.0f});
        float y = gapYRow + scrollOffset;
        for (const auto& group : groups)
        {
            if (group->items.empty()) continue;
            drawHeader(context, *group, static_cast<float>(padding), y);
            if (!group->expanded)
            {
                y += gapYRow + headerHeight + gapYRow / 2.0f;
                continue;
            }
            float rowTop = y + firstRowGap() + headerHeight;
            for (const Item& item : group->items)
            {
                drawRow(context, item, static_cast<float>(padding), rowTop);
                rowTop += rowHeight;
            }
            y = rowTop + gapYRow / 2.0f;
        }
        context.popClip();
        drawScrollbar(context, scrollbarOffsetX + headerWidth + 2.0f * static_cast<float>(padding));
        return;
    }
    for (std::int32_t i = 0; i < gridColumnCount; ++i)
        paneBox({bounds.x + static_cast<float>(i) * (gridColumnDistance + headerWidth), bounds.y + 1.0f,
                 headerWidth + 2.0f * static_cast<float>(padding), listHeight});
    // With one column the clip can be the list itself. With several, the list area is only the
    // last column, so clipping to it would hide the others.
    if (gridColumnCount == 1)
        context.intersectClip({listX, listY, listWidth, listHeight});
    else
        context.intersectClip(bounds);
    for (const GridCell& cell : gridCells)
    {
        // Only cells of the last column move with the scroll offset.
        const float y = cell.y + (cell.column == gridColumnCount - 1 ? scrollOffset : 0.0f);
        if (cell.item)
            drawRow(context, *cell.item, cell.x, y);
        else
            drawHeader(context, *cell.group, cell.x, y);
    }
    context.popClip();
    if (scrollbarShown())
        drawScrollbar(context, listX - bounds.x + listWidth + scrollbarOffsetX + static_cast<float>(padding));
}

// --- interaction ---------------------------------------------------------------------------

bool AM_View_PreferencesMenu::mouseDown(const vec2& point, std::uint32_t)
{
    // The layout and cells are refreshed so that the scrollbar test below works with the current
    // columns and overflow.
    if (gridMode())
    {
        layoutStep();
        computeGridCells();
    }
    currentEditPreference = nullptr;
    const vec2 relative{point.x - bounds.x, point.y - bounds.y};
    // Value boxes are tested first, and a hit ends the handling with the menu's result.
    for (const ValueBox& box : valueBoxes)
        if (within(box.rect, relative) && box.entry) return openValueMenu(point, box.entry);
    if (scrollbarShown() &&
        relative.x >= listX - bounds.x + listWidth + scrollbarOffsetX + static_cast<float>(padding))
    {
        const float length = handleLengthFor(trackLength);
        // An arrow press moves the list by a fifth of the handle's free travel, but by at least
        // 10: a track of 264 with a handle of 114 gives 30.
        const float page = std::max(10.0f, (trackLength - length) / 5.0f);
        if (relative.y <= trackTop)
        {
            scrollOffset += page;
            clampScroll();
            invalidate();
            return false;
        }
        if (relative.y >= trackBottom)
        {
            scrollOffset -= page;
            clampScroll();
            invalidate();
            return false;
        }
        // mouseDrag does nothing unless this is set. The arrow branches return before it, so
        // holding an arrow does not drag.
        draggingScrollbar = true;
        // Remembers where on the handle the pointer took hold, so that the handle does not jump to
        // put its top under the pointer.
        if (relative.y >= handleTop && relative.y <= handleTop + handleLength)
            grabOffset = relative.y - handleTop;
        return true;
    }
    // Reached only by presses that hit neither a value box nor the scrollbar. The new state takes
    // effect at the next draw, which lays out the rows again.
    for (const auto& group : groups)
        if (within(group->buttonRect, relative) && group->buttonRect.width > 0.0f)
        {
            group->expanded = !group->expanded;
            invalidate();
        }
    return false;
}

AM_DragResult AM_View_PreferencesMenu::mouseDrag(const vec2& point)
{
    if (!draggingScrollbar) return AM_DragResult::KeepPointer;
    // Cut to whole pixels, and ignored outside the track, so the list stays put while the pointer
    // is beyond its ends.
    const auto y = static_cast<float>(static_cast<std::int32_t>(point.y - bounds.y));
    if (y >= trackTop && y <= trackTop + trackLength)
    {
        // Scrolls by the distance between the pointer and the point where the handle was grabbed,
        // as last drawn. With the handle at 50, a grab offset of 10 and the pointer at 65, the
        // offset drops by 5. The next draw clamps the offset and moves handleTop, from which the
        // following event measures.
        scrollOffset -= y - (grabOffset + handleTop);
        invalidate();
    }
    return AM_DragResult::KeepPointer;
}

void AM_View_PreferencesMenu::mouseUp(const vec2&)
{
    draggingScrollbar = false;
}

void AM_View_PreferencesMenu::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    float delta = static_cast<float>(dy);
    if (viewMan && viewMan->isNaturalScrolling()) delta = -delta;
    if (gridMode())
    {
        layoutStep();
        computeGridCells();
    }
    // The product is cut toward zero before the jitter test below: one notch at a speed of 1.9
    // gives 1 and is dropped, while -2 at 1.5 gives -3 and scrolls.
    const auto step = static_cast<std::int32_t>(delta * scrollSpeed);
    // Content that fits has nothing to scroll, so any old offset is reset here, even by a step
    // that would be dropped.
    if (listHeight > contentHeight())
    {
        scrollOffset = 0.0f;
        invalidate();
        return;
    }
    // A single step is a touchpad's jitter: it does not scroll.
    if (step >= -1 && step <= 1) return;
    scrollOffset += static_cast<float>(step);
    clampScroll();
    invalidate();
}

bool AM_View_PreferencesMenu::openValueMenu(const vec2& point, AM_PreferenceEntry* entry)
{
    // Kept for writeChoice, since the menu command brings back only an option number.
    currentEditPreference = entry;
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    vm.beginPopupMenu(this, point, 0);
    // If the value matches no option, the tick stays on the first one, while the value box shows
    // "-select-".
    std::int32_t ticked = 0;
    for (std::int32_t i = 0; i < entry->optionCount; ++i)
        if (entry->optionNames[i].view() == entry->value) ticked = i;
    for (std::int32_t i = 0; i < entry->optionCount; ++i)
    {
        const std::string text = valueText(entry->name, entry->optionNames[i].c_str());
        const std::uint32_t flags = AM_MenuEntry::kOwnedText | AM_Menu::Action::kCheckable |
                                    (i == ticked ? AM_Menu::Action::kChecked : 0u);
        // The upper half of the id holds the option number plus one and the lower half marks it as
        // a value entry; the third option has 3 in the upper half. executeMenuCommand takes this
        // apart again, so both must change together.
        vm.addPopupItem(0, ((i + 1) << 16) | kValueEntries, text.c_str(), &entry->optionNames[i], flags,
                        nullptr);
    }
    return vm.runMenu(0);
}

void AM_View_PreferencesMenu::writeChoice(std::int32_t index)
{
    AM_PreferenceEntry* e = currentEditPreference;
    if (!e || !viewMan) return;
    // An id with nothing in its upper half arrives here as -1 and is refused before it can index
    // the options.
    if (index < 0 || index >= e->optionCount)
    {
        AM_STD::logPrintf("ERROR!! Well, currentEditPref should not be null at this point..");
        return;
    }
    AM_ViewMan& vm = *viewMan;
    // The store may move or replace the entry: everything is copied first.
    const std::string section = e->section;
    const std::string name = e->name;
    const std::string value = e->optionNames[index].c_str();
    const std::int32_t id = e->id;
    const std::int32_t kind = e->kind;
    // The gamma is set by option number rather than by its text, and the general store call below
    // is skipped.
    if (name == "Graphics Gamma")
    {
        vm.setGraphicsGamma(index);
        return;
    }
    // The option text is compared with each scale step written as a percentage, so a step of 1.25
    // matches "125%". Rounding matters because a float times 100 can land just below the whole
    // number. The function then goes on, so the preference itself is stored as well.
    if (name == "DefaultUISize")
        for (std::int32_t step = 0; step < AM_GuiScale::kSteps; ++step)
        {
            char label[8];
            std::snprintf(label, sizeof label, "%d%%",
                          static_cast<int>(std::lround(AM_GuiScale::scaleSteps[step] * 100.0f)));
            if (value == label) vm.setUserScale(AM_GuiScale::scaleSteps[step], false);
        }
    // Only a name among the loaded themes takes this path; any other value is stored like an
    // ordinary preference.
    if (name == "DefaultSkin")
    {
        const std::vector<AM_ViewMan::Theme>& themes = vm.getThemes();
        if (std::any_of(themes.begin(), themes.end(),
                        [&](const AM_ViewMan::Theme& t) { return t.name == value; }))
        {
            // The view manager applies the skin and keeps its name in the state; the other
            // listeners are not told.
            vm.setPreferenceQuiet(section.c_str(), name.c_str(), value.c_str(), id, kind, true);
            vm.preferenceChanged(name.c_str(), value.c_str());
            return;
        }
    }
    vm.setPreference(section.c_str(), name.c_str(), value.c_str(), id, kind, true);
    // Sent after the value has been stored, so a receiver that looks it up finds the new one.
    if (name == "WireTransparency" || name == "WireWeight")
        vm.notifyBoss(AM_ViewControl::kKindControl, kMsg_WirePreferences, 0, nullptr);
    vm.invalidateAll();
}

bool AM_View_PreferencesMenu::executeMenuCommand(const vec2& point, std::int32_t kind,
                                                 std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    // Made unsigned so that the shift below brings in zeros instead of copies of the sign bit.
    const auto word = static_cast<std::uint32_t>(entry.id);
    if (kind == 0 && (word & 0xFFFFu) == static_cast<std::uint32_t>(kValueEntries))
    {
        // Undoes the packing of openValueMenu: 3 in the upper half means option 2. Entry number 0
        // writes nothing and counts as handled.
        if (entryNumber != 0) writeChoice(static_cast<std::int32_t>(word >> 16) - 1);
        return entryNumber == 0 || !currentEditPreference;
    }
    // Menu commands other than value entries go to the base class. In edit mode the layout is then
    // computed again, because the row height depends on the font size.
    const bool handled = AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    if (isEditMode())
    {
        layoutStep();
        invalidate();
    }
    return handled;
}

std::int32_t AM_View_PreferencesMenu::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                     std::int32_t argument, void* data)
{
    if (message == kMsg_TextInputDone)
    {
        invalidate();
        return 0;
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

void AM_View_PreferencesMenu::closeBrowserOverlays(AM_ViewMan& viewMan, bool shown,
                                                   std::array<bool, kNumOverlays>& hidden)
{
    // Hides the listed overlays while the menu is shown and brings back only those it hid itself,
    // as noted in the caller's flags. If the tag pane was already closed, its flag stays false and
    // it remains closed afterwards. An overlay that someone else reopened in the meantime is not
    // shown twice, but its flag is still cleared.
    AM_ViewControl* root = viewMan.getRootControl();
    if (!root) return;
    for (std::int32_t i = 0; i < kNumOverlays; ++i)
    {
        auto* overlay = dynamic_cast<AM_ViewControl*>(root->findByName(kOverlayNames[i]));
        if (!overlay) continue;
        if (shown && overlay->isVisible(false))
        {
            overlay->setVisibleInLayers(false, 0xFFFFFFFFu, false);
            hidden[static_cast<std::size_t>(i)] = true;
        }
        else if (!shown && hidden[static_cast<std::size_t>(i)])
        {
            if (!overlay->isVisible(false)) overlay->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            hidden[static_cast<std::size_t>(i)] = false;
        }
    }
}

void AM_View_PreferencesMenu::visibilitySet(bool shown)
{
    // The list is rebuilt at each showing, which is when changes to the store, the groups, the
    // display names and the ignore lists reach the page.
    if (shown)
    {
        rebuildList();
        layoutStep();
    }
    if (viewMan) closeBrowserOverlays(*viewMan, shown, overlaysHidden);
    invalidate();
}

// --- skin and inspector --------------------------------------------------------------------

void AM_View_PreferencesMenu::copyAttributesTo(AM_FontControl&) const {}

void AM_View_PreferencesMenu::outputProperties(std::FILE* file)
{
    if (!file) return;
    AM_FontControl::outputProperties(file);
    const char* n = getName();
    // Keys and value formats here and below must match what setProperty reads, or a saved skin
    // would not load back the same.
    const struct
    {
        const char* key;
        std::int32_t value;
    } ints[] = {{"nameTextAlignment", nameTextAlignment},   {"headerTextAlignment", headerTextAlignment},
                {"valueTextAlignment", valueTextAlignment}, {"padding", padding},
                {"headerTextVOffset", headerTextVOffset},   {"showExpandButtons", showExpandButtons ? 1 : 0}};
    for (const auto& i : ints)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%d'", n, i.key, i.value);
    // Each member gets its own line, with the column mark repeated: "Audio" in a group "Engine"
    // that starts a column is written as "Audio->NC_Engine". setProperty joins the lines into one
    // group again.
    for (const auto& g : groupDefinitions)
        for (const std::string& member : g->members)
            std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroup' id='0' value='%s->%s%s'", n,
                         member.c_str(), g->newColumn ? "NC_" : "", g->name.c_str());
    for (const DisplayName& d : preferenceDisplayNames)
        std::fprintf(file, "\nPROPERTY control='%s' name='PreferenceDisplayName' id='0' value='%s->%s'", n,
                     d.name.c_str(), d.display.c_str());
    for (const ValueName& v : valueDisplayNames)
        std::fprintf(file, "\nPROPERTY control='%s' name='ValueDisplayName' id='0' value='%s:%s->%s'", n,
                     v.preference.c_str(), v.value.c_str(), v.display.c_str());
    for (const std::string& s : sectionIgnoreList)
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroupIgnoreList' id='0' value='%s'", n,
                     s.c_str());
    for (const std::string& p : preferenceIgnoreList)
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToPreferenceIgnoreList' id='0' value='%s'", n,
                     p.c_str());
}

void AM_View_PreferencesMenu::setProperty(const char* name, std::int32_t id, const char* value)
{
    // The base class sees each property first, including a null name or value; only the code after
    // it relies on both being set.
    AM_FontControl::setProperty(name, id, value);
    if (!name || !value) return;
    const std::string key = name;
    std::string before;
    std::string after;
    if (key == "AddToGroup")
    {
        if (!splitAt(value, "->", before, after)) return;
        // The "NC_" mark is removed before the name is cut, so it does not use up any of the 31
        // characters.
        bool newColumn = after.rfind("NC_", 0) == 0;
        const std::string group = cut31(newColumn ? after.substr(3) : after);
        const std::string member = cut31(before);
        // Further lines for a known group add members to it. The column mark is only ever switched
        // on, so one marked line is enough for the whole group.
        for (const auto& g : groupDefinitions)
            if (g->name == group)
            {
                g->members.push_back(member);
                g->newColumn = g->newColumn || newColumn;
                return;
            }
        auto g = std::make_unique<PreferencesMenuGroup>();
        g->name = group;
        g->members.push_back(member);
        g->newColumn = newColumn;
        groupDefinitions.push_back(std::move(g));
        return;
    }
    if (key == "PreferenceDisplayName")
    {
        if (!splitAt(value, "->", before, after)) return;
        // A repeated name replaces the earlier text, so there is one display name per preference.
        for (DisplayName& d : preferenceDisplayNames)
            if (d.name == cut31(before))
            {
                d.display = cut31(after);
                return;
            }
        preferenceDisplayNames.push_back({cut31(before), cut31(after)});
        return;
    }
    if (key == "ValueDisplayName")
    {
        std::string rest;
        // The colon is split off first, so a value may itself contain one: "Mode:a:b->X" names the
        // preference "Mode", the value "a:b" and the text "X".
        if (!splitAt(value, ":", before, rest)) return;
        std::string shownValue;
        if (!splitAt(rest.c_str(), "->", shownValue, after)) return;
        for (ValueName& v : valueDisplayNames)
            if (v.preference == cut31(before) && v.value == cut31(shownValue))
            {
                v.display = cut31(after);
                return;
            }
        valueDisplayNames.push_back({cut31(before), cut31(shownValue), cut31(after)});
        return;
    }
    if (key == "AddToGroupIgnoreList")
    {
        // Stored uncut, unlike the names above, and compared in full with the entry's section in
        // rebuildList.
        appendOnce(sectionIgnoreList, value);
        return;
    }
    if (key == "AddToPreferenceIgnoreList")
    {
        appendOnce(preferenceIgnoreList, value);
        return;
    }
    AM_TextControl::readStyleProperty(*this, name, value, false);
    const struct
    {
        const char* key;
        float* field;
    } floats[] = {{"headerFontSize", &headerFontSize},
                  {"gapYRow", &gapYRow},
                  {"gapXColumn", &gapXColumn},
                  {"scrollbarOffsetX", &scrollbarOffsetX},
                  {"propertyNameOffsetX", &propertyNameOffsetX},
                  {"rowHeightFactor", &rowHeightFactor},
                  {"headerWidth", &headerWidth},
                  {"valueWidth", &valueWidth},
                  {"propertyNameWidth", &propertyNameWidth},
                  {"scrollSpeed", &scrollSpeed},
                  {"expandButtonSizeFactor", &expandButtonSizeFactor},
                  {"scrollbarWidth", &scrollbarWidth},
                  {"HLUnderscoreLength", &headerUnderlineLength},
                  {"HLUnderscoreWidth", &headerUnderlineWidth},
                  {"HLUnderscoreOffsetY", &headerUnderlineOffsetY}};
    for (const auto& f : floats)
        if (key == f.key) AM_TextControl::scanFloat(value, *f.field);
    const struct
    {
        const char* key;
        std::int32_t* field;
        bool alignment;
    } ints[] = {{"nameTextAlignment", &nameTextAlignment, true},
                {"headerTextAlignment", &headerTextAlignment, true},
                {"valueTextAlignment", &valueTextAlignment, true},
                {"padding", &padding, false},
                {"headerTextVOffset", &headerTextVOffset, false}};
    // Alignments are capped at 2, the highest value the property records offer; padding and the
    // text offset are taken as read.
    for (const auto& i : ints)
        if (key == i.key)
        {
            AM_TextControl::scanInt(value, *i.field);
            if (i.alignment && *i.field > 2) *i.field = 2;
        }
    if (key == "showExpandButtons")
    {
        std::int32_t on = showExpandButtons ? 1 : 0;
        AM_TextControl::scanInt(value, on);
        showExpandButtons = on != 0;
    }
    // The list properties above return early because they matter only at the next rebuildList.
    // What arrives here can change sizes, so the layout is updated at once.
    layoutStep();
    invalidate();
}

std::int32_t AM_View_PreferencesMenu::describeProperties(AM_View_Property* records)
{
    // The base class writes its records first and returns their count, and 25 more follow, so the
    // caller's array needs room for both. The records hold the addresses of the fields and must
    // not outlive this control; those of headerHeight, gapYRow and gapXColumn point to values
    // shared by all instances.
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = floatRecord("headerWidth", &headerWidth, 1, 400, 200, 1);
    records[n++] = floatRecord("headerFontSize", &headerFontSize, 10, 50, 10, 1);
    records[n++] = floatRecord("headerHeight", &headerHeight, 10, 70, 10, 1);
    records[n++] = intRecord("padding", &padding, 1, 30, 1);
    records[n++] = intRecord("headerTextVOffset", &headerTextVOffset, -30, 30, 0);
    records[n++] = intRecord("nameTextAlignment", &nameTextAlignment, 0, 2, 1);
    records[n++] = intRecord("headerTextAlignment", &headerTextAlignment, 0, 2, 1);
    records[n++] = intRecord("valueTextAlignment", &valueTextAlignment, 0, 2, 1);
    records[n++] = floatRecord("gapYRow", &gapYRow, 1, 50, 10, 1);
    records[n++] = floatRecord("gapXColumn", &gapXColumn, 1, 100, 10, 1);
    records[n++] = floatRecord("rowHeightFactor", &rowHeightFactor, 1, 10, 1.2f, 0.1f);
    records[n++] = floatRecord("propertyNameOffsetX", &propertyNameOffsetX, 1, 300, 100, 1);
    records[n++] = floatRecord("valueWidth", &valueWidth, 1, 300, 100, 1);
    records[n++] = floatRecord("propertyNameWidth", &propertyNameWidth, 1, 300, 100, 1);
    records[n++] = floatRecord("scrollbarOffsetX", &scrollbarOffsetX, 1, 100, 10, 1);
    records[n++] = floatRecord("scrollbarWidth", &scrollbarWidth, 1, 100, 15, 1);
    records[n++] = floatRecord("expandButtonSizeFactor", &expandButtonSizeFactor, 0.1f, 1, 0.8f, 0.1f);
    records[n++] = floatRecord("scrollSpeed", &scrollSpeed, 1, 100, 1, 1);
    records[n++] = yesNoProperty("showExpandButtons", &showExpandButtons, false);
    records[n++] = floatRecord("HLUnderscoreLength", &headerUnderlineLength, 0, 400, 0, 1);
    records[n++] = floatRecord("HLUnderscoreOffsetY", &headerUnderlineOffsetY, -50, 50, 0, 1);
    records[n++] = floatRecord("HLUnderscoreWidth", &headerUnderlineWidth, 1, 10, 2, 0.1f);
    // Zero selects the single scrolling list, and 1 to 5 the grid with that many columns.
    records[n++] = intRecord("gridColumnCount", &gridColumnCount, 0, 5, 0);
    records[n++] = floatRecord("gridColumnDistance", &gridColumnDistance, 0, 200, 10, 1);
    records[n++] =
        floatRecord("groupHeaderPreferenceDistance", &groupHeaderPreferenceDistance, -1, 200, -1, 1);
    return n;
}
