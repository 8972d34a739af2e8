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
// summary says whether the editor drew. With a scale other than 1 the editor is opened
// again at that scale (set before the window exists): it must answer, open with and draw
// its size at that scale, show the frame at scale 1 taken up, and follow a scale change
// while open through the host's resize request.
std::vector<std::string> checkEditor(PluginLibrary& library, const char* pluginId, const char* display,
                                     std::string& summary, double scale = 1.0);

} // namespace clap_test_host
