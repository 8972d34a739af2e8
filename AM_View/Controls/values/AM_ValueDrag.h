#pragma once

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Rect.h"

struct AM_ValueMapping;

// The value arithmetic of a knob or slider drag, apart from its drawing: the distance the
// pointer moved along the control's orientation since the press, scaled by the fine
// factor (with the fine modifier) or by the coarse factor times the step, added to the
// value at the press and held to the range. Detents, when given, widen the range into the
// mapping's detent space, so a drag sticks on each for a while. GUI thread only.
struct AM_ValueDrag
{
    enum class Orientation
    {
        Vertical,  // up raises the value
        Horizontal // right raises the value
    };
    static constexpr float kFineFactor = 0.01f;  // value per pixel with the fine modifier
    static constexpr float kCoarseFactor = 0.5f; // value per pixel and step without it

    enum class Rounding
    {
        None,
        Hundredths,          // to the nearest hundredth: the value times 100, rounded, over 100
        HundredthSteps,      // a whole number of 0.01f steps, as the knob has always stored them
        HundredthStepsHalfUp // the same with halves rounded up, as the slider's long track does
    };

    Orientation orientation = Orientation::Vertical;
    vec2 anchor{0.0f, 0.0f}; // where the drag started (moved along by a wheel)
    float startValue = 0.0f; // the value at the start
    float step = 1.0f;       // the value per two pixels of a coarse drag
    bool fine = false;
    float fineFactor = kFineFactor; // value per pixel with the fine modifier
    float fineDivisor = 1.0f;       // and that divided by this (a slider's move multiplier)
    // When not zero, a coarse drag moves one unit for this many pixels in place of the step.
    float coarseDivisor = 0.0f;
    // When not zero, a drag of this many pixels crosses travelSpan in value, so the value
    // follows the pointer along a track; the fine modifier then scales that by the fine
    // factor. Wins over the step and the coarse divisor.
    float travelPixels = 0.0f;
    float travelSpan = 0.0f;
    bool reversed = false;    // the drag runs towards smaller values
    bool wholePixels = false; // the distance counts whole pixels, halves up
    Rounding rounding = Rounding::None;
    const AM_ValueMapping* detents = nullptr;

    // Starts a drag at the point from the value.
    void begin(const vec2& point, float value, bool fineDrag);
    // A drag begun at the press from the value that moves a unit for so many pixels, or a
    // hundredth a pixel with the fine modifier.
    static AM_ValueDrag perPixels(Orientation orientation, float pixelsPerUnit, const vec2& press,
                                  float value, bool fineDrag)
    {
        AM_ValueDrag drag{.orientation = orientation, .coarseDivisor = pixelsPerUnit};
        drag.begin(press, value, fineDrag);
        return drag;
    }
    // A press whose distance to the point (dx, dy) is exactly dx across and -dy up, a zero's
    // sign included, for a drag given as a pointer's move.
    static constexpr vec2 kMovePress{0.0f, -0.0f};
    // Pixels moved towards larger values since the start.
    float distance(const vec2& point) const;
    // The change of value for that distance.
    float change(float pixels) const
    {
        if (travelPixels != 0.0f)
        {
            const float c = pixels * travelSpan / travelPixels;
            return fine ? c * fineFactor : c;
        }
        return fine                    ? pixels * fineFactor / fineDivisor
               : coarseDivisor != 0.0f ? pixels / coarseDivisor
                                       : pixels * kCoarseFactor * step;
    }
    // What one wheel notch moves: the step, or the fine factor with the fine modifier.
    float notch() const { return fine ? fineFactor : step; }
    // A fine factor of a hundredth of the step, but never finer than a hundredth, so a fine
    // drag on a wide scale keeps its pace and one on a narrow scale still moves.
    static float fineFactorFor(float step) { return std::max(kFineFactor, step * kFineFactor); }
    // One step from the value in the direction's sign (none for zero), as a wheel notch or
    // a key moves it.
    static float stepped(float value, int direction, float step)
    {
        return direction > 0 ? value + step : direction < 0 ? value - step : value;
    }
    // A change counted in whole units, towards zero, so a scaled drag moves in even steps.
    static float wholeUnits(float change, float unit) { return std::trunc(change / unit) * unit; }
    // The unit of such a change on a range that wide: finer on a narrow range.
    static float unitForRange(float range);
    // The value t whole steps s from the value: the steps counted between the multiples of s
    // below each, so a drag to an absolute value keeps the value's offset from the grid.
    static float wholeStepsTowards(float value, float t, float s)
    {
        return (std::trunc(std::floor(t / s)) - std::trunc(std::floor(value / s))) * s + value;
    }
    // The value of a rotary drag at that many degrees of a sweep over the range from lo:
    // whole units of a quarter, a half or one, finer on a narrow range.
    static float angleValue(float degrees, float sweep, float lo, float range);
    // The change for a travel of that many pixels across the whole range.
    static float travelChange(float pixels, float travel, float range)
    {
        return travel != 0.0f ? pixels / travel * range : 0.0f;
    }
    // The value's place in detent space, where a coarse drag starts (the value itself
    // without detents).
    float inDetentSpace(float value, float a, float b) const;
    // Starts a drag from the value's place in detent space, or from the value itself for a
    // fine drag, which passes over the detents.
    void beginInDetentSpace(const vec2& point, float value, bool fineDrag, float a, float b);
    // Leaving the detent the drag started on: the start moves to the edge of the value's
    // plateau in the direction of the change.
    void leaveDetentBy(float change, float value, float a, float b);
    // The same for a target: the target moves with the start. Returns the target moved.
    float leaveDetent(float target, float value, float a, float b);
    // A detent-space target as a value: on a plateau its detent, and with a unit the whole
    // units from the start's value (the detents themselves stay where they are).
    float fromDetentSpace(float target, float a, float b, float unit) const;
    // The value for the pointer at the point, within the range from a to b (either order).
    float valueAt(const vec2& point, float a, float b) const;

    // The value as the rounding mode keeps it.
    float round(float v) const;

    static float clampToRange(float v, float a, float b);
    // To the nearest hundredth, halves away from zero.
    static float roundToHundredths(float v);
    // To the nearest multiple of 0.01f, halves away from zero (can differ from the above in
    // the last bit).
    static float roundToHundredthSteps(float v);
    // To the nearest multiple of 0.01f, halves up.
    static float roundToHundredthStepsHalfUp(float v) { return std::floor(v * 100.0f + 0.5f) * 0.01f; }
};
