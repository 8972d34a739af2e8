#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

    // Transport positions are 32.31 fixed point: divide by the factor to get beats
    // (quarter notes) or seconds.
    static constexpr int64_t CLAP_BEATTIME_FACTOR = 1LL << 31;
    static constexpr int64_t CLAP_SECTIME_FACTOR = 1LL << 31;

    typedef int64_t clap_beattime;
    typedef int64_t clap_sectime;
}
