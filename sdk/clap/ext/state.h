#pragma once

#include "sdk/clap/plugin.h"
#include "sdk/clap/stream.h"

// The whole plug-in as an opaque byte stream for the host's project.
// Main thread.
static constexpr char CLAP_EXT_STATE[] = "clap.state";

extern "C"
{

    typedef struct clap_plugin_state
    {
        bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
        bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
    } clap_plugin_state_t;

    // Main thread: our state changed, so the project needs saving.
    typedef struct clap_host_state
    {
        void (*mark_dirty)(const clap_host_t* host);
    } clap_host_state_t;
}
