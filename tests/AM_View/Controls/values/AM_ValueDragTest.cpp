#include "AM_View/Controls/values/AM_ValueDrag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "AM_View/Controls/curves/AM_View_GenericStep.h"
#include "AM_View/Controls/curves/AM_View_SegmentEnvelope.h"
#include "AM_View/Controls/eq/AM_BandEQ_Common.h"
#include "AM_View/Controls/eq/AM_GenericEQ_Editing.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/Controls/values/AM_View_SnapshotDial.h"
#include "support/DetentMapping.h"

namespace
{
using Orientation = AM_ValueDrag::Orientation;

// The same float, bit for bit (a zero's sign included).
std::uint32_t bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}
} // namespace

TEST(ValueDrag, PointerTravelMovesTheValueByFineOrCoarseStepsWithinTheRange)
{
    struct Case
    {
        const char* what;
        Orientation orientation;
        vec2 to; // from a press at (100, 100)
        float start, step;
        bool fine;
        float a, b; // the range, in either order
        const char* detents;
        float expected;
    } cases[] = {
        {"up raises a vertical drag", Orientation::Vertical, {100, 90}, 50, 1, false, 0, 100, "", 55},
        {"down lowers it", Orientation::Vertical, {100, 110}, 50, 1, false, 0, 100, "", 45},
        {"sideways leaves it", Orientation::Vertical, {140, 100}, 50, 1, false, 0, 100, "", 50},
        {"right raises a horizontal drag", Orientation::Horizontal, {110, 100}, 50, 1, false, 0, 100, "", 55},
        {"up leaves a horizontal drag", Orientation::Horizontal, {100, 60}, 50, 1, false, 0, 100, "", 50},
        {"the step scales a coarse drag", Orientation::Vertical, {100, 90}, 50, 4, false, 0, 100, "", 70},
        {"a fine drag is a hundredth a pixel",
         Orientation::Vertical,
         {100, 90},
         50,
         4,
         true,
         0,
         100,
         "",
         50.1f},
        {"held at the top", Orientation::Vertical, {100, 0}, 50, 1, false, 0, 100, "", 100},
        {"held at the bottom", Orientation::Vertical, {100, 300}, 50, 1, false, 0, 100, "", 0},
        {"a reversed range holds too", Orientation::Vertical, {100, 0}, 50, 1, false, 100, 0, "", 100},
        {"and below", Orientation::Vertical, {100, 300}, 50, 1, false, 100, 0, "", 0},
        {"onto a detent", Orientation::Vertical, {100, 98}, 49, 1, false, 0, 100, "50", 50},
        {"sticks on it for its plateau", Orientation::Vertical, {100, 96}, 49, 1, false, 0, 100, "50", 50},
        {"and moves on past it", Orientation::Vertical, {100, 94}, 49, 1, false, 0, 100, "50", 50.5f},
        {"leaving upwards from its far edge",
         Orientation::Vertical,
         {100, 98},
         50,
         1,
         false,
         0,
         100,
         "50",
         51},
        {"leaving downwards from its near edge",
         Orientation::Vertical,
         {100, 102},
         50,
         1,
         false,
         0,
         100,
         "50",
         49},
    };
    for (const Case& c : cases)
    {
        AM_ValueMapping mapping;
        std::snprintf(mapping.detents, sizeof mapping.detents, "%s", c.detents);
        mapping.parseDetents();
        AM_ValueDrag drag;
        drag.orientation = c.orientation;
        drag.step = c.step;
        drag.detents = &mapping;
        drag.begin({100, 100}, c.start, c.fine);
        EXPECT_FLOAT_EQ(drag.valueAt(c.to, c.a, c.b), c.expected) << c.what;
    }
}

TEST(ValueDrag, DetentsSwitchedOffLeaveAPlainDrag)
{
    AM_ValueMapping mapping;
    std::snprintf(mapping.detents, sizeof mapping.detents, "%s", "50");
    mapping.parseDetents();
    mapping.detentsEnabled = false;
    AM_ValueDrag drag;
    drag.detents = &mapping;
    drag.begin({0, 0}, 49, false);
    EXPECT_FLOAT_EQ(drag.valueAt({0, -4}, 0, 100), 51);
}

TEST(ValueDrag, ValuesRoundToHundredthsHalvesAwayFromZeroAndClampInEitherOrder)
{
    struct Case
    {
        float in, rounded;
    } rounding[] = {{0.125f, 0.13f}, {-0.125f, -0.13f}, {1.004f, 1.0f}, {99.996f, 100.0f}, {0.0f, 0.0f}};
    for (const Case& c : rounding)
        EXPECT_FLOAT_EQ(AM_ValueDrag::roundToHundredths(c.in), c.rounded) << c.in;
    EXPECT_EQ(AM_ValueDrag::clampToRange(5, 0, 1), 1);
    EXPECT_EQ(AM_ValueDrag::clampToRange(5, 1, 0), 1);
    EXPECT_EQ(AM_ValueDrag::clampToRange(-5, 1, 0), 0);
    EXPECT_EQ(AM_ValueDrag::clampToRange(0.5f, 1, 0), 0.5f);
}

TEST(ValueDrag, OptionsGiveTheFineFactorRoundingScaledUnitsAndTravel)
{
    using Rounding = AM_ValueDrag::Rounding;
    // The fine factor: a wide range's knob moves a whole unit a pixel.
    AM_ValueDrag drag;
    drag.fineFactor = 1.0f;
    drag.begin({0, 0}, 100, true);
    EXPECT_FLOAT_EQ(drag.valueAt({0, -7}, 0, 1000), 107);

    // A coarse divisor: so many pixels a unit, whatever the step; the fine modifier wins.
    AM_ValueDrag rotary;
    rotary.coarseDivisor = 4.0f;
    rotary.step = 10.0f;
    rotary.begin({0, 0}, 3, false);
    EXPECT_FLOAT_EQ(rotary.valueAt({0, -10}, 0, 10), 5.5f);
    EXPECT_FLOAT_EQ(rotary.valueAt({0, 40}, 0, 10), 0);
    rotary.begin({0, 0}, 3, true);
    EXPECT_FLOAT_EQ(rotary.valueAt({0, -10}, 0, 10), 3.1f);

    // A fine divisor slows the fine drag further.
    AM_ValueDrag slow;
    slow.fineDivisor = 4.0f;
    slow.begin({0, 0}, 1, true);
    EXPECT_FLOAT_EQ(slow.valueAt({0, -20}, 0, 10), 1.05f);

    // Rounding, stored bit for bit: a hundredth as 100 divides it and as 0.01f steps.
    struct RoundCase
    {
        Rounding rounding;
        float in, out;
    } rounds[] = {
        {Rounding::None, 0.047f, 0.047f},
        {Rounding::Hundredths, 0.047f, 0.05f},
        {Rounding::HundredthSteps, 0.047f, 5.0f * 0.01f},
        {Rounding::HundredthSteps, -0.047f, -5.0f * 0.01f},
        {Rounding::HundredthSteps, 0.125f, 13.0f * 0.01f},
        {Rounding::HundredthStepsHalfUp, 0.047f, 5.0f * 0.01f},
        {Rounding::HundredthStepsHalfUp, 0.125f, 13.0f * 0.01f},
        {Rounding::HundredthStepsHalfUp, -0.125f, -12.0f * 0.01f}, // halves up, not away from zero
        {Rounding::HundredthStepsHalfUp, -0.047f, -5.0f * 0.01f},
    };
    for (const RoundCase& c : rounds)
    {
        drag.rounding = c.rounding;
        EXPECT_EQ(drag.round(c.in), c.out) << static_cast<int>(c.rounding) << " " << c.in;
    }
    EXPECT_NE(AM_ValueDrag::roundToHundredths(0.047f), AM_ValueDrag::roundToHundredthSteps(0.047f));

    // A scaled drag counts whole units towards zero, finer on a narrow range.
    struct UnitCase
    {
        float range, unit;
    } units[] = {{10, 0.1f}, {11, 0.2f}, {24, 0.2f}, {25, 0.5f}, {49, 0.5f}, {50, 1.0f}, {1000, 1.0f}};
    for (const UnitCase& c : units)
        EXPECT_EQ(AM_ValueDrag::unitForRange(c.range), c.unit) << c.range;
    EXPECT_FLOAT_EQ(AM_ValueDrag::wholeUnits(1.7f, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(AM_ValueDrag::wholeUnits(-1.7f, 0.5f), -1.5f);
    EXPECT_FLOAT_EQ(AM_ValueDrag::wholeUnits(0.3f, 0.5f), 0.0f);

    // A travel of the pixels given crosses the whole range; no travel, no change.
    EXPECT_FLOAT_EQ(AM_ValueDrag::travelChange(50, 200, 100), 25);
    EXPECT_FLOAT_EQ(AM_ValueDrag::travelChange(-200, 200, 100), -100);
    EXPECT_FLOAT_EQ(AM_ValueDrag::travelChange(50, 0, 100), 0);
}

TEST(ValueDrag, LeavingTheStartingDetentMovesTheStartToItsPlateausEdge)
{
    AM_ValueMapping mapping;
    std::snprintf(mapping.detents, sizeof mapping.detents, "%s", "50");
    mapping.parseDetents();
    for (const float dir : {1.0f, -1.0f})
    {
        AM_ValueDrag drag;
        drag.detents = &mapping;
        const float edge = mapping.applyDetents(50, 0, 100, dir > 0 ? 1 : -1);
        drag.begin({0, 0}, mapping.applyDetents(50, 0, 100, 0), false);
        const float start = drag.startValue;
        const float moved = drag.leaveDetent(start + dir, 50, 0, 100);
        EXPECT_FLOAT_EQ(moved, edge + dir) << dir;
        EXPECT_FLOAT_EQ(drag.startValue, edge) << dir;
    }
    AM_ValueDrag plain; // no detents: the target stays
    plain.begin({0, 0}, 3, false);
    EXPECT_FLOAT_EQ(plain.leaveDetent(4, 3, 0, 10), 4);
    EXPECT_FLOAT_EQ(plain.startValue, 3);
}

TEST(ValueDrag, EachControlsFormStaysBitForBit)
{
    // The distance: either orientation, reversed, and in whole pixels (halves up before the
    // reversal, as the meta range's fine drag counts them).
    struct DistanceCase
    {
        const char* what;
        Orientation orientation;
        bool reversed, wholePixels;
        vec2 to; // from a press at (100, 100)
        float expected;
    } distances[] = {
        {"right, plain", Orientation::Horizontal, false, false, {102.5f, 0}, 2.5f},
        {"right, reversed", Orientation::Horizontal, true, false, {102.5f, 0}, -2.5f},
        {"right, whole pixels", Orientation::Horizontal, false, true, {102.5f, 0}, 3.0f},
        {"right, whole pixels reversed", Orientation::Horizontal, true, true, {102.5f, 0}, -3.0f},
        {"left, whole pixels", Orientation::Horizontal, false, true, {97.5f, 0}, -2.0f},
        {"left, whole pixels reversed", Orientation::Horizontal, true, true, {97.5f, 0}, 2.0f},
        {"up, reversed", Orientation::Vertical, true, false, {0, 96}, -4.0f},
    };
    for (const DistanceCase& c : distances)
    {
        AM_ValueDrag drag;
        drag.orientation = c.orientation;
        drag.reversed = c.reversed;
        drag.wholePixels = c.wholePixels;
        drag.begin({100, 100}, 0, false);
        EXPECT_EQ(drag.distance(c.to), c.expected) << c.what;
    }

    // A travel: so many pixels cross the span, multiplied before it divides (the range
    // slider's handles), which differs from the knob's travel share in the last bit; the
    // fine modifier scales the result.
    AM_ValueDrag track;
    track.travelPixels = 97.0f;
    track.travelSpan = 100.0f;
    track.step = 4.0f; // the step and the fine divisor do not apply
    track.fineDivisor = 3.0f;
    track.begin({0, 0}, 0, false);
    EXPECT_EQ(track.change(7.0f), 7.0f * 100.0f / 97.0f);
    EXPECT_NE(track.change(7.0f), AM_ValueDrag::travelChange(7.0f, 97.0f, 100.0f));
    EXPECT_EQ(track.change(-7.0f), -(7.0f * 100.0f / 97.0f));
    track.fine = true;
    EXPECT_EQ(track.change(7.0f), 7.0f * 100.0f / 97.0f * 0.01f);

    // A coarse step of two pixels' value gives a value per pixel exactly (the meta range's
    // scale), as a product of the two.
    AM_ValueDrag scale;
    scale.reversed = true;
    scale.orientation = Orientation::Horizontal;
    scale.step = 2.0f * (10.0f / 93.0f);
    scale.begin({50, 0}, 5, false);
    EXPECT_EQ(scale.valueAt({57, 0}, 0, 10), 5.0f - 10.0f / 93.0f * 7.0f);

    // A step each way for a wheel notch, none for no direction.
    EXPECT_EQ(AM_ValueDrag::stepped(0.3f, 1, 0.01f), 0.3f + 0.01f);
    EXPECT_EQ(AM_ValueDrag::stepped(0.3f, -1, 0.01f), 0.3f - 0.01f);
    EXPECT_EQ(AM_ValueDrag::stepped(0.3f, 0, 0.01f), 0.3f);

    // The wheel's notch: the step, or finely a hundredth of it but at least a hundredth (the
    // meta XY pad's wheel and fine drag).
    struct NotchCase
    {
        float step;
        bool fine;
        float expected;
    } notches[] = {{0.3f, true, 0.01f}, {1.0f, true, 0.01f}, {7.3f, true, 7.3f * 0.01f},
                   {0.3f, false, 0.3f}, {7.3f, false, 7.3f}, {0.0f, true, 0.01f}};
    for (const NotchCase& c : notches)
    {
        const AM_ValueDrag drag{
            .step = c.step, .fine = c.fine, .fineFactor = AM_ValueDrag::fineFactorFor(c.step)};
        EXPECT_EQ(bits(drag.notch()), bits(c.expected)) << c.step << " " << c.fine;
    }

    // A fine change alone, a hundredth a pixel (the multi-stage envelope's curve drag).
    for (const float pixels : {3.7f, -2.3f, 0.0f, -0.0f, 1e-3f})
        EXPECT_EQ(bits(AM_ValueDrag{.fine = true}.change(pixels)), bits(pixels * 0.01f)) << pixels;

    // The generic EQ's band drags from a press: a unit of frequency for 2 xs pixels across, a
    // dB for 2 ys up, a Q a pixel, a hundredth a pixel finely, each held to its range.
    namespace E = GenericEQEditing;
    const E::View scaled{0, 0, 300, 160, 1.37f, 0.83f};
    struct BandCase
    {
        const char* what;
        E::BandValues start;
        float dx, dy;
        bool shift, editsQ;
        E::BandValues expected;
    } bands[] = {
        {"coarse",
         {13, 2.5f, 40},
         7.3f,
         -3.1f,
         false,
         false,
         {13 + 7.3f * 0.5f / 1.37f, 2.5f + 3.1f * 0.5f / 0.83f, 40}},
        {"fine", {13, 2.5f, 40}, 7.3f, 3.1f, true, false, {13 + 7.3f * 0.01f, 2.5f + -3.1f * 0.01f, 40}},
        {"held", {99, -23, 40}, 9, 9, false, false, {100, -24, 40}},
        {"a zero's sign stays", {-0.0f, -0.0f, 40}, 0, 0, false, false, {0.0f, -0.0f, 40}},
        {"and finely", {-0.0f, -0.0f, 40}, 0, 0, true, false, {0.0f, -0.0f, 40}},
        {"the Q", {13, 2.5f, 40}, 0, 3.3f, false, true, {13, 2.5f, 40 - 3.3f}},
        {"the Q finely", {13, 2.5f, 40}, 0, 3.3f, true, true, {13, 2.5f, 40 - 3.3f * 0.01f}},
    };
    for (const BandCase& c : bands)
    {
        const E::BandValues v = E::dragBand(c.start, c.dx, c.dy, c.shift, c.editsQ, scaled);
        EXPECT_EQ(bits(v.frequency), bits(c.expected.frequency)) << c.what;
        EXPECT_EQ(bits(v.gain), bits(c.expected.gain)) << c.what;
        EXPECT_EQ(bits(v.q), bits(c.expected.q)) << c.what;
    }
    EXPECT_EQ(bits(E::dragQ(-0.0f, 0, false)), bits(-0.0f));
    EXPECT_EQ(bits(E::dragQ(40, 3.3f, true)), bits(40 - 3.3f * 0.01f));
    EXPECT_EQ(bits(E::dragOutputGain(5, 3.1f, scaled)), bits(5 - 3.1f * 0.5f / 0.83f));
    EXPECT_EQ(bits(E::dragOutputGain(35, -9, scaled)), bits(36.0f));

    // The band EQ views: a band's position and gain from the pointer's place, half a unit a
    // pixel, the global gain and a band's width by a vertical step.
    struct PlaceCase
    {
        float at, edge, position, gain;
    } places[] = {{37.3f, 11.1f, (37.3f - 11.1f) * 0.5f, 24.0f - (37.3f - 11.1f) * 0.5f},
                  {11.1f, 11.1f, 0.0f, 24.0f},
                  {-0.0f, 0.0f, -0.0f, 24.0f},
                  {300, 0, 100, -24},
                  {-5, 0, 0, 24}};
    for (const PlaceCase& c : places)
    {
        EXPECT_EQ(bits(AM_BandEQ::dragPosition(c.at, c.edge)), bits(c.position)) << c.at;
        EXPECT_EQ(bits(AM_BandEQ::dragGain(c.at, c.edge)), bits(c.gain)) << c.at;
    }
    struct EqStepCase
    {
        float value, dy, gain, width;
    } eqSteps[] = {{7.7f, 3.3f, 7.7f - 3.3f * 0.5f, 7.7f - 3.3f},
                   {-0.0f, 0.0f, -0.0f, -0.0f},
                   {-0.0f, -0.0f, 0.0f, 0.0f},
                   {35, -9, 36, 44},
                   {2, 9, 2 - 4.5f, 0}};
    for (const EqStepCase& c : eqSteps)
    {
        EXPECT_EQ(bits(AM_BandEQ::stepGlobalGain(c.value, c.dy)), bits(c.gain)) << c.value << " " << c.dy;
        EXPECT_EQ(bits(AM_BandEQ::stepWidth(c.value, c.dy)), bits(c.width)) << c.value << " " << c.dy;
    }

    // The step editor's handle: the value at the press plus a sensitivity a pixel up, finer
    // on a taller grid, a ten-thousandth finely (before its snapping and holding).
    struct HandleCase
    {
        float height, pressY, value, y;
        bool fine;
    } handles[] = {{150, 80, 0.3f, 67.3f, false},  {150, 80, 0.3f, 93.1f, true},
                   {300, 80, -0.7f, 41.9f, false}, {500, 80, 0.45f, 211.7f, false},
                   {500, 80, -0.0f, 80, false},    {150, 80, -0.0f, 80, true},
                   {200, 80, 0.1f, 79.9f, false},  {400, 80, 0.9f, 0.3f, false}};
    for (const HandleCase& c : handles)
    {
        const float old = c.fine ? 0.0001f : c.height > 400 ? 0.0025f : c.height > 200 ? 0.005f : 0.01f;
        const AM_ValueDrag drag = AM_View_GenericStep::handleDrag(c.height, c.pressY, c.value, c.fine);
        EXPECT_EQ(bits(drag.startValue + drag.change(drag.distance({12, c.y}))),
                  bits(c.value + old * (c.pressY - c.y)))
            << c.height << " " << c.y << " " << c.fine;
    }

    // Its wheel: whole ten-thousandths, a hundred a notch, one finely.
    for (const float d : {1.0f, -1.0f, 3.0f, -7.0f, 0.0f, -0.0f, 0.004f, -0.006f})
    {
        EXPECT_EQ(bits(AM_View_GenericStep::wheelChange(d, false)),
                  bits(std::floor(100.0f * d + 0.5f) / 10000.0f))
            << d;
        EXPECT_EQ(bits(AM_View_GenericStep::wheelChange(d, true)), bits(std::floor(d + 0.5f) / 10000.0f))
            << d;
    }

    // The multi-segment envelope's drag: the press's value plus the pixels up, or minus them
    // on an inverted curve.
    struct EnvelopeCase
    {
        float start, pressY, y;
    } envelopes[] = {{37.5f, 80, 61.3f}, {-12.25f, 80, 113.7f}, {-0.0f, 80, 80},
                     {0.0f, 80, 80},     {-0.0f, -0.0f, 0.0f},  {133.1f, 0.3f, 199.9f}};
    for (const EnvelopeCase& c : envelopes)
    {
        const float dy = c.pressY - c.y;
        EXPECT_EQ(bits(AM_View_SegmentEnvelope::dragValue({5, c.pressY}, c.start, {9, c.y}, false)),
                  bits(dy + c.start))
            << c.start << " " << c.y;
        EXPECT_EQ(bits(AM_View_SegmentEnvelope::dragValue({5, c.pressY}, c.start, {9, c.y}, true)),
                  bits(c.start - dy))
            << c.start << " " << c.y;
        // Its level on the grid of the height, as the envelope rounded it.
        for (const float h : {150.0f, 199.5f, 200.0f, 333.0f, 400.0f, 731.0f})
            for (const bool reversed : {false, true})
            {
                const float res = h < 200 ? 100.0f : h < 400 ? 200.0f : 400.0f;
                const float v = reversed ? c.start - dy : dy + c.start;
                EXPECT_EQ(
                    bits(AM_View_SegmentEnvelope::dragLevel({5, c.pressY}, c.start, {9, c.y}, reversed, h)),
                    bits(std::floor(v / h * res + 0.5f) / res))
                    << c.start << " " << c.y << " " << h;
            }
    }

    // Its ratchet wheel: a tenth a notch, a hundredth finely, held to 1 … 4.
    for (const float r : {1.0f, 2.35f, 3.95f, 4.0f, 0.3f})
        for (const std::int32_t dir : {1, -1})
            for (const bool fine : {false, true})
                EXPECT_EQ(bits(AM_View_SegmentEnvelope::ratchetStep(r, dir, fine)),
                          bits(std::clamp(r + static_cast<float>(dir) * (fine ? 0.01f : 0.1f), 1.0f, 4.0f)))
                    << r << " " << dir << " " << fine;

    // The snapshot dial: a drag turns it by the pixels up since the last move, a wheel notch
    // by a snapshot's share of the revolution, or a pixel finely.
    using Dial = AM_View_SnapshotDial;
    for (const vec2 at : {vec2{3, 61.3f}, vec2{3, 113.7f}, vec2{3, 80}, vec2{3, -0.0f}})
        for (const float lastY : {80.0f, 0.0f, -0.0f})
            EXPECT_EQ(bits(Dial::dragTravel(lastY, at)), bits(lastY - at.y)) << lastY << " " << at.y;
    for (const float notches : {1.0f, -1.0f, 3.0f, 0.0f, -0.0f})
        for (const float count : {8.0f, 7.0f, 13.0f, 1.0f})
        {
            EXPECT_EQ(bits(Dial::wheelTravel(notches, false, count)),
                      bits(notches * Dial::kRevolution / count))
                << notches << " " << count;
            EXPECT_EQ(bits(Dial::wheelTravel(notches, true, count)), bits(notches)) << notches;
        }

    // Whole steps towards an absolute value, from the value's own offset to the grid.
    struct StepCase
    {
        float value, target, step, expected;
    } steps[] = {
        {1.5f, 7.9f, 2, 7.5f}, {1.5f, -0.5f, 2, -0.5f}, {1.5f, 1.9f, 2, 1.5f}, {3, 3.5f, 0.5f, 3.5f}};
    for (const StepCase& c : steps)
        EXPECT_EQ(AM_ValueDrag::wholeStepsTowards(c.value, c.target, c.step), c.expected) << c.target;

    // A rotary drag: the angle's share of the sweep, in whole quarters, halves or units
    // towards zero.
    struct AngleCase
    {
        float degrees, lo, range, expected;
    } angles[] = {{150, 0, 10, 5},      {100, 0, 10, 3.25f}, {100, 0, 30, 10}, {100, 0, 100, 33},
                  {100, -50, 100, -16}, {0, 2, 10, 2},       {300, 0, 49, 49}};
    for (const AngleCase& c : angles)
        EXPECT_EQ(AM_ValueDrag::angleValue(c.degrees, 300.0f, c.lo, c.range), c.expected) << c.degrees;
}

TEST(ValueDrag, DetentSpaceStartsReanchorsAndMapsBack)
{
    AM_ValueMapping mapping;
    std::snprintf(mapping.detents, sizeof mapping.detents, "%s", "50");
    mapping.parseDetents(); // a plateau of 1.5 on 0 .. 100
    AM_ValueDrag drag;
    drag.detents = &mapping;

    // Above the detent a value sits a plateau further; a value on it starts at its middle;
    // a fine drag starts from the value.
    EXPECT_EQ(drag.inDetentSpace(60, 0, 100), 61.5f);
    EXPECT_EQ(drag.inDetentSpace(40, 0, 100), 40);
    drag.beginInDetentSpace({0, 0}, 50, false, 0, 100);
    EXPECT_EQ(drag.startValue, 50.75f);
    drag.beginInDetentSpace({0, 0}, 60, true, 0, 100);
    EXPECT_EQ(drag.startValue, 60);
    AM_ValueDrag plain;
    EXPECT_EQ(plain.inDetentSpace(60, 0, 100), 60);

    // Leaving the detent by a change: the start moves to the plateau's edge that way.
    for (const float change : {0.5f, -0.5f})
    {
        drag.beginInDetentSpace({0, 0}, 50, false, 0, 100);
        drag.leaveDetentBy(change, 50, 0, 100);
        EXPECT_EQ(drag.startValue, change > 0 ? 51.5f : 50.0f) << change;
    }

    // Back to values: the plateau is its detent, beyond it the width comes off; a unit
    // counts whole units from the start (a detent stays where it is).
    struct BackCase
    {
        float start, target, unit, expected;
    } back[] = {{40, 50.6f, 0, 50}, {40, 53.5f, 0, 52}, {40, 44.3f, 0, 44.3f},
                {40, 44.3f, 1, 44}, {40, 51, 1, 50},    {40.5f, 44.3f, 1, 44.5f}};
    for (const BackCase& c : back)
    {
        drag.begin({0, 0}, c.start, false);
        EXPECT_FLOAT_EQ(drag.fromDetentSpace(c.target, 0, 100, c.unit), c.expected) << c.target;
    }
}

namespace
{
// The pointer's path of a drag: offsets from the press along the drag, out past both ends
// of a range and back, in fractions and whole pixels.
constexpr float kPath[] = {-1.0f,  -2.5f,  -7.0f,  -13.3f, -40.0f, -400.0f, -430.0f, -415.0f, -2.0f,
                           0.0f,   3.7f,   21.0f,  80.0f,  333.3f, 900.0f,  950.0f,  930.0f,  12.0f,
                           -0.25f, -60.0f, -61.0f, -62.0f, -63.0f, -64.0f,  -65.0f,  -66.0f};

struct KnobCase
{
    const char* what;
    bool vertical;
    float a, b, value, dragStep, step, scale;
    bool byTravel;
    float travel, snap;
    const char* detents;
    bool fine, wheel, angle;
};

// The knob's drag as it was written in the knob itself, step by step.
struct KnobByHand
{
    const KnobCase& c;
    AM_ValueMapping mapping;
    AM_ValueDrag drag;
    float value;
    vec2 lastMousePoint{0, 0};
    std::int32_t clampState = 0;
    bool startedOnDetent = false;
    std::uint8_t snapHoldCount = 0;

    explicit KnobByHand(const KnobCase& kc) : c(kc), mapping(mappingWithDetents(kc.detents)), value(kc.value)
    {
    }
    void press(const vec2& p)
    {
        drag.anchor = lastMousePoint = p;
        clampState = 0;
        drag.detents = &mapping;
        if (c.wheel)
            drag.begin(p, value, c.fine);
        else
            drag.beginInDetentSpace(p, value, c.fine, c.a, c.b);
        startedOnDetent = !c.fine && !c.wheel && mapping.active() && mapping.onDetent(value);
    }
    float dragTarget(float t, float& unit)
    {
        unit = 1.0f;
        if (drag.fine) return drag.startValue + drag.change(t);
        float d = 0.0f;
        if (c.scale != 0.0f)
        {
            unit = AM_ValueDrag::unitForRange(c.b - c.a);
            d = AM_ValueDrag::wholeUnits(c.scale * t, unit);
        }
        else if (c.byTravel)
            d = AM_ValueDrag::travelChange(t, c.travel, c.b - c.a);
        else
            d = drag.change(t);
        float v = drag.startValue + d;
        if (c.wheel) return mapping.mapDrag(v - value, value, c.a, c.b);
        if (startedOnDetent && v != drag.startValue)
        {
            v = drag.leaveDetent(v, value, c.a, c.b);
            startedOnDetent = false;
        }
        return drag.fromDetentSpace(v, c.a, c.b, c.scale != 0.0f ? unit : 0.0f);
    }
    float stepTowards(float v, float s, bool clamped) const
    {
        if (clamped) return v;
        float w = value + s * std::trunc((v - value) / s);
        if (s >= 6.0f)
        {
            if (w < c.a) w += s * std::ceil((c.a - w) / s);
            if (w > c.b) w -= s * std::ceil((w - c.b) / s);
        }
        return w;
    }
    void move(const vec2& p, float angle)
    {
        const float s = c.step;
        drag.orientation = c.vertical ? Orientation::Vertical : Orientation::Horizontal;
        drag.step = c.dragStep;
        drag.fineFactor = c.dragStep > 9.0f ? 1.0f : AM_ValueDrag::kFineFactor;
        drag.rounding = AM_ValueDrag::Rounding::HundredthSteps;
        drag.detents = &mapping;
        const float t = drag.distance(p);
        const float i = c.vertical ? lastMousePoint.y - p.y : p.x - lastMousePoint.x;
        if ((i > 0.0f && clampState > 0) || (i < 0.0f && clampState < 0))
        {
            if (c.vertical)
                drag.anchor.y -= i;
            else
                drag.anchor.x += i;
        }
        lastMousePoint = p;
        if (c.angle && !drag.fine)
        {
            float w = angle;
            if (s != 0.0f) w = AM_ValueDrag::wholeStepsTowards(value, w, s);
            if (w != value) value = w;
            return;
        }
        float unit = 1.0f;
        float v = dragTarget(t, unit);
        if (c.snap != 0.0f && std::fmod(value, c.snap) == 0.0f && snapHoldCount > 0)
        {
            --snapHoldCount;
            return;
        }
        bool clamped = false;
        if (s < 6.0f || drag.fine)
        {
            const float held = AM_ValueDrag::clampToRange(v, c.a, c.b);
            clamped = v < held || v > held;
            v = held;
        }
        if (v != value)
        {
            v = drag.round(v);
            if (s != 0.0f && !drag.fine) v = stepTowards(v, s, clamped);
            value = v;
        }
        clampState = v == c.b ? 1 : v == c.a ? -1 : 0;
        if (c.snap != 0.0f && std::fmod(value, c.snap) == 0.0f) snapHoldCount = 3;
    }
};

// The same drag through the knob's form.
struct KnobByForm
{
    const KnobCase& c;
    AM_ValueMapping mapping;
    AM_KnobDrag drag;
    float value;

    explicit KnobByForm(const KnobCase& kc) : c(kc), mapping(mappingWithDetents(kc.detents)), value(kc.value)
    {
    }
    void press(const vec2& p)
    {
        drag.form(c.vertical, c.dragStep, &mapping);
        drag.press(p, value, c.fine, c.wheel, c.a, c.b);
    }
    void move(const vec2& p, float angle)
    {
        drag.form(c.vertical, c.dragStep, &mapping);
        const AM_KnobDrag::Steps steps{.step = c.step,
                                       .scale = c.scale,
                                       .byTravel = c.byTravel,
                                       .travel = c.travel,
                                       .snap = c.snap,
                                       .wheel = c.wheel ? &mapping : nullptr};
        drag.to(p, value, c.a, c.b, steps, c.angle && !drag.fine ? std::optional(angle) : std::nullopt,
                [this](float v) { value = v; });
    }
};
} // namespace

TEST(ValueDrag, TheKnobsFormRunsTheKnobsOwnSequenceBitForBit)
{
    const KnobCase cases[] = {
        // what, vertical, a, b, value, dragStep, step, scale, byTravel, travel, snap, detents, fine, wheel,
        // angle
        {"plain", true, 0, 100, 37.3f, 1, 0, 0, false, 0, 0, "", false, false, false},
        {"horizontal", false, 0, 100, 37.3f, 1, 0, 0, false, 0, 0, "", false, false, false},
        {"a narrow range", true, -1, 1, 0.3f, 0.04f, 0, 0, false, 0, 0, "", false, false, false},
        {"a reversed range", true, 10, -10, 1.3f, 0.25f, 0, 0, false, 0, 0, "", false, false, false},
        {"fine", true, 0, 100, 37.3f, 1, 0, 0, false, 0, 0, "", true, false, false},
        {"fine on a wide range", true, 0, 5000, 1234.5f, 50, 0, 0, false, 0, 0, "", true, false, false},
        {"steps below six", true, 0, 24, 5, 0.5f, 1, 0, false, 0, 0, "", false, false, false},
        {"steps off the grid are held at the ends", true, 0, 24, 5.3f, 0.5f, 2, 0, false, 0, 0, "", false,
         false, false},
        {"a step of six folds back", true, 0, 100, 12, 1, 6, 0, false, 0, 0, "", false, false, false},
        {"a wide step folds back", true, -50, 50, 0, 1, 12.5f, 0, false, 0, 0, "", false, false, false},
        {"steps finely", true, 0, 24, 5, 0.5f, 1, 0, false, 0, 0, "", true, false, false},
        {"a custom scale", true, 0, 100, 37.3f, 1, 0, 0.3f, false, 0, 0, "", false, false, false},
        {"a custom scale on a narrow range", true, 0, 10, 3.3f, 0.25f, 0, 0.07f, false, 0, 0, "", false,
         false, false},
        {"a travel share", true, 0, 100, 37.3f, 1, 0, 0, true, 213.7f, 0, "", false, false, false},
        {"no travel", true, 0, 100, 37.3f, 1, 0, 0, true, 0, 0, "", false, false, false},
        {"a snap", true, 0, 100, 37, 1, 0, 0, false, 0, 5, "", false, false, false},
        {"a detent", true, 0, 100, 48.5f, 1, 0, 0, false, 0, 0, "50", false, false, false},
        {"starting on a detent", true, 0, 100, 50, 1, 0, 0, false, 0, 0, "50", false, false, false},
        {"two detents and a scale", true, -24, 24, 0, 0.5f, 0, 0.4f, false, 0, 0, "0;12", false, false,
         false},
        {"a detent passed finely", true, 0, 100, 50, 1, 0, 0, false, 0, 0, "50", true, false, false},
        {"a wheel's drag over a detent", true, 0, 100, 49, 1, 0, 0, false, 0, 0, "50", false, true, false},
        {"a wheel's drag with steps", true, 0, 100, 49, 1, 6, 0, false, 0, 0, "50", false, true, false},
        {"an angle", true, 0, 100, 37.3f, 1, 0, 0, false, 0, 0, "", false, false, true},
        {"an angle in steps", true, 0, 100, 37.3f, 1, 3, 0, false, 0, 0, "", false, false, true},
        {"an angle finely is a drag", true, 0, 100, 37.3f, 1, 0, 0, false, 0, 0, "", true, false, true},
    };
    for (const KnobCase& c : cases)
    {
        KnobByHand hand(c);
        KnobByForm form(c);
        const vec2 press{40, 60};
        hand.press(press);
        form.press(press);
        for (const float along : kPath)
        {
            const vec2 p =
                c.vertical ? vec2{press.x + 3.0f, press.y + along} : vec2{press.x - along, press.y + 1.0f};
            const float angle = std::min(c.a, c.b) + std::fabs(c.b - c.a) * (0.5f + along / 2000.0f);
            hand.move(p, angle);
            form.move(p, angle);
            ASSERT_EQ(bits(form.value), bits(hand.value)) << c.what << " at " << along;
            ASSERT_EQ(form.drag.heldEnd, hand.clampState) << c.what << " at " << along;
            ASSERT_EQ(form.drag.snapHold, hand.snapHoldCount) << c.what << " at " << along;
            ASSERT_EQ(form.drag.onDetent, hand.startedOnDetent) << c.what << " at " << along;
            ASSERT_EQ(bits(form.drag.anchor.x), bits(hand.drag.anchor.x)) << c.what;
            ASSERT_EQ(bits(form.drag.anchor.y), bits(hand.drag.anchor.y)) << c.what;
        }
    }
}

TEST(ValueDrag, TheSlidersFormsRunTheSlidersOwnSequenceBitForBit)
{
    struct Case
    {
        const char* what;
        bool vertical;
        float a, b, value, unit, divisor;
        const char* detents;
        bool fine, reanchors;
    } cases[] = {
        {"plain", true, 0, 100, 37.3f, 0.37f, 1, "", false, false},
        {"re-anchored past the ends", true, 0, 100, 37.3f, 0.37f, 1, "", false, true},
        {"horizontal on a reversed range", false, 10, -10, 1.3f, 0.093f, 1, "", false, true},
        {"a detent", true, 0, 100, 48.5f, 0.5f, 1, "50", false, true},
        {"starting on a detent", true, 0, 100, 50, 0.5f, 1, "50", false, false},
        {"fine", true, 0, 100, 37.3f, 0.37f, 1, "", true, false},
        {"fine with a divisor, re-anchored", true, 0, 1, 0.3f, 0.01f, 3.3f, "", true, true},
    };
    for (const Case& c : cases)
    {
        AM_ValueMapping mapping = mappingWithDetents(c.detents);
        AM_ValueDrag hand;
        AM_SliderDrag form;
        float handValue = c.value, formValue = c.value;
        bool startedOnDetent = !c.fine && mapping.onDetent(c.value);
        const vec2 press{40, 60};
        hand.orientation = c.vertical ? Orientation::Vertical : Orientation::Horizontal;
        hand.detents = &mapping;
        hand.beginInDetentSpace(press, c.value, c.fine, c.a, c.b);
        form.form(c.vertical, &mapping);
        form.fine = c.fine;
        form.press(press, c.value, c.a, c.b);
        const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        for (const float along : kPath)
        {
            const vec2 p =
                c.vertical ? vec2{press.x + 3.0f, press.y + along} : vec2{press.x - along, press.y + 1.0f};
            // By hand, as the slider wrote it.
            const float travelled = hand.distance(p);
            if (c.fine)
            {
                hand.fineDivisor = c.divisor;
                const float raw = hand.startValue + hand.change(travelled);
                handValue = raw;
                if ((raw < lo || raw > hi) && c.reanchors) hand.begin(p, handValue, true);
            }
            else
            {
                hand.step = 2.0f * c.unit;
                const float d = hand.change(travelled);
                if (startedOnDetent && d != 0.0f)
                {
                    hand.leaveDetentBy(d, handValue, c.a, c.b);
                    startedOnDetent = false;
                }
                const float raw = hand.fromDetentSpace(hand.startValue + d, c.a, c.b, c.unit);
                handValue = raw;
                if ((raw < lo || raw > hi) && c.reanchors)
                    hand.beginInDetentSpace(p, handValue, false, c.a, c.b);
            }
            const auto set = [&formValue](float v) { formValue = v; };
            const auto hides = [&c] { return c.reanchors; };
            if (c.fine)
                form.fineTo(p, formValue, c.a, c.b, c.divisor, hides, set);
            else
                form.to(p, formValue, c.a, c.b, c.unit, hides, set);
            ASSERT_EQ(bits(formValue), bits(handValue)) << c.what << " at " << along;
            ASSERT_EQ(bits(form.startValue), bits(hand.startValue)) << c.what << " at " << along;
            ASSERT_EQ(form.onDetent, startedOnDetent) << c.what << " at " << along;
        }
    }
}

TEST(ValueDrag, ATracksFormPlacesTheValueAsThePadsFadersAndHandlesDidBitForBit)
{
    // A box, its frame and a range each: the pointer's share of the framed track as the XY
    // pad, the meta range's handles (a frame of three) and the fader box (of one) wrote it.
    struct Case
    {
        float origin, size, inset, lo, hi;
    } cases[] = {{12.5f, 97, 3, 0, 1},         {0, 64, 3, -24, 24}, {331, 200, 1, 100, -100},
                 {7.25f, 10, 3, 20, 20000.0f}, {-3, 2, 1, 0, 1},    {5, 7, 3, -1, 1}};
    for (const Case& c : cases)
        for (float at = c.origin - 9.0f; at < c.origin + c.size + 9.0f; at += 0.7f)
        {
            const float length = c.size - (c.inset == 3 ? 7.0f : 2.0f);
            const AM_ValueDrag::Track along{c.origin + c.inset, length}, up{c.origin + c.inset, length, true};
            const float byHand =
                c.lo + std::clamp((at - (c.origin + c.inset)) / length, 0.0f, 1.0f) * (c.hi - c.lo);
            const float upByHand =
                c.lo + (c.hi - c.lo) * std::clamp(1.0f - (at - (c.origin + c.inset)) / length, 0.0f, 1.0f);
            EXPECT_EQ(bits(along.valueAt(at, c.lo, c.hi)), bits(byHand)) << c.origin << " " << at;
            EXPECT_EQ(bits(up.valueAt(at, c.lo, c.hi)), bits(upByHand)) << c.origin << " " << at;
            // Unheld, as the slider's handle follows the pointer past the frame.
            EXPECT_EQ(bits(along.place(at)), bits((at - (c.origin + c.inset)) / length)) << at;
            EXPECT_EQ(bits(up.place(at)), bits(1.0f - (at - (c.origin + c.inset)) / length)) << at;
            // Set only when it differs from the current value.
            int sets = 0;
            along.follow(at, c.lo, c.hi, byHand, [&sets](float) { ++sets; });
            EXPECT_EQ(sets, 0);
            along.follow(at, c.lo, c.hi, std::nextafter(byHand, 1e9f),
                         [&](float v)
                         {
                             ++sets;
                             EXPECT_EQ(bits(v), bits(byHand));
                         });
            EXPECT_EQ(sets, 1);
        }
}

TEST(ValueDrag, AHeldDragSetsTheRoundedValueOnlyWhenItMoves)
{
    // The recording knob and the multi knob: the value held to the range, compared before
    // the rounding (the multi knob's hundredths), so a move within a hundredth still sends.
    for (const auto rounding : {AM_ValueDrag::Rounding::None, AM_ValueDrag::Rounding::Hundredths})
        for (const char* detents : {"", "50"})
            for (const float along : kPath)
            {
                AM_ValueMapping m = mappingWithDetents(detents);
                AM_ValueDrag drag{.step = 0.37f, .rounding = rounding, .detents = &m};
                drag.begin({40, 60}, 48.123f, false);
                const vec2 p{41, 60 + along};
                const float held = drag.valueAt(p, 0, 100);
                float sent = -1.0f;
                int sets = 0;
                const auto set = [&](float v)
                {
                    sent = v;
                    ++sets;
                };
                drag.heldTo(p, 48.123f, 0, 100, set);
                if (held == 48.123f)
                    EXPECT_EQ(sets, 0) << along;
                else
                {
                    EXPECT_EQ(sets, 1) << along;
                    const float byHand = rounding == AM_ValueDrag::Rounding::None
                                             ? held
                                             : AM_ValueDrag::roundToHundredths(held);
                    EXPECT_EQ(bits(sent), bits(byHand)) << along;
                }
            }
}

TEST(ValueDrag, AnEndlessDragGoesAroundTheTurnAsTheDialsDidBitForBit)
{
    // The radius dial's angle and the snapshot dial's position: whole turns off either way,
    // the turn's own end kept, an empty turn at zero.
    const auto byHand = [](float v, float turn)
    {
        if (turn <= 0.0f) return 0.0f;
        for (; v < 0.0f; v += turn)
        {
        }
        for (; v > turn; v -= turn)
        {
        }
        return v;
    };
    for (const float turn : {360.0f, 336.0f, 1.0f, 0.37f, 0.0f, -5.0f})
        for (const float v :
             {0.0f, -0.0f, 12.5f, -12.5f, 359.99f, 360.0f, 360.01f, 1000.3f, -1000.3f, 336.0f})
            EXPECT_EQ(bits(AM_ValueDrag::aroundTurn(v, turn)), bits(byHand(v, turn))) << v << " " << turn;
    // The radius dial's turn: the scale per two pixels from the angle at the press.
    for (const float scale : {1.0f, 0.3f, 7.7f})
        for (const float along : kPath)
        {
            const AM_ValueDrag turn{.startValue = 300.0f, .step = scale};
            const float expected = byHand(turn.startValue + turn.change(along), 360.0f);
            float sent = -1.0f;
            turn.endlessBy(along, 360.0f, -1.0f, [&sent](float a) { sent = a; });
            EXPECT_EQ(bits(sent), bits(expected)) << scale << " " << along;
            int sets = 0;
            turn.endlessBy(along, 360.0f, expected, [&sets](float) { ++sets; });
            EXPECT_EQ(sets, 0) << along;
        }
}

TEST(ValueDrag, AnIntegerDragMovesUnitsOrPlacesInTheListAsTheIntegerKnobDidBitForBit)
{
    // A list of allowed values as the integer knob keeps them: a place between two entries
    // is the nearest whole value between them.
    const float allowed[] = {-3, 0, 1, 4, 9, 16, 25};
    const auto place = [&allowed](float x)
    {
        std::size_t i = 0;
        while (i + 1 < std::size(allowed) && allowed[i + 1] <= x)
            ++i;
        return static_cast<float>(i);
    };
    const auto valueAt = [&allowed](float p)
    {
        if (p <= 0.0f) return allowed[0];
        const auto i = static_cast<std::size_t>(p);
        if (i + 1 >= std::size(allowed)) return allowed[std::size(allowed) - 1];
        const float a = allowed[i], b = allowed[i + 1];
        return std::floor((b - a) * (p - static_cast<float>(i)) + a + 0.5f);
    };
    for (const bool listed : {false, true})
        for (const float divisor : {1.0f, 0.25f, 3.0f / 28.0f})
            for (const float start : {-3.0f, 4.0f, 7.0f, 25.0f})
                for (const float along : kPath)
                {
                    AM_ValueDrag drag{.orientation = Orientation::Vertical};
                    drag.anchor = {20, 30};
                    const vec2 p{21, 30 + along};
                    // By hand, as the integer knob wrote it.
                    AM_ValueDrag hand = drag;
                    hand.coarseDivisor = divisor;
                    hand.startValue = start;
                    const float delta = hand.change(hand.distance(p));
                    float target = hand.startValue + delta;
                    if (listed) target = valueAt(std::floor(place(hand.startValue) + delta + 0.5f));
                    const float expected = AM_ValueDrag::clampToRange(target, -3, 25);
                    float sent = 1e9f;
                    drag.integerTo(p, start, divisor, -3, 25, listed, place, valueAt,
                                   [&sent](float v) { sent = v; });
                    EXPECT_EQ(bits(sent), bits(expected))
                        << listed << " " << divisor << " " << start << " " << along;
                }
}

TEST(ValueDrag, ADisplaysListStepMovesAsTheDisplayDidBitForBit)
{
    // The display's drag by hand: a unit a pixel up, or to the nearest allowed value above
    // or below (the range's end when there is none), waiting under a pixel, held to the
    // range.
    const auto byHand = [](float dy, float value, float minimum, float maximum, bool stepMode,
                           std::uint32_t mask) -> std::optional<float>
    {
        if (std::fabs(dy) < 1.0f) return std::nullopt;
        if (!stepMode) return AM_ValueDrag::clampToRange(value - dy, minimum, maximum);
        std::vector<float> allowed;
        for (int i = 0; i <= static_cast<int>(maximum - minimum); ++i)
            if ((mask >> i) & 1u) allowed.push_back(minimum + static_cast<float>(i));
        const auto above =
            std::find_if(allowed.begin(), allowed.end(), [value](float v) { return v > value; });
        const auto below =
            std::find_if(allowed.rbegin(), allowed.rend(), [value](float v) { return v < value; });
        const float next = dy <= -1.0f ? (above != allowed.end() ? *above : maximum)
                                       : (below != allowed.rend() ? *below : minimum);
        return AM_ValueDrag::clampToRange(next, minimum, maximum);
    };
    for (const std::uint32_t mask : {0xFFFFu, 0x0u, 0x8421u, 0x1u, 0x8000u, 0x0FF0u})
        for (const bool stepMode : {false, true})
            for (const float value : {-3.0f, 0.0f, 2.0f, 5.5f, 12.0f})
                for (const float dy : {0.0f, 0.99f, -0.99f, 1.0f, -1.0f, 3.5f, -3.5f, 40.0f, -40.0f, -1.25f})
                {
                    const auto expected = byHand(dy, value, -3, 12, stepMode, mask);
                    const auto got =
                        AM_ValueDrag::listStep(dy, value, -3, 12, stepMode,
                                               [mask](std::int32_t i) { return ((mask >> i) & 1u) != 0; });
                    ASSERT_EQ(got.has_value(), expected.has_value()) << dy;
                    if (got)
                    {
                        EXPECT_EQ(bits(*got), bits(*expected)) << mask << " " << value << " " << dy;
                    }
                }
}
