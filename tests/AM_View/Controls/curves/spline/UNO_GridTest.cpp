// The spline editor's grids: line positions and labels, major lines, snapping and the
// grid units of the coordinate display.
#include "AM_View/Controls/curves/spline/UNO_Grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace
{
std::string xLabel(const Abstract_UNO_Grid& g, int i)
{
    char text[32];
    g.xLineLabel(i, text, sizeof text);
    return text;
}

TEST(UnoGridNormalized, LabelsBarsAndStepsOrPlainNumbers)
{
    UNO_Grid_NormalizedAdjustable bars(4, 4, false), plain(4, 4, true);
    const char* barLabels[] = {"1.1", "1.2", "1.3", "1.4", "2.1", "2.2", "2.3", "2.4", "3.1"};
    ASSERT_EQ(bars.numXLines(2.0f), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(xLabel(bars, i), barLabels[i]) << i;
        EXPECT_EQ(xLabel(plain, i), std::to_string(i + 1)) << i;
        EXPECT_EQ(bars.isMajorXLine(i), i == 0 || i == 4 || i == 8) << i;
        EXPECT_FLOAT_EQ(bars.xLinePosition(i), i / 4.0f);
    }
    ASSERT_EQ(bars.numYLines(), 5);
    char text[16];
    bars.yLineLabel(0, text, sizeof text);
    EXPECT_STREQ(text, "1.00");
    bars.yLineLabel(4, text, sizeof text);
    EXPECT_STREQ(text, "0.00");
    bars.yLineLabel(1, text, sizeof text);
    EXPECT_STREQ(text, "0.75");
}

TEST(UnoGridNormalized, SnapsToTheNearerLineTheLowerOnATie)
{
    const UNO_Grid_NormalizedAdjustable g(4, 4, false);
    struct Case
    {
        float x, y;
        bool snapX, snapY;
        float wantX, wantY;
    };
    const Case cases[] = {
        {0.3f, 0.9f, true, false, 0.25f, 0.9f},   // x only
        {0.375f, 0.9f, true, false, 0.25f, 0.9f}, // exactly between: the lower line
        {0.4f, 0.9f, true, false, 0.5f, 0.9f},
        {0.05f, 0.0f, true, false, 0.0f, 0.0f},  // left of the first step
        {1.9f, 0.0f, true, false, 2.0f, 0.0f},   // beyond the first bar
        {0.3f, 0.6f, false, true, 0.3f, 0.5f},   // y only
        {0.3f, 0.625f, false, true, 0.3f, 0.5f}, // the first of equally near lines
        {0.3f, 1.2f, false, true, 0.3f, 1.25f},  // the candidate one beyond the top
        {0.4f, 0.7f, true, true, 0.5f, 0.75f},
    };
    for (const Case& c : cases)
    {
        const UNO_GridPoint p = g.snap({c.x, c.y}, c.snapX, c.snapY);
        EXPECT_FLOAT_EQ(p.x, c.wantX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.y, c.wantY) << c.x << "," << c.y;
    }
}

TEST(UnoGridNormalized, GridUnitsGiveTheBarAndTheStepWithin)
{
    UNO_Grid_NormalizedAdjustable g(4, 4, false);
    int bar = 0;
    UNO_GridPoint u = g.toGridUnits({1.3f, 0.5f}, &bar);
    EXPECT_EQ(bar, 2);
    EXPECT_NEAR(u.x, 2.2f, 1e-5f);
    EXPECT_FLOAT_EQ(u.y, 2.0f);
    // Without a bar asked, or numbered plainly, the step counts from the start.
    EXPECT_NEAR(g.toGridUnits({1.3f, 0.0f}).x, 6.2f, 1e-5f);
    g.plainNumbering = true;
    bar = -7;
    EXPECT_NEAR(g.toGridUnits({1.3f, 0.0f}, &bar).x, 6.2f, 1e-5f);
    EXPECT_EQ(bar, -7);
}

TEST(UnoGridLogarithmic, ATinySpacingGivesEveryHarmonic)
{
    UNO_Grid_LogarithmicX g(4, 4, false);
    EXPECT_EQ(g.numXLines(1.0f), 0); // no lines before the first prepare
    g.prepare(1e-6f, 1.0f);
    // Every harmonic 1 .. 1024 once, in order.
    ASSERT_EQ(g.numXLines(1.0f), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(xLabel(g, i), std::to_string(i + 1)) << i;
    EXPECT_EQ(xLabel(g, 1024), "n/a");
    EXPECT_FLOAT_EQ(g.xLinePosition(5000), 1000.0f);
    EXPECT_FLOAT_EQ(g.xLinePosition(-1), -1.0f);
    EXPECT_EQ(xLabel(g, 5000), "n/a");
    EXPECT_FALSE(g.isMajorXLine(5000));
    std::vector<int> majors;
    for (int i = 0; i < 1024; ++i)
        if (g.isMajorXLine(i)) majors.push_back(i);
    // Line i is harmonic i + 1; the powers of two are major.
    const std::vector<int> want = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023};
    EXPECT_EQ(majors, want);
}

TEST(UnoGridLogarithmic, CrowdedOctavesAreThinned)
{
    UNO_Grid_LogarithmicX g(4, 4, false);
    // From the octave at 8 on, the last spacing is below twice 0.01, so each octave
    // takes every 2nd, 4th ... harmonic of the one before.
    g.prepare(0.01f, 1.0f);
    const int n = g.numXLines(1.0f);
    EXPECT_LT(n, 1024);
    EXPECT_GT(n, 20);
    for (int i = 1; i < n; ++i)
        EXPECT_LT(g.xLinePosition(i - 1), g.xLinePosition(i)) << i;
    EXPECT_FLOAT_EQ(g.xLinePosition(n - 1), 1.0f);
    // Powers of two stay lines and stay major.
    int majors = 0;
    for (int i = 0; i < n; ++i)
        majors += g.isMajorXLine(i) ? 1 : 0;
    EXPECT_EQ(majors, 11);
}

TEST(UnoGridLogarithmic, AWidthOtherThanOneIsLoggedAndBuildsTheSameTable)
{
    UNO_Grid_LogarithmicX one(4, 4, false), two(4, 4, false);
    one.prepare(0.004f, 1.0f);
    TestLogCapture log;
    two.prepare(0.004f, 2.0f);
    EXPECT_EQ(one.xPositions, two.xPositions);
    bool logged = false;
    for (const std::string& line : log.snapshot())
        logged = logged || line.find("UNO_Grid_LogarithmicX expects noramlized Curvewoidth of 1.0") !=
                               std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(UnoGridLogarithmic, SnapsToTheNearestLineAndReadsHarmonics)
{
    UNO_Grid_LogarithmicX g(4, 4, false);
    g.prepare(1e-6f, 1.0f);
    // Between harmonics 2 (0.1) and 3 (0.1585): the nearer one.
    EXPECT_FLOAT_EQ(g.snap({0.11f, 0.625f}, true, true).x, 0.1f);
    EXPECT_FLOAT_EQ(g.snap({0.11f, 0.625f}, true, true).y, 0.5f);
    EXPECT_FLOAT_EQ(g.snap({0.15f, 0.3f}, true, false).x, g.xLinePosition(2));
    EXPECT_FLOAT_EQ(g.snap({0.15f, 0.3f}, true, false).y, 0.3f);
    struct Case
    {
        float x, harmonic;
    };
    for (const Case& c :
         {Case{-0.5f, 1.0f}, Case{0.0f, 1.0f}, Case{0.5f, 32.0f}, Case{1.0f, 1024.0f}, Case{3.0f, 1024.0f}})
        EXPECT_FLOAT_EQ(g.toGridUnits({c.x, 0.25f}).x, c.harmonic) << c.x;
    EXPECT_FLOAT_EQ(g.toGridUnits({0.5f, 0.25f}).y, 1.0f);
}
} // namespace
