// A minimal plug-in library, built with hidden visibility like the real one,
// so the test can load it the way a host does and find clap_entry by name.

#include "sdk/clap/entry.h"

namespace
{

bool probeInit(const char*)
{
    return true;
}
void probeDeinit() {}
const void* probeGetFactory(const char*)
{
    return nullptr;
}

} // namespace

// Not exported: proves that clap_entry is found because of its declaration,
// not because everything in the library is visible.
extern "C" const int sdk_clap_probe_hidden_marker = 1;

const clap_plugin_entry_t clap_entry = {CLAP_VERSION, probeInit, probeDeinit, probeGetFactory};
