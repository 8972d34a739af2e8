#pragma once

#include "sdk/clap/plugin.h"

// Voice count and capacity, so the host can size per-voice modulation.
// Main thread.
static constexpr char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";

extern "C"
{

    enum
    {
        // A new note on the same key starts another voice instead of retriggering.
        CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1 << 0,
    };

    typedef struct clap_voice_info
    {
        uint32_t voice_count;
        uint32_t voice_capacity;
        uint64_t flags;
    } clap_voice_info_t;

    // Only while active.
    typedef struct clap_plugin_voice_info
    {
        bool (*get)(const clap_plugin_t* plugin, clap_voice_info_t* info);
    } clap_plugin_voice_info_t;

    typedef struct clap_host_voice_info
    {
        void (*changed)(const clap_host_t* host);
    } clap_host_voice_info_t;
}
