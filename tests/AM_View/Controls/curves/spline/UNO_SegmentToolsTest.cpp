// The curvature tools, the segment cut and the sine shaping.
#include "AM_View/Controls/curves/spline/UNO_ToolClasses.h"
#include "DovuvUzuzuzuFrame/CurveFixtures.h"
#include "UnoToolDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using curve_fixtures::curveOf;

// Handle positions as fractions of the segment's own box, counted from its start point to its end
// point on both axes. A y of 0 is the start height and 1 the end height even when the segment
// falls, so rising and falling segments can share one expected set.
struct Handles
{
    float outX, outY, inX, inY;
};

// Checks the segment between points i and i + 1, so i must stay below the last index. Its two
// handles sit on different points: the outgoing one on the left point and the incoming one on the
// right.
void expectHandles(const UnoSpline::Array& a, int i, const Handles& h, const char* what)
{
    EXPECT_NEAR(a.points[i].outX, h.outX, 1e-5f) << what;
    EXPECT_NEAR(a.points[i].outY, h.outY, 1e-5f) << what;
    EXPECT_NEAR(a.points[i + 1].inX, h.inX, 1e-5f) << what;
    EXPECT_NEAR(a.points[i + 1].inY, h.inY, 1e-5f) << what;
}

// A cubic with its handles at one and two thirds of the chord is a straight line, so these values
// mark an unbent segment.
constexpr float kT = 1.0f / 3.0f, kTT = 2.0f / 3.0f;
} // namespace

TEST(UnoSegmentTools, EachCurvatureToolBendsTheSegmentByTheUpwardDrag)
{
    struct Case
    {
        const char* what;
        // A factory rather than a tool, so that each case presses an instance with no earlier
        // gesture behind it.
        std::function<std::unique_ptr<Abstract_UNO_Edit>()> make;
        bool rising;
        float pixelsUp;
        Handles expected;
    };
    auto L = [] { return std::make_unique<UNO_Segment_L_Tool>(); };
    auto S = [] { return std::make_unique<UNO_Segment_S_Tool>(); };
    auto Lp = [] { return std::make_unique<UNO_Segment_Lpointy_Tool>(); };
    auto Ls = [] { return std::make_unique<UNO_Segment_Lsharp_Tool>(); };
    auto Ss = [] { return std::make_unique<UNO_Segment_Ssharp_Tool>(); };
    auto Q = [] { return std::make_unique<UNO_Segment_Q_Tool>(); };
    const float r = 0.70710678f;
    // The first row equates 100 pixels with half a unit, so the 20 pixels of the quadratic row are
    // 0.1 and lift both handles from 0.5 to 0.6. On the falling segment L up expects y 0, which is
    // the start height 1, so the bend still goes towards the top. Rows with 0 pixels still drag,
    // and expect the tool's neutral shape instead of thirds.
    const Case cases[] = {
        {"L up half a unit on a rising segment", L, true, 100.0f, {0, 1, 0, 1}},
        {"L at its press value", L, true, 0.0f, {1 - r, 1 - r, r, r}},
        {"L up on a falling segment", L, false, 100.0f, {1, 0, 1, 0}},
        {"S at its press value", S, true, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"S up on a rising segment", S, true, 100.0f, {0, 1, 1, 0}},
        {"S down on a rising segment", S, true, -100.0f, {1, 0, 0, 1}},
        {"pointy L down", Lp, true, -50.0f, {1, 0.75f, 0.25f, 0}},
        {"pointy L up", Lp, true, 50.0f, {0.75f, 1, 0, 0.25f}},
        {"sharp L down", Ls, true, -50.0f, {0.25f, 0, 1, 0.75f}},
        {"sharp S down", Ss, true, -50.0f, {0.25f, 0, 0.75f, 1}},
        {"sharp S up", Ss, true, 50.0f, {0, 0.25f, 1, 0.75f}},
        {"quadratic up on a rising segment", Q, true, 20.0f, {0.5f, 0.6f, 0.5f, 0.6f}},
    };
    for (const Case& c : cases)
    {
        auto curve = curveOf({{0, c.rising ? 0.0f : 1.0f}, {1, c.rising ? 1.0f : 0.0f}});
        UnoToolDriver driver;
        driver.curve = curve.get();
        auto tool = c.make();
        driver.press(*tool, UNO_HitKind::Segment, 200.0f, 100.0f, false, false, 0);
        // Screen y grows downwards, so the upward distance is subtracted: 100 pixels up ends at y
        // 0, and -50 ends at y 150.
        driver.drag(200.0f, 100.0f - c.pixelsUp);
        driver.release(200.0f, 100.0f - c.pixelsUp);
        expectHandles(*curve, 0, c.expected, c.what);
    }
}

TEST(UnoSegmentTools, AClickStraightensTheSegmentOrEverySelectedPair)
{
    struct Case
    {
        int segment;
        bool straight[3];
    };
    // With points 0 to 2 selected, segments 0 and 1 have both ends selected, while segment 2 ends
    // at the unselected point 3. A click on segment 0 therefore straightens 0 and 1, and a click
    // on segment 2 straightens that one alone.
    const Case cases[] = {{0, {true, true, false}}, {2, {false, false, true}}};
    for (const Case& c : cases)
    {
        auto curve = curveOf({{0, 0}, {0.3f, 1}, {0.6f, 0.2f}, {1, 0.8f}});
        for (int i = 0; i < 4; ++i)
        {
            // Handles far from the thirds make a segment that was left alone distinguishable from
            // a straightened one.
            curve->points[i].outX = curve->points[i].outY = 0.9f;
            curve->points[i].inX = curve->points[i].inY = 0.1f;
        }
        for (int i : {0, 1, 2})
            curve->setPointSelected(i, true);
        UnoToolDriver driver;
        driver.curve = curve.get();
        UNO_Segment_S_Tool tool;
        driver.press(tool, UNO_HitKind::Segment, 100.0f, 100.0f, false, false, c.segment);
        // The release follows the press with no drag between them, which is what makes this a
        // click and not a zero-length bend.
        driver.release(100.0f, 100.0f);
        for (int s = 0; s < 3; ++s)
            expectHandles(*curve, s,
                          c.straight[s] ? Handles{kT, kT, kTT, kTT} : Handles{0.9f, 0.9f, 0.1f, 0.1f},
                          c.segment == 0 ? "selected" : "unselected");
    }
}

TEST(UnoSegmentTools, TheCutToolAddsThePointAtTheHitAndKeepsTheShape)
{
    auto curve = curveOf({{0, 0}, {1, 1}});
    UnoToolDriver driver;
    driver.curve = curve.get();
    UNO_Segment_Cut_Tool tool;
    driver.press(tool, UNO_HitKind::Segment, 10.0f, 10.0f, false, false, 0); // the driver's t is 0.5
    driver.release(10.0f, 10.0f);
    ASSERT_EQ(curve->size(), 3);
    EXPECT_FLOAT_EQ(curve->points[1].x, 0.5f);
    EXPECT_FLOAT_EQ(curve->points[1].y, 0.5f);
    // Handles are relative to each new half: 1/6 in curve units is again 1/3 of a half that is 0.5
    // wide.
    expectHandles(*curve, 0, {kT, kT, kTT, kTT}, "left half");
    expectHandles(*curve, 1, {kT, kT, kTT, kTT}, "right half");

    // A bent segment keeps its course through the cut.
    auto bent = curveOf({{0, 0}, {1, 1}});
    bent->points[0].outX = 0.0f;
    bent->points[0].outY = 1.0f;
    // Copied before the press, because the cut changes the curve in place.
    const UnoSpline::Array before = *bent;
    driver.curve = bent.get();
    driver.press(tool, UNO_HitKind::Segment, 10.0f, 10.0f, false, false, 0);
    driver.release(10.0f, 10.0f);
    ASSERT_EQ(bent->size(), 3);
    for (float x : {0.05f, 0.2f, 0.5f, 0.8f})
        EXPECT_NEAR(bent->valueAt(x, false), before.valueAt(x, false), 2e-4f) << x;
}

TEST(UnoSegmentTools, SineShapingGivesHalfSineHandlesAndLeavesFlatSegments)
{
    // The two values add up to 1, so the handles mirror each other, and the y values 0 and 1 used
    // with them make the curve level at both ends.
    const float ks = 0.36338f, ke = 0.63662f;
    auto zigzag = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    for (int i = 0; i < 3; ++i)
        zigzag->setPointSelected(i, true);
    sinOMatic(*zigzag);
    ASSERT_EQ(zigzag->size(), 3);
    expectHandles(*zigzag, 0, {ks, 0, ke, 1}, "rising half");
    expectHandles(*zigzag, 1, {ks, 0, ke, 1}, "falling half");

    // Both segments are selected, so the flat one is passed over for having no height, not for
    // lying outside the selection.
    auto flat = curveOf({{0, 0.5f}, {0.5f, 0.5f}, {1, 1}});
    for (int i = 0; i < 3; ++i)
        flat->setPointSelected(i, true);
    sinOMatic(*flat);
    expectHandles(*flat, 0, {kT, kT, kTT, kTT}, "flat segment");
    expectHandles(*flat, 1, {ks, 0, ke, 1}, "rising segment");

    // A rising run of two segments becomes one half sine split at the run's middle.
    auto run = curveOf({{0, 0}, {0.5f, 0.3f}, {1, 1}});
    for (int i = 0; i < 3; ++i)
        run->setPointSelected(i, true);
    sinOMatic(*run);
    ASSERT_EQ(run->size(), 3);
    EXPECT_FLOAT_EQ(run->points[1].x, 0.5f);
    // The middle point rises from 0.3 to 0.5, the height of a half sine from 0 to 1 at its
    // midpoint.
    EXPECT_NEAR(run->points[1].y, 0.5f, 1e-3f);
    EXPECT_NEAR(run->points[0].outY, 0.0f, 1e-5f);
    EXPECT_NEAR(run->points[2].inY, 1.0f, 1e-5f);

    // A whole waveform whose ends meet above 0 is shaped across its seam too.
    auto wave = curveOf({{0, 0.5f}, {0.25f, 1}, {0.75f, 0}, {1, 0.5f}});
    for (int i = 0; i < 4; ++i)
        wave->setPointSelected(i, true);
    sinOMatic(*wave);
    wave->cleanUp(); // as after every command
    ASSERT_EQ(wave->size(), 4);
    expectHandles(*wave, 1, {ks, 0, ke, 1}, "the falling middle");
    // The seam: the last segment arrives with the slope the first leaves with.
    UnoSpline::Array abs = *wave;
    // Slopes need curve units, since relative handles are fractions of their own segment. The
    // conversion works on a copy and leaves the tested curve as it was.
    abs.handlesToAbsolute();
    const UnoSpline::Point &first = abs.points[0], &last = abs.points[3];
    const float leaving = (first.outY - first.y) / (first.outX - first.x);
    const float arriving = (last.y - last.inY) / (last.x - last.inX);
    EXPECT_NEAR(leaving, arriving, 1e-3f);
    // Two level ends would also have equal slopes, so this makes sure that the curve really climbs
    // through the seam.
    EXPECT_GT(leaving, 1.0f);
}
