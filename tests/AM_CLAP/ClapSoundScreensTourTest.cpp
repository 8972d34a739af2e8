// The sound panel's screens in the built plug-in, embedded in our host under the test's X
// server, turned as a player turns them: the real pointer drags a knob beside a screen
// (xdotool) and the screen redraws what the knob's setting makes of the sound.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AM_CLAP/AM_CLAP_View_Interface.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/displays/AM_View_SoundShape.h"
#include "ClapEditorUnderX.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/VeraFontOnly.h"

namespace
{
// Turns knobs in the embedded editor with real pointer events and checks, for each turn, that the
// parameter in the engine has changed and that the screen beside the knob is drawn differently.
// The helpers divide the work: moveTo, clickAt and dragUp send xdotool commands, picture() cuts a
// control out of the repainted window, and engineValue() reads the knob's parameter. The test
// takes value and picture before and after each drag. No setting is put back between turns, so the
// order of the list matters.
class ClapSoundScreensTour : public ClapEditorUnderX
{
protected:
    bool moveTo(const vec2& at)
    {
        // With --window, xdotool takes the coordinates relative to the editor's window, so they
        // need no screen position.
        const std::string window = std::to_string(rig.plugin().getHostedEditor()->windowId());
        return person({"mousemove", "--window", window, std::to_string(static_cast<int>(at.x)),
                       std::to_string(static_cast<int>(at.y))});
    }
    bool clickAt(const vec2& at)
    {
        if (!moveTo(at)) return false;
        serve(1);
        const bool done = person({"click", "--delay", "60", "1"});
        serve();
        return done;
    }
    // A press on the knob, the pointer up by `pixels`, a release.
    bool dragUp(const vec2& at, int pixels)
    {
        if (!moveTo(at)) return false;
        serve(1);
        if (!person({"mousedown", "1"})) return false;
        serve(1);
        // Steps of 10 pixels, rounded up: 60 gives six moves, and so would 55. Each step is served
        // on its own.
        for (int moved = 0; moved < pixels; moved += 10)
        {
            // The -- ends xdotool's options, so that -10 is read as a distance and not as an
            // option; a negative y is upwards.
            if (!person({"mousemove_relative", "--", "0", "-10"})) return false;
            serve(1);
        }
        const bool done = person({"mouseup", "1"});
        serve();
        return done;
    }
    static vec2 middle(const AM_Rect& r) { return {r.x + r.width / 2.0f, r.y + r.height / 2.0f}; }
    // What the editor's window shows of a control once it has drawn again.
    GoldenPng::Image picture(AM_ViewControl* c)
    {
        // The count is read before the redraw is asked for, so the loop can tell a new paint from
        // an old one. It gives up waiting after 100 rounds.
        const std::int32_t painted = editor().window().getPaintCount();
        editor().viewMan().invalidateAll();
        for (int i = 0; i < 100 && editor().window().getPaintCount() == painted; ++i)
            x->run(rig.host, p, 20);
        editor().connection().sync();
        AM_Win_Context* context = editor().viewMan().getWinContext();
        const AM_Rect& b = c->getBounds();
        // The stride counts pixels, not bytes, as it is added to a pixel pointer: with a stride of
        // 800, a control at x 10, y 2 starts 1610 pixels in.
        const std::int32_t stride = context->getStride();
        return GoldenPng::fromBuffer(
            context->getPixels() + static_cast<std::int32_t>(b.y) * stride + static_cast<std::int32_t>(b.x),
            static_cast<std::int32_t>(b.width), static_cast<std::int32_t>(b.height), stride);
    }
    float engineValue(AM_ViewControl* knob)
    {
        const AM_ParameterPort* port = knob->getPort(0);
        AM_View_Interface* vi = editor().viewMan().getViewInterface();
        return port && port->parameter >= 0 && vi ? vi->getParameterValue(port->parameter, false) : NAN;
    }
};
} // namespace

TEST_F(ClapSoundScreensTour, EachScreenFollowsTheKnobsTurnedBesideIt)
{
    VeraFontOnlyScope vera;
    // A fatal failure inside a helper only returns from that helper; this macro makes the test
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(openProductSkin());
    ASSERT_TRUE(rig.instance->activate(48000.0, 1, 128));
    rig.instance->startProcessing();
    auto* tabs = skinControl<AM_View_LayerSelector>("Sound Page Tabs");
    ASSERT_TRUE(tabs && tabs->isVisible(true)) << "the editor opens on the sound panel";
    struct Turn
    {
        std::int32_t tab;
        const char* knob;
        const char* screen;
    };
    const Turn turns[] = {
        {0, "Panel VCO Wave1 Knob", "SP Oscillator Shapes Display"},
        {0, "Panel VCO Wave2 Knob", "SP Oscillator Shapes Display"}, // towards the square
        {0, "Panel VCO PWDpt Knob", "SP Oscillator Shapes Display"}, // whose width it sets
        {1, "Panel VCF Cutoff Knob", "SP Filter Response Display"},
        {1, "Panel VCF Res Knob", "SP Filter Response Display"},
        {2, "Panel ENV1 Atk Knob", "SP Envelope 1 Shape Display"},
        {2, "Panel ENV2 Sus Knob", "SP Envelope 2 Shape Display"},
        {3, "Panel LFO1 Rate Knob", "SP Lfo 1 Shape Display"},
        {3, "Panel LFO2 Dly Knob", "SP Lfo 2 Shape Display"},
    };
    // Where the turns' pictures go for a person to look at, when asked for.
    const char* shots = std::getenv("SARVO_TOUR_SHOTS");
    for (const Turn& t : turns)
    {
        SCOPED_TRACE(t.knob);
        const std::vector<AM_Rect> rects = tabs->getTabRects();
        ASSERT_LT(static_cast<std::size_t>(t.tab), rects.size());
        ASSERT_TRUE(clickAt(middle(rects[static_cast<std::size_t>(t.tab)])));
        ASSERT_EQ(tabs->currentTab(), t.tab);
        auto* knob = skinControl<AM_ViewControl>(t.knob);
        auto* screen = skinControl<AM_View_SoundShape>(t.screen);
        ASSERT_TRUE(knob && knob->isVisible(true));
        ASSERT_TRUE(screen && screen->isVisible(true));
        const float before = engineValue(knob);
        // Taken after the tab has changed and before the drag, so only the knob's turn lies
        // between the two pictures.
        const GoldenPng::Image was = picture(screen);
        // Wave1 and Cutoff start at their tops: those are turned down (a drag the other way).
        const bool atTop =
            std::string(t.knob) == "Panel VCO Wave1 Knob" || std::string(t.knob) == "Panel VCF Cutoff Knob";
        // A knob at its top can't go higher, so dragging up would change nothing; here y grows by
        // 10 six times, which is 60 pixels down.
        if (atTop)
        {
            ASSERT_TRUE(moveTo(middle(knob->getBounds())));
            serve(1);
            ASSERT_TRUE(person({"mousedown", "1"}));
            serve(1);
            for (int moved = 0; moved < 60; moved += 10)
            {
                ASSERT_TRUE(person({"mousemove_relative", "--", "0", "10"}));
                serve(1);
            }
            ASSERT_TRUE(person({"mouseup", "1"}));
            serve();
        }
        else
            ASSERT_TRUE(dragUp(middle(knob->getBounds()), 60));
        const float after = engineValue(knob);
        // Not fatal, so the second picture is still taken, and written if asked for, when the
        // value has not moved.
        EXPECT_NE(after, before) << "the drag turned the knob's setting in the engine";
        const GoldenPng::Image is = picture(screen);
        EXPECT_NE(is.pixels, was.pixels) << "and its screen drew it";
        if (shots)
        {
            std::string error;
            // For the LFO1 rate knob the file names end up as Panel_LFO1_Rate_Knob_before.png and
            // Panel_LFO1_Rate_Knob_after.png.
            std::string name = std::string(shots) + "/" + t.knob;
            for (char& ch : name)
                if (ch == ' ') ch = '_';
            GoldenPng::write(name + "_before.png", was, error);
            GoldenPng::write(name + "_after.png", is, error);
        }
    }
}
