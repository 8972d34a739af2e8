#include "AM_View/effects/AM_ViewFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "support/FilterPane.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
// A 40 x 40 transparent pane with a square of the given word at 10..25.
struct SquarePane
{
    AM_Context c;
    AM_ViewFilterPane pane;
    explicit SquarePane(std::uint32_t word = 0xFF3060A0u)
    {
        c.resize(40, 40);
        for (std::int32_t y = 10; y < 26; ++y)
            for (std::int32_t x = 10; x < 26; ++x)
                c.setPixel(x, y, word);
        pane = {&c, {0, 0, 40, 40}, true};
    }
    std::vector<std::uint32_t> shadowed(AM_View_Shadow& s)
    {
        s.paintFilter(&pane, pane.bounds, true, 0);
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 40; ++x)
                out.push_back(c.getPixel(x, y));
        return out;
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) { return c.getPixel(x, y); }
};
} // namespace

TEST(DistanceTransform, DistancesToTheOutside)
{
    // A 5 x 5 block inside 9 x 9; bytes 4 apart as the alpha bytes of a pixel buffer.
    std::vector<std::uint8_t> bytes(9 * 9 * 4, 0);
    for (int y = 2; y < 7; ++y)
        for (int x = 2; x < 7; ++x)
            bytes[static_cast<std::size_t>((y * 9 + x) * 4)] = 200;
    struct Case
    {
        int x, y;
        float distance;
    };
    const Case cases[] = {{0, 0, 0}, {1, 4, 0}, {2, 4, 1}, {4, 4, 3}, {3, 3, 2}, {2, 2, 1}, {6, 6, 1}};
    for (std::int32_t rowBytes : {36, 0})
    {
        const auto d = distanceTransform(bytes.data(), 9, 9, rowBytes, 128);
        ASSERT_EQ(d.size(), 81u);
        for (const Case& c : cases)
            EXPECT_FLOAT_EQ(d[static_cast<std::size_t>(c.y * 9 + c.x)], c.distance) << c.x << "," << c.y;
    }
    // At or below the threshold counts as outside.
    EXPECT_FLOAT_EQ(distanceTransform(bytes.data(), 9, 9, 0, 200)[40], 0.0f);
    // A line without outside pixels keeps its huge start value's square root.
    float line[3] = {0, 100, 100};
    distanceTransform1D(line, 3);
    EXPECT_FLOAT_EQ(line[1], 1.0f);
    EXPECT_FLOAT_EQ(line[2], 4.0f);
}

TEST(Shadow, OffsetFadeAndStrength)
{
    AM_ViewMan vm;
    auto run = [&vm](auto&& set, std::uint32_t word = 0xFF3060A0u) {
        AM_View_Shadow s(&vm, {0, 0, 128, 32});
        set(s);
        SquarePane p(word);
        return p.shadowed(s);
    };
    const auto base = run([](AM_View_Shadow&) {});
    // Distance is cut to whole units first.
    EXPECT_EQ(run([](AM_View_Shadow& s) { s.distance = 2.9f; }), run([](AM_View_Shadow& s) { s.distance = 2; }));
    EXPECT_NE(run([](AM_View_Shadow& s) { s.distance = 3; }), run([](AM_View_Shadow& s) { s.distance = 2; }));
    // An outer shadow lies behind: the opaque square stays, the ground below right darkens.
    EXPECT_EQ(base[15 * 40 + 15], 0xFF3060A0u);
    EXPECT_GT(base[27 * 40 + 27] >> 24, 0u);
    EXPECT_EQ(base[27 * 40 + 27] & 0xFFFFFFu, 0u); // black
    EXPECT_EQ(base[2 * 40 + 2], 0u);

    // Over a translucent square: pixels deeper than objectTransparency stay, the band
    // along the edge fades towards the edge; without a band everything takes the shadow.
    const std::uint32_t glass = 0x90182f50u;
    const auto banded = run([](AM_View_Shadow& s) { s.objectTransparency = 4; }, glass);
    const auto plain = run([](AM_View_Shadow& s) { s.objectTransparency = 0; }, glass);
    EXPECT_EQ(banded[18 * 40 + 18], glass); // 8 from the edge
    EXPECT_NE(plain[18 * 40 + 18], glass);
    const std::uint32_t edgeGain = (banded[25 * 40 + 18] >> 24) - 0x90u;  // distance 1
    const std::uint32_t innerGain = (banded[23 * 40 + 18] >> 24) - 0x90u; // distance 3
    EXPECT_GT(edgeGain, innerGain);

    // expand 1 doubles the levels before the limit at 255.
    const auto doubled = run([](AM_View_Shadow& s) { s.expand = 1; });
    for (std::int32_t x = 30; x < 40; ++x)
    {
        const std::int32_t a0 = static_cast<std::int32_t>(base[30 * 40 + x] >> 24);
        const std::int32_t a1 = static_cast<std::int32_t>(doubled[30 * 40 + x] >> 24);
        const std::int32_t limit = static_cast<std::int32_t>(255 * 0.75f);
        EXPECT_NEAR(a1, std::min(2 * a0, limit), 2) << x;
    }
}

TEST(Shadow, GradientSlotColoursTheShadow)
{
    AM_ViewMan vm;
    auto* plain = new AM_Colour(&vm, "plain", 0xff0000ffu);
    vm.addColour(plain);
    auto* gradient = new AM_Colour(&vm, "gradient", 0xff0000ffu);
    vm.addColour(gradient);
    auto* end = new AM_Colour(&vm, "gradient element", 0x0000ffffu);
    end->setLocation(1.0f);
    gradient->add(end);

    AM_View_Shadow none(&vm, {0, 0, 128, 32});
    AM_View_Shadow single(&vm, {0, 0, 128, 32});
    single.setColourSlot(0, plain);
    AM_View_Shadow twoStops(&vm, {0, 0, 128, 32});
    twoStops.setColourSlot(0, gradient);
    SquarePane a, b, c;
    EXPECT_EQ(a.shadowed(none), b.shadowed(single));
    c.shadowed(twoStops);
    // Strong just below the square, weak further out: blue there, red out here.
    const std::uint32_t strong = c.at(18, 27);
    const std::uint32_t weak = c.at(18, 36);
    ASSERT_GT(weak >> 24, 0u);
    EXPECT_GT(strong & 0xFFu, (strong >> 16) & 0xFFu);
    EXPECT_GT((weak >> 16) & 0xFFu, weak & 0xFFu);
}

TEST(Shadow, InnerShadowAndPassRules)
{
    AM_ViewMan vm;
    AM_View_Shadow inner(&vm, {0, 0, 128, 32});
    inner.inside = true;
    SquarePane p;
    const auto out = p.shadowed(inner);
    EXPECT_EQ(out[2 * 40 + 2], 0u); // outside the shapes the fade is 0
    // Inside, the shadow falls along the upper left edges, from the offset ground.
    EXPECT_LT((out[11 * 40 + 18] >> 16) & 0xFFu, 0x30u);
    EXPECT_GE(out[11 * 40 + 18] >> 24, 254u);
    EXPECT_EQ(inner.mapWidth, 40);
    EXPECT_EQ(inner.mapHeight, 40);

    TestLogCapture log;
    AM_Context empty;
    AM_ViewFilterPane noPixels{&empty, {0, 0, 40, 40}, true};
    EXPECT_TRUE(inner.paintFilter(&noPixels, noPixels.bounds, true, 0));
    EXPECT_EQ(TestLogCapture::countEqual("AM_View_Shadow::paintShadow without OffScreenContext"), 1);
    // The pane's rectangle decides, whatever ParentBounds says.
    inner.ParentBounds = false;
    inner.setBounds({500, 500, 10, 10});
    SquarePane q;
    EXPECT_TRUE(inner.paintFilter(&q.pane, q.pane.bounds, true, 0));
    EXPECT_FALSE(inner.paintFilter(&q.pane, {100, 100, 5, 5}, true, 0));

    // An all-equal map draws nothing.
    AM_View_Shadow outer(&vm, {0, 0, 128, 32});
    AM_Context clear;
    clear.resize(8, 8);
    AM_ViewFilterPane blank{&clear, {0, 0, 8, 8}, true};
    const std::int32_t version = clear.getVersion();
    outer.paintFilter(&blank, blank.bounds, true, 0);
    EXPECT_EQ(clear.getVersion(), version);

    AM_View_Property r[iView_PropertyInterface::kMaxProperties];
    ASSERT_EQ(outer.describeProperties(r), 8);
    EXPECT_STREQ(r[6].name, "object transparency");
    EXPECT_STREQ(r[7].name, "inside");
}

TEST(Shadow, Golden)
{
    AM_ViewMan vm;
    AM_View_Shadow outer(&vm, {0, 0, 128, 32});
    AM_View_BumpFilter bump(&vm, {0, 0, 128, 32});
    TestFilterPane p;
    p.paint(bump);
    p.paint(outer);
    EXPECT_TRUE(GoldenPng::matches("shadow_bump",
                                   GoldenPng::fromBuffer(p.context.getPixels(), 48, 32, p.context.getStride()), 2));
}
