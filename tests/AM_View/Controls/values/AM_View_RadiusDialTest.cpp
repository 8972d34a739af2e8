// The radius dial over the test interface's "RADIAL" row (an angle of a 360 turn and a
// distance of 0..100): the angle drag's step, the ball drag and its rim, the corner snap
// of a double click, and the drawing of the ball.

#include "AM_View/Controls/values/AM_View_RadiusDial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/ViewGraphics.h"

namespace
{
// Drives the dial through its mouse handlers and judges it by what reaches the test interface. A
// rig built afresh for each case wires a new dial to the angle and distance parameters, with or
// without a ball graphic, and that choice decides what a drag does. Expected numbers follow from
// the 64 pixel dial and the 12 pixel ball, so changing either size changes the sums in the tests.
// Undo is checked on the view manager's history, which the dial shares with its rig.
constexpr std::uint32_t kRadiusDialLayers = 0xFFFFFFFFu;

struct RadiusDialRig
{
    // The view manager is handed the address of this interface, so the interface must be declared
    // first: it is then built before the manager and destroyed after it.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_RadiusDial* dial = nullptr;

    explicit RadiusDialRig(bool ball)
    {
        vm.clearSetup();
        dial = new AM_View_RadiusDial(&vm, {0, 0, 64, 64});
        vm.getSkinRoot()->addChildControl(dial, kRadiusDialLayers, false);
        dial->setEditMode(false);
        dial->setVisibleInLayers(true, kRadiusDialLayers, false);
        dial->connectParameterPort(AM_View_RadiusDial::kPortAngle, vi.parameter("RADIAL", "Angle"));
        dial->connectParameterPort(AM_View_RadiusDial::kPortRadius, vi.parameter("RADIAL", "Dist"));
        // Both values start at 0, which puts the ball in the middle of the dial and makes a press
        // at (32, 32) land on it.
        dial->setParameterValue(0, &zero);
        dial->setParameterValue(1, &zero);
        auto* back = new ViewGraphics::SolidGraphic(&vm, "RadiusBack", 0x202830ffu);
        vm.addGraphic(back);
        dial->setGraphic(back, AM_View_RadiusDial::kGraphicBackground);
        // With a ball, a drag places the ball and sets both values; without one, vertical travel
        // alone turns the angle. The ball's 12 pixels leave 64 - 12 = 52 pixels of travel, 26 to
        // each side of the middle.
        if (ball)
        {
            auto* b = new ViewGraphics::SolidGraphic(&vm, "RadiusBall", 0xf0a020ffu);
            b->setWidth(12);
            b->setHeight(12);
            vm.addGraphic(b);
            dial->setGraphic(b, AM_View_RadiusDial::kGraphicBall);
        }
    }
    // Read from the interface and not from the dial, so a test passes only when the new value was
    // really sent.
    float angle() { return vi.get("RADIAL", "Angle"); }
    float distance() { return vi.get("RADIAL", "Dist"); }
    // Counts the records of the last done undo step: the step itself is the first record and its
    // children are the others. Returns 0 when nothing has been done yet.
    std::int32_t lastStepRecords()
    {
        AM_UndoObject* step = AM_UndoObject::lastDone(vm.getUndoHistory().getFirstStep());
        if (!step) return 0;
        std::int32_t n = 1;
        for (AM_Tree* r = step->getFirstChild(); r; r = r->getNext())
            ++n;
        return n;
    }
    // The constructor passes this member's address; although declared last, it is initialised
    // before the constructor body runs.
    float zero = 0.0f;
};
} // namespace

TEST(RadiusDial, TheAngleDragStepsByItsRangeAndWrapsRoundTheTurn)
{
    // 0..360: 0.5 x 4 units per pixel; past the turn the angle starts again from 0.
    const struct
    {
        // Travel is in pixels upwards. At 2 units per pixel, 350 + 10 x 2 = 370 wraps to 10, and
        // 10 - 10 x 2 = -10 wraps to 350.
        float start, travel, expected;
    } cases[] = {
        {0.0f, 10.0f, 20.0f}, {100.0f, -25.0f, 50.0f}, {350.0f, 10.0f, 10.0f}, {10.0f, -10.0f, 350.0f}};
    for (const auto& c : cases)
    {
        RadiusDialRig rig(false);
        rig.dial->setParameterValue(0, &c.start);
        rig.dial->mouseDown({32, 40}, 0);
        // Screen y grows downwards, so upward travel is subtracted.
        rig.dial->mouseDrag({32, 40 - c.travel});
        EXPECT_NEAR(rig.angle(), c.expected, 1e-3f) << c.start << " + " << c.travel;
        rig.dial->mouseUp({32, 40 - c.travel});
    }
}

TEST(RadiusDial, DraggingTheBallSetsAngleAndRadiusAndTheRimHoldsTheRadius)
{
    RadiusDialRig rig(true);
    // At distance 0 the ball sits in the middle: (26, 26) to (38, 38).
    ASSERT_TRUE(rig.dial->mouseDown({32, 32}, 0));
    // Straight to the right by 13 of the 26 pixels of travel: half the radius, and 3/8 of
    // the turn on from the top left corner that angle 0 points to.
    rig.dial->mouseDrag({45, 32});
    EXPECT_NEAR(rig.distance(), 50.0f, 0.01f);
    EXPECT_NEAR(rig.angle(), 135.0f, 0.01f);
    for (std::int32_t scale : {1})
    {
        AM_Context context;
        context.resize(64 * scale, 64 * scale);
        context.setScale(static_cast<float>(scale), 64 * scale, 64 * scale);
        context.clear();
        rig.dial->draw(context);
        EXPECT_TRUE(GoldenPng::matches(
            "radius_dial_ball_" + std::to_string(scale) + "x",
            GoldenPng::fromBuffer(context.getPixels(), 64 * scale, 64 * scale, context.getStride()), 2));
    }
    // 88 pixels from the middle is far beyond the 26 of travel, so the radius stays at its maximum
    // while the angle still follows the direction.
    rig.dial->mouseDrag({120, 32});
    EXPECT_FLOAT_EQ(rig.distance(), 100.0f) << "past the rim";
    EXPECT_NEAR(rig.angle(), 135.0f, 0.01f);
    rig.dial->mouseUp({120, 32});
}

TEST(RadiusDial, ADoubleClickSnapsToACornerOrTheCentreInTwoUndoRecords)
{
    const struct
    {
        // The corners run clockwise from the top left in quarter turns, all at full distance; the
        // centre gives 0 for both values.
        vec2 point;
        float angle, distance;
    } cases[] = {{{2, 2}, 0.0f, 100.0f},
                 {{32, 32}, 0.0f, 0.0f},
                 {{62, 2}, 90.0f, 100.0f},
                 {{62, 62}, 180.0f, 100.0f},
                 {{2, 62}, 270.0f, 100.0f}};
    for (const auto& c : cases)
    {
        RadiusDialRig rig(true);
        const float start = 45.0f;
        // The interface and the dial are both given 45, a value that no snap produces, so each
        // case shows a change and the undo has a known state to return to.
        rig.vi.set("RADIAL", "Angle", start);
        rig.vi.set("RADIAL", "Dist", start);
        rig.dial->setParameterValue(0, &start);
        rig.dial->setParameterValue(1, &start);
        rig.dial->doubleClick(c.point, 0);
        EXPECT_FLOAT_EQ(rig.angle(), c.angle) << c.point.x << "," << c.point.y;
        EXPECT_FLOAT_EQ(rig.distance(), c.distance) << c.point.x << "," << c.point.y;
        // One record for the angle and one for the distance, joined in a single step, so the one
        // undo below restores both.
        EXPECT_EQ(rig.lastStepRecords(), 2);
        rig.vm.undo();
        EXPECT_FLOAT_EQ(rig.angle(), start);
        EXPECT_FLOAT_EQ(rig.distance(), start);
    }
    RadiusDialRig rig(true);
    rig.vi.set("RADIAL", "Angle", 45.0f);
    // The middle of the top edge: 32 from both corners, 32 from the centre.
    rig.dial->doubleClick({32, 1}, 0);
    // No snap point is near enough here, so the angle must be neither 0 nor 90, the values of the
    // two top corners.
    EXPECT_FLOAT_EQ(rig.angle(), 45.0f);
}

TEST(RadiusDial, ABallAsWideAsTheDialHasNoTravelAndSendsNothing)
{
    RadiusDialRig rig(true);
    // A ball of 64 pixels on a dial of 64 leaves 0 pixels of travel, so there is no length to
    // measure a radius against.
    rig.dial->getGraphic(AM_View_RadiusDial::kGraphicBall)->setWidth(64);
    rig.dial->getGraphic(AM_View_RadiusDial::kGraphicBall)->setHeight(64);
    ASSERT_TRUE(rig.dial->mouseDown({32, 32}, 0));
    // Taken after the press, so that only what the drag and the release send is compared.
    const std::int32_t sent = rig.vi.sent;
    rig.dial->mouseDrag({50, 40});
    rig.dial->mouseUp({50, 40});
    EXPECT_EQ(rig.vi.sent, sent);
    EXPECT_FLOAT_EQ(rig.distance(), 0.0f);
}
