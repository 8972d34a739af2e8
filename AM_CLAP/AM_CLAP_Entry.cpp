// The library's CLAP entry, its globals and the factories reached through it.

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "AM_CLAP/AM_CLAP_Globals.h"
#include "AM_CLAP/AM_CLAP_Guarded.h"
#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "AM_CLAP/AM_CLAP_PresetDiscoveryProvider.h"
#include "AM_CLAP/AM_CLAP_Product.h"
#include "AM_CLAP/AM_CLAP_StateConverter.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "sdk/clapwrapper/vst3_info.h"

namespace
{
// Descriptor, then what a VST3 wrapper shows for the same plug-in.
struct DescriptorRecord
{
    clap_plugin_descriptor_t descriptor{};
    clap_plugin_info_as_vst3_t wrapperInfo{};
    // The wrapper information points at these bytes inside the same record, so a record must not
    // move once it has been filled.
    std::uint8_t classId[16] = {};
    // The descriptor's id points here too. The record has no destructor for the buffer;
    // freeDescriptors deletes it.
    char* id = nullptr; // 128-byte buffer owned by the record
};

// State shared by every plug-in instance in the library. The reference count decides when the
// descriptors are built and freed, and the lock makes each init or deinit one step.
struct Globals
{
    std::mutex lock;
    std::int64_t referenceCount = 0;
    std::string path;
    std::vector<DescriptorRecord> descriptors;
    clap_plugin_factory_as_vst3_t wrapperFactory{};
};

Globals& globals()
{
    // Being built on first use, the object is ready even if another file's static initialisation
    // asks for it.
    static Globals g;
    return g;
}

// --- plug-in factory --------------------------------------------------------------------
std::uint32_t factoryCount(const clap_plugin_factory_t*)
{
    return AM_CLAP_Globals::descriptorCount();
}

const clap_plugin_descriptor_t* factoryDescriptor(const clap_plugin_factory_t*, std::uint32_t index)
{
    return AM_CLAP_Globals::descriptor(index);
}

const clap_plugin_t* factoryCreate(const clap_plugin_factory_t*, const clap_host_t* host,
                                   const char* pluginId)
{
    if (!host || !pluginId) return nullptr;
    // The version check comes before the search, so an incompatible host gets null whatever id it
    // asks for.
    if (!clap_version_is_compatible(host->clap_version))
    {
        AM_STD::logPrintf(
            "%s is incompatible with %s due to incompatible versions: plugin:%u.%u.%u vs host:%u.%u.%u",
            pluginId, host->name ? host->name : "", CLAP_VERSION.major, CLAP_VERSION.minor,
            CLAP_VERSION.revision, host->clap_version.major, host->clap_version.minor,
            host->clap_version.revision);
        return nullptr;
    }
    const std::uint32_t n = AM_CLAP_Globals::descriptorCount();
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const clap_plugin_descriptor_t* d = AM_CLAP_Globals::descriptor(i);
        if (d && std::strlen(d->id) == std::strlen(pluginId) && std::strcmp(d->id, pluginId) == 0)
        {
            // The index identifies the product, because init fills the descriptors in product
            // order. The host receives the C structure inside the new object, not the object
            // itself.
            auto* instance = new AM_CLAP_Plugin(i, host);
            return instance->clapPlugin();
        }
    }
    AM_STD::logPrintf("%s not found within %s", pluginId, AM_CLAP_Globals::pluginPath().c_str());
    return nullptr;
}

const clap_plugin_factory_t kPluginFactory{Guarded<&factoryCount>::call, Guarded<&factoryDescriptor>::call,
                                           Guarded<&factoryCreate>::call};

// --- VST3 wrapper information -------------------------------------------------------------
const clap_plugin_info_as_vst3_t* wrapperInfo(const clap_plugin_factory_as_vst3_t*, std::uint32_t index)
{
    Globals& g = globals();
    // Uses the same index as the plug-in factory, so a wrapper can match both answers; past the
    // end the answer is null.
    return index < g.descriptors.size() ? &g.descriptors[index].wrapperInfo : nullptr;
}

std::uint32_t midiChannels(const clap_plugin_t* plugin, std::uint32_t notePort)
{
    AM_CLAP_Plugin* p = AM_CLAP_Plugin::from(plugin);
    // A plug-in without note ports offers no MIDI channels. Otherwise port 0 has 16 and any
    // further port has none.
    if (p->notePortsCount(true) == 0) return 0;
    return notePort == 0 ? 16 : 0;
}

std::uint32_t noteExpressions(const clap_plugin_t* plugin)
{
    return AM_CLAP_Plugin::from(plugin)->notePortsCount(true) > 0 ? 127 : 0;
}

const clap_plugin_as_vst3_t kPluginAsVst3{Guarded<&midiChannels>::call, Guarded<&noteExpressions>::call};

// The id buffers go first, as clearing the vector would lose the only pointers to them. Descriptor
// pointers handed out earlier are invalid afterwards.
void freeDescriptors(Globals& g)
{
    for (DescriptorRecord& r : g.descriptors)
        delete[] r.id;
    g.descriptors.clear();
}

// --- entry --------------------------------------------------------------------------------
bool entryInit(const char* path)
{
    return AM_CLAP_Globals::init(path);
}

void entryDeinit()
{
    AM_CLAP_Globals::deinit();
}

const void* entryGetFactory(const char* id)
{
    return AM_CLAP_Globals::getFactory(id);
}
} // namespace

namespace AM_CLAP_Globals
{
// The first successful call builds the descriptors and lists; later ones only raise the count, and
// their path is ignored. Each successful call needs its own deinit.
bool init(const char* pluginPath)
{
    Globals& g = globals();
    std::lock_guard<std::mutex> guard(g.lock);
    if (g.referenceCount > 0)
    {
        ++g.referenceCount;
        return true;
    }
    g.path = pluginPath ? pluginPath : "";
    const std::uint32_t count = AM_CLAP_Products::count();
    // The count is still 0 at this point, so after this failure a later call starts the set-up
    // again.
    if (count == 0) return false;

    // The vector gets its full size before any record is filled. Growing it later would move the
    // records and leave componentId pointing at the old storage.
    g.descriptors.resize(count);
    const AM_CLAP_Product* first = AM_CLAP_Products::get(0);
    // The wrapper factory has one vendor for the whole library, taken from the first product.
    g.wrapperFactory.vendor = first->maker;
    g.wrapperFactory.vendor_url = AM_CLAP_Products::kMakerUrl;
    g.wrapperFactory.email_contact = AM_CLAP_Products::kMakerContact;
    g.wrapperFactory.get_vst3_info = wrapperInfo;

    for (std::uint32_t i = 0; i < count; ++i)
    {
        const AM_CLAP_Product& p = *AM_CLAP_Products::get(i);
        DescriptorRecord& r = g.descriptors[i];
        r.id = new char[128];
        // The buffer bounds the identifier: anything beyond 127 characters is cut and the text
        // stays terminated.
        std::snprintf(r.id, 128, "%s", AM_CLAP_Products::clapIdentifier(p).c_str());
        r.descriptor.clap_version = CLAP_VERSION;
        r.descriptor.id = r.id;
        r.descriptor.name = p.name;
        r.descriptor.vendor = p.maker;
        r.descriptor.url = p.productUrl;
        r.descriptor.manual_url = p.manualUrl;
        r.descriptor.support_url = p.supportUrl;
        r.descriptor.version = p.version;
        r.descriptor.description = p.description;
        // CLAP feature lists end with a null entry, so a product without features gets a list
        // holding just that end mark. It is static because the descriptor keeps the pointer after
        // this function returns.
        static const char* const kNoFeatures[] = {nullptr};
        r.descriptor.features = p.features ? p.features : kNoFeatures;
        AM_CLAP_Products::classIdentifier(p, r.classId);
        r.wrapperInfo.vendor = p.maker;
        r.wrapperInfo.componentId = &r.classId;
        r.wrapperInfo.features = nullptr;
    }
    AM_CLAP_StateConverter::buildList();
    AM_CLAP_PresetDiscoveryProvider::buildList();
    // The count is set only after everything is built, still under the lock, so another caller of
    // init cannot take the early exit too soon.
    g.referenceCount = 1;
    return true;
}

void deinit()
{
    Globals& g = globals();
    std::lock_guard<std::mutex> guard(g.lock);
    // A deinit without a matching init is ignored, which keeps the count from going negative.
    if (g.referenceCount <= 0) return;
    // After two inits the first deinit lowers the count to 1 and keeps everything; the second
    // reaches 0 and frees the lists and descriptors.
    if (--g.referenceCount == 0)
    {
        AM_CLAP_StateConverter::freeList();
        freeDescriptors(g);
        AM_CLAP_PresetDiscoveryProvider::freeList();
    }
}

// Maps a factory id to its table. Null is the normal answer for an id this library does not
// support, and hosts ask for such ids as a matter of course.
const void* getFactory(const char* id)
{
    if (!id) return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &kPluginFactory;
    if (std::strcmp(id, CLAP_PLUGIN_STATE_CONVERTER_FACTORY_ID) == 0)
        return AM_CLAP_StateConverter::factory();
    // This table is filled by init, unlike the constant ones beside it, so its fields are set only
    // after a successful init.
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_INFO_VST3) == 0) return &globals().wrapperFactory;
    if (std::strcmp(id, CLAP_PLUGIN_AS_VST3) == 0) return &kPluginAsVst3;
    // The preset discovery factory answers to two ids, so hosts that know only the compatibility
    // id find it as well.
    if (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return AM_CLAP_PresetDiscoveryProvider::factory();
    return nullptr;
}

std::int64_t referenceCount()
{
    Globals& g = globals();
    std::lock_guard<std::mutex> guard(g.lock);
    return g.referenceCount;
}

const std::string& pluginPath()
{
    // The reference leads to the shared string itself, which the next first init overwrites.
    return globals().path;
}

const clap_plugin_descriptor_t* descriptor(std::uint32_t index)
{
    Globals& g = globals();
    // The pointer stays valid until the last deinit frees the descriptors.
    return index < g.descriptors.size() ? &g.descriptors[index].descriptor : nullptr;
}

std::uint32_t descriptorCount()
{
    return static_cast<std::uint32_t>(globals().descriptors.size());
}
} // namespace AM_CLAP_Globals

// Hosts look this symbol up by name in the loaded library, so it needs C linkage and must be
// exported. They call init first and then ask for factories.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION, Guarded<&entryInit>::call, Guarded<&entryDeinit>::call, Guarded<&entryGetFactory>::call};
