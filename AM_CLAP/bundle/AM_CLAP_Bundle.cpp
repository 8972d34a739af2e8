// The bundle's own translation unit. Everything it exports comes from the libraries it
// links whole (the CLAP entry and the installer exports); this checks that the entry
// hosts look for is the one we declare.

#include "sdk/clap/entry.h"

static_assert(sizeof(clap_plugin_entry_t) == 40);
