#pragma once

// AM_MusicalTime: where the slice being rendered lies in the host's bars and beats, kept
// in the engine's process record (all positions in quarter notes).
//
//   wrapper, once per block (before render)   setCurrentQuarter(host position, bar start,
//                                             playing): a moving report replaces the
//                                             engine's position, a repeated one leaves it
//   render, every slice (before the events)   advanceMusicalTime(slice samples): slice
//                                             span, bar-line and jump detection, swing
//   render, after the slice's audio           commitSlice: the position moves on, the
//                                             sub-block clock advances, restart flags end
//
// Without host reports the position runs from 0 at the record's tempo. Everything runs
// on the audio thread except that the wrappers call setCurrentQuarter just before the
// render on the same thread; nothing here allocates or blocks.

#include <cstdint>

struct AM_ProcessRecord;

class AM_MusicalTime
{
public:
    static constexpr double kDefaultQuartersPerBar = 4.0;
    static constexpr std::int32_t kEndlessSteps = 100000;

    // Takes a host transport report; answers how many bars the bar start was moved back.
    static std::int32_t setCurrentQuarter(AM_ProcessRecord& record, double inQuarter, double upBeatQuarter,
                                          bool playing);
    static void advanceMusicalTime(AM_ProcessRecord& record, std::int32_t samples);
    static void commitSlice(AM_ProcessRecord& record);

private:
    static void detectRestart(AM_ProcessRecord& record, double position, double quarters);
    static void applySwing(AM_ProcessRecord& record, std::int32_t samples, double position, double quarters);
};
