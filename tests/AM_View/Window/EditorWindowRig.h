#pragma once

// An editor in a real window on a server of the test's own: the host's connection and the
// parent window it makes, a data folder of the test's own and the editor's options for
// them, and the host's timer. A fixture derives, names its server and, where it needs more,
// calls this SetUp first and returns when it skipped or failed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

class EditorWindowRig : public ::testing::Test
{
protected:
    // The server the fixture's editors open on; one for each test file.
    virtual XvfbServer& xvfb() = 0;

    // Skipped (failed under CI) without a server; else the parent window of the set size,
    // and options for the server and the data folder: the software renderer, and a loader
    // that starts at once.
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(xvfb());
        std::string error;
        host = AM_XcbConnection::open(xvfb().displayName().c_str(), error);
        ASSERT_TRUE(host) << error;
        parent = host->createWindow(0, windowWidth, windowHeight);
        options.display = xvfb().displayName();
        options.dataFolder = data.path;
        options.forceSoftware = true;
        options.loaderTiming = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), 10};
    }
    void TearDown() override
    {
        editor.reset();
        if (host) host->destroyWindow(parent);
    }

    // The host's timer until `done`, two seconds at most.
    void tickUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            editor->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A few turns of the host's timer after the server has the events sent so far.
    void settle()
    {
        editor->connection().sync();
        for (int i = 0; i < 6; ++i)
        {
            editor->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    AM_ViewControl* control(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(editor->viewMan().getRootControl(), name));
    }
    static vec2 middle(const AM_Rect& r) { return {r.x + r.width / 2.0f, r.y + r.height / 2.0f}; }

    // The product's resource folders ("Images", "Scripts") as the data folder holds them.
    void copyResources(std::initializer_list<const char*> folders)
    {
        const std::filesystem::path resources =
            std::filesystem::path(SARVO_TEST_DATA) / ".." / ".." / "resources";
        for (const char* folder : folders)
            std::filesystem::copy(resources / folder, data.path / folder,
                                  std::filesystem::copy_options::recursive);
    }
    // A fixture skin of the test data in place of the product's skin (after copyResources).
    void useFixtureSkin(const char* file)
    {
        std::filesystem::copy_file(std::filesystem::path(SARVO_TEST_DATA) / "view" / "skins" / file,
                                   data.path / "Scripts" / "SarvoPro.txt",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Vera as the data folder's only font, for goldens with text.
    void installVera()
    {
        std::filesystem::create_directories(data.path / "Fonts");
        std::filesystem::copy_file(std::string(kTestVeraFolder) + "/Vera.ttf",
                                   data.path / "Fonts" / "Vera.ttf");
    }

    std::int32_t windowWidth = 1200, windowHeight = 790;
    std::unique_ptr<AM_XcbConnection> host;
    std::uint32_t parent = 0;
    TempFolder data;
    AM_Editor::Options options;
    std::unique_ptr<AM_Editor> editor;
};
