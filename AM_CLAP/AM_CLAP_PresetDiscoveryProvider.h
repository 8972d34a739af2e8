#pragma once

// Preset discovery: hosts index the product's preset files without creating the
// plug-in. A provider declares the preset file type and the user and factory preset
// folders, then turns each file's meta header into CLAP preset metadata.
//
// The meta header is read through AM_CLAP_PresetParser::parse. The bundle installs the
// preset library's parser there when it loads (the library is a later layer); without it
// the built-in reader takes the meta block that the engine's preset writer produces
// ("Key:" then a quoted value), as in the provider's in-process tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/clap/clap.h"

struct AM_CLAP_Product;

namespace AM_CLAP_PresetParser
{
// The parser's callbacks, in the order the preset parser calls them.
class Delegate
{
public:
    virtual ~Delegate() = default;
    virtual void favourite(std::int32_t value) = 0;
    virtual void tag(const std::string& text) = 0;
    virtual void metaEntry(const std::string& category, const std::string& subcategory,
                           const std::string& tag, std::int32_t codePage) = 0;
};

using ParseFunction = void (*)(const char* bytes, std::size_t length, Delegate& delegate);
// Null restores the built-in reader.
void setParseFunction(ParseFunction function);
void parse(const char* bytes, std::size_t length, Delegate& delegate);
// The built-in reader: one meta entry per "Key:" of a leading "/*@meta" or "/*@Meta" block,
// UTF-8 (code page 65001), empty subcategory.
void parseMetaBlock(const char* bytes, std::size_t length, Delegate& delegate);
} // namespace AM_CLAP_PresetParser

class AM_CLAP_PresetDiscoveryProvider
{
public:
    AM_CLAP_PresetDiscoveryProvider(const clap_preset_discovery_provider_descriptor_t* descriptor,
                                    const AM_CLAP_Product* product,
                                    const clap_preset_discovery_indexer_t* indexer);
    virtual ~AM_CLAP_PresetDiscoveryProvider();

    virtual bool init();
    virtual bool getMetadata(std::uint32_t locationKind, const char* location,
                             const clap_preset_discovery_metadata_receiver_t* receiver);
    virtual const void* getExtension(const char* id);

    const clap_preset_discovery_provider_t* clapProvider() const { return &provider; }
    const AM_CLAP_Product* getProduct() const { return product; }
    const char* descriptorId() const { return provider.desc->id; }

    // The list the entry's init builds (one provider entry per product) and the factory over it.
    static void buildList();
    static void freeList();
    static const clap_preset_discovery_factory_t* factory();

    // The preset name of a file: its name up to the last '.', except for "." and "..".
    static std::string presetName(const std::string& path);

private:
    clap_preset_discovery_provider_t provider{};
    const clap_preset_discovery_indexer_t* indexer = nullptr;
    bool initialised = false;
    bool destroyed = false;
    const AM_CLAP_Product* product = nullptr;

    static bool entryInit(const clap_preset_discovery_provider_t* p);
    static void entryDestroy(const clap_preset_discovery_provider_t* p);
    static bool entryGetMetadata(const clap_preset_discovery_provider_t* p, std::uint32_t kind,
                                 const char* location,
                                 const clap_preset_discovery_metadata_receiver_t* receiver);
    static const void* entryGetExtension(const clap_preset_discovery_provider_t* p, const char* id);
};

// Turns the parser's callbacks into metadata of the preset being described.
class AM_CLAP_PresetDiscovery_ParserDelegate : public AM_CLAP_PresetParser::Delegate
{
public:
    AM_CLAP_PresetDiscovery_ParserDelegate(AM_CLAP_PresetDiscoveryProvider& provider,
                                           const clap_preset_discovery_metadata_receiver_t* receiver);
    void favourite(std::int32_t value) override;
    void tag(const std::string& text) override;
    void metaEntry(const std::string& category, const std::string& subcategory, const std::string& tag,
                   std::int32_t codePage) override;

    AM_CLAP_PresetDiscoveryProvider& getProvider() { return provider; }

    std::string description;
    std::string usage;

private:
    AM_CLAP_PresetDiscoveryProvider& provider;
    const clap_preset_discovery_metadata_receiver_t* receiver;
    void feature(const std::string& text);
};
