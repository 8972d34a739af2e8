// The product skin's controls as a musician meets them in our host: the real pointer (the
// server's test extension) on the editor's window at scale 1 and 2, then the engine's
// parameters and the picture both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AM_CLAP/AM_CLAP_View_Interface.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModMatrixRack.h"
#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "ClapEditorUnderX.h"
#include "ClapTestRig.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "tests/support/GoldenPng.h"

namespace
{
constexpr std::uint32_t kSkinValueBar = 0xf0a040u; // the skin's "Sarvo Accent", its value bars

class ClapSkinPerson : public ClapEditorUnderX, public ::testing::WithParamInterface<double>
{
protected:
    // The product's earlier main view, the fixture of the control kinds it shows, at the
    // test's scale, the engine playing; false when xdotool cannot stand in for the person.
    bool open()
    {
        scale = GetParam();
        useMainViewFixture();
        if (scale == 1.0)
        {
            const clap_window_t w = x11Window(first);
            EXPECT_TRUE(gui(rig).set_parent(p, &w));
        }
        else
        {
            EXPECT_TRUE(gui(rig).set_scale(p, scale));
            openAtTwiceTheSize();
        }
        serveUntilPainted();
        EXPECT_TRUE(rig.instance->activate(48000.0, 1, 128));
        rig.instance->startProcessing();
        display = clapEditorXvfb().displayName();
        window = std::to_string(rig.plugin().getHostedEditor()->windowId());
        return xtestPerson(display, {"mousemove", "1", "1"});
    }
    AM_ViewMan& vm() { return editor().viewMan(); }
    AM_ViewControl* named(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm().getRootControl(), name));
    }
    AM_CLAP_View_Interface& vi() { return *rig.plugin().getViewInterface(); }
    const AM_ParamInfo* parameter(const char* module, const char* name)
    {
        return vi().findParameter(module, name);
    }
    float value(const char* module, const char* name)
    {
        return rig.engine().getParameterValue(parameter(module, name)->ParamID, false);
    }
    // The editor's edits reach the engine with the blocks, as in a host that plays.
    void serve()
    {
        x->run(rig.host, p, 30);
        rig.instance->process(128);
    }
    void settle()
    {
        for (int i = 0; i < 6; ++i)
            serve();
    }
    static vec2 centre(const AM_ViewControl* c)
    {
        const AM_Rect& b = c->getBounds();
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // To a point of the skin, in the window's pixels at the test's scale.
    void moveTo(const vec2& at)
    {
        ASSERT_TRUE(xtestPerson(display, {"mousemove", "--window", window,
                                          std::to_string(static_cast<int>(std::lround(at.x * scale))),
                                          std::to_string(static_cast<int>(std::lround(at.y * scale)))}));
        serve();
    }
    void button(const char* what)
    {
        ASSERT_TRUE(xtestPerson(display, {what, "1"}));
        serve();
    }
    // As a hand moves: pressed at the point, carried in steps of four pixels, released.
    void drag(const vec2& from, float dx, float dy)
    {
        moveTo(from);
        button("mousedown");
        const int steps = static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / 4.0f));
        for (int s = 1; s <= steps; ++s)
            ASSERT_TRUE(
                xtestPerson(display, {"mousemove_relative", "--",
                                      std::to_string(static_cast<int>(std::lround(dx * scale / steps))),
                                      std::to_string(static_cast<int>(std::lround(dy * scale / steps)))}));
        serve();
        button("mouseup");
        settle();
    }
    // Pressed at `from` and carried to `to` in ten moves, still held.
    void pressAndCarry(const vec2& from, const vec2& to)
    {
        moveTo(from);
        button("mousedown");
        for (int step = 1; step <= 10; ++step)
            moveTo({from.x + (to.x - from.x) * static_cast<float>(step) / 10.0f,
                    from.y + (to.y - from.y) * static_cast<float>(step) / 10.0f});
    }
    void click(const vec2& at)
    {
        moveTo(at);
        ASSERT_TRUE(xtestPerson(display, {"click", "1"}));
        settle();
    }
    // The window as the server shows it, 0x00RRGGBB.
    GoldenPng::Image shot()
    {
        editor().connection().sync();
        const auto w = static_cast<std::int32_t>(1200 * scale), h = static_cast<std::int32_t>(790 * scale);
        GoldenPng::Image image;
        image.width = w;
        image.height = h;
        image.pixels = x->screenshot(rig.plugin().getHostedEditor()->windowId(), w, h);
        // SARVO_KEEP_SHOTS names a folder where each shot is kept, for a person to look at.
        if (const char* keep = std::getenv("SARVO_KEEP_SHOTS"))
        {
            std::string error;
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(name.begin(), name.end(), '/', '_');
            GoldenPng::Image opaque = image;
            for (std::uint32_t& px : opaque.pixels)
                px |= 0xff000000u;
            if (!GoldenPng::write(std::string(keep) + "/" + name + "_" + std::to_string(shots++) + ".png",
                                  opaque, error))
                ADD_FAILURE() << error;
        }
        return image;
    }
    // The pixels of a rectangle of the skin, in the window's pixels.
    std::vector<std::uint32_t> region(const GoldenPng::Image& image, const AM_Rect& r) const
    {
        std::vector<std::uint32_t> out;
        const auto x0 = static_cast<std::int32_t>(r.x * scale), y0 = static_cast<std::int32_t>(r.y * scale);
        const auto x1 = static_cast<std::int32_t>((r.x + r.width) * scale);
        const auto y1 = static_cast<std::int32_t>((r.y + r.height) * scale);
        for (std::int32_t y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
            for (std::int32_t xx = std::max(x0, 0); xx < std::min(x1, image.width); ++xx)
                out.push_back(image.pixels[static_cast<std::size_t>(y * image.width + xx)] & 0xffffffu);
        return out;
    }
    // The share of a vertical slider's middle column, from the bottom up, that its value bar
    // fills, and whether the filled pixels run unbroken from the bottom.
    struct Fill
    {
        float share = 0.0f;
        bool fromBottom = true;
    };
    Fill barFill(const GoldenPng::Image& image, const AM_ViewControl* slider) const
    {
        const AM_Rect& b = slider->getBounds();
        const std::vector<std::uint32_t> column =
            region(image, {b.x + b.width / 2, b.y + 2, 1.0f / static_cast<float>(scale), b.height - 4});
        Fill f;
        bool gap = false;
        int lit = 0;
        for (auto it = column.rbegin(); it != column.rend(); ++it)
        {
            const bool on = closeColour(*it, kSkinValueBar, 24);
            lit += on;
            if (on && gap) f.fromBottom = false;
            gap |= !on;
        }
        f.share = column.empty() ? 0.0f : static_cast<float>(lit) / static_cast<float>(column.size());
        return f;
    }

    double scale = 1.0;
    std::string display, window;
    int shots = 0;
};

INSTANTIATE_TEST_SUITE_P(Scales, ClapSkinPerson, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& i)
                         { return "x" + std::to_string(static_cast<int>(i.param)); });
} // namespace

// Up and then down on the ENV1 attack slider: its parameter follows each way, and the ENV2
// attack, which nobody linked to it, keeps its value and its knob its picture.
TEST_P(ClapSkinPerson, DraggingTheEnv1AttackSliderMovesItAlone)
{
    if (!open()) GTEST_SKIP() << "xdotool could not run";
    AM_ViewControl* slider = named("Env1 Attack");
    AM_ViewControl* knob = named("Env2 Attack");
    ASSERT_TRUE(slider && knob);
    for (const float dy : {-30.0f, 30.0f})
    {
        const float attack = value("ENV1", "Atk"), other = value("ENV2", "Atk");
        const GoldenPng::Image before = shot();
        drag(centre(slider), 0.0f, dy);
        const GoldenPng::Image after = shot();
        const float moved = value("ENV1", "Atk") - attack;
        EXPECT_TRUE(dy < 0.0f ? moved > 0.0f : moved < 0.0f)
            << dy << ": " << attack << " -> " << attack + moved;
        EXPECT_FLOAT_EQ(value("ENV2", "Atk"), other) << dy;
        EXPECT_EQ(region(after, knob->getBounds()), region(before, knob->getBounds())) << dy;
        EXPECT_NE(region(after, slider->getBounds()), region(before, slider->getBounds())) << dy;
    }
}

// The mixer's level sliders fill from the bottom as far as the level: empty when silent
// (dragged to the bottom), full at the top of the range, four fifths at unity gain (a
// double click's default).
TEST_P(ClapSkinPerson, TheMixerSlidersFillFromTheBottomAsFarAsTheLevel)
{
    if (!open()) GTEST_SKIP() << "xdotool could not run";
    AM_ViewControl* slider = named("Mix Osc1");
    ASSERT_NE(slider, nullptr);
    const AM_ParamInfo* gain = parameter("Mix", "osc1");
    ASSERT_NE(gain, nullptr);
    drag(centre(slider), 0.0f, 200.0f);
    ASSERT_FLOAT_EQ(value("Mix", "osc1"), gain->minValue);
    Fill f = barFill(shot(), slider);
    EXPECT_LT(f.share, 0.03f) << "silent";

    drag(centre(slider), 0.0f, -300.0f);
    ASSERT_FLOAT_EQ(value("Mix", "osc1"), gain->maxValue);
    f = barFill(shot(), slider);
    EXPECT_GT(f.share, 0.95f) << "full";

    moveTo(centre(slider));
    ASSERT_TRUE(xtestPerson(display, {"click", "--repeat", "2", "--delay", "80", "1"}));
    settle();
    ASSERT_FLOAT_EQ(value("Mix", "osc1"), gain->defaultValue);
    f = barFill(shot(), slider);
    const float unity = (gain->defaultValue - gain->minValue) / (gain->maxValue - gain->minValue);
    EXPECT_NEAR(f.share, unity, 0.05f) << "unity gain";
    EXPECT_TRUE(f.fromBottom);
}

// The MATRIX tab shows the matrix rack with MM1 first, and the depth knob a person turns
// there is MM1's, not that of a slot lying hidden under it.
TEST_P(ClapSkinPerson, TheMatrixTabShowsTheFirstSlotFirstAndItsKnobTurnsIt)
{
    if (!open()) GTEST_SKIP() << "xdotool could not run";
    auto* tabs = named("Mod Details Tabs");
    auto* rack = dynamic_cast<AM_View_ModMatrixRack::Control*>(named("Matrix Rack"));
    ASSERT_TRUE(tabs && rack);
    const AM_Rect& t = tabs->getBounds();
    click({t.x + t.width * 0.75f, t.y + t.height / 2});
    ASSERT_TRUE(rack->isVisible(true)) << "the tab opens the rack";
    std::vector<std::string> shown;
    for (AM_ViewControl* c = rack->firstChildControl(); c; c = c->nextControl())
        if (c->isVisible(true)) shown.push_back(c->getName());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "MM1");
    // No two shown slots lie on one another.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
        {
            const AM_Rect& a = named(shown[i].c_str())->getBounds();
            const AM_Rect& b = named(shown[j].c_str())->getBounds();
            EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                        b.y + b.height <= a.y)
                << shown[i] << " and " << shown[j];
        }
    AM_ViewControl* knob = named("MM1Slot Depth");
    ASSERT_NE(knob, nullptr);
    const float first = value("MM1", "Depth1"), last = value("MM8", "Depth1");
    const GoldenPng::Image before = shot();
    drag(centre(knob), 0.0f, -20.0f);
    EXPECT_GT(value("MM1", "Depth1"), first);
    EXPECT_FLOAT_EQ(value("MM8", "Depth1"), last);
    EXPECT_NE(region(shot(), knob->getBounds()), region(before, knob->getBounds())) << "the knob turned";
}

// While a hand drags from LFO 1's assigner, the line from the assigner to the pointer and
// the crosshair at the pointer are on the screen, far from the assigner itself.
TEST_P(ClapSkinPerson, TheAssignersLineAndCrosshairShowWhileItIsDragged)
{
    if (!open()) GTEST_SKIP() << "xdotool could not run";
    auto* lfo = dynamic_cast<AM_View_ModAssigner*>(named("LFO1 Assigner"));
    ASSERT_NE(lfo, nullptr);
    const GoldenPng::Image before = shot();
    const vec2 from = centre(lfo);
    const vec2 to{from.x + 160.0f, from.y + 120.0f};
    moveTo(from);
    button("mousedown");
    for (int step = 1; step <= 10; ++step)
        moveTo({from.x + (to.x - from.x) * static_cast<float>(step) / 10.0f,
                from.y + (to.y - from.y) * static_cast<float>(step) / 10.0f});
    settle();
    const GoldenPng::Image during = shot();
    button("mouseup");
    settle();
    // Whether a small box around a point of the skin has pixels the drag changed.
    const auto marked = [&](const vec2& at)
    {
        const AM_Rect box{at.x - 2.0f, at.y - 2.0f, 4.0f, 4.0f};
        const std::vector<std::uint32_t> was = region(before, box), is = region(during, box);
        for (std::size_t i = 0; i < is.size() && i < was.size(); ++i)
            if (!closeColour(is[i], was[i], 40)) return true;
        return false;
    };
    for (const float t : {0.3f, 0.5f, 0.7f, 0.9f})
        EXPECT_TRUE(marked({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}))
            << "the line at " << t << " of the way";
    EXPECT_TRUE(marked({to.x + 10.0f, to.y})) << "the crosshair beside the pointer";
    const GoldenPng::Image after = shot();
    EXPECT_EQ(region(after, {to.x - 20.0f, to.y - 20.0f, 40.0f, 40.0f}),
              region(before, {to.x - 20.0f, to.y - 20.0f, 40.0f, 40.0f}))
        << "released over nothing, the marks are gone";
}

// LFO 1 dropped on the cutoff: LFO 1's modulation table lists the cutoff, and the cutoff's
// depth spot shows over the slider at the init cutoff.
TEST_P(ClapSkinPerson, AnAssignmentShowsInTheSourcesTableAndAsTheTargetsSpot)
{
    if (!open()) GTEST_SKIP() << "xdotool could not run";
    auto* lfo = dynamic_cast<AM_View_ModAssigner*>(named("LFO1 Assigner"));
    auto* cutoff = dynamic_cast<AM_View_Slider*>(named("Cutoff"));
    auto* table = dynamic_cast<AM_View_ModulationTable*>(named("LFO1 Mod Table"));
    ASSERT_TRUE(lfo && cutoff && table);
    const GoldenPng::Image before = shot();
    pressAndCarry(centre(lfo), centre(cutoff));
    button("mouseup");
    for (int i = 0; i < 40; ++i) // the table reads the slots every sixteenth tick
        serve();
    ASSERT_FLOAT_EQ(value("MM1", "Source"), static_cast<float>(lfo->findModSourceIndex()));
    ASSERT_TRUE(cutoff->isModulatable());
    const GoldenPng::Image after = shot();
    EXPECT_EQ(table->getRowCount(), 1);
    EXPECT_NE(region(after, table->getBounds()), region(before, table->getBounds())) << "the row is drawn";
    const vec2 spot = cutoff->matrixSpotCentre();
    const float r = cutoff->matrixSpotDrawRadius();
    const float reach = r * 1.35f; // the spot and its rim
    const AM_Rect around{spot.x - reach, spot.y - reach, 2 * reach, 2 * reach};
    const std::vector<std::uint32_t> was = region(before, around), is = region(after, around);
    ASSERT_EQ(was.size(), is.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < is.size(); ++i)
        changed += !closeColour(is[i], was[i], 40);
    EXPECT_GT(changed, is.size() / 4)
        << "the spot stands out from the bar at cutoff " << value("VCF", "Cutoff");
}

// With the preset browser open over the filters, a drag from LFO 1 closes it, so that the
// cutoff under it shows and takes the drop; the release opens the browser again.
TEST_P(ClapSkinPerson, AnAssignerDragClosesTheOpenBrowserAndTheReleaseOpensItAgain)
{
    if (!open()) GTEST_SKIP() << "xdotool could not run";
    auto* lfo = dynamic_cast<AM_View_ModAssigner*>(named("LFO1 Assigner"));
    auto* cutoff = dynamic_cast<AM_View_Slider*>(named("Cutoff"));
    AM_ViewControl* browser = named("PresetBrowserOVL");
    AM_ViewControl* presets = named("Presets Button");
    ASSERT_TRUE(lfo && cutoff && browser && presets);
    // The oscillators' knobs, which the browser covers, well away from the line the drag draws.
    const AM_Rect aside{365, 105, 180, 60};
    // The knobs' orange arcs there: how many pixels show them.
    const auto arcs = [&](const GoldenPng::Image& image)
    {
        const std::vector<std::uint32_t> pixels = region(image, aside);
        return std::count_if(pixels.begin(), pixels.end(),
                             [](std::uint32_t px) { return closeColour(px, kSkinValueBar, 40); });
    };
    const auto shown = arcs(shot());
    ASSERT_GT(shown, 100);
    click(centre(presets));
    ASSERT_TRUE(browser->isVisible(false)) << "the header's button opens the browser";
    ASSERT_LT(arcs(shot()), shown / 10) << "the browser covers the knobs";

    pressAndCarry(centre(lfo), centre(cutoff));
    settle();
    EXPECT_FALSE(browser->isVisible(false)) << "closed while the drag runs";
    EXPECT_GT(arcs(shot()), shown * 9 / 10) << "the skin under the browser shows";
    button("mouseup");
    settle();
    EXPECT_TRUE(browser->isVisible(false)) << "open again after the release";
    EXPECT_LT(arcs(shot()), shown / 10) << "and drawn";
    EXPECT_TRUE(cutoff->isModulatable()) << "the cutoff the browser had covered took the drop";
    EXPECT_FLOAT_EQ(value("MM1", "Source"), static_cast<float>(lfo->findModSourceIndex()));
}
