// The bundle's own translation unit. Everything it exports comes from the libraries it
// links whole (the CLAP entry and the installer exports); here, when the library loads,
// the installer's product name query is connected to the product table and the engine's
// preset loader gets the NKS reader (the engine links below the NKS code).

#include <cstdint>

#include "AM_CLAP/AM_CLAP_Product.h"
#include "AM_Files/NKS_PresetIO.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "platform/AM_InstallerExports.h"
#include "sdk/clap/entry.h"

static_assert(sizeof(clap_plugin_entry_t) == 40);

namespace
{
const char* productName(std::int32_t index)
{
    const AM_CLAP_Product* p =
        index >= 0 ? AM_CLAP_Products::get(static_cast<std::uint32_t>(index)) : nullptr;
    return p ? p->name : nullptr;
}

[[maybe_unused]] const bool kNamesConnected = (setPlugNameSource(productName), true);
[[maybe_unused]] const bool kNksReaderInstalled =
    (AM_AudioMan::nksStateReader = &NKS_PresetIO::readPluginState, true);
} // namespace
