/*
 * Describes one plug-in class to a VST3 host and creates its processor on request. The class
 * record is built once, and the three class-info calls copy from it, so the narrow and wide forms
 * carry the same data. The factory pointer and the host context are process-wide and share one
 * mutex, while the reference count is atomic and needs none. The context is held with a reference
 * until another replaces it or the factory is destroyed.
 */
#include "AM_VST3/AM_VST3_PluginFactory.h"

#include <cstring>
#include <mutex>

#include "AM_VST3/AM_VST3_Processor.h"
#include "AM_VST3/AM_VST3_Text.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_STD_Log.h"

#ifndef SARVO_VENDOR_URL
#define SARVO_VENDOR_URL "https://www.ostra.audio"
#endif
#ifndef SARVO_VENDOR_EMAIL
#define SARVO_VENDOR_EMAIL "mailto:support@ostra.audio"
#endif

using namespace Steinberg;

namespace
{
std::mutex gFactoryMutex;
AM_VST3_PluginFactory* gFactory = nullptr;
FUnknown* gHostContext = nullptr;

// Clears the whole field, then copies at most capacity - 1 bytes, so the result ends in a zero and
// no old bytes stay behind. With a capacity of 64, a text of 80 characters keeps its first 63. The
// capacity must be at least 1, as 0 would wrap around in the subtraction.
void copyText(char* out, std::size_t capacity, const char* text)
{
    std::memset(out, 0, capacity);
    std::memcpy(out, text, strnlen(text, capacity - 1));
}

constexpr unsigned char kClassIdPrefix[12] = {0x69, 0x5B, 0x9D, 0xD3, 0xAF, 0xD6,
                                              0xFA, 0x42, 0x12, 0x34, 0x56, 0x78};
} // namespace

// The identifier goes in with its highest byte first, whatever the byte order of the machine:
// 0x41424344 ends the id with 0x41, 0x42, 0x43, 0x44. Hosts find the plug-in of a saved project by
// these 16 bytes, so changing the prefix or the order would cut the link to existing projects.
void AM_VST3_PluginFactory::classId(TUID out, std::uint32_t pluginId)
{
    std::memcpy(out, kClassIdPrefix, sizeof kClassIdPrefix);
    out[12] = static_cast<char>((pluginId >> 24) & 0xFF);
    out[13] = static_cast<char>((pluginId >> 16) & 0xFF);
    out[14] = static_cast<char>((pluginId >> 8) & 0xFF);
    out[15] = static_cast<char>(pluginId & 0xFF);
}

const PClassInfo2& AM_VST3_PluginFactory::classInfo()
{
    // A function-local static is initialised once even if several threads arrive together, and the
    // record is constant afterwards, so callers may keep the reference and read it without a lock.
    static const PClassInfo2 info = []
    {
        PClassInfo2 i{};
        classId(i.cid, AM_PluginDefinitions::kSarvoProId);
        i.cardinality = PClassInfo::kManyInstances;
        copyText(i.category, sizeof i.category, kVstAudioEffectClass);
        copyText(i.name, sizeof i.name, kClassName);
        i.classFlags = kClassFlags;
        copyText(i.subCategories, sizeof i.subCategories, kSubCategories);
        copyText(i.vendor, sizeof i.vendor, "");
        char version[64];
        std::snprintf(version, sizeof version, "%d.%d.%d", 0, 9, 0);
        copyText(i.version, sizeof i.version, version);
        copyText(i.sdkVersion, sizeof i.sdkVersion, kSdkVersion);
        return i;
    }();
    return info;
}

AM_VST3_PluginFactory* AM_VST3_PluginFactory::instance()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    // A new factory starts with a count of 1, which is already the caller's reference; only an
    // existing one is counted up.
    if (gFactory)
        gFactory->addRef();
    else
    {
        classInfo();
        gFactory = new AM_VST3_PluginFactory();
    }
    return gFactory;
}

FUnknown* AM_VST3_PluginFactory::hostContext()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    // No reference is added here, so the caller must not release the pointer.
    return gHostContext;
}

AM_VST3_PluginFactory::~AM_VST3_PluginFactory()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory == this) gFactory = nullptr;
    if (gHostContext)
    {
        gHostContext->release();
        gHostContext = nullptr;
    }
}

tresult AM_VST3_PluginFactory::queryInterface(const TUID iid, void** obj)
try
{
    if (!obj) return kInvalidArgument;
    // The four interfaces lie on one line of inheritance, so the same pointer answers for each of
    // them.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginFactory::iid) ||
        iidEqual(iid, IPluginFactory2::iid) || iidEqual(iid, IPluginFactory3::iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
catch (...)
{
    return AM_Guarded::caught("VST3 factory queryInterface", kInternalError);
}

uint32 AM_VST3_PluginFactory::addRef()
{
    return ++refCount;
}

uint32 AM_VST3_PluginFactory::release()
{
    // The count is kept in a local because the member must not be read once the object is deleted.
    const uint32 left = --refCount;
    if (left == 0) delete this;
    return left;
}

tresult AM_VST3_PluginFactory::getFactoryInfo(PFactoryInfo* info)
try
{
    if (!info) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    copyText(info->vendor, sizeof info->vendor, kVendor);
    copyText(info->url, sizeof info->url, SARVO_VENDOR_URL);
    copyText(info->email, sizeof info->email, SARVO_VENDOR_EMAIL);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 factory getFactoryInfo", kInternalError);
}

int32 AM_VST3_PluginFactory::countClasses()
try
{
    return 1;
}
catch (...)
{
    return AM_Guarded::caught("VST3 factory countClasses", 0);
}

tresult AM_VST3_PluginFactory::getClassInfo(int32 index, PClassInfo* info)
try
{
    if (!info || index != 0) return kInvalidArgument;
    const PClassInfo2& c = classInfo();
    std::memset(info, 0, sizeof *info);
    // The copies take the size of the destination field, so matching fields of the two records
    // must have the same length.
    std::memcpy(info->cid, c.cid, sizeof info->cid);
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof info->category);
    std::memcpy(info->name, c.name, sizeof info->name);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 factory getClassInfo", kInternalError);
}

tresult AM_VST3_PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
try
{
    if (!info || index != 0) return kInvalidArgument;
    *info = classInfo();
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 factory getClassInfo2", kInternalError);
}

tresult AM_VST3_PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
try
{
    if (!info || index != 0) return kInvalidArgument;
    const PClassInfo2& c = classInfo();
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, c.cid, sizeof info->cid);
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof info->category);
    // Name, vendor and versions are wide text in this record and need converting; category and
    // subcategories stay narrow and are copied as bytes.
    AM_VST3_Text::copyTo(info->name, PClassInfo::kNameSize, c.name);
    info->classFlags = c.classFlags;
    std::memcpy(info->subCategories, c.subCategories, sizeof info->subCategories);
    AM_VST3_Text::copyTo(info->vendor, PClassInfoW::kVendorSize, c.vendor);
    AM_VST3_Text::copyTo(info->version, PClassInfoW::kVersionSize, c.version);
    AM_VST3_Text::copyTo(info->sdkVersion, PClassInfoW::kVersionSize, c.sdkVersion);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 factory getClassInfoUnicode", kInternalError);
}

tresult AM_VST3_PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
try
{
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // Despite the string type, cid points to the 16 raw id bytes and is compared as such. An
    // unknown class leaves the null already stored in obj.
    if (!cid || !iid || !iidEqual(cid, classInfo().cid)) return kNoInterface;
    auto* processor = new AM_VST3_Processor_vKsm(AM_PluginDefinitions::kSarvoProId);
    // The creation answers the audio-processor face; the requested one is then queried on it.
    Vst::IAudioProcessor* created = processor;
    // The query adds the caller's reference and the release drops the one from creation. If the
    // interface is refused, that release is the last one and deletes the processor, so nothing
    // leaks.
    const tresult result = created->queryInterface(iid, obj);
    created->release();
    return result;
}
catch (...)
{
    return AM_Guarded::caught("VST3 factory createInstance", kInternalError);
}

tresult AM_VST3_PluginFactory::setHostContext(FUnknown* context)
try
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    // The new reference is taken before the old one is dropped, so setting the same context again
    // cannot bring its count to zero in between. Null just clears the slot.
    if (context) context->addRef();
    if (gHostContext) gHostContext->release();
    gHostContext = context;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 factory setHostContext", kInternalError);
}
