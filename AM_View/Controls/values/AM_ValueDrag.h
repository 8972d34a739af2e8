#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "AM_View/graphics/AM_Rect.h"

struct AM_ValueMapping;

// A value control's drag, apart from its drawing: the distance the pointer moved along the
// control's orientation since the press, scaled by the fine factor (with the fine modifier)
// or by the coarse factor times the step, added to the value at the press and held to the
// range. Detents, when given, widen the range into the mapping's detent space, so a drag
// sticks on each for a while. Each family of controls has a form that runs its whole
// sequence from the pointer's move to the new value (the knob's and the slider's below,
// heldTo, Track, endlessBy, integerTo, listStep); the control only says what a new value
// does. GUI thread only.
struct AM_ValueDrag
{
    enum class Orientation
    {
        Vertical,  // up raises the value
        Horizontal // right raises the value
    };
    // A vertical control's orientation, or a horizontal one's.
    static constexpr Orientation along(bool vertical)
    {
        return vertical ? Orientation::Vertical : Orientation::Horizontal;
    }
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

    // --- a linear drag held to its range ------------------------------------------------
    // The value for the point within a … b (see valueAt); set, in the rounding mode, when it
    // differs from the current one.
    template <class Set>
    void heldTo(const vec2& point, float current, float a, float b, Set&& set) const
    {
        const float v = valueAt(point, a, b);
        if (v != current) set(round(v));
    }

    // --- a track the pointer places the value on ----------------------------------------
    // From start over length pixels, the share held to 0 … 1 (from the far end on a track
    // that rises towards its start, as a vertical one whose start is its top), as much of
    // lo … hi. An XY pad is two of them.
    struct Track
    {
        float start = 0.0f, length = 1.0f;
        bool rising = false;
        // The place's share of the track, not held (below 0 before it, above 1 past it).
        float place(float at) const
        {
            const float u = (at - start) / length;
            return rising ? 1.0f - u : u;
        }
        float share(float at) const { return std::clamp(place(at), 0.0f, 1.0f); }
        float valueAt(float at, float lo, float hi) const { return lo + (hi - lo) * share(at); }
        // The value for the pointer at that place, set when it differs from the current one.
        template <class Set>
        void follow(float at, float lo, float hi, float current, Set&& set) const
        {
            const float v = valueAt(at, lo, hi);
            if (v != current) set(v);
        }
    };

    // --- an endless drag ------------------------------------------------------------------
    // The value brought into 0 … turn by whole turns; an empty turn stays at 0.
    static float aroundTurn(float v, float turn)
    {
        if (turn <= 0.0f) return 0.0f;
        while (v < 0.0f)
            v += turn;
        while (v > turn)
            v -= turn;
        return v;
    }
    // The start plus the change for so many pixels, around the turn rather than held; set
    // when it differs from the current value.
    template <class Set>
    void endlessBy(float pixels, float turn, float current, Set&& set) const
    {
        const float v = aroundTurn(startValue + change(pixels), turn);
        if (v != current) set(v);
    }

    // --- an integer drag, through a list of allowed values -----------------------------
    // So many positions along a list from the value: its place plus the move, to the
    // nearest whole place, as a value.
    template <class ToPlace, class ToValue>
    static float alongList(float value, float positions, ToPlace&& place, ToValue&& valueAt)
    {
        return valueAt(std::floor(place(value) + positions + 0.5f));
    }
    // From the start a unit per divisor pixels, or as many places along the list when it is
    // listed; held to a … b and set.
    template <class ToPlace, class ToValue, class Set>
    void integerTo(const vec2& point, float start, float divisor, float a, float b, bool listed,
                   ToPlace&& place, ToValue&& valueAt, Set&& set)
    {
        coarseDivisor = divisor;
        startValue = start;
        const float delta = change(distance(point));
        const float target = listed ? alongList(startValue, delta, place, valueAt) : startValue + delta;
        set(clampToRange(target, a, b));
    }

    // A display's step of dy pixels down since the last move (scaled as it likes): under a
    // pixel it waits (none); otherwise a unit a pixel up, or through a list of allowed
    // whole values (allowed(i) for lo + i) to the next one above on a move up, below on one
    // down (the end when there is none); held to lo … hi.
    template <class Allowed>
    static std::optional<float> listStep(float dy, float value, float lo, float hi, bool listed,
                                         Allowed&& allowed)
    {
        if (std::fabs(dy) < 1.0f) return std::nullopt;
        float next = value - dy;
        if (listed)
        {
            const auto first = static_cast<std::int32_t>(lo);
            const auto last = static_cast<std::int32_t>(hi);
            std::int32_t up = last, down = first;
            bool upFound = false;
            for (std::int32_t v = first; v <= last; ++v)
            {
                if (!allowed(v - first)) continue;
                if (static_cast<float>(v) > value && !upFound)
                {
                    up = v;
                    upFound = true;
                }
                if (static_cast<float>(v) < value) down = v;
            }
            next = static_cast<float>(dy <= -1.0f ? up : down);
        }
        return clampToRange(next, lo, hi);
    }

    // Starts a drag at the point from the value.
    void begin(const vec2& point, float value, bool fineDrag);
    // A wheel's turn during the drag: the anchor moves so many pixels towards smaller
    // values, so the value moves on as if the pointer had.
    void nudge(float pixels)
    {
        if (orientation == Orientation::Vertical)
            anchor.y += pixels;
        else
            anchor.x -= pixels;
    }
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
    // The change for the pointer's move to the point since the start.
    float moved(const vec2& point) const { return change(distance(point)); }
    // The value following the pointer to the point: the start plus that change, unheld.
    float following(const vec2& point) const { return startValue + moved(point); }
    // A drag along a track of so many pixels that spans that much value, so the value
    // follows the pointer (the fine modifier scales it down by the fine factor).
    void overTrack(bool vertical, float pixels, float span)
    {
        orientation = along(vertical);
        travelPixels = pixels;
        travelSpan = span;
    }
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

    // Past either end of a … b.
    static bool outside(float v, float a, float b) { return v < std::min(a, b) || v > std::max(a, b); }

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

// What a knob's or slider's drag keeps from move to move besides its start: the last point,
// which end the value was held at (1 the maximum, -1 the minimum), whether it started on a
// detent it has not yet left, and how many more moves it rests on a snap multiple.
struct AM_DragHold
{
    vec2 lastPoint{0.0f, 0.0f};
    std::int32_t heldEnd = 0;
    bool onDetent = false;
    std::uint8_t snapHold = 0;
};

// A knob's drag: a step's value per two pixels, a hundredth a pixel finely (a unit on a wide
// range), kept in whole hundredths; detents from the mapping. Past an end, moving further
// drags the anchor along, so the way back starts at once.
struct AM_KnobDrag : AM_ValueDrag, AM_DragHold
{
    // What the drag takes from the knob besides its range.
    struct Steps
    {
        float step = 0.0f;     // whole steps of this from the value (none for 0); from 6 on
                               // a target past an end folds back in place of being held
        float scale = 0.0f;    // a custom value per pixel in whole units (none for 0)
        bool byTravel = false; // the pointer crosses the whole range in travel pixels
        float travel = 0.0f;
        float snap = 0.0f; // the value rests on each multiple of this for three moves
        // A wheel notch's synthetic drag: the change goes through the mapping's own detent
        // drag, which carries on across notches.
        AM_ValueMapping* wheel = nullptr;
    };

    // The knob's orientation, step and detents for the press and the moves that follow.
    void form(bool vertical, float dragStep, const AM_ValueMapping* mapping);
    // The press at the point on the value within a … b: a wheel notch's synthetic press
    // starts from the value itself, any other from its place in detent space (a fine one
    // passes over the detents).
    void press(const vec2& point, float value, bool fineDrag, bool wheel, float a, float b);
    // The whole move to the point from the value (read again after set), within a … b: set
    // is called with a value to take. An absolute target (an angle on the ring) goes in
    // whole steps from the value in place of the travel.
    template <class Set>
    void to(const vec2& point, const float& value, float a, float b, const Steps& k,
            std::optional<float> absolute, Set&& set)
    {
        const Move m = move(point, value, a, b, k, absolute);
        if (m.changes) set(m.value);
        if (m.settles) settled(m.value, value, a, b, k.snap);
    }

private:
    struct Move
    {
        bool changes = false, settles = false;
        float value = 0.0f;
    };
    Move move(const vec2& point, float value, float a, float b, const Steps& k,
              std::optional<float> absolute);
    float target(float pixels, float value, float a, float b, const Steps& k, float& unit);
    void settled(float reached, float value, float a, float b, float snap);
};

// A slider's drag: finely the fine factor a pixel over the slider's divisor, past the
// detents; otherwise a value per pixel of the unit (a coarse step is two pixels'), through
// the detents. Each value is sent as it comes. Past an end a hidden pointer (hides() asked
// only then) re-anchors the drag on the value, so the way back starts at once.
struct AM_SliderDrag : AM_ValueDrag, AM_DragHold
{
    // The press at the point on the value within a … b, fine or not as set before.
    void press(const vec2& point, float value, float a, float b);
    // The slider's orientation and detents for the press and the moves that follow.
    void form(bool vertical, const AM_ValueMapping* mapping)
    {
        orientation = along(vertical);
        detents = mapping;
    }
    // A coarse move to the point from the value (read again after set).
    template <class Hides, class Set>
    void to(const vec2& point, const float& value, float a, float b, float unit, Hides&& hides, Set&& set)
    {
        step = 2.0f * unit;
        const float d = moved(point);
        if (onDetent && d != 0.0f)
        {
            leaveDetentBy(d, value, a, b);
            onDetent = false;
        }
        const float raw = fromDetentSpace(startValue + d, a, b, unit);
        set(raw);
        if (outside(raw, a, b) && hides()) beginInDetentSpace(point, value, false, a, b);
    }
    // A fine one, the fine factor a pixel over the divisor.
    template <class Hides, class Set>
    void fineTo(const vec2& point, const float& value, float a, float b, float divisor, Hides&& hides,
                Set&& set)
    {
        fineDivisor = divisor;
        const float raw = following(point);
        set(raw);
        if (outside(raw, a, b) && hides()) begin(point, value, true);
    }
};
