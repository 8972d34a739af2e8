#pragma once

#include "sdk/clap/plugin.h"
#include "sdk/clap/string_sizes.h"

// Pages of eight parameters for hardware controllers. Main thread.
static constexpr char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
static constexpr char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

extern "C"
{

    enum
    {
        CLAP_REMOTE_CONTROLS_COUNT = 8
    };

    typedef struct clap_remote_controls_page
    {
        char section_name[CLAP_NAME_SIZE];
        clap_id page_id;
        char page_name[CLAP_NAME_SIZE];
        // CLAP_INVALID_ID leaves a knob unused.
        clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
        // The page belongs to the current preset rather than the plug-in.
        bool is_for_preset;
    } clap_remote_controls_page_t;

    typedef struct clap_plugin_remote_controls
    {
        uint32_t (*count)(const clap_plugin_t* plugin);
        bool (*get)(const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
    } clap_plugin_remote_controls_t;

    typedef struct clap_host_remote_controls
    {
        void (*changed)(const clap_host_t* host);
        void (*suggest_page)(const clap_host_t* host, clap_id page_id);
    } clap_host_remote_controls_t;
}
