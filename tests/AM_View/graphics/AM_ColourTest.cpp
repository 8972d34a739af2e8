/*
 * Checks AM_Colour as a plain value, as a gradient with stops and as an object registered with a
 * view manager. Expected values are exact bytes where a colour is packed or truncated, and floats
 * with a tolerance where it is computed. Stops come from a helper that chains them as elements of
 * the first colour and adds that colour to the manager. Skin text is obtained by broadcasting a
 * write message through the manager's object host, so colours have to be added before their lines
 * can appear.
 */
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/LogCapture.h"

namespace
{
// Compares colours as whole bytes in the order red, green, blue, alpha, so a test can use exact
// equality where the float components would need a tolerance.
std::array<std::uint32_t, 4> bytes(const AM_Colour& c)
{
    return {colourByte(c.getRed()), colourByte(c.getGreen()), colourByte(c.getBlue()), colourByte(c.getAlpha())};
}

// A gradient in the view manager: the colour itself and one element per further stop.
AM_Colour* gradient(AM_ViewMan& vm, const char* name, std::initializer_list<std::pair<std::uint32_t, float>> stops)
{
    AM_Colour* g = nullptr;
    // The first stop becomes the colour itself and the later ones its elements, so a list of three
    // stops gives getNumElements() == 3 with the first added element at index 1. An empty list
    // would hand a null pointer to addColour().
    for (const auto& [rgba, at] : stops)
    {
        // The joined name is a temporary that lives only to the end of this statement, so the
        // constructor has to copy the text and not keep the pointer.
        auto* c = new AM_Colour(&vm, g ? (std::string(name) + " element").c_str() : name, rgba);
        c->setLocation(at);
        if (g)
            g->add(c);
        else
            g = c;
    }
    vm.addColour(g);
    return g;
}

std::string skinText(AM_ViewMan& vm)
{
    // open_memstream() sets the pointer and the size reliably only once the stream is flushed or
    // closed, so fclose() has to come before the string is built. The buffer then belongs to the
    // caller and is released with free().
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    vm.getObjectHost().broadcast(nullptr, 0, kMsg_WriteSkin, 0, f);
    std::fclose(f);
    std::string s(data, size);
    std::free(data);
    return s;
}

void expectPoint(const vec2& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}
} // namespace

TEST(Colour, ConstructorsNameAndMarkTheirColours)
{
    AM_ViewMan vm;
    AM_Colour plain;
    EXPECT_STREQ(plain.getName(), "plain colour");
    EXPECT_TRUE(plain.isTemporary());
    EXPECT_FALSE(plain.hasFlags(AM_Colour::kKindColour));
    EXPECT_EQ(bytes(plain), (std::array<std::uint32_t, 4>{0, 0, 0, 255}));

    auto* red = new AM_Colour(&vm, "red", 0xFF000080);
    vm.addColour(red);
    EXPECT_FALSE(red->isTemporary());
    EXPECT_TRUE(red->hasFlags(AM_Colour::kKindColour));
    EXPECT_EQ(bytes(*red), (std::array<std::uint32_t, 4>{255, 0, 0, 128}));
    EXPECT_EQ(vm.findColour("red"), red);
    EXPECT_EQ(vm.findColour(nullptr), red) << "a null name answers the first colour";

    // Names hold at most 31 characters. The prefix "Copy of " takes 8 of them, so 23 of the 31
    // letters remain in the copy's name.
    const std::string longName(31, 'L');
    auto* source = new AM_Colour(&vm, longName.c_str(), 0x11223344);
    source->add(new AM_Colour(&vm, "stop", 0x55667788));
    AM_Colour copy(*source, nullptr);
    EXPECT_EQ(std::string(copy.getName()), "Copy of " + std::string(23, 'L'));
    EXPECT_TRUE(copy.isTemporary());
    ASSERT_EQ(copy.getNumElements(), 2);
    EXPECT_STREQ(copy.getElement(1)->getName(), "Copy of stop");
    EXPECT_EQ(copy.getElement(1)->getRGBA32(), 0x55667788u);
    // Index 2 is one past the last element and answers null, so a loop over the elements can end
    // on it.
    EXPECT_EQ(copy.getElement(2), nullptr);
    // This colour was never added to the manager, so the test deletes it itself.
    delete source;
}

// A generated name is a base, a space and a number. A number whose name is taken is passed over
// with one log line, so the three messages match the three names taken below.
TEST(Colour, UniqueNamesSkipTakenNamesAndKeepTheirNumber)
{
    TestLogCapture log;
    AM_ViewMan vm;
    auto* first = new AM_Colour(&vm, nullptr, 0xFF);
    vm.addColour(first);
    const std::string firstName = first->getName();
    EXPECT_EQ(firstName.rfind("Colour ", 0), 0u);
    // Take "Colour 1", "Colour 2" and the name the counter gives next (the counter is past 3
    // by now), so the search has to step on twice.
    vm.addColour(new AM_Colour(&vm, "Tone 1", 0xFF));
    vm.addColour(new AM_Colour(&vm, "Tone 2", 0xFF));
    // Built from the counter as it stands, because its value depends on the colours constructed
    // before this point and cannot be written as a constant.
    vm.addColour(new AM_Colour(&vm, ("Tone " + std::to_string(AM_Colour::colourCounter() + 1)).c_str(), 0xFF));
    AM_Colour probe;
    probe.makeUniqueName(&vm, "Tone");
    EXPECT_STREQ(probe.getName(), "Tone 3");
    EXPECT_EQ(log.countContaining("already exists!"), 3);

    // The base is shortened and not the number: with a counter of 12, the text " 12" needs 3
    // characters and 28 of the 40 letters stay, 31 in all.
    const std::string longBase(40, 'b');
    probe.makeUniqueName(&vm, longBase.c_str());
    const std::string cut = probe.getName();
    EXPECT_EQ(cut.size(), 31u);
    EXPECT_EQ(cut.substr(cut.rfind(' ') + 1), std::to_string(AM_Colour::colourCounter()))
        << "the number survives a long base name";
}

// The colour is written in hex without leading zeros, so 0x000000FF becomes 'ff'. A plain colour
// at location 0 gets no location, while a gradient writes its location even at 0, and an element
// names its parent. The colour whose last edit flag is false gets no line.
TEST(Colour, SkinLinesForEachKindOfColour)
{
    AM_ViewMan vm;
    vm.addColour(new AM_Colour(&vm, "black", 0x000000FF));
    auto* placed = new AM_Colour(&vm, "placed", 0x12345678);
    placed->setLocation(0.5f);
    vm.addColour(placed);
    AM_Colour* g = gradient(vm, "sky", {{0xFF0000FF, 0.0f}, {0x0000FFFF, 1.0f}});
    g->setRotation(2);
    auto* hidden = new AM_Colour(&vm, "hidden", 0xFFFFFFFF);
    hidden->setEditFlags(true, true, false);
    vm.addColour(hidden);
    EXPECT_EQ(skinText(vm), "\n\nCOLOUR name='black' rgba='ff'"
                            "\n\nCOLOUR name='placed' rgba='12345678' location='0.500000'"
                            "\n\nCOLOUR name='sky' rgba='ff0000ff' location='0.000000' rotation='2'"
                            "\n\nCOL_ELEMENT name='sky element' parent='sky' rgba='ffff' location='1.000000'");
}

TEST(Colour, HexTextReadsEachLengthAndWritesRGBAPairs)
{
    struct Case
    {
        const char* text;
        std::array<std::uint32_t, 4> expected;
    };
    // With 3 or 4 digits each digit becomes the high half of a byte whose low half is F, so 0
    // reads as 0x0F and 1 as 0x1F. Without alpha digits the alpha is 255. Texts of 5 or 7
    // characters change nothing, which the preset 1, 2, 3, 4 makes visible.
    for (const Case& c : {Case{"F00", {0xFF, 0x0F, 0x0F, 0xFF}}, Case{"1234", {0x1F, 0x2F, 0x3F, 0x4F}},
                          Case{"a1b2c3", {0xA1, 0xB2, 0xC3, 0xFF}}, Case{"0A0B0C0D", {0x0A, 0x0B, 0x0C, 0x0D}},
                          Case{"#FF0000", {1, 2, 3, 4}}, Case{"12345", {1, 2, 3, 4}}, Case{"F00x", {0xFF, 0x0F, 0x0F, 0xFF}}})
    {
        AM_Colour col;
        col.setRGBA8(1, 2, 3, 4);
        col.setFromHexText(c.text);
        EXPECT_EQ(bytes(col), c.expected) << c.text;
    }
    AM_Colour red;
    red.setRGBAf(1, 0, 0, 1);
    EXPECT_EQ(red.getHexText(), "FF0000FF");
    AM_Colour white;
    white.setRGBAf(1, 1, 1, 0.5f);
    // 0.5 * 255 = 127.5 is truncated to 127, hence 7F and not 80. Reading the text back must give
    // 127 again, or repeated saving would make the colour drift.
    EXPECT_EQ(white.getHexText(), "FFFFFF7F");
    AM_Colour back;
    back.setFromHexText(white.getHexText().c_str());
    EXPECT_EQ(bytes(back), bytes(white));
}

TEST(Colour, GradientsInterpolateBetweenTheStopsAroundAPosition)
{
    AM_ViewMan vm;
    AM_Colour* two = gradient(vm, "two", {{0x000000FF, 0.0f}, {0xFF804000, 1.0f}});
    AM_Colour half = *two; // a plain copy to evaluate into
    struct Case
    {
        float position;
        float red, green, alpha;
    };
    // The second stop has alpha 0, so alpha falls from 1 to 0.75 a quarter of the way along while
    // red rises to 0.25. A position before the first stop gives the first stop's colour.
    for (const Case& c : {Case{0.25f, 0.25f, 0.125f, 0.75f}, Case{-1.0f, 0, 0, 1}, Case{1.0f, 1.0f, 128 / 255.0f, 0},
                          Case{0.0f, 0, 0, 1}})
    {
        AM_Colour out;
        out.blendFrom(two, c.position, 1.0f);
        EXPECT_NEAR(out.getRed(), c.red, 1e-3f) << c.position;
        EXPECT_NEAR(out.getGreen(), c.green, 1e-2f) << c.position;
        EXPECT_NEAR(out.getAlpha(), c.alpha, 1e-6f) << c.position;
    }
    AM_Colour out;
    out.blendFrom(two, 0.5f, 0.5f);
    EXPECT_NEAR(out.getAlpha(), 0.25f, 1e-6f) << "the alpha factor scales the result";

    // One element at 0.5 and nothing at 1: beyond it the element's colour holds.
    AM_Colour* one = gradient(vm, "one", {{0x000000FF, 0.0f}, {0xFFFFFFFF, 0.5f}});
    out.blendFrom(one, 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(out.getRed(), 1.0f);
    // The position counts relative to the two stops around it: 0.25 is halfway from 0 to 0.5, so
    // red is 0.5.
    out.blendFrom(one, 0.25f, 1.0f);
    EXPECT_NEAR(out.getRed(), 0.5f, 1e-6f);
    EXPECT_FALSE(half.isGradient()) << "the member-wise copy has no elements";
}

TEST(Colour, GradientLinesRunAcrossTheRectangle)
{
    AM_Colour c;
    const AM_Rect square{0, 0, 10, 10};
    const AM_Rect wide{0, 0, 20, 10};
    struct Case
    {
        std::int32_t rotation;
        AM_Rect rect;
        vec2 start, end;
    };
    // Rotations 0 to 7 turn the line in eighths, and 9 acts like 0 rather than wrapping to 1. A
    // diagonal line ends at the start corner's mirror image across the other diagonal: in the 20
    // by 10 rectangle that diagonal is x + 2y = 20, the origin's foot on it is (4, 8), and the end
    // is (8, 16), outside the rectangle. The two corners on that diagonal therefore share the
    // middle colour.
    for (const Case& k : {Case{0, square, {0, 0}, {0, 10}}, Case{1, square, {0, 0}, {10, 10}},
                          Case{2, square, {0, 0}, {10, 0}}, Case{3, square, {0, 10}, {10, 0}},
                          Case{4, square, {0, 10}, {0, 0}}, Case{5, square, {10, 10}, {0, 0}},
                          Case{6, square, {10, 0}, {0, 0}}, Case{7, square, {10, 0}, {0, 10}},
                          Case{9, square, {0, 0}, {0, 10}}, Case{1, wide, {0, 0}, {8, 16}}})
    {
        c.setRotation(k.rotation);
        vec2 s, e;
        c.getGradientLine(k.rect, s, e);
        SCOPED_TRACE(k.rotation);
        expectPoint(s, k.start.x, k.start.y);
        expectPoint(e, k.end.x, k.end.y);
    }
    // A rectangle that is a point: the reflection falls back to the line's start.
    c.setRotation(1);
    vec2 s, e;
    c.getGradientLine({3, 4, 0, 0}, s, e);
    expectPoint(e, 3, 4);
}

TEST(Colour, PixelsArePremultipliedBGRA)
{
    AM_Colour c;
    c.setRGBAf(1.0f, 0.5f, 0.25f, 0.5f);
    std::uint8_t px[4];
    c.toPixel(px);
    // alpha byte 127; colour bytes trunc(component x 127)
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{31, 63, 127, 127}));
    c.toPixelAt(0.0f, px);
    // trunc(component x 0.5 x 255), the alpha not truncated first
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{31, 63, 127, 127}));
    AM_Colour back;
    // Reading a pixel divides the colour bytes by the alpha: green 64 / 128 = 0.5 and red 128 /
    // 128 = 1. With alpha 0 there is nothing to divide by, so the result is all zero whatever the
    // colour bytes hold.
    const std::uint8_t half[4] = {0, 64, 128, 128};
    back.setFromPixel(half);
    EXPECT_FLOAT_EQ(back.getRed(), 1.0f);
    EXPECT_FLOAT_EQ(back.getGreen(), 0.5f);
    EXPECT_FLOAT_EQ(back.getAlpha(), 128 / 255.0f);
    const std::uint8_t clear[4] = {10, 20, 30, 0};
    back.setFromPixel(clear);
    EXPECT_EQ(bytes(back), (std::array<std::uint32_t, 4>{0, 0, 0, 0}));

    // Each component is limited before packing: -0.5 gives 00, 2.0 gives FF and 0.5 gives 7F.
    // Unlimited values would spill into the neighbouring bytes of the word.
    c.setRGBAf(-0.5f, 2.0f, 0.5f, 1.0f);
    EXPECT_EQ(c.getRGBA32(), 0x00FF7FFFu) << "components outside 0..1 stay inside their byte";
}

TEST(Colour, HsvRoundTripAndShifts)
{
    struct Case
    {
        float r, g, b, hue, saturation, value;
    };
    // Hue is in degrees. In the last case the maximum is 0.4 and the minimum 0.1, so saturation is
    // 0.3 / 0.4 = 0.75 and hue is 60 * (2 + (0.1 - 0.2) / 0.3) = 100.
    for (const Case& k : {Case{1, 0, 0, 0, 1, 1}, Case{0, 1, 0, 120, 1, 1}, Case{0, 0, 1, 240, 1, 1},
                          Case{1, 0, 1, 300, 1, 1}, Case{0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, Case{0, 0, 0, 0, 0, 0},
                          Case{0.2f, 0.4f, 0.1f, 100, 0.75f, 0.4f}})
    {
        AM_Colour c;
        c.setRGBAf(k.r, k.g, k.b, 1);
        c.rgbToHsv();
        EXPECT_NEAR(c.getHue(), k.hue, 1e-3f);
        EXPECT_NEAR(c.getSaturation(), k.saturation, 1e-5f);
        EXPECT_NEAR(c.getValue(), k.value, 1e-6f);
        // Overwrites the components with a grey, so the values checked next can only come from the
        // stored hue, saturation and value.
        c.setRGBAf(0.9f, 0.9f, 0.9f, 1);
        c.hsvToRgb();
        EXPECT_NEAR(c.getRed(), k.r, 1e-5f);
        EXPECT_NEAR(c.getGreen(), k.g, 1e-5f);
        EXPECT_NEAR(c.getBlue(), k.b, 1e-5f);
    }
    AM_Colour c;
    c.setHsv(350, 0.9f, 0.1f);
    // Hue wraps, 350 + 20 = 370 giving 10, while saturation 1.4 and value -0.4 are limited to 1
    // and 0.
    c.adjustHsv(20, 0.5f, -0.5f);
    EXPECT_NEAR(c.getHue(), 10, 1e-4f);
    EXPECT_FLOAT_EQ(c.getSaturation(), 1.0f);
    EXPECT_FLOAT_EQ(c.getValue(), 0.0f);
    c.setHsv(360, -1, 1);
    c.hsvToRgb();
    EXPECT_FLOAT_EQ(c.getSaturation(), 0.0f) << "a negative saturation is stored as 0";
    EXPECT_FLOAT_EQ(c.getRed(), 1.0f);
}

TEST(Colour, AdjustChangesComponentsAndElementsButNeverAlpha)
{
    AM_ViewMan vm;
    AM_Colour* g = gradient(vm, "g", {{0x40608080, 0.0f}, {0x20202020, 1.0f}});
    const float r0 = g->getRed();
    g->adjust(0, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(g->getRed(), r0) << "the neutral adjustment changes nothing";
    g->adjust(3, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(g->getRed(), 2 * r0);
    EXPECT_FLOAT_EQ(g->getBlue(), 1.0f) << "doubling is limited to 1";
    EXPECT_FLOAT_EQ(g->getAlpha(), 128 / 255.0f);
    EXPECT_FLOAT_EQ(g->getElement(1)->getRed(), 2 * 32 / 255.0f) << "elements are adjusted too";

    AM_Colour c;
    c.setRGBAf(0.25f, 0.5f, 1.0f, 1);
    // The offset of -50 lowers each component by 0.5, taking red to -0.25. A fractional power of a
    // negative number is NaN, so the limit to 0 has to apply before any gamma step.
    c.adjust(0, -50, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(c.getRed(), 0.0f) << "a negative offset ends at black, not at NaN";
    EXPECT_FLOAT_EQ(c.getBlue(), 0.5f);
    c.setRGBAf(0.25f, 0.25f, 0.25f, 1);
    c.adjust(0, 0, 1, 0, 0, 0);
    EXPECT_FLOAT_EQ(c.getRed(), 0.5f) << "gamma 1 takes the square root";
    c.setRGBAf(1, 0, 0, 1);
    c.adjust(0, 0, 0, 120, 0, 0);
    EXPECT_NEAR(c.getGreen(), 1.0f, 1e-5f) << "a hue shift of 120 turns red to green";
}

// The tint is first scaled to the colour's largest component, so full green becomes (0, 0.6, 0).
// Going half of the way there from (0.6, 0, 0) gives (0.3, 0.3, 0), and the alpha stays at 0.7.
TEST(Colour, TintMovesTowardsTheTintByItsAlpha)
{
    AM_Colour c;
    c.setRGBAf(0.6f, 0.0f, 0.0f, 0.7f);
    AM_Colour tint;
    tint.setRGBAf(0, 1, 0, 0);
    c.tintTowards(tint);
    EXPECT_FLOAT_EQ(c.getRed(), 0.6f) << "a tint of alpha 0 changes nothing";
    tint.setRGBAf(0, 1, 0, 0.5f);
    c.tintTowards(tint);
    EXPECT_FLOAT_EQ(c.getRed(), 0.3f);
    EXPECT_FLOAT_EQ(c.getGreen(), 0.3f) << "at the colour's own brightness";
    EXPECT_FLOAT_EQ(c.getAlpha(), 0.7f);
}

// Copying with elements adds or drops elements until the counts agree. Locations are not taken
// over: the target keeps its 0.9, and its new elements stay at 0 although the source stops lie at
// 0.3 and 1.
TEST(Colour, CopyFromMatchesTheElementCountAndKeepsLocations)
{
    AM_ViewMan vm;
    AM_Colour* three = gradient(vm, "three", {{0x111111FF, 0.0f}, {0x222222FF, 0.3f}, {0x333333FF, 1.0f}});
    three->setRotation(5);
    AM_Colour target;
    target.setLocation(0.9f);
    target.copyFrom(three, true);
    ASSERT_EQ(target.getNumElements(), 3);
    EXPECT_EQ(target.getRotation(), 5);
    EXPECT_FLOAT_EQ(target.getLocation(), 0.9f);
    EXPECT_EQ(target.getElement(2)->getRGBA32(), 0x333333FFu);
    EXPECT_FLOAT_EQ(target.getElement(1)->getLocation(), 0.0f);
    EXPECT_FLOAT_EQ(target.getElement(2)->getLocation(), 0.0f);

    AM_Colour plain;
    plain.setRGBA32(0xABCDEF01);
    target.copyFrom(&plain, true);
    EXPECT_EQ(target.getNumElements(), 1);
    EXPECT_FALSE(target.isGradient());
    target.copyFrom(three, false);
    EXPECT_EQ(target.getNumElements(), 1) << "without elements only the components are copied";
}

TEST(Colour, TransparencyAndAlphaScaleCoverEveryElement)
{
    AM_ViewMan vm;
    AM_Colour* g = gradient(vm, "g", {{0xFFFFFFFF, 0.0f}, {0xFFFFFFFF, 0.5f}, {0xFFFFFF80, 1.0f}});
    EXPECT_TRUE(g->hasTransparency(false)) << "the last element is translucent";
    auto* opaque = new AM_Colour(&vm, "opaque", 0xFF);
    vm.addColour(opaque);
    auto* glass = new AM_Colour(&vm, "glass", 0x10);
    vm.addColour(glass);
    EXPECT_FALSE(opaque->hasTransparency(false));
    // This colour's own alpha is 255, so the answer has to come from beyond it; the manager also
    // holds translucent colours at this point.
    EXPECT_TRUE(opaque->hasTransparency(true));
    g->scaleAlpha(0.5f);
    EXPECT_FLOAT_EQ(g->getAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(g->getElement(2)->getAlpha(), 0.5f * 128 / 255.0f);
}
