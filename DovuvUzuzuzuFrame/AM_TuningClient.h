#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Client of the external microtuning service: a tuning master in another plug-in
// publishes 128 note frequencies (globally, or per MIDI channel) through a shared tuning
// library that the client binds at run time.
//
// The voice circuit creates one client when it is constructed and asks it per note on
// the audio thread, so every per-note query is a table read: no lock, no allocation.
// Without the library, or without a connected master, notes keep equal temperament.
class AM_TuningClient
{
public:
    AM_TuningClient();
    virtual ~AM_TuningClient() = default;

    AM_TuningClient(const AM_TuningClient&) = delete;
    AM_TuningClient& operator=(const AM_TuningClient&) = delete;

    // Whether a tuning master is connected.
    virtual bool hasMaster() const = 0;
    // Whether the master tunes this channel (0..15) with a table of its own.
    virtual bool useMultiChannelTuning(std::int32_t channel) const = 0;
    // The master's 128 frequencies in hertz, or null when there is none.
    virtual const double* tuningTable() const = 0;
    virtual const double* multiChannelTuningTable(std::int32_t channel) const = 0;

    // The client's own table, used when the master went away between two questions.
    bool hasLocalTuning() const { return localTuning; }
    const double* localTuningTable() const { return localTable; }
    void setLocalTuning(const double* frequencies);

    // Frequency requests tell the master that this client retunes, and whether it can
    // take per-channel tables.
    void markFrequencyRequested(bool multiChannelCaller);
    bool frequencyRequested() const { return requested.load(std::memory_order_relaxed); }
    bool supportsMultiChannel() const { return multiChannel.load(std::memory_order_relaxed); }

    static double equalTemperedFrequency(std::int32_t note);

    // The client over the shared tuning library "libMTS.so"; when the library or its
    // entry points are missing, a client that reports no master.
    static std::unique_ptr<AM_TuningClient> create(const char* libraryName = "libMTS.so");

private:
    std::atomic<bool> requested{false};
    std::atomic<bool> multiChannel{false};
    bool localTuning = false;
    double localTable[128];
};
