// The curve record's model operations: repair, splitting and cropping, insertion, moving
// the selection, the loop region, selection commands, comparison and pasting.
#include "CurveFixtures.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "support/LogCapture.h"

namespace
{
using UnoSpline::Array;
using UnoSpline::MoveMode;
using UnoSpline::Point;
using UnoSpline::SelectionChange;
namespace Flag = UnoSpline::Flag;
namespace CurveFlag = UnoSpline::CurveFlag;

using curve_fixtures::curveOf;
using curve_fixtures::XY;

// Marks are added to whatever is selected already; nothing is cleared. A test that calls this
// twice on one curve works with the union. The indices are not checked against pointCount.
void select(Array& a, std::initializer_list<int> indices)
{
    for (int i : indices)
        a.points[i].flags |= Flag::Selected;
}

std::vector<int> selectedIndices(const Array& a)
{
    std::vector<int> out;
    for (int i = 0; i < a.pointCount; ++i)
        if (a.points[i].flags & Flag::Selected) out.push_back(i);
    return out;
}

std::vector<XY> positions(const Array& a)
{
    std::vector<XY> out;
    for (int i = 0; i < a.pointCount; ++i)
        out.push_back({a.points[i].x, a.points[i].y});
    return out;
}

void expectPositions(const Array& a, std::initializer_list<XY> expected)
{
    const std::vector<XY> got = positions(a);
    // A size mismatch ends this helper, which keeps got[i] within bounds below, but the calling
    // test goes on. Positions alone are compared, not handles, flags or ids.
    ASSERT_EQ(got.size(), expected.size());
    std::size_t i = 0;
    for (const XY& e : expected)
    {
        EXPECT_FLOAT_EQ(got[i].x, e.x) << "point " << i;
        EXPECT_FLOAT_EQ(got[i].y, e.y) << "point " << i;
        ++i;
    }
}

// What every repair leaves: sorted, ids as indices, end marks on exactly the ends, the
// last out-handle straight.
void expectUsable(const Array& a)
{
    ASSERT_GE(a.pointCount, 2);
    ASSERT_LE(a.pointCount, 255);
    for (int i = 0; i < a.pointCount; ++i)
    {
        const Point& p = a.points[i];
        EXPECT_EQ(p.id, i);
        if (i > 0)
        {
            // Equal x is allowed: a vertical jump is two points at one x, as a closed curve can
            // get at its end.
            EXPECT_LE(a.points[i - 1].x, p.x);
        }
        EXPECT_EQ((p.flags & Flag::NoInHandle) != 0, i == 0) << i;
        EXPECT_EQ((p.flags & Flag::NoOutHandle) != 0, i == a.pointCount - 1) << i;
    }
    EXPECT_FLOAT_EQ(a.points[a.pointCount - 1].outX, 1.0f / 3.0f);
}

TEST(CurveHelpers, NoteNumbersAndLineCrossings)
{
    // Note 69 is 440 Hz and an octave adds 12, so 880 Hz gives 81. Zero and negative frequencies
    // have no logarithm and share one finite value.
    EXPECT_EQ(UnoSpline::frequencyToNote(440.0f), 69.0f);
    EXPECT_EQ(UnoSpline::frequencyToNote(880.0f), 81.0f);
    EXPECT_EQ(UnoSpline::frequencyToNote(0.0f), -36.43359375f);
    EXPECT_EQ(UnoSpline::frequencyToNote(-5.0f), -36.43359375f);

    // The segment runs from (0, 0) to (1, 1); the line goes through c and d without ending there.
    // Result 1: x = 0.5 meets the segment although c and d lie above it. Result 0: the crossing,
    // at (2, 2), is past the end, or the line is parallel. Result -1: the crossing lies before the
    // start. Result 2: the line contains the segment, and the point reported is its middle.
    const struct
    {
        BezierSegment::Point c, d;
        std::int32_t result;
    } lines[] = {{{0.5f, 5}, {0.5f, 6}, 1},
                 {{2, 0}, {2, 1}, 0},
                 {{-1, 0}, {-1, 1}, -1},
                 {{2, 2}, {3, 3}, 2},
                 {{0, 1}, {1, 2}, 0}};
    for (const auto& l : lines)
    {
        BezierSegment::Point out{-9, -9};
        EXPECT_EQ(UnoSpline::intersectSegmentWithLine({0, 0}, {1, 1}, l.c, l.d, out), l.result) << l.c.x;
        if (l.result == 1 || l.result == 2)
        {
            EXPECT_FLOAT_EQ(out.x, 0.5f);
            EXPECT_FLOAT_EQ(out.y, 0.5f);
        }
    }
}

TEST(CurveHelpers, SingleSolvesBisectionWidthAndHandleForms)
{
    const BezierSegment s{{0, 0}, {0.1f, 0.9f}, {0.6f, 1.2f}, {1, 0.5f}};
    for (float x : {0.05f, 0.37f, 0.9f})
        EXPECT_NEAR(s.pointAtFloat(s.solveTFloat(x, -1.0f, 0.001f)).x, x, 0.001f);
    // With the same x along the whole segment no parameter can reach another x, so the solver
    // answers with an end: 0 for x 0.5 left of it, 1 for x 1.5 right of it.
    const BezierSegment vertical{{1, 0}, {1, 0.3f}, {1, 0.6f}, {1, 1}};
    EXPECT_EQ(vertical.solveTFloat(0.5f), 0.0f) << "x left of a vertical segment";
    EXPECT_EQ(vertical.solveTFloat(1.5f), 1.0f);
    const BezierSegment falling{{0, 1}, {0.3f, 0.8f}, {0.6f, 0.2f}, {1, 0}};
    BezierSegment::Point at;
    const float t = falling.solveForY(0.25f, at);
    EXPECT_NEAR(at.y, 0.25f, 1e-5f);
    EXPECT_NEAR(falling.pointAtFloat(t).x, at.x, 1e-6f);

    auto a = curveOf({{0.25f, 0}, {0.5f, 1}, {1.5f, 0.5f}});
    // The span counted from the first point, not the largest x: 1.5 - 0.25 = 1.25.
    EXPECT_FLOAT_EQ(a->maxX(), 1.25f);
    EXPECT_EQ(Array().maxX(), 0.0f);
    a->points[0].outY = 0.1f;
    a->points[2].inX = 0.9f;
    const Array before = *a;
    EXPECT_EQ(a->handlesToAbsolute(), 2);
    // An absolute handle is the segment's left point plus the fraction times the segment's size.
    // outY gives 0 + 0.1 * 1 = 0.1, unchanged because that segment starts at y 0 with height 1.
    // inX gives 0.5 + 0.9 * (1.5 - 0.5) = 1.4.
    EXPECT_FLOAT_EQ(a->points[0].outY, 0.1f);
    EXPECT_FLOAT_EQ(a->points[2].inX, 0.5f + 0.9f);
    a->handlesToRelative();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(a->points[i].inX, before.points[i].inX, 1e-6f) << i;
        EXPECT_NEAR(a->points[i].outY, before.points[i].outY, 1e-6f) << i;
    }
}

TEST(CurveRepair, EmptyBadClosedAndEnvelopeCurvesComeOutUsable)
{
    {
        Array a;
        TestLogCapture log;
        EXPECT_EQ(a.cleanUp(), 2);
        expectPositions(a, {{0, 1}, {1, 0}});
        expectUsable(a);
        EXPECT_EQ(log.countEqual("less than 2 points..."), 1);
    }
    {
        auto a = curveOf({{0, 0}, {0.3f, std::numeric_limits<float>::quiet_NaN()}, {0.6f, 0.5f}, {1, 1}});
        a->points[2].morphX = std::numeric_limits<float>::infinity(); // the morph vector is not read
        TestLogCapture log;
        a->cleanUp();
        expectPositions(*a, {{0, 0}, {0.6f, 0.5f}, {1, 1}});
        EXPECT_EQ(log.countEqual("removing a bad point 1"), 1);
        expectUsable(*a);
    }
    {
        // A doubled start loses its first point; coincident points merge, keeping the
        // first's in-handle and the second's out-handle.
        auto a = curveOf({{0, 0.1f}, {0, 0.9f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}});
        a->points[2].inX = 0.2f;
        a->points[3].outX = 0.7f;
        a->cleanUp();
        expectPositions(*a, {{0, 0.9f}, {0.5f, 0.5f}, {1, 0}});
        EXPECT_FLOAT_EQ(a->points[1].inX, 0.2f);
        EXPECT_FLOAT_EQ(a->points[1].outX, 0.7f);
        expectUsable(*a);
    }
    {
        auto a = curveOf({{0, 0.5f}, {0.4f, 0.8f}, {1, 0.2f}}, CurveFlag::ClosedAtEnd);
        // The last y of 0.2 differs from the first y of 0.5, so a point at x 1 with y 0.5 is
        // added, and the curve ends in a vertical jump to the value it starts with.
        a->cleanUp();
        expectPositions(*a, {{0, 0.5f}, {0.4f, 0.8f}, {1, 0.2f}, {1, 0.5f}});
        expectUsable(*a);
    }
    {
        auto a = curveOf({{0, 0.5f}, {0.4f, 0.8f}, {1, 0.2f}}, CurveFlag::ClosedAtStart);
        a->cleanUp();
        expectPositions(*a, {{0, 0.2f}, {0, 0.5f}, {0.4f, 0.8f}, {1, 0.2f}});
        expectUsable(*a);
    }
    {
        auto a = curveOf({{0, 0}, {0.2f, 1}, {0.8f, 0.3f}}, CurveFlag::Envelope);
        // The envelope ends at x 0.8, so the repair adds (1, 0). The old last point carries both
        // marks to show that they are not passed on, and the loop bounds start outside 0 .. 1 to
        // be pulled to its ends.
        a->points[2].flags |= Flag::LoopEnd | Flag::Selected;
        a->loopStartX = -1.0f;
        a->loopEndX = 1.2f;
        a->cleanUp();
        expectPositions(*a, {{0, 0}, {0.2f, 1}, {0.8f, 0.3f}, {1, 0}});
        EXPECT_FALSE(a->points[3].flags & (Flag::LoopEnd | Flag::Selected)) << "the new end takes no marks";
        EXPECT_EQ(a->loopEndX, 1.0f);
        EXPECT_EQ(a->loopStartX, 0.0f);
        expectUsable(*a);
    }
}

// A record from outside may claim any count and hold its points in any order.
TEST(CurveRepair, AClaimedCountPastTheSlotsAndUnsortedPointsAreRepaired)
{
    auto a = std::make_unique<Array>();
    for (int i = 0; i < Array::kCapacity; ++i)
    {
        // 37 and 256 share no factor, so up to 256 slots get distinct x values in scrambled order.
        // No points coincide and merge, and the 255 left come from the count limit alone. The
        // equal ids show that the repair renumbers.
        a->points[i].x = static_cast<float>((i * 37) % 256);
        a->points[i].y = 0.5f;
        a->points[i].id = 7;
    }
    a->pointCount = 1000;
    TestLogCapture log;
    EXPECT_EQ(a->cleanUp(), 255) << "the count comes into range";
    EXPECT_EQ(log.countContaining("1000"), 1);
    expectUsable(*a);

    auto b = std::make_unique<Array>();
    std::memcpy(static_cast<void*>(b.get()), a.get(), sizeof(Array));
    b->pointCount = -4;
    EXPECT_EQ(b->cleanUp(), 2);
    expectPositions(*b, {{0, 1}, {1, 0}});
}

TEST(CurveSplit, ASplitKeepsTheShapeAndAStraightSegmentStaysStraight)
{
    auto a = curveOf({{0, 0}, {1, 1}});
    a->points[0].outY = 0.8f;
    a->points[1].inX = 0.4f;
    const Array before = *a;
    ASSERT_TRUE(a->splitAtX(0.3f));
    ASSERT_EQ(a->pointCount, 3);
    // The new point's x is exactly the x asked for, not a solved approximation. The samples below
    // lie on both sides of 0.3, so both halves are compared with the copy taken before the split.
    EXPECT_EQ(a->points[1].x, 0.3f);
    for (float x : {0.1f, 0.25f, 0.31f, 0.6f, 0.95f})
        EXPECT_NEAR(a->valueAt(x, false), before.valueAt(x, false), 2e-5f) << x;
    EXPECT_FALSE(a->splitAtX(0.3f)) << "a point is there";
    EXPECT_FALSE(a->splitAtX(1.5f)) << "outside the curve";
    EXPECT_EQ(a->pointCount, 3);

    auto line = curveOf({{0, 1}, {1, 0}});
    ASSERT_TRUE(line->splitAtX(0.6f));
    // A handle is a fraction of its own segment, so after the split at 0.6 both parts are straight
    // with handles at one third and two thirds again.
    EXPECT_FLOAT_EQ(line->points[0].outX, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(line->points[1].inX, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(line->points[1].outY, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(line->points[2].inY, 2.0f / 3.0f);

    // A full curve takes no point and leaves its handles.
    auto full = std::make_unique<Array>();
    for (int i = 0; i < 255; ++i)
    {
        Point p;
        p.x = static_cast<float>(i);
        full->insertPoint(p, -1);
    }
    // The 255 points are the limit. 3.5 lies between points 3 and 4, so a split there would change
    // this handle; the value 0.1, unlike the default third, shows that the refusal leaves it
    // alone.
    full->points[3].outX = 0.1f;
    EXPECT_FALSE(full->splitAtX(3.5f));
    EXPECT_EQ(full->points[3].outX, 0.1f);
}

TEST(CurveSplit, CropAndClearRange)
{
    auto line = curveOf({{0, 1}, {1, 0}});
    EXPECT_EQ(line->cropToRange(0.25f, 0.75f), 2);
    expectPositions(*line, {{0.25f, 0.75f}, {0.75f, 0.25f}});

    auto a = curveOf({{0, 0}, {1, 1}});
    // Points are split in at both ends of the range, here on the line y = x, and what lies
    // strictly between them goes, as the points at 0.3 and 0.4 do in the next curve.
    a->clearRange(0.25f, 0.5f);
    expectPositions(*a, {{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {1, 1}});
    auto b = curveOf({{0, 0}, {0.3f, 0.3f}, {0.4f, 0.4f}, {1, 1}});
    b->clearRange(0.25f, 0.5f);
    expectPositions(*b, {{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {1, 1}});
    // Of several points at an end, the first at a and the last at b stay.
    auto c = curveOf({{0, 0}, {0.25f, 0.1f}, {0.25f, 0.2f}, {0.5f, 0.6f}, {0.5f, 0.7f}, {1, 1}});
    c->clearRange(0.25f, 0.5f);
    expectPositions(*c, {{0, 0}, {0.25f, 0.1f}, {0.5f, 0.7f}, {1, 1}});
}

TEST(CurvePoints, InsertionFollowsTheEndFlags)
{
    auto a = std::make_unique<Array>();
    Point p;
    p.x = 0.5f;
    EXPECT_EQ(a->insertPoint(p, -1), 0);
    EXPECT_EQ(a->points[0].flags, Flag::NoInHandle);
    p.x = 0.9f;
    EXPECT_EQ(a->insertPoint(p, -1), 1);
    EXPECT_EQ(a->points[1].flags, Flag::NoOutHandle);
    EXPECT_FALSE(a->points[0].flags & Flag::NoOutHandle);
    // In front of the first point: the point keeps its own flags.
    p.x = 0.1f;
    p.flags = Flag::Selected;
    EXPECT_EQ(a->insertPoint(p, -1), 0);
    EXPECT_EQ(a->points[0].flags, Flag::Selected);
    EXPECT_TRUE(a->points[1].flags & Flag::NoInHandle);
    // After an inner point: no sorting, ids renumbered.
    p.x = 5.0f;
    p.id = 77;
    EXPECT_EQ(a->insertPoint(p, 0), 1);
    EXPECT_EQ(a->points[1].x, 5.0f);
    for (int i = 0; i < a->pointCount; ++i)
        EXPECT_EQ(a->points[i].id, i);
    // After the last point (it has no out-handle): in x order.
    p.x = 0.2f;
    // The x values stand at 0.1, 5, 0.5, 0.9 by now. The place for 0.2 is in front of the 5, hence
    // index 1.
    EXPECT_EQ(a->insertPoint(p, a->pointCount - 1), 1);
    a->removePoint(1);
    EXPECT_EQ(a->pointCount, 4);
    a->removePoint(9);
    EXPECT_EQ(a->pointCount, 4);
}

TEST(CurvePoints, NeighboursInX)
{
    auto a = curveOf({{0, 0}, {0.3f, 0}, {0.3f, 1}, {0.6f, 0}, {1, 0}});
    EXPECT_EQ(a->leftNeighbourByX(2), 1) << "equal x: the lower index";
    EXPECT_EQ(a->rightNeighbourByX(1), 2);
    EXPECT_EQ(a->leftNeighbourByX(3), 2);
    EXPECT_EQ(a->rightNeighbourByX(2), 3);
    // With no neighbour on that side the point's own index comes back, not a marker such as -1.
    EXPECT_EQ(a->leftNeighbourByX(0), 0);
    EXPECT_EQ(a->rightNeighbourByX(4), 4);
}

// The four move modes over one curve and one selection.
TEST(CurveMoves, TheModesLimitTheDeltaAsTheySay)
{
    // The cases share the points (0, 0), (0.25, 0.5), (0.5, 0.5), (1, 0). "bounded right" asks for
    // x 0.25 + 0.5 = 0.75 but stops at the neighbour's 0.5. "ripple left" has its -0.5 cut to
    // -0.25 by point 1, and the last point follows from 1 to 0.75. "unclamped" takes point 2 to
    // 1.1, cut to 1, while point 1 still goes the full way to 0.85.
    const struct
    {
        const char* name;
        MoveMode mode;
        std::int32_t curveFlags;
        // An initializer_list does not own its elements; these live as long as cases because they
        // are written in its own initializer. Filling the field from a temporary list elsewhere
        // would leave it dangling.
        std::initializer_list<int> selected;
        float dx, dy;
        std::initializer_list<XY> expected;
    } cases[] = {
        // Bounded: stops at the unselected neighbour; y stays within 0 .. 1.
        {"bounded right", MoveMode::Bounded, 0, {1}, 0.5f, 0.9f, {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {1, 0}}},
        {"bounded left",
         MoveMode::Bounded,
         0,
         {2},
         -0.4f,
         -0.9f,
         {{0, 0}, {0.25f, 0.5f}, {0.25f, 0}, {1, 0}}},
        // The first point's x never moves; a waveform's last x neither.
        {"bounded ends",
         MoveMode::Bounded,
         0,
         {0, 3},
         0.2f,
         0.2f,
         {{0, 0.2f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {1, 0.2f}}},
        {"free waveform end",
         MoveMode::Free,
         0,
         {3},
         -0.3f,
         0.4f,
         {{0, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {1, 0.4f}}},
        {"free envelope end",
         MoveMode::Free,
         CurveFlag::Envelope,
         {3},
         0.5f,
         0,
         {{0, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {1.5f, 0}}},
        // Free passes neighbours (the sort puts it in place).
        {"free passes", MoveMode::Free, 0, {1}, 0.5f, 0, {{0, 0}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1, 0}}},
        // Ripple: the points after the selection follow; leftward with the first point
        // selected nothing moves in x.
        {"ripple",
         MoveMode::Ripple,
         CurveFlag::Envelope,
         {1},
         0.25f,
         0,
         {{0, 0}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1.25f, 0}}},
        {"ripple left first",
         MoveMode::Ripple,
         CurveFlag::Envelope,
         {0, 1},
         -0.2f,
         0.1f,
         {{0, 0.1f}, {0.25f, 0.6f}, {0.5f, 0.5f}, {1, 0}}},
        {"ripple left",
         MoveMode::Ripple,
         CurveFlag::Envelope,
         {2},
         -0.5f,
         0,
         {{0, 0}, {0.25f, 0.5f}, {0.25f, 0.5f}, {0.75f, 0}}},
        // Unclamped: each moved point clamped on its own.
        {"unclamped", MoveMode::Unclamped, 0, {1, 2}, 0.6f, 0.7f, {{0, 0}, {0.85f, 1}, {1, 1}, {1, 0}}},
    };
    for (const auto& c : cases)
    {
        auto a = curveOf({{0, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {1, 0}}, c.curveFlags);
        select(*a, c.selected);
        a->moveSelection(c.dx, c.dy, c.mode);
        SCOPED_TRACE(c.name);
        expectPositions(*a, c.expected);
    }
}

TEST(CurveLoop, StartBehindTheEndCarriesBothMarksUntilValidated)
{
    auto a = curveOf({{0, 0}, {0.25f, 1}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1, 0}}, CurveFlag::Envelope);
    a->setLoopStartPoint(1);
    a->setLoopEndPoint(3);
    EXPECT_EQ(a->loopStartX, 0.25f);
    EXPECT_EQ(a->loopEndX, 0.75f);
    // The start moves past the end at point 3, so the end mark comes along to point 4 and the loop
    // has zero length at x 1.
    a->setLoopStartPoint(4);
    EXPECT_EQ(a->points[4].flags & (Flag::LoopStart | Flag::LoopEnd), Flag::LoopStart | Flag::LoopEnd);
    EXPECT_FALSE(a->points[3].flags & Flag::LoopEnd);
    EXPECT_EQ(a->loopStartX, 1.0f);
    EXPECT_EQ(a->loopEndX, 1.0f);

    // Marks out of order are put in x order by the validation.
    a->points[4].flags &= static_cast<std::uint16_t>(~(Flag::LoopStart | Flag::LoopEnd));
    a->points[3].flags |= Flag::LoopStart;
    a->points[1].flags |= Flag::LoopEnd;
    EXPECT_TRUE(a->validateLoopPoints());
    EXPECT_TRUE(a->points[1].flags & Flag::LoopStart);
    EXPECT_TRUE(a->points[3].flags & Flag::LoopEnd);
    EXPECT_EQ(a->loopStartX, 0.25f);
    EXPECT_EQ(a->loopEndX, 0.75f);

    // By x: the marks land on the points at that x, the end mark moving with the start.
    a->setLoopStartX(0.5f);
    EXPECT_TRUE(a->points[2].flags & Flag::LoopStart);
    EXPECT_FALSE(a->points[1].flags & Flag::LoopStart);
    a->setLoopEndX(0.25f);
    EXPECT_TRUE(a->points[1].flags & Flag::LoopEnd);
    EXPECT_TRUE(a->points[1].flags & Flag::LoopStart) << "the start behind the new end follows it";
    EXPECT_FALSE(a->points[2].flags & Flag::LoopStart);
    EXPECT_EQ(a->loopEndX, 0.25f);
}

TEST(CurveSelection, CommandsMoveAndGrowTheSelection)
{
    // Moves wrap round: left of point 0 is point 4. On a curve closed at its end the first and
    // last points go together, so moving from 3 to 4 selects 0 as well. Expanding to the right
    // with nothing selected starts at point 0.
    const struct
    {
        const char* name;
        SelectionChange mode;
        std::int32_t curveFlags;
        std::initializer_list<int> before;
        std::vector<int> after;
    } cases[] = {
        {"left", SelectionChange::MoveLeft, 0, {2}, {1}},
        {"left off the start", SelectionChange::MoveLeft, 0, {0}, {4}},
        {"right", SelectionChange::MoveRight, 0, {2, 3}, {3, 4}},
        {"right past the end", SelectionChange::MoveRight, 0, {4}, {0}},
        {"right past the end, closed", SelectionChange::MoveRight, CurveFlag::ClosedAtEnd, {3}, {0, 4}},
        {"expand left", SelectionChange::ExpandLeft, 0, {2}, {1, 2}},
        {"expand right", SelectionChange::ExpandRight, 0, {2}, {2, 3}},
        {"expand right, none", SelectionChange::ExpandRight, 0, {}, {0}},
    };
    for (const auto& c : cases)
    {
        auto a = curveOf({{0, 0.5f}, {0.2f, 1}, {0.4f, 0}, {0.7f, 0.8f}, {1, 0.5f}}, c.curveFlags);
        select(*a, c.before);
        a->changeSelection(c.mode);
        EXPECT_EQ(selectedIndices(*a), c.after) << c.name;
    }
    Array empty;
    empty.changeSelection(SelectionChange::MoveRight);
    EXPECT_EQ(empty.pointCount, 0);
}

TEST(CurveSelection, SimilarRunsAndPointsAreFound)
{
    // A saw-tooth: the run 0..2 repeats at 2..4 and 4..6.
    auto a =
        curveOf({{0, 0}, {0.1f, 1}, {0.2f, 0}, {0.3f, 1}, {0.4f, 0}, {0.5f, 1}, {0.6f, 0}, {0.9f, 0.4f}});
    select(*a, {0, 1, 2});
    a->markSelectedSegments();
    a->changeSelection(SelectionChange::SelectSimilar);
    // Neighbouring runs share an end point: 2 closes one and opens the next. Point 7 stays out, as
    // the last rise reaches 0.4 over 0.3 of x, unlike the rises to 1 over 0.1.
    EXPECT_EQ(selectedIndices(*a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    // One selected peak finds the other peaks, not the valleys.
    auto b = curveOf({{0, 0}, {0.1f, 1}, {0.2f, 0}, {0.3f, 1}, {0.4f, 0}, {1, 0}});
    select(*b, {1});
    b->changeSelection(SelectionChange::SelectSimilar);
    EXPECT_EQ(selectedIndices(*b), (std::vector<int>{1, 3}));
}

TEST(CurveSelection, RunsAndTheValueInsideTheSelection)
{
    auto a = curveOf({{0, 0}, {0.2f, 0.4f}, {0.4f, 0.8f}, {0.6f, 0.6f}, {0.8f, 0.2f}, {1, 0}});
    std::vector<std::int32_t> runs;
    select(*a, {1});
    // runs receives pairs of first and last index. True goes with a pair that spans the whole
    // curve, which a lone selected point also yields, as it bounds no segment.
    EXPECT_TRUE(a->selectedRuns(runs)) << "one point: the whole curve";
    EXPECT_EQ(runs, (std::vector<std::int32_t>{0, 5}));
    select(*a, {2, 4, 5});
    runs.clear();
    EXPECT_FALSE(a->selectedRuns(runs));
    // select adds to the point 1 chosen before, so 1, 2, 4 and 5 are selected. The list reads as
    // two pairs, 1 to 2 and 4 to 5. Adding 0 and 3 next selects all six points and leaves the
    // single pair 0 to 5.
    EXPECT_EQ(runs, (std::vector<std::int32_t>{1, 2, 4, 5}));
    select(*a, {0, 3});
    runs.clear();
    EXPECT_TRUE(a->selectedRuns(runs));
    EXPECT_EQ(runs, (std::vector<std::int32_t>{0, 5}));

    auto b = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    float value = -1.0f;
    EXPECT_TRUE(b->selectedValueAt(0.3f, &value));
    EXPECT_EQ(value, 0.0f) << "nothing selected";
    select(*b, {0, 1});
    EXPECT_TRUE(b->selectedValueAt(0.5f, &value));
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(b->selectedValueAt(0.25f, &value));
    EXPECT_FLOAT_EQ(value, 0.5f);
    // 0.75 lies between the selected point 1 and the unselected point 2; a segment counts as
    // selected when both its ends are.
    EXPECT_FALSE(b->selectedValueAt(0.75f, &value));
}

TEST(CurveCompare, PointsMorphAndTheEnvelopesLoopCount)
{
    auto a = curveOf({{0, 0}, {1, 1}});
    Array b = *a;
    EXPECT_FALSE(a->differsFrom(b));
    b.points[0].flags |= Flag::Selected;
    b.points[1].id = 9;
    b.loopStartX = 0.5f;
    EXPECT_FALSE(a->differsFrom(b)) << "flags, ids and a waveform's loop do not count";
    b.curveFlags = CurveFlag::Envelope;
    EXPECT_TRUE(b.differsFrom(*a));
    b = *a;
    b.points[1].morphY = 0.1f;
    EXPECT_TRUE(a->differsFrom(b));
    b = *a;
    b.morphEaseIn = 0.2f;
    EXPECT_TRUE(a->differsFrom(b));
    b = *a;
    b.points[0].y = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself, so two curves with the same NaN count as different. This also
    // changes a, from which b was copied for the earlier checks, so it has to come last.
    a->points[0].y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(a->differsFrom(b));
}

TEST(CurvePaste, TheSourceReplacesItsSpanAndTheCurveKeepsItsRange)
{
    {
        // With keep ends: points at the span's ends stay (or are split in); the source
        // arrives selected, its outside neighbours not.
        auto a = curveOf({{0, 0}, {0.2f, 0.2f}, {0.3f, 0.3f}, {0.4f, 0.4f}, {1, 1}});
        select(*a, {1, 3});
        auto source = curveOf({{0.2f, 0.9f}, {0.3f, 0.1f}, {0.4f, 0.9f}});
        // The span is 0.2 to 0.4. The old point at 0.3 goes, those at 0.2 and 0.4 stay on the
        // outside of the pasted ones, and x values double up there. The earlier selection of 1 and
        // 3 is replaced.
        a->insertCurvePoints(*source, true);
        expectPositions(
            *a, {{0, 0}, {0.2f, 0.2f}, {0.2f, 0.9f}, {0.3f, 0.1f}, {0.4f, 0.9f}, {0.4f, 0.4f}, {1, 1}});
        EXPECT_EQ(selectedIndices(*a), (std::vector<int>{2, 3, 4}));
        expectUsable(*a);
    }
    {
        // Without keep ends the target's points at the ends go too.
        auto a = curveOf({{0, 0}, {0.2f, 0.2f}, {0.4f, 0.4f}, {1, 1}});
        auto source = curveOf({{0.2f, 0.9f}, {0.4f, 0.9f}});
        a->insertCurvePoints(*source, false);
        expectPositions(*a, {{0, 0}, {0.2f, 0.9f}, {0.4f, 0.9f}, {1, 1}});
    }
    {
        // Disjoint spans change nothing; a source from before the start is cropped back.
        auto a = curveOf({{0, 0}, {1, 1}});
        auto right = curveOf({{1.5f, 0}, {2, 1}});
        const Array before = *a;
        EXPECT_EQ(a->insertCurvePoints(*right, true), 2);
        EXPECT_FALSE(a->differsFrom(before));
        auto left = curveOf({{-0.5f, 0.5f}, {0.5f, 0.5f}});
        // The part left of x 0 is cut away, so the first point stays at 0. The flat source holds
        // from there to 0.5, which makes the value at 0.25 come out as 0.5 where the old line had
        // 0.25.
        a->insertCurvePoints(*left, true);
        EXPECT_EQ(a->points[0].x, 0.0f);
        EXPECT_EQ(a->points[a->pointCount - 1].x, 1.0f);
        EXPECT_FLOAT_EQ(a->valueAt(0.25f, false), 0.5f);
        expectUsable(*a);
    }
}
} // namespace
