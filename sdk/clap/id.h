#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

    // Parameter, port, timer, page and configuration identifiers.
    typedef uint32_t clap_id;

    // "No id": what the host reads in an unused remote-control slot, for example.
    static constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
}
