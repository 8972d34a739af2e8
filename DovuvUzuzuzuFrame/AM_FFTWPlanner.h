#pragma once

#include <mutex>

// FFTW's planner is not thread-safe and keeps its state in globals of its own library, one
// library per precision. Each precision therefore has one planner lock, taken around every
// plan made or destroyed. The planner is released when the plug-in unloads, because FFTW's
// library may leave with it; every plan is gone by then, and the lock, made before the first
// plan, outlives them all.
template <void (*Cleanup)()>
class AM_FFTWPlanner
{
public:
    static std::mutex& mutex() { return instance().mutex_; }

private:
    AM_FFTWPlanner() = default;
    ~AM_FFTWPlanner()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Cleanup();
    }

    static AM_FFTWPlanner& instance()
    {
        static AM_FFTWPlanner planner;
        return planner;
    }

    std::mutex mutex_;
};
