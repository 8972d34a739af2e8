// The spline editor's mode controllers driven by synthesised mouse, key, menu and palette
// events over an offscreen view: hit rules, snapping and constraints, double clicks, the
// clipboard, the shapes, the edit commands and guides, and the morph view.
#include "AM_View/Controls/curves/spline/UNO_EditControllers.h"
#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/curves/spline/UNO_ToolSupport.h"
#include "DovuvUzuzuzuFrame/CurveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"

namespace
{
using curve_fixtures::curveOf;
namespace Flag = UnoSpline::Flag;
using UnoSpline::Array;

// The view: 400 x 200 pixels at (10, 10).
constexpr AM_Rect kArea{10.0f, 10.0f, 400.0f, 200.0f};

// Turns a curve position into a screen position, the inverse of what a press goes through. It
// holds only for a view that fills kArea and shows the whole curve, and it divides by the width,
// which must not be 0. For the curve of threePoints(), (0.5, 0.8) becomes (210, 50).
vec2 at(const Array& c, float x, float y)
{
    return {kArea.x + x / c.maxX() * kArea.width, kArea.y + (1.0f - y) * kArea.height};
}
// The index is not checked, so it must name an existing point.
bool selected(const Array& c, std::int32_t i)
{
    return (c.points[i].flags & Flag::Selected) != 0;
}
std::int32_t selectedCount(const Array& c)
{
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < c.size(); ++i)
        n += selected(c, i) ? 1 : 0;
    return n;
}

// A grid that answers one fixed offset from every position, in curve units.
struct OffsetGrid : UNO_Grid_NormalizedAdjustable
{
    // Set by a test before each snap. Since the offset does not depend on the position, the test
    // decides exactly how far away the grid line lies.
    float dx = 0.0f, dy = 0.0f;
    UNO_GridPoint snap(UNO_GridPoint p, bool sx, bool sy) const override
    {
        // An axis that is not asked for comes back unchanged, as a grid's contract with the
        // controller requires.
        return {sx ? p.x + dx : p.x, sy ? p.y + dy : p.y};
    }
};

// Reads what a copy left, through a paste session of the view manager. An empty answer means
// either no entry of key 24 or an empty one.
std::string clipboardText(AM_ViewMan& vm)
{
    const auto paste = vm.getPasteSession();
    return paste->clipboard().items.getText(24).value_or("");
}
// All entries go into a single item, as several formats of one content and not as separate items.
// Each pair is key first, whereas setString() takes the text first.
void putOnClipboard(AM_ViewMan& vm, std::vector<std::pair<std::int32_t, std::string>> entries)
{
    const auto copy = vm.getCopySession();
    AM_Clipboard::Item item;
    for (auto& [key, text] : entries)
        item.setString(text, key);
    copy->add(std::move(item));
}
// Builds the same kind of content without a view manager, for the static paste functions, which
// take the items directly.
AM_Clipboard::Items itemsOf(std::vector<std::pair<std::int32_t, std::string>> entries)
{
    AM_Clipboard::Item item;
    for (auto& [key, text] : entries)
        item.setString(text, key);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    return items;
}

// The system clipboard: what a copy publishes.
struct CurveSystemClipboard : AM_ViewClipboard
{
    // Every copy is kept, not just the latest, so a test can tell one publication from two. A
    // paste answers the newest.
    std::vector<AM_Clipboard::Items> published;
    std::optional<AM_Clipboard::Items> paste() override
    {
        if (published.empty()) return std::nullopt;
        return published.back();
    }
    void copy(AM_Clipboard::Items items) override { published.push_back(std::move(items)); }
};

// The set holds pointers into this object, so it must outlive the controllers set up from it. The
// thick grid and the band share one colour, as do the two shadows, and cannot be told apart in a
// golden.
struct Colours
{
    AM_Colour line{nullptr, "line", 0x40c0ffffu};
    AM_Colour selectedLine{nullptr, "selected line", 0xffa040ffu};
    AM_Colour background{nullptr, "background", 0x182028ffu};
    AM_Colour dot{nullptr, "dot", 0xe0e0e0ffu};
    AM_Colour selectedDot{nullptr, "selected dot", 0xff4060ffu};
    AM_Colour knots{nullptr, "knots", 0x80ff80ffu};
    AM_Colour grid{nullptr, "grid", 0x404040ffu};
    AM_Colour major{nullptr, "major", 0x707070ffu};
    AM_Colour shadow{nullptr, "shadow", 0x909090ffu};
    AM_Colour guide1{nullptr, "guide 1", 0x4060ffffu};
    UNO_ColourSet set()
    {
        return {{"Line", &line},         {"LineSelect", &selectedLine}, {"Background", &background},
                {"Dot", &dot},           {"DotSelect", &selectedDot},   {"Knots", &knots},
                {"Grid", &grid},         {"GridThick", &major},         {"GridBand", &major},
                {"LineShadow", &shadow}, {"DotShadow", &shadow},        {"GuideCurve1", &guide1}};
    }
};

// Holds what the controllers borrow: the view manager, the shared tools, the colours and a grid.
// Controllers are locals of a test or members of a derived fixture, so they are destroyed first.
struct Controllers : ::testing::Test
{
    AM_ViewMan vm;
    UNO_SharedTools shared;
    Colours colours;
    UNO_Grid_NormalizedAdjustable grid{4, 4, false};

    // Wires a controller in the order the tests rely on: shared tools and grid first, then setup,
    // then the layout. Guides and metrics are set by the tests before this call. Without a grid
    // argument nothing snaps, so positions come out unrounded.
    template <typename C>
    void prepare(C& c, Array* curve, Array* second = nullptr, Abstract_UNO_Grid* g = nullptr)
    {
        c.sharedTools = &shared;
        c.setGrid(g);
        c.setup(&vm, colours.set());
        // The range 0 to 1 shows the whole curve, which at() takes for granted.
        c.setLayout(kArea, curve, second, 0.0f, 1.0f);
    }
    // A press, a drag of (dxPx, dyPx) pixels in steps, and the release, as the editor sends
    // them (deltas in units of 200 pixels, up positive).
    void drag(Abstract_UNO_EditController& c, vec2 from, float dxPx, float dyPx, bool shift = false)
    {
        // The position and the delta describe the same movement and must agree, because a tool may
        // read either one.
        c.mouseDown(from, shift, false, false);
        for (int step = 1; step <= 4; ++step)
        {
            const float f = static_cast<float>(step) / 4.0f;
            // Deltas count from the press and not from the previous step. A drag of (40, -20)
            // pixels sends (0.05, 0.025) first and (0.2, 0.1) last; the y is negated because
            // screen y grows downwards.
            c.mouseDrag({from.x + dxPx * f, from.y + dyPx * f}, dxPx * f / 200.0f, -dyPx * f / 200.0f);
        }
        // The tests pass true after a drag and false after a press without one.
        c.mouseUp({from.x + dxPx, from.y + dyPx}, true, 0);
    }
};

std::unique_ptr<Array> threePoints()
{
    // Three different heights, so a test that looks at y can tell which point it has. The middle
    // point is the only one with neighbours on both sides.
    return curveOf({{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.4f}});
}
} // namespace

// ---------------------------------------------------------------------------------------
// The base: hit rules, snapping, constraints.

TEST_F(Controllers, APressOutsideTheViewIsTakenWithin20PixelsOnly)
{
    auto curve = threePoints();
    UNO_Curve_EditController c;
    prepare(c, curve.get());
    const struct
    {
        // Distance of the press from the view's left edge, at half its height. 15 and 19 lie
        // within the margin, 25 beyond it.
        float left;
        bool taken;
    } cases[] = {{15.0f, true}, {19.0f, true}, {25.0f, false}};
    for (const auto& k : cases)
    {
        EXPECT_EQ(c.mouseDown({kArea.x - k.left, kArea.y + 100.0f}, false, false, false), k.taken) << k.left;
        EXPECT_EQ(c.currentTool() != nullptr, k.taken) << k.left;
        c.mouseUp({kArea.x - k.left, kArea.y + 100.0f}, false, 0);
    }
    // A press that arms nothing clears the tool of the press before it.
    c.mouseDown(at(*curve, 0.5f, 0.8f), false, false, false);
    // Stops here unless a tool really was armed; otherwise the null check below would prove
    // nothing.
    ASSERT_EQ(c.currentTool(), &shared.pointTool);
    c.mouseDown({kArea.x - 25.0f, kArea.y}, false, false, false);
    EXPECT_EQ(c.currentTool(), nullptr);
}

TEST_F(Controllers, AnAxisSnapsOnlyWhereTheGridLineLiesWithin5Pixels)
{
    auto curve = threePoints();
    UNO_Curve_EditController c;
    OffsetGrid g;
    // OffsetGrid lives in the test and is lent to the controller, which asks it anew at each snap,
    // so changing dx and dy takes effect at once.
    prepare(c, curve.get(), nullptr, &g);
    // No press comes first here, so the test itself names the view whose size turns curve units
    // into pixels.
    c.currentView = &c.curveView;
    // Pixels: the view is 400 wide over x 0..1 and 200 high over y 0..1.
    const struct
    {
        // Offsets of the grid line in pixels. The limit is inclusive, 5 still snaps, and each axis
        // is judged alone: 6 across and 3 down moves only y.
        float pxX, pxY;
        bool snapsX, snapsY;
    } cases[] = {{6, 3, false, true}, {3, 6, true, false}, {5, 5, true, true}, {7, 8, false, false}};
    for (const auto& k : cases)
    {
        // Pixels back to curve units: 5 pixels are 0.0125 in x but 0.025 in y, so one limit in
        // curve units could not serve both axes.
        g.dx = k.pxX / 400.0f;
        g.dy = -k.pxY / 200.0f;
        const UNO_ToolPoint p = c.snapToGrid({0.3f, 0.6f});
        EXPECT_NEAR(p.x, k.snapsX ? 0.3f + g.dx : 0.3f, 1e-6f) << k.pxX << "/" << k.pxY;
        EXPECT_NEAR(p.y, k.snapsY ? 0.6f + g.dy : 0.6f, 1e-6f) << k.pxX << "/" << k.pxY;
    }
    // Switched off, neither axis moves.
    c.selectTool(ToolCode::GridSnapXY, 0);
    // Only 0.4 and 0.2 pixels, far inside the limit, so the switch alone keeps the position
    // unchanged.
    g.dx = g.dy = 0.001f;
    EXPECT_FLOAT_EQ(c.snapToGrid({0.3f, 0.6f}).y, 0.6f);
}

TEST_F(Controllers, ShiftOnASelectedPointDeselectsItAndOnAClosedCurveItsTwin)
{
    // The open curve is the control: its last point has the same height as the first but is not
    // its twin, and nothing selects it.
    for (const std::int32_t flags : {0, UnoSpline::CurveFlag::ClosedAtEnd})
    {
        auto curve = curveOf({{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.2f}}, flags);
        UNO_Curve_EditController c;
        prepare(c, curve.get());
        curve->setPointSelected(0, true);
        curve->setPointSelected(1, true);
        // Takes away a selection and so reports false and arms no tool: a following drag must not
        // move the remaining points.
        EXPECT_FALSE(c.mouseDown(at(*curve, 0.0f, 0.2f), true, false, false));
        EXPECT_EQ(c.currentTool(), nullptr);
        EXPECT_FALSE(selected(*curve, 0));
        EXPECT_TRUE(selected(*curve, 1));
        // False for both curves, but it matters for the closed one, where the first and last
        // points stand for one place and must not differ in selection.
        EXPECT_EQ(selected(*curve, 2), false) << flags;
        // Without Shift a press selects the point alone and arms the point tool.
        EXPECT_TRUE(c.mouseDown(at(*curve, 0.5f, 0.8f), false, false, false));
        EXPECT_EQ(selectedCount(*curve), 1);
        std::string title, value;
        ASSERT_TRUE(c.getInfoText(title, value));
        EXPECT_EQ(title, "Point");
    }
}

TEST_F(Controllers, MoveXKeepsYAndMoveYKeepsX)
{
    const struct
    {
        // The expected position follows from the drag: 40 of 400 pixels are 0.1 in x, 20 of 200
        // are 0.1 in y upwards. Each mode drops the part of its locked axis.
        std::int32_t code;
        float x, y;
    } cases[] = {
        {ToolCode::MoveX, 0.6f, 0.8f}, {ToolCode::MoveY, 0.5f, 0.9f}, {ToolCode::MoveXY, 0.6f, 0.9f}};
    for (const auto& k : cases)
    {
        auto curve = threePoints();
        UNO_Curve_EditController c;
        prepare(c, curve.get());
        // The mode is chosen before the press, so the press already arms a tool with the
        // constraint in force.
        c.selectTool(k.code, 1);
        drag(c, at(*curve, 0.5f, 0.8f), 40.0f, -20.0f);
        EXPECT_NEAR(curve->points[1].x, k.x, 1e-4f) << k.code;
        EXPECT_NEAR(curve->points[1].y, k.y, 1e-4f) << k.code;
    }
}

TEST_F(Controllers, AMorphVectorPressOnAnEndPointArmsNothing)
{
    auto source = threePoints();
    auto target = threePoints();
    UNO_Curve_MorphController c;
    prepare(c, source.get(), target.get());
    // The morph view stacks source and target with a gap between them, so each gets (200 - 8) / 2
    // = 96 pixels of height.
    const float half = (kArea.height - c.metrics.curveSeparation) / 2.0f;
    // at() does not fit here because the source fills only the upper part of the area. The x needs
    // no division, as the curve is 1 wide.
    auto inSource = [&](float x, float y) {
        return vec2{kArea.x + x * kArea.width, kArea.y + (1.0f - y) * half};
    };
    // Confirms that the first point is marked as an end, the property this test is about.
    ASSERT_TRUE(source->points[0].flags & Flag::NoInHandle);
    c.mouseDown(inSource(0.0f, 0.2f), false, false, false);
    EXPECT_EQ(c.currentTool(), nullptr);
    c.mouseUp(inSource(0.0f, 0.2f), false, 0);
    // Besides arming nothing, the press must not have given the point a morph vector.
    EXPECT_FALSE(source->points[0].flags & Flag::HasMorphVector);
    // The middle point takes the morph-vector tool; a secondary press never does.
    c.mouseDown(inSource(0.5f, 0.8f), false, true, false);
    // The same spot gives a different tool for the secondary button, so the button is weighed as
    // well as what lies under the pointer.
    EXPECT_EQ(c.currentTool(), &shared.pointTool);
    c.mouseDown(inSource(0.5f, 0.8f), false, false, false);
    EXPECT_EQ(c.currentTool(), &c.morphVectorTool);
}

TEST_F(Controllers, ALoopRegionPressSetsTheRegionToolsDragMode)
{
    auto curve =
        curveOf({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.5f}, {4.0f, 0.0f}}, UnoSpline::CurveFlag::Envelope);
    // The curve is 4 wide over 400 pixels, so one unit is 100 pixels: the loop start lands at 10 +
    // 100 = 110 and the end at 210.
    curve->loopStartX = 1.0f;
    curve->loopEndX = 2.0f;
    UNO_Curve_EditController c;
    // The measures are set before prepare(), so the layout and the hit test work with the same
    // band.
    c.metrics.regionSize = 10.0f;
    c.metrics.regionOffset = 2.0f;
    c.metrics.regionHandleWidth = 6.0f;
    prepare(c, curve.get());
    // The band lies 2 to 12 pixels above the area; the loop runs from x 110 to 210.
    const struct
    {
        float x;
        // The body of the bar moves both ends together, which the tool expresses as both flags
        // set.
        bool start, end;
    } cases[] = {{110.0f, true, false}, {210.0f, false, true}, {160.0f, true, true}};
    for (const auto& k : cases)
    {
        // The region tool is shared and outlives each press. Cleared here, the flags can only come
        // from the press under test.
        shared.regionTool.moveStart = shared.regionTool.moveEnd = false;
        TestLogCapture log;
        // 7 pixels above the area is the middle of the band, so only x decides which part is hit.
        EXPECT_TRUE(c.mouseDown({k.x, kArea.y - 7.0f}, false, false, false)) << k.x;
        EXPECT_EQ(c.currentTool(), &shared.regionTool);
        EXPECT_EQ(shared.regionTool.moveStart, k.start) << k.x;
        EXPECT_EQ(shared.regionTool.moveEnd, k.end) << k.x;
        EXPECT_EQ(TestLogCapture::countContaining("MouseParameters.hitRegion!!!"), 1);
        c.mouseUp({k.x, kArea.y - 7.0f}, false, 0);
    }
    // Without the editor's shared tools the region is logged and left alone.
    UNO_Curve_EditController bare;
    // The same measures put the band in the same place, so the missing shared tools are the only
    // difference from the controller above.
    bare.metrics = c.metrics;
    bare.setup(&vm, colours.set());
    bare.setLayout(kArea, curve.get(), nullptr, 0.0f, 1.0f);
    TestLogCapture log;
    EXPECT_FALSE(bare.mouseDown({160.0f, kArea.y - 7.0f}, false, false, false));
    EXPECT_EQ(TestLogCapture::countContaining("sharedTools == nullptr"), 1);
}

TEST_F(Controllers, DoubleClicksRemoveInnerPointsAndAddOnTheBackground)
{
    const struct
    {
        // The last case lies 0.04 * 200 = 8 pixels above the area, still within the margin in
        // which a press counts.
        float x, y; // curve position of the double click
        std::int32_t points;
        // A negative value means that no point is added and only the count is checked.
        float newY; // the y at x afterwards (for an added point)
    } cases[] = {
        {0.0f, 0.2f, 3, -1.0f},  // the first point stays
        {1.0f, 0.4f, 3, -1.0f},  // the last point (NoOutHandle) stays
        {0.5f, 0.8f, 2, -1.0f},  // another point goes
        {0.25f, 0.1f, 4, 0.1f},  // the background gains one
        {0.75f, 1.04f, 4, 1.0f}, // above the area: its y is clamped
    };
    for (const auto& k : cases)
    {
        auto curve = threePoints();
        UNO_Curve_EditController c;
        prepare(c, curve.get());
        c.doubleClick(at(*curve, k.x, k.y));
        // ASSERT, because the search below makes sense only if the count is right.
        ASSERT_EQ(curve->size(), k.points) << k.x;
        if (k.newY >= 0.0f)
        {
            // The new point is looked up by its x, since its place in the list depends on its
            // neighbours. The tolerance covers the way through screen pixels and back.
            bool found = false;
            for (std::int32_t i = 0; i < curve->size(); ++i)
                if (std::fabs(curve->points[i].x - k.x) < 1e-4f)
                {
                    EXPECT_NEAR(curve->points[i].y, k.newY, 1e-4f);
                    found = true;
                }
            EXPECT_TRUE(found) << k.x;
        }
    }
}

TEST_F(Controllers, HintsNameThePartUnderThePointer)
{
    auto curve = threePoints();
    UNO_Curve_EditController c;
    prepare(c, curve.get());
    // Bound by reference, so each result is examined before getHints() is called again.
    const auto& onPoint = c.getHints(at(*curve, 0.5f, 0.8f));
    ASSERT_EQ(onPoint.size(), 1u);
    EXPECT_EQ(onPoint[0].part, 8);
    EXPECT_EQ(onPoint[0].cursor, "ZizAvarezAzir.Arrow");
    // Halfway between (0, 0.2) and (0.5, 0.8). With the default handles the segment passes through
    // this position, and no point is near.
    const auto& onSegment = c.getHints(at(*curve, 0.25f, 0.5f));
    ASSERT_EQ(onSegment.size(), 1u);
    EXPECT_EQ(onSegment[0].part, 9);
    // With handles shown, a selected point's handle lying on another point wins.
    curve->points[1].outX = curve->points[1].outY = 1.0f;
    // The fractions 1, 1 put the out-handle right on point 2. The point must be selected, since
    // only selected points offer handles.
    curve->setPointSelected(1, true);
    c.selectTool(ToolCode::Handles, 1);
    const auto& onHandle = c.getHints(at(*curve, 1.0f, 0.4f));
    ASSERT_EQ(onHandle.size(), 1u);
    EXPECT_EQ(onHandle[0].part, 10);
    c.selectTool(ToolCode::Handles, 0);
    // Same position, handles switched off: the point underneath is found again, so the handle must
    // have won before.
    EXPECT_EQ(c.getHints(at(*curve, 1.0f, 0.4f))[0].part, 8);
    // Hover follows the point and asks for one redraw.
    vec2 hover{};
    EXPECT_TRUE(c.mouseMoved(at(*curve, 0.5f, 0.8f), hover, 0));
    EXPECT_EQ(c.hoverKind, 1);
    EXPECT_EQ(c.hoverIndex, 1);
    // Nothing changed under the pointer, so no further redraw is asked for.
    EXPECT_FALSE(c.mouseMoved(at(*curve, 0.5f, 0.8f), hover, 0));
    EXPECT_TRUE(c.selectTool(200, 1));
    EXPECT_EQ(c.currentToolCode(), ToolCode::ArrowTool);
}

// ---------------------------------------------------------------------------------------
// The clipboard.

TEST_F(Controllers, PastesOfValuesCurvesAndSvgEntries)
{
    // A Bezier curve text of one point.
    auto single = curveOf({{0.5f, 0.5f}});
    // Complete curve text, but of a single point, too few to make a curve.
    const std::string onePoint = single->toText(false, 1);
    const struct
    {
        const char* what;
        std::vector<std::pair<std::int32_t, std::string>> entries;
        bool pasted;
        // The point starts at 0.8, so that number also says nothing was pasted. A value is a
        // percentage and is clamped: 50 gives 0.5, 150 gives 1, -3 gives 0.
        float y; // the selected point's y afterwards
        // Null where no message is looked for.
        const char* logged;
    } cases[] = {
        {"50", {{24, "50"}}, true, 0.5f, "has a value of"},
        {"150", {{24, "150"}}, true, 1.0f, "has a value of"},
        {"-3", {{24, "-3"}}, true, 0.0f, "has a value of"},
        {"20 characters", {{24, "00000000000000000050"}}, false, 0.8f, "neither .svg nor .osm"},
        {"one point", {{24, onePoint}}, false, 0.8f, "too few points"},
        {"svg without xml", {{21, "<svg version=\"1.1\"></svg>"}, {24, onePoint}}, false, 0.8f, nullptr},
    };
    for (const auto& k : cases)
    {
        auto curve = threePoints();
        curve->setPointSelected(1, true);
        TestLogCapture log;
        // A full copy, so a refused paste can be shown to have changed nothing at all, not just
        // the height of point 1.
        const Array before = *curve;
        EXPECT_EQ(UNO_Curve_BaseController::pasteIntoCurve(itemsOf(k.entries), *curve, nullptr), k.pasted)
            << k.what;
        EXPECT_NEAR(curve->points[1].y, k.y, 1e-6f) << k.what;
        if (!k.pasted)
        {
            EXPECT_FALSE(curve->differsFrom(before)) << k.what;
        }
        if (k.logged)
        {
            EXPECT_GE(TestLogCapture::countContaining(k.logged), 1) << k.what;
        }
    }
    // The kinds used here: 2 for a value, 1 for curve text, 0 for nothing usable. The one-point
    // text still counts as 1, so the kind tells the format and not whether the paste will succeed.
    EXPECT_EQ(UNO_Curve_BaseController::clipboardPasteKind(itemsOf({{24, "50"}})), 2);
    EXPECT_EQ(UNO_Curve_BaseController::clipboardPasteKind(itemsOf({{24, onePoint}})), 1);
    EXPECT_EQ(UNO_Curve_BaseController::clipboardPasteKind(itemsOf({{24, "hello"}})), 0);
}

TEST_F(Controllers, CopyAndFlipThroughTheController)
{
    auto curve = curveOf({{0.0f, 0.2f}, {0.5f, 0.25f}, {1.0f, 0.4f}});
    UNO_Curve_EditController c;
    prepare(c, curve.get());
    CurveSystemClipboard system;
    // The view manager belongs to the fixture and outlives this local clipboard, which is why the
    // test detaches it at its end.
    vm.setClipboard(&system);
    // One selected point copies its value (Alt+'c'): one item of one plain-text entry.
    curve->setPointSelected(1, true);
    EXPECT_TRUE(c.keyDown('c', AM_Modifier::Alt));
    // A single point is copied as a percentage with five decimals: 0.25 becomes 25.00000, the same
    // unit a pasted value is read in.
    EXPECT_EQ(clipboardText(vm), "25.00000");
    // The copy is also published to the system clipboard, exactly once. The ASSERTs protect the
    // indexing that follows.
    ASSERT_EQ(system.published.size(), 1u);
    ASSERT_EQ(system.published[0].items().size(), 1u);
    ASSERT_EQ(system.published[0].items()[0].entries().size(), 1u);
    EXPECT_EQ(system.published[0].items()[0].entries()[0].formatKey, 24);
    // Nothing selected: the whole curve as Bezier curve text, which pastes back.
    uno_tools::deselectAll(*curve);
    // The same key copies something else now, as the selection decides between value and curve
    // text.
    c.keyDown('c', AM_Modifier::Alt);
    const std::string text = clipboardText(vm);
    EXPECT_NE(text.find("// ostra Bezier Curve"), std::string::npos);
    auto other = curveOf({{0.0f, 0.9f}, {1.0f, 0.9f}});
    ASSERT_TRUE(UNO_Curve_BaseController::pasteIntoCurve(itemsOf({{24, text}}), *other, nullptr));
    // Three points instead of two: the paste replaces the whole curve when nothing is selected.
    EXPECT_EQ(other->size(), 3);
    // FlipY from the menu with nothing selected flips all and leaves none selected.
    UNO_MenuCodes codes;
    UNO_MenuLabels labels;
    // The menu is opened first, on the background, because the command is meant to run as chosen
    // from it.
    c.contextMenu(at(*curve, 0.25f, 0.9f), codes, labels);
    ASSERT_TRUE(c.selectTool(ToolCode::FlipY, 1));
    // Each y becomes 1 - y, so 0.2 turns into 0.8, while the order of the points stays the same.
    EXPECT_NEAR(curve->points[0].y, 0.8f, 1e-6f);
    EXPECT_NEAR(curve->points[1].y, 0.75f, 1e-6f);
    EXPECT_NEAR(curve->points[2].y, 0.6f, 1e-6f);
    EXPECT_EQ(selectedCount(*curve), 0);
    // Paste is available only while the clipboard holds something pasteable.
    putOnClipboard(vm, {{24, "50"}});
    EXPECT_TRUE(c.canExecuteTool(ToolCode::Paste, 1));
    // Detached before the local clipboard goes out of scope; the view manager would otherwise keep
    // a dangling pointer.
    vm.setClipboard(nullptr);
}

// ---------------------------------------------------------------------------------------
// Shapes.

TEST_F(Controllers, TheShapesControllerReadsTwelveShapesAndFlipsThemOnce)
{
    auto curve = threePoints();
    UNO_Shapes_EditController c;
    prepare(c, curve.get(), nullptr, &grid);
    // ASSERT, because the checks below index up to shape 12.
    ASSERT_EQ(c.shapes.size(), 12u);
    EXPECT_EQ(c.currentToolCode(), ToolCode::Shape01);
    // The tool points at a shape that the controller owns, so the comparison is by address and not
    // by content.
    EXPECT_EQ(c.placeTool.shape, c.shapes[0].get());
    EXPECT_EQ(c.shapes[6]->size(), 2);
    EXPECT_EQ(c.shapes[11]->size(), 5);
    EXPECT_NEAR(c.shapes[11]->points[1].x, 0.25f, 1e-6f);
    // Shape 12 with activate 0 is still chosen.
    c.selectTool(ToolCode::Shape12, 0);
    EXPECT_EQ(c.placeTool.shape, c.shapes[11].get());
    // Flipping in x twice mirrors once; off mirrors back. Shape12's second point lies at
    // y 1 (its mirror at 0.5); Shape01 starts at y 1 (mirrored: at 0).
    const struct
    {
        std::int32_t code, activate;
        // Shapes 1 and 12 are both watched, because a flip applies to all shapes and not only to
        // the one chosen for placing.
        float secondY; // Shape12's second point
        float firstY;  // Shape01's first point
    } steps[] = {{ToolCode::ShapeFlipX, 1, 0.5f, 0.0f},
                 {ToolCode::ShapeFlipX, 1, 0.5f, 0.0f},
                 {ToolCode::ShapeFlipX, 0, 1.0f, 1.0f},
                 {ToolCode::ShapeFlipY, 1, 0.0f, 0.0f},
                 {ToolCode::ShapeFlipY, 1, 0.0f, 0.0f}};
    for (const auto& s : steps)
    {
        // Cleared each time, so it reports this step alone.
        c.shapesChanged = false;
        // Worked out before selectTool(), which changes the very state it reads. Only a step that
        // really switches a flip may report changed shapes.
        const bool differs = (s.code == ToolCode::ShapeFlipX ? c.flippedX : c.flippedY) != (s.activate > 0);
        c.selectTool(s.code, s.activate);
        EXPECT_NEAR(c.shapes[11]->points[1].y, s.secondY, 1e-5f) << s.code << "/" << s.activate;
        EXPECT_NEAR(c.shapes[0]->points[0].y, s.firstY, 1e-5f) << s.code << "/" << s.activate;
        EXPECT_EQ(c.shapesChanged, differs);
    }
    // A right click deselects every point.
    for (std::int32_t i = 0; i < curve->size(); ++i)
        curve->setPointSelected(i, true);
    UNO_MenuCodes codes;
    UNO_MenuLabels labels;
    EXPECT_TRUE(c.contextMenu(at(*curve, 0.3f, 0.3f), codes, labels));
    EXPECT_EQ(selectedCount(*curve), 0);
    // The whole list is compared, so the order and the place of the spacer count too.
    EXPECT_EQ(codes, (UNO_MenuCodes{ToolCode::Copy, ToolCode::CopySVG, ToolCode::Paste, ToolCode::Spacer,
                                    ToolCode::FlipX, ToolCode::FlipY}));
}

TEST_F(Controllers, AShapeDragOnTheBackgroundPlacesTheShape)
{
    // A flat line at 0.5, so the press at 0.95 lies 90 pixels above it and hits only the
    // background.
    auto curve = curveOf({{0.0f, 0.5f}, {1.0f, 0.5f}});
    UNO_Shapes_EditController c;
    prepare(c, curve.get(), nullptr, &grid);
    // Relies on the shape codes being consecutive: adding 4 chooses the fifth shape.
    c.selectTool(ToolCode::Shape01 + 4, 1);
    // Ends 90 pixels lower, back on the line at y 0.5, and at x 0.05 + 90 / 400 = 0.275.
    drag(c, at(*curve, 0.05f, 0.95f), 90.0f, 90.0f);
    // Only growth is checked, as the exact number depends on the shape and the grid.
    EXPECT_GT(curve->size(), 2);
    EXPECT_EQ(c.currentTool(), &c.placeTool);
}

// ---------------------------------------------------------------------------------------
// The edit controller.

TEST_F(Controllers, PlusAndMinusNudgeBySteps)
{
    const struct
    {
        bool withGrid;
        std::int32_t key;
        std::uint32_t modifiers;
        // Shift makes a step ten times smaller. With this grid the steps are a quarter of those
        // without one: 0.025 instead of 0.1.
        float dy;
    } cases[] = {{false, '+', 0, 0.1f},  {false, '+', AM_Modifier::Shift, 0.01f},
                 {true, '+', 0, 0.025f}, {true, '+', AM_Modifier::Shift, 0.0025f},
                 {false, '-', 0, -0.1f}, {true, '-', AM_Modifier::Shift, -0.0025f}};
    for (const auto& k : cases)
    {
        // The point starts in the middle, so no step reaches the limits 0 and 1.
        auto curve = curveOf({{0.0f, 0.2f}, {0.5f, 0.5f}, {1.0f, 0.4f}});
        UNO_Curve_EditController c;
        prepare(c, curve.get(), nullptr, k.withGrid ? &grid : nullptr);
        curve->setPointSelected(1, true);
        EXPECT_TRUE(c.keyDown(k.key, k.modifiers));
        EXPECT_NEAR(curve->points[1].y, 0.5f + k.dy, 1e-5f)
            << k.key << " " << k.modifiers << " " << k.withGrid;
        std::string title, value;
        EXPECT_TRUE(c.getInfoText(title, value));
    }
}

TEST_F(Controllers, BackspaceKeepsTheEndsAndEscapeDeselects)
{
    auto curve = curveOf({{0.0f, 0.2f}, {0.3f, 0.5f}, {0.6f, 0.7f}, {1.0f, 0.4f}});
    UNO_Curve_EditController c;
    prepare(c, curve.get());
    EXPECT_TRUE(c.keyDown(27, AM_Modifier::Shift)); // Shift+Escape selects all
    EXPECT_EQ(selectedCount(*curve), 4);
    // All four points are selected, yet the first and last remain: deleting must never leave a
    // curve without its ends.
    EXPECT_TRUE(c.keyDown(8, 0));
    ASSERT_EQ(curve->size(), 2);
    // The former last point has moved up to index 1.
    EXPECT_FLOAT_EQ(curve->points[1].x, 1.0f);
    EXPECT_TRUE(c.keyDown(27, 0));
    EXPECT_EQ(selectedCount(*curve), 0);
    // A key without a meaning is reported as not handled, so the caller can pass it on.
    EXPECT_FALSE(c.keyDown('q', 0));
}

TEST_F(Controllers, GuideKeysCycleAndReturnToTheCurve)
{
    auto curve = threePoints();
    auto g0 = curveOf({{0.0f, 0.1f}, {1.0f, 0.1f}});
    auto g1 = curveOf({{0.0f, 0.2f}, {1.0f, 0.2f}});
    auto g2 = curveOf({{0.0f, 0.3f}, {1.0f, 0.3f}});
    UNO_Curve_EditController c;
    // Borrowed pointers: the guides stay owned by the test and must outlive the controller.
    c.guides = {g0.get(), g1.get(), g2.get()};
    prepare(c, curve.get());
    EXPECT_EQ(c.guideIndex(), -1);
    const struct
    {
        std::uint32_t modifiers;
        std::int32_t index; // guideIndex() afterwards
        // Plain g steps through the guides and wraps from 2 to 0. The first Shift+g goes back to
        // editing the curve but keeps guide 0 shown; the second drops the guide, giving -1.
        bool editingGuide;
    } steps[] = {{0, 0, true},  {0, 1, true}, {0, 2, true}, {0, 0, true}, {AM_Modifier::Shift, 0, false},
                 {0, -1, false}};
    for (const auto& s : steps)
    {
        EXPECT_TRUE(c.keyDown('g', s.modifiers));
        EXPECT_EQ(c.guideIndex(), s.index);
        EXPECT_EQ(c.editingGuide, s.editingGuide);
        // The index is used only while a guide is edited, so the -1 of the last step never reaches
        // the list.
        EXPECT_EQ(c.targetCurve(),
                  s.editingGuide ? c.guides[static_cast<std::size_t>(s.index)] : curve.get());
    }
    // Without guides the key does nothing.
    UNO_Curve_EditController none;
    prepare(none, curve.get());
    none.keyDown('g', 0);
    EXPECT_EQ(none.guideIndex(), -1);
}

TEST_F(Controllers, TheContextMenuOffersByTheSelection)
{
    auto curve = threePoints();
    UNO_Curve_EditController c;
    prepare(c, curve.get());
    auto has = [](const UNO_MenuCodes& codes, std::int32_t code)
    { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    // Curve text, not a value. That is why Paste is missing from the menu for a single selected
    // point, which could only take a value.
    putOnClipboard(vm, {{24, threePoints()->toText(false, 1)}});
    const struct
    {
        std::vector<std::int32_t> select;
        const char* copyLabel;
        bool svg, paste;
    } cases[] = {{{}, "Copy Curve", true, true},
                 {{1}, "Copy Value", false, false},
                 {{0, 1}, "Copy Selection", true, true}};
    for (const auto& k : cases)
    {
        // The cases share one curve, so the previous selection has to go first.
        uno_tools::deselectAll(*curve);
        for (std::int32_t i : k.select)
            curve->setPointSelected(i, true);
        UNO_MenuCodes codes;
        UNO_MenuLabels labels;
        // High above the curve, which passes y 0.5 at this x, so the click hits no point or
        // segment and the selection set up above stays.
        EXPECT_TRUE(c.contextMenu(at(*curve, 0.25f, 0.95f), codes, labels));
        EXPECT_EQ(labels[ToolCode::Copy], k.copyLabel);
        EXPECT_EQ(has(codes, ToolCode::CopySVG), k.svg) << k.copyLabel;
        EXPECT_EQ(has(codes, ToolCode::Paste), k.paste) << k.copyLabel;
        EXPECT_TRUE(has(codes, ToolCode::ExportWav));
        // No guide is set, so the commands that reshape a guide are not offered.
        EXPECT_FALSE(has(codes, ToolCode::MaxTo));
    }
}

TEST_F(Controllers, EnvelopeLengthAndLineCommands)
{
    const struct
    {
        const char* what;
        std::int32_t code;
        std::vector<curve_fixtures::XY> points;
        std::vector<std::int32_t> select;
        std::int32_t flags;
        std::int32_t index; // the point looked at
        // Add1 lengthens by 1 up to 128: 127 becomes 128, while 127.5 would reach 128.5 and stays.
        // Half takes 4 to 2 but leaves 2 alone. A curve that is not an envelope keeps its length.
        float x;            // its x afterwards
    } cases[] = {
        {"Add1 at 127.5",
         ToolCode::Add1,
         {{0, 0}, {1, 1}, {127.5f, 0}},
         {},
         UnoSpline::CurveFlag::Envelope,
         2,
         127.5f},
        {"Add1 at 127",
         ToolCode::Add1,
         {{0, 0}, {1, 1}, {127, 0}},
         {},
         UnoSpline::CurveFlag::Envelope,
         2,
         128.0f},
        {"Add1 on a wave", ToolCode::Add1, {{0, 0}, {0.5f, 1}, {1, 0}}, {}, 0, 2, 1.0f},
        {"Half at 2", ToolCode::Half, {{0, 0}, {1, 1}, {2, 0}}, {}, UnoSpline::CurveFlag::Envelope, 2, 2.0f},
        {"Half at 4", ToolCode::Half, {{0, 0}, {1, 1}, {4, 0}}, {}, UnoSpline::CurveFlag::Envelope, 2, 2.0f},
        {"DistributeX", ToolCode::DistributeX, {{0, 0.1f}, {0.1f, 0.5f}, {1, 0.2f}}, {0, 1, 2}, 0, 1, 0.5f},
        {"DistributeX on all", ToolCode::DistributeX, {{0, 0.1f}, {0.1f, 0.5f}, {1, 0.2f}}, {}, 0, 1, 0.5f},
    };
    for (const auto& k : cases)
    {
        auto curve = std::make_unique<Array>();
        // Set ahead of the points, so insertPoint() already works on an envelope when an x above 1
        // arrives.
        curve->curveFlags = k.flags;
        for (const auto& p : k.points)
        {
            UnoSpline::Point q;
            q.x = p.x;
            q.y = p.y;
            curve->insertPoint(q, -1);
        }
        for (std::int32_t i : k.select)
            curve->setPointSelected(i, true);
        UNO_Curve_EditController c;
        prepare(c, curve.get());
        UNO_MenuCodes codes;
        UNO_MenuLabels labels;
        // The x is taken as a share of the width, so the click lands inside the view for a curve 1
        // wide as well as for one 127 wide.
        c.contextMenu(at(*curve, curve->maxX() * 0.3f, 0.99f), codes, labels);
        // True also where the length stays as it was: the command counts as handled even if a
        // limit stops it.
        ASSERT_TRUE(c.selectTool(k.code, 1)) << k.what;
        EXPECT_NEAR(curve->points[k.index].x, k.x, 1e-4f) << k.what;
    }
}

TEST_F(Controllers, LineUpPutsTheInnerSelectedPointsOnTheLine)
{
    // The ends lie on the diagonal from (0, 0) to (1, 1), so a point on the line has its y equal
    // to its x, whatever height it started at.
    auto curve = curveOf({{0.0f, 0.0f}, {0.25f, 0.9f}, {0.5f, 0.1f}, {1.0f, 1.0f}});
    UNO_Curve_EditController c;
    prepare(c, curve.get());
    EXPECT_TRUE(c.keyDown('l', 0));
    EXPECT_NEAR(curve->points[1].y, 0.25f, 1e-5f);
    EXPECT_NEAR(curve->points[2].y, 0.5f, 1e-5f);
    // With nothing selected the key works on all points, and it leaves no selection behind.
    EXPECT_EQ(selectedCount(*curve), 0);
}

TEST_F(Controllers, GuideCommandsWithOnePointSelectedActOnTheWholeCurve)
{
    // The curve lies at y 0.5 everywhere; the guide's points are reshaped by it.
    const struct
    {
        std::int32_t code;
        const char* label;
        // From the guide heights 0.9, 0.2, 0.8, 0.1 and the curve at 0.5: MaxTo lowers what is
        // above 0.5, MinTo raises what is below. ScaleBelow multiplies by 0.5, so 0.9 gives 0.45;
        // ScaleAbove fits the heights into 0.5 to 1, so 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
        float y[4];
    } cases[] = {
        {ToolCode::MaxTo, "Move Points Down To Curve", {0.5f, 0.2f, 0.5f, 0.1f}},
        {ToolCode::MinTo, "Move Points Up To Curve", {0.9f, 0.5f, 0.8f, 0.5f}},
        {ToolCode::ScaleBelow, "Scale Guide Below Curve", {0.45f, 0.1f, 0.4f, 0.05f}},
        {ToolCode::ScaleAbove, "Scale Guide Above Curve", {0.95f, 0.6f, 0.9f, 0.55f}},
    };
    for (const auto& k : cases)
    {
        auto curve = curveOf({{0.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f}});
        auto guide = curveOf({{0.0f, 0.9f}, {0.25f, 0.2f}, {0.75f, 0.8f}, {1.0f, 0.1f}});
        UNO_Curve_EditController c;
        c.guides = {guide.get()};
        prepare(c, curve.get());
        // Choosing the guide also makes it the edited curve, hence the Shift+g that follows.
        c.selectTool(ToolCode::Guide1, 1);
        c.keyDown('g', AM_Modifier::Shift); // edit the curve, the guide shown
        ASSERT_EQ(c.targetCurve(), curve.get());
        // A single point spans no range, so the command must fall back to the whole curve. All
        // four guide points are checked for that reason.
        curve->setPointSelected(1, true);
        UNO_MenuCodes codes;
        UNO_MenuLabels labels;
        c.contextMenu(at(*curve, 0.3f, 0.95f), codes, labels);
        EXPECT_EQ(labels[k.code], k.label);
        ASSERT_TRUE(c.selectTool(k.code, 1));
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(guide->points[i].y, k.y[i], 1e-4f) << k.label << " " << i;
        EXPECT_EQ(selectedCount(*curve), 0) << k.label;
    }
}

TEST_F(Controllers, PaletteStatesFollowTheController)
{
    auto curve = threePoints();
    UNO_Curve_EditController c;
    prepare(c, curve.get());
    // Sized once and never grown, because the list below holds pointers to its elements.
    std::vector<PaletteItem> storage(4);
    storage[0].id = ToolCode::ArrowTool;
    storage[1].id = ToolCode::Copy;
    storage[2].id = ToolCode::Handles;
    storage[3].id = ToolCode::CloseShapeLeft;
    std::vector<PaletteItem*> items;
    for (auto& i : storage)
        items.push_back(&i);
    c.selectTool(ToolCode::Handles, 1);
    c.selectTool(ToolCode::CloseShapeLeft, 1);
    c.updatePaletteItems(items);
    EXPECT_TRUE(storage[0].shown && storage[0].marked);
    // Copy belongs to the menu and not the palette in this mode, so it is hidden although it could
    // be run.
    EXPECT_TRUE(!storage[1].shown && storage[1].enabled);
    EXPECT_TRUE(storage[2].marked);
    EXPECT_TRUE(storage[3].marked);
    // The palette choice is stored in the curve itself and not only in the controller.
    EXPECT_TRUE(curve->curveFlags & UnoSpline::CurveFlag::ClosedAtStart);
    // CurvatureSelect 5 leaves the arrow's segment tool as it was.
    c.selectTool(ToolCode::CurvatureSelect, 1);
    // Value 1 has chosen the segment tool checked below; 5 is no valid choice and must not replace
    // or clear it.
    c.selectTool(ToolCode::CurvatureSelect, 5);
    EXPECT_EQ(c.modeMap[ToolCode::ArrowTool].segmentTool, &c.segmentS);
}

// ---------------------------------------------------------------------------------------
// Morph.

struct MorphControllers : Controllers
{
    // Both curves are declared before the controller, which keeps pointers to them, so they are
    // destroyed after it.
    std::unique_ptr<Array> source = threePoints();
    std::unique_ptr<Array> target = threePoints();
    UNO_Curve_MorphController c;
    void SetUp() override
    {
        // Set before prepare(), so the controller meets a source with a valid morph type from the
        // start.
        source->morphType = 1;
        prepare(c, source.get(), target.get());
    }
};

TEST_F(MorphControllers, ASourceTwiceAsWideLaysOutFullAndHalfWidth)
{
    auto wide = curveOf({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}});
    c.setLayout(kArea, wide.get(), target.get(), 0.0f, 1.0f);
    // The wider curve takes the full 400 pixels and the other its share, 400 * 1 / 2 = 200, so one
    // curve unit has the same length in both views.
    EXPECT_FLOAT_EQ(c.sourceView.width, 400.0f);
    EXPECT_FLOAT_EQ(c.targetView.width, 200.0f);
    EXPECT_FLOAT_EQ(c.resultView.width, 400.0f);
    c.morphPosition = 1.0f;
    // The layout has to be run again: the result's width follows the morph position, from the
    // source's at 0 to the target's at 1.
    c.setLayout(kArea, wide.get(), target.get(), 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(c.resultView.width, 200.0f);
    // 96 pixels of source view and a gap of 8 lie above the target.
    EXPECT_FLOAT_EQ(c.targetView.top, kArea.y + 96.0f + 8.0f);
    c.setLayout(kArea, target.get(), wide.get(), 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(c.sourceView.width, 200.0f);
    EXPECT_FLOAT_EQ(c.targetView.width, 400.0f);
    EXPECT_EQ(c.grid, nullptr);
}

TEST_F(MorphControllers, ADragOnEmptySpaceSetsTheMorphPosition)
{
    const struct
    {
        float downPx;
        // Pixels down divided by the 200 of the view, then clamped: 100 gives 0.5, 300 would give
        // 1.5 and stops at 1, -40 stops at 0.
        float position;
    } cases[] = {{100.0f, 0.5f}, {300.0f, 1.0f}, {-40.0f, 0.0f}};
    const vec2 empty{kArea.x + 300.0f, kArea.y + 5.0f};
    for (const auto& k : cases)
    {
        // A start value that must not matter. If the drag added to it, the first case would end at
        // 1 and the last at 0.5.
        c.morphPosition = 0.7f;
        EXPECT_TRUE(c.mouseDown(empty, false, false, false));
        c.mouseDrag({empty.x, empty.y + k.downPx}, 0.0f, -k.downPx / 200.0f);
        EXPECT_FLOAT_EQ(c.morphPosition, k.position) << k.downPx;
        c.mouseUp({empty.x, empty.y + k.downPx}, true, 0);
    }
}

TEST_F(MorphControllers, TargetPressesNeverReachTheMorphVectorTool)
{
    // The height of point 1 in the lower view: the offset is scaled by the target view's own
    // height and not by the whole area's.
    const float y = c.targetView.top + (1.0f - 0.8f) * c.targetView.height;
    UNO_HitTools tools;
    // Answers the view that was hit and fills in the tools that apply there.
    EXPECT_EQ(c.hitTest({kArea.x + 200.0f, y}, tools), &c.targetView);
    EXPECT_EQ(tools.morphVectorTool, nullptr);
    EXPECT_TRUE(c.mouseDown({kArea.x + 200.0f, y}, false, false, false));
    EXPECT_EQ(c.currentTool(), &shared.pointTool);
    c.mouseDrag({kArea.x + 200.0f, y + 10.0f}, 0.0f, -0.05f);
    c.mouseUp({kArea.x + 200.0f, y + 10.0f}, true, 0);
    // Only the direction is checked: the point went down with the pointer and was moved as an
    // ordinary point.
    EXPECT_LT(target->points[1].y, 0.8f);
    EXPECT_FALSE(target->points[1].flags & Flag::HasMorphVector);
}

TEST_F(MorphControllers, ConnectionsAreStraightOrEasedPolylines)
{
    // Point-by-point matching of three points to three: 300 pixels apart in x for the
    // middle pair, 4 for the last; eased.
    target->points[1].x = 0.5f + 300.0f / 400.0f * 0.5f; // 0.875
    // With the source's middle point at 0.125, the middle pair is now 0.75 apart, which is 300 of
    // 400 pixels.
    target->points[2].x = 1.0f;
    source->points[1].x = 0.125f;
    // Any easing above 0 bends the connections; without it each has just its two ends.
    source->morphEaseOut = 0.3f;
    c.setLayout(kArea, source.get(), target.get(), 0.0f, 1.0f);
    AM_Context ctx;
    ctx.resize(420, 220);
    c.draw(ctx);
    // One connection for each pair of points. The ASSERT protects the indexing below.
    ASSERT_EQ(c.lastConnections.size(), 3u);
    EXPECT_EQ(c.lastConnections[0].size(), 2u); // same x: straight
    EXPECT_EQ(c.lastConnections[1].size(), 62u);
    // 4 pixels apart: 3 points.
    target->points[1].x = 0.125f + 4.0f / 400.0f;
    // Each draw builds the connections anew, so changed points show without another layout.
    c.draw(ctx);
    EXPECT_EQ(c.lastConnections[1].size(), 3u);
    // Without easing every connection is straight.
    source->morphEaseOut = 0.0f;
    c.draw(ctx);
    for (const auto& line : c.lastConnections)
        EXPECT_EQ(line.size(), 2u);
    // The morph type and easing from the palette; 5 is ignored.
    c.selectTool(ToolCode::MorphType, 5);
    EXPECT_EQ(source->morphType, 1);
    c.selectTool(ToolCode::MorphType, 3);
    EXPECT_EQ(source->morphType, 3);
    c.selectTool(ToolCode::MorphEaseIn, 25);
    // The palette works in percent and the curve in fractions, so 25 is stored as 0.25.
    EXPECT_FLOAT_EQ(source->morphEaseIn, 0.25f);
}

TEST_F(MorphControllers, ASourceOfUnknownMorphTypeDrawsNeitherConnectionsNorResult)
{
    // A controller of its own, as the fixture's was prepared with type 1. This one has met no
    // valid type, so there is no earlier logic to fall back on.
    UNO_Curve_MorphController fresh;
    source->morphType = 7;
    prepare(fresh, source.get(), target.get());
    AM_Context ctx;
    ctx.resize(420, 220);
    fresh.morphPosition = 0.5f;
    fresh.draw(ctx);
    EXPECT_EQ(fresh.logicInUse, nullptr);
    EXPECT_TRUE(fresh.lastConnections.empty());
    // The result curve exists but has no points; callers can read it without a null check.
    EXPECT_EQ(fresh.result->size(), 0);
    // Once a valid type was seen, an invalid one keeps that logic.
    source->morphType = 2;
    fresh.draw(ctx);
    ASSERT_EQ(fresh.logicInUse, &fresh.closestX);
    source->morphType = 9;
    fresh.draw(ctx);
    // Type 9 is as invalid as 7, but now the last logic is kept and the picture does not vanish.
    EXPECT_EQ(fresh.logicInUse, &fresh.closestX);
    EXPECT_FALSE(fresh.lastConnections.empty());
}

// ---------------------------------------------------------------------------------------
// Goldens of each mode.

namespace
{
template <typename Draw>
void expectGolden(const char* name, Draw draw)
{
    // 420 x 220 is the 400 x 200 area with a margin of 10 on each side.
    GoldenPng::expectDrawnAtScales(name, 420, 220, 2,
                                   [&](AM_Context& context, std::int32_t) { draw(context); });
}
} // namespace

TEST_F(Controllers, EachModeDrawsItsGoldenAtScales1And2)
{
    auto curve = curveOf({{0.0f, 0.1f}, {0.3f, 0.9f}, {0.6f, 0.4f}, {1.0f, 0.7f}});
    auto guide = curveOf({{0.0f, 0.5f}, {0.5f, 0.2f}, {1.0f, 0.5f}});
    curve->setPointSelected(1, true);
    curve->setPointSelected(2, true);
    // Selecting points does not mark the segments between them, so this separate step is needed
    // for them to be drawn as selected.
    curve->markSelectedSegments();
    {
        UNO_Curve_EditController c;
        c.guides = {guide.get()};
        prepare(c, curve.get(), nullptr, &grid);
        c.selectTool(ToolCode::Guide1, 1);
        // Back to editing the curve, with the guide still shown, so both appear in the picture.
        c.keyDown('g', AM_Modifier::Shift);
        c.setLayout(kArea, curve.get(), nullptr, 0.0f, 1.0f);
        vec2 hover{};
        // Puts the hover on point 2, so the golden covers the hover mark as well.
        c.mouseMoved(at(*curve, 0.6f, 0.4f), hover, 0);
        expectGolden("spline_edit_mode", [&](AM_Context& ctx) { c.draw(ctx); });
    }
    {
        UNO_Shapes_EditController c;
        prepare(c, curve.get(), nullptr, &grid);
        c.mouseDown(at(*curve, 0.1f, 0.9f), false, false, false);
        // The deltas match the positions: 0.35 * 400 = 140 pixels and 0.6 * 200 = 120, each
        // divided by 200. The picture is taken before the release, so it shows the drag in
        // progress.
        c.mouseDrag(at(*curve, 0.45f, 0.3f), 0.7f, -0.6f);
        expectGolden("spline_shapes_mode", [&](AM_Context& ctx) { c.draw(ctx); });
        c.mouseUp(at(*curve, 0.45f, 0.3f), true, 0);
    }
    {
        // Curves of its own, because the shape drag above has already altered the shared one.
        auto source = curveOf({{0.0f, 0.1f}, {0.3f, 0.9f}, {0.6f, 0.4f}, {1.0f, 0.7f}});
        auto target = curveOf({{0.0f, 0.8f}, {0.5f, 0.1f}, {1.0f, 0.3f}});
        source->morphType = 1;
        source->morphEaseOut = 0.4f;
        UNO_Curve_MorphController c;
        prepare(c, source.get(), target.get());
        c.morphPosition = 0.5f;
        // Laid out again after the morph position changed, as the result's view depends on it.
        c.setLayout(kArea, source.get(), target.get(), 0.0f, 1.0f);
        expectGolden("spline_morph_mode", [&](AM_Context& ctx) { c.draw(ctx); });
    }
}

TEST_F(Controllers, AWaveFileAndCurveTextGoToTheEditHandlerWhenThereIsOne)
{
    // Records what reaches it and accepts everything, so the order and number of calls show which
    // way each paste went.
    struct Handler : UNO_Edit_OSM_Handler
    {
        std::vector<std::string> calls;
        bool pasteText(const std::string& text, Array&) override
        {
            calls.push_back("text " + text.substr(0, 10));
            return true;
        }
        bool pasteWave(const AM_Clipboard::WidePath& path, Array&) override
        {
            // Narrows the wide path character by character, which is enough for the plain ASCII
            // path used here.
            calls.push_back("wave " + std::string(path.begin(), path.end()));
            return true;
        }
    } handler;
    // A file copied in a file manager arrives as a path entry of the wave key.
    AM_Clipboard::Item item;
    item.addEntry({AM_Clipboard::kPathEntry, 23, false, AM_Clipboard::WidePath(u"/tmp/a.wav")});
    AM_Clipboard::Items wave;
    wave.add(std::move(item));
    auto curve = threePoints();
    // 3 is the kind of a wave file, found from the entry alone, without a handler.
    EXPECT_EQ(UNO_Curve_BaseController::clipboardPasteKind(wave), 3);
    TestLogCapture log;
    EXPECT_TRUE(UNO_Curve_BaseController::pasteIntoCurve(wave, *curve, &handler));
    EXPECT_EQ(TestLogCapture::countContaining("Paste .wav into curve with 3 points"), 1);
    // Without a handler the wave is passed over and nothing else is there.
    EXPECT_FALSE(UNO_Curve_BaseController::pasteIntoCurve(wave, *curve, nullptr));
    const std::string text = threePoints()->toText(false, 1);
    // With a handler present, text under key 20 goes to it and is not read as a curve here.
    EXPECT_TRUE(UNO_Curve_BaseController::pasteIntoCurve(itemsOf({{20, text}}), *curve, &handler));
    // Exactly two calls: the paste without a handler in between added none.
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[0], "wave /tmp/a.wav");
    EXPECT_EQ(handler.calls[1].rfind("text ", 0), 0u);
}

TEST_F(MorphControllers, ThePaletteShowsTheSourcesMorphSettings)
{
    source->morphType = 3;
    // Chosen to show rounding to whole percent: 25.5 becomes 26 and 10.4, below, becomes 10.
    source->morphEaseOut = 0.255f;
    source->morphEaseIn = 0.104f;
    std::vector<PaletteItem> storage(5);
    const std::int32_t ids[] = {ToolCode::GX, ToolCode::MorphType, ToolCode::MorphEaseOut,
                                ToolCode::MorphEaseIn, ToolCode::MorphVector};
    std::vector<PaletteItem*> items;
    for (std::size_t i = 0; i < storage.size(); ++i)
    {
        storage[i].id = ids[i];
        // Everything starts as shown, so the grid item's false further down must come from the
        // controller.
        storage[i].shown = true;
        items.push_back(&storage[i]);
    }
    c.updatePaletteItems(items);
    EXPECT_FALSE(storage[0].shown || storage[0].enabled);
    EXPECT_TRUE(storage[1].shown && storage[1].enabled);
    EXPECT_EQ(storage[1].value, 3);
    EXPECT_EQ(storage[2].value, 26);
    EXPECT_EQ(storage[3].value, 10);
    EXPECT_TRUE(storage[4].marked);
}
