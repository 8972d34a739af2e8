// Drawing a curve view: the grid with its crowding and labels, the loop region, the curve
// cut at the area's edges, points with their loop shapes and handles, morph vectors.
#include "AM_View/Controls/curves/spline/UNO_CurveStyle.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/Controls/curves/spline/UNO_Grid.h"
#include "DovuvUzuzuzuFrame/CurveFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"

namespace
{
using curve_fixtures::curveOf;
namespace Flag = UnoSpline::Flag;

// A loop handle graphic: a filled rectangle of its colour.
struct BlockGraphic : AM_Graphic
{
    // Borrowed, not owned. In Palette the colours are declared ahead of the graphics, so they are
    // destroyed after them and the pointer stays good.
    const AM_Colour* colour;
    explicit BlockGraphic(const AM_Colour* c) : AM_Graphic(nullptr, 0), colour(c) {}
    void paint(AM_Context& context, const AM_Rect& rect, float, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        // The colours passed in are ignored, so a handle's pixels depend on this graphic alone and
        // not on what the style hands over.
        context.setColour(colour);
        context.fillRect(rect);
    }
};

// Records the vertical lines and the labels drawn.
struct RecordingContext : AM_Context
{
    // Kept in drawing order with duplicates, so a test comparing it with a list also checks the
    // order of the lines and that none is drawn twice.
    std::vector<float> verticalXs;
    std::vector<std::string> labels;
    void drawLine(const vec2& a, const vec2& b, float width) override
    {
        // The comparison is exact: a line counts as vertical only if both ends carry the identical
        // x. The call is still forwarded, so the line is drawn as well as recorded.
        if (a.x == b.x) verticalXs.push_back(a.x);
        AM_Context::drawLine(a, b, width);
    }
    // Nothing is forwarded here, so labels leave no pixels and the text is the only thing kept.
    void drawText(const char* text, const AM_Rect&, std::int32_t, std::int32_t) override
    {
        labels.push_back(text);
    }
};

// Owns the colours and graphics a style points at, so it must outlive each style taken from it.
// The colours are written as red, green, blue, alpha, while getPixel() answers alpha first: the
// region colour 0x305070ff reads back as 0xff305070.
struct Palette
{
    AM_Colour line{nullptr, "line", 0x40c0ffffu};
    AM_Colour selectedLine{nullptr, "selected line", 0xffa040ffu};
    AM_Colour highlight{nullptr, "highlight", 0xffffffffu};
    AM_Colour dot{nullptr, "dot", 0xe0e0e0ffu};
    AM_Colour selectedDot{nullptr, "selected dot", 0xff4060ffu};
    AM_Colour handle{nullptr, "handle", 0x80ff80ffu};
    AM_Colour morph{nullptr, "morph", 0xc080ffffu};
    AM_Colour grid{nullptr, "grid", 0x404040ffu};
    AM_Colour major{nullptr, "major", 0x707070ffu};
    AM_Colour band{nullptr, "band", 0x202830ffu};
    AM_Colour label{nullptr, "label", 0xa0a0a0ffu};
    AM_Colour region{nullptr, "region", 0x305070ffu};
    AM_Colour selectedRegion{nullptr, "selected region", 0x5080b0ffu};
    AM_Colour loopLine{nullptr, "loop line", 0xffff00ffu};
    AM_Colour startHandle{nullptr, "start handle", 0x00ff00ffu};
    AM_Colour endHandle{nullptr, "end handle", 0xff0000ffu};
    BlockGraphic startGraphic{&startHandle};
    BlockGraphic endGraphic{&endHandle};

    // Returns a style by value, so a test can change its copy, for instance clear a colour,
    // without touching the next one. The pointers inside still lead into this Palette.
    UNO_CurveStyle style()
    {
        UNO_CurveStyle s;
        s.lineColour = &line;
        s.selectedLineColour = &selectedLine;
        s.highlightLineColour = &highlight;
        s.lineWidth = 2.0f;
        s.dotColour = &dot;
        s.selectedDotColour = &selectedDot;
        s.handleColour = &handle;
        s.morphVectorColour = &morph;
        s.gridColour = &grid;
        s.gridMajorColour = &major;
        s.gridBandColour = &band;
        s.gridLabelColour = &label;
        s.regionColour = &region;
        s.selectedRegionColour = &selectedRegion;
        s.loopLineColour = &loopLine;
        s.loopStartGraphic = &startGraphic;
        s.loopEndGraphic = &endGraphic;
        s.dotRadius = 3.0f;
        s.bandTop = 4.0f;
        s.bandBottom = 4.0f;
        // Together with the offset below this puts the loop bar 14 to 6 pixels above the area.
        // With the area's top at 24, as in the golden, the bar covers y 10 to 18.
        s.regionSize = 8.0f;
        s.regionOffset = 6.0f;
        s.regionHandleWidth = 6.0f;
        s.regionHandleSpread = 3.0f;
        s.lineOverflow = -3.0f;
        return s;
    }
};

// Keeps a pointer to the curve, which must outlive the view. The visible range and the region
// measures stay at their defaults; a test that shows part of the curve sets viewStart and viewEnd
// afterwards.
UNO_CurveView viewOver(const UnoSpline::Array& c, float left, float top, float width, float height)
{
    UNO_CurveView v;
    v.left = left;
    v.top = top;
    v.width = width;
    v.height = height;
    v.curve = &c;
    return v;
}

TEST(UnoCurveStyle, AnEnvelopeViewDrawsItsGoldensAtScales1And2)
{
    // An envelope of width 2 shown from 0.1 to 0.9 of its width, so its first and last
    // segments cross both edges of the area.
    auto c = curveOf(
        {{0.0f, 0.0f}, {0.3f, 0.9f}, {0.6f, 0.6f}, {1.0f, 0.7f}, {1.2f, 0.3f}, {1.6f, 0.5f}, {2.0f, 0.0f}},
        UnoSpline::CurveFlag::Envelope);
    // The loop ends coincide with points 2 and 4. The visible range is curve x 0.2 to 1.8 over 220
    // pixels, so the start lies at 10 + 0.4 / 1.6 * 220 = 65 and the end at 147.5.
    c->setLoopStartX(0.6f);
    c->setLoopEndX(1.2f);
    c->points[5].flags |= Flag::LoopStart | Flag::LoopEnd; // a point carrying both marks: the diamond
    for (int i : {2, 3, 4})
        c->points[i].flags |= Flag::Selected; // a selected run with handles
    // Handle positions are fractions of the way to the neighbouring point. From (1.0, 0.7) towards
    // (1.2, 0.3) this out-handle lies at (1.02, 0.34), which bends the segment sharply.
    c->points[3].outX = 0.1f;
    c->points[3].outY = 0.9f;
    c->points[1].flags |= Flag::HasMorphVector;
    c->points[1].morphX = 0.5f;
    c->points[1].morphY = 0.2f;
    c->curveFlags |= 0x10; // the loop start is being dragged
    Palette palette;
    const UNO_CurveStyle style = palette.style();
    UNO_CurveView view = viewOver(*c, 10.0f, 24.0f, 220.0f, 80.0f);
    view.viewStart = 0.1f;
    view.viewEnd = 0.9f;
    UNO_Grid_NormalizedAdjustable grid(64, 4, false); // minor lines 2.1 pixels apart: crowded
    // The image leaves 24 pixels above the area for the loop bar, and 10 at the left and right for
    // what reaches past the edges.
    GoldenPng::expectDrawnAtScales(
        "spline_envelope_view", 240, 112, 2,
        [&](AM_Context& context, std::int32_t)
        {
            // The order is part of the golden: each later call paints over the earlier ones, so
            // the region and grid lie beneath the curve, and the points and morph vectors on top.
            style.drawLoopRegion(context, view);
            grid.prepare(8.0f, c->maxX());
            style.drawGrid(context, view, grid);
            // Points 5 and 6 bound the last segment, x 1.6 to 2.0, so the highlighted segment is
            // also one that the right edge cuts, at 1.8.
            style.drawCurve(context, view, 5, 6);
            style.drawPoints(context, view, 3, UNO_CurveStyle::kHighlightOutHandle);
            style.drawMorphVectors(context, view, 1, UNO_CurveStyle::kHighlightMorphVector);
        });
}

TEST(UnoCurveStyle, CrowdedMinorLinesGiveWayAndLabelsNeedRoom)
{
    // The width of 4 gives one bar per curve unit, so with 4 steps a bar the area holds 16 steps
    // and 17 lines, counting both edges.
    auto c = curveOf({{0.0f, 0.0f}, {4.0f, 1.0f}});
    Palette palette;
    const UNO_CurveStyle style = palette.style();
    struct Case
    {
        float width; // the area's width in pixels over 4 bars of 4 steps
        std::vector<float> lines;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // 4 pixels a step: each major line and the one line after it, no room for labels.
        {64.0f, {0, 4, 16, 20, 32, 36, 48, 52, 64}, {}},
        // 32 pixels a bar, 8 a step: every line, labels only before a line more than 30 away.
        {128.0f, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128}, {}},
        // 40 pixels a step: every line, every label but the last.
        {640.0f,
         {0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 400, 440, 480, 520, 560, 600, 640},
         {"1.1", "1.2", "1.3", "1.4", "2.1", "2.2", "2.3", "2.4", "3.1", "3.2", "3.3", "3.4", "4.1", "4.2",
          "4.3", "4.4"}},
    };
    UNO_Grid_NormalizedAdjustable grid(4, 4, false);
    for (const Case& k : cases)
    {
        // A fresh recorder for each case, because its lists only grow.
        RecordingContext context;
        context.resize(700, 60);
        style.drawGrid(context, viewOver(*c, 0.0f, 10.0f, k.width, 40.0f), grid);
        std::vector<float> lines(context.verticalXs.begin(), context.verticalXs.end());
        // Exact float comparison works since each case's width divides into whole pixels: 64 / 16
        // = 4, 128 / 16 = 8, 640 / 16 = 40.
        EXPECT_EQ(lines, k.lines) << k.width;
        EXPECT_EQ(context.labels, k.labels) << k.width;
    }
}

TEST(UnoCurveStyle, WithoutAGridColourNothingIsDrawnAndTheGapIsLogged)
{
    auto c = curveOf({{0.0f, 0.0f}, {1.0f, 1.0f}});
    Palette palette;
    UNO_CurveStyle style = palette.style();
    // Only the main grid colour is missing. The major, band and label colours stay set, which
    // shows that this one alone stops the drawing.
    style.gridColour = nullptr;
    RecordingContext context;
    context.resize(100, 100);
    // Must exist before drawGrid(), or the message would not be captured.
    TestLogCapture log;
    style.drawGrid(context, viewOver(*c, 0.0f, 0.0f, 100.0f, 100.0f),
                   UNO_Grid_NormalizedAdjustable(4, 4, false));
    EXPECT_TRUE(context.verticalXs.empty());
    bool logged = false;
    for (const std::string& line : log.snapshot())
        logged = logged || line.find("no Grid Colour set") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(UnoCurveStyle, PointsStoredOutOfOrderAreDrawnInOrderAndTheMismatchIsLoggedOnce)
{
    auto c = curveOf({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    std::swap(c->points[0], c->points[1]); // ids 1, 0, 2 at indices 0, 1, 2
    Palette palette;
    UNO_CurveStyle style = palette.style();
    // The same three points in x order, as the reference picture.
    auto sorted = curveOf({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    AM_Context drawn, reference;
    for (AM_Context* ctx : {&drawn, &reference})
    {
        // Both contexts get the same size and are cleared, so pixels that no curve touches compare
        // equal.
        ctx->resize(100, 60);
        ctx->clear();
    }
    TestLogCapture log;
    style.drawCurve(drawn, viewOver(*c, 0.0f, 0.0f, 100.0f, 60.0f), -1, -1);
    // Counted before the reference is drawn, so only the swapped curve can contribute. Two of its
    // points, at indices 0 and 1, are out of place, yet one message is expected for the whole
    // draw.
    int mismatches = 0;
    for (const std::string& line : log.snapshot())
        mismatches +=
            line.find("UNO SPline Points[ i ].getIndexUnsorted() != i") != std::string::npos ? 1 : 0;
    EXPECT_EQ(mismatches, 1);
    style.drawCurve(reference, viewOver(*sorted, 0.0f, 0.0f, 100.0f, 60.0f), -1, -1);
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            differing += drawn.getPixel(x, y) != reference.getPixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    EXPECT_NE(reference.getPixel(50, 1), 0u); // the peak is drawn
}
} // namespace

namespace
{
TEST(UnoCurveStyle, TheLoopBarNeedsBothGraphicsAndARegionOfWidth)
{
    auto c = curveOf({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, UnoSpline::CurveFlag::Envelope);
    Palette palette;
    struct Case
    {
        const char* name;
        bool graphics;
        float end;
        std::uint32_t barPixel;
    };
    const Case cases[] = {
        {"both graphics", true, 0.75f, 0xff305070u},
        {"no graphics", false, 0.75f, 0u},
        {"start equals end", true, 0.25f, 0u},
    };
    for (const Case& k : cases)
    {
        UNO_CurveStyle style = palette.style();
        if (!k.graphics) style.loopStartGraphic = style.loopEndGraphic = nullptr;
        style.regionHandleWidth = 0.0f; // the bar alone
        // Written straight to the fields, so equal start and end reach the drawing code exactly as
        // given.
        c->loopStartX = 0.25f;
        c->loopEndX = k.end;
        c->curveFlags = UnoSpline::CurveFlag::Envelope;
        AM_Context context;
        context.resize(100, 80);
        context.clear();
        style.drawLoopRegion(context, viewOver(*c, 0.0f, 20.0f, 100.0f, 60.0f)); // the bar: y 6 .. 14
        // The bar runs from x 25 to 75, so this pixel is in its middle. With the end at 0.25 it
        // has no width, and the cleared value 0 must remain.
        EXPECT_EQ(context.getPixel(50, 10), k.barPixel) << k.name;
    }
}

TEST(UnoCurveStyle, SelectedPointsTakeTheSelectedColourOnlyWhenTheSelectionIsHighlighted)
{
    auto c = curveOf({{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}});
    c->points[1].flags |= Flag::Selected;
    Palette palette;
    for (bool highlight : {true, false})
    {
        UNO_CurveStyle style = palette.style();
        style.highlightSelection = highlight;
        // Handles are switched off so that nothing but the dot can colour the pixel read below.
        style.showHandles = false;
        AM_Context context;
        context.resize(100, 100);
        context.clear();
        style.drawPoints(context, viewOver(*c, 0.0f, 0.0f, 100.0f, 100.0f), -1, 0);
        // Point 1 maps to (50, 50), the centre of its dot, away from the dot's edge. Without
        // highlighting, a selected point looks like any other.
        EXPECT_EQ(context.getPixel(50, 50), highlight ? 0xffff4060u : 0xffe0e0e0u) << highlight;
    }
}
} // namespace
