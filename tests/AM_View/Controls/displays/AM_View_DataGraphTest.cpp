// The data graph over the test engine's graph blocks: connecting, the timer's cadence, the
// shared Graph Mode, the menu, the wheel, scope source assignment, peaks and WAV drops.

#include "AM_View/Controls/displays/AM_View_DataGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "support/LogCapture.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// Drives a data graph control against the test engine's "GRAPH" and "Sample" blocks and checks
// what it stores, sends, logs and paints. A test builds a GraphRig, makes a graph, connects ports
// to engine parameters or writes raw bytes into the "Curves" block, then calls the graph's timer,
// mouse, drop or draw methods directly. Bytes written to "Curves" reach the graph's paths through
// calculatePath, so a test calls it again after changing them. The graph mode is static and
// outlives a rig, so tests that depend on it set it first.
constexpr std::uint32_t kGraphLayers = 0xFFFFFFFFu;

// The interface is declared before the view manager that points to it, so it is built first and
// destroyed last. The view manager gets no second collaborator, and its setup is cleared before a
// graph is added.
struct GraphRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    GraphRig() { vm.clearSetup(); }
    // Puts a new graph under the skin root, shown in all layers. Further calls add further graphs
    // to the same root, as the menu test does in its loop.
    AM_View_DataGraph* graph(AM_Rect bounds = {10, 10, 200, 100})
    {
        auto* g = new AM_View_DataGraph(&vm, bounds);
        return placeShown(vm.getSkinRoot(), g, kGraphLayers);
    }
    const AM_ParamInfo* p(const char* name) { return vi.parameter("GRAPH", name); }
    // A graph of the "Curves" records, drawn as outlines.
    AM_View_DataGraph* curvesGraph(AM_Rect bounds)
    {
        auto* g = graph(bounds);
        g->connectParameterPort(AM_View_DataGraph::kPortValue, p("Curves"));
        g->setProperty("PolygonLine", 0, "4");
        return g;
    }
    // Writes a field of the "Curves" block at a byte offset.
    template <typename T>
    void putCurves(std::size_t at, T v)
    {
        // The type of the argument decides how many bytes are written, which is why callers spell
        // out std::int32_t{1} or 0.5f. The offset plus that size must lie inside the block, since
        // the copy does not grow the vector.
        std::memcpy(curvesBlock().data() + at, &v, sizeof v);
    }
    // Returns the engine's own vector by reference, so writes change the block that the connected
    // graph reads.
    std::vector<std::uint8_t>& curvesBlock() { return vi.blocks[vi.position("GRAPH", "Curves")]; }
    std::string samplePath()
    {
        const auto& b = vi.blocks[vi.position("Sample", "SmpPath")];
        // An empty vector's data() may be null, which a std::string must not be built from. A
        // block that is not empty must hold a terminating zero.
        return b.empty() ? std::string() : std::string(reinterpret_cast<const char*>(b.data()));
    }
};

// Holds what the graph copies.
class GraphClipboard : public AM_ViewClipboard
{
public:
    // Empty until the first copy; after that it returns a copy of the held items, so pasting twice
    // gives the same content.
    std::optional<AM_Clipboard::Items> paste() override { return held; }
    void copy(AM_Clipboard::Items items) override { held = std::move(items); }
    std::optional<AM_Clipboard::Items> held;
};

// Builds one item with a single path entry under the graph's WAV key, its path converted from
// UTF-8 to wide characters.
AM_Clipboard::Item wavItem(const std::string& path)
{
    AM_Clipboard::Item item;
    AM_Clipboard::Entry e;
    e.kind = AM_Clipboard::kPathEntry;
    e.formatKey = AM_View_DataGraph::kWavFileKey;
    e.value = AM_STD::utf8ToWide(path);
    item.addEntry(e);
    return item;
}
} // namespace

TEST(DataGraph, ConnectingChoosesTheGraphTypeAndRefusesAWrongSpectrum)
{
    TestLogCapture log;
    GraphRig rig;
    auto* g = rig.graph();
    EXPECT_EQ(g->getGraphType(), AM_View_DataGraph::kNoGraph);
    EXPECT_FALSE(g->connectParameterPort(AM_View_DataGraph::kPortSpectrum, rig.p("SpecBad")));
    // The refusal must be logged exactly once and must leave the graph without a type.
    EXPECT_EQ(log.countContaining("connectParameterPort " + std::string(g->getName()) +
                                  " Param 3 / SpecBad is wrong type"),
              1)
        << (log.lines().empty() ? "" : log.lines().back());
    EXPECT_EQ(g->getGraphType(), AM_View_DataGraph::kNoGraph);
    // The ports are connected one after another with none freed between, so each row also shows
    // that the latest connection decides the type.
    const struct
    {
        std::int32_t port;
        const char* parameter;
        std::int32_t type;
    } steps[] = {{AM_View_DataGraph::kPortSpectrum, "Spec", AM_View_DataGraph::kSpectrum},
                 {AM_View_DataGraph::kPortOscilloscope, "Scope", AM_View_DataGraph::kOscilloscope},
                 {AM_View_DataGraph::kPortValue, "Curves", AM_View_DataGraph::kGraphRecords}};
    for (const auto& s : steps)
    {
        EXPECT_TRUE(g->connectParameterPort(s.port, rig.p(s.parameter))) << s.parameter;
        EXPECT_EQ(g->getGraphType(), s.type) << s.parameter;
    }
    // The type stays until all four block ports are free.
    g->connectParameterPort(AM_View_DataGraph::kPortValue, nullptr);
    g->connectParameterPort(AM_View_DataGraph::kPortSpectrum, nullptr);
    // The value port that chose this type was freed first, yet the type stays because the
    // oscilloscope port is still connected.
    EXPECT_EQ(g->getGraphType(), AM_View_DataGraph::kGraphRecords);
    g->connectParameterPort(AM_View_DataGraph::kPortOscilloscope, nullptr);
    EXPECT_EQ(g->getGraphType(), AM_View_DataGraph::kNoGraph);
}

TEST(DataGraph, TheMenuOffersHoverEntriesOnlyOnLargeGraphs)
{
    GraphRig rig;
    // The rows at 799 and 800 pixels bracket the width from which the hover entries appear. The
    // third row shows that "fire" and "wind" depend on the oscilloscope connection and not on the
    // width.
    const struct
    {
        float width;
        bool scope;
        std::vector<std::string> texts;
    } cases[] = {
        {799, false, {"eco", "fast", "glow"}},
        {800, false, {"eco", "fast", "glow", "", "Hover Peaks", "Hover Closest"}},
        {799, true, {"eco", "fast", "glow", "fire", "wind"}},
    };
    for (const auto& c : cases)
    {
        auto* g = rig.graph({0, 0, c.width, 500});
        g->connectParameterPort(AM_View_DataGraph::kPortValue, rig.p("Curves"));
        if (c.scope) g->connectParameterPort(AM_View_DataGraph::kPortOscilloscope, rig.p("Scope"));
        EXPECT_EQ(g->contextMenuTexts(), c.texts) << c.width;
    }
}

TEST(DataGraph, TheTimerRedrawsEveryThirdTickWhileDoUpdateStands)
{
    GraphRig rig;
    // The mode is shared by all graphs and may have been left at another value by an earlier test.
    AM_View_DataGraph::setGraphMode(2);
    auto* g = rig.graph();
    g->connectParameterPort(AM_View_DataGraph::kPortOscilloscope, rig.p("Scope"));
    g->connectParameterPort(AM_View_DataGraph::kPortDoUpdate, rig.p("DoUpdate"));
    // The first ticks after connecting follow the burst; then only the countdown is left.
    for (int i = 0; i < 20; ++i)
        g->timerTick();
    // Counting differences makes the number of burst renders irrelevant. One render in three ticks
    // gives 30 / 3 = 10, whatever phase the countdown is in when the count starts.
    const std::int32_t before = g->renders();
    for (int i = 0; i < 30; ++i)
        g->timerTick();
    EXPECT_EQ(g->renders() - before, 10);
    // A change of DoUpdate brings a burst of renders back.
    rig.vi.set("GRAPH", "DoUpdate", 0.5f);
    // Read after the parameter changes, so a render made by the change itself would not count.
    // Three renders in three ticks prove the burst, as the countdown alone would give one.
    const std::int32_t atChange = g->renders();
    for (int i = 0; i < 3; ++i)
        g->timerTick();
    EXPECT_EQ(g->renders() - atChange, 3);
}

TEST(DataGraph, TheGraphModeDefinitionOutlivesAllButTheLastGraph)
{
    GraphRig rig;
    // Outside the tree, so that each goes alone.
    auto* one = new AM_View_DataGraph(&rig.vm, {0, 0, 100, 100});
    // A second graph must be alive when the first is deleted, or the shared definition would go
    // with the first.
    auto* two = new AM_View_DataGraph(&rig.vm, {0, 0, 100, 100});
    std::vector<const AM_PreferenceDefinition*> list;
    one->getPreferenceDefinitions(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0]->name, "Graph Mode");
    EXPECT_STREQ(list[0]->defaultValue, "glow");
    EXPECT_EQ(list[0]->optionCount, 3);
    delete one;
    // Compares the pointers before the next line reads through list[0]. If the definition had been
    // released with the first graph, the test stops here instead of reading freed memory.
    ASSERT_EQ(AM_View_DataGraph::currentGraphModeDefinition(), list[0]);
    EXPECT_STREQ(list[0]->section, "DataGraph") << "the definition another graph hands out is still valid";
    list.clear();
    two->getPreferenceDefinitions(list);
    EXPECT_EQ(list[0], AM_View_DataGraph::currentGraphModeDefinition());
    // The definition goes with the last living graph, so the null check below holds only while no
    // other graph exists. That is why this test adds none to the skin root.
    delete two;
    EXPECT_EQ(AM_View_DataGraph::currentGraphModeDefinition(), nullptr);
}

TEST(DataGraph, StoredModeNamesAreReadBackAndOthersIgnored)
{
    GraphRig rig;
    auto* g = rig.graph();
    // The order matters: "blaze" is unknown and must keep the 0 that "eco" set just before it.
    const struct
    {
        const char* stored;
        std::int32_t mode;
    } cases[] = {{"fire", 3}, {"eco", 0}, {"blaze", 0}, {"wind", 4}};
    for (const auto& c : cases)
    {
        rig.vm.setPreference("DataGraph", "Graph Mode", c.stored, 1, 1, false);
        g->preferencesChanged();
        EXPECT_EQ(AM_View_DataGraph::graphMode(), c.mode) << c.stored;
    }
    // The last case leaves the static mode at 4, which would otherwise carry over into later
    // tests.
    AM_View_DataGraph::setGraphMode(2);
}

TEST(DataGraph, TheWheelStepsWithinTheRange)
{
    GraphRig rig;
    auto* g = rig.graph();
    g->connectParameterPort(AM_View_DataGraph::kPortWheel, rig.p("Zoom"));
    // The range ends at 0 and 3: a step up from 3 stays at 3 and a step down from 0 stays at 0,
    // while steps from 1 reach 2 and 0.
    const struct
    {
        float start;
        std::int32_t direction;
        float sent;
    } cases[] = {{1, 1, 2}, {3, 1, 3}, {1, -1, 0}, {0, -1, 0}};
    for (const auto& c : cases)
    {
        // Sets the start value directly, so that a case does not depend on where the previous one
        // ended.
        rig.vi.view_setParameter(rig.vi.position("GRAPH", "Zoom"), &c.start);
        g->mouseWheel(0, c.direction, 0, {20, 20}, false);
        EXPECT_FLOAT_EQ(rig.vi.get("GRAPH", "Zoom"), c.sent) << c.start << " " << c.direction;
    }
}

TEST(DataGraph, SourcesGoToFreeScopePortsThenInRotation)
{
    GraphRig rig;
    auto* g = rig.graph();
    const char* sources[] = {"Src1", "Src2", "Src3", "Src4"};
    // The four source ports have consecutive numbers, so the index can be added to the first.
    for (std::int32_t i = 0; i < 4; ++i)
        g->connectParameterPort(AM_View_DataGraph::kPortScopeSource1 + i, rig.p(sources[i]));
    for (std::int32_t s = 1; s <= 4; ++s)
        g->assignSource(s);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(rig.vi.get("GRAPH", sources[i]), static_cast<float>(i + 1)) << "free port " << i;
    // All busy: 8, 9, 10, 11, then 8 again.
    for (std::int32_t s = 5; s <= 9; ++s)
        g->assignSource(s);
    // Sources 5, 6, 7 and 8 replace the four values in order, then 9 wraps round and overwrites
    // the 5 in the first port.
    const float expected[] = {9, 6, 7, 8};
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(rig.vi.get("GRAPH", sources[i]), expected[i]) << "busy port " << i;
    // The rotation stands at the second port after source 9, so "Src2" is where a wrongly accepted
    // -1 would land. It must still hold 6.
    g->assignSource(-1);
    EXPECT_FLOAT_EQ(rig.vi.get("GRAPH", "Src2"), 6);
}

TEST(DataGraph, PeakTextsAndTheFundamental)
{
    // The ratio is f / fp. 220 / 880 = 0.25 is written as the fraction 1/4.00, whereas 220 / 440 =
    // 0.5 is written as a decimal.
    const struct
    {
        float f, fp;
        const char* second;
    } cases[] = {{220, 880, "max @ 880.00Hz (x 1/4.00)"}, {220, 440, "max @ 440.00Hz (x 0.50)"}};
    for (const auto& c : cases)
    {
        // The levels are -6 dB at the point and 0 dB at the maximum, so the difference in the last
        // line is -6 - 0 = -6.0 dB.
        const auto lines = dataGraphPeakLines(c.f, -6.0f, c.fp, 0.0f);
        EXPECT_EQ(lines[1], c.second);
        EXPECT_EQ(lines[2], "-6.0dB");
        EXPECT_EQ(lines[3], "max @ 0.0dB (d -6.0dB )");
    }
    // 440 Hz is named A5 here, one octave number above the common A4.
    EXPECT_EQ(dataGraphPeakLines(440.0f, 0, 440.0f, 0)[0], "440.00 Hz (A5 0 Cents)");
    EXPECT_FLOAT_EQ(dataGraphFundamental({100, 200, 300, 450}), 100.0f);
    EXPECT_FLOAT_EQ(dataGraphFundamental({40, 80, 120}), 0.0f) << "below 50 Hz nothing scores";
    EXPECT_FLOAT_EQ(dataGraphFundamental({330, 500}), 0.0f);

    const std::vector<DataGraphPeakList> graphs{{"Left", {{100, -3}, {200, -6}, {300, -9}, {450, -12}}},
                                                {"Empty", {}}};
    // Each peak is written as its frequency over the fundamental, so 450 / 100 gives 4.5, followed
    // by its level. A graph without peaks gets no heading at all.
    EXPECT_EQ(dataGraphPeaksText(100.0f, graphs),
              "Spectral Peaks Fundamental 1.0 = 100Hz\nGraph Left (4 peaks)\n1,-3\n2,-6\n3,-9\n4.5,-12\n");
}

TEST(DataGraph, DroppedWavFilesReachSamplePathAndLongPathsAreRefused)
{
    TestLogCapture log;
    GraphRig rig;
    auto* g = rig.graph();
    AM_Clipboard::Items two;
    two.add(wavItem("/tmp/a.wav"));
    two.add(wavItem("/tmp/b.wav"));
    g->connectParameterPort(AM_View_DataGraph::kPortSamplePath, rig.vi.parameter("Sample", "SmpPath"));
    EXPECT_FALSE(g->dropFiles(two)) << "the rig has no preset library ready";
    // Sends the paths without going through dropFiles, which has just refused the same items. Both
    // are sent in order, so the parameter ends with the second, and the log shows that the first
    // was handled too.
    EXPECT_TRUE(g->sendWavPaths(two));
    EXPECT_EQ(rig.samplePath(), "/tmp/b.wav");
    EXPECT_EQ(log.countEqual("Drop: /tmp/a.wav"), 1);

    AM_Clipboard::Items longOne;
    // The path is 5 + 600 + 4 = 609 characters long. It must be refused as a whole, not cut short,
    // so the parameter keeps the earlier path.
    longOne.add(wavItem("/tmp/" + std::string(600, 'x') + ".wav"));
    EXPECT_FALSE(g->sendWavPaths(longOne));
    EXPECT_EQ(rig.samplePath(), "/tmp/b.wav");
    EXPECT_EQ(log.countContaining("too long for \"Sample Path\""), 1);

    AM_Clipboard::Items text;
    AM_Clipboard::Item t;
    // A plain string carries no path entry under the WAV key, so nothing in these items can be
    // sent.
    t.setString("hello", 1);
    text.add(std::move(t));
    EXPECT_FALSE(g->sendWavPaths(text));
    EXPECT_EQ(log.countEqual("No Wav files in clipboard..."), 1);

    AM_DragDrop::RoutedDrop drop;
    drop.session.items = two;
    g->dropOver(drop);
    EXPECT_EQ(drop.answer.text, "Load Sample");
    // The same drop object is used again, so the answer must be overwritten and not merely left as
    // it was.
    drop.session.items = text;
    g->dropOver(drop);
    EXPECT_EQ(drop.answer.text, "Not Allowed");
}

TEST(DataGraph, AClickNearAReferencePointDeletesIt)
{
    GraphRig rig;
    auto* g = rig.curvesGraph({0, 0, 400, 200});
    // One spectrum curve from 20 Hz to 20 kHz, its zero line in the middle.
    auto put = [&](std::size_t at, auto v) { rig.putCurves(at, v); };
    put(0, std::int32_t{1});
    put(4, std::int32_t{64});
    put(144, 0.5f);
    put(160, 0.01f);
    put(176, std::uint32_t{64});
    put(208, 20000.0f);
    put(212, 20.0f);
    put(352, std::int32_t{3});
    g->calculatePath();
    ASSERT_TRUE(g->paths().peaksMode());
    g->referencePoints[0] = {{1000.0f, 0.0f}, {5000.0f, 0.0f}};
    // The frequency axis is logarithmic: 1000 Hz lies at 400 * log(50) / log(1000), about 226.5
    // pixels from the left. Value 0 lies on the zero line, half of the 200 pixel height.
    const auto at = g->dataToScreen({1000.0f, 0.0f});
    EXPECT_NEAR(at.y, 100.0f, 1e-3f);
    // A click 6 pixels away still hits the point and one 7 pixels away misses it. The miss comes
    // first, and the loop restores the point before either click.
    const struct
    {
        float dx;
        bool deleted;
    } cases[] = {{7.0f, false}, {6.0f, true}};
    for (const auto& c : cases)
    {
        g->referencePoints[0][0] = {1000.0f, 0.0f};
        g->mouseDown({at.x + c.dx, at.y}, 0);
        // Deleting overwrites the point with {-1, -1} and leaves it in the list, so the second
        // point keeps its index until followCurves removes the marked one.
        EXPECT_EQ(g->referencePoints[0][0] == (AM_DataGraphPaths::Point{-1.0f, -1.0f}), c.deleted) << c.dx;
        EXPECT_EQ(g->referencePoints[0][1], (AM_DataGraphPaths::Point{5000.0f, 0.0f})) << c.dx;
    }
    // The timer drops deleted points and moves the others onto the curve: a flat curve of
    // value 0 lies 0.5 below the zero line, that is -50 in units of the scale.
    g->followCurves();
    ASSERT_EQ(g->referencePoints[0].size(), 1u);
    EXPECT_NEAR(g->referencePoints[0][0].y, -50.0f, 0.6f);
    // A curve that is no spectrum has no peaks mode: a click does nothing.
    put(352, std::int32_t{0});
    // The changed curve kind takes effect only once the paths are calculated again.
    g->calculatePath();
    g->referencePoints[0][0] = {1000.0f, 0.0f};
    EXPECT_FALSE(g->mouseDown({at.x, at.y}, 0));
    EXPECT_EQ(g->referencePoints[0][0], (AM_DataGraphPaths::Point{1000.0f, 0.0f}));
}

TEST(DataGraph, HoverFindsTheNearestPeakWithin100Pixels)
{
    GraphRig rig;
    AM_View_DataGraph::setGraphMode(2);
    auto* g = rig.curvesGraph({0, 0, 800, 500});
    // Values 0.2 with one peak of 1 at index 32 of 64 (plain curve, kind 1).
    auto put = [&](std::size_t at, auto v) { rig.putCurves(at, v); };
    put(0, std::int32_t{1});
    put(4, std::int32_t{64});
    put(144, 0.0f);
    put(160, 1.0f);
    put(352, std::int32_t{1});
    for (std::size_t k = 0; k < 64; ++k)
        put(384 + 4 * k, k == 32 ? 1.0f : 0.2f);
    g->calculatePath();
    const auto peak = g->paths().graphPath(0)[32];
    // The reach is below 100 pixels, with 100 itself outside. The miss follows the hit, so it also
    // shows that a failed search clears the stored info point.
    const struct
    {
        float dy;
        std::int32_t graph;
    } cases[] = {{99.0f, 0}, {100.0f, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(g->hoverSearch({peak.x, peak.y + c.dy}), c.graph) << c.dy;
        if (c.graph == 0)
        {
            EXPECT_EQ(g->getInfoPoint(), peak);
            // The text counts samples from one, so index 32 reads as 33.
            EXPECT_EQ(g->getInfoLines()[2], "Sample: 33");
        }
        else
        {
            EXPECT_EQ(g->getInfoPoint(), (AM_DataGraphPaths::Point{-1.0f, -1.0f}));
        }
    }
    // The pointer's moves reach the graph through the view manager once it has entered; the
    // search runs at the new position, not at the one it came from.
    rig.vm.handleMouseHover({peak.x + 5.0f, peak.y + 150.0f});
    rig.vm.handleMouseHover({peak.x + 5.0f, peak.y + 30.0f});
    // The pointer is now about 30 pixels from the peak, having come from 150 away. A search at the
    // old position would find nothing here, and after the next move it would still find the peak.
    EXPECT_EQ(g->getInfoPoint(), peak);
    rig.vm.handleMouseHover({peak.x + 5.0f, peak.y + 160.0f});
    EXPECT_EQ(g->getInfoPoint(), (AM_DataGraphPaths::Point{-1.0f, -1.0f}));
}

// "Copy Peaks" over a hovered curve writes that curve's peaks only, with the hovered point
// as the fundamental; with nothing hovered every curve's peaks go to the clipboard.
TEST(DataGraph, CopyPeaksTakesTheHoveredGraphAndItsPointAsTheFundamental)
{
    GraphRig rig;
    GraphClipboard clipboard;
    rig.vm.setClipboard(&clipboard);
    AM_View_DataGraph::setGraphMode(2);
    auto* g = rig.curvesGraph({0, 0, 800, 500});
    // Two spectra of 64 values: "Low" peaks at 10 and 40, "High" at 20 and 50.
    auto put = [&](std::size_t at, auto v) { rig.putCurves(at, v); };
    put(0, std::int32_t{2});
    put(4, std::int32_t{64});
    // The names lie 32 bytes apart in the block, and each must fit there with its terminating
    // zero.
    std::strcpy(reinterpret_cast<char*>(rig.curvesBlock().data()) + 16, "Low");
    std::strcpy(reinterpret_cast<char*>(rig.curvesBlock().data()) + 48, "High");
    for (std::size_t i = 0; i < 2; ++i)
    {
        put(144 + 4 * i, 0.5f);
        put(160 + 4 * i, 0.01f);
        put(352 + 4 * i, std::int32_t{3});
    }
    // The frequency limits are written once, upper before lower. The expected frequency further
    // down relies on them for the second curve.
    put(208, 20000.0f);
    put(212, 20.0f);
    for (std::size_t k = 0; k < 64; ++k)
    {
        // Between the peaks the curves fall below the bottom edge: each peak is an entry.
        put(384 + 4 * k, k == 10 || k == 40 ? 0.8f : -0.1f);
        // The second curve's values follow the 64 floats of the first, so they start at byte 384 +
        // 256 = 640.
        put(384 + 4 * (64 + k), k == 20 ? 0.6f : k == 50 ? 0.7f : -0.1f);
    }
    // The record's names are taken from the second reading on.
    g->calculatePath();
    g->calculatePath();
    ASSERT_TRUE(g->paths().peaksMode());
    // Copies afresh on each call, so the text reflects whatever is hovered at that moment.
    const auto copied = [&]
    {
        EXPECT_TRUE(g->copyPeaks());
        return clipboard.pasteText().value_or("");
    };
    const std::string all = copied();
    EXPECT_NE(all.find("Graph Low (2 peaks)\n"), std::string::npos) << all;
    EXPECT_NE(all.find("Graph High (2 peaks)\n"), std::string::npos) << all;

    const auto peak = g->paths().graphPath(1)[20];
    // This search is what makes the curve hovered for the next copy. The peak at index 20 is the
    // lower of the curve's two, so the result cannot come from picking the strongest.
    ASSERT_EQ(g->hoverSearch({peak.x, peak.y + 3.0f}), 1);
    const std::string hovered = copied();
    EXPECT_EQ(hovered.find("Graph Low"), std::string::npos) << hovered;
    // This heading is 21 characters long with its line break, the distance skipped below to reach
    // the first entry.
    const std::size_t lines = hovered.find("Graph High (2 peaks)\n");
    ASSERT_NE(lines, std::string::npos) << hovered;
    // The hovered peak is the first entry and the fundamental: its ratio is 1.
    EXPECT_EQ(hovered.compare(lines + 21, 2, "1,"), 0) << hovered;
    // Inverts the logarithmic axis from 20 Hz to 20 kHz, a factor of 1000 over 800 pixels. At x =
    // 400, for example, it gives 20 * sqrt(1000), about 632.5 Hz.
    const float f = 20.0f * std::pow(1000.0f, (peak.x - 0.0f) / 800.0f);
    const std::string head = hovered.substr(0, hovered.find('\n'));
    // std::stof stops at the unit behind the number. The tolerance is relative because the text
    // holds a rounded frequency.
    EXPECT_NEAR(std::stof(head.substr(head.find("= ") + 2)), f, f * 1e-4f) << head;
    // The clipboard is declared after the rig and so is destroyed first; the view manager must not
    // keep a pointer to it.
    rig.vm.setClipboard(nullptr);
}

TEST(DataGraph, DrawsTheOscilloscopeInItsValueColour)
{
    GraphRig rig;
    AM_View_DataGraph::setGraphMode(2);
    auto* g = rig.graph({10, 10, 100, 60});
    auto* back = new AM_Colour(&rig.vm, "GraphBack", 0x000000ffu);
    auto* value = new AM_Colour(&rig.vm, "GraphValue", 0x00ff00ffu);
    rig.vm.addColour(back);
    rig.vm.addColour(value);
    g->setColour(back, 0);
    g->setColour(value, 2);
    g->connectParameterPort(AM_View_DataGraph::kPortOscilloscope, rig.p("Scope"));
    // A flat line at byte 128: y = 60 - 128 * 60 / 255, about 29.9 below the top.
    rig.vi.blocks[rig.vi.position("GRAPH", "Scope")].assign(512, 128);
    // The block was filled after the port was connected, so the graph gets a tick before it is
    // drawn.
    g->timerTick();
    AM_Context context;
    // The graph ends at x = 110 and y = 70, which leaves a margin on every side to check for stray
    // drawing.
    context.resize(120, 80);
    context.clear();
    g->draw(context);
    // The graph starts at y = 10, so the line lies at about 39.9, on the border of row 40.
    const std::uint32_t line = context.getPixel(60, 40); // the line's edge is smoothed
    // Colours are given with alpha in the lowest byte, but pixels are read with alpha in the
    // highest: green is at bit 8 and red at bit 16. The bound is well below full green because
    // smoothing spreads the line over neighbouring rows.
    EXPECT_GT((line >> 8) & 0xffu, 0x40u) << std::hex << line;
    EXPECT_EQ((line >> 16) & 0xffu, 0u) << std::hex << line;
    EXPECT_EQ(context.getPixel(60, 20) & 0x00ffffffu, 0u) << "background";
    // The whole word is compared, alpha included, so even a transparent black left by clear can be
    // told from the opaque black background.
    EXPECT_EQ(context.getPixel(5, 5), 0u) << "nothing outside the bounds";
}
