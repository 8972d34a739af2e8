#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

    // One audio port's channels for one block. Exactly one of data32/data64 is set,
    // depending on the sample size the port agreed on. A set bit k of constant_mask
    // means channel k holds one value for the whole block (the host may skip
    // reading it; we may set it on outputs).
    typedef struct clap_audio_buffer
    {
        float** data32;
        double** data64;
        uint32_t channel_count;
        uint32_t latency; // latency from/to the audio interface, in samples
        uint64_t constant_mask;
    } clap_audio_buffer_t;
}
