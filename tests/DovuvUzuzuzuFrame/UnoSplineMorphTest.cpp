// Morphs between two curves: the pairing of each kind, the fan roles, and the curves
// rendered between source and target.
#include "DovuvUzuzuzuFrame/UnoSplineMorph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "support/LogCapture.h"

namespace curve_morph_test
{
using UnoSpline::Array;
using UnoSpline::Match;
using UnoSpline::MorphSet;
using UnoSpline::Point;

struct XY
{
    float x, y;
};

// The tests below give their targets a morphType of 0 and still get the pairing named by the
// source, so the kind is read from the source record. Points keep their default handles.
Array curveOf(std::initializer_list<XY> xy, std::int32_t morphType)
{
    Array a;
    a.morphType = morphType;
    for (const XY& p : xy)
    {
        Point q;
        q.x = p.x;
        q.y = p.y;
        a.insertPoint(q, -1);
    }
    return a;
}

// The cast is for reading: source and target indices are copied out in list order and nothing is
// written to the set. Some tests depend on that order.
std::vector<std::pair<int, int>> pairs(const MorphSet& set)
{
    auto& data = const_cast<MorphSet&>(set).morphData();
    std::vector<std::pair<int, int>> out;
    for (int m = 0; m < data.matchCount; ++m)
        out.emplace_back(data.matches[m].source, data.matches[m].target);
    return out;
}

using Pairs = std::vector<std::pair<int, int>>;

enum Kind
{
    kCrossfade = 0,
    kPointByPoint = 1,
    kClosestX = 2,
    kClosestXY = 3,
    kPeaksAndValleys = 4,
};

TEST(CurveMorph, PointByPointFansTheSurplusOntoTheLastPoint)
{
    auto set = std::make_unique<MorphSet>();
    const auto source = std::make_unique<Array>(curveOf({{0, 0}, {0.5f, 1}, {1, 0}}, kPointByPoint));
    auto target = std::make_unique<Array>(curveOf({{0, 1}, {0.25f, 0}, {0.5f, 1}, {0.75f, 0}, {1, 1}}, 0));
    // The loop start and the flag set the target apart from the source outside its points, so the
    // byte comparison at position 1 covers those fields too.
    target->loopStartX = 0.5f;
    target->curveFlags = 0x8;
    ASSERT_TRUE(set->prepare(*source, *target));
    EXPECT_EQ(pairs(*set), (Pairs{{0, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}));
    const auto& data = set->morphData();
    // A role tells where a match stands among those sharing a point: 0 unshared, 1 first, 2
    // between, 3 last. Source point 2 occurs three times and gets 1, 2, 3; no target point occurs
    // twice, so that column is 0.
    const int roles[5][2] = {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
    for (int m = 0; m < 5; ++m)
    {
        EXPECT_EQ(data.matches[m].sourceRole, roles[m][0]) << m;
        EXPECT_EQ(data.matches[m].targetRole, roles[m][1]) << m;
    }
    auto out = std::make_unique<Array>();
    set->current()->morphShaped(0.0f, *out);
    EXPECT_EQ(std::memcmp(out.get(), source.get(), sizeof(Array)), 0)
        << "position 0 is the source, byte for byte";
    set->current()->morphShaped(1.0f, *out);
    EXPECT_EQ(std::memcmp(out.get(), target.get(), sizeof(Array)), 0);

    // Halfway every point lies between its pair; the fan's copies of source point 2 spread.
    set->current()->morph(0.5f, *out);
    ASSERT_EQ(out->pointCount, 5);
    // Source point 1 at (0.5, 1) and target point 1 at (0.25, 0) average to (0.375, 0.5). In the
    // fan, source x 1 averages with target x 0.5 and 1 to 0.75 and 1.
    EXPECT_FLOAT_EQ(out->points[1].x, 0.375f);
    EXPECT_FLOAT_EQ(out->points[1].y, 0.5f);
    EXPECT_FLOAT_EQ(out->points[2].x, 0.75f);
    EXPECT_FLOAT_EQ(out->points[4].x, 1.0f);
    float start = -1, end = -1;
    set->current()->morphLoopRegion(0.5f, start, end);
    EXPECT_FLOAT_EQ(start, 0.25f);

    // A curve without points pairs with nothing.
    const auto empty = std::make_unique<Array>();
    empty->morphType = kPointByPoint;
    set->prepare(*empty, *target);
    EXPECT_TRUE(pairs(*set).empty());
}

TEST(CurveMorph, RolesOfAListOutOfOrderAreLogged)
{
    // Two source points share target point 0, rising in one list and falling in the other. The
    // roles start at 0, so the 1 and 3 found later come from createMatches.
    Match inOrder[2] = {{0, 0, 0, 0}, {1, 0, 0, 0}};
    Match reversed[2] = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    {
        TestLogCapture log;
        UnoSpline::createMatches(inOrder, 2);
        EXPECT_EQ(log.countContaining("createMatches error"), 0);
    }
    TestLogCapture log;
    UnoSpline::createMatches(reversed, 2);
    // Roles follow the place in the list, not the point index: the first entry gets 1 and the last
    // 3 even where the sources fall. The disorder is logged and does not stop the roles from being
    // set.
    for (const Match* list : {inOrder, reversed})
    {
        EXPECT_EQ(list[0].targetRole, 1);
        EXPECT_EQ(list[1].targetRole, 3);
    }
    EXPECT_EQ(log.countEqual("createMatches error 2"), 1);
    EXPECT_EQ(log.countEqual("createMatches error 3"), 1);
}

TEST(CurveMorph, EasingShapesThePosition)
{
    auto set = std::make_unique<MorphSet>();
    auto source = std::make_unique<Array>(curveOf({{0, 0}, {1, 1}}, kPointByPoint));
    const auto target = std::make_unique<Array>(curveOf({{0, 1}, {1, 0}}, 0));
    set->prepare(*source, *target);
    EXPECT_NEAR(set->current()->shapedPosition(0.3f), 0.3f, 0.002f);
    source->morphEaseOut = 0.8f;
    set->prepare(*source, *target);
    EXPECT_LT(set->current()->shapedPosition(0.3f), 0.2f) << "a slow start";
    EXPECT_NEAR(set->current()->shapedPosition(1.0f), 1.0f, 1e-4f);
}

TEST(CurveMorph, TheVectorTargetMovesAnchorsAndSpreadsThePointsBetween)
{
    auto set = std::make_unique<MorphSet>();
    auto source =
        std::make_unique<Array>(curveOf({{0, 0}, {0.2f, 0.5f}, {0.4f, 0.5f}, {0.8f, 1}, {1, 0}}, kClosestX));
    source->points[3].flags |= UnoSpline::Flag::HasMorphVector;
    source->points[3].morphX = 0.4f;
    source->points[3].morphY = 0.2f;
    const auto target = std::make_unique<Array>(curveOf({{0, 0}, {1, 0}}, 0));
    // setCurves comes first because buildVectorTarget works from the curves held in morphData.
    // Calling the two steps directly, instead of prepare, tests the vector target without the
    // pairing.
    set->morphData().setCurves(*source, *target);
    set->logic(kClosestX)->buildVectorTarget();
    const Array& g = set->morphData().vectorTarget;
    // Point 3 moves from x 0.8 to 0.4 while point 0 stays at 0, so the points between scale by one
    // half: 0.2 becomes 0.1 and 0.4 becomes 0.2.
    EXPECT_FLOAT_EQ(g.points[1].x, 0.1f);
    EXPECT_FLOAT_EQ(g.points[2].x, 0.2f);
    EXPECT_FLOAT_EQ(g.points[3].x, 0.4f);
    EXPECT_FLOAT_EQ(g.points[3].y, 0.2f);
    EXPECT_FLOAT_EQ(g.points[4].x, 1.0f) << "the last point, its own vector";
    EXPECT_FALSE(source->points[4].flags & UnoSpline::Flag::HasMorphVector) << "the caller's curve stays";

    source->points[3].flags = 0;
    set->morphData().setCurves(*source, *target);
    set->logic(kClosestX)->buildVectorTarget();
    EXPECT_EQ(std::memcmp(&set->morphData().vectorTarget, &set->morphData().sourceCopy, sizeof(Array)), 0);
}

TEST(CurveMorph, PeaksMatchPeaksAndTheWeakestInnerPeaksGo)
{
    auto set = std::make_unique<MorphSet>();
    // Two peaks each: peak to peak, valley to valley.
    const auto a = std::make_unique<Array>(
        curveOf({{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}, {1, 0}}, kPeaksAndValleys));
    const auto b = std::make_unique<Array>(
        curveOf({{0, 0}, {0.1f, 0.2f}, {0.3f, 0.9f}, {0.5f, 0.1f}, {0.7f, 0.9f}, {0.8f, 0.5f}, {1, 0}}, 0));
    // In a, points 1 and 3 are peaks around valley 2. In b the peaks are points 2 and 4, both 0.9
    // high, around valley 3; points 1 and 5 lie on slopes, and their partners are left open here.
    set->prepare(*a, *b);
    const Pairs matched = pairs(*set);
    ASSERT_FALSE(matched.empty());
    EXPECT_EQ(matched.front(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(matched.back(), (std::pair<int, int>{4, 6}));
    const auto has = [&](int s, int t) {
        return std::find(matched.begin(), matched.end(), std::pair<int, int>{s, t}) != matched.end();
    };
    EXPECT_TRUE(has(1, 2)) << "first peak";
    EXPECT_TRUE(has(2, 3)) << "the valley";
    EXPECT_TRUE(has(3, 4)) << "second peak";

    // Three peaks against one: the two weaker inner peaks leave, the strongest stays.
    const auto three = std::make_unique<Array>(
        curveOf({{0, 0}, {0.15f, 0.6f}, {0.3f, 0.4f}, {0.45f, 1}, {0.6f, 0.4f}, {0.75f, 0.55f}, {1, 0}},
                kPeaksAndValleys));
    const auto one = std::make_unique<Array>(curveOf({{0, 0}, {0.5f, 1}, {1, 0}}, 0));
    set->prepare(*three, *one);
    const Pairs thinned = pairs(*set);
    EXPECT_NE(std::find(thinned.begin(), thinned.end(), std::pair<int, int>{3, 1}), thinned.end())
        << "the highest peak meets the target's peak";

    // A plateau matches at its first and its last point.
    const auto plateau =
        std::make_unique<Array>(curveOf({{0, 0}, {0.3f, 1}, {0.5f, 1}, {0.7f, 1}, {1, 0}}, kPeaksAndValleys));
    const auto narrow = std::make_unique<Array>(curveOf({{0, 0}, {0.5f, 1}, {1, 0}}, 0));
    set->prepare(*plateau, *narrow);
    const Pairs flat = pairs(*set);
    EXPECT_NE(std::find(flat.begin(), flat.end(), std::pair<int, int>{1, 1}), flat.end());
    EXPECT_NE(std::find(flat.begin(), flat.end(), std::pair<int, int>{3, 1}), flat.end());
}

TEST(CurveMorph, ExtremesFarOutOfStepStopAtTheTable)
{
    // A source whose only peak comes last against a target whose peak comes first: the
    // walk between them needs more matches than the table holds.
    auto source = std::make_unique<Array>();
    auto target = std::make_unique<Array>();
    source->morphType = kPeaksAndValleys;
    for (int i = 0; i < 200; ++i)
    {
        Point p;
        p.x = static_cast<float>(i) / 199.0f;
        // The source climbs to 1 at index 198 and drops to 0 at 199; the target jumps to 1 at
        // index 1 and falls back to 0 at 199. If each point takes part in a match, joining peak
        // 198 to peak 1 needs 199 matches up to the peaks and 198 after them.
        p.y = i < 199 ? static_cast<float>(i) / 198.0f : 0.0f;
        source->insertPoint(p, -1);
        p.y = i == 0 ? 0.0f : 1.0f - static_cast<float>(i - 1) / 198.0f;
        target->insertPoint(p, -1);
    }
    auto set = std::make_unique<MorphSet>();
    TestLogCapture log;
    set->prepare(*source, *target);
    // The list fills to its limit and stops there. The message comes once, not once for each lost
    // match.
    EXPECT_EQ(set->morphData().matchCount, UnoSpline::UNO_MorphLogic::kMaxMatches);
    EXPECT_EQ(log.countContaining("rest are dropped"), 1);
}

TEST(CurveMorph, ClosestPairsByXOrByWeightedDistance)
{
    auto set = std::make_unique<MorphSet>();
    // The target's inner point 2 lies midway between source points 1 and 2: the lower wins.
    const auto source =
        std::make_unique<Array>(curveOf({{0, 0}, {0.25f, 0.5f}, {0.75f, 0.5f}, {1, 0}}, kClosestX));
    const auto target =
        std::make_unique<Array>(curveOf({{0, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1, 0}}, 0));
    set->prepare(*source, *target);
    // The list is not sorted by source: the target point left over by the first choices, number 2,
    // is added after {2, 3} and before the pair of last points. At x 0.5 it is 0.25 away from both
    // source points 1 and 2.
    EXPECT_EQ(pairs(*set), (Pairs{{0, 0}, {1, 1}, {2, 3}, {1, 2}, {3, 4}}));

    // Closest XY weighs x by 3.14: a point a little further in x but level wins over one
    // right above; by x alone the one above wins.
    const auto levels = std::make_unique<Array>(curveOf({{0, 0}, {0.25f, 1}, {0.35f, 0.5f}, {1, 0}}, 0));
    auto xy = std::make_unique<Array>(*source);
    xy->morphType = kClosestXY;
    set->prepare(*xy, *levels);
    // From source point 1 at (0.25, 0.5), target point 1 is 0.5 away in y. Target point 2 is 0.1
    // away in x, weighted 0.314, and so nearer. By x alone the distances are 0 and 0.1, and target
    // point 1 wins.
    EXPECT_EQ(pairs(*set)[1], (std::pair<int, int>{1, 2}));
    set->prepare(*source, *levels);
    EXPECT_EQ(pairs(*set)[1], (std::pair<int, int>{1, 1}));
}

TEST(CurveMorph, CrossfadeRendersBothEndsAndBendsBetween)
{
    auto set = std::make_unique<MorphSet>();
    const auto source = std::make_unique<Array>(curveOf({{0, 0}, {1, 1}}, kCrossfade));
    const auto target = std::make_unique<Array>(curveOf({{0, 0}, {1, 0.2f}}, 0));
    set->prepare(*source, *target);
    EXPECT_EQ(pairs(*set), (Pairs{{0, 0}, {1, 1}}));
    auto out = std::make_unique<Array>();
    set->current()->morph(0.0f, *out);
    for (float x : {0.25f, 0.5f, 0.9f})
        EXPECT_NEAR(out->valueAt(x, false), source->valueAt(x, false), 1e-5f) << x;
    set->current()->morph(1.0f, *out);
    for (float x : {0.25f, 0.5f, 0.9f})
        EXPECT_NEAR(out->valueAt(x, false), target->valueAt(x, false), 1e-5f) << x;
    // Halfway the ends are halfway, but the curve is no straight line between them.
    set->current()->morph(0.5f, *out);
    ASSERT_EQ(out->pointCount, 2);
    EXPECT_FLOAT_EQ(out->points[1].y, 0.6f);
    // The out control point follows the handle's angle (135 to 101 degrees) and length to
    // (0.358, 0.190), not the straight line's third, and stops where it crosses the line
    // from the interpolated control point to the point below the start: (0.341, 0.182).
    EXPECT_NEAR(out->points[0].outX, 0.341f, 0.002f);
    EXPECT_NEAR(out->points[0].outY * 0.6f, 0.182f, 0.002f);
}

TEST(CurveMorph, AnUnknownKindIsRefused)
{
    auto set = std::make_unique<MorphSet>();
    const auto curve = std::make_unique<Array>(curveOf({{0, 0}, {1, 1}}, 7));
    TestLogCapture log;
    // A refused set has no current logic, so a caller has to look at prepare's result before going
    // through current().
    EXPECT_FALSE(set->prepare(*curve, *curve));
    EXPECT_EQ(log.countEqual("unknown MorphLogic 7"), 1);
    EXPECT_EQ(set->current(), nullptr);
}
} // namespace curve_morph_test
