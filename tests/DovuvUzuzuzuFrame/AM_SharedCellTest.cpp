#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_SharedCell.h"

// A block copy reads pairs of words where both ends allow it and words and bytes elsewhere: every
// size and every placement of the two ends must copy exactly the block's bytes and nothing past it.
TEST(AM_SharedCell, CopyBlockCopiesEveryByteAndNoMoreAtAnyPlacement)
{
    alignas(16) std::uint8_t source[96];
    for (std::size_t i = 0; i < sizeof source; ++i)
        source[i] = static_cast<std::uint8_t>(0x11 + 7 * i);
    for (std::size_t bytes = 0; bytes <= 41; ++bytes)
        for (const std::size_t from : {0u, 4u, 8u, 12u})
            for (const std::size_t to : {0u, 4u, 8u, 12u})
            {
                SCOPED_TRACE(testing::Message() << bytes << " bytes from +" << from << " to +" << to);
                alignas(16) std::uint8_t out[96];
                std::memset(out, 0xEE, sizeof out);
                AM_SharedCell::copyBlock(out + to, source + from, bytes);
                for (std::size_t i = 0; i < sizeof out; ++i)
                {
                    const bool inside = i >= to && i < to + bytes;
                    ASSERT_EQ(out[i], inside ? source[from + i - to] : 0xEE) << "byte " << i;
                }
            }
}

TEST(AM_SharedCell, SnapshotIsTheBlockForOddAndEvenWordCounts)
{
    struct Three
    {
        std::int32_t a;
        float b;
        std::int32_t c;
    };
    struct Four
    {
        float a[4];
    };
    const Three three{-7, 2.5f, 1 << 30};
    const Three gotThree = AM_SharedCell::snapshot(three);
    EXPECT_EQ(std::memcmp(&gotThree, &three, sizeof three), 0);
    alignas(8) const Four four{{1.0f, -0.0f, 3.25f, 1e30f}};
    const Four gotFour = AM_SharedCell::snapshot(four);
    EXPECT_EQ(std::memcmp(&gotFour, &four, sizeof four), 0);
}
