#pragma once

#include "sdk/clap/version.h"

extern "C"
{

    // What the host passes to create_plugin. It stays valid until our destroy.
    // Every function may be called from any thread; get_extension may answer
    // null for anything.
    typedef struct clap_host
    {
        clap_version_t clap_version;
        void* host_data; // reserved for the host
        const char* name;
        const char* vendor; // may be null
        const char* url;    // may be null
        const char* version;
        const void* (*get_extension)(const struct clap_host* host, const char* extension_id);
        // Deactivate and reactivate us at the host's next opportunity (latency change).
        void (*request_restart)(const struct clap_host* host);
        // Activate and start processing.
        void (*request_process)(const struct clap_host* host);
        // Call the plug-in's on_main_thread soon.
        void (*request_callback)(const struct clap_host* host);
    } clap_host_t;
}
