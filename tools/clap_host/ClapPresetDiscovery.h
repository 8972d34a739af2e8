#pragma once

// What a host's preset indexer learns of one preset file from a library's preset-discovery
// factory: the first provider, initialised, asked for the file's metadata.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/clap_host/ClapTestHost.h"

namespace clap_test_host
{
struct DiscoveredPreset
{
    // False when there is no provider or get_metadata answered false.
    bool ok = false;
    std::vector<std::string> names, pluginIds, creators, features, errors;
    std::string description;
};

// An indexer that accepts every file type, location and sound pack it is told of.
clap_preset_discovery_indexer_t acceptingIndexer();
// A metadata receiver that records into `preset`, which must outlive it.
clap_preset_discovery_metadata_receiver_t receiverFor(DiscoveredPreset& preset);

DiscoveredPreset discoverPreset(PluginLibrary& library, const std::string& path);

// What an indexer finds when it crawls: the locations the first provider declares and, in
// each file location, the files of its declared file types with the names they report.
struct DiscoveredLocation
{
    std::string name, path;
    bool user = false; // user content, else the provider's factory content
    std::vector<std::pair<std::string, std::string>> presets; // file, preset name
};
struct Discovery
{
    bool provider = false; // a provider was there and initialised
    std::vector<DiscoveredLocation> locations;
};
Discovery discoverLocations(PluginLibrary& library);
// "location: ..." and "preset: ..." lines, or a line saying that nothing was declared.
std::string describe(const Discovery& discovery);
// One "what: text" line per item, in the order the provider reported them.
std::string describe(const DiscoveredPreset& preset);
} // namespace clap_test_host
