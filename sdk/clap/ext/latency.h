#pragma once

#include "sdk/clap/plugin.h"

// Processing delay the host compensates for.
static constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

extern "C"
{

    // Main thread, and only while active (or in activate).
    typedef struct clap_plugin_latency
    {
        uint32_t (*get)(const clap_plugin_t* plugin);
    } clap_plugin_latency_t;

    // Main thread. A latency change while active needs clap_host_t::request_restart
    // first; the host then re-reads it around the reactivation.
    typedef struct clap_host_latency
    {
        void (*changed)(const clap_host_t* host);
    } clap_host_latency_t;
}
