#pragma once

#include <atomic>
#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

// The engine's render stop-watch "watch: watch". The render entries start a measurement
// at the start of every block and stop it at the end; each stop files the block's time
// and sample count into a ring of 200 slots (one slot per 64 samples), so the load is a
// running figure over roughly the last 12800 samples. Watches can be chained: every
// measurement is made on the outermost watch.
//
// Threads: measure runs on the audio thread and owns the ring. The engine timer and the
// editor read elapsed() and the loads from other threads; those fields are atomics and a
// reading may mix two measurements.
class AM_StopWatch : public AM_AudioObject
{
public:
    static constexpr std::int32_t kRingSlots = 200;
    static constexpr std::int32_t kSamplesPerSlot = 64;

    explicit AM_StopWatch(AM_IAudioObjectEngine* engine = nullptr);
    ~AM_StopWatch() override;
    AM_StopWatch(const AM_StopWatch&) = delete;
    AM_StopWatch& operator=(const AM_StopWatch&) = delete;

    // Nanoseconds of the monotonic clock at microsecond resolution.
    static std::int64_t now();

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }
    // As a module: measure (mode, 16 x slice length, the record's sample rate).
    void process(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                 AM_ProcessRecord* record) override;

    // Mode 0 starts a measurement, mode 1 stops it and files it; other modes do nothing.
    void measure(std::int32_t mode, std::int64_t samples, double sampleRate);
    // On the outermost watch: stop - start when idle, now - start while running.
    std::int64_t elapsed() const;
    std::int64_t elapsed(std::int64_t nowNs) const;
    bool isMeasuring() const;

    // A start or stop at a given time that files nothing (the engine's watchdog test
    // drives the watch this way).
    void startMeasurement(std::int64_t nowNs);
    void stopMeasurement();

    void setMode(std::int32_t m) { mode = m; }
    void setParentWatch(AM_StopWatch* parent) { parentWatch = parent; }
    AM_StopWatch* outermost();
    const AM_StopWatch* outermost() const;

    double getLastLoad() const { return lastLoad.load(std::memory_order_relaxed); }
    double getMaxLoad() const { return maxLoad.load(std::memory_order_relaxed); }
    std::int32_t getRingIndex() const { return ringIndex; }
    std::int64_t getTotalTime() const { return totalTime; }
    std::int64_t getTotalSamples() const { return totalSamples; }
    std::int64_t getSlotSamples(std::int32_t slot) const { return sampleCounts[slot]; }

private:
    std::int32_t mode = 0;
    AM_StopWatch* parentWatch = nullptr;
    std::atomic<bool> running{false};
    std::atomic<std::int64_t> startTime{0};
    std::atomic<std::int64_t> stopTime{0};
    std::int32_t ringIndex = 0;
    std::int64_t totalTime = 0;
    std::int64_t durations[kRingSlots] = {};
    std::int64_t totalSamples = 0;
    std::int64_t sampleCounts[kRingSlots] = {};
    std::atomic<double> lastLoad{0.0};
    std::atomic<double> maxLoad{0.0};
};
