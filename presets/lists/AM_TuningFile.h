#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Reader of tuning files (".tun"): the "[Tuning]" and "[Exact Tuning]" sections, one line a
// MIDI note ("note 60 = 6050", the pitch in cents above note 0). Other sections and keys are
// not read. The table holds the pitch of each of the 128 MIDI notes in semitones above note 0.
namespace AM_TuningFile
{
using Table = std::array<float, 128>;

// The pitches the engine accepts at most, in semitones.
inline constexpr float kMaxPitch = 150.0f;

// Fills the table with equal temperament (note n = n), then reads "[Tuning]" and after it
// "[Exact Tuning]", so the exact values win for notes both sections name. The text ends at
// its length or at a NUL, whichever comes first. Never fails: unreadable lines are skipped.
Table& readTuningTable(Table& table, std::string_view text);

// Reads the note lines of one section, starting right after its header, up to the next
// section or the end of the text.
void readTuningSection(Table& table, std::string_view text);

// Every pitch limited to kMaxPitch.
void limitPitches(Table& table);

// The smallest power of two not below n; 1 for 0 and 1, 0 above 2^31 (none fits).
std::uint32_t nextPowerOfTwo(std::uint32_t n);
} // namespace AM_TuningFile
