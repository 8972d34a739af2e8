// The multi data graph over the test engine's "MGRAPH" blocks: records read only inside
// their block, the point mapping, the serial, the trails of the Graph Mode, the timer's
// cadence, the shared Graph Mode and the pictures of the five draw modes.

#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/Controls/displays/AM_View_MultiDataGraph.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kMultiGraphLayers = 0xFFFFFFFFu;
// A header takes 68 bytes, its last field being the 4 byte serial at 64; 72 is the next multiple
// of 8. Records 40 bytes apart from there keep their 8 byte point offset, at 8 inside the record,
// aligned as well.
constexpr std::size_t kFirstRecord = 72;
constexpr std::size_t kRecordStride = 40;
// Between 72 and 400 there is room for 8 records of 40 bytes, since 72 + 8 * 40 = 392. A ninth
// curve in publish() would have its record overwritten by the first curve's points.
constexpr std::size_t kFirstPoints = 400;

// A multi data graph that counts its redraw requests.
class CountedMultiGraph : public AM_View_MultiDataGraph
{
public:
    using AM_View_MultiDataGraph::AM_View_MultiDataGraph;
    // Counts first and then forwards, so the graph still behaves as it does without the counter.
    // Tests set the counter back to 0 after the setup, because placing and connecting may ask for
    // redraws too.
    void invalidate() override
    {
        ++invalidations;
        AM_View_MultiDataGraph::invalidate();
    }
    std::int32_t invalidations = 0;
};

// Writes one field into a raw block. The callers name T themselves, because the width of the field
// counts: a plain literal would be copied as an int and fill half of an 8 byte field. memcpy
// allows an offset of any alignment. Nothing checks the range, so offset + sizeof(T) must stay
// within the vector.
template <typename T>
void putField(std::vector<std::uint8_t>& b, std::size_t offset, T value)
{
    std::memcpy(b.data() + offset, &value, sizeof value);
}

// One curve as a test describes it, which publish() turns into a record and a point array.
struct MultiGraphCurve
{
    // x and y in turn, so the number of points is half the size: six floats are three points.
    std::vector<float> xy;
    // The number of a colour slot of the control, as passed to setColour(), not a colour value.
    std::uint32_t colour = 0;
    std::uint32_t mode = AM_View_MultiDataGraph::kOpenLine;
    bool enabled = true;
};

// The engine, the view manager and the colours that a test needs. vi is declared before vm because
// vm takes its address, and so vi also outlives it.
struct MultiGraphRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::vector<AM_Colour*> colours;
    MultiGraphRig() { vm.clearSetup(); }
    ~MultiGraphRig()
    {
        // The destructor's body runs before the members are destroyed, so the colours go while the
        // vm they were made with still exists. The graphs are not deleted here; graph() hands them
        // to the skin root.
        for (AM_Colour* c : colours)
            delete c;
    }
    CountedMultiGraph* graph(AM_Rect bounds = {0, 0, 128, 128})
    {
        auto* g = new CountedMultiGraph(&vm, bounds);
        return placeShown(vm.getSkinRoot(), g, kMultiGraphLayers);
    }
    const AM_ParamInfo* p(const char* name) { return vi.parameter("MGRAPH", name); }
    // The engine's own bytes, by reference: what a test writes here is what a connected graph
    // finds at its next update, with no message in between.
    std::vector<std::uint8_t>& render() { return vi.blocks[vi.position("MGRAPH", "Render")]; }
    AM_Colour* colour(std::uint32_t rgba)
    {
        colours.push_back(new AM_Colour(&vm, "c", rgba));
        return colours.back();
    }
    // The block with the curves one after another, their points from kFirstPoints on.
    void publish(const std::vector<MultiGraphCurve>& curves, bool serialValid = true, std::int32_t serial = 1)
    {
        std::vector<std::uint8_t>& b = render();
        // Clearing first also resets the range flag at 56 and each older record, so a test that
        // wants a range or a damaged record has to write it after publish().
        std::fill(b.begin(), b.end(), 0);
        putField<std::uint32_t>(b, 8, static_cast<std::uint32_t>(curves.size()));
        putField<std::uint64_t>(b, 16, kFirstRecord);
        putField<std::uint64_t>(b, 24, kRecordStride);
        b[60] = serialValid ? 1 : 0;
        putField<std::int32_t>(b, 64, serial);
        std::size_t points = kFirstPoints;
        for (std::size_t i = 0; i < curves.size(); ++i)
        {
            const std::size_t at = kFirstRecord + i * kRecordStride;
            // The point offset counts from the record itself, not from the start of the block.
            // With two curves of three points the second record is at 112 and its points at 400 +
            // 24 = 424, so its field holds 312.
            putField<std::uint64_t>(b, at + 8, points - at);
            putField<std::uint32_t>(b, at + 20, static_cast<std::uint32_t>(curves[i].xy.size() / 2));
            b[at + 24] = curves[i].enabled ? 1 : 0;
            putField<std::uint32_t>(b, at + 28, curves[i].colour);
            putField<std::uint32_t>(b, at + 32, curves[i].mode);
            // Copied without a check: all curves together must fit behind offset 400. In a block
            // of 1024 bytes that is 624 bytes, or 78 points.
            std::memcpy(b.data() + points, curves[i].xy.data(), curves[i].xy.size() * sizeof(float));
            points += curves[i].xy.size() * sizeof(float);
        }
    }
};

// Pixels with any alpha in the context.
std::int32_t litPixels(AM_Context& c)
{
    std::int32_t n = 0;
    // Walks the context's real pixels, so the count grows with the scale. getPixel() has alpha in
    // its top byte, while the colour literals passed to AM_Colour have it in the lowest.
    for (std::int32_t y = 0; y < c.getPixelHeight(); ++y)
        for (std::int32_t x = 0; x < c.getPixelWidth(); ++x)
            n += (c.getPixel(x, y) >> 24) != 0 ? 1 : 0;
    return n;
}

// Three points with a bend in the middle, drawn as an open line in colour slot 0. A test that
// wants to see it must fill that slot.
const MultiGraphCurve kDiagonal{{0.0f, 0.0f, 0.5f, 0.8f, 1.0f, 1.0f}};
} // namespace

// A port accepts a parameter only if its type fits. A refused one is logged once and leaves the
// port empty, and the right parameter can still be connected afterwards.
TEST(MultiDataGraph, RefusesABlurOfAnotherMaximum)
{
    // Created before the rig, so that it is already listening when the graph is made and the port
    // refuses.
    TestLogCapture log;
    MultiGraphRig rig;
    auto* g = rig.graph();
    EXPECT_FALSE(g->connectParameterPort(AM_View_MultiDataGraph::kPortBlur, rig.p("BlurBad")));
    EXPECT_EQ(log.countContaining("AM_View_MultiDataGraph::connectParameterPort " +
                                  std::string(g->getName()) + " Param 3 / BlurBad is wrong type"),
              1);
    EXPECT_EQ(g->getParamInfo(AM_View_MultiDataGraph::kPortBlur), nullptr);
    EXPECT_TRUE(g->connectParameterPort(AM_View_MultiDataGraph::kPortBlur, rig.p("Blur")));
    // rfind with position 0 can match at the start alone, so this tests that the name begins with
    // the prefix, whatever follows it.
    EXPECT_EQ(std::string(g->getName()).rfind("MultiDataGraph ", 0), 0u);
}

// Offsets and counts come from the engine: a record or a point array that reaches past the
// block is left out, and so are records beyond what the block has room for.
TEST(MultiDataGraph, ReadsRecordsAndPointsOnlyInsideTheirBlock)
{
    using namespace AM_MultiGraphBlock;
    // Each row builds a block of 1024 bytes. A record needs 36 bytes, so one at 988 just fits,
    // while one at 1000 would end at 1036. Points take 8 bytes each: four of them from 1000 reach
    // 1032 and are refused, from 992 they end at 1024 and are kept. The wrapping offset is 2^64 -
    // 11; added to 72 it gives 61, which looks like a place inside the block unless the overflow
    // is noticed.
    const struct
    {
        const char* what;
        std::uint32_t count;
        std::uint64_t first, stride, pointOffset;
        std::uint32_t points;
        std::size_t kept;
        // Records left out, held to the largest 32 bit signed value. In the last row 28 of
        // 4294967295 records are read, and the remaining 4294967267 do not fit in this type.
        std::int32_t skipped;
    } cases[] = {
        {"all inside", 2, 72, 40, 300, 4, 2, 0},
        {"second record past the end", 2, 1000, 40, 0, 0, 0, 2},
        {"last record ends at the edge", 1, 1024 - 36, 40, 0, 0, 1, 0},
        {"points past the end", 1, 72, 40, 1024 - 72 - 24, 4, 0, 1},
        {"points ending at the edge", 1, 72, 40, 1024 - 72 - 32, 4, 1, 0},
        {"offset wrapping around", 1, 72, 40, ~std::uint64_t{0} - 10, 4, 0, 1},
        // A stride of 0 repeats one record: no more are read than the block has room for.
        {"count beyond the room", 0xFFFFFFFFu, 72, 0, 0, 0, 1024 / 36, 0x7FFFFFFF},
    };
    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> b(1024, 0);
        putField<std::uint32_t>(b, 8, c.count);
        putField<std::uint64_t>(b, 16, c.first);
        putField<std::uint64_t>(b, 24, c.stride);
        // Two records are written whatever the count says, as no row needs more. With a stride of
        // 0 both land on the same bytes.
        for (std::uint64_t i = 0; i < 2; ++i)
        {
            const std::uint64_t at = c.first + i * c.stride;
            // Keeps the test itself from writing outside its vector in the rows that place a
            // record past the end.
            if (at + 36 > b.size()) continue;
            putField<std::uint64_t>(b, at + 8, c.pointOffset);
            putField<std::uint32_t>(b, at + 20, c.points);
            b[at + 24] = 1;
        }
        Header h;
        ASSERT_TRUE(readHeader(b.data(), b.size(), h));
        std::vector<Graph> graphs;
        std::int32_t skipped = 0;
        readGraphs(b.data(), b.size(), h, graphs, skipped);
        EXPECT_EQ(graphs.size(), c.kept) << c.what;
        EXPECT_EQ(skipped, c.skipped) << c.what;
        for (const Graph& g : graphs)
            if (g.points)
            {
                // Both ends are checked: a wrapped offset could give a start before the block, a
                // large count an end behind it. A graph without a point array has nothing to
                // check.
                EXPECT_GE(g.points, b.data()) << c.what;
                EXPECT_LE(g.points + g.pointCount * 8, b.data() + b.size()) << c.what;
            }
    }
    Header h;
    // One byte short of the 68 that the header needs, so the serial at 64 would be cut.
    std::vector<std::uint8_t> small(67, 0);
    EXPECT_FALSE(readHeader(small.data(), small.size(), h)) << "too small for a header";

    // The control logs the record it leaves out and draws the others.
    TestLogCapture log;
    MultiGraphRig rig;
    auto* g = rig.graph();
    g->setColour(rig.colour(0xff0000ffu), 0);
    g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
    rig.publish({kDiagonal, kDiagonal});
    // Damages the second record alone: its point offset is at 72 + 40 + 8 = 120, and 112 + 5000
    // lies far past the block. It has to follow publish(), which would write a good offset over
    // it.
    putField<std::uint64_t>(rig.render(), kFirstRecord + kRecordStride + 8, 5000);
    g->updateRender();
    EXPECT_EQ(log.countContaining("1 graph records reach past the block of 1024 bytes, skipped"), 1);
    EXPECT_GT(litPixels(*g->getGraphLayer()), 0) << "the first record is drawn";
}

// First the bare function, then the whole control. The linear share is (value - low) / (high -
// low). With log set it is taken between the logarithms: 100 in 10..1000 is one decade of two,
// 0.5. An empty range gives 0 instead of a division by zero, and a low end of 0, which has no
// logarithm, still maps the high end to 1.
TEST(MultiDataGraph, MapsPointsIntoTheControlByTheRange)
{
    using AM_MultiGraphBlock::position;
    const struct
    {
        float value, low, high;
        bool log;
        float t;
    } cases[] = {{0.25f, 0.0f, 1.0f, false, 0.25f},
                 {5.0f, 0.0f, 10.0f, false, 0.5f},
                 {0.7f, 0.5f, 0.5f, false, 0.0f},
                 {100.0f, 10.0f, 1000.0f, true, 0.5f},
                 {10.0f, 0.0f, 10.0f, true, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(position(c.value, c.low, c.high, c.log), c.t, 1e-4f)
            << c.value << " " << c.low << " " << c.high;
    EXPECT_TRUE(std::isfinite(position(3.0f, 10.0f, 10.0f, true))) << "an empty decade span";

    MultiGraphRig rig;
    // Less 2 pixels at each edge this leaves 100 by 50, so x = 2 + 100 * t and y = 52 - 50 * t.
    // The third point, 0.5 and 0.25, lands at 52 and 39.5.
    auto* g = rig.graph({0, 0, 104, 54});
    g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
    rig.publish({MultiGraphCurve{{0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.25f}}});
    g->updateRender();
    AM_MultiGraphBlock::Header h;
    AM_MultiGraphBlock::readHeader(rig.render().data(), rig.render().size(), h);
    std::vector<AM_MultiGraphBlock::Graph> graphs;
    std::int32_t skipped = 0;
    // graphs[0] is read once and used for the rest of the test. That works because the later steps
    // change just the range bytes of the header in place, and the point bytes stay where they are.
    AM_MultiGraphBlock::readGraphs(rig.render().data(), rig.render().size(), h, graphs, skipped);
    ASSERT_EQ(graphs.size(), 1u);
    std::vector<vec2> out;
    // The return value is the number of mapped points. The size of out is one larger, so a caller
    // must not use it as the count.
    ASSERT_EQ(g->mapGraphPoints(graphs[0], out), 3);
    EXPECT_EQ(out.size(), 4u) << "room for one point more";
    // Without a range anywhere: 0..1 both ways, 2 pixels inside the edges, y upwards.
    EXPECT_FLOAT_EQ(out[0].x, 2.0f);
    EXPECT_FLOAT_EQ(out[0].y, 52.0f);
    EXPECT_FLOAT_EQ(out[1].x, 102.0f);
    EXPECT_FLOAT_EQ(out[1].y, 2.0f);
    EXPECT_FLOAT_EQ(out[2].x, 52.0f);
    EXPECT_FLOAT_EQ(out[2].y, 52.0f - 12.5f);
    // The block's own range, then "RenderConfig" above it.
    std::vector<std::uint8_t>& b = rig.render();
    // Two ranges of 0..2, which count once the flag at 56 is set. The value 1 is then halfway: 2 +
    // 100 * 0.5 = 52. The graph needs an update to see the changed header.
    const float blockRange[] = {0.0f, 2.0f, 0.0f, 2.0f};
    std::memcpy(b.data() + 32, blockRange, sizeof blockRange);
    b[56] = 1;
    g->updateRender();
    g->mapGraphPoints(graphs[0], out);
    EXPECT_FLOAT_EQ(out[1].x, 52.0f);
    // The y range comes first, then the x range. x = 1 in 0..4 is a quarter, 2 + 25 = 27, and y =
    // 1 in 0..1 is the top, 2. It takes effect on connecting, with no update in between.
    const float config[] = {0.0f, 1.0f, 0.0f, 4.0f};
    auto& cfg = rig.vi.blocks[rig.vi.position("MGRAPH", "Config")];
    std::memcpy(cfg.data(), config, sizeof config);
    g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderConfig, rig.p("Config"));
    g->mapGraphPoints(graphs[0], out);
    EXPECT_FLOAT_EQ(out[1].x, 27.0f);
    EXPECT_FLOAT_EQ(out[1].y, 2.0f);
}

// The curves' layer is drawn again only when the serial changes or the block has none.
TEST(MultiDataGraph, AnUnchangedValidSerialIsOnlyCopiedAgain)
{
    MultiGraphRig rig;
    // The mode is static and outlives a test, so each test that depends on it sets it before its
    // first update. The numbers follow the menu: 0 eco, 1 fast, 2 glow, 3 fire, 4 wind.
    AM_View_MultiDataGraph::setGraphMode(1);
    auto* g = rig.graph();
    g->setColour(rig.colour(0x00ff00ffu), 0);
    g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
    rig.publish({kDiagonal}, true, 7);
    g->updateRender();
    ASSERT_EQ(g->getGraphRedraws(), 1);
    const std::int32_t lit = litPixels(*g->getEffectsBuffer());
    EXPECT_GT(lit, 0);
    g->updateRender();
    EXPECT_EQ(g->getGraphRedraws(), 1) << "the same serial";
    EXPECT_EQ(litPixels(*g->getEffectsBuffer()), lit) << "copied again into the cleared buffer";
    rig.publish({kDiagonal}, true, 8);
    g->updateRender();
    EXPECT_EQ(g->getGraphRedraws(), 2) << "a new serial";
    // The serial stays at 8 but is marked as not valid. The two updates below then draw twice,
    // which takes the counter from 2 to 4.
    rig.publish({kDiagonal}, false, 8);
    g->updateRender();
    g->updateRender();
    EXPECT_EQ(g->getGraphRedraws(), 4) << "no valid serial: every update";
}

// Trails stay and fade in "glow", "fire" and "wind"; all graphs disabled clears them at once,
// "eco" and "fast" keep none.
TEST(MultiDataGraph, TrailsFadeAndVanishWhenAllGraphsAreDisabled)
{
    for (std::int32_t mode : {2, 3, 4})
    {
        MultiGraphRig rig;
        AM_View_MultiDataGraph::setGraphMode(mode);
        auto* g = rig.graph();
        g->setColour(rig.colour(0xffffffffu), 0);
        g->setColour(rig.colour(0x7f7f7fffu), AM_View_MultiDataGraph::kColourBlur);
        g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
        // A level line at half height: in 128 pixels it lies at 126 - 124 * 0.5 = 64. The next
        // curve is upright at x = 64, so a pixel near the left end of the row can be lit by the
        // trail alone. In "wind" the picture has moved on by 2 pixels, which is why row 66 is read
        // there.
        rig.publish({MultiGraphCurve{{0.0f, 0.5f, 1.0f, 0.5f}}}, true, 1);
        g->updateRender();
        rig.publish({MultiGraphCurve{{0.5f, 0.0f, 0.5f, 1.0f}}}, true, 2);
        g->updateRender();
        AM_Context& buffer = *g->getEffectsBuffer();
        // The first curve's row, away from the second curve: its trail is still there.
        EXPECT_GT(buffer.getPixel(mode == 4 ? 30 : 20, mode == 4 ? 66 : 64) >> 24, 0u) << "mode " << mode;
        // The serial has to change here too, or the layer with the second curve would count as
        // current.
        rig.publish({MultiGraphCurve{{0.0f, 0.5f, 1.0f, 0.5f}, 0, 0, false}}, true, 3);
        g->updateRender();
        EXPECT_EQ(litPixels(*g->getEffectsBuffer()), 0) << "mode " << mode;
    }
    // "eco" and "fast" keep no trail.
    MultiGraphRig rig;
    AM_View_MultiDataGraph::setGraphMode(1);
    auto* g = rig.graph();
    g->setColour(rig.colour(0xffffffffu), 0);
    g->setColour(rig.colour(0x7f7f7fffu), AM_View_MultiDataGraph::kColourBlur);
    g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
    rig.publish({MultiGraphCurve{{0.0f, 0.5f, 1.0f, 0.5f}}}, true, 1);
    g->updateRender();
    rig.publish({MultiGraphCurve{{0.5f, 0.0f, 0.5f, 1.0f}}}, true, 2);
    g->updateRender();
    EXPECT_EQ(g->getEffectsBuffer()->getPixel(20, 64) >> 24, 0u);
}

// "wind" moves the picture 2 pixels right and down and empties the bottom row and the left
// column before its smear, which lets only a share of their neighbours back in.
TEST(MultiDataGraph, WindMovesThePictureAndEmptiesTheBottomRowAndLeftColumn)
{
    MultiGraphRig rig;
    AM_View_MultiDataGraph::setGraphMode(4);
    auto* g = rig.graph({0, 0, 32, 32});
    g->setColour(rig.colour(0xffffffffu), 10);
    g->setColour(rig.colour(0x7f7f7fffu), AM_View_MultiDataGraph::kColourBlur);
    g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
    // A curve of colour 10 fills the whole area (the corners map 2 pixels inside), then
    // the next block's curve has an empty colour slot: only the moved picture is left.
    rig.publish({MultiGraphCurve{{-1, -1, 2, -1, 2, 2, -1, 2}, 10, AM_View_MultiDataGraph::kFilled}}, true,
                1);
    // With the range 0..1 over 32 pixels, -1 maps to 2 - 28 = -26 and 2 to 2 + 56 = 58, so the
    // filled square covers the area with its edges outside. The pixel checked next is the corner
    // shared by the left column and the bottom row, proof that both were full before the move.
    g->updateRender();
    AM_Context& buffer = *g->getEffectsBuffer();
    ASSERT_EQ(buffer.getPixel(0, 31) >> 24, 255u);
    // Slot 9 was never given a colour, so this curve adds nothing. The new serial replaces the
    // filled square in the curves' layer, which would otherwise be copied in again and hide the
    // emptied edges.
    rig.publish({MultiGraphCurve{{0, 0, 1, 1}, 9}}, true, 2);
    g->updateRender();
    const auto alpha = [&](std::int32_t x, std::int32_t y) { return buffer.getPixel(x, y) >> 24; };
    EXPECT_GT(alpha(16, 16), 200u) << "the faded picture";
    // The limit is relative to the centre, because the fade lowers both: with 210 in the centre
    // the edge must stay below 126.
    EXPECT_LT(alpha(0, 16), alpha(16, 16) * 6 / 10) << "the left column was emptied";
    EXPECT_LT(alpha(16, 31), alpha(16, 16) * 6 / 10) << "the bottom row was emptied";
    EXPECT_LT(alpha(16, 0), alpha(16, 16) * 6 / 10) << "nothing moved into the top rows";
}

// With "DoUpdate" at 0 no data update runs and only every third tick redraws; at 1 every tick
// updates. Without it the graph updates every second tick, in "eco" every third.
TEST(MultiDataGraph, TheTimerUpdatesByDoUpdateOrItsOwnCountdown)
{
    MultiGraphRig rig;
    AM_View_MultiDataGraph::setGraphMode(1);
    auto* g = rig.graph();
    g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
    g->connectParameterPort(AM_View_MultiDataGraph::kPortDoUpdate, rig.p("DoUpdate"));
    rig.vi.set("MGRAPH", "DoUpdate", 0.0f);
    g->invalidations = 0;
    for (int i = 0; i < 9; ++i)
        g->timerTick();
    EXPECT_EQ(g->getUpdates(), 0);
    EXPECT_EQ(g->invalidations, 3) << "the due ticks";
    rig.vi.set("MGRAPH", "DoUpdate", 1.0f);
    for (int i = 0; i < 4; ++i)
        g->timerTick();
    EXPECT_EQ(g->getUpdates(), 4);
    // A test for "equal to 0" is false for not a number, so the tick counts as an update. A test
    // for "greater than 0" would stop it.
    rig.vi.set("MGRAPH", "DoUpdate", std::nanf(""));
    g->timerTick();
    EXPECT_EQ(g->getUpdates(), 5) << "not a number is not 0";

    for (std::int32_t mode : {1, 0})
    {
        AM_View_MultiDataGraph::setGraphMode(mode);
        auto* free = rig.graph();
        free->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
        for (int i = 0; i < 12; ++i)
            free->timerTick();
        // Twelve ticks divide evenly by both cadences: 12 / 3 = 4 in "eco" and 12 / 2 = 6 in
        // "fast".
        EXPECT_EQ(free->getUpdates(), mode == 0 ? 4 : 6) << "mode " << mode;
    }
}

// One Graph Mode for every multi data graph: the menu's choice, the stored preference, and
// the definition that lives while any graph does.
TEST(MultiDataGraph, TheGraphModeIsSharedAndStored)
{
    MultiGraphRig rig;
    // Outside the tree, so that each goes alone.
    auto* one = new AM_View_MultiDataGraph(&rig.vm, AM_Rect{0, 0, 100, 100});
    auto* two = new AM_View_MultiDataGraph(&rig.vm, AM_Rect{0, 0, 10, 10});
    one->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
    std::vector<const AM_PreferenceDefinition*> list;
    one->getPreferenceDefinitions(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0]->section, "MultiDataGraph");
    EXPECT_STREQ(list[0]->name, "Graph Mode");
    EXPECT_STREQ(list[0]->defaultValue, "glow");
    EXPECT_EQ(list[0]->optionCount, 5);
    delete two;
    // The same pointer as before the delete: the graphs share one definition, and it goes with the
    // last of them. After "delete one" below, the pointer in list must not be used any more.
    ASSERT_EQ(AM_View_MultiDataGraph::currentGraphModeDefinition(), list[0]) << "one graph is left";
    EXPECT_STREQ(list[0]->section, "MultiDataGraph");

    AM_MenuEntry entry;
    // The upper 16 bits carry the control's own command, here mode 3, "fire"; the lower 16 carry
    // the menu command that sends it to the control.
    entry.id = ((AM_View_MultiDataGraph::kModeCommandBase + 3) << 16) | AM_EditMenuCmd_ControlSpecific;
    EXPECT_TRUE(one->executeMenuCommand(vec2{0, 0}, 0, 4, entry));
    EXPECT_EQ(AM_View_MultiDataGraph::graphMode(), 3);
    EXPECT_EQ(rig.vm.getPreference("MultiDataGraph", "Graph Mode", 1).value_or(""), "fire");
    // The next update reads the stored text; one that names no mode changes nothing.
    rig.publish({kDiagonal});
    // setGraphMode() changes the shared mode but not the stored preference. That is how the next
    // update can be seen to bring "fire" back.
    AM_View_MultiDataGraph::setGraphMode(1);
    one->updateRender();
    EXPECT_EQ(AM_View_MultiDataGraph::graphMode(), 3);
    rig.vm.setPreference("MultiDataGraph", "Graph Mode", "blaze", 1, 1, false);
    AM_View_MultiDataGraph::setGraphMode(2);
    one->updateRender();
    EXPECT_EQ(AM_View_MultiDataGraph::graphMode(), 2);
    delete one;
    EXPECT_EQ(AM_View_MultiDataGraph::currentGraphModeDefinition(), nullptr);

    auto* plain = new AM_View_MultiDataGraph(&rig.vm, AM_Rect{0, 0, 10, 10});
    // Drops the pointer to the definition that ended with the last graph, so that list[0] is the
    // new one.
    list.clear();
    plain->getPreferenceDefinitions(list);
    EXPECT_EQ(list[0]->optionCount, 3) << "without curves only eco, fast and glow";
    // describeProperties() gets a bare pointer and no size, so the array has room for the largest
    // number allowed. The graph's two own properties follow those of the font.
    std::vector<AM_View_Property> records(iView_PropertyInterface::kMaxProperties);
    const std::int32_t n = plain->describeProperties(records.data());
    ASSERT_EQ(n, AM_FontControl::kNumFontProperties + 2);
    EXPECT_STREQ(records[static_cast<std::size_t>(n - 2)].name, "Line Width Normal");
    EXPECT_STREQ(records[static_cast<std::size_t>(n - 1)].name, "Line Width Thick");
    delete plain;
}

// A context click lists the modes, the current one ticked; choosing one sets it for all. A
// plain click only redraws.
TEST(MultiDataGraph, TheContextMenuChoosesTheGraphMode)
{
    MultiGraphRig rig;
    AM_View_MultiDataGraph::setGraphMode(1);
    auto* g = rig.graph();
    g->invalidations = 0;
    EXPECT_FALSE(g->mouseDown(vec2{5, 5}, 0));
    EXPECT_EQ(g->invalidations, 1);
    EXPECT_FALSE(rig.vm.isMenuOpen());
    for (const bool data : {false, true})
    {
        if (data) g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
        g->mouseDown(vec2{5, 5}, AM_Modifier::Secondary);
        std::vector<std::string> texts;
        for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
        {
            const AM_MenuEntry* e = rig.vm.getMenuEntry(i);
            ASSERT_NE(e, nullptr);
            texts.emplace_back(e->text);
            // The mask leaves the tick bits and ignores other flags. Menu entries count from 1 and
            // modes from 0, so mode 1 is ticked at entry 2.
            EXPECT_EQ(e->flags & AM_PopupEntries::checkFlags(true), AM_PopupEntries::checkFlags(i - 1 == 1)) << e->text;
        }
        const std::vector<std::string> all{"eco", "fast", "glow", "fire", "wind"};
        EXPECT_EQ(texts, std::vector<std::string>(all.begin(), all.begin() + (data ? 5 : 3)));
        // 0 closes the menu without a choice, so the second round still finds mode 1 ticked. There
        // the fifth entry is chosen, which is mode 4.
        rig.vm.finishPopupMenu(data ? 5 : 0);
    }
    EXPECT_EQ(AM_View_MultiDataGraph::graphMode(), 4) << "wind";
}

// The five draw modes over a background, with a border, at scale 1 and 2.
TEST(MultiDataGraph, DrawModesMatchTheirGoldens)
{
    GoldenPng::expectAtScales(
        "multi_graph", 2,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            MultiGraphRig rig;
            rig.vm.setGuiScale(static_cast<float>(scale));
            AM_View_MultiDataGraph::setGraphMode(1);
            auto* g = rig.graph();
            const std::uint32_t palette[] = {0xff5050ffu, 0x50ff50ffu, 0x5080ffc0u, 0xffd040ffu, 0xd060ffffu};
            for (std::int32_t i = 0; i < 5; ++i)
                g->setColour(rig.colour(palette[i]), i);
            g->setColour(rig.colour(0x181c22ffu), AM_View_MultiDataGraph::kColourBackground);
            g->setColour(rig.colour(0x8090a0ffu), AM_View_MultiDataGraph::kColourBorder);
            g->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, rig.p("Render"));
            std::vector<MultiGraphCurve> curves(5);
            for (std::int32_t k = 0; k <= 16; ++k)
            {
                // Sixteenths are exact in a float, so the curves begin at exactly 0 and end at
                // exactly 1.
                const float x = static_cast<float>(k) / 16.0f;
                curves[0].xy.insert(curves[0].xy.end(), {x, 0.8f + 0.15f * std::sin(x * 6.283f)});
                curves[2].xy.insert(curves[2].xy.end(), {x, 0.35f + 0.1f * std::cos(x * 9.0f)});
                if (k % 2 == 0) curves[3].xy.insert(curves[3].xy.end(), {x, 0.1f + 0.15f * x});
            }
            // A diamond of four corners whose first point is not repeated at the end; the closed
            // line has to draw the last side itself.
            curves[1].xy = {0.2f, 0.5f, 0.5f, 0.7f, 0.8f, 0.5f, 0.5f, 0.3f};
            curves[4].xy = {0.9f, 0.9f, 0.8f, 0.6f};
            for (std::int32_t i = 0; i < 5; ++i)
            {
                curves[static_cast<std::size_t>(i)].colour = static_cast<std::uint32_t>(i);
                curves[static_cast<std::size_t>(i)].mode = static_cast<std::uint32_t>(i);
            }
            curves[2].mode = AM_View_MultiDataGraph::kFilled;
            curves[1].mode = AM_View_MultiDataGraph::kClosedLine;
            // Five records end at 272, before the points, and the 49 points take 392 bytes, up to
            // 792 of 1024. No updateRender() follows, so the curves can reach the picture through
            // draw() alone.
            rig.publish(curves);
            AM_Context context;
            context.resize(128 * scale, 128 * scale);
            context.setScale(static_cast<float>(scale), 128 * scale, 128 * scale);
            context.clear();
            // The context is cleared once, before both calls, so the picture compared is the
            // second drawing on top of the first.
            g->draw(context);
            g->draw(context);
            picture = GoldenPng::wholeOf(context);
        });
}
