// The bundle's own translation unit. Everything it exports comes from the libraries it
// links whole (the CLAP entry, the installer exports, the AAX entry points); here, when
// the library loads, the engine's preset loader gets the NKS reader (the engine links
// below the NKS code) and preset discovery gets the preset library's meta-block parser
// (the format adapter links below the preset library).

#include "AM_CLAP_PresetMetaAdapter.h"
#include "AM_Files/NKS_PresetIO.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "sdk/clap/entry.h"

// The version, then three function pointers: 40 bytes on x86-64, 24 on 32-bit x86.
static_assert(sizeof(clap_plugin_entry_t) == (sizeof(void*) == 8 ? 40 : 24));

namespace
{
[[maybe_unused]] const bool kNksReaderInstalled =
    (AM_AudioMan::nksStateReader = &NKS_PresetIO::readPluginState, true);
[[maybe_unused]] const bool kMetaParserInstalled =
    (AM_CLAP_PresetParser::setParseFunction(&AM_CLAP_PresetMetaAdapter::parse), true);
} // namespace
