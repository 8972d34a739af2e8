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
    if (wholePixels) d = std::floor(d + 0.5f);
    return reversed ? -d : d;
}

float AM_ValueDrag::valueAt(const vec2& point, float a, float b) const
{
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
    if (detents) startValue = detents->applyDetents(value, a, b, change > 0.0f ? 1 : -1);
}

float AM_ValueDrag::leaveDetent(float target, float value, float a, float b)
{
    if (!detents) return target;
    const float d = target - startValue;
    leaveDetentBy(d, value, a, b);
    return startValue + d;
}

float AM_ValueDrag::fromDetentSpace(float target, float a, float b, float unit) const
{
    if (!detents) return target;
    const float v = detents->snapToDetent(target, a, b);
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
