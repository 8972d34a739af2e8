/*
 * Checks the filters by painting them onto small test panes and comparing the pixels with direct
 * context operations, with an untouched pane or with values worked out by hand. The standard
 * filter is covered first: its neutral state, the mapping of its properties to operations, the
 * cases it refuses, its noise and its property records. The float map blur, the bump filter and
 * the two stack adjustments follow. Log lines serve as a second witness where a filter reports a
 * start, a finish or a context without pixels.
 */
#include "AM_View/effects/AM_ViewFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "support/FilterPane.h"
#include "support/LogCapture.h"

TEST(StandardFilter, InitialValuesChangeNothing)
{
    AM_ViewMan vm;
    AM_View_StandardFilter f(&vm, {0, 0, 128, 32});
    TestFilterPane p;
    const auto before = p.pixels();
    // Cleared just before painting, so the label read at the end was set by this paint.
    p.context.clearOperationMark();
    EXPECT_TRUE(p.paint(f));
    EXPECT_EQ(p.pixels(), before);
    EXPECT_STREQ(p.context.getOperationLabel(), "filter"); // the pass's access, no operation after it
}

// Paints the filter on one pane and runs the reference operation on a second, equal one; the two
// must match pixel for pixel. Percent properties reach the context divided by 100, so Brightness
// 20 becomes 0.2, while Gamma is handed over unchanged.
TEST(StandardFilter, EachAdjustmentCallsItsOperation)
{
    struct Case
    {
        // Printed on a mismatch, to tell which row failed.
        const char* name;
        std::function<void(AM_View_StandardFilter&)> set;
        std::function<void(AM_Context&)> reference;
    };
    const Case cases[] = {
        {"opacity 100 is not applied", [](auto& f) { f.Opacity = 100; }, [](AM_Context&) {}},
        {"opacity 99.75", [](auto& f) { f.Opacity = 99.75f; }, [](AM_Context& c) { c.alpha(0.9975f); }},
        {"brightness", [](auto& f) { f.Brightness = 20; }, [](AM_Context& c) { c.brightnessContrast(0.2f, 0); }},
        {"contrast", [](auto& f) { f.Contrast = -40; }, [](AM_Context& c) { c.brightnessContrast(0, -0.4f); }},
        {"gamma", [](auto& f) { f.Gamma = 1.5f; }, [](AM_Context& c) { c.gamma(1.5f); }},
        {"blur at the GUI scale", [](auto& f) { f.Blur = 3; }, [](AM_Context& c) { c.gauss(6); }},
        {"hue -30 as 330",
         [](auto& f) { f.Hue = -30; },
         [](AM_Context& c) { c.hsv(330, 0, 0, false); }},
        {"hue mode colourizes",
         [](auto& f) {
             // Tint picks the operation: 1 calls hsv with its last argument true, 2 calls tint
             // instead, and the hue row above, which leaves Tint alone, gets hsv with false.
             f.Hue = 40;
             f.Tint = 1;
             f.Saturation = 50;
         },
         [](AM_Context& c) { c.hsv(40, 0.5f, 0, true); }},
        {"tint mode",
         [](auto& f) {
             f.Hue = 200;
             f.Tint = 2;
             f.Value = -25;
         },
         [](AM_Context& c) { c.tint(200, 0, -0.25f); }},
        {"in order: levels before opacity",
         [](auto& f) {
             f.Gamma = 0.5f;
             f.Opacity = 50;
         },
         [](AM_Context& c) {
             c.gamma(0.5f);
             c.alpha(0.5f);
         }},
    };
    for (const Case& c : cases)
    {
        AM_ViewMan vm;
        // A scale of 2 makes the blur row's radius 3 arrive as gauss(6); at scale 1 that row
        // couldn't tell whether the scale was applied.
        vm.setGuiScale(2.0f);
        AM_View_StandardFilter f(&vm, {0, 0, 128, 32});
        c.set(f);
        TestFilterPane filtered;
        TestFilterPane expected;
        filtered.paint(f);
        c.reference(expected.context);
        EXPECT_EQ(filtered.pixels(), expected.pixels()) << c.name;
    }
}

// Changes one condition at a time and expects a refusal that leaves the pixels alone. The last
// call paints with the same filter, which shows that the refusals came from the conditions and not
// from a filter without effect.
TEST(StandardFilter, PassSkipsWhatItCannotFilter)
{
    AM_ViewMan vm;
    AM_View_StandardFilter f(&vm, {100, 100, 20, 20});
    f.Gamma = 0.5f;
    TestFilterPane p;
    const auto before = p.pixels();
    const AM_Rect area{0, 0, 48, 32};

    f.ParentBounds = false; // its own rectangle lies outside the painted area
    EXPECT_FALSE(f.paintFilter(&p.pane, area, true, 0));
    f.ParentBounds = true; // without a parent it still works on its own rectangle
    EXPECT_FALSE(f.paintFilter(&p.pane, area, true, 0));
    // From here the filter has an area that overlaps the painted one, so the next refusals are due
    // to the flag, the hidden state and the pane alone.
    f.setParentRect(&p.pane.bounds);
    EXPECT_FALSE(f.paintFilter(&p.pane, area, false, 0));
    EXPECT_FALSE(f.paintFilter(&p.pane, area, true, AM_View_Filter::kStateHidden));
    AM_ViewFilterPane direct = p.pane;
    direct.paintsOffscreen = false;
    EXPECT_FALSE(f.paintFilter(&direct, area, true, 0));
    EXPECT_EQ(p.pixels(), before);

    TestLogCapture log;
    // Never resized, so it has no pixels. The filter logs this and returns false.
    AM_Context empty;
    AM_ViewFilterPane noPixels{&empty, {0, 0, 48, 32}, true};
    EXPECT_FALSE(f.paintFilter(&noPixels, area, true, 0));
    EXPECT_EQ(TestLogCapture::countEqual("Standard on NULL"), 1);
    EXPECT_TRUE(f.paintFilter(&p.pane, area, true, 0));
    EXPECT_EQ(TestLogCapture::countEqual("start standard"), 1);
    EXPECT_NE(p.pixels(), before);
}

// The noise must repeat for the same name, even in a new filter under a new view manager, and
// differ for another name. A random source that varied between runs would break the first half,
// and with it any stored picture.
TEST(StandardFilter, NoiseFollowsTheName)
{
    auto noisy = [](const char* name, std::int32_t type, float softness) {
        AM_ViewMan vm;
        AM_View_StandardFilter f(&vm, {0, 0, 128, 32});
        f.setName(name);
        f.Noise = 100;
        f.NoiseType = type;
        f.NoiseSoftness = softness;
        TestFilterPane p;
        // Opaque black over the whole 48 x 32 pane gives the noise a known ground, so the grey
        // levels measured below come from the noise alone.
        p.context.setColourRGBA32(0x000000ffu);
        p.context.fillRect({0, 0, 48, 32});
        p.paint(f);
        return p.pixels();
    };
    for (std::int32_t type : {0, 1})
    {
        EXPECT_EQ(noisy("Grain", type, 0), noisy("Grain", type, 0)) << type;
        EXPECT_NE(noisy("Grain", type, 0), noisy("Grit", type, 0)) << type;
    }
    // Mono noise over opaque black replaces it by the stretched map: 0 up to 255 grey.
    for (float softness : {0.0f, 3.0f})
    {
        const auto mono = noisy("Grain", 0, softness);
        std::uint32_t lo = 255, hi = 0;
        for (std::uint32_t w : mono)
        {
            EXPECT_EQ(w >> 24, 255u);
            // Compares the two lowest colour bytes, which are equal in a grey pixel.
            EXPECT_EQ(w & 0xFFu, (w >> 8) & 0xFFu);
            lo = std::min(lo, w & 0xFFu);
            hi = std::max(hi, w & 0xFFu);
        }
        // The range is checked for the softened map too: blurring narrows the spread of values, so
        // the full 0 to 255 shows that stretching comes after it.
        EXPECT_EQ(lo, 0u) << softness;
        EXPECT_GE(hi, 254u) << softness;
    }
    EXPECT_NE(noisy("Grain", 0, 0), noisy("Grain", 0, 3));
}

TEST(StandardFilter, RecordsAndLists)
{
    AM_ViewMan vm;
    AM_View_StandardFilter f(&vm, {0, 0, 128, 32});
    EXPECT_EQ(std::string(f.getName()), "StandardFilter " + std::to_string(f.getObjectId()));
    EXPECT_TRUE(f.hasFlags(AM_View_Filter::kFilterFlag));
    EXPECT_STREQ(f.getColourSlotName(1), "Noise Gradient");
    AM_View_Property r[iView_PropertyInterface::kMaxProperties];
    // An assert, because the checks below index into records that a shorter list would leave
    // unfilled.
    ASSERT_EQ(f.describeProperties(r), 13);
    EXPECT_STREQ(r[5].name, "Tint");
    EXPECT_STREQ(r[5].nameList[2].c_str(), "Tint");
    EXPECT_STREQ(r[9].name, "Blur");
    EXPECT_FLOAT_EQ(r[9].defaultValue, 1.0f);
    // The record's default of 1 and the field's starting value of 0 differ, so a new filter
    // doesn't blur.
    EXPECT_FLOAT_EQ(f.Blur, 0.0f);
    EXPECT_STREQ(r[10].nameList[3].c_str(), "n/a");
    // Text is matched against the record's name list: "Hue" is entry 1, so the field becomes 1.
    Property_string(&f, "Tint", "Hue");
    EXPECT_EQ(f.Tint, 1);
}

TEST(GaussFloatMap, RadiiAndLargeMaps)
{
    auto impulse = [](std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) {
        // The cast comes before the multiplication, so the product is computed as size_t.
        std::vector<float> m(static_cast<std::size_t>(w) * h, 0.0f);
        m[static_cast<std::size_t>(y) * w + x] = 1.0f;
        return m;
    };
    // Radii up to 1 must leave the map exactly as it was, negative ones included.
    for (float r : {-2.0f, 0.0f, 1.0f})
    {
        auto m = impulse(9, 9, 4, 4);
        gaussFloatMap(m, 9, 9, r);
        EXPECT_EQ(m, impulse(9, 9, 4, 4)) << r;
    }
    // Mass is kept (clamped edges aside) and spreads symmetrically, in several passes
    // for radii above 15.
    for (float r : {3.0f, 20.0f})
    {
        auto m = impulse(61, 61, 30, 30);
        gaussFloatMap(m, 61, 61, r);
        float sum = 0;
        for (float v : m)
            sum += v;
        EXPECT_NEAR(sum, 1.0f, 1e-4) << r;
        // Samples five steps from the centre at 30: left against right, then above against left.
        // The second comparison would catch a row pass and a column pass of different strength.
        EXPECT_FLOAT_EQ(m[30 * 61 + 25], m[30 * 61 + 35]);
        EXPECT_FLOAT_EQ(m[25 * 61 + 30], m[30 * 61 + 25]);
    }
    // A radius from skin text far beyond the records' ends within a bounded number of passes.
    auto huge = impulse(9, 9, 4, 4);
    gaussFloatMap(huge, 9, 9, 1e30f);
    const auto [lo, hi] = std::minmax_element(huge.begin(), huge.end());
    EXPECT_GT(*lo, 0.0f);
    EXPECT_LT(*hi - *lo, 1e-4f); // spread all over the map
    // A map wider than 4096 samples blurs at its far end too.
    auto wide = impulse(5000, 1, 4990, 0);
    gaussFloatMap(wide, 5000, 1, 4);
    // The impulse sits at 4990, so a blur that stopped at 4096 would leave 4988 at zero and 4990
    // at 1.
    EXPECT_GT(wide[4988], 0.0f);
    EXPECT_LT(wide[4990], 1.0f);
}

TEST(BumpFilter, FlatSlopesAndLogs)
{
    // A 7 x 7 opaque grey area whose alpha (and colour) ramps along x.
    auto lit = [](std::int32_t slope) {
        AM_Context c;
        c.resize(7, 7);
        for (std::int32_t y = 0; y < 7; ++y)
            for (std::int32_t x = 0; x < 7; ++x)
            {
                // The centre, x = 3, has alpha 180 whatever the slope, so a change in its result
                // comes from its neighbours. With slope 20 the alpha runs from 120 to 240, inside
                // the clamp.
                const std::uint32_t a = static_cast<std::uint32_t>(std::clamp(180 + slope * (x - 3), 0, 255));
                c.setPixel(x, y, a << 24 | (a / 2) << 16 | (a / 2) << 8 | (a / 2));
            }
        AM_View_BumpFilter f(nullptr, {0, 0, 7, 7});
        f.applyBump(c);
        return c.getPixel(3, 3);
    };
    const std::uint32_t flat = lit(0);
    // d = 0 lightens by nothing: every byte b becomes (255 b + 127) >> 8.
    EXPECT_EQ(flat, 0xB35A5A5Au); // alpha 180 -> 179, colour 90 stays
    EXPECT_GT(lit(20) & 0xFFu, flat & 0xFFu);  // rising to the right: lighter
    EXPECT_LT(lit(-20) & 0xFFu, flat & 0xFFu); // rising to the left: darker

    AM_Context white;
    white.resize(5, 5);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            white.setPixel(x, y, 0xFFFFFFFFu);
    AM_View_BumpFilter f(nullptr, {0, 0, 5, 5});
    TestLogCapture log;
    AM_ViewFilterPane pane{&white, {0, 0, 5, 5}, true};
    EXPECT_TRUE(f.paintFilter(&pane, pane.bounds, true, 0));
    // The flat case at full white: (255 * 255 + 127) >> 8 is 254, or FE, in every byte.
    EXPECT_EQ(white.getPixel(2, 2), 0xFEFEFEFEu);
    EXPECT_EQ(TestLogCapture::countEqual("start bump"), 1);
    EXPECT_EQ(TestLogCapture::countEqual("finish bump"), 1);
    AM_Context empty;
    AM_ViewFilterPane noPixels{&empty, {0, 0, 5, 5}, true};
    EXPECT_FALSE(f.paintFilter(&noPixels, pane.bounds, true, 0));
    EXPECT_EQ(TestLogCapture::countEqual("Bump on NULL"), 1);
}

// Paints both adjustments and compares them with the direct context calls. Percent values are
// divided by 100, so Blur 40 becomes 0.4 in all four arguments. The hue goes through as -90,
// unlike the standard filter, which turns -30 into 330.
TEST(StackAdjustments, PaintTheirOperationAndDescribeThemselves)
{
    AM_ViewMan vm;
    AM_View_StackBlur blur(&vm, 3);
    AM_View_StackHSV hsv(&vm, 4);
    EXPECT_EQ(std::string(blur.getName()), "Blur " + std::to_string(blur.getObjectId()));
    EXPECT_EQ(std::string(hsv.getName()), "HSV " + std::to_string(hsv.getObjectId()));
    EXPECT_STREQ(blur.typeName(), "blur");
    EXPECT_STREQ(hsv.typeName(), "hsv");
    blur.Blur = 40;
    hsv.Hue = -90;
    hsv.Saturation = 30;
    hsv.Value = -10;

    TestFilterPane a, b, c, d;
    blur.paint(a.context, {0, 0, 10, 10}, 0, 0, 1, nullptr, nullptr);
    b.context.blur4(0.4f, 0.4f, 0.4f, 0.4f);
    EXPECT_EQ(a.pixels(), b.pixels());
    hsv.paint(c.context, {0, 0, 10, 10}, 0, 0, 1, nullptr, nullptr);
    d.context.hsv(-90, 0.3f, -0.1f, false);
    EXPECT_EQ(c.pixels(), d.pixels());

    AM_View_Property r[iView_PropertyInterface::kMaxProperties];
    // Five records come before the adjustment's own, so Blur is at index 5 and the three HSV
    // records take 5 to 7.
    ASSERT_EQ(blur.describeProperties(r), 6);
    EXPECT_STREQ(r[5].name, "Blur");
    ASSERT_EQ(hsv.describeProperties(r), 8);
    EXPECT_STREQ(r[5].name, "Hue");
    EXPECT_FLOAT_EQ(r[5].minimum, -180.0f);
    EXPECT_STREQ(r[7].name, "Value");
}
