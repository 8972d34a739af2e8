#pragma once

// Fixed single-producer single-consumer ring: the producer writes the entry, then
// publishes the new write index; the consumer copies the entry, then publishes the new
// read index. Full at N - 1 waiting entries. No allocation, no lock.

#include <array>
#include <atomic>
#include <cstdint>

template <class T, std::uint32_t N>
class AM_SpscRing
{
public:
    static constexpr std::uint32_t kSize = N;

    // False (nothing written) when the ring is full.
    bool push(const T& entry)
    {
        const std::uint32_t w = writeIndex.load(std::memory_order_relaxed);
        const std::uint32_t next = (w + 1) % N;
        if (next == readIndex.load(std::memory_order_acquire)) return false;
        entries[w] = entry;
        writeIndex.exchange(next, std::memory_order_acq_rel);
        return true;
    }

    bool pop(T& out)
    {
        const std::uint32_t r = readIndex.load(std::memory_order_relaxed);
        if (r == writeIndex.load(std::memory_order_acquire)) return false;
        out = entries[r];
        readIndex.exchange((r + 1) % N, std::memory_order_acq_rel);
        return true;
    }

    bool empty() const
    {
        return readIndex.load(std::memory_order_acquire) == writeIndex.load(std::memory_order_acquire);
    }
    std::uint32_t waiting() const
    {
        const std::uint32_t w = writeIndex.load(std::memory_order_acquire);
        const std::uint32_t r = readIndex.load(std::memory_order_acquire);
        return (w + N - r) % N;
    }

private:
    std::array<T, N> entries{};
    std::atomic<std::uint32_t> writeIndex{0};
    std::atomic<std::uint32_t> readIndex{0};
};
