#pragma once
// Transport and musical time the host attaches to each process call.
//
// Only the fields whose validity bit is set in `state` carry information; sampleRate and
// projectTimeSamples are always valid. The block starts at the positions given here.

#include "sdk/vst3/types.h"

namespace Steinberg
{
namespace Vst
{

struct FrameRate
{
    enum FrameRateFlags
    {
        kPullDownRate = 1 << 0,
        kDropRate = 1 << 1
    };

    uint32 framesPerSecond;
    uint32 flags;
};

struct Chord
{
    enum Masks
    {
        // The twelve semitones of chordMask; the top four bits are reserved.
        kChordMask = 0x0FFF,
        kReservedMask = 0xF000
    };

    uint8 keyNote;
    uint8 rootNote;
    // Bit 0 is the root note, bit 11 the major seventh above it.
    int16 chordMask;
};

struct ProcessContext
{
    enum StatesAndFlags
    {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,

        kSystemTimeValid = 1 << 8,
        kContTimeValid = 1 << 17,
        kProjectTimeMusicValid = 1 << 9,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTempoValid = 1 << 10,
        kTimeSigValid = 1 << 13,
        kChordValid = 1 << 18,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15
    };

    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    // Nanoseconds of the system clock at the block start.
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    // Start of the bar that contains the block start, in quarter notes.
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    // Beats per minute.
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

} // namespace Vst
} // namespace Steinberg
