#pragma once

#include "sdk/clap/ext/audio_ports.h"

// A list of ready-made port layouts (mono, stereo, ...) the host may choose
// from, while the plug-in is inactive.
static constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";
// Port details of a configuration without selecting it.
static constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG_INFO[] = "clap.audio-ports-config-info/1";
static constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG_INFO_COMPAT[] = "clap.audio-ports-config-info/draft-0";

extern "C"
{

    typedef struct clap_audio_ports_config
    {
        clap_id id;
        char name[CLAP_NAME_SIZE];
        uint32_t input_port_count;
        uint32_t output_port_count;
        bool has_main_input;
        uint32_t main_input_channel_count;
        const char* main_input_port_type;
        bool has_main_output;
        uint32_t main_output_channel_count;
        const char* main_output_port_type;
    } clap_audio_ports_config_t;

    // Main thread.
    typedef struct clap_plugin_audio_ports_config
    {
        uint32_t (*count)(const clap_plugin_t* plugin);
        bool (*get)(const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
        // Only while inactive; false when the id is unknown.
        bool (*select)(const clap_plugin_t* plugin, clap_id config_id);
    } clap_plugin_audio_ports_config_t;

    typedef struct clap_plugin_audio_ports_config_info
    {
        // CLAP_INVALID_ID when the current layout is none of the list.
        clap_id (*current_config)(const clap_plugin_t* plugin);
        bool (*get)(const clap_plugin_t* plugin, clap_id config_id, uint32_t port_index, bool is_input,
                    clap_audio_port_info_t* info);
    } clap_plugin_audio_ports_config_info_t;

    // Main thread: the list changed.
    typedef struct clap_host_audio_ports_config
    {
        void (*rescan)(const clap_host_t* host);
    } clap_host_audio_ports_config_t;
}
