#pragma once

#include "ObjectLibrary/AM_Name32.h"

#include <cstddef>

// The musical note values everything in time with the song uses: 24 tempo-sync names with
// their cycles per quarter note, and the LFO's rate list with three free rates in front.
// A value synced at index s runs at cyclesPerQuarter(s) x tempo / 60 cycles per second.
namespace AM_TempoSync
{
constexpr int kSyncCount = 24;
constexpr int kLfoRateCount = 27; // "Sync" values -3 .. 23
constexpr int kLfoFirstValue = -3;

struct NameList
{
    const AM_Name32* names;
    std::size_t count;
};

// "1/64" .. "8/1": slot i names table index i.
NameList syncNames();
// "0.1s", "1s", "10s", then the sync names: slot k shows the LFO "Sync" value k - 3.
NameList lfoRateNames();

// Cycles per quarter note of table index 0..23.
double cyclesPerQuarter(int index);

// The LFO's rate table: entries 0..23 are the sync values (cycles per quarter note) and
// entries 25, 26 and 27 the free rates of Sync -1, -2 and -3 in cycles per second (0.1, 1
// and 10); a negative Sync value s reads entry 24 - s.
double lfoTableEntry(int entry);
// Cycles per second of an LFO "Sync" value at a tempo.
double lfoRateHz(int syncValue, double bpm);
} // namespace AM_TempoSync
