#pragma once

// One control in an editor window of its own under Xvfb, as the single-control window tests
// drive it: a host connection owns the parent window, the editor's own connection carries
// the AGG view manager, whose root control (in play mode) holds the control under test.
// Clicks go through the window's X event handling; frames are what the window painted
// after an Expose.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <xcb/xcb.h>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/Window/AM_AGG_ViewMan.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_PopupMenuWindow.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/VeraFontOnly.h"

class ControlWindowRig
{
public:
    ControlWindowRig(std::int32_t widthIn, std::int32_t heightIn) : width(widthIn), height(heightIn) {}
    ~ControlWindowRig() { close(); }

    // The connections, the view manager (drawing with the Vera font) and its root; false
    // with the reason when the server cannot be reached.
    bool open(const std::string& displayName, AM_View_Interface* vi, std::string& error)
    {
        host = AM_XcbConnection::open(displayName.c_str(), error);
        if (!host) return false;
        parent = host->createWindow(0, width, height);
        display = AM_XcbConnection::open(displayName.c_str(), error);
        if (!display) return false;
        viewMan = std::make_unique<AM_AGG_ViewMan>(vi, nullptr, display.get(), 0);
        viewMan->setFontsFolderPath(kTestVeraFolder);
        if (auto* context = static_cast<AM_AGG_Context*>(viewMan->getWinContext()))
            context->setBounds(0.0f, 0.0f, float(width), float(height));
        root = new AM_ViewControl(viewMan.get(), {0, 0, float(width), float(height)});
        root->setFlags(0); // play mode
        viewMan->addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return true;
    }
    // `control` under the root, in play mode and visible in every layer.
    void place(AM_ViewControl* control)
    {
        control->setFlags(0);
        root->addChildControl(control, 0xFFFFFFFFu, false);
        control->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    bool show(std::string& error)
    {
        window = AM_EditorWindow::open(*viewMan, *display, parent, width, height, error);
        return window != nullptr;
    }
    void close()
    {
        window.reset();
        viewMan.reset();
        if (host && parent) host->destroyWindow(parent);
        parent = 0;
        AM_AGG_Context::setSystemFontFinder(nullptr);
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tickOnce();
    }
    void pump(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
            tickOnce();
    }
    // A left click at the window point, then `after` ticks for what it sets off.
    void click(float x, float y, int after)
    {
        AM_X11Window& w = window->window();
        const auto px = static_cast<std::int32_t>(x), py = static_cast<std::int32_t>(y);
        w.sendButton(true, 1, px, py, 0);
        w.sendButton(false, 1, px, py, 0x100);
        ticks(after);
    }
    // Everything drawn again after an Expose, as the server sends one when the window shows.
    GoldenPng::Image frame()
    {
        const std::int64_t painted = window->getPaintCount();
        viewMan->invalidateAll();
        xcb_clear_area(display->raw(), 1, window->id(), 0, 0, 0, 0);
        display->sync();
        pump([&] { return window->getPaintCount() > painted; });
        display->sync();
        AM_Win_Context* context = viewMan->getWinContext();
        if (!context) return {};
        return GoldenPng::fromBuffer(context->getPixels(), std::min(width, context->getPixelWidth()),
                                     std::min(height, context->getPixelHeight()), context->getStride());
    }

    // A popup window of ours given time to map and draw (or to take what was sent to it).
    static void settle(AM_PopupMenuWindow& popup)
    {
        popup.connection().sync();
        for (int i = 0; i < 20; ++i)
        {
            popup.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    AM_AGG_ViewMan& vm() { return *viewMan; }
    AM_EditorWindow& editorWindow() { return *window; }
    AM_ViewControl& rootControl() { return *root; }

private:
    void tickOnce()
    {
        window->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const std::int32_t width;
    const std::int32_t height;
    std::unique_ptr<AM_XcbConnection> host;
    std::unique_ptr<AM_XcbConnection> display;
    std::uint32_t parent = 0;
    std::unique_ptr<AM_AGG_ViewMan> viewMan;
    AM_ViewControl* root = nullptr;
    std::unique_ptr<AM_EditorWindow> window;
};
