/*
 * Pins down which renderer an editor gets and at what scale, first by plain calls on text, then
 * against X servers the tests start themselves. Preference text is read into a PreferenceReader,
 * its mode and a runtime flag go through decide, and the resulting Decision goes to build, whose
 * view manager is then classified by its dynamic type. The window tests reach the same choice
 * through CreateWindowsViewMan and ask queryDisplayDpi for the scale over a live connection, which
 * must be open before the root window is asked for. A decision's log line is compared whole, so a
 * change of its wording fails here.
 */
#include "AM_View/Window/AM_RendererChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "AM_View/Cairo/AM_DX2D_Context.h"
#include "AM_View/Window/AM_DX2D_ViewMan.h"
#include "AM_View/Hybrid/AM_DXHybrid_Context.h"
#include "AM_View/Window/AM_AGG_ViewMan.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XvfbServer.h"

using namespace AM_RendererChoice;

namespace
{
// The entry goes between single quotes unescaped, so it must not contain a quote itself.
std::string preferenceLine(const char* entry)
{
    return std::string("V_PROPERTY name='Preference' id='7' value='") + entry + "'\n";
}

// Which renderer an editor got: 0 software, 1 hybrid, 2 native.
std::int32_t rendererOf(AM_Win_ViewMan& vm)
{
    if (dynamic_cast<AM_AGG_ViewMan*>(&vm))
        return kSoftware;
    auto* dx = dynamic_cast<AM_DX2D_ViewMan*>(&vm);
    // -1 equals none of the renderer constants, so an unexpected type fails the comparison in the
    // caller.
    if (!dx)
        return -1;
    // Hybrid and native share one view manager class, so the cast alone cannot tell them apart.
    return dx->isNative() ? kNative : kHybrid;
}
} // namespace

// What the preference asks for and what the editor gets, with the device runtime there.
TEST(RendererChoice, PreferenceTable)
{
    // An empty renderer name means native, but an unknown one means software: "directx" in lower
    // case is expected to give CPU. The log names the mode and not the entry's text, so "Direct
    // 2D" is logged as 'DirectX Hybrid'.
    const struct
    {
        const char* entry; // nullptr: no entry in the file
        // Whether the reader took the entry as its own. "AudioPrefs:Windows Renderer:CPU" names
        // CPU but is not taken, so the result stays native.
        bool found;
        std::int32_t effective;
        const char* log;
    } table[] = {
        {nullptr, false, kNative, "Windows renderer preference requested='DirectX' effective='DirectX'"},
        {"AllViews:Windows Renderer:", true, kNative,
         "Windows renderer preference requested='DirectX' effective='DirectX'"},
        {"AllViews:Windows Renderer:DirectX", true, kNative,
         "Windows renderer preference requested='DirectX' effective='DirectX'"},
        {"AllViews:Windows Renderer:DirectX Native", true, kNative,
         "Windows renderer preference requested='DirectX' effective='DirectX'"},
        {"AllViews:Windows Renderer:Direct 2D HiDPI", true, kHybrid,
         "Windows renderer preference requested='DirectX Hybrid' effective='DirectX Hybrid'"},
        {"AllViews:Windows Renderer:Direct 2D", true, kHybrid,
         "Windows renderer preference requested='DirectX Hybrid' effective='DirectX Hybrid'"},
        {"AllViews:Windows Renderer:CPU", true, kSoftware,
         "Windows renderer preference requested='CPU' effective='CPU' reason='CPU requested'"},
        {"AllViews:Windows Renderer:directx", true, kSoftware,
         "Windows renderer preference requested='CPU' effective='CPU' reason='CPU requested'"},
        // Audio preferences and other sections are not the renderer's.
        {"AudioPrefs:Windows Renderer:CPU", false, kNative,
         "Windows renderer preference requested='DirectX' effective='DirectX'"},
        {"All:Windows Renderer:CPU", false, kNative,
         "Windows renderer preference requested='DirectX' effective='DirectX'"},
    };
    for (const auto& t : table)
    {
        SCOPED_TRACE(t.entry ? t.entry : "(no entry)");
        // A fresh reader for each row, so that found and mode do not carry over from the row
        // before.
        PreferenceReader reader;
        // An unrelated property comes first, which the reader must pass over; in the row without
        // an entry it is the whole text.
        std::string text = "V_PROPERTY name='Author' id='0' value='someone'\n";
        if (t.entry)
            text += preferenceLine(t.entry);
        AM_Preferences::readPropertyLines(text.c_str(), reader);
        EXPECT_EQ(reader.found, t.found);
        // The reader's mode counts only when an entry was found; otherwise native is requested.
        const Decision d = decide(reader.found ? reader.mode : kNative, true);
        EXPECT_EQ(d.effective, t.effective);
        EXPECT_EQ(d.logLine, t.log);

        // The capture starts before build, which must log the decision's line exactly once.
        TestLogCapture log;
        auto vm = build(d, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(vm, nullptr);
        EXPECT_EQ(rendererOf(*vm), t.effective);
        EXPECT_EQ(TestLogCapture::countEqual(t.log), 1);
        EXPECT_EQ(vm->getDpiScale(), 1.0f) << "no display: 96 DPI";
    }
}

TEST(RendererChoice, WithoutTheRuntimeTheSoftwareRendererDraws)
{
    // Both device modes fall back to software, while the log keeps the name of the one requested.
    for (std::int32_t mode : {kNative, kHybrid})
    {
        const Decision d = decide(mode, false);
        EXPECT_EQ(d.effective, kSoftware);
        EXPECT_EQ(d.logLine, std::string("Windows renderer preference requested='") + requestedName(mode) +
                                 "' effective='CPU' reason='DirectX runtime unavailable'");
    }
    // An empty string means the device renderers can run, so a null connection has to yield a
    // reason.
    EXPECT_FALSE(deviceRuntimeProblem(nullptr, 0).empty());
}

TEST(RendererChoice, XftDpiIsReadFromTheResourceText)
{
    // The setting may stand on a later line and may lack a final newline, but its name must match
    // from the line's start: "Other.Xft.dpi" gives nothing. Text and negative numbers give no
    // value either.
    const struct
    {
        const char* resources;
        float dpi; // 0: none
    } table[] = {{"Xft.dpi:\t144\n", 144.0f},
                 {"Xft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120.0f},
                 {"Xft.dpi: 96.5", 96.5f},
                 {"Other.Xft.dpi:\t200\n", 0.0f},
                 {"Xft.dpi:\tlarge\n", 0.0f},
                 {"Xft.dpi:\t-5\n", 0.0f},
                 {"", 0.0f}};
    for (const auto& t : table)
    {
        const std::optional<float> got = parseXftDpi(t.resources);
        EXPECT_EQ(got.has_value(), t.dpi > 0.0f) << t.resources;
        if (got)
        {
            EXPECT_FLOAT_EQ(*got, t.dpi) << t.resources;
        }
    }
}

namespace
{
// An X server of its own (optionally without RENDER) and one connection to it.
struct Display
{
    explicit Display(const std::string& arguments) : server(arguments)
    {
        if (server.running())
            connection = AM_XcbConnection::open(server.displayName().c_str(), error);
    }
    xcb_connection_t* raw() const { return connection ? connection->raw() : nullptr; }
    // Takes the first screen's root and needs an open connection, since the setup is read without
    // a null check.
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(raw())).data->root; }
    void setResources(const std::string& text)
    {
        // Replace mode drops the resources of an earlier call, so each text stands alone. The
        // format of 8 makes the length a count of bytes, without the terminator.
        xcb_change_property(raw(), XCB_PROP_MODE_REPLACE, root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            std::uint32_t(text.size()), text.data());
        connection->sync();
    }
    // Declared before the connection, so it is destroyed after it: the connection closes while its
    // server still exists.
    XvfbServer server;
    std::string error;
    std::unique_ptr<AM_XcbConnection> connection;
};
} // namespace

// GDK_SCALE names a whole window scale; anything else is no scale.
TEST(RendererChoice, GdkScaleIsAWholeFactor)
{
    // Accepted values run from 1 to 8, with 0 and 9 just outside. "1.5" is refused whole, not cut
    // down to 1.
    const struct
    {
        const char* text;
        float scale; // 0: none
    } table[] = {{"2", 2.0f}, {"1", 1.0f}, {"8", 8.0f}, {"0", 0.0f}, {"9", 0.0f}, {"1.5", 0.0f},
                 {"two", 0.0f}, {"", 0.0f}, {nullptr, 0.0f}};
    for (const auto& t : table)
    {
        const std::optional<float> got = parseGdkScale(t.text);
        // A null text must not be streamed into the message, hence the substitute.
        EXPECT_EQ(got.has_value(), t.scale > 0.0f) << (t.text ? t.text : "(unset)");
        if (got)
        {
            EXPECT_FLOAT_EQ(*got, t.scale);
        }
    }
}

// With RENDER the editor gets the renderer it asks for (native without a preference);
// without RENDER the software renderer with the runtime's reason.
TEST(RendererChoiceWindow, TheXServerDecidesWhetherTheDeviceRenderersRun)
{
    const struct
    {
        const char* arguments;
        std::int32_t renderer;
        const char* log;
    } table[] = {
        {"", kNative, "Windows renderer preference requested='DirectX' effective='DirectX'"},
        {"-extension RENDER", kSoftware,
         "Windows renderer preference requested='DirectX' effective='CPU' reason='DirectX runtime unavailable'"},
    };
    for (const auto& t : table)
    {
        SCOPED_TRACE(t.arguments);
        // Each row needs its own server, because the extension is switched off by a start
        // argument.
        Display display(t.arguments);
        SARVO_REQUIRE_XVFB(display.server);
        ASSERT_TRUE(display.connection) << display.error;
        EXPECT_EQ(deviceRuntimeProblem(display.raw(), 0).empty(), t.renderer != kSoftware);
        TestLogCapture log;
        auto vm = CreateWindowsViewMan(nullptr, nullptr, display.connection.get(), display.root());
        ASSERT_NE(vm, nullptr);
        EXPECT_EQ(rendererOf(*vm), t.renderer);
        EXPECT_EQ(TestLogCapture::countEqual(t.log), 1);
        EXPECT_EQ(vm->getParentWindow(), display.root());
    }
}

// The DPI factor comes from Xft.dpi when the resources have it, else from the screen's
// physical size.
TEST(RendererChoiceWindow, DisplayDpiSetsTheScale)
{
    Display display("");
    SARVO_REQUIRE_XVFB(display.server);
    ASSERT_TRUE(display.connection) << display.error;
    // The scale is the DPI over 96, but not below 1: 144 gives 1.5 and 120 gives 1.25, while 72
    // would give 0.75 and is raised to 1. The reported DPI stays 72.
    const struct
    {
        const char* resources;
        std::uint32_t dpi;
        float scale;
    } table[] = {{"Xft.dpi:\t144\n", 144, 1.5f}, {"Xft.dpi:\t120\n", 120, 1.25f}, {"Xft.dpi:\t72\n", 72, 1.0f}};
    // These rows need GDK_SCALE unset in the environment, as it would override the resource text.
    for (const auto& t : table)
    {
        display.setResources(t.resources);
        const AM_WindowDpiInfo info = queryDisplayDpi(display.raw());
        EXPECT_TRUE(info.dpiFound);
        EXPECT_EQ(info.dpiSource, "Xft.dpi");
        EXPECT_EQ(info.dpiX, t.dpi);
        EXPECT_FLOAT_EQ(info.scale, t.scale) << t.resources;
        // The decision carries no scale, so build has to take it from the display.
        auto vm = build(decide(kSoftware, true), nullptr, nullptr, display.connection.get(), display.root());
        EXPECT_FLOAT_EQ(vm->getDpiScale(), t.scale);
    }
    // A whole window scale of the desktop stands above the text DPI.
    display.setResources("Xft.dpi:\t96\n");
    ::setenv("GDK_SCALE", "2", 1);
    // 96 DPI alone would give a scale of 1, so 2 can only come from the variable. It is unset
    // right after the query because it holds for the whole process and would reach the next case.
    const AM_WindowDpiInfo gdk = queryDisplayDpi(display.raw());
    ::unsetenv("GDK_SCALE");
    EXPECT_EQ(gdk.dpiSource, "GDK_SCALE");
    EXPECT_FLOAT_EQ(gdk.scale, 2.0f);
    display.setResources("Xft.antialias:\t1\n");
    // The new text has no Xft.dpi, so the screen's size decides. That depends on the server, so
    // only lower bounds are checked.
    const AM_WindowDpiInfo fromScreen = queryDisplayDpi(display.raw());
    EXPECT_EQ(fromScreen.dpiSource, "monitor size");
    EXPECT_GT(fromScreen.dpiX, 0u);
    EXPECT_GE(fromScreen.scale, 1.0f);
}
