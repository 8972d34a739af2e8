/*
 * Implements a draggable slider, across or upright, that edits one parameter and can also show a
 * feedback value and a meter level. Presses, drags, wheel steps and snap menu picks turn pointer
 * input into a value and hand it to setAndSendValue, which clamps, stores, sends and redraws. A
 * press settles the drag mode in positionFromPoint, relativeDrag and drag.fine, and the following
 * moves read it. The timer polls feedback and meter into fields, and draw paints from those and
 * leaves handleRect and handleLength behind for later drags and modulation lines. The remaining
 * code covers skin properties, the property list and the edit menu.
 */
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kSliderValueKinds[] = {kParamKind_Float, 2, kParamKind_Int};
const std::int32_t kSliderMeterKinds[] = {kParamKind_Meter};
const std::int32_t kSliderBlockKinds[] = {kParamKind_Complex};
// The third member of each entry is the length of the kind array beside it, so adding a kind to an
// array means raising that number as well.
const AM_ViewPortDefinition kSliderPorts[] = {{0, "Slider Value", 3, kSliderValueKinds},
                                              {1, "Feedback", 1, kSliderMeterKinds},
                                              {2, "Snapping", 1, kSliderBlockKinds},
                                              {3, "Slider Meter", 1, kSliderMeterKinds}};
const AM_Name32 kSliderColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value")};
const AM_Name32 kSliderGraphics[] = {AM_Name32("SliderBackground"), AM_Name32("SliderValue"),
                                     AM_Name32("SliderHandle"), AM_Name32("SliderHandleMeter")};
// Names for the values of meterRect, in order: 0 paints the meter over the whole control, 1 over
// the handle, 2 over a handle-sized area that moves with the level.
const AM_Name32 kMeterRectNames[] = {AM_Name32("SliderValue"), AM_Name32("SliderHandle"),
                                     AM_Name32("SliderHandleMeter"), AM_Name32()};
// These values index kSliderGraphics, whose order is the one given to declareResources. Both lists
// have to change together, or getGraphic fetches the wrong graphic.
enum SliderGraphic : std::int32_t
{
    kGraphicBackground = 0,
    kGraphicValue = 1,
    kGraphicHandle = 2,
    kGraphicMeter = 3,
};
// Indexes into kSliderColours, tied to that array's order in the same way as the graphics.
enum SliderColour : std::int32_t
{
    kColourBackground = 0,
    kColourBorder = 1,
    kColourValue = 2,
};

// Only the exact texts "NO" and "OFF" switch detents off. The match is case-sensitive, so "no"
// counts as on.
bool detentsPreferenceOn(const std::string& text)
{
    return text != "NO" && text != "OFF";
}

// The results match the order of kIterativeModeNames: 0 for "Off", 1 for "Only Buttons", 2 for
// "All". Unknown text falls back to 0, which iterativeApplies treats as off.
std::int32_t iterativeModeFrom(const std::string& text)
{
    if (text == "Only Buttons") return 1;
    if (text == "All") return 2;
    return 0;
}

const AM_Name32 kIterativeModeNames[] = {AM_Name32("Off"), AM_Name32("Only Buttons"), AM_Name32("All")};
const AM_Name32 kNoYesNames[] = {AM_Name32("NO"), AM_Name32("YES")};
const AM_Name32 kScrollHorizontalNames[] = {AM_Name32("standard"), AM_Name32("inverted"),
                                            AM_Name32("invert sliders only")};
// The two shared wheel and drag settings live in memory only (kind 4) until the user picks
// a value; "Iterative Mode" is the slider class's own.
const AM_PreferenceDefinition kIterativeModeDefinition{
    "Slider", "Iterative Mode", "Off", 0, 1, 1, kIterativeModeNames, 3};
const AM_PreferenceDefinition kDetentsDefinition{"All", "Detents", "YES", 0, 4, 1, kNoYesNames, 2};
const AM_PreferenceDefinition kScrollHorizontalDefinition{
    "All", "Scroll Horizontal", "invert sliders only", 0, 4, 1, kScrollHorizontalNames, 3};

} // namespace

// Takes v and minimum measured from the point where the bar starts, not from the control's edge.
// For a range of -10 to 10 in a box 100 wide at x 0, the zero point is at 50; v = -5 gives a width
// of 25 and moves the left edge to 25, so the bar covers 25 to 50.
AM_Rect AM_View_Slider::valueBarRect(const AM_Rect& inner, bool vertical, float v, float minimum, float span)
{
    // An empty range would divide by zero below, so the bar collapses to a point at the inner
    // corner.
    if (span == 0.0f) return AM_Rect{inner.x, inner.y, 0.0f, 0.0f};
    // The bar grows from the range's zero point, which lies outside the control when the
    // range does not hold 0 (a cutoff of 20 Hz and up): the part outside is cut off, so
    // what remains runs from the near edge to the value. The edges are clamped rather
    // than intersected so that an empty bar still sits inside, where the fader box
    // widens its step mark.
    const auto clampInto = [](float a, float low, float length) { return std::clamp(a, low, low + length); };
    if (!vertical)
    {
        const float w = std::fabs(v / span) * inner.width;
        float x = inner.x - inner.width * minimum / span;
        // x is the zero point at this stage. A negative value lies to its left, so the bar starts
        // one width earlier and ends at zero.
        if (v < 0.0f) x -= w;
        const float left = clampInto(x, inner.x, inner.width);
        return AM_Rect{left, inner.y, clampInto(x + w, inner.x, inner.width) - left, inner.height};
    }
    const float h = std::fabs(v / span) * inner.height;
    // Screen y grows downwards, so the zero point is measured up from the bottom edge, and a
    // positive value moves the top edge up by the bar's height.
    float y = inner.y + inner.height + inner.height * minimum / span;
    if (v > 0.0f) y -= h;
    const float top = clampInto(y, inner.y, inner.height);
    return AM_Rect{inner.x, top, inner.width, clampInto(y + h, inner.y, inner.height) - top};
}

AM_View_Slider::AM_View_Slider(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The counts 4, 3 and 4 are the lengths of the port, colour and graphic arrays and are written
    // by hand, so they have to follow any change to those arrays.
    declareResources(0, 4, kSliderPorts, 0, nullptr, 3, kSliderColours, 4, kSliderGraphics, false);
    setTakesMouseWheel(true);
    // The current detents setting is read once here, and the handler below takes in later changes.
    // Without a view manager, or without a stored preference, valueMapping keeps its own initial
    // setting.
    if (viewMan)
        if (const auto detents = viewMan->getPreference("All", "Detents", 0))
            valueMapping.detentsEnabled = detentsPreferenceOn(*detents);
    addPreferenceHandler("Detents", [this](const char* v)
                         { valueMapping.detentsEnabled = detentsPreferenceOn(v ? v : ""); });
    addPreferenceHandler("Iterative Mode",
                         [this](const char* v) { iterativeMode = iterativeModeFrom(v ? v : ""); });
}

void AM_View_Slider::getPreferenceRegistrations(std::vector<PreferenceRegistration>& list) const
{
    // The default "YES" repeats the one in kDetentsDefinition, so the two have to stay equal.
    list.push_back({"Detents", 0, "YES", kScopeAll});
    list.push_back({kIterativeModeDefinition.name, kIterativeModeDefinition.id,
                    kIterativeModeDefinition.defaultValue, kScopeClass, kIterativeModeDefinition.kind,
                    &kIterativeModeDefinition});
}

void AM_View_Slider::getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const
{
    // Only a slider across is turned by a sideways wheel.
    if (!vertical) list.push_back(&kScrollHorizontalDefinition);
    list.push_back(&kDetentsDefinition);
}

const AM_PreferenceDefinition& AM_View_Slider::iterativeModeDefinition()
{
    return kIterativeModeDefinition;
}

// Copies the parameter's range, default and kind into the slider, so that drawing and dragging
// need not look the parameter up each time. A null parameter leaves the copied values as they
// were.
bool AM_View_Slider::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == kPortValue && parameter)
    {
        minValue = parameter->minValue;
        maxValue = parameter->maxValue;
        defaultValue = parameter->defaultValue;
        integerValued = parameter->kindLow() == kParamKind_Int;
        // Names are rebuilt from nothing on each connection, one per whole value from minimum to
        // maximum. Entry i therefore belongs to minValue + i: with a range of 1 to 4, value 3 has
        // its name at index 2. showIntegerInfo relies on this offset.
        valueNames.clear();
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        if (integerValued && vi)
            for (auto v = static_cast<std::int32_t>(minValue); v <= static_cast<std::int32_t>(maxValue); ++v)
                valueNames.emplace_back(
                    vi->getValueString(parameter->ParamID, static_cast<float>(v), false).value);
    }
    // timerTick does the polling for these two ports, so the timer has to run once either of them
    // gets a parameter.
    if ((port == kPortFeedback || port == kPortMeter) && parameter) setTimerActive(true);
    return AM_View_ModClient::connectParameterPort(port, parameter);
}

// Takes in a value set from outside. Unlike setAndSendValue it neither clamps the value nor
// switches the layer, and it does not send the value back out.
std::int32_t AM_View_Slider::setParameterValue(std::int32_t port, const void* v)
{
    if (port == kPortValue && v) value = *static_cast<const float*>(v);
    return AM_View_ModClient::setParameterValue(port, v);
}

// Spreads the range evenly over layers 0 to maxLayer and rounds to the nearest. With maxLayer 3
// and a range of 0 to 1, a value of 0.4 gives 1.2 and so layer 1, while 0.5 gives 1.5 and rounds
// away from zero to layer 2.
std::int32_t AM_View_Slider::layerForValue(float v) const
{
    // An empty range is divided by 1 instead of 0. The clamped value then equals minValue, which
    // gives layer 0.
    const float span = range() == 0.0f ? 1.0f : range();
    return static_cast<std::int32_t>(
        std::lround(static_cast<float>(layerSelection.maxLayer) * (v - minValue) / span));
}

// The common path for value changes made by the user. The value is clamped and stored before
// anything else, because the info line reads the member and the layer is worked out from the
// clamped number.
void AM_View_Slider::setAndSendValue(float v)
{
    v = AM_ValueDrag::clampToRange(v, minValue, maxValue);
    value = v;
    if (layerSelection.hasClients())
    {
        layerSelection.selectedLayer = layerForValue(v);
        layerSelection.applyLayer();
    }
    setAndSendParameterValue(kPortValue, &v);
    if (integerValued && getParamInfo(kPortValue)) showIntegerInfo();
    invalidate();
}

// Writes the module and parameter name and the current value to the info line, and makes this
// slider the line's owner. It shows the stored name of a whole value, or the plain number when no
// name exists for it.
void AM_View_Slider::showIntegerInfo()
{
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!p || !line) return;
    char text[64];
    // The offset from the minimum is held at 0 or above before the cast, since converting a
    // negative float to an unsigned type is undefined.
    const auto index = static_cast<std::size_t>(std::max(0.0f, value - p->minValue));
    if (!valueNames.empty() && index < valueNames.size())
        std::snprintf(text, sizeof text, "%s", valueNames[index].c_str());
    else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    char name[96];
    const AM_ModuleTableEntry* module =
        viewMan->getViewInterface() ? viewMan->getViewInterface()->getModuleInfo(p->ownerIndex) : nullptr;
    std::snprintf(name, sizeof name, "%s %s", module ? module->longName : "", p->longName);
    line->owner = this;
    // With no module entry, name holds an empty prefix and a leading space, so the parameter's own
    // name is used instead.
    line->setNameText(module ? name : p->longName);
    line->setValueText(text);
    viewMan->showInfoLine(0);
}

// --- geometry -----------------------------------------------------------------------------

AM_Rect AM_View_Slider::innerRect() const
{
    return AM_Rect{bounds.x + leftInset, bounds.y + topInset, bounds.width - leftInset - rightInset,
                   bounds.height - topInset - bottomInset};
}

// Scales the graphic to fill the inner area across the track while keeping its proportions, then
// places it at fraction f of the remaining travel. A graphic 20 wide and 40 high in an inner
// height of 30 becomes 15 wide; with an inner width of 115 it moves over 100 pixels. With no
// graphic the handle has no length and the travel is the full inner length.
AM_Rect AM_View_Slider::handleRectFor(AM_Graphic* g, float f) const
{
    AM_Rect r = innerRect();
    const float gw = g ? g->getWidth() : 0.0f;
    const float gh = g ? g->getHeight() : 0.0f;
    if (!vertical)
    {
        const float w = g && gh > 0.0f ? gw * r.height / gh : 0.0f;
        r.x += (r.width - w) * f;
        r.width = w;
    }
    else
    {
        const float h = g && gw > 0.0f ? gh * r.width / gw : 0.0f;
        // Fraction 1 is at the top when upright, hence the reversal against y.
        r.y += (r.height - h) * (1.0f - f);
        r.height = h;
    }
    return r;
}

// The distance the handle can move: the inner length less the handle's length along the track.
float AM_View_Slider::trackLength() const
{
    const AM_Rect inner = innerRect();
    const float length = vertical ? inner.height : inner.width;
    const AM_Rect h = handleRectFor(getGraphic(kGraphicHandle), 0.0f);
    float handle = vertical ? h.height : h.width;
    // A handle exactly as long as the track would leave no travel, so it is counted one pixel
    // shorter and the travel becomes 1. A longer handle still gives a negative result, which the
    // callers check for.
    if (handle == length) handle = length - 1.0f;
    return length - handle;
}

// Turns a pointer position into a value without changing any state. Points beyond the ends give
// the end values, and upright sliders count from the bottom.
float AM_View_Slider::valueAtPoint(const vec2& p)
{
    const AM_Rect inner = innerRect();
    const float origin = vertical ? inner.y : inner.x;
    const float length = vertical ? inner.height : inner.width;
    const float c = vertical ? p.y : p.x;
    if (integerValued)
    {
        float u = length > 0.0f ? std::clamp((c - origin) / length, 0.0f, 1.0f) : 0.0f;
        if (vertical) u = 1.0f - u;
        // Whole values divide the full length into range + 1 cells, so the end values get as much
        // room as the others. For 0 to 3, a point 60% along gives 4 * 0.6 = 2.4 and so value 2. At
        // the far end the product reaches 4, which the clamp below brings back to 3.
        const float v = std::trunc((range() + 1.0f) * (upsideDown ? 1.0f - u : u) + minValue);
        // The bounds are sorted first because std::clamp requires low <= high, and the minimum may
        // be the larger one.
        return std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    }
    const float travel = trackLength();
    const float h = length - travel;
    // Half the handle length is taken off so that the handle's centre, not its edge, lines up with
    // the pointer. With a length of 100 and a handle of 20, the travel is 80 and a point at 50
    // gives (50 - 10) / 80 = 0.5.
    float u = travel > 0.0f ? std::clamp((c - origin - h / 2.0f) / travel, 0.0f, 1.0f) : 0.0f;
    if (vertical) u = 1.0f - u;
    return (upsideDown ? 1.0f - u : u) * range() + minValue;
}

// Chooses how much value one pixel of relative drag is worth. A nonzero fixedDragStep overrides
// everything, including the multiplier.
float AM_View_Slider::valuePerPixel()
{
    if (fixedDragStep != 0.0f) return fixedDragStep;
    const float travel = trackLength();
    const float r = std::fabs(range());
    float result = 1.0f;
    // Steps of 1, 2, 2.5 and 5 times a power of ten keep the drag on round numbers.
    auto nthStep = [](std::int32_t i)
    {
        static constexpr float kMantissas[] = {1.0f, 2.0f, 2.5f, 5.0f};
        return kMantissas[i % 4] * std::pow(10.0f, static_cast<float>(i / 4));
    };
    if (travel <= 0.0f || r == 0.0f)
        result = 1.0f;
    else if (r > travel)
    {
        // Takes the first round step with which the range can be covered in 1.5 times the travel.
        // For a range of 1000 over 100 pixels, 5 gives 750, which is too little, and 10 gives
        // 1500, so a pixel is worth 10. The 80 tries bound the search.
        for (std::int32_t i = 0; i < 80; ++i)
            if (1.5f * travel * (result = nthStep(i)) >= r) break;
    }
    else if (r < travel)
    {
        float s = 1.0f;
        // The mirror case, for ranges smaller than the travel: s counts pixels per unit. For a
        // range of 1 over 100 pixels, s = 100 gives 1.5, still above 1, and s = 200 gives 0.75, so
        // a pixel is worth 0.005.
        for (std::int32_t i = 0; i < 80; ++i)
            if (1.5f * travel / (s = nthStep(i)) <= r) break;
        result = 1.0f / s;
    }
    // A larger multiplier makes the drag finer: 2 halves the step. Zero counts as no multiplier
    // and avoids a division by zero.
    return relativeMoveMultiplier != 0.0f ? result / relativeMoveMultiplier : result;
}

// Works from the current value and not from the stored handleRect, so the answer does not depend
// on a recent draw. Left and top edges count as inside, right and bottom edges as outside.
bool AM_View_Slider::hitHandle(const vec2& p)
{
    const float span = range();
    float t = span == 0.0f ? 0.0f : (value - minValue) / span;
    if (upsideDown) t = 1.0f - t;
    const AM_Rect h = handleRectFor(getGraphic(kGraphicHandle), t);
    return p.x >= h.x && p.x < h.x + h.width && p.y >= h.y && p.y < h.y + h.height;
}

// --- snap points --------------------------------------------------------------------------

void AM_View_Slider::loadSnapPoints()
{
    AM_ParameterPort* port = getPort(kPortSnapping);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!port || port->parameter < 0 || !vi) return;
    const auto* block =
        static_cast<const std::uint8_t*>(vi->getParameterValueComplex(port->parameter, false));
    if (!block) return;
    std::int64_t count = 0;
    // The count follows directly after 16 entries. It is copied out with memcpy, as are the
    // entries, because the block is raw bytes with no promised alignment.
    std::memcpy(&count, block + 16 * sizeof(SnapBlockEntry), sizeof count);
    // The count is limited while still 64 bits wide, so neither a negative nor a huge number can
    // be cut down to a misleading 32-bit one or run past snapPoints.
    snapPointCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, kMaxSnapPoints));
    for (std::int32_t i = 0; i < snapPointCount; ++i)
    {
        SnapBlockEntry e;
        std::memcpy(&e, block + static_cast<std::size_t>(i) * sizeof e, sizeof e);
        snapPoints[i].position = e.position;
        std::memcpy(snapPoints[i].name, e.name, sizeof e.name);
        // The copied name may fill its field without a terminator, so the last byte is forced to
        // zero before the name is used as a string.
        snapPoints[i].name[sizeof snapPoints[i].name - 1] = '\0';
    }
    // Highest position first; buildContextMenu depends on this order and walks backwards to list
    // the lowest first.
    std::sort(snapPoints, snapPoints + snapPointCount,
              [](const SnapPoint& a, const SnapPoint& b) { return a.position > b.position; });
}

// Moves v to the nearest snap point. Positions are fractions of the range, so v is converted to a
// fraction first and back at the end. It returns v unchanged unless snapWithAlt was set by the
// press and there are points to use.
float AM_View_Slider::snapToPoints(float v) const
{
    const AM_ParameterPort* port = const_cast<AM_View_Slider*>(this)->getPort(kPortSnapping);
    if (!snapWithAlt || !port || port->parameter < 0 || snapPointCount == 0 || range() == 0.0f) return v;
    const float u = (v - minValue) / range();
    const SnapPoint* above = nullptr;
    const SnapPoint* below = nullptr;
    // Finds the closest point on each side. A point exactly at u counts as below, which makes its
    // distance 0 so that it wins.
    for (std::int32_t i = 0; i < snapPointCount; ++i)
    {
        const SnapPoint& s = snapPoints[i];
        if (s.position > u && (!above || s.position < above->position)) above = &s;
        if (s.position <= u && (!below || s.position > below->position)) below = &s;
    }
    float w = 0.0f;
    // Points at 0.25 and 0.75 with u = 0.45 have distances 0.3 and 0.2, so 0.25 wins. A tie also
    // goes to the lower point.
    if (above && below)
        w = above->position - u < u - below->position ? above->position : below->position;
    else if (above)
        w = above->position - u < u ? above->position : 0.0f;
    else
        w = 1.0f - u <= u - below->position ? 1.0f : below->position;
    return minValue + range() * w;
}

// --- the mouse ----------------------------------------------------------------------------

bool AM_View_Slider::iterativeApplies() const
{
    return integerValued &&
           (iterativeMode == 2 || (iterativeMode == 1 && std::floor(range() + 0.5f) == 1.0f));
}

bool AM_View_Slider::hideMouseOnDrag()
{
    return viewMan && viewMan->getHideMouseOnDrag(1) != 0;
}

// Reads the snap points already in memory, so loadSnapPoints has to run before it, as
// playMouseDown does.
void AM_View_Slider::buildContextMenu(AM_Menu::Menu& menu)
{
    if (buildModulationMenu(menu)) menu.addSeparator();
    addMidiLearnMenuEntries(menu);
    addAssignMenuItems(menu);
    if (snapPointCount == 0) return;
    menu.addSeparator();
    for (std::int32_t j = snapPointCount - 1; j >= 0; --j)
    {
        const float position = snapPoints[j].position;
        // The position is captured by value, so the entry keeps its target even if the snap points
        // are reloaded or sorted anew before it is picked.
        menu.addAction(std::string("set to ") + snapPoints[j].name, true,
                       [this, position] { setAndSendValue(minValue + range() * position); });
    }
}

// Handles a press in order of priority: modulation depth, context menu, click stepping, reset with
// Control, and last the start of a drag. Stepping and reset return false because they finish
// within the press; a drag returns true.
bool AM_View_Slider::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    if (!(modifiers & AM_Modifier::Secondary) && beginModDepthChange(p, modifiers)) return true;
    // Loaded ahead of both uses: the context menu lists the points and a drag with Alt snaps to
    // them.
    loadSnapPoints();
    snapWithAlt = !vertical && (modifiers & AM_Modifier::Alt);
    if (isEditable()) valueMapping.parseDetents();
    const bool connected = getParamInfo(kPortValue) != nullptr;
    if ((modifiers & AM_Modifier::Secondary) && connected)
    {
        AM_Menu::Menu menu(viewMan);
        buildContextMenu(menu);
        return viewMan && !menu.empty() && viewMan->showMenuAt(p, 0, menu);
    }
    const AM_ParameterPort* feedback = getPort(kPortFeedback);
    const bool feedbackConnected = feedback && feedback->parameter >= 0;
    if (iterativeApplies())
    {
        // With feedbackIsValue the feedback is the true state, so it is taken over first and the
        // step starts from what is shown.
        if (feedbackIsValue && feedbackConnected) setAndSendValue(feedbackValue);
        // Adds 1 to the rounded value and wraps. In a range of 0 to 2, value 1 gives floor(2.5) =
        // 2, and value 2 gives 3, which is above the maximum and returns to 0.
        float v = std::floor(value + 1.5f);
        if (v > maxValue) v = minValue;
        setAndSendValue(v);
        return false;
    }
    if (modifiers & AM_Modifier::Control)
    {
        setAndSendValue(applyParameterCurve(kPortValue, 1, defaultValue));
        return false;
    }
    if (feedbackIsValue && feedbackConnected) setAndSendValue(feedbackValue);
    if (integerValued)
        positionFromPoint = true;
    else
    {
        positionFromPoint = false;
        drag.fine = (modifiers & AM_Modifier::Shift) != 0;
        // Upright sliders always drag relatively, and Shift forces it for the others. Alt turns
        // enableRelative off for this drag, because snapping needs the pointer's position, though
        // Shift still wins over Alt.
        relativeDrag = vertical || drag.fine || (enableRelative && !snapWithAlt);
        // For a slider across without relative drag, a range above 3 takes its value straight from
        // the pointer. Smaller ranges go on to the handle-following part of playMouseDrag.
        if (!relativeDrag && !drag.fine && range() > 3.0f)
        {
            AM_STD::logPrintf("click ain't in handle, we set a straight value");
            positionFromPoint = true;
        }
    }
    // In the absolute modes the press itself moves the value, as if it were the first drag step.
    // In relative mode the value stays, and drag only records where the movement starts.
    if (positionFromPoint || !relativeDrag)
        playMouseDrag(p);
    else
    {
        drag.form(vertical, &valueMapping);
        drag.press(p, value, minValue, maxValue);
    }
    // Sends the current value once more, so a relative press that moved nothing still sends it.
    sendParameterValue(kPortValue, &value);
    return true;
}

// Follows the mode chosen by the press. The tests run from most to least specific, so their order
// decides which rule wins when several apply.
AM_DragResult AM_View_Slider::playMouseDrag(const vec2& p)
{
    if (modDepthDragging)
    {
        // Moving up raises the depth, hence old y less new y. The stored point advances with every
        // move, so each call passes on only the newest distance.
        setModDepthFromDrag(lastDragPoint.y - p.y);
        lastDragPoint = p;
        return AM_DragResult::HideBackToStart;
    }
    if (iterativeApplies()) return AM_DragResult::KeepPointer;
    // An empty range has no position to move to: nothing is sent.
    if (range() == 0.0f) return AM_DragResult::KeepPointer;
    drag.form(vertical, &valueMapping);
    if (positionFromPoint)
    {
        float v = valueAtPoint(p);
        // Fractional values first lose the room that detents take up on the track, then get
        // quantized, and only then snap, so the snap point has the last word.
        v = integerValued ? std::floor(v + 0.5f)
                          : snapToPoints(valueMapping.quantize(
                                valueMapping.removeDetentSpace(v, minValue, maxValue), 0.0f, 1.0f));
        setAndSendValue(v);
        return AM_DragResult::KeepPointer;
    }
    const auto set = [this](float v) { setAndSendValue(v); };
    const auto hides = [this] { return hideMouseOnDrag(); };
    if (drag.fine)
    {
        drag.fineTo(p, value, minValue, maxValue,
                    relativeMoveMultiplier != 0.0f ? relativeMoveMultiplier : 1.0f, hides, set);
        return AM_DragResult::KeepPointer;
    }
    // When each unit of value has more than 100 pixels, as with a range of 1 on a slider 150 long,
    // the pointer's position alone resolves hundredths. This test comes before relativeDrag, so
    // such sliders follow the pointer even when the press chose relative mode.
    if ((vertical ? bounds.height : bounds.width) > range() * 100.0f)
    {
        float v = valueAtPoint(p);
        v = integerValued
                ? AM_ValueDrag::roundToHundredthStepsHalfUp(v)
                : valueMapping.quantize(valueMapping.removeDetentSpace(v, minValue, maxValue), 0.0f, 0.01f);
        setAndSendValue(v);
        return AM_DragResult::KeepPointer;
    }
    if (relativeDrag)
    {
        drag.to(p, value, minValue, maxValue, valuePerPixel(), hides, set);
        return AM_DragResult::KeepPointer;
    }
    // The handle's centre follows the pointer along the frame less the handle.
    const float half = std::floor(handleLength * 0.5f);
    const AM_ValueDrag::Track handle =
        vertical ? AM_ValueDrag::Track{bounds.y + 1.0f + half, bounds.height - 2.0f - handleLength, true}
                 : AM_ValueDrag::Track{bounds.x + 1.0f + half, bounds.width - 2.0f - handleLength};
    float u = handle.place(vertical ? p.y : p.x);
    // No travel has no position to map: the value stays.
    if (!std::isfinite(u)) return AM_DragResult::KeepPointer;
    if (integerValued) u = std::floor(u * range() + 0.5f) / range();
    float v = upsideDown ? maxValue - range() * u : minValue + range() * u;
    if (!integerValued) v = snapToPoints(valueMapping.removeDetentSpace(v, minValue, maxValue));
    // Pointer moves that do not change the value send nothing.
    if (v != value) setAndSendValue(v);
    return AM_DragResult::KeepPointer;
}

// Ending a depth drag leaves the value alone, so wantRTZ takes the slider back to its default only
// after a press that was not changing modulation depth.
void AM_View_Slider::playMouseUp(const vec2&)
{
    if (modDepthDragging)
        modDepthDragging = false;
    else if (wantRTZ)
        setAndSendValue(defaultValue);
}

void AM_View_Slider::playDoubleClick(const vec2& p, std::uint32_t modifiers)
{
    if (resetParameter(p, modifiers)) return;
    if (iterativeApplies())
    {
        // A double click on a stepping slider counts as a further full click, so that fast
        // clicking advances once per click.
        mouseDown(p, modifiers);
        mouseUp(p);
        return;
    }
    if (!getParamInfo(kPortValue) || !viewMan) return;
    // The undo entry is made before the value changes and committed after it, so the change falls
    // between the two calls.
    viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter", kPortValue, this));
    setAndSendValue(valueMapping.cycleSpots
                        ? valueMapping.nextCycleSpot(value, minValue, maxValue, defaultValue)
                        : defaultValue);
    viewMan->commitUndo();
}

// Steps the value by the wheel. It is ignored for a slider that returns to its default, since a
// wheel has no release to trigger the return, and while a mouse gesture is running.
void AM_View_Slider::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                                bool)
{
    if (dragModDepth(point, dy, modifiers)) return;
    if (wantRTZ || mouseGestureActive || !enabled || !viewMan) return;
    // The pending flag lets one undo entry stand for a run of wheel events. It is set here and has
    // to be cleared elsewhere before a new entry is made.
    if (getParamInfo(kPortValue) && !viewMan->isWheelUndoPending())
    {
        viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter", kPortValue, this));
        viewMan->setWheelUndoPending(true);
    }
    drag.fine = (modifiers & AM_Modifier::Shift) != 0;
    float step = 1.0f;
    // A range of 1 or less would be crossed by a single whole step, so it uses hundredths. A
    // two-value parameter also has a range of 1, but its valueNames keep it at whole steps.
    if (drag.fine || (std::fabs(range()) <= 1.0f && valueNames.empty()))
    {
        step = 0.01f;
        drag.fine = true;
    }
    std::int32_t d = 0;
    if (!viewMan->getMouseWheelMode())
    {
        // In this mode only dy moves the slider, so mainly sideways events are dropped: dx = 5
        // with dy = 2 is ignored, dx = 4 with dy = 2 still counts.
        if (std::abs(dx) > 2 * std::abs(dy)) return;
        d = vertical ? dy : (viewMan->getScrollHorizontal(true) ? dy : -dy);
    }
    else
        d = vertical ? dy : -dx;
    if (upsideDown) d = -d;
    const float next = AM_ValueDrag::stepped(value, d, step);
    // Coarse steps pass through the detent mapping as a difference from the current value; fine
    // steps skip it and are used as they are.
    float v = drag.fine ? next : valueMapping.mapDrag(next - value, value, minValue, maxValue);
    v = AM_ValueDrag::clampToRange(v, minValue, maxValue);
    if (v != value) setAndSendValue(v);
}

// Shows the value on hover. Parameters flagged with kParamHint_NoHover return false and show
// nothing, and an unconnected slider returns true without any text.
bool AM_View_Slider::mouseEnter(const vec2&, const vec2&)
{
    const AM_ParamInfo* p = getParamInfo(kPortValue);
    if (p && (p->flags & kParamHint_NoHover)) return false;
    if (p && integerValued)
        showIntegerInfo();
    else if (p)
    {
        // The value is put through the parameter's curve for display only; the stored value stays
        // untouched.
        const float shown = applyParameterCurve(kPortValue, 0, value);
        showParameterValue(kPortValue, &shown);
    }
    return true;
}

// Polls feedback and meter while the slider is visible, and asks for a redraw only when something
// shown has changed. A hidden slider skips the poll, so its meter resumes from the old level.
void AM_View_Slider::timerTick()
{
    if (!isVisible(true) || !viewMan) return;
    AM_View_Interface* vi = viewMan->getViewInterface();
    if (!vi) return;
    const AM_ParameterPort* feedback = getPort(kPortFeedback);
    if (feedback && feedback->parameter >= 0)
    {
        const float v = vi->getParameterValue(feedback->parameter, false);
        if (v != feedbackValue)
        {
            feedbackValue = v;
            invalidate();
        }
    }
    const AM_ParameterPort* meter = getPort(kPortMeter);
    AM_Graphic* meterGraphic = getGraphic(kGraphicMeter);
    if (!meter || meter->parameter < 0 || !meterGraphic) return;
    meterValue = vi->getParameterValue(meter->parameter, false);
    // Smoothing covers part of the remaining distance on each tick. From 0 towards 1 it goes 0.75,
    // then 0.9375; from 1 towards 0 it goes 0.8, then 0.64. Differences up to 0.0001 are ignored,
    // which ends the redraws once the level has settled.
    if (!meterInterpolate)
        meterSmoothed = meterValue;
    else if (const float diff = meterValue - meterSmoothed; std::fabs(diff) > 0.0001f)
    {
        // Meters rise fast and fall slowly, as the eye reads a level.
        meterSmoothed += diff * (diff > 0.0f ? 0.75f : 0.2f);
        invalidate();
    }
    std::int32_t frames = 1;
    if (auto* strip = dynamic_cast<AM_MultiFrameGraphic*>(meterGraphic)) frames = strip->getNumFrames();
    // Adding 0.5 before the cast rounds to the nearest frame: 11 frames at level 0.37 give 3.7 +
    // 0.5 = 4.2 and so frame 4. A graphic that is not a strip has one frame and stays at 0.
    const auto frame = static_cast<std::int32_t>(static_cast<float>(frames - 1) * meterSmoothed + 0.5f);
    if (frame != meterFrame)
    {
        meterFrame = frame;
        invalidate();
    }
}

// Where the handle stands on its track, from 0 to 1. The clamp keeps the handle inside even if an
// outside value exceeds the range, and an empty range counts as 0 before any reversal.
float AM_View_Slider::handleFraction() const
{
    const float span = range();
    const float t = span == 0.0f ? 0.0f : std::clamp((value - minValue) / span, 0.0f, 1.0f);
    return upsideDown ? 1.0f - t : t;
}

// Gives the handle's centre for the current value. It recomputes the rectangle because the value
// may have changed since the last draw, and it updates handleRect and handleLength as a side
// effect.
std::optional<vec2> AM_View_Slider::getPointerReturnPoint()
{
    handleRect = handleRectFor(getGraphic(kGraphicHandle), handleFraction());
    handleLength = vertical ? handleRect.height : handleRect.width;
    return vec2{handleRect.x + handleRect.width * 0.5f, handleRect.y + handleRect.height * 0.5f};
}

// --- drawing ------------------------------------------------------------------------------

void AM_View_Slider::draw(AM_Context& context)
{
    // With feedbackIsValue, drawing also changes state: the feedback replaces the value before any
    // position is computed from it.
    if (feedbackIsValue) value = feedbackValue;
    const float span = range();
    const float t = handleFraction();
    const AM_Rect inner = innerRect();
    if (AM_Graphic* g = getGraphic(kGraphicBackground))
    {
        float position = backgroundNeedsValue ? t : 1.0f;
        // The background graphic then shows the modulation state instead of the value: 0 when the
        // slider cannot be modulated, 0.5 when it can, and 1 while a depth parameter is active.
        if (bgSwitchModAssign) position = !isModulatable() ? 0.0f : activeDepthParameter ? 1.0f : 0.5f;
        g->paint(context, bgFullRect ? bounds : inner, position, 0.0f, 1.0f, nullptr, nullptr);
    }
    AM_Graphic* handle = getGraphic(kGraphicHandle);
    handleRect = handleRectFor(handle, t);
    handleLength = vertical ? handleRect.height : handleRect.width;
    if (handle) handle->paint(context, handleRect, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    const AM_ParameterPort* meter = getPort(kPortMeter);
    if (AM_Graphic* g = getGraphic(kGraphicMeter); g && meter && meter->parameter >= 0)
    {
        AM_Rect where = bounds;
        // Without a handle graphic the meter stays on the full bounds, since the handle rectangle
        // then has no length.
        if (meterRect == 1 && handle) where = handleRect;
        if (meterRect == 2) where = handleRectFor(g, meterSmoothed);
        g->paint(context, where, meterSmoothed, 0.0f, 1.0f, nullptr, nullptr);
    }
    if (AM_Colour* c = getColour(kColourBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(kColourBorder))
    {
        context.setColour(c);
        context.strokeRect(
            AM_Rect{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f}, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(kGraphicValue))
        g->paint(context, bounds, span == 0.0f ? 0.0f : (value - minValue) / span, 0.0f, 1.0f, nullptr,
                 nullptr);
    if (AM_Colour* c = getColour(kColourValue))
    {
        // One pixel is left free on every side for the border line.
        const AM_Rect barArea{bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f};
        const AM_ParameterPort* feedback = getPort(kPortFeedback);
        const bool showFeedback = feedback && feedback->parameter >= 0;
        // A connected feedback port supplies both the value and the range of the bar, so the two
        // always share one scale.
        const float m = showFeedback ? getMinValue(kPortFeedback) : minValue;
        const float r = showFeedback ? getMaxValue(kPortFeedback) - m : span;
        // Subtracting origin from both value and minimum moves the bar's starting point. For a
        // range of -10 to 10 and a value of 5, the bar covers 50% to 75% of the length from zero,
        // or 0% to 75% when it starts at the minimum.
        const float origin = valueBarFromMinimum ? m : 0.0f;
        context.setColour(c);
        context.fillRect(
            valueBarRect(barArea, vertical, (showFeedback ? feedbackValue : value) - origin, m - origin, r));
    }
    // In edit mode, nonzero insets are made visible by outlining the inner area in which the
    // handle moves.
    if (isEditable() && (leftInset != 0.0f || topInset != 0.0f || rightInset != 0.0f || bottomInset != 0.0f))
    {
        context.setColourRGBAf(0x88 / 255.0f, 0x00, 0x44 / 255.0f, 1.0f);
        context.strokeRect(inner, 1.0f);
    }
    if (isModulatable()) drawModulationBeam(context);
}

// Draws a line from the handle's centre to where the modulation reaches. It depends on handleRect
// being up to date, so the handle has to be placed first.
void AM_View_Slider::drawModulationAmount(AM_Context& context, float depth, bool half,
                                          const AM_Colour* colour, const AM_Colour* secondColour)
{
    if (depth == 0.0f) return;
    const float centreX = handleRect.x + handleRect.width * 0.5f;
    const float centreY = handleRect.y + handleRect.height * 0.5f;
    const float travel = bounds.height - handleRect.height - topInset - bottomInset;
    const float top = bounds.y + topInset + handleRect.height * 0.5f;
    const float bottom = bounds.y + bounds.height - bottomInset - handleRect.height * 0.5f;
    // Depth is in percent of the travel, and positive depth points up. With a travel of 80, a
    // depth of 50 reaches 40 pixels, or 20 when half is set. The clamp ends the line where the
    // handle's centre itself could go no further.
    const float end = std::clamp(centreY - travel * depth * 0.01f * (half ? 0.5f : 1.0f), top, bottom);
    context.setColour(colour);
    context.drawLine(vec2{centreX, centreY}, vec2{centreX, end}, 3.0f);
    // The second line is half as wide and lies over the first, which stays visible as a rim on
    // both sides.
    context.setColour(secondColour);
    context.drawLine(vec2{centreX, centreY}, vec2{centreX, end}, 1.5f);
}

// --- messages, skin text and the inspector ------------------------------------------------

std::int32_t AM_View_Slider::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                            void* data)
{
    // A pane deleted in edit mode tells every control on its way out; an attached one
    // must not stay behind as a dangling slot.
    if (message == kMsg_ControlDeleted)
        if (auto* deleted = dynamic_cast<AM_ViewControl*>(sender))
        {
            if (layerSelection.forgetClient(deleted)) layerSelection.updateLayerCount();
            // If the deleted control was the source of the depth being edited, that selection is
            // dropped too, so that sourceControl is not used afterwards.
            if (activeDepthParameter && static_cast<AM_ViewControl*>(sourceControl) == deleted)
                selectModulation(nullptr, nullptr);
        }
    return AM_View_ModClient::receiveMessage(sender, message, argument, data);
}

// Carries over the slider's layout and meter settings after the base class has copied its own.
// Attached panes are not among them, so this step leaves the copy's slots alone.
void AM_View_Slider::cloned(AM_ViewControl* copy)
{
    AM_View_ModClient::cloned(copy);
    if (auto* slider = dynamic_cast<AM_View_Slider*>(copy))
    {
        slider->vertical = vertical;
        slider->upsideDown = upsideDown;
        slider->valueBarFromMinimum = valueBarFromMinimum;
        slider->meterInterpolate = meterInterpolate;
        slider->meterRect = meterRect;
    }
}

// A null pane is a normal argument here: the "none" menu entry uses it.
void AM_View_Slider::attachPane(AM_ViewControl* pane, std::int32_t slot)
{
    if (layerSelection.attachPane(pane, slot)) layerSelection.updateLayerCount();
    invalidate();
}

// Applies one property from skin text, using the names and values that outputControl and
// outputProperties write. Names not handled here go to the base class.
void AM_View_Slider::setProperty(const char* name, std::int32_t id, const char* text)
{
    if (!name || !text) return;
    if (std::strcmp(name, "direction") == 0)
    {
        // Anything other than "vertical" means across; the order and valueBarFromMinimum
        // properties likewise treat any unexpected text as off.
        vertical = std::strcmp(text, "vertical") == 0;
        invalidate();
        return;
    }
    if (std::strcmp(name, "order") == 0)
    {
        upsideDown = std::strcmp(text, "upsideDown") == 0;
        invalidate();
        return;
    }
    if (std::strcmp(name, "valueBarFromMinimum") == 0)
    {
        valueBarFromMinimum = std::strcmp(text, "YES") == 0;
        invalidate();
        return;
    }
    if (std::strcmp(name, "clientpane") == 0)
    {
        // id is the slot number and comes from text, so it is checked against the slot count
        // before use.
        if (id < 0 || id >= LayerSelectionExtension::kMaxClients || !viewMan) return;
        // The pane is looked up by name in the live control tree, so it has to exist before this
        // property is applied.
        auto* pane = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(viewMan->getRootControl(), text));
        if (!pane)
        {
            AM_STD::logPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(), text);
            return;
        }
        attachPane(pane, id);
        return;
    }
    AM_View_ModClient::setProperty(name, id, text);
    // The base class handles the property first, and the detents are parsed afterwards so that
    // they follow the new text.
    if (std::strcmp(name, "detents") == 0) valueMapping.parseDetents();
}

void AM_View_Slider::outputControl(std::FILE* file)
{
    AM_View_ModClient::outputControl(file);
    if (!file) return;
    // The direction is written every time, while the two flags below are written only when set,
    // because leaving them out means off.
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", getName(),
                 vertical ? "vertical" : "horizontal");
    if (upsideDown)
        std::fprintf(file, "\nPROPERTY control='%s' name='order' id='0' value='upsideDown'", getName());
    if (valueBarFromMinimum)
        std::fprintf(file, "\nPROPERTY control='%s' name='valueBarFromMinimum' id='0' value='YES'",
                     getName());
}

void AM_View_Slider::outputProperties(std::FILE* file)
{
    AM_View_ModClient::outputProperties(file);
    if (!file) return;
    // The slot index is written as the id, which lets setProperty put each pane back into the same
    // slot. Empty slots are skipped.
    for (std::int32_t i = 0; i < LayerSelectionExtension::kMaxClients; ++i)
        if (const AM_ViewControl* pane = layerSelection.clientPanes[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'", getName(), i,
                         pane->getName());
}

// Fills the property list in three parts: the base entries, the slider's own, and those of
// valueMapping. Each part continues at n, the number of records used so far.
std::int32_t AM_View_Slider::describeProperties(AM_View_Property* records)
{
    std::int32_t n = declareMatrixSpotProperties(records);
    // The slider's own records are added all together or not at all. kOwnProperties has to cover
    // the thirteen records appended below, or this check no longer protects the end of the array.
    if (n > AM_ValueMapping::kMaxDescriptors - kOwnProperties)
        logPropertyListOverflow(this, n, kOwnProperties, AM_ValueMapping::kMaxDescriptors);
    else
    {
        using P = AM_View_Property;
        records[n++] = makePropertyRecord(P::kFloat, "relativeMoveMultiplier", &relativeMoveMultiplier, 0.1f,
                                          10.0f, 1.0f, 0.1f);
        records[n++] = makePropertyRecord(P::kYesNo, "enableRelative", &enableRelative, 0, 1, 1, 1);
        // n is advanced only on the next line, so that the name list lands in this same record.
        records[n] = makePropertyRecord(P::kInteger, "Meter Rect", &meterRect, 0, 2, 0, 1);
        records[n++].nameList = kMeterRectNames;
        records[n++] = makePropertyRecord(P::kYesNo, "Meter Interpolate", &meterInterpolate, 0, 1, 0, 1);
        records[n++] = makePropertyRecord(P::kYesNo, "BG Switch ModAssign", &bgSwitchModAssign, 0, 1, 0, 1);
        records[n++] = makePropertyRecord(P::kYesNo, "BG Full Rect", &bgFullRect, 0, 1, 1, 1);
        records[n++] =
            makePropertyRecord(P::kYesNo, "backgroundNeedsValue", &backgroundNeedsValue, 0, 1, 0, 1);
        records[n++] = makePropertyRecord(P::kYesNo, "wantRTZ", &wantRTZ, 0, 1, 0, 1);
        records[n++] = makePropertyRecord(P::kYesNo, "feedbackIsValue", &feedbackIsValue, 0, 1, 0, 1);
        records[n++] = makePropertyRecord(P::kFloat, "bottomInset", &bottomInset, 0, 20, 0, 1);
        records[n++] = makePropertyRecord(P::kFloat, "topInset", &topInset, 0, 20, 0, 1);
        records[n++] = makePropertyRecord(P::kFloat, "rightInset", &rightInset, 0, 20, 0, 1);
        records[n++] = makePropertyRecord(P::kFloat, "leftInset", &leftInset, 0, 20, 0, 1);
    }
    return valueMapping.addProperties(this, records, n);
}

std::size_t AM_View_Slider::textPropertyCapacity(const AM_View_Property& record) const
{
    // The record is recognised by the address it points to, not by its name, so this holds as long
    // as the detents record points at valueMapping.detents itself.
    return record.value == valueMapping.detents ? sizeof valueMapping.detents
                                                : AM_View_ModClient::textPropertyCapacity(record);
}

// Adds the slider's entries to the edit menu. Only a top-level call starts the menu and runs it;
// otherwise the entries join a menu that the caller has begun.
bool AM_View_Slider::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_View_ModClient::buildEditMenu(point, false);
    auto tick = [](bool on) { return AM_Menu::Action::kCheckable | (on ? AM_Menu::Action::kChecked : 0u); };
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // The id packs two numbers: the entry in the upper 16 bits and the command in the lower 16.
    // executeMenuCommand takes them apart in the same way.
    vm.addPopupItem(0, (kEntryVertical << 16) | AM_EditMenuCmd_ControlSpecific, "vertical", nullptr,
                    tick(vertical), nullptr);
    vm.addPopupItem(0, (kEntryUpsideDown << 16) | AM_EditMenuCmd_ControlSpecific, "upsideDown", nullptr,
                    tick(upsideDown), nullptr);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    addControlTypeMenu(this, "Control Type", kCmdChooseContainer);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // The panes are listed here, under a kind of their own: sharing the container kind
    // with the control-type entries would also assign the pane as the port's control type.
    const std::int32_t sub = vm.addSubMenu(0, "Attach Pane", nullptr, false);
    vm.addPopupItem(sub, kCmdAttachPane, "none", nullptr, 0, nullptr);
    forEachOfType<AM_View_Pane>(
        vm.getRootControl(),
        [&](AM_View_Pane* pane)
        {
            // A pane is ticked if it sits in any slot, while picking an entry always assigns slot
            // 0.
            const bool attached =
                std::find(std::begin(layerSelection.clientPanes), std::end(layerSelection.clientPanes),
                          pane) != std::end(layerSelection.clientPanes);
            vm.addPopupItem(sub, kCmdAttachPane, pane->getName(), nullptr, tick(attached), pane);
        });
    if (topLevel) return vm.runMenu(0);
    return true;
}

// Handles the slider's own commands first and returns true for them; everything else is offered to
// the value learn commands and then to the base class. Entry number 0 is never taken as one of the
// slider's own.
bool AM_View_Slider::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                        const AM_MenuEntry& entry)
{
    const auto word = static_cast<std::uint32_t>(entry.id);
    if (kind == kEditMenuKind && entryNumber != 0 &&
        (word & 0xFFFFu) == static_cast<std::uint32_t>(kCmdAttachPane))
    {
        // The payload is the pane given when the menu was built. It is null for "none", which is
        // passed on as an empty slot.
        attachPane(static_cast<AM_ViewControl*>(entry.payload), 0);
        return true;
    }
    if (kind == kEditMenuKind && entryNumber != 0 &&
        (word & 0xFFFFu) == static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific) &&
        (word >> 16 == kEntryVertical || word >> 16 == kEntryUpsideDown))
    {
        (word >> 16 == kEntryVertical ? vertical : upsideDown) ^= true;
        invalidate();
        return true;
    }
    if (runValueLearnCommand(*this, kind, entryNumber, entry)) return true;
    return AM_View_ModClient::executeMenuCommand(point, kind, entryNumber, entry);
}
