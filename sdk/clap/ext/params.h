#pragma once

#include "sdk/clap/plugin.h"
#include "sdk/clap/string_sizes.h"

// Publishes the host-automatable parameters. Values travel as events in
// process (or in flush when not processing); the functions below are for
// listing, reading and formatting, all on the main thread except flush.
static constexpr char CLAP_EXT_PARAMS[] = "clap.params";

extern "C"
{

    typedef uint32_t clap_param_info_flags;

    enum
    {
        // Integer values only (min, max and default are whole numbers).
        CLAP_PARAM_IS_STEPPED = 1 << 0,
        CLAP_PARAM_IS_PERIODIC = 1 << 1,
        CLAP_PARAM_IS_HIDDEN = 1 << 2,
        CLAP_PARAM_IS_READONLY = 1 << 3,
        CLAP_PARAM_IS_BYPASS = 1 << 4,
        // The host may send value events for it (per note/key/channel/port with the
        // finer flags).
        CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
        CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
        CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
        CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
        CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
        // The host may send modulation events for it.
        CLAP_PARAM_IS_MODULATABLE = 1 << 10,
        CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
        CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
        CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
        CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
        // Changes need a process or flush call to take effect.
        CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
        // Stepped with a name per value.
        CLAP_PARAM_IS_ENUM = 1 << 16,
    };

    typedef struct clap_param_info
    {
        clap_id id; // stable across sessions and versions
        clap_param_info_flags flags;
        // Ours; the host passes it back in value and modulation events.
        void* cookie;
        char name[CLAP_NAME_SIZE];
        // Group path shown by the host, parts separated by "/".
        char module[CLAP_PATH_SIZE];
        double min_value;
        double max_value;
        double default_value;
    } clap_param_info_t;

    typedef struct clap_plugin_params
    {
        uint32_t (*count)(const clap_plugin_t* plugin);
        bool (*get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
        bool (*get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
        // Writes a terminated text of at most out_buffer_capacity bytes.
        bool (*value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                              uint32_t out_buffer_capacity);
        bool (*text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                              double* out_value);
        // Exchange parameter events outside process: on the main thread while
        // inactive, else on the audio thread. Never concurrent with process.
        void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                      const clap_output_events_t* out);
    } clap_plugin_params_t;

    typedef uint32_t clap_param_rescan_flags;

    enum
    {
        CLAP_PARAM_RESCAN_VALUES = 1 << 0,
        CLAP_PARAM_RESCAN_TEXT = 1 << 1,
        CLAP_PARAM_RESCAN_INFO = 1 << 2,
        // The list itself changed; only while inactive.
        CLAP_PARAM_RESCAN_ALL = 1 << 3,
    };

    typedef uint32_t clap_param_clear_flags;

    enum
    {
        CLAP_PARAM_CLEAR_ALL = 1 << 0,
        CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
        CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
    };

    typedef struct clap_host_params
    {
        // Main thread.
        void (*rescan)(const clap_host_t* host, clap_param_rescan_flags flags);
        // Main thread: forget automation/modulation of a parameter that went away.
        void (*clear)(const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
        // Any thread but the audio thread: call our flush (or process) soon, to
        // take editor changes.
        void (*request_flush)(const clap_host_t* host);
    } clap_host_params_t;
}
