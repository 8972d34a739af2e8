#pragma once

#include "sdk/clap/plugin.h"

// How long the output rings on after the input went silent.
static constexpr char CLAP_EXT_TAIL[] = "clap.tail";

extern "C"
{

    typedef struct clap_plugin_tail
    {
        // Samples; INT32_MAX or more means infinite. Main and audio thread.
        uint32_t (*get)(const clap_plugin_t* plugin);
    } clap_plugin_tail_t;

    typedef struct clap_host_tail
    {
        // Audio thread.
        void (*changed)(const clap_host_t* host);
    } clap_host_tail_t;
}
