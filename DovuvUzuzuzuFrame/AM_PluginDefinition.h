#pragma once

#include <cstdint>

// The product table: one definition per plug-in this library can be, ended by an entry
// with plug-in id 0 (at most 32 entries). Engines copy their bus layout from it; the
// wrappers and the NKS reader find products in it.
struct AM_PluginDefinition
{
    std::int32_t kind; // 0 instrument
    std::uint32_t pluginId;
    const char* productName;
    const char* makerName;
    std::int32_t numInputBuses;
    std::int32_t numOutputs;
    std::int32_t numInputs;
    std::int32_t numOutputBuses;
    std::int32_t editorWidth;
    std::int32_t editorHeight;
    // The two bytes of the product's flag word, read by the AAX registration: the native
    // identifier keeps the plug-in id's upper three bytes (instead of shifting it up a byte),
    // and the components carry gain-reduction meters. Neither for this product.
    std::uint8_t lowByteNativeId = 0;
    std::uint8_t gainReductionMeters = 0;
};

namespace AM_PluginDefinitions
{
inline constexpr std::int32_t kMaxEntries = 32;
inline constexpr std::uint32_t fourCC(const char (&c)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}
inline constexpr std::uint32_t kSarvoProId = fourCC("vKsm");

const AM_PluginDefinition* table();
// The entry of a plug-in id within the first 32 entries, or null.
const AM_PluginDefinition* find(std::uint32_t pluginId);
} // namespace AM_PluginDefinitions

// The first entry whose product name equals `name`, or null.
const AM_PluginDefinition* findPluginDefinitionByName(const char* name);
// Product name of entry `index`: the platform's installer export (logs "getPlugName %d"),
// which answers from this table once the library has loaded, and "" past its end.
extern "C" const char* getPlugName(std::int32_t index) noexcept;
