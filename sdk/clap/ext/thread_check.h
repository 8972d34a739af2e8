#pragma once

#include "sdk/clap/host.h"

// Lets us assert which of the host's threads we are called on. Any thread.
static constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

extern "C"
{

    typedef struct clap_host_thread_check
    {
        bool (*is_main_thread)(const clap_host_t* host);
        bool (*is_audio_thread)(const clap_host_t* host);
    } clap_host_thread_check_t;
}
