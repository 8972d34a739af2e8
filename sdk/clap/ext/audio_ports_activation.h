#pragma once

#include "sdk/clap/plugin.h"

// Lets the host switch single ports off (an unconnected side chain, say).
static constexpr char CLAP_EXT_AUDIO_PORTS_ACTIVATION[] = "clap.audio-ports-activation/2";
static constexpr char CLAP_EXT_AUDIO_PORTS_ACTIVATION_COMPAT[] = "clap.audio-ports-activation/draft-2";

extern "C"
{

    typedef struct clap_plugin_audio_ports_activation
    {
        // Main thread. true: set_active may also come on the audio thread while
        // processing.
        bool (*can_activate_while_processing)(const clap_plugin_t* plugin);
        // sample_size is 32, 64 or 0 (unknown); false refuses the change.
        bool (*set_active)(const clap_plugin_t* plugin, bool is_input, uint32_t port_index, bool is_active,
                           uint32_t sample_size);
    } clap_plugin_audio_ports_activation_t;
}
