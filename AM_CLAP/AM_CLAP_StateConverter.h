#pragma once

// State converters from the product's VST2 and VST3 identities to its CLAP identity.
// The formats store the same state stream, so a conversion copies the bytes (once they
// read whole as a state, as the plug-in's state load reads one) and maps every parameter
// to itself. The list is built by the entry's first init and freed by its last deinit;
// converters belong to the list (their destroy does nothing).

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/clap/clap.h"

class AM_CLAP_StateConverter
{
public:
    enum Kind : std::int32_t
    {
        kFromVst2 = 0,
        kFromVst3 = 1
    };
    static constexpr std::uint64_t kChunkSize = 16384;
    // Far above any state the engine writes (a few kilobytes to a few hundred).
    static constexpr std::size_t kMaxStateSize = std::size_t{64} << 20;

    AM_CLAP_StateConverter(Kind kind, const std::string& clapId, const char* name, const char* vendor,
                           const char* version, std::uint32_t pluginId, const std::uint8_t classId[16]);
    AM_CLAP_StateConverter(const AM_CLAP_StateConverter&) = delete;
    AM_CLAP_StateConverter& operator=(const AM_CLAP_StateConverter&) = delete;

    clap_plugin_state_converter_t* converter() { return &clapConverter; }
    const clap_plugin_state_converter_descriptor_t* descriptor() const { return &clapDescriptor; }

    // False, with `error` saying why, when the source cannot be read, is not a state, or
    // cannot be written; nothing is written for a source that is not a state.
    static bool convertState(const clap_istream_t* source, const clap_ostream_t* destination,
                             std::string& error);
    // "{%08X-%04X-%04X-%s-%s}" over the 16 bytes, the first three groups little-endian.
    static std::string vst3IdText(const std::uint8_t classId[16]);

    static bool buildList();
    static void freeList();
    static const clap_plugin_state_converter_factory_t* factory();

private:
    Kind kind;
    std::string converterId;
    std::string nameText;
    std::string sourceId;
    std::string destinationId;
    std::string vendorText;
    std::string versionText;
    clap_plugin_state_converter_descriptor_t clapDescriptor{};
    clap_plugin_state_converter_t clapConverter{};
};
