#pragma once

#include <cstdint>
#include <functional>

class AM_ViewMan;

// Deferred work of the editor thread: entries queued between ticks and run by the GUI
// timer. A key ties entries of one purpose together, so that only the latest of them
// runs, or so that they wait for a signal with the same key.
namespace AM_Exec
{
enum class Repeat : std::int32_t
{
    Again = 0, // keep the entry for the next run
    Done = 1,
};

enum class Kind : std::int32_t
{
    Always = 0,
    Latest = 1,         // of the entries with its key, only the last of the run runs
    OnSignal = 2,       // waits until a run also holds a Signal of its key
    LatestOnSignal = 3, // both rules
    Signal = 4,         // never runs and is never kept
};

struct Entry
{
    std::function<Repeat(AM_ViewMan&)> task;
    const void* key = nullptr;
    Kind kind = Kind::Always;
};
} // namespace AM_Exec
