#pragma once

// What a CLAP-to-VST3 wrapper asks the CLAP library for, to present the plug-in as a
// VST3 component: a factory-level record (vendor and contact texts, then one record per
// plug-in) and a per-plug-in table of MIDI-channel and note-expression answers. Not
// part of CLAP itself, so it lives apart from sdk/clap and its layout table.

#include <cstdint>

#include "sdk/clap/plugin.h"

static constexpr char CLAP_PLUGIN_FACTORY_INFO_VST3[] = "clap.plugin-factory-info-as-vst3/0";
static constexpr char CLAP_PLUGIN_AS_VST3[] = "clap.plugin-info-as-vst3/0";

extern "C"
{
    // Per plug-in: the vendor to show, the 16-byte VST3 class id, and VST3 feature text
    // (null: derive it from the CLAP features).
    typedef struct clap_plugin_info_as_vst3
    {
        const char* vendor;
        const std::uint8_t (*componentId)[16];
        const char* features;
    } clap_plugin_info_as_vst3_t;

    typedef struct clap_plugin_factory_as_vst3
    {
        const char* vendor;
        const char* vendor_url;
        const char* email_contact;
        // Record of plug-in `index`, or null beyond the library's plug-ins.
        const clap_plugin_info_as_vst3_t* (*get_vst3_info)(const struct clap_plugin_factory_as_vst3* factory,
                                                           std::uint32_t index);
    } clap_plugin_factory_as_vst3_t;

    typedef struct clap_plugin_as_vst3
    {
        std::uint32_t (*getNumMIDIChannels)(const clap_plugin_t* plugin, std::uint32_t note_port);
        std::uint32_t (*supportedNoteExpressions)(const clap_plugin_t* plugin);
    } clap_plugin_as_vst3_t;
}
// Pointers only: 24, 32 and 16 bytes on x86-64, half that on 32-bit x86.
static_assert(sizeof(clap_plugin_info_as_vst3_t) == 3 * sizeof(void*));
static_assert(sizeof(clap_plugin_factory_as_vst3_t) == 4 * sizeof(void*));
static_assert(sizeof(clap_plugin_as_vst3_t) == 2 * sizeof(void*));
