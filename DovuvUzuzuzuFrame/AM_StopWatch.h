#pragma once

#include <atomic>
#include <cstdint>

// The engine's render stop-watch "watch: watch": the render loop starts a measurement at
// the start of every render and ends it at the end; the engine's timer reads it from the
// main thread to spot a render that hangs. Both sides only load and store atomics.
class AM_StopWatch
{
public:
    AM_StopWatch() = default;
    AM_StopWatch(const AM_StopWatch&) = delete;
    AM_StopWatch& operator=(const AM_StopWatch&) = delete;

    const char* getName() const { return "watch: watch"; }

    void startMeasurement(std::int64_t nowNs)
    {
        startTime.store(nowNs, std::memory_order_relaxed);
        measuring.store(true, std::memory_order_release);
    }
    void stopMeasurement() { measuring.store(false, std::memory_order_release); }
    bool isMeasuring() const { return measuring.load(std::memory_order_acquire); }
    std::int64_t elapsed(std::int64_t nowNs) const
    {
        return nowNs - startTime.load(std::memory_order_relaxed);
    }

private:
    std::atomic<bool> measuring{false};
    std::atomic<std::int64_t> startTime{0};
};
