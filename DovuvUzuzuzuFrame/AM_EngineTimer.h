#pragma once

#include <cstdint>

// The engine's periodic timers. A timer never runs on a thread of its own: its procedure
// runs on the host's main thread, from whatever drives `pump` there (the format adapter
// from the host's timer or idle call, tests directly). That keeps the timer work (idle,
// latency reports, host callbacks) on the thread the rest of the engine expects.
namespace AM_EngineTimer
{
using Procedure = void (*)(std::uint64_t timerId);

// Nanoseconds of the monotonic clock, at microsecond resolution.
std::int64_t nowNanoseconds();

// A new timer firing every `intervalMs`; answers its id (never 0).
std::uint64_t start(std::uint32_t intervalMs, Procedure procedure);
void kill(std::uint64_t timerId);
bool isRunning(std::uint64_t timerId);
// Runs the procedure of every timer whose interval has passed since it last ran (or since
// it started); answers how many ran. A procedure may start or kill timers.
std::int32_t pump(std::int64_t nowNs);
inline std::int32_t pump()
{
    return pump(nowNanoseconds());
}
} // namespace AM_EngineTimer
