#include "AM_View/effects/AM_ViewFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "AM_View/graphics/AM_FastRandom.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "support/FilterPane.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
// An opaque black pane of w x h: a texture of value t over it becomes grey 255 t.
struct BlackPane
{
    AM_Context c;
    AM_ViewFilterPane pane;
    BlackPane(std::int32_t w, std::int32_t h)
    {
        c.resize(w, h);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                c.setPixel(x, y, 0xFF000000u);
        pane = {&c, {0, 0, static_cast<float>(w), static_cast<float>(h)}, true};
    }
    std::vector<std::uint32_t> textured(AM_View_PNoise& n)
    {
        n.paintFilter(&pane, pane.bounds, true, 0);
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
            for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
                out.push_back(c.getPixel(x, y));
        return out;
    }
};

std::vector<std::uint32_t> texture(const std::function<void(AM_View_PNoise&)>& set, std::int32_t w = 32,
                                   std::int32_t h = 24)
{
    AM_ViewMan vm;
    AM_View_PNoise n(&vm, {0, 0, 128, 32});
    set(n);
    BlackPane p(w, h);
    return p.textured(n);
}
} // namespace

TEST(NoiseField, SamplingFollowsZoomRatioAndShift)
{
    struct Case
    {
        float zoom, ratio, shiftX, shiftY;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {-2, 0.5f, 3.5f, -7}};
    const std::int32_t w = 32, h = 24;
    for (const Case& k : cases)
    {
        const auto got = texture([&](AM_View_PNoise& n) {
            n.Zoom = k.zoom;
            n.Ratio = k.ratio;
            n.ShiftX = k.shiftX;
            n.ShiftY = k.shiftY;
        });
        // The expected field: the picture spans -0.5..0.5 along its longer side.
        std::vector<double> v;
        const double unit = 1.0 / w;
        for (std::int32_t i = 0; i < h; ++i)
            for (std::int32_t j = 0; j < w; ++j)
            {
                const double x = -w * unit / 2 + j * unit;
                const double y = -h * unit / 2 + i * unit;
                v.push_back(perlinNoise2D(x * std::exp2(k.ratio) * std::exp2(k.zoom) + k.shiftX + 2048,
                                          y * std::exp2(k.zoom) / std::exp2(k.ratio) + k.shiftY + 2048, 2, 2, 8));
            }
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        std::uint32_t darkest = 255, brightest = 0;
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            const double t = (v[i] - *lo) / (*hi - *lo);
            const std::uint32_t grey = got[i] & 0xFFu;
            ASSERT_NEAR(static_cast<double>(grey), 255.0 * t, 1.01) << k.zoom << " " << k.ratio << " at " << i;
            darkest = std::min(darkest, grey);
            brightest = std::max(brightest, grey);
        }
        // Stretched to exactly 0..1 before the output step.
        EXPECT_EQ(darkest, 0u);
        EXPECT_EQ(brightest, 255u);
    }
    // Octaves: each at twice the frequency and half the amplitude of the one before.
    EXPECT_DOUBLE_EQ(perlinNoise2D(0.3, 0.7, 2, 2, 2), noise2(0.3, 0.7) + noise2(0.6, 1.4) / 2);
}

TEST(NoiseField, AlgorithmsAndTransfers)
{
    const auto perlin = texture([](AM_View_PNoise&) {});
    EXPECT_EQ(texture([](AM_View_PNoise& n) { n.Algorithm = AM_View_PNoise::kWorley2; }), perlin);
    const auto worley = texture([](AM_View_PNoise& n) {
        n.Algorithm = AM_View_PNoise::kWorley1;
        n.Zoom = 3;
    });
    EXPECT_NE(worley, perlin);
    EXPECT_EQ(worley, texture([](AM_View_PNoise& n) {
                  n.Algorithm = AM_View_PNoise::kWorley1;
                  n.Zoom = 3;
              }));

    // Crossfade at opacity 100 replaces red by the texture; Blend at opacity 0 leaves it.
    AM_ViewMan vm;
    for (std::int32_t transfer : {0, 1})
    {
        AM_View_PNoise n(&vm, {0, 0, 128, 32});
        n.Transfer = transfer;
        n.Opacity = transfer == 1 ? 100.0f : 0.0f;
        BlackPane p(32, 24);
        for (std::int32_t y = 0; y < 24; ++y)
            for (std::int32_t x = 0; x < 32; ++x)
                p.c.setPixel(x, y, 0xFFFF0000u);
        const auto out = p.textured(n);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], transfer == 1 ? perlin[i] : 0xFEFE0000u) << transfer << " " << i;
    }
    // A blend mode: Multiply of the texture over opaque black stays black.
    for (std::uint32_t v : texture([](AM_View_PNoise& n) { n.Transfer = 2; }))
        ASSERT_EQ(v & 0xFFFFFFu, 0u);

    AM_View_Property r[iView_PropertyInterface::kMaxProperties];
    AM_View_PNoise n(&vm, {0, 0, 128, 32});
    ASSERT_EQ(n.describeProperties(r), 12);
    EXPECT_STREQ(r[2].nameList[14].c_str(), "Erase");
    EXPECT_STREQ(r[3].nameList[1].c_str(), "Simplex");
    EXPECT_FLOAT_EQ(r[11].defaultValue, 1.0f);
    EXPECT_FLOAT_EQ(n.Seed, 0.0f);
}

TEST(NoiseField, WorleyStaysDefined)
{
    for (float x : {0.0f, 0.5f, 2048.25f, -3.75f, 1e9f, std::numeric_limits<float>::infinity()})
        for (std::int32_t seed : {0, 7, -1})
        {
            const float v = worleyNoise(x, x * 0.5f, seed);
            EXPECT_TRUE(v >= 0.0f && std::isfinite(v)) << x << " " << seed;
        }
    EXPECT_EQ(worleyNoise(10.3f, 4.2f, 5), worleyNoise(10.3f, 4.2f, 5));
    // Other seeds place other feature points.
    std::vector<float> five, six;
    for (int i = 0; i < 64; ++i)
    {
        five.push_back(worleyNoise(i * 0.37f, i * 0.11f, 5));
        six.push_back(worleyNoise(i * 0.37f, i * 0.11f, 6));
    }
    EXPECT_NE(five, six);
    EXPECT_EQ(noise2(std::nan(""), 0), 0.0);
    // Counts from skin text beyond the records' 10 run as 10 rather than for ever.
    for (std::int32_t algorithm : {AM_View_PNoise::kPerlin, AM_View_PNoise::kAutomaton})
        EXPECT_EQ(texture([&](AM_View_PNoise& n) {
                      n.Algorithm = algorithm;
                      Property_string(&n, "Complexity", "2000000000");
                  }),
                  texture([&](AM_View_PNoise& n) {
                      n.Algorithm = algorithm;
                      n.Complexity = 10;
                  }))
            << algorithm;
    EXPECT_TRUE(std::isfinite(perlinNoise2D(2048, 2048, 2, 9, 10)));
}

TEST(NoiseAutomaton, StartStateWrapAndIterations)
{
    // Complexity 0 shows the clamped start state of the seed's generator.
    const auto start = texture([](AM_View_PNoise& n) {
        n.Algorithm = AM_View_PNoise::kAutomaton;
        n.Complexity = 0;
        n.Seed = 3;
    });
    AM_FastRandom g;
    g.b = 3;
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(start[i] & 0xFFu, static_cast<std::uint32_t>(255.0f * (g.nextOneToTwo() - 1.0f))) << i;

    // The disc wraps around the edges: a cell at (0, 0) is seen from the far columns
    // and rows, by the inner weight within 3, the ring's up to 5, then not at all.
    const std::int32_t w = 20, h = 16;
    std::vector<float> field(static_cast<std::size_t>(w * h), 0.0f);
    field[0] = 1.0f;
    struct Case
    {
        std::int32_t x, y;
        float expected;
    };
    const Case cases[] = {{w - 1, 0, 2.0f}, {w - 3, 0, 2.0f}, {w - 4, 0, -3.0f}, {w - 5, 0, -3.0f},
                          {w - 6, 0, 0.0f}, {0, h - 2, 2.0f}, {w - 3, h - 3, -3.0f}, {3, 4, -3.0f}, {4, 4, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AM_View_PNoise::automatonResponseOf(field.data(), w, h, c.x, c.y, 2.0f, 3.0f), c.expected)
            << c.x << "," << c.y;
    // A field narrower than the disc wraps more than once.
    std::vector<float> tiny(2, 1.0f);
    EXPECT_FLOAT_EQ(AM_View_PNoise::automatonResponseOf(tiny.data(), 2, 1, 0, 0, 1.0f, 0.0f), 29.0f);

    // Iterations drive the cells towards black and white spots; the same settings repeat.
    auto spots = [] {
        return texture(
            [](AM_View_PNoise& n) {
                n.Algorithm = AM_View_PNoise::kAutomaton;
                n.Complexity = 6;
                n.Alpha = 1.0f;
                n.Beta = 0.4f;
                n.Seed = 11;
            },
            40, 30);
    };
    const auto a = spots();
    EXPECT_EQ(a, spots());
    std::int32_t black = 0, white = 0;
    for (std::uint32_t v : a)
    {
        black += (v & 0xFFu) == 0u;
        white += (v & 0xFFu) == 255u;
    }
    EXPECT_GT(black + white, 40 * 30 * 9 / 10);
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
}

TEST(NoiseField, NullPixelsAndGolden)
{
    TestLogCapture log;
    AM_ViewMan vm;
    AM_View_PNoise n(&vm, {0, 0, 128, 32});
    AM_Context empty;
    AM_ViewFilterPane noPixels{&empty, {0, 0, 10, 10}, true};
    EXPECT_FALSE(n.paintFilter(&noPixels, noPixels.bounds, true, 0));
    EXPECT_EQ(TestLogCapture::countEqual("Perlin on NULL"), 1);

    // The same settings give the same texture in every run: the tables come from a
    // fixed seed. Perlin, cellular and automaton over the test pane.
    TestFilterPane p(48, 32);
    AM_View_PNoise worley(&vm, {0, 0, 128, 32});
    worley.Algorithm = AM_View_PNoise::kWorley1;
    worley.Zoom = 3;
    worley.Transfer = 2;
    AM_View_PNoise automaton(&vm, {0, 0, 128, 32});
    automaton.Algorithm = AM_View_PNoise::kAutomaton;
    automaton.Complexity = 4;
    automaton.Alpha = 1;
    automaton.Beta = 0.4f;
    automaton.Opacity = 40;
    n.Opacity = 60;
    p.paint(n);
    p.paint(worley);
    p.paint(automaton);
    EXPECT_TRUE(GoldenPng::matches("noise_filters",
                                   GoldenPng::fromBuffer(p.context.getPixels(), 48, 32, p.context.getStride()), 2));
}

// The cellular noise written out again: a 32-bit hash per cell of the 3 x 3 around the
// sample gives its feature point; the value is sqrt(F1 + F2 - F3) of the sorted squared
// distances.
TEST(NoiseFormula, WorleyFollowsTheCellHash)
{
    const auto frac = [](std::uint32_t v) { return static_cast<float>(v & 0x7FFFFFu) / 8388608.0f; };
    const auto expected = [&](float x, float y, std::int32_t seed)
    {
        std::vector<float> d(17, 6666.0f);
        const auto fx = static_cast<std::int32_t>(std::floor(x)),
                   fy = static_cast<std::int32_t>(std::floor(y));
        for (std::int32_t cx = fx - 1; cx <= fx + 1; ++cx)
            for (std::int32_t cy = fy - 1; cy <= fy + 1; ++cy)
            {
                const std::uint32_t ux = static_cast<std::uint32_t>(cx), uy = static_cast<std::uint32_t>(cy);
                const std::uint32_t h =
                    (uy ^ ((ux + static_cast<std::uint32_t>(seed)) ^ 0x811C9DC5u) * 16777619u) * 0xCEF9134Bu +
                    0xD3DC167Eu;
                const float px = static_cast<float>(cx) + frac(h) - x;
                const float py = static_cast<float>(cy) + frac(h * 1103515245u + 12345u) - y;
                d.push_back(px * px + py * py);
            }
        std::sort(d.begin(), d.end());
        const float v = d[0] + d[1] - d[2];
        return v > 0.0f ? std::sqrt(v) : 0.0f;
    };
    const struct
    {
        float x, y;
        std::int32_t seed;
    } cases[] = {{2048.3f, 2047.9f, 0},
                 {2051.75f, 2049.5f, 1},
                 {-3.2f, 7.9f, 7},
                 {0.5f, 0.5f, 42},
                 {100.01f, -0.99f, 3}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(worleyNoise(c.x, c.y, c.seed), expected(c.x, c.y, c.seed)) << c.x << " " << c.y;
}

// The automaton written out again over a small pane: the seed's generator fills the start
// state, each iteration compares the previous state's mean with the disc response of every
// cell (inner disc weighted by Alpha, the ring by -Beta, wrapping round the edges) and
// steps the cell up or down by one; the output is 255 x the clamped state.
TEST(NoiseFormula, AutomatonFollowsItsIterationRule)
{
    const std::int32_t w = 13, h = 9, iterations = 3;
    const float alpha = 1.3f, beta = 0.45f;
    std::vector<float> state(static_cast<std::size_t>(w * h));
    std::uint32_t s = 5, u = 0;
    for (float& v : state)
    {
        u += 859219139u;
        s = (s ^ 0x8C52Fu) + u;
        v = static_cast<float>(s & 0x7FFFFFu) / 8388608.0f;
    }
    for (std::int32_t k = 0; k < iterations; ++k)
    {
        const std::vector<float> previous = state;
        double sum = 0.0;
        for (float v : previous)
            sum += v;
        const double mean = sum / static_cast<double>(previous.size());
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
            {
                float r = 0.0f;
                for (std::int32_t dy = -5; dy <= 5; ++dy)
                    for (std::int32_t dx = -5; dx <= 5; ++dx)
                    {
                        const std::int32_t q = dx * dx + dy * dy;
                        if (q > 25) continue;
                        const std::int32_t px = ((x + dx) % w + w) % w, py = ((y + dy) % h + h) % h;
                        r += (q <= 9 ? alpha : -beta) * previous[static_cast<std::size_t>(py * w + px)];
                    }
                state[static_cast<std::size_t>(y * w + x)] += mean < r ? 1.0f : -1.0f;
            }
    }
    const auto got = texture(
        [&](AM_View_PNoise& n)
        {
            n.Algorithm = AM_View_PNoise::kAutomaton;
            n.Complexity = iterations;
            n.Alpha = alpha;
            n.Beta = beta;
            n.Seed = 5;
        },
        w, h);
    ASSERT_EQ(got.size(), state.size());
    std::size_t between = 0;
    for (std::size_t i = 0; i < state.size(); ++i)
    {
        const float t = std::clamp(state[i], 0.0f, 1.0f);
        between += t > 0.0f && t < 1.0f;
        EXPECT_EQ(got[i] & 0xFFu, static_cast<std::uint32_t>(255.0f * t)) << i;
    }
    EXPECT_LT(between, state.size()); // the iterations have moved cells past the ends
}

// With a colour in the "NoiseGradient" slot the texture is that colour at t, its alpha
// multiplied by the pixel's alpha and the opacity, then premultiplied; "Crossfade" first
// multiplies the pixels by 255 - opacity x 255.
TEST(NoiseFormula, ColouredTextureAndCrossfadeBytes)
{
    AM_ViewMan vm;
    AM_Colour red(&vm, nullptr, 0xFF0000FFu);
    for (const std::int32_t transfer : {0, 1})
    {
        AM_View_PNoise n(&vm, {0, 0, 128, 32});
        n.setColour(&red, 0);
        n.Opacity = 50.0f;
        n.Transfer = transfer;
        BlackPane p(8, 6);
        for (std::int32_t y = 0; y < 6; ++y)
            for (std::int32_t x = 0; x < 8; ++x)
                p.c.setPixel(x, y, 0xFF00C800u); // opaque green 200
        for (std::uint32_t v : p.textured(n))
        {
            // T: alpha int(0.5 x 255) = 127, red int(1 x 127) = 127.
            const std::uint32_t pa = transfer == 1 ? (255u * 127u + 127u) >> 8 : 255u;
            const std::uint32_t pg = transfer == 1 ? (200u * 127u + 127u) >> 8 : 200u;
            const std::uint32_t inv = 255u - 127u;
            EXPECT_NEAR(static_cast<int>((v >> 16) & 0xFFu), 127, 1) << transfer;
            EXPECT_NEAR(static_cast<int>((v >> 8) & 0xFFu), static_cast<int>((pg * inv + 127u) >> 8), 1)
                << transfer;
            EXPECT_NEAR(static_cast<int>(v >> 24), static_cast<int>(127u + ((pa * inv + 127u) >> 8)), 1)
                << transfer;
        }
    }
}

// Gradient noise is zero on the lattice (both fractions 0 make every dot product 0) and
// continuous between; also where the offset coordinate crosses zero, far out at the ends of
// zoom and ratio, where truncation towards zero would put a seam.
TEST(NoiseFormula, GradientNoiseVanishesOnTheLatticeAndHasNoSeam)
{
    for (double x : {0.0, 1.0, 17.0, 2048.0, -3.0, -4100.0})
        for (double y : {0.0, 5.0, 2047.0, -1.0})
            EXPECT_EQ(noise2(x, y), 0.0) << x << " " << y;
    for (double at : {2048.37, -4096.0, -4095.5, -4097.0, -5000.0, -9000.25})
    {
        const double e = 1e-6;
        EXPECT_NEAR(noise2(at - e, 0.3), noise2(at + e, 0.3), 1e-4) << at;
        EXPECT_NEAR(noise2(0.3, at - e), noise2(0.3, at + e), 1e-4) << at;
    }
}
