#pragma once

// The product skin in a real editor window over the real engine, on a server of the test's
// own: the data folder holds the skin, its images, the test font and the locale, and clicks
// go through the X window as a person's do.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/EngineInterfaceRig.h"
#include "tests/AM_View/Window/EditorWindowRig.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

class ProductSkinEditorRig : public EditorWindowRig
{
protected:
    ProductSkinEditorRig()
    {
        windowWidth = 2400;
        windowHeight = 1580;
    }
    void SetUp() override
    {
        // The effect pictures' noise stands after its first step: the pages compare with goldens.
        AM_View_EffectDisplay::clockForTesting = []
        { return std::chrono::steady_clock::time_point(std::chrono::hours(1)); };
        EditorWindowRig::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        installProductSkin(data.path, kTestVeraFolder);
    }
    void TearDown() override
    {
        EditorWindowRig::TearDown();
        AM_View_EffectDisplay::clockForTesting = nullptr;
    }

    // A fresh editor in its opening view, drawn, with its images loaded.
    void openEditor()
    {
        editor.reset();
        std::string error;
        editor = AM_Editor::open(&viewInterface, productProcessDescription(), parent, options, error);
        ASSERT_TRUE(editor) << error;
        tickUntil([&] { return editor->window().getPaintCount() > 0 && !editor->imageLoader().isRunning(); });
        editor->viewMan().setDoubleClickTime(-1);
    }
    // A press and release of the first button at a point of the skin (scaled to the window).
    void click(const vec2& at)
    {
        AM_X11Window& w = editor->window().window();
        const auto x = static_cast<std::int32_t>(at.x * editor->viewMan().getGuiScale());
        const auto y = static_cast<std::int32_t>(at.y * editor->viewMan().getGuiScale());
        w.sendButton(true, 1, x, y, 0);
        w.sendButton(false, 1, x, y, 0x100u);
        settle();
    }

    InstanceRecordsGuard records;
    EngagedEngine engine;
    EngineViewInterface viewInterface{engine};
};
