// The data graph's picture: the oscilloscope's "glow" trails, the spectrum with its scales,
// the six drawing styles of graph records and the hover bubble, each against a golden at GUI
// scale 1 and 2; the texts of the scales; modulation sources dropped on the graph.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/displays/AM_View_DataGraph.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/ViewGraphics.h"

namespace
{
constexpr std::uint32_t kPictureLayers = 0xFFFFFFFFu;

// A context that keeps the texts drawn into it.
class TextRecordingContext : public AM_Context
{
public:
    // Keeps the strings in drawing order and paints nothing, so a test can compare texts without
    // reading pixels.
    void drawText(const char* text, const AM_Rect&, std::int32_t, std::int32_t) override
    {
        texts.emplace_back(text);
    }
    // A fixed 6 pixels per character keeps any layout that depends on text width independent of
    // the installed fonts.
    float measureTextWidth(const std::string& text) override
    {
        return 6.0f * static_cast<float>(text.size());
    }
    std::vector<std::string> texts;
};

// Holds the test engine, the view manager and the helpers that put graphs on its skin. vi is
// declared before vm because vm is built with its address and must be destroyed first.
struct PictureRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    // The editor's GUI scale and the Graph Mode every graph of the rig reads.
    explicit PictureRig(float scale = 1.0f, const char* mode = "glow")
    {
        vm.clearSetup();
        vm.setGuiScale(scale);
        vm.setPreference("DataGraph", "Graph Mode", mode, 1, 1, true);
        // The graph mode is static, shared by all graphs in the process, so each rig starts from
        // the same mode, the one that "glow" stands for. The destructor sets it again, so a test
        // using "eco" or "fast" leaves nothing behind for the next one.
        AM_View_DataGraph::setGraphMode(2);
    }
    ~PictureRig() { AM_View_DataGraph::setGraphMode(2); }
    // Colours are given as RGBA with alpha in the lowest byte, while pixels read back from a
    // context have alpha on top: 0x40e0ffff here shows up as 0x40e0ff in the low 24 bits there.
    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    }
    AM_View_DataGraph* graph(const AM_Rect& bounds)
    {
        auto* g = new AM_View_DataGraph(&vm, bounds);
        vm.getSkinRoot()->addChildControl(g, kPictureLayers, false);
        g->setEditMode(false);
        g->setVisibleInLayers(true, kPictureLayers, false);
        g->setColour(colour("Graph Back", 0x101820ffu), AM_View_DataGraph::kColourBackground);
        g->setColour(colour("Graph Edge", 0x6080a0ffu), AM_View_DataGraph::kColourBorder);
        g->setColour(colour("Graph Value", 0x40e0ffffu), AM_View_DataGraph::kColourValue);
        g->setColour(colour("Graph Value2", 0xffa040ffu), AM_View_DataGraph::kColourValue2);
        g->setColour(colour("Graph Value3", 0xa0ff60ffu), AM_View_DataGraph::kColourValue3);
        // Comes after the rest of the setup, so the graph picks up the Graph Mode preference that
        // the rig's constructor stored.
        g->preferencesChanged();
        return g;
    }
    // Returns the engine's own bytes by reference: a test writes into them and the next render or
    // draw shows the change, with no new connection needed.
    std::vector<unsigned char>& block(const char* name) { return vi.blocks[vi.position("GRAPH", name)]; }
    const AM_ParamInfo* p(const char* name) { return vi.parameter("GRAPH", name); }
};

// The type of v decides how many bytes are written, hence the explicit std::int32_t and
// std::uint32_t at the calls. The offset is not checked against the block's size.
template <typename T>
void putField(std::vector<unsigned char>& block, std::size_t at, T v)
{
    std::memcpy(block.data() + at, &v, sizeof v);
}

// The graph drawn into a context of the editor's size at the scale.
GoldenPng::Image pictureOf(AM_View_DataGraph& g, std::int32_t pixelsPerUnit)
{
    const auto scale = static_cast<float>(pixelsPerUnit);
    const AM_Rect& b = g.getBounds();
    // The picture starts at the editor's origin, so the space left of and above the graph is
    // included: bounds {4, 4, 160, 100} at scale 2 give 328 by 208 pixels.
    const auto w = static_cast<std::int32_t>((b.x + b.width) * scale);
    const auto h = static_cast<std::int32_t>((b.y + b.height) * scale);
    AM_Context context;
    context.resize(w, h);
    context.setScale(scale, w, h);
    context.clear();
    g.draw(context);
    return GoldenPng::fromBuffer(context.getPixels(), w, h, context.getStride());
}

// A sine between 28 and 228 around the middle value 128. One cycle takes 2 * pi * 40, about 251
// samples, so the block shows roughly two, and at phase 0 the first crest is at sample 62.8.
void pictureScope(std::vector<unsigned char>& block, float phase)
{
    for (std::size_t k = 0; k < 512; ++k)
        block[k] =
            static_cast<unsigned char>(128.0f + 100.0f * std::sin(static_cast<float>(k) / 40.0f + phase));
}

void pictureSpectrum(std::vector<unsigned char>& b, float level)
{
    std::fill(b.begin(), b.end(), 0);
    putField(b, 0, std::int32_t{2048});
    putField(b, 4, 48000.0f);
    // Harmonics of about 440 Hz falling by 1/n, with a low floor.
    for (std::size_t k = 1; k < 1024; ++k)
    {
        // A bin is 48000 / 2048, about 23.4 Hz wide, so every 19th bin is a multiple of about 445
        // Hz. At level 1 bin 19 gets 1.0 and bin 38 gets 0.5. The floor does not depend on
        // `level`, so the bins between the harmonics stay put when the level falls.
        const bool harmonic = k % 19 == 0;
        const float v = harmonic ? level * 19.0f / static_cast<float>(k) : 0.08f;
        putField(b, 8 + 4 * k, v);
    }
}

// Graph records: graphs rows of 64 values, a sine with a zigzag (also read as (lower, upper)
// pairs by the band styles).
void pictureCurves(std::vector<unsigned char>& b, std::int32_t graphs)
{
    std::fill(b.begin(), b.end(), 0);
    putField(b, 0, graphs);
    putField(b, 4, std::int32_t{64});
    for (std::int32_t g = 0; g < graphs; ++g)
    {
        putField(b, 144 + 4 * static_cast<std::size_t>(g), 0.5f);
        putField(b, 160 + 4 * static_cast<std::size_t>(g), 0.3f);
        putField(b, 176 + 8 * static_cast<std::size_t>(g), std::uint32_t{64});
        putField(b, 352 + 4 * static_cast<std::size_t>(g), std::int32_t{1});
        // The sine changes by at most 0.05 from one value to the next and the zigzag adds 0.1
        // between an even and the following odd index. In every pair the lower value therefore
        // stays at least 0.05 below the upper one. All values lie between 0.15 and 0.85.
        for (std::size_t k = 0; k < 64; ++k)
        {
            const float v = 0.5f + 0.3f * std::sin(static_cast<float>(k) / 6.0f + static_cast<float>(g)) +
                            (k % 2 ? 0.05f : -0.05f);
            putField(b, 384 + 4 * (64 * static_cast<std::size_t>(g) + k), v);
        }
    }
}
} // namespace

TEST(DataGraphPicture, OscilloscopeLeavesGlowTrailsOverFiveRenders)
{
    GoldenPng::expectAtScales(
        "datagraph_scope_glow", 2,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            PictureRig rig(static_cast<float>(scale), "glow");
            auto* g = rig.graph({4, 4, 160, 100});
            ASSERT_TRUE(g->connectParameterPort(AM_View_DataGraph::kPortOscilloscope, rig.p("Scope")));
            // Each render fades what the previous ones left in the effects picture and adds the
            // curve at a new phase, so five renders leave four trails of different age behind the
            // newest curve.
            for (std::int32_t i = 0; i < 5; ++i)
            {
                pictureScope(rig.block("Scope"), 0.6f * static_cast<float>(i));
                g->renderOffscreen(false);
            }
            EXPECT_EQ(AM_View_DataGraph::graphMode(), 2);
            EXPECT_EQ(g->renders(), 5);
            ASSERT_NE(g->effectsPicture(), nullptr);
            // The effects picture is kept in device pixels, so its width grows with the GUI scale.
            EXPECT_EQ(g->effectsPicture()->getPixelWidth(), static_cast<std::int32_t>(160 * scale));
            picture = pictureOf(*g, scale);
        });
}

TEST(DataGraphPicture, EcoClearsThePictureBeforeEachRender)
{
    PictureRig rig(1.0f, "eco");
    auto* g = rig.graph({0, 0, 160, 100});
    g->connectParameterPort(AM_View_DataGraph::kPortOscilloscope, rig.p("Scope"));
    pictureScope(rig.block("Scope"), 0.0f);
    g->renderOffscreen(false);
    // The old curve's crest at x = 2 + 62.8 * 159 / 511 moves away with the next phase.
    const auto crest = [&]
    { return g->effectsPicture()->getPixel(21, static_cast<std::int32_t>(100 - 228 * 100 / 255.0f)); };
    const std::uint32_t before = crest();
    EXPECT_NE(before, 0u);
    // Half a cycle later the same sample is in a trough near the bottom, so anything still at the
    // old crest would be left over from the first render.
    pictureScope(rig.block("Scope"), 3.14f);
    g->renderOffscreen(false);
    EXPECT_EQ(crest(), 0u);
    // Without points nothing is rendered and the flag says so.
    AM_View_DataGraph* empty = rig.graph({0, 0, 50, 50});
    empty->renderOffscreen(false);
    EXPECT_EQ(empty->effectsPicture(), nullptr);
    EXPECT_TRUE(empty->paths().nothingDrawn());
}

TEST(DataGraphPicture, GlowWithoutAnOscilloscopeFadesAndSmoothsWithoutTintThenTheMaskApplies)
{
    PictureRig rig(1.0f, "glow");
    auto* g = rig.graph({0, 0, 100, 100});
    ASSERT_TRUE(g->connectParameterPort(AM_View_DataGraph::kPortPoints, rig.p("XY")));
    auto& b = rig.block("XY");
    // One point at the middle, drawn as a pixel of its own colour; the others lie outside.
    for (std::size_t at = 0; at < b.size(); at += 4)
        putField(b, at, 200.0f);
    putField(b, 0, 0.0f);
    putField(b, 4, 0.0f);
    g->renderOffscreen(false);
    AM_Context* picture = g->effectsPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getPixel(50, 50), 0xff64ff64u);
    // The point moves away: the old pixel fades to at most 75 % and spreads to its neighbours,
    // its red and blue kept equal (a tint would change them apart).
    putField(b, 0, -80.0f);
    g->renderOffscreen(false);
    const std::uint32_t old = picture->getPixel(50, 50), beside = picture->getPixel(51, 50);
    EXPECT_GT(old >> 24, 0u);
    // 191 is 75 % of 255, rounded down. Smoothing can take the old pixel lower still, so this is
    // an upper limit and not an exact value.
    EXPECT_LE(old >> 24, 191u);
    EXPECT_GT(beside >> 24, 0u) << "smoothed";
    EXPECT_EQ((old >> 16) & 0xffu, old & 0xffu) << std::hex << old;
    EXPECT_EQ(picture->getPixel(10, 50), 0xff64ff64u) << "the new place";

    // An alpha mask graphic of half opacity halves every render, made into its cache once.
    auto* mask = new ViewGraphics::SolidGraphic(&rig.vm, "Graph Mask", 0xffffff80u);
    rig.vm.addGraphic(mask);
    g->setGraphic(mask, 1);
    // The point is drawn again at full opacity before the mask halves it, so the second render
    // must give 128 again. A mask that worked on its own earlier result would give 64.
    for (std::int32_t i = 0; i < 2; ++i)
    {
        g->renderOffscreen(false);
        EXPECT_NEAR(static_cast<double>(picture->getPixel(10, 50) >> 24), 128.0, 2.0) << i;
    }
}

TEST(DataGraphPicture, SpectrumWithScales)
{
    GoldenPng::expectAtScales(
        "datagraph_spectrum", 2,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            PictureRig rig(static_cast<float>(scale), "glow");
            auto* g = rig.graph({2, 2, 240, 120});
            g->setColour(rig.colour("Graph Marks", 0xe0e0e0ffu), AM_View_DataGraph::kColourMarks);
            g->setColour(rig.colour("Graph Grid", 0x40506080u), AM_View_DataGraph::kColourGrid);
            ASSERT_TRUE(g->connectParameterPort(AM_View_DataGraph::kPortSpectrum, rig.p("Spec")));
            // Going from 1.0 to 0.25 lowers the harmonics by about 12 dB, well over the 6 dB asked
            // for below. The floor is the same in both blocks, so it is enough that some column
            // shows the gap.
            pictureSpectrum(rig.block("Spec"), 1.0f);
            g->renderOffscreen(false);
            // The level falls; the held peaks stay.
            pictureSpectrum(rig.block("Spec"), 0.25f);
            g->renderOffscreen(false);
            bool held = false;
            for (std::int32_t i = 0; i < 240; ++i)
                held = held || g->paths().columnPeak(i) > g->paths().columnLevel(i) + 6.0f;
            EXPECT_TRUE(held);
            picture = pictureOf(*g, scale);
        });
}

TEST(DataGraphPicture, SpectrumScaleTexts)
{
    PictureRig rig;
    auto* g = rig.graph({0, 0, 460, 120});
    g->setColour(rig.colour("Graph Marks", 0xe0e0e0ffu), AM_View_DataGraph::kColourMarks);
    g->connectParameterPort(AM_View_DataGraph::kPortSpectrum, rig.p("Spec"));
    pictureSpectrum(rig.block("Spec"), 1.0f);
    g->renderOffscreen(false);
    TextRecordingContext context;
    context.resize(460, 120);
    g->draw(context);
    // Level texts start with a sign or are exactly "0", while frequency texts start with a digit,
    // so the first character is enough to sort them.
    std::vector<std::string> levels, frequencies;
    for (const auto& t : context.texts)
        (t[0] == '+' || t[0] == '-' || t == "0" ? levels : frequencies).push_back(t);
    // Eight of the nine levels of 48 dB; the lowest has no line and no text.
    EXPECT_EQ(levels, (std::vector<std::string>{"+24", "+18", "+12", "+6", "0", "-6", "-12", "-18"}));
    // Labels of 20 kHz and more are left out; thousands print with their tenths.
    std::int32_t drawn = 0;
    for (std::int32_t j = 0; j < g->paths().labelCount(); ++j)
    {
        // The text is cut and not rounded: 1290 Hz becomes "1.2k", from 1290 / 1000 = 1 and 290 /
        // 100 = 2. Below 1000 the whole hertz are printed.
        const float f = g->paths().labelFrequency(j);
        const auto hz = static_cast<std::int32_t>(f);
        const std::string expected =
            f < 1000.0f ? std::to_string(hz)
                        : std::to_string(hz / 1000) + "." + std::to_string(hz % 1000 / 100) + "k";
        const bool shown = std::find(frequencies.begin(), frequencies.end(), expected) != frequencies.end();
        EXPECT_EQ(shown, f > 0.0f && f < 20000.0f) << f;
        drawn += shown ? 1 : 0;
    }
    EXPECT_GT(drawn, 5);
    // Equal counts rule out frequency texts that belong to no label, which the loop above would
    // not notice.
    EXPECT_EQ(static_cast<std::int32_t>(frequencies.size()), drawn);
}

// Each style has its own golden. Five are chosen through the PolygonLine property; "10" is no such
// setting but comes from the record itself, through the value 5 in its field at 352.
TEST(DataGraphPicture, TheSixDrawingStylesOfGraphRecords)
{
    const struct
    {
        const char* style;
        std::int32_t graphs;
        const char* golden;
    } styles[] = {{"0", 2, "datagraph_style0"}, {"1", 2, "datagraph_style1"}, {"2", 1, "datagraph_style2"},
                  {"3", 1, "datagraph_style3"}, {"4", 2, "datagraph_style4"}, {"10", 3, "datagraph_style10"}};
    for (const auto& s : styles)
        GoldenPng::expectAtScales(
            s.golden, 2,
            [&](std::int32_t scale, GoldenPng::Image& picture)
            {
                // "fast" draws graph records straight onto the editor.
                PictureRig rig(static_cast<float>(scale), "fast");
                auto* g = rig.graph({2, 2, 160, 80});
                ASSERT_TRUE(g->connectParameterPort(AM_View_DataGraph::kPortValue, rig.p("Curves")));
                auto& b = rig.block("Curves");
                pictureCurves(b, s.graphs);
                if (std::string(s.style) == "10")
                {
                    // Spectral lines: positions, amplitudes and decay lengths of 16 partials.
                    putField(b, 4, std::int32_t{16});
                    putField(b, 352, std::int32_t{5});
                    for (std::size_t k = 0; k < 16; ++k)
                    {
                        putField(b, 384 + 4 * k, static_cast<float>(k + 1));
                        putField(b, 384 + 4 * (16 + k), k % 5 == 4 ? 0.0f : 1.0f / static_cast<float>(k + 1));
                        putField(b, 384 + 4 * (32 + k), 0.3f - 0.015f * static_cast<float>(k));
                    }
                }
                else
                    g->setProperty("PolygonLine", 0, s.style);
                // No offscreen render happens in this test, so the paths exist once the graph has
                // been drawn. The check for nothingDrawn() has to follow it.
                picture = pictureOf(*g, scale);
                EXPECT_FALSE(g->paths().nothingDrawn()) << s.style;
            });
}

TEST(DataGraphPicture, ARegionDrawsItsCurveInValueAndTheRestInValue2)
{
    PictureRig rig(1.0f, "fast");
    // With a height of 81 the flat value 0.5 lies at 0.5 * 80 = 40 pixels down, on the row that is
    // read below.
    auto* g = rig.graph({0, 0, 160, 81});
    ASSERT_TRUE(g->connectParameterPort(AM_View_DataGraph::kPortValue, rig.p("Curves")));
    auto& b = rig.block("Curves");
    pictureCurves(b, 1);
    for (std::size_t k = 0; k < 64; ++k)
        putField(b, 384 + 4 * k, 0.5f);
    // The region ends halfway: the meter's value of its range.
    ASSERT_TRUE(g->connectParameterPort(AM_View_DataGraph::kPortMeterOn, rig.p("DoUpdate")));
    rig.vi.set("GRAPH", "DoUpdate", 0.5f);
    // The tick lets the graph take over the new meter value before it is drawn. Half of the 64
    // values puts the region's end at index 32, near x 80, so x 30 lies inside the region and x
    // 120 beyond it.
    g->timerTick();
    AM_Context context;
    context.resize(160, 81);
    context.clear();
    g->draw(context);
    EXPECT_EQ(g->paths().regionEndIndex(), 32);
    const auto colourAt = [&](std::int32_t x) { return context.getPixel(x, 40) & 0x00ffffffu; };
    EXPECT_EQ(colourAt(30), 0x40e0ffu) << std::hex << colourAt(30);
    EXPECT_EQ(colourAt(120), 0xffa040u) << std::hex << colourAt(120);
}

TEST(DataGraphPicture, TheHoverBubblePointsAtThePeak)
{
    GoldenPng::expectAtScales("datagraph_bubble", 2,
                              [&](std::int32_t scale, GoldenPng::Image& picture)
                              {
                                  PictureRig rig(static_cast<float>(scale), "fast");
                                  auto* g = rig.graph({0, 0, 300, 160});
                                  g->connectParameterPort(AM_View_DataGraph::kPortValue, rig.p("Curves"));
                                  g->setProperty("PolygonLine", 0, "4");
                                  auto& b = rig.block("Curves");
                                  pictureCurves(b, 1);
                                  // A single high value at index 20 of 64 puts the peak near x 95
                                  // and close to the top, left of and above the middle of a 300 by
                                  // 160 graph. The bubble must therefore sit to the right and
                                  // below.
                                  for (std::size_t k = 0; k < 64; ++k)
                                      putField(b, 384 + 4 * k, k == 20 ? 0.9f : 0.3f);
                                  // The peak's position is needed before anything has been drawn,
                                  // so the path is calculated by hand.
                                  g->calculatePath();
                                  const auto peak = g->paths().graphPath(0)[20];
                                  // The search comes before the box is asked for and the picture
                                  // drawn, as both depend on the point found under the mouse.
                                  ASSERT_EQ(g->hoverSearch({peak.x + 10.0f, peak.y + 30.0f}), 0);
                                  // The box's centre lies toward the middle of the graph from the peak.
                                  AM_Context measure;
                                  const AM_Rect box = g->infoBubbleBox(measure, g->getBounds());
                                  EXPECT_GT(box.x + box.width / 2.0f, peak.x);
                                  EXPECT_GT(box.y + box.height / 2.0f, peak.y);
                                  picture = pictureOf(*g, scale);
                              });
}

TEST(DataGraphPicture, ModulationSourcesGoToTheScopePorts)
{
    TestLogCapture log;
    PictureRig rig;
    auto* g = rig.graph({0, 0, 100, 100});
    const std::int32_t zoom = rig.vi.position("GRAPH", "Zoom"), blur = rig.vi.position("GRAPH", "DoUpdate");
    EXPECT_FALSE(g->getMappedValue(0, "LFO 2", nullptr)) << "no scope port";
    // The scope source's values name the sources; one of them is a parameter.
    rig.vi.valueTexts[rig.vi.position("GRAPH", "Src1")] = {"Off", "LFO 1", "LFO 2", "GRAPH:Zoom"};
    ASSERT_TRUE(g->connectParameterPort(AM_View_DataGraph::kPortScopeSource1, rig.p("Src1")));
    EXPECT_TRUE(g->getMappedValue(0, "LFO 2", nullptr));
    // Kind 0 identifies a source by its name, kind 4 by the position of a parameter. Zoom is
    // accepted because its "GRAPH:Zoom" is among the texts of the port's parameter.
    EXPECT_TRUE(g->getMappedValue(4, nullptr, &zoom));
    EXPECT_FALSE(g->getMappedValue(4, nullptr, &blur)) << "a parameter no source names";
    // `sent` is the value of Src1 after the drop, which is the index of the matching text: "LFO 2"
    // is 2 and "GRAPH:Zoom" is 3. A source without a match leaves the value of the row before, so
    // the rows depend on their order.
    const struct
    {
        std::int32_t kind;
        const char* name;
        const std::int32_t* index;
        float sent;
    } drops[] = {{0, "LFO 2", nullptr, 2.0f},
                 {0, "LFO 9", nullptr, 2.0f},
                 {4, nullptr, &zoom, 3.0f},
                 {4, nullptr, &blur, 3.0f},
                 {0, "whatever", nullptr, 3.0f}};
    for (const auto& d : drops)
    {
        // A busy port takes the next source in rotation: the only port again.
        g->setModulationSource(d.kind, d.name, d.index);
        EXPECT_FLOAT_EQ(rig.vi.get("GRAPH", "Src1"), d.sent) << d.kind << " " << (d.name ? d.name : "");
    }
    EXPECT_EQ(log.countContaining("AM_View_DataGraph figure out assigning LFO 2"), 1);
    EXPECT_EQ(log.countContaining("Entry 3 - GRAPH:Zoom"), 1);
}
