/*
 * Feeds byte blocks built in memory to the data graph's curve calculator and compares the points,
 * styles, labels and log texts with values worked out by hand. Record and spectrumBlock lay out
 * two kinds of block, while the oscilloscope and point tests use plain arrays. A Calculator keeps
 * state between calls, such as held peaks, a lowered high frequency and its last good curve. Some
 * tests therefore feed one object several blocks in a fixed order, and others start a new one for
 * each case.
 */
#include "AM_View/Controls/displays/AM_DataGraphPaths.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace
{
using namespace AM_DataGraphPaths;

// A graph record of `graphs` rows of `values` floats, built in code.
struct Record
{
    std::vector<unsigned char> bytes;
    // rowsHeld sets how many rows the block really has room for, while the header still claims
    // `graphs`. With 2 graphs of 8 values and rowsHeld 1 the header promises 64 bytes of floats
    // and 32 are there.
    Record(std::int32_t graphs, std::int32_t values, std::int32_t rowsHeld = -1)
    {
        const std::int32_t rows = rowsHeld < 0 ? graphs : rowsHeld;
        bytes.assign(kRecordHeaderSize + 4 * static_cast<std::size_t>(values * rows), 0);
        put(0, graphs);
        put(4, values);
        for (std::int32_t g = 0; g < rows; ++g)
            for (std::int32_t k = 0; k < values; ++k)
                setValue(g, k, values, 0.5f);
    }
    // The type of v decides how many bytes are written, so callers spell it out where a literal
    // would give the wrong one. The offset is not checked against the block.
    template <typename T>
    void put(std::size_t at, T v)
    {
        std::memcpy(bytes.data() + at, &v, sizeof v);
    }
    // Rows lie one after another behind the header, so `values` must be the row length the record
    // was built with, or the value lands in another row.
    void setValue(std::int32_t g, std::int32_t k, std::int32_t values, float v)
    {
        put(kRecordHeaderSize + 4 * static_cast<std::size_t>(values * g + k), v);
    }
};

std::vector<unsigned char> spectrumBlock(float rate, std::int32_t samples, float level)
{
    // The name sits behind room for kSpectrumValues levels, whatever `samples` is. Half of
    // `samples` must not exceed that count, or the levels would run into the name.
    std::vector<unsigned char> b(kSpectrumBlockSize, 0);
    std::memcpy(b.data(), &samples, 4);
    std::memcpy(b.data() + 4, &rate, 4);
    for (std::size_t k = 0; k < static_cast<std::size_t>(samples / 2); ++k)
        std::memcpy(b.data() + 8 + 4 * k, &level, 4);
    std::memcpy(b.data() + 8 + 4 * kSpectrumValues, "Pad", 4);
    return b;
}

const Area kArea{0.0f, 0.0f, 200.0f, 100.0f};

TEST(DataGraphPaths, GraphRecordsReadOnlyWhatTheirBlockHolds)
{
    const struct
    {
        const char* what;
        std::int32_t graphs, values, rowsHeld;
        float firstValueOfGraph0;
        std::int32_t count0, count1;
        bool nothingDrawn;
    } cases[] = {
        {"two curves: every value and a separator", 2, 8, 2, 0.5f, 9, 9, false},
        {"a first value of -10000 gives only the separator", 2, 8, 2, kSeparator, 1, 9, false},
        {"more values claimed than the block holds is no data", 2, 8, 1, 0.5f, 0, 0, true},
        {"more than four graphs use four", 6, 4, 6, 0.5f, 5, 5, false},
    };
    for (const auto& c : cases)
    {
        // The record starts with 0.5 everywhere; just the first value of graph 0 changes from case
        // to case. A count of 9 is eight values plus the separator.
        Record r(c.graphs, c.values, c.rowsHeld);
        r.setValue(0, 0, c.values, c.firstValueOfGraph0);
        Calculator calc;
        calc.graphRecord(r.bytes.data(), r.bytes.size(), kArea, Settings{});
        EXPECT_EQ(calc.pathCount(0), c.count0) << c.what;
        EXPECT_EQ(calc.pathCount(1), c.count1) << c.what;
        EXPECT_EQ(calc.nothingDrawn(), c.nothingDrawn) << c.what;
        // back() on an empty path would be undefined, so cases without points skip this check.
        if (c.count0 > 0)
        {
            EXPECT_EQ(calc.path(0).back(), (Point{kSeparator, kSeparator})) << c.what;
        }
    }
    // A header cut short is no data either.
    Record r(1, 4);
    Calculator calc;
    calc.graphRecord(r.bytes.data(), kRecordHeaderSize - 1, kArea, Settings{});
    EXPECT_EQ(calc.pathCount(0), 0);
    EXPECT_TRUE(calc.nothingDrawn());
}

TEST(DataGraphPaths, PlainCurvesSpanTheAreaWithValuesUpward)
{
    Record r(1, 3);
    r.setValue(0, 0, 3, 0.0f);
    r.setValue(0, 1, 3, 1.0f);
    r.setValue(0, 2, 3, 0.5f);
    Calculator calc;
    // The three points spread over width - 1 = 100 pixels, 50 apart, starting at 10 + 0.5. A value
    // v lands at y = 20.5 + (1 - v) * 50, so 0 gives 70.5, 1 gives 20.5 and 0.5 gives 45.5.
    calc.graphRecord(r.bytes.data(), r.bytes.size(), Area{10.0f, 20.0f, 101.0f, 51.0f}, Settings{});
    const std::vector<Point> expected{
        {10.5f, 70.5f}, {60.5f, 20.5f}, {110.5f, 45.5f}, {kSeparator, kSeparator}};
    EXPECT_EQ(calc.path(0), expected);
    EXPECT_EQ(calc.pathStyle(), kStroked);
    // The extents are worked out on request, after the path exists. y grows downward, so the
    // greatest y belongs to the lowest value.
    calc.verticalExtents();
    EXPECT_FLOAT_EQ(calc.maxY(0), 70.5f);
}

TEST(DataGraphPaths, OutlineStyleLimitsTheValidCountAndLogs)
{
    TestLogCapture log;
    Record r(1, 6);
    r.put<std::uint32_t>(176, 9); // valid count above the row's values
    Settings s;
    s.polygonLine = 4;
    Calculator calc;
    calc.graphRecord(r.bytes.data(), r.bytes.size(), kArea, s);
    EXPECT_EQ(log.countEqual("more samples than expected: 9 vs 6"), 1);
    // A flat line of six values: two sides of six points and the separator.
    EXPECT_EQ(calc.pathCount(0), 13);
    EXPECT_EQ(calc.pathStyle(), kFilled);
    r.put<std::int32_t>(352, 3); // a spectrum curve
    calc.graphRecord(r.bytes.data(), r.bytes.size(), kArea, s);
    EXPECT_TRUE(calc.logXAxis());
    EXPECT_TRUE(calc.peaksMode());
}

TEST(DataGraphPaths, OutlinesSkipRepeatedPoints)
{
    const std::vector<Point> line{{0, 0}, {10, 0}, {10, 0}, {20, 0}};
    std::vector<Point> out{{1, 1}};
    // A width of 2 moves each side by 1. The outline runs along one side and back along the other,
    // so three distinct points give six. The repeated point would make a segment without length or
    // direction, a source of NaN. The point already in `out` must disappear.
    buildOutline(line, out, 2.0f, 0, 0.0f);
    const std::vector<Point> expected{{0, 1}, {10, 1}, {20, 1}, {20, -1}, {10, -1}, {0, -1}};
    EXPECT_EQ(out, expected);
    for (const auto& p : out)
        EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
    buildOutline({{0, 0}, {5, 5}, {5, 5}}, out, 2.0f, 0, 0.0f);
    EXPECT_TRUE(out.empty()) << "two distinct points make no outline";
    // The band: upper curve outward, lower inward.
    const std::vector<Point> band{{0, 0}, {0, 10}, {10, 0}, {10, 10}, {20, 0}, {20, 10}};
    // Entries come in pairs of one x: the points at y 0 move to 1, those at y 10 move to 9, and
    // the second edge is walked backwards to close the shape.
    buildBandOutline(band, out, 2.0f, 0, 0.0f);
    const std::vector<Point> expectedBand{{0, 1}, {10, 1}, {20, 1}, {20, 9}, {10, 9}, {0, 9}};
    EXPECT_EQ(out, expectedBand);
}

TEST(DataGraphPaths, SpectrumHighFrequencyFollowsTheRateForGood)
{
    Settings s;
    Calculator calc;
    const auto at96 = spectrumBlock(96000.0f, 2048, 1.0f);
    calc.spectrum(at96.data(), at96.size(), kArea, s);
    EXPECT_FLOAT_EQ(calc.highFrequency(), 21000.0f);
    // Half of 32000 is below the 21000 reached before, so the limit drops to 16000. The later
    // 48000 block must not raise it again, which is why one Calculator takes all three blocks in
    // this order.
    const auto at32 = spectrumBlock(32000.0f, 2048, 1.0f);
    calc.spectrum(at32.data(), at32.size(), kArea, s);
    EXPECT_FLOAT_EQ(calc.highFrequency(), 16000.0f);
    const auto at48 = spectrumBlock(48000.0f, 2048, 1.0f);
    calc.spectrum(at48.data(), at48.size(), kArea, s);
    EXPECT_FLOAT_EQ(calc.highFrequency(), 16000.0f);
    EXPECT_EQ(calc.spectrumName(), "Pad");
    EXPECT_EQ(calc.pathCount(0), 200);
}

TEST(DataGraphPaths, SpectrumLevelsAndLabels)
{
    Settings s;
    s.rangeDb = 48.0f;
    // A flat spectrum of gain 1 (0 dB) lies on the middle of the area above the strip.
    const auto flat = spectrumBlock(44100.0f, 2048, 1.0f);
    // A label needs 23 pixels: 22 gives none, 230 gives ten. The expected height of 50 is half of
    // the 100 pixels left when a strip of 9 is taken from 109.
    const struct
    {
        float width;
        std::int32_t labels, firstLabelX;
    } widths[] = {{23.0f, 1, 12}, {22.0f, 0, -1}, {230.0f, 10, 12}};
    for (const auto& w : widths)
    {
        Calculator calc;
        calc.spectrum(flat.data(), flat.size(), Area{0, 0, w.width, 109.0f}, s);
        EXPECT_EQ(calc.labelCount(), w.labels) << w.width;
        if (w.labels > 0)
        {
            EXPECT_EQ(calc.labelX(0), w.firstLabelX) << w.width;
            EXPECT_GT(calc.labelFrequency(0), 0.0f) << w.width;
        }
        for (const auto& p : calc.path(0))
            EXPECT_NEAR(p.y, 50.0f, 0.05f) << w.width;
    }
    // The peak holds when the level falls.
    Calculator calc;
    calc.spectrum(flat.data(), flat.size(), kArea, s);
    const auto quiet = spectrumBlock(44100.0f, 2048, 0.5f);
    calc.spectrum(quiet.data(), quiet.size(), kArea, s);
    // Halving the gain lowers the level by 20 * log10(2), about 6 dB, while the peak stays at the
    // 0 dB of the first block.
    EXPECT_NEAR(calc.columnLevel(100), -6.0f, 0.1f);
    EXPECT_NEAR(calc.columnPeak(100), 0.0f, 0.05f);
}

TEST(DataGraphPaths, SpectrumRefusalsAndThrottledMessages)
{
    TestLogCapture log;
    Settings s;
    s.controlName = "DataGraph 7";
    s.parameterName = "Spec";
    Calculator calc;
    std::vector<unsigned char> small(1024, 0);
    calc.spectrum(small.data(), small.size(), kArea, s);
    EXPECT_EQ(log.countEqual("AM_View_DataGraph DataGraph 7 Param 3 / Spec is wrong type"), 1);
    EXPECT_EQ(calc.pathCount(0), 0);

    // A missing block differs from one of the wrong size: it still yields a line with a point for
    // each of the 200 pixel columns, where the wrong size leaves the path empty.
    calc.spectrum(nullptr, 0, kArea, s);
    EXPECT_EQ(log.countEqual("No spectrum available; drawing straight line in data graph."), 1);
    EXPECT_EQ(calc.pathCount(0), 200);

    const auto badRate = spectrumBlock(5000.0f, 2048, 1.0f);
    for (int i = 0; i < 101; ++i)
        calc.spectrum(badRate.data(), badRate.size(), kArea, s);
    EXPECT_EQ(log.countContaining("sample rate 5000 in spectrum out of bounds"), 1);

    calc.setFrequencyRange(30000.0f, 40000.0f); // start bin far above 500
    // This is a copy, taken before the refused call, so the comparison below is with the old
    // points and not with the path itself.
    const auto previous = calc.path(0);
    ASSERT_FALSE(previous.empty());
    calc.spectrum(badRate.data(), badRate.size(), kArea, s);
    EXPECT_EQ(log.countContaining("DataGraph Error: startBin"), 1);
    EXPECT_EQ(calc.path(0), previous) << "the last good curve stays";
}

TEST(DataGraphPaths, OscilloscopeAndPoints)
{
    std::vector<unsigned char> scope(kScopeSamples, 0);
    scope[0] = 255;
    scope[511] = 0;
    Calculator calc;
    // Sample 255 lies on the top edge at y 5 and sample 0 at 5 + 255 = 260. The 512 points run
    // from x 12 to 523.
    calc.oscilloscope(scope.data(), scope.size(), Area{10.0f, 5.0f, 515.0f, 255.0f});
    ASSERT_EQ(calc.pathCount(0), 512);
    EXPECT_EQ(calc.path(0).front(), (Point{12.0f, 5.0f}));
    EXPECT_EQ(calc.path(0).back(), (Point{523.0f, 260.0f}));
    calc.oscilloscope(scope.data(), kScopeSamples - 1, kArea);
    EXPECT_EQ(calc.pathCount(0), 0) << "a block under 512 bytes is missing";

    const float pairs[] = {0.0f, 0.0f, 100.0f, 0.0f, -99.0f, 50.0f, 10.0f, -100.0f, 20.0f, 20.0f};
    // The size is in bytes. Within 200 by 100 a pair lands at (100 + x, 50 + y / 2): (0, 0) gives
    // (100, 50) and (-99, 50) gives (1, 75). The pairs that reach x 200 or y 0 fall on the border
    // and are dropped.
    calc.points(pairs, 8 * 4 + 4, kArea); // the fifth pair does not fit
    const std::vector<Point> expected{{100.0f, 50.0f}, {1.0f, 75.0f}};
    EXPECT_EQ(calc.path(0), expected);
    EXPECT_EQ(calc.pathStyle(), kPixels);
}
} // namespace
