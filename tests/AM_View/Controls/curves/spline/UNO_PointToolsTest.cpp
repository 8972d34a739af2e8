// The point, handle, handle-rotation, morph-vector, paint, add and split tools, driven as
// the spline editor drives them.
#include "AM_View/Controls/curves/spline/UNO_ToolClasses.h"
#include "DovuvUzuzuzuFrame/CurveFixtures.h"
#include "UnoToolDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using curve_fixtures::curveOf;
namespace Flag = UnoSpline::Flag;

struct XYS
{
    float x, y;
    bool selected;
};

std::vector<XYS> pointsOf(const UnoSpline::Array& a)
{
    std::vector<XYS> out;
    for (int i = 0; i < a.size(); ++i)
        out.push_back({a.points[i].x, a.points[i].y, (a.points[i].flags & Flag::Selected) != 0});
    return out;
}

void expectPoints(const UnoSpline::Array& a, const std::vector<XYS>& expected, const char* what)
{
    const std::vector<XYS> got = pointsOf(a);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f) << what << " point " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f) << what << " point " << i;
        EXPECT_EQ(got[i].selected, expected[i].selected) << what << " point " << i;
    }
}

// The fixture owns the curve while the driver holds only a plain pointer to it, so a test has to
// exchange curves through use() to keep the two in step.
struct UnoPointTools : ::testing::Test
{
    std::unique_ptr<UnoSpline::Array> curve;
    UnoToolDriver driver;
    void use(std::unique_ptr<UnoSpline::Array> c)
    {
        // This destroys the former curve and leaves driver.curve dangling until the next statement
        // sets it.
        curve = std::move(c);
        driver.curve = curve.get();
    }
    void select(std::initializer_list<int> indices)
    {
        for (int i : indices)
            curve->setPointSelected(i, true);
        curve->markSelectedSegments();
    }
    void dragPoint(Abstract_UNO_Edit& tool, int index, float dx, float dy, bool option)
    {
        // The start is read before the press because the drag moves the point itself; both later
        // positions must be measured from where it was.
        const float x = curve->points[index].x, y = curve->points[index].y;
        driver.press(tool, UNO_HitKind::Point, driver.pxOf(x), driver.pyOf(y), false, option, index);
        driver.drag(driver.pxOf(x + dx), driver.pyOf(y + dy));
        driver.release(driver.pxOf(x + dx), driver.pyOf(y + dy));
    }
};
} // namespace

// The clone keeps its heights: dy = 0.1 is ignored and the copy lands at (0.4, 0.5) and (0.5,
// 0.6), selected in place of the originals. The old curve falls by 4/3 per unit between 0.3 and
// 0.6, so the steps at 0.4 and 0.5 start from 0.6 - 0.4/3 and 0.6 - 0.8/3. In the last case the
// run lands on 0.55 and 0.65, and the point at 0.6 between them goes.
TEST_F(UnoPointTools, ThePointToolMovesOrClonesTheSelection)
{
    struct Case
    {
        const char* what;
        bool option;
        std::vector<int> selected;
        float dx, dy;
        std::vector<XYS> expected;
    };
    const Case cases[] = {
        {"Option clones a lone run by dx and leaves it",
         true,
         {1, 2},
         0.2f,
         0.1f,
         // the copy goes in with steps to the curve's old heights at its ends
         {{0, 0, false},
          {0.2f, 0.5f, false},
          {0.3f, 0.6f, false},
          {0.4f, 0.6f - 0.4f / 3.0f, false},
          {0.4f, 0.5f, true},
          {0.5f, 0.6f, true},
          {0.5f, 0.6f - 0.8f / 3.0f, false},
          {0.6f, 0.2f, false},
          {1, 0, false}}},
        {"Option with two runs moves them",
         true,
         {1, 3},
         0.05f,
         0.1f,
         {{0, 0, false}, {0.25f, 0.6f, true}, {0.3f, 0.6f, false}, {0.65f, 0.3f, true}, {1, 0, false}}},
        {"a moved run swallows the unselected point it encloses",
         false,
         {1, 2},
         0.35f,
         0.0f,
         {{0, 0, false}, {0.55f, 0.5f, true}, {0.65f, 0.6f, true}, {1, 0, false}}},
    };
    for (const Case& c : cases)
    {
        use(curveOf({{0, 0}, {0.2f, 0.5f}, {0.3f, 0.6f}, {0.6f, 0.2f}, {1, 0}}));
        for (int i : c.selected)
            curve->setPointSelected(i, true);
        curve->markSelectedSegments();
        UNO_Point_Tool tool;
        tool.setSqueezeTrimStop(0); // unclamped moves
        dragPoint(tool, c.selected[0], c.dx, c.dy, c.option);
        expectPoints(*curve, c.expected, c.what);
    }
}

// The tool is called directly in curve units, so press and drag positions are exactly equal with
// no pixel conversion between. The press is asserted because a refused drag would prove nothing if
// the press had not been taken.
TEST_F(UnoPointTools, APointDragOfNoLengthChangesNothing)
{
    use(curveOf({{0, 0}, {0.5f, 0.5f}, {1, 0}}));
    select({1});
    const UnoSpline::Array before = *curve;
    UNO_Point_Tool tool;
    tool.curve = curve.get();
    tool.setPointIndex(1);
    ASSERT_TRUE(tool.mouseDown({0.5f, 0.5f}));
    EXPECT_FALSE(tool.mouseDrag({0.5f, 0.5f}));
    EXPECT_FALSE(curve->differsFrom(before));
}

// Kind 3 is the out-handle and kind 2 the in-handle. Each is stored as fractions of its own
// segment, counted from that segment's left point: out at x = 0.75 is (0.75 - 0.5) / 0.5 = 0.5, in
// at y = 0.4 is 0.4 / 0.5 = 0.8. The fractions stop at 0 and 1. The press lies elsewhere, at (0.6,
// 0.6), so the handle goes to the pointer and does not keep an offset from the press.
TEST_F(UnoPointTools, AHandleFollowsThePointerAndStopsOnItsSegmentsBox)
{
    struct Case
    {
        int kind;
        float x, y;   // pointer, curve units
        float hx, hy; // the handle's fractions afterwards
    };
    const Case cases[] = {
        {3, 0.75f, 0.6f, 0.5f, 0.2f}, {3, 1.2f, 1.3f, 1.0f, 1.0f},   {3, 0.4f, 0.45f, 0.0f, 0.0f},
        {2, 0.25f, 0.4f, 0.5f, 0.8f}, {2, -0.3f, 0.25f, 0.0f, 0.5f}, {2, 0.7f, 0.9f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        use(curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}}));
        UNO_PointHandle_Tool tool;
        driver.press(tool, UNO_HitKind::Handle, driver.pxOf(0.6f), driver.pyOf(0.6f), false, false, 1,
                     c.kind);
        driver.drag(driver.pxOf(c.x), driver.pyOf(c.y));
        driver.release(driver.pxOf(c.x), driver.pyOf(c.y));
        const UnoSpline::Point& p = curve->points[1];
        EXPECT_NEAR(c.kind == 3 ? p.outX : p.inX, c.hx, 1e-5f) << c.kind << " " << c.x;
        EXPECT_NEAR(c.kind == 3 ? p.outY : p.inY, c.hy, 1e-5f) << c.kind << " " << c.x;
    }
}

// A unit of height is 200 pixels, so 200 up adds 30 degrees and 600 adds 90; the angle stays
// between 0 (down) and 180 (up). At 120 degrees the out-handle reaches l * sin 120 to the right,
// doubled as a fraction of the 0.5 wide segment. Its outY is negative when it points up, because
// the next point lies lower and fractions grow towards it. The in-handle mirrors it, so the two
// stay in line.
TEST_F(UnoPointTools, RotatingHandlesTurnsThemThirtyDegreesPerUnitUpToStraightUpOrDown)
{
    // A peak with level handles of length 1/6: 90 degrees from straight down.
    struct Case
    {
        float pixelsUp;
        float outX, outY, inX, inY;
    };
    const float l = 1.0f / 6.0f;
    const float s120 = std::sin(120.0f * 3.14159265f / 180.0f),
                c120 = std::cos(120.0f * 3.14159265f / 180.0f);
    const Case cases[] = {
        {600.0f, 0.0f, -l, 1.0f, 1.0f - l},  // 90 degrees on: straight up
        {1200.0f, 0.0f, -l, 1.0f, 1.0f - l}, // and no further
        {200.0f, 2.0f * l * s120, l * c120, 1.0f - 2.0f * l * s120, 1.0f + l * c120},
        {-600.0f, 0.0f, l, 1.0f, 1.0f + l}, // straight down
        {-900.0f, 0.0f, l, 1.0f, 1.0f + l},
    };
    for (const Case& c : cases)
    {
        use(curveOf({{0, 0}, {0.5f, 1.0f}, {1, 0}}));
        curve->points[1].inX = 2.0f / 3.0f;
        curve->points[1].inY = 1.0f;
        curve->points[1].outX = 1.0f / 3.0f;
        curve->points[1].outY = 0.0f;
        select({1});
        UNO_HandleRotate_Tool tool;
        driver.press(tool, UNO_HitKind::Point, 200.0f, 0.0f, false, false, 1);
        driver.drag(200.0f, -c.pixelsUp);
        driver.release(200.0f, -c.pixelsUp);
        const UnoSpline::Point& p = curve->points[1];
        EXPECT_NEAR(p.outX, c.outX, 1e-5f) << c.pixelsUp;
        EXPECT_NEAR(p.outY, c.outY, 1e-5f) << c.pixelsUp;
        EXPECT_NEAR(p.inX, c.inX, 1e-5f) << c.pixelsUp;
        EXPECT_NEAR(p.inY, c.inY, 1e-5f) << c.pixelsUp;
    }
}

TEST_F(UnoPointTools, ARotatedHandleThatWouldReachPastTheNextPointStopsOnItsLine)
{
    use(curveOf({{0, 0}, {0.5f, 0.5f}, {0.6f, 0.6f}, {1, 1}}));
    curve->points[1].outX = curve->points[1].outY = 0.9f; // long, at 135 degrees
    select({1});
    UNO_HandleRotate_Tool tool;
    driver.press(tool, UNO_HitKind::Point, 200.0f, 100.0f, false, false, 1);
    driver.drag(200.0f, 400.0f); // 300 pixels down: 45 degrees less, level
    driver.release(200.0f, 400.0f);
    EXPECT_NEAR(curve->points[1].outX, 1.0f, 1e-5f);
    EXPECT_NEAR(curve->points[1].outY, 0.0f, 1e-5f);
}

// A press and release without a drag between counts as a click. Away from a peak both handles take
// the mean of their angles, (180 + 135) / 2 = 157.5.
TEST_F(UnoPointTools, AClickOnRotatedHandlesAlignsThemOrLevelsThemAtAPeak)
{
    const double a = 157.5 * 3.141592653589793 / 180.0;
    struct Case
    {
        float midY;
    };
    // Rising through (0.5, 0.5) with the out-handle straight up (180) and the in-handle at
    // 135: both turn to 157.5. At a peak both turn level.
    const Case cases[] = {{0.5f}, {1.0f}};
    for (const Case& c : cases)
    {
        use(curveOf({{0, 0}, {0.5f, c.midY}, {1, c.midY == 1.0f ? 0.0f : 1.0f}}));
        if (c.midY == 0.5f)
        {
            curve->points[1].outX = 0.0f;
            curve->points[1].outY = 1.0f;
        }
        select({1});
        UNO_HandleRotate_Tool tool;
        driver.press(tool, UNO_HitKind::Point, 200.0f, driver.pyOf(c.midY), false, false, 1);
        driver.release(200.0f, driver.pyOf(c.midY));
        ASSERT_TRUE(driver.clickTaken);
        // Angles can't be read from the fractions, since each segment scales them by its own width
        // and height, so a copy is turned to absolute positions. With these arguments atan2 gives
        // 0 for straight down, 90 degrees for level and 180 for straight up. The in-handle is
        // measured from handle to point, so handles in line give equal angles.
        UnoSpline::Array abs = *curve;
        abs.handlesToAbsolute();
        const UnoSpline::Point& p = abs.points[1];
        const double outAngle = std::atan2(p.outX - p.x, -(p.outY - p.y));
        const double inAngle = std::atan2(p.x - p.inX, -(p.y - p.inY));
        const double expected = c.midY == 1.0f ? 3.141592653589793 / 2.0 : a;
        EXPECT_NEAR(outAngle, expected, 1e-5) << c.midY;
        EXPECT_NEAR(inAngle, expected, 1e-5) << c.midY;
    }
}

// The vector is stored as a position, not as an offset from the point: a drop at 0.7 gives morphX
// 0.7, and 1.4 is held at 1. The first drag leads away, so a drop on (0.5, 0.5) has to remove a
// vector the drag may already have set.
TEST_F(UnoPointTools, AMorphVectorDroppedOnItsPointDisappears)
{
    struct Case
    {
        float x, y;
        bool kept;
    };
    const Case cases[] = {{0.5f, 0.5f, false}, {0.7f, 0.9f, true}, {1.4f, 1.5f, true}};
    for (const Case& c : cases)
    {
        use(curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}}));
        UNO_MorphVector_Tool tool;
        driver.press(tool, UNO_HitKind::MorphVector, driver.pxOf(0.6f), driver.pyOf(0.7f), false, false, 1,
                     4);
        driver.drag(driver.pxOf(0.8f), driver.pyOf(0.2f));
        driver.drag(driver.pxOf(c.x), driver.pyOf(c.y));
        driver.release(driver.pxOf(c.x), driver.pyOf(c.y));
        const UnoSpline::Point& p = curve->points[1];
        EXPECT_EQ((p.flags & Flag::HasMorphVector) != 0, c.kept) << c.x;
        if (c.kept)
        {
            EXPECT_FLOAT_EQ(p.morphX, std::min(c.x, 1.0f));
            EXPECT_FLOAT_EQ(p.morphY, std::min(c.y, 1.0f));
        }
    }
    // A click takes the vector away.
    UNO_MorphVector_Tool tool;
    curve->points[1].flags |= Flag::HasMorphVector;
    driver.press(tool, UNO_HitKind::MorphVector, 300.0f, 50.0f, false, false, 1, 4);
    driver.release(300.0f, 50.0f);
    EXPECT_EQ(curve->points[1].flags & Flag::HasMorphVector, 0);
}

// Coming back to the x of the press is enough to erase the stroke: the press was at height 0.25,
// the return is at 0.2. The whole old level has to reappear, including where the stroke had
// reached 0.6.
TEST_F(UnoPointTools, PaintingDrawsTheStrokeAndAStrokeBackToThePressErasesIt)
{
    use(curveOf({{0, 0.2f}, {1, 0.2f}}));
    UNO_Paint_Tool tool;
    driver.press(tool, UNO_HitKind::Background, driver.pxOf(0.3f), driver.pyOf(0.25f));
    driver.drag(driver.pxOf(0.45f), driver.pyOf(0.8f));
    driver.drag(driver.pxOf(0.6f), driver.pyOf(0.8f));
    EXPECT_NEAR(curve->valueAt(0.5f, true), 0.8f, 1e-4f);
    driver.drag(driver.pxOf(0.3f), driver.pyOf(0.2f));
    driver.release(driver.pxOf(0.3f), driver.pyOf(0.2f));
    for (float x : {0.1f, 0.3f, 0.4f, 0.5f, 0.6f, 0.9f})
        EXPECT_NEAR(curve->valueAt(x, true), 0.2f, 1e-5f) << x;

    // A stroke released away from the press becomes a smooth curve from its start to its end.
    use(curveOf({{0, 0.2f}, {1, 0.2f}}));
    UNO_Paint_Tool again;
    driver.press(again, UNO_HitKind::Background, driver.pxOf(0.2f), driver.pyOf(0.2f));
    // The stroke follows y = x in 40 small moves from 0.2 to 0.8. Its ends have to be met exactly,
    // while the middle may differ by 0.01 because the stroke is smoothed. Right of it, at 0.9, the
    // old level must still hold.
    for (int i = 1; i <= 40; ++i)
    {
        const float x = 0.2f + 0.6f * static_cast<float>(i) / 40.0f;
        driver.drag(driver.pxOf(x), driver.pyOf(0.2f + (x - 0.2f)));
    }
    driver.release(driver.pxOf(0.8f), driver.pyOf(0.8f));
    EXPECT_NEAR(curve->valueAt(0.2f, true), 0.2f, 1e-5f);
    EXPECT_NEAR(curve->valueAt(0.5f, true), 0.5f, 0.01f);
    EXPECT_NEAR(curve->valueAt(0.8f, true), 0.8f, 1e-5f);
    EXPECT_LT(curve->valueAt(0.3f, true), curve->valueAt(0.4f, true));
    EXPECT_LT(curve->valueAt(0.6f, true), curve->valueAt(0.7f, true));
    EXPECT_NEAR(curve->valueAt(0.9f, true), 0.2f, 1e-5f);
}

// A press at x = 1.2 is held at 1, and the new point goes before the last one so that the curve's
// end stays its last point; it isn't selected. At -0.6 no point is added, yet mouseDown still
// returns true.
TEST_F(UnoPointTools, TheAddToolAddsASelectedPointAndRightOfTheEndBeforeTheLast)
{
    struct Case
    {
        float x, y;
        std::vector<XYS> expected;
    };
    const Case cases[] = {
        {0.5f, 0.3f, {{0, 0, false}, {0.5f, 0.3f, true}, {1, 1, false}}},
        {1.2f, 0.5f, {{0, 0, false}, {1, 0.5f, false}, {1, 1, false}}},
        {-0.6f, 0.5f, {{0, 0, false}, {1, 1, false}}}, // too far off the curve
    };
    for (const Case& c : cases)
    {
        use(curveOf({{0, 0}, {1, 1}}));
        UNO_PointAdd_Tool tool;
        tool.curve = curve.get();
        EXPECT_TRUE(tool.mouseDown({c.x, c.y}));
        expectPoints(*curve, c.expected, "add");
        if (c.expected.size() == 3)
        {
            EXPECT_EQ(curve->points[1].inX, 0.5f);
        }
    }
}

// The halves part by 0.1 each for one unit of height: 200 pixels up turn 0.5 into 0.4 and 0.6, 100
// pixels into 0.45 and 0.55. Both keep the height and the selection.
TEST_F(UnoPointTools, TheSplitToolSplitsSelectedPointsOnAnUpwardDragOnly)
{
    struct Case
    {
        float pixelsUp;
        std::vector<XYS> expected;
    };
    const Case cases[] = {
        {200.0f, {{0, 0, false}, {0.4f, 0.5f, true}, {0.6f, 0.5f, true}, {1, 0, false}}},
        {-200.0f, {{0, 0, false}, {0.5f, 0.5f, true}, {1, 0, false}}},
        {100.0f, {{0, 0, false}, {0.45f, 0.5f, true}, {0.55f, 0.5f, true}, {1, 0, false}}},
    };
    for (const Case& c : cases)
    {
        use(curveOf({{0, 0}, {0.5f, 0.5f}, {1, 0}}));
        select({1});
        UNO_pointSplitTool tool;
        driver.press(tool, UNO_HitKind::Point, 200.0f, 100.0f, false, false, 1);
        driver.drag(200.0f, 100.0f - c.pixelsUp);
        // The curve is checked before the release, so the split must already show during the drag.
        EXPECT_EQ(pointsOf(*curve).size(), c.expected.size()) << c.pixelsUp;
        if (pointsOf(*curve).size() == c.expected.size()) expectPoints(*curve, c.expected, "split");
        driver.release(200.0f, 100.0f - c.pixelsUp);
    }
}
