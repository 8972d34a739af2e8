/*
 * Checks the musical clock kept in an AM_ProcessRecord: slice length, bar start, swing and restart
 * flags. A slice takes two calls. advanceMusicalTime works out where the slice ends and what it
 * crosses while quarterPosition still holds its start; commitSlice then moves the position on and
 * clears the restart flags. Between slices setCurrentQuarter feeds in the host's position, bar
 * start and play state. The state sits in the record, so a test can set a field by hand and run
 * the next slice from there.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DovuvUzuzuzuFrame/AM_MusicalTime.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"

namespace
{
struct Record
{
    // Zeroes the whole record before the three inputs go in, so swing is off, the transport is
    // stopped and the counters start at 0 unless a test sets them.
    Record(double tempo = 120.0, float rate = 48000.0f, float quartersPerBar = 4.0f)
    {
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.tempo = tempo;
        r.sampleRate = rate;
        r.quartersPerBar = quartersPerBar;
    }
    void slice(std::int32_t samples = 64)
    {
        AM_MusicalTime::advanceMusicalTime(r, samples);
        AM_MusicalTime::commitSlice(r);
    }
    AM_ProcessRecord r;
};
} // namespace

TEST(AM_MusicalTime, SliceSpanFollowsTempoRateAndLength)
{
    struct Case
    {
        double tempo;
        float rate;
        std::int32_t samples;
        double quarters;
    };
    const Case cases[] = {
        {120.0, 48000.0f, 64, 0.0026667},
        {90.0, 44100.0f, 32, 32.0 / 44100.0 * 1.5},
        {240.0, 96000.0f, 16, 16.0 / 96000.0 * 4.0},
    };
    for (const Case& c : cases)
    {
        Record t(c.tempo, c.rate);
        t.r.quarterPosition = 3.0;
        // Fewer sub-blocks remain than the longest slice uses: 64 samples would take 4 of the 3
        // and the count stops at 0, while 32 samples leave 1 and 16 leave 2.
        t.r.subBlocksRemaining = 3;
        AM_MusicalTime::advanceMusicalTime(t.r, c.samples);
        EXPECT_NEAR(t.r.sliceQuarters, c.quarters, 1e-6);
        EXPECT_NEAR(t.r.nextQuarterPosition, 3.0 + t.r.sliceQuarters, 1e-12);
        EXPECT_EQ(t.r.subBlocksInSlice, c.samples / 16);
        EXPECT_EQ(t.r.subBlocksRemaining, std::max(0, 3 - c.samples / 16));
        EXPECT_EQ(t.r.effectiveTempo, static_cast<float>(c.tempo));
        EXPECT_EQ(t.r.quarterPosition, 3.0); // the slice still starts where it did
        AM_MusicalTime::commitSlice(t.r);
        EXPECT_NEAR(t.r.quarterPosition, 3.0 + c.quarters, 1e-6);
        EXPECT_EQ(t.r.subBlockCount, static_cast<std::uint64_t>(c.samples / 16));
    }
}

TEST(AM_MusicalTime, HostReportsSetPositionAndBarStart)
{
    struct Case
    {
        float quartersPerBar;
        double in;
        double upBeat;
        double barStart;
        std::int32_t steps;
        float quartersPerBarAfter;
    };
    // A bar start past the reported position moves back by whole bars, and the return value counts
    // the steps: 20 with 4 quarters per bar goes to 16, 12 and 8, which is 3 steps, to get below
    // 10.5. A bar start equal to the position may stay, as in 5 - 4 = 1 for position 1. Bar
    // lengths of 0 and -2 are replaced by 4.
    const Case cases[] = {
        {4.0f, 10.5, 12.0, 8.0, 1, 4.0f}, {0.0f, 10.5, 12.0, 8.0, 1, 4.0f}, {4.0f, 10.5, 20.0, 8.0, 3, 4.0f},
        {3.0f, 10.5, 9.0, 9.0, 0, 3.0f},  {-2.0f, 1.0, 5.0, 1.0, 1, 4.0f},
    };
    for (const Case& c : cases)
    {
        Record t;
        t.r.quartersPerBar = c.quartersPerBar;
        EXPECT_EQ(AM_MusicalTime::setCurrentQuarter(t.r, c.in, c.upBeat, false), c.steps)
            << c.in << " " << c.upBeat;
        EXPECT_DOUBLE_EQ(t.r.barStartPosition, c.barStart);
        EXPECT_DOUBLE_EQ(t.r.quarterPosition, c.in);
        EXPECT_EQ(t.r.quartersPerBar, c.quartersPerBarAfter);
    }
}

TEST(AM_MusicalTime, RepeatedReportKeepsTheRunningPosition)
{
    Record t(120.0, 48000.0f, 3.0f);
    AM_MusicalTime::setCurrentQuarter(t.r, 5.0, 3.0, false);
    for (int i = 0; i < 750; ++i) // 1 second: 2 quarters
        t.slice();
    EXPECT_NEAR(t.r.quarterPosition, 7.0, 1e-9);
    // The host repeats 5.0 although the clock has run on to 7.0. An unchanged report carries no
    // news, so the position stays and the bar start is worked out from it.
    EXPECT_EQ(AM_MusicalTime::setCurrentQuarter(t.r, 5.0, 3.0, false), 0);
    EXPECT_NEAR(t.r.quarterPosition, 7.0, 1e-9);
    EXPECT_DOUBLE_EQ(t.r.barStartPosition, 6.0); // floor(7 / 3) x 3
    EXPECT_DOUBLE_EQ(t.r.prevHostQuarter, 5.0);
    AM_MusicalTime::setCurrentQuarter(t.r, 5.5, 3.0, false);
    EXPECT_DOUBLE_EQ(t.r.quarterPosition, 5.5);
}

TEST(AM_MusicalTime, SwingWarpsThePhaseWithinAPair)
{
    struct Case
    {
        float amount;
        std::int32_t rateIndex;
        double phase; // wanted phase at the slice end, in pairs
        double warped;
        float secondHalf;
    };
    // The expected values fit warped = phase x (1 - amount / 100 x (1 - phase)): 0.9 at 50 gives
    // 0.9 x 0.95 = 0.855. secondHalf follows the warped phase, so phase 0.5 warped to 0.375 is
    // still in the first half.
    const Case cases[] = {
        {50.0f, 3, 0.5, 0.375, 0.0f}, // 2 cycles per quarter: one pair per quarter
        {50.0f, 3, 0.9, 0.855, 1.0f},
        {100.0f, 3, 0.5, 0.25, 0.0f},
        {50.0f, 4, 0.5, 0.375, 0.0f}, // 1 cycle per quarter: a pair lasts two quarters
    };
    for (const Case& c : cases)
    {
        Record t;
        t.r.swingAmount = c.amount;
        t.r.swingRateIndex = c.rateIndex;
        const double pairsPerQuarter = c.rateIndex == 3 ? 1.0 : 0.5;
        const double span = 64.0 / 48000.0 * 2.0;
        // Starts the slice one span early, so that it ends at 10 whole pairs plus the wanted
        // phase; swingPhase is measured at the slice's end.
        t.r.quarterPosition = 10.0 / pairsPerQuarter + c.phase / pairsPerQuarter - span;
        AM_MusicalTime::advanceMusicalTime(t.r, 64);
        EXPECT_NEAR(t.r.swingPhase, c.phase, 1e-9);
        EXPECT_NEAR(t.r.swingWarpedPhase, c.warped, 1e-9);
        EXPECT_EQ(t.r.swingSecondHalf, c.secondHalf);
        EXPECT_NEAR(t.r.sliceQuarters, c.warped + 10.0 - t.r.swungPosition, 1e-9);
        EXPECT_GE(t.r.effectiveTempo, 1.0f);
    }

    Record off;
    off.r.quarterPosition = 2.0;
    AM_MusicalTime::advanceMusicalTime(off.r, 64);
    EXPECT_EQ(off.r.swingPhase, 0.5);
    EXPECT_EQ(off.r.swingWarpedPhase, 0.5);
    EXPECT_EQ(off.r.swingSecondHalf, 1.0f);
    EXPECT_EQ(off.r.swungPosition, 2.0);
}

TEST(AM_MusicalTime, SwingAnchorMovesBackByWholePairs)
{
    Record t;
    t.r.swingAmount = 50.0f;
    t.r.swingRateIndex = 3;
    t.r.swingAnchorActive = 1;
    t.r.swingAnchor = 5.25;
    t.r.quarterPosition = 2.5;
    AM_MusicalTime::advanceMusicalTime(t.r, 64);
    // A pair lasts one quarter at this rate, so 5.25 steps back through 4.25 and 3.25 to 2.25, the
    // first value not past 2.5.
    EXPECT_DOUBLE_EQ(t.r.swingAnchor, 2.25);
}

TEST(AM_MusicalTime, RestartsAreDetectedWhilePlaying)
{
    // A slice that crosses a bar line flags that slice only.
    Record bar;
    AM_MusicalTime::setCurrentQuarter(bar.r, 3.999, 0.0, true);
    bar.slice(); // transport start: no bar restart in its first slice
    EXPECT_EQ(bar.r.transportRestart, 0);
    AM_MusicalTime::advanceMusicalTime(bar.r, 64);
    EXPECT_EQ(bar.r.barRestart, 0);
    AM_MusicalTime::commitSlice(bar.r);
    // Puts the clock back by hand, without a host report, so that the slice from 3.999 to about
    // 4.0017 crosses the bar line at 4.
    bar.r.quarterPosition = 3.999;
    AM_MusicalTime::advanceMusicalTime(bar.r, 64);
    EXPECT_EQ(bar.r.barRestart, 1);
    EXPECT_DOUBLE_EQ(bar.r.restartQuarter, 4.0);
    // The bar line falls 24 samples into the slice, yet the restart carries the plain
    // subBlockCount as it stands before the commit.
    EXPECT_EQ(bar.r.restartSubBlock, bar.r.subBlockCount);
    AM_MusicalTime::commitSlice(bar.r);
    EXPECT_EQ(bar.r.barRestart, 0);
    AM_MusicalTime::advanceMusicalTime(bar.r, 64);
    EXPECT_EQ(bar.r.barRestart, 0);

    // A jump back (a loop) flags a restart at the new bar start.
    Record loop;
    loop.r.subBlockCount = 1000;
    AM_MusicalTime::setCurrentQuarter(loop.r, 12.0, 12.0, true);
    EXPECT_EQ(loop.r.transportRestart, 1);
    EXPECT_DOUBLE_EQ(loop.r.restartQuarter, 12.0);
    loop.slice();
    AM_MusicalTime::setCurrentQuarter(loop.r, 15.9, 12.0, true);
    AM_MusicalTime::advanceMusicalTime(loop.r, 64);
    EXPECT_EQ(loop.r.barRestart, 0);
    AM_MusicalTime::commitSlice(loop.r);
    AM_MusicalTime::setCurrentQuarter(loop.r, 4.0, 4.0, true);
    AM_MusicalTime::advanceMusicalTime(loop.r, 64);
    EXPECT_EQ(loop.r.barRestart, 1);
    EXPECT_DOUBLE_EQ(loop.r.restartQuarter, 4.0);
    AM_MusicalTime::commitSlice(loop.r);

    // Stopped: nothing is detected.
    Record stopped;
    stopped.r.quarterPosition = 3.999;
    AM_MusicalTime::advanceMusicalTime(stopped.r, 64);
    EXPECT_EQ(stopped.r.barRestart, 0);

    // Stopping and starting again: the start is a transport restart, not a bar restart.
    AM_MusicalTime::setCurrentQuarter(loop.r, 8.0, 8.0, false);
    EXPECT_EQ(loop.r.isPlaying, 0);
    AM_MusicalTime::setCurrentQuarter(loop.r, 7.999, 4.0, true);
    EXPECT_EQ(loop.r.transportRestart, 1);
    // This slice crosses the bar line at 8, but as the first one after a start it raises no bar
    // restart.
    AM_MusicalTime::advanceMusicalTime(loop.r, 64);
    EXPECT_EQ(loop.r.barRestart, 0);
}
