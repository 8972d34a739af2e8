#pragma once

#include "sdk/clap/plugin.h"
#include "sdk/clap/string_sizes.h"

// Declares the plug-in's note inputs and outputs and which note dialects they
// speak; without it hosts send an instrument no notes.
static constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

extern "C"
{

    enum clap_note_dialect
    {
        CLAP_NOTE_DIALECT_CLAP = 1 << 0, // clap_event_note_t and note expressions
        CLAP_NOTE_DIALECT_MIDI = 1 << 1,
        CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
        CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
    };

    typedef struct clap_note_port_info
    {
        clap_id id;                  // stable across sessions
        uint32_t supported_dialects; // clap_note_dialect bits
        uint32_t preferred_dialect;  // one clap_note_dialect
        char name[CLAP_NAME_SIZE];
    } clap_note_port_info_t;

    // Main thread.
    typedef struct clap_plugin_note_ports
    {
        uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
        bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
    } clap_plugin_note_ports_t;

    enum
    {
        // Everything may have changed; only while inactive.
        CLAP_NOTE_PORTS_RESCAN_ALL = 1 << 0,
        CLAP_NOTE_PORTS_RESCAN_NAMES = 1 << 1,
    };

    // Main thread.
    typedef struct clap_host_note_ports
    {
        uint32_t (*supported_dialects)(const clap_host_t* host);
        void (*rescan)(const clap_host_t* host, uint32_t flags);
    } clap_host_note_ports_t;
}
