#pragma once

#include <cstdint>
#include <cstring>

// The editor's cheap random numbers: two 32-bit words stepped by an add and an xor, the
// low 23 bits of the second made into a float in [1, 2). One process-wide generator
// (fastRandomFloat) serves dithering and the editors; noise filters run the same step
// on words of their own so that a seed repeats its picture. Not locked: GUI thread.
struct AM_FastRandom
{
    static constexpr std::uint32_t kIncrement = 0x3336A4C3u;
    static constexpr std::uint32_t kMix = 0x8C52Fu;

    std::uint32_t a = 0;
    std::uint32_t b = 0;

    // A value in [1, 2).
    float nextOneToTwo()
    {
        a += kIncrement;
        b = (b ^ kMix) + a;
        const std::uint32_t bits = (b & 0x7FFFFFu) | 0x3F800000u;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

// The process-wide generator's next value in [0, 1); both words start at 0.
float fastRandomFloat();
