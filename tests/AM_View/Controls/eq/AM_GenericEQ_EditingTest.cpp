// The generic EQ view's editing rules: handle boxes, what drags make of a band's values,
// what a double click resets, and the info line while dragging.

#include "AM_View/Controls/eq/AM_GenericEQ_Editing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"

namespace E = GenericEQEditing;

// At scale 1 a pixel is worth half a unit of frequency and half a dB, and a negative dy is
// upwards: 20 right and 10 up give +10 and +5. With Shift a pixel is worth 0.01, giving +0.2 and
// +0.1. Scale 2 halves the plain steps, so the same drag gives +5 and +2.5.
TEST(GenericEQEditing, DragsMoveFrequencyGainAndQByTheirPixelUnits)
{
    const E::View design{}, doubled{0, 0, 442, 234, 2, 2};
    const struct
    {
        const char* what;
        E::BandValues start;
        float dx, dy;
        // With editsQ the vertical movement goes into Q and the gain keeps its start value;
        // without it Q is left alone.
        bool shift, editsQ;
        E::View view;
        E::BandValues expected;
    } cases[] = {
        {"20 right, 10 up", {50, 0, 40}, 20, -10, false, false, design, {60, 5, 40}},
        {"fine with Shift", {50, 0, 40}, 20, -10, true, false, design, {50.2f, 0.1f, 40}},
        {"at scale 2", {50, 0, 40}, 20, -10, false, false, doubled, {55, 2.5f, 40}},
        {"gain stops at 24", {50, 20, 40}, 0, -20, false, false, design, {50, 24, 40}},
        {"frequency stops at 0", {3, 0, 40}, -20, 0, false, false, design, {0, 0, 40}},
        {"a Q handle: a unit a pixel", {50, 3, 40}, 0, -10, false, true, design, {50, 3, 50}},
        {"a Q handle with Shift", {50, 3, 40}, 0, -10, true, true, design, {50, 3, 40.1f}},
        {"Q stops at 100", {50, 3, 95}, 0, -10, false, true, design, {50, 3, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const E::BandValues v = E::dragBand(c.start, c.dx, c.dy, c.shift, c.editsQ, c.view);
        EXPECT_NEAR(v.frequency, c.expected.frequency, 1e-4f);
        EXPECT_NEAR(v.gain, c.expected.gain, 1e-4f);
        EXPECT_NEAR(v.q, c.expected.q, 1e-4f);
    }
    // dragQ takes no view, so its step does not depend on the scale: 30 down subtracts 30, or 0.3
    // with Shift. 10 - 30 would be negative and stops at 0.
    EXPECT_FLOAT_EQ(E::dragQ(50, 30, false), 20);
    EXPECT_FLOAT_EQ(E::dragQ(50, 30, true), 49.7f);
    EXPECT_FLOAT_EQ(E::dragQ(10, 30, false), 0);
    // Half a dB a pixel as for a band, but with a higher limit: 30 + 50 = 80 stops at 36, not 24.
    // At scale 2 the step is a quarter dB, so 100 up gives 25, which a band's limit would have
    // cut.
    EXPECT_FLOAT_EQ(E::dragOutputGain(0, 10, design), -5);
    EXPECT_FLOAT_EQ(E::dragOutputGain(30, -100, design), 36) << "the drag stops at 36 dB";
    EXPECT_FLOAT_EQ(E::dragOutputGain(0, -100, doubled), 25);
}

// The box is centred on the band's point. For frequency 50 that is x 10 + 100 = 110, and half of
// the width 11.5 is taken off, giving 104.25. A gain of 6 lifts the box 12 units from 52.75 to
// 40.75. For LowPass with Q 70, (70 - 50) / 2 = 10 acts as the gain and lifts it 20 units to
// 32.75.
TEST(GenericEQEditing, HandleBoxesFollowGainOrQ)
{
    const E::View design{};
    const struct
    {
        std::int32_t kind;
        bool gainless;
        float frequency, gain, q;
        float x, y;
    } cases[] = {
        {Peak, false, 50, 6, 70, 104.25f, 40.75f},
        {LowPass, false, 50, 6, 70, 104.25f, 32.75f}, // (Q - 50) / 2 in place of the gain
        {HighPass, false, 0, 0, 50, 4.25f, 52.75f},
        {LowPass, true, 50, 6, 70, 104.25f, 40.75f}, // a gainless layout keeps the gain
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " gainless " << c.gainless);
        const E::Box b = E::bandHandleBox(design, c.frequency, c.gain, c.q, c.kind, c.gainless, 10, 10);
        EXPECT_FLOAT_EQ(b.x, c.x);
        EXPECT_FLOAT_EQ(b.y, c.y);
        EXPECT_FLOAT_EQ(b.width, 11.5f);
        EXPECT_TRUE(b.contains(c.x + 5, c.y + 5));
        EXPECT_FALSE(b.contains(c.x + 12, c.y + 5));
    }
    // The box sits at 48 for 0 dB and rises 2 units a dB, so 24 dB reaches y 0. A stored gain can
    // be as high as 36 dB, and without the limit its handle would leave the view: 30 dB would give
    // -12.
    const E::Box gain = E::outputGainBox(design, 30); // drawn at most at 24 dB
    EXPECT_FLOAT_EQ(gain.x, 201);
    EXPECT_FLOAT_EQ(gain.y, 0);
    EXPECT_FLOAT_EQ(E::outputGainBox(design, 0).y, 48);
}

// The port is the first port of its group plus the band index: gain starts at 8, Q at 16 and
// Filter Type at 54. So the gain of band 2 is port 10, and Ctrl on band 3 gives 54 + 3 = 57. For a
// band that is Off, Ctrl picks a nonzero type that depends on the mode: 3 in mode 0, 2 in mode 2.
TEST(GenericEQEditing, DoubleClickResetsGainQOrFilterType)
{
    const struct
    {
        std::int32_t band, kind;
        bool gainless, ctrl;
        std::int32_t mode;
        std::int32_t port;
        bool toDefault;
        float value;
    } cases[] = {
        {0, LowPass, false, false, 2, 16, true, 0}, // LowPass in "LS-P-P-P-P-HS": its Q
        {2, Peak, false, false, 2, 10, true, 0},    {1, LowPass, true, false, 3, 9, true, 0},
        {3, Peak, false, true, 2, 57, false, 0}, // Ctrl: Filter Type to 0
        {3, Off, false, true, 0, 57, false, 3},     {3, Off, false, true, 2, 57, false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "band " << c.band << " kind " << c.kind << " ctrl " << c.ctrl);
        const E::Reset r = E::doubleClickReset(c.band, c.kind, c.gainless, c.ctrl, c.mode);
        EXPECT_EQ(r.port, c.port);
        EXPECT_EQ(r.toDefault, c.toDefault);
        // Compared only where the reset sends an explicit value instead of the port's default.
        if (!c.toDefault)
        {
            EXPECT_EQ(r.value, c.value);
        }
    }
}

// Frequency values are semitones above 55 Hz: 36 gives 55 * 2^3 = 440 Hz, and 60 gives 55 * 2^5 =
// 1760 Hz, shown in kHz. Kind 0 prints the gain and kind 1 prints Q.
TEST(GenericEQEditing, InfoLineShowsHertzOrKilohertz)
{
    const struct
    {
        std::int32_t band, kind;
        E::BandValues values;
        const char* name;
        const char* value;
    } cases[] = {
        {0, 0, {12, -3.5f, 40}, "Band 1", "-3.50 dB @ 110 Hz"},
        {2, 0, {36, 6, 40}, "Band 3", "6.00 dB @ 440 Hz"},
        {3, 1, {60, 0, 12.5f}, "Band 4", "Q = 12.50 @ 1.760 kHz"},
        {7, 1, {42, 0, 70}, "Band 8", "Q = 70.00 @ 622 Hz"},
    };
    for (const auto& c : cases)
    {
        const E::InfoTexts t = E::bandInfo(c.band, c.kind, c.values);
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.value, c.value);
    }
    // Checks the quotient, so the permitted error is 0.2 % both for small results near 1/8 and for
    // large ones. The step of 0.37 also lands on negative and fractional exponents.
    for (float x = -3; x <= 5; x += 0.37f)
        EXPECT_NEAR(E::fastPow2(x) / std::exp2(x), 1.0f, 2e-3f) << x;
}
