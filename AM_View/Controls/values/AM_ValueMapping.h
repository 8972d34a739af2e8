#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/objects/AM_GuiObject.h"

class AM_ViewControl;

// Value detents of a knob or slider: fixed values (a centre, a unison point) at which a
// drag sticks for a while before it moves on, cycle spots for double clicks, and whole-
// step quantising that leaves the detents alone.
//
// Each detent is widened into a plateau of detentWidth percent of the range; a drag
// moves through that widened axis ("detent space") and maps back to values: a position
// on a plateau is the detent itself, one between plateaus loses the widths below it.
// The mapping keeps no reference to its control; every operation takes the range.
// GUI thread only.
struct AM_ValueMapping
{
    static constexpr std::size_t kTextCapacity = 128;
    // The inspector list a control fills holds this many records.
    static constexpr std::int32_t kMaxDescriptors = 100;
    static constexpr std::int32_t kOwnDescriptors = 3;
    // A value within this distance of a detent lies on it.
    static constexpr float kOnDetent = 0.0001f;

    char detents[kTextCapacity] = {};
    float detentWidth = 1.5f;
    bool cycleSpots = false;
    std::vector<float> detentPositions;
    char parsedDetents[kTextCapacity] = {};
    float dragPosition = 0.0f;
    float lastResult = 0.0f;
    bool dragValid = false;
    // Follows the preference "Detents"; while off the mapping acts as if there were none.
    bool detentsEnabled = true;

    // Rebuilds detentPositions when the text changed since the last parse.
    void parseDetents();
    // The detent-space position of v; for a v on a detent the direction (-1, 0, +1)
    // picks the start, middle or end of its plateau.
    float applyDetents(float v, float min, float max, std::int32_t direction) const;
    float snapToDetent(float x, float min, float max) const;
    // Moves the value by delta through detent space; the position is kept between calls
    // while the value is the one last answered.
    float mapDrag(float delta, float value, float min, float max);
    // A linear position over min..max spread evenly across detent space, as a value.
    float removeDetentSpace(float x, float min, float max) const;
    float quantize(float x, float base, float step) const;
    float nextCycleSpot(float value, float min, float max, float defaultValue) const;
    // Appends the three inspector records at `count`; a full list is refused with a log line.
    std::int32_t addProperties(const AM_ViewControl* control, AM_View_Property* descriptors,
                               std::int32_t count);

    bool active() const { return detentsEnabled && !detentPositions.empty(); }
    bool onDetent(float v) const;
    float plateauWidth(float min, float max) const { return (max - min) * detentWidth * 0.01f; }
};

// One inspector record of a control's field.
AM_View_Property makePropertyRecord(std::int32_t kind, const char* name, void* field, float minimum,
                                    float maximum, float defaultValue, float step);

// The overflow line of a bounded inspector append ("[unknown]" stands in for a missing
// name); the slider's list uses it too.
void logPropertyListOverflow(const AM_ViewControl* control, std::int32_t count, std::int32_t adding,
                             std::int32_t capacity);
