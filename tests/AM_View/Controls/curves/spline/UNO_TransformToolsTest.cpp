// The selection transform tools: the stretch around the pressed point, scale, rotate,
// multiply, the warps and pinch.
#include "AM_View/Controls/curves/spline/UNO_ToolClasses.h"
#include "DovuvUzuzuzuFrame/CurveFixtures.h"
#include "UnoToolDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using curve_fixtures::curveOf;
namespace Flag = UnoSpline::Flag;

// Owns the curve under test and lends it to the driver as a plain pointer. The curve is declared
// first, so it is destroyed after the driver that points to it.
struct UnoTransformTools : ::testing::Test
{
    std::unique_ptr<UnoSpline::Array> curve;
    UnoToolDriver driver;
    // Replaces the curve, which destroys the previous one, and points the driver at the new one
    // straight away. An empty list leaves the points as the fixture made them, which the warp test
    // uses to work on the whole curve.
    void use(std::unique_ptr<UnoSpline::Array> c, std::initializer_list<int> selected)
    {
        curve = std::move(c);
        driver.curve = curve.get();
        for (int i : selected)
            curve->setPointSelected(i, true);
    }
    // Presses point `index` and drags by (dx, dy) curve units.
    void drag(Abstract_UNO_Edit& tool, int index, float dx, float dy, bool option = false)
    {
        // Read before the press, because the tool moves the point during the drag and the later
        // pointer positions must still count from where it started.
        const float x = curve->points[index].x, y = curve->points[index].y;
        driver.press(tool, UNO_HitKind::Point, driver.pxOf(x), driver.pyOf(y), false, option, index);
        driver.drag(driver.pxOf(x + dx), driver.pyOf(y + dy));
        driver.release(driver.pxOf(x + dx), driver.pyOf(y + dy));
    }
};
} // namespace

// The solver gets a point (a, b) and returns the bias whose curve passes through it. Feeding the
// result back into biasCurve must give b again.
TEST(UnoBias, SolveBiasFindsTheBiasThroughAPointOrTheNearerBracketEnd)
{
    struct Case
    {
        double a, b, c, tolerance;
    };
    // In the third row no bias within the bracket lifts 0.3 as high as 0.99999, so the bracket's
    // end 0.9999 is expected exactly.
    const Case cases[] = {
        {0.5, 0.8, 0.8, 1e-9},
        {0.3, 0.9, 0.954545, 1e-5},
        {0.3, 0.99999, 0.9999, 0.0},
        {0.7, 0.2, 0.0967742, 1e-5},
    };
    for (const Case& c : cases)
    {
        const double got = solveBias(c.a, c.b);
        EXPECT_NEAR(got, c.c, c.tolerance) << c.a << " " << c.b;
        // A tolerance of 0 also marks the row whose curve does not reach the point, so the way
        // back is not checked there.
        if (c.tolerance > 0.0)
        {
            EXPECT_NEAR(biasCurve(c.a, got), c.b, 1e-6);
        }
    }
    // A bias of 0.5 leaves its input unchanged.
    EXPECT_DOUBLE_EQ(biasCurve(0.37, 0.5), 0.37);
}

TEST_F(UnoTransformTools, ThePressFindsTheRunOrTheStretchAroundThePoint)
{
    struct Case
    {
        int hit;
        int first, last; // the run the tool works on
        bool valid;
    };
    // Points 2..4 selected of 0..6.
    const Case cases[] = {
        {2, 2, 4, true}, // left end of the run: from it to the run's end
        {4, 2, 4, true}, // right end
        {3, 2, 4, true}, // inside: the stretch to both of the run's ends
        {0, 0, 0, false}, {6, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        use(curveOf({{0, 0}, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.4f}, {0.8f, 0.3f}, {1, 0}}),
            {2, 3, 4});
        UNO_ScaleTool tool;
        tool.curve = curve.get();
        // Curve and point index must be set before mouseDown, which finds the run from them. The
        // driver is bypassed here to get at the return value.
        tool.setPointIndex(c.hit);
        EXPECT_EQ(tool.mouseDown({}), c.valid) << c.hit;
        if (!c.valid) continue;
        EXPECT_EQ(tool.runFirst(), c.first) << c.hit;
        EXPECT_EQ(tool.runLast(), c.last) << c.hit;
    }
}

TEST_F(UnoTransformTools, ScalingFromTheTopPointToTheLowestHeightFlattensTheRun)
{
    use(curveOf({{0, 0}, {0.2f, 0.3f}, {0.4f, 0.8f}, {0.6f, 0.5f}, {1, 0}}), {1, 2, 3});
    UNO_ScaleTool tool;
    // The run's heights span 0.3 to 0.8. Pulling the top down by 0.5 puts it on the lowest height,
    // so the span shrinks to 0 and all three points land on 0.3.
    drag(tool, 2, 0.0f, -0.5f);
    for (int i : {1, 2, 3})
        EXPECT_NEAR(curve->points[i].y, 0.3f, 1e-5f) << i;
    // From the run's left end the run stretches to the pointer.
    use(curveOf({{0, 0}, {0.2f, 0.3f}, {0.4f, 0.8f}, {0.6f, 0.5f}, {1, 0}}), {1, 2, 3});
    UNO_ScaleTool stretch;
    // The right end at 0.6 stays put while the left goes from 0.2 to 0.4. The width halves, so the
    // middle point ends at 0.6 - 0.2 * 0.5 = 0.5.
    drag(stretch, 1, 0.2f, 0.0f);
    EXPECT_NEAR(curve->points[1].x, 0.4f, 1e-5f);
    EXPECT_NEAR(curve->points[2].x, 0.5f, 1e-5f);
    EXPECT_NEAR(curve->points[3].x, 0.6f, 1e-5f);
}

TEST_F(UnoTransformTools, RotatingShiftsTheRunsContentRoundAndAWholeTurnChangesNothing)
{
    auto fixture = [] {
        return curveOf({{0, 0}, {0.2f, 0.3f}, {0.4f, 0.7f}, {0.6f, 0.4f}, {0.8f, 0.5f}, {1, 0}});
    };
    const auto original = fixture();
    struct Case
    {
        float dx;
        float shift; // the content moves left by this, round the run's width 0.6
    };
    // The content follows the pointer, so a drag of -0.2 is a left shift of 0.2. A drag of 0.3 to
    // the right equals a left shift of 0.6 - 0.3 = 0.3, and a full width either way comes back to
    // 0.
    const Case cases[] = {{0.0f, 0.0f}, {0.6f, 0.0f}, {-0.6f, 0.0f}, {0.3f, 0.3f}, {-0.2f, 0.2f}};
    for (const Case& c : cases)
    {
        use(fixture(), {1, 2, 3, 4});
        UNO_RotateTool tool;
        drag(tool, 1, c.dx, 0.0f);
        // Samples lie at 0.225, 0.275 and so on, between the tenths where points and the joint of
        // the run's unequal ends fall, so no sample hits a step.
        for (float x = 0.225f; x < 0.8f; x += 0.05f)
        {
            float from = x + c.shift;
            // Past the run's right end the content comes from its left: with shift 0.3, x 0.525
            // reads 0.825 - 0.6 = 0.225.
            if (from > 0.8f + 1e-6f) from -= 0.6f;
            EXPECT_NEAR(curve->valueAt(x, true), original->valueAt(from, true), 1e-4f) << c.dx << " at " << x;
        }
    }
}

TEST_F(UnoTransformTools, MultiplyingClonesTheRunInARowWithTheLastCopySelected)
{
    use(curveOf({{0, 0}, {0.1f, 0.5f}, {0.2f, 0.8f}, {1, 0}}), {1, 2});
    UNO_MultiplyTool tool;
    // The run is 0.1 wide, so a drag of 0.35 has room for three whole copies.
    drag(tool, 1, 0.35f, 0.0f);
    // Copies of the run (0.1, 0.5) .. (0.2, 0.8) start at 0.2, 0.3 and 0.4.
    std::vector<float> selected;
    int copyPoints = 0;
    for (int i = 0; i < curve->size(); ++i)
    {
        const UnoSpline::Point& p = curve->points[i];
        if (p.flags & Flag::Selected) selected.push_back(p.x);
        for (float x : {0.2f, 0.3f, 0.4f})
        {
            // Positions get a tolerance, but heights must be copied exactly. The original end
            // point at (0.2, 0.8) matches neither test and is not counted.
            if (std::abs(p.x - x) < 1e-5f && p.y == 0.5f) ++copyPoints;
            if (std::abs(p.x - x - 0.1f) < 1e-5f && p.y == 0.8f) ++copyPoints;
        }
    }
    EXPECT_EQ(copyPoints, 6);
    EXPECT_EQ(curve->size(), 11); // each copy meets the curve's old height with a step
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_NEAR(selected[0], 0.4f, 1e-5f);
    EXPECT_NEAR(selected[1], 0.5f, 1e-5f);
    // At a step the flag picks the side: true reads the height arriving from the left, here the
    // last copy's end, and false the height leaving to the right, as at 0.3 where a copy starts.
    EXPECT_NEAR(curve->valueAt(0.5f, true), 0.8f, 1e-5f);
    EXPECT_NEAR(curve->valueAt(0.3f, false), 0.5f, 1e-5f);
    // Option clones once and places the copy at the pointer.
    use(curveOf({{0, 0}, {0.1f, 0.5f}, {0.2f, 0.8f}, {1, 0}}), {1, 2});
    UNO_MultiplyTool place;
    drag(place, 1, 0.5f, 0.0f, true);
    // The copy runs from 0.6 to 0.7, so 0.65 is its middle, with height (0.5 + 0.8) / 2 = 0.65.
    // The original has the same height at its own middle, 0.15, and must still be there.
    EXPECT_NEAR(curve->valueAt(0.65f, true), 0.65f, 1e-5f);
    EXPECT_NEAR(curve->valueAt(0.15f, true), 0.65f, 1e-5f);
}

TEST_F(UnoTransformTools, TheWarpsKeepTheEndsAndMoveThePressedPointOntoThePointer)
{
    struct Case
    {
        const char* what;
        std::unique_ptr<UNO_SelectionProcessorTool> tool;
        float dx, dy;
    };
    Case cases[3] = {{"exponential", std::make_unique<UNO_ExpLogWarpTool>(), 0.1f, 0.3f},
                     {"cubic", std::make_unique<UNO_WarpTool>(), 0.1f, 0.3f},
                     {"linear", std::make_unique<UNO_LinWarpTool>(), 0.1f, 0.3f}};
    for (Case& c : cases)
    {
        // Each warp is tried straight up and then diagonally, with the same tool object pressed
        // again on a fresh curve.
        for (float dx : {0.0f, c.dx})
        {
            use(curveOf({{0, 0}, {0.25f, 0.3f}, {0.5f, 0.5f}, {0.75f, 0.6f}, {1, 1}}), {});
            driver.press(*c.tool, UNO_HitKind::Point, driver.pxOf(0.5f), driver.pyOf(0.5f), false, false, 2);
            driver.drag(driver.pxOf(0.5f + dx), driver.pyOf(0.5f + c.dy));
            EXPECT_NEAR(curve->points[2].y, 0.5f + c.dy, 1e-4f) << c.what;
            EXPECT_NEAR(curve->points[2].x, 0.5f + dx, 1e-4f) << c.what;
            // The ends are compared exactly, as a warp must not let them drift even by rounding.
            EXPECT_EQ(curve->points[0].y, 0.0f) << c.what;
            EXPECT_EQ(curve->points[4].y, 1.0f) << c.what;
            EXPECT_EQ(curve->points[4].x, 1.0f) << c.what;
            // The left neighbour has to rise too, which tells a warp from moving the pressed point
            // alone.
            EXPECT_GT(curve->points[1].y, 0.3f) << c.what;
            // The checks above read the curve in mid-drag. The release ends the gesture on the
            // curve it began on, before use() replaces it.
            driver.release(driver.pxOf(0.5f + dx), driver.pyOf(0.5f + c.dy));
        }
        // At the press position nothing moves.
        use(curveOf({{0, 0}, {0.25f, 0.3f}, {0.5f, 0.5f}, {0.75f, 0.6f}, {1, 1}}), {});
        const UnoSpline::Array before = *curve;
        driver.press(*c.tool, UNO_HitKind::Point, driver.pxOf(0.5f), driver.pyOf(0.5f), false, false, 2);
        driver.drag(driver.pxOf(0.5f), driver.pyOf(0.5f));
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(curve->points[i].x, before.points[i].x, 1e-6f) << c.what;
            EXPECT_NEAR(curve->points[i].y, before.points[i].y, 1e-6f) << c.what;
        }
        driver.release(driver.pxOf(0.5f), driver.pyOf(0.5f));
    }
}

TEST_F(UnoTransformTools, PinchingPullsTheRunTowardsThePressedHeight)
{
    use(curveOf({{0, 0}, {0.2f, 0.2f}, {0.4f, 0.9f}, {0.5f, 0.5f}, {0.6f, 0.1f}, {0.8f, 0.7f}, {1, 0}}),
        {1, 2, 3, 4, 5});
    UNO_PinchTool tool;
    // The pressed point already has the target height 0.5, so it stays while the others close in
    // on it.
    drag(tool, 3, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(curve->points[3].y, 0.5f);
    // dy 0.5: y += (1 - w) * 0.5 * v * (h - y), w the distance across the run's side.
    EXPECT_NEAR(curve->points[2].y, 0.9f + (2.0f / 3.0f) * 0.5f * (0.5f - 0.9f), 1e-5f);
    EXPECT_NEAR(curve->points[4].y, 0.1f + (2.0f / 3.0f) * 0.5f * (0.5f - 0.1f), 1e-5f);
    EXPECT_NEAR(curve->points[1].y, 0.2f, 1e-5f); // at the run's end w = 1
}
