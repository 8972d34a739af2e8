#include "AM_View/effects/AM_ViewPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
constexpr std::uint32_t kBackground = 0x80402010u;

// A context of w x h pixels, every pixel the background word.
void fill(AM_Context& c, std::int32_t w, std::int32_t h, std::uint32_t word = kBackground)
{
    c.resize(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            c.setPixel(x, y, word);
}

std::uint32_t channel(std::uint32_t word, int shift)
{
    return (word >> shift) & 0xFFu;
}

// A view manager with a named diffuse colour the primitives take for their slot.
struct Scene
{
    AM_ViewMan vm;
    AM_Colour* surface;
    Scene()
    {
        surface = new AM_Colour(&vm, "surface", 0x804d33ffu); // 0.5, 0.3, 0.2
        vm.addColour(surface);
    }
};
} // namespace

TEST(ViewPrimitive, WithoutPixelsLogsAndDrawsNothing)
{
    TestLogCapture log;
    AM_ViewPrimitive p(nullptr, {0, 0, 10, 10});
    AM_Context empty;
    const std::int32_t version = empty.getVersion();
    p.prepare3D();
    p.render(empty);
    EXPECT_EQ(TestLogCapture::countEqual("but not offscreen..."), 1);
    EXPECT_EQ(empty.getVersion(), version);
}

TEST(ViewPrimitive, NamesRecordsAndMenuCommands)
{
    AM_ViewMan vm;
    AM_ViewPrimitive p(&vm, {0, 0, 128, 32});
    AM_ViewLight l(&vm, {0, 0, 128, 32});
    EXPECT_EQ(std::string(p.getName()), "ViewPrimitive " + std::to_string(p.getObjectId()));
    EXPECT_EQ(std::string(l.getName()), "ViewLight " + std::to_string(l.getObjectId()));
    EXPECT_TRUE(p.hasFlags(AM_ViewPrimitive::kControlFlag));
    EXPECT_TRUE(l.hasFlags(AM_ViewPrimitive::kControlFlag));
    EXPECT_STREQ(p.getColourSlotName(3), "Reflection");
    EXPECT_STREQ(l.getColourSlotName(0), "Light");

    AM_View_Property r[iView_PropertyInterface::kMaxProperties];
    ASSERT_EQ(p.describeProperties(r), 15);
    EXPECT_STREQ(r[0].name, "specular");
    EXPECT_STREQ(r[12].name, "parent bounds");
    EXPECT_EQ(r[12].kind, AM_View_Property::kYesNo);
    EXPECT_STREQ(r[14].name, "anisotropy_height");
    EXPECT_FLOAT_EQ(r[7].minimum, 0.2f);
    ASSERT_EQ(l.describeProperties(r), 8);
    EXPECT_STREQ(r[7].name, "size");
    EXPECT_FLOAT_EQ(r[7].minimum, 1.0f);

    const AM_Rect parent{5, 6, 70, 80};
    EXPECT_FLOAT_EQ(p.getLayoutRect().width, 128.0f);
    p.setParentRect(&parent);
    EXPECT_FLOAT_EQ(p.getLayoutRect().width, 70.0f);

    struct Case
    {
        std::int32_t index, flag;
        std::uint32_t command;
        bool swallowed;
    };
    const Case cases[] = {
        {3, 0, 7u, true},                   // flag 0, any command
        {0, 1, (50u << 16) | 5u, true},     // group 5, number 50, index 0
        {0, 1, (49u << 16) | 5u, false},    // number below 50
        {1, 1, (60u << 16) | 5u, false},    // another index
        {0x7FFFFFFF, 1, (1u << 16) | 5u, true},
        {0, 1, (60u << 16) | 4u, false},    // another group
    };
    for (const Case& c : cases)
        EXPECT_EQ(AM_ViewEffect::swallowsMenuCommand(c.index, c.flag, c.command), c.swallowed)
            << c.index << " " << c.command;
}

TEST(ViewPrimitive, SphereCoversItsDiscOnly)
{
    AM_ViewPrimitive sphere(nullptr, {0, 0, 100, 100});
    sphere.baseShape = AM_ViewPrimitive::kSphere;
    sphere.radius = 0.5f;
    AM_Context c;
    fill(c, 100, 100);
    AM_ViewPrimitive* primitives[] = {&sphere};
    paint3DScene(c, nullptr, 0, primitives, 1);
    std::int32_t covered = 0;
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 100; ++x)
        {
            const bool inside = (x - 50) * (x - 50) + (y - 50) * (y - 50) <= 2500;
            const std::uint32_t p = c.getPixel(x, y);
            if (inside)
            {
                ++covered;
                EXPECT_EQ(p >> 24, 255u) << x << "," << y;
            }
            else
                ASSERT_EQ(p, kBackground) << x << "," << y;
        }
    EXPECT_GT(covered, 7800); // pi 50^2, the edge pixels included
}

TEST(ViewPrimitive, BoxTopNormals)
{
    AM_ViewPrimitive box(nullptr, {0, 0, 100, 50});
    box.baseShape = AM_ViewPrimitive::kBox;
    box.extent1 = 0.5f;
    box.extent2 = 0.5f;
    box.prepare3D();
    struct Case
    {
        float bevel, x, y;
        AM_Vec3 normal;
    };
    const float k = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {0.0f, 50, 25, {0, 0, 1}},  {0.0f, 0.5f, 0.5f, {0, 0, 1}}, {0.0f, 99.5f, 25, {0, 0, 1}},
        {0.5f, 50, 25, {0, 0, 1}},  // the bevel is 10 wide: the middle stays flat
        {0.5f, 5, 25, {-k, 0, k}},  // half way into the left bevel
        {0.5f, 95, 25, {k, 0, k}},  // and the right one
    };
    for (const Case& c : cases)
    {
        box.bevel = c.bevel;
        box.prepare3D();
        AM_Vec3 n, hit;
        float d = 0;
        ASSERT_TRUE(box.intersect({c.x, c.y, 1000}, {0, 0, -1}, n, hit, d));
        EXPECT_NEAR(n.x, c.normal.x, 1e-5) << c.bevel << " " << c.x;
        EXPECT_NEAR(n.y, c.normal.y, 1e-5);
        EXPECT_NEAR(n.z, c.normal.z, 1e-5);
        EXPECT_FLOAT_EQ(hit.z, box.extrusion);
    }
    AM_Vec3 n, hit;
    float d = 0;
    EXPECT_FALSE(box.intersect({0, 25, 1000}, {0, 0, -1}, n, hit, d)); // on the edge: outside
}

TEST(ViewPrimitive, WithoutLightsOnlyAmbientShows)
{
    Scene s;
    AM_ViewPrimitive box(&s.vm, {0, 0, 20, 20});
    box.baseShape = AM_ViewPrimitive::kBox;
    box.setColourSlot(0, s.surface);
    AM_Context c;
    fill(c, 20, 20);
    AM_ViewPrimitive* primitives[] = {&box};
    paint3DScene(c, nullptr, 0, primitives, 1);
    // ambient 0.1 x the diffuse colour, the ambient slot being empty.
    const std::uint32_t expected = 0xFF000000u | (std::uint32_t(0.1f * 0.5f * 255 + 0.5f) << 16) |
                                   (std::uint32_t(0.1f * (0x4d / 255.0f) * 255 + 0.5f) << 8) |
                                   std::uint32_t(0.1f * 0.2f * 255 + 0.5f);
    EXPECT_EQ(c.getPixel(10, 10), expected);
    EXPECT_EQ(c.getPixel(0, 0), kBackground); // the box is 10 wide around the centre
}

namespace
{
// A box lit from straight above, a sphere floating between them.
struct ShadowScene : Scene
{
    static constexpr AM_Rect kWhole{0, 0, 100, 100};
    static constexpr AM_Rect kMiddle{40, 40, 20, 20};
    AM_ViewPrimitive box{&vm, kWhole};
    AM_ViewPrimitive ball{&vm, kMiddle};
    AM_ViewLight light{&vm, kMiddle};
    AM_Context c;

    explicit ShadowScene(float size)
    {
        box.baseShape = AM_ViewPrimitive::kBox;
        box.extent2 = 0.5f;
        ball.baseShape = AM_ViewPrimitive::kSphere;
        ball.extrusion = 40;
        box.setColourSlot(0, surface);
        ball.setColourSlot(0, surface);
        light.z = 10; // 100 above the plane
        light.size = size;
        fill(c, 100, 100, 0xFF000000u);
        // The box is listed first: its shadow needs the ball registered before it renders.
        AM_ViewLight* lights[] = {&light};
        AM_ViewPrimitive* primitives[] = {&box, &ball};
        paint3DScene(c, lights, 1, primitives, 2);
    }
    std::uint32_t red(std::int32_t x, std::int32_t y) { return channel(c.getPixel(x, y), 16); }
};
} // namespace

TEST(ViewPrimitive, LightSizeOneCastsHardShadowTwoSoft)
{
    const std::uint32_t ambientRed = std::uint32_t(0.1f * 0.5f * 255 + 0.5f);
    ShadowScene hard(1.0f);
    ShadowScene soft(2.0f);
    // Lit: ambient, diffuse and specular; in the shadow ambient only. The ball covers
    // x up to 60, its shadow on the box top reaches a few pixels beyond.
    EXPECT_GT(hard.red(90, 90), 150u);
    EXPECT_EQ(hard.red(62, 50), ambientRed);
    EXPECT_GT(hard.red(70, 50), 150u);
    EXPECT_EQ(soft.red(90, 90), hard.red(90, 90));
    EXPECT_EQ(soft.red(62, 50), ambientRed);
    // Between shadow and light: a step with size 1, a graded edge with size 2.
    auto between = [&](ShadowScene& s) {
        std::int32_t n = 0;
        for (std::int32_t x = 61; x < 100; ++x)
            if (s.red(x, 50) > ambientRed && s.red(x, 50) < 150u) ++n;
        return n;
    };
    EXPECT_EQ(between(hard), 0);
    EXPECT_GE(between(soft), 2);

    EXPECT_TRUE(GoldenPng::matches("primitives_hard",
                                   GoldenPng::fromBuffer(hard.c.getPixels(), 100, 100, hard.c.getStride()), 2));
    EXPECT_TRUE(GoldenPng::matches("primitives_soft",
                                   GoldenPng::fromBuffer(soft.c.getPixels(), 100, 100, soft.c.getStride()), 2));
}

TEST(ViewPrimitive, CylinderTopAndShadowRays)
{
    AM_ViewPrimitive cyl(nullptr, {0, 0, 100, 100});
    cyl.baseShape = AM_ViewPrimitive::kCylinder;
    cyl.extent2 = 0.2f; // radius 20 around (50, 50)
    cyl.prepare3D();
    AM_Vec3 n, hit;
    float d = 0;
    EXPECT_TRUE(cyl.intersect({60, 50, 1000}, {0, 0, -1}, n, hit, d));
    EXPECT_FLOAT_EQ(hit.z, cyl.extrusion);
    EXPECT_FLOAT_EQ(d, -10.0f);
    EXPECT_FALSE(cyl.intersect({75, 50, 1000}, {0, 0, -1}, n, hit, d));
    EXPECT_FLOAT_EQ(d, 5.0f);
    // A level ray through the side, and one passing above the top.
    EXPECT_TRUE(cyl.intersect({0, 50, 5}, {1, 0, 0}, n, hit, d));
    EXPECT_NEAR(hit.x, 30.0f, 1e-4);
    EXPECT_FALSE(cyl.intersect({0, 50, 15}, {1, 0, 0}, n, hit, d));
    // A slanted ray entering through the top.
    EXPECT_TRUE(cyl.intersect({50, 50, 30}, {0.6f, 0, -0.8f}, n, hit, d));
    EXPECT_NEAR(hit.z, cyl.extrusion, 1e-4);
}
