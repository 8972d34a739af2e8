#pragma once

#include "sdk/clap/timestamp.h"
#include "sdk/clap/universal_plugin_id.h"
#include "sdk/clap/version.h"

// Hosts index presets without creating the plug-in: the factory makes
// providers, a provider declares file types and locations to the host's
// indexer and then reads the metadata of each preset it is asked about.
// Providers may run on any thread, but one provider only on one at a time.
static constexpr char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
// Hosts built while the factory was still a draft ask for this one.
static constexpr char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";

extern "C"
{

    enum clap_preset_discovery_location_kind
    {
        // location is a path to a file or folder on disk.
        CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
        // Presets bundled inside the plug-in; location is null.
        CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
    };

    enum clap_preset_discovery_flags
    {
        CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
        CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
        CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
        CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
    };

    // The host's sink for one file's metadata. Between begin_preset calls, every
    // setter applies to the preset begun last; a file may hold several presets.
    typedef struct clap_preset_discovery_metadata_receiver
    {
        void* receiver_data; // reserved for the host
        // os_error is errno or 0.
        void (*on_error)(const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                         const char* error_message);
        // load_key is null for a file that holds a single preset. false: stop.
        bool (*begin_preset)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* name,
                             const char* load_key);
        void (*add_plugin_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                              const clap_universal_plugin_id_t* plugin_id);
        void (*set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                 const char* soundpack_id);
        void (*set_flags)(const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
        void (*add_creator)(const struct clap_preset_discovery_metadata_receiver* receiver,
                            const char* creator);
        void (*set_description)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                const char* description);
        void (*set_timestamps)(const struct clap_preset_discovery_metadata_receiver* receiver,
                               clap_timestamp creation_time, clap_timestamp modification_time);
        void (*add_feature)(const struct clap_preset_discovery_metadata_receiver* receiver,
                            const char* feature);
        void (*add_extra_info)(const struct clap_preset_discovery_metadata_receiver* receiver,
                               const char* key, const char* value);
    } clap_preset_discovery_metadata_receiver_t;

    typedef struct clap_preset_discovery_filetype
    {
        const char* name;
        const char* description;    // may be null
        const char* file_extension; // without the dot; empty or null matches every file
    } clap_preset_discovery_filetype_t;

    typedef struct clap_preset_discovery_location
    {
        uint32_t flags; // clap_preset_discovery_flags
        const char* name;
        uint32_t kind;        // clap_preset_discovery_location_kind
        const char* location; // UTF-8 path for kind FILE
    } clap_preset_discovery_location_t;

    typedef struct clap_preset_discovery_soundpack
    {
        uint32_t flags;
        const char* id;
        const char* name;
        const char* description;
        const char* homepage_url;
        const char* vendor;
        const char* image_path;
        clap_timestamp release_timestamp;
    } clap_preset_discovery_soundpack_t;

    typedef struct clap_preset_discovery_provider_descriptor
    {
        clap_version_t clap_version;
        const char* id;
        const char* name;
        const char* vendor; // may be null
    } clap_preset_discovery_provider_descriptor_t;

    // Made by the factory for one indexer. The host calls init once before
    // anything else and destroy once at the end.
    typedef struct clap_preset_discovery_provider
    {
        const clap_preset_discovery_provider_descriptor_t* desc;
        void* provider_data; // ours
        // Declares file types, locations and soundpacks to the indexer.
        bool (*init)(const struct clap_preset_discovery_provider* provider);
        void (*destroy)(const struct clap_preset_discovery_provider* provider);
        // Reads one location's presets into the receiver; false on failure.
        bool (*get_metadata)(const struct clap_preset_discovery_provider* provider, uint32_t location_kind,
                             const char* location,
                             const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
        const void* (*get_extension)(const struct clap_preset_discovery_provider* provider,
                                     const char* extension_id);
    } clap_preset_discovery_provider_t;

    // The host's side, valid during the provider's lifetime. The declare calls
    // are only allowed during the provider's init.
    typedef struct clap_preset_discovery_indexer
    {
        clap_version_t clap_version;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;
        void* indexer_data; // reserved for the host
        bool (*declare_filetype)(const struct clap_preset_discovery_indexer* indexer,
                                 const clap_preset_discovery_filetype_t* filetype);
        bool (*declare_location)(const struct clap_preset_discovery_indexer* indexer,
                                 const clap_preset_discovery_location_t* location);
        bool (*declare_soundpack)(const struct clap_preset_discovery_indexer* indexer,
                                  const clap_preset_discovery_soundpack_t* soundpack);
        const void* (*get_extension)(const struct clap_preset_discovery_indexer* indexer,
                                     const char* extension_id);
    } clap_preset_discovery_indexer_t;

    typedef struct clap_preset_discovery_factory
    {
        uint32_t (*count)(const struct clap_preset_discovery_factory* factory);
        // Null for an index at or beyond the count.
        const clap_preset_discovery_provider_descriptor_t* (*get_descriptor)(
            const struct clap_preset_discovery_factory* factory, uint32_t index);
        // Null when provider_id is unknown.
        const clap_preset_discovery_provider_t* (*create)(const struct clap_preset_discovery_factory* factory,
                                                          const clap_preset_discovery_indexer_t* indexer,
                                                          const char* provider_id);
    } clap_preset_discovery_factory_t;
}
