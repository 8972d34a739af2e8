/*
 * Turns the plug-in definitions into the product records that the CLAP code works from. The first
 * call to count, get or find builds a shared table; later calls read it unchanged, so the record
 * pointers they return stay valid while the program runs. The two identifier functions derive a
 * product's ids from its record alone.
 */
#include "AM_CLAP/AM_CLAP_Product.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
// The closing null marks the end, since no length travels with the list.
const char* const kSynthFeatures[] = {"instrument", "synthesizer", "analogue", "polyphonic", nullptr};

// A record's version points to the text at the same index in versions, so the table is filled in
// place and handed out by reference, not copied.
struct Table
{
    std::array<AM_CLAP_Product, AM_PluginDefinitions::kMaxEntries> records{};
    std::array<char[16], AM_PluginDefinitions::kMaxEntries> versions{};
    std::uint32_t count = 0;
};

// call_once lets several threads make the first call together: one fills the table and the others
// wait, after which reading needs no lock.
const Table& table()
{
    static Table t;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       const AM_PluginDefinition* defs = AM_PluginDefinitions::table();
                       // Stops at the first entry with id 0. The bound is tested first, so a full
                       // table is not read past its end.
                       for (std::int32_t i = 0;
                            i < AM_PluginDefinitions::kMaxEntries && defs[i].pluginId != 0; ++i)
                       {
                           const AM_PluginDefinition& d = defs[i];
                           AM_CLAP_Product& p = t.records[t.count];
                           p.kind = d.kind;
                           p.pluginId = d.pluginId;
                           // A null name becomes empty text, because clapIdentifier walks the name
                           // without a null check.
                           p.name = d.productName ? d.productName : "";
                           p.maker = d.makerName ? d.makerName : "";
                           p.inputPorts = d.numInputBuses;
                           p.outputPorts = d.numOutputBuses;
                           p.portChannels = d.numOutputs;
                           p.productUrl = AM_CLAP_Products::kMakerUrl;
                           p.manualUrl = AM_CLAP_Products::kMakerUrl;
                           p.supportUrl = AM_CLAP_Products::kMakerSupportUrl;
                           if (d.pluginId == AM_PluginDefinitions::kSarvoProId)
                           {
                               // One byte per part: 0x010203 gives "1.2.3". The longest text,
                               // "255.255.255", fits the 16 characters.
                               const std::uint32_t v = SarvoPro_AudioMan::kVersionCode;
                               std::snprintf(t.versions[t.count], sizeof t.versions[t.count], "%u.%u.%u",
                                             (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
                               // Replaces the definition's name, so it also decides the id that
                               // clapIdentifier builds.
                               p.name = kProductName;
                               p.description = "Polyphonic analogue-modelling synthesizer";
                               p.productUrl = "https://www.ostra.audio/sarvopro";
                               p.manualUrl = "https://www.ostra.audio/sarvopro/manual";
                               p.features = kSynthFeatures;
                               p.lowerCaseId = 1;
                           }
                           p.version = t.versions[t.count];
                           ++t.count;
                       }
                   });
    return t;
}
} // namespace

namespace AM_CLAP_Products
{
std::uint32_t count()
{
    return table().count;
}

const AM_CLAP_Product* get(std::uint32_t index)
{
    const Table& t = table();
    return index < t.count ? &t.records[index] : nullptr;
}

const AM_CLAP_Product* find(std::uint32_t pluginId)
{
    const Table& t = table();
    for (std::uint32_t i = 0; i < t.count; ++i)
        if (t.records[i].pluginId == pluginId) return &t.records[i];
    return nullptr;
}

// With lowerCaseId 1 the name "Two Words" adds "twowords" to the prefix; otherwise it is added as
// it stands. Preset discovery uses the result as provider id and plug-in id, so a changed name
// changes both.
std::string clapIdentifier(const AM_CLAP_Product& product)
{
    std::string id = kVendorPrefix;
    for (const char* c = product.name; *c; ++c)
    {
        // isspace and tolower are undefined for negative values, which a plain char can hold.
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (product.lowerCaseId == 1)
        {
            if (std::isspace(ch)) continue;
            id += static_cast<char>(std::tolower(ch));
        }
        else
            id += *c;
    }
    return id;
}

void classIdentifier(const AM_CLAP_Product& product, std::uint8_t out[16])
{
    static constexpr std::uint8_t kHead[12] = {0x69, 0x5B, 0x9D, 0xD3, 0xAF, 0xD6,
                                               0xFA, 0x42, 0x12, 0x34, 0x56, 0x78};
    for (int i = 0; i < 12; ++i)
        out[i] = kHead[i];
    // The id goes in high byte first, with shifts of 24, 16, 8 and 0: 0x41424344 fills out[12] to
    // out[15] with 0x41, 0x42, 0x43, 0x44. Products differ in these four bytes alone.
    for (int i = 0; i < 4; ++i)
        out[12 + i] = static_cast<std::uint8_t>(product.pluginId >> (24 - 8 * i));
}
} // namespace AM_CLAP_Products
