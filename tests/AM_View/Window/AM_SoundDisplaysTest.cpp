// The sound panel's screens over the real engine in the product's editor under Xvfb: each
// sits in the screen the panel leaves for it, draws what its module's settings make of
// the sound and follows them as they move.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/displays/AM_View_SoundShape.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/Window/ProductSkinEditorRig.h"
#include "tests/AM_View/EngineInterfaceRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/GoldenScales.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{
namespace fs = std::filesystem;

XvfbServer& displaysXvfb()
{
    static XvfbServer s("-screen 0 2560x1600x24");
    return s;
}

// Each screen: the page tab it is on, its display and the panel's screen that holds it.
struct Screen
{
    std::int32_t tab;
    const char* display;
    const char* screen;
};
const Screen kScreens[] = {
    {0, "SP Oscillator Shapes Display", "SP Oscillator Shapes Screen"},
    {1, "SP Filter Response Display", "SP Filter Response Screen"},
    {2, "SP Envelope 1 Shape Display", "SP Envelope 1 Shape Screen"},
    {2, "SP Envelope 2 Shape Display", "SP Envelope 2 Shape Screen"},
    {3, "SP Lfo 1 Shape Display", "SP Lfo 1 Shape Screen"},
    {3, "SP Lfo 2 Shape Display", "SP Lfo 2 Shape Screen"},
};

class SoundDisplays : public ProductSkinEditorRig
{
protected:
    XvfbServer& xvfb() override { return displaysXvfb(); }
    // A fresh editor, which opens on the sound panel.
    void openPanel(float scale)
    {
        options.dpiScale = scale;
        ASSERT_NO_FATAL_FAILURE(openEditor());
        tabs = dynamic_cast<AM_View_LayerSelector*>(control("Sound Page Tabs"));
        ASSERT_TRUE(tabs && tabs->isVisible(true)) << "the editor opens on the panel";
    }
    void showTab(std::int32_t tab)
    {
        const std::vector<AM_Rect> rects = tabs->getTabRects();
        ASSERT_LT(static_cast<std::size_t>(tab), rects.size());
        click(middle(rects[static_cast<std::size_t>(tab)]));
        ASSERT_EQ(tabs->currentTab(), tab);
    }
    // What the window shows of a control, after whatever redraws are pending.
    GoldenPng::Image picture(AM_ViewControl* c)
    {
        const std::int32_t painted = editor->window().getPaintCount();
        editor->viewMan().invalidateAll();
        tickUntil([&] { return editor->window().getPaintCount() != painted; });
        editor->connection().sync();
        AM_Win_Context* context = editor->viewMan().getWinContext();
        const float s = editor->viewMan().getGuiScale();
        const AM_Rect& b = c->getBounds();
        const auto x0 = static_cast<std::int32_t>(std::lround(b.x * s));
        const auto y0 = static_cast<std::int32_t>(std::lround(b.y * s));
        const auto w = static_cast<std::int32_t>(std::lround(b.width * s));
        const auto h = static_cast<std::int32_t>(std::lround(b.height * s));
        const std::int32_t stride = context->getStride();
        return GoldenPng::fromBuffer(context->getPixels() + y0 * stride + x0, w, h, stride);
    }
    // The engine's parameter of a module by their short names, -1 when there is none.
    std::int32_t parameter(const std::string& module, const std::string& name)
    {
        for (std::int32_t i = 0; i < viewInterface.getNumParams(false); ++i)
        {
            const AM_ParamInfo* info = viewInterface.getParamInfo(i, false);
            const AM_ModuleTableEntry* m = info ? viewInterface.getModuleInfo(info->ownerIndex) : nullptr;
            if (m && module == m->shortName && name == info->shortName) return i;
        }
        return -1;
    }
    // Sets a parameter as a control of the editor does.
    void set(const std::string& module, const std::string& name, float value)
    {
        const std::int32_t p = parameter(module, name);
        ASSERT_GE(p, 0) << module << " " << name;
        viewInterface.view_setParameter(p, &value);
    }

    AM_View_LayerSelector* tabs = nullptr;
};
} // namespace

// Every display is a sound screen drawn inside the panel's screen for it, shown on its
// page, and connected to each setting it draws.
TEST_F(SoundDisplays, EachDisplaySitsInItsScreenOnItsPage)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openPanel(1.0f));
    for (const Screen& s : kScreens)
    {
        SCOPED_TRACE(s.display);
        ASSERT_NO_FATAL_FAILURE(showTab(s.tab));
        auto* display = dynamic_cast<AM_View_SoundShape*>(control(s.display));
        AM_ViewControl* screen = control(s.screen);
        ASSERT_NE(display, nullptr) << "a sound screen";
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(display->parentControl(), screen);
        EXPECT_TRUE(display->isVisible(true));
        const AM_Rect& d = display->getBounds();
        const AM_Rect& o = screen->getBounds();
        EXPECT_TRUE(d.x >= o.x && d.y >= o.y && d.x + d.width <= o.x + o.width &&
                    d.y + d.height <= o.y + o.height)
            << "inside its screen";
        EXPECT_GT(d.width, o.width * 0.9f) << "and filling it";
        for (std::int32_t p = 0; p < display->getNumPorts(); ++p)
            if (display->getPort(p) && display->getPort(p)->parameter < 0 && p < 5)
                ADD_FAILURE() << "input " << p + 1 << " has no setting";
    }
}

// Turning a setting redraws the screen that shows it, without reopening anything.
TEST_F(SoundDisplays, EachScreenFollowsTheSettingsItDraws)
{
    VeraFontOnlyScope vera;
    struct Change
    {
        const char* display;
        std::int32_t tab;
        std::vector<std::pair<const char*, float>> before; // settings that make the change visible
        const char* module;
        const char* name;
        float value;
    };
    const Change changes[] = {
        {"SP Oscillator Shapes Display", 0, {}, "VCO", "Wave1", 1.0f},
        {"SP Oscillator Shapes Display", 0, {}, "VCO", "Wave2", 2.5f},
        {"SP Oscillator Shapes Display", 0, {{"Wave1", 4.0f}}, "VCO", "PWDpt", 70.0f},
        {"SP Oscillator Shapes Display", 0, {}, "VCO", "subOct", -2.0f},
        {"SP Oscillator Shapes Display", 0, {}, "VCO", "subWav", 1.0f},
        {"SP Filter Response Display", 1, {{"Cutoff", 90.0f}}, "VCF", "VCFMode", 1.0f},
        {"SP Filter Response Display", 1, {}, "VCF", "Cutoff", 80.0f},
        {"SP Filter Response Display", 1, {{"Cutoff", 90.0f}}, "VCF", "Res", 90.0f},
        {"SP Filter Response Display", 1, {{"Cutoff", 90.0f}}, "VCF", "Stages", 2.0f},
        {"SP Envelope 1 Shape Display", 2, {}, "ENV1", "Atk", 60.0f},
        {"SP Envelope 1 Shape Display", 2, {}, "ENV1", "Sus", 30.0f},
        {"SP Envelope 2 Shape Display", 2, {}, "ENV2", "Rel", 80.0f},
        {"SP Envelope 2 Shape Display", 2, {{"Sus", 50.0f}}, "ENV2", "FR", -60.0f},
        {"SP Lfo 1 Shape Display", 3, {}, "LFO1", "Wave", 4.0f},
        {"SP Lfo 1 Shape Display", 3, {}, "LFO1", "Rate", 1.5f},
        {"SP Lfo 2 Shape Display", 3, {}, "LFO2", "Dly", 60.0f},
        {"SP Lfo 2 Shape Display", 3, {}, "LFO2", "Polar", 1.0f},
    };
    ASSERT_NO_FATAL_FAILURE(openPanel(1.0f));
    for (const Change& c : changes)
    {
        SCOPED_TRACE(std::string(c.module) + " " + c.name);
        ASSERT_NO_FATAL_FAILURE(showTab(c.tab));
        AM_ViewControl* display = control(c.display);
        ASSERT_NE(display, nullptr);
        for (const auto& [name, value] : c.before)
            ASSERT_NO_FATAL_FAILURE(set(c.module, name, value));
        const std::int32_t p = parameter(c.module, c.name);
        ASSERT_GE(p, 0);
        const float old = viewInterface.getParameterValue(p, false);
        const GoldenPng::Image before = picture(display);
        ASSERT_NO_FATAL_FAILURE(set(c.module, c.name, c.value));
        const GoldenPng::Image after = picture(display);
        EXPECT_NE(before.pixels, after.pixels) << "the screen follows the setting";
        // Back again, the picture is the one before.
        ASSERT_NO_FATAL_FAILURE(set(c.module, c.name, old));
        EXPECT_EQ(picture(display).pixels, before.pixels) << "and comes back with it";
        for (const auto& [name, value] : c.before)
        {
            const std::int32_t q = parameter(c.module, name);
            const AM_ParamInfo* info = viewInterface.getParamInfo(q, false);
            const float d = info ? info->defaultValue : 0.0f;
            ASSERT_NO_FATAL_FAILURE(set(c.module, name, d));
        }
    }
}

// The screens of the init sound as a player sees them, at scales 1 and 2.
TEST_F(SoundDisplays, EachScreenDrawsAtBothScales)
{
    VeraFontOnlyScope vera;
    GoldenPng::forEachScale(
        [&](std::int32_t scale)
        {
            ASSERT_NO_FATAL_FAILURE(openPanel(static_cast<float>(scale)));
            for (const Screen& s : kScreens)
            {
                ASSERT_NO_FATAL_FAILURE(showTab(s.tab));
                AM_ViewControl* display = control(s.display);
                ASSERT_NE(display, nullptr) << s.display;
                std::string name = std::string("sound_display_") + s.display;
                for (char& ch : name)
                    if (ch == ' ') ch = '_';
                EXPECT_TRUE(GoldenPng::matches(GoldenPng::ScaleNames(name).at(scale), picture(display), 3))
                    << s.display;
            }
        });
}

// The fastest LFO rates would alias into noise at one sample a pixel: the screen draws no
// more cycles than it holds cleanly, and a slow one its true count.
TEST_F(SoundDisplays, TheLfoScreenCountsItsCyclesUpToTheDensestItHolds)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openPanel(1.0f));
    ASSERT_NO_FATAL_FAILURE(showTab(3));
    auto* display = dynamic_cast<AM_View_SoundShape*>(control("SP Lfo 1 Shape Display"));
    ASSERT_NE(display, nullptr);
    const auto cycles = [&]
    {
        const std::vector<vec2> c = display->curves().front();
        const float middle = display->getBounds().y + display->getBounds().height / 2.0f;
        int n = 0;
        for (std::size_t i = 1; i < c.size(); ++i)
            if (c[i - 1].y > middle && c[i].y <= middle) ++n; // rising on the screen
        return n;
    };
    ASSERT_NO_FATAL_FAILURE(set("LFO1", "Sync", -2.0f)); // the free rate "1s"
    ASSERT_NO_FATAL_FAILURE(set("LFO1", "Rate", 0.0f));
    EXPECT_EQ(cycles(), 2) << "a cycle a second over two seconds";
    ASSERT_NO_FATAL_FAILURE(set("LFO1", "Sync", -3.0f)); // "0.1s", and five octaves up: 320 Hz
    ASSERT_NO_FATAL_FAILURE(set("LFO1", "Rate", 5.0f));
    const int densest = cycles();
    EXPECT_LE(densest, static_cast<int>(display->getBounds().width / 6.0f) + 1);
    EXPECT_GT(densest, 40) << "still the densest";
}
