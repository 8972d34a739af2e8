// The library's seven ACF entry points (x86-64 build only), which hosts and the bridge
// look up by name.
//
//   ACFStartup / ACFShutdown     start and end of the host's use of the library
//   ACFRegisterPlugin            the description collection (an AAX_CCollection*), built
//                                on first use and kept until shutdown
//   ACFRegisterComponent         the index-th effect's descriptor (AAX_CEffectDescriptor*)
//   ACFGetClassFactory           a new object of an effect: class id = the effect
//                                identifier text, interface id = the factory kind text
//                                (AAX_IEffectParameters or AAX_IEffectGUI); the caller
//                                deletes it
//   ACFCanUnloadNow              0 when no object made here is alive, 1 otherwise
//   ACFGetSDKVersion             the interface version this library was built against

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "ObjectLibrary/AM_STD_Log.h"
#include "sdk/aax/AAX_ACF.h"
#include "sdk/aax/AAX_CEffectParameters.h"
#include "sdk/aax/AAX_Describe.h"

#if defined(__x86_64__)

namespace
{
constexpr std::uint64_t kSdkVersion = 0x0002000600000000ull;
std::unique_ptr<AAX_CCollection> gCollection;
AAX_Result gDescriptionResult = AAX_SUCCESS;

AAX_CCollection& collection()
{
    if (!gCollection)
    {
        gCollection = std::make_unique<AAX_CCollection>();
        gDescriptionResult = GetEffectDescriptions(gCollection.get());
    }
    return *gCollection;
}
} // namespace

AAX_ACF_EXPORT ACFRESULT ACFStartup(IACFUnknown*) noexcept
{
    return ACF_OK;
}

AAX_ACF_EXPORT ACFRESULT ACFShutdown(IACFUnknown*) noexcept
{
    gCollection.reset();
    gDescriptionResult = AAX_SUCCESS;
    return ACF_OK;
}

AAX_ACF_EXPORT ACFRESULT ACFGetSDKVersion(std::uint64_t* outVersion) noexcept
{
    if (!outVersion) return ACF_E_INVALIDARG;
    *outVersion = kSdkVersion;
    return ACF_OK;
}

AAX_ACF_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown*, void** outPluginDefinition) noexcept
{
    try
    {
        if (!outPluginDefinition) return ACF_E_INVALIDARG;
        AAX_CCollection& c = collection();
        *outPluginDefinition = &c;
        return AAX_Failed(gDescriptionResult) ? gDescriptionResult : ACF_OK;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(ACFRegisterPlugin): %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR(ACFRegisterPlugin): unknown exception");
    }
    return ACF_E_UNEXPECTED;
}

AAX_ACF_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown*, std::uint32_t index,
                                              void** outComponentDefinition) noexcept
{
    try
    {
        if (!outComponentDefinition) return ACF_E_INVALIDARG;
        *outComponentDefinition = nullptr;
        AAX_CCollection& c = collection();
        if (index >= c.effects.size()) return ACF_E_INVALIDARG;
        *outComponentDefinition = c.effects[index].second;
        return ACF_OK;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(ACFRegisterComponent): %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR(ACFRegisterComponent): unknown exception");
    }
    return ACF_E_UNEXPECTED;
}

AAX_ACF_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown*, const void* classId, const void* interfaceId,
                                            void** outObject) noexcept
{
    try
    {
        if (!outObject || !classId || !interfaceId) return ACF_E_INVALIDARG;
        *outObject = nullptr;
        const AAX_CEffectDescriptor* effect = collection().FindEffect(static_cast<const char*>(classId));
        if (!effect) return ACF_E_INVALIDARG;
        const std::string kind(static_cast<const char*>(interfaceId));
        if (kind == kAAX_ProcPtrID_Create_EffectParameters && effect->createParameters)
            *outObject = effect->createParameters();
        else if (kind == kAAX_ProcPtrID_Create_EffectGUI && effect->createGUI)
            *outObject = effect->createGUI();
        return *outObject ? ACF_OK : ACF_E_NOINTERFACE;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(ACFGetClassFactory): %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR(ACFGetClassFactory): unknown exception");
    }
    return ACF_E_UNEXPECTED;
}

AAX_ACF_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown*) noexcept
{
    return AAX_CLiveObject::LiveCount() == 0 ? ACF_OK : ACF_FALSE;
}

#endif
