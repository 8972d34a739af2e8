#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

    // Capacity (terminator included) of the fixed text buffers that the host hands
    // us to fill; we must truncate, never overrun.
    enum
    {
        CLAP_NAME_SIZE = 256,
        CLAP_PATH_SIZE = 1024,
    };
}
