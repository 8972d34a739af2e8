/*
 * Sizes, fills and resets a ring of float samples whose power-of-two length lets one bit mask wrap
 * each index. Writers store at a shared write index, and the output is read a set distance behind
 * it.
 */
#include "ObjectLibrary/AM_SampleDelay.h"

#include <cstring>

#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_RealtimeLog.h"

namespace
{
std::int32_t powerOfTwoAtLeast(std::int32_t n)
{
    std::int32_t p = 1;
    // The second bound stops the shift at 2^30, before the sign bit. A request of 1000 ends at
    // 1024.
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}
} // namespace

AM_SampleDelay::AM_SampleDelay(std::int32_t requested)
    : size(powerOfTwoAtLeast(requested < 1 ? 1 : requested))
{
    mask = size - 1;
    // Until set() is called, the line runs at its longest delay.
    delay = mask;
    buffer = static_cast<float*>(AM_MemoryRecord::alloc(sizeof(float) * static_cast<std::uint64_t>(size),
                                                        "sources\\ObjectLibrary\\AM_SampleDelay", 58));
    clear();
}

AM_SampleDelay::~AM_SampleDelay()
{
    AM_MemoryRecord::free(buffer, __FILE__, __LINE__);
}

void AM_SampleDelay::set(std::int32_t inputLength)
{
    if (inputLength > mask)
    {
        AM_RealtimeLog::post("ALERT! sampleDelay::set(): inLen (%d) >= mask (%d)", inputLength, mask);
        delay = mask;
        return;
    }
    delay = inputLength < 0 ? 0 : inputLength;
}

void AM_SampleDelay::process(const float* in, float* out, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        out[i] = process(in[i]);
}

void AM_SampleDelay::push(const float* in, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        buffer[writeIndex] = in[i];
        writeIndex = (writeIndex + 1) & mask;
    }
}

void AM_SampleDelay::clear()
{
    std::memset(buffer, 0, sizeof(float) * static_cast<std::size_t>(size));
    // The chosen delay survives a clear; only samples and position restart.
    writeIndex = 0;
}
