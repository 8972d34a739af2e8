/*
 * Builds shapes by type name or directly, paints them into an off-screen AM_Context and checks
 * pixels, outline points, parameters, skin lines and log lines. Round trips write a shape's
 * properties as text and feed them to a second shape. Some state is shared between shapes: the
 * parameter record buffer, the info lines of the view manager and the countdown of the cell
 * shapes, so the tests that use the countdown set it first. The view manager is declared ahead of
 * the shapes that get its address and is therefore destroyed after them. Golden sheets cover the
 * look of the shapes as a whole.
 */
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_STD_Format.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/ViewGraphics.h"

namespace
{
// Returns the text the graphic gives for the skin writing message, which is the form readLines
// takes apart again.
std::string written(AM_Graphic& g)
{
    return ViewGraphics::skinLines(g, kMsg_WriteSkin);
}

// Feeds every GR_PROPERTY line of skin text to a graphic, as the skin reader does.
void readLines(AM_Graphic& g, const std::string& text)
{
    std::size_t at = 0;
    // Each pass starts where the last line ended. A last line without a newline moves the position
    // to the end of the text, and the next search then finds nothing and ends the loop.
    while ((at = text.find("GR_PROPERTY ", at)) != std::string::npos)
    {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Returns what stands between the quotes after key=. From name='radius' it skips the key
        // plus two characters and reads up to the next quote. The line has to contain all three
        // keys, since the result of find is used unchecked, and a value cannot contain a quote
        // itself.
        const auto field = [&line](const char* key)
        {
            const std::size_t k = line.find(std::string(key) + "='");
            const std::size_t from = k + std::strlen(key) + 2;
            return line.substr(from, line.find('\'', from) - from);
        };
        g.readProperty(field("name").c_str(), std::atoi(field("id").c_str()), field("value").c_str());
        at = end == std::string::npos ? text.size() : end;
    }
}

struct ShapeCanvas
{
    AM_Context c;
    // Sizes are in units and are multiplied by the scale for the buffer: 64 x 64 at scale 2 makes
    // 128 x 128 pixels, while shapes still paint in units.
    ShapeCanvas(std::int32_t w, std::int32_t h, float scale = 1.0f)
    {
        c.resize(static_cast<std::int32_t>(w * scale), static_cast<std::int32_t>(h * scale));
        c.setScale(scale, static_cast<std::int32_t>(w * scale), static_cast<std::int32_t>(h * scale));
    }
    // Counts pixels and not units, so the result grows with the square of the scale. A pixel with
    // the faintest alpha counts as much as a full one.
    std::int32_t covered()
    {
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
            for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
                n += c.getPixel(x, y) != 0;
        return n;
    }
};

// The new colour is handed to the view manager, and callers keep the plain pointer without
// deleting it. A null name makes a colour for tests that do not look it up by name.
AM_Colour* colour(AM_ViewMan& vm, const char* name, std::uint32_t rgba)
{
    auto* c = new AM_Colour(&vm, name, rgba);
    vm.addColour(c);
    return c;
}

// The end colour sits at location 1 and is added to the first colour; just the first one is
// registered with the view manager.
AM_Colour* ramp(AM_ViewMan& vm, const char* name, std::uint32_t from, std::uint32_t to)
{
    auto* g = new AM_Colour(&vm, name, from);
    auto* e = new AM_Colour(&vm, nullptr, to);
    e->setLocation(1.0f);
    g->add(e);
    vm.addColour(g);
    return g;
}

// The hexagonal rectangle and the cell shape are not in this list, so tests that want them add
// them by hand.
const char* const kFactoryTypes[] = {"circ",       "rotate tri", "rounded rect", "captioned rect",
                                     "star shape", "tick ring",  "miter test",   "ring test"};

// The default id of 7 is the number that shows up in names such as "Circ 7". The pointer is null
// when the factory refuses the type.
std::unique_ptr<AM_Shape> make(const char* type, AM_ViewMan& vm, std::int32_t id = 7)
{
    return std::unique_ptr<AM_Shape>(AM_Shape::createByType(type, &vm, id));
}

// Registers four new opaque colours per call and deals them out in turn, so that no slot is left
// empty and neighbouring slots differ.
void fillAllSlots(AM_Shape& s, AM_ViewMan& vm)
{
    AM_Colour* palette[] = {colour(vm, nullptr, 0xff0000ffu), colour(vm, nullptr, 0x00ff00ffu),
                            colour(vm, nullptr, 0x0000ffffu), colour(vm, nullptr, 0xffff00ffu)};
    for (std::int32_t i = 0; i < s.getNumColours(); ++i)
        s.setColour(i, palette[i % 4]);
}
} // namespace

TEST(Shape, FactoryBuildsEveryTypeASkinCanHold)
{
    AM_ViewMan vm;
    struct Case
    {
        const char* type;
        const char* name; // null: keeps "Shape %d"
        std::int32_t colours;
    } cases[] = {
        {"circ", "Circ 7", 4},
        {"rotate tri", nullptr, 1},
        {"rounded rect", "Rounded Rect 7", 2},
        {"captioned rect", "Captioned Rect 7", 4},
        {"star shape", "Star Shape 7", 2},
        {"tick ring", "Tick Ring 7", 1},
        {"miter test", nullptr, 2},
        {"ring test", nullptr, 2},
        {"hexarect", nullptr, 1},
        {"Cell Shape", nullptr, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto s = make(c.type, vm);
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->typeName(), c.type);
        EXPECT_EQ(s->getNumColours(), c.colours);
        EXPECT_EQ(s->getKind(), AM_Shape::kShapeKind);
        EXPECT_TRUE(s->hasFlags(AM_Shape::kShapeFlag));
        // For types without a name of their own just the six characters of "Shape " are compared,
        // and the number after them is left open.
        EXPECT_STREQ(c.name ? c.name : "Shape ",
                     c.name ? s->getName() : std::string(s->getName()).substr(0, 6).c_str());
        for (std::int32_t i = 0; i < s->getNumColours(); ++i)
        {
            // A circ looks for colours by name in the view manager, so its slots are left to a
            // test of their own.
            if (std::strcmp(c.type, "circ") != 0)
            {
                EXPECT_EQ(s->getColour(i), nullptr);
            }
        }
    }
    // Type names are case-sensitive, and a display name such as "Rounded Rect" is not a type name.
    for (const char* refused : {"Circ", "Rounded Rect", "", "no type"})
        EXPECT_EQ(AM_Shape::createByType(refused, &vm, 1), nullptr) << refused;
    EXPECT_EQ(AM_Shape::createByType(nullptr, &vm, 1), nullptr);
}

TEST(Shape, InitialValuesOfTheFactory)
{
    AM_ViewMan vm;
    auto tri = make("rotate tri", vm);
    auto* t = static_cast<AM_ShapeRotateTri*>(tri.get());
    EXPECT_EQ(t->minAngle, -150.0f);
    EXPECT_EQ(t->maxAngle, 150.0f);
    EXPECT_EQ(t->arrowAngle, 60.0f);
    auto star = make("star shape", vm);
    auto* s = static_cast<AM_ShapeStar*>(star.get());
    EXPECT_EQ(s->numEdges, 5.0f);
    EXPECT_EQ(s->cornerRadius + s->edgeBow + s->outlineWidth + s->minAngle + s->maxAngle, 0.0f);
    auto cap = make("captioned rect", vm);
    EXPECT_EQ(static_cast<AM_CaptionRect*>(cap.get())->caption, 12.0f);
    auto ring = make("ring test", vm);
    EXPECT_FLOAT_EQ(static_cast<AM_RingTest*>(ring.get())->lineWidth, 1.4f);
}

TEST(Shape, CircTakesTheDefaultCircColours)
{
    AM_ViewMan vm;
    // Slot i takes the colour named defaultCirc followed by i + 1. There is no defaultCirc2 here,
    // so slot 1 has to stay empty without moving the third colour forward.
    AM_Colour* first = colour(vm, "defaultCirc1", 0xff0000ffu);
    AM_Colour* third = colour(vm, "defaultCirc3", 0x0000ffffu);
    auto s = make("circ", vm);
    EXPECT_EQ(s->getColour(0), first);
    EXPECT_EQ(s->getColour(1), nullptr);
    EXPECT_EQ(s->getColour(2), third);
    char text[32];
    s->getColourName(3, text, sizeof text);
    EXPECT_STREQ(text, "Pip");
    // The name of a slot depends on the style: slot 1 is "Inner" for the rounded style and falls
    // back to "Colour 1" for the knob.
    static_cast<AM_ShapeCirc*>(s.get())->shapeOption = AM_ShapeCirc::kRoundedBi;
    s->getColourName(1, text, sizeof text);
    EXPECT_STREQ(text, "Inner");
    static_cast<AM_ShapeCirc*>(s.get())->shapeOption = AM_ShapeCirc::kArcKnob;
    s->getColourName(1, text, sizeof text);
    EXPECT_STREQ(text, "Colour 1");
}

// Every shape painted with alpha 0 leaves the buffer and the context's colour alone;
// with alpha 0.5 it draws, keeps its own colours and leaves none of them current.
TEST(Shape, AlphaZeroLeavesTheContextAndHalfAlphaKeepsTheColours)
{
    AM_ViewMan vm;
    std::vector<std::unique_ptr<AM_Shape>> shapes;
    for (const char* type : kFactoryTypes)
        shapes.push_back(make(type, vm));
    shapes.push_back(std::make_unique<AM_ShapeHexaRect>(&vm, 3));
    for (auto& s : shapes)
    {
        SCOPED_TRACE(s->typeName());
        // The captioned rectangle draws its colours as they are, whatever the alpha.
        if (std::strcmp(s->typeName(), "captioned rect") == 0) continue;
        fillAllSlots(*s, vm);
        ShapeCanvas canvas(64, 64);
        // A recognisable colour is made current first. Pointer, value and version are compared
        // afterwards, so even a paint that changed the context and put the old colour back would
        // be noticed.
        canvas.c.setColourRGBA32(0x11223344u);
        const AM_Colour* before = canvas.c.getCurrentColour();
        const std::int32_t version = canvas.c.getVersion();
        s->paint(canvas.c, {4, 4, 56, 56}, 0.7f, 0.0f, 0.0f, nullptr, nullptr);
        EXPECT_EQ(canvas.covered(), 0);
        EXPECT_EQ(canvas.c.getVersion(), version);
        EXPECT_EQ(canvas.c.getCurrentColour(), before);
        EXPECT_EQ(canvas.c.getCurrentColour()->getRGBA32(), 0x11223344u);

        // With its starting radii the circ is a ring of no width, so it would have no pixels to
        // count.
        if (std::strcmp(s->typeName(), "circ") == 0) continue;
        s->paint(canvas.c, {4, 4, 56, 56}, 0.7f, 0.0f, 0.5f, nullptr, nullptr);
        EXPECT_GT(canvas.covered(), 0);
        for (std::int32_t i = 0; i < s->getNumColours(); ++i)
        {
            // The alpha has to be applied to something other than the shape's own colours, or they
            // would fade further with each paint. Nor may the context be left pointing at one of
            // them.
            EXPECT_EQ(s->getColour(i)->getAlpha(), 1.0f);
            EXPECT_NE(canvas.c.getCurrentColour(), s->getColour(i));
        }
    }
}

TEST(Shape, EverySkinTypeRoundTripsThroughItsLines)
{
    AM_ViewMan vm;
    colour(vm, "Fill", 0x336699ffu);
    colour(vm, "Line", 0xffffffffu);
    std::vector<const char*> types(std::begin(kFactoryTypes), std::end(kFactoryTypes));
    // The shape lab's own two kinds, which a saved skin holds as well.
    types.insert(types.end(), {"hexarect", "Cell Shape"});
    for (const char* type : types)
    {
        SCOPED_TRACE(type);
        auto s = make(type, vm);
        // Move every parameter away from its default and fill the colour slots.
        for (std::int32_t i = 0; i < s->getNumParameters(); ++i)
            s->dragParameter(i, 3.0f);
        s->readProperty("colour", 0, "Fill");
        // Types with a single colour slot ignore this line, so the same calls serve them all.
        s->readProperty("colour", 1, "Line");
        s->setWidth(120);
        const std::string first = written(*s);
        // Guards the comparison below: two empty texts would also be equal.
        ASSERT_NE(first.find("name='colour' id='0' value='Fill'"), std::string::npos);

        auto copy = make(type, vm);
        // readLines passes on just the GR_PROPERTY lines, so the name is copied by hand before the
        // texts are compared.
        copy->setName(s->getName());
        readLines(*copy, first);
        // Comparing the two texts checks whatever a type writes, without a list of its fields
        // here.
        EXPECT_EQ(written(*copy), first);
        EXPECT_EQ(copy->getColour(0), vm.findColour("Fill"));
        EXPECT_EQ(copy->getWidth(), 120.0f);
    }
}

TEST(Shape, ColourLinesOutsideTheSlotsOrOfUnknownColours)
{
    AM_ViewMan vm;
    colour(vm, "Fill", 0x336699ffu);
    auto s = make("rounded rect", vm);
    // This type has two slots, so 3 and -1 lie beyond either end. Both have to be dropped without
    // leaving a colour line behind.
    s->readProperty("colour", 3, "Fill");
    s->readProperty("colour", -1, "Fill");
    EXPECT_EQ(written(*s).find("name='colour'"), std::string::npos);
    s->readProperty("colour", 1, "Fill");
    EXPECT_EQ(s->getColour(1), vm.findColour("Fill"));
    // An unknown colour name empties the slot; it does not keep the colour that was there.
    s->readProperty("colour", 1, "Nowhere");
    EXPECT_EQ(s->getColour(1), nullptr);
}

TEST(Shape, ColourChangeOfAUsedSlotTellsTheBossOnce)
{
    AM_ViewMan vm;
    AM_Colour* used = colour(vm, "Used", 0xff0000ffu);
    AM_Colour* other = colour(vm, "Other", 0x00ff00ffu);
    struct Listener : AM_Object
    {
        std::int32_t heard = 0;
        std::int32_t receiveMessage(AM_Object*, std::uint32_t message, std::int32_t argument, void*) override
        {
            // Counts just message 55 with argument 0, so other traffic through the host does not
            // disturb the totals.
            if (message == 55 && argument == 0) ++heard;
            return 0;
        }
    } listener;
    listener.setFlags(0xffffffffu);
    // Listener and shape get the same host as their boss, and that is how a message the shape
    // sends up reaches the listener.
    listener.setBoss(&vm.getObjectHost());
    auto s = make("rounded rect", vm);
    s->setBoss(&vm.getObjectHost());
    s->setColour(0, used);
    // This colour is in none of the shape's slots, so the change must not be passed on.
    s->receiveMessage(nullptr, kMsg_ColourChanged, 0, other);
    EXPECT_EQ(listener.heard, 0);
    s->receiveMessage(nullptr, kMsg_ColourChanged, 0, used);
    EXPECT_EQ(listener.heard, 1);
    // Both are detached while the host still exists; the listener lives on the stack and goes away
    // at the end of the test.
    s->setBoss(nullptr);
    listener.setBoss(nullptr);
}

TEST(Shape, RecordParametersAreNamedFoundAndDraggedWithinTheirRange)
{
    AM_ViewMan vm;
    auto ring = make("tick ring", vm);
    EXPECT_EQ(ring->getNumParameters(), 10);
    // Indices run from 0 to 9; 10 and -1 lie just outside and both get the name "none".
    EXPECT_STREQ(ring->getParameterName(2), "numTicks");
    EXPECT_STREQ(ring->getParameterName(10), "none");
    EXPECT_STREQ(ring->getParameterName(-1), "none");
    EXPECT_EQ(ring->findParameter("divLen"), 8);
    // The search is case-sensitive and gives -1 for a miss.
    EXPECT_EQ(ring->findParameter("divlen"), -1);

    // A drag far beyond the range stops at its upper end, 100, and the info line shows the limited
    // value.
    ring->dragParameter(2, 1000.0f);
    auto* t = static_cast<AM_ShapeTickRing*>(ring.get());
    EXPECT_EQ(t->numTicks, 100.0f);
    const AM_InfoLine* line = vm.getInfoLine(0);
    EXPECT_STREQ(line->nameText, "numTicks");
    EXPECT_STREQ(line->valueText, "100.000000");
    EXPECT_EQ(line->state, 1);
    ring->dragParameter(6, -3.0f); // tickWidth 2 - 0.3
    EXPECT_NEAR(t->tickWidth, 1.7f, 1e-5f);
    // The lower end of this range is 0.1 and not 0, so a tick keeps some width.
    ring->dragParameter(6, -1000.0f);
    EXPECT_FLOAT_EQ(t->tickWidth, 0.1f);
    ring->dragParameter(10, 5.0f); // past the records: nothing

    // The shared record buffer follows the shape asked; another shape is fetched afresh.
    auto circ = make("circ", vm);
    EXPECT_STREQ(circ->getParameterName(9), "Shape Option");
    circ->dragParameter(9, 2.6f); // integer: trunc(1 * 2.6 + 0)
    EXPECT_EQ(static_cast<AM_ShapeCirc*>(circ.get())->shapeOption, 2);
    EXPECT_STREQ(line->valueText, "2");
    // The styles end at 4, so a long drag stops at the last one.
    circ->dragParameter(9, 100.0f);
    EXPECT_EQ(static_cast<AM_ShapeCirc*>(circ.get())->shapeOption, 4);
    // The circ was the last to fill the buffer, so the ring's records have to be fetched again
    // before this name can be right.
    EXPECT_STREQ(ring->getParameterName(0), "minAngle");

    // A shape made where a destroyed one lived is never answered from its records.
    ring.reset();
    auto tri = std::make_unique<AM_ShapeRotateTri>(&vm, 2);
    EXPECT_EQ(tri->getNumParameters(), 5);
    EXPECT_STREQ(tri->getParameterName(4), "arrowAngle");
}

TEST(Shape, BoxParametersDragInPercentWithTheRRParamLine)
{
    AM_ViewMan vm;
    struct Case
    {
        const char* type;
        std::int32_t index;
        float delta;
        const char* name;
        const char* text;
    } cases[] = {
        {"rounded rect", 0, 200.0f, "border", "border: 1.00"},
        {"rounded rect", 1, -50.0f, "radius", "radius: 0.00"},
        {"rounded rect", 1, 5.0f, "radius", "radius: 0.15"},
        {"captioned rect", 2, 200.0f, "caption", "caption: 100.00"},
        {"captioned rect", 2, -10.0f, "caption", "caption: 5.00"},
        {"star shape", 2, 100.0f, "numEdges", "numEdges: 23.00"},
        {"star shape", 5, 7.0f, "outline", "outline: 7.00"},
        {"star shape", 3, -4.0f, "cornerRadius", "cornerRadius: 0.00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Border and radius are fractions moved by hundredths: a new radius of 0.10 dragged by 5
        // becomes 0.15, and a border dragged by 200 stops at 1. The other values move in their own
        // units: the caption goes from 12 by -10 to its floor of 5, and the edges go from 5 by 100
        // to their ceiling of 23.
        auto s = make(c.type, vm);
        EXPECT_STREQ(s->getParameterName(c.index), c.name);
        EXPECT_EQ(s->findParameter(c.name), c.index);
        s->dragParameter(c.index, c.delta);
        const AM_InfoLine* line = vm.getInfoLine(1);
        EXPECT_EQ(line->owner, s.get());
        EXPECT_STREQ(line->nameText, "RRParam");
        EXPECT_STREQ(line->valueText, c.text);
        // One past the last index gives "huh?" here, where shapes with records answer "none".
        EXPECT_STREQ(s->getParameterName(s->getNumParameters()), "huh?");
    }
}

TEST(Shape, RectOutlineCornersAndArcs)
{
    vec2 p[AM_Shape::kRectOutlineCapacity];
    // Below a radius of 2 the corners stay square: four points, running down the left side first.
    ASSERT_EQ(AM_Shape::rectOutline(p, {10, 20, 30, 40}, 1.9f), 4);
    const vec2 corners[] = {{10, 20}, {10, 60}, {40, 60}, {40, 20}}; // TL, BL, BR, TR
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(p[i].x, corners[i].x);
        EXPECT_EQ(p[i].y, corners[i].y);
    }
    // From 2 on each corner becomes an arc, here with just its two end points. The order now
    // starts at the top left and runs along the top, the opposite way round to the square outline.
    ASSERT_EQ(AM_Shape::rectOutline(p, {0, 0, 30, 30}, 2.0f), 8);
    const vec2 arcEnds[] = {{0, 2}, {2, 0}, {28, 0}, {30, 2}, {30, 28}, {28, 30}, {2, 30}, {0, 28}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(p[i].x, arcEnds[i].x, 1e-5f) << i;
        EXPECT_NEAR(p[i].y, arcEnds[i].y, 1e-5f) << i;
    }
    const std::int32_t n = AM_Shape::rectOutline(p, {0, 0, 300, 300}, 100.0f);
    // 252 points make 63 for each of the four corners, which is why the loop below stops at 63.
    ASSERT_EQ(n, 252);
    for (std::int32_t i = 0; i < 63; ++i) // the top-left arc lies on its circle
        EXPECT_NEAR(std::hypot(p[i].x - 100.0f, p[i].y - 100.0f), 100.0f, 1e-3f);
}

TEST(Shape, RoundRectLimitsItsCornersAndDrawsSquareBelowOnePixel)
{
    AM_ViewMan vm;
    AM_RoundRect r(&vm, 1);
    r.setColour(0, colour(vm, nullptr, 0xffffffffu));
    r.border = 0.0f;
    r.radius = 0.5f; // 50 pixels, limited to half of 20
    ShapeCanvas round(60, 20);
    r.paint(round.c, {0, 0, 60, 20}, 0, 0, 1, nullptr, nullptr);
    // A radius of 10 leaves the corner pixel empty and the middle of the left edge full.
    EXPECT_EQ(round.c.getPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(round.c.getPixel(1, 10) >> 24, 255u);
    EXPECT_EQ(round.c.getPixel(30, 0) >> 24, 255u);
    // This comes to 0.9 of a pixel, and anything below one pixel is drawn without rounding, so all
    // 1200 pixels must be covered.
    r.radius = 0.009f;
    ShapeCanvas square(60, 20);
    r.paint(square.c, {0, 0, 60, 20}, 0, 0, 1, nullptr, nullptr);
    EXPECT_EQ(square.c.getPixel(0, 0) >> 24, 255u);
    EXPECT_EQ(square.covered(), 60 * 20);
}

TEST(Shape, CaptionBandAboveTheBody)
{
    AM_ViewMan vm;
    AM_CaptionRect r(&vm, 1);
    r.border = 0.0f;
    r.radius = 0.0f;
    // Slot 0 colours the body and slot 1 the band.
    r.setColour(0, colour(vm, nullptr, 0x0000ffffu));
    r.setColour(1, colour(vm, nullptr, 0xff0000ffu));
    struct Case
    {
        float height;
        std::int32_t bandRows;
    } cases[] = {{40, 12}, {8, 8}};
    // The default caption is 12 high. A rectangle of 40 shows the whole band with body below it;
    // one of 8 is lower than the band and shows nothing but band.
    for (const Case& c : cases)
    {
        ShapeCanvas canvas(30, 40);
        r.paint(canvas.c, {0, 0, 30, c.height}, 0, 0, 0.2f, nullptr, nullptr); // alpha is not applied
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(c.height); ++y)
            EXPECT_EQ(canvas.c.getPixel(15, y), y < c.bandRows ? 0xffff0000u : 0xff0000ffu) << y;
    }
}

TEST(Shape, CaptionTwoToneOutlineSplitsAtTheCornerMiddles)
{
    AM_ViewMan vm;
    AM_CaptionRect r(&vm, 1);
    r.border = 0.16f; // 4 pixels
    r.radius = 0.2f;
    r.setColour(2, colour(vm, nullptr, 0xff0000ffu));
    r.setColour(3, colour(vm, nullptr, 0x0000ffffu));
    // Rounded, square and barely rounded corners have to split the outline at the same places.
    for (float radius : {0.2f, 0.0f, 0.03f})
    {
        SCOPED_TRACE(radius);
        r.radius = radius;
        ShapeCanvas canvas(60, 60);
        r.paint(canvas.c, {0, 0, 60, 60}, 0, 0, 1, nullptr, nullptr);
        // One pixel in from a side lies well within the 4-pixel outline, away from the corners
        // where the two colours meet.
        EXPECT_EQ(canvas.c.getPixel(1, 30), 0xffff0000u);  // left side: upper-left half
        EXPECT_EQ(canvas.c.getPixel(30, 1), 0xffff0000u);  // top
        EXPECT_EQ(canvas.c.getPixel(58, 30), 0xff0000ffu); // right side: lower-right half
        EXPECT_EQ(canvas.c.getPixel(30, 58), 0xff0000ffu); // bottom
        // Slots 0 and 1 are empty, so neither body nor band is painted and the middle stays
        // transparent.
        EXPECT_EQ(canvas.c.getPixel(30, 30), 0u);
    }
}

TEST(Shape, CircBlendsAlongItsColoursAndKnobsFillFromTheCentre)
{
    AM_ViewMan vm;
    AM_ShapeCirc circ(nullptr, 1);
    AM_Colour* red = colour(vm, nullptr, 0xff0000ffu);
    AM_Colour* blue = colour(vm, nullptr, 0x0000ffffu);
    circ.setColour(0, red);
    circ.setColour(1, blue);
    ShapeCanvas canvas(100, 100);
    // At 0.25 the value lies halfway between the first two slots, which gives half red and half
    // blue. The blend is read from the context's current colour, where the paint leaves it,
    // because a ring of no width shows no pixels.
    circ.paint(canvas.c, {0, 0, 100, 100}, 0.25f, 0, 1, nullptr, nullptr);
    float rgba[4];
    canvas.c.getCurrentColour()->getRGBAf(rgba);
    EXPECT_NEAR(rgba[0], 0.5f, 1e-5f);
    EXPECT_NEAR(rgba[2], 0.5f, 1e-5f);
    // An empty neighbour takes no part in the blend: blue comes through whole and is not faded
    // towards black.
    circ.setColour(0, nullptr);
    circ.paint(canvas.c, {0, 0, 100, 100}, 0.25f, 0, 1, nullptr, nullptr);
    canvas.c.getCurrentColour()->getRGBAf(rgba);
    EXPECT_EQ(rgba[0], 0.0f);
    EXPECT_EQ(rgba[2], 1.0f);

    // Arc Knob: the value sector (-135 to 0.5 degrees at 0.5) reaches the centre; the
    // track is a whole ring of radius 35 and width 10.
    circ.setColour(0, red);
    circ.innerMin = circ.innerMax = 0.3f;
    circ.shapeOption = AM_ShapeCirc::kArcKnob;
    ShapeCanvas knob(100, 100);
    circ.paint(knob.c, {0, 0, 100, 100}, 0.5f, 0, 1, nullptr, nullptr);
    EXPECT_EQ(knob.c.getPixel(30, 40) >> 24, 255u); // 22 from the centre, at -63 degrees
    EXPECT_EQ(knob.c.getPixel(70, 60), 0u);         // outside the sector
    EXPECT_EQ(knob.c.getPixel(50, 85) >> 24, 255u); // the track below the centre
    // The same value in the plain arc style leaves just the band between 30 and 40 from the
    // centre, inside the value sector. The pixel at distance 22 and the one straight below the
    // centre, both filled for the knob, must now be empty.
    circ.shapeOption = AM_ShapeCirc::kArc;
    ShapeCanvas plain(100, 100);
    circ.paint(plain.c, {0, 0, 100, 100}, 0.5f, 0, 1, nullptr, nullptr);
    EXPECT_EQ(plain.c.getPixel(30, 40), 0u);
    EXPECT_EQ(plain.c.getPixel(50, 85), 0u);
    EXPECT_EQ(plain.c.getPixel(50 - 25, 50 - 25) >> 24, 255u); // 35 out at -45 degrees
}

TEST(Shape, CircKeepsItsAnglesAndRadiiThroughItsLines)
{
    AM_ViewMan vm;
    AM_ShapeCirc a(&vm, 1), b(&vm, 1);
    // The table has the same order as fb below, so equal positions name the same field in both
    // shapes.
    float* fa[] = {&a.rotateMin, &a.angleMin, &a.rotateMax, &a.angleMax,
                   &a.innerMin,  &a.outerMin, &a.innerMax,  &a.outerMax};
    for (int i = 0; i < 8; ++i)
        *fa[i] = 0.25f * static_cast<float>(i + 1);
    const std::string text = written(a);
    // Angles and radii are numbered separately from 0: the fourth value, 4 x 0.25, is angle 3, and
    // the fifth, 5 x 0.25, is radius 0.
    for (const char* line : {"name='angles' id='3' value='1.00'", "name='radius' id='0' value='1.25'"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    readLines(b, text);
    const float fb[] = {b.rotateMin, b.angleMin, b.rotateMax, b.angleMax,
                        b.innerMin,  b.outerMin, b.innerMax,  b.outerMax};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fb[i], *fa[i]) << i;
}

TEST(Shape, TickRingCountsTicksAndDots)
{
    AM_ViewMan vm;
    AM_ShapeTickRing ring(&vm, 1);
    ring.setColour(0, colour(vm, nullptr, 0xffffffffu));
    struct Case
    {
        float ticks, divs, shape;
        std::int32_t drawn;
    } cases[] = {{5, 1, 0, 9}, {5, 0, 0, 5}, {2, 10, 1, 12}, {1000, 0, 0, 100}, {5, 0, 2, 0}};
    // Division ticks fill the gaps between major ticks: 5 ticks have 4 gaps, so one division each
    // makes 5 + 4 = 9, and 2 ticks with 10 divisions make 2 + 10 = 12. A count of 1000 is limited
    // to 100, and shape 2 is neither ticks nor dots and draws nothing.
    for (const Case& c : cases)
    {
        ring.numTicks = c.ticks;
        ring.numDivs = c.divs;
        ring.shape = c.shape;
        ShapeCanvas canvas(100, 100);
        ring.paint(canvas.c, {0, 0, 100, 100}, 0, 0, 1, nullptr, nullptr);
        EXPECT_EQ(ring.ticksDrawn, c.drawn) << c.ticks << " " << c.divs;
    }
    // Division ticks are shorter: with divLen 0 only the five major ticks reach out.
    ring.numTicks = 5;
    ring.numDivs = 1;
    ring.shape = 0;
    ring.divLen = 50;
    ring.divWidth = 90;
    ring.tickWidth = 10;
    ShapeCanvas canvas(100, 100);
    // The nine marks from -150 to 150 degrees stand 37.5 degrees apart, so mark 4 points straight
    // up and is a major one. Straight down lies in the gap between the last mark and the first and
    // must stay empty.
    ring.paint(canvas.c, {0, 0, 100, 100}, 0, 0, 1, nullptr, nullptr);
    EXPECT_EQ(canvas.c.getPixel(50, 18) >> 24, 255u); // major tick straight up (i = 4)
    EXPECT_EQ(canvas.c.getPixel(50, 82), 0u);
}

TEST(Shape, StarPolygons)
{
    vec2 p[AM_ShapeStar::kPaintCapacity];
    // Plain polygon: one point per corner on the radius.
    ASSERT_EQ(AM_ShapeStar::buildPolygon(p, 50, 50, 50, 0, 1, 0, 5), 5);
    // Angle 0 points to the right, so the first corner lies at 50 + 50 = 100.
    EXPECT_NEAR(p[0].x, 100.0f, 1e-4f);
    EXPECT_NEAR(p[0].y, 50.0f, 1e-4f);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(std::hypot(p[i].x - 50, p[i].y - 50), 50.0f, 1e-3f);

    AM_ViewMan vm;
    AM_ShapeStar star(&vm, 1);
    star.cornerRadius = 20; // 10 pixels on a 100-pixel square: ten-point corners
    vec2 out[64];
    // Five corners of ten points each make 50, which still fits the capacity of 64.
    ASSERT_EQ(star.getOutline(out, {0, 0, 100, 100}, 0, 0, 64), 50);
    const double m = 2 * std::numbers::pi / 5;
    for (int corner = 0; corner < 5; ++corner)
    {
        // Each corner arc is centred 50 - 10 = 40 from the middle, so that its outermost point
        // still reaches the radius of 50.
        const double cx = 50 + std::cos(corner * m) * 40, cy = 50 + std::sin(corner * m) * 40;
        for (int q = 0; q < 10; ++q)
            EXPECT_NEAR(std::hypot(out[corner * 10 + q].x - cx, out[corner * 10 + q].y - cy), 10.0, 1e-3);
    }
    // Bowed edges double the points; too little room gives the plain polygon, far too
    // little nothing.
    star.edgeBow = 50;
    // With bowed edges the outline needs 100 points, more than the 64 offered, so the plain five
    // corners come back instead of a list cut short. Called directly with room enough,
    // buildPolygon gives the 100.
    EXPECT_EQ(star.getOutline(out, {0, 0, 100, 100}, 0, 0, 64), 5);
    EXPECT_EQ(AM_ShapeStar::buildPolygon(p, 50, 50, 50, 10, 1.5f, 0, 5), 100);
    star.numEdges = 6;
    // Even the plain polygon of six corners does not fit into four points, and the result is 0.
    EXPECT_EQ(star.getOutline(out, {0, 0, 100, 100}, 0, 0, 4), 0);
}

// numEdges comes from skin text without limits: the polygon keeps to the paint buffer.
TEST(Shape, StarEdgesFromTextStayWithinThePaintBuffer)
{
    AM_ViewMan vm;
    AM_ShapeStar star(&vm, 1);
    star.setColour(0, colour(vm, nullptr, 0xffffffffu));
    // Rounded corners and bowed edges together take the most points per edge, twenty, so this is
    // the hardest case for the buffer.
    star.readProperty("cornerRadius", 0, "50");
    star.readProperty("edgeBow", 0, "100");
    // Four times the paint capacity, so that a limit seen below comes from the star and not from
    // the room offered here.
    std::vector<vec2> out(AM_ShapeStar::kPaintCapacity * 4);
    // The texts cover counts above the range, a value that is not a number, a negative one and one
    // far beyond what a 32-bit integer can hold.
    for (const char* edges : {"1000", "31", "nan", "-5", "1e30"})
    {
        SCOPED_TRACE(edges);
        star.readProperty("numEdges", 0, edges);
        ShapeCanvas canvas(100, 100);
        star.paint(canvas.c, {0, 0, 100, 100}, 0, 0, 1, nullptr, nullptr);
        const std::int32_t n =
            star.getOutline(out.data(), {0, 0, 100, 100}, 0, 0, static_cast<std::int32_t>(out.size()));
        // 23 edges are the most a star takes, so at ten points for a corner and ten for a bow no
        // outline exceeds 460.
        EXPECT_LE(n, 2 * 23 * 10);
    }
}

TEST(Shape, RotatingTrianglePointsAlongItsAngle)
{
    AM_ViewMan vm;
    auto s = make("rotate tri", vm);
    vec2 p[4];
    // Three points are counted but four are written: the last repeats p[2]. This is why a capacity
    // of 3 is refused with 0 further down.
    ASSERT_EQ(s->getOutline(p, {0, 0, 100, 100}, 0.0f, 0, 4), 3);
    // The tip at 70 % of the half width, towards -150 degrees (0 up, clockwise).
    const double a = -150.0 * std::numbers::pi / 180.0;
    EXPECT_NEAR(p[1].x, 50 + std::sin(a) * 35, 1e-3);
    EXPECT_NEAR(p[1].y, 50 - std::cos(a) * 35, 1e-3);
    EXPECT_EQ(p[3].x, p[2].x);
    // The back corners lie 35 - 25 behind the tip, 30 degrees to either side.
    EXPECT_NEAR(std::hypot(p[0].x - p[1].x, p[0].y - p[1].y), 10.0, 1e-3);
    EXPECT_NEAR(std::hypot(p[2].x - p[1].x, p[2].y - p[1].y), 10.0, 1e-3);
    // Two sides of 10 with 60 degrees between them make the triangle equilateral.
    EXPECT_NEAR(std::hypot(p[2].x - p[0].x, p[2].y - p[0].y), 10.0, 1e-3);
    EXPECT_EQ(s->getOutline(p, {0, 0, 100, 100}, 1.0f, 0, 3), 0);
    ASSERT_EQ(s->getOutline(p, {0, 0, 100, 100}, 1.0f, 0, 4), 3);
    // Value 1 is the other end of the range, 150 degrees, which is the first angle with its sign
    // turned.
    EXPECT_NEAR(p[1].x, 50 + std::sin(-a) * 35, 1e-3);
}

TEST(Shape, HexagonalRectangleOutlines)
{
    AM_ViewMan vm;
    AM_ShapeHexaRect hex(&vm, 1);
    // Room for the eight points of the largest outline and the closing point that follows them.
    vec2 p[10];
    struct Case
    {
        AM_Rect rect;
        float hexOut;
        std::int32_t points;
    } cases[] = {{{0, 0, 50, 50}, 0, 8}, {{0, 0, 100, 10}, 10, 6}, {{10, 10, 100, 40}, 50, 6}};
    for (const Case& c : cases)
    {
        hex.hexOut = c.hexOut;
        const std::int32_t n = hex.getOutline(p, c.rect, 0, 0, 10);
        ASSERT_EQ(n, c.points);
        // The outline is closed by repeating its first point at index n, which the returned count
        // leaves out.
        EXPECT_EQ(p[n].x, p[0].x);
        for (std::int32_t i = 0; i < n; ++i)
        {
            EXPECT_GE(p[i].x, c.rect.x - 1e-3f);
            EXPECT_LE(p[i].x, c.rect.x + c.rect.width + 1e-3f);
        }
    }
    // The pointed side leans 30 degrees from the vertical.
    hex.hexOut = 10;
    hex.getOutline(p, {0, 0, 100, 10}, 0, 0, 10);
    // The corners sit at x = 10 and the tip is half of the height, 5, away from them vertically.
    // Leaning by 30 degrees, it moves out by 5 x 0.577 = 2.89 and lands at x = 7.11; the right tip
    // mirrors it at 92.89.
    EXPECT_NEAR(p[5].x, 10 - 5 * std::tan(std::numbers::pi / 6), 1e-3);
    EXPECT_NEAR(p[5].y, 5, 1e-4);
    EXPECT_NEAR(p[2].x, 100 - p[5].x, 1e-3);

    std::vector<vec2> out;
    // Without an inset there is nothing to compute, and the vector is left as it was.
    EXPECT_EQ(AM_ShapeHexaRect::rayIntersect(out, 0, {0, 0, 100, 10}), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(AM_ShapeHexaRect::rayIntersect(out, 5, {0, 0, 200, 12}), 6);
    EXPECT_EQ(out.size(), 6u);
    // Points are appended and the return value counts just the new ones: 6 and then 8 give 14. The
    // loop below starts at 6 to look at the second outline alone, which must stay at least 1
    // inside the left edge.
    EXPECT_EQ(AM_ShapeHexaRect::rayIntersect(out, 1, {0, 0, 100, 100}), 8);
    EXPECT_EQ(out.size(), 14u);
    for (std::size_t i = 6; i < out.size(); ++i)
        EXPECT_GE(out[i].x, 1.0f - 1e-3f);
}

TEST(Shape, MiterTestOnAStraightLineHasOnlyItsCaps)
{
    AM_ViewMan vm;
    AM_MiterTest m(&vm, 1);
    // With all five heights equal the line is straight, so its inner vertices add no join points.
    for (int i = 0; i < 5; ++i)
        m.ys[i] = 50;
    ShapeCanvas canvas(100, 100);
    m.paint(canvas.c, {0, 0, 100, 100}, 0, 0, 1, nullptr, nullptr);
    EXPECT_EQ(canvas.covered(), 0); // no colour: nothing
    AM_Colour* white = colour(vm, nullptr, 0xffffffffu);
    // The slots are still empty here; white goes in as the override colour, which is enough for
    // the shape to draw.
    m.paint(canvas.c, {0, 0, 100, 100}, 0, 0, 1, white, nullptr);
    // Two round caps of half width 5: each its two corners and eight points between.
    EXPECT_EQ(m.outline.size(), 20u);
    for (const vec2& p : m.outline)
        EXPECT_NEAR(std::fabs(p.y - 50), p.x > 0 && p.x < 100 ? 5.0f : std::fabs(p.y - 50), 1e-3f);
    EXPECT_EQ(canvas.c.getPixel(50, 50), 0xffffffffu);
    // The red byte stays full while the blue byte, read on the next line, drops, which tells the
    // orange hairline from the white stroke.
    EXPECT_EQ(canvas.c.getPixel(50, 54) >> 16 & 0xffu, 0xffu); // the orange hairline on the edge
    EXPECT_LT(canvas.c.getPixel(50, 54) & 0xffu, 0xc0u);

    AM_RingTest ring(&vm, 1);
    ShapeCanvas ringCanvas(100, 100);
    ring.paint(ringCanvas.c, {0, 0, 100, 100}, 0, 0, 1, nullptr, nullptr);
    EXPECT_EQ(ringCanvas.covered(), 0);
    ring.ringRadius = 20;
    ring.lineWidth = 4;
    ring.setColour(0, white);
    ring.paint(ringCanvas.c, {0, 0, 100, 100}, 0, 0, 1, nullptr, nullptr);
    // The ring covers distances 18 to 22 from the centre, so the point 20 above the centre is on
    // it and the centre is not.
    EXPECT_EQ(ringCanvas.c.getPixel(50, 30), 0xffffffffu);
    EXPECT_EQ(ringCanvas.c.getPixel(50, 50), 0u);
}

// The stroke test shapes say in the log what they paint, and the miter test lists its outline
// when it reaches into the top left corner, where its joins are checked by eye.
TEST(Shape, StrokeTestsLogWhatTheyPaint)
{
    AM_ViewMan vm;
    AM_Colour* white = colour(vm, nullptr, 0xffffffffu);
    // The log formats as the product's own formatter does.
    const auto formatted = [](const char* format, auto... values)
    {
        char text[256];
        AM_STD::sprint(text, format, values...);
        return std::string(text);
    };
    const std::string square = formatted("%f %f %f %f", 0.0f, 0.0f, 100.0f, 100.0f);
    const std::string painted = "painting Miter Test: " + square;
    // Returns what was logged after the painting line. The result is also empty when that line is
    // missing, so both blocks count the line itself first.
    const auto linesAfterPainting = []
    {
        const std::vector<std::string> lines = TestLogCapture::snapshot();
        const auto at =
            std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.starts_with("painting Miter Test"); });
        return at == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, lines.end());
    };
    {
        TestLogCapture log;
        // Keeps its default heights, whose line starts in the top left corner, so the outline has
        // to be listed with one log line per point.
        AM_MiterTest corner(&vm, 1); // from the top left corner down to the bottom right one
        ShapeCanvas canvas(100, 100);
        corner.paint(canvas.c, {0, 0, 100, 100}, 0, 0, 1, white, nullptr);
        EXPECT_EQ(TestLogCapture::countEqual(painted), 1);
        const std::vector<std::string> points = linesAfterPainting();
        ASSERT_EQ(points.size(), corner.outline.size());
        EXPECT_EQ(points[0], formatted("%f %f", corner.outline[0].x, corner.outline[0].y));
    }
    {
        TestLogCapture log;
        AM_MiterTest straight(&vm, 1);
        // At height 50 the line stays clear of the top left corner.
        for (float& y : straight.ys)
            y = 50;
        ShapeCanvas canvas(100, 100);
        straight.paint(canvas.c, {0, 0, 100, 100}, 0, 0, 1, white, nullptr);
        EXPECT_EQ(TestLogCapture::countEqual(painted), 1);
        EXPECT_TRUE(linesAfterPainting().empty()) << "far from the corner: no points";
        AM_RingTest ring(&vm, 1);
        ring.paint(canvas.c, {0, 0, 100, 100}, 0, 0, 1, white, nullptr);
        EXPECT_EQ(TestLogCapture::countEqual("painting Ring Test: " + square), 1);
    }
}

// The rounded and hexagonal rectangles say in the log what a paint did with its colours,
// as the stroke test shapes do.
TEST(Shape, RectanglesLogHowTheyPaint)
{
    AM_ViewMan vm;
    AM_Colour* white = colour(vm, nullptr, 0xffffffffu);
    char square[128];
    // Built with the same formatter as the shape's own message, so the way numbers are printed
    // cannot make the texts differ.
    AM_STD::sprint(square, "%s: %f %f %f %f", "painting AM_ShapeHexaRect", 0.0f, 0.0f, 100.0f, 100.0f);
    struct Case
    {
        const char* what;
        bool hexagon;
        bool override;
        float alpha;
        std::vector<std::string> lines;
    };
    // An override colour logs its own line first, and the copy line follows when the alpha is
    // below 1. A plain paint logs nothing.
    const Case cases[] = {
        {"RoundWithOverrideAndAlpha", false, true, 0.5f, {"inBG != nullptr", "making a copy of BG"}},
        {"RoundWithOverride", false, true, 1.0f, {"inBG != nullptr"}},
        {"RoundWithAlpha", false, false, 0.5f, {"making a copy of BG"}},
        {"RoundPlain", false, false, 1.0f, {}},
        {"Hexagon", true, false, 1.0f, {square}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestLogCapture log;
        ShapeCanvas canvas(100, 100);
        if (c.hexagon)
        {
            AM_ShapeHexaRect hex(&vm, 1);
            hex.setColour(0, white);
            hex.paint(canvas.c, {0, 0, 100, 100}, 0, 0, c.alpha, nullptr, nullptr);
        }
        else
        {
            AM_RoundRect round(&vm, 1);
            round.setColour(0, white);
            round.paint(canvas.c, {0, 0, 100, 100}, 0, 0, c.alpha, c.override ? white : nullptr, nullptr);
        }
        // The whole log is compared, so an extra line or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(TestLogCapture::snapshot(), c.lines);
    }
}

TEST(CellShape, GreysThenBlackAndWhiteAndSharedPacing)
{
    AM_ViewMan vm;
    AM_CellShape a(&vm, 1), b(&vm, 2);
    EXPECT_STREQ(a.typeName(), "Cell Shape");
    // Tells whether the grid has become pure black and white: one cell strictly between 0 and 1 is
    // enough for false.
    const auto isBinary = [](AM_CellShape& s)
    {
        for (std::int32_t r = 0; r < AM_CellShape::kGridSize; ++r)
            for (std::int32_t c = 0; c < AM_CellShape::kGridSize; ++c)
                if (s.cell(c, r) != 0.0f && s.cell(c, r) != 1.0f) return false;
        return true;
    };
    // The countdown is shared by all cell shapes, so its value depends on what ran before and has
    // to be set here. From 2, the first two paints count down to 0 and the third one turns its
    // grid to black and white.
    AM_CellShape::sharedCountdown() = 2;
    ShapeCanvas canvas(256, 256); // a pixel per cell
    a.paint(canvas.c, {0, 0, 256, 256}, 0, 0, 1, nullptr, nullptr);
    // The first paint seeds the grid and clears the request, so that the next one does not seed
    // again.
    EXPECT_EQ(a.restart, 0.0f);
    EXPECT_FALSE(isBinary(a));
    std::int32_t greys = 0;
    for (std::int32_t x = 0; x < 64; ++x)
    {
        const std::uint32_t p = canvas.c.getPixel(x, 10);
        // The margins leave out values close to black or white. More than 16 of 64 cells must lie
        // between them, which shows that the greys reach the picture and not just the grid.
        greys += (p & 0xffu) > 10 && (p & 0xffu) < 245;
        EXPECT_EQ(p >> 24, 255u);
    }
    EXPECT_GT(greys, 16);
    // The countdown is shared: b's first paint takes the second step, a's next the third.
    b.paint(canvas.c, {0, 0, 256, 256}, 0, 0, 1, nullptr, nullptr);
    EXPECT_FALSE(isBinary(b));
    a.paint(canvas.c, {0, 0, 256, 256}, 0, 0, 1, nullptr, nullptr);
    EXPECT_TRUE(isBinary(a));
    EXPECT_FALSE(isBinary(b));
    // The step that made the grid black and white also starts the countdown again, at 5.
    EXPECT_EQ(AM_CellShape::sharedCountdown(), 5);
    for (std::int32_t x = 0; x < 64; ++x)
    {
        const std::uint32_t p = canvas.c.getPixel(x, 10);
        EXPECT_TRUE(p == 0xff000000u || p == 0xffffffffu) << std::hex << p;
    }
    // Setting restart seeds again once.
    a.restart = 3;
    a.paint(canvas.c, {0, 0, 256, 256}, 0, 0, 1, nullptr, nullptr);
    EXPECT_EQ(a.restart, 0.0f);
    EXPECT_FALSE(isBinary(a));
}

TEST(CellShape, AnEmptyGridStaysEmpty)
{
    AM_ViewMan vm;
    AM_CellShape s(&vm, 1);
    for (std::int32_t r = 0; r < AM_CellShape::kGridSize; ++r)
        for (std::int32_t c = 0; c < AM_CellShape::kGridSize; ++c)
            s.cell(c, r) = 0.0f;
    // Called directly, so neither the countdown nor a paint's seeding comes into play.
    s.generation();
    // The strides of 17 and 13 take a sample spread over the whole grid.
    for (std::int32_t r = 0; r < AM_CellShape::kGridSize; r += 17)
        for (std::int32_t c = 0; c < AM_CellShape::kGridSize; c += 13)
            EXPECT_EQ(s.cell(c, r), 0.0f);
    // One live disc of radius 10: its centre stays live, a cell just beside it lies in
    // the disc's inhibiting ring and stays dead, and far cells, whose sums of 0 exceed
    // the negative average, come alive.
    for (std::int32_t r = -10; r <= 10; ++r)
        for (std::int32_t c = -10; c <= 10; ++c)
            if (r * r + c * c <= 100) s.cell(128 + c, 128 + r) = 1.0f;
    s.generation();
    EXPECT_EQ(s.cell(128, 128), 1.0f);
    // Fifteen from the centre is five cells past the rim of the disc.
    EXPECT_EQ(s.cell(128 + 15, 128), 0.0f);
    EXPECT_EQ(s.cell(0, 0), 1.0f);
}

// A grid smaller than its cells drawn at a pixel each still shows: every pixel of the
// rectangle is painted, and the picture's brightness is the grid's, at scale 1 and 2.
TEST(CellShape, AGridOfCellsBelowAPixelFillsItsRectangleAtEveryScale)
{
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        AM_ViewMan vm;
        AM_CellShape s(&vm, 1);
        // Marks the grid as seeded already; otherwise the paint would replace the pattern written
        // below with a random one.
        s.restart = s.seedMark;
        AM_CellShape::sharedCountdown() = 100; // no generation step during the paint
        double gridMean = 0.0;
        for (std::int32_t r = 0; r < AM_CellShape::kGridSize; ++r)
            for (std::int32_t c = 0; c < AM_CellShape::kGridSize; ++c)
            {
                // Blocks of 4 x 4 cells, about a third of them live, so the picture has to average
                // many cells to come out at the right brightness.
                s.cell(c, r) = (r / 4 + c / 4) % 3 == 0 ? 1.0f : 0.0f;
                gridMean += s.cell(c, r);
            }
        gridMean /= AM_CellShape::kGridSize * AM_CellShape::kGridSize;
        // The 256 cells share 56 units: about 4.6 cells to a pixel at scale 1 and 2.3 at scale 2.
        ShapeCanvas canvas(64, 64, scale);
        s.paint(canvas.c, {4, 4, 56, 56}, 0, 0, 1, nullptr, nullptr);
        const auto inside = static_cast<std::int32_t>(56 * scale);
        const auto from = static_cast<std::int32_t>(4 * scale);
        double mean = 0.0;
        std::int32_t opaque = 0;
        for (std::int32_t y = from; y < from + inside; ++y)
            for (std::int32_t x = from; x < from + inside; ++x)
            {
                const std::uint32_t p = canvas.c.getPixel(x, y);
                opaque += (p >> 24) == 255u;
                // The cells are painted in greys, so one colour byte is enough to measure the
                // brightness.
                mean += (p & 0xffu) / 255.0;
            }
        mean /= inside * inside;
        EXPECT_EQ(opaque, inside * inside);
        EXPECT_NEAR(mean, gridMean, 0.03);
    }
}

// Every shape with its defaults (and the colours a skin would give it) on one sheet.
TEST(ShapeGolden, SheetOfEveryShapeAtScaleOneAndTwo)
{
    GoldenPng::expectAtScales(
        "shapes", 3,
        [&](std::int32_t pixelsPerUnit, GoldenPng::Image& picture)
        {
            const auto scale = static_cast<float>(pixelsPerUnit);
            // Everything is built anew inside the callback, so that the picture at one scale does
            // not depend on what the other scale left behind.
            AM_ViewMan vm;
            // The names matter: the circs find these colours by themselves, while the other shapes
            // are given them slot by slot further down.
            AM_Colour* fill = ramp(vm, "defaultCirc1", 0x2060c0ffu, 0xc0e0ffffu);
            AM_Colour* line = colour(vm, "defaultCirc2", 0xffcc00ffu);
            AM_Colour* third = colour(vm, "defaultCirc3", 0xe03020ffu);
            AM_Colour* pip = colour(vm, "defaultCirc4", 0xffffffffu);
            // At 0 the single paint of the cell shape takes its black-and-white step right away,
            // and the sheet does not depend on earlier tests.
            AM_CellShape::sharedCountdown() = 0;
            std::vector<std::unique_ptr<AM_Shape>> shapes;
            for (const char* type : kFactoryTypes)
                shapes.push_back(make(type, vm));
            shapes.push_back(std::make_unique<AM_ShapeHexaRect>(&vm, 3));
            // The random start depends on every draw before it: the sheet starts the cells
            // from a fixed pattern instead.
            auto cells = std::make_unique<AM_CellShape>(&vm, 4);
            cells->restart = cells->seedMark;
            for (std::int32_t r = 0; r < AM_CellShape::kGridSize; ++r)
                for (std::int32_t c = 0; c < AM_CellShape::kGridSize; ++c)
                    cells->cell(c, r) = static_cast<float>((r * 37 + c * 11 + (r * c) % 7) % 29) / 28.0f;
            shapes.push_back(std::move(cells));
            auto bi = make("circ", vm);
            static_cast<AM_ShapeCirc*>(bi.get())->shapeOption = AM_ShapeCirc::kRoundedBi;
            static_cast<AM_ShapeCirc*>(bi.get())->angleMin = 135;
            shapes.push_back(std::move(bi));
            auto knob = make("circ", vm);
            static_cast<AM_ShapeCirc*>(knob.get())->shapeOption = AM_ShapeCirc::kArcKnob;
            shapes.push_back(std::move(knob));
            auto star = make("star shape", vm);
            static_cast<AM_ShapeStar*>(star.get())->cornerRadius = 20;
            static_cast<AM_ShapeStar*>(star.get())->edgeBow = 30;
            static_cast<AM_ShapeStar*>(star.get())->outlineWidth = 2;
            shapes.push_back(std::move(star));
            for (auto& s : shapes)
            {
                const bool isCirc = std::strcmp(s->typeName(), "circ") == 0;
                // The circ's own radii make a ring of no width; the sheet shows a ring.
                if (isCirc)
                    static_cast<AM_ShapeCirc*>(s.get())->innerMin =
                        static_cast<AM_ShapeCirc*>(s.get())->innerMax = 0.3f;
                AM_Colour* slots[] = {fill, line, third, pip};
                // The circs are left out because they already hold these colours. Four entries are
                // enough, as no type here has more slots.
                for (std::int32_t i = 0; i < s->getNumColours() && !isCirc; ++i)
                    s->setColour(i, slots[i]);
            }
            constexpr std::int32_t kCell = 64, kColumns = 5;
            // Rounds up: the 13 shapes need (13 + 4) / 5 = 3 rows, the last one partly empty.
            const std::int32_t rows = (static_cast<std::int32_t>(shapes.size()) + kColumns - 1) / kColumns;
            ShapeCanvas canvas(kCell * kColumns, kCell * rows, scale);
            for (std::size_t i = 0; i < shapes.size(); ++i)
            {
                // Shape 7 goes to column 2 and row 1, at (128, 64). The rectangle below leaves a
                // margin of 4 on each side of its cell.
                const float x = static_cast<float>(i % kColumns * kCell),
                            y = static_cast<float>(i / kColumns * kCell);
                const AM_Rect r{x + 4, y + 4, kCell - 8.0f, kCell - 8.0f};
                // The hexagonal rectangle gets a low box, 24 high and in the middle of its cell,
                // so that its pointed sides show.
                const bool small = std::strcmp(shapes[i]->typeName(), "hexarect") == 0;
                shapes[i]->paint(canvas.c, small ? AM_Rect{x + 4, y + 20, kCell - 8.0f, 24} : r, 0.6f, 0, 1,
                                 nullptr, nullptr);
            }
            picture = GoldenPng::wholeOf(canvas.c);
        });
}

// A tick ring whose values sit at their record defaults, which differ from where a new
// ring starts, reads back from its skin lines as it was saved.
TEST(Shape, ATickRingAtItsRecordDefaultsReadsBackAsSaved)
{
    AM_ViewMan vm;
    auto saved = make("tick ring", vm);
    auto* s = static_cast<AM_ShapeTickRing*>(saved.get());
    // If values at their record default were simply left out of the text, the reading ring would
    // keep its own starting angle of 150 here.
    s->maxAngle = -150.0f;
    s->divWidth = 90.0f;
    s->divLen = 50.0f;
    s->numTicks = 9.0f;
    const std::string text = written(*saved);
    auto read = make("tick ring", vm, 8);
    auto* r = static_cast<AM_ShapeTickRing*>(read.get());
    // Without this difference the check after reading would pass even if no line were read.
    ASSERT_EQ(r->maxAngle, 150.0f) << "a new ring starts elsewhere";
    readLines(*read, text);
    EXPECT_FLOAT_EQ(r->maxAngle, -150.0f) << text;
    EXPECT_FLOAT_EQ(r->divWidth, 90.0f);
    EXPECT_FLOAT_EQ(r->divLen, 50.0f);
    EXPECT_FLOAT_EQ(r->numTicks, 9.0f);
    EXPECT_FLOAT_EQ(r->minAngle, -150.0f);
    // Off their defaults the record lines carry them, once.
    s->maxAngle = 120.0f;
    const std::string moved = written(*saved);
    const std::string line = "name='maxAngle' id='0' value='120.00'";
    ASSERT_NE(moved.find(line), std::string::npos) << moved;
    // A second search from just past the first hit must fail. Two lines for one value would mean
    // that it is written by two routes.
    EXPECT_EQ(moved.find(line, moved.find(line) + 1), std::string::npos) << moved;
}

// The rounded styles: a bar along the ring from the start angle to the value angle, with
// half-circle ends; they take no alpha. Track a = -90 (left), b = 90 (right); radii 30 and
// 40 of 100, so the bar runs at distance 35 with width 10 and ends in caps of radius 5.
TEST(Shape, CircRoundedBarsRunFromTheirStartToTheValue)
{
    AM_ViewMan vm;
    AM_Colour* white = colour(vm, nullptr, 0xffffffffu);
    // Turns an angle and a distance into a pixel, with 0 degrees up and angles growing clockwise:
    // (-45, 35) is 24.7 left of and above the centre and rounds to (25, 25).
    const auto at = [](double degrees, double d)
    {
        const double r = degrees * std::numbers::pi / 180.0;
        return std::pair<std::int32_t, std::int32_t>{
            static_cast<std::int32_t>(std::lround(50 + std::sin(r) * d)),
            static_cast<std::int32_t>(std::lround(50 - std::cos(r) * d))};
    };
    struct Case
    {
        const char* what;
        std::int32_t option;
        float t;
        bool outer, inner;
        float alpha;
        // These are the ends of the stretch the bar can run along, not the tip of the bar: at the
        // middle value the single bar ends at 0 degrees although its end is 90. The two-way style
        // starts at 0 and picks the side by the value.
        float start, end;
        std::vector<std::pair<double, double>> filled, empty; // (angle, distance)
    } cases[] = {
        {"uni at the middle",
         AM_ShapeCirc::kRoundedUni,
         0.5f,
         true,
         false,
         1.0f,
         -90,
         90,
         {{-45, 35}, {-85, 35}, {-5, 38}},
         {{45, 35}, {-45, 25}, {-45, 45}, {12, 35}}},
        {"bi below the middle runs from the top to the left",
         AM_ShapeCirc::kRoundedBi,
         0.25f,
         true,
         false,
         1.0f,
         0,
         -90,
         {{-22.5, 35}, {-40, 35}},
         {{22.5, 35}, {-70, 35}}},
        {"bi above the middle runs from the top to the right",
         AM_ShapeCirc::kRoundedBi,
         0.75f,
         true,
         false,
         1.0f,
         0,
         90,
         {{22.5, 35}, {40, 35}},
         {{-22.5, 35}, {70, 35}}},
        {"the inner bar is option size percent as wide",
         AM_ShapeCirc::kRoundedUni,
         0.5f,
         false,
         true,
         1.0f,
         -90,
         90,
         {{-45, 35}, {-45, 36}},
         {{-45, 39}, {-45, 31}}},
        {"no alpha: drawn at alpha 0 too",
         AM_ShapeCirc::kRoundedUni,
         0.5f,
         true,
         false,
         0.0f,
         -90,
         90,
         {{-45, 35}},
         {{45, 35}}},
    };
    // A cap of radius 5 at distance 35 reaches about 8 degrees past the bar's end, so 12 degrees
    // is clear of it. At 0.25 the two-way bar stops halfway to the left, at -45 degrees, and so
    // -70 is empty.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AM_ShapeCirc circ(nullptr, 1);
        circ.shapeOption = c.option;
        circ.rotateMin = -90;
        circ.angleMin = 90;
        circ.innerMin = 0.3f;
        circ.outerMin = 0.4f;
        // The inner bar is half of 10 wide and covers distances 32.5 to 37.5: 36 is filled, while
        // 31 and 39 are not.
        circ.optionSize = 50;
        // Slot 0 draws the outer bar and slot 1 the inner one; an empty slot leaves its bar out,
        // so each can be tested alone.
        circ.setColour(0, c.outer ? white : nullptr);
        circ.setColour(1, c.inner ? white : nullptr);
        ShapeCanvas canvas(100, 100);
        circ.paint(canvas.c, {0, 0, 100, 100}, c.t, 0, c.alpha, nullptr, nullptr);
        EXPECT_EQ(circ.currentStart, c.start);
        EXPECT_EQ(circ.currentEnd, c.end);
        for (const auto& [angle, d] : c.filled)
        {
            const auto [x, y] = at(angle, d);
            EXPECT_EQ(canvas.c.getPixel(x, y) >> 24, 255u) << angle << " " << d;
        }
        for (const auto& [angle, d] : c.empty)
        {
            const auto [x, y] = at(angle, d);
            EXPECT_EQ(canvas.c.getPixel(x, y), 0u) << angle << " " << d;
        }
    }
}
