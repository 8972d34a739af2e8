/*
 * Keeps one control of the editor's tree: its place, its visibility and selection state, and its
 * slots for colours, graphics and parameter ports. Bounds are absolute editor coordinates, so
 * moving or scaling a parent has to carry its subtree along. Redraws are requested mainly through
 * invalidate, which clips the control's area and hands it to the view manager. Edits on a selected
 * control run along the nextSelected chain, which updateSelection rebuilds from the tree.
 * declareResources has to come before any slot is used, because it sizes the tables that the
 * setters and getters check their indices against.
 */
#include "AM_View/control/AM_ViewControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// All four edges count as inside: a rectangle at x 10 with width 20 contains both 10 and 30, so
// two controls that abut both contain their shared edge and the hit test has to choose between
// them.
bool contains(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Rectangles that merely touch count as overlapping, in keeping with the closed edges of contains.
bool overlaps(const AM_Rect& a, const AM_Rect& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// Breaks ties between controls of equal priority in the hit test. A null control, or one without a
// view manager, gives -1.
std::int32_t orderIndex(const AM_ViewControl* c)
{
    AM_ViewMan* vm = c ? c->getViewMan() : nullptr;
    return vm ? vm->overlayIndex(c) : -1;
}
} // namespace

AM_ViewControl::AM_ViewControl(AM_ViewMan* vm, const AM_Rect& r) : AM_GuiObject(vm), bounds(r)
{
    flags |= kObjectFlagControl;
    setNumberedName("Control", getObjectId());
}

AM_ViewControl::~AM_ViewControl()
{
    // Ports must leave the connection table before their records go.
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // Only ports that carry a parameter are taken out; connecting to -1 with the port's own
    // address is what releases the entry.
    for (AM_ParameterPort& port : ports)
        if (vi && port.parameter >= 0) vi->connect(&port, -1, false);
    // Every other state bit is dropped here, selection included, so the steps below see only
    // whether an edit operation is deleting the control.
    controlFlags &= kDisposing;
    // Only a deletion by an edit operation touches the chains and tells the others: at
    // editor teardown every control goes anyway.
    if (controlFlags & kDisposing)
    {
        if (hasTimer())
        {
            // The flag goes first, so that the chain update already sees a control that no longer
            // asks for the timer. The display flag below follows the same order.
            clearFlags(kObjectFlagTimer);
            AM_STD::logPrintf("%s ViewMan->updateTimerChain();", getName());
            if (viewMan) viewMan->updateTimerChain();
        }
        if (hasFlags(kObjectFlagDisplay))
        {
            clearFlags(kObjectFlagDisplay);
            AM_STD::logPrintf("%s ViewMan->updateDisplayChain();", getName());
            if (viewMan) viewMan->updateDisplayChain();
        }
        notifyAllControls(kMsg_ControlDeleted, 0, nullptr);
    }
    // The shared preference table outlives the editor: it must not call a deleted control.
    forgetPreferenceListeners(false);
    // Kept to the end because the steps above still work through the view manager with this
    // control as the subject.
    if (viewMan) viewMan->forgetControl(this);
}

// Gives null for a tree node that is not a control, and for a null node, so callers can test the
// result alone.
AM_ViewControl* AM_ViewControl::asControl(AM_Tree* node) { return dynamic_cast<AM_ViewControl*>(node); }

void AM_ViewControl::declareResources(std::uint32_t classTraits, std::int32_t portCount,
                                      const AM_ViewPortDefinition* portDefinitions, std::int32_t listenerCount,
                                      const AM_ViewPortDefinition* listenerDefinitions, std::int32_t colourCount,
                                      const AM_Name32* colourNames, std::int32_t graphicCount,
                                      const AM_Name32* graphicNames, bool wantsTimer)
{
    // Sizes every slot table from the counts, each clamped to 0..255 (-3 becomes 0, 300 becomes
    // 255). The name and definition arrays are kept by pointer and not copied, so they must
    // outlive the control. A second call replaces the tables and drops what the slots held; it
    // must not happen while ports are connected, since the connection table is given the addresses
    // of the port records.
    flags |= classTraits;
    if (wantsTimer) flags |= kObjectFlagTimer;
    numColours = std::clamp(colourCount, 0, 255);
    colourSlotNames = colourNames;
    colours.assign(static_cast<std::size_t>(numColours), nullptr);
    // Each slot starts with the skin's colour called "default" plus the slot name. Without a view
    // manager or names the slots stay null, so drawing code has to cope with a null colour.
    for (std::int32_t i = 0; viewMan && colourNames && i < numColours; ++i)
    {
        const std::string name = std::string("default") + colourNames[i].c_str();
        colours[static_cast<std::size_t>(i)] = viewMan->findColour(name.c_str());
    }
    numGraphicSlots = std::clamp(graphicCount, 0, 255);
    graphicSlotNames = graphicNames;
    graphics.assign(static_cast<std::size_t>(numGraphicSlots), nullptr);
    // Default graphics are looked up only for controls that are not containers, and only while
    // skin editing is allowed; otherwise these slots stay null until setGraphic fills them.
    if (!container && viewMan && viewMan->isSkinEditingAllowed())
        for (std::int32_t i = 0; graphicNames && i < numGraphicSlots; ++i)
        {
            const std::string name = std::string("default") + graphicNames[i].c_str();
            if (AM_Graphic* g = viewMan->findGraphic(name.c_str()))
            {
                graphics[static_cast<std::size_t>(i)] = g;
                // The graphic records its users by the control's address, so every path that puts
                // a graphic into a slot registers the control as well.
                g->addUser(reinterpret_cast<std::intptr_t>(this));
            }
        }
    numPorts = std::clamp(portCount, 0, 255);
    ports.assign(static_cast<std::size_t>(numPorts), AM_ParameterPort{});
    for (std::int32_t i = 0; i < numPorts; ++i)
    {
        // The record carries its own index and owner, so code that is handed only the port can
        // find its way back to the control.
        ports[static_cast<std::size_t>(i)].port = i;
        ports[static_cast<std::size_t>(i)].owner = this;
        ports[static_cast<std::size_t>(i)].definition = portDefinitions ? &portDefinitions[i] : nullptr;
    }
    numListenerPorts = std::clamp(listenerCount, 0, 255);
    if (numListenerPorts > 0)
    {
        listenerPortDefinitions = listenerDefinitions;
        listenerPorts.assign(static_cast<std::size_t>(numListenerPorts), nullptr);
    }
}

void AM_ViewControl::receiveCom(const char*, const char*) {}

void AM_ViewControl::notifyAllControls(std::uint32_t message, std::int32_t argument, void* data)
{
    // Receivers tell a prototype's or a deleted control's notice by its sender, so the
    // control itself sends through the view host whenever it is registered there.
    if (boss)
        AM_Object::notifyBoss(kKindControl, message, argument, data);
    else if (viewMan)
        viewMan->notifyBoss(kKindControl, message, argument, data);
}

// --- slots ----------------------------------------------------------------------------

void AM_ViewControl::setColour(AM_Colour* colour, std::int32_t index)
{
    // A bad index leaves the control untouched, so nothing is redrawn and no follower is told.
    if (index < 0 || index >= numColours)
    {
        AM_STD::logPrintf("Error! Index out of bounds in AM_ViewControl::setColour(colour*, index). Call will be "
                          "ignored. Still, please fix this!");
        return;
    }
    if (isSelected())
    {
        // A selected control speaks for the selection, which matches slots by name.
        if (AM_ViewControl* first = viewMan ? viewMan->getSelection() : nullptr)
            first->setColourByName(colour, colourSlotNames ? colourSlotNames[index].c_str() : "");
        return;
    }
    // Store first, then redraw and notify: a follower that reads the slot back during the message
    // finds the new colour.
    colours[static_cast<std::size_t>(index)] = colour;
    invalidate();
    if (viewMan && viewMan->isEditNotificationOn()) notifyFollowers(kMsg_PrototypeColour, index, colour);
}

void AM_ViewControl::setColourByName(AM_Colour* colour, const char* slotName)
{
    // Fills every slot with this name and then passes the call down the selection. Controls of
    // different classes can be selected together: one without such a slot changes nothing but
    // still forwards the call.
    for (std::int32_t i = 0; colourSlotNames && slotName && i < numColours; ++i)
        if (std::strcmp(colourSlotNames[i].c_str(), slotName) == 0)
        {
            colours[static_cast<std::size_t>(i)] = colour;
            invalidate();
        }
    if (nextSelected) nextSelected->setColourByName(colour, slotName);
}

AM_Colour* AM_ViewControl::getColour(std::int32_t index) const
{
    return index >= 0 && index < numColours ? colours[static_cast<std::size_t>(index)] : nullptr;
}

const char* AM_ViewControl::getColourSlotName(std::int32_t index) const
{
    return colourSlotNames && index >= 0 && index < numColours ? colourSlotNames[index].c_str() : nullptr;
}

void AM_ViewControl::setGraphic(AM_Graphic* graphic, std::int32_t index)
{
    // An index outside the declared slots is ignored without a log line.
    if (index < 0 || index >= numGraphicSlots) return;
    if (isSelected())
    {
        if (AM_ViewControl* first = viewMan ? viewMan->getSelection() : nullptr)
            first->setGraphicByName(graphic, graphicSlotNames ? graphicSlotNames[index].c_str() : "");
        if (graphic) graphic->addUser(reinterpret_cast<std::intptr_t>(this));
        return;
    }
    graphics[static_cast<std::size_t>(index)] = graphic;
    if (graphic) graphic->addUser(reinterpret_cast<std::intptr_t>(this));
    invalidate();
    if (viewMan && viewMan->isEditNotificationOn()) notifyFollowers(kMsg_PrototypeGraphic, index, graphic);
}

void AM_ViewControl::setGraphicByName(AM_Graphic* graphic, const char* slotName)
{
    // Matches slots as setColourByName does, but each control in the chain also tells its own
    // followers, using its own slot index, which may differ from that of the control the call
    // began with.
    for (std::int32_t i = 0; graphicSlotNames && slotName && i < numGraphicSlots; ++i)
        if (std::strcmp(graphicSlotNames[i].c_str(), slotName) == 0)
        {
            graphics[static_cast<std::size_t>(i)] = graphic;
            if (graphic) graphic->addUser(reinterpret_cast<std::intptr_t>(this));
            invalidate();
            if (viewMan && viewMan->isEditNotificationOn()) notifyFollowers(kMsg_PrototypeGraphic, i, graphic);
        }
    if (nextSelected) nextSelected->setGraphicByName(graphic, slotName);
}

AM_Graphic* AM_ViewControl::getGraphic(std::int32_t index) const
{
    return index >= 0 && index < numGraphicSlots ? graphics[static_cast<std::size_t>(index)] : nullptr;
}

const char* AM_ViewControl::getGraphicSlotName(std::int32_t index) const
{
    return graphicSlotNames && index >= 0 && index < numGraphicSlots ? graphicSlotNames[index].c_str() : nullptr;
}

void AM_ViewControl::copyAppearanceFrom(AM_ViewControl* other)
{
    // Slots are paired by name and not by index, so the two controls may be of different classes;
    // what has no partner keeps its value. Both controls must have been declared with names for
    // their slots, because strcmp takes no null. The setters are used on purpose: they redraw,
    // register graphics and, when this control is selected, spread the change to the selection.
    if (!other) return;
    for (std::int32_t i = 0; i < numColours; ++i)
        for (std::int32_t j = 0; j < other->numColours; ++j)
            if (std::strcmp(getColourSlotName(i), other->getColourSlotName(j)) == 0)
            {
                setColour(other->getColour(j), i);
                break;
            }
    for (std::int32_t i = 0; i < numGraphicSlots; ++i)
        for (std::int32_t j = 0; j < other->numGraphicSlots; ++j)
            if (std::strcmp(getGraphicSlotName(i), other->getGraphicSlotName(j)) == 0)
            {
                setGraphic(other->getGraphic(j), i);
                break;
            }
    AM_View_Property mine[kMaxProperties];
    AM_View_Property theirs[kMaxProperties];
    const std::int32_t n = describeProperties(mine);
    const std::int32_t m = other->describeProperties(theirs);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < m; ++j)
        {
            // Name and kind must both agree, because the kind decides how many bytes are copied
            // below; a float and a text of the same name are never mixed.
            if (std::strcmp(mine[i].name, theirs[j].name) != 0 || mine[i].kind != theirs[j].kind) continue;
            if (!mine[i].value || !theirs[j].value) break;
            switch (mine[i].kind)
            {
            case AM_View_Property::kFloat:
            case AM_View_Property::kInteger:
                // Both kinds are four bytes wide, so one raw copy serves them and leaves an
                // integer's bits unconverted.
                std::memcpy(mine[i].value, theirs[j].value, 4);
                break;
            case AM_View_Property::kText:
            {
                const std::size_t capacity = textPropertyCapacity(mine[i]);
                // The target's capacity sets the limit: with 32 bytes, at most 31 characters are
                // copied and the terminator always fits. A capacity of 0 leaves the text alone.
                if (capacity > 0)
                    std::snprintf(static_cast<char*>(mine[i].value), capacity, "%s",
                                  static_cast<const char*>(theirs[j].value));
                break;
            }
            case AM_View_Property::kYesNo:
                std::memcpy(mine[i].value, theirs[j].value, 1);
                break;
            default:
                break;
            }
            // The first matching pair settles this property, and the search goes on with the next
            // of this control's own.
            break;
        }
}

// --- visibility -----------------------------------------------------------------------

void AM_ViewControl::setVisibleInLayers(bool on, std::uint32_t layers, bool withSiblings)
{
    // One pending visit. An explicit list takes the place of recursion, so a long chain of
    // siblings cannot exhaust the stack.
    struct Step
    {
        AM_ViewControl* control;
        bool on;
        std::uint32_t layers;
        bool withSiblings;
        bool inChain; // told as one of a chain of siblings, where hidesOnInit holds
    };
    std::vector<Step> pending{{this, on, layers, withSiblings, withSiblings}};
    // Told after the walk, so each control hears with the whole subtree settled.
    struct Told
    {
        AM_ViewControl* control;
        bool shown;
        std::uint32_t layers;
    };
    std::vector<Told> told;
    while (!pending.empty())
    {
        const Step step = pending.back();
        pending.pop_back();
        AM_ViewControl* c = step.control;
        // The sibling is queued before the test below, so a control that keeps its visibility does
        // not cut off the rest of its chain. Being taken from the back, the children queued later
        // are handled before that sibling.
        if (step.withSiblings)
            if (AM_ViewControl* n = c->nextControl()) pending.push_back({n, step.on, step.layers, true, true});
        // Its subtree is left alone too, since children are queued only further down.
        if (c->keepsVisibility()) continue;
        // hidesOnInit counts only for a control reached through a chain; a direct call on the
        // control itself still shows it.
        const bool shown = step.on && !(step.inChain && c->hidesOnInit());
        // Only a control that shares a layer with the request changes. One with a mask of 0
        // matches nothing and keeps its state.
        if (step.layers & c->layerMask)
        {
            // Must come before the flag changes, since invalidate asks for no redraw once the
            // control is hidden. The call at the end of the loop covers the opposite case, a
            // control that has just appeared.
            if (c->visible && !shown) c->invalidate();
            c->controlFlags &= ~kSelected;
            c->visible = shown;
            told.push_back({c, shown, step.layers});
            // The control decides which layers of its children follow it. With follow.shown at 1,
            // a child of mask 1 or 3 takes the parent's state, while a child of mask 2 is hidden
            // through the complement, whatever the parent's state.
            const ChildVisibility follow = c->childVisibility();
            for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
                if (child->layerMask & follow.shown)
                    pending.push_back({child, shown, follow.shown, false, follow.chainHidesOnInit});
                else if (child->layerMask & ~follow.shown)
                    pending.push_back({child, false, ~follow.shown, false, follow.chainHidesOnInit});
        }
        c->invalidate();
    }
    for (const Told& t : told)
    {
        t.control->visibilitySet(t.shown);
        t.control->visibilitySetInLayers(t.shown, t.layers);
    }
}

bool AM_ViewControl::isVisible(bool forHitTest) const
{
    // Suppression takes the control out of hit tests only; callers that do not ask for a hit test
    // still see it as visible. Ancestors are not consulted, because setVisibleInLayers has already
    // carried their state down.
    if (forHitTest && (controlFlags & kSuppressed)) return false;
    return visible;
}

void AM_ViewControl::requestVisible()
{
    // The control does not show itself: the parent decides, as it may have to hide another child
    // first. Without a parent nothing happens.
    if (isVisible(true)) return;
    if (AM_ViewControl* parent = parentControl()) parent->receiveMessage(this, kMsg_ShowMe, 0, nullptr);
}

// --- geometry -------------------------------------------------------------------------

void AM_ViewControl::moveBy(float dx, float dy, bool withSiblings, bool withSelection)
{
    // Kept for the redraw below, because invalidate knows only the new place. After a move from x
    // 10 to 15 at width 20, both 10..30 and 15..35 need drawing.
    const AM_Rect old = bounds;
    bounds.x += dx;
    bounds.y += dy;
    if (AM_ViewControl* child = firstChildControl()) child->moveBy(dx, dy, true, withSelection);
    if (withSiblings)
        if (AM_ViewControl* n = nextControl()) n->moveBy(dx, dy, true, withSelection);
    // The next selected control moves without its siblings. A control inside a selected ancestor
    // is not in this chain, so it does not move a second time.
    if (withSelection && isSelected() && nextSelected) nextSelected->moveBy(dx, dy, false, true);
    boundsChanged();
    if (visible)
    {
        if (viewMan && old.width > 0.0f && old.height > 0.0f) viewMan->invalidateRect(old);
        invalidate();
    }
}

void AM_ViewControl::moveTo(const vec2& p, bool withSelection)
{
    // The target is absolute but is applied as an offset, so a selection keeps its spacing: from x
    // 40 to 100, every selected control moves by 60.
    moveBy(p.x - bounds.x, p.y - bounds.y, false, withSelection);
}

void AM_ViewControl::resizeBy(float left, float top, float right, float bottom, bool withSelection)
{
    // Asks for the old area while the bounds still describe it; the second request below covers
    // the new one.
    if (visible) invalidate();
    bounds.x -= left;
    // Positive amounts push each edge outward: x 100 and width 50 with left 10 and right 5 become
    // x 90 and width 65. Children are not resized here.
    bounds.y -= top;
    bounds.width = std::max(kMinimumSize, bounds.width + left + right);
    bounds.height = std::max(kMinimumSize, bounds.height + top + bottom);
    if (withSelection && nextSelected) nextSelected->resizeBy(left, top, right, bottom, true);
    if (visible) invalidate();
    if (viewMan && viewMan->isEditNotificationOn())
    {
        // Followers receive the edge amounts and not the final rectangle, so each can apply them
        // to its own bounds. The record lives on the stack and must be used during the message.
        ResizeChange change{0, left, top, right, bottom};
        notifyFollowers(kMsg_PrototypeResized, 0, &change);
    }
    boundsChanged();
}

void AM_ViewControl::scaleBy(float sx, float sy, bool withSiblings, bool withSelection)
{
    // The top left corner stays put and only the size is scaled here; the children's places are
    // adjusted afterwards.
    if (visible) invalidate();
    bounds.width *= sx;
    bounds.height *= sy;
    if (AM_ViewControl* first = firstChildControl())
    {
        first->scaleBy(sx, sy, true, false);
        // Scales each child's distance from this corner: with the parent at 100, a child at 120
        // and a factor of 2, the child moves by 20 to 140. Scaling left the child's own corner in
        // place, so the distance is still the old one, and moveBy takes the grandchildren along.
        for (AM_ViewControl* c = first; c; c = c->nextControl())
            c->moveBy((sx - 1.0f) * (c->bounds.x - bounds.x), (sy - 1.0f) * (c->bounds.y - bounds.y), false, false);
    }
    if (withSiblings)
        if (AM_ViewControl* n = nextControl()) n->scaleBy(sx, sy, true, withSelection);
    if (withSelection && isSelected() && nextSelected) nextSelected->scaleBy(sx, sy, false, true);
    boundsChanged();
    if (visible) invalidate();
}

void AM_ViewControl::alignToRect(const AM_Rect& reference, std::int32_t mode, bool withSelection)
{
    // The placement is worked out on a copy and only its position is used, through moveBy, so that
    // the children come along. Each selected control is aligned to the reference on its own, which
    // is why the move leaves the selection out.
    AM_Rect placed = bounds;
    alignRect(placed, reference, mode);
    moveBy(placed.x - bounds.x, placed.y - bounds.y, false, false);
    boundsChanged();
    if (withSelection && isSelected() && nextSelected) nextSelected->alignToRect(reference, mode, true);
}

void AM_ViewControl::makeAbsolute(const vec2& p)
{
    // Expects bounds relative to the parent, whose absolute corner is p. With p at (100, 50), a
    // control at (10, 5) lands on (110, 55), and its child at (2, 2) on (112, 57). Its own bounds
    // must be converted before the children are, and a second run would add the offsets again.
    bounds.x += p.x;
    bounds.y += p.y;
    if (AM_ViewControl* child = firstChildControl()) child->makeAbsolute({bounds.x, bounds.y});
    if (AM_ViewControl* n = nextControl()) n->makeAbsolute(p);
    boundsChanged();
}

void AM_ViewControl::addChildControl(AM_ViewControl* child, std::uint32_t mask, bool offset)
{
    if (!child) return;
    add(child);
    // The child reports to the same boss as this control, which notifyAllControls prefers over the
    // view manager.
    child->setBoss(boss);
    // Only the child itself converts: its following siblings are not part of the call.
    if (offset)
    {
        child->bounds.x += bounds.x;
        child->bounds.y += bounds.y;
        if (AM_ViewControl* grandChild = child->firstChildControl())
            grandChild->makeAbsolute({child->bounds.x, child->bounds.y});
        child->boundsChanged();
    }
    // The mask has to be in place before the visibility call below, which tests it. That call is a
    // direct one, so even a child with hidesOnInit takes this control's state.
    child->layerMask = mask;
    if (viewMan) viewMan->registerControl(child);
    child->setVisibleInLayers(visible, 0xFFFFFFFFu, false);
}

void AM_ViewControl::getVisibleBounds(AM_Rect& out) const
{
    if (isEditMode())
    {
        // While editing, nothing is clipped: children may stand outside their parent and must
        // still be drawn.
        getEnclosingBounds(out, false);
        return;
    }
    const AM_ViewControl* parent = parentControl();
    out = bounds;
    // Only a direct parent that is a container clips; ancestors further up are not considered.
    if (!parent || !parent->container) return;
    const AM_Rect& p = parent->bounds;
    const float left = std::max(out.x, p.x);
    const float top = std::max(out.y, p.y);
    const float right = std::min(out.x + out.width, p.x + p.width);
    const float bottom = std::min(out.y + out.height, p.y + p.height);
    // No common area gives an empty rectangle at the control's own corner, which invalidate then
    // drops. A child spanning 90..130 in a parent ending at 100 keeps 90..100.
    if (right - left < 0.0f || bottom - top < 0.0f)
        out = {bounds.x, bounds.y, 0.0f, 0.0f};
    else
        out = {left, top, right - left, bottom - top};
}

void AM_ViewControl::getEnclosingBounds(AM_Rect& out, bool accumulate) const
{
    // Chains of siblings are walked in a loop, children through a list of their own: a
    // skin may hold many thousands of controls side by side.
    std::vector<const AM_ViewControl*> chains;
    const auto children = [&chains](const AM_ViewControl* c)
    {
        // Descends only below visible controls in edit mode; elsewhere a control's own bounds
        // stand for its subtree.
        if (c->isEditMode() && c->visible)
            if (const AM_ViewControl* child = c->firstChildControl()) chains.push_back(child);
    };
    // When accumulating, out is an input as well: the caller must have filled it, and this control
    // and its following siblings extend it. Otherwise it starts from this control's bounds, and
    // only its descendants are added.
    if (accumulate)
        chains.push_back(this);
    else
    {
        out = bounds;
        children(this);
    }
    while (!chains.empty())
    {
        const AM_ViewControl* first = chains.back();
        chains.pop_back();
        for (const AM_ViewControl* c = first; c; c = c->nextControl())
        {
            if (c->isVisible(true))
            {
                const float left = std::min(out.x, c->bounds.x);
                const float top = std::min(out.y, c->bounds.y);
                const float right = std::max(out.x + out.width, c->bounds.x + c->bounds.width);
                const float bottom = std::max(out.y + out.height, c->bounds.y + c->bounds.height);
                out = {left, top, right - left, bottom - top};
            }
            children(c);
        }
    }
}

float AM_ViewControl::getRelativeX() const
{
    // Undoes the offset that makeAbsolute adds; a control without a parent gives its absolute
    // position.
    const AM_ViewControl* p = parentControl();
    return p ? bounds.x - p->bounds.x : bounds.x;
}

float AM_ViewControl::getRelativeY() const
{
    const AM_ViewControl* p = parentControl();
    return p ? bounds.y - p->bounds.y : bounds.y;
}

// --- selection ------------------------------------------------------------------------

bool AM_ViewControl::updateSelection(AM_ViewControl**& tail, AM_ViewControl* clicked, bool inside, bool clear)
{
    // One walk over the tree in order clears old marks, marks the clicked control and relinks the
    // chain. Clearing comes before the click is applied, so the clicked control ends up selected
    // either way. The caller passes in tail the address of the pointer that is to hold the first
    // selected control.
    if (clear && (controlFlags & (kSelected | kSelectedByAncestor)))
    {
        invalidate();
        controlFlags &= ~(kSelected | kSelectedByAncestor);
    }
    if (this == clicked)
    {
        controlFlags |= kSelected;
        invalidate();
        fillInspector();
    }
    if (inside)
    {
        if (!(controlFlags & kSelectedByAncestor)) invalidate();
        controlFlags |= kSelectedByAncestor;
    }
    else if (controlFlags & kSelectedByAncestor)
    {
        controlFlags &= ~kSelectedByAncestor;
        invalidate();
    }
    // Cleared on every visit, so no link of the old chain survives and the last selected control
    // ends with null.
    nextSelected = nullptr;
    // A control below a selected one is left out, since edits to the ancestor carry it along. If A
    // and its child B are selected together with A's sibling C, the chain is A, then C.
    if (isSelected() && !(controlFlags & kSelectedByAncestor))
    {
        *tail = this;
        tail = &nextSelected;
    }
    bool childResult = true;
    if (AM_ViewControl* child = firstChildControl())
        childResult = child->updateSelection(tail, clicked, inside || isSelected(), clear);
    if (AM_ViewControl* n = nextControl()) return n->updateSelection(tail, clicked, inside, clear);
    return childResult;
}

std::int32_t AM_ViewControl::selectionMessage(AM_Object* receiver, std::uint32_t message, std::int32_t argument,
                                              void* data)
{
    AM_STD::logPrintf("AM_ViewControl::selectionMessage %s", getName());
    // Every control of the chain sends the message in turn, but only the last one's answer is
    // returned; a null receiver counts as 0. The next link is read after the receiver has run, so
    // a receiver that rebuilds the selection changes who follows.
    const std::int32_t answer = receiver ? receiver->receiveMessage(this, message, argument, data) : 0;
    return nextSelected ? nextSelected->selectionMessage(receiver, message, argument, data) : answer;
}

// --- hit tests ------------------------------------------------------------------------

AM_ViewControl* AM_ViewControl::getControlInPoint(const vec2& p, bool relative, AM_ViewControl* best)
{
    const bool inside = contains(bounds, p);
    const std::int32_t bestLevel = best ? best->getPriority() : 0;
    const std::int32_t bestOrder = orderIndex(best);
    const std::int32_t priority = getPriority();
    // Level 0 always passes here, because plain controls are ranked by sibling order; a better
    // candidate of a higher level is given back further down.
    auto beats = [&](std::int32_t level)
    { return level == 0 || level > bestLevel || (level == bestLevel && orderIndex(this) > bestOrder); };
    // Later siblings are asked first and win over earlier ones. The candidate travels with the
    // call so that they can compare themselves with what was found before them.
    if (AM_ViewControl* n = nextControl())
    {
        AM_ViewControl* candidate = best;
        if (isVisible(true) && inside && beats(priority)) candidate = this;
        if (AM_ViewControl* found = n->getControlInPoint(p, relative, candidate)) return found;
    }
    if (!isVisible(true)) return nullptr;
    if (relative) AM_STD::logPrintf("getControlInPoint RELATIVE");
    const bool editWithChildren = isEditMode() && firstChildControl();
    // In edit mode a child may lie outside its parent, so the children are searched even when the
    // point misses this control.
    if (!inside && !editWithChildren) return nullptr;
    // Giving null lets the search unwind to the earlier sibling that holds the better claim.
    if (priority != 0 && !beats(priority) && !isEditMode()) return nullptr;
    AM_ViewControl* result = nullptr;
    // Children start a contest of their own without a candidate. A childless control of priority 0
    // yields instead to a candidate that outranks its parent: with A at priority 2 followed by B
    // at 0 under a parent at 0, B returns A.
    if (AM_ViewControl* child = firstChildControl())
        result = child->getControlInPoint(p, relative, nullptr);
    else if (priority == 0)
        if (AM_ViewControl* parent = parentControl(); parent && best)
            if (parent->getPriority() < bestLevel ||
                (parent->getPriority() == bestLevel && orderIndex(parent) < bestOrder))
                result = best;
    if (!result && inside) result = this;
    return result;
}

AM_ViewControl* AM_ViewControl::getControlInRect(const AM_Rect& r, bool relative)
{
    // Takes the first match in chain order, unlike the point test, and ignores priorities. Within
    // a match, an overlapping child is preferred to the parent.
    if (isVisible(true))
    {
        AM_Rect box;
        // The enclosing box keeps a parent from being passed over when only a child standing
        // outside it meets the rectangle.
        if (isEditMode())
            getEnclosingBounds(box, false);
        else
            box = bounds;
        if (relative) AM_STD::logPrintf("getControlInRect RELATIVE");
        if (overlaps(box, r))
        {
            if (AM_ViewControl* child = firstChildControl())
                if (AM_ViewControl* found = child->getControlInRect(r, relative)) return found;
            return this;
        }
    }
    AM_ViewControl* n = nextControl();
    return n ? n->getControlInRect(r, relative) : nullptr;
}

AM_ViewControl* AM_ViewControl::findSiblingBelow(const vec2& p)
{
    // Walks backwards, so the nearest earlier sibling wins; earlier siblings are the ones the
    // point test ranks lower. Hidden and suppressed ones are skipped.
    for (AM_Tree* t = getPrevious(); t; t = t->getPrevious())
        if (AM_ViewControl* c = asControl(t); c && c->isVisible(true) && contains(c->bounds, p)) return c;
    return nullptr;
}

void AM_ViewControl::invalidate()
{
    // Every request counts, shown or not: callers ask the count whether a change asked
    // for a redraw at all.
    ++redrawCount;
    if (!visible || !viewMan) return;
    AM_Rect r;
    getVisibleBounds(r);
    if (!isEditMode())
    {
        if (r.width <= 0.0f || r.height <= 0.0f) return;
        // Under an overlay only controls with a drawing level of their own (or an
        // ancestor's) still show through.
        if (viewMan->overlaysCover(r))
        {
            // The highest priority among the control and its ancestors decides, so a plain child
            // of a raised panel is still redrawn. If all are 0, the overlay hides the change and
            // no drawing is requested.
            std::int32_t level = 0;
            for (const AM_ViewControl* c = this; c; c = c->parentControl())
                level = std::max(level, c->getPriority());
            if (level == 0) return;
        }
    }
    viewMan->invalidateRect(r);
}

void AM_ViewControl::setEnabled(bool on)
{
    // Affects this control alone, not its children, and asks for a redraw even when the state
    // stays the same.
    enabled = on;
    invalidate();
}
