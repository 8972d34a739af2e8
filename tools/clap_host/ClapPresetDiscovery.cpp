/*
 * Plays the host's role in CLAP preset discovery, either for one file or for a crawl of the
 * folders a provider declares, and turns the results into text. Both paths create the library's
 * first provider with an indexer, call init, hand it a receiver for each file and destroy it at
 * the end. The C callbacks reach C++ records through the indexer_data and receiver_data pointers,
 * so those records must stay in place while the provider can call back.
 */
#include "tools/clap_host/ClapPresetDiscovery.h"

#include <algorithm>
#include <filesystem>

namespace clap_test_host
{
namespace
{
// Gets back the record that receiverFor stored; valid only for receivers made there.
DiscoveredPreset& self(const clap_preset_discovery_metadata_receiver_t* r)
{
    return *static_cast<DiscoveredPreset*>(r->receiver_data);
}

// The crawling indexer's record of what the provider declares.
struct Declared
{
    std::vector<DiscoveredLocation> locations;
    std::vector<std::string> extensions;
};

// Null when the library has no such factory, the factory is empty or its first descriptor is
// missing. The provider is given the indexer's address, so the caller's indexer must outlive it,
// and the caller must destroy the provider.
const clap_preset_discovery_provider_t* createProvider(PluginLibrary& library,
                                                       const clap_preset_discovery_indexer_t& indexer)
{
    const auto* factory = static_cast<const clap_preset_discovery_factory_t*>(
        library.factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    const clap_preset_discovery_provider_descriptor_t* d =
        factory && factory->count(factory) > 0 ? factory->get_descriptor(factory, 0) : nullptr;
    return d ? factory->create(factory, &indexer, d->id) : nullptr;
}
} // namespace

// Accepts each declaration and records nothing. indexer_data stays null, which these callbacks
// never read; a caller that wants the declarations sets it and replaces the callbacks concerned.
clap_preset_discovery_indexer_t acceptingIndexer()
{
    clap_preset_discovery_indexer_t indexer{};
    indexer.clap_version = CLAP_VERSION;
    indexer.name = "sarvo_clap_host";
    indexer.declare_filetype = [](const clap_preset_discovery_indexer_t*,
                                  const clap_preset_discovery_filetype_t*) { return true; };
    indexer.declare_location = [](const clap_preset_discovery_indexer_t*,
                                  const clap_preset_discovery_location_t*) { return true; };
    indexer.declare_soundpack = [](const clap_preset_discovery_indexer_t*,
                                   const clap_preset_discovery_soundpack_t*) { return true; };
    indexer.get_extension = [](const clap_preset_discovery_indexer_t*, const char*) -> const void*
    { return nullptr; };
    return indexer;
}

// The table keeps the address of `preset`, so the record must neither move nor die before the last
// get_metadata call with this receiver. A container with several presets collects into the one
// record: names, creators and features add up without saying which preset they belong to, and the
// last description wins.
clap_preset_discovery_metadata_receiver_t receiverFor(DiscoveredPreset& preset)
{
    clap_preset_discovery_metadata_receiver_t table{};
    table.receiver_data = &preset;
    table.on_error =
        [](const clap_preset_discovery_metadata_receiver_t* r, std::int32_t error, const char* text)
    { self(r).errors.push_back(std::to_string(error) + " " + (text ? text : "")); };
    table.begin_preset = [](const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char*)
    {
        self(r).names.emplace_back(name ? name : "");
        // True asks the provider to go on, so each preset of a container is reported.
        return true;
    };
    table.add_plugin_id =
        [](const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id)
    { self(r).pluginIds.push_back(std::string(id->abi) + ":" + id->id); };
    // The metadata not recorded still gets an empty function, since a provider calls these
    // pointers without testing them.
    table.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver_t*, const char*) {};
    table.set_flags = [](const clap_preset_discovery_metadata_receiver_t*, std::uint32_t) {};
    table.add_creator = [](const clap_preset_discovery_metadata_receiver_t* r, const char* c)
    { self(r).creators.emplace_back(c); };
    table.set_description = [](const clap_preset_discovery_metadata_receiver_t* r, const char* d)
    { self(r).description = d; };
    table.set_timestamps = [](const clap_preset_discovery_metadata_receiver_t*, clap_timestamp,
                              clap_timestamp) {};
    table.add_feature = [](const clap_preset_discovery_metadata_receiver_t* r, const char* f)
    { self(r).features.emplace_back(f); };
    table.add_extra_info = [](const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {};
    return table;
}

DiscoveredPreset discoverPreset(PluginLibrary& library, const std::string& path)
{
    DiscoveredPreset preset;
    const clap_preset_discovery_indexer_t indexer = acceptingIndexer();
    const clap_preset_discovery_provider_t* provider = createProvider(library, indexer);
    // Without a provider the record goes back as constructed, with no error line to tell why.
    if (!provider) return preset;
    if (provider->init(provider))
    {
        const clap_preset_discovery_metadata_receiver_t receiver = receiverFor(preset);
        preset.ok =
            provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), &receiver);
    }
    // Also needed after a failed init: creation alone obliges the host to destroy.
    provider->destroy(provider);
    return preset;
}

// Runs in two phases: init makes the provider declare its file types and folders, then each folder
// is searched and each matching file read. A failed init skips the search but still returns the
// locations declared before it failed.
Discovery discoverLocations(PluginLibrary& library)
{
    Discovery discovery;
    Declared declared;
    clap_preset_discovery_indexer_t indexer = acceptingIndexer();
    // Must be set before createProvider, because init reaches `declared` through it.
    indexer.indexer_data = &declared;
    indexer.declare_filetype =
        [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* f)
    {
        if (f && f->file_extension)
            static_cast<Declared*>(i->indexer_data)
                ->extensions.push_back(std::string(".") + f->file_extension);
        return true;
    };
    indexer.declare_location =
        [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l)
    {
        // Locations of another kind or without a path are left out, yet still answered with true
        // so that the provider carries on.
        if (l && l->kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && l->location)
            static_cast<Declared*>(i->indexer_data)
                ->locations.push_back({l->name ? l->name : "",
                                       l->location,
                                       (l->flags & CLAP_PRESET_DISCOVERY_IS_USER_CONTENT) != 0,
                                       {}});
        return true;
    };
    const clap_preset_discovery_provider_t* provider = createProvider(library, indexer);
    if (!provider) return discovery;
    discovery.provider = provider->init(provider);
    for (DiscoveredLocation& location : declared.locations)
    {
        if (!discovery.provider) break;
        std::vector<std::string> files;
        std::error_code ec;
        // The error_code forms keep a missing or unreadable folder from throwing; the search of
        // that location ends and the files found so far are still read.
        for (auto it = std::filesystem::recursive_directory_iterator(location.path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        {
            const std::string extension = it->path().extension().string();
            if (it->is_regular_file(ec) && std::find(declared.extensions.begin(), declared.extensions.end(),
                                                     extension) != declared.extensions.end())
                files.push_back(it->path().string());
        }
        // Directory order is unspecified; sorting makes the listing the same from run to run.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files)
        {
            // A fresh record per file, so names from one file cannot be listed under the next.
            DiscoveredPreset preset;
            const clap_preset_discovery_metadata_receiver_t receiver = receiverFor(preset);
            if (provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(),
                                       &receiver))
                for (const std::string& name : preset.names)
                    location.presets.emplace_back(file, name);
        }
    }
    provider->destroy(provider);
    // Moved only after destroy, when the provider can no longer add to `declared`.
    discovery.locations = std::move(declared.locations);
    return discovery;
}

std::string describe(const Discovery& discovery)
{
    // Tested before the locations, since a provider that failed in init may have left some. A
    // failed init reads the same here as no provider at all.
    if (!discovery.provider) return "no preset discovery provider\n";
    if (discovery.locations.empty())
        return "no preset location declared (the plug-in declares only preset folders that exist)\n";
    std::string text;
    for (const DiscoveredLocation& location : discovery.locations)
    {
        text += "location: " + location.name + (location.user ? " (user): " : " (factory): ") +
                location.path + ", " + std::to_string(location.presets.size()) + " presets\n";
        for (const auto& [file, name] : location.presets)
            text += "preset: " + name + " (" + file + ")\n";
    }
    return text;
}

// Lines are grouped by kind, not by preset. A success that reported nothing gives an empty text,
// while a failure starts with "failed" and still lists what arrived before it.
std::string describe(const DiscoveredPreset& preset)
{
    std::string text = preset.ok ? "" : "failed\n";
    const auto lines = [&text](const char* what, const std::vector<std::string>& items)
    {
        for (const std::string& item : items)
            text += std::string(what) + ": " + item + "\n";
    };
    lines("error", preset.errors);
    lines("preset", preset.names);
    lines("plugin", preset.pluginIds);
    lines("creator", preset.creators);
    lines("feature", preset.features);
    if (!preset.description.empty()) text += "description: " + preset.description + "\n";
    return text;
}
} // namespace clap_test_host
