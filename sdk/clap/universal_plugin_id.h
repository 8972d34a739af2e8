#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

    // Names a plug-in across formats: abi is "clap", "vst2", "vst3", "auv2" ...,
    // id is that format's own identifier written as text.
    typedef struct clap_universal_plugin_id
    {
        const char* abi;
        const char* id;
    } clap_universal_plugin_id_t;
}
