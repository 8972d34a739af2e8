/*
 * Shows and edits two offsets around a target parameter, and the target itself, on one horizontal
 * track. Connecting the upper port looks up the axis parameter behind the slot, while a value
 * arriving on the Param port chooses the target and rescales both offsets to its span. A press
 * runs hitTest, and its answer decides what the following drag steps write: sendPort for a marker,
 * setTarget for the scale. Between gestures timerTick polls the target and the axis and asks for a
 * redraw when either has changed.
 */
#include "AM_View/Controls/values/AM_View_MetaRange.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const std::int32_t kMetaRealKinds[] = {kParamKind_Float};
const std::int32_t kMetaRefKinds[] = {kParamKind_ParamRef};
// The ids must equal kPortUpper, kPortLower and kPortParam, because the methods compare incoming
// port numbers with those constants.
const AM_ViewPortDefinition kMetaPorts[] = {
    {0, "Upper", 1, kMetaRealKinds}, {1, "Lower", 1, kMetaRealKinds}, {2, "Param", 1, kMetaRefKinds}};
const AM_Name32 kMetaColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value"),
                                  AM_Name32("MetaLine")};
const AM_Name32 kMetaGraphics[] = {AM_Name32("MetaRangeBackground"), AM_Name32("MetaRangeUpper"),
                                   AM_Name32("MetaRangeLower"), AM_Name32("MetaUniPolar"),
                                   AM_Name32("MetaBiPolar")};
// Positions in kMetaColours, so the enum and the table have to be reordered together.
enum MetaColour : std::int32_t
{
    kMetaBackground,
    kMetaBorder,
    kMetaValue,
    kMetaLine
};
// Positions in kMetaGraphics. Entries 1 and 2 have no enumerator because draw fills the two
// markers as paths, which is why the polar graphics start at 3.
enum MetaGraphic : std::int32_t
{
    kMetaBackgroundGraphic,
    kMetaUniPolar = 3,
    kMetaBiPolar = 4
};
// The axis position parameter that drives meta group g.
const char* const kMetaSources[] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};
// Half the base of a marker triangle, so a marker at either end of the track still lies inside the
// bounds. At a width of 167 the track is 160 long and its middle falls at 83.5, the centre line.
constexpr float kMetaInset = 3.5f;
constexpr std::uint32_t kMetaFine = AM_Modifier::Shift;

// Zero ranges never divide: they sit at the start.
float metaFraction(float v, float lo, float hi)
{
    return hi != lo ? (v - lo) / (hi - lo) : 0.0f;
}
// Rounds an edge down to a whole device pixel and returns it in view units: 10.7 at scale 2
// becomes floor(21.4) / 2 = 10.5. The scale must not be zero, which draw ensures before calling.
float snapToDevice(float edge, float scale)
{
    return std::floor(edge * scale) / scale;
}
} // namespace

AM_View_MetaRange::AM_View_MetaRange(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 3, kMetaPorts, 0, nullptr, 4, kMetaColours, 5, kMetaGraphics, true);
    setDefaultName(getObjectId());
}

std::int32_t& AM_View_MetaRange::presetCycle()
{
    // One cycle for every editor of the process.
    static std::int32_t cycle = 0;
    return cycle;
}

// Takes the range and default of the offset being connected. A null parameter leaves the stored
// ranges as they are and is just handed to the base class.
bool AM_View_MetaRange::connectParameterPort(std::int32_t port, const AM_ParamInfo* p)
{
    if (p && port == kPortUpper)
    {
        upperMin = p->minValue;
        upperMax = p->maxValue;
        upperDefault = p->defaultValue;
        int n = 0;
        // The slot's group is read from the parameter's short name: "ML23" gives n = 23 and g = 2,
        // hence "Y_1" from kMetaSources. A name of another form gives g = 0 and leaves sourceParam
        // untouched.
        if (std::sscanf(p->shortName, "ML%d", &n) != 1) n = 0;
        const std::int32_t g = n / 10;
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        if (g >= 1 && g <= 8 && vi)
        {
            const AM_ModuleTableEntry* core = vi->getModuleByName("PCore");
            sourceParam = core ? vi->findParameterInModule(core->moduleIndex, kMetaSources[g - 1]) : nullptr;
        }
    }
    else if (p && port == kPortLower)
    {
        lowerMin = p->minValue;
        lowerMax = p->maxValue;
        lowerDefault = p->defaultValue;
    }
    return AM_ViewControl::connectParameterPort(port, p);
}

// Receives the values of all three ports. The offsets are stored and passed on, but the Param port
// carries a parameter id as a float, and that id replaces the target and the ranges of both
// offsets. A null value causes a redraw and nothing else.
std::int32_t AM_View_MetaRange::setParameterValue(std::int32_t port, const void* value)
{
    invalidate();
    if (!value) return 0;
    const float v = *static_cast<const float*>(value);
    if (port == kPortUpper || port == kPortLower)
    {
        (port == kPortUpper ? upperValue : lowerValue) = v;
        return AM_ViewControl::setParameterValue(port, value);
    }
    if (port != kPortParam) return 0;
    // A negative id means no target: both offsets go back to zero in a range of -100 to 100, and
    // with targetParam null the scale can be neither drawn nor hit.
    if (v < 0.0f)
    {
        upperMin = lowerMin = -100.0f;
        upperMax = lowerMax = 100.0f;
        upperDefault = lowerDefault = upperValue = lowerValue = 0.0f;
        targetParam = nullptr;
        return 0;
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    targetParam = vi ? vi->getParamInfo(static_cast<std::int32_t>(v), false) : nullptr;
    if (!targetParam) return 0;
    // Bipolar means the range is symmetrical about zero, such as -50 to 50. It selects the scale
    // graphic and nothing else.
    bipolar = targetParam->maxValue == -targetParam->minValue ? 1 : 0;
    // An offset may carry the target from one end of its range to the other, in either direction.
    // A target from 20 to 120 has a span of 100, so each offset runs from -100 to 100 and rests at
    // 0.
    const float span = targetParam->maxValue - targetParam->minValue;
    upperMin = lowerMin = -span;
    upperMax = lowerMax = span;
    upperDefault = lowerDefault = 0.0f;
    if (getParamInfo(kPortUpper))
    {
        // ML and MR are then edited in the target's units.
        for (std::int32_t port2 : {kPortUpper, kPortLower})
            if (auto* p = const_cast<AM_ParamInfo*>(getParamInfo(port2)))
            {
                p->minValue = -span;
                p->maxValue = span;
                p->defaultValue = 0.0f;
            }
    }
    // The old offsets may lie outside the new span, so they are clamped after the ranges are set
    // and before the base class gets them. Calling the base version directly keeps these two calls
    // from re-entering this override.
    upperValue = std::clamp(upperValue, upperMin, upperMax);
    lowerValue = std::clamp(lowerValue, lowerMin, lowerMax);
    AM_ViewControl::setParameterValue(kPortUpper, &upperValue);
    AM_ViewControl::setParameterValue(kPortLower, &lowerValue);
    return 0;
}

float AM_View_MetaRange::upperX() const
{
    return bounds.x + kMetaInset + (bounds.width - 2 * kMetaInset) * metaFraction(upperValue, upperMin, upperMax);
}

float AM_View_MetaRange::lowerX() const
{
    return bounds.x + kMetaInset + (bounds.width - 2 * kMetaInset) * metaFraction(lowerValue, lowerMin, lowerMax);
}

// Places the scale so that the target's present value lies under the centre line. With a graphic
// 320 wide and a value a quarter of the way up the range, the left edge is 80 left of the centre.
// The result is false without a target or a graphic, and rect is then unchanged.
bool AM_View_MetaRange::scaleRect(AM_Rect& rect)
{
    if (!targetParam) return false;
    AM_Graphic* g = getGraphic(bipolar ? kMetaBiPolar : kMetaUniPolar);
    if (!g) return false;
    const float gw = g->getWidth(), gh = g->getHeight();
    const float f = metaFraction(targetValue, targetParam->minValue, targetParam->maxValue);
    rect = {bounds.x + bounds.width / 2 - gw * f, bounds.y + (bounds.height - gh) / 2, gw, gh};
    return true;
}

// The upper marker is grabbed at the top edge and the lower one at the bottom edge, each within 10
// pixels; the distances stay squared, hence the 100. The nearer marker wins, a tie goes to the
// lower one, and both take precedence over the scale beneath them.
std::int32_t AM_View_MetaRange::hitTest(const vec2& p)
{
    const float xu = upperX(), xl = lowerX();
    const float du = (p.x - xu) * (p.x - xu) + (p.y - bounds.y) * (p.y - bounds.y);
    const float yl = bounds.y + bounds.height;
    const float dl = (p.x - xl) * (p.x - xl) + (p.y - yl) * (p.y - yl);
    if (du < dl)
    {
        if (du < 100.0f) return kDragUpper;
    }
    else if (dl < 100.0f)
        return kDragLower;
    AM_Rect r;
    if (scaleRect(r) && p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height)
        return kDragScale;
    return kDragNone;
}

// Fixes what the gesture edits, together with its start value and limits, so that later drag steps
// need no new hit test. A press that hits nothing is refused.
bool AM_View_MetaRange::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    const std::int32_t hit = hitTest(point);
    float start = 0.0f;
    switch (hit)
    {
    case kDragUpper:
        start = upperValue;
        dragMin = upperMin;
        dragMax = upperMax;
        break;
    case kDragLower:
        start = lowerValue;
        dragMin = lowerMin;
        dragMax = lowerMax;
        break;
    case kDragScale:
        start = targetValue;
        // Reading targetParam unchecked relies on hitTest, which reports the scale only when
        // scaleRect has found a target.
        dragMin = targetParam->minValue;
        dragMax = targetParam->maxValue;
        break;
    default:
        return false;
    }
    dragTarget = hit;
    // A fine drag counts whole pixels from the press. The scale moves under the fixed
    // centre: dragging it right lowers the target.
    const bool fine = (modifiers & kMetaFine) != 0;
    drag = {.orientation = AM_ValueDrag::Orientation::Horizontal,
            .reversed = hit == kDragScale,
            .wholePixels = fine};
    drag.begin(point, start, fine);
    return true;
}

void AM_View_MetaRange::sendPort(std::int32_t port, float v)
{
    setAndSendParameterValue(port, &v);
}

// Writes the target by its id through the view interface, as the target is not one of this
// control's own ports. The local copy is updated at once because the next drag step starts from
// targetValue.
void AM_View_MetaRange::setTarget(float v)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi || !targetParam) return;
    vi->view_setParameter(targetParam->ParamID, &v);
    vi->extern_setParameter(targetParam->ParamID, &v, false, false);
    targetValue = v;
}

// There are three ways to turn movement into a value: a fine drag counts from the press, a coarse
// marker drag places the handle under the pointer, and a coarse scale drag moves the target
// relative to its present value.
AM_DragResult AM_View_MetaRange::playMouseDrag(const vec2& point)
{
    const float track = bounds.width - 7;
    if (dragTarget == kDragNone) return AM_DragResult::KeepPointer;
    const auto set = [this](float v)
    {
        if (dragTarget == kDragScale)
            setTarget(v);
        else
            sendPort(dragTarget == kDragUpper ? kPortUpper : kPortLower, v);
    };
    if (drag.fine)
    {
        set(drag.valueAt(point, dragMin, dragMax));
        return AM_DragResult::KeepPointer;
    }
    if (dragTarget != kDragScale)
    {
        // A handle sits where the pointer is, within a three-pixel frame.
        const AM_ValueDrag::Track handle{bounds.x + 3, track};
        handle.follow(point.x, dragMin, dragMax, dragTarget == kDragUpper ? upperValue : lowerValue, set);
        return AM_DragResult::KeepPointer;
    }
    // Only horizontal movement matters to the scale, so a step with an unchanged x sends nothing.
    if (!targetParam || point.x == drag.anchor.x) return AM_DragResult::KeepPointer;
    // The scale follows the pointer: the track's width spans the target's range (a coarse
    // step is the value of two pixels).
    const float lo = targetParam->minValue, hi = targetParam->maxValue;
    // With a target from 0 to 1 and a track of 160, one pixel is worth 0.00625 and the step for
    // two pixels is 0.0125.
    drag.step = 2.0f * ((hi - lo) / track);
    drag.heldTo(point, targetValue, lo, hi, set);
    return AM_DragResult::KeepPointer;
}

bool AM_View_MetaRange::mouseEnter(const vec2& point, const vec2& previous)
{
    mouseMoved(point, previous);
    return true;
}

void AM_View_MetaRange::mouseMoved(const vec2& point, const vec2&)
{
    const std::int32_t hit = hitTest(point);
    // Without this test every small movement over a marker would send its value again; now it goes
    // out once each time the pointer arrives on it.
    if (hit == hoverTarget) return;
    hoverTarget = hit;
    // The marker's value shows in the info display.
    if (hit == kDragUpper) sendParameterValue(kPortUpper, &upperValue);
    if (hit == kDragLower) sendParameterValue(kPortLower, &lowerValue);
}

void AM_View_MetaRange::mouseExited(const vec2&, const vec2&)
{
    hoverTarget = kDragNone;
}

void AM_View_MetaRange::doubleClick(const vec2& point, std::uint32_t modifiers)
{
    if (!isEditMode() || !viewMan)
    {
        AM_ViewControl::doubleClick(point, modifiers);
        return;
    }
    // The input starts empty. The buffer is a member because the text is read later, when
    // receiveMessage gets kMsg_TextInputDone.
    std::fill(std::begin(slotText), std::end(slotText), 0);
    viewMan->startTextInput(this, static_cast<std::int32_t>(sizeof slotText), slotText, nullptr);
}

std::int32_t AM_View_MetaRange::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                               void* data)
{
    if (message == kMsg_TextInputDone && isEditMode())
    {
        // The last byte is forced to zero so that sscanf always finds an end. Text that holds no
        // number becomes -1, which bindSlot ignores.
        slotText[sizeof slotText - 1] = 0;
        int n = -1;
        if (std::sscanf(slotText, "%d", &n) != 1) n = -1;
        bindSlot(n);
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// Connects the ports to the three parameters of one slot: 23 gives g = 2 and s = 3, so "ML23",
// "MR23" and "MT23". A number outside 11 to 88 leaves the present connections alone.
void AM_View_MetaRange::bindSlot(std::int32_t n)
{
    if (n < 11 || n > 88) return;
    const std::int32_t g = n / 10, s = n % 10;
    char name[32];
    const struct
    {
        const char* port;
        const char* format;
    } bindings[] = {{"Upper", "ML%d%d"}, {"Lower", "MR%d%d"}, {"Param", "MT%d%d"}};
    for (const auto& b : bindings)
    {
        std::snprintf(name, sizeof name, b.format, g, s);
        connectParameter(b.port, "PCore", name, "generic");
    }
}

// Steps through default offsets, a falling sweep and a rising sweep. For a target from 0 to 100
// that stands at 30, the second step sets upper to -30 and lower to 70, and the third swaps them,
// so that target plus offset lands exactly on the ends of the range.
void AM_View_MetaRange::playDoubleClick(const vec2&, std::uint32_t)
{
    std::int32_t& cycle = presetCycle();
    // The sweeps need a target's range, so without a target the cycle is held at the step that
    // sends the defaults.
    if (!targetParam) cycle = 0;
    const float lo = targetParam ? targetParam->minValue : 0.0f, hi = targetParam ? targetParam->maxValue : 0.0f;
    switch (cycle)
    {
    case 0:
        sendPort(kPortUpper, upperDefault);
        sendPort(kPortLower, lowerDefault);
        break;
    case 1:
        sendPort(kPortUpper, lo - targetValue);
        sendPort(kPortLower, hi - targetValue);
        break;
    default:
        sendPort(kPortLower, lo - targetValue);
        sendPort(kPortUpper, hi - targetValue);
        break;
    }
    cycle = (cycle + 1) % 3;
}

void AM_View_MetaRange::timerTick()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi || !targetParam || !isVisible(true)) return;
    bool redraw = false;
    if (const float v = vi->getParameterValue(targetParam->ParamID, false); v != targetValue)
    {
        targetValue = v;
        redraw = true;
    }
    if (sourceParam)
    {
        const float v = vi->getParameterValue(sourceParam->ParamID, false);
        if (v != sourceValue)
        {
            sourceValue = v;
            redraw = true;
        }
    }
    if (redraw) invalidate();
}

// Paints from back to front: background, scale, axis line, frame, then the markers, which
// therefore stay visible over everything else.
void AM_View_MetaRange::draw(AM_Context& context)
{
    const AM_Rect& b = bounds;
    const float cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    if (AM_Colour* c = getColour(kMetaBackground))
    {
        context.setColour(c);
        context.fillRect(b);
    }
    if (AM_Graphic* g = getGraphic(kMetaBackgroundGraphic)) g->paint(context, b, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (targetParam)
    {
        AM_Rect r;
        if (scaleRect(r))
        {
            const float s = context.getScale() > 0 ? context.getScale() : 1.0f;
            // Both edges are snapped and the size is taken from their difference, so each side of
            // the graphic falls on a device pixel while it slides.
            const float left = snapToDevice(r.x, s), top = snapToDevice(r.y, s);
            const float right = snapToDevice(r.x + r.width, s), bottom = snapToDevice(r.y + r.height, s);
            getGraphic(bipolar ? kMetaBiPolar : kMetaUniPolar)
                ->paint(context, {left, top, right - left, bottom - top}, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
        }
        if (AM_Colour* c = getColour(kMetaLine); c && sourceParam)
        {
            // The offset's share of its range, taken from the lower marker when the axis is
            // negative and from the upper one otherwise. The zero tests avoid a division by an
            // empty range.
            const float r2 = sourceValue < 0 ? (lowerMin != 0 ? lowerValue / lowerMin : 0.0f)
                                             : (upperMax != 0 ? upperValue / upperMax : 0.0f);
            context.setColour(c);
            // The factor 0.005 is half of a hundredth: an axis at 100 with the upper offset at its
            // maximum gives 160 * 100 * 1 * 0.005 = 80 pixels, which ends exactly at the marker.
            context.drawLine({cx, cy}, {cx + (b.width - 7) * sourceValue * r2 * 0.005f, cy}, 0.8f);
        }
    }
    if (AM_Colour* c = getColour(kMetaBorder))
    {
        context.setColour(c);
        context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1}, 0.8f);
        context.drawLine({cx, b.y + 0.5f}, {cx, b.y + b.height - 0.5f}, 0.8f);
    }
    if (AM_Colour* c = getColour(kMetaValue))
    {
        context.setColour(c);
        const float xu = upperX(), xl = lowerX();
        std::vector<vec2> upper{{xu - 3.5f, b.y}, {xu, cy}, {xu + 3.5f, b.y}};
        context.fillPath(upper);
        std::vector<vec2> lower{{xl + 3.5f, b.y + b.height}, {xl, cy}, {xl - 3.5f, b.y + b.height}};
        context.fillPath(lower);
    }
}
