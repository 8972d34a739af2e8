/*
 * Checks how SVG text becomes layers of curves with paints, how these layers are drawn,
 * recoloured, morphed and saved, and how a spline curve is written as SVG and read back. Most
 * drawings are strings wrapped in a root element by a helper; tests that need a path or
 * neighbouring files write into a temporary folder. Colour objects report red, green, blue, alpha
 * while canvas pixels hold alpha first, so opaque red is 0xff0000ff from a colour and 0xffff0000
 * from a pixel.
 */
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_SvgCurve.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/ViewGraphics.h"

namespace
{
// The size text goes into the root tag unchanged, so a test can pass a viewBox in place of width
// and height.
std::string svg(const std::string& body, const char* size = "width=\"100\" height=\"100\"")
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size + ">" + body + "</svg>";
}

// Writes a file of the test's own into the folder.
std::string write(const TempFolder& folder, const char* file, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(folder.file(file), std::ios::binary) << text;
    return folder.file(file);
}

std::string written(AM_Graphic& g)
{
    return ViewGraphics::skinLines(g, kMsg_WriteSkin);
}

struct Canvas
{
    AM_Context c;
    Canvas(std::int32_t w, std::int32_t h)
    {
        c.resize(w, h);
        // With a scale of 1 over the full size, the rectangles given to paint and the pixels read
        // back share the same coordinates.
        c.setScale(1.0f, w, h);
    }
};
} // namespace

TEST(Svg, LayersAreNamedMergedAndCarryTheirPaints)
{
    const AM_View_SVG g(svg(R"(
        <path d="M10,10 L20,10 L20,20 Z" fill="#ff0000"/>
        <rect x="30" y="30" width="10" height="10" fill="#00ff00" stroke="#0000ff" stroke-width="2"/>
        <g id="Knob" fill="#808080">
          <circle cx="50" cy="50" r="10"/>
          <circle cx="70" cy="50" r="5"/>
        </g>
        <path id="Soft" d="M0,0 L5,0 L5,5 Z" fill="#ffffff" fill-opacity="0.5" opacity="0.8"/>
        <path d="M0,0 L5,5" fill="none" stroke="black" fill-rule="evenodd"/>)"));
    const auto& layers = g.getLayers();
    // Six shapes give five layers because the two circles in the group share one. Automatic names
    // use the layer's index, so the last is number 4 although two layers before it have names of
    // their own.
    ASSERT_EQ(layers.size(), 5u);
    EXPECT_STREQ(layers[0].name, "SVG Shape 0");
    EXPECT_STREQ(layers[1].name, "SVG Shape 1");
    EXPECT_STREQ(layers[2].name, "Knob");
    EXPECT_STREQ(layers[3].name, "Soft");
    EXPECT_STREQ(layers[4].name, "SVG Shape 4");
    EXPECT_TRUE(layers[0].autoNamed);
    EXPECT_FALSE(layers[2].autoNamed);
    EXPECT_EQ(layers[2].paths.size(), 2u); // the group's two circles of one style
    EXPECT_EQ(layers[0].fill->getRGBA32(), 0xff0000ffu);
    EXPECT_TRUE(layers[0].hasFill);
    EXPECT_FALSE(layers[0].hasStroke);
    EXPECT_EQ(layers[1].stroke->getRGBA32(), 0x0000ffffu);
    EXPECT_EQ(layers[1].strokeWidth, 2.0f);
    EXPECT_FALSE(layers[4].hasFill);
    EXPECT_TRUE(layers[4].evenOdd);
    // The translucent fill stays opaque; the layer keeps its opacity.
    EXPECT_EQ(layers[3].fill->getAlpha(), 1.0f);
    // The two opacities multiply: 0.5 * 0.8 = 0.4.
    EXPECT_NEAR(layers[3].opacity, 0.4f, 1e-6f);
    // A closed triangle: start, three segments of three points, the last back at the start.
    EXPECT_EQ(layers[0].paths[0].points.size(), 10u);
    EXPECT_TRUE(layers[0].paths[0].closed);
    EXPECT_EQ(layers[0].paths[0].points[9].x, 10.0f);
    EXPECT_FALSE(layers[4].paths[0].closed);
    // A rectangle: four sides, the last back at its start.
    EXPECT_EQ(layers[1].paths[0].points.size(), 13u);
    EXPECT_TRUE(layers[1].paths[0].closed);
    EXPECT_EQ(g.getImageWidth(), 100.0f);
}

TEST(Svg, ColourSlotsAndTheirNames)
{
    AM_View_SVG g(svg(
        R"(<path id="Knob" d="M0,0 L9,0 L9,9 Z" fill="red"/><path d="M0,0 L5,5" stroke="blue" fill="none"/>)"));
    // Each layer takes two slots, the stroke at 2 * i and the fill at 2 * i + 1. The star in a
    // name and isColourChanged both mark the slots whose paint the drawing sets: Knob has only a
    // fill (slot 1), the second shape only a stroke (slot 2).
    ASSERT_EQ(g.getNumColours(), 4);
    char text[64];
    g.getColourName(1, text, sizeof text);
    EXPECT_STREQ(text, "Knob fill*");
    g.getColourName(0, text, sizeof text);
    EXPECT_STREQ(text, "Knob stroke");
    g.getColourName(2, text, sizeof text);
    EXPECT_STREQ(text, "SVG Shape 1 stroke*");
    EXPECT_TRUE(g.isColourChanged(1));
    EXPECT_FALSE(g.isColourChanged(0));
    EXPECT_TRUE(g.isColourChanged(2));
    // An index past the last slot answers false.
    EXPECT_FALSE(g.isColourChanged(9));

    std::string many;
    for (int i = 0; i < 49; ++i)
        many += "<rect x=\"" + std::to_string(i) + "\" y=\"0\" width=\"1\" height=\"1\"/>";
    const AM_View_SVG big(svg(many));
    EXPECT_EQ(big.getLayers().size(), 49u);
    // 49 layers would need 98 slots, but the count stops at 96, which covers 48 layers. The layers
    // themselves are all kept.
    EXPECT_EQ(const_cast<AM_View_SVG&>(big).getNumColours(), 96);
}

TEST(Svg, GradientsBecomeTheirStops)
{
    // The url(...) values stand in single quotes because a closing parenthesis followed by a
    // double quote would end the raw string. The second gradient has no stops of its own and takes
    // them through its reference; the last fill names an unknown gradient and falls back to the
    // colour written after it.
    const AM_View_SVG g(svg(R"(
        <defs>
          <linearGradient id="base"><stop offset="0" stop-color="#ff0000"/><stop offset="60%" style="stop-color:#0000ff"/></linearGradient>
          <radialGradient id="alias" xlink:href="#base" xmlns:xlink="http://www.w3.org/1999/xlink"/>
        </defs>
        <rect width="10" height="10" fill='url(#base)'/>
        <rect width="10" height="10" fill='url(#alias)'/>
        <rect width="10" height="10" fill="url(#missing) #00ff00"/>)"));
    const auto& layers = g.getLayers();
    ASSERT_EQ(layers.size(), 3u);
    for (int i = 0; i < 2; ++i)
    {
        AM_Colour& fill = *layers[i].fill;
        ASSERT_TRUE(fill.isGradient()) << i;
        // For a gradient the plain colour is that of its first stop; element 1 is the second stop,
        // whose 60% reads as 0.6.
        EXPECT_EQ(fill.getRGBA32(), 0xff0000ffu);
        EXPECT_EQ(fill.getElement(1)->getRGBA32(), 0x0000ffffu);
        EXPECT_NEAR(fill.getElement(1)->getLocation(), 0.6f, 1e-6f);
    }
    EXPECT_FALSE(layers[2].fill->isGradient());
    EXPECT_EQ(layers[2].fill->getRGBA32(), 0x00ff00ffu);
}

TEST(Svg, UnitsTransformsAndSize)
{
    // The inner transform applies first, then the group's: x = 2 * 96 + 10 = 202 for the right
    // edge, with 96 units to the inch, and y = 2 * 2 + 5 = 9 for the lower one. The stroke width
    // scales too, 3 * 2 = 6, but is not shifted.
    const AM_View_SVG g(svg(
        R"(<g transform='translate(10,5)'><rect x="0" y="0" width="1in" height="2" transform='scale(2)' stroke="red" stroke-width="3"/></g>)",
        "viewBox=\"0 0 300 200\""));
    ASSERT_EQ(g.getLayers().size(), 1u);
    const SvgPath& p = g.getLayers()[0].paths[0];
    EXPECT_FLOAT_EQ(p.points[0].x, 10.0f);
    EXPECT_FLOAT_EQ(p.points[0].y, 5.0f);
    float maxX = 0, maxY = 0;
    for (const vec2& v : p.points)
    {
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_FLOAT_EQ(maxX, 10.0f + 2 * 96.0f);
    EXPECT_FLOAT_EQ(maxY, 5.0f + 2 * 2.0f);
    EXPECT_FLOAT_EQ(g.getLayers()[0].strokeWidth, 6.0f);
    // Without width and height the drawing keeps its viewBox size.
    EXPECT_EQ(g.getImageWidth(), 300.0f);
    EXPECT_EQ(g.getImageHeight(), 200.0f);
}

// An arc ends at its end point; one with a zero radius, or with numbers that overflow, is a
// straight line there, never a curve through points that are not numbers.
TEST(Svg, ArcsBecomeCurvesOrLinesToTheirEnd)
{
    // The first two cases are the same half circle of radius 10, once with absolute and once with
    // relative end coordinates, bulging to opposite sides. The other three have to collapse to a
    // line: one radius is zero, and squaring 1e308 exceeds the range of a double.
    const struct
    {
        const char* arc;
        float height; // how far the outline leaves the line from (0, 50) to (20, 50)
    } cases[] = {
        {"A10,10 0 0 1 20,50", 10.0f},      {"a10,10 0 0 0 20,0", 10.0f},        {"A0,5 0 0 1 20,50", 0.0f},
        {"A1e308,1e308 0 1 1 20,50", 0.0f}, {"A1e-320,1e308 0 1 0 20,50", 0.0f},
    };
    for (const auto& c : cases)
    {
        const AM_View_SVG g(svg(std::string("<path d=\"M0,50 ") + c.arc + "\" fill=\"red\"/>"));
        ASSERT_EQ(g.getLayers().size(), 1u) << c.arc;
        const SvgPath& p = g.getLayers()[0].paths[0];
        // Four points are a start and one cubic segment of three, the least that any outline here
        // can have; a straight line is stored that way too.
        ASSERT_GE(p.points.size(), 4u) << c.arc;
        float height = 0.0f;
        for (const vec2& v : p.points)
        {
            // Needed beside the height check, because std::max keeps its first argument when the
            // second is not a number, so such a point would go unnoticed there.
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.arc;
            height = std::max(height, std::fabs(v.y - 50.0f));
        }
        EXPECT_NEAR(p.points.back().x, 20.0f, 1e-4f) << c.arc;
        EXPECT_NEAR(p.points.back().y, 50.0f, 1e-4f) << c.arc;
        // Curve handles of a half circle reach a third beyond its top.
        EXPECT_NEAR(height, c.height, c.height * 0.34f + 1e-4f) << c.arc;
    }
}

TEST(Svg, UnreadableTextGivesAnEmptyGraphic)
{
    TestLogCapture log;
    // Three ways to fail: text that is not well formed, well-formed text with another root
    // element, and text one byte over the size limit. Each must log one error and leave no layers
    // and a size of zero.
    for (const std::string& text : {std::string("not xml at all <"), std::string("<html><body/></html>"),
                                    std::string(kMaxSvgBytes + 1, ' ')})
    {
        const AM_View_SVG g(text);
        EXPECT_TRUE(g.getLayers().empty());
        EXPECT_EQ(g.getImageWidth(), 0.0f);
        EXPECT_EQ(g.getImageHeight(), 0.0f);
    }
    EXPECT_EQ(log.countContaining("ERROR(AM_View_SVG)"), 3);
    EXPECT_EQ(log.countContaining("refused"), 1);
    AM_ViewMan vm;
    AM_View_SVG missing(&vm, 1, "/nonexistent/folder/knob.svg");
    // The name is the last part of the path and is set even when the file cannot be opened.
    EXPECT_STREQ(missing.getName(), "knob.svg");
    EXPECT_TRUE(missing.getLayers().empty());
    EXPECT_EQ(log.countContaining("cannot open"), 1);
}

// Skin files come from anywhere: nothing they name outside themselves is fetched, from
// the disk or the network.
TEST(Svg, ExternalEntitiesAndNetworkReferencesAreNeverFetched)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, so bind picks a free one; getsockname reads it back for the addresses
    // below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    TempFolder folder;
    // Lies beside the drawing under the name its entity uses. If it were loaded, its path would
    // appear as a second layer.
    write(folder, "leak.xml", "<path id=\"leak\" d=\"M0,0 L9,0 L9,9 Z\"/>");
    // Tries each kind of outside reference in one document: the DTD itself, a parameter entity,
    // general entities on disk and on the network, a gradient's link and a fill's url.
    const std::string file =
        write(folder, "external.svg",
              "<?xml version=\"1.0\"?>\n"
              "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"" +
                  url +
                  "/svg11.dtd\" [\n"
                  "  <!ENTITY leak SYSTEM \"leak.xml\">\n"
                  "  <!ENTITY remote SYSTEM \"" +
                  url +
                  "/remote.xml\">\n"
                  "  <!ENTITY % dtd SYSTEM \"" +
                  url +
                  "/extra.dtd\">\n"
                  "  %dtd;\n"
                  "]>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"50\" height=\"50\">\n"
                  "  <g>&leak;&remote;</g>\n"
                  "  <linearGradient id=\"far\" xlink:href=\"" +
                  url +
                  "/gradients.svg#g\"/>\n"
                  "  <path id=\"own\" d=\"M1,1 L20,1 L20,20 Z\" fill=\"url(" +
                  url +
                  "/paint.svg#p)\" stroke=\"red\"/>\n"
                  "</svg>\n");
    AM_ViewMan vm;
    AM_View_SVG g(&vm, 1, file.c_str());
    // Only the drawing's own path remains, and the rest of the document is still read, as the
    // width of 50 shows.
    ASSERT_EQ(g.getLayers().size(), 1u);
    EXPECT_STREQ(g.getLayers()[0].name, "own");
    EXPECT_FALSE(g.getLayers()[0].hasFill); // the paint in another document is not used
    EXPECT_EQ(g.getImageWidth(), 50.0f);

    // Without this, accept would wait forever in the expected case where nobody connected. A
    // connection made during parsing would still be waiting in the listener's queue, so looking
    // once afterwards is enough.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    const int connection = accept(listener, nullptr, nullptr);
    EXPECT_LT(connection, 0) << "the parser connected to " << url;
    if (connection >= 0) close(connection);
    close(listener);
}

TEST(Svg, MorphLayersUseTheShortestPathAndFollowThePosition)
{
    TestLogCapture log;
    // 13 points (four segments) and 10 points (three segments).
    AM_View_SVG g(svg(R"(
        <path id="morph1" d="M10,10 L90,10 L90,90 L10,90 L10,10" fill="white"/>
        <path id="morph1" d="M10,10 L30,10 L30,30 L10,10" fill="white"/>)"));
    ASSERT_EQ(g.getLayers().size(), 1u);
    const SvgLayer& layer = g.getLayers()[0];
    EXPECT_TRUE(layer.morph);
    EXPECT_EQ(layer.morphPoints, 10);
    // Compares the whole message letter for letter, so its wording and spelling are part of what
    // is fixed here.
    EXPECT_EQ(
        log.countEqual(
            "WARNING: tmp has morph layer with paths of different size - some poinst will be discarted"),
        1);
    // At 0 the first path's first three sides (10..90 wide); at 1 the small triangle.
    Canvas first(100, 100), last(100, 100);
    // The first number after the rectangle is the morph position, from 0 for the first path to 1
    // for the last.
    g.paint(first.c, {0, 0, 100, 100}, 0.0f, 0, 1, nullptr, nullptr);
    g.paint(last.c, {0, 0, 100, 100}, 1.0f, 0, 1, nullptr, nullptr);
    // (80, 20) is inside the large shape and outside the triangle, while (25, 12) is inside the
    // triangle, whose points have x greater than y.
    EXPECT_EQ(first.c.getPixel(80, 20), 0xffffffffu);
    EXPECT_EQ(last.c.getPixel(80, 20), 0u);
    EXPECT_EQ(last.c.getPixel(25, 12), 0xffffffffu);
}

TEST(Svg, PlacementScalesAndCentres)
{
    AM_View_SVG g(svg(R"(<rect width="100" height="50" fill="white"/>)", "width=\"100\" height=\"50\""));
    // The width allows a scale of 200 / 100 = 2 and the height 200 / 50 = 4. The smaller is used
    // for both axes, so the drawing is 100 high and the 100 rows left over are split, 50 above and
    // 50 below.
    const AM_View_SVG::Placement at = g.placementFor({0, 0, 200, 200});
    EXPECT_EQ(at.scaleX, 2.0f);
    EXPECT_EQ(at.scaleY, 2.0f);
    EXPECT_EQ(at.originX, 0.0f);
    EXPECT_EQ(at.originY, 50.0f);
    Canvas canvas(200, 200);
    g.paint(canvas.c, {0, 0, 200, 200}, 0, 0, 1, nullptr, nullptr);
    // Rows 50 to 149 are painted; the pixels on both sides of each edge show that neither is off
    // by one.
    EXPECT_EQ(canvas.c.getPixel(100, 49), 0u);
    EXPECT_EQ(canvas.c.getPixel(100, 50), 0xffffffffu);
    EXPECT_EQ(canvas.c.getPixel(100, 149), 0xffffffffu);
    EXPECT_EQ(canvas.c.getPixel(100, 150), 0u);
    // flexRatio: each axis fills its own side.
    g.setParameter(4, 1.0f);
    const AM_View_SVG::Placement flex = g.placementFor({0, 0, 200, 200});
    // Now the height uses its own scale, 200 / 50 = 4, and nothing is left over to centre.
    EXPECT_EQ(flex.scaleY, 4.0f);
    EXPECT_EQ(flex.originY, 0.0f);
}

TEST(Svg, SlotsRecolourLayersAndAlphaApplies)
{
    AM_ViewMan vm;
    auto* blue = new AM_Colour(&vm, "Blue", 0x0000ffffu);
    vm.addColour(blue);
    AM_View_SVG g(svg(R"(<rect width="100" height="100" fill="#ff0000"/>)"));
    Canvas plain(10, 10);
    g.paint(plain.c, {0, 0, 10, 10}, 0, 0, 1, nullptr, nullptr);
    EXPECT_EQ(plain.c.getPixel(5, 5), 0xffff0000u);
    g.setColour(1, blue); // slot 1: the first layer's fill
    Canvas recoloured(10, 10);
    g.paint(recoloured.c, {0, 0, 10, 10}, 0, 0, 0.5f, nullptr, nullptr);
    // Half of 255 is 127.5, so rounding to either 127 or 128 is accepted.
    EXPECT_NEAR(static_cast<double>(recoloured.c.getPixel(5, 5) >> 24), 127.5, 1.0);
    // Pixels are premultiplied, so full blue at half alpha has a blue byte equal to its alpha
    // byte.
    EXPECT_EQ(recoloured.c.getPixel(5, 5) & 0xffu, recoloured.c.getPixel(5, 5) >> 24); // all blue
    // The alpha given to paint must not be stored in the colour object, which other graphics can
    // share through the view manager.
    EXPECT_EQ(blue->getAlpha(), 1.0f);
}

// Runs of consecutive unnamed, unstroked, opaque, pixel-aligned rectangles of one colour
// that touch nothing are found once per build; everything else breaks a run.
TEST(Svg, RectangleRunsAreFoundOncePerBuild)
{
    const std::string black = R"(fill="#000000")";
    // Takes whole numbers, which keeps these rectangles on the pixel grid; the case that has to
    // miss the grid writes its element by hand.
    const auto rect = [](int x, int y, int w, int h, const std::string& more)
    {
        return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" " + more + "/>";
    };
    const struct
    {
        const char* name;
        std::string body;
        // {0, 3} means that layer 0 starts a run of three layers. An empty list means that no two
        // layers may be joined.
        std::vector<std::pair<std::size_t, std::uint64_t>> runs; // first layer, count
        // The smallest distance between two rectangles of the run. In the first case the
        // neighbours are 10 - 4 = 6 apart sideways and 7 - 4 = 3 apart downwards, so the gap is 3.
        float gap = 0.0f;                                        // of the first run
    } cases[] = {
        {"three apart",
         rect(0, 0, 4, 4, black) + rect(10, 0, 4, 4, black) + rect(0, 7, 4, 4, black),
         {{0, 3}},
         3.0f},
        {"as paths",
         R"(<path d="M0,0 H4 V4 H0 Z" fill="#000"/><path d="M6,0 H9 V4 H6 Z" fill="#000"/>)",
         {{0, 2}},
         2.0f},
        {"touching", rect(0, 0, 4, 4, black) + rect(4, 0, 4, 4, black), {}},
        {"overlapping", rect(0, 0, 4, 4, black) + rect(2, 2, 4, 4, black), {}},
        {"named", rect(0, 0, 4, 4, black) + rect(10, 0, 4, 4, R"(id="Lamp" fill="#000000")"), {}},
        {"stroked", rect(0, 0, 4, 4, black) + rect(10, 0, 4, 4, R"(fill="#000000" stroke="#ff0000")"), {}},
        {"translucent", rect(0, 0, 4, 4, black) + rect(10, 0, 4, 4, R"(fill="#000000" opacity="0.5")"), {}},
        {"off the pixel grid",
         rect(0, 0, 4, 4, black) + "<rect x=\"10.5\" y=\"0\" width=\"4\" height=\"4\" " + black + "/>",
         {}},
        {"not a rectangle", rect(0, 0, 4, 4, black) + R"(<path d="M10,0 L14,0 L14,4 Z" fill="#000"/>)", {}},
        {"colour change splits",
         rect(0, 0, 2, 2, black) + rect(5, 0, 2, 2, black) + rect(40, 40, 2, 2, R"(fill="red")") +
             rect(50, 40, 2, 2, R"(fill="red")"),
         {{0, 2}, {2, 2}},
         3.0f},
        // Near a rectangle of another colour a rectangle keeps its own place in the order.
        {"near another colour",
         rect(0, 0, 2, 2, black) + rect(5, 0, 2, 2, black) + rect(8, 0, 2, 2, R"(fill="red")"),
         {}},
    };
    for (const auto& c : cases)
    {
        const AM_View_SVG g(svg(c.body));
        const auto& runs = g.getRectRuns();
        // There is one entry per layer, at the layer's own index, so drawing can look up a run by
        // the layer it has reached. Counts below 2 mean that no run starts there.
        ASSERT_EQ(runs.size(), g.getLayers().size()) << c.name;
        std::vector<std::pair<std::size_t, std::uint64_t>> found;
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runs[i].count >= 2) found.emplace_back(i, runs[i].count);
        EXPECT_EQ(found, c.runs) << c.name;
        if (!c.runs.empty())
        {
            EXPECT_EQ(runs[c.runs[0].first].gap, c.gap) << c.name;
        }
    }

    // Past 64 colours no runs are kept at all.
    std::string many;
    // Each of the 65 colours gets two squares in the same column, 8 rows apart and touching
    // nothing. Steps of 3 keep the colours distinct.
    for (int i = 0; i < 65; ++i)
    {
        char colour[32];
        std::snprintf(colour, sizeof colour, "fill=\"#%06x\"", i * 3);
        many += rect(i * 6, 0, 2, 2, colour) + rect(i * 6, 10, 2, 2, colour);
    }
    const AM_View_SVG crowded(svg(many, "width=\"400\" height=\"20\""));
    for (const SvgRectRun& run : crowded.getRectRuns())
        EXPECT_LT(run.count, 2u);

    // Up to 2048 layers can form runs; one more and every layer is drawn on its own.
    for (const int layers : {2048, 2049})
    {
        std::string dots;
        // Squares of 2 on a grid of 4 leave a gap of 2 all round, 64 to a row. 2048 squares fill
        // 32 rows, and the extra one starts row 32, still inside the 256 x 256 drawing.
        for (int i = 0; i < layers; ++i)
            dots += rect((i % 64) * 4, (i / 64) * 4, 2, 2, black);
        const AM_View_SVG display(svg(dots, "width=\"256\" height=\"256\""));
        ASSERT_EQ(display.getLayers().size(), static_cast<std::size_t>(layers));
        // One layer over the limit does not shorten the run to 2048; it removes it, and the count
        // at layer 0 becomes 0.
        EXPECT_EQ(display.getRectRuns().at(0).count, layers == 2048 ? 2048u : 0u) << layers;
    }
}

TEST(Svg, ParametersDragWriteAndRead)
{
    AM_ViewMan vm;
    TempFolder folder;
    const std::string file = write(folder, "panel.svg", svg("<rect width=\"10\" height=\"10\"/>"));
    AM_View_SVG g(&vm, 1, file.c_str());
    EXPECT_STREQ(g.getName(), "panel.svg");
    EXPECT_EQ(g.getSourcePath(), file);
    EXPECT_EQ(g.getNumParameters(), 7);
    EXPECT_STREQ(g.getParameterName(6), "maxShapeSize");
    // A drag of 100 changes the value by 1.00. This one would go past the upper end and stops at
    // 1; the next takes 0.30 off, giving 0.70.
    g.dragParameter(2, 250.0f);
    EXPECT_EQ(g.getParameter(2), 1.0f);
    EXPECT_STREQ(vm.getInfoLine(1)->valueText, "shiftX: 1.00");
    g.dragParameter(2, -30.0f);
    EXPECT_NEAR(g.getParameter(2), 0.7f, 1e-6f);
    g.dragParameter(3, -5.0f);
    // The lower end holds as well: a drag below it stops at 0.
    EXPECT_EQ(g.getParameter(3), 0.0f);
    const std::string text = written(g);
    EXPECT_NE(text.find("GR_PROPERTY graphic='panel.svg' name='shiftX' id='0' value='0.70'"),
              std::string::npos);
    EXPECT_NE(text.find("name='borderY' id='0' value='0.00'"), std::string::npos);
    // Reduced output leaves out borderY, which is 0.00, while the full output above includes it.
    vm.setReducedOutput(true);
    EXPECT_EQ(written(g).find("borderY"), std::string::npos);
    AM_View_SVG copy(&vm, 2, file.c_str());
    // Feeds back the two-decimal text written above, so a fresh graphic ends with the same shift.
    copy.readProperty("shiftX", 0, "0.70");
    EXPECT_NEAR(copy.getParameter(2), 0.7f, 1e-6f);
}

namespace
{
// Sets only x and y and leaves the handles as a new point has them, which the writer treats as
// straight segments.
UnoSpline::Array curveOf(std::initializer_list<std::pair<float, float>> points)
{
    UnoSpline::Array c;
    for (const auto& [x, y] : points)
    {
        UnoSpline::Point p;
        p.x = x;
        p.y = y;
        c.insertPoint(p, -1);
    }
    return c;
}

// Tells a missing group, "(no group)", from a group whose path is empty, "". The search text
// starts with a space so that it does not match the end of the group's own id attribute, and the +
// 4 steps over its four characters. Expects a path with a d attribute after the group's tag.
std::string pathOf(const std::string& doc, const char* group)
{
    const std::size_t g = doc.find(std::string("<g id=\"") + group + "\">");
    if (g == std::string::npos) return "(no group)";
    const std::size_t d = doc.find(" d=\"", g) + 4;
    return doc.substr(d, doc.find('"', d) - d);
}
} // namespace

TEST(SvgCurve, WritesTheDocument)
{
    UnoSpline::Array two = curveOf({{0, 0}, {1, 1}});
    const std::string doc = writeCurveSvg(two, 100, 0);
    // Compares the complete text, so a change to a single space or attribute order fails. Heights
    // are turned over because SVG counts y downwards: (0, 0) becomes 0,100 and (1, 1) becomes
    // 100,0. With nothing selected the Segments group is still written, with an empty path.
    EXPECT_EQ(
        doc,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        " <!-- Generator: ostra SVG support in SarvoPro -->\n"
        "<svg version=\"1.2\" baseProfile=\"tiny\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" x=\"0px\" y=\"0px\" viewBox=\"0 0 100 100\" "
        "overflow=\"visible\" xml:space=\"preserve\">\n"
        "<g id=\"Curve\">\n"
        "\t<path fill=\"none\" stroke=\"#00FF00\" stroke-width=\"0.50\" stroke-miterlimit=\"1\" "
        "d=\"M0.00000,100.00000L100.00000,0.00000\"/>\n"
        "</g>\n"
        "<g id=\"Segments\">\n"
        "\t<path fill=\"none\" stroke=\"#FF8800\" stroke-width=\"0.50\" stroke-miterlimit=\"1\" d=\"\"/>\n"
        "</g>\n"
        "</svg>\n");
}

TEST(SvgCurve, GroupsFollowTheSelection)
{
    struct Case
    {
        const char* what;
        // A segment counts as selected when both its ends are. With 3 (points 0 and 1) the first
        // segment goes to Segments and the second to Curve, which then starts at the shared point
        // 10,10. With 1 no segment has both ends selected, and the Segments group is left out
        // altogether.
        std::uint16_t selected; // bit i: point i selected
        const char* curve;
        const char* segments;
    } cases[] = {
        {"nothing", 0, "M0.00000,20.00000L10.00000,10.00000L20.00000,10.00000", ""},
        {"all", 7, "", "M0.00000,20.00000L10.00000,10.00000L20.00000,10.00000"},
        {"first two", 3, "M10.00000,10.00000L20.00000,10.00000", "M0.00000,20.00000L10.00000,10.00000"},
        {"one point only", 1, "M0.00000,20.00000L10.00000,10.00000L20.00000,10.00000", "(no group)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UnoSpline::Array curve = curveOf({{0, 0}, {0.5f, 0.5f}, {1, 0.5f}});
        for (int i = 0; i < 3; ++i)
            if (c.selected & (1 << i)) curve.points[i].flags |= UnoSpline::Flag::Selected;
        const std::string doc = writeCurveSvg(curve, 20, 0);
        EXPECT_EQ(pathOf(doc, "Curve"), c.curve);
        EXPECT_EQ(pathOf(doc, "Segments"), c.segments);
    }
    UnoSpline::Array single = curveOf({{0.5f, 0.5f}});
    // A single point has no segment to put there, so the group is missing.
    EXPECT_EQ(writeCurveSvg(single, 20, 2).find("Segments"), std::string::npos);

    // Curved handles write C; a horizontal segment is L whatever its handles.
    UnoSpline::Array bent = curveOf({{0, 0}, {1, 1}, {2, 1}});
    // At size 10 this handle lands at y = (1 - 0.9) * 10 = 1, a third of the way along. The handle
    // set on the next line belongs to the segment from (1, 1) to (2, 1); handles are fractions of
    // their segment, and a fraction of zero height moves nothing.
    bent.points[0].outY = 0.9f;
    bent.points[2].inY = 0.1f;
    const std::string d = pathOf(writeCurveSvg(bent, 10, 0), "Curve");
    EXPECT_EQ(d, "M0.00000,10.00000C3.33333,1.00000 6.66667,3.33333 10.00000,0.00000L20.00000,0.00000");
}

TEST(SvgCurve, ReadsBackWhatItWrites)
{
    UnoSpline::Array curve = curveOf({{0, 0}, {0.25f, 0.75f}, {0.5f, 0.5f}, {1, 1}});
    curve.points[1].outY = 0.9f; // one curved segment
    // Selecting the last two points puts their segment in the other group. The reader has to join
    // both groups again and count the shared point at 0.5 once, giving four points and not five.
    curve.points[2].flags |= UnoSpline::Flag::Selected;
    curve.points[3].flags |= UnoSpline::Flag::Selected;
    const auto back = readCurveSvg(writeCurveSvg(curve, 100, 0));
    ASSERT_EQ(back->pointCount, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(back->points[i].x, curve.points[i].x, 1e-5f) << i;
        EXPECT_NEAR(back->points[i].y, curve.points[i].y, 1e-5f) << i;
        // Ids are given anew by position, from 0.
        EXPECT_EQ(back->points[i].id, i);
    }
    EXPECT_NEAR(back->points[1].outY, 0.9f, 1e-4f);
    // The first segment is only 0.25 wide, yet its handle reads 1/3: handle values are fractions
    // of the segment, not positions in the curve.
    EXPECT_NEAR(back->points[0].outX, 1.0f / 3.0f, 1e-5f); // lines come back at thirds
    EXPECT_NEAR(back->points[3].inX, 2.0f / 3.0f, 1e-5f);

    // With a margin the points come back inside it: shifted and scaled.
    const auto margined = readCurveSvg(writeCurveSvg(curve, 20, 2));
    ASSERT_EQ(margined->pointCount, 4);
    EXPECT_NEAR(margined->points[0].x, 0.1f, 1e-5f);
    EXPECT_NEAR(margined->points[3].x, 0.9f, 1e-5f);
    EXPECT_NEAR(margined->points[3].y, 0.9f, 1e-5f);
}

TEST(SvgCurve, AnotherProgramsDrawingGivesAllItsPointsSortedByX)
{
    // The path with the larger x values comes first and the other sits inside a group without a
    // name, so both the search through groups and the sorting are needed to get 0, 0.4, 0.6, 1.
    const auto c = readCurveSvg(svg(R"(<path d="M60,50 L100,0"/><g><path d="M0,100 L40,60"/></g>)"));
    ASSERT_EQ(c->pointCount, 4);
    const float xs[] = {0.0f, 0.4f, 0.6f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(c->points[i].x, xs[i], 1e-5f);
    // y = 100 in the drawing is its lower edge and becomes 0 in the curve.
    EXPECT_NEAR(c->points[0].y, 0.0f, 1e-5f);
    // Unreadable text still returns a curve, one with no points, so the result can be dereferenced
    // without a null check.
    EXPECT_EQ(readCurveSvg("<not svg")->pointCount, 0);
}
