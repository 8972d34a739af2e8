#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

    // Colours the host shows (track colour, mapping indication). Byte order is
    // alpha first.
    typedef struct clap_color
    {
        uint8_t alpha;
        uint8_t red;
        uint8_t green;
        uint8_t blue;
    } clap_color_t;

    static constexpr clap_color_t CLAP_COLOR_TRANSPARENT = {0, 0, 0, 0};
}
