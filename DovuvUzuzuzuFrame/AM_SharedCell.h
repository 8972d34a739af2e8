#pragma once

// Parameter cells are plain 32-bit words in the modules' parameter blocks and the manager's
// value table. setParam writes them on the editor thread and on the audio thread, and the
// render reads them while the other thread writes. Every such access goes through these
// relaxed atomic accesses: they keep the storage and every record layout as they are, order
// nothing, and compile to the same plain moves on the machines we build for. A module reads
// its block once a slice through `snapshot` and renders from its own copy, so the per-sample
// code stays plain.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace AM_SharedCell
{
template <class T>
inline T load(const T& cell)
{
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    return std::atomic_ref<T>(const_cast<T&>(cell)).load(std::memory_order_relaxed);
}

template <class T>
inline void store(T& cell, T value)
{
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    std::atomic_ref<T>(cell).store(value, std::memory_order_relaxed);
}

// Copies a block of cells; each word is read whole, the block is not read as one. Both ends
// are word-aligned; where both are also 8-byte aligned the words are read in pairs, each pair
// whole (so each of its words whole too), and a tail shorter than a word is read byte by byte.
inline void copyBlock(void* to, const void* from, std::size_t bytes)
{
    // The words alias the floats and ints of the block.
    using Pair = std::uint64_t __attribute__((may_alias));
    using Word = std::uint32_t __attribute__((may_alias));
    using Byte = std::uint8_t __attribute__((may_alias));
    std::size_t done = 0;
    if (((reinterpret_cast<std::uintptr_t>(to) | reinterpret_cast<std::uintptr_t>(from)) & 7u) == 0)
    {
        auto* out = static_cast<Pair*>(to);
        const auto* in = static_cast<const Pair*>(from);
        const std::size_t pairs = bytes / sizeof(Pair);
        // The render copies a few hundred bytes of parameters per module and slice: four
        // pairs a round keep the loop's own count and test off most of the copy.
#pragma GCC unroll 4
        for (std::size_t k = 0; k < pairs; ++k)
            out[k] = __atomic_load_n(in + k, __ATOMIC_RELAXED);
        done = pairs * sizeof(Pair);
    }
    auto* out = reinterpret_cast<Word*>(static_cast<Byte*>(to) + done);
    const auto* in = reinterpret_cast<const Word*>(static_cast<const Byte*>(from) + done);
    const std::size_t words = (bytes - done) / sizeof(Word);
    for (std::size_t k = 0; k < words; ++k)
        out[k] = __atomic_load_n(in + k, __ATOMIC_RELAXED);
    auto* outTail = reinterpret_cast<Byte*>(out + words);
    const auto* inTail = reinterpret_cast<const Byte*>(in + words);
    for (std::size_t k = 0; k < (bytes - done) % sizeof(Word); ++k)
        outTail[k] = __atomic_load_n(inTail + k, __ATOMIC_RELAXED);
}

// A slice's own copy of a module's parameter block.
template <class Block>
inline Block snapshot(const Block& block)
{
    static_assert(std::is_trivially_copyable_v<Block> && sizeof(Block) % 4 == 0 && alignof(Block) >= 4);
    // Aligned for copyBlock's pairs where that leaves the size as it is.
    struct alignas(sizeof(Block) % 8 == 0 ? 8 : 4) Words
    {
        std::uint32_t w[sizeof(Block) / 4];
    } words;
    copyBlock(words.w, &block, sizeof words);
    return std::bit_cast<Block>(words);
}
} // namespace AM_SharedCell
