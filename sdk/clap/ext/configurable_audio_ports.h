#pragma once

#include "sdk/clap/plugin.h"

// The host proposes channel counts and types per port instead of choosing
// from a list; main thread, plug-in inactive.
static constexpr char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS[] = "clap.configurable-audio-ports/1";
static constexpr char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT[] = "clap.configurable-audio-ports.draft1";

extern "C"
{

    typedef struct clap_audio_port_configuration_request
    {
        bool is_input;
        uint32_t port_index;
        uint32_t channel_count;
        const char* port_type;
        // Type-specific: for "surround" a uint8_t channel map of channel_count
        // entries, for "ambisonic" a clap_ambisonic_config_t, else null.
        const void* port_details;
    } clap_audio_port_configuration_request_t;

    typedef struct clap_plugin_configurable_audio_ports
    {
        // Whether apply_configuration would succeed with these requests.
        bool (*can_apply_configuration)(const clap_plugin_t* plugin,
                                        const clap_audio_port_configuration_request_t* requests,
                                        uint32_t request_count);
        // All requests or none; the host rescans the ports afterwards.
        bool (*apply_configuration)(const clap_plugin_t* plugin,
                                    const clap_audio_port_configuration_request_t* requests,
                                    uint32_t request_count);
    } clap_plugin_configurable_audio_ports_t;
}
