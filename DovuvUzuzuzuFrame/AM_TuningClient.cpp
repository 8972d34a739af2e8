/*
 * Supplies note frequencies from a tuning library bound at run time, with equal temperament as the
 * ground state. The factory opens the library and gives the handle to a client that looks up each
 * entry point by name; if opening fails, it returns a client with no master and null tables. Both
 * share the base class's local table, which starts as equal temperament, and its relaxed request
 * flags.
 */
#include "DovuvUzuzuzuFrame/AM_TuningClient.h"

#include <array>
#include <cmath>
#include <cstring>

#include <dlfcn.h>

#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::array<double, 128>& equalTemperament()
{
    // Built on the first call, which the constructor of a client already makes, so later per-note
    // reads find the table ready.
    static const std::array<double, 128> table = []
    {
        std::array<double, 128> t{};
        // Note 69 gives 440 Hz; note 81 gives 2^(12/12) times that, 880 Hz.
        for (int n = 0; n < 128; ++n)
            t[static_cast<std::size_t>(n)] = 440.0 * std::exp2((n - 69) / 12.0);
        return t;
    }();
    return table;
}

// Entry points of the tuning library, resolved by name.
using HasMasterFn = bool (*)();
using UseMultiChannelFn = bool (*)(char);
using TuningTableFn = const double* (*)();
using MultiChannelTableFn = const double* (*)(char);
using RegisterFn = void (*)();

class LibraryTuningClient final : public AM_TuningClient
{
public:
    explicit LibraryTuningClient(void* handle) : library(handle)
    {
        // dlsym yields null for a missing name, so each pointer is tested before it is called.
        hasMasterFn = reinterpret_cast<HasMasterFn>(dlsym(library, "MTS_HasMaster"));
        useMultiChannelFn = reinterpret_cast<UseMultiChannelFn>(dlsym(library, "MTS_UseMultiChannelTuning"));
        tuningTableFn = reinterpret_cast<TuningTableFn>(dlsym(library, "MTS_GetTuningTable"));
        multiChannelTableFn =
            reinterpret_cast<MultiChannelTableFn>(dlsym(library, "MTS_GetMultiChannelTuningTable"));
        deregisterFn = reinterpret_cast<RegisterFn>(dlsym(library, "MTS_DeregisterClient"));
        if (auto registerFn = reinterpret_cast<RegisterFn>(dlsym(library, "MTS_RegisterClient")))
            registerFn();
    }

    ~LibraryTuningClient() override
    {
        // Deregistering calls into the library, so it must come before dlclose may unmap that
        // code.
        if (deregisterFn) deregisterFn();
        dlclose(library);
    }

    bool hasMaster() const override
    {
        // A master without a global table counts as none.
        if (!hasMasterFn || !tuningTableFn || !tuningTableFn()) return false;
        return hasMasterFn();
    }

    bool useMultiChannelTuning(std::int32_t channel) const override
    {
        // The mask keeps the channel in 0..15: 17 is asked as 1.
        return useMultiChannelFn && useMultiChannelFn(static_cast<char>(channel & 15));
    }

    const double* tuningTable() const override { return tuningTableFn ? tuningTableFn() : nullptr; }

    const double* multiChannelTuningTable(std::int32_t channel) const override
    {
        return multiChannelTableFn ? multiChannelTableFn(static_cast<char>(channel & 15)) : nullptr;
    }

private:
    void* library;
    HasMasterFn hasMasterFn = nullptr;
    UseMultiChannelFn useMultiChannelFn = nullptr;
    TuningTableFn tuningTableFn = nullptr;
    MultiChannelTableFn multiChannelTableFn = nullptr;
    RegisterFn deregisterFn = nullptr;
};

class NoTuningClient final : public AM_TuningClient
{
public:
    bool hasMaster() const override { return false; }
    bool useMultiChannelTuning(std::int32_t) const override { return false; }
    const double* tuningTable() const override { return nullptr; }
    const double* multiChannelTuningTable(std::int32_t) const override { return nullptr; }
};
} // namespace

AM_TuningClient::AM_TuningClient()
{
    std::memcpy(localTable, equalTemperament().data(), sizeof localTable);
}

void AM_TuningClient::setLocalTuning(const double* frequencies)
{
    // Null switches back to equal temperament; otherwise the pointer must reach 128 doubles, as
    // the whole table is copied.
    localTuning = frequencies != nullptr;
    std::memcpy(localTable, frequencies ? frequencies : equalTemperament().data(), sizeof localTable);
}

void AM_TuningClient::markFrequencyRequested(bool multiChannelCaller)
{
    requested.store(true, std::memory_order_relaxed);
    if (multiChannelCaller) multiChannel.store(true, std::memory_order_relaxed);
}

double AM_TuningClient::equalTemperedFrequency(std::int32_t note)
{
    // The mask wraps instead of clamping: 128 reads note 0, -1 reads note 127.
    return equalTemperament()[static_cast<std::size_t>(note & 127)];
}

std::unique_ptr<AM_TuningClient> AM_TuningClient::create(const char* libraryName)
{
    void* handle = libraryName ? dlopen(libraryName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!handle) return std::make_unique<NoTuningClient>();
    return std::make_unique<LibraryTuningClient>(handle);
}
