/*
 * Forwards pointer, wheel and key events from one control to two linked ones, after deciding per
 * gesture which of them takes part and where the pointer should seem to be for it. A press, wheel
 * turn or double click first runs testModulationSpots and placeGesture; the skip flags and offsets
 * these leave behind steer the drags and the release that follow, so a drag depends on the press
 * before it. The edit menu, the property loader and setLinkedControls fill the two pointers, and a
 * deletion message clears them.
 */
#include "AM_View/Controls/values/AM_View_ControlLink.h"

#include <cstring>
#include <limits>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/modulation/AM_View_ModClient.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kLinkDummyKinds[] = {kParamKind_Float};
const AM_ViewPortDefinition kLinkPorts[] = {{0, "dummyParam", 1, kLinkDummyKinds}};
const AM_Name32 kLinkGraphics[] = {AM_Name32("ControlLinkBackground"), AM_Name32("ControlLinkActiveState")};

// Left and top edges count as inside, right and bottom do not, so two controls that touch never
// both claim a point. With x = 10 and width = 28, 10 is inside and 38 is outside.
bool linkInside(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// A null control or one that is no modulation client fails the cast and answers false, so callers
// need no type test of their own. The point is the real pointer position, without a gesture
// offset.
bool linkOnSpot(AM_ViewControl* control, const vec2& point)
{
    auto* client = dynamic_cast<AM_View_ModClient*>(control);
    return client && linkInside(control->getBounds(), point) && client->hitMatrixSpot(point) &&
           client->isModulatable();
}

// The parameter on a knob's or a slider's first port, the ones the link's learn menu offers.
AM_ParamInfo* linkLearnParameter(AM_ViewControl* control)
{
    // The casts yield null for a null control too, so an empty link slot ends here and
    // addMidiLearnItems can pass both slots unchecked.
    if (!dynamic_cast<AM_View_Knob*>(control) && !dynamic_cast<AM_View_Slider*>(control)) return nullptr;
    const std::vector<AM_ParamInfo*> parameters = control->collectMenuParameters();
    return parameters.empty() ? nullptr : parameters.front();
}

// The shift that carries the point to the control's centre, or zero when the point already lies on
// the control or there is none. For a control at x = 100, 40 wide, and a press at x = 20 the shift
// is 120 - 20 = 100, so a drag to 25 reaches it as 125.
vec2 linkOffset(AM_ViewControl* control, const vec2& point)
{
    if (!control || linkInside(control->getBounds(), point)) return {0, 0};
    const AM_Rect& b = control->getBounds();
    return {b.x + b.width * 0.5f - point.x, b.y + b.height * 0.5f - point.y};
}

vec2 linkMoved(const vec2& point, const vec2& offset)
{
    return {point.x + offset.x, point.y + offset.y};
}

// A port without a parameter holds a negative index. The Enter copy needs this test on both
// controls before it reads or writes port 0.
bool linkHasFirstParameter(AM_ViewControl* control)
{
    const AM_ParameterPort* p = control ? control->getPort(0) : nullptr;
    return p && p->parameter >= 0;
}
} // namespace

AM_View_ControlLink::AM_View_ControlLink(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, 1, kLinkPorts, 0, nullptr, 0, nullptr, 2, kLinkGraphics, true);
    setDefaultName(getObjectId());
}

// Compares addresses without using the sender as a control. The two tests are independent because
// one control may sit in both slots, and the base class still gets the message afterwards.
std::int32_t AM_View_ControlLink::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                 std::int32_t argument, void* data)
{
    // A linked control deleted in edit mode: the link keeps driving the other one.
    if (message == kMsg_ControlDeleted && sender)
    {
        if (sender == linkedControl1) linkedControl1 = nullptr;
        if (sender == linkedControl2) linkedControl2 = nullptr;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// The assignment is crossed: a hit on control 1's spot skips control 2, and the reverse. Both
// flags are rewritten here, which also clears the refusals that an earlier press stored in them.
void AM_View_ControlLink::testModulationSpots(const vec2& point)
{
    skipControl2 = linkedControl1 && linkOnSpot(linkedControl1, point);
    skipControl1 = linkedControl2 && linkOnSpot(linkedControl2, point);
}

// The offsets must stay fixed for the whole gesture. Worked out anew during a drag, they would
// jump to zero as soon as the pointer crossed into the control.
void AM_View_ControlLink::placeGesture(const vec2& point)
{
    offset1 = linkOffset(linkedControl1, point);
    offset2 = linkOffset(linkedControl2, point);
}

bool AM_View_ControlLink::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    pressActive = true;
    activeCountdown = kActiveTicks;
    pressPoint = lastPoint = point;
    // Alt reverses the setting: with the switch off, Alt turns mirroring on; with the switch on,
    // Alt turns it off. The result is kept for the whole gesture, so letting go of Alt in mid-drag
    // changes nothing.
    invertControl1 = ((modifiers & kAlt) != 0) == !switchProportionalCtrl;
    if (modifiers & kRightButton)
    {
        pressActive = false;
        // Set while the forwarded press or the menu runs, so that a drag arriving in that time is
        // ignored by playMouseDrag.
        rightClickActive = true;
        if (forwardRightClick)
        {
            // A forwarded right click goes to one control at most, the one under the real pointer,
            // with control 1 first where they overlap. No offset is applied, so a click beside
            // both reaches neither.
            if (linkedControl1 && linkInside(linkedControl1->getBounds(), point))
                linkedControl1->mouseDown(point, modifiers);
            else if (linkedControl2 && linkInside(linkedControl2->getBounds(), point))
                linkedControl2->mouseDown(point, modifiers);
            invalidate();
        }
        else if ((linkedControl1 || linkedControl2) && viewMan)
        {
            viewMan->beginPopupMenu(this, point, 0);
            addMidiLearnItems(0);
            viewMan->runMenu(0);
        }
        else
            invalidate();
        pressActive = rightClickActive = false;
        // False because a right click starts no drag. The active graphic still shows until the
        // countdown set above runs out.
        return false;
    }
    rightClickActive = false;
    testModulationSpots(point);
    placeGesture(point);
    // Both presses are made and stored before either result is looked at, so an accepting control
    // 1 does not keep the press from control 2.
    const bool took1 = drives1() && linkedControl1->mouseDown(linkMoved(point, offset1), modifiers);
    const bool took2 = drives2() && linkedControl2->mouseDown(linkMoved(point, offset2), modifiers);
    // A control that refused the press has nothing to drag from: the rest of the gesture
    // would move it from wherever its last drag began.
    skipControl1 = !took1;
    skipControl2 = !took2;
    // The link carries the gesture to both, so the pointer stays where it is: a knob's
    // endless drag, which hides the pointer and sums its movements, would hand the link
    // positions its other control cannot follow.
    if (viewMan && (took1 || took2)) viewMan->applyHideMouseOnDrag(AM_DragResult::KeepPointer, this);
    invalidate();
    if (!took1 && !took2) pressActive = rightClickActive = false;
    return took1 || took2;
}

AM_DragResult AM_View_ControlLink::playMouseDrag(const vec2& point)
{
    if (rightClickActive) return AM_DragResult::KeepPointer;
    // Each movement restarts the countdown, so the active graphic outlasts the last movement by
    // the full number of ticks.
    activeCountdown = kActiveTicks;
    lastPoint = point;
    if (drives1())
    {
        // Reflects the pointer about the press point: pressed at y = 50 and dragged to y = 40,
        // control 1 sees y = 60. The reflection uses unshifted positions and the offset is added
        // afterwards, which keeps the motion centred for a control that lies elsewhere.
        const vec2 mirrored{pressPoint.x - (point.x - pressPoint.x), pressPoint.y - (point.y - pressPoint.y)};
        linkedControl1->mouseDrag(linkMoved(invertControl1 ? mirrored : point, offset1));
    }
    if (drives2()) linkedControl2->mouseDrag(linkMoved(point, offset2));
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_View_ControlLink::playMouseUp(const vec2& point)
{
    // The release ends the gesture where the last movement left it: a hidden pointer is put
    // back at the press when it shows again, and that place, taken as one more movement,
    // would carry both controls back to where they started.
    const vec2 end = pressActive ? lastPoint : point;
    // The closing movement must come before the flags are cleared, since playMouseDrag tests
    // rightClickActive. It also goes through the mirroring, so control 1 ends where its last drag
    // put it.
    playMouseDrag(end);
    pressActive = rightClickActive = false;
    if (drives1()) linkedControl1->mouseUp(linkMoved(end, offset1));
    if (drives2()) linkedControl2->mouseUp(linkMoved(end, offset2));
    invalidate();
}

// Counts as a gesture of its own: flags and offsets are worked out afresh, because those of the
// preceding press may have been changed by a refusal.
void AM_View_ControlLink::playDoubleClick(const vec2& point, std::uint32_t modifiers)
{
    testModulationSpots(point);
    placeGesture(point);
    if (drives1()) linkedControl1->doubleClick(linkMoved(point, offset1), modifiers);
    if (drives2()) linkedControl2->doubleClick(linkMoved(point, offset2), modifiers);
    invalidate();
}

void AM_View_ControlLink::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers,
                                     const vec2& point, bool extra)
{
    // A wheel turn has no release, so pressActive stays out of it and timerTick alone puts the
    // active graphic out again.
    activeCountdown = kActiveTicks;
    testModulationSpots(point);
    placeGesture(point);
    if (drives1())
    {
        const vec2 at = linkMoved(point, offset1);
        // Turning the wheel has no press point to mirror about, so the opposite direction is made
        // by negating both deltas. Here the setting alone decides.
        if (switchProportionalCtrl)
            linkedControl1->mouseWheel(-dx, -dy, modifiers, at, extra);
        else
            linkedControl1->mouseWheel(dx, dy, modifiers, at, extra);
    }
    if (drives2()) linkedControl2->mouseWheel(dx, dy, modifiers, linkMoved(point, offset2), extra);
    invalidate();
}

// Hover goes to both controls whatever the skip flags say, and their answers are dropped: the link
// accepts the pointer in any case.
bool AM_View_ControlLink::mouseEnter(const vec2& point, const vec2& delta)
{
    if (linkedControl1) linkedControl1->mouseEnter(point, delta);
    if (linkedControl2) linkedControl2->mouseEnter(point, delta);
    return true;
}

void AM_View_ControlLink::mouseExited(const vec2& point, const vec2& delta)
{
    if (linkedControl1) linkedControl1->mouseExited(point, delta);
    if (linkedControl2) linkedControl2->mouseExited(point, delta);
}

bool AM_View_ControlLink::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    // Control 1 sees a key first. If it refuses, the key is offered to control 2 and then to the
    // base class; if it accepts, the code below decides whether control 2 hears of it at all.
    if (linkedControl1 && linkedControl1->handleKeyEvent(code, modifiers))
    {
        // Digits and the rest of a typed number belong to control 1 alone until Enter.
        const char* typed = getValueEntryText();
        // A minus counts as part of a number only once some text has been typed. With an empty
        // entry it goes on to control 2 like any other key.
        if (code == '.' || code == ';' || (code >= '0' && code <= '9') || (code == '-' && typed && typed[0]))
            return true;
        if (code == AM_KeyCode::Return && linkHasFirstParameter(linkedControl1) &&
            linkHasFirstParameter(linkedControl2))
        {
            AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
            if (vi)
            {
                // Read after control 1 has handled Enter, so this is the value just confirmed and
                // not the one before the entry.
                float value = vi->getParameterValue(linkedControl1->getPort(0)->parameter, false);
                const AM_ParamInfo* target = linkedControl2->getParamInfo(0);
                AM_STD::logPrintf("setting %s to %f", target ? target->shortName : "", value);
                linkedControl2->setAndSendParameterValue(0, &value);
            }
            // Control 2 does not get the Enter key itself, as it received the value directly.
            // Without an interface nothing is copied, yet the key still counts as used.
            return true;
        }
        if (linkedControl2) linkedControl2->handleKeyEvent(code, modifiers);
        return true;
    }
    if (linkedControl2 && linkedControl2->handleKeyEvent(code, modifiers)) return true;
    return AM_ViewControl::handleKeyEvent(code, modifiers);
}

void AM_View_ControlLink::timerTick()
{
    // At rest the counter stays at 0 and costs no repaint. From 3 it runs 2, 1, 0, and the third
    // tick alone asks for the redraw that removes the active graphic.
    if (activeCountdown < 1) return;
    if (--activeCountdown == 0) invalidate();
}

void AM_View_ControlLink::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(kGraphicBackground))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Painted second so that it lies over the background. A skin may leave out either graphic; the
    // missing one is skipped.
    if (isActiveShown())
        if (AM_Graphic* g = getGraphic(kGraphicActive))
            g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
}

// Fills the caller's array from its start and returns the count, so the array needs room for the
// three records. They carry the addresses of this object's fields and must not outlive it.
std::int32_t AM_View_ControlLink::describeProperties(AM_View_Property* r)
{
    std::int32_t n = 0;
    r[n++] = yesNoProperty("isMidiLearnable", &midiLearnable, true);
    r[n++] = yesNoProperty("switchProportionalCtrl", &switchProportionalCtrl, false);
    r[n++] = yesNoProperty("forwardRightClick", &forwardRightClick, false);
    return n;
}

// Links are stored by control name, which setProperty looks up again on loading; renaming a
// control later leaves an old text pointing at nothing. The learn setting is written when it
// differs from its default.
void AM_View_ControlLink::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    if (linkedControl1)
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl1' id='1' value='%s'", getName(),
                     linkedControl1->getName());
    if (linkedControl2)
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl2' id='1' value='%s'", getName(),
                     linkedControl2->getName());
    if (!midiLearnable)
        std::fprintf(file, "\nPROPERTY control='%s' name='isMidiLearnable' id='1' value='no'", getName());
}

void AM_View_ControlLink::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (name && value)
    {
        const bool first = std::strcmp(name, "linkedControl1") == 0;
        if (first || std::strcmp(name, "linkedControl2") == 0)
        {
            AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
            // The named control must already be in the tree when the property is read. The cast
            // passes a null through, so a missing root and an unknown name both end in the log
            // line, and the slot keeps what it held.
            auto* found = dynamic_cast<AM_ViewControl*>(root ? findGuiObjectByName(root, value) : nullptr);
            if (!found)
                AM_STD::logPrintf("WOOOPS... %s wants %s %s, but it doesn't exist...", getName(), name,
                                  value);
            else
                (first ? linkedControl1 : linkedControl2) = found;
        }
        if (std::strcmp(name, "isMidiLearnable") == 0 && std::strcmp(value, "no") == 0) midiLearnable = false;
    }
    // The base class is given every property, including those handled above.
    AM_ViewControl::setProperty(name, id, value);
}

void AM_View_ControlLink::drawMidiLearnState(AM_Context& context)
{
    if (!midiLearnable) return;
    if (linkedControl1)
        linkedControl1->drawMidiLearnState(context);
    else if (linkedControl2)
        linkedControl2->drawMidiLearnState(context);
    else
        AM_ViewControl::drawMidiLearnState(context);
}

void AM_View_ControlLink::collectLearnableParameters(std::vector<const AM_ParamInfo*>& list)
{
    if (linkedControl1) linkedControl1->collectLearnableParameters(list);
    if (linkedControl2) linkedControl2->collectLearnableParameters(list);
}

void AM_View_ControlLink::addMidiLearnItems(std::int32_t parent)
{
    if (!viewMan) return;
    AM_ParamInfo* parameters[2] = {};
    std::int32_t count = 0;
    for (AM_ViewControl* control : {linkedControl1, linkedControl2})
        if (AM_ParamInfo* p = linkLearnParameter(control)) parameters[count++] = p;
    // Sorts the two by long name in byte order, so upper case comes before lower case. Equal names
    // keep control 1 first.
    if (count == 2 && std::strcmp(parameters[1]->longName, parameters[0]->longName) < 0)
        std::swap(parameters[0], parameters[1]);
    addMidiLearnMenuItems(parent, *viewMan, parameters, count);
}

bool AM_View_ControlLink::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // Called with false so that the base adds its entries to the menu already begun and does not
    // run one itself.
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // The knobs answer the listing message with an entry of command 16 under the sub-menu
    // they are given, its number in the high half, the control as payload.
    menuLinked1 = vm.addSubMenu(0, "Linked Control 1", nullptr, false);
    // The sub-menu numbers are kept in members because executeMenuCommand needs them later to tell
    // which slot a chosen knob is meant for.
    notifyAllControls(kMsg_ListKnobs, menuLinked1, linkedControl1);
    menuLinked2 = vm.addSubMenu(0, "Linked Control 2", nullptr, false);
    notifyAllControls(kMsg_ListKnobs, menuLinked2, linkedControl2);
    return topLevel ? vm.runMenu(0) : true;
}

bool AM_View_ControlLink::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                             const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    // Low half is the command, high half its number: 0x00030010 splits into code 16 and command 3.
    // The unsigned type keeps the shift from dragging a sign bit along.
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto code = static_cast<std::int32_t>(word & 0xFFFFu);
    const auto command = static_cast<std::int32_t>(word >> 16);
    if (kind == 0 && code == kCmdLock)
    {
        // The lock acts on the knobs' parameters, not on the link's own port.
        const bool lock = (entry.flags & AM_Menu::Action::kChecked) == 0;
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        for (AM_ViewControl* control : {linkedControl1, linkedControl2})
        {
            // An empty slot fails the cast as well, so null links and controls that are not knobs
            // are passed over.
            if (!dynamic_cast<AM_View_Knob*>(control) || !vi) continue;
            const std::vector<AM_ParamInfo*> parameters = control->collectMenuParameters();
            if (!parameters.empty() && parameters.front()) vi->lockParameter(parameters.front(), lock);
            control->invalidate();
        }
        invalidate();
        return true;
    }
    // The sub-menu numbers are 0 until the edit menu has been built once; the test for 0 keeps an
    // entry without a number from matching them.
    if (kind == kEditMenuKind && code == 16 && command != 0 &&
        (command == menuLinked1 || command == menuLinked2))
    {
        // A null payload is accepted and empties the slot.
        auto* chosen = static_cast<AM_ViewControl*>(entry.payload);
        const bool first = command == menuLinked1;
        (first ? linkedControl1 : linkedControl2) = chosen;
        AM_STD::logPrintf(first ? "linked control 1: %s" : "linked control 2: %s",
                          chosen ? chosen->getName() : "");
        invalidate();
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

AM_ViewControl* AM_View_ControlLink::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    AM_ViewControl* hit = AM_ViewControl::getControlInPoint(point, relative, best);
    // Hands back the best hit so far in place of the link, so the search goes on as though the
    // link were not there.
    if (hitTesting && hit == this && !isEditMode()) return best;
    return hit;
}

AM_ViewControl* AM_View_ControlLink::findControlBelow()
{
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root) return nullptr;
    // Set around this one search. Left on, it would make the link miss ordinary pointer hits
    // outside edit mode.
    hitTesting = true;
    AM_ViewControl* below = root->getControlInPoint(
        {bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f}, false, nullptr);
    hitTesting = false;
    return below;
}
