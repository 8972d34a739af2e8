/*
 * Maps between a parameter's values and a detent space in which each detent takes up a plateau, so
 * that a drag or wheel rests there for a while. parseDetents() turns the text into the sorted
 * detentPositions that the other methods walk; applyDetents() adds the plateaus below a value and
 * snapToDetent() takes them out again. mapDrag() keeps its place in detent space between calls,
 * which lets small notches cross a plateau. The rest picks the next spot in a click cycle and
 * describes the mapping's fields as property records.
 */
#include "AM_View/Controls/values/AM_ValueMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_STD_Log.h"

void AM_ValueMapping::parseDetents()
{
    // Unchanged text keeps the parsed list. After an edit this has to run again before the new
    // positions count, as the lookups read the list and not the text.
    if (std::strncmp(detents, parsedDetents, kTextCapacity) == 0) return;
    detentPositions.clear();
    // The field may have been filled to the brim by a caller: never read past it.
    char text[kTextCapacity];
    std::memcpy(text, detents, kTextCapacity);
    text[kTextCapacity - 1] = '\0';
    const char* p = text;
    while (*p)
    {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p)
        {
            // Text that is no number is skipped up to the next semicolon, so "5x;abc;-3" yields 5
            // and -3.
            while (*p && *p != ';')
                ++p;
        }
        else
        {
            detentPositions.push_back(v);
            p = end;
        }
        if (*p == ';') ++p;
    }
    // applyDetents() and snapToDetent() add up plateaus in ascending order and rely on this sort.
    std::sort(detentPositions.begin(), detentPositions.end());
    std::memcpy(parsedDetents, text, kTextCapacity);
}

bool AM_ValueMapping::onDetent(float v) const
{
    if (!detentsEnabled) return false;
    for (float p : detentPositions)
        if (std::fabs(v - p) < kOnDetent) return true;
    return false;
}

float AM_ValueMapping::applyDetents(float v, float min, float max, std::int32_t direction) const
{
    if (!detentsEnabled) return v;
    const float w = plateauWidth(min, max);
    float s = 0.0f;
    for (float p : detentPositions)
    {
        // With detents at 2 and 5 and plateaus 1 wide, 4 maps to 5, while 5 maps to 6, 6.5 or 7
        // for direction -1, 0 or 1. A position listed twice gets two plateaus in a row.
        if (std::fabs(v - p) < kOnDetent)
            return s + v + (direction < 0 ? 0.0f : direction == 0 ? w * 0.5f : w);
        if (v > p) s += w;
    }
    return s + v;
}

float AM_ValueMapping::snapToDetent(float x, float min, float max) const
{
    if (!detentsEnabled) return x;
    const float w = plateauWidth(min, max);
    float s = 0.0f;
    for (float p : detentPositions)
    {
        if (p + s > x) break;
        // Undoes applyDetents(): in the same setup 6 to 7 all give 5, and a place of 5 lies
        // between the plateaus and gives 4.
        if (x <= p + s + w) return p;
        s += w;
    }
    return x - s;
}

float AM_ValueMapping::mapDrag(float delta, float value, float min, float max)
{
    if (!active() || min == max) return value + delta;
    // The stored place is good only while the control still holds the last result; a value changed
    // elsewhere starts afresh. Starting afresh each time would jump to the plateau's edge and the
    // detent would not hold.
    if (!dragValid || lastResult != value)
    {
        dragPosition = applyDetents(value, min, max, delta > 0.0f ? 1 : delta < 0.0f ? -1 : 0);
        dragValid = true;
    }
    const float lo = applyDetents(min, min, max, 0);
    const float hi = applyDetents(max, min, max, 0);
    // Holding the place itself to the range keeps overshoot from piling up, so a turn back
    // responds without first unwinding it.
    dragPosition = std::clamp(dragPosition + delta, std::min(lo, hi), std::max(lo, hi));
    // Results stay whole deltas from the value: with a detent at 5 and a plateau of 1.5, notches
    // of 1 from 4 give 5, 5, then 5.5 rounded to 6.
    const float r = std::clamp(quantize(snapToDetent(dragPosition, min, max), value, delta),
                               std::min(min, max), std::max(min, max));
    lastResult = r;
    return r;
}

float AM_ValueMapping::removeDetentSpace(float x, float min, float max) const
{
    if (!active() || min == max) return x;
    const float lo = applyDetents(min, min, max, 0);
    const float hi = applyDetents(max, min, max, 0);
    // Spreads min to max evenly over the whole detent space: on 0 to 10 with a detent at 5 and a
    // plateau of 2, 7.5 becomes 9 and then 7.
    return snapToDetent((x - min) / (max - min) * (hi - lo) + lo, min, max);
}

float AM_ValueMapping::quantize(float x, float base, float step) const
{
    // A detent is kept even when it lies off the step grid, and a step of 0 must not reach the
    // division.
    if (step == 0.0f || onDetent(x)) return x;
    return base + step * std::round((x - base) / step);
}

float AM_ValueMapping::nextCycleSpot(float value, float min, float max, float defaultValue) const
{
    std::vector<float> candidates;
    // A range given in reverse offers just max and the default, as no detent can pass the test
    // below either.
    if (max >= min) candidates.push_back(min);
    candidates.push_back(max);
    candidates.push_back(defaultValue);
    if (detentsEnabled)
        for (float p : detentPositions)
            if (p > min && p < max) candidates.push_back(p);
    // The tolerance makes a value just short of a spot count as being on it, so the cycle moves
    // on.
    const float t = value + kOnDetent;
    float best = 0.0f;
    bool found = false;
    for (float c : candidates)
        if (c > t && (!found || c < best))
        {
            best = c;
            found = true;
        }
    // Past the last spot it wraps to the smallest: 0 to 10 with default 3 and a detent at 5 runs
    // 0, 3, 5, 10, 0. The list is never empty, since max and the default are always in it.
    return found ? best : *std::min_element(candidates.begin(), candidates.end());
}

void logPropertyListOverflow(const AM_ViewControl* control, std::int32_t count, std::int32_t adding,
                             std::int32_t capacity)
{
    const char* name = control && control->getName()[0] ? control->getName() : "[unknown]";
    const AM_ControlTypeEntry* type = control ? control->getTypeName() : nullptr;
    const char* typeName = type && type->typeName[0] ? type->typeName : "[unknown]";
    AM_STD::logFormatted("ERROR: Property list overflow for control '{}' (type '{}'): {} + {} > {}", name,
                         typeName, count, adding, capacity);
}

AM_View_Property makePropertyRecord(std::int32_t kind, const char* name, void* field, float minimum,
                                    float maximum, float defaultValue, float step)
{
    AM_View_Property d;
    d.kind = kind;
    // A name too long for the record is cut short but still terminated.
    std::snprintf(d.name, sizeof d.name, "%s", name);
    d.value = field;
    d.minimum = minimum;
    d.maximum = maximum;
    d.defaultValue = defaultValue;
    d.step = step;
    return d;
}

std::int32_t AM_ValueMapping::addProperties(const AM_ViewControl* control, AM_View_Property* descriptors,
                                            std::int32_t count)
{
    // All records are added or none: without room, or without a list, count comes back unchanged.
    // kOwnDescriptors has to match the number of fill calls below.
    if (count > kMaxDescriptors || kMaxDescriptors - count < kOwnDescriptors || !descriptors)
    {
        logPropertyListOverflow(control, count, kOwnDescriptors, kMaxDescriptors);
        return count;
    }
    auto fill =
        [&](std::int32_t kind, const char* name, void* field, float lo, float hi, float def, float step)
    { descriptors[count++] = makePropertyRecord(kind, name, field, lo, hi, def, step); };
    // The records point at this mapping's own fields, so it has to outlive them.
    fill(AM_View_Property::kFloat, "detentWidth", &detentWidth, 0.0f, 20.0f, 1.5f, 0.1f);
    fill(AM_View_Property::kText, "detents", detents, 0.0f, 0.0f, 0.0f, 0.0f);
    fill(AM_View_Property::kYesNo, "cycleSpots", &cycleSpots, 0.0f, 1.0f, 0.0f, 1.0f);
    return count;
}
