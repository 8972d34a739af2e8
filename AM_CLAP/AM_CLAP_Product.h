#pragma once

// What the CLAP side needs to know of each product the library can be: the engine's
// product table (plug-in id, kind, maker, bus layout) plus the descriptive texts of the
// CLAP descriptors. Records are built once, in table order, up to the first zero
// plug-in id (at most 32).

#include <cstdint>
#include <string>

struct AM_CLAP_Product
{
    std::int32_t kind = 0; // 0 instrument, else effect
    std::uint32_t pluginId = 0;
    const char* name = "";
    const char* maker = "";
    const char* version = "";
    const char* description = "";
    const char* productUrl = "";
    const char* manualUrl = "";
    const char* supportUrl = "";
    const char* const* features = nullptr; // null-terminated
    std::int32_t lowerCaseId = 0;
    std::int32_t inputPorts = 0;
    std::int32_t outputPorts = 0;
    std::int32_t portChannels = 0;
};

namespace AM_CLAP_Products
{
// The maker's domain in reverse order with a trailing point.
inline constexpr const char* kVendorPrefix = "com.ostra.";
inline constexpr const char* kMakerUrl = "https://www.ostra.audio";
inline constexpr const char* kMakerSupportUrl = "https://www.ostra.audio/support";
inline constexpr const char* kMakerContact = "support@ostra.audio";

std::uint32_t count();
// Record `index`, or null beyond the table.
const AM_CLAP_Product* get(std::uint32_t index);
// The record of a plug-in id, or null.
const AM_CLAP_Product* find(std::uint32_t pluginId);
// Vendor prefix plus the name; with lowerCaseId the name loses white space and is lower-cased.
std::string clapIdentifier(const AM_CLAP_Product& product);
// The 16-byte class identifier the wrappers use for the product.
void classIdentifier(const AM_CLAP_Product& product, std::uint8_t out[16]);
} // namespace AM_CLAP_Products
