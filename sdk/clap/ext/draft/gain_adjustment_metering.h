#pragma once

#include "sdk/clap/plugin.h"

// Draft (no stability promise): the gain reduction a dynamics stage applies
// right now, for the host's meters.
static constexpr char CLAP_EXT_GAIN_ADJUSTMENT_METERING[] = "clap.gain-adjustment-metering/0";

extern "C"
{

    typedef struct clap_plugin_gain_adjustment_metering
    {
        // Decibels, 0 or below; audio thread, inside process.
        double (*get)(const clap_plugin_t* plugin);
    } clap_plugin_gain_adjustment_metering_t;
}
