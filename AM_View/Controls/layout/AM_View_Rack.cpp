/*
 * Stacks the child panes into a scrolling column and moves them one step at each timer tick. The
 * wheel, drags and unit changes do not place panes themselves: they alter shared state such as
 * shownUnits, scrollOffset, glide or the child order, and the next arrangeUnits pass turns that
 * into positions and visibility. The same pass measures contentHeight, on which the scroll limits,
 * the thumb and the drag ratio depend, so these reflect the latest pass. From outside, units are
 * addressed by name: findUnit turns a name into a layer index, whose bit is matched against the
 * panes' layer masks.
 */
#include "AM_View/Controls/layout/AM_View_Rack.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_LayoutBase.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The order must match RackColour, whose values index getColour. The constructor passes the
// lengths of this table and of kRackGraphics as the literals 4 and 1, so a new name also needs a
// new count there.
const AM_Name32 kRackColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("ScrollBorder"),
                                  AM_Name32("ScrollBar")};
const AM_Name32 kRackGraphics[] = {AM_Name32("RackBackground")};
enum RackColour : std::int32_t
{
    kRackBackgroundColour = 0,
    kRackBorder = 1,
    kRackScrollBorder = 2,
    kRackScrollBar = 3,
};
// Commands of the edit menu. The right-click menu uses 1 and 2 again for its own two entries;
// executeMenuCommand tells them apart by the menu kind.
enum RackEntry : std::int32_t
{
    kRackMovable = 1,
    kRackEmbed = 2,
    kRackHideOnInit = 3,
    kRackRename = 4,
};
// Packs the command into the high 16 bits and the mark kOwnEntries into the low 16, by which
// executeMenuCommand separates the rack's entries from those of the base class. Command 3 gives
// 0x30005.
std::int32_t rackEntry(std::int32_t n) { return (n << 16) | AM_View_Rack::kOwnEntries; }
std::uint32_t rackTick(bool on) { return AM_Menu::Action::kCheckable | (on ? AM_Menu::Action::kChecked : 0u); }
} // namespace

// A null graphic, fill or border leaves out that layer. The outline comes last so that the fill
// does not cover it, and its inset keeps the stroke inside the rectangle: at width 200 it is
// centred on 0.5 and 199.5 and covers 0.1 to 199.9.
void drawRackBackground(AM_Context& context, const AM_Rect& b, AM_Graphic* graphic, AM_Colour* fill,
                        AM_Colour* border)
{
    if (graphic) graphic->paint(context, b, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (fill)
    {
        context.setColour(fill);
        context.fillRect(b);
    }
    if (border)
    {
        context.setColour(border);
        context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 0.8f);
    }
}

AM_View_Rack::AM_View_Rack(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 0, nullptr, 0, nullptr, 4, kRackColours, 1, kRackGraphics, false);
    setGraphic(nullptr, 0);
    setDefaultName(getObjectId());
    container = true;
    numLayers = 0;
    // Every slot gets a name up front, "RackUnit 1" to "RackUnit 32", so findUnit can also resolve
    // units that no property has named.
    for (std::int32_t i = 0; i < kMaxUnits; ++i)
        unitNames[static_cast<std::size_t>(i)].assign("RackUnit " + std::to_string(i + 1));
    setTimerActive(true);
}

// Searches all 32 slots, not just the first numLayers, for an exact, case-sensitive match. Among
// duplicate names the lowest index wins.
std::int32_t AM_View_Rack::findUnit(const char* name) const
{
    if (!name) return -1;
    for (std::int32_t i = 0; i < kMaxUnits; ++i)
        if (unitNames[static_cast<std::size_t>(i)].view() == name) return i;
    return -1;
}

// Keeps the offset between "last pane at the bottom edge" and 0. Content of 500 in a rack of 400
// allows -100 to 0. The inner min holds the lower limit at 0 when the content fits, since
// std::clamp needs its limits in order.
void AM_View_Rack::clampScroll()
{
    scrollOffset = std::clamp(scrollOffset, std::min(0.0f, bounds.height - contentHeight), 0.0f);
}

// One layout pass. Each shown pane's target is the sum of the heights before it, not the momentary
// position of its neighbour, so panes glide independently and still end up without gaps. Hidden
// units take no room.
void AM_View_Rack::arrangeUnits()
{
    // Uses contentHeight from the previous pass: panes stand 6 units in while everything fits and
    // flush left once it overflows. The end of this pass corrects the case where that has just
    // changed.
    const float inset = contentHeight > bounds.height ? 0.0f : 6.0f;
    float top = bounds.y + scrollOffset;
    bool moved = false;
    for (AM_ViewControl* pane = firstChildControl(); pane; pane = pane->nextControl())
    {
        if (!(pane->getLayerMask() & shownUnits))
        {
            if (pane->isVisible(false)) pane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
            continue;
        }
        const AM_Rect& p = pane->getBounds();
        float h = top - p.y;
        const float w = bounds.x + inset - p.x;
        if (h != 0.0f || w != 0.0f)
        {
            // Distances beyond 10 are shortened by glide, the rest is covered at once. At 0.35, a
            // pane 20 away moves 7, then 13 * 0.35 cut to 4, and then the remaining 9 in one step.
            if (h > 10.0f || h < -10.0f) h *= glide;
            // Vertical steps are whole units. A leftover below one unit becomes 0 and counts as
            // arrived; otherwise moved might stay set and the glide would not settle.
            h = std::trunc(h);
            if (h != 0.0f || w != 0.0f)
            {
                pane->moveBy(w, h, false, false);
                moved = true;
            }
        }
        // Visibility follows where the pane stands now, in mid-glide too, not its target. A pane
        // that merely touches an edge counts as overlapping.
        const AM_Rect& now = pane->getBounds();
        const bool overlaps = now.y <= bounds.y + bounds.height && now.y + now.height >= bounds.y;
        if (overlaps != pane->isVisible(false)) pane->setVisibleInLayers(overlaps, 0xFFFFFFFFu, false);
        top += now.height;
    }
    if (moved) invalidate();
    // The faster glide of a unit change or a scroll lasts until a pass moves nothing; only then
    // does the settled rate return.
    if (!moved) glide = kGlideSettled;
    contentHeight = top - (bounds.y + scrollOffset);
    if (contentHeight <= bounds.height)
        scrollOffset = 0.0f;
    else
        scrollOffset = std::max(scrollOffset, bounds.height - contentHeight);
    const bool overflows = contentHeight > bounds.height;
    contentFits = !overflows;
    // The overflow state differs from the one the inset was chosen for, so the panes are shifted
    // at once. The next pass then computes the same inset and finds no sideways distance left.
    if ((overflows && inset == 6.0f) || (!overflows && inset == 0.0f))
    {
        const float shift = overflows ? -6.0f : 6.0f;
        for (AM_ViewControl* pane = firstChildControl(); pane; pane = pane->nextControl())
            pane->moveBy(shift, 0.0f, false, false);
        invalidate();
    }
}

// Hiding and showing only flip the unit's bit; the panes follow at the next tick. Selecting a
// hidden unit does not show it.
void AM_View_Rack::setUnitState(const char* unitName, std::int32_t state)
{
    glide = kGlideAfterChange;
    const std::int32_t unit = findUnit(unitName);
    if (unit < 0) return;
    const std::uint32_t bit = 1u << unit;
    switch (state)
    {
    case kHide:
        shownUnits &= ~bit;
        invalidate();
        return;
    case kShow:
        shownUnits |= bit;
        invalidate();
        return;
    case kSelect:
        // Selecting the unit again sends no new highlight but still brings it into view. The old
        // name has to be sent with 0 before assign overwrites the buffer it is passed from.
        if (selectedUnit.view() != unitName)
        {
            if (selectedUnit.c_str()[0])
                notifyBoss(kKindControl, kMsg_HighlightByName, 0, const_cast<char*>(selectedUnit.c_str()));
            selectedUnit.assign(std::string_view(unitName, strnlen(unitName, AM_Name32::kCapacity - 1)));
            notifyBoss(kKindControl, kMsg_HighlightByName, 1, const_cast<char*>(selectedUnit.c_str()));
        }
        bringIntoView(unit);
        return;
    default: return;
    }
}

void AM_View_Rack::bringIntoView(std::int32_t unit)
{
    if (autoScroll == kNoAutoScroll) return;
    const std::uint32_t bit = 1u << unit;
    // The successor is read before the body runs, because selected-on-top moves the pane to the
    // front and its next sibling changes.
    for (AM_ViewControl* pane = firstChildControl(); pane;)
    {
        AM_ViewControl* next = pane->nextControl();
        if (pane->getLayerMask() & bit)
        {
            const AM_Rect& p = pane->getBounds();
            if (autoScroll == kCentreSelected)
            {
                const bool inside = p.y >= bounds.y && p.y + p.height <= bounds.y + bounds.height;
                if (!inside && contentHeight > bounds.height)
                {
                    // Shifts the offset by the distance from the pane's current place to the
                    // centre. With the rack at 0 and 400 high, a pane at 500 of height 100 adds
                    // -500 + 150 = -350 and lands at 150. Panes already fully inside are left
                    // alone.
                    scrollOffset += bounds.y - p.y + (bounds.height - p.height) / 2.0f;
                    clampScroll();
                    invalidate();
                }
            }
            else if (autoScroll == kSelectedOnTop)
            {
                // Reorders the children for good: the pane is put before its predecessor until
                // none is left, and the offset returns to the top, where it will now stand.
                scrollOffset = 0.0f;
                while (AM_Tree* before = pane->getPrevious()) pane->insertBefore(before);
                invalidate();
            }
        }
        pane = next;
    }
}

// The cases do not consume their message; each one goes on to the base class afterwards.
std::int32_t AM_View_Rack::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                          void* data)
{
    const char* text = static_cast<const char*>(data);
    switch (message)
    {
    case kMsg_UnitState:
        if (text) setUnitState(text, argument);
        break;
    case kMsg_EmbedInto:
        // Here the sender is the control to take in and the argument is the layer mask, as sent by
        // the "embed to Layer" command. It is unlinked from its old parent before it is added
        // here.
        if (auto* control = dynamic_cast<AM_ViewControl*>(sender))
        {
            AM_STD::logPrintf("AM_Message_PaneEmbedToLayerReply from %s", control->getName());
            if (control != this && !(controlFlags & kSelectedByAncestor))
            {
                control->invalidate();
                const float before = control->getBounds().x;
                control->unlink();
                addChildControl(control, static_cast<std::uint32_t>(argument), false);
                AM_STD::logPrintf("AM_Message_PaneEmbedToLayerReply %s - %f %f", control->getName(),
                                  static_cast<double>(before), static_cast<double>(control->getBounds().x));
            }
        }
        break;
    case kMsg_TextInputDone:
        invalidate();
        break;
    case kMsg_SkinSetUp:
        if (hideOnInit) setVisibleInLayers(false, 0xFFFFFFFFu, false);
        break;
    case kMsg_HighlightByName:
        // Only scrolls: selectedUnit stays as it is and no highlight is sent on, so this cannot
        // set off another round of notifications.
        if (argument > 0 && autoScroll > 0 && text)
            if (const std::int32_t unit = findUnit(text); unit >= 0) bringIntoView(unit);
        break;
    case kMsg_PlaceRackMember:
        if (auto* control = dynamic_cast<AM_ViewControl*>(sender); control && text)
            if (const std::int32_t unit = findUnit(text); unit >= 0) control->setLayerMask(1u << unit);
        break;
    default: break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// A hidden rack does no layout; the pending changes are carried out at the first tick after it is
// visible again.
void AM_View_Rack::timerTick()
{
    if (isVisible(false)) arrangeUnits();
}

bool AM_View_Rack::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if ((modifiers & AM_Modifier::Secondary) && viewMan)
    {
        viewMan->beginPopupMenu(this, point, 0);
        viewMan->addPopupItem(0, rackEntry(1), "auto scroll", nullptr, rackTick(autoScroll == kCentreSelected),
                              nullptr);
        viewMan->addPopupItem(0, rackEntry(2), "selected on top", nullptr, rackTick(autoScroll == kSelectedOnTop),
                              nullptr);
        return viewMan->runMenu(0);
    }
    lastPointer = point;
    // A press on the strip counts only while there is something to scroll. Full glide makes the
    // panes follow the pointer without lag.
    if (point.x >= bounds.x + bounds.width - kScrollStrip && contentHeight > bounds.height)
    {
        glide = 1.0f;
        return true;
    }
    return false;
}

AM_DragResult AM_View_Rack::playMouseDrag(const vec2& point)
{
    if (bounds.height > 0.0f)
        scrollOffset = std::trunc(scrollOffset - contentHeight / bounds.height * (point.y - lastPointer.y));
    clampScroll();
    invalidate();
    glide = 1.0f;
    lastPointer = point;
    return AM_DragResult::KeepPointer;
}

void AM_View_Rack::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    if (contentHeight > bounds.height && viewMan)
    {
        const float step = viewMan->isNaturalScrolling() ? -kWheelStep : kWheelStep;
        scrollOffset += step * static_cast<float>(dy);
        clampScroll();
        invalidate();
        glide = 1.0f;
    }
    // Taken even when the content fits and nothing scrolls.
    if (viewMan) viewMan->setWheelFocusControl(this);
}

bool AM_View_Rack::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                      const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    const auto word = static_cast<std::uint32_t>(entry.id);
    if ((word & 0xFFFFu) != static_cast<std::uint32_t>(kOwnEntries))
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    const auto n = static_cast<std::int32_t>(word >> 16);
    // Kind 0 is the right-click menu started in playMouseDown. Both entries set the one autoScroll
    // variable, so ticking one clears the other, and picking the ticked one turns it off.
    if (kind == 0)
    {
        if (n == 1) autoScroll = autoScroll == kCentreSelected ? kNoAutoScroll : kCentreSelected;
        if (n == 2) autoScroll = autoScroll == kSelectedOnTop ? kNoAutoScroll : kSelectedOnTop;
        return true;
    }
    if (kind != kEditMenuKind) return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    switch (n)
    {
    case kRackMovable: movable = !movable; break;
    case kRackHideOnInit: hideOnInit = !hideOnInit; break;
    case kRackEmbed:
        // The selection is checked again here, since the entry was added on the strength of an
        // earlier check. The mask of layer 31 turns negative in the cast, and receiveMessage casts
        // it back to the same bits.
        if (AM_ViewControl* selected = viewMan ? viewMan->getSelection() : nullptr)
            selected->selectionMessage(this, kMsg_EmbedInto, static_cast<std::int32_t>(1u << currentLayer),
                                       nullptr);
        break;
    case kRackRename:
        if (viewMan)
        {
            // The input gets the stored name's own buffer, which is why kMsg_TextInputDone only
            // has to repaint.
            char* name = unitNames[currentLayer].text.data();
            viewMan->startTextInput(this, static_cast<std::int32_t>(AM_Name32::kCapacity), name, name);
        }
        break;
    default: return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    }
    return true;
}

// With topLevel false the entries are only appended, and starting and running the menu is left to
// the caller. The base class is called in that way here, so its entries come first in the same
// menu.
bool AM_View_Rack::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    auto separator = [&] { vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr); };
    if (vm.getSelection())
    {
        separator();
        const std::int32_t sub = vm.addSubMenu(0, "Selection", nullptr, false);
        vm.addPopupItem(sub, rackEntry(kRackEmbed), "embed to Layer", nullptr, 0, nullptr);
    }
    separator();
    char rename[64];
    std::snprintf(rename, sizeof rename, "rename %s", unitNames[currentLayer].c_str());
    // The text sits in a local buffer, and a nested call returns before the menu runs; hence
    // kOwnedText, which the entries with literal texts do not need.
    vm.addPopupItem(0, rackEntry(kRackRename), rename, nullptr, AM_MenuEntry::kOwnedText, nullptr);
    separator();
    vm.addPopupItem(0, rackEntry(kRackMovable), "movable", nullptr, rackTick(movable), nullptr);
    vm.addPopupItem(0, rackEntry(kRackHideOnInit), "hideOnInit", nullptr, rackTick(hideOnInit), nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}

void AM_View_Rack::draw(AM_Context& context)
{
    const AM_Rect& b = bounds;
    drawRackBackground(context, b, getGraphic(0), getColour(kRackBackgroundColour), getColour(kRackBorder));
    if (AM_Colour* strip = getColour(kRackScrollBorder))
    {
        context.setColour(strip);
        context.strokeRect({b.x + 0.5f + b.width - kScrollStrip, b.y + 0.5f, kScrollStrip, b.height - 1.0f}, 0.8f);
    }
    AM_Colour* thumb = getColour(kRackScrollBar);
    if (thumb && contentHeight > b.height)
    {
        // With 1200 in 400 and an offset of -200, r is 1/3: the thumb starts about 67 units
        // further down and is 132 long.
        const float r = b.height / contentHeight;
        const float x = b.x + 0.5f + b.width - 11.0f;
        const float y = b.y + 1.5f - r * scrollOffset;
        const float length = (b.height - 3.0f) * r;
        context.setColour(thumb);
        // The body leaves room for the round caps of radius 5, whose centres lie on its two ends.
        // For very long content it shrinks to nothing, never below, and the caps remain.
        context.fillRect({x, y + 5.0f, 10.0f, std::max(0.0f, length - 14.0f)});
        context.drawArc({x + 5.0f, y + 5.0f}, 0.0f, 5.0f, 180.0f, 360.0f, true);
        context.drawArc({x + 5.0f, y + length - 9.0f}, 0.0f, 5.0f, 0.0f, 180.0f, true);
    }
}

void AM_View_Rack::addChildControl(AM_ViewControl* child, std::uint32_t mask, bool offset)
{
    if (!child) return;
    // A mask of all ones stands for no particular unit, so the child gets a new one: with three
    // layers in use, index 3 and mask 8. When all 32 are taken, addLayer changes nothing and the
    // child joins the current unit.
    if (mask == 0xFFFFFFFFu)
    {
        addLayer();
        mask = 1u << currentLayer;
    }
    AM_ViewControl::addChildControl(child, mask, offset);
    // Laid out at once instead of at the next tick. Otherwise the child is hidden, and
    // arrangeUnits shows it when its unit is shown and it overlaps the rack.
    if (isVisible(false) && (mask & shownUnits))
        arrangeUnits();
    else
        child->setVisibleInLayers(false, 0xFFFFFFFFu, false);
}

// Sets the unit that renaming and embedding work on. Any of the 32 is accepted, even beyond
// numLayers; other indices are ignored. The shown units and the scroll position stay unchanged.
void AM_View_Rack::selectLayer(std::int32_t index)
{
    if (index < 0 || index >= kMaxUnits) return;
    currentLayer = static_cast<std::uint8_t>(index);
    notifyBoss(kKindControl, kMsg_LayerChanged, index, nullptr);
    invalidate();
}

const char* AM_View_Rack::getLayerName(std::int32_t index) const
{
    return index >= 0 && index < kMaxUnits ? unitNames[static_cast<std::size_t>(index)].c_str() : nullptr;
}

bool AM_View_Rack::addLayer()
{
    if (numLayers >= kMaxUnits) return false;
    ++numLayers;
    currentLayer = static_cast<std::uint8_t>(numLayers - 1);
    return true;
}

void AM_View_Rack::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (name && std::strcmp(name, "layer") == 0)
    {
        if (id < 0 || id >= kMaxUnits) return;
        unitNames[static_cast<std::size_t>(id)].assign(
            std::string_view(value ? value : "", value ? strnlen(value, AM_Name32::kCapacity - 1) : 0));
        // The count grows to cover the highest id named, so id 4 alone gives five layers, and the
        // lower ones keep the names they had.
        if (numLayers <= id) numLayers = static_cast<std::uint8_t>(id + 1);
        return;
    }
    const bool yes = value && std::strcmp(value, "YES") == 0;
    // The flags fall back to their defaults on a null or unknown value: the first two need "YES"
    // to be on, allowSwapping needs "NO" to be off.
    if (name && std::strcmp(name, "movable") == 0) movable = yes;
    else if (name && std::strcmp(name, "hideOnInit") == 0) hideOnInit = yes;
    else if (name && std::strcmp(name, "allowSwapping") == 0) allowSwapping = !(value && std::strcmp(value, "NO") == 0);
    else AM_ViewControl::setProperty(name, id, value);
}

// Writes the lines setProperty reads back. The layers go out by index, which also restores their
// count; the flags are written only where they differ from their defaults.
void AM_View_Rack::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (!file) return;
    for (std::int32_t i = 0; i < numLayers; ++i)
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", getName(), i,
                     unitNames[static_cast<std::size_t>(i)].c_str());
    if (movable) std::fprintf(file, "\nPROPERTY control='%s' name='movable' id='0' value='YES'", getName());
    if (hideOnInit) std::fprintf(file, "\nPROPERTY control='%s' name='hideOnInit' id='0' value='YES'", getName());
    if (!allowSwapping) std::fprintf(file, "\nPROPERTY control='%s' name='allowSwapping' id='0' value='NO'", getName());
}

void AM_View_Rack::drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations, bool siblings)
{
    // A pane that is partly scrolled out still counts as visible, so without the clipping it would
    // paint over what lies above or below the rack.
    drawClippedSubtree(*this, context, dirty, content, decorations, siblings);
}
