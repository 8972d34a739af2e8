/*
 * Chooses the renderer of an editor window and builds its view manager. The entry point at the end
 * reads the stored preference, probes the X display if a device renderer is wanted, and hands both
 * results to decide, which falls back to the CPU renderer when the probe reports a problem. build
 * then logs the decision, makes the matching view manager and gives it the display's DPI factor.
 * Probe, DPI query and view manager share the one connection passed in.
 */
#include "AM_View/AM_Win_View/AM_RendererChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "AM_View/AM_DX2D_ViewGraphic/AM_DX2D_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_Win_View/AM_AGG_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/d2d/D2D.h"
#include "platform/x11/AM_XcbConnection.h"

namespace AM_RendererChoice
{

const char* requestedName(std::int32_t mode)
{
    switch (mode)
    {
    case kSoftware: return "CPU";
    case kHybrid: return "DirectX Hybrid";
    default: return "DirectX";
    }
}

// Null means no preference and gives native, while a string that matches none of the names gives
// software. The comparison is exact, so "directx" in lower case also ends on the CPU renderer.
std::int32_t modeOfValue(const char* value)
{
    if (!value)
        return kNative;
    for (const char* native : {"DirectX", "DirectX Native"})
        if (std::strcmp(value, native) == 0)
            return kNative;
    for (const char* hybrid : {"DirectX Hybrid", "Direct 2D HiDPI", "Direct 2D"})
        if (std::strcmp(value, hybrid) == 0)
            return kHybrid;
    return kSoftware;
}

// Acts as a filter over the preferences it is handed: anything but the one plain entry it looks
// for is ignored. A later match overwrites an earlier one.
void PreferenceReader::setPreference(const char* section, const char* name, const char* value, std::int32_t,
                                     std::int32_t kind, bool)
{
    if (kind != AM_Preferences::kKindPlain || !section || !name || std::strcmp(section, "AllViews") != 0 ||
        std::strcmp(name, "Windows Renderer") != 0)
        return;
    found = true;
    // An empty value is turned into null so that it counts as unset and gives native; passed on as
    // it is, it would match no name and select software.
    mode = modeOfValue(value && *value ? value : nullptr);
}

namespace
{
// The pointer leads into the connection's own setup data, so it is not freed and is valid only as
// long as the connection.
xcb_screen_t* firstScreen(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}
} // namespace

// Answers an empty string when device rendering works, otherwise the reason it does not. It goes
// through the real steps, up to a 1 x 1 target on the window, instead of trusting the extension
// query alone.
std::string deviceRuntimeProblem(xcb_connection_t* c, std::uint32_t window)
{
    if (!c || xcb_connection_has_error(c))
        return "no X connection";
    static const char kRender[] = "RENDER";
    xcb_query_extension_reply_t* ext =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kRender - 1, kRender), nullptr);
    // The reply is null when the query failed, and the flag must be read before the reply is
    // freed.
    const bool render = ext && ext->present;
    std::free(ext);
    if (!render)
        return "the X server offers no RENDER";
    AM_DXWatchConnections();
    xcb_screen_t* screen = firstScreen(c);
    // Without a window the probe makes its target on the root window.
    if (!window && screen)
        window = screen->root;
    d2d::Ref<d2d::ID2D1Factory> factory;
    if (d2d::FAILED(d2d::D2D1CreateFactory(d2d::D2D1_FACTORY_TYPE_SINGLE_THREADED, &factory)) || !factory)
        return "no device factory";
    d2d::D2D1_RENDER_TARGET_PROPERTIES props;
    const d2d::D2D1_HWND_RENDER_TARGET_PROPERTIES windowProps{c, window, {1, 1}, d2d::D2D1_PRESENT_OPTIONS_NONE};
    d2d::Ref<d2d::ID2D1HwndRenderTarget> target;
    if (d2d::FAILED(factory->CreateHwndRenderTarget(props, windowProps, &target)) || !target)
        return "no surface on the window";
    return {};
}

// Finds the number after the key in a resource string of lines. "Foo.Xft.dpi: 96\nXft.dpi: 144"
// gives 144: the first hit follows a dot and is passed over, the second follows a line end.
std::optional<float> parseXftDpi(const std::string& resources)
{
    static const char kKey[] = "Xft.dpi:";
    std::size_t at = 0;
    while ((at = resources.find(kKey, at)) != std::string::npos)
    {
        // Only at the start of a line: "Foo.Xft.dpi" is another resource.
        if (at == 0 || resources[at - 1] == '\n')
        {
            const char* text = resources.c_str() + at + sizeof kKey - 1;
            char* end = nullptr;
            const float value = std::strtof(text, &end);
            if (end != text && std::isfinite(value) && value > 0.0f)
                return value;
            // The first entry at a line start decides. If its number is missing, not finite or not
            // positive, later lines are not tried.
            return std::nullopt;
        }
        at += sizeof kKey - 1;
    }
    return std::nullopt;
}

AM_WindowDpiInfo queryDisplayDpi(xcb_connection_t* c)
{
    AM_WindowDpiInfo info;
    xcb_screen_t* screen = c && !xcb_connection_has_error(c) ? firstScreen(c) : nullptr;
    if (!screen)
        return info;
    std::string resources;
    // The length is counted in 32-bit units, so up to 256 KiB of resources are read.
    if (xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 16),
            nullptr))
    {
        resources.assign(static_cast<const char*>(xcb_get_property_value(p)),
                         std::size_t(std::max(0, xcb_get_property_value_length(p))));
        std::free(p);
    }
    if (const std::optional<float> dpi = parseXftDpi(resources))
    {
        // The cap keeps the rounded value small enough for the integer conversion, whatever number
        // the resource holds.
        info.dpiX = info.dpiY = std::uint32_t(std::lround(std::min(*dpi, 10000.0f)));
        info.dpiFound = true;
        info.dpiSource = "Xft.dpi";
    }
    else if (screen->width_in_millimeters > 0 && screen->height_in_millimeters > 0)
    {
        // Pixels per inch from the reported size: 1920 pixels on 508 mm are 1920 * 25.4 / 508 =
        // 96.
        info.dpiX = std::uint32_t(std::lround(screen->width_in_pixels * 25.4 / screen->width_in_millimeters));
        info.dpiY = std::uint32_t(std::lround(screen->height_in_pixels * 25.4 / screen->height_in_millimeters));
        // A very large reported size can round down to 0 on an axis; both axes then go back to 96
        // and the result counts as not found.
        info.dpiFound = info.dpiX > 0 && info.dpiY > 0;
        if (!info.dpiFound)
            info.dpiX = info.dpiY = 96;
        else
            info.dpiSource = "monitor size";
    }
    // The larger axis sets the factor, and it never drops below 1: 144 gives 1.5, 72 gives 1.
    info.scale = std::max(1.0f, float(std::max(info.dpiX, info.dpiY)) / 96.0f);
    return info;
}

Decision decide(std::int32_t requested, bool runtimePresent)
{
    Decision d;
    d.requested = requested;
    char line[256];
    if ((requested == kHybrid || requested == kNative) && runtimePresent)
    {
        d.effective = requested;
        std::snprintf(line, sizeof line, "Windows renderer preference requested='%s' effective='%s'",
                      requestedName(requested), requested == kNative ? "DirectX" : "DirectX Hybrid");
    }
    else
    {
        d.effective = kSoftware;
        std::snprintf(line, sizeof line, "Windows renderer preference requested='%s' effective='CPU' reason='%s'",
                      requestedName(requested),
                      requested == kSoftware ? "CPU requested" : "DirectX runtime unavailable");
    }
    d.logLine = line;
    return d;
}

std::unique_ptr<AM_Win_ViewMan> build(const Decision& d, AM_View_Interface* viewInterface, void* owner,
                                      AM_XcbConnection* display, std::uint32_t parentWindow)
{
    AM_STD::logPrintf("%s", d.logLine.c_str());
    std::unique_ptr<AM_Win_ViewMan> viewMan;
    if (d.effective == kSoftware)
        viewMan = std::make_unique<AM_AGG_ViewMan>(viewInterface, owner, display, parentWindow);
    else
        viewMan = std::make_unique<AM_DX2D_ViewMan>(viewInterface, owner, display, parentWindow,
                                                    d.effective == kNative ? AM_DX2D_ViewMan::kNative : 0);
    const AM_WindowDpiInfo dpi = queryDisplayDpi(display ? display->raw() : nullptr);
    AM_RendererRuntime::get().setWindowDpi(dpi);
    viewMan->setDpiScale(dpi.scale);
    return viewMan;
}

} // namespace AM_RendererChoice

std::unique_ptr<AM_Win_ViewMan> CreateWindowsViewMan(AM_View_Interface* viewInterface, void* owner,
                                                     AM_XcbConnection* display, std::uint32_t parentWindow)
{
    using namespace AM_RendererChoice;
    // Native stays the choice when there is no interface, no product name to look preferences up
    // by, or no stored entry.
    std::int32_t mode = kNative;
    if (viewInterface)
    {
        AM_ProcessDescription description{};
        viewInterface->getProcessDescription(description);
        if (description.productName[0])
        {
            const AM_PluginNames names = description.toPluginNames();
            PreferenceReader reader;
            AM_Preferences::load(&names, reader);
            if (reader.found)
                mode = reader.mode;
        }
    }
    bool present = false;
    // The probe waits for the server's answers, so it is skipped for software, where its result
    // would not change the decision.
    if (mode != kSoftware)
        present = deviceRuntimeProblem(display ? display->raw() : nullptr, parentWindow).empty();
    return build(decide(mode, present), viewInterface, owner, display, parentWindow);
}
