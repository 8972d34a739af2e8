#pragma once

#include "sdk/clap/plugin.h"

// Real-time or offline (bounce) rendering. Main thread.
static constexpr char CLAP_EXT_RENDER[] = "clap.render";

extern "C"
{

    typedef int32_t clap_plugin_render_mode;

    enum
    {
        CLAP_RENDER_REALTIME = 0,
        // No time limit per block; quality may go up.
        CLAP_RENDER_OFFLINE = 1,
    };

    typedef struct clap_plugin_render
    {
        // true forbids the host from ever rendering us offline.
        bool (*has_hard_realtime_requirement)(const clap_plugin_t* plugin);
        bool (*set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
    } clap_plugin_render_t;
}
