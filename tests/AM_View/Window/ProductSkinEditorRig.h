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

#include "AM_View/AM_GuiObject.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/AM_Win_ViewMan.h"
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/EngineInterfaceRig.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

class ProductSkinEditorRig : public ::testing::Test
{
protected:
    // The server the fixture's editors open on; one for each test file.
    virtual XvfbServer& xvfb() = 0;

    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(xvfb());
        // The effect pictures' noise stands after its first step: the pages compare with goldens.
        AM_View_EffectDisplay::clockForTesting = []
        { return std::chrono::steady_clock::time_point(std::chrono::hours(1)); };
        std::string error;
        host = AM_XcbConnection::open(xvfb().displayName().c_str(), error);
        ASSERT_TRUE(host) << error;
        parent = host->createWindow(0, 2400, 1580);
        installProductSkin(data.path, kTestVeraFolder);
        options.display = xvfb().displayName();
        options.dataFolder = data.path;
        options.forceSoftware = true;
        options.loaderTiming = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), 10};
    }
    void TearDown() override
    {
        editor.reset();
        AM_View_EffectDisplay::clockForTesting = nullptr;
        if (host) host->destroyWindow(parent);
    }

    void tickUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            editor->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void settle()
    {
        editor->connection().sync();
        for (int i = 0; i < 6; ++i)
        {
            editor->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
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
    AM_ViewControl* control(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(editor->viewMan().getRootControl(), name));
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
    static vec2 middle(const AM_Rect& r) { return {r.x + r.width / 2.0f, r.y + r.height / 2.0f}; }

    InstanceRecordsGuard records;
    EngagedEngine engine;
    EngineViewInterface viewInterface{engine};
    std::unique_ptr<AM_XcbConnection> host;
    std::uint32_t parent = 0;
    TempFolder data;
    AM_Editor::Options options;
    std::unique_ptr<AM_Editor> editor;
};
