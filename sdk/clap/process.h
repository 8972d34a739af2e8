#pragma once

#include "sdk/clap/audio_buffer.h"
#include "sdk/clap/events.h"

extern "C"
{

    typedef int32_t clap_process_status;

    enum
    {
        // Processing failed; the host discards the output.
        CLAP_PROCESS_ERROR = 0,
        // Keep calling process.
        CLAP_PROCESS_CONTINUE = 1,
        // Keep calling while the input is not silent.
        CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
        // Keep calling until the tail (ext/tail.h) has been played.
        CLAP_PROCESS_TAIL = 3,
        // Output is silent; the host may stop calling until new events arrive.
        CLAP_PROCESS_SLEEP = 4,
    };

    // One block. transport may be null (free-running host); the audio arrays hold
    // one buffer per declared port, in port order.
    typedef struct clap_process
    {
        int64_t steady_time; // sample counter of the block start, -1 when unknown
        uint32_t frames_count;
        const clap_event_transport_t* transport;
        const clap_audio_buffer_t* audio_inputs;
        clap_audio_buffer_t* audio_outputs;
        uint32_t audio_inputs_count;
        uint32_t audio_outputs_count;
        const clap_input_events_t* in_events;
        const clap_output_events_t* out_events;
    } clap_process_t;
}
