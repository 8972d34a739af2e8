/*
 * Holds the constant product table and finds entries by plug-in id, product name or position. Each
 * search stops at the entry with id 0 or after 32 entries, so the closing entry's null name is
 * never compared, and a miss gives null.
 */
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"

#include <cstring>

#include "platform/AM_InstallerExports.h"

namespace
{
const AM_PluginDefinition kTable[] = {
    {0, AM_PluginDefinitions::kSarvoProId, "SarvoPro", "ostra", 0, 2, 0, 1, 1200, 600, 0, 0},
    {0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
};
} // namespace

namespace AM_PluginDefinitions
{
const AM_PluginDefinition* table()
{
    return kTable;
}

const AM_PluginDefinition* find(std::uint32_t pluginId)
{
    for (std::int32_t i = 0; i < kMaxEntries && kTable[i].pluginId != 0; ++i)
        if (kTable[i].pluginId == pluginId) return &kTable[i];
    return nullptr;
}
} // namespace AM_PluginDefinitions

const AM_PluginDefinition* findPluginDefinitionByName(const char* name)
{
    if (!name) return nullptr;
    for (std::int32_t i = 0; i < AM_PluginDefinitions::kMaxEntries && kTable[i].pluginId != 0; ++i)
        if (std::strcmp(kTable[i].productName, name) == 0) return &kTable[i];
    return nullptr;
}

namespace
{
// The installer's getPlugName answers from the product table.
const char* productNameAt(std::int32_t index)
{
    for (std::int32_t i = 0; i < AM_PluginDefinitions::kMaxEntries && kTable[i].pluginId != 0; ++i)
        if (i == index) return kTable[i].productName;
    return nullptr;
}

// The comma expression calls setPlugNameSource while the library's statics are initialised and
// then gives true; the bool exists to make that call happen.
[[maybe_unused]] const bool kPlugNamesConnected = (setPlugNameSource(&productNameAt), true);
} // namespace
