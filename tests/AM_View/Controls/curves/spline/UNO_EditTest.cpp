// The spline tools' shared calling order, driven as the editor drives them, and the
// selection rectangle, the point-to-point selector and the loop region tool.
#include "AM_View/Controls/curves/spline/UNO_Edit.h"
#include "DovuvUzuzuzuFrame/CurveFixtures.h"
#include "UnoToolDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using curve_fixtures::curveOf;
namespace Flag = UnoSpline::Flag;

// Walks the points in index order, so the result is ascending and can be compared directly with a
// literal list such as {1, 2, 3, 4}.
std::vector<int> selectedIndices(const UnoSpline::Array& a)
{
    std::vector<int> out;
    for (int i = 0; i < a.size(); ++i)
        if (a.points[i].flags & Flag::Selected) out.push_back(i);
    return out;
}

// Records the calls it receives; its answers are set per test.
struct RecordingTool : Abstract_UNO_Edit
{
    // These switches stand for the traits of different kinds of tool. All are off at first, so a
    // test turns on just the one it is about.
    bool locks = false, restores = false, takesClick = false;
    std::vector<std::string> calls;
    UNO_ToolPoint lastDrag, lastUp;
    float dx = 0.0f, dy = 0.0f;

    bool followsAxisLock() const override { return locks; }
    bool restoresCurveOnDrag() const override { return restores; }
    void setModifiers(bool s, bool o) override
    {
        calls.push_back("setModifiers");
        // Forwards to the base class, unlike the other setters here, which log their name and drop
        // the values they are given.
        Abstract_UNO_Edit::setModifiers(s, o);
    }
    void setPointIndex(std::int32_t) override { calls.push_back("setPointIndex"); }
    void setSegment(std::int32_t, std::int32_t, float) override { calls.push_back("setSegment"); }
    void setHandle(std::int32_t, std::int32_t kind) override
    {
        // The kind goes into the log entry, so an expected list such as "setHandle 3" also proves
        // that the right handle number arrived.
        calls.push_back("setHandle " + std::to_string(kind));
    }
    bool mouseDown(UNO_ToolPoint) override
    {
        calls.push_back("mouseDown");
        return true;
    }
    bool mouseDrag(UNO_ToolPoint p) override
    {
        calls.push_back("mouseDrag");
        lastDrag = p;
        // Writes without a check, so a test that drags this tool needs a curve of at least two
        // points.
        curve->points[1].y = 0.9f; // an edit the restore undoes before the next step
        return true;
    }
    bool dragDelta(float x, float y) override
    {
        calls.push_back("dragDelta");
        dx = x;
        dy = y;
        return true;
    }
    bool click() override
    {
        calls.push_back("click");
        // The answer decides what follows on release: true ends the gesture at the click, false
        // lets mouseUp come after it.
        return takesClick;
    }
    bool mouseUp(UNO_ToolPoint p) override
    {
        calls.push_back("mouseUp");
        lastUp = p;
        return true;
    }
};

struct UnoToolFramework : ::testing::Test
{
    // Point 1 at (0.5, 0.4) lies on pixel (200, 120) in the driver's default view of 400 by 200
    // pixels, which is where these tests mostly press.
    std::unique_ptr<UnoSpline::Array> curve = curveOf({{0.0f, 0.2f}, {0.5f, 0.4f}, {1.0f, 0.2f}});
    UnoToolDriver driver;
    RecordingTool tool;
    // The driver gets a plain pointer while the fixture keeps ownership. The curve is declared
    // before the driver and so is destroyed after it.
    void SetUp() override { driver.curve = curve.get(); }
};

// Pins the order of calls for a press and a release on the same pixel. Modifiers come first, then
// the setter that fits the hit kind (none for the background), then mouseDown and click. A mouseUp
// ends the list just in the rows where click returned false.
TEST_F(UnoToolFramework, AReleaseWithoutADragClicksAndReleasesOnlyWhenTheClickWasNotTaken)
{
    struct Case
    {
        std::int32_t kind;
        bool takesClick;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {UNO_HitKind::Point, true, {"setModifiers", "setPointIndex", "mouseDown", "click"}},
        {UNO_HitKind::Point, false, {"setModifiers", "setPointIndex", "mouseDown", "click", "mouseUp"}},
        {UNO_HitKind::Segment, false, {"setModifiers", "setSegment", "mouseDown", "click", "mouseUp"}},
        {UNO_HitKind::Handle, true, {"setModifiers", "setHandle 3", "mouseDown", "click"}},
        {UNO_HitKind::Background, false, {"setModifiers", "mouseDown", "click", "mouseUp"}},
    };
    for (const Case& c : cases)
    {
        // One tool and one driver serve all the rows, so the log of the previous row has to go
        // first.
        tool.calls.clear();
        tool.takesClick = c.takesClick;
        // The last two arguments are the point index 1 and the handle kind 3. The kind reappears
        // as "setHandle 3" in the handle row.
        driver.press(tool, c.kind, 200.0f, 120.0f, false, false, 1, 3);
        driver.release(200.0f, 120.0f);
        EXPECT_EQ(tool.calls, c.calls) << c.kind << " " << c.takesClick;
    }
    // After a drag the release never clicks.
    tool.calls.clear();
    driver.press(tool, UNO_HitKind::Background, 200.0f, 120.0f);
    driver.drag(210.0f, 120.0f);
    driver.release(210.0f, 120.0f);
    // A single drag step makes two calls, the position through mouseDrag and then the distance
    // through dragDelta.
    EXPECT_EQ(tool.calls,
              (std::vector<std::string>{"setModifiers", "mouseDown", "mouseDrag", "dragDelta", "mouseUp"}));
}

// The lock takes effect when the driver has one set and the tool also answers true to
// followsAxisLock. The first row sets XOnly on a tool that declines, and both axes still move.
TEST_F(UnoToolFramework, TheAxisLockAppliesOnlyToToolsThatFollowIt)
{
    struct Case
    {
        bool locks;
        UnoToolDriver::AxisLock lock;
        // x and y are the expected curve position, dx and dy the expected drag distance. Position
        // depends on the view, 100 of 400 pixels being 0.25, while distance counts 200 pixels as
        // one, giving 0.5.
        float x, y, dx, dy;
    };
    // Press at (0.5, 0.4), drag to (0.75, 0.65): 100 pixels right and 50 up.
    const Case cases[] = {
        {false, UnoToolDriver::XOnly, 0.75f, 0.65f, 0.5f, 0.25f},
        {true, UnoToolDriver::XOnly, 0.75f, 0.4f, 0.5f, 0.0f},
        {true, UnoToolDriver::YOnly, 0.5f, 0.65f, 0.0f, 0.25f},
        {true, UnoToolDriver::Free, 0.75f, 0.65f, 0.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        tool.locks = c.locks;
        driver.axisLock = c.lock;
        driver.press(tool, UNO_HitKind::Background, 200.0f, 120.0f);
        driver.drag(300.0f, 70.0f);
        driver.release(300.0f, 70.0f);
        // A locked axis keeps its value from the press instead of becoming zero: under YOnly x
        // stays 0.5, while the delta dx is 0.
        EXPECT_FLOAT_EQ(tool.lastDrag.x, c.x) << c.locks << c.lock;
        EXPECT_FLOAT_EQ(tool.lastDrag.y, c.y) << c.locks << c.lock;
        EXPECT_FLOAT_EQ(tool.dx, c.dx) << c.locks << c.lock;
        EXPECT_FLOAT_EQ(tool.dy, c.dy) << c.locks << c.lock;
        // The release is locked like the drag. Under XOnly it reports y 0.4 although the pointer
        // is at pixel 70, which would be 0.65.
        EXPECT_FLOAT_EQ(tool.lastUp.y, c.y) << c.locks << c.lock;
    }
}

TEST_F(UnoToolFramework, TwoHundredPixelsUpGiveADeltaOfOneWhateverTheZoom)
{
    // Zooms to a quarter of the width and shrinks the height to 50 pixels. Both would alter a
    // distance measured in curve units, yet going from pixel 300 up to 100 must still give 200 /
    // 200 = 1. Upward counts as positive although pixel y grows downward.
    driver.viewStart = 0.25f;
    driver.viewEnd = 0.5f;
    driver.viewHeight = 50.0f;
    driver.press(tool, UNO_HitKind::Background, 100.0f, 300.0f);
    driver.drag(100.0f, 100.0f);
    EXPECT_FLOAT_EQ(tool.dy, 1.0f);
    EXPECT_FLOAT_EQ(tool.dx, 0.0f);
}

TEST_F(UnoToolFramework, ARestoringToolComputesEveryStepFromThePress)
{
    tool.restores = true;
    driver.press(tool, UNO_HitKind::Background, 200.0f, 120.0f);
    curve->points[1].y = 0.1f; // not the state at the press
    driver.drag(210.0f, 120.0f);
    EXPECT_FLOAT_EQ(curve->points[1].y, 0.9f);
    tool.restores = false;
    driver.press(tool, UNO_HitKind::Background, 200.0f, 120.0f);
    curve->points[1].y = 0.1f;
    driver.drag(210.0f, 120.0f);
    EXPECT_FLOAT_EQ(curve->points[1].y, 0.9f);
}

TEST(UnoToolAnswers, TheRootAndTheSelectionToolsAnswerTheirCursorsAndHints)
{
    UNO_SelectionRectangle rectangle;
    UNO_P2PSelector p2p;
    UNO_Region_Tool region;
    Abstract_UNO_Edit root;
    struct Case
    {
        Abstract_UNO_Edit* tool;
        std::int32_t kind;
        const char* cursor;
        const char* hint;
        std::function<void()> setUp;
    };
    // The rows depend on their order. What a setUp changes stays changed for the rows below it:
    // the region tool starts with both edges moving, then has the end switched off, then has the
    // start switched off and the end on again.
    const Case cases[] = {
        {&root, UNO_HitKind::Point, "System.Arrow", nullptr, {}},
        {&rectangle,
         UNO_HitKind::Background,
         "ZizAvarezAzir.ArrowHSelect",
         "Click & drag: Select points horizontally. With Shift: Add more points. Click only: Deselect all.",
         {}},
        {&rectangle, UNO_HitKind::Background, "ZizAvarezAzir.ArrowSelect",
         "Click & drag: Select points in rectangle. With Shift: Add more points. Click only: Deselect all.",
         [&] { rectangle.horizontal = 0; }},
        {&rectangle, UNO_HitKind::Point, "System.Arrow", nullptr, {}},
        {&p2p,
         UNO_HitKind::Background,
         "System.PointingHand",
         "Click & drag: Select from point to point. With Shift: Add more points. Click only: Deselect all.",
         {}},
        {&p2p, UNO_HitKind::Point, "System.Arrow", nullptr, {}},
        {&region, UNO_HitKind::LoopRegion, "System.OpenHand", "Click & drag: Move Loop Region.", {}},
        {&region, UNO_HitKind::LoopRegion, "ZizAvarezAzir.MoveRegionLeft", "Click & drag: Move Loop Start.",
         [&] { region.moveEnd = false; }},
        {&region, UNO_HitKind::LoopRegion, "ZizAvarezAzir.MoveRegionRight", "Click & drag: Move Loop End.",
         [&] { region.moveStart = false, region.moveEnd = true; }},
        {&region, UNO_HitKind::Background, "System.Arrow", nullptr, {}},
    };
    for (const Case& c : cases)
    {
        // An empty std::function tests false, so rows written with {} leave the tools as they are.
        if (c.setUp) c.setUp();
        // A placeholder that matches no expected cursor, so a tool that forgets to write its
        // answer fails the row.
        std::string cursor = "unset";
        const char* hint = c.tool->getCursorAndHint(c.kind, cursor);
        EXPECT_EQ(cursor, c.cursor);
        // Hint texts are compared by content. A row with nullptr demands that no hint at all comes
        // back.
        if (c.hint)
            EXPECT_STREQ(hint, c.hint);
        else
            EXPECT_EQ(hint, nullptr) << cursor;
    }
    EXPECT_FALSE(rectangle.followsAxisLock());
    EXPECT_TRUE(rectangle.restoresCurveOnDrag());
    EXPECT_TRUE(region.followsAxisLock());
    EXPECT_TRUE(region.snapsOnDrag());
    EXPECT_FALSE(root.restoresCurveOnDrag());
}

// --- selection --------------------------------------------------------------------------

struct UnoSelectionTools : ::testing::Test
{
    // Points at x 0, 0.25, 0.5, 0.75, 1 (pixels 0, 100, 200, 300, 400), y 0.5 (pixel 100).
    std::unique_ptr<UnoSpline::Array> curve =
        curveOf({{0.0f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1.0f, 0.5f}});
    UnoToolDriver driver;
    void SetUp() override { driver.curve = curve.get(); }
};

TEST_F(UnoSelectionTools, AShrinkingRectangleDeselectsWhatItLeftNeverWhatWasSelectedBefore)
{
    UNO_SelectionRectangle tool;
    // Zero switches from the horizontal band to a free rectangle, so the height of the drag counts
    // too.
    tool.horizontal = 0;
    curve->points[4].flags |= Flag::Selected;
    driver.press(tool, UNO_HitKind::Background, 40.0f, 160.0f, true); // Shift keeps point 4
    // The press was at (0.1, 0.2) and this drag reaches (0.8, 0.8). Points 1 to 3 at x 0.25 to
    // 0.75 and y 0.5 fall inside, and point 4 at x 1 is there just because Shift kept it.
    driver.drag(320.0f, 40.0f);
    EXPECT_EQ(selectedIndices(*curve), (std::vector<int>{1, 2, 3, 4}));
    UNO_ToolRect r;
    // The rectangle is available during the drag. Its y is the lower edge in curve units, 0.2, and
    // the height is 0.8 - 0.2 = 0.6.
    ASSERT_TRUE(tool.getSelectionRect(r));
    EXPECT_FLOAT_EQ(r.x, 0.1f);
    EXPECT_FLOAT_EQ(r.y, 0.2f);
    EXPECT_FLOAT_EQ(r.height, 0.6f);
    // The right edge moves back to x 0.375, so points 2 and 3 are dropped again. Point 4 lies
    // outside too but was selected before the press, and it must survive.
    driver.drag(150.0f, 40.0f);
    EXPECT_EQ(selectedIndices(*curve), (std::vector<int>{1, 4}));
    // A rectangle of no height selects nothing.
    driver.drag(320.0f, 160.0f);
    EXPECT_EQ(selectedIndices(*curve), (std::vector<int>{4}));
    driver.release(320.0f, 160.0f);
    // Once the gesture ends there is no rectangle to report.
    EXPECT_FALSE(tool.getSelectionRect(r));
}

TEST_F(UnoSelectionTools, TheHorizontalBandSpansTheWholeHeight)
{
    UNO_SelectionRectangle tool; // horizontal at first
    driver.press(tool, UNO_HitKind::Background, 140.0f, 20.0f);
    // The pointer goes from (0.35, 0.9) to (0.65, 0.95), a strip that misses all the points at y
    // 0.5. Point 2 is still selected, because the band ignores the pointer's y and runs from 0 to
    // 1.
    driver.drag(260.0f, 10.0f); // both presses above the points
    UNO_ToolRect r;
    ASSERT_TRUE(tool.getSelectionRect(r));
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    EXPECT_FLOAT_EQ(r.height, 1.0f);
    EXPECT_EQ(selectedIndices(*curve), (std::vector<int>{2}));
}

TEST_F(UnoSelectionTools, AClickDeselectsAllUnlessShiftIsHeld)
{
    UNO_SelectionRectangle tool;
    for (bool shift : {true, false})
    {
        // Selected afresh in each pass, so that the pass without Shift has something to deselect
        // whatever the pass before left.
        curve->points[2].flags |= Flag::Selected;
        driver.press(tool, UNO_HitKind::Background, 40.0f, 20.0f, shift);
        driver.release(40.0f, 20.0f);
        EXPECT_EQ(selectedIndices(*curve).size(), shift ? 1u : 0u) << shift;
    }
}

TEST_F(UnoSelectionTools, OptionInsertsAPointOnlyInsideTheCurve)
{
    UNO_SelectionRectangle tool;
    // Pixel (150, 40) is (0.375, 0.8), between points 1 and 2, so the new point takes index 2. The
    // press returns false even though it inserts a point.
    EXPECT_FALSE(driver.press(tool, UNO_HitKind::Background, 150.0f, 40.0f, false, true));
    ASSERT_EQ(curve->size(), 6);
    EXPECT_FLOAT_EQ(curve->points[2].x, 0.375f);
    EXPECT_FLOAT_EQ(curve->points[2].y, 0.8f);
    // The id equals the index again, so the insertion also renumbers the points.
    EXPECT_EQ(curve->points[2].id, 2);
    // Pixel -40 is y 1.2, above the curve's range. The press again returns false, and the count
    // stays at 6.
    EXPECT_FALSE(driver.press(tool, UNO_HitKind::Background, 150.0f, -40.0f, false, true)); // y above 1
    EXPECT_EQ(curve->size(), 6);
}

TEST_F(UnoSelectionTools, PointToPointWeighsHorizontalDistanceThreeTimes)
{
    // Beside the pointer at (0.5, 0.5): point 2 lies 0.1 to the right, point 3 0.25 above.
    auto c = curveOf({{0.0f, 0.0f}, {0.2f, 0.0f}, {0.6f, 0.5f}, {0.5001f, 0.75f}, {1.0f, 0.0f}});
    // The points above are listed out of x order on purpose. Sorting puts (0.5001, 0.75) at index
    // 2 and (0.6, 0.5) at index 3, and the expectations below use these indices.
    c->sortAndRenumber();
    driver.curve = c.get();
    ASSERT_FLOAT_EQ(c->points[2].x, 0.5001f); // sorted: the point above is index 2
    UNO_P2PSelector tool;
    // Pressing on point 1 makes it the anchor from which the run is selected.
    driver.press(tool, UNO_HitKind::Point, driver.pxOf(0.2f), driver.pyOf(0.0f), false, false, 1);
    driver.drag(driver.pxOf(0.5f), driver.pyOf(0.5f));
    // The point at the right counts as 3 * 0.1 = 0.3 away and the one above as 0.25, so index 2
    // wins. With equal weights the right one would be nearer, and index 3 would join the
    // selection.
    EXPECT_EQ(selectedIndices(*c), (std::vector<int>{1, 2}));
    UNO_ToolRect r;
    ASSERT_TRUE(tool.getSelectionRect(r));
    EXPECT_FLOAT_EQ(r.x, 0.2f);
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    // The rectangle spans the anchor and the point found, not the pointer: the pointer is at y
    // 0.5, but the height reaches 0.75.
    EXPECT_FLOAT_EQ(r.height, 0.75f);
    // Back on the anchor nothing changes; past the far point the run grows.
    driver.drag(driver.pxOf(0.2f), driver.pyOf(0.0f));
    EXPECT_EQ(selectedIndices(*c), (std::vector<int>{1}));
    // The nearest point is now the last one at (1, 0), so all the points from the anchor to index
    // 4 are selected.
    driver.drag(driver.pxOf(0.95f), driver.pyOf(0.1f));
    EXPECT_EQ(selectedIndices(*c), (std::vector<int>{1, 2, 3, 4}));
    driver.release(driver.pxOf(0.95f), driver.pyOf(0.1f));
    EXPECT_FALSE(tool.getSelectionRect(r));
}

// --- loop region ------------------------------------------------------------------------

// An envelope with points at x 0, 1, 2, 3 and lastX; loop from `start` to `end`.
std::unique_ptr<UnoSpline::Array> envelope(float start, float end, float lastX)
{
    auto c = curveOf({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.6f}, {3.0f, 0.4f}, {lastX, 0.0f}},
                     UnoSpline::CurveFlag::Envelope);
    c->setLoopStartX(start);
    c->setLoopEndX(end);
    return c;
}

// Returns the x values in index order, so the region tests see moved, deleted and coinciding
// points in one comparison.
std::vector<float> xs(const UnoSpline::Array& c)
{
    std::vector<float> out;
    for (int i = 0; i < c.size(); ++i)
        out.push_back(c.points[i].x);
    return out;
}

struct RegionCase
{
    const char* name;
    float start, end;
    // The first two choose the edges the tool moves. The third holds Option during the press,
    // which turns rippling off, so the points stay where they are.
    bool moveStart, moveEnd, option;
    // Both are curve x values, turned into pixels by the test, and may lie far outside the view.
    float pressX, dragX;
    float wantStart, wantEnd;
    std::vector<float> wantXs;
    // The defaults let a row stop early: no point selected, and a last point at x 4.
    std::vector<int> wantSelected = {};
    float lastX = 4.0f;
};

TEST(UnoRegionTool, MovesTheRegionItsStartOrItsEnd)
{
    // In the first row the drag asks for 498 to the right. The region keeps its length of 2 and
    // stops at 126 to 128, with the last point at 200 lying beyond that limit. In the rippling row
    // the drag of 0.5 takes the loop from 1 to 3 to 1.5 to 3.5, and the points from index 1 on
    // move along and end up selected. When the end alone is rippled from 3 to 2, the region
    // halves: the inner point goes from 2 to 1.5 and the last one shifts from 4 to 3.
    const RegionCase cases[] = {
        {"far right without rippling: clamped to 128",
         1.0f,
         3.0f,
         true,
         true,
         true,
         2.0f,
         500.0f,
         126.0f,
         128.0f,
         {0, 1, 2, 3, 200},
         {},
         200.0f},
        {"far left without rippling: clamped to 0",
         1.0f,
         3.0f,
         true,
         true,
         true,
         2.0f,
         -50.0f,
         0.0f,
         2.0f,
         {0, 1, 2, 3, 4}},
        {"rippling the region stretches before it and shifts after it",
         1.0f,
         3.0f,
         true,
         true,
         false,
         2.0f,
         2.5f,
         1.5f,
         3.5f,
         {0, 1.5f, 2.5f, 3.5f, 4.5f},
         {1, 2, 3, 4}},
        {"loop start on point 0: rippling moves only the end",
         0.0f,
         2.0f,
         true,
         true,
         false,
         1.0f,
         2.5f,
         0.0f,
         2.5f,
         {0, 1, 2.5f, 3.5f, 4.5f}},
        {"rippling the end squeezes the region",
         1.0f,
         3.0f,
         false,
         true,
         false,
         3.0f,
         2.0f,
         1.0f,
         2.0f,
         {0, 1, 1.5f, 2, 3}},
        {"rippling the start past the end deletes the inner points",
         1.0f,
         3.0f,
         true,
         false,
         false,
         1.0f,
         3.5f,
         3.5f,
         3.5f,
         {0, 3.5f, 3.5f, 4.5f}},
        {"the end alone past the start drags the start along",
         1.0f,
         3.0f,
         false,
         true,
         true,
         3.0f,
         0.5f,
         0.5f,
         0.5f,
         {0, 1, 2, 3, 4}},
    };
    for (const RegionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh curve for each row, since rippling moves and even deletes points.
        auto curve = envelope(c.start, c.end, c.lastX);
        UnoToolDriver driver;
        driver.curve = curve.get();
        UNO_Region_Tool tool;
        tool.moveStart = c.moveStart;
        tool.moveEnd = c.moveEnd;
        driver.press(tool, UNO_HitKind::LoopRegion, driver.pxOf(c.pressX), 0.0f, false, c.option);
        driver.drag(driver.pxOf(c.dragX), 0.0f);
        EXPECT_FLOAT_EQ(curve->loopStartX, c.wantStart);
        EXPECT_FLOAT_EQ(curve->loopEndX, c.wantEnd);
        const std::vector<float> got = xs(*curve);
        // Stops here on a wrong count, because the loop below indexes both lists. The row that
        // drags the start past the end leaves four points of five.
        ASSERT_EQ(got.size(), c.wantXs.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.wantXs[i], 1e-5f) << i;
        EXPECT_EQ(selectedIndices(*curve), c.wantSelected);
        driver.release(driver.pxOf(c.dragX), 0.0f);
        // Releasing must clear both drag marks on the curve, whichever edge was moved.
        EXPECT_EQ(curve->curveFlags & (UNO_Region_Tool::kDraggingStart | UNO_Region_Tool::kDraggingEnd), 0);
    }
}

TEST(UnoRegionTool, FlagsTheEdgesItDragsWhileItDrags)
{
    auto curve = envelope(1.0f, 3.0f, 4.0f);
    UnoToolDriver driver;
    driver.curve = curve.get();
    UNO_Region_Tool tool;
    // Leaves just the end to move, so within the mask 0x30 nothing but kDraggingEnd may show,
    // after the press as well as during the drag.
    tool.moveStart = false;
    driver.press(tool, UNO_HitKind::LoopRegion, 300.0f, 0.0f);
    EXPECT_EQ(curve->curveFlags & 0x30, UNO_Region_Tool::kDraggingEnd);
    // A press without Option turns rippling on. The press with Option below turns it off on the
    // same tool, so the choice is made anew at the press.
    EXPECT_TRUE(tool.ripple);
    driver.drag(320.0f, 0.0f);
    EXPECT_EQ(curve->curveFlags & 0x30, UNO_Region_Tool::kDraggingEnd);
    // With Option the points stay, and without marks there is nothing to ripple.
    driver.press(tool, UNO_HitKind::LoopRegion, 300.0f, 0.0f, false, true);
    EXPECT_FALSE(tool.ripple);
}
} // namespace
