#pragma once

#include "sdk/clap/fixedpoint.h"
#include "sdk/clap/id.h"

extern "C"
{

    // Every event starts with this header. size is the whole event's size in bytes
    // (hosts use it to walk and copy lists), time the sample offset in the block,
    // space_id selects who defines type (we only understand the core space).
    typedef struct clap_event_header
    {
        uint32_t size;
        uint32_t time;
        uint16_t space_id;
        uint16_t type;
        uint32_t flags; // clap_event_flags
    } clap_event_header_t;

    static constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

    enum clap_event_flags
    {
        // Played live by a user rather than read from automation.
        CLAP_EVENT_IS_LIVE = 1 << 0,
        // The host should not record this event (we set it on values the engine
        // changes by itself).
        CLAP_EVENT_DONT_RECORD = 1 << 1,
    };

    // Event types of the core space.
    enum
    {
        CLAP_EVENT_NOTE_ON = 0,
        CLAP_EVENT_NOTE_OFF = 1,
        CLAP_EVENT_NOTE_CHOKE = 2,
        CLAP_EVENT_NOTE_END = 3, // plug-in to host: a voice has finished
        CLAP_EVENT_NOTE_EXPRESSION = 4,
        CLAP_EVENT_PARAM_VALUE = 5,
        CLAP_EVENT_PARAM_MOD = 6,
        CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
        CLAP_EVENT_PARAM_GESTURE_END = 8,
        CLAP_EVENT_TRANSPORT = 9,
        CLAP_EVENT_MIDI = 10,
        CLAP_EVENT_MIDI_SYSEX = 11,
        CLAP_EVENT_MIDI2 = 12,
    };

    // Note on, off, choke and end. A value of -1 in note_id, port_index, channel or
    // key is a wildcard. velocity is 0..1.
    typedef struct clap_event_note
    {
        clap_event_header_t header;
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double velocity;
    } clap_event_note_t;

    typedef int32_t clap_note_expression;

    enum
    {
        CLAP_NOTE_EXPRESSION_VOLUME = 0,     // 0..4, as a gain factor
        CLAP_NOTE_EXPRESSION_PAN = 1,        // 0 left, 0.5 centre, 1 right
        CLAP_NOTE_EXPRESSION_TUNING = 2,     // semitones, -120..120
        CLAP_NOTE_EXPRESSION_VIBRATO = 3,    // 0..1
        CLAP_NOTE_EXPRESSION_EXPRESSION = 4, // 0..1
        CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5, // 0..1
        CLAP_NOTE_EXPRESSION_PRESSURE = 6,   // 0..1
    };

    typedef struct clap_event_note_expression
    {
        clap_event_header_t header;
        clap_note_expression expression_id;
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double value;
    } clap_event_note_expression_t;

    // A parameter's new plain value, for all notes or (with the note fields set)
    // for matching voices only. cookie is what we put into clap_param_info_t.
    typedef struct clap_event_param_value
    {
        clap_event_header_t header;
        clap_id param_id;
        void* cookie;
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double value;
    } clap_event_param_value_t;

    // A modulation offset added to the parameter's value, without changing it.
    typedef struct clap_event_param_mod
    {
        clap_event_header_t header;
        clap_id param_id;
        void* cookie;
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double amount;
    } clap_event_param_mod_t;

    // Plug-in to host: the user grabbed or released a control, so the host can
    // group the values in between into one automation edit.
    typedef struct clap_event_param_gesture
    {
        clap_event_header_t header;
        clap_id param_id;
    } clap_event_param_gesture_t;

    enum clap_transport_flags
    {
        CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
        CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
        CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
        CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
        CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
        CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
        CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
        CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
    };

    // The host's transport, at the block start (clap_process_t::transport) or as an
    // event inside the block. Fields are valid only when their flag says so.
    typedef struct clap_event_transport
    {
        clap_event_header_t header;
        uint32_t flags; // clap_transport_flags
        clap_beattime song_pos_beats;
        clap_sectime song_pos_seconds;
        double tempo;     // beats per minute
        double tempo_inc; // tempo change per sample, up to the next transport event
        clap_beattime loop_start_beats;
        clap_beattime loop_end_beats;
        clap_sectime loop_start_seconds;
        clap_sectime loop_end_seconds;
        clap_beattime bar_start;
        int32_t bar_number; // first bar is 0
        uint16_t tsig_num;
        uint16_t tsig_denom;
    } clap_event_transport_t;

    // A three-byte MIDI 1.0 channel message.
    typedef struct clap_event_midi
    {
        clap_event_header_t header;
        uint16_t port_index;
        uint8_t data[3];
    } clap_event_midi_t;

    // buffer belongs to the host and is valid only during the call that carries it.
    typedef struct clap_event_midi_sysex
    {
        clap_event_header_t header;
        uint16_t port_index;
        const uint8_t* buffer;
        uint32_t size;
    } clap_event_midi_sysex_t;

    // One MIDI 2.0 universal packet.
    typedef struct clap_event_midi2
    {
        clap_event_header_t header;
        uint16_t port_index;
        uint32_t data[4];
    } clap_event_midi2_t;

    // The host's input events of one block, sorted by time.
    typedef struct clap_input_events
    {
        void* ctx; // reserved for the host
        uint32_t (*size)(const struct clap_input_events* list);
        // Never null for an index below size().
        const clap_event_header_t* (*get)(const struct clap_input_events* list, uint32_t index);
    } clap_input_events_t;

    // Where we push our events; the host copies them, so they may live on our stack.
    // Events must be pushed in time order. false means the host could not take it.
    typedef struct clap_output_events
    {
        void* ctx; // reserved for the host
        bool (*try_push)(const struct clap_output_events* list, const clap_event_header_t* event);
    } clap_output_events_t;
}
