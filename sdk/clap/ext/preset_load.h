#pragma once

#include "sdk/clap/plugin.h"

// The host asks us to load a preset it found through preset discovery.
// Main thread.
static constexpr char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static constexpr char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

extern "C"
{

    typedef struct clap_plugin_preset_load
    {
        // location_kind is a clap_preset_discovery_location_kind; load_key is null
        // for single-preset files.
        bool (*from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                              const char* load_key);
    } clap_plugin_preset_load_t;

    typedef struct clap_host_preset_load
    {
        void (*on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                         const char* load_key, int32_t os_error, const char* msg);
        // Tells the host which preset is now loaded (also after loading one ourselves).
        void (*loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                       const char* load_key);
    } clap_host_preset_load_t;
}
