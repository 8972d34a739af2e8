#pragma once

#include "sdk/clap/plugin.h"
#include "sdk/clap/string_sizes.h"

// Names of keys (drum kits, key switches). Main thread.
static constexpr char CLAP_EXT_NOTE_NAME[] = "clap.note-name";

extern "C"
{

    typedef struct clap_note_name
    {
        char name[CLAP_NAME_SIZE];
        int16_t port;    // -1 for every port
        int16_t key;     // -1 for every key
        int16_t channel; // -1 for every channel
    } clap_note_name_t;

    typedef struct clap_plugin_note_name
    {
        uint32_t (*count)(const clap_plugin_t* plugin);
        bool (*get)(const clap_plugin_t* plugin, uint32_t index, clap_note_name_t* note_name);
    } clap_plugin_note_name_t;

    typedef struct clap_host_note_name
    {
        void (*changed)(const clap_host_t* host);
    } clap_host_note_name_t;
}
