// The point editors as a user meets them: the multi-stage envelope editor's point
// insertion and deletion, its three drag modes, curvature clicks, zoom limits, loop
// markers, commands and the blocks it sends (one undo step per gesture); the scale
// curve's breakpoint drags, their order and the info line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/curves/AM_View_MultiOrder.h"
#include "AM_View/Controls/curves/AM_View_MultiStage.h"
#include "AM_View/Controls/curves/AM_View_Multipoint.h"
#include "AM_View/Controls/curves/AM_View_Scale4.h"
#include "AM_View/SliderTestEngine.h"
#include "support/OpenMenu.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// One bit per layer, as in the 1u << 1 that the layer test below passes; with all 32 set, a placed
// control does not depend on which layer a test shows.
constexpr std::uint32_t kPointEditorAllLayers = 0xFFFFFFFFu;

// The shared base of the three rigs. The members' order matters: vm is built with the address of
// vi, so vi is constructed before it and destroyed after it. A test that needs two independent
// undo histories makes two rigs.
struct PointRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    PointRig() { vm.clearSetup(); }

    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kPointEditorAllLayers);
    }
    // Returns the engine's own bytes by reference, so writing to them changes what a later
    // connection reads. For a block parameter, maxValue is used as the size in bytes. Resizing
    // fills new bytes with zero and leaves a block that already has this size as it was. The
    // module and name must exist, since the parameter is used without a null check.
    std::vector<std::uint8_t>& block(const char* module, const char* name)
    {
        std::vector<std::uint8_t>& b = vi.blocks[vi.position(module, name)];
        b.resize(static_cast<std::size_t>(vi.parameter(module, name)->maxValue));
        return b;
    }
    // Writes a record into the engine's block as raw bytes, so T has to be trivially copyable. The
    // copy length is the smaller of the two sizes: a short block cuts the record off, and a longer
    // one keeps its remaining bytes. Call it before connecting the port, because the tests expect
    // the connection to load what is there.
    template <class T>
    void layOut(const char* module, const char* name, const T& record)
    {
        std::vector<std::uint8_t>& b = block(module, name);
        std::memcpy(b.data(), &record, std::min(sizeof record, b.size()));
    }
    // Compares bytes, not values, so 0.0 and -0.0 count as different. A block shorter than the
    // record gives false without being read, and bytes beyond the record are ignored, which lets a
    // wider parameter still match.
    template <class T>
    bool engineHolds(const char* module, const char* name, const T& record)
    {
        const std::vector<std::uint8_t>& b = vi.blocks[vi.position(module, name)];
        return b.size() >= sizeof record && std::memcmp(b.data(), &record, sizeof record) == 0;
    }
    std::int32_t undoSteps() { return vm.getUndoHistory().stepCount(); }
};

// An envelope editor at the origin, 210 × 100: its plot starts at (5, 12), 200 × 72 wide,
// so at the default view a time unit takes 12.5 pixels and level 1 lies at y = 12.
struct EnvelopeRig : PointRig
{
    AM_View_MultiStage* editor = nullptr;

    // The order is part of the set-up: the envelope is in the engine's block before the port is
    // connected, so the editor starts out with the given points and edit settings.
    explicit EnvelopeRig(const MSEGEnvelope& first = MSEGModel::makeDefault())
    {
        layOut("MSEG", "MSEG1", first);
        editor = place(new AM_View_MultiStage(&vm, {0, 0, 210, 100}));
        editor->connectParameterPort(AM_View_MultiStage::envelopePort(0), vi.parameter("MSEG", "MSEG1"));
    }
    // Follows selectedEnvelope, so the reference may mean another record after the shown layer
    // changes. Fetch it again instead of keeping it across such a call.
    MSEGEnvelope& env() { return editor->env[editor->selectedEnvelope]; }
    // Goes through the editor's own mapping, so a place stays right after a zoom. At the default
    // view, time 2.5 and level 0.5 give x = 5 + 2.5 × 12.5 = 36.25 and y = 12 + 72 / 2 = 48.
    vec2 at(float time, float level) { return {editor->timeToX(time), editor->levelToY(level)}; }
    // The release reaches the control only when its press captured the mouse.
    void click(vec2 p, std::uint32_t mods)
    {
        if (editor->mouseDown(p, mods)) editor->mouseUp(p);
    }
    // Unlike click, this sends the move and the release whatever the press returned, so it also
    // shows how the editor treats a move that follows an uncaptured press.
    void drag(vec2 from, vec2 to, std::uint32_t mods = 0)
    {
        editor->mouseDown(from, mods);
        editor->mouseDrag(to);
        editor->mouseUp(to);
    }
    // Compares the selected envelope with the block of MSEG1, so the answer means something only
    // while envelope 0 is selected.
    bool engineMatches() { return engineHolds("MSEG", "MSEG1", env()); }
};

// Builds an envelope from points given as time, level, sCurve and bend, where a point's last two
// values shape the segment to its right. The loop arguments are point indices and are stored
// unchecked, so a test can pass whatever it needs.
MSEGEnvelope envelopeOf(std::vector<MSEGPoint> points, std::int32_t loopStart, std::int32_t loopEnd)
{
    // Starting from the default keeps its edit settings and the points beyond the given ones
    // defined, which matters because whole records are compared and sent.
    MSEGEnvelope e = MSEGModel::makeDefault();
    // n segments have n + 1 points: three points give numSegments 2. The list must not be empty,
    // or the count would become -1.
    e.numSegments = static_cast<std::int32_t>(points.size()) - 1;
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
    for (std::size_t i = 0; i < points.size(); ++i)
        e.points[i] = points[i];
    return e;
}
} // namespace

// Each row starts from a fresh default envelope, whose points lie at times 0, 1, 2 … 16. A marker
// has to stay with its point, not with its index: inserting at 2.5 makes a new point 3, so loop 4
// … 12 becomes 5 … 13, while an insertion at 7.5 moves only the end.
TEST(MultiStageModel, InsertionAndDeletionKeepTheLoopOnItsPoints)
{
    // A row uses time when it inserts and point when it deletes; the other one is a filler. An
    // index of -1 marks the rows without a new point to look at. When the loop start goes, index 4
    // stays and now names the old point 5; when the loop end goes, the end falls back to point 11.
    struct Case
    {
        const char* what;
        bool insert;
        float time;
        std::int32_t point;
        std::int32_t count, loopStart, loopEnd, index;
    } cases[] = {
        // Default: 16 segments, loop 4 … 12.
        {"insert before the loop", true, 2.5f, 0, 17, 5, 13, 3},
        {"insert inside the loop", true, 7.5f, 0, 17, 4, 13, 8},
        {"insert after the end", true, 40.0f, 0, 17, 4, 12, 17},
        {"delete before the loop", false, 0, 2, 15, 3, 11, -1},
        {"delete the loop start", false, 0, 4, 15, 4, 11, -1},
        {"delete the loop end", false, 0, 12, 15, 4, 11, -1},
        {"delete point 0: nothing", false, 0, 0, 16, 4, 12, -1},
    };
    for (const Case& c : cases)
    {
        MSEGEnvelope e = MSEGModel::makeDefault();
        if (c.insert)
            MSEGModel::insertPoint(e, c.time, 0.5f);
        else
            MSEGModel::deletePoint(e, c.point);
        EXPECT_EQ(e.numSegments, c.count) << c.what;
        EXPECT_EQ(e.loopStart, c.loopStart) << c.what;
        EXPECT_EQ(e.loopEnd, c.loopEnd) << c.what;
        if (c.index >= 0)
        {
            EXPECT_FLOAT_EQ(e.points[c.index].time, c.time) << c.what;
            // The new point takes its left neighbour's curvature.
            EXPECT_FLOAT_EQ(e.points[c.index].bend, -0.3f) << c.what;
        }
    }
    // A single loop point stays a single point when the point after it goes.
    MSEGEnvelope single = envelopeOf({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}}, 2, 2);
    // Point 2 is the loop's start, its end and the last point at once. Without it the envelope
    // ends at point 1, so both markers have to fall back to 1 or they would lie behind the last
    // point.
    MSEGModel::deletePoint(single, 2);
    EXPECT_EQ(single.loopStart, 1);
    EXPECT_EQ(single.loopEnd, 1);
}

// The snapping grid a dragged point and the quantise command share: the nearest step,
// halves up, the count towards zero below it.
TEST(MultiStageModel, TheGridTakesTheNearestStepHalvesUpAndCountsTowardsZeroBelowIt)
{
    // The expected values follow from adding a half and cutting towards zero: 1.25 at 2 steps per
    // unit is 2.5, then 3.0, so 1.5. Below zero, -0.26 becomes -0.52 + 0.5 = -0.02 and is cut to
    // 0, where rounding down would give -0.5. Likewise -0.8 gives -1.1, so -1 step, which is -0.5.
    struct Case
    {
        float v, per, expected;
    } cases[] = {{1.24f, 2, 1.0f}, {1.25f, 2, 1.5f},  {0.37f, 4, 0.25f},     {0.3f, 10, 0.3f},
                 {127.9f, 1, 128}, {-0.26f, 2, 0.0f}, {-0.8f, 2, -0.5f},     {0.0f, 16, 0.0f},
                 {0.49f, 1, 0.0f}, {0.5f, 1, 1.0f},   {63.0f / 64, 8, 1.0f}, {0.74f, 100, 0.74f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MSEGModel::onGrid(c.v, c.per), c.expected) << c.v << " " << c.per;
}

// The commands run one after another on the same envelope, so each expected value builds on the
// previous step; moving or removing a command changes the numbers after it.
TEST(MultiStageModel, WholeEnvelopeCommandsAndTheirLimits)
{
    MSEGEnvelope e = envelopeOf({{0, 0.2f, 0, 0}, {1.3f, 0.61f, 0, 0}, {5.0f, 1, 0, 0}}, 0, 2);
    // Four steps per time unit and twelve per level: 1.3 × 4 = 5.2 goes to 5, so 1.25, and 0.61 ×
    // 12 = 7.32 goes to 7/12. The end time 5.0 is on the grid already.
    MSEGModel::quantise(e, 4, 12);
    EXPECT_FLOAT_EQ(e.points[1].time, 1.25f);
    EXPECT_FLOAT_EQ(e.points[1].level, 7.0f / 12.0f);
    // The first and last points stay and the rest are spread between them: 0 to 5 over two
    // segments puts point 1 at 2.5.
    MSEGModel::evenSpacing(e);
    EXPECT_FLOAT_EQ(e.points[1].time, 2.5f);
    MSEGModel::scaleTimes(e, 2);
    EXPECT_FLOAT_EQ(e.points[2].time, 10.0f);
    MSEGModel::upsideDown(e);
    EXPECT_FLOAT_EQ(e.points[0].level, 1.0f - 2.0f / 12.0f); // 0.2 was quantised to 2/12
    // Gives each point its index as its time, so the doubled end at 10 comes back to 2.
    MSEGModel::unitSpacing(e);
    EXPECT_FLOAT_EQ(e.points[2].time, 2.0f);
    // One segment cannot be spaced evenly; a count from outside is used clamped.
    MSEGEnvelope one = envelopeOf({{0, 0, 0, 0}, {7, 1, 0, 0}}, 0, 1);
    // With a single segment there is no inner point to place, so the end has to stay at 7.
    MSEGModel::evenSpacing(one);
    EXPECT_FLOAT_EQ(one.points[1].time, 7.0f);
    MSEGEnvelope wild = MSEGModel::makeDefault();
    // The count and both loop markers lie outside their ranges here. The command must write the
    // limited values back: 40 becomes 32, -3 becomes 0 and 99 becomes 32. With 32 segments the
    // last valid point index is 32, not 31.
    wild.numSegments = 40;
    wild.loopStart = -3;
    wild.loopEnd = 99;
    MSEGModel::unitSpacing(wild);
    EXPECT_EQ(wild.numSegments, 32);
    EXPECT_EQ(wild.loopStart, 0);
    EXPECT_EQ(wild.loopEnd, 32);
    EXPECT_FLOAT_EQ(wild.points[32].time, 32.0f);
}

TEST(MultiStage, AltClickInsertsAPointAndDeletesItSendingEachChangeInOneUndoStep)
{
    EnvelopeRig rig;
    // Nothing lies at this place yet, so Alt means insert. The new point gets index 3, which
    // pushes the loop start from 4 to 5.
    rig.click(rig.at(2.5f, 0.5f), AM_Modifier::Alt);
    ASSERT_EQ(rig.env().numSegments, 17);
    EXPECT_FLOAT_EQ(rig.env().points[3].time, 2.5f);
    EXPECT_NEAR(rig.env().points[3].level, 0.5f, 1e-5f);
    EXPECT_EQ(rig.env().loopStart, 5);
    EXPECT_TRUE(rig.engineMatches());
    EXPECT_EQ(rig.undoSteps(), 1);

    // The same place now holds the point just made, so the same gesture deletes it. Point 3 is
    // then the default's point at time 3 again, and the loop start returns to 4.
    rig.click(rig.at(2.5f, 0.5f), AM_Modifier::Alt);
    EXPECT_EQ(rig.env().numSegments, 16);
    EXPECT_FLOAT_EQ(rig.env().points[3].time, 3.0f);
    EXPECT_EQ(rig.env().loopStart, 4);
    EXPECT_TRUE(rig.engineMatches());
    EXPECT_EQ(rig.undoSteps(), 2);
    // Takes back the deletion alone, as each of the two clicks was its own step.
    rig.vm.undo();
    EXPECT_EQ(rig.env().numSegments, 17);

    // Point 0 is never deleted: the envelope goes out as it was.
    const std::int32_t sent = rig.vi.sent;
    // The click hits point 0, which cannot go. The segment count stays 17, yet the counter of sent
    // blocks rises, so a refused deletion still ends in a send.
    rig.click(rig.at(0, 0), AM_Modifier::Alt);
    EXPECT_EQ(rig.env().numSegments, 17);
    EXPECT_GT(rig.vi.sent, sent);
}

// Every row presses on the point at level 0 and drags it towards toTime and toLevel; time and
// level say where it may end up, and nextTime where its right neighbour is afterwards. In mode 1,
// point 3 moving from 3 to 5 takes point 4 from 4 to 6. In mode 0 the neighbour stays and is the
// limit, so the same drag ends at 4.
TEST(MultiStage, DraggingMovesPointsByTheModesRules)
{
    struct Case
    {
        const char* what;
        std::int32_t mode;
        std::int32_t point;
        float toTime, toLevel;
        float time, level, nextTime;
    } cases[] = {
        {"point 0 moves only in level", 1, 0, 3, 0.5f, 0, 0.5f, 1},
        {"mode 1 carries the later points", 1, 3, 5, 0.25f, 5, 0.25f, 6},
        {"mode 0 stops at the right neighbour", 0, 3, 5, 0.25f, 4, 0.25f, 4},
        {"mode 0 stops at the left neighbour", 0, 3, 1, 0.75f, 2, 0.75f, 4},
    };
    for (const Case& c : cases)
    {
        MSEGEnvelope start = MSEGModel::makeDefault();
        // The mode sits in the lowest bits of the settings. Assigning it alone leaves both snaps
        // at zero, so the dragged values are not rounded to a grid.
        start.editSettings = c.mode;
        // A new rig for each row gives each gesture an empty undo history, which is why the
        // expected step count is 1 every time.
        EnvelopeRig rig(start);
        rig.drag(rig.at(static_cast<float>(c.point), 0), rig.at(c.toTime, c.toLevel));
        const MSEGEnvelope& e = rig.env();
        EXPECT_NEAR(e.points[c.point].time, c.time, 1e-4f) << c.what;
        EXPECT_NEAR(e.points[c.point].level, c.level, 1e-4f) << c.what;
        EXPECT_NEAR(e.points[c.point + 1].time, c.nextTime, 1e-4f) << c.what;
        EXPECT_TRUE(rig.engineMatches()) << c.what;
        EXPECT_EQ(rig.undoSteps(), 1) << c.what;
    }
    // Mode 1 caps every carried point at 128.
    MSEGEnvelope far = MSEGModel::makeDefault();
    far.editSettings = 1;
    // Point 3 is about to move from 3 to 10, which carries the later points along by 7. Point 16
    // would reach 134 and has to be held at 128.
    far.points[16].time = 127;
    EnvelopeRig rig(far);
    // Spreads 128 units over 200 pixels, so a unit is less than two pixels wide; the time check
    // below allows 0.05 for that coarser scale.
    rig.editor->setVisibleRange(128, 0);
    rig.drag(rig.at(3, 0), rig.at(10, 0));
    EXPECT_FLOAT_EQ(rig.env().points[16].time, 128.0f);
    EXPECT_NEAR(rig.env().points[3].time, 10.0f, 0.05f);
}

TEST(MultiStage, SnapsFollowTheNeighbourClampAndShiftSwitchesThemOff)
{
    MSEGEnvelope start = envelopeOf({{0, 0, 0, 0}, {1.1f, 0, 0, 0}, {1.2f, 0, 0, 0}, {4, 0, 0, 0}}, 0, 3);
    start.editSettings = (12 << 16) | (1 << 8); // unit snap 1, value snap 12, mode 0
    EnvelopeRig rig(start);
    // Connecting the port unpacks the record's settings into the editor's fields: the value snap
    // from bit 16 up, the unit snap from bit 8, the mode below that.
    EXPECT_FLOAT_EQ(rig.editor->unitSnap, 1);
    EXPECT_FLOAT_EQ(rig.editor->valueSnap, 12);
    // Held at its left neighbour's time 1.1, point 2 snaps to 1, before that neighbour.
    rig.drag(rig.at(1.2f, 0), rig.at(0.5f, 0.3f));
    // The order is clamp first, then snap: 0.5 is held at 1.1, and the nearest whole unit is 1.0.
    // The other way round, 0.5 would round up to 1 and then be held at 1.1.
    EXPECT_FLOAT_EQ(rig.env().points[2].time, 1.0f);
    // 0.3 × 12 = 3.6 goes to the fourth of twelve steps.
    EXPECT_NEAR(rig.env().points[2].level, 4.0f / 12.0f, 1e-5f);
    // With the snaps still set, 2.6 would land on 3 and 0.3 on 4/12; Shift at the press leaves
    // both as dragged.
    rig.drag(rig.at(4, 0), rig.at(2.6f, 0.3f), AM_Modifier::Shift);
    EXPECT_NEAR(rig.env().points[3].time, 2.6f, 1e-4f);
    EXPECT_NEAR(rig.env().points[3].level, 0.3f, 1e-4f);
}

TEST(MultiStage, ASegmentClickStraightensItAndADragBendsIt)
{
    // Both segments start out curved with different values, so a change in the wrong segment
    // shows. Segment 0 is shaped by point 0 (sCurve 0.6), segment 1 by point 1 (sCurve -0.5, bend
    // 0.2).
    const MSEGEnvelope start = envelopeOf({{0, 0, 0.6f, 0}, {8, 1, -0.5f, 0.2f}, {16, 0, 0, 0}}, 0, 2);
    // The segment's point at u = 0.5, from its control points.
    auto middle = [](EnvelopeRig& rig, std::int32_t i)
    {
        // The curve belongs to the left point, so only its sCurve and bend go into the control
        // points; the right point gives just the end position.
        const MSEGPoint& a = rig.env().points[i];
        const MSEGPoint& b = rig.env().points[i + 1];
        float c1x, c1y, c2x, c2y;
        MSEGModel::segmentControls(a.time, a.level, b.time, b.level, a.sCurve, a.bend, c1x, c1y, c2x, c2y);
        // At u = 0.5 a cubic Bézier curve weighs its four points by 1/8, 3/8, 3/8 and 1/8. Aiming
        // at the drawn curve is needed because a strongly bent segment can run far from the
        // straight line between its points.
        return rig.at(0.125f * a.time + 0.375f * c1x + 0.375f * c2x + 0.125f * b.time,
                      0.125f * a.level + 0.375f * c1y + 0.375f * c2y + 0.125f * b.level);
    };
    {
        EnvelopeRig rig(start);
        // Without this condition a click that missed the segment would start some other gesture,
        // and the checks after it would say nothing about straightening.
        ASSERT_EQ(rig.editor->findSegmentAt(middle(rig, 0)), 0);
        rig.click(middle(rig, 0), 0);
        EXPECT_FLOAT_EQ(rig.env().points[0].sCurve, 0);
        EXPECT_FLOAT_EQ(rig.env().points[1].sCurve, -0.5f);
        EXPECT_TRUE(rig.engineMatches());
        EXPECT_EQ(rig.undoSteps(), 1);
    }
    {
        EnvelopeRig rig(start);
        // With Control, one click on segment 1 straightens every segment, so point 0 is checked as
        // well although it was not hit.
        rig.click(middle(rig, 1), AM_Modifier::Control);
        for (std::int32_t i : {0, 1})
        {
            EXPECT_FLOAT_EQ(rig.env().points[i].sCurve, 0) << i;
            EXPECT_FLOAT_EQ(rig.env().points[i].bend, 0) << i;
        }
    }
    {
        // Up and to the left: sCurve +0.1 (10 pixels), the weaker bend first zeroed, +0.2.
        EnvelopeRig rig(start);
        // Taken once, before the press, because the curve and with it the middle move during the
        // drag.
        const vec2 p = middle(rig, 1);
        rig.drag(p, {p.x - 10, p.y - 20});
        // Ten pixels left add 0.1 to the sCurve: -0.5 becomes -0.4. The bend starts at 0.2, is
        // cleared as the smaller of the two, then gets 20 pixels × 0.01 = 0.2. Had it not been
        // cleared, it would end at 0.4.
        EXPECT_NEAR(rig.env().points[1].sCurve, -0.4f, 1e-5f);
        EXPECT_NEAR(rig.env().points[1].bend, 0.2f, 1e-5f);
        EXPECT_TRUE(rig.engineMatches());
        EXPECT_EQ(rig.undoSteps(), 1);
    }
}

TEST(MultiStage, ZoomStaysWithin1And128HoweverFarTheDragGoes)
{
    EnvelopeRig rig;
    const vec2 empty = rig.at(1.5f, 0.8f);
    // A press zooms only when it hits neither a point nor a segment, so both misses are conditions
    // for the rest of the test.
    ASSERT_LT(rig.editor->findPointAt(empty), 0);
    ASSERT_LT(rig.editor->findSegmentAt(empty), 0);
    // The order matters: dragging up widens the span and dragging down narrows it, so the second
    // drag leaves it at its minimum of 1, and the last one, 40 pixels up, starts from there.
    for (float dy : {-5000.0f, 5000.0f, -40.0f})
    {
        rig.editor->mouseDown(empty, 0);
        rig.editor->mouseDrag({empty.x, empty.y + dy});
        rig.editor->mouseUp({empty.x, empty.y + dy});
        EXPECT_GE(rig.editor->zoomSpan, 1.0f) << dy;
        EXPECT_LE(rig.editor->zoomSpan, 128.0f) << dy;
        EXPECT_GE(rig.editor->zoomStart, 0.0f) << dy;
        // Start and span are limited together; a start that is valid alone could still push the
        // end of the view beyond 128.
        EXPECT_LE(rig.editor->zoomStart + rig.editor->zoomSpan, 128.0f) << dy;
    }
    // Starting from 1, the 40 pixels add 2.5, that is 1/16 unit per pixel.
    EXPECT_FLOAT_EQ(rig.editor->zoomSpan, 3.5f); // 1 + 40 pixels up
    // Every unit takes a whole number of pixels, and a plot too narrow for that one pixel.
    rig.editor->setVisibleRange(3.3f, 0);
    // zoomSpan is what was asked for and drawnSpan what is shown. At 3.3 units a unit would take
    // about 60.6 pixels, so drawnSpan is adjusted until it takes a whole number.
    const float pixels = 200.0f / rig.editor->drawnSpan;
    EXPECT_NEAR(pixels, std::round(pixels), 1e-3f);
    rig.editor->setVisibleRange(1000, 0);
    // A thousand units on 200 pixels would leave 0.2 pixels each; held at one pixel per unit, the
    // plot shows 200.
    EXPECT_FLOAT_EQ(rig.editor->drawnSpan, 200.0f);
    // A double click fits the whole envelope, at least 4 units.
    rig.editor->doubleClick(empty, 0);
    EXPECT_FLOAT_EQ(rig.editor->zoomSpan, 16.0f);
}

TEST(MultiStage, LoopMarkersDragAlongThePointsInOrder)
{
    EnvelopeRig rig;
    // Above the plot, which begins at y = 12, so the press goes to the loop markers and not to a
    // point or a segment.
    const float top = 5;
    // The loop start marker at point 4 moves right onto point 8 (the last point before t).
    rig.drag({rig.editor->timeToX(4) - 3, top}, {rig.editor->timeToX(8.5f), top});
    EXPECT_EQ(rig.env().loopStart, 8);
    EXPECT_TRUE(rig.engineMatches());
    // It never passes the loop end.
    rig.drag({rig.editor->timeToX(8) - 3, top}, {rig.editor->timeToX(15.5f), top});
    // 15.5 would choose point 15, but the start is held at the end's point 12. Both markers then
    // share that point, which the next drag relies on.
    EXPECT_EQ(rig.env().loopStart, 12);
    EXPECT_EQ(rig.env().loopEnd, 12);
    // A single loop point: a press right of it takes the end, which moves on alone.
    rig.drag({rig.editor->timeToX(12) + 2, top}, {rig.editor->timeToX(14.5f), top});
    EXPECT_EQ(rig.env().loopStart, 12);
    // 14.5 chooses point 14. With both markers on one point, the side of the press decides which
    // one is taken: 2 pixels to the right means the end.
    EXPECT_EQ(rig.env().loopEnd, 14);
}

TEST(MultiStage, ABlockClaimingFortySegmentsIsEditedAsThirtyTwo)
{
    MSEGEnvelope wild = MSEGModel::makeDefault();
    // More segments than the record has room for, with both loop markers beyond the last point, as
    // a damaged block could bring.
    wild.numSegments = 40;
    wild.loopStart = 35;
    wild.loopEnd = 50;
    // Fills all 33 points a quarter unit apart, so the last lies at time 8 and the place at time
    // 1.0 is point 4.
    for (std::int32_t i = 0; i <= 32; ++i)
        wild.points[i].time = static_cast<float>(i) * 0.25f;
    EnvelopeRig rig(wild);
    // Full: no insertion, but the deletion works on the clamped record.
    rig.click(rig.at(1.1f, 0.9f), AM_Modifier::Alt);
    // The refused insertion still leaves the record limited: 40 segments become 32, and the loop
    // start goes from 35 to 32.
    EXPECT_EQ(rig.env().numSegments, 32);
    EXPECT_EQ(rig.env().loopStart, 32);
    // Deletes point 4. The last point is then 31, and the loop end has to come down with it.
    rig.click(rig.at(1.0f, 0.0f), AM_Modifier::Alt);
    EXPECT_EQ(rig.env().numSegments, 31);
    EXPECT_EQ(rig.env().loopEnd, 31);
    EXPECT_TRUE(rig.engineMatches());
    // A wider parameter fills only the record; its extra bytes are never read.
    std::vector<std::uint8_t>& wide = rig.block("MSEG", "Wide");
    // Fills the whole block with a marker byte before the record is copied over its beginning, so
    // the bytes behind the record are not plain zeros.
    std::memset(wide.data(), 0x7F, wide.size());
    std::memcpy(wide.data(), &wild, sizeof wild);
    rig.editor->connectParameterPort(AM_View_MultiStage::envelopePort(1), rig.vi.parameter("MSEG", "Wide"));
    // The copy is byte for byte and still claims 40 segments: connecting takes the record as it
    // is, and the limits apply once an edit works on it.
    EXPECT_EQ(std::memcmp(&rig.editor->env[1], &wild, sizeof wild), 0);
}

TEST(MultiStage, MenusOfferWhatApplies)
{
    // The clipboard is static and shared by all editors, so a test that ran earlier could
    // otherwise leave Paste in this menu.
    AM_View_MultiStage::clipboardFilled = false;
    EnvelopeRig rig;
    rig.click(rig.at(0, 0), AM_Modifier::Secondary);
    // Point 0 cannot be removed and is not offered as the loop end, which leaves one entry.
    EXPECT_EQ(OpenMenu::textsIn(rig.vm, ""), (std::vector<std::string>{"loop start"}));
    // Closes the menu without a choice, so that the next click opens one for another point.
    rig.vm.finishPopupMenu(0);
    rig.click(rig.at(6, 0), AM_Modifier::Secondary);
    EXPECT_EQ(OpenMenu::textsIn(rig.vm, ""),
              (std::vector<std::string>{"remove point", "loop start", "loop end"}));
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "loop end"));
    EXPECT_EQ(rig.env().loopEnd, 6);
    EXPECT_TRUE(rig.engineMatches());

    const vec2 empty = rig.at(1.5f, 0.8f);
    rig.click(empty, AM_Modifier::Secondary);
    EXPECT_NE(OpenMenu::find(rig.vm, "Double Size"), 0);
    EXPECT_EQ(OpenMenu::find(rig.vm, "Paste"), 0);
    // Quantising needs a snap, and none is set yet.
    EXPECT_EQ(OpenMenu::find(rig.vm, "Quantise to Snap"), 0);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Unit snap 4"));
    // The choice replaces the unit snap's bits alone; the value snap and the mode remain 0.
    EXPECT_EQ(rig.env().editSettings, (4 << 8));
    rig.click(empty, AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Copy"));
    rig.click(empty, AM_Modifier::Secondary);
    // Doubles the end from 16 to 32, 64 and 128. A choice closes the menu, so each pass opens it
    // again, and the last one left open serves the two checks and the Paste that follow.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(OpenMenu::choose(rig.vm, "Double Size"));
        rig.click(empty, AM_Modifier::Secondary);
    }
    // Ends at 128 now: no more doubling.
    EXPECT_FLOAT_EQ(rig.env().points[16].time, 128.0f);
    EXPECT_EQ(OpenMenu::find(rig.vm, "Double Size"), 0);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Paste"));
    // The copy was taken before the doubling, so pasting brings the end back to 16.
    EXPECT_FLOAT_EQ(rig.env().points[16].time, 16.0f);
    EXPECT_TRUE(rig.engineMatches());
    rig.vm.finishPopupMenu(0);
    // The paste is one step of its own: a single undo returns to the doubled envelope and not to
    // one of the sizes before it.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.env().points[16].time, 128.0f);
}

TEST(MultiStage, APointerPhaseAndSourceActivityRedrawOnlyWhenTheyChange)
{
    EnvelopeRig rig;
    rig.editor->connectParameterPort(AM_View_MultiStage::phasePort(0), rig.vi.parameter("MSEG", "Phase1"));
    rig.vi.set("MSEG", "Phase1", 3.05f);
    rig.editor->timerTick();
    // lastPhase holds the phase the pointer was last shown at, and a tick moves it only when the
    // engine's value is far enough away: 3.1 is 0.05 from 3.05, so it stays.
    EXPECT_FLOAT_EQ(rig.editor->lastPhase, 3.05f);
    rig.vi.set("MSEG", "Phase1", 3.1f);
    rig.editor->timerTick();
    EXPECT_FLOAT_EQ(rig.editor->lastPhase, 3.05f); // coarse: within 0.1
    char source[] = "MSEG1";
    // The message carries the name of a source, which the editor matches against the parameters
    // bound to its envelope ports to find the activity flag.
    rig.editor->receiveMessage(nullptr, kMsg_UnitState, 1, source);
    EXPECT_EQ(rig.editor->envActive[0], 1);
    char other[] = "MSEG2";
    rig.editor->receiveMessage(nullptr, kMsg_UnitState, 1, other);
    EXPECT_EQ(rig.editor->envActive[1], 0); // its port is not bound
}

// --- the scale curve ---------------------------------------------------------------------

namespace
{
// A scale curve at the origin, 100 × 60: its plot is (5, 5, 90, 50). Key 48 sits at x 33,
// 64 at 49, 80 at 65, 96 at 81; an output of 127 at the top.
struct ScaleRig : PointRig
{
    AM_View_Scale4* scale = nullptr;
    ScaleRig()
    {
        // Each word packs four breakpoints with number 0 in the top byte: 0x30405060 reads as 48,
        // 64, 80 and 96, and 0x7F is 127. The key and the velocity scale start out the same, so a
        // change in the wrong one is easy to see.
        layOut("SCALE", "Scale", Scale4Block{0x30405060u, 0x7F7F7F7Fu, 0x30405060u, 0x7F7F7F7Fu});
        scale = place(new AM_View_Scale4(&vm, {0, 0, 100, 60}));
        scale->connectParameterPort(AM_View_Scale4::kPortScale, vi.parameter("SCALE", "Scale"));
    }
    void drag(vec2 from, vec2 to)
    {
        scale->mouseDown(from, 0);
        scale->mouseDrag(to);
        scale->mouseUp(to);
    }
    // Unpacks the key inputs in breakpoint order. Since the scale keeps them ascending, this shows
    // reordering as well as movement.
    std::vector<std::int32_t> keys()
    {
        std::vector<std::int32_t> k;
        for (std::int32_t i = 0; i < 4; ++i)
            k.push_back(Scale4Model::entry(scale->block.keyInputs, i));
        return k;
    }
    std::string info() { return vm.getInfoLine(0)->valueText; }
};
} // namespace

TEST(Scale4, DraggingABreakpointPastOthersReordersThemAndTheInfoLineFollows)
{
    ScaleRig rig;
    // Takes breakpoint 1 (key 64) to (89, 25). Its key is 21 + 84/90 × 88 = 103 after cutting, and
    // its output 127 - 50 = 77, because 20 of the 50 pixels down are 50.8 of 127.
    rig.drag({49, 5}, {89, 25});
    EXPECT_EQ(rig.keys(), (std::vector<std::int32_t>{48, 80, 96, 103}));
    // The breakpoint passed 80 and 96 and is now number 3. dragPoint has to change with it, or the
    // next move would pull a different breakpoint.
    EXPECT_EQ(rig.scale->dragPoint, 3);
    EXPECT_EQ(Scale4Model::entry(rig.scale->block.keyOutputs, 3), 127 - 50);
    // Outputs travel with their inputs: entry 1 is now the breakpoint at key 80 with its 127.
    EXPECT_EQ(Scale4Model::entry(rig.scale->block.keyOutputs, 1), 127);
    // Note names count octaves as key / 12 - 3: 103 / 12 is 8, so octave 5, and the remainder 7 is
    // G.
    EXPECT_EQ(rig.info(), "G5 -> 77");
    EXPECT_TRUE(rig.engineHolds("SCALE", "Scale", rig.scale->block));
    EXPECT_EQ(rig.undoSteps(), 1);
    // The velocity scale is untouched.
    EXPECT_EQ(rig.scale->block.velocityInputs, 0x30405060u);
}

TEST(Scale4, KeysStopAt21And109AndNameTheirNote)
{
    ScaleRig rig;
    rig.drag({33, 5}, {-200, 5});
    EXPECT_EQ(rig.keys()[0], 21);
    // Key 21 is the lower limit: 21 / 12 is 1, so octave -2, and the remainder 9 is A. By the same
    // count the upper limit 109 is C#6.
    EXPECT_EQ(rig.info(), "A-2 -> 127");
    EXPECT_STREQ(rig.vm.getInfoLine(0)->nameText, "Key Scale");
    rig.drag({81, 5}, {400, 5});
    EXPECT_EQ(rig.keys()[3], 109);
    EXPECT_EQ(rig.info(), "C#6 -> 127");
    // A press farther than 7 pixels from every breakpoint starts nothing.
    const Scale4Block before = rig.scale->block;
    // The helper sends the move even though the press hit nothing, and dragPoint keeps its number
    // after a release. The earlier breakpoint must therefore not follow this move.
    rig.drag({60, 40}, {70, 50});
    EXPECT_EQ(std::memcmp(&before, &rig.scale->block, sizeof before), 0);
}

TEST(Scale4, TheVelocityModeDragsTheVelocityWordsAndIsWrittenToTheSkin)
{
    ScaleRig rig;
    // A skin property arrives as text; YES switches to the velocity scale, after which the same
    // gestures edit the velocity words.
    rig.scale->setProperty("scaleVal", 0, "YES");
    ASSERT_EQ(rig.scale->scaleMode, 1);
    // Velocity 64 sits at 5 + 64/127 × 90.
    const float x = 5 + 64.0f / 127.0f * 90.0f;
    // 20 pixels left is a share of (64/127 × 90 - 20) / 90 of the plot, which gives 35.8 and is
    // cut to 35.
    rig.drag({x, 5}, {x - 20, 5});
    // Velocity 35 passes breakpoint 0 (48) and becomes breakpoint 0.
    EXPECT_EQ(Scale4Model::entry(rig.scale->block.velocityInputs, 0), 35);
    // The passed breakpoint at 48 moves up to number 1, the same reordering as in the key scale
    // but downwards.
    EXPECT_EQ(Scale4Model::entry(rig.scale->block.velocityInputs, 1), 48);
    EXPECT_EQ(rig.scale->dragPoint, 0);
    EXPECT_EQ(rig.info(), "Vel35 -> 127");
    EXPECT_EQ(rig.scale->block.keyInputs, 0x30405060u);
}

// --- the multi-point wave editor and its order strip -------------------------------------

namespace
{
// A wave editor at the origin, 170 × 90 (inner rectangle 5, 5, 160, 80), every wave
// telling itself apart by its point 1's value, and an order strip at (0, 100) 358 wide:
// thumbnail k rests at x = 3.5 + 22 k, 20.125 wide.
struct WaveRig : PointRig
{
    AM_View_Multipoint* editor = nullptr;
    WavePointsBlock start{};

    // Fills all sixteen waves before any port is connected. The count is a parameter so that a
    // test can claim more points than the arrays hold.
    explicit WaveRig(std::int32_t pointCount = 4)
    {
        const float xs[] = {0, 0.1f, 0.5f, 0.9f};
        for (std::int32_t w = 0; w < 16; ++w)
        {
            // All 32 positions are set in ascending order even when only four points count: index
            // 4 lies at 0.912 and index 31 at 0.993. A test with a larger count therefore still
            // gets sorted points.
            for (std::int32_t i = 0; i < 32; ++i)
                start.pointX[w][i] = i < 4 ? xs[i] : 0.9f + 0.003f * static_cast<float>(i);
            // Wave 3 gets 0.15 and wave 9 gets 0.45, so a moved, exchanged or blended wave can be
            // told by this one value.
            start.pointY[w][1] = 0.05f * static_cast<float>(w);
            start.pointY[w][3] = -0.5f;
        }
        start.pointCount = pointCount;
        layOut("WAVE", "Curve", start);
        WaveTableBlock tables{};
        layOut("WAVE", "Wavetables", tables);
        editor = place(new AM_View_Multipoint(&vm, {0, 0, 170, 90}));
        // The strip finds its editor through this name, so it has to be set before strip() is
        // called.
        editor->setName("Waves");
        editor->connectParameterPort(AM_View_Multipoint::kPortCurve, vi.parameter("WAVE", "Curve"));
        editor->connectParameterPort(AM_View_Multipoint::kPortTables, vi.parameter("WAVE", "Wavetables"));
        editor->connectParameterPort(AM_View_Multipoint::kPortSelect, vi.parameter("WAVE", "Select"));
    }
    // Counts from the parameter's minimum, so 2.4 means wave 2 and four tenths of the way to wave
    // 3, whatever the minimum is. The value goes straight to the control's port and not through
    // the engine.
    void select(float aboveMinimum)
    {
        const float v = vi.parameter("WAVE", "Select")->minValue + aboveMinimum;
        editor->setParameterValue(AM_View_Multipoint::kPortSelect, &v);
    }
    void setMode(float m) { editor->setParameterValue(AM_View_Multipoint::kPortMode, &m); }
    vec2 dot(std::int32_t i) { return editor->dotPosition(i); }
    bool engineMatches() { return engineHolds("WAVE", "Curve", editor->points); }
    // Ties the strip to the editor by name and runs its timer until the thumbnails are at rest.
    // Tests that aim at thumbnail centres depend on that, since a thumbnail in motion has other
    // rectangles.
    AM_View_MultiOrder* strip()
    {
        auto* s = place(new AM_View_MultiOrder(&vm, {0, 100, 358, 16}));
        s->setProperty("clientmultipoint", 1, "Waves");
        // Let the thumbnails fly out and fill in.
        for (int i = 0; i < 200; ++i)
            s->timerTick();
        return s;
    }
};

// Uses the current rectangle rather than the resting position, so it has to be called again once
// thumbnails have moved.
vec2 thumbnailCentre(const AM_View_MultiOrder& s, std::int32_t k)
{
    return {s.rects[k].x + s.rects[k].width / 2, s.rects[k].y + s.rects[k].height / 2};
}
} // namespace

TEST(Scale4, TheBreakpointAtThePointerIsTheShareOfThePlotInWholeUnitsHeldToItsRange)
{
    // By hand: the share across times 127 (or 88 keys from 21), the share down from 127,
    // each towards zero and then held, for places in, on and past the plot's edges.
    const AM_Rect plots[] = {{10, 20, 200, 100}, {0.5f, 3.25f, 97, 61}, {-40, -7, 13, 9}};
    // The shares run from -0.3 to 1.3 across and from -0.2 to 1.05 down, so both limits are met
    // from either side. The plots include fractional and negative origins.
    for (const AM_Rect& plot : plots)
        for (float fx = -0.3f; fx <= 1.3f; fx += 0.0137f)
            for (const float fy : {-0.2f, -0.001f, 0.0f, 0.3333f, 0.5f, 0.999f, 1.0f, 1.05f})
            {
                const vec2 at{plot.x + fx * plot.width, plot.y + fy * plot.height};
                // Worked out again from the pixel position instead of using fx, so that the
                // expected value carries the same rounding as the tested one near a whole number.
                const float across = (at.x - plot.x) / plot.width;
                // At a third of the way down, 0.3333 × 127 = 42.3 is cut to 42 and gives 85. At
                // 1.05 the result is 127 - 133 = -6, held at 0.
                const std::int32_t output = std::clamp(
                    127 - static_cast<std::int32_t>((at.y - plot.y) / plot.height * 127.0f), 0, 127);
                const Scale4Model::Breakpoint velocity = Scale4Model::breakpointAt(at, plot, false);
                const Scale4Model::Breakpoint key = Scale4Model::breakpointAt(at, plot, true);
                EXPECT_EQ(velocity.input, std::clamp(static_cast<std::int32_t>(across * 127.0f), 0, 127))
                    << at.x;
                // Halfway across, 0.5 × 88 = 44 gives key 65. At 1.3 the sum is 135 and is held at
                // 109.
                EXPECT_EQ(key.input, std::clamp(21 - static_cast<std::int32_t>(across * -88.0f), 21, 109))
                    << at.x;
                EXPECT_EQ(velocity.output, output) << at.y;
                EXPECT_EQ(key.output, output) << at.y;
            }
}

TEST(WaveModel, SegmentsFollowTheirTensionsAndNeighbours)
{
    WavePointsBlock b{};
    b.pointCount = 4;
    const float xs[] = {0, 0.25f, 0.5f, 0.75f}, ys[] = {0, 1, 0, -1};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        b.pointX[0][i] = xs[i];
        b.pointY[0][i] = ys[i];
    }
    WaveModel::Shape s = WaveModel::shapeOf(b, 0, 0, 0);
    // Tensions 0: straight lines; ends exact.
    EXPECT_FLOAT_EQ(WaveModel::segmentValue(s, 0, 0.5f, WaveModel::kPeriodic, 1), 0.5f);
    // The last segment runs from the last point (-1) to the end of the wave. A periodic wave
    // closes on point 0's value 0, while an envelope ends at 1.
    EXPECT_FLOAT_EQ(WaveModel::segmentValue(s, 3, 1.0f, WaveModel::kPeriodic, 1), 0.0f);
    EXPECT_FLOAT_EQ(WaveModel::segmentValue(s, 3, 1.0f, WaveModel::kEnvelope, 1), 1.0f);
    // Both at 1/3: the Catmull-Rom tangent (P2 - P0) / 2 at the start of segment 1.
    for (std::int32_t i = 0; i < 4; ++i)
        s.in[i] = s.out[i] = 1.0f / 3.0f;
    const float h = 1e-3f;
    // A small step from the start of segment 1, whose first value is point 1's level 1, gives the
    // tangent there. Its neighbours are both 0, so the tangent is flat; with tensions of 0 the
    // slope would be -1.
    const float slope = (WaveModel::segmentValue(s, 1, h, WaveModel::kPeriodic, 1) - 1.0f) / h;
    EXPECT_NEAR(slope, (0.0f - 0.0f) / 2, 1e-2f);
    // The summary's buckets of 12 or 13 samples keep each one's largest magnitude.
    float samples[256] = {};
    samples[12] = -0.75f;
    samples[24] = 0.5f;
    samples[25] = 0.9f;
    // Works in place, writing 20 values over the start of the 256 samples. A bucket is 12.8
    // samples wide, so bucket 1 begins at 12 and bucket 2 at 25, which is why samples 24 and 25
    // fall into different ones.
    WaveModel::summarise(samples, 20);
    EXPECT_FLOAT_EQ(samples[0], 0.0f);
    // The magnitude decides but the sign is kept: -0.75 wins over 0.5.
    EXPECT_FLOAT_EQ(samples[1], -0.75f); // 12 … 24
    EXPECT_FLOAT_EQ(samples[2], 0.9f);   // 25 … 37
}

TEST(WaveModel, TableFiltersKeepThePeakAndMaximiseSpansTheRange)
{
    float spike[128] = {};
    spike[10] = 1.0f;
    // The expected values are the weights 0.25, 0.5, 0.25 applied twice: one pass gives the spike
    // three columns, the second five with 0.375 in the middle. Dividing by 0.375 restores the peak
    // of 1.
    WaveModel::filterTable(spike, 0.25f, 0.5f);
    const float expected[] = {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f};
    for (std::int32_t j = 0; j < 5; ++j)
        EXPECT_NEAR(spike[8 + j], expected[j] / 0.375f, 1e-5f) << j;
    EXPECT_FLOAT_EQ(spike[7], 0.0f);
    float zero[128] = {};
    WaveModel::filterTable(zero, -0.1f, 0.8f);
    // A silent table has a peak of 0, so rescaling must not divide by it.
    EXPECT_FLOAT_EQ(zero[0], 0.0f);
    float half[128] = {};
    half[3] = 0.5f;
    // Stretches the range 0 … 0.5 to -1 … 1: each value v becomes v / 0.5 × 2 - 1.
    WaveModel::maximiseTable(half);
    EXPECT_FLOAT_EQ(half[0], -1.0f);
    EXPECT_FLOAT_EQ(half[3], 1.0f);
}

TEST(Multipoint, SelectChoosesTheEditedWaveAndTheMorphBlendWithinTheWaveset)
{
    // Wave 15 blends on into wave 0, so 15.6 gives the pair 15 and 0. Mode 2 does not wrap and
    // pairs the last wave with itself. A select of 40 is held at the end with factor 1, one of -7
    // at wave 0 with factor 0.
    struct Case
    {
        float aboveMinimum;
        std::int32_t mode;
        std::int32_t current, base, next;
        float factor;
    } cases[] = {
        {2.4f, 0, 2, 2, 3, 0.4f},    {15.6f, 0, 15, 15, 0, 0.6f}, {15.6f, 2, 15, 15, 15, 0.0f},
        {40.0f, 0, 15, 15, 0, 1.0f}, {-7.0f, 0, 0, 0, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        WaveRig rig;
        rig.setMode(static_cast<float>(c.mode));
        rig.select(c.aboveMinimum);
        std::int32_t b = -1, next = -1;
        float f = -1;
        rig.editor->morphPair(b, next, f);
        EXPECT_EQ(rig.editor->currentWave, c.current) << c.aboveMinimum;
        EXPECT_EQ(b, c.base) << c.aboveMinimum;
        EXPECT_EQ(next, c.next) << c.aboveMinimum;
        // In mode 2 the row blends wave 15 with itself, so the factor has no effect and is left
        // unchecked.
        if (c.mode != 2)
        {
            EXPECT_NEAR(f, c.factor, 1e-5f) << c.aboveMinimum;
        }
    }
    // At 2.4 a drag edits wave 2 only, and the engine gets the block in one undo step.
    WaveRig rig;
    rig.select(2.4f);
    const vec2 p = rig.dot(2);
    rig.editor->mouseDown(p, 0);
    // The inner rectangle is 160 × 80: 16 pixels right add 0.1 to x, and 8 of the 40 pixels on
    // either side of the middle are 0.2 in value. Moving up lowers pointY, because it grows
    // downwards like the screen.
    rig.editor->mouseDrag({p.x + 16, p.y - 8});
    rig.editor->mouseUp({p.x + 16, p.y - 8});
    EXPECT_NEAR(rig.editor->points.pointX[2][2], 0.6f, 1e-5f);
    EXPECT_NEAR(rig.editor->points.pointY[2][2], -0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.editor->points.pointX[3][2], 0.5f);
    EXPECT_TRUE(rig.engineMatches());
    EXPECT_EQ(rig.undoSteps(), 1);
}

TEST(Multipoint, DraggingStaysInTheBoxPassesNeighboursAndKeepsPoint0AtTheStart)
{
    WaveRig rig;
    // Points 1 (x 0.1) and 2 (x 0.5) selected: the group moves at most 0.1 left.
    rig.editor->mouseDown(rig.dot(1), AM_Modifier::Shift);
    rig.editor->mouseDown(rig.dot(2), AM_Modifier::Shift);
    const vec2 p = rig.dot(2);
    // A plain press on a point that is already selected keeps the selection, so both points move
    // together.
    rig.editor->mouseDown(p, 0);
    // 100 pixels would be 0.625 to the left. Point 1 reaches the edge after 0.1, and that limits
    // the whole group, so the distance between the two points stays 0.4.
    rig.editor->mouseDrag({p.x - 100, p.y});
    rig.editor->mouseUp({p.x - 100, p.y});
    EXPECT_NEAR(rig.editor->points.pointX[0][1], 0.0f, 1e-5f);
    EXPECT_NEAR(rig.editor->points.pointX[0][2], 0.4f, 1e-5f);
    // Point 0 moves only in value, while point 3 beside it still moves sideways.
    WaveRig two;
    two.editor->mouseDown(two.dot(0), AM_Modifier::Shift);
    two.editor->mouseDown(two.dot(3), AM_Modifier::Shift);
    const vec2 q = two.dot(3);
    two.editor->mouseDown(q, 0);
    two.editor->mouseDrag({q.x + 8, q.y + 8});
    two.editor->mouseUp({q.x + 8, q.y + 8});
    // The group moves 0.05 right and 0.2 in value. Point 0 takes only the value, as the wave has
    // to begin at 0.
    EXPECT_FLOAT_EQ(two.editor->points.pointX[0][0], 0.0f);
    EXPECT_NEAR(two.editor->points.pointY[0][0], 0.2f, 1e-5f);
    EXPECT_NEAR(two.editor->points.pointX[0][3], 0.95f, 1e-5f);
    // Point 2 dragged past point 3 swaps with it, its selection following.
    WaveRig three;
    const vec2 r = three.dot(2);
    three.editor->mouseDown(r, 0);
    three.editor->mouseDrag({r.x + 80, r.y});
    three.editor->mouseUp({r.x + 80, r.y});
    EXPECT_NEAR(three.editor->points.pointX[0][3], 1.0f, 1e-5f);
    // The passed point, formerly number 3 at 0.9, is now number 2. The points stay sorted by x,
    // and the selection flags have to be swapped along with them.
    EXPECT_NEAR(three.editor->points.pointX[0][2], 0.9f, 1e-5f);
    EXPECT_EQ(three.editor->selected[3], 1);
    EXPECT_EQ(three.editor->selected[2], 0);
}

TEST(Multipoint, InsertingAPointKeepsTheOtherWavesShapes)
{
    WaveRig rig;
    rig.select(5);
    float before[16][256];
    for (std::int32_t w = 0; w < 16; ++w)
        WaveModel::render(rig.editor->points, rig.editor->tables, w, 0, before[w]);
    // Three tenths across and a quarter down. That is x 0.3, between points 1 and 2, and value
    // -0.5, halfway from the middle to the top.
    const vec2 at{5 + 160 * 0.3f, 5 + 80 * 0.25f};
    rig.editor->mouseDown(at, 2 | 8);
    ASSERT_EQ(rig.editor->points.pointCount, 5);
    EXPECT_TRUE(rig.engineMatches());
    // Positions and values differ here: all waves get the point at the same x, while the pointer's
    // height goes into the edited wave 5 alone. The others take the value from their own curve,
    // which the comparison below shows.
    EXPECT_FLOAT_EQ(rig.editor->points.pointX[7][2], 0.3f);
    EXPECT_NEAR(rig.editor->points.pointY[5][2], -0.5f, 1e-5f);
    EXPECT_EQ(rig.editor->selected[2], 1);
    for (std::int32_t w : {0, 4, 15})
    {
        float after[256];
        WaveModel::render(rig.editor->points, rig.editor->tables, w, 0, after);
        // The new point lies on the old curve; the tangents around it change a little.
        float worst = 0;
        for (std::int32_t i = 0; i < 256; ++i)
            worst = std::max(worst, std::fabs(after[i] - before[w][i]));
        EXPECT_LT(worst, 0.05f) << w;
        EXPECT_NEAR(after[static_cast<std::int32_t>(0.3f * 256)],
                    before[w][static_cast<std::int32_t>(0.3f * 256)], 1e-2f)
            << w;
    }
    // Alt and the right button on a point removes it from every wave.
    rig.editor->mouseDown(rig.dot(2), 2 | 8);
    EXPECT_EQ(rig.editor->points.pointCount, 4);
    // Index 2 is the former point at 0.5 again, in a wave that is not being edited.
    EXPECT_FLOAT_EQ(rig.editor->points.pointX[9][2], 0.5f);
}

TEST(Multipoint, MenuCommandsShapeTheCurrentWave)
{
    // Like the envelope clipboard, this one is static and would otherwise carry a waveset over
    // from another test.
    AM_View_Multipoint::clipboardFilled = false;
    WaveRig rig;
    rig.editor->mouseDown(rig.dot(0), AM_Modifier::Secondary);
    EXPECT_EQ(OpenMenu::find(rig.vm, "remove point"), 0); // never on point 0
    EXPECT_EQ(OpenMenu::find(rig.vm, "paste waveset"), 0);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "all smooth"));
    // The smoothing tension of 1/3 is set in all entries of the wave, also in those beyond its
    // four points, so a point added later finds it. Wave 1 keeps its 0.
    EXPECT_FLOAT_EQ(rig.editor->points.inTension[0][20], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(rig.editor->points.outTension[1][0], 0.0f);
    EXPECT_TRUE(rig.engineMatches());
    rig.editor->mouseDown(rig.dot(0), AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "clear"));
    for (std::int32_t i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(rig.editor->points.pointY[0][i], 0.0f) << i;
    rig.editor->mouseDown(rig.dot(0), AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "distribute all"));
    // Four points spread over the whole wave lie at 0, 0.25, 0.5 and 0.75; the wave's end takes no
    // point of its own.
    EXPECT_FLOAT_EQ(rig.editor->points.pointX[0][3], 0.75f);
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.editor->points.pointX[0][3], 0.9f);
}

TEST(Multipoint, ACopiedWavesetPastesIntoAnotherEditor)
{
    AM_View_Multipoint::clipboardFilled = false;
    WaveRig one;
    // Writes into the editor without sending, so the copy has to come from the editor's own data
    // and not from the engine's block.
    one.editor->points.pointY[3][2] = 0.77f;
    one.editor->tables.waveTable[4][5] = -0.25f;
    one.editor->mouseDown({80, 60}, AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(one.vm, "copy waveset"));
    WaveRig two;
    // The target is in another mode than the source. Pasting replaces points and tables together
    // regardless, and both blocks have to reach the engine.
    two.setMode(2);
    two.editor->mouseDown({80, 60}, AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(two.vm, "paste waveset"));
    EXPECT_FLOAT_EQ(two.editor->points.pointY[3][2], 0.77f);
    EXPECT_FLOAT_EQ(two.editor->tables.waveTable[4][5], -0.25f);
    EXPECT_TRUE(two.engineMatches());
    EXPECT_TRUE(two.engineHolds("WAVE", "Wavetables", two.editor->tables));
}

TEST(Multipoint, TableModeDrawsFreehandRampsAndBlurs)
{
    WaveRig rig;
    rig.setMode(3);
    ASSERT_EQ(rig.editor->mode, WaveModel::kTable);
    // A press at the right edge writes column 127; a drag there writes nothing.
    rig.editor->mouseDown({165, 5}, 0);
    // x = 165 is the full width and would be column 128, one behind the last, so it is held at
    // 127. In the table, unlike in the points, the top edge means +1.
    EXPECT_FLOAT_EQ(rig.editor->tables.waveTable[0][127], 1.0f);
    rig.editor->mouseUp({165, 5});
    // Ctrl: a straight ramp from the pressed column.
    rig.editor->mouseDown({5, 45}, AM_Modifier::Control);
    // Aims at the middle of column 40, so rounding cannot reach a neighbour. The ramp goes from 0
    // at column 0 to 0.5 there, so column 20 gets half of that, 0.25.
    rig.editor->mouseDrag({5 + 160 * 40.5f / 128, 25});
    rig.editor->mouseUp({5 + 160 * 40.5f / 128, 25});
    EXPECT_FLOAT_EQ(rig.editor->tables.waveTable[0][40], 0.5f);
    EXPECT_NEAR(rig.editor->tables.waveTable[0][20], 0.25f, 1e-5f);
    EXPECT_TRUE(rig.engineHolds("WAVE", "Wavetables", rig.editor->tables));
    std::fill(std::begin(rig.editor->tables.waveTable[0]), std::end(rig.editor->tables.waveTable[0]), 0.0f);
    rig.editor->tables.waveTable[0][10] = 1.0f;
    rig.editor->mouseDown({80, 45}, AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "blur"));
    // The same smoothing as in the filter test above: the spike keeps its height of 1 and spreads
    // two columns to either side.
    EXPECT_NEAR(rig.editor->tables.waveTable[0][10], 1.0f, 1e-5f);
    EXPECT_NEAR(rig.editor->tables.waveTable[0][8], 0.0625f / 0.375f, 1e-5f);
}

TEST(Multipoint, APointCountOfFortyIsReadAsThirtyTwo)
{
    WaveRig rig(40);
    EXPECT_EQ(WaveModel::pointCount(rig.editor->points), 32);
    // Every loop stops at the arrays' end: hits, summaries, commands, removal.
    EXPECT_GE(rig.editor->hitTestPoint(rig.dot(32)), 0);
    const float* summary = rig.editor->getWaveSummary(3, 20);
    EXPECT_TRUE(std::isfinite(summary[19]));
    rig.editor->runCommand(45);
    // The spacing uses the limited count: point 31 lies at 31/32. With the stored 40 it would be
    // at 31/40.
    EXPECT_FLOAT_EQ(rig.editor->points.pointX[0][31], 31.0f / 32.0f);
    rig.editor->removePoint(31);
    EXPECT_EQ(rig.editor->points.pointCount, 31);
    EXPECT_TRUE(rig.engineMatches());
}

TEST(MultiOrder, AnAltDragBlendsTheWavesBetweenAndTheTweenShrinksAWavePerTick)
{
    WaveRig rig;
    AM_View_MultiOrder* s = rig.strip();
    ASSERT_EQ(s->getEditor(), rig.editor);
    EXPECT_EQ(s->staleCount, 0);
    // A plain click selects wave 3, which is also where the tween below starts.
    s->mouseDown(thumbnailCentre(*s, 3), 0);
    s->mouseUp(thumbnailCentre(*s, 3));
    ASSERT_EQ(rig.editor->currentWave, 3);
    s->mouseDown(thumbnailCentre(*s, 3), AM_Modifier::Alt);
    s->mouseDrag(thumbnailCentre(*s, 9));
    s->mouseUp(thumbnailCentre(*s, 9));
    // The waves between get a straight blend of the two ends, 0.15 and 0.45: wave 6, halfway, gets
    // 0.30. The end waves themselves are not rewritten.
    for (std::int32_t k = 4; k <= 8; ++k)
        EXPECT_NEAR(rig.editor->points.pointY[k][1], 0.05f * 3 + 0.05f * 6 * static_cast<float>(k - 3) / 6,
                    1e-5f)
            << k;
    EXPECT_FLOAT_EQ(rig.editor->points.pointY[9][1], 0.45f);
    // Only the five blended waves need a new thumbnail.
    EXPECT_EQ(s->staleCount, 5);
    EXPECT_TRUE(rig.engineMatches());
    // Records the wave the tween shows after each tick. It still shows 3 after the first tick,
    // takes six more to reach 9 and then rests there.
    std::vector<std::int32_t> tween;
    for (int tick = 0; tick < 8; ++tick)
    {
        s->timerTick();
        tween.push_back(s->previousWave);
    }
    EXPECT_EQ(tween, (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8, 9, 9}));
    EXPECT_EQ(s->staleCount, 0);
    // The thumbnails show the blends: wave 6 halfway between 3 and 9.
    const float* summary = rig.editor->getWaveSummary(6, 20);
    // The thumbnail centres its curve at 0.5 and scales it by 0.4, so a full-scale wave takes 0.1
    // … 0.9 of the height.
    EXPECT_FLOAT_EQ(s->curve[6][5], 0.5f - 0.4f * summary[5]);
}

TEST(MultiOrder, ACtrlDragMovesTheWaveAndTheOthersSlideAlong)
{
    WaveRig rig;
    AM_View_MultiOrder* s = rig.strip();
    const vec2 from = thumbnailCentre(*s, 2);
    s->mouseDown(from, AM_Modifier::Control);
    // Thumbnails are 22 pixels apart, so 88 pixels are four places: slot 2 becomes slot 6.
    s->mouseDrag({from.x + 88, from.y});
    EXPECT_EQ(s->dropSlot, 6);
    // Slots 3 … 6 make room one place to the left.
    EXPECT_FLOAT_EQ(s->target[3], 2.0f / 16);
    // Targets are shares of the strip, one sixteenth per slot. Wave 6 heads for slot 5, while wave
    // 7 lies behind the drop and stays.
    EXPECT_FLOAT_EQ(s->target[6], 5.0f / 16);
    EXPECT_FLOAT_EQ(s->target[7], 7.0f / 16);
    s->mouseUp({from.x + 88, from.y});
    EXPECT_FLOAT_EQ(rig.editor->points.pointY[6][1], 0.05f * 2);
    // The waves passed move down by one: slot 2 holds the former wave 3, slot 5 the former wave 6.
    for (std::int32_t k = 2; k <= 5; ++k)
        EXPECT_FLOAT_EQ(rig.editor->points.pointY[k][1], 0.05f * static_cast<float>(k + 1)) << k;
    EXPECT_EQ(rig.editor->currentWave, 6);
    // Editor and strip each keep a current wave, and both must follow the moved one.
    EXPECT_EQ(s->currentWave, 6);
    EXPECT_TRUE(rig.engineMatches());
    // The move is one undo step.
    EXPECT_EQ(rig.undoSteps(), 1);
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.editor->points.pointY[2][1], 0.05f * 2);
}

TEST(MultiOrder, MenuActionsAndDetachingOnEitherSide)
{
    WaveRig rig;
    AM_View_MultiOrder* s = rig.strip();
    // Exchange: the waves between shift, and every thumbnail from one to the other is redrawn.
    s->mouseDown(thumbnailCentre(*s, 5), AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Exchange"));
    // The current wave is 0. It goes to place 5, and waves 1 … 5 each move down one, so place 0
    // holds the former wave 1 with 0.05. Six places change, hence six thumbnails.
    EXPECT_FLOAT_EQ(rig.editor->points.pointY[5][1], 0.0f);
    EXPECT_FLOAT_EQ(rig.editor->points.pointY[0][1], 0.05f);
    EXPECT_EQ(s->staleCount, 6);
    s->mouseDown(thumbnailCentre(*s, 7), AM_Modifier::Secondary);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Duplicate"));
    EXPECT_FLOAT_EQ(rig.editor->points.pointY[7][1], rig.editor->points.pointY[0][1]);
    // A right click on the current thumbnail opens no menu and selects.
    s->mouseDown(thumbnailCentre(*s, 0), AM_Modifier::Secondary);
    EXPECT_EQ(OpenMenu::find(rig.vm, "Morph"), 0);
    // A name that finds no editor detaches; a destroyed editor detaches itself.
    s->setProperty("clientmultipoint", 1, "Nothing");
    EXPECT_EQ(s->getEditor(), nullptr);
    // The link is held on both sides, so detaching has to clear both pointers; one left behind
    // would outlive its object in the deletions below.
    EXPECT_EQ(rig.editor->getOrderControl(), nullptr);
    s->setProperty("clientmultipoint", 1, "Waves");
    ASSERT_EQ(rig.editor->getOrderControl(), s);
    // A strip that goes detaches itself too.
    auto* other = rig.place(new AM_View_MultiOrder(&rig.vm, {0, 130, 358, 16}));
    other->attach(rig.editor);
    ASSERT_EQ(rig.editor->getOrderControl(), other);
    EXPECT_EQ(s->getEditor(), nullptr); // the editor follows one strip at a time
    // Taken out of the skin first, then deleted; the destructor has to clear the editor's pointer
    // to it.
    other->unlink();
    delete other;
    EXPECT_EQ(rig.editor->getOrderControl(), nullptr);
    s->attach(rig.editor);
    // Now the editor goes first. rig.editor dangles from here on, so nothing after this may use
    // it.
    rig.editor->unlink();
    delete rig.editor;
    EXPECT_EQ(s->getEditor(), nullptr);
    // Without an editor the strip must still take ticks and presses, as its timer and the mouse go
    // on running.
    s->timerTick();
    s->mouseDown(thumbnailCentre(*s, 4), AM_Modifier::Alt);
    s->mouseUp(thumbnailCentre(*s, 4));
}

TEST(MultiStage, TheShownLayerSelectsItsEnvelopeAndItsEditSettings)
{
    MSEGEnvelope second = MSEGModel::makeDefault();
    // Value snap 24, unit snap 8 and mode 2, all different from envelope 0, so each field shows
    // whether it was loaded with the switch.
    second.editSettings = (24 << 16) | (8 << 8) | 2;
    EnvelopeRig rig;
    rig.layOut("MSEG", "MSEG2", second);
    rig.editor->connectParameterPort(AM_View_MultiStage::envelopePort(1), rig.vi.parameter("MSEG", "MSEG2"));
    ASSERT_EQ(rig.editor->selectedEnvelope, 0);
    // The editor lives on the layers of the envelopes, as a skin places it.
    rig.editor->setLayerMask(0xFFu);
    // Layer 1 belongs to envelope 1. Switching has to load that record's settings too, or drags
    // there would go by envelope 0's mode and snaps.
    rig.editor->setVisibleInLayers(true, 1u << 1, false);
    EXPECT_EQ(rig.editor->selectedEnvelope, 1);
    EXPECT_EQ(rig.editor->pointMode, 2);
    EXPECT_FLOAT_EQ(rig.editor->unitSnap, 8);
    EXPECT_FLOAT_EQ(rig.editor->valueSnap, 24);
    // A layer of no bound envelope changes nothing.
    rig.editor->setVisibleInLayers(true, 1u << 5, false);
    EXPECT_EQ(rig.editor->selectedEnvelope, 1);
}

TEST(Scale4, TheEditMenuSwitchesToTheVelocityScaleAndTheSkinKeepsIt)
{
    ScaleRig rig;
    rig.scale->setEditMode(true);
    rig.scale->buildEditMenu({10, 10}, true);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "secondary"));
    EXPECT_EQ(rig.scale->scaleMode, 1);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    rig.scale->outputProperties(file);
    // A stream opened for update needs a repositioning between writing and reading, and the text
    // has to be read from its start. The temporary file goes away when it is closed.
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    // The same property that setProperty reads in the velocity test, so a skin written in this
    // state comes back in the velocity scale.
    EXPECT_NE(text.find("name='scaleVal' id='0' value='YES'"), std::string::npos) << text;
}
