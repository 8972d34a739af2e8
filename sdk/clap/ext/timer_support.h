#pragma once

#include "sdk/clap/plugin.h"

// Periodic calls on the host's main thread. Main thread.
static constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

extern "C"
{

    typedef struct clap_plugin_timer_support
    {
        void (*on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
    } clap_plugin_timer_support_t;

    typedef struct clap_host_timer_support
    {
        // The host may pick another period than asked.
        bool (*register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
        bool (*unregister_timer)(const clap_host_t* host, clap_id timer_id);
    } clap_host_timer_support_t;
}
