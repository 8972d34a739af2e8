/*
 * Lets host and plug-in agree on how an ambisonic port's channels are ordered and scaled: the host
 * queries the plug-in's table, and the plug-in calls changed when an earlier answer no longer
 * holds.
 */
#pragma once

#include "sdk/clap/plugin.h"

// Channel ordering and normalisation of ports whose type is "ambisonic".
static constexpr char CLAP_EXT_AMBISONIC[] = "clap.ambisonic/3";
// Draft-era name for the same tables; a lookup comparing only the final name misses hosts that ask
// by this one.
static constexpr char CLAP_EXT_AMBISONIC_COMPAT[] = "clap.ambisonic.draft/3";
static constexpr char CLAP_PORT_AMBISONIC[] = "ambisonic";

extern "C"
{

    enum clap_ambisonic_ordering
    {
        CLAP_AMBISONIC_ORDERING_FUMA = 0,
        CLAP_AMBISONIC_ORDERING_ACN = 1,
    };

    enum clap_ambisonic_normalization
    {
        CLAP_AMBISONIC_NORMALIZATION_MAXN = 0,
        CLAP_AMBISONIC_NORMALIZATION_SN3D = 1,
        CLAP_AMBISONIC_NORMALIZATION_N3D = 2,
        CLAP_AMBISONIC_NORMALIZATION_SN2D = 3,
        CLAP_AMBISONIC_NORMALIZATION_N2D = 4,
    };

    typedef struct clap_ambisonic_config
    {
        uint32_t ordering;      // clap_ambisonic_ordering
        uint32_t normalization; // clap_ambisonic_normalization
    } clap_ambisonic_config_t;

    // Main thread.
    typedef struct clap_plugin_ambisonic
    {
        bool (*is_config_supported)(const clap_plugin_t* plugin, const clap_ambisonic_config_t* config);
        // port_index counts within one direction, so input 0 and output 0 are different ports. The
        // answer is written through config.
        bool (*get_config)(const clap_plugin_t* plugin, bool is_input, uint32_t port_index,
                           clap_ambisonic_config_t* config);
    } clap_plugin_ambisonic_t;

    typedef struct clap_host_ambisonic
    {
        void (*changed)(const clap_host_t* host);
    } clap_host_ambisonic_t;
}
