#pragma once

#include "sdk/clap/host.h"

// The host's log. Any thread, but it may allocate or lock: not for the audio
// thread's steady state.
static constexpr char CLAP_EXT_LOG[] = "clap.log";

extern "C"
{

    typedef int32_t clap_log_severity;

    enum
    {
        CLAP_LOG_DEBUG = 0,
        CLAP_LOG_INFO = 1,
        CLAP_LOG_WARNING = 2,
        CLAP_LOG_ERROR = 3,
        CLAP_LOG_FATAL = 4,
        // The host broke the rules (wrong thread, wrong order).
        CLAP_LOG_HOST_MISBEHAVING = 5,
        CLAP_LOG_PLUGIN_MISBEHAVING = 6,
    };

    typedef struct clap_host_log
    {
        void (*log)(const clap_host_t* host, clap_log_severity severity, const char* msg);
    } clap_host_log_t;
}
