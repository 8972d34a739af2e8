/*
 * Lets the user drag a modulation source from this control onto another control to wire the two,
 * and shows, finds and edits the targets the source already has. findModSourceIndex turns the
 * stored name into an index, and the drag, highlight, finder and menu work from that index. A
 * press puts up an overlay, the drag looks for a control that takes the source, and the release
 * hands it the source or writes the target's parameter id into a matrix slot from
 * prepareMatrixTarget. setHighlight fills the clients list that the timer and the target finder
 * read, so it must run before either can show matrix targets. The timer compares a signature of
 * the matrix to notice changes made elsewhere. Hovering uses the same overlay for the finder, and
 * finderActive decides which of the two is drawn.
 */
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_LayoutBase.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/Controls/modulation/AM_View_ModClient.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "AM_View/modulation/ModMatrix_Complete_Undo.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The constructor passes the length of this table as a literal 6, so the table and that number
// must change together.
const AM_Name32 kAssignerColours[] = {AM_Name32("ModAssignerBackground"), AM_Name32("Text"),
                                      AM_Name32("Text Hilite"),           AM_Name32("ModColour"),
                                      AM_Name32("BeamHighlight"),         AM_Name32("Text Assigned")};
const AM_Name32 kAssignerGraphics[] = {AM_Name32("Mod Point Active"), AM_Name32("Background"),
                                       AM_Name32("Foreground"), AM_Name32("Highlight"),
                                       AM_Name32("Assigned")};
// Indices into kAssignerGraphics, so the order there is fixed: 3 is "Highlight", for example.
// Entry 0, "Mod Point Active", has no value here.
enum AssignerGraphic : std::int32_t
{
    kGraphicBackground = 1,
    kGraphicForeground = 2,
    kGraphicHighlight = 3,
    kGraphicAssigned = 4,
};

// The countdowns only spread the checks of many assigners over different ticks.
std::int32_t assignerRandom()
{
    // One generator serves all assigners, so successive calls give them different countdowns. Its
    // values run from 1 to 2147483646, so the cast cannot go negative and masking the result gives
    // a small non-negative number.
    static std::minstd_rand generator(0x5eed);
    return static_cast<std::int32_t>(generator());
}

// Accepts "MM" followed by a character below code 64, which takes in the digits: "MM1" passes
// because '1' is 49, "MMA" fails because 'A' is 65. The unsigned cast keeps bytes from 128 up from
// passing as negative numbers.
bool isMatrixModuleName(const char* name)
{
    return name && name[0] == 'M' && name[1] == 'M' && name[2] != 0 &&
           static_cast<unsigned char>(name[2]) < 64;
}

const AM_ModuleTableEntry* moduleOfParameter(AM_View_Interface& vi, const AM_ParamInfo& p)
{
    return vi.getModuleInfo(p.ownerIndex);
}

// A parameter whose value picks a modulation source for its module.
bool isSourceSelector(const AM_ParamInfo& p)
{
    const std::uint32_t kind = p.kindLow();
    // The remove actions write 0 to such a selector, so one whose minimum lies above 0 does not
    // qualify.
    return (kind == kParamKind_Int || kind == kParamKind_ParamRef) && (p.flags & kParam_ModSourceSelector) &&
           !(p.flags & (kParam_SourceGroupAbove1 | kParam_SourceGroupBit1 | kParam_SelectorDefault | kParam_Internal |
                       kParam_Hidden)) &&
           p.minValue <= 0.0f;
}

// The value is cut to an integer before the visitor sees it. Visitors that want to change
// selectors should store the parameter pointers and write after the walk, as the remove, reassign
// and swap methods do, so that no value changes under the loop.
template <class Visit>
void forEachSourceSelector(AM_View_Interface& vi, Visit visit)
{
    const std::int32_t n = vi.getNumParams(false);
    for (std::int32_t i = 0; i < n; ++i)
        if (const AM_ParamInfo* p = vi.getParamInfo(i, false); p && isSourceSelector(*p))
            visit(*p, static_cast<std::int32_t>(vi.getParameterValue(p->ParamID, false)));
}

// A source selector outside the matrix that selects the source (and not by default).
bool isDirectModulation(AM_View_Interface& vi, const AM_ParamInfo& p, std::int32_t value, std::int32_t source)
{
    // A selector that has the source as its default is not counted as a modulation: with source 3,
    // a selector at 3 whose default is 3 gives false. Selectors in matrix modules are turned down
    // as well, since those targets are listed through the matrix model.
    if (value != source || static_cast<std::int32_t>(p.defaultValue) == source) return false;
    const AM_ModuleTableEntry* m = moduleOfParameter(vi, p);
    return !(m && isMatrixModuleName(m->shortName));
}

vec2 rectCentre(const AM_Rect& r)
{
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// Starts a union from an empty rectangle a by returning b. Both sizes must be zero or less for
// that, so a horizontal or vertical line still counts. {10, 10, 20, 20} with {25, 5, 10, 10} gives
// {10, 5, 25, 25}.
AM_Rect uniteRect(const AM_Rect& a, const AM_Rect& b)
{
    if (a.width <= 0 && a.height <= 0) return b;
    const float l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    const float r = std::max(a.x + a.width, b.x + b.width), bt = std::max(a.y + a.height, b.y + b.height);
    return {l, t, r - l, bt - t};
}

AM_Rect growRect(const AM_Rect& r, float by)
{
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool rectsOverlap(const AM_Rect& a, const AM_Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// The process-wide target-finder mode, kept in the editor preferences under its name.
const AM_Name32 kFinderModeChoices[] = {AM_Name32("Off"), AM_Name32("Highlights"), AM_Name32("Lasers"),
                                        AM_Name32("Tentacles")};
// mouseEnter reads the preference and the context menu writes it, both through the section, name
// and id held here. The closing 4 is the number of choices and matches the loops over the finder
// modes.
const AM_PreferenceDefinition kTargetFinderDefinition{
    "ModAssigner", "Target Finder", "Highlights", 1, 1, 1, kFinderModeChoices, 4};
} // namespace

// Installs the hook that brings the assigners up to date after a whole-matrix undo. The lambda
// captures nothing, so it stays valid whichever assigners are deleted later.
void AM_View_ModAssigner::whenProvided()
{
    ModMatrix_Complete_Undo::afterRestore = [](AM_ViewMan& vm) { refreshModAssigners(vm); };
}

AM_View_ModAssigner::AM_View_ModAssigner(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 0, nullptr, 0, nullptr, 6, kAssignerColours, 5, kAssignerGraphics, false);
    setDefaultName(getObjectId());
    // The ticks drive the polling in timerTick, through which matrix edits made by other controls
    // become visible here.
    setTimerActive(true);
}

// Resolves the source name to its index, where -1 means not looked up yet and 0 means no source.
// An index above 0 is kept. A named source that came out as 0 is searched for again at the next
// call, so it can still resolve once the list contains it.
std::int32_t AM_View_ModAssigner::findModSourceIndex()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return 0;
    if (sourceIndex > 0) return sourceIndex;
    // Set directly (no name): kept as it is.
    if (modSource.empty()) return sourceIndex < 0 ? 0 : sourceIndex;
    // Zero stands until a match is found. A match at entry 0 also leaves it at zero and therefore
    // goes on to the engine lookup below.
    sourceIndex = 0;
    const std::vector<AM_Name32>& names = vi->getModulatorList();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (modSource == names[i].c_str())
        {
            sourceIndex = static_cast<std::int32_t>(i);
            break;
        }
    // A name the interface's list lacks is asked of the engine's own source records.
    if (sourceIndex == 0)
        if (AM_AudioMan* engine = vi->getAudioMan())
            sourceIndex = std::max(0, engine->findModSourceIndex(modSource.c_str()));
    return sourceIndex;
}

// Null clears the name. Setting the index to -1 is what makes findModSourceIndex search again,
// since it would otherwise go on returning the index of the previous name.
void AM_View_ModAssigner::setModSource(const char* name)
{
    modSource.assign(name ? name : "");
    // The shortened name is the one that is compared with the source list and saved by
    // outputProperties.
    if (modSource.size() > 31) modSource.resize(31);
    sourceIndex = -1;
}

// Applies the present highlight state of each assigner again, which rebuilds its clients and their
// depth parameters from the changed matrix. The assigners are gathered first because setHighlight
// walks the control tree itself.
void AM_View_ModAssigner::refreshModAssigners(AM_ViewMan& vm)
{
    std::vector<AM_View_ModAssigner*> all;
    forEachOfType<AM_View_ModAssigner>(vm.getRootControl(),
                                       [&](AM_View_ModAssigner* a) { all.push_back(a); });
    for (AM_View_ModAssigner* a : all)
    {
        a->setHighlight(a->highlighted);
        a->invalidate();
    }
}

// Borrows the look of assigners for the same source, once, when this one has no "Mod Point Active"
// graphic. If several can supply a graphic or colour, the last one in the walk wins. Colours this
// assigner already has are kept.
void AM_View_ModAssigner::shareLookWithSameSource()
{
    if (lookShared || getGraphic(kGraphicModPointActive) || !viewMan) return;
    // Set before the search, so a tree that has nothing to offer is not walked again at the next
    // call.
    lookShared = true;
    AM_Graphic* graphic = nullptr;
    AM_Colour* mod = nullptr;
    AM_Colour* highlight = nullptr;
    forEachOfType<AM_View_ModAssigner>(viewMan->getRootControl(),
                                       [&](AM_View_ModAssigner* other)
                                       {
                                           if (other->findModSourceIndex() != findModSourceIndex()) return;
                                           if (AM_Graphic* g = other->getGraphic(kGraphicModPointActive))
                                               graphic = g;
                                           if (AM_Colour* c = other->getColour(kColourMod)) mod = c;
                                           if (AM_Colour* c = other->getColour(kColourBeamHighlight))
                                               highlight = c;
                                       });
    setGraphic(graphic, kGraphicModPointActive);
    if (!getColour(kColourMod) && mod) setColour(mod, kColourMod);
    if (!getColour(kColourBeamHighlight) && highlight) setColour(highlight, kColourBeamHighlight);
}

// Releases the previous clients, then collects those whose parameter is a matrix target of this
// source. The list is filled even when on is false, without selecting the clients, because
// computeTargetFinder uses it to recognise matrix targets while the assigner is not highlighted.
void AM_View_ModAssigner::setHighlight(bool on)
{
    for (AM_View_ModClient* client : clients)
    {
        client->selectModulation(nullptr, nullptr);
        client->invalidate();
    }
    // Cleared ahead of the early returns below, so that without an interface or an assignment the
    // list ends up empty instead of keeping old pointers.
    clients.clear();
    highlighted = on;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::vector<AM_ModMatrixAssignment> slots =
        vi->getModMatrixModel().findSlotsOfSource(findModSourceIndex());
    if (slots.empty()) return;
    forEachOfType<AM_View_ModClient>(
        viewMan->getRootControl(),
        [&](AM_View_ModClient* client)
        {
            for (std::int32_t port = 0; port < client->getNumPorts(); ++port)
            {
                const AM_ParameterPort* p = client->getPort(port);
                if (!p || p->parameter < 0) continue;
                // The matrix stores targets as parameters, so a port bound to parameter 40 matches
                // the first slot whose target has ParamID 40.
                const auto slot =
                    std::find_if(slots.begin(), slots.end(),
                                 [&](const AM_ModMatrixAssignment& a)
                                 { return a.targetParameter && a.targetParameter->ParamID == p->parameter; });
                if (slot == slots.end()) continue;
                clients.push_back(client);
                if (on) client->selectModulation(slot->module.findSlotParameter("Depth", slot->slot), this);
                // Leaves the visitor for this client only. One matching port is enough, and
                // stopping here keeps a client with several of them from entering the list twice.
                return;
            }
        });
}

// Folds the destinations of the modules that use this source into one number and compares it with
// the last one. A true result also stores the new number, so a second call returns false until the
// matrix changes again. Depths are not part of it; timerTick polls those separately.
bool AM_View_ModAssigner::hasAssignmentChanged()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return false;
    // Wrapping 32-bit arithmetic, as the signature was always computed.
    std::uint32_t s = 0;
    for (const AM_ModMatrixModule& m : vi->getModMatrixModel().getModules())
    {
        const auto a = static_cast<std::uint32_t>(m.dest(0));
        const auto b = static_cast<std::uint32_t>(m.dest(1));
        // Modules without a destination are skipped, so a source that has none gives 0, which draw
        // and timerTick read as "no matrix assignment". A single module with destinations 40 and 0
        // gives 40 * 1012051 = 40482040. Multiplying the running value makes the order of the
        // modules count.
        if ((m.dest(0) > 0 || m.dest(1) > 0) && m.source() == findModSourceIndex())
            s = b + a * 1012051u + s * 2045010153u;
    }
    const auto signature = static_cast<std::int32_t>(s);
    if (signature == assignmentSignature) return false;
    assignmentSignature = signature;
    return true;
}

// --- wiring by hand -------------------------------------------------------------------------

const AM_ParamInfo* AM_View_ModAssigner::prepareMatrixTarget()
{
    // Returns the Dest parameter the caller should write the target's id to, or null when the
    // matrix has no room. An open slot in a module that already carries this source comes first.
    // Otherwise the first module without a source or without destinations is reset and given the
    // source.
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return nullptr;
    const std::int32_t source = findModSourceIndex();
    const AM_ModMatrixModule* candidate = nullptr;
    // A local copy, because candidate points into it and is still used after the loop.
    const std::vector<AM_ModMatrixModule> modules = vi->getModMatrixModel().getModules();
    using SlotKind = AM_ModMatrixSlotParam;
    for (const AM_ModMatrixModule& m : modules)
    {
        const AM_ParamInfo* src =
            m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source));
        const AM_ParamInfo* via =
            m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Via));
        if (!src || !via) continue;
        const AM_ParamInfo* dest2 = m.getSlotParameter(static_cast<std::int32_t>(SlotKind::Dest), 1);
        const std::int32_t d1 = m.dest(0);
        // A module without a second slot counts as 0 there, and whether it is free then depends on
        // its first slot alone.
        const std::int32_t d2 = dest2 ? m.dest(1) : 0;
        const bool free = d1 <= 0 && (!dest2 || d2 <= 0);
        const std::int32_t s = m.source();
        // The first usable module is only remembered, because a later one may already carry the
        // source. If module 1 is empty and module 2 has this source with its second slot open,
        // that slot is used and module 1 stays untouched.
        if ((s == 0 || free) && !candidate)
            candidate = &m;
        else if (s != 0 && !free && !candidate)
            AM_STD::logPrintf("not free");
        // Joining an existing module requires its Via to be 0; one with a Via set is passed over
        // here even if it has an open slot.
        if (s == source && static_cast<std::int32_t>(m.value(via)) == 0)
        {
            if (d1 <= 0)
            {
                // The depth goes to 0 before the destination is handed out, so the new connection
                // does not inherit an amount left in the slot.
                m.set(m.getSlotParameter(static_cast<std::int32_t>(SlotKind::Depth), 0), 0.0f);
                return m.getSlotParameter(static_cast<std::int32_t>(SlotKind::Dest), 0);
            }
            if (dest2 && d2 <= 0)
            {
                m.set(m.getSlotParameter(static_cast<std::int32_t>(SlotKind::Depth), 1), 0.0f);
                return dest2;
            }
        }
    }
    if (!candidate) return nullptr;
    const AM_ModMatrixModule& m = *candidate;
    // The module's old settings are reset without records of their own: the whole-matrix
    // record in front lets one undo bring them all back.
    viewMan->addUndo(new ModMatrix_Complete_Undo(viewMan));
    const AM_ParamInfo* src =
        m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source));
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Modulation Source", src, this));
    m.set(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Via)), 0.0f);
    for (std::int32_t slot = 0; slot < 2; ++slot)
    {
        // The free test above accepts destinations of 0 and below, so -1 leaves the slot open.
        if (const AM_ParamInfo* d = m.getSlotParameter(static_cast<std::int32_t>(SlotKind::Dest), slot))
            m.set(d, -1.0f);
        if (const AM_ParamInfo* d = m.getSlotParameter(static_cast<std::int32_t>(SlotKind::Depth), slot))
            m.set(d, 0.0f);
    }
    // The source is written after the destinations and depths have been cleared. Written earlier,
    // it would briefly drive the module's old targets.
    m.set(src, static_cast<float>(source));
    return m.getSlotParameter(static_cast<std::int32_t>(SlotKind::Dest), 0);
}

// Asks each control with a port on the parameter to make itself visible, once per control however
// many ports match. A null parameter is ignored, so callers may pass on a slot lookup unchecked.
void AM_View_ModAssigner::revealControlsBoundTo(AM_ViewMan& vm, const AM_ParamInfo* parameter)
{
    if (!parameter) return;
    forEachOfType<AM_ViewControl>(vm.getRootControl(),
                                  [parameter](AM_ViewControl* c)
                                  {
                                      for (std::int32_t port = 0; port < c->getNumPorts(); ++port)
                                          if (const AM_ParameterPort* p = c->getPort(port);
                                              p && p->parameter == parameter->ParamID)
                                          {
                                              c->requestVisible();
                                              return;
                                          }
                                  });
}

void AM_View_ModAssigner::notifyDestControls(const AM_ParamInfo* dest)
{
    if (showMatrix && viewMan) revealControlsBoundTo(*viewMan, dest);
}

// Invalidates the area from the last computeOverlayBounds call, so the bounds must be computed
// before this is called. An empty area is skipped.
void AM_View_ModAssigner::redrawOverlay()
{
    if (viewMan && overlayRect.width > 0 && overlayRect.height > 0) viewMan->invalidateRect(overlayRect);
}

// Leaves overlayRect alone on purpose: a redrawOverlay right after this still covers what the
// finder had drawn and wipes it off.
void AM_View_ModAssigner::clearFinder()
{
    finderActive = false;
    finderRects.clear();
    finderArrows.clear();
}

// With withOwnBounds the area is computed afresh around the assigner; without it the new area is
// added to the old one. playMouseDrag uses both: true for the old pointer position, then false
// after moving dragPoint, so that one repaint erases the old line and draws the new one.
void AM_View_ModAssigner::computeOverlayBounds(bool withOwnBounds)
{
    AM_Rect r = growRect(makeRectFromPoints(dragPoint, centre), 3.0f);
    if (withOwnBounds) r = uniteRect(r, bounds);
    if (finderActive)
    {
        for (const AM_Rect& f : finderRects)
            r = uniteRect(r, f);
        for (const FinderArrow& a : finderArrows)
            r = uniteRect(r, a.box);
        overlayRect = growRect(r, 3.0f);
        return;
    }
    // The arms of the large crosshair end 5 + 10 = 15 units from the pointer, which a box reaching
    // 16 units each way contains.
    r = uniteRect(r, {dragPoint.x - 16, dragPoint.y - 16, 32, 32});
    // Makes room for the frame that drawOverlay strokes around the drop target, 2 units outside
    // its bounds and 2 units wide.
    if (dropTarget) r = uniteRect(r, growRect(dropTarget->getBounds(), 3.0f));
    overlayRect = withOwnBounds ? r : uniteRect(overlayRect, r);
}

bool AM_View_ModAssigner::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    const std::int32_t source = findModSourceIndex();
    // Other assigners of the same source light up with this one, and those of another source drop
    // their highlight. This assigner ignores its own message in receiveMessage.
    notifyBoss(kKindControl, kMsg_ModSourceHighlighted, source, nullptr);
    dragPoint = point;
    if (clickThrough)
    {
        // While the guard is up, getControlInPoint passes over this assigner and finds the control
        // beneath it. It must be down again before the press is forwarded, or later hit tests
        // would miss this control. The lookup uses the centre of the bounds, not the click
        // position.
        hitGuard = true;
        AM_ViewControl* under =
            viewMan->getRootControl()
                ? viewMan->getRootControl()->getControlInPoint(rectCentre(bounds), false, nullptr)
                : nullptr;
        hitGuard = false;
        if (under && under != this)
            under->mouseDown(point, modifiers);
        else
            AM_STD::logPrintf(
                "AM_View_ModAssigner::mouseDown no click-through-control found or we found ourself. zen!");
    }
    // The menu branch returns before any drag state is set up. It has to take down a finder
    // overlay that hovering put up, because nothing further on in this method will.
    if (modifiers & AM_Modifier::Secondary)
    {
        setHighlight(true);
        AM_Menu::Menu menu(viewMan);
        buildContextMenu(menu);
        if (!menu.empty()) viewMan->showMenuAt(point, 0, menu);
        if (finderActive)
        {
            clearFinder();
            redrawOverlay();
            viewMan->removeOverlay(this);
            invalidate();
        }
        return false;
    }
    // finderActive must be off during a drag, since drawOverlay and computeOverlayBounds choose
    // between finder and drag line by it. The finder's area is repainted while overlayRect still
    // describes it.
    if (finderActive)
    {
        clearFinder();
        redrawOverlay();
    }
    // Starting with this control as the last hit lets a release without any movement count as a
    // click in playMouseUp.
    lastHit = this;
    centre = rectCentre(bounds);
    viewMan->addOverlay(this, true, 0);
    computeOverlayBounds(true);
    redrawOverlay();
    dropTarget = nullptr;
    dropAsSourceSelector = dropAsModTarget = false;
    tabsUnderDrag.reset();
    setHighlight(true);
    hover = false;
    return true;
}

// Decides anew at each move what a drop would do and leaves the answer in dropTarget and the two
// flags, which playMouseUp acts on. Nothing is wired before the release.
AM_DragResult AM_View_ModAssigner::playMouseDrag(const vec2& point)
{
    if (!viewMan) return AM_DragResult::KeepPointer;
    // The browser panes would hide the controls the source can be dropped on.
    AM_View_PreferencesMenu::closeBrowserOverlays(*viewMan, true, overlaysHidden);
    // Taken while dragPoint and dropTarget still hold the previous position, so the area includes
    // the old line and frame. The call with false further down adds the new ones.
    computeOverlayBounds(true);
    dragPoint = point;
    dropTarget = nullptr;
    dropAsSourceSelector = dropAsModTarget = false;
    AM_ViewControl* root = viewMan->getRootControl();
    lastHit = root ? root->getControlInPoint(point, false, nullptr) : nullptr;
    // Held over a page's tab, the drag opens that page: its destinations come in reach.
    if (tabsUnderDrag.follow(lastHit, point)) computeOverlayBounds(true);
    if (lastHit && lastHit != this)
    {
        const std::int32_t source = findModSourceIndex();
        const char* name = modSource.empty() ? nullptr : modSource.c_str();
        // A control may accept both tests, and then both flags are set. playMouseUp looks at the
        // selector flag first, so setting the control's own source selector wins over using up a
        // matrix slot.
        if (lastHit->getMappedValue(0, name, &source))
        {
            dropAsSourceSelector = true;
            dropTarget = lastHit;
        }
        if (lastHit->acceptsModulationDestination(1, name, &source))
        {
            dropAsModTarget = true;
            dropTarget = lastHit;
        }
    }
    computeOverlayBounds(false);
    redrawOverlay();
    return AM_DragResult::KeepPointer;
}

void AM_View_ModAssigner::playMouseUp(const vec2&)
{
    if (!viewMan) return;
    AM_View_PreferencesMenu::closeBrowserOverlays(*viewMan, false, overlaysHidden);
    // The area is computed while dropTarget is still set, so that the frame around it is erased
    // along with the line.
    computeOverlayBounds(true);
    viewMan->removeOverlay(this);
    redrawOverlay();
    const std::int32_t source = findModSourceIndex();
    const char* name = modSource.empty() ? nullptr : modSource.c_str();
    if (dropTarget && dropAsSourceSelector)
        dropTarget->setModulationSource(0, name, &source);
    else if (dropTarget && dropAsModTarget)
    {
        // The control may return null or a parameter that is not marked as a modulation target. In
        // both cases no matrix slot is prepared.
        const AM_ParamInfo* target = dropTarget->getModulationDestination(1, name, &source);
        if (target && (target->flags & kParam_ModTarget))
        {
            // Called only once the target is known to be usable, since it may reset a module. Null
            // means that no module was free; this is logged and the matrix stays as it was.
            if (const AM_ParamInfo* dest = prepareMatrixTarget())
            {
                viewMan->addUndo(
                    new AM_ViewControl_ParameterUndo(viewMan, "Change Modulation Dest", dest, this));
                // The Dest parameter holds the target's id as its value, and parameter values are
                // floats. A float holds whole numbers exactly up to 16777216.
                const float id = static_cast<float>(target->ParamID);
                viewMan->getViewInterface()->view_setParameter(dest->ParamID, &id);
                notifyDestControls(dest);
            }
            else
                AM_STD::logPrintf("MatrixTarget is nullptr :-(");
        }
    }
    dropAsSourceSelector = dropAsModTarget = false;
    dropTarget = nullptr;
    // Run after the wiring, so the clients are collected from the new matrix and the new target
    // lights up at once.
    setHighlight(true);
    // The pointer ended on this assigner, so this was a click and not a drop, and the source is
    // announced by name.
    if (lastHit == this && !modSource.empty())
        notifyBoss(kKindControl, kMsg_HighlightByName, 1, const_cast<char*>(modSource.c_str()));
}

std::int32_t AM_View_ModAssigner::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                 std::int32_t argument, void* data)
{
    // A client deleted in edit mode must not stay behind in the list the next highlight walks.
    // Compared as objects: the notice may come while the client is being torn down.
    if (message == kMsg_ControlDeleted && sender)
        clients.erase(std::remove_if(clients.begin(), clients.end(),
                                     [sender](AM_View_ModClient* c)
                                     { return static_cast<AM_Object*>(c) == sender; }),
                      clients.end());
    if (message == kMsg_ModSourceHighlighted && sender != this && argument >= 0 && !data)
    {
        // This also matches a different assigner of the same source, so they light up as a group.
        if (argument == findModSourceIndex())
        {
            if (!highlighted || !isVisible(false))
            {
                highlighted = true;
                // With highlighted already set, the tick skips its countdown and checks the matrix
                // at once. The signature is then current before the highlight is applied.
                timerTick();
            }
            setHighlight(highlighted);
            invalidate();
        }
        else if (highlighted)
        {
            setHighlight(false);
            invalidate();
        }
    }
    else if (message == kMsg_TextInputDone)
        invalidate();
    else if (message == kMsg_BackgroundClicked && highlighted)
    {
        highlighted = false;
        // Source 0 matches no assigner that has a resolved source, so the others of this source
        // drop their highlight too.
        notifyBoss(kKindControl, kMsg_ModSourceHighlighted, 0, nullptr);
        invalidate();
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

// A highlighted assigner checks the matrix and its clients' depths at each tick. The others wait
// for a countdown, to keep the cost of many assigners low.
void AM_View_ModAssigner::timerTick()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    // A visible assigner without matrix assignments counts down twice a tick, so odd or even
    // decides which check comes next. From 3 it goes to 1, then through 0 to -1 at the inner test,
    // and looks at the direct selectors. From 2 it goes to 0, then to -1 at this test, and falls
    // through to the matrix check.
    if (!highlighted && --countdown >= 0)
    {
        // A hidden assigner shows nothing, and one with matrix assignments already draws as
        // assigned, so neither needs the walk over the parameters.
        if (!isVisible(false) || assignmentSignature != 0) return;
        if (--countdown >= 0) return;
        // Gives 10 to 17, while the matrix check below restarts at 15 to 30. The random part can
        // make the count odd or even, so both checks get their turn.
        countdown = (assignerRandom() & 7) + 10;
        const std::int32_t source = findModSourceIndex();
        bool used = false;
        forEachSourceSelector(*vi, [&](const AM_ParamInfo&, std::int32_t value)
                              { used = used || (value > 0 && value == source); });
        if (used != usedDirectly)
        {
            usedDirectly = used;
            invalidate();
        }
        return;
    }
    countdown = (assignerRandom() & 15) + 15;
    if (hasAssignmentChanged())
    {
        setHighlight(highlighted);
        invalidate();
    }
    if (!highlighted) return;
    for (AM_View_ModClient* client : clients)
        if (client->activeDepthParameter)
        {
            const float depth = vi->getParameterValue(client->activeDepthParameter->ParamID, false);
            // The client is repainted only when its depth differs from the value it last showed,
            // so a depth at rest causes no drawing.
            if (depth != client->shownDepth)
            {
                client->shownDepth = depth;
                client->invalidate();
            }
        }
}

// While hitGuard is up this control answers with best, the candidate handed in, as if it were not
// there. The flag bit tested here exempts a control from that.
AM_ViewControl* AM_View_ModAssigner::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    AM_ViewControl* hit = AM_FontControl::getControlInPoint(point, relative, best);
    if (hitGuard && hit == this && !(controlFlags & 0x10000u)) return best;
    return hit;
}

void AM_View_ModAssigner::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_FontControl::setProperty(name, id, value);
    if (name && value && std::strcmp(name, "ModSource") == 0) setModSource(value);
}

void AM_View_ModAssigner::outputProperties(std::FILE* file)
{
    AM_FontControl::outputProperties(file);
    if (file && !modSource.empty())
        std::fprintf(file, "\nPROPERTY control='%s' name='ModSource' id='0' value='%s'", getName(),
                     modSource.c_str());
}

// Appends four records to those of the base class and returns the new total, so the caller's array
// needs room for both.
std::int32_t AM_View_ModAssigner::describeProperties(AM_View_Property* records)
{
    static const AM_Name32 kAlignNames[] = {AM_Name32("left"), AM_Name32("center"), AM_Name32("right"),
                                            AM_Name32()};
    std::int32_t n = AM_FontControl::describeProperties(records);
    AM_View_Property text;
    text.kind = AM_View_Property::kText;
    std::snprintf(text.name, sizeof text.name, "Display Text");
    // The record points straight at the text buffer. textPropertyCapacity recognises the record by
    // this address, so the two must go on using the same buffer.
    text.value = displayText.data();
    text.maximum = static_cast<float>(displayText.size());
    text.emptyTextIsDefault = true;
    records[n++] = text;
    // draw reads 0 as left and 2 as right and centres the crosshair for other values, in step with
    // the order of the names.
    records[n++] = integerProperty("mouseOverAlign", &mouseOverAlign, kAlignNames, 0, 2, 1);
    records[n++] = yesNoProperty("showMatrix", &showMatrix, true);
    records[n++] = yesNoProperty("clickThrough", &clickThrough, false);
    return n;
}

std::size_t AM_View_ModAssigner::textPropertyCapacity(const AM_View_Property& record) const
{
    return record.value == displayText.data() ? displayText.size()
                                              : AM_FontControl::textPropertyCapacity(record);
}

// Text longer than the buffer is cut and still terminated, and null leaves it empty. An empty text
// makes draw skip the lettering.
void AM_View_ModAssigner::setDisplayText(const char* text)
{
    displayText.fill(0);
    if (text) std::snprintf(displayText.data(), displayText.size(), "%s", text);
    invalidate();
}

bool AM_View_ModAssigner::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // The base class gets false so that it only adds its entries. The outermost call alone begins
    // the menu above and runs it below.
    AM_FontControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    vm.addPopupItem(0, kCmdDisplayText, "Display Text", nullptr, 0, nullptr);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    if (AM_View_Interface* vi = vm.getViewInterface())
        for (const AM_Name32& name : vi->getModulatorList())
        {
            // Unnamed entries in the list are left out of the menu, as a choice of one would set
            // an empty source name.
            if (name.c_str()[0] == 0) continue;
            const std::uint32_t tick =
                AM_Menu::Action::kCheckable |
                (modSource == name.c_str() ? static_cast<std::uint32_t>(AM_Menu::Action::kChecked) : 0u);
            vm.addPopupItem(0, kCmdSource, name.c_str(), nullptr, AM_MenuEntry::kOwnedText | tick, nullptr);
        }
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_ModAssigner::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                             const AM_MenuEntry& entry)
{
    // Entries whose id does not have 5 in its low 16 bits belong to the base class. The whole id
    // then separates the commands handled here.
    if (entryNumber == 0 || kind != kEditMenuKind || (entry.id & 0xFFFF) != 5)
        return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    if (entry.id == kCmdSource)
    {
        setModSource(entry.text);
        invalidate();
    }
    else if (entry.id == kCmdDisplayText && viewMan)
        viewMan->startTextInput(this, static_cast<std::int32_t>(displayText.size()), displayText.data(),
                                nullptr);
    return true;
}

// --- drawing --------------------------------------------------------------------------------

AM_Colour* AM_View_ModAssigner::lineColour(bool second) const
{
    // Picks the colour for a two-pass line: the wide first pass or, with second, the narrow core.
    // Skin colours come before the shared beam colour, which comes before orange or white. The
    // result can be null, and callers then keep the colour already set in the context.
    AM_Colour* mod = getColour(kColourMod);
    AM_Colour* beam = viewMan ? viewMan->findColour("ModMatrixBeamOver") : nullptr;
    if (second)
    {
        if (AM_Colour* c = getColour(kColourBeamHighlight)) return c;
        if (mod) return mod;
        if (beam) return beam;
        return viewMan ? viewMan->findColour("white") : nullptr;
    }
    if (mod) return mod;
    if (beam) return beam;
    return viewMan ? viewMan->findColour("orange") : nullptr;
}

void AM_View_ModAssigner::draw(AM_Context& context)
{
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    if (AM_Graphic* g = getGraphic(kGraphicBackground))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(kColourBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Graphic* g = getGraphic(kGraphicForeground))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // The highlight takes precedence over the assigned look, so only one of the two graphics is
    // painted.
    if (highlighted)
    {
        if (AM_Graphic* g = getGraphic(kGraphicHighlight))
            g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    }
    else if (assignmentSignature != 0 || usedDirectly)
    {
        if (AM_Graphic* g = getGraphic(kGraphicAssigned))
            g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    }
    AM_Colour* text = getColour(kColourText);
    // A state whose text colour the skin does not define falls back to the plain text colour, and
    // without that to opaque grey.
    if (highlighted && getColour(kColourTextHilite))
        text = getColour(kColourTextHilite);
    else if (!highlighted && assignmentSignature != 0 && getColour(kColourTextAssigned))
        text = getColour(kColourTextAssigned);
    if (text)
        context.setColour(text);
    else
        context.setColourRGBA32(0x808080FFu);
    if (displayText[0])
    {
        AM_Rect area = bounds;
        area.y += getFontVOffset();
        AM_TextControl::drawAligned(context, displayText.data(), area, getFontAlignment(),
                                    getFontVAlignment(), getFontSize());
    }
    if (hover)
    {
        const float y = bounds.y + bounds.height * 0.5f;
        // At the sides the crosshair sits half the height in from the edge. Bounds 100 wide and 20
        // high starting at x = 0 give 10 for left, 50 for centre and 90 for right.
        const float x = mouseOverAlign == 0   ? bounds.x + bounds.height * 0.5f
                        : mouseOverAlign == 2 ? bounds.x + bounds.width - bounds.height * 0.5f
                                              : bounds.x + bounds.width * 0.5f;
        drawCrosshair(context, {x, y}, true);
    }
    // A half-transparent orange wash over the finished drawing marks an assigner whose source did
    // not resolve.
    if (findModSourceIndex() < 1)
    {
        context.setColourRGBA32(0xFF800080u);
        context.fillRect(bounds);
    }
}

void AM_View_ModAssigner::drawDragLine(AM_Context& context, const vec2& from, const vec2& to)
{
    if (AM_Colour* c = lineColour(false)) context.setColour(c);
    context.drawLine(from, to, 3.0f);
    if (AM_Colour* c = lineColour(true)) context.setColour(c);
    context.drawLine(from, to, 1.0f);
}

void AM_View_ModAssigner::drawCrosshair(AM_Context& context, const vec2& at, bool small)
{
    // w is the line width, e the distance from the centre at which the arms start, and f their
    // length. The large form has arms from 5 to 15 and a circle of radius 10; the small one has
    // arms from 3 to 7 and a circle of radius 5.
    const float w = small ? 1.5f : 3.0f, e = small ? 3.0f : 5.0f, f = small ? 4.0f : 10.0f;
    for (std::int32_t pass = 0; pass < 2; ++pass)
    {
        if (AM_Colour* c = lineColour(pass == 1)) context.setColour(c);
        const float width = pass == 0 ? w : w * 0.5f;
        for (std::int32_t q = 0; q < 4; ++q)
        {
            // Each step of q is a quarter turn, which gives the directions (0, -1), (1, 0), (0, 1)
            // and (-1, 0).
            const float a = static_cast<float>(q) * 1.5707963f;
            const vec2 d{std::sin(a), -std::cos(a)};
            context.drawLine({at.x + d.x * e, at.y + d.y * e}, {at.x + d.x * (e + f), at.y + d.y * (e + f)},
                             width);
        }
        context.strokeCircle(at, f * 0.5f + e, width);
    }
}

AM_Rect AM_View_ModAssigner::getOverlayBounds() const
{
    return overlayRect.width > 0 && overlayRect.height > 0 ? uniteRect(overlayRect, bounds) : bounds;
}

void AM_View_ModAssigner::drawOverlay(AM_Context& context, const AM_Rect&)
{
    // The same overlay serves the drag and the finder, and this flag alone tells them apart.
    if (!finderActive)
    {
        if (dropTarget)
        {
            if (AM_Colour* c = lineColour(false)) context.setColour(c);
            context.strokeRect(growRect(dropTarget->getBounds(), 2.0f), 2.0f);
        }
        drawDragLine(context, dragPoint, centre);
        drawCrosshair(context, dragPoint, false);
        return;
    }
    if (finderMode == kFinderOff) return;
    if (AM_Colour* c = lineColour(false)) context.setColour(c);
    // Computed here because the centre member is set by playMouseDown, and the finder draws on
    // hover, before any press.
    const vec2 c0 = rectCentre(bounds);
    for (const AM_Rect& r : finderRects)
    {
        context.strokeRect({r.x - 1, r.y - 1, r.width + 2, r.height + 2}, 2.0f);
        if (finderMode == kFinderHighlights) continue;
        const vec2 t = rectCentre(r);
        // Where the segment from the assigner to the target's centre meets its outline.
        vec2 edge = t;
        bool horizontalEdge = true;
        // Only the two sides facing the assigner can be crossed first, so one horizontal and one
        // vertical side are enough to test.
        const float ey = c0.y > t.y ? r.y + r.height : r.y;
        const float ex = c0.x > t.x ? r.x + r.width : r.x;
        // The quotient is the fraction of the way from the assigner to the target's centre. From
        // (0, 0) to a target {90, 40, 20, 20} the centre is (100, 50). The top side is reached at
        // 0.8, where x is 80 and so 20 off centre, outside the half width of 10. The left side is
        // then reached at 0.9, giving the edge point (90, 45).
        if (c0.y != t.y && (ey - c0.y) / (t.y - c0.y) >= 0.0f && (ey - c0.y) / (t.y - c0.y) <= 1.0f &&
            std::fabs(c0.x + (t.x - c0.x) * (ey - c0.y) / (t.y - c0.y) - t.x) <= r.width * 0.5f)
            edge = {c0.x + (t.x - c0.x) * (ey - c0.y) / (t.y - c0.y), ey};
        else if (c0.x != t.x && (ex - c0.x) / (t.x - c0.x) >= 0.0f && (ex - c0.x) / (t.x - c0.x) <= 1.0f)
        {
            edge = {ex, c0.y + (t.y - c0.y) * (ex - c0.x) / (t.x - c0.x)};
            horizontalEdge = false;
        }
        else
            AM_STD::logPrintf("R isn't 1");
        if (finderMode == kFinderLasers)
            context.drawLine(c0, edge, 1.0f);
        else
        {
            // A control point pulled from the edge back towards the assigner by half the distance
            // between the centres, at right angles to the side that was hit. In the example above,
            // (90, 45) moves to (40, 45), so the tentacle meets the left side head on.
            vec2 pulled = edge;
            if (horizontalEdge)
                pulled.y += (c0.y > t.y ? 0.5f : -0.5f) * std::fabs(t.y - c0.y);
            else
                pulled.x += (c0.x > t.x ? 0.5f : -0.5f) * std::fabs(t.x - c0.x);
            std::vector<vec2> curve{c0, {(c0.x + t.x) * 0.5f, (c0.y + t.y) * 0.5f}, pulled, edge};
            context.strokePath(curve, 2.0f, false);
        }
    }
    for (const FinderArrow& a : finderArrows)
    {
        const AM_Rect& b = a.box;
        vec2 tri[3];
        // Direction 1 points left, 2 right, 3 up and 4 down. The boxes are square, so half the
        // width also serves as the vertical middle.
        switch (a.direction)
        {
        case 1:
            tri[0] = {b.x + b.width, b.y}, tri[1] = {b.x, b.y + b.width / 2},
            tri[2] = {b.x + b.width, b.y + b.height};
            break;
        case 2:
            tri[0] = {b.x, b.y + b.height}, tri[1] = {b.x + b.width, b.y + b.width / 2}, tri[2] = {b.x, b.y};
            break;
        case 3:
            tri[0] = {b.x + b.width, b.y + b.height}, tri[1] = {b.x + b.width / 2, b.y},
            tri[2] = {b.x, b.y + b.height};
            break;
        default:
            tri[0] = {b.x, b.y}, tri[1] = {b.x + b.width / 2, b.y + b.height}, tri[2] = {b.x + b.width, b.y};
            break;
        }
        context.fillPoints(tri, 3, nullptr);
    }
}

// --- the target finder ----------------------------------------------------------------------

void AM_View_ModAssigner::getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const
{
    // The list receives a pointer to a constant that lives as long as the program, so it may
    // outlast this assigner.
    list.push_back(&kTargetFinderDefinition);
}

bool AM_View_ModAssigner::mouseEnter()
{
    // The preference is read at each entry, so a mode chosen on another assigner applies here too.
    // A missing or unknown text leaves the current mode unchanged.
    if (viewMan)
        if (std::optional<std::string> mode = viewMan->getPreference(
                kTargetFinderDefinition.section, kTargetFinderDefinition.name, kTargetFinderDefinition.id))
            for (std::int32_t i = 0; i < 4; ++i)
                if (*mode == kFinderModeNames[i]) finderMode = i;
    finderActive = computeTargetFinder();
    if (finderActive && viewMan)
    {
        viewMan->addOverlay(this, true, 0);
        computeOverlayBounds(true);
        redrawOverlay();
    }
    hover = true;
    invalidate();
    return true;
}

// Undoes what mouseEnter set up. After a press the finder is already off and hover is false, so
// nothing is left to do and the drag overlay stays.
void AM_View_ModAssigner::mouseLeave()
{
    if (finderActive)
    {
        clearFinder();
        redrawOverlay();
        if (viewMan) viewMan->removeOverlay(this);
        invalidate();
    }
    if (hover)
    {
        hover = false;
        invalidate();
    }
}

// Collects the controls this source reaches, one entry per parameter, and turns them into frames
// and arrows. Matrix targets are recognised through clients, so they are as current as the last
// setHighlight call. Returns true if there is anything to frame, or if a target is merely covered.
bool AM_View_ModAssigner::computeTargetFinder()
{
    clearFinder();
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!vi || !root) return false;
    const std::int32_t s = findModSourceIndex();
    // visibility is 0 when the control is hit at its centre, 1 when it is invisible, and 2 when it
    // counts as visible but is covered or scrolled away. direction is 0 or the way to it: 1 left,
    // 2 right, 3 up, 4 down. clip is the parent it lies outside of.
    struct Entry
    {
        std::int32_t parameter;
        std::int32_t port;
        AM_ViewControl* control;
        AM_Rect rect, clip;
        std::int32_t kind, visibility, direction;
    };
    std::vector<Entry> entries;
    const std::vector<AM_Name32>& names = vi->getModulatorList();
    auto add = [&](AM_ViewControl* c, const AM_ParamInfo& p, std::int32_t port, std::int32_t kind)
    {
        Entry e{p.ParamID, port, c, c->getBounds(), {}, kind, 1, 0};
        if (c->isVisible(true))
        {
            // Being flagged visible is not enough, so a hit test at the centre shows whether
            // another control lies on top or the place is cut off.
            e.visibility = root->getControlInPoint(rectCentre(e.rect), false, nullptr) == c ? 0 : 2;
            for (AM_ViewControl* a = c->parentControl(); a; a = a->parentControl())
            {
                if (!a->isVisible(true)) break;
                if (!rectsOverlap(a->getBounds(), e.rect))
                {
                    const vec2 ac = rectCentre(a->getBounds()), cc = rectCentre(e.rect);
                    const float dx = cc.x - ac.x, dy = cc.y - ac.y;
                    // The larger offset decides the direction. With the parent's centre at (100,
                    // 100) and the control's at (120, 300), dx is 20 and dy is 200, which gives 4,
                    // down.
                    e.direction = std::fabs(dx) > std::fabs(dy) ? (dx > 0 ? 2 : 1) : (dy > 0 ? 4 : 3);
                    e.clip = a->getBounds();
                    break;
                }
            }
            // A matrix module's own selector is shown only if it can be reached directly; pointing
            // to a covered one is left out.
            if (e.visibility == 2 && kind == 3) return;
        }
        else if (kind == 3)
            return;
        for (Entry& old : entries)
        {
            if (old.parameter != e.parameter) continue;
            // An invisible control must not displace one that is shown or merely covered.
            if (old.visibility != 1 && e.visibility == 1) return;
            const AM_Rect oldBounds = old.control->getBounds();
            bool took = false;
            // A visible control replaces an invisible one. Otherwise the lower port number wins,
            // and at equal ports the larger control.
            if (old.visibility == 1 && e.visibility != 1)
                took = true;
            else if (e.port < old.port || (e.port <= old.port &&
                                           e.rect.width * e.rect.height > oldBounds.width * oldBounds.height))
                took = true;
            const vec2 a = rectCentre(oldBounds), b = rectCentre(e.rect);
            // Two controls are close if their centres line up within 10 units on one axis and the
            // gap between them on the other is below 10. Two controls 40 wide in one row, with
            // centres 48 apart, qualify because 48 is less than 40 + 10. They then share one
            // frame.
            const bool close = (std::fabs(a.x - b.x) < 10 &&
                                std::fabs(a.y - b.y) < (oldBounds.height + e.rect.height) * 0.5f + 10) ||
                               (std::fabs(a.y - b.y) < 10 &&
                                std::fabs(a.x - b.x) < (oldBounds.width + e.rect.width) * 0.5f + 10);
            if (took)
            {
                const AM_Rect merged = uniteRect(old.rect, e.rect);
                old.control = e.control, old.port = e.port, old.kind = e.kind, old.visibility = e.visibility;
                old.direction = e.direction, old.clip = e.clip;
                old.rect = close ? merged : e.rect;
            }
            else if (close)
                old.rect = uniteRect(old.rect, e.rect);
            return;
        }
        entries.push_back(e);
    };
    // The first port with a selector set to this source settles the matter and ends the search.
    // Only if none is found can the control still count as a matrix target.
    auto examine = [&](AM_ViewControl* c)
    {
        const AM_ParamInfo* target = nullptr;
        for (std::int32_t port = 0; port < c->getNumPorts(); ++port)
        {
            const AM_ParamInfo* p = c->getParamInfo(port);
            if (!p) continue;
            if (!target && (p->flags & kParam_ModTarget)) target = p;
            const std::uint32_t k = p->kindLow();
            if (!((k == kParamKind_Int || k == kParamKind_ParamRef) && (p->flags & kParam_ModSourceSelector)))
                continue;
            const AM_ModuleTableEntry* m = moduleOfParameter(*vi, *p);
            // Selectors of modules that are not in use are skipped, so the finder does not lead to
            // controls without effect.
            if (!vi->isModuleActive(m)) continue;
            std::int32_t v = static_cast<std::int32_t>(vi->getParameterValue(p->ParamID, false));
            std::int32_t kind = 0;
            if (p->flags & kParam_SourceGroupAbove1)
                kind = 4;
            else if (p->flags & kParam_SourceGroupBit1) // inside the groups above: never true on its own
                kind = 5;
            else if (!(p->flags & (kParam_SelectorDefault | kParam_Internal | kParam_Hidden)) && p->minValue <= 0.0f)
                kind = 1;
            else if (p->flags & kParam_VcaSourceSelector)
            {
                AM_View_Interface::ValueString text;
                vi->getParameterDisplay(text, p->ParamID, 0);
                // For this kind the source is identified by the displayed text, not by the
                // parameter's value. The -1 stays if no name matches, and entry 0 of the list is
                // left out of the comparison.
                v = -1;
                for (std::size_t i = 1; i < names.size(); ++i)
                    if (std::strcmp(names[i].c_str(), text.value) == 0) v = static_cast<std::int32_t>(i);
                if (v < 1)
                {
                    AM_STD::logPrintf("ALERT! VCA %s does not match any ModSource String", text.value);
                    continue;
                }
                kind = 6;
            }
            else if (m && (isMatrixModuleName(m->shortName) || isMatrixModuleName(m->longName)))
                kind = 3;
            else
                continue;
            if (v == s)
            {
                add(c, *p, port, kind);
                return;
            }
        }
        // The port -1 is lower than any real one, so in add a matrix target takes precedence over
        // another control of the same parameter with the same visibility.
        if (target && std::find(clients.begin(), clients.end(), c) != clients.end()) add(c, *target, -1, 2);
    };
    forEachOfType<AM_ViewControl>(root, examine);
    std::int32_t hidden = 0;
    for (const Entry& e : entries)
    {
        if (e.visibility == 0)
            finderRects.push_back(e.rect);
        else if (e.visibility == 2)
        {
            ++hidden;
            if (e.direction)
            {
                // Arrows sit in the corners of the clipping parent. For a clip of {0, 0, 200,
                // 100}, down and right give (184, 84), left gives (0, 84) and up gives (184, 0).
                const float x = e.direction == 1 ? e.clip.x : e.clip.x + e.clip.width - 16;
                const float y = e.direction == 3 ? e.clip.y : e.clip.y + e.clip.height - 16;
                finderArrows.push_back({e.direction, {x, y, 16, 16}});
            }
        }
    }
    // Covered targets count even when no arrow was made for them, so the finder can be active
    // without anything to frame.
    return !finderRects.empty() || hidden > 0;
}

// --- the context menu -----------------------------------------------------------------------

void AM_View_ModAssigner::setRecorded(const char* title, const AM_ParamInfo* parameter, float value)
{
    // Neither viewMan nor parameter is checked, so callers must have made sure of both. Callers
    // also call commitUndo themselves, once after the last of a group of writes.
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, title, parameter, nullptr));
    viewMan->getViewInterface()->view_setParameter(parameter->ParamID, &value);
}

namespace
{
struct AssignerMatrixEntry
{
    AM_ModMatrixAssignment slot;
    std::int32_t position = 0; // the module's position in the model
};

// Adds to each assigned slot the position of its module, found by comparing module pointers, since
// the removal keys are made of position and slot. The positions hold only as long as the order of
// the modules does not change.
std::vector<AssignerMatrixEntry> matrixModulationsOf(AM_ModMatrixModel& model, std::int32_t source)
{
    std::vector<AssignerMatrixEntry> list;
    const std::vector<AM_ModMatrixModule> modules = model.getModules();
    for (const AM_ModMatrixAssignment& a : model.findSlotsOfSource(source))
        for (std::size_t i = 0; i < modules.size(); ++i)
            if (modules[i].module == a.module.module) list.push_back({a, static_cast<std::int32_t>(i)});
    return list;
}
} // namespace

void AM_View_ModAssigner::buildContextMenu(AM_Menu::Menu& menu)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t s = findModSourceIndex();
    AM_ModMatrixModel& model = vi->getModMatrixModel();
    // Filled first and attached only if it received an entry, so a source without targets gets no
    // empty submenu.
    AM_Menu::Menu remove(viewMan, "Remove Modulation");
    std::int32_t count = 0, inactive = 0;
    for (const AssignerMatrixEntry& e : matrixModulationsOf(model, s))
    {
        const AM_ModMatrixAssignment& a = e.slot;
        // Slots are shown counting from 1: slot 0 of a module named "MM3" appears as "(MM3:1)". A
        // missing module or parameter leaves its part of the label empty.
        std::string label = std::string(a.targetModule ? a.targetModule->longName : "") + " " +
                            (a.targetParameter ? a.targetParameter->longName : "") + " (" +
                            (a.module.module ? a.module.module->shortName : "") + ":" +
                            std::to_string(a.slot + 1) + ")";
        ++count;
        if (!vi->isModuleActive(a.targetModule))
        {
            label += " *inactive*";
            ++inactive;
        }
        const AM_ModMatrixSlotKey key{e.position, a.slot};
        const AM_ParamInfo* dest =
            a.module.getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest), a.slot);
        // The action runs when it is chosen, after the locals here are gone. It therefore captures
        // the key and the parameter by value and fetches the model again.
        remove.addAction(label, true,
                         [this, key, dest]
                         {
                             viewMan->addUndo(new ModMatrix_Complete_Undo(viewMan));
                             viewMan->getViewInterface()->getModMatrixModel().removeSlot(key);
                             viewMan->commitUndo();
                             notifyDestControls(dest);
                         });
    }
    bool separated = false;
    forEachSourceSelector(*vi,
                          [&](const AM_ParamInfo& p, std::int32_t value)
                          {
                              if (!isDirectModulation(*vi, p, value, s)) return;
                              // The separator goes between the matrix entries and the direct ones,
                              // so it needs at least one matrix entry. The flag set next keeps the
                              // growing count from adding another before each further direct
                              // entry.
                              if (!separated && count > 0) remove.addSeparator();
                              separated = true;
                              const AM_ModuleTableEntry* m = moduleOfParameter(*vi, p);
                              ++count;
                              const AM_ParamInfo* parameter = &p;
                              std::string label =
                                  std::string(m ? m->longName : "") + " " + p.longName + " (direct)";
                              if (!vi->isModuleActive(m))
                              {
                                  label += " *inactive*";
                                  ++inactive;
                              }
                              remove.addAction(label, false,
                                               [this, parameter]
                                               {
                                                   setRecorded("Remove Modulation", parameter, 0.0f);
                                                   viewMan->commitUndo();
                                                   notifyDestControls(parameter);
                                               });
                          });
    // Removing, reassigning and swapping are offered only if the source has a target; the finder
    // submenu below appears in either case.
    if (count > 0)
    {
        menu.addSubMenu(std::move(remove));
        menu.addSeparator();
        std::string all = localize("Remove All ({Count} Targets)");
        // The number is put in after translation, so a translated text may have the placeholder
        // anywhere or lack it. 7 is the length of "{Count}".
        if (const std::size_t at = all.find("{Count}"); at != std::string::npos)
            all.replace(at, 7, std::to_string(count));
        menu.addAction(all, true, [this] { removeAllModulation(); });
        if (inactive > 0)
        {
            std::string text = localize("Remove Inactive ({Count} Targets)");
            if (const std::size_t at = text.find("{Count}"); at != std::string::npos)
                text.replace(at, 7, std::to_string(inactive));
            menu.addAction(text, false, [this] { removeInactiveModulation(); });
        }
        menu.addSeparator();
        AM_Menu::Menu reassign(viewMan, "Reassign All Targets");
        AM_Menu::Menu swap(viewMan, "Swap All Targets");
        // Adds one source to both submenus. The current source and 0 are left out, and -1 stands
        // for a separator.
        auto offer = [&](std::int32_t j, const std::string& name)
        {
            if (j == s || j == 0) return;
            if (j == -1)
            {
                reassign.addSeparator();
                swap.addSeparator();
                return;
            }
            reassign.addAction(name, true, [this, j] { reassignModulation(j); });
            swap.addAction(name, true, [this, j] { swapModulation(j); });
        };
        // A named list, if there is one, sets the order and grouping of the sources. Otherwise the
        // interface's list is offered as it is, starting after entry 0.
        if (const AM_NamedValueList* table = viewMan->getStringFromName("ModulationMenu"))
            for (const AM_NamedValueEntry& e : table->entries)
                offer(e.index, e.name);
        else
        {
            const std::vector<AM_Name32>& names = vi->getModulatorList();
            for (std::size_t i = 1; i < names.size(); ++i)
                offer(static_cast<std::int32_t>(i), names[i].c_str());
        }
        menu.addSubMenu(std::move(reassign));
        menu.addSubMenu(std::move(swap));
        menu.addSeparator();
    }
    AM_Menu::Menu finder(viewMan, "Target Finder");
    for (std::int32_t i = 0; i < 4; ++i)
    {
        AM_Menu::Action* action = finder.addAction(
            kFinderModeNames[i], false,
            [this, i]
            {
                finderMode = i;
                viewMan->setPreference(kTargetFinderDefinition.section, kTargetFinderDefinition.name,
                                       kFinderModeNames[i], kTargetFinderDefinition.id,
                                       kTargetFinderDefinition.kind, true);
            });
        action->setChecked(i == finderMode);
    }
    menu.addSubMenu(std::move(finder));
}

void AM_View_ModAssigner::removeAllModulation()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t s = findModSourceIndex();
    AM_ModMatrixModel& model = vi->getModMatrixModel();
    // The keys are gathered first and handed over in one call, so their positions all refer to the
    // same state of the model.
    std::vector<AM_ModMatrixSlotKey> keys;
    for (const AssignerMatrixEntry& e : matrixModulationsOf(model, s))
        keys.push_back({e.position, e.slot.slot});
    if (!keys.empty())
    {
        viewMan->addUndo(new ModMatrix_Complete_Undo(viewMan));
        model.removeSlots(keys);
    }
    // Collected before writing, because the walk reads the very values that setRecorded changes.
    std::vector<const AM_ParamInfo*> direct;
    forEachSourceSelector(*vi,
                          [&](const AM_ParamInfo& p, std::int32_t value)
                          {
                              if (isDirectModulation(*vi, p, value, s)) direct.push_back(&p);
                          });
    for (const AM_ParamInfo* p : direct)
        setRecorded("Remove All Modulation", p, 0.0f);
    viewMan->commitUndo();
}

void AM_View_ModAssigner::removeInactiveModulation()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t s = findModSourceIndex();
    AM_ModMatrixModel& model = vi->getModMatrixModel();
    std::vector<AM_ModMatrixSlotKey> keys;
    // The same procedure as removeAllModulation, limited to targets whose module is not active.
    for (const AssignerMatrixEntry& e : matrixModulationsOf(model, s))
        if (!vi->isModuleActive(e.slot.targetModule)) keys.push_back({e.position, e.slot.slot});
    if (!keys.empty())
    {
        viewMan->addUndo(new ModMatrix_Complete_Undo(viewMan));
        model.removeSlots(keys);
    }
    std::vector<const AM_ParamInfo*> direct;
    forEachSourceSelector(*vi,
                          [&](const AM_ParamInfo& p, std::int32_t value)
                          {
                              if (isDirectModulation(*vi, p, value, s) &&
                                  !vi->isModuleActive(moduleOfParameter(*vi, p)))
                                  direct.push_back(&p);
                          });
    for (const AM_ParamInfo* p : direct)
        setRecorded("Remove Inactive Modulation", p, 0.0f);
    viewMan->commitUndo();
}

void AM_View_ModAssigner::reassignModulation(std::int32_t j)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t s = findModSourceIndex();
    std::vector<const AM_ParamInfo*> list;
    forEachSourceSelector(*vi,
                          [&](const AM_ParamInfo& p, std::int32_t value)
                          {
                              // Unlike the remove methods, this does not filter out selectors in
                              // matrix modules. Moving such a selector to source j takes the
                              // module's destinations along. A selector that has the source as its
                              // default is left alone.
                              if (value == s && static_cast<std::int32_t>(p.defaultValue) != s)
                                  list.push_back(&p);
                          });
    for (const AM_ParamInfo* p : list)
        setRecorded("Reassign Modulation", p, static_cast<float>(j));
    viewMan->commitUndo();
}

void AM_View_ModAssigner::swapModulation(std::int32_t j)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t s = findModSourceIndex();
    // Both lists are complete before the first write. Otherwise a selector just moved from s to j
    // would be found among those at j and moved back. With s = 2 and j = 5, selectors at 2, 5 and
    // 2 end up at 5, 2 and 5.
    std::vector<const AM_ParamInfo*> a, b;
    forEachSourceSelector(*vi,
                          [&](const AM_ParamInfo& p, std::int32_t value)
                          {
                              // A selector whose default is s stays out of both lists, so it is
                              // not changed even if it currently stands at j.
                              if (static_cast<std::int32_t>(p.defaultValue) == s) return;
                              if (value == s)
                                  a.push_back(&p);
                              else if (value == j)
                                  b.push_back(&p);
                          });
    for (const AM_ParamInfo* p : a)
        setRecorded("Swap Modulation", p, static_cast<float>(j));
    for (const AM_ParamInfo* p : b)
        setRecorded("Swap Modulation", p, static_cast<float>(s));
    viewMan->commitUndo();
}
