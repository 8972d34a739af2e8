/*
 * Checks curves from three sides: point arrays built by hand, the arithmetic on single Bezier
 * segments, and curves created by scripts run through the wave loader. The array tests insert
 * points and then look them up by value, flag or text. The script tests run a text and inspect the
 * loader's list of curves, which keeps creation order and so is indexed by position, not by curve
 * ID. The last test joins both sides by fitting a curve, writing it as text and reading that text
 * into a second loader.
 */
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
using UnoSpline::Array;
using UnoSpline::Point;

// Only the position is set. The handles keep their defaults, a third and two thirds of the way
// along, which make the segment between two such points a straight line.
Point at(float x, float y)
{
    Point p;
    p.x = x;
    p.y = y;
    return p;
}

TEST(UnoSplineArray, ConstructionAndStraightSegments)
{
    const auto a = std::make_unique<Array>();
    EXPECT_EQ(a->tag, 0x553A3A41u);
    EXPECT_EQ(a->byteSize, 9328u);
    EXPECT_EQ(a->morphType, 4);
    EXPECT_EQ(a->rangeLast, -1);
    // The last storage slot is checked although the array holds no points yet: the default handles
    // are filled in for every slot, not just for those in use.
    EXPECT_FLOAT_EQ(a->points[255].inX, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(a->points[255].outY, 1.0f / 3.0f);
    EXPECT_EQ(a->valueAt(0.5f, false), 1.0f); // nothing covers x
    EXPECT_EQ(a->valueAt(0.5f, true), 0.0f);

    // The points go in from right to left on purpose. insertPoint sorts by x, so segment 0 still
    // runs from (0, 0) to (1, 1).
    a->insertPoint(at(1, 1), -1);
    a->insertPoint(at(0, 0), -1);
    EXPECT_NEAR(a->valueAt(0.25f, false), 0.25f, 1e-6);
    const BezierSegment s = a->segment(0);
    EXPECT_FLOAT_EQ(s.p1.x, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(s.p2.y, 2.0f / 3.0f);
}

TEST(UnoSplineArray, VerticalStepsGiveTheLowerOrHigherValue)
{
    const auto a = std::make_unique<Array>();
    // Two points share x 0.5 and form a vertical step. The second argument of valueAt picks which
    // side of the step is returned.
    for (const Point& p : {at(0, 0.2f), at(0.5f, 0.2f), at(0.5f, 0.8f), at(1, 0.8f)})
        a->insertPoint(p, -1);
    EXPECT_FLOAT_EQ(a->valueAt(0.5f, false), 0.2f);
    EXPECT_FLOAT_EQ(a->valueAt(0.5f, true), 0.8f);
    // Equal x keeps insertion order, and the first and last flags follow the ends.
    EXPECT_EQ(a->points[1].y, 0.2f);
    EXPECT_EQ(a->points[2].y, 0.8f);
    EXPECT_TRUE(a->points[0].flags & UnoSpline::Flag::NoInHandle);
    EXPECT_TRUE(a->points[3].flags & UnoSpline::Flag::NoOutHandle);
    // Point 2 was the last one until (1, 0.8) arrived, so that insertion had to take the end flag
    // away from it again.
    EXPECT_FALSE(a->points[2].flags & UnoSpline::Flag::NoOutHandle);
}

TEST(UnoSplineArray, The256thPointIsRefused)
{
    const auto a = std::make_unique<Array>();
    // Each x is smaller than the one before, so every insertion goes to the front and shifts all
    // earlier points. That covers the most moves the array can be asked for.
    for (int i = 0; i < 255; ++i)
        ASSERT_GE(a->insertPoint(at(static_cast<float>(254 - i), 0), -1), 0);
    EXPECT_EQ(a->insertPoint(at(300, 0), -1), -1);
    EXPECT_EQ(a->pointCount, 255);
    // Ids follow position, not time of insertion: the point at x 0 came last and has id 0.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(a->points[i].id, i);
}

TEST(UnoSplineArray, SelectedSegmentsAndText)
{
    const auto a = std::make_unique<Array>();
    a->insertPoint(at(0, 0), -1);
    a->insertPoint(at(1, 1), -1);
    // Coordinates are written as the hexadecimal bit pattern of a float, so 1 prints as 3F800000
    // and no digits are lost. The first point has no IV and the last no OV, in line with the end
    // flags.
    EXPECT_EQ(a->toText(false, 1), "// ostra Bezier Curve\n// Version 1.0\n"
                                    "Curve ID = 1 MorphType = 'Peaks And Valleys'\n"
                                    "PX XY = '0/0' OV = '3EAAAAAB/3EAAAAAB' \n"
                                    "PX XY = '3F800000/3F800000' IV = '3F2AAAAB/3F2AAAAB' \n");
    a->insertPoint(at(-0.5f, 0), -1);
    // Negative values print as a signed integer. The bits of -0.5 are BF000000, which read as a
    // signed number is minus 41000000.
    EXPECT_NE(a->toText(false, 1).find("PX XY = '-41000000/0'"), std::string::npos);
    // A segment counts as selected when both its end points are, and the mark sits on its left
    // point. Points 0 and 1 give one segment. The mark set beforehand on point 2, the last point,
    // starts no segment and is not counted.
    a->points[0].flags |= UnoSpline::Flag::Selected;
    a->points[1].flags |= UnoSpline::Flag::Selected;
    a->points[2].flags |= UnoSpline::Flag::SegmentSelected;
    EXPECT_EQ(a->markSelectedSegments(), 1);
    EXPECT_TRUE(a->points[0].flags & UnoSpline::Flag::SegmentSelected);
    EXPECT_FALSE(a->points[1].flags & UnoSpline::Flag::SegmentSelected);
}

TEST(BezierSegmentHelpers, SplitAndNormalize)
{
    const BezierSegment s{{0, 0}, {0.1f, 0.9f}, {0.6f, 1.2f}, {1, 0.5f}};
    BezierSegment l, r;
    splitSegment(s, 0.3f, l, r);
    EXPECT_EQ(l.p3.x, r.p0.x);
    EXPECT_EQ(l.p3.y, r.p0.y);
    EXPECT_NEAR(l.p3.x, s.pointAt(0.3).x, 1e-6);
    // The right part covers t from 0.3 to 1, so its middle is 0.3 + 0.5 * 0.7 = 0.65 on the
    // original.
    EXPECT_NEAR(r.pointAt(0.5).y, s.pointAt(0.65).y, 1e-6);

    BezierSegment n = s;
    // Normalizing maps the end points to (0, 0) and (1, 1). The first control point's y becomes
    // 0.9 / 0.5 = 1.8, and the second argument asks for clamping.
    normalizeSegment(n, true);
    EXPECT_FLOAT_EQ(n.p1.y, 1.0f); // 1.8 clamped
    EXPECT_FLOAT_EQ(n.p2.x, 0.6f);
    // A vertical segment has no width to divide by, so its control points get x 0.5 instead, while
    // y is scaled as usual.
    BezierSegment vertical{{1, 0}, {1, 0.2f}, {1, 0.4f}, {1, 1}};
    normalizeSegment(vertical, false);
    EXPECT_EQ(vertical.p1.x, 0.5f);
    EXPECT_FLOAT_EQ(vertical.p2.y, 0.4f);
    EXPECT_EQ(s.solveT(0.0), 0.0);
    EXPECT_EQ(s.solveT(1.0), 1.0);
    // solveT is the inverse of the x polynomial: it finds the t at which the segment reaches a
    // given x.
    EXPECT_NEAR(s.pointAt(s.solveT(0.37)).x, 0.37, 1e-6);
}

// Curve texts are scripts: the curve commands build the loader's curves.
TEST(WaveScriptCurves, PointsComeInXOrder)
{
    auto l = std::make_unique<AM_WavLoader>();
    ASSERT_EQ(l->runScript(1, 2048,
                           "PX XY='3F800000/3F000000'\n" // before any curve: nothing
                           "Curve ID=1 MorphType='Point By Point' MorphPosition=0.25\n"
                           "PX XY='3F800000/3F000000'\nPX XY='zz'\nPX XY='3F000000/3F800000' OV='0/0'\n"
                           "Curve ID=2\nCurve ID=1 MorphType='Point By Point' MorphPosition=0.25\nPX XY='3E800000/0' LoopStart=yes\n"
                           "Curve ID=150 MorphPosition=0.5\n",
                           0),
              0);
    // The repeated ID 1 line finds the existing curve and adds none, leaving curves 1, 2 and 150.
    ASSERT_EQ(l->curves.size(), 3u);
    const Array& c = *l->curves[0];
    EXPECT_EQ(c.morphType, 1);
    // Morph positions are indexed by curve ID, whereas the same curve sits at index 0 of the list.
    EXPECT_EQ(l->morphPositions[1], 0.25f);
    // The line with the unreadable XY still adds a point, at x 0, which sorting then puts first.
    ASSERT_EQ(c.pointCount, 3);
    EXPECT_EQ(c.points[0].x, 0.0f);
    EXPECT_EQ(c.points[1].x, 0.5f);
    EXPECT_EQ(c.points[1].outX, 0.0f);
    EXPECT_EQ(c.points[2].y, 0.5f);
    EXPECT_FLOAT_EQ(c.points[2].inX, 2.0f / 3.0f);
    // The PX after «Curve ID=1» still went to the last curve, ID 2.
    EXPECT_EQ(l->curves[1]->pointCount, 1);
    EXPECT_TRUE(l->curves[1]->points[0].flags & UnoSpline::Flag::LoopStart);
    EXPECT_EQ(l->curves[1]->loopStartX, 0.25f);
    EXPECT_EQ(l->curves[1]->loopEndX, 0.25f); // raised with the start
    EXPECT_EQ(l->curves[2]->curveId, 150);

    // LoopRegion stores both values as given, even with the start after the end. Only a point
    // carrying a loop mark makes the other end follow.
    ASSERT_EQ(l->runScript(1, 2048, "Curve ID=4\nLoopRegion Start='3F800000' End='0'", 0), 0);
    EXPECT_EQ(l->curves.back()->loopStartX, 1.0f);
    EXPECT_EQ(l->curves.back()->loopEndX, 0.0f);
}

// Each Curve line logs the Curve command's usage; a loop end set below the loop start takes
// the start with it, and a loop start set above the end the end.
TEST(WaveScriptCurves, CurveLinesLogTheirUsageAndLoopPointsKeepTheirOrder)
{
    auto l = std::make_unique<AM_WavLoader>();
    // The capture has to exist before the script runs, because the usage text is logged while the
    // lines are interpreted.
    AM_FrameLogCapture log;
    ASSERT_EQ(l->runScript(1, 2048,
                           "Curve ID=5\nLoopRegion Start='3F000000' End='BF800000'\n" // 0.5 .. -1
                           "PX XY='0/0' LoopStart=yes\n"
                           "Curve ID=6\nLoopRegion Start='3F800000' End='3F800000'\n" // 1 .. 1
                           "PX XY='3E800000/0' LoopEnd=yes\n",
                           0),
              0);
    EXPECT_EQ(log.countEqual("> Curve"), 2);
    EXPECT_EQ(log.count("\tint ID [optional, default="), 2);
    EXPECT_EQ(log.count("\tlist MorphType [optional]"), 2);
    ASSERT_EQ(l->curves.size(), 2u);
    EXPECT_EQ(l->curves[0]->loopStartX, 0.0f);
    EXPECT_EQ(l->curves[0]->loopEndX, 0.0f) << "the end below 0 moved up to the new start";
    EXPECT_TRUE(l->curves[1]->points[0].flags & UnoSpline::Flag::LoopEnd);
    EXPECT_EQ(l->curves[1]->loopEndX, 0.25f);
    EXPECT_EQ(l->curves[1]->loopStartX, 0.25f) << "the start above the new end moved down to it";
    EXPECT_EQ(log.count("setting loop end to 0.25"), 1);
}

TEST(WaveScriptCurves, FitCurveFollowsASine)
{
    auto l = std::make_unique<AM_WavLoader>();
    // FitCurve turns the waveform into curve 3. The Curve line after it reopens that same curve to
    // set its morph type, so the list still has one entry.
    ASSERT_EQ(l->runScript(1, 2048, "Wave Value=sin(2*pi*phase)\nFitCurve ID=3\nCurve ID=3 MorphType=Crossfade", 0), 0);
    ASSERT_EQ(l->curves.size(), 1u);
    const Array& c = *l->curves[0];
    EXPECT_EQ(c.curveId, 3);
    EXPECT_EQ(c.morphType, 0);
    EXPECT_GE(c.pointCount, 4);
    EXPECT_LE(c.pointCount, 15);
    // Curve x runs from 0 to 1 over samples 0 to 2039, while the sine's phase is counted over the
    // full 2048.
    for (int i = 0; i < 2040; i += 7)
        ASSERT_NEAR(c.valueAt(i / 2039.0f, false), std::sin(2 * M_PI * i / 2048), 0.02) << i;

    // Its text read back gives the same points.
    auto again = std::make_unique<AM_WavLoader>();
    const std::string text = c.toText(false, 3);
    ASSERT_EQ(again->runScript(1, 2048, text.c_str(), 0), 0) << again->infoText;
    ASSERT_EQ(again->curves.size(), 1u);
    ASSERT_EQ(again->curves[0]->pointCount, c.pointCount);
    for (int i = 0; i < c.pointCount; ++i)
    {
        // Exact equality is possible because the text carries bit patterns rather than decimals.
        EXPECT_EQ(again->curves[0]->points[i].y, c.points[i].y);
        EXPECT_EQ(again->curves[0]->points[i].outY, c.points[i].outY);
    }
}
} // namespace
