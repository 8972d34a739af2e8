// The spline EQ view (axes, drags, the wheel's Q, double clicks, the global gain, values
// held off during a drag, one undo step per drag), the six-band EQ view (handle hits, the
// gain handle's limit, the copy buffer, the first drag step, the four layouts' goldens) and
// its band pictures, and the fixture skin of the EQ views and the wave editor.

#include "AM_View/Controls/eq/AM_SplineEQ_View.h"
#include "AM_View/Controls/curves/AM_SplineWaveEditor.h"
#include "AM_View/Controls/eq/AM_View_EQ6_View.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/SliderTestEngine.h"
#include "support/DrawingViewMan.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/ViewGraphics.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kEqAllLayers = 0xFFFFFFFFu;

struct EqRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    EqRig() { vm.clearSetup(); }
    template <class T>
    T* add(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kEqAllLayers);
    }
    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    }
    // The engine's value of the parameter, and a value the engine sends to the editor.
    float engine(const char* module, const char* name) { return vi.get(module, name); }
    void fromEngine(const char* module, const char* name, float v)
    {
        vi.set(module, name, v);
        vi.view_setParameter(vi.position(module, name), &v);
    }
    std::int32_t undoSteps() { return vm.getUndoHistory().stepCount(); }
};

void drawOnce(AM_ViewControl& control)
{
    AM_Context context;
    const AM_Rect& b = control.getBounds();
    context.resize(static_cast<std::int32_t>(b.x + b.width), static_cast<std::int32_t>(b.y + b.height));
    control.draw(context);
}

AM_Menu::Action* findAction(AM_Menu::Menu& menu, const std::string& text)
{
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()); a && a->getText() == text) return a;
    return nullptr;
}

// --- the spline EQ view ---------------------------------------------------------------------

// A spline EQ view at (10, 10), 221 × 117: its plot area is (18, 18, 205, 101), bound to
// every parameter of "SEQ".
struct SplineEqRig : EqRig
{
    AM_View_SplineEQ* eq = nullptr;
    SplineEqRig()
    {
        eq = add(new AM_View_SplineEQ(&vm, {10, 10, 221, 117}));
        const char* const groups[] = {"Freq", "Gain", "Q"};
        for (std::int32_t g = 0; g < 3; ++g)
            for (std::int32_t band = 0; band < 4; ++band)
            {
                const std::string name = groups[g] + std::to_string(band + 1);
                EXPECT_TRUE(eq->connectParameterPort(8 * g + band, vi.parameter("SEQ", name.c_str())));
            }
        EXPECT_TRUE(
            eq->connectParameterPort(AM_View_SplineEQ::kPortGlobalGain, vi.parameter("SEQ", "GlobGain")));
        drawOnce(*eq);
    }
    vec2 handle(std::int32_t band) const { return eq->handleCentres.at(static_cast<std::size_t>(band)); }
    void setPort(std::int32_t port, float v) { eq->setParameterValue(port, &v); }
};
} // namespace

TEST(SplineEQ, FlatBandsLieOnTheZeroLineAndThePitchAndEdgeConversionsHold)
{
    SplineEqRig rig;
    AM_View_SplineEQ& eq = *rig.eq;
    ASSERT_EQ(eq.bandCurves.size(), 4u);
    const float zero = eq.plot.height * 0.5f;
    for (const std::vector<vec2>& curve : eq.bandCurves)
    {
        ASSERT_GE(curve.size(), static_cast<std::size_t>(eq.plot.width));
        for (const vec2& p : curve)
            ASSERT_NEAR(p.y, zero, 1e-3f);
    }
    for (std::int32_t band = 0; band < 4; ++band)
        EXPECT_NEAR(rig.handle(band).y, eq.plot.y + zero, 1e-4f);
    EXPECT_STREQ(eq.getName(), ("EQ_Spline_View " + std::to_string(eq.getObjectId())).c_str());

    rig.setPort(0, 36.0f);
    EXPECT_NEAR(eq.bands[0].frequency, 440.0f, 0.5f) << "pitch 36 is A4";
    EXPECT_FLOAT_EQ(eq.bands[0].pitchValue, 36.0f);

    // Drags of band 2's handle: to each edge of the plot and beyond it. The axis runs
    // between 2 raised to the fast logarithms of 20 and 20000 Hz, both a little low.
    const struct
    {
        vec2 to;
        float frequency, gain;
    } drags[] = {{{18, 68.5f}, 19.87f, 0.0f},   {{0, 68.5f}, 19.87f, 0.0f},  {{223, 18}, 19866.3f, 12.0f},
                 {{400, -50}, 19866.3f, 12.0f}, {{120, 119}, -1.0f, -12.0f}, {{120, 300}, -1.0f, -12.0f}};
    for (const auto& d : drags)
    {
        drawOnce(eq);
        ASSERT_TRUE(eq.mouseDown(rig.handle(1), 0));
        eq.mouseDrag(d.to);
        eq.mouseUp(d.to);
        const SplineEqBand& band = eq.bands[1];
        if (d.frequency > 0)
        {
            EXPECT_NEAR(band.frequency, d.frequency, d.frequency * 1e-3f) << d.to.x;
        }
        EXPECT_NEAR(band.gain, d.gain, 1e-4f) << d.to.y;
        // The engine keeps two decimals.
        EXPECT_NEAR(rig.engine("SEQ", "Gain2"), d.gain, 0.01f);
        EXPECT_NEAR(rig.engine("SEQ", "Freq2"), band.pitchValue, 0.01f);
    }
}

TEST(SplineEQ, TheWheelOverAHandleStepsQPercentFromItsQAndStopsAtTheLimits)
{
    SplineEqRig rig;
    AM_View_SplineEQ& eq = *rig.eq;
    rig.setPort(AM_View_SplineEQ::kPortQ + 1, 50.0f);
    EXPECT_NEAR(eq.bands[1].q, 4.0f, 1e-4f);
    drawOnce(eq);
    const struct
    {
        std::int32_t step;
        float percent;
    } wheels[] = {{1, 51.0f}, {-3, 48.0f}, {-100, 0.0f}, {-1, 0.0f}, {250, 100.0f}, {1, 100.0f}};
    eq.mouseMoved(rig.handle(1), rig.handle(1));
    ASSERT_EQ(eq.hoveredBand, 1);
    for (const auto& w : wheels)
    {
        eq.mouseWheel(0, w.step, 0, rig.handle(1), false);
        EXPECT_NEAR(eq.bands[1].qPercent, w.percent, 1e-3f) << w.step;
        EXPECT_NEAR(rig.engine("SEQ", "Q2"), w.percent, 1e-3f);
    }
    EXPECT_NEAR(eq.bands[1].q, AM_View_SplineEQ::kMaxQ, 1e-4f);
    // Away from every handle the wheel changes nothing.
    eq.mouseMoved({20, 20}, {20, 20});
    eq.mouseWheel(0, -5, 0, {20, 20}, false);
    EXPECT_NEAR(eq.bands[1].qPercent, 100.0f, 1e-3f);
}

TEST(SplineEQ, ADoubleClickResetsEveryHandleUnderIt)
{
    SplineEqRig rig;
    AM_View_SplineEQ& eq = *rig.eq;
    for (std::int32_t band : {1, 2})
    {
        rig.setPort(AM_View_SplineEQ::kPortFreq + band, 40.0f);
        rig.setPort(AM_View_SplineEQ::kPortGain + band, 6.0f);
    }
    rig.setPort(AM_View_SplineEQ::kPortGain + 3, 6.0f);
    drawOnce(eq);
    ASSERT_NEAR(rig.handle(1).x, rig.handle(2).x, 1e-4f);
    eq.doubleClick(rig.handle(1), 0);
    EXPECT_EQ(eq.bands[1].gain, 0.0f);
    EXPECT_EQ(eq.bands[2].gain, 0.0f);
    EXPECT_EQ(eq.bands[3].gain, 6.0f) << "a handle elsewhere keeps its gain";
    EXPECT_EQ(rig.engine("SEQ", "Gain2"), 0.0f);
    EXPECT_EQ(rig.engine("SEQ", "Gain3"), 0.0f);
}

TEST(SplineEQ, GlobalGainOfPlus12LiftsTheZeroLineCurvesAndHandlesByHalfThePlot)
{
    SplineEqRig rig;
    AM_View_SplineEQ& eq = *rig.eq;
    rig.setPort(AM_View_SplineEQ::kPortGain + 1, 6.0f);
    drawOnce(eq);
    const std::vector<vec2> before = eq.handleCentres;
    rig.fromEngine("SEQ", "GlobGain", 12.0f);
    drawOnce(eq);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(before[i].y - eq.handleCentres[i].y, eq.plot.height * 0.5f, 1e-3f) << i;
    // The picture: the zero line now runs along the plot's top edge.
    AM_Context context;
    context.resize(240, 130);
    eq.setColour(rig.colour("Zero", 0xffffffffu), AM_View_SplineEQ::kColZeroLine);
    eq.draw(context);
    EXPECT_EQ(context.getPixel(120, 18) >> 24, 0xffu);
    EXPECT_EQ(context.getPixel(120, 68) >> 24, 0u) << "nothing left at mid-height";
}

TEST(SplineEQ, ADragHoldsOffEngineValuesAndReachesTheEngineAsOneUndoStep)
{
    SplineEqRig rig;
    AM_View_SplineEQ& eq = *rig.eq;
    const std::int32_t before = rig.undoSteps();
    // A press beside every handle starts nothing and records no step.
    EXPECT_FALSE(eq.mouseDown({200, 110}, 0));
    EXPECT_EQ(rig.undoSteps(), before);
    ASSERT_TRUE(eq.mouseDown(rig.handle(0), 0));
    eq.mouseDrag({60, 30});
    const float draggedGain = eq.bands[0].gain;
    const float draggedFrequency = eq.bands[0].frequency;
    rig.fromEngine("SEQ", "Gain1", -7.0f);
    rig.fromEngine("SEQ", "Freq1", 80.0f);
    EXPECT_EQ(eq.bands[0].gain, draggedGain);
    EXPECT_EQ(eq.bands[0].frequency, draggedFrequency);
    eq.mouseDrag({70, 40});
    eq.mouseUp({70, 40});
    EXPECT_EQ(rig.undoSteps(), before + 1);
    EXPECT_NEAR(rig.engine("SEQ", "Gain1"), eq.bands[0].gain, 0.01f);
    // After the drag, and while no handle is hovered, the engine's values apply again.
    rig.fromEngine("SEQ", "Gain1", -7.0f);
    EXPECT_EQ(eq.bands[0].gain, -7.0f);
}

TEST(SplineEQ, HoveringHoldsOffEngineValuesAndLabelsTheHandle)
{
    SplineEqRig rig;
    AM_View_SplineEQ& eq = *rig.eq;
    eq.mouseMoved(rig.handle(2), rig.handle(2));
    EXPECT_TRUE(eq.hovering);
    rig.fromEngine("SEQ", "Gain3", 9.0f);
    EXPECT_EQ(eq.bands[2].gain, 0.0f);
    eq.mouseExited(rig.handle(2), rig.handle(2));
    rig.fromEngine("SEQ", "Gain3", 9.0f);
    EXPECT_EQ(eq.bands[2].gain, 9.0f);
}

// --- the six-band EQ view's band pictures ----------------------------------------------------

namespace
{
using Curve = std::array<vec2, 101>;
Curve flatCurve()
{
    Curve c{};
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = {static_cast<float>(i), 0.0f};
    return c;
}
// The points the picture moved.
std::vector<std::int32_t> changed(const Curve& c)
{
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].y != 0.0f) out.push_back(static_cast<std::int32_t>(i));
    return out;
}
} // namespace

TEST(EQ6Shapes, BellsShelvesCutsAndPeaksChangeTheirRangesWithTheirWidths)
{
    using Shape = void (*)(vec2*, std::int32_t, float, float, float);
    const struct
    {
        const char* label;
        Shape shape;
        float position, amount, shape_;
        std::int32_t first, last; // the range of moved points, -1 for none
        std::int32_t full;        // a point that moves by the whole amount (or -48 - amount), -1 for none
    } cases[] = {
        // A bell at 0 has only its right half, 50 points wide at shape 0.
        {"bell at 0", &AM_EQ6Shapes::bell, 0, 10, 0, 0, 49, 0},
        {"bell at 50", &AM_EQ6Shapes::bell, 50, 10, 0, 0, 99, 50},
        // Higher shapes narrow the bell: half = 50 / 7 = 7 points.
        {"narrow bell", &AM_EQ6Shapes::bell, 50, 10, 100, 43, 56, 50},
        // The shelves' transition is 85 points wide at shape 0; below 0 it starts at point 0.
        {"low shelf from below 0", &AM_EQ6Shapes::lowShelf, 5, 10, 0, 0, 84, 0},
        {"low shelf", &AM_EQ6Shapes::lowShelf, 30, 10, 0, 0, 94, 0},
        {"high shelf from below 0", &AM_EQ6Shapes::highShelf, 95, 10, 0, 16, 100, 100},
        // Amount 0 leaves bells and shelves flat.
        {"flat bell", &AM_EQ6Shapes::bell, 50, 0, 0, -1, -1, -1},
        {"flat shelf", &AM_EQ6Shapes::lowShelf, 50, 0, 0, -1, -1, -1},
        // Cuts and peaks still move by 48 pixels at amount 0; their transitions are 30 points
        // wide on each side at shape 0.
        {"low cut", &AM_EQ6Shapes::lowCut, 50, 0, 0, 0, 79, 0},
        {"high cut", &AM_EQ6Shapes::highCut, 50, 0, 0, 21, 100, 100},
        {"peak", &AM_EQ6Shapes::peak, 50, 0, 0, 21, 79, 50},
    };
    for (const auto& c : cases)
    {
        Curve curve = flatCurve();
        c.shape(curve.data(), 101, c.position, c.amount, c.shape_);
        const std::vector<std::int32_t> moved = changed(curve);
        if (c.first < 0)
        {
            EXPECT_TRUE(moved.empty()) << c.label;
            continue;
        }
        ASSERT_FALSE(moved.empty()) << c.label;
        EXPECT_EQ(moved.front(), c.first) << c.label;
        EXPECT_EQ(moved.back(), c.last) << c.label;
        EXPECT_EQ(static_cast<std::int32_t>(moved.size()), c.last - c.first + 1) << c.label << ": a gap";
        const bool level = c.shape == &AM_EQ6Shapes::lowCut || c.shape == &AM_EQ6Shapes::highCut ||
                           c.shape == &AM_EQ6Shapes::peak;
        const float whole = level ? -(48.0f + c.amount) : -c.amount;
        EXPECT_NEAR(curve[static_cast<std::size_t>(c.full)].y, whole, 1e-3f) << c.label;
    }
}

TEST(EQ6Shapes, TheSineAndTheCutsMeetTheirEnds)
{
    for (float l : {-1.5707964f, -0.5f, 0.0f, 0.7f, 1.5707964f})
        EXPECT_NEAR(AM_EQ6Shapes::sine(l), std::sin(l), 5e-6f) << l;
    // The low cut's two cubics join at the resonance peak (6 pixels above the floor at
    // shape 0) and reach 0 at a2; the points beyond stay.
    Curve curve = flatCurve();
    AM_EQ6Shapes::lowCut(curve.data(), 101, 50, 0, 0);
    EXPECT_NEAR(curve[50].y, -42.0f, 1e-3f);
    // The rising cubic at t = 29/30: peak + (peak - low / 2) t^3 - (2 peak - low) t^2 - low / 2 t.
    const float t = 29.0f / 30.0f;
    EXPECT_NEAR(curve[79].y, -42.0f - 18.0f * t * t * t + 36.0f * t * t + 24.0f * t, 1e-3f);
    EXPECT_NEAR(curve[20].y, -48.0f, 1e-5f) << "the first cubic starts at the floor";
    EXPECT_NEAR(curve[21].y, -48.0f, 0.01f) << "and leaves it flat";
    EXPECT_EQ(curve[80].y, 0.0f);
    // The high cut is its mirror.
    Curve mirrored = flatCurve();
    AM_EQ6Shapes::highCut(mirrored.data(), 101, 50, 0, 0);
    for (std::size_t i = 0; i < 101; ++i)
        EXPECT_NEAR(mirrored[100 - i].y, curve[i].y, 1e-5f) << i;
}

// --- the six-band EQ view ---------------------------------------------------------------------

namespace
{
// The test engine's short name of the parameter for a port of the six-band view.
std::string parameterOf(std::int32_t port)
{
    static const char* const names[] = {"FreqLS", "FreqM1", "FreqM2", "FreqM3", "FreqM4", "FreqHS", "GainLS",
                                        "GainM1", "GainM2", "GainM3", "GainM4", "GainHS", "SQLow",  "QM1",
                                        "QM2",    "QM3",    "QM4",    "SQHigh", "OutGain"};
    if (port == AM_View_EQ6_View::kPortEQMode) return "EQMode";
    return port < 19 ? names[port] : std::string(names[port - 19]) + "M";
}

// A six-band view at (0, 0), 221 × 117 (middle line 58), bound to every value of "EQ6",
// with 10 × 10 band handles and an 8 × 6 gain handle.
struct SixBandRig : EqRig
{
    AM_View_EQ6_View* eq = nullptr;
    ViewGraphics::SolidGraphic* handle = nullptr;
    ViewGraphics::SolidGraphic* gainHandle = nullptr;
    explicit SixBandRig(bool connectAll = true)
    {
        eq = add(new AM_View_EQ6_View(&vm, {0, 0, 221, 117}));
        handle = new ViewGraphics::SolidGraphic(&vm, "Six Handle", 0xf0b040ffu);
        handle->setWidth(10);
        handle->setHeight(10);
        gainHandle = new ViewGraphics::SolidGraphic(&vm, "Six Gain", 0x4080ffffu);
        gainHandle->setWidth(8);
        gainHandle->setHeight(6);
        vm.addGraphic(handle);
        vm.addGraphic(gainHandle);
        for (std::int32_t i = 1; i <= 6; ++i)
            eq->setGraphic(handle, i);
        eq->setGraphic(gainHandle, AM_View_EQ6_View::kGraphicGainHandle);
        if (!connectAll) return;
        for (std::int32_t port = 0; port < AM_View_EQ6_View::kPortCount; ++port)
        {
            const std::string name = parameterOf(port);
            EXPECT_TRUE(eq->connectParameterPort(port, vi.parameter("EQ6", name.c_str()))) << name;
            const float v = vi.get("EQ6", name.c_str());
            eq->setParameterValue(port, &v);
        }
    }
    float sent(const char* name) { return vi.get("EQ6", name); }
};
} // namespace

TEST(EQ6View, AHandlesEdgeSelectsItAndTheLowerBandWinsAnOverlap)
{
    SixBandRig rig;
    AM_View_EQ6_View& eq = *rig.eq;
    for (std::int32_t band = 0; band < 6; ++band)
    {
        const float f = 10.0f + 16.0f * static_cast<float>(band);
        EXPECT_EQ(eq.values[static_cast<std::size_t>(band)], f);
    }
    // Band 1 (Mid1) at frequency 26: its handle spans x 57..67 and y 53..63 (mid 58).
    const struct
    {
        vec2 at;
        std::int32_t selected;
    } presses[] = {{{57, 53}, 1},     {{67, 63}, 1},  {{62, 58}, 1},  {{56.9f, 58}, -1},
                   {{62, 63.1f}, -1}, {{213, 55}, 6}, {{221, 61}, 6}, {{150, 20}, -1}};
    for (const auto& p : presses)
    {
        eq.playMouseDown(p.at, 0);
        EXPECT_EQ(eq.dragged, p.selected) << p.at.x << "," << p.at.y;
        eq.dragged = -1;
    }
    // Bands 2 and 3 on one spot: band 2 wins.
    const float f = 50.0f;
    eq.setParameterValue(2, &f);
    eq.setParameterValue(3, &f);
    eq.playMouseDown({110, 58}, 0);
    EXPECT_EQ(eq.dragged, 2);
}

TEST(EQ6View, TheGainHandleStopsAt28AndTheLimitsHoldOnTheSentValues)
{
    SixBandRig rig;
    AM_View_EQ6_View& eq = *rig.eq;
    // Above 24 the handle is drawn at 28: 56 pixels above the middle line; its six rows
    // start at 58 - 3 - 2g.
    for (const float gain : {30.0f, -30.0f, 10.0f})
    {
        eq.setParameterValue(AM_View_EQ6_View::kPortOutputGain, &gain);
        const float shown = gain > 24 ? 28.0f : gain < -24 ? -28.0f : gain;
        const auto top = static_cast<std::int32_t>(58.0f - 3.0f - 2.0f * shown);
        AM_Context context;
        context.resize(221, 117);
        eq.draw(context);
        EXPECT_EQ(context.getPixel(217, top - 1) >> 24, 0u) << gain;
        EXPECT_NE(context.getPixel(217, top + 1) >> 24, 0u) << gain;
        EXPECT_NE(context.getPixel(217, top + 5) >> 24, 0u) << gain;
        EXPECT_EQ(context.getPixel(217, top + 6) >> 24, 0u) << gain;
    }
    // A band dragged far left and above the area sends 0 and 24, never beyond.
    eq.playMouseDown({0 + 10 + 2 * 10.0f, 58}, 0);
    ASSERT_EQ(eq.dragged, 0);
    eq.playMouseDrag({-40, -40});
    EXPECT_EQ(rig.sent("FreqLS"), 0.0f);
    EXPECT_EQ(rig.sent("GainLS"), 24.0f);
    eq.playMouseUp({300, 300});
    EXPECT_EQ(rig.sent("FreqLS"), 100.0f);
    EXPECT_EQ(rig.sent("GainLS"), -24.0f);
    EXPECT_EQ(eq.dragged, -1);
}

TEST(EQ6View, TheFirstDragStepOfTheGainAndQMovesByThePointersOwnMovement)
{
    SixBandRig rig;
    AM_View_EQ6_View& eq = *rig.eq;
    // An old pointer height: a press outside every handle remembers it.
    eq.playMouseDown({150, 5}, 0);
    eq.playMouseUp({150, 5});
    // The gain handle at 0 spans y 55..61; a press there and a step of 4 pixels down.
    eq.playMouseDown({217, 58}, 0);
    ASSERT_EQ(eq.dragged, AM_View_EQ6_View::kGainHandle);
    eq.playMouseDrag({217, 62});
    EXPECT_EQ(rig.sent("OutGain"), -2.0f);
    eq.playMouseUp({217, 62});
    // The Q drag of band 4 (frequency 74: x 153..163) with the context button, 10 up.
    eq.playMouseDown({150, 5}, 0);
    eq.playMouseDown({158, 58}, AM_View_EQ6_View::kContextFlag);
    ASSERT_EQ(eq.dragged, 4);
    eq.playMouseDrag({158, 48});
    EXPECT_EQ(rig.sent("QM4"), 35.0f);
    eq.playMouseDrag({158, 48});
    EXPECT_EQ(rig.sent("QM4"), 35.0f) << "no movement, no step";
}

TEST(EQ6View, ThePasteBeforeACopySendsTheInitialBufferAndClearSendsTheDefaults)
{
    SixBandRig rig;
    AM_View_EQ6_View& eq = *rig.eq;
    AM_Menu::Menu menu(&rig.vm);
    eq.fillContextMenu(menu);
    ASSERT_NE(findAction(menu, "Copy"), nullptr);
    ASSERT_NE(findAction(menu, "Clear"), nullptr);
    ASSERT_NE(findAction(menu, "EQ"), nullptr) << "port 26 has a parameter";
    AM_Menu::Action* paste = findAction(menu, "Paste");
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->dispatch(paste->getId()));
    const float initial[] = {20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50, 0, 0, 0, 0, 0, 0, 0};
    for (std::int32_t p = 0; p < AM_View_EQ6_View::kValues; ++p)
        EXPECT_EQ(rig.sent(parameterOf(p).c_str()), initial[p]) << p;
    // A copy then takes the view's values, for every six-band view.
    const float gain = 5.0f;
    eq.setParameterValue(7, &gain);
    eq.copyValues();
    SixBandRig other(false);
    other.eq->pasteValues();
    EXPECT_EQ(other.eq->values[7], 5.0f);
    eq.clearValues();
    EXPECT_EQ(rig.sent("GainM1"), 0.0f);
    EXPECT_EQ(rig.sent("FreqM1"), 26.0f);
    // Without a parameter on port 26 the menu has no "EQ".
    AM_Menu::Menu bare(&rig.vm);
    other.eq->fillContextMenu(bare);
    EXPECT_EQ(findAction(bare, "EQ"), nullptr);
    // Restore the shared buffer for the other cases.
    AM_View_EQ6_View::copyBuffer() = {20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50, 0, 0, 0, 0, 0, 0, 0};
}

TEST(EQ6View, ModeZeroUntilTheModeArrivesTheTimerPollsAndAltTakesOverTheModulation)
{
    SixBandRig rig(false);
    AM_View_EQ6_View& eq = *rig.eq;
    EXPECT_EQ(eq.mode, 0);
    const float mode = 2.6f;
    eq.setParameterValue(AM_View_EQ6_View::kPortEQMode, &mode);
    EXPECT_EQ(eq.mode, 3);
    // Only connected modulated ports are polled.
    ASSERT_TRUE(eq.connectParameterPort(19 + 7, rig.vi.parameter("EQ6", "GainM1M")));
    rig.vi.set("EQ6", "GainM1M", 12.0f);
    rig.vi.set("EQ6", "GainM2M", 9.0f);
    eq.timerTick();
    EXPECT_EQ(eq.meters[7], 12.0f);
    EXPECT_EQ(eq.meters[8], 0.0f);
    SixBandRig connected;
    connected.vi.set("EQ6", "GainM1M", 12.0f);
    connected.eq->timerTick();
    connected.eq->playMouseDown({5, 5}, AM_View_EQ6_View::kAltFlag);
    EXPECT_EQ(connected.sent("GainM1"), 12.0f);
    EXPECT_EQ(connected.sent("FreqLS"), 10.0f) << "the engine's modulated frequency";
}

TEST(EQ6View, TheFourLayoutsDrawTheirGoldensAtScales1And2)
{
    for (std::int32_t mode : {0, 1, 2, 3})
    {
        SixBandRig rig(false);
        AM_View_EQ6_View& eq = *rig.eq;
        eq.setColour(rig.colour("Six Back", 0x141a22ffu), AM_View_EQ6_View::kColBackground);
        eq.setColour(rig.colour("Six Frame", 0x607080ffu), AM_View_EQ6_View::kColBorder);
        eq.setColour(rig.colour("Six Value", 0xf0b040ffu), AM_View_EQ6_View::kColValue);
        eq.setColour(rig.colour("Six Meter", 0x4080ffffu), AM_View_EQ6_View::kColMeter);
        const float values[] = {15, 30, 45, 60, 75, 90, 8, -6, 10, -4, 6, -8, 20, 40, 10, 60, 30, 50, 4};
        for (std::int32_t p = 0; p < AM_View_EQ6_View::kValues; ++p)
        {
            eq.setParameterValue(p, &values[p]);
            const float m = values[p] * (p < 6 ? 1.0f : 0.5f);
            eq.setParameterValue(p + AM_View_EQ6_View::kPortModulated, &m);
        }
        const auto v = static_cast<float>(mode);
        eq.setParameterValue(AM_View_EQ6_View::kPortEQMode, &v);
        GoldenPng::expectDrawnAtScales("eq6_mode" + std::to_string(mode), 221, 117, 2,
                                       [&](AM_Context& context, std::int32_t) { eq.draw(context); });
    }
}

// --- the fixture skin --------------------------------------------------------------------------

namespace
{
std::string eqFixtureText()
{
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/view/skins/EQFixtureSkin.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// The spline EQ at 0 dB (every curve on the zero line), the six-band view in its first
// layout and a new wave editor's four bumps.
TEST(EQFixtureSkin, TheEQViewsAndTheWaveEditorDrawTheirGoldensAtScales1And2)
{
    AM_View_Controls::provideControlClasses();
    AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    SliderTestInterface vi;
    vi.set("EQ6", "GainM1", 8.0f);
    vi.set("EQ6", "GainM1M", 4.0f);
    vi.set("EQ6", "OutGain", 6.0f);
    GoldenPng::expectAtScales(
        "eq_fixture", 2,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            AM_Context offscreen;
            DrawingViewMan vm(&vi, offscreen);
            const std::string skin = eqFixtureText();
            ASSERT_FALSE(skin.empty());
            vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
            vi.resendAllParameters();
            AM_ViewControl* root = vm.getRootControl();
            auto* spline = dynamic_cast<AM_View_SplineEQ*>(findGuiObjectByName(root, "EQ Spline"));
            auto* six = dynamic_cast<AM_View_EQ6_View*>(findGuiObjectByName(root, "EQ Six"));
            ASSERT_NE(spline, nullptr);
            ASSERT_NE(six, nullptr);
            ASSERT_NE(dynamic_cast<AM_SplineWaveEditor*>(findGuiObjectByName(root, "EQ Wave")), nullptr);
            six->timerTick();
            EXPECT_EQ(six->values[7], 8.0f);
            EXPECT_EQ(six->meters[7], 4.0f);

            offscreen.resize(480 * scale, 210 * scale);
            offscreen.setScale(static_cast<float>(scale), 480 * scale, 210 * scale);
            offscreen.clear();
            vm.drawAll();
            picture = GoldenPng::wholeOf(offscreen);
            for (const std::vector<vec2>& curve : spline->bandCurves)
                for (const vec2& p : curve)
                    ASSERT_NEAR(p.y, spline->plot.height * 0.5f, 1e-3f);
        });
}
