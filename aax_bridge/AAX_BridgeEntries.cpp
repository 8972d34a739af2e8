// The seven exports of the bridge. Each logs its name, then hands the call with its
// arguments unchanged to the engine's entry of the same name and returns its result
// unchanged; with no engine entry bound the answer is ACF_E_UNEXPECTED.

#include "aax_bridge/AAX_BridgeEngine.h"
#include "aax_bridge/AAX_BridgeLog.h"

using AAX_Bridge::engineEntries;

AAX_ACF_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown* host, void** outPluginDefinition)
{
    AAX_Bridge::logEntryName("ACFRegisterPlugin");
    if (auto proc = engineEntries().registerPlugin) return proc(host, outPluginDefinition);
    return ACF_E_UNEXPECTED;
}

AAX_ACF_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown* host, std::uint32_t index,
                                              void** outComponentDefinition)
{
    AAX_Bridge::logEntryName("ACFRegisterComponent");
    if (auto proc = engineEntries().registerComponent) return proc(host, index, outComponentDefinition);
    return ACF_E_UNEXPECTED;
}

AAX_ACF_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown* host, const void* classId, const void* interfaceId,
                                            void** outObject)
{
    AAX_Bridge::logEntryName("ACFGetClassFactory");
    if (auto proc = engineEntries().getClassFactory) return proc(host, classId, interfaceId, outObject);
    return ACF_E_UNEXPECTED;
}

AAX_ACF_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown* host)
{
    AAX_Bridge::logEntryName("ACFCanUnloadNow");
    if (auto proc = engineEntries().canUnloadNow) return proc(host);
    return ACF_E_UNEXPECTED;
}

AAX_ACF_EXPORT ACFRESULT ACFStartup(IACFUnknown* host)
{
    AAX_Bridge::logEntryName("ACFStartup");
    if (!AAX_Bridge::loadEngine()) return ACF_E_UNEXPECTED;
    if (auto proc = engineEntries().startup) return proc(host);
    return ACF_E_UNEXPECTED;
}

AAX_ACF_EXPORT ACFRESULT ACFShutdown(IACFUnknown* host)
{
    AAX_Bridge::logEntryName("ACFShutdown");
    ACFRESULT result = ACF_E_UNEXPECTED;
    if (auto proc = engineEntries().shutdown) result = proc(host);
    // Only now: the engine's own shutdown runs from its still loaded library.
    AAX_Bridge::unloadEngine();
    return result;
}

AAX_ACF_EXPORT ACFRESULT ACFGetSDKVersion(std::uint64_t* outVersion)
{
    AAX_Bridge::logEntryName("ACFGetSDKVersion");
    if (!AAX_Bridge::loadEngine()) return ACF_E_UNEXPECTED;
    if (auto proc = engineEntries().getSDKVersion) return proc(outVersion);
    return ACF_E_UNEXPECTED;
}
