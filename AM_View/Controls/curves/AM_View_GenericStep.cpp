/*
 * Edits a row of step values, nominally between −1 and 1, by mouse gestures, wheel, keys, menus
 * and clipboard, and exchanges them with bound parameters. Host values come in through
 * setParameterValue, while timerTick polls the ports that follow playback. Edits change the steps
 * array in place and then go out through sendSteps, with recordAndSend adding an undo entry first.
 * Most edits need a backup taken beforehand, because restoreUnselected uses it to undo the edit
 * outside the selection. Commands that depend on sample order pack the affected steps into a
 * workbench and unpack them afterwards.
 */
#include "AM_View/Controls/curves/AM_View_GenericStep.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/UnoSplineScript.h"
#include "ObjectLibrary/AM_GuiNoise.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

// Static, so the chosen drawing tool is shared by every control of this class.
std::int32_t AM_View_GenericStep::drawTool = AM_View_GenericStep::kFreehand;
// Shared in the same way, but the constructor sets it back to kErase, so creating another control
// also resets the choice for existing ones.
std::int32_t AM_View_GenericStep::modifierTool = AM_View_GenericStep::kErase;

namespace
{
// The step block: complex data of kind 9.
const std::int32_t kStepBlockKinds[] = {static_cast<std::int32_t>(kParamKind_Complex | (9u << 8))};
const std::int32_t kStepMeterKinds[] = {kParamKind_Meter};
const std::int32_t kStepIntKinds[] = {kParamKind_Int};
// Nine rows, the count passed to declareResources in the constructor; a row added here needs that
// count raised as well.
const AM_ViewPortDefinition kStepPorts[] = {
    {0, "Steps", 1, kStepBlockKinds},     {1, "Meter", 1, kStepMeterKinds},
    {2, "NumSteps", 1, kStepIntKinds},    {3, "StepMode", 1, kStepIntKinds},
    {4, "WaveMode", 1, kStepMeterKinds},  {5, "WaveVal", 1, kStepMeterKinds},
    {6, "GridLines", 1, kStepIntKinds},   {7, "GridSnap", 1, kStepIntKinds},
    {8, "UnipolarEdit", 1, kStepIntKinds}};
// Twelve names, again matching a count given to declareResources.
const AM_Name32 kStepColours[] = {AM_Name32("Background"), AM_Name32("Border"),    AM_Name32("Dot"),
                                  AM_Name32("Line"),       AM_Name32("Text"),      AM_Name32("SelectDot"),
                                  AM_Name32("Meter"),      AM_Name32("Fill"),      AM_Name32("SelectStep"),
                                  AM_Name32("MeterStep"),  AM_Name32("GridLines"), AM_Name32("BaseLine")};
const AM_Name32 kStepGraphics[] = {AM_Name32("Background")};
const AM_Name32 kDotShapes[] = {AM_Name32("square"), AM_Name32("circle"), AM_Name32("")};
const AM_Name32 kAlignments[] = {AM_Name32("loose"), AM_Name32("perfect"), AM_Name32("")};

// A waveform offered in the Shapes submenu, with the rule for spreading its phase over the steps.
struct ShapeRow
{
    // Used as the menu label.
    const char* name;
    bool endsOnLast; // phase increment 1/(N − 1), else 1/N
};
// Indexed by the Shape enumerators in applyShape and fillContextMenu, so the rows must keep the
// enumerators' order. With five steps Ramp advances by 1/4 and ends exactly on phase 1, while Sine
// advances by 1/5, so the last step does not repeat the first when the cycle loops.
const ShapeRow kShapes[] = {{"Ramp", true},    {"Triangle", false}, {"Sine", false},
                            {"Cosine", false}, {"Root", true},      {"Quadric", true}};

// Maps a phase from 0 to 1 onto a level from −1 to 1.
float shapeValue(AM_View_GenericStep::Shape shape, float x)
{
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    switch (shape)
    {
    case AM_View_GenericStep::kRamp:
        return 2.0f * x - 1.0f;
    case AM_View_GenericStep::kTriangle:
        // Phase 0 gives −1, 0.25 gives 0, 0.5 gives the peak of 1, and phase 1 is back at −1.
        return 1.0f - 2.0f * std::fabs(1.0f - 2.0f * x);
    case AM_View_GenericStep::kSine:
        return std::sin(kTwoPi * x);
    case AM_View_GenericStep::kCosine:
        // Negated so that the cycle starts at its lowest point and peaks in the middle.
        return -std::cos(kTwoPi * x);
    case AM_View_GenericStep::kRoot:
        // Rises quickly at first: phase 0.25 already reaches 0.
        return 2.0f * std::sqrt(x) - 1.0f;
    case AM_View_GenericStep::kQuadric:
        // The slow-starting counterpart of kRoot: phase 0.5 is still at −0.5.
        return 2.0f * x * x - 1.0f;
    }
    // Reached only by a value that matches no enumerator.
    return 0.0f;
}

float clampUnit(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

} // namespace

AM_View_GenericStep::AM_View_GenericStep(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 9, kStepPorts, 0, nullptr, 12, kStepColours, 1, kStepGraphics, true);
    setDefaultName(getObjectId());
    // Fills the whole array, including entries beyond the current step count. A noise value of 0
    // becomes −1 and a value of 1 becomes 1.
    for (float& v : steps)
        v = 2.0f * guiNoise() - 1.0f;
    // Selection, backup and workbench start cleared; the meter step at -1 marks none yet.
    modifierTool = kErase;
    setTakesMouseWheel(true);
    // Hit tests before the first picture use the bounds they will be drawn in.
    setInnerRectFromBounds();
}

AM_View_GenericStep::~AM_View_GenericStep() = default;

// The base class fills its records first and returns their number; eight more are appended from
// there, so the caller's array needs room for both. The records hold pointers to this object's
// fields.
std::int32_t AM_View_GenericStep::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_ViewControl::describeProperties(records);
    records[n++] = floatProperty("line width", &lineWidth, 1, 10, 1, 0.1f);
    records[n++] = floatProperty("dot size", &dotSize, 3, 10, 5, 0.1f);
    records[n++] = integerProperty("dot shape", &dotShape, kDotShapes, 0, 1, 0);
    // A percentage of the distance between two steps, used by stepWidth and stepBarRect.
    records[n++] = floatProperty("fader width", &faderWidth, 1, 100, 95, 1);
    // Setting 1 makes stepWidth and stepBarRect round down to whole pixels.
    records[n++] = integerProperty("pixel alignment", &pixelAlignment, kAlignments, 0, 1, 0);
    // Measured in pixels: the reach of a handle in hitTest and also the catching distance of the
    // soft snap in snapValue.
    records[n++] = floatProperty("dot sense radius", &dotSenseRadius, 1, 10, 5, 0.1f);
    records[n++] = floatProperty("grid line width", &gridLineWidth, 0.1f, 5, 1, 0.1f);
    records[n++] = floatProperty("base line width", &baseLineWidth, 0.1f, 5, 2, 0.1f);
    return n;
}

// True only when the port exists, is bound to a parameter and has parameter info. Callers
// dereference getPort and getParamInfo without further checks once this has returned true.
bool AM_View_GenericStep::connected(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0 && getParamInfo(port);
}

std::int32_t AM_View_GenericStep::clampedStep(std::int32_t step) const
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With 16
    // steps, 20 becomes 15 and −3 becomes 0.
    return std::clamp(step, 0, std::max(numSteps - 1, 0));
}

// --- ports -------------------------------------------------------------------------

bool AM_View_GenericStep::connectParameterPort(std::int32_t port, const AM_ParamInfo* p)
{
    // A maximum strictly between 16 and 32 marks the parameter as an index into kStepCountList;
    // otherwise its value is the step count itself.
    if (p && port == kPortNumSteps) numStepsIsIndex = p->maxValue > 16.0f && p->maxValue < 32.0f;
    // Without an index parameter the count is derived from the block size in bytes, four per
    // value: a maximum of 64 gives 16 steps.
    if (p && port == kPortSteps && !numStepsIsIndex)
        numSteps = std::clamp(static_cast<std::int32_t>(p->maxValue) / 4, 1, kMaxSteps);
    return AM_ViewControl::connectParameterPort(port, p);
}

// Takes a value from the host into the matching field, asks for a redraw only where something
// visible changed, and then passes it to the base class. The step block is the exception and
// returns early.
std::int32_t AM_View_GenericStep::setParameterValue(std::int32_t port, const void* value)
{
    if (!value) return AM_ViewControl::setParameterValue(port, value);
    // Reads the value as a float and truncates it towards zero, so 0.9 counts as 0. It may only be
    // called for ports that carry a single float.
    const auto whole = [value] { return static_cast<std::int32_t>(*static_cast<const float*>(value)); };
    switch (port)
    {
    case kPortSteps:
        // sendSteps hands out a pointer to this very array; if that pointer comes back, copying
        // would be pointless and memcpy does not allow overlapping ranges.
        if (value != steps.data() && connected(kPortSteps))
        {
            // The block is read at its parameter's size, but never beyond the 128 values.
            const auto bytes =
                std::clamp(static_cast<std::int32_t>(getParamInfo(kPortSteps)->maxValue), 0, kMaxBlockBytes);
            std::memcpy(steps.data(), value, static_cast<std::size_t>(bytes));
            // NaN needs its own test because std::clamp passes it through: both of its comparisons
            // are false for NaN.
            for (std::int32_t i = 0; i < bytes / 4; ++i)
                steps[static_cast<std::size_t>(i)] = std::isnan(steps[static_cast<std::size_t>(i)])
                                                         ? 0.0f
                                                         : clampUnit(steps[static_cast<std::size_t>(i)]);
            invalidate();
        }
        // The base would read the block as one float.
        return 0;
    case kPortNumSteps:
    {
        std::int32_t n = whole();
        // Translates the index into a count; the clamp keeps a stray index inside the list.
        if (numStepsIsIndex) n = kStepCountList[static_cast<std::size_t>(std::clamp(n, 0, 17))];
        // A count of at least 1 keeps the divisions and remainders by numSteps valid elsewhere.
        n = std::clamp(n, 1, kMaxSteps);
        if (n != numSteps)
        {
            numSteps = n;
            invalidate();
        }
        break;
    }
    case kPortStepMode:
    case kPortGridLines:
    {
        // The reference lets both ports share one compare, store and redraw path.
        std::int32_t& field = port == kPortStepMode ? stepMode : gridLines;
        if (whole() != field)
        {
            field = whole();
            invalidate();
        }
        break;
    }
    case kPortGridSnap:
        // Stored without a redraw; snapValue and mouseWheel pick it up the next time they run.
        gridSnap = whole();
        break;
    case kPortUnipolarEdit:
        if ((whole() != 0) != unipolarEdit)
        {
            unipolarEdit = whole() != 0;
            invalidate();
        }
        break;
    default:
        break;
    }
    return AM_ViewControl::setParameterValue(port, value);
}

// Publishes the current steps to the base class, the host and the info line. It records no undo,
// so drags can call it on each movement.
void AM_View_GenericStep::sendSteps()
{
    if (!connected(kPortSteps)) return;
    // Calls the base version explicitly: the override recognises its own array and returns before
    // the base would learn of the change.
    AM_ViewControl::setParameterValue(kPortSteps, steps.data());
    if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
        vi->view_setParameter(getPort(kPortSteps)->parameter, steps.data());
    // Reports the step last hit by a gesture or the wheel, since the commands that end up here
    // have no step of their own.
    showStepInfo(clampedStep(hitStep));
    invalidate();
}

void AM_View_GenericStep::showStepInfo(std::int32_t step)
{
    if (!viewMan || !connected(kPortSteps)) return;
    AM_InfoLine* line = viewMan->getInfoLine(0);
    if (!line) return;
    line->module = getParamInfo(kPortSteps)->ownerIndex;
    line->setNameText("Step Value");
    char text[32];
    // Steps are shown counted from 1 and values in percent: step 0 at 0.5 reads "#1=50.00". The
    // index is limited separately so that it cannot leave the array.
    std::snprintf(
        text, sizeof text, "#%d=%.2f", step + 1,
        static_cast<double>(steps[static_cast<std::size_t>(std::clamp(step, 0, kMaxSteps - 1))] * 100.0f));
    line->setValueText(text);
    viewMan->setInfoLineState(0, 1);
}

// Does nothing for an unconnected port, so commands can call it without testing first. Nothing
// here keeps a pointer to the new undo object once addUndo has it.
void AM_View_GenericStep::pushUndo(std::int32_t port)
{
    if (viewMan && connected(port))
        viewMan->addUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", getParamInfo(port), this));
}

void AM_View_GenericStep::recordAndSend()
{
    // The undo entry is created before sendSteps publishes the new block; the other way round, it
    // would be built when the parameter already carries the edit.
    pushUndo(kPortSteps);
    sendSteps();
}

// --- geometry ------------------------------------------------------------------------

void AM_View_GenericStep::setInnerRectFromBounds()
{
    // Leaves a margin of five pixels on each side: bounds of 200 by 100 give an inner area of 190
    // by 90.
    innerRect = {bounds.x + 5, bounds.y + 5, bounds.width - 10, bounds.height - 10};
}

// Returns the distance from one step to the next, including the gap, not the width of a bar.
float AM_View_GenericStep::stepWidth() const
{
    const float n = static_cast<float>(std::max(numSteps, 1));
    // Chosen so that the last bar ends at the right edge with no gap after it. For a width of 395,
    // four steps and a fader width of 95, the pitch is 39500 / 395 = 100: three pitches plus one
    // bar of 95 fill the width.
    float s = 100.0f * innerRect.width / (100.0f * n - (100.0f - faderWidth));
    // With many steps in a narrow control this can round down to 0, which hitTest has to allow
    // for.
    if (pixelAlignment == 1) s = std::floor(s);
    return s;
}

AM_Rect AM_View_GenericStep::stepBarRect(std::int32_t i) const
{
    const float s = stepWidth();
    // Below a pitch of three pixels a proportional bar would nearly vanish, so the plain line
    // width is used instead.
    float bar = lineWidth;
    if (s >= 3.0f)
    {
        bar = faderWidth * s / 100.0f;
        if (pixelAlignment == 1) bar = std::floor(bar);
        // Rounding down must not make the bar disappear.
        bar = std::max(bar, 1.0f);
    }
    const float zero = innerRect.y + std::trunc(innerRect.height) / 2;
    const float v = steps[static_cast<std::size_t>(std::clamp(i, 0, kMaxSteps - 1))];
    const float top = valueHeight(v);
    const float x = innerRect.x + static_cast<float>(i) * s;
    // Each end half a pixel outwards: the zero end away from the value, the value end beyond it.
    const float dir = top < zero ? -0.5f : 0.5f;
    // With the zero line at y = 50 and the value at y = 20, the bar runs from 50.5 up to 19.5.
    return makeRectFromPoints({x, zero - dir}, {x + bar, top + dir});
}

// Turns a point into a step, a level and whether a handle was touched. Bank 0 tests the handles of
// the live steps, any other bank those of the backup. The returned step can lie beyond the last
// one and the level outside −1 to 1, so callers limit them as needed.
AM_View_GenericStep::Hit AM_View_GenericStep::hitTest(float x, float y, std::int32_t bank) const
{
    const auto& values = bank == 0 ? steps : backup;
    const float s = stepWidth();
    const float x0 = innerRect.x, y0 = innerRect.y, h = innerRect.height;
    Hit hit;
    // Shifts by half the gap, so the border between two steps lies in the middle of the gap. At a
    // pitch of 100 and a fader width of 95, x = 97.5 from the left edge is exactly where step 1
    // begins.
    const float m = s > 0 ? (x - x0 + s * 0.5f * (100.0f - faderWidth) * 0.01f) / s : 0.0f;
    // A point left of the control counts as step 0.
    const std::int32_t base = std::max(static_cast<std::int32_t>(m), 0);
    // The top edge gives 1, the middle 0 and the bottom −1; in a height of 100, a point 25 pixels
    // down gives 0.5.
    hit.value = h > 0 ? (y0 + h / 2 - y) / (h / 2) : 0.0f;
    const auto valueOf = [&](std::int32_t i)
    { return values[static_cast<std::size_t>(std::clamp(i, 0, kMaxSteps - 1))]; };
    if (s >= dotSenseRadius / 2)
    {
        hit.step = base;
        const float cx = x0 + static_cast<float>(base) * s + s / 2;
        const float cy = valueHeight(valueOf(base));
        const float dy = y - cy;
        // The sideways distance is scaled to −1 to 1 across the step, so the touch depends almost
        // entirely on height. With a radius of 5 and a pitch of 20, a point 8 pixels beside and 3
        // below the handle has a distance of about 3.1 and still hits.
        const float dx = (x - cx) / (s > 2 ? s / 2 : 1.0f);
        hit.onHandle = dotSenseRadius >= std::sqrt(dy * dy + dx * dx);
        return hit;
    }
    // Steps too narrow for their handles: the nearest handle of the neighbourhood.
    float best = 0.0f;
    // −1 means that no candidate has been seen, so the first one is accepted whatever its
    // distance.
    std::int32_t bestStep = -1;
    for (std::int32_t i = std::max(base - 5, 0); i <= std::min(base + 5, numSteps - 1); ++i)
    {
        const float cx = x0 + static_cast<float>(i) * s + s / 2;
        const float cy = valueHeight(valueOf(i));
        const float d = std::hypot(x - cx, y - cy);
        if (bestStep < 0 || d < best)
        {
            best = d;
            bestStep = i;
        }
    }
    // If even the nearest handle is out of reach, the column under the pointer is taken and no
    // handle is reported.
    if (bestStep >= 0 && best <= dotSenseRadius)
    {
        hit.step = bestStep;
        hit.onHandle = true;
    }
    else
        hit.step = base;
    return hit;
}

// Pulls a level towards the grid: mode 0 leaves it alone, mode 2 returns the nearest line, and
// other modes do so only when the line is close.
float AM_View_GenericStep::snapValue(float v) const
{
    if (gridSnap == 0) return v;
    // Fewer than one line per half counts as one.
    const std::int32_t g = std::max(gridLines, 1);
    float nearest = -1.0f, distance = 0.0f;
    // There are 2g + 1 levels from −1 to 1, both ends included. With four lines per half they are
    // 0.25 apart, and 0.3 goes to 0.25.
    for (std::int32_t i = 0; i <= 2 * g; ++i)
    {
        const float level = -1.0f + static_cast<float>(i) / static_cast<float>(g);
        const float d = std::fabs(level - v);
        if (i == 0 || d < distance)
        {
            nearest = level;
            distance = d;
        }
    }
    if (gridSnap == 2) return nearest;
    // Converts the dot radius from pixels to levels, the full height being 2. A radius of 5 in a
    // height of 100 gives 0.1: with four lines per half, 0.3 snaps to 0.25, but 0.37 is too far
    // from both neighbours and stays.
    const float limit = innerRect.height > 0 ? 2.0f * dotSenseRadius / innerRect.height : 0.0f;
    return distance < limit ? nearest : v;
}

// --- backup and workbench ------------------------------------------------------------

void AM_View_GenericStep::backupSteps()
{
    // Copies all 128 entries, not just the active ones, because later restores and smoothing read
    // the whole array.
    backup = steps;
}

// Lets an edit run over all steps first and then takes it back where no step is selected. It
// relies on a backup made before the edit; an older one would bring back stale values.
void AM_View_GenericStep::restoreUnselected()
{
    if (!selectionActive) return;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (!selected[i]) steps[i] = backup[i];
}

// Packs the steps to be edited side by side, so that order-dependent edits can ignore the holes in
// a selection: selected steps 1, 4 and 7 land in slots 0, 1 and 2. It reads the backup, not the
// live steps, so each pass of a drag starts from the values before the gesture.
void AM_View_GenericStep::prepareWorkbench()
{
    workbenchCount = 0;
    for (std::int32_t i = 0; i < numSteps; ++i)
    {
        if (selectionActive && !selected[static_cast<std::size_t>(i)]) continue;
        // Both copies start equal; the input stays untouched as the source while a command writes
        // the output.
        workbenchIn[static_cast<std::size_t>(workbenchCount)] = backup[static_cast<std::size_t>(i)];
        workbenchOut[static_cast<std::size_t>(workbenchCount)] = backup[static_cast<std::size_t>(i)];
        ++workbenchCount;
    }
    AM_STD::logPrintf("prepareWorkbench - %d samples", workbenchCount);
}

// Unpacks in the same order as prepareWorkbench. The selection and the step count must not change
// between the two calls, or the samples would land on other steps.
void AM_View_GenericStep::commitWorkbench()
{
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < numSteps && k < workbenchCount; ++i)
    {
        if (selectionActive && !selected[static_cast<std::size_t>(i)]) continue;
        steps[static_cast<std::size_t>(i)] = workbenchOut[static_cast<std::size_t>(k++)];
    }
    AM_STD::logPrintf("commitWorkbench - %d samples", k);
}

// --- timer and hover -------------------------------------------------------------------

void AM_View_GenericStep::timerTick()
{
    // An invisible control neither polls the host nor asks for redraws.
    if (!isVisible(true) || !viewMan) return;
    AM_View_Interface* vi = viewMan->getViewInterface();
    if (!vi) return;
    // Dereferences the port directly, so each use must sit behind a connected() test.
    const auto read = [&](std::int32_t port)
    { return vi->getParameterValue(getPort(port)->parameter, false); };
    // A WaveMode of 0 means the steps are not shown, and playMouseDown and mouseWheel then refuse
    // to edit. Without this port the steps count as shown.
    if (connected(kPortWaveMode))
    {
        const auto shown = static_cast<std::int32_t>(read(kPortWaveMode));
        if (shown != stepsShown) invalidate();
        stepsShown = shown;
    }
    else
        stepsShown = 1;
    if ((!connected(kPortWaveMode) || stepsShown != 0) && connected(kPortMeter))
    {
        float v = read(kPortMeter);
        const AM_ParamInfo* meter = getParamInfo(kPortMeter);
        // A meter value above the parameter's maximum is taken as its minimum.
        if (v > meter->maxValue) v = meter->minValue;
        meterValue = v;
        const auto step = static_cast<std::int32_t>(v);
        // The meter is truncated to a step number, so moving within one step causes no redraw.
        if (step != meterStep)
        {
            meterStep = step;
            invalidate();
        }
    }
    // What follows tracks the meter as a phase and is needed only when the steps are hidden or
    // unbound.
    if (stepsShown != 0 && connected(kPortSteps)) return;
    if (connected(kPortMeter))
    {
        const float p = read(kPortMeter);
        ++idleTicks;
        // A movement above 0.002 counts as running and restarts the idle count. Once the phase
        // stands still, redraws go on until idleTickLimit is reached and then stop.
        if (std::fabs(wavePhase - p) > 0.002f)
        {
            wavePhase = p;
            idleTicks = 0;
            invalidate();
        }
        else if (idleTicks < idleTickLimit)
            invalidate();
        if (connected(kPortWaveVal)) waveValue = read(kPortWaveVal);
    }
}

bool AM_View_GenericStep::mouseEnter(const vec2& point, const vec2& previous)
{
    // Entering is treated as a move, so the step under the pointer is highlighted at once.
    mouseMoved(point, previous);
    return true;
}

void AM_View_GenericStep::mouseMoved(const vec2& point, const vec2&)
{
    if (!drawnOnce) return;
    const Hit hit = hitTest(point.x, point.y, 0);
    // Compared before the field is overwritten, so that touching or leaving a handle redraws even
    // within the same step.
    const bool dotChanged = hit.onHandle != hoverOnDot;
    hoverOnDot = hit.onHandle;
    const std::int32_t step = clampedStep(hit.step);
    if (connected(kPortSteps)) showStepInfo(step);
    if (step != hoverStep || dotChanged)
    {
        hoverStep = step;
        invalidate();
    }
}

void AM_View_GenericStep::mouseExited(const vec2&, const vec2&)
{
    // −1 means that no step is hovered; a second exit therefore causes no redraw.
    if (!drawnOnce || hoverStep == -1) return;
    hoverOnDot = false;
    hoverStep = -1;
    invalidate();
}

// --- gestures --------------------------------------------------------------------------

bool AM_View_GenericStep::playMouseDown(const vec2& point, std::uint32_t flags)
{
    // Kept for the whole gesture, as dragHandleTo compares the Shift state with it. The method
    // chooses dragKind for playMouseDrag: 0 freehand, 1 drawing tool, 2 modifier tool, 3 select, 4
    // deselect, 5 no action, 6 a held handle.
    pressFlags = flags;
    if (stepsShown == 0 || !connected(kPortSteps)) return false;
    // Taken before any branch, since the drags and the shape commands of the context menu all use
    // this snapshot.
    backupSteps();
    dragHandle = -1;
    pressX = point.x;
    pressY = point.y;
    // In step mode 1 the point is moved half a pitch right, so that a step is chosen by nearness
    // to its left edge: at a pitch of 100, x = 60 counts as step 1. dragFreehand makes the same
    // shift.
    if (stepMode == 1) pressX += stepWidth() / 2;
    const Hit hit = hitTest(pressX, pressY, 0);
    hitStep = hit.step;
    hitValue = hit.value;
    pressStep = hitStep;
    pressOnDot = hit.onHandle;
    // Must come after the hit test, because the menu uses pressOnDot and pressStep to decide what
    // to copy.
    if (flags & AM_Modifier::Secondary) return buildContextMenu(point, flags);
    hoverStep = hitStep;
    if (flags & AM_Modifier::Control)
    {
        // Kind 5 has no case in playMouseDrag, so the gesture is accepted but changes no step.
        dragKind = 5;
        return true;
    }
    if (flags & AM_Modifier::Alt)
    {
        dragKind = 2;
        return true;
    }
    dragKind = drawTool != kFreehand ? 1 : 0;
    // Shift starts a selection, except on a handle under the freehand tool: there it is left to
    // dragHandleTo, which uses it for fine movement in step mode 2.
    if ((flags & AM_Modifier::Shift) && !(hit.onHandle && drawTool == kFreehand))
    {
        dragKind = 3;
        const std::size_t k = static_cast<std::size_t>(std::clamp(hitStep, 0, kMaxSteps - 1));
        if (!selectionActive)
        {
            // Marks from an earlier selection can still be in the array after selectionActive was
            // cleared, so they are wiped before the first new one.
            selected.fill(0);
            selected[k] = 1;
            selectionActive = true;
        }
        else if (selected[k])
        {
            // Pressing a marked step turns the gesture into unmarking. A step not yet marked gets
            // its mark from playMouseDrag, which playMouseUp runs even if the pointer never moved.
            selected[k] = 0;
            dragKind = 4;
        }
        invalidate();
        return true;
    }
    const bool inRange = hitStep >= 0 && hitStep < numSteps;
    const bool stepSelected = inRange && selected[static_cast<std::size_t>(hitStep)];
    if (stepMode == 2 && hit.onHandle && inRange)
    {
        dragHandle = hitStep;
        hoverOnDot = true;
        // Grabbing a handle outside the selection drops the selection; grabbing a selected one
        // keeps it, so that the others move along.
        if (selectionActive && !stepSelected) selectionActive = false;
        // With another drawing tool the kind stays 1, and dragTool uses the held handle as the
        // start of its line.
        if (drawTool == kFreehand) dragKind = 6;
        // The handle's own value is the starting level, not the pointer's, so the press itself
        // does not move the step.
        pressValue = steps[static_cast<std::size_t>(hitStep)];
        hitValue = pressValue;
        return true;
    }
    if (selectionActive && !stepSelected)
    {
        // A press outside the selection only prepares to clear it; playMouseUp does so if the
        // release is on the same step.
        pendingDeselect = true;
        return true;
    }
    if (inRange)
    {
        // Sets the step at once, without grid snapping; the drag pass, which also runs on release,
        // applies that.
        const float v = clampUnit(hitValue);
        if (v != steps[static_cast<std::size_t>(hitStep)])
        {
            steps[static_cast<std::size_t>(hitStep)] = v;
            sendSteps();
        }
        pressValue = v;
    }
    return true;
}

void AM_View_GenericStep::dragFreehand(const vec2& point)
{
    pressX = point.x;
    pressY = point.y;
    if (stepMode == 1) pressX += stepWidth() / 2;
    const Hit hit = hitTest(pressX, pressY, 0);
    const float e = snapValue(hit.value);
    const std::int32_t g = dragHandle >= 0 ? dragHandle : hit.step;
    hoverStep = g;
    // The straight line from the last step to this one, so a fast pointer leaves no gaps.
    const std::int32_t from = std::min(hitStep, g), to = std::max(hitStep, g);
    // Orders the two ends from left to right whichever way the pointer moved. From step 3 at 0.2
    // to step 6 at 0.8 the slope is 0.2 and the steps become 0.2, 0.4, 0.6 and 0.8.
    const float fromValue = from == hitStep ? hitValue : e;
    const float toValue = from == hitStep ? e : hitValue;
    const float slope = to > from ? (toValue - fromValue) / static_cast<float>(to - from) : 0.0f;
    float running = fromValue;
    for (std::int32_t i = from; i <= to; ++i)
    {
        float v = clampUnit(running);
        if (gridSnap == 2) v = snapValue(v);
        // Pointer positions outside the row still take part in the line, but are not written.
        if (i >= 0 && i < numSteps) steps[static_cast<std::size_t>(i)] = v;
        running = v + slope;
    }
    // Within a single step the loop has just written the previous level, so the new one has to be
    // stored here.
    if (to == from && g >= 0 && g < numSteps)
    {
        float v = clampUnit(e);
        if (gridSnap == 2) v = snapValue(v);
        steps[static_cast<std::size_t>(g)] = v;
    }
    // Becomes the start of the next segment; it is not clamped, so a pointer above the control
    // keeps its true slope.
    hitValue = e;
    hitStep = g;
}

void AM_View_GenericStep::dragTool(const vec2& point)
{
    // Tests against the backup, so the handles stay where they were at the press, although this
    // drag keeps rewriting the live steps.
    const Hit hit = hitTest(point.x, point.y, 1);
    const std::int32_t k = clampedStep(hit.step);
    float d = 0.0f;
    if (k == dragHandle)
    {
        d = steps[static_cast<std::size_t>(k)];
        hoverOnDot = true;
    }
    else if (hit.onHandle)
    {
        // Touching another step's original handle ends the line exactly on its value, without
        // snapping.
        d = backup[static_cast<std::size_t>(k)];
        hoverOnDot = true;
    }
    else
    {
        d = snapValue(hit.value);
        hoverOnDot = false;
    }
    hoverStep = hitStep = k;
    const std::int32_t press = clampedStep(pressStep);
    rangeLo = std::min(k, press);
    rangeHi = std::max(k, press);
    // Steps that an earlier pass covered but this one does not get their old values back when the
    // pointer returns.
    for (std::int32_t i = 0; i < kMaxSteps; ++i)
        if (i < rangeLo || i > rangeHi)
            steps[static_cast<std::size_t>(i)] = backup[static_cast<std::size_t>(i)];
    if (rangeLo == rangeHi)
    {
        steps[static_cast<std::size_t>(k)] = d;
        // While the pointer has not left the pressed step, its level becomes the start of the
        // line, unless a held handle already fixes it.
        if (dragHandle < 0) pressValue = d;
        return;
    }
    hitValue = d;
    const std::int32_t n = rangeHi - rangeLo;
    const float a = pressValue;
    const bool backwards = k < press;
    for (std::int32_t j = 0; j <= n; ++j)
    {
        // t is 0 at the pressed step and 1 at the pointer on either side. Pressed at step 8 and
        // now at step 4, the first pass of the loop writes step 4 with t = 1.
        const float t = backwards ? 1.0f - static_cast<float>(j) / static_cast<float>(n)
                                  : static_cast<float>(j) / static_cast<float>(n);
        float v = a + t * (d - a);
        // Level ignores the start and writes the pointer's level over the whole range.
        if (drawTool == kLevel)
            v = d;
        else if (drawTool == kHalfsine)
            v = a + (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * t)) * (d - a);
        steps[static_cast<std::size_t>(rangeLo + j)] = v;
    }
    // Stores the end directly, because a + (d − a) may miss d by a rounding error.
    steps[static_cast<std::size_t>(k)] = d;
}

// Applies the chosen modifier to the values from before the gesture. hitStep and hitValue keep the
// press position throughout, so each pass uses the whole distance moved and errors do not add up.
void AM_View_GenericStep::dragModifier(const vec2& point)
{
    const Hit hit = hitTest(point.x, point.y, 0);
    const std::int32_t k = clampedStep(hit.step);
    const float u = hit.value;
    const float f = hitValue;
    const std::int32_t p = clampedStep(hitStep);
    hoverStep = k;
    rangeLo = std::min(k, p);
    rangeHi = std::max(k, p);
    for (std::int32_t i = 0; i < kMaxSteps; ++i)
        if (i < rangeLo || i > rangeHi)
            steps[static_cast<std::size_t>(i)] = backup[static_cast<std::size_t>(i)];
    const auto n = static_cast<std::size_t>(std::max(numSteps, 0));
    switch (modifierTool)
    {
    case kScale:
        // The factor is 1 plus the upward movement: no movement leaves the steps as they were, and
        // half a unit up multiplies them by 1.5.
        for (std::size_t i = 0; i < n; ++i)
            steps[i] = (u + 1.0f - f) * backup[i];
        break;
    case kShift:
    {
        prepareWorkbench();
        const std::int32_t c = workbenchCount;
        // An empty selection leaves no samples, and a remainder by zero is undefined.
        if (c == 0) break;
        // Brought into 0 … c − 1 whatever the distance moved.
        const std::int32_t o = (((p - k) % c) + c) % c;
        // The larger distance from the press decides between rotating the samples and moving their
        // levels.
        const bool horizontal = std::fabs(pressX - point.x) > std::fabs(pressY - point.y);
        for (std::int32_t i = 0; i < c; ++i)
        {
            // For eight samples dragged from step 2 to step 5 the offset is 5, so slot 5 reads
            // slot 2 and the pattern moves three to the right.
            float v = horizontal ? workbenchIn[static_cast<std::size_t>((i + o) % c)]
                                 : workbenchIn[static_cast<std::size_t>(i)] + (u - f);
            // Levels wrap round instead of stopping at the limit: 0.9 moved up by 0.3 ends at
            // −0.8.
            if (v > 1.0f) v -= 2.0f;
            if (v < -1.0f) v += 2.0f;
            workbenchOut[static_cast<std::size_t>(i)] = v;
        }
        commitWorkbench();
        break;
    }
    case kWarp:
    {
        prepareWorkbench();
        const std::int32_t c = workbenchCount;
        // Keeps the arguments of the logarithms off 0, where they are infinite, and off 1, where
        // the divisor would be 0.
        const auto limit = [](float v) { return std::clamp(v, 0.0001f, 0.9999f); };
        const float pv = limit(f * 0.5f + 0.5f), cv = limit(u * 0.5f + 0.5f);
        // The exponent that takes the pressed level to the pointer's level, both on a scale from 0
        // to 1: from 0.5 to 0.25 it is 2.
        const float ve = std::log(cv) / std::log(pv);
        const float nf = static_cast<float>(std::max(numSteps, 1));
        // The same idea for time. Of 16 steps, pressed at 4 and dragged to 8, the exponent is 2,
        // so the middle of the row reads from a quarter of the way in.
        const float he =
            std::log(limit(static_cast<float>(p) / nf)) / std::log(limit(static_cast<float>(k) / nf));
        AM_STD::logPrintf("warpPhase %f - %d sampels", static_cast<double>(he), c);
        for (std::int32_t i = 0; i < c; ++i)
        {
            float w = workbenchIn[static_cast<std::size_t>(i)];
            // With fewer than two samples there is nothing to stretch: only the exponent applies.
            if (c >= 2)
            {
                const float last = static_cast<float>(c - 1);
                // The position to read from, usually between two samples; the clamp keeps rounding
                // from pushing it past the last one.
                const float q = std::clamp(std::pow(static_cast<float>(i) / last, he) * last, 0.0f, last);
                const auto j = static_cast<std::int32_t>(q);
                const float a = workbenchIn[static_cast<std::size_t>(j)];
                // At the last sample the neighbour is the sample itself, so nothing beyond the
                // packed samples is read.
                const float b = workbenchIn[static_cast<std::size_t>(std::min(j + 1, c - 1))];
                w = a + (b - a) * (q - static_cast<float>(j));
            }
            // The level is bent on a scale from 0 to 1 and converted back. The max is needed
            // because pow gives NaN for a negative base with a fractional exponent.
            workbenchOut[static_cast<std::size_t>(i)] =
                2.0f * std::pow(std::max((w + 1.0f) / 2.0f, 0.0f), ve) - 1.0f;
        }
        commitWorkbench();
        break;
    }
    case kFine:
        // Calculates in percent and drops the fraction: a step of 0.256 with the pointer half a
        // unit higher gives 26.1, stored as 0.26.
        for (std::size_t i = 0; i < n; ++i)
            steps[i] = std::trunc((u - f) + 100.0f * backup[i]) * 0.01f;
        break;
    case kMirror:
        // Reverses the range and subtracts it from the pressed level; pressed at level 0, the
        // steps are mirrored and change sign.
        for (std::int32_t j = 0; j <= rangeHi - rangeLo; ++j)
            steps[static_cast<std::size_t>(rangeLo + j)] = f - backup[static_cast<std::size_t>(rangeHi - j)];
        break;
    default:
        // Erasing sets the steps between the press and the pointer to 0; those no longer covered
        // were restored above.
        for (std::int32_t i = rangeLo; i <= rangeHi; ++i)
            steps[static_cast<std::size_t>(i)] = 0.0f;
        break;
    }
}

void AM_View_GenericStep::dragHandleTo(const vec2& point)
{
    // The key is read live, as it may be pressed or released during the drag; without a view
    // manager the state at the press has to do.
    const bool shiftHeld =
        viewMan ? viewMan->getShiftKey().isPressed() : (pressFlags & AM_Modifier::Shift) != 0;
    const std::uint32_t now = shiftHeld ? pressFlags | AM_Modifier::Shift : pressFlags & ~AM_Modifier::Shift;
    // When Shift changes during the drag, the present steps become the new starting values for the
    // held handle and for the steps that move with it.
    if ((now & AM_Modifier::Shift) != (pressFlags & AM_Modifier::Shift))
    {
        backup = steps;
        pressFlags = now;
    }
    const bool fine = (pressFlags & AM_Modifier::Shift) != 0;
    const float h = innerRect.height;
    const auto held = static_cast<std::size_t>(dragHandle);
    float v = handleDrag(h, pressY, backup[held], fine).following(point);
    // Fine movement is exempt from the grid, so levels between the lines stay reachable.
    if (!fine) v = snapValue(v);
    v = clampUnit(v);
    // The distance is measured from the backup. If the held step went from 0.2 to 0.5, the other
    // selected steps each rise by 0.3; one that hits the limit regains its old spacing when the
    // handle comes back.
    const float moved = v - backup[held];
    steps[held] = v;
    if (selectionActive)
        for (std::size_t i = 0; i < static_cast<std::size_t>(numSteps); ++i)
            if (i != held && selected[i]) steps[i] = clampUnit(backup[i] + moved);
    hitValue = v;
}

AM_DragResult AM_View_GenericStep::playMouseDrag(const vec2& point)
{
    // Leaving the pressed step makes this a real drag, so the release must no longer clear the
    // selection.
    if (pendingDeselect && hitTest(point.x, point.y, 0).step != pressStep) pendingDeselect = false;
    bool restore = selectionActive;
    bool changed = true;
    switch (dragKind)
    {
    case 0:
        dragFreehand(point);
        break;
    case 1:
        dragTool(point);
        break;
    case 2:
        dragModifier(point);
        break;
    case 3:
    case 4:
    {
        const std::int32_t k = clampedStep(hitTest(point.x, point.y, 0).step);
        hoverStep = k;
        // hitStep is still the pressed step here, so marking covers the whole stretch from there
        // to the pointer and does not skip steps under a fast one.
        const std::int32_t from = std::min(k, clampedStep(hitStep)), to = std::max(k, clampedStep(hitStep));
        for (std::int32_t i = from; i <= to; ++i)
            selected[static_cast<std::size_t>(i)] = dragKind == 3 ? 1 : 0;
        // Only marks have changed, so there are no step values to take back.
        restore = false;
        break;
    }
    case 6:
        if (dragHandle >= 0) dragHandleTo(point);
        break;
    default:
        changed = false;
        break;
    }
    if (!changed) return AM_DragResult::KeepPointer;
    // The tools may overshoot, as scaling does, so the limit is applied once here for all of them.
    for (float& v : steps)
        v = clampUnit(v);
    // The tools write without regard to the selection; this masks their result before it is sent.
    if (restore) restoreUnselected();
    sendSteps();
    return AM_DragResult::KeepPointer;
}

void AM_View_GenericStep::playMouseUp(const vec2& point)
{
    // After unmarking, the selection stays active only if a mark is left.
    if (dragKind == 4)
        selectionActive =
            std::any_of(selected.begin(), selected.end(), [](std::uint8_t f) { return f != 0; });
    // Runs the gesture once more at the release point, so a click without movement also has its
    // effect.
    playMouseDrag(point);
    // Completes the deselection prepared in playMouseDown.
    if (pendingDeselect && hitTest(point.x, point.y, 0).step == pressStep)
    {
        selectionActive = false;
        invalidate();
    }
    pendingDeselect = false;
    dragKind = 0;
}

void AM_View_GenericStep::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t flags, const vec2& point,
                                     bool)
{
    if (stepsShown == 0 || !connected(kPortSteps)) return;
    const std::int32_t k = clampedStep(hitTest(point.x, point.y, 0).step);
    const auto d = static_cast<float>(dy);
    // Shift switches off the hard grid for this movement, just as it asks wheelChange for the
    // finer amount.
    const bool hard = gridSnap == 2 && !(flags & AM_Modifier::Shift);
    float change = wheelChange(d, (flags & AM_Modifier::Shift) != 0);
    // Only the direction of the wheel counts here: each event moves by one grid line, 0.25 with
    // four lines per half.
    if (hard) change = (d <= 0 ? -1.0f : 1.0f) / static_cast<float>(std::max(gridLines, 1));
    const auto apply = [&](std::size_t i)
    {
        float v = steps[i] + change;
        if (hard) v = snapValue(v);
        steps[i] = clampUnit(v);
    };
    // Over a selected step the whole selection moves; over any other, only that step does, even
    // while a selection exists.
    if (selectionActive && selected[static_cast<std::size_t>(k)])
    {
        backup = steps;
        for (std::size_t i = 0; i < steps.size(); ++i)
            apply(i);
        restoreUnselected();
    }
    else
        apply(static_cast<std::size_t>(k));
    // Set before sending, because sendSteps reports hitStep in the info line.
    hitStep = k;
    sendSteps();
    showStepInfo(k);
}

bool AM_View_GenericStep::handleKeyEvent(std::int32_t key, std::uint32_t flags)
{
    const bool alt = (flags & AM_Modifier::Alt) != 0;
    // Takes the backup first, so commands that restore unselected steps have fresh values to
    // restore.
    const auto valueCommand = [this](auto&& command)
    {
        backupSteps();
        command();
        return true;
    };
    // These keys work with or without Alt; only 'i' distinguishes between inverting the selection
    // and inverting the values.
    switch (key)
    {
    case AM_KeyCode::Backspace:
        return valueCommand([this] { resetSteps(); });
    case AM_KeyCode::Escape:
        deselectAllSteps();
        return true;
    case '?':
        return valueCommand([this] { randomizeSteps(); });
    case 'r':
        return valueCommand([this] { reverseSteps(); });
    case 'i':
        if (alt)
            invertSelection();
        else
            valueCommand([this] { invertSteps(); });
        return true;
    default:
        break;
    }
    if (alt)
    {
        switch (key)
        {
        case AM_KeyCode::Left:
            shiftSelectionLeft();
            return true;
        case AM_KeyCode::Right:
            shiftSelectionRight();
            return true;
        case '2':
        case '3':
        case '4':
            // The digit character becomes the number itself, so '3' selects every third step.
            selectEveryNth(key - '0');
            return true;
        case 'a':
            selectAll();
            return true;
        case 'c':
            copyStepsAsText();
            return true;
        case 'd':
            deselectAllSteps();
            return true;
        case 'v':
            backupSteps();
            // Must come before pasting, as it fills clipValues and clipKind, which pasteIntoSteps
            // only reads.
            readClipboardValues();
            pasteIntoSteps();
            return true;
        default:
            break;
        }
    }
    return AM_ViewControl::handleKeyEvent(key, flags);
}

// --- commands ----------------------------------------------------------------------

void AM_View_GenericStep::applyPhase(float increment)
{
    // Writes the bare phase, from 0 upwards: with four steps and an increment of 1/4 the values
    // are 0, 0.25, 0.5 and 0.75.
    float x = 0.0f;
    for (std::int32_t i = 0; i < numSteps; ++i, x += increment)
        steps[static_cast<std::size_t>(i)] = x;
    // Continues the pattern through the unused entries, so a larger step count shows it repeated.
    // With six steps, entry 8 copies entry 2.
    for (std::int32_t j = numSteps; j < kMaxSteps; ++j)
        steps[static_cast<std::size_t>(j)] = steps[static_cast<std::size_t>(j % numSteps)];
    // Takes no backup of its own; executeMenuCommand has made one before calling.
    restoreUnselected();
    recordAndSend();
}

void AM_View_GenericStep::applyShape(Shape shape)
{
    // Converted once for both spacings. As in applyPhase the caller provides the backup:
    // playMouseDown before the context menu, or executeMenuCommand.
    const float n = static_cast<float>(numSteps);
    // One step has no span to cover: its phase stays 0.
    const float increment = kShapes[shape].endsOnLast ? (numSteps > 1 ? 1.0f / (n - 1.0f) : 0.0f) : 1.0f / n;
    float x = 0.0f;
    for (std::int32_t i = 0; i < numSteps; ++i, x += increment)
        steps[static_cast<std::size_t>(i)] = shapeValue(shape, x);
    for (std::int32_t j = numSteps; j < kMaxSteps; ++j)
        steps[static_cast<std::size_t>(j)] = steps[static_cast<std::size_t>(j % numSteps)];
    restoreUnselected();
    recordAndSend();
}

// Reads the first 64 steps as amplitudes of sine partials and replaces the row with 128 samples of
// their sum. The row is read until the sum is complete, so the amplitudes are not disturbed by the
// result.
void AM_View_GenericStep::spectralize()
{
    backupSteps();
    numSteps = kMaxSteps;
    std::array<float, kMaxSteps> sum{};
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    for (std::int32_t h = 0; h < 64; ++h)
    {
        // Random phases, in 128ths of a cycle, make each run sound out a different curve from the
        // same amplitudes.
        const float phase = kTwoPi * static_cast<float>(std::rand() % 128) / 128.0f;
        const float amplitude = steps[static_cast<std::size_t>(h)];
        // Step 0 controls one period over the 128 samples, step 1 two periods, and so on up to 64.
        for (std::int32_t j = 0; j < kMaxSteps; ++j)
            sum[static_cast<std::size_t>(j)] +=
                amplitude * std::sin(static_cast<float>(j * (h + 1)) * kTwoPi / 128.0f + phase);
    }
    float peak = 0.0f;
    for (float v : sum)
        peak = std::max(peak, std::fabs(v));
    // Scales the highest peak to 1; a nearly silent sum is left alone rather than divided by
    // almost nothing.
    if (peak > 0.001f)
        for (float& v : sum)
            v /= peak;
    steps = sum;
    restoreUnselected();
    recordAndSend();
    const AM_ParamInfo* count = connected(kPortNumSteps) ? getParamInfo(kPortNumSteps) : nullptr;
    // Asks for the largest count in the parameter's own terms: its maximum, whether that is an
    // index or a count.
    const float top = count ? count->maxValue : 128.0f;
    setAndSendParameterValue(kPortNumSteps, &top);
    if (viewMan) viewMan->commitUndo();
    invalidate();
}

void AM_View_GenericStep::randomizeSteps()
{
    backupSteps();
    // Adds noise to the present values rather than replacing them: a step of 0.1 with a noise
    // value of 0.8 becomes 0.4.
    for (float& v : steps)
        v = clampUnit(v + guiNoise() - 0.5f);
    restoreUnselected();
    recordAndSend();
}

void AM_View_GenericStep::softenSteps()
{
    backupSteps();
    // Reads the backup so that already smoothed neighbours do not feed into the next step. The
    // weights add up to 1, so a flat row stays flat; a single 1 between zeros becomes 0.6. The
    // first and last of the 128 entries have one neighbour and stay unchanged.
    for (std::size_t k = 1; k + 1 < steps.size(); ++k)
        steps[k] = 0.2f * (backup[k - 1] + backup[k + 1]) + 0.6f * backup[k];
    restoreUnselected();
    recordAndSend();
}

// The lowest and highest of the steps a command acts on (the selection, or all of them);
// lo and hi keep what they held when those steps lie inside it.
void AM_View_GenericStep::selectedRange(float& lo, float& hi) const
{
    for (std::int32_t i = 0; i < numSteps; ++i)
        if (!selectionActive || selected[static_cast<std::size_t>(i)])
        {
            hi = std::max(hi, steps[static_cast<std::size_t>(i)]);
            lo = std::min(lo, steps[static_cast<std::size_t>(i)]);
        }
}

void AM_View_GenericStep::normalizeSteps()
{
    backupSteps();
    // Starting with the limits crossed lets any level from −1 to 1 replace them. With nothing
    // marked they stay crossed, and the steps are not scaled.
    float lo = 1.0f, hi = -1.0f;
    selectedRange(lo, hi);
    // Also false when all the values are equal, where the division would be by zero.
    if (hi > lo)
        for (std::int32_t i = 0; i < numSteps; ++i)
        {
            float& v = steps[static_cast<std::size_t>(i)];
            // Moves the middle of the range to 0 and stretches it to −1 to 1. For a range from
            // −0.2 to 0.6 the factor is 2.5 around 0.2. Unselected steps are scaled too and
            // restored afterwards.
            v = 2.0f / (hi - lo) * (v - (hi + lo) / 2.0f);
        }
    restoreUnselected();
    recordAndSend();
}

void AM_View_GenericStep::makeUnipolar()
{
    backupSteps();
    float lo = 1.0f, hi = -1.0f;
    selectedRange(lo, hi);
    if (hi > lo)
        for (std::int32_t i = 0; i < numSteps; ++i)
        {
            float& v = steps[static_cast<std::size_t>(i)];
            // The same stretch onto 0 to 1: for a range from −0.2 to 0.6, −0.2 becomes 0 and 0.6
            // becomes 1.
            v = (v - (hi + lo) / 2.0f) / (hi - lo) + 0.5f;
        }
    restoreUnselected();
    recordAndSend();
}

void AM_View_GenericStep::straightenSteps()
{
    backupSteps();
    if (numSteps <= 1) return;
    prepareWorkbench();
    const std::int32_t c = workbenchCount;
    // Fewer than two samples have no line to lie on.
    if (c < 2) return;
    // Both ends are read before the loop overwrites them. Four samples from 0 to 0.9 become 0,
    // 0.3, 0.6 and 0.9; in a selection with holes the spacing follows the samples, not the step
    // numbers.
    const float a = workbenchOut[0], b = workbenchOut[static_cast<std::size_t>(c - 1)];
    for (std::int32_t i = 0; i < c; ++i)
        workbenchOut[static_cast<std::size_t>(i)] =
            a + static_cast<float>(i) * (b - a) / static_cast<float>(c - 1);
    commitWorkbench();
    recordAndSend();
}

void AM_View_GenericStep::reverseSteps()
{
    backupSteps();
    prepareWorkbench();
    const std::int32_t c = workbenchCount;
    // Reading from the input copy avoids overwriting samples still to be read. With a selection,
    // values are reversed among the selected positions only.
    for (std::int32_t i = 0; i < c; ++i)
        workbenchOut[static_cast<std::size_t>(i)] = workbenchIn[static_cast<std::size_t>(c - 1 - i)];
    commitWorkbench();
    recordAndSend();
}

void AM_View_GenericStep::invertSteps()
{
    backupSteps();
    for (float& v : steps)
        v = -v;
    restoreUnselected();
    recordAndSend();
}

void AM_View_GenericStep::resetSteps()
{
    backupSteps();
    steps.fill(0.0f);
    restoreUnselected();
    recordAndSend();
}

// Rounds steps to multiples of 1/levels. With wholeSelection set, the selection is ignored and
// every step is rounded; otherwise the test in the loop spares unselected steps, so no restore is
// needed.
void AM_View_GenericStep::quantiseSteps(float levels, bool wholeSelection)
{
    backupSteps();
    // Prevents a division by zero when no grid lines are set.
    const float l = std::max(levels, 1.0f);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (wholeSelection || !selectionActive || selected[i])
            steps[i] = std::floor((steps[i] + 1.0f) * l + 0.5f) / l - 1.0f;
    recordAndSend();
}

void AM_View_GenericStep::snapToGrid(std::int32_t mode)
{
    pushUndo(kPortGridSnap);
    // Choosing the active mode again switches snapping off.
    if (mode == gridSnap) mode = 0;
    gridSnap = mode;
    AM_STD::logPrintf("SnapToGrid %d", mode);
    const auto v = static_cast<float>(mode);
    setAndSendParameterValue(kPortGridSnap, &v);
}

void AM_View_GenericStep::handleSetNumVerticalLines(std::int32_t n)
{
    AM_STD::logPrintf("handleSetNumVerticalLines(int inNumLines) %d", n);
    pushUndo(kPortGridLines);
    gridLines = n;
    const auto v = static_cast<float>(n);
    setAndSendParameterValue(kPortGridLines, &v);
    invalidate();
}

void AM_View_GenericStep::setStepCount(std::int32_t index)
{
    pushUndo(kPortSteps);
    // Sends the position in kStepCountList, not the count; setParameterValue does the translation.
    const auto v = static_cast<float>(index);
    setAndSendParameterValue(kPortNumSteps, &v);
}

void AM_View_GenericStep::selectAll()
{
    for (std::int32_t i = 0; i < numSteps; ++i)
        selected[static_cast<std::size_t>(i)] = 1;
    selectionActive = true;
    invalidate();
}

void AM_View_GenericStep::selectEveryNth(std::int32_t n)
{
    // Counts from step 0, so for n = 3 the steps 0, 3 and 6 are marked. n must not be 0.
    for (std::int32_t i = 0; i < numSteps; ++i)
        selected[static_cast<std::size_t>(i)] = i % n == 0 ? 1 : 0;
    selectionActive = true;
    invalidate();
}

void AM_View_GenericStep::deselectAllSteps()
{
    for (std::int32_t i = 0; i < numSteps; ++i)
        selected[static_cast<std::size_t>(i)] = 0;
    selectionActive = false;
    invalidate();
}

void AM_View_GenericStep::invertSelection()
{
    // Relies on marks being exactly 0 or 1, as the code here writes them.
    for (std::int32_t i = 0; i < numSteps; ++i)
        selected[static_cast<std::size_t>(i)] = 1 - selected[static_cast<std::size_t>(i)];
    invalidate();
}

void AM_View_GenericStep::shiftSelectionLeft()
{
    // Moves the marks, not the values, and only within the active steps; the mark of the first
    // step wraps round to the last.
    std::rotate(selected.begin(), selected.begin() + 1, selected.begin() + numSteps);
    invalidate();
}

void AM_View_GenericStep::shiftSelectionRight()
{
    // The opposite rotation: the last active mark comes round to the first step.
    std::rotate(selected.begin(), selected.begin() + numSteps - 1, selected.begin() + numSteps);
    invalidate();
}

// --- the context menu and numbered commands ------------------------------------------

void AM_View_GenericStep::fillContextMenu(AM_Menu::Menu& menu)
{
    // Follows the same precedence as stepsAsText, so the label names what is really copied: a
    // pressed dot first, then the selection, then everything.
    const char* copyText = pressOnDot ? "Copy One Value" : selectionActive ? "Copy Selected" : "Copy";
    menu.addAction(copyText, [this] { copyStepsAsText(); });
    // The clipboard is read while the menu is built; the paste entries later use the values stored
    // then.
    const ClipKind kind = readClipboardValues();
    if (kind == kClipCurve)
        menu.addAction("Paste Curve", [this] { pasteIntoSteps(); });
    else if (kind == kClipNumbers)
        menu.addAction(selectionActive ? "Paste To Selection" : "Paste", [this] { pasteIntoSteps(); });
    menu.addSeparator();
    AM_Menu::Menu* shapes = menu.newSubMenu("Shapes");
    // s is captured by value, because the entry runs after the loop has ended.
    for (std::int32_t s = kRamp; s <= kQuadric; ++s)
        shapes->addAction(kShapes[s].name, [this, s] { applyShape(static_cast<Shape>(s)); });
    if (connected(kPortSteps) && numStepsIsIndex) shapes->addAction("Spectralize", [this] { spectralize(); });
    menu.addSeparator();
    AM_Menu::Menu* draw = menu.newSubMenu("Draw");
    // The position in the list is stored as the tool, so the labels must follow the numbering of
    // the drawing tools.
    const char* const drawTools[] = {"Freehand", "Line", "Level", "Halfsine"};
    for (std::int32_t t = 0; t < 4; ++t)
        draw->addAction(drawTools[t], [t] { drawTool = t; })->setChecked(drawTool == t);
    AM_Menu::Menu* modifiers = menu.newSubMenu("Modifier-Draw");
    // Bound to the numbering of the modifier tools in the same way.
    const char* const modifierTools[] = {"Erase", "Scale", "Shift", "Warp", "Fine"};
    for (std::int32_t t = 0; t < 5; ++t)
        modifiers->addAction(modifierTools[t], [t] { modifierTool = t; })->setChecked(modifierTool == t);
    AM_Menu::Menu* selection = menu.newSubMenu("Selection");
    if (selectionActive)
    {
        selection->addAction("Deselect", [this] { deselectAllSteps(); });
        selection->addAction("Invert", [this] { invertSelection(); });
        selection->addAction("Shift Left", [this] { shiftSelectionLeft(); });
        selection->addAction("Shift Right", [this] { shiftSelectionRight(); });
    }
    selection->addAction("Select All", [this] { selectAll(); });
    selection->addAction("Select every 2nd", [this] { selectEveryNth(2); });
    selection->addAction("Select every 3rd", [this] { selectEveryNth(3); });
    selection->addAction("Select every 4th", [this] { selectEveryNth(4); });
    menu.addSeparator();
    menu.addAction("Reverse", [this] { reverseSteps(); });
    menu.addAction("Invert", [this] { invertSteps(); });
    menu.addAction("Randomize", [this] { randomizeSteps(); });
    menu.addAction("Soften", [this] { softenSteps(); });
    menu.addAction("Normalize", [this] { normalizeSteps(); });
    menu.addAction("Make Unipolar", [this] { makeUnipolar(); });
    menu.addAction("Straighten", [this] { straightenSteps(); });
    menu.addAction("Reset", [this] { resetSteps(); });
    menu.addSeparator();
    // Whether a grid line colour exists decides between the grid entries and a fixed list of
    // quantise levels.
    if (getColour(kColGridLines))
    {
        AM_Menu::Menu* sub = menu.newSubMenu("Subdivisions");
        // The labels exist for 2 … 24; a parameter's range outside them is cut to them.
        std::int32_t lo = 2, hi = 12;
        if (const AM_ParamInfo* p = connected(kPortGridLines) ? getParamInfo(kPortGridLines) : nullptr)
        {
            lo = std::max(static_cast<std::int32_t>(p->minValue), 2);
            hi = std::min(static_cast<std::int32_t>(p->maxValue), 24);
        }
        for (std::int32_t n = lo; n <= hi; ++n)
            sub->addAction(std::to_string(n), true, [this, n] { handleSetNumVerticalLines(n); })
                ->setChecked(n == gridLines);
        menu.addAction("Soft Snap", [this] { snapToGrid(1); })->setChecked(gridSnap == 1);
        menu.addAction("Hard Snap", [this] { snapToGrid(2); })->setChecked(gridSnap == 2);
        menu.addAction(selectionActive ? "Snap Selected" : "Snap All",
                       [this] { quantiseSteps(static_cast<float>(gridLines), false); });
    }
    else
        for (std::int32_t l : {4, 6, 8, 12, 16, 24})
            menu.addAction("Quantise " + std::to_string(l),
                           [this, l] { quantiseSteps(static_cast<float>(l), false); });
    if (connected(kPortNumSteps) && numStepsIsIndex)
    {
        menu.addSeparator();
        AM_Menu::Menu* count = menu.newSubMenu("Step Count");
        // The label shows the count, while the action passes the position in the list.
        for (std::size_t i = 0; i < kStepCountList.size(); ++i)
            count->addAction(std::to_string(kStepCountList[i]), true,
                             [this, i] { setStepCount(static_cast<std::int32_t>(i)); });
    }
    menu.addSeparator();
    addMidiLearnMenuEntries(menu);
}

bool AM_View_GenericStep::buildContextMenu(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    AM_Menu::Menu menu(viewMan);
    fillContextMenu(menu);
    viewMan->showMenuAt(point, modifiers, menu);
    // Returns false even after showing the menu, and playMouseDown passes that on.
    return false;
}

bool AM_View_GenericStep::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    // Only the outermost call opens and runs a menu; a nested call just adds the base class's
    // entries to the one being built.
    if (topLevel) AM_PopupEntries::beginNamedMenu(*viewMan, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    return topLevel ? viewMan->runMenu(0) : true;
}

bool AM_View_GenericStep::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                             const AM_MenuEntry& entry)
{
    // The edit menu's own entries only redraw; its shared entries (rename, colours, …)
    // stay the base's, so the control can still be edited in the skin editor.
    if (kind == kEditMenuKind && (entry.id & 0xFFFF) == 5)
    {
        if ((entry.id >> 16) == 1) invalidate();
        return true;
    }
    if (kind != 0 || (entry.id & 0xFFFF) != 5)
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    // Made once for all commands; applyShape and applyPhase depend on it.
    backupSteps();
    // The upper half of the id is the command, the lower half its group: 0x000A0005 is command 10
    // of group 5, which randomizes.
    const std::int32_t number = entry.id >> 16;
    // Commands 50 to 55 become shapes 0 to 5, so the enumerators must stay in that order.
    const auto shapeOf = [](std::int32_t n) { return static_cast<Shape>(n - 50); };
    switch (number)
    {
    case 10:
        randomizeSteps();
        break;
    case 11:
        softenSteps();
        break;
    case 12:
        normalizeSteps();
        break;
    case 13:
        straightenSteps();
        break;
    case 14:
        resetSteps();
        break;
    case 15:
        reverseSteps();
        break;
    case 16:
        invertSteps();
        break;
    case 17:
        makeUnipolar();
        break;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    {
        const float levels[] = {4, 6, 8, 12, 16, 24};
        // Passing true rounds all the steps, whereas the context menu's quantise entries respect
        // the selection.
        quantiseSteps(levels[number - 20], true);
        break;
    }
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
        applyShape(shapeOf(number));
        break;
    case 56:
        spectralize();
        break;
    case 57:
    case 58:
    case 59:
        applyPhase(1.0f / static_cast<float>(numSteps));
        break;
    case 70:
        deselectAllSteps();
        break;
    case 71:
        invertSelection();
        break;
    case 72:
        shiftSelectionLeft();
        break;
    case 73:
        shiftSelectionRight();
        break;
    case 74:
        selectEveryNth(2);
        break;
    case 75:
        selectEveryNth(3);
        break;
    case 76:
        selectEveryNth(4);
        break;
    default:
        if (number >= 60 && number <= 69)
            modifierTool = number - 60;
        else if (number >= 100)
        {
            // The undo is taken for the step block and only when both ports are bound; the value
            // sent next is a list position, so command 103 sends 3.
            if (connected(kPortNumSteps) && connected(kPortSteps)) pushUndo(kPortSteps);
            const auto index = static_cast<float>(number - 100);
            setAndSendParameterValue(kPortNumSteps, &index);
        }
        break;
    }
    return true;
}

// --- the clipboard -----------------------------------------------------------------------

std::string AM_View_GenericStep::stepsAsText() const
{
    std::string text;
    char line[32];
    const auto add = [&](std::int32_t i)
    {
        // Writes percentages, one per line with a trailing comma: 0.5 becomes "50.00000,".
        // readClipboardValues accepts this form and pasteIntoSteps scales it back.
        std::snprintf(line, sizeof line, "%.5f,\n",
                      static_cast<double>(steps[static_cast<std::size_t>(i)] * 100.0f));
        text += line;
    };
    // A pressed dot wins over the selection, so a single value can be copied while other steps are
    // selected.
    if (pressOnDot && pressStep >= 0 && pressStep < kMaxSteps)
        add(pressStep);
    else
        for (std::int32_t i = 0; i < numSteps; ++i)
            if (!selectionActive || selected[static_cast<std::size_t>(i)]) add(i);
    return text;
}

void AM_View_GenericStep::copyStepsAsText()
{
    const std::string text = stepsAsText();
    AM_STD::logPrintf("%s", text.c_str());
    if (AM_ViewClipboard* clipboard = viewMan ? viewMan->getClipboard() : nullptr) clipboard->copyText(text);
}

// Reads a curve script and samples it into clipValues, one value per active step. On failure
// nothing is added and the caller can try another format.
bool AM_View_GenericStep::pasteOSM(const std::string& text)
{
    std::string message;
    const std::unique_ptr<UnoSpline::Array> curve = UnoSpline::curveFromScriptText(text, message);
    // Success is reported through the message, so both it and the pointer are tested.
    if (message != "SUCCESS" || !curve)
    {
        AM_STD::logPrintf("pasteOSM not successful...");
        AM_STD::logPrintf("%s", message.c_str());
        return false;
    }
    // A curve needs at least two points before it can be sampled along its length.
    if (curve->size() <= 1)
    {
        AM_STD::logPrintf("too few points");
        return false;
    }
    AM_STD::logPrintf("pasteOSM SUCCESSFUL");
    const float x = curve->maxX();
    for (std::int32_t i = 0; i < numSteps; ++i)
    {
        // One step takes the curve's first value.
        const float at = numSteps > 1 ? static_cast<float>(i) * x / static_cast<float>(numSteps - 1) : 0.0f;
        // Curve levels from 0 to 1 are stretched to the steps' range of −1 to 1: 0.75 becomes 0.5.
        clipValues.push_back(2.0f * curve->valueAt(curve->points[0].x + at, false) - 1.0f);
    }
    return true;
}

AM_View_GenericStep::ClipKind AM_View_GenericStep::readClipboardValues()
{
    // Cleared first, so an early return leaves no values from a previous reading.
    clipValues.clear();
    clipKind = kClipNothing;
    AM_ViewClipboard* clipboard = viewMan ? viewMan->getClipboard() : nullptr;
    const std::optional<AM_Clipboard::Items> items = clipboard ? clipboard->paste() : std::nullopt;
    if (!items) return clipKind;
    constexpr std::int32_t kModuleScriptKey = 20;
    const std::optional<std::string> script = items->getText(kModuleScriptKey);
    const std::optional<std::string> plain = items->getText(AM_ViewClipboard::kTextKey);
    if (script)
    {
        // If the script cannot be read as a curve, the plain text is still tried as numbers below.
        if (pasteOSM(*script)) return clipKind = kClipCurve;
    }
    else if (plain)
    {
        // Plain text must contain both markers of one of the two forms before it is handed to the
        // curve reader.
        const bool curveText =
            (plain->find("// ostra Bezier Curve") != std::string::npos &&
             plain->find("// Version 1.0") != std::string::npos) ||
            (plain->find("FitCurve ") != std::string::npos && plain->find("MaxPoints") != std::string::npos);
        if (curveText && pasteOSM(*plain)) return clipKind = kClipCurve;
    }
    clipValues.clear();
    float first = 0.0f;
    // The text has to begin with a number, apart from leading white space; otherwise the clipboard
    // counts as holding nothing usable.
    if (!plain || std::sscanf(plain->c_str(), "%f", &first) != 1) return clipKind;
    std::size_t start = 0;
    while (start <= plain->size())
    {
        // If no line break follows, the end of the text is used, so a last line without one is
        // read too.
        const std::size_t end = std::min(plain->find('\n', start), plain->size());
        const std::string line = plain->substr(start, end - start);
        if (!line.empty())
        {
            std::size_t at = 0;
            while (at <= line.size())
            {
                const std::size_t comma = std::min(line.find(',', at), line.size());
                const std::string token = line.substr(at, comma - at);
                char* stop = nullptr;
                const float v = std::strtof(token.c_str(), &stop);
                // strtof leaves stop at the start when it finds no number, so the empty piece
                // after a trailing comma adds no zero.
                if (stop && stop != token.c_str()) clipValues.push_back(v);
                at = comma + 1;
            }
        }
        start = end + 1;
    }
    if (!clipValues.empty())
    {
        AM_STD::logPrintf("Found values in Pasteboard:");
        for (float v : clipValues)
            AM_STD::logPrintf("%.5f", static_cast<double>(v));
    }
    return clipKind = kClipNumbers;
}

void AM_View_GenericStep::pasteIntoSteps()
{
    // Remembered to find out at the end whether pasting changed the step count.
    const std::int32_t n0 = numSteps;
    const auto n = static_cast<std::int32_t>(clipValues.size());
    // A curve was already sampled to the step count by pasteOSM, so its values are copied one to
    // one.
    if (clipKind == kClipCurve && !selectionActive)
    {
        AM_STD::logPrintf("pasting Curve of %d values to %d steps", n, n0);
        for (std::int32_t i = 0; i < std::min(n, kMaxSteps); ++i)
            steps[static_cast<std::size_t>(i)] = clipValues[static_cast<std::size_t>(i)];
    }
    else if (selectionActive && (clipKind == kClipCurve || (clipKind == kClipNumbers && n >= 2)))
    {
        AM_STD::logPrintf("pasting Curve of %d values to %d steps (selected)", n, n0);
        std::int32_t k = 0;
        for (std::int32_t i = 0; i < numSteps; ++i)
            k += selected[static_cast<std::size_t>(i)] ? 1 : 0;
        // Spreads the values over the selected steps. Eight numbers on five steps give a stride of
        // 2 and the sources 0, 2, 4, 6 and 8, the last being cut to 7. A single selected step has
        // no interval to divide by.
        const float stride = k >= 2 ? static_cast<float>(n) / static_cast<float>(k - 1) : 1.0f;
        const bool numbers = clipKind == kClipNumbers;
        // Numbers are percentages, while curve values are already in step range.
        const float scale = numbers ? 0.01f : 1.0f;
        float p = 0.0f;
        // With no values the loop must not run, as the source index would be −1.
        for (std::int32_t i = 0; i < numSteps && n > 0; ++i)
        {
            if (!selected[static_cast<std::size_t>(i)]) continue;
            const auto source =
                std::min(static_cast<std::int32_t>(std::floor(numbers ? p : p + 0.5f)), n - 1);
            steps[static_cast<std::size_t>(i)] =
                clampUnit(clipValues[static_cast<std::size_t>(source)] * scale);
            p += stride;
        }
    }
    else if (clipKind != kClipNumbers)
    {
        AM_STD::logPrintf("pasting unknown Clipboard to Steps");
        return;
    }
    else
    {
        AM_STD::logPrintf("pasting FloatValue of %d values to %d steps", n, n0);
        if (n == 0)
        {
            AM_STD::logPrintf("empty ClipBoardContent");
            return;
        }
        // A single number is a level, not a pattern: it fills the selection or, without one, the
        // hovered step, and leaves the step count alone.
        if (n == 1)
        {
            AM_STD::logPrintf("single value %f", static_cast<double>(clipValues[0]));
            const float v = clampUnit(clipValues[0] * 0.01f);
            if (selectionActive)
            {
                for (std::size_t i = 0; i < steps.size(); ++i)
                    if (selected[i]) steps[i] = v;
            }
            else if (hoverStep >= 0 && hoverStep < kMaxSteps)
                steps[static_cast<std::size_t>(hoverStep)] = v;
        }
        else if (numStepsIsIndex)
        {
            std::size_t entry = 0;
            numSteps = kStepCountList[entry];
            std::int32_t i = 0;
            for (; i < n && i < kMaxSteps; ++i)
            {
                // Moves on to the next listed count whenever the present one is full, so numSteps
                // ends as the first listed count that holds the values. This needs the list in
                // ascending order.
                while (i >= numSteps && entry + 1 < kStepCountList.size())
                    numSteps = kStepCountList[++entry];
                steps[static_cast<std::size_t>(i)] =
                    clampUnit(clipValues[static_cast<std::size_t>(i)] * 0.01f);
            }
            // Repeats the last value up to the chosen count: ten values in a count of 12 fill
            // entries 10 and 11 from entry 9. At least two values were read, so i − 1 is valid.
            for (std::int32_t j = i; j < numSteps; ++j)
                steps[static_cast<std::size_t>(j)] = steps[static_cast<std::size_t>(i - 1)];
        }
        else
        {
            const std::int32_t count = std::min(n, kMaxSteps);
            for (std::int32_t i = 0; i < count; ++i)
                steps[static_cast<std::size_t>(i)] =
                    clampUnit(clipValues[static_cast<std::size_t>(i)] * 0.01f);
            // When the parameter holds the count directly, the row becomes exactly as long as the
            // pasted list, up to the limit.
            numSteps = count;
        }
    }
    // Both undo entries are made before anything is sent, because pasting can change the values as
    // well as the count.
    pushUndo(kPortSteps);
    pushUndo(kPortNumSteps);
    sendSteps();
    // Finds the lowest parameter value whose count covers the new row: a list position in index
    // mode, otherwise the count itself.
    if (numSteps != n0 && connected(kPortNumSteps))
        for (std::int32_t i = 0; i <= 128; ++i)
        {
            // Ends the search before it reads past the list.
            if (numStepsIsIndex && i >= static_cast<std::int32_t>(kStepCountList.size())) break;
            const std::int32_t count = numStepsIsIndex ? kStepCountList[static_cast<std::size_t>(i)] : i;
            if (count >= numSteps)
            {
                const auto v = static_cast<float>(i);
                setAndSendParameterValue(kPortNumSteps, &v);
                break;
            }
        }
    invalidate();
}
