/*
 * Moves the musical position in a process record forward slice by slice and flags where a bar
 * starts anew. setCurrentQuarter takes in the host's position, advanceMusicalTime works out the
 * coming slice with its restart flags and swing, and commitSlice makes the end of that slice the
 * current position. The flags must be read before commitSlice, which clears them.
 */
#include "DovuvUzuzuzuFrame/AM_MusicalTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_TempoSync.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
double barLength(const AM_ProcessRecord& r)
{
    return r.quartersPerBar > 0.0f ? static_cast<double>(r.quartersPerBar)
                                   : AM_MusicalTime::kDefaultQuartersPerBar;
}

// Bar starts are compared to a millionth of a quarter.
double toMillionths(double v)
{
    return std::floor(v * 1000000.0) / 1000000.0;
}
} // namespace

std::int32_t AM_MusicalTime::setCurrentQuarter(AM_ProcessRecord& r, double inQuarter, double upBeat,
                                               bool playing)
{
    r.prevBarStart = r.barStartPosition;
    r.prevHostQuarter = r.hostQuarter;
    r.hostQuarter = inQuarter;
    r.barStartPosition = upBeat;

    if (playing && r.isPlaying == 0) r.transportRestart = 1;
    // Starting and stopping both level the previous values with the new ones, so the step from the
    // old position is not taken for a bar jump.
    if (playing != (r.isPlaying != 0))
    {
        r.restartQuarter = upBeat;
        r.prevBarStart = upBeat;
        r.prevHostQuarter = inQuarter;
    }
    r.isPlaying = playing ? 1 : 0;

    if (inQuarter == r.lastHostQuarter && !r.transportRestart)
    {
        // The host position stands still: the engine's own position keeps running.
        const double q = barLength(r);
        r.barStartPosition = std::floor(r.quarterPosition / q) * q;
        return 0;
    }

    r.quarterPosition = inQuarter;
    r.lastHostQuarter = inQuarter;
    if (r.quartersPerBar <= 0.0f) r.quartersPerBar = static_cast<float>(kDefaultQuartersPerBar);

    const double q = r.quartersPerBar;
    std::int32_t steps = 0;
    // An upbeat of 8 with the host at 5 and 4 quarters per bar moves back to 4 and returns 1.
    while (r.barStartPosition > inQuarter)
    {
        r.barStartPosition -= q;
        if (++steps > kEndlessSteps)
        {
            AM_STD::logPrintf("setCurrentQuarter - this must be endless");
            AM_STD::logPrintf("UpBeatQuarter %f", r.barStartPosition);
            AM_STD::logPrintf("inQuarter %f", inQuarter);
            AM_STD::logPrintf("QuartersPerBar %f", q);
            break;
        }
    }
    return steps;
}

void AM_MusicalTime::detectRestart(AM_ProcessRecord& r, double b, double c)
{
    const double q = barLength(r);
    const double d = r.barStartPosition;
    const double e = r.quarterPosition;
    double f = d + q;
    // With bar start 4 and 4 quarters per bar the line tested is 8; at position 8.01 it becomes
    // 12, so the crossed line does not fire again.
    if (e > f) f += q;

    const double g = toMillionths(d);
    const double h = toMillionths(r.prevBarStart);
    bool changed = g != h;
    bool near = false;
    if (g < h)
    {
        near = std::fabs(b - d) < 0.01 && r.subBlockCount > r.restartSubBlock + 100;
        // A bar start that falls while the host moves forward is no jump; only the near test can
        // still restart the bar here.
        if (changed && r.hostQuarter > r.prevHostQuarter)
            changed = false;
        else
        {
            changed = changed && e >= 0.0 && h >= r.restartQuarter;
            r.restartQuarter = 0.0;
        }
    }
    else
        changed = changed && e >= r.restartQuarter && g > r.restartQuarter;

    if (f <= b + c)
    {
        if (!r.transportRestart) r.barRestart = 1;
        // Remembering the line ahead avoids a second restart: after one at 8, a bar start moving
        // from 4 to 8 is not above restartQuarter.
        r.restartQuarter = f;
    }
    else if (changed || near)
    {
        if (!r.transportRestart) r.barRestart = 1;
        r.restartQuarter = d;
    }
    if (r.barRestart) r.restartSubBlock = r.subBlockCount;
}

void AM_MusicalTime::applySwing(AM_ProcessRecord& r, std::int32_t samples, double b, double c)
{
    const std::int32_t index = std::clamp(r.swingRateIndex, 0, AM_TempoSync::kSyncCount - 1);
    const double e = AM_TempoSync::cyclesPerQuarter(index) * 0.5; // swing pairs per quarter
    double f = b;
    if (r.swingAnchorActive)
    {
        if (b < r.swingAnchor)
        {
            // Back by whole pairs until the anchor is at or below the position.
            r.swingAnchor -= std::ceil((r.swingAnchor - b) * e) / e;
            // Rounding can leave the anchor just above b, hence one more pair back.
            if (r.swingAnchor > b) r.swingAnchor -= 1.0 / e;
            r.swungPosition = b;
        }
        f = b - r.swingAnchor;
    }
    double g = (f + c) * e;
    const double h = std::floor(g);
    g -= h;
    if (g < 0.0) g += 1.0;
    r.swingPhase = g;
    const double s = static_cast<double>(r.swingAmount) * 0.01;
    // The curve keeps 0 and 1 in place and lags between them: at amount 50, phase 0.5 becomes
    // 0.375 and the second half begins near phase 0.618.
    const double w = (s * g + 1.0 - s) * g;
    r.swingSecondHalf = w > 0.5 ? 1.0f : 0.0f;
    if (h > r.swungPosition) r.swungPosition = h;
    r.swingWarpedPhase = w;
    // With swing this length is in pairs, not quarters, and runs from the position already
    // committed; span contains e, so the division below yields quarters per minute again.
    r.sliceQuarters = w + h - r.swungPosition;
    const double span = samples * r.secondsPerSample * e;
    r.effectiveTempo = span > 0.0 ? static_cast<float>(std::max(1.0, r.sliceQuarters * 60.0 / span))
                                  : static_cast<float>(r.tempo);
}

void AM_MusicalTime::advanceMusicalTime(AM_ProcessRecord& r, std::int32_t samples)
{
    const std::int32_t subBlocks = samples / 16;
    r.subBlocksRemaining = std::max(0, r.subBlocksRemaining - subBlocks);
    r.subBlocksInSlice = subBlocks;
    if (r.sampleRate > 0.0f) r.secondsPerSample = 1.0 / static_cast<double>(r.sampleRate);

    const double b = r.quarterPosition;
    // For example, 64 samples at 48000 Hz and tempo 120 make about 0.00267 quarters.
    const double c = samples * r.secondsPerSample * r.tempo / 60.0;
    if (r.isPlaying) detectRestart(r, b, c);
    r.sliceQuarters = c;

    if (r.swingAmount > 0.0f)
        applySwing(r, samples, b, c);
    else
    {
        r.effectiveTempo = static_cast<float>(r.tempo);
        r.swingPhase = 0.5;
        r.swingWarpedPhase = 0.5;
        r.swungPosition = b;
        r.swingSecondHalf = 1.0f;
    }
    // Swing bends swungPosition and effectiveTempo only; the real position advances by the
    // straight length.
    r.nextQuarterPosition = b + c;
}

void AM_MusicalTime::commitSlice(AM_ProcessRecord& r)
{
    r.quarterPosition = r.nextQuarterPosition;
    r.swungPosition += r.sliceQuarters;
    r.subBlockCount += static_cast<std::uint64_t>(std::max(r.subBlocksInSlice, 0));
    // Levelling prevBarStart lets a bar jump count for one slice, until setCurrentQuarter brings a
    // new bar start.
    r.prevBarStart = r.barStartPosition;
    r.transportRestart = 0;
    r.barRestart = 0;
    r.firstSliceOfBlock = 0;
}
