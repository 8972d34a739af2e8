#pragma once

#include "sdk/clap/plugin.h"
#include "sdk/clap/string_sizes.h"

// Declares the plug-in's audio inputs and outputs. The host asks while the
// plug-in is inactive and wires clap_process_t's buffers in the same order.
static constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";

// Port types. Null or another text means "unspecified".
static constexpr char CLAP_PORT_MONO[] = "mono";
static constexpr char CLAP_PORT_STEREO[] = "stereo";

extern "C"
{

    enum
    {
        // The main port of its direction (at most one per direction).
        CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
        CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
        CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
        // Only together with the other ports' sample size.
        CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
    };

    typedef struct clap_audio_port_info
    {
        clap_id id; // stable across sessions
        char name[CLAP_NAME_SIZE];
        uint32_t flags;
        uint32_t channel_count;
        const char* port_type;
        // The port of the other direction that may share buffers with this one, or
        // CLAP_INVALID_ID.
        clap_id in_place_pair;
    } clap_audio_port_info_t;

    // Main thread.
    typedef struct clap_plugin_audio_ports
    {
        uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
        bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
    } clap_plugin_audio_ports_t;

    // Flags of clap_host_audio_ports_t::rescan. Those other than names and list
    // require the plug-in to be inactive.
    enum
    {
        CLAP_AUDIO_PORTS_RESCAN_NAMES = 1 << 0,
        CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1 << 1,
        CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1 << 2,
        CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1 << 3,
        CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1 << 4,
        CLAP_AUDIO_PORTS_RESCAN_LIST = 1 << 5,
    };

    // Main thread.
    typedef struct clap_host_audio_ports
    {
        bool (*is_rescan_flag_supported)(const clap_host_t* host, uint32_t flag);
        void (*rescan)(const clap_host_t* host, uint32_t flags);
    } clap_host_audio_ports_t;
}
