/*
 * Turns presses, drags, wheel steps, double clicks and menu choices into whole numbers for one
 * parameter, and paints the result. Gestures work out a target and pass it to setAndSendValue;
 * with a parameter connected, `value` itself is stored in setParameterValue, which rounds what the
 * view interface reports, updates the linked label and asks for a repaint. allowedValues is a
 * scratch list shared by drag, wheel and drawing: it must be rebuilt before placeInList or
 * valueInList is used, and dragDivisor does that for the drag.
 */
#include "AM_View/Controls/values/AM_View_KnobInt.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_EndlessDrag.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_ValueToString.h"

namespace
{
// The value port takes both kinds, but connectParameterPort reads range and names from
// kParamKind_Int alone; the other kind leaves them as they were.
const std::int32_t kSwitchValueKinds[] = {kParamKind_Int, kParamKind_XYAxis};
const std::int32_t kSwitchTargetKinds[] = {kParamKind_Float};
// The third field is the length of the kind list after it, so the two have to change together.
const AM_ViewPortDefinition kSwitchPorts[] = {{0, "Knob Value", 2, kSwitchValueKinds},
                                              {1, "Mod Target", 1, kSwitchTargetKinds}};
// In the order of the kGraphic… slot numbers, which draw uses to fetch them.
const AM_Name32 kSwitchGraphics[] = {AM_Name32("KnobBackground"), AM_Name32("KnobForeGround"),
                                     AM_Name32("KnobForePointer")};
// A parameter with this bit gets menu entries that are checkable but never ticked, and choosing
// the current value sends it again.
constexpr std::uint32_t kTopFlagBit = 0x80000000u;
// Menus list the values of selectors with fewer steps than this.
constexpr std::int32_t kMenuStepLimit = 40;
constexpr std::int32_t kBitmapOffsets = 128;

// Either condition is enough; the drag, the wheel and the drawing then work on the list of allowed
// values instead of the plain range.
bool isRestrictedParameter(const AM_ParamInfo& p)
{
    return p.stepMaskActive != 0 || (p.flags2 & kParam2_Mapped) != 0;
}
} // namespace

AM_View_KnobInt::AM_View_KnobInt(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The 2 and the 3 are the lengths of kSwitchPorts and kSwitchGraphics.
    declareResources(0, 2, kSwitchPorts, 0, nullptr, 0, nullptr, 3, kSwitchGraphics, false);
    setDefaultName(vm ? vm->nextObjectId() : 0);
    // Wheel gestures are one edit with one undo step.
    setTakesMouseWheel(true);
}

// Range, default and names are replaced before the base connects the port, so a value arriving
// from then on meets the new ones. A null parameter leaves the old range and names standing.
bool AM_View_KnobInt::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == kPortValue && parameter && parameter->kindLow() == kParamKind_Int)
    {
        minValue = static_cast<std::int32_t>(parameter->minValue);
        maxValue = static_cast<std::int32_t>(parameter->maxValue);
        defaultValue = static_cast<std::int32_t>(parameter->defaultValue);
        valueNames.clear();
        // One name per whole value, so the index is the value minus minValue: a range of 3 to 5
        // gives three names, with index 2 for the value 5. Without a view interface the list stays
        // empty and showInfo falls back to numbers.
        if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
            for (std::int32_t v = minValue; v <= maxValue; ++v)
                valueNames.emplace_back(
                    vi->getValueString(parameter->ParamID, static_cast<float>(v), false).value);
    }
    return AM_ViewControl::connectParameterPort(port, parameter);
}

// The value passed in is a fallback: with a connected parameter and a view interface the current
// value is read again from there. A null pointer still reaches the base but leaves `value` alone.
std::int32_t AM_View_KnobInt::setParameterValue(std::int32_t port, const void* v)
{
    if (port != kPortValue) return 0;
    const std::int32_t result = AM_ViewControl::setParameterValue(port, v);
    if (!v) return result;
    float given = *static_cast<const float*>(v);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (const AM_ParameterPort* p = getPort(kPortValue); p && p->parameter >= 0 && vi)
        given = vi->getParameterValue(p->parameter, false);
    // The curve comes first and the rounding second. Adding 0.5 and taking the floor sends halves
    // upward: 2.5 becomes 3 and -2.5 becomes -2.
    value = static_cast<std::int32_t>(std::floor(applyParameterCurve(kPortValue, 1, given) + 0.5f));
    // A value without a name leaves the label's text as it was.
    if (!valueNames.empty() && value - minValue >= 0 &&
        value - minValue < static_cast<std::int32_t>(valueNames.size()))
        setLinkedLabelText(valueNames[static_cast<std::size_t>(value - minValue)].c_str());
    invalidate();
    return result;
}

void AM_View_KnobInt::setAndSendValue(float v)
{
    setAndSendParameterValue(kPortValue, &v);
    // With no parameter there is nothing to report the value back, so it is stored here and the
    // info line is left out.
    if (!getParamInfo(kPortValue))
    {
        value = static_cast<std::int32_t>(std::floor(v + 0.5f));
        return;
    }
    showInfo();
}

void AM_View_KnobInt::showInfo()
{
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!p || !line) return;
    line->owner = this;
    line->parameter = p;
    line->module = p->ownerIndex;
    line->setNameText(p->longName);
    // The place in valueNames, counted from the parameter's own minimum: value 5 with minimum 3
    // gives index 2. An index outside the list falls through to the interface's text for a
    // kParamKind_ParamRef, or else to the plain number.
    const auto index = static_cast<std::int64_t>(std::floor(static_cast<float>(value) - p->minValue + 0.5f));
    std::string text;
    if (index >= 0 && index < static_cast<std::int64_t>(valueNames.size()))
        text = valueNames[static_cast<std::size_t>(index)];
    else if (p->kindLow() == kParamKind_ParamRef && viewMan->getViewInterface())
        text =
            viewMan->getViewInterface()->getValueString(p->ParamID, static_cast<float>(value), false).value;
    else
        text = std::to_string(value);
    line->setValueText(text.c_str());
    viewMan->setInfoLineState(0, 1);
    viewMan->showInfoLine(0);
}

// --- allowed values -----------------------------------------------------------------------

bool AM_View_KnobInt::restricted()
{
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    return p && isRestrictedParameter(*p);
}

// Stores real values, not offsets: with minimum 10 and offsets 0, 2 and 5 allowed, the list is 10,
// 12, 15. It is ascending, which the searches in valueToStepPosition and drawPosition depend on.
// Without a parameter it ends up empty.
void AM_View_KnobInt::rebuildAllowedValues()
{
    allowedValues.clear();
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    if (!p) return;
    const auto count = static_cast<std::int64_t>(p->maxValue - p->minValue);
    // The bitmap holds 128 offsets: isMappedValue logs the first one past it (with a stack
    // trace) and counts it as not allowed, and so would every further one, so the walk
    // stops there rather than logging once per step of a wide range.
    for (std::int32_t k = 0; k <= count && k <= kBitmapOffsets; ++k)
        if (AM_ParamInfo::isMappedValue(*p, k)) allowedValues.push_back(p->minValue + static_cast<float>(k));
}

// Gives the place of x in allowedValues, with a fraction between two entries. For 10, 12, 15 the
// value 12 is at 1, 13 at about 1.33, anything below 10 at 0 and anything from 15 up at 2. The
// empty test must stay first, since front() needs an entry.
float AM_View_KnobInt::valueToStepPosition(float x) const
{
    const std::size_t n = allowedValues.size();
    if (n == 0 || x < allowedValues.front()) return 0.0f;
    if (x >= allowedValues.back()) return static_cast<float>(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        if (x == allowedValues[i]) return static_cast<float>(i);
        if (x > allowedValues[i] && x < allowedValues[i + 1])
            return static_cast<float>(i) + (x - allowedValues[i]) / (allowedValues[i + 1] - allowedValues[i]);
    }
    return static_cast<float>(n - 1);
}

// The way back from place to value. Between two entries the result is rounded to a whole number,
// not to an allowed one: with 10, 12, 15 place 1 gives 12, but place 1.5 gives 14. Only a whole
// place is sure to land on an entry.
float AM_View_KnobInt::stepPositionToValue(float p) const
{
    // No allowed value: the value stays where it is.
    if (allowedValues.empty()) return static_cast<float>(value);
    const auto i = static_cast<std::int64_t>(std::trunc(p));
    const auto last = static_cast<std::int64_t>(allowedValues.size()) - 1;
    if (i < 0) return allowedValues.front();
    if (i < last)
    {
        const float a = allowedValues[static_cast<std::size_t>(i)];
        const float b = allowedValues[static_cast<std::size_t>(i + 1)];
        return std::floor((b - a) * (p - static_cast<float>(i)) + a + 0.5f);
    }
    return allowedValues.back();
}

// --- the mouse ----------------------------------------------------------------------------

float AM_View_KnobInt::dragDivisor(bool fullRange)
{
    float range = maxValue - minValue > 0 ? static_cast<float>(maxValue - minValue) : 1.0f;
    if (!fullRange && restricted() && !plainDrag)
    {
        // This also runs when constSteps makes the range irrelevant, because playMouseDrag needs
        // the fresh list. Five allowed values and stepSize 40 give 8 pixels per entry without
        // constSteps.
        rebuildAllowedValues();
        range = allowedValues.empty() ? 1.0f : static_cast<float>(allowedValues.size());
    }
    const auto step = static_cast<float>(stepSize != 0 ? stepSize : 1);
    return constSteps != 0 ? step : step / range;
}

// Returns true only on the path that prepares a drag; the menu and the Control reset are finished
// within the press and return false.
bool AM_View_KnobInt::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    if (modifiers & AM_Modifier::Secondary)
    {
        AM_Menu::Menu menu(viewMan);
        buildContextMenu(menu);
        if (viewMan && !menu.empty()) viewMan->showMenuAt(p, 0, menu);
        return false;
    }
    // The anchor and the start value are taken before anything is sent, so the drag is measured
    // from the value shown at the press.
    drag.anchor = lastPoint = p;
    dragStartValue = value;
    plainDrag = false;
    if (modifiers & AM_Modifier::Control)
    {
        const float v = applyParameterCurve(kPortValue, 1, static_cast<float>(defaultValue));
        setAndSendValue(v);
        return false;
    }
    // Sends the value as it stands, which already brings the parameter up in the info line before
    // the pointer moves.
    const float v = applyParameterCurve(kPortValue, 0, static_cast<float>(value));
    setAndSendValue(v);
    // As the knob: hidden from the press on, back where it was at the release.
    if (viewMan) viewMan->applyHideMouseOnDrag(AM_DragResult::HideBackToStart, this);
    // Shift lets this one drag pass through values outside the allowed list; the release clears
    // the flag.
    if (modifiers & AM_Modifier::Shift) plainDrag = true;
    return true;
}

AM_DragResult AM_View_KnobInt::playMouseDrag(const vec2& p)
{
    // Kept for a wheel turn during the drag, which has to work out its target from the current
    // pointer position.
    lastPoint = p;
    // Must come before integerTo: the call rebuilds allowedValues, which placeInList and
    // valueInList read. Both use the same restricted and plainDrag test, so the pixel divisor
    // matches the scale the drag moves on.
    const float divisor = dragDivisor(false);
    drag.integerTo(p, static_cast<float>(dragStartValue), divisor, static_cast<float>(minValue),
                   static_cast<float>(maxValue), restricted() && !plainDrag, placeInList(), valueInList(),
                   [this](float v) { setAndSendValue(v); });
    return AM_DragResult::KeepPointer;
}

void AM_View_KnobInt::playMouseUp(const vec2&)
{
    plainDrag = false;
}

void AM_View_KnobInt::playDoubleClick(const vec2&, std::uint32_t)
{
    // The undo step is added before the value changes and committed after it, so the reset stands
    // as one edit.
    if (getParamInfo(kPortValue) && viewMan)
        viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter", kPortValue, this));
    setAndSendValue(applyParameterCurve(kPortValue, 1, static_cast<float>(defaultValue)));
    if (viewMan) viewMan->commitUndo();
}

void AM_View_KnobInt::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t modifiers, const vec2&, bool)
{
    if (!viewMan) return;
    // The pending flag lives in the view manager, so further wheel events add no second undo step
    // while it is set.
    if (getParamInfo(kPortValue) && !viewMan->isWheelUndoPending())
    {
        viewMan->addUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", getParamInfo(kPortValue), this));
        viewMan->setWheelUndoPending(true);
    }
    // Only the sign of dy counts, so a large wheel delta still moves one step.
    const float s = dy > 0 ? 1.0f : -1.0f;
    float target = 0.0f;
    if (restricted() && !(modifiers & AM_Modifier::Shift))
    {
        // The list has to be fresh before alongList walks it; Shift skips this branch and steps
        // through the plain range.
        rebuildAllowedValues();
        target = AM_ValueDrag::alongList(static_cast<float>(value), s, placeInList(), valueInList());
    }
    else if (mouseGestureActive)
    {
        // A wheel turn in the middle of a drag shifts the drag's start, not just the result: a
        // drag begun at 5 continues as if begun at 6. Otherwise the next mouse move would be
        // computed from the old start and undo the wheel step.
        dragStartValue = std::clamp(dragStartValue + static_cast<std::int32_t>(s), minValue, maxValue);
        drag.coarseDivisor = dragDivisor(true);
        drag.startValue = static_cast<float>(dragStartValue);
        target = drag.following(lastPoint);
    }
    else
        target = AM_ValueDrag::stepped(static_cast<float>(value), dy > 0 ? 1 : -1, 1.0f);
    // All three branches end here, so the target sent stays between minValue and maxValue.
    setAndSendValue(
        AM_ValueDrag::clampToRange(target, static_cast<float>(minValue), static_cast<float>(maxValue)));
}

bool AM_View_KnobInt::mouseEnter(const vec2&, const vec2&)
{
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    if (!p) return true;
    // A hidden parameter refuses the enter and leaves the info line untouched.
    if (p->flags & kParam_Hidden) return false;
    showInfo();
    return true;
}

std::int32_t AM_View_KnobInt::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                             void* data)
{
    if (message == kMsg_ListKnobs)
    {
        AM_View_Knob::listAsLinkChoice(*this, argument, data);
        return 0;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

const AM_ParamInfo* AM_View_KnobInt::getModulationDestination(std::int32_t kind, const char* name,
                                                              const std::int32_t* index)
{
    // Only the plain query, kind 1 with neither name nor index, is answered with the parameter on
    // port 1; others, and an unconnected port, go to the base.
    if (kind == 1 && !name && !index)
        if (const AM_ParamInfo* target = getParamInfo(kPortModTarget)) return target;
    return AM_ViewControl::getModulationDestination(kind, name, index);
}

// --- menus --------------------------------------------------------------------------------

bool AM_View_KnobInt::addValueActions(AM_Menu::Menu& menu)
{
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    if (!p) return false;
    // True without adding anything: the result says that there is a parameter, not that entries
    // were made.
    if (valueNames.empty()) return true;
    const auto lo = static_cast<std::int32_t>(p->minValue);
    const auto hi = static_cast<std::int32_t>(p->maxValue);
    for (std::int32_t i = lo; i <= hi; ++i)
    {
        const auto offset = static_cast<std::size_t>(i - lo);
        if (offset >= valueNames.size()) break;
        // Skipped after the offset is worked out, so the entries behind a hidden one keep their
        // own offsets.
        if (valueNames[offset] == "#hidden") continue;
        const std::int32_t o = i - lo;
        // The action captures the control's pointer and the offset by value, so the control has to
        // exist for as long as the action can be chosen.
        AM_Menu::Action* action =
            menu.addAction(valueNames[offset], true, [this, o] { parameterValueSet(o); });
        action->setChecked(i == value && !(p->flags & kTopFlagBit));
        if (p->flags & kTopFlagBit) action->setFlags(action->getFlags() | AM_Menu::Action::kCheckable);
    }
    return true;
}

void AM_View_KnobInt::parameterValueSet(std::int32_t offset)
{
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    if (!p) return;
    // Turns the menu offset into a value. For kParamKind_Int the minimum is added, so offset 2
    // with minimum 3 gives 5; for kParamKind_ParamRef offset 65535 means -1; otherwise the offset
    // is the value.
    float v = static_cast<float>(offset);
    if (p->kindLow() == kParamKind_Int) v += p->minValue;
    if (p->kindLow() == kParamKind_ParamRef && offset == 65535) v = -1.0f;
    v = std::floor(v + 0.5f);
    // Choosing the value already held sends nothing, except with kTopFlagBit, where a repeated
    // choice counts.
    if (v != static_cast<float>(value) || (p->flags & kTopFlagBit))
    {
        AM_STD::logPrintf("AM_View_KnobInt::ParameterValueSet ( 0, &inValue ); %f", static_cast<double>(v));
        setAndSendValue(v);
    }
}

void AM_View_KnobInt::buildContextMenu(AM_Menu::Menu& menu)
{
    // The limit is tested first, as addValueActions fills the menu as it runs. A difference of 39,
    // up to 40 entries, is still listed; 40 is not. The MIDI entries are added either way.
    if (getParamInfo(kPortValue) && maxValue - minValue < kMenuStepLimit && addValueActions(menu))
        menu.addSeparator();
    addMidiLearnMenuEntries(menu);
}

// --- drawing ------------------------------------------------------------------------------

float AM_View_KnobInt::drawPosition()
{
    const float r = maxValue - minValue != 0 ? static_cast<float>(maxValue - minValue) : 1.0f;
    float t = static_cast<float>(value - minValue) / r;
    if (restricted())
    {
        rebuildAllowedValues();
        // No allowed value: drawn at the first angle.
        if (allowedValues.empty()) return angleValue1 / 100.0f;
        const auto v = static_cast<float>(value);
        // d becomes the last entry not above the value, e the first not below it; the second loop
        // runs downward so that the lowest match wins. The starting values cover a value outside
        // the list: below it both are 0, above it both are the last index.
        std::size_t d = 0, e = allowedValues.size() - 1;
        for (std::size_t i = 0; i < allowedValues.size(); ++i)
            if (allowedValues[i] <= v) d = i;
        for (std::size_t i = allowedValues.size(); i-- > 0;)
            if (allowedValues[i] >= v) e = i;
        const auto last = static_cast<float>(allowedValues.size() - 1);
        // Allowed values are spaced evenly, whatever their distance: in 10, 12, 15 the value 12
        // sits at 0.5, and 13 at 0.5 + (1/3) / 2, about 0.67.
        t = last > 0.0f ? static_cast<float>(d) / last : 0.0f;
        if (d != e && last > 0.0f) t += (v - allowedValues[d]) / (allowedValues[e] - allowedValues[d]) / last;
    }
    return angleValue1 / 100.0f + t * (angleValueN - angleValue1) / 100.0f;
}

void AM_View_KnobInt::draw(AM_Context& context)
{
    const float p = drawPosition();
    // The background always gets position 1, while the two layers painted over it follow the
    // value.
    if (AM_Graphic* g = getGraphic(kGraphicBackground))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    const struct
    {
        std::int32_t slot;
        std::int32_t blend;
    } layers[] = {{kGraphicForeground, foreGroundBlend}, {kGraphicPointer, pointerBlend}};
    for (const auto& layer : layers)
        if (AM_Graphic* g = getGraphic(layer.slot))
        {
            // The earlier blend mode is put back after each layer, so it does not carry over to
            // the pointer or to later drawing. Blend 0 paints in whatever mode the context has.
            const std::int32_t previous = context.getBlendMode();
            if (layer.blend > 0) context.setBlendMode(layer.blend);
            g->paint(context, bounds, p, 0.0f, 1.0f, nullptr, nullptr);
            if (layer.blend > 0) context.setBlendMode(previous);
        }
}

// --- skin text and the inspector ----------------------------------------------------------

void AM_View_KnobInt::setProperty(const char* name, std::int32_t id, const char* text)
{
    // The base sees each property first. Text that does not parse as a number stores 0; for
    // stepSize dragDivisor then counts that as 1.
    AM_ViewControl::setProperty(name, id, text);
    if (!name || !text) return;
    int i = 0;
    float f = 0.0f;
    if (std::strcmp(name, "constSteps") == 0)
        constSteps = std::sscanf(text, "%d", &i) == 1 ? i : 0;
    else if (std::strcmp(name, "stepSize") == 0)
        stepSize = std::sscanf(text, "%d", &i) == 1 ? i : 0;
    else if (std::strcmp(name, "angleValue1") == 0)
        angleValue1 = std::sscanf(text, "%f", &f) == 1 ? f : 0.0f;
    else if (std::strcmp(name, "angleValueN") == 0)
        angleValueN = std::sscanf(text, "%f", &f) == 1 ? f : 0.0f;
    invalidate();
}

void AM_View_KnobInt::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (!file) return;
    // The names must match those compared in setProperty, or a saved skin would lose the setting
    // on loading. Angles are written with two decimals, so 33.333 comes back as 33.33.
    std::fprintf(file, "\nPROPERTY control='%s' name='constSteps' id='0' value='%d'", getName(), constSteps);
    std::fprintf(file, "\nPROPERTY control='%s' name='stepSize' id='0' value='%d'", getName(), stepSize);
    std::fprintf(file, "\nPROPERTY control='%s' name='angleValue1' id='0' value='%.2f'", getName(),
                 static_cast<double>(angleValue1));
    std::fprintf(file, "\nPROPERTY control='%s' name='angleValueN' id='0' value='%.2f'", getName(),
                 static_cast<double>(angleValueN));
}

std::int32_t AM_View_KnobInt::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = 0;
    // The name list is attached to the record just filled, so n moves on only in the second
    // statement. The caller's array needs room for the six records written here, and each one
    // points at the live field.
    records[n] = makePropertyRecord(P::kInteger, "foreGroundBlend", &foreGroundBlend, 0, 14, 0, 1);
    records[n++].nameList = blendModeNames;
    records[n] = makePropertyRecord(P::kInteger, "pointerBlend", &pointerBlend, 0, 14, 0, 0.01f);
    records[n++].nameList = blendModeNames;
    records[n++] = makePropertyRecord(P::kInteger, "constSteps", &constSteps, 0, 1, 1, 1);
    records[n++] = makePropertyRecord(P::kInteger, "stepSize", &stepSize, 1, 400, 20, 1);
    records[n++] = makePropertyRecord(P::kFloat, "angleValue1", &angleValue1, 0, 100, 0, 0.5f);
    records[n++] = makePropertyRecord(P::kFloat, "angleValueN", &angleValueN, 0, 100, 100, 0.5f);
    return n;
}
