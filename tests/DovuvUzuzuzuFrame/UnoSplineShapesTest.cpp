// Whole-curve operations: stretching, pasting, the envelope of two curves, fitting,
// mirroring, smooth handles and simplifying.
#include "CurveFixtures.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace curve_shapes_test
{
using UnoSpline::Array;
using UnoSpline::Point;
namespace Flag = UnoSpline::Flag;

using curve_fixtures::curveOf;
using curve_fixtures::XY;

// Only the live points, indices 0 to pointCount - 1, are marked, and the OR keeps whatever flags
// they already carry.
void selectAll(Array& a)
{
    for (int i = 0; i < a.pointCount; ++i)
        a.points[i].flags |= Flag::Selected;
}

TEST(CurveShapes, StretchAndRescaleASpan)
{
    auto a = curveOf({{0, 0}, {0.2f, 1}, {0.4f, 0}, {1, 1}});
    // Rescaling names target positions for both ends of the span: points 1 and 2 move from 0.2 and
    // 0.4 to 0.3 and 0.7.
    a->rescaleX(1, 0.3f, 2, 0.7f);
    EXPECT_FLOAT_EQ(a->points[1].x, 0.3f);
    EXPECT_FLOAT_EQ(a->points[2].x, 0.7f);
    // The last argument of stretchX is an amount to add to the span, unlike the target position
    // that rescaleX takes. The factor is (0.7 + 0.7) / 0.7 = 2, so point 1 goes from 0.3 to 0.6.
    a->stretchX(0, 0.0f, 2, 0.7f); // span 0.7 grows by 0.7 about x 0
    EXPECT_FLOAT_EQ(a->points[1].x, 0.6f);
    EXPECT_FLOAT_EQ(a->points[2].x, 1.4f);
    // Both points share x 0.5, so the span has no width to divide by. Both calls must leave the
    // positions exactly as they were.
    auto flat = curveOf({{0.5f, 0}, {0.5f, 1}});
    flat->rescaleX(0, 0.0f, 1, 1.0f);
    flat->stretchX(0, 0.1f, 1, 0.5f);
    EXPECT_EQ(flat->points[0].x, 0.5f);
    EXPECT_EQ(flat->points[1].x, 0.5f);
}

// With nothing selected the whole record is replaced, but the new points are squeezed into the x
// range the old ones covered. The source point at 0.5 lands at 0.2 + 0.5 * 0.6 = 0.5, and the
// source ends land on 0.2 and 0.8.
TEST(CurveShapes, APasteWithoutSelectionReplacesTheRecordInTheOldSpan)
{
    auto a = curveOf({{0.2f, 0}, {0.8f, 1}});
    auto source = curveOf({{0, 0.5f}, {0.5f, 1}, {1, 0.5f}});
    source->morphType = 1;
    source->curveId = 9;
    a->pasteCurve(*source);
    EXPECT_EQ(a->morphType, 1) << "the header comes along";
    ASSERT_EQ(a->pointCount, 3);
    EXPECT_FLOAT_EQ(a->points[0].x, 0.2f);
    EXPECT_FLOAT_EQ(a->points[1].x, 0.5f);
    EXPECT_FLOAT_EQ(a->points[2].x, 0.8f);

    // Into a selected run: the source fitted to the run's span, the rest kept.
    auto b = curveOf({{0, 0}, {0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {1, 0}});
    b->points[1].flags |= Flag::Selected;
    b->points[2].flags |= Flag::Selected;
    b->pasteCurve(*source);
    // The selected run covers 0.25 to 0.5, so its middle, 0.375, corresponds to source x 0.5,
    // where the source reaches 1.
    EXPECT_FLOAT_EQ(b->valueAt(0.375f, true), 1.0f);
    EXPECT_EQ(b->points[0].x, 0.0f);
    EXPECT_EQ(b->points[b->pointCount - 1].x, 1.0f);
    // 0.9 lies between the unselected points at 0.75 and 1, both at y 0, which the paste must not
    // disturb.
    EXPECT_FLOAT_EQ(b->valueAt(0.9f, false), 0.0f);
}

TEST(CurveShapes, CombiningKeepsTheLowerOrUpperCurveBetweenCrossings)
{
    for (const bool upper : {false, true})
    {
        // The two lines cross at x 0.5, y 0.5. The array on which combineWith is called receives
        // the result, so it is rebuilt for each direction while the other operand stays const.
        auto rising = curveOf({{0, 0}, {1, 1}});
        const auto falling = curveOf({{0, 1}, {1, 0}});
        rising->combineWith(*falling, upper);
        for (float x : {0.1f, 0.3f, 0.7f, 0.9f})
        {
            // At x 0.3 the upper envelope is 0.7 and the lower one 0.3. The samples keep away from
            // the crossing itself.
            const float expected = upper ? std::max(x, 1.0f - x) : std::min(x, 1.0f - x);
            EXPECT_NEAR(rising->valueAt(x, false), expected, 1e-4f) << (upper ? "upper " : "lower ") << x;
        }
    }
    // These curves never meet, since one ends at 0.2 and the other starts at 0.5. Even though the
    // upper curve is asked for and the argument lies above throughout, the receiver keeps its own
    // points: the work is done at crossings only.
    auto apart = curveOf({{0, 0}, {1, 0.2f}});
    const auto above = curveOf({{0, 0.5f}, {1, 0.9f}});
    const auto before = std::make_unique<Array>(*apart);
    apart->combineWith(*above, true);
    EXPECT_FALSE(apart->differsFrom(*before)) << "no crossing, no change";
}

TEST(CurveShapes, BoundsFitAndMirror)
{
    auto a = curveOf({{0.2f, 0.1f}, {0.5f, 0.9f}, {0.6f, 0.3f}});
    const Array::Rect b = a->pointBounds();
    EXPECT_FLOAT_EQ(b.x, 0.2f);
    EXPECT_FLOAT_EQ(b.width, 0.4f);
    EXPECT_FLOAT_EQ(b.height, 0.8f);
    // Fitting maps the bounds onto the target rectangle. Point 1 becomes (0.5 - 0.2) / 0.4 = 0.75
    // in x and (0.9 - 0.1) / 0.8 = 1 in y.
    a->fitPointsInto({0, 0, 1, 1});
    EXPECT_FLOAT_EQ(a->points[1].x, 0.75f);
    EXPECT_FLOAT_EQ(a->points[1].y, 1.0f);

    auto m = curveOf({{0, 0}, {0.2f, 1}, {0.7f, 0.4f}, {1, 0.6f}});
    // One handle on each side and one morph vector are given values of their own, so that a mirror
    // which reverses the points but forgets to swap in and out handles shows up.
    m->points[0].outX = 0.1f;
    m->points[2].inY = 0.8f;
    m->points[2].flags |= Flag::HasMorphVector;
    m->points[2].morphX = 0.3f;
    const auto original = std::make_unique<Array>(*m);
    m->mirrorX();
    // Mirroring turns x into 1 - x and reverses the order to keep x ascending. The old point 2 at
    // 0.7 is therefore now point 1 at 0.3, with its y of 0.4 unchanged.
    EXPECT_FLOAT_EQ(m->points[1].x, 0.3f);
    EXPECT_FLOAT_EQ(m->points[1].y, 0.4f);
    EXPECT_TRUE(m->points[1].flags & Flag::HasMorphVector) << "the morph vector moves with the point";
    EXPECT_FALSE(m->points[2].flags & Flag::HasMorphVector);
    EXPECT_FLOAT_EQ(m->points[3].inX, 1.0f - 0.1f) << "the first out-handle, mirrored to the end";
    // A second mirror must undo the first. Positions and handles get a small tolerance because 1 -
    // (1 - x) can round, while the flags have to match exactly.
    m->mirrorX();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(m->points[i].x, original->points[i].x, 1e-6f) << i;
        EXPECT_NEAR(m->points[i].inX, original->points[i].inX, 1e-6f) << i;
        EXPECT_NEAR(m->points[i].inY, original->points[i].inY, 1e-6f) << i;
        EXPECT_NEAR(m->points[i].outX, original->points[i].outX, 1e-6f) << i;
        EXPECT_EQ(m->points[i].flags, original->points[i].flags) << i;
    }
}

TEST(CurveShapes, SmoothHandlesLevelAtTurnsAndAlongTheChordElsewhere)
{
    auto a = curveOf({{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {1, 0}});
    // Both neighbours lie below point 2, so its handles go level. Handles are fractions of their
    // segment, which is why level reads as outY 0 at the segment's start but inY 1 at its end.
    a->smoothHandles(2, 0.5f); // a peak
    EXPECT_FLOAT_EQ(a->points[2].outX, 0.5f);
    EXPECT_FLOAT_EQ(a->points[2].outY, 0.0f);
    EXPECT_FLOAT_EQ(a->points[2].inY, 1.0f);
    a->smoothHandles(1, 0.5f); // on the slope: parallel to the chord from 0 to 2
    // Building the segments turns the handle fractions into curve coordinates. Only there can the
    // handle slopes be compared with the chord, whose slope is 1 / 0.5 = 2.
    const BezierSegment in(a->points[0], a->points[1]), out(a->points[1], a->points[2]);
    const float chord = (1.0f - 0.0f) / (0.5f - 0.0f);
    EXPECT_NEAR((out.p1.y - 0.5f) / (out.p1.x - 0.25f), chord, 1e-4f);
    EXPECT_NEAR((0.5f - in.p2.y) / (0.25f - in.p2.x), chord, 1e-4f);
    // The length argument is measured in segment fractions, not in curve units. Here both
    // fractions come to about 0.354, and their hypotenuse is 0.5.
    EXPECT_NEAR(std::hypot(a->points[1].outX, a->points[1].outY), 0.5f, 1e-5f);

    auto envelope = curveOf({{0, 0}, {0.5f, 1}, {1, 0}}, UnoSpline::CurveFlag::Envelope);
    envelope->smoothHandles(0, 0.4f);
    envelope->smoothHandles(2, 0.4f);
    EXPECT_EQ(envelope->points[0].outX, 0.0f) << "the start rises vertically";
    EXPECT_EQ(envelope->points[0].outY, 0.4f);
    // The envelope's last handle lies level at 1 - 0.4 = 0.6 of the segment, so the curve runs out
    // flat into its end value.
    EXPECT_FLOAT_EQ(envelope->points[2].inX, 0.6f);
    EXPECT_EQ(envelope->points[2].inY, 1.0f);

    // Beside a selected neighbour only the handle facing it turns, opposite the other.
    auto b = curveOf({{0, 0}, {0.25f, 0.3f}, {0.5f, 0.6f}, {1, 1}});
    // In curve coordinates this handle ends at (0.3, 0.48), a slope of 0.18 / 0.05 = 3.6 from the
    // point. The in-handle of point 1 has to take up that slope, while the out-handle, which faces
    // the unselected point 2, stays as set.
    b->points[1].outX = 0.2f;
    b->points[1].outY = 0.6f;
    const float outX = b->points[1].outX, outY = b->points[1].outY;
    b->points[0].flags |= Flag::Selected;
    b->points[1].flags |= Flag::Selected;
    b->smoothSelectedHandles(0.5f);
    EXPECT_EQ(b->points[1].outX, outX);
    EXPECT_EQ(b->points[1].outY, outY);
    const BezierSegment left(b->points[0], b->points[1]), right(b->points[1], b->points[2]);
    const float outSlope = (right.p1.y - 0.3f) / (right.p1.x - 0.25f);
    EXPECT_NEAR((0.3f - left.p2.y) / (0.25f - left.p2.x), outSlope, 1e-4f);
}

TEST(CurveShapes, SimplifyRemovesWhatOneSegmentReplaces)
{
    auto line = curveOf({{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}});
    selectAll(*line);
    // The result is the number of points removed: the three inner ones go and the two ends remain.
    EXPECT_EQ(line->simplify(0.01f, false), 3);
    ASSERT_EQ(line->pointCount, 2);
    EXPECT_NEAR(line->valueAt(0.5f, false), 0.5f, 0.01f);

    // isolatedOnly leaves points between selected neighbours; a peak outside the
    // neighbours' band stays; fewer than three points stop at once.
    auto runs = curveOf({{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}});
    selectAll(*runs);
    EXPECT_EQ(runs->simplify(0.01f, true), 0);
    auto peak = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    // Point 1 has no selected neighbour, so isolatedOnly does not exclude it. It stays because its
    // y of 1 lies outside the 0 to 0 range of its neighbours.
    peak->points[1].flags |= Flag::Selected;
    EXPECT_EQ(peak->simplify(0.01f, true), 0);
    auto two = curveOf({{0, 0}, {1, 1}});
    selectAll(*two);
    EXPECT_EQ(two->simplify(0.5f, false), 0);

    std::vector<BezierSegment::Point> polyline;
    Point a, b;
    b.x = b.y = 1.0f;
    UnoSpline::sampleBezierSegment(a, b, polyline);
    EXPECT_EQ(polyline.size(), 511u);
    // Samples are appended to what the vector already holds. The second call adds 510 points, one
    // fewer than the 511 put into the empty vector.
    UnoSpline::sampleBezierSegment(a, b, polyline);
    EXPECT_EQ(polyline.size(), 1021u);
}
} // namespace curve_shapes_test
