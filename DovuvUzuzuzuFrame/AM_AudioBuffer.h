#pragma once

#include <cstddef>
#include <cstdint>

// The samples of a multi-channel sound as 32-bit floats, one run per channel, all in one
// allocation: the channel table first, then the channels, each starting on a 16-byte
// boundary of the block. The sample memory is not cleared.
//
// Frame and channel counts usually come from a file header, so the constructor refuses
// counts that cannot describe a block (no channels, negative frames, a size that does
// not fit the address space) by throwing std::invalid_argument; the file readers catch
// it at their entry. Ownership moves, it is never copied.
class AM_AudioBuffer
{
public:
    AM_AudioBuffer() = default;
    AM_AudioBuffer(std::int64_t frames, std::int32_t channels, std::int32_t sampleRate);
    ~AM_AudioBuffer();

    AM_AudioBuffer(const AM_AudioBuffer&) = delete;
    AM_AudioBuffer& operator=(const AM_AudioBuffer&) = delete;
    AM_AudioBuffer(AM_AudioBuffer&& source) noexcept;
    AM_AudioBuffer& operator=(AM_AudioBuffer&& source) noexcept;

    std::int64_t getFrames() const { return frames; }
    std::int32_t getChannels() const { return channels; }
    std::int32_t getSampleRate() const { return sampleRate; }
    float* channel(std::int32_t c) const { return channelTable[c]; }
    float* const* getChannelTable() const { return channelTable; }
    const void* getBlock() const { return block; }
    std::size_t getBlockSize() const { return blockSize; }

    // Block size for a layout, or 0 when the counts cannot describe one.
    static std::size_t layoutSize(std::int64_t frames, std::int32_t channels);

private:
    void release() noexcept;

    std::int64_t frames = 0;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    void* block = nullptr;
    float** channelTable = nullptr;
    std::size_t blockSize = 0;
};
