#pragma once

#include "sdk/clap/plugin.h"
#include "sdk/clap/stream.h"

// State saving that knows why it is asked (preset, duplicate, project).
// Main thread.
static constexpr char CLAP_EXT_STATE_CONTEXT[] = "clap.state-context/2";

extern "C"
{

    enum clap_plugin_state_context_type
    {
        CLAP_STATE_CONTEXT_FOR_PRESET = 1,
        CLAP_STATE_CONTEXT_FOR_DUPLICATE = 2,
        CLAP_STATE_CONTEXT_FOR_PROJECT = 3,
    };

    typedef struct clap_plugin_state_context
    {
        bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream, uint32_t context_type);
        bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream, uint32_t context_type);
    } clap_plugin_state_context_t;
}
