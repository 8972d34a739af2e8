/*
 * Checks how an audio buffer lays out, hands over and refuses its single memory block. Each
 * expected layout is worked out by hand and compared with the pointers and sizes the buffer
 * reports. The move and refusal tests compare the count of live allocations with a value taken at
 * their start, so allocations made before them do not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include "DovuvUzuzuzuFrame/AM_AudioBuffer.h"
#include "ObjectLibrary/AM_Alloc.h"

namespace
{
// Both pointers become byte pointers first, because subtracting float pointers would count samples
// and a void pointer has no arithmetic.
std::ptrdiff_t offsetOf(const AM_AudioBuffer& b, std::int32_t c)
{
    return reinterpret_cast<const std::uint8_t*>(b.channel(c)) -
           static_cast<const std::uint8_t*>(b.getBlock());
}
} // namespace

TEST(AM_AudioBuffer, ChannelLayout)
{
    struct Case
    {
        std::int64_t frames;
        std::int32_t channels;
        std::vector<std::ptrdiff_t> starts; // behind the channel table
        std::size_t size;                   // of the samples, behind the channel table
    };
    // Sizes assume 4-byte samples. With 5 frames and 2 channels, a channel takes 20 bytes, the
    // second starts at the next multiple of 16, which is 32, and the last one is not padded: 32 +
    // 20 = 52.
    const Case cases[] = {
        {3, 1, {0}, 12},
        {5, 2, {0, 32}, 52},
        {4, 3, {0, 16, 32}, 48},
        {0, 2, {0, 0}, 0},
    };
    // Taken by value because the loop shifts the expected numbers by the table size. Three 8-byte
    // pointers take 24 bytes, rounded to 32, so the third row expects starts of 32, 48 and 64 and
    // a size of 80.
    for (Case c : cases)
    {
        // The channel table holds a pointer a channel (8 bytes on x86-64, 4 on 32-bit x86),
        // rounded up to 16.
        const std::size_t table = (c.channels * sizeof(float*) + 15) / 16 * 16;
        for (std::ptrdiff_t& start : c.starts)
            start += static_cast<std::ptrdiff_t>(table);
        c.size += table;
        AM_AudioBuffer b(c.frames, c.channels, 44100);
        EXPECT_EQ(b.getFrames(), c.frames);
        EXPECT_EQ(b.getChannels(), c.channels);
        EXPECT_EQ(b.getSampleRate(), 44100);
        EXPECT_EQ(b.getBlockSize(), c.size);
        EXPECT_EQ(AM_MemoryRecord::blockSize(b.getBlock()), c.size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.getBlock()) % 16, 0u);
        EXPECT_EQ(static_cast<const void*>(b.getChannelTable()), b.getBlock());
        for (std::int32_t ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(offsetOf(b, ch), c.starts[static_cast<std::size_t>(ch)]) << c.channels << " ch " << ch;
    }

    // Writing the samples never touches the channel table.
    AM_AudioBuffer b(4, 3, 48000);
    // Saved before the writes, so a sample landing in the table would show up as a changed channel
    // pointer.
    float* const expected[3] = {b.channel(0), b.channel(1), b.channel(2)};
    for (std::int32_t ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 4; ++i)
            b.channel(ch)[i] = -1.0f;
    for (std::int32_t ch = 0; ch < 3; ++ch)
        EXPECT_EQ(b.channel(ch), expected[ch]);
}

TEST(AM_AudioBuffer, MoveHandsOverTheBlock)
{
    const std::int32_t live = AM_MemoryRecord::liveAllocations();
    {
        AM_AudioBuffer target(10, 1, 22050);
        AM_AudioBuffer source(5, 2, 96000);
        source.channel(1)[4] = 0.25f;
        const void* block = source.getBlock();
        EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live + 2);
        target = std::move(source);
        EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live + 1); // the old target block went once
        EXPECT_EQ(target.getBlock(), block);
        EXPECT_EQ(target.getFrames(), 5);
        EXPECT_EQ(target.getChannels(), 2);
        EXPECT_EQ(target.getSampleRate(), 96000);
        EXPECT_EQ(target.channel(1)[4], 0.25f);
        // A moved-from buffer must give up its counts along with the block, or a caller could
        // still loop over channels that are gone.
        EXPECT_EQ(source.getBlock(), nullptr);
        EXPECT_EQ(source.getChannelTable(), nullptr);
        EXPECT_EQ(source.getFrames(), 0);
        EXPECT_EQ(source.getChannels(), 0);
        EXPECT_EQ(source.getSampleRate(), 0);

        AM_AudioBuffer moved(std::move(target));
        EXPECT_EQ(moved.getBlock(), block);
        EXPECT_EQ(target.getBlock(), nullptr);
    }
    // Three buffers were destroyed here but one block was left among them, so a second release or
    // a leak would move the count.
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live);
    AM_AudioBuffer empty;
    EXPECT_EQ(empty.getBlock(), nullptr);
    EXPECT_EQ(empty.getChannels(), 0);
}

TEST(AM_AudioBuffer, RefusesCountsThatCannotDescribeABlock)
{
    struct Case
    {
        std::int64_t frames;
        std::int32_t channels;
    };
    // The large rows overflow at different points. 2^61 - 1 frames take 2^63 - 4 bytes, which one
    // channel could still express in a signed 64-bit count, but two channels cannot.
    const Case cases[] = {
        {100, 0},
        {100, -2},
        {-1, 2},
        {std::numeric_limits<std::int64_t>::max(), 1},
        {std::numeric_limits<std::int64_t>::max() / 4, 2},
        {std::int64_t{1} << 60, 65535},
        {std::int64_t{1} << 40, std::numeric_limits<std::int32_t>::max()},
    };
    const std::int32_t live = AM_MemoryRecord::liveAllocations();
    for (const Case& c : cases)
    {
        EXPECT_THROW(AM_AudioBuffer(c.frames, c.channels, 44100), std::invalid_argument)
            << c.frames << " x " << c.channels;
        EXPECT_EQ(AM_AudioBuffer::layoutSize(c.frames, c.channels), 0u);
    }
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live);
}
