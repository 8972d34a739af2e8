/*
 * Keeps one pointer per thread to the bound control; scopes set and restore it, and both
 * checkpoints read it.
 */
#include "wavetable/WaveAnalysisControl.h"

#include <algorithm>

namespace WaveAnalysis
{
namespace
{
thread_local Control* bound = nullptr;
}

ControlScope::ControlScope(Control& control) : previous_(bound)
{
    bound = &control;
}

ControlScope::~ControlScope()
{
    // Restoring the earlier pointer, not null, lets scopes nest.
    bound = previous_;
}

void checkpoint()
{
    if (bound && bound->cancelled.load(std::memory_order_relaxed)) throw Cancelled();
}

void checkpoint(float from, float to, double fraction)
{
    checkpoint();
    if (!bound) return;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // A stage from 0.2 to 0.6 at fraction 0.5 stores 0.4.
    bound->progress.store(from + static_cast<float>(clamped) * (to - from), std::memory_order_relaxed);
}
} // namespace WaveAnalysis
