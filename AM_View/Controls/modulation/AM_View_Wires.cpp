/*
 * Lets a modulation source be routed to a target by dragging a cable between two jack controls,
 * and draws, recolours and re-hangs these cables. A routing is the value of a target jack's
 * integer port: setSource looks up the source jack by name and computes the curve from it. Cables
 * of one source may hang from one another through proxy pointers. One target jack, the boss, holds
 * the text ports; it hands out keys and keeps chains and colours as text. kMsg_SkinSetUp has to
 * reach the boss before chains can be rebuilt, because it fills the key table. Texts that arrive
 * outside a drag of the boss only raise a flag, which timerTick works off.
 */
#include "AM_View/Controls/modulation/AM_View_Wires.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/modulation/AM_View_WireCache.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"

using namespace AM_Wires;

namespace
{
const std::int32_t kWireParamKinds[] = {kParamKind_Int};
const std::int32_t kWireTextKinds[] = {kParamKind_Text};
const AM_ViewPortDefinition kWireInPorts[] = {
    {0, "Wire Param", 1, kWireParamKinds},
    {1, "WireSeqText", 1, kWireTextKinds},
    {2, "WireColourText", 1, kWireTextKinds},
};
const AM_Name32 kWireOutColours[] = {AM_Name32("Ring"), AM_Name32("Inner"), AM_Name32("Wire")};
const AM_Name32 kWireInColours[] = {AM_Name32("Ring"), AM_Name32("Inner"), AM_Name32("Outer"),
                                    AM_Name32("Wire")};
const AM_Name32 kWireGraphics[] = {AM_Name32("WirePlug")};

// The default text "slim" agrees with the initial value of wireWeight, so a process that finds no
// stored preference draws the same cables as one that finds the default.
const AM_PreferenceDefinition kWeightDefinition{"Wire In", "WireWeight", "slim", 1, 1, 1, kWeightNames, 5};
const AM_PreferenceDefinition kTransparencyDefinition{"Wire In", "WireTransparency", "see thru", 1, 1,
                                                      1,         kTransparencyNames, 4};

// The provisional colour of a new target jack: a value seeded from the first jack's address.
std::int32_t provisionalSeed = 0;
// Set by the first target jack constructed, so an address is taken as seed once per process; later
// jacks derive theirs from the seed left behind.
bool provisionalSeeded = false;

// The restack list shared by the cables of the process.
std::vector<AM_ViewControl*> restackList;
// Limits one run of restacking. overlayAdded tests it before it appends, and a full list is
// emptied, which ends the run.
constexpr std::size_t kRestackCapacity = 127;

AM_Rect jackRect(const AM_ViewControl& c)
{
    return c.getBounds();
}

// All four edges count as inside, so a release exactly on the right or bottom edge of a jack still
// belongs to it.
bool inside(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// The wires' shared drawing of a jack: its plug graphic, its ring fill, its inner frame.
void drawJack(AM_Context& context, const AM_Rect& r, AM_Graphic* plug, const AM_Colour* ring,
              const AM_Colour* inner)
{
    // Painted from back to front: the ring fill goes over the plug graphic and the inner frame
    // over both. A missing graphic or colour just leaves its layer out.
    if (plug) plug->paint(context, r, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (ring)
    {
        context.setColour(ring);
        context.fillRect(r);
    }
    if (inner)
    {
        context.setColour(inner);
        // The inset of half a pixel puts the centre of the one-pixel line on pixel centres and
        // keeps it within the rectangle: for x = 10 and width 20 the frame runs from 10.5 to 29.5.
        context.strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
    }
}

// Answers null without a view manager or root control. Callers pass the result through
// dynamic_cast, which turns null into null, so they need no test of their own.
AM_ViewControl* controlUnder(AM_ViewMan* vm, const vec2& point)
{
    AM_ViewControl* root = vm ? vm->getRootControl() : nullptr;
    return root ? root->getControlInPoint(point, false, nullptr) : nullptr;
}

// Projects p onto the line through a and b and clamps the foot to the segment. For a = (0,0) and b
// = (10,0), the point (5,3) gives t = 0.5 and distance 3; the point (14,3) would give t = 1.4, is
// clamped to 1 and measures 5 from b.
float distanceToSegment(const vec2& p, const vec2& a, const vec2& b)
{
    const vec2 ab{b.x - a.x, b.y - a.y};
    const float l2 = ab.x * ab.x + ab.y * ab.y;
    vec2 q = a;
    // A segment of no length keeps q at a, which avoids dividing zero by zero.
    if (l2 > 0.0f)
    {
        const float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2, 0.0f, 1.0f);
        q = {a.x + ab.x * t, a.y + ab.y * t};
    }
    return std::hypot(p.x - q.x, p.y - q.y);
}

std::string decimal(std::int32_t v)
{
    return std::to_string(v);
}

// Every target jack of the tree below a control, in tree order.
template <class F>
void forEachTargetJack(AM_ViewControl* root, F&& f)
{
    if (!root) return;
    // An explicit stack instead of recursion, so the depth of the control tree costs no call
    // stack. The root itself is tested as well as what lies below it.
    std::vector<AM_Tree*> stack{root};
    while (!stack.empty())
    {
        AM_Tree* node = stack.back();
        stack.pop_back();
        // The callback runs before the node's children are read, so it must not delete the node it
        // is given.
        if (auto* jack = dynamic_cast<AM_View_WireIn*>(node)) f(*jack);
        for (AM_Tree* child = node->getFirstChild(); child; child = child->getNext())
            stack.push_back(child);
    }
}
} // namespace

namespace AM_Wires
{
// Steps the shared counter and folds it into 0 to 5. The second remainder is there for negative
// counters: -1 % 6 is -1 in C++, and -1 + 6 gives 5.
std::int32_t takeColourFromCounter()
{
    colourCounter += 1;
    return ((colourCounter % 6) + 6) % 6;
}

// Turns a zero-based index into a one-based skin colour name: 0 gives "WireC1", 5 gives "WireC6"
// and 6 wraps to "WireC1". The answer points into the caller's buffer and lives no longer than
// that. A negative index answers null and leaves the buffer unwritten.
const char* colourName(std::int32_t index, char (&buffer)[16])
{
    if (index < 0) return nullptr;
    std::snprintf(buffer, sizeof buffer, "WireC%d", static_cast<int>(index % 6 + 1));
    return buffer;
}

// Writes the hash as three base-62 digits, lowest first, and drops the rest, so there are 238328
// different keys and two hashes can share one. For h = 100 the digits are 38, 1 and 0, which gives
// "C10". Keys hold only letters and digits, which leaves '>' and ':' free as separators in the
// sequence text.
std::string keyOfHash(std::uint32_t h)
{
    std::string out;
    for (int j = 0; j < 3; ++j)
    {
        const std::uint32_t d = h % 62;
        h /= 62;
        out += d < 10   ? static_cast<char>('0' + d)
               : d < 36 ? static_cast<char>('a' + (d - 10))
                        : static_cast<char>('A' + (d - 36));
    }
    return out;
}
} // namespace AM_Wires

// --- the source jack -------------------------------------------------------------------

AM_View_WireOut::AM_View_WireOut(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, 0, nullptr, 0, nullptr, 3, kWireOutColours, 1, kWireGraphics, false);
    setDefaultName(getObjectId());
}

// Target jacks hold plain pointers to their source. Those in the tree that point here let go now,
// because their next repaint or drag would otherwise use a deleted jack.
AM_View_WireOut::~AM_View_WireOut()
{
    if (!viewMan) return;
    viewMan->removeOverlay(this);
    forEachTargetJack(viewMan->getRootControl(), [this](AM_View_WireIn& j) { j.forgetSource(this); });
}

vec2 AM_View_WireOut::centre() const
{
    return {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
}

// Moving a cable takes two calls: with false the area of the old curve is marked for repaint, then
// the end is changed, then with true the new curve is computed and marked. The path is the centre
// line, so its box is grown by 8 pixels to cover the width of the cable.
void AM_View_WireOut::updateCablePath(bool recompute)
{
    if (recompute) pathCount = computeCablePath(cableStart, cableEnd, path);
    if (viewMan && pathCount > 0) viewMan->invalidateRect(grown(pathBounds(path, pathCount), 8.0f));
}

bool AM_View_WireOut::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    dragActive = true;
    // The cable starts at the centre of the jack wherever the press landed, so it does not jump
    // when the routing is made.
    cableStart = centre();
    cableEnd = point;
    // A context click grabs the cables that already come from this jack; a plain press starts a
    // new one.
    if (modifiers & kContextClick)
    {
        std::int32_t count = 0;
        // Argument 0 makes only the target jacks whose source is this jack add themselves to the
        // count.
        notifyBoss(kMsgToAll, kMsg_WireCount, 0, &count);
        AM_STD::logPrintf("numWires: %d", static_cast<int>(count));
        moveAll = true;
    }
    else
    {
        moveAll = false;
        // The colour is chosen at the press, and playMouseUp sends the same index to the target,
        // so the cable being dragged and the finished one match.
        colourIndex = takeColourFromCounter();
        char buffer[16];
        if (AM_Colour* c = viewMan ? viewMan->findColour(colourName(colourIndex, buffer)) : nullptr)
            setWireColour(c);
        updateCablePath(true);
        invalidate();
    }
    if (viewMan) viewMan->addOverlay(this, true, 0);
    return true;
}

AM_DragResult AM_View_WireOut::playMouseDrag(const vec2& point)
{
    if (!moveAll)
    {
        // Has to come before cableEnd changes: it marks the curve still held in path, which would
        // otherwise leave traces on the screen.
        updateCablePath(false);
        cableEnd = point;
        updateCablePath(true);
        return AM_DragResult::KeepPointer;
    }
    // The moving line is straight, so the box of its two ends is enough. It is marked once for the
    // old end and once for the new one.
    if (viewMan) viewMan->invalidateRect(grown(makeRectFromPoints(cableStart, cableEnd), 8.0f));
    cableEnd = point;
    if (viewMan) viewMan->invalidateRect(grown(makeRectFromPoints(cableStart, cableEnd), 8.0f));
    return AM_DragResult::KeepPointer;
}

void AM_View_WireOut::playMouseUp(const vec2& point)
{
    AM_ViewControl* under = controlUnder(viewMan, point);
    if (moveAll)
    {
        if (viewMan) viewMan->invalidateRect(grown(makeRectFromPoints(cableStart, cableEnd), 8.0f));
        auto* other = dynamic_cast<AM_View_WireOut*>(under);
        // Each target jack of this source takes the name as its new source. Released over
        // something that is no source jack, the message carries null and those jacks disconnect.
        notifyBoss(kMsgToAll, kMsg_WireMoveSource, 0, other ? const_cast<char*>(other->getName()) : nullptr);
    }
    else
    {
        updateCablePath(true);
        if (auto* target = dynamic_cast<AM_View_WireIn*>(under))
        {
            // The target compares what follows the first five characters of the name with its
            // source names, so the jack has to be called "Wire@" plus a source name for the link
            // to be made.
            target->setProperty("WireUp!", 0, getName());
            target->setProperty("WireColor", 0, decimal(colourIndex).c_str());
        }
    }
    dragActive = false;
    // The overlay goes while moveAll and pathCount still describe the cable, so during this call
    // getOverlayBounds still answers the area the cable covered. They are reset afterwards.
    if (viewMan) viewMan->removeOverlay(this);
    moveAll = false;
    pathCount = 0;
}

void AM_View_WireOut::draw(AM_Context& context)
{
    drawJack(context, bounds, getGraphic(0), getColour(kRing), getColour(kInner));
}

void AM_View_WireOut::drawOverlay(AM_Context& context, const AM_Rect& redraw)
{
    if (AM_Colour* wire = getWireColour()) context.setColour(wire);
    // A new cable is drawn as its hanging curve. While all cables are being moved no curve is
    // computed, so a straight line stands for them.
    if (!moveAll && pathCount > 0)
        drawCableTube(context, redraw, path, pathCount, getWireColour());
    else
        context.drawLine(cableStart, cableEnd, 5.0f);
}

AM_Rect AM_View_WireOut::getOverlayBounds() const
{
    if (moveAll) return grown(makeRectFromPoints(cableStart, cableEnd), 8.0f);
    return pathCount > 0 ? pathBounds(path, pathCount) : bounds;
}

// --- the target jack -------------------------------------------------------------------

AM_View_WireIn::AM_View_WireIn(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, 3, kWireInPorts, 0, nullptr, 4, kWireInColours, 1, kWireGraphics, true);
    setDefaultName(getObjectId());
    if (!provisionalSeeded)
    {
        provisionalSeed = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(this) & 0xffffffffu);
        provisionalSeeded = true;
    }
    // Each new jack steps the seed and takes its colour from the remainder. A seed of 100 becomes
    // (100 >> 4) + 1 = 7, and 7 % 6 = 1 selects "WireC2".
    provisionalSeed = (provisionalSeed >> 4) + 1;
    colourIndex = provisionalSeed % 6;
    char buffer[16];
    // The seed, and with it the index, is negative when the top bit of the address part was set.
    // colourName answers null for that and the jack simply gets no colour yet.
    if (viewMan)
        if (const char* n = colourName(colourIndex, buffer)) setWireColour(viewMan->findColour(n));
}

AM_View_WireIn::~AM_View_WireIn()
{
    // The boss holds both texts and an ordinary jack neither. One without the other means that
    // only one of the two text ports was connected; the number in the message tells which.
    if (!colourMapText.empty() && sequenceText.empty())
        AM_STD::logPrintf("ALERT! Wire missmatch! 1 - %s", getName());
    if (colourMapText.empty() && !sequenceText.empty())
        AM_STD::logPrintf("ALERT! Wire missmatch! 2 - %s", getName());
    // Jobs still queued for this jack go first; the worker then finishes the one it is
    // rendering, and nothing can reach the jack afterwards.
    AM_WireCache::dropJobsOf(this);
    AM_WireCache::stopCacheUpdater();
    // The pointer is shared, and the edit menu of the source jacks reads it long after the
    // target's menu has closed.
    if (lastMenuInput == this) lastMenuInput = nullptr;
    if (viewMan) viewMan->removeOverlay(this);
    restackList.erase(std::remove(restackList.begin(), restackList.end(), this), restackList.end());
    // Jacks of this editor forget this one.
    if (viewMan)
        forEachTargetJack(viewMan->getRootControl(),
                          [this](AM_View_WireIn& j)
                          {
                              // Three kinds of plain pointers may lead here: the jack a cable
                              // hangs from, the boss, and the boss's key table. Clearing the whole
                              // table entry takes the key away too, so findInputByKey cannot
                              // answer a deleted jack.
                              if (j.proxy == this) j.proxy = nullptr;
                              if (j.boss == this) j.boss = nullptr;
                              for (KeyEntry& e : j.keyTable)
                                  if (e.jack == this) e = KeyEntry{};
                          });
}

void AM_View_WireIn::forgetSource(const AM_View_WireOut* gone)
{
    // The test for null is needed because a jack without a source would otherwise match a null
    // argument.
    if (!gone || source != gone) return;
    AM_WireCache::dropJobsOf(this);
    source = nullptr;
    proxy = nullptr;
    // The index is kept although the pointer is gone, so the next kMsg_SkinSetUp can look for a
    // new jack of the same source.
    if (sourceIndex != 0) sourcePending = true;
    setFloating(false);
}

vec2 AM_View_WireIn::centreOf(const AM_ViewControl& c) const
{
    const AM_Rect& r = jackRect(c);
    return {r.x + r.width / 2, r.y + r.height / 2};
}

void AM_View_WireIn::setFloating(bool on)
{
    if (!viewMan) return;
    // On puts the cable into the overlay list, which is how drawOverlay gets to run. Off also ends
    // a recorded restacking run, but only if the cable really was in the list.
    if (on)
        viewMan->addOverlay(this, true, 0);
    else if (viewMan->removeOverlay(this))
        restackList.clear();
}

bool AM_View_WireIn::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == kPortWire && parameter && parameter->kindLow() == kParamKind_Int)
    {
        // The range is kept as integers because source names are indexed from the minimum: name 0
        // belongs to sourceMin, not to the value 0.
        sourceMin = static_cast<std::int32_t>(parameter->minValue);
        sourceMax = static_cast<std::int32_t>(parameter->maxValue);
        sourceDefault = static_cast<std::int32_t>(parameter->defaultValue);
        sourceMenu = (parameter->flags & kParamStepped) && parameter->maxValue > 10.0f && viewMan
                         ? viewMan->getStringFromName("ModulationMenu")
                         : nullptr;
        sourceNames = listParameterValueStrings(*parameter);
    }
    else if (port == kPortSequence && parameter)
    {
        // The maximum of a text parameter is used as its buffer length. At least one byte is kept,
        // since size() - 1 is computed elsewhere and would wrap around for an empty buffer.
        textSize = std::max(1, static_cast<std::int32_t>(parameter->maxValue));
        sequenceText.assign(static_cast<std::size_t>(textSize), '\0');
        // The timer is started only for a jack that has the sequence port, so the boss does the
        // periodic work for the cables in its table.
        setTimerActive(true);
    }
    else if (port == kPortColours && parameter)
    {
        AM_STD::logPrintf("wireColourMap initialized");
        colourMap = std::make_unique<AM_KeyValueTable>(128);
        // Each text has a buffer of its own parameter's length.
        colourMapText.assign(
            static_cast<std::size_t>(std::max(1, static_cast<std::int32_t>(parameter->maxValue))), '\0');
    }
    return AM_ViewControl::connectParameterPort(port, parameter);
}

AM_View_WireOut* AM_View_WireIn::findSourceJack(std::int32_t index) const
{
    // The names start at the parameter's minimum.
    const std::int32_t i = index - sourceMin;
    if (i < 0 || i >= static_cast<std::int32_t>(sourceNames.size()) || !viewMan) return nullptr;
    const std::string name = std::string("Wire@") + sourceNames[static_cast<std::size_t>(i)].c_str();
    // A control that has the right name but is no source jack ends as null through the cast, just
    // like a name that is not found.
    return dynamic_cast<AM_View_WireOut*>(findGuiObjectByName(viewMan->getRootControl(), name.c_str()));
}

// Takes over a new routing value, whether it came from a gesture, an undo or the engine. Zero
// means unconnected; other values are resolved to a jack by name.
void AM_View_WireIn::setSource(float value)
{
    // Adding a half before the cut rounds to the nearest source: 2.4 becomes 2 and 2.6 becomes 3.
    sourceIndex = static_cast<std::int32_t>(value + 0.5f);
    if (!sourceNames.empty())
    {
        source = findSourceJack(sourceIndex);
        // The source jack may not exist yet while an editor is being built. The flag makes
        // kMsg_SkinSetUp try again once the message arrives.
        if (!source && sourceIndex != 0) sourcePending = true;
    }
    // The path still holds the old curve here, so this marks its area before updateCablePath
    // overwrites it. The call at the end of the method marks the new curve.
    invalidateCable();
    if (naturalAndRegistered()) requestCacheUpdate();
    updateCablePath(true);
    if (sourceIndex != 0 && source)
    {
        sourcePending = false;
        char buffer[16];
        if (viewMan)
            if (const char* n = colourName(colourIndex, buffer)) setWireColour(viewMan->findColour(n));
        setFloating(true);
        // Only a cable that starts at the source jack itself is announced to it; one that hangs
        // from another plug is not.
        if (!proxy) source->holdCableOf(getWireColour(), colourIndex);
    }
    else
    {
        setFloating(false);
        proxy = nullptr;
        releaseHangers();
    }
    invalidateCable();
}

void AM_View_WireIn::releaseHangers()
{
    // A plug without a cable holds none: whatever hung from it (an undo or the engine
    // took this routing away) hangs from its own source again.
    if (!viewMan) return;
    forEachTargetJack(viewMan->getRootControl(),
                      [this](AM_View_WireIn& j)
                      {
                          if (j.proxy != this) return;
                          // Two repaints around the change: the first covers the curve to this
                          // plug, the second the curve to the cable's own source once the path has
                          // been computed without a proxy.
                          j.invalidateCable();
                          j.proxy = nullptr;
                          j.updateCablePath(true);
                          if (j.naturalAndRegistered()) j.requestCacheUpdate();
                          j.invalidateCable();
                      });
}

std::int32_t AM_View_WireIn::setParameterValue(std::int32_t port, const void* value)
{
    const std::int32_t result = AM_ViewControl::setParameterValue(port, value);
    if (!value) return result;
    // The port decides how the untyped value is read: a float for the routing, characters for the
    // two texts. A null value has already returned above.
    if (port == kPortWire)
        setSource(*static_cast<const float*>(value));
    else if (port == kPortSequence && !sequenceText.empty())
    {
        // A copy first (the text may be this jack's own buffer), read no further than fits.
        const char* in = static_cast<const char*>(value);
        const std::string text(in, strnlen(in, sequenceText.size() - 1));
        // Zeroing the whole buffer removes the tail of a longer earlier text and leaves a
        // terminator, since at most size() - 1 characters are copied: a buffer of 8 takes 7.
        std::fill(sequenceText.begin(), sequenceText.end(), '\0');
        text.copy(sequenceText.data(), sequenceText.size() - 1);
        if (text.empty()) AM_STD::logPrintf("empty wire sequence set");
        // While the boss itself is being dragged, cables that lost their chain are removed at
        // once. Otherwise the rebuild waits for timerTick, so several texts arriving together
        // cause one rebuild.
        if (dragActive)
            removeOrphanWires();
        else
            reSequencePending = true;
    }
    else if (port == kPortColours && !colourMapText.empty())
    {
        const char* in = static_cast<const char*>(value);
        const std::string text(in, strnlen(in, colourMapText.size() - 1));
        std::fill(colourMapText.begin(), colourMapText.end(), '\0');
        // An empty colour text clears the buffer only; the parsed table and the queued jobs stay
        // as they are.
        if (text.empty()) return result;
        text.copy(colourMapText.data(), colourMapText.size() - 1);
        // Drops the queued renderings of jacks in this boss's table before their colours change.
        // Comparing the pointer and not just the key spares the jacks of another editor, whose
        // boss may have handed out the same key.
        AM_WireCache::dropJobsIf([this](const AM_View_WireIn* jack)
                                 { return jack && jack->key[0] && findInputByKey(jack->key) == jack; });
        if (colourMap)
        {
            colourMap->clear();
            colourMap->parse(colourMapText.data());
        }
        if (!dragActive) reSequencePending = true;
    }
    return result;
}

// Callers record the step before they send the new value, while the port still has the old one. A
// jack without a view manager or a routing parameter records nothing.
void AM_View_WireIn::recordPortUndo()
{
    const AM_ParamInfo* info = getParamInfo(kPortWire);
    if (!viewMan || !info) return;
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", info, this));
}

void AM_View_WireIn::sendWireColour(std::int32_t index)
{
    setProperty("WireColor", 0, decimal(index).c_str());
}

void AM_View_WireIn::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (!name) return;
    if (std::strcmp(name, "WireUp!") == 0)
    {
        if (sourceNames.empty()) return;
        // The source's name follows "Wire@"; a shorter name names no source.
        if (value && std::strlen(value) > 5)
            for (std::int32_t i = 0;
                 i <= sourceMax - sourceMin && i < static_cast<std::int32_t>(sourceNames.size()); ++i)
            {
                if (std::strcmp(value + 5, sourceNames[static_cast<std::size_t>(i)].c_str()) != 0) continue;
                if (getParamInfo(kPortWire)) recordPortUndo();
                // The position in the name list is turned back into a parameter value: with a
                // minimum of 1, the name at position 2 sends 3.
                const float v = static_cast<float>(sourceMin + i);
                setAndSendParameterValue(kPortWire, &v);
                break;
            }
        // Also runs when no name matched, so the chains are written out again after each such
        // request, provided that the jack had source names.
        if (boss) boss->rebuildSequence(this);
        return;
    }
    if (std::strcmp(name, "WireColor") == 0)
    {
        // Null asks for the colour to be removed. The boss holds the table, so it does the
        // removal.
        if (!value)
        {
            if (boss)
                boss->notifyBossAboutWireColourRemoval(this);
            else
                AM_STD::logPrintf("ALERT! %s inValue is NULL for %s", getName(), name);
            return;
        }
        // Folds any number into 0 to 5: "8" gives 2 and "-1" gives 5. Text that is no number
        // counts as 0.
        colourIndex = ((std::atoi(value) % 6) + 6) % 6;
        char buffer[16];
        if (viewMan) setWireColour(viewMan->findColour(colourName(colourIndex, buffer)));
        if (naturalAndRegistered()) requestCacheUpdate();
        invalidateCable();
        // Only registered jacks are written to the boss's table. Colours that are read from that
        // table during the first set-up are therefore not sent straight back. A jack that knows no
        // boss uses this moment to look for one or to become one.
        if (boss)
        {
            if (registered) boss->storeColour(this);
        }
        else
            findBoss();
        return;
    }
    AM_ViewControl::setProperty(name, id, value);
}

void AM_View_WireIn::takeNextColour()
{
    colourIndex = takeColourFromCounter();
    // Applies to the boss alone, and only until reSequenceWires has registered it: a colour stored
    // under its key then goes before the one from the counter.
    if (!registered && boss == this && colourMap && key[0] && colourMap->contains(key))
        colourIndex = ((std::atoi(colourMap->get(key).c_str()) % 6) + 6) % 6;
    // With a source, the source jack gets the same colour and the index goes through the colour
    // property, which can reach the boss's table. Without one, the colour is only set on this jack
    // for the cable being dragged.
    if (source)
    {
        char buffer[16];
        if (viewMan) source->setWireColour(viewMan->findColour(colourName(colourIndex, buffer)));
        sendWireColour(colourIndex);
    }
    else
    {
        char buffer[16];
        if (viewMan) setWireColour(viewMan->findColour(colourName(colourIndex, buffer)));
    }
}

// --- gestures --------------------------------------------------------------------------

bool AM_View_WireIn::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    newCableFromInput = false;
    holdingCable = false;
    pressTime = std::chrono::steady_clock::now();
    const AM_ParamInfo* info = getParamInfo(kPortWire);
    if (!info || info->kindLow() != kParamKind_Int) return false;
    if (modifiers & kContextClick)
    {
        showContextMenu(point);
        return false;
    }
    dragActive = true;
    pressHeld = true;
    cloneDrag = false;
    // Shift leaves this cable where it is and pulls a second one out of its source. The source
    // jack runs the gesture from here on; drags and the release are passed on to it.
    if (source && (modifiers & kShift))
    {
        AM_STD::logPrintf("cloning Wire form source");
        cloneDrag = true;
        takeNextColour();
        return source->playMouseDown(point, 0);
    }
    if (source)
    {
        source->holdCableOf(getWireColour(), colourIndex);
        // The grabbed cable keeps its far end, which is the plug it hangs from or else the source
        // jack. holdingCable then makes updateCablePath use these two points instead of the
        // centres of the jacks.
        cableStart = centreOf(proxy ? static_cast<AM_ViewControl&>(*proxy) : *source);
        holdingCable = true;
    }
    else
    {
        // A press on an empty target starts a cable from its own centre. It joins the overlay now,
        // because no routing has put it there yet.
        newCableFromInput = true;
        proxy = nullptr;
        takeNextColour();
        setFloating(true);
        cableStart = centreOf(*this);
    }
    cableEnd = point;
    return true;
}

AM_DragResult AM_View_WireIn::playMouseDrag(const vec2& point)
{
    if (cloneDrag && source) return source->playMouseDrag(point);
    updateCablePath(false);
    cableEnd = point;
    updateCablePath(true);
    return AM_DragResult::KeepPointer;
}

void AM_View_WireIn::playMouseUp(const vec2& point)
{
    // Cleared first, so that updateCablePath below takes the ends from the jacks again and no
    // longer from the pointer.
    holdingCable = false;
    pressHeld = false;
    // Read now because the port may be set to zero before the value is needed again, at the end of
    // a move to another target.
    const float before = getValue(kPortWire);
    AM_ViewControl* under = controlUnder(viewMan, point);
    auto* target = dynamic_cast<AM_View_WireIn*>(under);
    if (source)
    {
        // Another target of the same source is refused, since hanging cables on each other in that
        // way could close a ring of proxies. The target is forgotten and the release goes on as
        // one over empty space.
        if (target && target != this && target->source == source)
        {
            AM_STD::logPrintf("circular, eh?");
            target = nullptr;
            under = nullptr;
        }
        else
            source->playMouseUp(point);
        // In a clone drag the source jack has dealt with the release, and the cable that was there
        // before keeps its routing.
        if (cloneDrag)
        {
            dragActive = false;
            return;
        }
        if (inside(bounds, point))
        {
            const auto held = std::chrono::steady_clock::now() - pressTime;
            // A quick click changes the colour. The shared counter may land on the colour in use,
            // hence the repetition, and a boss that is not registered yet can be given its stored
            // colour again and again, hence the limit of six tries.
            if (held < std::chrono::milliseconds(250) && !proxy)
            {
                const std::int32_t old = colourIndex;
                for (int i = 0; i < 6 && colourIndex == old; ++i)
                    takeNextColour();
            }
            invalidateCable();
            updateCablePath(true);
            invalidateCable();
        }
        else
        {
            if (target && target != this)
            {
                // Cables that hung from this jack follow to the target. The target already has its
                // source from the source jack's playMouseUp, and receivers require that. This
                // jack's proxy must still be set as well, because the target copies it to take
                // this jack's place in the chain.
                notifyBoss(kMsgToAll, kMsg_WireReHang, 0, target);
                // Sent after the source jack has sent its own index, so the moved cable arrives in
                // the colour it had here.
                target->sendWireColour(colourIndex);
            }
            else
                notifyBoss(kMsgToAll, kMsg_WireReHang, 0, nullptr);
            source = nullptr;
            proxy = nullptr;
            const float zero = 0.0f;
            setAndSendParameterValue(kPortWire, &zero);
            sendWireColourNone();
            if (boss) boss->rebuildSequence(this);
            dragActive = false;
            if (target && target != this) target->showParameterValue(kPortWire, &before);
            return;
        }
    }
    else if (newCableFromInput)
    {
        updateCablePath(true);
        if (auto* out = dynamic_cast<AM_View_WireOut*>(under))
        {
            proxy = nullptr;
            sendWireUp(out->getName());
            sendWireColour(colourIndex);
        }
        else if (target && target != this && target->source)
        {
            // Dropping on a connected target borrows that target's source and hangs this cable
            // from its plug. The proxy is set before the value is sent, so that the path computed
            // for the new value starts at that plug.
            proxy = target;
            sendWireUp(target->source->getName());
            sendWireColour(target->colourIndex);
        }
        // Nothing suitable was under the pointer, so the provisional cable leaves the overlay
        // again.
        if (!source) setFloating(false);
    }
    else if (!inside(bounds, point))
    {
        AM_STD::logPrintf("we dragged the cable somewhere else... disconnecting");
        source = nullptr;
        const float zero = 0.0f;
        setAndSendParameterValue(kPortWire, &zero);
        sendWireColourNone();
    }
    newCableFromInput = false;
    if (boss) boss->rebuildSequence(this);
    dragActive = false;
}

void AM_View_WireIn::playDoubleClick(const vec2&, std::uint32_t)
{
    if (!getParamInfo(kPortWire) || !source) return;
    // Has to come before the value is sent: invalidateCable does nothing once the source is gone.
    invalidateCable();
    setFloating(false);
    const float zero = 0.0f;
    setAndSendParameterValue(kPortWire, &zero);
    sendWireColourNone();
}

// --- messages --------------------------------------------------------------------------

std::int32_t AM_View_WireIn::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                            void* data)
{
    const std::int32_t result = AM_ViewControl::receiveMessage(sender, message, argument, data);
    auto* senderJack = dynamic_cast<AM_View_WireIn*>(sender);
    switch (message)
    {
    case kMsg_WireCount:
        // The argument 99 counts every target jack that receives the message, which the boss uses
        // to size its key table. Otherwise only the jacks connected to the sender count.
        if (data && (sender == source || argument == 99)) ++*static_cast<std::int32_t*>(data);
        break;
    case kMsg_WireFindBoss:
        // A jack with at least one of the text ports is the boss. The first to answer writes
        // itself into the sender's pointer and a later one only logs, so the pointer must be null
        // when the question is asked.
        if (data && (getParamInfo(kPortSequence) || getParamInfo(kPortColours)))
        {
            auto** asker = static_cast<AM_View_WireIn**>(data);
            if (*asker)
                AM_STD::logPrintf("ALERT: Multiple Wirebosses!");
            else
                *asker = this;
        }
        break;
    case kMsg_WireRegister:
        registerWithBoss(senderJack, static_cast<KeyEntry*>(data), argument);
        break;
    case kMsg_WireMoveSource:
        if (sender && sender == source)
        {
            if (data)
            {
                sendWireUp(static_cast<const char*>(data));
                // The source may have been replaced by the call before, so the cable is announced
                // to the jack it belongs to now.
                if (source) source->holdCableOf(getWireColour(), colourIndex);
            }
            else
            {
                if (getParamInfo(kPortWire)) recordPortUndo();
                const float zero = 0.0f;
                setAndSendParameterValue(kPortWire, &zero);
                sendWireColourNone();
            }
        }
        break;
    case kMsg_WireReHang:
    {
        auto* p = static_cast<AM_View_WireIn*>(data);
        // The message has three kinds of receivers. Suppose B hangs from A, and A is moved to T:
        // B, whose proxy is the sender, moves over to T; T, which is the data, takes what A hung
        // from. With no usable new plug, B is disconnected instead.
        if (senderJack && proxy == senderJack && p && p != this && p->source)
        {
            AM_STD::logPrintf("from %s", senderJack->getName());
            AM_STD::logPrintf("to %s", p->getName());
            proxy = p;
            if (p->sourceIndex != sourceIndex)
                AM_STD::logPrintf("Proxy error!?! %s %d <-> %s %d", getName(), static_cast<int>(sourceIndex),
                                  p->getName(), static_cast<int>(p->sourceIndex));
            // A chain shares one source, so the cable takes over that of its new plug and sends it
            // as its own routing.
            source = p->source;
            if (source) sendWireUp(source->getName());
        }
        else if (senderJack && proxy == senderJack && p != this)
        {
            proxy = nullptr;
            source = nullptr;
            if (getParamInfo(kPortWire)) recordPortUndo();
            const float zero = 0.0f;
            setAndSendParameterValue(kPortWire, &zero);
            sendWireColourNone();
        }
        else if (p == this && senderJack)
        {
            // The plug that received the cable takes the sender's place in the chain, which may
            // also mean hanging directly from the source when the sender had no proxy.
            proxy = senderJack->proxy;
            if (proxy && proxy->sourceIndex != sourceIndex)
                AM_STD::logPrintf("Proxy error? %s %d <-> %s %d", getName(), static_cast<int>(sourceIndex),
                                  proxy->getName(), static_cast<int>(proxy->sourceIndex));
            updateCablePath(true);
            invalidateCable();
        }
        break;
    }
    case kMsg_WirePreferences:
        readPreferences();
        if (naturalAndRegistered()) requestCacheUpdate();
        invalidateCable();
        break;
    case kMsg_WireStopCache:
        AM_WireCache::stopCacheUpdater();
        break;
    case kMsg_SkinSetUp:
    {
        if (getParamInfo(kPortSequence))
        {
            // Registration: every target jack counts itself, then takes a key.
            keyCount = 1;
            notifyBoss(kMsgToAll, kMsg_WireCount, 99, &keyCount);
            keyTable.assign(static_cast<std::size_t>(keyCount), KeyEntry{});
            // The boss registers itself before it broadcasts, so it holds the first slot. The
            // others receive a pointer into keyTable, which must not be resized until the
            // broadcast is over.
            registerWithBoss(this, keyTable.data(), keyCount);
            notifyBoss(kMsgToAll, kMsg_WireRegister, keyCount, keyTable.data());
        }
        // A stored colour is used if the jack already has a key and the table knows it; otherwise
        // the next colour of the counter is taken.
        if (colourMap && key[0] && colourMap->contains(key))
            setProperty("WireColor", 0, colourMap->get(key).c_str());
        else
        {
            colourIndex = takeColourFromCounter();
            char buffer[16];
            if (viewMan) setWireColour(viewMan->findColour(colourName(colourIndex, buffer)));
        }
        readPreferences();
        if (naturalAndRegistered())
        {
            requestCacheUpdate();
            invalidateCable();
        }
        // Second attempt for a source jack that was missing when the value arrived. If it is still
        // missing, the flag stays set for a later set-up.
        if (sourcePending)
        {
            if (AM_View_WireOut* found = findSourceJack(sourceIndex))
            {
                source = found;
                sourcePending = false;
                updateCablePath(true);
                invalidateCable();
                setFloating(sourceIndex != 0);
            }
            else
            {
                const std::int32_t i = sourceIndex - sourceMin;
                const char* looked = i >= 0 && i < static_cast<std::int32_t>(sourceNames.size())
                                         ? sourceNames[static_cast<std::size_t>(i)].c_str()
                                         : "";
                AM_STD::logPrintf("oopsie, still no Wiresource: %s - Wire@%s", getName(), looked);
                reSequenceWires();
                break;
            }
        }
        // Returns at once in a jack without a sequence text, so in effect the boss alone rebuilds
        // the chains.
        reSequenceWires();
        break;
    }
    default:
        break;
    }
    return result;
}

void AM_View_WireIn::readPreferences()
{
    if (!viewMan) return;
    // Compares the stored text with the option names up to the empty name that ends the table. A
    // missing preference or an unknown text leaves the setting as it was.
    auto read = [this](const char* name, const AM_Name32* options, std::int32_t& into)
    {
        const auto text = viewMan->getPreference("Wire In", name, 0);
        if (!text) return false;
        for (std::int32_t i = 0; i < 10 && options[i].c_str()[0]; ++i)
            if (*text == options[i].c_str())
            {
                into = i;
                return true;
            }
        return false;
    };
    read("WireWeight", kWeightNames, wireWeight);
    read("WireTransparency", kTransparencyNames, wireTransparency);
}

void AM_View_WireIn::getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const
{
    list.push_back(&kWeightDefinition);
    list.push_back(&kTransparencyDefinition);
}

// Writes four records, so the caller has to provide room for that many. Each one points straight
// at a process-wide shading setting, so an edit reaches the cables of every editor.
std::int32_t AM_View_WireIn::describeProperties(AM_View_Property* records)
{
    const struct
    {
        const char* name;
        float* value;
        float defaultValue;
    } shading[] = {{"AmbientLightOffset", &AmbientLightOffset, 0.05f},
                   {"Roundness", &Roundness, 0.35f},
                   {"LightNShadow", &LightNShadow, 0.35f},
                   {"HighLight", &HighLight, 0.18f}};
    std::int32_t n = 0;
    for (const auto& s : shading)
    {
        AM_View_Property& r = records[n++];
        r = AM_View_Property{};
        r.kind = AM_View_Property::kFloat;
        std::snprintf(r.name, sizeof r.name, "%s", s.name);
        r.value = s.value;
        r.minimum = 0.0f;
        r.maximum = 1.0f;
        r.defaultValue = s.defaultValue;
        r.step = 0.01f;
    }
    return n;
}

// --- the registry ----------------------------------------------------------------------

void AM_View_WireIn::findBoss()
{
    AM_STD::logPrintf("no wire boss found!!!");
    // Only called with a null boss, as an answering jack writes itself into an empty pointer only.
    // If one answers here, it exists but had not registered this jack.
    notifyBoss(kMsgToAll, kMsg_WireFindBoss, 0, &boss);
    if (boss)
    {
        AM_STD::logPrintf("ALERT! Wireboss was not propagated!");
        return;
    }
    AM_STD::logPrintf("nope, none here");
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* sequence = nullptr;
    const AM_ParamInfo* colours = nullptr;
    const std::int32_t n = vi ? vi->getNumParams(false) : 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (const AM_ParamInfo* p = vi->getParamInfo(i, false))
        {
            // With no boss anywhere, this jack takes over the part: it looks for the two text
            // parameters by their long names and needs both.
            if (std::strcmp(p->longName, "WireSequence") == 0) sequence = p;
            if (std::strcmp(p->longName, "WireColorMap") == 0) colours = p;
        }
    if (!sequence || !colours)
    {
        AM_STD::logPrintf("can't find wire parameters...");
        return;
    }
    connectParameterPort(kPortSequence, sequence);
    connectParameterPort(kPortColours, colours);
    // Runs the set-up by hand. The sequence port has to be connected by now, or no key table would
    // be built. Registration sets boss before any colour is set, which keeps setProperty from
    // coming back into findBoss.
    receiveMessage(this, kMsg_SkinSetUp, 0, nullptr);
    notifyBoss(kMsgToAll, kMsg_WireFindBoss, 0, &boss);
    if (boss)
        AM_STD::logPrintf("You, %s Wireboss is %s", getName(), boss->getName());
    else
        AM_STD::logPrintf("still no boss :-(");
}

void AM_View_WireIn::registerWithBoss(AM_View_WireIn* sender, KeyEntry* table, std::int32_t count)
{
    if (!sender || !table) return;
    boss = sender;
    // The key is derived from names and not from addresses or positions, so the same parameter
    // normally gets the same key next time and stored texts can still be matched.
    std::uint32_t h = 0;
    if (const AM_ParamInfo* info = getParamInfo(kPortWire))
    {
        // Each character is folded in as h * 37 + c, so "AB" gives 65 * 37 + 66 = 2471, and
        // overflow simply wraps. The casts through signed char make characters above 127 count the
        // same on platforms where plain char is unsigned.
        for (const char* c = info->longName; *c; ++c)
            h = h * 37u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*c)));
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        if (const AM_ModuleTableEntry* m = vi ? vi->getModuleInfo(info->ownerIndex) : nullptr)
            for (const char* c = m->longName; *c; ++c)
                h = h * 37u +
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*c)));
    }
    std::string k = keyOfHash(h);
    // Takes the first free slot, having compared the key with all those before it.
    for (std::int32_t i = 0; i < count;)
    {
        KeyEntry& e = table[i];
        if (!e.key[0])
        {
            std::snprintf(e.key, sizeof e.key, "%s", k.c_str());
            e.jack = this;
            std::snprintf(key, sizeof key, "%s", k.c_str());
            return;
        }
        if (k == e.key)
        {
            // On a duplicate the hash goes up by one and the search starts over, because the new
            // key may equal one already passed. A taken "C10" from hash 100 becomes "D10" from
            // 101. Which of two clashing jacks gives way depends on the order of registration.
            k = keyOfHash(++h);
            i = 0;
            continue;
        }
        ++i;
    }
    // More jacks than were counted: this one stays unregistered.
    AM_STD::logPrintf("no free wire key for %s", getName());
}

// Searches the table of this jack, so it is useful on the boss only. Empty slots are skipped,
// which means that an empty text finds nothing.
AM_View_WireIn* AM_View_WireIn::findInputByKey(const char* text) const
{
    if (!text) return nullptr;
    for (const KeyEntry& e : keyTable)
        if (e.key[0] && std::strcmp(e.key, text) == 0) return e.jack;
    return nullptr;
}

void AM_View_WireIn::sendText(std::int32_t port, const std::string& text)
{
    const AM_ParamInfo* info = getParamInfo(port);
    if (!info) return;
    // Sends a zero-filled buffer of the parameter's full length. Longer text is cut so that the
    // last byte stays a terminator: a maximum of 8 lets 7 characters through.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(1, static_cast<std::int32_t>(info->maxValue))),
                             '\0');
    std::strncpy(buffer.data(), text.c_str(), buffer.size() - 1);
    setAndSendParameterValue(port, buffer.data());
}

void AM_View_WireIn::rebuildSequence(AM_View_WireIn* changed)
{
    // Before anything is written, cables that hang from the changed jack are brought into line:
    // they take over its source, or disconnect if it has none now.
    for (const KeyEntry& e : keyTable)
        if (e.jack && e.jack != changed && e.jack->proxy == changed && changed)
            e.jack->receiveMessage(changed, kMsg_WireReHang, 0, changed);
    if (keyTable.empty() || sequenceText.empty()) return;
    std::string sequence;
    const std::size_t room = sequenceText.size() - 1;
    if (colourMap) colourMapText.assign(colourMapText.size(), '\0');
    for (const KeyEntry& e : keyTable)
    {
        AM_View_WireIn* q = e.jack;
        if (!q || !q->registered || !q->proxy) continue;
        // One link reads as the hanging jack's key, '>', the key of the plug it hangs from, and
        // ':'. Jack "aB3" on plug "x07" gives the eight characters "aB3>x07:". Jacks that hang
        // directly from their source are not listed.
        const std::string pair = std::string(q->key) + ">" + q->proxy->key + ":";
        // Links go in whole or not at all, so a full text cannot end in half a link that would be
        // misread later.
        if (sequence.size() + pair.size() <= room)
            sequence += pair;
        else
            AM_STD::logPrintf("wire sequence full, dropped %s", pair.c_str());
        if (colourMap) colourMap->set(q->key, decimal(q->colourIndex));
    }
    AM_STD::logPrintf("%s", sequence.c_str());
    if (colourMap) sendText(kPortColours, colourMap->toText());
    sendText(kPortSequence, sequence);
}

void AM_View_WireIn::storeColour(AM_View_WireIn* jack)
{
    if (!colourMap || !jack) return;
    for (const KeyEntry& e : keyTable)
    {
        AM_View_WireIn* p = e.jack;
        if (!p || p == jack || p->proxy != jack || !p->registered) continue;
        colourMap->set(p->key, decimal(jack->colourIndex));
        p->colourIndex = ((colourCounter % 6) + 6) % 6;
        char buffer[16];
        if (viewMan) p->setWireColour(viewMan->findColour(colourName(p->colourIndex, buffer)));
    }
    // The table in the boss is the working copy. After a change it is sent whole as text, so that
    // the parameter holds the same colours.
    colourMap->set(jack->key, decimal(jack->colourIndex));
    sendText(kPortColours, colourMap->toText());
}

void AM_View_WireIn::notifyBossAboutWireColourRemoval(AM_View_WireIn* jack)
{
    AM_STD::logPrintf("AM_View_WireIn::notifyBossAboutWireColourRemoval");
    if (!colourMap || !jack) return;
    // Without an entry the jack counts as having no stored colour, and the next reSequenceWires
    // makes it send its current one again if it is registered.
    colourMap->eraseIfPresent(jack->key);
    sendText(kPortColours, colourMap->toText());
}

// Rebuilds the chains from the text in two passes. The first takes every proxy away and the second
// sets those the text names, so links that are no longer listed disappear.
void AM_View_WireIn::reSequenceWires()
{
    if (sequenceText.empty()) return;
    for (const KeyEntry& e : keyTable)
    {
        AM_View_WireIn* j = e.jack;
        if (!j) continue;
        // Done before registered is set. On a jack's first pass setProperty therefore does not
        // write the colour just read back to the table.
        if (colourMap && colourMap->contains(j->key))
            j->setProperty("WireColor", 0, colourMap->get(j->key).c_str());
        j->registered = true;
        if (j->proxy)
        {
            j->invalidateCable();
            j->proxy = nullptr;
            j->updateCablePath(true);
            if (wireWeight == kNatural) j->requestCacheUpdate();
            j->invalidateCable();
        }
    }
    // Copies up to the first zero byte. Working on a copy also keeps the parser independent of the
    // buffer, which may be rewritten when parameters are sent.
    const std::string text = sequenceText.data();
    if (text.size() > static_cast<std::size_t>(kMaxSequenceLength))
    {
        AM_STD::logPrintf("AM_View_WireIn::reSequenceWires exceeds max length of 10kB");
        return;
    }
    bool first = true;
    std::size_t start = 0;
    AM_View_WireIn* a = nullptr;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c != ':' && c != '>') continue;
        const std::string token = text.substr(start, i - start);
        // For "aB3>x07:" the '>' ends the first token, which finds a; the ':' ends the second,
        // which finds b, and a is hung from b. Links with an unknown key, to the jack itself or
        // between jacks of different sources are passed over, as the text may not fit the present
        // routings.
        if (first)
            a = findInputByKey(token.c_str());
        else if (AM_View_WireIn* b = findInputByKey(token.c_str());
                 a && b && a != b && a->sourceIndex == b->sourceIndex)
        {
            a->proxy = b;
            a->updateCablePath(true);
            a->invalidateCable();
            if (a->naturalAndRegistered()) a->requestCacheUpdate();
        }
        start = i + 1;
        // A ':' closes a link, so the next token is a hanging jack again; after '>' comes the
        // plug.
        first = c == ':';
    }
    // Registered jacks whose colour is not in the table yet send it now, so that the table becomes
    // complete.
    for (const KeyEntry& e : keyTable)
        if (e.jack && e.jack->registered && (!colourMap || !colourMap->contains(e.jack->key)))
            e.jack->sendWireColour(e.jack->colourIndex);
}

// Finds cables whose chain no longer ends at a source. With B hung from A and C from B, both are
// taken off the list as long as A is connected directly; once A has lost its source, nothing
// removes them and both are disconnected.
void AM_View_WireIn::removeOrphanWires()
{
    AM_KeyValueTable chains(500);
    for (const KeyEntry& e : keyTable)
        if (e.jack && e.jack->registered && e.jack->proxy) chains.set(e.jack->key, e.jack->proxy->key);
    for (const KeyEntry& e : keyTable)
        if (e.jack && e.jack->registered && e.jack->source && !e.jack->proxy)
            chains.removeChainTo(e.jack->key);
    AM_STD::logPrintf("orphan wires:\n");
    for (const std::string& k : chains.keys())
    {
        AM_STD::logPrintf("will remove orphan wire: %s\n", k.c_str());
        AM_View_WireIn* j = findInputByKey(k.c_str());
        if (!j) continue;
        // The removals join the gesture's open undo step, so they undo with it.
        if (j->getParamInfo(kPortWire)) j->recordPortUndo();
        const float zero = 0.0f;
        j->setAndSendParameterValue(kPortWire, &zero);
        j->sendWireColourNone();
    }
}

void AM_View_WireIn::timerTick()
{
    if (reSequencePending) reSequenceWires();
    // Cleared after the call and not before: rebuilding can send colours, and their arrival raises
    // the flag again. Clearing it first could make the rebuild repeat on every tick.
    reSequencePending = false;
    if (wireWeight != kNatural || !viewMan) return;
    for (const KeyEntry& e : keyTable)
    {
        AM_View_WireIn* j = e.jack;
        if (!j || !j->registered || !j->source || !j->isVisible(true) || !j->source->isVisible(true))
            continue;
        // Asks for a repaint on each tick until the cable's cached picture is marked as drawn.
        // Cables that are being held or are still being worked on by the cache are left alone.
        if (j->pressHeld || j->cacheDrawn || j->isCacheBusy()) continue;
        viewMan->invalidateRect(j->getOverlayBounds());
    }
}

// --- path and drawing ------------------------------------------------------------------

void AM_View_WireIn::updateCablePath(bool recompute)
{
    // A loose or held cable runs between points set by the gesture, and this method marks its area
    // itself. A connected one takes its ends from the jacks' centres, and the callers mark it
    // through invalidateCable.
    if (!source || holdingCable)
    {
        if (recompute) pathCount = computeCablePath(cableStart, cableEnd, path);
        if (viewMan && pathCount > 0) viewMan->invalidateRect(grown(pathBounds(path, pathCount), 8.0f));
        return;
    }
    if (!recompute) return;
    cableStart = centreOf(proxy ? static_cast<AM_ViewControl&>(*proxy) : *source);
    cableEnd = centreOf(*this);
    pathCount = computeCablePath(cableStart, cableEnd, path);
}

void AM_View_WireIn::invalidateCable()
{
    if (source && viewMan && pathCount > 0) viewMan->invalidateRect(grown(pathBounds(path, pathCount), 8.0f));
}

AM_Rect AM_View_WireIn::getOverlayBounds() const
{
    return pathCount > 0 ? grown(pathBounds(path, pathCount), 8.0f) : bounds;
}

void AM_View_WireIn::draw(AM_Context& context)
{
    drawJack(context, bounds, getGraphic(0), getColour(kRing), getColour(kInner));
}

void AM_View_WireIn::drawOverlay(AM_Context& context, const AM_Rect& redraw)
{
    // Nothing is drawn when no part of the curve comes near the area being repainted.
    if (!findVisibleRange(redraw, path, pathCount)) return;
    if (source)
    {
        // Both ends have to be visible, so a cable to a jack on a hidden part of the editor is not
        // drawn.
        if (isVisible(true) && source->isVisible(true))
        {
            // The natural weight is costly to shade and comes from the cache. A held cable changes
            // with each move, and an unregistered one is not rendered ahead, so both are drawn
            // directly.
            if (wireWeight == kNatural && registered && !pressHeld)
                drawCached(context);
            else
                drawCableTube(context, redraw, path, pathCount, getWireColour());
        }
    }
    else if (newCableFromInput && isVisible(true))
        drawCableTube(context, redraw, path, pathCount, getWireColour());
    lastStart = cableStart;
    lastEnd = cableEnd;
}

void AM_View_WireIn::drawCableShaded(AM_Context& context)
{
    // For the editor thread only, as the weight and WireLook::current() read the process-wide
    // settings.
    if (const AM_Colour* c = getWireColour())
        paintWireUsingFillPath(context, path, pathCount, *c, true, widthOf(wireWeight), WireLook::current());
}

// Answers the first cable in list order, not the closest one, that passes within 20 pixels of
// either end of this cable. At most 128 list entries are looked at.
AM_View_WireIn* AM_View_WireIn::nearestCrossingJack(const std::vector<AM_ViewControl*>& floating) const
{
    if (pathCount < 1) return nullptr;
    const vec2 ends[2] = {path[0], path[pathCount - 1]};
    for (std::size_t i = 0; i < floating.size() && i < 128; ++i)
    {
        auto* other = dynamic_cast<AM_View_WireIn*>(floating[i]);
        if (!other || other == this || !other->source) continue;
        // The first and last segments of the other cable are left out, so cables that merely meet
        // at a jack do not count as crossing. Of the four segments of a five-point path only the
        // middle two are tested; paths of fewer than four points have none.
        for (std::int32_t s = 1; s + 2 < other->pathCount; ++s)
            for (const vec2& end : ends)
                if (distanceToSegment(end, other->path[s], other->path[s + 1]) < 20.0f) return other;
    }
    return nullptr;
}

void AM_View_WireIn::overlayAdded(std::vector<AM_ViewControl*>& floating, std::vector<std::int32_t>&, bool on,
                                  std::int32_t restacking)
{
    if (!on)
    {
        restackList.clear();
        return;
    }
    // Raising one cable can lead to raising the next, and two cables can lie over each other's
    // ends. Meeting a cable that was already raised in this run ends it, or the two could change
    // places without end.
    if (restacking && std::find(restackList.begin(), restackList.end(), this) != restackList.end())
    {
        restackList.clear();
        return;
    }
    AM_View_WireIn* found = nearestCrossingJack(floating);
    if (!found)
    {
        restackList.clear();
        return;
    }
    if (restackList.size() >= kRestackCapacity)
    {
        AM_STD::logPrintf("last-swapped-list is full. will clear it and return");
        restackList.clear();
        return;
    }
    // Recorded before addOverlay, because raising the found jack can lead back into this method,
    // where the list is consulted.
    if (std::find(restackList.begin(), restackList.end(), found) == restackList.end())
        restackList.push_back(found);
    if (viewMan) viewMan->addOverlay(found, true, 1);
}

// --- menus -----------------------------------------------------------------------------

std::int32_t AM_View_WireIn::buildSourceMenu()
{
    // Remembered even if no menu results, because the edit menu of a source jack borrows its list
    // of names from this target.
    lastMenuInput = this;
    const AM_ParamInfo* info = getParamInfo(kPortWire);
    if (!info || !viewMan) return 0;
    const AM_NamedValueList* menu = sourceMenu;
    // Without a list made for menus, a long range is not offered: 0 to 20 gives 21 entries and is
    // shown, 0 to 21 is not.
    if (sourceMax - sourceMin >= 21 && !menu) return 0;
    std::int32_t ticked = 0;
    // The entry's id carries the distance from the minimum, so it is not negative for values in
    // the range; executeMenuCommand adds the minimum back. The position of the ticked entry is
    // kept as the answer, 0 if there is none.
    auto entry = [&](std::int32_t v, const char* text)
    {
        const bool on = v == sourceIndex;
        const std::int32_t at = viewMan->addPopupItem(
            0, AM_PopupEntries::command(kSourceCommand, v - sourceMin), text, nullptr,
            AM_Menu::Action::kCheckable | (on ? AM_Menu::Action::kChecked : 0u), nullptr);
        if (on) ticked = at;
    };
    if (!menu)
    {
        for (std::int32_t v = sourceMin; v <= sourceMax; ++v)
            if (v - sourceMin < static_cast<std::int32_t>(sourceNames.size()))
                entry(v, sourceNames[static_cast<std::size_t>(v - sourceMin)].c_str());
        return ticked;
    }
    for (const AM_NamedValueEntry& item : menu->entries)
    {
        // Two names in the list are special: "-" makes a separator and "default" selects the
        // parameter's default value instead of the entry's own index.
        if (item.name == "-")
            viewMan->addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
        else if (item.name == "default")
            entry(sourceDefault, "default");
        else
            entry(item.index, item.name.c_str());
    }
    return ticked;
}

void AM_View_WireIn::showContextMenu(const vec2& point)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    vm.beginPopupMenu(this, point, kContextMenuKind);
    buildSourceMenu();
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // Weights are numbered from 50 and transparencies from 60 under the same command, and
    // executeMenuCommand tells them apart by these ranges. Both loops stop at the empty name that
    // ends the table.
    for (std::int32_t i = 0; kWeightNames[i].c_str()[0]; ++i)
        vm.addPopupItem(0, AM_PopupEntries::command(kOwnCommand, 50 + i), kWeightNames[i].c_str(), nullptr,
                        AM_Menu::Action::kCheckable | (i == wireWeight ? AM_Menu::Action::kChecked : 0u),
                        nullptr);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    for (std::int32_t i = 0; kTransparencyNames[i].c_str()[0]; ++i)
        vm.addPopupItem(
            0, AM_PopupEntries::command(kOwnCommand, 60 + i), kTransparencyNames[i].c_str(), nullptr,
            AM_Menu::Action::kCheckable | (i == wireTransparency ? AM_Menu::Action::kChecked : 0u), nullptr);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    addMidiLearnItems(0);
    vm.runMenu(0);
}

bool AM_View_WireIn::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // The base class adds its entries with topLevel false, so that it neither opens nor runs a
    // menu of its own. Only the outermost call does that.
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    if (source)
        vm.addPopupItem(0, AM_PopupEntries::command(kOwnCommand, 1), "Create WireSource clones", nullptr, 0,
                        nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_WireIn::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                        const AM_MenuEntry& entry)
{
    const std::int32_t command = AM_PopupEntries::kindOf(entry.id);
    const std::int32_t number = AM_PopupEntries::itemOf(entry.id);
    if (entryNumber != 0 && viewMan && kind == kContextMenuKind && command == kOwnCommand)
    {
        // The second limit keeps the index within the five weight names: 52 gives index 2, "line",
        // while 55 to 59 are ignored.
        if (number >= 50 && number <= 59 && number - 50 < 5)
        {
            wireWeight = number - 50;
            // Stored before the broadcast, since the receivers read the preference again and would
            // otherwise set the old weight back.
            viewMan->setPreference("Wire In", "WireWeight", kWeightNames[wireWeight].c_str(), 0, 0, true);
            notifyBoss(kMsgToAll, kMsg_WirePreferences, number, nullptr);
        }
        else if (number >= 60 && number <= 69 && number - 60 < 4)
        {
            wireTransparency = number - 60;
            viewMan->setPreference("Wire In", "WireTransparency",
                                   kTransparencyNames[wireTransparency].c_str(), 0, 0, true);
            if (naturalAndRegistered()) requestCacheUpdate();
            notifyBoss(kMsgToAll, kMsg_WirePreferences, number, nullptr);
        }
        invalidateCable();
        return true;
    }
    if (entryNumber != 0 && kind == kContextMenuKind && command == kSourceCommand)
    {
        const AM_ParamInfo* info = getParamInfo(kPortWire);
        if (!info) return true;
        // Undoes the shift made in buildSourceMenu: with a minimum of 1, the entry for value 3
        // carries 2 and becomes 3 again here.
        float v = static_cast<float>(number);
        if (info->kindLow() == kParamKind_Int) v += static_cast<float>(sourceMin);
        if (info->kindLow() == kParamKind_ParamRef && number == 65535) v = -1.0f;
        // Choosing the source already in use leaves no undo step and sends nothing.
        if (static_cast<std::int32_t>(v) == sourceIndex) return true;
        recordPortUndo();
        setAndSendParameterValue(kPortWire, &v);
        return true;
    }
    if (entryNumber != 0 && kind == kEditMenuKind && command == kOwnCommand && number == 1 && source &&
        viewMan)
    {
        // A source jack for every source of the list that has none yet, cloned from ours; the
        // last source included, as the source jack's own menu offers it.
        float offset = 0.0f;
        for (std::int32_t i = 0;
             i <= sourceMax - sourceMin && i < static_cast<std::int32_t>(sourceNames.size()); ++i)
        {
            const std::string name = std::string("Wire@") + sourceNames[static_cast<std::size_t>(i)].c_str();
            if (findGuiObjectByName(viewMan->getRootControl(), name.c_str())) continue;
            // The offset grows only for jacks that are really missing. With a source jack 20
            // pixels high the first copy lies 24 below it and the second 48, whatever sources were
            // skipped between them.
            offset += source->getBounds().height + 4.0f;
            auto* parent = dynamic_cast<AM_ViewControl*>(source->getParent());
            AM_ViewControl* copy = source->clone(false, parent, 0.0f, offset);
            if (!copy) continue;
            // The name is what findSourceJack looks for, so a copy can serve its source as soon as
            // it is renamed.
            copy->setName(name.c_str());
            copy->setLinkedLabelText(sourceNames[static_cast<std::size_t>(i)].c_str());
        }
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

bool AM_View_WireOut::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // A source jack has no parameter that lists the sources, so it uses the target jack whose
    // source menu was built last. Until there is one, the menu gets no names.
    AM_View_WireIn* input = lastMenuInput;
    if (input && input->getParamInfo(AM_View_WireIn::kPortWire) && !input->getSourceNames().empty() &&
        !input->getSourceMenu() && input->getSourceMax() >= input->getSourceMin())
        for (const AM_Name32& n : input->getSourceNames())
        {
            const std::string name = std::string("Wire@") + n.c_str();
            // Names that are taken are not offered. Two jacks of one name would leave the lookup
            // by name undecided.
            if (findGuiObjectByName(vm.getRootControl(), name.c_str()))
                AM_STD::logPrintf("%s already exists", name.c_str());
            else
                vm.addPopupItem(0, AM_PopupEntries::command(kOwnCommand, 1), n.c_str(),
                                const_cast<char*>(n.c_str()), 0, nullptr);
        }
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_WireOut::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                         const AM_MenuEntry& entry)
{
    if (entryNumber != 0 && kind == kEditMenuKind && AM_PopupEntries::kindOf(entry.id) == kOwnCommand &&
        AM_PopupEntries::itemOf(entry.id) == 1 && entry.text)
    {
        // Renaming is all that is needed to give the jack another source, as target jacks find it
        // by this name.
        const std::string name = std::string("Wire@") + entry.text;
        setName(name.c_str());
        AM_STD::logPrintf("%s", name.c_str());
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void AM_View_WireOut::portsReassigned(const AM_ModuleTableEntry& module)
{
    const AM_ViewControl* original = getPrototype();
    // Only a jack that was made from a prototype is renamed; others keep their name.
    if (!original) return;
    AM_STD::logPrintf("reassigning %s", original->getName());
    // The module name sits in an array of fixed size, so the read is limited to that size in case
    // no terminator fits.
    const std::string moduleName(module.longName, strnlen(module.longName, sizeof module.longName));
    std::string name(original->getName());
    // Keeps the first five characters of the prototype's name and replaces the rest: "Wire@Env1"
    // with the module "Env2" becomes "Wire@Env2", which target jacks can then find.
    name = name.substr(0, std::min<std::size_t>(name.size(), 5)) + moduleName;
    AM_STD::logPrintf("to %s", name.c_str());
    setName(name.c_str());
    setLinkedLabelText(moduleName.c_str());
}
