#pragma once

#include "sdk/clap/id.h"
#include "sdk/clap/stream.h"
#include "sdk/clap/universal_plugin_id.h"
#include "sdk/clap/version.h"

// Draft interface (no stability promise between releases): lets a host swap
// another format's instance of a plug-in for the CLAP one by converting its
// state and parameter values.
static constexpr char CLAP_PLUGIN_STATE_CONVERTER_FACTORY_ID[] = "clap.plugin-state-converter-factory/1";

extern "C"
{

    typedef struct clap_plugin_state_converter_descriptor
    {
        clap_version_t clap_version;
        clap_universal_plugin_id_t src_plugin_id;
        clap_universal_plugin_id_t dst_plugin_id;
        const char* id;
        const char* name;
        const char* vendor;
        const char* version;
        const char* description;
    } clap_plugin_state_converter_descriptor_t;

    // Note the non-const self pointers: the host owns the converter until destroy.
    typedef struct clap_plugin_state_converter
    {
        const clap_plugin_state_converter_descriptor_t* desc;
        void* converter_data; // ours
        void (*destroy)(struct clap_plugin_state_converter* converter);
        // Reads the source state, writes the destination state. On failure a
        // message may be written into error_buffer (error_buffer_size bytes).
        bool (*convert_state)(struct clap_plugin_state_converter* converter, const clap_istream_t* src,
                              const clap_ostream_t* dst, char* error_buffer, size_t error_buffer_size);
        bool (*convert_normalized_value)(struct clap_plugin_state_converter* converter, clap_id src_param_id,
                                         double src_normalized_value, clap_id* dst_param_id,
                                         double* dst_normalized_value);
        bool (*convert_plain_value)(struct clap_plugin_state_converter* converter, clap_id src_param_id,
                                    double src_plain_value, clap_id* dst_param_id, double* dst_plain_value);
    } clap_plugin_state_converter_t;

    typedef struct clap_plugin_state_converter_factory
    {
        uint32_t (*count)(const struct clap_plugin_state_converter_factory* factory);
        // Null for an index at or beyond the count.
        const clap_plugin_state_converter_descriptor_t* (*get_descriptor)(
            const struct clap_plugin_state_converter_factory* factory, uint32_t index);
        // Null when converter_id is unknown.
        clap_plugin_state_converter_t* (*create)(const struct clap_plugin_state_converter_factory* factory,
                                                 const char* converter_id);
    } clap_plugin_state_converter_factory_t;
}
