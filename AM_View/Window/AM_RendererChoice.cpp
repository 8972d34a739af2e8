/*
 * Picks the renderer for an editor window, builds its view manager and gives it the display's DPI
 * factor. CreateWindowsViewMan reads the preference through PreferenceReader and hands the mode to
 * buildRequested, which probes the X server with deviceRuntimeProblem unless software was asked
 * for. decide turns the request and the probe's answer into a Decision without touching the
 * display. build then logs that decision, constructs the manager, and stores and applies what
 * queryDisplayDpi found. A failed probe ends in the software renderer, not in an error.
 */
#include "AM_View/Window/AM_RendererChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "AM_View/Window/AM_DX2D_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Window/AM_AGG_ViewMan.h"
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

std::int32_t modeOfValue(const char* value)
{
    // The comparisons below are case-sensitive, so "directx" ends in the software renderer, while
    // a null value gives the native one.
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

void PreferenceReader::setPreference(const char* section, const char* name, const char* value, std::int32_t,
                                     std::int32_t kind, bool)
{
    // The null tests stand before strcmp, which must not be given a null pointer.
    if (kind != AM_Preferences::kKindPlain || !section || !name || std::strcmp(section, "AllViews") != 0 ||
        std::strcmp(name, "Windows Renderer") != 0)
        return;
    // A later matching entry overwrites an earlier one. An empty value is passed on as null, so it
    // counts as missing and gives the native renderer; passed as it is, it would match no name and
    // give software.
    found = true;
    mode = modeOfValue(value && *value ? value : nullptr);
}

namespace
{
xcb_screen_t* firstScreen(xcb_connection_t* c)
{
    // The connection must be free of errors here: xcb_get_setup returns null for a broken one, and
    // the iterator would read through it. Both callers test that first.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}
} // namespace

std::string deviceRuntimeProblem(xcb_connection_t* c, std::uint32_t window)
{
    if (!c || xcb_connection_has_error(c))
        return "no X connection";
    static const char kRender[] = "RENDER";
    // The name's length leaves out the terminating zero, so six bytes are sent. The reply is null
    // when the request fails, and it is ours to free once the flag has been copied out.
    xcb_query_extension_reply_t* ext =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kRender - 1, kRender), nullptr);
    const bool render = ext && ext->present;
    std::free(ext);
    if (!render)
        return "the X server offers no RENDER";
    AM_DXWatchConnections();
    xcb_screen_t* screen = firstScreen(c);
    if (!window && screen)
        window = screen->root;
    d2d::Ref<d2d::ID2D1Factory> factory;
    if (d2d::FAILED(d2d::D2D1CreateFactory(d2d::D2D1_FACTORY_TYPE_SINGLE_THREADED, &factory)) || !factory)
        return "no device factory";
    d2d::D2D1_RENDER_TARGET_PROPERTIES props;
    // One pixel by one is enough: the target is a trial that is not handed on, and only whether it
    // can be created counts.
    const d2d::D2D1_HWND_RENDER_TARGET_PROPERTIES windowProps{c, window, {1, 1}, d2d::D2D1_PRESENT_OPTIONS_NONE};
    d2d::Ref<d2d::ID2D1HwndRenderTarget> target;
    if (d2d::FAILED(factory->CreateHwndRenderTarget(props, windowProps, &target)) || !target)
        return "no surface on the window";
    return {};
}

std::optional<float> parseXftDpi(const std::string& resources)
{
    static const char kKey[] = "Xft.dpi:";
    std::size_t at = 0;
    while ((at = resources.find(kKey, at)) != std::string::npos)
    {
        // Only at the start of a line: "Foo.Xft.dpi" is another resource.
        if (at == 0 || resources[at - 1] == '\n')
        {
            // strtof skips leading blanks, so "Xft.dpi:\t144" gives 144.
            const char* text = resources.c_str() + at + sizeof kKey - 1;
            char* end = nullptr;
            const float value = std::strtof(text, &end);
            // strtof also accepts "inf" and "nan", hence the finite test. The first line with the
            // key decides: if its value is unusable the search ends with nothing and does not go
            // on to a later line.
            if (end != text && std::isfinite(value) && value > 0.0f)
                return value;
            return std::nullopt;
        }
        at += sizeof kKey - 1;
    }
    return std::nullopt;
}

std::optional<float> parseGdkScale(const char* text)
{
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number: "2" gives 2, while "1.5" and "2x" stop before the end and
    // give nothing. An overflowing number is clamped by strtol and then fails the range test.
    if (*end != 0 || value < 1 || value > 8) return std::nullopt;
    return static_cast<float>(value);
}

namespace
{
// The physical size of the RandR monitor the desktop calls primary (the first listed
// when none is): pixels and millimetres, or nothing without RandR 1.5 or a monitor that
// reports its size.
struct MonitorSize
{
    std::uint32_t widthPx, heightPx, widthMm, heightMm;
};

std::optional<MonitorSize> randrMonitorSize(xcb_connection_t* c, xcb_window_t root)
{
    // This record belongs to the connection's cache and must not be freed, unlike the replies
    // below.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return std::nullopt;
    xcb_randr_query_version_reply_t* version =
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    // The monitor list came with RandR 1.5, so a server that answers 1.4 is not asked for it.
    const bool monitors = version && (version->major_version > 1 || version->minor_version >= 5);
    std::free(version);
    if (!monitors) return std::nullopt;
    xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr);
    if (!reply) return std::nullopt;
    std::optional<MonitorSize> found;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
         xcb_randr_monitor_info_next(&it))
    {
        const xcb_randr_monitor_info_t& m = *it.data;
        // A monitor without a physical size gives no DPI, and its zero millimetres would become a
        // divisor later. A primary one without a size is passed over too, which leaves the first
        // usable monitor as the answer.
        if (m.width == 0 || m.height == 0 || m.width_in_millimeters == 0 || m.height_in_millimeters == 0) continue;
        if (!found || m.primary)
            found = MonitorSize{m.width, m.height, m.width_in_millimeters, m.height_in_millimeters};
        if (m.primary) break;
    }
    // The monitor records lie inside the reply; found holds copies of the numbers, so it outlives
    // the free.
    std::free(reply);
    return found;
}

// Works out pixels per inch on each axis: 1920 pixels over 508 mm give 1920 x 25.4 / 508 = 96. On
// an unusable size it returns false and leaves info untouched, so the caller can try its next
// source.
bool dpiOfSize(AM_WindowDpiInfo& info, double widthPx, double heightPx, double widthMm, double heightMm)
{
    if (widthMm <= 0.0 || heightMm <= 0.0) return false;
    const auto dpiX = std::lround(widthPx * 25.4 / widthMm);
    const auto dpiY = std::lround(heightPx * 25.4 / heightMm);
    if (dpiX <= 0 || dpiY <= 0 || dpiX > 10000 || dpiY > 10000) return false;
    info.dpiX = std::uint32_t(dpiX);
    info.dpiY = std::uint32_t(dpiY);
    info.dpiFound = true;
    return true;
}
} // namespace

AM_WindowDpiInfo queryDisplayDpi(xcb_connection_t* c)
{
    AM_WindowDpiInfo info;
    xcb_screen_t* screen = c && !xcb_connection_has_error(c) ? firstScreen(c) : nullptr;
    // Without a screen the defaults go back at once, and GDK_SCALE is not looked at either.
    if (!screen)
        return info;
    std::string resources;
    // The length is counted in 32-bit words, so up to 256 KiB of resources are read. The value
    // carries no terminating zero, which is why the string below is assigned with its length.
    if (xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 16),
            nullptr))
    {
        resources.assign(static_cast<const char*>(xcb_get_property_value(p)),
                         std::size_t(std::max(0, xcb_get_property_value_length(p))));
        std::free(p);
    }
    // The sources are tried in order of preference, and the first that yields a DPI also names
    // itself in dpiSource.
    if (const std::optional<float> dpi = parseXftDpi(resources))
    {
        info.dpiX = info.dpiY = std::uint32_t(std::lround(std::min(*dpi, 10000.0f)));
        info.dpiFound = true;
        info.dpiSource = "Xft.dpi";
    }
    else if (const std::optional<MonitorSize> m = randrMonitorSize(c, screen->root);
             m && dpiOfSize(info, m->widthPx, m->heightPx, m->widthMm, m->heightMm))
        info.dpiSource = "monitor size";
    // Servers without RandR's monitor list still give the whole screen's size.
    else if (dpiOfSize(info, screen->width_in_pixels, screen->height_in_pixels, screen->width_in_millimeters,
                       screen->height_in_millimeters))
        info.dpiSource = "screen size";
    // 144 DPI gives a scale of 1.5; 72 DPI would give 0.75 and is raised to 1.
    info.scale = std::max(1.0f, float(std::max(info.dpiX, info.dpiY)) / 96.0f);
    // A desktop that scales its windows by a whole factor says so in GDK_SCALE; it
    // stands for the window scale where the X resources only give the text's DPI.
    if (const std::optional<float> windowScale = parseGdkScale(std::getenv("GDK_SCALE")))
    {
        // Only the scale is replaced, even by a smaller one: with Xft.dpi 192 and GDK_SCALE 1 the
        // scale is 1 while dpiX and dpiY stay 192.
        info.scale = *windowScale;
        info.dpiSource = "GDK_SCALE";
    }
    return info;
}

Decision decide(std::int32_t requested, bool runtimePresent)
{
    Decision d;
    d.requested = requested;
    char line[256];
    // Hybrid and native fall back straight to software; a native request is not retried as hybrid.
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
    AM_View_Controls::provideControlClasses();
    std::unique_ptr<AM_Win_ViewMan> viewMan;
    // The effective mode counts here, not the requested one. Native and hybrid share one class and
    // differ in the flag passed last.
    if (d.effective == kSoftware)
        viewMan = std::make_unique<AM_AGG_ViewMan>(viewInterface, owner, display, parentWindow);
    else
        viewMan = std::make_unique<AM_DX2D_ViewMan>(viewInterface, owner, display, parentWindow,
                                                    d.effective == kNative ? AM_DX2D_ViewMan::kNative : 0);
    // The full DPI record goes to the shared runtime, while the manager gets the scale alone. A
    // null display yields the default record.
    const AM_WindowDpiInfo dpi = queryDisplayDpi(display ? display->raw() : nullptr);
    AM_RendererRuntime::get().setWindowDpi(dpi);
    viewMan->setDpiScale(dpi.scale);
    return viewMan;
}

std::unique_ptr<AM_Win_ViewMan> buildRequested(std::int32_t requested, AM_View_Interface* viewInterface, void* owner,
                                               AM_XcbConnection* display, std::uint32_t parentWindow)
{
    bool present = false;
    // A software request skips the probe; present then stays false, which decide does not look at
    // for that mode.
    if (requested != kSoftware)
        present = deviceRuntimeProblem(display ? display->raw() : nullptr, parentWindow).empty();
    return build(decide(requested, present), viewInterface, owner, display, parentWindow);
}

} // namespace AM_RendererChoice

std::unique_ptr<AM_Win_ViewMan> CreateWindowsViewMan(AM_View_Interface* viewInterface, void* owner,
                                                     AM_XcbConnection* display, std::uint32_t parentWindow)
{
    using namespace AM_RendererChoice;
    std::int32_t mode = kNative;
    if (viewInterface)
    {
        AM_ProcessDescription description{};
        viewInterface->getProcessDescription(description);
        // Without a product name no preferences are loaded and the native mode set above stands,
        // as it does when the file has no renderer entry.
        if (description.productName[0])
        {
            const AM_PluginNames names = description.toPluginNames();
            PreferenceReader reader;
            AM_Preferences::load(&names, reader);
            if (reader.found)
                mode = reader.mode;
        }
    }
    return AM_RendererChoice::buildRequested(mode, viewInterface, owner, display, parentWindow);
}
