#pragma once

// The engine operations the AAX adapter calls, in one place. Most forward to the engine's
// own; the few the engine framework does not offer are built here from what it has:
//
//   bank cache flags      the engine's instance record keeps no unsaved-changes flag (it
//                         writes its MIDI files whenever they change): never unsaved
//   gain reduction        none: the product has no gain-reduction stage
//
// State calls run on the host's main thread; the MIDI, time and bypass calls on its audio
// thread, where they allocate nothing and take no lock.

#include <cstdint>

class AM_AudioMan;

namespace AM_AAX_EngineLink
{
// Copies the current state text into the engine's state cache; its length (0 when the
// engine cannot write its state, which is logged).
std::int32_t prepareStateInfo(AM_AudioMan& engine);
// The cached text (null when the cache is empty) and its length; ends the phase.
const char* fetchStateInfo(AM_AudioMan& engine, std::int32_t& length);
// The current state text and its length; valid until the next state call on the engine.
const char* getStateInfo(AM_AudioMan& engine, std::int32_t& length);
// merge false: a complete preset (the tree hears of the change first).
// False, with the reader's error logged, when the text could not be read.
bool setStateInfo(AM_AudioMan& engine, const char* data, std::int32_t length, bool merge);

void reset(AM_AudioMan& engine);
std::int32_t getInstanceFlags(AM_AudioMan& engine);
// The engine's MIDI files: the assignment file and "Midi.Bank.Cache.txt".
void writeMidiBankCache(AM_AudioMan& engine);
void markComplexParameterChanged(AM_AudioMan& engine, std::int32_t index);

// One short MIDI message (up to 3 bytes are read; the buffer holds at least 3) at a sample
// offset of the current block.
void receiveRawMidi(AM_AudioMan& engine, const std::uint8_t* bytes, std::int32_t sampleOffset);
void setCurrentQuarter(AM_AudioMan& engine, double position, double barStart, bool playing);

// The engine's sixteen bypass delay lines; the engine owns and frees them.
inline constexpr std::int32_t kBypassChannels = 16;
inline constexpr std::int32_t kBypassDelayLength = 4096;
void installBypassDelays(AM_AudioMan& engine);
// Writes the current input channels into the delay lines (before a render).
void feedBypassDelays(AM_AudioMan& engine);
// Outputs = inputs delayed by the engine's latency, through the same lines.
void processBypass(AM_AudioMan& engine);
bool hasGainAdjustment(AM_AudioMan& engine);
float getGainReduction(AM_AudioMan& engine, std::int32_t channel, std::int32_t kind);
} // namespace AM_AAX_EngineLink
