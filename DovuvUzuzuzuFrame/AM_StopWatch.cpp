/*
 * Times blocks and turns them into a load. process hands its mode to measure on the outermost
 * watch, where a start sets the start time and a stop files duration and sample count in the ring,
 * then derives the load from the ring's running sums. The running flag pairs the two calls; in
 * measure an unpaired one is logged and changes nothing. startMeasurement and stopMeasurement set
 * the same times and flag but leave ring and loads alone.
 */
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"

#include <algorithm>

#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_STD_Log.h"

AM_StopWatch::AM_StopWatch(AM_IAudioObjectEngine* owningEngine) : AM_AudioObject(owningEngine, "watch: watch")
{
    numParameters = 0;
    flags |= kAM_MultiInstance;
    startTime.store(now(), std::memory_order_relaxed);
}

AM_StopWatch::~AM_StopWatch()
{
    AM_STD::logPrintf("max CPU @ %s: %f", getName(), getMaxLoad());
}

std::int64_t AM_StopWatch::now()
{
    return AM_EngineTimer::nowNanoseconds();
}

AM_StopWatch* AM_StopWatch::outermost()
{
    AM_StopWatch* w = this;
    // The limit of 64 steps ends the climb even if the parent links form a loop.
    for (std::int32_t n = 0; w->parentWatch && n < 64; ++n)
        w = w->parentWatch;
    return w;
}

const AM_StopWatch* AM_StopWatch::outermost() const
{
    const AM_StopWatch* w = this;
    for (std::int32_t n = 0; w->parentWatch && n < 64; ++n)
        w = w->parentWatch;
    return w;
}

void AM_StopWatch::process(std::int32_t*, std::int32_t* sliceLength, CircuitModule*, AM_ProcessRecord* record)
{
    const std::int64_t samples = sliceLength ? 16 * static_cast<std::int64_t>(*sliceLength) : 0;
    // This watch's own mode is passed, not that of the outermost watch, so one chained watch can
    // start what another stops.
    outermost()->measure(mode, samples, record ? record->sampleRate : 0.0);
}

void AM_StopWatch::measure(std::int32_t what, std::int64_t samples, double sampleRate)
{
    AM_StopWatch* w = outermost();
    if (w != this)
    {
        w->measure(what, samples, sampleRate);
        return;
    }
    if (what == 0)
    {
        if (running.load(std::memory_order_relaxed))
        {
            AM_STD::logPrintf("StopWatch %s started while running", getName());
            return;
        }
        startTime.store(now(), std::memory_order_relaxed);
        running.store(true, std::memory_order_release);
        return;
    }
    if (what != 1) return;
    if (!running.load(std::memory_order_relaxed))
    {
        AM_STD::logPrintf("StopWatch %s stopped while idle", getName());
        return;
    }
    const std::int64_t stop = now();
    stopTime.store(stop, std::memory_order_relaxed);
    // Stored after stopTime with release, so a reader that sees this false through the acquire
    // load in elapsed also sees the stop time.
    running.store(false, std::memory_order_release);

    if (samples > 0)
    {
        // Rounded up, so 65 samples take two slots. Each step takes the oldest slot out of the
        // sums before clearing it; the whole block is then filed in the last slot reached, and the
        // others passed stay zero.
        const std::int64_t steps = (samples + kSamplesPerSlot - 1) / kSamplesPerSlot;
        for (std::int64_t k = 0; k < steps; ++k)
        {
            ringIndex = ringIndex + 1 >= kRingSlots ? 0 : ringIndex + 1;
            totalTime -= durations[ringIndex];
            totalSamples -= sampleCounts[ringIndex];
            durations[ringIndex] = 0;
            sampleCounts[ringIndex] = 0;
        }
    }
    const std::int64_t d = stop - startTime.load(std::memory_order_relaxed);
    durations[ringIndex] = d;
    sampleCounts[ringIndex] = samples;
    totalTime += d;
    totalSamples += samples;

    // With no samples in the ring there is nothing to divide by, and the loads keep their earlier
    // values.
    if (totalSamples == 0) return;
    // Percent of real time: 480 samples at 48000 Hz last 10 ms, and 1 ms spent on them gives 1000
    // / 480 * 4.8 = 10.
    const double load =
        static_cast<double>(totalTime) * 0.001 / static_cast<double>(totalSamples) * (sampleRate / 10000.0);
    lastLoad.store(load, std::memory_order_relaxed);
    if (load > maxLoad.load(std::memory_order_relaxed)) maxLoad.store(load, std::memory_order_relaxed);
}

std::int64_t AM_StopWatch::elapsed(std::int64_t nowNs) const
{
    const AM_StopWatch* w = outermost();
    const std::int64_t start = w->startTime.load(std::memory_order_relaxed);
    if (w->running.load(std::memory_order_acquire)) return nowNs - start;
    return w->stopTime.load(std::memory_order_relaxed) - start;
}

std::int64_t AM_StopWatch::elapsed() const
{
    return elapsed(now());
}

bool AM_StopWatch::isMeasuring() const
{
    return outermost()->running.load(std::memory_order_acquire);
}

void AM_StopWatch::startMeasurement(std::int64_t nowNs)
{
    AM_StopWatch* w = outermost();
    w->startTime.store(nowNs, std::memory_order_relaxed);
    w->running.store(true, std::memory_order_release);
}

void AM_StopWatch::stopMeasurement()
{
    AM_StopWatch* w = outermost();
    w->stopTime.store(now(), std::memory_order_relaxed);
    w->running.store(false, std::memory_order_release);
}
