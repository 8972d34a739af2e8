/*
 * Sends an impulse and a ramp through a sample delay line and checks where they come out. The
 * first test sets many delays on lines of different sizes and runs each in blocks of a given
 * length; the second switches from push to process in mid-signal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_SampleDelay.h"

namespace
{
// The sample index at which an impulse entering at 0 leaves the line.
int impulseDelay(AM_SampleDelay& line, int blockLength)
{
    std::vector<float> block(static_cast<std::size_t>(blockLength));
    // 8192 samples outlast the longest delay tested, 4095, so -1 means that the impulse never came
    // out.
    for (int start = 0; start < 8192; start += blockLength)
    {
        for (int j = 0; j < blockLength; ++j)
            block[static_cast<std::size_t>(j)] = start + j == 0 ? 1.0f : 0.0f;
        line.process(block.data(), block.data(), blockLength);
        for (int j = 0; j < blockLength; ++j)
            if (block[static_cast<std::size_t>(j)] != 0.0f) return start + j;
    }
    return -1;
}
} // namespace

TEST(AM_SampleDelay, DelaysByExactlyWhatItIsSetTo)
{
    struct Case
    {
        int size;
        int setting;
        int blockLength;
        int expected;
    };
    // Settings past the limit are clamped: 5000 on size 4096 reads back as 4095. The limit is not
    // simply size - 1, since size 100 accepts 100.
    const Case cases[] = {{4096, 16, 1, 16},       {4096, 16, 37, 16},      {4096, 0, 64, 0},
                          {4096, 4095, 512, 4095}, {4096, 5000, 512, 4095}, {16, 15, 3, 15},
                          {100, 100, 7, 100}};
    for (const Case& c : cases)
    {
        AM_SampleDelay line(c.size);
        line.set(c.setting);
        EXPECT_EQ(line.getDelay(), c.expected) << c.size << "/" << c.setting;
        EXPECT_EQ(impulseDelay(line, c.blockLength), c.expected) << c.size << "/" << c.setting;
    }
    AM_RealtimeLog::flush();
}

TEST(AM_SampleDelay, PushedInputContinuesSeamlessly)
{
    AM_SampleDelay line(64);
    line.set(16);
    std::vector<float> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1);
    line.push(ramp.data(), 40);
    std::vector<float> out(60);
    line.process(ramp.data() + 40, out.data(), 60);
    // out[0] must be ramp[24], pushed 16 samples before ramp[40].
    for (std::size_t j = 0; j < out.size(); ++j)
        EXPECT_EQ(out[j], ramp[40 + j - 16]) << j;
}
