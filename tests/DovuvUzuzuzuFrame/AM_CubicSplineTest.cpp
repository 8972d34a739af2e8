/*
 * Checks seedFromString against a hand-computed xorshift, then the cubic spline through its
 * resampled output, its segment coefficients and its values at the knots. Each spline test builds
 * its own AM_CubicSpline, and segments() is read only after resample or build has filled it.
 */
#include "DovuvUzuzuzuFrame/AM_CubicSpline.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SeedFromString, MixesCharactersLastFirst)
{
    std::uint64_t empty = 0;
    seedFromString(empty, "");
    EXPECT_EQ(empty, 0x5ea2afbcu);

    // One character by hand: x = s ^ (c << 56), then the three xorshift steps.
    std::uint64_t x = 0x5ea2afbcull ^ (std::uint64_t('A') << 56);
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::uint64_t a = 0;
    seedFromString(a, "A");
    EXPECT_EQ(a, x);

    // Same letters in both orders, so a mix that ignored position would fail here; the repeated
    // "AB" shows the result is repeatable.
    std::uint64_t ab = 0, ba = 0, ab2 = 0;
    seedFromString(ab, "AB");
    seedFromString(ba, "BA");
    seedFromString(ab2, "AB");
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, ab2);
    // "BA" mixes 'A' first, so after 'A' alone the state equals a's.
    std::uint64_t y = a ^ (std::uint64_t('B') << 56);
    y ^= y << 13;
    y ^= y >> 7;
    y ^= y << 17;
    EXPECT_EQ(ba, y);
}

TEST(CubicSpline, ResampleRules)
{
    AM_CubicSpline spline;
    // Filled beforehand so that the check below proves two points clear the output rather than
    // leave it untouched.
    std::vector<AM_CubicSpline::Point> out = {{9, 9}};
    spline.resample({{0, 1}, {3, 2}}, out);
    EXPECT_TRUE(out.empty());

    // A straight line stays a line, and sampling starts at the first x's integer part.
    spline.resample({{0.0f, 1.0f}, {1.5f, 4.0f}, {3.0f, 7.0f}}, out);
    // First point, samples at x = 0, 1 and 2, then the last point, so x = 0 appears twice.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out.front(), (AM_CubicSpline::Point{0.0f, 1.0f}));
    const float xs[] = {0, 0, 1, 2};
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(out[i].first, xs[i]);
        EXPECT_NEAR(out[i].second, 1.0f + 2.0f * xs[i], 1e-5f);
    }
    EXPECT_EQ(out.back(), (AM_CubicSpline::Point{3.0f, 7.0f}));
    for (const auto& s : spline.segments())
    {
        EXPECT_NEAR(s.c, 0.0f, 1e-6f);
        EXPECT_NEAR(s.d, 0.0f, 1e-6f);
    }
}

TEST(CubicSpline, NaturalSplineThroughPoints)
{
    AM_CubicSpline spline;
    const std::vector<AM_CubicSpline::Point> pts = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    spline.build(pts);
    for (const auto& p : pts)
        EXPECT_NEAR(spline.value(p.first), p.second, 1e-5f);
    // Second derivative zero at both ends.
    EXPECT_NEAR(spline.segments().front().c, 0.0f, 1e-6f);
    // With t measured from the segment's start, the second derivative is 2c + 6dt. Here c = 2 and
    // d = -2/3, so at t = 1 it is 4 - 4 = 0.
    const auto& last = spline.segments().back();
    const float h = 1.0f;
    EXPECT_NEAR(2 * last.c + 6 * last.d * h, 0.0f, 1e-5f);
}

TEST(CubicSpline, ZeroWidthIntervalStaysFinite)
{
    AM_CubicSpline spline;
    // Two points share x = 1, so the middle segment has width 0 and a slope divided by it would
    // not be finite.
    spline.build({{0, 0}, {1, 1}, {1, 2}, {2, 0}});
    const auto& s = spline.segments();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].b, 0.0f);
    EXPECT_EQ(s[1].d, 0.0f);
    for (const auto& seg : s)
        EXPECT_TRUE(std::isfinite(seg.a) && std::isfinite(seg.b) && std::isfinite(seg.c) &&
                    std::isfinite(seg.d));
}
