/*
 * Draws a strip of tabs, laid out across or down, and turns clicks, wheel steps and drags over it
 * into a layer change on the attached client panes, a new value on parameter port 0, or both. The
 * first client pane, when there is one, supplies the tab count, the current tab and the layer
 * names; without it the port's parameter range and value names stand in. Hit testing and drawing
 * run layout() first, because the tab rectangles depend on the bounds, the count and the flags.
 * Incoming values reach the panes through setParameterValue, while a click switches the panes
 * first and then sends the value. A selector with panes but no parameter value of its own can
 * restore its layer from a preference that holds the layer's name.
 */
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Both kinds are listed for the port, but connectParameterPort takes minimum, maximum and default
// from an integer parameter only; with a float one the previous range stays.
const std::int32_t kSelectorKinds[] = {kParamKind_Int, kParamKind_Float};
const AM_ViewPortDefinition kSelectorPorts[] = {{0, "integer", 2, kSelectorKinds}};
// The order must match the Colour enum below, whose values are used as indexes in getColour, and
// the count must match the 5 given to declareResources.
const AM_Name32 kSelectorColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text"),
                                      AM_Name32("BackgroundHilite"), AM_Name32("TextHilite")};
// Index 0 is painted beneath the tabs and index 1 over them, so swapping the two names would swap
// the layers in draw().
const AM_Name32 kSelectorGraphics[] = {AM_Name32("SelectorBackground"), AM_Name32("SelectorForeGround")};
enum Colour : std::int32_t
{
    kBackground,
    kBorder,
    kText,
    kBackgroundHilite,
    kTextHilite,
};
// Menu ids pack two numbers: the command in the low 16 bits and a sub-number above them.
// Sub-number 3 gives 5 | (3 << 16) = 196613, which executeMenuCommand splits again.
constexpr std::int32_t kFlagsCommand = 5;
constexpr std::int32_t kAttachCommand = 16;
constexpr std::int32_t kPreferenceKind = 2;

// Just these two spellings count as true; "Yes", "1" and null all read as false.
bool yes(const char* v)
{
    return v && (std::strcmp(v, "yes") == 0 || std::strcmp(v, "YES") == 0);
}

// A label cut to 31 bytes, never inside a character.
std::string cutLabel(const char* text)
{
    // Callers pass layer names on without a check, so null becomes an empty label here; building a
    // std::string from null is undefined.
    if (!text) return {};
    return std::string(text, AM_NameField::wholeCharacterLength(text, AM_View_LayerSelector::kLabelChars));
}

// All four edges belong to the rectangle, so a point on the border of two neighbours is in both,
// and hitTab, which stops at the first match, gives it to the lower index.
bool contains(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

float readNumber(const char* text)
{
    // Skins written with a decimal comma read as well.
    std::string s = text ? text : "";
    // In a locale with a decimal point "12,5" is read as 12.5. Text that does not start with a
    // number gives 0.
    std::replace(s.begin(), s.end(), ',', '.');
    return std::strtof(s.c_str(), nullptr);
}
} // namespace

AM_View_LayerSelector::AM_View_LayerSelector(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 1, kSelectorPorts, 0, nullptr, 5, kSelectorColours, 2, kSelectorGraphics, false);
    setDefaultName(getObjectId());
}

// --- model ----------------------------------------------------------------------------------

bool AM_View_LayerSelector::hasOwnParameter()
{
    const AM_ParameterPort* p = getPort(0);
    // A parameter standing at its "none" value of -1 counts as not having one, which lets the
    // default view preference decide the layer.
    return p && p->parameter >= 0 && !(hasNoneValue && value == -1.0f);
}

std::int32_t AM_View_LayerSelector::tabCount()
{
    if (AM_ViewControl* first = firstClient()) return first->getNumLayers();
    // The range includes both ends: minimum 0 and maximum 3 give 3 - 0 + 1 = 4 tabs. An inverted
    // range is held at 0, as layout() uses the count as a vector size.
    if (getParamInfo(0)) return std::max(0, static_cast<std::int32_t>(valueMax - valueMin + 1.0f));
    return 1;
}

std::int32_t AM_View_LayerSelector::currentTab()
{
    if (AM_ViewControl* first = firstClient()) return first->getCurrentLayer();
    if (getParamInfo(0)) return static_cast<std::int32_t>(value - valueMin);
    return 0;
}

std::string AM_View_LayerSelector::tabLabel(std::int32_t tab)
{
    if (tab < 0) return {};
    // A custom label comes before the layer name, and an empty one counts as not set. Value names
    // are used only without a client pane, even if the pane's layer has no name.
    if (static_cast<std::size_t>(tab) < customStrings.size() &&
        !customStrings[static_cast<std::size_t>(tab)].empty())
        return customStrings[static_cast<std::size_t>(tab)];
    if (AM_ViewControl* first = firstClient()) return cutLabel(first->getLayerName(tab));
    if (static_cast<std::size_t>(tab) < valueNames.size()) return valueNames[static_cast<std::size_t>(tab)];
    return {};
}

void AM_View_LayerSelector::equalLayout(std::int32_t m, const AM_Rect& area)
{
    if (static_cast<std::int32_t>(tabRects.size()) > m) tabRects.clear();
    tabRects.resize(static_cast<std::size_t>(std::max(m, 0)));
    for (std::int32_t i = 0; i < m; ++i)
    {
        AM_Rect& r = tabRects[static_cast<std::size_t>(i)];
        const auto f = static_cast<float>(i);
        const auto count = static_cast<float>(m);
        // With area.x 10, a width of 120 and four tabs, tab 2 starts at 10 + 2 * 120 / 4 = 70 and
        // is 30 wide.
        r = vertical ? AM_Rect{area.x, area.y + f * area.height / count, area.width, area.height / count}
                     : AM_Rect{area.x + f * area.width / count, area.y, area.width / count, area.height};
        // Equal spacing also resets the text offsets, so a caller that wants to keep them has to
        // save them first, as layout() does.
        if (static_cast<std::size_t>(i) < textOffsets.size()) textOffsets[static_cast<std::size_t>(i)] = 0.0f;
    }
}

void AM_View_LayerSelector::layout()
{
    const std::int32_t n = tabCount();
    // Labels follow the tab count: growth adds empty entries, while shrinking drops the labels
    // beyond the new end for good.
    customStrings.resize(static_cast<std::size_t>(n));
    // Fewer tabs than before reset all offsets to 0; more tabs keep the old offsets and add zeros.
    if (static_cast<std::int32_t>(textOffsets.size()) > n) textOffsets.clear();
    textOffsets.resize(static_cast<std::size_t>(n), 0.0f);
    // An inset of 1.5 on each side, so a width of 100 leaves 97. draw() strokes its frame on the
    // same rectangle, and the two must stay equal for the tabs to fill the frame.
    const AM_Rect area{bounds.x + 1.5f, bounds.y + 1.5f, bounds.width - 3.0f, bounds.height - 3.0f};
    // Custom widths exist only along x. The flag itself is cleared, so turning vertical off later
    // does not bring custom spacing back.
    if (vertical) customSpacing = false;
    if (!customSpacing)
    {
        // The current tab is not drawn when skipSelected is set, so the others share the area:
        // four tabs get three rectangles. A single tab keeps its one rectangle.
        equalLayout(skipSelected && n > 1 ? n - 1 : n, area);
        return;
    }
    // When the count no longer fits, the widths start again from equal shares, but the offsets are
    // put back because equalLayout zeroes them.
    if (static_cast<std::int32_t>(tabRects.size()) != n)
    {
        const std::vector<float> offsets = textOffsets;
        equalLayout(n, area);
        textOffsets = offsets;
    }
    if (n <= 1) return;
    // In custom spacing the widths are what counts. The x positions are chained from them again on
    // each pass, so a changed width moves the tabs after it.
    float x = area.x;
    for (AM_Rect& r : tabRects)
    {
        r.x = x;
        x += r.width;
        r.y = area.y;
        r.height = area.height;
    }
    const float right = tabRects.back().x + tabRects.back().width;
    // Widths are scaled to fill the area: 80 and 120 in an area of 100 give a scale of 0.5, so 40
    // and 60. The test right > area.x keeps the division away from zero when the widths add up to
    // nothing.
    if (std::fabs(right - (area.x + area.width)) > 0.001f && right > area.x)
    {
        const float scale = area.width / (right - area.x);
        for (AM_Rect& r : tabRects)
        {
            r.x = area.x + (r.x - area.x) * scale;
            r.width *= scale;
        }
    }
    // Left edges are put on half units, so 70.8 becomes 70.5. The widths no longer fit after this,
    // which is why the next loop derives them from neighbouring edges; the last tab keeps its
    // scaled width.
    for (AM_Rect& r : tabRects)
        r.x = std::floor(r.x) + 0.5f;
    for (std::size_t i = 0; i + 1 < tabRects.size(); ++i)
        tabRects[i].width = tabRects[i + 1].x - tabRects[i].x;
}

std::int32_t AM_View_LayerSelector::hitTab(const vec2& point)
{
    // The rectangles may be out of date after a change of bounds, flags or client, so they are
    // rebuilt before the test. The result is an index into tabRects, or -1 outside them.
    layout();
    for (std::size_t i = 0; i < tabRects.size(); ++i)
        if (contains(tabRects[i], point)) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t AM_View_LayerSelector::clickedTab(const vec2& point)
{
    std::int32_t tab = hitTab(point);
    // Turns a rectangle index into a tab number where the equal layout leaves out the current tab.
    // With four tabs and tab 1 current, rectangles 0, 1 and 2 stand for tabs 0, 2 and 3, so index
    // 1 becomes 2.
    if (skipSelected && tab >= 0 && tab >= currentTab()) ++tab;
    return tab;
}

void AM_View_LayerSelector::setCustomString(std::int32_t tab, const char* text)
{
    if (tab < 0) return;
    // The vector gets its size in layout(), so a label set before the first layout needs this
    // call; without it the range check below would drop it.
    if (customStrings.empty()) layout();
    if (static_cast<std::size_t>(tab) >= customStrings.size()) return;
    customStrings[static_cast<std::size_t>(tab)] = cutLabel(text);
}

// --- values and clients ----------------------------------------------------------------------

void AM_View_LayerSelector::sendValue(float v)
{
    setAndSendParameterValue(0, &v);
}

void AM_View_LayerSelector::switchClients(std::int32_t layer)
{
    for (AM_ViewControl* client : clients.clientPanes)
        if (client) client->selectLayer(layer);
}

void AM_View_LayerSelector::storeDefaultView()
{
    AM_ViewControl* first = firstClient();
    if (!first || !viewMan) return;
    // The layer's name is stored and not its number, so the preference still finds the layer after
    // the order of layers changes.
    const std::string name = cutLabel(first->getLayerName(first->getCurrentLayer()));
    viewMan->setPreference(getName(), "default", name.c_str(), 0, kPreferenceKind, true);
}

std::optional<std::string> AM_View_LayerSelector::readDefaultView()
{
    if (!viewMan) return std::nullopt;
    return viewMan->getPreference(getName(), "default", 0);
}

// The match is exact and case-sensitive, and with duplicate names the lowest layer wins. Returns
// false, changing nothing, without a client pane, a name or a match.
bool AM_View_LayerSelector::selectLayerByName(const char* name)
{
    AM_ViewControl* first = firstClient();
    if (!first || !name) return false;
    for (std::int32_t i = 0; i < first->getNumLayers(); ++i)
    {
        const char* layer = first->getLayerName(i);
        if (!layer || std::strcmp(layer, name) != 0) continue;
        // A parameter value counts from valueMin: with a minimum of 1, layer 2 is sent as 3.
        const float v = static_cast<float>(i) + (hasNoneValue ? 0.0f : valueMin);
        AM_STD::logPrintf("%s set by name to %s", getName(), name);
        value = v;
        // With a parameter only the value is sent and the panes are not touched here;
        // setParameterValue is the place that moves panes to match a value.
        if (getParamInfo(0))
            sendValue(v);
        else
            switchClients(i);
        return true;
    }
    return false;
}

void AM_View_LayerSelector::attachClientPane(AM_ViewControl* pane, std::int32_t slot)
{
    // Looking in the list before and after the attach tells a pane that has just joined from one
    // that was already there or was not taken; only the first kind is moved to the current layer.
    const bool wasListed = pane && std::find(std::begin(clients.clientPanes), std::end(clients.clientPanes),
                                             pane) != std::end(clients.clientPanes);
    clients.attachPane(pane, slot);
    const bool listed = pane && std::find(std::begin(clients.clientPanes), std::end(clients.clientPanes),
                                          pane) != std::end(clients.clientPanes);
    if (pane && listed && !wasListed && pane != firstClient() && getParamInfo(0))
    {
        // A pane joining beside the first one shows the selector's layer at once.
        const auto layer = static_cast<std::int32_t>(value - valueMin + 0.5f);
        if (layer >= 0 && layer < firstClient()->getNumLayers() && layer != pane->getCurrentLayer())
            pane->selectLayer(layer);
    }
    invalidate();
}

bool AM_View_LayerSelector::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == 0)
    {
        // Names and the none flag belong to the previous parameter, so they go first, also when
        // the port is disconnected with null.
        valueNames.clear();
        hasNoneValue = false;
        if (parameter && parameter->kindLow() == kParamKind_Int)
        {
            valueMin = parameter->minValue;
            valueMax = parameter->maxValue;
            valueDefault = parameter->defaultValue;
            // A minimum and default of -1 mean "nothing chosen" rather than a tab. A range of -1
            // to 5 becomes 0 to 5 and shows six tabs, not seven.
            if (valueMin == -1.0f && valueDefault == -1.0f)
            {
                valueMin = 0.0f;
                hasNoneValue = true;
            }
        }
        // Names need the view interface; without it the list stays empty. The loop below stops
        // after 4096 names so that a huge range cannot fill memory.
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        if (parameter && vi)
            for (auto i = static_cast<std::int32_t>(valueMin);
                 i <= static_cast<std::int32_t>(valueMax) && i - valueMin < 4096; ++i)
            {
                AM_View_Interface::ValueString text;
                vi->getParameterDisplayForValue(text, parameter->ParamID, static_cast<float>(i), 0);
                // The value's own text: a tab is too narrow for a unit beside it.
                valueNames.push_back(cutLabel(std::string(text.text()).c_str()));
            }
    }
    return AM_FontControl::connectParameterPort(port, parameter);
}

std::int32_t AM_View_LayerSelector::setParameterValue(std::int32_t port, const void* v)
{
    if (port == 0 && v) value = *static_cast<const float*>(v);
    const std::int32_t result = AM_FontControl::setParameterValue(port, v);
    if (port != 0 || !v) return result;
    // The "none" value asks the preference for a layer. What selectLayerByName sends is a layer
    // number from 0 up, so if that value comes back through this method it does not enter this
    // branch again.
    if (getParamInfo(0) && hasNoneValue && value == -1.0f)
        if (const std::optional<std::string> view = readDefaultView())
        {
            AM_STD::logPrintf("AM_View_LayerSelector %s set to %s", getName(), view->c_str());
            if (selectLayerByName(view->c_str()) && firstClient()) return result;
        }
    if (AM_ViewControl* first = firstClient())
    {
        // Rounds to the nearest layer with floor, not a plain cast. Value -1 with minimum 0 gives
        // floor(-0.5) = -1 and is rejected below, while a cast would cut it to 0 and open the
        // first layer.
        const auto layer = static_cast<std::int32_t>(std::floor(value - valueMin + 0.5f));
        // A pane already on that layer is left alone, so a value that returns after a click has
        // switched the panes causes no second switch.
        if (layer >= 0 && layer < first->getNumLayers() && layer != first->getCurrentLayer())
        {
            AM_STD::logPrintf("%s sets pane to layer %d", getName(), layer);
            switchClients(layer);
        }
    }
    return result;
}

std::int32_t AM_View_LayerSelector::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                   std::int32_t argument, void* data)
{
    // The client list holds plain pointers, so a pane being deleted has to leave it before
    // firstClient() is used further down.
    if (message == kMsg_ControlDeleted)
        if (auto* deleted = dynamic_cast<AM_ViewControl*>(sender)) clients.forgetClient(deleted);
    if ((message == kMsg_LayerChanged && sender && sender == firstClient()) || message == kMsg_TextInputDone)
    {
        if (message == kMsg_TextInputDone && argument == 0 && editTab >= 0)
        {
            // The terminator is forced before the buffer is read as a C string. Empty text removes
            // the custom label, and the tab shows its layer or value name again.
            editBuffer[sizeof editBuffer - 1] = 0;
            setCustomString(editTab, editBuffer);
            editTab = -1;
        }
        invalidate();
    }
    // The stored view applies only while no parameter decides the layer. A set-up message with a
    // non-zero argument is followed only if alwaysSyncToPrefs is set.
    if (message == kMsg_SkinSetUp && firstClient() && !hasOwnParameter() &&
        (argument == 0 || alwaysSyncToPrefs))
        if (const std::optional<std::string> view = readDefaultView()) selectLayerByName(view->c_str());
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

// --- mouse -----------------------------------------------------------------------------------

void AM_View_LayerSelector::buildDefaultViewMenu(AM_Menu::Menu& menu)
{
    menu.addAction("Set as Default View", [this] { storeDefaultView(); });
}

bool AM_View_LayerSelector::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    AM_ViewControl* first = firstClient();
    if (!first)
    {
        if (!getParamInfo(0)) return false;
        // Without panes a click only sends a value: with a minimum of 2, tab 1 gives floor(1 + 2 +
        // 0.5) = 3, held within the parameter's range.
        const float v = std::clamp(std::floor(static_cast<float>(clickedTab(point)) + valueMin + 0.5f),
                                   valueMin, valueMax);
        sendValue(v);
        return false;
    }
    // The menu is offered only where the preference is in use and is not written by every click
    // anyway, as alwaysSyncToPrefs does below.
    if ((modifiers & AM_Modifier::Secondary) && !hasOwnParameter() && !alwaysSyncToPrefs)
    {
        if (!viewMan) return false;
        AM_Menu::Menu menu(viewMan);
        buildDefaultViewMenu(menu);
        viewMan->showMenuAt(point, 0, menu);
        return false;
    }
    const std::int32_t tab = clickedTab(point);
    if (tab >= 0 && tab < tabCount())
    {
        // Panes go first, then the value: when the value arrives back at setParameterValue, the
        // layer is already current.
        switchClients(tab);
        if (getParamInfo(0)) sendValue(static_cast<float>(tab) + (hasNoneValue ? 0.0f : valueMin));
    }
    // Has to follow the switch, because storeDefaultView reads the current layer from the first
    // pane.
    if (alwaysSyncToPrefs) storeDefaultView();
    invalidate();
    return false;
}

bool AM_View_LayerSelector::openTabUnder(const vec2& point)
{
    if (!firstClient()) return false;
    const std::int32_t tab = clickedTab(point);
    // Unlike a click, this ignores the current tab and never writes the preference, so true means
    // that a layer change was asked for.
    if (tab < 0 || tab >= tabCount() || tab == currentTab()) return false;
    switchClients(tab);
    if (getParamInfo(0)) sendValue(static_cast<float>(tab) + (hasNoneValue ? 0.0f : valueMin));
    invalidate();
    return true;
}

bool AM_DragOverTabs::follow(AM_ViewControl* hit, const vec2& point)
{
    auto* selector = dynamic_cast<AM_View_LayerSelector*>(hit);
    const std::int32_t under = selector ? selector->hitTab(point) : -1;
    // Acts once per tab entered, so a drag resting on one tab does not keep switching. Moving off
    // the bar stores null and -1, which makes a return to the same tab count as new.
    if (selector == bar && under == tab) return false;
    bar = selector;
    tab = under;
    return selector && under >= 0 && selector->openTabUnder(point);
}

void AM_View_LayerSelector::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers,
                                       const vec2& point, bool extra)
{
    (void)dx;
    (void)extra;
    std::int32_t step = dy;
    if (isEditMode() && customSpacing)
    {
        const std::int32_t tab = hitTab(point);
        if (tab < 0) return;
        const auto t = static_cast<std::size_t>(tab);
        // In edit mode Shift with the wheel shifts the tab's text; without Shift the wheel moves
        // the divider between this tab and the next, so the last tab has nothing to move.
        if (modifiers & AM_Modifier::Shift)
        {
            textOffsets[t] += static_cast<float>(step);
            invalidate();
            return;
        }
        if (t + 1 < tabRects.size())
        {
            float s = static_cast<float>(step);
            AM_Rect& here = tabRects[t];
            AM_Rect& next = tabRects[t + 1];
            // Neither tab may fall below minTabWidth. With a minimum of 10, widths 40 and 12 and a
            // step of 5, s becomes 2 and the widths 42 and 10. Their sum is unchanged, so layout()
            // has nothing to rescale.
            s = std::min(s, next.width - minTabWidth);
            s = std::max(s, minTabWidth - here.width);
            // If a tab is already narrower than the minimum, the limits can turn the step round;
            // the divider then stays put rather than move against the wheel.
            if (s == 0.0f || (step > 0) != (s > 0.0f)) return;
            here.width += s;
            next.width -= s;
            next.x = here.x + here.width;
            layout();
            invalidate();
        }
    }
    AM_ViewControl* first = firstClient();
    if (!scrolling || !first) return;
    const std::int32_t n = first->getNumLayers();
    if (n <= 0) return;
    // Only the direction of the wheel counts, not its size, and the ends wrap: with four layers, a
    // step up from 3 gives 4 and so 0.
    std::int32_t layer = first->getCurrentLayer() + (step > 0 ? 1 : -1);
    if (layer >= n) layer = 0;
    if (layer < 0) layer = n - 1;
    switchClients(layer);
    if (getParamInfo(0)) sendValue(static_cast<float>(layer) + (hasNoneValue ? 0.0f : valueMin));
    invalidate();
}

bool AM_View_LayerSelector::mouseEnter(const vec2& point, const vec2&)
{
    if (!mouseOverDisplay || !viewMan) return false;
    const std::string label = tabLabel(clickedTab(point));
    if (label.empty()) return false;
    if (AM_InfoLine* line = viewMan->getInfoLine(1))
    {
        // The info line is shared, so the owner is noted; mouseExited clears the text only if this
        // selector still owns the line.
        line->owner = this;
        line->setNameText("open");
        line->setValueText(label.c_str());
        viewMan->showInfoLine(1);
    }
    return false;
}

void AM_View_LayerSelector::mouseExited(const vec2&, const vec2&)
{
    if (!mouseOverDisplay || !viewMan) return;
    AM_InfoLine* line = viewMan->getInfoLine(1);
    if (!line || line->owner != this) return;
    line->owner = nullptr;
    line->setNameText("");
    line->setValueText("");
    viewMan->showInfoLine(1);
}

// --- drawing ---------------------------------------------------------------------------------

void AM_View_LayerSelector::drawTab(AM_Context& context, const AM_Rect& slice, std::int32_t tab, bool current,
                                    float textOffset)
{
    if (current)
        if (AM_Colour* c = getColour(kBackgroundHilite))
        {
            context.setColour(c);
            context.fillRect(slice);
        }
    if (AM_Colour* text = getColour(kText))
    {
        // Without a TextHilite colour the current tab keeps the normal text colour; without a Text
        // colour no label is drawn at all.
        AM_Colour* hilite = current ? getColour(kTextHilite) : nullptr;
        context.setColour(hilite ? hilite : text);
        const std::string label = tabLabel(tab);
        const AM_Rect r{slice.x + textOffset, slice.y + getFontVOffset(), slice.width, slice.height};
        context.drawText(label.c_str(), r, getFontAlignment(), getFontVAlignment());
    }
    if (AM_Colour* border = getColour(kBorder))
    {
        context.setColour(border);
        const vec2 a{slice.x, slice.y};
        // Only the leading edge is drawn, left or top. The far edge of the last tab comes from the
        // frame stroked in draw().
        context.drawLine(
            a, vertical ? vec2{slice.x + slice.width, slice.y} : vec2{slice.x, slice.y + slice.height}, 1.0f);
    }
}

void AM_View_LayerSelector::draw(AM_Context& context)
{
    layout();
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(kBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    context.setFontSize(9.0f);
    if (getFont()) context.setFont(getFont());
    context.setFontSize(getFontSize());
    const AM_Rect area{bounds.x + 1.5f, bounds.y + 1.5f, bounds.width - 3.0f, bounds.height - 3.0f};
    if (AM_Colour* border = getColour(kBorder))
    {
        context.setColour(border);
        context.strokeRect(area, 1.0f);
    }
    const std::int32_t n = tabCount();
    const std::int32_t current = currentTab();
    const bool paneMode = firstClient() != nullptr;
    // With neither panes nor value names there is nothing to label, so only the background, frame
    // and graphics are painted.
    if (paneMode || !valueNames.empty())
    {
        std::size_t slot = 0;
        for (std::int32_t i = 0; i < n; ++i)
        {
            const bool isCurrent = i == current;
            if (isCurrent && skipSelected) continue;
            const bool own = paneMode && customSpacing;
            // Custom spacing has a rectangle per tab, the equal layout one per drawn tab. With tab
            // 1 of four skipped, tabs 0, 2 and 3 use rectangles 0, 1 and 2.
            const std::size_t index = own ? static_cast<std::size_t>(i) : slot;
            if (index >= tabRects.size()) break;
            drawTab(context, tabRects[index], i, isCurrent,
                    own ? textOffsets[static_cast<std::size_t>(i)] : 0.0f);
            ++slot;
        }
    }
    if (AM_Graphic* g = getGraphic(1))
    {
        // At least 1, so a single tab does not divide by zero. With five tabs and tab 2 current
        // the graphic gets position 2 / 4 = 0.5.
        const float span = static_cast<float>(std::max(n, 2) - 1);
        const float position = paneMode || getParamInfo(0) ? static_cast<float>(current) / span : 0.5f;
        g->paint(context, bounds, position, 0.0f, 1.0f, nullptr, nullptr);
    }
    if (isEditMode())
    {
        layout();
        context.setColourRGBAf(0.5f, 1.0f, 0.0f, 1.0f);
        for (const AM_Rect& r : tabRects)
            context.strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
    }
}

// --- skin text and menus ---------------------------------------------------------------------

void AM_View_LayerSelector::setProperty(const char* name, std::int32_t id, const char* text)
{
    // The comparisons below need real strings, so null is passed to the base class before any
    // strcmp.
    if (!name || !text)
    {
        AM_FontControl::setProperty(name, id, text);
        return;
    }
    if (std::strcmp(name, "clientpane") == 0)
    {
        if (id < 0 || id >= LayerSelectionExtension::kMaxClients || !viewMan) return;
        // The pane is looked up by name at this moment, so it has to exist under the root control
        // before this property is read; otherwise the slot is left as it was.
        auto* pane = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(viewMan->getRootControl(), text));
        if (!pane)
        {
            AM_STD::logPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", getName(), text);
            return;
        }
        attachClientPane(pane, id);
        return;
    }
    struct
    {
        const char* key;
        bool* flag;
    } const flags[] = {{"skipselected", &skipSelected},
                       {"vertical", &vertical},
                       {"scrolling", &scrolling},
                       {"throughMidiLearn", &throughMidiLearn}};
    for (const auto& f : flags)
        if (std::strcmp(name, f.key) == 0)
        {
            *f.flag = yes(text);
            return;
        }
    if (std::strcmp(name, "CustomSpacing") == 0)
    {
        customSpacing = yes(text);
        // Makes the rectangles at once, since LayerSpacing and TextOffset are dropped while their
        // index has no entry. Panes and this flag therefore have to be set before those two.
        layout();
        return;
    }
    if (std::strcmp(name, "LayerSpacing") == 0 || std::strcmp(name, "TextOffset") == 0)
    {
        if (!customSpacing || id < 0) return;
        const auto t = static_cast<std::size_t>(id);
        const float v = readNumber(text);
        if (name[0] == 'T')
        {
            if (t < textOffsets.size()) textOffsets[t] = v;
            return;
        }
        if (t >= tabRects.size()) return;
        // No layout() here: rescaling after a single width would distort it before the remaining
        // widths have been read.
        tabRects[t].width = v;
        if (t + 1 < tabRects.size()) tabRects[t + 1].x = tabRects[t].x + v;
        return;
    }
    if (std::strcmp(name, "CustomString") == 0)
    {
        setCustomString(id, text);
        return;
    }
    AM_FontControl::setProperty(name, id, text);
}

void AM_View_LayerSelector::outputProperties(std::FILE* file)
{
    AM_FontControl::outputProperties(file);
    if (!file) return;
    // The order of the lines matters for reading back: the panes give the tab count, and
    // CustomSpacing has to stand before the widths and offsets that depend on it.
    for (std::int32_t i = 0; i < LayerSelectionExtension::kMaxClients; ++i)
        if (const AM_ViewControl* pane = clients.clientPanes[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'", getName(), i,
                         pane->getName());
    if (skipSelected)
        std::fprintf(file, "\nPROPERTY control='%s' name='skipselected' id='1' value='YES'", getName());
    if (vertical) std::fprintf(file, "\nPROPERTY control='%s' name='vertical' id='1' value='YES'", getName());
    if (scrolling)
        std::fprintf(file, "\nPROPERTY control='%s' name='scrolling' id='1' value='YES'", getName());
    if (throughMidiLearn)
        std::fprintf(file, "\nPROPERTY control='%s' name='throughMidiLearn' id='0' value='YES'", getName());
    if (customSpacing)
    {
        std::fprintf(file, "\nPROPERTY control='%s' name='CustomSpacing' id='0' value='YES'", getName());
        layout();
        for (std::size_t i = 0; i < tabRects.size(); ++i)
            std::fprintf(file, "\nPROPERTY control='%s' name='LayerSpacing' id='%d' value='%f'", getName(),
                         static_cast<int>(i), static_cast<double>(tabRects[i].width));
        for (std::size_t i = 0; i < textOffsets.size(); ++i)
            if (textOffsets[i] != 0.0f)
                std::fprintf(file, "\nPROPERTY control='%s' name='TextOffset' id='%d' value='%f'", getName(),
                             static_cast<int>(i), static_cast<double>(textOffsets[i]));
    }
    for (std::size_t i = 0; i < customStrings.size(); ++i)
        if (!customStrings[i].empty())
            std::fprintf(file, "\nPROPERTY control='%s' name='CustomString' id='%d' value='%s'", getName(),
                         static_cast<int>(i), customStrings[i].c_str());
}

std::int32_t AM_View_LayerSelector::describeProperties(AM_View_Property* records)
{
    // The array needs room for five records after those of the base class; n runs on from the base
    // class's count and is returned as the total.
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = yesNoProperty("throughMidiLearn", &throughMidiLearn, false);
    records[n++] = yesNoProperty("alwaysSyncToPrefs", &alwaysSyncToPrefs, false);
    records[n++] = yesNoProperty("GroupUp", &groupUp, false);
    records[n++] = yesNoProperty("CustomSpacing", &customSpacing, false);
    records[n++] = yesNoProperty("mouseOverDisplay", &mouseOverDisplay, false);
    return n;
}

void AM_View_LayerSelector::beginRelabel(std::int32_t tab)
{
    if (tab < 0) return;
    // Kept until the text input reports back with kMsg_TextInputDone, where receiveMessage uses it
    // to know which tab the buffer belongs to.
    editTab = tab;
    std::memset(editBuffer, 0, sizeof editBuffer);
    AM_NameField::copy(editBuffer, sizeof editBuffer, tabLabel(tab).c_str());
    if (viewMan) viewMan->startTextInputInplace(this, 32, editBuffer, nullptr);
}

bool AM_View_LayerSelector::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    // Only the top-level call opens and runs a menu. A nested call adds its entries to the menu
    // already being built and returns true.
    if (topLevel) AM_PopupEntries::beginNamedMenu(*viewMan, *this, point, kEditMenuKind);
    AM_FontControl::buildEditMenu(point, false);
    viewMan->addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    const std::int32_t attach = viewMan->addSubMenu(0, "Attach Pane", nullptr, false);
    if (AM_ViewControl* root = viewMan->getRootControl())
        root->receiveMessage(this, kMsg_MenuLayeredContainer, attach, clients.clientPanes);
    viewMan->addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    const struct
    {
        const char* text;
        std::int32_t sub;
        bool on;
    } toggles[] = {
        {"scrolling", 3, scrolling}, {"vertical", 2, vertical}, {"skip selected", 1, skipSelected}};
    for (const auto& t : toggles)
        viewMan->addPopupItem(0, kFlagsCommand | (t.sub << 16), t.text, nullptr,
                              AM_Menu::Action::kCheckable | (t.on ? AM_Menu::Action::kChecked : 0u), nullptr);
    const std::int32_t tab = hitTab(point);
    const std::string label = tabLabel(tab);
    if (tab >= 0 && !label.empty())
    {
        char text[64];
        // Labels are at most 31 bytes, so 10 for the prefix, 31 for the label and the terminator
        // make 42 and fit the buffer.
        std::snprintf(text, sizeof text, "Customise %s", label.c_str());
        // The payload carries tab + 1, so that tab 0 is not a null pointer; executeMenuCommand
        // takes the 1 off again.
        viewMan->addPopupItem(0, kFlagsCommand | (4 << 16), text, nullptr, AM_MenuEntry::kOwnedText,
                              reinterpret_cast<void*>(static_cast<std::intptr_t>(tab + 1)));
    }
    return topLevel ? viewMan->runMenu(0) : true;
}

bool AM_View_LayerSelector::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                               const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind)
    {
        // Undoes the packing: id 131077 has 5 in the low half and 2 above it, which toggles
        // vertical.
        const auto word = static_cast<std::uint32_t>(entry.id);
        const auto sub = word >> 16;
        if ((word & 0xFFFFu) == static_cast<std::uint32_t>(kFlagsCommand) && sub >= 1 && sub <= 4)
        {
            if (sub == 4)
                beginRelabel(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(entry.payload)) - 1);
            else
                (sub == 1 ? skipSelected : sub == 2 ? vertical : scrolling) ^= true;
            invalidate();
            return true;
        }
        if ((word & 0xFFFFu) == static_cast<std::uint32_t>(kAttachCommand))
        {
            // The cast from void* is unchecked, so an entry with this command must store its
            // payload as an AM_ViewControl pointer, not as a pointer to a derived class or another
            // base.
            attachClientPane(static_cast<AM_ViewControl*>(entry.payload), -1);
            invalidate();
            return true;
        }
    }
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}
