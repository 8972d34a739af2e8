// The status line of the product's editor over the real engine under Xvfb, as the sound
// panel's controls fill it: the pointer over a knob or a list of choices, or dragging it,
// shows the setting's name and the engine's text of its value on the status line.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_ValueToString.h"
#include "tests/AM_View/Window/ProductSkinEditorRig.h"
#include "tests/support/PreferenceOverride.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{

XvfbServer& statusLineXvfb()
{
    static XvfbServer s("-screen 0 2560x1600x24");
    return s;
}

class SoundPanelStatusLine : public ProductSkinEditorRig
{
protected:
    XvfbServer& xvfb() override { return statusLineXvfb(); }

    // The editor with the sound panel shown (a button opens it where it is not the opening
    // view) and the status line on a clock of the test's own.
    void openPanel()
    {
        ASSERT_NO_FATAL_FAILURE(openEditor());
        tabs = dynamic_cast<AM_View_LayerSelector*>(control("Sound Page Tabs"));
        ASSERT_NE(tabs, nullptr);
        if (!tabs->isVisible(true))
            if (AM_ViewControl* button = control("Sound Panel Button")) click(middle(button->getBounds()));
        ASSERT_TRUE(tabs->isVisible(true));
        status = dynamic_cast<AM_View_InfoDisplay*>(control("InfoDisplay"));
        ASSERT_NE(status, nullptr);
        status->setClockForTesting([this] { return clock; });
    }
    void showTab(std::size_t tab)
    {
        click(middle(tabs->getTabRects()[tab]));
        ASSERT_EQ(tabs->currentTab(), static_cast<std::int32_t>(tab));
    }
    // The knobs and lists of choices of the page shown, each with its setting. A setting
    // the engine keeps from the host (the hidden flag) takes no hover: its control tells
    // the status line only while it changes it.
    std::vector<AM_ViewControl*> settingsShown()
    {
        std::vector<AM_ViewControl*> out;
        collect(control("Sound Pages"), out);
        return out;
    }
    static void collect(AM_ViewControl* c, std::vector<AM_ViewControl*>& out)
    {
        if (!c || !c->isVisible(true)) return;
        const AM_ParamInfo* p = c->getParamInfo(0);
        if ((dynamic_cast<AM_View_Knob*>(c) || dynamic_cast<AM_View_Display*>(c)) && p &&
            !(p->flags & kParam_Hidden))
            out.push_back(c);
        for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
            collect(child, out);
    }
    // The status line's earlier text runs out, as it does three seconds after it showed.
    void letTheStatusLineRest()
    {
        clock += std::chrono::seconds(4);
        settle();
        ASSERT_FALSE(status->isInfoOnShow());
    }
    void pointAt(const vec2& at, std::uint16_t state = 0)
    {
        const float s = editor->viewMan().getGuiScale();
        editor->window().window().sendMotion(static_cast<std::int32_t>(at.x * s),
                                             static_cast<std::int32_t>(at.y * s), state);
        settle();
    }
    // The engine's text of the control's setting as it stands.
    std::string engineText(AM_ViewControl* c)
    {
        AM_View_Interface::ValueString text;
        viewInterface.getParameterDisplay(text, c->getParamInfo(0)->ParamID, 0);
        return AM_ValueToString::formatValueString(text);
    }
    // The status line shows the control's setting: its name and the engine's text.
    void expectShown(AM_ViewControl* c)
    {
        ASSERT_TRUE(status->isInfoOnShow()) << "the status line heard of it";
        ASSERT_EQ(status->getShownInfoLine(), 0);
        const AM_InfoLine* line = editor->viewMan().getInfoLine(0);
        EXPECT_EQ(line->owner, c);
        EXPECT_EQ(line->parameter, c->getParamInfo(0)) << "whose module heads the line";
        EXPECT_STRNE(line->nameText, "");
        // A modulation source list names its source in full ("Mod Wheel" for "ModWhl").
        const AM_ParamInfo* p = c->getParamInfo(0);
        if (dynamic_cast<AM_View_Display*>(c) && (p->flags & AM_View_Display::kFlagSourceSelector))
            EXPECT_STRNE(line->valueText, "");
        else
            EXPECT_EQ(line->valueText, engineText(c));
    }

    AM_View_LayerSelector* tabs = nullptr;
    AM_View_InfoDisplay* status = nullptr;
    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
};

} // namespace

TEST_F(SoundPanelStatusLine, EveryKnobAndListShowsItsSettingWhileThePointerIsOverIt)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openPanel());
    std::size_t seen = 0;
    for (std::size_t tab = 0; tab < tabs->getTabRects().size(); ++tab)
    {
        ASSERT_NO_FATAL_FAILURE(showTab(tab));
        for (AM_ViewControl* c : settingsShown())
        {
            SCOPED_TRACE(c->getName());
            ASSERT_NO_FATAL_FAILURE(letTheStatusLineRest());
            pointAt(middle(c->getBounds()));
            ASSERT_NO_FATAL_FAILURE(expectShown(c));
            ++seen;
        }
    }
    EXPECT_GT(seen, 100u) << "every page holds settings";
}

// A drag of a knob or a turn of the wheel over a list changes the setting: the status
// line follows with the new value's text.
TEST_F(SoundPanelStatusLine, ChangingAKnobOrAListShowsTheNewValue)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openPanel());
    AM_X11Window& w = editor->window().window();
    const float s = editor->viewMan().getGuiScale();
    const auto press = [&](bool down, std::int32_t button, const vec2& at, std::uint16_t state)
    {
        w.sendButton(down, button, static_cast<std::int32_t>(at.x * s), static_cast<std::int32_t>(at.y * s),
                     state);
        settle();
    };
    for (const char* name : {"Panel VCO Detune Knob", "Panel VCO subWav Knob", "Panel VCO syncMd Menu"})
    {
        SCOPED_TRACE(name);
        AM_ViewControl* c = control(name);
        ASSERT_NE(c, nullptr);
        const std::string before = engineText(c);
        const vec2 at = middle(c->getBounds());
        pointAt(at);
        clock += std::chrono::seconds(4);
        settle();
        ASSERT_FALSE(status->isInfoOnShow());
        if (dynamic_cast<AM_View_Knob*>(c))
        {
            // Synthetic events move no pointer: the knob drags by the events' positions only
            // while it keeps the pointer shown.
            const PreferenceOverride shown(editor->viewMan(), "All", "Hide Mouse On Drag", "NO", "YES");
            press(true, 1, at, 0);
            for (float dy = 4.0f; dy <= 40.0f; dy += 4.0f)
                pointAt({at.x, at.y + dy}, 0x100u);
            ASSERT_NO_FATAL_FAILURE(expectShown(c));
            press(false, 1, {at.x, at.y + 40.0f}, 0x100u);
        }
        else
        {
            // A press opens the list's menu; the wheel steps through its choices.
            for (std::int32_t wheel : {4, 5})
                if (engineText(c) == before)
                {
                    press(true, wheel, at, 0);
                    press(false, wheel, at, 0);
                }
            ASSERT_NO_FATAL_FAILURE(expectShown(c));
        }
        EXPECT_NE(engineText(c), before) << "the setting moved";
    }
}
