#pragma once

// The output of a host block that a load holds off the engine (AM_AudioMan::RenderHold,
// AM_HostIntake::enterBlock), on the audio thread. A load mutes the engine's output: the
// render then lets each channel's last sample die away (the preset fade's hold values)
// instead of jumping to zero. A held block continues that same decay, so a load that lands
// beside a running block sounds as a load between blocks does: no click. It uses only the
// fade-hold fields, which the render alone reads and writes, and never touches the tree.

#include <cstdint>

class AM_AudioMan;

namespace AM_HeldBlock
{
// `outputs`: the main output's channels (null entries are skipped).
void render(AM_AudioMan& engine, float* const* outputs, std::int32_t channels, std::int32_t frames) noexcept;
} // namespace AM_HeldBlock
