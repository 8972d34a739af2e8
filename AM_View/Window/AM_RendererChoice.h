#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "AM_View/Cairo/AM_WindowsDXContext.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "ObjectLibrary/AM_Preferences.h"

class AM_View_Interface;
class AM_XcbConnection;
struct xcb_connection_t;

// Which renderer draws an editor: the "AllViews"/"Windows Renderer" preference asks for
// one, the display decides whether the device-drawn ones can run, and the display's DPI
// sets the editor's DPI factor.
namespace AM_RendererChoice
{
inline constexpr std::int32_t kSoftware = 0;
inline constexpr std::int32_t kHybrid = 1;
inline constexpr std::int32_t kNative = 2;

// "CPU", "DirectX Hybrid", "DirectX".
const char* requestedName(std::int32_t mode);
// The mode a preference value asks for, compared exactly: a missing value, "DirectX" or
// "DirectX Native" the native renderer; "DirectX Hybrid", "Direct 2D HiDPI" or
// "Direct 2D" the hybrid; everything else (among them "CPU") the software renderer.
std::int32_t modeOfValue(const char* value);

// Reads the renderer entry of a preferences file; other entries and audio preferences
// pass by.
class PreferenceReader final : public AM_IPreferencesStorage
{
public:
    void setPreference(const char* section, const char* name, const char* value, std::int32_t id,
                       std::int32_t kind, bool write) override;
    std::optional<std::string> getPreference(const char*, const char*, std::int32_t) override
    {
        return std::nullopt;
    }
    void setAuthor(const char*) override {}

    bool found = false;
    std::int32_t mode = kNative;
};

// The device-drawn renderers need an X server with RENDER and a surface of the device
// layer on the window (the root window when there is none yet). Empty when they can run,
// else the reason.
std::string deviceRuntimeProblem(xcb_connection_t* connection, std::uint32_t window);

// "Xft.dpi" of an X resource text; nothing when it holds no positive value.
std::optional<float> parseXftDpi(const std::string& resources);
// GDK_SCALE's whole factor, 1 to 8; nothing for anything else.
std::optional<float> parseGdkScale(const char* text);
// The display's DPI: Xft.dpi of the X resources, else the screen's physical size, else
// 96; the scale is the larger DPI over 96, never below 1, or GDK_SCALE where it is set.
AM_WindowDpiInfo queryDisplayDpi(xcb_connection_t* connection);

struct Decision
{
    std::int32_t requested = kNative;
    std::int32_t effective = kNative;
    std::string logLine;
};
// What a requested mode becomes with or without the device runtime, and the log line.
Decision decide(std::int32_t requested, bool runtimePresent);

// Builds the view manager of the decision: a device-drawn one (native or hybrid) or the
// software one, with the display's DPI factor.
std::unique_ptr<AM_Win_ViewMan> build(const Decision& decision, AM_View_Interface* viewInterface, void* owner,
                                      AM_XcbConnection* display, std::uint32_t parentWindow);
// The view manager of a requested mode, after asking the display whether it can run.
std::unique_ptr<AM_Win_ViewMan> buildRequested(std::int32_t requested, AM_View_Interface* viewInterface, void* owner,
                                               AM_XcbConnection* display, std::uint32_t parentWindow);
} // namespace AM_RendererChoice

// The editor's view manager for a host window: the preference of the plug-in's
// preferences file (the native renderer without one), the runtime's answer, the DPI.
// Every format adapter and test makes its editors here. The caller owns the result and
// initialises it.
std::unique_ptr<AM_Win_ViewMan> CreateWindowsViewMan(AM_View_Interface* viewInterface, void* owner,
                                                     AM_XcbConnection* display, std::uint32_t parentWindow);
