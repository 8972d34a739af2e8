/*
 * Checks the note-value names and the conversion of a sync index and tempo to a rate, where the
 * indices -3 to -1 select the fixed times that precede the note values in the LFO list.
 */
#include "DovuvUzuzuzuFrame/AM_TempoSync.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TempoSync, NameLists)
{
    const auto sync = AM_TempoSync::syncNames();
    ASSERT_EQ(sync.count, 24u);
    EXPECT_STREQ(sync.names[0].c_str(), "1/64");
    EXPECT_STREQ(sync.names[12].c_str(), "1/16 trip");
    EXPECT_STREQ(sync.names[23].c_str(), "8/1");
    const auto lfo = AM_TempoSync::lfoRateNames();
    ASSERT_EQ(lfo.count, 27u);
    EXPECT_STREQ(lfo.names[0].c_str(), "0.1s");
    EXPECT_STREQ(lfo.names[3].c_str(), "1/64");
    EXPECT_STREQ(lfo.names[26].c_str(), "8/1");
    for (std::size_t i = 0; i < lfo.count; ++i)
        EXPECT_LT(std::strlen(lfo.names[i].c_str()), 10u);
}

TEST(TempoSync, Rates)
{
    struct Case
    {
        int sync;
        double bpm;
        double hz;
    } cases[] = {
        {4, 120, 2.0},       // "1/4"
        {23, 120, 0.0625},   // "8/1": one cycle per 16 s
        {7, 60, 16.0 / 3.0}, // "1/32 dot"
        {14, 90, 2.25},      // "1/4 trip"
        {-3, 120, 10.0},     // "0.1s"
        {-2, 77, 1.0},       // "1s", tempo-independent
        {-1, 200, 0.1},      // "10s"
    };
    // The rate is bpm / 60 times the cycles per quarter. A dotted 1/32 lasts 0.1875 quarters, so
    // 60 bpm gives 16 / 3 Hz.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(AM_TempoSync::lfoRateHz(c.sync, c.bpm), c.hz) << c.sync;
    EXPECT_DOUBLE_EQ(AM_TempoSync::cyclesPerQuarter(18), 1.0 / 12.0);
}
