/*
 * Shows one parameter as a rotary knob and turns presses, drags, wheel notches and double clicks
 * into new values for it. The parameter's value passes through its curve into the member value,
 * which displayPosition maps to 0..1 for the pictures. Three further ports can swap what is shown:
 * Menu picks an entry, Active switches the knob off, and Feedback supplies a live value that
 * timerTick polls. A press sets up the drag object that later moves use, so playMouseDown has to
 * come before playMouseDrag. The wheel goes the same way through a synthetic press and drag when
 * neither fine nor quantised steps apply.
 */
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_EndlessDrag.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/modulation/BakeModulation_Undo.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "ObjectLibrary/AM_MidiCCNames.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kKnobValueKinds[] = {kParamKind_Float, kParamKind_XYAxis};
const std::int32_t kKnobMenuKinds[] = {kParamKind_Int};
const std::int32_t kKnobFeedbackKinds[] = {kParamKind_Meter};
// The third number is the length of the kind array after it, so adding a kind means changing both.
// Menu and Active share one array.
const AM_ViewPortDefinition kKnobPorts[] = {{0, "Knob Value", 2, kKnobValueKinds},
                                            {1, "Menu", 1, kKnobMenuKinds},
                                            {2, "Active", 1, kKnobMenuKinds},
                                            {3, "Feedback", 1, kKnobFeedbackKinds}};
const AM_Name32 kKnobGraphics[] = {AM_Name32("KnobBackground"), AM_Name32("KnobForeGround"),
                                   AM_Name32("KnobForePointer"), AM_Name32("KnobInactiveForeGr")};
// The position in the list is the value of squareAlignment: 1 is Left-Up, 2 is Right-Down. An
// empty name ends the list, since describeProperties hands over the pointer without a count.
const AM_Name32 kSquareAlignmentNames[] = {AM_Name32("none"), AM_Name32("Left-Up"), AM_Name32("Right-Down"),
                                           AM_Name32()};
const AM_Name32 kDirectionNames[] = {AM_Name32("vertical"), AM_Name32("horizontal"), AM_Name32()};
// The four remote controls' knobs and the PCore parameters that pick their MIDI controller.
const char* const kRemoteKnobs[] = {"rCA", "rCB", "rCC", "rCD"};
// Paired by position with kRemoteKnobs: the index remoteIndex finds for "rCC" is 2, which picks
// "CtrlC" here. The two lists must keep the same order and length.
const char* const kRemoteControllers[] = {"CtrlA", "CtrlB", "CtrlC", "CtrlD"};
constexpr std::uint32_t kFine = AM_Modifier::Shift, kReset = AM_Modifier::Control;

// Detents are on unless the text is exactly "NO" or "OFF". A null pointer, an empty text and a
// lower-case "no" all leave them on.
bool knobDetentsOn(const char* text)
{
    const std::string t = text ? text : "";
    return t != "NO" && t != "OFF";
}

// Reads a leading number and ignores what follows it, so "12.5px" gives 12.5. Null or text without
// a number gives 0, which callers can't tell from a written zero.
float knobScanFloat(const char* text)
{
    float v = 0.0f;
    return text && std::sscanf(text, "%f", &v) == 1 ? v : 0.0f;
}

// Like knobScanFloat for whole numbers; reading stops at the first character that doesn't fit, so
// "12.7" gives 12.
std::int32_t knobScanInt(const char* text)
{
    int v = 0;
    return text && std::sscanf(text, "%d", &v) == 1 ? v : 0;
}

// The compare is bounded by the size of shortName, so a name that fills the field without a
// closing zero is still handled. The whole name has to match, not just its start. Returns -1 for a
// parameter that isn't one of the four.
std::int32_t remoteIndex(const AM_ParamInfo& p)
{
    for (std::int32_t i = 0; i < 4; ++i)
        if (std::strncmp(p.shortName, kRemoteKnobs[i], sizeof p.shortName) == 0) return i;
    return -1;
}
} // namespace

AM_View_Knob::AM_View_Knob(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 4, kKnobPorts, 0, nullptr, 0, nullptr, 4, kKnobGraphics, false);
    setDefaultName(vm ? vm->nextObjectId() : 0);
    // Wheel gestures are one edit with one undo step.
    setTakesMouseWheel(true);
    // ringPointsFor adds at most kRingPoints points, so with this reservation drawing the ring
    // never has to allocate.
    ringPoints.reserve(kRingPoints);
    // The preference is read once here for the starting state; the handler registered below takes
    // over for later changes. Without a view manager or a stored preference the mapping keeps its
    // own setting.
    if (viewMan)
        if (const auto detents = viewMan->getPreference("All", "Detents", 0))
            valueMapping.detentsEnabled = knobDetentsOn(detents->c_str());
    addPreferenceHandler("Detents",
                         [this](const char* v) { valueMapping.detentsEnabled = knobDetentsOn(v); });
}

void AM_View_Knob::getPreferenceRegistrations(std::vector<PreferenceRegistration>& list) const
{
    list.push_back({"Detents", 0, "YES", kScopeAll});
}

bool AM_View_Knob::portConnected(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0;
}

// --- ports ----------------------------------------------------------------------------------

bool AM_View_Knob::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == kPortValue && parameter)
    {
        minValue = parameter->minValue;
        maxValue = parameter->maxValue;
        defaultValue = parameter->defaultValue;
        const float r = maxValue - minValue;
        // The drag step follows the size of the range. The order of the tests matters, because the
        // first match wins: the largest limit comes first for the upper group and the smallest
        // first for the lower. A range of 127 matches none of them and gets 1.0, a range of 1 gets
        // 0.04, a range of 200 gets 4.0.
        dragStep = r > 4000.0f   ? 50.0f
                   : r > 1000.0f ? 10.0f
                   : r > 320.0f  ? 5.0f
                   : r > 190.0f  ? 4.0f
                   : r > 130.0f  ? 2.0f
                   : r < 8.0f    ? 0.04f
                   : r < 16.0f   ? 0.25f
                   : r < 75.0f   ? 0.5f
                                 : 1.0f;
    }
    if (port == kPortMenu && parameter)
    {
        // One name for each whole value from the minimum to the maximum, so a name's index is the
        // value minus the minimum. updateMenuEntry, selectMenuModule and buildValueMenu all rely
        // on this. Without an interface the list stays empty and each of them has to cope with
        // that.
        valueNames.clear();
        if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
            for (auto v = static_cast<std::int32_t>(parameter->minValue);
                 v <= static_cast<std::int32_t>(parameter->maxValue); ++v)
                valueNames.emplace_back(
                    vi->getValueString(parameter->ParamID, static_cast<float>(v), false).value);
    }
    // The timer is what keeps the feedback value moving: timerTick reads it from the interface on
    // each tick.
    if (port == kPortFeedback && parameter) setTimerActive(true);
    return AM_View_ModClient::connectParameterPort(port, parameter);
}

// Turns menuValue into an index into valueNames and decides whether the knob is live. The entry
// called "none" clears menuEntryActive; then the knob shows its default, a press opens the menu
// instead of dragging, and the linked label reads "...". The cast drops the fraction: with a
// minimum of 0, a value of 2.7 selects name 2.
void AM_View_Knob::updateMenuEntry()
{
    const AM_ParamInfo* p = getParamInfo(kPortMenu);
    const float lowest = p ? p->minValue : 0.0f;
    const auto index = static_cast<std::int64_t>(menuValue - lowest);
    // An index outside the names is an active entry and leaves the label's text alone.
    if (index < 0 || index >= static_cast<std::int64_t>(valueNames.size()))
    {
        menuEntryActive = true;
        return;
    }
    const std::string& name = valueNames[static_cast<std::size_t>(index)];
    menuEntryActive = name != "none";
    setLinkedLabelText(menuEntryActive ? name.c_str() : "...");
}

std::int32_t AM_View_Knob::setParameterValue(std::int32_t port, const void* v)
{
    if (!v) return AM_View_ModClient::setParameterValue(port, v);
    const float given = *static_cast<const float*>(v);
    // Feedback is display data only, so it is stored and drawn without reaching the base class.
    if (port == kPortFeedback)
    {
        feedbackValue = given;
        invalidate();
        return 0;
    }
    const std::int32_t result = AM_View_ModClient::setParameterValue(port, v);
    if (port == kPortValue)
    {
        // With a connected parameter the value is read back from the interface and the one passed
        // in is just the fallback. Curve direction 1 then turns the parameter's value into the
        // knob's own; direction 0, used before sending and showing, is the way back.
        float engineValue = given;
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        if (const AM_ParameterPort* p = getPort(kPortValue); p && p->parameter >= 0 && vi)
            engineValue = vi->getParameterValue(p->parameter, false);
        value = applyParameterCurve(kPortValue, 1, engineValue);
        invalidate();
    }
    else if (port == kPortMenu)
    {
        menuValue = given;
        updateMenuEntry();
        invalidate();
    }
    else if (port == kPortActive)
    {
        active = given != 0.0f;
        invalidate();
    }
    return result;
}

void AM_View_Knob::setAndSendValue(float v)
{
    setAndSendParameterValue(kPortValue, &v);
    // Without a parameter nothing answers: the knob keeps what it was given.
    if (!portConnected(kPortValue)) value = v;
    invalidate();
}

// --- geometry -------------------------------------------------------------------------------

AM_Rect AM_View_Knob::getContentRect() const
{
    AM_Rect r = bounds;
    if (squareAlignment == 1)
    {
        if (r.width > r.height)
            r.width = r.height;
        else
            r.height = r.width;
    }
    else if (squareAlignment == 2)
    {
        if (r.width > r.height)
        {
            r.x += r.width - r.height;
            r.width = r.height;
        }
        else
        {
            r.y += r.height - r.width;
            r.height = r.width;
        }
    }
    return r;
}

// The left and top edges belong to the area, the right and bottom edges do not, so two knobs side
// by side never both claim a point on their common border.
bool AM_View_Knob::insideSquare(const vec2& p) const
{
    const AM_Rect r = getContentRect();
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

float AM_View_Knob::shownValue()
{
    // The limits are ordered first because a parameter may run from high to low, and std::clamp is
    // undefined when its lower limit exceeds its upper one.
    if (feedbackIsValue && portConnected(kPortFeedback))
        return std::clamp(feedbackValue, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return value;
}

// Gives the 0..1 position the pictures are drawn at. It works in stages, and a later stage
// overrides an earlier one: the linear or stepped position, the wrap of an endless knob, the exact
// ends of the range, and last the default position when the menu entry is "none".
float AM_View_Knob::displayPosition() const
{
    // The cast is needed because shownValue and portConnected are not const; neither changes the
    // knob.
    auto* self = const_cast<AM_View_Knob*>(this);
    const float v = self->shownValue();
    const float r = range() == 0.0f ? 1.0f : range();
    // A zero step makes the endless mode a plain knob: nothing divides by it or loops on it.
    const bool endless = endlessMode();
    float x = v;
    float s = stepSize();
    if (endless)
    {
        // In endless mode one step is one full turn. With a range of 0..10 and a step of 2.5, the
        // value 3 becomes 12, the position 1.2, and after the wrap below 0.2 of a turn. Clearing s
        // keeps the stepped branch from running as well.
        x = range() == 0.0f ? 0.0f : v * range() / s;
        s = 0.0f;
    }
    float p = (x - minValue) / r;
    if (s != 0.0f && minValue <= 0.0f)
    {
        // One step of the position per whole step that x lies above minValue + s, counted.
        const float steps = std::trunc(r / s) - 1.0f;
        // Example with a range of 0..8 and a step of 2: steps is 3, so 2 gives 0, 4 gives 1/3, and
        // 8 gives 3/3 = 1. Everything up to the first step rests at the start, hence the lower
        // limit of 0.
        const float passed = std::max(0.0f, std::ceil((x - minValue) / s) - 1.0f);
        // Too few steps in the range to move through: the position stays at its start.
        p = steps > 0.0f ? passed / steps : 0.0f;
    }
    if (endless && self->portConnected(kPortValue))
    {
        // Keeps the fraction of the turn. A whole number of turns shows as 1 rather than 0; the
        // test against minValue below still puts the minimum itself at 0.
        p -= std::floor(p);
        if (p <= 0.0f) p += 1.0f;
    }
    if (v == maxValue) p = 1.0f;
    if (v == minValue) p = 0.0f;
    if (!menuEntryActive) p = (defaultValue - minValue) / r;
    return p;
}

// The angle of a point clockwise round the centre, in degrees, with zero 30 degrees past straight
// down. Left gives 60, up 150, right 240 and straight down 330, so the knob's sweep is 0..300 and
// the rest is the gap at the bottom. The exact centre gives atan2(0, 0) = 0 and so counts as 330,
// in the gap.
float AM_View_Knob::ringAngle(const vec2& point) const
{
    const auto cx = static_cast<std::int32_t>(bounds.x + bounds.width * 0.5f);
    const auto cy = static_cast<std::int32_t>(bounds.y + bounds.height * 0.5f);
    const auto dx = static_cast<std::int32_t>(point.x) - cx;
    const auto dy = static_cast<std::int32_t>(point.y) - cy;
    float a = -30.0f - static_cast<float>(std::atan2(dx, dy) * 180.0 / std::numbers::pi);
    if (a < 0.0f) a += 360.0f;
    if (a > 360.0f) a -= 360.0f;
    return a;
}

// The gap proper is 20 degrees to either side of straight down. The 10 degrees left over at each
// end of the sweep belong to the end values, see angleValue.
bool AM_View_Knob::inBottomGap(const vec2& point) const
{
    const float a = ringAngle(point);
    return a >= 310.0f && a <= 350.0f;
}

// Near misses snap to the ends: above 350 counts as 0, and between 300 and 310 counts as 300.
// Inside the gap the current value is returned, so a drag that crosses the bottom holds still
// there instead of jumping between minimum and maximum.
float AM_View_Knob::angleValue(const vec2& point) const
{
    float a = ringAngle(point);
    if (a > 350.0f)
        a = 0.0f;
    else if (a > 300.0f && a < 310.0f)
        a = 300.0f;
    else if (a >= 310.0f)
        return value;
    return AM_ValueDrag::angleValue(a, 300.0f, minValue, range());
}

AM_ViewControl* AM_View_Knob::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    AM_ViewControl* r = AM_View_ModClient::getControlInPoint(point, relative, best);
    // With a radial extent the hit area is a circle and not the rectangle. A width of 40 and an
    // extent of 0.5 give a radius of 30, reaching 10 pixels beyond the sides; an extent of -0.5
    // gives 10. In edit mode the plain result stands, so the knob is picked by its rectangle.
    if (isEditMode() || !isVisible(true) || radialExtent == 0.0f) return r;
    const float c = bounds.width / 2.0f;
    if (insideCircle(point, c * radialExtent + c)) return this;
    // The rectangle's corners lie outside the circle, so a hit the base class gave to this knob is
    // taken back there, while a hit on another control is kept.
    return r == this ? nullptr : r;
}

// --- the mouse ------------------------------------------------------------------------------

bool AM_View_Knob::insideCircle(const vec2& point, float radius) const
{
    // On the integer grid the outer ring was tuned on: point and centre truncated.
    const auto cx = static_cast<std::int32_t>(bounds.x + bounds.width / 2.0f);
    const auto cy = static_cast<std::int32_t>(bounds.y + bounds.height / 2.0f);
    const auto dx = static_cast<std::int32_t>(point.x) - cx;
    const auto dy = static_cast<std::int32_t>(point.y) - cy;
    return dx * dx + dy * dy < static_cast<std::int32_t>(radius * radius);
}

void AM_View_Knob::openPressMenu(const vec2& p, bool right)
{
    // The value menu whenever a Menu parameter is there; the context menu on a right
    // press otherwise.
    if (!portConnected(kPortMenu) && !right) return;
    AM_Menu::Menu menu(viewMan);
    if (portConnected(kPortMenu))
        buildValueMenu(menu);
    else
        buildContextMenu(menu);
    // An empty menu is not opened; buildContextMenu adds nothing when the knob has no value
    // parameter.
    if (viewMan && !menu.empty()) viewMan->showMenuAt(p, 0, menu);
}

void AM_View_Knob::selectMenuModule()
{
    // The Menu parameter's entries name modules: touching the knob makes the one it shows
    // the editor's current module.
    const AM_ParamInfo* p = getParamInfo(kPortMenu);
    if (!p || !viewMan) return;
    const auto index = static_cast<std::int64_t>(menuValue - p->minValue);
    if (index < 0 || index >= static_cast<std::int64_t>(valueNames.size())) return;
    viewMan->selectModule(valueNames[static_cast<std::size_t>(index)].c_str(), nullptr);
}

void AM_View_Knob::announceMatrixSource()
{
    // A knob of a mod-matrix module tells the editor which source its module routes, so
    // the other modulation clients show that source's assignments.
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* param = getParamInfo(kPortValue);
    if (!param || !vi) return;
    const AM_ModuleTableEntry* module = vi->getModuleInfo(param->ownerIndex);
    // Two letters are compared, so any module whose short name begins with "MM" counts. A source
    // value of 0 or below sends no message.
    if (!module || std::strncmp(module->shortName, "MM", 2) != 0) return;
    if (const AM_ParamInfo* source = vi->findParameterInModule(module->moduleIndex, "Source"))
        if (const float s = vi->getParameterValue(source->ParamID, false); s > 0.0f)
            notifyBoss(kKindControl, kMsg_ModSourceHighlighted, static_cast<std::int32_t>(s), nullptr);
}

// Returns true when a drag may follow. Menus, the reset and presses that miss return false. The
// order counts: a modulation depth change gets the first look at a left press, the hit test comes
// before anything that alters the value, and the menu check comes before the reset, so a knob on
// "none" can't be reset by a press.
bool AM_View_Knob::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    if (!active) return false;
    const bool right = (modifiers & AM_Modifier::Secondary) != 0;
    if (!right && beginModDepthChange(p, modifiers)) return true;
    if (radialExtent == 0.0f && !insideSquare(p)) return false;
    if (isEditable()) valueMapping.parseDetents();
    angleDrag = false;
    if (right || !menuEntryActive)
    {
        openPressMenu(p, right);
        return false;
    }
    if (touchSelect) selectMenuModule();
    announceMatrixSource();
    // When the knob shows the feedback, that value is sent first, so the drag goes on from what is
    // seen and the knob doesn't jump to the parameter's own value.
    if (feedbackIsValue && portConnected(kPortValue) && portConnected(kPortFeedback))
        setAndSendValue(shownValue());
    if (modifiers & kReset)
    {
        setAndSendValue(defaultValue);
        return false;
    }
    // A customScale of exactly 0.01 makes each press a fine one, with or without the modifier.
    bool fine = (modifiers & kFine) != 0 || customScale == 0.01f;
    // Just a knob with a radial extent has a ring to press on. A press beyond half the width sets
    // the value from its angle at once, and angleDrag makes the following moves track the
    // pointer's angle.
    if (radialExtent != 0.0f && !insideCircle(p, bounds.width / 2.0f))
    {
        // The gap at the bottom starts a fine drag from where the value is.
        if (inBottomGap(p))
            fine = true;
        else
        {
            setAndSendValue(angleValue(p));
            angleDrag = true;
        }
    }
    // The form, meaning axis, step size and detent mapping, has to be set before the press is
    // recorded. playMouseDrag sets it again on each move.
    drag.form(direction == 0, dragStep, &valueMapping);
    drag.press(p, value, fine, wheelSimulation, minValue, maxValue);
    const float sent = applyParameterCurve(kPortValue, 0, value);
    sendParameterValue(kPortValue, &sent);
    // Hidden from the press on, so the pointer does not wander off while it turns the knob;
    // it reappears where the press was. A wheel notch's synthetic press leaves it alone.
    if (!wheelSimulation && viewMan) viewMan->applyHideMouseOnDrag(AM_DragResult::HideBackToStart, this);
    return true;
}

AM_DragResult AM_View_Knob::playMouseDrag(const vec2& p)
{
    if (!active) return AM_DragResult::KeepPointer;
    if (modDepthDragging)
    {
        // The change is measured from the previous point, so lastDragPoint must move along with
        // each call. Screen y grows downwards, hence the order of the subtraction: moving up
        // raises the depth.
        setModDepthFromDrag(lastDragPoint.y - p.y);
        lastDragPoint = p;
        return AM_DragResult::HideBackToStart;
    }
    drag.form(direction == 0, dragStep, &valueMapping);
    // In modulo mode quantizeStep is the length of a turn and not a grid, so the drag is given a
    // step of 0.
    AM_KnobDrag::Steps steps{.step = useModulo ? 0.0f : stepSize(),
                             .scale = customScale,
                             .byTravel = mouseTravelInPercentageOfUISize != 0,
                             .snap = customSnap,
                             .wheel = wheelSimulation ? &valueMapping : nullptr};
    // An explicit customScale wins over the travel setting. A travel of 50 on an editor 800 pixels
    // high makes 400 pixels cover the range. Without a root control the length, and so the travel,
    // is 0.
    if (steps.scale == 0.0f && steps.byTravel)
    {
        // That share of the editor's height (or width) covers the whole range.
        float length = 0.0f;
        if (viewMan)
            if (AM_ViewControl* root = viewMan->getRootControl())
                length = direction == 0 ? root->getBounds().height : root->getBounds().width;
        steps.travel = static_cast<float>(mouseTravelInPercentageOfUISize) / 100.0f * length;
    }
    // A fine drag ignores the angle even if it began on the ring, since an angle sets an absolute
    // value and would undo the small steps.
    const std::optional<float> angle = angleDrag && !drag.fine ? std::optional(angleValue(p)) : std::nullopt;
    drag.to(p, value, minValue, maxValue, steps, angle, [this](float v) { setAndSendValue(v); });
    return AM_DragResult::HideBackToStart;
}

void AM_View_Knob::playMouseUp(const vec2&)
{
    if (active && modDepthDragging) modDepthDragging = false;
}

void AM_View_Knob::playDoubleClick(const vec2& p, std::uint32_t modifiers)
{
    if (resetParameter(p, modifiers)) return;
    if (!getParamInfo(kPortValue) || !viewMan) return;
    // The undo step is opened before the value is sent and committed after it, so the change falls
    // inside the step.
    viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter", kPortValue, this));
    float t = defaultValue;
    // Cycle spots take precedence over the endless default, and that over inactiveValue; with none
    // of them the target is the plain default.
    if (valueMapping.cycleSpots)
        t = valueMapping.nextCycleSpot(value, minValue, maxValue, defaultValue);
    else if (endlessMode())
    {
        // The default in the current turn: whole steps, counted, towards the value, then
        // back into the range.
        const float st = stepSize();
        // Finds the copy of the default nearest to the value. With a range of 0..10, a step of 4,
        // a default of 3 and a value of 10, the floor gives -2 and t becomes 11. That is above the
        // maximum, so the last correction takes off one step and t ends at 7.
        t -= st * std::floor((t - value) / st + 0.5f);
        if (t < minValue) t += st * std::ceil((minValue - t) / st);
        if (t > maxValue) t -= st * std::ceil((t - maxValue) / st);
    }
    else if (inactiveValueIsDefault)
        t = static_cast<float>(inactiveValue);
    setAndSendValue(t);
    viewMan->commitUndo();
}

void AM_View_Knob::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                              bool continuing)
{
    if (!active || !viewMan) return;
    if (dragModDepth(point, dy, modifiers)) return;
    if (!insideSquare(point) || !menuEntryActive) return;
    // The pending flag joins a run of notches into one undo step: the first notch adds it and
    // later ones find the flag set.
    if (getParamInfo(kPortValue) && !viewMan->isWheelUndoPending())
    {
        viewMan->addUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", getParamInfo(kPortValue), this));
        viewMan->setWheelUndoPending(true);
    }
    const bool vertical = direction == 0;
    float d = 0.0f;
    if (viewMan->getMouseWheelMode())
        d = static_cast<float>(vertical ? dy : -dx);
    else
    {
        // Mostly sideways movement is ignored in this mode: dx 5 with dy 2 returns here, dx 4 with
        // dy 2 does not.
        if (std::abs(dx) > 2 * std::abs(dy)) return;
        d = static_cast<float>(dy);
        if (!vertical && !viewMan->getScrollHorizontal(false)) d = -d;
    }
    // A wheel turn during a mouse gesture nudges the running drag and replays its last point, so
    // one drag state stays in charge of the value.
    if (mouseGestureActive)
    {
        drag.nudge(d * 0.2f);
        playMouseDrag(drag.lastPoint);
        return;
    }
    // Fine mode is decided at the start of a scroll and kept while it continues, so releasing the
    // modifier halfway doesn't change the step size.
    if (!continuing) drag.fine = (modifiers & kFine) != 0;
    const int direction = d > 0.0f ? 1 : -1;
    if (drag.fine)
    {
        const float v = AM_ValueDrag::clampToRange(
            AM_ValueDrag::stepped(value, direction, AM_ValueDrag::kFineFactor), minValue, maxValue);
        if (v != value) setAndSendValue(v);
        return;
    }
    if (quantizeStep != 0.0f && !useModulo)
    {
        const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
        // One step per event, however large d is. A result outside the range is dropped and not
        // clamped, so the value stays on the last step that fits.
        const float v = valueMapping.mapDrag(d > 0.0f ? stepSize() : -stepSize(), value, minValue, maxValue);
        if (v >= lo && v <= hi) setAndSendValue(v);
        return;
    }
    // One notch acts as a two-pixel drag per unit, detents included.
    const float savedScale = customScale;
    // Cleared so that neither the custom speed nor its fine setting of 0.01 affects the notch.
    // Together with wheelSimulation it is restored at the end, so no return may be added in
    // between.
    customScale = 0.0f;
    // The centre lies inside the circle, so the synthetic press doesn't set a value from an angle
    // on a knob with a radial extent. Passing no modifiers also keeps it from resetting the value.
    vec2 p{std::trunc(bounds.x + bounds.width * 0.5f), std::trunc(bounds.y + bounds.height * 0.5f)};
    // The press is a synthetic one: wheelSimulation tells the press and drag so.
    wheelSimulation = true;
    const bool taken = playMouseDown(p, 0);
    if (taken)
    {
        if (vertical)
            p.y -= 2.0f * d;
        else
            p.x += 2.0f * d;
        playMouseDrag(p);
    }
    wheelSimulation = false;
    customScale = savedScale;
}

bool AM_View_Knob::mouseEnter(const vec2&, const vec2&)
{
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    if (p && (p->flags & kParam_Hidden)) return false;
    // Shows the same value as the picture, feedback included, converted to the parameter's side of
    // the curve.
    const float shown = applyParameterCurve(kPortValue, 0, shownValue());
    showParameterValue(kPortValue, &shown);
    return true;
}

void AM_View_Knob::timerTick()
{
    if (!isVisible(true) || !viewMan) return;
    AM_View_Interface* vi = viewMan->getViewInterface();
    const AM_ParameterPort* feedback = getPort(kPortFeedback);
    if (!vi || !feedback || feedback->parameter < 0) return;
    const float v = vi->getParameterValue(feedback->parameter, false);
    // Redraws on a change alone, so a steady feedback value costs one read per tick.
    if (v != feedbackValue)
    {
        feedbackValue = v;
        invalidate();
    }
}

std::vector<AM_ParamInfo*> AM_View_Knob::collectMenuParameters() const
{
    std::vector<AM_ParamInfo*> list = AM_View_ModClient::collectMenuParameters();
    // Keeps the first entry and blanks the others without shortening the list, so positions still
    // match. The minimum with the list's size keeps the start of the fill valid when the list is
    // empty.
    std::fill(list.begin() + std::min<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(list.size())),
              list.end(), nullptr);
    return list;
}

bool AM_View_Knob::checkKeyFocus()
{
    // An inactive knob, or one on the "none" entry, refuses the keyboard just as it refuses the
    // wheel.
    return active && menuEntryActive && AM_View_ModClient::checkKeyFocus();
}

// Adds the control to a popup of knobs to choose from. The submenu number sits in the upper 16
// bits of the id, and the control's pointer travels with the item. The chosen pointer is merely
// compared, never followed, so it may be null.
void AM_View_Knob::listAsLinkChoice(AM_ViewControl& control, std::int32_t subMenu, const void* chosen)
{
    AM_ViewMan* vm = control.getViewMan();
    if (control.isDisposing() || !vm) return;
    vm->addPopupItem(subMenu, subMenu * 65536 + 16, control.getName(), nullptr,
                     chosen == &control ? AM_Menu::Action::kCheckable | AM_Menu::Action::kChecked : 0u,
                     &control);
}

std::int32_t AM_View_Knob::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                          void* data)
{
    // Each knob that receives this message lists itself: argument is the submenu and data the
    // control to show as checked.
    if (message == kMsg_ListKnobs)
    {
        listAsLinkChoice(*this, argument, data);
        return 0;
    }
    return AM_View_ModClient::receiveMessage(sender, message, argument, data);
}

// --- drawing --------------------------------------------------------------------------------

namespace
{
// A blend of 0 keeps the context's mode. Otherwise the old mode is put back, so what is drawn next
// doesn't inherit this one.
void paintWithBlend(AM_Context& context, AM_Graphic& g, const AM_Rect& r, float position, std::int32_t blend)
{
    const std::int32_t previous = context.getBlendMode();
    if (blend > 0) context.setBlendMode(blend);
    g.paint(context, r, position, 0.0f, 1.0f, nullptr, nullptr);
    if (blend > 0) context.setBlendMode(previous);
}
} // namespace

// Paints from back to front: background, foreground, pointer, modulation beam, then the hooks,
// which therefore end up on top of the knob.
void AM_View_Knob::draw(AM_Context& context)
{
    if (hideOwnDrawing) return;
    const AM_Rect square = getContentRect();
    const float p = displayPosition();
    bool modulatable = isModulatable();
    if (AM_Graphic* background = getGraphic(kGraphicBackground))
    {
        float q = backgroundNeedsValue ? p : 1.0f;
        if (bgSwitchModAssign)
        {
            // Here the background shows the modulation state and not the value: 0 when the knob
            // can't be modulated, 0.5 when it can, 1 when a depth parameter is active. The beam is
            // then held back until there is an active depth parameter.
            q = !modulatable ? 0.0f : activeDepthParameter ? 1.0f : 0.5f;
            if (modulatable) modulatable = activeDepthParameter != nullptr;
        }
        AM_Graphic* inactive = getGraphic(kGraphicInactive);
        // The inactive picture takes the background's place when the knob is switched off, or when
        // a Menu parameter is connected and the value equals inactiveValue exactly.
        const bool showInactive =
            inactive && (!active || (portConnected(kPortMenu) && value == static_cast<float>(inactiveValue)));
        if (showInactive)
            inactive->paint(context, bgFullRect ? bounds : square, p, 0.0f, 1.0f, nullptr, nullptr);
        else
            background->paint(context, bgFullRect ? bounds : square, q, 0.0f, 1.0f, nullptr, nullptr);
    }
    if (AM_Graphic* fore = getGraphic(kGraphicForeground))
    {
        float origin = 0.0f;
        if (spanOrigin(origin))
        {
            const std::int32_t previous = context.getBlendMode();
            if (foreGroundBlend > 0) context.setBlendMode(foreGroundBlend);
            fore->paintSpan(context, square, origin, p, 1.0f);
            if (foreGroundBlend > 0) context.setBlendMode(previous);
        }
        else
            paintWithBlend(context, *fore, square, p, foreGroundBlend);
    }
    if (AM_Graphic* pointer = getGraphic(kGraphicPointer))
    {
        if (pointerNeedsRotation)
        {
            // Positions 0, 0.5 and 1 turn the pointer to -150, 0 and 150 degrees from straight up.
            // Its size is a percentage of the width and its radius a percentage of half the width:
            // at width 100, a size of 10 gives 10 pixels and a radius of 50 gives 25.
            const float a = (p - 0.5f) * 300.0f / 360.0f * 2.0f * std::numbers::pi_v<float>;
            const float d = square.width * pointerSize * 0.01f;
            const float radius = square.width * pointerRadius * 0.005f;
            const float cx = square.x + square.width * 0.5f, cy = square.y + square.height * 0.5f;
            paintWithBlend(
                context, *pointer,
                AM_Rect{cx + radius * std::sin(a) - d / 2.0f, cy - radius * std::cos(a) - d / 2.0f, d, d},
                1.0f, pointerBlend);
        }
        else
            paintWithBlend(context, *pointer, square, p, pointerBlend);
    }
    if (modulatable) drawModulationBeam(context);
    for (auto& [owner, hook] : drawHooks)
        if (hook) hook(*this, owner, context);
}

bool AM_View_Knob::spanOrigin(float& origin)
{
    // Endless knobs turn round and round, and a knob showing its default has no value to show.
    if (arcFromMinimum || endlessMode() || !menuEntryActive || !(minValue < 0.0f && 0.0f < maxValue))
        return false;
    // The knob's value lies before the parameter's curve: zero is where the curve gives 0.
    const float zero = applyParameterCurve(kPortValue, 1, 0.0f);
    // The arc starts at the zero point and not at the minimum. If the curve maps 0 to 0, a range
    // of -24..72 gives an origin of 0.25. The division is sound because the test above requires
    // the minimum below zero and the maximum above it.
    origin = std::clamp((zero - minValue) / range(), 0.0f, 1.0f);
    return true;
}

// Computes the arc from the value to the value plus the depth, in percent of the range. An empty
// result means there is nothing to draw: no range, no depth, or a value already at the end it
// would move towards. The reference is to a shared member, which the next call overwrites.
const std::vector<vec2>& AM_View_Knob::ringPointsFor(float depth)
{
    ringPoints.clear();
    const AM_ParamInfo* param = getParamInfo(kPortValue);
    const float lo = param ? param->minValue : minValue;
    const float hi = param ? param->maxValue : maxValue;
    if (hi == lo) return ringPoints;
    // A range symmetrical about zero counts the depth from its middle, so it covers half as much:
    // a depth of 50 spans a quarter of -1..1 but half of 0..1.
    const float k = hi == -lo ? 0.5f : 1.0f;
    const float a = (value - lo) / (hi - lo);
    const float b = std::clamp(a + depth * 0.01f * k, 0.0f, 1.0f);
    const float span = b - a;
    if (span == 0.0f) return ringPoints;
    const AM_Rect square = getContentRect();
    const float radius = square.width * ring.radius * 0.005f;
    const float cx = square.x + square.width * 0.5f, cy = square.y + square.height * 0.5f;
    // Three points per pixel of radius for a full sweep, within the fixed buffer.
    const auto n =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::fabs(span) * radius * 3.0f), 2, kRingPoints);
    for (std::size_t i = 0; i < n; ++i)
    {
        const float u = a + static_cast<float>(i) * span / static_cast<float>(n - 1);
        // ring.range is half the sweep in degrees: at 150 the ends lie at -150 and 150, the same
        // sweep as the pointer's.
        const float angle = (u - 0.5f) * 2.0f * std::numbers::pi_v<float> * (2.0f * ring.range) / 360.0f;
        ringPoints.push_back(vec2{cx + radius * std::sin(angle), cy - radius * std::cos(angle)});
    }
    return ringPoints;
}

void AM_View_Knob::drawModulationAmount(AM_Context& context, float depth, bool, const AM_Colour* colour1,
                                        const AM_Colour* colour2)
{
    ring.depth = depth;
    ring.colour1 = colour1;
    ring.colour2 = colour2;
    ringPointsFor(depth);
    if (ringPoints.empty()) return;
    const float stroke = getContentRect().width * ring.width * 0.01f;
    if (colour1)
    {
        context.setColour(colour1);
        context.strokePath(ringPoints, stroke, false);
    }
    if (colour2)
    {
        // The second colour goes over the first at half the width, so the first stays visible as
        // an edge on both sides.
        context.setColour(colour2);
        context.strokePath(ringPoints, stroke * 0.5f, false);
    }
}

// --- menus and commands ---------------------------------------------------------------------

void AM_View_Knob::buildValueMenu(AM_Menu::Menu& menu)
{
    const AM_ParamInfo* p = getParamInfo(kPortMenu);
    if (p && !valueNames.empty())
    {
        const auto lo = static_cast<std::int32_t>(p->minValue);
        const auto hi = static_cast<std::int32_t>(p->maxValue);
        for (std::int32_t i = lo; i <= hi; ++i)
        {
            const auto index = static_cast<std::size_t>(i - lo);
            // There can be fewer names than values, for instance when no interface was there as
            // the port was connected; the menu then stops early.
            if (index >= valueNames.size()) break;
            AM_Menu::Action* action = menu.addAction(valueNames[index], true,
                                                     [this, i]
                                                     {
                                                         const auto v = static_cast<float>(i);
                                                         setAndSendParameterValue(kPortMenu, &v);
                                                     });
            action->setChecked(i == static_cast<std::int32_t>(menuValue));
        }
        menu.addSeparator();
    }
    addMidiLearnMenuEntries(menu);
    addAssignMenuItems(menu);
}

bool AM_View_Knob::isRemoteControl(const AM_ParamInfo& p) const
{
    return remoteIndex(p) >= 0;
}

void AM_View_Knob::buildContextMenu(AM_Menu::Menu& menu)
{
    const AM_ParamInfo* param = getParamInfo(kPortValue);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!param) return;
    if (buildModulationMenu(menu)) menu.addSeparator();
    if (allowBake)
    {
        // Baking works with the parameter's value in the engine. If a remote control shows a
        // feedback value that differs from it by more than 0.0001, what is seen couldn't be baked,
        // so the entry is disabled and says why.
        const bool unbakable =
            feedbackIsValue && portConnected(kPortFeedback) && isRemoteControl(*param) && vi &&
            std::fabs(vi->getParameterValue(param->ParamID, false) -
                      std::clamp(feedbackValue, std::min(minValue, maxValue), std::max(minValue, maxValue))) >
                0.0001f;
        if (unbakable)
            menu.addAction("Bake Modulation (visible MIDI value not bakable)", nullptr)
                ->setFlags(AM_Menu::Action::kDisabled);
        else
            menu.addAction("Bake Modulation", [this] { bakeModulation(); });
        menu.addSeparator();
        if (const std::int32_t remote = remoteIndex(*param); remote >= 0 && vi)
        {
            const AM_ParamInfo* controller = nullptr;
            // The search ends at the first module named PCore that has the matching controller
            // parameter. If there is none, the submenu is left out.
            for (std::int32_t m = 0; m < vi->getNumModules() && !controller; ++m)
                if (const AM_ModuleTableEntry* e = vi->getModuleInfo(m);
                    e && nameMatches(e->shortName, sizeof e->shortName, e->hasAlias != 0, "PCore"))
                    controller = vi->findParameterInModule(e->moduleIndex, kRemoteControllers[remote]);
            if (controller)
            {
                // Adding 0.5 before the cast rounds to the nearest controller number, so 6.9999
                // checks entry 7.
                const auto n =
                    static_cast<std::int32_t>(vi->getParameterValue(controller->ParamID, false) + 0.5f);
                const std::int32_t id = controller->ParamID;
                AM_Menu::Menu* cc = menu.newSubMenu("MIDI CC");
                // The entries carry the parameter's id and fetch the interface again when chosen,
                // so they don't depend on pointers taken while the menu was built. Number 0 means
                // no controller.
                auto choose = [this, id](std::int32_t number)
                {
                    const auto v = static_cast<float>(number);
                    if (AM_View_Interface* i = viewMan ? viewMan->getViewInterface() : nullptr)
                        i->view_setParameter(id, &v);
                };
                cc->addAction("None", [choose] { choose(0); })->setChecked(n == 0);
                fillMidiCCNames();
                for (const AM_MidiCCName& name : getMidiCCNames())
                {
                    const std::int32_t number = name.controller;
                    cc->addAction(name.name, true, [choose, number] { choose(number); })
                        ->setChecked(number == n);
                }
            }
        }
        menu.addAction("Flush MIDI", [this] { flushMidi(); });
        menu.addSeparator();
    }
    addMidiLearnMenuEntries(menu);
    addAssignMenuItems(menu);
}

void AM_View_Knob::bakeModulation()
{
    const AM_ParamInfo* param = getParamInfo(kPortValue);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!param || !vi) return;
    // The undo object is added before the message goes out and committed after it, so the baking
    // falls inside one undo step.
    viewMan->addUndo(new BakeModulation_Undo(viewMan, param->longName));
    vi->sendInterComMessage("AudioObject", "BakeModulation", param->longName);
    viewMan->commitUndo();
}

void AM_View_Knob::flushMidi()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // The engine side decides what flushing means; the knob only asks.
    if (getParamInfo(kPortValue) && vi) vi->sendInterComMessage("AudioObject", "FlushMidiFeedback", "all");
}

namespace
{
// Packs the entry number into the upper 16 bits and the command class into the lower ones.
// executeMenuCommand takes the id apart the same way, so the two must agree.
std::int32_t knobEntry(std::int32_t index)
{
    return (index << 16) | AM_EditMenuCmd_ControlSpecific;
}
struct KnobValueTo
{
    std::int32_t entry;
    const char* text;
};
// Both edit menu builders read this table, so an entry added here appears in each. It also needs a
// case in executeMenuCommand, within the range of indices tested there.
constexpr KnobValueTo kKnobValueTo[] = {
    {AM_View_Knob::kEntryValueToCustomScale, "Value To CustomScale"},
    {AM_View_Knob::kEntryValueToCustomSnap, "Value To CustomSnap"},
    {AM_View_Knob::kEntryValueToQuantise, "Value To Quantise"},
    {AM_View_Knob::kEntryValueToModulo, "Value To Modulo"},
    {AM_View_Knob::kEntryValueToPointerRadius, "Value To PointerRadius"},
    {AM_View_Knob::kEntryValueToPointerSize, "Value To PointerSize"},
};
} // namespace

bool AM_View_Knob::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // The base class is called with topLevel false, so it just adds its items. The menu is begun
    // and run by the outermost call alone; a nested call returns true after adding the entries.
    AM_View_ModClient::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    vm.addPopupItem(0, knobEntry(kEntryTouchSelect), "touchSelect", nullptr,
                    AM_Menu::Action::kCheckable | (touchSelect ? AM_Menu::Action::kChecked : 0u), nullptr);
    for (const KnobValueTo& v : kKnobValueTo)
        vm.addPopupItem(0, knobEntry(v.entry), v.text, nullptr, 0, nullptr);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    addControlTypeMenu(this, "Value To String", kCmdChooseContainer);
    if (topLevel) return vm.runMenu(0);
    return true;
}

void AM_View_Knob::addEditMenuActions(AM_Menu::Menu& menu)
{
    menu.addSeparator();
    menu.addAction("touchSelect", true, [this] { touchSelect = !touchSelect; })->setChecked(touchSelect);
    for (const KnobValueTo& v : kKnobValueTo)
    {
        const std::int32_t entry = v.entry;
        menu.addAction(v.text, true,
                       [this, entry]
                       {
                           // The action goes through executeMenuCommand, so both kinds of menu
                           // share one implementation. The entry number is 1 because that function
                           // doesn't take 0 as one of the knob's own commands.
                           AM_MenuEntry e{};
                           e.id = knobEntry(entry);
                           executeMenuCommand(vec2{0.0f, 0.0f}, kEditMenuKind, 1, e);
                       });
    }
    menu.addSeparator();
    addValueToStringMenuItem(this, menu);
}

bool AM_View_Knob::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                      const AM_MenuEntry& entry)
{
    // Unsigned, so that the shift doesn't drag a sign bit into the index.
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto index = static_cast<std::int32_t>(word >> 16);
    const bool own = (word & 0xFFFFu) == static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific);
    if (kind == kEditMenuKind && entryNumber != 0 && own && index >= kEntryTouchSelect &&
        index <= kEntryValueToPointerSize)
    {
        switch (index)
        {
        case kEntryTouchSelect:
            touchSelect = !touchSelect;
            break;
        case kEntryValueToCustomScale:
            customScale = value;
            break;
        case kEntryValueToCustomSnap:
            customSnap = value;
            break;
        // Quantise and modulo share quantizeStep and differ in the flag alone, so choosing one
        // replaces the other. At a value of 0.25 the first gives a grid of 0.25, the second turns
        // of 0.25.
        case kEntryValueToQuantise:
            quantizeStep = value;
            useModulo = false;
            break;
        case kEntryValueToModulo:
            quantizeStep = value;
            useModulo = true;
            break;
        case kEntryValueToPointerRadius:
            pointerRadius = value;
            break;
        case kEntryValueToPointerSize:
            pointerSize = value;
            break;
        default:
            break;
        }
        invalidate();
        return true;
    }
    if (runValueLearnCommand(*this, kind, entryNumber, entry)) return true;
    return AM_View_ModClient::executeMenuCommand(point, kind, entryNumber, entry);
}

// --- skin text and the inspector ------------------------------------------------------------

void AM_View_Knob::setProperty(const char* name, std::int32_t id, const char* text)
{
    AM_View_ModClient::setProperty(name, id, text);
    if (!name || !text) return;
    const std::string n = name;
    if (n == "touchSelect")
    {
        // Text other than "NO" leaves touchSelect as it is. feedbackIsValue and allowBake below
        // are also switched on by anything else, while arcFromMinimum needs "YES" or "yes".
        if (std::strcmp(text, "NO") == 0) touchSelect = false;
    }
    else if (n == "feedbackIsValue")
        feedbackIsValue = std::strcmp(text, "NO") != 0;
    else if (n == "allowBake")
        allowBake = std::strcmp(text, "NO") != 0;
    else if (n == "quantize" || n == "modulo")
    {
        // Both names write the same step, so the later one in the skin decides it. "quantize"
        // always ends modulo mode, whereas "modulo" with a step of 0 leaves the mode unchanged.
        quantizeStep = knobScanFloat(text);
        const bool modulo = n == "modulo";
        AM_STD::logPrintf(modulo ? "%s modulo->quantise_mod %f" : "%s quantise->quantise_mod %f", getName(),
                          static_cast<double>(quantizeStep));
        if (!modulo)
            useModulo = false;
        else if (quantizeStep != 0.0f)
            useModulo = true;
    }
    else if (n == "pointerSize")
        pointerSize = knobScanFloat(text);
    else if (n == "pointerRadius")
        pointerRadius = knobScanFloat(text);
    else if (n == "mouseTravelInPercentageOfUISize")
        mouseTravelInPercentageOfUISize = knobScanInt(text);
    else if (n == "arcFromMinimum")
        arcFromMinimum = std::strcmp(text, "YES") == 0 || std::strcmp(text, "yes") == 0;
    else if (n == "detents")
        valueMapping.parseDetents();
    invalidate();
}

void AM_View_Knob::outputControl(std::FILE* file)
{
    AM_View_ModClient::outputControl(file);
    if (!file) return;
    // Settings are written when they differ from the values tested here, so these numbers must
    // match the knob's starting values, or a changed setting would be lost on reload. The names
    // have to match those setProperty knows. Sizes are kept to two decimals.
    if (!touchSelect)
        std::fprintf(file, "\nPROPERTY control='%s' name='touchSelect' id='0' value='NO'", getName());
    if (feedbackIsValue)
        std::fprintf(file, "\nPROPERTY control='%s' name='feedbackIsValue' id='0' value='YES'", getName());
    if (pointerSize != 10.0f)
        std::fprintf(file, "\nPROPERTY control='%s' name='pointerSize' id='0' value='%.2f'", getName(),
                     static_cast<double>(pointerSize));
    if (pointerRadius != 50.0f)
        std::fprintf(file, "\nPROPERTY control='%s' name='pointerRadius' id='0' value='%.2f'", getName(),
                     static_cast<double>(pointerRadius));
    if (mouseTravelInPercentageOfUISize != 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='mouseTravelInPercentageOfUISize' id='0' value='%d'",
                     getName(), mouseTravelInPercentageOfUISize);
    if (arcFromMinimum)
        std::fprintf(file, "\nPROPERTY control='%s' name='arcFromMinimum' id='0' value='YES'", getName());
}

std::int32_t AM_View_Knob::describeProperties(AM_View_Property* records)
{
    std::int32_t n = declareMatrixSpotProperties(records);
    // The room is checked before anything is written. kOwnProperties must cover the records added
    // below, so raise it when adding one, or the writes could run past the array.
    if (n > AM_ValueMapping::kMaxDescriptors - kOwnProperties)
    {
        logPropertyListOverflow(this, n, kOwnProperties, AM_ValueMapping::kMaxDescriptors);
        return n;
    }
    using P = AM_View_Property;
    auto add = [&](std::int32_t kind, const char* name, void* field, float lo, float hi, float def,
                   float step, const AM_Name32* names = nullptr)
    {
        // The record receives the field's address, so it refers to the knob's own member. The name
        // list is set after the record is made, and n moves on last, so both lines fill the same
        // record.
        records[n] = makePropertyRecord(kind, name, field, lo, hi, def, step);
        records[n++].nameList = names;
    };
    add(P::kInteger, "foreGroundBlend", &foreGroundBlend, 0, 14, 0, 1, blendModeNames);
    add(P::kInteger, "pointerBlend", &pointerBlend, 0, 14, 0, 0.01f, blendModeNames);
    add(P::kYesNo, "pointerNeedsRotation", &pointerNeedsRotation, 0, 1, 1, 1);
    add(P::kYesNo, "backgroundNeedsValue", &backgroundNeedsValue, 0, 1, 1, 1);
    add(P::kYesNo, "feedbackIsValue", &feedbackIsValue, 0, 1, 0, 1);
    add(P::kFloat, "customScale", &customScale, 0, 10, 0, 0.01f);
    add(P::kFloat, "customSnap", &customSnap, 0, 10, 0, 0.01f);
    add(P::kFloat, "radialExtent", &radialExtent, -0.5f, 3, 0, 0.01f);
    add(P::kFloat, "quantize step", &quantizeStep, 0, 20, 0, 0.1f);
    add(P::kYesNo, "use modulo", &useModulo, 0, 1, 0, 1);
    add(P::kInteger, "normedMouseTravel", &mouseTravelInPercentageOfUISize, 0, 100, 0, 1);
    add(P::kFloat, "MatrixRingRadius", &ring.radius, 1, 99, 95, 1);
    add(P::kFloat, "MatrixRingWidth", &ring.width, 1, 99, 4, 0.2f);
    add(P::kFloat, "MatrixRingRange", &ring.range, 1, 180, 150, 1);
    add(P::kYesNo, "allowBake", &allowBake, 0, 1, 0, 1);
    add(P::kInteger, "Square Alignment", &squareAlignment, 0, 2, 0, 1, kSquareAlignmentNames);
    add(P::kYesNo, "BG Full Rect", &bgFullRect, 0, 1, 1, 1);
    add(P::kYesNo, "BG Switch ModAssign", &bgSwitchModAssign, 0, 1, 0, 1);
    add(P::kInteger, "inactiveValue", &inactiveValue, -100, 100, 0, 1);
    add(P::kYesNo, "inactiveValueIsDefault", &inactiveValueIsDefault, 0, 1, 0, 1);
    add(P::kInteger, "direction", &direction, 0, 1, 0, 1, kDirectionNames);
    return valueMapping.addProperties(this, records, n);
}

std::size_t AM_View_Knob::textPropertyCapacity(const AM_View_Property& record) const
{
    // The record is recognised by its address: if it points at the detents buffer, that buffer's
    // size is the limit. This holds as long as detents is an array, since sizeof a pointer would
    // give the wrong number.
    return record.value == valueMapping.detents ? sizeof valueMapping.detents
                                                : AM_View_ModClient::textPropertyCapacity(record);
}
