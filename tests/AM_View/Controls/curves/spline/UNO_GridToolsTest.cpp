// The grid tools, the command tool, the curve slots' order and the exponential form tool.
#include "AM_View/Controls/curves/spline/UNO_Grid.h"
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

struct XY
{
    float x, y;
};

// The count is asserted first because the loop indexes `expected` by the curve's own point count,
// and a longer curve would read past its end.
void expectPoints(const UnoSpline::Array& a, const std::vector<XY>& expected, const char* what)
{
    ASSERT_EQ(a.size(), static_cast<int>(expected.size())) << what;
    for (int i = 0; i < a.size(); ++i)
    {
        EXPECT_NEAR(a.points[i].x, expected[static_cast<std::size_t>(i)].x, 1e-5f) << what << " point " << i;
        EXPECT_NEAR(a.points[i].y, expected[static_cast<std::size_t>(i)].y, 1e-5f) << what << " point " << i;
    }
}

std::vector<int> selectedOf(const UnoSpline::Array& a)
{
    std::vector<int> out;
    for (int i = 0; i < a.size(); ++i)
        if (a.points[i].flags & Flag::Selected) out.push_back(i);
    return out;
}
} // namespace

TEST(UnoGridTools, AGridStepDrawsALevelAcrossTheColumnsWithStepsAtItsEdges)
{
    struct Case
    {
        const char* what;
        bool withGrid;
        float y;
        std::vector<XY> expected;
    };
    // A step is two points at one x, the old height and the new. At the old level nothing jumps,
    // so one point per edge is enough, yet the point at 0.5 inside the level still goes.
    const Case cases[] = {
        {"at the existing level", true, 0.5f, {{0, 0.5f}, {0.25f, 0.5f}, {0.75f, 0.5f}, {1, 0.5f}}},
        {"a row higher",
         true,
         0.7f,
         {{0, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.5f}, {1, 0.5f}}},
        {"without a grid", false, 0.7f, {{0, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1, 0.5f}}},
    };
    UNO_Grid_NormalizedAdjustable grid(4, 4, true);
    for (const Case& c : cases)
    {
        auto curve = curveOf({{0, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1, 0.5f}});
        UnoToolDriver driver;
        driver.curve = curve.get();
        UNO_Grid_Step_Tool tool;
        tool.setGrid(c.withGrid ? &grid : nullptr);
        driver.press(tool, UNO_HitKind::Background, driver.pxOf(0.3f), driver.pyOf(0.45f));
        driver.drag(driver.pxOf(0.6f), driver.pyOf(c.y));
        driver.release(driver.pxOf(0.6f), driver.pyOf(c.y));
        expectPoints(*curve, c.expected, c.what);
    }
}

// The band covers the columns from press to pointer, 0.25 to 0.75 in the first case, and the curve
// inside rises with the pointer: 0.7 - 0.4 = 0.3 on the old 0.2 gives 0.5.
TEST(UnoGridTools, MovingAGridBandMovesItsColumnsWithStepsOnlyAtNewEdges)
{
    struct Case
    {
        const char* what;
        float from, to; // press and pointer x
        std::vector<XY> expected;
    };
    // In the second case the band starts at x = 0, where no curve to the left needs a step, so the
    // first point itself is lifted and only 0.5 gets two points.
    const Case cases[] = {
        {"inside",
         0.3f,
         0.6f,
         {{0, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.2f}, {1, 0.2f}}},
        {"from the first point", 0.1f, 0.3f, {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.2f}, {1, 0.2f}}},
    };
    UNO_Grid_NormalizedAdjustable grid(4, 4, true);
    for (const Case& c : cases)
    {
        auto curve = curveOf({{0, 0.2f}, {1, 0.2f}});
        UnoToolDriver driver;
        driver.curve = curve.get();
        UNO_Grid_Move_Y_Tool tool;
        tool.setGrid(&grid);
        driver.press(tool, UNO_HitKind::Background, driver.pxOf(c.from), driver.pyOf(0.4f));
        driver.drag(driver.pxOf(c.to), driver.pyOf(0.7f));
        driver.release(driver.pxOf(c.to), driver.pyOf(0.7f));
        expectPoints(*curve, c.expected, c.what);
    }
}

TEST(UnoGridTools, AShapeFillsTheCellsAndDraggedDownLeftIsFlippedBothWays)
{
    auto shape = curveOf({{0, 0.2f}, {0.5f, 0.4f}, {1, 1}}); // starts low
    UNO_Grid_NormalizedAdjustable grid(4, 4, true);
    struct Case
    {
        float fromX, fromY, toX, toY;
        bool autoFlip;
        std::vector<XY> placed; // the shape's points in the cells from 0.25 to 0.75, 0.25 to 0.75
    };
    const Case cases[] = {
        {0.3f, 0.3f, 0.6f, 0.6f, true, {{0.25f, 0.25f}, {0.5f, 0.375f}, {0.75f, 0.75f}}},
        {0.6f, 0.6f, 0.3f, 0.3f, true, {{0.25f, 0.25f}, {0.5f, 0.625f}, {0.75f, 0.75f}}},
        {0.6f, 0.6f, 0.3f, 0.3f, false, {{0.25f, 0.25f}, {0.5f, 0.375f}, {0.75f, 0.75f}}},
    };
    for (const Case& c : cases)
    {
        auto curve = curveOf({{0, 0}, {1, 0}});
        UnoToolDriver driver;
        driver.curve = curve.get();
        UNO_Place_A_Shape_Tool tool;
        tool.setGrid(&grid);
        // The tool is given a plain pointer to the one shape used by every case. Had the flip in
        // the second case altered that shape, the third would read 0.625 instead of 0.375.
        tool.shape = shape.get();
        tool.autoFlip = c.autoFlip;
        driver.press(tool, UNO_HitKind::Background, driver.pxOf(c.fromX), driver.pyOf(c.fromY));
        driver.drag(driver.pxOf(c.toX), driver.pyOf(c.toY));
        driver.release(driver.pxOf(c.toX), driver.pyOf(c.toY));
        for (const XY& p : c.placed)
            EXPECT_NEAR(curve->valueAt(p.x, true), p.y, 1e-5f)
                << c.fromX << " " << c.autoFlip << " at " << p.x;
    }
}

// The command finds its target in rangeFirst and rangeLast, where 0 and -1 stand for the whole
// curve. Range and selection must be back as they were after the last call, or later work on the
// curve would be limited to a leftover part.
TEST(UnoCommandTool, ModesRunOnTheCurveThePointOrEachSelectedRun)
{
    struct Call
    {
        int first, last;
        std::vector<int> selected;
    };
    struct Case
    {
        const char* what;
        int mode;
        int pointIndex;
        std::vector<int> selected;
        bool removeSecondRun; // the command deletes the other run's points
        std::vector<Call> calls;
        std::vector<int> selectedAfter;
    };
    // Mode 0 takes the whole curve, mode 1 the point under the pointer, mode 2 each run of
    // selected points. In mode 1 a selected point passes on the whole curve, while an unselected
    // one is selected for the call only: the command sees 2 and 4, but just 2 remains. With every
    // point selected, the range is 0 and -1, not 0 and 6.
    const Case cases[] = {
        {"whole curve", 0, -1, {2}, false, {{0, -1, {2}}}, {2}},
        {"over a selected point", 1, 2, {2}, false, {{0, -1, {2}}}, {2}},
        {"over an unselected point", 1, 4, {2}, false, {{4, 4, {2, 4}}}, {2}},
        {"each run", 2, -1, {1, 2, 4, 5}, false, {{1, 2, {1, 2, 4, 5}}, {4, 5, {1, 2, 4, 5}}}, {1, 2, 4, 5}},
        {"a removed run is skipped", 2, -1, {1, 2, 4, 5}, true, {{1, 2, {1, 2, 4, 5}}}, {1, 2}},
        {"every point selected",
         2,
         -1,
         {0, 1, 2, 3, 4, 5, 6},
         false,
         {{0, -1, {0, 1, 2, 3, 4, 5, 6}}},
         {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        auto curve =
            curveOf({{0, 0}, {0.1f, 0.5f}, {0.2f, 0.6f}, {0.5f, 0.1f}, {0.6f, 0.7f}, {0.7f, 0.8f}, {1, 0}});
        for (int i : c.selected)
            curve->setPointSelected(i, true);
        curve->markSelectedSegments();
        std::vector<Call> calls;
        const bool remove = c.removeSecondRun;
        UNO_Function_Tool tool(c.mode,
                               [&calls, remove](UnoSpline::Array& a)
                               {
                                   calls.push_back({a.rangeFirst, a.rangeLast, selectedOf(a)});
                                   if (remove && calls.size() == 1)
                                   {
                                       // The higher index goes first so that index 4 still names
                                       // the same point. With both gone, the tool has no second
                                       // run to visit.
                                       a.removePoint(5); // ids stay until the tool renumbers
                                       a.removePoint(4);
                                   }
                               });
        tool.curve = curve.get();
        tool.setPointIndex(c.pointIndex);
        EXPECT_TRUE(tool.mouseDown({}));
        ASSERT_EQ(calls.size(), c.calls.size()) << c.what;
        for (std::size_t k = 0; k < calls.size(); ++k)
        {
            EXPECT_EQ(calls[k].first, c.calls[k].first) << c.what << " call " << k;
            EXPECT_EQ(calls[k].last, c.calls[k].last) << c.what << " call " << k;
            EXPECT_EQ(calls[k].selected, c.calls[k].selected) << c.what << " call " << k;
        }
        EXPECT_EQ(selectedOf(*curve), c.selectedAfter) << c.what;
        EXPECT_EQ(curve->rangeFirst, 0);
        EXPECT_EQ(curve->rangeLast, -1);
        EXPECT_EQ(tool.pointIndex, -1);
    }
}

TEST(UnoCommandTool, ThePredicateDecidesWhetherItApplies)
{
    auto curve = curveOf({{0, 0}, {1, 1}});
    UNO_Function_Tool always(0, [](UnoSpline::Array&) {});
    UNO_Function_Tool withPredicate(
        0, [](UnoSpline::Array&) {}, [](UnoSpline::Array& a) { return a.size() > 2; });
    UNO_Function_Tool shortcut(
        0, [](UnoSpline::Array&) {}, 99, 8);
    // The predicate is handed the tool's curve, so it has to be set before isApplicable is asked.
    for (UNO_Function_Tool* t : {&always, &withPredicate, &shortcut})
        t->curve = curve.get();
    EXPECT_TRUE(always.isApplicable({}));
    EXPECT_FALSE(withPredicate.isApplicable({}));
    EXPECT_TRUE(shortcut.isApplicable({}));
    EXPECT_EQ(shortcut.keyCode, 99);
    EXPECT_EQ(shortcut.keyModifiers, 8);
}

// The result lists slot indices, not keys. In the first list slot 1 is left out for its 0, key 1
// comes first, and the two slots with key 2 keep their order: 2, 0, 3.
TEST(UnoCurveOrder, UsedSlotsSortByKeyKeepingTheOrderOfEqualKeys)
{
    const UNO_CurveSlot slots[] = {{2, 1}, {0, 0}, {1, 1}, {2, 1}};
    EXPECT_EQ(sortedCurveSlots(slots, 4), (std::vector<std::int32_t>{2, 0, 3}));
    // A non-zero second value is not enough: 3 counts as used and 2 does not, which fits a test of
    // the lowest bit.
    const UNO_CurveSlot more[] = {{5, 1}, {-3, 1}, {5, 3}, {0, 2}, {-3, 1}};
    EXPECT_EQ(sortedCurveSlots(more, 5), (std::vector<std::int32_t>{1, 4, 0, 2}));
    EXPECT_TRUE(sortedCurveSlots(nullptr, 0).empty());
}

// With places given as fractions of the box between the run's ends, the form is f(t) = 1 - (1 -
// t)^w. Requiring f(m) = u gives w = ln(1 - u) / ln(1 - m): 1 at the box middle, a straight line,
// and about 4.51 for m = 0.3 and u = 0.8.
TEST(UnoExpoForm, TheFormBendsTheRunThroughThePointer)
{
    struct Case
    {
        const char* what;
        int kind, index;
        float m, u; // the pointer's place in the run's box
        int first, last;
    };
    const Case cases[] = {
        {"a selected run, the box middle", UNO_HitKind::Segment, 1, 0.5f, 0.5f, 1, 4},
        {"a selected run, bent", UNO_HitKind::Segment, 1, 0.3f, 0.8f, 1, 4},
        {"an unselected point: its neighbours", UNO_HitKind::Point, 3, 0.5f, 0.5f, 2, 4},
    };
    for (const Case& c : cases)
    {
        auto curve = curveOf({{0, 0}, {0.2f, 0.1f}, {0.4f, 0.7f}, {0.6f, 0.2f}, {0.8f, 0.8f}, {1, 1}});
        if (c.kind == UNO_HitKind::Segment)
            for (int i : {1, 2, 3, 4})
                curve->setPointSelected(i, true);
        const UnoSpline::Point a = curve->points[c.first], b = curve->points[c.last];
        UnoToolDriver driver;
        driver.curve = curve.get();
        UNO_ExpoFormTool tool;
        const float px = a.x + c.m * (b.x - a.x), py = a.y + c.u * (b.y - a.y);
        driver.press(tool, c.kind, driver.pxOf(px), driver.pyOf(py), false, false, c.index);
        // The pointer moves one pixel off and back: the form has to follow from where it ends, not
        // from its path.
        driver.drag(driver.pxOf(px), driver.pyOf(py) + 1.0f);
        driver.drag(driver.pxOf(px), driver.pyOf(py));
        driver.release(driver.pxOf(px), driver.pyOf(py));
        const double w = std::log(1.0 - c.u) / std::log(1.0 - c.m);
        for (int k = 1; k < 20; ++k)
        {
            const float x = a.x + (b.x - a.x) * static_cast<float>(k) / 20.0f;
            const double fx = 1.0 - std::pow(1.0 - (x - a.x) / (b.x - a.x), w);
            EXPECT_NEAR(curve->valueAt(x, true), a.y + fx * (b.y - a.y), 2e-3) << c.what << " at " << x;
        }
        EXPECT_FLOAT_EQ(curve->points[c.first].x, a.x) << c.what;
        EXPECT_FLOAT_EQ(curve->points[c.last].y, b.y) << c.what;
    }
}

// Seen from its start, the falling run has the pointer at 0.8 of the way down, so w = ln 0.2 / ln
// 0.7. The height left is (1 - x)^w, which is 0.2 at x = 0.3.
TEST(UnoExpoForm, FallingFlatAndUprightRuns)
{
    // A falling run bends the way the pointer shows it in the box as drawn.
    auto falling = curveOf({{0, 1}, {0.5f, 0.7f}, {1, 0}});
    for (int i : {0, 1, 2})
        falling->setPointSelected(i, true);
    UnoToolDriver driver;
    driver.curve = falling.get();
    UNO_ExpoFormTool tool;
    driver.press(tool, UNO_HitKind::Segment, driver.pxOf(0.3f), driver.pyOf(0.2f), false, false, 0);
    driver.release(driver.pxOf(0.3f), driver.pyOf(0.2f));
    const double w = std::log(0.2) / std::log(0.7);
    for (float x : {0.1f, 0.3f, 0.5f, 0.8f})
        EXPECT_NEAR(falling->valueAt(x, true), std::pow(1.0 - x, w), 5e-3) << x;

    // Ends at one height give a box without height: the press ends with nothing selected.
    auto flat = curveOf({{0, 0}, {0.2f, 0.5f}, {0.4f, 0.9f}, {0.6f, 0.5f}, {1, 0}});
    for (int i : {1, 2, 3})
        flat->setPointSelected(i, true);
    driver.curve = flat.get();
    UNO_ExpoFormTool flattener;
    // Points 1 and 3 both lie at 0.5, so the pointer's height as a fraction of the box would
    // divide by zero. The press is refused and the middle point stays.
    EXPECT_FALSE(
        driver.press(flattener, UNO_HitKind::Segment, driver.pxOf(0.3f), driver.pyOf(0.2f), false, false, 1));
    EXPECT_FLOAT_EQ(flat->points[2].y, 0.9f);
    EXPECT_TRUE(selectedOf(*flat).empty());
}
