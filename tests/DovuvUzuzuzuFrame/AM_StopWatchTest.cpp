/*
 * Drives the stopwatch with start calls (mode 0) and stop calls (mode 1) and checks the ring in
 * which it books each finished measurement. A stop advances the ring according to the block's
 * sample count, and the totals and the load follow from the slots still in it. Misordered calls
 * must leave the running measurement alone. With a parent set, process passes the measurement up
 * the chain.
 */
#include <gtest/gtest.h>

#include "AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"

TEST(AM_StopWatch, RingAdvancesOneSlotPer64Samples)
{
    struct Case
    {
        std::int64_t samples;
        std::int32_t slots;
    };
    // The slot count is the samples divided by 64, rounded up: 65 needs 2 slots. 12800 samples
    // take 200 slots, a full turn that ends at index 0 again.
    const Case cases[] = {{512, 8}, {64, 1}, {65, 2}, {1, 1}, {0, 0}, {12800, 200}};
    for (const Case& c : cases)
    {
        AM_StopWatch watch;
        watch.measure(0, c.samples, 48000.0);
        watch.measure(1, c.samples, 48000.0);
        EXPECT_EQ(watch.getRingIndex(), c.slots % AM_StopWatch::kRingSlots) << c.samples;
        EXPECT_EQ(watch.getSlotSamples(watch.getRingIndex()), c.samples);
        EXPECT_EQ(watch.getTotalSamples(), c.samples);
    }
}

TEST(AM_StopWatch, LoadCoversTheLast200Slots)
{
    AM_StopWatch watch;
    for (int block = 0; block < 300; ++block)
    {
        watch.measure(0, 64, 48000.0);
        watch.measure(1, 64, 48000.0);
    }
    EXPECT_EQ(watch.getTotalSamples(), 200 * 64);
    EXPECT_EQ(watch.getRingIndex(), 300 % 200);
    // A total time of 1280000 gives 1280 after scaling, 0.1 per sample, and a load of 0.48.
    const double expected =
        static_cast<double>(watch.getTotalTime()) * 0.001 / (200 * 64) * (48000.0 / 10000.0);
    EXPECT_DOUBLE_EQ(watch.getLastLoad(), expected);
    EXPECT_GE(watch.getMaxLoad(), watch.getLastLoad());
    EXPECT_FALSE(watch.isMeasuring());
    EXPECT_GE(watch.elapsed(), 0);
}

TEST(AM_StopWatch, RefusesToStartTwiceOrStopWhileIdle)
{
    AM_FrameLogCapture log;
    AM_StopWatch watch;
    watch.measure(1, 64, 48000.0);
    EXPECT_EQ(log.count("StopWatch watch: watch stopped while idle"), 1);
    EXPECT_EQ(watch.getTotalSamples(), 0);

    // Backdating the start makes the kept start distinguishable from the refused one without
    // having to wait.
    const std::int64_t early = AM_StopWatch::now() - 5000000000LL;
    watch.startMeasurement(early);
    watch.measure(0, 64, 48000.0);
    EXPECT_EQ(log.count("StopWatch watch: watch started while running"), 1);
    EXPECT_GE(watch.elapsed(), 5000000000LL); // the first start is kept
    watch.measure(7, 64, 48000.0);            // no such mode
    EXPECT_TRUE(watch.isMeasuring());
    watch.measure(1, 64, 48000.0);
    EXPECT_GE(watch.getTotalTime(), 5000000000LL);
}

TEST(AM_StopWatch, ChainedWatchesMeasureOnTheOutermost)
{
    AM_StopWatch outer;
    AM_StopWatch inner;
    inner.setParentWatch(&outer);
    inner.setMode(0);
    std::int32_t start = 0;
    std::int32_t length = 4;
    inner.process(&start, &length, nullptr, nullptr);
    EXPECT_TRUE(outer.isMeasuring());
    EXPECT_TRUE(inner.isMeasuring());
    inner.setMode(1);
    inner.process(&start, &length, nullptr, nullptr);
    EXPECT_FALSE(outer.isMeasuring());
    EXPECT_EQ(outer.getRingIndex(), 1);
    // The length of 4 counts as 64 samples, 16 per unit, which fills exactly one slot.
    EXPECT_EQ(outer.getTotalSamples(), 64);
    EXPECT_EQ(inner.getTotalSamples(), 0);
}
