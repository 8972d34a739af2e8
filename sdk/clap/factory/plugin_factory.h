#pragma once

#include "sdk/clap/plugin.h"

static constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

extern "C"
{

    // Lists the library's plug-ins and makes instances. Main thread, after init.
    typedef struct clap_plugin_factory
    {
        uint32_t (*get_plugin_count)(const struct clap_plugin_factory* factory);
        // Null for an index at or beyond the count.
        const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const struct clap_plugin_factory* factory,
                                                                 uint32_t index);
        // Null when the id is unknown or the host is incompatible. The host calls
        // the instance's init before anything else.
        const clap_plugin_t* (*create_plugin)(const struct clap_plugin_factory* factory,
                                              const clap_host_t* host, const char* plugin_id);
    } clap_plugin_factory_t;
}
