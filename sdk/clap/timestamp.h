#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

    // Seconds since the Unix epoch; used by preset discovery.
    typedef uint64_t clap_timestamp;

    static constexpr clap_timestamp CLAP_TIMESTAMP_UNKNOWN = 0;
}
