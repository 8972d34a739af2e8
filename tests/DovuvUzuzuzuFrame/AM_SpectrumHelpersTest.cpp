// The analysis windows and their check, the magnitude spectrum of a half-split buffer and
// the segment intersection.
#include "DovuvUzuzuzuFrame/AM_SpectrumHelpers.h"

#include "AM_FrameLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Keeps the Hann shape everywhere except the peak, so only the centre test can reject it: the
// altered point is its own mirror image and leaves the window symmetric.
double lowCentre(double x)
{
    return x == 0.5 ? 0.999 : AM_math::window_hann(x);
}
// Off by 1e-6 at position 197 of 200 only.
double lopsided(double x)
{
    // The equality fires only if the check evaluates the window at exactly the double 197 / 200.0.
    // A position accumulated in small steps could miss it by a rounding error, and the window
    // would then pass as symmetric.
    return AM_math::window_hann(x) + (x == 197 / 200.0 ? 1e-6 : 0.0);
}

std::vector<std::string> linesWith(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& l : TestLogCapture::snapshot())
        if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
}
} // namespace

TEST(AnalysisWindows, AllSevenAreSymmetricWindowsWithTheirFormulasWeights)
{
    AM_FrameLogCapture log;
    struct Case
    {
        WindowFunction w;
        double atStart;
    };
    // At 0 every cosine is 1, so the weights add up with alternating signs: Blackmann-Nuttall
    // leaves 0.0003628, while Nuttall and the flat top cancel to 0. At 0.5 the odd cosines turn to
    // -1 and all the weights add, which is why each window peaks at 1 there.
    const Case cases[] = {
        {AM_math::window_hann, 0.0},
        {AM_math::window_hamming, 0.08},
        {AM_math::window_blackman, 0.0},
        {AM_math::window_nuttall, 0.355768 - 0.487396 + 0.144232 - 0.012604},
        {AM_math::window_blackmann_nuttall, 0.3635819 - 0.4891775 + 0.1365995 - 0.0106411},
        {AM_math::window_blackmann_harris, 0.35875 - 0.48829 + 0.14128 - 0.01168},
        {AM_math::window_flatTop, (1.0 - 1.93 + 1.29 - 0.388 + 0.028) / 4.636},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(checkWindowSymmetry(c.w));
        EXPECT_NEAR(c.w(0.0), c.atStart, 1e-12);
        EXPECT_NEAR(c.w(0.5), 1.0, 1e-12);
    }
    EXPECT_TRUE(checkWindowSymmetry(nullptr)); // Hann
    // At a quarter of the period the first and third cosines are 0, the second is -1 and the
    // fourth is 1. So the weights 2 and 4 drop out and 1 - 3 + 5 = 3 remains.
    EXPECT_NEAR(AM_math::window_cosineSum(0.25, 1.0, 2.0, 3.0, 4.0, 5.0), 1.0 - 3.0 + 5.0, 1e-12);
    EXPECT_TRUE(log.lines().empty());
}

TEST(AnalysisWindows, TheCheckFailsABadCentreAndAnAsymmetryWithTheirReasons)
{
    AM_FrameLogCapture log;
    EXPECT_FALSE(checkWindowSymmetry(lowCentre));
    // The digits after 0.999 come from the value passing through a float, whose nearest value to
    // 0.999 prints this way with ten decimals.
    EXPECT_EQ(log.countEqual("Window center not 1, but 0.9990000129 instead"), 1);
    EXPECT_FALSE(checkWindowSymmetry(lopsided));
    const std::vector<std::string> lines = linesWith("Window not symmetric");
    // A single line is expected although two windows were checked: the low centre adds no symmetry
    // message. The assertion must also stop the test here, because lines[0] is read below.
    ASSERT_EQ(lines.size(), 1u);
    char expected[96];
    // Both values are narrowed to float before printing, as in the message. Position 3 is mirrored
    // by 197, and the pair reads 0.0022190 vs 0.0022200, so the 1e-6 offset is still visible in
    // seven decimals.
    std::snprintf(expected, sizeof expected, "Window not symmetric - pos 3 is %.7f vs %.7f",
                  static_cast<double>(static_cast<float>(AM_math::window_hann(3 / 200.0))),
                  static_cast<double>(static_cast<float>(lopsided(197 / 200.0))));
    EXPECT_EQ(lines[0], expected);
}

TEST(AnalysisWindows, TheLoadTimeCheckAlertsOnlyTheFirstBrokenWindow)
{
    {
        // The inner scope ends this capture before the next one is created, so the two never
        // overlap.
        AM_FrameLogCapture log;
        EXPECT_EQ(checkWindowFunctions(kAnalysisWindows, 7), -1);
        EXPECT_TRUE(linesWith("ALERT").empty());
    }
    AM_FrameLogCapture log;
    // The names deliberately differ from the functions, which shows that the alert takes its text
    // from the table entry. Two broken entries are needed to tell stopping at the first from
    // checking them all.
    const NamedWindow windows[] = {{AM_math::window_hann, "AM_math::window_hann"},
                                   {lopsided, "AM_math::window_hamming"},
                                   {lowCentre, "AM_math::window_blackman"}};
    EXPECT_EQ(checkWindowFunctions(windows, 3), 1);
    EXPECT_EQ(linesWith("ALERT"), std::vector<std::string>{"ALERT: AM_math::window_hamming window broken"});
    EXPECT_EQ(linesWith("Window not symmetric - pos 3").size(), 1u);
    // The third window would have logged a centre message, so its absence shows that checking
    // ended at index 1.
    EXPECT_TRUE(linesWith("Window center").empty());
}

TEST(MagnitudeSpectrum, RootsEveryBinWhateverTheCount)
{
    // The counts cover more than powers of two: 130 gives 65 bins, and the odd 7 gives 3 bins with
    // the second components from index 3 on. A loop working in fixed-size groups would leave some
    // of these bins unrooted.
    for (int n : {130, 128, 2048, 7})
    {
        std::vector<float> buffer(static_cast<std::size_t>(n), 3.0f);
        const int h = n / 2;
        for (int k = h; k < n; ++k)
            buffer[static_cast<std::size_t>(k)] = -4.0f;
        magnitudeSpectrum(buffer.data(), n);
        EXPECT_EQ(buffer[0], 3.0f) << n; // bin 0's second component is ignored
        for (int k = 1; k < h; ++k)
            ASSERT_EQ(buffer[static_cast<std::size_t>(k)], 5.0f) << n << " bin " << k;
        // Index h holds bin 0's second component, so its -4 must be cleared and not merely
        // skipped.
        EXPECT_EQ(buffer[static_cast<std::size_t>(h)], 0.0f);
    }
}

TEST(SegmentIntersection, CrossingCollinearAndApartSegments)
{
    struct Case
    {
        SegmentPoint p1, p2, p3, p4;
        int result;
        SegmentPoint out;
    };
    // In the third case the lines y = x and x + y = 3 meet at (1.5, 1.5), beyond the end of both
    // segments, so the result is 0.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}}, // the square's diagonals
        {{0, 0}, {2, 2}, {1, 1}, {3, 3}, 2, {1, 1}}, // overlapping on one line
        {{0, 0}, {1, 1}, {3, 0}, {2, 1}, 0, {0, 0}}, // would meet only when extended
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, {0, 0}}, // parallel
        {{0.0f, 0.5f}, {1.0f, 0.5f}, {0.25f, 0.0f}, {0.25f, 1.0f}, 1, {0.25f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        // Starting from 9 shows that the output is written even when nothing intersects: those
        // cases expect {0, 0}, not an untouched point.
        SegmentPoint out{9.0f, 9.0f};
        EXPECT_EQ(segmentIntersection(c.p1, c.p2, c.p3, c.p4, out), c.result);
        EXPECT_FLOAT_EQ(out.x, c.out.x);
        EXPECT_FLOAT_EQ(out.y, c.out.y);
    }
}
