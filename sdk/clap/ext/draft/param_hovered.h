#pragma once

#include "sdk/clap/host.h"
#include "sdk/clap/id.h"

// Draft (no stability promise): tells the host which parameter the mouse is
// over in our editor, so it can show or map it. Main thread.
static constexpr char CLAP_EXT_PARAM_HOVERED[] = "clap.param-hovered/1";

extern "C"
{

    typedef struct clap_host_param_hovered
    {
        // CLAP_INVALID_ID when the pointer left every parameter.
        void (*update)(const clap_host_t* host, clap_id param_id);
    } clap_host_param_hovered_t;
}
