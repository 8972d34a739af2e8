#include "DovuvUzuzuzuFrame/AM_HeldBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"

void AM_HeldBlock::render(AM_AudioMan& engine, float* const* outputs, std::int32_t channels,
                          std::int32_t frames) noexcept
{
    if (!outputs || frames <= 0) return;
    constexpr auto kLanes = static_cast<std::int32_t>(sizeof engine.fadeHoldValues / sizeof(float));
    // A load has muted the engine: the held block is part of the render's fade and keeps
    // its hold values. A hold that mutes nothing (a complex value) decays from the last
    // samples on its own, leaving the fade as it was.
    const bool muted = engine.presetFadeGain.load(std::memory_order_acquire) == 0.0f;
    if (muted && !engine.fadeHoldActive)
    {
        std::memcpy(engine.fadeHoldValues, engine.lastOutputSamples, sizeof engine.fadeHoldValues);
        engine.fadeHoldActive = 1;
    }
    float* const hold = muted ? engine.fadeHoldValues : engine.lastOutputSamples;
    for (std::int32_t c = 0; c < std::min(channels, kLanes); ++c)
    {
        float* out = outputs[c];
        if (!out) continue;
        // The render's fade: the hold value falls by 1 % a sample.
        float h = hold[c];
        for (std::int32_t j = 0; j < frames; ++j)
        {
            h *= 0.99f;
            out[j] = h;
        }
        // Flushed before it reaches the denormal range the render's guard would flush.
        if (std::fabs(h) < 1e-20f) h = 0.0f;
        hold[c] = h;
    }
}
