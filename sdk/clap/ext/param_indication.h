#pragma once

#include "sdk/clap/color.h"
#include "sdk/clap/plugin.h"

// The host tells us which parameters are mapped to its controllers or carry
// automation, so the editor can mark them. Main thread.
static constexpr char CLAP_EXT_PARAM_INDICATION[] = "clap.param-indication/4";
static constexpr char CLAP_EXT_PARAM_INDICATION_COMPAT[] = "clap.param-indication.draft/4";

extern "C"
{

    enum
    {
        CLAP_PARAM_INDICATION_AUTOMATION_NONE = 0,
        CLAP_PARAM_INDICATION_AUTOMATION_PRESENT = 1,
        CLAP_PARAM_INDICATION_AUTOMATION_PLAYING = 2,
        CLAP_PARAM_INDICATION_AUTOMATION_RECORDING = 3,
        CLAP_PARAM_INDICATION_AUTOMATION_OVERRIDING = 4,
    };

    typedef struct clap_plugin_param_indication
    {
        // color may be null (no preference); label and description may be null.
        void (*set_mapping)(const clap_plugin_t* plugin, clap_id param_id, bool has_mapping,
                            const clap_color_t* color, const char* label, const char* description);
        void (*set_automation)(const clap_plugin_t* plugin, clap_id param_id, uint32_t automation_state,
                               const clap_color_t* color);
    } clap_plugin_param_indication_t;
}
