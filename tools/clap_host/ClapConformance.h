#pragma once

// The validator's checks of the answers a CLAP host relies on beyond rendering: ports,
// host notifications around state and preset loads, preset discovery and state
// conversion. Each failed check appends a line to `failures`.

#include <string>
#include <vector>

#include "tools/clap_host/ClapTestHost.h"

namespace clap_test_host
{
void checkConformance(PluginLibrary& library, const char* pluginId, std::vector<std::string>& failures);
} // namespace clap_test_host
