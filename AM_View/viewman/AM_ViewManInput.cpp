// Which control an event of the window reaches: the pointer gesture stays with the control
// that took the press, hover follows the pointer, the wheel keeps its gesture, and the
// view manager interprets undo, the skin editor's keys and key-focus moves itself.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/control/AM_KeyFocusSearch.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_PanelNames.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ContainerListing.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// These values go into input.currentInputEvent while an event is being handled; 0 there means that
// no event is running. Hover, wheel and key handling write and clear the field by hand, the other
// pointer handlers go through EventKind.
constexpr std::int32_t kEventMouseDown = 1;
constexpr std::int32_t kEventMouseUp = 2;
constexpr std::int32_t kEventHoverSame = 3;
constexpr std::int32_t kEventHoverEnter = 4;
constexpr std::int32_t kEventHoverLeave = 5;
constexpr std::int32_t kEventDrag = 6;
constexpr std::int32_t kEventWheel = 7;
constexpr std::int32_t kEventKey = 8;

bool contains(const AM_Rect& r, const vec2& p)
{
    // All four edges count as inside: with x = 10 and width = 20 both 10 and 30 are accepted. An
    // empty rectangle therefore still contains its own corner, and a caller for whom empty means
    // absent has to test the size first.
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height;
}

// The event kind holds for one handler, whichever way it leaves.
struct EventKind
{
    // A reference, because the destructor must write to the input state itself; that state has to
    // outlive the handler.
    std::int32_t& kind;
    EventKind(std::int32_t& k, std::int32_t value) : kind(k) { kind = value; }
    // Goes back to 0 and not to the previous value, so when a handler runs inside another one, the
    // outer one continues with kind 0.
    ~EventKind() { kind = 0; }
    // A copy would bring a second destructor and clear the kind while the handler is still
    // running.
    EventKind(const EventKind&) = delete;
    EventKind& operator=(const EventKind&) = delete;
};

std::int32_t depthOf(const AM_ViewControl* c)
{
    // Counts the ancestors: a root gives 0, its child 1. Null also gives 0, so comparing depths
    // alone can't tell a missing control from a root.
    std::int32_t depth = 0;
    for (const AM_ViewControl* p = c ? c->parentControl() : nullptr; p; p = p->parentControl())
        ++depth;
    return depth;
}

// One flag for the whole process: a drag handler that re-enters refuses.
bool& dragInProgress()
{
    static bool flag = false;
    return flag;
}
} // namespace

vec2 AM_ViewMan::convertPoint(const vec2& point) const
{
    // Brings a window point into the unscaled coordinates of the controls, on whole units. With an
    // inverse scale of 0.5 the point (101, 50) becomes (50.5, 25) and rounds to (51, 25). Convert
    // a point once only: a handler that passes its point on to another handler must pass the raw
    // one, or the scale is applied twice.
    vec2 p = point;
    if (guiScale != 1.0f)
    {
        const float inverse = getInverseGuiScale();
        p.x *= inverse;
        p.y *= inverse;
    }
    return vec2{std::round(p.x), std::round(p.y)};
}

bool AM_ViewMan::inExclusion(const vec2& p) const
{
    // The size test comes first because contains() includes the edges: an unset rectangle of size
    // zero at the origin would otherwise exclude the point (0, 0).
    return exclusionRect.width > 0.0f && exclusionRect.height > 0.0f && contains(exclusionRect, p);
}

void AM_ViewMan::forgetInputControl(const AM_ViewControl* control)
{
    // The input state holds plain pointers and the handlers call through them, so a control has to
    // be dropped here before it goes away. Only addresses are compared; the control itself is not
    // called.
    AM_ViewInputState& s = input;
    if (s.activeControl == control)
    {
        s.activeControl = nullptr;
        // Cleared together with the active control, since a gesture without a control would still
        // block hover and key events until the release.
        s.gestureOnControl = false;
    }
    if (s.hoverControl == control) s.hoverControl = nullptr;
    if (s.wheelFocusControl == control) s.wheelFocusControl = nullptr;
    if (s.keyFocusAnchor == control) s.keyFocusAnchor = nullptr;
    if (s.keyReceiver == control) s.keyReceiver = nullptr;
}

// The selection is a chain that starts at selection; a second link means that more than one
// control is selected.
bool AM_ViewMan::isMultipleSelection() const { return selection && selection->getNextSelected(); }

vec2 AM_ViewMan::snapPoint(const vec2& point) const
{
    // A grid of zero or less means no snapping, and leaving here also keeps the division below
    // away from zero. With a grid of 8, 13 becomes round(1.625) * 8 = 16 and 11 becomes
    // round(1.375) * 8 = 8.
    if (input.snapGrid <= 0.0f) return point;
    const float g = input.snapGrid;
    return vec2{std::round(point.x / g) * g, std::round(point.y / g) * g};
}

void AM_ViewMan::setCursorHidden(std::int32_t, AM_ViewControl*) {}

std::int32_t AM_ViewMan::getHideMouseOnDrag(std::int32_t request)
{
    // An unchanged request is answered without reading the preference, which matters because this
    // is asked at each drag step.
    if (request == input.hideMouseMode) return request;
    const std::optional<std::string> value = getPreference("All", "Hide Mouse On Drag", 0);
    // A missing preference counts as YES; a stored value other than YES turns the request into 0.
    return !value || *value == "YES" ? request : 0;
}

void AM_ViewMan::applyHideMouseOnDrag(AM_DragResult request, AM_ViewControl* control)
{
    // The comparison below uses the mode after the preference had its say: with the preference
    // off, a request to hide becomes 0, equals the current 0 and changes nothing.
    const std::int32_t hide = getHideMouseOnDrag(hideMode(request));
    if (hide == input.hideMouseMode) return;
    setCursorHidden(hide, control);
    input.hideMouseMode = hide;
}

// --- the pointer ------------------------------------------------------------------------------

bool AM_ViewMan::handleMouseDown(const vec2& point, std::uint32_t modifiers)
{
    // Counts refused presses too, since it comes before the checks.
    ++input.mouseDownCount;
    if (textInputActive) return false;
    // Set while another handler is still running, for example when a control's handler lets a new
    // event in. This return and the one above must not use finish(), because the flag belongs to
    // the handler that set it.
    if (inputBusy)
    {
        AM_STD::logPrintf("not taking handleMouseDown Event");
        return false;
    }
    inputBusy = true;
    EventKind kind(input.currentInputEvent, kEventMouseDown);
    input.lastMouseFlags = modifiers;
    const vec2 p = convertPoint(point);
    input.lastMouseDown = p;
    // Comes before the checks below, so a press ends the wheel gesture even if it is then refused,
    // say in the exclusion area.
    endWheelGesture();
    // Each exit from here on goes through finish(). It clears inputBusy even when the press was
    // taken, so during the gesture that follows it is gestureOnControl, not inputBusy, that keeps
    // keys and hover away.
    auto finish = [this](bool result)
    {
        inputBusy = false;
        return result;
    };
    if (inExclusion(p)) return finish(false);
    if (input.timedSetupIndex >= 0)
    {
        AM_STD::logPrintf("omg... handleMouseDown during timed setup");
        return finish(false);
    }
    if (input.absolutelyNoDrawing)
    {
        AM_STD::logPrintf("omg... handleMouseDown during absolutelyNoDrawing");
        return finish(false);
    }
    // A gesture can still be open here if its release never arrived or came while a text entry was
    // open. The old control gets its mouseUp now, at the new press position, before
    // setActiveControl replaces it.
    if (input.gestureOnControl && input.activeControl)
    {
        AM_STD::logPrintf("dragging was interrupted. sending mouse up");
        input.activeControl->mouseUp(p);
    }
    input.gestureOnControl = false;
    input.dragSelecting = false;
    input.keyFocusDirection = 0;

    AM_ViewControl* hit = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
    setActiveControl(hit, 0);
    // Read back instead of using hit, because setActiveControl leaves the active control null when
    // there is no root.
    AM_ViewControl* control = input.activeControl;
    if (!control) return finish(false);

    // The host may take a click on a parameter for itself.
    if (!control->isEditMode() && control->getNumPorts() > 0)
        if (const AM_ParamInfo* info = control->getParamInfo(0); info && (info->flags & kParam_Automatable) && viewInterface)
            if (viewInterface->handleHostParameterAction(info->ParamID, static_cast<std::int32_t>(modifiers)))
                return finish(false);

    AM_ViewControl* skin = getSkinRoot();
    // In edit mode a press first settles the selection and only then may reach the control's
    // mouseDown. A press with the secondary modifier skips all of this and goes straight to
    // mouseDown.
    if (control->isEditMode() && !(modifiers & AM_Modifier::Secondary))
    {
        if (modifiers & AM_Modifier::Shift)
        {
            if (control == skin) return finish(false);
            const bool wasSelected = control->isSelected();
            // Flips the mark of this one control and leaves the others alone. The selection chain
            // is separate from the flags, so updateSelection has to follow.
            control->setFlags(control->getFlags() ^ AM_ViewControl::kSelected);
            control->invalidate();
            updateSelection(nullptr, false);
            if (!wasSelected) control->fillInspector();
            // The drag that follows repeats what the press did: if the press marked a control,
            // dragging over others marks them too; if it unmarked one, dragging unmarks.
            input.dragSelectSets = !wasSelected;
            input.dragSelecting = true;
            // The press is taken although gestureOnControl stays false; handleMouseDrag sees
            // dragSelecting and the control gets no drag calls.
            return finish(true);
        }
        const bool justSelected = !control->isSelected();
        if (justSelected)
        {
            if (control != skin) updateSelection(control, true);
            if (rootControl && control->parentControl())
                if (auto* tree = dynamic_cast<AM_View_ContainerListing*>(rootControl->findByName("*i*TreeView")))
                    tree->setContainer(control->parentControl());
        }
        else if (control->getFlags() & AM_ViewControl::kSelectedByAncestor)
        {
            // A control marked only through its ancestor doesn't move on its own, so the press is
            // passed to the parent, which becomes the active control.
            if (AM_ViewControl* parent = control->parentControl()) setActiveControl(parent, 0);
            control = input.activeControl;
        }
        if ((modifiers & AM_Modifier::Control) && selection)
        {
            // The switch is on only around the clone() call and says whether Alt was held together
            // with Control.
            input.cloneDrag = (modifiers & AM_Modifier::Alt) != 0;
            AM_ViewControl* copy = selection->clone(false, nullptr, 0.0f, 0.0f);
            input.cloneDrag = false;
            if (copy)
            {
                updateSelection(nullptr, false);
                // The copy takes the place of the pressed control, so the mouseDown below starts
                // the gesture on the copy and the original stays where it is.
                setActiveControl(copy, 0);
                control = copy;
            }
        }
        else if (justSelected && input.firstClickSelectsOnly)
        {
            // In this mode the first press selects and nothing more; a second press on the now
            // selected control falls through to mouseDown and can drag it.
            input.dragSelecting = true;
            input.dragSelectSets = true;
            return finish(true);
        }
        else if (!justSelected && input.firstClickSelectsOnly)
            AM_STD::logPrintf("firstClickEnabled");
    }
    // An editable control outside edit mode is selected as well, but its press still goes on to
    // mouseDown.
    if (!control->isEditMode() && control->isEditable() && !control->isSelected()) updateSelection(control, true);

    const bool result = control->mouseDown(p, modifiers);
    // The control's answer decides the whole gesture: only after true do its drags and its release
    // reach it, and without it handleMouseDrag treats the movement as hover.
    input.gestureOnControl = result;
    if (AM_ParameterPort* port = control->getPort(0); port && port->parameter >= 0 && viewInterface)
        noteRecent(viewInterface->getParamInfo(port->parameter, false));
    return finish(result);
}

void AM_ViewMan::handleMouseDrag(const vec2& point)
{
    // A drag event is tried in a fixed order: a prepared drag out of the window, then drag
    // selection, then the gesture of the active control; if none is open it counts as hover.
    EventKind kind(input.currentInputEvent, kEventDrag);
    if (isDragOutPrepared())
    {
        // Until it starts the prepared drag waits, and the control hears nothing.
        const vec2 p = convertPoint(point);
        const AM_Rect* editor = rootControl ? &rootControl->getBounds() : nullptr;
        // The right and bottom edges count as outside here, unlike in contains(), so a pointer on
        // the last edge has already left the editor.
        const bool inside = editor && p.x >= editor->x && p.y >= editor->y &&
                            p.x < editor->x + editor->width && p.y < editor->y + editor->height;
        const bool held = now() - dragOut.pressed >= kDragOutDelay;
        // The distance is the sum of both axes: 3 to the right and 2 down make 5. Inside the
        // editor both the delay and the distance are needed; leaving the editor starts the drag at
        // once.
        const bool moved =
            std::fabs(p.x - dragOut.start.x) + std::fabs(p.y - dragOut.start.y) >= kDragOutDistance;
        if (!inside || (held && moved)) runDragOut(point);
        return;
    }
    if (input.dragSelecting)
    {
        const vec2 p = convertPoint(point);
        AM_ViewControl* hit = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
        // Only controls at the depth of the pressed one are marked, so sweeping over a container's
        // children doesn't mix them into a selection of containers.
        if (hit && hit != input.activeControl && depthOf(hit) == depthOf(input.activeControl))
        {
            const bool marked = hit->isSelected();
            // The flag is flipped only where it differs from the wanted state, so crossing the
            // same control again changes nothing.
            if (input.dragSelectSets != marked)
            {
                hit->setFlags(hit->getFlags() ^ AM_ViewControl::kSelected);
                hit->invalidate();
                updateSelection(nullptr, false);
            }
        }
        dragInProgress() = false;
        return;
    }
    if (!input.gestureOnControl)
    {
        // The raw point is passed on, because handleMouseHover converts it itself.
        handleMouseHover(point);
        return;
    }
    if (textInputActive || !input.activeControl) return;
    if (dragInProgress())
    {
        AM_STD::logPrintf("MOUSE DRAGS TWICE");
        return;
    }
    // Don't return between here and the reset below: the flag is shared by all view managers of
    // the process, and if it stayed set, the next control drag would be refused.
    dragInProgress() = true;
    const vec2 p = convertPoint(point);
    input.lastMouseDown = p;
    const AM_DragResult hide = input.activeControl->mouseDrag(p);
    applyHideMouseOnDrag(hide, input.activeControl);
    dragInProgress() = false;
}

void AM_ViewMan::handleMouseHover(const vec2& point)
{
    if (textInputActive) return;
    const vec2 p = convertPoint(point);
    // Recorded before the checks below, so the position stays current even while hover itself is
    // refused.
    input.lastMousePosition = p;
    // A pointer that moved on after the wheel stopped ends the wheel gesture.
    if (input.wheelFocusControl &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - input.lastWheelTime).count() >
            runtime->currentWheelTimeout)
        endWheelGesture();
    if (inExclusion(p) || input.timedSetupIndex >= 0 || input.absolutelyNoDrawing || input.gestureOnControl) return;
    AM_ViewControl* hit = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
    // The point of the last hover that passed the checks; the controls get it as the start of the
    // movement.
    const vec2 previous = input.hoverPoint;
    input.hoverPoint = p;
    if (AM_ViewControl* hovered = input.hoverControl)
    {
        if (hovered == hit)
        {
            input.currentInputEvent = kEventHoverSame;
            // A control that answered false to mouseEnter gets neither mouseMoved nor mouseExited.
            if (input.hoverAccepted) hovered->mouseMoved(previous, p);
            input.currentInputEvent = 0;
            return;
        }
        // The old control is left before the new one is entered, and the host's hovered parameter
        // goes to -1 in between. If nothing lies under the pointer, it stays at -1.
        input.currentInputEvent = kEventHoverLeave;
        if (input.hoverAccepted) hovered->mouseExited(previous, p);
        if (viewInterface) viewInterface->setHoveredParameter(-1);
        input.hoverControl = nullptr;
    }
    if (hit)
    {
        input.currentInputEvent = kEventHoverEnter;
        input.hoverAccepted = hit->mouseEnter(previous, p);
        // Remembered even when the control refused the hover, so it isn't entered again at each
        // further movement over it.
        input.hoverControl = hit;
        nameHoveredControl(*hit);
        // The host knows its parameters by their host identifier (-1 for those it is not shown).
        // A control without ports (a pane, a list) has none to ask for: asking would log a
        // fault with a stack trace, whose symbols stay loaded for the process's life.
        std::int32_t hostParameter = -1;
        if (hit->getNumPorts() > 0)
            if (const AM_ParamInfo* info = hit->getParamInfo(0)) hostParameter = info->hostIndex;
        if (viewInterface) viewInterface->setHoveredParameter(hostParameter);
    }
    input.currentInputEvent = 0;
}

void AM_ViewMan::nameHoveredControl(AM_ViewControl& hit)
{
    AM_InfoLine* line = getInfoLine(0);
    AM_InfoLine* other = getInfoLine(1);
    // If one of the two lines already belongs to this control, its text is left as it is, so
    // entering the control again doesn't wipe a value shown there.
    if (!line || line->owner == &hit || (other && other->owner == &hit)) return;
    AM_PanelNames::Caption caption = AM_PanelNames::captionOf(hit);
    const AM_ParamInfo* info = hit.getPort(0) ? hit.getParamInfo(0) : nullptr;
    // A screen of its own in a section (a table, a picture of the sound) goes by the
    // section's heading.
    if (!info && caption.name.empty() && !hit.firstChildControl()) caption.name = caption.section;
    // Nothing the panel names (a section's frame, the background) or a setting kept from the
    // player: the line named the control before, so it ends.
    if ((!info || (info->flags & kParam_Hidden)) && caption.name.empty())
    {
        // Both lines are cleared, but only those with an owner, and either entry may be null.
        for (AM_InfoLine* l : {line, other})
            if (l && l->owner)
            {
                l->owner = nullptr;
                l->parameter = nullptr;
                l->setNameText(nullptr);
                l->setValueText(nullptr);
                l->setTitleText(nullptr);
            }
        return;
    }
    if (info && viewInterface)
    {
        const float value = viewInterface->getParameterValue(info->ParamID, false);
        hit.showParameterValue(0, &value);
        // Showing the value may already have claimed the line for this control; writing the name
        // below would then clear the value text again.
        if (line->owner == &hit) return;
    }
    line->owner = &hit;
    line->parameter = info;
    line->module = info ? info->ownerIndex : -1;
    // info can't be null when the name is empty: that case has returned above. A hidden parameter
    // comes this far only if the panel has a name for it, and then that name is shown.
    line->setNameText(caption.name.empty() ? info->longName : caption.name.c_str());
    line->setValueText(nullptr);
    showInfoLine(0);
}

void AM_ViewMan::handleMouseUp(const vec2& point)
{
    EventKind kind(input.currentInputEvent, kEventMouseUp);
    // Released before it left its start area: no drag, an ordinary click.
    if (isDragOutPrepared())
    {
        dragOut.initiator = nullptr;
        dragOut.items.clear();
    }
    if (input.gestureOnControl && !textInputActive)
    {
        const vec2 p = convertPoint(point);
        input.lastMouseDown = p;
        // gestureOnControl stays set during this call and the two that follow, so hover and key
        // events that arrive from inside them are still refused.
        if (input.activeControl) input.activeControl->mouseUp(p);
        if (input.hideMouseMode != 0)
        {
            setCursorHidden(0, input.activeControl);
            input.hideMouseMode = 0;
        }
        // Runs before commitUndo, so undo that these entries record is closed together with the
        // gesture.
        runtime->runExecEntries(*this);
        commitUndo();
        input.gestureOnControl = false;
        inputBusy = false;
        return;
    }
    // While a text entry is open the gesture stays: the next press ends it.
    if (!input.gestureOnControl) inputBusy = false;
}

void AM_ViewMan::handleDoubleClick(const vec2& point, std::uint32_t modifiers)
{
    if (textInputActive) return;
    if (inputBusy)
    {
        AM_STD::logPrintf("not taking handleDoubleClick Event");
        return;
    }
    inputBusy = true;
    input.lastMouseFlags = modifiers;
    const vec2 p = convertPoint(point);
    if (AM_ViewControl* hit = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr)
    {
        const AM_ControlTypeEntry* type = hit->getTypeName();
        const bool label = type && std::strcmp(type->typeName, "Label") == 0;
        // In edit mode a double click opens a text entry on the control's name. Labels are the
        // exception and handle the double click themselves, as controls outside edit mode do.
        if (!hit->isEditMode() || label)
            hit->doubleClick(p, modifiers);
        else
            startTextInput(hit, 32, const_cast<char*>(hit->getName()), nullptr);
    }
    // Also reached when no control was hit, so pending entries and an open undo step are settled
    // either way.
    runtime->runExecEntries(*this);
    commitUndo();
    inputBusy = false;
}

bool AM_ViewMan::takesClickAt(const vec2& point, std::uint32_t modifiers)
{
    if (textInputActive) return false;
    const vec2 p = convertPoint(point);
    AM_ViewControl* hit = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
    // Only asks the control and presses nothing. A control outside edit mode may decline; empty
    // ground and controls in edit mode count as taking the click, while an open text entry refuses
    // it.
    if (hit && !hit->isEditMode()) return hit->takesClick(p, modifiers);
    return true;
}

// --- the wheel --------------------------------------------------------------------------------

void AM_ViewMan::setWheelFocusControl(AM_ViewControl* control)
{
    input.wheelFocusControl = control;
    // The clock starts with the focus, because handleMouseHover measures the wheel timeout from
    // here.
    input.lastWheelTime = std::chrono::steady_clock::now();
}

void AM_ViewMan::endWheelGesture()
{
    // May be called without an open wheel gesture; then only the timeout is reset.
    if (AM_ViewControl* c = input.wheelFocusControl) c->endWheelGesture();
    input.wheelFocusControl = nullptr;
    // A timeout that was changed for one gesture must not carry over into the next.
    runtime->currentWheelTimeout = runtime->mouseWheelTimeout;
}

void AM_ViewMan::handleMouseWheel(const vec2& point, std::uint32_t modifiers, float dx, float dy, bool extra)
{
    // Refuses a wheel event that arrives while another is being handled. Unlike a press, the wheel
    // doesn't look at inputBusy or an open text entry.
    if (input.inWheel || closing) return;
    input.inWheel = true;
    input.currentInputEvent = kEventWheel;
    input.lastMouseFlags = modifiers;
    const vec2 p = convertPoint(point);
    input.lastMousePosition = p;
    // The conversion cuts towards zero: 0.6 becomes 0 and -1.7 becomes -1, so a control doesn't
    // see movements of less than one step.
    const auto ix = static_cast<std::int32_t>(dx);
    const auto iy = static_cast<std::int32_t>(dy);
    if (!inExclusion(p))
    {
        bool handled = false;
        if (AM_ViewControl* focus = input.wheelFocusControl)
        {
            // Inside its bounds the focused control keeps the wheel even if another control now
            // lies under the pointer. Outside them the gesture ends, and the same event then looks
            // for a new receiver.
            if (contains(focus->getBounds(), p))
            {
                focus->mouseWheel(ix, iy, modifiers, p, extra);
                // The timeout starts over only while the control still reports a wheel target.
                if (focus->getWheelTarget()) input.lastWheelTime = std::chrono::steady_clock::now();
                handled = true;
            }
            else
                endWheelGesture();
        }
        if (!handled)
        {
            AM_ViewControl* receiver = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
            if (runtime->wheelFocusMode == 1)
            {
                // Only a scroll view takes the wheel: controls inside one pass it on.
                while (receiver && receiver->passesWheel(p))
                    receiver = receiver->parentControl();
            }
            // The walk up may have passed the root without finding a taker; the event is then
            // dropped.
            if (receiver)
            {
                receiver->beginWheelGesture();
                receiver->mouseWheel(ix, iy, modifiers, p, extra);
                // The target may be a different control from the receiver; it is the target that
                // gets the following wheel events.
                if (AM_ViewControl* target = receiver->getWheelTarget()) setWheelFocusControl(target);
            }
        }
    }
    // While wheelUndoPending is set the step stays open, so several wheel events can share one
    // undo step; setActiveControl closes it later.
    if (undoHistory.getOpenStep() && !wheelUndoPending) commitUndo();
    input.inWheel = false;
    input.currentInputEvent = 0;
}

bool AM_ViewMan::getMouseWheelMode()
{
    const std::optional<std::string> mode = getPreference("All", "Mouse Wheel Mode", 0);
    if (mode && *mode == "vertical only") return false;
    if (mode && *mode == "vertical & horizontal") return true;
    // Without one of the two known settings, horizontal scrolling is on once a horizontal wheel
    // has been seen.
    return input.horizontalWheelSeen;
}

bool AM_ViewMan::isNaturalScrolling()
{
    const std::optional<std::string> natural = getPreference("All", "Natural Scrolling", 0);
    // A missing preference means off, but a stored value other than "off" means on.
    return natural && *natural != "off";
}

bool AM_ViewMan::getScrollHorizontal(bool isSlider)
{
    const std::optional<std::string> mode = getPreference("All", "Scroll Horizontal", 0);
    if (!mode) return false;
    if (*mode == "inverted") return true;
    if (*mode == "invert sliders only") return !isSlider;
    return false;
}

// --- active control and selection ---------------------------------------------------------------

void AM_ViewMan::setActiveControl(AM_ViewControl* control, std::uint8_t flag)
{
    AM_ViewControl* previous = input.activeControl;
    // Cleared before the commit, so no control is active while commitUndo runs.
    input.activeControl = nullptr;
    input.activeControlFlag = flag;
    // A run of nudges or wheel steps ends when the active control is set, so that later changes
    // get an undo step of their own.
    if (nudgeUndoPending || wheelUndoPending) commitUndo();
    if (rootControl) input.activeControl = control;
    // The old control is repainted only if it showed the focus marker and another control takes
    // over.
    if (previous && previous != control && control && previous->hasFocusMarker()) previous->invalidate();
    if (control)
    {
        if (getKeyControl() && !control->isEditMode()) control->showFocusedValue();
        control->showBoundsInfo();
    }
}

void AM_ViewMan::selectControl(AM_ViewControl* control, bool select, std::int32_t)
{
    if (control)
    {
        if (!control->isEditable())
        {
            AM_STD::logPrintf("Can't select immutable control");
            return;
        }
        // The root and controls with either of these flags never enter the selection through here,
        // whichever way select points.
        if ((control->getFlags() & (AM_ViewControl::kFixed | AM_ViewControl::kNoHandles)) || control == rootControl)
            return;
        const std::uint32_t flags = control->getFlags();
        control->setFlags(select ? flags | AM_ViewControl::kSelected : flags & ~AM_ViewControl::kSelected);
        control->invalidate();
        updateSelection(nullptr, false);
        return;
    }
    // A null control stands for dropping the whole selection. The hover state is reset with it, so
    // the next hover enters its control afresh, with (-1, -1) as the previous point.
    updateSelection(nullptr, true);
    input.hoverControl = nullptr;
    input.hoverPoint = vec2{-1.0f, -1.0f};
    input.hoverAccepted = false;
}

// --- keys -------------------------------------------------------------------------------------

bool AM_ViewMan::handleTextEntryKey(std::int32_t key, std::uint32_t, std::int32_t)
{
    const std::int32_t mode = textEntryMode;
    // In modes 1 and 2 both Return and Escape end the entry, and the argument tells which of them
    // it was. In mode 4 only Escape ends it and Return is reported as not handled.
    if ((mode == 1 || mode == 2) && (key == AM_KeyCode::Return || key == AM_KeyCode::Escape))
    {
        abortTextInput(key == AM_KeyCode::Escape);
        return true;
    }
    if (mode == 4 && key == AM_KeyCode::Escape)
    {
        abortTextInput(true);
        return true;
    }
    return false;
}

bool AM_ViewMan::forwardKeyToKeyHandler(std::int32_t key, std::uint32_t modifiers, const char*)
{
    return input.keyReceiver ? input.keyReceiver->handleKeyEvent(key, modifiers) : false;
}

void AM_ViewMan::finishKey()
{
    // Must be called on each way out of handleKeyEvent once inputBusy is set; otherwise later
    // presses, double clicks and keys would be refused.
    inputBusy = false;
    input.currentInputEvent = 0;
}

bool AM_ViewMan::handleKeyEvent(std::int32_t key, std::uint32_t modifiers, const char* rest)
{
    if (textInputActive)
    {
        AM_STD::logPrintf("handleKeyEventDuringModal...");
        return handleTextEntryKey(key, modifiers, 0);
    }
    if (key == AM_KeyCode::ModifiersOnly)
    {
        // Auto-repeat of a held modifier repeats the same word: one flip per press.
        if (modifiers == input.lastModifiers) return true;
        // Holds only the modifiers that are new: going from Shift to Shift with Alt leaves Alt, so
        // altLatch flips and shiftLatch stays. A release gives 0 here; the latches keep their
        // state while altKey and shiftKey below follow the key itself.
        const std::uint32_t pressed = modifiers & ~input.lastModifiers;
        if (pressed & AM_Modifier::Alt) input.altLatch = !input.altLatch;
        if (pressed & AM_Modifier::Shift) input.shiftLatch = !input.shiftLatch;
        input.lastModifiers = modifiers;
        altKey.setPressed((modifiers & AM_Modifier::Alt) != 0);
        shiftKey.setPressed((modifiers & AM_Modifier::Shift) != 0);
        return true;
    }
    if (inputBusy)
    {
        AM_STD::logPrintf("not taking Key Event");
        return false;
    }
    AM_STD::logPrintf("AM_ViewMan::handleKeyEvent - '%d' - %d", static_cast<int>(static_cast<signed char>(key)),
                      static_cast<int>(modifiers));
    inputBusy = true;
    input.currentInputEvent = kEventKey;
    input.lastMouseFlags = modifiers;
    bool handled = false;
    // An exclusion area of any size blocks keys entirely, wherever the pointer is.
    if (exclusionRect.width > 0.0f && exclusionRect.height > 0.0f)
    {
        finishKey();
        return false;
    }
    if (input.gestureOnControl)
    {
        AM_STD::logText("no key events while mousing please!");
        finishKey();
        return false;
    }
    if (modifiers & AM_Modifier::Alt)
    {
        // Both cases are accepted because Shift, which turns undo into redo, also changes the
        // letter.
        if (key == 'Z' || key == 'z')
        {
            if (modifiers & AM_Modifier::Shift)
                redo();
            else
                undo();
            finishKey();
            return true;
        }
        if (key == 'r' || key == 'u')
        {
            if (key == 'r')
                redo();
            else
                undo();
            finishKey();
            return true;
        }
    }
    // Control+Z undoes and Control+Shift+Z or Control+Y redo, as elsewhere on the desktop:
    // some hosts keep Alt+Z for themselves. With Control held the keyboard layout hands over
    // the control character (26 for Z, 25 for Y) in place of the letter.
    if ((modifiers & (AM_Modifier::Control | AM_Modifier::Alt)) == AM_Modifier::Control)
    {
        const bool z = key == 'Z' || key == 'z' || key == 26;
        const bool y = key == 'Y' || key == 'y' || key == 25;
        if (z || y)
        {
            if (y || (modifiers & AM_Modifier::Shift))
                redo();
            else
                undo();
            finishKey();
            return true;
        }
    }
    if (input.skinEditorKeys)
    {
        const bool skinKey = handleSkinEditorKey(key, modifiers, handled);
        // The f key only flips a switch of the editor, so it skips the entries, the commit and the
        // redraw.
        if (skinKey && key != 'f')
        {
            runtime->runExecEntries(*this);
            // After an arrow nudge the step stays open, so a run of arrow keys is undone as one
            // move.
            if (!nudgeUndoPending) commitUndo();
            if (dirtyRectsStarted) draw(nullptr);
        }
    }
    else if (input.activeControl)
        handled = moveKeyFocus(key, modifiers);
    else
        handled = input.keyReceiver ? forwardKeyToKeyHandler(key, modifiers, rest) : false;
    finishKey();
    return handled;
}

bool AM_ViewMan::togglePane(const char* name, bool raise)
{
    auto* pane = rootControl ? dynamic_cast<AM_ViewControl*>(rootControl->findByName(name)) : nullptr;
    if (!pane) return false;
    if (pane->isVisible(false))
    {
        pane->invalidate();
        // A visible pane is only hidden; its place among its siblings and its draw level stay as
        // they are.
        pane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
        return true;
    }
    // In front at every level: behind its following siblings, up to the root.
    for (AM_ViewControl* c = pane; c && c->parentControl(); c = c->parentControl())
    {
        AM_Tree* last = c->getNext();
        // Already the last at this level, so nothing has to move.
        if (!last) continue;
        while (last->getNext())
            last = last->getNext();
        // The last sibling is looked up before unlinking, while the control still leads to it.
        c->unlink();
        last->appendSibling(c);
    }
    pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    // Only lifts a lower draw level; a pane that is already above 100 keeps its level.
    if (raise && pane->getDrawLevel() < 100) pane->setDrawLevel(100);
    pane->invalidate();
    return true;
}

bool AM_ViewMan::handleSkinEditorKey(std::int32_t key, std::uint32_t modifiers, bool& handled)
{
    // There are two answers: the return value says that the editor took the key, and handled says
    // what the caller reports. They can differ: a pane key whose pane doesn't exist returns true
    // with handled false.
    AM_ViewControl* skin = getSkinRoot();
    auto paneKey = [&](const char* name, const char* opening, const char* missing, bool raise = true)
    {
        if (opening) AM_STD::logPrintf("%s", opening);
        handled = togglePane(name, raise);
        if (!handled && missing) AM_STD::logPrintf("%s", missing);
        return true;
    };
    switch (key)
    {
    case AM_KeyCode::Backspace:
        if (!selection) return false;
        // Closes the open nudge first, so that undoing the deletion doesn't also undo the move
        // before it.
        if (nudgeUndoPending) commitUndo();
        selection->recordDeleteUndo();
        updateSelection(nullptr, true);
        handled = true;
        return true;
    case AM_KeyCode::Tab:
    {
        if (!selection || selection->getNextSelected()) return false;
        AM_ViewControl* current = selection;
        AM_ViewControl* next = current;
        // Goes round the siblings and skips hidden ones: with A, a hidden B and C, Tab leads from
        // A to C and from C back to A. If no other sibling is visible the walk returns to the
        // start, and the key counts as handled without a change.
        do
        {
            AM_ViewControl* sibling = next->nextControl();
            if (!sibling)
            {
                AM_ViewControl* parent = next->parentControl();
                sibling = parent ? parent->firstChildControl() : next;
            }
            next = sibling;
        } while (next != current && !next->isVisible(false));
        if (next != current)
        {
            selectControl(current, false, 0);
            selectControl(next, true, 0);
            next->fillInspector();
        }
        handled = true;
        return true;
    }
    case AM_KeyCode::Escape:
        setEditMode(!isEditModeOn());
        handled = true;
        return true;
    case AM_KeyCode::Left:
    case AM_KeyCode::Right:
    case AM_KeyCode::Up:
    case AM_KeyCode::Down:
    {
        if (!selection) return false;
        // Recorded only before the first nudge of a run, so the step keeps the bounds from before
        // the whole run.
        if (!nudgeUndoPending) selection->recordBoundsUndo("move", 1, false, false);
        const float dx = key == AM_KeyCode::Left ? -1.0f : key == AM_KeyCode::Right ? 1.0f : 0.0f;
        const float dy = key == AM_KeyCode::Up ? -1.0f : key == AM_KeyCode::Down ? 1.0f : 0.0f;
        selection->moveBy(dx, dy, false, true);
        nudgeUndoPending = true;
        handled = true;
        return true;
    }
    case 'C': return paneKey("*i*Colours", "opening Colours Panel!", "no ColoursPane detected!");
    case 'c': return paneKey("*i*GradientLab", "opening ColourLab!", "no colourlab detected!");
    // The only pane key that passes false for raise, so this pane keeps its own draw level.
    case 'd': return paneKey("editInfoPane", nullptr, nullptr, false);
    case 'f':
        input.firstClickSelectsOnly = !input.firstClickSelectsOnly;
        handled = true;
        return true;
    case 'g':
        if (skin) skin->receiveMessage(this, kMsg_ToggleGrid, 0, nullptr);
        handled = skin != nullptr;
        return true;
    case 'h':
        input.propagateResize = !input.propagateResize;
        handled = true;
        return true;
    case 'i':
        paneKey("*i*Inspector", nullptr, nullptr);
        // handled is true only if togglePane found the pane, so rootControl is not null below. The
        // skin is told to set itself up only when the pane has just been shown, not when it was
        // hidden.
        if (handled && skin)
            if (auto* pane = dynamic_cast<AM_ViewControl*>(rootControl->findByName("*i*Inspector"));
                pane && pane->isVisible(false))
                skin->receiveMessage(this, kMsg_SkinSetUp, uiOpenCount, nullptr);
        return true;
    case 'k': return paneKey("editCursorViewPane", "opening Cursors View!", "no editCursorViewPane detected!");
    case 'p': return paneKey("*i*GraphicsLab", "opening Pictures!", "no GraphicsLab detected!");
    case 's': return paneKey("editShapeLabPane", nullptr, nullptr);
    case 't': return paneKey("*i*TreeViewPane", "opening Tree View!", "no TreeViewPane detected!");
    case 'x':
    {
        // The transform tools' row of cloning modes edits the editor's own switch.
        if (auto* row = skin ? dynamic_cast<AM_View_EditMenus*>(skin->findByName("*i*CloneMode")) : nullptr)
        {
            std::vector<std::string> names;
            for (std::int32_t mode = 0; mode < kNumCloningModes; ++mode)
                names.emplace_back(getCloningModeName(mode));
            // The row gets the address of the switch itself, and the names run in the order of the
            // modes, so index 0 to kNumCloningModes - 1 is the value that is edited.
            row->editInteger(skin, nullptr, &input.cloningMode, std::move(names), 0, kNumCloningModes - 1);
        }
        paneKey("*i*XFormTools", nullptr, "no XForms tool available");
        if (handled && skin)
            if (auto* pane = dynamic_cast<AM_ViewControl*>(rootControl->findByName("*i*XFormTools"));
                pane && pane->isVisible(false))
                skin->receiveMessage(this, kMsg_SkinSetUp, uiOpenCount, nullptr);
        return true;
    }
    default:
        // Not an editor key, so the active control may have it; false keeps the caller from
        // running entries and committing undo for it.
        handled = input.activeControl ? input.activeControl->handleKeyEvent(key, modifiers) : false;
        return false;
    }
}

bool AM_ViewMan::moveKeyFocus(std::int32_t key, std::uint32_t modifiers)
{
    // Called only with an active control; handleKeyEvent checks that.
    AM_ViewControl* active = input.activeControl;
    const bool arrow = AM_KeyCode::isArrow(key);
    const bool keyControl = getKeyControl();
    // A control that asked for Alt combinations takes them whatever the key-control mode.
    if (keyControl || arrow || (active->hasComplexPort() && key == AM_KeyCode::Backspace) ||
        ((modifiers & AM_Modifier::Alt) && active->wantsAltKeys()))
        if (active->keyEvent(key, modifiers)) return true;
    if (!input.keyFocusAnchor) input.keyFocusAnchor = active;
    if (arrow)
    {
        // 1 is left, 2 up, 3 right and 4 down, so the odd values are horizontal; 0 means that no
        // run of moves is open.
        const std::int32_t direction = key == AM_KeyCode::Left    ? 1
                                       : key == AM_KeyCode::Right ? 3
                                       : key == AM_KeyCode::Up    ? 2
                                                                  : 4;
        const bool horizontal = direction == 1 || direction == 3;
        const bool wasHorizontal = input.keyFocusDirection == 1 || input.keyFocusDirection == 3;
        // Moving along one axis keeps the anchor, so repeated moves stay in its column or row.
        if (input.keyFocusDirection != 0 && horizontal != wasHorizontal) input.keyFocusAnchor = active;
        input.keyFocusDirection = direction;
        AM_KeyFocusSearch search(active, input.keyFocusAnchor);
        if (rootControl)
        {
            search.searchTree(rootControl->firstChildControl());
            // The root's siblings and what they contain take part too, but the root itself is not
            // a candidate.
            for (AM_ViewControl* s = rootControl->nextControl(); s; s = s->nextControl())
            {
                search.consider(s);
                search.searchTree(s->firstChildControl());
            }
        }
        using Search = AM_KeyFocusSearch;
        const Search::Direction d = direction == 1   ? Search::kLeft
                                    : direction == 3 ? Search::kRight
                                    : direction == 2 ? Search::kAbove
                                                     : Search::kBelow;
        AM_ViewControl* candidate = search.best(d);
        if (!candidate)
        {
            // At the end of the row or column the key receiver gets the arrow, but the key counts
            // as handled whatever it answers.
            forwardKeyToKeyHandler(key, modifiers, nullptr);
            return true;
        }
        const AM_Rect& r = candidate->getBounds();
        // The focus goes to the control that a click on the candidate's centre would hit, which
        // may be another one lying on top: x = 10 with width 40 gives 30. A candidate exists only
        // if there was a root, so rootControl is not null here.
        AM_ViewControl* next = rootControl->getControlInPoint(vec2{r.x + r.width * 0.5f, r.y + r.height * 0.5f},
                                                             false, nullptr);
        if (!next) next = candidate;
        // The parameter's display catches up with the value the focus now shows.
        if (AM_ParameterPort* port = next->getPort(0); port && port->parameter >= 0 && viewInterface)
            if (const AM_ParamInfo* info = viewInterface->getParamInfo(port->parameter, false))
            {
                // A complex parameter is passed as a block, and a null block is skipped; any other
                // goes as the address of a float.
                if (info->kindLow() == kParamKind_Complex)
                {
                    if (void* block = viewInterface->getParameterValueComplex(port->parameter, false))
                        viewInterface->view_setParameter(port->parameter, block);
                }
                else
                {
                    const float value = viewInterface->fetchParameterValue(port->parameter, false);
                    viewInterface->view_setParameter(port->parameter, &value);
                }
            }
        setActiveControl(next, 0);
        next->invalidate();
        return true;
    }
    // With keyboard control the sound's preset selector is one key away.
    if (key == 'p')
    {
        if (!keyControl) return false;
        for (std::int32_t i = 0; i < objectHost.getCount(); ++i)
        {
            auto* selector = dynamic_cast<AM_ViewControl*>(objectHost.entryAt(i).object);
            const char* module = selector ? selector->getPresetSelectorModule() : nullptr;
            if (!module || std::strcmp(module, "Presets") != 0) continue;
            // The focus is given up before the selector is made visible, so no control is active
            // during that change; the selector gets it afterwards. The first selector found wins.
            setActiveControl(nullptr, 0);
            selector->requestVisible();
            setActiveControl(selector, 0);
            return true;
        }
        return false;
    }
    // A key other than an arrow ends the run of moves.
    input.keyFocusDirection = 0;
    return input.keyReceiver ? forwardKeyToKeyHandler(key, modifiers, nullptr) : false;
}

void AM_ViewMan::setEditMode(bool on)
{
    AM_ViewControl* skin = getSkinRoot();
    // The skin's first child stands for the state of the whole skin. Without one no mode changes,
    // but the notice at the end still goes out.
    AM_ViewControl* first = skin ? skin->firstChildControl() : nullptr;
    if (first)
    {
        if (first->isEditMode() && !on)
        {
            // Set before the control is switched, so code that runs inside the switch and asks for
            // the mode gets the new answer.
            editModeOn = false;
            first->setEditMode(false);
        }
        else if (!first->isEditMode() && on)
        {
            // A skin read for playing is immutable: the skin editor could change nothing
            // of it and a save would write none of it. It is read again as editable
            // first, outside the call that asked, since the call may come from one of
            // the skin's own controls.
            std::int32_t messageShown = 0;
            receiveMessage(nullptr, kMsg_QueryErrorShown, 0, &messageShown);
            if (!first->isMutable() && !currentSetupPath.empty() && !messageShown)
            {
                // Leaves without switching and without telling the controls, because edit mode
                // isn't on until the skin has been read again. If an error message is showing or
                // no setup path is known, the skin is switched as it is.
                editableRereadPending = true;
                return;
            }
            editModeOn = true;
            first->setEditMode(true);
        }
    }
    // The controls learn of the changed state; pictures kept for playing are dropped on
    // the way into edit mode, since what is edited there must show when playing again.
    notifyBoss(AM_ViewControl::kKindControl, kMsg_ViewStateChanged, editModeOn ? 1 : 0, nullptr);
    updateTimerChain();
    if (skin) skin->invalidate();
}

// --- virtual keys -------------------------------------------------------------------------------

std::int32_t AM_ViewMan::translateVirtualKey(std::int32_t code)
{
    static std::int32_t table[256] = {};
    // The left arrow's entry serves as the mark that the table is filled, so the filling runs on
    // the first call only.
    if (table[37] == 0)
    {
        AM_STD::logPrintf("vkeyToCharcode[VK_LEFT] == 0");
        table[8] = AM_KeyCode::Backspace;
        table[9] = AM_KeyCode::Tab;
        table[13] = AM_KeyCode::Return;
        table[12] = AM_KeyCode::Escape;
        table[27] = AM_KeyCode::Escape;
        // The identity range ends at W: X, Y and Z have no code of their own here.
        for (std::int32_t k = 33; k <= 87; ++k)
            table[k] = k;
        // The arrows must come after the identity range above, which covers 37 to 40 and would
        // overwrite them.
        table[37] = AM_KeyCode::Left;
        table[38] = AM_KeyCode::Up;
        table[39] = AM_KeyCode::Right;
        table[40] = AM_KeyCode::Down;
        // The digits of the numeric keypad: 96 gives '0' and 101 gives '5'.
        for (std::int32_t k = 96; k <= 105; ++k)
            table[k] = '0' + (k - 96);
        table[106] = '*';
        table[107] = '+';
        table[109] = '-';
        table[110] = '.';
        table[111] = '/';
        // F1 to F5 give the lower-case letters that handleSkinEditorKey expects. The letter keys
        // themselves give upper case through the identity range, so F4 becomes 'i' and shows or
        // hides the inspector.
        table[112] = 'g';
        table[113] = 'c';
        table[114] = 's';
        table[115] = 'i';
        table[116] = 'h';
        table[146] = '=';
    }
    // Checked before the table is read. A code without an entry gives 0 as well, so 0 means that
    // there is no key to pass on.
    if (code < 0 || code >= 256) return 0;
    const std::int32_t result = table[code];
    if (code > 31 && result >= 32) AM_STD::logPrintf("in chars: '%c' '%c'", code, result);
    return result;
}
