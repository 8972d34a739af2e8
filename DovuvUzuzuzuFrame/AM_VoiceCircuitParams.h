#pragma once

// The voice circuit's own parameter definitions and value-name lists. Both are static
// tables built when the library loads and shared read-only by every engine.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace AM_VoiceCircuitParams
{
// Indices of the circuit's own parameters (behind the circuit base's parameters).
enum Index : std::int32_t
{
    kVoices = 0,
    kVoicing = 1,
    kMode = 2,
    kGlideMode = 3,
    kGlide = 4,
    kGlide2 = 5,
    kGlideRange = 6,
    kBendUp = 7,
    kBendDown = 8,
    kDrift = 9,
    kTuningMode = 10,
    kTuningName = 11,
    kTuningTable = 12,
    kTranspose = 13,
    kFineTune = 14,
    kVoice1 = 15, // .. kVoice1 + 7
    kPriority = 23,
    kMultiCore = 24,
    kContinuousEnv = 25,
    kInternalNote = 26,
    kInternalVel = 27,
    kKeyPressed = 28,
    kInternalModWheel = 29,
    kModWheelMeter = 30,
    kInternalPitchWheel = 31,
    kPitchWheelMeter = 32,
    kQuantizeKeys = 33,
    kCount = 34,
};

// Bytes the tuning-name text may take, terminator included.
constexpr std::int32_t kTuningNameBytes = 64;

// Definition record of own parameter `index` (0..33), or null outside the table.
const AM_ParamInfo* info(std::int32_t index);
// Value names of own parameter `index`; the count, 0 for parameters without a list.
std::int32_t valueNames(std::int32_t index, const AM_Name32** table);

// Voice count of each "Voices" value.
constexpr std::int32_t kVoiceCounts[8] = {2, 3, 4, 5, 6, 8, 12, 16};
// Semitones of each pitch-bend range value below the MPE entry (index 27).
std::int32_t bendRangeSemitones(std::int32_t index);
constexpr std::int32_t kBendRangeMpe = 27;
} // namespace AM_VoiceCircuitParams
