#pragma once

#include "AM_View/AM_Rect.h"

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

    Orientation orientation = Orientation::Vertical;
    vec2 anchor{0.0f, 0.0f}; // where the drag started (moved along by a wheel)
    float startValue = 0.0f; // the value at the start
    float step = 1.0f;       // the value per two pixels of a coarse drag
    bool fine = false;
    const AM_ValueMapping* detents = nullptr;

    // Starts a drag at the point from the value.
    void begin(const vec2& point, float value, bool fineDrag);
    // Pixels moved towards larger values since the start.
    float distance(const vec2& point) const;
    // The change of value for that distance.
    float change(float pixels) const { return fine ? pixels * kFineFactor : pixels * kCoarseFactor * step; }
    // The value for the pointer at the point, within the range from a to b (either order).
    float valueAt(const vec2& point, float a, float b) const;

    static float clampToRange(float v, float a, float b);
    // To the nearest hundredth, halves away from zero.
    static float roundToHundredths(float v);
};
