/*
 * Runs a two-word integer recurrence and shapes its bits into floats.
 */
#include "ObjectLibrary/AM_GuiNoise.h"

#include <cstring>

namespace
{
std::uint32_t noiseS0 = 0;
std::uint32_t noiseS1 = 0;
} // namespace

float guiNoise()
{
    noiseS1 += 0x3336a4c3u;
    noiseS0 = (noiseS0 ^ 0x8C52Fu) + noiseS1;
    // The first draw leaves 0x333f69f2 in noiseS0, which gives about 0.495.
    const std::uint32_t bits = 0x3F800000u | (noiseS0 & 0x007FFFFFu);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

void resetGuiNoise()
{
    noiseS0 = 0;
    noiseS1 = 0;
}
