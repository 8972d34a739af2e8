/*
 * Fills paths with softwareFillPath into small 32-bit pixel buffers and checks what arrives there.
 * Canvas ties a buffer, a rasterizer and a solid colour together, and the helpers rect, circle and
 * joined build the point lists. Depending on the rule under test, the expected result is an exact
 * pixel word, a second canvas filled another way, the area of a triangle or a stored golden
 * picture. The last test covers the golden picture helper by itself, without a rasterizer.
 */
#include "AM_View/graphics/AM_PathRasterizer.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
// Buffer words are 0xAARRGGBB, while AM_Colour takes 0xRRGGBBAA: opaque red is 0xFF0000FF as a
// colour and 0xFFFF0000 as a pixel.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

// A buffer with a rasterizer aimed at all of it, filling in opaque black by default.
struct Canvas
{
    std::int32_t width, height;
    std::vector<std::uint32_t> pixels;
    // Holds raw pointers to pixels and colour of the same Canvas. A copied Canvas would carry
    // pointers to the original's members, and resizing pixels could leave r.pixels dangling.
    AM_PathRasterizer r;
    AM_Colour colour;

    // The background comes first, so Canvas c(0, 32, 24) is a transparent buffer 32 wide and 24
    // high.
    explicit Canvas(std::uint32_t background = kWhite, std::int32_t w = 16, std::int32_t h = 16)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), background)
    {
        r.pixels = pixels.data();
        // The stride counts bytes, four to a pixel: 16 pixels give 64. The image() helper passes
        // its row length in pixels instead.
        r.stride = w * 4;
        clip(0, 0, w, h);
        r.colour = &colour;
    }
    // Right and bottom are exclusive, which is why the constructor can pass the width and height
    // themselves.
    void clip(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
    {
        r.clipLeft = left;
        r.clipTop = top;
        r.clipRight = right;
        r.clipBottom = bottom;
    }
    void fill(const std::vector<vec2>& path) { softwareFillPath(r, path); }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    GoldenPng::Image image() const { return GoldenPng::fromBuffer(pixels.data(), width, height, width); }
};

// The points run top left, bottom left, bottom right, top right with y growing downwards.
// Reversing them keeps the area and turns the winding, which matters once two subpaths share a
// fill.
std::vector<vec2> rect(float x, float y, float w, float h, bool reversed = false)
{
    std::vector<vec2> p{{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    if (reversed) std::reverse(p.begin(), p.end());
    return p;
}

// The break marker keeps the two outlines apart; without it the points of b would simply continue
// the outline of a.
std::vector<vec2> joined(std::vector<vec2> a, const std::vector<vec2>& b)
{
    a.push_back(kBreakMarker);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The angle grows from the right towards the bottom, so a circle winds the opposite way to an
// unreversed rect, and joining the two cuts a hole. The first point is not repeated at the end.
std::vector<vec2> circle(float cx, float cy, float radius, int points)
{
    std::vector<vec2> p;
    for (int i = 0; i < points; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / points;
        p.push_back({cx + radius * static_cast<float>(std::cos(a)), cy + radius * static_cast<float>(std::sin(a))});
    }
    return p;
}

// Pixels inside [x0, x1) x [y0, y1) are `inside`, all others `outside`.
void expectBlock(const Canvas& c, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                 std::uint32_t inside, std::uint32_t outside)
{
    // An empty block such as 0, 0, 0, 0 makes the whole buffer count as outside. ASSERT_EQ leaves
    // just this helper at the first wrong pixel; the calling test carries on.
    for (std::int32_t y = 0; y < c.height; ++y)
        for (std::int32_t x = 0; x < c.width; ++x)
        {
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            ASSERT_EQ(c.at(x, y), in ? inside : outside) << "pixel " << x << ", " << y;
        }
}

// A gradient from opaque red to half-transparent blue in a view manager of its own.
struct RedToBlue
{
    // Declared before g, so the view manager is constructed by the time g's initializer passes its
    // address on.
    AM_ViewMan vm;
    AM_Colour* g = new AM_Colour(&vm, "red to blue", 0xFF0000FF);
    RedToBlue()
    {
        auto* end = new AM_Colour(&vm, "blue end", 0x0000FF80);
        end->setLocation(1.0f);
        g->add(end);
        vm.addColour(g);
    }
};
} // namespace

TEST(PathRasterizer, PathsOfFewerThanThreePointsAndFlatPathsDrawNothing)
{
    Canvas c;
    c.fill({{1, 1}, {9, 9}});
    // Three points pass a check on the number of points, but they lie on one row and enclose no
    // area.
    c.fill({{1, 5}, {9, 5}, {4, 5}});
    expectBlock(c, 0, 0, 0, 0, 0, kWhite);
    EXPECT_EQ(c.r.pixelsWritten, 0u);
}

TEST(PathRasterizer, PixelAlignedRectanglesCoverExactlyTheirPixels)
{
    struct Case
    {
        float x, y, w, h;
        bool reversed;
    };
    for (const Case& k : {Case{2, 3, 5, 4, false}, Case{2, 3, 5, 4, true}, Case{0, 0, 16, 16, false},
                          Case{7, 7, 1, 1, false}, Case{3, 1, 2, 12, true}})
    {
        Canvas c;
        c.fill(rect(k.x, k.y, k.w, k.h, k.reversed));
        SCOPED_TRACE(testing::Message() << k.x << ' ' << k.y << ' ' << k.w << ' ' << k.h << ' ' << k.reversed);
        expectBlock(c, static_cast<int>(k.x), static_cast<int>(k.y), static_cast<int>(k.x + k.w),
                    static_cast<int>(k.y + k.h), kBlack, kWhite);
        // A 5 x 4 rectangle must report 20: a pixel written twice, or a write that changed
        // nothing, would show here and not in the colours.
        EXPECT_EQ(c.r.pixelsWritten, static_cast<std::uint32_t>(k.w * k.h));
    }
}

TEST(PathRasterizer, SameWindingSaturatesAndOppositeWindingCutsAHole)
{
    Canvas overlap(0);
    // Half alpha on a transparent background makes double coverage visible; with an opaque colour
    // the overlap would look the same either way.
    overlap.colour.setRGBAf(1, 1, 1, 0.5f);
    overlap.fill(joined(rect(2, 2, 6, 6), rect(4, 4, 6, 6)));
    const std::uint32_t once = overlap.at(3, 3);
    EXPECT_EQ(overlap.at(5, 5), once) << "the overlap is covered once, not twice";
    EXPECT_EQ(overlap.at(9, 9), once);

    Canvas hole;
    // The outer square covers 2 to 12 and the hole 5 to 9, both ends exclusive, so (9, 9) is the
    // first pixel past the hole's corner and is filled again.
    hole.fill(joined(rect(2, 2, 10, 10), rect(5, 5, 4, 4, true)));
    EXPECT_EQ(hole.at(3, 3), kBlack);
    EXPECT_EQ(hole.at(6, 6), kWhite) << "the reversed subpath leaves a hole";
    EXPECT_EQ(hole.at(9, 9), kBlack);
}

TEST(PathRasterizer, NothingIsWrittenOutsideTheClip)
{
    // The shape reaches past the buffer on all four sides, so both canvases have to cut edges, one
    // at the buffer and one at the smaller clip.
    const std::vector<vec2> wide = {{-20, -10}, {40, 3}, {30, 30}, {-5, 25}};
    Canvas full;
    full.fill(wide);
    Canvas clipped;
    clipped.clip(4, 5, 11, 12);
    clipped.fill(wide);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
        {
            const bool inside = x >= 4 && x < 11 && y >= 5 && y < 12;
            // Inside the clip the fill is the one without clip: edges left of it still count.
            ASSERT_EQ(clipped.at(x, y), inside ? full.at(x, y) : kWhite) << x << ", " << y;
        }
}

TEST(PathRasterizer, HalfCoverageGoesThroughThePowerCurve)
{
    Canvas c;
    c.fill(rect(2.5f, 2, 4, 1));
    // coverage 0.5: weight (127 / 255) ^ 0.6 x 255 = 167, and white keeps 88 of 255.
    EXPECT_EQ(c.at(2, 2), 0xFF585858u);
    EXPECT_EQ(c.at(3, 2), kBlack);
    // The expected value starts from 127 / 255 because 0.5 x 255 = 127.5 drops to the whole step
    // 127 before the power is taken. The weight is about 0.658, where 0.5 ^ 0.6 would give 0.660.
    EXPECT_FLOAT_EQ(rasterCoverageWeight(0.5f), static_cast<float>(std::pow(127.0 / 255.0, 0.6)));

    // A sloped edge: the diagonal of a right triangle halves the pixels it crosses.
    Canvas t;
    t.fill({{0, 0}, {0, 4}, {4, 0}});
    for (std::int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(t.at(i, 3 - i), 0xFF585858u) << i;
        // Pixel (0, 3) lies on the diagonal itself and was checked above as a half pixel, so the
        // full pixels of the left column stop at (0, 2).
        if (i < 3)
        {
            EXPECT_EQ(t.at(0, i), kBlack);
        }
    }
    EXPECT_EQ(t.at(3, 3), kWhite);
}

TEST(PathRasterizer, CoverageAddsUpToTheAreaOfAnyTriangle)
{
    // The coverage behind each alpha byte of an opaque white fill over transparent black:
    // the middle of the coverage step whose weight truncates to that byte.
    std::vector<double> coverageOf(256, -1.0);
    // The 1e-6 lifts k / 255 safely into step k, as rounding could otherwise drop it to k - 1. For
    // k = 127 the weight truncates to byte 167, which then stands for 127.5 / 255 = 0.5. Bytes
    // that no step reaches keep -1: step 1 already gives 9, so 1 to 8 stay unused.
    for (int k = 0; k < 255; ++k)
        coverageOf[static_cast<std::size_t>(255.0f * rasterCoverageWeight(k / 255.0f + 1e-6f))] = (k + 0.5) / 255.0;
    // Untouched pixels must count as exactly nothing. With the step's middle of 0.5 / 255, the
    // 1024 pixels of a canvas could add up to 2 to the area, more than the tolerance allows for a
    // small triangle.
    coverageOf[0] = 0.0;
    coverageOf[255] = 1.0;

    // A fixed seed and wrapping unsigned arithmetic give the same 60 triangles in each run. The
    // top 24 bits divided by 2^24 fit a float exactly and stay below 1.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 60; ++i)
    {
        Canvas c(0, 32, 32);
        c.colour.setRGBA32(0xFFFFFFFF);
        // The corners lie between 1 and 31, inside the 32-pixel canvas, so no area is lost to the
        // clip. Brace lists evaluate from left to right, which fixes the draw each coordinate
        // gets.
        const vec2 a{next() * 30 + 1, next() * 30 + 1}, b{next() * 30 + 1, next() * 30 + 1},
            d{next() * 30 + 1, next() * 30 + 1};
        c.fill({a, b, d});
        // Half the cross product of two sides; fabs is needed because the random corners wind
        // either way.
        const double area = std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2.0;
        double covered = 0.0;
        for (std::uint32_t p : c.pixels)
        {
            const double cov = coverageOf[p >> 24];
            ASSERT_GE(cov, 0.0) << "an alpha byte no coverage gives: " << (p >> 24);
            covered += cov;
        }
        // The tolerance is one percent for the coverage steps plus half a pixel, which matters
        // most for thin triangles.
        EXPECT_NEAR(covered, area, 0.01 * area + 0.5) << "triangle " << i;
    }
}

TEST(PathRasterizer, OpaqueRunsWriteTheColourWordAndShortRunsBlendToTheSame)
{
    for (float width : {5.0f, 4.0f})
    {
        // A translucent background of unequal bytes shows up in the result if a run mixes in any
        // of it.
        Canvas c(0x80402010u);
        c.colour.setRGBA32(0x336699FF);
        c.fill(rect(1, 1, width, 1));
        for (std::int32_t x = 1; x < 1 + static_cast<std::int32_t>(width); ++x)
            EXPECT_EQ(c.at(x, 1), 0xFF336699u) << "width " << width << ", pixel " << x;
        EXPECT_EQ(c.at(0, 1), 0x80402010u);
    }
}

TEST(PathRasterizer, NearlyVerticalEdgesAreDrawnAtTheirMeanX)
{
    // The left edge has a mean x of 3.5 in all three shapes. Drawn as it leans, the 3.496 to 3.504
    // edge would give pixel 3 coverage step 128 in its top row and 126 in its bottom row, instead
    // of 127 throughout.
    Canvas straight;
    straight.fill({{3.5f, 1}, {3.5f, 9}, {8, 9}, {8, 1}});
    Canvas leaning;
    leaning.fill({{3.496f, 1}, {3.504f, 9}, {8, 9}, {8, 1}}); // 0.008 apart
    Canvas shallow;
    shallow.fill({{3.497f, 1}, {3.503f, 9}, {8, 9}, {8, 1}}); // slope 0.00075 per row
    EXPECT_EQ(leaning.pixels, straight.pixels);
    EXPECT_EQ(shallow.pixels, straight.pixels);
}

TEST(PathRasterizer, PathsOfMoreThan32768PointsFill)
{
    Canvas c(0, 64, 64);
    c.colour.setRGBA32(0xFFFFFFFF);
    // Points from 32768 on cover the angles from about 295 to 360 degrees, the upper right of the
    // circle, whose top lies at y = 12.
    c.fill(circle(32, 32, 20, 40000));
    EXPECT_EQ(c.at(32, 32), kWhite) << "the centre";
    EXPECT_EQ(c.at(32, 14), kWhite) << "inside, near the part drawn by the last points";
    EXPECT_EQ(c.at(32, 10), 0u) << "outside";
    EXPECT_EQ(c.at(32, 50), kWhite);
}

TEST(PathRasterizer, AGradientOnASingleRowTakesItsFirstColour)
{
    RedToBlue grad; // rotation 0: a vertical line, one colour per row
    Canvas c;
    c.r.colour = grad.g;
    c.r.shading = AM_PathRasterizer::kLinearGradient;
    c.fill(rect(1, 3, 10, 1));
    EXPECT_EQ(c.at(5, 3), 0xFFFF0000u);

    Canvas across(0); // kind 1 along a horizontal line: the opaque start stays opaque
    grad.g->setRotation(2);
    across.r.colour = grad.g;
    across.r.shading = AM_PathRasterizer::kLinearGradient;
    across.fill(rect(0, 0, 16, 2));
    EXPECT_EQ(across.at(0, 1), 0xFFFF0000u);
    // The colour is taken at x = 15 and not at the pixel's middle: 1 - 15 / 16 x 0.498 gives an
    // alpha of about 0.533.
    EXPECT_EQ(across.at(15, 1) >> 24, colourByte(1.0f + 15.0f / 16.0f * (128 / 255.0f - 1.0f)))
        << "pixel 15 of 16 on the way to alpha 0x80";
    // The canvases share one gradient object, so the rotation has to go back to 0 before the next
    // fill expects rows.
    grad.g->setRotation(0);

    Canvas tall;
    tall.r.colour = grad.g;
    tall.fill(rect(0, 0, 4, 16));
    EXPECT_EQ(tall.at(0, 5), tall.at(3, 5)) << "a vertical line gives one colour per row";
    EXPECT_NE(tall.at(0, 0), tall.at(0, 15));
}

TEST(PathRasterizer, BadInputIsLoggedAndLeavesTheNextFillIntact)
{
    TestLogCapture log;
    Canvas c;
    c.r.shading = 2;
    c.fill(rect(1, 1, 5, 5));
    EXPECT_EQ(log.countEqual("Shading #2 not implemented"), 1);
    c.r.shading = AM_PathRasterizer::kShader; // and no shader
    c.fill(rect(1, 1, 5, 5));
    // Back to a working shading, so the bad point is the one reason left for refusing the next
    // fill.
    c.r.shading = AM_PathRasterizer::kSolid;
    c.fill({{1, 1}, {NAN, 4}, {5, 5}});
    EXPECT_EQ(log.countContaining("not finite"), 1);
    expectBlock(c, 0, 0, 0, 0, 0, kWhite);
    // The cells of the refused fills are gone: this fill shows only its own rectangle.
    c.fill(rect(8, 8, 2, 2));
    expectBlock(c, 8, 8, 10, 10, kBlack, kWhite);
}

TEST(PathRasterizerGolden, GradientAndShaderFills)
{
    RedToBlue grad;
    struct Case
    {
        const char* name;
        std::uint32_t shading;
        std::int32_t rotation;
    };
    // Kind 1 along the gradient's own line (rotation 2: left to right, 1: diagonal); kind 0
    // with rotation 0 paints one colour per row.
    for (const Case& k : {Case{"raster_gradient_horizontal", AM_PathRasterizer::kLinearGradient, 2},
                          Case{"raster_gradient_diagonal", AM_PathRasterizer::kLinearGradient, 1},
                          Case{"raster_gradient_rows", AM_PathRasterizer::kSolid, 0}})
    {
        Canvas c(0, 32, 24);
        grad.g->setRotation(k.rotation);
        c.r.colour = grad.g;
        c.r.shading = k.shading;
        // The hole spans 12 to 20 by 8 to 16, centred on the circle's own centre.
        c.fill(joined(circle(16, 12, 10.5f, 48), rect(12, 8, 8, 8))); // the square turns the other way: a hole
        EXPECT_TRUE(GoldenPng::matches(k.name, c.image(), 0));
    }

    // A shader that fades the colour's alpha with the distance from (16, 12).
    struct Rings : PathShader
    {
        bool shadePixel(const vec2& p, AM_Colour& colour) override
        {
            const float d = std::hypot(p.x - 16.0f, p.y - 12.0f);
            // Green falls from 1 at the centre to 1 / 12 at distance 11, while alpha climbs from 0
            // towards 1 anew every 4 pixels; at distance 6 both are 0.5. Red and blue are written
            // back as read, so nothing builds up from pixel to pixel.
            colour.setRGBAf(colour.getRed(), 1.0f - d / 12.0f, colour.getBlue(), std::fmod(d, 4.0f) / 4.0f);
            return true;
        }
    } rings;
    Canvas s(0xFF202020u, 32, 24);
    s.colour.setRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    s.r.shading = AM_PathRasterizer::kShader;
    s.r.shader = &rings;
    s.r.shaderOffset = {0.5f, 0.5f};
    s.fill(circle(16, 12, 11, 40));
    EXPECT_TRUE(GoldenPng::matches("raster_shader_rings", s.image(), 0));
}

TEST(GoldenPng, RoundTripsPremultipliedPixelsAndReportsMismatches)
{
    GoldenPng::Image image;
    image.width = 3;
    image.height = 2;
    // No colour byte exceeds its alpha byte, as premultiplied pixels require. The set includes
    // fully transparent, alpha 1, half and opaque pixels.
    image.pixels = {0x00000000u, 0x80402010u, 0xFFFFFFFFu, 0x01010101u, 0x7F7F0000u, 0xFF123456u};
    std::string error;
    // Written under the temporary folder, never into whatever folder the binary runs in.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("sarvo_golden_roundtrip_" + std::to_string(::getpid()) + ".png"))
                                 .string();
    ASSERT_TRUE(GoldenPng::write(path, image, error)) << error;
    GoldenPng::Image back;
    const bool readBack = GoldenPng::read(path, back, error);
    // Removed before the result is asserted, so a failed read leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(readBack) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.pixels, image.pixels) << "translucent pixels keep their premultiplied bytes";
    EXPECT_FALSE(GoldenPng::read("no such file.png", back, error));
}
