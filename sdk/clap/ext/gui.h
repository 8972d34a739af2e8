#pragma once

#include "sdk/clap/plugin.h"

// The editor. Embedded: the host gives a parent window (set_parent) after
// create. Floating: we own a top-level window. All functions on the main
// thread. Sizes are in pixels of the host's scale (see set_scale).
static constexpr char CLAP_EXT_GUI[] = "clap.gui";

// Window systems a host may offer.
static constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
static constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
static constexpr char CLAP_WINDOW_API_UIKIT[] = "uikit";
static constexpr char CLAP_WINDOW_API_X11[] = "x11";
static constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland";

extern "C"
{

    typedef void* clap_hwnd;
    typedef void* clap_nsview;
    typedef void* clap_uiview;
    typedef unsigned long clap_xwnd;

    // A native window handle; which member is valid follows api.
    typedef struct clap_window
    {
        const char* api;
        union
        {
            clap_nsview cocoa;
            clap_uiview uikit;
            clap_xwnd x11;
            clap_hwnd win32;
            void* ptr;
        };
    } clap_window_t;

    typedef struct clap_gui_resize_hints
    {
        bool can_resize_horizontally;
        bool can_resize_vertically;
        bool preserve_aspect_ratio;
        uint32_t aspect_ratio_width;
        uint32_t aspect_ratio_height;
    } clap_gui_resize_hints_t;

    typedef struct clap_plugin_gui
    {
        bool (*is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
        bool (*get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
        // Makes the editor's objects; no window yet for the embedded case.
        bool (*create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
        void (*destroy)(const clap_plugin_t* plugin);
        // false when we work the scale out ourselves (or the window API is not
        // pixel-based); the host then leaves scaling to us.
        bool (*set_scale)(const clap_plugin_t* plugin, double scale);
        bool (*get_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
        bool (*can_resize)(const clap_plugin_t* plugin);
        bool (*get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
        // Turns the host's proposal into the nearest size we accept.
        bool (*adjust_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
        bool (*set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
        bool (*set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
        bool (*set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
        void (*suggest_title)(const clap_plugin_t* plugin, const char* title);
        bool (*show)(const clap_plugin_t* plugin);
        bool (*hide)(const clap_plugin_t* plugin);
    } clap_plugin_gui_t;

    typedef struct clap_host_gui
    {
        void (*resize_hints_changed)(const clap_host_t* host);
        // We want another size; when the host answers true it calls our set_size.
        bool (*request_resize)(const clap_host_t* host, uint32_t width, uint32_t height);
        bool (*request_show)(const clap_host_t* host);
        bool (*request_hide)(const clap_host_t* host);
        // Our floating window was closed (was_destroyed: by the system).
        void (*closed)(const clap_host_t* host, bool was_destroyed);
    } clap_host_gui_t;
}
