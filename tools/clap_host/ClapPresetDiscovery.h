#pragma once

// What a host's preset indexer learns of one preset file from a library's preset-discovery
// factory: the first provider, initialised, asked for the file's metadata.

#include <cstdint>
#include <string>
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
// One "what: text" line per item, in the order the provider reported them.
std::string describe(const DiscoveredPreset& preset);
} // namespace clap_test_host
