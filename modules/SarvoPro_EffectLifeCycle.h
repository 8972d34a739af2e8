#pragma once

// The life cycle the stereo effect modules share. Each keeps one State per instance in its
// state memory; instance 0 also holds the module's shared memory, where the lines of every
// instance lie. A State has `shared`, `resetPending` and `linesBuilt`.

#include <cstdint>
#include <new>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

namespace SarvoPro_EffectLifeCycle
{
// memoryAssigned: a fresh State for each instance, and the shared memory of sharedBytes.
template <class State>
void constructStates(AM_AudioObject& module, std::int32_t sharedBytes)
{
    if (!module.stateMemory) return;
    for (std::int32_t k = 0; k < module.numInstances; ++k)
        ::new (module.getStateMemory(k)) State();
    static_cast<State*>(module.getStateMemory(0))->shared =
        static_cast<float*>(module.getSharedMemory(sharedBytes));
}

// reset (prepare): arms every instance's reset and calls restart(state) for what else it
// starts anew; an instance whose lines are not built yet gets the shared memory and
// buildLines(state, shared) lays them out (and sets linesBuilt), once the memory is there.
template <class State, class Restart, class BuildLines>
void resetStates(AM_AudioObject& module, Restart restart, BuildLines buildLines)
{
    if (!module.stateMemory) return;
    float* shared = static_cast<State*>(module.getStateMemory(0))->shared;
    for (std::int32_t k = 0; k < module.numInstances; ++k)
    {
        State& s = *static_cast<State*>(module.getStateMemory(k));
        s.resetPending = 1;
        restart(s);
        if (s.linesBuilt || !shared) continue;
        s.shared = shared;
        buildLines(s, shared);
    }
}
} // namespace SarvoPro_EffectLifeCycle
