#pragma once

#include "sdk/clap/host.h"
#include "sdk/clap/process.h"

extern "C"
{

    // Static description of one plug-in of the library; the host may read it
    // before any instance exists, so it must live as long as the library is
    // initialised. Texts other than id, name and features may be null or empty.
    typedef struct clap_plugin_descriptor
    {
        clap_version_t clap_version;
        const char* id; // reverse-domain identifier, compared byte for byte
        const char* name;
        const char* vendor;
        const char* url;
        const char* manual_url;
        const char* support_url;
        const char* version;
        const char* description;
        const char* const* features; // null-terminated array, see plugin_features.h
    } clap_plugin_descriptor_t;

    // One instance. The host calls init once before anything else, destroy once
    // at the end; activate/deactivate and start/stop_processing bracket process.
    // Threads: process, start/stop_processing and reset on the audio thread,
    // everything else on the main thread.
    typedef struct clap_plugin
    {
        const clap_plugin_descriptor_t* desc;
        void* plugin_data; // ours
        bool (*init)(const struct clap_plugin* plugin);
        void (*destroy)(const struct clap_plugin* plugin);
        // Block sizes are bounds for every later process call until deactivate.
        bool (*activate)(const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                         uint32_t max_frames_count);
        void (*deactivate)(const struct clap_plugin* plugin);
        bool (*start_processing)(const struct clap_plugin* plugin);
        void (*stop_processing)(const struct clap_plugin* plugin);
        // Clear buffers, voices and envelopes without deactivating.
        void (*reset)(const struct clap_plugin* plugin);
        clap_process_status (*process)(const struct clap_plugin* plugin, const clap_process_t* process);
        // The extension's function table, or null when not offered. Any thread.
        const void* (*get_extension)(const struct clap_plugin* plugin, const char* id);
        // Answer to clap_host_t::request_callback.
        void (*on_main_thread)(const struct clap_plugin* plugin);
    } clap_plugin_t;
}
