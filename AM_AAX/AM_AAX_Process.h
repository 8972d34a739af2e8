#pragma once

// The native process procedures: the host's real-time thread calls the one registered for
// the instance's stem format with the contexts of the instances it processes. For each
// context the procedure passes the block's MIDI to the engine (and on to the MIDI output
// node), copies the host transport into the engine's process record, points the record's
// channels at the host buffers in the engine's channel order (left, right, centre, LFE,
// surrounds; hosts deliver left, centre, right, surrounds, LFE), and then renders, or,
// while the master bypass is on, passes the inputs through delayed by the engine's
// latency. Nothing is allocated or locked. Each context is one host block of the engine's
// intake (AM_HostIntake::BlockScope): while a load on the main thread holds the engine,
// the block's transport and MIDI wait in the intake for the next block and its outputs
// continue the load's fade (AM_HeldBlock).

#include <cstddef>
#include <cstdint>

#include "sdk/aax/AAX.h"
#include "sdk/aax/AAX_Process.h"

class AM_AudioMan;

// One instance's algorithm context, in the field order the components register.
struct AM_AAX_AlgorithmContext
{
    const std::int32_t* bypass;       // 0: 0 = not bypassed
    AAX_IMIDINode* midiIn;            // 1
    AAX_IMIDINode* midiOut;           // 2
    AAX_IMIDINode* transportNode;     // 3
    AM_AudioMan* const* privateData;  // 4: the engine, written by ResetFieldData
    float* const* inputs;             // 5: host channel order
    float* const* outputs;            // 6
    const std::int32_t* bufferLength; // 7
    float* const* meters;             // 8: inputs, outputs, gain reduction
    const std::int32_t* sideChain;    // 9: index of the side-chain channel within field 5
};
static_assert(offsetof(AM_AAX_AlgorithmContext, bypass) == 0 * sizeof(void*));
static_assert(offsetof(AM_AAX_AlgorithmContext, midiIn) == 1 * sizeof(void*));
static_assert(offsetof(AM_AAX_AlgorithmContext, transportNode) == 3 * sizeof(void*));
static_assert(offsetof(AM_AAX_AlgorithmContext, privateData) == 4 * sizeof(void*));
static_assert(offsetof(AM_AAX_AlgorithmContext, inputs) == 5 * sizeof(void*));
static_assert(offsetof(AM_AAX_AlgorithmContext, bufferLength) == 7 * sizeof(void*));
static_assert(offsetof(AM_AAX_AlgorithmContext, sideChain) == 9 * sizeof(void*));

namespace AM_AAX_Process
{
// Zero samples for the quad format's unused engine inputs (centre and LFE), shared by
// every instance. The audio thread never allocates them: an instance's reset lays in
// kSilenceLength samples before processing starts; a quad block longer than the zeros
// at hand asks for more and reads no input in those two slots, and the main thread grows
// the zeros to the longest block asked for at its next tick, so the blocks after it find
// them. Zeros once handed out are never freed while the library is loaded.
inline constexpr std::int32_t kSilenceLength = 32768;

// Main thread: grows the zeros to at least `frames` samples and to the longest block the
// audio thread asked for. Safe to call while quad instances render.
void growSilence(std::int32_t frames);
// The samples of zeros at hand, and the longest quad block that asked for more (0: none).
std::int32_t silenceLength();
std::int32_t silenceWanted();

// The procedure of a stem format, null for a format the effect does not describe.
AAX_CProcessProc procedureFor(std::uint32_t stemFormat);
} // namespace AM_AAX_Process
