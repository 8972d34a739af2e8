#pragma once

// The hold a worker has on an analysis running on its thread: progress out, cancel in.
//
// The analysis is long (seconds for a dense recording) and its steps are deep inside
// segmentation, spectra and selection, so the control is bound to the running thread rather
// than passed through every step: ControlScope binds one for its lifetime, the steps call
// checkpoint() in their loops, and a cancelled control makes the next checkpoint throw
// Cancelled, which leaves the analysis like any of its failures. Without a bound control the
// checkpoints cost a thread-local read and do nothing.

#include <atomic>
#include <stdexcept>

namespace WaveAnalysis
{
struct Control
{
    std::atomic<bool> cancelled{false};
    std::atomic<float> progress{0.0f}; // 0..1
};

struct Cancelled : std::runtime_error
{
    Cancelled() : std::runtime_error(kText) {}
    static constexpr const char* kText = "the import was cancelled";
};

class ControlScope
{
public:
    explicit ControlScope(Control& control);
    ~ControlScope();
    ControlScope(const ControlScope&) = delete;
    ControlScope& operator=(const ControlScope&) = delete;

private:
    Control* previous_;
};

// Throws Cancelled when the thread's control is cancelled.
void checkpoint();
// checkpoint(), then the progress of the stage [from, to] that is `fraction` done.
void checkpoint(float from, float to, double fraction);
} // namespace WaveAnalysis
