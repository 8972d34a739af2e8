/*
 * Stacks chosen child controls in a column or a row, sizes itself to them and slides them in and
 * out. setFilter turns a list of names into members, minus those the filter hides, and
 * layoutMembers places them, hides the leavers, resizes the rack and scrolls to a lone newcomer. A
 * counter shared with the animation entries numbers the layouts, so that entries of an earlier one
 * lose their effect. Changed bounds just set a flag that the next draw acts on. An attached button
 * toggles the filter, whose state is kept as a preference, and repeated clicks bring up a fading
 * hint.
 */
#include "AM_View/Controls/layout/AM_View_StackedRack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_LayoutBase.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/layout/AM_View_Rack.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
using SteadyClock = std::chrono::steady_clock;
const AM_Name32 kStackedRackColours[] = {AM_Name32("Background"), AM_Name32("Border"),
                                         AM_Name32("ScrollBorder"), AM_Name32("ScrollBar")};
const AM_Name32 kStackedRackGraphics[] = {AM_Name32("RackBackground")};
const AM_Name32 kStackedDirectionNames[] = {AM_Name32("Vertical"), AM_Name32("Horizontal"), AM_Name32()};
const AM_Name32 kUserHintNames[] = {AM_Name32("no hints"), AM_Name32("Use Grid..."),
                                    AM_Name32("Use Crosshairs..."), AM_Name32("Use FX Grid..."), AM_Name32()};
constexpr const char* kFilterSection = "StackedRack";
constexpr float kHintCornerRadius = 20.0f;
// The filter state is kept in the preferences file.
constexpr std::int32_t kFilterPreferenceKind = 1;
// A filter button whose flags hold this bit shows no hint when the rack sets it.
constexpr std::uint32_t kButtonHintOff = 0x10000;

// The row is userHints minus 1, as "no hints" has none. Empty strings keep a line free and have to
// stay, since drawOverlay reads five per row.
const char* const kHintLines[3][5] = {
    {"use Module Grid", "to add or remove modules", "", "use Preferences", "to change module sorting"},
    {"", "drag Crosshairs on knobs", "or use drop downs", "to assign modulators", ""},
    {"", "use FX Grid", "", "to add or remove effects", ""},
};

bool isStackedMember(const std::vector<AM_ViewControl*>& list, const AM_ViewControl* c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

double secondsSince(const SteadyClock::time_point& t)
{
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}
} // namespace

AM_View_StackedRack::AM_View_StackedRack(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_StackedRack(viewMan, bounds, 0, nullptr)
{
}

AM_View_StackedRack::AM_View_StackedRack(AM_ViewMan* viewMan, const AM_Rect& bounds, std::int32_t numPorts,
                                         const AM_ViewPortDefinition* ports)
    : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, numPorts, ports, 0, nullptr, 4, kStackedRackColours, 1, kStackedRackGraphics, false);
    setGraphic(nullptr, 0);
    setDefaultName(getObjectId());
    container = true;
    hintFirstClick = SteadyClock::now();
    hintShownAt = SteadyClock::now();
    setTimerActive(true);
}

// The entries share ownership of the token, so it outlives the rack; raising it here turns those
// still queued into no-ops.
AM_View_StackedRack::~AM_View_StackedRack()
{
    ++*passToken;
}

// Wraps a step so that it acts just while its own layout is the latest: one made in pass 7 does
// nothing once the token says 8. The token is captured as a shared pointer, not through this, so
// the check works even after the rack is gone.
AM::Animation::Entry::Apply AM_View_StackedRack::ofThisPass(AM::Animation::Entry::Apply apply) const
{
    return [token = passToken, pass = *passToken, apply = std::move(apply)](AM_ViewControl* c, float value)
    {
        if (*token == pass) apply(c, value);
    };
}

std::int32_t AM_View_StackedRack::describeProperties(AM_View_Property* records)
{
    records[0] = integerProperty("Direction", &direction, kStackedDirectionNames, 0, 1, 1);
    records[1] = floatProperty("Margin Left", &marginLeft, 0, 99, 8, 1.0f);
    records[2] = floatProperty("Margin Right", &marginRight, 0, 99, 8, 1.0f);
    records[3] = floatProperty("Margin Top", &marginTop, 0, 99, 8, 1.0f);
    records[4] = floatProperty("Margin Bottom", &marginBottom, 0, 99, 8, 1.0f);
    records[5] = floatProperty("Subview Spacing", &subviewSpacing, 0, 99, 8, 1.0f);
    AM_View_Property filter;
    filter.kind = AM_View_Property::kText;
    std::snprintf(filter.name, sizeof filter.name, "Filter");
    filter.value = filterText.data();
    filter.maximum = 255.0f;
    filter.defaultValue = 255.0f;
    filter.step = 1.0f;
    records[6] = filter;
    records[7] = integerProperty("User Hints", &userHints, kUserHintNames, 0, 3, 0);
    return 8;
}

std::size_t AM_View_StackedRack::textPropertyCapacity(const AM_View_Property& record) const
{
    return record.value == filterText.data() ? filterText.size() : 0;
}

void AM_View_StackedRack::propertyChanged(const char* name)
{
    AM_ViewControl::propertyChanged(name);
    // filterNames are views into filterText, so they have to be cut anew after the text changes;
    // the old ones would keep their former offsets and lengths.
    if (name && std::strcmp(name, "Filter") == 0) parseFilterList();
}

// Cuts a control's name to the part members are known by: the last word, or the last two when the
// last is a single character. "Main Osc" gives "Osc" and "Main Osc 1" gives "Osc 1", while "Osc
// 1", a name without a blank and one ending in a blank come back whole. The result points into the
// argument, which has to outlive it.
std::string_view AM_View_StackedRack::memberKey(std::string_view name) const
{
    const std::size_t last = name.rfind(' ');
    if (last == std::string_view::npos) return name;
    const std::size_t after = name.size() - last - 1;
    if (after > 1) return name.substr(last + 1);
    if (after == 1 && last > 0)
    {
        const std::size_t before = name.rfind(' ', last - 1);
        return before == std::string_view::npos ? name : name.substr(before + 1);
    }
    return name;
}

float AM_View_StackedRack::snapToPixel(float value, float origin) const
{
    float s = viewMan ? viewMan->getGuiScale() * viewMan->getExtraScale() : 1.0f;
    if (s <= 0.0f) s = 1.0f;
    return std::floor((value + origin) * s + 0.5f) / s - origin;
}

AM_ViewControl* AM_View_StackedRack::parentScrollView() const
{
    AM_ViewControl* parent = parentControl();
    return dynamic_cast<AM_View_ScrollView*>(parent) ? parent : nullptr;
}

// Splits at commas, trims blanks and drops empty pieces: " Osc 1, ,LFO" gives "Osc 1" and "LFO".
// The views hold until filterText is written again.
std::vector<std::string_view> AM_View_StackedRack::splitFilterText() const
{
    std::vector<std::string_view> names;
    const std::string_view all(filterText.data(), strnlen(filterText.data(), filterText.size() - 1));
    std::size_t start = 0;
    while (start <= all.size())
    {
        std::size_t comma = all.find(',', start);
        if (comma == std::string_view::npos) comma = all.size();
        std::string_view piece = all.substr(start, comma - start);
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        while (!piece.empty() && blank(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && blank(piece.back()))
            piece.remove_suffix(1);
        if (!piece.empty()) names.push_back(piece);
        start = comma + 1;
    }
    return names;
}

void AM_View_StackedRack::parseFilterList()
{
    filterNames = splitFilterText();
}

// The key is the control's name plus "_Filter" until getFilterPreferenceKey stores it; from then
// on a renamed rack keeps its old key. This const form lets the registration be listed without
// storing anything.
std::string AM_View_StackedRack::filterKeyText() const
{
    return filterPreferenceKey.empty() ? std::string(getName()) + "_Filter" : filterPreferenceKey;
}

const std::string& AM_View_StackedRack::getFilterPreferenceKey()
{
    if (filterPreferenceKey.empty()) filterPreferenceKey = filterKeyText();
    return filterPreferenceKey;
}

void AM_View_StackedRack::getPreferenceRegistrations(std::vector<PreferenceRegistration>& list) const
{
    // A rack without filter names has no filter to remember.
    if (splitFilterText().empty()) return;
    // The class scope is the section "StackedRack", the type name.
    list.push_back({filterKeyText(), 0, "NO", kScopeClass, kFilterPreferenceKind});
}

bool AM_View_StackedRack::isPreferenceHandled(const char* key) const
{
    return (key && filterKeyText() == key) || AM_ViewControl::isPreferenceHandled(key);
}

// Follows the order of the names, not of the children. A name without a matching child is passed
// over, and of several children with the same key the first wins. While the filter is on, names
// found in filterNames are left out.
std::vector<AM_ViewControl*> AM_View_StackedRack::collectMembers(const std::vector<std::string>& names) const
{
    std::vector<AM_ViewControl*> found;
    for (const std::string& name : names)
    {
        if (filterOn &&
            std::find(filterNames.begin(), filterNames.end(), std::string_view(name)) != filterNames.end())
            continue;
        for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
            if (memberKey(c->getName()) == name)
            {
                found.push_back(c);
                break;
            }
    }
    return found;
}

std::optional<std::string> AM_View_StackedRack::setFilter(const std::vector<std::string>& names,
                                                          std::int32_t mode)
{
    // The unfiltered list is kept, so that switching the filter off can bring the hidden members
    // back. toggleFilter passes memberOrder itself; self-assignment leaves it intact, so names can
    // still be read below.
    memberOrder = names;
    std::vector<AM_ViewControl*> next = collectMembers(names);
    if (next == members) return std::nullopt;
    previousMembers = members;
    members = std::move(next);
    std::vector<AM_ViewControl*> joining;
    std::string joinedName;
    // Members that stay are struck from previousMembers, so that the leavers remain there: going
    // from A, B, C to A, C, D leaves B, puts D in joining and, if the rack is visible, returns
    // "D".
    for (AM_ViewControl* m : members)
    {
        const auto was = std::find(previousMembers.begin(), previousMembers.end(), m);
        if (was == previousMembers.end())
        {
            joining.push_back(m);
            joinedName = std::string(memberKey(m->getName()));
        }
        else
            previousMembers.erase(was);
    }
    // A child made since the rack was last shown (the matrix rack's slot views, cloned while
    // it opens) is visible and no member: hidden here, or it would lie under the stack.
    for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
        if (!isStackedMember(members, c) && !isStackedMember(previousMembers, c) && c->isVisible(false))
            c->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    AM_ViewControl* focus = joining.size() == 1 ? joining.front() : nullptr;
    layoutMembers(focus, mode, joining, previousMembers);
    if (isVisible(false) && focus) return joinedName;
    return std::nullopt;
}

// Sums up offsets from the rack's corner while each visible member takes its room. Immediate mode
// moves and resizes at once, the other modes queue animation entries. The order matters: the
// rack's size and the scroll target come from the offsets gathered while placing the members, so
// they can be settled just after that loop.
void AM_View_StackedRack::layoutMembers(AM_ViewControl* focus, std::int32_t mode,
                                        const std::vector<AM_ViewControl*>& joining,
                                        const std::vector<AM_ViewControl*>& leaving)
{
    if (!viewMan) return;
    AM::Animation::Manager& manager = viewMan->getRuntime().animations;
    // Comes before the token is raised: what the old entries still apply here, such as hiding a
    // member that slid out, counts as long as the token has their number.
    manager.finishAll();
    // The entries of earlier passes keep running in the manager: from now on they change
    // nothing, or a later tick would take a member or the size back where they stood.
    ++*passToken;
    const bool vertical = direction == kVertical;
    const AM_Rect rack = bounds;
    float x = snapToPixel(marginLeft, rack.x);
    float y = snapToPixel(marginTop, rack.y);
    const float spacingAlong = snapToPixel(subviewSpacing, vertical ? rack.y : rack.x);
    float focusOffset = 0.0f;
    const bool shown = isVisible(false);
    for (AM_ViewControl* m : members)
    {
        if (isStackedMember(joining, m))
        {
            // In a hidden rack the newcomers stay hidden; timerTick shows them once the rack is
            // visible.
            if (shown) m->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            if (mode != kModeImmediate)
            {
                const float w = m->getBounds().width, h = m->getBounds().height;
                // Newcomers start outside and slide in. With the rack at x 0, 200 wide and a left
                // margin of 8, page left puts a member at -192 and brings it to 8. Modes not named
                // for an axis use its last case: from above by the member's own height, or from
                // the left by its own width.
                vec2 start{};
                if (vertical)
                    start = mode == kModePageLeft    ? vec2{rack.x + x - rack.width, rack.y + y}
                            : mode == kModePageRight ? vec2{rack.x + x + rack.width, rack.y + y}
                                                     : vec2{rack.x + x, rack.y - h};
                else
                    start = mode == kModeFromAbove   ? vec2{rack.x + x, rack.y + y - rack.height}
                            : mode == kModeFromBelow ? vec2{rack.x + x, rack.y + y + rack.height}
                                                     : vec2{rack.x - w, rack.y + y};
                m->moveTo(start, false);
            }
        }
        if (!m->isVisible(false)) continue;
        // The final offset is noted before any animation has brought the member there;
        // scrollToMember aims at it.
        targetOffsets[m] = {x, y};
        const AM_Rect& b = m->getBounds();
        const float ox = b.x - rack.x, oy = b.y - rack.y;
        if (ox != x || oy != y)
        {
            if (mode == kModeImmediate)
                m->moveTo({rack.x + x, rack.y + y}, false);
            else
                manager.start(manager.add(m, ofThisPass(AM::Animation::moveWithinParent(ox, oy, x, y)),
                                          AM::Animation::easeOutCubic, nullptr));
        }
        if (m == focus) focusOffset = vertical ? y : x;
        if (vertical)
            y += snapToPixel(m->getBounds().height, 0.0f) + spacingAlong;
        else
            x += m->getBounds().width + spacingAlong;
    }
    for (AM_ViewControl* m : leaving)
    {
        if (mode == kModePageLeft || mode == kModePageRight)
        {
            const AM_Rect& b = m->getBounds();
            const float ox = b.x - rack.x, oy = b.y - rack.y;
            const float dx = mode == kModePageLeft ? rack.width : -rack.width;
            const std::shared_ptr<std::uint64_t> token = passToken;
            const std::uint64_t pass = *passToken;
            manager.start(manager.add(m, ofThisPass(AM::Animation::moveWithinParent(ox, oy, ox + dx, oy)),
                                      AM::Animation::easeOutCubic,
                                      [token, pass](AM_ViewControl* c, AM::Animation::Manager&)
                                      {
                                          // Checked at the end as well: a later layout may have
                                          // taken the member back in, and it must not be hidden
                                          // then.
                                          if (*token == pass)
                                              c->setVisibleInLayers(false, 0xFFFFFFFFu, false);
                                      }));
        }
        else
            m->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    }
    // The trailing spacing gives way to the end margin. At scale 1 with margins and spacing of 8,
    // members 50 and 30 high stand at 8 and 66, y ends at 104, and the extent is 104 - 8 + 8 =
    // 104. Without visible room taken by members, the minimum below decides.
    float extent = vertical ? y : x;
    if (!members.empty()) extent -= spacingAlong;
    extent += vertical ? marginBottom : marginRight;
    auto* scroll = dynamic_cast<AM_View_ScrollView*>(parentControl());
    float minimum = 0.0f;
    if (scroll)
    {
        // The rack at least fills the visible rectangle. A scroll view that has no room yet gives
        // no usable minimum, so size and scrolling are left to a later layout.
        const AM_Rect c = scroll->getContentRect();
        minimum = vertical ? c.height : c.width;
        if (minimum < 0.1f) return;
    }
    else if (AM_ViewControl* parent = parentControl())
        minimum = vertical ? parent->getBounds().height : parent->getBounds().width;
    extent = std::max(extent, minimum);
    const float size = vertical ? rack.height : rack.width;
    if (extent != size)
    {
        AM::Animation::Entry::Apply resize =
            vertical ? AM::Animation::animateHeight(size, extent) : AM::Animation::animateWidth(size, extent);
        // At once means no entry at all: a running one would take the size back to where
        // its clock stands at the next tick.
        if (mode == kModeImmediate)
            resize(this, 1.0f);
        else
            manager.start(
                manager.add(this, ofThisPass(std::move(resize)), AM::Animation::easeOutCubic, nullptr));
    }
    if (focus && scroll)
    {
        // The target offset is used, not the bounds, since the member may still be sliding in.
        // With position 0 and a view of 300, a member at 280 that is 60 long ends at 340, so the
        // view scrolls to 40. One that starts before the position is scrolled to its own start.
        const float a = focusOffset;
        const float s = vertical ? focus->getBounds().height : focus->getBounds().width;
        const float p = scroll->getScrollPosition();
        const float v = vertical ? scroll->getBounds().height : scroll->getBounds().width;
        if (a < p)
            scroll->scrollAnimated(a);
        else if (a + s > v + p)
            scroll->scrollAnimated(a + s - v);
    }
    // Members and size were set directly in this mode, but the scroll above still runs as an
    // animation; finishing it brings the view to its place at once.
    if (mode == kModeImmediate) manager.finishAll();
}

// 1 pages left, 2 pages right, and other values slide in plainly. The parameter hides the member
// of the same name: it is the paging direction, not the stacking axis.
std::optional<std::string> AM_View_StackedRack::showModules(const std::vector<std::string>& names,
                                                            std::int32_t direction)
{
    return setFilter(names, direction == 1 ? kModePageLeft : direction == 2 ? kModePageRight : kModePlain);
}

std::vector<std::string> AM_View_StackedRack::memberControlNames() const
{
    std::vector<std::string> names;
    for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
        names.emplace_back(c->getName());
    return names;
}

// Compares each visible member with the end of the one before it plus the spacing. One layout
// settles the whole stack, so the walk stops at the first mismatch. If a member at 0 grew from 50
// to 70 and the spacing is 8, the next is expected at 78 but stands at 58, so the grown one
// becomes the focus and is scrolled into view.
void AM_View_StackedRack::relayoutIfMisplaced()
{
    const bool vertical = direction == kVertical;
    auto pos = [&](const AM_ViewControl* c) { return vertical ? c->getBounds().y : c->getBounds().x; };
    auto len = [&](const AM_ViewControl* c)
    { return vertical ? c->getBounds().height : c->getBounds().width; };
    const AM_ViewControl* previous = nullptr;
    for (AM_ViewControl* m : members)
    {
        if (!m->isVisible(false)) continue;
        if (previous)
        {
            const float expected = pos(previous) + len(previous) + subviewSpacing;
            if (pos(m) != expected)
            {
                layoutMembers(pos(m) < expected ? const_cast<AM_ViewControl*>(previous) : nullptr, kModePlain,
                              {}, {});
                return;
            }
        }
        previous = m;
    }
    if (!previous) return;
    const float rackPos = vertical ? bounds.y : bounds.x;
    const float rackLen = vertical ? bounds.height : bounds.width;
    const float end = vertical ? marginBottom : marginRight;
    if (pos(previous) - rackPos + len(previous) + end != rackLen)
        layoutMembers(const_cast<AM_ViewControl*>(previous), kModePlain, {}, {});
}

void AM_View_StackedRack::scrollToMember(const char* name)
{
    auto* scroll = dynamic_cast<AM_View_ScrollView*>(parentControl());
    if (!scroll || !name || !viewMan) return;
    AM::Animation::Manager& manager = viewMan->getRuntime().animations;
    // A running animation may still be moving the members or the position, so nothing is started
    // on top of it.
    if (manager.runningCount() > 0) return;
    AM_ViewControl* member = nullptr;
    for (AM_ViewControl* c = firstChildControl(); c && !member; c = c->nextControl())
        if (memberKey(c->getName()) == name) member = c;
    if (!member) return;
    const bool vertical = direction == kVertical;
    const float p = scroll->getScrollPosition();
    const AM_Rect view = scroll->getContentRect();
    const float v = vertical ? view.height : view.width;
    const float s = vertical ? member->getBounds().height : member->getBounds().width;
    const float spacing = snapToPixel(subviewSpacing, vertical ? bounds.y : bounds.x);
    float e = 0.0f, h = 0.0f;
    // e is the member's start relative to the visible window, h the position that brings it to the
    // window's start. A member that has been laid out uses its target offset, with one spacing
    // kept free before it; another is measured by its bounds.
    if (const auto t = targetOffsets.find(member); t != targetOffsets.end())
    {
        const float offset = vertical ? t->second.second : t->second.first;
        e = offset - p;
        h = offset - spacing;
    }
    else
    {
        e = vertical ? member->getBounds().y - scroll->getBounds().y
                     : member->getBounds().x - scroll->getBounds().x;
        h = e + p;
    }
    // A member fully in view causes no scroll unless scrollToStart is set. One past the end is
    // brought in with some room to spare: offset 280, size 60, spacing 8, position 0 and a view of
    // 300 give 280 + 60 + 16 + 1 - 300 = 57.
    if (scrollToStart)
        scroll->scrollAnimated(0.0f);
    else if (e < 0.0f)
        scroll->scrollAnimated(std::trunc(h));
    else if (e + s > v)
        scroll->scrollAnimated(e + p + s + 2.0f * spacing + 1.0f - v);
}

void AM_View_StackedRack::showFilterOnButton()
{
    if (!filterButton) return;
    auto* button = dynamic_cast<AM_View_Button*>(filterButton);
    const float value =
        button ? (filterOn ? button->getOnValue() : button->getOffValue()) : (filterOn ? 1.0f : 0.0f);
    filterButton->setParameterValue(AM_View_Button::kValuePort, &value);
    if (button && !(button->getFlags() & kButtonHintOff)) button->showHint(&value);
    filterButton->invalidate();
}

void AM_View_StackedRack::attachFilterButton(AM_ViewControl* button)
{
    // The old button is released if this rack is still its delegate; a delegate set by others
    // stays. Passing null detaches the present button without a successor.
    if (auto* previous = dynamic_cast<AM_View_Button*>(filterButton);
        previous && previous->getMenuDelegate() == this)
        previous->setMenuDelegate(nullptr);
    filterButton = button;
    if (auto* attached = dynamic_cast<AM_View_Button*>(button)) attached->setMenuDelegate(this);
    showFilterOnButton();
    invalidate();
}

// Being the button's menu delegate, the rack uses the request to toggle the filter. result gets
// toggleFilter's answer, which is false on each of its paths.
bool AM_View_StackedRack::menuRequested(bool& result, AM_ViewControl* control, const vec2&, std::uint32_t)
{
    result = toggleFilter(control);
    return false;
}

bool AM_View_StackedRack::toggleFilter(AM_ViewControl* sender)
{
    if (!sender || sender != filterButton) return false;
    // Flipped before the preference is written: should the write come back through
    // preferenceChanged, it finds the state equal and stops there.
    filterOn = !filterOn;
    if (viewMan)
        viewMan->setPreference(kFilterSection, getFilterPreferenceKey().c_str(), filterOn ? "YES" : "NO", 0,
                               kFilterPreferenceKind, true);
    setFilter(memberOrder, kModePlain);
    invalidate();
    return false;
}

void AM_View_StackedRack::preferenceChanged(const char* name, const char* value)
{
    if (!name || getFilterPreferenceKey() != name) return AM_ViewControl::preferenceChanged(name, value);
    const bool on = value && std::strcmp(value, "YES") == 0;
    if (on == filterOn) return;
    filterOn = on;
    showFilterOnButton();
    if (viewMan)
        viewMan->setPreference(kFilterSection, getFilterPreferenceKey().c_str(), on ? "YES" : "NO", 0,
                               kFilterPreferenceKind, true);
    setFilter(memberOrder, kModePlain);
    invalidate();
}

// The offset goes with the pointer, or a new control at the same address would find it.
// memberOrder holds names, not pointers, so it can stay.
void AM_View_StackedRack::forget(AM_ViewControl* control)
{
    if (control == filterButton) filterButton = nullptr;
    members.erase(std::remove(members.begin(), members.end(), control), members.end());
    previousMembers.erase(std::remove(previousMembers.begin(), previousMembers.end(), control),
                          previousMembers.end());
    targetOffsets.erase(control);
}

std::int32_t AM_View_StackedRack::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                 std::int32_t argument, void* data)
{
    switch (message)
    {
    case kMsg_SkinSetUp:
    {
        // Filter names and the stored state are read before setFilter runs below, so that the
        // first layout already leaves the filtered members out.
        if (filterNames.empty()) parseFilterList();
        const std::optional<std::string> stored =
            viewMan ? viewMan->getPreference(kFilterSection, getFilterPreferenceKey().c_str(), 0)
                    : std::nullopt;
        if (stored && *stored == "YES")
        {
            filterOn = true;
            showFilterOnButton();
        }
        if (auto* scroll = dynamic_cast<AM_View_ScrollView*>(parentControl()))
        {
            const AM_Rect c = scroll->getContentRect();
            moveTo({c.x, c.y}, false);
            setLayoutSize(c.width, c.height);
        }
        // Until a module grid chooses, every child is a member, in child order: a rack
        // without a grid shows its panes.
        if (memberOrder.empty())
        {
            std::vector<std::string> all;
            for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
                all.emplace_back(memberKey(c->getName()));
            setFilter(all, kModeImmediate);
        }
        break;
    }
    case kMsg_BoundsChanged:
        // Laying out is put off to the next draw, so a run of changes costs one layout.
        relayoutPending = true;
        invalidate();
        break;
    case kMsg_HighlightByName:
        if (argument == 1 && data) scrollToMember(static_cast<const char*>(data));
        break;
    case kMsg_ShowMe:
        return 0;
    case kMsg_ViewStateChanged:
        parseFilterList();
        return 0;
    case kMsg_Direction:
        // The scroll view sends its own direction value and it is stored unconverted, so both
        // classes have to number the axes alike.
        direction = argument;
        layoutMembers(nullptr, kModePlain, {}, {});
        invalidate();
        break;
    case kMsg_ControlDeleted:
        // A deleted filter button or member must not be reached again.
        if (auto* control = dynamic_cast<AM_ViewControl*>(sender)) forget(control);
        break;
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// The button is looked up by name from the root control and has to be a "Button On-Off"; failing
// that, a line is logged and a button attached earlier stays. outputControl writes the property
// that is read here.
void AM_View_StackedRack::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (!name || std::strcmp(name, "FilterOnOffButton") != 0)
        return AM_ViewControl::setProperty(name, id, value);
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    auto* found = root && value ? dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, value)) : nullptr;
    const AM_ControlTypeEntry* type = found ? found->getTypeName() : nullptr;
    if (type && std::strcmp(type->typeName, "Button On-Off") == 0)
        attachFilterButton(found);
    else
        AM_STD::logPrintf("WOOOPS... %s wants FilterOnOffButton %s, but it doesn't exist...", getName(),
                          value ? value : "");
}

void AM_View_StackedRack::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (file && filterButton)
        std::fprintf(file, "\nPROPERTY control='%s' name='FilterOnOffButton' id='1' value='%s'", getName(),
                     filterButton->getName());
}

// The box takes the middle 60 percent of the width: a rack 500 wide gets one 300 wide, 100 in from
// the left. It starts 120 above the click, but not above the rack's top, and is cut off at the
// rack's bottom. drawOverlay caps hintAlpha at 1, so a start at 8 keeps the hint at full strength
// until timerTick brings it below 1.
void AM_View_StackedRack::showHint(const vec2& point)
{
    hintRect = bounds;
    hintRect.height = 140.0f;
    hintRect.y = point.y - 120.0f;
    hintRect.x += 0.2f * bounds.width;
    hintRect.width -= 0.4f * bounds.width;
    if (hintRect.y < bounds.y) hintRect.y = bounds.y;
    if (hintRect.y + hintRect.height > bounds.y + bounds.height)
        hintRect.height = bounds.y + bounds.height - hintRect.y;
    hintAlpha = 8.0f;
    hintShownAt = SteadyClock::now();
    invalidate();
}

bool AM_View_StackedRack::playMouseDown(const vec2& point, std::uint32_t)
{
    if (userHints == kNoHints) return false;
    const bool fullyShown = hintShownAt && hintAlpha > 1.0f;
    if (!fullyShown)
    {
        // The third click within 4 s of the first shows the hint; a click after the
        // window starts a new count.
        if (!hintFirstClick || secondsSince(*hintFirstClick) >= 4.0)
        {
            hintFirstClick = SteadyClock::now();
            hintClickCount = 1;
        }
        else if (hintAlpha <= 0.0f && ++hintClickCount == 3)
            showHint(point);
    }
    else if (secondsSince(*hintShownAt) >= 0.25)
    {
        // The first quarter second is exempt, so that a quick extra click doesn't dismiss the hint
        // as it appears. From 0.5 the fade runs out in about 50 ticks.
        hintAlpha = 0.5f;
        hintClickCount = 0;
        invalidate();
    }
    return false;
}

void AM_View_StackedRack::timerTick()
{
    // Shown again after being hidden: the members come back at their places.
    if (isVisible(false))
    {
        bool missing = false;
        for (AM_ViewControl* m : members)
            missing = missing || !m->isVisible(false);
        if (missing)
        {
            for (AM_ViewControl* m : members)
                m->setVisibleInLayers(true, 0xFFFFFFFFu, false);
            layoutMembers(nullptr, kModeImmediate, {}, {});
        }
    }
    if (hintAlpha <= 0.0f) return;
    // Starts the fade after 5 s however few ticks have passed; at 0.01 a tick, going from 8 to 1
    // takes 700 of them.
    if (hintShownAt && secondsSince(*hintShownAt) >= 5.0 && hintAlpha > 1.0f) hintAlpha = 1.0f;
    hintAlpha -= 0.01f;
    // Above 1 the picture doesn't change, so no repaint is needed. The step that reaches 0 still
    // asks for one, which wipes the hint away.
    if (hintAlpha < 1.0f) invalidate();
}

void AM_View_StackedRack::draw(AM_Context& context)
{
    // Done before the background and the children are painted, so that this paint shows the new
    // places. The flag is cleared after the layout, so bounds messages that arrive during it don't
    // call for another.
    if (relayoutPending)
    {
        layoutMembers(nullptr, kModeImmediate, {}, {});
        relayoutPending = false;
    }
    drawRackBackground(context, bounds, getGraphic(0), getColour(0), getColour(1));
}

void AM_View_StackedRack::drawOverlay(AM_Context& context, const AM_Rect&)
{
    // The range test also guards the index into kHintLines.
    if (hintAlpha <= 0.0f || userHints < kGridHint || userHints > kFxGridHint) return;
    const float o = std::min(1.0f, hintAlpha);
    context.setColourRGBAf(0.0f, 0.0f, 0.0f, 0.5f * o);
    vec2 outline[AM_Shape::kRectOutlineCapacity];
    context.fillPoints(outline, AM_Shape::rectOutline(outline, hintRect, kHintCornerRadius), nullptr);
    context.setFontSize(16.0f);
    context.setColourRGBAf(1.0f, 1.0f, 1.0f, 0.7f * o);
    // Seven rows for five lines leave one free at the top and one at the bottom: a box 140 high
    // has rows of 20.
    const float row = hintRect.height / 7.0f;
    for (std::int32_t i = 0; i < 5; ++i)
    {
        const AM_Rect line{hintRect.x, hintRect.y + row * static_cast<float>(i + 1), hintRect.width, row};
        context.drawText(kHintLines[userHints - 1][i], line, 1, 1);
    }
}

void AM_View_StackedRack::drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                                   bool siblings)
{
    drawClippedSubtree(*this, context, dirty, content, decorations, siblings);
}

bool AM_View_StackedRack::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    // At top level this call begins the menu and runs it at the end; otherwise it adds its entries
    // to a menu already begun, which is also why the base class is called with false.
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    const std::int32_t sub = vm.addSubMenu(0, "Attach Filter On-Off Button", nullptr, false);
    MenuTypeQuery query;
    query.typeName = "Button On-Off";
    query.command = kAttachButton;
    query.current = filterButton;
    notifyAllControls(kMsg_MenuSameType, sub, &query);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_StackedRack::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                             const AM_MenuEntry& entry)
{
    if (entryNumber == 0 || kind == 0) return true;
    // The command sits in the low 16 bits of the id, and the payload is the chosen control. A null
    // payload or a control of another type attaches nothing, yet the command counts as handled.
    if (kind == kEditMenuKind && (entry.id & 0xFFFF) == kAttachButton)
    {
        auto* button = static_cast<AM_ViewControl*>(entry.payload);
        const AM_ControlTypeEntry* type = button ? button->getTypeName() : nullptr;
        if (type && std::strcmp(type->typeName, "Button On-Off") == 0) attachFilterButton(button);
        invalidate();
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}
