/*
 * Turns a note-value index into a rate and serves the matching name lists. One table holds names
 * and rates together and both lists take their note names from it, so names and rates keep the
 * same order. Negative Sync values bypass the tempo and take fixed rates.
 */
#include "DovuvUzuzuzuFrame/AM_TempoSync.h"

#include <array>

namespace
{
struct SyncEntry
{
    const char* name;
    double cyclesPerQuarter;
};

constexpr SyncEntry kSync[AM_TempoSync::kSyncCount] = {
    {"1/64", 16.0},          {"1/32", 8.0},          {"1/16", 4.0},          {"1/8", 2.0},
    {"1/4", 1.0},            {"1/2", 0.5},           {"1/1", 0.25},          {"1/32 dot", 16.0 / 3.0},
    {"1/16 dot", 8.0 / 3.0}, {"1/8 dot", 4.0 / 3.0}, {"1/4 dot", 2.0 / 3.0}, {"1/2 dot", 1.0 / 3.0},
    {"1/16 trip", 6.0},      {"1/8 trip", 3.0},      {"1/4 trip", 1.5},      {"1/2 trip", 0.75},
    {"1/1 trip", 0.375},     {"2/1", 0.125},         {"3/1", 1.0 / 12.0},    {"4/1", 0.0625},
    {"5/1", 0.05},           {"6/1", 1.0 / 24.0},    {"7/1", 1.0 / 28.0},    {"8/1", 0.03125},
};

// Built once when the library loads and shared by every engine.
struct Lists
{
    std::array<AM_Name32, AM_TempoSync::kSyncCount> sync;
    std::array<AM_Name32, AM_TempoSync::kLfoRateCount> lfo;
    Lists()
    {
        lfo[0] = AM_Name32("0.1s");
        lfo[1] = AM_Name32("1s");
        lfo[2] = AM_Name32("10s");
        for (int i = 0; i < AM_TempoSync::kSyncCount; ++i)
        {
            sync[i] = AM_Name32(kSync[i].name);
            lfo[i + 3] = sync[i];
        }
    }
};
const Lists& lists()
{
    static const Lists l;
    return l;
}
// Forces the build at load time, while going through lists() keeps an earlier initialiser
// elsewhere from meeting unbuilt arrays.
const Lists& gLoadTime = lists();
} // namespace

namespace AM_TempoSync
{
NameList syncNames() { return {lists().sync.data(), lists().sync.size()}; }
NameList lfoRateNames() { return {lists().lfo.data(), lists().lfo.size()}; }

double cyclesPerQuarter(int index)
{
    if (index < 0)
        index = 0;
    if (index >= kSyncCount)
        index = kSyncCount - 1;
    return kSync[index].cyclesPerQuarter;
}

double lfoTableEntry(int entry)
{
    switch (entry)
    {
    case 25: return 0.1;
    case 26: return 1.0;
    case 27: return 10.0;
    default: return cyclesPerQuarter(entry);
    }
}

double lfoRateHz(int syncValue, double bpm)
{
    // Values below -3 are held at -3: -9 reads entry 24 + 3 = 27, which is 10 Hz at any tempo.
    if (syncValue < 0)
        return lfoTableEntry(24 - (syncValue < kLfoFirstValue ? kLfoFirstValue : syncValue));
    // Index 4 at 120 bpm gives 1 * 120 / 60 = 2 Hz.
    return cyclesPerQuarter(syncValue) * bpm / 60.0;
}
} // namespace AM_TempoSync
