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
    return orientation == Orientation::Vertical ? anchor.y - point.y : point.x - anchor.x;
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

float AM_ValueDrag::clampToRange(float v, float a, float b)
{
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

float AM_ValueDrag::roundToHundredths(float v)
{
    return std::round(v * 100.0f) / 100.0f;
}
