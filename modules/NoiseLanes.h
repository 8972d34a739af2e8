#pragma once

// The noise voice's lane kernels, written once over the register types (simd/) and
// compiled once per width: on SSE2 registers in SarvoPro_Noise_Voice.cpp, on AVX2 ones in
// SarvoPro_NoiseAvx2.cpp. Integer steps and one exact subtraction per white value, and each
// weighted sum's product and sum apart (no width fuses them): every width gives the values
// of the plain loops.

#include <array>
#include <cstdint>

#include "modules/SarvoPro_Noise_Voice.h"

namespace NoiseLanes
{
// The white stream after state s into out, U::kLanes consecutive states a register, each
// lane jumping kLanes steps at a time: the largest multiple of kLanes values up to count
// (count >= kLanes). Returns how many were written; s becomes the last one's state.
template <class U>
inline std::int32_t white(float* out, std::int32_t count, std::uint32_t& s)
{
    using Noise = SarvoPro_Noise_Voice;
    using R = typename U::Float;
    constexpr int kLanes = U::kLanes;
    static constexpr std::array<Noise::WhiteJump, kLanes + 1> kJump = []
    {
        std::array<Noise::WhiteJump, kLanes + 1> j{};
        for (int k = 0; k <= kLanes; ++k)
            j[k] = Noise::whiteJump(static_cast<std::uint32_t>(k));
        return j;
    }();
    const std::uint32_t start = s;
    U lanes = U::fromLanes([start](int l) { return kJump[l + 1].multiplier * start + kJump[l + 1].increment; });
    const U multiplier(kJump[kLanes].multiplier), increment(kJump[kLanes].increment);
    const U mantissa(0x7FFFFFu), two(0x40000000u);
    const R three(3.0f);
    std::int32_t i = 0;
    for (;;)
    {
        (((lanes & mantissa) | two).bitsAsFloats() - three).storeUnaligned(out + i);
        i += kLanes;
        if (i + kLanes > count) break;
        lanes = lanes * multiplier + increment;
    }
    s = lanes.last();
    return i;
}

// accumulator[i] += w * x[i] for i < count, R::kLanes at a time, the rest one by one.
template <class R>
inline void addScaled(float* accumulator, const float* x, float w, std::int32_t count)
{
    const R weight(w);
    std::int32_t i = 0;
    for (; i + R::kLanes <= count; i += R::kLanes)
        (R::loadUnaligned(accumulator + i) + weight * R::loadUnaligned(x + i)).storeUnaligned(accumulator + i);
    for (; i < count; ++i)
        accumulator[i] += w * x[i];
}
} // namespace NoiseLanes
