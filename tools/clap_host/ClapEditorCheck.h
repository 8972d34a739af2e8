#pragma once

#include <string>
#include <vector>

#include "tools/clap_host/ClapTestHost.h"

namespace clap_test_host
{

// The editor as a host embeds it, on a display (null: $DISPLAY): the GUI extension's
// answers before the editor exists, the editor opened in a window of ours and served by
// our loop until it has drawn, moved to a second window, and destroyed, leaving no
// window and no registration behind. Each failed check is one line of the answer; the
// summary says whether the editor drew.
std::vector<std::string> checkEditor(PluginLibrary& library, const char* pluginId, const char* display,
                                     std::string& summary);

} // namespace clap_test_host
