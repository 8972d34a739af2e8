/*
 * Serves CLAP preset discovery from one shared provider list: buildList fills it from the product
 * table, the factory functions read it, and factoryCreate makes a provider that the host drives
 * through C callbacks. The provider's init announces the file type and preset folders. getMetadata
 * then reads one file, checks that it is preset text and hands it to the parser, whose callbacks
 * reach the host's receiver through the delegate. buildList has to run before the host asks the
 * factory, and the list must outlive the providers, which keep pointers to its descriptors.
 */
#include "AM_CLAP/AM_CLAP_PresetDiscoveryProvider.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "AM_CLAP/AM_CLAP_Product.h"
#include "AM_CLAP/AM_CLAP_StateText.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "modules/SarvoPro_AudioMan.h"
#include "platform/AM_DirectoryFinder.h"

// --- parser ----------------------------------------------------------------------------------

namespace AM_CLAP_PresetParser
{
namespace
{
// Null selects parseMetaBlock. Atomic, so one thread can install a parser while another is
// parsing.
std::atomic<ParseFunction> gParse{nullptr};
}

void setParseFunction(ParseFunction function)
{
    gParse.store(function);
}

void parse(const char* bytes, std::size_t length, Delegate& delegate)
{
    // Loaded once, so the null test and the call use the same pointer even if the parser is
    // replaced in between.
    const ParseFunction f = gParse.load();
    (f ? f : parseMetaBlock)(bytes, length, delegate);
}

void parseMetaBlock(const char* bytes, std::size_t length, Delegate& delegate)
{
    // The bytes need no terminator; text after an embedded NUL is ignored.
    const std::string_view text(bytes, strnlen(bytes, length));
    if (text.substr(0, 7) != "/*@meta" && text.substr(0, 7) != "/*@Meta") return;
    const std::size_t end = text.find("*/", 7);
    const std::string_view block =
        text.substr(7, end == std::string_view::npos ? std::string_view::npos : end - 7);
    std::size_t at = 0;
    // Trace with a block holding "Author:", a line feed and 'Jo': the key line ends at 7, at
    // becomes 8, the quote opens there and closes at 11, and at moves on to 12. The entry reported
    // is Author with Jo.
    while (at < block.size())
    {
        // "Key:" at a line start, then white space, then a quoted value with escapes.
        std::size_t lineEnd = block.find('\n', at);
        if (lineEnd == std::string_view::npos) lineEnd = block.size();
        const std::string_view line = block.substr(at, lineEnd - at);
        at = lineEnd + 1;
        // A key line needs one character or more before a colon that is the line's last character.
        // A quote in the line rules it out, so the remains of a value are not taken for a key.
        if (line.size() < 2 || line.back() != ':' || line.find('\'') != std::string_view::npos) continue;
        std::size_t k = at;
        while (k < block.size() && static_cast<unsigned char>(block[k]) <= 0x20)
            ++k;
        // No value follows this key. at still points to the line after it, so that line gets its
        // own turn as a key.
        if (k >= block.size() || block[k] != '\'') continue;
        std::string value;
        bool closed = false;
        for (++k; k < block.size(); ++k)
        {
            // Both characters of an escape are kept, so an escaped quote does not end the value
            // and unescapeString later sees the pair unchanged.
            if (block[k] == '\\' && k + 1 < block.size())
            {
                value += block[k];
                value += block[++k];
                continue;
            }
            if (block[k] == '\'')
            {
                closed = true;
                break;
            }
            value += block[k];
        }
        // An unclosed value ends the reading; entries already reported stay reported.
        if (!closed) break;
        // Continues after the closing quote, so line feeds inside a value do not start new key
        // lines.
        at = k + 1;
        delegate.metaEntry(std::string(line.substr(0, line.size() - 1)), "", AM_STD::unescapeString(value),
                           65001);
    }
}
} // namespace AM_CLAP_PresetParser

// --- provider list and factory -----------------------------------------------------------------

namespace
{
// One provider as the host sees it. The descriptor holds raw pointers into id, name and maker of
// the same entry, so an entry must not be copied or moved once filled; the list keeps it behind a
// unique_ptr so that growth leaves its address alone.
struct ProviderEntry
{
    std::string id, name, maker;
    const AM_CLAP_Product* product = nullptr;
    clap_preset_discovery_provider_descriptor_t descriptor{};
};

// Created on first use and not locked: buildList and freeList must not overlap with calls into the
// factory.
std::vector<std::unique_ptr<ProviderEntry>>& providerList()
{
    static std::vector<std::unique_ptr<ProviderEntry>> list;
    return list;
}

std::uint32_t factoryCount(const clap_preset_discovery_factory_t*)
{
    return static_cast<std::uint32_t>(providerList().size());
}

const clap_preset_discovery_provider_descriptor_t* factoryDescriptor(const clap_preset_discovery_factory_t*,
                                                                     std::uint32_t index)
{
    auto& list = providerList();
    return index < list.size() ? &list[index]->descriptor : nullptr;
}

// Matches the id by content, not by pointer. The new provider belongs to the host, which releases
// it through destroy, where entryDestroy deletes it. An unknown or null id gives null.
const clap_preset_discovery_provider_t* factoryCreate(const clap_preset_discovery_factory_t*,
                                                      const clap_preset_discovery_indexer_t* indexer,
                                                      const char* providerId)
{
    if (!providerId) return nullptr;
    for (auto& e : providerList())
        if (e->id == providerId)
            return (new AM_CLAP_PresetDiscoveryProvider(&e->descriptor, e->product, indexer))->clapProvider();
    return nullptr;
}

const clap_preset_discovery_factory_t kFactory{factoryCount, factoryDescriptor, factoryCreate};

// Valid because the constructor stores this in provider_data; the object therefore has to stay at
// its address.
AM_CLAP_PresetDiscoveryProvider* self(const clap_preset_discovery_provider_t* p)
{
    return static_cast<AM_CLAP_PresetDiscoveryProvider*>(p->provider_data);
}
} // namespace

// Clearing first keeps a second call from listing products twice, but it also ends the life of
// descriptors handed out earlier.
void AM_CLAP_PresetDiscoveryProvider::buildList()
{
    auto& list = providerList();
    list.clear();
    for (std::uint32_t i = 0; i < AM_CLAP_Products::count(); ++i)
    {
        const AM_CLAP_Product* p = AM_CLAP_Products::get(i);
        auto e = std::make_unique<ProviderEntry>();
        e->id = AM_CLAP_Products::clapIdentifier(*p);
        e->name = p->name;
        e->maker = p->maker;
        e->product = p;
        e->descriptor.clap_version = CLAP_VERSION;
        // Taken after the strings have their final values, since a later assignment could move
        // their text and leave these pointers dangling.
        e->descriptor.id = e->id.c_str();
        e->descriptor.name = e->name.c_str();
        e->descriptor.vendor = e->maker.c_str();
        list.push_back(std::move(e));
    }
}

void AM_CLAP_PresetDiscoveryProvider::freeList()
{
    providerList().clear();
}

const clap_preset_discovery_factory_t* AM_CLAP_PresetDiscoveryProvider::factory()
{
    return &kFactory;
}

// --- provider ----------------------------------------------------------------------------------

AM_CLAP_PresetDiscoveryProvider::AM_CLAP_PresetDiscoveryProvider(
    const clap_preset_discovery_provider_descriptor_t* descriptor, const AM_CLAP_Product* p,
    const clap_preset_discovery_indexer_t* i)
    : indexer(i), product(p)
{
    // Kept as a pointer into the provider list; getMetadata reads the plug-in id through it.
    provider.desc = descriptor;
    provider.provider_data = this;
    provider.init = entryInit;
    provider.destroy = entryDestroy;
    provider.get_metadata = entryGetMetadata;
    provider.get_extension = entryGetExtension;
}

AM_CLAP_PresetDiscoveryProvider::~AM_CLAP_PresetDiscoveryProvider() = default;

bool AM_CLAP_PresetDiscoveryProvider::entryInit(const clap_preset_discovery_provider_t* p)
{
    AM_CLAP_PresetDiscoveryProvider* s = self(p);
    if (s->initialised)
    {
        AM_STD::logPrintf("clap_preset_discovery_provider.init() was called twice");
        return true;
    }
    // Set before the work starts, so a repeated call returns above without declaring the file type
    // and folders again.
    s->initialised = true;
    return s->init();
}

void AM_CLAP_PresetDiscoveryProvider::entryDestroy(const clap_preset_discovery_provider_t* p)
{
    AM_CLAP_PresetDiscoveryProvider* s = self(p);
    if (s->destroyed)
    {
        AM_STD::logPrintf("clap_preset_discovery_provider.destroy() was called twice");
        return;
    }
    s->destroyed = true;
    delete s;
}

bool AM_CLAP_PresetDiscoveryProvider::entryGetMetadata(
    const clap_preset_discovery_provider_t* p, std::uint32_t kind, const char* location,
    const clap_preset_discovery_metadata_receiver_t* receiver)
{
    AM_CLAP_PresetDiscoveryProvider* s = self(p);
    // A call before init is logged but still served: getMetadata needs the product and the
    // descriptor, both set by the constructor.
    if (!s->initialised)
        AM_STD::logPrintf("clap_preset_discovery_provider.get_metadata() was called before init().");
    return s->getMetadata(kind, location, receiver);
}

const void* AM_CLAP_PresetDiscoveryProvider::entryGetExtension(const clap_preset_discovery_provider_t* p,
                                                               const char* id)
{
    AM_CLAP_PresetDiscoveryProvider* s = self(p);
    if (!s->initialised)
        AM_STD::logPrintf("clap_preset_discovery_provider.get_extension() was called before init().");
    return s->getExtension(id);
}

bool AM_CLAP_PresetDiscoveryProvider::init()
{
    if (!indexer || !product) return false;
    // The extension is written without its dot; AM_CLAP_Plugin::presetLoadFromLocation compares
    // with ".kpz", so the two have to change together.
    static const clap_preset_discovery_filetype_t kFileType{"ostra preset", "ostra preset file", "kpz"};
    if (indexer->declare_filetype) indexer->declare_filetype(indexer, &kFileType);

    // A temporary engine supplies the product name for the folder search. It is shut down and
    // released before init returns, so the provider holds no engine while files are scanned.
    auto engine = std::make_unique<SarvoPro_AudioMan>(product->pluginId);
    engine->setPluginAPI("PresetDiscovery");
    engine->setHostName(indexer->name ? indexer->name : "");
    engine->engage();
    engine->setRenderMode(1);
    const std::string productName(engine->getProcessDescription()->productName,
                                  strnlen(engine->getProcessDescription()->productName, 32));

    // One row per preset folder: where to search, how the host should class the content, and the
    // ending of the name it shows.
    const struct
    {
        std::int32_t domain;
        std::uint32_t flags;
        const char* suffix;
    } kinds[] = {{DirectoryDomain::User, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, " User Presets"},
                 {DirectoryDomain::Common, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, " Factory Presets"}};
    for (const auto& k : kinds)
    {
        const std::optional<std::filesystem::path> folder =
            SFindDirectory(DirectoryType::Presets, k.domain, product->maker, productName, product->name,
                           DirectoryCreateMode::MustExist);
        // The error_code overloads report a file system failure without throwing. A folder that
        // does not exist is skipped and init still succeeds.
        std::error_code ec;
        if (!folder || !std::filesystem::is_directory(*folder, ec)) continue;
        const std::string path = std::filesystem::absolute(*folder, ec).lexically_normal().string();
        const std::string name = std::string(product->name) + k.suffix;
        // Points into the local strings name and path, which last until the end of this loop pass.
        const clap_preset_discovery_location_t location{k.flags, name.c_str(),
                                                        CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str()};
        if (indexer->declare_location) indexer->declare_location(indexer, &location);
    }
    engine->shutdown();
    engine.reset();
    return true;
}

std::string AM_CLAP_PresetDiscoveryProvider::presetName(const std::string& path)
{
    const std::string file = std::filesystem::u8path(path).filename().string();
    if (file == "." || file == "..") return file;
    // The last dot counts: "Warm.Pad.kpz" gives "Warm.Pad". Without the return above, ".." would
    // come out as ".".
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

bool AM_CLAP_PresetDiscoveryProvider::getMetadata(std::uint32_t locationKind, const char* location,
                                                  const clap_preset_discovery_metadata_receiver_t* receiver)
{
    // These refusals do not reach on_error, unlike the two below, which concern the file itself.
    if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location || !receiver || !product)
        return false;
    // The host hands over whatever its folder walk found: only a regular preset file of a
    // size the product writes is read, and a pipe never blocks the scan.
    std::string file, reason;
    int error = 0;
    if (!AM_RegularFile::read(std::filesystem::u8path(location), AM_RegularFile::kPresetBound, file, reason,
                              &error))
    {
        AM_STD::logPrintf("Could not open: %s", location);
        if (receiver->on_error) receiver->on_error(receiver, error, "the preset file cannot be opened");
        return false;
    }
    // Only preset text is indexed: a stray file with our extension is no preset, and a
    // host would list it and fail to load it.
    if (!AM_CLAP_StateText::looksLikeState(file.data(), file.size()))
    {
        // The error number is 0 because the file was read and no system call failed.
        if (receiver->on_error) receiver->on_error(receiver, 0, "the file is not a preset");
        return false;
    }
    const std::string name = presetName(location);
    // begin_preset comes before the other metadata, which applies to the preset it opens. If the
    // host declines, nothing more is sent, and the result is true because the file itself was
    // fine.
    if (receiver->begin_preset && !receiver->begin_preset(receiver, name.c_str(), nullptr)) return true;

    // Creators and features go straight to the receiver during parse, while description and usage
    // are collected here and sent afterwards.
    AM_CLAP_PresetDiscovery_ParserDelegate delegate(*this, receiver);
    AM_CLAP_PresetParser::parse(file.data(), file.size(), delegate);

    // The same id that buildList took from clapIdentifier, which ties the preset to its plug-in.
    const clap_universal_plugin_id_t id{"clap", provider.desc->id};
    if (receiver->add_plugin_id) receiver->add_plugin_id(receiver, &id);
    if (receiver->add_feature)
        receiver->add_feature(receiver, product->kind == 0 ? "instrument" : "audio-effect");
    // The two texts can arrive in either order, so they are joined only after parsing:
    // description, line feed, usage. If one is missing, the other goes out without a line feed.
    std::string description;
    if (!delegate.description.empty() && !delegate.usage.empty())
        description = delegate.description + "\n" + delegate.usage;
    else
        description = delegate.description.empty() ? delegate.usage : delegate.description;
    if (!description.empty() && receiver->set_description)
        receiver->set_description(receiver, description.c_str());
    return true;
}

const void* AM_CLAP_PresetDiscoveryProvider::getExtension(const char*)
{
    return nullptr;
}

// --- parser delegate ----------------------------------------------------------------------------

AM_CLAP_PresetDiscovery_ParserDelegate::AM_CLAP_PresetDiscovery_ParserDelegate(
    AM_CLAP_PresetDiscoveryProvider& p, const clap_preset_discovery_metadata_receiver_t* r)
    : provider(p), receiver(r)
{
}

// Shared way out for favourite, tag and metaEntry. The receiver is not null here, as getMetadata
// has checked it.
void AM_CLAP_PresetDiscovery_ParserDelegate::feature(const std::string& text)
{
    if (receiver->add_feature) receiver->add_feature(receiver, text.c_str());
}

// 0 becomes "junk" and 3 becomes "favorite-3". The longest result, for the lowest 32-bit value,
// has 20 characters and fits the buffer.
void AM_CLAP_PresetDiscovery_ParserDelegate::favourite(std::int32_t value)
{
    if (value == 0)
        feature("junk");
    else
    {
        char text[32];
        std::snprintf(text, sizeof text, "favorite-%d", value);
        feature(text);
    }
}

void AM_CLAP_PresetDiscovery_ParserDelegate::tag(const std::string& text)
{
    feature(text);
}

void AM_CLAP_PresetDiscovery_ParserDelegate::metaEntry(const std::string& category,
                                                       const std::string& subcategory,
                                                       const std::string& rawTag, std::int32_t codePage)
{
    // Text already in UTF-8 passes unchanged, as it does from parseMetaBlock, which reports 65001.
    const std::string tag = codePage == 65001 ? rawTag : AM_STD::toUtf8(rawTag, codePage);
    // Repeated Author entries each add a creator, but a repeated Usage or Description replaces the
    // one before. A category not listed here is logged and leaves the metadata as it is.
    if (category == "Author")
    {
        if (receiver->add_creator) receiver->add_creator(receiver, tag.c_str());
    }
    else if (category == "Usage")
        usage = tag;
    else if (category == "Description")
        description = tag;
    else if (category == "Categories" || category == "Character" || category == "Features" ||
             category == "Bank")
        feature(tag);
    else
        AM_STD::logFormatted("PresetDiscover, unexpected category: {}, subcategory: {}, tag: {}", category,
                             subcategory, tag);
}
