#pragma once

#include <cstdint>

// What the stand-in engine library records of the calls it receives. The test host passes
// a recorder as the host object of every call, which the bridge forwards untouched; the
// version entry, which has no host argument, reaches it through the recorder that the
// last call handed in.
struct FakeEngineRecorder
{
    enum Entry : std::int32_t
    {
        kRegisterPlugin,
        kRegisterComponent,
        kGetClassFactory,
        kCanUnloadNow,
        kStartup,
        kShutdown,
        kGetSDKVersion,
        kEntryCount
    };
    std::int32_t calls[kEntryCount] = {};
    std::int32_t results[kEntryCount] = {};
    std::int32_t order[64] = {};
    std::int32_t orderCount = 0;
    std::uint32_t lastIndex = 0;
    const void* lastArguments[3] = {};
    std::uint64_t sdkVersion = 0;
};
