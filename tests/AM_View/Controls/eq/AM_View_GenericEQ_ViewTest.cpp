// The generic EQ view over the test interface's "EQ" module: its record and ports, the
// engine's description connecting them, meter polling and scaling; band curves from small
// SVG frames of our own (tests/data/view/generic_eq) and the fallback shapes, drawn to
// goldens at scales 1 and 2; dragging, double clicks with undo, and the context menu.

#include "AM_View/Controls/eq/AM_View_GenericEQ_View.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "tests/AM_View/MenuActions.h"

namespace
{
// All 32 bits set, passed as the layer argument both when the rig adds its view to the skin root
// and when it makes the view visible.
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
// Engine Filter Type values (the test module maps them to the family codes).
constexpr float kHighPassType = 0, kLowPassType = 1, kLowShelfType = 5, kHighShelfType = 6, kPeakType = 7,
                kOffType = 8;

// A view bound to module "EQ" through its description; the layout "LS-P-P-P-P-HS" (the
// mode's default) with a low shelf on band 1 and a high shelf on band 6.
struct GenericEqRig
{
    // The view manager takes the interface's address, so vi is declared before vm: members are
    // constructed in this order and destroyed in reverse, which keeps vi alive as long as vm.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_GenericEQ_View* eq = nullptr;

    // With describe false, port 52 stays unconnected and the per-band parameters with it. Tests
    // use this to see the layout come from the mode alone, and then connect the ports they need by
    // hand.
    explicit GenericEqRig(const AM_Rect& bounds = {0, 0, 221, 117}, bool describe = true)
    {
        vm.clearSetup();
        // The engine values are set before the view exists, so connecting the description has them
        // to deliver: a test then finds them in the view's arrays without calling setPort.
        vi.set("EQ", "FType1", kLowShelfType);
        vi.set("EQ", "FType6", kHighShelfType);
        for (int b = 1; b <= 6; ++b)
        {
            // Bands start 16 apart, at 10, 26, 42, 58, 74 and 90. Gains alternate, 6 for odd band
            // numbers and -4 for even ones, so a mix-up between neighbouring bands shows in both
            // values.
            vi.set("EQ", ("Freq" + std::to_string(b)).c_str(), 10.0f + 16.0f * static_cast<float>(b - 1));
            vi.set("EQ", ("Gain" + std::to_string(b)).c_str(), b % 2 ? 6.0f : -4.0f);
        }
        eq = new AM_View_GenericEQ_View(&vm, bounds);
        vm.getSkinRoot()->addChildControl(eq, kAllLayers, false);
        eq->setEditMode(false);
        eq->setVisibleInLayers(true, kAllLayers, false);
        if (describe)
        {
            EXPECT_TRUE(eq->connectParameterPort(52, vi.parameter("EQ", "Desc")));
        }
        // The output gain is connected on its own, so rigs built without a description have it
        // too.
        EXPECT_TRUE(eq->connectParameterPort(24, vi.parameter("EQ", "OutGain")));
    }
    void connect(std::int32_t port, const char* name)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on, with the
        // failure recorded and the port's parameter name in the message.
        ASSERT_TRUE(eq->connectParameterPort(port, vi.parameter("EQ", name))) << name;
    }
    // Hands the value to the view alone and leaves the engine as it was. Where both have to agree,
    // a test calls vi.set with the same value as well.
    void setPort(std::int32_t port, float v) { eq->setParameterValue(port, &v); }
    // The band index counts from 0 while the engine's parameter names count from 1, so
    // handleCentre(2) is the handle that drags Freq3 and Gain3.
    vec2 handleCentre(std::int32_t band) const
    {
        const GenericEQEditing::Box b = eq->handleBox(band);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // A press, one move to `to` and the release, as the editor delivers them.
    void drag(const vec2& from, const vec2& to, std::uint32_t modifiers)
    {
        // Modifiers are passed at the press only; the move and the release carry none, so the kind
        // of drag has to be settled by mouseDown.
        eq->mouseDown(from, modifiers);
        eq->mouseDrag(to);
        eq->mouseUp(to);
    }
    // Reads what arrived in the test interface, not what the view holds, so it shows whether an
    // edit was really sent.
    float engine(const std::string& name) { return vi.get("EQ", name.c_str()); }
};

// The packed value is red, green, blue, alpha from the highest byte down: 0x00ff00ff is opaque
// green. The same object is registered with the view manager and then given to the view's slot.
void setColour(GenericEqRig& rig, std::int32_t slot, std::uint32_t rgba)
{
    auto* c = new AM_Colour(&rig.vm, ("EQ colour " + std::to_string(slot)).c_str(), rgba);
    rig.vm.addColour(c);
    rig.eq->setColour(c, slot);
}

// The four frame families from the fixture SVGs, in graphic slots 1 .. 4.
void addFrames(GenericEqRig& rig)
{
    const std::string folder = std::string(SARVO_TEST_DATA) + "/view/generic_eq/";
    const struct
    {
        const char* family;
        std::int32_t frames;
    } families[] = {{"peaking", 5}, {"shelving", 3}, {"bandpass", 3}, {"highpass", 3}};
    // Graphic slots count from 1 and the table from 0, hence slot - 1: peaking goes to slot 1 and
    // highpass to slot 4.
    for (std::int32_t slot = 1; slot <= 4; ++slot)
    {
        const auto& f = families[slot - 1];
        auto* multi = new AM_MultiFrameGraphic(&rig.vm, rig.vm.nextObjectId());
        multi->setName((std::string("EQ ") + f.family).c_str());
        // Frames are added from the highest number down and each is named after its number: the
        // peaking family goes in as f04, f03, f02, f01, f00.
        for (std::int32_t j = f.frames - 1; j >= 0; --j)
        {
            const std::string path = folder + f.family + "_" + std::to_string(j) + ".svg";
            auto* svg = new AM_View_SVG(&rig.vm, rig.vm.nextObjectId(), path.c_str());
            // An unreadable SVG ends the helper here, before its family is registered or given to
            // the view. The calling test still continues, so this message is the first place to
            // look when a golden fails too.
            ASSERT_TRUE(svg->isFileRead()) << path;
            char name[16];
            std::snprintf(name, sizeof name, "f%02d", j);
            svg->setName(name);
            multi->add(svg);
        }
        rig.vm.addGraphic(multi);
        rig.eq->setGraphic(multi, slot);
    }
}

// Every colour the drawing uses: fills and outlines per band, handles, the sum and meter.
void paintAll(GenericEqRig& rig)
{
    setColour(rig, AM_View_GenericEQ_View::kColBackground, 0x141a22ffu);
    setColour(rig, AM_View_GenericEQ_View::kColBorder, 0x506070ffu);
    setColour(rig, AM_View_GenericEQ_View::kColValue, 0xf0f0f0ffu);
    setColour(rig, AM_View_GenericEQ_View::kColMeter, 0x40e080ffu);
    setColour(rig, AM_View_GenericEQ_View::kColHandleOutline, 0xffffffffu);
    setColour(rig, AM_View_GenericEQ_View::kColHandleText, 0x000000ffu);
    setColour(rig, AM_View_GenericEQ_View::kColNeutralLine, 0x808080ffu);
    setColour(rig, AM_View_GenericEQ_View::kColGainHandle, 0xffc040ffu);
    const std::uint32_t bands[6] = {0xe04040ffu, 0xe0a040ffu, 0xd0e040ffu,
                                    0x40e0a0ffu, 0x4080e0ffu, 0xa040e0ffu};
    for (std::int32_t b = 0; b < 6; ++b)
    {
        // Relies on the handle, fill and outline slots each being six consecutive numbers, one per
        // band.
        setColour(rig, AM_View_GenericEQ_View::kColHandle1 + b, bands[b]);
        // Keeps the band's red, green and blue and replaces its alpha: 0xe04040ff becomes
        // 0xe0404050, about 31 percent opaque, so overlapping fills stay visible through each
        // other in the goldens.
        setColour(rig, AM_View_GenericEQ_View::kColFill1 + b, (bands[b] & 0xffffff00u) | 0x50u);
        setColour(rig, AM_View_GenericEQ_View::kColOutline1 + b, bands[b]);
    }
}

// Draws the view straight into the caller's context, without the view manager, and returns a copy
// of the pixels row by row: pixel (x, y) is at index y * pw + x. The context stays usable
// afterwards, which the golden test needs for its buffer and stride.
std::vector<std::uint32_t> render(AM_View_GenericEQ_View& eq, std::int32_t w, std::int32_t h, float scale,
                                  AM_Context& context)
{
    // The size in pixels is cut to whole numbers after scaling: 221 by 117 at scale 2 gives 442 by
    // 234.
    const auto pw = static_cast<std::int32_t>(static_cast<float>(w) * scale),
               ph = static_cast<std::int32_t>(static_cast<float>(h) * scale);
    context.resize(pw, ph);
    context.setScale(scale, pw, ph);
    // Clearing first keeps an earlier picture in the same context from showing through; two tests
    // render twice into one context.
    context.clear();
    eq.draw(context);
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < ph; ++y)
        for (std::int32_t x = 0; x < pw; ++x)
            pixels.push_back(context.getPixel(x, y));
    return pixels;
}

// Flattens a menu to its labels, with "-" for a separator, so that order and grouping can be
// compared in a single expectation.
std::vector<std::string> texts(const AM_Menu::Menu& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.getItems())
        out.push_back(dynamic_cast<const AM_Menu::Separator*>(item.get()) ? "-" : item->getText());
    return out;
}
} // namespace

TEST(GenericEQView, RecordPortsAndTheDescriptionConnectEveryBand)
{
    const AM_ControlTypeEntry& record = AM_View_GenericEQ_View::typeRecord;
    EXPECT_STREQ(record.typeName, "GenericEQ_View");
    EXPECT_EQ(record.defaultWidth, 221.0f);
    EXPECT_EQ(record.defaultHeight, 117.0f);
    GenericEqRig rig;
    AM_View_GenericEQ_View& eq = *rig.eq;
    EXPECT_EQ(std::string(eq.getName()), "EQ_Generic_View " + std::to_string(eq.getObjectId()));
    // 79 ports, numbered 0 to 78; the last one is the end of the eight-wide block that starts at
    // 71.
    ASSERT_EQ(eq.getNumPorts(), 79);
    EXPECT_STREQ(eq.getPort(25)->definition->name, "Freq band1 M");
    EXPECT_EQ(eq.getPort(52)->definition->types[0], 0xC04);
    // The description's lists, the selected band, the mode and its change counter.
    for (std::int32_t b = 0; b < 6; ++b)
    {
        // Each per-band kind of parameter has a block of eight ports: frequency from 0, gain from
        // 8, Q from 16, filter type from 54, pan from 63 and shift from 71. For b = 2 this
        // compares port 18 with Q3 and port 56 with FType3.
        const std::string n = std::to_string(b + 1);
        EXPECT_EQ(eq.getParamInfo(b), rig.vi.parameter("EQ", ("Freq" + n).c_str()));
        EXPECT_EQ(eq.getParamInfo(8 + b), rig.vi.parameter("EQ", ("Gain" + n).c_str()));
        EXPECT_EQ(eq.getParamInfo(16 + b), rig.vi.parameter("EQ", ("Q" + n).c_str()));
        EXPECT_EQ(eq.getParamInfo(54 + b), rig.vi.parameter("EQ", ("FType" + n).c_str()));
        EXPECT_EQ(eq.getParamInfo(63 + b), rig.vi.parameter("EQ", ("Pan" + n).c_str()));
        EXPECT_EQ(eq.getParamInfo(71 + b), rig.vi.parameter("EQ", ("Shift" + n).c_str()));
    }
    // Port 6 belongs to the frequency block, but six bands fill only ports 0 to 5, so it has no
    // parameter.
    EXPECT_EQ(eq.getParamInfo(6), nullptr);
    EXPECT_EQ(eq.getParamInfo(62), rig.vi.parameter("EQ", "SelBand"));
    EXPECT_EQ(eq.getParamInfo(50), rig.vi.parameter("EQ", "Mode"));
    EXPECT_EQ(eq.getParamInfo(53), rig.vi.parameter("EQ", "DescChg"));
    // The layout is already settled here without any draw, because the description was enough to
    // build it.
    EXPECT_EQ(eq.layout.layoutState, 2);
    EXPECT_EQ(eq.layout.currentMode, 2);
    // Band 3 starts at 10 + 16 * 2 = 42; the value came through the connection, as no test code
    // has set the port.
    EXPECT_EQ(eq.frequency[2], 42.0f);
    EXPECT_EQ(eq.gain[1], -4.0f);
    EXPECT_EQ(std::vector<std::int32_t>(eq.layout.filterKinds.begin(), eq.layout.filterKinds.begin() + 6),
              (std::vector<std::int32_t>{LowShelf, Peak, Peak, Peak, Peak, HighShelf}));
    // Ports 0 .. 24 show their floats, the others none.
    EXPECT_EQ(eq.getPortValuePointer(24), &eq.outputGain);
    // Port 17 is the second of the Q block that starts at 16, hence index 1.
    EXPECT_EQ(eq.getPortValuePointer(17), &eq.Q[1]);
    for (std::int32_t port : {25, 49, 52, 62, 78})
        EXPECT_EQ(eq.getPortValuePointer(port), nullptr) << port;
}

TEST(GenericEQView, ADescribedEngineKeepsItsBandsWhenItsModeArrives)
{
    // Five bands described: the mode's value names no layout of a list the view never
    // builds, so it must not put the six-band fallback in their place.
    GenericEqRig rig({0, 0, 221, 117}, false);
    // The band count has to be changed before port 52 is connected, because connecting is what
    // makes the view take over the description.
    rig.vi.eqDescription.bandCount = 5;
    rig.vi.set("EQ", "FType3", kHighPassType);
    ASSERT_TRUE(rig.eq->connectParameterPort(52, rig.vi.parameter("EQ", "Desc")));
    EXPECT_EQ(rig.eq->layout.bandCount, 5);
    EXPECT_EQ(rig.eq->layout.filterKinds[2], HighPass);
    EXPECT_EQ(rig.eq->getParamInfo(5), nullptr) << "band 6 lies beyond the description";
    // Mode 4 is the four-band "4 Bandpasses" in the view's menu. Only currentMode may follow it; a
    // bandCount of 4 or 6 would mean that the described five bands were replaced.
    rig.vi.set("EQ", "Mode", 4);
    rig.setPort(50, 4);
    EXPECT_EQ(rig.eq->layout.currentMode, 4);
    EXPECT_EQ(rig.eq->layout.bandCount, 5);
}

TEST(GenericEQView, MeterValuesAreClampedPolledAndTheCounterReappliesTheDescription)
{
    GenericEqRig rig;
    AM_View_GenericEQ_View& eq = *rig.eq;
    // A kind-3 parameter of 0 .. 1 on the first meter port.
    ASSERT_TRUE(eq.connectParameterPort(25, rig.vi.parameter("METER", "outVU")));
    rig.setPort(25, 1.5f);
    // The parameter ends at 1, so the 1.5 sent through the port is held at 1. Port 25 starts the
    // block of frequency meters, hence index 0.
    EXPECT_EQ(eq.meterFrequency[0], 1.0f);
    // The timer reads the engine's meter values; port 49 is only stored.
    rig.connect(34, "GainM2");
    // These two calls change only the engine. The view still holds its old meter values until
    // timerTick fetches them, and no setPort is involved.
    rig.vi.set("METER", "outVU", 0.25f);
    rig.vi.set("EQ", "GainM2", -7.0f);
    eq.timerTick();
    EXPECT_EQ(eq.meterFrequency[0], 0.25f);
    EXPECT_EQ(eq.meterGain[1], -7.0f);

    TestLogCapture log;
    // Connecting delivered 0 after the initial -1: stored only. Then 0 -> 1 reapplies.
    EXPECT_EQ(eq.descriptionCounter.value(), 0);
    // Forced back to the unsettled state by hand, so that finding 2 again below proves the
    // description was applied anew and not merely logged.
    eq.layout.layoutState = 1;
    rig.vi.set("EQ", "DescChg", 1);
    rig.setPort(53, 1.0f);
    EXPECT_EQ(log.countEqual("EqDescription changed, reinitializing!"), 1);
    EXPECT_EQ(eq.layout.layoutState, 2);
    // The same counter value a second time has to be ignored: the count of log messages stays at
    // 1.
    rig.setPort(53, 1.0f);
    EXPECT_EQ(log.countEqual("EqDescription changed, reinitializing!"), 1);
    // A value for port 51 is not handled by setParameterValue and ends in the log, with the port
    // number in the message.
    rig.setPort(51, 1.0f);
    EXPECT_EQ(log.countEqual("AM_View_GenericEQ_View::setParameterValue(): Unhandled inNumPort 51"), 1);
}

TEST(GenericEQView, TheLayoutWaitsForAModeConnectedLater)
{
    GenericEqRig rig({0, 0, 221, 117}, false);
    AM_Context context;
    // Drawing without a known mode must not settle the layout; the state stays at 1 and a later
    // draw tries again.
    render(*rig.eq, 221, 117, 1, context);
    EXPECT_EQ(rig.eq->layout.layoutState, 1) << "no mode yet";
    rig.connect(50, "Mode");
    // The mode is set in the engine and in the view alike, so both agree whichever of them the
    // next draw goes by.
    rig.vi.set("EQ", "Mode", 3);
    rig.setPort(50, 3);
    render(*rig.eq, 221, 117, 1, context);
    EXPECT_EQ(rig.eq->layout.layoutState, 2);
    EXPECT_EQ(rig.eq->layout.currentMode, 3);
    // Mode 3 is "LP-BP-BP-HP", whose bands have no gain and whose first band is therefore a
    // LowPass.
    EXPECT_TRUE(rig.eq->layout.gainless);
    EXPECT_EQ(rig.eq->layout.filterKinds[0], LowPass);
}

TEST(GenericEQView, ScalesFollowTheBoundsAndTheSumHasAPointPerHalfPixel)
{
    GenericEqRig rig;
    setColour(rig, AM_View_GenericEQ_View::kColValue, 0xffffffffu);
    AM_Context context;
    render(*rig.eq, 221, 117, 1, context);
    EXPECT_EQ(rig.eq->summedCount(), 301);
    // The last two lengths are added to the present size, not a new size: 221 + 221 = 442 wide and
    // 117 + 117 = 234 high, which doubles both scales.
    rig.eq->resizeBy(0, 0, 221, 117, false);
    EXPECT_FLOAT_EQ(rig.eq->xScale, 2.0f);
    EXPECT_FLOAT_EQ(rig.eq->yScale, 2.0f);
    render(*rig.eq, 442, 234, 1, context);
    // Twice the width gives twice the points, 2 * 301 = 602, so the spacing in pixels stays the
    // same when the view grows.
    EXPECT_EQ(rig.eq->summedCount(), 602);
    ASSERT_EQ(rig.eq->summedPoints().size(), 602u);
    // The curve starts 10 units in from the left edge, which is 20 pixels at an x scale of 2.
    EXPECT_FLOAT_EQ(rig.eq->summedPoints()[0].x, 20.0f);
}

TEST(GenericEQView, BandCurvesFromFramesGainKindsAndSwitchedOffBands)
{
    // Only band 1 is painted. Described, its kind follows its Filter Type in the layout
    // "LS-P-P-P-P-HS"; without a description "LP-BP-BP-HP" (mode 3) makes it a gainless
    // LowPass.
    const auto pictureOf = [](float mode, float gainValue, float type)
    {
        // The mode also picks the way the rig is built: 3 means no description, other values mean
        // a described engine.
        const bool described = mode != 3;
        GenericEqRig rig({0, 0, 221, 117}, described);
        addFrames(rig);
        // The value colour is black, so whatever is drawn with it cannot be counted as the green
        // of band 1's fill.
        setColour(rig, AM_View_GenericEQ_View::kColValue, 0x000000ffu);
        setColour(rig, AM_View_GenericEQ_View::kColFill1, 0x00ff00ffu);
        if (!described) rig.connect(50, "Mode");
        rig.vi.set("EQ", "Mode", mode);
        rig.setPort(50, mode);
        // Port 54 is band 1's filter type. Without a description the kind comes from the mode's
        // layout, so the type argument has no effect on the gainless picture.
        if (described) rig.setPort(54, type);
        rig.setPort(0, 30);
        rig.setPort(8, gainValue);
        rig.setPort(16, 40);
        rig.eq->layout.layoutState = 1; // no handles
        AM_Context context;
        return render(*rig.eq, 221, 117, 1, context);
    };
    // Matches fully opaque pure green only, so a blended pixel on the edge of a fill does not
    // count. The index assumes scale 1, where a row is 221 pixels long.
    const auto green = [](const std::vector<std::uint32_t>& p, int x, int y)
    { return p[static_cast<std::size_t>(y * 221 + x)] == 0xff00ff00u; };
    // With gains the LowPass ignores its gain, and fills between its curve and the zero line.
    const auto lowPass = pictureOf(2, 0, kLowPassType);
    // Compares the two pictures pixel by pixel: gains of 0 and 18 must give the same drawing.
    EXPECT_EQ(lowPass, pictureOf(2, 18, kLowPassType));
    EXPECT_TRUE(green(lowPass, 200, 70)) << "the stop band, below the zero line";
    EXPECT_FALSE(green(lowPass, 15, 115));
    // Gainless, its fill closes far below the view: under the pass band down to the bottom.
    const auto gainless = pictureOf(3, 0, kLowPassType);
    EXPECT_TRUE(green(gainless, 15, 115)) << "below the pass band, at the bottom";
    EXPECT_FALSE(green(gainless, 200, 115)) << "the stop band lies below the view";
    // A switched-off band draws nothing; a peak of 0 dB lies flat on the zero line.
    for (const auto& picture : {pictureOf(2, 12, kOffType), pictureOf(2, 0, kPeakType)})
        EXPECT_EQ(std::count(picture.begin(), picture.end(), 0xff00ff00u), 0);
    // A 12 dB peak fills above the zero line at its frequency.
    EXPECT_TRUE(green(pictureOf(2, 12, kPeakType), 70, 50));
}

TEST(GenericEQView, SixBandsDrawTheirGoldensFromFramesAndFromFallbackShapes)
{
    for (bool frames : {true, false})
        GoldenPng::expectAtScales(
            frames ? "generic_eq_frames" : "generic_eq_fallback", 2,
            [&](std::int32_t pixelsPerUnit, GoldenPng::Image& picture)
            {
                const auto scale = static_cast<float>(pixelsPerUnit);
                // Here the view itself is made larger and the context stays at scale 1, so the
                // goldens at scale 2 cover the view's own scaling from its bounds, not the
                // context's.
                GenericEqRig rig({0, 0, 221 * scale, 117 * scale});
                if (frames) addFrames(rig);
                paintAll(rig);
                rig.eq->bandDrawStereo = true;
                for (std::int32_t b = 0; b < 6; ++b)
                {
                    // Q rises by 12 per band from 20 to 80, so no two bands get the same value.
                    rig.setPort(16 + b, 20.0f + 12.0f * static_cast<float>(b));
                    // The meter values are kept off the set values, 3 above the frequency and half
                    // the gain: band 1, set to 10 and 6, gets meters at 13 and 3. Drawn on the
                    // same spot, the two could not be told apart.
                    rig.setPort(25 + b, rig.eq->frequency[static_cast<std::size_t>(b)] + 3.0f);
                    rig.setPort(33 + b, rig.eq->gain[static_cast<std::size_t>(b)] * 0.5f);
                    rig.setPort(41 + b, 40.0f);
                }
                rig.setPort(71 + 2, 8.0f);  // a stereo shift on band 3
                rig.setPort(63 + 3, 30.0f); // a pan on band 4
                // Selected band 3 and active band 4 are both counted from 0, so the fourth and the
                // fifth band are marked and each state shows on a handle of its own.
                rig.setPort(62, 3.0f);
                rig.setPort(24, 6.0f);
                rig.eq->activeBand = 4;
                AM_Context context;
                const auto w = static_cast<std::int32_t>(221 * scale),
                           h = static_cast<std::int32_t>(117 * scale);
                render(*rig.eq, w, h, 1, context);
                picture = GoldenPng::fromBuffer(context.getPixels(), w, h, context.getStride());
            });
}

TEST(GenericEQView, DragsMoveFrequencyGainAndQAsOneUndoStep)
{
    // The move is 20 pixels right and 10 up. Without a modifier half a unit is added per pixel, 10
    // and 5; with Shift a hundredth, 0.2 and 0.1.
    const struct
    {
        std::uint32_t modifiers;
        float df, dg;
    } cases[] = {{0, 10, 5}, {AM_Modifier::Shift, 0.2f, 0.1f}};
    for (const auto& c : cases)
    {
        GenericEqRig rig;
        const vec2 at = rig.handleCentre(2);
        rig.drag(at, {at.x + 20, at.y - 10}, c.modifiers);
        EXPECT_NEAR(rig.engine("Freq3"), 42 + c.df, 1e-3f) << c.modifiers;
        EXPECT_NEAR(rig.engine("Gain3"), 6 + c.dg, 1e-3f) << c.modifiers;
        // SelBand counts from 0, so 2 stands for the third band, which the info line calls "Band
        // 3".
        EXPECT_EQ(rig.engine("SelBand"), 2.0f);
        EXPECT_EQ(rig.engine("Freq2"), 26.0f) << "one band only";
        AM_InfoLine* line = rig.vm.getInfoLine(0);
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line->nameText, "Band 3");
        // A single undo must bring back frequency and gain together.
        rig.vm.undo();
        EXPECT_EQ(rig.engine("Freq3"), 42.0f);
        EXPECT_EQ(rig.engine("Gain3"), 6.0f);
    }
    {
        // Ctrl: every band by the same offsets, each limited on its own.
        GenericEqRig rig;
        const vec2 at = rig.handleCentre(0);
        // 40 pixels up add 20 to each gain. Odd bands would reach 6 + 20 = 26 and stop at the
        // limit of 24, while even bands get the full step, -4 + 20 = 16. The highest frequency,
        // 90, just reaches 100.
        rig.drag(at, {at.x + 20, at.y - 40}, AM_Modifier::Control);
        for (int b = 1; b <= 6; ++b)
        {
            const float startGain = b % 2 ? 6.0f : -4.0f;
            EXPECT_NEAR(rig.engine("Freq" + std::to_string(b)),
                        10.0f + 16.0f * static_cast<float>(b - 1) + 10, 1e-3f);
            EXPECT_NEAR(rig.engine("Gain" + std::to_string(b)), std::min(startGain + 20, 24.0f), 1e-3f);
        }
    }
    {
        // The right button drags Q; the output-gain triangle drags the output gain.
        GenericEqRig rig;
        const vec2 at = rig.handleCentre(1);
        // Q moves one unit per pixel here: 15 pixels up from the default of 50 give 65.
        rig.drag(at, {at.x, at.y - 15}, AM_Modifier::Secondary);
        EXPECT_NEAR(rig.engine("Q2"), 65.0f, 1e-3f);
        const GenericEQEditing::Box box = rig.eq->outputGainBox();
        const vec2 gainAt{box.x + 10, box.y + 10};
        // The output gain follows at half a unit per pixel: 8 pixels up from 0 give 4.
        rig.drag(gainAt, {gainAt.x, gainAt.y - 8}, 0);
        EXPECT_NEAR(rig.engine("OutGain"), 4.0f, 1e-3f);
        // Alt sends what the view shows, and starts no drag.
        rig.eq->frequency[3] = 77.0f;
        // The view's fourth frequency was changed without the engine knowing, so 77 can only
        // arrive there if Alt sends the shown values. The move of 30 pixels must leave Freq1 at
        // 10.
        rig.drag({100, 5}, {130, 5}, AM_Modifier::Alt);
        EXPECT_EQ(rig.engine("Freq4"), 77.0f);
        EXPECT_EQ(rig.engine("Freq1"), 10.0f);
    }
}

TEST(GenericEQView, DoubleClicksResetQGainOrTheFilterType)
{
    GenericEqRig rig;
    // Type and Q are set in the engine and in the view, because the double click chooses its
    // target by the band's kind in the view while the result is read from the engine.
    rig.vi.set("EQ", "FType2", kLowPassType);
    rig.setPort(55, kLowPassType);
    rig.vi.set("EQ", "Q2", 80);
    rig.setPort(17, 80);
    const struct
    {
        std::int32_t band;
        std::uint32_t modifiers;
        const char* parameter;
        float expected;
    } cases[] = {
        {1, 0, "Q2", 50},                       // a LowPass with gains shows and resets its Q
        {2, 0, "Gain3", 0},                     // a Peak its gain
        {1, AM_Modifier::Control, "FType2", 0}, // Ctrl: the Filter Type
    };
    for (const auto& c : cases)
    {
        const vec2 at = rig.handleCentre(c.band);
        // An ordinary press and release come before the double click, as with a real mouse, so the
        // press must leave nothing behind that disturbs the reset or its undo.
        rig.eq->mouseDown(at, c.modifiers);
        rig.eq->mouseUp(at);
        rig.eq->doubleClick(at, c.modifiers);
        EXPECT_EQ(rig.engine(c.parameter), c.expected) << c.parameter;
        EXPECT_EQ(rig.eq->activeBand, -1);
        rig.vm.undo();
        // This works only because each start value differs from the expected default: Q2 is 80 and
        // not 50, Gain3 is 6 and not 0, FType2 is 1 and not 0. A new row in the table has to keep
        // that.
        EXPECT_NE(rig.engine(c.parameter), c.expected) << c.parameter << " undone";
    }
    // A switched-off band comes back as a peak of the mode's family: 3 in mode 0, else 2.
    for (const auto& [mode, expected] : {std::pair{0.0f, 3.0f}, std::pair{2.0f, 2.0f}})
    {
        // The mode is written straight into the layout, so only the number changes and the
        // described bands stay in place. The band is switched off anew on each pass, since the
        // pass before left it as a peak.
        rig.eq->layout.currentMode = static_cast<std::int32_t>(mode);
        rig.vi.set("EQ", "FType4", kOffType);
        rig.setPort(57, kOffType);
        const vec2 at = rig.handleCentre(3);
        rig.eq->mouseDown(at, AM_Modifier::Control);
        rig.eq->mouseUp(at);
        rig.eq->doubleClick(at, AM_Modifier::Control);
        EXPECT_EQ(rig.engine("FType4"), expected) << mode;
    }
}

TEST(GenericEQView, CopyInOneViewPastesAllValuesInAnother)
{
    GenericEqRig from;
    from.setPort(24, 0);
    // sendPortValue reaches the engine as well, unlike setPort, so the source values can later be
    // compared with the target's engine. Port 20 is 16 + 4, the Q of band 5.
    from.eq->sendPortValue(24, 7.5f);
    from.eq->sendPortValue(20, 33.0f);
    AM_Menu::Menu copyMenu(&from.vm);
    from.eq->fillContextMenu(copyMenu);
    AM_Menu::Action* copy = findMenuAction(copyMenu, "Copy");
    ASSERT_NE(copy, nullptr);
    runMenuAction(copy);
    // The clipboard is reached through the class and not through a view, which is how two rigs
    // with separate interfaces and view managers can share it.
    ASSERT_TRUE(AM_View_GenericEQ_View::clipboard().filled);

    GenericEqRig to;
    for (int b = 1; b <= 6; ++b)
        to.vi.set("EQ", ("Freq" + std::to_string(b)).c_str(), 1);
    AM_Menu::Menu pasteMenu(&to.vm);
    to.eq->fillContextMenu(pasteMenu);
    AM_Menu::Action* paste = findMenuAction(pasteMenu, "Paste");
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->getFlags() & 0x400000u, 0u);
    runMenuAction(paste);
    for (int b = 1; b <= 6; ++b)
    {
        const std::string n = std::to_string(b);
        EXPECT_EQ(to.engine("Freq" + n), from.engine("Freq" + n));
        EXPECT_EQ(to.engine("Gain" + n), from.engine("Gain" + n));
        EXPECT_EQ(to.engine("Q" + n), from.engine("Q" + n));
    }
    EXPECT_EQ(to.engine("Q5"), 33.0f);
    EXPECT_EQ(to.engine("OutGain"), 7.5f);
    // Clear puts every value back to its default.
    runMenuAction(findMenuAction(pasteMenu, "Clear"));
    EXPECT_EQ(to.engine("OutGain"), 0.0f);
    EXPECT_EQ(to.engine("Freq2"), 50.0f);
}

TEST(GenericEQView, TheMenuOffersModesActionsAndFormantsOnlyForBandpasses)
{
    GenericEqRig rig;
    rig.connect(51, "Action");
    AM_Menu::Menu menu(&rig.vm);
    rig.eq->fillContextMenu(menu);
    EXPECT_EQ(texts(menu),
              (std::vector<std::string>{"Copy", "Paste", "-", "Clear", "-", "-", "4 Peaks", "LS-Peak-Peak-HS",
                                        "LS-P-P-P-P-HS", "LP-BP-BP-HP", "4 Bandpasses", "Panned Bandpasses",
                                        "-", "Flatten", "-", "Randomize"}));
    // The six layouts are listed in the order of their mode values, starting at 0, so the third
    // entry is the check mark for mode 2. In the same way "4 Bandpasses" sends 4 below.
    EXPECT_TRUE(findMenuAction(menu, "LS-P-P-P-P-HS")->isChecked());
    EXPECT_FALSE(findMenuAction(menu, "4 Peaks")->isChecked());
    TestLogCapture log;
    runMenuAction(findMenuAction(menu, "Randomize"));
    EXPECT_EQ(log.countEqual("handled eqAction is called. Action 3"), 1);
    EXPECT_EQ(rig.engine("Action"), 0.0f) << "sent 3, then 0";
    runMenuAction(findMenuAction(menu, "4 Bandpasses"));
    EXPECT_EQ(rig.engine("Mode"), 4.0f);

    // "Preset Formants" for the four bandpasses, not for "4 Peaks".
    for (const auto& [mode, offered] : {std::pair{4.0f, true}, std::pair{0.0f, false}})
    {
        // A view without a description, so its bands come from the mode alone and the offer of
        // presets can be tested for each mode.
        GenericEqRig view({0, 0, 221, 117}, false);
        view.connect(50, "Mode");
        view.vi.set("EQ", "Mode", mode);
        view.setPort(50, mode);
        AM_Menu::Menu m(&view.vm);
        view.eq->fillContextMenu(m);
        EXPECT_EQ(findMenuAction(m, "Male E") != nullptr, offered) << mode;
        if (!offered) continue;
        // This rig has no band parameters until now. The four frequencies must be connected before
        // the preset runs, or it would have no engine parameter to write Freq1 to.
        for (int b = 0; b < 4; ++b)
            view.eq->connectParameterPort(b,
                                          view.vi.parameter("EQ", ("Freq" + std::to_string(b + 1)).c_str()));
        runMenuAction(findMenuAction(m, "Male E"));
        EXPECT_NEAR(view.engine("Freq1"), 34.35f, 0.15f);
    }
}

TEST(GenericEQView, TheFixtureSkinBuildsBothViewsAndDrawsItsGolden)
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.clearSetup();
    vi.set("EQ", "FType1", kLowShelfType);
    vi.set("EQ", "FType6", kHighShelfType);
    vi.set("EQ", "Mode", 3);
    for (int b = 1; b <= 6; ++b)
    {
        vi.set("EQ", ("Freq" + std::to_string(b)).c_str(), 8.0f + 16.0f * static_cast<float>(b - 1));
        vi.set("EQ", ("Gain" + std::to_string(b)).c_str(), b % 2 ? 8.0f : -6.0f);
        vi.set("EQ", ("Q" + std::to_string(b)).c_str(), 15.0f * static_cast<float>(b));
    }
    vi.set("EQ", "Shift2", 10);
    vi.set("EQ", "FreqM1", 20);
    vi.set("EQ", "GainM1", 6);
    // The frame families under the names the skin gives its graphic slots.
    const std::string folder = std::string(SARVO_TEST_DATA) + "/view/generic_eq/";
    const std::pair<const char*, std::int32_t> families[] = {
        {"peaking", 5}, {"shelving", 3}, {"bandpass", 3}, {"highpass", 3}};
    for (const auto& [family, count] : families)
    {
        auto* multi = new AM_MultiFrameGraphic(&vm, vm.nextObjectId());
        std::string name = std::string("EQ ") + family;
        // Index 3 is the first letter after "EQ ", so "EQ peaking" becomes "EQ Peaking". The cast
        // to unsigned char is needed because toupper is undefined for negative values other than
        // EOF.
        name[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[3])));
        multi->setName(name.c_str());
        for (std::int32_t j = count - 1; j >= 0; --j)
        {
            auto* svg = new AM_View_SVG(&vm, vm.nextObjectId(),
                                        (folder + family + "_" + std::to_string(j) + ".svg").c_str());
            char frame[16];
            std::snprintf(frame, sizeof frame, "f%02d", j);
            svg->setName(frame);
            multi->add(svg);
        }
        // The families are registered before the skin is parsed, so that its graphic slots can
        // find them by name; slot 4 is checked below.
        vm.addGraphic(multi);
    }
    std::FILE* file =
        std::fopen((std::string(SARVO_TEST_DATA) + "/view/skins/GenericEQFixtureSkin.txt").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string skin;
    char buffer[4096];
    // Reads blocks of up to 4096 bytes and appends just the bytes received; the loop ends when
    // fread returns 0.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        skin.append(buffer, n);
    std::fclose(file);
    // The control types have to be registered before parsing, because the skin text creates its
    // views through them.
    vm.registerControlTypesAndColours();
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);

    auto* described =
        dynamic_cast<AM_View_GenericEQ_View*>(findGuiObjectByName(vm.getRootControl(), "EQ Described"));
    auto* bandpasses =
        dynamic_cast<AM_View_GenericEQ_View*>(findGuiObjectByName(vm.getRootControl(), "EQ Bandpasses"));
    // The cast gives null for a name that was not found as well as for an object of another type;
    // either one stops the test before the pointers are used.
    ASSERT_TRUE(described && bandpasses);
    EXPECT_EQ(described->getParamInfo(5), vi.parameter("EQ", "Freq6"));
    EXPECT_EQ(described->layout.filterKinds[5], HighShelf);
    EXPECT_FLOAT_EQ(described->handleSize, 11.0f);
    EXPECT_NE(described->getGraphic(4), nullptr);
    EXPECT_TRUE(bandpasses->bandDrawStereo);
    // Port 28 would be the frequency meter of band 4. This view has none there, although the meter
    // of band 1 on port 25 is connected.
    EXPECT_EQ(bandpasses->getParamInfo(28), nullptr);
    EXPECT_EQ(bandpasses->getParamInfo(25), vi.parameter("EQ", "FreqM1"));
    // FreqM1 was set to 20 in the engine before the skin was parsed; the tick makes the view fetch
    // it.
    bandpasses->timerTick();
    EXPECT_EQ(bandpasses->meterFrequency[0], 20.0f);
    EXPECT_EQ(bandpasses->stereoShift[1], 10.0f);

    // Both views are drawn into one picture of 460 by 130, so the golden also fixes their
    // positions from the skin.
    GoldenPng::expectDrawnAtScales("generic_eq_skin", 460, 130, 2,
                                   [&](AM_Context& context, std::int32_t)
                                   {
                                       described->draw(context);
                                       bandpasses->draw(context);
                                       // Checked after the draw, by which time a view that takes
                                       // its layout from the mode has settled it.
                                       EXPECT_EQ(bandpasses->layout.currentMode, 3);
                                       EXPECT_TRUE(bandpasses->layout.gainless);
                                   });
}
