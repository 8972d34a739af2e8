/*
 * Signals and data travel separately: changed carries no details, so the plug-in calls the host's
 * get to fill its own struct.
 */
#pragma once

#include "sdk/clap/color.h"
#include "sdk/clap/plugin.h"
#include "sdk/clap/string_sizes.h"

// What the host tells us about the track we sit on. Main thread.
static constexpr char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
static constexpr char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";

extern "C"
{

    enum
    {
        // The HAS bits vouch for fields, the IS_FOR bits give the track's role; 1 | 2 | 32 = 35 is
        // a named, coloured master track.
        CLAP_TRACK_INFO_HAS_TRACK_NAME = 1 << 0,
        CLAP_TRACK_INFO_HAS_TRACK_COLOR = 1 << 1,
        CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = 1 << 2,
        CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = 1 << 3,
        CLAP_TRACK_INFO_IS_FOR_BUS = 1 << 4,
        CLAP_TRACK_INFO_IS_FOR_MASTER = 1 << 5,
    };

    typedef struct clap_track_info
    {
        uint64_t flags; // which of the fields below are valid
        char name[CLAP_NAME_SIZE];
        clap_color_t color;
        int32_t audio_channel_count;
        // Only a pointer, unlike the name array, so copying the struct does not copy this text.
        const char* audio_port_type;
    } clap_track_info_t;

    typedef struct clap_plugin_track_info
    {
        void (*changed)(const clap_plugin_t* plugin);
    } clap_plugin_track_info_t;

    typedef struct clap_host_track_info
    {
        bool (*get)(const clap_host_t* host, clap_track_info_t* info);
    } clap_host_track_info_t;
}
