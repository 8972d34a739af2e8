/*
 * Implements a container pane that stacks its children on layers and shows one layer at a time,
 * and the root view built on it, which adds the edit grid, the tool strip and the editor's value
 * rows. Layer changes from parameters, modifier keys, menus, names and skin text all end in
 * showLayer, which updates the children's visibility and tells the boss. Other threads may only
 * queue a layer number; timerTick takes it out on the editor side. setProperty and outputControl
 * read and write the same skin lines, and the edit menus pack a command into an entry's id that
 * executeMenuCommand unpacks.
 */
#include "AM_View/panes/AM_View_Pane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Surface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// An Int parameter is also written by the pane, in selectLayer. A Meter is an engine output: the
// pane does not write it and polls it in timerTick instead.
const std::int32_t kLayerKinds[] = {kParamKind_Int, kParamKind_Meter};
const AM_ViewPortDefinition kPanePorts[] = {{0, "LayerMem", 2, kLayerKinds}};
// Fill, border, the highlight by name and the tint, each starting as the view manager's
// "default<slot>" colour where one exists.
const AM_Name32 kPaneColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("BackHighlight"),
                                  AM_Name32("Tint")};
// This slot doubles as the background of layer 0: getLayerGraphic and setLayerGraphic send index 0
// here and keep the other indexes in layerGraphics.
const AM_Name32 kPaneGraphics[] = {AM_Name32("background")};
} // namespace

AM_View_Pane::AM_View_Pane(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 1, kPanePorts, 0, nullptr, 4, kPaneColours, 1, kPaneGraphics, false);
    container = true;
    numLayers = 1;
    // All kMaxLayers names exist from the start, whatever layerCount says, so showLayer can read
    // name 0 even before a layer is defined. The list must not be resized later: the rename
    // command hands out the address of a name's text, and receiveMessage compares against that
    // address when the input is done.
    layerNames.reserve(kMaxLayers);
    for (std::int32_t i = 1; i <= kMaxLayers; ++i) layerNames.emplace_back("Layer " + std::to_string(i));
}

// Takes back what ties the pane to the view manager: the overlay entry, a suspension still counted
// by visibilitySet, and the two key listeners. A pane without a view manager has none of these.
AM_View_Pane::~AM_View_Pane()
{
    if (!viewMan) return;
    viewMan->removeOverlay(this);
    // A shown pane deleted with its skin or by an edit no longer holds the overlays back; at
    // editor teardown nothing is drawn again.
    if (aboveOverlaysCounted && !viewMan->isClosing()) viewMan->suspendOverlays(false);
    viewMan->getAltKey().removeListener(this);
    viewMan->getShiftKey().removeListener(this);
}

AM_ViewControl* AM_View_Pane::createCollapsible(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    auto* pane = new AM_View_Pane(viewMan, bounds);
    pane->makeCollapsible();
    return pane;
}

// Returns a pane that draws the graphic named "defaultRoundRect". The first call creates and
// registers it; later calls find it by name and share it, so changing that shape changes every
// pane made here. Without a view manager the pane comes back plain.
AM_ViewControl* AM_View_Pane::createRounded(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    auto* pane = new AM_View_Pane(viewMan, bounds);
    if (!viewMan) return pane;
    AM_Graphic* shared = viewMan->findGraphic("defaultRoundRect");
    if (!shared)
    {
        auto* made = new AM_RoundRect(viewMan, viewMan->nextObjectId());
        made->setName("defaultRoundRect");
        made->border = 0.1f;
        made->radius = 0.1f;
        // Every pane that draws the shape hears of each colour it takes, as of any shape's change.
        made->setBoss(&viewMan->getObjectHost());
        // Relies on the boss set just above, because the change is reported through notifyBoss.
        // Where the named colour does not exist, the slot stays as it is and no message goes out.
        const auto takeColour = [&](std::int32_t slot, const char* name)
        {
            AM_Colour* colour = viewMan->findColour(name);
            if (!colour) return;
            made->setColour(slot, colour);
            made->notifyBoss(kKindControl, kMsg_GraphicChanged, 0, made);
        };
        takeColour(0, "defaultBackground");
        takeColour(1, "defaultBorder");
        viewMan->addGraphic(made);
        shared = made;
    }
    pane->setGraphic(shared, 0);
    return pane;
}

// Returns null for an index at or above layerCount, although the list holds a default name there
// too. The pointer is into the pane's own list, so a rename changes the text behind it.
const char* AM_View_Pane::getLayerName(std::int32_t index) const
{
    return index >= 0 && index < layerCount ? layerNames[static_cast<std::size_t>(index)].c_str() : nullptr;
}

namespace
{
// A pane without a view manager counts as being on the editor's thread, so its layer changes are
// applied at once and not queued.
bool onEditorThread(AM_ViewMan* viewMan) { return !viewMan || viewMan->getRuntime().onGuiThread(); }
} // namespace

// Positions count up without wrapping to the cell count, and position p uses cell p % kCells. A
// cell's freeStamp names the position that may fill it next, its fullStamp the position whose
// layer is ready. Cell 0 therefore starts free for position 0, and after that layer is read it is
// free for position kCells.
AM_LayerRequestQueue::AM_LayerRequestQueue()
{
    for (std::int64_t i = 0; i < kCells; ++i) cells[static_cast<std::size_t>(i)].freeStamp.store(i);
}

// Claims a position first, then fills its cell, so several threads can push without a lock. It
// does not wait for room: a full queue returns false and leaves the request out.
bool AM_LayerRequestQueue::push(std::int32_t layer)
{
    std::int64_t p = enqueuePosition.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = cells[static_cast<std::size_t>(p % kCells)];
        if (cell.freeStamp.load(std::memory_order_acquire) != p)
        {
            // Either the consumer has not freed the cell for this lap (full) or another
            // producer took position p meanwhile.
            const std::int64_t now = enqueuePosition.load(std::memory_order_relaxed);
            if (now == p) return false;
            p = now;
            continue;
        }
        // A failed exchange, even a spurious one, loads the current position into p, and the loop
        // then tests that position's cell afresh.
        if (enqueuePosition.compare_exchange_weak(p, p + 1, std::memory_order_relaxed))
        {
            cell.layer = layer;
            // The stamp goes in after the layer, with release order. A consumer that sees the
            // stamp with acquire order is then sure to read this layer and not the one from the
            // previous lap.
            cell.fullStamp.store(p, std::memory_order_release);
            return true;
        }
    }
}

// Hands out layers in the order their positions were claimed. It returns false when the next cell
// is not filled yet, including the moment when a producer has claimed it but not published, even
// if later cells are ready.
bool AM_LayerRequestQueue::pop(std::int32_t& layer)
{
    std::int64_t p = dequeuePosition.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = cells[static_cast<std::size_t>(p % kCells)];
        if (cell.fullStamp.load(std::memory_order_acquire) != p) return false;
        if (dequeuePosition.compare_exchange_weak(p, p + 1, std::memory_order_relaxed))
        {
            layer = cell.layer;
            // Opens the cell for the producer one lap ahead: with p = 3 that is position 3 +
            // kCells. The layer must have been read by now, as a producer may overwrite it from
            // here on.
            cell.freeStamp.store(p + kCells, std::memory_order_release);
            return true;
        }
    }
}

// The way to change the layer from the editor: it writes the bound parameter first, then the
// pane's own port, which shows the layer. A Meter, or a parameter without info, is not written,
// yet the pane still switches.
void AM_View_Pane::selectLayer(std::int32_t index)
{
    const float value = static_cast<float>(index);
    if (AM_ParameterPort* port = getPort(0))
    {
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        const AM_ParamInfo* info = vi && port->parameter >= 0 ? vi->getParamInfo(port->parameter, false) : nullptr;
        if (info && info->kindLow() != kParamKind_Meter) vi->view_setParameter(port->parameter, &value);
    }
    setParameterValue(0, &value);
}

// Port 0 carries the layer as a float, cut towards zero, so 2.9 means layer 2. Other ports and a
// null value go to the base unchanged. An index outside the layers is accepted here and becomes 0
// in showLayer.
std::int32_t AM_View_Pane::setParameterValue(std::int32_t port, const void* value)
{
    if (port != 0 || !value) return AM_ViewControl::setParameterValue(port, value);
    const auto layer = static_cast<std::int32_t>(*static_cast<const float*>(value));
    // The engine's threads touch nothing but the queue.
    if (!onEditorThread(viewMan))
    {
        // The thread test has to come before the base call, since that call works on the control
        // itself. timerTick later stores the value in the port and shows the layer.
        layerRequests.push(layer);
        return 0;
    }
    AM_ViewControl::setParameterValue(port, value);
    showLayer(layer);
    return 0;
}

// A parameter on the layer port starts the timer, because both the queued requests and a Meter's
// value are handled in timerTick. The flag set with it makes checkModifierMode turn the modifier
// keys off. A null parameter leaves both as they are.
bool AM_View_Pane::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    const bool result = AM_ViewControl::connectParameterPort(port, parameter);
    if (port == 0 && parameter)
    {
        layerPortConnected = true;
        setTimerActive(true);
    }
    return result;
}

// The pane takes over the pointer. The first observer becomes the head of the chain and later ones
// are appended as its siblings; timerTick walks that chain and updates them in order.
void AM_View_Pane::attachObserver(PaneObserver* added)
{
    if (!added) return;
    if (!observer) observer.reset(added);
    else observer->appendSibling(added);
}

void AM_View_Pane::visibilitySet(bool shown)
{
    // The flag remembers whether this pane holds the overlays back at the moment, so a repeated
    // call with the same state does nothing and each suspension gets one release. If aboveOverlays
    // was switched off while the pane was shown, the next call releases them.
    const bool counted = shown && aboveOverlays;
    if (counted == aboveOverlaysCounted || !viewMan) return;
    aboveOverlaysCounted = counted;
    viewMan->suspendOverlays(counted);
}

// Runs the three things that wait for the editor's side: the observers, the layers queued by other
// threads, and the polling of an engine output.
void AM_View_Pane::timerTick()
{
    for (AM_Tree* o = observer.get(); o; o = o->getNext())
        static_cast<PaneObserver*>(o)->update();
    std::int32_t layer = 0;
    // Empties the queue in one tick. Each request passes through showLayer in order, so with 1, 3,
    // 2 waiting the pane ends on layer 2. The port is set directly, without setParameterValue.
    while (layerRequests.pop(layer))
    {
        if (AM_ParameterPort* port = getPort(0)) port->value = static_cast<float>(layer);
        showLayer(layer);
    }
    // An engine output sends no updates: its layer is read at every tick.
    AM_ParameterPort* port = getPort(0);
    const AM_ParamInfo* info = port && port->parameter >= 0 ? getParamInfo(0) : nullptr;
    if (!info || info->kindLow() != kParamKind_Meter) return;
    // Rounds to the nearest layer, as a metered value may lie just beside a whole number: 1.9996
    // gives 2 and 2.4 gives 2, where a plain cast would turn 1.9996 into 1.
    const auto polled = static_cast<std::int32_t>(std::floor(getValue(0) + 0.5f));
    // The comparison is with the last polled layer, not the shown one, so a layer chosen by other
    // means stays until the engine's value moves. The valid flag lets the first reading through
    // even if it equals the field's starting value.
    if (polledLayerValid && polled == polledLayer) return;
    polledLayerValid = true;
    polledLayer = polled;
    showLayer(polled);
}

// Every layer change ends here. An index outside 0 to layerCount - 1 falls back to layer 0.
// Calling it again for the shown layer is meaningful: the fold, the children's visibility and the
// boss's message are all redone, which defineLayer and setLayerName use after a name changes.
void AM_View_Pane::showLayer(std::int32_t index)
{
    if (index < 0 || index >= layerCount) index = 0;
    // Both old states must be taken before the code below overwrites them; they decide on the
    // panel lookup and whether the cached picture is still good.
    const bool changed = index != currentLayer;
    const bool wasCollapsed = collapsed;
    if (collapsible)
    {
        // A layer named "-" folds the pane away: its parent loses the pane's height once.
        // The 5-pixel margin keeps a repeated call from shrinking or growing it twice.
        AM_ViewControl* parent = parentControl();
        const AM_Rect p = parent ? parent->getBounds() : AM_Rect{};
        // Take a pane at y 100 with height 50, ending at the bottom of a parent that spans 0 to
        // 150. The value is 145: folding finds 145 < 150 and shrinks the parent to 100, and a
        // second fold finds 145 < 100 false. Unfolding finds 100 < 145 and grows it back to 150,
        // after which 150 < 145 is false.
        const float paneBottom = bounds.y + bounds.height - 5.0f;
        if (layerNames[static_cast<std::size_t>(index)].view() == "-")
        {
            if (parent && paneBottom < p.y + p.height)
            {
                // The parent is invalidated while it still has its larger size, so the strip it
                // gives up is redrawn as well. When growing, the order is reversed for the same
                // reason.
                parent->invalidate();
                parent->resizeBy(0.0f, 0.0f, 0.0f, -bounds.height, false);
            }
            collapsed = true;
        }
        else
        {
            if (parent && p.y + p.height < paneBottom)
            {
                parent->resizeBy(0.0f, 0.0f, 0.0f, bounds.height, false);
                parent->invalidate();
            }
            collapsed = false;
        }
    }
    currentLayer = static_cast<std::uint8_t>(index);
    // Another page, and perhaps a folded pane: the panel's names are looked up anew.
    if (changed && viewMan) viewMan->panelChanged();
    // The children follow, whatever the pane's own mask: a child outside the layer hides,
    // one inside shows while the pane does (a hideOnInit pane, told as one of the chain,
    // stays hidden).
    if (AM_ViewControl* first = firstChildControl())
    {
        // Layer 2 gives bit 4. The first call addresses the layers in every other bit, the second
        // the layers in bit 4, so the shown layer has the last word. The shift needs an index
        // below 32, which the range check at the top ensures.
        const std::uint32_t bit = 1u << index;
        first->setVisibleInLayers(false, ~bit, true);
        first->setVisibleInLayers(visible, bit, true);
    }
    notifyBoss(kKindControl, kMsg_LayerChanged, index, nullptr);
    // The cached picture is dropped only when the layer or the fold really changed; a repeated
    // call redraws from the cache.
    if (changed || collapsed != wasCollapsed) cacheValid = false;
    invalidate();
}

// Renaming the shown layer selects it again, because its name may now be "-" or have stopped being
// it, and the fold is worked out in showLayer. A null name is ignored here, while defineLayer
// takes it as an empty one.
void AM_View_Pane::setLayerName(std::int32_t index, const char* name)
{
    if (index < 0 || index >= layerCount || !name) return;
    layerNames[static_cast<std::size_t>(index)].assign(cutLayerNameView(name));
    if (index == currentLayer) selectLayer(index);
}

// Layers may arrive in any order, since the count grows to cover the highest id. Defining id 3 on
// a pane with one layer gives four layers, and the two in between keep their default names "Layer
// 2" and "Layer 3".
void AM_View_Pane::defineLayer(std::int32_t id, const char* name)
{
    if (id < 0 || id >= kMaxLayers)
    {
        AM_STD::logPrintf("Pane %s: layer %d refused, a pane holds at most %d layers", getName(), id, kMaxLayers);
        return;
    }
    if (layerCount <= id) layerCount = id + 1;
    numLayers = static_cast<std::uint8_t>(layerCount);
    layerNames[static_cast<std::size_t>(id)].assign(cutLayerNameView(name ? name : ""));
    if (collapsible && id == currentLayer) showLayer(id);
    // A layer memory read before its layers were named shows its layer once that exists.
    AM_ParameterPort* port = getPort(0);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* info = vi && port && port->parameter >= 0 ? vi->getParamInfo(port->parameter, false) : nullptr;
    // Suppose the parameter already stood at 3 while the pane had one layer: showLayer fell back
    // to 0 then. When layer 3 is defined here, the fetched value equals the id and the layer is
    // shown at last. A Meter needs no such step, as it is polled.
    if (info && info->kindLow() != kParamKind_Meter &&
        static_cast<std::int32_t>(vi->fetchParameterValue(port->parameter, false)) == id)
    {
        const auto value = static_cast<float>(id);
        setParameterValue(0, &value);
    }
}

// The mask has one bit for each layer the child belongs to. With layer 2 shown, a mask of all ones
// becomes 4. A caller that really wants a child on all 32 layers cannot ask for it with this
// value.
void AM_View_Pane::addChildControl(AM_ViewControl* child, std::uint32_t mask, bool offset)
{
    if (!child) return;
    // "Every layer" from a caller that names none means the layer shown now.
    if (mask == 0xFFFFFFFFu) mask = 1u << currentLayer;
    AM_ViewControl::addChildControl(child, mask, offset);
    const bool shown = visible && (mask & (1u << currentLayer)) != 0;
    // Speaks to the child alone and not to its chain, so the visibility of the siblings already in
    // the pane stays untouched.
    child->setVisibleInLayers(shown, 0xFFFFFFFFu, false);
}

// Appends a layer under its default or last given name and shows it. Returns false, with the pane
// unchanged, once kMaxLayers are in use.
bool AM_View_Pane::addLayer()
{
    if (layerCount >= kMaxLayers)
    {
        AM_STD::logPrintf("Pane %s: no room for another layer, a pane holds at most %d layers", getName(),
                          kMaxLayers);
        return false;
    }
    // The count must grow before selectLayer runs, or showLayer would find the new index out of
    // range and show layer 0.
    ++layerCount;
    numLayers = static_cast<std::uint8_t>(layerCount);
    selectLayer(layerCount - 1);
    return true;
}

// Indexes run over two sets: 0 to kMaxLayers - 1 are the backgrounds, and the same numbers plus
// kMaxLayers are the graphics drawn above them. An index out of range or an empty entry gives
// null.
AM_Graphic* AM_View_Pane::getLayerGraphic(std::int32_t index) const
{
    if (index == 0) return getGraphic(0);
    return index > 0 && index < kLayerGraphics ? layerGraphics[static_cast<std::size_t>(index)] : nullptr;
}

// A null graphic clears the entry. A graphic that is set gets the pane registered as a user, under
// the pane's address as the key.
void AM_View_Pane::setLayerGraphic(std::int32_t index, AM_Graphic* graphic)
{
    if (index < 0 || index >= kLayerGraphics) return;
    if (index == 0)
        setGraphic(graphic, 0);
    else
        layerGraphics[static_cast<std::size_t>(index)] = graphic;
    if (graphic) graphic->addUser(reinterpret_cast<std::intptr_t>(this));
    invalidate();
}

// Carries over what the base's copy does not cover. The loop starts at 1 because index 0 is the
// control's own graphic slot. A copy that is not a pane gets only the base's part.
void AM_View_Pane::cloned(AM_ViewControl* copy)
{
    AM_ViewControl::cloned(copy);
    auto* pane = dynamic_cast<AM_View_Pane*>(copy);
    if (!pane) return;
    for (std::int32_t i = 1; i < kLayerGraphics; ++i)
        if (AM_Graphic* g = getLayerGraphic(i)) pane->setLayerGraphic(i, g);
    // The copied inspector values may have set the count already.
    pane->layerCount = layerCount;
    pane->numLayers = numLayers;
    pane->layerNames = layerNames;
    pane->rackMember = rackMember;
    if (collapsible) pane->makeCollapsible();
}

namespace
{
const AM_Name32 kCacheModeNames[] = {AM_Name32("Don't Cache"), AM_Name32("Always Cache"), AM_Name32("Auto"),
                                     AM_Name32("")};
const AM_Name32 kModifierModeNames[] = {AM_Name32("none"), AM_Name32("Alt"), AM_Name32("Shift"), AM_Name32("Both"),
                                        AM_Name32("")};
} // namespace

// Fills the caller's array, which needs room for every record below and those records alone, and
// returns their number. The records hold the addresses of the pane's fields, so they are valid as
// long as the pane is.
std::int32_t AM_View_Pane::describeProperties(AM_View_Property* records)
{
    std::int32_t n = 0;
    records[n++] = integerProperty("BlendMode", &BlendMode, blendModeNames, 0.0f, 14.0f, 1.0f);
    records[n++] = floatProperty("Inset", &Inset, 0.0f, 10.0f, 0.0f, 1.0f);
    records[n++] = floatProperty("Radius", &Radius, 0.0f, 30.0f, 12.0f, 0.1f);
    records[n++] = floatProperty("Highlight Width", &HighlightWidth, 0.1f, 5.0f, 2.0f, 0.1f);
    // A new pane draws its highlight above its children; only panes that do not are
    // written.
    records[n++] = yesNoProperty("highlightAbove", &highlightAbove, true);
    records[n++] = yesNoProperty("useOffscreen", &useOffscreen, false);
    records[n++] = integerProperty("keepOffscreenCached", &keepOffscreenCached, kCacheModeNames, 0.0f, 2.0f, 2.0f);
    records[n++] = yesNoProperty("filtersOnBackground", &filtersOnBackground, true);
    records[n++] = yesNoProperty("composite Controls", &compositeControls, false);
    records[n++] = yesNoProperty("isAboveOverlays", &aboveOverlays, false);
    records[n++] = integerProperty("Z Layer", &drawLevel, nullptr, 0.0f, 127.0f, 0.0f);
    // The skin lines of these two are the pane's own (outputControl); here they are settings.
    records[n++] = yesNoProperty("clickThrough", &clickThrough, false);
    records[n++] = yesNoProperty("disableStandardMenu", &disableStandardMenu, false);
    records[n++] = integerProperty("ModifierMode", &ModifierMode, kModifierModeNames, 0.0f, 3.0f, 0.0f);
    AM_View_Property module;
    module.kind = AM_View_Property::kText;
    std::snprintf(module.name, sizeof module.name, "Associated Module");
    // The record points straight at the name's characters. textPropertyCapacity recognises the
    // record by this same address, so the two must keep using the same buffer.
    module.value = associatedModule.text.data();
    module.maximum = static_cast<float>(AM_Name32::kCapacity);
    module.defaultValue = module.maximum;
    module.step = 1.0f;
    // Most panes stand for no module: their skin text stays as it was.
    module.emptyTextIsDefault = true;
    records[n++] = module;
    records[n++] = yesNoProperty("isModMatrixSlot", &modMatrixSlot, false);
    return n;
}

// A text record carries just a pointer, so the size of its buffer has to be answered separately.
// The pane knows its module name by address and leaves any other record to the base.
std::size_t AM_View_Pane::textPropertyCapacity(const AM_View_Property& record) const
{
    return record.value == associatedModule.text.data() ? associatedModule.text.size()
                                                        : AM_ViewControl::textPropertyCapacity(record);
}

// Maps the held keys to a layer; -1 means leave the layer alone. fromShift tells which key's event
// is handled. Two layers: the event's own key chooses 1, else 0. Three: Alt chooses 1 and Shift 2,
// but in the Both mode holding the two gives 0. Four, in the Both mode: Alt adds 1 and Shift adds
// 2, so both give 3. More than four layers give 0, fewer than two give -1.
std::int32_t AM_View_Pane::modifierLayer(bool alt, bool shift, bool fromShift) const
{
    const bool both = ModifierMode == kModifierBoth;
    switch (layerCount)
    {
    case 2: return (fromShift ? shift : alt) ? 1 : 0;
    case 3:
        if (fromShift) return shift && !(alt && both) ? 2 : 0;
        return alt && !(shift && both) ? 1 : 0;
    case 4:
        if (both) return (alt ? 1 : 0) + (shift ? 2 : 0);
        return 0;
    default: return layerCount < 2 ? -1 : 0;
    }
}

// Goes to showLayer and not selectLayer, so holding a key changes the view without writing the
// port's value or a parameter.
void AM_View_Pane::onAltKey(bool alt, bool shift)
{
    const std::int32_t layer = modifierLayer(alt, shift, false);
    if (layer >= 0 && layer != currentLayer) showLayer(layer);
}

void AM_View_Pane::onShiftKey(bool alt, bool shift)
{
    const std::int32_t layer = modifierLayer(alt, shift, true);
    if (layer < 0) return;
    AM_STD::logPrintf("handle shit key alt:%s shift:%d -> layer %d", alt ? "Aktive" : "Inaktive", shift ? 1 : 0, layer);
    if (layer != currentLayer) showLayer(layer);
}

// A layer memory and the modifier keys would both steer the layer, so the connected port wins and
// the mode itself is reset to none. receiveMessage calls this before applyModifierMode, which then
// works with the corrected mode.
void AM_View_Pane::checkModifierMode(const char* error)
{
    if (ModifierMode == kModifierNone || !layerPortConnected) return;
    AM_STD::logPrintf("%s", error);
    ModifierMode = kModifierNone;
}

AM_RootView::AM_RootView(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds) {}

// Handles its two messages and still passes them on, because the pane acts on kMsg_SkinSetUp as
// well.
std::int32_t AM_RootView::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                        void* data)
{
    if (message == kMsg_SkinSetUp) bindEditorRows();
    if (message == kMsg_ToggleGrid) toggleGrid();
    return AM_View_Pane::receiveMessage(sender, message, argument, data);
}

// The state is an integer, not a bool, because bindEditorRows hands its address to an editor row.
// The info line is optional: without one the grid still toggles. Its texts are set before it is
// shown.
void AM_RootView::toggleGrid()
{
    gridShown = gridShown ? 0 : 1;
    invalidate();
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!line) return;
    line->owner = this;
    line->setNameText(gridShown ? "Grid ON" : "Grid OFF");
    char pitch[32];
    std::snprintf(pitch, sizeof pitch, "pix: %d", gridSpacing);
    line->setValueText(pitch);
    viewMan->showInfoLine(0);
}

void AM_RootView::drawOverlay(AM_Context& context)
{
    AM_View_Pane::drawOverlay(context);
    // Besides hiding the grid outside edit mode, this keeps a zero spacing out of the divisions
    // below.
    if (!isEditMode() || !gridShown || gridSpacing <= 0) return;
    const AM_Rect& b = bounds;
    const auto pitch = static_cast<float>(gridSpacing);
    const auto columns = static_cast<std::int32_t>(b.width / pitch);
    const auto rows = static_cast<std::int32_t>(b.height / pitch);
    auto lineColour = [&](std::int32_t k)
    { context.setColourRGBAf(160.0f / 255.0f, 128.0f / 255.0f, 1.0f, (k % 4 == 0 ? 128.0f : 48.0f) / 255.0f); };
    // Starts at 1 and stops before the last column, which leaves the edges free. A width of 100
    // with a pitch of 10 gives 10 columns and nine lines, at 10.5 to 90.5 from the left edge; the
    // half pixel centres a line of width 1 on a pixel.
    for (std::int32_t k = 1; k < columns; ++k)
    {
        const float x = b.x + 0.5f + static_cast<float>(k) * pitch;
        lineColour(k);
        context.drawLine({x, b.y + 0.5f}, {x, b.y + b.height + 0.5f}, 1.0f);
    }
    for (std::int32_t k = 1; k < rows; ++k)
    {
        const float y = b.y + 0.5f + static_cast<float>(k) * pitch;
        lineColour(k);
        context.drawLine({b.x + 0.5f, y}, {b.x + b.width + 0.5f, y}, 1.0f);
    }
}

// In edit mode, paints a light opaque sheet with a thin blue frame over the root's area. The
// half-pixel inset puts the frame's stroke on whole pixels inside the bounds.
void AM_RootView::drawEditDecorations(AM_Context& context)
{
    if (!isEditMode()) return;
    const AM_Rect sheet{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f};
    context.setColourRGBAf(224.0f / 255.0f, 224.0f / 255.0f, 224.0f / 255.0f, 1.0f);
    context.fillRect(sheet);
    context.setColourRGBAf(0.0f, 0.0f, 1.0f, 96.0f / 255.0f);
    context.strokeRect(sheet, 1.0f);
}

// The order here is the order of the zones from left to right, and the number of entries sets
// their width. toolZoneAt returns an index into this list, and mouseDown plays that entry's key.
const std::vector<AM_RootView::Tool>& AM_RootView::tools()
{
    static const std::vector<Tool> list = {{"Toggle EditMode", 27}, {"Grid", 'g'},      {"ColourLab", 'c'},
                                           {"ShapeLab", 's'},       {"Inspector", 'i'}, {"Display", 'd'},
                                           {"XForm", 'x'},          {"TreeView", 't'},  {"Cursors", 'k'},
                                           {"GraphicsLab", 'p'}};
    return list;
}

// Divides the strip along the bottom edge into equal zones of whole pixels and returns the zone's
// index, or -1 outside. With ten tools and a width of 1024, each zone is 102 wide, so they cover
// 1020 and a press in the last pixels hits none.
std::int32_t AM_RootView::toolZoneAt(const vec2& point) const
{
    const auto n = static_cast<std::int32_t>(tools().size());
    const float zone = std::floor(bounds.width / static_cast<float>(n));
    const float bottom = bounds.y + bounds.height;
    if (zone <= 0.0f || point.y < bottom - static_cast<float>(kToolStripHeight) || point.y > bottom) return -1;
    // A press on the edge between two zones belongs to the left one.
    for (std::int32_t i = 0; i < n; ++i)
    {
        const float left = bounds.x + static_cast<float>(i) * zone;
        if (point.x >= left && point.x <= left + zone) return i;
    }
    return -1;
}

// A press on the strip acts as the tool's key and returns false without reaching the pane. Any
// other press is first reported to the view manager as a click on the background and then handled
// as a pane's.
bool AM_RootView::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    const std::int32_t zone = toolZoneAt(point);
    if (zone < 0 || !viewMan)
    {
        if (viewMan) viewMan->receiveMessage(this, kMsg_BackgroundClicked, 0, nullptr);
        return AM_View_Pane::mouseDown(point, modifiers);
    }
    const Tool& tool = tools()[static_cast<std::size_t>(zone)];
    AM_STD::logPrintf("Yay: %s", tool.name);
    // The key is the press's own: the press must not keep it out.
    viewMan->setInputBusy(false);
    viewMan->handleKeyEvent(tool.key, 0, nullptr);
    return false;
}

// Connects the editor's rows, found by name, with this root's own integers. A row that is missing
// or of another type is skipped. It runs on every kMsg_SkinSetUp, so the rows then refer to the
// root that got the message.
void AM_RootView::bindEditorRows()
{
    // The editor's own panes live beside the skin, under the view manager's root.
    AM_ViewControl* top = viewMan ? viewMan->getRootControl() : nullptr;
    if (!top) return;
    struct Row
    {
        const char* name;
        const char* label;
        std::int32_t* value;
        std::vector<std::string> names;
        std::int32_t first;
        std::int32_t last;
    };
    // The limits for the transform and the clone count repeat those in setTransform and
    // setCloneArrayCount and must be changed together with them.
    const Row rows[] = {
        {"*i*GridMenu", "Grid px", &gridSpacing, {}, kMinGridSpacing, kMaxGridSpacing},
        {"*i*GridSwitch", "show Grid", &gridShown, {"off", "on"}, 0, 1},
        {"*i*TF_x", nullptr, &transformX, {}, -100, 100},
        {"*i*TF_y", nullptr, &transformY, {}, -100, 100},
        {"*i*TF_w", nullptr, &transformW, {}, 25, 400},
        {"*i*TF_h", nullptr, &transformH, {}, 25, 400},
        {"*i*CloneArray", nullptr, &cloneArrayCount, {}, 2, 16},
    };
    for (const Row& r : rows)
        if (auto* row = dynamic_cast<AM_View_EditMenus*>(top->findByName(r.name)))
            row->editInteger(this, r.label, r.value, r.names, r.first, r.last);
}

// Keeps the values within the ranges the editor rows offer: an offset of 150 becomes 100, and a
// size of 0 becomes 25.
void AM_RootView::setTransform(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    transformX = std::clamp(x, -100, 100);
    transformY = std::clamp(y, -100, 100);
    transformW = std::clamp(w, 25, 400);
    transformH = std::clamp(h, 25, 400);
}

void AM_RootView::setCloneArrayCount(std::int32_t count) { cloneArrayCount = std::clamp(count, 2, 16); }

// Writes to offset the step that brings the point onto the grid, each axis for itself, and returns
// whether either axis snapped. An axis that does not snap leaves its part of offset alone, so the
// caller has to set a starting value.
bool AM_RootView::snap(const vec2& point, vec2& offset) const
{
    if (!gridShown) return false;
    const auto step = static_cast<float>(gridSpacing);
    bool snapped = false;
    auto one = [&](float c, float& out)
    {
        // The remainder keeps the sign of c, so points left of or above the origin snap
        // towards it as well.
        const float r = std::fmod(c, step);
        if (std::fabs(r) >= 8.0f) return;
        out = -r;
        snapped = true;
    };
    one(point.x, offset.x);
    one(point.y, offset.y);
    return snapped;
}

bool AM_ViewMan::snapToGrid(const vec2& point, vec2& offset)
{
    // The root of the skin need not be an AM_RootView, and there may be none; in both cases there
    // is no grid, the answer is false and offset stays unchanged.
    const auto* root = dynamic_cast<const AM_RootView*>(getSkinRoot());
    return root && root->snap(point, offset);
}

void provideContainerClasses()
{
    AM_View_Pane::provideControlClass();
    AM_View_Surface::provideControlClass();
    AM_RootView::provideControlClass();
}

// --- edit menus ------------------------------------------------------------------------

namespace
{
using AM_PopupEntries::checkFlags;

// Packs the pane's own group and the entry's number into one id. executeMenuCommand gets the
// number back from the upper 16 bits.
std::int32_t ownEntry(std::int32_t entry)
{
    return AM_PopupEntries::command(AM_View_Pane::kOwnEntries, entry);
}

// The group is tested along with the menu's kind, because the base's entries sit in the same menu
// and may use the same numbers in the upper half of their ids.
bool isOwnEntry(std::int32_t kind, std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    return kind == AM_ViewControl::kEditMenuKind && entryNumber != 0 &&
           AM_PopupEntries::kindOf(entry.id) == AM_View_Pane::kOwnEntries;
}
} // namespace

// Builds one menu in layers: the class that gets the call with topLevel set opens and shows it,
// while the base is called with false and just adds its entries in between. Returns false if there
// is no view manager to hold the menu.
bool AM_View_Pane::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    if (vm.getSelection())
    {
        AM_PopupEntries::addSeparator(vm);
        const std::int32_t selection = vm.addSubMenu(0, "Selection", nullptr, false);
        vm.addPopupItem(selection, ownEntry(kPaneEmbedToLayer), "embed to Layer", nullptr, 0, nullptr);
    }
    AM_PopupEntries::addSeparator(vm);
    // The text is put together in a local buffer that is gone when the method returns, hence the
    // kOwnedText flag on this entry; the entries with literal texts go without it.
    char rename[64];
    const char* layer = getLayerName(currentLayer);
    std::snprintf(rename, sizeof rename, "rename %s", layer ? layer : "");
    vm.addPopupItem(0, ownEntry(kPaneRenameLayer), rename, nullptr, AM_MenuEntry::kOwnedText, nullptr);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, ownEntry(kPaneMovable), "movable", nullptr, checkFlags(movable), nullptr);
    vm.addPopupItem(0, ownEntry(kPaneHideOnInit), "hideOnInit", nullptr, checkFlags(hideOnInit), nullptr);
    vm.addPopupItem(0, ownEntry(kPaneRackMember), "RackMember", nullptr, checkFlags(rackMember), nullptr);
    vm.addPopupItem(0, ownEntry(kPaneCollapsible), "collapsible", nullptr, checkFlags(collapsible), nullptr);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, ownEntry(kPaneSaveToFile), "save to file", nullptr, 0, nullptr);
    vm.addPopupItem(0, ownEntry(kPaneEditScript), "edit script", nullptr, 0, nullptr);
    vm.addPopupItem(0, ownEntry(kPaneEnumerateChildren), "enumerate children", nullptr, 0, nullptr);
    if (useOffscreen)
        vm.addPopupItem(0, ownEntry(kPaneCacheAllAuto), "cache all auto offscreen panes", nullptr, 0, nullptr);
    vm.addPopupItem(0, ownEntry(kPaneIntegerizeChildren), "integerize children", nullptr, 0, nullptr);
    vm.addPopupItem(0, ownEntry(kPaneResize), "resize", nullptr, 0, nullptr);
    vm.addPopupItem(0, ownEntry(kPaneUncache), "un-cache", nullptr, 0, nullptr);
    vm.addPopupItem(0, ownEntry(kPaneInjectFile), "inject file", nullptr, 0, nullptr);
    if (topLevel) vm.showPopupMenu(0);
    return true;
}

bool AM_View_Pane::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                      const AM_MenuEntry& entry)
{
    // Unsigned, so that the shift by 16 brings in zeros even when the id is negative. The lower
    // half tells the group or base command, the upper half the pane's command or an argument such
    // as a module number.
    const auto word = static_cast<std::uint32_t>(entry.id);
    // The editor-wide menu the pane opened itself.
    if (kind == 0 && entryNumber != 0 &&
        executeEditorCommand(static_cast<std::int32_t>(word & 0xFFFFu), static_cast<std::int32_t>(word >> 16)))
        return true;
    // Naming the rack member is an addition, not a replacement: this entry is not one of the
    // pane's own, so it goes on to the base on the next line.
    if (kind == kEditMenuKind && entryNumber != 0 && rackMember &&
        static_cast<std::int32_t>(word & 0xFFFFu) == kEditReassignChildren)
        nameAfterModule(static_cast<std::int32_t>(word >> 16));
    if (!isOwnEntry(kind, entryNumber, entry)) return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    const auto command = static_cast<std::int32_t>(word >> 16);
    // Numbers above the base value are blend modes, so kPaneBlendModeBase + 3 sets mode 3. This
    // has to be sorted out before the switch, which knows only single commands.
    if (command > kPaneBlendModeBase)
    {
        BlendMode = command - kPaneBlendModeBase;
        invalidate();
        return true;
    }
    switch (command)
    {
    case kPaneMovable: movable = !movable; break;
    case kPaneHideOnInit: hideOnInit = !hideOnInit; break;
    case kPaneRackMember: rackMember = !rackMember; break;
    case kPaneCollapsible: collapsible = !collapsible; break;
    case kPaneRenameLayer:
        // The shown layer's name is edited where it lives (the list never moves).
        if (viewMan && currentLayer < layerNames.size())
            viewMan->startTextInput(this, static_cast<std::int32_t>(AM_Name32::kCapacity),
                                    layerNames[currentLayer].text.data(), layerNames[currentLayer].text.data());
        break;
    case kPaneEmbedToLayer:
        AM_STD::logPrintf("wanna send AM_Message_PaneEmbedToLayerReply");
        if (AM_ViewControl* selected = viewMan ? viewMan->getSelection() : nullptr)
        {
            AM_STD::logPrintf("sending!");
            // Sends this pane as the sender and the shown layer as a mask, so layer 2 travels as
            // 4. That is the form addChildControl expects.
            selected->selectionMessage(this, kMsg_EmbedInto, static_cast<std::int32_t>(1u << currentLayer), nullptr);
        }
        break;
    case kPaneSaveToFile:
        if (viewMan) viewMan->saveControlSetup(this);
        break;
    case kPaneEditScript:
        if (viewMan) viewMan->editScript(this);
        break;
    case kPaneCacheAllAuto:
        if (viewMan) cacheAllAutoPanes(viewMan->getRootControl());
        break;
    case kPaneFiltersOnBackground:
        filtersOnBackground = !filtersOnBackground;
        // The setting affects what was drawn into the cached picture, so that picture must be made
        // anew.
        cacheValid = false;
        break;
    case kPaneResize:
        updateOffScreenContext();
        if (!offscreen) AM_STD::logPrintf("getOffScreenContext() == NULL");
        break;
    case kPaneUncache:
        cacheValid = false;
        invalidate();
        break;
    case kPaneEnumerateChildren: enumerateChildren(getName()); break;
    case kPaneIntegerizeChildren: integerizeChildren(); break;
    case kPaneInjectFile:
        if (viewMan) viewMan->injectSetup(true, this);
        break;
    default: break;
    }
    return true;
}

// Apart from kMsg_EmbedInto, which is answered here, the pane reacts to a message and then hands
// it to the base as well.
std::int32_t AM_View_Pane::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                          void* data)
{
    if (message == kMsg_EmbedInto)
    {
        auto* control = dynamic_cast<AM_ViewControl*>(sender);
        // For this message the sender is the control to take in and the argument its layer mask.
        // The pane refuses itself, and it refuses when it is marked as selected through an
        // ancestor.
        if (!control || control == this || (controlFlags & kSelectedByAncestor)) return 0;
        // Taking in one of its own ancestors would close the tree into a ring, and every walk up
        // the parents, such as this one, would then run without end.
        for (AM_ViewControl* up = parentControl(); up; up = up->parentControl())
            if (up == control)
            {
                AM_STD::logPrintf("%s can't go into %s, which it holds", control->getName(), getName());
                return 0;
            }
        // Invalidated before the move, so that the old place is redrawn, and again afterwards for
        // the new one. The control leaves its old chain before it joins this one.
        control->invalidate();
        const float before = control->getBounds().x;
        control->unlink();
        addChildControl(control, static_cast<std::uint32_t>(argument), false);
        AM_STD::logPrintf("%s - %f %f", control->getName(), static_cast<double>(before),
                          static_cast<double>(control->getBounds().x));
        control->invalidate();
        return 0;
    }
    // Once the skin is read a hideOnInit pane starts hidden; only a direct show brings it.
    if (message == kMsg_SkinSetUp && hideOnInit) setVisibleInLayers(false, 0xFFFFFFFFu, false);
    if (message == kMsg_SkinSetUp)
    {
        checkModifierMode("ERROR: Can't set ModifierMode and use Layer Memory. (1)");
        applyModifierMode();
    }
    // In edit mode any change of the view's state may alter what the children show, so the cached
    // picture is not kept across it.
    if (message == kMsg_ViewStateChanged && viewMan && viewMan->isEditModeOn()) cacheValid = false;
    if (message == kMsg_ViewStateChanged)
    {
        checkModifierMode("ERROR: Can't set ModifierMode and use Layer Memory. (2)");
        applyModifierMode();
    }
    if (message == kMsg_HighlightByName && data) highlightByName(static_cast<const char*>(data), argument != 0);
    if (message == kMsg_ShowMe) revealChild(dynamic_cast<AM_ViewControl*>(sender));
    // Only a change of a graphic the pane shows now needs a redraw.
    if (message == kMsg_GraphicChanged && data)
    {
        // A layer without its own background shows that of layer 0. With layer 3 shown and its
        // background set, a change of graphic 3 or of graphic 35, the one drawn above it, causes a
        // redraw.
        const std::int32_t shown = getLayerGraphic(currentLayer) ? currentLayer : 0;
        if (data == getLayerGraphic(shown) || data == getLayerGraphic(shown + kMaxLayers)) invalidate();
    }
    // The address tells which text was edited. If another layer has come up in the meantime, the
    // addresses differ and nothing is redrawn.
    if (message == kMsg_TextInputDone && currentLayer < layerNames.size() &&
        data == layerNames[currentLayer].text.data())
        invalidate();
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// Finds the layer with this name and marks it, selects it, or both. If two layers share the name,
// the lower index is taken; an unknown name does nothing.
void AM_View_Pane::highlightByName(const char* name, bool on)
{
    std::int32_t match = -1;
    for (std::int32_t i = 0; i < layerCount && match < 0; ++i)
        if (layerNames[static_cast<std::size_t>(i)].view() == name) match = i;
    if (match < 0) return;
    if (!getColour(2))
    {
        // Without a highlight colour the name only chooses the layer.
        if (on && layerCount > 1 && match != currentLayer) selectLayer(match);
    }
    else
    {
        if (!on)
            highlight = 32;
        else
        {
            highlight = static_cast<std::uint32_t>(match);
            // Layer 0 is highlighted without being brought up; any other layer is also selected,
            // so that the highlight can be seen.
            if (match != 0 && match != currentLayer) selectLayer(match);
        }
        if (visible) invalidate();
    }
    if (!visible)
        if (AM_ViewControl* parent = parentControl()) parent->receiveMessage(this, kMsg_ShowMe, 0, nullptr);
}

// Brings up a layer that holds the given direct child. Nothing happens if the child is on the
// shown layer already.
void AM_View_Pane::revealChild(AM_ViewControl* child)
{
    if (!child || child->parentControl() != this) return;
    const std::uint32_t mask = child->getLayerMask();
    if (mask & (1u << currentLayer)) return;
    // The lowest layer in the mask wins: mask 6 stands for layers 1 and 2, and layer 1 is chosen.
    // Layer 0 remains if no defined layer matches.
    std::int32_t target = 0;
    for (std::int32_t i = 0; i < layerCount; ++i)
        if (mask & (1u << i))
        {
            target = i;
            break;
        }
    // The control with the key focus must stay where the user is working.
    if (AM_ViewControl* focus = viewMan ? viewMan->getActiveControl() : nullptr)
        for (AM_ViewControl* c = focus; c; c = c->parentControl())
            if (c->parentControl() == this)
            {
                // The walk has climbed from the focused control to the direct child of this pane
                // that contains it. That child's mask decides whether the focus would still be
                // visible on the target layer.
                if (!(c->getLayerMask() & (1u << target)))
                {
                    AM_STD::logPrintf("Can not switch layer because current control would become invisible");
                    return;
                }
                break;
            }
    selectLayer(target);
}

// Gives layer 0 the module's long name, or the short one if the long one is empty, and asks the
// parent to place the pane by it. An unknown module changes nothing. The mask is logged before and
// after, because the parent may change it.
void AM_View_Pane::nameAfterModule(std::int32_t module)
{
    AM_STD::logPrintf("reassigning Rackmember!");
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* m = vi ? vi->getModuleInfo(module) : nullptr;
    if (!m) return;
    const char* name = m->longName[0] ? m->longName : m->shortName;
    AM_STD::logPrintf("setting first layer name to %s", name);
    layerNames[0].assign(std::string_view(name, strnlen(name, sizeof m->shortName)));
    AM_STD::logPrintf("asking parent to set us straight from %X", layerMask);
    // The rack places and re-masks its members by their first layer's name.
    if (AM_ViewControl* parent = parentControl())
        parent->receiveMessage(this, kMsg_PlaceRackMember, 0, layerNames[0].text.data());
    AM_STD::logPrintf("to %X", layerMask);
}

// Reads back what outputControl writes. Names the pane knows are dealt with here and do not reach
// the base; the rest, a null name and the graphic with id 0 go on to it.
void AM_View_Pane::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (!name) return AM_ViewControl::setProperty(name, id, value);
    if (std::strcmp(name, "layer") == 0)
    {
        defineLayer(id, value);
        return;
    }
    if (std::strcmp(name, "graphics") == 0 && id != 0)
    {
        // Index L is layer L's background, L + 32 the graphic drawn over it; index 0 is
        // the control's own slot, which the base reads.
        if (id < 0 || id >= kLayerGraphics) return;
        // A missing value or the word "none" empties the slot. The graphic is looked up by name,
        // so it has to be registered with the view manager before this line of the skin is read.
        const bool none = !value || std::strcmp(value, "none") == 0;
        setLayerGraphic(id, none || !viewMan ? nullptr : viewMan->findGraphic(value));
        return;
    }
    if (std::strcmp(name, "Associated Module") == 0)
    {
        setAssociatedModule(value);
        return;
    }
    // Written by earlier versions as a setting; the "layer" lines that follow it define
    // the layers.
    if (std::strcmp(name, "layers") == 0) return;
    for (const auto& f : switches())
        if (std::strcmp(name, f.key) == 0)
        {
            // "YES" sets the switch; any other value leaves it.
            if (value && std::strcmp(value, "YES") == 0) this->*f.flag = true;
            return;
        }
    AM_ViewControl::setProperty(name, id, value);
}

// One list serves both reading and writing, so a key is spelled the same in setProperty and
// outputControl. The entries are pointers to members and are applied to the pane at hand.
const std::array<AM_View_Pane::SkinSwitch, 5>& AM_View_Pane::switches()
{
    static const std::array<SkinSwitch, 5> list = {{{"movable", &AM_View_Pane::movable},
                                                    {"hideOnInit", &AM_View_Pane::hideOnInit},
                                                    {"RackMember", &AM_View_Pane::rackMember},
                                                    {"clickThrough", &AM_View_Pane::clickThrough},
                                                    {"disableStandardMenu", &AM_View_Pane::disableStandardMenu}}};
    return list;
}

// Writes the base's lines first, then for each layer its name and graphics, and last the switches
// that are on. A switch that is off gets no line, which fits setProperty, where a line can only
// turn one on.
void AM_View_Pane::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (!file) return;
    for (std::int32_t i = 0; i < layerCount; ++i)
    {
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", getName(), i,
                     layerNames[static_cast<std::size_t>(i)].c_str());
        // For layer 2 these are the ids 2 and 34. For layer 0 the index 0 is passed over, as that
        // slot belongs to the base, and only 32 is written.
        for (const std::int32_t index : {i, i + kMaxLayers})
            if (AM_Graphic* g = index > 0 ? getLayerGraphic(index) : nullptr)
                std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'", getName(), index,
                             g->getName());
    }
    for (const auto& f : switches())
    {
        // These two are inspector settings too, whose lines the property pass writes.
        const bool inspected = f.flag == &AM_View_Pane::clickThrough || f.flag == &AM_View_Pane::disableStandardMenu;
        if (this->*f.flag && !inspected)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='YES'", getName(), f.key);
    }
}

namespace
{
// Visits the chain from `first` and, after the whole chain, the children of its members
// from the last to the first: each control's later siblings come before its children.
template <class Visit>
void visitSiblingsFirst(AM_ViewControl* first, Visit& visit)
{
    // For a chain A, B with one child each, the order is A, B, B's child, A's child. The list is
    // kept so the second loop can walk the chain backwards.
    std::vector<AM_ViewControl*> chain;
    for (AM_ViewControl* c = first; c; c = c->nextControl())
    {
        visit(*c);
        chain.push_back(c);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (AM_ViewControl* child = (*it)->firstChildControl()) visitSiblingsFirst(child, visit);
}
} // namespace

// Renames every control below the pane, at any depth, to the prefix, the first two letters of its
// type and a running number. With the prefix "Main", a type "Knob" met as the fourth control
// becomes "MainKn3".
void AM_View_Pane::enumerateChildren(const char* prefix)
{
    const std::string head = prefix ? prefix : "";
    std::int32_t counter = 0;
    auto visit = [&](AM_ViewControl& c)
    {
        const AM_ControlTypeEntry* type = c.getTypeName();
        const char* typeName = type ? type->typeName : "";
        const char a = typeName[0];
        const char b = a ? typeName[1] : '\0';
        char name[64];
        std::snprintf(name, sizeof name, "%s%c%c%d", head.c_str(), a, b, counter);
        // When the name is too long, the number moves to the front, because the end is cut off:
        // the numbers keep the names apart, while the prefix can lose its tail.
        if (std::strlen(name) >= AM_Name32::kCapacity) std::snprintf(name, sizeof name, "%c%c%d%s", a, b, counter, head.c_str());
        name[AM_Name32::kCapacity - 1] = 0;
        c.setName(name);
        ++counter;
    };
    if (AM_ViewControl* first = firstChildControl()) visitSiblingsFirst(first, visit);
}

// Puts every control below the pane on whole pixels by cutting the fractions, at any depth.
// Positions go towards zero, so 10.7 becomes 10 and -3.5 becomes -3.
void AM_View_Pane::integerizeChildren()
{
    auto visit = [](AM_ViewControl& c)
    {
        const AM_Rect b = c.getBounds();
        c.moveTo(vec2{std::trunc(b.x), std::trunc(b.y)}, false);
        const float height = std::trunc(b.height);
        float width = std::trunc(b.width);
        // Sides that differ by one pixel at most are made equal, so a nearly square control turns
        // square. 31.8 by 30.2 is cut to 31 by 30 and ends as 30 by 30.
        if (std::fabs(width - height) <= 1.0f) width = height;
        c.resizeBy(0.0f, 0.0f, width - b.width, height - b.height, false);
    };
    if (AM_ViewControl* first = firstChildControl()) visitSiblingsFirst(first, visit);
}

// Calls the base control's menu and not the pane's, so the pane's own entries are left out here.
// executeMenuCommand skips the pane in the same way; the two have to stay in step.
bool AM_RootView::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel)
    {
        vm.beginPopupMenu(this, point, kEditMenuKind);
        vm.addPopupItem(0, 0, "root", nullptr, 0, nullptr);
    }
    AM_ViewControl::buildEditMenu(point, false);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, ownEntry(kRootShowGrid), "show Grid", nullptr, checkFlags(gridShown), nullptr);
    const std::int32_t spacing = vm.addSubMenu(0, "Grid Spacing", nullptr, false);
    for (std::int32_t px = kMinGridSpacing; px <= kMaxGridSpacing; ++px)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%dpx", px);
        // The pitch rides in the entry's data.
        vm.addPopupItem(spacing, ownEntry(kRootGridSpacing), text, nullptr,
                        AM_MenuEntry::kOwnedText | checkFlags(px == gridSpacing),
                        reinterpret_cast<void*>(static_cast<std::intptr_t>(px)));
    }
    const AM_ViewInputState& input = vm.getInputState();
    vm.addPopupItem(0, ownEntry(kRootConstructionHistory), "Construction History", nullptr,
                    checkFlags(input.propagateResize), nullptr);
    vm.addPopupItem(0, ownEntry(kRootLiveScale), "Live Scale", nullptr, checkFlags(vm.isLiveScale()),
                    nullptr);
    vm.addPopupItem(0, ownEntry(kRootFirstClick), "First Click", nullptr,
                    checkFlags(vm.getFirstClickSelectsOnly()), nullptr);
    AM_PopupEntries::addSeparator(vm);
    const std::int32_t cloning = vm.addSubMenu(0, "Cloning", nullptr, false);
    // All these entries share one id and differ by their text alone. executeMenuCommand finds the
    // mode by comparing that text with the mode names.
    for (std::int32_t mode = 0; mode < AM_ViewMan::kNumCloningModes; ++mode)
        vm.addPopupItem(cloning, ownEntry(kRootCloning), AM_ViewMan::getCloningModeName(mode), nullptr,
                        checkFlags(mode == vm.getCloningMode()), nullptr);
    AM_PopupEntries::addSeparator(vm);
    if (vm.isEditModeOn())
    {
        vm.addPopupItem(0, ownEntry(kRootSaveChanges), "save changes", nullptr, 0, nullptr);
        vm.addPopupItem(0, ownEntry(kRootSaveOptimised), "save optimised", nullptr, 0, nullptr);
        AM_PopupEntries::addSeparator(vm);
        vm.addPopupItem(0, ownEntry(kRootEditMode), "check out", nullptr, 0, nullptr);
    }
    else
        vm.addPopupItem(0, ownEntry(kRootEditMode), "back to edit", nullptr, 0, nullptr);
    // The skin editor's keys, typed through the view manager as if pressed.
    static const struct
    {
        const char* text;
        // Travels as the entry's payload and is read after this method has returned. String
        // literals live for the whole program, so the pointer stays good.
        const char* keys;
    } kPanes[] = {{"Inspector", "i"}, {"ColurLab", "c"}, {"TreeView", "t"},
                  {"Transform", "x"}, {"ShapeLab", "s"}, {"Cursors", "k"}},
      kEdits[] = {{"Undo", "@u"}, {"Redo", "@r"}, {"Delete Selection", "\b"}, {"+", "+"}, {"-", "-"}};
    AM_PopupEntries::addSeparator(vm);
    for (const auto& k : kPanes)
        vm.addPopupItem(0, ownEntry(kRootKey), k.text, nullptr, 0, const_cast<char*>(k.keys));
    AM_PopupEntries::addSeparator(vm);
    for (const auto& k : kEdits)
        vm.addPopupItem(0, ownEntry(kRootKey), k.text, nullptr, 0, const_cast<char*>(k.keys));
    if (topLevel) vm.showPopupMenu(0);
    return true;
}

bool AM_RootView::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                     const AM_MenuEntry& entry)
{
    // The pane's own entries are not in the root's menu: everything else is the base's.
    if (!isOwnEntry(kind, entryNumber, entry) || !viewMan)
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    AM_ViewMan& vm = *viewMan;
    switch (static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.id) >> 16))
    {
    case kRootShowGrid:
        gridShown = gridShown ? 0 : 1;
        invalidate();
        break;
    case kRootGridSpacing:
        // Turns the pointer-sized payload back into the number of pixels that buildEditMenu stored
        // in it; it does not point at anything.
        setGridSpacing(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(entry.payload)));
        if (gridShown) invalidate();
        break;
    case kRootSaveChanges: vm.saveSetup(false); break;
    case kRootSaveOptimised: vm.saveSetup(true); break;
    case kRootEditMode: vm.setEditMode(!vm.isEditModeOn()); break;
    case kRootCloning:
        // Compares names because the id is the same for every mode. An entry without text matches
        // none and leaves the mode as it is.
        for (std::int32_t mode = 0; mode < AM_ViewMan::kNumCloningModes; ++mode)
            if (entry.text && std::strcmp(entry.text, AM_ViewMan::getCloningModeName(mode)) == 0)
            {
                vm.setCloningMode(mode);
                AM_STD::logPrintf("cloning mode %s", entry.text);
            }
        invalidate();
        break;
    case kRootConstructionHistory: vm.setPropagateResize(!vm.getInputState().propagateResize); break;
    case kRootLiveScale: vm.setLiveScale(!vm.isLiveScale()); break;
    case kRootFirstClick: vm.setFirstClickSelectsOnly(!vm.getFirstClickSelectsOnly()); break;
    // The payload holds the keys to type. They go through the view manager as a message, so the
    // menu takes the same path as the keyboard; an entry without a payload does nothing.
    case kRootKey:
        if (const auto* keys = static_cast<const char*>(entry.payload))
        {
            if (std::strcmp(keys, "i") == 0) AM_STD::logPrintf("fake inspector i pressed");
            vm.receiveMessage(this, kMsg_TypeKeys, 0, const_cast<char*>(keys));
        }
        break;
    default: break;
    }
    return true;
}

// A pane does not take part in a wheel gesture and passes it up to its parent. Begin, end and the
// target all go the same way, so they meet at the same control.
void AM_View_Pane::beginWheelGesture()
{
    if (AM_ViewControl* parent = parentControl()) parent->beginWheelGesture();
}

void AM_View_Pane::endWheelGesture()
{
    if (AM_ViewControl* parent = parentControl()) parent->endWheelGesture();
}

// The parent's answer counts. Only a pane without a parent asks the base, whereas the begin and
// end of a gesture are simply dropped there.
AM_ViewControl* AM_View_Pane::getWheelTarget()
{
    if (AM_ViewControl* parent = parentControl()) return parent->getWheelTarget();
    return AM_ViewControl::getWheelTarget();
}
