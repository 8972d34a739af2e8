#pragma once

// The engine's two ramps, written once over a value type: one float, or a register of them
// (F4) whose lanes ramp side by side, each lane giving the bits the float ramp gives.
//
// LinearRamp steps by a fixed increment for as long as the caller advances it, and is told
// a new target at each slice; the modules read `current` after each advance. CountedRamp
// counts its steps down and lands on its target; the circuits and the expression sources
// tick it once per control value.
//
// Both run on the audio thread: no allocation, no branches beyond the scalar tests.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "simd/Simd.h"

namespace Simd
{

// Where a linear ramp finds that its increment no longer moves it, so that it settles on its
// target at once instead of creeping: the step lost against the value it leaves, or against
// the target it heads for. The two give different bits where one of them is far larger than
// the other, so each ramp keeps the test its module was tuned with.
enum class RampSettle
{
    AtCurrent,
    AtTarget,
};

template <class T, RampSettle settle>
struct LinearRamp
{
    T current{};
    T increment{};
    T target{};

    // Heads for value over `length` advances; no length (a jump) or a step too small to move
    // the ramp sets it there, at rest.
    void setTarget(T value, int length)
    {
        target = value;
        if constexpr (std::is_floating_point_v<T>)
        {
            increment = (length > 0 && value != current) ? (value - current) / static_cast<T>(length) : T{};
            const T lost = settle == RampSettle::AtCurrent ? current : value;
            if (increment == T{} || lost + increment == lost)
            {
                current = value;
                increment = T{};
            }
        }
        else
        {
            // The float test lane by lane: the unequal compare is true where a lane is NaN,
            // as the float's `!=` is, so a NaN keeps moving in both.
            const T zero{};
            const T step = length > 0 ? andBits(notEqual(value, current),
                                                (value - current) / T(static_cast<float>(length)))
                                      : zero;
            const T lost = settle == RampSettle::AtCurrent ? current : value;
            const T moving = andBits(notEqual(step, zero), notEqual(lost + step, lost));
            current = select(moving, current, value);
            increment = andBits(moving, step);
        }
    }
    T advance() { return current = current + increment; }
    // Whether any value still moves.
    bool moving() const
    {
        if constexpr (std::is_floating_point_v<T>)
            return increment != T{};
        else
            return anyLane(notEqual(increment, T{}));
    }
    void clear() { current = increment = T{}; }
};

// Where a counted ramp lands: on its target at its last counted tick, or a tick after its
// count, the count's last tick still a step (the main circuit's controllers, whose values
// the patches' modulation was set against). A ramp of the second kind may have run out
// short of its target, so the same target asked again ramps it the rest of the way.
enum class RampLanding
{
    OnLastTick,
    AfterLastTick,
};

// A ramp over a count of ticks; any length below one tick takes one.
template <class T, RampLanding landing = RampLanding::OnLastTick>
struct CountedRamp
{
    T current{};
    T target{};
    T step{};
    std::int32_t remaining = 0;

    void jump(T value)
    {
        current = target = value;
        step = T{};
        remaining = 0;
    }
    // A target it already heads for leaves it running.
    void setTarget(T value, std::int32_t ticks)
    {
        if (value == target && (landing == RampLanding::OnLastTick || remaining != 0)) return;
        target = value;
        remaining = std::max<std::int32_t>(1, ticks);
        step = (target - current) / static_cast<T>(remaining);
    }
    T tick()
    {
        if constexpr (landing == RampLanding::OnLastTick)
        {
            if (remaining > 0) current = --remaining == 0 ? target : current + step;
        }
        else if (remaining > 0)
        {
            --remaining;
            current = current + step;
        }
        else
            current = target;
        return current;
    }
};

} // namespace Simd
