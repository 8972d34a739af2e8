/*
 * Lays out a multi-channel sample block and owns it. layoutSize checks the counts and works out
 * the byte size, and the constructor allocates that size and fills the channel table with the same
 * rounding, so the two must change together. Moves hand the block on and leave the source empty,
 * and release() frees it at most once.
 */
#include "DovuvUzuzuzuFrame/AM_AudioBuffer.h"

#include "ObjectLibrary/AM_Alloc.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace
{
constexpr std::size_t kAlign = 16;
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// a rounded up to 16, or kMax when that overflows
std::size_t roundUp(std::size_t a)
{
    // Adding 15 to a value this close to the top would wrap to a small number, so the largest
    // value stands in for overflow and layoutSize refuses it.
    if (a > kMax - (kAlign - 1)) return kMax;
    return (a + kAlign - 1) & ~(kAlign - 1);
}
} // namespace

std::size_t AM_AudioBuffer::layoutSize(std::int64_t frames, std::int32_t channels)
{
    // 0 can only mean refusal: with no frames and one channel the table still takes 16 bytes.
    if (channels < 1 || frames < 0) return 0;
    // Where the size type has 32 bits, a frame count past it would lose its high bits in the
    // conversion and describe a small block, as would the channel table's size.
    if (static_cast<std::uint64_t>(frames) != static_cast<std::size_t>(frames)) return 0;
    const std::size_t c = static_cast<std::size_t>(channels);
    std::size_t channelBytes = 0, tableBytes = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(frames), sizeof(float), &channelBytes)) return 0;
    if (__builtin_mul_overflow(c, sizeof(float*), &tableBytes)) return 0;
    // Every channel but the last starts on a boundary and so takes its rounded size.
    const std::size_t stride = roundUp(channelBytes);
    std::size_t total = 0;
    if (stride == kMax || __builtin_mul_overflow(c - 1, stride, &total) ||
        __builtin_add_overflow(total, roundUp(tableBytes), &total) ||
        __builtin_add_overflow(total, channelBytes, &total))
        return 0;
    // Leave headroom for the allocator's own label and header.
    if (total > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) - kAlign) return 0;
    // Two channels of 5 frames with 8-byte pointers: 20 bytes per channel, stride 32, table 16, so
    // 32 + 16 + 20 = 68.
    return total;
}

AM_AudioBuffer::AM_AudioBuffer(std::int64_t frameCount, std::int32_t channelCount, std::int32_t rate)
{
    // layoutSize would answer 0 for these two cases as well; testing them first gives each its own
    // message.
    if (channelCount < 1) throw std::invalid_argument("AM_AudioBuffer: a sound needs at least one channel");
    if (frameCount < 0) throw std::invalid_argument("AM_AudioBuffer: negative frame count");
    const std::size_t size = layoutSize(frameCount, channelCount);
    if (size == 0)
        throw std::invalid_argument("AM_AudioBuffer: frame and channel counts exceed the addressable size");

    block = AM_MemoryRecord::alloc(size, __FILE__, __LINE__);
    if (!block) throw std::bad_alloc();
    frames = frameCount;
    channels = channelCount;
    sampleRate = rate;
    blockSize = size;

    auto* base = static_cast<unsigned char*>(block);
    channelTable = reinterpret_cast<float**>(base);
    const std::size_t channelBytes = static_cast<std::size_t>(frameCount) * sizeof(float);
    std::size_t start = roundUp(static_cast<std::size_t>(channelCount) * sizeof(float*));
    for (std::int32_t c = 0; c < channelCount; ++c)
    {
        channelTable[c] = reinterpret_cast<float*>(base + start);
        // In the same example the channels start at offsets 16 and 48, and the last one ends at
        // 68.
        start = roundUp(start + channelBytes);
    }
}

AM_AudioBuffer::~AM_AudioBuffer()
{
    release();
}

void AM_AudioBuffer::release() noexcept
{
    if (block) AM_MemoryRecord::free(block, __FILE__, __LINE__);
    block = nullptr;
    channelTable = nullptr;
}

// The members' initial values are already in place, so the assignment finds no block to free.
AM_AudioBuffer::AM_AudioBuffer(AM_AudioBuffer&& source) noexcept
{
    *this = static_cast<AM_AudioBuffer&&>(source);
}

AM_AudioBuffer& AM_AudioBuffer::operator=(AM_AudioBuffer&& source) noexcept
{
    if (this == &source) return *this;
    // The old block must go before its pointer is overwritten, or it would leak.
    release();
    frames = source.frames;
    channels = source.channels;
    sampleRate = source.sampleRate;
    block = source.block;
    channelTable = source.channelTable;
    blockSize = source.blockSize;
    source.frames = 0;
    source.channels = 0;
    source.sampleRate = 0;
    source.block = nullptr;
    source.channelTable = nullptr;
    source.blockSize = 0;
    return *this;
}
