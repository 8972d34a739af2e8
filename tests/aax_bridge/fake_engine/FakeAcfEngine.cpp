// A stand-in engine library with the seven entry points an AAX host looks up. Each entry
// counts its call in the host's recorder and answers the result the test put there.
// Built a second time without the version entry (SARVO_FAKE_WITHOUT_SDK_VERSION).

#include "sdk/aax/AAX_ACF.h"
#include "tests/aax_bridge/fake_engine/FakeEngineRecorder.h"

namespace
{
// Set by each call that brings a recorder, for the version entry, which gets none. It is not
// owned, so the test's recorder has to outlive the calls. A freshly loaded library starts with
// null again.
FakeEngineRecorder* gLastRecorder = nullptr;

// Common part of the six entries with a host argument: notes the call and returns the result the
// test stored for that entry.
ACFRESULT record(IACFUnknown* host, FakeEngineRecorder::Entry entry)
{
    auto* recorder = reinterpret_cast<FakeEngineRecorder*>(host);
    if (!recorder) return ACF_E_INVALIDARG;
    gLastRecorder = recorder;
    ++recorder->calls[entry];
    // Only the first 64 calls are kept in order; the counts per entry go on beyond that.
    if (recorder->orderCount < 64) recorder->order[recorder->orderCount++] = entry;
    return recorder->results[entry];
}
} // namespace

// Keeps only the address of the out parameter and writes nothing through it, so a test can check
// that the same pointer arrived.
AAX_ACF_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown* host, void** outPluginDefinition)
{
    const ACFRESULT r = record(host, FakeEngineRecorder::kRegisterPlugin);
    reinterpret_cast<FakeEngineRecorder*>(host)->lastArguments[0] = outPluginDefinition;
    return r;
}

AAX_ACF_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown* host, std::uint32_t index,
                                              void** outComponentDefinition)
{
    const ACFRESULT r = record(host, FakeEngineRecorder::kRegisterComponent);
    auto* recorder = reinterpret_cast<FakeEngineRecorder*>(host);
    recorder->lastIndex = index;
    recorder->lastArguments[0] = outComponentDefinition;
    return r;
}

// The two identifiers are stored as plain pointers and never read, so a test may pass anything for
// them.
AAX_ACF_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown* host, const void* classId, const void* interfaceId,
                                            void** outObject)
{
    const ACFRESULT r = record(host, FakeEngineRecorder::kGetClassFactory);
    auto* recorder = reinterpret_cast<FakeEngineRecorder*>(host);
    recorder->lastArguments[0] = classId;
    recorder->lastArguments[1] = interfaceId;
    recorder->lastArguments[2] = outObject;
    return r;
}

AAX_ACF_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown* host)
{
    return record(host, FakeEngineRecorder::kCanUnloadNow);
}

// Like the other entries with a host, it leaves its recorder behind, so a version query directly
// after startup is answered from it.
AAX_ACF_EXPORT ACFRESULT ACFStartup(IACFUnknown* host)
{
    return record(host, FakeEngineRecorder::kStartup);
}

AAX_ACF_EXPORT ACFRESULT ACFShutdown(IACFUnknown* host)
{
    return record(host, FakeEngineRecorder::kShutdown);
}

#ifndef SARVO_FAKE_WITHOUT_SDK_VERSION
// Does the bookkeeping of record by hand, on the recorder of the latest call. Without an earlier
// call there is nowhere to count and the answer is ACF_E_UNEXPECTED.
AAX_ACF_EXPORT ACFRESULT ACFGetSDKVersion(std::uint64_t* outVersion)
{
    if (!gLastRecorder) return ACF_E_UNEXPECTED;
    ++gLastRecorder->calls[FakeEngineRecorder::kGetSDKVersion];
    if (gLastRecorder->orderCount < 64)
        gLastRecorder->order[gLastRecorder->orderCount++] = FakeEngineRecorder::kGetSDKVersion;
    // A null out pointer is allowed; the call is counted and answered all the same.
    if (outVersion) *outVersion = gLastRecorder->sdkVersion;
    return gLastRecorder->results[FakeEngineRecorder::kGetSDKVersion];
}
#endif
