/*
 * Turns pointer positions into values for knob and slider drags. A press stores an anchor and a
 * start value, and a move works from the total distance to that anchor, not from the last step
 * alone. With detents the start value lies in detent space, which is longer than the value range
 * by the plateaus, and AM_ValueMapping maps results back. form() has to run before press(),
 * because the press already reads the detents. For a knob, move() works out the value, the
 * caller's set stores it, and settled() then records the end and snap state that the next move
 * reads.
 */
#include "AM_View/Controls/values/AM_ValueDrag.h"

#include <algorithm>
#include <cmath>

#include "AM_View/Controls/values/AM_ValueMapping.h"

void AM_ValueDrag::begin(const vec2& point, float value, bool fineDrag)
{
    anchor = point;
    startValue = value;
    fine = fineDrag;
}

float AM_ValueDrag::distance(const vec2& point) const
{
    float d = orientation == Orientation::Vertical ? anchor.y - point.y : point.x - anchor.x;
    // Halves go up before the reversal: 2.5 pixels count as 3 and -2.5 as -2, which a reversed
    // drag turns into -3 and 2.
    if (wholePixels) d = std::floor(d + 0.5f);
    return reversed ? -d : d;
}

float AM_ValueDrag::valueAt(const vec2& point, float a, float b) const
{
    // std::clamp needs its bounds in order, while a and b may come either way round.
    const float lo = std::min(a, b), hi = std::max(a, b);
    const float moved = change(distance(point));
    if (detents && detents->active())
    {
        // The drag runs through detent space: the start's place there plus the change,
        // mapped back to a value (a place on a plateau is its detent).
        const float start = detents->applyDetents(startValue, lo, hi,
                                                  moved > 0.0f   ? 1
                                                  : moved < 0.0f ? -1
                                                                 : 0);
        // With a detent at 5, a plateau 2 wide and a start on 5, a change of +1 starts from the
        // upper edge 7, reaches 8 and maps back to 6, so the drag leaves the detent at once.
        return std::clamp(detents->snapToDetent(start + moved, lo, hi), lo, hi);
    }
    return std::clamp(startValue + moved, lo, hi);
}

float AM_ValueDrag::unitForRange(float range)
{
    return range < 11.0f ? 0.1f : range < 25.0f ? 0.2f : range < 50.0f ? 0.5f : 1.0f;
}

float AM_ValueDrag::angleValue(float degrees, float sweep, float lo, float range)
{
    const float unit = range < 25.0f ? 0.25f : range < 50.0f ? 0.5f : 1.0f;
    // Units are counted from zero, not from lo, and cut towards zero: 100 of 270 degrees over 0 to
    // 10 is 3.70, which becomes 3.5 in quarters.
    return wholeUnits(range * degrees / sweep + lo, unit);
}

float AM_ValueDrag::inDetentSpace(float value, float a, float b) const
{
    return detents ? detents->applyDetents(value, a, b, 0) : value;
}

void AM_ValueDrag::beginInDetentSpace(const vec2& point, float value, bool fineDrag, float a, float b)
{
    begin(point, fineDrag ? value : inDetentSpace(value, a, b), fineDrag);
}

void AM_ValueDrag::leaveDetentBy(float change, float value, float a, float b)
{
    // A change of zero would count as downwards, so callers come here only once the drag has
    // really moved.
    if (detents) startValue = detents->applyDetents(value, a, b, change > 0.0f ? 1 : -1);
}

float AM_ValueDrag::leaveDetent(float target, float value, float a, float b)
{
    if (!detents) return target;
    // The distance has to be taken before leaveDetentBy() replaces startValue, or the move itself
    // would be lost.
    const float d = target - startValue;
    leaveDetentBy(d, value, a, b);
    return startValue + d;
}

float AM_ValueDrag::fromDetentSpace(float target, float a, float b, float unit) const
{
    if (!detents) return target;
    const float v = detents->snapToDetent(target, a, b);
    // The base is the start mapped back to a value, since startValue itself may lie in detent
    // space. A unit of 0 leaves the result unquantized.
    return detents->quantize(v, detents->snapToDetent(startValue, a, b), unit);
}

float AM_ValueDrag::round(float v) const
{
    switch (rounding)
    {
    case Rounding::Hundredths:
        return roundToHundredths(v);
    case Rounding::HundredthSteps:
        return roundToHundredthSteps(v);
    case Rounding::HundredthStepsHalfUp:
        return roundToHundredthStepsHalfUp(v);
    case Rounding::None:
        break;
    }
    return v;
}

float AM_ValueDrag::clampToRange(float v, float a, float b)
{
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

float AM_ValueDrag::roundToHundredths(float v)
{
    return std::round(v * 100.0f) / 100.0f;
}

float AM_ValueDrag::roundToHundredthSteps(float v)
{
    return std::copysign(std::round(std::fabs(v) * 100.0f) * 0.01f, v);
}

void AM_KnobDrag::press(const vec2& point, float value, bool fineDrag, bool wheel, float a, float b)
{
    lastPoint = point;
    heldEnd = 0;
    // A wheel notch keeps the plain value because mapDrag() holds its own position in detent
    // space; converting here as well would count the plateaus twice.
    if (wheel)
        begin(point, value, fineDrag);
    else
        beginInDetentSpace(point, value, fineDrag, a, b);
    onDetent = !fineDrag && !wheel && detents && detents->active() && detents->onDetent(value);
}

void AM_KnobDrag::form(bool vertical, float dragStep, const AM_ValueMapping* mapping)
{
    orientation = along(vertical);
    step = dragStep;
    // A step above 9 makes a fine drag move 1 per pixel in place of 0.01.
    fineFactor = dragStep > 9.0f ? 1.0f : kFineFactor;
    rounding = Rounding::HundredthSteps;
    detents = mapping;
}

AM_KnobDrag::Move AM_KnobDrag::move(const vec2& point, float value, float a, float b, const Steps& k,
                                    std::optional<float> absolute)
{
    const bool vertical = orientation == Orientation::Vertical;
    // Measured before the anchor shifts below, so a shift takes effect from the next move on.
    const float t = distance(point);
    const float i = vertical ? lastPoint.y - point.y : point.x - lastPoint.x;
    // Moving further past the end the value sits at drags the anchor along, so the way
    // back starts at once.
    if ((i > 0.0f && heldEnd > 0) || (i < 0.0f && heldEnd < 0))
    {
        if (vertical)
            anchor.y -= i;
        else
            anchor.x += i;
    }
    lastPoint = point;
    if (absolute)
    {
        float w = *absolute;
        // The offset from the step grid survives: from 3 towards 10.4 in steps of 2 gives 11.
        // Since settles stays false on this path, heldEnd and snapHold keep their state.
        if (k.step != 0.0f) w = wholeStepsTowards(value, w, k.step);
        return {.changes = w != value, .value = w};
    }
    float unit = 1.0f;
    float c = target(t, value, a, b, k, unit);
    // The value rests on each multiple of the snap for three moves.
    if (k.snap != 0.0f && std::fmod(value, k.snap) == 0.0f && snapHold > 0)
    {
        // The anchor stays put while the value rests, so the distance keeps growing and the value
        // catches up afterwards. Returning without settling keeps settled() from renewing the
        // hold.
        --snapHold;
        return {};
    }
    bool clamped = false;
    if (k.step < 6.0f || fine)
    {
        const float held = clampToRange(c, a, b);
        // Remembered so that the step counting below is skipped and an end off the grid stays
        // reachable: from 9 in steps of 3 on 0 to 10, a target of 11 gives 10 rather than staying
        // at 9.
        clamped = c < held || c > held;
        c = held;
    }
    // Decided before rounding and stepping, so set may receive a value equal to the current one.
    const bool changes = c != value;
    if (changes)
    {
        c = round(c);
        if (k.step != 0.0f && !fine && !clamped)
        {
            // Whole steps from the value towards c, counted rather than walked: a small step
            // on a wide range would otherwise take long or, below the float's resolution,
            // forever.
            const float s = k.step;
            c = value + s * std::trunc((c - value) / s);
            // A step of 6 or more folds back into the range by whole steps instead of
            // clamping.
            if (s >= 6.0f)
            {
                if (c < a) c += s * std::ceil((a - c) / s);
                // On 0 to 127 with a step of 12, a move from 120 to 132 is 5 past the end and
                // folds back one step to 120.
                if (c > b) c -= s * std::ceil((c - b) / s);
            }
        }
    }
    return {.changes = changes, .settles = true, .value = c};
}

float AM_KnobDrag::target(float pixels, float value, float a, float b, const Steps& k, float& unit)
{
    unit = 1.0f;
    if (fine) return startValue + change(pixels);
    float d = 0.0f;
    if (k.scale != 0.0f)
    {
        unit = unitForRange(b - a);
        // On a range of 60 the unit is 1, so 10 pixels at a scale of 0.25 give 2.5, cut to 2.
        d = wholeUnits(k.scale * pixels, unit);
    }
    else if (k.byTravel)
        d = travelChange(pixels, k.travel, b - a);
    else
        d = change(pixels);
    float c = startValue + d;
    // mapDrag() expects a change from the current value, not from the start of the drag.
    if (k.wheel) return k.wheel->mapDrag(c - value, value, a, b);
    if (onDetent && c != startValue)
    {
        c = leaveDetent(c, value, a, b);
        // Cleared after the first real move, because leaving again would reset startValue to the
        // plateau edge of a later value.
        onDetent = false;
    }
    return fromDetentSpace(c, a, b, k.scale != 0.0f ? unit : 0.0f);
}

void AM_KnobDrag::settled(float reached, float value, float a, float b, float snap)
{
    heldEnd = reached == b ? 1 : reached == a ? -1 : 0;
    // Here value is what the control holds after set, so the hold is armed by the stored value,
    // not by the one requested.
    if (snap != 0.0f && std::fmod(value, snap) == 0.0f) snapHold = 3;
}

void AM_SliderDrag::press(const vec2& point, float value, float a, float b)
{
    // Passes fine back in as the modifier, so begin() leaves the flag as the slider set it.
    beginInDetentSpace(point, value, fine, a, b);
    onDetent = !fine && detents && detents->onDetent(value);
}
