/*
 * Keeps periodic timers in one map from id to interval, last run and procedure, and runs the due
 * ones when pump is called. start stamps a timer from nowNanoseconds, so the time given to pump
 * must come from the same clock. Nothing here locks.
 */
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"

#include <ctime>
#include <map>
#include <vector>

namespace
{
struct Timer
{
    std::int64_t intervalNs;
    std::int64_t lastRun;
    AM_EngineTimer::Procedure procedure;
};

std::map<std::uint64_t, Timer>& timers()
{
    static std::map<std::uint64_t, Timer> t;
    return t;
}
std::uint64_t gNextId = 1;
} // namespace

namespace AM_EngineTimer
{
std::int64_t nowNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::int64_t micro = static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    return micro * 1000;
}

std::uint64_t start(std::uint32_t intervalMs, Procedure procedure)
{
    const std::uint64_t id = gNextId++;
    timers()[id] = Timer{static_cast<std::int64_t>(intervalMs) * 1000000, nowNanoseconds(), procedure};
    return id;
}

void kill(std::uint64_t timerId)
{
    timers().erase(timerId);
}

bool isRunning(std::uint64_t timerId)
{
    return timers().count(timerId) != 0;
}

std::int32_t pump(std::int64_t nowNs)
{
    // Ids are gathered before a procedure runs, since a procedure may insert or erase entries
    // while the map is walked.
    std::vector<std::uint64_t> due;
    for (auto& [id, t] : timers())
        if (nowNs - t.lastRun >= t.intervalNs) due.push_back(id);
    std::int32_t ran = 0;
    for (std::uint64_t id : due)
    {
        auto it = timers().find(id);
        if (it == timers().end()) continue; // killed by an earlier procedure
        // Missed periods are not made up: a 10 ms timer pumped 35 ms late runs once.
        it->second.lastRun = nowNs;
        const Procedure p = it->second.procedure;
        if (p) p(id);
        ++ran;
    }
    return ran;
}
} // namespace AM_EngineTimer
