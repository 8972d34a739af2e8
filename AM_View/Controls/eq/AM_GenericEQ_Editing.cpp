/*
 * Converts between band values and pixels for the handles of an EQ curve and words the text for a
 * dragged band. The functions keep nothing between calls. Drawing and dragging use the same scale,
 * 2 xs pixels per frequency unit and 2 ys pixels per dB, so bandHandleBox and dragBand must change
 * together or a handle drifts away from the pointer. handleShowsQ decides between Q and gain for
 * both the handle's height and the double click.
 */
#include "AM_View/Controls/eq/AM_GenericEQ_Editing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"

namespace GenericEQEditing
{
bool handleShowsQ(std::int32_t kind, bool gainless)
{
    return !gainless && (kind == LowPass || kind == HighPass);
}

Box bandHandleBox(const View& v, float frequency, float gain, float q, std::int32_t kind, bool gainless,
                  float hw, float hh)
{
    const float left = v.x + 10.0f * v.xs;
    // Q 0 .. 100 becomes -25 .. 25, close to the span of the gain, so both share the vertical
    // scale below: Q 100 lies 50 ys pixels above the middle.
    const float t = handleShowsQ(kind, gainless) ? (q - 50.0f) * 0.5f : gain;
    Box b;
    b.width = hw * 1.15f * v.xs;
    b.height = hh * 1.15f * v.ys;
    b.x = left + 2.0f * frequency * v.xs - b.width / 2;
    b.y = v.y + v.height / 2 - b.height / 2 - 2.0f * t * v.ys;
    return b;
}

Box outputGainBox(const View& v, float outputGain)
{
    const float g = std::clamp(outputGain, -24.0f, 24.0f);
    // With height 117, ys 1 and v.y 0, a gain of 24 puts the top at 58 - 10 - 48 = 0 and -24 puts
    // it at 96, so the box stays inside the view.
    return {v.x + v.width - 20.0f, v.y + (v.height - 1.0f) * 0.5f - 10.0f - 2.0f * g * v.ys, 20.0f, 20.0f};
}

namespace
{
// A move of the pointer: a unit for so many pixels, a hundredth a pixel finely.
AM_ValueDrag pixelDrag(AM_ValueDrag::Orientation orientation, float pixelsPerUnit, float start, bool fine)
{
    return AM_ValueDrag::perPixels(orientation, pixelsPerUnit, AM_ValueDrag::kMovePress, start, fine);
}
} // namespace

BandValues dragBand(const BandValues& start, float dx, float dy, bool shift, bool editsQ, const View& v)
{
    BandValues out = start;
    out.frequency = pixelDrag(AM_ValueDrag::Orientation::Horizontal, 2.0f * v.xs, start.frequency, shift)
                        .valueAt({dx, 0.0f}, 0.0f, 100.0f);
    if (editsQ)
        out.q = dragQ(start.q, dy, shift);
    else
        out.gain = pixelDrag(AM_ValueDrag::Orientation::Vertical, 2.0f * v.ys, start.gain, shift)
                       .valueAt({0.0f, dy}, -24.0f, 24.0f);
    return out;
}

float dragQ(float startQ, float dy, bool shift)
{
    return pixelDrag(AM_ValueDrag::Orientation::Vertical, 1.0f, startQ, shift)
        .valueAt({0.0f, dy}, 0.0f, 100.0f);
}

float dragOutputGain(float gain, float dy, const View& v)
{
    // Wider than the range outputGainBox draws: beyond 24 dB the value still moves while the
    // handle rests at its limit.
    return pixelDrag(AM_ValueDrag::Orientation::Vertical, 2.0f * v.ys, gain, false)
        .valueAt({0.0f, dy}, -36.0f, 36.0f);
}

Reset doubleClickReset(std::int32_t band, std::int32_t kind, bool gainless, bool ctrl,
                       std::int32_t currentMode)
{
    Reset r;
    if (ctrl)
    {
        r.port = 54 + band;
        r.toDefault = false;
        r.value = kind == Off ? (currentMode == 0 ? 3.0f : 2.0f) : 0.0f;
    }
    else
    {
        r.port = handleShowsQ(kind, gainless) ? 16 + band : 8 + band;
    }
    return r;
}

float fastPow2(float x)
{
    // Both ends of 0 .. 1 occur for r: x = 2 gives n = 2, r = 0, but x = 3 gives n = 2, r = 1,
    // where the cubic is about 2 and the result still about 8.
    const float n = std::nearbyint(x - 0.5f); // ties to even in the default rounding mode
    const float r = x - n;
    return (((0.079440236f * r + 0.22449434f) * r + 0.69606566f) * r + 1.0f) *
           std::ldexp(1.0f, static_cast<int>(n));
}

InfoTexts bandInfo(std::int32_t band, std::int32_t infoKind, const BandValues& values)
{
    // Value 12 makes the exponent 0 and so gives 110 Hz; value 0 gives 55 Hz. This must stay the
    // inverse of eqFrequencyValue.
    const int f = static_cast<int>(110.0f * fastPow2((values.frequency + 57.0f - 69.0f) / 12.0f));
    char text[64];
    InfoTexts out;
    std::snprintf(text, sizeof text, "Band %d", band + 1);
    out.name = cutToWholeCharacters(text, 31);
    if (infoKind == 1)
    {
        if (f <= 999)
            std::snprintf(text, sizeof text, "Q = %.2f @ %d Hz", static_cast<double>(values.q), f);
        else
            std::snprintf(text, sizeof text, "Q = %.2f @ %.3f kHz", static_cast<double>(values.q), f * 0.001);
    }
    else if (f <= 999)
    {
        std::snprintf(text, sizeof text, "%.2f dB @ %d Hz", static_cast<double>(values.gain), f);
    }
    else
    {
        std::snprintf(text, sizeof text, "%.2f dB @ %.3f kHz", static_cast<double>(values.gain), f * 0.001);
    }
    out.value = cutToWholeCharacters(text, 31);
    return out;
}
} // namespace GenericEQEditing
