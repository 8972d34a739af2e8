// The spline segment container (chaining, counting, refused and accepted removals, handle
// forms, the x solver, moves of selected points with re-insertion and deletion, a full
// container) and the ordered spline wave editor over it (its first curve, hit tests,
// selection, drags from the press state, handles, the context menu and wide segments).

#include "AM_View/Controls/curves/AM_SplineWaveEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"

namespace
{
using Segment = SplineContainer::Segment;

// Only the right end and the kind are set by hand, so with kind 0 the segment runs flat from (0,
// 0) to (1, 0) with its handles at x 1/3 and 2/3.
Segment flatSegment(std::uint8_t kind)
{
    Segment s;
    s.x1 = 1.0f;
    s.flags = kind;
    // The handles depend on the ends and the kind, so this call has to come after both are set.
    s.updateHandles();
    return s;
}

// A curve 0 of four unit segments from (0, 0) to (4, 0), of the given kind.
SplineContainer fourSegments(std::uint8_t kind = 0)
{
    SplineContainer c;
    // insertCurve opens the curve and insertSegments lengthens it. Each new segment is given as 0
    // to 1 and the container shifts it behind the last one, so the second lies at 1 to 2 and the
    // fourth at 3 to 4.
    c.insertCurve(flatSegment(kind));
    for (int i = 0; i < 3; ++i)
        c.insertSegments(flatSegment(kind));
    return c;
}

// The x of curve 0's points, in order.
std::vector<float> pointXs(const SplineContainer& c)
{
    std::vector<float> xs;
    const std::int32_t n = c.getNumSegments(0);
    // A curve of n segments has n + 1 points: the start of the first segment, then the end of
    // each. Curve 0 begins at record 0, so the loop index is also the record index. An empty curve
    // gives an empty list.
    if (n > 0) xs.push_back(c.segment(0).x0);
    for (std::int32_t i = 0; i < n; ++i)
        xs.push_back(c.segment(i).x1);
    return xs;
}

// Selects point k of curve 0 (both records that hold it).
void selectPoint(SplineContainer& c, std::int32_t k)
{
    // An inner point is stored twice, as the end of segment k - 1 and the start of segment k, and
    // both bits have to agree. The two guards handle the outer points, which have one record each:
    // point 0 has no segment before it, point 4 of four segments none after it.
    if (k > 0) c.segment(k - 1).selection |= SplineContainer::kEndSelected;
    if (k < c.getNumSegments(0)) c.segment(k).selection |= SplineContainer::kStartSelected;
}

void expectXs(const std::vector<float>& got, const std::vector<float>& want, const std::string& label)
{
    // A failed ASSERT leaves this helper but not the test that called it. It stops here so that
    // the loop does not index past the shorter list.
    ASSERT_EQ(got.size(), want.size()) << label;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4f) << label << " point " << i;
}
} // namespace

TEST(SplineContainer, ANewContainerHasNoCurveAndFourInsertionsChainIntoOne)
{
    SplineContainer empty;
    // With no curve, record 0 is itself the end marker, and the marker does not count as a used
    // segment.
    EXPECT_EQ(empty.getCurve(0), 0);
    EXPECT_EQ(empty.segment(0).flags, SplineContainer::kEndMarker);
    EXPECT_EQ(empty.segmentsUsed(), 0);

    const SplineContainer c = fourSegments();
    EXPECT_EQ(c.getNumSegments(0), 4);
    EXPECT_FLOAT_EQ(c.getCurveLength(0), 4.0f);
    expectXs(pointXs(c), {0, 1, 2, 3, 4}, "chained");
    EXPECT_TRUE(c.segment(3).isEndOfCurve());
    EXPECT_FALSE(c.segment(2).isEndOfCurve());
    // Four segments fill records 0 to 3, so the marker moves to record 4.
    EXPECT_EQ(c.segment(4).flags, SplineContainer::kEndMarker);
    EXPECT_EQ(c.segmentsUsed(), 4);
    // Straight segments keep their handles at the thirds after the shift.
    EXPECT_NEAR(c.segment(2).c1x, 2.0f + 1.0f / 3.0f, 1e-5f);

    // A second curve goes in front and becomes curve 0; the old one is curve 1.
    SplineContainer two = c;
    Segment tall = flatSegment(0);
    tall.y0 = 0.5f;
    tall.x1 = 2.0f;
    two.insertCurve(tall);
    // getCurve gives the record where a curve starts. The new curve 0 has one segment, in record
    // 0, so curve 1 starts at record 1.
    EXPECT_EQ(two.getCurve(1), 1);
    EXPECT_EQ(two.getNumSegments(1), 4);
    EXPECT_FLOAT_EQ(two.getCurveLength(0), 2.0f);
    EXPECT_FLOAT_EQ(two.segment(1).x0, 0.0f) << "every curve starts at 0";
    EXPECT_FLOAT_EQ(two.segment(0).y0, 0.5f);
}

TEST(SplineContainer, RemovalsRefuseTheEndsAndJoinTheSegmentsAroundAnInnerPoint)
{
    // A null message stands for a removal that must succeed. Each case gets a container of its
    // own, so no removal affects the next case.
    const struct
    {
        std::int32_t point;
        bool removed;
        const char* message;
    } cases[] = {{0, false, "Trying to remove Point 0 of curve"},
                 {4, false, "Trying to remove last Point of curve with fixed length"},
                 {2, true, nullptr}};
    for (const auto& r : cases)
    {
        TestLogCapture log;
        SplineContainer c = fourSegments();
        EXPECT_EQ(c.removePoint(0, r.point), r.removed) << r.point;
        if (r.message)
        {
            // A refusal is logged once and leaves the points as they were.
            EXPECT_EQ(log.countEqual(r.message), 1) << r.point;
            expectXs(pointXs(c), {0, 1, 2, 3, 4}, "refused");
            continue;
        }
        // Segments 1 to 2 and 2 to 3 become one segment from 1 to 3.
        expectXs(pointXs(c), {0, 1, 3, 4}, "removed point 2");
        // The joined segment keeps the outer handles of both.
        EXPECT_NEAR(c.segment(1).c1x, 1.0f + 1.0f / 3.0f, 1e-5f);
        // The handles are kept from the old segments, not set to thirds again: they stay at 1.333
        // and 2.667, where thirds of the joined segment would give 1.667 and 2.333.
        EXPECT_NEAR(c.segment(1).c2x, 3.0f - 1.0f / 3.0f, 1e-5f);
        // One record fewer is in use, so the marker moves up from record 4 to 3.
        EXPECT_EQ(c.segment(3).flags, SplineContainer::kEndMarker);
    }
    // A one-segment curve keeps both its points.
    for (const auto& [k, message] : {std::pair{0, "Trying to remove start point from very last segment"},
                                     std::pair{1, "Trying to remove end point from very last segment"}})
    {
        // Removing either point would leave the curve without a segment, and each end has its own
        // message for this case.
        TestLogCapture log;
        SplineContainer one;
        one.insertCurve(flatSegment(0));
        EXPECT_FALSE(one.removePoint(0, k));
        EXPECT_EQ(log.countEqual(message), 1);
        EXPECT_EQ(one.getNumSegments(0), 1);
    }
    // A zero-width last segment gives up its end point.
    SplineContainer shrunk = fourSegments();
    // Segment 3 now runs from 4 to 4. The same point 4 was refused in the table above, where its
    // segment was 1 wide.
    shrunk.segment(3).x0 = 4.0f;
    EXPECT_TRUE(shrunk.removePoint(0, 4));
    EXPECT_EQ(shrunk.getNumSegments(0), 3);
    // The end-of-curve flag has to pass to segment 2, or the curve would have no end.
    EXPECT_TRUE(shrunk.segment(2).isEndOfCurve());
}

TEST(SplineContainer, HandleFormsTheXSolverAndMissingCurves)
{
    Segment straight;
    straight.x1 = 3.0f;
    straight.y1 = 0.9f;
    straight.updateHandles();
    // The thirds of a line from (0, 0) to (3, 0.9) are (1, 0.3) and (2, 0.6).
    EXPECT_NEAR(straight.c1x, 1.0f, 1e-6f);
    EXPECT_NEAR(straight.c1y, 0.3f, 1e-6f);
    EXPECT_NEAR(straight.c2x, 2.0f, 1e-6f);
    EXPECT_NEAR(straight.c2y, 0.6f, 1e-6f);
    // At the two ends the solver returns exactly 0 and 1, hence the exact comparison.
    EXPECT_EQ(straight.solveT(0.0f, -1.0f), 0.0f);
    EXPECT_EQ(straight.solveT(3.0f, -1.0f), 1.0f);
    // With handles at the thirds x grows evenly with t, so t is 1.2 / 3 = 0.4 and no Newton step
    // is needed.
    EXPECT_NEAR(straight.solveT(1.2f, -1.0f), 0.4f, 1e-6f);
    EXPECT_EQ(straight.lastSteps(), 0) << "the linear guess already lies within the tolerance";

    Segment mean = straight;
    mean.flags = 1;
    mean.c1y = 1.4f; // clamped into [0, 1] first
    mean.updateHandles();
    EXPECT_FLOAT_EQ(mean.c1x, mean.c2x);
    // Kind 1 puts both handles at their mean: x (1 + 2) / 2 = 1.5, and y (1 + 0.6) / 2 = 0.8,
    // because 1.4 was cut to 1 before averaging.
    EXPECT_FLOAT_EQ(mean.c1y, (1.0f + 0.6f) * 0.5f);

    // Kind 2 leaves the handles where they were put, but holds their x inside the segment's range:
    // -1 becomes 0 and 5 becomes 3.
    Segment free = straight;
    free.flags = 2;
    free.c1x = -1.0f;
    free.c2x = 5.0f;
    free.updateHandles();
    EXPECT_EQ(free.c1x, 0.0f);
    EXPECT_EQ(free.c2x, 3.0f);

    // The editor's bump: x(t) = t^3, solved by Newton steps.
    Segment bump;
    bump.x1 = 1.0f;
    // Both handles keep x 0, which makes x(t) = t^3. For x 0.5 the straight guess t = 0.5 gives x
    // 0.125, so the solver has to step on to about 0.794.
    bump.c1y = bump.c2y = 1.0f;
    bump.flags = 2;
    const float t = bump.solveT(0.5f, -1.0f);
    // The check puts t back into the curve and compares x, since the solver stops within a
    // tolerance of x.
    EXPECT_NEAR(bump.bezier().pointAtFloat(t).x, 0.5f, 1e-3f);
    EXPECT_GT(bump.lastSteps(), 0);

    TestLogCapture log;
    const SplineContainer c = fourSegments();
    EXPECT_EQ(c.getNumSegments(5), 0);
    EXPECT_EQ(c.getCurveLength(5), 0.0f);
    // Both queries look the curve up through getCurve, so the missing curve is reported twice, and
    // each returns zero.
    EXPECT_EQ(log.countEqual("SplineContainer::getCurve( 5 ) called, but wasn't found!"), 2);
}

TEST(SplineContainer, MovedPointsReInsertPastANeighbourAndAreDeletedOutsideTheCurve)
{
    // Each row moves one selected point by (dx, dy) and gives the x values left afterwards. Point
    // 2 moved by -1.5 lands on 0.5 and goes in before point 1. Point 1 moved by -1.5 would be at
    // -0.5, and point 3 moved by 1.5 at 4.5, so these two are deleted. The first and last points
    // take dy but ignore dx.
    const struct
    {
        const char* label;
        std::int32_t point;
        float dx, dy;
        std::vector<float> xs;
    } moves[] = {
        {"inner point along", 2, -0.25f, 0.1f, {0, 1, 1.75f, 3, 4}},
        {"past its left neighbour", 2, -1.5f, 0, {0, 0.5f, 1, 3, 4}},
        {"below 0", 1, -1.5f, 0, {0, 2, 3, 4}},
        {"to the right", 2, 0.5f, 0, {0, 1, 2.5f, 3, 4}},
        {"past its right neighbour", 1, 1.5f, 0, {0, 2, 2.5f, 3, 4}},
        {"beyond the end", 3, 1.5f, 0, {0, 1, 2, 4}},
        {"the last point", 4, -0.5f, 0.2f, {0, 1, 2, 3, 4}},
        {"the first point", 0, 0.5f, 0.3f, {0, 1, 2, 3, 4}},
    };
    for (const auto& m : moves)
    {
        // Kind 2 keeps the handles it is given, so the row for the first point can check that its
        // handle does not follow the move.
        SplineContainer c = fourSegments(2);
        selectPoint(c, m.point);
        const float firstHandle = c.segment(0).c1y;
        c.moveSelectedPoints(0, m.dx, m.dy);
        expectXs(pointXs(c), m.xs, m.label);
        EXPECT_FLOAT_EQ(c.getCurveLength(0), 4.0f) << m.label;
        // The last of n points ends segment n - 2: record 3 for five points, record 2 after a
        // deletion. The flag must be there in both cases.
        EXPECT_EQ(c.segment(static_cast<std::int32_t>(m.xs.size()) - 2).flags & SplineContainer::kEndOfCurve,
                  SplineContainer::kEndOfCurve)
            << m.label;
        if (m.point == 4)
        {
            EXPECT_FLOAT_EQ(c.segment(3).y1, 0.2f);
        }
        if (m.point == 0)
        {
            EXPECT_FLOAT_EQ(c.segment(0).y0, 0.3f);
            EXPECT_EQ(c.segment(0).c1y, firstHandle) << "its handle stays";
        }
    }
    // A re-inserted point is where the pointer put it, at its new height, and stays selected.
    SplineContainer c = fourSegments(2);
    // Point 2 lands on 0.5 and becomes point 1, the end of segment 0 and the start of segment 1.
    // Both records must carry the new height and the selection.
    selectPoint(c, 2);
    c.moveSelectedPoints(0, -1.5f, 0.4f);
    EXPECT_FLOAT_EQ(c.segment(0).y1, 0.4f);
    EXPECT_FLOAT_EQ(c.segment(1).y0, 0.4f);
    EXPECT_TRUE(c.segment(0).selection & SplineContainer::kEndSelected);
    EXPECT_TRUE(c.segment(1).selection & SplineContainer::kStartSelected);
}

TEST(SplineContainer, AFullContainerRefusesAnInsertionAndDropsNoRecord)
{
    SplineContainer c;
    c.insertCurve(flatSegment(0));
    // The loop starts at 1 because insertCurve has already used one record.
    for (std::int32_t i = 1; i < SplineContainer::kCapacity; ++i)
        c.insertSegments(flatSegment(0));
    ASSERT_EQ(c.segmentsUsed(), SplineContainer::kCapacity);
    ASSERT_EQ(c.getNumSegments(0), SplineContainer::kCapacity);
    // This is a copy, so it still holds the old end when the container is checked after the
    // refused insertions.
    const Segment last = c.segment(SplineContainer::kCapacity - 1);
    TestLogCapture log;
    c.insertSegments(flatSegment(0));
    c.insertCurve(flatSegment(0));
    // Each of the two insertions logs its own message and changes nothing: the count, the last x
    // and the end flag stay.
    EXPECT_EQ(log.countEqual("insertSegments: (inNumSegments + segmentsUsed()) > maxSegments"), 1);
    EXPECT_EQ(log.countEqual("insertCurve: (inNumSegments + segmentsUsed()) > maxSegments"), 1);
    EXPECT_EQ(c.getNumSegments(0), SplineContainer::kCapacity);
    EXPECT_FLOAT_EQ(c.segment(SplineContainer::kCapacity - 1).x1, last.x1);
    EXPECT_TRUE(c.segment(SplineContainer::kCapacity - 1).isEndOfCurve());
}

// --- the wave editor ---------------------------------------------------------------------------

namespace
{
// A wave editor at the origin, 256 × 64: its points lie in (10, 10, 236, 24), so curve x
// 1 is 59 pixels wide, height 0 lies at y = 34 and height 1 at y = 10.
struct WaveRig
{
    // The view manager takes the address of vi, so vi is declared first and, as members are
    // destroyed in reverse order, outlives vm.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_SplineWaveEditor* wave = nullptr;
    explicit WaveRig(float width = 256.0f)
    {
        vm.clearSetup();
        // The rig keeps a plain pointer and does not delete the editor, which is handed to the
        // skin root on the next line.
        wave = new AM_SplineWaveEditor(&vm, {0, 0, width, 64});
        vm.getSkinRoot()->addChildControl(wave, 0xFFFFFFFFu, false);
        wave->setEditMode(false);
        wave->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    // Curve coordinates go through the editor's own mapping. In the 256 wide rig, at(1, 0) is
    // pixel (69, 34): 10 + 59 across and the zero line down.
    vec2 at(float x, float y) const { return wave->curveToScreen(x, y); }
    void press(float x, float y, std::uint32_t flags = 0) { wave->playMouseDown(at(x, y), flags); }
    // Reads the segment that ends at point k. Point 0 has no such segment and is read from the
    // start of segment 0.
    bool selected(std::int32_t k) const
    {
        const SplineContainer& c = wave->container;
        return k == 0 ? (c.segment(0).selection & SplineContainer::kStartSelected) != 0
                      : (c.segment(k - 1).selection & SplineContainer::kEndSelected) != 0;
    }
};

// Counts the open polylines drawn and their points.
class StrokeCountingContext : public AM_Context
{
public:
    void strokePath(std::vector<vec2>& points, float width, bool closed) override
    {
        // Other strokes pass uncounted. The size is noted before the base class gets the vector,
        // which it may change.
        if (!closed && width == 3.0f) pieces.push_back(static_cast<std::int32_t>(points.size()));
        AM_Context::strokePath(points, width, closed);
    }
    std::vector<std::int32_t> pieces;
};
} // namespace

TEST(SplineWave, ANewEditorHoldsFourBumpsAndTheFirstPointMovesOnlyUpAndDown)
{
    WaveRig rig;
    const SplineContainer& c = rig.wave->container;
    ASSERT_EQ(c.getNumSegments(0), 4);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const Segment& s = c.segment(i);
        EXPECT_EQ(s.kind(), 2);
        EXPECT_FLOAT_EQ(s.x0, static_cast<float>(i));
        // Both handles sit above the segment's start, so each bump rises steeply and falls off
        // towards its end.
        EXPECT_FLOAT_EQ(s.c1x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(s.c2x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(s.c1y, 1.0f);
        EXPECT_FLOAT_EQ(s.y1, 0.0f);
    }
    EXPECT_STREQ(rig.wave->getName(), ("SplineWave " + std::to_string(rig.wave->getObjectId())).c_str());
    // The first point: pressed, then dragged up and right.
    rig.press(0, 0);
    EXPECT_EQ(rig.wave->draggingMode, AM_SplineWaveEditor::kFirstPoint);
    // The drag goes to x 0.7, yet the point stays at x 0 and takes only the height.
    rig.wave->playMouseDrag(rig.at(0.7f, 0.5f));
    EXPECT_FLOAT_EQ(c.segment(0).x0, 0.0f);
    EXPECT_NEAR(c.segment(0).y0, 0.5f, 1e-5f);
    // These are raw pixels: y -40 would be height (34 + 40) / 24, about 3.1.
    rig.wave->playMouseDrag({5, -40});
    EXPECT_FLOAT_EQ(c.segment(0).y0, 1.0f) << "clamped";
}

TEST(SplineWave, APressNearAPointAndAHandlePicksTheHandleAndShiftAddsAndRemoves)
{
    WaveRig rig;
    AM_SplineWaveEditor& w = *rig.wave;
    // Segment 0's second handle 14 pixels left of point 1, on the zero line.
    w.container.segment(0).c2x = 1.0f - 14.0f / 59.0f;
    w.container.segment(0).c2y = 0.0f;
    const vec2 p1 = rig.at(1, 0);
    // Pixel 62 lies midway between the handle at 55 and the point at 69, and the handle is picked.
    // At pixel 66 the point is 3 away and the handle 11.
    EXPECT_EQ(w.hitTest({p1.x - 7.0f, p1.y}), AM_SplineWaveEditor::kSecondHandle);
    EXPECT_EQ(w.hitSegment, 0);
    EXPECT_EQ(w.hitTest({p1.x - 3.0f, p1.y}), AM_SplineWaveEditor::kEndPoint) << "nearer the point";
    EXPECT_EQ(w.hitTest(rig.at(3, 0)), AM_SplineWaveEditor::kEndPoint);
    EXPECT_EQ(w.hitSegment, 2) << "a start point counts as the end before it";
    // Pixel (40, 25) lies about halfway between points 0 and 1, away from the points and handles;
    // x 300 is outside the 256 wide editor.
    EXPECT_EQ(w.hitTest({40, 25}), AM_SplineWaveEditor::kNone);
    EXPECT_EQ(w.hitTest({300, 30}), AM_SplineWaveEditor::kNone);

    // The presses act on one editor in turn, so each row starts from the selection the row before
    // left. A plain press on an unselected point replaces the selection, and one with the flag
    // toggles that point.
    const struct
    {
        std::int32_t point;
        std::uint32_t flags;
        std::vector<bool> selected; // points 0..4
    } presses[] = {{1, 0, {false, true, false, false, false}},
                   {2, 0, {false, false, true, false, false}},
                   {1, AM_SplineWaveEditor::kExtendFlag, {false, true, true, false, false}},
                   {2, 0, {false, true, true, false, false}}, // a selected point keeps the group
                   {2, AM_SplineWaveEditor::kExtendFlag, {false, true, false, false, false}},
                   {0, AM_SplineWaveEditor::kExtendFlag, {true, true, false, false, false}}};
    for (const auto& p : presses)
    {
        rig.press(static_cast<float>(p.point), 0, p.flags);
        for (std::int32_t k = 0; k < 5; ++k)
            EXPECT_EQ(rig.selected(k), p.selected[static_cast<std::size_t>(k)]) << p.point << " point " << k;
        // Both records of an inner point agree.
        for (std::int32_t k = 1; k < 4; ++k)
            EXPECT_EQ(rig.selected(k),
                      (w.container.segment(k).selection & SplineContainer::kStartSelected) != 0);
    }
    // A press on nothing changes nothing.
    rig.wave->playMouseDown({40, 25}, 0);
    EXPECT_TRUE(rig.selected(0));
    EXPECT_TRUE(rig.selected(1));
}

TEST(SplineWave, DragsStartFromThePressSoAPointPastItsNeighbourComesBack)
{
    WaveRig rig;
    AM_SplineWaveEditor& w = *rig.wave;
    // A copy from before the press, to compare the handles with after the drags.
    const SplineContainer before = w.container;
    const vec2 press = rig.at(2, 0);
    w.playMouseDown(press, 0);
    ASSERT_EQ(w.draggingMode, AM_SplineWaveEditor::kEndPoint);
    // A drag is worked out from the curve as it was at the press: here 0.5 - 2 = -1.5, at the next
    // call 1.5 - 2 = -0.5. Building on the reordered curve instead would leave the point before
    // its old neighbour.
    w.playMouseDrag(rig.at(0.5f, 0));
    expectXs(pointXs(w.container), {0, 0.5f, 1, 3, 4}, "past the left neighbour");
    w.playMouseDrag(rig.at(1.5f, 0));
    expectXs(pointXs(w.container), {0, 1, 1.5f, 3, 4}, "between again");
    w.playMouseDrag(press);
    expectXs(pointXs(w.container), {0, 1, 2, 3, 4}, "back at the press");
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(w.container.segment(i).c1x, before.segment(i).c1x) << i;

    // A handle stays inside its segment's x range and y stays in [0, 1]. Segment 1's two
    // handles share a place: the second, tested last, wins.
    w.playMouseDown(rig.at(1, 1), 0);
    ASSERT_EQ(w.draggingMode, AM_SplineWaveEditor::kSecondHandle);
    ASSERT_EQ(w.hitSegment, 1);
    // Pixel (250, -30) is x 4.07 and height 2.67, cut to the segment's end 2 and to 1. Pixel (0,
    // 90) below is x -0.17 and height -2.33, cut to 1 and 0.
    w.playMouseDrag({250, -30});
    EXPECT_FLOAT_EQ(w.container.segment(1).c2x, 2.0f);
    EXPECT_FLOAT_EQ(w.container.segment(1).c2y, 1.0f);
    w.playMouseDrag({0, 90});
    EXPECT_FLOAT_EQ(w.container.segment(1).c2x, 1.0f);
    EXPECT_FLOAT_EQ(w.container.segment(1).c2y, 0.0f);
    EXPECT_FLOAT_EQ(w.container.segment(1).c1y, 1.0f) << "the other handle stays";
}

TEST(SplineWave, TheMenuOffersDeleteOnlyWithASelectionAndKeepsTheEndPoints)
{
    WaveRig rig;
    AM_SplineWaveEditor& w = *rig.wave;
    auto entries = [&]
    {
        // Each count fills a fresh menu, so entries from an earlier call do not add up.
        AM_Menu::Menu menu(&rig.vm);
        w.fillContextMenu(menu);
        return menu.getItems().size();
    };
    EXPECT_EQ(entries(), 0u);
    // The end points are selected as well, so the delete command also meets points it must refuse.
    for (std::int32_t k = 0; k <= 4; ++k)
        rig.press(static_cast<float>(k), 0, AM_SplineWaveEditor::kExtendFlag);
    AM_Menu::Menu menu(&rig.vm);
    w.fillContextMenu(menu);
    ASSERT_EQ(menu.getItems().size(), 1u);
    auto* remove = dynamic_cast<AM_Menu::Action*>(menu.getItems().front().get());
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->getText(), "delete selected");
    ASSERT_TRUE(remove->dispatch(remove->getId()));
    expectXs(pointXs(w.container), {0, 4}, "the inner points are gone");
    EXPECT_TRUE(rig.selected(0));
    // Point 1 is now the former point 4, since the three inner points between are gone.
    EXPECT_TRUE(rig.selected(1)) << "the refused end points keep their selection";
}

TEST(SplineWave, ASegmentWiderThanTheBufferIsDrawnInPiecesOfAtMost2048Points)
{
    WaveRig rig(5020.0f);
    AM_SplineWaveEditor& w = *rig.wave;
    // Removing the three inner points leaves one segment across 5020 - 2 * 10 = 5000 pixels.
    for (std::int32_t k = 1; k <= 3; ++k)
        rig.press(static_cast<float>(k), 0, AM_SplineWaveEditor::kExtendFlag);
    w.deleteSelectedPoints();
    ASSERT_EQ(w.container.getNumSegments(0), 1);
    StrokeCountingContext context;
    // The small bitmap does not limit the counts, which are taken before anything is drawn.
    context.resize(100, 64);
    w.drawCurveLines(context);
    // 5000 columns: the first point, 4999 inner columns and the last point, in pieces that
    // each repeat the previous piece's last point.
    ASSERT_EQ(context.pieces.size(), 3u);
    EXPECT_EQ(context.pieces[0], 2048);
    EXPECT_EQ(context.pieces[1], 2048);
    // Two full pieces cover 2048 + 2047 = 4095 points. The last one holds the remaining 906 and
    // the repeated one, 907 in all.
    EXPECT_EQ(context.pieces[2], 5001 - 2 * 2047);
}
