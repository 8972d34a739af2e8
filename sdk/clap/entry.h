#pragma once

#include "sdk/clap/version.h"

extern "C"
{

    // The table a host finds under the exported symbol clap_entry. init (with
    // the library's path) and deinit may each come more than once and from any
    // thread, for example from several hosts in one process: the library counts
    // them, sets up on the first init and tears down on the last deinit.
    // get_factory answers a factory by identifier, or null.
    typedef struct clap_plugin_entry
    {
        clap_version_t clap_version;
        bool (*init)(const char* plugin_path);
        void (*deinit)(void);
        const void* (*get_factory)(const char* factory_id);
    } clap_plugin_entry_t;

    // Defined by the plug-in library, unmangled and visible.
    CLAP_EXPORT extern const clap_plugin_entry_t clap_entry;
}
