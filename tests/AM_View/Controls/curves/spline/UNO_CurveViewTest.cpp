// The curve view's mapping to the screen and its hit test: points, handles of selected
// points, segments, morph-vector targets and the loop-region bar.
#include "AM_View/Controls/curves/spline/UNO_CurveView.h"
#include "DovuvUzuzuzuFrame/CurveFixtures.h"

#include <gtest/gtest.h>

namespace
{
using curve_fixtures::curveOf;
using P = BezierSegment::Point;
namespace Flag = UnoSpline::Flag;

// A 400 × 200 area at (100, 50): curve x 0 .. 1 maps to 100 .. 500, y 1 .. 0 to 50 .. 250.
// The loop bar lies 14 .. 4 pixels above the area.
UNO_CurveView viewOf(const UnoSpline::Array& curve)
{
    UNO_CurveView v;
    v.left = 100.0f;
    v.top = 50.0f;
    v.width = 400.0f;
    v.height = 200.0f;
    v.curve = &curve;
    v.regionOffset = 4.0f;
    v.regionSize = 10.0f;
    v.regionHandleSpread = 6.0f;
    v.regionHandleWidth = 8.0f;
    return v;
}

TEST(UnoCurveView, MapsTheVisiblePartOfTheCurveOntoTheArea)
{
    auto c = curveOf({{0.0f, 0.0f}, {2.0f, 1.0f}});
    UNO_CurveView v = viewOf(*c);
    EXPECT_FLOAT_EQ(v.screenX(1.0f), 300.0f); // x is normalised by the width 2
    EXPECT_FLOAT_EQ(v.screenY(0.25f), 200.0f);
    v.viewStart = 0.5f;
    EXPECT_FLOAT_EQ(v.screenX(1.5f), 300.0f);
    EXPECT_FLOAT_EQ(v.screenX(1.5f, 3.0f), 100.0f); // a width passed in wins
    const BezierSegment s = v.screenSegment(0, 1);
    EXPECT_FLOAT_EQ(s.p0.x, -300.0f);
    EXPECT_FLOAT_EQ(s.p3.x, 500.0f);
    EXPECT_FLOAT_EQ(s.p3.y, 50.0f);
    EXPECT_NEAR(s.p1.y, 250.0f - 200.0f / 3.0f, 1e-3f);
}

TEST(UnoCurveView, APointIsHitWithinNinePixelsNotTen)
{
    auto c = curveOf({{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}}); // point 1 at (300, 150)
    const UNO_CurveView v = viewOf(*c);
    struct Case
    {
        P press;
        int index;
    };
    const Case cases[] = {{{309.0f, 150.0f}, 1}, {{310.0f, 150.0f}, -1}, {{300.0f, 140.5f}, 1},
                          {{306.0f, 156.0f}, 1}, {{307.1f, 157.1f}, -1}, {{95.0f, 250.0f}, 0}};
    for (const Case& k : cases)
    {
        const UNO_HitInfo hit = v.hitTest(k.press);
        EXPECT_EQ(hit.pointIndex, k.index) << k.press.x << "," << k.press.y;
        EXPECT_EQ(hit.pointHit, k.index >= 0);
        EXPECT_TRUE(hit.backgroundHit);
    }
    const UNO_HitInfo hit = v.hitTest({305.0f, 152.0f});
    EXPECT_FLOAT_EQ(hit.hitX, 300.0f);
    EXPECT_FLOAT_EQ(hit.hitY, 150.0f);
    // Outside the area a point is still found, a segment never.
    const UNO_HitInfo outside = v.hitTest({95.0f, 252.0f});
    EXPECT_EQ(outside.pointIndex, 0);
    EXPECT_FALSE(outside.segmentHit);
}

TEST(UnoCurveView, OnlySelectedPointsShowHandlesAndTheInHandleWinsATie)
{
    auto c = curveOf({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    const UNO_CurveView v = viewOf(*c);
    // Point 1's in-handle lies at (233.3, 116.7), its out-handle at (366.7, 116.7).
    int kind = -5;
    EXPECT_EQ(v.nearestHandle({235.0f, 115.0f}, &kind, nullptr), -1);
    EXPECT_EQ(kind, 0);
    c->points[1].flags |= Flag::Selected;
    P at;
    EXPECT_EQ(v.nearestHandle({235.0f, 115.0f}, &kind, &at), 1);
    EXPECT_EQ(kind, UNO_CurveView::kInHandle);
    EXPECT_NEAR(at.x, 100.0f + 400.0f / 3.0f, 1e-3f);
    EXPECT_EQ(v.nearestHandle({365.0f, 115.0f}, &kind, nullptr), 1);
    EXPECT_EQ(kind, UNO_CurveView::kOutHandle);
    // Both handles on the point itself: equally near, the in-handle wins.
    c->points[1].inX = c->points[1].inY = 1.0f;
    c->points[1].outX = c->points[1].outY = 0.0f;
    const UNO_HitInfo hit = v.hitTest({305.0f, 50.0f});
    EXPECT_TRUE(hit.handleHit);
    EXPECT_EQ(hit.handlePointIndex, 1);
    EXPECT_EQ(hit.handleKind, UNO_CurveView::kInHandle);
    EXPECT_TRUE(hit.pointHit);
}

TEST(UnoCurveView, SegmentsAreFoundThroughTheirGrownBoxes)
{
    auto flat = curveOf({{0.0f, 0.5f}, {1.0f, 0.5f}}); // screen y 150
    struct Case
    {
        const UnoSpline::Array* curve;
        P press;
        bool hit;
    };
    // The first segment runs from (100, 250) up to (104, 50).
    auto steep = curveOf({{0.0f, 0.0f}, {0.01f, 1.0f}, {1.0f, 1.0f}});
    const Case cases[] = {
        {flat.get(), {300.0f, 154.0f}, true}, // within the 5 pixels grown up and down
        {flat.get(), {300.0f, 146.0f}, true},   {flat.get(), {300.0f, 156.0f}, false}, // beyond them
        {flat.get(), {99.0f, 150.0f}, false},                                          // outside the area
        {steep.get(), {106.0f, 150.0f}, true}, // right of the box, within its 3 grown pixels
        {steep.get(), {108.0f, 150.0f}, false},
    };
    for (const Case& k : cases)
    {
        const UNO_CurveView v = viewOf(*k.curve);
        int a = -1, b = -1;
        float t = -1.0f;
        EXPECT_EQ(v.nearestSegment(k.press, &a, &b, &t), k.hit) << k.press.x << "," << k.press.y;
        if (!k.hit) continue;
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 1);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
    }
    // The hit carries the ids of the points in x order and the parameter of the hit.
    const UNO_HitInfo hit = viewOf(*flat).hitTest({300.0f, 152.0f});
    EXPECT_TRUE(hit.segmentHit);
    EXPECT_NEAR(hit.segmentT, 0.5f, 0.01f);
}

TEST(UnoCurveView, TheLoopBarHasTwoHandlesAndABody)
{
    auto env =
        curveOf({{0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, 0.5f}, {1.0f, 0.0f}}, UnoSpline::CurveFlag::Envelope);
    env->loopStartX = 0.25f; // screen 200, its handle at 194
    env->loopEndX = 0.75f;   // screen 400, its handle at 406
    const UNO_CurveView v = viewOf(*env);
    struct Case
    {
        P press;
        int part;
    };
    const Case cases[] = {
        {{194.0f, 40.0f}, UNO_CurveView::kRegionStart}, {{200.0f, 40.0f}, UNO_CurveView::kRegionStart},
        {{406.0f, 40.0f}, UNO_CurveView::kRegionEnd},   {{396.0f, 40.0f}, UNO_CurveView::kRegionEnd},
        {{300.0f, 40.0f}, UNO_CurveView::kRegionBody},  {{150.0f, 40.0f}, 0},
        {{300.0f, 60.0f}, 0} /* in the area */,         {{300.0f, 35.0f}, 0} /* above the bar */,
    };
    for (const Case& k : cases)
    {
        const UNO_HitInfo hit = v.hitTest(k.press);
        EXPECT_EQ(hit.regionPart, k.part) << k.press.x << "," << k.press.y;
        EXPECT_EQ(hit.regionHit, k.part != 0);
    }
    // Start and end close together: the nearer handle wins.
    env->loopEndX = 0.27f; // screen 208, its handle at 214
    EXPECT_EQ(v.hitRegion({203.0f, 40.0f}), UNO_CurveView::kRegionStart);
    EXPECT_EQ(v.hitRegion({205.0f, 40.0f}), UNO_CurveView::kRegionEnd);
    env->curveFlags = 0;
    for (const Case& k : cases)
        EXPECT_EQ(v.hitRegion(k.press), 0);
}

TEST(UnoCurveView, MorphTargetsOfPointsWithAMorphVectorAreHit)
{
    auto c = curveOf({{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}});
    c->points[1].morphX = 0.5f; // screen (300, 200)
    c->points[1].morphY = 0.25f;
    const UNO_CurveView v = viewOf(*c);
    EXPECT_FALSE(v.hitTest({303.0f, 200.0f}).morphVectorHit);
    c->points[1].flags |= Flag::HasMorphVector;
    const UNO_HitInfo hit = v.hitTest({303.0f, 200.0f});
    EXPECT_TRUE(hit.morphVectorHit);
    EXPECT_EQ(hit.morphVectorPointIndex, 1);
    EXPECT_FLOAT_EQ(hit.hitY, 200.0f);
    EXPECT_EQ(v.hitTest({311.0f, 200.0f}).morphVectorPointIndex, -1);
}
} // namespace
